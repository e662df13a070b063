// The log record codec and the platform application "FileLog", whose task
// writes the records with log4cplus's rolling file appender.

#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/socketbuffer.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/mdc.h>
#include <log4cplus/spi/filter.h>
#include <log4cplus/spi/loggingevent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "log_filters.h"
#include "mtlog_internal.h"
#include "mtlog/logclient.h"
#include "mtlog/privatelogfile.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/step.h"

namespace mtlog_internal {

// ---------------------------------------------------------------- record codec

namespace {

constexpr size_t kIntSize = 4;

size_t TextSize(const std::string& s) { return kIntSize + s.size(); }

// Bounded reader over received content.
class Reader {
 public:
  Reader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  bool Int(int32_t* out) {
    if (length_ - pos_ < kIntSize) return false;
    const uint8_t* p = data_ + pos_;
    *out = static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
    pos_ += kIntSize;
    return true;
  }
  bool Text(std::string* out) {
    int32_t n = 0;
    if (!Int(&n) || n < 0 || static_cast<size_t>(n) > length_ - pos_) return false;
    out->assign(reinterpret_cast<const char*>(data_ + pos_), static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t pos_ = 0;
};

}  // namespace

bool EncodeRecord(const LogRecord& r, std::string* out) {
  const size_t fixed = TextSize(r.logger) + kIntSize + TextSize(r.context) + kIntSize + TextSize(r.thread) +
                       2 * kIntSize + TextSize(r.file) + kIntSize;
  if (fixed > kMtLogRecordMax) return false;
  const size_t room = kMtLogRecordMax - fixed;
  const std::string message = r.message.size() > room ? r.message.substr(0, room) : r.message;

  log4cplus::helpers::SocketBuffer buf(kMtLogRecordMax);
  buf.appendString(r.logger);
  buf.appendInt(static_cast<unsigned>(r.level));
  buf.appendString(r.context);
  buf.appendString(message);
  buf.appendString(r.thread);
  buf.appendInt(static_cast<unsigned>(r.seconds));
  buf.appendInt(static_cast<unsigned>(r.micros));
  buf.appendString(r.file);
  buf.appendInt(static_cast<unsigned>(r.line));
  out->assign(buf.getBuffer(), buf.getSize());
  return true;
}

bool DecodeRecord(const uint8_t* data, size_t length, LogRecord* out) {
  if (data == nullptr || length > kMtLogRecordMax) return false;
  Reader in(data, length);
  return in.Text(&out->logger) && in.Int(&out->level) && in.Text(&out->context) && in.Text(&out->message) &&
         in.Text(&out->thread) && in.Int(&out->seconds) && in.Int(&out->micros) && in.Text(&out->file) &&
         in.Int(&out->line);
}

// ---------------------------------------------------------------- the file log

namespace {

struct CExtraData {};

// The log holds what the components say about the user's meetings and
// accounts: it is the owner's alone. Missing directories of the path are
// made 0700 and the file 0600, whatever the process's umask; an existing
// file of ours loses any group or other access.
void MakePrivateLogFile(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    const std::string dir = file.substr(0, slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) continue;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;  // log4cplus reports the open
  }
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) != 0) {
    (void)fchmod(fd, st.st_mode & 0700);
  }
  close(fd);
}

// The file made private before log4cplus opens it. Refusing links, nothing
// but a regular file at the name is opened (no link followed, no FIFO waited
// on) and no directory is made; the file is made 0600, an existing one too.
// False when the name is not such a file.
bool PreparePrivateLogFile(const std::string& file, bool refuseLinks) {
  if (!refuseLinks) {
    MakePrivateLogFile(file);
    return true;
  }
  struct stat st {};
  if (lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && (st.st_mode & 0777) != 0600) (void)fchmod(fd, 0600);
  close(fd);
  return regular;
}

// log4cplus's rolling file, whose every (re)open, also the new file after a
// roll-over, goes through PreparePrivateLogFile first (refused: no file).
class CPrivateRollingFileAppender : public log4cplus::RollingFileAppender {
 public:
  CPrivateRollingFileAppender(const std::string& file, long maxSize, int maxBackups, bool refuseLinks)
      : RollingFileAppender(file, maxSize, maxBackups, /*immediateFlush=*/true, /*createDirs=*/!refuseLinks),
        refuseLinks_(refuseLinks) {}

 protected:
  void open(std::ios_base::openmode mode) override {
    if (PreparePrivateLogFile(filename, refuseLinks_)) RollingFileAppender::open(mode);
  }

