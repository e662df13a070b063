// The meeting toolbar's pointer hover on a real X server: the pointer moved
// through XTest (xtest_input.py) over the real toolbar on xcb.
// The muted microphone asks for its tip on entry and hides it on exit, the
// hover images follow the pointer from container to container, and the
// device arrows show when the pointer reaches them and stay.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting_x11_fixture.h"
#include "meeting_x11_input.h"
#include "rtcdevices_double.h"
#include "xvfb_display.h"

namespace meetingx11hover {

using orbui::MeetingTabbarViewController;

struct X11HoverTip {
  bool show;
  double originX;
};

class X11HoverDelegate : public orbui::MeetingTabBarDelegate {
 public:
  void showMicrophoneMuteTipView(bool show, double originX) override { tips.push_back({show, originX}); }
  std::vector<X11HoverTip> tips;
};

class X11HoverHost : public orbui::MeetingTabBarHost {
 public:
  bool needExecuteButtonAction() override { return true; }
  bool isCanShowTemporaryMicrophoneWindow() override { return true; }
  void muteLocalMicrophone() override {}
};

// The pointer through XTest (xtest_input.py), then Qt's events.
class X11HoverPointer {
 public:
  bool Start(const std::string& display) { return input_.Start(display); }
  bool MoveTo(const QPoint& at) {
    if (!input_.MoveTo(at.x(), at.y())) return false;
    QCoreApplication::processEvents();
    return true;
  }

 private:
  meetingx11input::XTestInput input_;
};

class MeetingX11HoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(meetingx11::gDisplay, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(pointer.Start(meetingx11::gDisplay->name()));
    ASSERT_TRUE(pointer.MoveTo(QPoint(5, 5)));  // away from the bar
    bar = orbui::OrbViewController::newInstance<MeetingTabbarViewController>();
    bar->setHost(std::make_shared<X11HoverHost>());
    bar->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    bar->setGeometry(100, 400, 944, MeetingTabbarViewController::kTabbarHeight);
    bar->initMeetingTabBarWithDelegate(&delegate);
    bar->changeTabbarStateWithMicrophoneState(1, 0, 0);  // muted
    bar->show();
    ASSERT_TRUE(
        meetingx11::waitFor([this] { return bar->windowHandle() != nullptr && bar->windowHandle()->isExposed(); }));
  }
  void TearDown() override {
    if (bar != nullptr) {
      bar->hide();
      bar->delegate = nullptr;
      orbui::OrbViewController::releaseInstance<MeetingTabbarViewController>();
    }
  }
  // The middle of the named view, on the screen.
  QPoint middleOf(const char* name) {
    QWidget* view = bar->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(view, nullptr) << name;
    if (view == nullptr) return {};
    return view->mapToGlobal(view->rect().center());
  }
  std::string imageOf(const char* name) {
    return bar->findChild<orbui::MeetingTabbarButton*>(QString::fromLatin1(name))->imageName().toStdString();
  }
  bool arrowShown(const char* name) { return bar->findChild<QWidget*>(QString::fromLatin1(name))->isVisible(); }

  orbuitest::RtcDevicesDouble devices;
  X11HoverDelegate delegate;
  X11HoverPointer pointer;
  MeetingTabbarViewController* bar = nullptr;
};

TEST_F(MeetingX11HoverTest, TheMutedMicrophoneAsksForItsTipWhileThePointerRestsOnIt) {
  ASSERT_FALSE(arrowShown("microphoneArrowButton"));
  ASSERT_TRUE(pointer.MoveTo(middleOf("microphoneButtonView")));
  ASSERT_TRUE(meetingx11::waitFor([this] { return delegate.tips.size() == 1; }));
  EXPECT_TRUE(delegate.tips[0].show);
  EXPECT_DOUBLE_EQ(delegate.tips[0].originX, bar->microphoneButtonView->mapTo(bar, QPoint(0, 0)).x());
  EXPECT_TRUE(bar->isMouseOnMicrophone);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-hover");
  EXPECT_TRUE(arrowShown("microphoneArrowButton"));

  // On to the invite button: the tip goes, the invite button lights.
  ASSERT_TRUE(pointer.MoveTo(middleOf("inviteButtonView")));
  ASSERT_TRUE(meetingx11::waitFor([this] { return delegate.tips.size() == 2; }));
  EXPECT_FALSE(delegate.tips[1].show);
  EXPECT_FALSE(bar->isMouseOnMicrophone);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-normal");
  EXPECT_TRUE(meetingx11::waitFor([this] { return imageOf("inviteButton") == "邀请-hover"; }));
  // The arrow stays.
  EXPECT_TRUE(arrowShown("microphoneArrowButton"));

  // Off the bar: everything rests.
  ASSERT_TRUE(pointer.MoveTo(QPoint(5, 5)));
  EXPECT_TRUE(meetingx11::waitFor([this] { return imageOf("inviteButton") == "邀请-normal"; }));
  EXPECT_EQ(delegate.tips.size(), 2u);
}

TEST_F(MeetingX11HoverTest, TheSpeakerArrowShowsOnlyOverItsMenuArea) {
  ASSERT_TRUE(pointer.MoveTo(middleOf("speakerButton")));
  ASSERT_TRUE(meetingx11::waitFor([this] { return bar->isMouseOnSpeaker; }));
  EXPECT_EQ(imageOf("speakerButton"), "扬声器-开启-hover");
  EXPECT_FALSE(arrowShown("speakerArrowButton"));
  // The menu area lies inside the speaker's container.
  ASSERT_TRUE(pointer.MoveTo(middleOf("speakerExtendView")));
  ASSERT_TRUE(meetingx11::waitFor([this] { return arrowShown("speakerArrowButton"); }));
  EXPECT_TRUE(meetingx11::waitFor([this] { return imageOf("speakerArrowButton") == "三角箭头-hover"; }));
  EXPECT_TRUE(bar->isMouseOnSpeaker);
  ASSERT_TRUE(pointer.MoveTo(QPoint(5, 5)));
  EXPECT_TRUE(meetingx11::waitFor([this] { return !bar->isMouseOnSpeaker; }));
  EXPECT_EQ(imageOf("speakerArrowButton"), "三角箭头-normal");
  EXPECT_TRUE(arrowShown("speakerArrowButton"));
  EXPECT_EQ(imageOf("speakerButton"), "扬声器-开启-normal");
  EXPECT_TRUE(delegate.tips.empty());
}

}  // namespace meetingx11hover
