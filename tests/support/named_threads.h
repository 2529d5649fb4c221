// Counting a process's threads by the name they gave themselves (the alert
// delivery threads call themselves "sel-delivery"), for tests and tools that
// must wait until a program's threads are up or gone.
#ifndef TESTS_SUPPORT_NAMED_THREADS_H
#define TESTS_SUPPORT_NAMED_THREADS_H

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

inline int named_threads(pid_t pid, const std::string &name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  int n = 0;
  DIR *d = opendir(tasks.c_str());
  while (dirent *task = d ? readdir(d) : nullptr) {
    std::ifstream comm(tasks + "/" + task->d_name + "/comm");
    std::string line;
    std::getline(comm, line);
    n += line == name;
  }
  if (d) closedir(d);
  return n;
}

// Waits until exactly `count` threads have the name or the time is up; the
// count then.
inline int settled_named_threads(pid_t pid, const std::string &name, int count,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int n;
  while ((n = named_threads(pid, name)) != count && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return n;
}

// Waits until at least `count` threads have the name; false when the time
// is up first.
inline bool named_threads_up(pid_t pid, const std::string &name, int count,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (named_threads(pid, name) < count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_NAMED_THREADS_H
