// The booked meeting's details page on the real AgendaDetailModel over the
// fake adapters: the details answer (4169) and the join link (4159) fed by
// number, the platform time as "now" (times at +08:00), the start buttons by
// organizer, state and time with the recheck when the early start opens
// (manual clock), the header's time texts, the rows with their folds,
// heights and copies, edit, cancel and the platform-version rule.
#include <gtest/gtest.h>

#include <QTest>
#include <QApplication>

#include <QAccessible>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "geometry_faults.h"
#include "golden.h"
#include "keyboard_controls.h"
#include "magdetail_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailcell.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"
#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "schedule_fixture.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"
#include "meetingpanels/meetingsharingviewcontroller.h"

namespace magdetailtest {

using orbui::AgendaDetailTableCellView;
using orbui::AgendaDetailViewController;
using orbui::MasterViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;
using orbuitest::ToastText;
using orbuitest::clickWidget;

using magdetailfixture::Booking;
using magdetailfixture::Conference;
using magdetailfixture::kEndText;
using magdetailfixture::kLink;
using magdetailfixture::kOtherNiid;
using magdetailfixture::kPassword;
using magdetailfixture::kStart;
using magdetailfixture::kStartText;
using magdetailfixture::kUserE164;
using magdetailfixture::kUserNiid;

class MagDetailPageTest : public magdetailfixture::MagDetailPageFixture {};

// ---- the buttons

TEST_F(MagDetailPageTest, StartButtonsByOrganizerAndPlatformTime) {
  struct Case {
    const char* name;
    const char* organizer;
    uint32_t now;
    bool enabled;
    const char* title;
    bool organizerView;
  };
  const Case cases[] = {
      {"another's at 09:00", kOtherNiid, kStart - 3600, false, "09:30提前召开", false},
      {"another's at 09:30:00", kOtherNiid, kStart - 1800, true, "马上召开", false},
      {"another's at 10:05", kOtherNiid, kStart + 300, true, "加入会议", false},
      {"the user's at 09:00", kUserNiid, kStart - 3600, true, "马上召开", true},
      {"the user's by number at 09:00", kUserE164, kStart - 3600, true, "马上召开", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Booking b;
    b.organizerNiid = c.organizer;
    ASSERT_NO_FATAL_FAILURE(Open(b, c.now));
    EXPECT_TRUE(DetailShown());
    // isVisibleTo(page) tells whether the widget would show with the page, so the check depends on
    // the button views alone and not on the windows around them.
    EXPECT_EQ(page->organizerButtonView->isVisibleTo(page), c.organizerView);
    EXPECT_EQ(page->agendaMeetingButton->isVisibleTo(page), !c.organizerView);
    if (c.organizerView) {
      EXPECT_EQ(page->organizerMeetingButton->text(), QString::fromUtf8(c.title));
    } else {
      EXPECT_EQ(page->agendaMeetingButton->text(), QString::fromUtf8(c.title));
      EXPECT_EQ(page->agendaMeetingButton->isEnabled(), c.enabled);
    }
    EXPECT_EQ(page->meetingAgendaStatusLabel->text(), QStringLiteral("未开始"));
    // The page is one shared instance; closing it puts the list in front again before the next
    // case opens.
    page->closeViewButtonClicked();
    drain();
  }
}

// Escape leaves the details as the close button does: the list is back,
// and so is the keyboard (the page had it while it showed).
TEST_F(MagDetailPageTest, EscapeClosesThePageAndTheListHasTheKeyboardAgain) {
  namespace kc = orbuitest::keyboardcontrols;
  // The window must be active before the page opens, otherwise there is no focus widget for the
  // check below.
  ASSERT_TRUE(kc::ActivateForKeys(main));
  Booking b;
  b.organizerNiid = kOtherNiid;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  ASSERT_TRUE(DetailShown());
  EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << "the page shows without the keyboard";
  // The key goes to the main window, as a real one would, so the test also covers its way to the
  // page that has the focus.
  kc::KeyTo(main, Qt::Key_Escape);
  drain();
  EXPECT_FALSE(DetailShown());
  EXPECT_FALSE(master->meetingAgendaView->isHidden());
}

// The machine clock does not count while the platform gives its time: a
// machine far ahead does not open the early start.
TEST_F(MagDetailPageTest, NowIsThePlatformsTime) {
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  // The machine's clock is years past the start; the platform's is not.
  EXPECT_FALSE(page->agendaMeetingButton->isEnabled());
  EXPECT_EQ(page->agendaMeetingButton->text(), QStringLiteral("09:30提前召开"));
  EXPECT_EQ(page->agendaMeetingButton->accessibleDescription(), QStringLiteral("最早可提前30分钟召开会议"));
}

TEST_F(MagDetailPageTest, AnUnreadableStartKeepsAnothersButtonDisabled) {
  Booking b;
  // There is no T and no offset, so the instant cannot be known. The platform time is set to
  // 12:00, two hours after the written start, so an enabled button would mean that the text had
  // been read after all.
  b.start = "2023-05-07 10:00:00";
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart + 7200));
  EXPECT_FALSE(page->agendaMeetingButton->isEnabled());
  // Without a known start there is no moment to wait for.
  EXPECT_FALSE(page->isStartRecheckPending());
  // Clicking it anyway (through the accessibility tree) asks nothing.
  page->agendaMeetingButtonClicked();
  drain();
  EXPECT_EQ(orbui::NDAlertViewController::shownCount(), 0);
}

