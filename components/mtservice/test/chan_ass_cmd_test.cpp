// The second-video channel's commands: the PC and video-source opens and
// closes, the channel-active command, the PC's encoder statistics, and the
// key-frame request of the peer.

#include <gtest/gtest.h>

#include <string>

#include "chan_ass_fixture.h"
#include "mtpbtest/records.h"
#include "structmp.pb.h"

namespace {

using chantest::Addr;
using chantest::ChanAssFixture;
using chantest::ChanFixture;
using chantest::kPcPath;
using chantest::PcRtcp;
using mtpbtest::Bool;
using mtpbtest::U32;

// Takes the address by value, so the caller's copy keeps its port. The refusal cases use it to
// spoil the port alone and leave the rest of a usable address as it was.
mt::TNetAddr WithPort(mt::TNetAddr addr, uint32_t port) {
  addr.set_port(port);
  return addr;
}

// Runs the same PC open once per protocol. The open command to the protocol side is the same in
// both rows, and H.323 has the capability change ahead of it.
TEST(ChanAssCmd, APcOpenTakesTheRtcpAddressSetsLabel20AndAsksTheProtocolSide) {
  struct Case {
    const char* name;
    uint32_t protocol;
    bool changeCap;  // the H.323 capability list goes first
  };
  const Case cases[] = {{"sip", mt::emsip, false}, {"h323", mt::em323, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a(c.protocol);
    a.Command(a.Send(), ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, "pc-session", Bool(true), PcRtcp());
    if (c.changeCap) {
      auto cap = a.Pa().Expect(ev::Ev_Mtpa_ChangeCap_Cmd).WithUserData("mtpa*0*0");
      // An ASSERT leaves the whole test body, not just this row, so a missing capability message
      // also stops the rows after it.
      ASSERT_TRUE(cap.Found());
      const auto* list = cap.Msg().GetBody<mt::TRpMtCap>(0);
      ASSERT_NE(list, nullptr);
      EXPECT_GT(list->mt_cap_size(), 0);
    }
    a.Pa()
        .Expect(ev::Ev_Mtpa_OpenAssStream_Cmd)
        .With(U32(mt::emPcStreamVidLab))
        .WithBodyCount(1)
        .WithUserData("mtpa*0*0");
    a.ExpectNothingElse();
    EXPECT_EQ(a.Send().m_emVidLab, static_cast<uint32_t>(mt::emPcStreamVidLab));
    // Protobuf messages have no equality operator, so the stored address is compared with the sent
    // one through their serialized bytes.
    EXPECT_EQ(a.Send().m_tPcRtcpAddr.SerializeAsString(), PcRtcp().SerializeAsString());
    std::string session;
    a.Send().GetAssSessionId(session);
    EXPECT_EQ(session, "pc-session");
    // The open only sends a request: with no answer from the protocol side in this test, the
    // channel has to stay idle.
    EXPECT_EQ(a.Send().m_emChanState, static_cast<uint32_t>(mt::emChanIdle));
  }
}

// Each row makes the address unusable in one way. A refusal must send nothing and leave both the
// label and the stored RTCP address unset.
TEST(ChanAssCmd, APcOpenWithoutAUsableRtcpAddressIsRefused) {
  mt::TNetAddr v6 = PcRtcp();
  // Only the type changes; the address and port stay those of the accepted open, so the type alone
  // causes the refusal.
  v6.set_ip_type(mt::emIpV6);
  struct Case {
    const char* name;
    bool withAddr;
    mt::TNetAddr addr;
    // False for the open that has no address body: it is dropped without the "refused" line, while
    // a bad address is logged.
    bool logged;
  };
  const Case cases[] = {
      {"no address body", false, {}, false},
      {"address 0", true, Addr("0.0.0.0", 50001), true},
      {"broadcast", true, Addr("255.255.255.255", 50001), true},
      {"multicast", true, Addr("239.1.2.3", 50001), true},
      {"port 0", true, WithPort(PcRtcp(), 0), true},
      {"ipv6", true, v6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a;
    auto errors = a.Errors("chan_ass_refused.log");
    if (c.withAddr) {
      a.Command(a.Send(), ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, "pc-session", Bool(true), c.addr);
    } else {
      a.Command(a.Send(), ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, "pc-session", Bool(true));
    }
    a.ExpectNothingElse();
    EXPECT_EQ(a.Send().m_emVidLab, 0u);
    EXPECT_EQ(a.Send().m_tPcRtcpAddr.ByteSizeLong(), 0u);
    // Comparing the search result with the flag checks both directions: the line must be there for
    // a bad address and must be absent when the body is missing.
    EXPECT_EQ(errors.Text().find("[CMtAssVidChan::OnPcAssStream] refused") != std::string::npos, c.logged)
        << errors.Text();
  }
}

// The first open leaves the channel idle, so the second is accepted and takes over: label 20
// becomes 21 and the session "pc-session" becomes "monitor".
TEST(ChanAssCmd, APcOpenThenAVideoOpenOnTheIdleChannelAsksAgainWithLabel21) {
  ChanAssFixture a;
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, "pc-session", Bool(true), PcRtcp());
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, "monitor", Bool(true));
  a.Pa().Expect(ev::Ev_Mtpa_OpenAssStream_Cmd).With(U32(mt::emPcStreamVidLab));
  a.Pa().Expect(ev::Ev_Mtpa_OpenAssStream_Cmd).With(U32(mt::emVideoStreamVidLab));
  a.ExpectNothingElse();
  EXPECT_EQ(a.Send().m_emVidLab, static_cast<uint32_t>(mt::emVideoStreamVidLab));
  std::string session;
  a.Send().GetAssSessionId(session);
  EXPECT_EQ(session, "monitor");
}

TEST(ChanAssCmd, AVideoOpenOnAConnectedChannelIsRefused) {
  ChanAssFixture a;
  // The state is forced by hand, as no stream is really opened here. It is put back to idle before
  // the fixture goes out of scope, as in the other tests that force it.
  a.Send().m_emChanState = mt::emChanConnected;
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, "monitor", Bool(true));
  a.ExpectNothingElse();
  EXPECT_EQ(a.Send().m_emVidLab, 0u);
  a.Send().m_emChanState = mt::emChanIdle;
}

