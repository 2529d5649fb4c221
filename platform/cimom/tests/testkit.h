// Helpers for the object manager program's end-to-end tests: a staged
// system root, child processes (cimomd, wbemcli) that are always stopped
// and reaped, and a raw HTTP exchange over a loopback socket.
#ifndef CIMOM_TESTS_TESTKIT_H
#define CIMOM_TESTS_TESTKIT_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "staged_root.h"

namespace cimom_test {

// The default fixture's administrator, as the simulated BMC is seeded.
inline constexpr const char* kUser = "admin";
inline constexpr const char* kPassword = "fixture-admin";

// The staged system root of tests/support with the CIM-XML test provider
// added to its registration and its declarations.
class StagedRoot : public testing_support::StagedRoot {
 public:
  StagedRoot();
};

// A child process with standard output and error in one pipe.  The
// destructor stops it (SIGTERM, SIGKILL after two seconds) and reaps it.
class Process {
 public:
  explicit Process(const std::vector<std::string>& argv);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Reads output until a line contains `text` or the time is up; the line
  // or "" .
  std::string wait_for_line(const std::string& text, std::chrono::milliseconds limit);
  // Waits for the end (killing it when the time is up); the exit status, or
  // 128 + signal.  Collects the rest of the output.
  int wait(std::chrono::milliseconds limit);
  // Sends the signal and waits as wait() does.
  int stop(int signal, std::chrono::milliseconds limit);
  const std::string& output() const { return output_; }

 private:
  bool read_some(std::chrono::milliseconds limit);
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string output_;
};

// cimomd on a root, listening on an ephemeral loopback port.
class Cimomd {
 public:
  Cimomd(const StagedRoot& root, const std::vector<std::string>& extra_args = {});
  std::uint16_t port() const { return port_; }
  Process& process() { return process_; }
  // http://[user:password@]127.0.0.1:PORT/root/cimv2:<object>
  std::string url(const std::string& object, const std::string& user = kUser,
                  const std::string& password = kPassword) const;

 private:
  Process process_;
  std::uint16_t port_ = 0;
};

struct Run {
  int status;
  std::string output;
};

// Runs a program to its end (killed after `limit`).
Run run(const std::vector<std::string>& argv,
        std::chrono::milliseconds limit = std::chrono::seconds(30));

// wbemcli's path, or "" when it is not installed.
std::string wbemcli();

// A loopback client connection driven by hand, for requests sent piece by
// piece or not at all; from `source` (another loopback address, to act as
// another peer) when given.  Closed by the destructor.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port, const std::string& source = "");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False when the server has closed (or reset) the connection.
  bool send(const std::string& bytes);
  // Tells the server that nothing more will be sent.
  void close_sending();
  // All that comes back until the server closes the connection or `limit`
  // passes.
  std::string receive(std::chrono::milliseconds limit);
  // One answer: its head and the Content-Length bytes of body that follow
  // (what came when the server closes or `limit` passes first), so that
  // the connection can carry the next request.
  std::string receive_answer(std::chrono::milliseconds limit);

 private:
  // What comes until the server closes, `limit` passes or, with
  // one_answer, one whole answer is there.
  std::string receive_until(std::chrono::milliseconds limit, bool one_answer);

  int fd_ = -1;
};

// Sends `request` to 127.0.0.1:port (from `source`, when given) and
// returns all that comes back until the server closes the connection or
// `limit` passes.
std::string http_exchange(std::uint16_t port, const std::string& request,
                          std::chrono::milliseconds limit = std::chrono::seconds(10),
                          const std::string& source = "");

// Parts of a raw HTTP answer.
int http_status(const std::string& answer);
std::string http_header(const std::string& answer, const std::string& name);
std::string http_body(const std::string& answer);

// A POST /cimom request with the given CIM headers (name: value lines,
// each ending in \r\n) and body; with "Connection: close".
std::string cim_post(const std::string& cim_headers, const std::string& body,
                     bool credentials = true);

// "Basic " and the base64 of text, for an Authorization header.
std::string basic(const std::string& text);

}  // namespace cimom_test

#endif  // CIMOM_TESTS_TESTKIT_H