 private:
  bool refuseLinks_;
};

class CZurFileInstance : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override;
};

// "FileLog": one instance; its task is the only writer of the log file.
class CZurFileLogApp : public zTemplate<CZurFileInstance, 1, CExtraData, 0> {};

struct FileLogState {
  // The file log's own hierarchy (built once, never destroyed: the FileLog
  // task may still write while the process ends).
  log4cplus::Hierarchy* hierarchy = new log4cplus::Hierarchy();
  CZurFileLogApp* app = new CZurFileLogApp();
  std::mutex start_mu;  // serialises FileLogStart
  // Records posted by the file appender and records the task has handled:
  // a stop waits for the second to catch up with the first, so that the
  // last lines before an exit (the reason of a failed start among them)
  // reach the file.
  std::mutex count_mu;
  std::condition_variable handled_cv;
  uint64_t posted = 0;
  uint64_t handled = 0;
};

FileLogState& State() {
  static FileLogState* state = new FileLogState();
  return *state;
}

void CZurFileInstance::InstanceEntry(CMessage* msg) {
  if (msg == nullptr || msg->length > kMtLogRecordMax) return;
  if (msg->event != kMtFileLogEvent) return;
  // Records come from the file appender of this process only; a record
  // posted from another node is not written into our log file.
  if (msg->srcnode != 0) return;
  LogRecord record;
  if (DecodeRecord(msg->content, msg->length, &record)) FileLogWrite(record);
  FileLogState& st = State();
  {
    std::lock_guard lock(st.count_mu);
    ++st.handled;
  }
  st.handled_cv.notify_all();
}

}  // namespace

bool FileLogStart(uint16_t appId, const std::string& file, uint32_t maxSize, uint16_t maxBackups) {
  FileLogState& st = State();
  std::lock_guard lock(st.start_mu);

  log4cplus::SharedAppenderPtr rolling(
      mtLogMakePrivateRollingAppender(file, static_cast<long>(maxSize), maxBackups, /*refuseLinks=*/false).release());
  rolling->setName("FileLogRolling");
  rolling->setLayout(MakeLogLayout());
  rolling->setFilter(log4cplus::spi::FilterPtr(new CDenyDebugLevelFilter()));
  log4cplus::Logger root = st.hierarchy->getRoot();
  root.removeAllAppenders();
  root.addAppender(rolling);

  CApp* running = AppPool::GetApp(appId);
  if (running != nullptr) {
    const bool ours = running == st.app;
    AppPool::PutApp(running);
    if (!ours) {
      ZurPrintf(1, 0, "[CLocalFileAppender]app%u is taken, FileLog not created\n", appId);
      return false;
    }
    return true;
  }
  if (st.app->CreateApp("FileLog", appId, 80, 4096, 204800) != 0) return false;
  // The file's task only writes what others post; a stepping test does not
  // step it, so a flush at the log's stop never waits for the stepper.
  ZurStepRunFree(appId);
  return true;
}

void FileLogNotePosted() {
  FileLogState& st = State();
  std::lock_guard lock(st.count_mu);
  ++st.posted;
}

bool FileLogFlush(uint32_t limitMs) {
  FileLogState& st = State();
  std::unique_lock lock(st.count_mu);
  const uint64_t target = st.posted;
  // Real time, not platform time: this waits for the FileLog task's work,
  // which a test's stopped virtual clock must not hold up for ever.
  return st.handled_cv.wait_for(lock, std::chrono::milliseconds(limitMs),
                                [&] { return st.handled >= target; });
}

void FileLogWrite(const LogRecord& r) {
  if (r.level == log4cplus::DEBUG_LOG_LEVEL) return;  // DEBUG never reaches the file
  log4cplus::spi::InternalLoggingEvent event(
      r.logger, r.level, r.context, log4cplus::MappedDiagnosticContextMap(), r.message, r.thread, r.thread,
      log4cplus::helpers::time_from_parts(r.seconds, r.micros), r.file, r.line, std::string());
  State().hierarchy->getInstance(r.logger).callAppenders(event);
}

}  // namespace mtlog_internal

std::unique_ptr<log4cplus::Appender> mtLogMakePrivateRollingAppender(const std::string& file, long maxSize,
                                                                     int maxBackups, bool refuseLinks) {
  // The first open runs inside log4cplus's constructor, before the override
  // exists: the file is made here for it.
  if (!mtlog_internal::PreparePrivateLogFile(file, refuseLinks)) return nullptr;
  return std::make_unique<mtlog_internal::CPrivateRollingFileAppender>(file, maxSize, maxBackups, refuseLinks);
}
