#pragma once
// Test support of the object store: the desktop models' sandbox (temporary
// HOME and XDG folders, a fresh process state, the manual clock), the store
// closed before and after each test, the store's log lines captured, and
// the dispatch queues either drained by hand on the test thread (StoreTest)
// or on the real pool (StorePoolTest). The test thread is never the main
// thread; only main-queue blocks are.
//
//   class ChatStoreTest : public orbstoretest::StoreTest {};
//   TEST_F(ChatStoreTest, InsertsOne) {
//     OpenStore("alice@orb");
//     EXPECT_TRUE(orb::store::Insert(Ctx(), orb::store::kChat, chat));
//     auto op = std::make_shared<orb::ChatOperation>();
//     op->operationType = 1;
//     ASSERT_TRUE(Run(op));          // its completion ran on the main queue
//     EXPECT_EQ(CountLog("插入成功"), 1u);
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orb/modelqueue.h"
#include "orb/store/orboperation.h"
#include "orb/store/storehub.h"
#include "orbmodel_fixture.h"

namespace orbstoretest {

class StoreTest : public ::testing::Test {
 protected:
  enum class Queues { Manual, Pool };
  explicit StoreTest(Queues mode = Queues::Manual) : mode_(mode) {}
  void SetUp() override;
  void TearDown() override;

  // Opens the account's store (StoreHub::open).
  void OpenStore(std::string_view name);
  // The test thread's connection to the open store (a failure when none).
  orb::store::Context& Ctx();
  orb::store::ContextPtr CtxPtr();

  // startOperation with a completion that notes its run (then `then`),
  // and a bounded wait, draining the queues, until the completion ran.
  bool Run(const std::shared_ptr<orb::OrbOperation>& op, std::function<void()> then = {},
           std::chrono::seconds bound = std::chrono::seconds(60));
  // Manual mode: runs the dispatch queues and the main queue until idle.
  // Pool mode: runs the main-queue blocks that arrived. The number run.
  size_t Drain();
  // Waits (bounded) until `done` is true, running the main-queue blocks as
  // they come (manual mode: draining the queues; false once nothing is left
  // to run and `done` is still false).
  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60));

  // The store's log lines since SetUp (or ClearLog).
  std::vector<std::string> LogLines() const;
  size_t CountLog(std::string_view part) const;
  void ClearLog();

  // <C>/CoreData and the file of a store name.
  std::string CoreDataPath() const;
  std::string StorePath(std::string_view name) const;
  // The names of the files in <C>/CoreData that broken stores were moved
  // aside to.
  std::vector<std::string> BrokenStoreFiles() const;
  // The account's store opened, one chat of that jid written, the store
  // closed again.
  void WriteOneChatAndClose(std::string_view name, const std::string& jid);
  orb::ManualClock& Clock() { return box_.Clock(); }
  const std::string& DataHome() const { return box_.DataHome(); }

 private:
  size_t RunMainBlocks();

  Queues mode_;
  orbtest::ModelSandbox box_;
  mutable std::mutex logLock_;
  std::vector<std::string> log_;
  std::mutex mainLock_;
  std::condition_variable mainCv_;
  std::deque<std::function<void()>> mainBlocks_;
};

// The same on the real pool of workers.
class StorePoolTest : public StoreTest {
 protected:
  StorePoolTest() : StoreTest(Queues::Pool) {}
};

}  // namespace orbstoretest
