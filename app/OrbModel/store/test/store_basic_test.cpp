// The store's file and connections: the name, the folder and modes, the
// switch between accounts, the main thread refused.
#include <sys/stat.h>

#include <thread>

#include "orb/store/query.h"
#include "store_fixture.h"

namespace orbstoretest {
namespace {

using namespace orb::store;

unsigned FileMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffu;
}
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

class StoreFileTest : public StoreTest {};

TEST_F(StoreFileTest, TheFileIsTheHexOfTheNameWithPrivateModes) {
  EXPECT_FALSE(StoreHub::shared().isOpen());
  EXPECT_FALSE(Exists(CoreDataPath() + "/.sqlite"));
  OpenStore("alice@orb");
  ASSERT_TRUE(StoreHub::shared().isOpen());
  EXPECT_EQ(StoreHub::shared().name(), "alice@orb");
  const std::string path = StorePath("alice@orb");
  EXPECT_EQ(path, CoreDataPath() + "/616c696365406f7262.sqlite");
  orb::ChatData chat;
  chat.strChatJid = "bob@orb";
  ASSERT_TRUE(Insert(Ctx(), kChat, chat));
  EXPECT_EQ(FileMode(CoreDataPath()), 0700u);
  EXPECT_EQ(FileMode(path), 0600u);
  EXPECT_EQ(FileMode(path + "-wal"), 0600u);
  EXPECT_EQ(FileMode(path + "-shm"), 0600u);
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

class StoreOperationTest : public StoreTest {};

class CountingOperation : public orb::OrbOperation {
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

TEST_F(StoreOperationTest, AnOperationStartedOnAFinishesOnA) {
  OpenStore("a@orb");
  auto op = std::make_shared<CountingOperation>();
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
  auto op = std::make_shared<CountingOperation>();
  ASSERT_TRUE(Run(op));
  EXPECT_FALSE(op->inserted);
  EXPECT_EQ(op.use_count(), 1);  // the completion was let go
}

class StorePoolOperationTest : public StorePoolTest {};

TEST_F(StorePoolOperationTest, OperationsRunOnThePoolAndCompleteOnTheMainQueue) {
  OpenStore("a@orb");
  for (int i = 0; i < 20; ++i) {
    auto op = std::make_shared<CountingOperation>();
    op->operationType = 1;
    ASSERT_TRUE(Run(op, [op] { EXPECT_TRUE(mtc::platform::MainQueue::isMainThread()); }));
    EXPECT_TRUE(op->inserted);
  }
  EXPECT_EQ(Count(Ctx(), kChat, {}), 20u);
}

}  // namespace
}  // namespace orbstoretest