// Each row breaks one condition only: the idle rows carry the matching label, and the connected
// rows carry a wrong label or none. The logged text therefore shows which check refused the close.
TEST(ChanAssCmd, ClosesOfAnotherLabelOrOnAnIdleChannelAreRefusedAndSendNothing) {
  struct Case {
    const char* name;
    const char* command;
    uint32_t label;
    bool connected;
    const char* logged;
  };
  const char* pcIdle = "[CMtAssVidChan::OnPcAssStream] chan is not connected yet, close failed";
  // The three escaped bytes are the UTF-8 form of a full-width comma. The literal is split after
  // them because a hex escape takes in every hex digit that follows, and the "a" of "and" is one.
  const char* pcLabel =
      "[CMtAssVidChan::OnPcAssStream] not PcStreamVidLab\xEF\xBC\x8C"
      "and return";
  const char* vidIdle = "[CMtAssVidChan::OnVideoAssStream] chan is not connected yet, close failed";
  const char* vidLabel =
      "[CMtAssVidChan::OnVideoAssStream] not VideoStreamVidLab\xEF\xBC\x8C"
      "and return";
  const Case cases[] = {
      {"pc close on idle channel with label 20", ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, mt::emPcStreamVidLab, false,
       pcIdle},
      {"pc close with label 21", ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, mt::emVideoStreamVidLab, true, pcLabel},
      {"pc close with no label", ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, 0, true, pcLabel},
      {"video close on idle channel with label 21", ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mt::emVideoStreamVidLab,
       false, vidIdle},
      {"video close with label 20", ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mt::emPcStreamVidLab, true, vidLabel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a;
    mt::TCodecStatistic stat;
    // One entry is stored beforehand so that a refused close which still cleared the statistics
    // would show up as a size of 0.
    stat.add_ass_vid_enc_static()->set_enc_bitrate(700);
    svctest::WriteKey("emMt_Rt_CodecStatistic", stat);
    a.Send().m_emVidLab = c.label;
    a.Send().m_emChanState = c.connected ? mt::emChanConnected : mt::emChanIdle;
    auto errors = a.Errors("chan_ass_close.log");
    a.Command(a.Send(), c.command, "pc-session", Bool(false));
    a.ExpectNothingElse();
    EXPECT_NE(errors.Text().find(c.logged), std::string::npos) << errors.Text();
    EXPECT_EQ(svctest::ReadKey<mt::TCodecStatistic>("emMt_Rt_CodecStatistic").ass_vid_enc_static_size(), 1)
        << "the statistics stay";
    a.Send().m_emChanState = mt::emChanIdle;
  }
}

TEST(ChanAssCmd, ClosesOfAConnectedChannelOfTheirLabelCloseTheStream) {
  struct Case {
    const char* name;
    const char* command;
    uint32_t label;
    bool videoFlag;         // the close carries TBOOL32 true
    bool clearsStatistics;  // the PC's encoder statistics go
  };
  const Case cases[] = {
      {"pc close", ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, mt::emPcStreamVidLab, false, true},
      {"video close", ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, mt::emVideoStreamVidLab, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a;
    mt::TCodecStatistic stat;
    stat.add_ass_vid_enc_static()->set_enc_bitrate(700);
    // A main encoder entry next to the assistant one shows that the PC close empties just the
    // assistant list.
    stat.add_main_vid_enc_static()->set_enc_bitrate(900);
    // Written again for each row, because the PC close removes the assistant entry that the video
    // row expects to find.
    svctest::WriteKey("emMt_Rt_CodecStatistic", stat);
    a.Send().m_emVidLab = c.label;
    a.Send().m_emChanState = mt::emChanConnected;
    // A non-zero channel number makes the handle check meaningful: 77 set here must come back in
    // the close command.
    a.Send().GetConfHandler()->set_chan(77);
    a.Command(a.Send(), c.command, "pc-session", Bool(false));
    auto close = a.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(chantest::Handle(mt::emChanSendAssVideo, 0, 77));
    // The video close carries the handle and a true flag, two bodies; the PC close carries the
    // handle alone. The body count catches a flag sent with the wrong kind.
    if (c.videoFlag) {
      close.With(Bool(true)).WithBodyCount(2);
    } else {
      close.WithBodyCount(1);
    }
    a.ExpectNothingElse();
    const auto after = svctest::ReadKey<mt::TCodecStatistic>("emMt_Rt_CodecStatistic");
    // Starting from one entry, the PC close leaves 0 and the video close leaves 1.
    EXPECT_EQ(after.ass_vid_enc_static_size(), c.clearsStatistics ? 0 : 1);
    EXPECT_EQ(after.main_vid_enc_static_size(), 1) << "the other statistics stay";
    a.Send().m_emChanState = mt::emChanIdle;
  }
}

TEST(ChanAssCmd, TwoPcStatisticsLeaveOneElementEqualToTheSecondAsTheAssistantEncoder) {
  ChanAssFixture a;
  mt::TVidEncStatistic first;
  // The type here and the encoder id of the second report differ from what is stored: the channel
  // overwrites both, whatever the PC sends.
  first.set_type(mt::emVidMainEncoder);
  first.set_enc_bitrate(512);
  first.set_frame_rate(15);
  mt::TVidEncStatistic second;
  second.set_vid_enc_id(mt::em2nd);
  second.set_enc_bitrate(1024);
  second.set_vid_width(1920);
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, "pc-session", first);
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, "pc-session", second);
  const auto stat = svctest::ReadKey<mt::TCodecStatistic>("emMt_Rt_CodecStatistic");
  ASSERT_EQ(stat.ass_vid_enc_static_size(), 1);
  mt::TVidEncStatistic expected = second;
  expected.set_type(mt::emVidAssEncoder);
  expected.set_vid_enc_id(mt::em1st);
  // The second report replaces the first instead of merging with it. It sets no frame rate, so the
  // 15 of the first would make the bytes differ if it survived.
  EXPECT_EQ(stat.ass_vid_enc_static(0).SerializeAsString(), expected.SerializeAsString());
  // A report of another record type changes nothing.
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, "pc-session", U32(1));
  // The bytes are compared with the snapshot taken after the second report, so a change to any
  // field would be noticed, not only a change in the number of entries.
  EXPECT_EQ(svctest::ReadKey<mt::TCodecStatistic>("emMt_Rt_CodecStatistic").SerializeAsString(),
            stat.SerializeAsString());
  a.ExpectNothingElse();
}

