// The chat messages on a real store file: the controller's selects, updates
// and deletes with their log lines, and the operation's queue.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "store_fixture.h"

namespace chat_store_test {

using orb::ChatArray;
using orb::ChatData;
using orb::ChatEntityController;
using orb::ChatOperation;
using orb::OptNumber;
using orb::OptText;

ChatData Message(std::string jid, std::string time, std::string body, std::string type = "Chat",
                 std::string direction = "Send") {
  // Time, body, type and direction are always present, even when given as "". Tests that need an
  // absent field reset it or start from a plain ChatData.
  ChatData chat;
  chat.strChatJid = std::move(jid);
  chat.strSourceJid = "alice@orb";
  chat.strLocalTime = std::move(time);
  chat.strMsgInfo = std::move(body);
  chat.strType = std::move(type);
  chat.strMsgDirection = std::move(direction);
  return chat;
}

std::vector<std::string> Bodies(const std::optional<ChatArray>& chats) {
  std::vector<std::string> out;
  if (!chats) return out;
  for (const ChatData& c : *chats) out.push_back(c.strMsgInfo.value_or("<none>"));
  return out;
}

class ChatStoreTest : public orbstoretest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  void Insert(const ChatData& chat) { ChatEntityController::insertChat(chat, &Ctx()); }
  // Ascending by local time, so an index into the result follows the times chosen in a test. An
  // absent list is turned into an empty one here.
  ChatArray All() { return ChatEntityController::selectAllChat(true, &Ctx()).value_or(ChatArray{}); }
  size_t Logged(const std::string& line) {
    // Counts whole lines that are equal to the given one, not lines that merely contain it.
    auto lines = LogLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(ChatStoreTest, InsertsAndSelectsAConversationByLocalTime) {
  // Inserted out of order on purpose: 10:02 comes before 10:01, so a select that returned
  // insertion order would fail.
  Insert(Message("bob@orb", "2026-12-31 10:02", "b"));
  Insert(Message("bob@orb", "2026-12-31 10:01", "a"));
  Insert(Message("carol@orb", "2026-12-31 10:00", "other"));
  Insert(Message("bob@orb", "2026-12-31 10:03", "c"));
  EXPECT_EQ(Logged("insertChat消息:保存成功"), 4u);

  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJid(OptText("bob@orb"), true, &Ctx())),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJid(OptText("bob@orb"), false, &Ctx())),
            (std::vector<std::string>{"c", "b", "a"}));
  // Across all conversations carol's message is the oldest, so it comes last in descending order.
  EXPECT_EQ(Bodies(ChatEntityController::selectAllChat(false, &Ctx())),
            (std::vector<std::string>{"c", "b", "a", "other"}));
  // With an open store, a conversation without messages gives a list that is present and empty.
  // Absence is kept for the case where no store can be read.
  auto none = ChatEntityController::selectChatByJid(OptText("dave@orb"), true, &Ctx());
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST_F(ChatStoreTest, CopiesEveryStoredFieldAndKeepsTheLayoutOnes) {
  // The fields get distinct values, so a column written to or read from the wrong place would show
  // up in the comparisons below.
  ChatData chat = Message("bob@orb", "t1", "hello");
  chat.strGroupId = "g1";
  chat.strName = "Bob";
  chat.strRemoteTime = "r1";
  chat.nContextID = 7;
  chat.nSendResult = 1;
  chat.messageHasAt = true;
  // The layout values are set away from their defaults. Otherwise the final checks would pass even
  // if they were stored.
  chat.messageWidth = 120.5;
  chat.isVisibleTime = true;
  Insert(chat);
  ChatArray all = All();
  ASSERT_EQ(all.size(), 1u);
  const ChatData& got = all[0];
  EXPECT_EQ(got.strChatJid, chat.strChatJid);
  EXPECT_EQ(got.strSourceJid, chat.strSourceJid);
  EXPECT_EQ(got.strGroupId, chat.strGroupId);
  EXPECT_EQ(got.strName, chat.strName);
  EXPECT_EQ(got.strMsgInfo, chat.strMsgInfo);
  EXPECT_EQ(got.strMsgDirection, chat.strMsgDirection);
  EXPECT_EQ(got.strLocalTime, chat.strLocalTime);
  EXPECT_EQ(got.strRemoteTime, chat.strRemoteTime);
  EXPECT_EQ(got.strType, chat.strType);
  EXPECT_EQ(got.nContextID, chat.nContextID);
  EXPECT_EQ(got.nSendResult, chat.nSendResult);
  EXPECT_TRUE(got.messageHasAt);
  // The view's layout values are not stored: a record read back has none.
  EXPECT_EQ(got.messageWidth, 0.0);
  EXPECT_FALSE(got.isVisibleTime);
}

struct PageCase {
  // The name is printed through SCOPED_TRACE and tells which row of the table failed.
  const char* name;
  bool ascending;
  uint64_t start;
  uint64_t count;
  std::vector<std::string> expected;
};

