// The details pane's call and message buttons: the checks in their order,
// the main window stepping aside for the calling window with the stored
// media settings, the room meeting, the chats they open, and the member
// card's call placed through the pane.

#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "outgoingcall_fixture.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "contactinfo_fixture.h"
#include "master/masterviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/contacts/contactinfomodel.h"

namespace contactinfo_call_test {

using orbui::ContactInfoViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// Puts the details pane into a window of its own and records the media configuration of each call.
// Tests tell a started call by one entry in configs, the host hidden and the calling window
// visible; a refused one leaves configs empty and the host in view.
class ContactInfoCallTest : public contactinfotest::ContactInfoGuiTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up returns here, before the pane is used.
    ASSERT_NO_FATAL_FAILURE(contactinfotest::ContactInfoGuiTest::SetUp());
    // The main window places the pane in its column when it is made: it is
    // made first, and the pane goes into a window of its own.
    OrbViewController::shareInstance<orbui::MasterViewController>();
    // Stands where the main window would: that the main window steps aside is read from this
    // widget's visibility.
    host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("contactInfoCallHost"));
    host->resize(520, 640);
    pane->setParent(host.get());
    pane->setGeometry(0, 0, 520, 640);
    pane->show();
    host->show();
    // The size of configs is the number of calls started in the test, since the fixture, and with
    // it the vector, is new for each one.
    ContactInfoViewController::setRtcConfigSink(
        [this](const mtrtcmphost::RtcConfigData& config) { configs.push_back(config); });
    // The calling window is a shared instance and may still be up from earlier work; hidden here,
    // its visibility later speaks for this test alone.
    calling()->hide();
    drain();
  }
  void TearDown() override {
    calling()->hide();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    // Lets timers of up to five seconds run out while the pane and its window still exist.
    advance(5'000);
    pane->hide();
    // A QWidget deletes its children, so the pane, which this class did not make, has to leave the
    // host before the host is destroyed.
    pane->setParent(nullptr);
    host.reset();
    dismissToast();
    contactinfotest::ContactInfoGuiTest::TearDown();
  }
  static orbui::MeetingCallingWidonwController* calling() {
    return OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  }
  void ShowBob(uint64_t state = 2) {
    pane->initContactInfoViewWithOrganizationData(UserEntry(Person("bob@orb.test", "Bob", state)));
    drain();
  }
  // Fills the room list first, then the members, keyed by room id and then by jid, and drains
  // before the pane is shown the room. The room has two members, the login user and Bob. The room
  // is returned so that a test can compare its id.
  std::shared_ptr<orb::ChatroomData> ShowTeam() {
    auto team = ChatRoom("team@conference.orb.test", "Team");
    chatrooms()->setChatroomsArray({team});
    orb::ChatroomMembersDictionary members;
    members[*team->roomId][kLoginJid] = Member(kLoginJid, *team->roomId);
    members[*team->roomId]["bob@orb.test"] = Member("bob@orb.test", *team->roomId);
    chatrooms()->setChatroomMembersDictionary(members);
    drain();
    pane->initContactInfoViewWithChatroomData(team, false);
    drain();
    return team;
  }
  // Gives an empty text while the label has not been made yet, so a check fails instead of
  // following a null pointer.
  QString callingName() const {
    auto* view = OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
    return view->meetingNameLabel != nullptr ? view->meetingNameLabel->text() : QString();
  }

  // The peer of the top row in the history list. No rows, or a row without data, give an empty
  // string, which matches neither Bob's jid nor the room's id.
  static std::string FirstConversation() {
    auto rows =
        OrbViewController::shareInstance<orbui::HistoryViewController>()->historyModel()->selectedHistoryArray();
    if (rows.empty() || !rows[0].historyData) return {};
    return rows[0].historyData->strPeerString.value_or("");
  }

  std::unique_ptr<QWidget> host;
  std::vector<mtrtcmphost::RtcConfigData> configs;
};

TEST_F(ContactInfoCallTest, TheChecksRunInTheirOrderAndStopTheCall) {
  ShowBob();
  for (const outgoingcalltest::OutgoingCallRefusal& c : outgoingcalltest::kOutgoingCallRefusals) {
    // Clears the toast of the case before, so the text read below was raised by this click.
    dismissToast();
    outgoingcalltest::ApplyOutgoingCallRefusal(c);
    ASSERT_TRUE(click("callButton"));
    EXPECT_EQ(toastText(), outgoingcalltest::OutgoingCallRefusalText(c)) << c.label;
    // configs is never cleared between the cases, so one call let through would fail every case
    // after it too.
    EXPECT_TRUE(configs.empty()) << c.label;
    EXPECT_FALSE(calling()->isVisible()) << c.label;
    EXPECT_TRUE(host->isVisible()) << c.label;
  }
}

