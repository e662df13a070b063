// The quality monitor's reading of the kernel's figures: three fixed /proc
// files, each read once from its start up to a bound (no command is run and
// no other path is opened).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

}  // namespace qualityproc_local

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
