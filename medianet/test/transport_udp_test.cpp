// Transport instances over real UDP sockets on loopback: sharing by port,
// the option merge, an address in use, the datagram send limits, the retry
// budget of an empty socket, the batch receive, options, multicast checks,
// the receive task pool hooks and concurrent use of one instance.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "source/transport/mnet_net_mux.h"
#include "source/transport/mnet_transport.h"
#include "source/transport/trans_udp_impl.h"
#include "transport_test_util.h"

namespace transport_udp_test {

using transport_test_util::Addr;
using transport_test_util::Option;
using transport_test_util::Peer;
using transport_test_util::PortOf;
using transport_test_util::SameEndpoint;
using transport_test_util::SharedPool;
using transport_test_util::Sink;
using transport_test_util::WaitReadable;

class TransportUdp : public ::testing::Test {
 protected:
  SharedPool pool_;

  // A new instance on a kernel-chosen port of 127.0.0.1.
  mnet_transport_t* Make(const char* ip = "127.0.0.1", u32 nonblock = 1) {
    trans_create_option_t o = Option(ip, 0);
    o.nonblock = nonblock;
    mnet_transport_t* t = transport_create_instance(&o);
    EXPECT_FALSE(transport_is_err(t));
    return transport_is_err(t) ? nullptr : t;
  }
  static mnet_netaddr_t LocalOf(mnet_transport_t* t) { return t->opt_head.local_addr; }

  // A packet to send: `len` bytes of a pattern to `to`.
  static mnet_pkt_t* Packet(s32 len, mnet_netaddr_t* to) {
    mnet_pkt_t* p = mnet_get_pkt(MNET_PKT_MAX_CAPACITY);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    s32 fill = len < MNET_PKT_MAX_CAPACITY ? len : MNET_PKT_MAX_CAPACITY;
    for (s32 i = 0; i < fill; i++) p->data[i] = static_cast<u8>(i * 7);
    p->nadp.data = p->data;
    p->nadp.datalen = len;
    p->nadp.layer_ts = 1000;
    p->remote_addr = to;
    return p;
  }
};

TEST_F(TransportUdp, TwoRequestsForOnePortShareOneInstanceUntilTheLastPut) {
  u32 before = udp_trans_count();
  mnet_transport_t* a = Make();
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->port, 0u);
  EXPECT_EQ(a->refcount, 1);
  EXPECT_EQ(a->handle, 7u);
  trans_create_option_t o = Option("127.0.0.1", PortOf(a));
  mnet_transport_t* b = transport_create_instance(&o);
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->refcount, 2);
  EXPECT_EQ(udp_trans_count(), before + 1);
  // Another local address on the same port still finds the port's instance.
  o = Option("0.0.0.0", PortOf(a));
  EXPECT_EQ(transport_create_instance(&o), a);
  EXPECT_EQ(a->refcount, 3);
  trans_create_option_t other = Option("10.0.0.1", PortOf(a));
  EXPECT_EQ(find_udp_ins(&other), a);
  EXPECT_EQ(transport_put_instance(a), 0);
  EXPECT_EQ(transport_put_instance(a), 0);
  EXPECT_EQ(udp_trans_count(), before + 1);
  EXPECT_EQ(transport_put_instance(a), 0);
  EXPECT_EQ(udp_trans_count(), before);
}

TEST_F(TransportUdp, ASharingRequestRaisesTheSendBufferButNeverLowersIt) {
  trans_create_option_t o = Option("127.0.0.1", 0, 65536);
  mnet_transport_t* t = transport_create_instance(&o);
  ASSERT_FALSE(transport_is_err(t));
  EXPECT_EQ(t->send_buffer_size, 65536);
  EXPECT_EQ(t->recv_buffer_size, 65536);
  trans_create_option_t bigger = Option("127.0.0.1", PortOf(t), 262144);
  bigger.send_retry_times = 5;
  ASSERT_EQ(transport_create_instance(&bigger), t);
  EXPECT_EQ(t->send_buffer_size, 262144);
  EXPECT_EQ(t->send_retry_times, 5u);
  trans_create_option_t smaller = Option("127.0.0.1", PortOf(t), 4096);
  ASSERT_EQ(transport_create_instance(&smaller), t);
  EXPECT_EQ(t->send_buffer_size, 262144);
  EXPECT_EQ(t->send_retry_times, 5u);
  for (int i = 0; i < 3; i++) transport_put_instance(t);
}

