// Audio channels connected and disconnected by the protocol side: what the
// media side (or, in the desktop-encoding mode, the desktop side) is told,
// in order.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "chan_vidctl_fixture.h"
#include "conf/mtaudchan.h"
#include "conf/mtcall.h"
#include "mtmsg/msgnames.h"

namespace chanaudconnect {

using chanbasetest::AddrSteps;
using chanbasetest::Aud;
using chanbasetest::AudCodec;
using chanbasetest::AudioParam;
using chanbasetest::B;
using chanbasetest::BaseFixture;
using chanbasetest::Bool;
using chanbasetest::Crypto;
using chanbasetest::ExpectSteps;
using chanbasetest::Join;
using chanbasetest::kEmpty;
using chanbasetest::Key;
using chanbasetest::Local;
using chanbasetest::Payloads;
using chanbasetest::Srtp;
using chanbasetest::Step;
using chanbasetest::StoredRow;
using chanbasetest::U32;
using chanbasetest::WithKey;
using chantest::ChanAddr;
using chantest::ChanFixture;

// Connects and disconnects audio channels through a fixture and compares the resulting messages,
// in order, with lists of expected steps. A list is usually the address and NAT prefix from
// AddrSteps, then the steps of the case, checked against one codec component by ExpectSteps.
// ExpectNothingElse closes a list, so a surplus message fails the test as well as a missing one.
// Settings and call state have to be in place before Connect, because the choice of commands is
// made while the channel connects. Where a test connects more than once, ClearAll first drops the
// messages of the earlier connect.
mt::TAudChanParam G7221(uint32_t payload, bool reverse) {
  mt::TAudChanParam p = Aud(mt::emAG7221, payload);
  p.set_g7221_rate(24000);
  p.set_bg7221_reverse(reverse);
  return p;
}
// The codec record expected from a G7221 parameter. It has no reverse flag, because that travels
// in its own Ev_MT_CodecSetReverseG7221_Cmd, and its rate must stay equal to the one in G7221 or
// the comparisons fail.
mt::TAudEncDecParam G7221Codec() {
  mt::TAudEncDecParam p = AudCodec(mt::emAG7221);
  p.set_g7221_rate(24000);
  return p;
}

// Runs one connect and one disconnect per row. On the send side the order is crypto, payload map,
// key, encoder, start; on the receive side the decoder takes the encoder's place and the RTCP
// status, if there is one, comes last before the start. Commands that a row has no use for are
// absent from its list, not sent with empty values.
TEST(ChanAudConnect, ConnectAndDisconnectPostTheMediaCommandsInOrder) {
  const mt::TSrtpCrypto crypto = Crypto(1, "srtp-master-key");
  struct Row {
    const char* name;
    uint32_t type;
    // With 2 the decoder follows the first entry of the parameter list. With 20, the other make,
    // it follows the G.722.1 entry, even if G.711A stands before it.
    uint32_t vendor;
    // A false value changes the outcome only together with mcc: then a receive channel gets the
    // RTCP status 2 just before its start. In a P2P call the same old peer gets no such command.
    bool peerAfter5p0;
    bool mcc;  // the call is a conference of an MC
    mt::TMtAVChanParam param;
    std::vector<Step> connect;  // after the address and NAT commands
    // The stop comes first, so the codec is no longer running when its key or crypto is reset.
    // Rows with neither a key nor SRTP end after the stop.
    std::vector<Step> disconnect;
  };
  // The payload maps pair the negotiated number with the one used locally: sending turns the
  // telephone event 101 into 109 and G.722.1's 121 into 98, while 0, 8 and 9 stay as they are.
  // Receiving keeps 101 as 101, and the keyed receive row has the additional pair 111 and 0. With
  // SRTP on, a key in the parameter produces no key command. SRTP on without a crypto sends none
  // at connect, yet the disconnect still resets the crypto.
  const std::vector<Row> rows = {
      {"send, G.711U with a telephone event, key, no SRTP", mt::emChanSendAudio, 2, true, false,
       AudioParam({WithKey(Aud(mt::emAG711u, 0), "aud-key-1"), Aud(mt::emAG711u, 101, true)}),
       {{ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{0, 0}, {101, 109}}))}},
        {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key("aud-key-1"))}},
        {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive, G.711U with a telephone event, key, no SRTP", mt::emChanRecvAudio, 2, true, false,
       AudioParam({WithKey(Aud(mt::emAG711u, 0), "aud-key-1"), Aud(mt::emAG711u, 101, true)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{0, 0}, {101, 101}, {111, 0}}))}},
        {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key("aud-key-1"))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"receive, no key", mt::emChanRecvAudio, 2, true, false,
       AudioParam({Aud(mt::emAG711u, 0), Aud(mt::emAG711u, 101, true)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{0, 0}, {101, 101}}))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
      {"send, SRTP on (no key command)", mt::emChanSendAudio, 2, true, false,
       AudioParam({WithKey(Aud(mt::emAG722, 9), "aud-key-1")}, Srtp(true, {crypto})),
       {{ev::Ev_MT_Codec_EnableFec, {B(Bool(true)), B(Bool(false))}, false},
        {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(crypto)}},
        {ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{9, 9}}))}},
        {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(AudCodec(mt::emAG722))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}}},
      {"receive, SRTP on: the crypto without the FEC switch", mt::emChanRecvAudio, 2, true, false,
       AudioParam({Aud(mt::emAG722, 9)}, Srtp(true, {crypto})),
       {{ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(crypto)}},
        {ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{9, 9}}))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(AudCodec(mt::emAG722))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}}},
      {"send, SRTP on without a crypto param: taken as off", mt::emChanSendAudio, 2, true, false,
       AudioParam({Aud(mt::emAG711a, 8)}, Srtp(true)),
       {{ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{8, 8}}))}},
        {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(AudCodec(mt::emAG711a))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}}},
      {"send, G.722.1: the reverse flag after the encoder, before the start", mt::emChanSendAudio, 2, true, false,
       AudioParam({G7221(121, true)}),
       {{ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{121, 98}}))}},
        {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(G7221Codec())}},
        {ev::Ev_MT_CodecSetReverseG7221_Cmd, {B(Bool(true))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
      {"receive from another make: the decoder of the G.722.1 entry", mt::emChanRecvAudio, 20, true, false,
       AudioParam({Aud(mt::emAG711a, 8), G7221(121, true)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{8, 8}, {121, 98}}))}},
        {ev::Ev_MT_CodecSetReverseG7221_Cmd, {B(Bool(false))}},  // the flag of the parameter in use
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(G7221Codec())}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
      {"receive from another make, nothing but G.711A: an empty decoder record", mt::emChanRecvAudio, 20, true, false,
       AudioParam({Aud(mt::emAG711a, 8)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{8, 8}}))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(mt::TAudEncDecParam())}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
      {"receive in an MC's conference, peer stack before 5.0: non-compound RTCP", mt::emChanRecvAudio, 2, false, true,
       AudioParam({Aud(mt::emAG711u, 0)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{0, 0}}))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecSetRtcpStatus_Cmd, {B(U32(2))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
      {"receive, peer stack before 5.0 in a P2P call: compound RTCP", mt::emChanRecvAudio, 2, false, false,
       AudioParam({Aud(mt::emAG711u, 0)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{0, 0}}))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fixture for each row keeps channel state and queued messages of one row out of the
    // next. The peer's vendor and version are handed over here, ahead of the connect that depends
    // on them.
    BaseFixture f(row.vendor, row.peerAfter5p0);
    // Must precede Connect: the RTCP choice looks at the call's state while the channel connects,
    // so a later change would not add the status command.
    if (row.mcc) ChanFixture::Call().EnterCallState(mt::emCallMCC);
    const bool send = row.type == mt::emChanSendAudio;
    // The component that the steps must be addressed to, on connect as well as on disconnect; the
    // 0 passed beside it to ExpectSteps is the channel's index.
    const int32_t comp = send ? mt::emAudMainEncoder : mt::emAudMainDecoder;
    // Type, index 0 and the number 7 form the channel's handle, and the disconnect below has to
    // name the same one.
    f.Connect(row.type, 0, 7, ChanAddr(), row.param);
    // AddrSteps takes the direction because sending and receiving use different address commands.
    // Join puts them in front, so an encoder set up before its address would fail here.
    ExpectSteps(f.Media(), comp, 0, Join(AddrSteps(send), row.connect));
    // Only a receive channel is announced to the desktop, with its type and 1 as the two bodies.
    // For a send channel the same notice would be caught by ExpectNothingElse.
    if (!send) f.Ui().Expect(ev::Ev_MT_BLL_ChannelState_Ntf).With(U32(row.type)).With(U32(1)).WithBodyCount(2);
    f.ExpectNothingElse();
    EXPECT_TRUE(ChanFixture::Chan(row.type, 0).IsConnected());

    f.Disconnect(row.type, 0, 7);
    // The desktop hears nothing of the disconnect, not even for a receive channel that was
    // announced when it connected.
    ExpectSteps(f.Media(), comp, 0, row.disconnect);
    f.ExpectNothingElse();
    EXPECT_FALSE(ChanFixture::Chan(row.type, 0).IsConnected());
  }
}

