// The crash handler: fault signals and std::terminate into the pending file.
//
// Everything the signal handler does is async-signal-safe: it writes with
// write(2) to a descriptor opened at start, symbolizes with
// backtrace_symbols_fd (no allocation; backtrace is warmed up at start so
// its library is already loaded), lists the mapped images from
// /proc/self/maps (open, read and reads of the mapped ELF headers, into
// static buffers), and ends the process by the signal's default action. One thread writes the record; a second faulting thread
// waits for that writer to end the process.
#include "orb/crash.h"

#include <cxxabi.h>
#include <elf.h>
#include <link.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <typeinfo>

#include "crashutil.h"
#include "orb/configfile.h"

namespace orb {
namespace crash_impl {

struct FaultSignal {
  int number;
  bool isSendEmail;
  bool isKilled;
};

// The fault signals in installation order, with the report flags of each.
constexpr FaultSignal kFaultSignals[] = {
    {SIGILL, false, true}, {SIGTRAP, true, false}, {SIGABRT, false, false}, {SIGFPE, true, false},
    {SIGBUS, false, false}, {SIGSEGV, true, false}, {SIGSYS, true, false},
};
constexpr size_t kFaultCount = sizeof kFaultSignals / sizeof kFaultSignals[0];
constexpr int kMaxFrames = 128;
constexpr char kSignalName[] = "lib库崩溃";
constexpr char kRecordStart[] = "ORB-CRASH";

std::atomic<int> g_pendingFd{-1};
std::atomic<bool> g_reraise{true};
std::atomic<pid_t> g_writer{0};
std::atomic<bool> g_written{false};

std::mutex g_mutex;  // start, stop and the callback
bool g_working = false;
struct sigaction g_previous[kFaultCount];
std::terminate_handler g_previousTerminate = nullptr;
void* g_altStack = nullptr;
size_t g_altStackSize = 0;

pid_t crashThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// ---- async-signal-safe writing --------------------------------------------

void crashWriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}
void crashWriteText(int fd, const char* s) { crashWriteAll(fd, s, std::strlen(s)); }
void crashWriteNumber(int fd, long value) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  bool negative = value < 0;
  unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) *--p = '-';
  crashWriteAll(fd, p, static_cast<size_t>(end - p));
}
void crashWriteField(int fd, const char* key, const char* value) {
  crashWriteText(fd, key);
  crashWriteText(fd, " ");
  crashWriteText(fd, value);
  crashWriteText(fd, "\n");
}
void crashWriteFlag(int fd, const char* key, bool value) { crashWriteField(fd, key, value ? "1" : "0"); }

// ---- the loaded images, from /proc/self/maps --------------------------------

long g_pageSize = 4096;  // read at start (sysconf is no handler's call)

bool crashHexField(const char*& p, uintptr_t& out) {
  const char* begin = p;
  uintptr_t v = 0;
  for (;; ++p) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      break;
    }
    v = (v << 4) | static_cast<uintptr_t>(d);
  }
  out = v;
  return p != begin;
}

void crashSkipField(const char*& p) {
  while (*p == ' ') ++p;
  while (*p != '\0' && *p != ' ') ++p;
}

// One line of the maps: an image when it maps a file from its start,
// readable, and the bytes there are an ELF header. Its address is the load
// bias (as the dynamic loader gives it): the start less the first loaded
// segment's page, 0 for a fixed-position executable.
void writeImageOfMapsLine(int fd, const char* line) {
  static char last[4096];
  const char* p = line;
  uintptr_t start = 0, end = 0, offset = 0;
  if (!crashHexField(p, start) || *p++ != '-' || !crashHexField(p, end) || *p++ != ' ') return;
  if (p[0] != 'r') return;
  for (int i = 0; i < 4; ++i) {
    if (*p == '\0') return;
    ++p;
  }
  if (*p++ != ' ' || !crashHexField(p, offset) || offset != 0) return;
  crashSkipField(p);  // device
  crashSkipField(p);  // inode
  while (*p == ' ') ++p;
  if (*p != '/') return;
  const char* path = p;
  if (end <= start || end - start < sizeof(ElfW(Ehdr))) return;
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(start);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return;
  uintptr_t bias = 0;
  if (header->e_type == ET_DYN) {
    bias = start;
    const uintptr_t table = static_cast<uintptr_t>(header->e_phoff);
    const uintptr_t size = static_cast<uintptr_t>(header->e_phnum) * sizeof(ElfW(Phdr));
    if (header->e_phentsize == sizeof(ElfW(Phdr)) && table < end - start && size <= end - start - table) {
      const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(start + table);
      for (int i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type != PT_LOAD) continue;
        bias = start - (static_cast<uintptr_t>(segments[i].p_vaddr) & ~static_cast<uintptr_t>(g_pageSize - 1));
        break;
      }
    }
  } else if (header->e_type != ET_EXEC) {
    return;
  }
  if (std::strcmp(last, path) == 0) return;  // the same file mapped again
  const size_t n = std::strlen(path);
  if (n < sizeof last) std::memcpy(last, path, n + 1);
  crashWriteText(fd, "image ");
  crashWriteNumber(fd, static_cast<long>(bias));
  crashWriteText(fd, " ");
  crashWriteAll(fd, path, n);
  crashWriteText(fd, "\n");
}

