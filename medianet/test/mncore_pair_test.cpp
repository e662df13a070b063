// Two handles over loopback through the seeded lossy relay, through the
// whole library: mnet_create_rt_instance(106, 128) sends an x264 720p
// stream and (128, 106) receives it. The frames arrive byte-equal, the
// debug hook points on the way see each frame (8, 4) and each packet (5, 1)
// once, the keep-alive packets on the wire have their exact forms, and the
// relay's counters match what the hooks and the statistics saw.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "hook/mnet_hook.h"
#include "qoe/mnet_qoe.h"
#include "source/common/mnet_netaddr.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "test/mncore_stream_util.h"
#include "testing/lossy_relay.h"

namespace mncore_pair_test {

using mncore_stream_util::Bytes;
namespace relay_ns = testing_lossy_relay;

mnet_netaddr_t addr(const char* ip, u16 port) {
  mnet_netaddr_t a{};
  EXPECT_EQ(mnet_netaddr_set(&a, ip, port), 0);
  return a;
}

u16 free_port() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  socklen_t len = sizeof(sa);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

// A loopback socket that records what reaches it.
struct Probe {
  int fd = -1;
  u16 port = 0;
  Probe() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~Probe() { close(fd); }
  Bytes Receive(int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return {};
    Bytes b(2048);
    const ssize_t n = recv(fd, b.data(), b.size(), 0);
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
  }
};

// Counts the items a hook point sees (the count lives in the registration).
s32 count_hook(mnet_entry_t*, void*, void* ext) {
  __atomic_add_fetch(&static_cast<mnet_hook_ext_t*>(ext)->pkt_count, 1, __ATOMIC_RELAXED);
  return 0;
}

mnet_hook_ext_t* add_counter(MNET_HANDLE h, u32 point) {
  mnet_entry_t* e = mnet_get_entry(h);
  EXPECT_NE(e, nullptr);
  auto* ext = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  ext->hook_id = point;
  EXPECT_TRUE(hook_register_func(e, count_hook, ext));
  mnet_put_entry(e);
  return ext;
}

u64 seen(const mnet_hook_ext_t* ext) { return __atomic_load_n(&ext->pkt_count, __ATOMIC_RELAXED); }

std::mutex g_seq_mutex;
std::vector<bool> g_seq_seen(65536, false);

bool seq_seen_before(u16 seq) {
  std::lock_guard<std::mutex> l(g_seq_mutex);
  const bool before = g_seq_seen[seq];
  g_seq_seen[seq] = true;
  return before;
}

// Among the packets a send-side packet point sees: the RTCP ones (counted
// in the registration's frame counter) and the RTP packets that carry only
// padding, the bandwidth probes (its byte counter).
s32 count_rtcp(mnet_entry_t*, void* item, void* ext) {
  const auto* pkt = static_cast<const mnet_pkt_t*>(item);
  auto* x = static_cast<mnet_hook_ext_t*>(ext);
  const u8* d = pkt->nadp.data;
  const s32 n = pkt->nadp.datalen;
  if (mnet_pkt_data_is_rtcp(d, n)) {
    __atomic_add_fetch(&x->frame_count, 1, __ATOMIC_RELAXED);
  } else if (n >= 4 && seq_seen_before(static_cast<u16>((d[2] << 8) | d[3]))) {
    // A sequence number sent before: a retransmission.
    __atomic_add_fetch(&x->drop_counter, 1, __ATOMIC_RELAXED);
  } else if (n > 12 && (d[0] & 0x20)) {
    s32 head = 12 + 4 * (d[0] & 0x0F);
    if ((d[0] & 0x10) && n >= head + 4) head += 4 + 4 * ((d[head + 2] << 8) | d[head + 3]);
    if (head + d[n - 1] >= n) __atomic_add_fetch(&x->byte_total, 1, __ATOMIC_RELAXED);
  }
  return 0;
}

struct Received {
  std::mutex m;
  std::condition_variable cv;
  std::vector<Bytes> frames;
};

void on_frame(mnet_frame_t* f, void* ctx) {
  auto* r = static_cast<Received*>(ctx);
  std::lock_guard<std::mutex> l(r->m);
  r->frames.emplace_back(f->data, f->data + f->data_size);
  r->cv.notify_all();
}

s32 bind(MNET_HANDLE h, s32 type, u16 port, mnet_netaddr_t* send_remote, mnet_netaddr_t* recv_remote) {
  s32 rc = mnet_set_netparam(h, type, MNET_NETPARAM_UDP);
  if (rc != 0) return rc;
  mnet_netaddr_t local = addr("127.0.0.1", port);
  return mnet_set_entry_addr(h, type, &local, send_remote, recv_remote, send_remote ? 1 : 0, recv_remote ? 1 : 0);
}

// The sender (side A) and the receiver (side B), each with its RTP and
// RTCP channels on one port, both talking to the relay only.
struct Pair {
  relay_ns::LossyRelay relay{20270102};
  MNET_HANDLE tx = -1;
  MNET_HANDLE rx = -1;
  u16 port_a = 0;
  u16 port_b = 0;
  Received got;