// From 09:00 to 09:30 is 1800 seconds, or 1,800,000 ms on the manual clock. One millisecond less
// must leave the button off and the last one must turn it on, with nothing but the pending recheck
// to cause the change.
TEST_F(MagDetailPageTest, TheButtonOpensWhenTheEarlyStartDoes) {
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  ASSERT_FALSE(page->agendaMeetingButton->isEnabled());
  ASSERT_TRUE(page->isStartRecheckPending());
  advance(1800 * 1000 - 1);
  drain();
  EXPECT_FALSE(page->agendaMeetingButton->isEnabled());
  advance(1);
  drain();
  EXPECT_TRUE(page->agendaMeetingButton->isEnabled());
  EXPECT_EQ(page->agendaMeetingButton->text(), QStringLiteral("马上召开"));
  // The recheck has done its work and is not armed again.
  EXPECT_FALSE(page->isStartRecheckPending());
  // Closing stops a waiting recheck.
  page->closeViewButtonClicked();
  // Opened a second time because the first recheck has fired; this one is still waiting when the
  // page closes. Left pending, it would fire for a page that no longer shows its booking.
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  ASSERT_TRUE(page->isStartRecheckPending());
  page->closeViewButtonClicked();
  EXPECT_FALSE(page->isStartRecheckPending());
}

TEST_F(MagDetailPageTest, StartEarlyAsksThenStartsTheBooking) {
  Booking b;
  b.organizerNiid = kUserNiid;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  // Opening has posted requests of its own; from here the counts cover the two clicks.
  ClearPosted();
  // The answer is put in place before the click that raises the question. It serves one question,
  // so the second click sets its own.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kCancel);
  ASSERT_TRUE(clickWidget(page->organizerMeetingButton));
  drain();
  EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("是否提前召开预约会议"));
  EXPECT_TRUE(DetailShown());
  // Cancelling must leave no trace: no request is sent and the page stays.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  // Confirmed: the booking starts, the calling window comes, the page goes.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
  ASSERT_TRUE(clickWidget(page->organizerMeetingButton));
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 1u);
  // The id of the started booking is kept in OrbModel; TearDown clears it.
  EXPECT_EQ(orb::OrbModel::getMeetingAgendaId(), "m-1");
  EXPECT_TRUE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
  EXPECT_FALSE(DetailShown());
  // One for both clicks together, so the cancelled one has not handed over any configuration.
  EXPECT_EQ(rtcConfigs, 1);
}

TEST_F(MagDetailPageTest, BackToTheMeetingTheUserIsIn) {
  orb::OrbModel::setIsInMeeting(true);
  // The page recognises the user's meeting by its number, so this must equal Booking's default
  // confId. With another number the same click is refused, as ClickRefusals shows.
  orb::OrbModel::getOngoingMeetingDetailData()->setE164("0001234");
  Booking b;
  b.state = 2;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart + 60));
  EXPECT_EQ(page->agendaMeetingButton->text(), QStringLiteral("返回会议"));
  EXPECT_FALSE(page->organizerButtonView->isVisibleTo(page));
  EXPECT_EQ(page->meetingAgendaStatusLabel->text(), QStringLiteral("进行中"));
  ASSERT_TRUE(clickWidget(page->agendaMeetingButton));
  drain();
  EXPECT_TRUE(OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->isVisible());
  EXPECT_FALSE(DetailShown());
  // Leaving for the meeting also drops the loaded details, so no old booking stays in the model.
  EXPECT_FALSE(page->agendaDetailModel()->meetingAgendaDetailData());
}

// While the user shares that meeting, its sharing toolbar comes back instead
// (the main window goes).
TEST_F(MagDetailPageTest, BackToTheMeetingWhileSharing) {
  orb::OrbModel::setIsInMeeting(true);
  orb::OrbModel::getOngoingMeetingDetailData()->setE164("0001234");
  orb::OrbModel::getOngoingMeetingDetailData()->setIsSharing(true);
  Booking b;
  b.state = 2;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart + 60));
  // The sharing toolbar's title hidden, its auto-hide pending.
  orbui::MeetingSharingViewController* sharingBar = orbui::MeetingSharingViewController::shareInstance();
  // Both states are set up beforehand so that the click has something to undo. With the title
  // showing and no timer running, the checks below would pass without the page doing anything.
  sharingBar->hideTabBar();
  sharingBar->updateTime();
  ASSERT_TRUE(sharingBar->hasAutoHideTimer());
  ASSERT_TRUE(clickWidget(page->agendaMeetingButton));
  drain();
  // Reset here because TearDown clears the ongoing meeting's number but not its sharing flag.
  orb::OrbModel::getOngoingMeetingDetailData()->setIsSharing(false);
  // The title back, the auto-hide cancelled.
  EXPECT_FALSE(sharingBar->isTabBarHidden());
  EXPECT_FALSE(sharingBar->hasAutoHideTimer());
  // The page's window is the main window. It goes and the meeting window does not come up, which
  // sets this way back apart from the one without sharing.
  EXPECT_FALSE(page->window()->isVisible());
  EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->isVisible());
}

