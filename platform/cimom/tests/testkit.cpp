// The end-to-end test helpers (see testkit.h).

#include "testkit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base64.h"

namespace cimom_test {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

StagedRoot::StagedRoot() {
  const fs::path root = path();
  fs::create_symlink(CIMXML_TEST_PROVIDER, root / "usr/local/lib/libcimxmltestprov.so");
  std::ofstream(root / "etc/cimom/providers.reg", std::ios::app) << "\n"
                                                                 << slurp(CIMXML_TEST_REGISTRATION);
  std::ofstream(root / "etc/cimom/classes.mof", std::ios::app) << "\n"
                                                               << slurp(CIMXML_TEST_DECLARATIONS);
}

Process::Process(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("no fork");
  if (pid_ == 0) {
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  out_ = pipe_fds[0];
}

Process::~Process() {
  if (pid_ > 0 && status_ < 0) stop(SIGTERM, std::chrono::seconds(2));
  if (out_ >= 0) close(out_);
}

bool Process::read_some(milliseconds limit) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(out_, buffer, sizeof buffer);
  if (n <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string Process::wait_for_line(const std::string& text, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    std::size_t at = output_.find(text);
    if (at != std::string::npos) {
      std::size_t start = output_.rfind('\n', at);
      std::size_t end = output_.find('\n', at);
      if (end != std::string::npos)
        return output_.substr(start == std::string::npos ? 0 : start + 1,
                              end - (start == std::string::npos ? 0 : start + 1));
    }
    if (ms_left(deadline) == 0 || (!read_some(milliseconds(ms_left(deadline))) && out_ < 0))
      return "";
  }
}

int Process::wait(milliseconds limit) {
  if (status_ >= 0) return status_;
  const auto deadline = Clock::now() + limit;
  int raw = 0;
  for (;;) {
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) break;
    if (ms_left(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      break;
    }
    if (!read_some(milliseconds(20)) && out_ < 0) std::this_thread::sleep_for(milliseconds(10));
  }
  while (read_some(milliseconds(50))) {
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

int Process::stop(int signal, milliseconds limit) {
  if (status_ < 0) kill(pid_, signal);
  return wait(limit);
}

Cimomd::Cimomd(const StagedRoot& root, const std::vector<std::string>& extra_args)
    : process_([&] {
        std::vector<std::string> argv = {CIMOMD_PROGRAM, "--root", root.path().string(), "--port",
                                         "0"};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        return argv;
      }()) {
  const std::string marker = "serving CIM-XML on http://127.0.0.1:";
  std::string line = process_.wait_for_line(marker, std::chrono::seconds(30));
  if (line.empty()) throw std::runtime_error("cimomd did not start:\n" + process_.output());
  port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + line.find(marker) + marker.size()));
}

std::string Cimomd::url(const std::string& object, const std::string& user,
                        const std::string& password) const {
  std::string credentials = user.empty() ? "" : user + ":" + password + "@";
  return "http://" + credentials + "127.0.0.1:" + std::to_string(port_) + "/root/cimv2:" + object;
}

Run run(const std::vector<std::string>& argv, milliseconds limit) {
  Process p(argv);
  int status = p.wait(limit);
  return {status, p.output()};
}

std::string wbemcli() { return WBEMCLI_PROGRAM; }

RawClient::RawClient(std::uint16_t port, const std::string& source) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (!source.empty()) {
    int one = 1;
    setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RawClient::~RawClient() {
  if (fd_ >= 0) close(fd_);
}

bool RawClient::send(const std::string& bytes) {
  if (fd_ < 0) return false;
  for (std::size_t sent = 0; sent < bytes.size();) {
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void RawClient::close_sending() {
  if (fd_ >= 0) shutdown(fd_, SHUT_WR);
}

std::string RawClient::receive(milliseconds limit) { return receive_until(limit, false); }

std::string RawClient::receive_answer(milliseconds limit) { return receive_until(limit, true); }

std::string RawClient::receive_until(milliseconds limit, bool one_answer) {
  std::string answer;
  const auto deadline = Clock::now() + limit;
  char buffer[4096];
  while (fd_ >= 0) {
    const std::size_t head = one_answer ? answer.find("\r\n\r\n") : std::string::npos;
    if (head != std::string::npos) {
      const std::string length = http_header(answer, "Content-Length");
      const std::size_t body = length == "<none>" ? 0 : std::stoul(length);
      if (answer.size() >= head + 4 + body) break;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms_left(deadline)) <= 0) break;
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

std::string http_exchange(std::uint16_t port, const std::string& request, milliseconds limit,
                          const std::string& source) {
  RawClient client(port, source);
  // The server may answer and close before it has read everything.
  client.send(request);
  return client.receive(limit);
}

int http_status(const std::string& answer) {
  if (answer.compare(0, 5, "HTTP/") != 0) return 0;
  std::size_t space = answer.find(' ');
  return space == std::string::npos ? 0 : std::atoi(answer.c_str() + space + 1);
}

std::string http_header(const std::string& answer, const std::string& name) {
  const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon != name.size()) continue;
    if (strncasecmp(line.c_str(), name.c_str(), colon) != 0) continue;
    std::size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "<none>";
}

std::string http_body(const std::string& answer) {
  std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

std::string cim_post(const std::string& cim_headers, const std::string& body, bool credentials) {
  std::string request =
      "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/xml; charset=\"utf-8\"\r\n"
      "Connection: close\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n";
  if (credentials)
    request += "Authorization: " + basic(std::string(kUser) + ":" + kPassword) + "\r\n";
  return request + cim_headers + "\r\n" + body;
}

std::string basic(const std::string& text) { return "Basic " + testing_support::base64(text); }

}  // namespace cimom_test
