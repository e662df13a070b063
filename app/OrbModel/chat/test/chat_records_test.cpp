// The chat model's records that are not typed messages (meeting and call
// records, chat and call notifications, room prompts) and its deletions:
// what the open chat shows, what reaches the store (a real temporary store
// file, read back on the test thread) and what the conversation list (the
// real history model) holds.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"

namespace orbchattest {
namespace {

using orb::ChatData;
using orb::HistoryData;

// Two peers and two rooms. The JIDs double as conversation keys: the same string selects the
// stored rows and finds the entry in the conversation list.
constexpr const char* kRcBob = "bob@orb.test";
constexpr const char* kRcCarol = "carol@orb.test";
constexpr const char* kRcRoom = "r1@conference.orb.test";
constexpr const char* kRcMeetingRoom = "m1@conference.orb.test";
// Set as the model's IM server time in SetUp. RcPrompt stamps its entries an hour earlier, so a
// stored time equal to this one shows that the model restamped the record.
constexpr const char* kRcServerTime = "2026-12-31 12:00:00";

std::string RcT(const orb::OptText& t) { return t.value_or("<none>"); }

// Fixture with a real conversation list behind the chat model. Model calls finish their work on
// queues, so a test calls DrainAll() before it reads the store, the list or the recorded block
// calls; Stored() and ListEntry() do not drain by themselves.
class ChatRecordsTest : public ChatModelTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first because the model, rooms_ and contacts_ used below belong to it.
    // A fatal failure there ends this SetUp too.
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    orb::ConfigFileController::createSystemSettingConfigFile();  // "chatMessageReminder" on
    orb::HistoryModel::Deps deps;
    // The factory keeps its own copy of contacts_, so it does not refer back to the fixture.
    deps.contactsFactory = [c = contacts_] { return c; };
    deps.h323Edition = false;
    history_ = orb::HistoryModel::create(deps);
    model->initWithHistoryModel(history_, rooms_);
    model->setImServerTime(std::string(kRcServerTime));
    // Both vectors grow together, one element per call, so the same index in counts_ and
    // announced_ belongs to the same announcement. The blocks capture this and must not run once
    // the fixture's members are gone.
    model->setNewMessageBlock([this](uint64_t count, ChatData chat) {
      counts_.push_back(count);
      announced_.push_back(std::move(chat));
    });
    model->setUpdateChatBlock([this] { ++updates_; });
    // Work queued by the set-up is finished here, so it cannot mix with what a test provokes.
    DrainAll();
  }
  void TearDown() override {
    history_.reset();
    ChatModelTest::TearDown();
  }

  // The entries go straight into the model's open-chat array and not into the store. A test that
  // also needs stored rows inserts them itself, as DeletingTheOnlyEntry does. The array is
  // replaced after the init call so that the test's entries are what the open chat holds.
  void OpenRoom(const std::string& roomId, std::vector<ChatData> entries = {}) {
    model->initMultiChatModel(Room(roomId, "Room One", 9), {});
    model->setSelectedChatArray(std::move(entries));
    model->setViewControllerIsFirstResponse(true);
    DrainAll();
  }
  void OpenBob(std::vector<ChatData> entries = {}) {
    model->initP2pChatModel(Peer(kRcBob, "Bob", "0512200"), nullptr, true);
    model->setSelectedChatArray(std::move(entries));
    model->setViewControllerIsFirstResponse(true);
    DrainAll();
  }

  // The conversation's stored entries, oldest first.
  std::vector<ChatData> Stored(const std::string& jid) {
    // A read without a result gives an empty array, so the caller cannot tell it from a
    // conversation with no rows.
    return orb::ChatEntityController::selectChatByJid(std::string(jid), true).value_or(orb::ChatArray{});
  }
  // Scans the list for the peer key, passing over entries without a record or without a key. The
  // result is a copy, so a test must call again to see a later change.
  std::optional<HistoryData> ListEntry(const std::string& peer) {
    for (const auto& e : history_->selectedHistoryArray()) {
      if (e.historyData && e.historyData->strPeerString && *e.historyData->strPeerString == peer) {
        return *e.historyData;
      }
    }
    return std::nullopt;
  }
  // Gives the open chat as "text|type" strings in display order, the same form as
  // RcPromptRow::shown, so one comparison covers content, kind, order and number.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& c : model->selectedChatArray()) out.push_back(RcT(c.strMsgInfo) + "|" + RcT(c.strType));
    return out;
  }

  std::shared_ptr<orb::HistoryModel> history_;
  std::vector<uint64_t> counts_;
  std::vector<ChatData> announced_;
  std::atomic<int> updates_{0};
};

