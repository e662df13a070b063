// The handle API end to end, beside bare sockets doing the same work.
//
// BM_BareUdpFrames/720|1080 / BM_LibraryFrames/720|1080: 60 frames of an
// x264 stream (1280x720 or 1920x1080, key frame every 30) go over loopback,
// one frame every 33 ms (30 a second, as the stream was made). The floor is
// the bare pair of bench/bare_udp_pair.h: the sender cuts each frame into
// datagrams of 1272 bytes (a 12-byte header and 1260 bytes of the frame) and
// sends them in one sendmmsg call, a receiving thread drains its socket with
// recvmmsg and counts a frame done when all its datagrams are in. The
// library case sends each frame with mnet_send_frame on a handle made by
// mnet_create_rt_instance(106, 128) and counts it done
// in the frame callback of a (128, 106) handle: media, packetizer, adapter
// queue, send task, transport, receive task, adapter, packetizer, jitter
// buffer and pace task. Both run on process CPU time, so the rates compare
// frames per CPU second ("at equal CPU"). Aim: the library at least 0.4 of
// the floor's frame rate. The counter "added_latency_ms" is the library's
// mean time from the send call to the callback minus the floor's mean time
// from the first datagram sent to the last received (reported, no aim).
//
// BM_BareRecvmmsg / BM_ReceiveTasks: 8 RTP datagrams of 200 bytes to
// each of 511 receive sockets (the floor) and to the receive sockets of 509
// receive handles (the table's 511 usable slots less the pair of handles of
// the frame cases; counter "handles"), sent and received in the timed part. The floor drains every socket with a bare
// recvmmsg loop (10 messages a call) on one thread. The library case gives
// each socket to a receive handle (its receive RTP channel, the sender as
// its remote) served by the library's 4 receive tasks (epoll); each
// datagram is copied into its entry's pool and counted, and taken, at hook
// point 1. Process CPU time again. Aim: at least 0.5 of the floor's rate.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_handle_bench

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bare_udp_pair.h"
#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "hook/mnet_hook.h"
#include "source/common/mnet_netaddr.h"
#include "test/mncore_stream_util.h"
#include "zurtest/bench_aim.h"

namespace handle_bench {

using mncore_stream_util::Bytes;

constexpr int kFrames = 60;
constexpr int kFrameGapMs = 33;  // 30 frames per second, as the stream was made
constexpr int kReceivers = 511;
constexpr int kPerSocket = 8;
constexpr int kSmall = 200;

const zurtest::bench::RateAim kFrames720Aim("BM_LibraryFrames/720", "BM_BareUdpFrames/720", 0.4);
const zurtest::bench::RateAim kFrames1080Aim("BM_LibraryFrames/1080", "BM_BareUdpFrames/1080", 0.4);
const zurtest::bench::RateAim kReceiveAim("BM_ReceiveTasks", "BM_BareRecvmmsg", 0.5);

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

const std::vector<Bytes>& stream_of(int lines) {
  static std::vector<Bytes> s720 = mncore_stream_util::MakeH264Stream(1280, 720, kFrames, 30);
  static std::vector<Bytes> s1080 = mncore_stream_util::MakeH264Stream(1920, 1080, kFrames, 30);
  return lines == 720 ? s720 : s1080;
}

mnet_netaddr_t netaddr(u16 port) {
  mnet_netaddr_t a{};
  mnet_netaddr_set(&a, "127.0.0.1", port);
  return a;
}

// Frames done and their latencies, shared by the sending and the receiving
// side of one run.
struct Tally {
  std::mutex m;
  std::condition_variable cv;
  int done = 0;
  double latency_ms = 0;
  std::vector<Clock::time_point> sent;

  void reset(size_t n) {
    std::lock_guard<std::mutex> l(m);
    done = 0;
    latency_ms = 0;
    sent.assign(n, Clock::time_point{});
  }
  // Frames arrive in order: the next one sent is done.
  void finish_next() {
    std::lock_guard<std::mutex> l(m);
    const size_t index = static_cast<size_t>(done);
    if (index >= sent.size()) return;
    latency_ms += ms_since(sent[index]);
    done++;
    cv.notify_all();
  }
  void finish(size_t index) {
    std::lock_guard<std::mutex> l(m);
    if (index >= sent.size()) return;
    latency_ms += ms_since(sent[index]);
    done++;
    cv.notify_all();
  }
  bool wait(int n) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::seconds(20), [&] { return done >= n; });
  }
};

