// The webrtc_rtp packetizer as the engine channel's transport: the flag word
// and the locking of each transport operation, the tags on module RTP and
// RTCP, the payload-type map, the frame mark, the CSRC list of an audio
// sender, the entry's send hooks, the failures of the pool and of a missing
// send callback, and the record's transport queries.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hook/mnet_hook.h"
#include "rtpsend_pktz_util.h"
#include "source/adapter/mnet_nadp.h"

namespace rtpsend_pktz_module_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::Rd16;
using rtpsend_pktz_util::Rd32;
using rtpsend_pktz_util::ReceiverReport;
using rtpsend_pktz_util::RtpPacket;
using rtpsend_pktz_util::SenderReport;
using rtpsend_pktz_util::SendRig;

constexpr u32 kSsrc = 0x5EED0001;

s32 SendRtp(SendRig& rig, const Bytes& b) { return rig.ins()->send_rtp_packet(b.data(), static_cast<s32>(b.size())); }

TEST(RtpsendPktzModule, EachTransportOperationSendsWithItsFlagWordAndLocking) {
  SendRig rig(106);
  webrtc::MnetRtpIns* transport = rig.ins();  // as the engine channel sees the record
  const Bytes rtx_ext{100, 2, 0x12, 0x34};      // element 100: a retransmission
  const Bytes rtx = RtpPacket(106, 7, 90, kSsrc + 1, 200, false, 0x1000, rtx_ext);
  const Bytes one_byte_form = RtpPacket(106, 8, 90, kSsrc, 200, false, 0xBEDE, rtx_ext);
  const Bytes media = RtpPacket(106, 9, 90, kSsrc, 200, true);
  // Element 100 behind another element is still found.
  const Bytes rtx_second = RtpPacket(106, 10, 90, kSsrc + 1, 50, false, 0x1000, {103, 1, 9, 100, 0, 0, 0, 0});
  const Bytes sr = SenderReport(kSsrc);
  struct Case {
    const char* what;
    s32 (*send)(webrtc::MnetRtpIns*, const Bytes&);
    Bytes bytes;
    u32 flags;
    bool write_locked;
  };
  const Case cases[] = {
      {"RTP with element 100", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtp(0, b.data(), static_cast<s32>(b.size()));
       }, rtx, MNET_PKT_FLAG_RETRANSMIT, false},
      {"element 100 second", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtp(0, b.data(), static_cast<s32>(b.size()));
       }, rtx_second, MNET_PKT_FLAG_RETRANSMIT, false},
      {"the same in the one-byte form", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtp(0, b.data(), static_cast<s32>(b.size()));
       }, one_byte_form, MNET_PKT_FLAG_MEDIA_RTP, true},
      {"media RTP", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtp(0, b.data(), static_cast<s32>(b.size()));
       }, media, MNET_PKT_FLAG_MEDIA_RTP, true},
      {"RTCP", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtcp(0, b.data(), static_cast<s32>(b.size()));
       }, sr, MNET_PKT_FLAG_RTCP_PKT, false},
      {"RTCP with flag bit 2", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtcpEx(0, b.data(), static_cast<s32>(b.size()), 2 | 4);
       }, sr, MNET_PKT_FLAG_RTCP_PKT | MNET_PKT_FLAG_EXTRA_RTCP, false},
      {"RTCP with flag bit 1", [](webrtc::MnetRtpIns* t, const Bytes& b) {
         return t->SendRtcpEx(0, b.data(), static_cast<s32>(b.size()), 1);
       }, sr, MNET_PKT_FLAG_RTCP_PKT, false},
  };
  for (const Case& c : cases) {
    rig.Clear();
    EXPECT_EQ(c.send(transport, c.bytes), static_cast<s32>(c.bytes.size())) << c.what;
    const auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(sent[0].bytes, c.bytes) << c.what;
    EXPECT_EQ(sent[0].flags, c.flags) << c.what;
    EXPECT_EQ(sent[0].type_tag, MNET_PKT_TYPE_PACKETIZER) << c.what;
    EXPECT_EQ(sent[0].write_locked, c.write_locked) << c.what;
  }
  // The module's packets are not counted as application packets; every one
  // adds its bits.
  EXPECT_EQ(rig.pk()->send_data_statis.count, 0u);
  u64 bits = 0;
  for (const Case& c : cases) bits += 8 * c.bytes.size();
  EXPECT_EQ(rig.pk()->send_data_statis.period_bits, bits);
}