// A received entry with fixed values. Entries built here share the time 11:00:00 and context id
// 900; a test that depends on different times or on a sent entry overwrites the field afterwards.
ChatData RcPrompt(const std::string& room, const std::string& member, const std::string& text, const std::string& type) {
  ChatData c;
  c.strChatJid = room;
  c.strSourceJid = member;
  c.strMsgInfo = text;
  c.strType = type;
  c.strMsgDirection = std::string("Receive");
  c.strLocalTime = std::string("2026-12-31 11:00:00");
  c.nContextID = 900;
  return c;
}

// ---------------------------------------------------------------- prompts

struct RcPromptStep {
  const char* text;
  const char* type;
  const char* room;
  // The JID the prompt is about. The rules depend on whether it is the logged-in user: a leaving
  // prompt for kLoginJid makes an entry, while one for another member needs that member's removal
  // just before it.
  const char* member;
  bool isNew;
};

// One case: the prompts in order and the state expected after the last of them. shown and
// announced can differ, because rewriting an entry announces it again without adding one.
struct RcPromptRow {
  const char* what;
  std::vector<RcPromptStep> steps;
  std::vector<std::string> shown;  // text|type of the open room's entries
  size_t stored;                   // entries of kRcRoom in the store
  size_t announced;                // newMessageBlock calls
};

// Compare the first two rows. Repeating the same prompt changes nothing: one entry, one
// announcement. A removal followed by the same member's leaving rewrites the entry: still one
// shown and one stored, but two announcements. When the leaving names another member, the removal
// stays and a second entry follows.
TEST_F(ChatRecordsTest, RoomPromptsFollowTheirRules) {
  const std::vector<RcPromptRow> rows = {
      {"a prompt twice in a row makes one entry",
       {{"Bob退出了群组", "MultiQuit", kRcRoom, kLoginJid, false}, {"Bob退出了群组", "MultiQuit", kRcRoom, kLoginJid, false}},
       {"Bob退出了群组|MultiQuit"},
       1,
       1},
      {"removal then leaving of the same member: the removal becomes the leaving",
       {{"Bob被移出群组", "MultiRemove", kRcRoom, kRcBob, false}, {"Bob退出了群组", "MultiQuit", kRcRoom, kRcBob, false}},
       {"Bob退出了群组|MultiQuit"},
       1,
       2},
      {"another member leaving without a removal before: nothing",
       {{"Bob退出了群组", "MultiQuit", kRcRoom, kRcBob, false}},
       {},
       0,
       0},
      {"removal of one member, leaving of another: a second entry",
       {{"Bob被移出群组", "MultiRemove", kRcRoom, kRcBob, false}, {"Carol退出了群组", "MultiQuit", kRcRoom, kRcCarol, false}},
       {"Bob被移出群组|MultiRemove", "Carol退出了群组|MultiQuit"},
       2,
       2},
      {"another member joined an ordinary room: shown, not stored",
       {{"Carol加入了群组", "MultiHint", kRcRoom, kRcCarol, false}},
       {"Carol加入了群组|MultiHint"},
       0,
       1},
      {"the user joined a new room: stored",
       {{"您加入了群组", "MultiHint", kRcRoom, kLoginJid, true}},
       {"您加入了群组|MultiHint"},
       1,
       1},
      {"a prompt of another room: stored, not shown",
       {{"群主已经解散该群组", "MultiDestory", "r2@conference.orb.test", kLoginJid, false}},
       {},
       0,
       0},
  };
  // The rules look at the entry before the new prompt, so each row starts with an empty store,
  // empty recordings and a room opened without entries. Leftovers of one row would change the
  // outcome of the next.
  for (const RcPromptRow& r : rows) {
    SCOPED_TRACE(r.what);
    orb::ChatEntityController::deleteAllChat();
    counts_.clear();
    announced_.clear();
    OpenRoom(kRcRoom);
    for (const RcPromptStep& s : r.steps) {
      model->createChatroomPromptMessage(s.text, s.type, s.room, s.member, s.isNew);
    }
    // The queues are drained once after all steps, so a second prompt is issued without waiting
    // for the first to be stored. RemovalRewrittenAsLeavingIsStoredInPlace drains between the two
    // instead.
    DrainAll();
    EXPECT_EQ(Texts(), r.shown);
    EXPECT_EQ(Stored(kRcRoom).size(), r.stored);
    EXPECT_EQ(announced_.size(), r.announced);
    // back() needs a non-empty vector, and a row that shows nothing has no last entry to compare.
    // The count handed to the block is the size of the open chat, not the number of calls: in the
    // removal-then-leaving row the second call still reports 1.
    if (!r.shown.empty() && !announced_.empty()) {
      EXPECT_EQ(counts_.back(), r.shown.size());
      EXPECT_EQ(RcT(announced_.back().strMsgInfo) + "|" + RcT(announced_.back().strType), r.shown.back());
    }
  }
}

