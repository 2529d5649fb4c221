// Building a FRU inventory area in the IPMI platform management FRU format:
// a common header, then a board info area and a product info area, each
// padded to 8-byte multiples and closed by a zero checksum.

#include "sim/seed.h"

namespace bmcsim {
namespace {

constexpr uint8_t kEndOfFields = 0xC1;
constexpr uint32_t kFruEpoch = 820454400;  // 1996-01-01 00:00 UTC

// One field: type/length byte (8-bit ASCII, at most 63 bytes) and text.
void put_field(Bytes &area, const std::string &value) {
  size_t n = value.size() < 63 ? value.size() : 63;
  area.push_back(static_cast<uint8_t>(0xC0 | n));
  area.insert(area.end(), value.begin(), value.begin() + static_cast<long>(n));
}

uint8_t zero_checksum(const Bytes &bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(-sum);
}

// Ends an area: end marker, padding, length byte and checksum.
void close_area(Bytes &area) {
  area.push_back(kEndOfFields);
  while ((area.size() + 1) % 8 != 0) area.push_back(0);
  area[1] = static_cast<uint8_t>((area.size() + 1) / 8);
  area.push_back(zero_checksum(area));
}

Bytes board_area(const json &board) {
  Bytes area{0x01, 0x00, 0x00};  // version, length (filled in), language English
  uint32_t minutes = 0;
  if (auto it = board.find("manufactured"); it != board.end()) {
    uint32_t t = timestamp_of(*it, "fru.board.manufactured");
    minutes = t > kFruEpoch ? (t - kFruEpoch) / 60 : 0;
  }
  area.push_back(static_cast<uint8_t>(minutes));
  area.push_back(static_cast<uint8_t>(minutes >> 8));
  area.push_back(static_cast<uint8_t>(minutes >> 16));
  for (const char *key : {"manufacturer", "product", "serial", "part_number", "file_id"})
    put_field(area, text(board, key));
  close_area(area);
  return area;
}

Bytes product_area(const json &product) {
  Bytes area{0x01, 0x00, 0x00};
  for (const char *key :
       {"manufacturer", "name", "model", "version", "serial", "asset_tag", "file_id"})
    put_field(area, text(product, key));
  close_area(area);
  return area;
}

}  // namespace

Bytes build_fru(const json &fru) {
  Bytes board = board_area(fru.value("board", json::object()));
  Bytes product = product_area(fru.value("product", json::object()));
  Bytes out{0x01, 0x00, 0x00, 0x01, static_cast<uint8_t>(1 + board.size() / 8), 0x00, 0x00};
  out.push_back(zero_checksum(out));
  out.insert(out.end(), board.begin(), board.end());
  out.insert(out.end(), product.begin(), product.end());
  return out;
}

}  // namespace bmcsim