TEST_F(MagDetailPageTest, JoiningARunningMeeting) {
  Booking b;
  b.state = 2;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart + 60));
  // Running needs both the state 2 and a time before the end: here it is 10:01 and the end is
  // 11:00.
  ASSERT_TRUE(page->agendaDetailModel()->isRealInMeeting());
  EXPECT_EQ(page->agendaMeetingButton->text(), QStringLiteral("加入会议"));
  EXPECT_EQ(page->meetingAgendaStatusLabel->text(), QStringLiteral("进行中"));
  ASSERT_TRUE(clickWidget(page->agendaMeetingButton));
  drain();
  // No question: the calling window comes at once and the page goes.
  EXPECT_EQ(orbui::NDAlertViewController::shownCount(), 0);
  EXPECT_TRUE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
  EXPECT_EQ(rtcConfigs, 1);
  EXPECT_FALSE(DetailShown());
  // A started meeting whose time is over is not running.
  page->closeViewButtonClicked();
  // The end is now 10:30 and the platform time 11:00. The state is still 2, but the time decides,
  // and the page falls back to the label for a meeting that has not started.
  b.end = "2023-05-07T10:30:00+08:00";
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart + 3600));
  EXPECT_FALSE(page->agendaDetailModel()->isRealInMeeting());
  EXPECT_EQ(page->meetingAgendaStatusLabel->text(), QStringLiteral("未开始"));
}

// Several reasons can hold at once, and the cases fix which one is told. The booking of the second
// case has ended too, yet the missing network is named; in the last case the user is in a meeting
// as well, yet the incoming call is named. Changing the order of the checks in the page changes
// these messages.
TEST_F(MagDetailPageTest, ClickRefusals) {
  struct Case {
    const char* name;
    int32_t state;
    bool network, inAnother, incoming;
    const char* title;
    const char* message;
  };
  const Case cases[] = {
      {"ended", 3, true, false, false, "加入会议", "会议已结束"},
      {"no network", 3, false, false, false, "加入会议", "网络异常，请检查网络设置。"},
      {"in another meeting", 2, true, true, false, "加入会议", "当前正在会议中，请退出会议后再试"},
      {"a call coming in", 2, true, true, true, "加入会议", "当前已有一路通话"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Booking b;
    b.state = c.state;
    ASSERT_NO_FATAL_FAILURE(Open(b, kStart + 60));
    EXPECT_EQ(page->agendaMeetingButton->text(), QString::fromUtf8(c.title));
    // The obstacles are set up after the page has opened, so they meet the click and not the
    // loading.
    orb::NetworkStatesUtil::setReachabilityMonitor(
        [ok = c.network] { return ok ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable; });
    orb::OrbModel::setIsInMeeting(c.inAnother);
    // Differs from the booking's number, so this is another meeting and the click must not lead
    // back into it.
    orb::OrbModel::getOngoingMeetingDetailData()->setE164("0009999");
    orb::OrbModel::setIsMeetingInComing(c.incoming);
    ASSERT_TRUE(clickWidget(page->agendaMeetingButton));
    drain();
    EXPECT_EQ(ToastText(), QString::fromUtf8(c.message));
    EXPECT_TRUE(DetailShown());
    // Undone before the next case, whose opening needs a normal state again.
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    page->closeViewButtonClicked();
    drain();
  }
}

// ---- the header

TEST_F(MagDetailPageTest, HeaderTimes) {
  struct Case {
    const char* start;
    const char* end;
    bool combined;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {kStartText, kEndText, false, "5月7日 周日", "10:00-11:00"},
      {"2023-05-07T22:00:00+08:00", "2023-05-08T01:00:00+08:00", true, "", "5月7日 22:00-5月8日 01:00"},
      {"2023-05-07T22:00:00+08:00", "", false, "5月7日 周日", "22:00-手动结束"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Booking b;
    b.start = c.start;
    b.end = c.end;
    // 08:00, before every start in the table.
    ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 7200));
    EXPECT_EQ(page->meetingAgendaDateAndTimeLabel->isVisibleTo(page), c.combined);
    EXPECT_EQ(page->meetingAgendaDateLabel->isVisibleTo(page), !c.combined);
    EXPECT_EQ(page->meetingAgendaTimeLabel->isVisibleTo(page), !c.combined);
    if (c.combined) {
      EXPECT_EQ(page->meetingAgendaDateAndTimeLabel->text(), QString::fromUtf8(c.time));
    } else {
      EXPECT_EQ(page->meetingAgendaDateLabel->text(), QString::fromUtf8(c.date));
      EXPECT_EQ(page->meetingAgendaTimeLabel->text(), QString::fromUtf8(c.time));
    }
    page->closeViewButtonClicked();
    drain();
  }
}

TEST_F(MagDetailPageTest, AudienceMeetingHeader) {
  Booking b;
  b.audience = true;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  EXPECT_EQ(page->agendaNameLabel->text(), QStringLiteral("[超大方]周会"));
  // The subject is text typed by a user; as plain text any markup in it shows as characters and is
  // not rendered.
  EXPECT_EQ(page->agendaNameLabel->textFormat(), Qt::PlainText);
  // The same row is called 与会方 for an ordinary meeting.
  EXPECT_EQ(Cell(2)->titleLabel->text(), QStringLiteral("互动方"));
}

