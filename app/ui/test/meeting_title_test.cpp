// The meeting window's title, its head counts, the toolbar's member count,
// the audience waiting view and the answers to a change of the manager role,
// on the real meeting model (adapters and client API over the bus harness),
// the panels' doubles and the manual clock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "golden.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"

namespace meeting_title_test {

using orbuitest::MeetingWindowFixture;

// Base of every test here: the page and an open meeting come from the fixture. A test then writes
// the model's detail data or member list and makes the view react, either by calling one of its
// methods directly or by raising a model block and draining. Setting the model alone is not taken
// to refresh anything, so a new test needs one of those two steps before it reads a label.
class MeetingTitleTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    // A failed ASSERT inside SetUpMeetingPage() returns from that function only. Without this
    // check OpenMeeting() would run on a page that was not fully built.
    if (HasFatalFailure()) return;
    OpenMeeting();
  }
  void TearDown() override {
    // A test may have put these panels into hosts of its own, so they are taken out of whatever
    // holds them while the page still exists. A pointer that is null is skipped.
    for (orbui::MeetingPanel* panel :
         std::initializer_list<orbui::MeetingPanel*>{view->approveSpeakerViewController, view->approveManagerViewController,
                                                     view->meetingMemberViewController}) {
      if (panel != nullptr) panel->removeFromSuperview();
    }
    // Dismissed before the page goes, so that a notice raised by the test is not still showing
    // during the teardown.
    Toast()->dismissNow();
    TearDownMeetingPage();
  }
  // c members in the model's list, the first `vmp` of them composite
  // picture's pseudo-members.
  void SetTitleMembers(int c, int vmp = 0) {
    // The list is replaced, not extended, and the view is not told; the caller refreshes it.
    // Terminal ids run from 1. SetTitleMembers(5, 1) marks terminal 1 as a pseudo-member and
    // leaves 2 to 5 as four real ones. With vmp equal to c, no real member is left.
    std::vector<orb::MeetingMemberDataPtr> members;
    for (int i = 0; i < c; ++i) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(1);
      m->setTerminalId(static_cast<uint32_t>(i + 1));
      m->setName("member " + std::to_string(i + 1));
      m->setIsVmpMeetingMember(i < vmp);
      members.push_back(m);
    }
    // The new list is built before the lock is taken, so the mutex covers just the assignment. It
    // is released on return, before the caller lets the view look at the list.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = members;
  }
  QString Title() { return view->meetingTitleLabel->text(); }
};

// ---- the title

struct MeetingTitleCase {
  // All three strings are UTF-8 and are decoded with fromUtf8 or handed to the model as bytes. The
  // name and the number go in, the title is the whole expected label text.
  const char* name;
  const char* number;
  const char* title;
};

class MeetingTitleNumberTest : public MeetingTitleTest, public ::testing::WithParamInterface<MeetingTitleCase> {};

// The title is the name with the number in round brackets behind it. The space appears only if a
// fourth character follows: "123" stays as it is, "1234" becomes "123 4" and "1234567" becomes
// "123 4567".
TEST_P(MeetingTitleNumberTest, TheNumberIsSpacedAfterItsThirdCharacter) {
  const MeetingTitleCase& c = GetParam();
  model->meetingDetailData()->setName(std::string(c.name));
  model->meetingDetailData()->setE164(std::string(c.number));
  view->displayMeetingName();
  EXPECT_EQ(Title(), QString::fromUtf8(c.title));
  // A QLabel left on automatic format renders text that looks like markup, so a name such as
  // "<b>x</b>" would lose its tags and turn bold. Plain text keeps every character of a name that
  // another party chose.
  EXPECT_EQ(view->meetingTitleLabel->textFormat(), Qt::PlainText);
  EXPECT_GT(view->meetingTitleLabelWidthConstraint.constant, 0);
}

