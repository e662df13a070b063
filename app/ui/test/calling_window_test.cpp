// The outgoing-call window on the real calling model and adapters (the
// hang-up reaches the conference adapter as the bus message): its text,
// cancel before and after two ticks, the hang-up at tick 61, the ring, the
// camera preview, the link join, the close button and its golden picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPalette>

#include <memory>
#include <string>
#include <vector>

#include "base/ndaudioutil.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "golden.h"
#include "gui_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/orbmodel.h"
#include "shell/ringplayer.h"

namespace orbuitest {
namespace callingtest {

using orbui::MeetingCallingViewController;
using orbui::MeetingCallingWidonwController;

// The camera, its preview and the main window as the calling window sees
// them. The preview is the capturer's one view unless `freshLayers` (a
// capturer that made a new layer since).
class FakeCallingPorts : public orbui::MeetingCallingPorts {
 public:
  ~FakeCallingPorts() override {
    for (const QPointer<QWidget>& layer : layers) {
      if (layer && layer->parentWidget() == nullptr) delete layer.data();
    }
  }
  bool isCameraCapturerRunning() override { return cameraRunning; }
  void startCameraCapturerDevice() override {
    calls.push_back("startCamera");
    cameraRunning = true;
  }
  void stopCameraCapturerDevice() override {
    calls.push_back("stopCamera");
    cameraRunning = false;
  }
  QWidget* cameraCapturerPreviewLayer() override {
    if (!previewAvailable) return nullptr;
    ++previewsTaken;
    if (layers.empty() || freshLayers) {
      auto* layer = new QWidget();
      layer->setObjectName(QStringLiteral("cameraCapturerPreviewLayer"));
      layer->setAutoFillBackground(true);
      QPalette palette = layer->palette();
      palette.setColor(QPalette::Window, QColor(40, 120, 200));
      layer->setPalette(palette);
      layers.emplace_back(layer);
    }
    return layers.back();
  }
  void bringMainWindowToFront() override { calls.push_back("mainWindowFront"); }

  size_t count(const std::string& call) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }

  bool cameraRunning = false;
  bool previewAvailable = true;
  bool freshLayers = false;
  int previewsTaken = 0;
  std::vector<QPointer<QWidget>> layers;
  std::vector<std::string> calls;
};

// The sound output under the application's player: what it was asked to
// play, and whether it plays now.
class FakeSoundOutput : public orbui::SoundOutput {
 public:
  bool start(std::shared_ptr<const orbui::SoundClip> clip, bool loop) override {
    started.push_back(clip->name + (loop ? ":loop" : ":once"));
    EXPECT_FALSE(clip->samples.empty());
    playing = true;
    return true;
  }
  void stop() override { playing = false; }
  bool playToEnd(const orbui::SoundClip& clip) override {
    (void)clip;
    return true;
  }
  std::vector<std::string> started;
  bool playing = false;
};

class CallingWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    // A fresh pair: the page first, so that the window takes the new one.
    view = orbui::OrbViewController::newInstance<MeetingCallingViewController>();
    window = orbui::OrbMacWindowController::newInstance<MeetingCallingWidonwController>();
    ASSERT_EQ(window->meetingCallingViewController.data(), view);
    ports = std::make_shared<FakeCallingPorts>();
    view->setPorts(ports);
    sound = std::make_shared<FakeSoundOutput>();
    orbui::ShellSoundPlayer::setOutput(sound);
    drain();
    ClearPosted();
  }
  void TearDown() override {
    if (view != nullptr) view->closeMeetingCallingView();
    if (window != nullptr) window->hide();
    // Later tests get a fresh pair with the default ports.
    orbui::OrbViewController::releaseInstance<MeetingCallingViewController>();
    orbui::OrbMacWindowController::releaseInstance<MeetingCallingWidonwController>();
    drain();
    orbui::ShellSoundPlayer::setOutput(nullptr);
    GuiTest::TearDown();
  }
  static void setSetting(const char* key, bool on) {
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
  }
  // What an opener does: the window up, then the call's content.
  void startCall(const std::string& name = "1239990001", bool audience = false) {
    window->showCentred();
    view->initMeetingCallingViewWithMeetingName(name, audience);
    drain();
  }
  bool hangUpPosted() { return ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}, 1); }

  MeetingCallingViewController* view = nullptr;
  MeetingCallingWidonwController* window = nullptr;
  std::shared_ptr<FakeCallingPorts> ports;
  std::shared_ptr<FakeSoundOutput> sound;
};

