// Every recipe of README.md, run as printed: the blocks marked
// "<!-- recipe: NAME -->" are read from the README and pasted, in order, into
// one shell, as a user follows them in one terminal, against a stack started
// by run.sh.  Only the values of the settings block's port, root and the
// two alert ports change, to free ports and a root of the test's own.  The
// output of each recipe is then checked for what the recipe shows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "stack_kit.h"

namespace {

using namespace stack_test;
using std::chrono::seconds;

struct Recipe {
  std::string name;
  std::string commands;
};

// The marked blocks of the README, in order.
std::vector<Recipe> recipes_of(const std::string &readme) {
  std::vector<Recipe> out;
  const std::regex marked(R"(<!-- recipe: ([a-z-]+) -->\n```sh\n([\s\S]*?)```)");
  for (std::sregex_iterator it(readme.begin(), readme.end(), marked), end; it != end; ++it)
    out.push_back({(*it)[1], (*it)[2]});
  return out;
}

// The settings block with new values for the named variables; fails the
// test when the README no longer defines one of them.
std::string with_values(std::string settings, const std::map<std::string, std::string> &values) {
  for (const auto &[name, value] : values) {
    const std::regex line("(^|\n)" + name + "=[^ \n]*");
    EXPECT_TRUE(std::regex_search(settings, line)) << "the settings define no " << name;
    settings = std::regex_replace(settings, line, "$1" + name + "=" + value);
  }
  return settings;
}

// A shell in a process group of its own, fed the script, its output
// collected; the group (the shell and what it left in the background) is
// ended by the destructor.
class Session {
 public:
  explicit Session(const std::string &script) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      if (chdir(TestRoot::source_dir().c_str()) != 0) _exit(126);
      setenv("PYTHONUNBUFFERED", "1", 1);  // a terminal shows lines as they come
      execl("/bin/sh", "sh", "-c", script.c_str(), nullptr);
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Session() {
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(-pid_, SIGKILL);
    close(out_);
  }
  // Reads until every text appears after `from` (or the time is up); the
  // output so far.
  const std::string &wait_for(const std::vector<std::string> &texts, std::size_t from,
                              seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto all_there = [&] {
      for (const std::string &t : texts)
        if (output_.find(t, from) == std::string::npos) return false;
      return true;
    };
    while (!all_there() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

TEST(ReadmeRecipes, EveryRecipeWorksAsPrinted) {
  if (cimom_test::wbemcli().empty()) GTEST_SKIP() << "wbemcli is not installed";
  const std::vector<Recipe> recipes = recipes_of(slurp(TestRoot::source_dir() / "README.md"));
  std::vector<std::string> names;
  for (const Recipe &r : recipes) names.push_back(r.name);
  ASSERT_EQ(names, (std::vector<std::string>{"settings", "account", "power", "boot", "time", "mail",
                                             "subscribe", "alert"}));

  // The listener's free port is one alerts may go to on this root, as 5990
  // is on a root staged from the fixture.
  const std::uint16_t listener_port = free_port();
  Folder root;
  fs::create_directories(root.path() / "conf");
  std::ofstream(root.path() / "conf/alert_destinations.conf")
      << "[destinations]\nallow_loopback = yes\nlistener_ports = " << listener_port << "\n";
  RunSh stack(root.path());
  ASSERT_TRUE(stack.serving()) << stack.process().output();

  // What each recipe shows, in its own part of the output; the alert's
  // mail and indication come from the background, after the alert.
  const std::map<std::string, std::vector<std::string>> shows = {
      {"account", {"CreateAccount: 0", "CIM_Identity.InstanceID=\"carol\""}},
      {"power", {"RequestPowerStateChange: 0", "power: off", "power: on"}},
      {"boot", {"ChangeBootOrder: 0", "boot override: CD/DVD, next boot only"}},
      {"time", {"ManageTime: 0", "TimeData (datetime): 2030010112", ".000000+060"}},
      {"mail", {"mail server of LAN channel 1: 127.0.0.1 port"}},
      {"subscribe", {"listening on http://127.0.0.1:"}},
      {"alert",
       {"---------- MESSAGE FOLLOWS ----------", "SensorName", "indication CIM_AlertIndication",
        "  PerceivedSeverity = ", "CPU0 Temp"}},
  };
  std::string script = "exec 2>&1\n";
  for (const Recipe &r : recipes) {
    std::string commands = r.commands;
    if (r.name == "settings")
      commands = with_values(commands, {{"port", std::to_string(stack.port())},
                                        {"root", root.path().string()},
                                        {"mail_port", std::to_string(free_port())},
                                        {"listener_port", std::to_string(listener_port)}});
    script += "echo '### recipe " + r.name + "'\n" + commands;
  }
  script += "echo '### done'\n";
  Session session(script);
  const std::string &output = session.wait_for({"### done"}, 0, seconds(180));
  ASSERT_NE(output.find("### done"), std::string::npos) << output;

  for (const Recipe &r : recipes) {
    if (r.name == "settings") continue;
    SCOPED_TRACE(r.name);
    const std::size_t from = output.find("### recipe " + r.name);
    const std::string &now =
        session.wait_for(shows.at(r.name), from, seconds(r.name == "alert" ? 60 : 1));
    std::size_t at = from;
    for (const std::string &text : shows.at(r.name)) {
      std::size_t found = now.find(text, at);
      EXPECT_NE(found, std::string::npos)
          << "no \"" << text << "\" in the output of " << r.name << ":\n"
          << now.substr(from);
      if (found != std::string::npos && r.name != "alert") at = found;  // in order
    }
  }
  const std::string &all = session.wait_for({}, 0, seconds(0));
  for (const char *failure : {"CIM_ERR", "wbemcli: ", "not found", "No such file"})
    EXPECT_EQ(all.find(failure), std::string::npos) << failure << " in\n" << all;
}

}  // namespace
