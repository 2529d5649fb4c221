// CIM_IndicationFilter: two kinds of filter presented as one class, both
// scoped to the BMC.  IPMI filters are the enabled entries of the BMC's
// platform event filter table, named "IndicationFilter:IPMIPEF-<alert
// policy>-<filter number>"; CIM-XML filters are the store's
// indication_filter_cimxml rows, named "<prefix>:CIMXML-<number>".  The kind
// of a filter is the text between the first ":" and the next "-" of its
// Name.  Both carry a WQL query translated to and from the entry's
// severity, sensor type and sensor number (Wql.h).
//
// Creates enable a PEF entry or store a row; modifies change only the
// query's three fields; deletes clear the whole PEF entry or remove the row.
// Where this module is stricter than the family's plain form: a create
// answers the path its filter is enumerated under; queries are kept and
// shown whole (up to 511 characters) and longer ones are refused; an alert
// policy outside 1-15 is refused; a create whose path names another filter
// than its instance is refused; modify and delete of a filter of a kind
// this module does not keep fail.  There is no method, so the class exports
// no invoke function.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "Indications.h"
#include "ScopedAccess.h"
#include "Wql.h"
#include "hookgate.h"

namespace {

using R = IndicationFilterRecord;
constexpr const char *kClass = "CIM_IndicationFilter";
constexpr const char *kPef = "IPMIPEF";
constexpr const char *kCimxml = "CIMXML";
constexpr int kTimeout = 30;
constexpr int kMaxPolicy = 15;  // the entry's policy number is four bits

constexpr const char *kKeysMissing = "Key Properties missing";
constexpr const char *kInvalidName = "Invalid format for property \"Name\"\n";
constexpr const char *kCreateFailed = "CreateInstance Failed \n";
constexpr const char *kCqlError =
    "CQL QueryCompilation Error - Check syntax / filter properties NOTE : Only "
    "(AlertingManagedElement & PerceivedSeverity) supported\n";
constexpr const char *kQueryTooLong = "Query longer than 511 characters\n";
constexpr const char *kModifyFailed = "ModifyInstance Failed \n";
constexpr const char *kDeleteFailed = "Delete Instance Failed \n";

void fill_filter(R *r, const void *query) {
  r->IndividualSubscriptionSupported = 1;
  cw::copy_text(r->SourceNamespace, "root/interop");
  cw::copy_text(r->QueryLanguage, "WQL");
  cw::copy_text(r->Query, static_cast<const char *>(query));
}

// The text between the first ":" (after at least one character) and the
// next "-".
std::optional<std::string> kind_of(std::string_view name) {
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view kind = name.substr(colon + 1);
  kind = kind.substr(0, kind.find('-'));
  if (kind.empty()) return std::nullopt;
  return std::string(kind);
}

// A decimal number at the start of text (an optional sign, digits); *rest
// gets what follows it.
std::optional<int> leading_number(std::string_view text, std::string_view *rest = nullptr) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  if (rest) *rest = text.substr(static_cast<std::size_t>(end - text.data()));
  return value;
}

// The text after the first "-" (after at least one character).
std::optional<std::string_view> after_first_dash(std::string_view name) {
  std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  return name.substr(dash + 1);
}

// The alert policy and the filter number of "...-<policy>-<filter>".
std::optional<std::pair<int, int>> pef_numbers(std::string_view name) {
  std::optional<std::string_view> tail = after_first_dash(name);
  std::string_view rest;
  std::optional<int> policy = tail ? leading_number(*tail, &rest) : std::nullopt;
  if (!policy || rest.empty() || rest[0] != '-') return std::nullopt;
  std::optional<int> filter = leading_number(rest.substr(1));
  if (!filter) return std::nullopt;
  return std::pair{*policy, *filter};
}

// The filter number of a stored IPMI filter's Name: after its last "-".
int filter_number_of(std::string_view name) {
  std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos) return 0;
  return leading_number(name.substr(dash + 1)).value_or(0);
}

std::string pef_name(int policy, int filter) {
  return "IndicationFilter:" + std::string(kPef) + "-" + std::to_string(policy) + "-" +
         std::to_string(filter);
}

