// CIM_IPConfigurationService: the one service through which a client
// changes the BMC's IP configuration.  ApplySettingToIPProtocolEndpoint
// takes a reference to an IP assignment setting (the DHCP or the static one)
// and one to a live IP endpoint, and switches that endpoint's channel and IP
// version to DHCP or to the pending static settings, under a job.  It finds
// both references among the instances the object manager lists, so the
// request re-enters the provider libraries.  The apply steps themselves are
// in IPSettingApply.cpp.

#include <strings.h>

#include <cstring>
#include <string>

#include "JobService.h"
#include "Network.h"
#include "NetworkRecords.h"

namespace {

// Carries a call from the client's method request down to the apply routine for the chosen address
// source. The invoke handler checks the service's own keys and the method name, then hands over to
// PH_ApplySettingToIPProtocolEndpoint, which runs apply inside a job. There the two references are
// checked, matched against the listed instances and reduced to an endpoint record holding only
// keys, and the setting's InstanceID picks the DHCP or the static branch. Helpers report failure
// by returning false with the caller's CMPIStatus filled in, so a caller passes false up without
// setting the status again.
struct IPConfigurationServiceRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char ElementName[256];
};
using R = IPConfigurationServiceRecord;

}  // namespace

extern "C" {
// Declared ahead of the class module because invoke calls both functions before that point.
BMC_EXPORT int PH_Get_IPConfigurationService(R **out, CMPIString **keys);
BMC_EXPORT void PH_Clean_IPConfigurationService(R **array);
}

namespace {

// The source argument goes unused because the text is fixed; enumerate_service therefore passes
// nullptr.
void fill_service(R *r, const void *) {
  cw::copy_text(r->ElementName, "Service to manage IP Configuration");
}

// The system name is read before a record is appended, so a failure there leaves the array and
// count untouched.
int enumerate_service(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *r = cw::append_records(array, count);
  if (!r) return -1;
  net::set_bmc_scope(*r, "CIM_IPConfigurationService", system_name);
  cw::copy_text(r->Name, "IPConfigurationService1");
  if (!keys_only) fill_service(r, nullptr);
  return 0;
}

// ---- ApplySettingToIPProtocolEndpoint -----------------------------------------

constexpr const char *kNamespace = "root/cimv2";
// The order is a contract: apply stores the values in keys[0] to keys[3] in this order and copies
// them into the endpoint record by index.
constexpr const char *kEndpointKeys[] = {"SystemCreationClassName", "CreationClassName",
                                         "SystemName", "Name"};

// The result is false every time, so a caller can set the status and leave in one return
// statement.
bool fail(const CMPIBroker *b, CMPIStatus *st, CMPIrc rc, const char *message) {
  cw::set_status(b, st, rc, message);
  return false;
}

// A failed lookup, a key that is not a string and a null string all come back as "", which lets
// apply reject absent and blank keys with one test. The text is returned as a copy.
std::string key_of(const CMPIObjectPath *path, const char *name) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = CMGetKey(path, name, &rc);
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_string || !d.value.string) return "";
  const char *text = CMGetCharPtr(d.value.string);
  return text ? text : "";
}

// The counterpart of key_of for instance properties, with the same rule that anything but a
// readable string becomes "".
std::string text_property(const CMPIInstance *inst, const char *name) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = CMGetProperty(inst, name, &rc);
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_string || !d.value.string) return "";
  const char *text = CMGetCharPtr(d.value.string);
  return text ? text : "";
}

// A reference argument naming the class (any case), or nullptr.
const CMPIObjectPath *reference(const CMPIArgs *in, const char *arg, const char *cls) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  // With no arguments at all, the empty CMPIData is not of type CMPI_ref, so the next test covers
  // that case too.
  CMPIData d = in ? CMGetArg(in, arg, &rc) : CMPIData{};
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_ref || !d.value.ref) return nullptr;
  CMPIString *name = CMGetClassName(d.value.ref, nullptr);
  const char *text = name ? CMGetCharPtr(name) : nullptr;
  return text && strcasecmp(text, cls) == 0 ? d.value.ref : nullptr;
}

// Whether the object manager lists an instance of cls whose keys equal the
// given ones, ignoring case; false with the status set when it cannot list.
bool object_manager_lists(const CMPIBroker *b, const CMPIContext *ctx, const char *cls,
                          const char *what, const char *const *names, const std::string *values,
                          int n, bool *found, CMPIStatus *st) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIObjectPath *path = CMNewObjectPath(b, kNamespace, cls, &rc);
  if (!path || rc.rc != CMPI_RC_OK)
    return fail(b, st, CMPI_RC_ERR_FAILED, "Failed to Create New Object Path");
  // From here the return value and *found answer different questions: false means the listing
  // failed and st says why, while true with *found false means the listing worked but held no
  // match.
  CMPIEnumeration *all = b->bft->enumerateInstanceNames(b, ctx, path, &rc);
  if (!all || rc.rc != CMPI_RC_OK)
    return fail(b, st, CMPI_RC_ERR_FAILED,
                (std::string("Failed to Enumerate ") + what + " instances").c_str());
  *found = false;
  while (!*found && CMHasNext(all, nullptr)) {
    CMPIData d = CMGetNext(all, nullptr);
    if (d.type != CMPI_ref || !d.value.ref) continue;
    // Starts as true and drops at the first key that differs, which also ends the inner loop. A
    // listed path lacking a key yields "" from key_of and cannot match, since apply has already
    // refused empty values.
    bool same = true;
    for (int i = 0; same && i < n; ++i)
      same = strcasecmp(key_of(d.value.ref, names[i]).c_str(), values[i].c_str()) == 0;
    *found = same;
  }
  return true;
}

