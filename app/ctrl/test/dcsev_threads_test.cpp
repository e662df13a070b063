// The data-conference adapter's events from the two tasks that raise them:
// the element replay (8123, the replayed operations, 8124) from the HTTP
// stack's task and the live operations from the API task, at once, each
// task's events observed in its own order and one at a time on the serial
// queue; the replay held back while the model is behind (a bounded queue,
// nothing dropped); and the 3 MB region-erase record (8082) handled on a
// thread with the API task's stack and copied exactly once.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "ctrltest/queue_recorder.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/box.h"

namespace dcsthreadtest {

using mtc::platform::Box;
using mtc::platform::Notification;

// The two tasks, as the operations' content names them (dwMsgid).
constexpr uint32_t kReplayTask = 1;
constexpr uint32_t kLiveTask = 2;

// An arrival: the task that raised it and its sequence within that task.
struct Arrival {
  uint32_t task;
  uint32_t seq;
  bool operator==(const Arrival& o) const { return task == o.task && seq == o.seq; }
};

// The serial events' observer: arrivals in order, and how many of its calls
// ran at one time.
class SerialObserver {
 public:
  explicit SerialObserver(std::vector<uint32_t> events) : events_(std::move(events)) {
    for (uint32_t e : events_) RegisterEventObserver(e, this, [this, e](const Notification& n) { OnNote(e, n); });
  }
  ~SerialObserver() {
    for (uint32_t e : events_) UnregisterEventObserver(e, this);
  }
  SerialObserver(const SerialObserver&) = delete;
  SerialObserver& operator=(const SerialObserver&) = delete;

  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_.size() >= count; });
  }
  std::vector<Arrival> Of(uint32_t task) const {
    std::lock_guard lock(mutex_);
    std::vector<Arrival> out;
    for (const Arrival& a : arrived_)
      if (a.task == task) out.push_back(a);
    return out;
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return arrived_.size();
  }
  int MostAtOnce() const { return mostAtOnce_.load(); }

 private:
  void OnNote(uint32_t event, const Notification& n) {
    const int now = ++atOnce_;
    int most = mostAtOnce_.load();
    while (now > most && !mostAtOnce_.compare_exchange_weak(most, now)) {
    }
    Arrival a{0, 0};  // a missing record: an arrival of no task
    const bool replayMarker = event == 8123 || event == 8124;
    const mtc::platform::Box* box =
        n.userInfo ? n.userInfo->find(replayMarker ? "TDcsCacheElementParseResult_Api" : "TDCSOperContent_Api")
                   : nullptr;
    if (box != nullptr && replayMarker) {
      TDcsCacheElementParseResult_Api r;
      (void)box->get(&r);
      a = {kReplayTask, r.dwMsgSequence};
    } else if (box != nullptr) {
      TDCSOperContent_Api c;
      (void)box->get(&c);
      a = {c.dwMsgid, c.dwMsgsequence};
    }
    std::this_thread::yield();  // room for a second call to overlap, were the queue not serial
    {
      std::lock_guard lock(mutex_);
      arrived_.push_back(a);
    }
    --atOnce_;
    cv_.notify_all();
  }

  std::vector<uint32_t> events_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Arrival> arrived_;
  std::atomic<int> atOnce_{0};
  std::atomic<int> mostAtOnce_{0};
};

// An operation's two buffers, the content naming its task and sequence.
struct Operation {
  uint32_t event;
  TDCSOperContent_Api content;
  std::vector<uint8_t> record;
};

Operation MakeOperation(uint32_t event, size_t recordSize, uint32_t task, uint32_t seq) {
  Operation op{event, {}, std::vector<uint8_t>(recordSize, uint8_t(seq))};
  std::memset(&op.content, 0, sizeof op.content);
  op.content.dwMsgid = task;
  op.content.dwMsgsequence = seq;
  std::strcpy(op.content.achTabid, "tab-1");
  return op;
}

void FeedOperation(const Operation& op) {
  (void)CMtEntityCtrl::ApiMsgCallBack(op.event, &op.content, op.record.data(), sizeof op.content,
                                      uint32_t(op.record.size()), 1);
}

class DcsThreadsTest : public ctrltest::PoolQueuesTest {};