// The second audio (a slot added: the call's model counts none) connects
// and disconnects as the main audio does, on its own codec components (8
// the encoder, 9 the decoder); SRTP on a second audio does not switch the
// main audio's FEC.
TEST(ChanAudConnect, SecondAudioConnectsAndDisconnectsOnItsOwnCodecs) {
  const mt::TSrtpCrypto crypto = Crypto(1, "ass-srtp-1");
  const struct Row {
    const char* name;
    uint32_t type;
    // Given per row and not worked out from the type, so that a command sent to the main audio's
    // codec by mistake does not match.
    int32_t comp;
    mt::TMtAVChanParam param;
    std::vector<Step> connect;  // after the address and NAT commands
    std::vector<Step> disconnect;
  } rows[] = {
      {"send, key, no SRTP", mt::emChanSendAssAudio, mt::emAudAssEncoder,
       AudioParam({WithKey(Aud(mt::emAG711u, 0), "ass-key-1"), Aud(mt::emAG711u, 101, true)}),
       {{ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{0, 0}, {101, 109}}))}},
        {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key("ass-key-1"))}},
        {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"send, SRTP on: no FEC switch", mt::emChanSendAssAudio, mt::emAudAssEncoder,
       AudioParam({Aud(mt::emAG722, 9)}, Srtp(true, {crypto})),
       {{ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(crypto)}},
        {ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{9, 9}}))}},
        {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(AudCodec(mt::emAG722))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}}},
      {"receive, no key", mt::emChanRecvAssAudio, mt::emAudAssDecoder,
       AudioParam({Aud(mt::emAG711u, 0), Aud(mt::emAG711u, 101, true)}),
       {{ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, {B(Payloads({{0, 0}, {101, 101}}))}},
        {ev::Ev_MT_CodecSetAudDecParam_Cmd, {B(AudCodec(mt::emAG711u))}},
        {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BaseFixture f;
    // The slot has to exist before Connect addresses it. Being declared after the fixture, it is
    // destroyed before the fixture at the end of the row.
    chanvidctl::ChanSpy<CMtAssAudChan> slot(row.type, 0, true);
    const bool send = row.type == mt::emChanSendAssAudio;
    f.Connect(row.type, 0, 9, ChanAddr(), row.param);
    ExpectSteps(f.Media(), row.comp, 0, Join(AddrSteps(send), row.connect));
    if (!send) f.Ui().Expect(ev::Ev_MT_BLL_ChannelState_Ntf).With(U32(row.type)).With(U32(1)).WithBodyCount(2);
    f.ExpectNothingElse();
    EXPECT_TRUE(slot.IsConnected());
    // The stored row has to follow the channel object: connected here, idle again after the
    // disconnect.
    EXPECT_EQ(StoredRow(row.type, 0).chan_state(), mt::emChanConnected);

    f.Disconnect(row.type, 0, 9);
    ExpectSteps(f.Media(), row.comp, 0, row.disconnect);
    f.ExpectNothingElse();
    EXPECT_FALSE(slot.IsConnected());
    EXPECT_EQ(StoredRow(row.type, 0).chan_state(), mt::emChanIdle);
  }
}

// The desktop gets in one notice what the media side gets in a series of commands: addresses,
// codec, payload pair and key. The NAT notice and the start follow separately.
TEST(ChanAudConnect, DesktopEncodingModeHandsTheSendEncoderToTheDesktop) {
  BaseFixture f;
  // Written before Connect, which is when the channel decides whether the desktop or the media
  // side runs the encoder.
  svctest::WriteKey("emMt_Cfg_TEnableIpwType", Bool(true));
  const mt::TMtChanAddr a = ChanAddr();
  f.Connect(mt::emChanSendAudio, 0, 7, a, AudioParam({WithKey(Aud(mt::emAG711u, 0), "aud-key-1")}));
  // One pair instead of the list that the media side receives: G.711U keeps its payload 0 on both
  // sides.
  mt::TDynamicPayload payload;
  payload.set_mtkeyrmtactivept(0);
  payload.set_mtkeyrealpt(0);
  // Local port 60000 goes with the peer's RTP address and 60001 with its RTCP address. The NAT
  // notice carries only the RTCP pair, its two RTP places being filled with kEmpty.
  ExpectSteps(f.Ui(), mt::emAudMainEncoder, 0,
              {{ev::Ev_MT_BLL_Conf_AudEncChanParam_Ntf,
                {B(Local(60000)), B(Local(60001)), B(a.peer_rtp()), B(kEmpty), B(AudCodec(mt::emAG711u)),
                 B(Bool(false)), B(payload), B(Key("aud-key-1"))}},
               {ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf,
                {B(Bool(false)), B(kEmpty), B(Local(60001)), B(kEmpty), B(a.peer_rtcp())}},
               {ev::Ev_MT_BLL_Conf_StartEnc_Ntf, {}}});
  f.ExpectNothingElse();  // nothing for the media side

  f.Disconnect(mt::emChanSendAudio, 0, 7);
  // A single stop is enough here. Although a key was given, no key reset follows, unlike a
  // disconnect on the media side.
  ExpectSteps(f.Ui(), mt::emAudMainEncoder, 0, {{ev::Ev_MT_BLL_Conf_StopEnc_Ntf, {}}});
  f.ExpectNothingElse();

  // A receive channel still runs the media side's decoder.
  f.Connect(mt::emChanRecvAudio, 0, 8, a, AudioParam({Aud(mt::emAG711u, 0)}));
  // A sample, not the full list: the address command must be next in the queue. Prepone then picks
  // out the start, which has the payload and decoder commands before it.
  f.Media().Expect(ev::Ev_MT_CodecSetChanRcvAddr_Cmd);
  f.Media().Prepone(ev::Ev_MT_CodecChanStart_Cmd);
}

// Connects the same handle four times: first, unchanged, with a new address, and with new
// parameters. The unchanged notice must not interrupt running audio, while a change of either part
// must stop the codec before it is set up again.
TEST(ChanAudConnect, ASecondNoticeRestartsTheMediaOnlyWhenSomethingChanged) {
  BaseFixture f;
  const mt::TMtAVChanParam param = AudioParam({Aud(mt::emAG711u, 0)});
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), param);
  f.ClearAll();

  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), param);
  f.ExpectNothingElse();

  // Kept in a variable so that the last connect can reuse it; there the parameters alone differ,
  // which shows that they cause a restart by themselves.
  const mt::TMtChanAddr moved = ChanAddr(60000, 40010);
  f.Connect(mt::emChanSendAudio, 0, 7, moved, param);
  // A restart is a stop followed by the whole sequence of a first connect, payload map and encoder
  // included, although only the address is new.
  ExpectSteps(f.Media(), mt::emAudMainEncoder, 0,
              Join(Join({{ev::Ev_MT_CodecChanStop_Cmd, {}}}, AddrSteps(true, moved)),
                   {{ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(Payloads({{0, 0}}))}},
                    {ev::Ev_MT_CodecSetAudEncParam_Cmd, {B(AudCodec(mt::emAG711u))}},
                    {ev::Ev_MT_CodecChanStart_Cmd, {}}}));
  f.ExpectNothingElse();

  // New parameters on the same address.
  f.Connect(mt::emChanSendAudio, 0, 7, moved, AudioParam({Aud(mt::emAG722, 9)}));
  f.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd);
  // The codec record is the third body, behind the component and the index. The address and
  // payload commands in between are not checked again.
  f.Media().Prepone(ev::Ev_MT_CodecSetAudEncParam_Cmd).With(chanbasetest::S32(2)).With(chanbasetest::S32(0))
      .With(AudCodec(mt::emAG722));
}

