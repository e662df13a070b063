// The library end to end at 1080p through the lossy relay, beside two bare
// UDP sockets moving the same bytes through the same relay.
//
// BM_LibraryE2e/<loss %>: the pair of the end-to-end video case (A =
// mnet_create_rt_instance(106, 128) sends, B = (128, 106) receives, NACK on
// both sides, ALFEC on its payload 124) sends an x264 1080p stream at 30
// frames a second for 20 s through the seeded relay, with no loss (0) or
// with 5% loss in bursts of at most two packets (5), the video case's
// impairment. A frame counts as delivered when B's frame callback gives
// bytes equal to the frame sent; its latency runs from the send call to the
// callback.
//
// BM_BareUdpRelay/<loss %>: the floor. The same frames, paced the same way,
// cut into 1272-byte datagrams (a 12-byte header and 1260 bytes of the
// frame) and sent a frame a sendmmsg call from one bare UDP socket through
// the same relay, with the same impairment, to a second bare socket whose
// thread drains it with recvmmsg and counts a frame whole when all its
// datagrams are in (no recovery: under loss many never are): the pair of
// bench/bare_udp_pair.h.
// Its per-frame transfer time runs from the first datagram sent to the last
// one of the frame received.
//
// Both are timed in the process's CPU time less the relay's thread (the
// relay stands for the network: it is in both runs and is neither side's
// work, 55-65% of the floor's CPU), so the rates compare frames per CPU
// second of the two ends: the library's delivered frames against the
// floor's frames moved. The relay's share is the counter
// "relay_cpu_ms_per_frame" (its thread's CPU clock, taken on its first
// datagram). Counters: "cpu_ms_per_frame" (without the relay),
// "delivered_share", the latency percentiles "p50_ms"/"p90_ms"/"p99_ms"
// and, for the library, the same above the floor's transfer time at the same
// loss ("p50_above_floor_ms", ...), and the median latency of the first and
// the last third of the frames, at most 10 s each ("p50_first_part_ms",
// "p50_last_part_ms": a delay that grows over the run shows there). The
// relay adds no delay of its own here, so the floor's transfer time is the
// whole of the path's latency.
//
// Aims (a miss exits 1):
// - CPU: the library's delivered frames per CPU second at least 0.4 of the
//   floor's: the aim the handle benchmark set for the whole library against
//   two bare sockets at equal CPU. With loss the library's delivered frames
//   are held against the floor without loss, which delivers every frame:
//   the floor at 5% loss repairs nothing and delivers a few frames whole (40
//   of 600), so its frames per CPU second measured what loss breaks, not
//   what the library's repairs cost. The CPU per delivered frame with loss,
//   repairs and resends included, then stands beside the bare pair's CPU
//   per frame on a clean path (the floor at 5% loss stays a figure).
// - Delivery: at least 99% of the frames delivered byte-equal and none
//   corrupted (a frame the library marks incomplete is the decoder's to
//   conceal, not corrupted), at both losses: the end-to-end video case's rule.
// - Latency: the median frame latency above the floor's below 150 ms, at
//   both losses: the end-to-end video case's bound on its median latency
//   (counter "aim_150ms_over_p50" at least 1).
// - Latency on the clean path: from the send call to the frame callback at
//   most 40 ms at the median and 50 ms at the 95th percentile with no loss
//   (counters "aim_40ms_over_p50", "aim_50ms_over_p95" at least 1). What
//   the path holds a frame for there: the jitter estimate (the largest
//   frame delay, 8-10 ms of it the batching of the send and receive tasks,
//   and 10 ms for the system, times 1.02), the packets' 2-11 ms through
//   those tasks and the pace task's 10 ms round. The retry rounds of NACK
//   (2 x 20 ms and two round trips) enter only once a packet was requested:
//   held on a link that lost nothing they took the median to 72 ms.
// - Resends on the clean path: none but the round-trip probe's (the
//   receiver asks once a second for a packet that arrived, to time the
//   answer; counter "probe_requests"): at most 2 repairs in the run
//   (counter "repair_resent", "aim_2_over_repairs" at least 1).
//
// Each case runs three times, the twelve runs in a random order of turns,
// and the aims compare the medians: a case and its floor then measure the
// same minutes of a shared machine (run one after the other, 60 s each, the
// same build gave 0.39 and 0.50 for the clean path's ratio within an hour,
// the floor alone moving by 15%).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   taskset -c 11-14 build/bin/medianet_e2e_bench
// A short run (about a minute, for a smoke check) sends for 4 s in place of
// 20:
//   MNET_E2E_BENCH_SECONDS=4 build/bin/medianet_e2e_bench
// The FEC's Reed-Solomon sums take the processor's widest path; as on a
// processor without AVX-512 (the AVX2 path, or bytewise):
//   MNET_E2E_BENCH_FEC_PATH=avx2 build/bin/medianet_e2e_bench

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alfec/vrs_fec.h"
#include "bench/bare_udp_pair.h"
#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "test/mncore_stream_util.h"
#include "testing/e2e_pair.h"
#include "testing/lossy_relay.h"
#include "zurtest/bench_aim.h"

