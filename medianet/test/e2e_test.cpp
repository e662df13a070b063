// The library end to end, the way an application uses it: pairs of handles
// over 127.0.0.1 through the seeded lossy relay, driven only through the
// public handle API (and the binding where a case says so). Each case is a
// row of one table, runs in a process of its own, is bounded in time, and
// prints one line of its figures ("[e2e <case>] ...") so that a failure
// says what fell short. Each case lives in e2e_case_<name>.h.

#include <gtest/gtest.h>

#include "core/mnet_entry.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/transport/mnet_transport.h"
#include "test/e2e_case_audio.h"
#include "test/e2e_case_avsync.h"
#include "test/e2e_case_bandwidth.h"
#include "test/e2e_case_binding.h"
#include "test/e2e_case_bwtest.h"
#include "test/e2e_case_legacy.h"
#include "test/e2e_case_srtp.h"
#include "test/e2e_case_video.h"
#include "test/e2e_kit.h"

namespace e2e_test {

struct Case {
  const char* name;
  void (*run)();
};

const Case kCases[] = {
    {"VideoWithNackAndFecThroughLoss", RunVideoCase},
    {"BandwidthEstimateFollowsLoss", RunBandwidthCase},
    {"AudioThroughJitterAndLoss", RunAudioCase},
    {"LegacyFramesWithFecAndResend", RunLegacyCase},
    {"AudioVideoSyncThroughSkew", RunAvSyncCase},
    {"VideoThroughTheBinding", RunBindingCase},
    {"BandwidthTestAgainstThrottledServer", RunBandwidthTestCase},
    {"VideoWithSrtpThroughBitFlips", RunSrtpCase},
};

// The cases read the library's log lines as well as its file: the
// library's start opens the log only on its first call in the process, so a
// case after tests that stopped it opens it again (in its default folder, as
// the first start in a fresh process does).
template <class Param>
class LibraryLogTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    if (!mnet_log_inited()) ASSERT_EQ(mnet_log_init(), 0);
  }
  static void TearDownTestSuite() {
    mnet_log_uninit();
    webrtc_wrapper_fini();
  }
};

class E2e : public LibraryLogTest<Case> {};

TEST_P(E2e, Case) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Library, E2e, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The sender's send system calls per frame through the lossy relay. What
// skips the send queue (the repair packets a frame's blocks close, the
// resends answering a NACK) leaves in the batches of the call that made it:
// one call for a frame's repairs, one for the resends a NACK asks for,
// beside the queue's own drains (the send task's 10 ms round: about two
// calls a frame here). Sent one call a datagram, each repair and each
// resend was a call of its own: 7 to 8 calls a frame in these cases.
struct SendCallCase {
  const char* name;
  u32 fec_overhead;  // repairs per 100 packets; 0: no ALFEC
  double loss;       // the share of A's datagrams the relay drops, in bursts of at most two
  double most_calls_per_frame;
};

class E2eSendCalls : public LibraryLogTest<SendCallCase> {};

// A's RTP transport statistics (its RTCP channel shares the port).
transport_statis_t SenderTransportStatis(MNET_HANDLE tx) {
  transport_statis_t st{};
  mnet_entry_t* e = mnet_get_entry(tx);
  if (e == nullptr) return st;
  mnet_transport_t* t = e->send_rtp_channel ? mnet_core_channel_of(e->send_rtp_channel)->transport : nullptr;
  if (t != nullptr) {
    EXPECT_EQ(transport_get_recv_statis(t, &st), 0);
  }
  mnet_put_entry(e);
  return st;
}

TEST_P(E2eSendCalls, DatagramsBesideTheQueueLeaveInTheBatchesOfTheirCall) {
  const SendCallCase& c = GetParam();
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(1280, 720, 120, 30);
  ASSERT_EQ(stream.size(), 120u) << "x264 is needed";
  Pair p(20270104);
  ASSERT_NO_FATAL_FAILURE(p.Build(106, 128));
  if (c.loss > 0) {
    relay_ns::Impairment imp = BurstLoss();
    imp.loss = c.loss;
    p.relay.Configure(relay_ns::kAtoB, imp);
  }
  ASSERT_EQ(mnet_set_send_nack(p.tx, TRUE, 0), 0);
  ASSERT_EQ(mnet_set_recv_nack(p.rx, TRUE, 0), 0);
  if (c.fec_overhead > 0) {
    mnet_alfec_param_t fec{0, 5, c.fec_overhead, 0, 100, 1};
    ASSERT_EQ(mnet_set_send_fec(p.tx, &fec), 0);
    ASSERT_EQ(mnet_enable_send_fec(p.tx, TRUE), 0);
    ASSERT_EQ(mnet_enable_recv_fec(p.rx, TRUE), 0);
  }
  ASSERT_NO_FATAL_FAILURE(p.Start());

  VideoRun run;
  run.stamp_at_hand_over = true;
  ASSERT_NO_FATAL_FAILURE(run.Send(p, stream, 106, 1280, 720));
  p.WaitFrames(stream.size(), std::chrono::seconds(5));
  const VideoFigures v = compare(p, run, stream);
  const transport_statis_t st = SenderTransportStatis(p.tx);
  u64 repairs = 0;
  {
    std::lock_guard<std::mutex> l(p.resends.m);
    repairs = p.resends.by_pt[124];
  }
  const u64 resent = p.resends.resent.load();
  const double per_frame = static_cast<double>(st.send.calls) / static_cast<double>(stream.size());
  mnet_recv_fec_status_t fs{};
  EXPECT_EQ(_mnet_get_recv_fec_state(p.rx, &fs), 0);
  std::printf("[e2e send calls %s] fec started %u; %zu frames, %zu equal; A sent %llu datagrams in %llu calls (%.1f a frame), "
              "%llu of them repairs, %llu resends\n",
              c.name, fs.started, stream.size(), v.equal, static_cast<unsigned long long>(st.send.pkts),
              static_cast<unsigned long long>(st.send.calls), per_frame, static_cast<unsigned long long>(repairs),
              static_cast<unsigned long long>(resent));
  EXPECT_GE(v.equal * 100, v.sent * 95) << "the stream goes through";
  if (c.fec_overhead > 0) {
    EXPECT_GT(repairs, 4 * stream.size()) << "the case needs several repairs a frame";
  }
  if (c.loss > 0) {
    EXPECT_GT(resent, 0u);
  }
  EXPECT_LE(per_frame, c.most_calls_per_frame);
}

const SendCallCase kSendCallCases[] = {
    {"RepairsOnACleanPath", 15, 0, 4.5},
    {"RepairsAndResendsThroughLoss", 15, 0.035, 5.0},
    {"ResendsThroughHeavierLoss", 0, 0.06, 4.5},
};

INSTANTIATE_TEST_SUITE_P(Library, E2eSendCalls, ::testing::ValuesIn(kSendCallCases),
                         [](const ::testing::TestParamInfo<SendCallCase>& i) { return std::string(i.param.name); });

}  // namespace e2e_test
