// The conference password as DTMF digits by call protocol, the loss rates
// the MC asks for, FEC, and what missing or mistyped bodies do to every
// handler of the terminal controls.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf/mtaudchan.h"
#include "conf/mtchanmgr.h"
#include "conf_ctrl_fixture.h"
#include "mtdsc/mtdsc.h"
#include "structcfg.pb.h"
#include "structmp.pb.h"

namespace {

using confctrltest::ConfCtrlFixture;
using confctrltest::FromText;
using confctrltest::Id;
using confctrltest::Str;
using confctrltest::U32;
using confctrltest::WriteKey;
using mtpbtest::Bool;

// The digits of every DTMF case; no log line may show them.
constexpr char kConfTerDigits[] = "80471#";

enum class ConfTerDtmfWay { kNone, kMedia, kProtocol };

struct ConfTerDtmfCase {
  const char* name;
  uint32_t protocol;
  bool audioChannel;  // the first send-audio channel exists
  bool telEvents;     // it negotiated telephone events
  ConfTerDtmfWay way;
};

const ConfTerDtmfCase kConfTerDtmfCases[] = {
    {"sip with telephone events", mt::emsip, true, true, ConfTerDtmfWay::kMedia},
    {"sip without telephone events", mt::emsip, true, false, ConfTerDtmfWay::kNone},
    {"sip without a send-audio channel", mt::emsip, false, true, ConfTerDtmfWay::kNone},
    {"h323", mt::em323, true, false, ConfTerDtmfWay::kProtocol},
    {"rtc", mt::emrtc, true, true, ConfTerDtmfWay::kNone},
};

// The call's send-audio channel as the case has it; restored by the
// destructor (the channel objects outlive the call).
class ConfTerAudioChannel {
 public:
  explicit ConfTerAudioChannel(const ConfTerDtmfCase& c) : mgr_(*ConfCtrlFixture::Call().m_pcChanMgr) {
    count_ = mgr_.m_mapChanNum[mt::emChanSendAudio];
    auto* audio = static_cast<CMtAudChan*>(mgr_.GetChan(mt::emChanSendAudio, 0));
    EXPECT_NE(audio, nullptr);
    if (audio != nullptr) audio->m_tDtmfAudParam.set_is_tlp_event(c.telEvents);
    if (!c.audioChannel) mgr_.m_mapChanNum[mt::emChanSendAudio] = 0;
  }
  ~ConfTerAudioChannel() { mgr_.m_mapChanNum[mt::emChanSendAudio] = count_; }
  ConfTerAudioChannel(const ConfTerAudioChannel&) = delete;
  ConfTerAudioChannel& operator=(const ConfTerAudioChannel&) = delete;

