// The recording strip on the real meeting model and window: the platform's
// answers fed by number (4138 start, 4140 stop, 4142 state, 4143 pause or
// resume, 4144 the record list), the strip's own buttons as the requests the
// model posts, the tick on the manual clock, and the late confirmation that
// brings an undone strip back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "keyboard_controls.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orbuitest {
namespace panel_record_local {

using orbui::RecStatusViewController;

std::array<char, 33> PanelRecordId(const std::string& id) {
  std::array<char, 33> out{};
  std::memcpy(out.data(), id.data(), std::min<size_t>(id.size(), 32));
  return out;
}

template <class T>
std::vector<uint8_t> PanelRecordHeapBytes(const std::unique_ptr<T>& record) {
  const auto* b = reinterpret_cast<const uint8_t*>(record.get());
  return std::vector<uint8_t>(b, b + sizeof(T));
}

class PanelRecordTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPageOn(2);
    if (HasFatalFailure()) return;
    auto me = std::make_shared<orb::ContactData>();
    me->name = std::string("张三");
    me->isEnableVideo = true;
    orb::OrbModel::setLoginUserContactData(me);
    auto detail = model->meetingDetailData();
    detail->setE164(std::string("7000"));
    detail->setName(std::string("Weekly"));
    detail->setIsManager(true);
    MeetingWindowFixture::OpenMeeting();
    if (HasFatalFailure()) return;
    advance(500);
    Strip()->hideRecStatusView();
    ClearPosted();
  }
  void TearDown() override {
    orb::NDVersionUtil::setVersionIsORb(false);
    Strip()->hideRecStatusView();
    TearDownMeetingPage();
    orb::OrbModel::setLoginUserContactData(nullptr);
  }

  static RecStatusViewController* Strip() { return RecStatusViewController::shareInstance(); }
  bool Shown() { return Strip()->isViewInSuperview() && !Strip()->recStatusView->isHidden(); }

  // The record button asked, the platform's yes.
  void StartRecording() {
    view->startToRecord();
    drain();
    ASSERT_EQ(PostedCount(ev::Ev_MT_BLL_RestStartRecord_Req), 1);
    Feed(4138, orbmeetingtest::RestError(1000), PanelRecordId("rec-7"));
    drain();
    ASSERT_TRUE(Strip()->recordIsWorking());
  }
  // The platform's list of the meeting's recordings: one in that state, or
  // none.
  void FeedRecordList(std::optional<int32_t> state, uint32_t progress) {
    auto list = orbmeetingtest::Zeroed<TMTRecordList_Api>();
    if (state.has_value()) {
      list->dwRecordlistNum = 1;
      TMTRecordListMember_Api& entry = list->atRecordlist[0];
      std::memcpy(entry.achRecordID, "rec-7", 5);
      entry.emRecordMode = 1;
      entry.emRecordState = *state;
      entry.dwCurrentProgress = progress;
    }
    FeedPoisoned(4144, ctrltest::BytesOf(orbmeetingtest::RestError(1000)), PanelRecordHeapBytes(list));
    drain();
  }
  // The platform's state of the recording (4142).
  void FeedRecordState(int32_t state, uint32_t progress) {
    auto info = orbmeetingtest::Zeroed<TMTRecordStateInfo_Api>();
    info->emRecordState = state;
    info->dwCurrentProgress = progress;
    FeedPoisoned(4142, ctrltest::BytesOf(orbmeetingtest::RestError(1000)), PanelRecordHeapBytes(info));
    drain();
  }
  void FeedModifyResult(uint32_t error) {
    Feed(4143, orbmeetingtest::RestError(error));
    drain();
  }
};

