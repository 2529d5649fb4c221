// CIM_ListenerDestinationCIMXML: the CIM-XML listeners that alert
// indications are posted to, one listener_destination row of the store
// each, scoped to the BMC.  The alert delivery reaches only listeners named
// "CIMXML-<decimal number>", the number being the destination selector of
// an alert.  A get reads the row of the Name key and compares all four
// keys of the record it builds.
//
// Where this module is stricter than the family's plain form: a create
// whose path names another listener than its instance, or whose Name does
// not fit the store's 255 characters, is refused; a Destination must be an
// http URL whose port is 1-65535 and whose text after the port, if any, is
// a path without blanks or control characters; and a Destination where the
// BMC may not send alerts (alertdest.h) is refused with the status of an
// invalid one and a message that gives the reason.  There is no method, so the class exports no
// invoke function.

#include <cstring>
#include <string>

#include "Indications.h"
#include "ScopedAccess.h"

namespace {

using R = ListenerDestinationCIMXMLRecord;
constexpr const char *kClass = "CIM_ListenerDestinationCIMXML";
constexpr std::string_view kNamePrefix = "CIMXML-";

constexpr const char *kKeysMissing = "Key Properties missing";
constexpr const char *kInvalidName =
    "Empty/Invalid value for property 'Name' - Valid Format CIMXML-[ID]";
constexpr const char *kInvalidDestination = "Empty/Invalid value for property 'Destination'";
constexpr const char *kNoInstance = "Given instance does not exist";

void fill_listener(R *r, const void *source) {
  const auto *row = static_cast<const listener_destination *>(source);
  cw::copy_text(r->ElementName, "CIMXML WBEM Destination");
  if (row) {
    std::string url(row->destination, ::strnlen(row->destination, sizeof row->destination));
    cw::copy_text(r->Destination, url.c_str());
  }
  r->Protocol = 2;
  r->PersistenceType = 3;
}

void build(R &r, const std::string &system, const listener_destination &row, int keys_only) {
  std::string name(row.name, ::strnlen(row.name, sizeof row.name));
  ind::set_scoped_keys(r, kClass, system, name.c_str());
  if (!keys_only) fill_listener(&r, &row);
}

int enumerate_listeners(R **array, int *count, int keys_only) {
  std::optional<std::string> system = ind::system_name();
  cw::Store store;
  listener_destination *rows = nullptr;
  int n = 0;
  if (!system || !store.open() || db_get_all_listener_destination(store.get(), &rows, &n) != 0)
    return ind::drop_records(array, count);
  R *first = n > 0 ? cw::append_records(array, count, n) : nullptr;
  if (n > 0 && !first) {
    std::free(rows);
    return ind::drop_records(array, count);
  }
  for (int i = 0; i < n; ++i) build(first[i], *system, rows[i], keys_only);
  std::free(rows);
  return 0;
}

// The row of the Name key, and every key of the record built from it equal
// to the request's.
int get_listener(R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  for (int i = 0; i < ind::kScopedKeyCount; ++i)
    if (!keys[i] || !keys[i]->ft->getCharPtr(keys[i], nullptr)) return -1;
  std::optional<std::string> system = ind::system_name();
  cw::Store store;
  listener_destination row{};
  cw::copy_text(row.name, keys[3]->ft->getCharPtr(keys[3], nullptr));
  if (!system || !store.open() || db_get_listener_destination(store.get(), &row) != 0) return -1;
  R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  build(*r, *system, row, 0);
  const char *mine[] = {r->SystemCreationClassName, r->CreationClassName, r->SystemName, r->Name};
  for (int i = 0; i < ind::kScopedKeyCount; ++i)
    if (std::strcmp(mine[i], keys[i]->ft->getCharPtr(keys[i], nullptr)) != 0) {
      std::free(r);
      return -1;
    }
  *out = r;
  return 0;
}

CMPIStatus create_listener(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                           const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *);
CMPIStatus modify_listener(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                           const CMPIObjectPath *, const CMPIInstance *, const char **,
                           const CMPIResult *);
CMPIStatus delete_listener(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                           const CMPIObjectPath *, const CMPIResult *);

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::PersistenceType>("PersistenceType"),
    cw::uint16<&R::Protocol>("Protocol"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Destination>("Destination"),
};

constexpr cw::ClassSpec<R> kListenerDestinationCIMXML{
    .cim_class = kClass,
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_listeners, .fill = fill_listener},
    .overrides = {.create = create_listener,
                  .modify = modify_listener,
                  .remove = delete_listener,
                  .get = get_listener},
};

