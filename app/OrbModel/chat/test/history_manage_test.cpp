// The message manager's model: every stored conversation, the text search
// grouped by conversation, expanding and collapsing, and the record pane.
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "orb/chat/historymanagemodel.h"

namespace historytest {
namespace {

using Lines = std::vector<std::string>;

// Both model callbacks write into one Reports list, so a test can check the order of row and
// record reports together. After a search, an expand, a collapse or a choice a test calls Drain()
// before it reads the outcome.
class HistoryManageTest : public HistoryTestBase {
 protected:
  void SetUp() override {
    HistoryTestBase::SetUp();
    model = orb::HistoryManageModel::create(rooms);
    // The callbacks capture this copy of the shared pointer and not the fixture, so they keep the
    // list alive for as long as the model holds them.
    auto r = reports;
    model->setHistoryManageSearchUpdateBlock([r](bool empty) { r->add(std::string("rows ") + yesNo(empty)); });
    model->setChatRecordUpdateBlock([r](bool empty, uint64_t position) {
      r->add(std::string("records ") + yesNo(empty) + " " + std::to_string(position));
    });
  }
  void TearDown() override {
    model.reset();
    HistoryTestBase::TearDown();
  }

  // The rows as "type:key" ("3:text" for a found message), a "+" on an
  // expanded header.
  Lines Rows() const {
    Lines out;
    for (const orb::HistoryManageData& row : model->historyManageSearchArray()) {
      std::string line = std::to_string(row.dataType) + ":";
      // Type 3 is a found message. The other types seen here are headers: 0 a stored conversation,
      // 1 a person, 2 a room. A header without data has no key and prints as "1:-" or "2:-".
      if (row.dataType == 3) {
        line += row.chatData()->strMsgInfo.value_or("?");
      } else {
        line += row.conversationKey().value_or("-");
        if (row.isSelected) line += "+";
      }
      out.push_back(line);
    }
    return out;
  }

  // Two stored conversations with their messages, and a found-only third.
  void FillStore() {
    // A search for "plan" finds three of the five messages: two texts of bob and, in capitals, the
    // one of room-1. "see you" lacks the word and plan.png is a picture.
    orb::HistoryEntityController::insertHistory(Conversation("bob@orb.test", "P2PChat", "see you"));
    orb::HistoryEntityController::insertHistory(Conversation("room-1", "IsPersistent", "plan"));
    orb::ChatEntityController::insertChat(Message("bob@orb.test", "Chat", "plan A", "2026-12-30 09:00:00", 1));
    orb::ChatEntityController::insertChat(Message("bob@orb.test", "Picture", "plan.png", "2026-12-30 09:01:00", 2));
    orb::ChatEntityController::insertChat(Message("bob@orb.test", "Chat", "the plan B", "2026-12-30 09:02:00", 3));
    orb::ChatEntityController::insertChat(Message("bob@orb.test", "Chat", "see you", "2026-12-30 09:03:00", 4));
    orb::ChatEntityController::insertChat(Message("room-1", "Chat", "PLAN for today", "2026-12-30 10:00:00", 5,
                                                  "carol@orb.test"));
  }

  std::shared_ptr<orbchattest::FakeChatroomsLookup> rooms = std::make_shared<orbchattest::FakeChatroomsLookup>();
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<orb::HistoryManageModel> model;
};

TEST_F(HistoryManageTest, EveryStoredConversationOnceWithItsNewestRecordRemovedOnesToo) {
  orb::HistoryData removed = Conversation("gone@orb.test", "P2PChat", "bye", 0, std::nullopt, "2026-12-31 08:00:00");
  removed.isRemoved = true;
  orb::HistoryEntityController::insertHistory(removed);
  // Two records of one peer: the later one, 09:00 on the 31st, wins and puts bob ahead of gone
  // with 08:00.
  orb::HistoryEntityController::insertHistory(
      Conversation("bob@orb.test", "P2PChat", "old", 0, std::nullopt, "2026-12-30 08:00:00"));
  orb::HistoryEntityController::insertHistory(
      Conversation("bob@orb.test", "P2PChat", "new", 0, std::nullopt, "2026-12-31 09:00:00"));
  model->selectAllHistory();
  Drain();
  std::vector<orb::HistoryManageData> all = model->allHistoryArray();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].historyData()->strMsg, "new");
  EXPECT_EQ(all[1].historyData()->strPeerString, "gone@orb.test");
  EXPECT_TRUE(model->historyManageSearchArray().empty());  // the rows come with the cancel
  // The flag tells of the loaded conversations, two here, and not of the rows, which are still
  // empty at this point.
  EXPECT_EQ(reports->take(), (Lines{"rows NO"}));
  model->updateHistoryManageArrayWhenCancelSearch();
  EXPECT_EQ(Rows(), (Lines{"0:bob@orb.test", "0:gone@orb.test"}));
}