TEST_F(DcsThreadsTest, ReplayAndLiveOperationsFromTwoTasksKeepEachTasksOrderOneAtATime) {
  constexpr uint32_t kOps = 300;
  SerialObserver observer({8123, 8124, 8065, 8066, 8068, 8088, 8089, 8090});
  // The replay: its first element, the cached operations, its end.
  const uint32_t replayEvents[] = {8065, 8066, 8068};
  const size_t replaySizes[] = {sizeof(TDCSWbLineOperInfo_Api), sizeof(TDCSWbCircleOperInfo_Api),
                                sizeof(TDCSWbPencilOperInfo_Api)};
  const uint32_t liveEvents[] = {8088, 8089, 8090};
  const size_t liveSizes[] = {sizeof(TDCSWbLineOperInfo_Api), sizeof(TDCSWbCircleOperInfo_Api),
                              sizeof(TDCSWbPencilOperInfo_Api)};
  std::vector<Operation> replay, live;
  for (uint32_t i = 0; i < kOps; ++i) {
    replay.push_back(MakeOperation(replayEvents[i % 3], replaySizes[i % 3], kReplayTask, i + 1));
    live.push_back(MakeOperation(liveEvents[i % 3], liveSizes[i % 3], kLiveTask, i + 1));
  }
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  const auto startTogether = [&] {
    ready.fetch_add(1);
    while (!go.load()) std::this_thread::yield();
  };
  std::thread http([&] {
    startTogether();
    char tab[65] = "tab-1";
    const uint32_t first = 0;
    (void)CMtEntityCtrl::ApiMsgCallBack(8123, tab, &first, sizeof tab, sizeof first, 1);
    for (const Operation& op : replay) FeedOperation(op);
    TDcsCacheElementParseResult_Api end;
    std::memset(&end, 0, sizeof end);
    std::strcpy(end.achTabid, "tab-1");
    end.dwMsgSequence = kOps + 1;
    end.bSuccess = 1;
    (void)CMtEntityCtrl::ApiMsgCallBack(8124, &end, nullptr, sizeof end, 0, 1);
  });
  std::thread api([&] {
    startTogether();
    for (const Operation& op : live) FeedOperation(op);
  });
  while (ready.load() != 2) std::this_thread::yield();
  go.store(true);
  http.join();
  api.join();

  ASSERT_TRUE(observer.WaitFor(2 * kOps + 2)) << observer.Count();
  std::vector<Arrival> replayOrder, liveOrder;
  for (uint32_t i = 0; i <= kOps + 1; ++i) replayOrder.push_back({kReplayTask, i});
  for (uint32_t i = 1; i <= kOps; ++i) liveOrder.push_back({kLiveTask, i});
  EXPECT_TRUE(observer.Of(kReplayTask) == replayOrder);
  EXPECT_TRUE(observer.Of(kLiveTask) == liveOrder);
  EXPECT_EQ(observer.Count(), 2 * kOps + 2);
  EXPECT_EQ(observer.MostAtOnce(), 1);
}

// ---- the region erase's 3 MB record -----------------------------------------------------

// The API task's stack (the IM and data-conference packages' tasks alike).
constexpr size_t kApiTaskStack = 409600;

// Runs fn on a thread with that stack; false when the thread cannot start.
bool RunOnApiStack(std::function<void()> fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  (void)pthread_attr_setstacksize(&attr, kApiTaskStack);
  pthread_t thread;
  auto* heapFn = new std::function<void()>(std::move(fn));
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* f = static_cast<std::function<void()>*>(p);
        (*f)();
        delete f;
        return nullptr;
      },
      heapFn);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete heapFn;
    return false;
  }
  return pthread_join(thread, nullptr) == 0;
}

class DcsLargeRecordTest : public ctrltest::CtrlTest {};

// Never staged on the handler's stack (it would not fit), boxed once, and
// that one buffer is what every observer holds.
TEST_F(DcsLargeRecordTest, TheRegionEraseRecordIsCopiedOnceOnTheApiTasksStack) {
  static_assert(sizeof(TDCSWbReginEraseOperInfo_Api) > kApiTaskStack);
  ctrltest::NoteRecorder first, second;
  first.Observe({8082});
  second.Observe({8082});
  TDCSOperContent_Api content;
  std::memset(&content, 0, sizeof content);
  content.emOper = 17;
  std::vector<uint8_t> erase(sizeof(TDCSWbReginEraseOperInfo_Api));
  for (size_t i = 0; i < erase.size(); ++i) erase[i] = uint8_t(i * 7 + 1);
  Box::releaseSpare();  // no kept buffer: the copy is counted
  const uint64_t copiesBefore = Box::largeCopies();
  ASSERT_TRUE(RunOnApiStack([&] {
    (void)CMtEntityCtrl::ApiMsgCallBack(8082, &content, erase.data(), sizeof content, uint32_t(erase.size()), 1);
  }));
  EXPECT_EQ(Box::largeCopies() - copiesBefore, 1u);
  (void)Drain();
  EXPECT_EQ(Box::largeCopies() - copiesBefore, 1u);
  ASSERT_EQ(first.NotesOf(8082).size(), 1u);
  ASSERT_EQ(second.NotesOf(8082).size(), 1u);
  const Box a = BoxOf(first.NotesOf(8082)[0], "TDCSWbReginEraseOperInfo_Api");
  const Box b = BoxOf(second.NotesOf(8082)[0], "TDCSWbReginEraseOperInfo_Api");
  ASSERT_EQ(a.size(), erase.size());
  EXPECT_NE(a.data(), erase.data());
  EXPECT_TRUE(a.sharesBufferWith(b));
  EXPECT_EQ(std::memcmp(a.data(), erase.data(), erase.size()), 0);
  EXPECT_EQ(print_.Count("CDcsCtrl::OnDcsOperReginErase_Ntf"), 1u);
  first.Stop();
  second.Stop();
}

