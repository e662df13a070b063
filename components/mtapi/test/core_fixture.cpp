// Test support of the client API core (see core_fixture.h).

#include "core_fixture.h"

#include <cstring>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtapi_app.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "zur/message.h"

namespace coretest {

namespace {

// Guards the three globals below. The bus may run the observer and the capture instance on other
// threads than the test that reads their records.
std::mutex g_coreLock;
std::vector<CoreEvent> g_coreEvents;
void (*g_coreReentry)(uint32_t, uint16_t) = nullptr;
std::vector<CoreCaptured> g_coreCaptured;

// Keeps messages from both entry points of the platform: decoded ones with their name, raw ones
// with their bytes. Both go into one list, so the order of arrival is kept across the two kinds.
class CoreCaptureIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    // This overload is not given an event number, so EV_MTMSG is filled in. The content stays
    // empty, and a null message is recorded with an empty name.
    CoreCaptured c{EV_MTMSG, srcId, srcNode, {}, msg != nullptr ? msg->GetMsgId() : std::string()};
    std::lock_guard<std::mutex> g(g_coreLock);
    g_coreCaptured.push_back(std::move(c));
    return 1;
  }
  uint32_t MessageProc(CMessage* m) override {
    CoreCaptured c{m->event, m->srcid, m->srcnode, {}, {}};
    // The bytes are copied, so the record does not depend on how long the message lives.
    if (m->content != nullptr) c.content.assign(m->content, m->content + m->length);
    std::lock_guard<std::mutex> g(g_coreLock);
    g_coreCaptured.push_back(std::move(c));
    return 1;
  }
};
using CoreCaptureApp = zTemplate<CoreCaptureIns, 1>;
CoreCaptureApp g_coreCaptureApp;

}  // namespace

uint32_t CoreObserver::result = 0;

uint32_t CoreObserver::Callback(uint32_t eventId, const void* p1, const void*, uint32_t len1, uint32_t len2,
                                uint16_t sessionId) {
  // Lock state and task are read first, as they describe the thread at the moment of the call,
  // before a reentry function can change anything. Of the second payload only the length is kept.
  CoreEvent e{eventId, sessionId, len1, len2, {}, MtApiLockHeldHere(), ZurTaskSelf()};
  if (p1 != nullptr && len1 != 0) e.data.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  void (*reentry)(uint32_t, uint16_t) = nullptr;
  {
    // The function pointer is copied under the lock but called after it is released. A reentry
    // function may cause another observer call on the same thread, and std::mutex must not be
    // locked twice by one thread.
    std::lock_guard<std::mutex> g(g_coreLock);
    reentry = g_coreReentry;
  }
  if (reentry != nullptr) reentry(eventId, sessionId);
  std::lock_guard<std::mutex> g(g_coreLock);
  // Recorded after the reentry call, so an event raised from inside it on the same thread stands
  // before the outer one in the list.
  g_coreEvents.push_back(std::move(e));
  return result;
}

std::vector<CoreEvent> CoreObserver::Events() {
  std::lock_guard<std::mutex> g(g_coreLock);
  return g_coreEvents;
}

std::vector<CoreEvent> CoreObserver::EventsOf(uint32_t eventId) {
  std::lock_guard<std::mutex> g(g_coreLock);
  std::vector<CoreEvent> out;
  for (const CoreEvent& e : g_coreEvents)
    if (e.eventId == eventId) out.push_back(e);
  return out;
}

size_t CoreObserver::Count(uint32_t eventId) {
  std::lock_guard<std::mutex> g(g_coreLock);
  size_t n = 0;
  for (const CoreEvent& e : g_coreEvents) n += e.eventId == eventId ? 1 : 0;
  return n;
}

void CoreObserver::Clear() {
  std::lock_guard<std::mutex> g(g_coreLock);
  g_coreEvents.clear();
}

void CoreObserver::SetReentry(void (*fn)(uint32_t, uint16_t)) {
  std::lock_guard<std::mutex> g(g_coreLock);
  g_coreReentry = fn;
}

