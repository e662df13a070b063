// Remote loop, address commands and NAT traversal of the channel base.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "conf/mtaudchan.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanbaseloop {

using chanbasetest::Aud;
using chanbasetest::AudioParam;
using chanbasetest::B;
using chanbasetest::BaseFixture;
using chanbasetest::Bool;
using chanbasetest::ExpectSteps;
using chanbasetest::Local;
using chanbasetest::S32;
using chanbasetest::Step;
using chantest::ChanAddr;
using chantest::ChanFixture;
using chantest::Handle;

// The channel is driven in two ways: notices from the protocol side travel over the bus, while
// requests and commands that the manager would pass on go straight into HandleMsg. After the bus
// has run idle, the tests read what the desktop, media and protocol sides got and compare the
// channel's own fields. The loop flag is the shared state of the first two tests: a peer notice
// sets it, state requests read it, and a local loop command leaves it alone. The address tests
// check which slots of the media commands are filled and which stay empty.
const mt::TNetAddr kEmpty;

// A request of the diagnose interface as it reaches the channel (the
// manager hands it on): a session and a route.
CMtMsg StateRequest(const char* name) {
  CMtMsg req;
  req.SetMsgId(name);
  req.SetSessionId("1234*0");
  // The answer must carry these hops back; the test compares them with WithPath.
  req.SetReqPath({"hop-a", "hop-b"});
  return req;
}

// The channel is never connected here, so an idle channel must answer too. Audio and video use
// different request and answer names but report the same flag.
TEST(ChanBaseLoop, StateRequestsAnswerTheLoopOfTheChannelOnTheRequestsRoute) {
  struct Row {
    const char* name;
    uint32_t type;
    const char* request;
    const char* answer;
  };
  const Row rows[] = {
      {"video", mt::emChanSendVideo, ev::Ev_MT_BLL_GetRemoteLoopState_Req, ev::Ev_MT_BLL_GetRemoteLoopState_Rsp},
      {"audio", mt::emChanSendAudio, ev::Ev_MT_BLL_GetAudRmtLoopState_Req, ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BaseFixture f;
    CMtChan& chan = ChanFixture::Chan(row.type, 0);
    // Taken from the channel because Init derives it from the type; the answers and notices open
    // with it.
    const int32_t comp = static_cast<int32_t>(chan.m_tcompType);

    // Before any loop notice: off.
    CMtMsg req = StateRequest(row.request);
    EXPECT_EQ(chan.HandleMsg(&req, 0, 0), 1u);
    f.Bus().RunUntilIdle();
    // Three bodies: codec component, index and the loop flag.
    f.Ui().Expect(row.answer).WithPath({"hop-a", "hop-b"}).With(S32(comp)).With(S32(0)).With(Bool(false))
        .WithBodyCount(3);
    f.ExpectNothingElse();

    // The protocol side reports the loop on: desktop and media side learn it.
    f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_RemoteLoop_Ntf, Handle(row.type, 0, 7), Bool(true)));
    f.Bus().RunUntilIdle();
    ExpectSteps(f.Ui(), comp, 0, {{ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf, {B(Bool(true))}}});
    ExpectSteps(f.Media(), comp, 0, {{ev::Ev_MT_Codec_RemoteLoop_Ntf, {B(Bool(true))}}});
    f.ExpectNothingElse();
    EXPECT_EQ(chan.m_bRemoteLoop, 1u);

    // Same request as before the notice; only the last body of the answer differs, now true.
    CMtMsg again = StateRequest(row.request);
    (void)chan.HandleMsg(&again, 0, 0);
    f.Bus().RunUntilIdle();
    f.Ui().Expect(row.answer).WithPath({"hop-a", "hop-b"}).With(S32(comp)).With(S32(0)).With(Bool(true));
  }
}

TEST(ChanBaseLoop, TheLoopCommandGoesToTheProtocolSideWithTheChannelsHandle) {
  BaseFixture f;
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  f.ClearAll();
  CMtChan& chan = ChanFixture::Chan(mt::emChanSendAudio, 0);
  CMtMsg cmd = svctest::Msg(ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, Bool(true));
  EXPECT_EQ(chan.HandleMsg(&cmd, 0, 0), 1u);
  f.Bus().RunUntilIdle();
  // The 7 in the handle is the channel number given to Connect above, so the command depends on
  // the connection.
  f.Pa().Expect(ev::Ev_Mtpa_RemoteLoop_Cmd)
      .WithUserData("mtpa*0*0")
      .With(Handle(mt::emChanSendAudio, 0, 7))
      .With(Bool(true))
      .WithBodyCount(2);
  f.ExpectNothingElse();
  EXPECT_EQ(chan.m_bRemoteLoop, 0u) << "the flag follows the peer's notice only";

  // Without the flag body the command still counts as handled, returning 1, but no loop command
  // may go out.
  CMtMsg empty = svctest::Msg(ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd);
  EXPECT_EQ(chan.HandleMsg(&empty, 0, 0), 1u);
  f.ExpectNothingElse();
}

