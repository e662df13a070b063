// A store file that another connection is writing is only busy: the open
// waits for the write to end and opens the file with its rows, never moving
// it aside; the open asked for from the main thread runs on the store's own
// queue and returns at once. A file that is no database is still moved
// aside and a new one made.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "orb/store/query.h"
#include "store_fixture.h"

namespace store_busy_test {

using namespace orb::store;
using namespace std::chrono_literals;

// A second connection of its own to the file, holding a write transaction
// until Commit.
class Writer {
 public:
  explicit Writer(const std::string& path) { ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK; }
  ~Writer() { sqlite3_close(db_); }
  bool Exec(const char* sql) { return ok_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

class StoreBusyTest : public orbstoretest::StorePoolTest {};

TEST_F(StoreBusyTest, AFileAnotherConnectionWritesIsWaitedForAndOpensWithItsRowsWhenTheWriteEnds) {
  ASSERT_NO_FATAL_FAILURE(WriteOneChatAndClose("carol@orb", "kept@orb"));
  const std::string path = StorePath("carol@orb");

  Writer writer(path);
  ASSERT_TRUE(writer.Exec("BEGIN IMMEDIATE; INSERT INTO \"Chat\" (\"strChatJid\") VALUES ('held@orb')"));
  ClearLog();
  const auto asked = std::chrono::steady_clock::now();
  StoreHub::shared().openInBackground("carol@orb");
  const auto took = std::chrono::steady_clock::now() - asked;
  // The caller does not wait for the file (the sqlite busy timeout alone is 10 s).
  EXPECT_LT(took, 1s);
  ASSERT_TRUE(WaitFor([&] { return CountLog("is busy (another connection writes)") == 1; }));
  EXPECT_TRUE(StoreHub::shared().isOpen());

  // A thread that wants its connection meanwhile waits for the open.
  std::atomic<bool> got{false};
  ContextPtr waited;
  std::thread worker([&] {
    waited = StoreHub::shared().threadContext("busy test");
    got = true;
  });
  EXPECT_FALSE(got.load());
  ASSERT_TRUE(writer.Exec("COMMIT"));
  worker.join();
  ASSERT_NE(waited, nullptr);

  ASSERT_TRUE(StoreHub::shared().waitOpened(60s));
  EXPECT_TRUE(BrokenStoreFiles().empty());
  EXPECT_EQ(CountLog("There was an error creating or loading the application's saved data."), 0u);
  EXPECT_EQ(Count(Ctx(), kChat, {}), 2u);
}

TEST_F(StoreBusyTest, TheSynchronousOpenAlsoWaitsForTheWriteAndMovesNothingAside) {
  OpenStore("dave@orb");
  StoreHub::shared().closeForTest();
  const std::string path = StorePath("dave@orb");
  Writer writer(path);
  ASSERT_TRUE(writer.Exec("BEGIN IMMEDIATE; INSERT INTO \"Chat\" (\"strChatJid\") VALUES ('held@orb')"));
  ClearLog();
  std::atomic<bool> opened{false};
  std::thread opener([&] {
    StoreHub::shared().open("dave@orb");
    opened = true;
  });
  ASSERT_TRUE(WaitFor([&] { return CountLog("is busy (another connection writes)") == 1; }));
  EXPECT_FALSE(opened.load());
  ASSERT_TRUE(writer.Exec("COMMIT"));
  opener.join();
  ASSERT_TRUE(StoreHub::shared().isOpen());
  EXPECT_TRUE(BrokenStoreFiles().empty());
  EXPECT_EQ(Count(Ctx(), kChat, {}), 1u);
}

TEST_F(StoreBusyTest, AFileThatIsNoDatabaseIsStillMovedAsideWhenOpenedInTheBackground) {
  const std::string path = StorePath("erin@orb");
  std::filesystem::create_directories(CoreDataPath());
  {
    std::ofstream out(path, std::ios::binary);
    out << "this is not a database file, only some text that is long enough to fill a header..........";
  }
  ClearLog();
  StoreHub::shared().openInBackground("erin@orb");
  ASSERT_TRUE(StoreHub::shared().waitOpened(60s));
  EXPECT_EQ(CountLog("There was an error creating or loading the application's saved data."), 1u);
  EXPECT_EQ(BrokenStoreFiles().size(), 1u);
  EXPECT_EQ(Count(Ctx(), kChat, {}), 0u);
}

}  // namespace store_busy_test
