// CIM_CLPProtocolEndpoint: one instance per live CLP session, as the CLP
// server daemon lists them (its keys from the session: the two class names
// and the Name; SystemName is the BMC's), with a ModifyInstance that
// changes a session's CurrentDefaultTarget, KeepTime and OutputFormat in
// the daemon and nowhere else.
//
// An unreachable daemon (no packet library, nothing listening) has no
// sessions: enumerations answer none; a get, which asks the daemon for the
// one session of the Name key, fails then.  A failed exchange fails the
// enumeration, of names too with "Failed to Enumerate Instance".
//
// ModifyInstance answers a session that does not exist (or no longer
// exists, or a daemon that is not reachable) with CIM_ERR_NOT_FOUND and
// sends nothing.  KeepTime is read as the uint16 it is declared as; a
// CurrentDefaultTarget longer than the daemon holds (255 characters) is
// refused, not cut.  Session names reach the daemon as data only.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AccessCommon.h"
#include "ClpService.h"

namespace {

using R = CLPProtocolEndpointRecord;
using cw::clp::Exchange;
using cw::clp::Outcome;

constexpr std::size_t kMessageSize = 512;

// A text of the daemon's session record: a fixed field that may lack its NUL.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}

void fill(R *r, const void *source) {
  const auto *s = static_cast<const ClpSessionRecord *>(source);
  cw::copy_text(r->NameFormat, "CLPProtocolEndpoint*LocalIP-LocalPort*RemoteIP-RemotePort");
  r->ProtocolIFType = 1;
  cw::copy_text(r->OtherTypeDescription, "CLP");
  cw::copy_text(r->ElementName, "Smash CLP");
  if (!s) return;
  cw::copy_text(r->CurrentDefaultTarget, field_text(s->CurrentDefaultTarget).c_str());
  r->KeepTime = static_cast<uint16_t>(s->KeepTime);
  r->WaitBehavior = s->WaitBehavior != 0;
  r->OutputFormat = static_cast<uint16_t>(s->OutputFormat);
  r->OutputVerbosity = static_cast<uint16_t>(s->OutputVerbosity);
  cw::copy_text(r->OutputLanguage, field_text(s->OutputLanguage).c_str());
  r->OutputPosition = static_cast<uint16_t>(s->OutputPosition);
  r->OutputOrder = static_cast<uint16_t>(s->OutputOrder);
  r->OutputCount = s->OutputCount;
  cw::copy_text(r->DisplayOption, field_text(s->DisplayOption).c_str());
}

void set_keys(R &r, const ClpSessionRecord &s, const char *system_name) {
  cw::copy_text(r.SystemCreationClassName, field_text(s.SystemCreationClassName).c_str());
  cw::copy_text(r.CreationClassName, field_text(s.CreationClassName).c_str());
  cw::copy_text(r.SystemName, system_name);
  cw::copy_text(r.Name, field_text(s.Name).c_str());
}

int enumerate_all(R **array, int *count, int keys_only) {
  Exchange exchange;
  Outcome o = exchange.request<decltype(&SMP_Frame_GAS_Req)>("SMP_Frame_GAS_Req",
                                                             SMP_SESSIONS_REPLY, "Key");
  if (cw::clp::unreachable(o)) return 0;
  if (o != Outcome::kReplied) return -1;
  auto *list = static_cast<ClpSessionRecord *const *>(exchange.reply()->data);
  int n = 0;
  while (list && list[n]) ++n;
  if (n == 0) return 0;
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *first = cw::append_records(array, count, n);
  if (!first) return -1;
  for (int i = 0; i < n; ++i) {
    set_keys(first[i], *list[i], system_name);
    if (!keys_only) fill(&first[i], list[i]);
  }
  return 0;
}

// The one session the Name key names, asked of the daemon.
int get(R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  for (int i = 0; i < 4; ++i)
    if (!mgmt::key_text(keys[i])) return -1;
  Exchange exchange;
  Outcome o = exchange.request<decltype(&SMP_Frame_GS_Req)>("SMP_Frame_GS_Req", SMP_SESSION_REPLY,
                                                            mgmt::key_text(keys[3]));
  if (o != Outcome::kReplied || !exchange.reply()->data) return -1;
  const auto *session = static_cast<const ClpSessionRecord *>(exchange.reply()->data);
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  set_keys(*r, *session, system_name);
  fill(r, session);
  if (!cw::keys_match(cw::scoped_keys<R>, *r, keys)) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

// ---- ModifyInstance ----------------------------------------------------------

// Writes the message (cut to the buffer) and answers -1.
__attribute__((format(printf, 2, 3))) int fail(char *message, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, kMessageSize, format, args);
  va_end(args);
  return -1;
}

// Writes one changed setting into the session record and its mask bit;
// 0, or -1 with the message.
int take_change(const CMPIInstance *modified, const char *name, ClpSessionRecord *session,
                uint32_t *mask, char *message) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData value = modified->ft->getProperty(modified, name, &rc);
  if (std::strcmp(name, "CurrentDefaultTarget") == 0) {
    if (rc.rc != CMPI_RC_OK) return fail(message, "Unknown Error");
    CMPIString *text = nullptr;
    const char *target =
        GetStringValue(value, &text) == 0 && text ? text->ft->getCharPtr(text, nullptr) : nullptr;
    if (!target || std::strlen(target) >= sizeof session->CurrentDefaultTarget)
      return fail(message, "Invalid prop value for %s", name);
    cw::copy_text(session->CurrentDefaultTarget, target);
    *mask |= SMP_MODIFY_DEFAULT_TARGET;
    return 0;
  }
  uint16_t number = 0;
  bool valid = GetUINT16Value(value, &number) == 0;
  if (std::strcmp(name, "OutputFormat") == 0)
    valid = valid && (number == 2 || number == 4 || number == 5);
  if (!valid) return fail(message, "Invalid prop value for %s", name);
  if (rc.rc != CMPI_RC_OK) return fail(message, "Unknown Error");
  if (std::strcmp(name, "KeepTime") == 0) {
    session->KeepTime = number;
    *mask |= SMP_MODIFY_KEEP_TIME;
  } else {
    session->OutputFormat = number;
    *mask |= SMP_MODIFY_OUTPUT_FORMAT;
  }
  return 0;
}

