// The sharing toolbar on the program's Xvfb: the user's pointer through
// XTest drags the small-video list and the floating participant list, and
// brings the auto-hidden bar back; the sharing panel's mask follows what
// shows. The real meeting model and window under it, the manual clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meeting_x11_input.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtapi/apistruct_structconf.h"

namespace meeting_x11_sharingbar_local {

using orbui::MeetingSharingViewController;

// Each test starts with a share already running, brought up through the window's own prompt, so
// the bodies deal with the pointer alone. The bar and the small-video list are shared instances
// that carry state from test to test, which is why both SetUp and TearDown clear the bar.
class MeetingX11SharingBarTest : public meetingx11input::XTestMeetingWindowTest {
 protected:
  void SetUp() override {
    meetingx11input::XTestMeetingWindowTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it is asked for here
    // before the model is used.
    if (HasFatalFailure()) return;
    Bar()->clearViewController();
    // The same id as the first entry of Members: mcu 1, terminal 1, the one named "me".
    model->setMyMeetingMemberId(TMtId_Api{1, 1});
    auto detail = model->meetingDetailData();
    detail->setE164(std::string("7000"));
    detail->setName(std::string("Weekly"));
    detail->setIsSpeaker(true);
    detail->setAssistantStreamMode(1);
    Members(2);
    OpenMeetingAt(QRect(40, 40, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
    if (HasFatalFailure()) return;
    Advance(2'900);
    // The user's share.
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, orbui::kTabBarTagShare);
    Pump();
    ASSERT_FALSE(view->confirmShareScreenAlertView->isHidden());
    view->confirmShareScreenButton->click();
    Pump();
    // The click alone does not make the share: the model counts as sharing once this 2040 report
    // with one stream in state 1 is fed. The struct is zeroed first so that its unset fields hold
    // no stray values.
    TMtAssVidStatusList_Api list;
    std::memset(&list, 0, sizeof list);
    list.byAssVidStatusNum = 1;
    list.atAssVidStatus[0].emChanState = 1;
    Feed(2040, list);
    Pump();
    ASSERT_TRUE(model->meetingDetailData()->isSharing());
    ASSERT_NE(view->meetingSharingPanel, nullptr);
    // XTest input goes through the X server, which delivers nothing to a window that is not yet on
    // the screen, so the tests begin after the panel is exposed.
    ASSERT_TRUE(Until([this] {
      return view->meetingSharingPanel->windowHandle() != nullptr &&
             view->meetingSharingPanel->windowHandle()->isExposed();
    }));
    // A list of a known size (the list sizes itself to its rows).
    orbui::SmallVideoListViewController* l = List();
    // GrabPointOf needs an area to search; a list with few rows may be too small for it.
    if (l->height() < 100 || l->width() < 100) {
      l->resize(191, 300);
      Bar()->initVideoListTableView();
      Pump();
    }
  }
  void TearDown() override {
    // A test may have ended the share itself or failed before it began, so the title timer decides
    // whether there is one to stop. This comes before the base class takes the view down.
    if (Bar()->isTitleTimerRunning()) Bar()->stopSharingAction();
    Pump();
    Bar()->clearViewController();
    orbui::MeetingSharingWindowController::shareInstance()->hide();
    meetingx11input::XTestMeetingWindowTest::TearDown();
  }
  // Members(2) gives "me" as 1/1 and "terminal 2" as 1/2.
  void Members(int n) {
    std::vector<orb::MeetingMemberDataPtr> members;
    for (int i = 0; i < n; ++i) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(1);
      m->setTerminalId(static_cast<uint32_t>(i + 1));
      m->setName(i == 0 ? std::string("me") : "terminal " + std::to_string(i + 1));
      members.push_back(m);
    }
    // The list is built before the lock is taken and then replaced whole, so whoever reads it
    // under this mutex never sees it half filled.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = members;
  }
  static MeetingSharingViewController* Bar() { return MeetingSharingViewController::shareInstance(); }
  static orbui::SmallVideoListViewController* List() { return orbui::SmallVideoListViewController::shareInstance(); }
  // A point of the widget (its coordinates) where a press is no control's:
  // a drag starts there.
  static std::optional<QPoint> GrabPointOf(QWidget* w) {
    // Samples every sixth pixel from 4 inside the edges, row by row, and returns the first hit. A
    // widget 8 pixels or less in either direction yields no point.
    for (int y = 4; y < w->height() - 4; y += 6) {
      for (int x = 4; x < w->width() - 4; x += 6) {
        QWidget* under = w->childAt(x, y);
        bool control = false;
        // childAt gives the innermost child, which may be a label inside a button, so the parents
        // up to w are looked at too. No child at all means the bare widget, which is a valid
        // point.
        for (QWidget* c = under; c != nullptr && c != w; c = c->parentWidget()) {
          if (qobject_cast<QAbstractButton*>(c) != nullptr) control = true;
        }
        if (!control) return QPoint(x, y);
      }
    }
    return std::nullopt;
  }
  // The pointer pressed at a screen point, moved by steps and released.
  void DragBy(const QPoint& from, const QPoint& by) {
    // The pointer rests on the spot before the press. An ASSERT failing in here leaves this helper
    // only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(input.MoveTo(from.x(), from.y()));
    Pump();
    ASSERT_TRUE(input.Do("down"));
    // The X server hands the press on when it gets to it: the drag starts
    // once the application has taken it.
    ASSERT_TRUE(Until([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }));
    constexpr int kSteps = 5;
    for (int i = 1; i <= kSteps; ++i) {
      // Multiplied before dividing, so the last step lands exactly on the target: -300 in x goes
      // -60, -120, -180, -240, -300.
      ASSERT_TRUE(input.MoveTo(from.x() + by.x() * i / kSteps, from.y() + by.y() * i / kSteps));
      Pump();
    }
    ASSERT_TRUE(input.Do("up"));
    ASSERT_TRUE(Until([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0; }));
  }
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) Advance(1000);
  }
};