TEST_F(ChatRecordsTest, JoinPromptIsStoredInTheMeetingsRoom) {
  // This is what separates the case from the ordinary room in the table above: the same kind of
  // prompt, about another member and with isNew false, is not stored there. Once the room is named
  // as the meeting's room, it is.
  orb::OrbModel::setMeetingChatroomId(kRcMeetingRoom);
  OpenRoom(kRcMeetingRoom);
  model->createChatroomPromptMessage("Carol加入了群组", "MultiHint", kRcMeetingRoom, kRcCarol, false);
  DrainAll();
  auto stored = Stored(kRcMeetingRoom);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(RcT(stored[0].strType), "MultiHint");
  EXPECT_EQ(RcT(stored[0].strSourceJid), kRcCarol);
  EXPECT_EQ(RcT(stored[0].strLocalTime), kRcServerTime);
  EXPECT_EQ(RcT(stored[0].strMsgDirection), "");
  EXPECT_EQ(model->selectedChatArray().size(), 1u);
}

TEST_F(ChatRecordsTest, RemovalRewrittenAsLeavingIsStoredInPlace) {
  OpenRoom(kRcRoom);
  model->createChatroomPromptMessage("Bob被移出群组", "MultiRemove", kRcRoom, kRcBob, false);
  DrainAll();
  // Makes sure the removal has reached the store first. The size of 1 after the second prompt then
  // shows that the existing row was updated and not joined by another.
  ASSERT_EQ(Stored(kRcRoom).size(), 1u);
  model->createChatroomPromptMessage("Bob退出了群组", "MultiQuit", kRcRoom, kRcBob, false);
  DrainAll();
  auto stored = Stored(kRcRoom);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(RcT(stored[0].strMsgInfo), "Bob退出了群组");
  EXPECT_EQ(RcT(stored[0].strType), "MultiQuit");
}

// ---------------------------------------------------------------- deletion

TEST_F(ChatRecordsTest, DeletingTheLabelledEntryMovesItsTimeLabelToTheNext) {
  ChatData a = RcPrompt(kRcBob, kRcBob, "a", "Chat");
  // Only the first of the three entries carries the label. The others follow 30 and 60 seconds
  // later, so after the deletion "b" must take the label over and "c" must stay without one.
  a.isVisibleTime = true;
  ChatData b = RcPrompt(kRcBob, kRcBob, "b", "Chat");
  b.strLocalTime = std::string("2026-12-31 11:00:30");
  ChatData c = RcPrompt(kRcBob, kRcBob, "c", "Chat");
  c.strLocalTime = std::string("2026-12-31 11:01:00");
  OpenBob({a, b, c});
  model->deleteChatMessageByIndex(0);
  DrainAll();
  auto left = model->selectedChatArray();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(RcT(left[0].strMsgInfo), "b");
  EXPECT_TRUE(left[0].isVisibleTime);
  EXPECT_FALSE(left[1].isVisibleTime);
  EXPECT_EQ(updates_.load(), 1);
  // The conversation shows the last entry left.
  auto entry = ListEntry(kRcBob);
  ASSERT_TRUE(entry);
  EXPECT_EQ(RcT(entry->strMsg), "c");
  EXPECT_EQ(RcT(entry->strName), "Bob");
  EXPECT_EQ(RcT(entry->strType), "P2PChat");
}