TEST_F(ChatStoreTest, PagesOfAConversation) {
  // Time and body share the digit, so the expected bodies show the time order directly, although
  // the messages go in as 3, 1, 5, 2, 4.
  for (const char* body : {"3", "1", "5", "2", "4"}) Insert(Message("bob@orb", std::string("t") + body, body));
  // This message is older than all of bob's. It would lead every ascending page if the
  // conversation were not part of the condition.
  Insert(Message("carol@orb", "t0", "carol"));
  // start skips records in the chosen order and count limits what follows. Descending, the list is
  // 5 4 3 2 1, so start 2 with count 2 skips 5 and 4 and gives 3 and 2. A start at or past the end
  // gives an empty page.
  const PageCase cases[] = {
      {"newest first", false, 0, 2, {"5", "4"}},
      {"second page", false, 2, 2, {"3", "2"}},
      {"short last page", false, 4, 2, {"1"}},
      {"oldest first", true, 1, 3, {"2", "3", "4"}},
      {"count 0 is every record from the start", false, 1, 0, {"4", "3", "2", "1"}},
      {"start at the end", true, 5, 2, {}},
      {"start past the end", true, 9, 0, {}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto page =
        ChatEntityController::selectChatOfPage(Message("bob@orb", "", ""), c.ascending, c.start, c.count, &Ctx());
    // Even a page past the end is present and merely empty, so a caller can tell it from a failed
    // select.
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(Bodies(page), c.expected);
  }
}

TEST_F(ChatStoreTest, SearchesFindOnlyTextMessagesIgnoringCaseAndMarks) {
  // The first message needs marks ignored and the fifth needs case ignored. The picture, the file
  // and the call contain "cafe" too and are left out for their type alone.
  Insert(Message("bob@orb", "t1", "Café au lait"));
  Insert(Message("bob@orb", "t2", "cafe.png", "Picture"));
  Insert(Message("bob@orb", "t3", "cafe.doc", "File"));
  Insert(Message("bob@orb", "t4", "no match"));
  Insert(Message("carol@orb", "t5", "CAFE time"));
  Insert(Message("carol@orb", "t6", "cafe call", "P2PMeeting"));

  EXPECT_EQ(Bodies(ChatEntityController::selectChatByStrMsgInfo(OptText("cafe"), &Ctx())),
            (std::vector<std::string>{"Café au lait", "CAFE time"}));
  // The search text is folded like the stored one: "CAFÉ" and "cafe" both become "cafe" and find
  // the same two messages.
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByStrMsgInfo(OptText("CAFÉ"), &Ctx())),
            (std::vector<std::string>{"Café au lait", "CAFE time"}));
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJidWithStrMsgInfo(OptText("carol@orb"), OptText("Cafe"), &Ctx())),
            (std::vector<std::string>{"CAFE time"}));
  // The typed text is a text, never a pattern.
  EXPECT_TRUE(Bodies(ChatEntityController::selectChatByStrMsgInfo(OptText("c%e"), &Ctx())).empty());
  // In a LIKE pattern the underscore stands for one arbitrary character, and "caf_" would find
  // "cafe". Expecting nothing shows that it is compared literally.
  EXPECT_TRUE(Bodies(ChatEntityController::selectChatByStrMsgInfo(OptText("caf_"), &Ctx())).empty());
}

TEST_F(ChatStoreTest, TheDateIsASubstringOfTheLocalTime) {
  // Two messages a second apart lie on either side of midnight, so the search for a day has to
  // separate them by date.
  Insert(Message("bob@orb", "2026-12-30 23:59:59", "before"));
  Insert(Message("bob@orb", "2026-12-31 00:00:00", "first"));
  Insert(Message("bob@orb", "2026-12-31 18:30:00", "second"));
  Insert(Message("carol@orb", "2026-12-31 12:00:00", "elsewhere"));
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJidWithDate(OptText("bob@orb"), OptText("2026-12-31"), &Ctx())),
            (std::vector<std::string>{"first", "second"}));
  // Part of a date works as well: "12-3" occurs in both 12-30 and 12-31, so the earlier message
  // joins the result.
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJidWithDate(OptText("bob@orb"), OptText("12-3"), &Ctx())),
            (std::vector<std::string>{"before", "first", "second"}));
}

struct DeleteCase {
  const char* name;
  // The message handed to deleteChat. It need not exist in the store.
  ChatData key;
  size_t remaining;
  const char* line;  // nullptr: nothing logged
};

