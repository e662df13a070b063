// Main-video channels connected, reconnected and disconnected by the
// protocol side: what the media side (or, where the desktop encodes, the
// desktop side) is told, in order; the decoder's payload table; the store
// row.

#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "mtpbtest/records.h"

#include "chan_base_fixture.h"
#include "chan_vid_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "conf/mtvidchan.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanvidconnect {

using chanbasetest::AddrSteps;
using chanbasetest::Crypto;
using chanbasetest::ExpectSteps;
using chanbasetest::Key;
using chanbasetest::Join;
using chanbasetest::kEmpty;
using chanbasetest::Local;
using chanbasetest::Payloads;
using chanbasetest::Srtp;
using chanbasetest::StoredRow;
using chantest::ChanAddr;
using chantest::ChanFixture;
using chanvidtest::B;
using chanvidtest::Bool;
using chanvidtest::EncOf;
using chanvidtest::H263;
using chanvidtest::H264;
using chanvidtest::Step;
using chanvidtest::U32;
using chanvidtest::Vid;
using chanvidtest::VideoParam;
using chanvidtest::VidFixture;
using chanvidtest::WithKey;
using google::protobuf::util::MessageDifferencer;

using mtpbtest::U8;

mt::TDynamicPayload One(uint32_t remote, uint32_t real) {
  mt::TDynamicPayload p;
  p.set_mtkeyrmtactivept(remote);
  p.set_mtkeyrealpt(real);
  return p;
}

// The receive steps before the payload table: the lost-packet strategy
// (type 0 of an empty configuration) and the delay of a P2P call.
std::vector<Step> RecvHead(const mt::TBOOL32& fb = {}, uint32_t delay = 1200) {
  return {{ev::Ev_MT_CodecSetVidDecLostPackStrategy_Cmd, {B(U32(0)), B(fb)}},
          {ev::Ev_MT_CodecSetMaxDelay_Cmd, {B(U8(4)), B(U32(delay)), B(U32(0))}}};
}

// The encoder parameters a start sends: with the encode mode of
// emMt_Cfg_VidEncQcMode (0 when not stored).
mt::TVidEncParam Started(mt::TVidEncParam e) {
  e.set_enc_mode(mt::emQualityFirst);
  return e;
}
// 1080p at 30 with the configuration's 1080p cap of 30, as a start sends it.
mt::TVidEncParam Enc1080(const mt::TVidChanParam& p) { return Started(EncOf(p, 30, 1920, 1080)); }

void Cap1080p(uint32_t fps) {
  mt::TMTAllVideoEncoderParamCfg all;
  all.add_param_array()->set_framerate_1080p(fps);
  svctest::WriteKey("emMt_Cfg_PriVidEncParam", all);
}

