// The recent-conversation list on a real store file: the controller's
// operations with their log lines, the number match kept to the record's own
// peer, and the operation's list query with the contacts' portraits.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "orb/store/chatstore.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "store_fixture.h"

namespace history_store_test {

using orb::HistoryArray;
using orb::HistoryData;
using orb::HistoryEntityController;
using orb::HistoryOperation;
using orb::OptNumber;
using orb::OptText;

HistoryData Conversation(std::string peer, std::string time, std::string msg, std::string type = "P2PChat") {
  HistoryData h;
  h.strPeerString = std::move(peer);
  h.strTime = std::move(time);
  h.strMsg = std::move(msg);
  h.strType = std::move(type);
  return h;
}

std::vector<std::string> Peers(const HistoryArray& list) {
  std::vector<std::string> out;
  for (const HistoryData& h : list) out.push_back(h.strPeerString.value_or("<none>"));
  return out;
}

class HistoryStoreTest : public orbstoretest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  void Insert(const HistoryData& h) { HistoryEntityController::insertHistory(h, &Ctx()); }
  HistoryArray All() {
    HistoryArray list;
    uint64_t unread = 0;
    HistoryEntityController::selectAllHistory(list, unread, &Ctx());
    return list;
  }
  HistoryData ByPeer(const std::string& peer) {
    return HistoryEntityController::selectHistoryByPeerString(OptText(peer), &Ctx()).value_or(HistoryData{});
  }
};

TEST_F(HistoryStoreTest, ListsNewestFirstAndSumsOnlyTheUnreadCounts) {
  HistoryData a = Conversation("a@orb", "2026-12-31 09:00", "x");
  a.nUnread = 2;
  a.noDisturbnUnread = 40;
  HistoryData b = Conversation("b@orb", "2026-12-31 11:00", "y");
  b.nUnread = 3;
  HistoryData c = Conversation("c@orb", "2026-12-31 10:00", "z");  // no unread count: adds 0
  c.noDisturbnUnread = 7;
  for (const HistoryData& h : {a, b, c}) Insert(h);
  EXPECT_EQ(LogLines(), (std::vector<std::string>(3, "insertHistory:保存成功")));

  HistoryArray list{Conversation("kept@orb", "", "")};
  uint64_t unread = 10;  // not reset first
  HistoryEntityController::selectAllHistory(list, unread, &Ctx());
  EXPECT_EQ(Peers(list), (std::vector<std::string>{"kept@orb", "b@orb", "c@orb", "a@orb"}));
  EXPECT_EQ(unread, 15u);
}

TEST_F(HistoryStoreTest, CopiesEveryStoredFieldButThePortrait) {
  HistoryData h = Conversation("a@orb", "t1", "hi");
  h.strPeerE164 = "1001";
  h.strName = "Alice";
  h.strSendName = "Bob";
  h.strSourceJid = "bob@orb";
  h.nContextID = 9;
  h.nSendResult = 1;
  h.nUnread = 2;
  h.noDisturbnUnread = 3;
  h.messageType = 4;
  h.isNoDisturb = true;
  h.messageHasAt = true;
  h.isRemoved = true;
  h.portrait = orb::Bytes{1, 2, 3};
  Insert(h);
  HistoryData got = ByPeer("a@orb");
  EXPECT_EQ(got.strPeerString, h.strPeerString);
  EXPECT_EQ(got.strPeerE164, h.strPeerE164);
  EXPECT_EQ(got.strName, h.strName);
  EXPECT_EQ(got.strMsg, h.strMsg);
  EXPECT_EQ(got.strSendName, h.strSendName);
  EXPECT_EQ(got.strSourceJid, h.strSourceJid);
  EXPECT_EQ(got.strTime, h.strTime);
  EXPECT_EQ(got.strType, h.strType);
  EXPECT_EQ(got.nContextID, h.nContextID);
  EXPECT_EQ(got.nSendResult, h.nSendResult);
  EXPECT_EQ(got.nUnread, h.nUnread);
  EXPECT_EQ(got.noDisturbnUnread, h.noDisturbnUnread);
  EXPECT_EQ(got.messageType, h.messageType);
  EXPECT_TRUE(got.isNoDisturb);
  EXPECT_TRUE(got.messageHasAt);
  EXPECT_TRUE(got.isRemoved);
  EXPECT_FALSE(got.portrait.has_value());  // filled by the list query, never stored
}

