// CIM_IndicationService: the BMC's one indication service, built from the
// store's single indication_service row and scoped to the BMC.  Clients
// cannot change it (its create, modify, delete and invoke are the family's
// "not supported" answers); the library still exports the modify path that
// checks the changes against the capabilities and writes the row, for
// callers outside the object manager's requests.
//
// The two intervals are kept as the row's values widened with their sign
// and published as the class declares them, uint32 seconds.  In the modify
// path a property the modified instance does not carry leaves its value as
// it was.

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Indications.h"
#include "ScopedAccess.h"

namespace {

using R = IndicationServiceRecord;
constexpr const char *kClass = "CIM_IndicationService";

// Overwrites the five value fields and leaves the keys alone, so the keys can be set before or
// after it. With a null source the record stays as it was.
void fill_service(R *r, const void *source) {
  const auto *row = static_cast<const indication_service *>(source);
  if (!row) return;
  // Only the low byte is kept, so a row value of 1 stays 1 while 256 would become 0.
  r->FilterCreationEnabled = static_cast<uint8_t>(row->filter_creation_enabled & 0xFF);
  r->DeliveryRetryAttempts = static_cast<uint16_t>(row->delivery_retry_attempts);
  // Going through int64_t keeps the sign: a row value of -1 becomes 0xFFFFFFFFFFFFFFFF, and the
  // int32_t cast in modify_condition turns that back into -1 when the row is written.
  r->DeliveryRetryInterval =
      static_cast<uint64_t>(static_cast<int64_t>(row->delivery_retry_interval));
  r->SubscriptionRemovalAction = static_cast<uint16_t>(row->subscription_removal_action);
  r->SubscriptionRemovalTimeInterval =
      static_cast<uint64_t>(static_cast<int64_t>(row->subscription_removal_time_interval));
}

// Produces one record from the store's row. A failure to open the store, read the row, learn the
// system name or grow the array ends in drop_records, so no half-built record is handed back.
int enumerate_service(R **array, int *count, int keys_only) {
  cw::Store store;
  indication_service row{};
  if (!store.open() || db_get_indication_service(store.get(), &row) != 0)
    return ind::drop_records(array, count);
  // The system name is fetched before the array grows because it is one of the keys, and without
  // it the record could not be identified.
  std::optional<std::string> system = ind::system_name();
  R *r = system ? cw::append_records(array, count, 1) : nullptr;
  if (!r) return ind::drop_records(array, count);
  // The length is bounded by the field size, so a name that fills the whole field without a
  // terminator is still read correctly.
  std::string name(row.name, ::strnlen(row.name, sizeof row.name));
  ind::set_scoped_keys(*r, kClass, *system, name.c_str());
  if (!keys_only) fill_service(r, &row);
  return 0;
}

constexpr cw::Property<R> kProperties[] = {
    cw::boolean<&R::FilterCreationEnabled>("FilterCreationEnabled"),
    cw::uint16<&R::DeliveryRetryAttempts>("DeliveryRetryAttempts"),
    cw::uint32<&R::DeliveryRetryInterval>("DeliveryRetryInterval"),
    cw::uint16<&R::SubscriptionRemovalAction>("SubscriptionRemovalAction"),
    cw::uint32<&R::SubscriptionRemovalTimeInterval>("SubscriptionRemovalTimeInterval"),
};

constexpr cw::ClassSpec<R> kIndicationService{
    .cim_class = kClass,
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_service, .fill = fill_service},
};

// ---- the modify path ----------------------------------------------------------

constexpr const char *kSettable[] = {"FilterCreationEnabled", "DeliveryRetryAttempts",
                                     "DeliveryRetryInterval", "SubscriptionRemovalAction",
                                     "SubscriptionRemovalTimeInterval"};
// This is a prefix length into kSettable, so the removal interval must stay last there. Reordering
// the names also means reordering the switch in modify_one.
constexpr int kModifiable = 4;  // the first four; the removal interval is not

