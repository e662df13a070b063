// Statistics and QoE: the record's period arithmetic (bases at the first
// refresh, rates over the period, the key-frame request flag, rebuffers,
// first-packet latency, reset), the period setting, and the handle
// operations on a real receive handle of the library (QoE off gives -2,
// unknown API types change nothing, refreshes follow the period on a driven
// clock).

#include <gtest/gtest.h>

#include <cstring>

#include "core/mnet_api.h"
#include "qoe/mnet_qoe.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/transport/mnet_transport.h"
#include "transport_test_util.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace mntask_qoe_test {

// Each test keeps one of these across refreshes, so a field that is not set again carries its old
// value into the next one.
struct Inputs {
  mnet_qoe_media_in_t media{};
  packetizer_cfg_t cfg{};
  mnet_pktz_statis_t data{};
  mnet_network_status_t net{};
};

// The time goes in last, and only through the pull time; the two statistics calls are not given
// it. A failed ASSERT here leaves this helper only, and the calling test runs on.
void Refresh(mnet_qoe_t* q, const Inputs& in, u64 now) {
  ASSERT_EQ(qoe_update_media_stat(q, &in.media), MNET_OK);
  ASSERT_EQ(qoe_update_packetizer_stat(q, &in.cfg, &in.data, &in.net), MNET_OK);
  ASSERT_EQ(qoe_update_last_pull_us(q, now), MNET_OK);
}

TEST(MntaskQoeRecord, FirstRefreshSetsBasesThenRatesOverThePeriod) {
  // Zero selects the default of 20 s. The expected rates below are worked out for that length, so
  // another period left set in the process would not fit them.
  mnet_set_qoe_period_ms(0);
  ASSERT_EQ(mnet_qoe_period_ms(), 20000u);
  mnet_qoe_t* q = qoe_create();
  ASSERT_NE(q, nullptr);
  Inputs in;
  in.media = {100, 500000, 2, 0};
  in.cfg.kf_req_total = 4;
  in.cfg.kf_req_ratelimit = 1;
  in.data.count = 1000;
  in.net.cum_lost = 10;
  in.net.rtt = 40;
  in.net.loss = 3;
  Refresh(q, in, 1000000);
  EXPECT_EQ(q->bps, 0u) << "the first refresh only sets the bases";
  EXPECT_EQ(q->fps, 0u);
  EXPECT_EQ(q->byte_base, 500000u);
  EXPECT_EQ(q->pkt_base, 1000u);
  EXPECT_EQ(q->rtt, 40u);
  EXPECT_EQ(q->fraction_lost, 3);

  // The first eight columns are running totals fed in, the last five the expected results. Row one
  // against the bases: (3000000 - 500000) * 8 / 20 = 1000000 bps, (600 - 100) / 20 = 25 fps, 5 - 2
  // = 3 rebuffers, 10 - 4 = 6 key-frame requests, (3000 - 1000) / 20 = 100 packets per second, 15
  // - 10 = 5 lost. Row two repeats the totals, so its differences are zero apart from the
  // held-back requests, 50 - 31 = 19.
  struct Case {
    u64 bytes, frames;
    u32 errors, kf_total, kf_limited, packets, lost, first_kf;
    u32 bps, fps, rebuffer, kf_flag, kf_count, pps, loss;
  };
  // Each row is the state 20 s after the previous one.
  const Case rows[] = {
      // 2,500,000 bytes, 500 frames, 30 requests held back: flag 1.
      {3000000, 600, 5, 10, 31, 3000, 15, 250, 1000000, 25, 3, 1, 6, 100, 5},
      // 19 requests held back in a period: flag 0.
      {3000000, 600, 5, 10, 50, 3000, 15, 300, 0, 0, 0, 0, 0, 0, 0},
  };
  u64 now = 1000000;
  for (const Case& c : rows) {
    now += 20000000;
    in.media = {c.frames, c.bytes, c.errors, c.first_kf};
    in.cfg.kf_req_total = c.kf_total;
    in.cfg.kf_req_ratelimit = c.kf_limited;
    in.data.count = c.packets;
    in.net.cum_lost = c.lost;
    Refresh(q, in, now);
    EXPECT_EQ(q->bps, c.bps);
    EXPECT_EQ(q->fps, c.fps);
    EXPECT_EQ(q->rebuffer, c.rebuffer);
    EXPECT_EQ(q->kf_req_flag, c.kf_flag);
    EXPECT_EQ(q->kf_req_count, c.kf_count);
    EXPECT_EQ(q->pps, c.pps);
    EXPECT_EQ(q->loss_count, c.loss);
    // The second row feeds 300, yet the 250 of the first row has to stay.
    EXPECT_EQ(q->first_keyframe_ms, 250u) << "taken once";
  }
  // A media reset makes the error counter go back: no rebuffers counted.
  now += 20000000;
  // The base is 5 by now, so an unsigned 1 - 5 would wrap to a huge count. The expected result is
  // zero, with the base moved down to 1.
  in.media.errors = 1;
  Refresh(q, in, now);
  EXPECT_EQ(q->rebuffer, 0u);
  EXPECT_EQ(q->error_base, 1u);

  // Reset clears the figures and the pull time, keeps the call counters.
  mnet_statis_t calls{2, 3, 1};
  ASSERT_EQ(qoe_update_entry_stat(q, &calls), MNET_OK);
  ASSERT_EQ(qoe_reset(q), MNET_OK);
  mnet_qoe_status st{};
  ASSERT_EQ(qoe_get_recv_stat(q, &st), MNET_OK);
  EXPECT_EQ(st.create, 2u);
  EXPECT_EQ(st.start, 3u);
  EXPECT_EQ(st.reset, 1u);
  EXPECT_EQ(st.bps, 0u);
  EXPECT_EQ(st.byte_base, 0u);
  EXPECT_EQ(st.first_keyframe_ms, 0u);
  EXPECT_EQ(st.rtt, 0u);
  // Starts nonzero so that the zero checked below must have been written by the call.
  u64 pull = 1;
  ASSERT_EQ(qoe_get_last_pull_us(q, &pull), MNET_OK);
  EXPECT_EQ(pull, 0u);
  // A new record holds no references, so one up and one down reaches zero and frees it; q must not
  // be used afterwards.
  EXPECT_EQ(qoe_ref(q, 1), 1);
  EXPECT_EQ(qoe_ref(q, -1), 0);  // destroyed at zero
}