TEST(RtpsendPktzModule, ModuleRtpDoesNotWaitForeverForALockAConfigurationHolds) {
  // A configuration call holds the lock for writing (as while it calls into
  // the engine channel whose lock the sending module holds): the module's RTP
  // gives up after a bounded wait with -8; a retransmission and RTCP, which
  // take no packetizer lock, go out meanwhile.
  SendRig rig(106);
  const Bytes media = RtpPacket(106, 1, 90, kSsrc, 100);
  const Bytes rtx = RtpPacket(106, 2, 90, kSsrc + 1, 100, false, 0x1000, {100, 2, 0, 1});
  const Bytes sr = SenderReport(kSsrc);
  ASSERT_EQ(mnet_os_rwlock_wrlock(rig.pk()->lock), 0);
  s32 media_r = 0, rtx_r = 0, rtcp_r = 0;
  std::thread module([&] {
    media_r = SendRtp(rig, media);
    rtx_r = SendRtp(rig, rtx);
    rtcp_r = rig.ins()->send_rtcp_packet(sr.data(), static_cast<s32>(sr.size()));
  });
  module.join();
  mnet_os_rwlock_unlock(rig.pk()->lock);
  EXPECT_EQ(media_r, -8);
  EXPECT_EQ(rtx_r, static_cast<s32>(rtx.size()));
  EXPECT_EQ(rtcp_r, static_cast<s32>(sr.size()));
  ASSERT_EQ(rig.sent().size(), 2u);
  EXPECT_EQ(rig.sent()[0].flags, MNET_PKT_FLAG_RETRANSMIT);
  EXPECT_EQ(rig.UsedBlocks(), 0u);
  // Free again: it goes out.
  EXPECT_EQ(SendRtp(rig, media), static_cast<s32>(media.size()));
}

TEST(RtpsendPktzModule, RtcpCarriesTheCapabilityReportAndTheEndpointId) {
  struct Case {
    u32 pt;
    u32 capability;
  };
  for (const Case& c : {Case{0, 0x80000000u}, Case{106, 0x20000000u}}) {
    SendRig rig(c.pt);
    rig.ins()->SendParam.ssrc = kSsrc;  // no module yet: the record's SSRC
    rig.entry().fb_epid = 0xA1A2A3A4A5A6A7A8ull;
    const Bytes rr = ReceiverReport(0x0BADF00D);
    ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), 8), 8);
    const Bytes out = rig.sent().back().bytes;
    ASSERT_EQ(out.size(), 48u);
    // "epid" first: subtype 31, the stream's SSRC, the id big-endian.
    EXPECT_EQ(rtpsend_pktz_util::Hex(Bytes(out.begin(), out.begin() + 20)),
              "9fcc00045eed000165706964a1a2a3a4a5a6a7a8");
    EXPECT_TRUE(std::equal(rr.begin(), rr.end(), out.begin() + 20));
    // "quor" after the receiver report with the stack's capability word.
    EXPECT_EQ(rtpsend_pktz_util::Hex(Bytes(out.begin() + 28, out.end())),
              "9dcc00045eed000171756f72" + std::string(c.capability == 0x80000000u ? "80000000" : "20000000") +
                  "00000000");
    // The flag bit 0x20 selects "epid" subtype 30.
    rig.Clear();
    ASSERT_EQ(rig.ins()->send_rtcp_packet_ex(rr.data(), 8, 0, 2), 8);
    EXPECT_EQ(rig.sent().back().bytes[0], 0x9E);
  }
}