int CoreCaptureStart(void*) {
  return MtStartApp(&g_coreCaptureApp, "corecapture", kCoreCaptureApp, 80, 256, 204800, 0);
}

int CoreCaptureStop() { return QuitApp(&g_coreCaptureApp); }

std::vector<CoreCaptured> CoreCaptureTake() {
  std::lock_guard<std::mutex> g(g_coreLock);
  std::vector<CoreCaptured> out;
  // Reading and emptying are one step under the lock, so a message that arrives meanwhile is found
  // by the next take and not lost.
  out.swap(g_coreCaptured);
  return out;
}

// access_ is made from bus_, which works because the header declares bus_ first and members are
// initialised in that order. The records and settings are static and survive from test to test, so
// they are reset here, after the capture application is started.
CoreApiTest::CoreApiTest() : access_(bus_.Fake(kMtAccessApp)) {
  bus_.Start("corecapture", &CoreCaptureStart, &CoreCaptureStop);
  CoreObserver::Clear();
  CoreObserver::SetReentry(nullptr);
  CoreObserver::result = 0;
  (void)CoreCaptureTake();
}

void CoreApiTest::TearDown() {
  // The reentry function goes first, so that events raised while the API ends no longer call into
  // a finished test.
  CoreObserver::SetReentry(nullptr);
  if (ZrtMt_IsBSInited() != 0) (void)bus_.Call([] { return ZrtMt_BSUninit(); });
  bus_.RunUntilIdle();
}

uint32_t CoreApiTest::Init(uint32_t appType) {
  if (appType != 0) {
    // The first start of the log client decides: the API's own file-log
    // start then leaves it as it is.
    const std::string file = ::testing::TempDir() + "core_api_log.txt";
    (void)mtLogInit(file.c_str(), 0, "");
  }
  const uint32_t ret = bus_.Call([appType] { return ZrtMt_BSInitalize(appType, appType != 0 ? 1 : 0, nullptr); });
  // Runs what the start has posted before returning, while ret still holds the start's own result.
  bus_.RunUntilIdle();
  return ret;
}

uint32_t CoreApiTest::StartSessionOne() {
  // The observer is set only after a successful start. Every failing step ends in 0, so a test
  // must check the id before using it.
  if (Init(0) != 0 || ZrtMt_SetNotifyCallback(&CoreObserver::Callback) != 0) return 0;
  return CreateSessionOne();
}

uint32_t CoreApiTest::CreateSessionOne() {
  TMtCreateSessionParam_Api p = LocalParam();
  uint32_t id = 0;
  // The id is used only when the create succeeded.
  return ZrtMt_CreateSession(&id, &p) == 0 ? id : 0;
}

void CoreApiTest::Deliver(const CMtMsg& msg, uint16_t event) {
  std::string wire;
  // ASSERT leaves only this function: a test that must stop on a failed delivery has to check for
  // it. The length is posted as 16 bits, so the encoded message may have at most 65,535 bytes.
  ASSERT_TRUE(msg.Encode(wire));
  ASSERT_EQ(access_.PostRaw(kMtApiInsBase + 1, event, wire.data(), uint16_t(wire.size())), 0);
}

TMtCreateSessionParam_Api CoreApiTest::LocalParam() {
  // Zero-filled, so the address stays empty and the port 0 unless RemoteParam adds them.
  TMtCreateSessionParam_Api p{};
  p.emAppType = 5;  // emClientAppOrbWindows
  p.emMode = 1;     // emInnerPwdAuth
  std::strcpy(p.achUserName, "admin");
  std::strcpy(p.achPassword, "core-inner-secret");
  return p;
}

TMtCreateSessionParam_Api CoreApiTest::RemoteParam(uint16_t port) {
  TMtCreateSessionParam_Api p = LocalParam();
  std::strcpy(p.achMtIp, "127.0.0.1");
  p.wPort = port;
  return p;
}

}  // namespace coretest