TEST(ChanVidConnect, ConnectAndDisconnectPostTheMediaCommandsInOrder) {
  const mt::TSrtpCrypto crypto = Crypto(1, "vid-srtp-master");
  mt::TBOOL32 fbOn;
  fbOn.set_value(true);
  mt::TVidChanParam fbPli = H264(106);
  fbPli.set_is_rtcp_fbpli(true);
  struct Row {
    const char* name;
    uint32_t type;
    uint32_t protocol;
    uint32_t vendor;
    bool peerAfter5p0;
    bool mcc;
    mt::TMtAVChanParam param;
    std::vector<Step> connect;  // after the address and NAT commands
    std::vector<Step> disconnect;
  };
  const std::vector<Row> rows = {
      {"send H.264, no key, no SRTP",
       mt::emChanSendVideo,
       mt::emsip,
       2,
       true,
       false,
       VideoParam({H264(106)}),
       {{ev::Ev_MT_CodecSetVidEncParam_Cmd, {B(Enc1080(H264(106)))}},
        {ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(One(106, 106))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"send H.263 with a key: the key after the payload",
       mt::emChanSendVideo,
       mt::emsip,
       2,
       true,
       false,
       VideoParam({WithKey(H263(34), "vid-key-1")}),
       {{ev::Ev_MT_CodecSetVidEncParam_Cmd, {B(Started(EncOf(H263(34), 30, 352, 288)))}},
        {ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(One(34, 34))}},
        {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key("vid-key-1"))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive in a P2P call",
       mt::emChanRecvVideo,
       mt::emsip,
       2,
       true,
       false,
       VideoParam({H264(106)}),
       Join(RecvHead(), {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{106, 106}}))}},
                         {ev::Ev_MT_CodecChanStart_Cmd, {}}}),
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive from a SIP peer with RTCP feedback: the flag set",
       mt::emChanRecvVideo,
       mt::emsip,
       2,
       true,
       false,
       VideoParam({fbPli}),
       Join(RecvHead(fbOn), {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{106, 106}}))}},
                             {ev::Ev_MT_CodecChanStart_Cmd, {}}}),
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive from an H.323 peer with RTCP feedback: the flag left unset",
       mt::emChanRecvVideo,
       mt::em323,
       2,
       true,
       false,
       VideoParam({fbPli}),
       Join(RecvHead(), {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{106, 106}}))}},
                         {ev::Ev_MT_CodecChanStart_Cmd, {}}}),
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive in an MC's conference, own make before 5.0: 550 ms and non-compound RTCP",
       mt::emChanRecvVideo,
       mt::emsip,
       2,
       false,
       true,
       VideoParam({H264(106)}),
       Join(RecvHead({}, 550), {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{106, 106}}))}},
                                {ev::Ev_MT_CodecSetRtcpStatus_Cmd, {B(U32(2))}},
                                {ev::Ev_MT_CodecChanStart_Cmd, {}}}),
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive in an MC's conference from another make: compound RTCP",
       mt::emChanRecvVideo,
       mt::emsip,
       20,
       false,
       true,
       VideoParam({H264(106)}),
       Join(RecvHead({}, 550), {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{106, 106}}))}},
                                {ev::Ev_MT_CodecChanStart_Cmd, {}}}),
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive with SRTP: the crypto before the start, off at the end",
       mt::emChanRecvVideo,
       mt::emsip,
       2,
       true,
       false,
       VideoParam({WithKey(H263(34), "vid-key-1")}, Srtp(true, {crypto})),
       Join(RecvHead(), {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{34, 34}}))}},
                         {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(crypto)}},
                         {ev::Ev_MT_CodecChanStart_Cmd, {}}}),
       {{ev::Ev_MT_CodecChanStop_Cmd, {}},
        {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}},
        {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VidFixture f(row.protocol, row.vendor, row.peerAfter5p0);
    svctest::ServiceLogCapture errors(::testing::TempDir() + "chan_vid_connect.log", log4cplus::ERROR_LOG_LEVEL);
    Cap1080p(30);
    if (row.mcc) ChanFixture::Call().EnterCallState(mt::emCallMCC);
    const bool send = row.type == mt::emChanSendVideo;
    const int32_t comp = send ? mt::emVidMainEncoder : mt::emVidMainDecoder;
    f.Connect(row.type, 0, 7, ChanAddr(), row.param);
    ExpectSteps(f.Media(), comp, 0, Join(AddrSteps(send), row.connect));
    if (send && row.protocol != mt::emsip) {
      f.Pa().Prepone(ev::Ev_Mtpa_NotifyPeerLocAlias_Cmd);
      f.Pa().Prepone(ev::Ev_Mtpa_VideoAlias_Rsp);
    }
    f.ExpectNothingElse();
    EXPECT_TRUE(ChanFixture::Chan(row.type, 0).IsConnected());

    f.Disconnect(row.type, 0, 7);
    ExpectSteps(f.Media(), comp, 0, row.disconnect);
    (void)f.Pa().Allow(ev::Ev_Mtpa_NotifyPeerLocAlias_Cmd);
    f.ExpectNothingElse();
    EXPECT_FALSE(ChanFixture::Chan(row.type, 0).IsConnected());
    errors.Stop();
    EXPECT_EQ(errors.Text(), "");
  }
}

