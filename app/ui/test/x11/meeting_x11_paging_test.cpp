// Wheel paging of the small-video list on the real meeting window under the
// program's Xvfb: XTest's wheel buttons 4 and 5 over the list, the real
// meeting model under it, the half-second lock on the models' manual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <mutex>
#include <string>
#include <vector>

#include "meeting_x11_input.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"

namespace meeting_x11_paging_local {

constexpr uint32_t kX11PagingLocalMcu = 1;
constexpr uint32_t kX11PagingRoomMcu = 192;

class MeetingX11PagingTest : public meetingx11input::XTestMeetingWindowTest {
 protected:
  void SetUp() override {
    meetingx11input::XTestMeetingWindowTest::SetUp();
    if (HasFatalFailure()) return;
    model->setMyMeetingMemberId(TMtId_Api{kX11PagingLocalMcu, 1});
    OpenMeetingAt(QRect(40, 40, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
    if (HasFatalFailure()) return;
    Advance(2'900);
  }
  // n members, the others' streams played in order.
  void MembersWithStreams(int n) {
    std::vector<orb::MeetingMemberDataPtr> members;
    std::vector<orb::RtcStreamDataPtr> played;
    for (int i = 0; i < n; ++i) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(i == 0 ? kX11PagingLocalMcu : kX11PagingRoomMcu);
      m->setTerminalId(i == 0 ? 1 : static_cast<uint32_t>(i + 1));
      m->setName(i == 0 ? std::string("me") : "terminal " + std::to_string(i + 1));
      members.push_back(m);
      if (i == 0) continue;
      auto stream = std::make_shared<orb::RtcStreamData>();
      stream->setMcuId(kX11PagingRoomMcu);
      stream->setTerminalId(static_cast<uint32_t>(i + 1));
      stream->setName("terminal " + std::to_string(i + 1));
      stream->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
      played.push_back(stream);
    }
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = members;
    model->playedRtcStreamsArray_ = played;
  }
  // One notch of the wheel (button 4 up, 5 down) with the pointer at the list's centre;
  // true once Qt took the event (the list's page changed or the lock taken).
  bool WheelOverTheList(int button) {
    orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
    const QPoint centre = list->mapToGlobal(list->rect().center());
    const int before = wheelEvents_;
    if (!input.MoveTo(centre.x(), centre.y())) return false;
    if (!input.Do(button == 4 ? "wheel up" : "wheel down")) return false;
    return meetingx11::waitFor([&] {
      Pump();
      return wheelEvents_ > before;
    });
  }

  // The wheel events the list received (counted by an event filter).
  int wheelEvents_ = 0;
};

// Counts the wheel events that reach a widget.
class X11PagingWheelCounter : public QObject {
 public:
  explicit X11PagingWheelCounter(int* count) : count_(count) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Wheel) ++*count_;
    return false;
  }

 private:
  int* count_;
};

TEST_F(MeetingX11PagingTest, WheelButtonsFourAndFiveTurnTheListsPagesWithTheHalfSecondLock) {
  MembersWithStreams(16);  // 15 in the list: three pages
  view->reloadRtcVideoView();
  Pump();
  orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
  ASSERT_EQ(view->speakerViewTotalPage, 3);
  ASSERT_TRUE(meetingx11::waitFor([&] {
    Pump();
    return list->isVisible() && list->width() > 0 && list->height() > 0;
  }));
  X11PagingWheelCounter counter(&wheelEvents_);
  list->installEventFilter(&counter);

  // Button 4 (away from the user): the next page.
  ASSERT_TRUE(WheelOverTheList(4));
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  EXPECT_EQ(list->currentPage(), 1);
  // 0.2 s later: within the lock.
  Advance(200);
  ASSERT_TRUE(WheelOverTheList(4));
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  // 0.6 s after the first: the next page.
  Advance(400);
  ASSERT_TRUE(WheelOverTheList(4));
  EXPECT_EQ(view->speakerViewCurrentPage, 2);
  EXPECT_FALSE(list->bottomPageControlButton->isEnabled()) << "the last page";
  // Button 5: back a page.
  Advance(500);
  ASSERT_TRUE(WheelOverTheList(5));
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  EXPECT_TRUE(list->topPageControlButton->isEnabled());
  EXPECT_TRUE(list->bottomPageControlButton->isEnabled());
  list->removeEventFilter(&counter);
}

}  // namespace meeting_x11_paging_local
