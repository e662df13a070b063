// Diagnostics: the bridge's debug commands, the framework log, the
// echo-canceller dump, snapshots, send-buffer dumps, network capture and
// media collection.
//
// Every diagnostic file lies below the stack's base directory: one run's
// files in <base>/diag/rtc/<yyyyMMddHHmmss>/, the framework log in
// <base>/log/. Directories are made 0700 and files 0600 whatever the umask,
// and no link is followed below the base. The network capture's restart
// removes only the directory that the capture made itself (checked by its
// device and inode), and inside it removes links rather than what they name.
//
// The debug commands run on the telnet shell's thread; each hands its work
// to the engine's serial queue and waits for it (outside a call the engine
// has no queue and the work runs on the shell's thread).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <log4cplus/appender.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include "imagefile.h"
#include "mtlog/mtlog.h"
#include "mtlog/privatelogfile.h"
#include "packetcapture.h"
#include "rtcimagecapturer.h"
#include "rtclog.h"
#include "webrtchelper.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"

namespace mtrtcmp {

namespace {

constexpr int64_t kDgAecDumpMaxBytes = 209715200;  // 200 MiB
constexpr const char* kDgAecDumpFile = "AecDump.dump";

// ---------------------------------------------------------------- process-wide settings

std::mutex& DgSettingsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& DgBaseDir() {
  static std::string dir;
  return dir;
}
uint64_t g_dgLogMaxFileSize = WebRTCHelper::kRtcLogMaxFileSize;
int g_dgLogMaxFiles = WebRTCHelper::kRtcLogMaxFiles;
std::function<std::chrono::steady_clock::time_point()>& DgLogClock() {
  static std::function<std::chrono::steady_clock::time_point()> clock;
  return clock;
}

// The place a library line comes from, "(file.cc:123)" at its start; ""
// for any other line.
std::string DgLogPlace(const std::string& line) {
  if (line.empty() || line[0] != '(') return {};
  const size_t close = line.find("):", 1);
  if (close == std::string::npos || close > 96) return {};
  const size_t colon = line.rfind(':', close);
  if (colon == std::string::npos || colon < 2 || colon + 1 >= close) return {};
  for (size_t i = colon + 1; i < close; ++i) {
    if (line[i] < '0' || line[i] > '9') return {};
  }
  return line.substr(0, close + 1);
}

// ---------------------------------------------------------------- the diagnostics' timers

// The program's timers: a queue of their own on the real clock.
class DgQueueTimers : public WebRTCHelper::DiagnosticTimers {
 public:
  uint64_t start(std::chrono::milliseconds first, std::chrono::milliseconds period,
                 std::function<void()> fire) override {
    return queue_.StartTimer(first, period, std::move(fire));
  }
  void cancel(uint64_t id) override { queue_.CancelTimer(id); }