// The enabled PEF entries, then the store's rows.
int enumerate_filters(R **array, int *count, int keys_only) {
  cw::Session session;
  std::optional<std::string> system = ind::system_name();
  PefFilterEntry_T table[LIBIPMI_PEF_TABLE_SIZE] = {};
  uint8_t entries = 0;
  if (!session.open() || !system || CIM_GetPEFTable(session.get(), table, &entries, kTimeout) != 0)
    return ind::drop_records(array, count);
  for (int i = 0; i < entries && i < LIBIPMI_PEF_TABLE_SIZE; ++i) {
    if (!(table[i].FilterConfig & 0x80)) continue;
    char query[256];
    ConstructFilterQuery(query, &table[i]);
    std::string name = pef_name(table[i].AlertPolicyNum, i + 1);
    if (PH_Create_IndicationFilterInstance(array, count, system->c_str(), name.c_str(), query,
                                           keys_only) != 0)
      return -1;
  }
  cw::Store store;
  indication_filter_cimxml *rows = nullptr;
  int n = 0;
  if (!store.open() || db_get_all_indication_filter_cimxml(store.get(), &rows, &n) != 0)
    return ind::drop_records(array, count);
  int rc = 0;
  for (int i = 0; i < n && rc == 0; ++i) {
    std::string name(rows[i].name, ::strnlen(rows[i].name, sizeof rows[i].name));
    std::string query(rows[i].query, ::strnlen(rows[i].query, sizeof rows[i].query));
    rc = PH_Create_IndicationFilterInstance(array, count, system->c_str(), name.c_str(),
                                            query.c_str(), keys_only);
  }
  std::free(rows);
  return rc;
}

CMPIStatus create_filter(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                         const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *);
CMPIStatus modify_filter(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                         const CMPIObjectPath *, const CMPIInstance *, const char **,
                         const CMPIResult *);
CMPIStatus delete_filter(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                         const CMPIObjectPath *, const CMPIResult *);

constexpr cw::Property<R> kProperties[] = {
    cw::boolean<&R::IndividualSubscriptionSupported>("IndividualSubscriptionSupported"),
    cw::text<&R::SourceNamespace>("SourceNamespace"),
    cw::text<&R::QueryLanguage>("QueryLanguage"),
    cw::text<&R::Query>("Query"),
};

constexpr cw::ClassSpec<R> kIndicationFilter{
    .cim_class = kClass,
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_filters, .fill = fill_filter},
    .overrides = {.create = create_filter, .modify = modify_filter, .remove = delete_filter},
};
using Filters = cw::Family<kIndicationFilter>;

CMPIStatus create_pef_filter(const CMPIBroker *b, const CMPIObjectPath *op,
                             const CMPIResult *result, const std::string &name,
                             const std::string &query) {
  cw::Session session;
  PefFilterEntry_T table[LIBIPMI_PEF_TABLE_SIZE] = {};
  uint8_t entries = 0;
  if (!session.open() || CIM_GetPEFTable(session.get(), table, &entries, kTimeout) != 0)
    return ind::failed(b, kCreateFailed);
  std::optional<std::pair<int, int>> numbers = pef_numbers(name);
  if (!numbers) return ind::invalid(b, kInvalidName);
  auto [policy, filter] = *numbers;
  if (filter > entries || filter > LIBIPMI_PEF_TABLE_SIZE)
    return ind::failed(b, "CreateInstance Failed - Max Filter limit exceeded \n");
  if (filter <= 0) return ind::failed(b, kCreateFailed);
  if (policy < 1 || policy > kMaxPolicy)
    return ind::invalid(b, "Invalid alert policy number in property \"Name\" - valid 1 to 15\n");
  PefFilterEntry_T entry = table[filter - 1];
  if (entry.FilterConfig & 0x80)
    return ind::failed(b, "CreateInstance Failed - Filter already exists and active \n");
  if (CompileQueryAndSeverity(query.c_str(), &entry) != 0) return ind::failed(b, kCqlError);
  entry.FilterConfig |= 0x80;
  entry.EvtFilterAction |= 0x01;
  entry.AlertPolicyNum = static_cast<uint8_t>(policy);
  if (CIM_SetPEFEntry(session.get(), static_cast<uint8_t>(filter), &entry, kTimeout) != 0)
    return ind::failed(b, kCreateFailed);
  ind::return_created<kIndicationFilter>(b, op, result, pef_name(policy, filter));
  return ind::ok();
}

