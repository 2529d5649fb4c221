// The common set-up of the simulated BMC's tests (see sim_test.h).

#include "sim_test.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "sim/db.h"

// Gives each test its own simulated BMC: a temporary root is created first, then its state is
// seeded from the default fixture, and last a local administrator session is opened on it. Tests
// may swap that state for a changed fixture. The state helpers open the database anew for each
// statement, and the program helpers fork a binary from the build's bin directory, the child's pid
// passing from the start step to the wait step.
void SimTest::SetUp() {
  test_root_ = std::make_unique<testing_support::TestRoot>();
  root_ = test_root_->path().string();
  // Set in this process's environment, so programs started later through execv inherit it too.
  setenv("BMC_SLEEP_SCALE", "0", 1);
  std::string error;
  ASSERT_TRUE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error)) << error;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, 30), 0);
}

void SimTest::TearDown() {
  // The member starts zeroed and TearDown runs even when an assertion stopped SetUp early, so the
  // magic value tells whether there is a session to close.
  if (session_.Magic == LIBIPMI_SESSION_MAGIC) LIBIPMI_CloseSession(&session_);
  test_root_.reset();
}

// The sensors are described in a file beside the fixture; tests get them
// inline, so they can change them.
nlohmann::json SimTest::default_fixture() {
  std::ifstream in(BMC_DEFAULT_FIXTURE);
  nlohmann::json fixture = nlohmann::json::parse(in);
  if (fixture["sensors"].is_string()) {
    std::string dir = BMC_DEFAULT_FIXTURE;
    // Keeps the directory with its slash; without a slash, npos + 1 wraps to 0 and the prefix is
    // empty.
    std::ifstream sensors(dir.substr(0, dir.rfind('/') + 1) +
                          fixture["sensors"].get<std::string>());
    fixture["sensors"] = nlohmann::json::parse(sensors)["sensors"];
  }
  return fixture;
}

void SimTest::reseed(const nlohmann::json &fixture) {
  std::string error;
  ASSERT_TRUE(bmcsim::seed_json(fixture.dump(), &error)) << error;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session_, "", "", &privilege, 0, 2, 30), 0);
}

long long SimTest::state_int(const std::string &sql) {
  auto db = bmcsim::Database::open_state();
  return db->integer(sql);
}

std::string SimTest::state_text(const std::string &sql) {
  auto db = bmcsim::Database::open_state();
  return db->text(sql);
}

void SimTest::state_exec(const std::string &sql) {
  auto db = bmcsim::Database::open_state();
  db->exec(sql.c_str());
}

int SimTest::run_program(const std::string &name, std::initializer_list<std::string> args) {
  return wait_program(start_program(name, args));
}

int SimTest::start_program(const std::string &name, std::initializer_list<std::string> args) {
  std::string path = (testing_support::TestRoot::build_dir() / "bin" / name).string();
  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // These pointers refer to the strings inside argv_text, which must not grow or change from here
  // on.
  for (auto &a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; _exit leaves without running the exit handlers and stdio
    // flushes copied from the test process.
    _exit(127);
  }
  return pid;
}

int SimTest::wait_program(int pid) {
  int status = 0;
  // A failed fork's -1 must stop here, since waitpid(-1) would wait for any child.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
