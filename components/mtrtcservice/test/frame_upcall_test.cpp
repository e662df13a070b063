// The adapter binding's up-calls: what each type posts to the service's own
// instance (here a fake peer in its place), the SDP table behind the two SDP
// types, the conference map, and the adapter's log lines.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtrtcadp.h"
#include "mtrtccommon.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::RtcEnv;

rtcsvctest::RtcEnvOptions FrameNoService() {
  rtcsvctest::RtcEnvOptions options;
  options.startService = false;
  return options;
}

mt::TStackHandle FrameUpHandle(int call, int app) {
  mt::TStackHandle handle;
  handle.set_call(call);
  handle.set_app_call(app);
  return handle;
}

mt::TBytes FrameUpBytes(const std::string& value) {
  mt::TBytes bytes;
  bytes.set_value(value);
  return bytes;
}

// The conference messages the service takes, by adapter type, with the size
// of the record the adapter hands up with each (0: none, nothing is copied;
// the two SDP types are kept under a key).
struct FrameConfRow {
  uint16_t type;
  const char* name;
  size_t record;
};
constexpr FrameConfRow kFrameConfRows[] = {
    {1, ev::Ev_MT_Transport_Rsp, sizeof(TRtcTransportRsp)},
    {3, ev::Ev_MT_TerminalAssign_Ntf, sizeof(TRtcTermNumber)},
    {5, ev::Ev_MT_Terminallist_Rsp, sizeof(TRtcTerminalList)},
    {6, ev::Ev_MT_Terminallist_Ntf, sizeof(TRtcTerminalList)},
    {8, ev::Ev_MT_Streamlist_Rsp, sizeof(TRtcStreamDescList)},
    {9, ev::Ev_MT_Streamlist_Ntf, sizeof(TRtcStreamDescList)},
    {10, ev::Ev_Rtc_MixStreamlist_Ntf, sizeof(TRtcMixStreamList)},
    {14, ev::Ev_MT_SubscribeError_Ntf, sizeof(TRtcSubscribeError)},
    {18, ev::Ev_MT_Pubanswer_Ntf, 0},
    {19, ev::Ev_MT_Suboffer_Ntf, 0},
    {22, ev::Ev_Rtc_ChairInviteFailed_Ntf, sizeof(TRtcInviteError)},
    {24, ev::Ev_Rtc_SimpleConfInfo_Ntf, sizeof(TRtcSimpleConfInfo)},
    {25, ev::Ev_Rtc_ConfWillEnd_Ntf, sizeof(TRtcConfTime)},
    {28, ev::Ev_Rtc_MakeMeChair_Rsp, sizeof(TRtcApplyResult)},
    {29, ev::Ev_Rtc_ChairApply_Ntf, sizeof(TRtcLabel)},
    {31, ev::Ev_Rtc_Chair_Ntf, sizeof(TRtcTermInfo)},
    {32, ev::Ev_Rtc_WithdrawChair_Ntf, 0},
    {33, ev::Ev_Rtc_MakeTerQuiet_Cmd, sizeof(TRtcTerCtrl)},
    {34, ev::Ev_Rtc_MakeTerMute_Cmd, sizeof(TRtcTerCtrl)},
    {35, ev::Ev_Rtc_McSetAudioVolume_Cmd, sizeof(TRtcAudioVolume)},
    {36, ev::Ev_Rtc_CancelMute_Cmd, sizeof(TRtcLabel)},
    {37, ev::Ev_Rtc_McGetTerStatus_Req, sizeof(TRtcTerStatusInd)},
    {38, ev::Ev_Rtc_TerGetTerStatus_Ntf, sizeof(TRtcTerStatusList)},
    {40, ev::Ev_Rtc_ReqProlong_Rsp, sizeof(TRtcApplyResult)},
    {41, ev::Ev_Rtc_ConfDelay_Ntf, sizeof(TRtcConfTime)},
    {43, ev::Ev_Rtc_ModifyConf_Rsp, sizeof(TRtcModifyConfRsp)},
    {46, ev::Ev_Rtc_TerApplySpeak_Ntf, sizeof(TRtcSpeakerInd)},
    {48, ev::Ev_Rtc_Broadcast_Rsp, sizeof(TRtcApplyResult)},
    {49, ev::Ev_Rtc_SeenByAll_Ntf, 0},
    {51, ev::Ev_Rtc_CancelSeenByAll_Ntf, 0},
    {52, ev::Ev_Rtc_ConfPassword_Cmd, 0},
    {54, ev::Ev_Rtc_VipList_Ntf, sizeof(TRtcTerminalList)},
    {55, ev::Ev_Rtc_SeeBroadcast_Cmd, sizeof(TRtcSeeBroadcast)},
    {56, ev::Ev_Rtc_SimpleMsg_Ntf, sizeof(TRtcSimpleMsg)},
    {57, ev::Ev_Rtc_VmpParam_Ntf, sizeof(TRtcVmpParam)},
    {58, ev::Ev_Rtc_FeccMsg_Ntf, sizeof(TRtcFeccMsg)},
    {61, ev::Ev_Rtc_FlowCtrl_Cmd, sizeof(TRtcFlowCtrl)},
    {63, ev::Ev_Rtc_ConfInfo_Rsp, sizeof(TRtcConfInfo)},
    {65, ev::Ev_Rtc_ChangeMeeting_Ntf, sizeof(TRtcMeetingType)},
    {67, ev::Ev_Rtc_ChangeMeeting_Rsp, sizeof(TRtcApplyResult)},
    {72, ev::Ev_Rtc_ChimeInState_Ntf, sizeof(TRtcChimeInStatus)},
    {73, ev::Ev_Rtc_ApplyChimeIn_Ntf, sizeof(TRtcLabel)},
    {76, ev::Ev_Rtc_VideoAlias_Req, 0},
    {79, ev::Ev_Rtc_TerGetTerAlias_Rsp, sizeof(TRtcVideoAlias)},
    {81, ev::Ev_Rtc_WaterMark_Ntf, sizeof(TRtcWatermark)},
    {82, ev::Ev_Rtc_Custommsg_Rsp, sizeof(TRtcTypeValue)},
};