// The rows sit on both sides of the third character and cover an empty name and an empty number;
// the brackets stay even when nothing is in them. The "%1" row matters where a title is put
// together with QString::arg(): a second chained call would write the number into the name's own
// placeholder.
INSTANTIATE_TEST_SUITE_P(Numbers, MeetingTitleNumberTest,
                         ::testing::Values(MeetingTitleCase{"周例会", "123", "周例会(123)"},
                                           MeetingTitleCase{"周例会", "1234", "周例会(123 4)"},
                                           MeetingTitleCase{"周例会", "", "周例会()"},
                                           MeetingTitleCase{"", "1234567", "(123 4567)"},
                                           // A peer's name with markup and a placeholder shows as it is.
                                           MeetingTitleCase{"<b>%1</b>", "12", "<b>%1</b>(12)"}));

TEST_F(MeetingTitleTest, TheTitleFollowsTheModelsNameChange) {
  model->meetingDetailData()->setName(std::string("季度会"));
  model->meetingDetailData()->setE164(std::string("5551234"));
  // Nothing here calls displayMeetingName(), so the new title has to come from the raised block
  // alone. The data is written first because the block carries no name, and drain() lets pending
  // work finish before the label is read.
  model->meetingDetailDataChangeBlock_.raise(0, 5, true);
  drain();
  EXPECT_EQ(Title(), QStringLiteral("季度会(555 1234)"));
}

// ---- the head counts of a large meeting

struct MeetingTitleCountCase {
  // members is the length of the model's list and includes the vmp pseudo-members, while total is
  // the participant number set on the meeting. The two are independent, so total may be smaller
  // than members.
  bool audience;
  int members;
  int vmp;
  int total;
  const char* counts;
};

class MeetingTitleCountTest : public MeetingTitleTest, public ::testing::WithParamInterface<MeetingTitleCountCase> {};

// Interactive members are the listed ones less the pseudo-members; viewers are the total less that
// result. With 5 listed, 1 pseudo and a total of 20 this gives 5 - 1 = 4 and 20 - 4 = 16.
// refreshMeetingTitleString() returns the counts alone, and displayMeetingName() appends them to
// the title after two spaces.
TEST_P(MeetingTitleCountTest, TheHeadCounts) {
  const MeetingTitleCountCase& c = GetParam();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  // This flag makes the meeting a large one for the title: the prefix and the head counts come
  // with it, for interactive members and audience alike.
  detail->setIsbEnableAudience(true);
  detail->setIsAudience(c.audience);
  detail->setTotalMemberNum(c.total);
  detail->setName(std::string("大会"));
  detail->setE164(std::string("7770001"));
  SetTitleMembers(c.members, c.vmp);
  EXPECT_EQ(view->refreshMeetingTitleString(), QString::fromUtf8(c.counts));
  view->displayMeetingName();
  EXPECT_EQ(Title(), QStringLiteral("[超大方]大会(777 0001)  %1").arg(QString::fromUtf8(c.counts)));
}

// The lower bound of the viewers depends on the role. For an audience member 2 - 3 = -1 and 0 - 0
// = 0 are both raised to 1; for an interactive member 4 - 6 = -2 is raised to 0.
INSTANTIATE_TEST_SUITE_P(
    Counts, MeetingTitleCountTest,
    ::testing::Values(
        // 4 interactive members of 20 participants.
        MeetingTitleCountCase{false, 4, 0, 20, "互动方4  观看方16"},
        // The composite picture's pseudo-member among 5 listed: 4 and 16.
        MeetingTitleCountCase{true, 5, 1, 20, "互动方4  观看方16"},
        // An audience member always counts itself among the viewers.
        MeetingTitleCountCase{true, 3, 0, 4, "互动方3  观看方1"},
        MeetingTitleCountCase{true, 3, 0, 2, "互动方3  观看方1"},
        MeetingTitleCountCase{true, 0, 0, 0, "互动方0  观看方1"},
        // An interactive member never sees a negative count.
        MeetingTitleCountCase{false, 6, 0, 4, "互动方6  观看方0"}));

