// CIM_MediaRedirectionSAP: the BMC's two media redirection access points,
// "LocalMediaRedirection" (images held on the BMC) and
// "RemoteMediaRedirection" (images taken from a remote share), each present
// only when the firmware is built with its kind of media, and the method
// RequestStateChange run under a job.
//
// Their state is worked out from the virtual-media configuration on every
// request: Disabled (3) when the kind's enable word is 0, otherwise Enabled
// (2) while an image is held (local) or an entry is in use (remote), else
// Enabled but Offline (6).  RequestedState is the last state asked (the
// store's req_state_change row; none asked reads 0).  A remote
// configuration that cannot be read counts as nothing set up and nothing
// in use.
//
// RequestStateChange: 2 enables and 3 disables the kind (a request for the
// state it has changes nothing and records nothing); 6 deletes the local
// images, or turns remote media off and, seven seconds later, on again (a
// disabled remote access point is simply enabled).  The method's name is
// taken in its exact letter case.  Unlike the family, the method answers
// its ReturnValue (2 on every failure) and closes the result on every
// outcome, its refusals included.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Redirection.h"
#include "ScopedAccess.h"
#include "bmc/sleep.h"
#include "hookgate.h"

namespace {

using R = MediaRedirectionSAPRecord;
constexpr const char *kClass = "CIM_MediaRedirectionSAP";
constexpr const char *kLocal = "LocalMediaRedirection";
constexpr const char *kRemote = "RemoteMediaRedirection";

using Features = redir::MediaFeatures;

int requested(DBHandle store, const char *name) {
  return redir::stored_request(store, kClass, "Name", name);
}

bool any_held(const LMediaCfg &local) {
  return local.ImageHeld[VMEDIA_CD] || local.ImageHeld[VMEDIA_FD] || local.ImageHeld[VMEDIA_HD];
}

bool any_in_use(const RMediaCfg &remote) {
  for (const RMediaEntry &entry : remote.Entry)
    if (entry.InUse != VMEDIA_NOT_IN_USE) return true;
  return false;
}

int enumerate_all(R **array, int *count, int keys_only) {
  const Features on;
  cw::Store store;
  char system_name[256];
  if (!store.open() || PH_GetSPSystemName(system_name) != 0) return -1;
  if (!on.local && !on.remote) return 0;
  VMediaCfg media{};
  if (CIM_GetVMediaCfg(&media, on.local, on.remote) != 0) return -1;
  if (on.local) {
    LMediaCfg local{};
    if (CIM_GetLMediaCfg(&local) != 0) return -1;
    const int state = media.LMediaEnable == 0 ? 3 : any_held(local) ? 2 : 6;
    if (PH_CreateMediaRedirectionSAPInstance(array, count, kLocal, system_name,
                                             "Local Media Redirection", state,
                                             requested(store.get(), kLocal), 2, keys_only) != 0)
      return -1;
  }
  if (on.remote) {
    RMediaCfg remote;
    redir::read_remote_media(&remote);
    const int state = media.RMediaEnable == 0 ? 3 : any_in_use(remote) ? 2 : 6;
    if (PH_CreateMediaRedirectionSAPInstance(array, count, kRemote, system_name,
                                             "Remote Media Redirection", state,
                                             requested(store.get(), kRemote), 3, keys_only) != 0)
      return -1;
  }
  return 0;
}

// Sets a kind's enable word to want (2: on, 3: off); true at once when it
// already has it (*unchanged set).
bool switch_kind(VMediaCfg *media, int32_t VMediaCfg::*word, uint16_t state, const Features &on,
                 bool *unchanged) {
  const int32_t want = state == 2 ? 1 : 0;
  *unchanged = media->*word == want;
  if (*unchanged) return true;
  media->*word = want;
  return CIM_SetVMediaCfg(media, on.local, on.remote, 0) == 0;
}

bool delete_local_images() {
  LMediaCfg local{};
  if (CIM_GetLMediaCfg(&local) != 0) return false;
  const int bits[] = {VMEDIA_CD_BIT, VMEDIA_FD_BIT, VMEDIA_HD_BIT};
  for (int d = 0; d < VMEDIA_DEVICES; ++d)
    if (local.ImageHeld[d] && CIM_DeleteLMediaImage(bits[d]) != 0) return false;
  return true;
}

// Remote media off for seven seconds (when on), then on.
bool reset_remote(VMediaCfg *media, const Features &on) {
  if (media->RMediaEnable != 0) {
    media->RMediaEnable = 0;
    if (CIM_SetVMediaCfg(media, on.local, on.remote, 0) != 0) return false;
    bmc_sleep(7);
  }
  media->RMediaEnable = 1;
  return CIM_SetVMediaCfg(media, on.local, on.remote, 0) == 0;
}

int change_state(const char *name, unsigned int state) {
  const Features on;
  cw::Store store;
  VMediaCfg media{};
  if (!name || !store.open() || CIM_GetVMediaCfg(&media, on.local, on.remote) != 0) return -1;
  const bool local = std::strcmp(name, kLocal) == 0;
  if (!local && std::strcmp(name, kRemote) != 0) return -1;
  if (state == 2 || state == 3) {
    bool unchanged = false;
    if (!switch_kind(&media, local ? &VMediaCfg::LMediaEnable : &VMediaCfg::RMediaEnable,
                     static_cast<uint16_t>(state), on, &unchanged))
      return -1;
    if (unchanged) return 0;
  } else if (state == 6) {
    if (!(local ? delete_local_images() : reset_remote(&media, on))) return -1;
  }
  redir::store_request(store.get(), kClass, "Name", name, static_cast<int>(state));
  return 0;
}

// The in-argument RequestedState: a uint16, or the number a text begins
// with; {4, "Invalid Parameter"} when missing or of another type.
CMPIStatus requested_state_or_text_number(const CMPIBroker *b, const CMPIArgs *in,
                                          unsigned int *state) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData value{};
  if (in) value = in->ft->getArg(in, "RequestedState", &rc);
  if (in && rc.rc == CMPI_RC_OK && value.type == CMPI_uint16) {
    *state = value.value.uint16;
  } else if (in && rc.rc == CMPI_RC_OK && value.type == CMPI_string) {
    const char *text = value.value.string
                           ? value.value.string->ft->getCharPtr(value.value.string, nullptr)
                           : nullptr;
    *state = static_cast<unsigned int>(text ? std::strtol(text, nullptr, 10) : 0);
  } else {
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Parameter");
  }
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

int get(R **out, CMPIString **keys);

CMPIStatus request_state_change(const CMPIBroker *b, const CMPIObjectPath *op, const CMPIArgs *in,
                                const CMPIResult *result, CMPIArgs *out) {
  CMPIString *keys[4];
  unsigned int state = 0;
  std::string name;
  // The job is named after the access point, known once the path is
  // checked (and before the job is made).
  char job_name[128] = {};
  auto check = [&]() -> CMPIStatus {
    CMPIStatus st{CMPI_RC_OK, nullptr};
    if (redir::scoped_key_values(b, op, keys, &st) != 0) return st;
    if ((st = requested_state_or_text_number(b, in, &state)).rc != CMPI_RC_OK) return st;
    R *found = nullptr;
    if (get(&found, keys) != 0 || !found)
      return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "Given instance does not exist");
    name = found->Name;
    std::free(found);
    std::snprintf(job_name, sizeof job_name, "%s_%.63s", "MediaRedirSAP_RequestStateChange",
                  name.c_str());
    return st;
  };
  auto work = [&] {
    return (state == 2 || state == 3 || state == 6) &&
           PH_MediaRedirectionSAP_RequestStateChange(name.c_str(), state) == 0;
  };
  return cw::run_under_job(
      b, op, result, out,
      {.job_name = job_name, .answer_early_failures = cw::EarlyFailure::kReturnValueDone}, check,
      work);
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  if (!method || std::strcmp(method, "RequestStateChange") != 0) {
    redir::answer_failed(result);
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Invalid Method Name");
  }
  return request_state_change(b, op, in, result, out);
}

