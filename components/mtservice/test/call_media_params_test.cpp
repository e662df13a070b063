// Media-side call parameters: what the media side receives, in order, when a
// call connects and when it ends.

#include <string>
#include <vector>

#include "call_in_fixture.h"

namespace callin_test {
namespace {

class CallMediaTest : public CallTestBase {
 protected:
  void SetUp() override {
    CallTestBase::SetUp();
    WriteKey("emMt_Cfg_AudioPrecedence", Bool(true));
    mt::TPrsParam prs;
    prs.set_enable(true);
    prs.set_first_time_span(30);
    WriteKey("emMt_Cfg_LostPktResend", prs);
    WriteKey("emMt_Cfg_TForceRtpExStrip", Bool(true));
  }
  static void Fec(bool on) {
    mt::TMTFecInfo fec;
    fec.set_is_enable(on);
    WriteKey("emMt_Cfg_FEC", fec);
  }
  void ExpectFec(bool first, bool second) { media_.Expect(ev::Ev_MT_Codec_EnableFec).With(Bool(first)).With(Bool(second)); }
  // The three reset commands (audio precedence 0, no PRS field set).
  void ExpectReset(bool strip) {
    media_.Expect(ev::Ev_MT_CodecSetAudPrecedence_Cmd).With(mt::TU8());
    media_.Expect(ev::Ev_MT_CodecSetPrsParam_Cmd).With(mt::TPrsParam());
    media_.Expect(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd).With(Bool(strip));
  }
};

struct MediaRow {
  const char* name;
  uint32_t vendor;
  uint32_t endpoint;
  uint32_t sipConnect;
  bool fec;
  bool ownSettings;              // the configured settings, not the reset
  std::vector<bool> lastFec;     // the FEC command after (false, true), if any
};

const MediaRow kMediaRows[] = {
    {"own make, fec off", 2, mt::emEndpointTypeMT, mt::emSipUdpConnect, false, true, {true, false}},
    {"other make, tls, fec on", 5, mt::emEndpointTypeMT, mt::emSipTlsConnect, true, false, {true, false}},
    {"other make, gm tls, fec on", 5, mt::emEndpointTypeMT, mt::emSipGMTlsConnect, true, false, {true, false}},
    {"other make, udp, fec on", 5, mt::emEndpointTypeMT, mt::emSipUdpConnect, true, false, {true, true}},
    {"mcu, fec on: nothing more", 5, mt::emEndpointTypeMCU, mt::emSipUdpConnect, true, false, {}},
    {"own make, mcu, fec off", 2, mt::emEndpointTypeMCU, mt::emSipUdpConnect, false, true, {true, false}},
};

TEST_F(CallMediaTest, SettingsAtConnectionAndEnd) {
  for (const MediaRow& row : kMediaRows) {
    SCOPED_TRACE(row.name);
    Fec(row.fec);
    mt::TMtCallParam call = PeerCall(mt::emsip, row.endpoint);
    call.set_peer_vender_id(row.vendor);
    call.set_sipconnect_type(static_cast<mt::EmSipConnectType>(row.sipConnect));
    AcceptedCall(call);
    ClearAll();
    Connected(call);

    if (row.ownSettings) {
      mt::TU8 level;
      level.set_value(1);
      media_.Expect(ev::Ev_MT_CodecSetAudPrecedence_Cmd).With(level);
      auto prs = media_.Expect(ev::Ev_MT_CodecSetPrsParam_Cmd);
      const auto* p = prs.Found() ? prs.Msg().GetBody<mt::TPrsParam>(0) : nullptr;
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->enable());
      EXPECT_EQ(p->first_time_span(), 30u);
      media_.Expect(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd).With(Bool(true));
    } else {
      ExpectReset(true);
    }
    ExpectFec(false, true);
    if (!row.lastFec.empty()) ExpectFec(row.lastFec[0], row.lastFec[1]);
    media_.Expect(ev::Ev_MT_CodecVidEncAddBlackBorder_Cmd);
    media_.ExpectNothingElse();

    // The end of the call.
    Disconnected(mt::emDisconnect_Normal, mt::emsip);
    ExpectReset(false);
    ExpectFec(true, false);
    media_.ExpectNothingElse();
    ClearAll();
  }
}

TEST_F(CallMediaTest, RtcCallsLeaveTheMediaSideAlone) {
  Fec(true);
  ConnectedCall(PeerCall(mt::emrtc));
  Disconnected(mt::emDisconnect_Normal, mt::emrtc);
  media_.ExpectNothingElse();
}

TEST_F(CallMediaTest, UnreadSettingsSendTheSchemaDefaults) {
  // Nothing configured: the own make gets precedence 0, PRS as the schema
  // has it, no stripping, and FEC off.
  for (const char* key : {"emMt_Cfg_AudioPrecedence", "emMt_Cfg_LostPktResend", "emMt_Cfg_TForceRtpExStrip"}) {
    ASSERT_EQ(mtDscSet(key, nullptr, 0), 0);
  }
  AcceptedCall(PeerCall(mt::emsip));
  ClearAll();
  Connected(PeerCall(mt::emsip));
  mt::TU8 level;
  level.set_value(0);
  media_.Expect(ev::Ev_MT_CodecSetAudPrecedence_Cmd).With(level);
  media_.Expect(ev::Ev_MT_CodecSetPrsParam_Cmd).With(mt::TPrsParam());
  media_.Expect(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd).With(Bool(false));
  ExpectFec(false, true);
  ExpectFec(true, false);
}

struct BorderRow {
  const char* product;
  bool border;
};

const BorderRow kBorderRows[] = {
    {"orb_for_windows", true},
    {"orb_for_iphone", false},        // a phone model
    {"NDAndroidPhone", false},        // a phone model
    {"skyphone-x", false},            // unknown, named a phone
    {"orb_for_iphone_s", true},       // a known model that is not one of the phones
    {"room-7", true},                 // unknown
};

TEST_F(CallMediaTest, BlackBorderExceptForPhones) {
  for (const BorderRow& row : kBorderRows) {
    SCOPED_TRACE(row.product);
    mt::TMtCallParam call = PeerCall(mt::emrtc);
    call.set_peer_product_id(row.product);
    AcceptedCall(call);
    ClearAll();
    Connected(call);
    if (row.border) {
      media_.Expect(ev::Ev_MT_CodecVidEncAddBlackBorder_Cmd).With(Bool(true));
    } else {
      media_.ExpectNone(ev::Ev_MT_CodecVidEncAddBlackBorder_Cmd);
    }
    Disconnected(mt::emDisconnect_Normal, mt::emrtc);
    ClearAll();
  }
}

}  // namespace
}  // namespace callin_test