// Open() always answers with success, so the steps are written out here.
TEST_F(MagDetailPageTest, AFailedLoadLeavesTheListInFront) {
  LoginPlatform(kStart);
  auto listed = std::make_shared<orb::MeetingAgendaData>();
  listed->setMeetingID("m-9");
  listed->setSubject("周会");
  listed->setIsVideoMeeting(true);
  page->initWithAgendaMeetingIdByNewInterface(*listed);
  drain();
  // The answer carries complete details next to the error code. The code decides: the page must
  // not show the details.
  Feed(4169, orbagendatest::RestError(20001), *Conference(Booking{}));
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("详情查询失败，请稍后再试"));
  EXPECT_FALSE(DetailShown());
}

TEST_F(MagDetailPageTest, EditButtonByPlatformVersion) {
  // Created before the first opening so that the log covers every case; it is stopped before its
  // text is read.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "magdetail_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  struct Case {
    const char* version;
    const char* organizer;
    int32_t state;
    bool shown;
  };
  // The button needs all three: a recent enough platform, the user as organizer and a meeting that
  // has not started. Each of the last three cases breaks one of them and leaves the other two as
  // they are.
  const Case cases[] = {
      {"8.0.0.4.0", kUserNiid, 1, true},
      {"8.0.0.4.0", kOtherNiid, 1, false},
      {"8.0.0.4.0", kUserNiid, 2, false},
      {"7.5.0.0", kUserNiid, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    orb::OrbModel::setPlatformVersion(c.version);
    Booking b;
    b.organizerNiid = c.organizer;
    b.state = c.state;
    ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
    EXPECT_EQ(page->editMeetingButton->isVisibleTo(page), c.shown);
    EXPECT_TRUE(page->shareMeetingButton->isVisibleTo(page));
    page->closeViewButtonClicked();
    drain();
  }
  log.Stop();
  EXPECT_NE(log.Text().find("AgendaDetailViewController:platformVersionString=7.5.0.0"), std::string::npos);
  // The details contain the password in every case, so writing the whole answer to the log would
  // be caught here.
  EXPECT_EQ(log.Text().find(kPassword), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
  EXPECT_EQ(page->editMeetingButton->toolTip(), QStringLiteral("编辑会议"));
  EXPECT_EQ(page->shareMeetingButton->toolTip(), QStringLiteral("复制会议信息"));
}

// ---- edit and cancel

TEST_F(MagDetailPageTest, EditFromTheListOpensTheFormWithoutThePage) {
  Booking b;
  b.organizerNiid = kUserNiid;
  // Must be set before the details arrive, since it decides whether their arrival opens the form
  // or the page.
  page->setIsMeetingAgendaEditButton(true);
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600, false));
  auto* form = OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
  EXPECT_EQ(form->parentWidget(), master);
  EXPECT_FALSE(DetailShown());
  // The form's edit succeeds: it goes, the page closes.
  form->show();
  // The model keeps the callback for the edit's result. Taking it from there lets the test report
  // a result without sending an edit.
  auto block = page->agendaDetailModel()->modifyMeetingAgendaBlock();
  ASSERT_TRUE(block);
  // Called from another thread, so the callback has to hand its work over to the GUI thread. The
  // join ends the call and drain() then runs what it queued; checking before drain() would be too
  // early.
  std::thread([&] { block(true); }).join();
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("编辑会议成功"));
  EXPECT_EQ(form->parentWidget(), nullptr);
  // The flag serves one opening. Left set, the user's next booking would open the form and not its
  // page.
  EXPECT_FALSE(page->isMeetingAgendaEditButton());
  // Another's meeting with the flag set shows the page as usual.
  page->setIsMeetingAgendaEditButton(true);
  b.organizerNiid = kOtherNiid;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  EXPECT_TRUE(DetailShown());
  EXPECT_EQ(form->parentWidget(), nullptr);
}

TEST_F(MagDetailPageTest, AFailedEditKeepsTheForm) {
  Booking b;
  b.organizerNiid = kUserNiid;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  ASSERT_TRUE(clickWidget(page->editMeetingButton));
  drain();
  auto* form = OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
  ASSERT_EQ(form->parentWidget(), master);
  // The same callback as in the successful edit, now with false: the form stays attached, so what
  // was typed in it is not lost, and the page behind it stays as well.
  auto block = page->agendaDetailModel()->modifyMeetingAgendaBlock();
  std::thread([&] { block(false); }).join();
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("编辑会议失败"));
  EXPECT_EQ(form->parentWidget(), master);
  EXPECT_TRUE(DetailShown());
}

TEST_F(MagDetailPageTest, CancelAndItsAnswers) {
  struct Case {
    const char* name;
    uint32_t error;
    const char* message;
    bool closes;
  };
  // A known code has a message of its own, an unknown one falls back to the general text, and both
  // leave the page open so the user can try again. Success closes it.
  const Case cases[] = {
      {"known code", 24001, "预约会议不存在", false},
      {"unknown code", 29999, "会议删除失败", false},
      {"success", 1000, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Booking b;
    b.organizerNiid = kUserNiid;
    ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
    ClearPosted();
    // The request goes out once the question is confirmed, so the answer is set before the click.
    orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
    ASSERT_TRUE(clickWidget(page->organizerCancelButton));
    drain();
    EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("确定要取消预约会议吗？"));
    auto body = Take<mt::TString>(ev::Ev_MT_BLL_RestDeleteBookConference_Req);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->value(), "m-1");
    Feed(4168, orbagendatest::RestError(c.error));
    drain();
    EXPECT_EQ(DetailShown(), !c.closes);
    // Success has no message in the table, so no toast is compared for it.
    if (*c.message) {
      EXPECT_EQ(ToastText(), QString::fromUtf8(c.message));
    }
    page->closeViewButtonClicked();
    // The notice is taken away so that the next case cannot read this one's text.
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    drain();
  }
}

