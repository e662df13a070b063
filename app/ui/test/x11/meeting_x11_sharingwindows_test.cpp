// The windows of a screen share on the program's Xvfb (no compositor, no
// window manager): windows of known colours (xwindows.py) under the share,
// the X server asked which window the pointer is over (the input shapes
// decide), the root window's pixels read back, the space bar held through
// XTest while sharing, and the border's exposure when a window covers it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "meeting_sharing_steps.h"
#include "meeting_x11_input.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "xvfb_display.h"
#include "local_preview_probe.h"

namespace meeting_x11_sharingwindows_local {

// The presses and releases of the pointer that reached any widget of ours.
class SharingWindowsPressCounter : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) ++presses;
    return QObject::eventFilter(watched, event);
  }
};

class MeetingX11SharingWindowsTest : public meetingx11input::XTestMeetingWindowTest {
 protected:
  // Windows beneath the share: A in the lower left corner (blue), B in the
  // middle (red), C over the whole screen (grey), hidden at first.
  static constexpr uint32_t kBlue = 0x0000ff;
  static constexpr uint32_t kRed = 0xff0000;

  void SetUp() override {
    // What earlier tests let go of goes first (a share's panel and the
    // toolbar in it), before this test's view takes the toolbar.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    XTestMeetingWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(windows.Start(meetingx11::gDisplay->name(),
                              {{0, 560, 320, 240, kBlue},
                               {700, 500, 300, 150, kRed},
                               {0, 0, meetingx11::kScreenWidth, meetingx11::kScreenHeight, 0x808080}}));
    ASSERT_TRUE(windows.Command("hide " + std::to_string(windows.ids()[2])));
    connection_ = xcb_connect(meetingx11::gDisplay->name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    orbuitest::sharingsteps::SetSharingMeeting(*model);
    OpenMeetingAt(QRect(160, 80, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
    if (HasFatalFailure()) return;
    ASSERT_NE(view->meetingSharingViewController, nullptr);
    orbuitest::sharingsteps::SetSharingMembers(*model, 2);
  }
  void TearDown() override {
    if (view != nullptr && view->temporaryMicrophoneWindow != nullptr) view->temporaryMicrophoneWindow->hide();
    if (view != nullptr && model->meetingDetailData()->isSharing()) {
      SharingReport(false);
    }
    orbui::MeetingSharingWindowController::shareInstance()->hide();
    orb::OrbModel::setIsInFocusMode(false);
    if (connection_ != nullptr) xcb_disconnect(connection_);
    windows.Stop();
    XTestMeetingWindowTest::TearDown();
    // The share's panel goes after the view (and the toolbar in it): before
    // the next test's view takes the toolbar.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The conference's report of this terminal's content stream (2040).
  void SharingReport(bool sending) {
    Feed(2040, orbuitest::sharingsteps::SendingStatus(sending));
    Pump();
  }
  // The share as the user starts it, the windows shown and exposed.
  void StartSharing() {
    ASSERT_NO_FATAL_FAILURE(orbuitest::sharingsteps::StartShare(*view, *model, [this] { Pump(); },
                                                                [this](bool sending) { SharingReport(sending); }));
    ASSERT_NE(view->meetingSharingPanel, nullptr);
    ASSERT_TRUE(Until([this] {
      QWindow* border = Border()->windowHandle();
      QWindow* panel = view->meetingSharingPanel->windowHandle();
      return border != nullptr && border->isExposed() && panel != nullptr && panel->isExposed();
    }));
    XSync();
  }
  static orbui::MeetingSharingWindowController* Border() {
    return orbui::MeetingSharingWindowController::shareInstance();
  }
  // The X server's answer: the top-level window the pointer at (x, y)
  // would reach.
  uint32_t WindowUnderPointerAt(int x, int y) {
    if (!input.MoveTo(x, y)) return 0;
    Pump();
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (reply == nullptr) return 0;
    const uint32_t child = reply->child;
    free(reply);
    return child;
  }
  // The window's place among the root's children, bottom to top (-1: not
  // one of them).
  int StackIndex(uint32_t window) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree == nullptr) return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int index = -1;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      if (children[i] == window) index = i;
    }
    free(tree);
    return index;
  }
  // A pixel of the screen as the X server shows it.
  QColor ScreenPixel(int x, int y) {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), 1, 1, 0xffffffffu),
                            nullptr);
    if (reply == nullptr) return {};
    QColor colour;
    if (xcb_get_image_data_length(reply) >= 4) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, xcb_get_image_data(reply), 4);
      colour = QColor((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
    }
    free(reply);
    return colour;
  }
  // Until the server has done everything asked of it so far (ours and
  // Qt's).
  void XSync() {
    Pump();
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    Pump();
  }
  // The hold-to-talk indicator is shown and exposed.
  bool IndicatorOnScreen() const {
    QWidget* indicator = view->temporaryMicrophoneWindow;
    return indicator != nullptr && indicator->isVisible() && indicator->windowHandle() != nullptr &&
           indicator->windowHandle()->isExposed();
  }
  uint32_t XId(const QWidget* widget) const { return static_cast<uint32_t>(widget->winId()); }

  xvfbtest::XWindows windows;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

