// Image checks and copies (see image.h).  Images are streamed, never read
// into memory whole.  Every file is opened as a trusted file
// (bmc/trusted_file.h), so a link or another user's file planted at the
// download's or an area's name is never read as an image or written.

#include "image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bmc/trusted_file.h"

namespace fwflash {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// A descriptor closed with the object.
class File {
 public:
  File(const std::string &path, int flags, mode_t mode = 0)
      : fd_(bmc_file_open(path.c_str(), flags, mode)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Closes now, for a writer that must know the data reached the file.
  bool close_now() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // Reads up to n bytes; the count, 0 at the end, -1 on an error.
  ssize_t read(char *buffer, std::size_t n) {
    ssize_t got;
    while ((got = ::read(fd_, buffer, n)) < 0 && errno == EINTR) {
    }
    return got;
  }
  bool write_all(const char *data, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      ssize_t w = ::write(fd_, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += static_cast<std::size_t>(w);
    }
    return true;
  }
  // Fills n bytes unless the file ends first.
  bool read_exactly(char *buffer, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      ssize_t got = read(buffer + done, n - done);
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<FWImageHeader> check_image(const std::string &path, long offset) {
  File in(path, O_RDONLY);
  struct stat st {};
  if (!in.open() || fstat(in.fd(), &st) != 0 || offset < 0) return std::nullopt;
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  FWImageHeader header;
  if (size < static_cast<std::uintmax_t>(offset) + sizeof header ||
      lseek(in.fd(), offset, SEEK_SET) != offset ||
      !in.read_exactly(reinterpret_cast<char *>(&header), sizeof header) ||
      !fwimage_header_valid(&header) ||
      header.PayloadSize != size - static_cast<std::uintmax_t>(offset) - sizeof header)
    return std::nullopt;
  uint32_t sum = 0;
  std::vector<char> chunk(kChunk);
  for (uint32_t left = header.PayloadSize; left > 0;) {
    std::size_t n = std::min<std::size_t>(left, kChunk);
    if (!in.read_exactly(chunk.data(), n)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(chunk[i]);
    left -= static_cast<uint32_t>(n);
  }
  if (sum != header.Checksum) return std::nullopt;
  return header;
}

bool copy_image(const std::string &from, long offset, const std::string &to, bool verify) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  const std::string temporary = to + ".new";
  {
    File in(from, O_RDONLY);
    File out(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!in.open() || !out.open() || lseek(in.fd(), offset, SEEK_SET) != offset) return false;
    std::vector<char> chunk(kChunk);
    for (ssize_t n; (n = in.read(chunk.data(), kChunk)) != 0;)
      if (n < 0 || !out.write_all(chunk.data(), static_cast<std::size_t>(n))) return false;
    if (!out.close_now()) return false;
  }
  if (std::rename(temporary.c_str(), to.c_str()) != 0) return false;
  if (!verify) return true;
  File a(from, O_RDONLY), b(to, O_RDONLY);
  if (!a.open() || !b.open() || lseek(a.fd(), offset, SEEK_SET) != offset) return false;
  std::vector<char> x(kChunk), y(kChunk);
  for (;;) {
    ssize_t n = a.read(x.data(), kChunk);
    if (n < 0) return false;
    if (n == 0) return b.read(y.data(), 1) == 0;
    if (!b.read_exactly(y.data(), static_cast<std::size_t>(n)) ||
        std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0)
      return false;
  }
}

}  // namespace fwflash