int modify_session(const CMPIInstance *reference, const char **properties, const R *record,
                   const CMPIInstance *modified, char *message) {
  std::unique_ptr<ClpSessionRecord, decltype(&std::free)> session(
      static_cast<ClpSessionRecord *>(std::calloc(1, sizeof(ClpSessionRecord))), &std::free);
  if (!session) return -1;
  DefaultList settable{};
  const char *names[] = {"CurrentDefaultTarget", "KeepTime", "OutputFormat"};
  for (int i = 0; i < 3; ++i) AddTo_DefaultList(&settable, names[i], i);
  settable.count = 3;
  DefaultList changed{};
  char refused[REFUSED_PROPERTIES_SIZE] = {};
  if (getModifiableProperties(modified, reference, properties, &settable, &changed, refused) != 0)
    return fail(message, "Invalid parameter");
  // Refused names are reported, and the settable changes still sent.
  if (refused[0]) fail(message, "Invalid Property(s): %s", refused);
  if (changed.count == 0) return 0;
  cw::copy_text(session->SystemCreationClassName, record->SystemCreationClassName);
  cw::copy_text(session->CreationClassName, record->CreationClassName);
  cw::copy_text(session->SystemName, record->SystemName);
  cw::copy_text(session->Name, record->Name);
  uint32_t mask = 0;
  for (int i = 0; i < changed.count; ++i)
    if (take_change(modified, changed.entries[i].name, session.get(), &mask, message) != 0)
      return -1;
  return SetPropertyCLPProtocolEndpoint(session.get(), mask) == 0 ? 0 : -1;
}

CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIInstance *modified, const char **properties,
                  const CMPIResult *) {
  char message[kMessageSize] = {};
  const CMPIInstance *reference = nullptr;
  if (!properties) reference = CBGetInstance(b, ctx, op, nullptr, nullptr);
  CMPIString *keys[4] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  R *records = nullptr;
  int count = 0;
  if (CheckForValidObjectPath(b, op, cw::scoped_key_names.data(), keys, 4, &st) != 0 ||
      enumerate_all(&records, &count, 0) != 0) {
    std::free(records);
    return cw::status(b, CMPI_RC_ERR_FAILED, "CIM_ERR_NOT_SUPPORTED");
  }
  const R *found = nullptr;
  for (int i = 0; i < count && !found; ++i)
    if (cw::keys_match(cw::scoped_keys<R>, records[i], keys)) found = &records[i];
  CMPIStatus answer{CMPI_RC_OK, nullptr};
  if (!found)
    answer = cw::status(b, CMPI_RC_ERR_NOT_FOUND, "No such CLP session");
  else if (PH_Modify_CLPProtocolEndpoint(b, reference, ctx, properties, op, found, modified,
                                         message) != 0 ||
           message[0])
    answer = cw::status(b, CMPI_RC_ERR_FAILED, message);
  std::free(records);
  return answer;
}

constexpr auto kProperties = mgmt::join(
    std::array<cw::Property<R>, 7>{
        cw::text<&R::ElementName>("ElementName"),
        cw::text<&R::NameFormat>("NameFormat"),
        cw::text<&R::OtherTypeDescription>("OtherTypeDescription"),
        cw::text<&R::CurrentDefaultTarget>("CurrentDefaultTarget"),
        cw::text<&R::OutputLanguage>("OutputLanguage"),
        cw::text<&R::DisplayOption>("DisplayOption"),
        cw::uint16<&R::ProtocolIFType>("ProtocolIFType"),
    },
    mgmt::kClpOutputSettings<R>);

constexpr cw::ClassSpec<R> kClpProtocolEndpoint{
    .cim_class = "CIM_CLPProtocolEndpoint",
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .fill = fill},
    .overrides = {.modify = modify, .get = get},
    .messages = {.enumerate_names_failed = "Failed to Enumerate Instance"},
};

}  // namespace

CLASS_MODULE(CLPProtocolEndpoint, kClpProtocolEndpoint)

int PH_Modify_CLPProtocolEndpoint(const CMPIBroker *, const CMPIInstance *reference,
                                  const CMPIContext *, const char **properties,
                                  const CMPIObjectPath *, const CLPProtocolEndpointRecord *record,
                                  const CMPIInstance *modified, char *message) {
  if (!record || !modified || !message) return -1;
  return cw::guarded(
      [&] { return modify_session(reference, properties, record, modified, message); },
      [] { return -1; });
}

int SetPropertyCLPProtocolEndpoint(const ClpSessionRecord *session, uint32_t mask) {
  if (!session) return -1;
  return cw::guarded(
      [&] {
        Exchange exchange;
        Outcome o = exchange.request<decltype(&SMP_Frame_MS_Req)>(
            "SMP_Frame_MS_Req", SMP_MODIFY_SESSION_REPLY, session, mask);
        return o == Outcome::kReplied || o == Outcome::kNoReply ? 0 : -1;
      },
      [] { return -1; });
}
