// The one-to-one message events: the instant report (5062), the send
// result (5060) and a received message (5061), through the real IM adapter,
// the real store and the real conversation list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat_receive_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace orbchattest {
namespace {

// Each helper posts one event and drains the queue, so the assertions that follow see the settled
// store, list and window state. The first two jid arguments of P2pMessage are recipient and
// sender: Instant and Result put the login user as sender, Receive swaps the two.
class ChatP2pTest : public ChatReceiveTest {
 protected:
  void Instant(uint32_t contextId, const orb::TImChatContent& body, const std::string& to = kBob) {
    PostEvent(5062, ImComm(0), P2pMessage(to, kLoginJid, contextId, body));
    DrainAll();
  }
  // A result is tied to its earlier Instant by carrying the same context id and body. A nonzero
  // error travels in the ImComm part, not in the message itself.
  void Result(uint32_t error, uint32_t contextId, const orb::TImChatContent& body, const std::string& to = kBob) {
    PostEvent(5060, ImComm(error), P2pMessage(to, kLoginJid, contextId, body));
    DrainAll();
  }
  // The event carries context id 0, so the distinct ids that the tests find on received records do
  // not come from the event.
  void Receive(const orb::TImChatContent& body, uint32_t error = 0, const std::string& from = kBob) {
    PostEvent(5061, ImComm(error), P2pMessage(kLoginJid, from, 0, body));
    DrainAll();
  }
};

// ---------------------------------------------------------------- pieces

struct PiecesCase {
  const char* name;
  std::string text;
  std::vector<std::pair<uint32_t, std::string>> pictures;
  // Kept apart from pictures.size() so that a row can announce more pictures than it supplies, as
  // CountAboveThree does with 9 against 3.
  int piccount;
  // (strType, strMsgInfo) of each record, in order.
  std::vector<std::pair<std::string, std::string>> records;
};

class ChatP2pPiecesTest : public ChatP2pTest, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(ChatP2pPiecesTest, ReceivedBodyBecomesOneRecordPerPiece) {
  const PiecesCase& c = GetParam();
  OpenP2p(kBob);
  Receive(ReceiveBody(c.text, c.pictures, c.piccount));

  const std::vector<orb::ChatData> stored = Stored(kBob);
  const std::vector<Shown> shown = ShownRecords();
  // Both sizes are asserted, not merely expected, because the loop below indexes stored and shown
  // by the position in c.records.
  ASSERT_EQ(stored.size(), c.records.size());
  ASSERT_EQ(shown.size(), c.records.size());
  for (size_t i = 0; i < c.records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i].strType, c.records[i].first);
    // The fallback text keeps an absent message text distinct from an empty one. EmptyText expects
    // a record whose text is present and empty.
    EXPECT_EQ(stored[i].strMsgInfo.value_or("<none>"), c.records[i].second);
    EXPECT_EQ(stored[i].strMsgDirection, "Receive");
    EXPECT_EQ(stored[i].strChatJid, kBob);
    // The count grows by one with each piece, starting from an empty chat, so the pieces must
    // reach the window one after another and in text order.
    EXPECT_EQ(shown[i].count, i + 1);
    EXPECT_EQ(shown[i].chat.strMsgInfo, stored[i].strMsgInfo);
    if (c.records[i].first == "Picture") {
      // Not yet downloaded: on its way, drawn as the placeholder.
      EXPECT_EQ(stored[i].nSendResult, 1);
      EXPECT_EQ(shown[i].chat.messageWidth, 70);
      EXPECT_EQ(shown[i].chat.messageHeight, 72);
    }
  }
  // Every received piece has an id of its own.
  for (size_t i = 1; i < stored.size(); ++i) EXPECT_NE(stored[i].nContextID, stored[i - 1].nContextID);
}