TEST(RtpsendPktzModule, RtpGetsTheEndpointIdOrLosesItsExtensionAndTheRemotePayloadType) {
  SendRig rig(106);
  mnet_map_set_t map{};
  map.num = 2;
  map.map[0][0] = 96;
  map.map[0][1] = 111;
  map.map[1][0] = 106;
  map.map[1][1] = 106;  // the same: not mapped
  ASSERT_EQ(packetizer_set_send_remote_ptset(rig.pk(), &map), 0);
  rig.entry().data_epid = 0x1122334455667788ull;

  const Bytes p96 = RtpPacket(96, 1, 0, kSsrc, 40, true);
  ASSERT_EQ(SendRtp(rig, p96), static_cast<s32>(p96.size()));
  Bytes out = rig.sent().back().bytes;
  ASSERT_EQ(out.size(), p96.size() + 16);
  EXPECT_EQ(out[1], 0xEF) << "96 -> 111 with the marker kept";
  EXPECT_EQ(out[0], 0x90);
  EXPECT_EQ(rtpsend_pktz_util::Hex(Bytes(out.begin() + 12, out.begin() + 28)), "100000036e0a00001122334455667788");
  EXPECT_EQ(rig.sent().back().frame_end, MNET_PKT_FRAME_END) << "video packet with the marker bit";

  const Bytes p106 = RtpPacket(106, 2, 0, kSsrc, 40);
  ASSERT_GT(SendRtp(rig, p106), 0);
  out = rig.sent().back().bytes;
  EXPECT_EQ(out[1], 106) << "unmapped payload type kept";
  EXPECT_EQ(rig.sent().back().frame_end, 0u);

  // Stripping: the extension goes, no endpoint id is added.
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(rig.pk(), TRUE), 0);
  const Bytes with_ext = RtpPacket(106, 3, 0, kSsrc, 40, false, 0x1000, {101, 2, 1, 2});
  ASSERT_GT(SendRtp(rig, with_ext), 0);
  EXPECT_EQ(rig.sent().back().bytes, RtpPacket(106, 3, 0, kSsrc, 40));
  // RTCP is left alone when stripping (no tags either).
  const Bytes rr = ReceiverReport(kSsrc);
  ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), 8), 8);
  EXPECT_EQ(rig.sent().back().bytes, rr);
}

TEST(RtpsendPktzModule, AnAudioSenderInsertsItsCsrcList) {
  SendRig rig(0);
  mnet_csrc_set_t cs{};
  cs.num = 2;
  cs.csrc[0] = 0x11223344;
  cs.csrc[1] = 0x55667788;
  ASSERT_EQ(packetizer_set_send_csrcset(rig.pk(), &cs), 0);

  const Bytes p = RtpPacket(0, 1, 160, kSsrc, 160);  // 172 bytes
  ASSERT_EQ(SendRtp(rig, p), 172) << "the length given, before the CSRCs";
  Bytes out = rig.sent().back().bytes;
  ASSERT_EQ(out.size(), 180u);
  EXPECT_EQ(out[0], 0x82);
  EXPECT_TRUE(std::equal(p.begin() + 1, p.begin() + 12, out.begin() + 1));
  EXPECT_EQ(Rd32(out, 12), 0x11223344u);
  EXPECT_EQ(Rd32(out, 16), 0x55667788u);
  EXPECT_TRUE(std::equal(p.begin() + 12, p.end(), out.begin() + 20));

  // A list already in the packet is replaced.
  const Bytes own = RtpPacket(0, 2, 320, kSsrc, 100, false, 0, {}, 1);
  ASSERT_EQ(SendRtp(rig, own), static_cast<s32>(own.size()));
  out = rig.sent().back().bytes;
  ASSERT_EQ(out.size(), own.size() + 4);
  EXPECT_EQ(out[0] & 0x0F, 2);
  EXPECT_EQ(Rd32(out, 12), 0x11223344u);
  EXPECT_TRUE(std::equal(own.begin() + 16, own.end(), out.begin() + 20));

  // RTCP has no CSRC list.
  const Bytes rr = ReceiverReport(kSsrc);
  rig.entry().fb_epid = 0;
  rig.Clear();
  ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), 8), 8);
  const Bytes rtcp_out = rig.sent().back().bytes;
  ASSERT_GE(rtcp_out.size(), 8u);
  EXPECT_EQ(Bytes(rtcp_out.begin(), rtcp_out.begin() + 8), rr);

  // 1496 + 8 > 1500: refused, nothing sent, the packet back in the pool.
  rig.Clear();
  const Bytes big = RtpPacket(0, 3, 480, kSsrc, 1496 - 12);
  EXPECT_EQ(SendRtp(rig, big), -3);
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_EQ(rig.UsedBlocks(), 0u);

  // Video senders never insert CSRCs.
  SendRig video(106);
  ASSERT_EQ(packetizer_set_send_csrcset(video.pk(), &cs), 0);
  const Bytes v = RtpPacket(106, 1, 0, kSsrc, 100);
  ASSERT_GT(SendRtp(video, v), 0);
  EXPECT_EQ(video.sent().back().bytes, v);
}