TEST(ChanVidConnect, DecoderPayloadTable) {
  struct Row {
    const char* name;
    mt::TMtAVChanParam param;
    bool adaptive;
    mt::TDynamicPayload debug;
    mt::TRpDynamicPayload list;
  };
  const mt::TSrtpCrypto crypto = Crypto(1, "vid-srtp-master");
  const std::vector<Row> rows = {
      {"H.264 and H.263, no key", VideoParam({H264(106), H263(34)}), false, {}, Payloads({{106, 106}, {34, 34}})},
      {"H.263 with a key: the encrypted entry",
       VideoParam({WithKey(H263(34), "k")}),
       false,
       {},
       Payloads({{34, 34}, {120, 34}})},
      {"H.262 with a key",
       VideoParam({WithKey(Vid(mt::emVH262, 33), "k")}),
       false,
       {},
       Payloads({{33, 33}, {119, 33}})},
      {"H.261 with a key",
       VideoParam({WithKey(Vid(mt::emVH261, 31), "k")}),
       false,
       {},
       Payloads({{31, 31}, {118, 31}})},
      {"H.264 with a key: no extra entry", VideoParam({WithKey(H264(106), "k")}), false, {}, Payloads({{106, 106}})},
      {"H.263 with a key under SRTP: no extra entry",
       VideoParam({WithKey(H263(34), "k")}, Srtp(true, {crypto})),
       false,
       {},
       Payloads({{34, 34}})},
      {"adaptive video: the single entry of the first format",
       VideoParam({H264(106), H263(34)}),
       true,
       {},
       Payloads({{254, 106}})},
      {"a debug override is appended, adaptive video not applied", VideoParam({H264(106), H263(34)}), true,
       One(96, 106), Payloads({{106, 106}, {34, 34}, {96, 106}})},
      {"a half-set debug override is not taken", VideoParam({H264(106)}), false, One(96, 0), Payloads({{106, 106}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VidFixture f;
    svctest::WriteKey("emMt_Cfg_LoadAdaptiveVideo", Bool(row.adaptive));
    if (row.debug.ByteSizeLong() != 0) svctest::WriteKey("emMt_Cfg_VidDecDynamicPayload", row.debug);
    f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), row.param);
    f.Media().Prepone(ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd).WithBody(2, row.list).WithBodyCount(3);
  }
}

TEST(ChanVidConnect, ASecondNoticeRestartsTheMediaOnlyWhenSomethingChanged) {
  VidFixture f;
  Cap1080p(30);
  const mt::TMtAVChanParam param = VideoParam({H264(106)});
  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), param);
  f.ClearAll();

  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), param);
  f.ExpectNothingElse();

  const mt::TMtChanAddr moved = ChanAddr(60000, 40010);
  f.Connect(mt::emChanSendVideo, 0, 7, moved, param);
  ExpectSteps(f.Media(), mt::emVidMainEncoder, 0,
              Join(Join({{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}},
                        AddrSteps(true, moved)),
                   {{ev::Ev_MT_CodecSetVidEncParam_Cmd, {B(Enc1080(H264(106)))}},
                    {ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(One(106, 106))}},
                    {ev::Ev_MT_CodecChanStart_Cmd, {}}}));
  f.ExpectNothingElse();
  EXPECT_EQ(ChanFixture::Chan(mt::emChanSendVideo, 0).m_tChanAddr.peer_rtp().port(), 40010u);

  // New parameters on the same address.
  f.Connect(mt::emChanSendVideo, 0, 7, moved, VideoParam({H263(34)}));
  f.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd);
  f.Media().Prepone(ev::Ev_MT_CodecSetDynamicPayload_Cmd).WithBody(2, One(34, 34));
}