TEST(ChanAudConnect, RenegotiationWithoutTheTelephoneEventDropsIt) {
  BaseFixture f;
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0), Aud(mt::emAG711u, 101, true)}));
  // The reference is taken once and read again after the second connect, so the test follows one
  // channel object through the renegotiation.
  auto& chan = ChanFixture::Chan<CMtAudChan>(mt::emChanSendAudio, 0);
  EXPECT_TRUE(chan.DtmfParam().is_tlp_event());
  // The channel keeps the negotiated 101; the translation to 109 appears only in the payload map
  // it posts.
  EXPECT_EQ(chan.DtmfParam().payload(), 101u);
  f.ClearAll();

  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  // The first connect posted the pairs 0 to 0 and 101 to 109. Now only the first may remain, or
  // the encoder would go on sending events the peer no longer accepts.
  f.Media().Prepone(ev::Ev_MT_CodecSetDynamicPayload_Cmd)
      .WithBody(2, Payloads({{0, 0}}));  // no telephone-event entry any more
  // The channel's own record must be cleared too, not just the posted map, or the old 101 would
  // still be reported.
  EXPECT_FALSE(chan.DtmfParam().is_tlp_event());
}

TEST(ChanAudConnect, QtCallPostsThePreparedKeyAndNeverRestarts) {
  BaseFixture f;
  // Set before the first connect, since the flag decides both what is posted and whether a later
  // change restarts the media.
  ChanFixture::Call().m_bQtCall = 1;
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  // The prepared key goes out ahead of the address and has no bodies, so it names no component.
  f.Media().Expect(ev::Ev_MT_EnablePreparedKey_Cmd).WithBodyCount(0);
  f.Media().Expect(ev::Ev_MT_CodecSetChanSndAddr_Cmd);
  f.Media().Prepone(ev::Ev_MT_CodecChanStart_Cmd);
  f.ClearAll();

  // Address and codec both change, and either would restart an ordinary call. Here the prepared
  // key is posted again and the running encoder is left alone.
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(60000, 40010), AudioParam({Aud(mt::emAG722, 9)}));
  f.Media().Expect(ev::Ev_MT_EnablePreparedKey_Cmd).WithBodyCount(0);
  f.ExpectNothingElse();
}