// The images mapped into this process, in address order: open(2), read(2)
// and reads of mapped memory only.
void writeLoadedImages(int fd) {
  const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  static char block[4096];
  static char line[4352];
  size_t used = 0;
  for (;;) {
    const ssize_t n = ::read(maps, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (block[i] == '\n') {
        line[used] = '\0';
        writeImageOfMapsLine(fd, line);
        used = 0;
      } else if (used + 1 < sizeof line) {
        line[used++] = block[i];
      }
    }
  }
  ::close(maps);
}

// The record up to the stack, then the frames (a signal's: then its
// images), then its end line.
void writeRecord(int fd, int signal, const char* name, const char* reason, bool isSendEmail, bool isKilled) {
  crashWriteText(fd, kRecordStart);
  crashWriteText(fd, "\nsignal ");
  crashWriteNumber(fd, signal);
  crashWriteText(fd, "\n");
  crashWriteField(fd, "name", name);
  crashWriteField(fd, "reason", reason);
  crashWriteFlag(fd, "isSignal", signal != 0);
  crashWriteFlag(fd, "isSendEmail", isSendEmail);
  crashWriteFlag(fd, "isSaveCrash", true);
  crashWriteFlag(fd, "isKilled", isKilled);
  crashWriteText(fd, "stack\n");
  void* frames[kMaxFrames];
  int count = ::backtrace(frames, kMaxFrames);
  if (count > 0) ::backtrace_symbols_fd(frames, count, fd);
  if (signal != 0) {
    crashWriteText(fd, "images\n");
    writeLoadedImages(fd);
  }
  crashWriteText(fd, "end\n");
  ::fsync(fd);
}

// Claims the record for the calling thread. False when it is already
// written or being written by this thread (a fault inside the writer):
// end the process now. Another thread's fault waits for the writer.
bool claimRecord() {
  if (g_written.load()) return false;
  pid_t expected = 0;
  pid_t me = crashThreadId();
  if (g_writer.compare_exchange_strong(expected, me)) return true;
  if (expected == me) return false;
  for (;;) ::pause();
}

[[noreturn]] void endBySignal(int signal) {
  if (!g_reraise.load()) ::_exit(128 + signal);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // A signal whose default action does not end the process (none of ours)
  // or a raise that did not arrive: end it anyway.
  ::_exit(128 + signal);
}

void onFaultSignal(int signal, siginfo_t*, void*) {
  crashWriteText(STDERR_FILENO, "NDUncaughtExceptionHander signalHandler:");
  crashWriteNumber(STDERR_FILENO, signal);
  crashWriteText(STDERR_FILENO, "\n");
  if (claimRecord()) {
    int fd = g_pendingFd.load();
    if (fd >= 0) {
      char reason[16];
      {
        // The signal number in decimal, without stdio.
        char* p = reason + sizeof reason - 1;
        *p = '\0';
        int v = signal;
        do {
          *--p = static_cast<char>('0' + v % 10);
          v /= 10;
        } while (v != 0);
        std::memmove(reason, p, static_cast<size_t>(reason + sizeof reason - p));
      }
      bool isSendEmail = false, isKilled = false;
      for (const FaultSignal& f : kFaultSignals) {
        if (f.number == signal) {
          isSendEmail = f.isSendEmail;
          isKilled = f.isKilled;
        }
      }
      writeRecord(fd, signal, kSignalName, reason, isSendEmail, isKilled);
    }
    g_written.store(true);
  }
  endBySignal(signal);
}

