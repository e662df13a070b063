// Case 3 of the end-to-end table.
#pragma once

#include <set>

#include "mnet_engine/mnet_voe.h"
#include "test/e2e_kit.h"

namespace e2e_test {
namespace e2e_case_audio {

constexpr u32 kPtype = 120;          // 48 kHz in the engine's audio table
constexpr u32 kTicksPerPacket = 960;  // 20 ms at 48 kHz
constexpr size_t kTailPackets = 10;   // the clean tail after a run (200 ms)
constexpr int kPacketMs = 20;
constexpr size_t kHeadBytes = 8;      // counter, then a hash of the rest

inline u32 fnv1a(const u8* p, size_t n) {
  u32 h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

inline u32 read_be32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}

// Packet n's payload: not audio, but bytes that name the packet and show
// any change: its number, a hash of the body, and a body of 40..199 bytes
// drawn from the number.
inline Bytes payload(u32 n) {
  const size_t body = 40 + (n * 37u) % 160u;
  Bytes b(kHeadBytes + body);
  u64 x = 0x9E3779B97F4A7C15ull * (n + 1);
  for (size_t i = 0; i < body; i++) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    b[kHeadBytes + i] = static_cast<u8>(x);
  }
  const u32 h = fnv1a(b.data() + kHeadBytes, body);
  for (int k = 0; k < 4; k++) {
    b[k] = static_cast<u8>(n >> (24 - 8 * k));
    b[4 + k] = static_cast<u8>(h >> (24 - 8 * k));
  }
  return b;
}

// The packet a payload names, or -1 when its bytes are not exactly what
// was sent under that number.
inline s64 packet_of(const u8* data, size_t n) {
  if (data == nullptr || n < kHeadBytes) return -1;
  const u32 k = read_be32(data);
  const Bytes want = payload(k);
  if (want.size() != n || std::memcmp(want.data(), data, n) != 0) return -1;
  return k;
}

// The packet an RTP datagram carries (the relay keeps copies of what it
// dropped), or -1.
inline s64 packet_of_datagram(const std::vector<u8>& d) {
  if (d.size() < 12 || (d[0] >> 6) != 2) return -1;
  size_t off = 12 + 4u * (d[0] & 0x0F);
  if ((d[0] & 0x10) != 0) {
    if (d.size() < off + 4) return -1;
    off += 4 + 4u * ((static_cast<size_t>(d[off + 2]) << 8) | d[off + 3]);
  }
  if (d.size() <= off) return -1;
  return packet_of(d.data() + off, d.size() - off);
}

// What B's frame callback saw.
struct Heard {
  std::mutex m;
  std::condition_variable cv;
  std::vector<s64> packet;  // -1: bytes that match no packet sent
  std::vector<u32> frame_id;
  std::vector<u32> ptype;
  s64 last = -1;
};

inline void on_audio(mnet_frame_t* f, void* ctx) {
  auto* h = static_cast<Heard*>(ctx);
  const s64 k = packet_of(f->data, f->data_size);
  std::lock_guard<std::mutex> l(h->m);
  h->packet.push_back(k);
  h->frame_id.push_back(f->frame_id);
  h->ptype.push_back(f->media_type);
  if (k > h->last) h->last = k;
  h->cv.notify_all();
}

// The receiving channel's jitter control, read through the engine glue by
// the receiving handle (no handle operation reports it).
inline bool jitter_figures(MNET_HANDLE rx, webrtc::MnetVoc::JitterFigures* out) {
  webrtc::MnetVoc* voc = mnet_get_audio_channel(rx);
  if (voc == nullptr) return false;
  *out = voc->GetJitterFigures();
  mnet_put_audio_channel(rx);
  return true;
}

inline double q8_to_ms(s32 q8, s32 packet_ms) {
  return static_cast<double>(q8) * (packet_ms > 0 ? packet_ms : kPacketMs) / 256.0;
}

struct RunFigures {
  int jitter_ms = 0;
  size_t sent = 0;
  size_t delivered = 0;
  size_t corrupted = 0;      // bytes that match no packet sent, or a payload type not sent
  size_t duplicates = 0;     // a packet delivered again
  size_t out_of_order = 0;   // a packet delivered after a later one
  size_t id_mismatch = 0;    // frame numbers that do not step over exactly the packets skipped
  size_t reported_lost = 0;  // packets the frame numbers skipped
  size_t unaccounted = 0;    // neither delivered nor reported lost (nor dropped before the first or after the last)
  size_t relay_dropped = 0;
  size_t recovered = 0;      // dropped by the relay, delivered from a resend
  size_t dropped_inside = 0;  // dropped by the relay between the first and the last packet delivered
  s64 first = -1, last = -1;  // first and last packet delivered
  s64 last_kept = -1;         // the last packet the relay let through
  size_t tail_delivered = 0;  // packets of the clean tail that came out
  u32 stat_lost = 0;          // the receive statistics' lost packets
  u64 resent = 0;             // resends the sender's adapter sent
  size_t stall_periods = 0;   // 20 ms periods the sender fell behind its pace
  // The delay manager's target (ms), sampled every 100 ms once settled.
  double target_p50_ms = 0, target_min_ms = 0, target_max_ms = 0;
  s32 base_p50 = 0;
  // Playout decisions from the first packet to the last send, and the
  // losses reported in that time.
  u64 expands = 0, accelerates = 0, merges = 0, preemptive = 0, decisions = 0;
  size_t lost_in_window = 0;
};

inline std::string describe(const RunFigures& r) {
  char line[704];
  std::snprintf(line, sizeof line,
                "jitter %d ms: sent %zu delivered %zu lost-reported %zu out-of-order %zu duplicates %zu corrupted %zu "
                "id-mismatch %zu unaccounted %zu (relay dropped %zu, recovered by %llu resends %zu, stats lost %u); "
                "target p50 %.0f ms min %.0f max %.0f (base %d packets); expand %llu for %zu lost "
                "(accelerate %llu merge %llu preemptive %llu of %llu decisions, sender stalls %zu periods); "
                "tail %zu of %zu",
                r.jitter_ms, r.sent, r.delivered, r.reported_lost, r.out_of_order, r.duplicates, r.corrupted,
                r.id_mismatch, r.unaccounted, r.relay_dropped, static_cast<unsigned long long>(r.resent), r.recovered,
                r.stat_lost, r.target_p50_ms, r.target_min_ms, r.target_max_ms, r.base_p50,
                static_cast<unsigned long long>(r.expands), r.lost_in_window,
                static_cast<unsigned long long>(r.accelerates), static_cast<unsigned long long>(r.merges),
                static_cast<unsigned long long>(r.preemptive), static_cast<unsigned long long>(r.decisions),
                r.stall_periods, r.tail_delivered, kTailPackets);
  return line;
}

// Counts, over what B heard, the losses its frame numbers report.
inline size_t lost_so_far(Heard& h) {
  std::lock_guard<std::mutex> l(h.m);
  size_t lost = 0;
  for (size_t i = 1; i < h.frame_id.size(); i++) {
    const u32 step = h.frame_id[i] - h.frame_id[i - 1];
    if (step > 1) lost += step - 1;
  }
  return lost;
}

// Packet `n` of a run from A, stamped as captured at its place in the run
// that began at `start_ms`; false when no frame could be had.
inline bool send_packet(Pair& p, u32 n, u64 start_ms) {
  const Bytes b = payload(n);
  mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(b.size()));
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return false;
  std::memcpy(f->data, b.data(), b.size());
  f->data_size = static_cast<u32>(b.size());
  f->media_type = kPtype;
  f->capture_ts = n * kTicksPerPacket;
  f->capture_ms = start_ms + u64{n} * kPacketMs;
  EXPECT_EQ(mnet_send_frame(p.tx, f), 0) << n;
  mnet_put_frame(f);
  return true;
}

