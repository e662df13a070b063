// Packet rate of the data switch beside a bare relay, loopback to loopback.
//
// BM_BareRelay: a thread of this program reads 1,200-byte RTP packets from a
// UDP socket on 127.0.0.1 with recvmmsg (up to 64 at a time) and sends each
// on to the receiver with sendmsg: the least a relay can do.
// BM_SwitchOneRule: the same packets through one data-switch instance: a
// receive group on 127.0.0.1 with one RTP rule (any source, to the receiver's
// address), received, classified, looked up and sent by the instance task.
//
// The benchmark thread is sender and receiver alike, in both cases the same
// way: it keeps at most kBenchWindow packets on the road (well inside the
// socket buffers, so none is lost), sending with sendmmsg and receiving with
// recvmmsg so that its own cost per packet stays small beside the relay's;
// "pkts/s" is the rate of packets that came back through the relay (an
// iteration is one send-and-receive round, not one packet).
// BM_SwitchOneRule also reports "vs_bare", its rate over BM_BareRelay's of
// the same run (target: at least 0.5).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/dataswitch_dataswitch_bench

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <dataswitch/dataswitch.h>

#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kBenchPktSize = 1200;
constexpr uint32_t kBenchWindow = 32;
constexpr int kBenchWaitMs = 2000;  // a packet that does not come within this is lost
constexpr unsigned kBenchBatch = 64;

double g_benchBareRate = 0;

sockaddr_in BenchLoopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// A UDP socket on 127.0.0.1 at a port the kernel chose; its address in *out.
int BenchBind(sockaddr_in* out) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a = BenchLoopback(0);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  const int buf = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
  *out = a;
  return fd;
}

std::vector<uint8_t> BenchRtp(uint16_t seq) {
  std::vector<uint8_t> p(kBenchPktSize, 0xab);
  p[0] = 0x80;
  p[1] = 96;
  p[2] = static_cast<uint8_t>(seq >> 8);
  p[3] = static_cast<uint8_t>(seq);
  const uint32_t ts = seq * 3000u;
  p[4] = static_cast<uint8_t>(ts >> 24);
  p[5] = static_cast<uint8_t>(ts >> 16);
  p[6] = static_cast<uint8_t>(ts >> 8);
  p[7] = static_cast<uint8_t>(ts);
  p[8] = 0x11, p[9] = 0x22, p[10] = 0x33, p[11] = 0x44;
  return p;
}

