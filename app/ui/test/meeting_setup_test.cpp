// The set-up of a meeting's video area on the real meeting model: the
// layout by the meeting's rate, a terminal without a camera, the delayed
// steps kept to their own meeting (a meeting closed inside a delay, and the
// next one's steps), the speaker window, the history panel and its guard,
// the sharing bubble and the participants panel's place.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <memory>
#include <string>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace meeting_setup_test_local {

class MeetingSetupTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpQuietMeetingPage();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
  // What the set-up's delayed steps ask of the conference.
  int StartSteps() {
    return PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req) + PostedCount(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd) +
           PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd);
  }
};

// ---- the layout by the rate

struct MeetingSetupRateCase {
  const char* name;
  int64_t calledRate;
  int64_t meetingBitRate;
  bool audioOnly;
};

class MeetingSetupRateTest : public MeetingSetupTest, public ::testing::WithParamInterface<MeetingSetupRateCase> {};

TEST_P(MeetingSetupRateTest, ASixtyFourKilobitMeetingOpensAsAGalleryWithoutTheLayoutButton) {
  const MeetingSetupRateCase& c = GetParam();
  auto detail = model->meetingDetailData();
  detail->setCalledRate(c.calledRate);
  detail->setMeetingBitRate(c.meetingBitRate);
  OpenMeeting();
  EXPECT_EQ(view->is64BitRateMeeting, c.audioOnly);
  EXPECT_EQ(view->viewStyleChangeButton->isHidden(), c.audioOnly);
  EXPECT_TRUE(view->viewStyleChangeButton->isEnabled());
  EXPECT_EQ(detail->isSpeakerViewStyle(), !c.audioOnly);
  EXPECT_EQ(view->galleryVideoView->isHidden(), !c.audioOnly);
  EXPECT_EQ(view->bigVideoView->isHidden(), c.audioOnly);
  EXPECT_EQ(view->bigVideoLogoView->isHidden(), c.audioOnly);
  EXPECT_EQ(view->galleryStyleViewController->is64BitRateMeeting(), c.audioOnly);
  EXPECT_EQ(view->smallVideoListViewController->is64BitRateMeeting(), c.audioOnly);
  if (c.audioOnly) {
    EXPECT_EQ(view->galleryStyleViewController->parentWidget(), view->videoView);
    EXPECT_EQ(view->galleryStyleViewController->geometry(), view->videoView->rect());
    // The gallery filled from its first page, the local tile with its
    // microphone's mark.
    orbui::GalleryStyleViewController* gallery = view->galleryStyleViewController;
    EXPECT_EQ(gallery->currentShowPage(), 0);
    EXPECT_GE(gallery->shownTileCount(), 1);
    ASSERT_FALSE(gallery->viewControllerArray().empty());
    EXPECT_FALSE(gallery->viewControllerArray().front()->isHidden());
    EXPECT_FALSE(gallery->viewControllerArray().front()->microphoneImageName().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingSetupRateTest,
                         ::testing::Values(MeetingSetupRateCase{"calledAt64", 64, 1024, true},
                                           MeetingSetupRateCase{"bitRate64", 0, 64, true},
                                           MeetingSetupRateCase{"bitRate64CalledAtOther", 1024, 64, true},
                                           MeetingSetupRateCase{"video", 1024, 1024, false}),
                         [](const ::testing::TestParamInfo<MeetingSetupRateCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MeetingSetupTest, ATerminalWithoutACameraTurnsItsCameraOffAtTheSetUp) {
  // No camera on the bridge.
  rtcDevices.cameras.clear();
  OpenMeeting();
  EXPECT_TRUE(view->isCameraOff);
}

// ---- the delayed steps belong to their meeting

TEST_F(MeetingSetupTest, AMeetingClosedInsideTheDelaysRunsNoneOfItsSteps) {
  OpenMeeting();
  advance(200);
  view->closeMeetingView();
  drain();
  // Still in a call as far as the model knows: only the meeting's own
  // generation keeps the steps back.
  orb::OrbModel::setIsInMeeting(true);
  ClearPosted();
  // A page the list's reload (one of the steps) would set back to the first.
  view->smallVideoListViewController->currentShowPage = 3;
  advance(3'000);
  EXPECT_EQ(StartSteps(), 0);
  EXPECT_EQ(view->smallVideoListViewController->currentPage(), 3);
  view->smallVideoListViewController->currentShowPage = 0;

  // The next meeting's steps run.
  OpenMeeting();
  advance(499);
  EXPECT_EQ(StartSteps(), 0);
  advance(1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 1);
}

TEST_F(MeetingSetupTest, AnEarlierMeetingsStepsDoNotRunInTheNextOne) {
  OpenMeeting();
  advance(300);
  view->closeMeetingView();
  drain();
  OpenMeeting();  // 300 ms after the first
  advance(200);   // the first meeting's half second
  EXPECT_EQ(StartSteps(), 0);
  advance(300);  // the second's
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 1);
  advance(2'000);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req), 1) << "once";
}

// ---- the speaker window

TEST_F(MeetingSetupTest, TheSpeakerWindowStandsAtTheTopRightWithTheSpeakerAndTheMicrophone) {
  OpenMeeting();
  auto detail = model->meetingDetailData();
  detail->setIsMute(true);
  detail->setSpeakerName("alice <b>");
  // The look the window's set-up replaces.
  if (orbui::MeetingSpeakerViewController* before = view->meetingSpeakerViewController) {
    before->maxButton->show();
    before->speakerMicrophoneButton->setProperty("imageName", QString());
  }
  view->showSpeakerWindowAction();
  drain();
  orbui::MeetingSpeakerWindowController* speakerWindow = orbui::MeetingSpeakerWindowController::shareInstance();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(speakerWindow->geometry(), QRect(screen.x() + screen.width() - 260, screen.y() + 64, 248, 36));
  EXPECT_TRUE(speakerWindow->isVisible());
  const Qt::WindowFlags flags = speakerWindow->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  orbui::MeetingSpeakerViewController* speaker = view->meetingSpeakerViewController;
  ASSERT_NE(speaker, nullptr);
  EXPECT_TRUE(speaker->maxButton->isHidden());
  EXPECT_EQ(speaker->speakerMicrophoneButton->property("imageName").toString(), QStringLiteral("静音-开启-normal"));
  EXPECT_EQ(speaker->speakerNameLabel->text(), QStringLiteral("当前发言: alice <b>"));
  EXPECT_EQ(speaker->speakerNameLabel->textFormat(), Qt::PlainText);
}

// ---- the history panel

TEST_F(MeetingSetupTest, TheHistoryButtonShowsTheLinesAndAnUpdateOnlyReachesAnOpenPanel) {
  OpenMeeting();
  model->addMeetingHistoryData("one");
  view->historyButton->click();
  drain();
  EXPECT_FALSE(view->meetingHistoryView->isHidden());
  ASSERT_EQ(view->meetingHistoryTableView->count(), 1);
  model->addMeetingHistoryData("two");
  view->meetingHistoryViewUpdate();
  EXPECT_EQ(view->meetingHistoryTableView->count(), 2);
  view->closeMeetingHistoryViewButtonClicked();
  model->addMeetingHistoryData("three");
  view->meetingHistoryViewUpdate();
  EXPECT_EQ(view->meetingHistoryTableView->count(), 2) << "closed: not reloaded";
}

// A full history (the most lines the meeting keeps) opens with a row per
// line, newest first; each later line is one row added on top and the
// oldest row dropped: the other rows keep their cells, so an update costs
// the same however long the history is.
TEST_F(MeetingSetupTest, AFullHistoryGrowsByOneRowOnTopAndKeepsTheOtherRows) {
  OpenMeeting();
  const int full = static_cast<int>(orb::MeetingModel::kMaxMeetingHistoryLines);
  for (int i = 0; i < full; ++i) model->addMeetingHistoryData("line " + std::to_string(i));
  view->historyButton->click();
  drain();
  QListWidget* table = view->meetingHistoryTableView;
  ASSERT_EQ(table->count(), full);
  auto cellAt = [table](int row) {
    return qobject_cast<orbui::MeetingHistoryTableCellView*>(table->itemWidget(table->item(row)));
  };
  auto textAt = [&cellAt](int row) {
    orbui::MeetingHistoryTableCellView* cell = cellAt(row);
    return cell != nullptr ? cell->historyMessageLabel->text() : QStringLiteral("<no cell>");
  };
  EXPECT_EQ(textAt(0), QStringLiteral("line %1").arg(full - 1));
  EXPECT_EQ(textAt(full - 1), QStringLiteral("line 0"));

  for (int n = 0; n < 50; ++n) {
    std::vector<QWidget*> before;
    for (int row = 0; row < full; ++row) before.push_back(cellAt(row));
    model->addMeetingHistoryData("later " + std::to_string(n));
    view->meetingHistoryViewUpdate();
    ASSERT_EQ(table->count(), full);
    EXPECT_EQ(textAt(0), QStringLiteral("later %1").arg(n));
    EXPECT_EQ(table->item(0)->sizeHint().height(),
              static_cast<int>(model->meetingHistoryLine(0)->messageHeight()));
    // Every other row is the row that was above it, its cell untouched.
    int moved = 0;
    for (int row = 1; row < full; ++row) moved += cellAt(row) == before[static_cast<size_t>(row - 1)] ? 1 : 0;
    ASSERT_EQ(moved, full - 1) << "after line " << n;
  }
  EXPECT_EQ(textAt(full - 1), QStringLiteral("line 50"));
  // The dropped rows' cells are gone with them.
  drain();
  EXPECT_EQ(view->findChildren<orbui::MeetingHistoryTableCellView*>().size(), static_cast<size_t>(full));
}

TEST_F(MeetingSetupTest, TheHistoryButtonDoesNothingWhileAnEndPromptIsOpen) {
  OpenMeeting();
  view->showEndMeetingAlertViewWithTerminateAPP(false);
  ASSERT_FALSE(view->confirmEndMeetingAlertView->isHidden());
  view->historyButton->click();
  drain();
  EXPECT_TRUE(view->meetingHistoryView->isHidden());
  view->cancelEndMeeting();
  drain();
  view->historyButton->click();
  EXPECT_FALSE(view->meetingHistoryView->isHidden());
}

// ---- the sharing bubble

TEST_F(MeetingSetupTest, TwoSharingBubblesThreeSecondsApartHideFiveSecondsAfterTheFirst) {
  OpenMeeting();
  view->showSharingBubbleView();
  EXPECT_FALSE(view->sharingBubbleView->isHidden());
  advance(3'000);
  view->showSharingBubbleView();
  advance(1'999);
  EXPECT_FALSE(view->sharingBubbleView->isHidden());
  advance(1);
  EXPECT_TRUE(view->sharingBubbleView->isHidden());
  advance(3'000);
  EXPECT_TRUE(view->sharingBubbleView->isHidden());
}

// ---- the participants panel's place

struct MeetingSetupMemberPanelCase {
  const char* name;
  bool fullScreen;
  int top;
};

class MeetingSetupMemberPanelTest : public MeetingSetupTest,
                                    public ::testing::WithParamInterface<MeetingSetupMemberPanelCase> {};

TEST_P(MeetingSetupMemberPanelTest, ThePanelReachesTheTopOnlyInFullScreen) {
  const MeetingSetupMemberPanelCase& c = GetParam();
  OpenMeeting();
  orbui::MeetingMemberViewController* panel = view->meetingMemberViewController;
  panel->addToView(view);
  panel->resize(200, 100);
  view->isFullScreen = c.fullScreen;
  view->addConstraintToMeetingMemberView();
  EXPECT_EQ(panel->y(), c.top);
  EXPECT_GE(panel->width(), 300);
  EXPECT_EQ(panel->x() + panel->width(), view->width());
  EXPECT_EQ(panel->y() + panel->height(), view->height());
  view->isFullScreen = false;
  panel->removeFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingSetupMemberPanelTest,
                         ::testing::Values(MeetingSetupMemberPanelCase{"window", false, 24},
                                           MeetingSetupMemberPanelCase{"fullScreen", true, 0}),
                         [](const ::testing::TestParamInfo<MeetingSetupMemberPanelCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace meeting_setup_test_local
}  // namespace orbuitest
