// The net adapter and netadapter_v1: finding an implementation by features,
// the remotes a packet goes to, the send-queue rule, the drain of the queue
// on a driven clock, the receive path with its keep-alive drop, and the
// keep-alive itself: its bytes on the wire (captured on a second real UDP
// socket), the three sent at once, the timer's idle rule driven on the
// adapter clock, and a real timer task sending one.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_pool.h"
#include "common/timer/mnet_timer.h"
#include "adapter_test_util.h"
#include "core/mnet_entry.h"
#include "mnet_log_capture_fixture.h"
#include "source/adapter/mnet_adapter_clock.h"
#include "source/adapter/mnet_nadp.h"
#include "source/adapter/netadapter_v1.h"

namespace adapter_nadp_test {

using adapter_test_util::FakeNow;
using adapter_test_util::SetNow;

using Bytes = std::vector<u8>;

// A UDP socket bound to 127.0.0.1 on a port the kernel picks.
class UdpSocket {
 public:
  UdpSocket() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(addr_);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &len);
  }
  ~UdpSocket() { close(fd_); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  int fd() const { return fd_; }
  mnet_netaddr_t NetAddr() const {
    mnet_netaddr_t n{};
    mnet_netaddr_from_sockaddr(&n, &addr_, sizeof(addr_));
    return n;
  }
  // One datagram within `ms`, or empty.
  Bytes Recv(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return {};
    u8 buf[2048];
    ssize_t n = recv(fd_, buf, sizeof(buf), 0);
    return n > 0 ? Bytes(buf, buf + n) : Bytes{};
  }
  // Whether a datagram waits now (loopback sends are delivered before the
  // sending call returns).
  bool Pending() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  sockaddr_in addr_{};
};

// The send link: each packet's net adapter view goes to its remote through
// a real socket; the remotes and answers are recorded.
struct Wire {
  UdpSocket out;
  std::atomic<int> calls{0};
  std::atomic<int> answer{0};  // non-zero: answer that instead of sending
  std::vector<const mnet_netaddr_t*> remotes;  // set on the sending thread only
  static s32 Send(void* data, mnet_pkt_t* pkt, s32 flags) {
    (void)flags;
    auto* w = static_cast<Wire*>(data);
    w->calls++;
    auto* to = static_cast<const mnet_netaddr_t*>(pkt->remote_addr);
    w->remotes.push_back(to);
    if (w->answer != 0) return w->answer;
    ssize_t n = sendto(w->out.fd(), pkt->nadp.data, static_cast<size_t>(pkt->nadp.datalen), 0,
                       reinterpret_cast<const sockaddr*>(&to->addr), to->len);
    return n == pkt->nadp.datalen ? MNET_OK : MNET_ERROR;
  }
};

struct Sink {
  std::atomic<int> packets{0};
  static s32 Take(void* data, mnet_pkt_t* pkt, s32 flags) {
    (void)pkt;
    (void)flags;
    static_cast<Sink*>(data)->packets++;
    return MNET_OK;
  }
};