 private:
  SerialQueue queue_{"com.quorvan.webrtchelper.diag"};
};

std::shared_ptr<WebRTCHelper::DiagnosticTimers>& DgTimersSlot() {
  static std::shared_ptr<WebRTCHelper::DiagnosticTimers> timers;
  return timers;
}

std::shared_ptr<WebRTCHelper::DiagnosticTimers> DgTimers() {
  std::lock_guard<std::mutex> lock(DgSettingsMutex());
  std::shared_ptr<WebRTCHelper::DiagnosticTimers>& slot = DgTimersSlot();
  if (!slot) slot = std::make_shared<DgQueueTimers>();
  return slot;
}

// ---------------------------------------------------------------- private directories and files

class DgFd {
 public:
  explicit DgFd(int fd = -1) : fd_(fd) {}
  ~DgFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  DgFd(const DgFd&) = delete;
  DgFd& operator=(const DgFd&) = delete;
  DgFd(DgFd&& other) noexcept : fd_(other.release()) {}
  DgFd& operator=(DgFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The directory `name` inside `parent`, made 0700 when missing; a link is
// refused. *made tells whether this call made it.
DgFd DgOpenChildDir(int parent, const char* name, bool create, bool* made = nullptr) {
  if (made != nullptr) *made = false;
  if (create) {
    if (::mkdirat(parent, name, 0700) == 0) {
      if (made != nullptr) *made = true;
    } else if (errno != EEXIST) {
      return DgFd();
    }
  }
  DgFd dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.ok() && made != nullptr && *made) (void)::fchmod(dir.get(), 0700);  // whatever the umask left
  return dir;
}

// The base directory (it may itself be a link: the stack's configuration
// names it); nothing without a base.
DgFd DgOpenBase() {
  const std::string base = WebRTCHelper::diagnosticBaseDir();
  if (base.empty()) return DgFd();
  return DgFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string DgJoin(const std::string& a, const std::string& b) {
  if (a.empty() || a.back() == '/') return a + b;
  return a + "/" + b;
}

// The local time of platform time as "yyyyMMddHHmmss".
std::string DgRunName() {
  TZurLocalTime local{};
  (void)ZurGetLocalTime(&local);
  char name[32];
  std::snprintf(name, sizeof name, "%04u%02u%02u%02u%02u%02u", unsigned{local.wYear}, unsigned{local.wMonth},
                unsigned{local.wDay}, unsigned{local.wHour}, unsigned{local.wMinute}, unsigned{local.wSecond});
  return name;
}

// <base>/diag/rtc, opened (made when missing).
DgFd DgOpenRunParent() {
  DgFd base = DgOpenBase();
  if (!base.ok()) return DgFd();
  DgFd diag = DgOpenChildDir(base.get(), "diag", true);
  if (!diag.ok()) return DgFd();
  return DgOpenChildDir(diag.get(), "rtc", true);
}

// A run directory, kept open: a file is made in it through `dir`.
struct DgRunDir {
  DgFd dir;
  std::string path;
  bool made = false;
  uint64_t device = 0;
  uint64_t inode = 0;
};

std::optional<DgRunDir> DgMakeRunDir() {
  DgFd parent = DgOpenRunParent();
  if (!parent.ok()) return std::nullopt;
  DgRunDir run;
  const std::string name = DgRunName();
  run.dir = DgOpenChildDir(parent.get(), name.c_str(), true, &run.made);
  if (!run.dir.ok()) return std::nullopt;
  struct stat st {};
  if (::fstat(run.dir.get(), &st) != 0) return std::nullopt;
  run.device = static_cast<uint64_t>(st.st_dev);
  run.inode = static_cast<uint64_t>(st.st_ino);
  run.path = DgJoin(DgJoin(DgJoin(WebRTCHelper::diagnosticBaseDir(), "diag"), "rtc"), name);
  return run;
}

// Removes everything inside the open directory; links are removed, never
// followed. True when all went.
bool DgRemoveContents(int dirFd) {
  const int listFd = ::dup(dirFd);
  if (listFd < 0) return false;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(list)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(list);
  bool all = true;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      DgFd child(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!child.ok() || !DgRemoveContents(child.get())) {
        all = false;
        continue;
      }
      if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) all = false;
    } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
      all = false;
    }
  }
  return all;
}

// Deletes the run directory `name` below <base>/diag/rtc when it is still
// the one made (same device and inode) and no link. True when it is gone.
bool DgDeleteRunDir(const std::string& path, uint64_t device, uint64_t inode) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  DgFd base = DgOpenBase();
  if (!base.ok()) return false;
  DgFd diag = DgOpenChildDir(base.get(), "diag", false);
  if (!diag.ok()) return false;
  DgFd parent = DgOpenChildDir(diag.get(), "rtc", false);
  if (!parent.ok()) return false;
  DgFd dir = DgOpenChildDir(parent.get(), name.c_str(), false);
  if (!dir.ok()) return false;
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != device ||
      static_cast<uint64_t>(st.st_ino) != inode) {
    return false;
  }
  if (!DgRemoveContents(dir.get())) return false;
  return ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

// The library repeats some lines many times a second (a probe's result for
// every feedback packet, a complaint for every packet received): of one
// place's lines at most kRtcLogBurstLines go to the file in each
// kRtcLogBurstWindow; the others are counted, and the count goes to the
// file as one line when that place's next window starts, or when the log
// ends.
struct WebRTCHelper::RtcFileLog {
  log4cplus::Hierarchy hierarchy;
  log4cplus::Logger logger = hierarchy.getInstance("rtcframework");
  std::function<std::chrono::steady_clock::time_point()> clock;

  struct Place {
    std::chrono::steady_clock::time_point start;
    int written = 0;
    uint64_t leftOut = 0;
  };
  std::mutex placesMutex;
  std::map<std::string, Place> places;