struct HookSeen {
  int calls = 0;
  s32 answer = 0;
};

TEST(RtpsendPktzModule, ASendHookThatTakesThePacketKeepsItFromTheCallback) {
  SendRig rig(106);
  static HookSeen seen;
  seen = HookSeen{};
  mnet_hook_ext_t ext{};
  ext.filter_id = MNET_HOOK_FILTER_PACKETIZER;
  mnet_hook_node_t node{};
  node.callback = [](mnet_entry_t*, void* item, void*) -> s32 {
    ++seen.calls;
    EXPECT_EQ(static_cast<mnet_pkt_t*>(item)->injected_at, MNET_PKT_TYPE_PACKETIZER);
    return seen.answer;
  };
  node.ext = &ext;
  mnet_list_add_tail(&node.link, &rig.entry().hooks[MNET_HOOK_SEND_MEDIA]);

  const Bytes p = RtpPacket(106, 1, 0, kSsrc, 100);
  seen.answer = MNET_ECONSUMED;
  EXPECT_EQ(SendRtp(rig, p), static_cast<s32>(p.size())) << "the full length although the hook took it";
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(rig.sent().empty());
  seen.answer = 0;
  EXPECT_EQ(SendRtp(rig, p), static_cast<s32>(p.size()));
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(rig.sent().size(), 1u);
  // The packet's bits count whether or not a hook took it.
  EXPECT_EQ(rig.pk()->send_data_statis.period_bits, 16 * p.size());
  mnet_list_del(&node.link);
  EXPECT_EQ(rig.UsedBlocks(), 0u);
}

// The debug shell's registrations on a rig's entry (which gets a lock for
// them), removed and freed at the end.
class HookedEntry {
 public:
  explicit HookedEntry(SendRig& rig) : entry_(rig.entry()) { entry_.lock = mnet_os_rwlock_create(); }
  ~HookedEntry() {
    hook_unregister_all(&entry_);
    EXPECT_EQ(entry_.hook_retired, nullptr);
    mnet_os_rwlock_destroy(entry_.lock);
    entry_.lock = nullptr;
  }
  HookedEntry(const HookedEntry&) = delete;
  HookedEntry& operator=(const HookedEntry&) = delete;
  // A record of the packetizer's send point, owned by the registration.
  static mnet_hook_ext_t* Record(const char* path) {
    auto* x = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
    x->hook_id = MNET_HOOK_SEND_MEDIA;
    x->filter_id = MNET_HOOK_FILTER_PACKETIZER;
    std::snprintf(x->path, sizeof x->path, "%s", path);
    return x;
  }
  // The search key of that registration.
  static mnet_hook_ext_t Key(const char* path) {
    mnet_hook_ext_t k{};
    k.hook_id = MNET_HOOK_SEND_MEDIA;
    k.filter_id = MNET_HOOK_FILTER_PACKETIZER;
    std::snprintf(k.path, sizeof k.path, "%s", path);
    return k;
  }

 private:
  mnet_entry_t& entry_;
};