TEST_F(ContactInfoCallTest, ACallHidesTheMainWindowAndStartsTheCallingWindowWithTheStoredSettings) {
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  orb::ConfigFileController::createSystemSettingConfigFile();
  // The file is created before its keys are changed. Camera on and microphone off are opposite
  // values, so swapped keys or one value used for both would show.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("LocalCameraState", orb::PlistValue(true));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MicrophoneState", orb::PlistValue(false));
  ShowBob();
  ASSERT_TRUE(click("callButton"));
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_TRUE(configs[0].isCameraOn);
  EXPECT_FALSE(configs[0].isMicrophoneOn);
  EXPECT_EQ(configs[0].staticImageWidth, 1280u);
  EXPECT_EQ(configs[0].staticImageHeight, 704u);
  EXPECT_FALSE(host->isVisible());
  EXPECT_TRUE(calling()->isVisible());
  EXPECT_TRUE(callingName().contains(QStringLiteral("与Bob的通话"))) << callingName().toStdString();
  // No toast: none of the checks that refuse a call has spoken.
  EXPECT_EQ(toastText(), QString());
}

TEST_F(ContactInfoCallTest, NothingIsCalledBeforeAnEntryOrWhileThePaneIsHidden) {
  // Registration is in place, so a missing call below is not due to that check.
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  ASSERT_EQ(pane->chatType, 0);
  // The handler is called directly, because a click needs a button that can be pressed. What is
  // tested is the handler's own guard, first with no entry shown (chatType 0), then with Bob shown
  // but the pane hidden.
  pane->callButtonClicked();
  drain();
  EXPECT_TRUE(configs.empty());
  ShowBob();
  pane->hide();
  pane->callButtonClicked();
  drain();
  EXPECT_TRUE(configs.empty());
  EXPECT_FALSE(calling()->isVisible());
  EXPECT_TRUE(host->isVisible());
}

TEST_F(ContactInfoCallTest, TheRoomsCallButtonStartsAMeetingWithItsMembers) {
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  ShowTeam();
  // Drops what showing the room posted, leaving only the messages of the call.
  ClearPosted();
  ASSERT_TRUE(click("chatroomCallButton"));
  // The configuration is handed over and the windows change at once; the request that creates the
  // conference is looked for only after the model's delay has passed.
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0].staticImageWidth, 1280u);
  EXPECT_FALSE(host->isVisible());
  EXPECT_TRUE(calling()->isVisible());
  EXPECT_TRUE(callingName().contains(QStringLiteral("Team"))) << callingName().toStdString();
  // The model builds the meeting of the room's members 2 s later.
  advance(orb::ContactInfoModel::kMeetingDelayMs);
  // The request may stand anywhere among the posted messages, so other traffic around it does not
  // matter.
  const std::vector<std::string> posted = PostedNames();
  EXPECT_NE(std::find(posted.begin(), posted.end(), std::string(ev::Ev_MT_BLL_RestCreateConference_Req)), posted.end());
}

TEST_F(ContactInfoCallTest, TheMessageButtonsOpenTheChatAndPutItFirst) {
  ShowBob();
  ASSERT_TRUE(click("messageButton"));
  auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
  ASSERT_TRUE(chat->openP2pContact());
  EXPECT_EQ(chat->openP2pContact()->jid.value_or(""), "bob@orb.test");
  EXPECT_EQ(chat->openP2pContact()->name.value_or(""), "Bob");
  EXPECT_EQ(FirstConversation(), "bob@orb.test");

  // The main window switched to the messages tab, hiding the pane.
  EXPECT_TRUE(pane->isHidden());
  // The room's chat button can be clicked only once the pane is visible again.
  pane->show();
  auto team = ShowTeam();
  ASSERT_TRUE(click("chatroomChatButton"));
  ASSERT_TRUE(chat->openChatroom());
  EXPECT_EQ(chat->openChatroom()->roomId, team->roomId);
  // Bob's conversation was on top a moment ago, so the room must have moved ahead of him.
  EXPECT_EQ(FirstConversation(), *team->roomId);
}

TEST_F(ContactInfoCallTest, TheMemberCardCallsThroughThePane) {
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  // The card gets its contact directly and the pane is given no entry in this test, so the call
  // that follows is for the card's contact.
  auto* card = OrbViewController::newInstance<orbui::ChatroomMemberInfoViewController>();
  auto bob = std::make_shared<orb::ContactData>();
  bob->jid = std::string("bob@orb.test");
  bob->name = std::string("Bob");
  bob->e164 = std::string("0512200");
  bob->state = 2;
  card->initChatroomMemberInfoViewWithContactData(bob);
  drain();
  // Without a network the pane's message, no call.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  card->callButtonClicked();
  drain();
  EXPECT_EQ(toastText(), QStringLiteral("网络异常，请检查网络设置。"));
  // Still empty after the refusal, so the single entry expected further down is the second
  // attempt's.
  EXPECT_TRUE(configs.empty());
  // With one, the call.
  dismissToast();
  // The monitor is replaced before the second attempt; registration and contact stay the same, so
  // the network alone decides between refusal and call.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  card->initChatroomMemberInfoViewWithContactData(bob);
  card->callButtonClicked();
  drain();
  EXPECT_EQ(configs.size(), 1u);
  EXPECT_TRUE(calling()->isVisible());
  EXPECT_TRUE(callingName().contains(QStringLiteral("与Bob的通话"))) << callingName().toStdString();
  // The card is an instance of its own, not the shared one, and the fixture's TearDown does not
  // close it.
  card->closeChatroomMemberInfoView();
}

}  // namespace contactinfo_call_test
