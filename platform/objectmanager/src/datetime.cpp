// CMPIDateTime: an absolute time or an interval, kept in binary form with
// the UTC offset its text was given in, so that a parsed text comes back
// unchanged.

#include "objects.h"

namespace om::detail {

namespace {

DateTimeObj* datetime_of(const CMPIDateTime* dt) { return Heap::get().find<DateTimeObj>(dt); }

CMPIUint64 get_binary_format(const CMPIDateTime* dt, CMPIStatus* rc) {
  DateTimeObj* self = datetime_of(dt);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? self->value.micros : 0;
}

CMPIString* get_string_format(const CMPIDateTime* dt, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIString*>(nullptr), [&]() -> CMPIString* {
    DateTimeObj* self = datetime_of(dt);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    // Values that do not fit the text are refused when they are made.
    std::string text = format_datetime(self->value).value_or("");
    set_rc(rc, CMPI_RC_OK);
    return new_string(std::optional<std::string_view>(text));
  });
}

CMPIBoolean is_interval(const CMPIDateTime* dt, CMPIStatus* rc) {
  DateTimeObj* self = datetime_of(dt);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self && self->value.interval ? 1 : 0;
}

}  // namespace

const CMPIDateTimeFT kDateTimeFT = {
    CMPICurrentVersion,
    [](CMPIDateTime* d) { return release_entry<DateTimeObj>(d); },
    [](const CMPIDateTime* d, CMPIStatus* rc) { return clone_entry<DateTimeObj>(d, rc); },
    get_binary_format,
    get_string_format,
    is_interval,
};

std::unique_ptr<Object> DateTimeObj::duplicate() const {
  return std::make_unique<DateTimeObj>(value);
}

CMPIDateTime* new_date_time(const DateTime& value) {
  return make_scoped<DateTimeObj>(value)->cmpi();
}

}  // namespace om::detail