class AdapterNadp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mnet_init_nadp(), MNET_OK);
    ASSERT_EQ(mnet_init_pkt_pool(&pool_, 64), MNET_OK);
    SetNow(100000000);
    mnet_adapter_set_clock(FakeNow);
    nadp_ = Make(MNET_NADP_FEATURES_SEND_DATA);
    ASSERT_NE(nadp_, nullptr);
    chan_.mode = MNET_CHAN_ADDR_INLINE;
    chan_.send.inline_addr = peer_.NetAddr();
    chan_.keepalive.inline_addr = peer_.NetAddr();
    chan_.local = wire_.out.NetAddr();
    ASSERT_EQ(nadp_set_channel(nadp_, &chan_), MNET_OK);
    ASSERT_EQ(nadp_set_sendto_cb(nadp_, Wire::Send, &wire_), MNET_OK);
    ASSERT_EQ(nadp_set_recvto_cb(nadp_, Sink::Take, &sink_), MNET_OK);
  }
  void TearDown() override {
    for (mnet_nadp_t* n : made_) {
      n->refcount = 0;
      EXPECT_EQ(nadp_destroy_instance(n), MNET_OK);
    }
    mnet_adapter_set_clock(nullptr);
    mnet_destroy_pkt_pool(&pool_);
  }
  mnet_nadp_t* Make(u32 features) {
    mnet_nadp_create_cfg_t cfg{features};
    mnet_nadp_t* n = nadp_create_instance(&cfg);
    if (!n) return nullptr;
    made_.push_back(n);
    nadp_set_owner(n, &owner_, 5, &pool_);
    n->tos = MNET_NADP_DEFAULT_TOS;
    n->refcount = 1;
    return n;
  }
  // A packet as the packetizer hands it over.
  mnet_pkt_t* Pkt(const Bytes& b, u32 kind) {
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, static_cast<s32>(b.size()));
    EXPECT_NE(p, nullptr);
    p->ref = 1;
    std::memcpy(p->data, b.data(), b.size());
    p->pktz.data = p->data;
    p->pktz.datalen = static_cast<s32>(b.size());
    p->pktz.layer_ts = FakeNow();
    p->trans = p->pktz;
    mnet_pkt_set_kind(p, kind);
    return p;
  }
  s32 AppSend(const Bytes& b, u32 kind) {
    mnet_pkt_t* p = Pkt(b, kind);
    s32 rc = nadp_app_send(nadp_, p, 0);
    mnet_adp_pkt_drop(p);
    return rc;
  }
  s32 Recv(const Bytes& b) {
    mnet_pkt_t* p = Pkt(b, 0);
    s32 rc = nadp_recv(nadp_, p, 0);
    mnet_adp_pkt_drop(p);
    return rc;
  }
  // A keep-alive configuration with the payload `b`.
  std::vector<u8> Cfg(const Bytes& b, u32 interval, mnet_kpalive_update_fn update) {
    std::vector<u8> mem(sizeof(mnet_kpalive_cfg_t) + b.size());
    auto* c = reinterpret_cast<mnet_kpalive_cfg_t*>(mem.data());
    c->interval = interval;
    c->data_len = static_cast<u32>(b.size());
    c->update = update;
    std::memcpy(c->data, b.data(), b.size());
    return mem;
  }
  s32 SetKeepalive(const Bytes& b, u32 interval, mnet_kpalive_update_fn update) {
    std::vector<u8> mem = Cfg(b, interval, update);
    return nadp_set_keepalive(nadp_, reinterpret_cast<mnet_kpalive_cfg_t*>(mem.data()));
  }
  s32 KeepaliveOff() {
    mnet_kpalive_cfg_t off{};
    return nadp_set_keepalive(nadp_, &off);
  }
  // Runs the keep-alive timer's function as the timer task does.
  s32 Tick() { return netadapter_v1_send_keepalive(netadapter_v1_block(nadp_), 0); }
  mnet_kpalive_t* Kp() { return netadapter_v1_block(nadp_)->keepalive; }

  adapter_test_util::LibTimerManager timers_;  // first made, last gone
  mnet_entry_t owner_ = [] {
    mnet_entry_t e{};
    e.ref = 1;  // the core's reference
    return e;
  }();
  mnet_mem_pool_t pool_{};
  UdpSocket peer_;
  Wire wire_;
  Sink sink_;
  mnet_chan_addr_t chan_{};
  mnet_nadp_t* nadp_ = nullptr;
  std::vector<mnet_nadp_t*> made_;
};

Bytes DataKeepalive(u8 pt, u16 seq) {
  Bytes b{0x80, pt, static_cast<u8>(seq >> 8), static_cast<u8>(seq), 0, 0, 0, 0, 0, 0, 0, 0};
  return b;
}

TEST_F(AdapterNadp, AnImplementationIsFoundByItsFeatures) {
  for (u32 f : {0x57Bu, 0x923u, 0x623u, 0xA23u, 0xF7Bu, 0x0u}) {
    SCOPED_TRACE(f);
    mnet_nadp_t* n = Make(f);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->features, f);
    EXPECT_EQ(n->ops.send, netadapter_v1_record()->ops.send);
  }
  EXPECT_EQ(Make(0x4), nullptr);
  EXPECT_EQ(Make(0x1000), nullptr);
  // Registration: the record is there once; a second registration is
  // refused, while the initialisers may run again.
  EXPECT_EQ(nadp_register_impl(netadapter_v1_record()), MNET_EMISMATCH);
  EXPECT_EQ(netadapter_v1_init(), MNET_OK);
  EXPECT_EQ(mnet_init_nadp(), MNET_OK);
  mnet_nadp_t stranger{};
  stranger.link.next = stranger.link.prev = &stranger.link;
  EXPECT_EQ(mnet_unregister_impl(&stranger), MNET_EINVAL);
  EXPECT_EQ(nadp_register_impl(&stranger), MNET_OK);
  EXPECT_EQ(mnet_unregister_impl(&stranger), MNET_OK);
  // Distinct numbers within the implementation.
  EXPECT_NE(made_[0]->id, made_[1]->id);
}

