// Asking the simulated BMC of the current root directly, as a test checks
// what a component left there: a local administrator session for one step,
// and the answers tests read most (Get Device ID, the running image).
// Link bmccmd.
#ifndef TESTS_SUPPORT_BMC_SESSION_H
#define TESTS_SUPPORT_BMC_SESSION_H

#include <gtest/gtest.h>

#include "libbmccmd.h"

namespace testing_support {

// Runs f(session) over a session of its own, closed afterwards.
template <class F>
void with_bmc(F &&f) {
  IPMISession s{};
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30), 0);
  f(&s);
  LIBIPMI_CloseSession(&s);
}

inline GetDevIDRes_T bmc_device_id() {
  GetDevIDRes_T id{};
  with_bmc([&](IPMISession *s) { EXPECT_EQ(IPMICMD_GetDeviceID(s, &id, 30), 0); });
  return id;
}

// The firmware image a dual-image BMC runs.
inline int bmc_active_image() {
  uint8_t image = 0;
  with_bmc([&](IPMISession *s) {
    EXPECT_EQ(LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(s, &image, 30), 0);
  });
  return image;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_BMC_SESSION_H