TEST_F(ChatStoreTest, DeleteChatNeedsTimeBodyAndDirectionAllEqual) {
  ChatData stored = Message("bob@orb", "t1", "hello", "Chat", "Send");
  // Builds a key that differs from the stored message in exactly one field, so each case blames a
  // single condition.
  auto with = [&](auto change) {
    ChatData c = stored;
    change(c);
    return c;
  };
  // "Hello" differs from "hello" only in case, so the delete compares exactly, unlike the folded
  // search. A conversation with messages but no equal one logs a failure, while a conversation
  // without messages logs nothing at all.
  const DeleteCase cases[] = {
      {"all three equal", stored, 0, "deleteChat：删除消息成功"},
      {"other time", with([](ChatData& c) { c.strLocalTime = "t2"; }), 1, "deleteChat：删除消息失败"},
      {"other body", with([](ChatData& c) { c.strMsgInfo = "Hello"; }), 1, "deleteChat：删除消息失败"},
      {"other direction", with([](ChatData& c) { c.strMsgDirection = "Receive"; }), 1, "deleteChat：删除消息失败"},
      {"absent body", with([](ChatData& c) { c.strMsgInfo.reset(); }), 1, "deleteChat：删除消息失败"},
      {"other conversation", with([](ChatData& c) { c.strChatJid = "carol@orb"; }), 1, nullptr},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from exactly one stored message. The log is cleared after the insert,
    // because the first line is compared below and would otherwise be that of the insert.
    ChatEntityController::deleteAllChat(&Ctx());
    Insert(stored);
    ClearLog();
    ChatEntityController::deleteChat(c.key, &Ctx());
    EXPECT_EQ(All().size(), c.remaining);
    auto lines = LogLines();
    if (c.line) {
      ASSERT_FALSE(lines.empty());
      // Only the first line is fixed here; the case does not depend on whether more follow.
      EXPECT_EQ(lines.front(), c.line);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST_F(ChatStoreTest, DeleteChatTakesEveryEqualMessageAndNoAbsentOne) {
  // Stored twice with identical fields, to show that one call removes both and not just the first
  // match.
  ChatData twin = Message("bob@orb", "t1", "hello");
  Insert(twin);
  Insert(twin);
  Insert(Message("bob@orb", "t2", "keep"));
  // Only the conversation is set, so time, body and direction are absent in the stored row and in
  // the key that is used later.
  ChatData bare;
  bare.strChatJid = "bob@orb";
  Insert(bare);
  ChatEntityController::deleteChat(twin, &Ctx());
  EXPECT_EQ(Bodies(All()), (std::vector<std::string>{"<none>", "keep"}));  // no time sorts first
  // Absent on both sides never matches either.
  ChatEntityController::deleteChat(bare, &Ctx());
  // The two twins are gone, and the call with the bare key removed nothing, which leaves the bare
  // message and "keep".
  EXPECT_EQ(All().size(), 2u);
  EXPECT_EQ(Logged("deleteChat：删除消息失败"), 1u);
}

TEST_F(ChatStoreTest, PictureStateTwoKeepsItsValuesButSaves) {
  // The five records get the times t1 to t5, so all[0] to all[4] below are done, sending, fresh,
  // otherBody and otherId. Each differs from the update in at most the one respect that its case
  // is about.
  ChatData done = Message("bob@orb", "t1", "pic.png", "Picture");
  done.nContextID = 10;
  done.nSendResult = 2;
  done.strRemoteTime = "r-old";
  ChatData sending = done;
  sending.strLocalTime = "t2";
  sending.nSendResult = 1;
  ChatData fresh = done;
  fresh.strLocalTime = "t3";
  // A record without a send result must be updated like one in an earlier state, so the field is
  // removed rather than set to 0.
  fresh.nSendResult.reset();
  ChatData otherBody = sending;
  otherBody.strLocalTime = "t4";
  otherBody.strMsgInfo = "other.png";
  ChatData otherId = sending;
  otherId.strLocalTime = "t5";
  otherId.nContextID = 11;
  for (const ChatData& c : {done, sending, fresh, otherBody, otherId}) Insert(c);
  ClearLog();

  // The time is empty and equals that of no stored record, so the update has to find its records
  // by conversation, context id and body, not by time.
  ChatData update = Message("bob@orb", "", "pic.png", "Picture");
  update.nContextID = 10;
  update.nSendResult = 2;
  update.strRemoteTime = "r-new";
  update.strName = "not for pictures";
  ChatEntityController::updatePictureChatState(update, &Ctx());
  // One line for the call, although two records changed.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"updatePictureChatState：成功"}));

  ChatArray all = All();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].strRemoteTime, "r-old");  // already final
  EXPECT_EQ(all[1].strRemoteTime, "r-new");
  EXPECT_EQ(all[1].nSendResult, OptNumber(2));
  EXPECT_EQ(all[2].strRemoteTime, "r-new");  // no state yet counts as 0
  EXPECT_EQ(all[3].strRemoteTime, "r-old");  // other body
  EXPECT_EQ(all[4].strRemoteTime, "r-old");  // other context id
  // The update carried a name, yet no picture record takes it over. The next test shows the
  // opposite for a file.
  for (const ChatData& c : all) EXPECT_FALSE(c.strName.has_value());

  // Every record in state 2 already: nothing changes, and it still saves.
  ClearLog();
  // All matching records reached state 2 with the first update, so this later value must not
  // appear in any of them.
  update.strRemoteTime = "r-later";
  ChatEntityController::updatePictureChatState(update, &Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"updatePictureChatState：成功"}));
  EXPECT_EQ(All()[1].strRemoteTime, "r-new");
}

TEST_F(ChatStoreTest, AFileRecordAlsoTakesTheName) {
  ChatData file = Message("bob@orb", "t1", "report.pdf", "File");
  file.nContextID = 3;
  file.nSendResult = 1;
  file.strName = "old";
  Insert(file);
  // Same conversation, context id and body as the stored record, so only the new state and name
  // distinguish the update.
  ChatData update = file;
  update.nSendResult = 2;
  update.strName = "report (1).pdf";
  ChatEntityController::updatePictureChatState(update, &Ctx());
  EXPECT_EQ(All()[0].strName, "report (1).pdf");
  EXPECT_EQ(All()[0].nSendResult, OptNumber(2));
}