TEST_F(HistoryManageTest, SearchGroupsTextHitsUnderTheirConversations) {
  FillStore();
  model->searchChatRecordWithSearchString("plan");
  Drain();
  // Picture names are not searched; case is ignored.
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  const Lines bob = {"0:bob@orb.test+", "3:plan A", "3:the plan B"};
  const Lines room = {"0:room-1+", "3:PLAN for today"};
  // The test leaves open which conversation comes first and accepts both orders. Within a group
  // the header leads and the hits follow by time, so bob's block takes three rows and the room's
  // two.
  const bool bobFirst = rows[0] == bob[0];
  Lines expected = bobFirst ? bob : room;
  for (const std::string& l : bobFirst ? room : bob) expected.push_back(l);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(model->getNumberOfChatRecordWithSourceJid("bob@orb.test"), 2u);
  EXPECT_EQ(model->getNumberOfChatRecordWithSourceJid("nobody"), 0u);
  EXPECT_EQ(reports->take(), (Lines{"rows NO", "records YES 0"}));

  model->searchChatRecordWithSearchString("nothing like it");
  Drain();
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(model->chatRecordSearchResultDictionary().empty());
  EXPECT_EQ(reports->take(), (Lines{"rows YES", "records YES 0"}));
}

TEST_F(HistoryManageTest, HitsWithoutAStoredConversationGetAPersonOrARoomHeader) {
  // Keys as long as the login JID ("me@orb.test", 11 bytes) are taken for a
  // person unless a person or a room of that key is known.
  orb::OrganizationUserEntityController::insertUser(OrgUser("a-longer-name@orb.test", "Long"));
  orb::ChatroomData known;
  known.roomId = std::string("room-7");
  known.chatName = std::string("Seven");
  rooms->addRoom(std::make_shared<const orb::ChatroomData>(known));
  struct Case {
    std::string key;
    std::string header;
    bool withData;
  };
  // The first key has 22 bytes and would pass for a room by length, but the stored user makes it a
  // person. The last two are unknown: 11 bytes give a person, 12 bytes a room, and with no data
  // behind them the header has no key.
  const std::vector<Case> cases = {
      {"a-longer-name@orb.test", "1:a-longer-name@orb.test+", true},
      {"room-7", "2:room-7+", true},
      {"ab@orb.test", "1:-+", false},  // as long as the user's JID
      {"some-room-id", "2:-+", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Without this the hits of the earlier rounds, which also contain "needle", would add rows to
    // the expected two.
    orb::ChatEntityController::deleteAllChat();
    orb::ChatEntityController::insertChat(Message(c.key, "Chat", "needle " + c.key, "2026-12-30 09:00:00"));
    model->searchChatRecordWithSearchString("needle");
    Drain();
    EXPECT_EQ(Rows(), (Lines{c.header, "3:needle " + c.key}));
    const orb::HistoryManageData header = model->historyManageSearchArray()[0];
    EXPECT_EQ(header.organizationUserData() != nullptr || header.chatroomData() != nullptr, c.withData);
  }
}

TEST_F(HistoryManageTest, CollapsingAndExpandingAHeader) {
  FillStore();
  model->searchChatRecordWithSearchString("plan");
  Drain();
  reports->take();
  Lines rows = Rows();
  const size_t bobAt = rows[0] == "0:bob@orb.test+" ? 0 : 2;
  model->deselectChatObjectWithArrayIndex(bobAt);
  Drain();
  rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[bobAt], "0:bob@orb.test");
  model->deselectChatObjectWithArrayIndex(bobAt);  // collapsed already: only the report
  // With bob collapsed to one row, the room's header is at 1 if bob leads and at 0 otherwise.
  model->selectChatObjectWithArrayIndex(bobAt == 0 ? 1 : 0);  // the room header: expanded already
  model->deselectChatObjectWithArrayIndex(99);
  Drain();
  EXPECT_EQ(Rows(), rows);
  model->selectChatObjectWithArrayIndex(bobAt);
  Drain();
  rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[bobAt], "0:bob@orb.test+");
  EXPECT_EQ(rows[bobAt + 1], "3:plan A");
  EXPECT_EQ(rows[bobAt + 2], "3:the plan B");
  // A found message's row is not a header.
  model->deselectChatObjectWithArrayIndex(bobAt + 1);
  Drain();
  EXPECT_EQ(Rows(), rows);
  // Four calls report: the first collapse, its repeat, the expand of the open room and the expand
  // of bob. Index 99 and the message row add nothing.
  EXPECT_EQ(reports->take(), (Lines{"rows NO", "rows NO", "rows NO", "rows NO"}));
}

