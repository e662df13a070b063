// The net adapter over the real UDP transport: the four keep-alive forms as
// they leave the transport's socket (captured on a second UDP socket, from
// the transport's port), queued media drained through the transport in
// order, and received datagrams read from the socket by the transport with
// the data keep-alive dropped by the adapter.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "adapter_test_util.h"
#include "source/adapter/mnet_adapter_clock.h"
#include "source/adapter/mnet_nadp.h"
#include "source/adapter/netadapter_v1.h"
#include "source/transport/mnet_transport.h"
#include "transport_test_util.h"

namespace adapter_transport_test {

using Bytes = std::vector<u8>;

s32 ToTransport(void* t, mnet_pkt_t* pkt, s32 flags) {
  return transport_app_send(static_cast<mnet_transport_t*>(t), pkt, flags);
}

struct Delivered {
  std::vector<Bytes> packets;
  static s32 Take(void* data, mnet_pkt_t* pkt, s32 flags) {
    (void)flags;
    static_cast<Delivered*>(data)->packets.emplace_back(pkt->nadp.data, pkt->nadp.data + pkt->nadp.datalen);
    return MNET_OK;
  }
};

// One adapter over its own UDP transport, sending to its own peer socket.
struct Lane {
  void Open(Delivered* delivered) {
    ASSERT_EQ(mnet_init_nadp(), MNET_OK);
    ASSERT_EQ(mnet_init_pkt_pool(&pool, 64), MNET_OK);
    trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0);
    t = transport_create_instance(&o);
    ASSERT_FALSE(transport_is_err(t));
    mnet_nadp_create_cfg_t cfg{MNET_NADP_FEATURES_SEND_DATA};
    n = nadp_create_instance(&cfg);
    ASSERT_NE(n, nullptr);
    nadp_set_owner(n, reinterpret_cast<mnet_entry_t*>(this), 9, &pool);
    chan.mode = MNET_CHAN_ADDR_INLINE;
    chan.local = t->opt_head.local_addr;
    chan.send.inline_addr = peer.addr();
    chan.keepalive.inline_addr = peer.addr();
    nadp_set_channel(n, &chan);
    nadp_set_sendto_cb(n, ToTransport, t);
    nadp_set_recvto_cb(n, Delivered::Take, delivered);
  }
  void Close() {
    if (n) {
      nadp_set_sendto_cb(n, nullptr, nullptr);
      EXPECT_EQ(nadp_destroy_instance(n), MNET_OK);
      n = nullptr;
    }
    if (t && !transport_is_err(t)) transport_put_instance(t);
    t = nullptr;
    mnet_destroy_pkt_pool(&pool);
  }
  // Queues `count` media packets of one class, packet i of `len` bytes of
  // the value seed + i.
  void Queue(int count, s32 len, u8 seed) {
    for (int i = 0; i < count; i++) {
      mnet_pkt_t* p = mnet_alloc_pkt(&pool, len);
      ASSERT_NE(p, nullptr);
      p->ref = 1;
      std::memset(p->data, static_cast<u8>(seed + i), static_cast<size_t>(len));
      p->pktz.data = p->data;
      p->pktz.datalen = len;
      p->pktz.layer_ts = adapter_test_util::FakeNow();
      mnet_pkt_set_kind(p, 4);
      ASSERT_EQ(nadp_app_send(n, p, 0), MNET_OK);
      mnet_adp_pkt_drop(p);
    }
  }
  u64 SendCalls() {
    transport_statis_t st{};
    EXPECT_EQ(transport_get_recv_statis(t, &st), MNET_OK);
    return st.send.calls;
  }

  mnet_mem_pool_t pool{};
  transport_test_util::Peer peer;
  mnet_transport_t* t = nullptr;
  mnet_nadp_t* n = nullptr;
  mnet_chan_addr_t chan{};
};

class AdapterOverTransport : public ::testing::Test {
 protected:
  void SetUp() override { lane_.Open(&delivered_); }
  void TearDown() override {
    mnet_adapter_set_clock(nullptr);
    lane_.Close();
  }
  s32 SetKeepalive(const Bytes& payload, mnet_kpalive_update_fn update) {
    std::vector<u8> mem(sizeof(mnet_kpalive_cfg_t) + payload.size());
    auto* c = reinterpret_cast<mnet_kpalive_cfg_t*>(mem.data());
    c->interval = MNET_KPALIVE_INTERVAL_MS;
    c->data_len = static_cast<u32>(payload.size());
    c->update = update;
    std::memcpy(c->data, payload.data(), payload.size());
    return nadp_set_keepalive(n_, c);
  }
  bool Quiet() { return !transport_test_util::WaitReadable(peer_.fd(), 0); }

