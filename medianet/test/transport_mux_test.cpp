// The port multiplexer: entries sharing one port with and without endpoint
// (real datagrams over loopback), the mode rules, hash collisions in the
// 32-bucket table, unknown sources, the RTCP test of the second byte, the
// room left in the caller's array, the remote rule without endpoint and
// the foreign-packet count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "source/transport/mnet_net_mux.h"
#include "source/transport/mnet_transport.h"
#include "source/transport/trans_port_mux_impl.h"
#include "transport_test_util.h"

namespace transport_mux_test {

using transport_test_util::Addr;
using transport_test_util::Option;
using transport_test_util::Peer;
using transport_test_util::PortOf;
using transport_test_util::SharedPool;
using transport_test_util::WaitReadable;

// Exercises the lookup that maps a received packet to the channels registered on a port. Tests add
// channels under an address, then feed packets in one of two ways: Receive() sends a real datagram
// through the socket, while Find() and FindAll() fill a packet by hand and can claim any source
// address. Both end in transport_find_channels(), and the results are compared by channel pointer.
// The fixture gives each test its own transport and mux, so the counters start afresh. Channels
// are locals of the tests, which is why they are deleted from the mux before they go out of scope.
const std::vector<u8> kRtp = {0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
// Only the second byte sets this apart for the mux: 200 is an RTCP packet type, while the 96 in
// the packet above is an RTP payload type.
const std::vector<u8> kRtcp = {0x80, 200, 0, 6, 0, 0, 0, 1};

// All fields but the kind stay zero. The mux hands back the very pointer that was added, so the
// returned object has to stay in place for as long as it is registered.
mnet_netchannel_t Channel(u16 kind) {
  mnet_netchannel_t c{};
  c.kind = kind;
  return c;
}

// What one datagram received on the transport was mapped to.
struct Routed {
  // Stays 0 with an empty channel list if the callback never runs, so the list has to be checked
  // as well as the code.
  s32 rc = 0;
  std::vector<mnet_netchannel_t*> channels;
};

class TransportMux : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the kernel choose a free port, so tests do not compete for a fixed one; senders
    // read the real address from the transport.
    trans_create_option_t o = Option("127.0.0.1", 0);
    t_ = transport_create_instance(&o);
    // A failed creation is reported through transport_is_err() and not only by null, hence the
    // double test in TearDown().
    ASSERT_FALSE(transport_is_err(t_));
    mux_ = transport_get_mux(t_);
    ASSERT_NE(mux_, nullptr);
    pkt_ = mnet_get_pkt(MNET_PKT_MAX_CAPACITY);
    ASSERT_NE(pkt_, nullptr);
  }
  void TearDown() override {
    // TearDown() runs even when an assertion in SetUp() failed, so the packet may still be null
    // here; the transport is null too when a test has already released it.
    if (pkt_) mnet_free_pkt(pkt_);
    if (t_ && !transport_is_err(t_)) transport_put_instance(t_);
  }

  // Sends one datagram from `peer` and maps it with the receive path's
  // lookup (an array of 20, count 0 on entry).
  Routed Receive(const Peer& peer, const std::vector<u8>& bytes) {
    Routed r;
    EXPECT_TRUE(peer.SendTo(t_->opt_head.local_addr, bytes));
    // The read below does not wait, so without this pause it could run before the datagram is
    // readable and return nothing.
    EXPECT_TRUE(WaitReadable(t_->socket));
    // The callback is a plain function pointer and cannot capture, so the transport and the result
    // travel through this struct as the user pointer.
    struct Ctx {
      mnet_transport_t* t;
      Routed* r;
      static s32 Cb(void* c, mnet_pkt_t* pkt, s32) {
        auto* x = static_cast<Ctx*>(c);
        mnet_netchannel_t* chans[20] = {};
        s32 n = 0;
        x->r->rc = transport_find_channels(x->t, pkt, chans, 20, &n);
        // The array lives only as long as the callback, so the n entries found are copied out.
        x->r->channels.assign(chans, chans + n);
        return 0;
      }
    } ctx{t_, &r};
    transport_set_recvto_cb(t_, &Ctx::Cb, &ctx);
    // A result of 1 means that exactly the datagram just sent was read, even though up to 10 were
    // allowed; a leftover from an earlier step would show up here.
    EXPECT_EQ(transport_recv_batch(t_, nullptr, 10, MNET_TRANS_DONTWAIT), 1);
    // The context is on this function's stack, so the transport must not keep the callback after
    // the return.
    transport_set_recvto_cb(t_, nullptr, nullptr);
    return r;
  }

