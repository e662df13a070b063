// The start-meeting form next to its neighbours: a create pressed while the
// meetings tab refreshes its list (the real MeetingListViewController over
// its real MeetingListModel, the refresh asked on the bus and answered by
// number) is refused with its message and leaves the form open with all its
// input; accepting an incoming call takes the form off the main page; and a
// form taken away while the platform checks its name starts no meeting when
// the answer comes; a start cancelled and made again sends one request.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <mutex>
#include <vector>

#include "calling/meetingcalledviewcontroller.h"
#include "calling/outgoingcall.h"
#include "mcreate_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mlist_fixture.h"
#include "structrest.pb.h"

namespace reviewcrmtest {

using orbuitest::ToastText;

class ReviewCrmRefreshTest : public mcreatetest::MCreateFormTest {
 protected:
  void SetUp() override {
    mcreatetest::MCreateFormTest::SetUp();
    if (HasFatalFailure()) return;
    registered_ = orb::OrbModel::getRegisterMeetingServerSuccess();
    platform_ = orb::OrbModel::getLoginPlatformApiSuccess();
    orb::OrbModel::setRegisterMeetingServerSuccess(true);
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
  }
  void TearDown() override {
    if (list->getIsRefreshingMeetingArray()) AnswerEmptyList();
    list->stopRefreshTimeoutTimer();
    master->homepageButtonClicked();
    orb::OrbModel::setRegisterMeetingServerSuccess(registered_);
    orb::OrbModel::setLoginPlatformApiSuccess(platform_);
    mcreatetest::MCreateFormTest::TearDown();
  }
  // The platform's pages of an empty list: ongoing meetings, then the idle
  // rooms, each with its end.
  void AnswerEmptyList() {
    Feed(4124, orbagendatest::RestError(), *mlisttest::MlistOngoingPage({}));
    drain();
    FeedEmpty(4125);
    drain();
    FeedEmpty(4152);
    drain();
  }

  orbui::MeetingListViewController* list = nullptr;

 private:
  bool registered_ = false;
  bool platform_ = false;
};

TEST_F(ReviewCrmRefreshTest, CreateWhileTheListRefreshesShowsTheMessageAndKeepsTheInput) {
  // The meetings tab asks for the list; the user goes back home before the
  // answer and opens the form.
  ASSERT_TRUE(Press(master->meetingButton));
  ASSERT_TRUE(list->getIsRefreshingMeetingArray());
  EXPECT_GE(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  master->homepageButtonClicked();
  drain();
  ASSERT_TRUE(list->getIsRefreshingMeetingArray());
  ASSERT_NO_FATAL_FAILURE(OpenForm());

  form->meetingNameTextField->clear();
  ASSERT_TRUE(TypeInto(form->meetingNameTextField, QStringLiteral("Weekly")));
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("2468")));
  form->closeAddMeetingViewWithConfirm(true, 3);
  ClearPosted();

  ASSERT_TRUE(Press(form->createMeetingButton));
  EXPECT_EQ(ToastText(), QStringLiteral("正在连接中，请稍后再试"));
  EXPECT_TRUE(FormShown());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Weekly"));
  EXPECT_TRUE(form->createMeetingButton->isEnabled());
  EXPECT_TRUE(form->passwordSwitchButton->isChecked());
  EXPECT_TRUE(form->passwordInputView->isVisible());
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("2468"));
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "2468");
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（4）"));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConfNameVerify_Req), 0u);
  EXPECT_TRUE(Configs().empty());
  EXPECT_FALSE(orb::OrbModel::getIsCreatingMeeting());
  EXPECT_TRUE(mainWindow->window()->isVisible());

  // The list arrives: the same input is asked for at the next press.
  AnswerEmptyList();
  ASSERT_FALSE(list->getIsRefreshingMeetingArray());
  orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  ASSERT_TRUE(Press(form->createMeetingButton));
  const auto verify = TakeBody<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
  ASSERT_TRUE(verify.has_value());
  EXPECT_EQ(verify->conf_name(), "Weekly");
  AnswerNameCheck(true);
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  const auto request = TakeBody<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name(), "Weekly");
  EXPECT_EQ(request->password(), "2468");
}

// ---- the form taken away while its name is checked

class ReviewCrmNameCheckTest : public mcreatetest::MCreateFormTest {
 protected:
  void PressCreate(const QString& name) {
    form->meetingNameTextField->setText(name);
    ASSERT_TRUE(Press(form->createMeetingButton));
    const auto verify = TakeBody<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
    ASSERT_TRUE(verify.has_value());
    EXPECT_EQ(verify->conf_name(), name.toStdString());
  }
};