 private:
  CMtChanMgr& mgr_;
  uint32_t count_ = 0;
};

void ConfTerDtmfSubscribe(ConfCtrlFixture& f) {
  f.Media().Subscribe({ev::Ev_MT_Codec_PasswordDtmf_Cmd});
  f.Pa().Subscribe({ev::Ev_Mtpa_PasswordDtmf_Cmd});
}

// DTMF digits from the desktop's command or the debug command: over SIP to
// the local media side (the desktop's command also back to its session),
// over H.323 to the protocol side (session emptied), otherwise nowhere; the
// debug command logs a protocol without DTMF as an error.
TEST(ConfTerDtmf, DigitsTravelByProtocolFromEitherEntry) {
  for (const bool fromDesktop : {true, false}) {
    for (const ConfTerDtmfCase& c : kConfTerDtmfCases) {
      SCOPED_TRACE(std::string(c.name) + (fromDesktop ? ", desktop command" : ", debug command"));
      ConfCtrlFixture f;
      ConfTerDtmfSubscribe(f);
      f.InConference(c.protocol);
      ConfTerAudioChannel channel(c);
      svctest::ServiceLogCapture log(testing::TempDir() + "conf_ter_dtmf.log");
      if (fromDesktop) {
        f.Ui().Send(ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd, Str(kConfTerDigits));
      } else {
        ConfCtrlFixture::Ctrl().SendDtmfPwd(kConfTerDigits);
      }
      f.Bus().RunUntilIdle();
      if (c.way == ConfTerDtmfWay::kMedia) {
        f.Media().Expect(ev::Ev_MT_Codec_PasswordDtmf_Cmd).WithBodyCount(1).With(Str(kConfTerDigits));
        // The desktop's session named the sender.
        if (fromDesktop) f.Ui().Expect(ev::Ev_MT_Codec_PasswordDtmf_Cmd).With(Str(kConfTerDigits));
      }
      if (c.way == ConfTerDtmfWay::kProtocol) {
        f.Pa().Expect(ev::Ev_Mtpa_PasswordDtmf_Cmd).WithBodyCount(1).With(Str(kConfTerDigits)).WithUserData("mtpa*0*0");
      }
      f.ExpectNothingElse();
      log.Stop();
      const std::string text = log.Text();
      EXPECT_EQ(text.find(kConfTerDigits), std::string::npos) << text;
      EXPECT_EQ(text.find("[CMtConfCtrl::sip dtmf]") != std::string::npos, c.protocol == mt::emsip) << text;
      EXPECT_EQ(text.find("[CMtConfCtrl::SendDtmfPwd] error") != std::string::npos,
                c.protocol == mt::emrtc && !fromDesktop)
          << text;
    }
  }
}

// The loss rates come from the stored codec statistics: the first audio
// decoder, every running video decoder, the first content decoder.
TEST(ConfTerLossRate, LossRatesComeFromTheStoredStatistics) {
  struct LossCase {
    const char* name;
    const char* statistic;  // TCodecStatistic; null: nothing stored
    const char* rates;      // TMtTerLossRate
  };
  const LossCase cases[] = {
      {"nothing stored", nullptr, ""},
      {"no decoder runs", "main_aud_dec_static { physical_lost_pack_ratio: 4 } "
                          "main_vid_dec_static { vid_dec_id: em1st physical_lost_pack_ratio: 5 }", ""},
      {"every decoder",
       "main_aud_dec_static { Audio_Dec_Start: true physical_lost_pack_ratio: 3 } "
       "main_aud_dec_static { Audio_Dec_Start: true physical_lost_pack_ratio: 30 } "
       "main_vid_dec_static { Video_Dec_Start: true vid_dec_id: em1st physical_lost_pack_ratio: 5 } "
       "main_vid_dec_static { Video_Dec_Start: false vid_dec_id: em2nd physical_lost_pack_ratio: 50 } "
       "main_vid_dec_static { Video_Dec_Start: true vid_dec_id: em3rd physical_lost_pack_ratio: 7 } "
       "ass_vid_dec_static { Video_Dec_Start: true vid_dec_id: em2nd physical_lost_pack_ratio: 9 } "
       "ass_vid_dec_static { Video_Dec_Start: true physical_lost_pack_ratio: 90 } "
       "main_aud_enc_static { } ass_aud_dec_static { Audio_Dec_Start: true physical_lost_pack_ratio: 70 }",
       "one_chan { mode: emMediaMdoeAudio recv_idx: 0 packet_lost_rate: 3 } "
       "one_chan { mode: emMediaMdoeVideo recv_idx: 0 packet_lost_rate: 5 } "
       "one_chan { mode: emMediaMdoeVideo recv_idx: 2 packet_lost_rate: 7 } "
       "one_chan { mode: emMediaMdoeSecvideo recv_idx: 0 packet_lost_rate: 9 }"},
      {"only the first audio and content decoders count",
       "main_aud_dec_static { physical_lost_pack_ratio: 3 } "
       "main_aud_dec_static { Audio_Dec_Start: true physical_lost_pack_ratio: 30 } "
       "ass_vid_dec_static { physical_lost_pack_ratio: 9 } "
       "ass_vid_dec_static { Video_Dec_Start: true physical_lost_pack_ratio: 90 }",
       ""},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_MtRspMcLossRate_Ntf});
    f.InConference(mt::emsip);
    if (c.statistic != nullptr) WriteKey("emMt_Rt_CodecStatistic", FromText<mt::TCodecStatistic>(c.statistic));
    f.Pa().Send(ev::Ev_Mtpa_McReqLossRate_Cmd);
    f.Bus().RunUntilIdle();
    f.Pa()
        .Expect(ev::Ev_Mtpa_MtRspMcLossRate_Ntf)
        .WithBodyCount(1)
        .With(FromText<mt::TMtTerLossRate>(c.rates))
        .WithUserData("mtpa*0*0");
    f.ExpectNothingElse();
  }
}

// While the data store re-initialises the request is not taken.
TEST(ConfTerLossRate, StoreReinitialisingPassesTheRequestOn) {
  ConfCtrlFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_MtRspMcLossRate_Ntf});
  f.InConference(mt::emsip);
  CMtMsg msg = svctest::Msg(ev::Ev_Mtpa_McReqLossRate_Cmd);
  mtDscSetReInit(1);
  const uint32_t taken = ConfCtrlFixture::Ctrl().HandleMsg(&msg, 0, 0);
  mtDscSetReInit(0);
  EXPECT_EQ(taken, 0u);
  f.ExpectNothingElse();
}

// FEC goes on at the media side and the desktop only when both the
// configuration and the peer have it.
TEST(ConfTerFec, FecOnlyWhenConfiguredAndSupported) {
  struct FecCase {
    const char* name;
    bool enabled;
    bool peer;
    bool on;
  };
  const FecCase cases[] = {
      {"both", true, true, true},
      {"not configured", false, true, false},
      {"peer without", true, false, false},
      {"neither", false, false, false},
  };
  for (const FecCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    f.Media().Subscribe({ev::Ev_MT_Codec_EnableFec});
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd});
    f.InConference(mt::emsip);
    mt::TMTFecInfo fec;
    fec.set_is_enable(c.enabled);
    WriteKey("emMt_Cfg_FEC", fec);
    f.Pa().Send(ev::Ev_Mtpa_PeerIsSupportFec_Ntf, Bool(c.peer));
    f.Bus().RunUntilIdle();
    if (c.on) {
      f.Media().Expect(ev::Ev_MT_Codec_EnableFec).WithBodyCount(2).WithBody(0, Bool(true)).WithBody(1, Bool(true));
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd).WithBodyCount(1).With(Bool(true));
    }
    f.ExpectNothingElse();
  }
}