TEST_F(TransportUdp, ABindToAPortInUseGivesAddressInUseAndKeepsNothing) {
  Peer holder;  // bound without address reuse
  u32 before = udp_trans_count();
  trans_create_option_t o = Option("127.0.0.1", static_cast<u16>(mnet_netaddr_port(&holder.addr())));
  EXPECT_EQ(transport_create_instance(&o), MNET_TRANS_ADDRINUSE);
  EXPECT_TRUE(transport_is_err(MNET_TRANS_ADDRINUSE));
  EXPECT_EQ(create_udp_ins(&o), MNET_TRANS_ADDRINUSE);
  EXPECT_EQ(udp_trans_count(), before);
}

TEST_F(TransportUdp, DatagramsUpTo1500BytesAreSentAndLargerOnesRefused) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  Peer peer;
  mnet_netaddr_t to = peer.addr();
  mnet_pkt_t* big = Packet(1501, &to);
  // Refused before any system call; the send path reports it as a failed
  // send and counts it.
  big->trans = big->nadp;
  EXPECT_EQ(transport_datagram_send(t, big, MNET_TRANS_DONTWAIT), MNET_EINVAL);
  EXPECT_EQ(transport_app_send(t, big, MNET_TRANS_DONTWAIT), MNET_ERROR);
  mnet_pkt_t* full = Packet(1500, &to);
  EXPECT_EQ(transport_app_send(t, full, MNET_TRANS_DONTWAIT), 0);
  mnet_netaddr_t from;
  std::vector<u8> got = peer.Recv(&from);
  ASSERT_EQ(got.size(), 1500u);
  EXPECT_EQ(got[1499], static_cast<u8>(1499 * 7));
  EXPECT_EQ(mnet_netaddr_port(&from), static_cast<s32>(t->port));
  mnet_pkt_t* none = Packet(0, &to);
  EXPECT_EQ(transport_datagram_send(t, none, 0), MNET_EINVAL);
  transport_statis_t st;
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.send.pkts, 1u);
  EXPECT_EQ(st.send.bytes, 1500u);
  EXPECT_EQ(st.send.fails, 1u);  // the refused 1501-byte packet
  mnet_free_pkt(big);
  mnet_free_pkt(full);
  mnet_free_pkt(none);
  transport_put_instance(t);
}

TEST_F(TransportUdp, AnEmptySocketUsesUpTheRetryBudgetAndCountsOneFailure) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(transport_net_recv(t, nullptr, MNET_TRANS_DONTWAIT), MNET_EAGAIN);
  transport_statis_t st;
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.recv.fails, 1u);
  EXPECT_EQ(transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT), 0);
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.recv.fails, 2u);
  EXPECT_EQ(transport_recv_batch(t, nullptr, 0, MNET_TRANS_DONTWAIT), MNET_EINVAL);
  EXPECT_EQ(transport_recv_batch(nullptr, nullptr, 10, MNET_TRANS_DONTWAIT), MNET_EINVAL);
  transport_put_instance(t);
}