// The text is cut at the markers of announced pictures. In TextPictureText the marker for id 1
// splits the body into "ab", the picture and "cd", while PictureAlone yields no empty text records
// around its picture. EmoticonStaysText has the same marker form but announces no picture, so the
// marker remains part of a single text record.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ChatP2pPiecesTest,
    ::testing::Values(PiecesCase{"EmptyText", "", {}, 0, {{"Chat", ""}}},
                      PiecesCase{"TextPictureText", "ab<\\1>cd", {{1, "p1.png"}}, 1,
                                 {{"Chat", "ab"}, {"Picture", "p1.png"}, {"Chat", "cd"}}},
                      PiecesCase{"PictureAlone", "<\\501>", {{501, "only.png"}}, 1, {{"Picture", "only.png"}}},
                      PiecesCase{"EmoticonStaysText", "hi <\\12> there", {}, 0, {{"Chat", "hi <\\12> there"}}},
                      // The last picture's marker is missing: its text is kept.
                      PiecesCase{"MissingMarkerKeepsText", "ab", {{1, "p1.png"}}, 1, {{"Chat", "ab"}}},
                      PiecesCase{"MissingLastMarkerKeepsRest", "a<\\1>b", {{1, "p1.png"}, {2, "p2.png"}}, 2,
                                 {{"Chat", "a"}, {"Picture", "p1.png"}, {"Chat", "b"}}},
                      // A count above the table's three reads three entries.
                      PiecesCase{"CountAboveThree", "<\\1><\\2><\\3>", {{1, "a.png"}, {2, "b.png"}, {3, "c.png"}}, 9,
                                 {{"Picture", "a.png"}, {"Picture", "b.png"}, {"Picture", "c.png"}}}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- sent messages

TEST_F(ChatP2pTest, InstantReportStoresShowsAndListsOnItsWay) {
  OpenP2p(kBob);
  Instant(41, ReceiveBody("hello"));

  const std::vector<orb::ChatData> stored = Stored(kBob);
  ASSERT_EQ(stored.size(), 1u);
  // A sent message keeps the context id of its event, since the later result has to find the
  // record by it.
  EXPECT_EQ(stored[0].nContextID, 41);
  EXPECT_EQ(stored[0].nSendResult, 1);
  EXPECT_EQ(stored[0].strMsgDirection, "Send");
  EXPECT_EQ(stored[0].strSourceJid, kLoginJid);
  EXPECT_EQ(stored[0].strMsgInfo, "hello");
  ASSERT_EQ(ShownRecords().size(), 1u);
  EXPECT_TRUE(ShownRecords()[0].chat.isVisibleTime);  // the first entry shows its time
  EXPECT_EQ(model->selectedChatArray().size(), 1u);

  const orb::HistoryData listed = Listed(kBob);
  EXPECT_EQ(listed.nSendResult, 1);
  // One's own message must not count as unread. An entry without any unread value passes as well.
  EXPECT_EQ(listed.nUnread.value_or(0), 0);
  EXPECT_EQ(listed.strMsg, "hello");
  EXPECT_EQ(listed.messageType, 0);
  EXPECT_EQ(*reminders_, 0);
}

// One report followed by one result, with the nSendResult expected at the end: 1 is still on its
// way, 2 is sent and 3 is failed.
struct ResultCase {
  const char* name;
  std::string text;
  std::vector<std::pair<uint32_t, std::string>> pictures;
  uint32_t error;
  int32_t state;
};

class ChatP2pResultTest : public ChatP2pTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ChatP2pResultTest, ResultOfTheLastShownMessageUpdatesItInPlace) {
  const ResultCase& c = GetParam();
  OpenP2p(kBob);
  // The report and the result share id 42, and nothing is shown in between, so the record is still
  // the last shown one when its result arrives. That is the condition for updating it in place.
  Instant(42, ReceiveBody(c.text, c.pictures));
  Result(c.error, 42, ReceiveBody(c.text, c.pictures));

