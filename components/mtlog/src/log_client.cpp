// The logging client: log4cplus set up with this system's appenders and
// filters, one instance per process.

#include "mtlog/logclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <log4cplus/appender.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "log_filters.h"
#include "mtlog_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/post.h"

namespace mtlog_internal {

// ---------------------------------------------------------------- layout and filters

std::unique_ptr<log4cplus::Layout> MakeLogLayout() {
  return std::make_unique<log4cplus::PatternLayout>("%D{%Y/%m/%d %H:%M:%S,%q} [%-15.15c] %-5p - %m%n");
}

namespace {

// Moves with every change of a debug map and with every new filter (one
// may take the place of a destroyed one), so that no thread's kept answer
// outlives the entry it was read from.
std::atomic<uint64_t> g_debugGeneration{1};

// A thread's last GetDebug answer.
struct DebugAnswer {
  const CSpecialFilter* filter = nullptr;
  uint64_t generation = 0;
  int absent = 0;
  int value = 0;
  uint8_t len = 0;
  char name[47];
};
thread_local DebugAnswer t_lastDebugAnswer;

}  // namespace

CSpecialFilter::CSpecialFilter() { g_debugGeneration.fetch_add(1, std::memory_order_acq_rel); }

log4cplus::spi::FilterResult CSpecialFilter::decide(const log4cplus::spi::InternalLoggingEvent& event) const {
  const log4cplus::LogLevel level = event.getLogLevel();
  if (level > 29999) return log4cplus::spi::NEUTRAL;
  std::shared_lock lock(mu_);
  if (level == log4cplus::DEBUG_LOG_LEVEL) {
    auto it = debug_map_.find(event.getLoggerName());
    return it != debug_map_.end() && it->second == 0 ? log4cplus::spi::NEUTRAL : log4cplus::spi::DENY;
  }
  auto it = level_map_.find(event.getLoggerName());
  return it != level_map_.end() && level >= it->second ? log4cplus::spi::NEUTRAL : log4cplus::spi::DENY;
}

void CSpecialFilter::SetLevel(const std::string& name, int threshold) {
  std::unique_lock lock(mu_);
  level_map_[name] = threshold;
}

void CSpecialFilter::SetDebug(const std::string& name, int value) {
  std::unique_lock lock(mu_);
  debug_map_[name] = value;
  g_debugGeneration.fetch_add(1, std::memory_order_acq_rel);
}

int CSpecialFilter::GetLevel(const std::string& name, int absent) const {
  std::shared_lock lock(mu_);
  auto it = level_map_.find(name);
  return it == level_map_.end() ? absent : it->second;
}

int CSpecialFilter::GetDebug(std::string_view name, int absent) const {
  DebugAnswer& last = t_lastDebugAnswer;
  if (last.filter == this && last.absent == absent && last.len == name.size() &&
      last.generation == g_debugGeneration.load(std::memory_order_acquire) &&
      std::memcmp(last.name, name.data(), name.size()) == 0) {
    return last.value;
  }
  int value = absent;
  uint64_t generation = 0;
  {
    std::shared_lock lock(mu_);
    // Changes move the generation under the exclusive lock: this one is
    // that of the map as read here.
    generation = g_debugGeneration.load(std::memory_order_acquire);
    auto it = debug_map_.find(std::string(name));
    if (it != debug_map_.end()) value = it->second;
  }
  if (name.size() < sizeof(last.name)) {
    last.filter = this;
    last.generation = generation;
    last.absent = absent;
    last.value = value;
    last.len = static_cast<uint8_t>(name.size());
    std::memcpy(last.name, name.data(), name.size());
  }
  return value;
}

void CSpecialFilter::Clear() {
  std::unique_lock lock(mu_);
  debug_map_.clear();
  level_map_.clear();
  g_debugGeneration.fetch_add(1, std::memory_order_acq_rel);
}

log4cplus::spi::FilterResult CDenyDebugLevelFilter::decide(
    const log4cplus::spi::InternalLoggingEvent& event) const {
  return event.getLogLevel() == log4cplus::DEBUG_LOG_LEVEL ? log4cplus::spi::DENY : log4cplus::spi::NEUTRAL;
}

namespace {

// ---------------------------------------------------------------- appenders

// The platform's telnet output, coloured by level.
class CZurAppender : public log4cplus::Appender {
 public:
  ~CZurAppender() override { destructorImpl(); }
  void close() override {}

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    const std::string& text = formatEvent(event);
    const log4cplus::LogLevel level = event.getLogLevel();
    const char* colour = level >= 40000 ? "\033[0;32;31m"
                         : level >= 30000 ? "\033[0;33m"
                         : level >= 20000 ? "\033[0;32;32m"
                                          : "\033[1;30m";
    ZurPrintf(1, 0, "%s%s%s", colour, text.c_str(), "\033[0m");
  }
};

// Kept for the appender set of the log; writes nothing on this platform.
class CLogCatAppender : public log4cplus::Appender {
 public:
  ~CLogCatAppender() override { destructorImpl(); }
  void close() override {}

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent&) override {}
};

