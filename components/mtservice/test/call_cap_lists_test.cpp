// The capability lists of a call: preferences move formats and
// resolutions to the front, audio-only calls lose their video, bitrates are
// capped, SIP main streams get their shares; and the assistant capability
// change sent to the protocol side.

#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtservicetest/service_fixture.h"

namespace callcaplisttest {

using callcoretest::CallObject;
using callcoretest::SameRecord;
using svctest::FromText;
using svctest::WriteKey;

// Entries told apart by the max_bitrate of their first item (A 1, B 2, ...).
const char kA[] = "vid_list { format: emVH263 item { res: emMtCIF max_bitrate: 1 } }";
const char kB[] = "vid_list { format: emVH264 item { res: emMtCIF max_bitrate: 2 } }";
const char kC[] = "vid_list { format: emVH261 item { res: emMtCIF max_bitrate: 3 } }";
const char kD[] = "vid_list { format: emVH264 item { res: emMtCIF max_bitrate: 4 } item { res: emMt4CIF max_bitrate: 4 } }";
const char kDFirst4Cif[] =
    "vid_list { format: emVH264 item { res: emMt4CIF max_bitrate: 4 } item { res: emMtCIF max_bitrate: 4 } }";

std::string Cat(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) out += std::string(p) + " ";
  return out;
}

TEST(CallCapLists, VideoPreferenceReordersOneList) {
  const std::string abcd = Cat({kA, kB, kC, kD});
  const struct {
    const char* name;
    uint32_t protocol;
    std::string list;
    const char* prior;
    std::string want;
  } rows[] = {
      {"preferred format first, order kept, no resolution", mt::em323, abcd,
       "video_format: emVH264 video_res: emMtResAuto", Cat({kB, kD, kA, kC})},
      {"H.264 at 4CIF on H.323: the entry holding it first, its 4CIF item first", mt::em323, abcd,
       "video_format: emVH264 video_res: emMt4CIF", Cat({kDFirst4Cif, kB, kA, kC})},
      {"H.264 at 4CIF on SIP: formats only", mt::emsip, abcd, "video_format: emVH264 video_res: emMt4CIF",
       Cat({kB, kD, kA, kC})},
      {"several items of the resolution: the last found ends first, the entry moved once", mt::em323,
       "vid_list { format: emVH264 item { res: emMt4CIF mpi: 25 } item { res: emMt4CIF mpi: 15 } "
       "item { res: emMtCIF mpi: 25 } item { res: emMtCIF mpi: 15 } }",
       "video_format: emVH264 video_res: emMt4CIF",
       "vid_list { format: emVH264 item { res: emMt4CIF mpi: 15 } item { res: emMt4CIF mpi: 25 } "
       "item { res: emMtCIF mpi: 25 } item { res: emMtCIF mpi: 15 } }"},
      {"H.264 at a resolution no entry holds: formats only", mt::em323, abcd,
       "video_format: emVH264 video_res: emMtHD1080p1920x1080", Cat({kB, kD, kA, kC})},
      {"H.263 at CIF: only the first H.263 entry's first CIF item moves", mt::em323,
       Cat({kC,
            "vid_list { format: emVH263 item { res: emMtQCIF } item { res: emMtCIF mpi: 1 } item { res: emMtCIF mpi: 2 } }",
            "vid_list { format: emVH263 item { res: emMtQCIF } item { res: emMtCIF } }"}),
       "video_format: emVH263 video_res: emMtCIF",
       Cat({"vid_list { format: emVH263 item { res: emMtCIF mpi: 1 } item { res: emMtQCIF } item { res: emMtCIF mpi: 2 } }",
            "vid_list { format: emVH263 item { res: emMtQCIF } item { res: emMtCIF } }", kC})},
      {"a preferred format no entry has: no change", mt::em323, abcd, "video_format: emVH265 video_res: emMtCIF", abcd},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CallObject call;
    call->m_emCallProtocol = r.protocol;
    auto list = FromText<mt::TVidCapList>(r.list);
    call->AdjustVidCapPri(list, FromText<mt::TVidPriorParam>(r.prior));
    EXPECT_TRUE(SameRecord(list, r.want));
  }
}