// A fake in the service's place: the up-calls post to instance 0x910001.
class FrameUpCall : public ::testing::Test {
 protected:
  RtcEnv env_{FrameNoService()};
  mtbustest::FakePeer self_ = env_.Bus().Fake("FrameSelf", kMtRtcServiceAppId);
  const std::string record_ = std::string("record-bytes\0with-zero", 22);
  const uint8_t* Rec() const { return reinterpret_cast<const uint8_t*>(record_.data()); }
  uint16_t RecLen() const { return static_cast<uint16_t>(record_.size()); }
};

TEST_F(FrameUpCall, RegistrationCallAndWithoutCallTypesPostTheirNames) {
  enum Cls { kReg, kCall, kWithout };
  struct Row {
    Cls cls;
    uint16_t type;
    const char* name;  // null: not posted
  };
  const Row rows[] = {
      {kReg, emRtcRegisterReq, nullptr},
      {kReg, emRtcRegisterRsp, ev::Ev_MtRtc_RegistReq_Ntf},
      {kReg, emRtcUnRegisterReq, nullptr},
      {kReg, emRtcUnRegisterRsp, ev::Ev_MtRtc_UnRegistReq_Ntf},
      {kReg, emRtcRegTransportLost, ev::Ev_MtRtc_Disconnect_Ntf},
      {kCall, emRtcCallSetup, nullptr},
      {kCall, emRtcCallCallIncomming, ev::Ev_MtRtc_CallIncoming_Cmd},
      {kCall, emRtcCallAnswer, nullptr},
      {kCall, emRtcCallConnect, ev::Ev_MtRtc_CallConnected_Cmd},
      {kCall, emRtcCallDisconnect, ev::Ev_MtRtc_CallDisConnected_Cmd},
      {kCall, emRtcCallBye, nullptr},
      {kCall, emRtcCallKeepAlive, ev::Ev_MtRtc_CallRoundTrip_Ntf},
      {kCall, emRtcCallKeepAliveRsp, ev::Ev_MtRtc_CallRoundTrip_Rsp},
      {kWithout, emRtcRedirectInd, ev::Ev_MtRtc_Redirect_Ntf},
      {kWithout, emRtcRedirectRsp, nullptr},
      {kWithout, emRtcFacility, nullptr},
  };
  const char* const upCall[] = {"CMtRtcAdp::OnCBRegCtrlMsg", "CMtRtcAdp::OnCBCallCtrlMsg",
                                "CMtRtcAdp::OnCBWithoutCallMsg"};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(upCall[row.cls]) + " type " + std::to_string(row.type));
    rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/frame.log");
    int ret = -1;
    if (row.cls == kReg) ret = CMtRtcAdp::OnCBRegCtrlMsg(7, 3, row.type, Rec(), RecLen());
    if (row.cls == kCall) ret = CMtRtcAdp::OnCBCallCtrlMsg(8, 4, row.type, Rec(), RecLen());
    if (row.cls == kWithout) ret = CMtRtcAdp::OnCBWithoutCallMsg(row.type, Rec(), RecLen());
    EXPECT_EQ(ret, 0);
    env_.Run();
    const std::string text = log.Finish();
    if (row.name == nullptr) {
      self_.ExpectNothingElse();
      EXPECT_NE(text.find(std::string("[") + upCall[row.cls] + "] wMsgType=" + std::to_string(row.type) +
                          ", not process! "),
                std::string::npos)
          << text;
      continue;
    }
    auto got = self_.Expect(row.name);
    got.From(kMtRtcServiceInsId);
    if (row.cls == kReg) got.With(FrameUpHandle(3, 7));
    if (row.cls == kCall) got.With(FrameUpHandle(4, 8));
    got.With(FrameUpBytes(record_)).WithBodyCount(row.cls == kWithout ? 1 : 2);
  }
}

