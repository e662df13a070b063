// The device lists the bridge answers the device agent with, on the bus:
// cameras of the camera module, microphones of the audio device module.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../testing/fake_camera_module.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp_fixture.h"
#include "structagent.pb.h"

namespace {

using mtrtcmptest::FakeCameraModule;

// Sends device list commands to the bridge over the bus and checks the notifications that come
// back. Camera answers are compared with the fake module installed for the test, microphone
// answers with the engine's own count. The camera module has to be installed before the command is
// sent, because the answer is built from it.
class DevListsTest : public mtrtcmptest::BridgeTest {
 protected:
  // The command carries an id and no body; the answer arrives separately under its own id and has
  // to be awaited.
  void Ask(const char* id) {
    CMtMsg msg;
    msg.SetMsgId(id);
    bridge_.Send(msg);
  }
  // The camera list of the bridge's answer (every entry's id and name, in
  // order); fails the test without one.
  std::vector<std::pair<std::string, std::string>> AwaitCameras(const char* id) {
    std::vector<std::pair<std::string, std::string>> out;
    mtbustest::Expectation e = bridge_.Service().Await(id, mtrtcmptest::kBridgeWait);
    EXPECT_TRUE(e.Found());
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so the missing answer is handled by hand before its body is read.
    if (!e.Found()) return out;
    const auto* list = e.Msg().GetBody<mt::TMTAgentCameraInfolist>(0);
    EXPECT_NE(list, nullptr);
    if (list == nullptr) return out;
    for (const mt::TMTAgentCameraInfo& camera : list->camera()) {
      EXPECT_TRUE(camera.has_status() && camera.status());
      // These optional fields must stay unset, not merely empty, which is why the has_ checks are
      // used.
      EXPECT_FALSE(camera.has_type() || camera.has_sn() || camera.has_ver() || camera.has_ver_eqp());
      out.emplace_back(camera.id(), camera.name());
    }
    return out;
  }
};

TEST_F(DevListsTest, WithoutACameraTheListHasNoEntries) {
  mtrtcmptest::ScopedCameraModule none(std::make_shared<FakeCameraModule>());
  Ask(ev::Ev_MT_Agent_GetCameraList_Cmd);
  EXPECT_TRUE(AwaitCameras(ev::Ev_MT_Agent_GetCameraList_Ntf).empty());
}

TEST_F(DevListsTest, TheCamerasComeInTheModulesOrderAndAnUnpluggedOneLeavesTheList) {
  auto cameras = std::make_shared<FakeCameraModule>(std::vector<FakeCameraModule::Camera>{
      FakeCameraModule::Camera720p("usb-0000:00:14.0-1", "Integrated Camera"),
      FakeCameraModule::Camera720p("usb-0000:00:14.0-2", "USB Camera")});
  mtrtcmptest::ScopedCameraModule installed(cameras);
  using Entries = std::vector<std::pair<std::string, std::string>>;
  Ask(ev::Ev_MT_Agent_GetCameraList_Cmd);
  EXPECT_EQ(AwaitCameras(ev::Ev_MT_Agent_GetCameraList_Ntf),
            (Entries{{"usb-0000:00:14.0-1", "Integrated Camera"}, {"usb-0000:00:14.0-2", "USB Camera"}}));

  // The fake changes after the first answer, so a list remembered from then would still show two
  // cameras.
  cameras->Unplug("usb-0000:00:14.0-1");
  Ask(ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd);
  EXPECT_EQ(AwaitCameras(ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf),
            (Entries{{"usb-0000:00:14.0-2", "USB Camera"}}));
}

TEST_F(DevListsTest, TheMicrophonesAreTheAudioModulesInputsAndTheirChangeIsANotice) {
  // The tests' audio device module has no named inputs.
  Ask(ev::Ev_MT_Agent_GetMicphoneList_Cmd);
  mtbustest::Expectation list = bridge_.Service().Await(ev::Ev_MT_Agent_GetMicphoneList_Ntf, mtrtcmptest::kBridgeWait);
  ASSERT_TRUE(list.Found());
  const auto* microphones = list.Msg().GetBody<mt::TMTAgentMicrophoneList>(0);
  ASSERT_NE(microphones, nullptr);
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  // Compared with the engine's count instead of a fixed number, so the test holds whatever the
  // audio module reports.
  EXPECT_EQ(microphones->micinfo_size(), engine->audioDevicesNumber(0));

  Ask(ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd);
  mtbustest::Expectation notice =
      bridge_.Service().Await(ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf, mtrtcmptest::kBridgeWait);
  ASSERT_TRUE(notice.Found());
  // Unlike the camera update, which brings the new list along, this notice has no body; the list
  // has to be asked for separately.
  EXPECT_EQ(notice.Msg().GetBodyCount(), 0u);
}

}  // namespace