  static std::string LeftOutLine(const std::string& place, uint64_t count) {
    return place + ": " + std::to_string(count) + " more lines from here left out";
  }

  void write(const std::string& line) {
    const std::string place = DgLogPlace(line);
    if (place.empty()) {
      logger.forcedLog(log4cplus::INFO_LOG_LEVEL, line);
      return;
    }
    std::string summary;
    bool keep = false;
    {
      std::lock_guard<std::mutex> lock(placesMutex);
      const std::chrono::steady_clock::time_point now = clock ? clock() : std::chrono::steady_clock::now();
      Place& p = places[place];
      if (p.written == 0 || now - p.start >= kRtcLogBurstWindow) {
        if (p.leftOut > 0) summary = LeftOutLine(place, p.leftOut);
        p = Place{now, 0, 0};
      }
      keep = p.written < kRtcLogBurstLines;
      if (keep) {
        ++p.written;
      } else {
        ++p.leftOut;
      }
    }
    if (!summary.empty()) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, summary);
    if (keep) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, line);
  }

  ~RtcFileLog() {
    for (const auto& [place, p] : places) {
      if (p.leftOut > 0) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, LeftOutLine(place, p.leftOut));
    }
    hierarchy.shutdown();
  }
};

// ---------------------------------------------------------------- settings

void WebRTCHelper::setDiagnosticBaseDir(const std::string& baseDir) {
  std::lock_guard<std::mutex> lock(DgSettingsMutex());
  DgBaseDir() = baseDir;
}

std::string WebRTCHelper::diagnosticBaseDir() {
  std::lock_guard<std::mutex> lock(DgSettingsMutex());
  return DgBaseDir();
}

void WebRTCHelper::setRtcLogLimitsForTesting(uint64_t maxFileSize, int maxFiles) {
  std::lock_guard<std::mutex> lock(DgSettingsMutex());
  g_dgLogMaxFileSize = maxFileSize;
  g_dgLogMaxFiles = maxFiles;
}

void WebRTCHelper::setRtcLogClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(DgSettingsMutex());
  DgLogClock() = std::move(clock);
}

void WebRTCHelper::setDiagnosticTimersForTesting(std::shared_ptr<DiagnosticTimers> timers) {
  std::lock_guard<std::mutex> lock(DgSettingsMutex());
  DgTimersSlot() = std::move(timers);
}

uint64_t WebRTCHelper::diagnosticTimerStart(std::chrono::milliseconds first, std::chrono::milliseconds period,
                                            std::function<void()> fire) {
  return DgTimers()->start(first, period, std::move(fire));
}

void WebRTCHelper::diagnosticTimerCancel(uint64_t id) {
  if (id != 0) DgTimers()->cancel(id);
}

std::optional<std::string> WebRTCHelper::pathOfRtcHelper() {
  std::optional<DgRunDir> run = DgMakeRunDir();
  if (!run) return std::nullopt;
  return run->path;
}

std::optional<std::string> WebRTCHelper::pathOfLog() {
  DgFd base = DgOpenBase();
  if (!base.ok()) return std::nullopt;
  DgFd log = DgOpenChildDir(base.get(), "log", true);
  if (!log.ok()) return std::nullopt;
  return DgJoin(diagnosticBaseDir(), "log");
}

// ---------------------------------------------------------------- echo-canceller dump

bool WebRTCHelper::startAecDump() {
  if (!isCallConnected() || !peerConnectionFactory) return false;
  std::optional<DgRunDir> run = DgMakeRunDir();
  if (!run) {
    RtcLog("startAecDump pathOfRtcHelper==nil");
    return false;
  }
  const int fd = CreatePrivateFile(run->dir.get(), kDgAecDumpFile, PrivateFileOpen::kTruncate);
  if (fd < 0) {
    RtcLog("startAecDump open %s failed", kDgAecDumpFile);
    return false;
  }
  // The layer takes the descriptor whatever it answers.
  const bool started = peerConnectionFactory->startAecDump(fd, kDgAecDumpMaxBytes);
  if (!started) {
    RtcLog("startAecDump refused");
    (void)::unlinkat(run->dir.get(), kDgAecDumpFile, 0);  // no empty dump left behind
  }
  return started;
}

void WebRTCHelper::stopAecDump() {
  if (peerConnectionFactory) peerConnectionFactory->stopAecDump();
}

