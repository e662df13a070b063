// The bus harness (see bus_harness.h).

#include "mtbustest/bus_harness.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "msg_bus.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtdispatch/mtdispatch.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "structcommon.pb.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zur/timer.h"
#include "zur/zur.h"

namespace mtbustest {

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kStepMs = 100;               // timer resolution of the platform
constexpr auto kExpectWait = 1000ms;            // Expect on an empty inbox, without a harness
constexpr auto kQuitWait = 3000ms;              // a fake's task to end
constexpr uint32_t kMaxSteps = 1000000;         // handlers in one RunUntilIdle (a loop of messages)
constexpr uint16_t kFirstFreeFakeApp = 3001;


std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "(nothing)" : out;
}

}  // namespace

// Whole values (a difference may lie past any cut); secrets stay masked as
// everywhere.
std::string DescribeWhole(const google::protobuf::Message& m) {
  return m.GetTypeName() + " {" + DescribeRecord(m, {.single_line = true, .cut_over = 0}) + "}";
}

std::string DescribeWhole(const CMtMsg& msg, const google::protobuf::Message& body) {
  return body.GetTypeName() + " {" + DescribeMsgBody(msg.GetMsgId(), body, {.single_line = true, .cut_over = 0}) + "}";
}

// ---------------------------------------------------------------- inbox

Inbox::Inbox(std::string owner) : owner_(std::move(owner)) {}

void Inbox::Push(std::shared_ptr<Received> r) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    box_.push_back(std::move(r));
  }
  cv_.notify_all();
}

void Inbox::Settle() {
  if (BusHarness* bus = BusHarness::Current()) {
    if (Pending() == 0) (void)bus->RunUntilIdle();
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait_for(lock, kExpectWait, [&] { return !box_.empty(); });
}

std::shared_ptr<Received> Inbox::TakeNamed(std::string_view name) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = std::find_if(box_.begin(), box_.end(),
                         [&](const std::shared_ptr<Received>& r) { return r->msg.GetMsgId() == name; });
  if (it == box_.end()) return nullptr;
  std::shared_ptr<Received> got = *it;
  box_.erase(it);
  return got;
}

bool Inbox::Has(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return std::any_of(box_.begin(), box_.end(),
                     [&](const std::shared_ptr<Received>& r) { return r->msg.GetMsgId() == name; });
}

bool Inbox::WaitFor(std::string_view name, std::chrono::milliseconds limit) {
  if (BusHarness* bus = BusHarness::Current()) return bus->RunUntil([&] { return Has(name); }, limit);
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, limit, [&] {
    return std::any_of(box_.begin(), box_.end(),
                       [&](const std::shared_ptr<Received>& r) { return r->msg.GetMsgId() == name; });
  });
}

Expectation Inbox::Expect(std::string_view name) {
  Settle();
  std::shared_ptr<Received> got;
  std::string oldest;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!box_.empty()) {
      oldest = box_.front()->msg.GetMsgId();
      if (oldest == name) {
        got = box_.front();
        box_.pop_front();
      }
    }
  }
  if (!got) {
    ADD_FAILURE() << owner_ << ": expected " << name << " next, got "
                  << (oldest.empty() ? std::string("nothing") : oldest) << "; pending: " << JoinNames(PendingNames());
    return Expectation();
  }
  return Expectation(std::move(got), owner_ + " <- " + std::string(name));
}

bool Inbox::Allow(std::string_view name) {
  Settle();
  std::lock_guard<std::mutex> lock(mu_);
  if (box_.empty() || box_.front()->msg.GetMsgId() != name) return false;
  box_.pop_front();
  return true;
}

Expectation Inbox::Prepone(std::string_view name) {
  Settle();
  std::shared_ptr<Received> got = TakeNamed(name);
  if (!got) {
    ADD_FAILURE() << owner_ << ": expected " << name << " somewhere; pending: " << JoinNames(PendingNames());
    return Expectation();
  }
  return Expectation(std::move(got), owner_ + " <- " + std::string(name));
}