// A DMTF interval text, made a date-time by the broker.
template <auto M>
constexpr cw::Property<R> interval_text(const char *name) {
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            const char *text = static_cast<const R *>(r)->*M;
            if (!*text) return true;
            CMPIStatus rc{CMPI_RC_OK, nullptr};
            CMPIDateTime *dt = b->eft->newDateTimeFromChars(b, text, &rc);
            if (!dt || rc.rc != CMPI_RC_OK) return false;
            CMPIValue v;
            v.dateTime = dt;
            return cw::set_value(inst, n, v, CMPI_dateTime);
          }};
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    interval_text<&R::CommandTimeout>("CommandTimeout"),
    interval_text<&R::ResetTimeout>("ResetTimeout"),
    interval_text<&R::SessionTimeout>("SessionTimeout"),
    cw::uint16<&R::ConnectionMode>("ConnectionMode"),
};

constexpr cw::ClassSpec<R> kMediaRedirectionSAP{
    .cim_class = kClass,
    .keys = cw::name_first_scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.invoke = invoke},
};

int get(R **out, CMPIString **keys) { return cw::Family<kMediaRedirectionSAP>::get(out, keys); }

}  // namespace

CLASS_MODULE_WITHOUT_FILL(MediaRedirectionSAP, kMediaRedirectionSAP)

void PH_Fill_MediaRedirectionSAP(MediaRedirectionSAPRecord *record, const char *element_name,
                                 int enabled_state, int requested_state, int connection_mode) {
  if (!record) return;
  cw::copy_text(record->ElementName, element_name);
  record->EnabledState = enabled_state;
  record->RequestedState = requested_state;
  record->ConnectionMode = connection_mode;
  cw::copy_text(record->CommandTimeout, "00000000000100.000000:000");
  cw::copy_text(record->ResetTimeout, "00000000000100.000000:000");
  cw::copy_text(record->SessionTimeout, "00000000000000.000000:000");
}

int PH_CreateMediaRedirectionSAPInstance(MediaRedirectionSAPRecord **array, int *count,
                                         const char *name, const char *system_name,
                                         const char *element_name, int enabled_state,
                                         int requested_state, int connection_mode, int keys_only) {
  R *r = redir::append(array, count);
  if (!r) return -1;
  cw::copy_text(r->Name, name);
  cw::copy_text(r->CreationClassName, kClass);
  cw::copy_text(r->SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r->SystemName, system_name);
  if (!keys_only)
    PH_Fill_MediaRedirectionSAP(r, element_name, enabled_state, requested_state, connection_mode);
  return 0;
}

int PH_MediaRedirectionSAP_RequestStateChange(const char *name, unsigned int state) {
  return cw::guarded([&] { return change_state(name, state); }, [] { return -1; });
}