// Missing or mistyped bodies: the message is dropped (1), or, for FEC,
// not taken (0); nothing is posted and no state changes.
TEST(ConfTerBadInput, MissingOrMistypedBodiesAreDropped) {
  const mt::TMtId other = Id(192, 3);
  const mt::TBOOL32 yes = Bool(true);
  const mt::TU32 one = U32(1);
  const mt::TString text = Str("x");
  struct BadCase {
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
    uint32_t result;
  };
  const std::vector<BadCase> cases = {
      {ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd, {&other, &yes}, 1},
      {ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd, {&other, &yes, &one}, 1},
      {ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, {&other}, 1},
      {ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, {&yes, &yes}, 1},
      {ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, {}, 1},
      {ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, {&one}, 1},
      {ev::Ev_Mtpa_MakeTerMute_Ntf, {&other, &yes}, 1},
      {ev::Ev_Mtpa_MakeTerMute_Ntf, {&one, &yes, &yes}, 1},
      {ev::Ev_Mtpa_MakeTerQuiet_Ntf, {&other}, 1},
      {ev::Ev_Mtpa_CancelTerMute_Ntf, {&yes}, 1},
      {ev::Ev_Mtpa_McInfoTer_Ntf, {}, 1},
      {ev::Ev_Mtpa_McInfoTer_Ntf, {&yes}, 1},
      {ev::Ev_Mtpa_Hint_Ntf, {&one}, 1},
      {ev::Ev_MT_BLL_Conf_SMS_Cmd, {}, 1},
      {ev::Ev_MT_BLL_Conf_SMS_Cmd, {&text}, 1},
      {ev::Ev_MT_BLL_Conf_SetStack_Cmd, {&one}, 1},
      {ev::Ev_MT_BLL_Conf_SetStack_Cmd, {&yes, &yes}, 1},
      {ev::Ev_Mtpa_PeerVideoAlias_Ntf, {&other}, 1},
      {ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, {}, 1},
      {ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, {&one}, 1},
      {ev::Ev_Mtpa_TerGetTerAlias_Rsp, {&other}, 1},
      {ev::Ev_Mtpa_TerGetTerAlias_Rsp, {&other, &other}, 1},
      {ev::Ev_Mtpa_TerCameroPos_Ntf, {&other}, 1},
      {ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, {&yes}, 1},
      {ev::Ev_Mtpa_TerGetTerCameroPos_Ntf, {&other}, 1},
      {ev::Ev_Mtpa_TerGetTerCameroPos_Ntf, {&other, &other}, 1},
      {ev::Ev_MT_BLL_Conf_SubMtList_Cmd, {}, 1},
      {ev::Ev_MT_BLL_Conf_SubMtList_Cmd, {&one}, 1},
      {ev::Ev_Mtpa_PeerIsSupportFec_Ntf, {}, 0},
      {ev::Ev_Mtpa_PeerIsSupportFec_Ntf, {&one}, 0},
  };
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, ev::Ev_MT_BLL_CodecMute_Ntf, ev::Ev_MT_BLL_CodecQuiet_Ntf,
                    ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf, ev::Ev_MT_BLL_Conf_SMS_Ntf,
                    ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf,
                    ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf,
                    ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd});
  f.Pa().Subscribe({ev::Ev_Mtpa_MakeTerMute_Cmd, ev::Ev_Mtpa_MakeTerQuiet_Cmd, ev::Ev_Mtpa_CancelTerMute_Cmd,
                    ev::Ev_Mtpa_SMS_Cmd, ev::Ev_Mtpa_TerGetTerAlias_Req, ev::Ev_Mtpa_TerGetTerCameraPos_Cmd,
                    ev::Ev_Mtpa_Confsubscribe_Cmd, ev::Ev_Mtpa_TerGetAllTerName_Req});
  f.Media().Subscribe({ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_Codec_EnableFec});
  f.InConference(mt::emsip, true, true);
  f.Label(192, 2);
  WriteKey("emMt_Rt_IsH323StackStand", Bool(false));
  ConfCtrlFixture::Ctrl().m_tPeerVideoAlias =
      FromText<mt::TRpMtVideoAlias>("video_alias_list { video_type: emVidMainDecoder }");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name + std::string(" with ") + std::to_string(c.bodies.size()) + " bodies");
    CMtMsg msg = svctest::Msg(c.name);
    for (const google::protobuf::Message* body : c.bodies) msg.AddBody(*body);
    EXPECT_EQ(ConfCtrlFixture::Ctrl().HandleMsg(&msg, 0, 0), c.result);
    f.ExpectNothingElse();
  }
  EXPECT_EQ(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsH323StackStand").value(), false);
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_tPeerVideoAlias.video_alias_list_size(), 1);
}

}  // namespace
