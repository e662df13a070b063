#pragma once
// Test support: the threads of this process (their number and names), for
// tests that check a component leaves none behind.
//
//   const size_t before = zurtest::ThreadCount();
//   ... start and stop the component ...
//   EXPECT_TRUE(zurtest::WaitThreadCount(before));

#include <dirent.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace zurtest {

// Whether the task of a thread has ended (state Z or X in its stat line):
// a thread that has exited can stay listed an instant before the kernel
// drops it.
inline bool TaskEnded(const char* tid) {
  std::ifstream in(std::string("/proc/self/task/") + tid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;  // gone meanwhile
  const size_t close = line.rfind(')');      // the name may hold spaces and parentheses
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

// The threads of this process now (those still running).
inline size_t ThreadCount() {
  size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.' && !TaskEnded(entry->d_name)) ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// Waits until the process has at most `count` threads. A joined thread may
// linger an instant before the kernel drops it, so the count is polled, within
// a bounded wait.
inline bool WaitThreadCount(size_t count, std::chrono::milliseconds within = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (ThreadCount() > count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The names of this process's running threads now (/proc/self/task/*/comm).
inline std::multiset<std::string> ThreadNames() {
  std::multiset<std::string> names;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.' || TaskEnded(entry->d_name)) continue;
      std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string name;
      if (std::getline(in, name)) names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

// The number of this process's running threads named `name`.
inline size_t CountThreadsNamed(const std::string& name) { return ThreadNames().count(name); }

// That number once it is `count`, or after `within`: a task that reported
// its end to whoever waits for it still runs its last steps and its
// thread's exit a moment later.
inline size_t ThreadsNamedOnceAt(const std::string& name, size_t count,
                                 std::chrono::milliseconds within = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  size_t now = CountThreadsNamed(name);
  while (now != count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now = CountThreadsNamed(name);
  }
  return now;
}

}  // namespace zurtest