TEST_F(HistoryStoreTest, APeerWithoutAConversationGivesAnEmptyRecord) {
  Insert(Conversation("a@orb", "t", "x"));
  auto found = HistoryEntityController::selectHistoryByPeerString(OptText("nobody@orb"), &Ctx());
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->strPeerString.has_value());
  EXPECT_FALSE(found->strMsg.has_value());
  EXPECT_EQ(ByPeer("a@orb").strMsg, "x");
}

TEST_F(HistoryStoreTest, SaveOrUpdateInsertsANewPeerAndOverwritesAKnownOne) {
  HistoryData h = Conversation("a@orb", "t1", "first");
  h.strName = "Alice";
  h.isNoDisturb = true;
  HistoryEntityController::saveOrUpdateHistorByPeerString(h, &Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"saveOrUpdateHistorByPeerString insertHistory:保存成功"}));
  EXPECT_EQ(All().size(), 1u);

  ClearLog();
  HistoryData again = Conversation("a@orb", "t2", "second");  // no name: the stored one is cleared
  HistoryEntityController::saveOrUpdateHistorByPeerString(again, &Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"saveOrUpdateHistorByPeerString updateHistory:成功"}));
  HistoryArray all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].strMsg, "second");
  EXPECT_FALSE(all[0].strName.has_value());
  EXPECT_FALSE(all[0].isNoDisturb);
}

TEST_F(HistoryStoreTest, UpdateWithoutAStoredConversationDoesNothingSilently) {
  Insert(Conversation("a@orb", "t1", "x"));
  ClearLog();
  HistoryData h = Conversation("b@orb", "t2", "y");
  h.strPeerE164 = "1002";
  HistoryEntityController::updateHistory(h, &Ctx());
  HistoryEntityController::updateHistorySendState(h, &Ctx());
  HistoryEntityController::deleteHistory(h, &Ctx());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Peers(All()), (std::vector<std::string>{"a@orb"}));
}

struct NumberCase {
  const char* name;
  OptText peer;
  OptText number;
  std::vector<std::string> updated;  // peers whose message became "new", before the update
};

TEST_F(HistoryStoreTest, UpdateByNumberReachesOnlyTheConversationFiledUnderIt) {
  const NumberCase cases[] = {
      {"by peer", OptText("bob@orb"), OptText("1001"), {"bob@orb", "1001"}},
      {"a peer not stored, its number still the key", OptText("new@orb"), OptText("1001"), {"1001"}},
      {"an absent number", OptText("new@orb"), OptText(), {}},
      {"an empty number", OptText("new@orb"), OptText(""), {}},
      {"a number only other peers share", OptText("new@orb"), OptText("2002"), {}},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryEntityController::deleteAllHistory(&Ctx());
    HistoryData bob = Conversation("bob@orb", "t1", "old");
    bob.strPeerE164 = "1001";
    HistoryData filed = Conversation("1001", "t2", "old");  // a call before bob's JID was known
    filed.strPeerE164 = "1001";
    HistoryData carol = Conversation("carol@orb", "t3", "old");
    carol.strPeerE164 = "2002";
    HistoryData dave = Conversation("dave@orb", "t4", "old");
    dave.strPeerE164 = "2002";
    HistoryData noNumber = Conversation("erin@orb", "t5", "old");
    HistoryData emptyNumber = Conversation("frank@orb", "t6", "old");
    emptyNumber.strPeerE164 = "";
    std::vector<HistoryData> stored{bob, filed, carol, dave, noNumber, emptyNumber};
    for (const HistoryData& h : stored) Insert(h);

    HistoryData update = Conversation(*c.peer, "t9", "new");
    update.strPeerE164 = c.number;
    HistoryEntityController::updateHistory(update, &Ctx());

    // Each stored conversation either kept its message or took the record.
    std::vector<std::string> updated;
    HistoryArray all = All();
    for (const HistoryData& before : stored) {
      bool kept = std::any_of(all.begin(), all.end(), [&](const HistoryData& h) {
        return h.strPeerString == before.strPeerString && h.strMsg == "old";
      });
      if (!kept) updated.push_back(*before.strPeerString);
    }
    EXPECT_EQ(updated, c.updated);
    EXPECT_EQ(all.size(), stored.size());
  }
}