TEST(CallCapLists, AudioPreference) {
  const struct {
    const char* name;
    const char* list;
    const char* prior;
    const char* want;
  } rows[] = {
      {"AAC-LC with two channels: only that entry moves",
       "aud_list { format: emAG711a } aud_list { format: emAMpegAACLC chnl_num: emCnNum1 } "
       "aud_list { format: emAMpegAACLC chnl_num: emCnNum2 }",
       "audio_format: emAMpegAACLC aac_channel_num: emCnNum2",
       "aud_list { format: emAMpegAACLC chnl_num: emCnNum2 } aud_list { format: emAG711a } "
       "aud_list { format: emAMpegAACLC chnl_num: emCnNum1 }"},
      {"several matches: the last found ends first",
       "aud_list { format: emAG711a pack_time: 1 } aud_list { format: emAG722 } aud_list { format: emAG711a pack_time: 2 }",
       "audio_format: emAG711a",
       "aud_list { format: emAG711a pack_time: 2 } aud_list { format: emAG711a pack_time: 1 } aud_list { format: emAG722 }"},
      {"no match: no change", "aud_list { format: emAG711a } aud_list { format: emAG722 }", "audio_format: emAOpus",
       "aud_list { format: emAG711a } aud_list { format: emAG722 }"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto list = FromText<mt::TAudCapList>(r.list);
    CMtCall::AdjustAudCapPri(list, FromText<mt::TMTAudioPriorCfg>(r.prior));
    EXPECT_TRUE(SameRecord(list, r.want));
  }
}

TEST(CallCapLists, BitrateCap) {
  const char list[] = "vid_list { item { max_bitrate: 512 } item { max_bitrate: 4096 } } vid_list { item { } }";
  const struct {
    const char* name;
    uint32_t vendor;
    uint32_t after5p0;
    const char* want;
  } rows[] = {
      {"another make: the smaller", 4, 0,
       "vid_list { item { max_bitrate: 512 } item { max_bitrate: 1024 } } vid_list { item { max_bitrate: 0 } }"},
      {"own make, new stack: the smaller", 2, 1,
       "vid_list { item { max_bitrate: 512 } item { max_bitrate: 1024 } } vid_list { item { max_bitrate: 0 } }"},
      {"own make, old stack: the call's rate, even above the document", 2, 0,
       "vid_list { item { max_bitrate: 1024 } item { max_bitrate: 1024 } } vid_list { item { max_bitrate: 1024 } }"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CallObject call;
    call->m_dwPeerVendorId = r.vendor;
    call->m_bPeerStackAfter5p0 = r.after5p0;
    auto caps = FromText<mt::TVidCapList>(list);
    call->LimitVidCapBitrate(caps, 1024);
    EXPECT_TRUE(SameRecord(caps, r.want));
  }
}

// Preferences in the data store.
class CallCapListsStore : public ::testing::Test {
 protected:
  template <class T>
  void Set(const char* key, const std::string& text) {
    WriteKey(key, FromText<T>(text));
  }
  mtservicetest::ServiceFixture fx_;
};

const char kSet[] =
    "send_cap { main_aud_send_cap { aud_list { format: emAG711a } aud_list { format: emAG722 } } "
    "main_aud_send_cap { aud_list { format: emAG711a } aud_list { format: emAG722 } } "
    "main_vid_send_cap { vid_list { format: emVH263 item { max_bitrate: 8192 } } vid_list { format: emVH264 item { max_bitrate: 8192 } } } "
    "main_vid_send_cap { vid_list { format: emVH263 item { max_bitrate: 8192 } } vid_list { format: emVH264 item { max_bitrate: 8192 } } } "
    "ass_vid_send_cap { vid_list { format: emVH263 item { max_bitrate: 8192 } } vid_list { format: emVH264 item { max_bitrate: 8192 } } vid_lab: emPcStreamVidLab } } "
    "recv_cap { main_vid_recv_cap { vid_list { format: emVH263 item { max_bitrate: 8192 } } } "
    "main_vid_recv_cap { vid_list { format: emVH263 item { max_bitrate: 8192 } } } "
    "ass_vid_recv_cap { vid_list { format: emVH263 item { max_bitrate: 8192 } } } }";

// H.323: the first main lists follow the preferences, every set is capped
// and numbered; the SIP list is not touched.
TEST_F(CallCapListsStore, H323ListFollowsPreferencesAndRates) {
  Set<mt::TMTMainVideoPriorCfg>("emMt_Cfg_PriVidPrior", "video_prior_param { video_format: emVH264 video_res: emMtResAuto }");
  Set<mt::TMTAudioPriorCfg>("emMt_Cfg_AudioPrior", "audio_format: emAG722");
  CallObject call;
  call->m_tH323CapList = FromText<mt::TRpMtCap>(std::string("mt_cap { vendor: 2 ") + kSet + " } mt_cap { vendor: 4 }");
  call->m_emCallProtocol = mt::em323;
  call->m_wUpBitrate = 1024;
  call->m_wDownBitrate = 512;
  mt::TRpMtCap out;
  call->GetCallCap(out);
  ASSERT_EQ(out.mt_cap_size(), 2);
  const mt::TMtCap& set = out.mt_cap(0);
  EXPECT_EQ(set.send_cap().main_aud_send_cap(0).aud_list(0).format(), mt::emAG722);
  EXPECT_EQ(set.send_cap().main_aud_send_cap(1).aud_list(0).format(), mt::emAG711a) << "only the first list";
  EXPECT_EQ(set.send_cap().main_vid_send_cap(0).vid_list(0).format(), mt::emVH264);
  EXPECT_EQ(set.send_cap().main_vid_send_cap(1).vid_list(0).format(), mt::emVH263) << "only the first list";
  EXPECT_EQ(set.send_cap().main_vid_send_cap(0).vid_list(0).item(0).max_bitrate(), 1024u);
  EXPECT_EQ(set.send_cap().main_vid_send_cap(1).vid_list(0).item(0).max_bitrate(), 8192u) << "only the first list";
  EXPECT_EQ(set.send_cap().ass_vid_send_cap(0).vid_list(0).item(0).max_bitrate(), 1024u);
  EXPECT_EQ(set.send_cap().ass_vid_send_cap(0).vid_list(0).format(), mt::emVH263) << "no assistant preference on H.323";
  EXPECT_EQ(set.recv_cap().main_vid_recv_cap(0).vid_list(0).item(0).max_bitrate(), 512u);
  EXPECT_EQ(set.recv_cap().main_vid_recv_cap(1).vid_list(0).item(0).max_bitrate(), 8192u);
  EXPECT_EQ(set.recv_cap().ass_vid_recv_cap(0).vid_list(0).item(0).max_bitrate(), 512u);
  EXPECT_EQ(set.send_cap().main_vid_send_cap(1).app_chan(), 65538u);
  EXPECT_FALSE(set.send_cap().main_vid_send_cap(0).has_percent());
  EXPECT_TRUE(out.mt_cap(1).has_send_cap());
  EXPECT_EQ(call->m_tCurSipCap.mt_cap(0).send_cap().main_vid_send_cap_size(), 0) << "SIP list not adjusted";
}

// SIP: every main list with its own preference, assistant preferences by
// label, every list capped, shares of two main streams.
TEST_F(CallCapListsStore, SipListFollowsPreferencesAndShares) {
  Set<mt::TMTMainVideoPriorCfg>("emMt_Cfg_PriVidPrior",
                                "video_prior_param { video_format: emVH264 } video_prior_param { video_format: emVH263 }");
  Set<mt::TMTAudioPriorCfg>("emMt_Cfg_AudioPrior", "audio_format: emAG722");
  Set<mt::TVidPriorParam>("emMt_Cfg_PcAssVidPrior", "video_format: emVH264");
  CallObject call;
  call->m_tMainCap = FromText<mt::TMtCap>(kSet);
  call->m_emCallProtocol = mt::emsip;
  call->m_wUpBitrate = 1024;
  call->m_wDownBitrate = 512;
  mt::TRpMtCap out;
  call->GetCallCap(out);
  ASSERT_EQ(out.mt_cap_size(), 1);
  const mt::TMtCap& set = out.mt_cap(0);
  EXPECT_EQ(set.send_cap().main_aud_send_cap(0).aud_list(0).format(), mt::emAG722);
  EXPECT_EQ(set.send_cap().main_vid_send_cap(0).vid_list(0).format(), mt::emVH264) << "preference 0";
  EXPECT_EQ(set.send_cap().main_vid_send_cap(1).vid_list(0).format(), mt::emVH263) << "preference 1";
  EXPECT_EQ(set.send_cap().ass_vid_send_cap(0).vid_list(0).format(), mt::emVH264) << "PC content preference";
  for (const auto& l : set.send_cap().main_vid_send_cap()) EXPECT_EQ(l.vid_list(0).item(0).max_bitrate(), 1024u);
  for (const auto& l : set.recv_cap().main_vid_recv_cap()) EXPECT_EQ(l.vid_list(0).item(0).max_bitrate(), 512u);
  EXPECT_EQ(set.send_cap().main_vid_send_cap(0).percent(), 30u);
  EXPECT_EQ(set.send_cap().main_vid_send_cap(1).percent(), 70u);
  EXPECT_EQ(set.recv_cap().main_vid_recv_cap(0).percent(), 30u);
  EXPECT_EQ(set.recv_cap().main_vid_recv_cap(1).percent(), 70u);
}

TEST_F(CallCapListsStore, SipSharesByStreamCount) {
  const struct {
    int lists;
    std::vector<uint32_t> percents;  // 0: not set
  } rows[] = {{1, {100}}, {2, {30, 70}}, {3, {0, 0, 0}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lists);
    CallObject call;
    for (int i = 0; i < r.lists; ++i) call->m_tMainCap.mutable_send_cap()->add_main_vid_send_cap();
    call->m_emCallProtocol = mt::emsip;
    mt::TRpMtCap out;
    call->GetCallCap(out);
    std::vector<uint32_t> got;
    for (const auto& l : out.mt_cap(0).send_cap().main_vid_send_cap()) got.push_back(l.percent());
    EXPECT_EQ(got, r.percents);
  }
}

TEST_F(CallCapListsStore, AudioOnlyCallOffersNoVideo) {
  for (uint32_t protocol : {static_cast<uint32_t>(mt::em323), static_cast<uint32_t>(mt::emsip)}) {
    SCOPED_TRACE(protocol);
    CallObject call;
    call->m_tH323CapList = FromText<mt::TRpMtCap>(std::string("mt_cap { ") + kSet + " }");
    call->m_tMainCap = FromText<mt::TMtCap>(kSet);
    call->m_emCallProtocol = protocol;
    call->m_bAudioOnly = 1;
    mt::TRpMtCap out;
    call->GetCallCap(out);
    ASSERT_EQ(out.mt_cap_size(), 1);
    const mt::TMtCap& set = out.mt_cap(0);
    EXPECT_EQ(set.send_cap().main_vid_send_cap_size(), 0);
    EXPECT_EQ(set.send_cap().ass_vid_send_cap_size(), 0);
    EXPECT_EQ(set.recv_cap().main_vid_recv_cap_size(), 0);
    EXPECT_EQ(set.recv_cap().ass_vid_recv_cap_size(), 0);
    EXPECT_EQ(set.send_cap().main_aud_send_cap_size(), 2);
  }
}

// Without preferences nothing moves.
TEST_F(CallCapListsStore, NoPreferenceNoReorder) {
  CallObject call;
  call->m_tMainCap = FromText<mt::TMtCap>(kSet);
  call->m_emCallProtocol = mt::emsip;
  call->m_wUpBitrate = call->m_wDownBitrate = 8192;
  mt::TRpMtCap out;
  call->GetCallCap(out);
  EXPECT_EQ(out.mt_cap(0).send_cap().main_aud_send_cap(0).aud_list(0).format(), mt::emAG711a);
  EXPECT_EQ(out.mt_cap(0).send_cap().main_vid_send_cap(0).vid_list(0).format(), mt::emVH263);
  EXPECT_EQ(out.mt_cap(0).send_cap().ass_vid_send_cap(0).vid_list(0).format(), mt::emVH263);
}

// The assistant change goes to the protocol side for H.323 calls only, with
// the whole list; the set of the peer's vendor (else the first) follows the
// assistant preferences.
TEST_F(CallCapListsStore, AssistantChangeReachesTheProtocolSide) {
  Set<mt::TVidPriorParam>("emMt_Cfg_VidAssVidPrior", "video_format: emVH264");
  auto pa = fx_.Bus().Fake("mtpa");
  pa.Subscribe({ev::Ev_Mtpa_ChangeCap_Cmd});
  const std::string ass =
      "ass_vid_send_cap { vid_list { format: emVH263 } vid_list { format: emVH264 } vid_lab: emVideoStreamVidLab }";
  const std::string assAdjusted =
      "ass_vid_send_cap { vid_list { format: emVH264 } vid_list { format: emVH263 } vid_lab: emVideoStreamVidLab }";
  const struct {
    const char* name;
    uint32_t protocol;
    uint32_t peerVendor;
    std::string list;
    std::string sent;  // "" nothing sent
  } rows[] = {
      {"SIP: nothing sent", mt::emsip, 4, "mt_cap { vendor: 4 send_cap { " + ass + " } }", ""},
      {"H.323 without sets: nothing sent", mt::em323, 4, "", ""},
      {"the peer's vendor set is adjusted", mt::em323, 4,
       "mt_cap { vendor: 2 send_cap { " + ass + " } } mt_cap { vendor: 4 send_cap { " + ass + " } }",
       "mt_cap { vendor: 2 send_cap { " + ass + " } } mt_cap { vendor: 4 send_cap { " + assAdjusted +
           " } recv_cap { } }"},
      {"no set of the peer's vendor: the first is adjusted, all are sent", mt::em323, 9,
       "mt_cap { vendor: 2 send_cap { " + ass + " } } mt_cap { vendor: 4 }",
       "mt_cap { vendor: 2 send_cap { " + assAdjusted + " } recv_cap { } } mt_cap { vendor: 4 }"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CallObject call;
    call->m_emCallProtocol = r.protocol;
    call->m_dwPeerVendorId = r.peerVendor;
    call->m_tCurH323Cap = FromText<mt::TRpMtCap>(r.list);
    call->ModifyAssCapAndSendTopa();
    fx_.Bus().RunUntilIdle();
    if (r.sent.empty()) {
      pa.ExpectNothingElse();
      continue;
    }
    const auto want = FromText<mt::TRpMtCap>(r.sent);
    pa.Expect(ev::Ev_Mtpa_ChangeCap_Cmd).With(want).WithBodyCount(1).WithUserData("mtpa*0*0");
    EXPECT_TRUE(SameRecord(call->m_tCurH323Cap, want)) << "the change stays in the call's list";
  }
}

}  // namespace callcaplisttest