// ---- uncaught exceptions ----------------------------------------------------

std::string crashDemangle(const char* mangled) {
  int status = 0;
  char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && out != nullptr) ? out : mangled;
  std::free(out);
  return name;
}

// One line of the record: line breaks become spaces.
std::string crashOneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

[[noreturn]] void onTerminate() {
  std::string name = "std::terminate";
  std::string reason;
  if (std::type_info* type = abi::__cxa_current_exception_type()) name = crashDemangle(type->name());
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
  }
  name = crashOneLine(name);
  reason = crashOneLine(reason);
  if (claimRecord()) {
    int fd = g_pendingFd.load();
    if (fd >= 0) writeRecord(fd, 0, name.c_str(), reason.c_str(), true, false);
    g_written.store(true);
    NDUncaughtExceptionHandler::Callback callback;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      callback = NDUncaughtExceptionHandler::shareInstance().uncaughtException;
    }
    if (callback) callback(name, reason, false, NDUncaughtExceptionHandler::backtrace(), true, true, false);
  }
  std::abort();
}

int openPending(const std::string& path) {
  if (path.empty()) return -1;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return -1;
  if (!crashutil::makePrivateFolders(path.substr(0, slash))) return -1;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fchmod(fd, 0600);
  return fd;
}

// The installing thread's alternate stack, so a stack overflow still
// reaches the handler.
void installAltStack() {
  if (g_altStack != nullptr) return;
  size_t size = 64 * 1024;
  void* mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return;
  stack_t ss {};
  ss.ss_sp = mem;
  ss.ss_size = size;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(mem, size);
    return;
  }
  g_altStack = mem;
  g_altStackSize = size;
}

void removeAltStack() {
  if (g_altStack == nullptr) return;
  stack_t current {};
  if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_altStack) {
    stack_t off {};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(g_altStack, g_altStackSize);
  }
  // Installed by another thread: left mapped.
  g_altStack = nullptr;
  g_altStackSize = 0;
}

}  // namespace crash_impl

using namespace crash_impl;

NDUncaughtExceptionHandler& NDUncaughtExceptionHandler::shareInstance() {
  static NDUncaughtExceptionHandler* instance = new NDUncaughtExceptionHandler();
  return *instance;
}

void NDUncaughtExceptionHandler::startWork(Callback callback) { startWork(std::move(callback), defaultPendingPath()); }

void NDUncaughtExceptionHandler::startWork(Callback callback, const std::string& pendingPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  shareInstance().uncaughtException = std::move(callback);
  if (g_working) return;
  // Load the unwinder now: the first backtrace may allocate.
  void* warm[4];
  ::backtrace(warm, 4);
  if (const long page = ::sysconf(_SC_PAGESIZE); page > 0) g_pageSize = page;
  g_written.store(false);
  g_writer.store(0);
  g_pendingFd.store(openPending(pendingPath));
  installAltStack();
  g_previousTerminate = std::set_terminate(&onTerminate);
  for (size_t i = 0; i < kFaultCount; ++i) {
    struct sigaction sa {};
    sa.sa_sigaction = &onFaultSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ::sigaction(kFaultSignals[i].number, &sa, &g_previous[i]);
  }
  g_working = true;
}

void NDUncaughtExceptionHandler::stopWork() {
  std::lock_guard<std::mutex> lock(g_mutex);
  shareInstance().uncaughtException = nullptr;
  if (!g_working) return;
  for (size_t i = 0; i < kFaultCount; ++i) ::sigaction(kFaultSignals[i].number, &g_previous[i], nullptr);
  std::set_terminate(g_previousTerminate);
  g_previousTerminate = nullptr;
  removeAltStack();
  int fd = g_pendingFd.exchange(-1);
  if (fd >= 0) ::close(fd);
  g_working = false;
}

bool NDUncaughtExceptionHandler::isWorking() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_working;
}

std::terminate_handler NDUncaughtExceptionHandler::getHandler() { return std::get_terminate(); }