TEST_F(TransportUdp, ABatchAskedForTwentyReceivesTenEachWithItsSourceAndDestination) {
  // A blocking socket: the batch waits for all it may take (bounded by a
  // receive time-out should anything go wrong).
  mnet_transport_t* t = Make("127.0.0.1", 0);
  ASSERT_NE(t, nullptr);
  timeval tv{5, 0};
  ASSERT_EQ(transport_set_option(t, SO_RCVTIMEO, &tv, sizeof(tv)), 0);
  Sink sink;
  ASSERT_EQ(transport_set_recvto_cb(t, &Sink::Cb, &sink), 0);
  ASSERT_EQ(transport_start_recv(t), 0);
  Peer peer;
  for (int i = 0; i < 20; i++) {
    std::vector<u8> d(static_cast<size_t>(20 + i), static_cast<u8>(i));
    ASSERT_TRUE(peer.SendTo(LocalOf(t), d));
  }
  EXPECT_EQ(transport_recv_batch(t, nullptr, 20, 0), 10);
  EXPECT_EQ(transport_recv_batch(t, nullptr, 20, 0), 10);
  ASSERT_EQ(sink.count.load(), 20);
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(sink.data[i], std::vector<u8>(static_cast<size_t>(20 + i), static_cast<u8>(i)));
    EXPECT_TRUE(SameEndpoint(sink.from[i], peer.addr()));
    EXPECT_EQ(sink.from[i].type, MNET_NETADDR_IPV4);
    EXPECT_TRUE(SameEndpoint(sink.to[i], LocalOf(t)));
  }
  transport_statis_t st;
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.recv.pkts, 20u);
  EXPECT_EQ(st.recv.bytes, 20u * 20 + 190);
  EXPECT_NE(st.recv_start_ts, 0u);
  EXPECT_NE(st.first_pkt_ts, 0u);
  ASSERT_EQ(transport_reset_recv(t), 0);
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.recv_start_ts, 0u);
  EXPECT_EQ(st.first_pkt_ts, 0u);
  transport_put_instance(t);
}

TEST_F(TransportUdp, AWildcardSocketTellsEachDatagramsDestinationAddress) {
  mnet_transport_t* t = Make("0.0.0.0");
  ASSERT_NE(t, nullptr);
  Sink sink;
  ASSERT_EQ(transport_set_recvto_cb(t, &Sink::Cb, &sink), 0);
  Peer peer;
  mnet_netaddr_t to = Addr("127.0.0.1", PortOf(t));
  ASSERT_TRUE(peer.SendTo(to, std::vector<u8>{1, 2, 3}));
  ASSERT_TRUE(WaitReadable(t->socket));
  EXPECT_EQ(transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT), 1);
  ASSERT_EQ(sink.count.load(), 1);
  EXPECT_TRUE(SameEndpoint(sink.to[0], to));
  // The single receive reads it too.
  ASSERT_TRUE(peer.SendTo(to, std::vector<u8>{4, 5}));
  ASSERT_TRUE(WaitReadable(t->socket));
  EXPECT_EQ(transport_net_recv(t, nullptr, MNET_TRANS_DONTWAIT), 1);
  ASSERT_EQ(sink.count.load(), 2);
  EXPECT_EQ(sink.data[1], (std::vector<u8>{4, 5}));
  EXPECT_TRUE(SameEndpoint(sink.to[1], to));
  transport_put_instance(t);
}

TEST_F(TransportUdp, APacketHandedOutIsHeldUntilItsHolderLetsGo) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  Peer peer;
  ASSERT_TRUE(peer.SendTo(LocalOf(t), std::vector<u8>{9, 8, 7}));
  ASSERT_TRUE(peer.SendTo(LocalOf(t), std::vector<u8>{6}));
  ASSERT_TRUE(WaitReadable(t->socket));
  mnet_pkt_t* p = nullptr;
  ASSERT_EQ(transport_net_recv(t, &p, MNET_TRANS_DONTWAIT), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->trans.datalen, 3);
  EXPECT_EQ(p->injected_at, MNET_PKT_INJECTED_SOCKET);
  EXPECT_EQ(p->trans.data[0], 9);
  EXPECT_TRUE(SameEndpoint(*static_cast<mnet_netaddr_t*>(p->remote_addr), peer.addr()));
  // While it is held, the instance has no packet to receive into.
  EXPECT_EQ(transport_net_recv(t, nullptr, MNET_TRANS_DONTWAIT), MNET_ENOMEM);
  std::atomic_ref<u32>(p->ref).fetch_sub(1);
  ASSERT_TRUE(WaitReadable(t->socket));
  EXPECT_EQ(transport_net_recv(t, &p, MNET_TRANS_DONTWAIT), 1);
  EXPECT_EQ(p->trans.datalen, 1);
  std::atomic_ref<u32>(p->ref).fetch_sub(1);
  transport_put_instance(t);
}