namespace e2e_bench {

using mncore_stream_util::Bytes;
using Clock = std::chrono::steady_clock;
namespace relay_ns = testing_lossy_relay;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLoopFrames = 60;  // distinct frames, sent over and over
constexpr auto kFrameGap = std::chrono::microseconds(33333);
constexpr u64 kSeed = 20270115;

const zurtest::bench::RateAim kCpuAimClean("BM_LibraryE2e/0", "BM_BareUdpRelay/0", 0.4);
const zurtest::bench::RateAim kCpuAimLoss("BM_LibraryE2e/5", "BM_BareUdpRelay/0", 0.4);
const zurtest::bench::CounterAim kDeliveryAimClean("BM_LibraryE2e/0", "delivered_share", 0.99);
const zurtest::bench::CounterAim kDeliveryAimLoss("BM_LibraryE2e/5", "delivered_share", 0.99);
const zurtest::bench::CounterAim kLatencyAimClean("BM_LibraryE2e/0", "aim_150ms_over_p50", 1.0);
const zurtest::bench::CounterAim kLatencyAimLoss("BM_LibraryE2e/5", "aim_150ms_over_p50", 1.0);
const zurtest::bench::CounterAim kCleanMedianAim("BM_LibraryE2e/0", "aim_40ms_over_p50", 1.0);
const zurtest::bench::CounterAim kCleanP95Aim("BM_LibraryE2e/0", "aim_50ms_over_p95", 1.0);
const zurtest::bench::CounterAim kCleanRepairsAim("BM_LibraryE2e/0", "aim_2_over_repairs", 1.0);

int run_seconds() {
  const char* v = std::getenv("MNET_E2E_BENCH_SECONDS");
  const int s = v ? std::atoi(v) : 20;
  return s < 1 ? 1 : (s > 600 ? 600 : s);
}

size_t frames_to_send() { return static_cast<size_t>(run_seconds()) * 30; }

const std::vector<Bytes>& stream() {
  static const std::vector<Bytes> s = mncore_stream_util::MakeH264Stream(kWidth, kHeight, kLoopFrames, 30);
  return s;
}

relay_ns::Impairment impairment(int loss_percent) {
  relay_ns::Impairment imp{};
  if (loss_percent > 0) {
    // About 5% in all: single losses and bursts of two.
    imp.loss = 0.035;
    imp.burst_start = 0.01;
    imp.burst_continue = 0.5;
    imp.max_burst = 2;
  }
  return imp;
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The CPU time of the relay's thread, known from its first datagram on:
// the relay asks its selection of every datagram it admits, on its thread,
// and this selection takes every one (as none would).
class RelayCpu {
 public:
  relay_ns::Impairment Watching(relay_ns::Impairment imp) {
    imp.select = [this](const uint8_t*, size_t) {
      if (!known_.load(std::memory_order_acquire)) {
        clockid_t id;
        if (pthread_getcpuclockid(pthread_self(), &id) == 0) {
          id_ = id;
          first_ = Read(id);
          known_.store(true, std::memory_order_release);
        }
      }
      return true;
    };
    return imp;
  }
  // Seconds the thread ran, counted from its first datagram; 0 before it.
  double Seconds() const { return known_.load(std::memory_order_acquire) ? Read(id_) - first_ : 0; }

 private:
  static double Read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  std::atomic<bool> known_{false};
  clockid_t id_{};
  double first_ = 0;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The floor's latency percentiles per loss (index 0: none, 1: 5%), for the
// library's runs after it.
struct FloorLatency {
  double p50 = 0, p90 = 0, p99 = 0;
  bool known = false;
};
FloorLatency g_floor[2];

int loss_index(int loss_percent) { return loss_percent > 0 ? 1 : 0; }

// ---- the floor: two bare sockets through the relay ------------------------------------

void BM_BareUdpRelay(benchmark::State& state) {
  const int loss = static_cast<int>(state.range(0));
  const std::vector<Bytes>& s = stream();
  if (s.size() != static_cast<size_t>(kLoopFrames)) {
    state.SkipWithError("x264 is needed");
    zurtest::bench::CaseFailed("the 1080p stream (x264)");
    return;
  }
  const size_t total = frames_to_send();
  u16 tx_port = 0, rx_port = 0;
  const int tx = bare_udp_pair::Socket(&tx_port, 8 << 20);
  const int rx = bare_udp_pair::Socket(&rx_port, 8 << 20);
  relay_ns::LossyRelay relay(kSeed);
  RelayCpu relay_cpu;
  relay.SetEndpoints(tx_port, rx_port);
  relay.Configure(relay_ns::kAtoB, relay_cpu.Watching(impairment(loss)));
  if (!relay.ok() || !relay.Start()) {
    state.SkipWithError("relay");
    zurtest::bench::CaseFailed("the relay of the floor");
    return;
  }
  bare_udp_pair::Sender sender(tx, bare_udp_pair::Loopback(relay.port_a()));

  std::vector<int> pieces(total, 0);
  for (size_t i = 0; i < total; i++)
    pieces[i] = bare_udp_pair::PiecesOf(s[i % s.size()].size());
  std::vector<int> got(total, 0);
  std::vector<Clock::time_point> first_sent(total), done_at(total);
  std::atomic<size_t> complete{0};
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    bare_udp_pair::Receive(rx, stop, [&](u32 frame) {
      if (frame >= got.size()) return;
      done_at[frame] = Clock::now();
      if (++got[frame] == pieces[frame]) complete.fetch_add(1);
    });
  });

  double cpu = 0;
  double relay_seconds = 0;
  for (auto _ : state) {
    const double c0 = cpu_seconds();
    const double r0 = relay_cpu.Seconds();
    const auto t0 = Clock::now();
    for (size_t f = 0; f < total; f++) {
      std::this_thread::sleep_until(t0 + kFrameGap * static_cast<int64_t>(f));
      const Bytes& au = s[f % s.size()];
      first_sent[f] = Clock::now();
      sender.SendFrame(static_cast<u32>(f), au.data(), au.size());
    }
    // The tail: what the relay still holds arrives within a few frames' time.
    const auto end = Clock::now() + std::chrono::seconds(2);
    size_t last = complete.load();
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const size_t now = complete.load();
      if (now == total || (now == last && loss > 0)) break;
      last = now;
    }
    const double relayed = relay_cpu.Seconds() - r0;
    relay_seconds += relayed;
    cpu += cpu_seconds() - c0 - relayed;
    state.SetIterationTime(cpu);
  }
  stop.store(true);
  receiver.join();
  relay.Stop();
  close(tx);
  close(rx);