TEST_F(FrameUpCall, RecordlessUpCallPostsAnEmptyBytesBody) {
  EXPECT_EQ(CMtRtcAdp::OnCBCallCtrlMsg(0, 1, emRtcCallKeepAlive, nullptr, 0), 0);
  EXPECT_EQ(CMtRtcAdp::OnCBCallCtrlMsg(0, 1, emRtcCallKeepAlive, Rec(), 0), 0);
  EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(0, 1, 3, nullptr, 0), 0);
  EXPECT_EQ(CMtRtcAdp::OnCBWithoutCallMsg(emRtcRedirectInd, nullptr, 0), 0);
  env_.Run();
  self_.Expect(ev::Ev_MtRtc_CallRoundTrip_Ntf).With(FrameUpHandle(1, 0)).With(FrameUpBytes(""));
  self_.Expect(ev::Ev_MtRtc_CallRoundTrip_Ntf).With(FrameUpHandle(1, 0)).With(FrameUpBytes(""));
  self_.Expect(ev::Ev_MT_TerminalAssign_Ntf).With(FrameUpHandle(1, 0)).With(FrameUpBytes(""));
  self_.Expect(ev::Ev_MtRtc_Redirect_Ntf).With(FrameUpBytes(""));
}

TEST_F(FrameUpCall, ConferenceTypesFollowTheMap) {
  CMtRtcAdp* adp = CMtRtcAdp::GetInstance();
  size_t mapped = 0;
  for (uint16_t type = 0; type < 84; ++type) {
    if (!adp->ConfEventName(type).empty()) ++mapped;
  }
  EXPECT_EQ(mapped, std::size(kFrameConfRows));
  EXPECT_EQ(adp->ConfEventName(84), "");
  EXPECT_EQ(adp->ConfEventName(0xFFFF), "");

  for (const FrameConfRow& row : kFrameConfRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(adp->ConfEventName(row.type), row.name);
    EXPECT_TRUE(RtcIsBindingName(row.name));
    if (row.type == emRtcConfSdpPubAnswer || row.type == emRtcConfSdpSubOffer) continue;
    // A buffer of exactly the record's size, every byte set: the record goes
    // whole; a type without a record copies nothing of what it is handed.
    std::vector<uint8_t> buf(row.record != 0 ? row.record : record_.size());
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(9, 2, row.type, buf.data(), static_cast<uint16_t>(buf.size())), 0);
    env_.Run();
    const std::string copied = row.record != 0 ? std::string(buf.begin(), buf.end()) : std::string();
    self_.Expect(row.name).With(FrameUpHandle(2, 9)).With(FrameUpBytes(copied)).From(kMtRtcServiceInsId);
  }
  // An unmapped type goes out with an empty name (the service drops it) and
  // nothing of its record.
  EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(9, 2, emRtcConfTransportReq, Rec(), RecLen()), 0);
  env_.Run();
  self_.Expect("").With(FrameUpHandle(2, 9)).With(FrameUpBytes(""));
}

