// File helpers of the log and crash utilities.
#include "crashutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orb::crashutil {

// Works on file system paths with plain POSIX calls and reports failure through the return value
// alone. The two functions share no state and do not call each other.
bool makePrivateFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  size_t pos = 1;
  while (true) {
    size_t next = path.find('/', pos);
    // For "/a/b" the prefixes are "/a" and then "/a/b", so a parent exists before its child is
    // made.
    std::string part = path.substr(0, next);
    if (!part.empty() && part != "/") {
      if (::mkdir(part.c_str(), 0700) == 0) {
        ::chmod(part.c_str(), 0700);
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  struct stat st {};
  // EEXIST also covers a plain file of that name, so the type is tested here.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readFile(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // The size from fstat is a snapshot; this catches a file that grows during the read.
    if (out.size() > maxBytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

}  // namespace orb::crashutil
