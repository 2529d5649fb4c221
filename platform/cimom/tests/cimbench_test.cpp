// cimbench beside a running stack: its in-process walk runs the root's
// providers, clean-ups included, inside cimbench, so on a root whose stack
// holds run.sh's lock it refuses, naming the stack and the ways out, and
// walks when told to (--beside-stack) or when no stack holds the lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "staged_root.h"
#include "test_root.h"

namespace {

using testing_support::run_program;
using testing_support::TestRoot;

struct Outcome {
  int status;
  std::string output;
};

// cimbench's in-process walk alone, over a registration without classes.
Outcome local_walk(const TestRoot &root, const std::vector<std::string> &extra = {}) {
  std::vector<std::string> argv = {(TestRoot::build_dir() / "bin/cimbench").string(),
                                   "--root",
                                   root.path().string(),
                                   "--no-http",
                                   "--requests",
                                   "100"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  Outcome r{};
  r.status = run_program(argv, &r.output);
  return r;
}

TEST(CimbenchBesideAStack, InProcessWalkRefusesARootWhoseStackRuns) {
  TestRoot root;
  root.write("/etc/cimom/providers.reg", "");
  const std::string lock = (root.path() / ".stack.lock").string();
  root.write("/.stack.lock", "the stack of run.sh pid 4711 (cimomd on port 5988)\n");
  const std::string walked = "In-process walk";

  const int held = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  Outcome refused = local_walk(root);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("the stack of run.sh pid 4711 (cimomd on port 5988) runs on " +
                                root.path().string()),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("--no-local"), std::string::npos);
  EXPECT_NE(refused.output.find("--beside-stack"), std::string::npos);
  EXPECT_EQ(refused.output.find(walked), std::string::npos);

  Outcome told = local_walk(root, {"--beside-stack"});
  EXPECT_EQ(told.status, 0) << told.output;
  EXPECT_NE(told.output.find(walked), std::string::npos) << told.output;
  close(held);

  // The lock file of a stack that has ended stays; its lock is free.
  Outcome free = local_walk(root);
  EXPECT_EQ(free.status, 0) << free.output;
  EXPECT_NE(free.output.find(walked), std::string::npos) << free.output;
}

}  // namespace