TEST_F(ChatRecordsTest, DeletingPastTheEndDoesNothing) {
  OpenBob({RcPrompt(kRcBob, kRcBob, "a", "Chat")});
  // With one entry, 0 is the sole valid index. 1 is the first past the end, 99 is far past it, and
  // -1 checks that the signed index is also bounded from below.
  for (int64_t index : {int64_t{1}, int64_t{99}, int64_t{-1}}) model->deleteChatMessageByIndex(index);
  DrainAll();
  EXPECT_EQ(model->selectedChatArray().size(), 1u);
  EXPECT_EQ(updates_.load(), 0);
}

TEST_F(ChatRecordsTest, DeletingTheOnlyEntry) {
  // A room: its conversation leaves the list.
  ChatData roomEntry = RcPrompt(kRcRoom, kRcBob, "hello", "Chat");
  // The row is stored as well as shown, so that the empty store at the end proves a deletion.
  orb::ChatEntityController::insertChat(roomEntry);
  HistoryData roomConversation;
  roomConversation.strPeerString = std::string(kRcRoom);
  roomConversation.strMsg = std::string("hello");
  roomConversation.strType = std::string("NotPersistent");
  history_->saveHistory(roomConversation);
  OpenRoom(kRcRoom, {roomEntry});
  // Without this check, the later expectation that the conversation is gone would also hold if it
  // had never been listed.
  ASSERT_TRUE(ListEntry(kRcRoom));
  model->deleteChatMessageByIndex(0);
  DrainAll();
  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_FALSE(ListEntry(kRcRoom));
  EXPECT_TRUE(Stored(kRcRoom).empty());

  // A one-to-one chat: the peer stays with an empty last message.
  ChatData bobEntry = RcPrompt(kRcBob, kRcBob, "hi", "Chat");
  // Differs from the 2 expected in the list afterwards, so the emptied conversation is seen to get
  // its own value and not the deleted entry's.
  bobEntry.nSendResult = 3;
  orb::ChatEntityController::insertChat(bobEntry);
  OpenBob({bobEntry});
  model->deleteChatMessageByIndex(0);
  DrainAll();
  auto entry = ListEntry(kRcBob);
  ASSERT_TRUE(entry);
  EXPECT_EQ(RcT(entry->strMsg), "");
  EXPECT_EQ(entry->nSendResult.value_or(0), 2);
  // The fallback of -1 makes an unset type fail; with 0 as fallback it would pass unnoticed.
  EXPECT_EQ(entry->messageType.value_or(-1), 0);
  EXPECT_TRUE(Stored(kRcBob).empty());
}

TEST_F(ChatRecordsTest, ASentFileShowsItsNameInTheList) {
  ChatData file = RcPrompt(kRcBob, kLoginJid, "/home/alice/Documents/plan.pdf", "File");
  file.strMsgDirection = std::string("Send");
  OpenBob({RcPrompt(kRcBob, kRcBob, "x", "Chat"), file});
  // Deleting the entry before the file makes the model rebuild the conversation's list entry from
  // the last one left. The file's path is then cut to its last part, "plan.pdf", and the sender's
  // name is the logged-in user's because the entry was sent.
  model->deleteChatMessageByIndex(0);
  DrainAll();
  auto entry = ListEntry(kRcBob);
  ASSERT_TRUE(entry);
  EXPECT_EQ(RcT(entry->strMsg), "plan.pdf");
  EXPECT_EQ(entry->messageType.value_or(-1), 2);
  EXPECT_EQ(RcT(entry->strSendName), kLoginName);
}