TEST_F(AdapterNadp, APacketGoesToEveryUsableRemote) {
  mnet_netaddr_t slots[4]{};
  slots[1] = peer_.NetAddr();
  slots[2] = peer_.NetAddr();
  slots[3] = peer_.NetAddr();
  mnet_netaddr_t multicast{};
  ASSERT_EQ(inet_pton(AF_INET, "239.1.2.3", &reinterpret_cast<sockaddr_in*>(&multicast.addr)->sin_addr), 1);
  multicast.type = MNET_NETADDR_IPV4;
  multicast.len = sizeof(sockaddr_in);
  multicast.addr.ss_family = AF_INET;
  reinterpret_cast<sockaddr_in*>(&multicast.addr)->sin_port = htons(5004);
  mnet_netaddr_t zero_port = peer_.NetAddr();
  reinterpret_cast<sockaddr_in*>(&zero_port.addr)->sin_port = 0;
  mnet_netaddr_t ka_slots[3] = {multicast, zero_port, peer_.NetAddr()};
  struct Case {
    const char* name;
    u16 mode;
    s16 num;
    s16 avail;
    mnet_netaddr_t* table;
    u32 kind;
    int answer;
    s32 result;
    std::vector<int> sent;  // slot indexes called
  } cases[] = {
      {"mode 0 has no remote", MNET_CHAN_ADDR_NONE, 0, 0, nullptr, 0, 0, MNET_ENOTINITED, {}},
      {"two of four slots, the first empty", 2, 2, 4, slots, 0, 0, MNET_OK, {1, 2}},
      {"a table in use by none", 2, 0, 4, slots, 0, 0, MNET_ENOTINITED, {}},
      {"would block: three calls", 2, 1, 4, slots, 0, MNET_EAGAIN, MNET_EAGAIN, {1, 1, 1}},
      {"a keep-alive skips multicast and a zero port", 2, 1, 3, ka_slots, 16, 0, MNET_OK, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chan_.mode = c.mode;
    chan_.send.num = chan_.keepalive.num = c.num;
    chan_.send.avail_num = chan_.keepalive.avail_num = c.avail;
    chan_.send.slots = chan_.keepalive.slots = c.table;
    wire_.remotes.clear();
    wire_.answer = c.answer;
    mnet_pkt_t* p = Pkt({1, 2, 3}, c.kind);
    p->nadp = p->pktz;
    EXPECT_EQ(nadp_send_packet(nadp_, p, 0), c.result);
    std::vector<int> sent;
    for (const mnet_netaddr_t* r : wire_.remotes) sent.push_back(static_cast<int>(r - c.table));
    EXPECT_EQ(sent, c.sent);
    if (c.result != MNET_ENOTINITED) {
      EXPECT_EQ(p->local_addr, &chan_.local);
    }
    mnet_adp_pkt_drop(p);
    while (peer_.Recv(0).size()) {
    }
  }
  wire_.answer = 0;
  ASSERT_EQ(nadp_set_sendto_cb(nadp_, nullptr, nullptr), MNET_OK);
  mnet_pkt_t* p = Pkt({1}, 8);
  EXPECT_EQ(nadp_send_packet(nadp_, p, 0), MNET_ENOTINITED);
  mnet_adp_pkt_drop(p);
}

TEST_F(AdapterNadp, MediaNeedsABandwidthOrABypassAndRtcpNeverQueues) {
  mnettest::LogCapture log("adapter_nadp_bw");
  EXPECT_EQ(AppSend({0x80, 96, 0, 1}, 0), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[adapter] send fail. BW not set!"), std::string::npos);
  EXPECT_FALSE(peer_.Pending());
  nadp_->skip_aqos = 1;
  EXPECT_EQ(AppSend({0x80, 96, 0, 2}, 0), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), (Bytes{0x80, 96, 0, 2}));
  nadp_->skip_aqos = 0;
  // A bandwidth of 0 without a queue makes none.
  mnet_aqos_cfg_t none{0, 0, 0};
  EXPECT_EQ(nadp_set_aqos(nadp_, &none), MNET_OK);
  EXPECT_EQ(netadapter_v1_block(nadp_)->aqos, nullptr);
  mnet_aqos_cfg_t bw{2000000, 2000000, 2000000};
  ASSERT_EQ(nadp_set_aqos(nadp_, &bw), MNET_OK);
  mnet_aqos_t* q = netadapter_v1_block(nadp_)->aqos;
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(aqos_is_enabled(q));
  EXPECT_EQ(q->id, 5u);
  // RTCP leaves at once with the queue enabled; media waits in the queue.
  EXPECT_EQ(AppSend({0x80, 200, 0, 6}, 8), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), (Bytes{0x80, 200, 0, 6}));
  EXPECT_EQ(AppSend({0x80, 96, 0, 3}, 0), MNET_OK);
  u32 queued = 0;
  EXPECT_EQ(nadp_get_aqos_capacity(nadp_, &queued), MNET_OK);
  EXPECT_EQ(queued, 1u);
  EXPECT_FALSE(peer_.Pending());
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_app_send_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, 4u);
  EXPECT_EQ(st.errors, 1u);
  // Bandwidth 0 disables the queue again.
  EXPECT_EQ(nadp_set_aqos(nadp_, &none), MNET_OK);
  EXPECT_FALSE(aqos_is_enabled(q));
}

