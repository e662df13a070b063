// The store's file and connections: the name, the folder and modes, the
// switch between accounts, the main thread refused.
#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <thread>

#include "orb/store/query.h"
#include "store_fixture.h"

namespace orbstoretest {
namespace {

using namespace orb::store;

unsigned StoreFileMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffu;
}
bool StoreFileThere(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

class StoreProbeOperation : public orb::OrbOperation {
 public:
  void startOperation() override { enqueueOn(operationQueue(kChatQueue)); }
  void main() override {
    ContextPtr ctx = getManagedObjectContext();
    if (!ctx || operationType != 1) return;
    store = ctx->storeName();
    orb::ChatData chat;
    chat.strChatJid = "op";
    inserted = Insert(*ctx, kChat, chat);
  }
  std::string store;
  bool inserted = false;
};

class StoreFileTest : public StoreTest {};

TEST_F(StoreFileTest, TheFileIsTheHexOfTheNameWithPrivateModes) {
  EXPECT_FALSE(StoreHub::shared().isOpen());
  EXPECT_FALSE(StoreFileThere(CoreDataPath() + "/.sqlite"));
  OpenStore("alice@orb");
  ASSERT_TRUE(StoreHub::shared().isOpen());
  EXPECT_EQ(StoreHub::shared().name(), "alice@orb");
  const std::string path = StorePath("alice@orb");
  EXPECT_EQ(path, CoreDataPath() + "/616c696365406f7262.sqlite");
  orb::ChatData chat;
  chat.strChatJid = "bob@orb";
  ASSERT_TRUE(Insert(Ctx(), kChat, chat));
  EXPECT_EQ(StoreFileMode(CoreDataPath()), 0700u);
  EXPECT_EQ(StoreFileMode(path), 0600u);
  EXPECT_EQ(StoreFileMode(path + "-wal"), 0600u);
  EXPECT_EQ(StoreFileMode(path + "-shm"), 0600u);
  // A name is never a path.
  OpenStore("../../x/y");
  EXPECT_TRUE(StoreFileThere(CoreDataPath() + "/2e2e2f2e2e2f782f79.sqlite"));
}

TEST_F(StoreFileTest, SwitchingAccountsEachSeesOnlyItsRows) {
  auto add = [&](const char* jid) {
    orb::ChatData chat;
    chat.strChatJid = jid;
    ASSERT_TRUE(Insert(Ctx(), kChat, chat));
  };
  auto jids = [&] {
    std::vector<std::string> out;
    for (const auto& c : Select(Ctx(), kChat, {})) out.push_back(c.strChatJid.value_or("-"));
    return out;
  };
  OpenStore("a@orb");
  add("from-a");
  OpenStore("b@orb");
  EXPECT_TRUE(jids().empty());
  add("from-b");
  OpenStore("a@orb");
  EXPECT_EQ(jids(), std::vector<std::string>{"from-a"});
  OpenStore("a@orb");  // the same name: nothing changes
  EXPECT_EQ(jids(), std::vector<std::string>{"from-a"});
  OpenStore("");
  EXPECT_FALSE(StoreHub::shared().isOpen());
  EXPECT_EQ(CtxPtr(), nullptr);
}

TEST_F(StoreFileTest, AThreadKeepsOneConnectionPerOpenStoreAndLetsTheOldOneGoAfterASwitch) {
  OpenStore("a@orb");
  std::weak_ptr<Context> first = CtxPtr();
  ASSERT_FALSE(first.expired());
  EXPECT_EQ(CtxPtr(), first.lock());  // the same connection again
  Context* resolved = Resolve(nullptr, "before the switch");
  OpenStore("b@orb");
  ContextPtr second = CtxPtr();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->storeName(), "b@orb");
  // What this thread resolved before the switch stays usable...
  EXPECT_FALSE(first.expired());
  EXPECT_EQ(resolved->storeName(), "a@orb");
  EXPECT_EQ(Count(*resolved, kChat, {}), 0u);
  // ...until store work on the thread ends.
  auto op = std::make_shared<StoreProbeOperation>();
  ASSERT_TRUE(Run(op));
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(CtxPtr(), second);
}

TEST_F(StoreFileTest, TheMainThreadHasNoConnection) {
  OpenStore("alice@orb");
  ContextPtr inMain;
  bool ran = false;
  mtc::platform::MainQueue::async([&] {
    inMain = StoreHub::shared().threadContext("mainLabel");
    ran = true;
  });
  Drain();
  ASSERT_TRUE(ran);
  EXPECT_EQ(inMain, nullptr);
  EXPECT_EQ(CountLog("mainLabel"), 1u);
  EXPECT_NE(CtxPtr(), nullptr);  // the test thread is not main
}

TEST_F(StoreFileTest, ReadAsyncWorksOffTheMainThreadAndAnswersOnIt) {
  OpenStore("alice@orb");
  orb::ChatData chat;
  chat.strChatJid = "bob@orb";
  ASSERT_TRUE(Insert(Ctx(), kChat, chat));
  bool workOnMain = true, doneOnMain = false;
  std::optional<size_t> answer;
  StoreHub::shared().readAsync<size_t>(
      [&](Context* ctx) -> size_t {
        workOnMain = mtc::platform::MainQueue::isMainThread();
        return ctx != nullptr ? Select(*ctx, kChat, {}).size() : 99;
      },
      [&](size_t n) {
        doneOnMain = mtc::platform::MainQueue::isMainThread();
        answer = n;
      });
  EXPECT_TRUE(WaitFor([&] { return answer.has_value(); }));
  EXPECT_FALSE(workOnMain);
  EXPECT_TRUE(doneOnMain);
  EXPECT_EQ(answer, std::optional<size_t>(1));
  // Without a store the work gets no context.
  OpenStore("");
  answer.reset();
  StoreHub::shared().readAsync<size_t>([](Context* ctx) -> size_t { return ctx == nullptr ? 0 : 1; },
                                       [&](size_t n) { answer = n; });
  EXPECT_TRUE(WaitFor([&] { return answer.has_value(); }));
  EXPECT_EQ(answer, std::optional<size_t>(0));
}

TEST_F(StoreFileTest, ResolveTakesTheGivenContextElseTheThreadsOwn) {
  EXPECT_EQ(Resolve(nullptr, "none"), nullptr);  // no store open
  OpenStore("alice@orb");
  Context* own = Resolve(nullptr, "own");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own, CtxPtr().get());
  std::thread other([&] {
    Context* theirs = Resolve(nullptr, "other");
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, own);  // one connection per thread
    EXPECT_EQ(Resolve(own, "given"), own);
  });
  other.join();
}