  void Build() {
    setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
    ASSERT_EQ(mnet_init(), 0);
    ASSERT_TRUE(relay.ok());
    port_a = free_port();
    port_b = free_port();
    relay.SetEndpoints(port_a, port_b);
    ASSERT_TRUE(relay.Start());
    tx = mnet_create_rt_instance(106, 128);
    rx = mnet_create_rt_instance(128, 106);
    ASSERT_GT(tx, 0);
    ASSERT_GT(rx, 0);
    mnet_netaddr_t via_a = addr("127.0.0.1", relay.port_a());
    mnet_netaddr_t via_b = addr("127.0.0.1", relay.port_b());
    ASSERT_EQ(bind(tx, MNET_CHANNEL_SEND_RTP, port_a, &via_a, nullptr), 0);
    ASSERT_EQ(bind(tx, MNET_CHANNEL_SEND_RTCP, port_a, &via_a, &via_a), 0);
    ASSERT_EQ(bind(rx, MNET_CHANNEL_RECV_RTP, port_b, nullptr, &via_b), 0);
    ASSERT_EQ(bind(rx, MNET_CHANNEL_RECV_RTCP, port_b, &via_b, &via_b), 0);
    // Video waits in the adaptive QoS queue, which drains at the send
    // bandwidth: loopback takes a gigabit.
    mnet_bw_cfg_t bw{1000000000u, 1000000000u, 1000000000u};
    ASSERT_EQ(mnet_set_send_bandwidth(tx, &bw), 0);
    ASSERT_EQ(mnet_set_recv_frame_cb(rx, on_frame, &got), 0);
    ASSERT_EQ(mnet_start_recv(rx), 0);
    ASSERT_EQ(mnet_start_send(tx), 0);
  }

  ~Pair() {
    if (tx > 0) mnet_destroy_instance(tx);
    if (rx > 0) mnet_destroy_instance(rx);
    relay.Stop();
  }

  // Sends the stream at its 30 frames per second timestamps. Each frame
  // goes once the receiver is at most a few frames behind: the sender never
  // runs ahead of the receiver's backlog, however busy the machine.
  void Send(const std::vector<Bytes>& stream) {
    const u64 start_ms = mnet_time_us() / 1000 + 1;
    for (size_t n = 0; n < stream.size(); n++) {
      if (n >= kSendAhead) ASSERT_TRUE(WaitFrames(n - kSendAhead, 30)) << "frame " << n - kSendAhead;
      const Bytes& au = stream[n];
      mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(au.size()));
      ASSERT_NE(f, nullptr);
      std::memcpy(f->data, au.data(), au.size());
      f->data_size = static_cast<u32>(au.size());
      f->media_type = 106;
      f->capture_ts = static_cast<u32>(n * 3000);
      f->capture_ms = start_ms + n * 33;
      f->key_frame = (au[4] & 0x1F) == 7 || (au[4] & 0x1F) == 5 ? 1 : 0;
      f->complete = 1;
      f->width = 1280;
      f->height = 720;
      EXPECT_EQ(mnet_send_frame(tx, f), 0) << n;
      mnet_put_frame(f);
    }
  }
  // How many frames the sender may be ahead of the receiver.
  static constexpr size_t kSendAhead = 4;