  adapter_test_util::LibTimerManager timers_;  // first made, last gone
  transport_test_util::SharedPool shared_;
  Lane lane_;
  mnet_mem_pool_t& pool_ = lane_.pool;
  transport_test_util::Peer& peer_ = lane_.peer;
  mnet_transport_t*& t_ = lane_.t;
  mnet_nadp_t*& n_ = lane_.n;
  Delivered delivered_;
};

// Each form as the core builds it; the data forms count their sequence
// number (bytes 2 and 3) up from 0, the feedback forms stay alike.
TEST_F(AdapterOverTransport, TheFourKeepaliveFormsLeaveTheTransportAsLaidOut) {
  struct Case {
    const char* name;
    bool data;
    u64 endpoint_id;
    size_t len;
  } cases[] = {
      {"RTP", true, 0, 12},
      {"RTP with endpoint id", true, 0x0A0B0C0D0E0F1011ull, 28},
      {"RTCP APP epid", false, 1, 20},
      {"RTCP empty SR", false, 0, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u8 b[32];
    s32 len = c.data ? mnet_kpalive_build_data(97, c.endpoint_id, b, sizeof(b)) : mnet_kpalive_build_fb(c.endpoint_id, b, sizeof(b));
    ASSERT_EQ(len, static_cast<s32>(c.len));
    Bytes payload(b, b + len);
    ASSERT_EQ(SetKeepalive(payload, c.data ? update_data_keepalive : update_fb_keepalive), MNET_OK);
    for (u8 seq = 0; seq < 3; seq++) {
      mnet_netaddr_t from{};
      Bytes got = peer_.Recv(&from);
      Bytes want = payload;
      if (c.data) want[3] = seq;
      EXPECT_EQ(got, want) << int(seq);
      EXPECT_EQ(mnet_netaddr_port(&from), static_cast<s32>(t_->port));
    }
    EXPECT_TRUE(Quiet());
    // The timer's next one starts the count again.
    EXPECT_EQ(netadapter_v1_send_keepalive(netadapter_v1_block(n_), 0), MNET_OK);
    EXPECT_EQ(peer_.Recv(), payload);
    mnet_kpalive_cfg_t off{};
    ASSERT_EQ(nadp_set_keepalive(n_, &off), MNET_OK);
  }
}

TEST_F(AdapterOverTransport, QueuedMediaDrainsThroughTheTransportInOrder) {
  adapter_test_util::SetNow(50000000);
  mnet_adapter_set_clock(adapter_test_util::FakeNow);
  mnet_aqos_cfg_t bw{10000000, 10000000, 0};
  ASSERT_EQ(nadp_set_aqos(n_, &bw), MNET_OK);
  for (u8 i = 0; i < 8; i++) {
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, 200);
    ASSERT_NE(p, nullptr);
    p->ref = 1;
    std::memset(p->data, i, 200);
    p->pktz.data = p->data;
    p->pktz.datalen = 200;
    p->pktz.layer_ts = adapter_test_util::FakeNow();
    mnet_pkt_set_kind(p, i % 2 ? 1 : 4);  // classes 0 and 2
    ASSERT_EQ(nadp_app_send(n_, p, 0), MNET_OK);
    mnet_adp_pkt_drop(p);
  }
  EXPECT_TRUE(Quiet());
  adapter_test_util::SetNow(adapter_test_util::FakeNow() + 11000);
  EXPECT_EQ(nadp_send(n_, nullptr, 0), MNET_EFULL);  // all sent: the queue is empty
  std::vector<int> order;
  for (int i = 0; i < 8; i++) order.push_back(peer_.Recv().at(0));
  EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 6, 1, 3, 5, 7}));
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_send_statis(n_, &st), MNET_OK);
  EXPECT_EQ(st.count, 8u);
  EXPECT_EQ(st.errors, 0u);
}

