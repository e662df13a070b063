/*
 * Turns the library's callbacks and log lines, which arrive on other threads, into state that a
 * test can wait on and compare. Each callback copies its message into the recorder of its own
 * number, and the log sink appends to one shared list; both notify a condition variable after the
 * lock is released. Recorders and log are globals, so SetUp empties them before a test, and
 * TearDown destroys the library before it judges the captured lines.
 */
#include "wsapi_fixture.h"

#include "zurtest/test_ca.h"

namespace wsapitest {

void Recorder::Add(const Event& event) {
  std::function<void(const Event&)> hook;
  {
    // The hook is copied out and run without the lock, because a hook may call Of() or All() on
    // this same recorder, which would deadlock on mu_. Such a call does not yet see the current
    // event.
    std::lock_guard<std::mutex> lock(mu_);
    hook = hook_;
  }
  // Before the event is seen: a test that waited for it finds its hook done.
  if (hook) hook(event);
  {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(event);
  }
  cv_.notify_all();
}

std::vector<Event> Recorder::All() const {
  std::lock_guard<std::mutex> lock(mu_);
  return events_;
}

std::vector<Event> Recorder::Of(uint32_t event) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Event> out;
  for (const Event& e : events_) {
    if (e.event == event) out.push_back(e);
  }
  return out;
}

bool Recorder::WaitFor(uint32_t event, size_t count, std::chrono::milliseconds within) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Counts everything since the last Clear(), so events that arrived earlier satisfy the wait at
  // once. A timeout gives false.
  return cv_.wait_for(lock, within, [&] {
    size_t n = 0;
    for (const Event& e : events_) n += e.event == event ? 1 : 0;
    return n >= count;
  });
}

void Recorder::SetHook(std::function<void(const Event&)> hook) {
  std::lock_guard<std::mutex> lock(mu_);
  hook_ = std::move(hook);
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  events_.clear();
  hook_ = nullptr;
}

namespace {

constexpr int kWsApiFixtureRecorders = 4;

Recorder g_wsApiFixtureRecorders[kWsApiFixtureRecorders];

// The template argument ties each callback function to one recorder: N = 2 always adds to recorder
// 2.
template <int N>
void WsApiFixtureRecord(TWsCallbackMsg msg) {
  Event e;
  e.event = msg.dwEvent;
  if (msg.dwEvent == emWsEventConnect || msg.dwEvent == emWsEventClosed) {
    EXPECT_EQ(msg.dwLen, sizeof(TWsConnInfo));
    const auto* info = static_cast<const TWsConnInfo*>(msg.pData);
    e.id = info->u64SessionID;
    e.host = info->strHost;
    e.port = info->wPort;
    e.type = info->dwType;
  } else if (msg.pData != nullptr) {
    // The explicit length keeps zero bytes inside the payload.
    e.data.assign(static_cast<const char*>(msg.pData), msg.dwLen);
  }
  g_wsApiFixtureRecorders[N].Add(e);
}

// Entry i must be the instantiation for recorder i, since Rec(i) and Callback(i) are used as a
// pair.
const PfWsUserCallBack g_wsApiFixtureCallbacks[kWsApiFixtureRecorders] = {
    &WsApiFixtureRecord<0>, &WsApiFixtureRecord<1>, &WsApiFixtureRecord<2>, &WsApiFixtureRecord<3>};

std::mutex g_wsApiFixtureLogMu;
std::condition_variable g_wsApiFixtureLogCv;
std::vector<LogLine> g_wsApiFixtureLog;

void WsApiFixtureSink(int level, const char* line) {
  {
    std::lock_guard<std::mutex> lock(g_wsApiFixtureLogMu);
    g_wsApiFixtureLog.push_back({level, line});
  }
  g_wsApiFixtureLogCv.notify_all();
}

}  // namespace

// The index must be 0 to 3 here and in Callback().
Recorder& Rec(int index) { return g_wsApiFixtureRecorders[index]; }
PfWsUserCallBack Callback(int index) { return g_wsApiFixtureCallbacks[index]; }

std::vector<LogLine> LogLines() {
  std::lock_guard<std::mutex> lock(g_wsApiFixtureLogMu);
  return g_wsApiFixtureLog;
}

bool LogHas(const std::string& part) {
  for (const LogLine& l : LogLines()) {
    if (l.text.find(part) != std::string::npos) return true;
  }
  return false;
}

