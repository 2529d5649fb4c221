// ipmi_session_info: the parameters of the providers' local IPMI session, a
// single row that the providers only read (the fixture writes it).

#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = ipmi_session_info;

static_assert(sizeof(R) == 964);
static_assert(offsetof(R, port) == 128 && offsetof(R, user_name) == 132);
static_assert(offsetof(R, password) == 388 && offsetof(R, number_a) == 644);
static_assert(offsetof(R, number_b) == 708 && offsetof(R, number_c) == 772);
static_assert(offsetof(R, number_d) == 836 && offsetof(R, number_e) == 900);

constexpr Field kFields[] = {
    field<decltype(R::host)>("host", offsetof(R, host)),
    field<decltype(R::port)>("port", offsetof(R, port)),
    field<decltype(R::user_name)>("user_name", offsetof(R, user_name)),
    field<decltype(R::password)>("password", offsetof(R, password)),
    field<decltype(R::number_a)>("number_a", offsetof(R, number_a)),
    field<decltype(R::number_b)>("number_b", offsetof(R, number_b)),
    field<decltype(R::number_c)>("number_c", offsetof(R, number_c)),
    field<decltype(R::number_d)>("number_d", offsetof(R, number_d)),
    field<decltype(R::number_e)>("number_e", offsetof(R, number_e)),
};

}  // namespace

constexpr Kind<ipmi_session_info> kIpmiSessionInfo =
    kind<ipmi_session_info>("ipmi_session_info", Store::kMain, kFields);

}  // namespace smashstore::kinds

// The first row in store order; the table is meant to hold one.
int db_get_ipmi_session_info(DBHandle handle, ipmi_session_info** row) noexcept {
  return smashstore::get(handle, smashstore::kinds::kIpmiSessionInfo, {}, row);
}
