#pragma once
// The organization store's tests: the store of "alice@orb" open on a
// temporary file, the log lines looked up by text, and writes to a table
// refused on demand (a trigger on the file, as a full disk or a locked
// file would refuse them).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "store_fixture.h"

namespace orgtest {

class OrgStoreTest : public orbstoretest::StoreTest {
 protected:
  static constexpr std::string_view kAccount = "alice@orb";

  void SetUp() override {
    StoreTest::SetUp();
    OpenStore(kAccount);
  }

  void CloseStore() { orb::store::StoreHub::shared().closeForTest(); }
  void ReopenStore() { OpenStore(kAccount); }

  bool Logged(std::string_view line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  size_t CountLoggedPrefix(std::string_view prefix) const {
    const auto lines = LogLines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return std::string_view(l).substr(0, prefix.size()) == prefix;
    }));
  }
  bool LoggedPrefix(std::string_view prefix) const { return CountLoggedPrefix(prefix) > 0; }

  // From now on every `op` ("INSERT", "UPDATE", "DELETE") on `table` fails.
  void RefuseWrites(const std::string& table, const std::string& op) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(StorePath(kAccount).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string sql = "CREATE TRIGGER refuse_" + op + "_" + table + " BEFORE " + op + " ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
};

}  // namespace orgtest
