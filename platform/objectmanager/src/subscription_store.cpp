// Stored object paths and the subscriptions' JSON file (see
// subscription_store.h).

#include "subscription_store.h"

#include <cmpimacs.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bmc/text.h"
#include "om/broker.h"
#include "value.h"

namespace om {

namespace {

using nlohmann::json;

// Converts object paths to a stored form and back, and keeps the list of subscriptions as JSON on
// disk. StoredPath::of copies a live path into keys held as text, plus a normalized identity for
// comparison, and path builds a live one again; to_json and path_from_json do the same for the
// file, using the table below in both directions. Reference keys hold whole paths, so these
// functions recurse. Reading gives all rows or none, and writing replaces the file as a whole.
struct TypeName {
  CMPIType type;
  const char* name;
};
// These names are written to the file, so changing one makes existing files unreadable. A type
// added to key_text needs a row here as well, because to_json uses the name without testing for
// null.
constexpr TypeName kKeyTypes[] = {
    {CMPI_string, "string"}, {CMPI_boolean, "boolean"},   {CMPI_uint8, "uint8"},
    {CMPI_sint8, "sint8"},   {CMPI_uint16, "uint16"},     {CMPI_sint16, "sint16"},
    {CMPI_uint32, "uint32"}, {CMPI_sint32, "sint32"},     {CMPI_uint64, "uint64"},
    {CMPI_sint64, "sint64"}, {CMPI_dateTime, "datetime"}, {CMPI_ref, "reference"},
};

const char* type_name(CMPIType t) {
  for (const TypeName& k : kKeyTypes)
    if (k.type == t) return k.name;
  return nullptr;
}

// The exception ends up in read_subscriptions, which then refuses the whole file.
CMPIType type_of(const std::string& name) {
  for (const TypeName& k : kKeyTypes)
    if (name == k.name) return k.type;
  throw std::runtime_error("unknown key type " + name);
}

// A null handle and a null text both become "", since a std::string cannot be built from a null
// pointer.
std::string chars(CMPIString* s) {
  const char* p = s ? CMGetCharPtr(s) : nullptr;
  return p ? p : "";
}

// The text of a key value of a kept type; false for other types.
bool key_text(const CMPIData& d, std::string* out) {
  switch (d.type) {
    case CMPI_string:
      *out = chars(d.value.string);
      return true;
    case CMPI_boolean:
      *out = d.value.boolean ? "true" : "false";
      return true;
    case CMPI_uint8:
      *out = std::to_string(d.value.uint8);
      return true;
    case CMPI_sint8:
      *out = std::to_string(d.value.sint8);
      return true;
    case CMPI_uint16:
      *out = std::to_string(d.value.uint16);
      return true;
    case CMPI_sint16:
      *out = std::to_string(d.value.sint16);
      return true;
    case CMPI_uint32:
      *out = std::to_string(d.value.uint32);
      return true;
    case CMPI_sint32:
      *out = std::to_string(d.value.sint32);
      return true;
    case CMPI_uint64:
      *out = std::to_string(d.value.uint64);
      return true;
    case CMPI_sint64:
      *out = std::to_string(d.value.sint64);
      return true;
    // Kept in the string format, which add_key hands to CMNewDateTimeFromChars to get the value
    // back.
    case CMPI_dateTime:
      *out = d.value.dateTime ? chars(CMGetStringFormat(d.value.dateTime, nullptr)) : "";
      return true;
    default:
      return false;
  }
}

// The reverse of key_text. The std::sto functions throw when the text holds no number, so callers
// of StoredPath::path must be ready for exceptions.
void add_key(CMPIObjectPath* op, const StoredPath::Key& k) {
  CMPIValue v{};
  const char* t = k.text.c_str();
  switch (k.type) {
    case CMPI_string:
      // Passed as plain characters, so no CMPIString has to be made first; the other types go
      // through v.
      CMAddKey(op, k.name.c_str(), t, CMPI_chars);
      return;
    case CMPI_boolean:
      v.boolean = k.text == "true";
      break;
    case CMPI_uint8:
      v.uint8 = static_cast<CMPIUint8>(std::stoul(k.text));
      break;
    case CMPI_sint8:
      v.sint8 = static_cast<CMPISint8>(std::stol(k.text));
      break;
    case CMPI_uint16:
      v.uint16 = static_cast<CMPIUint16>(std::stoul(k.text));
      break;
    case CMPI_sint16:
      v.sint16 = static_cast<CMPISint16>(std::stol(k.text));
      break;
    case CMPI_uint32:
      v.uint32 = static_cast<CMPIUint32>(std::stoul(k.text));
      break;
    case CMPI_sint32:
      v.sint32 = static_cast<CMPISint32>(std::stol(k.text));
      break;
    case CMPI_uint64:
      v.uint64 = std::stoull(k.text);
      break;
    case CMPI_sint64:
      v.sint64 = std::stoll(k.text);
      break;
    case CMPI_dateTime:
      v.dateTime = CMNewDateTimeFromChars(broker(), t, nullptr);
      break;
    case CMPI_ref:
      v.ref = k.ref ? k.ref->path() : nullptr;
      break;
    default:
      return;
  }
  CMAddKey(op, k.name.c_str(), &v, k.type);
}

// Builds the text by which paths are compared. Names are lowered and keys sorted, while key values
// keep their case: class CIM_X in root/a with keys B=2 and A=1 gives "root/a:cim_x.a=1,b=2". A
// reference puts its own identity in braces, so that must be set first. Call this again after any
// change to the names or keys.
void set_identity(StoredPath& p) {
  std::vector<std::string> parts;
  for (const StoredPath::Key& k : p.keys)
    parts.push_back(bmc::lower_ascii(k.name) + "=" +
                    (k.ref ? "{" + k.ref->identity + "}" : k.text));
  std::sort(parts.begin(), parts.end());
  p.identity = bmc::lower_ascii(p.name_space) + ":" + bmc::lower_ascii(p.class_name) + ".";
  for (std::size_t i = 0; i < parts.size(); ++i) p.identity += (i ? "," : "") + parts[i];
}

// The identity is not written, as path_from_json works it out again from the keys.
json to_json(const StoredPath& p) {
  json keys = json::array();
  for (const StoredPath::Key& k : p.keys)
    keys.push_back({{"name", k.name},
                    {"type", type_name(k.type)},
                    {"value", k.ref ? to_json(*k.ref) : json(k.text)}});
  return {{"namespace", p.name_space}, {"class", p.class_name}, {"keys", keys}};
}

StoredPath path_from_json(const json& j) {
  StoredPath p;
  p.name_space = j.at("namespace").get<std::string>();
  p.class_name = j.at("class").get<std::string>();
  for (const json& k : j.at("keys")) {
    StoredPath::Key key;
    key.name = k.at("name").get<std::string>();
    // Read before the value, because the type decides whether the value is a nested path or a
    // string.
    key.type = type_of(k.at("type").get<std::string>());
    if (key.type == CMPI_ref)
      key.ref = std::make_shared<StoredPath>(path_from_json(k.at("value")));
    else
      key.text = k.at("value").get<std::string>();
    p.keys.push_back(std::move(key));
  }
  set_identity(p);
  return p;
}

}  // namespace

// Copies names and key values out of the live path, so the result does not depend on how long op
// lives.
StoredPath StoredPath::of(const CMPIObjectPath* op) {
  StoredPath p;
  p.name_space = chars(CMGetNameSpace(op, nullptr));
  p.class_name = chars(CMGetClassName(op, nullptr));
  const CMPICount n = CMGetKeyCount(op, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIData d = CMGetKeyAt(op, i, &name, nullptr);
    Key k;
    k.name = chars(name);
    k.type = d.type == CMPI_chars ? CMPI_string : d.type;
    if (k.type == CMPI_ref) {
      // A null reference is left out, like a key that key_text cannot turn into text, and so plays
      // no part in the identity.
      if (!d.value.ref) continue;
      k.ref = std::make_shared<StoredPath>(of(d.value.ref));
    } else if (!key_text(d, &k.text)) {
      continue;
    }
    p.keys.push_back(std::move(k));
  }
  set_identity(p);
  return p;
}

// Null when the broker cannot make the path; callers have to expect that.
CMPIObjectPath* StoredPath::path() const {
  CMPIObjectPath* op = CMNewObjectPath(broker(), name_space.c_str(), class_name.c_str(), nullptr);
  if (op)
    for (const Key& k : keys) add_key(op, k);
  return op;
}

Status read_subscriptions(const std::string& file, std::vector<StoredSubscription>* out) {
  out->clear();
  std::error_code missing;
  // A missing file is the normal state before the first save and gives OK with no rows. If the
  // check itself fails, missing is set and the code goes on to open the file, so an unreachable
  // place is not taken for an empty list.
  if (!std::filesystem::exists(file, missing) && !missing) return {};
  std::ifstream in(file);
  if (!in)
    return {CMPI_RC_ERR_FAILED,
            "the subscriptions of " + file + " cannot be read: " + std::strerror(errno)};
  try {
    json j = json::parse(in);
    // at throws when a field is absent, and the whole file is then refused. Only owner may be
    // absent; it then reads as "".
    for (const json& s : j.at("subscriptions"))
      out->push_back({s.at("namespace").get<std::string>(), path_from_json(s.at("filter")),
                      path_from_json(s.at("handler")), s.value("owner", ""),
                      s.at("state").get<uint16_t>(), s.at("on_fatal_error_policy").get<uint16_t>(),
                      s.at("repeat_notification_policy").get<uint16_t>(),
                      s.at("failure_trigger_time_interval").get<uint64_t>(),
                      s.at("repeat_notification_interval").get<uint64_t>()});
  } catch (const std::exception& e) {
    // Rows read before the error are discarded, so that part of a file is not taken for all of it.
    out->clear();
    return {CMPI_RC_ERR_FAILED, "the subscriptions of " + file + " cannot be read: " + e.what()};
  }
  return {};
}

// The text goes to a second file in the same directory, which is then renamed over the real one.
// Until that rename the old file is untouched, so a failed write leaves the previous list in
// place.
Status write_subscriptions(const std::string& file, const std::vector<StoredSubscription>& rows) {
  json all = json::array();
  for (const StoredSubscription& s : rows)
    all.push_back({{"namespace", s.name_space},
                   {"filter", to_json(s.filter)},
                   {"handler", to_json(s.handler)},
                   {"owner", s.owner},
                   {"state", s.state},
                   {"on_fatal_error_policy", s.on_fatal_error_policy},
                   {"repeat_notification_policy", s.repeat_notification_policy},
                   {"failure_trigger_time_interval", s.failure_trigger_time_interval},
                   {"repeat_notification_interval", s.repeat_notification_interval}});
  const std::string text = json{{"subscriptions", all}}.dump(2) + "\n";
  std::error_code ec;
  // ec is not examined: if the directory cannot be made, the open below fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  const std::string temporary = file + ".new";
  // O_TRUNC clears what an interrupted write may have left, O_NOFOLLOW refuses a symbolic link in
  // the file's place, and mode 0600 keeps a newly made file to its owner.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool written =
      fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) {
    // Has to come before the rename; otherwise a crash could leave the real name on contents that
    // never reached the disk.
    if (fsync(fd) != 0) written = false;
    close(fd);
  }
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    // Taken before unlink, which may change errno.
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return {CMPI_RC_ERR_FAILED, "the subscriptions cannot be written to " + file + ": " + why};
  }
  return {};
}

}  // namespace om