TEST_F(TransportUdp, IPv6LoopbackCarriesDatagramsBothWays) {
  mnet_transport_t* t = Make("::1");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(LocalOf(t).type, MNET_NETADDR_IPV6);
  Peer peer("::1");
  mnet_netaddr_t to = peer.addr();
  mnet_pkt_t* p = Packet(100, &to);
  EXPECT_EQ(transport_app_send(t, p, MNET_TRANS_DONTWAIT), 0);
  EXPECT_EQ(peer.Recv().size(), 100u);
  Sink sink;
  transport_set_recvto_cb(t, &Sink::Cb, &sink);
  ASSERT_TRUE(peer.SendTo(LocalOf(t), std::vector<u8>(40, 1)));
  ASSERT_TRUE(WaitReadable(t->socket));
  EXPECT_EQ(transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT), 1);
  ASSERT_EQ(sink.count.load(), 1);
  EXPECT_EQ(sink.from[0].type, MNET_NETADDR_IPV6);
  EXPECT_EQ(sink.from[0].len, MNET_NETADDR_IPV6_LEN);
  EXPECT_TRUE(SameEndpoint(sink.from[0], peer.addr()));
  EXPECT_TRUE(SameEndpoint(sink.to[0], LocalOf(t)));
  // The type of service of an IPv6 socket is its traffic class.
  ASSERT_EQ(transport_set_tos(t, 0xB8), 0);
  int tclass = 0;
  socklen_t len = sizeof(tclass);
  ASSERT_EQ(getsockopt(t->socket, IPPROTO_IPV6, IPV6_TCLASS, &tclass, &len), 0);
  EXPECT_EQ(tclass, 0xB8);
  mnet_free_pkt(p);
  transport_put_instance(t);
}

TEST_F(TransportUdp, OptionsPassOnlyTheKnownSocketOptions) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  linger lg{1, 0};
  EXPECT_EQ(transport_set_option(t, SO_LINGER, &lg, sizeof(lg)), MNET_ENOTSUPP);
  int tos = 0x28;
  EXPECT_EQ(transport_set_option(t, IP_TOS, &tos, sizeof(tos)), 0);
  int got = 0;
  s32 len = sizeof(got);
  EXPECT_EQ(transport_get_option(t, IP_TOS, &got, &len), 0);
  EXPECT_EQ(got, 0x28);
  EXPECT_EQ(transport_get_option(t, SO_LINGER, &lg, &len), MNET_ENOTSUPP);
  EXPECT_EQ(transport_set_option(t, IP_TOS, nullptr, 4), MNET_EINVAL);
  // A sharing request with another TOS sets it on the socket.
  trans_create_option_t o = Option("127.0.0.1", PortOf(t), 2097152, 0xB8);
  ASSERT_EQ(transport_create_instance(&o), t);
  EXPECT_EQ(t->tos, 0xB8);
  len = sizeof(got);
  EXPECT_EQ(transport_get_option(t, IP_TOS, &got, &len), 0);
  EXPECT_EQ(got, 0xB8);
  EXPECT_EQ(transport_set_nonblock(t, FALSE), 0);
  EXPECT_EQ(t->nonblock, 0u);
  EXPECT_EQ(transport_set_nonblock(t, TRUE), 0);
  transport_put_instance(t);
  transport_put_instance(t);
}

TEST_F(TransportUdp, MulticastChecksTheAddressKind) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  mnet_netaddr_t unicast = Addr("127.0.0.1", 5000);
  mnet_netaddr_t v6 = Addr("ff02::1", 5000);
  mnet_netaddr_t group = Addr("239.1.2.3", 5000);
  EXPECT_EQ(transport_set_multicast(t, &unicast, FALSE, TRUE), MNET_EINVAL);
  EXPECT_EQ(transport_set_multicast(t, &v6, FALSE, TRUE), MNET_ENOTSUPP);
  EXPECT_EQ(transport_set_multicast(t, &group, TRUE, TRUE), 0);  // a send group sets the TTL only
  EXPECT_EQ(transport_set_multicast(t, &group, TRUE, FALSE), 0);
  EXPECT_EQ(transport_set_multicast(t, &unicast, FALSE, FALSE), MNET_EINVAL);
  EXPECT_TRUE(transport_is_multicast(&group));
  EXPECT_FALSE(transport_is_multicast(&unicast));
  EXPECT_FALSE(transport_is_multicast(&v6));
  int ttl = 0;
  socklen_t len = sizeof(ttl);
  ASSERT_EQ(getsockopt(t->socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &len), 0);
  EXPECT_EQ(ttl, 64);
  transport_put_instance(t);
}