TEST_F(HistoryManageTest, ChoosingAFoundMessageReportsItsPlaceAmongTheTextsAndPictures) {
  FillStore();
  // This is older than bob's other messages, so if documents counted, each place in the pane would
  // move up by one and the report would say 3.
  orb::ChatEntityController::insertChat(Message("bob@orb.test", "File", "/tmp/x.pdf", "2026-12-30 08:00:00", 9));
  model->searchChatRecordWithSearchString("plan");
  Drain();
  reports->take();
  Lines rows = Rows();
  const size_t bobAt = rows[0] == "0:bob@orb.test+" ? 0 : 2;
  model->selectHistoryManageDataWithArrayIndex(bobAt + 2);  // "the plan B"
  Drain();
  std::vector<orb::ChatData> records = model->chatRecordArray();
  ASSERT_EQ(records.size(), 4u);  // oldest first, the document left out
  EXPECT_EQ(records[0].strMsgInfo, "plan A");
  EXPECT_EQ(records[1].strMsgInfo, "plan.png");
  // The pane holds the whole conversation, not just the hits: plan A at 0, plan.png at 1, the plan
  // B at 2, see you at 3. The reported position is that zero-based place.
  EXPECT_EQ(reports->take(), (Lines{"records NO 2"}));
  // A header has no message to point at, so its records are reported with position 0. Index 42 is
  // past the rows and reports nothing.
  model->selectHistoryManageDataWithArrayIndex(bobAt);  // the conversation
  model->selectHistoryManageDataWithArrayIndex(42);
  Drain();
  EXPECT_EQ(reports->take(), (Lines{"records NO 0"}));
}

TEST_F(HistoryManageTest, RowsFromTheConversationList) {
  std::vector<orb::HistoryDetailData> entries(2);
  entries[0].historyData = std::make_shared<orb::HistoryData>(Conversation("bob@orb.test", "P2PChat", "a"));
  entries[1].historyData = std::make_shared<orb::HistoryData>(Conversation("room-1", "IsPersistent", "b"));
  model->updateHistoryManageArrayWithHistoryArray(entries);
  EXPECT_EQ(Rows(), (Lines{"0:bob@orb.test", "0:room-1"}));
  // The rows keep their own copies.
  entries[0].historyData->strPeerString = std::string("changed");
  EXPECT_EQ(Rows()[0], "0:bob@orb.test");
}

TEST_F(HistoryManageTest, NothingRunsAfterTheModelEnds) {
  FillStore();
  model->searchChatRecordWithSearchString("plan");
  // Both calls leave work waiting when the fixture lets go of the model, and the drain must then
  // find nothing that reports. The reset in TearDown() later acts on an empty pointer, which does
  // nothing.
  model->selectAllHistory();
  model.reset();
  Drain();
  EXPECT_TRUE(reports->take().empty());
}

}  // namespace
}  // namespace historytest