// ---------------------------------------------------------------- framework log

void WebRTCHelper::startRtcLog() {
  // The file comes as soon as there is a base for it (a running log takes it
  // from its next line on).
  bool hasFileLog = false;
  {
    std::lock_guard<std::mutex> lock(rtcFileLogMutex);
    hasFileLog = rtcFileLog != nullptr;
  }
  if (!hasFileLog) {
    if (std::optional<std::string> dir = pathOfLog()) {
      uint64_t maxFileSize = 0;
      int maxFiles = 0;
      {
        std::lock_guard<std::mutex> lock(DgSettingsMutex());
        maxFileSize = g_dgLogMaxFileSize;
        maxFiles = g_dgLogMaxFiles;
      }
      log4cplus::initialize();
      // The current file and maxFiles - 1 backups; a link at the name is
      // never written through.
      std::unique_ptr<log4cplus::Appender> appender =
          mtLogMakePrivateRollingAppender(DgJoin(*dir, kRtcLogFileName), static_cast<long>(maxFileSize),
                                          maxFiles > 1 ? maxFiles - 1 : 1, /*refuseLinks=*/true);
      if (appender) {
        auto fileLog = std::make_shared<RtcFileLog>();
        {
          std::lock_guard<std::mutex> settings(DgSettingsMutex());
          fileLog->clock = DgLogClock();
        }
        log4cplus::SharedAppenderPtr rolling(appender.release());
        rolling->setName("RtcFrameworkLog");
        rolling->setLayout(std::make_unique<log4cplus::PatternLayout>("%D{%Y-%m-%d %H:%M:%S.%q} %m%n"));
        fileLog->logger.setAdditivity(false);
        fileLog->logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        fileLog->logger.addAppender(rolling);
        std::lock_guard<std::mutex> lock(rtcFileLogMutex);
        rtcFileLog = std::move(fileLog);
      } else {
        RtcLog("startRtcLog %s is not a file of ours", kRtcLogFileName);
      }
    } else {
      RtcLog("startRtcLog pathOfLog==nil");
    }
  }
  if (isStartRtcLog) {
    RtcLog("startRtcLog isStartRtcLog return");
    return;
  }
  if (!callbackLogger) callbackLogger = std::make_unique<rtcf::CallbackLogger>(rtcf::LogSeverity::kInfo);
  // The engine stops the logger (which waits for a line being delivered)
  // before it goes.
  callbackLogger->Start([this](rtcf::LogSeverity, const std::string& line) { writeRtcLogLine(line); });
  isStartRtcLog = true;
}

void WebRTCHelper::writeRtcLogLine(const std::string& line) {
  if (isSaveRtcLogToNDLog) {
    mtPrintfLn("%s", line.c_str());
    RtcLog("%s", line.c_str());
  } else if (isSaveRtcLogToMtLog) {
    RtcLog("%s", line.c_str());
  }
  std::shared_ptr<RtcFileLog> fileLog;
  {
    std::lock_guard<std::mutex> lock(rtcFileLogMutex);
    fileLog = rtcFileLog;
  }
  if (fileLog) fileLog->write(line);
}

void WebRTCHelper::stopRtcLog() {
  if (callbackLogger) callbackLogger->Stop();
  isStartRtcLog = false;
}

// ---------------------------------------------------------------- network capture

void WebRTCHelper::startNetCapture() {
  std::lock_guard<std::mutex> lock(diagCondition);
  if (!isCallConnected()) {
    RtcLog("startNetCapture isCallDisconnected return");
    return;
  }
  if (isNetCaptureStarted) {
    RtcLog("startNetCapture _isNetCaptureStarted return");
    return;
  }
  std::optional<DgRunDir> run = DgMakeRunDir();
  if (!run) {
    RtcLog("startNetCapture pathOfRtcHelper==nil return");
    return;
  }
  PcapFileWriter& writer = RtcPacketObserver::pcapFileWriter();
  writer.SetPath(run->path);
  if (!writer.Open()) {
    RtcLog("startNetCapture open failed return");
    return;
  }
  netCaptureSavePath = run->path;
  netCaptureDirMade = run->made;
  netCaptureDirDevice = run->device;
  netCaptureDirInode = run->inode;
  const int installed = installPacketObservers();
  RtcLog("startNetCapture observers:%d", installed);
  isNetCaptureStarted = true;
}