TEST(MntaskQoeRecord, FirstPacketLatencyAndNullArguments) {
  mnet_qoe_t* q = qoe_create();
  transport_statis_t ts{};
  ASSERT_EQ(qoe_update_transport_stat(q, &ts), MNET_OK);
  EXPECT_EQ(q->first_pkt_ms, 0u) << "not known yet";
  // Timestamps are in microseconds, the result in milliseconds: (1250000 - 1000000) / 1000 = 250.
  // The later 9000000 would give 8000 if it were taken.
  ts.recv_start_ts = 1000000;
  ts.first_pkt_ts = 1250000;
  ASSERT_EQ(qoe_update_transport_stat(q, &ts), MNET_OK);
  EXPECT_EQ(q->first_pkt_ms, 250u);
  ts.first_pkt_ts = 9000000;
  qoe_update_transport_stat(q, &ts);
  EXPECT_EQ(q->first_pkt_ms, 250u) << "set once";
  EXPECT_EQ(qoe_update_transport_stat(nullptr, &ts), MNET_EINVAL);
  EXPECT_EQ(qoe_update_media_stat(q, nullptr), MNET_EINVAL);
  EXPECT_EQ(qoe_get_recv_stat(nullptr, nullptr), MNET_EINVAL);
  EXPECT_EQ(qoe_reset(nullptr), MNET_EINVAL);
  EXPECT_EQ(qoe_dump_instance(nullptr), MNET_EINVAL);
  EXPECT_EQ(qoe_update_nadp_stat(q, nullptr), MNET_EINVAL);
  // No reference was taken in this test, so the record is destroyed directly.
  qoe_destroy(q);
}

TEST(MntaskQoeRecord, PeriodSetting) {
  // The period is shared by the whole process; the last row puts the default back after 60 s.
  const struct {
    u32 seconds, ms;
  } cases[] = {{0, 20000}, {5, 5000}, {60, 60000}, {0, 20000}};
  for (const auto& c : cases) {
    EXPECT_EQ(mnpq_interval(c.seconds), MNET_OK);
    EXPECT_EQ(mnet_qoe_period_ms(), c.ms);
  }
}

// ---- on a real receive handle --------------------------------------------------------

std::atomic<u64> g_now{0};
// The clock is atomic because whichever thread asks the library for the time may read it.
u64 Now() { return g_now.load(); }

// The environment variable is a member, so it is set before SetUp calls mnet_init. The handle
// starts at -1, which lets TearDown skip the destroy when SetUp stopped early.
class MntaskQoeHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    mnet_set_log_dir(dir_.path().c_str());
    ASSERT_EQ(mnet_init(), MNET_OK);
    h_ = mnet_create_rt_instance(MNET_PTYPE_NONE, 106);
    ASSERT_GT(h_, 0);
    ASSERT_EQ(mnet_set_netparam(h_, MNET_CHANNEL_RECV_RTP, MNET_NETPARAM_UDP), MNET_OK);
    mnet_netaddr_t local = transport_test_util::Addr("127.0.0.1", 0);
    ASSERT_EQ(mnet_set_entry_addr(h_, MNET_CHANNEL_RECV_RTP, &local, nullptr, nullptr, 0, 0), MNET_OK);
  }
  void TearDown() override {
    // Done here so that the real clock returns even when a test stops at a failed ASSERT.
    mnet_set_time_source(nullptr);
    if (h_ > 0) EXPECT_EQ(mnet_destroy_instance(h_), MNET_OK);
  }
  zurtest::ScopedEnv env_{{"MNET_NORMAL_PRIO_TASK", "1"}};
  zurtest::TempDir dir_{"mntask_qoe"};
  MNET_HANDLE h_ = -1;
};

