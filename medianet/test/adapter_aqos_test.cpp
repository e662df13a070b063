// The adaptive QoS queue: the byte budget refreshed every 10 ms against the
// set bandwidth (the release rate over 2 s of a driven clock), the four
// classes in priority order, audio ahead of a backlog, the catch-up rule
// after a stalled send task with its lost budget counted, the byte limits
// and their re-queuing, and the front end's dynamic bandwidth strategy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "adapter_test_util.h"
#include "mnet_log_capture_fixture.h"
#include "source/adapter/aqos_impl_v1.h"
#include "source/adapter/mnet_adapter_clock.h"
#include "source/adapter/mnet_aqos.h"

namespace adapter_aqos_test {

using adapter_test_util::FakeNow;
using adapter_test_util::SetNow;

class AdapterAqos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mnet_init_pkt_pool(&pool_, 64), MNET_OK);
    ASSERT_EQ(mnet_init_aqos(), MNET_OK);
    SetNow(1000000);
    mnet_adapter_set_clock(FakeNow);
    mnet_aqos_create_cfg_t cc{7, &pool_};
    ins_ = aqos_create_instance(aqos_registered_impl(), &cc);
    ASSERT_NE(ins_, nullptr);
  }
  void TearDown() override {
    if (ins_) {
      EXPECT_EQ(aqos_destroy_instance(ins_), MNET_OK);
    }
    mnet_adapter_set_clock(nullptr);
    mnet_destroy_pkt_pool(&pool_);
  }
  aqos_v1_t* Q() { return reinterpret_cast<aqos_v1_t*>(ins_); }
  void SetBw(u32 bw) {
    mnet_aqos_cfg_t c{bw, bw, bw};
    ASSERT_EQ(aqos_set_bw(ins_, &c), MNET_OK);
    ASSERT_EQ(aqos_enable(ins_), MNET_OK);
  }
  // A packet of `len` payload bytes and kind `kind`, stamped with the clock;
  // `tag` goes into its first byte.
  mnet_pkt_t* Pkt(s32 len, u32 kind, u8 tag = 0) {
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, len > 0 ? len : 1);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    p->ref = 1;
    p->nadp.data = p->data;
    p->nadp.datalen = len;
    p->nadp.layer_ts = FakeNow();
    p->data[0] = tag;
    mnet_pkt_set_kind(p, kind);
    return p;
  }
  s32 Put(s32 len, u32 kind, u8 tag = 0) {
    mnet_pkt_t* p = Pkt(len, kind, tag);
    s32 rc = aqos_enqueue(ins_, p);
    if (rc != MNET_OK) mnet_adp_pkt_drop(p);
    return rc;
  }
  // Dequeues one packet: its tag, or -1 with the queue's answer in *rc.
  int Take(s32* rc = nullptr) {
    mnet_pkt_t* p = nullptr;
    s32 r = aqos_dequeue(ins_, &p);
    if (rc) *rc = r;
    if (r != MNET_OK || !p) return -1;
    int tag = p->data[0];
    mnet_adp_pkt_drop(p);
    return tag;
  }
  mnet_mem_pool_t pool_{};
  mnet_aqos_t* ins_ = nullptr;
};

TEST_F(AdapterAqos, TheBandwidthSetsTheQuotaAndTheByteLevels) {
  struct Case {
    u32 bw, delay_warn, delay_max;
    u32 quota, max_bytes, warn_bytes;
  } cases[] = {
      {2000000, 0, 0, 2500, 1000000, 75000},
      {1000000, 0, 0, 1250, 500000, 37500},
      {10000000, 0, 0, 12500, 5000000, 375000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bw);
    SetBw(c.bw);
    EXPECT_EQ(Q()->quota, c.quota);
    EXPECT_EQ(Q()->max_bytes_count, c.max_bytes);
    EXPECT_EQ(Q()->warn_bytes_count, c.warn_bytes);
    EXPECT_EQ(Q()->refresh_interval, 10u);
    EXPECT_EQ(ins_->pkt_overhead, 42u);
  }
}

