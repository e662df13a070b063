// UpgradeInstaller: the signature check of a downloaded package, its unpack
// into a new version folder and the switch of `current`, on a worker queue.
// Nothing of the package runs: it is only verified, read and written out.
#include "orb/settings/upgradeinstaller.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <ftw.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/safename.h"
#include "orb/settings/upgrademodel.h"

namespace orb {

namespace upgradeinstaller_local {

constexpr char kPackageExtension[] = ".orbpkg";
constexpr char kSignatureSuffix[] = ".sig";
constexpr char kUnfinishedSuffix[] = "_CACHE";
constexpr char kKeySetting[] = "UpgradePublicKey";
constexpr char kRootSetting[] = "UpgradeInstallRoot";
constexpr size_t kSignatureBytes = 64;
constexpr size_t kMaxVersionBytes = 64;
// The stack's module lists in the download folder: the version's, and the
// one before it.
constexpr char kModuleList[] = "version.xml";
constexpr char kPreviousModuleList[] = "version.bak.xml";

std::mutex g_launcherLock;
UpgradeInstaller::Launcher g_launcher;

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::shared_ptr<mtc::platform::DispatchQueue> workerQueue() {
  static const std::shared_ptr<mtc::platform::DispatchQueue> queue =
      mtc::platform::DispatchQueue::serial("com.quorvan.orb.UpgradeInstaller");
  return queue;
}

// lstat: something (not followed) lies there.
bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int removeOne(const char* path, const struct stat*, int, struct FTW*) {
  (void)::remove(path);
  return 0;
}

// Removes a tree without following any link in it.
void removeTree(const std::string& path) {
  if (!present(path)) return;
  (void)::nftw(path.c_str(), &removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

void fsyncPath(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// A version text usable as one folder name.
bool safeVersionName(const std::string& id) {
  if (id.empty() || id.size() > kMaxVersionBytes || id == "." || id == "..") return false;
  for (unsigned char c : id) {
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  }
  return true;
}

// The package's bytes in a private read-only mapping: read once from the
// file, so that the bytes unpacked are the bytes whose signature was checked
// (a file mapped directly would show a later write to it, and a file cut
// short would fault on its missing pages).
class MappedFile {
 public:
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  // Empty when it maps, else why not.
  std::string map(const std::string& path, uint64_t most) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "the package cannot be opened";
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      why = "the package is no regular file";
    } else if (st.st_size <= 0 || uint64_t(st.st_size) > most) {
      why = "the package's size is out of bounds";
    } else {
      why = copy(fd, size_t(st.st_size));
    }
    ::close(fd);
    return why;
  }
  std::span<const uint8_t> bytes() const { return {static_cast<const uint8_t*>(data_), size_}; }

 private:
  std::string copy(int fd, size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return "the package cannot be mapped";
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, static_cast<char*>(p) + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got != size || ::mprotect(p, size, PROT_READ) != 0) {
      ::munmap(p, size);
      return "the package cannot be read";
    }
    data_ = p;
    size_ = size;
    return {};
  }

  void* data_ = nullptr;
  size_t size_ = 0;
};

// Reads a small regular file (not through a link); nullopt otherwise.
std::optional<std::string> readSmallFile(const std::string& path, size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= most) {
    std::string text(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got == text.size()) out = std::move(text);
  }
  ::close(fd);
  return out;
}

// The detached signature by the PEM key over the bytes.
std::string verifySignature(const std::string& pem, const std::string& signature, std::span<const uint8_t> bytes) {
  BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
  if (bio == nullptr) return "the upgrade key cannot be read";
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (key == nullptr) return "the upgrade key cannot be read";
  std::string why;
  if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
    why = "the upgrade key is no Ed25519 key";
  } else {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     bytes.data(), bytes.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) why = "the signature does not match";
  }
  EVP_PKEY_free(key);
  return why;
}

