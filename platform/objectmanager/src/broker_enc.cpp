// The broker's object factories and object services (CMPIBrokerEncFT).
// New objects belong to the calling thread's current scope.

#include <cstdarg>
#include <mutex>
#include <unordered_set>

#include "bmc/text.h"
#include "broker_tables.h"
#include "objects.h"
#include "om/object_manager.h"

namespace om::detail {

namespace {

// Answers a new object with rc set to CMPI_RC_OK.
template <class T>
auto* scoped_result(T* object, CMPIStatus* rc) {
  // Callers build the object in the argument of this call, so success is reported only after the
  // construction has finished without throwing.
  set_rc(rc, CMPI_RC_OK);
  return object;
}

CMPIInstance* new_instance_entry(const CMPIBroker*, const CMPIObjectPath* op, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIInstance*>(nullptr), [&]() -> CMPIInstance* {
    auto* path = Heap::get().find<ObjectPathObj>(op);
    if (!path) {
      // The path is used only after the heap has found the handle as an object path; otherwise no
      // instance is made.
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    return scoped_result(new_instance(*path), rc);
  });
}

CMPIObjectPath* new_object_path_entry(const CMPIBroker*, const char* ns, const char* cls,
                                      CMPIStatus* rc) {
  // A null namespace or class name is taken as an empty one, not refused.
  return guard(rc, static_cast<CMPIObjectPath*>(nullptr),
               [&] { return scoped_result(new_object_path(ns ? ns : "", cls ? cls : ""), rc); });
}

CMPIArgs* new_args_entry(const CMPIBroker*, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIArgs*>(nullptr),
               [&] { return scoped_result(make_scoped<ArgsObj>()->cmpi(), rc); });
}

CMPIString* new_string_entry(const CMPIBroker*, const char* text, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIString*>(nullptr),
               [&] { return scoped_result(new_string(text), rc); });
}

CMPIArray* new_array_entry(const CMPIBroker*, CMPICount size, CMPIType type, CMPIStatus* rc) {
  // new_array sets rc itself. Passing its result through scoped_result would overwrite the code
  // for a refused element type with CMPI_RC_OK.
  return guard(rc, static_cast<CMPIArray*>(nullptr), [&] { return new_array(size, type, rc); });
}

CMPIDateTime* new_date_time_entry(const CMPIBroker*, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIDateTime*>(nullptr),
               [&] { return scoped_result(new_date_time(datetime_now()), rc); });
}

CMPIDateTime* new_date_time_from_binary(const CMPIBroker*, CMPIUint64 micros, CMPIBoolean interval,
                                        CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIDateTime*>(nullptr), [&]() -> CMPIDateTime* {
    DateTime value;
    value.micros = micros;
    value.interval = interval != 0;
    // The formatted text is thrown away; formatting serves only as the range test, and the object
    // is made from the binary value.
    if (!format_datetime(value)) {  // beyond what the text form can show
      set_rc(rc, CMPI_RC_ERR_INVALID_PARAMETER);
      return nullptr;
    }
    return scoped_result(new_date_time(value), rc);
  });
}

CMPIDateTime* new_date_time_from_chars(const CMPIBroker*, const char* text, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIDateTime*>(nullptr), [&]() -> CMPIDateTime* {
    // A null text and one that does not parse both leave value empty and share the error below.
    std::optional<DateTime> value = text ? parse_datetime(text) : std::nullopt;
    if (!value) {
      set_rc(rc, CMPI_RC_ERR_INVALID_PARAMETER);
      return nullptr;
    }
    return scoped_result(new_date_time(*value), rc);
  });
}

CMPISelectExp* new_select_exp(const CMPIBroker*, const char* query, const char* language,
                              CMPIArray** projection, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPISelectExp*>(nullptr), [&]() -> CMPISelectExp* {
    // Cleared first and not filled later, so the caller reads null after a success as well as
    // after a failure.
    if (projection) *projection = nullptr;
    if (!query || !*query) {
      set_rc(rc, CMPI_RC_ERR_INVALID_QUERY);
      return nullptr;
    }
    return scoped_result(make_scoped<SelectExpObj>(query, language ? language : "")->cmpi(), rc);
  });
}