void WebRTCHelper::stopNetCapture() {
  std::lock_guard<std::mutex> lock(diagCondition);
  if (!isNetCaptureStarted) {
    RtcLog("startNetCapture _isNetCaptureStarted is false return");
    return;
  }
  removePacketObservers();
  RtcPacketObserver::pcapFileWriter().Close();
  isNetCaptureStarted = false;
}

void WebRTCHelper::restartNetCapture() {
  stopNetCapture();
  {
    std::lock_guard<std::mutex> lock(diagCondition);
    if (!netCaptureSavePath.empty()) {
      // Only a directory this capture made goes, and only while it is still
      // that directory.
      const bool removed = netCaptureDirMade && !isNetCaptureStarted &&
                           DgDeleteRunDir(netCaptureSavePath, netCaptureDirDevice, netCaptureDirInode);
      RtcLog("restartNetCapture result:%d", removed ? 1 : 0);
      netCaptureSavePath.clear();
      netCaptureDirMade = false;
    }
  }
  startNetCapture();
}

void WebRTCHelper::startNetCaptureTimer() {
  std::lock_guard<std::mutex> lock(diagCondition);
  if (netCaptureTimer != 0) return;
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  netCaptureTimer = diagnosticTimerStart(kNetCaptureRestartPeriod, kNetCaptureRestartPeriod, [weak] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    // On the engine's queue, as every capture step.
    if (std::shared_ptr<SerialQueue> queue = self->serialQueue()) {
      queue->Async([weak] {
        if (std::shared_ptr<WebRTCHelper> engine = weak.lock()) engine->restartNetCapture();
      });
    } else {
      self->restartNetCapture();
    }
  });
}

void WebRTCHelper::stopNetCaptureTimer() {
  uint64_t timer = 0;
  {
    std::lock_guard<std::mutex> lock(diagCondition);
    timer = netCaptureTimer;
    netCaptureTimer = 0;
  }
  diagnosticTimerCancel(timer);
}

// ---------------------------------------------------------------- snapshots and send buffers

// The image capturers write into the directory given them: a new run
// directory for each request.
void WebRTCHelper::saveScreen() {
  if (!secondSendImageCapturer) return;
  std::optional<std::string> dir = pathOfRtcHelper();
  if (!dir) {
    RtcLog("saveScreen pathOfRtcHelper==nil");
    return;
  }
  RtcImageCapturer::setPathOfImageCapturerSaved(*dir);
  secondSendImageCapturer->saveCaptureImage();
}

void WebRTCHelper::saveScreenSent() {
  if (!secondSendImageCapturer) return;
  std::optional<std::string> dir = pathOfRtcHelper();
  if (!dir) {
    RtcLog("saveScreenSent pathOfRtcHelper==nil");
    return;
  }
  RtcImageCapturer::setPathOfImageCapturerSaved(*dir);
  secondSendImageCapturer->saveSendImage();
}

void WebRTCHelper::saveStaticImageSent() {
  if (!mainSendImageCapturer) return;
  std::optional<std::string> dir = pathOfRtcHelper();
  if (!dir) {
    RtcLog("saveStaticImageSent pathOfRtcHelper==nil");
    return;
  }
  RtcImageCapturer::setPathOfImageCapturerSaved(*dir);
  mainSendImageCapturer->saveSendImage();
}

void WebRTCHelper::startSaveSendBuffer() {
  if (!mainSendImageCapturer) {
    RtcLog("startSaveSendBuffer _mainSendImageCapturer ==nil");
    return;
  }
  std::optional<std::string> dir = pathOfRtcHelper();
  if (!dir) {
    RtcLog("startSaveSendBuffer pathOfRtcHelper==nil");
    return;
  }
  RtcImageCapturer::setPathOfImageCapturerSaved(*dir);
  mainSendImageCapturer->startSaveSendBufferYuv();
}

void WebRTCHelper::stopSaveSendBuffer() {
  if (!mainSendImageCapturer) {
    RtcLog("stopSaveSendBuffer _mainSendImageCapturer ==nil");
    return;
  }
  mainSendImageCapturer->stopSaveSendBufferYuv();
}

// ---------------------------------------------------------------- media collection, agent requests