TEST_F(ChatRecordsTest, ClearingAConversationOrEverything) {
  orb::ChatEntityController::insertChat(RcPrompt(kRcBob, kRcBob, "b1", "Chat"));
  orb::ChatEntityController::insertChat(RcPrompt(kRcCarol, kRcCarol, "c1", "Chat"));
  OpenBob({RcPrompt(kRcBob, kRcBob, "b1", "Chat")});
  // Given a value first so that the reset to an empty text can be seen.
  model->setLastVisibleTime(std::string("2026-12-31 11:00:00"));
  model->deleteAllChatMessageWithChatId(kRcBob);
  DrainAll();
  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_EQ(model->lastVisibleTime().value_or("<none>"), "");
  EXPECT_TRUE(Stored(kRcBob).empty());
  // Clearing one conversation must leave the other's rows alone; the notification below then
  // removes those too.
  EXPECT_EQ(Stored(kRcCarol).size(), 1u);
  EXPECT_EQ(updates_.load(), 1);

  PostNote("ClearAllChatHistory");
  DrainAll();
  EXPECT_TRUE(Stored(kRcCarol).empty());
  EXPECT_EQ(updates_.load(), 2);
}

// ---------------------------------------------------------------- notifications

TEST_F(ChatRecordsTest, ChatNotificationsOfTheThreeKindsAreStored) {
  const int64_t stamp = 1798700000;
  // Derived from the stamp instead of written out, so the expectation follows the conversion's own
  // format and zone. These records keep the notification's time and are not restamped with the
  // server time.
  const std::string time = orb::TimeUtil::timeStringWithStamp(stamp, 4);
  // Kinds 0, 1 and 2 are stored as "Chat", "Picture" and "File"; 3 stores nothing. The room JID
  // decides the key: with one, the record belongs to the room, and with an empty one, to the
  // sender, as listKey and listType show.
  struct Row {
    int32_t type;
    const char* room;
    const char* strType;     // stored entry's kind ("" none)
    const char* listKey;
    const char* listType;
  } rows[] = {
      {0, "", "Chat", kRcCarol, "P2PChat"},
      {1, kRcRoom, "Picture", kRcRoom, "IsPersistent"},
      {2, "", "File", kRcCarol, "P2PChat"},
      {3, "", "", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    // The first and third rows both store under Carol, so without this the third would find two
    // records. The conversation list is not emptied, which means its entry must be updated by the
    // later notification to pass.
    orb::ChatEntityController::deleteAllChat();
    orb::ChatNotifyData note;
    note.notifyDataType = r.type;
    note.sourceJid = std::string(kRcCarol);
    note.sourceName = std::string("Carol");
    note.body = std::string("body text");
    note.timestamp = std::to_string(stamp);
    note.chatroomJid = std::string(r.room);
    note.chatroomName = std::string("Room One");
    model->saveChatNotifyData(note);
    DrainAll();
    if (*r.strType == '\0') {
      // Both possible keys are checked, as a stray record could lie under the sender or the room.
      EXPECT_TRUE(Stored(kRcCarol).empty());
      EXPECT_TRUE(Stored(kRcRoom).empty());
      continue;
    }
    auto stored = Stored(r.listKey);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(RcT(stored[0].strType), r.strType);
    EXPECT_EQ(RcT(stored[0].strMsgDirection), "Receive");
    EXPECT_EQ(RcT(stored[0].strLocalTime), time);
    EXPECT_EQ(RcT(stored[0].strMsgInfo), "body text");
    auto entry = ListEntry(r.listKey);
    ASSERT_TRUE(entry);
    EXPECT_EQ(RcT(entry->strType), r.listType);
    EXPECT_EQ(RcT(entry->strName), *r.room ? "Room One" : "Carol");
    EXPECT_EQ(entry->messageType.value_or(-1), r.type);
    EXPECT_EQ(RcT(entry->strTime), time);
  }
}

TEST_F(ChatRecordsTest, CallNotificationIsAnUnreadVideoRecord) {
  auto note = std::make_shared<orb::MeetingNotifyData>();
  note->setSourceJid(std::string(kRcCarol));
  note->setSourceName(std::string("Carol"));
  note->setSourceE164(std::string("0512300"));
  note->setTimestamp(1798700000);
  model->saveP2pMeetingNotifyData(note);
  DrainAll();
  auto stored = Stored(kRcCarol);
  ASSERT_EQ(stored.size(), 1u);
  // A call notification carries no text or kind from the sender here; the record is told apart by
  // its type and its result of 7, and the number goes into the list entry.
  EXPECT_EQ(RcT(stored[0].strType), "P2PVideo");
  EXPECT_EQ(stored[0].nSendResult.value_or(0), 7);
  auto entry = ListEntry(kRcCarol);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->nUnread.value_or(0), 1);
  EXPECT_EQ(RcT(entry->strPeerE164), "0512300");
}