// The send task's drain: what the budget allows leaves, the rest waits for
// the next interval of the driven clock; with `out` the next packet is
// handed to the caller instead.
TEST_F(AdapterNadp, TheSendTaskDrainsTheQueueAtTheBandwidth) {
  mnet_aqos_cfg_t bw{1000000, 1000000, 1000000};  // 1250 bytes per 10 ms
  ASSERT_EQ(nadp_set_aqos(nadp_, &bw), MNET_OK);
  Bytes payload(558, 0x55);                       // 600 bytes in the queue
  for (int i = 0; i < 5; i++) {
    payload[0] = static_cast<u8>(i);
    ASSERT_EQ(AppSend(payload, 2), MNET_OK);
  }
  EXPECT_EQ(nadp_send(nadp_, nullptr, 0), MNET_EAGAIN);  // no interval elapsed yet
  SetNow(FakeNow() + 11000);
  EXPECT_EQ(nadp_send(nadp_, nullptr, 0), MNET_EAGAIN);
  for (int i = 0; i < 3; i++) EXPECT_EQ(peer_.Recv(1000).at(0), i);  // 600 + 600 + 600 on a debt
  EXPECT_FALSE(peer_.Pending());
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_send_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, 3u);
  EXPECT_EQ(st.bytes, 3u * 558u);
  EXPECT_EQ(st.last_time, FakeNow());
  SetNow(FakeNow() + 11000);
  mnet_pkt_t* out = nullptr;
  ASSERT_EQ(nadp_send(nadp_, &out, 0), MNET_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->nadp.data[0], 3);
  EXPECT_EQ(out->remote_addr, &chan_.send.inline_addr);
  EXPECT_EQ(out->local_addr, &chan_.local);
  mnet_adp_pkt_drop(out);
  EXPECT_EQ(nadp_reset_send(nadp_), MNET_OK);
  ASSERT_EQ(nadp_get_send_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, 0u);
  EXPECT_EQ(nadp_get_aqos_capacity(nadp_, &bw.bw), MNET_OK);
  EXPECT_EQ(bw.bw, 0u);
  // Without an owner the drain is refused.
  mnet_nadp_t* orphan = Make(0x57B);
  nadp_set_owner(orphan, nullptr, 0, nullptr);
  EXPECT_EQ(nadp_send(orphan, nullptr, 0), MNET_EINVAL);
  EXPECT_EQ(nadp_send(Make(0x57B), nullptr, 0), MNET_ENOTSUPP);  // no queue yet
}