// Both directions are tried, each without an earlier connect. A stop or a key reset here would go
// to a codec that was never started.
TEST(ChanAudConnect, DisconnectingAnIdleChannelPostsNothing) {
  BaseFixture f;
  f.Disconnect(mt::emChanSendAudio, 0, 7);
  f.Disconnect(mt::emChanRecvAudio, 0, 8);
  f.ExpectNothingElse();
}

TEST(ChanAudConnect, MissingBodiesLeaveTheChannelIdle) {
  BaseFixture f;
  // Built by hand because the fixture's Connect supplies the parameters as well. This notice ends
  // after the handle and the address.
  CMtMsg twoBodies;
  twoBodies.SetMsgId(ev::Ev_Mtpa_ChanConnected_Ntf);
  twoBodies.AddBody(chantest::Handle(mt::emChanSendAudio, 0, 7));
  twoBodies.AddBody(ChanAddr());
  f.Pa().Send(twoBodies);
  // The address did arrive, but no address command may go out: an incomplete notice is dropped
  // whole, not applied in part.
  f.ExpectNothingElse();
  EXPECT_FALSE(ChanFixture::Chan(mt::emChanSendAudio, 0).IsConnected());
}

TEST(ChanAudConnect, CloudRecordingWithoutVideoTellsTheDesktopAboutTheSpareRecording) {
  BaseFixture f;
  // Has to be set before the send channel connects, as the notice is triggered by that connect.
  svctest::WriteKey("emMt_Rt_IsCloudRecord", Bool(true));
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  f.Ui().Prepone(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf);

  // Not for the receive channel.
  f.ClearAll();
  // The send channel is still connected at this point. Its notice was cleared away, so one found
  // now could only come from the receive channel.
  f.Connect(mt::emChanRecvAudio, 0, 8, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf);
}