// The release rate of a backlogged queue over 2 s of the driven clock, with
// the send task polling every millisecond, is the set bandwidth within 5 %.
TEST_F(AdapterAqos, TheReleaseRateOverTwoSecondsIsTheSetBandwidth) {
  for (u32 bw : {1000000u, 10000000u, 50000000u}) {
    SCOPED_TRACE(bw);
    SetBw(bw);
    u64 sent_bytes = 0;
    const u64 start = FakeNow();
    ASSERT_EQ(Put(1200, 2), MNET_OK);  // fixes the refresh base
    for (u64 ms = 1; ms <= 2000; ms++) {
      SetNow(start + ms * 1000);
      u32 queued = 0;
      ASSERT_EQ(aqos_get_capacity(ins_, &queued), MNET_OK);
      while (queued++ < 150) ASSERT_EQ(Put(1200, 2), MNET_OK);
      for (;;) {
        s32 rc = 0;
        if (Take(&rc) < 0) {
          ASSERT_EQ(rc, MNET_EAGAIN);
          break;
        }
        sent_bytes += 1200 + 42;
      }
    }
    double rate = static_cast<double>(sent_bytes) * 8.0 / 2.0;
    EXPECT_NEAR(rate / bw, 1.0, 0.05) << rate;
    ASSERT_EQ(aqos_flush(ins_), MNET_OK);
    EXPECT_EQ(Q()->status.cur_bytes_count, 0u);
  }
}

TEST_F(AdapterAqos, FourClassesLeaveInPriorityOrderShapedOrNot) {
  for (bool shaped : {false, true}) {
    SCOPED_TRACE(shaped);
    if (shaped) SetBw(100000000);
    // kind -> class: 1 -> 0; 2, 8, 32 -> 1; 4 -> 2; 0, 3 -> 3 (first).
    const u32 kinds[] = {1, 2, 4, 0, 8, 32, 3, 1};
    u8 tag = 1;
    for (u32 k : kinds) ASSERT_EQ(Put(100, k, tag++), MNET_OK);
    SetNow(FakeNow() + 11000);
    std::vector<int> order;
    for (int i = 0; i < 8; i++) order.push_back(Take());
    // Tags by kind order: class 3 (tags 4, 7), class 2 (3), class 1 (2, 5, 6), class 0 (1, 8).
    EXPECT_EQ(order, (std::vector<int>{4, 7, 3, 2, 5, 6, 1, 8}));
    s32 rc = 0;
    EXPECT_EQ(Take(&rc), -1);
    EXPECT_EQ(rc, MNET_EFULL);
    EXPECT_EQ(Q()->status.cur_bytes_count, 0u);
  }
}

// An audio packet (kind 0, the first class) queued behind a video backlog
// larger than several intervals' budget leaves at the very next dequeue.
TEST_F(AdapterAqos, AudioQueuedBehindAVideoBacklogLeavesFirst) {
  SetBw(1000000);  // 1250 bytes per 10 ms
  for (int i = 0; i < 40; i++) ASSERT_EQ(Put(1000, i % 2 ? 1 : 2, 10), MNET_OK);
  SetNow(FakeNow() + 11000);
  s32 rc = 0;
  int sent = 0;
  while (Take(&rc) == 10) sent++;
  EXPECT_EQ(sent, 2);  // 1042 + 1042 bytes: the second leaves on a debt
  EXPECT_EQ(rc, MNET_EAGAIN);
  ASSERT_EQ(Put(160, 0, 99), MNET_OK);
  SetNow(FakeNow() + 11000);
  EXPECT_EQ(Take(), 99);
}