  const std::vector<orb::ChatData> stored = Stored(kBob);
  ASSERT_EQ(stored.size(), 1u);  // no row added
  EXPECT_EQ(stored[0].nSendResult, c.state);
  EXPECT_EQ(ShownRecords().size(), 1u);
  ASSERT_EQ(States().size(), 1u);
  // The single state change stems from the result, as the instant report adds a record without
  // announcing a state. A successful picture also announces a state, although its value stays 1.
  EXPECT_EQ(States()[0], std::make_pair(42u, c.state));
  ASSERT_EQ(model->selectedChatArray().size(), 1u);
  EXPECT_EQ(model->selectedChatArray()[0].nSendResult, c.state);
  EXPECT_EQ(Listed(kBob).nSendResult, c.state);
  // The conversation list must update its entry for the contact instead of adding a second one.
  EXPECT_EQ(history->historyCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Results, ChatP2pResultTest,
                         ::testing::Values(ResultCase{"TextSent", "hello", {}, 0, 2},
                                           // Its file is still on its way: 1, not 2.
                                           ResultCase{"PictureSent", "<\\501>", {{501, "mine.png"}}, 0, 1},
                                           ResultCase{"TextFailed", "hello", {}, 26001, 3},
                                           ResultCase{"PictureFailed", "<\\501>", {{501, "mine.png"}}, 9, 3}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

// Message 51 is the last shown when the result for 50 arrives, so the in-place path does not
// apply. The window then lists 50, 51 and 50 again, the last one failed.
TEST_F(ChatP2pTest, FailureOfAnEarlierMessageAppendsAFailedRecord) {
  OpenP2p(kBob);
  Instant(50, ReceiveBody("first"));
  Instant(51, ReceiveBody("second"));
  // The capture is given DrainAll so that it can let pending work run. It has to be stopped before
  // its text is read.
  mtlogtest::DebugLogCapture log(Home() + "/chat_log.txt", {{"MDL_MTAPI_BS", "mtapi"}}, [this] { DrainAll(); });
  Result(7, 50, ReceiveBody("first"));
  log.Stop();
  EXPECT_NE(log.Text().find("imSendP2PMessage:tImComm.dwErrID=7"), std::string::npos);

  const std::vector<orb::ChatData> shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].nContextID, 50);
  EXPECT_EQ(shown[2].nSendResult, 3);
  EXPECT_EQ(shown[1].nSendResult, 1);  // the later message is untouched
  // The failure arrives as a new record, so no state change is announced for an existing one.
  EXPECT_TRUE(States().empty());
  size_t failed = 0;
  // The comparison adds 0 or 1 per row. Exactly one stored row may be marked failed, even though
  // two rows could carry id 50.
  for (const orb::ChatData& c : Stored(kBob)) failed += c.nSendResult == 3;
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(Listed(kBob).nSendResult, 3);
}

TEST_F(ChatP2pTest, FailureOfSeveralPiecesAppendsTheFirstAndUpdatesTheRest) {
  OpenP2p(kBob);
  Instant(60, ReceiveBody("other"));
  // Id 61 was never reported, so the piece "a" does not match the last shown message 60 and is
  // appended as failed. From then on the last shown id is 61, so the picture and "b" each match it
  // and announce a state instead of adding a record. This gives two shown entries and two states.
  Result(5, 61, ReceiveBody("a<\\1>b", {{1, "p.png"}}));

  const std::vector<orb::ChatData> shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 2u);  // "a" appended; the picture and "b" matched it
  EXPECT_EQ(shown[1].strMsgInfo, "a");
  EXPECT_EQ(shown[1].nSendResult, 3);
  EXPECT_EQ(States().size(), 2u);
}

TEST_F(ChatP2pTest, FailureWithTheImLoginDownStillFailsTheShownMessage) {
  OpenP2p(kBob);
  Instant(70, ReceiveBody("hello"));
  // The login flag drops between the report and its result, so the failure is handled while the IM
  // login is down. The row must still be updated in place and not stay on its way.
  orb::OrbModel::setLoginImSuccess(false);
  Result(3, 70, ReceiveBody("hello"));

  const std::vector<orb::ChatData> stored = Stored(kBob);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].nSendResult, 3);
  EXPECT_EQ(States(), (std::vector<std::pair<uint32_t, int32_t>>{{70u, 3}}));
  EXPECT_EQ(Listed(kBob).nSendResult, 3);
}

TEST_F(ChatP2pTest, ForwardToAnotherContactStaysOutOfTheOpenChat) {
  // Both a success and a failure must end the forward. The ids become 80 and 84, so the second
  // pass does not meet the first pass's message.
  for (uint32_t error : {0u, 4u}) {
    SCOPED_TRACE(error);
    OpenP2p(kBob);
    model->forwardMessageInfo(kCarol, true);
    DrainAll();
    Instant(80 + error, ReceiveBody("fwd"), kCarol);
    Result(error, 80 + error, ReceiveBody("fwd"), kCarol);

    EXPECT_TRUE(model->selectedChatArray().empty());
    EXPECT_TRUE(ShownRecords().empty());
    EXPECT_TRUE(States().empty());
    EXPECT_FALSE(model->isForwardMessage());
    // Checked as not empty instead of by number, because rows of the first pass are still stored
    // during the second.
    EXPECT_FALSE(Stored(kCarol).empty());
    EXPECT_EQ(Listed(kCarol).strPeerString, kCarol);
  }
}