TEST_F(ChatStoreTest, UpdatesByContextIdAsASigned32BitValue) {
  ChatData a = Message("bob@orb", "t1", "a");
  a.nContextID = 5;
  a.nSendResult = 0;
  ChatData b = Message("bob@orb", "t2", "b");
  b.nContextID = 6;
  b.nSendResult = 0;
  Insert(a);
  Insert(b);

  ChatData key;
  // 2^32 + 5 is 4294967301, whose low 32 bits are 5. The update must therefore reach the first
  // message and leave the one with id 6 alone.
  key.nContextID = (int64_t{1} << 32) + 5;  // the same 32-bit value as 5
  key.nSendResult = 3;
  ChatEntityController::updateChatSendState(key, &Ctx());
  EXPECT_EQ(All()[0].nSendResult, OptNumber(3));
  EXPECT_EQ(All()[1].nSendResult, OptNumber(0));

  // All four values of the second message change in one call, found by the context id alone: the
  // key has no conversation.
  ChatData file;
  file.nContextID = 6;
  file.nSendResult = 2;
  file.strRemoteTime = "r";
  file.strMsgInfo = "b-new";
  file.strName = "Name";
  ChatEntityController::updateChatFileData(file, &Ctx());
  ChatData got = All()[1];
  EXPECT_EQ(got.nSendResult, OptNumber(2));
  EXPECT_EQ(got.strRemoteTime, "r");
  EXPECT_EQ(got.strMsgInfo, "b-new");
  EXPECT_EQ(got.strName, "Name");

  // The body changes from "b-new" to one with an umlaut. Finding it as "zurich" works only if the
  // folded copy was rewritten together with the body.
  ChatData multi;
  multi.nContextID = 6;
  multi.strMsgInfo = "Zürich merged";
  multi.strType = "Chat";
  ChatEntityController::updateMultiChatData(multi, &Ctx());
  // The search column follows the new body.
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByStrMsgInfo(OptText("zurich"), &Ctx())),
            (std::vector<std::string>{"Zürich merged"}));

  // No record of that id: still committed and logged.
  ClearLog();
  // No message has the id 99, so the three updates change nothing, and each still logs its success
  // line.
  key.nContextID = 99;
  ChatEntityController::updateChatSendState(key, &Ctx());
  ChatEntityController::updateChatFileData(key, &Ctx());
  ChatEntityController::updateMultiChatData(key, &Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"updateChatSendState:成功", "updateChatFileData:成功",
                                                  "updateMultiChatData:成功"}));
}

// The account signs in again after its counter file was cut in half: the
// store still holds the messages, the file answers nothing. The counter goes
// on above the stored ids (whichever of the two comes first: the store or
// the counters), so an update by the new message's id leaves the old ones.
TEST_F(ChatStoreTest, ACutCounterFileGoesOnAboveTheStoredIds) {
  for (const bool storeFirst : {true, false}) {
    SCOPED_TRACE(storeFirst ? "store first" : "counters first");
    // The second round starts without messages, but its counter goes on from the first, which is
    // why lastStored is only checked to be at least 40.
    ChatEntityController::deleteAllChat(&Ctx());
    orb::OrbModel::readContextId("alice@orb");
    for (int i = 0; i < 40; ++i) {
      // With true the call hands out a new id; with false, as below, it reads the current one
      // without using it up.
      ChatData chat = Message("bob@orb", "t" + std::to_string(i), "old");
      chat.nContextID = orb::OrbModel::getChatContextID(true);
      chat.nSendResult = 2;
      Insert(chat);
    }
    const uint32_t lastStored = orb::OrbModel::getChatContextID(false);
    ASSERT_GE(lastStored, 40u);

    // Sign-out, the file cut, sign-in.
    orb::store::StoreHub::shared().closeForTest();
    // Reading the counters for no account stands for the sign-out, after which the next read has
    // to go back to the file.
    orb::OrbModel::readContextId(std::nullopt);
    const std::string file = orb::ConfigFileController::getContextIDPathWithFileName("ContextID.plist");
    // The error_code forms do not throw, so a missing file ends the test with its path in the
    // message.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    ASSERT_FALSE(ec) << file;
    // Half of the file is neither empty nor complete, so the counter cannot be read from it and
    // must come from the stored messages.
    std::filesystem::resize_file(file, size / 2, ec);
    ASSERT_FALSE(ec);
    if (storeFirst) OpenStore("alice@orb");
    orb::OrbModel::readContextId("alice@orb");
    if (!storeFirst) OpenStore("alice@orb");

    ChatData fresh = Message("bob@orb", "t-new", "new");
    fresh.nContextID = orb::OrbModel::getChatContextID(true);
    fresh.nSendResult = 0;
    // An id handed out again would already belong to an old message, and the state update below
    // would hit both.
    EXPECT_GT(*fresh.nContextID, int64_t{lastStored});
    Insert(fresh);
    ChatData state;
    state.nContextID = fresh.nContextID;
    state.nSendResult = 3;
    ChatEntityController::updateChatSendState(state, &Ctx());
    const ChatArray all = All();
    // The 40 old messages are in state 2, so exactly one in state 3 means that the update touched
    // the new message alone.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const ChatData& c) { return c.nSendResult == OptNumber(3); }),
              1);
    // The file holds the counter again.
    EXPECT_EQ(orb::ConfigFileController::readChatContextIDByKey("alice@orb"), uint32_t(*fresh.nContextID));
  }
}

