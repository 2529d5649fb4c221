// Firmware image files for tests: a header and a payload, whole or with a
// chosen defect.

#ifndef FWFLASH_TESTS_FW_IMAGE_H
#define FWFLASH_TESTS_FW_IMAGE_H

#include <algorithm>
#include <cstring>
#include <string>

#include "fwflash.h"

namespace fw_image {

// The bytes of an image of version carrying payload; checksum_delta spoils
// the checksum, size_delta the payload size.
inline std::string make(const std::string &version, const std::string &payload,
                        uint32_t checksum_delta = 0, int32_t size_delta = 0) {
  FWImageHeader h{};
  std::memcpy(h.Magic, FWIMAGE_MAGIC, sizeof h.Magic);
  std::memcpy(h.Version, version.data(), std::min(version.size(), sizeof h.Version));
  h.PayloadSize = static_cast<uint32_t>(payload.size()) + size_delta;
  for (unsigned char c : payload) h.Checksum += c;
  h.Checksum += checksum_delta;
  return std::string(reinterpret_cast<const char *>(&h), sizeof h) + payload;
}

}  // namespace fw_image

#endif  // FWFLASH_TESTS_FW_IMAGE_H