// A part of a long text answered after the window switched to another
// chat is stored and listed, not shown in the other chat.
TEST_F(ChatP2pTest, SentMessageOfAnotherChatStaysOutOfTheOpenOne) {
  OpenP2p(kBob);
  Instant(85, ReceiveBody("first part"));
  model->initMultiChatModel(Room("room1@conference.orb.test", "Room", 7), {});
  DrainAll();
  // The success of 85 updates its row in place although the chat is no longer open. Message 86
  // then adds one row for its report and another for its failure, which makes three.
  Result(0, 85, ReceiveBody("first part"));
  Instant(86, ReceiveBody("second part"));
  Result(9, 86, ReceiveBody("second part"));

  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_EQ(ShownRecords().size(), 1u);  // the first part, while bob's chat was open
  EXPECT_TRUE(States().empty());
  const std::vector<orb::ChatData> stored = Stored(kBob);
  ASSERT_EQ(stored.size(), 3u);  // the failed part is entered again, as not shown last
  EXPECT_EQ(stored[0].nSendResult, 2);
  EXPECT_EQ(Listed(kBob).nSendResult, 3);
}

// The rest of a long text never goes to the chat the window switched to:
// it waits as the unsent text of its own chat.
TEST_F(ChatP2pTest, RestOfALongTextWaitsWhenTheChatChanged) {
  OpenP2p(kBob);
  // The rest is set while bob's chat is open and must stay bound to him after the room replaces
  // that chat.
  model->setRemainMessage(std::string("the rest"));
  model->initMultiChatModel(Room("room1@conference.orb.test", "Room", 7), {});
  DrainAll();
  // Clearing after the drain removes what opening the chats posted, so the loop below judges what
  // the result alone causes.
  ClearPosted();
  Result(0, 87, ReceiveBody("the first part"));
  for (const std::string& name : PostedNames()) {
    // Both send requests are ruled out: the rest must go neither to the room now open nor to bob
    // behind the user's back.
    EXPECT_NE(name, ev::Ev_MT_BLL_ImSendMulitSMS_Req);
    EXPECT_NE(name, ev::Ev_MT_BLL_ImSendP2PMessage_Req);
  }
  // The pending rest is emptied as it moves to the unsent texts, so a later result cannot send it
  // a second time.
  EXPECT_EQ(model->remainMessage().value_or(""), "");
  EXPECT_EQ(model->notSendMessageDictionary()[kBob], "the rest");
}

// Nor to a forward target chosen meanwhile.
TEST_F(ChatP2pTest, RestOfALongTextDoesNotFollowALaterForward) {
  OpenP2p(kBob);
  model->setRemainMessage(std::string("bob's rest"));
  // The open chat is still bob's here. What changes is the forward target, and the rest must
  // follow neither that target nor a send request to anyone.
  model->forwardMessageInfo(kCarol, true);
  DrainAll();
  ClearPosted();
  Result(0, 88, ReceiveBody("bob's first part"));
  for (const std::string& name : PostedNames()) EXPECT_NE(name, ev::Ev_MT_BLL_ImSendP2PMessage_Req);
  EXPECT_EQ(model->notSendMessageDictionary()[kBob], "bob's rest");
  EXPECT_TRUE(model->isForwardMessage());  // the forward's own answer ends it
}

TEST_F(ChatP2pTest, AnswerSendsTheRestOfALongText) {
  OpenP2p(kBob);
  model->setRemainMessage(std::string("the rest"));
  DrainAll();
  ClearPosted();
  Result(0, 90, ReceiveBody("the first part"));
  // The match on dstno proves that the rest goes to the contact whose message was answered.
  EXPECT_TRUE(TakePosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req, {{"mt.TU32", ""}, {"mt.TImP2PChatMessage", "dstno: 'bob@orb.test'"}}));
  EXPECT_EQ(model->sentMessage(), "the rest");

  // An instant report continues nothing.
  ClearPosted();
  model->setRemainMessage(std::string("more"));
  DrainAll();
  // The rest is pending again, but the instant report must not trigger it. Sending goes on when a
  // result arrives, so each part waits for the answer to the one before.
  Instant(91, ReceiveBody("x"));
  for (const std::string& name : PostedNames()) EXPECT_NE(name, ev::Ev_MT_BLL_ImSendP2PMessage_Req);
}

TEST_F(ChatP2pTest, LongForwardedTextKeepsItsTargetUntilTheLastPart) {
  OpenP2p(kBob);
  // The forward and the rest are both pending when the first result arrives. That result posts
  // part two to carol and empties the rest but keeps the target. The second result finds no rest
  // and ends the forward.
  model->forwardMessageInfo(kCarol, true);
  model->setRemainMessage(std::string("second part"));
  DrainAll();
  Instant(95, ReceiveBody("first part"), kCarol);
  // Cleared after the report, so the request found below can have come from the result alone.
  ClearPosted();
  Result(0, 95, ReceiveBody("first part"), kCarol);
  // The second part goes out, still to the forward target.
  EXPECT_TRUE(TakePosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req, {{"mt.TU32", ""}, {"mt.TImP2PChatMessage", "dstno: 'carol@orb.test'"}}));
  EXPECT_TRUE(model->isForwardMessage());
  EXPECT_EQ(model->remainMessage().value_or(""), "");

  Instant(96, ReceiveBody("second part"), kCarol);
  Result(0, 96, ReceiveBody("second part"), kCarol);
  EXPECT_FALSE(model->isForwardMessage());
  EXPECT_TRUE(model->selectedChatArray().empty());
  // Each part leaves one row, as its result updates the row that its report stored.
  EXPECT_EQ(Stored(kCarol).size(), 2u);
}

