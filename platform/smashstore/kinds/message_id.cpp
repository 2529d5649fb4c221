// MessageID: the message number of each SEL event description, read by the
// alert delivery with the description text as key.

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = MessageID;
static_assert(sizeof(R) == 516 && offsetof(R, description) == 4);

constexpr Field kFields[] = {
    field<decltype(R::number)>("number", offsetof(R, number)),
    field<decltype(R::description)>("description", offsetof(R, description)),
};

}  // namespace

constexpr Kind<MessageID> kMessageId =
    kind<MessageID>("MessageID", Store::kMain, kFields, "description");

}  // namespace smashstore::kinds

int db_get_MessageID(DBHandle handle, const char* description, MessageID* row) noexcept {
  return smashstore::get_into(handle, smashstore::kinds::kMessageId, {{"description", description}},
                              row);
}