struct MoveCase {
  const char* name;
  // Absent, empty and real numbers are separate cases, because an absent text and "" are different
  // values in the store.
  OptText number;
  std::vector<std::string> movedBodies;
};

TEST_F(ChatStoreTest, P2pMeetingMoveTakesOnlyThePeersCallRecords) {
  // All call records share the time "t", so nothing but the number and the conversation tells them
  // apart.
  auto call = [](std::string chat, std::string source, std::string body) {
    ChatData c = Message(std::move(chat), "t", std::move(body), "P2PMeeting");
    c.strSourceJid = std::move(source);
    return c;
  };
  const MoveCase cases[] = {
      {"the peer's number", OptText("1001"), {"call"}},
      {"no number", OptText(), {}},
      {"an empty number", OptText(""), {}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChatEntityController::deleteAllChat(&Ctx());
    // Only this row has the number both as its source and as its conversation, the two conditions
    // of the move. The row of dave shares the source but is already filed under a person, so it
    // stays.
    Insert(call("1001", "1001", "call"));        // filed under the number
    Insert(call("dave@orb", "1001", "shared"));  // another peer who shares the number
    // Plain equality with an empty number would move this row, so the empty case shows that such a
    // number is excluded beforehand.
    Insert(call("", "", "empty"));               // empty number, empty conversation
    Insert(Message("erin@orb", "t", "bare"));    // absent number below
    ChatData bare;
    bare.strChatJid = "frank@orb";
    bare.strMsgInfo = "absent";
    Insert(bare);
    ClearLog();

    // The fields have special roles here: strSourceJid is the number to look for, and strChatJid
    // is the conversation that the found records move to.
    ChatData move;
    move.strChatJid = "bob@orb";
    move.strSourceJid = c.number;
    ChatEntityController::updateP2pMeetingChat(move, &Ctx());
    // The line appears in all three cases, so it reports a finished call and not that something
    // was moved.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"updateP2pMeetingChat成功"}));
    EXPECT_EQ(Bodies(ChatEntityController::selectChatByJid(OptText("bob@orb"), true, &Ctx())), c.movedBodies);
    // The total stays at five, so records are refiled and neither copied nor lost.
    EXPECT_EQ(All().size(), 5u);
  }
}

// The plan SQLite makes for a statement on the file (its detail lines), on
// a connection of its own.
std::vector<std::string> QueryPlan(const std::string& path, const std::string& sql) {
  std::vector<std::string> plan;
  // The plan is made when the statement is prepared, so the question marks can stay unbound.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) plan.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    } else {
      // A statement that does not compile puts its error into the plan. ExpectIndexedPlan then
      // fails on that line and shows the reason. A file that cannot be opened leaves the plan
      // empty, which is rejected there too.
      plan.emplace_back(std::string("no plan: ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(s);
  }
  // Called after a failed open as well, since SQLite may hand out a handle even then. Closing a
  // null handle does nothing.
  sqlite3_close(db);
  return plan;
}

// The first column of the first row a statement gives ("" when none).
std::string FirstText(const std::string& path, const char* sql) {
  std::string text;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    // The column is tested for NULL before it becomes a string, because building a std::string
    // from a null pointer is undefined.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_text(s, 0) != nullptr)
      text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return text;
}

bool RawSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // The exec runs only if the open succeeded. The handle is closed in both cases, before the
  // result is returned.
  const bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Every line of the plan searches the chat table through one of its
// indexes (no full scan, no sorter of its own).
void ExpectIndexedPlan(const std::vector<std::string>& plan, const char* what) {
  SCOPED_TRACE(what);
  // Without this check an empty plan would pass, because the loop below would have nothing to look
  // at.
  ASSERT_FALSE(plan.empty());
  for (const std::string& line : plan) {
    EXPECT_NE(line.find("USING"), std::string::npos) << line;
    // The text fits both "USING INDEX Chat_..." and "USING COVERING INDEX Chat_...", so either use
    // of an index of this table is accepted.
    EXPECT_NE(line.find("INDEX Chat_"), std::string::npos) << line;
    EXPECT_EQ(line.find("SCAN"), std::string::npos) << line;
    EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line;
  }
}

// The chat table's statements as the controller words them.
void ExpectChatQueriesIndexed(const std::string& path) {
  // These texts are copies. When the controller's statement or its ORDER BY changes, the text here
  // has to change with it, or the test examines a plan that is no longer used.
  ExpectIndexedPlan(QueryPlan(path, "SELECT rowid, * FROM \"Chat\" WHERE \"strChatJid\" IS ? "
                                    "ORDER BY \"strLocalTime\" ASC, rowid ASC LIMIT ? OFFSET ?"),
                    "a conversation's page");
  // The conversation is compared with IS, which also matches NULL with NULL, while time, body and
  // direction use =, which never does. That is why a message with absent fields cannot be deleted.
  ExpectIndexedPlan(QueryPlan(path, "DELETE FROM \"Chat\" WHERE (\"strChatJid\" IS ?) AND (\"strLocalTime\" = ?) AND "
                                    "(\"strMsgInfo\" = ?) AND (\"strMsgDirection\" = ?)"),
                    "a message's delete");
  ExpectIndexedPlan(QueryPlan(path, "UPDATE \"Chat\" SET \"nSendResult\" = ? WHERE \"nContextID\" IS ?"),
                    "a state by context id");
  // The largest value can be read from the end of an index, without visiting the rows.
  ExpectIndexedPlan(QueryPlan(path, "SELECT MAX(\"nContextID\") FROM \"Chat\""), "the largest context id");
  ExpectIndexedPlan(QueryPlan(path, "UPDATE \"Chat\" SET \"strChatJid\" = ? WHERE (\"strSourceJid\" = ?) AND "
                                    "(\"strChatJid\" = ?)"),
                    "the call records' move");
}

TEST_F(ChatStoreTest, AMessagesInsertWritesItsRowAndTwoIndexPages) {
  // Twenty messages first, so the table and its indexes already hold data when the single insert
  // is measured. Adding 10 keeps the seconds at two digits, so the times also grow as text.
  for (int i = 0; i < 20; ++i) {
    ChatData chat = Message("bob@orb", "2026-12-31 10:00:" + std::to_string(10 + i), "m" + std::to_string(i));
    chat.strSourceJid = "bob@orb";
    chat.nContextID = 100 + i;
    Insert(chat);
  }
  const std::string wal = StorePath("alice@orb") + "-wal";
  std::error_code error;
  // The growth of the log between the two sizes is what a single insert wrote. Three frames are 3
  // * 4120 = 12,360 bytes, so a fourth page, such as that of one more index, would go over the
  // limit.
  const auto before = std::filesystem::file_size(wal, error);
  ASSERT_FALSE(error) << wal;
  ChatData next = Message("bob@orb", "2026-12-31 10:00:59", "next");
  next.strSourceJid = "bob@orb";
  // Both this id and the time above are larger than all earlier ones, so the new entries go to the
  // end of their indexes.
  next.nContextID = 200;
  Insert(next);
  const auto after = std::filesystem::file_size(wal, error);
  ASSERT_FALSE(error);
  // Confirms that the insert took place; without it a small growth would prove nothing.
  EXPECT_EQ(All().size(), 21u);
  // Three frames (a page and its 24-byte header each): the row's page, the
  // conversation-and-time index and the context-id index. A log restarted
  // by a checkpoint grows less.
  EXPECT_LE(after - before, 3 * (4096u + 24u));
}

TEST_F(ChatStoreTest, TheLogIsCheckpointedAtItsThresholdWhileWritesGoOnAndNothingIsLost) {
  const std::string path = StorePath("alice@orb");
  const std::string wal = path + "-wal";
  std::error_code error;
  // Three pages a message: 1,500 messages pass the log's threshold of 1,000
  // pages more than four times.
  constexpr int kCount = 1500;
  // Every insert goes through the store as usual, so the checkpoints happen between them. The size
  // allowed afterwards is a 32-byte header and 1,100 frames of 4,120 bytes, together 4,532,032
  // bytes, against about 18.5 million for 4,500 frames.
  for (int i = 0; i < kCount; ++i) {
    // All messages have the same local time, so the order checked at the end rests on the order of
    // insertion. Sorted by body, "m999" would be the last and not "m1499".
    ChatData chat = Message("bob@orb", "2026-12-31 10:00:00", "m" + std::to_string(i));
    chat.strSourceJid = "bob@orb";
    chat.nContextID = 1000 + i;
    Insert(chat);
  }
  // The checkpoints wrote the rows into the file and the log restarted
  // after each (without them it would hold 4,500 pages).
  EXPECT_LE(std::filesystem::file_size(wal, error), 32u + 1100u * (4096u + 24u));
  ASSERT_FALSE(error);
  // Closing lets the test look at the file without its log, and the store opened next has to find
  // all messages in the file itself.
  orb::store::StoreHub::shared().closeForTest();
  // The last connection's close checkpointed the whole log.
  EXPECT_FALSE(std::filesystem::exists(wal));
  OpenStore("alice@orb");
  const ChatArray all = All();
  ASSERT_EQ(all.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(all.front().strMsgInfo.value_or(""), "m0");
  EXPECT_EQ(all.back().strMsgInfo.value_or(""), "m" + std::to_string(kCount - 1));
}

TEST_F(ChatStoreTest, EveryChatQueryOfANewFileUsesAnIndex) {
  Insert(Message("bob@orb", "t1", "a"));
  ExpectChatQueriesIndexed(StorePath("alice@orb"));
}

TEST_F(ChatStoreTest, AFileWithTheAuthorIndexOfEarlierBuildsKeepsWorking) {
  // The store is closed while the index is added over a separate connection, and the next open
  // meets a file that already has it.
  orb::store::StoreHub::shared().closeForTest();
  const std::string path = StorePath("alice@orb");
  // Earlier builds also indexed the author of a message.
  ASSERT_TRUE(RawSql(path, "CREATE INDEX \"Chat_strSourceJid\" ON \"Chat\" (\"strSourceJid\")"));
  OpenStore("alice@orb");
  // The two records repeat the move's main distinction: both have the source 1001, but only the
  // first is also filed under it. The additional index may change how the rows are found, not
  // which ones move.
  ChatData call = Message("1001", "t1", "call", "P2PMeeting");
  call.strSourceJid = "1001";
  Insert(call);
  ChatData other = Message("dave@orb", "t2", "shared", "P2PMeeting");
  other.strSourceJid = "1001";
  Insert(other);
  ChatData move;
  move.strChatJid = "bob@orb";
  move.strSourceJid = "1001";
  ChatEntityController::updateP2pMeetingChat(move, &Ctx());
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJid(OptText("bob@orb"), true, &Ctx())),
            (std::vector<std::string>{"call"}));
  EXPECT_EQ(Bodies(ChatEntityController::selectChatByJid(OptText("dave@orb"), true, &Ctx())),
            (std::vector<std::string>{"shared"}));
  // Closed again before the file is inspected over other connections.
  orb::store::StoreHub::shared().closeForTest();
  ExpectChatQueriesIndexed(path);
  // The index is still there, so opening the store does not drop it. The plans above were
  // therefore made with the additional index available to choose from.
  EXPECT_EQ(FirstText(path, "SELECT name FROM sqlite_master WHERE name = 'Chat_strSourceJid'"), "Chat_strSourceJid");
  // integrity_check answers the single row "ok" when the tables and the indexes agree, which
  // covers the moved rows too.
  EXPECT_EQ(FirstText(path, "PRAGMA integrity_check"), "ok");
}

TEST_F(ChatStoreTest, DeletingAllLogsOnlyWhenThereWasSomething) {
  // Neither form logs on an empty store. The agenda history differs here: clearing it logs success
  // even when it is empty.
  ChatEntityController::deleteAllChat(&Ctx());
  ChatEntityController::deleteAllChatByJid(Message("bob@orb", "", ""), &Ctx());
  EXPECT_TRUE(LogLines().empty());

  Insert(Message("bob@orb", "t1", "a"));
  Insert(Message("carol@orb", "t2", "b"));
  ClearLog();
  // Only the conversation of the argument counts: its empty time and body match no stored message,
  // and bob's is deleted all the same.
  ChatEntityController::deleteAllChatByJid(Message("bob@orb", "", ""), &Ctx());
  EXPECT_EQ(Bodies(All()), (std::vector<std::string>{"b"}));
  ChatEntityController::deleteAllChat(&Ctx());
  EXPECT_TRUE(All().empty());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"deleteAllChatByJid：清空某个聊天的聊天记录成功",
                                                  "deleteAllChat：清空所有的聊天记录成功"}));
}