TEST(ChanBaseLoop, AddressCommandsFillTheReceivingPairOfTheNatCommand) {
  // Ports other than the defaults, so the expected 52000 and 52001 can only come from the command
  // and not from a default address.
  const mt::TMtChanAddr a = ChanAddr(52000, 30000);
  struct Row {
    const char* name;
    uint32_t type;
    const char* command;
    std::vector<Step> media;
  };
  // After the flag, the NAT command has four slots: local RTP, local RTCP, peer RTP, peer RTCP. A
  // send channel fills the two RTCP slots, a receive channel the two RTP slots, and the others
  // hold empty addresses.
  const std::vector<Row> rows = {
      {"send channel: peer RTP to send to, RTCP pair to receive on", mt::emChanSendAudio,
       ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd,
       {{ev::Ev_MT_CodecSetChanSndAddr_Cmd, {B(Local(52000)), B(Local(52001)), B(a.peer_rtp()), B(kEmpty)}},
        {ev::Ev_MT_CodecIsNatTraversal_Cmd,
         {B(Bool(false)), B(kEmpty), B(Local(52001)), B(kEmpty), B(a.peer_rtcp())}}}},
      {"receive channel: peer RTCP to report to, RTP pair to receive on", mt::emChanRecvAudio,
       ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd,
       {{ev::Ev_MT_CodecSetChanRcvAddr_Cmd, {B(Local(52000)), B(Local(52001)), B(kEmpty), B(a.peer_rtcp())}},
        {ev::Ev_MT_CodecIsNatTraversal_Cmd,
         {B(Bool(false)), B(Local(52000)), B(kEmpty), B(a.peer_rtp()), B(kEmpty)}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BaseFixture f;
    CMtChan& chan = ChanFixture::Chan(row.type, 0);
    // The command opens with channel type and index, whereas the media side's messages open with
    // codec component and index.
    CMtMsg cmd = svctest::Msg(row.command, S32(static_cast<int32_t>(row.type)), S32(0), a.local_rtp(), a.local_rtcp(),
                              a.peer_rtp(), a.peer_rtcp());
    EXPECT_EQ(chan.HandleMsg(&cmd, 0, 0), 1u);  // as the manager hands it on
    f.Bus().RunUntilIdle();
    ExpectSteps(f.Media(), static_cast<int32_t>(chan.m_tcompType), 0, row.media);
    f.ExpectNothingElse();
    // The channel keeps all four addresses as they came, although the media side is given only
    // some of them.
    EXPECT_EQ(chan.m_tChanAddr.SerializeAsString(), a.SerializeAsString());

    // One address short: nothing changes.
    CMtMsg shorter = svctest::Msg(row.command, S32(static_cast<int32_t>(row.type)), S32(0), a.local_rtp(),
                                  a.local_rtcp(), a.peer_rtp());
    (void)chan.HandleMsg(&shorter, 0, 0);
    f.ExpectNothingElse();
  }
}

TEST(ChanBaseLoop, NatTraversalMarksTheChannelAndItsAudioParameter) {
  BaseFixture f;
  const mt::TMtChanAddr a = ChanAddr();
  f.Connect(mt::emChanRecvAudio, 0, 8, a, AudioParam({Aud(mt::emAG711u, 0)}));
  f.ClearAll();
  // The notice carries a handle and no addresses; the ones in the media command are those stored
  // when the channel connected.
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_SetNatTraversal_Cmd, Handle(mt::emChanRecvAudio, 0, 8)));
  f.Bus().RunUntilIdle();
  // The same layout for a receive channel as for a send channel.
  ExpectSteps(f.Media(), mt::emAudMainDecoder, 0,
              {{ev::Ev_MT_CodecIsNatTraversal_Cmd,
                {B(Bool(true)), B(kEmpty), B(Local(60001)), B(kEmpty), B(a.peer_rtcp())}}});
  f.ExpectNothingElse();
  auto& chan = ChanFixture::Chan<CMtAudChan>(mt::emChanRecvAudio, 0);
  // Two marks must be set together: the channel's own flag and the one inside its current audio
  // parameter.
  EXPECT_EQ(chan.m_bNatTraversal, 1u);
  EXPECT_TRUE(chan.m_tCurAudChanParam.is_nat_traversal());
}

}  // namespace chanbaseloop
