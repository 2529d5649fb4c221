// The format number of a store (see format.h): FNV-1a over the kinds'
// descriptions, in the order kAllKinds lists them, kept positive so that
// no file SQLite made without one (user_version 0) ever matches.

#include "format.h"

#include <string>

#include "all_kinds.h"

namespace smashstore {
namespace {

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

void mix(std::uint32_t& hash, std::string_view text) {
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  hash ^= 0xFF;  // ends the text, so that "ab"+"c" differs from "a"+"bc"
  hash *= kFnvPrime;
}

}  // namespace

std::int32_t format_of(Store store) {
  std::uint32_t hash = kFnvOffset;
  for (const Table* t : kAllKinds) {
    if (t->store != store) continue;
    mix(hash, t->name);
    mix(hash, t->unique_key);
    mix(hash, std::to_string(t->record_size));
    for (const Field& f : t->fields)
      mix(hash, std::string(f.name) + ":" + std::to_string(f.offset) + ":" +
                    std::to_string(f.width) + ":" + std::to_string(static_cast<int>(f.type)));
  }
  std::int32_t number = static_cast<std::int32_t>(hash & 0x7FFFFFFF);
  return number ? number : 1;
}

}  // namespace smashstore
