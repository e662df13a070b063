// The chat-room message events: the instant report (5076), the send result
// (5074) and a room's message (5075), through the real IM adapter, the real
// store and the real conversation list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat_receive_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace orbchattest {
namespace {

constexpr const char* kRoomId = "room1@conference.orb.test";
constexpr const char* kOtherRoomId = "room2@conference.orb.test";
constexpr const char* kMember = "dave@orb.test";
// Stands inside a message text like a personal mention does; the mention cases expect the store to
// keep this raw form and the screen to show @所有人 in its place.
constexpr const char* kEveryone = "<\\@00000000-0000-0000-0000-000000000000@>";

// The helpers post one event and drain before they return, so an assertion placed right after a
// call sees the settled store, list and model. Instant and Result speak for the logged-in user;
// Receive speaks for a room member unless told otherwise.
class ChatRoomTest : public ChatReceiveTest {
 protected:
  // The context id given here is what a later Result must repeat to reach the same message.
  void Instant(uint32_t contextId, const orb::TImChatContent& body, const std::string& room = kRoomId) {
    PostEvent(5076, ImComm(0), RoomMessage(room, kLoginJid, contextId, body));
    DrainAll();
  }
  // Error 0 reports success; the tests use several nonzero codes (1, 2, 6, 500) and expect the
  // same failed state, 3, where they check it.
  void Result(uint32_t error, uint32_t contextId, const orb::TImChatContent& body,
              const std::string& room = kRoomId) {
    PostEvent(5074, ImComm(error), RoomMessage(room, kLoginJid, contextId, body));
    DrainAll();
  }
  // The context id is posted as 0 for whatever is received, so two received messages can't be told
  // apart by what the event carries.
  void Receive(const orb::TImChatContent& body, const std::string& from = kMember, const std::string& room = kRoomId) {
    PostEvent(5075, ImComm(0), RoomMessage(room, from, 0, body));
    DrainAll();
  }
};

TEST_F(ChatRoomTest, OwnEchoIsDropped) {
  OpenRoom(kRoomId);
  Receive(ReceiveBody("mine"), kLoginJid);
  // The same account in other letter case must still count as the user's own, or the echo would
  // come back as a message from somebody else.
  Receive(ReceiveBody("mine, as the server spells it"), "Alice@ORB.test");
  EXPECT_TRUE(Stored(kRoomId).empty());
  EXPECT_TRUE(ShownRecords().empty());
  EXPECT_EQ(history->historyCount(), 0u);
  EXPECT_EQ(*reminders_, 0);
}

// Two events with identical sender, text and context id are two messages: nothing may be merged on
// equal content.
TEST_F(ChatRoomTest, MessageFromAMemberReportedTwiceIsShownTwice) {
  OpenRoom(kRoomId);
  Receive(ReceiveBody("same"));
  Receive(ReceiveBody("same"));
  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].strSourceJid, kMember);
  EXPECT_EQ(stored[0].strMsgDirection, "Receive");
  // Both events carried context id 0, so the differing ids were given on the receiving side.
  EXPECT_NE(stored[0].nContextID, stored[1].nContextID);
  EXPECT_EQ(ShownRecords().size(), 2u);
  const orb::HistoryData listed = Listed(kRoomId);
  EXPECT_EQ(listed.strPeerE164, "7");  // the room's session id
  EXPECT_EQ(listed.strName, "Room");
}

// The text is what the event carries and the store must keep; the display is what the open room,
// the model's rows and the conversation list must hold.
struct MentionCase {
  const char* name;
  std::string text;
  std::string display;
};

class ChatRoomMentionTest : public ChatRoomTest, public ::testing::WithParamInterface<MentionCase> {};

