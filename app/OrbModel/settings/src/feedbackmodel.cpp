// FeedbackModel: the feedback text to the platform with an archive of the
// logs (4157 answers); the archives are made on the model's queue.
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
#include "orb/zipwriter.h"

namespace orb {

namespace feedback_local {

constexpr uint32_t kLogDirectoryType = 3;
constexpr uint32_t kLogDirectoryMostBytes = 128;
constexpr int kTreeMostDepth = 16;

CConfigCtrl* feedbackConfigCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetConfigCtrl() : nullptr; }

// The regular file `name` in the folder `dir` as the entry `entryName`;
// a file that is gone, unreadable or no regular file is left out. Nothing
// read follows a link. A log the stack is writing may grow or shrink
// meanwhile: the entry holds the size it had.
void addFile(ZipFileWriter& zip, int dir, const std::string& name, const std::string& entryName) {
  const int in = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return;
  (void)zip.addFile(in, entryName, 0644, ZipFileWriter::ShortRead::kPadWithZeros);
}

// The folders and regular files under the open folder `dir` (which this
// call closes), named below `prefix`: the tree is walked through directory
// descriptors, every name looked at with AT_SYMLINK_NOFOLLOW and opened with
// O_NOFOLLOW; only folders and regular files go in.
void addTree(ZipFileWriter& zip, int dir, const std::string& prefix, int depth) {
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
    if (zip.failed()) break;
    struct stat st {};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kTreeMostDepth) continue;
      const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      zip.addFolder(prefix + name + "/", st.st_mtime);
      addTree(zip, sub, prefix + name + "/", depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      addFile(zip, fd, name, prefix + name);
    }
  }
  closedir(d);
}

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
  ZipFileWriter zip(zipPath);
  if (!zip.open()) {
    close(top);
    removeStale(zipPath);
    return false;
  }
  addTree(zip, top, "", 0);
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
  ZipFileWriter zip(zipPath);
  bool ok = zip.open();
  if (ok) {
    for (const std::string& name : names) addFile(zip, dir, name, name);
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
    // The service uploads only a file inside the stack's log folder: the
    // archive sent is made there (an earlier one goes first, so that the
    // stack's archive does not hold it).
    const std::string stackLogs = feedback_local::stackLogDirectory();
    if (stackLogs.empty()) {
      ConsoleLog("terminalFeedback: no log folder");
      report(false);
      return;
    }
    const std::string log = stackLogs + "/Log.zip";
    feedback_local::removeStale(log);
    // Whether these two were made does not matter here: Log.zip holds those that were.
    (void)feedback_local::zipFolderContents(stackLogs, mtLog);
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