Expectation Inbox::Await(std::string_view name, std::chrono::milliseconds limit) {
  (void)WaitFor(name, limit);
  std::shared_ptr<Received> got = TakeNamed(name);
  if (!got) {
    ADD_FAILURE() << owner_ << ": " << name << " did not arrive within " << limit.count()
                  << " ms; pending: " << JoinNames(PendingNames());
    return Expectation();
  }
  return Expectation(std::move(got), owner_ + " <- " + std::string(name));
}

void Inbox::ExpectNone(std::string_view name) {
  if (BusHarness* bus = BusHarness::Current()) (void)bus->RunUntilIdle();
  if (Has(name))
    ADD_FAILURE() << owner_ << ": " << name << " arrived, expected none; pending: " << JoinNames(PendingNames());
}

void Inbox::ExpectNothingElse() {
  if (BusHarness* bus = BusHarness::Current()) (void)bus->RunUntilIdle();
  const std::vector<std::string> names = PendingNames();
  if (!names.empty()) ADD_FAILURE() << owner_ << ": unexpected messages: " << JoinNames(names);
}

void Inbox::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  box_.clear();
}

size_t Inbox::Pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return box_.size();
}

std::vector<std::string> Inbox::PendingNames() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  for (const auto& r : box_) out.push_back(r->msg.GetMsgId());
  return out;
}

// ---------------------------------------------------------------- fake peers

struct FakeState {
  explicit FakeState(std::string n) : name(n), inbox(std::move(n)) {}
  std::string name;
  uint16_t appId = 0;
  Inbox inbox;
  mutable std::mutex mu;  // rawMessages
  std::vector<RawReceived> rawMessages;
};

// The instance of a fake peer (one per fake application).
class CFakeIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    FakeState* st = state.load(std::memory_order_acquire);
    if (!st || !msg) return;
    if (msg->event == EV_MTMSG) {
      auto r = std::make_shared<Received>();
      r->msg.Decode(msg->content, msg->length);
      r->srcId = msg->srcid;
      r->srcNode = msg->srcnode;
      st->inbox.Push(std::move(r));
    } else if (msg->type != ZUR_MSGTYPE_TIMERACK) {
      std::lock_guard<std::mutex> lock(st->mu);
      RawReceived r;
      r.event = msg->event;
      r.srcId = msg->srcid;
      if (msg->content && msg->length) r.content.assign(msg->content, msg->content + msg->length);
      st->rawMessages.push_back(std::move(r));
    }
  }
  std::atomic<FakeState*> state{nullptr};
};

using CFakeApp = zTemplate<CFakeIns, 1>;

uint16_t FakePeer::AppId() const { return state_->appId; }
uint32_t FakePeer::InsId() const { return ZurMakeIID(state_->appId, 1); }
std::string FakePeer::Key() const { return std::to_string(InsId()) + "*0"; }
const std::string& FakePeer::Name() const { return state_->name; }

namespace {
void SendSubs(const FakePeer& peer, const char* cmd, std::initializer_list<std::string_view> names) {
  mt::TSubsMsgID ids;
  for (std::string_view n : names) ids.add_msgid(std::string(n));
  CMtMsg msg;
  msg.SetMsgId(cmd);
  msg.AddBody(ids);
  EXPECT_EQ(MtPostMsgToDispatch(msg, peer.InsId()), 1) << peer.Name() << ": " << cmd << " not posted";
}
}  // namespace

void FakePeer::Subscribe(std::initializer_list<std::string_view> names) {
  SendSubs(*this, ev::Ev_MT_Subscribe_Cmd, names);
}

void FakePeer::Unsubscribe(std::initializer_list<std::string_view> names) {
  SendSubs(*this, ev::Ev_MT_UnSubscribe_Cmd, names);
}

void FakePeer::Send(std::string_view name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  Send(msg);
}

void FakePeer::Send(std::string_view name, const google::protobuf::Message& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  Send(msg);
}

void FakePeer::Send(const CMtMsg& msg) {
  EXPECT_EQ(MtPostMsgToDispatch(msg, InsId()), 1) << state_->name << ": " << msg.GetMsgId() << " not posted";
}

int FakePeer::PostRaw(uint32_t dstId, uint16_t event, const void* content, uint16_t len) {
  return ZurPost(dstId, event, content, len, 0, InsId(), 0, MT_POST_TIMEOUT_MS);
}

