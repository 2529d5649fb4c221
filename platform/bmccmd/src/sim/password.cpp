// Password hashing with crypt(3), and the digests of passwords that matched
// (see password.h).

#include "sim/password.h"

#include <crypt.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <string.h>
#include <sys/random.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "sim/db.h"

namespace bmcsim {
namespace {

using Digest = std::array<uint8_t, SHA256_DIGEST_SIZE>;

// Stored hashes whose matching password is known; few users log in, so
// forgetting them all when the table is full costs a hash each, once.
constexpr std::size_t kRemembered = 64;

class Matches {
 public:
  Matches() {
    for (std::size_t got = 0; got < key_.size();) {
      ssize_t n = getrandom(key_.data() + got, key_.size() - got, 0);
      if (n <= 0) throw Error("no random key for password digests");
      got += static_cast<std::size_t>(n);
    }
  }

  bool known(std::string_view password, const std::string &hash) {
    Digest d = digest(password);
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = matched_.find(hash);
    return it != matched_.end() && memeql_sec(it->second.data(), d.data(), d.size());
  }

  void remember(std::string_view password, const std::string &hash) {
    Digest d = digest(password);
    std::lock_guard<std::mutex> guard(mutex_);
    if (matched_.size() >= kRemembered) matched_.clear();
    matched_[hash] = d;
  }

 private:
  Digest digest(std::string_view password) const {
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key_.size(), key_.data());
    hmac_sha256_update(&ctx, password.size(), reinterpret_cast<const uint8_t *>(password.data()));
    Digest d;
    hmac_sha256_digest(&ctx, d.size(), d.data());
    return d;
  }

  std::array<uint8_t, 32> key_;
  std::mutex mutex_;
  std::unordered_map<std::string, Digest> matched_;
};

const std::string &decoy_hash();

// Made with the decoy, so that the first refusal costs what every other does.
Matches &matches() {
  static Matches m = (decoy_hash(), Matches());
  return m;
}

// The full check: crypt(3) of password with the hash's salt and rounds.
bool crypt_matches(std::string_view password, const std::string &hash) {
  auto data = std::make_unique<crypt_data>();
  std::string clear(password);
  const char *check = crypt_r(clear.c_str(), hash.c_str(), data.get());
  bool same = check && check[0] != '*' && std::strcmp(check, hash.c_str()) == 0;
  explicit_bzero(clear.data(), clear.size());
  explicit_bzero(data.get(), sizeof(crypt_data));
  return same;
}

// A hash made as the stored ones are, of a password nobody knows.
const std::string &decoy_hash() {
  static const std::string hash = [] {
    std::array<uint8_t, 16> secret;
    if (getrandom(secret.data(), secret.size(), 0) != static_cast<ssize_t>(secret.size()))
      throw Error("no random decoy password");
    return hash_password(std::string_view(reinterpret_cast<const char *>(secret.data()), 16));
  }();
  return hash;
}

}  // namespace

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
  if (hash.empty()) {
    if (password.empty()) return true;
    spend_password_check(password);
    return false;
  }
  if (matches().known(password, hash)) return true;
  if (!crypt_matches(password, hash)) return false;
  matches().remember(password, hash);
  return true;
}

void spend_password_check(std::string_view password) {
  matches();
  crypt_matches(password, decoy_hash());
}

}  // namespace bmcsim