// An RTCP send dispatches the send hooks without the entry's lock. The
// debug shell removes the registration whose callback is running and the
// one after it, which the walk goes on to: neither is freed under the walk,
// and both are freed once it has ended.
TEST(RtpsendPktzModule, HooksRemovedUnderARunningRtcpDispatchAreFreedAfterIt) {
  SendRig rig(106);
  HookedEntry hooked(rig);
  mnet_entry_t* e = &rig.entry();
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false;
    bool removed = false;
    int first_calls = 0;
    std::atomic<int> second_calls{0};
  };
  static Gate* gate;
  Gate g;
  gate = &g;
  const mnet_hook_cb first = [](mnet_entry_t*, void*, void* ext) -> s32 {
    std::unique_lock<std::mutex> lock(gate->mu);
    gate->first_calls++;
    gate->entered = true;
    gate->cv.notify_all();
    gate->cv.wait_for(lock, std::chrono::seconds(10), [] { return gate->removed; });
    static_cast<mnet_hook_ext_t*>(ext)->drop_counter++;  // the record is still there
    return 0;
  };
  const mnet_hook_cb second = [](mnet_entry_t*, void*, void* ext) -> s32 {
    gate->second_calls++;
    static_cast<mnet_hook_ext_t*>(ext)->drop_counter++;
    return 0;
  };
  ASSERT_TRUE(hook_register_func(e, first, HookedEntry::Record("first")));
  ASSERT_TRUE(hook_register_func(e, second, HookedEntry::Record("second")));
  const Bytes rr = ReceiverReport(kSsrc);
  s32 sent = 0;
  std::thread sender([&] { sent = rig.ins()->send_rtcp_packet(rr.data(), 8); });
  {
    std::unique_lock<std::mutex> lock(g.mu);
    ASSERT_TRUE(g.cv.wait_for(lock, std::chrono::seconds(10), [&] { return g.entered; }));
  }
  mnet_hook_ext_t k1 = HookedEntry::Key("first"), k2 = HookedEntry::Key("second");
  EXPECT_TRUE(hook_unregister_func(e, first, &k1));
  EXPECT_TRUE(hook_unregister_func(e, second, &k2));
  EXPECT_EQ(is_hook_registered(e, first, &k1), 0);
  EXPECT_EQ(is_hook_registered(e, second, &k2), 0);
  EXPECT_NE(e->hook_retired, nullptr) << "a dispatch runs: kept";
  {
    std::lock_guard<std::mutex> lock(g.mu);
    g.removed = true;
  }
  g.cv.notify_all();
  sender.join();
  EXPECT_EQ(sent, 8);
  EXPECT_EQ(rig.sent().size(), 1u);
  // The next change of the registry frees them.
  EXPECT_TRUE(hook_unregister(e, MNET_HOOK_SEND_MEDIA));
  EXPECT_EQ(e->hook_retired, nullptr);
  EXPECT_TRUE(mnet_list_empty(&e->hooks[MNET_HOOK_SEND_MEDIA]));
  // Later sends call neither.
  ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), 8), 8);
  EXPECT_EQ(g.first_calls, 1);
  EXPECT_LE(g.second_calls.load(), 1);
  EXPECT_EQ(rig.UsedBlocks(), 0u);
}

// One thread sends RTCP while another switches a send hook on and off, each
// registration seen by a dispatch before it goes (run under the address and
// thread sanitizers).
TEST(RtpsendPktzModule, ASendHookSwitchedOnAndOffBesideRtcpSends) {
  SendRig rig(106);
  HookedEntry hooked(rig);
  mnet_entry_t* e = &rig.entry();
  static std::atomic<u64> calls;
  calls = 0;
  const mnet_hook_cb count = [](mnet_entry_t*, void*, void* ext) -> s32 {
    static_cast<mnet_hook_ext_t*>(ext)->drop_counter++;
    calls++;
    return 0;
  };
  const Bytes rr = ReceiverReport(kSsrc);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::thread sender([&] {
    while (!stop.load()) {
      if (rig.ins()->send_rtcp_packet(rr.data(), 8) != 8) failures++;
      rig.Clear();
    }
  });
  constexpr int kRounds = 300;
  int seen = 0;
  for (int round = 0; round < kRounds; round++) {
    ASSERT_TRUE(hook_register_func(e, count, HookedEntry::Record("count")));
    const u64 before = calls.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (calls.load() != before) seen++;
    mnet_hook_ext_t key = HookedEntry::Key("count");
    ASSERT_TRUE(hook_unregister_func(e, count, &key));
  }
  stop = true;
  sender.join();
  EXPECT_EQ(seen, kRounds);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(mnet_list_empty(&e->hooks[MNET_HOOK_SEND_MEDIA]));
  EXPECT_EQ(rig.UsedBlocks(), 0u);
}

