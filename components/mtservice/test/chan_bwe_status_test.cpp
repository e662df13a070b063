// The media side's bandwidth estimates: the 5 s poll goes on for as long as
// the answers come and the peer takes bitrate changes; the estimates of the
// counted encoders must agree before the send bitrates follow them, second
// video first.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "chan_fixture.h"
#include "conf/mtchanmgr.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace chanbwestatus {

using namespace std::chrono_literals;
using chantest::ChanFixture;
using mtpbtest::U32;

// A message of that name waits at the peer.
bool Has(const mtbustest::FakePeer& peer, const std::string& name) {
  const auto pending = peer.PendingNames();
  return std::find(pending.begin(), pending.end(), name) != pending.end();
}

struct Receiver {
  uint32_t qwid;
  uint32_t bitrate;
  bool enable = true;
};

mt::TVidBweStatus Status(uint32_t component, uint32_t encoder, std::vector<Receiver> receivers) {
  mt::TVidBweStatus status;
  status.set_type(static_cast<mt::EmCodecComponent>(component));
  status.set_vid_enc_id(static_cast<mt::EmCodecComponentIndex>(encoder));
  for (const Receiver& r : receivers) {
    mt::TMtBweReceiver* receiver = status.add_receiver();
    receiver->set_qwid(r.qwid);
    receiver->set_bitrate(r.bitrate);
    receiver->set_is_enable(r.enable);
    receiver->set_ssrc(0x1000 + r.qwid);
  }
  return status;
}
mt::TVidBweStatus Main(std::vector<Receiver> receivers) { return Status(mt::emVidMainEncoder, 0, std::move(receivers)); }
mt::TVidBweStatus Ass(std::vector<Receiver> receivers) { return Status(mt::emVidAssEncoder, 0, std::move(receivers)); }

// A connected call whose first estimate poll (started by the call) has
// gone; the poll runs again only when a report restarts it.
class BweCall {
 public:
  BweCall() {
    f_.InCall(mt::emsip);
    f_.Media().Subscribe({ev::Ev_MT_CodecGetBweStatus_Cmd, ev::Ev_MT_CodecSetBitrate_Cmd});
    EXPECT_TRUE(callouttest::AdvanceUntilArrived(f_.Bus(), f_.Media(), ev::Ev_MT_CodecGetBweStatus_Cmd, 5200ms))
        << "the call's first poll";
    f_.ClearAll();
    // Both video send channels open at 512 with a share of 50 of 2000 (a
    // share bitrate of 1000) and a peer limit of 2048.
    ChanFixture::Mgr().m_wSndVidAllocBit = 2000;
    for (uint32_t type : {static_cast<uint32_t>(mt::emChanSendVideo), static_cast<uint32_t>(mt::emChanSendAssVideo)}) {
      CMtChan& chan = ChanFixture::Chan(type, 0);
      chan.m_emChanState = mt::emChanConnected;
      chan.m_wCurBitrate = 512;
      chan.m_wPeerBitrate = 2048;
      chan.m_wMedianetBitRate = 1;
      chan.SetVidRation(50);
    }
  }
  ~BweCall() {
    for (uint32_t type : {static_cast<uint32_t>(mt::emChanSendVideo), static_cast<uint32_t>(mt::emChanSendAssVideo)}) {
      ChanFixture::Chan(type, 0).m_emChanState = mt::emChanIdle;
    }
  }

  ChanFixture& F() { return f_; }
  static CMtChan& MainChan() { return ChanFixture::Chan(mt::emChanSendVideo, 0); }
  static CMtChan& AssChan() { return ChanFixture::Chan(mt::emChanSendAssVideo, 0); }

  void Report(const mt::TCodecBweStatus& status) {
    f_.Media().Send(ev::Ev_MT_CodecBweStatus_Ntf, status);
    f_.Bus().RunUntilIdle();
  }
  // The bitrates the media side was told, in order: (component, bitrate).
  std::vector<std::pair<int32_t, uint32_t>> SetBitrates() {
    std::vector<std::pair<int32_t, uint32_t>> got;
    while (Has(f_.Media(), ev::Ev_MT_CodecSetBitrate_Cmd)) {
      auto cmd = f_.Media().Prepone(ev::Ev_MT_CodecSetBitrate_Cmd);
      const auto* component = cmd.Msg().GetBody<mt::TS32>(0);
      const auto* bitrate = cmd.Msg().GetBody<mt::TU16>(2);
      EXPECT_TRUE(component != nullptr && bitrate != nullptr);
      if (component != nullptr && bitrate != nullptr) got.emplace_back(component->value(), bitrate->value());
    }
    return got;
  }
  // Whether the poll was restarted: the next poll comes 5 s after the
  // report, not before.
  bool PollRestarted() {
    f_.Bus().AdvanceBy(4900ms);
    if (Has(f_.Media(), ev::Ev_MT_CodecGetBweStatus_Cmd)) {
      ADD_FAILURE() << "polled before 5 s";
      return true;
    }
    if (!callouttest::AdvanceUntilArrived(f_.Bus(), f_.Media(), ev::Ev_MT_CodecGetBweStatus_Cmd, 400ms)) {
      f_.Bus().AdvanceBy(2000ms);
      EXPECT_FALSE(Has(f_.Media(), ev::Ev_MT_CodecGetBweStatus_Cmd));
      return false;
    }
    f_.Media().Expect(ev::Ev_MT_CodecGetBweStatus_Cmd).WithBodyCount(0);
    return true;
  }

