#pragma once
// The bus harness: a component test against the real bus and real
// components on platform tasks, with fake peers and the platform's virtual
// clock.
//
//   BusHarness bus;                                   // platform, manual clock, pump, `dispatch`
//   bus.Start("cfgsrv", &ConfigServiceStart, &ConfigServiceStop);
//   auto svc = bus.Fake("mtservice");                 // app 131, instance 1
//   svc.Subscribe({ev::Ev_MT_SetAecCfg_Ntf});
//   svc.Send(ev::Ev_MT_SetAecCfg_Cmd, aec_on);
//   bus.RunUntilIdle();
//   svc.Expect(ev::Ev_MT_SetAecCfg_Ntf).With(aec_on);
//   svc.ExpectNothingElse();
//   bus.AdvanceBy(15s);   // due timers fire in order: the keep-alive
//
// Time moves only through AdvanceBy; there is no "run until nothing is
// pending" (keep-alive timers repeat for ever).
//
// The pump: every platform application, having taken a
// message from its mailbox, waits until the test thread lets it run that one
// handler (zur/step.h). RunUntilIdle lets them run one handler at a time
// until every application waits in an empty mailbox, so it is exact: after
// it, "nothing else arrived" needs no waiting. Handlers still run on their
// own tasks (each component's task checks hold). While the test thread does
// not pump, nothing runs: a blocking call that needs the components (a start
// or stop function, anything that waits for an answer) goes through Call,
// which runs it on a helper thread while the test thread pumps. QuitApp on
// the test thread steps by itself while it waits.
//
// Work on threads that are not platform applications (an HTTP or WebSocket
// library's worker, a peer over a TCP node) is seen only once it posts into a
// mailbox: wait for its message with FakePeer::Await or RunUntil (bounded in
// real time).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"

namespace google::protobuf {
class Message;
}

namespace mtbustest {

// One bus message as a fake peer received it.
class FakePeer;

// A record as failure messages show it: its type and every field on one
// line, uncut, secrets masked (DescribeRecord).
std::string DescribeWhole(const google::protobuf::Message& m);
// A body of `msg` whole, masked when the message carries it as a secret (a
// password): the printer by message name.
std::string DescribeWhole(const CMtMsg& msg, const google::protobuf::Message& body);

struct Received {
  CMtMsg msg;
  uint32_t srcId = 0;    // the poster: the bus instance for routed messages
  uint32_t srcNode = 0;
};

// What Expect and Prepone found; each check records a test failure when it
// does not hold (and does nothing when nothing was found).
class Expectation {
 public:
  Expectation() = default;
  explicit Expectation(std::shared_ptr<Received> got, std::string what);

  // Body i equals the record (type and every field); the first With checks
  // body 0, the next body 1, and so on.
  Expectation& With(const google::protobuf::Message& body);
  Expectation& WithBody(uint32_t index, const google::protobuf::Message& body);
  Expectation& WithBodyCount(uint32_t count);
  // The header's session id (on a routed message: the sender's key).
  Expectation& WithSession(std::string_view sessionId);
  Expectation& WithPath(const std::vector<std::string>& reqPath);
  Expectation& WithUserData(std::string_view userData);
  // Sent by that peer: posted by it, or routed by the bus with its key.
  Expectation& From(const FakePeer& peer);
  // Sent by that instance (a real component): its key as the bus names it.
  Expectation& From(uint32_t insId, uint32_t node = 0);

  bool Found() const { return got_ != nullptr; }
  // The received message (only when Found()).
  const CMtMsg& Msg() const { return got_->msg; }
  const Received& Got() const { return *got_; }

 private:
  std::shared_ptr<Received> got_;
  std::string what_;
  uint32_t nextBody_ = 0;
};

// Messages received by a peer of the test, oldest first, taken with the
// checks below (FakePeer and the API session forward to it).
class Inbox {
 public:
  explicit Inbox(std::string owner);
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  void Push(std::shared_ptr<Received> r);
  // As FakePeer's checks of the same names.
  Expectation Expect(std::string_view name);
  bool Allow(std::string_view name);
  Expectation Prepone(std::string_view name);
  Expectation Await(std::string_view name, std::chrono::milliseconds limit);
  void ExpectNone(std::string_view name);
  void ExpectNothingElse();
  // Without a check: the oldest message of that name (null when none), and
  // whether one is there; WaitFor runs the bus (or waits) until one is, at
  // most `limit` of real time.
  std::shared_ptr<Received> TakeNamed(std::string_view name);
  bool Has(std::string_view name) const;
  bool WaitFor(std::string_view name, std::chrono::milliseconds limit);
  void Clear();
  size_t Pending() const;
  std::vector<std::string> PendingNames() const;

 private:
  void Settle();

  std::string owner_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Received>> box_;
};

struct FakeState;

// A non-bus platform event as a fake peer received it.
struct RawReceived {
  uint16_t event = 0;
  uint32_t srcId = 0;
  std::vector<uint8_t> content;
};

// A fake component: a platform application with one instance that records
// every bus message it receives and posts bus messages as that instance.
// Copies share the same peer.
class FakePeer {
 public:
  FakePeer() = default;
  explicit FakePeer(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}

  uint16_t AppId() const;
  uint32_t InsId() const;          // application << 16 | 1
  std::string Key() const;         // "<instance id>*0", as the bus names it
  const std::string& Name() const;