TEST_F(TransportUdp, DestroyRefusesForeignRecordsAndKeepsReferencedInstances) {
  mnettest::LogCapture log("transport_udp");
  mnet_transport_t foreign{};
  foreign.socket = 12345;
  EXPECT_EQ(destroy_udp_ins(&foreign), MNET_EINVAL);
  EXPECT_EQ(foreign.socket, 12345);
  EXPECT_NE(log.Take().find("not udp instance"), std::string::npos);
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  trans_create_option_t o = Option("127.0.0.1", PortOf(t));
  ASSERT_EQ(transport_create_instance(&o), t);
  u32 before = udp_trans_count();
  EXPECT_EQ(destroy_udp_ins(t), 0);  // refcount 2: nothing released
  EXPECT_EQ(udp_trans_count(), before);
  EXPECT_NE(log.Take().find("ref = 2"), std::string::npos);
  EXPECT_GE(t->socket, 0);
  transport_put_instance(t);
  transport_put_instance(t);
  EXPECT_EQ(udp_trans_count(), before - 1);
}

TEST_F(TransportUdp, StartIsIdempotentAndRegistersOneUdpImplementation) {
  EXPECT_EQ(mnet_init_transport(), 0);
  EXPECT_EQ(mnet_transport_register_udp(), 0);
  EXPECT_EQ(mnet_mux_register_port_mux(), 0);
  trans_create_option_t o = Option("127.0.0.1", 0);
  o.transport_type = 6;  // no TCP implementation
  EXPECT_EQ(transport_create_instance(&o), nullptr);
  EXPECT_EQ(transport_create_instance(nullptr), nullptr);
  mnet_transport_t incomplete{};
  incomplete.type = MNET_TRANS_DGRAM;
  EXPECT_EQ(register_transport(&incomplete), MNET_EINVAL);  // no create and destroy
  incomplete.type = 3;
  EXPECT_EQ(register_transport(&incomplete), MNET_EINVAL);
  EXPECT_EQ(register_transport(nullptr), MNET_EINVAL);
}

TEST_F(TransportUdp, TheDebugDumpListsTheInstancesAndTheirMux) {
  mnettest::LogCapture log("transport_udp_dump");
  u32 saved = mnet_log_get_print_dst();
  mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  log.Take();
  mndt();
  std::string out = log.Take();
  EXPECT_NE(out.find("Transport system macro: AF_INET=2 AF_INET6=10"), std::string::npos);
  EXPECT_NE(out.find("UDP instance[0] info"), std::string::npos);
  EXPECT_NE(out.find("ipv4=127.0.0.1, port=" + std::to_string(t->port)), std::string::npos);
  EXPECT_NE(out.find("This is a mux instance."), std::string::npos);
  EXPECT_NE(out.find("mux_channel(without ep)="), std::string::npos);
  transport_dump(t);
  out = log.Take();
  EXPECT_NE(out.find("UDP instance info:"), std::string::npos);
  EXPECT_NE(out.find("option: nonblock=1"), std::string::npos);
  transport_put_instance(t);
  log.Take();
  mndt();
  EXPECT_EQ(log.Take(), "Transport system macro: AF_INET=2 AF_INET6=10\n");
  mnet_log_set_print_dst(saved);
}

struct PoolHooks {
  std::atomic<int> added{0};
  std::atomic<int> removed{0};
  s32 add_result = 0;
  mnet_transport_t* last = nullptr;
  static s32 Add(void* pool, mnet_transport_t* t) {
    auto* h = static_cast<PoolHooks*>(pool);
    h->added++;
    h->last = t;
    return h->add_result;
  }
  static s32 Del(void* pool, mnet_transport_t* t) {
    auto* h = static_cast<PoolHooks*>(pool);
    h->removed++;
    return 0;
  }
};