  // A frame's transfer time: from its first datagram sent to the last of its
  // datagrams that arrived (under loss, of the bytes that made it).
  std::vector<double> latency;
  size_t whole = 0;
  for (size_t f = 0; f < total; f++) {
    if (got[f] == pieces[f]) whole++;
    if (got[f] > 0) latency.push_back(ms(done_at[f] - first_sent[f]));
  }
  FloorLatency& fl = g_floor[loss_index(loss)];
  fl.p50 = testing_e2e_pair::percentile(latency, 0.5);
  fl.p90 = testing_e2e_pair::percentile(latency, 0.9);
  fl.p99 = testing_e2e_pair::percentile(latency, 0.99);
  fl.known = true;
  const relay_ns::Counters a2b = relay.counters(relay_ns::kAtoB);
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / static_cast<double>(total);
  state.counters["relay_cpu_ms_per_frame"] = relay_seconds * 1000.0 / static_cast<double>(total);
  state.counters["delivered_share"] = static_cast<double>(whole) / static_cast<double>(total);
  state.counters["p50_ms"] = fl.p50;
  state.counters["p90_ms"] = fl.p90;
  state.counters["p99_ms"] = fl.p99;
  state.counters["relay_dropped"] = static_cast<double>(a2b.dropped);
  std::printf("[e2e bench] floor loss %d%%: %zu frames sent, %zu complete; relay dropped %llu of %llu; "
              "cpu %.3f ms a frame (the relay's %.3f apart); transfer p50 %.2f p90 %.2f p99 %.2f ms\n",
              loss, total, whole, static_cast<unsigned long long>(a2b.dropped),
              static_cast<unsigned long long>(a2b.received), cpu * 1000.0 / static_cast<double>(total),
              relay_seconds * 1000.0 / static_cast<double>(total), fl.p50, fl.p90, fl.p99);
}
BENCHMARK(BM_BareUdpRelay)->Arg(0)->Arg(5)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// ---- the library: the end-to-end video pair -----------------------------------------------