bool WaitLog(const std::string& part, std::chrono::milliseconds within) {
  std::unique_lock<std::mutex> lock(g_wsApiFixtureLogMu);
  // Searches the list directly, as LogHas() would lock the same mutex again. A matching line
  // captured before the call counts too.
  return g_wsApiFixtureLogCv.wait_for(lock, within, [&] {
    for (const LogLine& l : g_wsApiFixtureLog) {
      if (l.text.find(part) != std::string::npos) return true;
    }
    return false;
  });
}

bool MirrorServer::Start(bool tls) {
  std::vector<std::string> argv = {"/usr/bin/libwebsockets-test-server", "--port", zurtest::PeerProcess::kPortArg};
  if (tls) {
    const zurtest::TestCa& ca = zurtest::TestCa::Get();
    if (!ca.ok()) return false;
    argv.insert(argv.end(), {"--ssl", "--ssl-cert", ca.cert_file(), "--ssl-key", ca.key_file()});
  }
  return peer_.StartWhenAccepting(argv);
}

void WsApiTest::SetUp() {
  {
    std::lock_guard<std::mutex> lock(g_wsApiFixtureLogMu);
    g_wsApiFixtureLog.clear();
  }
  for (Recorder& r : g_wsApiFixtureRecorders) r.Clear();
  WsSetLogSink(&WsApiFixtureSink);
}

void WsApiTest::TearDown() {
  // Hooks go first, so that the closed events of the teardown do not start a test's reactions,
  // such as a reconnect.
  for (Recorder& r : g_wsApiFixtureRecorders) r.SetHook(nullptr);
  const size_t before = LogLines().size();
  DestoryWebSocket();  // the test's own teardown: "not inited" is fine here
  WsSetLogSink(nullptr);
  const std::vector<LogLine> lines = LogLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const LogLine& l = lines[i];
    if (l.level < kLogError) continue;
    // Only a line logged from here on is excused: with 5 lines before the teardown, index 5
    // passes, while the same text at index 3 needs ExpectError().
    if (i >= before && l.text == "[DestoryWebSocket] WebSocket Has Not Inited!!!") continue;
    bool ok = false;
    for (const std::string& part : allowed_) ok = ok || l.text.find(part) != std::string::npos;
    EXPECT_TRUE(ok) << "unexpected ERROR line: " << l.text;
  }
}

TWsInitOption PlainOption() {
  TWsInitOption plain;
  plain.bTls = false;
  return plain;
}

uint64_t WsApiTest::ConnectAndWait(const std::string& host, uint16_t port, int type, int index) {
  EXPECT_EQ(InitWebSocket(PlainOption()), kWsOk);
  // An earlier connect on this recorder must not satisfy the wait: with 1 connect event already
  // there, it waits for 2. A failed connect also delivers the event, with id 0, which is then
  // returned.
  const size_t before = Rec(index).Of(emWsEventConnect).size();
  EXPECT_EQ(ConnectWebSocket(host.c_str(), port, type, Callback(index)), kWsOk);
  if (!Rec(index).WaitFor(emWsEventConnect, before + 1)) {
    ADD_FAILURE() << "no connect event for " << host << ":" << port;
    return 0;
  }
  return Rec(index).Of(emWsEventConnect).back().id;
}

}  // namespace wsapitest

namespace wsapitest {

bool FragmentPeer::Start() {
  return peer_.Start({zurtest::kPeerPython, std::string(WSAPI_TEST_DIR) + "/ws_fragment_peer.py"});
}

}  // namespace wsapitest

namespace wsapitest {

// Shared with the hooks, which hold their own reference, so a hook still blocked or called later
// outlives the WorkerBlocker without a dangling pointer.
struct WorkerBlocker::State {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false;
  bool released = false;
  bool used = false;
};

WorkerBlocker::WorkerBlocker() : state_(std::make_shared<State>()) {}

std::function<void(const Event&)> WorkerBlocker::Hook(uint32_t event) {
  std::shared_ptr<State> state = state_;
  return [state, event](const Event& e) {
    if (e.event != event) return;
    std::unique_lock<std::mutex> lock(state->mu);
    // One blocker holds one event in total; later ones pass straight through.
    if (state->used) return;
    state->used = true;
    state->held = true;
    state->cv.notify_all();
    // Waiting gives up the mutex, so WaitHeld() and Release() can take it. An earlier Release() is
    // remembered in the flag and ends the wait at once.
    state->cv.wait_for(lock, kWait, [&] { return state->released; });
  };
}

bool WorkerBlocker::WaitHeld() {
  std::unique_lock<std::mutex> lock(state_->mu);
  return state_->cv.wait_for(lock, kWait, [&] { return state_->held; });
}

void WorkerBlocker::Release() {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->released = true;
  }
  state_->cv.notify_all();
}

}  // namespace wsapitest