std::vector<std::string> NDUncaughtExceptionHandler::backtrace() {
  void* frames[kMaxFrames];
  int count = ::backtrace(frames, kMaxFrames);
  std::vector<std::string> out;
  if (count <= 0) return out;
  char** symbols = ::backtrace_symbols(frames, count);
  if (symbols == nullptr) return out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.emplace_back(symbols[i]);
  std::free(symbols);
  return out;
}

void NDUncaughtExceptionHandler::setReraise(bool reraise) { g_reraise.store(reraise); }

const std::vector<int>& NDUncaughtExceptionHandler::caughtSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> v;
    for (const FaultSignal& f : kFaultSignals) v.push_back(f.number);
    return v;
  }();
  return signals;
}

std::string NDUncaughtExceptionHandler::defaultPendingPath() {
  std::string d = ConfigFileController::configFilePathInDocument();
  return d.empty() ? std::string() : d + "/Crash/pending";
}

std::optional<PendingCrash> NDUncaughtExceptionHandler::readPending() { return readPending(defaultPendingPath()); }

std::optional<PendingCrash> NDUncaughtExceptionHandler::readPending(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> text = crashutil::readFile(path, 4u << 20);
  if (!text || text->empty()) return std::nullopt;
  // The most recent record: the last line that starts one.
  size_t start = std::string::npos;
  for (size_t pos = 0; pos < text->size();) {
    size_t eol = text->find('\n', pos);
    size_t len = (eol == std::string::npos ? text->size() : eol) - pos;
    if (text->compare(pos, len, kRecordStart) == 0) start = pos;
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  if (start == std::string::npos) return std::nullopt;
  PendingCrash crash;
  bool inStack = false;
  bool inImages = false;
  size_t pos = text->find('\n', start);
  while (pos != std::string::npos && pos + 1 < text->size()) {
    size_t begin = pos + 1;
    size_t eol = text->find('\n', begin);
    std::string line = text->substr(begin, (eol == std::string::npos ? text->size() : eol) - begin);
    pos = eol;
    if (inStack || inImages) {
      if (line == "end") {
        crash.complete = true;
        break;
      }
      if (inStack && line == "images") {
        inStack = false;
        inImages = true;
        continue;
      }
      if (inStack) {
        crash.callStack.push_back(line);
        continue;
      }
      // "image <address> <path>"
      if (line.rfind("image ", 0) != 0) continue;
      const size_t space = line.find(' ', 6);
      if (space == std::string::npos || space + 1 >= line.size()) continue;
      char* stop = nullptr;
      const long long address = std::strtoll(line.c_str() + 6, &stop, 10);
      if (stop != line.c_str() + space) continue;
      crash.images.push_back({line.substr(space + 1), static_cast<int64_t>(address)});
      continue;
    }
    if (line == "stack") {
      inStack = true;
      continue;
    }
    size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "signal") {
      crash.signal = std::atoi(value.c_str());
    } else if (key == "name") {
      crash.name = value;
    } else if (key == "reason") {
      crash.reason = value;
    } else if (key == "isSignal") {
      crash.isSignal = value == "1";
    } else if (key == "isSendEmail") {
      crash.isSendEmail = value == "1";
    } else if (key == "isSaveCrash") {
      crash.isSaveCrash = value == "1";
    } else if (key == "isKilled") {
      crash.isKilled = value == "1";
    }
  }
  return crash;
}

bool NDUncaughtExceptionHandler::clearPending() { return clearPending(defaultPendingPath()); }

bool NDUncaughtExceptionHandler::clearPending(const std::string& path) {
  if (path.empty()) return false;
  // Emptied, not removed: this run's handler keeps its descriptor on it.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;
  ::close(fd);
  return true;
}

bool raiseOpenFileLimit(uint64_t minimum) {
  struct rlimit current {};
  if (::getrlimit(RLIMIT_NOFILE, &current) != 0) return false;
  rlim_t wanted = static_cast<rlim_t>(minimum);
  if (current.rlim_cur != RLIM_INFINITY && current.rlim_cur >= wanted) return true;
  if (current.rlim_cur == RLIM_INFINITY) return true;
  // Never above the hard limit, which stays as it is.
  if (current.rlim_max != RLIM_INFINITY && wanted > current.rlim_max) wanted = current.rlim_max;
  if (wanted <= current.rlim_cur) return true;
  struct rlimit raised {wanted, current.rlim_max};
  return ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

}  // namespace orb