void FakePeer::Reply(const Expectation& request, std::string_view name,
                     std::initializer_list<std::reference_wrapper<const google::protobuf::Message>> bodies) {
  if (!request.Found()) {
    ADD_FAILURE() << state_->name << ": no request to answer with " << name;
    return;
  }
  CMtMsg rsp;
  rsp.SetMsgId(name);
  rsp.SetSessionId(request.Msg().GetSessionId());
  rsp.SetReqPath(request.Msg().GetReqPath());
  for (const google::protobuf::Message& body : bodies) rsp.AddBody(body);
  Send(rsp);
}

Expectation FakePeer::Expect(std::string_view name) { return state_->inbox.Expect(name); }
bool FakePeer::Allow(std::string_view name) { return state_->inbox.Allow(name); }
Expectation FakePeer::Prepone(std::string_view name) { return state_->inbox.Prepone(name); }
Expectation FakePeer::Await(std::string_view name, std::chrono::milliseconds limit) {
  return state_->inbox.Await(name, limit);
}
void FakePeer::ExpectNone(std::string_view name) { state_->inbox.ExpectNone(name); }
void FakePeer::ExpectNothingElse() { state_->inbox.ExpectNothingElse(); }

void FakePeer::Clear() {
  state_->inbox.Clear();
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->rawMessages.clear();
}

size_t FakePeer::Pending() const { return state_->inbox.Pending(); }
std::vector<std::string> FakePeer::PendingNames() const { return state_->inbox.PendingNames(); }

std::vector<uint16_t> FakePeer::RawEvents() const {
  std::vector<uint16_t> events;
  for (const RawReceived& r : RawMessages()) events.push_back(r.event);
  return events;
}

std::vector<RawReceived> FakePeer::RawMessages() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->rawMessages;
}

// ---------------------------------------------------------------- expectations

Expectation::Expectation(std::shared_ptr<Received> got, std::string what)
    : got_(std::move(got)), what_(std::move(what)) {}

Expectation& Expectation::With(const google::protobuf::Message& body) { return WithBody(nextBody_, body); }

Expectation& Expectation::WithBody(uint32_t index, const google::protobuf::Message& body) {
  nextBody_ = index + 1;
  if (!got_) return *this;
  const google::protobuf::Message* have = got_->msg.GetBody(index);
  if (!have) {
    ADD_FAILURE() << what_ << ": no body " << index << ", expected " << DescribeWhole(got_->msg, body);
  } else if (!google::protobuf::util::MessageDifferencer::Equals(*have, body)) {
    ADD_FAILURE() << what_ << ": body " << index << " is " << DescribeWhole(got_->msg, *have) << ", expected "
                  << DescribeWhole(got_->msg, body);
  }
  return *this;
}

Expectation& Expectation::WithBodyCount(uint32_t count) {
  if (got_) {
    EXPECT_EQ(got_->msg.GetBodyCount(), count) << what_;
  }
  return *this;
}

Expectation& Expectation::WithSession(std::string_view sessionId) {
  if (got_) {
    EXPECT_EQ(got_->msg.GetSessionId(), sessionId) << what_;
  }
  return *this;
}

Expectation& Expectation::WithPath(const std::vector<std::string>& reqPath) {
  if (got_) {
    EXPECT_EQ(got_->msg.GetReqPath(), reqPath) << what_;
  }
  return *this;
}

Expectation& Expectation::WithUserData(std::string_view userData) {
  if (got_) {
    EXPECT_EQ(got_->msg.GetUserData(), userData) << what_;
  }
  return *this;
}

Expectation& Expectation::From(const FakePeer& peer) {
  if (got_ && got_->srcId != peer.InsId() && got_->msg.GetSessionId() != peer.Key()) {
    ADD_FAILURE() << what_ << ": from " << got_->msg.GetSessionId() << " (poster " << got_->srcId << "), expected "
                  << peer.Name() << " (" << peer.Key() << ")";
  }
  return *this;
}

Expectation& Expectation::From(uint32_t insId, uint32_t node) {
  const std::string key = std::to_string(insId) + "*" + std::to_string(node);
  if (got_ && !(got_->srcId == insId && got_->srcNode == node) && got_->msg.GetSessionId() != key) {
    ADD_FAILURE() << what_ << ": from " << got_->msg.GetSessionId() << " (poster " << got_->srcId << "), expected "
                  << key;
  }
  return *this;
}

