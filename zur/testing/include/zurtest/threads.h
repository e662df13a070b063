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

// The threads of this process now.
inline size_t ThreadCount() {
  size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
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

// The names of this process's threads now (/proc/self/task/*/comm).
inline std::multiset<std::string> ThreadNames() {
  std::multiset<std::string> names;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string name;
      if (std::getline(in, name)) names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

}  // namespace zurtest