// The send task stalls for 50 ms: the refresh after it grants three
// intervals' budget (not five), the base moves the whole 50 ms, and the two
// intervals beyond the cap are counted and logged as lost budget.
TEST_F(AdapterAqos, AStallOfFiftyMillisecondsGrantsThreeIntervalsAndCountsTheRest) {
  mnettest::LogCapture log("adapter_aqos_stall");
  SetBw(10000000);  // 12500 bytes per 10 ms
  for (int i = 0; i < 200; i++) ASSERT_EQ(Put(1208, 2), MNET_OK);  // 1250 bytes each
  const u64 base = Q()->refresh_base;
  // One steady interval first.
  SetNow(base + 11000);
  int n = 0;
  while (Take() >= 0) n++;
  EXPECT_EQ(n, 10);
  EXPECT_EQ(Q()->refresh_base, base + 10000);
  // The stall: the next dequeue comes 50 ms after the base.
  SetNow(base + 10000 + 50000);
  n = 0;
  while (Take() >= 0) n++;
  EXPECT_EQ(n, 30);  // 3 x 12500 bytes
  EXPECT_EQ(Q()->refresh_base, base + 60000);
  EXPECT_EQ(Q()->status.peak_cpu_delay, 5u);
  EXPECT_EQ(Q()->status.lost_intervals, 2u);
  EXPECT_EQ(Q()->status.lost_bytes, 25000u);
  std::string lines = log.Take();
  EXPECT_NE(lines.find("send task late: 5 intervals elapsed, budget of 2 intervals (25000 bytes) lost"),
            std::string::npos)
      << lines;
  // The steady rate comes back at the next interval.
  SetNow(base + 71000);
  n = 0;
  while (Take() >= 0) n++;
  EXPECT_EQ(n, 10);
}

TEST_F(AdapterAqos, RefreshEdges) {
  struct Case {
    u64 after_us;
    u32 budget, peak_cpu;
    u64 base_moves;
  } cases[] = {
      {35000, 3 * 1250, 3, 30000},
      {80000, 3 * 1250, 8, 80000},
      {10000, 0, 0, 0},  // exactly 10 ms grants nothing
      {10999, 0, 0, 0},  // whole milliseconds: still 10
      {11000, 1250, 1, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_us);
    ASSERT_EQ(aqos_reset(ins_), MNET_OK);
    Q()->budget = 0;
    Q()->debt = 0;
    SetBw(1000000);
    Q()->refresh_base = FakeNow();
    const u64 base = Q()->refresh_base;
    SetNow(base + c.after_us);
    s32 rc = 0;
    EXPECT_EQ(Take(&rc), -1);  // nothing queued
    EXPECT_EQ(rc, c.budget ? MNET_EFULL : MNET_EAGAIN);
    EXPECT_EQ(Q()->budget, c.budget);
    EXPECT_EQ(Q()->status.peak_cpu_delay, c.peak_cpu);
    EXPECT_EQ(Q()->refresh_base, base + c.base_moves);
  }
}

TEST_F(AdapterAqos, APacketLargerThanTheBudgetLeavesAndLeavesADebt) {
  SetBw(1000000);
  ASSERT_EQ(Put(1000, 2, 5), MNET_OK);
  Q()->budget = 100;
  EXPECT_EQ(Take(), 5);
  EXPECT_EQ(Q()->budget, 0u);
  EXPECT_EQ(Q()->debt, 942u);
  // The next refresh pays the debt: 1250 - 942 left.
  ASSERT_EQ(Put(100, 2, 6), MNET_OK);
  SetNow(Q()->refresh_base + 11000);
  EXPECT_EQ(Take(), 6);
  EXPECT_EQ(Q()->debt, 0u);
  EXPECT_EQ(Q()->budget, 1250u - 942u - 142u);
}