TEST_F(AdapterNadp, TheReceivePathDropsOnlyTheTwelveByteDataKeepalive) {
  mnettest::LogCapture log("adapter_nadp_recv");
  struct Case {
    const char* name;
    Bytes bytes;
    s32 result;
  } cases[] = {
      {"data keep-alive", DataKeepalive(96, 7), MNET_ECONSUMED},
      {"any first byte", {0x00, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, MNET_ECONSUMED},
      {"RTCP SR type", {0x80, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, MNET_OK},
      {"RTCP 195", {0x80, 195, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, MNET_OK},
      {"a timestamp", {0x80, 96, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, MNET_OK},
      {"an SSRC", {0x80, 96, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, MNET_OK},
      {"13 bytes", {0x80, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, MNET_OK},
      {"11 bytes", {0x80, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0}, MNET_OK},
  };
  int delivered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Recv(c.bytes), c.result);
    if (c.result == MNET_OK) delivered++;
    EXPECT_EQ(sink_.packets, delivered);
  }
  std::string lines = log.Take();
  EXPECT_NE(lines.find("(adapter: is_recv=0, is_data=1024) keep alive packets received!"), std::string::npos);
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_recv_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, static_cast<u64>(delivered));
  EXPECT_EQ(st.errors, 0u);
  // Without a receive link: -2, not an error. A reset clears only receive.
  ASSERT_EQ(nadp_set_recvto_cb(nadp_, nullptr, nullptr), MNET_OK);
  EXPECT_EQ(Recv({0x80, 96, 0, 1}), MNET_ENOTINITED);
  ASSERT_EQ(nadp_get_recv_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.errors, 0u);
  nadp_->skip_aqos = 1;
  ASSERT_EQ(AppSend({1, 2}, 0), MNET_OK);
  EXPECT_EQ(nadp_reset_recv(nadp_), MNET_OK);
  ASSERT_EQ(nadp_get_recv_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, 0u);
  ASSERT_EQ(nadp_get_app_send_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, 1u);
}

TEST_F(AdapterNadp, AReferencedAdapterIsNotDestroyedAndBadArgumentsAreRefused) {
  EXPECT_EQ(nadp_destroy_instance(nadp_), MNET_EBUSY);
  nadp_->skip_aqos_force = 1;
  EXPECT_EQ(AppSend({9}, 0), MNET_OK);  // still usable
  EXPECT_EQ(peer_.Recv(1000), Bytes{9});
  u8 tos = 0;
  EXPECT_EQ(nadp_get_tos(nadp_, &tos), MNET_OK);
  EXPECT_EQ(tos, 0xB8);
  u8 t2 = 0x28;
  EXPECT_EQ(nadp_set_tos(nadp_, &t2), MNET_OK);
  EXPECT_EQ(nadp_get_tos(nadp_, &tos), MNET_OK);
  EXPECT_EQ(tos, 0x28);
  EXPECT_EQ(nadp_destroy_instance(nullptr), MNET_EINVAL);
  EXPECT_EQ(nadp_app_send(nullptr, nullptr, 0), MNET_EINVAL);
  EXPECT_EQ(nadp_recv(nadp_, nullptr, 0), MNET_EINVAL);
  EXPECT_EQ(nadp_set_keepalive(nadp_, nullptr), MNET_EINVAL);
  mnet_aqos_cfg_t c{};
  EXPECT_EQ(nadp_get_aqos(nadp_, &c), MNET_ENOTINITED);  // no queue
  mnet_reorder_cfg_t r{};
  EXPECT_EQ(nadp_get_send_reorder(nadp_, &r), MNET_ENOTINITED);
  EXPECT_EQ(nadp_start_send(nadp_), MNET_OK);
  EXPECT_EQ(nadp_stop_recv(nadp_), MNET_OK);  // an empty slot answers 0
  u8 hw[6];
  EXPECT_EQ(mnet_get_hwaddr(hw, 4), MNET_EINVAL);
  s32 rc = mnet_get_hwaddr(hw, 6);
  EXPECT_TRUE(rc == MNET_OK || rc == MNET_ERROR) << rc;
  void* rec = nadp_alloc_record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(static_cast<u8*>(rec)[159], 0);
  nadp_free_record(rec);
  EXPECT_EQ(mnaf_fs(0), 0);
  EXPECT_EQ(mnet_fec_get_fs(), 0);
  EXPECT_EQ(mnaf_fs(1), 1);
  EXPECT_EQ(mnaf_mp(1, 1), 1);
  EXPECT_EQ(mnet_fec_get_mp(), 1);
  EXPECT_EQ(mnet_fec_get_mp_decodable_only(), 1);
}

// The payloads the core builds, byte for byte.
TEST(AdapterKeepalivePayload, TheFourFormsAreLaidOutAsTheWireExpects) {
  u8 b[32];
  ASSERT_EQ(mnet_kpalive_build_data(0xE0 | 96, 0, b, sizeof(b)), 12);
  EXPECT_EQ(Bytes(b, b + 12), DataKeepalive(96, 0));
  ASSERT_EQ(mnet_kpalive_build_data(97, 0x0102030405060708ull, b, sizeof(b)), 28);
  EXPECT_EQ(Bytes(b, b + 28), (Bytes{0x90, 97, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x03, 110, 10, 0, 0,
                                     1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(mnet_kpalive_build_fb(1, b, sizeof(b)), 20);
  EXPECT_EQ(Bytes(b, b + 20), (Bytes{0x9F, 0xCC, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x65, 0x70, 0x69, 0x64, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));
  ASSERT_EQ(mnet_kpalive_build_fb(0, b, sizeof(b)), 28);
  Bytes sr(28, 0);
  sr[0] = 0x80;
  sr[1] = 200;
  sr[3] = 6;
  EXPECT_EQ(Bytes(b, b + 28), sr);
  EXPECT_EQ(mnet_kpalive_build_fb(0, b, 27), MNET_EINVAL);
  // The sequence number wraps at 65536; below 12 bytes is refused.
  Bytes k = DataKeepalive(96, 0xFFFF);
  EXPECT_EQ(update_data_keepalive(k.data(), 12), MNET_OK);
  EXPECT_EQ(k, DataKeepalive(96, 0));
  EXPECT_EQ(update_data_keepalive(k.data(), 11), MNET_EINVAL);
  EXPECT_EQ(update_fb_keepalive(k.data(), 12), MNET_OK);
  EXPECT_EQ(k, DataKeepalive(96, 0));
}

// A new data keep-alive sends three at once, sequence numbers 0, 1 and 2;
// the configuration is copied in after them, so the timer's keep-alives
// start at 0 again. The timer sends only after 0.8 of the interval without a
// drained packet.
TEST_F(AdapterNadp, DataKeepalivesOnTheWireAndTheTimersIdleRule) {
  ASSERT_EQ(SetKeepalive(DataKeepalive(96, 0), MNET_KPALIVE_INTERVAL_MS, update_data_keepalive), MNET_OK);
  for (u16 seq = 0; seq < 3; seq++) EXPECT_EQ(peer_.Recv(1000), DataKeepalive(96, seq)) << seq;
  EXPECT_FALSE(peer_.Pending());
  mnet_kpalive_t* kp = Kp();
  ASSERT_NE(kp, nullptr);
  EXPECT_TRUE(mnet_timer_started(kp->timer));
  EXPECT_EQ(kp->timer->interval, 20000u);
  EXPECT_EQ(kp->timer->periodic, 1u);
  EXPECT_EQ(nadp_->kpalive.interval, 20000u);
  EXPECT_EQ(nadp_->kpalive.data_len, 12u);
  // Idle since the start (nothing ever drained): the timer sends.
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), DataKeepalive(96, 0));
  // A drained packet 10 s ago: within 16 s, nothing is sent.
  nadp_->send_statis.last_time = FakeNow() - 10000000;
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_FALSE(peer_.Pending());
  // Exactly 16 s: still nothing; beyond it, the next number.
  nadp_->send_statis.last_time = FakeNow() - 16000000;
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_FALSE(peer_.Pending());
  nadp_->send_statis.last_time = FakeNow() - 16000001;
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), DataKeepalive(96, 1));
  // A clock behind the last drain counts as idle too.
  nadp_->send_statis.last_time = FakeNow() + 5;
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), DataKeepalive(96, 2));
  // The sends go to the keep-alive remotes through the direct path: no
  // queue was made for them, and they do not count as drained packets.
  EXPECT_EQ(netadapter_v1_block(nadp_)->aqos, nullptr);
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_send_statis(nadp_, &st), MNET_OK);
  EXPECT_EQ(st.count, 0u);
}