double g_bare_latency_ms[2] = {0, 0};

// ---- the floor: two bare sockets -------------------------------------------------------

void BM_BareUdpFrames(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::vector<Bytes>& stream = stream_of(lines);
  if (stream.size() != static_cast<size_t>(kFrames)) {
    state.SkipWithError("x264 is needed");
    return;
  }
  u16 tx_port = 0, rx_port = 0;
  const int tx = bare_udp_pair::Socket(&tx_port, 4 << 20);
  const int rx = bare_udp_pair::Socket(&rx_port, 4 << 20);
  const sockaddr_in to = bare_udp_pair::Loopback(rx_port);
  bare_udp_pair::Sender sender(tx, to);
  Tally tally;
  std::atomic<bool> stop{false};
  std::vector<int> pieces(stream.size(), 0);
  std::vector<int> got(stream.size(), 0);
  for (size_t i = 0; i < stream.size(); i++)
    pieces[i] = bare_udp_pair::PiecesOf(stream[i].size());
  std::thread receiver([&] {
    bare_udp_pair::Receive(rx, stop, [&](u32 frame) {
      if (frame < got.size() && ++got[frame] == pieces[frame]) tally.finish(frame);
    });
  });
  double latency = 0;
  int frames = 0;
  for (auto _ : state) {
    tally.reset(stream.size());
    std::fill(got.begin(), got.end(), 0);
    for (size_t f = 0; f < stream.size(); f++) {
      {
        std::lock_guard<std::mutex> l(tally.m);
        tally.sent[f] = Clock::now();
      }
      const Bytes& au = stream[f];
      sender.SendFrame(static_cast<u32>(f), au.data(), au.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(kFrameGapMs));
    }
    if (!tally.wait(kFrames)) {
      state.SkipWithError("frames lost between bare sockets");
      break;
    }
    latency += tally.latency_ms;
    frames += tally.done;
  }
  stop.store(true);
  receiver.join();
  close(tx);
  close(rx);
  state.SetItemsProcessed(frames);
  const double mean = frames ? latency / frames : 0;
  g_bare_latency_ms[lines == 720 ? 0 : 1] = mean;
  state.counters["latency_ms"] = mean;
}
BENCHMARK(BM_BareUdpFrames)->Arg(720)->Arg(1080)->MeasureProcessCPUTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the library: a pair of handles ------------------------------------------------------

void on_frame(mnet_frame_t*, void* ctx) { static_cast<Tally*>(ctx)->finish_next(); }

struct LibraryPair {
  MNET_HANDLE tx = -1;
  MNET_HANDLE rx = -1;
  Tally tally;
  bool ok = false;

  LibraryPair() {
    setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
    if (mnet_init() != 0) return;
    tx = mnet_create_rt_instance(106, 128);
    rx = mnet_create_rt_instance(128, 106);
    if (tx < 0 || rx < 0) return;
    u16 tx_port = 0, rx_port = 0;
    close(bare_udp_pair::Socket(&tx_port, 4 << 20));
    close(bare_udp_pair::Socket(&rx_port, 4 << 20));
    mnet_netaddr_t tx_local = netaddr(tx_port), rx_local = netaddr(rx_port);
    mnet_netaddr_t to_rx = netaddr(rx_port), from_tx = netaddr(tx_port);
    bool good = mnet_set_netparam(tx, MNET_CHANNEL_SEND_RTP, MNET_NETPARAM_UDP) == 0 &&
                mnet_set_netparam(tx, MNET_CHANNEL_SEND_RTCP, MNET_NETPARAM_UDP) == 0 &&
                mnet_set_netparam(rx, MNET_CHANNEL_RECV_RTP, MNET_NETPARAM_UDP) == 0 &&
                mnet_set_netparam(rx, MNET_CHANNEL_RECV_RTCP, MNET_NETPARAM_UDP) == 0;
    good = good && mnet_set_entry_addr(tx, MNET_CHANNEL_SEND_RTP, &tx_local, &to_rx, nullptr, 1, 0) == 0;
    good = good && mnet_set_entry_addr(tx, MNET_CHANNEL_SEND_RTCP, &tx_local, &to_rx, &to_rx, 1, 1) == 0;
    good = good && mnet_set_entry_addr(rx, MNET_CHANNEL_RECV_RTP, &rx_local, nullptr, &from_tx, 0, 1) == 0;
    good = good && mnet_set_entry_addr(rx, MNET_CHANNEL_RECV_RTCP, &rx_local, &from_tx, &from_tx, 1, 1) == 0;
    mnet_bw_cfg_t bw{1000000000u, 1000000000u, 1000000000u};
    good = good && mnet_set_send_bandwidth(tx, &bw) == 0;
    good = good && mnet_set_recv_frame_cb(rx, on_frame, &tally) == 0;
    good = good && mnet_start_recv(rx) == 0 && mnet_start_send(tx) == 0;
    ok = good;
  }
};