// ---- the rows

TEST_F(MagDetailPageTest, TheCopyButtonStandsAfterALongMeetingNumberNotOverIt) {
  Booking b;
  b.confId = "888812345678";
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  orbui::AgendaDetailTableCellView* number = Cell(0);
  ASSERT_EQ(number->detailLabel->text(), QStringLiteral("888812345678"));
  ASSERT_TRUE(number->numberCopyButton->isVisibleTo(number));
  // The label can be wider than its text, so the text's right edge is the label's x plus the width
  // of the characters. Comparing with the label's own edge would not tell whether the button
  // covers digits.
  const int textRight = number->detailLabel->x() +
                        number->detailLabel->fontMetrics().horizontalAdvance(number->detailLabel->text());
  EXPECT_GT(number->numberCopyButton->x(), textRight);
  EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(number)), "");
}

TEST_F(MagDetailPageTest, RowsOfAVideoMeeting) {
  Booking b;
  b.rooms = {"A101", "B202"};
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  // Checked as fatal, because the cells of all seven rows are used below.
  ASSERT_EQ(page->numberOfRowsInTableView(), 7);
  const char* titles[] = {"会议号码", "发起方", "与会方", "会议地址", "会议密码", "会议链接", "会议概要"};
  for (int row = 0; row < 7; ++row) EXPECT_EQ(Cell(row)->titleLabel->text(), QString::fromUtf8(titles[row]));
  EXPECT_EQ(Cell(0)->detailLabel->text(), QStringLiteral("0001234"));
  EXPECT_EQ(Cell(0)->numberCopyButtonLeadingConstraint, 60);
  EXPECT_EQ(Cell(1)->detailLabel->text(), QStringLiteral("王五"));
  EXPECT_EQ(Cell(2)->detailLabel->text(), QStringLiteral("张三、李四 共2人"));
  // Two names fit in the row, so there is nothing to unfold.
  EXPECT_FALSE(Cell(2)->displayStringButton->isVisibleTo(Cell(2)));
  EXPECT_EQ(Cell(3)->detailLabel->text(), QStringLiteral("A101,B202"));
  EXPECT_EQ(Cell(5)->detailLabel->text(), QString::fromUtf8(kLink));
  EXPECT_EQ(Cell(5)->detailLabelHeightConstraint, 36);
  EXPECT_TRUE(Cell(5)->shareLinkButton->isVisibleTo(Cell(5)));
  EXPECT_EQ(Cell(5)->shareLinkButton->text(), QStringLiteral("复制链接"));
  EXPECT_EQ(Cell(6)->detailLabel->text(), QStringLiteral("每周例会"));
  // A row with one line is 40 high, the link's row 76 because its button stands below the text,
  // and the summary's row is its measured text plus 23 of margin.
  const double heights[] = {40, 40, 40, 40, 40, 76, page->meetingBriefHeight() + 23};
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(page->heightOfRow(row), heights[row]) << row;
    // The measured height can have a fraction, while a widget's height is whole, so the fraction
    // is cut off before comparing.
    EXPECT_EQ(Cell(row)->height(), static_cast<int>(heights[row])) << row;
  }
  for (int row = 0; row < 7; ++row) EXPECT_EQ(Cell(row)->detailLabel->textFormat(), Qt::PlainText);
}

// A join link has no place to break but its slashes: its long run of hex
// digits would run past the row and lose its last characters. The whole
// link shows, each line within the row's width, the copy button below it.
class MagDetailLinkTest : public MagDetailPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MagDetailLinkTest, TheWholeLinkShowsWhateverItsLength) {
  const char* link = GetParam();
  Booking b;
  b.link = link;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  AgendaDetailTableCellView* cell = Cell(5);
  ASSERT_NE(cell, nullptr);
  QLabel* label = cell->detailLabel;
  QString shown = label->text();
  // With the line breaks taken out, the text must equal the link exactly: breaks may be put in,
  // but no character may be lost or replaced. remove() changes the copy, and the label's own text
  // is split afterwards.
  EXPECT_EQ(shown.remove(QLatin1Char('\n')), QString::fromUtf8(link));
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width()) << line.toStdString();
  }
  // The label must be high enough for all of its lines, or the last ones would be cut off even
  // though each fits in width.
  EXPECT_GE(label->height(), static_cast<int>(lines.size()) * label->fontMetrics().lineSpacing());
  EXPECT_GE(cell->shareLinkButton->y(), label->geometry().bottom());
  EXPECT_LE(cell->shareLinkButton->geometry().bottom(), cell->height());
  // The height the page reports for the row must follow the cell's, or a long link would overlap
  // the next row.
  EXPECT_EQ(page->heightOfRow(5), cell->height());
}