TEST_F(AdapterAqos, RefusalsLeaveThePacketWithTheCaller) {
  SetBw(1000000);
  // A 1501-byte payload is refused and not counted.
  mnet_pkt_t* big = Pkt(1500, 2);
  big->nadp.datalen = 1501;
  EXPECT_EQ(aqos_enqueue(ins_, big), MNET_EINVAL);
  EXPECT_EQ(big->ref, 1u);
  mnet_adp_pkt_drop(big);
  mnet_aqos_status_t st{};
  ASSERT_EQ(aqos_get_status(ins_, &st), MNET_OK);
  EXPECT_EQ(st.failed_num, 0u);
  // The byte limit: 2000 bytes at 100 ms max delay and 160 kbit/s.
  mnet_delay_cfg_t d{50, 100};
  ASSERT_EQ(aqos_set_delay(ins_, &d), MNET_OK);
  mnet_aqos_cfg_t c{160000, 160000, 160000};
  ASSERT_EQ(aqos_set_bw(ins_, &c), MNET_OK);
  EXPECT_EQ(Q()->max_bytes_count, 2000u);
  EXPECT_EQ(Put(958, 2), MNET_OK);
  EXPECT_EQ(Put(958, 2), MNET_OK);
  EXPECT_EQ(Put(958, 2), MNET_EFULL);
  ASSERT_EQ(aqos_get_status(ins_, &st), MNET_OK);
  EXPECT_EQ(st.failed_num, 1u);
  EXPECT_EQ(st.cur_queue_delay, 100u);
}

// Lowering max_delay below the queued bytes re-fills the classes 0 to 3; the
// packets lost are those of the classes re-filled last, each counted once,
// and the kept packets keep their order. Raising the bandwidth drops none.
TEST_F(AdapterAqos, AShrinkingLimitRequeuesByClassAndAGrowingOneKeepsAll) {
  SetBw(1000000);
  for (u8 i = 0; i < 4; i++) ASSERT_EQ(Put(958, 1, 10 + i), MNET_OK);  // class 0
  for (u8 i = 0; i < 4; i++) ASSERT_EQ(Put(958, 0, 20 + i), MNET_OK);  // class 3
  mnet_aqos_cfg_t up{4000000, 4000000, 4000000};
  ASSERT_EQ(aqos_set_bw(ins_, &up), MNET_OK);
  u32 queued = 0;
  ASSERT_EQ(aqos_get_capacity(ins_, &queued), MNET_OK);
  EXPECT_EQ(queued, 8u);
  // 4 Mbit/s x 10 ms = 5000 bytes: five packets of 1000 bytes fit.
  mnet_delay_cfg_t d{5, 10};
  ASSERT_EQ(aqos_set_delay(ins_, &d), MNET_OK);
  EXPECT_EQ(Q()->max_bytes_count, 5000u);
  ASSERT_EQ(aqos_get_capacity(ins_, &queued), MNET_OK);
  EXPECT_EQ(queued, 5u);
  mnet_aqos_status_t st{};
  ASSERT_EQ(aqos_get_status(ins_, &st), MNET_OK);
  EXPECT_EQ(st.failed_num, 3u);
  ASSERT_EQ(aqos_disable(ins_), MNET_OK);
  std::vector<int> order;
  for (int t; (t = Take()) >= 0;) order.push_back(t);
  EXPECT_EQ(order, (std::vector<int>{20, 10, 11, 12, 13}));
  EXPECT_EQ(Q()->status.cur_bytes_count, 0u);
}

TEST_F(AdapterAqos, TheDelayWarningComesAtMostOncePerFiveSecondsOfPacketTime) {
  SetBw(1000000);  // warning above 37500 bytes
  for (int i = 0; i < 37; i++) ASSERT_EQ(Put(958, 2), MNET_OK);
  EXPECT_EQ(Q()->status.last_warn_time, 0u);
  ASSERT_EQ(Put(958, 2), MNET_OK);
  const u64 first = Q()->status.last_warn_time;
  EXPECT_EQ(first, FakeNow());
  SetNow(FakeNow() + 4999999);
  ASSERT_EQ(Put(958, 2), MNET_OK);
  EXPECT_EQ(Q()->status.last_warn_time, first);
  SetNow(first + 5000000);
  ASSERT_EQ(Put(958, 2), MNET_OK);
  EXPECT_EQ(Q()->status.last_warn_time, first + 5000000);
}

