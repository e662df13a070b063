// FeedbackModel: the feedback text to the platform with an archive of the
// logs (4157 answers); the archives are made on the model's queue.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/apirecords.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/settings/modifypasswordmodel.h"

namespace orb {

namespace feedback_local {

constexpr uint32_t kLogDirectoryType = 3;
constexpr uint32_t kLogDirectoryMostBytes = 128;
constexpr int kTreeMostDepth = 16;

CConfigCtrl* feedbackConfigCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetConfigCtrl() : nullptr; }

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A zip written to a temporary file (0600) beside its path and renamed over
// it at the end, so an earlier archive of that name is replaced whole or
// not at all. Nothing it reads follows a link: the tree is walked through
// directory descriptors, every name looked at with AT_SYMLINK_NOFOLLOW and
// opened with O_NOFOLLOW; only folders and regular files go in.
class FeedbackZip {
 public:
  explicit FeedbackZip(std::string path) : path_(std::move(path)) {}
  ~FeedbackZip() { abandon(); }
  FeedbackZip(const FeedbackZip&) = delete;
  FeedbackZip& operator=(const FeedbackZip&) = delete;

  bool open() {
    tmp_ = path_ + ".XXXXXX";
    fd_ = mkostemp(tmp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      tmp_.clear();
      return false;
    }
    (void)fchmod(fd_, 0600);
    a_ = archive_write_new();
    if (a_ == nullptr || archive_write_set_format_zip(a_) != ARCHIVE_OK ||
        archive_write_open_fd(a_, fd_) != ARCHIVE_OK) {
      abandon();
      return false;
    }
    return true;
  }

  // The folders and regular files under the open folder `dir` (which this
  // call closes), named below `prefix`.
  void addTree(int dir, const std::string& prefix, int depth) {
    DIR* d = fdopendir(dir);
    if (d == nullptr) {
      close(dir);
      return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const int fd = dirfd(d);
    for (const std::string& name : names) {
      if (failed_) break;
      struct stat st {};
      if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (depth >= kTreeMostDepth) continue;
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        addFolderEntry(prefix + name + "/", st);
        addTree(sub, prefix + name + "/", depth + 1);
      } else if (S_ISREG(st.st_mode)) {
        addFile(fd, name, prefix + name);
      }
    }
    closedir(d);
  }

  // The regular file `name` in the folder `dir` as the entry `entryName`;
  // a file that is gone, unreadable or no regular file is left out.
  void addFile(int dir, const std::string& name, const std::string& entryName) {
    int in = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return;
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
      closeFd(in);
      return;
    }
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, entryName.c_str());
    archive_entry_set_size(entry, st.st_size);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, st.st_mtime, 0);
    const bool headed = archive_write_header(a_, entry) == ARCHIVE_OK;
    archive_entry_free(entry);
    if (!headed) {
      failed_ = true;
      closeFd(in);
      return;
    }
    // A log the stack is writing may grow or shrink meanwhile: the entry
    // holds the size it had, the bytes read up to it (zeros for what went).
    std::vector<char> buf(64 * 1024);
    off_t left = st.st_size;
    while (left > 0 && !failed_) {
      const size_t want = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(buf.size())));
      ssize_t n = read(in, buf.data(), want);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(want), 0);
        n = static_cast<ssize_t>(want);
      }
      if (archive_write_data(a_, buf.data(), static_cast<size_t>(n)) != n) failed_ = true;
      left -= n;
    }
    closeFd(in);
    if (!failed_) ++count_;
  }

  size_t count() const { return count_; }

  // Finishes, syncs and renames the archive over its path.
  bool commit() {
    if (a_ == nullptr || failed_) {
      abandon();
      return false;
    }
    const bool closed = archive_write_close(a_) == ARCHIVE_OK;
    archive_write_free(a_);
    a_ = nullptr;
    const bool synced = closed && fsync(fd_) == 0;
    closeFd(fd_);
    if (!synced || rename(tmp_.c_str(), path_.c_str()) != 0) {
      abandon();
      return false;
    }
    tmp_.clear();
    return true;
  }

 private:
  void addFolderEntry(const std::string& entryName, const struct stat& st) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, entryName.c_str());
    archive_entry_set_filetype(entry, AE_IFDIR);
    archive_entry_set_perm(entry, 0755);
    archive_entry_set_mtime(entry, st.st_mtime, 0);
    if (archive_write_header(a_, entry) != ARCHIVE_OK) failed_ = true;
    archive_entry_free(entry);
  }

  void abandon() {
    if (a_ != nullptr) {
      archive_write_free(a_);
      a_ = nullptr;
    }
    closeFd(fd_);
    if (!tmp_.empty()) {
      (void)unlink(tmp_.c_str());
      tmp_.clear();
    }
  }

  std::string path_;
  std::string tmp_;
  int fd_ = -1;
  archive* a_ = nullptr;
  bool failed_ = false;
  size_t count_ = 0;
};

// A removed archive of an earlier feedback (a folder in its place stays).
void removeStale(const std::string& path) { (void)unlink(path.c_str()); }

// The contents of the folder `dir` into the archive at `zipPath`; no folder
// there (or a link in its place): no archive, an earlier one removed.
bool zipFolderContents(const std::string& dir, const std::string& zipPath) {
  const int top = dir.empty() ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) {
    removeStale(zipPath);
    return false;
  }
  FeedbackZip zip(zipPath);
  if (!zip.open()) {
    close(top);
    removeStale(zipPath);
    return false;
  }
  zip.addTree(top, "", 0);
  if (!zip.commit()) {
    removeStale(zipPath);
    return false;
  }
  return true;
}