TEST_F(ChatStoreTest, TheMainThreadHasNoConnectionOfItsOwn) {
  Insert(Message("bob@orb", "t1", "a"));
  ClearLog();
  bool ran = false;
  // Starts as a list that is present and empty, so finding it absent later proves that the select
  // ran and answered nothing.
  std::optional<ChatArray> got{ChatArray{}};
  mtc::platform::MainQueue::async([&] {
    // Called without a context, the controller has to find a connection for the current thread,
    // and the main queue has none.
    got = ChatEntityController::selectAllChat(true);
    ChatEntityController::deleteAllChat();
    ran = true;
  });
  Drain();
  ASSERT_TRUE(ran);
  // The message is still there afterwards, so the delete did nothing either, and each of the two
  // calls left one log line with its name.
  EXPECT_FALSE(got.has_value());
  EXPECT_EQ(All().size(), 1u);
  EXPECT_EQ(CountLog("selectAllChat"), 1u);
  EXPECT_EQ(CountLog("deleteAllChat"), 1u);
}

// This fixture never opens a store, so the calls below, made without a context, have nothing to
// work on.
class ChatStorelessTest : public orbstoretest::StoreTest {};

TEST_F(ChatStorelessTest, WithoutAStoreNothingHappensAndSelectsGiveNothing) {
  ChatEntityController::insertChat(Message("bob@orb", "t1", "a"));
  EXPECT_FALSE(ChatEntityController::selectAllChat(true).has_value());
  EXPECT_FALSE(ChatEntityController::selectChatByJid(OptText("bob@orb"), true).has_value());

  auto op = ChatOperation::create();
  op->operationType = ChatOperation::selectAllChatType;
  // The operation still completes without a store; its result is absent rather than empty.
  Run(op);
  EXPECT_FALSE(op->selectedChatArray.has_value());
}

