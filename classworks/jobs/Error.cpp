// CIM_Error: the errors of failed jobs.  The job service writes one error
// record per failed job into the temporary store (and removes it with its
// job when the job leaves the store for newer ones); this module lists them
// with the CLP daemon's errors and answers a get from the store alone.
// Unlike other classes its paths carry no key, and its one key property,
// ErrorSource, is published only when the property list names it.  The
// method GetErrors of a job (PH_GetErrors) builds its answer here.

#include <cstdlib>
#include <cstring>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "ClpClient.h"
#include "JobService.h"

namespace {

using R = ErrorRecord;

// Copies the numbers only. The source text is the key and is set by record_from_row, which needs
// it even when these fields are skipped. A null row changes nothing.
void fill_error(R *r, const void *source) {
  const auto *row = static_cast<const error_info *>(source);
  if (!row) return;
  r->ErrorType = static_cast<uint16_t>(row->error_type);
  r->PerceivedSeverity = static_cast<uint16_t>(row->perceived_severity);
  r->ProbableCause = static_cast<uint16_t>(row->probable_cause);
  r->ErrorSourceFormat = static_cast<uint16_t>(row->error_source_format);
  r->CIMStatusCode = static_cast<uint32_t>(row->cim_status_code);
}

// Shared by listing, get and PH_GetErrors, so all three read a row the same way. The source column
// may lack a terminator, hence the zeroed buffer one byte longer than the column.
void record_from_row(R *r, const error_info &row, bool keys_only) {
  char source[sizeof row.error_source + 1] = {};
  std::memcpy(source, row.error_source, sizeof row.error_source);
  cw::copy_text(r->ErrorSource, source);
  if (!keys_only) fill_error(r, &row);
}

// Stored errors come first, then the daemon's in the same array. An unreadable table counts as
// empty, but a failure of the daemon's listing fails the whole enumeration, even when stored
// errors were already appended.
int enumerate_errors(R **array, int *count, int keys_only) {
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  error_info *rows = nullptr;
  int n = 0;
  // This call takes the count before the rows, the reverse of db_get_all_concretejob.
  if (db_get_all_error_info(handle, &n, &rows) == 0 && rows && n > 0) {
    R *first = cw::append_records(array, count, n);
    if (!first) {
      std::free(rows);
      PH_CloseDBHandle(handle);
      return -1;
    }
    for (int i = 0; i < n; ++i) record_from_row(&first[i], rows[i], keys_only);
  }
  std::free(rows);
  PH_CloseDBHandle(handle);
  return PH_Enum_All_CLP_Error(array, count, keys_only) == 0 ? 0 : -1;
}

// A get reads the temporary store only, so the daemon's errors are not found.
int get_error(R **out, CMPIString **keys) {
  // A missing key or output pointer ends the get before the store is opened.
  const char *source = keys && keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  if (!out || !source) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  error_info *row = nullptr;
  int rc = -1;
  if (db_get_error_info(handle, source, &row) == 0 && row) {
    R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
    if (r) {
      record_from_row(r, *row, false);
      // The row found must carry exactly the key asked for, case included; otherwise the record is
      // freed and the get fails with the output pointer untouched.
      if (std::strcmp(r->ErrorSource, source) == 0) {
        *out = r;
        rc = 0;
      } else {
        std::free(r);
      }
    }
  }
  std::free(row);
  PH_CloseDBHandle(handle);
  return rc;
}

// Takes the namespace from the request and always names CIM_Error, so a job's path can serve as
// the request, as it does in PH_GetErrors. A record with an empty ErrorSource gets no path, and
// therefore no instance either.
CMPIObjectPath *error_path(const CMPIBroker *b, const CMPIObjectPath *request, const R *r) {
  if (!b || !request || !r || r->ErrorSource[0] == '\0') return nullptr;
  CMPIString *ns = request->ft->getNameSpace(request, nullptr);
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIObjectPath *path =
      b->eft->newObjectPath(b, ns ? ns->ft->getCharPtr(ns, nullptr) : nullptr, "CIM_Error", &rc);
  return rc.rc == CMPI_RC_OK ? path : nullptr;
}

// Adds a status to error_path, which reports failure only by returning null; on success the status
// is left alone.
CMPIObjectPath *make_error_path(const CMPIBroker *b, const CMPIContext *, const CMPIObjectPath *op,
                                const R *r, CMPIStatus *st) {
  CMPIObjectPath *path = error_path(b, op, r);
  if (!path) cw::set_status(b, st, CMPI_RC_ERR_FAILED, "Make ObjectPath failed.");
  return path;
}

// Failures are gathered in one flag instead of returning at each step: without a path there is no
// instance, the flag is false, every publish call does nothing, and the block at the end cleans up
// and sets the status.
CMPIInstance *make_error_instance(const CMPIBroker *b, const CMPIContext *,
                                  const CMPIObjectPath *op, const char **properties, const R *r,
                                  CMPIStatus *st) {
  CMPIObjectPath *path = error_path(b, op, r);
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIInstance *inst = path ? b->eft->newInstance(b, path, &rc) : nullptr;
  bool ok = inst && rc.rc == CMPI_RC_OK;
  // Captures the flag by reference, so the first property that cannot be set stops the later ones.
  // A property outside the requested list is skipped without counting as a failure.
  auto publish = [&](const char *name, CMPIValue v, CMPIType type) {
    if (ok && ExistsInList(properties, name)) ok = cw::set_value(inst, name, v, type);
  };
  CMPIValue v;
  // The cast is needed because CMPIValue holds a non-const pointer. The empty text only keeps the
  // expression valid for a null record, for which no instance exists and nothing is published.
  v.chars = const_cast<char *>(r ? r->ErrorSource : "");
  publish("ErrorSource", v, CMPI_chars);
  if (r) {
    publish("ErrorType", cw::value_of<CMPI_uint16>(r->ErrorType), CMPI_uint16);
    publish("PerceivedSeverity", cw::value_of<CMPI_uint16>(r->PerceivedSeverity), CMPI_uint16);
    publish("ProbableCause", cw::value_of<CMPI_uint16>(r->ProbableCause), CMPI_uint16);
    publish("ErrorSourceFormat", cw::value_of<CMPI_uint16>(r->ErrorSourceFormat), CMPI_uint16);
    publish("CIMStatusCode", cw::value_of<CMPI_uint32>(r->CIMStatusCode), CMPI_uint32);
  }
  // Both objects are released here, since the instance may exist when a property has failed, or
  // the path may exist without an instance.
  if (!ok) {
    cw::release(inst);
    cw::release(path);
    cw::set_status(b, st, CMPI_RC_ERR_FAILED, "Make instance failed.");
    return nullptr;
  }
  return inst;
}

// Still declared as the key although error_path adds none to its paths: get_error looks an error
// up by this value.
constexpr cw::Key<R> kKeys[] = {cw::key<&R::ErrorSource>("ErrorSource")};

// Published by make_error_instance; listed here so the descriptor names the
// class's properties in publishing order.
constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::ErrorType>("ErrorType"),
    cw::uint16<&R::PerceivedSeverity>("PerceivedSeverity"),
    cw::uint16<&R::ProbableCause>("ProbableCause"),
    cw::uint16<&R::ErrorSourceFormat>("ErrorSourceFormat"),
    cw::uint32<&R::CIMStatusCode>("CIMStatusCode"),
};