// ---------------------------------------------------------------- call and meeting records

TEST_F(ChatRecordsTest, CallRecordShowsInTheOpenChatAsRead) {
  auto call = std::make_shared<orb::MeetingDetailData>();
  call->setName(std::string("Bob"));
  call->setE164(std::string("0512200"));
  call->setMeetingType(1);  // audio
  OpenBob();
  // The peer is the one whose chat is open in front, so the record is shown and announced at once,
  // counts as read and plays no reminder. The call is not marked incoming, which gives the
  // direction "Send".
  model->saveP2pMeetingHistory(2, call, Peer(kRcBob, "Bob", "0512200"));
  DrainAll();
  ASSERT_EQ(model->selectedChatArray().size(), 1u);
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(counts_.back(), 1u);
  EXPECT_EQ(RcT(announced_[0].strType), "P2PAudio");
  EXPECT_EQ(RcT(announced_[0].strMsgDirection), "Send");
  auto entry = ListEntry(kRcBob);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->nUnread.value_or(0), 0);
  // The audio call is listed as 4; the call in the next test, with no audio type set, is listed as
  // 3.
  EXPECT_EQ(entry->messageType.value_or(-1), 4);
  EXPECT_EQ(reminders_->load(), 0);
  EXPECT_EQ(Stored(kRcBob).size(), 1u);
}

TEST_F(ChatRecordsTest, CallRecordOfAnotherPeerIsUnreadAndSounds) {
  auto call = std::make_shared<orb::MeetingDetailData>();
  call->setName(std::string("Carol"));
  call->setE164(std::string("0512300"));
  call->setIsIncomingCalling(true);
  // Known only by number: the stored contact of that number names it.
  orb::ContactData stored;
  stored.jid = std::string(kRcCarol);
  stored.e164 = std::string("0512300");
  stored.name = std::string("Carol Stored");
  // The contact must be stored before the call is saved, since its name is looked up by number.
  // "Carol Stored" differs from the call's own "Carol", so the list shows which of the two was
  // used.
  orb::ContactEntityController::insertContact(stored);
  OpenBob();
  model->saveP2pMeetingHistory(8, call, Peer("0512300", "", "0512300"));
  DrainAll();
  EXPECT_TRUE(model->selectedChatArray().empty());
  // The peer was given with its number in place of a JID, so the number is the key for both the
  // store and the list, even though the contact found has a JID.
  auto records = Stored("0512300");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(RcT(records[0].strType), "Chat");  // result 8
  EXPECT_EQ(RcT(records[0].strMsgDirection), "Receive");
  auto entry = ListEntry("0512300");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->nUnread.value_or(0), 1);
  EXPECT_EQ(entry->messageType.value_or(-1), 3);
  EXPECT_EQ(RcT(entry->strName), "Carol Stored");
  EXPECT_EQ(reminders_->load(), 1);
}