LibraryPair& pair() {
  static LibraryPair p;
  return p;
}

void BM_LibraryFrames(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::vector<Bytes>& stream = stream_of(lines);
  LibraryPair& p = pair();
  if (stream.size() != static_cast<size_t>(kFrames) || !p.ok) {
    state.SkipWithError(!p.ok ? "handle set-up failed" : "x264 is needed");
    return;
  }
  double latency = 0;
  int frames = 0;
  u64 capture_ms = mnet_time_us() / 1000 + 1;
  for (auto _ : state) {
    p.tally.reset(stream.size());
    for (size_t f = 0; f < stream.size(); f++) {
      const Bytes& au = stream[f];
      mnet_frame_t* fr = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(au.size()));
      if (!fr) {
        state.SkipWithError("no frame buffer");
        return;
      }
      std::memcpy(fr->data, au.data(), au.size());
      fr->data_size = static_cast<u32>(au.size());
      fr->media_type = 106;
      // Stamped at hand-over, as a camera stamps its frames: stamped from a
      // count of 33 ms steps, the pauses between the repetitions (and the
      // oversleeps of each gap) reached the receiver as frames the network
      // held back by up to 200 ms, and its jitter estimate held them for
      // two minutes.
      fr->capture_ms = std::max<u64>(capture_ms + 1, mnet_time_us() / 1000);
      capture_ms = fr->capture_ms;
      fr->capture_ts = static_cast<u32>(capture_ms * 90);
      fr->key_frame = (au[4] & 0x1F) == 7 ? 1 : 0;
      fr->complete = 1;
      {
        std::lock_guard<std::mutex> l(p.tally.m);
        p.tally.sent[f] = Clock::now();
      }
      if (mnet_send_frame(p.tx, fr) != 0) state.SkipWithError("send failed");
      mnet_put_frame(fr);
      std::this_thread::sleep_for(std::chrono::milliseconds(kFrameGapMs));
    }
    if (!p.tally.wait(kFrames)) {
      state.SkipWithError("frames lost through the library");
      break;
    }
    latency += p.tally.latency_ms;
    frames += p.tally.done;
  }
  state.SetItemsProcessed(frames);
  const double mean = frames ? latency / frames : 0;
  state.counters["latency_ms"] = mean;
  state.counters["added_latency_ms"] = mean - g_bare_latency_ms[lines == 720 ? 0 : 1];
}
BENCHMARK(BM_LibraryFrames)->Arg(720)->Arg(1080)->MeasureProcessCPUTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- receive intake -------------------------------------------------------------------------