void BM_LibraryE2e(benchmark::State& state) {
  const int loss = static_cast<int>(state.range(0));
  const std::vector<Bytes>& s = stream();
  if (s.size() != static_cast<size_t>(kLoopFrames)) {
    state.SkipWithError("x264 is needed");
    zurtest::bench::CaseFailed("the 1080p stream (x264)");
    return;
  }
  const size_t total = frames_to_send();
  // Frames arrive in order, some missing: each one is matched, as it
  // arrives, with the first frame sent after the last match whose bytes it
  // equals (total: none). The callback keeps no copy of the frame: the
  // floor's receiver keeps none either, and a copy of every 1080p frame for
  // a check after the run cost more than the library's own delivery (the
  // copy and the fresh pages it faulted in). Made before the pair, so that
  // it outlives the pair's receiver.
  std::vector<size_t> matched;
  matched.reserve(total + 64);
  size_t next_match = 0;
  testing_e2e_pair::PairCore p(kSeed);
  std::string why;
  bool ok = p.Build(106, 128, &why);
  RelayCpu relay_cpu;
  if (ok) {
    p.relay.Configure(relay_ns::kAtoB, relay_cpu.Watching(impairment(loss)));
    mnet_alfec_param_t fec{0, 5, 15, 0, 100, 1};
    ok = mnet_set_send_nack(p.tx, TRUE, 0) == 0 && mnet_set_recv_nack(p.rx, TRUE, 0) == 0 &&
         mnet_set_send_fec(p.tx, &fec) == 0 && mnet_enable_send_fec(p.tx, TRUE) == 0 &&
         mnet_enable_recv_fec(p.rx, TRUE) == 0;
    if (!ok) why = "NACK or ALFEC set-up failed";
  }
  std::unique_lock<std::mutex> inspect_lock(p.got.m);
  p.got.inspect = [&](const u8* data, size_t size) {
    size_t match = total;
    for (size_t i = next_match; i < total && i < next_match + 2 * s.size(); i++) {
      const Bytes& want = s[i % s.size()];
      if (want.size() == size && std::memcmp(want.data(), data, size) == 0) {
        match = i;
        break;
      }
    }
    if (match < total) next_match = match + 1;
    matched.push_back(match);
  };
  inspect_lock.unlock();
  ok = ok && p.Start(&why);
  if (!ok) {
    state.SkipWithError(why.c_str());
    zurtest::bench::CaseFailed("the end-to-end pair: " + why);
    return;
  }

  std::vector<Clock::time_point> sent_at(total);
  double cpu = 0;
  double relay_seconds = 0;
  bool send_failed = false;
  for (auto _ : state) {
    const double c0 = cpu_seconds();
    const double r0 = relay_cpu.Seconds();
    const u64 start_ms = mnet_time_us() / 1000 + 1;
    const auto t0 = Clock::now();
    for (size_t n = 0; n < total; n++) {
      std::this_thread::sleep_until(t0 + kFrameGap * static_cast<int64_t>(n));
      const Bytes& au = s[n % s.size()];
      mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(au.size()));
      if (f == nullptr) {
        send_failed = true;
        break;
      }
      std::memcpy(f->data, au.data(), au.size());
      f->data_size = static_cast<u32>(au.size());
      f->media_type = 106;
      f->capture_ts = static_cast<u32>(n * 3000);
      f->capture_ms = start_ms + n * 33;
      const int nal = au.size() > 4 ? (au[4] & 0x1F) : 0;
      f->key_frame = nal == 7 || nal == 5 ? 1 : 0;
      f->complete = 1;
      f->width = kWidth;
      f->height = kHeight;
      sent_at[n] = Clock::now();
      if (mnet_send_frame(p.tx, f) != 0) send_failed = true;
      mnet_put_frame(f);
    }
    // The tail: the jitter buffer's playout delay and the last repairs.
    p.WaitFrames(total, std::chrono::seconds(5));
    const double relayed = relay_cpu.Seconds() - r0;
    relay_seconds += relayed;
    cpu += cpu_seconds() - c0 - relayed;
    state.SetIterationTime(cpu);
  }
  const relay_ns::Counters a2b = p.relay.counters(relay_ns::kAtoB);
  const u64 resent = p.resends.resent.load();
  const u32 probes = testing_e2e_pair::probe_requests(p.rx);
  const u64 repairs = resent > probes ? resent - probes : 0;
  const u32 rebuilt = testing_e2e_pair::fec_rebuilt(p.rx);

  size_t equal = 0, corrupted = 0, incomplete = 0;
  std::vector<double> latency;
  std::vector<double> first_part, last_part;  // the first and the last third sent (at most 10 s)
  const size_t part = std::min<size_t>(300, total / 3);
  {
    std::lock_guard<std::mutex> l(p.got.m);
    for (size_t k = 0; k < matched.size(); k++) {
      const size_t match = matched[k];
      if (match == total) {
        // A frame the library marked incomplete is the decoder's to conceal;
        // one marked complete with other bytes is corrupted.
        if (k < p.got.complete.size() && !p.got.complete[k]) {
          incomplete++;
        } else {
          corrupted++;
        }
        continue;
      }
      equal++;
      latency.push_back(ms(p.got.at[k] - sent_at[match]));
      if (match < part) first_part.push_back(latency.back());
      if (match >= total - part) last_part.push_back(latency.back());
    }
  }
  const double p50 = testing_e2e_pair::percentile(latency, 0.5);
  const double p90 = testing_e2e_pair::percentile(latency, 0.9);
  const double p95 = testing_e2e_pair::percentile(latency, 0.95);
  const double p99 = testing_e2e_pair::percentile(latency, 0.99);
  const FloorLatency& fl = g_floor[loss_index(loss)];
  if (!fl.known) std::printf("[e2e bench] (no floor run at loss %d%%: latency above it is the whole latency)\n", loss);
  const double above50 = p50 - fl.p50;
  if (send_failed) zurtest::bench::CaseFailed("a frame could not be sent at loss " + std::to_string(loss));
  if (corrupted > 0) zurtest::bench::CaseFailed("corrupted frames delivered at loss " + std::to_string(loss));

  state.SetItemsProcessed(static_cast<int64_t>(equal));
  state.counters["cpu_ms_per_frame"] = equal ? cpu * 1000.0 / static_cast<double>(equal) : 0;
  state.counters["relay_cpu_ms_per_frame"] = relay_seconds * 1000.0 / static_cast<double>(total);
  state.counters["delivered_share"] = static_cast<double>(equal) / static_cast<double>(total);
  state.counters["corrupted"] = static_cast<double>(corrupted);
  state.counters["incomplete"] = static_cast<double>(incomplete);
  state.counters["p50_ms"] = p50;
  state.counters["p90_ms"] = p90;
  state.counters["p99_ms"] = p99;
  state.counters["p50_above_floor_ms"] = above50;
  state.counters["p90_above_floor_ms"] = p90 - fl.p90;
  state.counters["p99_above_floor_ms"] = p99 - fl.p99;
  state.counters["aim_150ms_over_p50"] = above50 > 0 ? 150.0 / above50 : 150.0;
  state.counters["p50_first_part_ms"] = testing_e2e_pair::percentile(first_part, 0.5);
  state.counters["p50_last_part_ms"] = testing_e2e_pair::percentile(last_part, 0.5);
  state.counters["p95_ms"] = p95;
  state.counters["aim_40ms_over_p50"] = p50 > 0 ? 40.0 / p50 : 40.0;
  state.counters["aim_50ms_over_p95"] = p95 > 0 ? 50.0 / p95 : 50.0;
  state.counters["resent"] = static_cast<double>(resent);
  state.counters["probe_requests"] = probes;
  state.counters["repair_resent"] = static_cast<double>(repairs);
  state.counters["aim_2_over_repairs"] = repairs > 0 ? 2.0 / static_cast<double>(repairs) : 2.0;
  state.counters["fec_rebuilt"] = rebuilt;
  std::printf("[e2e bench] library loss %d%%: %zu frames sent, %zu delivered equal, %zu corrupted, %zu marked incomplete; relay "
              "dropped "
              "%llu of %llu; resent %llu, fec rebuilt %u; cpu %.3f ms a delivered frame (the relay's %.3f a frame apart); latency p50 %.1f p90 %.1f "
              "p99 %.1f ms (above the floor %.1f / %.1f / %.1f); p50 of the first and last %zu frames %.1f, %.1f ms\n",
              loss, total, equal, corrupted, incomplete, static_cast<unsigned long long>(a2b.dropped),
              static_cast<unsigned long long>(a2b.received), static_cast<unsigned long long>(resent), rebuilt,
              equal ? cpu * 1000.0 / static_cast<double>(equal) : 0.0,
              relay_seconds * 1000.0 / static_cast<double>(total), p50, p90, p99, above50, p90 - fl.p90,
              p99 - fl.p99, part, testing_e2e_pair::percentile(first_part, 0.5),
              testing_e2e_pair::percentile(last_part, 0.5));
  std::printf("[e2e bench] library loss %d%%: send to frame out p50 %.1f p95 %.1f ms; resent %llu, %u of them "
              "answers to round-trip probes, %llu repairs\n",
              loss, p50, p95, static_cast<unsigned long long>(resent), probes, static_cast<unsigned long long>(repairs));
}
BENCHMARK(BM_LibraryE2e)->Arg(0)->Arg(5)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace e2e_bench

int main(int argc, char** argv) {
  if (const char* path = std::getenv("MNET_E2E_BENCH_FEC_PATH")) {
    const std::string p = path;
    const s32 widest = p == "bytewise" ? alfec_gf::kPathBytewise
                       : p == "avx2"   ? alfec_gf::kPathAvx2
                       : p == "avx512" ? alfec_gf::kPathAvx512
                                       : alfec_gf::kPathAvx512Gfni;
    (void)alfec_gf::LimitPath(widest);
    std::printf("[e2e bench] Reed-Solomon path %d (asked %s, the machine's widest %d)\n", alfec_gf::Path(), path,
                alfec_gf::MachinePath());
  }
  return zurtest::bench::RunBenchmarksInterleaved(argc, argv);
}