  // Ev_MT_Subscribe_Cmd / Ev_MT_UnSubscribe_Cmd with these names.
  void Subscribe(std::initializer_list<std::string_view> names);
  void Unsubscribe(std::initializer_list<std::string_view> names);
  // Posts to the bus as this peer: a message without bodies, with one body,
  // or a message built by the caller (session id, path and all).
  void Send(std::string_view name);
  void Send(std::string_view name, const google::protobuf::Message& body);
  void Send(const CMtMsg& msg);
  // Posts raw platform content to any instance as this peer.
  int PostRaw(uint32_t dstId, uint16_t event, const void* content, uint16_t len);

  // Answers a request as its handler would: the request's session id and
  // path, so that the bus takes the answer back to whoever asked.
  void Reply(const Expectation& request, std::string_view name,
             std::initializer_list<std::reference_wrapper<const google::protobuf::Message>> bodies = {});

  // As in CAF: Expect takes the oldest message and fails unless it is
  // `name`; Allow takes it only when it is `name`; Prepone takes the oldest
  // message named `name` wherever it stands. When nothing has arrived yet,
  // each first runs the bus until idle (under a harness), or waits up to one
  // second of real time for a message (a peer with no harness, as in another
  // process).
  Expectation Expect(std::string_view name);
  bool Allow(std::string_view name);
  Expectation Prepone(std::string_view name);
  // A message that a thread outside the bus posts (a library's callback):
  // runs the bus until one named `name` has arrived, at most `limit` of real
  // time, and takes the oldest such message.
  Expectation Await(std::string_view name, std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Runs the bus until idle; fails when a message of that name is pending
  // (others stay).
  void ExpectNone(std::string_view name);
  // Fails when any received message has not been taken.
  void ExpectNothingElse();
  // Drops every received message.
  void Clear();
  size_t Pending() const;
  std::vector<std::string> PendingNames() const;
  // Every non-bus platform event received (timers excluded), oldest first.
  std::vector<uint16_t> RawEvents() const;
  // The same with each event's sender and content.
  std::vector<RawReceived> RawMessages() const;

 private:
  std::shared_ptr<FakeState> state_;
};

struct BusHarnessOptions {
  bool manualClock = true;    // switch the platform to the virtual clock
  bool startDispatch = true;  // start `dispatch` with empty tables
};

class BusHarness {
 public:
  using StartFn = int (*)(void* startParam);
  using StopFn = int (*)();

  BusHarness();
  explicit BusHarness(const BusHarnessOptions& options);
  // Pump off (no Current() any more), back to real time; stops the started components in reverse
  // order, the fakes and the bus; stops the platform when the harness
  // started it.
  ~BusHarness();
  BusHarness(const BusHarness&) = delete;
  BusHarness& operator=(const BusHarness&) = delete;

  // The harness of the running test, if any (test-support libraries that
  // wait, like the API session, pump through it); none during teardown.
  static BusHarness* Current();
  // Empties the bus's tables (sessions, subscriptions, records): a fresh bus
  // for a stack that starts the bus itself after an earlier one in this
  // process.
  static void ResetBusTables();

  // Calls the component's start function through Call (with a pointer to a
  // zero 64-bit run mode), then runs until idle. The stop function runs at
  // teardown unless Stop ran it. A zero result fails the test.
  void Start(std::string_view name, StartFn start, StopFn stop = nullptr);
  void Start(std::string_view name, std::function<int()> start, std::function<int()> stop = {});
  // Runs the stop function of a started component now (through Call), then
  // runs until idle; its result (0 when no such component was started).
  int Stop(std::string_view name);

  // Runs a blocking call on a helper thread while the test thread pumps,
  // then runs until idle; its result.
  template <class F>
  std::invoke_result_t<F> Call(F&& fn) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
      CallOnHelper([&] { fn(); });
    } else {
      std::optional<R> out;
      CallOnHelper([&] { out.emplace(fn()); });
      return std::move(*out);
    }
  }

  // Starts `dispatch` with empty tables (no sessions, subscriptions or
  // records of an earlier test) and stops it at teardown; the constructor
  // does this unless told otherwise (to start the service manager first).
  void StartDispatch();

  // A fake peer named after a component; known names take that component's
  // application id (mtservice 131, cfgsrv 126, MtSysCtrl 102, ...), others a
  // free id from 3001 up; or give the id.
  FakePeer Fake(std::string_view name, uint16_t appId = 0);
  // An application of the application table, by id (kMtServiceApp, ...).
  FakePeer Fake(uint16_t appId);

  // Runs until every platform application is idle; false, with a test
  // failure, when one handler (or an application's way to its gate) takes
  // longer than `limit` of real time.
  static constexpr std::chrono::milliseconds kHandlerLimit{5000 * zurtest::kSanitizerTimeFactor};
  bool RunUntilIdle(std::chrono::milliseconds limit = kHandlerLimit);
  // Runs the bus until done() holds (checked whenever the bus is idle), at
  // most `limit` of real time; for effects of threads outside the bus. False
  // when the limit passed (no test failure: the caller says what was missing).
  // Each handler may take the longer of `limit` and kHandlerLimit.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // The same, asking done() at most once every `every` (for a check that is
  // itself a round trip to another process).
  bool RunUntilEvery(const std::function<bool()>& done, std::chrono::milliseconds limit,
                     std::chrono::milliseconds every);
  // Moves the virtual clock in steps of 100 ms; after each step the due
  // timers fire and the bus runs until idle, so timers fire in order.
  void AdvanceBy(std::chrono::milliseconds d);
  uint64_t NowMs() const;

 private:
  void CallOnHelper(const std::function<void()>& fn);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mtbustest