  // A packet from `from` with `bytes`, mapped straight through the mux.
  s32 Find(const mnet_netaddr_t& from, const std::vector<u8>& bytes, mnet_netchannel_t** chans, s32 max, s32* count) {
    std::memcpy(pkt_->data, bytes.data(), bytes.size());
    pkt_->trans.data = pkt_->data;
    pkt_->trans.datalen = static_cast<s32>(bytes.size());
    // The packet stores a pointer to its source address. The copy in the fixture outlives the
    // argument, which may be a temporary.
    from_ = from;
    pkt_->remote_addr = &from_;
    return transport_find_channels(t_, pkt_, chans, max, count);
  }
  std::vector<mnet_netchannel_t*> FindAll(const mnet_netaddr_t& from, const std::vector<u8>& bytes, s32* rc = nullptr) {
    mnet_netchannel_t* chans[20] = {};
    // The lookup appends after the entries already counted, so the count has to start at 0.
    s32 n = 0;
    s32 r = Find(from, bytes, chans, 20, &n);
    if (rc) *rc = r;
    return std::vector<mnet_netchannel_t*>(chans, chans + n);
  }
  mnet_mux_stats_t Stats() {
    mnet_mux_stats_t s{};
    EXPECT_EQ(mux_get_stats(mux_, &s), 0);
    return s;
  }

  // As a member, the pool is set up before SetUp() and goes away after TearDown() has freed the
  // packet and released the transport.
  SharedPool pool_;
  mnet_transport_t* t_ = nullptr;
  mnet_net_mux_t* mux_ = nullptr;
  mnet_pkt_t* pkt_ = nullptr;
  mnet_netaddr_t from_{};
};

TEST_F(TransportMux, TwoEntriesWithEndpointsOnOnePortGetOnlyTheirOwnDatagrams) {
  Peer a, b, stranger;
  // The two sets differ on purpose: a holds receive feedback and b holds send feedback, so RTCP
  // has to reach whichever feedback channel the sender's set contains.
  mnet_netchannel_t a_data = Channel(RTP_RECV_CHANNEL), a_fb = Channel(RTCP_RECV_CHANNEL);
  mnet_netchannel_t b_data = Channel(RTP_RECV_CHANNEL), b_send_fb = Channel(RTCP_SEND_CHANNEL);
  ASSERT_EQ(transport_add_channel(t_, &a_data, &a.addr()), 0);
  ASSERT_EQ(transport_add_channel(t_, &a_fb, &a.addr()), 0);
  ASSERT_EQ(transport_add_channel(t_, &b_data, &b.addr()), 0);
  ASSERT_EQ(transport_add_channel(t_, &b_send_fb, &b.addr()), 0);

  Routed r = Receive(a, kRtp);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&a_data}));
  r = Receive(a, kRtcp);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&a_fb}));
  r = Receive(b, kRtp);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&b_data}));
  r = Receive(b, kRtcp);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&b_send_fb}));

  // An unknown source is dropped: no channel, -1, counted.
  {
    mnettest::LogCapture log("transport_mux_unknown");
    mnet_log_set_print_error_dst(MNET_LOG_DST_WEBRTC);
    r = Receive(stranger, kRtp);
    EXPECT_EQ(r.rc, MNET_ERROR);
    EXPECT_TRUE(r.channels.empty());
    // The key is the source's socket address, 16 bytes for IPv4.
    EXPECT_NE(log.Take().find("[mux] Not find channel: key_len=16 key=0x"), std::string::npos);
    mnet_log_set_print_error_dst(MNET_LOG_PRINT_DEFAULT_DST);
  }
  EXPECT_EQ(Stats().unknown_drops, 1u);

  // A channel is deleted with the endpoint it was added under, because that endpoint is the key by
  // which its set is found.
  for (auto* c : {&a_data, &a_fb}) EXPECT_EQ(transport_del_channel(t_, c, &a.addr()), 0);
  for (auto* c : {&b_data, &b_send_fb}) EXPECT_EQ(transport_del_channel(t_, c, &b.addr()), 0);
}