// The large meeting's title bar as the user sees it.
TEST_F(MeetingTitleTest, GoldenLargeMeetingTitle) {
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsbEnableAudience(true);
  detail->setTotalMemberNum(20);
  detail->setName(std::string("年度大会"));
  detail->setE164(std::string("1239990001"));
  SetTitleMembers(4);
  view->displayMeetingName();
  // A fixed time is written over the label so that the compared picture does not depend on how
  // long the meeting has run. The drain() after it lets the layout settle before the width and the
  // picture are taken.
  view->meetingTimeLabel->setText(QStringLiteral("00:12:34"));
  drain();
  EXPECT_EQ(Title(), QStringLiteral("[超大方]年度大会(123 9990001)  互动方4  观看方16"));
  // The label is as wide as its text: nothing of it is cut.
  EXPECT_GE(view->meetingTitleLabel->width(), static_cast<int>(view->meetingTitleLabelWidthConstraint.constant));
  orbuitest::expectMatchesGolden(view->meetingTopView, "meeting_title_large");
}

// ---- the toolbar's member count

struct MeetingTitleToolbarCase {
  bool manager;
  bool audience;
  const char* label;      // the member button's label
  const char* largeLabel;  // the large meeting's member button's label
};

class MeetingTitleToolbarTest : public MeetingTitleTest,
                                public ::testing::WithParamInterface<MeetingTitleToolbarCase> {};

