// Private files and folders: 0700 folders, 0600 files, no symbolic link
// followed below our own roots, whole-file writes through temp + fsync + rename.
#include "orb/privatefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <memory>

namespace orb {
namespace privatefile_internal {

// Makes folders and reads, writes, copies and removes files, giving what it creates to the owner
// alone. Folders are made by walking down from a root, each level opened relative to the one
// above. Writes and copies fill a temp file in the destination folder, sync it, and only then give
// it the final name. The descriptor wrapper here closes on early returns. FileLock hands out a
// mutex per path, which the other functions do not take themselves, so callers that read, change
// and write back must hold it.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  // Gives up ownership without closing; the caller must close the descriptor or hand it to another
  // Fd.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// mkdir -p for our roots (the XDG base folders): intermediate symbolic links
// are followed here, folders made now get 0700.
bool MakeRootFolders(const std::string& root) {
  if (root.empty() || root.front() != '/') return false;
  struct stat st {};
  // A root that is already there keeps its mode.
  if (::stat(root.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t pos = 1;
  while (pos <= root.size()) {
    std::size_t slash = root.find('/', pos);
    if (slash == std::string::npos) slash = root.size();
    const std::string part = root.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) == 0) {
      ::chmod(part.c_str(), 0700);
    } else if (errno != EEXIST) {
      return false;
    }
    // For "/home/u" the loop tries "/home" and then "/home/u". Prefixes that exist answer EEXIST
    // and are passed over.
    pos = slash + 1;
  }
  // EEXIST is also the answer for a plain file, so this last check decides whether the root really
  // is a folder.
  return ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace privatefile_internal


bool MakePrivateFolders(const std::string& root, const std::string& path) {
  std::string base = root;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!privatefile_internal::MakeRootFolders(base)) return false;
  if (path == base) return true;
  // The separator test keeps siblings out: with base "/a/b", the path "/a/bc" shares the prefix
  // but has "c" where "/" is needed.
  if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 || path[base.size()] != '/') return false;
  privatefile_internal::Fd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  std::size_t pos = base.size() + 1;
  while (pos < path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;  // a doubled or trailing "/"
    // ".." would lead the walk back above the root.
    if (part == "." || part == "..") return false;
    bool made = false;
    if (::mkdirat(dir.get(), part.c_str(), 0700) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return false;
    }
    // Opening relative to the parent's descriptor keeps the walk in the same folders even if a
    // path above is renamed meanwhile.
    privatefile_internal::Fd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return false;  // a link or something other than a folder
    // The umask can take bits away from the mode given to mkdirat, so a new folder gets it set
    // again. Folders found in place keep theirs.
    if (made) ::fchmod(next.get(), 0700);
    dir.reset(next.release());
  }
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::vector<std::uint8_t>> ReadPrivateFile(const std::string& path, std::size_t max_bytes) {
  if (path.empty()) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat below then refuses whatever is not
  // a regular file.
  privatefile_internal::Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (true) {
    if (got == out.size()) {
      // The file may have grown since fstat: read on, within the bound.
      if (out.size() >= max_bytes) {
        // At the bound, one extra byte tells a file of exactly max_bytes, which is accepted, from
        // a longer one, which is refused.
        std::uint8_t probe;
        ssize_t n;
        do n = ::read(fd.get(), &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n != 0) return std::nullopt;
        break;
      }
      out.resize(std::min(max_bytes, out.size() + 4096));
    }
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the unused growth, and also the rest of the buffer if the file shrank after fstat.
  out.resize(got);
  return out;
}

bool WritePrivateFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos || slash + 1 >= path.size()) return false;
  const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
  // The temp file sits in the destination folder because rename() replaces atomically only within
  // one file system. mkostemp writes the chosen name back into this string.
  std::string temp = dir + "/." + path.substr(slash + 1) + ".XXXXXX";
  privatefile_internal::Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool ok = ::fchmod(fd.get(), 0600) == 0 && privatefile_internal::WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
  // close() stands left of the && so that it runs after a failure too; release() comes first so
  // the wrapper does not close the descriptor again.
  ok = ::close(fd.release()) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  privatefile_internal::Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Syncing the folder makes the rename itself durable. Its result is not reported, since the new
  // file is already in place.
  if (d.get() >= 0) ::fsync(d.get());
  return true;
}

bool WritePrivateFileAtomically(const std::string& path, std::string_view text) {
  return WritePrivateFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool CopyFileExclusively(const std::string& source, const std::string& dest, std::string* error) {
  auto fail = [&](const char* what, int err) {
    if (error != nullptr) *error = std::string(what) + ": " + std::strerror(err);
    return false;
  };
  const std::size_t slash = dest.rfind('/');
  if (source.empty() || dest.empty() || dest.front() != '/' || slash == std::string::npos || slash + 1 >= dest.size())
    return fail("bad path", EINVAL);
  // A quick refusal before any copying. It uses lstat, so a dangling link counts as existing.
  if (PathExists(dest)) return fail("destination exists", EEXIST);
  // Unlike ReadPrivateFile, this follows a symbolic link at the source.
  privatefile_internal::Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.get() < 0) return fail("cannot open the source", errno);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("the source is not a file", EINVAL);
  const std::string dir = slash == 0 ? std::string("/") : dest.substr(0, slash);
  std::string temp = dir + "/." + dest.substr(slash + 1) + ".XXXXXX";
  privatefile_internal::Fd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) return fail("cannot make the file", errno);
  int err = 0;
  if (::fchmod(out.get(), 0600) != 0) err = errno;
  std::vector<std::uint8_t> buf(64 * 1024);
  while (err == 0) {
    const ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    if (!privatefile_internal::WriteAll(out.get(), buf.data(), static_cast<std::size_t>(n))) err = errno;
  }
  if (err == 0 && ::fsync(out.get()) != 0) err = errno;
  // An earlier error is kept, so the caller hears of the first failure.
  if (::close(out.release()) != 0 && err == 0) err = errno;
  // link() refuses an existing destination, so a file written meanwhile stays.
  if (err == 0 && ::link(temp.c_str(), dest.c_str()) != 0) err = errno;
  ::unlink(temp.c_str());
  // The temp name is gone in both outcomes; after success the data lives on under the
  // destination's link.
  if (err != 0) return fail("cannot write the file", err);
  privatefile_internal::Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
  return true;
}

bool RemoveTree(const std::string& path) {
  if (!PathExists(path)) return false;
  std::error_code ec;
  // Symbolic links inside the tree are removed themselves, and their targets stay.
  std::filesystem::remove_all(path, ec);
  return !ec && !PathExists(path);
}

// Entries are not removed, so a returned reference stays valid. The key is the text of the path:
// "/a/b" and "/a//b" get different mutexes. It orders threads of this process, not other
// processes.
std::mutex& FileLock(const std::string& path) {
  static std::mutex registry_lock;
  static auto* locks = new std::map<std::string, std::unique_ptr<std::mutex>, std::less<>>();
  std::lock_guard<std::mutex> hold(registry_lock);
  auto& slot = (*locks)[path];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace orb
