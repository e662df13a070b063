// The current-speaker window on the real meeting window and model: the
// restore button and the speaker line's widths as the meeting window is
// minimised and restored, the double click, the microphone's state and its
// animation, the camera preview kept while the window cannot show it, and
// the microphone button reaching the meeting's mute.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingports.h"
#include "orb/orbmodel.h"
#include "shown_geometry.h"
#include "video/videotile.h"

namespace orbuitest {
namespace panel_speaker_test_local {

using orbui::MeetingSpeakerViewController;
using orbui::MeetingSpeakerWindowController;

// The bridge's frames for the preview tile: none while the test runs (no
// camera, no channel).
class PanelSpeakerNoFrames : public orbui::TileFrameSource {
 public:
  std::shared_ptr<framering::FrameRingReader> attachRenderer(const mtrtcmphost::RtcTrackPtr& /*track*/, int /*w*/,
                                                             int /*h*/) override {
    return nullptr;
  }
  std::shared_ptr<framering::FrameChannelClient> channel() const override { return nullptr; }
};

class PanelSpeakerTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    if (HasFatalFailure()) return;
    speaker = MeetingSpeakerViewController::shareInstance();
    speakerWindow = MeetingSpeakerWindowController::shareInstance();
    keepCapture = orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize();
    previousFactory = orb::VideoViewFactory::defaultFactory();
  }
  void TearDown() override {
    orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(keepCapture);
    orb::VideoViewFactory::installDefault(previousFactory);
    if (speaker != nullptr) {
      speaker->setSpeakerMicrophoneCanBeHeard(false);
      speaker->setMaxButtonisDisplay(false);
      drain();
    }
    if (speakerWindow != nullptr) speakerWindow->hide();
    TearDownMeetingPage();
  }
  // The speaker window as the meeting window shows it at the meeting's
  // first second.
  void ShowSpeakerWindow() {
    view->showSpeakerWindowAction();
    drain();
  }

  MeetingSpeakerViewController* speaker = nullptr;
  MeetingSpeakerWindowController* speakerWindow = nullptr;
  bool keepCapture = false;
  std::shared_ptr<orb::VideoViewFactory> previousFactory;
};

