// Store files of earlier builds and files that cannot be used: migration by
// user_version, a broken file moved aside and a new one made.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "orb/store/query.h"
#include "store_fixture.h"

namespace orbstoretest {
namespace {

using namespace orb::store;
using orb::OptNumber;
using orb::OptText;

// Runs SQL on a file of its own (not through the store).
bool RawStoreSql(const std::string& path, const std::string& sql, int* userVersion = nullptr) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok && userVersion != nullptr) {
    sqlite3_stmt* s = nullptr;
    ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
    if (ok) *userVersion = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return ok;
}

class StoreMigrationTest : public StoreTest {};

TEST_F(StoreMigrationTest, AFileWithFewerColumnsOpensWithItsRowsAndTheNewColumnsNull) {
  const std::string path = StorePath("alice@orb");
  ASSERT_TRUE(RawStoreSql(path,
                     "CREATE TABLE Chat (strChatJid TEXT, strMsgInfo TEXT);"
                     "INSERT INTO Chat VALUES ('bob@orb', 'Grüß dich');"
                     "CREATE TABLE History (strPeerString TEXT);"
                     "PRAGMA user_version=1;"));
  OpenStore("alice@orb");
  ASSERT_TRUE(StoreHub::shared().isOpen());
  const auto chats = Select(Ctx(), kChat, {});
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].strChatJid, OptText("bob@orb"));
  EXPECT_FALSE(chats[0].nContextID.has_value());
  EXPECT_FALSE(chats[0].strLocalTime.has_value());
  // The shadow column was filled from the rows already there.
  EXPECT_EQ(Count(Ctx(), kChat, ContainsCD("strMsgInfo", OptText("GRUSS"))), 1u);
  orb::HistoryData h;
  h.strPeerString = "p";
  h.isRemoved = true;
  EXPECT_TRUE(Insert(Ctx(), kHistory, h));
  StoreHub::shared().closeForTest();
  int version = 0;
  ASSERT_TRUE(RawStoreSql(path, "SELECT 1", &version));
  EXPECT_EQ(version, 2);
  EXPECT_TRUE(BrokenStoreFiles().empty());
}

TEST_F(StoreMigrationTest, ABrokenFileIsMovedAsideAndANewOneOpens) {
  ASSERT_NO_FATAL_FAILURE(WriteOneChatAndClose("bob@orb", "x"));
  const std::string path = StorePath("bob@orb");
  ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
  // Cut the file in the middle of its header.
  ASSERT_EQ(::truncate(path.c_str(), 40), 0);
  ClearLog();
  OpenStore("bob@orb");
  ASSERT_TRUE(StoreHub::shared().isOpen());
  EXPECT_EQ(CountLog("There was an error creating or loading the application's saved data."), 1u);
  EXPECT_EQ(Count(Ctx(), kChat, {}), 0u);
  orb::ChatData c;
  c.strChatJid = "x";
  EXPECT_TRUE(Insert(Ctx(), kChat, c));
  const auto broken = BrokenStoreFiles();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].rfind("626f62406f7262.sqlite.broken-", 0), 0u);
  EXPECT_EQ(broken[0].size(), std::string("626f62406f7262.sqlite.broken-").size() + 14);
}

TEST_F(StoreMigrationTest, SwitchingToABrokenFileLogsTheSwitchText) {
  OpenStore("a@orb");
  const std::string path = StorePath("b@orb");
  {
    std::ofstream out(path, std::ios::binary);
    out << "this is not a database file, only some text that is long enough to fill a header..........";
  }
  ClearLog();
  OpenStore("b@orb");
  EXPECT_EQ(CountLog("There was an error creating or loading the application's saved data. "
                     "resetPersistentStoreCoordinator"),
            1u);
  EXPECT_TRUE(StoreHub::shared().isOpen());
  EXPECT_EQ(BrokenStoreFiles().size(), 1u);
}

}  // namespace
}  // namespace orbstoretest
