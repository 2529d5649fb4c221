// Frame I/O and the text items of the CLP daemon's wire format (wire.h).

#include "wire.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace clpwire {

namespace {

// Keeps an absent text apart from an empty one, whose length is 0.
constexpr std::uint32_t kNoText = 0xFFFFFFFFu;

// Waits until fd is readable or the deadline passes.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each pass, so signals do not extend the wait. Returning at 0
    // or below also keeps a negative timeout, which means forever, out of poll. Under one
    // millisecond truncates to 0 and counts as passed.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    // Also true on hangup or error; the recv that follows then reports it.
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

// Collects partial reads until n bytes are in. With n 0 it succeeds without touching the socket,
// as for a frame with no payload.
bool read_exact(int fd, char *out, std::size_t n, std::chrono::steady_clock::time_point deadline) {
  while (n > 0) {
    if (!wait_readable(fd, deadline)) return false;
    ssize_t got = ::recv(fd, out, n, 0);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the peer closed before the item was complete.
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Going through unsigned char stops bytes of 0x80 and above from sign-extending into the higher
// ones. The bytes 04 01 00 00 give 4 + 256 = 260.
std::uint32_t le32(const char *p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

}  // namespace

void Writer::text(const Text &t) {
  if (!t) {
    u32(kNoText);
    return;
  }
  u32(static_cast<std::uint32_t>(t->size()));
  bytes_.append(*t);
}

bool Reader::i32(std::int32_t *v) {
  std::uint32_t u = 0;
  if (!little(&u)) return false;
  *v = static_cast<std::int32_t>(u);
  return true;
}

bool Reader::text(Text *t) {
  std::uint32_t n = 0;
  if (!little(&n)) return false;
  if (n == kNoText) {
    t->reset();
    return true;
  }
  // Needed because substr would quietly shorten n to what is left.
  if (rest_.size() < n) return false;
  std::string_view body = rest_.substr(0, n);
  // Texts end up as C strings in packets, where an inner NUL would cut them short.
  if (body.find('\0') != std::string_view::npos) return false;
  t->emplace(body);
  rest_.remove_prefix(n);
  return true;
}

bool write_frame(int fd, std::int32_t type, std::string_view payload) {
  Writer head;
  // The body length includes the 4-byte type but not itself: a 10-byte payload is announced as 14.
  head.u32(static_cast<std::uint32_t>(payload.size() + 4));
  head.i32(type);
  std::string frame = head.bytes();
  frame.append(payload);
  const char *p = frame.data();
  std::size_t n = frame.size();
  while (n > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process. A short send is continued by the loop.
    ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool read_frame(int fd, std::uint32_t max_body, std::chrono::steady_clock::time_point deadline,
                std::int32_t *type, std::string *payload) {
  char head[8];
  if (!read_exact(fd, head, 4, deadline)) return false;
  std::uint32_t body = le32(head);
  // Comes before the allocation, so the peer cannot size it beyond max_body, and a body under 4
  // cannot wrap body - 4 to a huge number.
  if (body < 4 || body > max_body) return false;
  if (!read_exact(fd, head + 4, 4, deadline)) return false;
  *type = static_cast<std::int32_t>(le32(head + 4));
  payload->assign(body - 4, '\0');
  return read_exact(fd, payload->data(), payload->size(), deadline);
}

}  // namespace clpwire