TEST_F(TransportMux, WithoutEndpointOneSetTakesTheWholePortAndCountsForeignSources) {
  Peer a, b;
  mnet_netchannel_t a_data = Channel(RTP_RECV_CHANNEL), a_fb = Channel(RTCP_RECV_CHANNEL);
  mnet_netchannel_t b_data = Channel(RTP_RECV_CHANNEL), b_send_fb = Channel(RTCP_SEND_CHANNEL);
  // A zero port is what selects the mode without endpoint, even though the host is given.
  mnet_netaddr_t any_port = Addr("127.0.0.1", 0);  // the remote host, port not known
  ASSERT_EQ(transport_add_channel(t_, &a_data, &any_port), 0);
  ASSERT_EQ(transport_add_channel(t_, &a_fb, &any_port), 0);
  // The port's one set has a single data slot: the second entry's data
  // channel is refused, its feedback channel joins.
  EXPECT_EQ(transport_add_channel(t_, &b_data, &any_port), MNET_EINVAL);
  ASSERT_EQ(transport_add_channel(t_, &b_send_fb, &any_port), 0);

  Routed r = Receive(a, kRtp);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&a_data}));
  r = Receive(b, kRtp);  // any port of the remote host
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&a_data}));
  r = Receive(b, kRtcp);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&a_fb, &b_send_fb}));
  EXPECT_EQ(Stats().foreign_pkts, 0u);

  // The data channel's remote narrowed to peer a: b's media still arrives
  // (the peer may have moved) and is counted as foreign.
  ASSERT_EQ(transport_set_channel_remote(t_, &a_data, &a.addr()), 0);
  r = Receive(b, kRtp);
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&a_data}));
  EXPECT_EQ(Stats().foreign_pkts, 1u);
  r = Receive(a, kRtp);
  EXPECT_EQ(Stats().foreign_pkts, 1u);
  // A source from another host is foreign to the host-only remote too.
  EXPECT_EQ(FindAll(Addr("10.1.2.3", 4000), kRtcp), (std::vector<mnet_netchannel_t*>{&a_fb, &b_send_fb}));
  EXPECT_EQ(Stats().foreign_pkts, 2u);

  // The address given for deletion still has port 0 although the remote was narrowed to a full
  // endpoint: the remote affects the foreign count, not how the channel is found for deletion.
  EXPECT_EQ(transport_del_channel(t_, &a_data, &any_port), 0);
  EXPECT_EQ(transport_del_channel(t_, &a_fb, &any_port), 0);
  EXPECT_EQ(transport_del_channel(t_, &b_send_fb, &any_port), 0);
}