// Where the checked entries go: nothing (a check only) or a folder.
class TreeWriter {
 public:
  explicit TreeWriter(std::string top) : top_(std::move(top)) {}
  virtual ~TreeWriter() = default;
  // Empty when made.
  virtual std::string folder(const std::string& path) {
    std::string at = top_;
    size_t from = 0;
    while (from <= path.size()) {
      const size_t slash = path.find('/', from);
      const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      at += "/" + part;
      if (::mkdir(at.c_str(), 0755) == 0) {
        (void)::chmod(at.c_str(), 0755);
        made_.push_back(at);
      } else {
        struct stat st {};
        if (errno != EEXIST || ::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
          return "a folder cannot be made: " + path;
        }
      }
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    return {};
  }
  // Opens a new file (its folders made); -1 when it cannot.
  virtual int open(const std::string& path, uint32_t mode) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !folder(path.substr(0, slash)).empty()) return -1;
    const std::string full = top_ + "/" + path;
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) (void)::fchmod(fd, mode);
    return fd;
  }
  // The file's next bytes; false when they cannot be written.
  virtual bool write(int fd, const char* data, size_t size) {
    size_t off = 0;
    while (off < size) {
      const ssize_t w = ::write(fd, data + off, size - off);
      if (w <= 0) {
        if (w < 0 && errno == EINTR) continue;
        return false;
      }
      off += size_t(w);
    }
    return true;
  }
  // The file's end (then closed); false when it failed.
  virtual bool finish(int fd) {
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  }
  // Every folder made, deepest first, then the top.
  void syncFolders() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) fsyncPath(*it, true);
    fsyncPath(top_, true);
  }

 protected:
  const std::string& top() const { return top_; }

 private:
  std::string top_;
  std::vector<std::string> made_;
};

// Reads the archive from the bytes; each entry checked, then written
// through the writer (when there is one). Empty when all went well.
// An installed tree checked against the package's entries: every folder
// is a folder there, every file a regular file (no link) of the entry's
// mode holding the entry's bytes and no more. What the package did not
// hold (a file, a link, anything but a folder) is found by the walk after.
class TreeComparer : public TreeWriter {
 public:
  explicit TreeComparer(std::string top) : TreeWriter(std::move(top)) {}

