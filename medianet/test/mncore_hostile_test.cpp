// A live pair of handles through the seeded lossy relay, its video
// flowing, and the receive stack rebuilt under it:
//  - a hostile peer floods the receiver's port through the same relay
//    (garbage, truncated and huge datagrams, payload-type and SSRC changes,
//    time jumps, RTCP of every type, and media-kind flips that move the
//    receiver's packetizer to another implementation and straight back),
//    the relay reordering and duplicating on the way; once the flood stops
//    the pair's own stream comes back;
//  - the receive packetizer lets its stack go while the receive media still
//    holds the engine channel: the next rebuild frees that channel first;
//  - a holder that never lets the channel go: the rebuild gives up after a
//    bounded wait and tries again later.
// Each ends with both handles destroyed within a bound.
//
// The flood runs until the receiver has begun a given number of stack
// rebuilds (MNET_HOSTILE_REBUILDS, 30 by default) and the mix has sent ten
// kind flips, or for MNET_HOSTILE_SECONDS when that is set (a run of
// minutes by hand).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_packetizer.h"
#include "mnet_library_fixture.h"
#include "mntask_task_util.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"
#include "testing/e2e_pair.h"
#include "testing/hostile_mix.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace mncore_hostile_test {

using SteadyClock = std::chrono::steady_clock;
using testing_e2e_pair::Bytes;
using testing_e2e_pair::video_frame;
namespace hostile = testing_hostile_mix;

u64 env_number(const char* name, u64 dflt) {
  const char* v = std::getenv(name);
  if (!v || !*v) return dflt;
  return std::strtoull(v, nullptr, 10);
}

// An H.264 access unit the packetizer takes as it comes (nothing in the
// library decodes it): SPS, PPS and an IDR slice for a key frame, one
// non-IDR slice otherwise; `n` marks the body.
Bytes access_unit(size_t n, bool key) {
  Bytes au;
  auto nal = [&](u8 head, size_t body) {
    au.insert(au.end(), {0, 0, 0, 1, head});
    for (size_t i = 0; i < body; i++) au.push_back(static_cast<u8>(1 + (n * 7 + i) % 250));
  };
  if (key) {
    nal(0x67, 12);
    nal(0x68, 4);
    nal(0x65, 3000);
  } else {
    nal(0x41, 1200 + (n % 5) * 300);
  }
  return au;
}

// The pair's own video, 30 frames a second with a key frame every tenth,
// until stopped.
class VideoSender {
 public:
  explicit VideoSender(MNET_HANDLE tx) : tx_(tx) {
    thread_ = std::thread([this] { Run(); });
  }
  ~VideoSender() { Stop(); }
  void Stop() {
    if (stop_.exchange(true)) return;
    thread_.join();
  }
  u64 sent() const { return sent_.load(); }

 private:
  void Run() {
    const u64 start_ms = mnet_time_us() / 1000 + 1;
    const auto t0 = SteadyClock::now();
    for (size_t n = 0; !stop_.load(); n++) {
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(33333 * n));
      const Bytes au = access_unit(n, n % 10 == 0);
      mnet_frame_t* f = video_frame(au, 106, n, start_ms, n % 10 == 0, 640, 360);
      if (!f) continue;
      if (mnet_send_frame(tx_, f) == 0) sent_++;
      mnet_put_frame(f);
    }
  }

  MNET_HANDLE tx_;
  std::atomic<bool> stop_{false};
  std::atomic<u64> sent_{0};
  std::thread thread_;
};