TEST_F(PanelSpeakerTest, TheWindowFloatsAboveAllAndDragsByItsBackground) {
  ShowSpeakerWindow();
  EXPECT_TRUE(speakerWindow->isVisible());
  EXPECT_EQ(speakerWindow->size(), QSize(248, 36));
  EXPECT_EQ(speakerWindow->windowLevel(), orbui::windowlevels::kMaximumWindowLevel);
  EXPECT_TRUE(speakerWindow->isMovableByWindowBackground());
  EXPECT_EQ(speakerWindow->contentViewController(), speaker);
  EXPECT_TRUE(speakerWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(speakerWindow->testAttribute(Qt::WA_TranslucentBackground));
  for (const char* name :
       {"speakerLabel", "speakerMaxButton", "microphoneGifImageView", "microphoneButton", "separatorView"}) {
    EXPECT_NE(speaker->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  // Image-only controls carry their captions for the accessibility tree.
  EXPECT_FALSE(speaker->microphoneButton->accessibleName().isEmpty());
  EXPECT_FALSE(speaker->speakerMaxButton->accessibleName().isEmpty());

  // A press on the background drags the window.
  const QPoint from = speakerWindow->pos();
  QTest::mousePress(speaker, Qt::LeftButton, Qt::NoModifier, QPoint(220, 18));
  QMouseEvent move(QEvent::MouseMove, QPointF(240, 28), speaker->mapToGlobal(QPointF(240, 28)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(speaker, &move);
  QTest::mouseRelease(speaker, Qt::LeftButton, Qt::NoModifier, QPoint(240, 28));
  EXPECT_EQ(speakerWindow->pos(), from + QPoint(20, 10));
}

// The window is placed before it shows: shown where it last stood (or where
// the window manager would put it) and moved then, it may stay there.
TEST_F(PanelSpeakerTest, TheWindowIsPlacedBeforeItShows) {
  speakerWindow->hide();
  speakerWindow->setGeometry(QRect(0, 0, 248, 36));
  ShownGeometry seen(speakerWindow);
  ShowSpeakerWindow();
  ASSERT_TRUE(seen.atShow.has_value());
  EXPECT_NE(seen.atShow->topLeft(), QPoint(0, 0));
  EXPECT_EQ(*seen.atShow, speakerWindow->geometry());
  EXPECT_EQ(seen.afterShow, std::vector<QRect>{});
}

struct PanelSpeakerNameCase {
  const char* what;
  QString name;
  QString line;
};

// Where the meeting window stands over the window's place (a small
// screen), the window goes beside it, whole on the screen.
TEST(SpeakerWindowPlaceTest, TheWindowStepsClearOfTheMeetingWindowWithinTheScreen) {
  const QRect small(0, 0, 1024, 768);
  const struct {
    const char* what;
    QRect frame;
    QRect avoid;
    QRect available;
    QRect want;
  } cases[] = {
      {"clear already", QRect(1020, 64, 248, 36), QRect(168, 189, 944, 646), QRect(0, 0, 1280, 1024),
       QRect(1020, 64, 248, 36)},
      {"below the meeting window", QRect(764, 64, 248, 36), QRect(21, 10, 984, 672), small,
       QRect(764, 690, 248, 36)},
      {"above it when no room below", QRect(764, 64, 248, 36), QRect(21, 50, 984, 700), small,
       QRect(764, 6, 248, 36)},
      {"to its left", QRect(764, 64, 248, 36), QRect(300, 0, 700, 768), small, QRect(44, 64, 248, 36)},
      {"to its right", QRect(100, 64, 248, 36), QRect(0, 0, 600, 768), small, QRect(608, 64, 248, 36)},
      {"nowhere: stays", QRect(764, 64, 248, 36), small, small, QRect(764, 64, 248, 36)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeetingSpeakerWindowController::frameClearOf(c.frame, c.avoid, c.available), c.want) << c.what;
  }
}

TEST_F(PanelSpeakerTest, TheSpeakerLineIsPlainTextWithItsPrefix) {
  const PanelSpeakerNameCase cases[] = {
      {"a name", QStringLiteral("张三"), QStringLiteral("当前发言: 张三")},
      {"markup stays text", QStringLiteral("<b>x</b>"), QStringLiteral("当前发言: <b>x</b>")},
      {"no name: the prefix alone", QString(), QStringLiteral("当前发言: ")},
  };
  for (const PanelSpeakerNameCase& c : cases) {
    speaker->setMeetingSpeakerName(c.name);
    EXPECT_EQ(speaker->speakerLabel->text(), c.line) << c.what;
    EXPECT_EQ(speaker->speakerLabel->textFormat(), Qt::PlainText) << c.what;
  }
}

TEST_F(PanelSpeakerTest, MinimisingShowsTheRestoreButtonAndRestoringTakesItAway) {
  ShowSpeakerWindow();
  const QPoint origin = speakerWindow->pos();
  ASSERT_TRUE(speaker->speakerMaxButton->isHidden());
  EXPECT_EQ(speaker->speakerLabel->width(), 200);

  model->meetingDetailData()->setSpeakerName(std::string("terminal 4"));
  window->windowDidMiniaturize();
  // The work is done at the main queue's next turn.
  EXPECT_TRUE(speaker->speakerMaxButton->isHidden());
  drain();
  EXPECT_FALSE(speaker->speakerMaxButton->isHidden());
  EXPECT_EQ(speaker->speakerMaxButton->property("imageName").toString(), QStringLiteral("展开默认窗口-normal"));
  EXPECT_EQ(speaker->maxButtonWidthConstraint, 20);
  EXPECT_EQ(speaker->speakerLabelWidthConstraint, 180);
  EXPECT_EQ(speaker->speakerLabel->width(), 180);
  EXPECT_EQ(speaker->speakerMaxButton->width(), 20);
  EXPECT_EQ(speaker->speakerLabel->text(), QStringLiteral("当前发言: terminal 4"));
  EXPECT_EQ(speakerWindow->geometry(), QRect(origin, QSize(248, 36)));

  window->windowDidDeminiaturize();
  drain();
  EXPECT_TRUE(speaker->speakerMaxButton->isHidden());
  EXPECT_TRUE(speaker->speakerMaxButton->property("imageName").toString().isEmpty());
  EXPECT_EQ(speaker->maxButtonWidthConstraint, 1);
  EXPECT_EQ(speaker->speakerLabel->width(), 200);
  EXPECT_EQ(speakerWindow->geometry(), QRect(origin, QSize(248, 36)));
}

TEST_F(PanelSpeakerTest, ADoubleClickBringsTheWindowBackOnlyWhileTheButtonShows) {
  ShowSpeakerWindow();
  window->hide();
  // Not minimised: the restore button is hidden and the double click does
  // nothing.
  QTest::mouseDClick(speaker, Qt::LeftButton, Qt::NoModifier, QPoint(150, 18));
  drain();
  EXPECT_FALSE(window->isVisible());

  speaker->setMaxButtonisDisplay(true);
  drain();
  // A press of another pressure is not the user's double click.
  speaker->speakerViewPressed(2, 0.5);
  EXPECT_FALSE(window->isVisible());
  speaker->speakerViewPressed(1, 1.0);
  EXPECT_FALSE(window->isVisible());
  QTest::mouseDClick(speaker, Qt::LeftButton, Qt::NoModifier, QPoint(150, 18));
  drain();
  EXPECT_TRUE(window->isVisible());

  // The restore button does the same.
  window->hide();
  speaker->speakerMaxButton->click();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(PanelSpeakerTest, TheMicrophoneShowsTheMuteStateAndAnimatesWhileHeard) {
  // A view whose animated microphone was never loaded.
  speaker = orbui::OrbViewController::newInstance<MeetingSpeakerViewController>();
  speakerWindow->orderFront();
  ASSERT_EQ(speakerWindow->contentViewController(), speaker);
  speaker->setSpeakerMicrophoneStateWithIsMute(true);
  EXPECT_TRUE(speaker->microphoneGifImageView->isHidden());
  EXPECT_FALSE(speaker->isMicrophoneAnimating());
  EXPECT_EQ(speaker->microphoneButton->property("imageName").toString(), QStringLiteral("静音-开启-normal"));
  EXPECT_EQ(speaker->microphoneGifLoadCount(), 0);

  // Heard before any image was loaded: loaded once at the next turn, then
  // animated.
  speaker->setSpeakerMicrophoneCanBeHeard(true);
  EXPECT_TRUE(speaker->microphoneGifImageView->isHidden());
  drain();
  EXPECT_FALSE(speaker->microphoneGifImageView->isHidden());
  EXPECT_EQ(speaker->microphoneGifLoadCount(), 1);
  EXPECT_TRUE(speaker->isMicrophoneAnimating());
  const QImage first = speaker->microphoneGifImageView->pixmap().toImage();
  advance(150);
  EXPECT_NE(speaker->microphoneGifImageView->pixmap().toImage(), first);
  speaker->setSpeakerMicrophoneCanBeHeard(true);
  drain();
  EXPECT_EQ(speaker->microphoneGifLoadCount(), 1);

  // NO hides it at once.
  speaker->setSpeakerMicrophoneCanBeHeard(false);
  EXPECT_TRUE(speaker->microphoneGifImageView->isHidden());
  EXPECT_FALSE(speaker->isMicrophoneAnimating());

  speaker->setSpeakerMicrophoneStateWithIsMute(false);
  EXPECT_FALSE(speaker->microphoneGifImageView->isHidden());
  EXPECT_TRUE(speaker->isMicrophoneAnimating());
  EXPECT_EQ(speaker->microphoneButton->property("imageName").toString(), QStringLiteral("静音-关闭-normal"));
  EXPECT_EQ(speaker->microphoneGifLoadCount(), 1);
}

TEST_F(PanelSpeakerTest, TheMicrophoneButtonTogglesTheMeetingsMute) {
  ShowSpeakerWindow();
  auto detail = model->meetingDetailData();
  detail->setIsMute(false);
  ClearPosted();
  speaker->microphoneButton->click();
  drain();
  EXPECT_TRUE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  speaker->microphoneButton->click();
  drain();
  EXPECT_FALSE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
}

struct PanelSpeakerPreviewCase {
  const char* what;
  bool keepCapture;
  bool staticPicture;
  bool taken;
};

TEST_F(PanelSpeakerTest, ThePreviewIsKeptOnlyWithTheFlagAndALiveCamera) {
  auto factory = std::make_shared<orbui::QtVideoViewFactory>(std::make_shared<PanelSpeakerNoFrames>());
  orb::VideoViewFactory::installDefault(factory);
  QWidget holder;
  const PanelSpeakerPreviewCase cases[] = {
      {"the flag off", false, false, false},
      {"a static picture sent", true, true, false},
      {"the flag on, the camera's video sent", true, false, true},
  };
  for (const PanelSpeakerPreviewCase& c : cases) {
    QWidget* preview = factory->cameraCapturerPreviewLayer();
    ASSERT_NE(preview, nullptr);
    preview->setParent(&holder);
    preview->show();
    orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(c.keepCapture);
    model->meetingDetailData()->setIsStaticPicture(c.staticPicture);
    // The meeting window is covered (not sharing, the speaker window not
    // shown): the speaker window takes the preview.
    speakerWindow->hide();
    window->windowDidChangeOcclusionState(false);
    drain();
    EXPECT_EQ(preview->parentWidget() == speaker, c.taken) << c.what;
    if (c.taken) {
      EXPECT_TRUE(preview->isHidden()) << c.what;
      EXPECT_EQ(speaker->localPreview(), preview) << c.what;
    } else {
      EXPECT_EQ(preview->parentWidget(), &holder) << c.what;
      EXPECT_FALSE(preview->isHidden()) << c.what;
    }
  }
  model->meetingDetailData()->setIsStaticPicture(false);
  // No preview at all (no factory of ours): nothing happens, the view keeps
  // the preview it has.
  QWidget* kept = speaker->localPreview();
  orb::VideoViewFactory::installDefault(nullptr);
  orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(true);
  speaker->disPlayLocalPreview();
  EXPECT_EQ(speaker->localPreview(), kept);
  delete factory->cameraCapturerPreviewLayer();
}

}  // namespace panel_speaker_test_local
}  // namespace orbuitest
