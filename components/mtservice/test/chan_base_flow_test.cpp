// The peer's flow control on a channel: the bitrate a send channel settles
// on and who is told, and the requests that are refused.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanbaseflow {

using chanbasetest::Aud;
using chanbasetest::AudioParam;
using chanbasetest::B;
using chanbasetest::BaseFixture;
using chanbasetest::Bool;
using chanbasetest::ExpectSteps;
using chanbasetest::Step;
using chanbasetest::U16;
using chantest::ChanAddr;
using chantest::ChanFixture;
using chantest::Handle;

// Flow control from the peer is sent through the protocol side's fake peer to one channel of a
// fresh call. The checks then cover the two rates the channel keeps, the bitrate message to the
// media or desktop side, and the indication that goes back to the protocol side. Setup ends with
// emptied inboxes, so what is found afterwards comes from the flow control message alone. A
// separate test sends the indication variant, which changes the recorded peer rate and nothing
// else.
constexpr uint32_t kChan = 7;
constexpr char kRefused[] = "[CMtChan::OnFlowControl] error bEnableCtrl=";

// Drains the bus before it returns, so callers can check the channel and the inboxes at once.
void PeerFlowControl(BaseFixture& f, const char* name, uint32_t type, uint32_t bitrate) {
  f.Pa().Send(svctest::Msg(name, Handle(type, 0, kChan), U16(bitrate)));
  f.Bus().RunUntilIdle();
}

TEST(ChanBaseFlow, PeerFlowControlTable) {
  enum class Conn { kIdle, kAudio, kVideo };
  struct Row {
    const char* name;
    uint32_t type;
    Conn conn;
    uint32_t format;  // of the audio channel
    bool ctrl;        // emMt_Cfg_TEnableVidBitRateCtrl
    bool ipw;         // emMt_Cfg_TEnableIpwType
    uint32_t bitrate;
    // -1 covers two cases: a refused request when `refused` is set, otherwise a rate left to the
    // manager.
    int settled;      // the bitrate posted; -1: none from the channel
    const char* refused;  // the error line's flag, or null
  };
  const std::vector<Row> rows = {
      {"send audio, 0 kbit/s: the channel stops sending", mt::emChanSendAudio, Conn::kAudio, mt::emAG711u, true,
       false, 0, 0, nullptr},
      {"send audio G.729, 500 asked: its format's 8", mt::emChanSendAudio, Conn::kAudio, mt::emAG729, true, false,
       500, 8, nullptr},
      {"send audio G.722.1, 30 asked: its format's 40", mt::emChanSendAudio, Conn::kAudio, mt::emAG7221, true, false,
       30, 40, nullptr},
      {"send audio G.729, desktop encoding: the desktop side", mt::emChanSendAudio, Conn::kAudio, mt::emAG729, true,
       true, 500, 8, nullptr},
      {"send video, 0 kbit/s: posted by the channel", mt::emChanSendVideo, Conn::kVideo, 0, true, false, 0, 0,
       nullptr},
      {"send video, 768: the manager shares the rate, the channel posts nothing itself", mt::emChanSendVideo,
       Conn::kVideo, 0, true, false, 768, -1, nullptr},
      {"receive audio: refused", mt::emChanRecvAudio, Conn::kAudio, mt::emAG711u, true, false, 500, -1, "1"},
      {"idle send audio: refused", mt::emChanSendAudio, Conn::kIdle, mt::emAG711u, true, false, 500, -1, "1"},
      {"bitrate control off: refused", mt::emChanSendAudio, Conn::kAudio, mt::emAG711u, false, false, 500, -1, "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BaseFixture f;
    // The shared subscription list lacks this name, and the rows that settle on the media side
    // wait for it.
    f.Media().Subscribe({ev::Ev_MT_CodecSetBitrate_Cmd});
    svctest::WriteKey("emMt_Cfg_TEnableIpwType", Bool(row.ipw));
    CMtChan& chan = ChanFixture::Chan(row.type, 0);
    if (row.conn == Conn::kAudio) {
      // Only audio rows read `format`, so the 0 in the video rows never reaches a channel.
      f.Connect(row.type, 0, kChan, ChanAddr(), AudioParam({Aud(row.format, 96)}));
    } else if (row.conn == Conn::kVideo) {
      // Connected as the protocol side would have it.
      chan.m_emChanState = mt::emChanConnected;
      // No connection notice is sent for video: the state and the channel number are the only
      // things set by hand.
      chan.GetConfHandler()->set_chan(kChan);
    }
    f.ClearAll();
    svctest::WriteKey("emMt_Cfg_TEnableVidBitRateCtrl", Bool(row.ctrl));
    // Starts after the setup, so an error logged while connecting cannot fail the row.
    svctest::ServiceLogCapture errors(::testing::TempDir() + "chan_base_flow.log", log4cplus::ERROR_LOG_LEVEL);

    PeerFlowControl(f, ev::Ev_Mtpa_FlowControl_Ntf, row.type, row.bitrate);
    errors.Stop();
    // The digit completes the searched text: "1" means refused although control is on, because of
    // direction or state, and "0" means the switch is off.
    if (row.refused != nullptr) {
      EXPECT_NE(errors.Text().find(std::string(kRefused) + row.refused), std::string::npos) << errors.Text();
      EXPECT_EQ(chan.m_wPeerBitrate, 8192) << "nothing changes";
      EXPECT_EQ(chan.m_wCurBitrate, 8192);
      f.ExpectNothingElse();
      continue;
    }
    EXPECT_EQ(errors.Text(), "");
    EXPECT_EQ(chan.m_wPeerBitrate, row.bitrate);
    if (row.settled < 0) continue;  // what the manager does is its own
    // Must stay below the check for negative values, since -1 would turn into 65535 here.
    const auto value = static_cast<uint16_t>(row.settled);
    EXPECT_EQ(chan.m_wCurBitrate, value);
    // The ipw flag picks the message name here and the receiving side below, and the two choices
    // must agree.
    const std::vector<Step> post = {
        {row.ipw ? ev::Ev_MT_BLL_Conf_SetBitrate_Ntf : ev::Ev_MT_CodecSetBitrate_Cmd, {B(U16(value))}}};
    ExpectSteps(row.ipw ? f.Ui() : f.Media(), static_cast<int32_t>(chan.m_tcompType), 0, post);
    // The peer is told the settled rate, not the one it asked for: 500 asked on G.729 goes back as
    // 8.
    f.Pa().Expect(ev::Ev_Mtpa_FlowControlIndition_Cmd)
        .WithUserData("mtpa*0*0")
        .With(Handle(row.type, 0, kChan))
        .With(U16(value))
        .WithBodyCount(2);
    f.ExpectNothingElse();
  }
}

TEST(ChanBaseFlow, TheIndicationOnlyRecordsThePeersRate) {
  BaseFixture f;
  // Subscribed although no bitrate command is expected, so that a stray one would show up in the
  // final check.
  f.Media().Subscribe({ev::Ev_MT_CodecSetBitrate_Cmd});
  f.Connect(mt::emChanSendAudio, 0, kChan, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  f.ClearAll();
  PeerFlowControl(f, ev::Ev_Mtpa_FlowControlInd_Ntf, mt::emChanSendAudio, 320);
  const CMtChan& chan = ChanFixture::Chan(mt::emChanSendAudio, 0);
  EXPECT_EQ(chan.m_wPeerBitrate, 320);
  EXPECT_EQ(chan.m_wCurBitrate, 8192);
  f.ExpectNothingElse();
}

}  // namespace chanbaseflow