  std::string folder(const std::string& path) override {
    struct stat st {};
    if (::lstat((top() + "/" + path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return note("a folder is missing: " + path);
    }
    return {};
  }
  int open(const std::string& path, uint32_t mode) override {
    const int fd = ::open((top() + "/" + path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      (void)note("a file is missing: " + path);
      return -1;
    }
    if ((st.st_mode & 07777) != mode) {
      ::close(fd);
      (void)note("a file's mode was changed: " + path);
      return -1;
    }
    current_ = path;
    files_.insert(path);
    return fd;
  }
  bool write(int fd, const char* data, size_t size) override {
    buffer_.resize(size);
    if (!readFully(fd, buffer_.data(), size) || std::memcmp(buffer_.data(), data, size) != 0) {
      (void)note("a file differs from the package: " + current_);
      return false;
    }
    return true;
  }
  bool finish(int fd) override {
    char more = 0;
    const bool atEnd = ::read(fd, &more, 1) == 0;
    ::close(fd);
    if (!atEnd) (void)note("a file differs from the package: " + current_);
    return atEnd;
  }

  // The first difference found; empty when none.
  const std::string& difference() const { return difference_; }
  // After the unpack: the first thing under the top that is no folder and
  // no file of the package (empty when there is none).
  std::string extraEntry() const {
    std::string extra;
    std::vector<std::string> stack{""};
    while (!stack.empty() && extra.empty()) {
      const std::string rel = stack.back();
      stack.pop_back();
      std::error_code ec;
      for (std::filesystem::directory_iterator it(top() + (rel.empty() ? "" : "/" + rel), ec), end; !ec && it != end;
           it.increment(ec)) {
        const std::string name = (rel.empty() ? "" : rel + "/") + it->path().filename().string();
        const std::filesystem::file_status st = it->symlink_status(ec);
        if (std::filesystem::is_directory(st)) {
          stack.push_back(name);
        } else if (!std::filesystem::is_regular_file(st) || files_.count(name) == 0) {
          extra = name;
          break;
        }
      }
      if (ec && extra.empty()) extra = rel.empty() ? "." : rel;
    }
    return extra;
  }

 private:
  static bool readFully(int fd, char* out, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, out + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += size_t(n);
    }
    return true;
  }
  std::string note(std::string why) {
    if (difference_.empty()) difference_ = why;
    return why;
  }

  std::string current_;
  std::set<std::string> files_;
  std::vector<char> buffer_;
  std::string difference_;
};

std::string unpack(std::span<const uint8_t> bytes, TreeWriter* writer, const UpgradeInstaller::Progress& progress) {
  archive* a = archive_read_new();
  if (a == nullptr) return "the archive reader cannot be made";
  (void)archive_read_support_filter_xz(a);
  (void)archive_read_support_format_tar(a);
  std::string why;
  if (archive_read_open_memory2(a, bytes.data(), bytes.size(), 64 * 1024) != ARCHIVE_OK) {
    why = "the package is no archive";
  }
  uint32_t entries = 0;
  uint64_t total = 0;
  uint32_t lastPercent = 0;
  std::vector<char> buffer(64 * 1024);
  auto report = [&] {
    if (!progress || bytes.empty()) return;
    const int64_t read = archive_filter_bytes(a, -1);
    uint32_t percent = read <= 0 ? 0 : uint32_t(std::min<uint64_t>(99, uint64_t(read) * 100 / bytes.size()));
    if (percent > lastPercent) {
      lastPercent = percent;
      progress(percent);
    }
  };
  while (why.empty()) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {
      why = "the archive cannot be read";
      break;
    }
    if (++entries > UpgradeInstaller::kMaxEntries) {
      why = "too many entries";
      break;
    }
    UpgradeInstaller::EntryFacts facts;
    facts.name = archive_entry_pathname(entry);
    facts.fileType = uint32_t(archive_entry_filetype(entry));
    facts.hardLink = archive_entry_hardlink(entry) != nullptr;
    facts.symLink = archive_entry_symlink(entry) != nullptr;
    facts.sizeKnown = archive_entry_size_is_set(entry) != 0;
    facts.size = archive_entry_size(entry);
    facts.permissions = uint32_t(archive_entry_perm(entry));
    const UpgradeInstaller::EntryCheck check = UpgradeInstaller::checkArchiveEntry(facts);
    using Kind = UpgradeInstaller::EntryCheck::Kind;
    if (check.kind == Kind::kRefused) {
      why = check.why;
      break;
    }
    if (check.kind == Kind::kFile) {
      total += uint64_t(facts.size);
      if (total > UpgradeInstaller::kMaxUnpackedBytes) {
        why = "the unpacked size is too large";
        break;
      }
    }
    if (writer == nullptr || check.kind == Kind::kSkipped) {
      (void)archive_read_data_skip(a);
      report();
      continue;
    }
    if (check.kind == Kind::kDirectory) {
      why = writer->folder(check.path);
      report();
      continue;
    }
    const int fd = writer->open(check.path, check.mode);
    if (fd < 0) {
      why = "a file cannot be written: " + check.path;
      break;
    }
    uint64_t written = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) {
        why = "the archive cannot be read";
        break;
      }
      written += uint64_t(n);
      if (written > uint64_t(facts.size)) {
        why = "an entry is longer than it says";
        break;
      }
      if (!writer->write(fd, buffer.data(), size_t(n))) {
        why = "a file cannot be written: " + check.path;
        break;
      }
      report();
    }
    if (!writer->finish(fd) && why.empty()) why = "a file cannot be written: " + check.path;
    report();
  }
  archive_read_free(a);
  return why;
}