// A zeroed row with the Name, the whole query and its compiled fields.
indication_filter_cimxml filter_row(const std::string &name, const std::string &query,
                                    const ind::PefCondition &c) {
  indication_filter_cimxml row{};
  cw::copy_text(row.name, name.c_str());
  cw::copy_text(row.query, query.c_str());
  row.sensor_number = c.sensor_number;
  row.sensor_type = c.sensor_type;
  row.event_severity = c.severity;
  return row;
}

CMPIStatus create_cimxml_filter(const CMPIBroker *b, const CMPIObjectPath *op,
                                const CMPIResult *result, const std::string &name,
                                const std::string &query) {
  std::optional<std::string_view> tail = after_first_dash(name);
  if (!tail || !leading_number(*tail)) return ind::invalid(b, kInvalidName);
  cw::Store store;
  if (!store.open()) return ind::failed(b, kCreateFailed);
  indication_filter_cimxml existing{};
  cw::copy_text(existing.name, name.c_str());
  if (db_get_indication_filter_cimxml(store.get(), &existing) == 0)
    return ind::failed(b, "Filter already exists and active\n");
  std::optional<ind::PefCondition> c = ind::compile(query);
  if (!c) return ind::failed(b, kCqlError);
  indication_filter_cimxml row = filter_row(name, query, *c);
  if (db_set_indication_filter_cimxml(store.get(), &row) != 0) return ind::failed(b, kCreateFailed);
  ind::return_created<kIndicationFilter>(b, op, result, name);
  return ind::ok();
}

CMPIStatus create_filter(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                         const CMPIObjectPath *op, const CMPIInstance *inst,
                         const CMPIResult *result) {
  if (!ind::scoped_keys(b, op)) return ind::failed(b, kKeysMissing);
  if (!ind::constant_keys_valid(op, kClass))
    return ind::invalid(
        b, "Invalid key properties : Only 'Name' prop is variable, refer other instances of IF");
  std::optional<std::string> query = ind::text_property(inst, "Query");
  if (!query) return ind::failed(b, "Required Query property");
  std::optional<std::string> name = ind::text_property(inst, "Name");
  if (!name) return ind::failed(b, "Required Name property");
  if (!ind::path_names(op, *name)) return ind::invalid(b, ind::kNameMismatch);
  if (query->size() > ind::kMaxQueryLength) return ind::invalid(b, kQueryTooLong);
  std::optional<std::string> kind = kind_of(*name);
  if (!kind || name->size() >= sizeof R::Name) return ind::invalid(b, kInvalidName);
  if (*kind == kPef) return create_pef_filter(b, op, result, *name, *query);
  if (*kind == kCimxml) return create_cimxml_filter(b, op, result, *name, *query);
  return ind::failed(b, kCreateFailed);
}

// The stored filter a modify or delete names, or nothing.
R *existing_filter(const CMPIBroker *b, const CMPIObjectPath *op, CMPIStatus *st) {
  std::optional<ind::KeyValues> keys = ind::scoped_keys(b, op);
  if (!keys) {
    *st = ind::failed(b, kKeysMissing);
    return nullptr;
  }
  R *record = nullptr;
  if (Filters::get(&record, keys->values) != 0 || !record) return nullptr;
  return record;
}

CMPIStatus modify_pef_filter(const CMPIBroker *b, const std::string &name,
                             const std::string &query) {
  cw::Session session;
  int filter = filter_number_of(name);
  PefFilterEntry_T entry{};
  if (!session.open() || filter < 1 || filter > 0xFF ||
      CIM_GetPEFEntry(session.get(), static_cast<uint8_t>(filter), &entry, kTimeout) != 0)
    return ind::failed(b, kModifyFailed);
  if (CompileQueryAndSeverity(query.c_str(), &entry) != 0) return ind::failed(b, kCqlError);
  if (CIM_SetPEFEntry(session.get(), static_cast<uint8_t>(filter), &entry, kTimeout) != 0)
    return ind::failed(b, kModifyFailed);
  return ind::ok();
}

