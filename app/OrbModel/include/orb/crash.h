#pragma once
// The crash handler. At start it opens the pending-crash file
// <D>/Crash/pending (<D> = $XDG_STATE_HOME/orb/Config) and installs itself on
// the fault signals SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS
// and as the std::terminate handler. On a fault it writes the signal (or the
// exception) and the backtrace to that file with async-signal-safe calls
// only, then re-raises the signal at its default action, so the process ends
// by it. Every other signal is left as it was: SIGTERM, SIGINT and SIGHUP
// belong to the program's orderly stop, SIGCHLD to the child processes.
// A fault signal's record also lists the images (executable and libraries)
// mapped into the faulting process with their load addresses, read from
// /proc/self/maps there, as a signal's addresses need them.
// The next start reads the pending record (readPending) and builds the crash
// report from it.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orb {

// One image of a process (executable or library) with its load address
// (the dynamic loader's base of the image: 0 for an executable that is not
// position independent).
struct LoadedImage {
  std::string path;
  int64_t address = 0;
};

// One crash as the handler left it in the pending file.
struct PendingCrash {
  int signal = 0;                      // 0 for an uncaught exception
  std::string name;                    // "lib库崩溃" for a signal, else the exception's type
  std::string reason;                  // the signal number in decimal, else the exception's text
  bool isSignal = false;
  bool isSendEmail = false;
  bool isSaveCrash = true;
  bool isKilled = false;
  std::vector<std::string> callStack;  // one symbolized frame each, innermost first
  // A signal's: the faulting process's images in address order (empty when
  // they could not be read, and for an exception).
  std::vector<LoadedImage> images;
  bool complete = false;               // the writer reached the record's end
};

class NDUncaughtExceptionHandler {
 public:
  // name, reason, isSignal, callStack, isSendEmail, isSaveCrash, isKilled.
  using Callback = std::function<void(const std::string& name, const std::string& reason, bool isSignal,
                                      const std::vector<std::string>& callStack, bool isSendEmail,
                                      bool isSaveCrash, bool isKilled)>;

  // The single shared instance (created once, never released).
  static NDUncaughtExceptionHandler& shareInstance();

  // Stores the callback, opens the pending file (folders made 0700, file
  // 0600, kept as it is: a record of the last run stays until cleared) and
  // installs the handlers. The callback is called for an uncaught exception
  // on the throwing thread, after its record is written, never from a signal
  // handler. A second start replaces the callback only.
  static void startWork(Callback callback);
  // The same with another pending file (the peer, tests).
  static void startWork(Callback callback, const std::string& pendingPath);
  // Clears the callback, puts the previous terminate handler and the
  // signals' previous actions back, closes the pending file.
  static void stopWork();
  // Whether the handlers are installed.
  static bool isWorking();
  // The terminate handler installed in the process now.
  static std::terminate_handler getHandler();
  // The calling thread's stack, at most 128 frames, innermost first.
  static std::vector<std::string> backtrace();

  // Whether the handler re-raises a fault at its default action (true by
  // default); false ends the process with _exit(128 + signal) instead.
  static void setReraise(bool reraise);

  // The signals the handler catches, in installation order.
  static const std::vector<int>& caughtSignals();

  // <D>/Crash/pending.
  static std::string defaultPendingPath();
  // The most recent record of the pending file, or nothing (no file, empty
  // file, or no record in it).
  static std::optional<PendingCrash> readPending();
  static std::optional<PendingCrash> readPending(const std::string& path);
  // Empties the pending file once its record is reported; true when it is
  // empty or absent afterwards.
  static bool clearPending();
  static bool clearPending(const std::string& path);

  // The crash-report callback (empty when none is installed).
  Callback uncaughtException;

 private:
  NDUncaughtExceptionHandler() = default;
};

// The open-file limit the application asks for at start: the soft limit is
// raised to at least `minimum` (never above the hard limit); nothing is ever
// lowered. True when the limits could be read and, where needed, set.
bool raiseOpenFileLimit(uint64_t minimum = 320);

}  // namespace orb
