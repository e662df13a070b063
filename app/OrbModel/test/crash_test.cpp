// The crash handler: the peer program faults on command and the tests read
// what it left in the pending file; the handler's installation in process;
// the open-file limit raised at start.
#include <fcntl.h>
#include <sys/resource.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orb/crash.h"
#include "orbmodel_fixture.h"

extern char** environ;

namespace {

using orb::NDUncaughtExceptionHandler;
using orb::PendingCrash;

struct PeerRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the peer to its end (bounded: a peer still running after 30 s is
// killed and the run fails).
PeerRun RunPeer(const std::vector<std::string>& args) {
  PeerRun run;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  std::vector<std::string> all{ORB_CRASH_PEER_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, ORB_CRASH_PEER_BIN, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return run;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        texts[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  if (open > 0) ::kill(pid, SIGKILL);
  ::waitpid(pid, &run.status, 0);
  if (open > 0) run.status = -1;
  return run;
}

class CrashPeerTest : public orbtest::PlainModelTest {
 protected:
  std::string PendingPath() const { return StateHome() + "/orb/Config/Crash/pending"; }
};

struct FaultCase {
  const char* command;
  int signal;
  bool isSendEmail;
  bool isKilled;
};

// Every fault signal ends the peer by that signal, with its record.
TEST_F(CrashPeerTest, FaultSignalsLeaveTheirRecordAndEndByTheSignal) {
  const FaultCase cases[] = {
      {"segv", SIGSEGV, true, false}, {"bus", SIGBUS, false, false}, {"ill", SIGILL, false, true},
      {"fpe", SIGFPE, true, false},   {"abort", SIGABRT, false, false}, {"trap", SIGTRAP, true, false},
      {"sys", SIGSYS, true, false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(NDUncaughtExceptionHandler::clearPending(PendingPath()));
    PeerRun run = RunPeer({c.command});
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << " " << run.err;
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
    EXPECT_NE(run.err.find("NDUncaughtExceptionHander signalHandler:" + std::to_string(c.signal) + "\n"),
              std::string::npos)
        << run.err;
    std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending(PendingPath());
    ASSERT_TRUE(crash.has_value());
    EXPECT_TRUE(crash->complete);
    EXPECT_EQ(crash->signal, c.signal);
    EXPECT_EQ(crash->name, "lib库崩溃");
    EXPECT_EQ(crash->reason, std::to_string(c.signal));
    EXPECT_TRUE(crash->isSignal);
    EXPECT_EQ(crash->isSendEmail, c.isSendEmail);
    EXPECT_TRUE(crash->isSaveCrash);
    EXPECT_EQ(crash->isKilled, c.isKilled);
    EXPECT_FALSE(crash->callStack.empty());
    // No callback runs inside a signal handler.
    EXPECT_EQ(run.out.find("callback"), std::string::npos) << run.out;
  }
  struct stat st {};
  ASSERT_EQ(::stat(PendingPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((StateHome() + "/orb/Config/Crash").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A fault signal's record lists the images of the faulting process with
// the load addresses its dynamic loader gave them (the peer prints its
// loader's list before the fault): the executable first, every library.
TEST_F(CrashPeerTest, ASignalsRecordListsTheFaultingProcesssImagesAtTheirLoadAddresses) {
  ASSERT_TRUE(NDUncaughtExceptionHandler::clearPending(PendingPath()));
  PeerRun run = RunPeer({"segvimages"});
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << " " << run.err;
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending(PendingPath());
  ASSERT_TRUE(crash.has_value());
  EXPECT_TRUE(crash->complete);
  EXPECT_FALSE(crash->callStack.empty()) << "the frames come before the images";
  ASSERT_GE(crash->images.size(), 2u);

  struct Loaded {
    long long address;
    std::string path;
  };
  std::vector<Loaded> loaded;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("loaded ", 0) != 0) continue;
    const size_t space = line.find(' ', 7);
    ASSERT_NE(space, std::string::npos) << line;
    loaded.push_back({std::stoll(line.substr(7, space - 7)), line.substr(space + 1)});
  }
  ASSERT_GE(loaded.size(), 2u) << run.out;
  // The maps name a file by its resolved path, the loader by the one it
  // opened (often a link).
  const auto resolved = [](const std::string& path) {
    char out[4096] = {};
    return ::realpath(path.c_str(), out) != nullptr ? std::string(out) : path;
  };
  const auto listed = [&](const std::string& path, long long address) {
    return std::any_of(crash->images.begin(), crash->images.end(), [&](const orb::LoadedImage& image) {
      return image.path == resolved(path) && image.address == address;
    });
  };
  // The executable (unnamed in the loader's list) is the first image.
  char self[4096] = {};
  ASSERT_NE(::realpath(ORB_CRASH_PEER_BIN, self), nullptr);
  EXPECT_EQ(crash->images[0].path, self);
  EXPECT_EQ(crash->images[0].address, loaded[0].address);
  // Every library the loader named (not the kernel's vDSO), at its address.
  size_t libraries = 0;
  for (size_t i = 1; i < loaded.size(); ++i) {
    if (loaded[i].path.empty() || loaded[i].path[0] != '/') continue;
    ++libraries;
    EXPECT_TRUE(listed(loaded[i].path, loaded[i].address)) << loaded[i].path << " at " << loaded[i].address;
  }
  EXPECT_GT(libraries, 0u);
  // Nothing but images: no data file the process mapped.
  for (const orb::LoadedImage& image : crash->images) {
    EXPECT_EQ(image.path[0], '/') << image.path;
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(),
                            [&](const Loaded& l) { return l.address == image.address; }) ||
                image.path == self)
        << image.path;
  }
}

// With re-raising off the handler ends the process by _exit(128 + signal)
// after the same record.
TEST_F(CrashPeerTest, WithoutReraiseTheFaultEndsByExitAfterItsRecord) {
  PeerRun run = RunPeer({"segvexit"});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status << " " << run.err;
  EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGSEGV);
  std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending(PendingPath());
  ASSERT_TRUE(crash.has_value());
  EXPECT_TRUE(crash->complete);
  EXPECT_EQ(crash->signal, SIGSEGV);
}

// The orderly-stop signals, the child's end and the signals at their
// defaults leave no report.
TEST_F(CrashPeerTest, StopSignalsAndChildEndsLeaveNoReport) {
  const struct {
    const char* command;
    int signal;  // 0: exits 0
  } cases[] = {{"term", SIGTERM}, {"int", SIGINT},   {"hup", SIGHUP}, {"quit", SIGQUIT},
               {"alrm", SIGALRM}, {"prof", SIGPROF}, {"chld", 0},     {"ok", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    PeerRun run = RunPeer({c.command});
    if (c.signal == 0) {
      ASSERT_TRUE(WIFEXITED(run.status)) << run.status << " " << run.err;
      EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    } else {
      ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << " " << run.err;
      EXPECT_EQ(WTERMSIG(run.status), c.signal);
    }
    EXPECT_EQ(run.err.find("signalHandler"), std::string::npos) << run.err;
    EXPECT_FALSE(NDUncaughtExceptionHandler::readPending(PendingPath()).has_value());
  }
}

// An exception escaping a thread: one record (the abort that follows adds
// none), the callback on the throwing thread, the end by SIGABRT.
TEST_F(CrashPeerTest, UncaughtExceptionLeavesOneRecordAndCallsTheCallback) {
  PeerRun run = RunPeer({"terminate"});
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << " " << run.err;
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  EXPECT_NE(run.out.find("callback std::runtime_error|peer fault|"), std::string::npos) << run.out;
  std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending(PendingPath());
  ASSERT_TRUE(crash.has_value());
  EXPECT_TRUE(crash->complete);
  EXPECT_EQ(crash->signal, 0);
  EXPECT_FALSE(crash->isSignal);
  EXPECT_EQ(crash->name, "std::runtime_error");
  EXPECT_EQ(crash->reason, "peer fault");
  EXPECT_TRUE(crash->isSendEmail);
  EXPECT_FALSE(crash->isKilled);
  EXPECT_TRUE(crash->images.empty()) << "an exception's record lists no images";
  std::ifstream in(PendingPath());
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("ORB-CRASH"), all.rfind("ORB-CRASH")) << all;
}

// A record of the last run stays through the next start until it is
// cleared; the most recent of several is read; the path given is used.
TEST_F(CrashPeerTest, PendingRecordStaysUntilClearedAndTheLatestIsRead) {
  ASSERT_TRUE(WIFSIGNALED(RunPeer({"abort"}).status));
  ASSERT_TRUE(WIFSIGNALED(RunPeer({"segv"}).status));
  PeerRun ok = RunPeer({"ok"});
  ASSERT_TRUE(WIFEXITED(ok.status)) << ok.err;
  std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending(PendingPath());
  ASSERT_TRUE(crash.has_value());
  EXPECT_EQ(crash->signal, SIGSEGV);
  EXPECT_TRUE(NDUncaughtExceptionHandler::clearPending(PendingPath()));
  EXPECT_FALSE(NDUncaughtExceptionHandler::readPending(PendingPath()).has_value());
  EXPECT_TRUE(NDUncaughtExceptionHandler::clearPending(StateHome() + "/absent/pending"));

  std::string other = Home() + "/other-pending";
  ASSERT_TRUE(WIFSIGNALED(RunPeer({"fpe", other}).status));
  crash = NDUncaughtExceptionHandler::readPending(other);
  ASSERT_TRUE(crash.has_value());
  EXPECT_EQ(crash->signal, SIGFPE);
  EXPECT_FALSE(NDUncaughtExceptionHandler::readPending(PendingPath()).has_value());
}

// Records cut short or not records at all.
TEST_F(CrashPeerTest, ReaderTakesCutRecordsAndRefusesOtherText) {
  std::string path = Home() + "/pending";
  const struct {
    const char* text;
    bool record;
    bool complete;
    size_t frames;
  } cases[] = {
      {"", false, false, 0},
      {"garbage\nmore\n", false, false, 0},
      {"ORB-CRASH\nsignal 7\nname lib库崩溃\n", true, false, 0},
      {"ORB-CRASH\nsignal 7\nstack\nframe a\nframe b", true, false, 2},
      {"ORB-CRASH\nsignal 7\nstack\nframe a\nend\n", true, true, 1},
      {"ORB-CRASH\nsignal 7\nstack\nframe a\nimages\nimage 0 /bin/x\nimage 4096 /lib/y.so\nend\n", true, true, 1},
      {"ORB-CRASH\nsignal 7\nstack\nframe a\nimages\nimage 0 /bin/x\nimage bad /lib/y.so\nimage 5", true, false,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    { std::ofstream(path, std::ios::trunc) << c.text; }
    std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending(path);
    ASSERT_EQ(crash.has_value(), c.record);
    if (!crash) continue;
    EXPECT_EQ(crash->signal, 7);
    EXPECT_EQ(crash->complete, c.complete);
    EXPECT_EQ(crash->callStack.size(), c.frames);
    // The images after the frames; a line that is no image is passed over.
    if (std::string(c.text).find("images\n") != std::string::npos) {
      ASSERT_GE(crash->images.size(), 1u);
      EXPECT_EQ(crash->images[0].path, "/bin/x");
      EXPECT_EQ(crash->images[0].address, 0);
      if (c.complete) {
        ASSERT_EQ(crash->images.size(), 2u);
        EXPECT_EQ(crash->images[1].path, "/lib/y.so");
        EXPECT_EQ(crash->images[1].address, 4096);
      } else {
        EXPECT_EQ(crash->images.size(), 1u);
      }
    } else {
      EXPECT_TRUE(crash->images.empty());
    }
  }
  EXPECT_FALSE(NDUncaughtExceptionHandler::readPending(Home() + "/none").has_value());
}

// In process: only the fault signals are taken over, and stopWork puts back
// what was there; the orderly-stop and child signals stay untouched.
TEST_F(CrashPeerTest, HandlerTakesOnlyTheFaultSignalsAndStopPutsThemBack) {
  const std::vector<int>& caught = NDUncaughtExceptionHandler::caughtSignals();
  EXPECT_EQ(caught, (std::vector<int>{SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS}));
  std::vector<int> all;
  for (int s = 1; s < 32; ++s) {
    if (s != SIGKILL && s != SIGSTOP) all.push_back(s);
  }
  auto handlerOf = [](int s) {
    struct sigaction sa {};
    ::sigaction(s, nullptr, &sa);
    return reinterpret_cast<void*>(sa.sa_sigaction);
  };
  std::vector<void*> before;
  for (int s : all) before.push_back(handlerOf(s));
  std::terminate_handler terminateBefore = NDUncaughtExceptionHandler::getHandler();

  NDUncaughtExceptionHandler::startWork(nullptr, PendingPath());
  EXPECT_TRUE(NDUncaughtExceptionHandler::isWorking());
  EXPECT_NE(NDUncaughtExceptionHandler::getHandler(), terminateBefore);
  for (size_t i = 0; i < all.size(); ++i) {
    bool isFault = std::find(caught.begin(), caught.end(), all[i]) != caught.end();
    SCOPED_TRACE(::strsignal(all[i]));
    if (isFault) {
      EXPECT_NE(handlerOf(all[i]), before[i]);
    } else {
      EXPECT_EQ(handlerOf(all[i]), before[i]);
    }
  }
  NDUncaughtExceptionHandler::stopWork();
  EXPECT_FALSE(NDUncaughtExceptionHandler::isWorking());
  EXPECT_EQ(NDUncaughtExceptionHandler::getHandler(), terminateBefore);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(handlerOf(all[i]), before[i]) << ::strsignal(all[i]);
  EXPECT_TRUE(NDUncaughtExceptionHandler::shareInstance().uncaughtException == nullptr);
  EXPECT_FALSE(NDUncaughtExceptionHandler::readPending(PendingPath()).has_value());
  EXPECT_EQ(&NDUncaughtExceptionHandler::shareInstance(), &NDUncaughtExceptionHandler::shareInstance());

  std::vector<std::string> frames = NDUncaughtExceptionHandler::backtrace();
  EXPECT_FALSE(frames.empty());
  EXPECT_LE(frames.size(), 128u);
}

// The open-file limit at start: the soft limit goes up to 320 (at most to
// the hard limit); nothing is lowered. Run in the peer: a lowered hard
// limit could not be raised again.
TEST_F(CrashPeerTest, OpenFileLimitIsRaisedNeverLowered) {
  // The hard limits used stay within this process's own (an unprivileged
  // peer cannot go above it).
  struct rlimit own {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  rlim_t hard = own.rlim_max == RLIM_INFINITY || own.rlim_max > 4096 ? 4096 : own.rlim_max;
  ASSERT_GE(hard, 400u);
  const std::string h = std::to_string(hard);
  const struct {
    std::string soft, hard, expected;
  } cases[] = {
      {"100", h, "320 " + h + " 1"},
      {"400", h, "400 " + h + " 1"},
      {"320", "320", "320 320 1"},
      {"100", "200", "200 200 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soft + "/" + c.hard);
    PeerRun run = RunPeer({"rlimit", c.soft, c.hard});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    EXPECT_EQ(run.out, c.expected + "\n");
  }
}

}  // namespace
