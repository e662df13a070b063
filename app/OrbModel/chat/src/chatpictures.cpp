// The chat's picture names, moves, the file search and the announced pictures.
#include "chatpictures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orb/safename.h"
#include "orb/uuidtext.h"

namespace orb::chatpictures {
namespace {

// A folder descriptor closed when it goes out of scope.
class Fd {
 public:
  // Ownership of the descriptor passes to this object; -1 stands for "none", which is also what a
  // failed open() returns, so its result can be wrapped unchecked and tested with ok().
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The source is set to -1 so that only one object closes the descriptor; a second close could
  // hit an unrelated file that had been given the same number.
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The errno value comes in as an argument, so callers read it straight after the failing call,
// before another call can change it.
std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// O_DIRECTORY makes a plain file fail here rather than at the first relative call, and O_NOFOLLOW
// covers just the last component of `path`; links in earlier components are still resolved.
Fd OpenFolder(const std::string& path) {
  return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd OpenFolderAt(int dirfd, const char* name) {
  return Fd(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

std::string NewUuidText() { return orb::NewUuidText(); }

// A path ending in "/" gives an empty text: "a/b/" becomes "", while "a/b" becomes "b".
std::string LastPathComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsAcceptablePictureName(std::string_view name) { return IsSafeName(name) && orb::IsValidUtf8(name); }

// The fallback has a fixed ".png" ending whatever the peer's name ended in, and a new UUID on each
// call, so the caller must keep the result to find the file again.
std::string LocalPictureName(std::string_view peerName) {
  if (IsAcceptablePictureName(peerName)) return std::string(peerName);
  return NewUuidText() + ".png";
}

// Cuts at the first "/", since a resource may itself contain one: "Ann@Host/Phone/2" becomes
// "ann@host". Bytes outside A-Z, UTF-8 sequences included, stay as they are, independent of the
// locale.
std::string BareJid(std::string_view jid) {
  const size_t slash = jid.find('/');
  std::string bare(slash == std::string_view::npos ? jid : jid.substr(0, slash));
  for (char& c : bare) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return bare;
}

// The steps run against two open folder descriptors, so the source check, the month folder and the
// rename all refer to the same folder even if `folder` is renamed meanwhile. A failure after
// mkdirat leaves the new month folder in place.
bool MovePictureIntoMonth(const std::string& folder, const std::string& sourceName, const std::string& month,
                          const std::string& destName, std::string* error) {
  if (!IsSafeName(sourceName) || !IsSafeName(month) || !IsSafeName(destName)) {
    SetError(error, "refused name");
    return false;
  }
  const Fd dir = OpenFolder(folder);
  if (!dir.ok()) {
    SetError(error, Reason("open folder", errno));
    return false;
  }
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW describes a link itself, so the S_ISREG test below turns down a link even
  // when it points to a regular file.
  if (::fstatat(dir.get(), sourceName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    SetError(error, Reason("source", errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, "source is not a regular file");
    return false;
  }
  bool made = false;
  // Creating first and accepting EEXIST avoids a gap between a test and the creation. EEXIST also
  // comes for a file or a link of that name; OpenFolderAt then refuses it.
  if (::mkdirat(dir.get(), month.c_str(), 0700) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    SetError(error, Reason("month folder", errno));
    return false;
  }
  const Fd monthDir = OpenFolderAt(dir.get(), month.c_str());
  if (!monthDir.ok()) {
    SetError(error, Reason("open month folder", errno));
    return false;
  }
  // The umask can take bits away from the mode given to mkdirat, so the mode is set again, but
  // only on a folder made by this call; an existing one keeps its mode.
  if (made) (void)::fchmod(monthDir.get(), 0700);
  // RENAME_NOREPLACE makes the test for an existing destination part of the rename itself, so two
  // moves to one name cannot both succeed; the later one fails with EEXIST.
  if (::renameat2(dir.get(), sourceName.c_str(), monthDir.get(), destName.c_str(), RENAME_NOREPLACE) != 0) {
    SetError(error, Reason("rename", errno));
    return false;
  }
  return true;
}

bool RemovePictureInFolder(const std::string& folder, const std::string& name, std::string* error) {
  if (!IsSafeName(name)) {
    SetError(error, "refused name");
    return false;
  }
  const Fd dir = OpenFolder(folder);
  if (!dir.ok()) {
    SetError(error, Reason("open folder", errno));
    return false;
  }
  // With flags 0 unlinkat refuses folders; AT_REMOVEDIR would be needed for those.
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0) {
    SetError(error, Reason("remove", errno));
    return false;
  }
  return true;
}

namespace {

// One object is shared by the whole recursion, so `seen` counts entries across all folders and
// maxEntries bounds the entire search. `name` is a reference and must outlive the search.
struct Search {
  const std::string& name;
  SearchLimits limits;
  size_t seen = 0;
};

// Looks through the folder `fd` (taken over and closed) at `level` (1 for
// the root's entries); the path below the root of the first match.
std::optional<std::string> SearchFolder(int fd, const std::string& prefix, int level, Search& s, int* err) {
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    // errno is saved before close(), which may change it. fdopendir has not taken the descriptor
    // when it fails, so it must be closed here.
    if (err != nullptr) *err = errno;
    ::close(fd);
    return std::nullopt;
  }
  // The names are collected before any descent, because readdir gives no fixed order and the sort
  // makes the first match repeatable.
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // At the limit reading stops, but names already collected are still checked, so a match among
    // them is found.
    if (s.seen >= s.limits.maxEntries) break;
    ++s.seen;
    names.emplace_back(e->d_name);
  }
  std::sort(names.begin(), names.end());
  std::optional<std::string> found;
  for (const std::string& entry : names) {
    struct stat st {};
    // An entry that vanished or cannot be examined is passed over and the search goes on.
    if (::fstatat(::dirfd(d), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && entry == s.name) {
      found = prefix + entry;
      break;
    }
    // With maxDepth 8, a folder met at level 8 is not opened. Each level keeps its own folder open
    // during the descent, so this also bounds the open descriptors.
    if (S_ISDIR(st.st_mode) && level < s.limits.maxDepth) {
      const int sub = ::openat(::dirfd(d), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      // The callee owns `sub` from here on. The null `err` means an unreadable subfolder counts as
      // one without a match; only the root reports a reason.
      found = SearchFolder(sub, prefix + entry + "/", level + 1, s, nullptr);
      if (found) break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::optional<std::string> FindFileByName(const std::string& root, const std::string& name, std::string* error,
                                          SearchLimits limits) {
  // Such a name can never equal a directory entry that is searched, so nothing is opened and
  // `error` stays untouched.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, Reason(root.c_str(), errno));
    return std::nullopt;
  }
  Search s{name, limits};
  int err = 0;
  std::optional<std::string> found = SearchFolder(fd, "", 1, s, &err);
  if (err != 0) SetError(error, Reason(root.c_str(), err));
  return found;
}

// ---------------------------------------------------------------- announced pictures

void AddAnnouncement(std::vector<ChatPictureAnnouncement>& list, ChatPictureAnnouncement announcement,
                     std::vector<uint32_t>* left) {
  // Repeats go before the size check, so a repeat in a full list pushes nobody out: 256 entries
  // drop to 255, and the new one makes 256 again, now as the youngest.
  for (auto it = list.begin(); it != list.end();) {
    if (it->sender == announcement.sender && it->member == announcement.member && it->name == announcement.name) {
      if (left != nullptr) left->push_back(it->contextId);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  // Room is made before the push, hence >= : a list of 256 loses its front entry, and the push
  // brings it back to exactly kMaxAnnouncements.
  while (list.size() >= kMaxAnnouncements) {
    if (left != nullptr) left->push_back(list.front().contextId);
    list.erase(list.begin());
  }
  list.push_back(std::move(announcement));
}

std::optional<ChatPictureAnnouncement> TakeAnnouncement(std::vector<ChatPictureAnnouncement>& list,
                                                        std::string_view sender, std::string_view member,
                                                        std::string_view name) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->sender == sender && it->member == member && it->name == name) {
      // The entry is moved out before erase(), which would destroy it; once taken, the same
      // announcement cannot be matched a second time.
      ChatPictureAnnouncement out = std::move(*it);
      list.erase(it);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace orb::chatpictures