  bool WaitFrames(size_t n, int seconds) {
    std::unique_lock<std::mutex> l(got.m);
    return got.cv.wait_for(l, std::chrono::seconds(seconds), [&] { return got.frames.size() >= n; });
  }
};

class MncorePair : public ::testing::Test {
 protected:
  // The process's later tests find the log and the engine as they were
  // before the library started them (both start again when used).
  static void TearDownTestSuite() {
    mnet_log_uninit();
    webrtc_wrapper_fini();
  }
};

// One exchange of the stream. The counts are compared only when the kernel
// delivered every datagram the sender sent to the relay's socket (*clean);
// on a busy machine a burst can overflow that socket before the relay reads
// it, which the relay cannot count.
void run_once(const std::vector<Bytes>& stream, bool* clean) {
  *clean = false;
  g_seq_seen.assign(65536, false);
  Pair p;
  ASSERT_NO_FATAL_FAILURE(p.Build());
  mnet_hook_ext_t* at8 = add_counter(p.tx, MNET_HOOK_SEND_FRAME);
  mnet_hook_ext_t* at5 = add_counter(p.tx, MNET_HOOK_SEND_ADAPTER);
  mnet_hook_ext_t* at1 = add_counter(p.rx, MNET_HOOK_RECV_TRANSPORT);
  mnet_hook_ext_t* at4 = add_counter(p.rx, MNET_HOOK_RECV_FRAME);
  auto* rtcp5 = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  rtcp5->hook_id = MNET_HOOK_SEND_ADAPTER;
  {
    mnet_entry_t* e = mnet_get_entry(p.tx);
    ASSERT_TRUE(hook_register_func(e, count_rtcp, rtcp5));
    mnet_put_entry(e);
  }
  // The QoE record refreshes every 100 ms for this test (20 s normally).
  const u32 qoe_period = mnet_qoe_period_ms();
  mnet_set_qoe_period_ms(100);
  ASSERT_EQ(mnet_enable_qoe(p.rx, TRUE), 0);

  ASSERT_NO_FATAL_FAILURE(p.Send(stream));
  ASSERT_TRUE(p.WaitFrames(stream.size(), 30))
      << p.got.frames.size() << " frames; hooks 8/5/1/4: " << seen(at8) << "/" << seen(at5) << "/" << seen(at1) << "/"
      << seen(at4) << " relay a->b " << p.relay.counters(relay_ns::kAtoB).received << " b->a "
      << p.relay.counters(relay_ns::kBtoA).received;
  {
    std::lock_guard<std::mutex> l(p.got.m);
    ASSERT_EQ(p.got.frames.size(), stream.size());
    for (size_t i = 0; i < stream.size(); i++) ASSERT_EQ(p.got.frames[i], stream[i]) << "frame " << i;
  }
  // Let the last RTCP exchanges settle, then compare counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const relay_ns::Counters a2b = p.relay.counters(relay_ns::kAtoB);
  if (seen(at5) != a2b.received) {
    std::printf("%llu datagrams overflowed the relay's socket; once more\n",
                static_cast<unsigned long long>(seen(at5) - a2b.received));
    mnet_set_qoe_period_ms(qoe_period);
    return;
  }
  *clean = true;
  EXPECT_EQ(seen(at8), stream.size());
  EXPECT_EQ(seen(at4), stream.size());
  EXPECT_EQ(seen(at5), a2b.received);
  EXPECT_EQ(seen(at1) , a2b.forwarded);
  EXPECT_EQ(a2b.dropped, 0u);
  EXPECT_EQ(a2b.duplicated, 0u);

  // The statistics of both ends against the relay: every RTP packet the
  // sender's adapter sent reached the receiver's packetizer, none lost.
  const u64 rtcp_sent = __atomic_load_n(&rtcp5->frame_count, __ATOMIC_RELAXED);
  const u64 probes = __atomic_load_n(&rtcp5->byte_total, __ATOMIC_RELAXED);
  const u64 resent = __atomic_load_n(&rtcp5->drop_counter, __ATOMIC_RELAXED);
  mnet_statistic_t tx_st{}, rx_st{};
  ASSERT_EQ(mnet_get_statis(p.tx, &tx_st), 0);
  ASSERT_EQ(mnet_get_statis(p.rx, &rx_st), 0);
  EXPECT_EQ(tx_st.send_frames, stream.size());
  EXPECT_EQ(tx_st.send_packets, a2b.received - rtcp_sent);
  EXPECT_EQ(tx_st.send_lost, 0u);
  EXPECT_EQ(rx_st.recv_frames, stream.size());
  // Padding-only probes and retransmissions of packets already received
  // are not counted as received; the packet that opens the stream (its
  // source is learnt from it) may not be either.
  const u64 media_packets = a2b.forwarded - rtcp_sent - probes - resent;
  EXPECT_LE(rx_st.recv_packets, media_packets);
  EXPECT_LE(media_packets - rx_st.recv_packets, 1u) << probes << " probes, " << resent << " retransmissions";
  EXPECT_EQ(rx_st.recv_lost, a2b.dropped);
  EXPECT_EQ(rx_st.recv_expected, rx_st.recv_packets);
  // The QoE record, once it has refreshed after the last frame.
  mnet_qoe_status q{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(mnet_get_qoe_stat(p.rx, &q), 0);
  } while ((q.frame_base < stream.size() || q.pkt_base < rx_st.recv_packets) &&
           std::chrono::steady_clock::now() < deadline);
  // The record refreshes while frames are pulled, so its last refresh may
  // come before the last frames: it holds at most what the statistics hold
  // and no loss.
  EXPECT_GT(q.frame_base, 0u);
  EXPECT_LE(q.frame_base, stream.size());
  EXPECT_GT(q.pkt_base, 0u);
  EXPECT_LE(q.pkt_base, rx_st.recv_packets);
  EXPECT_EQ(q.loss_base, a2b.dropped);
  mnet_set_qoe_period_ms(qoe_period);
}