TEST_F(PanelRecordTest, TheStripsOutletsAndStartingText) {
  view->startToRecord();
  drain();
  RecStatusViewController* strip = Strip();
  for (const char* name : {"recStatusView", "recTimeLabel", "recStatusLabel", "recPauseButton", "recStopButton"}) {
    EXPECT_NE(strip->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(strip->recStatusLabel->isHidden());
  EXPECT_TRUE(strip->recTimeLabel->isHidden());
  EXPECT_EQ(strip->recStatusLabel->text(), QStringLiteral("录像开启中..."));
  EXPECT_FALSE(strip->recordIsWorking());
  EXPECT_FALSE(strip->recPauseButton->accessibleName().isEmpty());
  EXPECT_FALSE(strip->recStopButton->accessibleName().isEmpty());
}

// The fault mended: the platform confirms the recording only after the
// strip's one-second check. The check undoes the strip and asks for the
// record list; the recording found brings it back, and it can be stopped.
TEST_F(PanelRecordTest, ARecordingConfirmedAfterTheCheckComesBackAndCanBeStopped) {
  StartRecording();
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:00"));
  ClearPosted();
  advance(1000);
  drain();
  EXPECT_FALSE(Strip()->recordIsWorking());
  EXPECT_FALSE(Strip()->isViewInSuperview());
  EXPECT_EQ(ToastText(), QStringLiteral("录像功能暂不可用，请稍后再试"));
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestGetRecordList_Req), 1);

  FeedRecordList(1, 4);
  EXPECT_EQ(model->meetingDetailData()->recordType(), 1);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(Strip()->recordIsWorking());
  EXPECT_TRUE(Strip()->isTicking());
  EXPECT_EQ(Strip()->recTimeCount(), 4);
  advance(2000);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:06"));
  EXPECT_EQ(model->meetingDetailData()->recordCurrentProgress(), 6);

  ClearPosted();
  Strip()->recStopButton->click();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStopRecord_Req), 1);
  Feed(4140, orbmeetingtest::RestError(1000));
  drain();
  EXPECT_FALSE(Strip()->recordIsWorking());
  EXPECT_FALSE(Strip()->isViewInSuperview());
  EXPECT_FALSE(Strip()->isTicking());
  EXPECT_EQ(ToastText(), QStringLiteral("录像文件已生成，请联系企业管理员获取"));
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:00"));
}

TEST_F(PanelRecordTest, AStartTheListShowsNoRecordingForStaysUndone) {
  StartRecording();
  advance(1000);
  drain();
  FeedRecordList(std::nullopt, 0);
  EXPECT_FALSE(Strip()->recordIsWorking());
  EXPECT_FALSE(Strip()->isViewInSuperview());
  EXPECT_FALSE(Strip()->isTicking());
}

TEST_F(PanelRecordTest, ARecordingTakenUpWithinTheSecondKeepsCounting) {
  StartRecording();
  FeedRecordState(1, 0);
  ClearPosted();
  advance(1000);
  drain();
  EXPECT_TRUE(Strip()->recordIsWorking());
  EXPECT_TRUE(Shown());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestGetRecordList_Req), 0);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:01"));
}

// The strip's pause and stop take the keyboard in the meeting window (Tab,
// the mark), and Return presses them.
TEST_F(PanelRecordTest, TheKeyboardPausesAndStopsTheRecording) {
  namespace kc = keyboardcontrols;
  StartRecording();
  FeedRecordState(1, 0);
  ASSERT_TRUE(Shown());
  ASSERT_TRUE(kc::ActivateForKeys(window));
  QPushButton* pause = Strip()->recPauseButton;
  // The keyboard in use (a key typed) before the focus moves.
  kc::KeyTo(window, Qt::Key_F20);
  ASSERT_TRUE(kc::TabOnto(window, pause, 60)) << "Tab never reaches the recording's pause";
  kc::ExpectAKeyboardControl(pause, pause->accessibleName());
  ClearPosted();
  KeyToTheWindow(Qt::Key_Return);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestModifyRecordState_Req), 1);
  EXPECT_TRUE(Strip()->isPaused());
  FeedModifyResult(1000);
  kc::KeyTo(window, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(Strip()->recStopButton, QStringLiteral("停止录像"));
  ClearPosted();
  KeyToTheWindow(Qt::Key_Return);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStopRecord_Req), 1);
}

struct PanelRecordTickCase {
  int64_t from;
  int seconds;
  const char* shown;
};

