// Received packets go up from the packetizer to the media without the
// packetizer's lock: the media sends through the packetizer with its own
// lock held, so the two locks are always taken media first. A legacy send
// entry (its packetizer and media wired by the core's own links) sends
// frames on one thread while another hands it receiver reports and resend
// requests; an up-call in flight keeps the instance and its callback's
// context until it is back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/mnet_task.h"
#include "legacy_test_util.h"
#include "mnet_log_capture_fixture.h"
#include "mnsec_test_util.h"
#include "pktz_test_util.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_net_media.h"
#include "thread_test_util.h"

namespace pktz_upcall_test {

using legacy_util::Bytes;
using legacy_util::Nack;

// What the packetizer sends, kept for the test (the legacy RTCP task sends
// through it too, from its own thread).
struct Wire {
  std::mutex mutex;
  std::vector<u16> rtp_seqs;
  u32 ssrc = 0;
  static s32 Take(void* self, mnet_pkt_t* pkt, s32) {
    auto* w = static_cast<Wire*>(self);
    const u8* d = pkt->pktz.data;
    const s32 len = pkt->pktz.datalen;
    if (d == nullptr || len < 12 || (d[1] >= 192 && d[1] <= 223)) return 0;  // RTCP
    std::lock_guard<std::mutex> hold(w->mutex);
    w->rtp_seqs.push_back(static_cast<u16>(d[2] << 8 | d[3]));
    w->ssrc = static_cast<u32>(d[8]) << 24 | static_cast<u32>(d[9]) << 16 | static_cast<u32>(d[10]) << 8 | d[11];
    return 0;
  }
  // The newest sequence number sent and the stream's SSRC; false before
  // the first packet.
  bool Newest(u16* seq, u32* ssrc_out) {
    std::lock_guard<std::mutex> hold(mutex);
    if (rtp_seqs.empty()) return false;
    *seq = rtp_seqs.back();
    *ssrc_out = ssrc;
    return true;
  }
  size_t Resent() {
    std::lock_guard<std::mutex> hold(mutex);
    return rtp_seqs.size() - std::set<u16>(rtp_seqs.begin(), rtp_seqs.end()).size();
  }
  // The requested sequence numbers that went out fewer times than asked
  // for (once, and once more per request).
  std::string Unanswered(const std::vector<u16>& asked) {
    std::lock_guard<std::mutex> hold(mutex);
    std::map<u16, int> want, got;
    for (u16 s : asked) want[s]++;
    for (u16 s : rtp_seqs) got[s]++;
    std::string out;
    for (const auto& [s, n] : want)
      if (got[s] < n + 1) out += std::to_string(s) + "(" + std::to_string(got[s]) + "/" + std::to_string(n + 1) + ") ";
    return out;
  }
};

// The packetizer's receive-to link of the test: counts, then the core's own
// link into the media.
struct Up {
  mnet_media_t* media = nullptr;
  std::atomic<int> calls{0};
  static s32 Link(void* self, mnet_pkt_t* pkt, s32 arg) {
    auto* u = static_cast<Up*>(self);
    u->calls.fetch_add(1);
    return mnet_packetizer_recv_cb(u->media, pkt, arg);
  }
};

class PktzUpCall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    legacy_util::StartOnce();
    ASSERT_EQ(mnet_init_media(), MNET_OK);
  }
  mnettest::LogCapture log_{"pktz_upcall"};
};

