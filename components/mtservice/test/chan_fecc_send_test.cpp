// The manager's camera control with the peer: the desktop side's camera
// commands for a remote terminal become TMtFeccMsg records for the protocol
// side; the peer's capability queries are answered here.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fecc_fixture.h"
#include "conf/mtconfctrl.h"
#include "conf/mtvidchan.h"

namespace chanfeccsendtest {

using chanfecctest::Cmds;
using chanfecctest::FeccFixture;
using chanfecctest::S32;
using chanfecctest::Ter;
using chanfecctest::U8;
using chantest::ChanFixture;
using mtpbtest::Bool;
using mtpbtest::U32;

// This terminal's label in the conference, set on conference control.
const mt::TMtId kLocal = Ter(1, 1);

void SetLocalId() { ChanFixture::Call().m_pcConfCtrl->m_tLocalId = kLocal; }

TEST(ChanFeccSend, EachDesktopCommandBecomesItsRecord) {
  FeccFixture f;
  SetLocalId();
  const mt::TMtId peer = Ter(1, 5);
  const struct {
    const char* what;
    CMtMsg cmd;
    std::string fecc;
  } rows[] = {
      {"pan/tilt left, step 1", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(0), peer, U32(mt::emLeft), U32(1)),
       "action: 1 request: 128 timeout: 15 com_idx: 0"},
      {"pan/tilt up, step 2", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(1), peer, U32(mt::emUP), U32(2)),
       "action: 3 request: 48 timeout: 15 com_idx: 1"},
      {"pan/tilt right, step 3",
       svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(0), peer, U32(mt::emRight), U32(3)),
       "request: 192 timeout: 15 com_idx: 0"},
      {"pan/tilt down", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(0), peer, U32(mt::emDown), U32(1)),
       "action: 1 request: 32 timeout: 15 com_idx: 0"},
      {"pan/tilt, no direction",
       svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(0), peer, U32(mt::emDirInvalid), U32(1)),
       "action: 1 request: 0 timeout: 15 com_idx: 0"},
      {"preset recall 3", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, S32(0), peer, Bool(false), U8(3)),
       "action: 7 presetno: 3 timeout: 15 com_idx: 0"},
      {"preset store 4", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, S32(0), peer, Bool(true), U8(4)),
       "action: 6 presetno: 4 timeout: 15 com_idx: 0"},
      {"auto focus", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, S32(2), peer),
       "action: 17 timeout: 15 com_idx: 2"},
      {"camera select", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd, S32(0), peer, U8(2)),
       "action: 4 sourceno: 2 timeout: 15 com_idx: 0"},
      {"video source", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, S32(0), peer, U8(5)),
       "action: 4 sourceno: 5 timeout: 15 com_idx: 0"},
      {"focus in, start", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, S32(0), peer, Bool(true), U32(1)),
       "action: 1 request: 3 timeout: 15 com_idx: 0"},
      {"focus out, stop", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, S32(0), peer, Bool(false), U32(2)),
       "action: 3 request: 2 timeout: 15 com_idx: 0"},
      {"zoom in, start", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, S32(0), peer, Bool(true), U32(1)),
       "action: 1 request: 12 timeout: 15 com_idx: 0"},
      {"zoom out, step 0", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, S32(0), peer, Bool(false), U32(0)),
       "request: 8 timeout: 15 com_idx: 0"},
      {"brightness up, stop", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, S32(0), peer, Bool(true), U32(2)),
       "action: 3 request: 1 timeout: 15 com_idx: 0"},
      {"brightness down, start",
       svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, S32(0), peer, Bool(false), U32(1)),
       "action: 1 request: 4 timeout: 15 com_idx: 0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    f.Ui().Send(r.cmd);
    f.Bus().RunUntilIdle();
    f.Pa()
        .Expect(ev::Ev_Mtpa_FeccMsg_Cmd)
        .With(svctest::FromText<mt::TMtFeccMsg>(r.fecc))
        .With(peer)
        .With(kLocal)
        .WithBodyCount(3)
        .WithUserData(callouttest::kPaUserData);
  }
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "the local camera does not move";
  f.ExpectNothingElse();
}

// A command whose camera index, terminal or further bodies are missing or
// of another type sends nothing.
TEST(ChanFeccSend, CommandsWithMissingBodiesSendNothing) {
  FeccFixture f;
  const mt::TMtId peer = Ter(1, 5);
  const struct {
    const char* what;
    CMtMsg cmd;
  } rows[] = {
      {"no body", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd)},
      {"no terminal", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, S32(0))},
      {"camera as TU32", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, U32(0), peer)},
      {"pan/tilt without step", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(0), peer, U32(2))},
      {"pan/tilt direction as TS32",
       svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, S32(0), peer, S32(2), U32(1))},
      {"preset without number", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, S32(0), peer, Bool(false))},
      {"preset number as TU32",
       svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, S32(0), peer, Bool(false), U32(3))},
      {"select without source", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd, S32(0), peer)},
      {"video source as TU32", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, S32(0), peer, U32(1))},
      {"focus without step", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, S32(0), peer, Bool(true))},
      {"zoom flag as TU32", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, S32(0), peer, U32(1), U32(1))},
      {"brightness without flag", svctest::Msg(ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, S32(0), peer)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    f.Ui().Send(r.cmd);
  }
  f.ExpectNothingElse();
}

// The peer's capability queries: the client list (2) is answered with the
// client-list information (1), the extra capabilities (4) with theirs (3),
// to an empty destination from this terminal; other types get nothing. A
// query never reaches the camera.
TEST(ChanFeccSend, CapabilityQueriesAreAnsweredHere) {
  FeccFixture f;
  SetLocalId();
  const struct {
    uint32_t type;
    uint32_t answer;  // 0: none
  } rows[] = {
      {mt::emFeccCMEClientListCommond, mt::emFeccCMEClientListInfo},
      {mt::emFeccCMEExtraCapCommond, mt::emFeccCMEExtraCapInfo},
      {mt::emFeccCMEClientListInfo, 0},
      {mt::emFeccCMEExtraCapInfo, 0},
      {mt::emFeccCMEInvalid, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    // Also a movement, which a query must not make.
    mt::TMtFeccMsg query = chanfecctest::FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft);
    query.set_is_cme_msg(1);
    query.set_cme_msg_type(static_cast<mt::EmFeccCMEMsgType>(r.type));
    f.PeerAsks(query);
    if (r.answer != 0) {
      mt::TMtFeccMsg info;
      info.set_is_cme_msg(1);
      info.set_cme_msg_type(static_cast<mt::EmFeccCMEMsgType>(r.answer));
      f.Pa()
          .Expect(ev::Ev_Mtpa_FeccMsg_Cmd)
          .With(info)
          .With(mt::TMtId{})
          .With(kLocal)
          .WithBodyCount(3)
          .WithUserData(callouttest::kPaUserData);
    }
    f.ExpectNothingElse();
  }
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});
  EXPECT_FALSE(ChanFixture::Chan<CMtVidChan>(mt::emChanSendVideo, 0).m_tFeccMsg.has_request());
}

}  // namespace chanfeccsendtest