TEST_F(MeetingX11SharingBarTest, ThePointerDragsTheListAndTheBarFollows) {
  orbui::SmallVideoListViewController* list = List();
  // As a child of the bar the list has its position in the bar's coordinates. These are compared
  // directly with the panel's mask, which relies on the bar starting at the panel's origin.
  ASSERT_EQ(list->parentWidget(), Bar());
  const QPoint start = list->pos();
  const std::optional<QPoint> grab = GrabPointOf(list);
  ASSERT_TRUE(grab.has_value());
  const QPoint from = list->mapToGlobal(*grab);
  // A press outside the mask would go to the window beneath and the drag would never start.
  ASSERT_TRUE(view->meetingSharingPanel->mask().contains(Bar()->mapFromGlobal(from)));
  const double top = Bar()->showVideoListViewTopConstraint.constant;
  const double trailing = Bar()->showVideoListViewTrailingConstraint.constant;
  ASSERT_NO_FATAL_FAILURE(DragBy(from, QPoint(-300, 120)));
  EXPECT_TRUE(Until([&] { return list->pos() == start + QPoint(-300, 120); }))
      << list->pos().x() << "," << list->pos().y();
  EXPECT_FALSE(Bar()->isDraged);
  // The trailing constant grows as the list moves left, so -300 in x adds 300, while the top
  // follows y directly.
  EXPECT_EQ(Bar()->showVideoListViewTopConstraint.constant, top + 120);
  EXPECT_EQ(Bar()->showVideoListViewTrailingConstraint.constant, trailing + 300);
  // The panel takes the pointer where the list is now, not where it was.
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(list->geometry().center()));
  // The list went left and down, so a point 4 pixels inside its old top right corner cannot lie
  // under the new place, whatever the list's size.
  const QRect old(start, list->size());
  EXPECT_FALSE(view->meetingSharingPanel->mask().contains(old.topRight() + QPoint(-4, 4)));
}

TEST_F(MeetingX11SharingBarTest, ThePointerDragsTheFloatingParticipantListAndNotTheList) {
  Bar()->meetingMemberButton->click();
  Bar()->meetingMemberListButton->click();
  Advance(1000);
  auto* members = orbui::MeetingMemberViewController::shareInstance();
  ASSERT_TRUE(Until([&] { return members->isViewInSuperview(); }));
  QWidget* holder = members->window();
  // The participant list floats in a window of its own, so the drag is measured on that window and
  // not on the widget inside it.
  ASSERT_NE(holder, Bar()->window());
  ASSERT_TRUE(Until([&] { return holder->windowHandle() != nullptr && holder->windowHandle()->isExposed(); }));
  const std::optional<QPoint> grab = GrabPointOf(members);
  ASSERT_TRUE(grab.has_value());
  const QPoint from = members->mapToGlobal(*grab);
  const QPoint listAt = List()->pos();
  const QPoint before = holder->pos();
  ASSERT_NO_FATAL_FAILURE(DragBy(from, QPoint(-150, 60)));
  EXPECT_TRUE(Until([&] {
    const QPoint moved = holder->pos() - before;
    // Up to 2 pixels off is accepted in each direction: x from -152 to -148, y from 58 to 62.
    return std::abs(moved.x() + 150) <= 2 && std::abs(moved.y() - 60) <= 2;
  })) << (holder->pos() - before).x()
      << "," << (holder->pos() - before).y();
  EXPECT_EQ(List()->pos(), listAt) << "the list stays";
  EXPECT_FALSE(Bar()->isDraged);
}

TEST_F(MeetingX11SharingBarTest, TheBarHidesAndThePointerOverTheSharingImageBringsItBack) {
  // The pointer away from the toolbar: on the desktop beneath.
  ASSERT_TRUE(input.MoveTo(20, orbui::kMeetingWindowHeight + 100));
  Pump();
  // Six seconds on the manual clock with the pointer elsewhere are enough for the bar to hide.
  Seconds(6);
  ASSERT_TRUE(Bar()->tabbarView->isHidden());
  QWidget* image = Bar()->sharingImageView;
  ASSERT_FALSE(image->isHidden());
  // The hidden bar must leave the mask too, or it would go on taking clicks meant for the desktop.
  EXPECT_FALSE(view->meetingSharingPanel->mask().contains(Bar()->tabbarView->geometry().center()));
  const QPoint at = image->mapToGlobal(image->rect().center());
  // Two moves, 3 pixels either side of the centre, so the pointer also travels within the image
  // after entering it.
  ASSERT_TRUE(input.MoveTo(at.x() - 3, at.y()));
  ASSERT_TRUE(input.MoveTo(at.x() + 3, at.y()));
  EXPECT_TRUE(Until([&] { return !Bar()->tabbarView->isHidden(); }));
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(Bar()->tabbarView->geometry().center()));
  // Over the bar's microphone: its arrow shows.
  const QPoint mic = Bar()->microphoneButtonView->mapToGlobal(Bar()->microphoneButtonView->rect().center());
  // Reachable only now that the bar is back in the mask; the hover is checked both by the arrow
  // and by the bar's own record of keys.
  ASSERT_TRUE(input.MoveTo(mic.x(), mic.y()));
  EXPECT_TRUE(Until([&] { return !Bar()->microphoneArrowButton->isHidden(); }));
  EXPECT_TRUE(Bar()->hoveredKeys().contains(QStringLiteral("MicrophoneButtonView")));
}

}  // namespace meeting_x11_sharingbar_local
