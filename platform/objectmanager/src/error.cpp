// CMPIError: the extended error a provider can return through a result.
// Text getters answer a new string (NULL when the field was never set),
// array getters a copy; both belong to the caller's current scope.

#include "objects.h"

namespace om::detail {

namespace {

using Text = std::optional<std::string> ErrorObj::*;

ErrorObj* error_of(const CMPIError* er) { return Heap::get().find<ErrorObj>(er); }

// One template serves all plain fields, as the table below names each by a pointer to member. The
// fallback is returned only for a bad handle, together with ERR_INVALID_HANDLE.
template <class T>
T get_scalar(const CMPIError* er, CMPIStatus* rc, T ErrorObj::*field, T fallback) {
  ErrorObj* self = error_of(er);
  set_rc(rc, self ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
  return self ? self->*field : fallback;
}

// T is deduced from both the field and the value, so the two types have to agree exactly; an enum
// is never converted on the way.
template <class T>
CMPIStatus set_scalar(CMPIError* er, T ErrorObj::*field, T value) {
  ErrorObj* self = error_of(er);
  if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
  self->*field = value;
  return status_of(CMPI_RC_OK);
}

// Runs under guard, unlike get_scalar, because making the string allocates memory.
CMPIString* get_text(const CMPIError* er, CMPIStatus* rc, Text field) {
  return guard(rc, static_cast<CMPIString*>(nullptr), [&]() -> CMPIString* {
    ErrorObj* self = error_of(er);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    set_rc(rc, CMPI_RC_OK);
    const auto& text = self->*field;
    // A field never set, or cleared with null, gives null with rc OK, whereas a field set to empty
    // text gives a string object.
    return text ? new_string(std::optional<std::string_view>(*text)) : nullptr;
  });
}

CMPIStatus set_text(CMPIError* er, Text field, const char* value) {
  return guard_status([&] {
    ErrorObj* self = error_of(er);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    // The text is copied, so the caller may free its buffer afterwards. Null clears the field, and
    // the getter then answers null again.
    if (value)
      self->*field = std::string(value);
    else
      (self->*field).reset();
    return status_of(CMPI_RC_OK);
  });
}

CMPIArray* get_array(const CMPIError* er, CMPIStatus* rc, ArrayObj* ErrorObj::*field) {
  return guard(rc, static_cast<CMPIArray*>(nullptr), [&]() -> CMPIArray* {
    ErrorObj* self = error_of(er);
    if (!self) {
      set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    set_rc(rc, CMPI_RC_OK);
    ArrayObj* array = self->*field;
    // The caller gets its own copy, so changes to that array do not reach the error; set_array has
    // to be called to store them.
    return array ? static_cast<ArrayObj*>(duplicate_as(*array, Owner::kScope))->cmpi() : nullptr;
  });
}

CMPIStatus set_array(CMPIError* er, ArrayObj* ErrorObj::*field, const CMPIArray* value) {
  return guard_status([&] {
    ErrorObj* self = error_of(er);
    if (!self) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    // Stays null when the caller passes null, which clears the field in the assignment below.
    ArrayObj* copy = nullptr;
    if (value) {
      auto* source = Heap::get().find<ArrayObj>(value);
      // An array handle that the heap does not know is refused before anything is changed, so the
      // old array stays in place.
      if (!source) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
      // The copy is owned by the error and not by a scope, so it outlives the caller's request
      // scope and has to be destroyed explicitly, here and in the destructor.
      copy = static_cast<ArrayObj*>(duplicate_as(*source, Owner::kContainer));
    }
    // The old array goes only once the new copy exists. If duplicating throws, the field still
    // points to a live array. The field may be null here, as on the first call.
    Heap::get().destroy(self->*field);
    self->*field = copy;
    return status_of(CMPI_RC_OK);
  });
}

}  // namespace

// Filled by position: getters first, then setters. Many of the lambdas have the same signature, so
// a swapped pair would still compile and read the wrong field. There are setters for only some
// fields: owning_entity, message_id, message, severity, probable_cause and status_code can be read
// through this table but not changed.
const CMPIErrorFT kErrorFT = {
    CMPICurrentVersion,
    [](CMPIError* e) { return release_entry<ErrorObj>(e); },
    [](const CMPIError* e, CMPIStatus* rc) { return clone_entry<ErrorObj>(e, rc); },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_scalar(e, rc, &ErrorObj::error_type, UnknownErrorType);
    },
    [](const CMPIError* e, CMPIStatus* rc) { return get_text(e, rc, &ErrorObj::other_error_type); },
    [](const CMPIError* e, CMPIStatus* rc) { return get_text(e, rc, &ErrorObj::owning_entity); },
    [](const CMPIError* e, CMPIStatus* rc) { return get_text(e, rc, &ErrorObj::message_id); },
    [](const CMPIError* e, CMPIStatus* rc) { return get_text(e, rc, &ErrorObj::message); },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_scalar(e, rc, &ErrorObj::severity, ErrorSevUnknown);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_scalar(e, rc, &ErrorObj::probable_cause, ErrorProbCauseUnknown);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_text(e, rc, &ErrorObj::probable_cause_description);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_array(e, rc, &ErrorObj::recommended_actions);
    },
    [](const CMPIError* e, CMPIStatus* rc) { return get_text(e, rc, &ErrorObj::error_source); },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_scalar(e, rc, &ErrorObj::source_format, CMPIErrSrcUnknown);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_text(e, rc, &ErrorObj::other_source_format);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      // On a bad handle the fallback is CMPI_RC_OK, which looks like a real status code, so the
      // caller has to check rc before trusting it.
      return get_scalar(e, rc, &ErrorObj::status_code, CMPI_RC_OK);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      return get_text(e, rc, &ErrorObj::status_description);
    },
    [](const CMPIError* e, CMPIStatus* rc) {
      // Gives a copy, so filling in arguments through the returned array leaves the error
      // unchanged.
      return get_array(e, rc, &ErrorObj::message_arguments);
    },
    [](CMPIError* e, const CMPIErrorType v) { return set_scalar(e, &ErrorObj::error_type, v); },
    [](CMPIError* e, const char* v) { return set_text(e, &ErrorObj::other_error_type, v); },
    [](CMPIError* e, const char* v) {
      return set_text(e, &ErrorObj::probable_cause_description, v);
    },
    [](CMPIError* e, const CMPIArray* v) {
      return set_array(e, &ErrorObj::recommended_actions, v);
    },
    [](CMPIError* e, const char* v) { return set_text(e, &ErrorObj::error_source, v); },
    [](CMPIError* e, const CMPIErrorSrcFormat v) {
      return set_scalar(e, &ErrorObj::source_format, v);
    },
    [](CMPIError* e, const char* v) { return set_text(e, &ErrorObj::other_source_format, v); },
    [](CMPIError* e, const char* v) { return set_text(e, &ErrorObj::status_description, v); },
    [](CMPIError* e, CMPIArray* v) { return set_array(e, &ErrorObj::message_arguments, v); },
};