// One message is followed through four places. The store keeps the raw marker, so it can be
// rendered again later, while the shown record, the selected chat array and the list entry carry
// the rendered text. The mention flag must be set in the store, the shown record and the list
// alike.
TEST_P(ChatRoomMentionTest, StoredWithMarkersShownAndListedRendered) {
  const MentionCase& c = GetParam();
  OpenRoom(kRoomId);
  Receive(ReceiveBody(c.text));

  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].strMsgInfo, c.text);
  EXPECT_TRUE(stored[0].messageHasAt);
  const std::vector<Shown> shown = ShownRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].chat.strMsgInfo, c.display);
  EXPECT_TRUE(shown[0].chat.messageHasAt);
  EXPECT_EQ(model->selectedChatArray().at(0).strMsgInfo, c.display);
  // The bubble is measured on what it shows, in a room's width.
  bool measuredDisplay = false;
  for (const FakeTextMeasure::Call& call : measure_->calls()) {
    // Measuring the raw marker would size the bubble for text that nobody sees, so no call may
    // carry it.
    EXPECT_NE(call.text, c.text);
    // This assigns rather than accumulates: if the display text is measured several times, the
    // last call decides whether the width was 310.
    if (call.text == c.display) measuredDisplay = call.maxWidth == 310;
  }
  EXPECT_TRUE(measuredDisplay);
  const orb::HistoryData listed = Listed(kRoomId);
  EXPECT_TRUE(listed.messageHasAt);
  EXPECT_EQ(listed.strMsg, c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Mentions, ChatRoomMentionTest,
    ::testing::Values(MentionCase{"Me", "hi <\\@alice@orb.test> there", "hi @Alice there"},
                      MentionCase{"EveryoneAlone", kEveryone, "@所有人"},
                      MentionCase{"EveryoneAmongWords", std::string("look ") + kEveryone + " now", "look @所有人 now"}),
    [](const ::testing::TestParamInfo<MentionCase>& info) { return std::string(info.param.name); });

// A one-to-one chat is open, so the room's message is unread. Because the room is screened, it
// raises noDisturbnUnread to 1 and leaves the ordinary counter at zero or unset, with no reminder.
TEST_F(ChatRoomTest, ScreenedRoomCountsApartAndStaysSilent) {
  OpenP2p(kBob);
  model->setScreenedChatroomArray({kRoomId});
  DrainAll();
  Receive(ReceiveBody("quiet"));

  EXPECT_EQ(Stored(kRoomId).size(), 1u);
  EXPECT_TRUE(ShownRecords().empty());
  const orb::HistoryData listed = Listed(kRoomId);
  EXPECT_EQ(listed.noDisturbnUnread, 1);
  EXPECT_EQ(listed.nUnread.value_or(0), 0);
  EXPECT_EQ(*reminders_, 0);
}

TEST_F(ChatRoomTest, MessageWhileAOneToOneChatIsOpenCountsAndReminds) {
  OpenP2p(kBob);
  model->setViewControllerIsFirstResponse(true);
  Receive(ReceiveBody("psst"));
  EXPECT_EQ(Stored(kRoomId).size(), 1u);
  EXPECT_TRUE(ShownRecords().empty());
  EXPECT_EQ(Listed(kRoomId).nUnread, 1);
  EXPECT_EQ(*reminders_, 1);

  // A running meeting keeps the reminder quiet.
  Advance(2'000);
  // Being in a meeting silences the reminder but not the counting: the second message takes
  // nUnread from 1 to 2 while the reminder count stays at 1.
  orb::OrbModel::setIsInMeeting(true);
  Receive(ReceiveBody("again"));
  EXPECT_EQ(Listed(kRoomId).nUnread, 2);
  EXPECT_EQ(*reminders_, 1);
}

// The room stays open throughout. With focus on the chat view the message is read at once; when
// the meeting window reports focus, the next message is still shown but counts as unread, even
// though the chat view's own flag is still set.
TEST_F(ChatRoomTest, OpenRoomWithFocusReadsAndMeetingWindowFocusUnreads) {
  OpenRoom(kRoomId);
  model->setViewControllerIsFirstResponse(true);
  Receive(ReceiveBody("seen"));
  EXPECT_EQ(Listed(kRoomId).nUnread.value_or(0), 0);
  EXPECT_EQ(*reminders_, 0);

  orb::OrbModel::setIsInMeeting(true);
  model->setMeetingViewControllerIsFirstResponseBlock([] { return true; });
  DrainAll();
  Receive(ReceiveBody("in the meeting"));
  EXPECT_EQ(ShownRecords().size(), 2u);
  EXPECT_EQ(Listed(kRoomId).nUnread, 1);
  EXPECT_EQ(*reminders_, 0);
}

TEST_F(ChatRoomTest, ReceivedPictureWaitsForItsFile) {
  OpenRoom(kRoomId);
  // The body holds a numbered marker and a matching file entry, 501 in both. The stored text
  // becomes the file name, and the marker must not be taken for a mention although it opens with
  // the same characters.
  Receive(ReceiveBody("<\\501>", {{501, "pic.png"}}));
  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].strType, "Picture");
  EXPECT_EQ(stored[0].strMsgInfo, "pic.png");
  EXPECT_EQ(stored[0].nSendResult, 1);
  EXPECT_FALSE(stored[0].messageHasAt);
  ASSERT_EQ(ShownRecords().size(), 1u);
  // No file is delivered in this test, so 70 by 72 is the size the row has while waiting.
  EXPECT_EQ(ShownRecords()[0].chat.messageWidth, 70);
  EXPECT_EQ(ShownRecords()[0].chat.messageHeight, 72);
  EXPECT_EQ(Listed(kRoomId).messageType, 1);
}