TEST_F(MeetingX11SharingWindowsTest, TheBorderAndThePanelLetThePointerThroughToTheWindowsBeneath) {
  StartSharing();
  if (HasFatalFailure()) return;
  const uint32_t a = static_cast<uint32_t>(windows.ids()[0]);
  const uint32_t b = static_cast<uint32_t>(windows.ids()[1]);
  // Ten points inside the border, on the left and at the bottom: window A.
  EXPECT_EQ(WindowUnderPointerAt(10, 700), a);
  EXPECT_EQ(WindowUnderPointerAt(160, 790), a);
  // On the frame itself too: the border never takes the pointer.
  EXPECT_EQ(WindowUnderPointerAt(1, 700), a);
  // In the middle of the screen, beside the toolbar's controls: window B.
  EXPECT_EQ(WindowUnderPointerAt(850, 575), b);
  // The toolbar's panel takes the pointer over what it shows.
  const QRegion shown = view->meetingSharingPanel->mask();
  ASSERT_FALSE(shown.isEmpty());
  const QPoint control = view->meetingSharingPanel->mapToGlobal(shown.begin()->center());
  EXPECT_EQ(WindowUnderPointerAt(control.x(), control.y()), XId(view->meetingSharingPanel));

  // The panel stands above the border, also when the border is ordered
  // front again.
  EXPECT_GT(StackIndex(XId(view->meetingSharingPanel)), StackIndex(XId(Border())));
  Border()->orderFront();
  XSync();
  EXPECT_GT(StackIndex(XId(view->meetingSharingPanel)), StackIndex(XId(Border())));
  EXPECT_GT(StackIndex(XId(Border())), StackIndex(a));

  // The frame is painted green over the screen; inside it the windows show.
  XSync();
  EXPECT_EQ(ScreenPixel(1, 700), QColor(27, 131, 3));
  EXPECT_EQ(ScreenPixel(1278, 400), QColor(27, 131, 3));
  EXPECT_EQ(ScreenPixel(10, 700), QColor(0, 0, 255));
  EXPECT_EQ(ScreenPixel(850, 575), QColor(255, 0, 0));

  // A click ten points inside the border reaches no window of ours.
  SharingWindowsPressCounter counter;
  qApp->installEventFilter(&counter);
  ASSERT_TRUE(input.MoveTo(10, 700));
  ASSERT_TRUE(input.Do("click"));
  XSync();
  qApp->removeEventFilter(&counter);
  EXPECT_EQ(counter.presses, 0);
  EXPECT_TRUE(model->meetingDetailData()->isSharing());
}