// The audience toolbar has a member label of its own, so the label is looked up by object name
// according to the role. Only the expected text for that role is read; the other column of the row
// stays empty.
TEST_P(MeetingTitleToolbarTest, TheMemberCountOfTheToolbar) {
  const MeetingTitleToolbarCase& c = GetParam();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsManager(c.manager);
  detail->setTotalMemberNum(7);
  // The toolbar is switched to the role's layout separately from the model's flag. Both are set
  // before the refresh, so that the count is written for the same role whose label is read below.
  view->meetingTabbarViewController->setCurrentMeetingIsAudience(c.audience, false);
  detail->setIsAudience(c.audience);
  view->showTabbarMeetingMemberViewState();
  auto* label = view->meetingTabbarViewController->findChild<QLabel*>(
      c.audience ? QStringLiteral("rtcLargeMeetingMemberLabel") : QStringLiteral("meetingMemberButtonLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8(c.audience ? c.largeLabel : c.label));
}

// The 7 is the meeting's total member number, as no member list is set here. The manager's wording
// differs from the participant's, and an audience member gets the participant's wording.
INSTANTIATE_TEST_SUITE_P(Roles, MeetingTitleToolbarTest,
                         ::testing::Values(MeetingTitleToolbarCase{true, false, "与会方管理(7)", ""},
                                           MeetingTitleToolbarCase{false, false, "与会方(7)", ""},
                                           MeetingTitleToolbarCase{false, true, "", "与会方(7)"}));

// With the sharing flag set, the same two view calls used by the earlier tests have to reach the
// sharing toolbar as well.
TEST_F(MeetingTitleTest, WhileSharingTheSharingToolbarGetsTheTitleAndTheCount) {
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsSharing(true);
  detail->setIsManager(true);
  detail->setTotalMemberNum(9);
  detail->setName(std::string("共享会"));
  detail->setE164(std::string("1234"));
  orbui::MeetingSharingViewController* sharing = view->meetingSharingViewController;
  ASSERT_NE(sharing, nullptr);
  // Starts as the opposite of the model's value, so finding it true afterwards shows that the view
  // passed the role on.
  sharing->isManager = false;
  view->displayMeetingName();
  view->showTabbarMeetingMemberViewState();
  // Sharing is switched off before the checks, so the teardown does not meet a meeting that still
  // counts as sharing. The values read below were stored by the two calls above and do not change
  // with the flag.
  detail->setIsSharing(false);
  EXPECT_EQ(sharing->meetingName(), QStringLiteral("共享会(123 4)"));
  EXPECT_TRUE(sharing->isManager);
  EXPECT_EQ(sharing->meetingMemberButtonLabel->text(), QStringLiteral("与会方管理(9)"));
}

// ---- the waiting view

struct MeetingTitleWaitingCase {
  // shown is true for an audience member whose list holds no real member, that is when members -
  // vmp is 0.
  bool audience;
  int members;
  int vmp;
  bool shown;
};

class MeetingTitleWaitingTest : public MeetingTitleTest,
                                public ::testing::WithParamInterface<MeetingTitleWaitingCase> {};

// A pseudo-member does not count as somebody to watch: for an audience member 1 listed with 1
// pseudo leaves 0 and the view shows, while 2 with 1 leaves 1 and it is hidden. An interactive
// member does not get the view even with an empty list.
TEST_P(MeetingTitleWaitingTest, TheWaitingViewShowsWhileNobodyIsThereToWatch) {
  const MeetingTitleWaitingCase& c = GetParam();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsbEnableAudience(true);
  detail->setIsAudience(c.audience);
  SetTitleMembers(c.members, c.vmp);
  view->setSuperLargeWaitingViewByMemberCount();
  // isHidden() reads the widget's own state. isVisible() would also be false whenever a parent is
  // not shown, which would mix up two different causes.
  EXPECT_EQ(!view->superLargeStaticView->isHidden(), c.shown);
  if (c.shown) {
    EXPECT_FALSE(view->superLargeStaticLabel->isHidden());
    EXPECT_FALSE(view->superLargeStaticImageView->isHidden());
  }
}

INSTANTIATE_TEST_SUITE_P(Members, MeetingTitleWaitingTest,
                         ::testing::Values(MeetingTitleWaitingCase{true, 0, 0, true},
                                           MeetingTitleWaitingCase{true, 1, 1, true},
                                           MeetingTitleWaitingCase{true, 1, 0, false},
                                           MeetingTitleWaitingCase{true, 2, 1, false},
                                           MeetingTitleWaitingCase{false, 0, 0, false}));

// The offset is worked out when the waiting view is displayed, not when the member panel comes or
// goes. An open panel gives -300, so the view ends 300 pixels short of the trailing edge; no panel
// gives 0 and the full width.
TEST_F(MeetingTitleTest, TheWaitingViewMakesRoomForTheMemberPanelOnlyInAWindow) {
  view->meetingMemberViewController->addToView(view);
  view->disPlaySuperLargeWaitingView(true);
  EXPECT_EQ(view->superLargeStaticViewTrailingConstraint.constant, -300);
  EXPECT_EQ(view->superLargeStaticView->width(), view->width() - 300);
  view->disPlaySuperLargeWaitingView(false);
  EXPECT_TRUE(view->superLargeStaticView->isHidden());

  // In full screen the constant stays what it was.
  view->meetingMemberViewController->removeFromSuperview();
  // The panel is already gone here, so a recalculation would give 0; the -300 that remains shows
  // that full screen skips it. Once the flag is cleared, the next display call brings the constant
  // to 0.
  view->isFullScreen = true;
  view->disPlaySuperLargeWaitingView(true);
  EXPECT_EQ(view->superLargeStaticViewTrailingConstraint.constant, -300);
  view->isFullScreen = false;
  view->disPlaySuperLargeWaitingView(true);
  EXPECT_EQ(view->superLargeStaticViewTrailingConstraint.constant, 0);
  EXPECT_EQ(view->superLargeStaticView->width(), view->width());
}

TEST_F(MeetingTitleTest, TheMemberCountReportShowsOrHidesTheWaitingViewOfAnAudienceMember) {
  // The setting is made through a static call, not on this test's model, so it is put back to 0 at
  // the end of the body.
  orb::OrbModel::setRegisterProtocol(2);
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsbEnableAudience(true);
  detail->setIsAudience(true);
  detail->setTotalMemberNum(30);
  SetTitleMembers(0);
  // The same report is raised twice with the same arguments. What differs is the member list
  // behind it, so the view has to look at the list anew each time: empty shows the waiting view,
  // two members hide it.
  model->meetingInfoUpdateBlock_.raise(false, true, false, false);
  drain();
  EXPECT_FALSE(view->superLargeStaticView->isHidden());
  SetTitleMembers(2);
  model->meetingInfoUpdateBlock_.raise(false, true, false, false);
  drain();
  EXPECT_TRUE(view->superLargeStaticView->isHidden());
  // The report refreshes the title too. No name or number was set, which leaves the empty
  // brackets, and the viewers are 30 - 2 = 28.
  EXPECT_EQ(Title(), QStringLiteral("[超大方]()  互动方2  观看方28"));
  orb::OrbModel::setRegisterProtocol(0);
}

// ---- the manager role

TEST_F(MeetingTitleTest, LosingTheRoleRejectsWhatWaitsAndHidesTheRecordingStatus) {
  {
    // The guard has a scope of its own so that the mutex is free again before the view is called.
    // Held across that call, it could block any handler that takes the same mutex.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    for (auto* list : {&model->applySpeakMemberArray_, &model->applyChairMemberArray_}) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setName(std::string("waiting"));
      list->push_back(m);
    }
  }
  // A recording's badge shown; the member panel in the manager's look.
  orbui::RecStatusViewController* badge = view->recStatusViewController;
  ASSERT_NE(badge, nullptr);
  // The badge, like the three buttons below, is first brought into the state that losing the role
  // must undo. Otherwise the later checks could pass without anything having happened.
  badge->startRecordWithResult(true);
  ASSERT_TRUE(badge->recordIsWorking());
  orbui::MeetingMemberViewController* members = view->meetingMemberViewController;
  ASSERT_NE(members, nullptr);
  members->setAllMuteButton->show();
  members->waterMarkButton->show();
  members->applyManagerButton->hide();
  // The two panels open, each over a host of its own.
  QPointer<QWidget> speakHost = new QWidget();
  QPointer<QWidget> chairHost = new QWidget();
  view->approveSpeakerViewController->addToView(speakHost);
  view->approveManagerViewController->addToView(chairHost);
  // The model loses the role first and the view is told afterwards, so both agree while the change
  // is handled.
  model->meetingDetailData()->setIsManager(false);
  // Well past the first seconds, in which a gained role goes without a notice. The empty toast
  // below therefore shows that losing the role is silent in itself, not merely too early.
  view->meetingTimeCount = 30;
  view->videoDetailDataChangeIsManagerChange(false);
  drain();
  EXPECT_FALSE(view->approveSpeakerViewController->isViewInSuperview());
  EXPECT_FALSE(view->approveManagerViewController->isViewInSuperview());
  {
    // The open panels empty the lists when they reject, so nothing that waited for the former
    // manager's answer is left behind.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    EXPECT_TRUE(model->applySpeakMemberArray_.empty());
    EXPECT_TRUE(model->applyChairMemberArray_.empty());
  }
  // The badge hidden, the member panel in a participant's look.
  EXPECT_FALSE(badge->recordIsWorking());
  EXPECT_FALSE(badge->isTicking());
  EXPECT_FALSE(badge->isViewInSuperview());
  EXPECT_TRUE(members->setAllMuteButton->isHidden());
  EXPECT_TRUE(members->waterMarkButton->isHidden());
  EXPECT_FALSE(members->applyManagerButton->isHidden());
  EXPECT_EQ(ToastText(), QString());
  ASSERT_NE(view->meetingTabbarViewController, nullptr);
  EXPECT_EQ(view->meetingTabbarViewController->meetingMemberButtonLabel->text(), QStringLiteral("与会方(1)"));
  // The hosts have no parent, so the test deletes them. The panels are expected to have left them
  // by now; a QWidget deletes its children with it. QPointer turns null if a host was destroyed
  // earlier, and deleting null does nothing.
  delete speakHost.data();
  delete chairHost.data();
}

// The counterpart of the test above: neither approval panel is opened, and the waiting entry
// survives the loss of the role. Rejecting is thus tied to a panel being open, not to the list
// having entries.
TEST_F(MeetingTitleTest, ClosedPanelsAreNotAskedToReject) {
  model->meetingDetailData()->setIsManager(false);
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->applySpeakMemberArray_.push_back(std::make_shared<orb::MeetingMemberData>());
  }
  view->videoDetailDataChangeIsManagerChange(false);
  // Taken after the view call has returned, and released when the body ends, before TearDown()
  // runs. The entry is cleared by hand since nothing else removed it.
  std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
  EXPECT_EQ(model->applySpeakMemberArray_.size(), 1u);
  model->applySpeakMemberArray_.clear();
}