TEST_F(PanelRecordTest, TheTimeCountsOnTheClock) {
  StartRecording();
  FeedRecordState(1, 0);
  // 3,725 ticks of the clock.
  advance(3725 * 1000);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("01:02:05"));
  const PanelRecordTickCase cases[] = {{89999, 1, "25:00:00"}, {86399, 2, "24:00:01"}, {59, 1, "00:01:00"}};
  for (const PanelRecordTickCase& c : cases) {
    Strip()->setRecTimeCount(c.from);
    advance(c.seconds * 1000);
    EXPECT_EQ(Strip()->recTimeLabel->text(), QString::fromLatin1(c.shown)) << c.from;
    EXPECT_EQ(model->meetingDetailData()->recordCurrentProgress(), c.from + c.seconds);
  }
  // A second start while the tick runs starts no second tick.
  Strip()->setRecTimeCount(0);
  Strip()->startRecordWithResult(true);
  FeedRecordState(1, 0);
  advance(3000);
  EXPECT_EQ(Strip()->recTimeCount(), 3);
}

TEST_F(PanelRecordTest, PauseAndResumeByTheButtonFollowTheModelsAnswers) {
  StartRecording();
  FeedRecordState(1, 0);
  advance(5000);
  ClearPosted();
  Strip()->recPauseButton->click();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestModifyRecordState_Req), 1);
  EXPECT_TRUE(Strip()->isPaused());
  FeedModifyResult(1000);
  EXPECT_EQ(Strip()->statusText(), QStringLiteral("录像暂停"));
  EXPECT_FALSE(Strip()->recStatusLabel->isHidden());
  EXPECT_TRUE(Strip()->recTimeLabel->isHidden());
  EXPECT_EQ(Strip()->pauseButtonImageName(), QStringLiteral("录像继续"));
  EXPECT_FALSE(Strip()->isTicking());
  advance(3000);
  EXPECT_EQ(Strip()->recTimeCount(), 5);
  // The paused report keeps the count on the hidden time.
  FeedRecordState(2, 5);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:05"));
  EXPECT_TRUE(Strip()->recTimeLabel->isHidden());

  // Resume: shown again, not counting until the running report.
  ClearPosted();
  Strip()->recPauseButton->click();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestModifyRecordState_Req), 1);
  FeedModifyResult(1000);
  EXPECT_FALSE(Strip()->isPaused());
  EXPECT_FALSE(Strip()->recTimeLabel->isHidden());
  EXPECT_TRUE(Strip()->recStatusLabel->isHidden());
  advance(2000);
  EXPECT_EQ(Strip()->recTimeCount(), 5);
  FeedRecordState(1, 5);
  EXPECT_EQ(Strip()->pauseButtonImageName(), QStringLiteral("录像暂停"));
  advance(1000);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:06"));
}

TEST_F(PanelRecordTest, TwoQuickPauseClicksAskPauseThenResume) {
  StartRecording();
  FeedRecordState(1, 0);
  ClearPosted();
  Strip()->recPauseButton->click();
  EXPECT_TRUE(Strip()->isPaused());
  Strip()->recPauseButton->click();
  EXPECT_FALSE(Strip()->isPaused());
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestModifyRecordState_Req), 2);
  // The model's last request is the resume.
  EXPECT_EQ(model->recordState(), 3);
}

struct PanelRecordFailureCase {
  uint32_t code;
  const char* alert;
};

TEST_F(PanelRecordTest, StartFailuresShowTheirAlertsAndEndIdle) {
  const PanelRecordFailureCase cases[] = {
      {24102, "录像资源已全部使用，请联系企业管理员"},
      {24104, "录像功能暂不可用，请稍后再试"},
  };
  for (const PanelRecordFailureCase& c : cases) {
    view->startToRecord();
    drain();
    Feed(4138, orbmeetingtest::RestError(c.code), PanelRecordId(""));
    drain();
    EXPECT_EQ(ToastText(), QString::fromUtf8(c.alert)) << c.code;
    EXPECT_FALSE(Strip()->recordIsWorking()) << c.code;
    EXPECT_FALSE(Strip()->isViewInSuperview()) << c.code;
    EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:00"));
  }
}

struct PanelRecordNoneCase {
  const char* what;
  bool orbEdition;
  bool video;
  bool hidden;
};