// The files (those that are there) under their base names into `zipPath`.
bool zipFilesInFolder(const std::string& folder, const std::vector<std::string>& names, const std::string& zipPath) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  FeedbackZip zip(zipPath);
  bool ok = zip.open();
  if (ok) {
    for (const std::string& name : names) zip.addFile(dir, name, name);
    ok = zip.commit();
  }
  close(dir);
  if (!ok) removeStale(zipPath);
  return ok;
}

// The stack's log folder (without its trailing slash), empty when unknown.
std::string stackLogDirectory() {
  char buf[kLogDirectoryMostBytes] = {};
  CConfigCtrl* config = feedbackConfigCtrl();
  if (config == nullptr || config->GetMtSysDirPath(kLogDirectoryType, buf, sizeof buf, 1) != 1) return {};
  std::string dir(buf, strnlen(buf, sizeof buf));
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace feedback_local

struct FeedbackModel::State {
  ModelQueue queue{"com.quorvan.orb.FeedbackModelQueue"};
  std::mutex blockLock;
  ResultBlock block;
  bool registered = false;
};

FeedbackModel::FeedbackModel() : state_(std::make_unique<State>()) {}

FeedbackModel::~FeedbackModel() {
  if (state_->registered) UnregisterEventObserver(kFeedbackResultEvent, this);
}

std::shared_ptr<FeedbackModel> FeedbackModel::create() {
  std::shared_ptr<FeedbackModel> model(new FeedbackModel());
  std::weak_ptr<FeedbackModel> weak = model;
  RegisterEventObserver(kFeedbackResultEvent, model.get(), [weak](const Note& note) {
    auto self = weak.lock();
    if (!self) return;
    self->state_->queue.run([weak, note] {
      if (auto later = weak.lock()) later->createTerminalFeedbackResult(note);
    });
  });
  model->state_->registered = true;
  return model;
}

void FeedbackModel::createTerminalFeedback(const std::string& text, bool isUploadLogs) {
  std::weak_ptr<FeedbackModel> weak = weak_from_this();
  state_->queue.run([weak, text, isUploadLogs] {
    if (auto self = weak.lock()) self->sendFeedback(text, isUploadLogs);
  });
}

void FeedbackModel::sendFeedback(const std::string& text, bool isUploadLogs) {
  std::unique_ptr<TMTFeedbackParam_Api> record = apirecords::zeroedRecord<TMTFeedbackParam_Api>();
  // Cut before a character that would not fit whole, its zero kept.
  apirecords::copyField(record->achContent, text, kTextFieldBytes - 1);
  record->bUploadLog = isUploadLogs ? 1 : 0;
  if (isUploadLogs) {
    const std::string folder = ConfigFileController::configFilePathInApplicationSupport();
    const std::string mtLog = ConfigFileController::dataFilePathInApplicationSupport("MtLog.zip");
    const std::string rtcLog = folder + "/RtcLog.zip";
    const std::string log = folder + "/Log.zip";
    // Whether these two were made does not matter here: Log.zip holds those that were.
    (void)feedback_local::zipFolderContents(feedback_local::stackLogDirectory(), mtLog);
    (void)feedback_local::zipFolderContents(folder + "/RtcLog", rtcLog);
    if (!feedback_local::zipFilesInFolder(folder, {"MtLog.zip", "RtcLog.zip"}, log)) {
      ConsoleLog("terminalFeedback: createZipFileAtPath fail");
      report(false);
      return;
    }
    if (log.size() > kPathMostBytes) {
      // A cut path would name another file.
      ConsoleLog("terminalFeedback: the archive's path is longer than 256 bytes");
      report(false);
      return;
    }
    apirecords::copyField(record->achFilePath, log, kPathMostBytes);
  }
  uint32_t sent = 1;
  if (CConfigCtrl* config = feedback_local::feedbackConfigCtrl())
    sent = config->CreateTerminalFeedbackReq(record.get());
  if (sent != 0) {
    // No answer can come for a request that never left.
    ConsoleLog(apirecords::format("createTerminalFeedback: not sent=%u", sent));
    report(false);
  }
}

void FeedbackModel::createTerminalFeedbackResult(const Note& note) {
  ConsoleLog("createTerminalFeedbackResult");
  CreateTerFeedbackResult_Api result;
  (void)apirecords::readRecord(note, "CreateTerFeedbackResult_Api", &result, "createTerminalFeedbackResult");
  const bool success = result.bSuccess != 0;
  if (success) {
    ConsoleLog("createTerminalFeedback:success");
  } else {
    ConsoleLog(apirecords::format("createTerminalFeedback:failed=%d", static_cast<int>(result.dwErrorCode)));
  }
  report(success);
}

void FeedbackModel::report(bool success) {
  ResultBlock block;
  {
    std::lock_guard<std::mutex> hold(state_->blockLock);
    block = state_->block;
  }
  if (block) block(success);
}

void FeedbackModel::setFeedbackResultBlock(ResultBlock block) {
  std::lock_guard<std::mutex> hold(state_->blockLock);
  state_->block = std::move(block);
}

bool FeedbackModel::waitIdle() const { return state_->queue.waitIdle(); }

}  // namespace orb