TEST_F(PktzUpCall, SendAndReceiveOnTwoThreadsTakeMediaThenPacketizer) {
  legacy_util::Rig rig(97, /*send=*/true, 14, 41);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_TRUE(rig.IsZrt());
  rig.entry.ref = 1;  // the test's own hold: the links' holds never free it
  Wire wire;
  Up up;
  ASSERT_EQ(packetizer_set_sendto_cb(rig.pz, &Wire::Take, &wire), 0);
  media_create_cfg_t cfg{97, rig.entry.handle, TRUE};
  mnet_media_t* media = media_create_instance(&cfg);
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->ops.app_send, &zrt_media_app_send);
  media->entry = &rig.entry;
  up.media = media;
  // As the core wires a send entry: media -> packetizer for what it sends,
  // packetizer -> media for the feedback that comes back.
  ASSERT_EQ(media_set_nack(media, TRUE, 1), 0);
  ASSERT_EQ(media_set_sendto_cb(media, &mnet_media_send_cb, rig.pz), 0);
  ASSERT_EQ(packetizer_set_recvto_cb(rig.pz, &Up::Link, &up), 0);
  ASSERT_EQ(media_start_send(media), 0);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);
  // Creation is offered to the dynamic packetizer first, which refuses a
  // known payload type with an error line of its own; the run must add none.
  log_.Take();

  constexpr int kRounds = 400;
  Bytes picture(3000);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<u8>(i * 13 + 1);
  std::atomic<int> sent{0}, fed{0}, nacks{0}, refused{0}, starved{0};
  // The receiving side keeps pace with the sending one (a round waits for
  // half as many frames), so the two overlap all through the run.
  std::mutex pace_mu;
  std::condition_variable pace_cv;
  int frames_out = 0;
  std::vector<u16> asked;  // the receiving thread's own
  thread_test_util::Finished finished;
  auto done = [&] { finished.Done(); };
  // Each side holds the entry's lock for writing around its call, as the
  // application's send and the receive task do.
  std::thread sender([&] {
    for (int i = 0; i < kRounds; ++i) {
      mnet_frame_t f{};
      f.media_type = 97;
      f.data = picture.data();
      f.data_size = static_cast<u32>(picture.size());
      f.capture_ts = static_cast<u32>(i * 3000);
      f.capture_ms = 1000 + static_cast<u64>(i) * 33;
      f.complete = 1;
      mnet_os_rwlock_wrlock(rig.entry.lock);
      const s32 rc = media_app_send(media, &f, 0);
      mnet_os_rwlock_unlock(rig.entry.lock);
      if (rc == 0) sent.fetch_add(1);
      std::lock_guard<std::mutex> hold(pace_mu);
      ++frames_out;
      pace_cv.notify_all();
    }
    done();
  });
  std::thread receiver([&] {
    for (int i = 0; i < kRounds; ++i) {
      {
        std::unique_lock<std::mutex> hold(pace_mu);
        if (!pace_cv.wait_for(hold, std::chrono::seconds(30), [&] { return frames_out >= (i + 1) / 2; })) {
          starved.fetch_add(1);
        }
      }
      u16 seq = 0;
      u32 ssrc = 0;
      Bytes b;
      if (i % 2 == 1 && wire.Newest(&seq, &ssrc)) {
        b = Nack(0x0C0C0C0C, ssrc, seq);
        asked.push_back(seq);
        nacks.fetch_add(1);
      } else {
        b = legacy_util::Rr(0x0C0C0C0C, {{ssrc, 0, 0, 10}});
      }
      mnet_pkt_t* p = rig.Packet(b, 1000000);
      if (p == nullptr) {
        refused.fetch_add(1);
        continue;
      }
      p->flags |= MNET_PKT_FLAG_RTCP_CHANNEL;
      mnet_os_rwlock_wrlock(rig.entry.lock);
      const s32 rc = packetizer_recv(rig.pz, p, 0);
      mnet_os_rwlock_unlock(rig.entry.lock);
      alfec_pkt_drop(p);
      if (rc == 0) {
        fed.fetch_add(1);
      } else {
        refused.fetch_add(1);
      }
    }
    done();
  });
  finished.AwaitOrExit(2, std::chrono::seconds(90), [&] {
    return std::to_string(sent.load()) + " frames and " + std::to_string(fed.load()) + " reports";
  });
  sender.join();
  receiver.join();
  EXPECT_EQ(sent.load(), kRounds);
  EXPECT_EQ(fed.load(), kRounds);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(up.calls.load(), kRounds);
  // The resend requests were served from inside the up-calls: the media
  // sent through the packetizer that handed them up. (The sender's pacing
  // thread may put a packet on the wire after the resend buffer's slot for
  // it went to a later packet, when the frames come this much faster than
  // real time: that request then finds nothing to send.)
  EXPECT_EQ(starved.load(), 0);
  EXPECT_EQ(nacks.load(), kRounds / 2);
  EXPECT_GT(wire.Resent(), static_cast<size_t>(nacks.load()) / 2) << wire.Unanswered(asked);
  EXPECT_EQ(packetizer_stop_send(rig.pz), 0);
  EXPECT_EQ(media_destroy_instance(media), MNET_OK);
  const std::string text = log_.Take();
  EXPECT_EQ(text.find("[ERROR"), std::string::npos) << text;
}