// mnet_destroy_instance on another thread: true when it returned within
// the bound (a destroy that hangs is reported, and the process ends, since
// nothing can be cleaned up behind it).
bool destroy_within(MNET_HANDLE h, std::chrono::seconds bound) {
  struct Done {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    s32 rc = -1;
  };
  auto* d = new Done;
  std::thread([d, h] {
    const s32 rc = mnet_destroy_instance(h);
    std::lock_guard<std::mutex> l(d->m);
    d->rc = rc;
    d->done = true;
    d->cv.notify_all();
  }).detach();
  std::unique_lock<std::mutex> l(d->m);
  if (!d->cv.wait_for(l, bound, [d] { return d->done; })) {
    std::fprintf(stderr, "mnet_destroy_instance(%d) did not return within %lld s\n", h,
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  const bool ok = d->rc == 0;
  l.unlock();
  delete d;
  return ok;
}

// A pair (106, 128) -> (128, 106) through the relay, its video flowing.
class MncoreHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    mnet_set_log_dir(dir_.path().c_str());
    pair_ = std::make_unique<testing_e2e_pair::PairCore>(20240611);
    std::string why;
    ASSERT_TRUE(pair_->Build(106, 128, &why)) << why;
    // Reordering and duplication on the way.
    testing_lossy_relay::Impairment way{};
    way.reorder = 0.05;
    way.duplicate = 0.02;
    way.jitter_ms = 2;
    pair_->relay.Configure(testing_lossy_relay::kAtoB, way);
    ASSERT_TRUE(pair_->Start(&why)) << why;
    video_ = std::make_unique<VideoSender>(pair_->tx);
    ASSERT_TRUE(pair_->WaitFrames(10, std::chrono::seconds(30))) << "the pair's stream at first";
  }
  void TearDown() override {
    if (video_) video_->Stop();
    if (pair_) {
      for (MNET_HANDLE* h : {&pair_->rx, &pair_->tx}) {
        if (*h > 0) {
          EXPECT_TRUE(destroy_within(*h, std::chrono::seconds(30)));
        }
        *h = -1;
      }
    }
    video_.reset();
    pair_.reset();
  }

  // Frames delivered again after `what`: 20 more within the bound.
  void ExpectFramesAgain(const char* what) {
    const size_t before = pair_->Count();
    const auto t0 = SteadyClock::now();
    EXPECT_TRUE(pair_->WaitFrames(before + 20, std::chrono::seconds(30))) << "no frame delivered after " << what;
    std::printf("recovered after %s: 20 frames in %.2f s\n", what,
                std::chrono::duration<double>(SteadyClock::now() - t0).count());
  }

  // The receiving entry's packetizer lets its stack go as a receive reset
  // does, under the entry's lock as the receive path holds it; the receive
  // media keeps the engine channel it bound.
  void ResetReceivePacketizer() {
    mnet_entry_t* e = mnet_get_entry(pair_->rx);
    ASSERT_NE(e, nullptr);
    mnet_entry_wrlock(e);
    EXPECT_EQ(packetizer_reset_recv(e->recv_packetizer), 0);
    mnet_entry_unlock(e);
    mnet_put_entry(e);
  }

  mnettest::LibraryRestore restore_;
  zurtest::ScopedEnv env_{{{"MNET_NORMAL_PRIO_TASK", "1"}}};
  zurtest::TempDir dir_{"mncore_hostile"};
  std::unique_ptr<testing_e2e_pair::PairCore> pair_;
  std::unique_ptr<VideoSender> video_;
};

TEST_F(MncoreHostile, PairSurvivesTheHostileMixAndRecovers) {
  const u64 want_rebuilds = env_number("MNET_HOSTILE_REBUILDS", 30);
  const u64 want_seconds = env_number("MNET_HOSTILE_SECONDS", 0);
  constexpr u64 kWantFlips = 10;
  hostile::HostileMix mix(pair_->relay.seed());
  hostile::HostileSender out;
  ASSERT_TRUE(out.ok());
  const u64 rebuilds_before = webrtc_rtp_recv_rebuilds();
  const auto t0 = SteadyClock::now();
  const auto bound = std::chrono::seconds(want_seconds ? want_seconds : 120);
  u64 bursts = 0;
  auto enough = [&] {
    return !want_seconds && webrtc_rtp_recv_rebuilds() - rebuilds_before >= want_rebuilds &&
           mix.made(hostile::kKindFlip) >= kWantFlips;
  };
  while (!enough() && SteadyClock::now() - t0 < bound) {
    out.Send(pair_->relay.port_a(), mix.Burst());
    bursts++;
    // Bursts of 1 to 8 datagrams, about 2000 datagrams a second beside
    // the pair's stream.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const u64 rebuilds = webrtc_rtp_recv_rebuilds() - rebuilds_before;
  std::printf("hostile mix: %.1f s, %llu bursts, %llu rebuilds, %llu kind flips, %zu frames delivered\n",
              std::chrono::duration<double>(SteadyClock::now() - t0).count(), static_cast<unsigned long long>(bursts),
              static_cast<unsigned long long>(rebuilds), static_cast<unsigned long long>(mix.made(hostile::kKindFlip)),
              pair_->Count());
  if (!want_seconds) {
    EXPECT_GE(rebuilds, want_rebuilds) << "the flood reached the rebuild path";
    EXPECT_GE(mix.made(hostile::kKindFlip), kWantFlips);
  }
  ExpectFramesAgain("the flood");
}

// The receive packetizer lets its stack go while the receive media still
// holds the engine channel it bound for its frames (what an implementation
// switch or a receive reset leaves when the pace task binds the channel
// again before the packetizer's reset): the stream's next packet rebuilds
// the stack, which must first free that channel's slot.
TEST_F(MncoreHostile, RebuildFreesTheChannelTheMediaStillHolds) {
  ASSERT_NO_FATAL_FAILURE(ResetReceivePacketizer());
  ExpectFramesAgain("the rebuild");
}

// A holder that never lets the engine channel go (here the test itself):
// the rebuild waits a bounded time, gives up, and tries again a second of
// arrivals later, so the receive task goes on serving; once the holder
// lets go the stream comes back, and a destroy returns.
TEST_F(MncoreHostile, RebuildGivesUpOnAChannelThatStaysHeldAndTriesAgain) {
  webrtc::MnetVic* held = mnet_get_video_channel(pair_->rx);
  ASSERT_NE(held, nullptr);
  const u64 before = webrtc_rtp_recv_rebuilds();
  ASSERT_NO_FATAL_FAILURE(ResetReceivePacketizer());
  // A second rebuild begins only after the first one gave up.
  EXPECT_TRUE(mntask_task_util::WaitFor([&] { return webrtc_rtp_recv_rebuilds() >= before + 2; }, 30000))
      << "the rebuild never gave up";
  mnet_put_video_channel(pair_->rx);
  ExpectFramesAgain("the holder let go");
}

}  // namespace mncore_hostile_test
