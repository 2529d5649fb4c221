// CMPIString: an immutable text, possibly made from a null pointer (then
// getCharPtr answers NULL).

#include "objects.h"

namespace om::detail {

namespace {

// Serves text handles: the function table reads, clones and releases them, while new_string and
// string_text convert between handles and C++ strings. The text is optional, so a null string
// stays distinct from an empty one.
const char* get_char_ptr(const CMPIString* string, CMPIStatus* rc) {
  auto* self = Heap::get().find<StringObj>(string);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? self->c_str() : nullptr;
}

}  // namespace

const CMPIStringFT kStringFT = {
    CMPICurrentVersion,
    [](CMPIString* s) { return release_entry<StringObj>(s); },
    [](const CMPIString* s, CMPIStatus* rc) { return clone_entry<StringObj>(s, rc); },
    get_char_ptr,
};

std::unique_ptr<Object> StringObj::duplicate() const { return std::make_unique<StringObj>(text); }

// Copies the viewed characters before the object is made, so the caller's buffer need not outlive
// the call.
CMPIString* new_string(std::optional<std::string_view> text) {
  std::optional<std::string> owned;
  if (text) owned.emplace(*text);
  return make_scoped<StringObj>(std::move(owned))->cmpi();
}

CMPIString* new_string(const char* text) {
  return text ? new_string(std::optional<std::string_view>(text))
              : new_string(std::optional<std::string_view>());
}

// An unknown handle, a null text and an empty text all give "".
std::string string_text(const CMPIString* string) {
  auto* self = Heap::get().find<StringObj>(string);
  return self && self->text ? *self->text : std::string();
}

}  // namespace om::detail
