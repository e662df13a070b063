// Re-keying a webrtc_rtp packetizer (protection switched off and on again
// with a fresh key, the only way the library re-keys) while the engine's
// paths that skip the packetizer lock send through it: module RTCP and
// retransmissions of a sending instance (its RTP/RTCP object), module RTCP
// of a receiving instance (its feedback object). Every packet goes out
// whole, protected or in the clear as the moment's setting says, and no
// object is freed under a sender (ThreadSanitizer and AddressSanitizer see
// the two sides at once).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"
#include "rtpsend_pktz_util.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace rtpsend_pktz_rekey_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::ReceiverReport;
using rtpsend_pktz_util::RtpPacket;

constexpr int kRekeys = 2000;
// SRTCP adds its index word and the 80-bit tag.
constexpr size_t kSrtcpGrowth = 4 + 10;
// SRTP adds the 80-bit tag.
constexpr size_t kSrtpGrowth = 10;

// A webrtc_rtp packetizer of one direction owned by a bare entry whose
// packet pool serves that direction, with a send callback that records
// the length of everything handed to it.
class Rig {
 public:
  Rig(bool send, s32 handle) {
    rtpsend_pktz_util::StartLayer();
    EXPECT_EQ(mnet_init_pkt_pool(&pool_, 1024), 0);
    std::memset(&entry_, 0, sizeof entry_);
    mnet_entry_init_record(&entry_);
    entry_.handle = handle;
    mnet_packetizer_cfg_t cfg{0, MNET_PKTZ_TYPE_RTP, 14, handle, send ? TRUE : FALSE};
    pk_ = packetizer_create_instance(&cfg);
    EXPECT_NE(pk_, nullptr);
    if (!pk_) return;
    if (send) {
      entry_.send_pkt_pool = &pool_;
      entry_.send_packetizer = pk_;
    } else {
      entry_.recv_pkt_pool = &pool_;
      entry_.recv_packetizer = pk_;
    }
    pk_->owner = &entry_;
    EXPECT_EQ(packetizer_set_sendto_cb(pk_, &Rig::Capture, this), 0);
  }
  ~Rig() {
    if (pk_) {
      EXPECT_EQ(packetizer_destroy_instance(pk_), 0);
    }
    mnet_destroy_pkt_pool(&pool_);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  mnet_packetizer_t* pk() { return pk_; }
  webrtc_rtp_ins* ins() { return static_cast<webrtc_rtp_ins*>(pk_->impl); }
  std::vector<size_t> lengths() {
    std::lock_guard<std::mutex> l(mu_);
    return lengths_;
  }

 private:
  static s32 Capture(void* ctx, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<Rig*>(ctx);
    std::lock_guard<std::mutex> l(self->mu_);
    self->lengths_.push_back(static_cast<size_t>(pkt->pktz.datalen));
    return 0;
  }

  mnet_mem_pool_t pool_{};
  mnet_entry_t entry_;
  mnet_packetizer_t* pk_ = nullptr;
  std::mutex mu_;
  std::vector<size_t> lengths_;
};

// The crypt channel of a direction: SRTP for RTP and RTCP and, for a
// receiving instance, for the feedback it sends too.
mnet_crypt_channel_cfg_t Channel(bool send, Bytes* key, s32 handle) {
  mnet_crypt_channel_cfg_t cfg{};
  cfg.init = TRUE;
  cfg.send = send ? TRUE : FALSE;
  cfg.rtp = rtpsend_pktz_util::SrtpStream(key, handle);
  cfg.rtcp = cfg.rtp;
  if (!send) cfg.rtcpfb = cfg.rtp;
  return cfg;
}

// A retransmission as the module sends it: the two-byte-form extension
// holding element 100.
Bytes Retransmission(u16 sn) {
  return RtpPacket(0, sn, 160u * sn, 0x51E7, 160, false, 0x1000, {100, 1, 0x2A, 0});
}

// One length of every packet that went out and what protection makes of
// it: each seen length is one or the other.
void ExpectWholeOrProtected(const std::vector<size_t>& seen, const std::vector<size_t>& plain, size_t growth,
                            const char* what) {
  size_t protected_count = 0;
  for (size_t n : seen) {
    bool known = false;
    for (size_t p : plain) {
      if (n == p) known = true;
      if (n == p + growth) {
        known = true;
        protected_count++;
      }
    }
    EXPECT_TRUE(known) << what << ": a packet of " << n << " bytes";
    if (!known) break;
  }
  EXPECT_GT(protected_count, 0u) << what;
}

// Runs `senders` on their own threads while the main thread switches the
// protection off and on, each time with a fresh key: kRekeys times at
// least, and on until every sender has sent kSends times (or 60 s have
// passed); the senders stop when the re-keying is done. How many sends fall
// between an enable and the next disable is the scheduler's choice (on busy
// cores often none): every kHoldEvery-th key, and the last, stays on until
// each sender has finished a send it began after the enable returned, so
// protected packets go out whatever the scheduling.
void RekeyBeside(Rig& rig, bool send, const std::vector<std::function<void()>>& senders) {
  constexpr u64 kSends = 2000;
  constexpr int kHoldEvery = 256;
  std::atomic<bool> stop{false};
  std::vector<std::atomic<u64>> rounds(senders.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < senders.size(); k++)
    threads.emplace_back([&stop, &rounds, &senders, k] {
      while (!stop.load()) {
        senders[k]();
        rounds[k]++;
      }
    });
  auto all_sent = [&] {
    for (const auto& r : rounds)
      if (r.load() < kSends) return false;
    return true;
  };
  Bytes key = rtpsend_pktz_util::Unhex(rtpsend_pktz_util::kSrtpKeyHex);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Two more rounds of a sender than when the key went on: the second began
  // after that moment, and ended before the next disable.
  auto hold_key = [&] {
    std::vector<u64> at(rounds.size());
    for (size_t k = 0; k < rounds.size(); k++) at[k] = rounds[k].load();
    for (size_t k = 0; k < rounds.size(); k++)
      while (rounds[k].load() < at[k] + 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  };
  for (int i = 0; (i < kRekeys || !all_sent()) && std::chrono::steady_clock::now() < end; i++) {
    key[i % key.size()] ^= static_cast<u8>(i | 1);
    mnet_crypt_channel_cfg_t cfg = Channel(send, &key, 700);
    auto enable = send ? packetizer_enable_send_crypt : packetizer_enable_recv_crypt;
    ASSERT_EQ(enable(rig.pk(), FALSE, nullptr), 0);
    ASSERT_EQ(enable(rig.pk(), TRUE, &cfg), 0) << i;
    if (i % kHoldEvery == kHoldEvery - 1) hold_key();
  }
  hold_key();
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(all_sent()) << "the senders ran beside the re-keying";
}

TEST(RtpsendPktzRekey, ModuleRtcpAndRetransmissionsOfASenderBesideRekeying) {
  Rig rig(true, 701);
  ASSERT_NE(rig.pk(), nullptr);
  // What each kind of packet looks like on the way out without protection.
  const Bytes rr = ReceiverReport(0x51E7);
  const Bytes rtx = Retransmission(7);
  ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), static_cast<s32>(rr.size())), static_cast<s32>(rr.size()));
  ASSERT_EQ(rig.ins()->send_rtp_packet(rtx.data(), static_cast<s32>(rtx.size())), static_cast<s32>(rtx.size()));
  const std::vector<size_t> plain = rig.lengths();
  ASSERT_EQ(plain.size(), 2u);

  std::atomic<u64> rtcp_sent{0}, rtx_sent{0};
  RekeyBeside(rig, true,
              {[&] {
                 if (rig.ins()->send_rtcp_packet(rr.data(), static_cast<s32>(rr.size())) == static_cast<s32>(rr.size()))
                   rtcp_sent++;
               },
               [&] {
                 const Bytes p = Retransmission(static_cast<u16>(rtx_sent.load()));
                 if (rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())) == static_cast<s32>(p.size()))
                   rtx_sent++;
               }});
  EXPECT_GT(rtcp_sent.load(), 0u);
  EXPECT_GT(rtx_sent.load(), 0u);
  const std::vector<size_t> seen = rig.lengths();
  std::vector<size_t> rtcp_seen, rtx_seen;
  for (size_t i = 2; i < seen.size(); i++) (seen[i] >= plain[1] ? rtx_seen : rtcp_seen).push_back(seen[i]);
  // A receiver report carries the capability report at most once a period.
  ExpectWholeOrProtected(rtcp_seen, {rr.size(), plain[0]}, kSrtcpGrowth, "module RTCP");
  ExpectWholeOrProtected(rtx_seen, {plain[1]}, kSrtpGrowth, "retransmissions");
}

TEST(RtpsendPktzRekey, FeedbackOfAReceiverBesideRekeying) {
  Rig rig(false, 702);
  ASSERT_NE(rig.pk(), nullptr);
  const Bytes rr = ReceiverReport(0x7EC0);
  ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), static_cast<s32>(rr.size())), static_cast<s32>(rr.size()));
  const std::vector<size_t> plain = rig.lengths();
  ASSERT_EQ(plain.size(), 1u);
  std::atomic<u64> sent{0};
  auto feedback = [&] {
    if (rig.ins()->send_rtcp_packet(rr.data(), static_cast<s32>(rr.size())) == static_cast<s32>(rr.size())) sent++;
  };
  RekeyBeside(rig, false, {feedback, feedback});
  EXPECT_GT(sent.load(), 0u);
  const std::vector<size_t> seen = rig.lengths();
  ExpectWholeOrProtected(std::vector<size_t>(seen.begin() + 1, seen.end()), {rr.size(), plain[0]}, kSrtcpGrowth,
                         "feedback");
}

}  // namespace rtpsend_pktz_rekey_test
