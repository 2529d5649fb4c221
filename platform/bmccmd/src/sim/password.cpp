// Password hashing with crypt(3) (see password.h).

#include "sim/password.h"

#include <crypt.h>
#include <string.h>

#include <cstring>
#include <memory>

#include "sim/db.h"

namespace bmcsim {

std::string hash_password(std::string_view password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt))
    throw Error("no salt for a password hash");
  auto data = std::make_unique<crypt_data>();
  std::string clear(password);
  const char *hash = crypt_r(clear.c_str(), salt, data.get());
  std::string result = hash && hash[0] != '*' ? hash : "";
  // The clear text and crypt's work area are wiped before they are freed.
  explicit_bzero(clear.data(), clear.size());
  explicit_bzero(data.get(), sizeof(crypt_data));
  if (result.empty()) throw Error("password hash failed");
  return result;
}

bool password_matches(std::string_view password, const std::string &hash) {
  if (hash.empty()) return password.empty();
  auto data = std::make_unique<crypt_data>();
  std::string clear(password);
  const char *check = crypt_r(clear.c_str(), hash.c_str(), data.get());
  return check && check[0] != '*' && std::strcmp(check, hash.c_str()) == 0;
}

}  // namespace bmcsim
