// CMPISelectExp: a query kept as text.  The stand-in does not evaluate
// queries; evaluate and the condition accessors answer
// CMPI_RC_ERR_NOT_SUPPORTED.

#include "objects.h"

namespace om::detail {

namespace {

// Function table and copy support for query handles whose text is stored but not evaluated. The
// accessors first look the handle up in the heap as a SelectExpObj, so an unknown handle is
// reported as invalid before anything else; a known one gives its query text. Release and clone go
// through the shared entry templates.
SelectExpObj* select_of(const CMPISelectExp* se) { return Heap::get().find<SelectExpObj>(se); }

// Tells a bad handle from a missing feature: CMPI_RC_ERR_NOT_SUPPORTED is given only for a handle
// the heap knows.
void not_supported(const CMPISelectExp* se, CMPIStatus* rc) {
  set_rc(rc, select_of(se) ? CMPI_RC_ERR_NOT_SUPPORTED : CMPI_RC_ERR_INVALID_HANDLE);
}

CMPIString* get_string(const CMPISelectExp* se, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIString*>(nullptr), [&]() -> CMPIString* {
    SelectExpObj* self = select_of(se);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    set_rc(rc, CMPI_RC_OK);
    return new_string(std::optional<std::string_view>(self->query));
  });
}

}  // namespace

const CMPISelectExpFT kSelectExpFT = {
    CMPICurrentVersion,
    [](CMPISelectExp* s) { return release_entry<SelectExpObj>(s); },
    [](const CMPISelectExp* s, CMPIStatus* rc) { return clone_entry<SelectExpObj>(s, rc); },
    [](const CMPISelectExp* s, const CMPIInstance*, CMPIStatus* rc) -> CMPIBoolean {
      not_supported(s, rc);
      return 0;
    },
    get_string,
    [](const CMPISelectExp* s, CMPIStatus* rc) -> CMPISelectCond* {
      not_supported(s, rc);
      return nullptr;
    },
    [](const CMPISelectExp* s, CMPIStatus* rc) -> CMPISelectCond* {
      not_supported(s, rc);
      return nullptr;
    },
    [](const CMPISelectExp* s, CMPIAccessor*, void*, CMPIStatus* rc) -> CMPIBoolean {
      not_supported(s, rc);
      return 0;
    },
};

// The copy takes the query language along with the text.
std::unique_ptr<Object> SelectExpObj::duplicate() const {
  return std::make_unique<SelectExpObj>(query, language);
}

}  // namespace om::detail