TEST_F(AdapterNadp, FeedbackKeepalivesAreAllAlike) {
  u8 b[32];
  ASSERT_EQ(mnet_kpalive_build_fb(1, b, sizeof(b)), 20);
  const Bytes epid(b, b + 20);
  ASSERT_EQ(SetKeepalive(epid, MNET_KPALIVE_INTERVAL_MS, update_fb_keepalive), MNET_OK);
  for (int i = 0; i < 3; i++) EXPECT_EQ(peer_.Recv(1000), epid) << i;
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), epid);
  ASSERT_EQ(mnet_kpalive_build_fb(0, b, sizeof(b)), 28);
  const Bytes sr(b, b + 28);
  // Another length: nothing at once; the next timer keep-alive carries it.
  ASSERT_EQ(SetKeepalive(sr, MNET_KPALIVE_INTERVAL_MS, update_fb_keepalive), MNET_OK);
  EXPECT_FALSE(peer_.Pending());
  EXPECT_EQ(nadp_->kpalive.data_len, 28u);
  EXPECT_EQ(Tick(), MNET_OK);
  EXPECT_EQ(peer_.Recv(1000), sr);
  ASSERT_EQ(SetKeepalive(sr, MNET_KPALIVE_INTERVAL_MS, update_fb_keepalive), MNET_OK);
  for (int i = 0; i < 3; i++) EXPECT_EQ(peer_.Recv(1000), sr) << i;  // the same length: three at once
}

