// The facade's reading of the bridge's device messages: the devices pushed,
// a changed default device and the answer to a device call, with what is
// refused whole (names or ids above 128 bytes, names not one per device,
// too many devices, indexes out of range, unknown kinds, an answer without
// its number).
//
// UPDATE_CORPUS=DIR writes each message read here, encoded, into DIR (the
// fuzz target's corpus: app/mtrtcmphost/fuzz/corpus/rtchelper_events).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rtchelper_events.h"
#include "rtcui_event_message.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"

namespace facadedeviceseventstest {

using mtrtcmphost::DecodeRtcUiEvent;
using mtrtcmphost::RtcUiEvent;

// The message as it crosses the node: encoded and read again (and, asked
// for, kept in the corpus).
CMtMsg DevMessage(const char* name, const google::protobuf::Message& body, const char* corpusName = nullptr) {
  return rtcuieventmessage::CrossedMessage(name, {&body}, corpusName);
}

// A list the decoder accepts as it stands. The refusal test breaks one thing at a time in a fresh
// copy, so a fault in here would make its rows fail for the wrong reason.
mt::TRtcUiDevices DevList() {
  mt::TRtcUiDevices d;
  d.mutable_inputs()->set_count(2);
  d.mutable_inputs()->add_names("default: Mic");
  d.mutable_inputs()->add_names("Mic");
  d.mutable_inputs()->set_index(1);
  // A count of -1 stands for devices not counted and goes with an empty name list; index is left
  // unset.
  d.mutable_outputs()->set_count(-1);
  auto* camera = d.add_cameras();
  camera->set_unique_id("usb-1");
  camera->set_name("Cam");
  camera = d.add_cameras();
  // Both cameras carry the name "Cam", so only the unique id tells them apart. The test reads the
  // second one to see that id and order survive.
  camera->set_unique_id("usb-2");
  camera->set_name("Cam");
  d.set_camera_index(1);
  return d;
}

TEST(RtcHelperDevicesEvents, TheDevicesAreReadWithEveryValue) {
  // The reason is optional: a caller that does not want it passes nullptr.
  auto e = DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_Devices_Ntf, DevList(), "devices.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kDevices);
  EXPECT_EQ(e->inputs.count, 2);
  EXPECT_EQ(e->inputs.names, (std::vector<std::string>{"default: Mic", "Mic"}));
  EXPECT_EQ(e->inputs.index, 1);
  EXPECT_EQ(e->outputs.count, -1) << "not counted";
  EXPECT_TRUE(e->outputs.names.empty());
  ASSERT_EQ(e->cameras.size(), 2u);
  EXPECT_EQ(e->cameras[1].uniqueId, "usb-2");
  EXPECT_EQ(e->cameras[1].localizedName, "Cam");
  EXPECT_EQ(e->cameraIndex, 1);

  mt::TS32 type;
  // Kind 1 is taken here; the refusal test sends 2, which is not.
  type.set_value(1);
  e = DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_AudioDeviceChanged_Ntf, type, "device_changed.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kAudioDeviceChanged);
  EXPECT_EQ(e->number, 1);

  mt::TRtcUiDeviceAnswer answer;
  // The number, the result and the volume are all set to something other than zero or false, so a
  // value lost on the way would show.
  answer.set_seq(7);
  answer.set_ok(true);
  answer.set_volume(128);
  e = DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, answer, "device_answer.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kDeviceAnswer);
  EXPECT_EQ(e->seq, 7u);
  EXPECT_TRUE(e->flag);
  EXPECT_EQ(e->volume, 128u);
}

TEST(RtcHelperDevicesEvents, WhatDoesNotFitIsRefusedWhole) {
  // One byte over the limit of 128. The rows' lambdas hold it by reference, so it has to outlive
  // the loop over them.
  const std::string longName(129, 'n');
  // One way to break a good list, with the exact reason the decoder has to give for it.
  struct Row {
    const char* what;
    std::function<void(mt::TRtcUiDevices&)> spoil;
    const char* why;
  };
  const Row rows[] = {
      {"a name above 128 bytes", [&](mt::TRtcUiDevices& d) { d.mutable_inputs()->set_names(1, longName); },
       "an id above 128 bytes"},
      {"a camera id above 128 bytes", [&](mt::TRtcUiDevices& d) { d.mutable_cameras(0)->set_unique_id(longName); },
       "an id above 128 bytes"},
      {"a camera name above 128 bytes", [&](mt::TRtcUiDevices& d) { d.mutable_cameras(1)->set_name(longName); },
       "an id above 128 bytes"},
      {"one name less than devices", [](mt::TRtcUiDevices& d) { d.mutable_inputs()->set_count(3); },
       "device names not one per device"},
      {"names of devices not counted", [](mt::TRtcUiDevices& d) { d.mutable_outputs()->add_names("x"); },
       "device names not one per device"},
      {"no count", [](mt::TRtcUiDevices& d) { d.mutable_outputs()->clear_count(); }, "audio devices without a count"},
      {"65 inputs",
       [](mt::TRtcUiDevices& d) {
         // The list already has 2 names and the loop adds 63 (i from 2 to 64), so the 65 names
         // match the count. Only the limit on devices is broken, not the rule of one name per
         // device.
         d.mutable_inputs()->set_count(65);
         for (int i = 2; i < 65; ++i) d.mutable_inputs()->add_names("m");
       },
       "more devices than are taken"},
      {"65 cameras",
       [](mt::TRtcUiDevices& d) {
         // Cameras have no count of their own: 2 from the list and 63 added make 65 entries, and
         // the length of the list alone is refused.
         for (int i = 2; i < 65; ++i) d.add_cameras()->set_name("c");
       },
       "more devices than are taken"},
      {"an index below 0", [](mt::TRtcUiDevices& d) { d.mutable_inputs()->set_index(-1); },
       "a device index out of range"},
      {"a camera index above 16 bits", [](mt::TRtcUiDevices& d) { d.set_camera_index(40000); },
       "a device index out of range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Built anew for each row, so that what one row spoils does not reach the next.
    mt::TRtcUiDevices d = DevList();
    row.spoil(d);
    // Starts empty for each row; a reason left from the row before cannot pass for this one.
    std::string why;
    EXPECT_FALSE(DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_Devices_Ntf, d), &why));
    EXPECT_EQ(why, row.why);
  }
  {
    // The loop names no corpus file. The first row's message is made once more just to be written,
    // and its decoding was checked above.
    mt::TRtcUiDevices d = DevList();
    d.mutable_inputs()->set_names(1, longName);
    (void)DevMessage(ev::Ev_MtRtcUi_Devices_Ntf, d, "devices_long_name.bin");
  }

