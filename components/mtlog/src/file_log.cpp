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

#include <cstring>
#include <mutex>

#include "log_filters.h"
#include "mtlog_internal.h"
#include "mtlog/logclient.h"
#include "zur/app.h"
#include "zur/log.h"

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
  if (!DecodeRecord(msg->content, msg->length, &record)) return;
  FileLogWrite(record);
}

}  // namespace

bool FileLogStart(uint16_t appId, const std::string& file, uint32_t maxSize, uint16_t maxBackups) {
  FileLogState& st = State();
  std::lock_guard lock(st.start_mu);

  log4cplus::SharedAppenderPtr rolling(new log4cplus::RollingFileAppender(
      file, static_cast<long>(maxSize), maxBackups, /*immediateFlush=*/true, /*createDirs=*/true));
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
  return st.app->CreateApp("FileLog", appId, 80, 4096, 204800) == 0;
}

void FileLogWrite(const LogRecord& r) {
  if (r.level == log4cplus::DEBUG_LOG_LEVEL) return;  // DEBUG never reaches the file
  log4cplus::spi::InternalLoggingEvent event(
      r.logger, r.level, r.context, log4cplus::MappedDiagnosticContextMap(), r.message, r.thread, r.thread,
      log4cplus::helpers::time_from_parts(r.seconds, r.micros), r.file, r.line, std::string());
  State().hierarchy->getInstance(r.logger).callAppenders(event);
}

}  // namespace mtlog_internal