// The capabilities' IsSettable flag of each settable value, in kSettable
// order.
void settable_flags(const CMPIInstance *caps, bool flags[5]) {
  for (int i = 0; i < 5; ++i) {
    std::string name = std::string(kSettable[i]) + "IsSettable";
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    // Null capabilities give an empty CMPIData here, and the check below then leaves the flag
    // false.
    CMPIData d = caps && caps->ft ? caps->ft->getProperty(caps, name.c_str(), &rc) : CMPIData{};
    // A missing property, one of another type and a false one all count as not settable.
    flags[i] = caps && rc.rc == CMPI_RC_OK && d.type == CMPI_boolean && d.value.boolean == 1;
  }
}

// The first instance of a class in a namespace, through the broker.
CMPIInstance *first_instance(const CMPIBroker *b, const CMPIContext *ctx, const char *ns,
                             const char *cls, CMPIStatus *status) {
  // A null result has two meanings: if the path or the enumeration failed, status carries a
  // message, but if the class has no instances, status is left untouched.
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIObjectPath *path = b->eft->newObjectPath(b, ns, cls, &rc);
  if (!path || rc.rc != CMPI_RC_OK) {
    cw::set_status(b, status, CMPI_RC_ERR_FAILED, "Failed to create ObjectPath");
    return nullptr;
  }
  CMPIEnumeration *all = b->bft->enumerateInstances(b, ctx, path, nullptr, &rc);
  if (!all || rc.rc != CMPI_RC_OK) {
    cw::set_status(b, status, CMPI_RC_ERR_FAILED, "Failed to Enumerate Instances");
    return nullptr;
  }
  if (!all->ft->hasNext(all, nullptr)) return nullptr;
  CMPIData d = all->ft->getNext(all, nullptr);
  return d.type == CMPI_instance ? d.value.inst : nullptr;
}

// The path must carry each scoped key as a string equal to the record's, compared with case. A
// missing key or one of another type counts as a mismatch.
bool same_keys(const CMPIObjectPath *op, const R &r) {
  for (const auto &key : cw::scoped_keys<R>) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData d = op->ft->getKey(op, key.name, &rc);
    const char *value = rc.rc == CMPI_RC_OK && d.type == CMPI_string && d.value.string
                            ? d.value.string->ft->getCharPtr(d.value.string, nullptr)
                            : nullptr;
    if (!value || std::strcmp(value, key.text(&r)) != 0) return false;
  }
  return true;
}

int modify_condition(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                     R *record, const CMPIInstance *modified, const char **properties,
                     CMPIStatus *status, const CMPIInstance *current) {
  if (!b || !op || !op->ft || !record) return -1;
  DefaultList modifiable{}, apply{};
  for (int i = 0; i < kModifiable; ++i) AddTo_DefaultList(&modifiable, kSettable[i], i);
  modifiable.count = kModifiable;
  char refused[REFUSED_PROPERTIES_SIZE] = {};
  // Either a failing result or any refused name rejects the whole request, before the record is
  // touched. The refused text leads the message.
  if (getModifiableProperties(modified, current, properties, &modifiable, &apply, refused) != 0 ||
      refused[0] != '\0') {
    std::string message = std::string(refused) + " Invalid property";
    cw::set_status(b, status, CMPI_RC_ERR_INVALID_PARAMETER, message.c_str());
    return -1;
  }
  CMPIString *ns = op->ft->getNameSpace(op, nullptr);
  const char *ns_text = ns ? ns->ft->getCharPtr(ns, nullptr) : nullptr;
  // Only the existence of a service instance in the path's namespace matters here; the instance
  // itself is not used.
  if (!first_instance(b, ctx, ns_text, kClass, status)) return -1;
  // The capabilities are looked up in root/interop, whatever namespace the path names.
  CMPIInstance *caps =
      first_instance(b, ctx, "root/interop", "CIM_IndicationServiceCapabilities", status);
  if (!caps || !same_keys(op, *record)) return -1;
  bool flags[5];
  settable_flags(caps, flags);
  // With no flag set the call fails even if there is nothing to apply, because this test comes
  // before the empty-list return.
  if (!(flags[0] || flags[1] || flags[2] || flags[3] || flags[4])) return -1;
  // Changes go straight into the caller's record, one by one. If the second of two fails, the
  // first is already in the record although no row was stored.
  for (int i = 0; i < apply.count; ++i)
    if (ModifyIndicationServiceInstance(modified, &apply, i, caps, record, status) != 0) return -1;
  // An empty list succeeds without opening the store.
  if (apply.count == 0) return 0;
  DBHandle handle = nullptr;
  if (db_init(&handle) != 0) {
    std::printf("\nUnable to create handle for DB Access");
    return -1;
  }
  // The whole row is rebuilt from the record, not just the changed values, so the caller must pass
  // a record that already holds the service's current name and values.
  indication_service row{};
  cw::copy_text(row.name, record->Name);
  row.filter_creation_enabled = record->FilterCreationEnabled;
  row.delivery_retry_attempts = record->DeliveryRetryAttempts;
  row.delivery_retry_interval = static_cast<int32_t>(record->DeliveryRetryInterval);
  row.subscription_removal_action = record->SubscriptionRemovalAction;
  row.subscription_removal_time_interval =
      static_cast<int32_t>(record->SubscriptionRemovalTimeInterval);
  // The result is held so that the handle is closed on success and failure alike.
  int rc = db_set_indication_service(handle, &row);
  db_close(handle);
  return rc;
}

