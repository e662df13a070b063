#pragma once
// Diagnostics on demand from the debug shell: the console redirect into the
// document file "NDLog.txt" and back, stack dumps of the main thread and of
// all threads, and the dump of the open file descriptors.
//
// The debug console is the shell's screen (ZurPrintf, screen on, file off);
// the console log is the standard error stream.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orb {

class NDLogUtil {
 public:
  NDLogUtil() = delete;

  // Registers the five shell commands, in this order (name, usage):
  // "ndlogstart" "save nslog to document start", "ndlogstop" "save nslog to
  // document stop", "ndmainthread" "main thread frame", "ndallthread" "all
  // thread frame", "ndallfd" "all fd".
  static void startWork();

  // The commands (the shell passes the first argument, 0 when absent).
  // "ndlogstart": "start already\n" when started, else redirects with the
  // argument as mode and prints "start success\n". "ndlogstop": "stop
  // already\n" when not started, else restores and prints "stop success\n".
  static int ndlogstart(intptr_t mode);
  static int ndlogstop(intptr_t mode);
  // Posts the main-thread dump to the main queue (it runs there); 0.
  static int ndmainthread(intptr_t unused);
  // Dumps every thread of the process at once; 0.
  static int ndallthread(intptr_t unused);
  // The descriptor dump of descriptors 0..511; its result.
  static int ndallfd(intptr_t unused);

  // Mode 0: standard output and standard error; other modes: standard error
  // only. The file <D>/NDLog.txt is emptied at every start of a redirect.
  static void redirectNSLogToDocument(int mode);
  static void redirectDocumentToNSLog(int mode);
  // Whether a redirect is started (the commands' flag).
  static bool redirectStarted();

  // The descriptor dump of descriptors 0..511 (as "ndallfd").
  static int ndFdLog();
  // The dump of descriptors 0..maxCount-1: 1 for a count <= 0, else 0.
  static int fdDump(int maxCount);

  // Stack texts. The main thread's is taken by a block on the main queue and
  // handed to done there; all threads' lists every task of /proc/self/task
  // (id, name, state, wait channel, kernel stack when readable) and the
  // calling thread's frames; the current thread's is its symbolized frames.
  static void mainThreadStack(std::function<void(std::string)> done);
  static std::string allThreadStack();
  static std::string currentThreadStack();

  // The dumps as the commands make them: text and time to the thread-dump
  // files (<D>/Thread/<yyyyMMddHHmmss>/MainThreadFile.txt or
  // AllThreadFile.txt), the console log, and the debug console.
  static void dumpMainThread();
  static void dumpAllThreads();

  // The debug console (tests take its text; default ZurPrintf to the screen).
  using ConsoleSink = std::function<void(std::string_view text)>;
  static void setConsoleSink(ConsoleSink sink);
};

}  // namespace orb