// The adapter's length is no bound: an up-call copies at most the record of
// its type. The stops and the registrar side's SDP records hold lists and
// texts and are not taken: nothing of them is copied, whatever length comes
// with them (a subscribe_stop with 511 stream ids once came with 65,476).
TEST_F(FrameUpCall, NoUpCallCopiesBeyondTheRecordOfItsType) {
  auto stop = std::make_unique<TRtcStreamIdList>();
  rtcsvctest::SetText(stop->m_achTransportId, "transport-7");
  stop->m_vStreamIds.resize(511);
  auto offer = std::make_unique<TRtcSdpServerParam>();
  offer->m_strSdp = "v=0\r\n" + std::string(60000, 'a');
  auto list = std::make_unique<TRtcStreamDescList>();
  list->m_wStreamNum = 1;
  rtcsvctest::SetText(list->m_atStream[0].m_achStreamId, "stream-a");
  struct Row {
    uint16_t type;
    const char* name;  // "" for a type the service does not take
    const void* record;
    size_t size;
    uint16_t len;  // what the adapter hands with it
  } const rows[] = {
      {emRtcConfSubscribeStop, "", stop.get(), sizeof(TRtcStreamIdList), 68 + 128 * 511},
      {emRtcConfPublishStop, "", stop.get(), sizeof(TRtcStreamIdList), 68 + 128 * 511},
      {emRtcConfSdpPubOffer, "", offer.get(), sizeof(TRtcSdpServerParam), 64 + 60005},
      {emRtcConfSdpSubAnswer, "", offer.get(), sizeof(TRtcSdpServerParam), 64 + 60005},
      {8, ev::Ev_MT_Streamlist_Rsp, list.get(), sizeof(TRtcStreamDescList), 0xFFFF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/frame.log");
    EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(9, 2, row.type, static_cast<const uint8_t*>(row.record), row.len), 0);
    env_.Run();
    const std::string text = log.Finish();
    const auto* first = static_cast<const char*>(row.record);
    const std::string copied = *row.name != '\0' ? std::string(first, row.size) : std::string();
    self_.Expect(row.name).With(FrameUpHandle(2, 9)).With(FrameUpBytes(copied));
    if (*row.name != '\0') {
      EXPECT_NE(text.find("[CMtRtcAdp::OnCBConfCtrlMsg] wMsgType=8, wBufLen=65535 is not the record size"),
                std::string::npos)
          << text;
    }
  }
}

// Every type with a record, handed more than its record: only the record is
// copied, and the length is logged as not the record's.
TEST_F(FrameUpCall, EveryRecordIsCopiedToItsOwnSizeOnly) {
  std::vector<uint8_t> buf(0xFFFF);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 13 + 5);
  for (const FrameConfRow& row : kFrameConfRows) {
    if (row.record == 0) continue;
    SCOPED_TRACE(row.name);
    rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/frame.log");
    EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(9, 2, row.type, buf.data(), 0xFFFF), 0);
    env_.Run();
    const std::string text = log.Finish();
    self_.Expect(row.name).With(FrameUpHandle(2, 9)).With(
        FrameUpBytes(std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(row.record))));
    EXPECT_NE(text.find("[CMtRtcAdp::OnCBConfCtrlMsg] wMsgType=" + std::to_string(row.type) +
                        ", wBufLen=65535 is not the record size " + std::to_string(row.record)),
              std::string::npos)
        << text;
  }
}

