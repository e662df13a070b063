// The meeting information view's join, once more, over the real
// MeetingListModel and the fake adapters: an idle room's delayed opening
// dropped when the calling window was cancelled meanwhile or a newer join
// came, its meeting window told the switches read when the room opens, and
// a join ignored while the start-meeting form is laid over the window.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cstring>
#include <memory>
#include <string>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "minfo_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"

namespace orbuitest {
namespace review_inf_test {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::MeetingCallingViewController;
using orbui::MeetingInformationViewController;
using orbui::MeetingListViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The calling window's camera and main window, doing nothing.
class ReviewInfCallingPorts : public orbui::MeetingCallingPorts {
 public:
  bool isCameraCapturerRunning() override { return false; }
  void startCameraCapturerDevice() override {}
  void stopCameraCapturerDevice() override {}
  QWidget* cameraCapturerPreviewLayer() override { return nullptr; }
  void bringMainWindowToFront() override { ++mainWindowFront; }
  int mainWindowFront = 0;
};

std::shared_ptr<orb::MeetingData> ReviewInfRoom(const char* number, const char* roomId) {
  auto m = std::make_shared<orb::MeetingData>();
  m->setName(std::string("空闲会议室"));
  m->setE164(std::string(number));
  m->setMeetingListType(orb::kMeetingListVirtual);
  m->setMaxJoinMt(1);
  m->setVirtualConfId(std::string(roomId));
  return m;
}

std::string ReviewInfCreated(const char* roomId) {
  return std::string(R"(vconfcreatetype: emCreateVirtualConf vconfid: ")") + roomId + "\"";
}

class ReviewInfJoinTest : public minfo_fixture::MinfoFixture {
 protected:
  void PrepareCalling() override { calling->setPorts(ports); }
  void ReleaseCalling() override { calling->setPorts(nullptr); }

  // Takes everything posted since the last check; the rooms the model was
  // asked to open, each of them `room`.
  int TakeRoomsOpened(const char* room) {
    int opened = 0;
    for (const std::string& name : PostedNames()) {
      if (name == ev::Ev_MT_BLL_RestCreateConference_Req) {
        ++opened;
        EXPECT_TRUE(ExpectPosted(name, {{"mt.TMTInstantConference", ReviewInfCreated(room)}}));
      } else {
        EXPECT_TRUE(ExpectPosted(name));
      }
    }
    return opened;
  }
  void Join(const char* number, const char* roomId) {
    info->updateMeetingInformationViewWithMeetingData(ReviewInfRoom(number, roomId));
    drain();
    ASSERT_TRUE(info->joinMeetingButton->isVisible());
    info->joinMeetingButtonClicked();
    drain();
    ASSERT_TRUE(CallingShown());
  }

  std::shared_ptr<ReviewInfCallingPorts> ports = std::make_shared<ReviewInfCallingPorts>();
};

TEST_F(ReviewInfJoinTest, ACancelledCallOpensNoRoom) {
  Join("0512886001", "vroom-a");
  advance(1000);
  // The user gives up while the room is still to be opened.
  calling->cancelButtonClicked();
  drain();
  ASSERT_FALSE(CallingShown());
  EXPECT_EQ(ports->mainWindowFront, 1);
  ClearPosted();
  advance(MeetingInformationViewController::kIdleRoomJoinDelayMs);
  EXPECT_EQ(TakeRoomsOpened("vroom-a"), 0);
  EXPECT_FALSE(CallingShown());
}

TEST_F(ReviewInfJoinTest, OnlyTheLatestJoinOpensItsRoom) {
  Join("0512886001", "vroom-a");
  advance(1000);
  calling->cancelButtonClicked();
  drain();
  main->showCentredAndActivate();
  drain();
  // Another room at once: the first one's opening is stale.
  Join("0512886002", "vroom-b");
  ClearPosted();
  advance(1000);
  EXPECT_EQ(TakeRoomsOpened("vroom-b"), 0);
  advance(1000);
  EXPECT_EQ(TakeRoomsOpened("vroom-b"), 1);
  advance(MeetingInformationViewController::kIdleRoomJoinDelayMs);
  EXPECT_EQ(TakeRoomsOpened("vroom-b"), 0);
}

TEST_F(ReviewInfJoinTest, TheRoomOpensWithTheSwitchesOfThatMoment) {
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("LocalCameraState", orb::PlistValue(true));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MicrophoneState", orb::PlistValue(false));
  auto* meeting = OrbViewController::shareInstance<orbui::MeetingViewController>();
  Join("0512886001", "vroom-a");
  EXPECT_FALSE(meeting->isCameraOff);
  // Switched while the room is still to be opened.
  info->cameraSwitchButton->click();
  drain();
  ASSERT_FALSE(info->cameraSwitchButton->isChecked());
  advance(MeetingInformationViewController::kIdleRoomJoinDelayMs);
  EXPECT_EQ(TakeRoomsOpened("vroom-a"), 1);
  EXPECT_TRUE(meeting->isCameraOff);
  meeting->isCameraOff = false;
}

TEST_F(ReviewInfJoinTest, NoJoinUnderTheStartMeetingForm) {
  auto* create = OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
  info->updateMeetingInformationViewWithMeetingData(ReviewInfRoom("0512886001", "vroom-a"));
  drain();
  QWidget* before = create->parentWidget();
  create->setParent(master);
  info->joinMeetingButtonClicked();
  advance(MeetingInformationViewController::kIdleRoomJoinDelayMs);
  EXPECT_FALSE(CallingShown());
  EXPECT_TRUE(main->isVisible());
  ExpectNothingPosted();
  create->setParent(before);
  create->hide();
  drain();
}

}  // namespace review_inf_test
}  // namespace orbuitest
