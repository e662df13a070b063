#pragma once
// The second-video channels in a connected call, with a PC assistant client
// ("pc") that gets the PC notices, and the protocol side subscribed to the
// second-video commands.
//
//   ChanAssFixture a(mt::em323);
//   a.Command(a.Send(), ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, "pc-session", Bool(true), PcRtcp());
//   a.Pa().Expect(ev::Ev_Mtpa_OpenAssStream_Cmd).With(U32(20));
//
// Commands are handed to the channel as the manager passes them on; tests
// read or change the objects only while the bus is idle.

#include <cstdint>
#include <string>
#include <vector>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "chan_vid_fixture.h"
#include "conf/mtassvidchan.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/mtmsg.h"
#include "structmp.pb.h"

namespace chantest {

// The PC assistant's RTCP address of the open command.
inline mt::TNetAddr PcRtcp(uint32_t port = 50001) { return Addr("192.168.1.77", port); }
// The route list of the PC assistant's request, as the manager keeps it.
inline const std::vector<std::string> kPcPath{"131*1*pc-session"};

class ChanAssFixture : public ChanFixture {
 public:
  explicit ChanAssFixture(uint32_t protocol = mt::emsip, uint32_t vendor = 2) {
    InCall(protocol, vendor);
    Pa().Subscribe({ev::Ev_Mtpa_OpenAssStream_Cmd, ev::Ev_Mtpa_CloseStream_Cmd, ev::Ev_Mtpa_ChanActive_Cmd,
                    ev::Ev_Mtpa_ChangeCap_Cmd});
    pc_ = Bus().Fake("pc");
    pc_.Subscribe({ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf, ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf,
                   ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf, ev::Ev_MT_BLL_Conf_IsNatTraversal_Cmd,
                   ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf, ev::Ev_MT_BLL_Conf_Pc_SetPrsParam_Cmd,
                   ev::Ev_MT_BLL_Conf_Pc_SetBEnableRtpExStrip_Cmd, ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd,
                   ev::Ev_MT_BLL_Conf_SrtpCrypto_Ntf});
    Media().Subscribe({ev::Ev_MT_Codec_AssSndSream_Status_Ntf});
    Mgr().m_vecPcAssPath = kPcPath;
    ClearAll();
  }

  mtbustest::FakePeer& Pc() { return pc_; }
  static CMtAssVidChan& Send() { return Chan<CMtAssVidChan>(mt::emChanSendAssVideo, 0); }
  static CMtAssVidChan& Recv() { return Chan<CMtAssVidChan>(mt::emChanRecvAssVideo, 0); }

  // The command handed to the channel as the manager passes it on, with the
  // session id of the asking client; then the bus runs until idle.
  template <class... B>
  void Command(CMtAssVidChan& chan, const char* name, const std::string& session, const B&... bodies) {
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.SetSessionId(session);
    (msg.AddBody(bodies), ...);
    EXPECT_EQ(chan.HandleMsg(&msg, 0, 0), 1u) << name;
    Bus().RunUntilIdle();
  }

  // The ERROR records from here on, the log written to `logName` in the
  // stack's base directory.
  mtlogtest::ErrorLogCapture Errors(const std::string& logName) {
    return mtlogtest::ErrorLogCapture(Calls().Fixture().Base() + "/" + logName);
  }

  // Nothing else came to the desktop, protocol, media side or the PC.
  void ExpectNothingElse() {
    ChanFixture::ExpectNothingElse();
    pc_.ExpectNothingElse();
  }

 private:
  mtbustest::FakePeer pc_;
};

// A second-video channel parameter: H.264 at 1080p, 30 frames, payload 106,
// 2048 kbit/s, with its key; or SRTP with its crypto key.
inline mt::TMtAVChanParam AssParam(bool srtp = false) {
  mt::TVidChanParam vid = chanvidtest::WithKey(chanvidtest::H264(106), "0123456789abcdef");
  vid.set_chan_max_bitrate(2048);
  return chanvidtest::VideoParam({vid}, srtp ? chanbasetest::Srtp(true, {chanbasetest::Crypto(0, "srtp-secret-key")})
                                             : mt::TSrtpParamSetting());
}

}  // namespace chantest