// The chair as an RTC platform grants it, fed through the client API as
// the stack delivers it: the answer to the request, then the next poll's
// conference information naming this terminal chair (no simple information
// follows). The open participant panel turns to the chair's, the request's
// wait ends, and the notice says so.
TEST_F(MeetingTitleTest, AChairGrantedInThePolledInformationTurnsTheOpenPanelAndIsNoticed) {
  orb::OrbModel::setRegisterProtocol(2);
  // This pair is repeated by the chairman entry delivered below. The match is what makes this
  // terminal the chair; another pair there would name somebody else.
  Feed(2049, TMtId_Api{1, 1});
  SetMeetingMembers(2, 1, 1, 1);
  // Past the first three seconds of the meeting, so the notice of the gained role is allowed to
  // appear.
  view->meetingTimeCount = 10;
  view->meetingMemberButtonClicked();
  drain();
  orbui::MeetingMemberViewController* panel = view->meetingMemberViewController;
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(view->isMeetingMemberViewShow);
  ASSERT_TRUE(panel->applyManagerButton->isVisible());
  ASSERT_TRUE(orbuitest::clickWidget(panel->applyManagerButton));
  drain();
  // The click must have started a request, or the cleared flag and timer checked at the end would
  // prove nothing.
  ASSERT_TRUE(view->isApplyingManager);

  // The granted answer comes before the conference information, and both are handled under one
  // drain(). The checks therefore see the joint result and not the state between the two messages.
  Deliver(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf,
          {{"mt.TMtConfInfo", "conf_e164: \"7000\" chairman { mcu_id: 1 ter_id: 1 } audience_num: 2"}});
  drain();
  EXPECT_TRUE(model->meetingDetailData()->isManager());
  EXPECT_EQ(ToastText(), QStringLiteral("您已成为会议管理方"));
  EXPECT_FALSE(view->isApplyingManager);
  EXPECT_EQ(view->applyManagerTimer, nullptr);
  EXPECT_FALSE(panel->applyManagerButton->isVisible()) << "the panel stays a member's";
  EXPECT_TRUE(panel->setAllMuteButton->isVisible());
  ASSERT_NE(view->meetingTabbarViewController, nullptr);
  EXPECT_EQ(view->meetingTabbarViewController->meetingMemberButtonLabel->text(), QStringLiteral("与会方管理(2)"));
}

