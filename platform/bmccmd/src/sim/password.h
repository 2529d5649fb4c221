// User passwords of the simulated BMC are kept as salted one-way hashes
// (crypt(3), SHA-512): the BMC only ever checks a password, never hands one
// out, so it has no need of the clear text.

#ifndef BMCSIM_PASSWORD_H
#define BMCSIM_PASSWORD_H

#include <string>
#include <string_view>

namespace bmcsim {

// The hash of password with a fresh salt; throws when none can be made.
std::string hash_password(std::string_view password);

// True when password matches the stored hash.  An empty hash (no password
// set) matches only the empty password.
bool password_matches(std::string_view password, const std::string &hash);

}  // namespace bmcsim

#endif  // BMCSIM_PASSWORD_H