LogRecord RecordOf(const log4cplus::spi::InternalLoggingEvent& event, const std::string& context) {
  LogRecord r;
  r.logger = event.getLoggerName();
  r.level = event.getLogLevel();
  r.context = context;
  r.message = event.getMessage();
  r.thread = event.getThread();
  const log4cplus::helpers::Time& t = event.getTimestamp();
  r.seconds = static_cast<int32_t>(log4cplus::helpers::to_time_t(t));
  r.micros = static_cast<int32_t>(log4cplus::helpers::microseconds_part(t));
  r.file = event.getFile();
  r.line = event.getLine();
  return r;
}

// Hands every record to the FileLog task, which writes the rolling file.
class CLocalFileAppender : public log4cplus::Appender {
 public:
  explicit CLocalFileAppender(uint16_t appId) : app_id_(appId) {}
  ~CLocalFileAppender() override { destructorImpl(); }
  void close() override {}
  void SetEnabled(bool on) { enabled_.store(on); }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    if (!enabled_.load()) return;
    std::string buf;
    if (!EncodeRecord(RecordOf(event, event.getNDC()), &buf)) return;
    // A refused post loses this record only.
    if (ZurPost(ZurMakeIID(app_id_, 1), kMtFileLogEvent, buf.data(), static_cast<uint16_t>(buf.size()), 0,
                CINSTANCE_ALIAS, 0, 2000) == 0) {
      FileLogNotePosted();
    }
  }

 private:
  std::atomic<bool> enabled_{false};
  uint16_t app_id_;
};

// Sends every record as one datagram to a log receiver.
class CRemoteFileAppender : public log4cplus::Appender {
 public:
  CRemoteFileAppender(const std::string& ip, uint16_t port, const std::string& file) : file_(file) {
    addr_.sin_family = AF_INET;
    addr_.sin_port = htons(port);
    valid_ = inet_pton(AF_INET, ip.c_str(), &addr_.sin_addr) == 1;
  }
  ~CRemoteFileAppender() override { destructorImpl(); }
  void close() override {}
  void SetEnabled(bool on) { enabled_.store(on); }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    if (!enabled_.load() || !valid_) return;
    std::string buf;
    if (!EncodeRecord(RecordOf(event, file_), &buf)) return;
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return;
    // Send errors lose this record only.
    (void)sendto(sock, buf.data(), buf.size(), 0, reinterpret_cast<const sockaddr*>(&addr_), sizeof addr_);
    ::close(sock);
  }

 private:
  std::atomic<bool> enabled_{false};
  sockaddr_in addr_{};
  bool valid_ = false;
  std::string file_;
};

}  // namespace
}  // namespace mtlog_internal

using mtlog_internal::CDenyDebugLevelFilter;
using mtlog_internal::CSpecialFilter;

// ---------------------------------------------------------------- the client

namespace {
constexpr uint32_t kFileFlushLimitMs = 2000;
}  // namespace

namespace log_client_console {

std::atomic<bool> g_consoleOn{true};

// The console appender that writes only while the terminal is the log's.
class CTerminalAppender : public log4cplus::ConsoleAppender {
 public:
  CTerminalAppender() : log4cplus::ConsoleAppender(false, false) {}

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    if (g_consoleOn.load(std::memory_order_relaxed)) log4cplus::ConsoleAppender::append(event);
  }
};

}  // namespace log_client_console

namespace mtlog_internal {
void SetConsoleOn(bool on) { log_client_console::g_consoleOn.store(on); }
}  // namespace mtlog_internal

struct CLogClient::Impl {
  ZurSemHandle sem = nullptr;  // serialises Init, Log and Quit
  bool initialized = false;
  log4cplus::SharedAppenderPtr console;
  log4cplus::SharedAppenderPtr zur;
  log4cplus::SharedAppenderPtr logcat;
  log4cplus::SharedAppenderPtr file;
  mtlog_internal::CLocalFileAppender* local = nullptr;    // owned through `file`
  mtlog_internal::CRemoteFileAppender* remote = nullptr;  // owned through `file`
  // Created by the first Init and kept for the life of the process, so the
  // shell and the writers may read it without the semaphore.
  std::atomic<CSpecialFilter*> filter{nullptr};
  log4cplus::spi::FilterPtr filter_ref;

  void Lock() {
    if (ZurSemTake(sem) != 1) ZurPrintf(1, 0, "[CLogClient]error ZurSemTake failed!\n");
  }
  void Unlock() {
    if (ZurSemGive(sem) != 1) ZurPrintf(1, 0, "[CLogClient]error ZurSemGive failed!\n");
  }
};

CLogClient& CLogClient::Instance() {
  static CLogClient* client = new CLogClient();
  return *client;
}

CLogClient::CLogClient() : impl_(new Impl()) {
  log4cplus::initialize();
  ZurSemBCreate(&impl_->sem);
}