void removePackage(const std::string& package) {
  (void)::unlink(package.c_str());
  (void)::unlink((package + kSignatureSuffix).c_str());
}

// After a failed install the download folder forgets the version: its
// module list goes back to the one before (or goes), so that the next
// download fetches the package again instead of finding the list current.
void forgetDownloadedVersion(const std::string& package) {
  const size_t slash = package.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = package.substr(0, slash);
  const std::string list = folder + "/" + kModuleList;
  const std::string previous = folder + "/" + kPreviousModuleList;
  struct stat st {};
  if (::lstat(previous.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::rename(previous.c_str(), list.c_str());
  } else {
    (void)::unlink(list.c_str());
  }
}

UpgradeInstaller::Result failed(std::string why) {
  UpgradeInstaller::Result r;
  r.outcome = UpgradeInstaller::Outcome::kFailed;
  r.code = UpgradeModel::kInstallFailed;
  r.detail = std::move(why);
  return r;
}

// A failure after the download: the package and its signature removed, the
// version forgotten.
UpgradeInstaller::Result dropDownload(const std::string& package, std::string why) {
  removePackage(package);
  forgetDownloadedVersion(package);
  return failed(std::move(why));
}

// Writes the bytes to path (a new file renamed over the old one), 0644.
bool writeWhole(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string next = path + ".next";
  (void)::unlink(next.c_str());
  const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0644);
  size_t off = 0;
  bool ok = true;
  while (ok && off < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) off += size_t(w);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  ok = ok && ::rename(next.c_str(), path.c_str()) == 0;
  if (!ok) (void)::unlink(next.c_str());
  return ok;
}

// <version folder>.orbpkg and its ".sig": the bytes whose signature was
// checked, and that signature.
bool keepPackage(const std::string& target, std::span<const uint8_t> bytes, const std::string& signature) {
  const auto* sig = reinterpret_cast<const uint8_t*>(signature.data());
  return writeWhole(target + kPackageExtension, bytes) &&
         writeWhole(target + kPackageExtension + kSignatureSuffix, {sig, signature.size()});
}