struct MeetingTitleGainCase {
  // seconds goes into the view's meetingTimeCount; an empty notice means that no toast is
  // expected.
  int seconds;
  const char* notice;
};

class MeetingTitleGainTest : public MeetingTitleTest, public ::testing::WithParamInterface<MeetingTitleGainCase> {};

TEST_P(MeetingTitleGainTest, GainingTheRoleEndsTheRequestAndNoticesItAfterTheFirstSeconds) {
  const MeetingTitleGainCase& c = GetParam();
  ASSERT_NE(view->meetingMemberViewController, nullptr);
  // A running request is set up by hand: button disabled, flag set, timer pending. The timer's
  // callback is empty and the clock is not advanced, so the request can only be ended by the
  // gained role.
  view->meetingMemberViewController->applyManagerButton->setEnabled(false);
  view->isApplyingManager = true;
  view->applyManagerTimer = orb::MainTimer::once(std::chrono::milliseconds(60'000), [] {});
  view->meetingTimeCount = c.seconds;
  // The block's arguments do not name the new role in words, so the model's flag is set before the
  // raise for the handler to find.
  model->meetingDetailData()->setIsManager(true);
  model->meetingDetailDataChangeBlock_.raise(0, 0, true);
  drain();
  EXPECT_FALSE(view->isApplyingManager);
  EXPECT_EQ(view->applyManagerTimer, nullptr);
  EXPECT_EQ(ToastText(), QString::fromUtf8(c.notice));
  EXPECT_TRUE(view->meetingMemberViewController->applyManagerButtonIsEnable());
  ASSERT_NE(view->meetingTabbarViewController, nullptr);
  EXPECT_EQ(view->meetingTabbarViewController->meetingMemberButtonLabel->text(), QStringLiteral("与会方管理(1)"));
}

// The two rows are the boundary: at 2 seconds there is no notice, at 3 there is. Everything else
// in the test holds for both, so the request ends and the button is enabled again even when the
// notice is left out.
INSTANTIATE_TEST_SUITE_P(Seconds, MeetingTitleGainTest,
                         ::testing::Values(MeetingTitleGainCase{2, ""}, MeetingTitleGainCase{3, "您已成为会议管理方"}));

// ---- the panel's lists

TEST_F(MeetingTitleTest, TheNotInMeetingListAndTheConferenceInformationReachTheMemberPanel) {
  orbui::MeetingMemberViewController* members = view->meetingMemberViewController;
  ASSERT_NE(members, nullptr);
  // The chair's panel on the not-joined tab, an invitee being called.
  model->meetingDetailData()->setIsManager(true);
  // Both buttons start as the reverse of what the not-joined tab shows, so that the checks after
  // the first report see a real change.
  members->meetingMemberTabOn = false;
  members->callAllMemberButton->hide();
  members->setAllMuteButton->show();
  auto invitee = std::make_shared<orb::MemberDetailData>();
  invitee->setIsCalling(true);
  members->notMeetingMemberArray = {invitee};
  // The list changed: the not-joined tab is shown again.
  model->meetingChairInviteFailedBlock_.raise(true);
  drain();
  EXPECT_FALSE(members->callAllMemberButton->isHidden());
  EXPECT_TRUE(members->setAllMuteButton->isHidden());
  EXPECT_TRUE(invitee->isCalling());
  // The invitees' status: five seconds later the call counts as refused.
  model->meetingChairInviteFailedBlock_.raise(false);
  drain();
  advance(4'999);
  EXPECT_TRUE(invitee->isCalling());
  advance(1);
  EXPECT_FALSE(invitee->isCalling());
  EXPECT_TRUE(invitee->isRejectCall());
  members->meetingMemberTabOn = true;
  model->meetingDetailData()->setIsManager(false);

  // The conference's information refreshes the list only while the panel shows.
  SetTitleMembers(3);
  // The panel's own list and count are emptied while the model holds three members, so a 3 found
  // later can only have been copied by the refresh.
  members->meetingMemberArray.clear();
  members->meetingMemberCount = 0;
  // Only the view's flag is switched; the panel itself is not opened. With false the call leaves
  // the list empty and the count 0, with true the same call brings in all three members. The flag
  // is lowered again before the last checks so that the teardown does not find a panel marked as
  // shown.
  view->isMeetingMemberViewShow = false;
  view->videoMeetingConfinfoChanged();
  EXPECT_TRUE(members->meetingMemberArray.empty());
  EXPECT_EQ(members->meetingMemberCount, 0);
  view->isMeetingMemberViewShow = true;
  view->videoMeetingConfinfoChanged();
  view->isMeetingMemberViewShow = false;
  EXPECT_EQ(members->meetingMemberArray.size(), 3u);
  EXPECT_EQ(members->meetingMemberCount, 3);
}

}  // namespace meeting_title_test