CMPIStatus modify_cimxml_filter(const CMPIBroker *b, const std::string &name,
                                const std::string &query) {
  cw::Store store;
  if (!store.open()) return ind::failed(b, kModifyFailed);
  std::optional<ind::PefCondition> c = ind::compile(query);
  if (!c) return ind::failed(b, kCqlError);
  indication_filter_cimxml row = filter_row(name, query, *c);
  if (db_set_indication_filter_cimxml(store.get(), &row) != 0) return ind::failed(b, kModifyFailed);
  return ind::ok();
}

// Only the Query is taken from the modified instance.
CMPIStatus modify_filter(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                         const CMPIObjectPath *op, const CMPIInstance *inst, const char **,
                         const CMPIResult *) {
  CMPIStatus st = ind::ok();
  R *record = existing_filter(b, op, &st);
  if (!record)
    return st.rc != CMPI_RC_OK
               ? st
               : ind::failed(b, "ModifyInstance Failed - Given instance does not exist \n");
  std::string name = record->Name;
  Filters::clean(&record);
  std::optional<std::string> query = ind::text_property(inst, "Query");
  if (!query) return ind::failed(b, "Required Query property");
  if (query->size() > ind::kMaxQueryLength) return ind::invalid(b, kQueryTooLong);
  std::optional<std::string> kind = kind_of(name);
  if (kind == kPef) return modify_pef_filter(b, name, *query);
  if (kind == kCimxml) return modify_cimxml_filter(b, name, *query);
  return ind::failed(b, kModifyFailed);
}

CMPIStatus delete_filter(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                         const CMPIObjectPath *op, const CMPIResult *) {
  CMPIStatus st = ind::ok();
  R *record = existing_filter(b, op, &st);
  if (!record)
    return st.rc != CMPI_RC_OK
               ? st
               : ind::failed(b, "DeleteInstance Failed - Given instance does not exist \n");
  std::string name = record->Name;
  Filters::clean(&record);
  std::optional<std::string> kind = kind_of(name);
  if (kind == kPef) {
    // Reading the entry proves it is there; the write clears all of it.
    cw::Session session;
    int filter = filter_number_of(name);
    PefFilterEntry_T entry{};
    if (!session.open() || filter < 1 || filter > 0xFF ||
        CIM_GetPEFEntry(session.get(), static_cast<uint8_t>(filter), &entry, kTimeout) != 0)
      return ind::failed(b, kDeleteFailed);
    const PefFilterEntry_T cleared{};
    if (CIM_SetPEFEntry(session.get(), static_cast<uint8_t>(filter), &cleared, kTimeout) != 0)
      return ind::failed(b, kDeleteFailed);
    return ind::ok();
  }
  if (kind == kCimxml) {
    cw::Store store;
    if (!store.open() || db_delete_indication_filter_cimxml(store.get(), name.c_str()) != 0)
      return ind::failed(b, kDeleteFailed);
    return ind::ok();
  }
  return ind::failed(b, kDeleteFailed);
}

}  // namespace

CLASS_MODULE_WITHOUT_INVOKE(IndicationFilter, kIndicationFilter)

int ValidateConstantKeyPropertiesIF(const CMPIObjectPath *path) {
  return cw::guarded([&] { return ind::constant_keys_valid(path, kClass) ? 0 : -1; },
                     [] { return -1; });
}

int PH_Create_IndicationFilterInstance(R **array, int *count, const char *system_name,
                                       const char *name, const char *query, int keys_only) {
  if (!system_name || !name || !query) return ind::drop_records(array, count);
  R *r = ind::append_record(array, count);
  if (!r) return -1;
  ind::set_scoped_keys(*r, kClass, system_name, name);
  if (!keys_only) fill_filter(r, query);
  return 0;
}