UpgradeInstaller::Result installNow(const std::string& package, const std::string& versionId,
                                    const UpgradeInstaller::Progress& progress) {
  // 1. The key: without one the package is kept as it is, never opened.
  const std::optional<PlistValue> keyValue = ConfigFileController::getSystemSettingPathValueWithKey(kKeySetting);
  const std::string pem = keyValue ? keyValue->stringValue() : std::string();
  if (pem.empty()) {
    UpgradeInstaller::Result kept;
    kept.outcome = UpgradeInstaller::Outcome::kKeptWithoutKey;
    kept.detail = package;
    ConsoleLog("installKept: " + package);
    return kept;
  }
  if (!endsWith(package, kPackageExtension)) return failed("no package: " + package);
  if (present(package + kUnfinishedSuffix)) {
    // The stack is still writing: its list stays.
    removePackage(package);
    return failed("the download has not finished");
  }
  // 2. The signature over the whole file, before any byte of it is read.
  const std::optional<std::string> signature = readSmallFile(package + kSignatureSuffix, kSignatureBytes);
  if (!signature || signature->size() != kSignatureBytes) {
    return dropDownload(package, "the package has no signature");
  }
  MappedFile file;
  std::string why = file.map(package, UpgradeInstaller::kMaxPackageBytes);
  if (why.empty()) why = verifySignature(pem, *signature, file.bytes());
  if (!why.empty()) {
    return dropDownload(package, why);
  }
  if (progress) progress(0);
  // Only a newer version, under a name that is one folder (an empty
  // version: the one the package's VERSION names).
  const std::string running = OrbModel::getMtAppVersion();
  const bool named = !versionId.empty();
  if (named && (!safeVersionName(versionId) || compareVersionTexts(versionId, running) <= 0)) {
    return dropDownload(package, "the version is not newer than the running one");
  }
  // 3. The unpack into <root>/versions/<id>.partial.
  const std::string root = UpgradeInstaller::installRoot();
  const std::string versions = root + "/versions";
  std::error_code ec;
  std::filesystem::create_directories(versions, ec);
  const std::string partial = versions + "/" + (named ? versionId : std::string(".unnamed")) + ".partial";
  removeTree(partial);
  if (::mkdir(partial.c_str(), 0755) != 0) {
    return dropDownload(package, "the version folder cannot be made");
  }
  // 0755 whatever the umask, as every folder below it.
  (void)::chmod(partial.c_str(), 0755);
  TreeWriter writer(partial);
  why = unpack(file.bytes(), &writer, progress);
  // 4. Its VERSION names the version.
  std::string version = versionId;
  if (why.empty()) {
    std::optional<std::string> text = readSmallFile(partial + "/VERSION", kMaxVersionBytes + 2);
    while (text && !text->empty() && std::isspace(static_cast<unsigned char>(text->back()))) text->pop_back();
    if (!named && text) version = *text;
    if (!text || *text != version) {
      why = "the package's VERSION is not " + version;
    } else if (!safeVersionName(version) || compareVersionTexts(version, running) <= 0) {
      why = "the version is not newer than the running one";
    }
  }
  // 5. Written through, moved into place, `current` switched.
  const std::string target = versions + "/" + version;
  // A folder of that version from an earlier install stays aside until
  // `current` is switched (it may be what `current` names now).
  const std::string aside = target + ".old";
  bool setAside = false;
  if (why.empty()) {
    writer.syncFolders();
    removeTree(aside);
    if (present(target)) {
      setAside = ::rename(target.c_str(), aside.c_str()) == 0;
      if (!setAside) why = "the version folder cannot be moved into place";
    }
  }
  if (why.empty() && ::rename(partial.c_str(), target.c_str()) != 0) {
    why = "the version folder cannot be moved into place";
  }
  // The verified package and its signature stay beside the folder: each
  // start checks the folder against them before it runs anything of it.
  if (why.empty() && !keepPackage(target, file.bytes(), *signature)) {
    removeTree(target);
    why = "the package cannot be kept beside its version";
  }
  if (why.empty()) {
    fsyncPath(versions, true);
    const std::string next = root + "/.current.next";
    (void)::unlink(next.c_str());
    if (::symlink(("versions/" + version).c_str(), next.c_str()) != 0 ||
        ::rename(next.c_str(), (root + "/current").c_str()) != 0) {
      (void)::unlink(next.c_str());
      removeTree(target);
      (void)::unlink((target + kPackageExtension).c_str());
      (void)::unlink((target + kPackageExtension + kSignatureSuffix).c_str());
      why = "the current version cannot be switched";
    } else {
      fsyncPath(root, true);
    }
  }
  if (setAside) {
    if (why.empty()) {
      removeTree(aside);
    } else if (!present(target)) {
      (void)::rename(aside.c_str(), target.c_str());
    }
  }
  if (!why.empty()) {
    removeTree(partial);
    return dropDownload(package, why);
  }
  removePackage(package);
  if (progress) progress(100);
  UpgradeInstaller::Result done;
  done.outcome = UpgradeInstaller::Outcome::kInstalled;
  done.detail = target;
  return done;
}

}  // namespace upgradeinstaller_local

