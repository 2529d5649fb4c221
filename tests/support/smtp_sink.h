// A real SMTP server for tests: tests/support/smtp_sink.py (aiosmtpd) run
// with /usr/bin/python3 on an ephemeral loopback port (127.0.0.1, or ::1).  Each mail it takes
// is kept as one JSON file in a folder of the sink's own; mails() reads
// them in arrival order.  The destructor stops the server and reaps it.
#ifndef TESTS_SUPPORT_SMTP_SINK_H
#define TESTS_SUPPORT_SMTP_SINK_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_root.h"
#include "test_time.h"

namespace testing_support {

class SmtpSink {
 public:
  struct Mail {
    std::string from;
    std::vector<std::string> to;
    std::string login;    // empty without a login
    std::string content;  // headers and body as received
    // The value of a header line ("Subject"), "" when absent.
    std::string header(const std::string &name) const {
      const std::string key = "\n" + name + ": ";
      const std::string text = "\n" + content;
      std::size_t at = text.find(key);
      if (at == std::string::npos) return "";
      at += key.size();
      std::size_t end = text.find_first_of("\r\n", at);
      return text.substr(at, end - at);
    }
    std::string body() const {
      std::size_t at = content.find("\r\n\r\n");
      return at == std::string::npos ? "" : content.substr(at + 4);
    }
  };

  // mode: accept, refuse, tempfail, close or hang (see smtp_sink.py).
  explicit SmtpSink(const std::string &mode = "accept", const std::string &user = "",
                    const std::string &password = "", const std::string &host = "127.0.0.1") {
    char folder[] = "/tmp/smtp-sink-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("no folder for the SMTP sink");
    folder_ = folder;
    std::vector<std::string> argv = {
        "/usr/bin/python3", (TestRoot::source_dir() / "tests/support/smtp_sink.py").string(),
        "--mode",           mode,
        "--folder",         folder_.string(),
        "--host",           host};
    if (!user.empty()) argv.insert(argv.end(), {"--user", user, "--password", password});
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the SMTP sink");
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    const int start_limit = static_cast<int>(scaled(std::chrono::seconds(10)).count());
    while (line.find('\n') == std::string::npos && poll(&p, 1, start_limit) > 0 &&
           read(fds[0], &c, 1) == 1)
      line += c;
    close(fds[0]);
    if (pid_ < 0 || line.compare(0, 5, "port ") != 0) {
      stop();
      throw std::runtime_error("the SMTP sink (python3 with aiosmtpd) did not start: " + line);
    }
    port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
  }
  ~SmtpSink() { stop(); }
  SmtpSink(const SmtpSink &) = delete;
  SmtpSink &operator=(const SmtpSink &) = delete;

  uint16_t port() const { return port_; }

  // The mails taken so far, oldest first.
  std::vector<Mail> mails() const {
    std::vector<Mail> out;
    for (std::size_t i = 1;; ++i) {
      std::ifstream in(folder_ / (std::to_string(i) + ".json"));
      if (!in) break;
      nlohmann::json j = nlohmann::json::parse(in);
      Mail m;
      m.from = j["from"].get<std::string>();
      m.to = j["to"].get<std::vector<std::string>>();
      m.login = j["login"].is_null() ? "" : j["login"].get<std::string>();
      m.content = j["content"].get<std::string>();
      out.push_back(std::move(m));
    }
    return out;
  }
  // Waits until at least `count` mails arrived or the time is up; the mails.
  std::vector<Mail> wait_for(std::size_t count, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(folder_ / (std::to_string(count) + ".json"))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return mails();
  }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::filesystem::path folder_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_SMTP_SINK_H