TEST_F(MntaskQoeHandle, StatusNeedsQoeAndRefreshFollowsThePeriod) {
  mnet_qoe_status st{};
  EXPECT_EQ(mnet_get_qoe_stat(h_, &st), MNET_ENOTINITED);
  EXPECT_EQ(mnet_get_qoe_stat(-5, &st), MNET_EINVAL);
  // API counters; another type changes nothing.
  EXPECT_EQ(mnet_update_statis(h_, MNET_QOE_API_CREATE), MNET_OK);
  // These calls are counted while QoE is still off, and the totals must show up once it is
  // enabled.
  EXPECT_EQ(mnet_update_statis(h_, MNET_QOE_API_START), MNET_OK);
  EXPECT_EQ(mnet_update_statis(h_, MNET_QOE_API_START), MNET_OK);
  EXPECT_EQ(mnet_update_statis(h_, static_cast<mnet_qoe_api_type>(4)), MNET_OK);
  EXPECT_EQ(mnet_update_statis(-5, MNET_QOE_API_START), MNET_EINVAL);
  ASSERT_EQ(mnet_enable_qoe(h_, TRUE), MNET_OK);
  // Enabling twice must not take a second reference; the count is checked to be 1 below.
  ASSERT_EQ(mnet_enable_qoe(h_, TRUE), MNET_OK);
  mnet_set_qoe_period_ms(0);
  mnet_entry_t* e = mnet_get_entry(h_);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->qoe, nullptr);
  EXPECT_EQ(e->qoe->ref, 1u);
  mnet_statis_t calls{};
  ASSERT_EQ(_mnet_get_qoe_statis(e, &calls), MNET_OK);
  EXPECT_EQ(calls.create, 1u);
  EXPECT_EQ(calls.start, 2u);
  EXPECT_EQ(calls.reset, 0u);
  // A refresh is due once 20 s have passed since the last one, the boundary included: 120 - 100 =
  // 20 refreshes, 139 - 120 = 19 does not, 140 - 120 = 20 does. The first step refreshes because
  // nothing was pulled before.
  const struct {
    u64 at_s;
    bool refreshed;
  } steps[] = {{100, true}, {110, false}, {120, true}, {139, false}, {140, true}};
  mnet_set_time_source(Now);
  for (const auto& s : steps) {
    // One write lock covers reading the old pull time, moving the clock and running the timers, so
    // no other holder of the lock can refresh in between and blur the comparison.
    mnet_entry_wrlock(e);
    const u64 before = e->qoe->last_pull_us;
    g_now = s.at_s * 1000000;
    EXPECT_EQ(_mnet_process_recv_timers(h_, g_now.load()), MNET_OK);
    mnet_entry_unlock(e);
    EXPECT_EQ(e->qoe->last_pull_us != before, s.refreshed) << s.at_s;
  }
  ASSERT_EQ(mnet_get_qoe_stat(h_, &st), MNET_OK);
  EXPECT_EQ(st.start, 2u);
  EXPECT_EQ(mnet_dump_qoe(h_), MNET_OK);
  // Last use of the entry pointer; it is given back before QoE is turned off and the handle
  // destroyed.
  mnet_put_entry(e);
  ASSERT_EQ(mnet_enable_qoe(h_, FALSE), MNET_OK);
  EXPECT_EQ(mnet_get_qoe_stat(h_, &st), MNET_ENOTINITED);
  // Receive statistics of an idle receiver.
  mnet_statistic_t stat;
  // The pattern tells fields the call wrote from those it left alone: a zero below was written,
  // 0xEEEEEEEE was not touched.
  std::memset(&stat, 0xEE, sizeof stat);
  ASSERT_EQ(mnet_get_statis(h_, &stat), MNET_OK);
  EXPECT_EQ(stat.recv_packets, 0u);
  EXPECT_EQ(stat.recv_expected, 0u);
  EXPECT_EQ(stat.reserved7, 0xEEEEEEEEu) << "fields not filled keep the caller's";
  EXPECT_EQ(stat.send_frames, 0xEEEEEEEEu);
}

}  // namespace mntask_qoe_test
