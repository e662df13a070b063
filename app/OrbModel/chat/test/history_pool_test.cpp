// The conversation list on the real pool of workers: reports from two
// threads at once while the view reads, and the store behind it. Run under
// ThreadSanitizer (tools/sanitize.sh thread); in the normal run it checks
// that nothing is lost or counted twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "chat_fakes.h"
#include "history_fixture.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/historymodel.h"
#include "orb/store/storehub.h"

namespace historytest {
namespace {

class HistoryPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box_.SetUp());
    mtc::platform::DispatchQueue::setManual(false);
    orb::store::StoreHub::shared().open(kSelf);
    SetLoginJid(kSelf);
  }
  void TearDown() override {
    model.reset();
    // The store work still queued finishes before the store closes.
    Settle();
    orb::store::StoreHub::shared().closeForTest();
    box_.TearDown();
  }

  // Bounded wait for the condition, running the main queue's blocks (the
  // store completions) as they come.
  static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
      mtc::platform::MainQueue::drain();
      if (done()) return true;
      std::this_thread::yield();
    }
    return done();
  }
  // The history operations queued so far have run.
  static void Settle() {
    std::atomic<bool> ran{false};
    auto op = orb::HistoryOperation::create();
    op->setCompletionBlock([&ran] { ran = true; });
    op->startOperation();
    EXPECT_TRUE(WaitFor([&ran] { return ran.load(); }));
  }

  orbtest::ModelSandbox box_;
  std::shared_ptr<orb::HistoryModel> model;
};

TEST_F(HistoryPoolTest, ReportsFromTwoThreadsWhileTheViewReads) {
  orb::HistoryModel::Deps deps;
  deps.h323Edition = false;
  model = orb::HistoryModel::create(std::move(deps));
  std::atomic<int> updates{0};
  model->setHistoryUpdateBlock([&updates](bool, uint64_t) { ++updates; });
  constexpr int kPeers = 10;
  constexpr int kPerThread = 100;
  auto report = [this](int seed) {
    for (int i = 0; i < kPerThread; ++i) {
      const std::string peer = "p" + std::to_string((i + seed) % kPeers) + "@orb.test";
      model->saveHistory(Conversation(peer, "P2PChat", "m" + std::to_string(i), 1));
    }
  };
  std::thread a(report, 0), b(report, 3);
  // The view reads until every report is in and it has seen some of them
  // (on a busy machine its first turns may come before any report lands, or
  // after all of them).
  uint64_t reads = 0;
  const auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    for (const orb::HistoryDetailData& e : model->selectedHistoryArray()) reads += e.historyData->strMsg->size();
    reads += model->unreadHistoryNumber() + model->getUnreadHistoryIndex() + model->historyCount();
    if (auto top = model->historyAtIndex(0)) reads += uint64_t(top->historyData->nUnread.value_or(0));
    if (!WaitFor([] { return true; })) break;
  } while ((updates.load() < 2 * kPerThread || reads == 0) && std::chrono::steady_clock::now() < readUntil);
  a.join();
  b.join();
  ASSERT_TRUE(model->waitIdle());
  EXPECT_GT(reads, 0u);
  EXPECT_EQ(updates.load(), 2 * kPerThread);
  ASSERT_EQ(model->historyCount(), size_t(kPeers));
  EXPECT_EQ(model->unreadHistoryNumber(), uint64_t(2 * kPerThread));
  std::map<std::string, int64_t> listed;
  int64_t sum = 0;
  for (const orb::HistoryDetailData& e : model->selectedHistoryArray()) {
    listed[*e.historyData->strPeerString] = *e.historyData->nUnread;
    sum += *e.historyData->nUnread;
  }
  EXPECT_EQ(sum, 2 * kPerThread);
  Settle();
  std::vector<orb::HistoryData> stored;
  uint64_t storedUnread = 0;
  orb::HistoryEntityController::selectAllHistory(stored, storedUnread);
  ASSERT_EQ(stored.size(), size_t(kPeers));
  EXPECT_EQ(storedUnread, uint64_t(2 * kPerThread));
  for (const orb::HistoryData& r : stored) EXPECT_EQ(r.nUnread, listed[*r.strPeerString]) << *r.strPeerString;
}

}  // namespace
}  // namespace historytest