bool CLogClient::Init(const TMtLogInitParam& param) {
  Impl& m = *impl_;
  m.Lock();
  if (m.initialized) {
    m.Unlock();
    return true;
  }
  CSpecialFilter* filter = m.filter.load();
  if (filter == nullptr) {
    filter = new CSpecialFilter();
    m.filter_ref = log4cplus::spi::FilterPtr(filter);
    m.filter.store(filter);
  } else {
    filter->Clear();  // a new start begins with empty maps, as a new filter would
  }
  m.console = log4cplus::SharedAppenderPtr(new log_client_console::CTerminalAppender());
  m.zur = log4cplus::SharedAppenderPtr(new mtlog_internal::CZurAppender());
  m.logcat = log4cplus::SharedAppenderPtr(new mtlog_internal::CLogCatAppender());
  log4cplus::Logger root = log4cplus::Logger::getRoot();
  for (log4cplus::SharedAppenderPtr* a : {&m.console, &m.zur, &m.logcat}) {
    (*a)->setFilter(m.filter_ref);
    (*a)->setLayout(mtlog_internal::MakeLogLayout());
    root.addAppender(*a);
  }
  m.local = nullptr;
  m.remote = nullptr;
  if (param.bRemote != 0) {
    m.remote = new mtlog_internal::CRemoteFileAppender(param.strRemoteIp, param.wRemotePort, param.strRemoteFile);
    m.file = log4cplus::SharedAppenderPtr(m.remote);
  } else {
    m.local = new mtlog_internal::CLocalFileAppender(param.wFileLogAppId);
    m.file = log4cplus::SharedAppenderPtr(m.local);
    m.file->setFilter(log4cplus::spi::FilterPtr(new CDenyDebugLevelFilter()));
    m.file->setLayout(mtlog_internal::MakeLogLayout());
    if (!mtlog_internal::FileLogStart(param.wFileLogAppId, param.strLocalFile, param.dwMaxFileSize,
                                      param.wMaxBackups)) {
      ZurPrintf(1, 0, "[CLogClient::Init]FileLog app%u not started\n", param.wFileLogAppId);
    }
  }
  root.addAppender(m.file);
  m.initialized = true;
  m.Unlock();
  return true;
}

bool CLogClient::Quit() {
  Impl& m = *impl_;
  m.Lock();
  const bool local = m.initialized && m.local != nullptr;
  if (m.initialized) {
    log4cplus::Logger::shutdown();
    m.console = m.zur = m.logcat = m.file = log4cplus::SharedAppenderPtr();
    m.local = nullptr;
    m.remote = nullptr;
    m.initialized = false;
  }
  m.Unlock();
  // What was posted to the file before the stop is in the file after it
  // (bounded: a FileLog task that does not move loses those records only).
  if (local) (void)mtlog_internal::FileLogFlush(kFileFlushLimitMs);
  return true;
}

bool CLogClient::IsInitialized() {
  Impl& m = *impl_;
  m.Lock();
  const bool on = m.initialized;
  m.Unlock();
  return on;
}

bool CLogClient::RegModule(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  (void)log4cplus::Logger::getInstance(name);
  return true;
}

bool CLogClient::IsRegistered(const char* name) {
  return name != nullptr && *name != '\0' && log4cplus::Logger::exists(name);
}

bool CLogClient::Log(const char* module, int level, const char* text) {
  if (module == nullptr || text == nullptr) return false;
  Impl& m = *impl_;
  m.Lock();
  bool logged = false;
  if (m.initialized && IsRegistered(module)) {
    log4cplus::Logger::getInstance(module).log(level, text, nullptr, -1, nullptr);
    logged = true;
  }
  m.Unlock();
  return logged;
}

void CLogClient::EnableFile(bool on) {
  Impl& m = *impl_;
  m.Lock();
  if (m.initialized) {
    if (m.local != nullptr) m.local->SetEnabled(on);
    if (m.remote != nullptr) m.remote->SetEnabled(on);
  }
  m.Unlock();
}

bool CLogClient::IsInfoOn(const char* module) {
  CSpecialFilter* filter = impl_->filter.load();
  return filter != nullptr && module != nullptr && filter->GetLevel(module, 0) == 20000;
}

bool CLogClient::IsDebugOff(const char* module) {
  CSpecialFilter* filter = impl_->filter.load();
  if (filter == nullptr) {
    // Reported on the screen, and only while someone reads it: every debug
    // line of every task asks this before the log starts.
    if (ZurLogScreenHasReader()) ZurPrintf(1, 0, "[ERROR]pcSpecialFilter is NULL\n");
    return true;
  }
  return module == nullptr || filter->GetDebug(module, 1) != 0;
}

void CLogClient::SetLevel(const char* module, int threshold) {
  CSpecialFilter* filter = impl_->filter.load();
  if (filter != nullptr && module != nullptr) filter->SetLevel(module, threshold);
}

void CLogClient::SetDebug(const char* module, int value) {
  CSpecialFilter* filter = impl_->filter.load();
  if (filter != nullptr && module != nullptr) filter->SetDebug(module, value);
}