TEST(ChanAudConnect, TheMainSendAudioChannelReportsTheCallsEncryption) {
  struct Row {
    const char* name;
    uint32_t type;
    mt::TSrtpParamSetting srtp;
    // False means that the notice must not appear at all; the two columns after it are then not
    // looked at.
    bool notice;
    bool encrypted;
    uint32_t encType;
  };
  // The expected type 1 is the first argument of Crypto(1, ...). SRTP switched on without a suite
  // counts as unencrypted and gives false and 0, the same as SRTP off.
  const std::vector<Row> rows = {
      {"send, SRTP on: the suite's type", mt::emChanSendAudio, Srtp(true, {Crypto(1, "srtp-master-key")}), true, true,
       1},
      {"send, SRTP off: none", mt::emChanSendAudio, Srtp(false), true, false, 0},
      {"send, SRTP on without a suite: none", mt::emChanSendAudio, Srtp(true), true, false, 0},
      {"receive: not its concern", mt::emChanRecvAudio, Srtp(true, {Crypto(1, "srtp-master-key")}), false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BaseFixture f;
    // Needed before Connect, as the desktop side does not see this notice otherwise; the other
    // tests can therefore leave it out of their lists.
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf});
    f.Connect(row.type, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}, row.srtp));
    if (!row.notice) {
      f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf);
      continue;
    }
    f.Ui().Prepone(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf).With(Bool(row.encrypted)).With(U32(row.encType));
    // The type is also stored, and readers of the key must find the same value that the notice
    // carried.
    EXPECT_EQ(svctest::ReadKey<mt::TU32>("emMt_Rt_EncryptType").value(), row.encType);
  }
}

}  // namespace chanaudconnect