TEST_F(AdapterOverTransport, AReceivedDataKeepaliveIsDroppedAndMediaPassesOn) {
  const mnet_netaddr_t local = t_->opt_head.local_addr;
  Bytes keepalive{0x80, 96, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes media{0x80, 96, 0, 5, 0, 0, 0, 9, 0, 0, 0, 1, 0xAB};
  ASSERT_TRUE(peer_.SendTo(local, keepalive));
  ASSERT_TRUE(peer_.SendTo(local, media));
  std::vector<s32> results;
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(transport_test_util::WaitReadable(t_->socket));
    mnet_pkt_t* p = nullptr;
    ASSERT_EQ(transport_net_recv(t_, &p, MNET_TRANS_DONTWAIT), 1);
    results.push_back(nadp_recv(n_, p, 0));
    mnet_adp_pkt_drop(p);
  }
  EXPECT_EQ(results, (std::vector<s32>{MNET_ECONSUMED, MNET_OK}));
  ASSERT_EQ(delivered_.packets.size(), 1u);
  EXPECT_EQ(delivered_.packets[0], media);
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_recv_statis(n_, &st), MNET_OK);
  EXPECT_EQ(st.count, 1u);
  EXPECT_EQ(st.bytes, media.size());
}

// What one drain finds in the queue leaves in one system call for the
// socket (or a few, when more packets are due than one call takes), in the
// queue's order and byte-equal at a real receiving socket.
void ExpectDrainedInFewCalls(Lane& lane, int count, s32 len, u8 seed, u64 calls_before) {
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lane.peer.Recv(), Bytes(static_cast<size_t>(len), static_cast<u8>(seed + i)));
  }
  EXPECT_FALSE(transport_test_util::WaitReadable(lane.peer.fd(), 0));
  const u64 calls = lane.SendCalls() - calls_before;
  EXPECT_GE(calls, 1u);
  EXPECT_LE(calls, static_cast<u64>((count + 31) / 32)) << count << " packets";
  netmodules_statis_t st{};
  ASSERT_EQ(nadp_get_send_statis(lane.n, &st), MNET_OK);
  EXPECT_EQ(st.count, static_cast<u64>(count));
  EXPECT_EQ(st.errors, 0u);
}

void StartPacing() {
  adapter_test_util::SetNow(50000000);
  mnet_adapter_set_clock(adapter_test_util::FakeNow);
}

TEST_F(AdapterOverTransport, QueuedPacketsLeaveInFewerSendCallsThanPackets) {
  StartPacing();
  mnet_aqos_cfg_t bw{10000000, 10000000, 0};
  ASSERT_EQ(nadp_set_aqos(n_, &bw), MNET_OK);
  for (int count : {5, 40}) {
    SCOPED_TRACE(count);
    lane_.Queue(count, 200, static_cast<u8>(count));
    EXPECT_TRUE(Quiet());
    const u64 before = lane_.SendCalls();
    adapter_test_util::SetNow(adapter_test_util::FakeNow() + 11000);
    EXPECT_EQ(nadp_send(n_, nullptr, 0), MNET_EFULL);
    ExpectDrainedInFewCalls(lane_, count, 200, static_cast<u8>(count), before);
    ASSERT_EQ(nadp_reset_send(n_), MNET_OK);
  }
}

// Two adapters on two transports drained by two threads at once: each
// thread's packets leave in its own few calls, in its own order.
TEST_F(AdapterOverTransport, TwoDrainsAtOnceKeepEachQueuesOrder) {
  StartPacing();
  Lane other;
  other.Open(&delivered_);
  mnet_aqos_cfg_t bw{10000000, 10000000, 0};
  ASSERT_EQ(nadp_set_aqos(n_, &bw), MNET_OK);
  ASSERT_EQ(nadp_set_aqos(other.n, &bw), MNET_OK);
  lane_.Queue(24, 300, 1);
  other.Queue(24, 300, 101);
  const u64 before[2] = {lane_.SendCalls(), other.SendCalls()};
  adapter_test_util::SetNow(adapter_test_util::FakeNow() + 11000);
  s32 rc[2] = {0, 0};
  std::thread a([&] { rc[0] = nadp_send(lane_.n, nullptr, 0); });
  std::thread b([&] { rc[1] = nadp_send(other.n, nullptr, 0); });
  a.join();
  b.join();
  EXPECT_EQ(rc[0], MNET_EFULL);
  EXPECT_EQ(rc[1], MNET_EFULL);
  ExpectDrainedInFewCalls(lane_, 24, 300, 1, before[0]);
  ExpectDrainedInFewCalls(other, 24, 300, 101, before[1]);
  other.Close();
}

}  // namespace adapter_transport_test
