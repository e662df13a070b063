#pragma once
// The channel fixture for the far-end camera control tests: the service in
// a call, the protocol side subscribed to the camera messages it gets, and
// a recorder on the service's device-message hook (the local camera
// commands never go to the bus).
//
//   FeccFixture f;                                   // in a call, FECC on
//   f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
//   EXPECT_EQ(f.TakeDeviceCmds(), (Cmds{PanTilt(0, mt::emLeft, mt::emStart)}));

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtpbtest/records.h"

#include "chan_fixture.h"
#include "conf/mtdevicehook.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace chanfecctest {

using Cmds = std::vector<std::string>;

// A device command as one line: its name, then each body as
// "<type>(<fields>)", e.g. "Ev_MT_BLL_DeviceCameraZoom_Cmd mt.TU32(value: 0) ...".
inline std::string DescribeCmd(const CMtMsg& msg) {
  std::string line = msg.GetMsgId();
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) {
    const auto* body = msg.GetBody(i);
    std::string fields = DescribeRecord(*body, {.single_line = true, .cut_over = 0});
    while (!fields.empty() && fields.back() == ' ') fields.pop_back();
    line += " " + body->GetTypeName() + "(" + fields + ")";
  }
  return line;
}

// What the hook was given, in order (the hook runs on the service's task).
class DeviceHookRecorder {
 public:
  DeviceHookRecorder() {
    Take();
    MtServiceSetDeviceMsgHook(&DeviceHookRecorder::OnDeviceMsg);
  }
  ~DeviceHookRecorder() { MtServiceSetDeviceMsgHook(nullptr); }
  DeviceHookRecorder(const DeviceHookRecorder&) = delete;
  DeviceHookRecorder& operator=(const DeviceHookRecorder&) = delete;

  // The commands recorded since the last call, and forgets them.
  static Cmds Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    Cmds got;
    got.swap(Got());
    return got;
  }

 private:
  static void OnDeviceMsg(const CMtMsg& msg, uint32_t /*srcId*/, uint32_t /*extra*/) {
    std::string line = DescribeCmd(msg);
    std::lock_guard<std::mutex> lock(Mutex());
    Got().push_back(std::move(line));
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static Cmds& Got() {
    static Cmds got;
    return got;
  }
};

using mtpbtest::S32;

using mtpbtest::U8;

inline mt::TMtId Ter(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// A camera command as the hook must get it.
template <class... Bodies>
std::string Cmd(const char* name, const Bodies&... bodies) {
  return DescribeCmd(svctest::Msg(name, bodies...));
}
// Pan/tilt, focus, zoom and brightness of camera `camera`: direction or
// flag, then the EmAction (1 start, 2 stop).
inline std::string PanTilt(uint32_t camera, int32_t direction, int32_t action) {
  return Cmd(ev::Ev_MT_BLL_DeviceCameraPantilt_Cmd, mtpbtest::U32(camera), S32(direction), S32(action));
}
inline std::string Focus(uint32_t camera, bool flag, int32_t action) {
  return Cmd(ev::Ev_MT_BLL_DeviceCameraFocus_Cmd, mtpbtest::U32(camera), mtpbtest::Bool(flag), S32(action));
}
inline std::string Zoom(uint32_t camera, bool flag, int32_t action) {
  return Cmd(ev::Ev_MT_BLL_DeviceCameraZoom_Cmd, mtpbtest::U32(camera), mtpbtest::Bool(flag), S32(action));
}
inline std::string Bright(uint32_t camera, bool flag, int32_t action) {
  return Cmd(ev::Ev_MT_BLL_DeviceCameraBright_Cmd, mtpbtest::U32(camera), mtpbtest::Bool(flag), S32(action));
}

// A peer's camera request: the action, the request, the keep-alive in
// 50 ms units, the camera (com_idx).
inline mt::TMtFeccMsg FeccMsg(uint32_t action, uint32_t request = 0, uint32_t timeout = 0, uint32_t comIdx = 0) {
  mt::TMtFeccMsg fecc;
  fecc.set_action(action);
  if (request != 0) fecc.set_request(request);
  fecc.set_timeout(timeout);
  fecc.set_com_idx(comIdx);
  return fecc;
}

class FeccFixture : public chantest::ChanFixture {
 public:
  // In a call over `protocol`, with the far-end camera control setting on.
  explicit FeccFixture(uint32_t protocol = mt::emrtc) {
    svctest::WriteKey("emMt_Cfg_FECC", mtpbtest::Bool(true));
    Pa().Subscribe({ev::Ev_Mtpa_FeccMsg_Cmd, ev::Ev_Mtpa_FeccStreamId_Cmd});
    InCall(protocol);
    (void)DeviceHookRecorder::Take();
  }

  // The protocol side hands on a peer's camera message: the record, the
  // destination (this terminal), the source (the peer).
  void PeerAsks(const mt::TMtFeccMsg& fecc, const mt::TMtId& dst = Ter(1, 2), const mt::TMtId& src = Ter(1, 3)) {
    Pa().Send(svctest::Msg(ev::Ev_Mtpa_FeccMsg_Ntf, fecc, dst, src));
    Bus().RunUntilIdle();
  }
  // The device commands handed to the hook since the last call.
  static Cmds TakeDeviceCmds() { return DeviceHookRecorder::Take(); }

 private:
  DeviceHookRecorder hook_;
};

}  // namespace chanfecctest