CMPIBoolean class_path_is_a(const CMPIBroker*, const CMPIObjectPath* op, const char* type,
                            CMPIStatus* rc) {
  return guard(rc, CMPIBoolean{0}, [&]() -> CMPIBoolean {
    auto* path = Heap::get().find<ObjectPathObj>(op);
    if (!path) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return 0;
    }
    if (!type) {
      set_rc(rc, CMPI_RC_ERR_INVALID_PARAMETER);
      return 0;
    }
    set_rc(rc, CMPI_RC_OK);
    // Comparing the names first makes a class match itself, in any letter case, even when no
    // manager is running or the class is not registered.
    if (bmc::equal_ignoring_case(path->class_name, type)) return 1;
    ObjectManager* manager = ObjectManager::current();
    // Without a current manager the ancestry is unknown, and the answer is 0 with rc still
    // CMPI_RC_OK.
    return manager && manager->registry().is_a(path->class_name, type) ? 1 : 0;
  });
}

CMPIString* to_string_entry(const CMPIBroker*, const void* object, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIString*>(nullptr), [&]() -> CMPIString* {
    // Looked up without a kind, since any object on the heap may be turned into text.
    Object* found = Heap::get().find(object);
    if (!found) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    std::string text = object_text(*found);
    return scoped_result(new_string(std::optional<std::string_view>(text)), rc);
  });
}

CMPIBoolean is_of_type(const CMPIBroker*, const void* object, const char* type, CMPIStatus* rc) {
  Object* found = Heap::get().find(object);
  set_rc(rc, found ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  // The type name must match exactly, letter case included, unlike the class names in
  // class_path_is_a. A null type is answered with 0 and rc CMPI_RC_OK; only an unknown object sets
  // an error.
  return found && type && std::string_view(type) == kind_name(found->kind()) ? 1 : 0;
}

CMPIString* get_type(const CMPIBroker*, const void* object, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIString*>(nullptr), [&]() -> CMPIString* {
    Object* found = Heap::get().find(object);
    if (!found) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    // This is the same name is_of_type compares with, so a type read here can be passed there
    // unchanged.
    return scoped_result(new_string(kind_name(found->kind())), rc);
  });
}