TEST_F(CallingWindowTest, SaysWhomItCalls) {
  struct Row {
    const char* name;
    bool audience;
    const char* text;
  };
  const Row rows[] = {
      {"1239990001", false, "正在呼叫“1239990001”"},
      {"周会", true, "正在呼叫“[超大方]周会”"},
      {"alice与bob的通话", false, "正在呼叫“alice与bob的通话”"},
      {"", false, "正在呼叫“”"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    startCall(row.name, row.audience);
    auto* label = find<QLabel>(QStringLiteral("meetingNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), row.text);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(find(QStringLiteral("meetingInfomationView"))->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(orb::OrbModel::getCallingViewClosed());
    EXPECT_TRUE(view->isMeetingJoined);
  }
}

TEST_F(CallingWindowTest, CancelBeforeAndAfterTwoTicks) {
  struct Row {
    int ticks;
    bool closes;  // the window closes at once (else it waits for the call's end)
  };
  const Row rows[] = {{0, true}, {1, true}, {2, false}, {5, false}};
  setSetting("LocalCameraState", true);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.ticks << " ticks");
    orb::OrbModel::setIsCreatingMeeting(true);
    startCall();
    ASSERT_TRUE(ports->cameraRunning);
    advance(row.ticks * MeetingCallingViewController::kCallingTickMs);
    EXPECT_EQ(view->callingCount, row.ticks);
    ports->calls.clear();
    ClearPosted();

    ASSERT_TRUE(click(QStringLiteral("cancelButton")));
    EXPECT_FALSE(orb::OrbModel::getIsCreatingMeeting());
    EXPECT_TRUE(hangUpPosted());
    ExpectNothingPosted();
    if (row.closes) {
      EXPECT_EQ(ports->calls, (std::vector<std::string>{"stopCamera", "mainWindowFront"}));
      EXPECT_FALSE(sound->playing);
      EXPECT_FALSE(window->isVisible());
      EXPECT_FALSE(view->isCallingTimerRunning());
      EXPECT_EQ(view->callingCount, 0);
      EXPECT_EQ(view->meetingCallingModel, nullptr);
      EXPECT_EQ(view->previewLayer, nullptr);
      EXPECT_TRUE(orb::OrbModel::getCallingViewClosed());
    } else {
      EXPECT_TRUE(ports->calls.empty());
      EXPECT_TRUE(sound->playing);
      EXPECT_TRUE(window->isVisible());
      EXPECT_TRUE(view->isCallingTimerRunning());
      EXPECT_NE(view->meetingCallingModel, nullptr);
      EXPECT_FALSE(orb::OrbModel::getCallingViewClosed());
      // The meeting list side learns that the call ended and closes it.
      view->closeMeetingCallingView();
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(ports->count("stopCamera"), 0u);  // a call was started: the camera stays
      ports->cameraRunning = false;
    }
    drain();
    ClearPosted();
  }
}

TEST_F(CallingWindowTest, HangsUpOnTheSixtyFirstTick) {
  startCall();
  for (int tick = 1; tick <= 60; ++tick) advance(MeetingCallingViewController::kCallingTickMs);
  EXPECT_EQ(view->callingCount, 60);
  ExpectNothingPosted();
  advance(MeetingCallingViewController::kCallingTickMs);
  EXPECT_TRUE(hangUpPosted());
  EXPECT_FALSE(view->isCallingTimerRunning());
  EXPECT_EQ(view->callingCount, 0);
  EXPECT_TRUE(window->isVisible());  // until the end of the call is reported
  advance(10 * MeetingCallingViewController::kCallingTickMs);
  ExpectNothingPosted();
  // A cancel now only hangs up again: the count is back at 0, so the window
  // closes at once.
  view->cancelButtonClicked();
  EXPECT_TRUE(hangUpPosted());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(CallingWindowTest, RingsOnlyWithTheBellSetting) {
  startCall();
  EXPECT_TRUE(sound->started.empty());  // no settings file: NO
  view->closeMeetingCallingView();

  setSetting("VideoConferenceBell", true);
  startCall();
  EXPECT_EQ(sound->started, std::vector<std::string>{"Outgoingring:loop"});
  EXPECT_TRUE(orbui::OrbViewController::shareInstance<orbui::NDAudioUtil>()->isPlaying());
  advance(3 * MeetingCallingViewController::kCallingTickMs);
  EXPECT_TRUE(sound->playing);
  view->closeMeetingCallingView();
  EXPECT_FALSE(sound->playing);
  EXPECT_FALSE(orbui::OrbViewController::shareInstance<orbui::NDAudioUtil>()->isPlaying());

  setSetting("VideoConferenceBell", false);
  startCall();
  EXPECT_EQ(sound->started.size(), 1u);
}

TEST_F(CallingWindowTest, ASecondStartKeepsTheTickerAndTheModel) {
  startCall("first");
  advance(3 * MeetingCallingViewController::kCallingTickMs);
  const std::shared_ptr<orb::MeetingCallingModel> model = view->meetingCallingModel;
  ASSERT_NE(model, nullptr);
  startCall("second");
  EXPECT_EQ(view->meetingCallingModel, model);
  EXPECT_EQ(view->callingCount, 3);
  EXPECT_EQ(find<QLabel>(QStringLiteral("meetingNameLabel"))->text().toStdString(), "正在呼叫“second”");
  advance(MeetingCallingViewController::kCallingTickMs);
  EXPECT_EQ(view->callingCount, 4);
}

TEST_F(CallingWindowTest, ClosingBeforeAnyCallStopsTheCamera) {
  view->closeMeetingCallingView();
  EXPECT_EQ(ports->count("stopCamera"), 1u);
  EXPECT_TRUE(orb::OrbModel::getCallingViewClosed());
  startCall();
  ports->calls.clear();
  view->closeMeetingCallingView();
  EXPECT_EQ(ports->count("stopCamera"), 0u);
}

TEST_F(CallingWindowTest, ThePreviewFollowsTheCameraSetting) {
  startCall();  // no settings file: no camera, no preview
  EXPECT_EQ(ports->count("startCamera"), 0u);
  EXPECT_EQ(view->previewLayer, nullptr);
  EXPECT_EQ(ports->previewsTaken, 0);
  view->closeMeetingCallingView();

  setSetting("LocalCameraState", true);
  startCall();
  EXPECT_EQ(ports->count("startCamera"), 1u);
  ASSERT_NE(view->previewLayer, nullptr);
  EXPECT_EQ(view->previewLayer->parentWidget(), view->localVideoView);
  EXPECT_TRUE(view->previewLayer->isVisible());  // shown from the main queue
  EXPECT_EQ(view->previewLayer->geometry(), view->localVideoView->rect());

  // Again, with a layer the capturer made since: the camera runs, so only
  // the preview is replaced, and the earlier one leaves this window.
  ports->freshLayers = true;
  QPointer<QWidget> first = view->previewLayer;
  view->startLocalCameraCapturer();
  drain();
  EXPECT_EQ(ports->count("startCamera"), 1u);
  ASSERT_NE(view->previewLayer, nullptr);
  EXPECT_NE(view->previewLayer, first);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parentWidget(), nullptr);
  EXPECT_EQ(view->localVideoView->findChildren<QWidget*>(QStringLiteral("cameraCapturerPreviewLayer")).size(), 1);

  // The close gives the preview back (the meeting window takes it next).
  QPointer<QWidget> second = view->previewLayer;
  view->closeMeetingCallingView();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->parentWidget(), nullptr);
  EXPECT_EQ(view->previewLayer, nullptr);
}