TEST_F(FrameUpCall, BindingNamesAreTheUpCallNamesOnly) {
  const char* const binding[] = {
      ev::Ev_MtRtc_RegistReq_Ntf,     ev::Ev_MtRtc_UnRegistReq_Ntf,    ev::Ev_MtRtc_Disconnect_Ntf,
      ev::Ev_MtRtc_Redirect_Ntf,      ev::Ev_MtRtc_CallIncoming_Cmd,   ev::Ev_MtRtc_CallConnected_Cmd,
      ev::Ev_MtRtc_CallDisConnected_Cmd, ev::Ev_MtRtc_CallRoundTrip_Ntf, ev::Ev_MtRtc_CallRoundTrip_Rsp,
  };
  for (const char* name : binding) EXPECT_TRUE(RtcIsBindingName(name)) << name;
  const char* const others[] = {"", ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_MT_GetOffer_Ntf,
                                ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_MT_RtcPlay_Cmd};
  for (const char* name : others) EXPECT_FALSE(RtcIsBindingName(name)) << name;
}

TRtcSdpClientParam FrameSdpRecord() {
  TRtcSdpClientParam sdp;
  rtcsvctest::SetText(sdp.m_achTransportId, "transport-7");
  sdp.m_strSdp = "v=0\r\na=ice-pwd:secret\r\na=fingerprint:sha-256 AA:BB\r\n";
  sdp.m_bSlides = 1;
  TRtcStreamRids rids{};
  rtcsvctest::SetText(rids.m_achStreamId, "stream-a");
  rids.m_byRidCount = 1;
  rtcsvctest::SetText(rids.m_atRid[0].m_achRid, "h");
  sdp.m_vStreamExtras.push_back(rids);
  return sdp;
}

TEST_F(FrameUpCall, SdpTypesCarryAKeyToAKeptCopy) {
  CMtRtcAdp* adp = CMtRtcAdp::GetInstance();
  adp->ClearSdp();
  const uint16_t types[] = {emRtcConfSdpPubAnswer, emRtcConfSdpSubOffer};
  const char* const names[] = {ev::Ev_MT_Pubanswer_Ntf, ev::Ev_MT_Suboffer_Ntf};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    auto sdp = std::make_unique<TRtcSdpClientParam>(FrameSdpRecord());
    // The adapter's length is not the record's size: the binding never copies bytes.
    const uint16_t len = static_cast<uint16_t>(sdp->m_vStreamExtras.size() * sizeof(TRtcStreamRids) + 68);
    EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(1, 2, types[i], reinterpret_cast<const uint8_t*>(sdp.get()), len), 0);
    sdp->m_strSdp = "changed by the adapter after the up-call";
    sdp.reset();
    EXPECT_EQ(adp->SdpCount(), 1u);
    env_.Run();
    auto got = self_.Expect(names[i]);
    got.With(FrameUpHandle(2, 1)).WithBodyCount(2);
    ASSERT_TRUE(got.Found());
    const mt::TU64* key = got.Msg().GetBody<mt::TU64>(1);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->value(), 0u);
    std::unique_ptr<TRtcSdpClientParam> kept = adp->TakeSdp(key->value());
    ASSERT_NE(kept, nullptr);
    const TRtcSdpClientParam want = FrameSdpRecord();
    EXPECT_STREQ(kept->m_achTransportId, want.m_achTransportId);
    EXPECT_EQ(kept->m_strSdp, want.m_strSdp);
    EXPECT_EQ(kept->m_bSlides, 1);
    ASSERT_EQ(kept->m_vStreamExtras.size(), 1u);
    EXPECT_STREQ(kept->m_vStreamExtras[0].m_achStreamId, "stream-a");
    EXPECT_STREQ(kept->m_vStreamExtras[0].m_atRid[0].m_achRid, "h");
    // Taken once; unknown keys give nothing.
    EXPECT_EQ(adp->TakeSdp(key->value()), nullptr);
    EXPECT_EQ(adp->TakeSdp(key->value() + 1000), nullptr);
    EXPECT_EQ(adp->TakeSdp(0), nullptr);
    EXPECT_EQ(adp->SdpCount(), 0u);
  }
  // Without a record the key is 0, which names nothing.
  EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(1, 2, emRtcConfSdpPubAnswer, nullptr, 0), 0);
  env_.Run();
  mt::TU64 none;
  none.set_value(0);
  self_.Expect(ev::Ev_MT_Pubanswer_Ntf).With(FrameUpHandle(2, 1)).With(none);
  EXPECT_EQ(adp->SdpCount(), 0u);
}

