// The base functions: start and stop, sessions with their ids and addresses,
// the hooks of the other packages, the error codes, and what must not hang
// or race: a base function called from the observer, the session table
// read while sessions come and go.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "mtlogtest/error_log_capture.h"
#include "core_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi_app.h"
#include "mtapi_baseapi.h"
#include "mtbaseapi.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "zur/node.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace coretest {
namespace {

// The session's base function set as the entry functions see it.
struct CoreSetInfo {
  // These defaults are what a caller gets when the query fails. Look at found first, because a
  // dstNode of 0 is also the normal answer for an in-process session.
  bool found = false;
  uint32_t srcIID = 0;
  uint32_t dstIID = 0;
  uint32_t dstNode = 0;
};
// Copies the three values out and drops the reference before returning, so the result is a
// snapshot that stays readable after the session is gone.
CoreSetInfo CoreSessionSet(uint32_t sessionId) {
  CoreSetInfo info;
  void* p = nullptr;
  if (QueryBsSessionIF(sessionId, IID_IMtBaseFSet, &p) != 0) return info;
  auto* set = static_cast<IMtApiIF*>(p);
  info = {true, set->GetSrcIID(), set->GetDstIID(), set->GetDstNode()};
  set->Release();
  return info;
}

// ---- hooks ------------------------------------------------------------------------

std::mutex g_coreHookLock;
// Guarded by g_coreHookLock. Each entry is the tag of the hook that ran and the session id it was
// given.
std::vector<std::pair<char, uint32_t>> g_coreHookCalls;  // ('A' create A, 'B', 'D' destroy ...)
// 99 means that no destroy hook has stored anything yet; the tests expect 0, 1 or 10100001 from
// CheckBsSession, so the marker cannot be mistaken for an answer.
uint32_t g_coreHookSawSession = 99;

// The hooks are plain functions that receive nothing but a session id, so what they saw has to go
// through these globals.
void CoreRecordHook(char who, uint32_t id) {
  std::lock_guard<std::mutex> g(g_coreHookLock);
  g_coreHookCalls.emplace_back(who, id);
}
// Reads and empties the list under one lock, so each check sees just the calls since the previous
// one. A call whose result is thrown away serves to forget what earlier steps recorded.
std::vector<std::pair<char, uint32_t>> CoreHookCalls() {
  std::lock_guard<std::mutex> g(g_coreHookLock);
  auto out = g_coreHookCalls;
  g_coreHookCalls.clear();
  return out;
}
void CoreCreateHookA(uint32_t id) { CoreRecordHook('A', id); }
void CoreCreateHookB(uint32_t id) { CoreRecordHook('B', id); }
// Stores the answer of CheckBsSession from inside the hook: 0 proves that the session could still
// be found at that moment, 1 would mean it had already left the table.
void CoreDestroyHook(uint32_t id) {
  // Destroy hooks run while the session still exists.
  g_coreHookSawSession = CheckBsSession(id);
  CoreRecordHook('D', id);
}
// Takes itself out of the table while the table is being walked, so the walk must cope with the
// current entry disappearing. It records first, so the call is counted whatever the removal does.
void CoreDestroyHookLeaving(uint32_t id) {
  CoreRecordHook('L', id);
  (void)UnRegBsSessionDestroyHook(&CoreDestroyHookLeaving);
}

using CoreSessionTest = CoreApiTest;

// With nothing started, the calls that would need a session or the application answer 10100001,
// and the two counters answer 0.
TEST_F(CoreSessionTest, EveryBaseFunctionAnswersBeforeTheStart) {
  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 77;
  EXPECT_EQ(ZrtMt_IsBSInited(), 0);
  // The missing parameter is noticed before the missing start: null gives 10100012, while a proper
  // parameter on the next line gives 10100001.
  EXPECT_EQ(ZrtMt_CreateSession(&id, nullptr), 10100012u);
  EXPECT_EQ(ZrtMt_CreateSession(&id, &p), 10100001u);
  // 77 was put in beforehand, so this shows that a call refused for want of a start does not write
  // the id.
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(ZrtMt_DestroySession(1), 10100001u);
  EXPECT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 10100001u);
  EXPECT_EQ(ZrtMt_GetMaxSessionNum(), 0u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
  EXPECT_EQ(ZrtMt_GetMtVersionInfoReq("127.0.0.1", 0), 10100001u);
  EXPECT_EQ(CheckBsSession(1), 10100001u);
  // A marker that is never dereferenced. Starting from null would hide a failed query that writes
  // null into the result.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(QueryBsSessionIF(1, IID_IMtCommon, &obj), 10100001u);
  EXPECT_EQ(obj, reinterpret_cast<void*>(1));
  EXPECT_EQ(ZrtMt_BSUninit(), 10100001u);
}

TEST_F(CoreSessionTest, InProcessClientHasOneSessionWithIdOne) {
  ASSERT_EQ(Init(0), 0u);
  EXPECT_EQ(ZrtMt_IsBSInited(), 1);
  // A null callback is refused with 1 even though the start succeeded, and a real one is still
  // accepted afterwards.
  EXPECT_EQ(ZrtMt_SetNotifyCallback(nullptr), 1u);
  EXPECT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  EXPECT_EQ(ZrtMt_GetMaxSessionNum(), 1u);

  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  EXPECT_EQ(id, 1u);
  const CoreSetInfo first = CoreSessionSet(1);
  ASSERT_TRUE(first.found);
  // The low part of the source id follows the session id: session 1 has 0x6E0001 here and session
  // 2 has 0x6E0002 in the remote test, while the destination stays 0x6A0001 in both.
  EXPECT_EQ(first.srcIID, 0x6E0001u);
  EXPECT_EQ(first.dstIID, 0x6A0001u);
  EXPECT_EQ(first.dstNode, 0u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
  EXPECT_EQ(CheckBsSession(1), 0u);
  EXPECT_EQ(CheckBsSession(2), 1u);

  uint32_t second = 55;
  // The in-process limit is one session, so the second create gets 10100003 and must leave the
  // count and the first session as they were.
  EXPECT_EQ(ZrtMt_CreateSession(&second, &p), 10100003u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
  EXPECT_TRUE(CoreSessionSet(1).found) << "the first session is untouched";

  // An id that was never given out and one that is already destroyed both answer 1, and neither
  // raises event 1026.
  EXPECT_EQ(ZrtMt_DestroySession(5), 1u);
  EXPECT_EQ(ZrtMt_DestroySession(1), 0u);
  EXPECT_EQ(CoreObserver::Count(1026), 1u);
  EXPECT_EQ(CheckBsSession(1), 1u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
  EXPECT_EQ(ZrtMt_DestroySession(1), 1u);
  EXPECT_EQ(CoreObserver::Count(1026), 1u) << "once";

  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  EXPECT_EQ(id, 1u) << "the id is free again";
}

// A listening platform node on loopback: its port.
uint16_t CoreListen(int* sock) {
  *sock = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, nullptr);
  if (*sock < 0) return 0;
  // The node was created with port 0, which lets the system choose a free one, so the real number
  // has to be read back from the socket. A return of 0 stands for failure, and the callers assert
  // against it.
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(*sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

TEST_F(CoreSessionTest, RemoteClientReusesTheLowestFreeIdWithItsInstance) {
  int sock = -1;
  const uint16_t port = CoreListen(&sock);
  ASSERT_NE(port, 0);
  ASSERT_EQ(Init(1), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  EXPECT_EQ(ZrtMt_GetMaxSessionNum(), 128u);
  TMtCreateSessionParam_Api p = RemoteParam(port);
  // EXPECT is used in here because the ASSERT macros leave with a bare return, which does not
  // compile in a lambda that returns an id.
  auto create = [&] {
    uint32_t id = 0;
    const uint32_t ret = bus_.Call([&] { return ZrtMt_CreateSession(&id, &p); });
    EXPECT_EQ(ret, 0u);
    return id;
  };
  EXPECT_EQ(create(), 1u);
  EXPECT_EQ(create(), 2u);
  EXPECT_EQ(create(), 3u);
  EXPECT_NE(CoreSessionSet(2).dstNode, 0u) << "a node of its own";
  EXPECT_EQ(bus_.Call([] { return ZrtMt_DestroySession(2); }), 0u);
  // With 1 and 3 in use after the destroy, the gap is filled: the new session gets 2, not 4.
  EXPECT_EQ(create(), 2u);
  const CoreSetInfo two = CoreSessionSet(2);
  EXPECT_EQ(two.srcIID, 0x6E0002u);
  EXPECT_EQ(two.dstIID, 0x6A0001u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 3u);

  // The same parameters that the in-process client accepts are refused with 10100011 in remote
  // mode, and the three existing sessions stay.
  TMtCreateSessionParam_Api noAddress = LocalParam();
  uint32_t id = 9;
  EXPECT_EQ(ZrtMt_CreateSession(&id, &noAddress), 10100011u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 3u);
  // Stops with three sessions still open, and before the listening socket they were connected to
  // is closed.
  EXPECT_EQ(bus_.Call([] { return ZrtMt_BSUninit(); }), 0u);
  ZurCloseTcpNode(sock);
}

TEST_F(CoreSessionTest, ARemoteTerminalThatCannotBeReachedCreatesNoSession) {
  // A port that was free a moment ago: nobody listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  // The zeroed address leaves sin_port at 0, so bind picks a free port and getsockname tells which
  // one.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const uint16_t port = ntohs(a.sin_port);
  close(probe);

  ASSERT_EQ(Init(1), 0u);
  ASSERT_NE(RegBsSessionCreateHook(&CoreCreateHookA, "core-a"), 0u);
  (void)CoreHookCalls();
  TMtCreateSessionParam_Api p = RemoteParam(port);
  uint32_t id = 9;
  // The capture has to be running before the create, because the log line checked below is written
  // during that call.
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/core_session_unreachable.log");
  ASSERT_TRUE(errors.started());
  EXPECT_EQ(bus_.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 1u);
  EXPECT_NE(errors.NewLines("MDL_MTAPI_BS").find("ConnectMt failed(1)"), std::string::npos);
  // Unlike the refusal before the start, a failed connection does write the id: the 9 put in above
  // has become 0.
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
  EXPECT_EQ(CheckBsSession(1), 1u);
  EXPECT_TRUE(CoreHookCalls().empty()) << "no create hook for a session that is not there";
}

// Follows the hook tables through registering twice, a refused create, removal, and removal from
// within a hook.
TEST_F(CoreSessionTest, HooksRunOncePerSessionAndLeaveWhenRemoved) {
  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  EXPECT_EQ(UnRegBsSessionCreateHook(&CoreCreateHookA), 0u) << "not registered";
  EXPECT_NE(RegBsSessionCreateHook(&CoreCreateHookA, "core-a"), 0u);
  EXPECT_NE(RegBsSessionCreateHook(&CoreCreateHookA, "core-a again"), 0u);  // still one entry
  EXPECT_NE(RegBsSessionCreateHook(&CoreCreateHookB, "core-b"), 0u);
  EXPECT_NE(RegBsSessionDestroyHook(&CoreDestroyHook, "core-d"), 0u);
  (void)CoreHookCalls();

  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  auto calls = CoreHookCalls();
  // Three registrations but two entries: A counts once although it was registered twice, and B is
  // the other.
  ASSERT_EQ(calls.size(), 2u);
  // Only asks that two different hooks ran; their order is not part of what is checked.
  EXPECT_NE(calls[0].first, calls[1].first);
  for (const auto& c : calls) EXPECT_EQ(c.second, 1u);

  uint32_t refused = 0;
  EXPECT_EQ(ZrtMt_CreateSession(&refused, &p), 10100003u);
  EXPECT_TRUE(CoreHookCalls().empty()) << "a refused session runs no hook";

  // Set back to the marker, so the 0 expected below can only have been stored by the hook during
  // this destroy.
  g_coreHookSawSession = 99;
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  EXPECT_EQ(CoreHookCalls(), (std::vector<std::pair<char, uint32_t>>{{'D', 1}}));
  EXPECT_EQ(g_coreHookSawSession, 0u) << "before the session went";

  // The return value tells whether an entry was removed: 1 the first time, 0 once the function is
  // no longer registered.
  EXPECT_EQ(UnRegBsSessionDestroyHook(&CoreDestroyHook), 1u);
  EXPECT_EQ(UnRegBsSessionDestroyHook(&CoreDestroyHook), 0u);
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  EXPECT_EQ(CoreHookCalls().size(), 2u) << "the create hooks are not affected";
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  EXPECT_TRUE(CoreHookCalls().empty());

  // A hook that leaves during the walk.
  EXPECT_NE(RegBsSessionDestroyHook(&CoreDestroyHookLeaving, "core-l"), 0u);
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  (void)CoreHookCalls();
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  // The hook ran exactly once although it removed itself during its own call, and the next line
  // finds nothing left to remove.
  EXPECT_EQ(CoreHookCalls(), (std::vector<std::pair<char, uint32_t>>{{'L', 1}}));
  EXPECT_EQ(UnRegBsSessionDestroyHook(&CoreDestroyHookLeaving), 0u);
}

TEST_F(CoreSessionTest, RemoteStartWithoutALogPathFailsAndLeavesTheLockFree) {
  // The first argument 1 selects remote mode, where a null log path and an empty one are both
  // refused.
  EXPECT_EQ(ZrtMt_BSInitalize(1, 0, nullptr), 1u);
  EXPECT_EQ(ZrtMt_BSInitalize(1, 0, ""), 1u);
  EXPECT_EQ(ZrtMt_IsBSInited(), 0);
  // Free for another thread too.
  auto other = std::async(std::launch::async, [] {
    MtApiLock();
    MtApiUnlock();
  });
  // The wait is bounded because a lock left behind by the failed start would block the other
  // thread for good.
  if (other.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the API lock was left taken";
    // Returning from the test would not help: the future's destructor waits for the stuck thread,
    // so the process has to end.
    std::abort();
  }
  EXPECT_EQ(Init(0), 0u);
}

TEST_F(CoreSessionTest, AfterTheStopNoSessionIsLeftAndItStartsAgain) {
  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  ASSERT_NE(RegBsSessionDestroyHook(&CoreDestroyHook, "core-d"), 0u);
  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  (void)CoreHookCalls();

  ASSERT_EQ(ZrtMt_BSUninit(), 0u);
  // The stop takes the open session down the same way as a destroy does: its hook runs once and
  // event 1026 is raised once.
  EXPECT_EQ(CoreHookCalls(), (std::vector<std::pair<char, uint32_t>>{{'D', 1}}));
  EXPECT_EQ(CoreObserver::Count(1026), 1u);
  EXPECT_EQ(ZrtMt_IsBSInited(), 0);
  // After the stop the answer is 10100001, for not started, and no longer 1, which a running
  // client gives for an unknown session.
  EXPECT_EQ(CheckBsSession(1), 10100001u);
  void* obj = nullptr;
  EXPECT_EQ(QueryBsSessionIF(1, IID_IMtBaseFSet, &obj), 10100001u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
  EXPECT_EQ(ZrtMt_DestroySession(1), 10100001u);
  EXPECT_EQ(ZrtMt_CreateSession(&id, &p), 10100001u);
  EXPECT_EQ(ZrtMt_BSUninit(), 10100001u);

  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  EXPECT_EQ(id, 1u);
  EXPECT_TRUE(CoreHookCalls().empty()) << "the start emptied the hooks";
}

// Starting again while running answers 0 but is not a reset: session 1 and the count survive.
TEST_F(CoreSessionTest, ASecondStartKeepsTheSessionsOfTheFirst) {
  ASSERT_EQ(StartSessionOne(), 1u);
  EXPECT_EQ(Init(0), 0u);
  EXPECT_EQ(CheckBsSession(1), 0u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
}

TEST_F(CoreSessionTest, ThePasswordNeverReachesTheLog) {
  // Begins before the start, so the whole life of the session and the debug printout are in the
  // captured text.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "core_pwd_log.txt", {{"MDL_MTAPI_BS", "mtapi_base"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
  (void)mtbaseapishow();
  ASSERT_EQ(ZrtMt_DestroySession(id), 0u);
  log.Stop();
  // This guards the next check: since the user name is there, the session's parameters were really
  // logged, and a missing password is not just the result of an empty log.
  EXPECT_NE(log.Text().find("achUserName=admin"), std::string::npos);
  EXPECT_EQ(log.Text().find(p.achPassword), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// ---- faults ------------------------------------------------------------------------

// Takes every free descriptor away while it lives: nothing can open a pipe.
class CoreNoDescriptors {
 public:
  // Lowers the limit to just above the highest open descriptor, then fills the holes below it.
  // With 0, 1, 2 and 5 open the limit becomes 6, dup takes 3 and 4, and the next dup fails.
  CoreNoDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    // The fixed bound keeps the scan short where the process may have a very large number of
    // descriptors.
    for (int fd = 0; fd < 65536 && fd < int(saved_.rlim_cur); ++fd)
      if (fcntl(fd, F_GETFD) != -1) highest = fd;
    // Copied so that the hard limit stays as it was; only the soft limit is lowered, which the
    // destructor may raise again without special rights.
    rlimit tight = saved_;
    tight.rlim_cur = rlim_t(highest + 1);
    setrlimit(RLIMIT_NOFILE, &tight);
    for (int fd; (fd = dup(0)) >= 0;) held_.push_back(fd);
  }
  ~CoreNoDescriptors() {
    for (int fd : held_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

TEST_F(CoreSessionTest, AStartWhoseApplicationCannotBeCreatedFailsWhole) {
  uint32_t ret = 0;
  {
    // Only the start runs inside this block. The checks come after it, when descriptors are
    // available again for the test and for the second start.
    CoreNoDescriptors none;
    ret = ZrtMt_BSInitalize(0, 0, nullptr);
  }
  EXPECT_EQ(ret, 10100014u);
  EXPECT_EQ(ZrtMt_IsBSInited(), 0) << "stays uninitialised";
  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  EXPECT_EQ(ZrtMt_CreateSession(&id, &p), 10100001u);
  EXPECT_EQ(ZrtMt_BSUninit(), 10100001u);
  // Once the application can be made the start succeeds.
  EXPECT_EQ(Init(0), 0u);
  EXPECT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  EXPECT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
}

// What the observer's base-function calls answered.
std::atomic<uint32_t> g_coreReentryDestroy{0};
// These are atomic because the observer writes them on the destroying thread and the test reads
// them on its own.
std::atomic<uint32_t> g_coreReentryCreate{0};
std::atomic<uint32_t> g_coreReentryCallback{0};
std::atomic<uint32_t> g_coreReentryCount{0};
std::atomic<uint32_t> g_coreReentryCheck{0};
// Runs inside the event 1026 raised by a destroy, so the calling thread already holds the API
// lock. The three functions that change something must answer 1 at once instead of waiting for a
// lock that this thread itself keeps.
void CoreReenter(uint32_t eventId, uint16_t sessionId) {
  if (eventId != 1026) return;
  TMtCreateSessionParam_Api p = CoreApiTest::LocalParam();
  uint32_t id = 0;
  g_coreReentryDestroy = ZrtMt_DestroySession(sessionId);
  g_coreReentryCreate = ZrtMt_CreateSession(&id, &p);
  g_coreReentryCallback = ZrtMt_SetNotifyCallback(&CoreObserver::Callback);
  g_coreReentryCount = ZrtMt_GetSessionNum();
  g_coreReentryCheck = CheckBsSession(sessionId);
}

// The destroy runs on a second thread so that the test can notice a hang and end the process
// rather than hang with it.
TEST_F(CoreSessionTest, TheObserverCallingABaseFunctionGetsOneInsteadOfAHang) {
  ASSERT_EQ(StartSessionOne(), 1u);
  CoreObserver::SetReentry(&CoreReenter);
  // The destroy raises 1026 under the API lock, on the destroying thread.
  auto destroy = std::async(std::launch::async, [] { return ZrtMt_DestroySession(1); });
  if (destroy.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the observer's call never returned";
    std::abort();  // the destroying thread waits for ever
  }
  EXPECT_EQ(destroy.get(), 0u);
  CoreObserver::SetReentry(nullptr);
  EXPECT_EQ(g_coreReentryDestroy.load(), 1u);
  EXPECT_EQ(g_coreReentryCreate.load(), 1u);
  EXPECT_EQ(g_coreReentryCallback.load(), 1u);
  EXPECT_EQ(g_coreReentryCount.load(), 1u) << "read-only functions still answer";
  EXPECT_EQ(g_coreReentryCheck.load(), 0u) << "the session is there until the destroy ends";
  EXPECT_EQ(CheckBsSession(1), 1u);
  EXPECT_EQ(CoreObserver::Count(1026), 1u);
}

TEST_F(CoreSessionTest, ADeliveryHoldingTheLockMakesTheBaseFunctionsRefuseOnItsThread) {
  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  MtApiLock();  // as the API task does around a delivery
  // Holding the lock is a matter of the thread that took it, which is how a base function can tell
  // a call that must be refused from one that may wait.
  EXPECT_TRUE(MtApiLockHeldHere());
  EXPECT_EQ(ZrtMt_CreateSession(&id, &p), 1u);
  EXPECT_EQ(ZrtMt_BSUninit(), 1u);
  // Even a repeated start, which otherwise answers 0, is refused with 1 here, while reading the
  // maximum on the next line still works.
  EXPECT_EQ(ZrtMt_BSInitalize(0, 0, nullptr), 1u);
  EXPECT_EQ(ZrtMt_GetMaxSessionNum(), 1u);
  MtApiUnlock();
  EXPECT_FALSE(MtApiLockHeldHere());
  EXPECT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
}

// Three readers query, use and release objects of session 1 while this thread creates and removes
// that session 100 times, so a query may find it or miss it at any moment.
TEST_F(CoreSessionTest, EntryFunctionsReadTheTableWhileSessionsComeAndGo) {
  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  TMtCreateSessionParam_Api p = LocalParam();
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> found{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        void* obj = nullptr;
        if (QueryBsSessionIF(1, IID_IMtCommon, &obj) == 0) {
          auto* o = static_cast<IMtApiIF*>(obj);
          // The session can go between the query and this call, so the reference held here has to
          // keep the object usable. A plain 10 comes back as 10100010.
          if (o->GetErrCode(10) == 10100010u) ++found;
          o->Release();
        }
        // The configuration entry functions' way in.
        void* share = nullptr;
        if (QueryBsSessionIF(1, IID_IMtDataShare, &share) == 0) static_cast<IMtApiIF*>(share)->Release();
        (void)CheckBsSession(1);
        std::this_thread::yield();
      }
    });
  }
  for (int round = 0; round < 100; ++round) {
    uint32_t id = 0;
    ASSERT_EQ(ZrtMt_CreateSession(&id, &p), 0u);
    if (round % 2 == 0) {
      ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
    } else {
      // As the base set does when its node went away.
      MtApiLock();
      // Called with the API lock held, unlike ZrtMt_DestroySession, which would refuse in that
      // state. Odd rounds end this way and even ones with a destroy, so both ways out of the table
      // meet the readers.
      MtBsApiSessionLost(1);
      MtApiUnlock();
    }
    // Lets the bus work off what has gathered, in rounds 19, 39, 59, 79 and 99.
    if (round % 20 == 19) bus_.RunUntilIdle();
  }
  stop = true;
  // The readers use stop and found by reference, so they have to finish before these locals go out
  // of scope.
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(CheckBsSession(1), 1u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
}

// ---- on the API task ------------------------------------------------------------

std::atomic<uint32_t> g_coreTaskDestroy{0};
std::atomic<uint32_t> g_coreTaskCount{0};
std::atomic<bool> g_coreTaskHeld{false};
// The counterpart of CoreReenter for event 1025, which the login answer triggers. It notes whether
// the lock is held first, then tries one function that locks and one that only reads.
void CoreReenterOnTask(uint32_t eventId, uint16_t sessionId) {
  if (eventId != 1025) return;
  g_coreTaskHeld = MtApiLockHeldHere();
  g_coreTaskDestroy = ZrtMt_DestroySession(sessionId);
  g_coreTaskCount = ZrtMt_GetSessionNum();
}

std::vector<uint32_t> g_corePkgSessions;
// Notes the session of login answers only, and answers 1 for every message, including a null one.
int CoreTaskPackage(CMtMsg* msg, uint32_t, uint32_t, uint32_t sessionId) {
  if (msg != nullptr && msg->GetMsgId() == ev::Ev_MT_BLL_NewMtcLogin_Rsp) g_corePkgSessions.push_back(sessionId);
  return 1;
}

// The login's answer as the gateway sends it to session 1.
CMtMsg CoreLoginOk() {
  mt::TMtcLoginRet ret;
  ret.set_result(true);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  msg.AddBody(ret);
  return msg;
}

// Here the lock is held by the delivery and not by a destroy. The observer's destroy must be
// refused with 1, leaving the session in place and letting the delivery finish.
TEST_F(CoreSessionTest, TheObserverOnTheApiTaskGetsOneFromALockingBaseFunction) {
  ASSERT_EQ(StartSessionOne(), 1u);
  bus_.RunUntilIdle();
  CoreObserver::SetReentry(&CoreReenterOnTask);
  Deliver(CoreLoginOk(), EV_MTMSG);
  ASSERT_TRUE(bus_.RunUntilIdle()) << "the API task never finished the delivery";
  CoreObserver::SetReentry(nullptr);
  EXPECT_EQ(CoreObserver::Count(1025), 1u);
  EXPECT_TRUE(g_coreTaskHeld.load()) << "the observer ran inside the delivery";
  EXPECT_EQ(g_coreTaskDestroy.load(), 1u);
  EXPECT_EQ(g_coreTaskCount.load(), 1u);
  EXPECT_EQ(CheckBsSession(1), 0u) << "the refused destroy left the session";
  EXPECT_EQ(ZrtMt_DestroySession(1), 0u) << "from a caller's thread it works";
}

TEST_F(CoreSessionTest, ADeliveredMessageReachesThePackagesWithItsSession) {
  ASSERT_EQ(Init(0), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  {
    // The package is registered under the API lock. The block has to end before the session is
    // created, because a base function called on a thread holding the lock answers 1.
    CMtApiLockScope lock("core test package start");
    ASSERT_TRUE(lock.Taken());
    ASSERT_NE(MtBsApiObject(), nullptr);
    EXPECT_EQ(MtBsApiObject()->RegPackage(MtGuid(0xC0DE0009, 0, 0, 0, 9), &CoreTaskPackage), 1);
  }
  ASSERT_EQ(CreateSessionOne(), 1u);
  bus_.RunUntilIdle();
  // Emptied right before the delivery, so the single entry expected below belongs to this message.
  g_corePkgSessions.clear();
  Deliver(CoreLoginOk(), EV_MTMSG);
  bus_.RunUntilIdle();
  EXPECT_EQ(g_corePkgSessions, (std::vector<uint32_t>{1}));
  EXPECT_EQ(CoreObserver::Count(1025), 1u) << "the base set had it first";
}

// A result of 0 means the session's set has the interface and 1 means it does not; the last two
// rows are the ones it must not find.
TEST_F(CoreSessionTest, ASessionsSetAnswersForItsMembers) {
  ASSERT_EQ(StartSessionOne(), 1u);
  struct Row {
    const TMtApiGuid* iid;
    uint32_t result;
  } rows[] = {{&IID_IMtCommon, 0}, {&IID_IMtUser, 0},          {&IID_IMtEntity, 0},
              {&IID_IMtNetwork, 0}, {&IID_IMtAgent, 0},        {&IID_IMtserviceCtrl, 0},
              {&IID_IMtServerLogin, 0}, {&IID_IMtBaseFSet, 0}, {&IID_IMtFSet, 1},
              {&IID_IMtBaseApi, 1}};
  for (const Row& r : rows) {
    void* obj = nullptr;
    EXPECT_EQ(QueryBsSessionIF(1, *r.iid, &obj), r.result) << std::hex << r.iid->data1;
    if (obj == nullptr) continue;
    auto* o = static_cast<IMtApiIF*>(obj);
    void* again = nullptr;
    EXPECT_EQ(o->QueryInterface(*r.iid, &again, 0), 0u) << "the object found is the one asked for";
    // There are two references to the object by now, one from each successful query, so it is
    // released here and once more below.
    if (again != nullptr) o->Release();
    o->Release();
  }
  void* obj = nullptr;
  EXPECT_EQ(QueryBsSessionIF(2, IID_IMtCommon, &obj), 1u) << "no session 2";

  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  EXPECT_EQ(QueryBsSessionIF(1, IID_IMtDataShare, &obj), 1u) << "gone with its session";
}

TEST_F(CoreSessionTest, TheStartRegistersTheDebugCommands) {
  const char* const commands[] = {"mtbaseapiver", "mtbaseapishow", "mtapihelp", "mtapiver"};
  ASSERT_EQ(StartSessionOne(), 1u);
  for (const char* c : commands) {
    // Starts at -1, so a 0 afterwards shows that the command itself set it. The function's return
    // value is checked separately.
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(c, &result), 0) << c;
    EXPECT_EQ(result, 0) << c;
  }
}

TEST_F(CoreSessionTest, AVersionRequestInProcessGoesOutFromSessionOne) {
  ASSERT_EQ(StartSessionOne(), 1u);
  bus_.RunUntilIdle();
  // Cleared so that the request found below was sent by this call and not while the session was
  // starting.
  access_.Clear();
  EXPECT_EQ(ZrtMt_GetMtVersionInfoReq("", 0), 0u);
  auto req = access_.Prepone(ev::Ev_MT_BLL_GetMTInfo_Req);
  ASSERT_TRUE(req.Found());
  // The same source id as session 1's own set, so the answer can find its way back to that
  // instance.
  EXPECT_EQ(req.Got().srcId, 0x6E0001u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u) << "the request's own set is gone again";
  EXPECT_EQ(CheckBsSession(1), 0u);
}

TEST_F(CoreSessionTest, AVersionRequestToAnUnreachableTerminalFails) {
  ASSERT_EQ(Init(1), 0u);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/core_session_version.log");
  ASSERT_TRUE(errors.started());
  // Not an address: no node is tried at all.
  EXPECT_EQ(bus_.Call([] { return ZrtMt_GetMtVersionInfoReq("not an address", 1); }), 10100005u);
  EXPECT_NE(errors.NewLines("MDL_MTAPI_BS").find("connect mt not an address failed"), std::string::npos);
  // An empty address is refused in remote mode with 10100011, the code a create without an address
  // gets, whereas in process it is accepted. Text that is no address gives 10100005 instead.
  EXPECT_EQ(ZrtMt_GetMtVersionInfoReq("", 1), 10100011u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
}

TEST_F(CoreSessionTest, ALostNodeRunsTheDestroyHooksAndLeavesBothTables) {
  int sock = -1;
  const uint16_t port = CoreListen(&sock);
  ASSERT_NE(port, 0);
  ASSERT_EQ(Init(1), 0u);
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
  ASSERT_NE(RegBsSessionDestroyHook(&CoreDestroyHook, "core-d"), 0u);
  TMtCreateSessionParam_Api p = RemoteParam(port);
  uint32_t id = 0;
  ASSERT_EQ(bus_.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 0u);
  ASSERT_EQ(id, 1u);
  // Has to be read while the session exists; afterwards the query fails and the helper would
  // return 0.
  const uint32_t node = CoreSessionSet(1).dstNode;
  ASSERT_NE(node, 0u);
  (void)CoreHookCalls();

  ASSERT_EQ(ZurDisconnectTcpNode(node), 1);
  // The loss is not handled inside the disconnect call, so the bus has to run until the session
  // has left the table.
  ASSERT_TRUE(bus_.RunUntil([] { return CheckBsSession(1) == 1; }));
  EXPECT_EQ(CoreHookCalls(), (std::vector<std::pair<char, uint32_t>>{{'D', 1}}));
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u) << "the base API object let it go too";
  EXPECT_EQ(CoreObserver::Count(1026), 0u) << "it never logged in";
  EXPECT_EQ(bus_.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 0u);
  EXPECT_EQ(id, 1u) << "its id is free again";
  EXPECT_EQ(bus_.Call([] { return ZrtMt_BSUninit(); }), 0u);
  ZurCloseTcpNode(sock);
}

}  // namespace
}  // namespace coretest