// The first pending static settings, the values of one IP version copied.
bool static_settings(const CMPIBroker *b, const CMPIContext *ctx, char version,
                     StaticIPAssignmentSettingDataRecord *out, CMPIStatus *st) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIObjectPath *path = CMNewObjectPath(b, kNamespace, "CIM_StaticIPAssignmentSettingData", &rc);
  if (!path || rc.rc != CMPI_RC_OK)
    return fail(b, st, CMPI_RC_ERR_FAILED, "Failed to Create New Object Path");
  CMPIEnumeration *all = b->bft->enumerateInstances(b, ctx, path, nullptr, &rc);
  // A null enumeration, an error code and an empty list all fall through to an empty CMPIData,
  // which is not of type CMPI_instance, so the three share the failure below.
  CMPIData first =
      all && rc.rc == CMPI_RC_OK && CMHasNext(all, nullptr) ? CMGetNext(all, nullptr) : CMPIData{};
  if (first.type != CMPI_instance || !first.value.inst)
    return fail(b, st, CMPI_RC_ERR_FAILED,
                "Failed to Enumerate StaticIPAssignSettingData instances");
  const CMPIInstance *inst = first.value.inst;
  *out = StaticIPAssignmentSettingDataRecord{};
  // Only the fields of the requested version are copied; those of the other version keep the zeros
  // set just above.
  if (version == '4') {
    cw::copy_text(out->IPv4Address, text_property(inst, "IPv4Address").c_str());
    cw::copy_text(out->SubnetMask, text_property(inst, "SubnetMask").c_str());
    cw::copy_text(out->GatewayIPv4Address, text_property(inst, "GatewayIPv4Address").c_str());
  } else if (version == '6') {
    cw::copy_text(out->IPv6Address, text_property(inst, "IPv6Address").c_str());
    cw::copy_text(out->GatewayIPv6Address, text_property(inst, "GatewayIPv6Address").c_str());
    CMPIData prefix = CMGetProperty(inst, "IPv6SubnetPrefixLength", nullptr);
    // A prefix length of any other type is not converted, and the field stays 0.
    if (prefix.type == CMPI_uint16) out->IPv6SubnetPrefixLength = prefix.value.uint16;
  }
  return true;
}

bool apply_static(const CMPIBroker *b, const CMPIContext *ctx,
                  const IPProtocolEndpointRecord &endpoint, CMPIStatus *st) {
  // The IP version comes from the endpoint's Name, not from the settings, so the endpoint decides
  // which family of addresses is read and applied.
  char version = 0;
  if (!net::endpoint_version(endpoint.Name, &version))
    return fail(b, st, CMPI_RC_ERR_FAILED, "Unable to fetch IP version");
  StaticIPAssignmentSettingDataRecord settings{};
  if (!static_settings(b, ctx, version, &settings, st)) return false;
  if (version == '4') {
    for (const char *value :
         {settings.IPv4Address, settings.SubnetMask, settings.GatewayIPv4Address})
      if (std::strcmp(value, "0.0.0.0") == 0)
        return fail(b, st, CMPI_RC_ERR_FAILED,
                    "IPv4Address, SubnetMask or GatewayIPv4Address Parameters are Invalid");
    return PH_ApplySettingToStaticIP(b, &endpoint, &settings, st) == 0;
  }
  if (version == '6') {
    if (std::strcmp(settings.IPv6Address, "::") == 0 ||
        std::strcmp(settings.GatewayIPv6Address, "::") == 0)
      return fail(b, st, CMPI_RC_ERR_FAILED,
                  "IPv6Address or GatewayIPv6Address Parameters are Invalid");
    return PH_ApplySettingToStaticIPv6(b, &endpoint, &settings, st) == 0;
  }
  return true;
}