// The peers filed under a number in the number's index, read on the file
// itself through that index.
std::vector<std::string> PeersByNumberIndex(const std::string& path, const std::string& number) {
  sqlite3* db = nullptr;
  std::vector<std::string> peers;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT strPeerString FROM History INDEXED BY History_strPeerE164 WHERE strPeerE164 = ? "
                           "ORDER BY strPeerString",
                           -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, number.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(s) == SQLITE_ROW) peers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      const std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      if (verdict != "ok") peers.push_back("integrity: " + verdict);
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return peers;
}

TEST_F(HistoryStoreTest, UpdateWritesEveryFieldAndTheKeysWhereTheyChange) {
  HistoryData bob = Conversation("bob@orb", "t1", "old");
  bob.strPeerE164 = "1001";
  bob.strName = "Bob";
  HistoryData filed = Conversation("1001", "t2", "old");  // a call before bob's JID was known
  filed.strPeerE164 = "1001";
  HistoryData carol = Conversation("carol@orb", "t3", "old");
  carol.strPeerE164 = "2002";
  for (const HistoryData& h : {bob, filed, carol}) Insert(h);

  // Bob's message: both of bob's conversations take every field, the one
  // filed under the number its new key; carol's stays.
  HistoryData update = Conversation("bob@orb", "t9", "new");
  update.strPeerE164 = "1001";
  update.nUnread = 3;
  ClearLog();
  HistoryEntityController::updateHistory(update, &Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"updateHistory:成功"}));
  HistoryArray all = All();
  ASSERT_EQ(all.size(), 3u);
  for (const HistoryData& h : all) {
    if (h.strPeerString == "carol@orb") {
      EXPECT_EQ(h.strMsg, "old");
      continue;
    }
    EXPECT_EQ(h.strPeerString, "bob@orb");
    EXPECT_EQ(h.strPeerE164, "1001");
    EXPECT_EQ(h.strMsg, "new");
    EXPECT_EQ(h.strTime, "t9");
    EXPECT_FALSE(h.strName.has_value());  // the record's empty name, as every field
    EXPECT_EQ(h.nUnread.value_or(0), 3);
  }
  EXPECT_EQ(PeersByNumberIndex(StorePath("alice@orb"), "1001"), (std::vector<std::string>{"bob@orb", "bob@orb"}));

  // A record without a number clears bob's: the index has him no more.
  HistoryData noNumber = Conversation("bob@orb", "t10", "newer");
  HistoryEntityController::updateHistory(noNumber, &Ctx());
  EXPECT_TRUE(PeersByNumberIndex(StorePath("alice@orb"), "1001").empty());
  EXPECT_FALSE(ByPeer("bob@orb").strPeerE164.has_value());
  EXPECT_EQ(ByPeer("bob@orb").strMsg, "newer");
  EXPECT_EQ(PeersByNumberIndex(StorePath("alice@orb"), "2002"), (std::vector<std::string>{"carol@orb"}));
}

TEST_F(HistoryStoreTest, AMessagesUpdateWithTheSameKeysWritesOnePage) {
  HistoryData bob = Conversation("bob@orb", "t1", "old");
  bob.strPeerE164 = "1001";
  Insert(bob);
  for (int i = 0; i < 50; ++i) {
    HistoryData other = Conversation("p" + std::to_string(i) + "@orb", "t1", "x");
    other.strPeerE164 = std::to_string(5000 + i);
    Insert(other);
  }
  const std::string wal = StorePath("alice@orb") + "-wal";
  std::error_code error;
  const auto before = std::filesystem::file_size(wal, error);
  ASSERT_FALSE(error) << wal;
  HistoryData update = Conversation("bob@orb", "t2", "new");
  update.strPeerE164 = "1001";
  HistoryEntityController::updateHistory(update, &Ctx());
  const auto after = std::filesystem::file_size(wal, error);
  ASSERT_FALSE(error);
  EXPECT_EQ(ByPeer("bob@orb").strMsg, "new");
  // The row's page only (a frame: the page and its 24-byte header); the two
  // key indexes are not rewritten. A log restarted by a checkpoint grows less.
  EXPECT_LE(after - before, 4096u + 24u);
}

