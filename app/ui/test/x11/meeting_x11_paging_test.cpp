// Wheel paging of the small-video list on the real meeting window under the
// program's Xvfb: XTest's wheel buttons 4 and 5 over the list, the real
// meeting model under it, the half-second lock on the models' manual clock.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_fixture.h"
#include "meeting_x11_fixture.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "xvfb_display.h"
#include "zurtest/peer_process.h"

namespace meeting_x11_paging_local {

constexpr uint32_t kX11PagingLocalMcu = 1;
constexpr uint32_t kX11PagingRoomMcu = 192;

// One microphone, one loudspeaker, one camera.
class X11PagingDevices : public orbui::MeetingTabBarDevices {
 public:
  int audioDevicesNumber(int) override { return 1; }
  std::optional<std::string> audioDeviceName(int index, int type) override {
    if (index != 0) return std::nullopt;
    return std::string(type == 0 ? "Mic" : "Speaker");
  }
  int audioDeviceIndexWithType(int) override { return 0; }
  std::vector<std::string> cameraCapturerDevices() override { return {"Camera"}; }
  int cameraCapturerDeviceIndex() override { return 0; }
};

// XTest's pointer and wheel (meeting_x11_paging_input.py).
class X11PagingInput {
 public:
  X11PagingInput() { script_.set_stdin_pipe(true); }
  bool Start(const std::string& display) {
    return script_.Start({zurtest::kPeerPython, std::string(ORBUI_X11_TESTING_DIR) + "/meeting_x11_paging_input.py",
                          "--display", display});
  }
  bool Do(const std::string& command) {
    if (!script_.WriteLine(command)) return false;
    const auto line = script_.WaitLine(zurtest::PeerProcess::kReadyWithin);
    if (!line || *line != "OK") {
      ADD_FAILURE() << "meeting_x11_paging_input.py: \"" << command << "\" answered \"" << line.value_or("(nothing)")
                    << "\"\n"
                    << script_.Log();
      return false;
    }
    return true;
  }

 private:
  zurtest::PeerProcess script_;
};

class MeetingX11PagingTest : public orbmeetingtest::MeetingModelTest {
 protected:
  void SetUp() override {
    orbmeetingtest::MeetingModelTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(meetingx11::gDisplay, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(input_.Start(meetingx11::gDisplay->name()));
    orbmeetingtest::MeetingModelProbe* probe = model.get();
    orbui::MeetingViewController::setModelFactory(
        [probe] { return std::shared_ptr<orb::MeetingModel>(probe, [](orb::MeetingModel*) {}); });
    view_ = orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
    window_ = orbui::OrbMacWindowController::newInstance<orbui::MeetingWindowController>();
    orbui::MeetingViewController::setModelFactory(nullptr);
    view_->meetingTabbarViewController->setDevices(std::make_shared<X11PagingDevices>());
    model->setMyMeetingMemberId(TMtId_Api{kX11PagingLocalMcu, 1});
    orbui::MeetingSpeakerWindowController::shareInstance()->hide();
    orb::OrbModel::setIsInMeeting(true);
    window_->setGeometry(40, 40, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    window_->showWindow();
    view_->initMeetingViewWithType(0);
    Advance(3'000);
    ASSERT_TRUE(
        meetingx11::waitFor([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
  }
  void TearDown() override {
    orb::OrbModel::setIsInMeeting(false);
    if (view_ != nullptr) view_->closeMeetingView();
    Pump();
    orbui::MeetingSpeakerWindowController::shareInstance()->hide();
    orbui::OrbMacWindowController::releaseInstance<orbui::MeetingWindowController>();
    orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
    Pump();
    orbmeetingtest::MeetingModelTest::TearDown();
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
  // One notch of the wheel (4 or 5) with the pointer at the list's centre;
  // true once Qt took the event (the list's page changed or the lock taken).
  bool WheelOverTheList(int button) {
    orbui::SmallVideoListViewController* list = view_->smallVideoListViewController;
    const QPoint centre = list->mapToGlobal(list->rect().center());
    const int before = wheelEvents_;
    if (!input_.Do("move " + std::to_string(centre.x()) + " " + std::to_string(centre.y()))) return false;
    if (!input_.Do("wheel " + std::to_string(button))) return false;
    return meetingx11::waitFor([&] {
      Pump();
      return wheelEvents_ > before;
    });
  }

  orbui::MeetingViewController* view_ = nullptr;
  orbui::MeetingWindowController* window_ = nullptr;
  X11PagingInput input_;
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
  view_->reloadRtcVideoView();
  Pump();
  orbui::SmallVideoListViewController* list = view_->smallVideoListViewController;
  ASSERT_EQ(view_->speakerViewTotalPage, 3);
  ASSERT_TRUE(meetingx11::waitFor([&] {
    Pump();
    return list->isVisible() && list->width() > 0 && list->height() > 0;
  }));
  X11PagingWheelCounter counter(&wheelEvents_);
  list->installEventFilter(&counter);

  // Button 4 (away from the user): the next page.
  ASSERT_TRUE(WheelOverTheList(4));
  EXPECT_EQ(view_->speakerViewCurrentPage, 1);
  EXPECT_EQ(list->currentPage(), 1);
  // 0.2 s later: within the lock.
  Advance(200);
  ASSERT_TRUE(WheelOverTheList(4));
  EXPECT_EQ(view_->speakerViewCurrentPage, 1);
  // 0.6 s after the first: the next page.
  Advance(400);
  ASSERT_TRUE(WheelOverTheList(4));
  EXPECT_EQ(view_->speakerViewCurrentPage, 2);
  EXPECT_FALSE(list->bottomPageControlButton->isEnabled()) << "the last page";
  // Button 5: back a page.
  Advance(500);
  ASSERT_TRUE(WheelOverTheList(5));
  EXPECT_EQ(view_->speakerViewCurrentPage, 1);
  EXPECT_TRUE(list->topPageControlButton->isEnabled());
  EXPECT_TRUE(list->bottomPageControlButton->isEnabled());
  list->removeEventFilter(&counter);
}

}  // namespace meeting_x11_paging_local