TEST_F(MncorePair, X264StreamArrivesByteEqualThroughTheRelay) {
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(1280, 720, 300, 30);
  ASSERT_EQ(stream.size(), 300u) << "x264 is needed";
  bool clean = false;
  for (int attempt = 0; attempt < 4 && !clean && !HasFatalFailure(); attempt++) run_once(stream, &clean);
  EXPECT_TRUE(clean) << "the kernel dropped datagrams before the relay in every attempt";
}

TEST_F(MncorePair, KeepalivesOnTheWire) {
  Pair p;
  ASSERT_NO_FATAL_FAILURE(p.Build());
  Probe rtp_probe, rtcp_probe, sr_probe;
  {
    mnet_entry_t* e = mnet_get_entry(p.tx);
    ASSERT_NE(e, nullptr);
    mnet_entry_wrlock(e);
    e->fb_epid = 0x0102030405060708ull;
    mnet_entry_unlock(e);
    mnet_put_entry(e);
  }
  mnet_netaddr_t to_rtp = addr("127.0.0.1", rtp_probe.port);
  mnet_netaddr_t to_rtcp = addr("127.0.0.1", rtcp_probe.port);
  mnet_netaddr_t to_sr = addr("127.0.0.1", sr_probe.port);
  ASSERT_EQ(mnet_set_keepalive_addr(p.tx, MNET_CHANNEL_SEND_RTP, nullptr, &to_rtp, 1), 0);
  ASSERT_EQ(mnet_set_keepalive_addr(p.tx, MNET_CHANNEL_SEND_RTCP, nullptr, &to_rtcp, 1), 0);
  ASSERT_EQ(mnet_set_keepalive_addr(p.rx, MNET_CHANNEL_RECV_RTCP, nullptr, &to_sr, 1), 0);
  const Bytes rtp = rtp_probe.Receive(5000);
  const Bytes rtp_expected = {0x80, 106, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(rtp, rtp_expected);
  const Bytes app = rtcp_probe.Receive(5000);
  const Bytes app_expected = {0x9F, 0xCC, 0x00, 0x04, 0, 0, 0, 0, 'e', 'p', 'i', 'd', 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(app, app_expected);
  const Bytes sr = sr_probe.Receive(5000);
  Bytes sr_expected(28, 0);
  sr_expected[0] = 0x80;
  sr_expected[1] = 200;
  sr_expected[3] = 6;
  EXPECT_EQ(sr, sr_expected);
}

}  // namespace mncore_pair_test