// ---- the replay waits for the model ----------------------------------------------------

// A model that takes nothing until it is let go: the pencil operations that
// reached it, in order.
class HeldModel {
 public:
  HeldModel() {
    RegisterEventObserver(8068, this, [this](const Notification& n) { OnNote(n); });
  }
  ~HeldModel() {
    Release();
    UnregisterEventObserver(8068, this);
  }
  HeldModel(const HeldModel&) = delete;
  HeldModel& operator=(const HeldModel&) = delete;

  void Release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    cv_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return seqs_.size() >= count; });
  }
  std::vector<uint32_t> Seqs() const {
    std::lock_guard lock(mutex_);
    return seqs_;
  }

 private:
  void OnNote(const Notification& n) {
    TDCSOperContent_Api c{};
    const mtc::platform::Box* box = n.userInfo ? n.userInfo->find("TDCSOperContent_Api") : nullptr;
    if (box != nullptr) (void)box->get(&c);
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !held_; });
    seqs_.push_back(c.dwMsgsequence);
    cv_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = true;
  std::vector<uint32_t> seqs_;
};

// A task feeding pencil operations; how many it has handed over.
class PencilFeeder {
 public:
  PencilFeeder(uint32_t count, bool cached) {
    for (uint32_t i = 0; i < count; ++i) {
      ops_.push_back(MakeOperation(8068, sizeof(TDCSWbPencilOperInfo_Api), kReplayTask, i + 1));
      ops_.back().content.dwReserved = cached ? 1 : 0;
    }
    thread_ = std::thread([this] {
      for (const Operation& op : ops_) {
        FeedOperation(op);
        fed_.fetch_add(1);
      }
    });
  }
  ~PencilFeeder() { Join(); }
  PencilFeeder(const PencilFeeder&) = delete;
  PencilFeeder& operator=(const PencilFeeder&) = delete;

  uint32_t Fed() const { return fed_.load(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::vector<Operation> ops_;
  std::atomic<uint32_t> fed_{0};
  std::thread thread_;
};

// Waits (bounded) until the condition holds.
template <class F>
bool Eventually(F&& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::vector<uint32_t> OneTo(uint32_t n) {
  std::vector<uint32_t> out;
  for (uint32_t i = 1; i <= n; ++i) out.push_back(i);
  return out;
}

class DcsReplayGateTest : public ctrltest::PoolQueuesTest {
 protected:
  CDcsCtrl& Dcs() { return *Owner()->GetDcsCtrl(); }
};

TEST_F(DcsReplayGateTest, AReplayWaitsAtTheMarkWhileTheModelIsBehindAndLosesNothing) {
  constexpr uint32_t kOps = 1000;
  Dcs().SetReplayStallBound(std::chrono::minutes(5));  // never passed by here
  HeldModel model;
  PencilFeeder replay(kOps, true);
  // The first operation is with the model, the rest queued: the task waits at
  // the mark, holding a bounded amount.
  ASSERT_TRUE(Eventually([&] { return replay.Fed() == CDcsCtrl::kReplayHighWater; })) << replay.Fed();
  EXPECT_EQ(Dcs().ReplayQueued(), CDcsCtrl::kReplayHighWater);
  EXPECT_LE(Dcs().ReplayQueuedBytes(), CDcsCtrl::kReplayHighWaterBytes);
  EXPECT_EQ(replay.Fed(), CDcsCtrl::kReplayHighWater);  // still waiting
  model.Release();
  replay.Join();
  ASSERT_TRUE(model.WaitFor(kOps));
  EXPECT_EQ(model.Seqs(), OneTo(kOps));
  EXPECT_TRUE(Eventually([&] { return Dcs().ReplayQueued() == 0 && Dcs().ReplayQueuedBytes() == 0; }));
}

// Live operations are never held, and a model that takes nothing for the
// stall bound is passed by rather than stopping the replay's task for good.
TEST_F(DcsReplayGateTest, LiveOperationsAndAStalledModelAreNotWaitedFor) {
  constexpr uint32_t kOps = 600;
  struct Case {
    const char* name;
    bool cached;
  };
  for (const Case& c : {Case{"live", false}, Case{"cached, stalled model", true}}) {
    SCOPED_TRACE(c.name);
    Dcs().SetReplayStallBound(std::chrono::milliseconds(20));
    HeldModel model;
    {
      PencilFeeder feeder(kOps, c.cached);
      feeder.Join();  // all handed over while the model takes nothing
      EXPECT_EQ(feeder.Fed(), kOps);
    }
    model.Release();
    ASSERT_TRUE(model.WaitFor(kOps));
    EXPECT_EQ(model.Seqs(), OneTo(kOps));
    EXPECT_TRUE(Eventually([&] { return Dcs().ReplayQueued() == 0; }));
  }
}

}  // namespace dcsthreadtest