void WebRTCHelper::mediaCollect(bool start, uint32_t interval, int32_t codecKind) {
  RtcLog("WebRTCHelper mediaCollect start:%d interval:%u codecKind:%d", start ? 1 : 0, interval, codecKind);
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    mediaCollectType = codecKind;
  }
  if (start) {
    // Outside a call a pass collects nothing, and the idle engine keeps no
    // queue for its timer.
    if (!isCallConnected()) {
      RtcLog("mediaCollect isCallDisconnected return");
      return;
    }
    initMediaCollectTimer(interval);
  } else {
    destroyMediaCollectTimer();
  }
}

// ---------------------------------------------------------------- debug commands

namespace {

// The work of a command on the engine's queue; outside a call (no queue) on
// the shell's thread. Nothing without an engine.
bool DgOnEngine(const std::function<void(WebRTCHelper&)>& work) {
  std::shared_ptr<WebRTCHelper> engine = WebRTCHelper::existingInstance();
  if (!engine) return false;
  if (std::shared_ptr<SerialQueue> queue = engine->serialQueue()) {
    queue->Sync([&] { work(*engine); });
  } else {
    work(*engine);
  }
  return true;
}

void DgPrint(const char* line) { ZurPrintf(1, 0, "%s\n", line); }

int mtrtchelp() {
  static const char* const kCommands[] = {
      "mtrtcstats",          "mtrtcallstats",        "mtrtcstartaecdump",        "mtrtcstopaecdump",
      "mtrtclogstart",       "mtrtclogstop",         "mtrtcsavescreen",          "mtrtcsavescreensent",
      "mtrtcsavestaticimagesent", "mtrtcnetcapturestart", "mtrtcnetcapturestop", "mtrtcsavesendbufferstart",
      "mtrtcsavesendbufferstop"};
  for (const char* command : kCommands) ZurPrintf(1, 0, "%s \n", command);
  DgPrint("mtrtcndlogstart :save rtc log to ndlog,mtlog");
  DgPrint("mtrtcndlogstop ");
  DgPrint("mtrtcmtlogstart :save rtc log to mtlog ");
  DgPrint("mtrtcmtlogstop ");
  return 0;
}

int mtrtcstats() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcmpstats statisticAllStream:no");
    engine.statisticAllStream(false, false);
  });
  return 0;
}

int mtrtcallstats() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcmpstats statisticAllStream:yes");
    engine.statisticAllStream(true, false);
  });
  return 0;
}

int mtrtcstartsavestats() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcstartsavestats");
    std::lock_guard<std::mutex> lock(engine.statsCondition);
    engine.isSaveStats = true;
  });
  return 0;
}

int mtrtcstopsavestats() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcstopsavestats");
    std::lock_guard<std::mutex> lock(engine.statsCondition);
    engine.isSaveStats = false;
  });
  return 0;
}

int mtrtcstartaecdump() {
  DgOnEngine([](WebRTCHelper& engine) {
    const char* line = engine.startAecDump() ? "mtrtcstartaecdump success" : "mtrtcstartaecdump fail";
    RtcLog("%s", line);
    DgPrint(line);
  });
  return 0;
}

int mtrtcstopaecdump() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcstopaecdump");
    engine.stopAecDump();
    DgPrint("mtrtcstopaecdump");
  });
  return 0;
}

int mtrtclogstart() {
  DgOnEngine([](WebRTCHelper& engine) {
    const bool already = engine.isStartRtcLog;
    engine.startRtcLog();
    const char* line = already ? "mtrtclogstart already start" : "mtrtclogstart success";
    RtcLog("%s", line);
    DgPrint(line);
  });
  return 0;
}

int mtrtclogstop() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtclogstop");
    engine.stopRtcLog();
    DgPrint("mtrtclogstop");
  });
  return 0;
}

int mtrtcndlogstart() {
  DgOnEngine([](WebRTCHelper& engine) {
    engine.isSaveRtcLogToNDLog = true;
    RtcLog("mtrtcndlogstart success");
    DgPrint("mtrtcndlogstart  success");
  });
  return 0;
}

int mtrtcndlogstop() {
  DgOnEngine([](WebRTCHelper& engine) {
    engine.isSaveRtcLogToNDLog = false;
    RtcLog("mtrtcndlogstop success");
    DgPrint("mtrtcndlogstop  success");
  });
  return 0;
}