// Path, instance and get are all overridden, because a path without a key and a key published only
// on request call for code of their own. Changes to what clients see therefore belong in
// make_error_instance.
constexpr cw::ClassSpec<R> kError{
    .cim_class = "CIM_Error",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_errors, .fill = fill_error},
    .overrides = {.make_path = make_error_path,
                  .make_instance = make_error_instance,
                  .get = get_error},
};

}  // namespace

CLASS_MODULE(Error, kError)

int PH_CreateErrorInstance(const char *instance_id) {
  // The job's id becomes the error's source, and that is the only link between the two:
  // PH_GetErrors later looks the row up by the same id. The other values are the same for every
  // job recorded here.
  if (!instance_id) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  error_info row;
  // Cleared as a whole first, so the bytes behind the copied id are defined when the row is
  // stored.
  std::memset(&row, 0, sizeof row);
  row.error_type = 0;
  row.perceived_severity = 3;
  row.probable_cause = 0;
  cw::copy_text(row.error_source, instance_id);
  row.error_source_format = 0;
  row.cim_status_code = 1;
  // The handle is closed before the outcome is looked at, so it is released on failure too, and
  // any nonzero result becomes -1.
  int rc = db_set_error_info(handle, &row);
  PH_CloseDBHandle(handle);
  return rc == 0 ? 0 : -1;
}