TEST_F(AdapterAqos, InterleavedClassesAndAFlushThatEmptiesThem) {
  mnet_reorder_cfg_t r{2, 2};
  ASSERT_EQ(aqos_set_reorder(ins_, &r), MNET_OK);
  for (u8 i = 0; i < 6; i++) ASSERT_EQ(Put(100, 1, i), MNET_OK);
  std::vector<int> order;
  for (int i = 0; i < 4; i++) order.push_back(Take());
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(Take(), 4);   // the second block's first place has arrived
  EXPECT_EQ(Take(), -1);  // its third place has not
  ASSERT_EQ(aqos_flush(ins_), MNET_OK);
  u32 queued = 1;
  ASSERT_EQ(aqos_get_capacity(ins_, &queued), MNET_OK);
  EXPECT_EQ(queued, 0u);
  EXPECT_EQ(Q()->status.cur_bytes_count, 0u);
}

class AdapterAqosFront : public AdapterAqos {
 protected:
  // A frame-end packet enqueued at the current queue delay.
  void FrameEnd(s32 len) {
    mnet_pkt_t* p = Pkt(len, 2);
    mnet_pkt_set_frame_end(p, MNET_PKT_FRAME_END);
    ASSERT_EQ(aqos_enqueue(ins_, p), MNET_OK);
  }
  void QueueDelay(u32 ms) { Q()->status.cur_queue_delay = ms; }
};

TEST_F(AdapterAqosFront, ModeOneWithRatioZeroBringsMaxBwBackToBw) {
  SetBw(2000000);
  mnet_vbr_cfg_t v2{2, 0};
  ASSERT_EQ(aqos_set_vbr(ins_, &v2), MNET_OK);
  mnet_aqos_cfg_t c{2000000, 3000000, 0};
  ASSERT_EQ(aqos_set_bw(ins_, &c), MNET_OK);
  EXPECT_EQ(ins_->cfg.max_bw, 3000000u);
  mnet_vbr_cfg_t v1{1, 0};
  ASSERT_EQ(aqos_set_vbr(ins_, &v1), MNET_OK);
  EXPECT_EQ(ins_->running_ratio, 100u);
  EXPECT_EQ(ins_->cfg.max_bw, 2000000u);
  EXPECT_EQ(ins_->burst_status, 0u);
}

TEST_F(AdapterAqosFront, TheStrategyRaisesMaxBwByTheOvershootAndEndsTheBurstAfterFive) {
  SetBw(1000000);
  mnet_vbr_cfg_t v{2, 0};
  ASSERT_EQ(aqos_set_vbr(ins_, &v), MNET_OK);
  EXPECT_EQ(ins_->running_limit, 100u);
  // 1458 + 42 bytes at 1 Mbit/s are 12 ms; 150 + 12 = 162 ms: 62 % over.
  QueueDelay(150);
  FrameEnd(1458);
  EXPECT_EQ(ins_->cfg.max_bw, 1620000u);
  EXPECT_EQ(Q()->quota, 2025u);
  // Expected 101 ms: raised to at least 10 %.
  aqos_flush(ins_);
  QueueDelay(101 - 1500 * 8000 / 1620000);
  FrameEnd(1458);
  EXPECT_EQ(ins_->cfg.max_bw, 1782000u);
  // A packet without the frame-end mark changes nothing.
  aqos_flush(ins_);
  QueueDelay(500);
  ASSERT_EQ(Put(1458, 2), MNET_OK);
  EXPECT_EQ(ins_->cfg.max_bw, 1782000u);
  // Five frame ends within the limit at bw end the burst; one above it in
  // between restarts the count.
  for (int i = 0; i < 4; i++) {
    aqos_flush(ins_);
    QueueDelay(0);
    FrameEnd(100);
  }
  aqos_flush(ins_);
  QueueDelay(99);  // 99 ms at max_bw is above 100 ms at bw
  FrameEnd(10);
  EXPECT_EQ(ins_->under_limit_count, 0u);
  for (int i = 0; i < 4; i++) {
    aqos_flush(ins_);
    QueueDelay(0);
    FrameEnd(100);
  }
  EXPECT_EQ(ins_->cfg.max_bw, 1782000u);
  aqos_flush(ins_);
  QueueDelay(0);
  FrameEnd(100);
  EXPECT_EQ(ins_->cfg.max_bw, 1000000u);
  EXPECT_EQ(ins_->burst_status, 0u);
  EXPECT_EQ(ins_->history_max_bw, 1782000u);
}

