// The space bar on the whiteboard: while the data-meeting window ("电子白板")
// has the keyboard, the space bar is the board's (it reaches the window)
// and the meeting's hold-to-talk stays out of it: no "请申请发言", no
// unmute. With the meeting window key again, the space bar talks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <memory>

#include "datameeting_fixture.h"
#include "meeting_window_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbuitest {
namespace meeting_boardkeys_test {

// Counts the space presses that reach a window.
class SpaceProbe : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) ++presses;
    return QObject::eventFilter(watched, event);
  }
};

class MeetingBoardKeysTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    if (HasFatalFailure()) return;
    model->meetingDetailData()->setIsMute(true);
    view->volumeValue = 60;
    ClearPosted();
  }
  void TearDown() override {
    orbui::OrbMacWindowController::releaseInstance<orbui::DataMeeingWindowController>();
    orbui::OrbViewController::releaseInstance<orbui::DataMeetingViewController>();
    drain();
    dataModel_.reset();
    TearDownMeetingPage();
  }

  // The whiteboard's window over a data-meeting page of this test, shown and key.
  orbui::DataMeeingWindowController* ShowTheBoard() {
    orb::DataMeetingModel::Deps deps;
    deps.forwarders = std::make_shared<dmtest::RecordingDcsForwarders>();
    dataModel_ = orb::DataMeetingModel::create(std::move(deps));
    std::shared_ptr<orb::DataMeetingModel> data = dataModel_;
    orbui::DataMeetingViewController::setModelFactory([data] { return data; });
    (void)orbui::OrbViewController::newInstance<orbui::DataMeetingViewController>();
    auto* board = orbui::OrbMacWindowController::newInstance<orbui::DataMeeingWindowController>();
    orbui::DataMeetingViewController::setModelFactory(nullptr);
    board->show();
    board->activateWindow();
    EXPECT_TRUE(waitFor([board] { return QGuiApplication::focusWindow() == board->windowHandle(); }));
    return board;
  }

  // A press and release of the space bar on the window, as the desktop sends it.
  void Space(QWindow* target) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      QCoreApplication::sendEvent(target, &event);
    }
    drain();
  }

  int MuteCommands() { return PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd); }

  std::shared_ptr<orb::DataMeetingModel> dataModel_;
};

TEST_F(MeetingBoardKeysTest, TheSpaceBarIsTheBoardsWhileTheWhiteboardIsKey) {
  orbui::DataMeeingWindowController* board = ShowTheBoard();
  ASSERT_FALSE(HasFailure());
  SpaceProbe probe;
  board->windowHandle()->installEventFilter(&probe);

  Space(board->windowHandle());
  EXPECT_EQ(probe.presses, 1) << "the board did not get its space bar";
  EXPECT_FALSE(view->getIsKeyDownState());
  EXPECT_TRUE(model->meetingDetailData()->isMute());
  EXPECT_EQ(MuteCommands(), 0) << "the whiteboard's space bar unmuted the meeting";
  board->windowHandle()->removeEventFilter(&probe);

  // The meeting window key again: its space bar holds to talk.
  board->hide();
  window->activateWindow();
  ASSERT_TRUE(waitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
  view->keyDownWithKeyCode(orbui::MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_TRUE(view->getIsKeyDownState());
  EXPECT_EQ(MuteCommands(), 1);
  view->keyUpWithKeyCode(orbui::MeetingViewController::kSpaceKeyCode);
  drain();
}

}  // namespace meeting_boardkeys_test
}  // namespace orbuitest