int PH_GetErrors(const CMPIBroker *b, const CMPIContext *ctx, const CMPIResult *result,
                 const CMPIObjectPath *job_path, const CMPIArgs *, CMPIArgs *out,
                 CMPIStatus *status) {
  // Starts as failure and becomes 0 only once the array of errors has been built, so each step
  // that fails below leaves 2 without having to set it.
  CMPIUint32 return_value = 2;
  // Without a path the data is zeroed, its type is not a string, and the id stays null. A key of
  // another type is treated the same way, and an empty id is turned away below.
  CMPIData key = job_path ? job_path->ft->getKey(job_path, "InstanceID", nullptr) : CMPIData{};
  const char *id = key.type == CMPI_string && key.value.string
                       ? key.value.string->ft->getCharPtr(key.value.string, nullptr)
                       : nullptr;
  DBHandle handle = nullptr;
  error_info *row = nullptr;
  R *record = nullptr;
  if (id && *id) {
    // Daemon errors are read from a different database, so this method can return them although a
    // get of CIM_Error cannot. Both branches use the same handle and row, which lets one cleanup
    // at the end serve both.
    bool clp = std::strstr(id, "clp-job") != nullptr;
    int opened = clp ? PH_CreateSmashDBHandle(&handle) : PH_CreateTmpDBHandle(&handle);
    // When the database did not open, no query is made and the row stays null, so no record is
    // allocated.
    int read = opened != 0 ? -1
               : clp       ? db_get_clp_error_info(handle, id, &row)
                           : db_get_error_info(handle, id, &row);
    record = read == 0 && row ? static_cast<R *>(std::calloc(1, sizeof(R))) : nullptr;
    if (record) {
      record_from_row(record, *row, false);
      CMPIInstance *inst = make_error_instance(b, ctx, job_path, nullptr, record, status);
      CMPIStatus rc{CMPI_RC_OK, nullptr};
      CMPIArray *errors = inst ? b->eft->newArray(b, 1, CMPI_instance, &rc) : nullptr;
      if (errors && rc.rc == CMPI_RC_OK) {
        // CMPIValue is a union, so the address of the instance pointer can be passed as the
        // address of a value holding an instance. The array has one element because a job has at
        // most one error read here.
        errors->ft->setElementAt(errors, 0, reinterpret_cast<const CMPIValue *>(&inst),
                                 CMPI_instance);
        CMPIValue v;
        v.array = errors;
        if (out) out->ft->addArg(out, "Errors", &v, CMPI_instanceA);
        return_value = 0;
      }
    }
  }
  // Reached on every route, including those where nothing was opened or read: the handle is tested
  // first, and free accepts null.
  if (handle) PH_CloseDBHandle(handle);
  std::free(row);
  std::free(record);
  // The return value is handed over on failure as well, so the client gets the 2. Closing the
  // result with returnDone is left to the caller, which goes by the returned 0 or -1.
  if (result)
    result->ft->returnData(result, reinterpret_cast<const CMPIValue *>(&return_value), CMPI_uint32);
  return return_value == 0 ? 0 : -1;
}