int mtrtcmtlogstart() {
  DgOnEngine([](WebRTCHelper& engine) {
    engine.isSaveRtcLogToMtLog = true;
    RtcLog("mtrtcmtlogstart success");
    DgPrint("mtrtcmtlogstart  success");
  });
  return 0;
}

int mtrtcmtlogstop() {
  DgOnEngine([](WebRTCHelper& engine) {
    engine.isSaveRtcLogToMtLog = false;
    RtcLog("mtrtcmtlogstop success");
    DgPrint("mtrtcmtlogstop  success");
  });
  return 0;
}

int mtrtcsavescreen() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcsavescreen");
    engine.saveScreen();
  });
  return 0;
}

int mtrtcsavescreensent() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcsavescreensent");
    engine.saveScreenSent();
  });
  return 0;
}

int mtrtcsavestaticimagesent() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcsavestaticimagesent");
    engine.saveStaticImageSent();
  });
  return 0;
}

int mtrtctest() { return 0; }

int mtrtcnetcapturestart() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcnetcapturestart");
    engine.startNetCapture();
    engine.startNetCaptureTimer();
    DgPrint("mtrtcnetcapturestart");
  });
  return 0;
}

int mtrtcnetcapturestop() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcnetcapturestop");
    engine.stopNetCaptureTimer();
    engine.stopNetCapture();
    DgPrint("mtrtcnetcapturestop");
  });
  return 0;
}

int mtrtcsavesendbufferstart() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcsavesendbufferstart");
    engine.startSaveSendBuffer();
    DgPrint("mtrtcsavesendbufferstart");
  });
  return 0;
}

int mtrtcsavesendbufferstop() {
  DgOnEngine([](WebRTCHelper& engine) {
    RtcLog("mtrtcsavesendbufferstop");
    engine.stopSaveSendBuffer();
    DgPrint("mtrtcsavesendbufferstop");
  });
  return 0;
}

struct DgCommandRow {
  const char* name;
  ZurCmdFunc fn;
};

}  // namespace

void WebRTCHelper::registerZurCommond() {
  // The shell keeps every registration of a name: once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    const DgCommandRow rows[] = {
        {"mtrtchelp", ZUR_CMD_FN(mtrtchelp)},
        {"mtrtcstats", ZUR_CMD_FN(mtrtcstats)},
        {"mtrtcallstats", ZUR_CMD_FN(mtrtcallstats)},
        {"mtrtcstartsavestats", ZUR_CMD_FN(mtrtcstartsavestats)},
        {"mtrtcstopsavestats", ZUR_CMD_FN(mtrtcstopsavestats)},
        {"mtrtcstartaecdump", ZUR_CMD_FN(mtrtcstartaecdump)},
        {"mtrtcstopaecdump", ZUR_CMD_FN(mtrtcstopaecdump)},
        {"mtrtclogstart", ZUR_CMD_FN(mtrtclogstart)},
        {"mtrtclogstop", ZUR_CMD_FN(mtrtclogstop)},
        {"mtrtcndlogstart", ZUR_CMD_FN(mtrtcndlogstart)},
        {"mtrtcndlogstop", ZUR_CMD_FN(mtrtcndlogstop)},
        {"mtrtcmtlogstart", ZUR_CMD_FN(mtrtcmtlogstart)},
        {"mtrtcmtlogstop", ZUR_CMD_FN(mtrtcmtlogstop)},
        {"mtrtcsavescreen", ZUR_CMD_FN(mtrtcsavescreen)},
        {"mtrtcsavescreensent", ZUR_CMD_FN(mtrtcsavescreensent)},
        {"mtrtcsavestaticimagesent", ZUR_CMD_FN(mtrtcsavestaticimagesent)},
        {"mtrtctest", ZUR_CMD_FN(mtrtctest)},
        {"mtrtcnetcapturestart", ZUR_CMD_FN(mtrtcnetcapturestart)},
        {"mtrtcnetcapturestop", ZUR_CMD_FN(mtrtcnetcapturestop)},
        {"mtrtcsavesendbufferstart", ZUR_CMD_FN(mtrtcsavesendbufferstart)},
        {"mtrtcsavesendbufferstop", ZUR_CMD_FN(mtrtcsavesendbufferstop)},
    };
    for (const DgCommandRow& row : rows) ZurRegCommand(row.name, row.fn, "");
  });
}

}  // namespace mtrtcmp