TEST_F(MeetingX11SharingWindowsTest, HoldingTheSpaceBarWhileSharingShowsTheIndicatorOverTheScreen) {
  StartSharing();
  if (HasFatalFailure()) return;
  model->meetingDetailData()->setIsMute(true);
  ClearPosted();
  // The keys go where the pointer is: over the toolbar's controls.
  const QRegion shown = view->meetingSharingPanel->mask();
  ASSERT_FALSE(shown.isEmpty());
  const QPoint control = view->meetingSharingPanel->mapToGlobal(shown.begin()->center());
  ASSERT_TRUE(input.MoveTo(control.x(), control.y()));
  XSync();
  ASSERT_TRUE(input.Do("keydown space"));
  ASSERT_TRUE(Until([this] { return IndicatorOnScreen(); }));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
  // Centred, its bottom 100 above the screen's, over everything.
  const QRect placed((meetingx11::kScreenWidth - 100) / 2, meetingx11::kScreenHeight - 200, 100, 100);
  EXPECT_EQ(view->temporaryMicrophoneWindow->geometry(), placed);
  const uint32_t indicator = XId(view->temporaryMicrophoneWindow);
  ASSERT_TRUE(input.Do("keyup space"));
  ASSERT_TRUE(Until([this] { return !view->temporaryMicrophoneWindow->isVisible(); }));
  EXPECT_TRUE(model->meetingDetailData()->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_FALSE(view->temporaryMicrophoneWindow->isVisible());

  // Held again: the indicator is the window on top at its place.
  ASSERT_TRUE(input.MoveTo(control.x(), control.y()));
  ASSERT_TRUE(input.Do("keydown space"));
  ASSERT_TRUE(Until([this] { return IndicatorOnScreen(); }));
  XSync();
  EXPECT_EQ(WindowUnderPointerAt(placed.center().x(), placed.center().y()), indicator);
  ASSERT_TRUE(input.MoveTo(control.x(), control.y()));
  ASSERT_TRUE(input.Do("keyup space"));
  EXPECT_TRUE(Until([this] { return !view->temporaryMicrophoneWindow->isVisible(); }));
  EXPECT_TRUE(model->meetingDetailData()->isMute());
}

TEST_F(MeetingX11SharingWindowsTest, ACoveredBorderTurnsFocusModeOnUntilItShowsAgain) {
  StartSharing();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Border()->isOccludedVisible());
  ASSERT_FALSE(orb::OrbModel::getIsInFocusMode());
  const std::string cover = std::to_string(windows.ids()[2]);
  // A window over the whole screen: the border cannot be seen.
  ASSERT_TRUE(windows.Command("show " + cover));
  ASSERT_TRUE(windows.Command("raise " + cover));
  EXPECT_TRUE(Until([] { return orb::OrbModel::getIsInFocusMode(); }));
  EXPECT_FALSE(Border()->isOccludedVisible());
  // Gone again: seen, focus mode off.
  ASSERT_TRUE(windows.Command("hide " + cover));
  EXPECT_TRUE(Until([] { return !orb::OrbModel::getIsInFocusMode(); }));
  EXPECT_TRUE(Border()->isOccludedVisible());
}

TEST_F(MeetingX11SharingWindowsTest, ACoveredMeetingWindowHandsOverToTheSpeakerWindow) {
  // Not sharing, the speaker window not up: the meeting window is seen.
  ASSERT_FALSE(orbui::MeetingSpeakerWindowController::shareInstance()->isVisible());
  ASSERT_TRUE(Until([this] { return window->windowHandle()->isExposed(); }));
  ASSERT_FALSE(view->isMeetingWindowMinimize);
  model->meetingDetailData()->setSpeakerName(std::string("member 1"));
  // The camera's video sent (no static picture): a preview to hand over.
  model->meetingDetailData()->setIsStaticPicture(false);
  orbuitest::LocalPreviewProbe preview;
  orbui::MeetingSpeakerViewController* speaker = view->meetingSpeakerViewController;
  ASSERT_NE(speaker, nullptr);
  speaker->setMeetingSpeakerName(QString());
  const std::string cover = std::to_string(windows.ids()[2]);
  ASSERT_TRUE(windows.Command("show " + cover));
  ASSERT_TRUE(windows.Command("raise " + cover));
  // The speaker window's view takes the speaker and the camera's preview.
  EXPECT_TRUE(Until([&] { return preview.takenBy(speaker); }));
  EXPECT_EQ(speaker->speakerName(), QStringLiteral("member 1"));
  EXPECT_TRUE(view->isMeetingWindowMinimize);
  // Uncovered, then covered again: a second hand-over.
  ASSERT_TRUE(windows.Command("hide " + cover));
  ASSERT_TRUE(Until([this] { return window->windowHandle()->isExposed(); }));
  preview.giveBack();
  speaker->setMeetingSpeakerName(QString());
  ASSERT_TRUE(windows.Command("show " + cover));
  ASSERT_TRUE(windows.Command("raise " + cover));
  EXPECT_TRUE(Until([&] { return preview.takenBy(speaker); }));
  EXPECT_EQ(speaker->speakerName(), QStringLiteral("member 1"));
  ASSERT_TRUE(windows.Command("hide " + cover));
}

}  // namespace meeting_x11_sharingwindows_local