// Reading the keep-alive and setting the TOS byte hold a reference on the
// adapter's owning entry for the span of the call, and drop it after.
TEST_F(AdapterNadp, KeepaliveReadAndTosSetHoldTheOwningEntry) {
  static std::atomic<s32> seen;
  seen = -1;
  const auto saved = nadp_->ops.get_keepalive;
  nadp_->ops.get_keepalive = [](mnet_nadp_t* n, mnet_kpalive_cfg_t*) -> s32 {
    seen = __atomic_load_n(&n->owner->ref, __ATOMIC_SEQ_CST);
    return MNET_OK;
  };
  mnet_kpalive_cfg_t cfg{};
  EXPECT_EQ(nadp_get_keepalive(nadp_, &cfg), MNET_OK);
  nadp_->ops.get_keepalive = saved;
  EXPECT_EQ(seen.load(), 2);
  EXPECT_EQ(owner_.ref, 1);

  // The TOS setter waits for the adapter's lock while it holds the entry.
  ASSERT_EQ(mnet_os_rwlock_wrlock(nadp_->lock), 0);
  const u8 tos = 0x28;
  std::atomic<s32> rc{-100};
  std::thread setter([&] { rc = nadp_set_tos(nadp_, &tos); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (__atomic_load_n(&owner_.ref, __ATOMIC_SEQ_CST) != 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(__atomic_load_n(&owner_.ref, __ATOMIC_SEQ_CST), 2);
  mnet_os_rwlock_unlock(nadp_->lock);
  setter.join();
  EXPECT_EQ(rc.load(), MNET_OK);
  EXPECT_EQ(owner_.ref, 1);
  EXPECT_EQ(nadp_->tos, 0x28);

  // An adapter without owner takes none.
  nadp_set_owner(nadp_, nullptr, 0, nullptr);
  EXPECT_EQ(nadp_set_tos(nadp_, &tos), MNET_OK);
  EXPECT_EQ(nadp_get_keepalive(nadp_, &cfg), MNET_ENOTINITED);
  nadp_set_owner(nadp_, &owner_, 5, &pool_);
}

TEST_F(AdapterNadp, KeepaliveOffReadBackAndAFailedTimerLayer) {
  mnet_kpalive_cfg_t head{};
  EXPECT_EQ(nadp_get_keepalive(nadp_, &head), MNET_ENOTINITED);
  ASSERT_EQ(SetKeepalive(DataKeepalive(8, 0), MNET_KPALIVE_INTERVAL_MS, update_data_keepalive), MNET_OK);
  for (int i = 0; i < 3; i++) peer_.Recv(1000);
  // Room for 4 payload bytes while the payload has 12: the head only.
  std::vector<u8> small = Cfg({0, 0, 0, 0}, 0, nullptr);
  auto* s = reinterpret_cast<mnet_kpalive_cfg_t*>(small.data());
  EXPECT_EQ(nadp_get_keepalive(nadp_, s), MNET_OK);
  EXPECT_EQ(s->interval, 20000u);
  EXPECT_EQ(s->data_len, 0u);
  EXPECT_EQ(s->update, update_data_keepalive);
  std::vector<u8> room = Cfg(Bytes(12, 0xEE), 0, nullptr);
  auto* r = reinterpret_cast<mnet_kpalive_cfg_t*>(room.data());
  EXPECT_EQ(nadp_get_keepalive(nadp_, r), MNET_OK);
  EXPECT_EQ(r->data_len, 12u);
  EXPECT_EQ(Bytes(r->data, r->data + 12), DataKeepalive(8, 0));
  // All zero: off; a second time changes nothing.
  EXPECT_EQ(KeepaliveOff(), MNET_OK);
  EXPECT_EQ(Kp(), nullptr);
  EXPECT_EQ(KeepaliveOff(), MNET_OK);
  EXPECT_EQ(nadp_get_keepalive(nadp_, r), MNET_ENOTINITED);
  // Without the timer layer the keep-alive cannot be made: the caller hears
  // it, and the adapter is left without one.
  mnet_timer_manager_t* saved = mnet_lib_timer_manager;
  mnet_lib_timer_manager = nullptr;
  EXPECT_EQ(SetKeepalive(DataKeepalive(8, 0), MNET_KPALIVE_INTERVAL_MS, update_data_keepalive), MNET_ENOMEM);
  mnet_lib_timer_manager = saved;
  EXPECT_EQ(Kp(), nullptr);
  EXPECT_FALSE(peer_.Pending());
  // An adapter without an owning entry gets none either.
  nadp_set_owner(nadp_, nullptr, 0, nullptr);
  EXPECT_EQ(SetKeepalive(DataKeepalive(8, 0), MNET_KPALIVE_INTERVAL_MS, update_data_keepalive), MNET_ENOMEM);
}

// The library's timer task runs the keep-alive: with a short interval on the
// real clock, keep-alives beyond the three sent at once arrive by
// themselves, with rising sequence numbers from 0.
TEST_F(AdapterNadp, TheTimerTaskSendsKeepalivesByItself) {
  mnet_adapter_set_clock(nullptr);
  ASSERT_EQ(SetKeepalive(DataKeepalive(96, 0), 100, update_data_keepalive), MNET_OK);
  for (u16 seq = 0; seq < 3; seq++) EXPECT_EQ(peer_.Recv(5000), DataKeepalive(96, seq));
  EXPECT_EQ(peer_.Recv(10000), DataKeepalive(96, 0));
  EXPECT_EQ(peer_.Recv(10000), DataKeepalive(96, 1));
  EXPECT_EQ(KeepaliveOff(), MNET_OK);
  while (peer_.Recv(0).size()) {
  }
}

TEST_F(AdapterNadp, TheDumpPrintsTheKeepaliveAndTheQueue) {
  mnettest::LogCapture log("adapter_nadp_dump");
  const u32 saved = mnet_log_get_print_dst();
  mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
  ASSERT_EQ(SetKeepalive(DataKeepalive(96, 0), MNET_KPALIVE_INTERVAL_MS, update_data_keepalive), MNET_OK);
  mnet_aqos_cfg_t bw{3000000, 3000000, 0};
  ASSERT_EQ(nadp_set_aqos(nadp_, &bw), MNET_OK);
  nadp_dump(nadp_);
  mnet_log_set_print_dst(saved);
  std::string text = log.Take();
  for (const char* line : {"net adapter instance info:", "keepalive remote addr:", "----- address 0 -------", "    ipv4=",
                           "keepalive cfg: interval=20000 data_len=12", "aqos cfg: enabled=1",
                           "bw=3000000 max_bw=3000000", "warnD=300 maxD=4000", "refresh_interval=10",
                           "default_bw_ceiling=21", "aqos instance info:", "enqFailNum=0"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// The packetizer's thread sends while the send task drains on the real
// clock, a third thread changes the bandwidth and the keep-alive timer runs:
// every packet leaves exactly once (the locks of adapter, queue and
// keep-alive in their order).
TEST_F(AdapterNadp, SendingDrainingAndReconfiguringAtOnceLosesNothing) {
  mnet_adapter_set_clock(nullptr);
  struct Counter {
    std::atomic<int> media{0}, rtcp{0}, keepalive{0};
    static s32 Count(void* data, mnet_pkt_t* pkt, s32 flags) {
      (void)flags;
      auto* c = static_cast<Counter*>(data);
      u32 k = mnet_pkt_kind(pkt);
      (k == 16 ? c->keepalive : k == 8 ? c->rtcp : c->media)++;
      return MNET_OK;
    }
  } counter;
  ASSERT_EQ(nadp_set_sendto_cb(nadp_, Counter::Count, &counter), MNET_OK);
  mnet_aqos_cfg_t bw{50000000, 50000000, 0};
  ASSERT_EQ(nadp_set_aqos(nadp_, &bw), MNET_OK);
  ASSERT_EQ(SetKeepalive(DataKeepalive(96, 0), 5, update_data_keepalive), MNET_OK);
  const int kMedia = 2000, kRtcp = 200;
  std::atomic<bool> sending{true};
  std::thread drain([&] {
    // Until the sender is done and the queue is empty (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      nadp_send(nadp_, nullptr, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      u32 left = 0;
      nadp_get_aqos_capacity(nadp_, &left);
      if ((!sending && left == 0) || std::chrono::steady_clock::now() > deadline) break;
    }
  });
  std::thread tune([&] {
    for (u32 i = 0; sending; i++) {
      mnet_aqos_cfg_t c{40000000 + (i % 3) * 5000000, 0, 0};
      c.max_bw = c.bw;
      nadp_set_aqos(nadp_, &c);
      mnet_aqos_status_t st{};
      nadp_get_aqos_status(nadp_, &st);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  Bytes payload(1000, 0x11);
  int refused = 0;
  for (int i = 0; i < kMedia; i++) {
    if (AppSend(payload, 2) != MNET_OK) refused++;
    if (i % 10 == 0) {
      EXPECT_EQ(AppSend({0x80, 200, 0, 1}, 8), MNET_OK);
    }
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  sending = false;
  tune.join();
  drain.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(counter.media, kMedia);
  EXPECT_EQ(counter.rtcp, kRtcp);
  EXPECT_GE(counter.keepalive, 3);
  EXPECT_EQ(KeepaliveOff(), MNET_OK);
}

// A queue that cannot be made fails the setter that needed it (-2) and
// leaves the adapter without one; with the queue layer back, it works.
TEST_F(AdapterNadp, AQueueThatCannotBeMadeFailsItsSetter) {
  mnet_aqos_t broken{};  // an implementation that makes no instance
  ASSERT_EQ(aqos_register_impl(&broken), MNET_OK);
  mnet_aqos_cfg_t bw{1000000, 1000000, 0};
  mnet_delay_cfg_t d{100, 1000};
  EXPECT_EQ(nadp_set_aqos(nadp_, &bw), MNET_ENOTINITED);
  EXPECT_EQ(nadp_set_aqos_delay(nadp_, &d), MNET_ENOTINITED);
  EXPECT_EQ(netadapter_v1_block(nadp_)->aqos, nullptr);
  ASSERT_EQ(mnet_init_aqos(), MNET_OK);
  EXPECT_EQ(aqos_registered_impl()->name, std::string("AQOS_V1"));
  EXPECT_EQ(nadp_set_aqos(nadp_, &bw), MNET_OK);
  EXPECT_EQ(AppSend({0x80, 96, 0, 1}, 0), MNET_OK);
}

}  // namespace adapter_nadp_test
