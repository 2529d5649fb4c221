// The access classes' root (AccessRoot.h) made ready for the redirection
// classes: every media build feature on, the default virtual-media
// configuration with its image files, and the redirection daemons' stand-in
// staged under its three names with the KVM server's init script and the
// console starters, as staging lays them out.  Daemons a test had started
// are stopped with it.  Also: direct changes of the simulated BMC's and the
// store's databases, for states no command sets and for failures.

#ifndef ACCESS_TESTS_REDIRECTIONROOT_H
#define ACCESS_TESTS_REDIRECTIONROOT_H

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AccessRoot.h"

namespace accesstest {

class RedirectionRoot : public AccessRoot {
 protected:
  static constexpr const char *kAllFeatures =
      "instance_cache=1\nCONFIG_WVX_FEATURE_KVM_PROFILE=y\n"
      "CONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE=y\n"
      "CONFIG_WVX_FEATURE_LMEDIA_SUPPORT=y\nCONFIG_WVX_FEATURE_RMEDIA_SUPPORT=y\n";
  static constexpr const char *kDaemons[] = {"kvmhostd", "solbridge", "conterm"};

  void SetUp() override {
    AccessRoot::SetUp();
    if (HasFatalFailure()) return;
    features(kAllFeatures);
    root_.write("/conf/vmedia.json", slurp(fixture("vmedia.json")));
    image("/usr/local/lmedia/cd/os-installer.iso", 734003200);
    image("/usr/local/rmedia/cd/rescue-disk.iso", 52428800);
    std::filesystem::create_directories(root_.path() / "usr/local/sbin");
    for (const char *daemon : kDaemons)
      std::filesystem::create_symlink(testing_support::TestRoot::build_dir() / "bin/redirectiond",
                                      root_.path() / "usr/local/sbin" / daemon);
    install_tool("kvmhostd.sh", "/etc/init.d/kvmhostd.sh");
    install_tool("session-daemon", "/usr/local/bin/solbridge");
    install_tool("session-daemon", "/usr/local/bin/conterm");
  }
  void TearDown() override {
    for (const char *daemon : kDaemons)
      if (std::filesystem::exists(root_.path() / "var/run" / (std::string(daemon) + ".pid")))
        bmc_system(("killall " + std::string(daemon)).c_str());
    AccessRoot::TearDown();
  }

  // A sparse image file of that size at a BMC path.
  void image(const std::string &bmc_path, std::uintmax_t size) {
    root_.write(bmc_path, "");
    std::filesystem::resize_file(root_.path() / bmc_path.substr(1), size);
  }

  // Starts a daemon the way the BMC does: the KVM server by its init
  // script, the console session and process by their starters.
  bool start(const std::string &daemon) {
    const std::string command =
        daemon == "kvmhostd" ? "/etc/init.d/kvmhostd.sh start" : "/usr/local/bin/" + daemon;
    return bmc_system(command.c_str()) == 0;
  }
  // The pid of the root's daemon of that name as its ps lists it; "" when
  // it does not run.
  std::string pid_of(const std::string &daemon) {
    std::string text;
    if (FILE *ps = bmc_popen("ps ax", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, ps)) text += line;
      bmc_pclose(ps);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string pid, tty, stat, time, command;
      fields >> pid >> tty >> stat >> time >> command;
      if (command == "/usr/local/bin/" + daemon) return pid;
    }
    return "";
  }
  bool runs(const std::string &daemon) { return !pid_of(daemon).empty(); }

  // Runs SQL on one of the root's databases ("/conf/bmcsim/bmc.db",
  // "/conf/smash/main.db").
  void sql(const std::string &db_path, const std::string &statement) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root_.path() / db_path.substr(1)).c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }
  // The KVM service's configuration in the simulated BMC.
  void configure_kvm(bool enabled, int active_sessions) {
    sql("/conf/bmcsim/bmc.db", "UPDATE services SET enabled = " + std::to_string(enabled) +
                                   ", active_sessions = " + std::to_string(active_sessions) +
                                   " WHERE mask = 2");
  }
  // Reseeds the store with the default fixture's main rows (but the sensor
  // records), the given kinds replacing theirs (an empty list: none).
  void seed_main(const nlohmann::json &kinds) {
    nlohmann::json store = nlohmann::json::parse(slurp(fixture("store.json")));
    nlohmann::json main = store["main"];
    for (auto &[kind, rows] : kinds.items()) main[kind] = rows;
    const std::string path = (root_.path() / "store-fixture.json").string();
    std::ofstream(path) << nlohmann::json{{"main", main}}.dump();
    ASSERT_EQ(smashstore::seed(path), "");
  }
  // Edits the virtual-media configuration file.
  void media(const std::function<void(nlohmann::json &)> &edit) {
    nlohmann::json config = nlohmann::json::parse(file("/conf/vmedia.json"));
    edit(config);
    root_.write("/conf/vmedia.json", config.dump(2));
  }
};

}  // namespace accesstest

#endif  // ACCESS_TESTS_REDIRECTIONROOT_H
