// Case 8 of the end-to-end table.
#pragma once

#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/mnet_log.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/rtp_alfec.h"
#include "test/e2e_kit.h"

namespace e2e_test {
namespace e2e_case_srtp {

// SRTP with AES counter mode and HMAC-SHA1 80-bit tags from one master key
// and salt (30 bytes).
inline mnet_crypt_stream_cfg_t srtp_stream(std::vector<u8>& key, MNET_HANDLE h) {
  mnet_crypt_stream_cfg_t s{};
  s.pkt_type = MNET_CRYPT_PKT_SRTP;
  s.key.key_type = MNET_CRYPT_KEY_STATIC;
  s.key.key_len = static_cast<u16>(key.size());
  s.key.key = key.data();
  s.key.handle = h;
  s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  s.auth_tag_len = 80;
  return s;
}

// One direction's protection: its RTP and RTCP under the media key, the
// RTCP feedback of the other way under the feedback key.
inline mnet_crypt_channel_cfg_t channel(BOOL32 send, std::vector<u8>& media_rtp, std::vector<u8>& media_rtcp,
                                        std::vector<u8>& feedback, MNET_HANDLE h) {
  mnet_crypt_channel_cfg_t c{};
  c.init = 1;
  c.send = send;
  c.rtp = srtp_stream(media_rtp, h);
  c.rtcp = srtp_stream(media_rtcp, h);
  c.rtcpfb = srtp_stream(feedback, h);
  return c;
}

// The library's refusals of packets that fail SRTP authentication, read
// from its warning lines.
struct Refusals {
  std::atomic<u64> rtp{0};
  std::atomic<u64> rtcp{0};
  std::atomic<u64> invalid{0};  // refused before unprotection (not an RTP or RTCP packet)
  std::atomic<u64> rebuilt{0};  // packets rebuilt by FEC that failed authentication
};
inline std::atomic<Refusals*> g_refusals{nullptr};

inline void count_line(const char* text) {
  Refusals* r = g_refusals.load();
  if (r == nullptr || text == nullptr) return;
  for (const char* p = text; (p = std::strstr(p, "decrypt for rtp callback failed")) != nullptr; ++p) r->rtp++;
  for (const char* p = text; (p = std::strstr(p, "decrypt for rtcp callback failed")) != nullptr; ++p) r->rtcp++;
  for (const char* p = text; (p = std::strstr(p, "received invalid rtp_rtcp packet")) != nullptr; ++p) r->invalid++;
  for (const char* p = text; (p = std::strstr(p, "rebuilt packet failed authentication")) != nullptr; ++p) r->rebuilt++;
}

// The order of the datagrams from A to B, watched at the relay before its
// impairments: a media packet that comes after a repair of its block may
// have been rebuilt before it arrived (the repairs of a block need not wait
// for all its packets on the way), and its late original then falls to the
// replay window.
struct WireOrder {
  std::mutex m;
  std::vector<std::pair<u16, u16>> blocks;  // first sequence number and span of recent repairs
  std::vector<bool> late = std::vector<bool>(65536, false);