// The store file and its log as a crash of the program leaves them (the
// connection still open, nothing checkpointed), copied to `copy` and read by
// a connection of its own: the conversation's message there, or "" with the
// reason.
std::string MessageAfterACrash(const std::string& path, const std::string& copy, const std::string& peer) {
  std::error_code error;
  std::filesystem::remove(copy, error);
  std::filesystem::remove(copy + "-wal", error);
  std::filesystem::copy_file(path, copy, error);
  if (error) return "";
  std::filesystem::copy_file(path + "-wal", copy + "-wal", error);
  if (error) return "";
  sqlite3* db = nullptr;
  std::string msg;
  if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT strMsg FROM History WHERE strPeerString = ?", -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, peer.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr)
        msg = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return msg;
}

// Each update is in the file as it returns, whether it keeps the keys (one
// statement) or moves a conversation filed under the number to its peer
// (two in one transaction): a crash right after loses neither.
TEST_F(HistoryStoreTest, AnUpdateIsInTheFileWhenItReturns) {
  HistoryData bob = Conversation("bob@orb", "t1", "old");
  bob.strPeerE164 = "1001";
  Insert(bob);
  HistoryData filed = Conversation("2002", "t1", "old");  // carol's calls before her JID was known
  filed.strPeerE164 = "2002";
  Insert(filed);
  const std::string path = StorePath("alice@orb");
  const std::string copy = path + ".crashed";
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    HistoryData update = Conversation("bob@orb", "t2", "kept " + std::to_string(i));
    update.strPeerE164 = "1001";
    HistoryEntityController::updateHistory(update, &Ctx());
    EXPECT_EQ(MessageAfterACrash(path, copy, "bob@orb"), "kept " + std::to_string(i));
  }
  HistoryData carol = Conversation("carol@orb", "t3", "moved");
  carol.strPeerE164 = "2002";
  HistoryEntityController::updateHistory(carol, &Ctx());
  EXPECT_EQ(MessageAfterACrash(path, copy, "carol@orb"), "moved");
  EXPECT_EQ(MessageAfterACrash(path, copy, "2002"), "");
  EXPECT_EQ(ByPeer("carol@orb").strPeerE164, "2002");
  EXPECT_EQ(PeersByNumberIndex(path, "2002"), (std::vector<std::string>{"carol@orb"}));
  // An update of a peer with no conversation writes nothing.
  ClearLog();
  HistoryEntityController::updateHistory(Conversation("dave@orb", "t4", "none"), &Ctx());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(All().size(), 2u);
}

TEST_F(HistoryStoreTest, SendStateAndDeleteTakeThePeer) {
  HistoryData a = Conversation("a@orb", "t1", "x");
  a.nSendResult = 0;
  Insert(a);
  Insert(Conversation("b@orb", "t2", "y"));
  ClearLog();
  HistoryData state = Conversation("a@orb", "", "ignored");
  state.nSendResult = 4;
  HistoryEntityController::updateHistorySendState(state, &Ctx());
  EXPECT_EQ(ByPeer("a@orb").nSendResult, OptNumber(4));
  EXPECT_EQ(ByPeer("a@orb").strMsg, "x");
  HistoryEntityController::deleteHistory(state, &Ctx());
  EXPECT_EQ(Peers(All()), (std::vector<std::string>{"b@orb"}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"updateHistorySendState 成功", "deleteHistory:成功"}));
}

TEST_F(HistoryStoreTest, DeleteAllOnAnEmptyListLogsSuccess) {
  HistoryEntityController::deleteAllHistory(&Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"deleteAllHistory:成功"}));
  Insert(Conversation("a@orb", "t1", "x"));
  HistoryEntityController::deleteAllHistory(&Ctx());
  EXPECT_TRUE(All().empty());
}

