// Image checks and copies (see image.h).  Images are streamed, never read
// into memory whole.

#include "image.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fwflash {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::optional<FWImageHeader> check_image(const std::string &path, long offset) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || offset < 0 || size < static_cast<std::uintmax_t>(offset) + sizeof(FWImageHeader))
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  FWImageHeader header;
  if (!in.seekg(offset) || !in.read(reinterpret_cast<char *>(&header), sizeof header) ||
      !fwimage_header_valid(&header) ||
      header.PayloadSize != size - static_cast<std::uintmax_t>(offset) - sizeof header)
    return std::nullopt;
  uint32_t sum = 0;
  std::vector<char> chunk(kChunk);
  for (uint32_t left = header.PayloadSize; left > 0;) {
    std::size_t n = std::min<std::size_t>(left, kChunk);
    if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(chunk[i]);
    left -= static_cast<uint32_t>(n);
  }
  if (sum != header.Checksum) return std::nullopt;
  return header;
}

bool copy_image(const std::string &from, long offset, const std::string &to, bool verify) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  std::string temporary = to + ".new";
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!in.seekg(offset) || !out) return false;
    out << in.rdbuf();
    if (!out.flush()) return false;
  }
  if (std::rename(temporary.c_str(), to.c_str()) != 0) return false;
  if (!verify) return true;
  std::ifstream a(from, std::ios::binary), b(to, std::ios::binary);
  if (!a.seekg(offset)) return false;
  std::vector<char> x(kChunk), y(kChunk);
  while (true) {
    a.read(x.data(), kChunk);
    b.read(y.data(), kChunk);
    if (a.gcount() != b.gcount() || std::memcmp(x.data(), y.data(), a.gcount()) != 0) return false;
    if (a.gcount() == 0) return a.eof() && b.eof();
  }
}

}  // namespace fwflash