UpgradeInstaller::Scan UpgradeInstaller::scanUpdateFolder(const std::string& folder) {
  using namespace upgradeinstaller_local;
  Scan scan;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    ConsoleLog("checkDownloadDirectory: " + ec.message());
    return scan;
  }
  std::string package;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (endsWith(name, std::string(kPackageExtension) + kUnfinishedSuffix)) {
      scan.unfinished = true;
    } else if (endsWith(name, kPackageExtension) && it->is_regular_file(ec) && !it->is_symlink(ec)) {
      // The newest by its version's numbers (V6.1.0.10 above V6.1.0.9);
      // names equal but for case by their text, whatever the folder's order.
      const int newer = package.empty() ? 1 : compareVersionTexts(name, package);
      if (newer > 0 || (newer == 0 && name > package)) package = name;
    }
  }
  if (!package.empty() && !scan.unfinished) scan.package = folder + "/" + package;
  return scan;
}

std::string UpgradeInstaller::installRoot() {
  const std::optional<PlistValue> value =
      ConfigFileController::getSystemSettingPathValueWithKey(upgradeinstaller_local::kRootSetting);
  const std::string set = value ? value->stringValue() : std::string();
  if (!set.empty() && set.front() == '/') return set;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/orb/app";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share/orb/app";
}

void UpgradeInstaller::install(const std::string& packagePath, const std::string& versionId, Progress progress,
                               Done done) {
  upgradeinstaller_local::workerQueue()->async([packagePath, versionId, progress, done] {
    const Result result = upgradeinstaller_local::installNow(packagePath, versionId, progress);
    if (done) done(result);
  });
}

