// The format of a store's file: a number derived from the descriptions of
// the kinds the store holds (their tables, fields, types and widths), kept
// as the file's SQLite user_version by the seeding.  A build whose kinds
// differ computes another number, so a store made by an older build is
// told apart from one it can read instead of being half understood.

#pragma once

#include <cstdint>

#include "kind.h"

namespace smashstore {

std::int32_t format_of(Store store);

}  // namespace smashstore