// Applies one listed property to the record. The name is matched without regard to case, then read
// from the instance under its kSettable spelling.
int modify_one(const CMPIInstance *modified, const DefaultList *names, int index,
               const CMPIInstance *caps, R *record) {
  if (!names || !record || index < 0 || index >= DEFAULT_LIST_MAX) return -1;
  bool flags[5];
  settable_flags(caps, flags);
  const char *name = names->entries[index].name;
  for (int i = 0; i < 5; ++i) {
    // A matching name whose flag is off is skipped like an unknown one, so both end in the -1
    // after the loop.
    if (strcasecmp(name, kSettable[i]) != 0 || !flags[i]) continue;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData d = modified && modified->ft ? modified->ft->getProperty(modified, kSettable[i], &rc)
                                          : CMPIData{};
    if (!modified || rc.rc != CMPI_RC_OK) return 0;  // nothing to change
    // The case numbers are positions in kSettable. The default is position 4, the removal
    // interval, which modify_condition does not offer as modifiable, so it serves direct callers
    // of the exported function.
    switch (i) {
      case 0:
        return GetBoolValue(d, &record->FilterCreationEnabled);
      case 1:
        return GetUINT16Value(d, &record->DeliveryRetryAttempts);
      case 2:
        return GetUINT64Value(d, &record->DeliveryRetryInterval);
      case 3:
        return GetUINT16Value(d, &record->SubscriptionRemovalAction);
      default:
        return GetUINT64Value(d, &record->SubscriptionRemovalTimeInterval);
    }
  }
  return -1;
}

}  // namespace

CLASS_MODULE(IndicationService, kIndicationService)

int Modify_IndicationServiceCondition(const CMPIBroker *broker, const CMPIContext *context,
                                      const CMPIObjectPath *path, R *record,
                                      const CMPIInstance *modified, const char **properties,
                                      CMPIStatus *status, const CMPIInstance *current) {
  return cw::guarded(
      [&] {
        return modify_condition(broker, context, path, record, modified, properties, status,
                                current);
      },
      [] { return -1; });
}

// The status argument is unnamed and stays untouched, so the outcome is only in the return value.
int ModifyIndicationServiceInstance(const CMPIInstance *modified, const DefaultList *names,
                                    int index, const CMPIInstance *capabilities, R *record,
                                    CMPIStatus *) {
  return cw::guarded([&] { return modify_one(modified, names, index, capabilities, record); },
                     [] { return -1; });
}