TEST_F(ReviewCrmNameCheckTest, ClosingWhileTheNameIsCheckedStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_NO_FATAL_FAILURE(PressCreate(QStringLiteral("Closed")));
  ASSERT_TRUE(Press(form->closeViewButton));
  ASSERT_FALSE(FormShown());
  AnswerNameCheck(true);
  EXPECT_FALSE(orbui::OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
  EXPECT_TRUE(Configs().empty());
  EXPECT_FALSE(orb::OrbModel::getIsCreatingMeeting());
  EXPECT_TRUE(mainWindow->window()->isVisible());
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_TRUE(Joins().empty());

  // Shown again, the next check's answer starts the meeting.
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_NO_FATAL_FAILURE(PressCreate(QStringLiteral("Kept")));
  AnswerNameCheck(true);
  EXPECT_EQ(Configs().size(), 1u);
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  const auto request = TakeBody<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name(), "Kept");
}

TEST_F(ReviewCrmNameCheckTest, AGroupMeetingAfterAClosedCheckStillStarts) {
  // Closed while checked, and the platform never answered that check.
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_NO_FATAL_FAILURE(PressCreate(QStringLiteral("Unanswered")));
  ASSERT_TRUE(Press(form->closeViewButton));
  // The group-meeting picker hands its name over and asks through the model.
  form->setMeetingName(QStringLiteral("组会"));
  form->ownCreateMeetingModel()->createMulitMeeting({});
  const auto verify = TakeBody<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
  ASSERT_TRUE(verify.has_value());
  EXPECT_EQ(verify->conf_name(), "组会");
  AnswerNameCheck(true);
  EXPECT_EQ(Configs().size(), 1u);
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  const auto request = TakeBody<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name(), "组会");
}

TEST_F(ReviewCrmNameCheckTest, AStartCancelledAndMadeAgainWithinTwoSecondsSendsOneRequest) {
  auto* calling = orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_NO_FATAL_FAILURE(PressCreate(QStringLiteral("First")));
  AnswerNameCheck(true);
  advance(500);
  ASSERT_TRUE(Press(calling->cancelButton));
  ASSERT_FALSE(orb::OrbModel::getIsCreatingMeeting());
  mainWindow->showCentredAndActivate();
  drain();
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_NO_FATAL_FAILURE(PressCreate(QStringLiteral("Second")));
  AnswerNameCheck(true);
  ASSERT_TRUE(orb::OrbModel::getIsCreatingMeeting());
  // The first start's 2 s pass: nothing is sent for it.
  advance(1500);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_TRUE(Joins().empty());
  advance(500);
  const auto request = TakeBody<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name(), "Second");
  advance(5000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_EQ(Joins().size(), 1u);
}

// ---- an incoming call accepted over the form

struct ReviewCrmRtcConfigs {
  std::mutex lock;
  std::vector<mtrtcmphost::RtcConfigData> configs;
};

class ReviewCrmCallTest : public mcreatetest::MCreateFormTest {
 protected:
  void SetUp() override {
    mcreatetest::MCreateFormTest::SetUp();
    if (HasFatalFailure()) return;
    StoreFlag("VideoConferenceBell", false);
    auto seen = rtc_;
    orbui::setOutgoingCallRtcSink([seen](const mtrtcmphost::RtcConfigData& c) {
      std::lock_guard<std::mutex> g(seen->lock);
      seen->configs.push_back(c);
    });
    card = orbui::OrbViewController::shareInstance<orbui::MeetingCalledViewController>();
    card->closeMeetingCalledView();
    drain();
  }
  void TearDown() override {
    card->closeMeetingCalledView();
    drain();
    orbui::setOutgoingCallRtcSink(nullptr);
    mcreatetest::MCreateFormTest::TearDown();
  }
  size_t RtcConfigs() {
    std::lock_guard<std::mutex> g(rtc_->lock);
    return rtc_->configs.size();
  }

  orbui::MeetingCalledViewController* card = nullptr;

 private:
  std::shared_ptr<ReviewCrmRtcConfigs> rtc_ = std::make_shared<ReviewCrmRtcConfigs>();
};

TEST_F(ReviewCrmCallTest, AcceptingAnIncomingCallTakesTheFormAway) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // A name check is out when the call comes.
  form->meetingNameTextField->setText(QStringLiteral("Weekly"));
  ASSERT_TRUE(Press(form->createMeetingButton));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConfNameVerify_Req), 1u);
  card->initMeetingCalledViewWithName(QStringLiteral("周会"));
  drain();
  ASSERT_TRUE(Press(card->acceptButton));
  EXPECT_EQ(RtcConfigs(), 1u);
  EXPECT_FALSE(FormShown());
  EXPECT_EQ(form->parentWidget(), nullptr);
  EXPECT_FALSE(form->isVisible());
  // The name's answer starts no meeting of the form.
  AnswerNameCheck(true);
  EXPECT_TRUE(Configs().empty());
  EXPECT_FALSE(orb::OrbModel::getIsCreatingMeeting());
  advance(orbui::CreateMeetingViewController::kStartDelayMs);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_TRUE(Joins().empty());
  // The page it was on may change size: the form stays away.
  master->resize(master->width() + 20, master->height());
  drain();
  EXPECT_FALSE(FormShown());
  EXPECT_FALSE(form->isVisible());
  // The main window can show it again.
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_EQ(form->geometry(), master->rect());
}

}  // namespace reviewcrmtest
