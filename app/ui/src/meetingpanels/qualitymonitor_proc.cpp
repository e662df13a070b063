// The quality monitor's reading of the kernel's figures: three fixed /proc
// files and the stat files of this process's children, each read once from
// its start up to a bound (no command is run and no other path is opened).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "meetingpanels/qualitymonitorviewcontroller.h"

namespace orbui {
namespace qualityproc {

namespace qualityproc_local {

Source*& testSource() {
  static Source* source = nullptr;
  return source;
}

const char* pathOf(File file) {
  switch (file) {
    case File::kStat:
      return "/proc/stat";
    case File::kSelfStat:
      return "/proc/self/stat";
    case File::kMeminfo:
      return "/proc/meminfo";
  }
  return nullptr;
}

std::string readBounded(const char* path) {
  std::string text;
  if (path == nullptr) return text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return text;
  text.resize(meetingpresenters::kProcReadLimit);
  size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(filled);
  return text;
}

// The decimal numbers of a text, in order ("12 345\n" -> 12, 345).
void addNumbers(const std::string& text, std::set<int>& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p < '0' || *p > '9')) ++p;
    int value = 0;
    const auto [next, error] = std::from_chars(p, end, value);
    if (error == std::errc() && value > 0) out.insert(value);
    p = next > p ? next : p + 1;
  }
}

}  // namespace qualityproc_local

std::vector<std::string> childStats() {
  if (Source* source = qualityproc_local::testSource()) return source->childStats();
  std::set<int> children;
  // Each thread's children file names the processes it started.
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      const std::string path = std::string("/proc/self/task/") + entry->d_name + "/children";
      qualityproc_local::addNumbers(qualityproc_local::readBounded(path.c_str()), children);
      if (children.size() >= kMaxChildren) break;
    }
    ::closedir(tasks);
  }
  std::vector<std::string> stats;
  for (const int pid : children) {
    if (stats.size() >= kMaxChildren) break;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::string text = qualityproc_local::readBounded(path.c_str());
    if (!text.empty()) stats.push_back(std::move(text));
  }
  return stats;
}

std::string read(File file) {
  if (Source* source = qualityproc_local::testSource()) {
    std::string text = source->read(file);
    if (text.size() > meetingpresenters::kProcReadLimit) text.resize(meetingpresenters::kProcReadLimit);
    return text;
  }
  return qualityproc_local::readBounded(qualityproc_local::pathOf(file));
}

uint64_t pageSize() {
  if (Source* source = qualityproc_local::testSource()) return source->pageSize();
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

void setSourceForTesting(Source* source) { qualityproc_local::testSource() = source; }

}  // namespace qualityproc
}  // namespace orbui