TEST_F(TransportUdp, InstancesJoinTheReceivePoolAndAFailedJoinUndoesTheCreation) {
  PoolHooks hooks;
  transport_set_recv_pool(&hooks, &PoolHooks::Add, &PoolHooks::Del);
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(hooks.added.load(), 1);
  EXPECT_EQ(hooks.last, t);
  trans_create_option_t o = Option("127.0.0.1", PortOf(t));
  ASSERT_EQ(transport_create_instance(&o), t);
  EXPECT_EQ(hooks.added.load(), 1);  // a shared instance joins once
  transport_put_instance(t);
  EXPECT_EQ(hooks.removed.load(), 0);
  transport_put_instance(t);
  EXPECT_EQ(hooks.removed.load(), 1);
  u32 before = udp_trans_count();
  hooks.add_result = MNET_ENOMEM;
  {
    mnettest::LogCapture log("transport_udp_pool");
    o = Option("127.0.0.1", 0);
    EXPECT_EQ(transport_create_instance(&o), nullptr);
    EXPECT_NE(log.Take().find("add transport to recv task failed with -4"), std::string::npos);
  }
  EXPECT_EQ(udp_trans_count(), before);
  transport_set_recv_pool(nullptr, nullptr, nullptr);
}

// An instance leaves the pool it joined, through that pool's function, even
// when the pool was changed or taken away while it lived: otherwise the
// receive task of its pool would keep reading an instance that is gone.
TEST_F(TransportUdp, AnInstanceLeavesThePoolItJoinedWhateverPoolIsSetWhenItGoes) {
  PoolHooks first, second;
  transport_set_recv_pool(&first, &PoolHooks::Add, &PoolHooks::Del);
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  mnet_transport_t* u = Make();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(first.added.load(), 2);
  transport_set_recv_pool(&second, &PoolHooks::Add, &PoolHooks::Del);
  transport_put_instance(t);
  EXPECT_EQ(first.removed.load(), 1);
  EXPECT_EQ(second.removed.load(), 0);
  transport_set_recv_pool(nullptr, nullptr, nullptr);
  transport_put_instance(u);
  EXPECT_EQ(first.removed.load(), 2);
  // One made while no pool was set joined none and leaves none.
  mnet_transport_t* w = Make();
  ASSERT_NE(w, nullptr);
  transport_set_recv_pool(&second, &PoolHooks::Add, &PoolHooks::Del);
  transport_put_instance(w);
  EXPECT_EQ(first.removed.load(), 2);
  EXPECT_EQ(second.added.load(), 0);
  EXPECT_EQ(second.removed.load(), 0);
  transport_set_recv_pool(nullptr, nullptr, nullptr);
}

// Senders, a receiver and channel changes on one instance at once.
TEST_F(TransportUdp, OneInstanceServesSendersReceiversAndChannelChangesAtOnce) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  Peer peer;
  std::atomic<int> received{0};
  struct Counter {
    static s32 Cb(void* c, mnet_pkt_t* pkt, s32) {
      static_cast<std::atomic<int>*>(c)->fetch_add(1);
      return 0;
    }
  };
  transport_set_recvto_cb(t, &Counter::Cb, &received);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; k++) {
    threads.emplace_back([&] {
      mnet_netaddr_t to = peer.addr();
      for (int i = 0; i < 200; i++) {
        mnet_pkt_t* p = Packet(64, &to);
        if (!p) return;
        transport_app_send(t, p, MNET_TRANS_DONTWAIT);
        mnet_free_pkt(p);
      }
    });
  }
  threads.emplace_back([&] {
    mnet_netchannel_t ch{};
    ch.kind = RTP_RECV_CHANNEL;
    mnet_netaddr_t remote = peer.addr();
    while (!stop.load()) {
      transport_add_channel(t, &ch, &remote);
      transport_del_channel(t, &ch, &remote);
    }
  });
  threads.emplace_back([&] {
    while (!stop.load()) {
      transport_statis_t st;
      transport_get_recv_statis(t, &st);
      if (WaitReadable(t->socket, 5)) transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT);
    }
  });
  for (int i = 0; i < 100; i++) ASSERT_TRUE(peer.SendTo(t->opt_head.local_addr, std::vector<u8>(32, 5)));
  threads[0].join();
  threads[1].join();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received.load() < 100 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  stop = true;
  threads[2].join();
  threads[3].join();
  while (transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT) > 0) {
  }
  EXPECT_EQ(received.load(), 100);
  transport_statis_t st;
  transport_get_recv_statis(t, &st);
  EXPECT_EQ(st.send.pkts, 400u);
  transport_put_instance(t);
}