// Texts and plain fields are copied member by member, while the base is built anew from the
// function table. The two arrays are left out of the list because they need deep copies.
ErrorObj::ErrorObj(const ErrorObj& other)
    : Encapsulated(&kErrorFT),
      error_type(other.error_type),
      severity(other.severity),
      probable_cause(other.probable_cause),
      source_format(other.source_format),
      status_code(other.status_code),
      other_error_type(other.other_error_type),
      owning_entity(other.owning_entity),
      message_id(other.message_id),
      message(other.message),
      probable_cause_description(other.probable_cause_description),
      error_source(other.error_source),
      other_source_format(other.other_source_format),
      status_description(other.status_description) {
  // Copying the pointer alone would leave two errors owning one array, and the second destructor
  // would destroy it again. A null array is skipped, so an unset field stays unset in the copy.
  if (other.recommended_actions)
    recommended_actions =
        static_cast<ArrayObj*>(duplicate_as(*other.recommended_actions, Owner::kContainer));
  if (other.message_arguments)
    message_arguments =
        static_cast<ArrayObj*>(duplicate_as(*other.message_arguments, Owner::kContainer));
}

// Both arrays are container-owned, so they end with the error. An unset one is passed to destroy
// as null.
ErrorObj::~ErrorObj() {
  Heap::get().destroy(recommended_actions);
  Heap::get().destroy(message_arguments);
}

// Goes through the copy constructor, so a clone shares no array with its source.
std::unique_ptr<Object> ErrorObj::duplicate() const { return std::make_unique<ErrorObj>(*this); }

}  // namespace om::detail
