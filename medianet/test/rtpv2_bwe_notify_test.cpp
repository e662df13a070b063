// The send-side bandwidth notification of the webrtc_rtp packetizer, driven
// the way it happens in a call: receiver reports with heavy loss come in
// through the packetizer's receive path (which holds the instance lock for
// reading), the channel's loss state machine decides a lower bitrate while
// that report is being handled, and its notification reaches the
// packetizer on the same thread. The notification must not wait for the
// instance lock the thread already holds: every delivery is given a bounded
// time, and a delivery that does not come back fails the run at once
// rather than hanging it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "kit/tick_time.h"
#include "source/packetizer/rtp_alfec.h"
#include "rtpv2_test_util.h"

namespace rtpv2_bwe_notify_test {

using rtpv2_test_util::Bytes;
using rtpv2_test_util::Entry;
using rtpv2_test_util::Rtpv2Test;

constexpr u32 kReporter = 0x5151;
constexpr u8 kHeavyLoss = 64;  // a quarter of the packets lost
constexpr int64_t kReportGapMs = 2000;
constexpr auto kDeliveryBound = std::chrono::seconds(10);

// The engine's clock stands still unless a test moves it.
class FakeEngineClock {
 public:
  FakeEngineClock() { webrtc::TickTime::UseFakeClock(webrtc::TickTime::MillisecondTimestamp()); }
  ~FakeEngineClock() { webrtc::TickTime::UseRealClock(); }
  void Advance(int64_t ms) { webrtc::TickTime::AdvanceFakeClock(ms); }
};

class Rtpv2BweNotify : public Rtpv2Test {
 protected:
  // Hands `bytes` to the packetizer's receive path on a thread of its own
  // and waits for it to come back. A delivery that stays stuck (the thread
  // waiting on a lock it holds) cannot be cleaned up: the process ends
  // with a failure instead of hanging.
  s32 DeliverBounded(mnet_packetizer_t* pk, const Bytes& bytes) {
    Entry* e = EntryOf(pk);
    mnet_pkt_t* pkt = mnet_alloc_pkt(&e->recv_pool, 1500);
    if (pkt == nullptr) return MNET_ENOMEM;
    pkt->headroom = 0;
    alfec_pkt_set_data(pkt, static_cast<s32>(bytes.size()), mnet_time_us());
    std::memcpy(pkt->nadp.data, bytes.data(), bytes.size());
    struct Done {
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
      s32 rc = 0;
    };
    auto* done = new Done;  // outlives a stuck delivery
    std::thread t([pk, pkt, done] {
      const s32 rc = packetizer_recv(pk, pkt, 0);
      alfec_pkt_drop(pkt);
      std::lock_guard<std::mutex> l(done->m);
      done->rc = rc;
      done->done = true;
      done->cv.notify_all();
    });
    bool finished;
    s32 rc;
    {
      std::unique_lock<std::mutex> l(done->m);
      finished = done->cv.wait_for(l, kDeliveryBound, [done] { return done->done; });
      rc = done->rc;
    }
    if (!finished) {
      std::fprintf(stderr, "rtpv2_bwe_notify_test: a receiver report did not come back out of the receive path\n");
      std::fflush(stderr);
      std::_Exit(EXIT_FAILURE);
    }
    t.join();
    delete done;
    return rc;
  }
};

// Heavy loss held long enough makes the state machine lower the bitrate
// while a report is on the receive path: the notification is pending for
// the application afterwards, with the new bitrate as its current value.
TEST_F(Rtpv2BweNotify, ALowerBitrateDecidedOnTheReceivePathIsPendingForTheApplication) {
  FakeEngineClock clock;
  mnet_packetizer_t* pk = Make(61, 106, true);
  ASSERT_NE(nullptr, pk);
  mnet_pkt_bwe_cfg_t bwe{};
  // Nothing is sent, so the channel measures no send bitrate: with no
  // floor the state machine still lowers what it has.
  bwe.enable = 1;
  bwe.max = 2000000;
  bwe.min = 0;
  bwe.start = 1000000;
  ASSERT_EQ(0, packetizer_enable_send_bwe(pk, &bwe));
  ASSERT_EQ(0, packetizer_start_send(pk));
  webrtc_rtp_ins* ins = Ins(pk);
  ASSERT_NE(nullptr, ins->channel_input);
  ASSERT_EQ(1u, ins->SendBwe.enabled);

  mnet_pkt_bwe_cb_info_t info{};
  EXPECT_FALSE(packetizer_check_bwe_cb(pk, 0, &info));
  bool pending = false;
  // The state machine holds heavy loss for tens of seconds before it acts;
  // two minutes of reports are far more than it needs.
  for (int i = 0; i < 60 && !pending; i++) {
    clock.Advance(kReportGapMs);
    const Bytes rr = rtpv2_test_util::ReceiverReport(kReporter, ins->SendParam.ssrc, kHeavyLoss);
    ASSERT_EQ(0, DeliverBounded(pk, rr)) << "report " << i;
    pending = packetizer_check_bwe_cb(pk, 0, &info) != FALSE;
  }
  ASSERT_TRUE(pending) << "no bitrate decision after two minutes of heavy loss";
  EXPECT_LT(info.cur, bwe.start);
  EXPECT_EQ(pk->cfg.bwe_cbctx, info.cbctx);
  // Taken once: nothing is pending until the next decision.
  EXPECT_FALSE(packetizer_check_bwe_cb(pk, 0, &info));
}

// A trial notification (the engine's try-increase) delivered while the
// instance lock is held for reading, as the receive path holds it: the
// notification completes before the lock is let go.
TEST_F(Rtpv2BweNotify, ATrialNotificationNeedsNoInstanceLock) {
  mnet_packetizer_t* pk = Make(62, 106, true);
  ASSERT_NE(nullptr, pk);
  mnet_pkt_bwe_cfg_t bwe{};
  bwe.enable = 1;
  bwe.max = 2000000;
  bwe.min = 100000;
  bwe.start = 600000;
  ASSERT_EQ(0, packetizer_enable_send_bwe(pk, &bwe));
  ASSERT_EQ(0, packetizer_start_send(pk));
  webrtc::MnetVic* vic = mnet_get_video_channel(62);
  ASSERT_NE(nullptr, vic);

  ASSERT_EQ(0, mnet_os_rwlock_rdlock(pk->lock));
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread notifier([&] {
    vic->OnTryIncrease(50000, 650000, 600000, bwe.min, bwe.max, bwe.start);
    std::lock_guard<std::mutex> l(m);
    done = true;
    cv.notify_all();
  });
  bool finished;
  {
    std::unique_lock<std::mutex> l(m);
    finished = cv.wait_for(l, kDeliveryBound, [&] { return done; });
  }
  mnet_os_rwlock_unlock(pk->lock);
  notifier.join();
  mnet_put_video_channel(62);
  ASSERT_TRUE(finished) << "the notification waited for the instance lock";
  mnet_pkt_bwe_cb_info_t info{};
  ASSERT_TRUE(packetizer_check_bwe_cb(pk, 0, &info));
  EXPECT_EQ(650000u, info.cur);
  EXPECT_EQ(50000u, info.delta);
}

}  // namespace rtpv2_bwe_notify_test
