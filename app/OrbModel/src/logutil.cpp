// Console redirect, stack dumps and the descriptor dump for the debug shell.
#include "orb/logutil.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "crashutil.h"
#include "modeltext.h"
#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/crash.h"
#include "orb/timeutil.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace orb {
namespace logutil_impl {

std::atomic<bool> g_redirectStarted{false};
std::atomic<int> g_savedStdout{-1};
std::atomic<int> g_savedStderr{-1};

std::mutex g_sinkMutex;
NDLogUtil::ConsoleSink& logConsoleSink() {
  static NDLogUtil::ConsoleSink sink;
  return sink;
}

// The debug console: the injected sink, else the shell's screen.
void logToDebugConsole(std::string_view text) {
  NDLogUtil::ConsoleSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    sink = logConsoleSink();
  }
  if (sink) {
    sink(text);
    return;
  }
  // As data, not as a format; in pieces the screen line takes.
  constexpr size_t kPiece = 1024;
  for (size_t pos = 0; pos < text.size(); pos += kPiece) {
    std::string piece(text.substr(pos, kPiece));
    ZurPrintf(1, 0, "%s", piece.c_str());
  }
}

// The console log: the standard error stream.
void logToConsoleLog(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}


// One line of the descriptor dump: to the debug console and the console log.
void fdDumpLine(const std::string& line) {
  logToDebugConsole(line);
  logToConsoleLog(line);
}

void fdDumpAddress(int fd, bool local) {
  const char* side = local ? "local" : "remote";
  unsigned char storage[128] = {};
  socklen_t len = sizeof storage;
  auto* addr = reinterpret_cast<sockaddr*>(storage);
  int rc = local ? ::getsockname(fd, addr, &len) : ::getpeername(fd, addr, &len);
  if (rc != 0) {
    int err = errno;
    fdDumpLine(FormatText(local ? "\tgetsockname fail:%d(%s)\n" : "\tgetpeername fail:%d(%s)\n", err, std::strerror(err)));
    return;
  }
  if (addr->sa_family == AF_INET) {
    sockaddr_in in {};
    std::memcpy(&in, storage, sizeof in);
    const auto* b = reinterpret_cast<const unsigned char*>(&in.sin_addr);
    fdDumpLine(FormatText("\t%s addr(%d):%hhu.%hhu.%hhu.%hhu@%hu\n", side, addr->sa_family, b[0], b[1], b[2], b[3],
                    ntohs(in.sin_port)));
  } else if (addr->sa_family == AF_INET6) {
    sockaddr_in6 in6 {};
    std::memcpy(&in6, storage, sizeof in6);
    const unsigned char* b = in6.sin6_addr.s6_addr;
    fdDumpLine(FormatText("\t%s addr(%d):%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu@%hu\n",
                    side, addr->sa_family, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
                    b[12], b[13], b[14], b[15], ntohs(in6.sin6_port)));
  } else {
    fdDumpLine(FormatText("\t%s unknow family %d\n", side, addr->sa_family));
  }
}

void fdDumpSocket(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
    int err = errno;
    fdDumpLine(FormatText("\tget sock type fail:%d(%s)\n", err, std::strerror(err)));
  } else if (type == SOCK_STREAM) {
    fdDumpLine("\ttype : SOCK_STREAM\n");
  } else if (type == SOCK_DGRAM) {
    fdDumpLine("\ttype : SOCK_DGRAM\n");
  } else if (type == SOCK_RAW) {
    fdDumpLine("\ttype : SOCK_RAW\n");
  } else {
    fdDumpLine(FormatText("\ttype : %d\n", type));
  }
  fdDumpAddress(fd, true);
  fdDumpAddress(fd, false);
}

std::string logTrimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string logReadProcFile(const std::string& path) {
  std::optional<std::string> text = crashutil::readFile(path, 64 * 1024);
  if (!text) {
    // The /proc files report a size of 0: read them without the size check.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < 64 * 1024) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
  }
  return *text;
}

long logThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

std::string logFramesText() {
  std::string text;
  for (const std::string& frame : NDUncaughtExceptionHandler::backtrace()) text += frame + "\n";
  return text;
}

// Steps 2 to 4 of a dump: the file under a folder of the time, the console
// log, the debug console.
void logSaveDump(const std::string& text, bool mainThread) {
  const std::string time = TimeUtil::getCurrentLocalTime(13);  // yyyyMMddHHmmss
  if (mainThread) {
    ConfigFileController::saveMainThreadContent(text, time);
  } else {
    ConfigFileController::saveThreadContent(text, time);
  }
  logToConsoleLog(text + "\n");
  if (!text.empty()) logToDebugConsole(text);
}

int logReopenOnto(const std::string& path, int target) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  ::fchmod(fd, 0600);
  int rc = ::dup2(fd, target);
  ::close(fd);
  return rc;
}

}  // namespace logutil_impl

using namespace logutil_impl;

void NDLogUtil::startWork() {
  ZurRegCommand("ndlogstart", ZUR_CMD_FN(&NDLogUtil::ndlogstart), "save nslog to document start");
  ZurRegCommand("ndlogstop", ZUR_CMD_FN(&NDLogUtil::ndlogstop), "save nslog to document stop");
  ZurRegCommand("ndmainthread", ZUR_CMD_FN(&NDLogUtil::ndmainthread), "main thread frame");
  ZurRegCommand("ndallthread", ZUR_CMD_FN(&NDLogUtil::ndallthread), "all thread frame");
  ZurRegCommand("ndallfd", ZUR_CMD_FN(&NDLogUtil::ndallfd), "all fd");
}