TEST_F(FrameUpCall, KeptCopiesGoAtClearAndWithTheAdapter) {
  CMtRtcAdp* adp = CMtRtcAdp::GetInstance();
  adp->ClearSdp();
  const TRtcSdpClientParam sdp = FrameSdpRecord();
  for (int i = 0; i < 3; ++i) {
    (void)CMtRtcAdp::OnCBConfCtrlMsg(1, 2, emRtcConfSdpSubOffer, reinterpret_cast<const uint8_t*>(&sdp), 1);
  }
  EXPECT_EQ(adp->SdpCount(), 3u);
  adp->ClearSdp();
  EXPECT_EQ(adp->SdpCount(), 0u);

  (void)CMtRtcAdp::OnCBConfCtrlMsg(1, 2, emRtcConfSdpSubOffer, reinterpret_cast<const uint8_t*>(&sdp), 1);
  EXPECT_EQ(adp->SdpCount(), 1u);
  EXPECT_EQ(adp->DestroyRtcAdapter(), 0);
  EXPECT_EQ(adp->SdpCount(), 0u);
  EXPECT_EQ(env_.Adp().Calls("zrtDestroyRtcAdapter").size(), 1u);
  env_.Run();
  self_.Clear();
}

TEST(FrameUpCallAlone, PostFailureFreesTheKeptCopy) {
  RtcEnv env(FrameNoService());  // nothing at 0x910001: every post fails
  CMtRtcAdp* adp = CMtRtcAdp::GetInstance();
  adp->ClearSdp();
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/frame.log");
  const TRtcSdpClientParam sdp = FrameSdpRecord();
  EXPECT_EQ(CMtRtcAdp::OnCBConfCtrlMsg(1, 2, emRtcConfSdpPubAnswer, reinterpret_cast<const uint8_t*>(&sdp), 1), 0);
  EXPECT_EQ(adp->SdpCount(), 0u);
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[PostToSelf] zurpost failed, msg=Ev_MT_Pubanswer_Ntf,res="), std::string::npos) << text;
}

TEST_F(FrameUpCall, AdapterLogLinesAreMaskedAndTrimmed) {
  rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/frame.log");
  const std::string line = "[sdp] v=0\r\na=ice-ufrag:u1\r\na=ice-pwd:topsecret\r\na=ice-pwd:other\n";
  CMtRtcAdp::OnAdapterLog(line.c_str(), static_cast<uint32_t>(line.size() + 1));
  CMtRtcAdp::OnAdapterLog(nullptr, 10);
  // A length shorter than the text: nothing past it is read.
  const char cut[] = "cut here|never";
  CMtRtcAdp::OnAdapterLog(cut, 9);
  const std::string text = log.Finish();
  EXPECT_EQ(text.find("topsecret"), std::string::npos) << text;
  EXPECT_EQ(text.find("other"), std::string::npos) << text;
  EXPECT_NE(text.find("a=ice-ufrag:u1\r\na=ice-pwd:******\r\na=ice-pwd:******\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("******\n\n"), std::string::npos);  // the trailing line end is dropped
  EXPECT_NE(text.find("MDL_RTCADP"), std::string::npos) << text;
  EXPECT_NE(text.find("cut here"), std::string::npos) << text;
  EXPECT_EQ(text.find("never"), std::string::npos) << text;
}

}  // namespace