// A short link, one that ends in a long run of hex digits, and a much longer one with a query. The
// third value is a single string written as two adjacent literals.
INSTANTIATE_TEST_SUITE_P(
    Links, MagDetailLinkTest,
    ::testing::Values("https://m.example/j/1", "https://meet.example/j/5c0e7a1d9b3f4e230000000000000002",
                      "https://meet.example.org/join/5c0e7a1d9b3f4e2300000000000000025c0e7a1d9b3f4e23000000000000000"
                      "2?token=5c0e7a1d9b3f4e230000000000000002"));

TEST_F(MagDetailPageTest, RowsWithoutDataShowNone) {
  Booking b;
  b.members.clear();
  b.password.clear();
  b.brief.clear();
  // No link answer is fed, so the link's row is empty as well; rooms are empty by default.
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600, false));
  for (int row : {2, 3, 4, 5, 6}) EXPECT_EQ(Cell(row)->detailLabel->text(), QStringLiteral("无")) << row;
  EXPECT_FALSE(Cell(4)->passwordSecureLabel->isVisibleTo(Cell(4)));
  EXPECT_FALSE(Cell(4)->numberCopyButton->isVisibleTo(Cell(4)));
  // The link's row keeps its full height without a link, while the empty summary shrinks to a
  // plain row.
  EXPECT_EQ(page->heightOfRow(5), 76);
  EXPECT_EQ(page->heightOfRow(6), 40);
  EXPECT_FALSE(Cell(5)->shareLinkButton->isVisibleTo(Cell(5)));
}

TEST_F(MagDetailPageTest, AMeetingWithoutVideoHasThreeRows) {
  Booking b;
  b.video = false;
  b.members = {"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十", "冯十一", "陈十二", "褚十三"};
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  // Number, password, link and summary are gone, which moves the others up: the participants are
  // row 1 here and row 2 in a video meeting. Code that works with fixed row numbers has to respect
  // this.
  ASSERT_EQ(page->numberOfRowsInTableView(), 3);
  EXPECT_EQ(Cell(0)->titleLabel->text(), QStringLiteral("发起方"));
  EXPECT_EQ(Cell(1)->titleLabel->text(), QStringLiteral("与会方"));
  EXPECT_EQ(Cell(2)->titleLabel->text(), QStringLiteral("会议地址"));
  EXPECT_FALSE(page->shareMeetingButton->isVisibleTo(page));
  EXPECT_FALSE(page->editMeetingButton->isVisibleTo(page));
  EXPECT_TRUE(page->conferenceRoomView->isVisibleTo(page));
  ASSERT_TRUE(page->isDisplayCheckButton());
  // The tag tells the click handler which row the button belongs to, so it has to follow the
  // shifted numbering.
  EXPECT_EQ(Cell(1)->displayStringButton->property("tag").toInt(), 1);
  ASSERT_TRUE(clickWidget(Cell(1)->displayStringButton));
  drain();
  EXPECT_TRUE(page->isDisplayMeetingMemberName());
  // The unfolded height belongs to the participants' row, wherever it stands.
  EXPECT_EQ(page->heightOfRow(1), page->allMeetingMemberNameHeight() + 23);
}

TEST_F(MagDetailPageTest, LongParticipantListFoldsAndUnfolds) {
  Booking b;
  b.members = {"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十", "冯十一", "陈十二", "褚十三"};
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  ASSERT_TRUE(page->isDisplayCheckButton());
  AgendaDetailTableCellView* cell = Cell(2);
  EXPECT_TRUE(cell->displayStringButton->isVisibleTo(cell));
  EXPECT_EQ(cell->displayStringButton->text(), QStringLiteral("查看"));
  EXPECT_TRUE(cell->displayStringButton->font().underline());
  // While folded, two other labels share the row, one for the names and one for the count, so the
  // names can be cut short without losing the 等11人 at the end.
  EXPECT_FALSE(cell->detailLabel->isVisibleTo(cell));
  EXPECT_EQ(cell->memberNameLabel->text(), page->allMeetingMemberName());
  EXPECT_EQ(cell->memberCountLabel->text(), QStringLiteral("等11人"));
  EXPECT_EQ(page->heightOfRow(2), 40);
  ASSERT_TRUE(clickWidget(cell->displayStringButton));
  drain();
  // Fetched again after the click, because unfolding may have built the row anew.
  cell = Cell(2);
  EXPECT_EQ(cell->displayStringButton->text(), QStringLiteral("收起"));
  EXPECT_TRUE(cell->detailLabel->isVisibleTo(cell));
  EXPECT_EQ(cell->detailLabel->text(), page->allMeetingMemberCountName());
  EXPECT_EQ(cell->detailLabelHeightConstraint, page->allMeetingMemberNameHeight());
  // More than one line's height, so the names really have wrapped.
  EXPECT_GT(page->allMeetingMemberNameHeight(), 17);
  EXPECT_EQ(page->heightOfRow(2), page->allMeetingMemberNameHeight() + 23);
  EXPECT_EQ(cell->height(), static_cast<int>(page->allMeetingMemberNameHeight() + 23));
  // Closing resets the row state.
  page->closeViewButtonClicked();
  // The page is used again for the next booking; an unfolded row or old names would otherwise
  // appear there.
  EXPECT_FALSE(page->isDisplayMeetingMemberName());
  EXPECT_FALSE(page->isDisplayCheckButton());
  EXPECT_EQ(page->allMeetingMemberName(), QString());
  EXPECT_EQ(page->allMeetingMemberNameHeight(), 0);
}