// The bare relay: recvmmsg on its socket, sendmsg of each packet to the
// receiver.
class BenchBareRelay {
 public:
  BenchBareRelay(const sockaddr_in& to) : to_(to) {
    fd_ = BenchBind(&addr_);
    if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~BenchBareRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  const sockaddr_in& addr() const { return addr_; }

 private:
  void Run() {
    std::vector<std::vector<uint8_t>> bufs(kBenchBatch, std::vector<uint8_t>(65536));
    std::vector<iovec> iov(kBenchBatch);
    std::vector<mmsghdr> msgs(kBenchBatch);
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      for (unsigned i = 0; i < kBenchBatch; ++i) {
        iov[i] = iovec{bufs[i].data(), bufs[i].size()};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = ::recvmmsg(fd_, msgs.data(), kBenchBatch, MSG_DONTWAIT, nullptr);
      for (int i = 0; i < n; ++i) {
        iovec out{bufs[i].data(), msgs[i].msg_len};
        msghdr m{};
        m.msg_name = &to_;
        m.msg_namelen = sizeof to_;
        m.msg_iov = &out;
        m.msg_iovlen = 1;
        (void)::sendmsg(fd_, &m, 0);
      }
    }
  }

  sockaddr_in to_;
  sockaddr_in addr_{};
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Sender and receiver of the benchmark thread.
struct BenchEnds {
  int send = -1;
  int recv = -1;
  sockaddr_in sendAddr{};
  sockaddr_in recvAddr{};
  BenchEnds() {
    send = BenchBind(&sendAddr);
    recv = BenchBind(&recvAddr);
  }
  ~BenchEnds() {
    if (send >= 0) ::close(send);
    if (recv >= 0) ::close(recv);
  }
  bool ok() const { return send >= 0 && recv >= 0; }
};

int32_t TheSwitchId();

// The switch side, made once for the program: the platform, one instance,
// one group and one rule to the receiver.
struct BenchSwitch {
  BenchEnds ends;
  sockaddr_in group{};
  int32_t ds = -1;
  uint32_t groupId = 0;
  bool ok = false;
  BenchSwitch() {
    if (!ends.ok()) return;
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ZurInitParamDefault(&param);
      ZurInitEx(&param);
    }
    ds = dsCreate();
    if (ds <= 0) return;
    // The instance stops before the program's statics go.
    std::atexit([] { dsDestroy(TheSwitchId()); });
    // The group's port: one the kernel just handed out and took back.
    sockaddr_in probe{};
    const int p = BenchBind(&probe);
    if (p < 0) return;
    ::close(p);
    group = probe;
    sockaddr_storage local{};
    std::memcpy(&local, &group, sizeof group);
    groupId = dsCreateRtpSwitch(ds, &local, 0);
    if (groupId == static_cast<uint32_t>(-1) || groupId == 0) return;
    TDSNetAddr src{};
    src.ifindex = -1;
    TDSNetAddr mod{};
    mod.ifindex = -1;
    TDSNetAddr dst{};
    dst.ifindex = -1;
    std::memcpy(&dst.addr, &ends.recvAddr, sizeof ends.recvAddr);
    ok = dsAddRtpSwitch(groupId, &src, &mod, &dst, 0) == 1;
  }
};

BenchSwitch& TheSwitch() {
  static BenchSwitch* s = new BenchSwitch();  // lives to the end of the program
  return *s;
}

int32_t TheSwitchId() { return TheSwitch().ds; }

// Sends and receives through the relay at `to`: each iteration fills the
// window with one sendmmsg and takes what has come back with one recvmmsg.
int64_t BenchRun(benchmark::State& state, BenchEnds& ends, const sockaddr_in& to) {
  static uint16_t seq = 0;
  std::vector<std::vector<uint8_t>> out(kBenchWindow);
  std::vector<iovec> outIov(kBenchWindow);
  std::vector<mmsghdr> outMsg(kBenchWindow);
  std::vector<std::vector<uint8_t>> in(kBenchBatch, std::vector<uint8_t>(2048));
  std::vector<iovec> inIov(kBenchBatch);
  std::vector<mmsghdr> inMsg(kBenchBatch);
  sockaddr_in dest = to;
  uint32_t inFlight = 0;
  int64_t received = 0;
  // Drain what an earlier run left on the road.
  while (::recv(ends.recv, in[0].data(), in[0].size(), MSG_DONTWAIT) > 0) {
  }
  for (auto _ : state) {
    const uint32_t n = kBenchWindow - inFlight;
    for (uint32_t i = 0; i < n; ++i) {
      out[i] = BenchRtp(seq++);
      outIov[i] = iovec{out[i].data(), out[i].size()};
      outMsg[i] = mmsghdr{};
      outMsg[i].msg_hdr.msg_name = &dest;
      outMsg[i].msg_hdr.msg_namelen = sizeof dest;
      outMsg[i].msg_hdr.msg_iov = &outIov[i];
      outMsg[i].msg_hdr.msg_iovlen = 1;
    }
    if (n > 0) {
      const int sent = ::sendmmsg(ends.send, outMsg.data(), n, 0);
      if (sent != static_cast<int>(n)) {
        state.SkipWithError("send failed");
        break;
      }
      inFlight += n;
    }
    pollfd p{ends.recv, POLLIN, 0};
    if (::poll(&p, 1, kBenchWaitMs) <= 0) {
      state.SkipWithError("a packet was lost");
      break;
    }
    for (unsigned i = 0; i < kBenchBatch; ++i) {
      inIov[i] = iovec{in[i].data(), in[i].size()};
      inMsg[i] = mmsghdr{};
      inMsg[i].msg_hdr.msg_iov = &inIov[i];
      inMsg[i].msg_hdr.msg_iovlen = 1;
    }
    const int got = ::recvmmsg(ends.recv, inMsg.data(), kBenchBatch, MSG_DONTWAIT, nullptr);
    for (int i = 0; i < got; ++i) {
      if (inMsg[i].msg_len != kBenchPktSize) {
        state.SkipWithError("a packet came back changed");
        return received;
      }
    }
    if (got > 0) {
      inFlight -= static_cast<uint32_t>(got);
      received += got;
    }
  }
  // Let the rest of the window arrive so the next run starts empty.
  while (inFlight > 0) {
    pollfd p{ends.recv, POLLIN, 0};
    if (::poll(&p, 1, kBenchWaitMs) <= 0) break;
    if (::recv(ends.recv, in[0].data(), in[0].size(), MSG_DONTWAIT) > 0) --inFlight;
  }
  state.SetItemsProcessed(received);
  state.counters["pkts/s"] = benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
  return received;
}

void BM_BareRelay(benchmark::State& state) {
  BenchEnds ends;
  if (!ends.ok()) {
    state.SkipWithError("no loopback sockets");
    return;
  }
  BenchBareRelay relay(ends.recvAddr);
  if (!relay.ok()) {
    state.SkipWithError("no relay socket");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const int64_t pkts = BenchRun(state, ends, relay.addr());
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (secs > 0 && pkts > 0) g_benchBareRate = static_cast<double>(pkts) / secs;
}

void BM_SwitchOneRule(benchmark::State& state) {
  BenchSwitch& sw = TheSwitch();
  if (!sw.ok) {
    state.SkipWithError("no switch instance, group or rule");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const int64_t pkts = BenchRun(state, sw.ends, sw.group);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (secs > 0 && g_benchBareRate > 0) {
    state.counters["vs_bare"] = static_cast<double>(pkts) / secs / g_benchBareRate;
  }
}

}  // namespace

BENCHMARK(BM_BareRelay)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SwitchOneRule)->UseRealTime()->MinTime(2.0);
const zurtest::bench::CounterAim kSwitchAim("BM_SwitchOneRule", "vs_bare", 0.5);