int NDLogUtil::ndlogstart(intptr_t mode) {
  if (g_redirectStarted.load()) {
    logToDebugConsole("start already\n");
    return 0;
  }
  redirectNSLogToDocument(static_cast<int>(mode));
  g_redirectStarted.store(true);
  logToDebugConsole("start success\n");
  return 0;
}

int NDLogUtil::ndlogstop(intptr_t mode) {
  if (!g_redirectStarted.load()) {
    logToDebugConsole("stop already\n");
    return 0;
  }
  redirectDocumentToNSLog(static_cast<int>(mode));
  g_redirectStarted.store(false);
  logToDebugConsole("stop success\n");
  return 0;
}

int NDLogUtil::ndmainthread(intptr_t) {
  dumpMainThread();
  return 0;
}

int NDLogUtil::ndallthread(intptr_t) {
  dumpAllThreads();
  return 0;
}

int NDLogUtil::ndallfd(intptr_t) { return ndFdLog(); }

void NDLogUtil::redirectNSLogToDocument(int mode) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (mode == 0) g_savedStdout.store(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
  g_savedStderr.store(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
  std::string path = ConfigFileController::dataFilePathInDocument("NDLog.txt");
  if (path.empty()) return;  // output stays where it is
  ::unlink(path.c_str());
  if (mode == 0) logReopenOnto(path, STDOUT_FILENO);
  logReopenOnto(path, STDERR_FILENO);
}

void NDLogUtil::redirectDocumentToNSLog(int mode) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (mode == 0) {
    int saved = g_savedStdout.exchange(-1);
    if (saved >= 0) {
      ::dup2(saved, STDOUT_FILENO);
      ::close(saved);
    }
  }
  int saved = g_savedStderr.exchange(-1);
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
}

bool NDLogUtil::redirectStarted() { return g_redirectStarted.load(); }

int NDLogUtil::ndFdLog() { return fdDump(512); }

int NDLogUtil::fdDump(int maxCount) {
  fdDumpLine(FormatText("[zurdumpfd]FD_SETSIZE:%d\n", FD_SETSIZE));
  fdDumpLine(FormatText("[zurdumpfd]AF_INET:%d, AF_INET6:%d\n", AF_INET, AF_INET6));
  if (maxCount <= 0) {
    fdDumpLine(FormatText("[zurdumpfd]invalid maxnum :%d\n", maxCount));
    return 1;
  }
  int valid = 0;
  for (int fd = 0; fd < maxCount; ++fd) {
    fdDumpLine(FormatText("[zurdumpfd][debug]fstat(%d)\n", fd));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      fdDumpLine(FormatText("[zurdumpfd]fstat(%d) fail:%d(%s)\n", fd, err, std::strerror(err)));
      continue;
    }
    fdDumpLine(FormatText("[zurdumpfd]fstat(%d) successfully\n", fd));
    ++valid;
    if (S_ISFIFO(st.st_mode)) {
      fdDumpLine(FormatText("\t(%04d)FIFO/pipe\n", fd));
    } else if (S_ISCHR(st.st_mode)) {
      fdDumpLine(FormatText("\t(%04d)character device\n", fd));
    } else if (S_ISDIR(st.st_mode)) {
      fdDumpLine(FormatText("\t(%04d)directory\n", fd));
    } else if (S_ISBLK(st.st_mode)) {
      fdDumpLine(FormatText("\t(%04d)block device\n", fd));
    } else if (S_ISREG(st.st_mode)) {
      fdDumpLine(FormatText("\t(%04d)regular file\n", fd));
    } else if (S_ISLNK(st.st_mode)) {
      fdDumpLine(FormatText("(%04d)symlink\n", fd));
    } else if (S_ISSOCK(st.st_mode)) {
      fdDumpLine(FormatText("\t(%04d)socket\n", fd));
      fdDumpSocket(fd);
    } else {
      fdDumpLine(FormatText("(%04d)unknown?\n", fd));
    }
  }
  fdDumpLine(FormatText("[zurdumpfd][summary]total valid fd nums:%d\n", valid));
  return 0;
}

std::string NDLogUtil::currentThreadStack() {
  return "Thread " + std::to_string(logThreadId()) + ":\n" + logFramesText();
}

void NDLogUtil::mainThreadStack(std::function<void(std::string)> done) {
  if (!done) return;
  mtc::platform::MainQueue::async([done = std::move(done)]() { done("Main thread " + currentThreadStack()); });
}

std::string NDLogUtil::allThreadStack() {
  std::string text;
  std::vector<long> tids;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] >= '0' && e->d_name[0] <= '9') tids.push_back(std::strtol(e->d_name, nullptr, 10));
    }
    ::closedir(dir);
  }
  std::sort(tids.begin(), tids.end());
  for (long tid : tids) {
    std::string base = "/proc/self/task/" + std::to_string(tid);
    std::string name = logTrimmed(logReadProcFile(base + "/comm"));
    // The state is the first field after the command's closing parenthesis.
    std::string stat = logReadProcFile(base + "/stat");
    std::string state;
    size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size()) state = stat.substr(paren + 2, 1);
    std::string wchan = logTrimmed(logReadProcFile(base + "/wchan"));
    text += "Thread " + std::to_string(tid) + " \"" + name + "\" state " + state + " wchan " +
            (wchan.empty() ? "0" : wchan) + "\n";
    std::string kernel = logReadProcFile(base + "/stack");
    if (!kernel.empty()) text += kernel;
  }
  text += "Calling " + currentThreadStack();
  return text;
}

void NDLogUtil::dumpMainThread() {
  mainThreadStack([](const std::string& text) { logSaveDump(text, true); });
}

void NDLogUtil::dumpAllThreads() { logSaveDump(allThreadStack(), false); }

void NDLogUtil::setConsoleSink(ConsoleSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  logConsoleSink() = std::move(sink);
}

}  // namespace orb
