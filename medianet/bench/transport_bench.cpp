// The transport layer's benchmarks: its receive path beside a bare recvmmsg
// loop, (transport_bench_aqos.h) the send queue's pacing beside a bare
// token bucket, and (transport_bench_bwtest.h) the bandwidth test's
// measured rates beside its server's throttle.
//
// The receive path:
//
// BM_BareRecvmmsg / BM_TransportMuxReceive: 512 UDP sockets on loopback
// (one per handle, as every handle's receive channel has a port of its
// own), 8 RTP datagrams of 200 bytes queued on each, then every socket
// drained. The floor drains each socket with a bare recvmmsg loop of 10
// messages (MSG_DONTWAIT, stopping at a short batch). The measured case
// drains the same kind of sockets through transport_recv_batch (10 at a
// time), whose receive callback names each datagram's channel with
// transport_find_channels on the port multiplexer (with endpoint: one hash
// of the source address), as the core's receive task does. Sending is not
// timed. Aim: at least 0.6 of the floor's rate (datagrams per second).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_transport_bench

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/mnet_pool.h"
#include "source/transport/mnet_net_mux.h"
#include "source/transport/mnet_transport.h"
#include "zurtest/bench_aim.h"

namespace transport_bench {

constexpr int kHandles = 512;
constexpr int kPerSocket = 8;
constexpr int kDatagram = 200;

const zurtest::bench::RateAim kReceiveAim("BM_TransportMuxReceive", "BM_BareRecvmmsg", 0.6);

struct Sender {
  int fd = -1;
  mnet_netaddr_t addr{};
  u8 payload[kDatagram];
  Sender() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    mnet_netaddr_set(&addr, "127.0.0.1", 0);
    bind(fd, reinterpret_cast<sockaddr*>(&addr.addr), addr.len);
    socklen_t len = sizeof(addr.addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr.addr), &len);
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    std::memset(payload, 0, sizeof(payload));
    payload[0] = 0x80;
    payload[1] = 96;
  }
  ~Sender() { close(fd); }
  // kPerSocket datagrams to each address; false when one was not sent.
  bool Fill(const std::vector<mnet_netaddr_t>& to) {
    for (int k = 0; k < kPerSocket; k++)
      for (const mnet_netaddr_t& a : to)
        if (sendto(fd, payload, sizeof(payload), 0, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != kDatagram)
          return false;
    return true;
  }
};

struct MuxCounter {
  s64 routed = 0;
  s64 unrouted = 0;
  mnet_transport_t* t = nullptr;
  static s32 Cb(void* self, mnet_pkt_t* pkt, s32) {
    auto* c = static_cast<MuxCounter*>(self);
    mnet_netchannel_t* chans[20];
    s32 n = 0;
    if (transport_find_channels(c->t, pkt, chans, 20, &n) == 0 && n == 1)
      c->routed++;
    else
      c->unrouted++;
    return 0;
  }
};

// The 512 handles' transports, made once for both cases: the floor reads
// the very sockets the transports own.
struct Handles {
  Sender sender;
  std::vector<mnet_transport_t*> ts;
  std::vector<mnet_netaddr_t> to;
  std::vector<mnet_netchannel_t> chans = std::vector<mnet_netchannel_t>(kHandles);
  std::vector<MuxCounter> counters = std::vector<MuxCounter>(kHandles);
  bool ok = false;
  Handles() {
    if (mnet_shared_pkt_pool.count == 0) mnet_init_pkt_pool(&mnet_shared_pkt_pool, 1024);
    if (mnet_init_transport() != 0) return;
    for (int i = 0; i < kHandles; i++) {
      trans_create_option_t o{};
      o.transport_type = MNET_TRANS_PROTO_UDP;
      mnet_netaddr_set(&o.local_addr, "127.0.0.1", 0);
      o.send_retry_times = o.recv_retry_times = 3;
      o.nonblock = 1;
      o.recv_buffer_size = o.send_buffer_size = 1 << 20;
      mnet_transport_t* t = transport_create_instance(&o);
      if (transport_is_err(t)) return;
      chans[i].kind = RTP_RECV_CHANNEL;
      if (transport_add_channel(t, &chans[i], &sender.addr) != 0) return;
      counters[i].t = t;
      transport_set_recvto_cb(t, &MuxCounter::Cb, &counters[i]);
      ts.push_back(t);
      to.push_back(t->opt_head.local_addr);
    }
    ok = true;
  }
  static Handles& Get() {
    static Handles h;
    return h;
  }
};

void BM_BareRecvmmsg(benchmark::State& state) {
  Handles& h = Handles::Get();
  if (!h.ok) {
    state.SkipWithError("transport set-up failed");
    return;
  }
  static u8 bufs[10][1500];
  mmsghdr msgs[10];
  iovec iov[10];
  sockaddr_storage names[10];
  s64 total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!h.sender.Fill(h.to)) state.SkipWithError("send failed");
    state.ResumeTiming();
    for (mnet_transport_t* t : h.ts) {
      for (;;) {
        for (int i = 0; i < 10; i++) {
          iov[i] = {bufs[i], sizeof(bufs[i])};
          std::memset(&msgs[i], 0, sizeof(msgs[i]));
          msgs[i].msg_hdr.msg_name = &names[i];
          msgs[i].msg_hdr.msg_namelen = sizeof(names[i]);
          msgs[i].msg_hdr.msg_iov = &iov[i];
          msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int n = recvmmsg(t->socket, msgs, 10, MSG_DONTWAIT, nullptr);
        if (n <= 0) break;
        total += n;
        benchmark::DoNotOptimize(bufs[0][1]);
        if (n < 10) break;
      }
    }
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_BareRecvmmsg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TransportMuxReceive(benchmark::State& state) {
  Handles& h = Handles::Get();
  if (!h.ok) {
    state.SkipWithError("transport set-up failed");
    return;
  }
  for (MuxCounter& c : h.counters) c.routed = c.unrouted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!h.sender.Fill(h.to)) state.SkipWithError("send failed");
    state.ResumeTiming();
    for (mnet_transport_t* t : h.ts)
      while (transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT) == 10) {
      }
  }
  s64 routed = 0, unrouted = 0;
  for (const MuxCounter& c : h.counters) {
    routed += c.routed;
    unrouted += c.unrouted;
  }
  if (unrouted) state.SkipWithError("datagrams without their channel");
  state.SetItemsProcessed(routed);
}
BENCHMARK(BM_TransportMuxReceive)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace transport_bench

// The send queue's pacing cases.
#include "transport_bench_aqos.h"

// The bandwidth-test client's measurement cases.
#include "transport_bench_bwtest.h"
