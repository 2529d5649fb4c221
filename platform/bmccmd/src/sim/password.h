// User passwords of the simulated BMC are kept as salted one-way hashes
// (crypt(3), SHA-512): the BMC only ever checks a password, never hands one
// out, so it has no need of the clear text.
//
// A check costs one full hash (a few milliseconds, by design), whatever its
// outcome, with one exception: a password that has already matched a
// stored hash in this process is recognised by a keyed digest (HMAC-SHA-256
// under a random key of the process) and not hashed again, as long as the
// stored hash stays the same.  A wrong password, a changed one, an unknown
// or disabled user (spend_password_check) always pay the full hash, so the
// time of a refusal tells nothing about the account.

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

// Spends what a failed check costs, matching nothing: for a login whose
// user does not exist or may not log in.
void spend_password_check(std::string_view password);

}  // namespace bmcsim

#endif  // BMCSIM_PASSWORD_H