// A channel added without endpoint with the wildcard address receives every
// packet on its port, from any source; a remote set later only counts the
// media of other sources.
TEST_F(TransportMux, WithoutEndpointAWildcardChannelReceivesEveryPacketOnItsPort) {
  Peer a, b;
  mnet_netchannel_t data = Channel(RTP_RECV_CHANNEL);
  mnet_netchannel_t fb = Channel(RTCP_RECV_CHANNEL);
  mnet_netaddr_t wildcard = Addr("0.0.0.0", 0);
  ASSERT_EQ(transport_add_channel(t_, &data, &wildcard), 0);
  ASSERT_EQ(transport_add_channel(t_, &fb, &wildcard), 0);
  // A start value that the lookup is not expected to return, so the 0 checked below must have been
  // written by the call.
  s32 rc = -100;
  EXPECT_EQ(FindAll(a.addr(), kRtp, &rc), (std::vector<mnet_netchannel_t*>{&data}));
  EXPECT_EQ(rc, 0);
  Routed r = Receive(b, kRtp);  // over the socket, from another port
  EXPECT_EQ(r.channels, (std::vector<mnet_netchannel_t*>{&data}));
  EXPECT_EQ(FindAll(Addr("10.1.2.3", 4000), kRtcp), (std::vector<mnet_netchannel_t*>{&fb}));
  EXPECT_EQ(Stats().foreign_pkts, 0u);
  EXPECT_EQ(Stats().unknown_drops, 0u);
  ASSERT_EQ(transport_set_channel_remote(t_, &data, &a.addr()), 0);
  EXPECT_EQ(FindAll(a.addr(), kRtp, &rc), (std::vector<mnet_netchannel_t*>{&data}));
  EXPECT_EQ(Stats().foreign_pkts, 0u);
  EXPECT_EQ(FindAll(b.addr(), kRtp, &rc), (std::vector<mnet_netchannel_t*>{&data}));
  EXPECT_EQ(Stats().foreign_pkts, 1u);
  ASSERT_EQ(transport_set_channel_remote(t_, &data, nullptr), 0);  // cleared again: every source
  EXPECT_EQ(FindAll(b.addr(), kRtp, &rc), (std::vector<mnet_netchannel_t*>{&data}));
  EXPECT_EQ(Stats().foreign_pkts, 1u);
  // Only a channel of the without-endpoint set has such a remote.
  mnettest::LogCapture log("transport_mux_remote");
  mnet_netchannel_t other = Channel(RTCP_SEND_CHANNEL);
  // This channel was never added, so there is no remote to set.
  EXPECT_EQ(transport_set_channel_remote(t_, &other, &a.addr()), MNET_EINVAL);
  EXPECT_NE(log.Take().find("not added without endpoint, cannot set its remote"), std::string::npos);
  EXPECT_EQ(transport_del_channel(t_, &data, &wildcard), 0);
  EXPECT_EQ(transport_del_channel(t_, &fb, &wildcard), 0);
}