// ---- the operation

class ChatOperationTest : public ChatStoreTest {};

TEST_F(ChatOperationTest, RunsTheWorkOfItsTypeAndAnswersOnTheMainQueue) {
  auto insert = ChatOperation::create();
  insert->operationType = ChatOperation::insertChatType;
  insert->chatData = Message("bob@orb", "t1", "hello");
  insert->chatData.nContextID = 1;
  Run(insert);

  // Started after the insert has finished, so it finds the message. The result is read from the
  // operation itself once Run returns.
  auto select = ChatOperation::create();
  select->operationType = ChatOperation::selectChatByJidType;
  select->chatData.strChatJid = "bob@orb";
  Run(select);
  EXPECT_EQ(Bodies(select->selectedChatArray), (std::vector<std::string>{"hello"}));

  auto search = ChatOperation::create();
  search->operationType = ChatOperation::selectSearchAllChatType;
  // Upper case and only part of the word, so the search folds its text and looks for it anywhere
  // in the body.
  search->searchString = "HELL";
  Run(search);
  EXPECT_EQ(Bodies(search->selectedChatArray), (std::vector<std::string>{"hello"}));

  auto date = ChatOperation::create();
  date->operationType = ChatOperation::SelectChatByJidWithDateType;
  date->chatData.strChatJid = "bob@orb";
  // For this type searchString carries the date. It does not occur in "t1", so the list is present
  // but empty.
  date->searchString = "t2";
  Run(date);
  ASSERT_TRUE(date->selectedChatArray.has_value());
  EXPECT_TRUE(date->selectedChatArray->empty());
}