// ---------------------------------------------------------------- harness

struct BusHarness::Impl {
  BusHarnessOptions options;
  bool ownPlatform = false;
  bool manual = false;
  bool dispatchStarted = false;
  struct Started {
    std::string name;
    std::function<int()> stop;
  };
  std::vector<Started> started;
  struct Fake {
    std::shared_ptr<FakeState> state;
    CFakeApp* app = nullptr;
  };
  std::vector<Fake> fakes;
  uint16_t nextFreeApp = kFirstFreeFakeApp;

  void QuitFake(Fake& f) {
    f.app->daemIns.state.store(nullptr);
    f.app->insarray[0].state.store(nullptr);
    // A refused quit shows as the time-out of the wait below.
    (void)ZurPost(ZurMakeIID(f.state->appId, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0,
                  ZurMakeIID(0, CINSTANCE_ALIAS), 0, MT_POST_TIMEOUT_MS);
    if (ZurAppWaitEnded(f.state->appId, f.app, static_cast<uint32_t>(kQuitWait.count()))) {
      delete f.app;  // its task has ended
      f.app = nullptr;
      return;
    }
    f.app = nullptr;  // still running: leaked rather than freed under its task
  }
};

namespace {
std::atomic<BusHarness*> g_current{nullptr};
}  // namespace

BusHarness* BusHarness::Current() { return g_current.load(std::memory_order_acquire); }

BusHarness::BusHarness() : BusHarness(BusHarnessOptions{}) {}

BusHarness::BusHarness(const BusHarnessOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    const uint32_t ret = ZurInitEx(&param);
    if (ret != 0) ADD_FAILURE() << "platform start failed: " << ret;
    impl_->ownPlatform = ret == 0;
  }
  if (options.manualClock) {
    ZurClockSetManual(true);
    impl_->manual = true;
  }
  BusHarness* expected = nullptr;
  if (!g_current.compare_exchange_strong(expected, this)) ADD_FAILURE() << "a second bus harness at once";
  ZurStepEnable(true);
  if (options.startDispatch) StartDispatch();
}

void BusHarness::ResetBusTables() {
  if (CMsgBus* bus = CMsgBus::GetInstance()) bus->Reset();
}

void BusHarness::StartDispatch() {
  // A fresh bus for every test: no sessions, subscriptions or records left
  // from an earlier one in this process.
  ResetBusTables();
  if (Call([] { return MtDispatchStart(nullptr); }) != 1) ADD_FAILURE() << "dispatch did not start";
  impl_->dispatchStarted = true;
  RunUntilIdle();
}

BusHarness::~BusHarness() {
  // Teardown runs freely, in real time: stop functions wait for their
  // applications to end, and peers wait without a harness.
  BusHarness* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  ZurStepEnable(false);
  if (impl_->manual) ZurClockSetManual(false);
  for (auto it = impl_->started.rbegin(); it != impl_->started.rend(); ++it)
    if (it->stop) it->stop();
  for (Impl::Fake& f : impl_->fakes) impl_->QuitFake(f);
  if (impl_->dispatchStarted && MtDispatchStop() != 1) ADD_FAILURE() << "dispatch did not stop";
  if (impl_->ownPlatform) ZurQuit();
}

void BusHarness::Start(std::string_view name, StartFn start, StopFn stop) {
  Start(
      name,
      [start] {
        uint64_t runMode = 0;
        return start(&runMode);
      },
      stop ? std::function<int()>(stop) : std::function<int()>());
}

void BusHarness::Start(std::string_view name, std::function<int()> start, std::function<int()> stop) {
  const int ret = Call(start);
  EXPECT_NE(ret, 0) << "start of " << name << " failed";
  impl_->started.push_back({std::string(name), std::move(stop)});
  RunUntilIdle();
}

int BusHarness::Stop(std::string_view name) {
  for (auto it = impl_->started.rbegin(); it != impl_->started.rend(); ++it) {
    if (it->name != name) continue;
    std::function<int()> stop = std::move(it->stop);
    impl_->started.erase(std::next(it).base());
    return stop ? Call(stop) : 1;
  }
  ADD_FAILURE() << name << " was not started";
  return 0;
}