// The default message with $0..$9 replaced by the arguments.  Each argument
// comes as a CMPIType followed by a value of that type, as the standard's
// CMFmt* macros pass them; an unknown type ends the argument list.
std::string format_message(const char* message, CMPICount count, va_list args) {
  std::vector<std::string> values;
  // Ten values are enough because a placeholder has a single digit; further arguments are left
  // unread.
  for (CMPICount i = 0; i < count && i < 10; ++i) {
    const int type = va_arg(args, int);
    switch (type) {
      case CMPI_sint8:
      case CMPI_sint16:
      case CMPI_sint32:
      case CMPI_boolean:
        // Types narrower than int are promoted when passed through the ellipsis, so they must be
        // read as int; naming the narrow type in va_arg would be undefined.
        values.push_back(std::to_string(va_arg(args, int)));
        break;
      case CMPI_uint8:
      case CMPI_uint16:
      case CMPI_uint32:
      case CMPI_char16:
        // The narrow unsigned types arrive promoted to int. Reading them as unsigned is allowed
        // because their values fit both types.
        values.push_back(std::to_string(va_arg(args, unsigned)));
        break;
      case CMPI_sint64:
        values.push_back(std::to_string(va_arg(args, long long)));
        break;
      case CMPI_uint64:
        values.push_back(std::to_string(va_arg(args, unsigned long long)));
        break;
      case CMPI_real32:
      case CMPI_real64:
        // A float is promoted to double by the call, so both real types are read alike.
        // std::to_string prints six decimals: 1.5 becomes 1.500000.
        values.push_back(std::to_string(va_arg(args, double)));
        break;
      case CMPI_chars: {
        const char* text = va_arg(args, const char*);
        // A null text still takes its place as an empty value, so the arguments after it keep
        // their numbers.
        values.push_back(text ? text : "");
        break;
      }
      case CMPI_string:
        values.push_back(string_text(va_arg(args, const CMPIString*)));
        break;
      default:
        // The break below leaves only the switch; moving i to count is what ends the loop.
        i = count;  // cannot know the size of what follows
        break;
    }
  }
  std::string out;
  for (const char* p = message ? message : ""; *p; ++p) {
    // A placeholder without a value stays as written: with the single value eth0, "port $0 of $1"
    // gives "port eth0 of $1". Only one digit is read, so $12 is value 1 followed by a 2. Inserted
    // text is not scanned again, so a $ inside an argument stays literal.
    if (p[0] == '$' && p[1] >= '0' && p[1] <= '9' &&
        static_cast<std::size_t>(p[1] - '0') < values.size()) {
      out += values[p[1] - '0'];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

CMPIString* get_message(const CMPIBroker*, const char*, const char* message, CMPIStatus* rc,
                        CMPICount count, ...) {
  va_list args;
  va_start(args, count);
  // The result is held in a variable, not returned at once, because va_end has to run in the
  // function that called va_start.
  CMPIString* result = guard(rc, static_cast<CMPIString*>(nullptr), [&] {
    std::string text = format_message(message, count, args);
    return scoped_result(new_string(std::optional<std::string_view>(text)), rc);
  });
  va_end(args);
  return result;
}

std::string log_text(const char* text, const CMPIString* string) {
  // The plain text wins when both forms are given; with neither, the entry is logged with an empty
  // text.
  if (text) return text;
  return string ? string_text(string) : std::string();
}

CMPIStatus log_message(const CMPIBroker*, int severity, const char* id, const char* text,
                       const CMPIString* string) {
  return guard_status([&] {
    // The leading false marks a log message, which write_log passes on whatever the trace level
    // is.
    write_log({false, severity, id ? id : "", log_text(text, string)});
    return status_of(CMPI_RC_OK);
  });
}

CMPIStatus trace(const CMPIBroker*, int level, const char* component, const char* text,
                 const CMPIString* string) {
  return guard_status([&] {
    // The leading true marks a trace entry, which write_log drops when its level is above the
    // trace level.
    write_log({true, level, component ? component : "", log_text(text, string)});
    return status_of(CMPI_RC_OK);
  });
}

CMPIError* new_error(const CMPIBroker*, const char* owner, const char* message_id,
                     const char* message, const CMPIErrorSeverity severity,
                     const CMPIErrorProbableCause cause, const CMPIrc status_code, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIError*>(nullptr), [&] {
    ErrorObj* error = make_scoped<ErrorObj>();
    // Null texts are skipped, because assigning a null pointer to a std::string is undefined; the
    // field then keeps its initial value.
    if (owner) error->owning_entity = owner;
    if (message_id) error->message_id = message_id;
    if (message) error->message = message;
    error->severity = severity;
    error->probable_cause = cause;
    error->status_code = status_code;
    return scoped_result(error->cmpi(), rc);
  });
}

// Message files are not read: a handle only makes getMessage2 fall back to
// the default message, which is what the standard asks for a file that
// cannot be used.
struct MessageFiles {
  std::mutex mutex;
  // Holds the handles now open. Entries are added on open and removed on close, both under the
  // mutex.
  std::unordered_set<const void*> open;
};

MessageFiles& message_files() {
  // Never deleted, so provider threads still running at exit do not meet a destroyed mutex or set.
  static MessageFiles* files = new MessageFiles;
  return *files;
}

CMPIStatus open_message_file(const CMPIBroker*, const char* file, CMPIMsgFileHandle* handle) {
  return guard_status([&] {
    if (!file || !handle) return status_of(CMPI_RC_ERR_INVALID_PARAMETER);
    // The address of this string is the handle, so opening the same name twice gives two handles
    // that are closed separately. The file itself is not touched, and a name that does not exist
    // succeeds too.
    auto* token = new std::string(file);
    std::lock_guard lock(message_files().mutex);
    message_files().open.insert(token);
    *handle = token;
    return status_of(CMPI_RC_OK);
  });
}

CMPIStatus close_message_file(const CMPIBroker*, const CMPIMsgFileHandle handle) {
  return guard_status([&] {
    std::lock_guard lock(message_files().mutex);
    // The erase is the validity check: the pointer is only compared, not followed, until it is
    // known to be open. Closing a handle twice therefore fails here instead of deleting the string
    // twice.
    if (!message_files().open.erase(handle)) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    delete static_cast<std::string*>(handle);
    return status_of(CMPI_RC_OK);
  });
}

CMPIString* get_message2(const CMPIBroker*, const char*, const CMPIMsgFileHandle,
                         const char* message, CMPIStatus* rc, CMPICount count, ...) {
  va_list args;
  va_start(args, count);
  // The file handle is unnamed and not checked, so the text and rc come out as from get_message,
  // even for a handle already closed.
  CMPIString* result = guard(rc, static_cast<CMPIString*>(nullptr), [&] {
    std::string text = format_message(message, count, args);
    return scoped_result(new_string(std::optional<std::string_view>(text)), rc);
  });
  va_end(args);
  return result;
}

}  // namespace

const CMPIBrokerEncFT kBrokerEncFT = {
    CMPICurrentVersion,
    new_instance_entry,
    new_object_path_entry,
    new_args_entry,
    new_string_entry,
    new_array_entry,
    new_date_time_entry,
    new_date_time_from_binary,
    new_date_time_from_chars,
    new_select_exp,
    class_path_is_a,
    to_string_entry,
    is_of_type,
    get_type,
    get_message,
    log_message,
    trace,
    new_error,
    open_message_file,
    close_message_file,
    get_message2,
};

}  // namespace om::detail