TEST_F(HistoryStoreTest, TheMainThreadAsksThroughTheReadQueue) {
  Insert(Conversation("a@orb", "t1", "x"));
  std::optional<HistoryData> answer;
  bool answered = false;
  bool onMain = false;
  HistoryEntityController::selectHistoryByPeerStringAsync(OptText("a@orb"), [&](std::optional<HistoryData> h) {
    answer = std::move(h);
    answered = true;
    onMain = mtc::platform::MainQueue::isMainThread();
  });
  Drain();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(onMain);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->strMsg, "x");
}

// ---- the operation

class HistoryOperationTest : public HistoryStoreTest {
 protected:
  void Contact(const std::string& jid, orb::OptBytes portrait64) {
    orb::ContactData contact;
    contact.jid = jid;
    contact.portrait64 = std::move(portrait64);
    ASSERT_TRUE(orb::store::Insert(Ctx(), orb::store::kContactInfo, contact));
  }
};

TEST_F(HistoryOperationTest, TheListGivesPointToPointConversationsTheirContactsPortrait) {
  const orb::Bytes png{0x89, 'P', 'N', 'G'};
  Contact("a@orb", png);
  Contact("b@orb", std::nullopt);
  Contact("room@orb", png);
  HistoryData a = Conversation("a@orb", "t3", "x");
  a.nUnread = 1;
  HistoryData b = Conversation("b@orb", "t2", "y");
  b.nUnread = 2;
  HistoryData c = Conversation("c@orb", "t1", "z");  // no contact
  HistoryData room = Conversation("room@orb", "t0", "w", "ChatRoom");
  for (const HistoryData& h : {a, b, c, room}) Insert(h);

  auto op = HistoryOperation::create();
  op->operationType = HistoryOperation::selectAllHistoryType;
  Run(op);
  ASSERT_TRUE(op->selectedHistoryArray.has_value());
  const HistoryArray& list = *op->selectedHistoryArray;
  EXPECT_EQ(Peers(list), (std::vector<std::string>{"a@orb", "b@orb", "c@orb", "room@orb"}));
  EXPECT_EQ(op->unreadHistoryNumber, 3u);
  EXPECT_EQ(list[0].portrait, orb::OptBytes(png));
  EXPECT_FALSE(list[1].portrait.has_value());
  EXPECT_FALSE(list[2].portrait.has_value());
  EXPECT_FALSE(list[3].portrait.has_value());  // only point-to-point conversations
}

TEST_F(HistoryOperationTest, RunsTheWorkOfItsType) {
  auto save = HistoryOperation::create();
  save->operationType = HistoryOperation::saveOrUpdateHistorByPeerStringType;
  save->historyData = Conversation("a@orb", "t1", "x");
  Run(save);
  auto update = HistoryOperation::create();
  update->operationType = HistoryOperation::updateHistoryType;
  update->historyData = Conversation("a@orb", "t2", "y");
  Run(update);
  EXPECT_EQ(ByPeer("a@orb").strMsg, "y");

  auto remove = HistoryOperation::create();
  remove->operationType = HistoryOperation::deleteHistoryType;
  remove->historyData = Conversation("a@orb", "", "");
  Run(remove);
  EXPECT_TRUE(All().empty());

  for (int32_t type : {-1, 7, 99}) {
    SCOPED_TRACE(type);
    auto op = HistoryOperation::create();
    op->operationType = type;
    op->historyData = Conversation("z@orb", "t", "z");
    Run(op);
    EXPECT_FALSE(op->selectedHistoryArray.has_value());
    EXPECT_EQ(op->unreadHistoryNumber, 0u);
  }
  EXPECT_TRUE(All().empty());
}

class HistoryStorelessTest : public orbstoretest::StoreTest {};

TEST_F(HistoryStorelessTest, TheListOfNoStoreIsEmpty) {
  auto op = HistoryOperation::create();
  op->operationType = HistoryOperation::selectAllHistoryType;
  Run(op);
  ASSERT_TRUE(op->selectedHistoryArray.has_value());
  EXPECT_TRUE(op->selectedHistoryArray->empty());
  EXPECT_FALSE(HistoryEntityController::selectHistoryByPeerString(OptText("a@orb")).has_value());
}

}  // namespace history_store_test
