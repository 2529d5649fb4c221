// The mail server settings an administrator changes (see bmcsim/bmcsim.h).

#include <arpa/inet.h>

#include "bmcsim/bmcsim.h"
#include "sim/state.h"

namespace bmcsim {

// Changes only the channel's first server and enables it in the same statement. The address is
// stored as the text given, once inet_pton has accepted it. The error pointer may be null.
bool set_mail_server(int channel, std::string_view ipv4, int port, std::string *error) {
  auto fail = [error](const std::string &why) {
    if (error) *error = why;
    return false;
  };
  std::string address(ipv4);
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    return fail("not an IPv4 address: " + address);
  if (port < 1 || port > 65535) return fail("not a port: " + std::to_string(port));
  try {
    auto db = Database::open_state();
    Transaction tx(*db);
    db->run("UPDATE smtp SET ipv4 = ?, port = ?, enabled = 1 WHERE channel = ? AND server = 1",
            address, port, channel);
    // The update creates no row, so zero changes mean that the channel has no first server entry,
    // and the function returns before the commit.
    if (db->changes() == 0) return fail("the BMC has no LAN channel " + std::to_string(channel));
    tx.commit();
    return true;
  } catch (const std::exception &e) {
    return fail(e.what());
  }
}

}  // namespace bmcsim