TEST_F(AdapterAqosFront, TheCeilingCutsADynamicMaxBw) {
  SetBw(20000000);
  mnet_vbr_cfg_t v{2, 0};
  ASSERT_EQ(aqos_set_vbr(ins_, &v), MNET_OK);
  QueueDelay(400);  // far over: +300 %
  FrameEnd(1000);
  EXPECT_EQ(ins_->cfg.max_bw, 22020096u);
  EXPECT_EQ(aqos_set_bw_ceiling(TRUE, 8), MNET_EINVAL);
  BOOL32 on = FALSE;
  u32 ceiling = 0;
  aqos_get_bw_ceiling(&on, &ceiling);
  EXPECT_TRUE(on);
  EXPECT_EQ(ceiling, 21u);
}

TEST_F(AdapterAqosFront, PoliciesModeTwoSetBwAndCapabilities) {
  mnet_aqos_policy_cfg_t p{2, 200};
  ASSERT_EQ(aqos_set_policy(ins_, &p), MNET_OK);
  mnet_aqos_policy_cfg_t higher{3, 500}, smaller{2, 100}, lower{1, 10};
  EXPECT_EQ(aqos_set_policy(ins_, &higher), MNET_EINVAL);
  EXPECT_EQ(aqos_set_policy(ins_, &smaller), MNET_EINVAL);
  EXPECT_EQ(ins_->policy.limit_queue_size, 200u);
  EXPECT_EQ(aqos_set_policy(ins_, &lower), MNET_OK);
  // Mode 2 with the policy's mode 2 limit.
  ASSERT_EQ(aqos_reset(ins_), MNET_OK);
  ASSERT_EQ(aqos_set_policy(ins_, &p), MNET_OK);
  mnet_vbr_cfg_t v{2, 0};
  ASSERT_EQ(aqos_set_vbr(ins_, &v), MNET_OK);
  EXPECT_EQ(ins_->running_limit, 200u);
  mnet_aqos_cfg_t a{1000000, 3000000, 0};
  ASSERT_EQ(aqos_set_bw(ins_, &a), MNET_OK);
  mnet_aqos_cfg_t b{1000000, 1500000, 0};
  ASSERT_EQ(aqos_set_bw(ins_, &b), MNET_OK);
  EXPECT_EQ(b.max_bw, 3000000u);  // a set-bandwidth never lowers a raised max_bw
  // A record whose max_bw is below its bw keeps max_bw >= bw.
  mnet_vbr_cfg_t v0{0, 0};
  ASSERT_EQ(aqos_set_vbr(ins_, &v0), MNET_OK);
  EXPECT_EQ(ins_->cfg.max_bw, 1000000u);
  // Without capability 0x2 the bandwidth calls are refused.
  ins_->feature = 0x8;
  mnet_aqos_cfg_t c{5, 5, 5};
  EXPECT_EQ(aqos_set_bw(ins_, &c), MNET_ENOTSUPP);
  EXPECT_EQ(ins_->cfg.bw, 1000000u);
  ins_->feature = AQOS_V1_FEATURE;
  EXPECT_EQ(aqos_set_bw(nullptr, &c), MNET_EINVAL);
  EXPECT_EQ(aqos_set_bw(ins_, nullptr), MNET_EINVAL);
  // A referenced instance is not destroyed.
  ins_->refcount = 1;
  EXPECT_EQ(aqos_destroy_instance(ins_), MNET_EBUSY);
  ins_->refcount = 0;
}

}  // namespace adapter_aqos_test
