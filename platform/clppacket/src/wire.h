// The CLP daemon's wire format, shared by libclppacket and clpshelld.
//
// A frame is a 32-bit little-endian body length followed by the body: a
// 32-bit packet type and the type's payload.  Payloads are built from
// little-endian integers and texts; a text is a 32-bit length and its bytes,
// with length 0xFFFFFFFF for "no text" (a NULL pointer on the C side).
// Session and configuration records travel as their fixed little-endian
// layouts.  Nothing read from a peer is trusted: every length is checked
// against what is left, texts may not hold NUL bytes, and record texts are
// NUL-ended on arrival.
#ifndef CLPPACKET_WIRE_H
#define CLPPACKET_WIRE_H

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace clpwire {

using Text = std::optional<std::string>;

// Largest body each side accepts: requests are small, replies carry lists.
constexpr std::uint32_t kMaxRequestBody = 64 * 1024;
constexpr std::uint32_t kMaxReplyBody = 4 * 1024 * 1024;

// Appends payload items.
class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) { little(v); }
  void u32(std::uint32_t v) { little(v); }
  void i32(std::int32_t v) { little(static_cast<std::uint32_t>(v)); }
  void text(const Text &t);
  template <class Record>
  void record(const Record &r) {
    static_assert(std::is_trivially_copyable_v<Record>);
    bytes_.append(reinterpret_cast<const char *>(&r), sizeof r);
  }
  const std::string &bytes() const { return bytes_; }

 private:
  template <class T>
  void little(T v) {
    for (std::size_t i = 0; i < sizeof v; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
  }
  std::string bytes_;
};

// Takes payload items off the front; every getter returns false (and the
// reader stays failed) when the payload is too short or malformed.
class Reader {
 public:
  explicit Reader(std::string_view payload) : rest_(payload) {}
  bool u8(std::uint8_t *v) { return little(v); }
  bool u16(std::uint16_t *v) { return little(v); }
  bool u32(std::uint32_t *v) { return little(v); }
  bool i32(std::int32_t *v);
  bool text(Text *t);
  template <class Record>
  bool record(Record *r) {
    static_assert(std::is_trivially_copyable_v<Record>);
    if (rest_.size() < sizeof *r) return false;
    std::memcpy(r, rest_.data(), sizeof *r);
    rest_.remove_prefix(sizeof *r);
    return true;
  }
  bool at_end() const { return rest_.empty(); }
  std::size_t left() const { return rest_.size(); }

 private:
  template <class T>
  bool little(T *v) {
    if (rest_.size() < sizeof *v) return false;
    T out = 0;
    for (std::size_t i = 0; i < sizeof *v; ++i)
      out |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(rest_[i])) << (8 * i));
    *v = out;
    rest_.remove_prefix(sizeof *v);
    return true;
  }
  std::string_view rest_;
};

// Sends one frame whole; false on any failure (a closed peer included).
bool write_frame(int fd, std::int32_t type, std::string_view payload);

// Reads one frame whose body is at most max_body bytes before the deadline;
// false when the peer closed, the deadline passed or the frame is too big.
bool read_frame(int fd, std::uint32_t max_body, std::chrono::steady_clock::time_point deadline,
                std::int32_t *type, std::string *payload);

}  // namespace clpwire

#endif  // CLPPACKET_WIRE_H
