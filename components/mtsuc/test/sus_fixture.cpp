// The upgrade-server connection's test fixture.

#include "sus_fixture.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "filetransfer/filetransfer.h"
#include "log_internal.h"  // zur's log: the telnet sink for tests
#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zurtest/platform_environment.h"
#include "zurtest/temp_dir.h"

namespace sustest {

namespace {

// Connects a test to the upgrade-server connection through one process-wide recorder: the
// connection's callbacks and the platform's screen sink append to it, and the fixture's waits
// sleep on its condition variable until what they look for arrives. SetUp empties the recorder,
// waits for left-over file receivers to end, redirects the log and starts the fake server, whose
// port must be set before Init. TearDown closes the connection until the resets match the accepted
// starts, checks the captured log for unexpected errors, then undoes the setup.
const bool kPlatformForTheProgram = zurtest::RunPlatformForTheProgram(true);

// All fields are guarded by mu. States are consumed in order through the statesSeen cursor, while
// messages can be taken out of order, so msgTaken holds one flag per entry of msgs and the two
// must grow and be cleared together.
struct Recorder {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int32_t> states;
  size_t statesSeen = 0;
  std::vector<SusMsg> msgs;
  std::vector<bool> msgTaken;
  std::string log;
};

// The callbacks are plain functions without a context argument, so they can reach the recorder
// only through a global access point like this one.
Recorder& Rec() {
  static Recorder r;
  return r;
}

void OnState(int32_t connected) {
  Recorder& r = Rec();
  std::lock_guard<std::mutex> lock(r.mu);
  r.states.push_back(connected);
  r.cv.notify_all();
}

void OnMsg(uint32_t type, const void* data, uint16_t len) {
  Recorder& r = Rec();
  SusMsg m;
  m.type = type;
  // The bytes are copied, so a recorded message does not depend on the caller's buffer. A null
  // pointer gives an empty message whatever len says.
  if (data != nullptr) m.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  std::lock_guard<std::mutex> lock(r.mu);
  r.msgs.push_back(std::move(m));
  r.msgTaken.push_back(false);
  r.cv.notify_all();
}

int OnScreen(const char* text) {
  Recorder& r = Rec();
  std::lock_guard<std::mutex> lock(r.mu);
  r.log += text;
  r.cv.notify_all();
  return 1;
}

template <size_t N>
void Put(char (&dst)[N], const char* text) {
  // Clearing the whole array and copying at most N - 1 characters keeps the text terminated; a
  // longer text is cut.
  std::memset(dst, 0, N);
  std::strncpy(dst, text, N - 1);
}

}  // namespace

uint32_t SusMsg::U32(size_t at) const {
  uint32_t v = 0;
  // memcpy reads from any offset without an alignment demand, in host byte order. With 6 bytes of
  // data, offset 2 is the last that reads a value; offset 3 gives 0.
  if (at + 4 <= data.size()) std::memcpy(&v, data.data() + at, 4);
  return v;
}

void SusFixture::SetUp() {
  // Saved before the first assertion, because gtest runs TearDown even when SetUp stops early, and
  // TearDown writes this level back.
  savedScrnLevel_ = ZurGetGlobScrnLogLevel();
  ASSERT_TRUE(kPlatformForTheProgram);
  ASSERT_EQ(ZurIsInitialized(), 1);
  {
    Recorder& r = Rec();
    std::lock_guard<std::mutex> lock(r.mu);
    r.states.clear();
    r.statesSeen = 0;
    r.msgs.clear();
    r.msgTaken.clear();
    r.log.clear();
  }
  // The receiving side of the file transfer starts with the connection, its
  // notify application the connection's daemon: another test of the program
  // may have left it running for another notify application.
  if (CAppRef(kMtFileRcvMgrApp)) FileRcvAppQuit();
  // One deadline serves the whole range of applications, not one wait per id.
  const auto until = std::chrono::steady_clock::now() + kSusWait;
  for (uint16_t id = kMtFileRcvMgrApp; id < kMtFileRcvThreadApp + kMtFileRcvThreadAppCount; ++id) {
    while (CAppRef(id) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_FALSE(CAppRef(id)) << "application " << id << " still runs";
  }
  // What earlier tests logged is written out before the capture starts.
  ZurLogFlush(2000);
  zurlog::SetTelnetSink(&OnScreen);
  ZurSetScrnLogLevel(0, 255);
  mtconsusloglevel(3);
  dir_ = zurtest::MakeTempDir("connectsus");
  ASSERT_FALSE(dir_.empty());
  sus_ = std::make_unique<FakeSus>(dir_);
  ASSERT_TRUE(sus_->Start());
  ConnectSusSetPortForTest(sus_->Port());  // the connection's own port, here the fake's
}

void SusFixture::TearDown() {
  // Closed until every accepted start has been reset (a node may still be on
  // its way up).
  const auto deadline = std::chrono::steady_clock::now() + kSusWait;
  Recorder& r = Rec();
  for (;;) {
    {
      // Counts the recorded zeros themselves, including those a test already took with WaitState.
      // With two accepted starts and the states 1, 0, 1 there is one reset, so the loop closes
      // again; without a start it ends at once.
      std::lock_guard<std::mutex> lock(r.mu);
      size_t resets = 0;
      for (const int32_t s : r.states) resets += s == 0;
      if (resets >= inits_) break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the connection was not reset at the end of the test";
      break;
    }
    (void)CloseSus();
    // Locked only after CloseSus, because OnState needs the same mutex to record the reset. The
    // wait has no condition: any callback or log text wakes it, and the loop counts again.
    std::unique_lock<std::mutex> lock(r.mu);
    r.cv.wait_for(lock, std::chrono::milliseconds(200));
  }
  {
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" E ZUR") == std::string::npos && line.find("ERROR") == std::string::npos) continue;
      bool expected = false;
      // One matching part is enough to excuse a line, and an expected part that never shows up is
      // no failure here.
      for (const std::string& part : expectedErrors_) expected = expected || line.find(part) != std::string::npos;
      if (!expected) ADD_FAILURE() << "unexpected error line: " << line;
    }
  }
  sus_.reset();
  ConnectSusSetPortForTest(0);
  mtconsusloglevel(0);
  // Flushed while the sink is still set, so that lines already queued are not left for a later
  // test's capture.
  ZurLogFlush(2000);
  zurlog::SetTelnetSink(nullptr);
  // Later tests of the program print at the platform's level, not at ours.
  ZurSetScrnLogLevel(0, savedScrnLevel_);
  if (!dir_.empty()) {
    // The error_code overload reports a failed removal without throwing; the result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

TSusConnParam SusFixture::Conn() const {
  TSusConnParam c{};
  c.dwSusIp = htonl(INADDR_LOOPBACK);
  return c;
}

TSusDevInfo SusFixture::Dev() {
  TSusDevInfo d{};
  Put(d.achDevType, "Model X1");
  Put(d.achOemMark, "acme");
  Put(d.achE164, "8613900001");
  Put(d.achCurSoftVer, "5.1.0.2");
  return d;
}

bool SusFixture::Init(const TSusConnParam& conn) {
  const TSusDevInfo dev = Dev();
  const bool ok = InitSus(&conn, &dev, &OnMsg, &OnState);
  // Only accepted starts count: TearDown waits for one reset per count, and a refused start would
  // make it wait in vain.
  if (ok) ++inits_;
  return ok;
}

bool SusFixture::Connect() {
  if (!Init(Conn())) {
    ADD_FAILURE() << "InitSus refused";
    return false;
  }
  const std::optional<int32_t> state = WaitState();
  EXPECT_EQ(state, std::optional<int32_t>(1)) << Log();
  return state == 1;
}

std::optional<int32_t> SusFixture::WaitState() {
  Recorder& r = Rec();
  std::unique_lock<std::mutex> lock(r.mu);
  // The condition is tested before sleeping, so a state reported earlier is returned at once. On a
  // timeout the cursor stays where it is.
  if (!r.cv.wait_for(lock, kSusWait, [&] { return r.statesSeen < r.states.size(); })) return std::nullopt;
  return r.states[r.statesSeen++];
}

std::optional<SusMsg> SusFixture::WaitMsg(uint32_t type, std::chrono::milliseconds within) {
  Recorder& r = Rec();
  std::unique_lock<std::mutex> lock(r.mu);
  std::optional<SusMsg> found;
  // The condition has a side effect: it marks the oldest matching message as taken. The wait stops
  // at the first true result, so one call takes at most one message.
  r.cv.wait_for(lock, within, [&] {
    for (size_t i = 0; i < r.msgs.size(); ++i) {
      if (r.msgTaken[i] || r.msgs[i].type != type) continue;
      r.msgTaken[i] = true;
      found = r.msgs[i];
      return true;
    }
    return false;
  });
  return found;
}

std::vector<SusMsg> SusFixture::Msgs() const {
  Recorder& r = Rec();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.msgs;
}

std::vector<int32_t> SusFixture::States() const {
  Recorder& r = Rec();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.states;
}

bool SusFixture::WaitLog(const std::string& part, std::chrono::milliseconds within) {
  Recorder& r = Rec();
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    // Flushed without holding the mutex, which OnScreen needs in order to append the flushed text.
    ZurLogFlush(200);  // the log task writes the screen in queue order
    std::unique_lock<std::mutex> lock(r.mu);
    if (r.log.find(part) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps at most 100 ms, so that the loop soon flushes the log again even when nothing wakes
    // it.
    r.cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
  }
}

std::string SusFixture::Log() {
  ZurLogFlush(2000);
  Recorder& r = Rec();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.log;
}

}  // namespace sustest