TEST_F(MagDetailPageTest, LongSummaryFoldsToEighty) {
  Booking b;
  b.brief.clear();
  // Thirty repeats make a text well above the folded height of 80.
  for (int i = 0; i < 30; ++i) b.brief += "评审新版本的界面与交互；";
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  ASSERT_TRUE(page->isDisplayBriefButton());
  AgendaDetailTableCellView* cell = Cell(6);
  EXPECT_EQ(cell->displayStringButton->text(), QStringLiteral("展开"));
  EXPECT_EQ(cell->detailLabelHeightConstraint, 80);
  EXPECT_EQ(cell->displayStringButtonBottomConstraint, 10);
  // Folded, the row is 33 higher than its text, 80 + 33 = 113; unfolded, the difference is the
  // usual 23.
  EXPECT_EQ(page->heightOfRow(6), 113);
  ASSERT_TRUE(clickWidget(cell->displayStringButton));
  drain();
  cell = Cell(6);
  EXPECT_EQ(cell->displayStringButton->text(), QStringLiteral("收起"));
  EXPECT_EQ(cell->detailLabelHeightConstraint, page->meetingBriefHeight());
  EXPECT_EQ(page->heightOfRow(6), page->meetingBriefHeight() + 23);
}

// Participants that come after the link are measured again.
TEST_F(MagDetailPageTest, ParticipantsAfterTheLinkArePreparedAgain) {
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  // The names have been measured and joined once by now, so the test fails if the page keeps that
  // first result.
  ASSERT_EQ(page->allMeetingMemberCountName(), QStringLiteral("张三、李四 共2人"));
  // A copy of the model's list: the new participant counts once the list has been set again.
  auto people = page->agendaDetailModel()->participantsArray();
  auto extra = std::make_shared<orb::ParticipantData>();
  extra->setName("王五");
  people.push_back(extra);
  page->agendaDetailModel()->setParticipantsArray(people);
  auto block = page->agendaDetailModel()->agendaDetailUpdateBlock();
  ASSERT_TRUE(block);
  // The model reports from another thread, and the page prepares its rows again when drain()
  // delivers the report.
  std::thread([&] { block(true); }).join();
  drain();
  EXPECT_EQ(page->allMeetingMemberCountName(), QStringLiteral("张三、李四、王五 共3人"));
  EXPECT_EQ(Cell(2)->detailLabel->text(), QStringLiteral("张三、李四、王五 共3人"));
}

// ---- copies

TEST_F(MagDetailPageTest, PasswordOnlyThroughItsOwnCopyButton) {
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  AgendaDetailTableCellView* cell = Cell(4);
  // Hidden behind dots; the accessibility tree gets no text of it.
  EXPECT_TRUE(cell->passwordSecureLabel->isVisibleTo(cell));
  EXPECT_FALSE(cell->passwordLabel->isVisibleTo(cell));
  EXPECT_EQ(cell->passwordSecureLabel->echoMode(), QLineEdit::Password);
  // The label is empty and not merely hidden, because the text of a hidden label can still be read
  // from the widget.
  EXPECT_EQ(cell->passwordLabel->text(), QString());
  // The interface can be null, for example when accessibility is not built in, and then there is
  // nothing to check.
  if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(cell->passwordSecureLabel)) {
    EXPECT_FALSE(a->text(QAccessible::Value).contains(QString::fromUtf8(kPassword)));
    EXPECT_FALSE(a->text(QAccessible::Name).contains(QString::fromUtf8(kPassword)));
  }
  // Dots and plain text take the same width, so revealing the password does not move the button
  // next to it, which stands 34 beyond that width.
  EXPECT_EQ(cell->passwordSecureLabelWidthConstraint, cell->passwordLabelWidthConstraint);
  EXPECT_EQ(cell->numberCopyButtonLeadingConstraint, cell->passwordLabelWidthConstraint + 34);
  EXPECT_EQ(cell->numberCopyButton->property("tag").toInt(), 4);

  // Every other copy leaves the password out.
  ASSERT_TRUE(clickWidget(page->shareMeetingButton));
  // The shared text names the meeting, its time, number and link. It goes to other people, which
  // is why the password must not be in it.
  EXPECT_EQ(Clipboard(), QStringLiteral("会议名称 周会\n会议时间 05-07 10:00-05-07 11:00\n会议号码 0001234\n"
                                        "会议链接 https://meet.example/j/0001234\n"));
  EXPECT_EQ(ToastText(), QStringLiteral("会议信息已复制成功"));
  ASSERT_TRUE(clickWidget(Cell(0)->numberCopyButton));
  EXPECT_EQ(Clipboard(), QStringLiteral("0001234"));
  EXPECT_EQ(ToastText(), QStringLiteral("会议号码复制成功"));
  ASSERT_TRUE(clickWidget(Cell(5)->shareLinkButton));
  EXPECT_EQ(Clipboard(), QString::fromUtf8(kLink));
  EXPECT_EQ(ToastText(), QStringLiteral("会议链接复制成功"));
  // Revealing shows it in the cell only.
  ASSERT_TRUE(clickWidget(cell->passwordSecureButton));
  EXPECT_TRUE(cell->passwordLabel->isVisibleTo(cell));
  EXPECT_FALSE(cell->passwordSecureLabel->isVisibleTo(cell));
  EXPECT_EQ(cell->passwordLabel->text(), QString::fromUtf8(kPassword));
  // The clipboard still holds the link from the copy before.
  EXPECT_NE(Clipboard(), QString::fromUtf8(kPassword));
  ASSERT_TRUE(clickWidget(cell->passwordSecureButton));
  EXPECT_FALSE(cell->passwordLabel->isVisibleTo(cell));
  // Hiding the password again empties the label, as it was at the start.
  EXPECT_EQ(cell->passwordLabel->text(), QString());
  // Its own button copies it.
  ASSERT_TRUE(clickWidget(cell->numberCopyButton));
  EXPECT_EQ(Clipboard(), QString::fromUtf8(kPassword));
  EXPECT_EQ(ToastText(), QStringLiteral("会议密码复制成功"));
}

