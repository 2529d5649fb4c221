// The indication parser: a received CIM-XML indication, or an alert
// record, made into an alert text of "\r\n\t<name>  :  <value>" lines.
//
// Every text is 1024 bytes and every line is appended only as far as it
// fits; every field read from an indication or a record is read only
// within its own bounds, terminated or not.

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alertmaild.h"
#include "xmltree.h"

namespace {

// The decimal number at the start of text (0 when there is none), held to
// the int range.
int leading_number(const char *text) {
  // A value past the int range is held at its end instead of wrapping: "4294967297" gives
  // 2147483647, where a bare cast would typically give 1.
  const long n = std::strtol(text, nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int>(n);
}

// N is deduced from the array, so a field filled to its last byte with no terminator is still read
// whole and no further; the string then supplies the terminator that c_str() needs.
template <std::size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, ::strnlen(text, N));
}

// Zeroed memory makes the new text an empty string, which AddPropertyValToBuffer relies on to find
// where to append. It comes from calloc, so it is released with free.
char *new_text() { return static_cast<char *>(std::calloc(ALERT_TEXT_SIZE, 1)); }

}  // namespace

// An empty value adds no line and returns -1; a line cut short for lack of room still returns 0.
int AddPropertyValToBuffer(char *buffer, const char *name, const char *value) {
  if (!buffer || !name || !value || !*value) return -1;
  // Capped at 1023, so snprintf always has at least the terminator's byte. With 1020 used, 4 bytes
  // remain: "\r\n\t" and the terminator.
  const std::size_t used = ::strnlen(buffer, ALERT_TEXT_SIZE - 1);
  std::snprintf(buffer + used, ALERT_TEXT_SIZE - used, "\r\n\t%s  :  %s", name, value);
  return 0;
}

int GetEventSev(int severity, char *buffer) {
  if (const char *text = mail_severity_text(severity))
    AddPropertyValToBuffer(buffer, "Severity", text);
  return 0;
}

// Only the first indication of the message is taken. It is cloned because the tree is freed before
// returning; the caller releases the clone with Free_Instance.
int GetIndicationInstance(const char *text, CIMInstance **instance) {
  if (!instance) return -1;
  *instance = nullptr;
  XmlTree *tree = parseXML(text);
  const XmlIndication *first = tree && tree->message ? tree->message->indications : nullptr;
  if (first && first->instance) *instance = Clone_Instance(first->instance);
  freeXML(tree);
  return *instance ? 0 : -1;
}

// A null value still takes its slot, as an empty string, so later arguments keep their positions.
// Slots from the returned count on are left untouched.
int ExtractMsgArgs(const CIMProperty *property, char args[4][256]) {
  int count = 0;
  for (const CIMValue *v = property ? property->value : nullptr; v && count < 4; v = v->next) {
    const char *text = v->value ? v->value : "";
    const std::size_t n = ::strnlen(text, 255);
    std::memcpy(args[count], text, n);
    args[count][n] = '\0';
    ++count;
  }
  return count;
}

int GetIndicationValues(const char *text, IndicationValues *values) {
  if (!values) return -1;
  // Properties that are missing later, and argument slots not filled, therefore read as empty or
  // 0.
  std::memset(values, 0, sizeof *values);
  CIMInstance *instance = nullptr;
  if (GetIndicationInstance(text, &instance) != 0) return -1;
  GetStringPropertyFromInstance(instance, "OwningEntity", values->OwningEntity,
                                sizeof values->OwningEntity);
  int severity = 0;
  GetIntegerPropertyFromInstance(instance, "PerceivedSeverity", &severity);
  values->PerceivedSeverity = severity;
  GetStringPropertyFromInstance(instance, "Description", values->Description,
                                sizeof values->Description);
  for (const CIMProperty *p = instance->properties; p; p = p->next)
    if (p->name && strcasecmp(p->name, "MessageArguments") == 0) {
      values->MessageArgumentCount = ExtractMsgArgs(p, values->MessageArguments);
      break;
    }
  Free_Instance(instance);
  return 0;
}

// Once allocated, the text stays with the caller even when -1 is returned; it is then empty, and
// first and second are not written.
int ParseIndication(const char *xml, char **text, int *first, int *second) {
  if (!text) return -1;
  *text = new_text();
  if (!*text) return -1;
  IndicationValues v;
  int rc = GetIndicationValues(xml, &v);
  // The values are looked at only after a successful read.
  if (rc == 0 && std::strcmp(v.OwningEntity, "DMTF") != 0) rc = -1;
  if (rc == 0) {
    AddPropertyValToBuffer(*text, "Sensor Type", v.MessageArguments[0]);
    GetEventSev(v.PerceivedSeverity, *text);
    AddPropertyValToBuffer(*text, "Description", v.Description);
    AddPropertyValToBuffer(*text, "Event Type", v.MessageArguments[1]);
    if (first) *first = leading_number(v.MessageArguments[2]);
    if (second) *second = leading_number(v.MessageArguments[3]);
  }
  std::printf("Parsed values : %s\n", *text);
  std::fflush(stdout);
  return rc;
}

int ReadAlert(IndicationAlertRecord record, char **text, int *first, int *second) {
  if (!text) return -1;
  *text = new_text();
  if (!*text) return -1;
  AddPropertyValToBuffer(*text, "Sensor Type", field(record.SensorType).c_str());
  GetEventSev(record.PerceivedSeverity, *text);
  AddPropertyValToBuffer(*text, "Description", field(record.Description).c_str());
  AddPropertyValToBuffer(*text, "Event Type", field(record.EventType).c_str());
  if (first) *first = 1;
  if (second) *second = 1;
  return 0;
}