TEST_F(ChatOperationTest, AnOperationStartedOnOneAccountFinishesOnIt) {
  auto insert = ChatOperation::create();
  insert->operationType = ChatOperation::insertChatType;
  insert->chatData = Message("bob@orb", "t1", "for alice");
  // Set by the completion, so the checks on the stores cannot pass merely because the operation
  // has not run yet.
  bool done = false;
  insert->setCompletionBlock([&done] { done = true; });
  // Started while alice's store is open but carried out only by Drain. The operation therefore has
  // to remember its account from the start and not look it up when it runs.
  insert->startOperation();
  OpenStore("carol@orb");  // the account switches before the operation runs
  Drain();
  ASSERT_TRUE(done);
  // The open store is carol's here. The message must not have landed in it.
  EXPECT_TRUE(All().empty());
  OpenStore("alice@orb");
  EXPECT_EQ(Bodies(All()), (std::vector<std::string>{"for alice"}));
}

TEST_F(ChatOperationTest, ATypeOutsideTheTableDoesNothingAndStillCompletes) {
  Insert(Message("bob@orb", "t1", "a"));
  for (int32_t type : {-1, 15, 1000}) {
    SCOPED_TRACE(type);
    auto op = ChatOperation::create();
    op->operationType = type;
    // The data equals the stored message, so a delete or an insert run by mistake would change the
    // count checked at the end.
    op->chatData = Message("bob@orb", "t1", "a");
    Run(op);  // fails the test when the completion does not run
    EXPECT_FALSE(op->selectedChatArray.has_value());
  }
  EXPECT_EQ(All().size(), 1u);
}

// On the real pool: operations started back to back, without waiting, run
// in the order started, so each message's insert precedes its state update.
class ChatOperationPoolTest : public orbstoretest::StorePoolTest {};

TEST_F(ChatOperationPoolTest, AMessagesInsertPrecedesItsStateUpdate) {
  OpenStore("alice@orb");
  constexpr int kMessages = 50;
  int completed = 0;
  std::vector<std::shared_ptr<ChatOperation>> ops;
  // The operations are all prepared first and started afterwards, so the starts follow each other
  // closely and leave the pool every chance to mix them up.
  for (int i = 0; i < kMessages; ++i) {
    auto insert = ChatOperation::create();
    insert->operationType = ChatOperation::insertChatType;
    // Adding 100 gives every time three digits, so "t100" to "t149" sort as text in the order of
    // the messages.
    insert->chatData = Message("bob@orb", "t" + std::to_string(100 + i), "m" + std::to_string(i));
    insert->chatData.nContextID = i;
    insert->chatData.nSendResult = 0;
    auto state = ChatOperation::create();
    state->operationType = ChatOperation::updateChatSendStateType;
    // The id is the only link between the pair. An update that ran before its insert would find no
    // row, and the message would stay in state 0.
    state->chatData.nContextID = i;
    state->chatData.nSendResult = 2;
    ops.push_back(insert);
    ops.push_back(state);
  }
  for (const auto& op : ops) {
    op->setCompletionBlock([&completed] { ++completed; });  // on the main queue: the waiting thread
    op->startOperation();
  }
  // Two operations for each message, so 100 completions are awaited before the store is read.
  ASSERT_TRUE(WaitFor([&] { return completed == 2 * kMessages; }));
  ChatArray all = ChatEntityController::selectAllChat(true, &Ctx()).value_or(ChatArray{});
  ASSERT_EQ(all.size(), static_cast<size_t>(kMessages));
  // The body is added to a failure, so the message that missed its update can be identified.
  for (const ChatData& c : all) EXPECT_EQ(c.nSendResult, OptNumber(2)) << c.strMsgInfo.value_or("");
}

}  // namespace chat_store_test