void BusHarness::CallOnHelper(const std::function<void()>& fn) {
  auto done = std::async(std::launch::async, fn);
  // The call may wait for anything: no limit but the test's own.
  while (done.wait_for(0s) != std::future_status::ready) {
    std::string busy;
    const EmZurStep r = ZurStepOnce(1000, &busy);
    if (r == EmZurStep::kIdle) done.wait_for(100us);  // the helper is outside the bus
  }
  done.get();
  RunUntilIdle();
}

FakePeer BusHarness::Fake(uint16_t appId) {
  const TMtAppRow* row = MtFindApp(appId);
  if (!row) ADD_FAILURE() << "no application " << appId << " in the application table";
  const std::string name = row ? std::string(row->name) : "app" + std::to_string(appId);
  return Fake(name, appId);
}

FakePeer BusHarness::Fake(std::string_view name, uint16_t appId) {
  if (appId == 0) {
    // A name of the application table plays that application.
    if (const TMtAppRow* known = MtFindApp(name)) appId = known->appId;
  }
  if (appId == 0) {
    for (; impl_->nextFreeApp < ZUR_MAX_APP_NUM; ++impl_->nextFreeApp) {
      CAppRef app(impl_->nextFreeApp);
      if (!app) break;
    }
    appId = impl_->nextFreeApp++;
  }
  auto state = std::make_shared<FakeState>(std::string(name));
  state->appId = appId;
  auto* app = new CFakeApp();
  app->daemIns.state.store(state.get());
  app->insarray[0].state.store(state.get());
  const std::string appName = std::string(name).substr(0, 60);
  if (app->CreateApp(appName.c_str(), appId, 80, 4096, ZUR_APP_MIN_STACK) != 0) {
    ADD_FAILURE() << "fake " << name << " (app " << appId << ") could not be created";
    delete app;
    return FakePeer(state);
  }
  impl_->fakes.push_back({state, app});
  return FakePeer(state);
}

bool BusHarness::RunUntilIdle(std::chrono::milliseconds limit) {
  // The limit is per handler: a long run of quick handlers is no failure.
  for (uint32_t steps = 0; steps < kMaxSteps; ++steps) {
    std::string busy;
    switch (ZurStepOnce(static_cast<uint32_t>(limit.count()), &busy)) {
      case EmZurStep::kIdle:
        return true;
      case EmZurStep::kRan:
        continue;
      case EmZurStep::kTimeout:
        ADD_FAILURE() << "a handler did not end within " << limit.count() << " ms: " << busy;
        return false;
    }
  }
  ADD_FAILURE() << "the bus ran " << kMaxSteps << " handlers without becoming idle (a loop of messages?)";
  return false;
}

bool BusHarness::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A short wait bounds the wait, not the handlers: one that is slow on a
  // loaded machine has the bound RunUntilIdle gives it.
  const auto handlerLimit = std::max(limit, kHandlerLimit);
  for (;;) {
    if (!RunUntilIdle(handlerLimit)) return false;
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The awaited effect comes from outside the bus: look again shortly.
    std::this_thread::sleep_for(100us);
  }
}

bool BusHarness::RunUntilEvery(const std::function<bool()>& done, std::chrono::milliseconds limit,
                               std::chrono::milliseconds every) {
  auto next = std::chrono::steady_clock::now();
  return RunUntil(
      [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now < next) return false;
        next = now + every;
        return done();
      },
      limit);
}

void BusHarness::AdvanceBy(std::chrono::milliseconds d) {
  if (!impl_->manual) {
    ADD_FAILURE() << "AdvanceBy needs the manual clock";
    return;
  }
  uint64_t left = static_cast<uint64_t>(d.count());
  while (left > 0) {
    const uint64_t step = std::min(left, kStepMs);
    ZurClockAdvance(step);
    ZurTimerRunOnce();
    if (!RunUntilIdle()) return;
    left -= step;
  }
}

uint64_t BusHarness::NowMs() const { return ZurClockNowMs(); }

}  // namespace mtbustest