TEST_F(TransportMux, ThePortsModeIsFixedByItsFirstChannelUntilTheLastLeaves) {
  mnettest::LogCapture log("transport_mux_modes");
  mnet_netaddr_t zero = Addr("127.0.0.1", 0), full = Addr("127.0.0.1", 40000);
  mnet_netchannel_t c1 = Channel(RTP_RECV_CHANNEL), c2 = Channel(RTCP_RECV_CHANNEL);
  ASSERT_EQ(transport_add_channel(t_, &c1, &zero), 0);
  EXPECT_EQ(transport_add_channel(t_, &c2, &full), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[mux] without-ep-mux is configure, cannot add channel with-ep"), std::string::npos);
  // The address chooses the mode for deletion too, so a full endpoint is refused here and c1 stays
  // registered; the next deletion, with port 0, succeeds.
  EXPECT_EQ(transport_del_channel(t_, &c1, &full), MNET_EINVAL);
  ASSERT_EQ(transport_del_channel(t_, &c1, &zero), 0);
  // The port is empty again at this point, so the first channel added now may fix the other mode.
  ASSERT_EQ(transport_add_channel(t_, &c2, &full), 0);
  EXPECT_EQ(transport_add_channel(t_, &c1, &zero), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[mux] with-ep-mux is configure, cannot add channel without-ep"), std::string::npos);
  EXPECT_EQ(transport_del_channel(t_, &c2, &zero), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[mux] with-ep-mux is configure, cannot delete channel without-ep"), std::string::npos);
  ASSERT_EQ(transport_del_channel(t_, &c2, &full), 0);
  ASSERT_EQ(transport_add_channel(t_, &c1, &zero), 0);
  ASSERT_EQ(transport_del_channel(t_, &c1, &zero), 0);
}

TEST_F(TransportMux, AddAndDeleteRefuseWhatDoesNotFitAndChangeNothing) {
  mnettest::LogCapture log("transport_mux_refusals");
  mnet_netaddr_t ep = Addr("127.0.0.1", 40001);
  mnet_netchannel_t send_rtp = Channel(RTP_SEND_CHANNEL);
  EXPECT_EQ(transport_add_channel(t_, &send_rtp, &ep), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[mux] RTP_SEND_CHANNEL only use to send rtp, should not add to mux"), std::string::npos);
  EXPECT_EQ(transport_del_channel(t_, &send_rtp, &ep), MNET_EINVAL);
  mnet_netchannel_t fb = Channel(RTCP_RECV_CHANNEL), fb2 = Channel(RTCP_RECV_CHANNEL);
  ASSERT_EQ(transport_add_channel(t_, &fb, &ep), 0);
  EXPECT_EQ(transport_add_channel(t_, &fb2, &ep), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[mux]mux-channel already have recv_fb"), std::string::npos);
  // Channels are compared by identity: fb2 has the same kind and endpoint as fb, but it is not the
  // one that was added.
  EXPECT_EQ(transport_del_channel(t_, &fb2, &ep), MNET_EINVAL);
  EXPECT_NE(log.Take().find("[mux]mux-channel's recv_fb is different with delete channel"), std::string::npos);
  EXPECT_EQ(FindAll(ep, kRtcp), (std::vector<mnet_netchannel_t*>{&fb}));  // unchanged
  mnet_netaddr_t nowhere = Addr("127.0.0.1", 40002);
  // An endpoint with no table entry gives MNET_ERROR, unlike the MNET_EINVAL for arguments that do
  // not fit.
  EXPECT_EQ(transport_del_channel(t_, &fb, &nowhere), MNET_ERROR);
  EXPECT_NE(log.Take().find("[mux]htable's node not find when delete channel"), std::string::npos);
  // The last channel of an endpoint takes its table entry with it.
  ASSERT_EQ(transport_del_channel(t_, &fb, &ep), 0);
  s32 rc = 0;
  EXPECT_TRUE(FindAll(ep, kRtcp, &rc).empty());
  EXPECT_EQ(rc, MNET_ERROR);
  EXPECT_EQ(mux_add_channel(mux_, &fb, nullptr, 16), MNET_EINVAL);
  // A length of 20 matches neither an IPv4 socket address (16) nor an IPv6 one (28).
  EXPECT_EQ(mux_add_channel(mux_, &fb, reinterpret_cast<const u8*>(&ep.addr), 20), MNET_EINVAL);
  EXPECT_EQ(transport_add_channel(t_, nullptr, &ep), MNET_EINVAL);
}

TEST_F(TransportMux, EndpointsWhoseKeysShareABucketStayApart) {
  // Two endpoints of 127.0.0.1 whose keys fall into one of the 32 buckets.
  auto bucket = [](u16 port) {
    mnet_netaddr_t a = Addr("127.0.0.1", port);
    return pmux_hash_value(reinterpret_cast<const u8*>(&a.addr), 16) % PMUX_HASH_BUCKETS;
  };
  std::vector<u16> same;
  // Port 30000 matches itself and is always the first entry. With 32 buckets the third match is to
  // be expected some 64 ports further on.
  for (u16 p = 30000; same.size() < 3; p++)
    if (bucket(p) == bucket(30000)) same.push_back(p);
  mnet_netchannel_t c[3] = {Channel(RTP_RECV_CHANNEL), Channel(RTP_RECV_CHANNEL), Channel(RTP_RECV_CHANNEL)};
  mnet_netaddr_t ep[3];
  for (int i = 0; i < 3; i++) {
    ep[i] = Addr("127.0.0.1", same[i]);
    ASSERT_EQ(transport_add_channel(t_, &c[i], &ep[i]), 0);
  }
  for (int i = 0; i < 3; i++) EXPECT_EQ(FindAll(ep[i], kRtp), (std::vector<mnet_netchannel_t*>{&c[i]}));
  // The second of three entries in one bucket is removed first; the ones added before and after it
  // must both remain reachable.
  ASSERT_EQ(transport_del_channel(t_, &c[1], &ep[1]), 0);
  EXPECT_TRUE(FindAll(ep[1], kRtp).empty());
  EXPECT_EQ(FindAll(ep[0], kRtp), (std::vector<mnet_netchannel_t*>{&c[0]}));
  EXPECT_EQ(FindAll(ep[2], kRtp), (std::vector<mnet_netchannel_t*>{&c[2]}));
  ASSERT_EQ(transport_del_channel(t_, &c[0], &ep[0]), 0);
  ASSERT_EQ(transport_del_channel(t_, &c[2], &ep[2]), 0);
}

TEST_F(TransportMux, TheHashIsTheSuperFastHashStartedFromZero) {
  EXPECT_EQ(pmux_hash_value(nullptr, 4), 0u);
  EXPECT_EQ(pmux_hash_value(reinterpret_cast<const u8*>("a"), 0), 0u);
  // Mixing by shifts, additions and exclusive-ors keeps zero at zero, so all-zero input shows the
  // start value directly. The commonly published form starts from the length instead.
  const u8 zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(pmux_hash_value(zeros, 4), 0u);
  // Keys as the mux sees them, with values from an independent
  // implementation of the published algorithm.
  mnet_netaddr_t v4 = Addr("127.0.0.1", 5000), v6 = Addr("::1", 5000);
  // The whole socket address is hashed, including the 8 padding bytes of the IPv4 form, so the
  // value can only be reproduced if those bytes are the same each time.
  EXPECT_EQ(pmux_hash_value(reinterpret_cast<const u8*>(&v4.addr), 16), 0x93b7b043u);
  EXPECT_EQ(pmux_hash_value(reinterpret_cast<const u8*>(&v6.addr), 28), 0xc7c0310eu);
}

TEST_F(TransportMux, TheSecondByteDecidesRtcp) {
  struct Case {
    u8 second;
    bool rtcp;
  };
  // The run from 200 to 207 is tested at both ends and at its outer neighbours 199 and 208; 192
  // and 195 count as RTCP although 193 does not.
  const Case cases[] = {{192, true}, {195, true}, {200, true}, {201, true}, {204, true}, {207, true},
                        {191, false}, {193, false}, {199, false}, {208, false}, {96, false}, {0, false}};
  for (const Case& c : cases) {
    u8 bytes[2] = {0x80, c.second};
    EXPECT_EQ(pmux_is_rtcp(bytes, 2) != 0, c.rtcp) << int(c.second);
  }
  // 201 is also an RTP packet of payload type 73 with its marker set: RTCP.
  u8 marked73[2] = {0x80, 0x80 | 73};
  EXPECT_TRUE(pmux_is_rtcp(marked73, 2));
  // With a single byte there is no second one to look at, and the answer is no.
  u8 short_one[1] = {0x80};
  EXPECT_FALSE(pmux_is_rtcp(short_one, 1));
}

TEST_F(TransportMux, AnRtcpPacketNeedsRoomForTwoAndAnRtpPacketForOne) {
  mnettest::LogCapture log("transport_mux_room");
  mnet_netaddr_t ep = Addr("127.0.0.1", 40003);
  mnet_netchannel_t data = Channel(RTP_RECV_CHANNEL), fb = Channel(RTCP_RECV_CHANNEL), sfb = Channel(RTCP_SEND_CHANNEL);
  for (auto* c : {&data, &fb, &sfb}) ASSERT_EQ(transport_add_channel(t_, c, &ep), 0);
  // Stands for a channel found earlier: it occupies slot 0, so only one of the two slots is free.
  mnet_netchannel_t placeholder = Channel(RTP_RECV_CHANNEL);
  mnet_netchannel_t* chans[2] = {&placeholder, nullptr};
  s32 count = 1;
  // An RTCP packet can go to two feedback channels, so one free slot is not enough. Neither is
  // added and the count stays 1, but the call still returns 0; only the log tells.
  EXPECT_EQ(Find(ep, kRtcp, chans, 2, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_NE(log.Take().find("[mux] too much channels"), std::string::npos);
  EXPECT_EQ(Find(ep, kRtp, chans, 2, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(chans[1], &data);
  count = 0;
  EXPECT_EQ(Find(ep, kRtcp, chans, 2, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(chans[0], &fb);  // receive feedback first
  EXPECT_EQ(chans[1], &sfb);
  count = 0;
  // An array of one is refused outright, although it is empty and an RTP packet would need just
  // one slot.
  EXPECT_EQ(Find(ep, kRtp, chans, 1, &count), MNET_EINVAL);
  for (auto* c : {&data, &fb, &sfb}) ASSERT_EQ(transport_del_channel(t_, c, &ep), 0);
}

TEST_F(TransportMux, AnRtpPacketToAFeedbackOnlyEndpointFindsNothing) {
  mnettest::LogCapture log("transport_mux_fbonly");
  mnet_log_set_print_error_dst(MNET_LOG_DST_WEBRTC);
  mnet_netaddr_t ep = Addr("127.0.0.1", 40004);
  mnet_netchannel_t fb = Channel(RTCP_RECV_CHANNEL), sfb = Channel(RTCP_SEND_CHANNEL);
  ASSERT_EQ(transport_add_channel(t_, &fb, &ep), 0);
  ASSERT_EQ(transport_add_channel(t_, &sfb, &ep), 0);
  EXPECT_EQ(FindAll(ep, kRtcp), (std::vector<mnet_netchannel_t*>{&fb, &sfb}));
  s32 rc = 0;
  // The endpoint has a set, but the set has no data channel. The caller gets the same result as
  // for an unknown source, and both messages are logged.
  EXPECT_TRUE(FindAll(ep, kRtp, &rc).empty());
  EXPECT_EQ(rc, MNET_ERROR);
  std::string out = log.Take();
  EXPECT_NE(out.find("Recv rtp packet, but recv_data is null"), std::string::npos);
  EXPECT_NE(out.find("[mux] Not find channel: key_len=16 key=0x0200"), std::string::npos);
  mnet_log_set_print_error_dst(MNET_LOG_PRINT_DEFAULT_DST);
  ASSERT_EQ(transport_del_channel(t_, &fb, &ep), 0);
  ASSERT_EQ(transport_del_channel(t_, &sfb, &ep), 0);
}

TEST_F(TransportMux, IPv6EndpointsMatchWhateverTheirFlowAndScope) {
  trans_create_option_t o = Option("::1", 0);
  // The fixture's transport is bound to an IPv4 address, so this test needs its own, which it also
  // has to release itself.
  mnet_transport_t* t6 = transport_create_instance(&o);
  ASSERT_FALSE(transport_is_err(t6));
  mnet_netaddr_t ep = Addr("::1", 40005);
  mnet_netchannel_t data = Channel(RTP_RECV_CHANNEL);
  ASSERT_EQ(transport_add_channel(t6, &data, &ep), 0);
  mnet_netaddr_t seen = ep;
  // Flow and scope lie inside the 28 bytes of an IPv6 socket address. If they took part in the
  // match, this source would miss the endpoint, which was added without them.
  reinterpret_cast<sockaddr_in6*>(&seen.addr)->sin6_flowinfo = htonl(0x12345);
  reinterpret_cast<sockaddr_in6*>(&seen.addr)->sin6_scope_id = 1;
  // Filled by hand because Find() would ask the fixture's IPv4 transport.
  std::memcpy(pkt_->data, kRtp.data(), kRtp.size());
  pkt_->trans.data = pkt_->data;
  pkt_->trans.datalen = static_cast<s32>(kRtp.size());
  pkt_->remote_addr = &seen;
  mnet_netchannel_t* chans[20];
  s32 n = 0;
  EXPECT_EQ(transport_find_channels(t6, pkt_, chans, 20, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(chans[0], &data);
  // The packet's own address is left as it was.
  EXPECT_EQ(reinterpret_cast<sockaddr_in6*>(&seen.addr)->sin6_scope_id, 1u);
  // And a real datagram from ::1 finds its endpoint.
  Peer peer("::1");
  mnet_netchannel_t from_peer = Channel(RTCP_RECV_CHANNEL);
  ASSERT_EQ(transport_add_channel(t6, &from_peer, &peer.addr()), 0);
  ASSERT_TRUE(peer.SendTo(t6->opt_head.local_addr, kRtcp));
  ASSERT_TRUE(WaitReadable(t6->socket));
  mnet_pkt_t* got = nullptr;
  ASSERT_EQ(transport_net_recv(t6, &got, MNET_TRANS_DONTWAIT), 1);
  // Still 1 from the lookup above; without the reset the new channel would be appended in slot 1.
  n = 0;
  EXPECT_EQ(transport_find_channels(t6, got, chans, 20, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(chans[0], &from_peer);
  // Gives up the reference held on the received packet, now that the lookup no longer needs it.
  std::atomic_ref<u32>(got->ref).fetch_sub(1);
  ASSERT_EQ(transport_del_channel(t6, &from_peer, &peer.addr()), 0);
  ASSERT_EQ(transport_del_channel(t6, &data, &ep), 0);
  transport_put_instance(t6);
}

TEST_F(TransportMux, TheDumpListsTheSetsAndTheirEndpoints) {
  mnettest::LogCapture log("transport_mux_dump");
  mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
  mnet_netaddr_t ep = Addr("127.0.0.1", 40006);
  mnet_netchannel_t data = Channel(RTP_RECV_CHANNEL);
  ASSERT_EQ(transport_add_channel(t_, &data, &ep), 0);
  // Empties the capture, so that the text checked below comes from the dump alone.
  log.Take();
  mux_dump(mux_);
  std::string out = log.Take();
  // No channel was added without endpoint, so that set does not exist and its pointer prints as
  // null.
  EXPECT_NE(out.find("mux_channel(without ep)=(nil)"), std::string::npos) << out;
  EXPECT_NE(out.find("hash node[0]:"), std::string::npos);
  // The key is printed in memory order: 0200 is AF_INET on a little-endian host, 9c46 is port
  // 40006 in network order and 7f000001 is 127.0.0.1.
  EXPECT_NE(out.find("key_len=16 key=0x02009c467f000001"), std::string::npos) << out;
  EXPECT_NE(out.find("(ip=127.0.0.1, port=40006)"), std::string::npos);
  mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST);
  ASSERT_EQ(transport_del_channel(t_, &data, &ep), 0);
}

TEST_F(TransportMux, AMuxDestroyedWithChannelsLeftFreesItsSetsAndSaysSo) {
  mnettest::LogCapture log("transport_mux_leftover");
  mnet_netchannel_t data = Channel(RTP_RECV_CHANNEL);
  mnet_netaddr_t ep = Addr("127.0.0.1", 40007);
  ASSERT_EQ(transport_add_channel(t_, &data, &ep), 0);
  transport_put_instance(t_);
  // The transport was released on the line above, so clearing the pointer keeps TearDown() from
  // releasing it a second time.
  t_ = nullptr;
  EXPECT_NE(log.Take().find("destroyed with channels still added"), std::string::npos);
}

}  // namespace transport_mux_test