// ---------------------------------------------------------------- sent messages

TEST_F(ChatRoomTest, InstantReportStoresShowsAndLists) {
  OpenRoom(kRoomId);
  Instant(100, ReceiveBody("to all"));
  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 1u);
  // State 1 is a message reported but not yet answered; no Result is posted here, so it must stay
  // so in the store and the list.
  EXPECT_EQ(stored[0].nSendResult, 1);
  EXPECT_EQ(stored[0].strMsgDirection, "Send");
  EXPECT_FALSE(stored[0].messageHasAt);
  EXPECT_EQ(ShownRecords().size(), 1u);
  const orb::HistoryData listed = Listed(kRoomId);
  EXPECT_EQ(listed.nSendResult, 1);
  EXPECT_EQ(listed.strMsg, "to all");
}

struct RoomFailCase {
  const char* name;
  bool imLoginUp;
};

class ChatRoomFailTest : public ChatRoomTest, public ::testing::WithParamInterface<RoomFailCase> {};

// With the IM login up as with it down: the shown message fails in the
// store, in the open room and in the list.
TEST_P(ChatRoomFailTest, FailedLastShownMessageIsMarkedFailed) {
  OpenRoom(kRoomId);
  Instant(110, ReceiveBody("lost"));
  // The login state is switched after the message is stored and before its result arrives, so it
  // can affect nothing but the handling of the failure.
  orb::OrbModel::setLoginImSuccess(GetParam().imLoginUp);
  Result(500, 110, ReceiveBody("lost"));

  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].nSendResult, 3);
  EXPECT_EQ(States(), (std::vector<std::pair<uint32_t, int32_t>>{{110u, 3}}));
  ASSERT_EQ(model->selectedChatArray().size(), 1u);
  EXPECT_EQ(model->selectedChatArray()[0].nSendResult, 3);
  EXPECT_EQ(Listed(kRoomId).nSendResult, 3);
}

INSTANTIATE_TEST_SUITE_P(Logins, ChatRoomFailTest,
                         ::testing::Values(RoomFailCase{"ImLoginUp", true}, RoomFailCase{"ImLoginDown", false}),
                         [](const ::testing::TestParamInfo<RoomFailCase>& info) {
                           return std::string(info.param.name);
                         });

