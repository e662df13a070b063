// The crash handler's test peer: installs the handler (pending file under
// $XDG_STATE_HOME, or the path given as the second argument) and then does
// what its first argument says:
//   segv        writes through a null pointer
//   segvexit    the same with re-raising off (ends by _exit(128 + 11))
//   segvimages  prints the dynamic loader's images ("loaded <address>
//               <path>", one a line, the executable's path empty), then segv
//   abort       std::abort()
//   terminate   lets a std::runtime_error("peer fault") escape a thread
//   bus ill fpe trap sys   raises that fault signal
//   term int hup quit alrm prof   raises that signal (not the handler's)
//   chld        runs a child process to its end, then exits 0
//   ok          stops the handler and exits 0
//   rlimit S H  sets the open-file limits to S/H, raises them as the
//               application does at start and prints "soft hard"
// The uncaught-exception callback prints "callback <name>|<reason>|<frames>".
#include <link.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "orb/crash.h"

namespace {

void printCallback(const std::string& name, const std::string& reason, bool, const std::vector<std::string>& stack,
                   bool, bool, bool) {
  std::printf("callback %s|%s|%zu\n", name.c_str(), reason.c_str(), stack.size());
  std::fflush(stdout);
}

int raiseOf(const std::string& command) {
  struct Named {
    const char* name;
    int number;
  };
  static const Named kSignals[] = {{"bus", SIGBUS},   {"ill", SIGILL},   {"fpe", SIGFPE},   {"trap", SIGTRAP},
                                   {"sys", SIGSYS},   {"term", SIGTERM}, {"int", SIGINT},   {"hup", SIGHUP},
                                   {"quit", SIGQUIT}, {"alrm", SIGALRM}, {"prof", SIGPROF}};
  for (const Named& s : kSignals) {
    if (command == s.name) return s.number;
  }
  return 0;
}

}  // namespace

// In a sanitizer build the fault signals stay with the program's own
// handler, whose record and ending are what this peer is for.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0";
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orbmodel_crash_peer command [pending path]\n");
    return 2;
  }
  std::string command = argv[1];
  if (command == "rlimit") {
    if (argc < 4) return 2;
    struct rlimit set {static_cast<rlim_t>(std::strtoull(argv[2], nullptr, 10)),
                       static_cast<rlim_t>(std::strtoull(argv[3], nullptr, 10))};
    if (::setrlimit(RLIMIT_NOFILE, &set) != 0) return 3;
    bool ok = orb::raiseOpenFileLimit(320);
    struct rlimit now {};
    ::getrlimit(RLIMIT_NOFILE, &now);
    std::printf("%llu %llu %d\n", static_cast<unsigned long long>(now.rlim_cur),
                static_cast<unsigned long long>(now.rlim_max), ok ? 1 : 0);
    return 0;
  }

  // The faults end the peer by their signal; no core files from the tests.
  struct rlimit noCore {0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (argc >= 3) {
    orb::NDUncaughtExceptionHandler::startWork(&printCallback, argv[2]);
  } else {
    orb::NDUncaughtExceptionHandler::startWork(&printCallback);
  }

  if (command == "segvimages") {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
          std::printf("loaded %lld %s\n", static_cast<long long>(info->dlpi_addr),
                      info->dlpi_name != nullptr ? info->dlpi_name : "");
          return 0;
        },
        nullptr);
    std::fflush(stdout);
    command = "segv";
  }
  if (command == "segvexit") {
    orb::NDUncaughtExceptionHandler::setReraise(false);
    command = "segv";
  }
  if (command == "segv") {
    // An address that is no object's (not null: the undefined-behaviour
    // checks of a sanitizer build would stop the program before the fault).
    volatile int* nowhere = reinterpret_cast<volatile int*>(uintptr_t{8});
    *nowhere = 1;
  } else if (command == "abort") {
    std::abort();
  } else if (command == "terminate") {
    std::thread([] { throw std::runtime_error("peer fault"); }).join();
  } else if (command == "chld") {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 4;
    return 0;
  } else if (command == "ok") {
    orb::NDUncaughtExceptionHandler::stopWork();
    return 0;
  } else if (int signal = raiseOf(command); signal != 0) {
    ::raise(signal);
    return 0;
  }
  std::fprintf(stderr, "unknown command %s\n", command.c_str());
  return 2;
}