TEST(RtpsendPktzModule, NothingGoesOutWithoutAPacketOrACallback) {
  SendRig rig(106, 402, 4);
  const Bytes p = RtpPacket(106, 1, 0, kSsrc, 100);
  // The pool empty: -1, and the failed packet is not lost from the pool.
  std::vector<mnet_pkt_t*> held;
  while (mnet_pkt_t* x = mnet_alloc_pkt(rig.pool(), MNET_PKT_MAX_CAPACITY)) held.push_back(x);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(SendRtp(rig, p), -1);
  for (mnet_pkt_t* x : held) mnet_free_pkt(x);
  // Longer than a pool packet, or nothing at all: refused before a copy.
  const Bytes huge(1501, 0x80);
  EXPECT_EQ(SendRtp(rig, huge), -3);
  EXPECT_EQ(rig.ins()->send_rtp_packet(nullptr, 12), -3);
  EXPECT_EQ(rig.ins()->send_rtcp_packet(p.data(), 0), -3);
  // No send callback, or no entry: -1.
  ASSERT_EQ(packetizer_set_sendto_cb(rig.pk(), nullptr, nullptr), 0);
  EXPECT_EQ(SendRtp(rig, p), -1);
  EXPECT_EQ(rig.ins()->send_rtcp_packet(p.data(), 12), -1);
  rig.pk()->owner = nullptr;
  EXPECT_EQ(SendRtp(rig, p), -1);
  rig.pk()->owner = &rig.entry();
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_EQ(rig.UsedBlocks(), 0u);
}

TEST(RtpsendPktzModule, TheRecordReportsTheEntrysLocalAddressesAndBoundChannels) {
  SendRig rig(0);
  webrtc_rtp_ins* ins = rig.ins();
  mnet_entry_t& e = rig.entry();
  char text[64] = "unchanged";
  u16 rtp = 0, rtcp = 0;
  struct Case {
    const char* ip;
    u16 rtp_port;
    u16 rtcp_port;
  };
  for (const Case& c : {Case{"127.0.0.1", 40002, 40003}, Case{"::1", 50000, 50001}}) {
    ASSERT_EQ(mnet_netaddr_set(&e.recv_rtp_channel->addr.local, c.ip, c.rtp_port), 0);
    ASSERT_EQ(mnet_netaddr_set(&e.recv_rtcp_channel->addr.local, c.ip, c.rtcp_port), 0);
    ASSERT_EQ(ins->GetLocalAddress(text, &rtp, &rtcp), 0) << c.ip;
    EXPECT_STREQ(text, c.ip);
    EXPECT_EQ(rtp, c.rtp_port);
    EXPECT_EQ(rtcp, c.rtcp_port);
  }
  // An address of no family, and a missing entry.
  e.recv_rtcp_channel->addr.local.type = MNET_NETADDR_NONE;
  EXPECT_EQ(ins->GetLocalAddress(text, &rtp, &rtcp), -1);
  e.recv_rtp_channel->addr.local.type = MNET_NETADDR_NONE;
  EXPECT_EQ(ins->GetLocalAddress(text, &rtp, &rtcp), -1);
  EXPECT_EQ(ins->GetLocalAddress(nullptr, &rtp, &rtcp), -1);

  // A channel is bound while its adapter has a way to the transport.
  EXPECT_EQ(ins->IsSendChannelBound(), 0);
  EXPECT_EQ(ins->IsRecvChannelBound(), 0);
  mnet_nadp_t adapter{};
  e.send_rtp_channel->nadp = &adapter;
  EXPECT_EQ(ins->IsSendChannelBound(), 0);
  adapter.sendto.func = [](void*, mnet_pkt_t*, s32) -> s32 { return 0; };
  EXPECT_EQ(ins->IsSendChannelBound(), 1);
  EXPECT_EQ(ins->IsRecvChannelBound(), 0);
  e.recv_rtp_channel->nadp = &adapter;
  EXPECT_EQ(ins->IsRecvChannelBound(), 1);
  e.send_rtp_channel->nadp = nullptr;
  e.recv_rtp_channel->nadp = nullptr;
  rig.pk()->owner = nullptr;
  EXPECT_EQ(ins->IsSendChannelBound(), 0);
  EXPECT_EQ(ins->GetLocalAddress(text, &rtp, &rtcp), -1);
  rig.pk()->owner = &e;
}

}  // namespace rtpsend_pktz_module_test
