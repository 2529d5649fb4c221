// IPMI sessions from the stored session parameters, and masked
// service-configuration values (see IpmiSession.h).
//
// The parameters are one ipmi_session_info row of the main store: host,
// port, user name, password and five number texts (strtol, base 0) of which
// the hook takes the low byte.  The number texts and the host and port mean
// something only to a remote session; the base hook opens a local one with
// the user name, password and privilege (number D).

#include "IpmiSession.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Utility.h"
#include "bmc/sleep.h"
#include "hookgate.h"
#include "smashstore.h"
#include "svcconf.h"

namespace {

constexpr int kAttempts = 6;
constexpr unsigned kRetrySeconds = 5;
constexpr int kTimeout = 30;
// A session that asks for no particular privilege asks for administrator.
constexpr uint8_t kDefaultNumberE = 4;

template <std::size_t N>
uint8_t low_byte_of(const char (&field)[N]) {
  return static_cast<uint8_t>(std::strtol(cw::text_of(field).c_str(), nullptr, 0) & 0xFF);
}

// The row, read and released within one store handle; the password is
// wiped before the row goes back to the allocator.
struct SessionRow {
  ipmi_session_info *row = nullptr;
  ~SessionRow() {
    if (!row) return;
    explicit_bzero(row->password, sizeof row->password);
    std::free(row);
  }
};

bool read_row(SessionRow *out) {
  DBHandle handle = nullptr;
  if (db_init(&handle) != 0) {
    ProviderDebugPrint(1, "\nUnable to create handle to for DB Access\n");
    return false;
  }
  int rc = db_get_ipmi_session_info(handle, &out->row);
  db_close(handle);
  if (rc != 0 || !out->row) {
    ProviderDebugPrint(1, "\nUnable to get IPMI Session Info\n");
    return false;
  }
  return true;
}

}  // namespace

int CreateIPMISession(IPMISession *session) {
  if (!session) return -1;
  try {
    SessionRow stored;
    if (!read_row(&stored)) return -1;
    const ipmi_session_info &row = *stored.row;
    const std::string host = cw::text_of(row.host), user = cw::text_of(row.user_name);
    std::string password = cw::text_of(row.password);
    const uint8_t a = low_byte_of(row.number_a), b = low_byte_of(row.number_b),
                  c = low_byte_of(row.number_c), e = low_byte_of(row.number_e);
    uint8_t privilege = low_byte_of(row.number_d);
    int result = -1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (CIM_Create_IPMI20_Session(session, host.c_str(), row.port, user.c_str(), password.c_str(),
                                    c, 0, 0, &privilege, e ? e : kDefaultNumberE, a, b, 0, 0,
                                    kTimeout) == 0) {
        ProviderDebugPrint(1, "\nIPMI Connection established \n");
        result = 0;
        break;
      }
      bmc_sleep(kRetrySeconds);
    }
    explicit_bzero(password.data(), password.size());
    return result;
  } catch (...) {
    return -1;
  }
}

int CloseIPMISession(IPMISession *session) {
  if (!session) return -1;
  CIM_Close_Session(session);
  return 0;
}

int PH_GetValFromSVCCONFcfgStruct(const uint8_t *field, int current_state, int *value) {
  if (isNotApplicable(field, current_state, value) != 0) return -1;
  getNotEditableData(field, current_state, value);
  return 0;
}