  void see(const uint8_t* d, size_t n) {
    if (n < 36 || (d[0] & 0xC0) != 0x80 || (d[1] >= 192 && d[1] <= 223)) return;
    std::lock_guard<std::mutex> l(m);
    if ((d[1] & 0x7F) == ALFEC_REPAIR_PT) {
      const std::pair<u16, u16> b{static_cast<u16>(d[30] << 8 | d[31]), static_cast<u16>(d[34] << 8 | d[35])};
      if (blocks.empty() || blocks.back() != b) blocks.push_back(b);
      if (blocks.size() > 64) blocks.erase(blocks.begin());
      return;
    }
    const u16 sn = static_cast<u16>(d[2] << 8 | d[3]);
    for (const auto& [first, span] : blocks)
      if (static_cast<u16>(sn - first) < span) late[sn] = true;
  }
  bool came_late(u16 sn) {
    std::lock_guard<std::mutex> l(m);
    return late[sn];
  }
};

// The flipped datagrams sorted by what the receiver makes of them: a repair
// (its cleartext header says so; it goes to the FEC decoder without
// authentication, and what it rebuilds is authenticated), or a packet that
// is unprotected on arrival. Of the latter, a retransmission, a packet that
// came after a repair of its block, or one whose sequence number was hit
// may meet the replay window first and be dropped without a line, so the
// refusals lie between `arrivals - replays` and `arrivals`.
struct Flips {
  u64 repairs = 0;
  u64 arrivals = 0;
  u64 replays = 0;
};

inline bool carries_rtx_element(const std::vector<uint8_t>& d) {
  if (d.size() < 16 || !(d[0] & 0x10)) return false;
  const size_t h = 12 + 4 * (d[0] & 0x0F);
  if (d.size() < h + 4 || d[h] != 0x10 || d[h + 1] != 0x00) return false;
  const size_t end = h + 4 + 4 * static_cast<size_t>(d[h + 2] << 8 | d[h + 3]);
  for (size_t p = h + 4; p + 2 <= end && p + 2 <= d.size(); p += 2 + d[p + 1])
    if (d[p] == 100) return true;
  return false;
}

inline Flips sort_flips(const relay_ns::Counters& c, WireOrder& order) {
  Flips f;
  for (size_t i = 0; i < c.flipped_packets.size(); i++) {
    const std::vector<uint8_t>& d = c.flipped_packets[i];
    const bool rtp_v2 = d.size() >= 12 && (d[0] & 0xC0) == 0x80;
    const bool rtcp = rtp_v2 && d[1] >= 192 && d[1] <= 223;
    if (rtp_v2 && !rtcp && (d[1] & 0x7F) == ALFEC_REPAIR_PT) {
      f.repairs++;
      continue;
    }
    f.arrivals++;
    const size_t bit = i < c.flipped_bits.size() ? c.flipped_bits[i] : 0;
    const bool sn_hit = bit >= 16 && bit < 32;
    if (!rtcp && d.size() >= 12 && (carries_rtx_element(d) || sn_hit || order.came_late(static_cast<u16>(d[2] << 8 | d[3]))))
      f.replays++;
  }
  return f;
}

// The kit's record of received frames, and beside it what the library said
// of each: whether it called the frame complete.
struct Frames {
  Received* got = nullptr;
  std::mutex m;
  std::vector<u32> complete;
};

inline void on_frame(mnet_frame_t* f, void* ctx) {
  auto* fr = static_cast<Frames*>(ctx);
  {
    std::lock_guard<std::mutex> l(fr->m);
    fr->complete.push_back(f->complete);
  }
  e2e_test::on_frame(f, fr->got);
}

// What a delivered frame that matches no input looks like against the
// input sent in its place: sizes, first differing byte, bytes that differ.
inline std::string describe(const Bytes& got, const Bytes& sent) {
  size_t first = 0;
  while (first < got.size() && first < sent.size() && got[first] == sent[first]) first++;
  size_t differ = 0;
  for (size_t i = 0; i < got.size() && i < sent.size(); i++) differ += got[i] != sent[i] ? 1 : 0;
  char b[160];
  std::snprintf(b, sizeof b, "%zu bytes for %zu, first difference at %zu, %zu bytes differ", got.size(), sent.size(),
                first, differ);
  return b;
}

}  // namespace e2e_case_srtp

// Case 1 with SRTP on both handles, and a relay that inverts one bit of 1%
// of the datagrams from A to B: every altered media packet fails
// authentication and is refused, an altered repair rebuilds nothing that
// passes authentication, FEC (its repairs combine the protected packets)
// and retransmissions repair what was refused or lost, and no altered byte
// reaches the frame callback.
inline void RunSrtpCase() {
  namespace cs = e2e_case_srtp;
  constexpr size_t kFrames = 300;
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(1280, 720, kFrames, 30);
  ASSERT_EQ(stream.size(), kFrames) << "x264 is needed";
  Pair p(20270108);
  ASSERT_NO_FATAL_FAILURE(p.Build(106, 128));

  // The keys are the test's: seeded random master keys and salts.
  std::mt19937_64 gen(0x5e7u);
  auto random_key = [&gen] {
    std::vector<u8> k(30);
    for (u8& b : k) b = static_cast<u8>(gen());
    return k;
  };
  std::vector<u8> media = random_key(), feedback = random_key();
  std::vector<u8> k1 = media, k2 = media, k3 = feedback, k4 = media, k5 = media, k6 = feedback;
  mnet_crypt_channel_cfg_t out = cs::channel(TRUE, k1, k2, k3, p.tx);
  mnet_crypt_channel_cfg_t in = cs::channel(FALSE, k4, k5, k6, p.rx);
  ASSERT_EQ(mnet_enable_send_crypt(p.tx, TRUE, &out), 0);
  ASSERT_EQ(mnet_enable_recv_crypt(p.rx, TRUE, &in), 0);
  for (auto* k : {&k1, &k2, &k3, &k4, &k5, &k6}) std::fill(k->begin(), k->end(), 0);
  BOOL32 on_tx = FALSE, on_rx = FALSE;
  for (int side = 0; side < 2; side++) {
    u8 keys[3][MNET_CRYPT_KEY_MAX] = {};
    mnet_crypt_channel_cfg_t rb{};
    rb.rtp.key.key = keys[0];
    rb.rtcp.key.key = keys[1];
    rb.rtcpfb.key.key = keys[2];
    rb.rtp.key.key_len = rb.rtcp.key.key_len = rb.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
    EXPECT_EQ(side == 0 ? mnet_get_send_crypt_cfg(p.tx, &on_tx, &rb) : mnet_get_recv_crypt_cfg(p.rx, &on_rx, &rb), 0);
    std::memset(keys, 0, sizeof(keys));
  }

  relay_ns::Impairment loss = BurstLoss();
  loss.bit_flip = 0.01;
  // Shared with the relay's thread, which may outlive this scope's end.
  auto order = std::make_shared<cs::WireOrder>();
  loss.select = [order](const uint8_t* d, size_t n) {
    order->see(d, n);
    return true;
  };
  p.relay.Configure(relay_ns::kAtoB, loss);
  ASSERT_NO_FATAL_FAILURE(EnableNackAndAlfec(p));

  // The library's warning lines reach the count as well as its file.
  cs::Refusals refused;
  cs::g_refusals = &refused;
  mnet_log_set_engine_trace(&cs::count_line);
  const u32 dst = mnet_log_get_dst();
  mnet_log_set_dst(0, dst | MNET_LOG_DST_WEBRTC);
  cs::Frames frames;
  frames.got = &p.got;
  ASSERT_EQ(mnet_set_recv_frame_cb(p.rx, cs::on_frame, &frames), 0);
  ASSERT_NO_FATAL_FAILURE(p.Start());

  // Each frame stamped when it is handed over, as in case 1: stamped from
  // the schedule, a late wake-up of the rig's thread reads as network
  // jitter, and the receiver holds every later frame that much longer.
  VideoRun run;
  run.stamp_at_hand_over = true;
  ReceiverHolds holds(p.rx, p.got);
  ASSERT_NO_FATAL_FAILURE(run.Send(p, stream, 106, 1280, 720));
  p.WaitFrames(stream.size(), std::chrono::seconds(5));
  holds.Stop();
  // Every datagram the relay holds has arrived before the counts are read.
  for (int i = 0; i < 500 && p.relay.pending() != 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const VideoFigures v = compare(p, run, stream);
  const LatencyJudgement judged = judge_run_latency(holds, p, run, stream);
  const relay_ns::Counters a2b = p.relay.counters(relay_ns::kAtoB);
  const u32 rebuilt = fec_rebuilt(p.rx);
  mnet_recv_fec_status_t fs{};
  EXPECT_EQ(_mnet_get_recv_fec_state(p.rx, &fs), 0);
  // A moment for the receive task to finish the last datagrams: the count
  // settles once it reaches the relay's.
  const cs::Flips flips = cs::sort_flips(a2b, *order);
  const auto settle = SteadyClock::now() + std::chrono::seconds(2);
  while (refused.rtp + refused.rtcp + refused.invalid + flips.replays < flips.arrivals && SteadyClock::now() < settle)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  mnet_log_set_engine_trace(nullptr);
  cs::g_refusals = nullptr;
  mnet_log_set_dst(0, dst);
  const u64 refused_all = refused.rtp + refused.rtcp + refused.invalid;
  // A delivered frame that matches no input is corrupted where the library
  // called it complete; one it flagged incomplete (a packet never repaired
  // in time) is counted apart and only misses the byte-equal count.
  size_t incomplete = 0, corrupted = 0;
  {
    std::set<Bytes> inputs(stream.begin(), stream.end());
    std::lock_guard<std::mutex> l(p.got.m);
    std::lock_guard<std::mutex> l2(frames.m);
    for (u32 c : frames.complete) incomplete += c == 0 ? 1 : 0;
    for (size_t k = 0; k < p.got.frames.size(); k++) {
      if (inputs.count(p.got.frames[k]) != 0) continue;
      const bool flagged = k < frames.complete.size() && frames.complete[k] == 0;
      if (!flagged) corrupted++;
      std::printf("[e2e srtp] frame %zu (%s): %s\n", k, flagged ? "flagged incomplete" : "called complete",
                  k < stream.size() ? cs::describe(p.got.frames[k], stream[k]).c_str() : "beyond the input");
    }
  }
  std::printf("[e2e srtp] sent %zu delivered %zu equal %zu corrupted %zu (of %zu mismatching); relay dropped %llu flipped %llu of %llu "
              "(repairs %llu, replay-prone %llu); incomplete %zu; refused rtp %llu rtcp %llu invalid %llu rebuilt %llu; resent %llu; "
              "fec started %u rebuilt %u; protection send %d recv %d; latency p50 %.1f p90 %.1f p99 %.1f ms\n",
              v.sent, v.delivered, v.equal, corrupted, v.corrupted, static_cast<unsigned long long>(a2b.dropped),
              static_cast<unsigned long long>(a2b.flipped), static_cast<unsigned long long>(a2b.received),
              static_cast<unsigned long long>(flips.repairs), static_cast<unsigned long long>(flips.replays), incomplete,
              static_cast<unsigned long long>(refused.rtp.load()), static_cast<unsigned long long>(refused.rtcp.load()),
              static_cast<unsigned long long>(refused.invalid.load()), static_cast<unsigned long long>(refused.rebuilt.load()),
              static_cast<unsigned long long>(p.resends.resent.load()), fs.started, rebuilt, static_cast<int>(on_tx),
              static_cast<int>(on_rx), v.p50_ms, v.p90_ms, v.p99_ms);
  print_latency_judgement("e2e srtp", judged, holds);
  EXPECT_EQ(on_tx, TRUE);
  EXPECT_EQ(on_rx, TRUE);
  EXPECT_GT(a2b.flipped, 0u);
  ASSERT_EQ(flips.repairs + flips.arrivals, a2b.flipped);
  // Every altered packet that is unprotected on arrival is refused (a few
  // by the replay window, without a line), and altered repairs were among
  // them.
  EXPECT_LE(refused_all, flips.arrivals);
  EXPECT_GE(refused_all + flips.replays, flips.arrivals);
  EXPECT_GT(flips.repairs, 0u);
  EXPECT_EQ(corrupted, 0u);
  EXPECT_GE(v.equal * 100, v.sent * 99);
  EXPECT_GT(p.resends.resent.load(), 0u);
  // FEC repairs under SRTP: its repairs cover the protected packets, and
  // what it rebuilds is authenticated before it is delivered.
  EXPECT_EQ(fs.started, 1u);
  EXPECT_GT(rebuilt, 0u);
  expect_latency_within_judgement(judged, v.p50_ms);
}

}  // namespace e2e_test