// One pair, A (120 out) to B (120 in) through the relay with 3% loss and
// the given jitter: `packets` packets of 20 ms sent at their pace, with
// the library's defaults otherwise (resend requests on).
inline RunFigures RunOnce(u64 seed, int jitter_ms, size_t packets, double settle_s) {
  RunFigures r;
  r.jitter_ms = jitter_ms;
  Heard heard;  // outlives the pair: B's callback may run until B is destroyed
  Pair p(seed);
  p.Build(kPtype, MNET_PTYPE_NONE);
  if (::testing::Test::HasFatalFailure()) return r;
  EXPECT_EQ(mnet_set_recv_frame_cb(p.rx, on_audio, &heard), 0);
  relay_ns::Impairment imp{};
  imp.loss = 0.03;
  imp.jitter_ms = jitter_ms;
  p.relay.Configure(relay_ns::kAtoB, imp);
  p.Start();
  if (::testing::Test::HasFatalFailure()) return r;

  std::vector<s32> targets, bases;
  webrtc::MnetVoc::JitterFigures at_first{};
  bool have_first = false;
  size_t lost_at_first = 0;
  const u64 start_ms = mnet_time_us() / 1000 + 1;
  const auto t0 = SteadyClock::now();
  auto last_send = t0;
  const size_t settle = static_cast<size_t>(settle_s * 1000 / kPacketMs);
  for (size_t n = 0; n < packets; n++) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(kPacketMs * static_cast<int>(n)));
    const auto now = SteadyClock::now();
    const auto gap_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_send).count();
    if (n > 0 && gap_ms > kPacketMs) r.stall_periods += static_cast<size_t>((gap_ms - kPacketMs) / kPacketMs);
    last_send = now;
    if (!send_packet(p, static_cast<u32>(n), start_ms)) break;
    r.sent++;
    webrtc::MnetVoc::JitterFigures jf{};
    if (!have_first) {
      bool any;
      {
        std::lock_guard<std::mutex> l(heard.m);
        any = !heard.packet.empty();
      }
      if (any && jitter_figures(p.rx, &jf)) {
        at_first = jf;
        lost_at_first = lost_so_far(heard);
        have_first = true;
      }
    }
    if (n % 5 == 0 && n >= settle && jitter_figures(p.rx, &jf)) {
      targets.push_back(jf.target_level_q8);
      bases.push_back(jf.base_target_level);
    }
  }
  // The decisions up to the last send, against the losses reported by then.
  webrtc::MnetVoc::JitterFigures end{};
  EXPECT_TRUE(jitter_figures(p.rx, &end));
  const size_t lost_at_end = lost_so_far(heard);

  // A clean tail (no loss, no jitter), not counted: every packet of the
  // run is then followed by packets whose frame numbers report it if it
  // never came out. Without it the run's last packets, when the jitter made
  // them later than their playout time, were dropped as late with nothing
  // after them to tell.
  p.relay.Configure(relay_ns::kAtoB, relay_ns::Impairment{});
  const auto tail_t0 = SteadyClock::now();
  for (size_t i = 0; i < kTailPackets; i++) {
    std::this_thread::sleep_until(tail_t0 + std::chrono::milliseconds(kPacketMs * static_cast<int>(i)));
    if (!send_packet(p, static_cast<u32>(packets + i), start_ms)) break;
  }

  // Which packets the relay dropped; the last one it let through must come
  // out.
  const relay_ns::Counters a2b = p.relay.counters(relay_ns::kAtoB);
  std::set<s64> dropped;
  for (const auto& d : a2b.dropped_packets) {
    const s64 k = packet_of_datagram(d);
    if (k >= 0) dropped.insert(k);
  }
  r.relay_dropped = dropped.size();
  for (s64 k = static_cast<s64>(r.sent) - 1; k >= 0; k--) {
    if (!dropped.count(k)) {
      r.last_kept = k;
      break;
    }
  }
  {
    std::unique_lock<std::mutex> l(heard.m);
    const s64 tail_last = static_cast<s64>(packets + kTailPackets) - 1;
    heard.cv.wait_for(l, std::chrono::seconds(5), [&] { return heard.last >= tail_last; });
  }
  mnet_statistic_t st{};
  EXPECT_EQ(mnet_get_statis(p.rx, &st), 0);
  r.stat_lost = st.recv_lost;
  r.resent = p.resends.resent.load();

  std::lock_guard<std::mutex> l(heard.m);
  std::set<s64> seen;
  s64 prev = -1;
  for (size_t i = 0; i < heard.packet.size(); i++) {
    const s64 k = heard.packet[i];
    if (k < 0 || heard.ptype[i] != kPtype) {
      r.corrupted++;
      continue;
    }
    if (k >= static_cast<s64>(r.sent)) {  // the tail
      if (k < prev) r.out_of_order++;
      if (!seen.count(k)) r.tail_delivered++;
      seen.insert(k);
      prev = std::max(prev, k);
      continue;
    }
    r.delivered++;
    if (seen.count(k)) {
      r.duplicates++;
      continue;
    }
    if (k < prev) r.out_of_order++;
    if (dropped.count(k)) r.recovered++;
    seen.insert(k);
    if (r.first < 0) r.first = k;
    prev = std::max(prev, k);
    r.last = std::max(r.last, k);
  }
  for (s64 k : dropped)
    if (k > r.first && k < r.last) r.dropped_inside++;
  // Each frame number steps over exactly the packets skipped.
  std::set<s64> reported;
  for (size_t i = 1; i < heard.packet.size(); i++) {
    const u32 step = heard.frame_id[i] - heard.frame_id[i - 1];
    if (step > 1) r.reported_lost += step - 1;
    const s64 a = heard.packet[i - 1], b = heard.packet[i];
    if (a < 0 || b < 0 || static_cast<s64>(step) != b - a) {
      r.id_mismatch++;
      continue;
    }
    for (s64 k = a + 1; k < b; k++) reported.insert(k);
  }
  // Every packet sent was delivered or reported lost (the tail's frame
  // numbers report the run's last ones); before the first delivered only
  // what the relay dropped may be missing, and after the last only when the
  // tail did not come either.
  for (s64 k = 0; k < static_cast<s64>(r.sent); k++) {
    if (seen.count(k) || reported.count(k)) continue;
    const bool outside = r.first < 0 || k < r.first || (k > r.last && r.tail_delivered == 0);
    if (!(outside && dropped.count(k))) r.unaccounted++;
  }
  std::vector<double> t_ms, b;
  for (s32 q : targets) t_ms.push_back(q8_to_ms(q, end.packet_ms));
  for (s32 q : bases) b.push_back(q);
  r.target_p50_ms = percentile(t_ms, 0.5);
  r.target_min_ms = percentile(t_ms, 0.0);
  r.target_max_ms = percentile(t_ms, 1.0);
  r.base_p50 = static_cast<s32>(percentile(b, 0.5));
  EXPECT_TRUE(have_first);
  if (have_first) {
    r.expands = end.expand - at_first.expand;
    r.accelerates = end.accelerate - at_first.accelerate;
    r.merges = end.merge - at_first.merge;
    r.preemptive = end.preemptive - at_first.preemptive;
    r.decisions = end.decisions - at_first.decisions;
    r.lost_in_window = lost_at_end - lost_at_first;
  }
  return r;
}