class StoreOperationTest : public StoreTest {};


TEST_F(StoreOperationTest, AnOperationStartedOnAFinishesOnA) {
  OpenStore("a@orb");
  auto op = std::make_shared<StoreProbeOperation>();
  op->operationType = 1;
  bool completed = false;
  op->setCompletionBlock([&] { completed = true; });
  op->startOperation();
  OpenStore("b@orb");  // before the queue runs it
  Drain();
  ASSERT_TRUE(completed);
  EXPECT_EQ(op->store, "a@orb");
  EXPECT_TRUE(op->inserted);
  EXPECT_EQ(Count(Ctx(), kChat, {}), 0u);
  OpenStore("a@orb");
  EXPECT_EQ(Count(Ctx(), kChat, {}), 1u);
}

TEST_F(StoreOperationTest, ATypeOutsideTheTableStillCompletes) {
  OpenStore("a@orb");
  auto op = std::make_shared<StoreProbeOperation>();
  ASSERT_TRUE(Run(op));
  EXPECT_FALSE(op->inserted);
  EXPECT_EQ(op.use_count(), 1);  // the completion was let go
}

class StorePoolOperationTest : public StorePoolTest {};

TEST_F(StorePoolOperationTest, OperationsRunOnThePoolAndCompleteOnTheMainQueue) {
  OpenStore("a@orb");
  for (int i = 0; i < 20; ++i) {
    auto op = std::make_shared<StoreProbeOperation>();
    op->operationType = 1;
    ASSERT_TRUE(Run(op, [op] { EXPECT_TRUE(mtc::platform::MainQueue::isMainThread()); }));
    EXPECT_TRUE(op->inserted);
  }
  EXPECT_EQ(Count(Ctx(), kChat, {}), 20u);
}

TEST_F(StorePoolOperationTest, WritersOnManyThreadsWaitForEachOtherAndLoseNothing) {
  OpenStore("a@orb");
  constexpr int kQueues = 6, kBatches = 40, kRows = 10;
  std::atomic<int> failed{0}, done{0};
  std::vector<std::shared_ptr<mtc::platform::DispatchQueue>> queues;
  for (int q = 0; q < kQueues; ++q) queues.push_back(mtc::platform::DispatchQueue::serial("writer" + std::to_string(q)));
  for (int b = 0; b < kBatches; ++b) {
    for (int q = 0; q < kQueues; ++q) {
      queues[static_cast<size_t>(q)]->async([&, q] {
        ContextPtr ctx = StoreHub::shared().threadContext("writer");
        std::vector<orb::ChatData> rows(kRows);
        for (auto& r : rows) r.strChatJid = "q" + std::to_string(q);
        bool ok = ctx != nullptr;
        if (ok) {
          Transaction tx(*ctx);
          ok = tx.began() && InsertAll(*ctx, kChat, rows) && Count(*ctx, kChat, {}) > 0 && tx.commit();
        }
        if (!ok) failed.fetch_add(1);
        done.fetch_add(1);
      });
    }
  }
  ASSERT_TRUE(WaitFor([&] { return done.load() == kQueues * kBatches; }));
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(Count(Ctx(), kChat, {}), static_cast<uint64_t>(kQueues * kBatches * kRows));
}

}  // namespace
}  // namespace orbstoretest