  // Shared by the four checks below. Each expects a different text, so a reason left over from the
  // check before would fail the comparison.
  std::string why;
  mt::TS32 type;
  type.set_value(2);
  EXPECT_FALSE(DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_AudioDeviceChanged_Ntf, type), &why));
  EXPECT_EQ(why, "a device of an unknown kind");
  mt::TRtcUiDeviceAnswer answer;
  // The result is set and seq is not, so the missing number is all there is to refuse.
  answer.set_ok(true);
  EXPECT_FALSE(DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, answer), &why));
  EXPECT_EQ(why, "an answer without a number");
  // A string body under the name of the devices message: the name is known, the type of the body
  // does not fit it.
  mt::TString wrong;
  EXPECT_FALSE(DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_Devices_Ntf, wrong), &why));
  EXPECT_EQ(why, "its body is missing or of another type");
  // A call of the facade is no event of the bridge.
  mt::TRtcUiDeviceCall call;
  // The call has its number, so it is refused for its name and not as an answer without one.
  call.set_seq(1);
  EXPECT_FALSE(DecodeRtcUiEvent(DevMessage(ev::Ev_MtRtcUi_ChangeAudioDevice_Req, call), &why));
  EXPECT_EQ(why, "not an event of the bridge");
}

}  // namespace facadedeviceseventstest