UpgradeInstaller::EntryCheck UpgradeInstaller::checkArchiveEntry(const EntryFacts& entry) {
  EntryCheck check;
  if (entry.name == nullptr) {
    check.why = "an entry's name cannot be read";
    return check;
  }
  const std::string_view name(entry.name);
  if (name.size() > kMaxNameBytes) {
    check.why = "an entry's name is too long";
    return check;
  }
  if (!IsValidUtf8(name)) {
    check.why = "an entry's name is no UTF-8";
    return check;
  }
  if (!name.empty() && name.front() == '/') {
    check.why = "an absolute name: " + std::string(name);
    return check;
  }
  std::string path;
  size_t from = 0;
  while (from <= name.size()) {
    const size_t slash = name.find('/', from);
    const std::string_view part =
        name.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    if (part == "..") {
      check.why = "a name leaves the tree: " + std::string(name);
      return check;
    }
    if (!part.empty() && part != ".") {
      if (!path.empty()) path += '/';
      path += part;
    }
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  if (entry.hardLink || entry.symLink) {
    check.why = "a link: " + std::string(name);
    return check;
  }
  if (entry.fileType == S_IFDIR) {
    check.kind = path.empty() ? EntryCheck::Kind::kSkipped : EntryCheck::Kind::kDirectory;
    check.path = std::move(path);
    check.mode = 0755;
    return check;
  }
  if (entry.fileType != S_IFREG) {
    check.why = "no regular file or folder: " + std::string(name);
    return check;
  }
  if (path.empty()) {
    check.why = "a file without a name";
    return check;
  }
  if (!entry.sizeKnown || entry.size < 0 || uint64_t(entry.size) > kMaxUnpackedBytes) {
    check.why = "an entry's size is out of bounds: " + path;
    return check;
  }
  check.kind = EntryCheck::Kind::kFile;
  check.path = std::move(path);
  check.mode = (entry.permissions & 0111) != 0 ? 0755 : 0644;
  return check;
}

std::string UpgradeInstaller::checkArchive(std::span<const uint8_t> bytes) {
  return upgradeinstaller_local::unpack(bytes, nullptr, nullptr);
}

// ---- relaunch

void UpgradeInstaller::setLauncherForTesting(Launcher launcher) {
  std::lock_guard<std::mutex> g(upgradeinstaller_local::g_launcherLock);
  upgradeinstaller_local::g_launcher = std::move(launcher);
}

std::string UpgradeInstaller::relaunchProgram() { return installRoot() + "/current/bin/orb"; }

void UpgradeInstaller::relaunch() {
  const std::string program = relaunchProgram();
  Launcher launcher;
  {
    std::lock_guard<std::mutex> g(upgradeinstaller_local::g_launcherLock);
    launcher = upgradeinstaller_local::g_launcher;
  }
  ConsoleLog("relaunch: " + program);
  if (launcher) {
    launcher(program);
    return;
  }
  if (::access(program.c_str(), X_OK) != 0) {
    ConsoleLog("relaunch: no program at " + program);
    return;
  }
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  ConsoleLog("relaunch: exec failed: " + std::string(std::strerror(errno)));
}

// ---- the start through the launcher

std::string UpgradeInstaller::verifyInstalled(const std::string& version) {
  using namespace upgradeinstaller_local;
  if (!safeVersionName(version)) return "no version folder name: " + version;
  const std::optional<PlistValue> keyValue = ConfigFileController::getSystemSettingPathValueWithKey(kKeySetting);
  const std::string pem = keyValue ? keyValue->stringValue() : std::string();
  if (pem.empty()) return "no upgrade key to check it with";
  const std::string folder = installRoot() + "/versions/" + version;
  // 1. The kept package's signature, over a private copy, before any of
  //    its bytes is read as an archive.
  const std::optional<std::string> signature =
      readSmallFile(folder + kPackageExtension + kSignatureSuffix, kSignatureBytes);
  if (!signature || signature->size() != kSignatureBytes) return "its package's signature is missing";
  MappedFile file;
  std::string why = file.map(folder + kPackageExtension, kMaxPackageBytes);
  if (!why.empty()) return "its package: " + why;
  why = verifySignature(pem, *signature, file.bytes());
  if (!why.empty()) return "its package: " + why;
  // 2. The folder holds exactly the package's tree.
  TreeComparer comparer(folder);
  why = unpack(file.bytes(), &comparer, nullptr);
  if (!comparer.difference().empty()) return comparer.difference();
  if (!why.empty()) return "its package: " + why;
  const std::string extra = comparer.extraEntry();
  if (!extra.empty()) return "a file the package does not hold: " + extra;
  // 3. Its VERSION (checked above as part of the tree) names the folder.
  std::optional<std::string> text = readSmallFile(folder + "/VERSION", kMaxVersionBytes + 2);
  while (text && !text->empty() && std::isspace(static_cast<unsigned char>(text->back()))) text->pop_back();
  if (!text || *text != version) return "its VERSION is not " + version;
  return {};
}

UpgradeInstaller::LaunchChoice UpgradeInstaller::chooseProgram(const std::string& builtProgram,
                                                                const std::string& builtVersion) {
  using namespace upgradeinstaller_local;
  LaunchChoice choice;
  choice.program = builtProgram;
  const std::string root = installRoot();
  char target[512] = {};
  const ssize_t n = ::readlink((root + "/current").c_str(), target, sizeof target - 1);
  if (n <= 0) {
    choice.why = "no version is installed";
    return choice;
  }
  const std::string link(target, size_t(n));
  constexpr std::string_view kPrefix = "versions/";
  const std::string version = link.compare(0, kPrefix.size(), kPrefix) == 0 ? link.substr(kPrefix.size()) : "";
  choice.version = version;
  if (!safeVersionName(version)) {
    choice.refused = true;
    choice.why = "`current` names no version folder: " + link;
    return choice;
  }
  if (compareVersionTexts(version, builtVersion) <= 0) {
    choice.why = "the installed " + version + " is not newer than the built " + builtVersion;
    return choice;
  }
  const std::string why = verifyInstalled(version);
  if (!why.empty()) {
    choice.refused = true;
    choice.why = "the installed " + version + " is refused: " + why;
    return choice;
  }
  // The package's own program, in the folder just checked (not through the
  // link, which could be turned meanwhile).
  choice.program = root + "/versions/" + version + "/bin/orb";
  choice.installed = true;
  return choice;
}

}  // namespace orb