 private:
  ChanFixture f_;
};

using Sets = std::vector<std::pair<int32_t, uint32_t>>;
constexpr int32_t kMainEnc = mt::emVidMainEncoder;
constexpr int32_t kAssEnc = mt::emVidAssEncoder;

TEST(ChanBweStatus, AgreeingEstimatesMoveTheBitratesSecondVideoFirst) {
  struct Row {
    const char* what;
    std::vector<mt::TVidBweStatus> main;
    std::vector<mt::TVidBweStatus> ass;
    uint16_t mainPeer;
    uint16_t assPeer;
    bool restarted;
    Sets sets;           // Ev_MT_CodecSetBitrate_Cmd in order
    uint16_t mainEstimate;  // m_wMedianetBitRate after (1: untouched)
    uint16_t assEstimate;
    std::vector<std::string> logs;
  };
  const Row rows[] = {
      {"directions differ", {Main({{7, 800}})}, {Ass({{7, 300}})}, 2048, 2048, true, {}, 1, 1,
       {"[CMtChanMgr::OnCodecBweStatus_Ntf] bitrate up or down is not same in these Codec stream",
        "[CMtChanMgr::OnCodecBweStatus_Ntf] not adjust"}},
      {"receivers differ", {Main({{7, 800}})}, {Ass({{8, 900}})}, 2048, 2048, true, {}, 1, 1,
       {"[CMtChanMgr::OnCodecBweStatus_Ntf] the reciever qwid is not same in these Codec stream",
        "[CMtChanMgr::OnCodecBweStatus_Ntf] not adjust"}},
      {"both up", {Main({{7, 800}})}, {Ass({{7, 900}})}, 2048, 2048, true, {{kAssEnc, 900}, {kMainEnc, 800}}, 800, 900,
       {}},
      {"both down", {Main({{7, 300}})}, {Ass({{7, 40}})}, 2048, 2048, true, {{kAssEnc, 64}, {kMainEnc, 300}}, 300, 40,
       {}},
      {"an estimate equal to the bitrate counts as up", {Main({{7, 512}})}, {Ass({{7, 900}})}, 2048, 2048, true,
       {{kAssEnc, 900}}, 512, 900, {}},
      {"both up, second video refused: the main one is not reached", {Main({{7, 800}})}, {Ass({{7, 900}})}, 2048, 0,
       true, {}, 1, 900, {"[CMtChanMgr::AdjustVidBitrate] not adjust ass Chan0, peerBitrate or maxBitrate is 0"}},
      {"both up, main refused after second video", {Main({{7, 800}})}, {Ass({{7, 900}})}, 0, 2048, true,
       {{kAssEnc, 900}}, 800, 900, {}},
      {"main peer takes no bitrate changes", {Main({{7, 800, false}})}, {Ass({{7, 900}})}, 2048, 2048, false, {}, 1, 1,
       {"[CMtChanMgr::OnCodecBweStatus_Ntf] peer mainstream not support bitrate adjust"}},
      {"second-video peer takes no bitrate changes", {Main({{7, 800}})}, {Ass({{7, 900, false}})}, 2048, 2048, false,
       {}, 1, 1, {"[CMtChanMgr::OnCodecBweStatus_Ntf] peer ass_stream not support bitrate adjust"}},
      {"nothing counted: two receivers each, every status still applied", {Main({{7, 800}, {8, 100}})},
       {Ass({{9, 900}, {7, 50}})}, 2048, 2048, true, {{kAssEnc, 900}, {kMainEnc, 800}}, 800, 900, {}},
      {"a status of another encoder index is neither counted nor applied",
       {Status(mt::emVidMainEncoder, 1, {{8, 100}}), Main({{7, 800}})}, {Ass({{7, 900}})}, 2048, 2048, true,
       {{kAssEnc, 900}, {kMainEnc, 800}}, 800, 900, {}},
      {"an empty report", {}, {}, 2048, 2048, true, {}, 1, 1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BweCall call;
    svctest::ServiceLogCapture log(call.F().Calls().Fixture().Base() + "/bwe_status.log", log4cplus::INFO_LOG_LEVEL);
    BweCall::MainChan().m_wPeerBitrate = r.mainPeer;
    BweCall::AssChan().m_wPeerBitrate = r.assPeer;
    mt::TCodecBweStatus report;
    for (const auto& s : r.main) *report.add_main_vid_enc_status() = s;
    for (const auto& s : r.ass) *report.add_ass_vid_enc_status() = s;
    call.Report(report);
    log.Stop();
    EXPECT_EQ(call.SetBitrates(), r.sets);
    EXPECT_EQ(BweCall::MainChan().m_wMedianetBitRate, r.mainEstimate);
    EXPECT_EQ(BweCall::AssChan().m_wMedianetBitRate, r.assEstimate);
    const std::string text = log.Text();
    for (const std::string& line : r.logs) EXPECT_NE(text.find(line), std::string::npos) << line;
    if (r.sets.empty()) {
      EXPECT_EQ(text.find("[CMtChan::SetBitrate]"), std::string::npos) << "no bitrate changed";
    }
    EXPECT_EQ(call.PollRestarted(), r.restarted);
  }
}

TEST(ChanBweStatus, WithNoChannelConnectedThePollGoesOn) {
  BweCall call;
  BweCall::MainChan().m_emChanState = mt::emChanIdle;
  BweCall::AssChan().m_emChanState = mt::emChanIdle;
  mt::TCodecBweStatus report;
  // Not counted on an idle channel, so a peer that takes no changes does not stop the poll.
  *report.add_main_vid_enc_status() = Main({{7, 800, false}});
  *report.add_ass_vid_enc_status() = Ass({{8, 100}});
  call.Report(report);
  EXPECT_TRUE(call.SetBitrates().empty());
  EXPECT_EQ(BweCall::MainChan().m_wMedianetBitRate, 1u) << "an idle channel is skipped";
  EXPECT_TRUE(call.PollRestarted());
  // And the next answer restarts it again: the poll runs while answers come.
  call.Report(report);
  EXPECT_TRUE(call.PollRestarted());
  call.Report(report);
  EXPECT_TRUE(call.PollRestarted());
}

TEST(ChanBweStatus, CountedStatusesBeyondTenAreLeftOutOfTheCheck) {
  BweCall call;
  svctest::ServiceLogCapture log(call.F().Calls().Fixture().Base() + "/bwe_ten.log", log4cplus::INFO_LOG_LEVEL);
  mt::TCodecBweStatus report;
  // Ten agreeing statuses of the main encoder, then two that would not agree.
  for (int i = 0; i < 10; ++i) *report.add_main_vid_enc_status() = Main({{7, 800}});
  *report.add_main_vid_enc_status() = Main({{8, 300}});
  *report.add_main_vid_enc_status() = Main({{9, 700}});
  call.Report(report);
  log.Stop();
  // Every status is applied in order: up to 800, down to 300, up to 700.
  EXPECT_EQ(call.SetBitrates(), (Sets{{kMainEnc, 800}, {kMainEnc, 300}, {kMainEnc, 700}}));
  EXPECT_EQ(BweCall::MainChan().m_wMedianetBitRate, 700u);
  EXPECT_EQ(log.Text().find("not adjust"), std::string::npos);
  EXPECT_NE(log.Text().find("2 counted statuses beyond 10 left out of the check"), std::string::npos);
  EXPECT_TRUE(call.PollRestarted());
}

TEST(ChanBweStatus, AReportWithoutItsRecordChangesNothing) {
  BweCall call;
  call.F().Media().Send(ev::Ev_MT_CodecBweStatus_Ntf, U32(1));
  call.F().Bus().RunUntilIdle();
  EXPECT_TRUE(call.SetBitrates().empty());
  EXPECT_FALSE(call.PollRestarted());
}

TEST(ChanBweStatus, ThePollAsksTheMediaSideWithoutABody) {
  BweCall call;
  call.Report(mt::TCodecBweStatus());
  EXPECT_TRUE(call.PollRestarted());
  // The poll alone does not restart itself.
  call.F().Bus().AdvanceBy(6000ms);
  EXPECT_FALSE(Has(call.F().Media(), ev::Ev_MT_CodecGetBweStatus_Cmd));
}

}  // namespace chanbwestatus