// What concealment the playout rules allow in a run. A lost packet leaves
// the next one two packet times past the last played: one concealment for
// the hole and, while the buffer is at or below its target, one more
// waiting for a late packet (k + 1 for a run of k lost, never more than
// 2k). A late packet conceals a period while it is waited for; that
// period stays in the buffer as extra delay until an acceleration plays
// two packets in one period, so beyond the losses there is one
// concealment per acceleration, the buffer's build-up to the jitter
// (jitter / 20 ms + 2) at the start, and one per period the sender itself
// fell behind.
inline u64 expand_allowance(const RunFigures& r) {
  return 2 * r.lost_in_window + r.accelerates + static_cast<u64>(r.jitter_ms / kPacketMs) + 2 + r.stall_periods;
}

}  // namespace e2e_case_audio

// Audio on the engine path: 20 ms packets of payload type 120 (opaque
// bytes, not a codec) through 3% loss, once without jitter and once with
// 0-60 ms of it; B's frames come from the pace tasks' pulls every 10 ms.
inline void RunAudioCase() {
  namespace ca = e2e_case_audio;
  const ca::RunFigures calm = ca::RunOnce(20270104, 0, 400, 3.0);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const ca::RunFigures jittery = ca::RunOnce(20270105, 60, 800, 4.0);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  std::printf("[e2e audio] %s | %s\n", ca::describe(calm).c_str(), ca::describe(jittery).c_str());
  for (const ca::RunFigures* r : {&calm, &jittery}) {
    SCOPED_TRACE(r->jitter_ms);
    EXPECT_EQ(r->corrupted, 0u);
    EXPECT_EQ(r->duplicates, 0u);
    EXPECT_EQ(r->out_of_order, 0u);
    EXPECT_EQ(r->id_mismatch, 0u);
    EXPECT_EQ(r->unaccounted, 0u);
    // The clean tail came out whole: nothing stays in the buffer at the end,
    // and the run's last packets were delivered or reported by it.
    EXPECT_EQ(r->tail_delivered, ca::kTailPackets);
    EXPECT_GE(r->last, r->last_kept - 3);
    EXPECT_GT(r->relay_dropped, 0u);
    EXPECT_GE(r->delivered * 10, r->sent * 9);
    EXPECT_LE(r->expands, ca::expand_allowance(*r));
    // The receive statistics count as lost what never came: no more than
    // the relay dropped, and no fewer than it dropped (inside the stream)
    // less what was resent.
    EXPECT_LE(r->stat_lost, r->relay_dropped);
    EXPECT_GE(static_cast<u64>(r->stat_lost) + r->resent, r->dropped_inside);
  }
  // Without jitter the arrivals are one packet time apart: the target is
  // one packet (two on a busy machine). With 0-60 ms of jitter 6% of the
  // arrivals come three or more packet times after the one before, far
  // more than the 0.5% the target's quantile leaves out, so it is at least
  // three packets. Above that it is pushed only by packets that came too
  // late for playout (resends above all), which teach the delay manager
  // with sixteen times the weight of an arrival: a resend is asked for at
  // the next 20 ms pass after the packet behind the hole arrives (up to the
  // jitter late) and meets the jitter again, two jitters and two packet
  // times in all (160 ms), which the delay manager's maximum delay caps at
  // 150 ms.
  EXPECT_LE(calm.target_p50_ms, 2.0 * ca::kPacketMs);
  EXPECT_GE(jittery.target_p50_ms, 3.0 * ca::kPacketMs);
  EXPECT_GE(jittery.target_p50_ms, calm.target_p50_ms + ca::kPacketMs);
  EXPECT_LE(jittery.target_max_ms, std::min(150.0, 2.0 * (jittery.jitter_ms + ca::kPacketMs)));
}

}  // namespace e2e_test