// Steps 3 to 10 of the method, inside its job.
bool apply(const CMPIBroker *b, const CMPIContext *ctx, const CMPIArgs *in, CMPIStatus *st) {
  const CMPIObjectPath *configuration =
      reference(in, "Configuration", "CIM_IPAssignmentSettingData");
  if (!configuration)
    return fail(b, st, CMPI_RC_ERR_INVALID_PARAMETER, "Configuration Parameter is Invalid");
  const CMPIObjectPath *endpoint_path = reference(in, "Endpoint", "CIM_IPProtocolEndpoint");
  if (!endpoint_path)
    return fail(b, st, CMPI_RC_ERR_INVALID_PARAMETER, "Endpoint Parameter is Invalid");
  // The checks on the arguments alone come before the two listings, so a malformed request is
  // refused without re-entering the providers.
  std::string id = key_of(configuration, "InstanceID");
  std::string keys[4];
  bool empty = id.empty();
  // The |= does not short-circuit, so all four keys are fetched even after an empty one is seen.
  for (int i = 0; i < 4; ++i) empty |= (keys[i] = key_of(endpoint_path, kEndpointKeys[i])).empty();
  if (empty)
    return fail(b, st, CMPI_RC_ERR_INVALID_PARAMETER,
                "Configuration or Endpoint Parameters are Empty");
  // A coarse filter ahead of the listings. An id such as IPAssignmentSettingData-Other passes here
  // and, if it is listed, is refused by the last return, because only the DHCP and Static ids have
  // a branch.
  if (!strcasestr(id.c_str(), "IPAssignmentSettingData"))
    return fail(b, st, CMPI_RC_ERR_INVALID_PARAMETER,
                "IPAssignmentSettingData InstanceID is Invalid");

  const char *id_key[] = {"InstanceID"};
  bool setting_found = false, endpoint_found = false;
  // The endpoints are listed only if the settings could be; either failure has already set st,
  // hence the bare return false.
  if (!object_manager_lists(b, ctx, "CIM_IPAssignmentSettingData", "IPAssignmentSettingData",
                            id_key, &id, 1, &setting_found, st) ||
      !object_manager_lists(b, ctx, "CIM_IPProtocolEndpoint", "IPProtocolEndpoint", kEndpointKeys,
                            keys, 4, &endpoint_found, st))
    return false;
  if (!setting_found || !endpoint_found)
    return fail(b, st, CMPI_RC_ERR_FAILED, "Input key properties are Invalid");

  // Only the four keys are filled in and the other fields stay zero, so the apply routines get the
  // endpoint's identity, not its current addresses.
  IPProtocolEndpointRecord endpoint{};
  cw::copy_text(endpoint.SystemCreationClassName, keys[0].c_str());
  cw::copy_text(endpoint.CreationClassName, keys[1].c_str());
  cw::copy_text(endpoint.SystemName, keys[2].c_str());
  cw::copy_text(endpoint.Name, keys[3].c_str());
  if (strcasecmp(id.c_str(), "IPAssignmentSettingData-DHCP") == 0)
    return PH_ApplySettingToDHCPIP(b, &endpoint, st) == 0;
  if (strcasecmp(id.c_str(), "IPAssignmentSettingData-Static") == 0)
    return apply_static(b, ctx, endpoint, st);
  return fail(b, st, CMPI_RC_ERR_INVALID_PARAMETER,
              "IPAssignmentSettingData InstanceID is Invalid");
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  // Name comes first here, unlike in kEndpointKeys, and PH_Get_IPConfigurationService receives the
  // keys in this order; the two lists are not interchangeable.
  const char *names[] = {"Name", "SystemCreationClassName", "CreationClassName", "SystemName"};
  CMPIString *keys[4] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, names, keys, 4, &st) != 0) return st;
  // The record serves only to prove that the addressed service exists, so it is released at once,
  // before the method name is looked at.
  R *service = nullptr;
  if (PH_Get_IPConfigurationService(&service, keys) != 0 || !service)
    return cw::status(b, CMPI_RC_ERR_FAILED, "Invalid Key Properties");
  PH_Clean_IPConfigurationService(&service);
  if (!method || strcasecmp(method, "ApplySettingToIPProtocolEndpoint") != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, "Invalid Method name");
  // The integer result is dropped; the client is answered with whatever status the call leaves in
  // st.
  PH_ApplySettingToIPProtocolEndpoint(b, result, op, ctx, in, out, &st);
  return st;
}

constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kIPConfigurationService{
    .cim_class = "CIM_IPConfigurationService",
    .keys = net::endpoint_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_service, .fill = fill_service},
    .overrides = {.invoke = invoke},
};

}  // namespace

CLASS_MODULE(IPConfigurationService, kIPConfigurationService)

int PH_ApplySettingToIPProtocolEndpoint(const CMPIBroker *broker, const CMPIResult *result,
                                        const CMPIObjectPath *service, const CMPIContext *context,
                                        const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status) {
  return cw::guarded(
      [&] {
        // Two statuses are kept apart: answer is what apply reports, ran is what the job wrapper
        // reports.
        CMPIStatus answer{CMPI_RC_OK, nullptr};
        // Stays false unless apply succeeds, so a job that never reaches its body is not counted
        // as done.
        bool done = false;
        cw::JobMethod job{.job_name = "ApplySettingToIPProtocolEndpoint", .initial_status = ""};
        CMPIStatus ran = cw::run_under_job(broker, service, result, out, job, nullptr, [&] {
          return done = apply(broker, context, in, &answer);
        });
        // A job error takes precedence over the method's own status. For example, if ran is OK and
        // apply refused an empty key, the caller sees CMPI_RC_ERR_INVALID_PARAMETER and gets -1.
        if (status) *status = ran.rc != CMPI_RC_OK ? ran : answer;
        return ran.rc == CMPI_RC_OK && done ? 0 : -1;
      },
      [] { return -1; });
}