TEST(ChanAssCmd, TheChannelActiveCommandGoesToTheProtocolSideWithTheHandle) {
  ChanAssFixture a;
  a.Recv().GetConfHandler()->set_chan(31);
  // Both values go through the same channel in turn, so switching off is passed on just like
  // switching on, each time with channel number 31 in the handle.
  for (bool active : {true, false}) {
    a.Command(a.Recv(), ev::Ev_MT_BLL_Conf_ChanActive_Cmd, "", Bool(active));
    a.Pa()
        .Expect(ev::Ev_Mtpa_ChanActive_Cmd)
        .With(chantest::Handle(mt::emChanRecvAssVideo, 0, 31))
        .With(Bool(active))
        .WithUserData("mtpa*0*0");
  }
  a.ExpectNothingElse();
}

// The request reaches the PC only if the channel sends, is connected and has the PC label. Each of
// the last three rows fails exactly one of these.
TEST(ChanAssCmd, APeerKeyFrameRequestOfAPcStreamGoesToThePcAlongItsRoute) {
  struct Case {
    const char* name;
    uint32_t type;
    uint32_t label;
    bool connected;
    bool toPc;
  };
  const Case cases[] = {
      {"send, pc stream", mt::emChanSendAssVideo, mt::emPcStreamVidLab, true, true},
      {"send idle", mt::emChanSendAssVideo, mt::emPcStreamVidLab, false, false},
      {"send without label", mt::emChanSendAssVideo, 0, true, false},
      {"receive", mt::emChanRecvAssVideo, mt::emPcStreamVidLab, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a;
    // Looked up by type instead of through Send() or Recv(), so one loop body serves both
    // directions.
    auto& chan = ChanFixture::Chan<CMtAssVidChan>(c.type, 0);
    chan.m_emVidLab = c.label;
    chan.m_emChanState = c.connected ? mt::emChanConnected : mt::emChanIdle;
    a.Command(chan, ev::Ev_Mtpa_IFrame_Request_Ntf, "", chantest::Handle(c.type, 0, 0));
    // The notification has no body; the path is what brings it to the PC. In the other rows
    // nothing may be sent at all.
    if (c.toPc) a.Pc().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf).WithPath(kPcPath).WithBodyCount(0);
    a.ExpectNothingElse();
    chan.m_emChanState = mt::emChanIdle;
  }
}

}  // namespace