// The stop of a renegotiation undoes the SRTP its last start set, also when
// the new parameters turn SRTP off.
TEST(ChanVidConnect, RenegotiationFromSrtpToPlainTurnsTheOldSrtpOff) {
  VidFixture f;
  const mt::TSrtpCrypto crypto = Crypto(1, "vid-srtp-master");
  f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}, Srtp(true, {crypto})));
  f.Media().Prepone(ev::Ev_MT_CodecSetSrtpCrypto_Cmd).WithBody(2, crypto);
  f.ClearAll();

  f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}));
  ExpectSteps(f.Media(), mt::emVidMainDecoder, 0,
              {{ev::Ev_MT_CodecChanStop_Cmd, {}},
               {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}},
               {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}});
  f.Media().Prepone(ev::Ev_MT_CodecChanStart_Cmd);
  f.Media().ExpectNone(ev::Ev_MT_CodecSetSrtpCrypto_Cmd);

  // From plain to SRTP: no SRTP-off in the stop, the new crypto in the start.
  f.ClearAll();
  f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}, Srtp(true, {crypto})));
  ExpectSteps(f.Media(), mt::emVidMainDecoder, 0,
              {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}});
  f.Media().Prepone(ev::Ev_MT_CodecSetSrtpCrypto_Cmd).WithBody(2, crypto);
}

TEST(ChanVidConnect, QtCallIgnoresEveryRepeatedNotice) {
  VidFixture f;
  ChanFixture::Call().m_bQtCall = 1;
  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), VideoParam({H264(106)}));
  f.Media().Prepone(ev::Ev_MT_CodecChanStart_Cmd);
  f.ClearAll();
  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(60000, 40010), VideoParam({H263(34)}));
  f.ExpectNothingElse();
}

TEST(ChanVidConnect, DesktopEncodingModes) {
  // emMt_Cfg_IsUseIpc: the encoder parameters to the desktop, the media side
  // still starts the channel.
  {
    VidFixture f;
    Cap1080p(30);
    svctest::WriteKey("emMt_Cfg_IsUseIpc", Bool(true));
    svctest::WriteKey("emMt_Cfg_VidEncQcMode", U32(1));
    const mt::TMtChanAddr a = ChanAddr();
    f.Connect(mt::emChanSendVideo, 0, 7, a, VideoParam({H264(106)}));
    mt::TVidEncParam enc = Enc1080(H264(106));
    enc.set_enc_mode(mt::emSpeedFirst);
    ExpectSteps(f.Ui(), mt::emVidMainEncoder, 0,
                {{ev::Ev_MT_BLL_Conf_EncVidChanParam_Ntf, {B(a.local_rtp()), B(enc), B(U32(106))}},
                 {ev::Ev_MT_BLL_Conf_StartVidEnc_Ntf, {}}});
    ExpectSteps(f.Media(), mt::emVidMainEncoder, 0,
                Join(AddrSteps(true),
                     {{ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(One(106, 106))}}, {ev::Ev_MT_CodecChanStart_Cmd, {}}}));
    f.ExpectNothingElse();
    f.Disconnect(mt::emChanSendVideo, 0, 7);
    ExpectSteps(f.Ui(), mt::emVidMainEncoder, 0, {{ev::Ev_MT_BLL_Conf_StopVidEnc_Ntf, {}}});
    ExpectSteps(f.Media(), mt::emVidMainEncoder, 0,
                {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}});
    f.ExpectNothingElse();
  }
  // emMt_Cfg_TEnableIpwType: the desktop runs the whole send side (the key
  // goes to its encoder), nothing for the media side.
  {
    VidFixture f;
    Cap1080p(30);
    svctest::WriteKey("emMt_Cfg_TEnableIpwType", Bool(true));
    const mt::TMtChanAddr a = ChanAddr();
    f.Connect(mt::emChanSendVideo, 0, 7, a, VideoParam({WithKey(H264(106), "vid-key-1")}));
    ExpectSteps(f.Ui(), mt::emVidMainEncoder, 0,
                {{ev::Ev_MT_BLL_Conf_VidEncChanParam_Ntf,
                  {B(Local(60000)), B(Local(60001)), B(a.peer_rtp()), B(kEmpty), B(EncOf(H264(106), 30, 1920, 1080)),
                   B(One(106, 106)), B(Key("vid-key-1"))}},
                 {ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf,
                  {B(Bool(false)), B(kEmpty), B(Local(60001)), B(kEmpty), B(a.peer_rtcp())}},
                 {ev::Ev_MT_BLL_Conf_StartEnc_Ntf, {}}});
    f.ExpectNothingElse();
    f.Disconnect(mt::emChanSendVideo, 0, 7);
    ExpectSteps(f.Ui(), mt::emVidMainEncoder, 0, {{ev::Ev_MT_BLL_Conf_StopEnc_Ntf, {}}});
    f.ExpectNothingElse();
  }
}