// ---------------------------------------------------------------- received messages

TEST_F(ChatP2pTest, MessageReceivedTwiceIsShownTwice) {
  // Equal texts from one sender are separate messages, so nothing may be merged by content. Having
  // the chat open does not by itself mark them read: both count as unread.
  OpenP2p(kBob);
  Receive(ReceiveBody("same"));
  Receive(ReceiveBody("same"));
  const std::vector<orb::ChatData> stored = Stored(kBob);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NE(stored[0].nContextID, stored[1].nContextID);
  EXPECT_EQ(ShownRecords().size(), 2u);
  EXPECT_EQ(Listed(kBob).nUnread, 2);
}

// Whether the message is shown depends on the open chat alone. It counts as read when that chat is
// open, its window is focused and the meeting window is not. A reminder needs an unread message
// and no running meeting, so MeetingWindowFocused gives one unread and no reminder.
struct ReadCase {
  const char* name;
  bool openWithSender;
  bool windowFocused;
  bool inMeeting;
  bool meetingWindowFocused;
  bool shown;
  int64_t unread;
  int reminders;
};

class ChatP2pReadTest : public ChatP2pTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ChatP2pReadTest, ReadDecisionAndReminder) {
  const ReadCase& c = GetParam();
  OpenP2p(c.openWithSender ? kBob : kCarol);
  model->setViewControllerIsFirstResponse(c.windowFocused);
  orb::OrbModel::setIsInMeeting(c.inMeeting);
  // Copied into a local and captured by value, so the callback held by the model does not depend
  // on the test parameter.
  const bool focused = c.meetingWindowFocused;
  model->setMeetingViewControllerIsFirstResponseBlock([focused] { return focused; });
  DrainAll();
  Receive(ReceiveBody("hi"));

  EXPECT_EQ(Stored(kBob).size(), 1u);
  EXPECT_EQ(ShownRecords().size(), c.shown ? 1u : 0u);
  EXPECT_EQ(Listed(kBob).nUnread, c.unread);
  EXPECT_EQ(*reminders_, c.reminders);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ChatP2pReadTest,
    ::testing::Values(ReadCase{"ChatNotOpen", false, true, false, false, false, 1, 1},
                      ReadCase{"OpenAndFocused", true, true, false, false, true, 0, 0},
                      ReadCase{"OpenNotFocused", true, false, false, false, true, 1, 1},
                      ReadCase{"MeetingWindowFocused", true, true, true, true, true, 1, 0},
                      ReadCase{"MeetingRunningChatFocused", true, true, true, false, true, 0, 0},
                      ReadCase{"MeetingRunningNotOpen", false, false, true, false, false, 1, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ChatP2pTest, TwoMessagesWithinTwoSecondsRemindOnce) {
  Receive(ReceiveBody("one"));
  Receive(ReceiveBody("two"));
  EXPECT_EQ(*reminders_, 1);
  // The limit includes its end: exactly 2,000 ms later the third message reminds again.
  Advance(2'000);
  Receive(ReceiveBody("three"));
  EXPECT_EQ(*reminders_, 2);
}

TEST_F(ChatP2pTest, FailedReceptionStoresNothing) {
  OpenP2p(kBob);
  Receive(ReceiveBody("lost"), 12);
  EXPECT_TRUE(Stored(kBob).empty());
  EXPECT_TRUE(ShownRecords().empty());
  // Zero also shows that opening a chat alone adds no entry to the conversation list.
  EXPECT_EQ(history->historyCount(), 0u);
  EXPECT_EQ(*reminders_, 0);
}

TEST_F(ChatP2pTest, EventWithoutItsMessageIsIgnored) {
  OpenP2p(kBob);
  // The event carries its ImComm part but no message, so the handler must check for the second
  // part before reading it.
  PostEvent(5061, ImComm(0));
  DrainAll();
  EXPECT_TRUE(Stored(kBob).empty());
  EXPECT_TRUE(ShownRecords().empty());
}

}  // namespace
}  // namespace orbchattest
