// The webrtc_rtp receive path with application-layer FEC: a sender's media
// and repair packets (from the real ALFEC encoder) cross the seeded lossy
// relay on loopback, the receiving packetizer takes every datagram that
// arrives, consumes the repair packets and hands the packets its decoder
// rebuilds to the engine channel with the rebuilt flag.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <vector>

#include "rtprecv_pktz_util.h"
#include "source/packetizer/rtp_alfec.h"
#include "testing/lossy_relay.h"
#include "udp_test_util.h"

namespace rtprecv_pktz_fec_test {

using rtprecv_pktz_util::Bytes;
using rtprecv_pktz_util::Rtp;

u64 g_now_us = 0;
u64 DrivenClock() { return g_now_us; }

class RecvFecTest : public rtprecv_pktz_util::RecvTest {
 protected:
  void SetUp() override {
    rtprecv_pktz_util::RecvTest::SetUp();
    g_now_us = kStartUs;
    mnet_set_time_source(&DrivenClock);
    ASSERT_EQ(0, mnet_init_pkt_pool(&enc_pool_, 600));
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    rtprecv_pktz_util::RecvTest::TearDown();
    mnet_destroy_pkt_pool(&enc_pool_);
  }
  mnet_pkt_t* Pkt(const Bytes& b) {
    mnet_pkt_t* p = mnet_alloc_pkt(&enc_pool_, 1500);
    EXPECT_NE(p, nullptr);
    p->ref = 1;
    alfec_pkt_set_data(p, static_cast<s32>(b.size()), g_now_us);
    std::memcpy(alfec_pkt_data(p), b.data(), b.size());
    return p;
  }
  mnet_mem_pool_t enc_pool_{};
};

TEST_F(RecvFecTest, RepairPacketsRecoverLostSourcesAcrossTheRelay) {
  mnet_packetizer_t* pk = Receiver(61, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, packetizer_enable_recv_fec(pk, 1));
  ASSERT_NE(nullptr, Ins(pk)->fec_decoder);
  pk->cfg.fec_enable = 1;

  udp_test_util::RelayedPair path(20270102);
  auto& [a, b, relay] = path;
  ASSERT_TRUE(relay.ok());
  testing_lossy_relay::Impairment imp = udp_test_util::RandomAndBurstLoss();
  // The first block arrives whole (the decoder starts on its repairs and
  // the stack is built on its first packet); repair packets of later
  // blocks run the losses as well.
  constexpr u16 kFirstSn = 40000;
  constexpr int kBlocks = 30, kPerBlock = 20;
  imp.select = [](const uint8_t* d, size_t n) {
    if (n < 36) return true;
    if ((d[1] & 0x7F) == 124) return (u32{d[20]} << 24 | u32{d[21]} << 16 | u32{d[22]} << 8 | d[23]) != 0;
    return static_cast<u16>(d[2] << 8 | d[3]) >= kFirstSn + kPerBlock;
  };
  ASSERT_TRUE(path.Start(imp));

  rtp_alfec_encoder enc(1, false, &enc_pool_);
  mnet_alfec_param_t param = kAlfecVideoDefaults;
  param.overhead = 50;
  ASSERT_EQ(0, enc.set_param(&param));
  enc.start();

  std::map<u16, Bytes> sent;
  size_t received = 0, repairs_in = 0;
  auto drain = [&](int timeout_ms) {
    for (Bytes d = b.Receive(timeout_ms); !d.empty(); d = b.Receive(0)) {
      ++received;
      if ((d[1] & 0x7F) == 124) ++repairs_in;
      EXPECT_EQ(0, Recv(pk, d, g_now_us));
    }
  };
  u16 sn = kFirstSn;
  size_t datagrams = 0;
  for (int blk = 0; blk < kBlocks; ++blk) {
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    for (int i = 0; i < kPerBlock; ++i, ++sn) {
      const Bytes m = Rtp(106, sn, 3000u * static_cast<u32>(blk), 0x5EED0001, i == kPerBlock - 1, 60 + (sn * 53) % 1100);
      sent[sn] = m;
      a.SendTo(relay.port_a(), m);
      ++datagrams;
      mnet_pkt_t* p = Pkt(m);
      enc.cache_source_pkt(p, &out);
      alfec_pkt_drop(p);
      g_now_us += 2000;
    }
    g_now_us += 60000;
    enc.encode(g_now_us / 1000, &out);
    while (mnet_pkt_t* r = alfec_pkt_list_pop(&out)) {
      a.SendTo(relay.port_a(), Bytes(alfec_pkt_data(r), alfec_pkt_data(r) + alfec_pkt_len(r)));
      ++datagrams;
      alfec_pkt_drop(r);
    }
    // The relay takes each block in before the next one (bounded wait).
    path.TakeIn(datagrams, drain);
  }
  path.Finish(datagrams, received, drain);
  enc.stop();

  const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
  ASSERT_EQ(datagrams, c.received);
  ASSERT_EQ(c.forwarded, received);
  EXPECT_GT(repairs_in, 0u);
  // What reached the channel: no repair packet, each lost source once with
  // the rebuilt flag and its sent bytes.
  std::map<u16, const rtprecv_pktz_util::Delivered*> rebuilt;
  for (const rtprecv_pktz_util::Delivered& d : rec_.got) {
    ASSERT_FALSE(d.rtcp);
    EXPECT_NE(124, d.bytes[1] & 0x7F) << "a repair packet reached the channel";
    if (d.rebuilt) {
      EXPECT_EQ(0u, rebuilt.count(d.sn)) << d.sn;
      rebuilt[d.sn] = &d;
    }
  }
  size_t lost_media = 0;
  for (const std::vector<uint8_t>& d : c.dropped_packets) {
    if ((d[1] & 0x7F) == 124) continue;
    ++lost_media;
    const u16 lost_sn = static_cast<u16>(d[2] << 8 | d[3]);
    auto it = rebuilt.find(lost_sn);
    ASSERT_NE(it, rebuilt.end()) << "lost sn " << lost_sn << " was not recovered";
    EXPECT_EQ(sent[lost_sn], it->second->bytes) << lost_sn;
  }
  EXPECT_GT(lost_media, 15u) << "the relay lost what it was set to";
  EXPECT_GT(c.burst_dropped, 0u);
  EXPECT_EQ(lost_media, rebuilt.size());
  EXPECT_EQ(Ins(pk)->fec_decoder->rebuilt_count(), rebuilt.size());
}

// A block's last source lost just before a pause: no packet passes it, so
// the block waits for it as for a source on its way, and the receive side's
// timer (the pace task runs it every 10 ms) rebuilds it once the wait runs
// out; the original, should it come after all, is not handed on twice.
TEST_F(RecvFecTest, ALossJustBeforeAPauseIsRebuiltOnTheReceiveTimer) {
  mnet_packetizer_t* pk = Receiver(63, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, packetizer_enable_recv_fec(pk, 1));
  pk->cfg.fec_enable = 1;
  rtp_alfec_encoder enc(1, false, &enc_pool_);
  mnet_alfec_param_t param = kAlfecVideoDefaults;
  param.overhead = 50;
  ASSERT_EQ(0, enc.set_param(&param));
  enc.start();
  constexpr int kPerBlock = 10;
  u16 sn = 500;
  Bytes lost;
  for (int blk = 0; blk < 2; ++blk) {
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    for (int i = 0; i < kPerBlock; ++i, ++sn) {
      const Bytes m = Rtp(106, sn, 3000u * static_cast<u32>(blk), 0x5EED0002, i == kPerBlock - 1, 80 + sn % 700);
      mnet_pkt_t* p = Pkt(m);
      enc.cache_source_pkt(p, &out);
      alfec_pkt_drop(p);
      if (blk == 1 && i == kPerBlock - 1) {
        lost = m;
      } else {
        EXPECT_EQ(0, Recv(pk, m, g_now_us));
      }
      g_now_us += 2000;
    }
    g_now_us += 100000;  // the block's longest time open
    enc.encode(g_now_us / 1000, &out);
    while (mnet_pkt_t* r = alfec_pkt_list_pop(&out)) {
      EXPECT_EQ(0, Recv(pk, Bytes(alfec_pkt_data(r), alfec_pkt_data(r) + alfec_pkt_len(r)), g_now_us));
      alfec_pkt_drop(r);
    }
  }
  enc.stop();
  auto rebuilt = [this] {
    std::vector<const rtprecv_pktz_util::Delivered*> r;
    for (const rtprecv_pktz_util::Delivered& d : rec_.got) {
      if (d.rebuilt) r.push_back(&d);
    }
    return r;
  };
  EXPECT_TRUE(rebuilt().empty()) << "the lost source might still be on its way";
  mnet_entry_t* e = pk->owner;
  auto run_timers = [&] {
    mnet_os_rwlock_wrlock(e->lock);
    EXPECT_EQ(0, packetizer_process_recv_timers(pk, g_now_us / 1000));
    mnet_os_rwlock_unlock(e->lock);
  };
  g_now_us += (ALFEC_DEC_HOLD_MS - 5) * 1000;
  run_timers();
  EXPECT_TRUE(rebuilt().empty());
  g_now_us += 5 * 1000;
  run_timers();
  ASSERT_EQ(1u, rebuilt().size());
  EXPECT_EQ(lost, rebuilt()[0]->bytes);
  const size_t delivered = rec_.got.size();
  EXPECT_EQ(0, Recv(pk, lost, g_now_us));
  EXPECT_EQ(delivered, rec_.got.size()) << "the original came after all and went on a second time";
}

TEST_F(RecvFecTest, WithoutFecRepairPacketsAreDroppedAndNothingIsRebuilt) {
  mnet_packetizer_t* pk = Receiver(62, 106);
  ASSERT_NE(pk, nullptr);
  rtp_alfec_encoder enc(1, false, &enc_pool_);
  mnet_alfec_param_t param = kAlfecVideoDefaults;
  param.overhead = 50;
  ASSERT_EQ(0, enc.set_param(&param));
  enc.start();
  mnet_pkt_list_t out;
  alfec_pkt_list_init(&out);
  for (u16 sn = 1; sn <= 20; ++sn) {
    const Bytes m = Rtp(106, sn, 9000, 0x77, sn == 20, 60 + (sn * 53) % 1100);
    mnet_pkt_t* p = Pkt(m);
    enc.cache_source_pkt(p, &out);
    alfec_pkt_drop(p);
    if (sn != 4) ASSERT_EQ(0, Recv(pk, m, g_now_us));
    g_now_us += 2000;
  }
  g_now_us += 60000;
  enc.encode(g_now_us / 1000, &out);
  ASSERT_GT(out.count, 0u);
  const size_t before = rec_.got.size();
  while (mnet_pkt_t* r = alfec_pkt_list_pop(&out)) {
    EXPECT_EQ(0, Recv(pk, Bytes(alfec_pkt_data(r), alfec_pkt_data(r) + alfec_pkt_len(r)), g_now_us));
    alfec_pkt_drop(r);
  }
  EXPECT_EQ(before, rec_.got.size()) << "repair packets are dropped, nothing is rebuilt";
  enc.stop();
}

}  // namespace rtprecv_pktz_fec_test