TEST(ChanVidConnect, FirstConnectionNoticesAroundTheMedia) {
  // A narrow local line is announced to the peer by the main receive channel.
  {
    VidFixture f;
    ChanFixture::Mgr().m_wLocalPhyBand = 2048;
    f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}));
    f.Pa()
        .Expect(ev::Ev_Mtpa_NotifyPeerBandWidth_Cmd)
        .With(chanbasetest::U16(2048))
        .With(chanbasetest::U16(2048))
        .WithBodyCount(2);
    f.ClearAll();
  }
  // The full local bandwidth is not announced.
  {
    VidFixture f;
    f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}));
    f.Pa().ExpectNone(ev::Ev_Mtpa_NotifyPeerBandWidth_Cmd);
    f.ClearAll();
  }
  // A cloud recording with the audio not yet connected shows the spare
  // recording state when the video send channel connects.
  {
    VidFixture f;
    svctest::WriteKey("emMt_Rt_IsCloudRecord", Bool(true));
    f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), VideoParam({H264(106)}));
    f.Ui().Prepone(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf);
    f.ClearAll();
  }
}

TEST(ChanVidConnect, TheStoreRowHoldsTheVideoFieldsButNoKey) {
  VidFixture f;
  mt::TVidChanParam p = WithKey(H264(106), "vid-key-secret");
  p.set_h264_profile(mt::emHigh);
  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), VideoParam({p}));
  const mt::TOneChanDSInfo row = StoredRow(mt::emChanSendVideo, 0);
  EXPECT_EQ(row.chan_state(), mt::emChanConnected);
  EXPECT_EQ(row.vid_format(), mt::emVH264);
  EXPECT_EQ(row.vid_resolution(), mt::emMtHD1080p1920x1080);
  EXPECT_EQ(row.frame_rate(), 30u);
  EXPECT_EQ(row.h264_profile(), mt::emHigh);
  EXPECT_EQ(row.payload(), 106u);
  EXPECT_EQ(row.vid_label(), static_cast<mt::EmMtVidLabel>(0));
  EXPECT_EQ(row.conf_handle().chan(), 7u);
  EXPECT_FALSE(row.has_encry_key()) << DescribeRecord(row);
  EXPECT_EQ(row.SerializeAsString().find("vid-key-secret"), std::string::npos);

  f.Disconnect(mt::emChanSendVideo, 0, 7);
  mt::TOneChanDSInfo idle;
  idle.set_chan_state(mt::emChanIdle);
  EXPECT_TRUE(MessageDifferencer::Equals(StoredRow(mt::emChanSendVideo, 0), idle));
  // Back to the values after construction.
  auto& chan = ChanFixture::Chan<CMtVidChan>(mt::emChanSendVideo, 0);
  EXPECT_EQ(chan.m_tRpVidChanParam.ByteSizeLong(), 0u);
  EXPECT_EQ(chan.m_tVidChanParam.ByteSizeLong(), 0u);
  EXPECT_EQ(chan.m_tVidEncParam.ByteSizeLong(), 0u);
  EXPECT_FALSE(chan.GetConfHandler()->has_chan());
  EXPECT_EQ(chan.m_wCurBitrate, 8192);
}

TEST(ChanVidConnect, NoticesWithoutTheirBodiesAndIdleDisconnectsChangeNothing) {
  VidFixture f;
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_ChanConnected_Ntf, chantest::Handle(mt::emChanSendVideo, 0, 7), ChanAddr()));
  f.Disconnect(mt::emChanSendVideo, 0, 7);
  f.Disconnect(mt::emChanRecvVideo, 0, 8);
  f.ExpectNothingElse();
  EXPECT_FALSE(ChanFixture::Chan(mt::emChanSendVideo, 0).IsConnected());
}

}  // namespace chanvidconnect