TEST_F(ChatRecordsTest, MeetingRecordGoesToTheMeetingsConversation) {
  auto meeting = std::make_shared<orb::MeetingDetailData>();
  meeting->setName(std::string("Weekly"));
  meeting->setE164(std::string("0512999"));
  // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, stored as the text "01:02:05".
  meeting->setMeetingTimeCount(3725);
  model->saveMultiMeetingChat(2, meeting, false);
  DrainAll();
  // Meeting records share this fixed key instead of using the meeting's number. Saving the same
  // meeting again below therefore adds a second record to the same conversation.
  auto records = Stored("nd_multiconf_record");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(RcT(records[0].strType), "MultiVideo");
  EXPECT_EQ(RcT(records[0].strMsgInfo), "01:02:05");
  EXPECT_EQ(RcT(records[0].strLocalTime), kRcServerTime);
  auto entry = ListEntry("nd_multiconf_record");
  ASSERT_TRUE(entry);
  EXPECT_EQ(RcT(entry->strType), "MultiConf");
  EXPECT_EQ(entry->nUnread.value_or(0), 1);
  EXPECT_EQ(reminders_->load(), 1);

  // Read: no unread count, no sound (the reminder's two seconds passed).
  Advance(3000);
  model->saveMultiMeetingChat(2, meeting, true);
  DrainAll();
  EXPECT_EQ(Stored("nd_multiconf_record").size(), 2u);
  EXPECT_EQ(reminders_->load(), 1);
}

TEST_F(ChatRecordsTest, SavedEntryTakesTheServerTime) {
  ChatData chat = RcPrompt(kRcBob, kRcBob, "x", "Chat");
  // Far from the server time, so the check below can only hold if saveChat overwrites the time it
  // was given.
  chat.strLocalTime = std::string("2000-01-01 00:00:00");
  model->saveChat(chat);
  DrainAll();
  auto stored = Stored(kRcBob);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(RcT(stored[0].strLocalTime), kRcServerTime);
}


TEST_F(ChatRecordsTest, H323EditionPutsMeetingAndCallRecordsOnTheMeetingList) {
  // Sets the process-wide edition flag for this scope. The destructor clears it even when an
  // ASSERT leaves the test early; otherwise later tests in the process would run in the H.323
  // edition.
  struct H323Edition {
    H323Edition() { orb::NDVersionUtil::setVersionIsOrbH323(true); }
    ~H323Edition() { orb::NDVersionUtil::setVersionIsOrbH323(false); }
  } edition;
  orb::HistoryModel::Deps deps;
  deps.h323Edition = true;
  auto h323 = orb::HistoryModel::create(deps);
  // Hands the model a second list, made for this edition, in place of the one from SetUp.
  model->initWithHistoryModel(h323, rooms_);
  DrainAll();
  auto meeting = std::make_shared<orb::MeetingDetailData>();
  meeting->setName(std::string("Weekly"));
  meeting->setE164(std::string("0512999"));
  model->saveMultiMeetingChat(2, meeting, true);
  DrainAll();
  auto list = h323->meetingChatArray();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(RcT(list[0].strName), "0512999");  // the list shows the number
  auto stored = Stored("nd_multiconf_record");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(RcT(stored[0].strName), "Weekly");
  EXPECT_NE(RcT(stored[0].strLocalTime), kRcServerTime);  // the local time
  // The exact local time is not known to the test, so its length is checked: "2026-12-31 12:00:00"
  // has 19 characters.
  EXPECT_EQ(RcT(stored[0].strLocalTime).size(), 19u);
  // The record was saved as read, which silenced the reminder in the test of the other edition.
  // Here it sounds all the same.
  EXPECT_EQ(reminders_->load(), 1);  // the history view is not in front

  // A call record while the history view is in front: no sound.
  Advance(3000);
  h323->setViewControllerIsFirstResponse(true);
  model->saveP2pMeetingHistory(2, meeting, Peer(kRcBob, "Bob", "0512200"));
  DrainAll();
  EXPECT_EQ(h323->meetingChatArray().size(), 2u);
  EXPECT_EQ(reminders_->load(), 1);
  EXPECT_FALSE(ListEntry(kRcBob));
  // The test's hold on the list is dropped and the queues drained while the edition flag is still
  // set; edition was declared first and is destroyed last.
  h323.reset();
  DrainAll();
}

}  // namespace
}  // namespace orbchattest