// Message 120 is no longer the last row when its failure comes, so its row isn't rewritten. The
// rows go from 120, 121 to 120, 121, 120, the last with state 3, and no state change is reported
// to the view.
TEST_F(ChatRoomTest, FailureOfAnEarlierMessageAppendsAFailedRecord) {
  OpenRoom(kRoomId);
  Instant(120, ReceiveBody("first"));
  Instant(121, ReceiveBody("second"));
  Result(1, 120, ReceiveBody("first"));
  const std::vector<orb::ChatData> shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].nContextID, 120);
  EXPECT_EQ(shown[2].nSendResult, 3);
  EXPECT_TRUE(States().empty());
  EXPECT_EQ(Listed(kRoomId).nSendResult, 3);
}

// A text is finished once the server accepts it and moves to 2. A picture stays at 1 after the
// same success, because acceptance of the message doesn't mean the file has arrived.
TEST_F(ChatRoomTest, SuccessReportsTextSentAndPictureOnItsWay) {
  OpenRoom(kRoomId);
  Instant(130, ReceiveBody("text"));
  Result(0, 130, ReceiveBody("text"));
  Instant(131, ReceiveBody("<\\501>", {{501, "up.png"}}));
  Result(0, 131, ReceiveBody("<\\501>", {{501, "up.png"}}));
  EXPECT_EQ(States(), (std::vector<std::pair<uint32_t, int32_t>>{{130u, 2}, {131u, 1}}));
  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].nSendResult, 2);
  EXPECT_EQ(stored[1].nSendResult, 1);
}

TEST_F(ChatRoomTest, SuccessWithoutTheStateBlockStillStoresAndSaysSo) {
  OpenRoom(kRoomId);
  // Removing the callback must not cost the update itself: store and open room still reach state
  // 2, and its absence is written to the log.
  model->setMessageSendStateBlock(nullptr);
  Instant(140, ReceiveBody("text"));
  mtlogtest::DebugLogCapture log(Home() + "/chat_log.txt", {{"MDL_MTAPI_BS", "mtapi"}}, [this] { DrainAll(); });
  Result(0, 140, ReceiveBody("text"));
  // The capture is stopped before its text is read.
  log.Stop();
  EXPECT_NE(log.Text().find("messageSendStateBlock为空"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
  const std::vector<orb::ChatData> stored = Stored(kRoomId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].nSendResult, 2);
  EXPECT_EQ(model->selectedChatArray().at(0).nSendResult, 2);
}

TEST_F(ChatRoomTest, ForwardToAnotherRoomStaysOutOfTheOpenRoom) {
  rooms_->addRoom(Room(kOtherRoomId, "Other", 9));
  // The rounds cover success and failure, with context ids 150 and 156, so the second can't match
  // the first round's message. The other room's store carries over between rounds, hence the check
  // for non-empty rather than a count.
  for (uint32_t error : {0u, 6u}) {
    SCOPED_TRACE(error);
    OpenRoom(kRoomId);
    model->forwardMessageInfo(kOtherRoomId, false);
    DrainAll();
    Instant(150 + error, ReceiveBody("fwd"), kOtherRoomId);
    Result(error, 150 + error, ReceiveBody("fwd"), kOtherRoomId);

    EXPECT_TRUE(model->selectedChatArray().empty());
    EXPECT_TRUE(ShownRecords().empty());
    EXPECT_TRUE(States().empty());
    // The result ends the forward, whether it succeeded or not.
    EXPECT_FALSE(model->isForwardMessage());
    EXPECT_FALSE(Stored(kOtherRoomId).empty());
    EXPECT_EQ(Listed(kOtherRoomId).strName, "Other");
  }
}

TEST_F(ChatRoomTest, AnswerSendsTheRestOfALongText) {
  OpenRoom(kRoomId);
  model->setRemainMessage(std::string("rest"));
  DrainAll();
  // Clears requests posted so far, so the one found below must come from the result.
  ClearPosted();
  Result(2, 160, ReceiveBody("part"));  // after a failure as well
  EXPECT_TRUE(TakePosted(ev::Ev_MT_BLL_ImSendMulitSMS_Req,
                         {{"mt.TU32", ""}, {"mt.TImMultiChatMessage", "roomid { roomid: 'room1@conference.orb.test' }"}}));
}

}  // namespace
}  // namespace orbchattest