// A setter of the receive-to callback and the destruction both wait for an
// up-call that is still running, and the up-call runs without the instance
// lock held.
TEST_F(PktzUpCall, SetterAndDestructionWaitForAnUpCallInFlight) {
  ASSERT_TRUE(pktz_util::Started());
  struct Row {
    const char* name;
    std::function<s32(mnet_packetizer_t*)> act;
    bool frees;
  };
  const Row rows[] = {
      {"setter", [](mnet_packetizer_t* p) { return packetizer_set_recvto_cb(p, nullptr, nullptr); }, false},
      {"destroy", [](mnet_packetizer_t* p) { return packetizer_destroy_instance(p); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mnet_packetizer_cfg_t cfg{96, pktz_util::kKindBare, 14, 5, TRUE};
    mnet_packetizer_t* ins = packetizer_create_instance(&cfg);
    ASSERT_NE(ins, nullptr);
    struct Gate {
      std::mutex mu;
      std::condition_variable cv;
      bool entered = false, release = false, returned = false;
      char mode = '?';
      mnet_packetizer_t* ins = nullptr;
    } gate;
    gate.ins = ins;
    auto upcall = [](void* ctx, mnet_pkt_t*, s32) -> s32 {
      auto* g = static_cast<Gate*>(ctx);
      g->mode = pktz_util::HeldMode(g->ins->lock);
      std::unique_lock<std::mutex> hold(g->mu);
      g->entered = true;
      g->cv.notify_all();
      if (!g->cv.wait_for(hold, std::chrono::seconds(30), [&] { return g->release; })) return -1;
      // Still the instance's: its lock is there to be taken.
      hold.unlock();
      mnet_os_rwlock_rdlock(g->ins->lock);
      mnet_os_rwlock_unlock(g->ins->lock);
      hold.lock();
      g->returned = true;
      return 7;
    };
    ASSERT_EQ(packetizer_set_recvto_cb(ins, upcall, &gate), 0);
    mnsec_util::Pkt pkt = mnsec_util::MakePkt(mnsec_util::Rtp(1, 2, 3, 10));
    ASSERT_NE(pkt, nullptr);
    auto delivery = std::async(std::launch::async, [&] { return packetizer_recv(ins, pkt.get(), 0); });
    {
      std::unique_lock<std::mutex> hold(gate.mu);
      ASSERT_TRUE(gate.cv.wait_for(hold, std::chrono::seconds(30), [&] { return gate.entered; }));
    }
    EXPECT_EQ(gate.mode, '-');
    bool saw_returned = false;
    auto other = std::async(std::launch::async, [&] {
      const s32 rc = row.act(ins);
      std::lock_guard<std::mutex> hold(gate.mu);
      saw_returned = gate.returned;
      return rc;
    });
    // It must not come back while the up-call runs.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    {
      std::lock_guard<std::mutex> hold(gate.mu);
      gate.release = true;
      gate.cv.notify_all();
    }
    ASSERT_EQ(delivery.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(delivery.get(), 7);
    EXPECT_EQ(other.get(), 0);
    EXPECT_TRUE(saw_returned);
    if (!row.frees) {
      EXPECT_EQ(packetizer_recv(ins, pkt.get(), 0), MNET_ENOTINITED);  // no callback now
      EXPECT_EQ(packetizer_destroy_instance(ins), 0);
    }
  }
}

}  // namespace pktz_upcall_test
