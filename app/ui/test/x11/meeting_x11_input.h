#pragma once
// The meeting window on the program's Xvfb for the frame, key and paging
// tests: the real meeting model (orbmeetingtest::MeetingModelTest, its
// manual clock), a fresh meeting window and view over it, and the user's
// pointer, wheel and keys through XTest (xtest_input.py; the toolbar's
// hover test takes only the input).
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_fixture.h"
#include "meeting_x11_fixture.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "rtcdevices_double.h"
#include "xtest_input.h"
#include "xvfb_display.h"

namespace meetingx11input {

using XTestInput = xtestinput::XTestInput;

class XTestMeetingWindowTest : public orbmeetingtest::MeetingModelTest {
 protected:
  // The screen point of the last pointer move the application took.
  struct MoveSeen : QObject {
    QPoint last{-1, -1};
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
      if (event->type() == QEvent::MouseMove) last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      return false;
    }
  };
  void SetUp() override {
    orbmeetingtest::MeetingModelTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(meetingx11::gDisplay, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(input.Start(meetingx11::gDisplay->name()));
    orbmeetingtest::MeetingModelProbe* probe = model.get();
    orbui::MeetingViewController::setModelFactory(
        [probe] { return std::shared_ptr<orb::MeetingModel>(probe, [](orb::MeetingModel*) {}); });
    view = orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
    window = orbui::OrbMacWindowController::newInstance<orbui::MeetingWindowController>();
    orbui::MeetingViewController::setModelFactory(nullptr);
    orbui::MeetingSpeakerWindowController::shareInstance()->hide();
  }
  void TearDown() override {
    orb::OrbModel::setIsInMeeting(false);
    if (window != nullptr && window->isInFullScreenState()) window->showNormal();
    if (view != nullptr) view->closeMeetingView();
    Advance(100);
    orbui::MeetingSpeakerWindowController::shareInstance()->hide();
    orbui::OrbMacWindowController::releaseInstance<orbui::MeetingWindowController>();
    orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
    Pump();
    // The released view goes now, with its key monitor: a later test's keys
    // never reach a view whose model is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orbmeetingtest::MeetingModelTest::TearDown();
  }

  // The meeting starts in a window of that frame, shown and exposed; the
  // bus's posts so far are cleared.
  void OpenMeetingAt(const QRect& frame) {
    orb::OrbModel::setIsInMeeting(true);
    window->setGeometry(frame);
    window->showWindow();
    view->initMeetingViewWithType(0);
    Advance(100);
    ASSERT_TRUE(meetingx11::waitFor([this] {
      Pump();
      return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
    }));
    ASSERT_FALSE(view->isMeetingViewClosed);
    ClearPosted();
  }
  // The models' queues, the main queue and Qt's events until all are idle.
  void Pump() {
    for (int i = 0; i < 1000; ++i) {
      size_t n = Drain();
      QCoreApplication::sendPostedEvents();
      if (QCoreApplication::eventDispatcher() != nullptr &&
          QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
        ++n;
      }
      if (n == 0) return;
    }
  }
  void Advance(int64_t ms) {
    Clock().advance(ms);
    Pump();
  }
  // Until cond holds (events and queues; leaving full screen settles 50 ms
  // after the last resize on the models' clock).
  bool Until(const std::function<bool()>& cond) {
    return meetingx11::waitFor([&] {
      Pump();
      if (cond()) return true;
      if (window->isWillExistFullScreen) Advance(50);
      return cond();
    });
  }
  // The pointer moved by XTest to a screen point, and the application has
  // taken that move: Qt reads the X server's events on a thread of its own,
  // so a move can reach the window after a Pump() that came back idle. A
  // step one pixel off first makes sure the server sends a move.
  bool PointerTo(int x, int y) {
    MoveSeen seen;
    qApp->installEventFilter(&seen);
    bool ok = input.MoveTo(x - 1, y) && input.MoveTo(x, y);
    ok = ok && meetingx11::waitFor([&] {
      Pump();
      return seen.last == QPoint(x, y);
    });
    qApp->removeEventFilter(&seen);
    Pump();
    return ok;
  }
  int PostedCount(std::string_view name) {
    int n = 0;
    for (const std::string& posted : PostedNames()) n += posted == name ? 1 : 0;
    return n;
  }

  orbui::MeetingViewController* view = nullptr;
  orbui::MeetingWindowController* window = nullptr;
  XTestInput input;
  // The media bridge's devices for the window: one microphone "Mic", one
  // loudspeaker "Speaker", one camera "Camera".
  orbuitest::RtcDevicesDouble rtcDevices;
};

}  // namespace meetingx11input