struct Senders {
  int fd = -1;
  u16 port = 0;
  u8 payload[kSmall];
  Senders() {
    fd = bare_udp_pair::Socket(&port, 4 << 20);
    std::memset(payload, 0, sizeof(payload));
    payload[0] = 0x80;
    payload[1] = 106;
  }
  void fill(const std::vector<u16>& ports) {
    for (u16 p : ports) {
      const sockaddr_in to = bare_udp_pair::Loopback(p);
      for (int i = 0; i < kPerSocket; i++) {
        payload[3] = static_cast<u8>(i);
        sendto(fd, payload, sizeof(payload), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
      }
    }
  }
};

void BM_BareRecvmmsg(benchmark::State& state) {
  Senders s;
  std::vector<int> fds;
  std::vector<u16> ports;
  for (int i = 0; i < kReceivers; i++) {
    u16 p = 0;
    fds.push_back(bare_udp_pair::Socket(&p, 4 << 20));
    ports.push_back(p);
  }
  s64 total = 0;
  u8 bufs[10][256];
  for (auto _ : state) {
    s.fill(ports);
    s64 need = static_cast<s64>(kReceivers) * kPerSocket, got = 0;
    while (got < need) {
      for (int fd : fds) {
        for (;;) {
          mmsghdr msgs[10];
          iovec iov[10];
          sockaddr_storage names[10];
          std::memset(msgs, 0, sizeof(msgs));
          for (int i = 0; i < 10; i++) {
            iov[i] = {bufs[i], sizeof(bufs[i])};
            msgs[i].msg_hdr.msg_name = &names[i];
            msgs[i].msg_hdr.msg_namelen = sizeof(names[i]);
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
          }
          const int n = recvmmsg(fd, msgs, 10, MSG_DONTWAIT, nullptr);
          if (n <= 0) break;
          got += n;
          benchmark::DoNotOptimize(bufs[0][1]);
          if (n < 10) break;
        }
      }
    }
    total += got;
  }
  for (int fd : fds) close(fd);
  close(s.fd);
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_BareRecvmmsg)->MeasureProcessCPUTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

std::atomic<s64> g_intake{0};

// Counts and takes each datagram at hook point 1.
s32 take_at_point_1(mnet_entry_t*, void*, void*) {
  g_intake.fetch_add(1, std::memory_order_relaxed);
  return MNET_ECONSUMED;
}

// The receive handles, made once: Google Benchmark runs the function
// several times, and a destroyed handle's slot rests before it is reused.
struct ReceiveHandles {
  Senders s;
  std::vector<MNET_HANDLE> handles;
  std::vector<u16> ports;
  ReceiveHandles() {
    mnet_netaddr_t from = netaddr(s.port);
    // The benchmark pair holds two of the table's 511 slots.
    for (int i = 0; i < kReceivers - 2; i++) {
      MNET_HANDLE h = mnet_create_rt_instance(128, 106);
      if (h < 0) break;
      u16 p = 0;
      close(bare_udp_pair::Socket(&p, 4 << 20));
      mnet_netaddr_t local = netaddr(p);
      if (mnet_set_netparam(h, MNET_CHANNEL_RECV_RTP, MNET_NETPARAM_UDP) != 0 ||
          mnet_set_entry_addr(h, MNET_CHANNEL_RECV_RTP, &local, nullptr, &from, 0, 1) != 0) {
        mnet_destroy_instance(h);
        continue;
      }
      mnet_entry_t* e = mnet_get_entry(h);
      auto* ext = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
      ext->hook_id = MNET_HOOK_RECV_TRANSPORT;
      hook_register_func(e, take_at_point_1, ext);
      mnet_put_entry(e);
      handles.push_back(h);
      ports.push_back(p);
    }
  }
};

void BM_ReceiveTasks(benchmark::State& state) {
  LibraryPair& lp = pair();  // the library (and its tasks) is up
  if (!lp.ok) {
    state.SkipWithError("library set-up failed");
    return;
  }
  static ReceiveHandles rh;
  state.counters["handles"] = static_cast<double>(rh.handles.size());
  if (rh.handles.size() < 500) {
    state.SkipWithError("receive handles could not be made");
    return;
  }
  s64 total = 0;
  for (auto _ : state) {
    g_intake.store(0);
    rh.s.fill(rh.ports);
    const s64 need = static_cast<s64>(rh.ports.size()) * kPerSocket;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (g_intake.load() < need && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (g_intake.load() < need) {
      state.SkipWithError("datagrams lost in the receive tasks");
      break;
    }
    total += g_intake.load();
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_ReceiveTasks)->MeasureProcessCPUTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace handle_bench