TEST_F(CallingWindowTest, AClosedWindowNeverShowsThePreview) {
  setSetting("LocalCameraState", true);
  window->showCentred();
  view->initMeetingCallingViewWithMeetingName("1239990001", false);
  QPointer<QWidget> layer = view->previewLayer;
  ASSERT_NE(layer, nullptr);
  view->closeMeetingCallingView();  // before the main queue shows it
  drain();
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->isVisible());
  EXPECT_EQ(layer->parentWidget(), nullptr);
}

TEST_F(CallingWindowTest, APreviewTheMeetingWindowTookStaysThere) {
  setSetting("LocalCameraState", true);
  startCall();
  ASSERT_NE(view->previewLayer, nullptr);
  QWidget elsewhere;
  QPointer<QWidget> layer = view->previewLayer;
  layer->setParent(&elsewhere);
  view->closeMeetingCallingView();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->parentWidget(), &elsewhere);
  layer->setParent(nullptr);
}

TEST_F(CallingWindowTest, ALinkJoinIsKeptWithoutShowingTheWindow) {
  auto data = std::make_shared<orb::MeetingNotifyData>();
  data->setSourceName(std::string("周会"));
  data->setSourceE164(std::string("1239990001"));
  view->initMeetingCallingViewWithNotifyData(data);
  ASSERT_NE(view->meetingCallingModel, nullptr);
  EXPECT_TRUE(view->meetingCallingModel->isMeetingJoinByURL());
  EXPECT_EQ(view->meetingCallingModel->meetingNotifyData(), data);
  EXPECT_FALSE(window->isVisible());
  // The opener then shows it: the model with its link stays.
  const std::shared_ptr<orb::MeetingCallingModel> model = view->meetingCallingModel;
  startCall("周会");
  EXPECT_EQ(view->meetingCallingModel, model);
  view->closeMeetingCallingView();
  EXPECT_FALSE(model->isMeetingJoinByURL());
  EXPECT_EQ(view->meetingCallingModel, nullptr);
}

TEST_F(CallingWindowTest, TheCloseButtonClosesWithoutHangingUp) {
  EXPECT_TRUE(window->isMovableByWindowBackground());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  setSetting("VideoConferenceBell", true);
  startCall();
  ports->calls.clear();
  window->close();
  drain();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(view->isCallingTimerRunning());
  EXPECT_EQ(ports->calls, std::vector<std::string>{"mainWindowFront"});
  EXPECT_FALSE(sound->playing);
  ExpectNothingPosted();
  EXPECT_TRUE(orb::OrbModel::getCallingViewClosed());
}

TEST_F(CallingWindowTest, Golden) {
  startCall();
  expectMatchesGolden(window, "calling");
}

}  // namespace callingtest
}  // namespace orbuitest