// A socket that takes segmented datagrams whole (UDP_GRO): one read gives
// the bytes of one send, with the segment length it was cut at (0 when it
// came as a plain datagram).
struct JoiningPeer {
  Peer peer;
  JoiningPeer() {
    int on = 1;
    EXPECT_EQ(setsockopt(peer.fd(), SOL_UDP, UDP_GRO, &on, sizeof(on)), 0);
  }
  struct Read {
    std::vector<u8> bytes;
    int segment = 0;
  };
  // The next count reads, each waited for up to 5 s; fewer when one does not
  // come.
  std::vector<Read> ReadSome(size_t count) const {
    std::vector<Read> reads;
    while (reads.size() < count && WaitReadable(peer.fd())) {
      Read r;
      r.bytes.resize(65536);
      iovec iov{r.bytes.data(), r.bytes.size()};
      alignas(cmsghdr) u8 ctl[CMSG_SPACE(sizeof(int))];
      msghdr m{};
      m.msg_iov = &iov;
      m.msg_iovlen = 1;
      m.msg_control = ctl;
      m.msg_controllen = sizeof(ctl);
      const ssize_t n = recvmsg(peer.fd(), &m, 0);
      if (n < 0) break;
      r.bytes.resize(static_cast<size_t>(n));
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_UDP && c->cmsg_type == UDP_GRO) std::memcpy(&r.segment, CMSG_DATA(c), sizeof(int));
      reads.push_back(std::move(r));
    }
    return reads;
  }
  bool Empty() const { return !WaitReadable(peer.fd(), 0); }
};

// The bytes of datagram i of a batch: its number, then a pattern.
std::vector<u8> BatchDatagram(int i, size_t len) {
  std::vector<u8> d(len);
  for (size_t j = 0; j < len; j++) d[j] = static_cast<u8>(i * 31 + j * 7);
  d[0] = static_cast<u8>(i);
  return d;
}

// Sends the datagrams (length, peer index) in one batch; the batch's end
// result.
s32 SendBatch(mnet_transport_t* t, const std::vector<std::pair<size_t, int>>& plan,
              const std::vector<mnet_netaddr_t>& peers) {
  transport_send_batch_begin();
  std::vector<mnet_netaddr_t> to(plan.size());
  for (size_t i = 0; i < plan.size(); i++) {
    const std::vector<u8> d = BatchDatagram(static_cast<int>(i), plan[i].first);
    to[i] = peers[static_cast<size_t>(plan[i].second)];
    mnet_pkt_t p{};
    p.trans.data = const_cast<u8*>(d.data());
    p.trans.datalen = static_cast<s32>(d.size());
    p.remote_addr = &to[i];
    EXPECT_EQ(transport_net_send(t, &p, 0), MNET_OK);
  }
  return transport_send_batch_end();
}

