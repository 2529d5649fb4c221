// Firmware image files: checking one, and copying its image into a flash
// area.

#ifndef FWFLASH_IMAGE_H
#define FWFLASH_IMAGE_H

#include <optional>
#include <string>

#include "fwflash.h"

namespace fwflash {

// The header of the image at offset of the file when the image is whole
// (magic, version text, payload size and checksum all agree); nothing
// otherwise.
std::optional<FWImageHeader> check_image(const std::string &path, long offset);

// Copies the image at offset of from into the file to (replacing it whole);
// with verify the copy is read back and compared.
bool copy_image(const std::string &from, long offset, const std::string &to, bool verify);

}  // namespace fwflash

#endif  // FWFLASH_IMAGE_H