TEST_F(PanelRecordTest, ANoneReportHidesTheStripOnlyInTheEditionForAUserWithVideo) {
  const PanelRecordNoneCase cases[] = {
      {"the edition, video allowed", true, true, true},
      {"another edition", false, true, false},
      {"no video right", true, false, false},
  };
  for (const PanelRecordNoneCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartRecording();
    FeedRecordState(1, 0);
    advance(2000);
    orb::NDVersionUtil::setVersionIsORb(c.orbEdition);
    auto me = std::make_shared<orb::ContactData>();
    me->isEnableVideo = c.video;
    orb::OrbModel::setLoginUserContactData(me);
    // The strip's own reading of a state of none.
    model->meetingDetailData()->setRecordType(0);
    Strip()->recordInfomationChange();
    EXPECT_FALSE(Strip()->recordIsWorking());
    EXPECT_EQ(Strip()->recStatusView->isHidden(), c.hidden);
    EXPECT_EQ(Strip()->isTicking(), !c.hidden);
    if (c.hidden) {
      EXPECT_EQ(ToastText(), QStringLiteral("录像文件已生成，请联系企业管理员获取"));
      EXPECT_EQ(model->meetingDetailData()->recordCurrentProgress(), 0);
      EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:00"));
    } else {
      EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:02"));
    }
    me = std::make_shared<orb::ContactData>();
    me->isEnableVideo = true;
    orb::OrbModel::setLoginUserContactData(me);
    orb::NDVersionUtil::setVersionIsORb(false);
    Strip()->hideRecStatusView();
    ClearPosted();
  }
}

TEST_F(PanelRecordTest, LosingTheChairHidesTheStripAndStopsTheCount) {
  StartRecording();
  FeedRecordState(1, 0);
  advance(2000);
  Strip()->hideRecStatusView();
  EXPECT_FALSE(Strip()->isViewInSuperview());
  EXPECT_FALSE(Strip()->recordIsWorking());
  EXPECT_FALSE(Strip()->isTicking());
  advance(2000);
  EXPECT_EQ(Strip()->recTimeCount(), 2);
}

// The strip outlives the meeting window: a recording left by one meeting
// (its window gone without a close) is no recording of the next.
TEST_F(PanelRecordTest, ANewMeetingWindowFindsTheStripIdle) {
  StartRecording();
  FeedRecordState(1, 0);
  advance(2000);
  ASSERT_TRUE(Strip()->recordIsWorking());
  NewMeetingPage();
  ASSERT_FALSE(HasFatalFailure());
  MeetingWindowFixture::OpenMeeting();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(Strip()->recordIsWorking());
  view->stopToRecord();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStopRecord_Req), 0);
  advance(2000);
  EXPECT_FALSE(Strip()->isTicking());
  EXPECT_EQ(model->meetingDetailData()->recordCurrentProgress(), 2);
  // The next start counts from nothing.
  StartRecording();
  FeedRecordState(1, 0);
  advance(1000);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:01"));
}

// The meeting view closing takes the strip out and clears the flag: the
// count stops with it.
TEST_F(PanelRecordTest, TheMeetingViewsCloseStopsTheCount) {
  StartRecording();
  FeedRecordState(1, 0);
  advance(2000);
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(Strip()->recordIsWorking());
  EXPECT_FALSE(Strip()->isViewInSuperview());
  EXPECT_FALSE(Strip()->isTicking());
}

// orb keeps one meeting window for the session: the meeting after a
// recorded one (the same window and view, closed and opened again) shows no
// recording and counts its own from nothing.
TEST_F(PanelRecordTest, TheNextMeetingInTheSameWindowStartsTheStripAtNothing) {
  StartRecording();
  FeedRecordState(1, 0);
  advance(3000);
  ASSERT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:03"));
  view->closeMeetingView();
  drain();
  model->meetingDetailData()->setRecordCurrentProgress(0);
  MeetingWindowFixture::OpenMeeting();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(Strip()->recordIsWorking());
  EXPECT_EQ(Strip()->recTimeCount(), 0);
  StartRecording();
  FeedRecordState(1, 0);
  advance(1000);
  EXPECT_EQ(Strip()->recTimeLabel->text(), QStringLiteral("00:00:01"));
  EXPECT_EQ(Strip()->recTimeCount(), 1);
}

}  // namespace panel_record_local
}  // namespace orbuitest