// A batch's run of equal datagrams for one address leaves as one segmented
// send (a socket that takes segmented sends whole reads the run at once, cut
// at the run's length); a shorter datagram may end a run, a longer one, a
// datagram for another address or a full run starts the next. The datagrams
// reach each peer in order, whole, whether its socket joins them or not.
TEST_F(TransportUdp, RunsOfEqualDatagramsForOneAddressLeaveAsOneSegmentedSend) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  JoiningPeer joining;
  Peer plain;
  const std::vector<mnet_netaddr_t> peers = {joining.peer.addr(), plain.addr()};
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, int>> plan;
    std::vector<std::pair<size_t, int>> joined;  // the joining peer's reads: (bytes, segment length)
  };
  auto run = [](size_t len, int n, int peer) { return std::vector<std::pair<size_t, int>>(n, {len, peer}); };
  auto cat = [](std::vector<std::vector<std::pair<size_t, int>>> parts) {
    std::vector<std::pair<size_t, int>> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"twenty equal and a shorter one", cat({run(1200, 20, 0), run(300, 1, 0)}), {{24300, 1200}}},
      {"a longer one starts a run", cat({run(800, 3, 0), run(1200, 2, 0)}), {{2400, 800}, {2400, 1200}}},
      {"a shorter one in the middle ends the run",
       cat({run(1000, 2, 0), run(500, 1, 0), run(1000, 2, 0)}),
       {{2500, 1000}, {2000, 1000}}},
      {"another address between", cat({run(1100, 2, 0), run(1100, 2, 1), run(1100, 2, 0)}),
       {{2200, 1100}, {2200, 1100}}},
      {"a lone datagram is a plain one", run(700, 1, 0), {{700, 0}}},
      {"a run fills the batch", run(1000, MNET_TRANS_SEND_BATCH + 4, 0),
       {{1000 * MNET_TRANS_SEND_BATCH, 1000}, {4000, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SendBatch(t, c.plan, peers), MNET_OK);
    const std::vector<JoiningPeer::Read> reads = joining.ReadSome(c.joined.size());
    ASSERT_EQ(reads.size(), c.joined.size());
    std::vector<u8> expect_joined;
    for (size_t i = 0; i < c.plan.size(); i++) {
      if (c.plan[i].second != 0) continue;
      const std::vector<u8> d = BatchDatagram(static_cast<int>(i), c.plan[i].first);
      expect_joined.insert(expect_joined.end(), d.begin(), d.end());
    }
    std::vector<u8> got_joined;
    for (size_t r = 0; r < reads.size(); r++) {
      EXPECT_EQ(reads[r].bytes.size(), c.joined[r].first) << "read " << r;
      EXPECT_EQ(reads[r].segment, c.joined[r].second) << "read " << r;
      got_joined.insert(got_joined.end(), reads[r].bytes.begin(), reads[r].bytes.end());
    }
    EXPECT_EQ(got_joined, expect_joined);
    // Every byte was in the reads above: what the socket still held would be
    // the rest of a run cut elsewhere.
    EXPECT_TRUE(joining.Empty());
    for (size_t i = 0; i < c.plan.size(); i++) {
      if (c.plan[i].second != 1) continue;
      EXPECT_EQ(plain.Recv(), BatchDatagram(static_cast<int>(i), c.plan[i].first)) << "datagram " << i;
    }
  }
  transport_statis_t st;
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.send.fails, 0u);
  transport_put_instance(t);
}

// A socket that refuses segmented sends (here: sent without UDP checksums,
// which segmentation needs) gets the run's datagrams one by one, in order,
// and nothing counts as failed.
TEST_F(TransportUdp, ASocketThatRefusesSegmentedSendsGetsTheDatagramsOneByOne) {
  mnet_transport_t* t = Make();
  ASSERT_NE(t, nullptr);
  int on = 1;
  ASSERT_EQ(setsockopt(t->socket, SOL_SOCKET, SO_NO_CHECK, &on, sizeof(on)), 0);
  Peer peer;
  const std::vector<mnet_netaddr_t> peers = {peer.addr()};
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    const std::vector<std::pair<size_t, int>> plan(12, {1200, 0});
    ASSERT_EQ(SendBatch(t, plan, peers), MNET_OK);
    for (size_t i = 0; i < plan.size(); i++)
      EXPECT_EQ(peer.Recv(), BatchDatagram(static_cast<int>(i), 1200)) << "datagram " << i;
  }
  transport_statis_t st;
  ASSERT_EQ(transport_get_recv_statis(t, &st), 0);
  EXPECT_EQ(st.send.pkts, 24u);
  EXPECT_EQ(st.send.fails, 0u);
  transport_put_instance(t);
}

}  // namespace transport_udp_test