// The details' copy and show-password buttons take the keyboard by Tab,
// with the mark; Return presses them.
TEST_F(MagDetailPageTest, TheKeyboardCopiesTheNumberAndShowsThePassword) {
  namespace kc = orbuitest::keyboardcontrols;
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  QWidget* window = page->window();
  ASSERT_TRUE(kc::ActivateForKeys(window));
  kc::KeyTo(window, Qt::Key_F20);
  QPushButton* copyNumber = Cell(0)->numberCopyButton;
  // Tab is pressed up to 60 times, enough to pass the other controls of the window without looping
  // forever.
  ASSERT_TRUE(kc::TabOnto(window, copyNumber, 60)) << "Tab never reaches the number's 复制";
  kc::ExpectAKeyboardControl(copyNumber, QStringLiteral("复制"));
  kc::KeyTo(window, Qt::Key_Return);
  drain();
  EXPECT_EQ(Clipboard(), QStringLiteral("0001234")) << "Return on 复制 copied nothing";
  AgendaDetailTableCellView* password = Cell(4);
  // The notice of the copy came up: the keys go to the page's window again
  // (an offscreen window that shows takes the platform's focus).
  ASSERT_TRUE(kc::ActivateForKeys(window));
  // The notice must not have moved the focus inside the window, as the next Tab goes on from this
  // button.
  ASSERT_EQ(QApplication::focusWidget(), copyNumber);
  ASSERT_TRUE(kc::TabOnto(window, password->passwordSecureButton, 60)) << "Tab never reaches 显示密码";
  kc::ExpectAKeyboardControl(password->passwordSecureButton, QStringLiteral("显示密码"));
  kc::KeyTo(window, Qt::Key_Return);
  drain();
  EXPECT_TRUE(password->passwordLabel->isVisibleTo(password)) << "Return on 显示密码 shows no password";
  // A single Tab: the password's copy button comes directly after the button that shows it.
  kc::KeyTo(window, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(password->numberCopyButton, QStringLiteral("复制"));
  kc::KeyTo(window, Qt::Key_Return);
  drain();
  EXPECT_EQ(Clipboard(), QString::fromUtf8(kPassword));
}

TEST_F(MagDetailPageTest, CopiedInformationOfAMeetingWithoutVideo) {
  Booking b;
  b.video = false;
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  // The slot is called directly, because the button is hidden for a meeting without video and
  // could not be clicked. The text then holds just the name and the start, which is copied as it
  // came from the server and not formatted.
  page->shareMeetingButtonClicked();
  EXPECT_EQ(Clipboard(), QStringLiteral("会议名称 周会\n会议时间 2023-05-07T10:00:00+08:00\n"));
}

TEST_F(MagDetailPageTest, CloseButtonHover) {
  ASSERT_NO_FATAL_FAILURE(Open(Booking{}, kStart - 3600));
  EXPECT_EQ(page->closeViewButton->accessibleName(), QStringLiteral("关闭"));
  // The property names the image in use, so the hover can be checked without comparing pixels.
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  // The first of two ways to the hover: a move over the page itself, within the button's
  // rectangle. geometry() is in the page's coordinates, as the event needs.
  QMouseEvent in(QEvent::MouseMove, page->closeViewButton->geometry().center(),
                 page->mapToGlobal(page->closeViewButton->geometry().center()), Qt::NoButton, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(page, &in);
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  // A point at the left edge, far from the button, must bring the normal image back.
  QMouseEvent out(QEvent::MouseMove, QPointF(5, 300), page->mapToGlobal(QPointF(5, 300)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(page, &out);
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  // Entering and leaving the button itself.
  QEnterEvent enter(QPointF(2, 2), page->closeViewButton->mapToGlobal(QPointF(2, 2)),
                    page->closeViewButton->mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(page->closeViewButton, &enter);
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(page->closeViewButton, &leave);
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  ASSERT_TRUE(clickWidget(page->closeViewButton));
  drain();
  EXPECT_FALSE(DetailShown());
}

TEST_F(MagDetailPageTest, GoldenVideoMeeting) {
  Booking b;
  b.subject = "产品评审会";
  b.rooms = {"A101"};
  b.brief = "评审新版本的界面与交互";
  ASSERT_NO_FATAL_FAILURE(Open(b, kStart - 3600));
  // The size is fixed before the picture is taken, since wrapping and row heights follow from the
  // width. The platform time is 09:00, so the picture has the disabled button with 09:30 on it.
  page->resize(620, 652);
  drain();
  orbuitest::expectMatchesGolden(page, "magdetail_video");
}

}  // namespace magdetailtest