CMPIStatus create_listener(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                           const CMPIObjectPath *op, const CMPIInstance *inst,
                           const CMPIResult *result) {
  if (!ind::scoped_keys(b, op)) return ind::failed(b, kKeysMissing);
  if (!ind::constant_keys_valid(op, kClass))
    return ind::invalid(
        b, "Invalid Key Properties : Only 'Name' prop is variable, refer other instances of LD");
  std::optional<std::string> name = ind::text_property(inst, "Name");
  if (!name || name->compare(0, kNamePrefix.size(), kNamePrefix) != 0 ||
      name->size() >= sizeof R::Name)
    return ind::failed(b, kInvalidName);
  if (!ind::path_names(op, *name)) return ind::invalid(b, ind::kNameMismatch);
  std::optional<std::string> url = ind::text_property(inst, "Destination");
  if (!url || ValidateCIMXMLDestination(url->c_str()) != 0)
    return ind::failed(b, kInvalidDestination);
  if (alertdest::Verdict v = alertdest::judge_listener(*url); !v.allowed())
    return ind::not_taken(b, *name, v, CMPI_RC_ERR_FAILED, "Create Instance Failed");
  cw::Store store;
  if (!store.open()) return ind::failed(b, "Create Instance Failed");
  listener_destination row{};
  cw::copy_text(row.name, name->c_str());
  if (db_get_listener_destination(store.get(), &row) == 0)
    return ind::failed(b, "Instance already exists");
  cw::copy_text(row.destination, url->c_str());
  if (db_set_listener_destination(store.get(), &row) != 0)
    return ind::failed(b, "Create Instance Failed");
  ind::return_created<kListenerDestinationCIMXML>(b, op, result, *name);
  return ind::ok();
}

// The Name of the listener a modify or delete names, or the status.
std::optional<std::string> existing_listener(const CMPIBroker *b, const CMPIObjectPath *op,
                                             CMPIStatus *st) {
  std::optional<ind::KeyValues> keys = ind::scoped_keys(b, op);
  if (!keys) {
    *st = ind::failed(b, kKeysMissing);
    return std::nullopt;
  }
  R *record = nullptr;
  if (get_listener(&record, keys->values) != 0) {
    *st = ind::failed(b, kNoInstance);
    return std::nullopt;
  }
  std::string name = record->Name;
  std::free(record);
  return name;
}

// Only the Destination is taken from the modified instance.
CMPIStatus modify_listener(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                           const CMPIObjectPath *op, const CMPIInstance *inst, const char **,
                           const CMPIResult *) {
  CMPIStatus st = ind::ok();
  std::optional<std::string> name = existing_listener(b, op, &st);
  if (!name) return st;
  std::optional<std::string> url = ind::text_property(inst, "Destination");
  if (!url || ValidateCIMXMLDestination(url->c_str()) != 0)
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, kInvalidDestination);
  if (alertdest::Verdict v = alertdest::judge_listener(*url); !v.allowed())
    return ind::not_taken(b, *name, v, CMPI_RC_ERR_NOT_SUPPORTED, "SetInstance Failed");
  cw::Store store;
  listener_destination row{};
  cw::copy_text(row.name, name->c_str());
  cw::copy_text(row.destination, url->c_str());
  if (!store.open() || db_set_listener_destination(store.get(), &row) != 0)
    return ind::failed(b, "SetInstance Failed");
  return ind::ok();
}

CMPIStatus delete_listener(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                           const CMPIObjectPath *op, const CMPIResult *) {
  CMPIStatus st = ind::ok();
  std::optional<std::string> name = existing_listener(b, op, &st);
  if (!name) return st;
  cw::Store store;
  if (!store.open() || db_delete_listener_destination(store.get(), name->c_str()) != 0)
    return ind::failed(b, "Delete Instance Failed");
  return ind::ok();
}

}  // namespace

CLASS_MODULE_WITHOUT_INVOKE(ListenerDestinationCIMXML, kListenerDestinationCIMXML)

int ValidateConstantKeyPropertiesLDCIMXML(const CMPIObjectPath *path) {
  return cw::guarded([&] { return ind::constant_keys_valid(path, kClass) ? 0 : -1; },
                     [] { return -1; });
}

int ValidateCIMXMLDestination(const char *url) {
  if (!url) return -1;
  return cw::guarded([&] { return alertdest::read_listener_url(url) ? 0 : -1; }, [] { return -1; });
}
