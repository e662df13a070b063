// The small library-wide pieces that lie with the packetizers: the debug
// mode switch, the packet-pool set-up, the keyed hash table, the kit's trace
// sink, the entry record's packets and hook dispatcher, the core's string
// hash and payload-type sets, and the security front end's edge cases.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "mnet_log_capture_fixture.h"
#include "mnsec_test_util.h"
#include "packetizer/security/mnet_security.h"
#include "pktz_test_util.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "source/packetizer/mnet_pktz_hash.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_pktz_trace.h"
#include "zurtest/telnet_capture.h"

namespace pktz_misc_test {

using pktz_util::DrivenClock;

// ---- debug mode ----

TEST(PktzDebugMode, UnlockOnlyInsideTheWindowAfterArming) {
  DrivenClock clock(1000);
  mnet_debug_lock();
  mnet_debug_unlock();  // never armed (the arming time is unset)
  EXPECT_FALSE(mnet_debug_unlocked());
  struct Step {
    const char* what;
    u64 at_us;
    bool arm;
    bool on_after;
  };
  const Step steps[] = {
      {"arm", 2000000, true, false},
      {"unlock at the arming time: not later", 2000000, false, false},
      {"unlock just after", 2000001, false, true},
      {"again inside", 2000000 + MNET_DEBUG_UNLOCK_WINDOW_US, false, true},
      {"past the window", 2000001 + MNET_DEBUG_UNLOCK_WINDOW_US, false, false},
      {"arm again", 9000000, true, false},
      {"inside", 9100000, false, true},
  };
  for (const Step& s : steps) {
    clock.SetUs(s.at_us);
    if (s.arm) {
      mnet_debug_arm();
      if (s.on_after == false) mnet_debug_lock();
    } else {
      mnet_debug_unlock();
    }
    EXPECT_EQ(mnet_debug_unlocked() != FALSE, s.on_after) << s.what;
  }
  mnet_debug_lock();
  EXPECT_FALSE(mnet_debug_unlocked());
  EXPECT_EQ(mnet_debug_supported(), 1u);
  EXPECT_EQ(mnet_ams_mode(), 2u);
}

// ---- packet pools ----

TEST(PktzPool, SetUpGrowAndShrink) {
  mnet_mem_pool_t pool{};
  ASSERT_EQ(mnet_init_pkt_pool(&pool, 0), 0);
  auto blocks = [&] {
    mnet_mem_class_info_t info{};
    EXPECT_EQ(mnet_mem_class_info(&pool, 0, &info), 0);
    EXPECT_EQ(info.block_size, 1844u);
    return info.max_blocks;
  };
  const u32 base = blocks();
  EXPECT_GE(base, 5120u);  // the default count, rounded up to whole units
  EXPECT_LT(base, 5130u);
  EXPECT_EQ(mnet_pkt_pool_size_check(1845), -1);
  EXPECT_EQ(mnet_pkt_pool_size_check(1844), 0);
  // The check is the pool's own: a block of 1844 bytes is given, 1845 are
  // refused.
  EXPECT_EQ(pool.size_to_index, &mnet_pkt_pool_size_check);
  void* block = mem_pool_alloc(&pool, 1844);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(mem_pool_alloc(&pool, 1845), nullptr);
  if (block) EXPECT_EQ(mem_pool_free(block, 1844), 0);
  EXPECT_EQ(mnet_pkt_pool_add(&pool, -1), -3);
  EXPECT_EQ(mnet_pkt_pool_add(nullptr, 1), -3);
  EXPECT_EQ(blocks(), base);
  EXPECT_EQ(mnet_pkt_pool_add(&pool, 256), 0);
  const u32 grown = blocks();
  EXPECT_GE(grown, base + 256);
  EXPECT_EQ(mnet_pkt_pool_remove(&pool, 256, nullptr), 0);
  EXPECT_LT(blocks(), grown);
  EXPECT_EQ(mnet_pkt_pool_remove(&pool, -2, nullptr), -3);
  EXPECT_EQ(mnet_destroy_pkt_pool(&pool), 0);
}

// ---- keyed hash table ----

struct Item {
  list_head node;
  std::string key;
  int tag;
};

s32 CompareItem(list_head* e, const u8* key, s32 len) {
  const Item* it = mnet_list_entry(e, Item, node);
  return static_cast<s32>(it->key.size()) == len && std::memcmp(it->key.data(), key, static_cast<size_t>(len)) == 0
             ? 0
             : 1;
}

const u8* K(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }
s32 L(const std::string& s) { return static_cast<s32>(s.size()); }

TEST(PktzHash, BytesHash) {
  struct Row {
    std::string key;
    u32 expect;
  };
  // "abc" runs only the three-byte tail step and the final mixing.
  EXPECT_EQ(mnet_hash_bytes(K("abc"), 3), 0x6F553FBDu);
  EXPECT_EQ(mnet_hash_bytes(nullptr, 3), 0u);
  EXPECT_EQ(mnet_hash_bytes(K("abc"), 0), 0u);
  EXPECT_EQ(mnet_hash_bytes(K("abc"), -1), 0u);
  // Every tail length and a byte above 127 (taken as a signed byte) give
  // distinct values; the result depends on every byte.
  const std::string keys[] = {"a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg", "\xff", "\xff\xfe\xfd"};
  std::vector<u32> seen;
  for (const std::string& k : keys) {
    const u32 h = mnet_hash_bytes(K(k), L(k));
    for (u32 s : seen) EXPECT_NE(s, h) << k;
    seen.push_back(h);
  }
}

TEST(PktzHash, KeyedOperations) {
  mnet_hash_t table{};
  EXPECT_EQ(mnet_hash_init(&table, 0, CompareItem), -3);
  ASSERT_EQ(mnet_hash_init(&table, 32, CompareItem), 0);
  Item a{{}, "10.0.0.1:5000", 1}, b{{}, "10.0.0.1:5000", 2}, c{{}, "10.0.0.2:5000", 3};
  EXPECT_EQ(mnet_hash_index(&table, K(a.key), L(a.key)), mnet_hash_bytes(K(a.key), L(a.key)) % 32u);
  mnet_hash_add(&table, &a.node, K(a.key), L(a.key));
  mnet_hash_add(&table, &b.node, K(b.key), L(b.key));
  mnet_hash_add(&table, &c.node, K(c.key), L(c.key));
  // Same key twice: the last added first, then the other, then none.
  list_head* f = mnet_hash_find(&table, K(a.key), L(a.key));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(mnet_list_entry(f, Item, node)->tag, 2);
  list_head* n = mnet_hash_find_next(&table, K(a.key), L(a.key), f);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(mnet_list_entry(n, Item, node)->tag, 1);
  EXPECT_EQ(mnet_hash_find_next(&table, K(a.key), L(a.key), n), nullptr);
  EXPECT_EQ(mnet_hash_find_next(&table, K(c.key), L(c.key), nullptr), &c.node);
  // Deleting a missing key changes nothing.
  const std::string missing = "10.0.0.9:1";
  EXPECT_EQ(mnet_hash_del(&table, K(missing), L(missing)), nullptr);
  EXPECT_EQ(mnet_hash_find(&table, K(c.key), L(c.key)), &c.node);
  // Delete unlinks the first match and leaves it linked to itself.
  EXPECT_EQ(mnet_hash_del(&table, K(a.key), L(a.key)), &b.node);
  EXPECT_EQ(b.node.next, &b.node);
  EXPECT_EQ(mnet_hash_find(&table, K(a.key), L(a.key)), &a.node);
  mnet_hash_unlink(&a.node);
  EXPECT_EQ(mnet_hash_find(&table, K(a.key), L(a.key)), nullptr);
  EXPECT_EQ(mnet_hash_find(&table, K(c.key), L(c.key)), &c.node);
  mnet_hash_release(&table);
  EXPECT_EQ(mnet_hash_find(&table, K(c.key), L(c.key)), nullptr);
}

// ---- trace sink ----

TEST(PktzTraceSink, KitLinesReachTheConsole) {
  zurtest::TelnetCapture telnet;
  const u32 saved_dst = mnet_log_get_dst();
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  {
    trace_to_zur sink;
    EXPECT_FALSE(sink.flag());
    EXPECT_EQ(sink.value(), 0.0f);
    sink.set_value(2.5f);
    EXPECT_EQ(sink.value(), 2.5f);
    const uint32_t saved_filter = webrtc::Trace::LevelFilter();
    webrtc::Trace::SetLevelFilter(webrtc::kTraceAll);
    webrtc::Trace::Add(webrtc::kTraceWarning, webrtc::kTraceUndefined, 0, "pktz sink line %d", 42);
    sink.Print(webrtc::kTraceWarning, "direct print", 3);  // the length is not used
    const std::string text = telnet.Take();
    EXPECT_NE(text.find("pktz sink line 42"), std::string::npos) << text;
    EXPECT_NE(text.find("direct print\n"), std::string::npos) << text;
    webrtc::Trace::SetLevelFilter(saved_filter);
  }
  trace_to_zur flagged(true);
  EXPECT_TRUE(flagged.flag());
  // The destinations as they were: a mask of none is taken only in the
  // debug mode, but a log that is not running has its switches off again
  // once it is put back to its unstarted state.
  if (saved_dst != 0) {
    mnet_log_set_dst(0, saved_dst);
  } else if (!mnet_log_inited()) {
    mnet_log_uninit();
  }
}

// The engine glue's start installs the library's sink: the kit's lines of
// the running engine reach the console through it, and the glue's stop
// removes it and leaves no trace reference behind.
TEST(PktzTraceSink, TheEngineGlueRunsTheSink) {
  ASSERT_EQ(webrtc_wrapper_start_count(), webrtc_wrapper_stop_count()) << "the glue runs already";
  zurtest::TelnetCapture telnet;
  const u32 saved_dst = mnet_log_get_dst();
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);
  ASSERT_EQ(g_trace_to_zur_, nullptr);
  ASSERT_EQ(webrtc_wrapper_init(), 0);
  EXPECT_NE(g_trace_to_zur_, nullptr) << "the glue's sink is the library's";
  webrtc::Trace::Add(webrtc::kTraceWarning, webrtc::kTraceVideo, 0, "glue sink line %d", 7);
  const std::string text = telnet.Take();
  EXPECT_NE(text.find("glue sink line 7"), std::string::npos) << text;
  EXPECT_EQ(webrtc_wrapper_fini(), 0);
  EXPECT_EQ(g_trace_to_zur_, nullptr);
  // Without a reference the trace takes no callback.
  trace_to_zur* none = nullptr;
  EXPECT_EQ(webrtc::Trace::SetTraceCallback(none), -1);
  if (saved_dst != 0) {
    mnet_log_set_dst(0, saved_dst);
  } else if (!mnet_log_inited()) {
    mnet_log_uninit();
  }
}

// ---- the entry's core services ----

TEST(PktzEntry, PacketsComeFromTheSidesPool) {
  mnet_entry_t e{};
  mnet_entry_init_record(&e);
  EXPECT_EQ(e.handle, -1);
  EXPECT_EQ(e.send_ptype, 128u);
  EXPECT_EQ(e.log_mask, MNET_LOG_ENTRY_DEFAULT_MASK);
  EXPECT_EQ(e.send_rtcp_channel->kind, RTCP_SEND_CHANNEL);
  EXPECT_EQ(e.recv_rtp_channel->kind, RTP_RECV_CHANNEL);
  EXPECT_EQ(mnet_entry_alloc_pkt(nullptr, 100), nullptr);
  EXPECT_EQ(mnet_entry_alloc_pkt(&e, 100), nullptr);  // no pools
  mnet_mem_pool_t send_pool{}, recv_pool{};
  ASSERT_EQ(mnet_init_pkt_pool(&send_pool, 1), 0);
  ASSERT_EQ(mnet_init_pkt_pool(&recv_pool, 2), 0);
  e.send_pkt_pool = &send_pool;
  e.recv_pkt_pool = &recv_pool;
  auto pool_of = [](mnet_pkt_t* p) {
    return reinterpret_cast<mnet_mem_block_t*>(reinterpret_cast<u8*>(p) - MNET_MEM_BLOCK_HEAD_SIZE)->pool;
  };
  // Without a send packetizer: the receive pool.
  mnet_pkt_t* r1 = mnet_entry_alloc_pkt(&e, 1500);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(pool_of(r1), &recv_pool);
  EXPECT_EQ(r1->ref, 1u);
  EXPECT_EQ(r1->pktz.data, r1->data);
  EXPECT_EQ(r1->pktz.datalen, 0);
  EXPECT_EQ(r1->media.data, r1->data);
  EXPECT_EQ(mnet_entry_alloc_pkt(&e, 1501), nullptr);
  // Exhausted: "allocate packet failed".
  std::vector<mnet_pkt_t*> held;
  {
    mnettest::LogCapture log("pktz_entry_pool");
    mnet_mem_class_info_t info{};
    ASSERT_EQ(mnet_mem_class_info(&recv_pool, 0, &info), 0);
    for (u32 i = 1; i < info.max_blocks; ++i) held.push_back(mnet_entry_alloc_pkt(&e, 10));
    for (mnet_pkt_t* p : held) EXPECT_NE(p, nullptr);
    EXPECT_EQ(mnet_entry_alloc_pkt(&e, 10), nullptr);
    EXPECT_NE(log.Take().find("allocate packet failed"), std::string::npos);
  }
  // With a send packetizer: the send pool.
  e.send_packetizer = reinterpret_cast<mnet_packetizer_t*>(&e);
  mnet_pkt_t* s1 = mnet_entry_alloc_pkt(&e, 200);
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(pool_of(s1), &send_pool);
  for (mnet_pkt_t* p : held) EXPECT_EQ(mnet_free_pkt(p), 0);
  mnet_pkt_t* r2 = nullptr;
  for (mnet_pkt_t* p : {r1, s1}) EXPECT_EQ(mnet_free_pkt(p), 0);
  (void)r2;
  EXPECT_EQ(mnet_destroy_pkt_pool(&send_pool), 0);
  EXPECT_EQ(mnet_destroy_pkt_pool(&recv_pool), 0);
}

struct HookLog {
  std::vector<std::string> calls;
};
HookLog* g_hook_log = nullptr;

s32 HookA(mnet_entry_t*, void*, void*) {
  g_hook_log->calls.push_back("A");
  return 3;
}
s32 HookDrop(mnet_entry_t*, void*, void*) {
  g_hook_log->calls.push_back("drop");
  return -7;
}
s32 HookB(mnet_entry_t*, void*, void*) {
  g_hook_log->calls.push_back("B");
  return 4;
}
// Removes its own node while the dispatcher walks the list.
s32 HookSelfRemove(mnet_entry_t*, void*, void* ext) {
  g_hook_log->calls.push_back("self");
  auto* node = static_cast<mnet_hook_node_t*>(static_cast<mnet_hook_ext_t*>(ext)->inject_mutex);
  mnet_list_del(&node->link);
  return 5;
}

TEST(PktzEntry, HookCallRunsTheListInOrder) {
  HookLog log;
  g_hook_log = &log;
  mnet_entry_t e{};
  mnet_entry_init_record(&e);
  mnsec_util::Pkt pkt = mnsec_util::MakePkt({1, 2, 3});
  ASSERT_NE(pkt, nullptr);
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_MEDIA, &e, pkt.get(), 0), 0);  // empty list
  mnet_hook_ext_t ext0{}, ext1{}, ext_self{};
  ext0.hook_id = ext1.hook_id = ext_self.hook_id = MNET_HOOK_SEND_MEDIA;
  ext1.filter_id = MNET_HOOK_FILTER_PACKETIZER;
  mnet_hook_node_t a{{}, HookA, &ext0}, none{{}, nullptr, &ext0}, self{{}, HookSelfRemove, &ext_self},
      b{{}, HookB, &ext0}, p1{{}, HookDrop, &ext1};
  ext_self.inject_mutex = &self;
  list_head* h = &e.hooks[MNET_HOOK_SEND_MEDIA];
  for (mnet_hook_node_t* n : {&a, &none, &self, &b, &p1}) mnet_list_add_tail(&n->link, h);
  // Filter 0: A, (no callback: skipped), self (removes itself), B; the last
  // result is B's.
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_MEDIA, &e, pkt.get(), 0), 4);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"A", "self", "B"}));
  log.calls.clear();
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_MEDIA, &e, pkt.get(), 0), 4);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"A", "B"}));
  // Filter 1: only the packetizer's registration, which drops.
  log.calls.clear();
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_MEDIA, &e, pkt.get(), 1), -7);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"drop"}));
  // A packet re-injected at this very point is not shown again.
  pkt->injected_at = MNET_HOOK_SEND_MEDIA;
  log.calls.clear();
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_MEDIA, &e, pkt.get(), 0), 0);
  EXPECT_TRUE(log.calls.empty());
  // The first -7 stops the walk.
  pkt->injected_at = 0;
  ext1.filter_id = 0;
  mnet_list_del(&p1.link);
  mnet_list_add_head(&p1.link, h);
  log.calls.clear();
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_MEDIA, &e, pkt.get(), 0), -7);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"drop"}));
  // Frame points have no injected-at field; out-of-range ids do nothing.
  mnet_list_add_tail(&a.link, &e.hooks[MNET_HOOK_SEND_FRAME]);
  mnet_frame_t frame{};
  log.calls.clear();
  EXPECT_EQ(hook_call(MNET_HOOK_SEND_FRAME, &e, &frame, 0), 3);
  EXPECT_EQ(hook_call(0, &e, pkt.get(), 0), 0);
  EXPECT_EQ(hook_call(9, &e, pkt.get(), 0), 0);
  EXPECT_EQ(hook_call(3, nullptr, pkt.get(), 0), 0);
  g_hook_log = nullptr;
}

TEST(PktzEntry, HashRandomAndPayloadTypes) {
  EXPECT_EQ(mnet_str_hash(""), 0u);
  EXPECT_EQ(mnet_str_hash("a"), 97u);
  EXPECT_EQ(mnet_str_hash("ab"), 97u * 131u + 98u);
  // A signed byte above 127 counts negative; the result keeps 31 bits.
  EXPECT_EQ(mnet_str_hash("\xff"), 0x7FFFFFFFu);
  u32 h = 0;
  for (char ch : std::string("a long group identifier")) h = h * 131u + static_cast<u32>(ch);
  EXPECT_EQ(mnet_str_hash("a long group identifier"), h & 0x7FFFFFFFu);
  for (int i = 0; i < 8; ++i) EXPECT_GE(mnet_rand(), 0);
  for (u32 pt : {31u, 33u, 34u, 97u, 101u, 106u, 107u, 108u}) {
    EXPECT_TRUE(mnet_is_video_ptype(pt)) << pt;
    EXPECT_FALSE(mnet_is_audio_ptype(pt)) << pt;
  }
  for (u32 pt : {0u, 2u, 4u, 8u, 9u, 11u, 13u, 15u, 18u, 96u, 98u, 99u, 100u, 102u, 103u, 109u, 120u, 127u}) {
    EXPECT_TRUE(mnet_is_audio_ptype(pt)) << pt;
    EXPECT_FALSE(mnet_is_video_ptype(pt)) << pt;
  }
  EXPECT_TRUE(mnet_is_audio_ptype(0x100u + 8));  // the low 8 bits count
  EXPECT_FALSE(mnet_is_audio_ptype(128 + 8));
  EXPECT_FALSE(mnet_is_video_ptype(1));
}

// ---- the security front end ----

class PktzSecurity : public mnsec_util::Started {};

TEST_F(PktzSecurity, BuildsWhatTheKindNeeds) {
  mnettest::LogCapture log("pktz_sec");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  EXPECT_EQ(mnet_init_sec(), 0);
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_SRTP;
  cfg.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  cfg.rtp.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  cfg.rtcp = cfg.rtp;
  // SRTP with no key kinds: a protector and nothing else.
  mnet_sec_t* s = sec_create_instance(&cfg);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->pkt, nullptr);
  EXPECT_EQ(s->rtp_key, nullptr);
  EXPECT_EQ(s->rtcp_key, nullptr);
  EXPECT_EQ(s->rtp_cip, nullptr);
  EXPECT_EQ(sec_destroy_instance(s), 0);
  // DTLS and "none" are refused.
  for (u8 kind : {MNET_CRYPT_PKT_DTLS, MNET_CRYPT_PKT_NULL}) {
    mnet_crypt_cfg_t c = cfg;
    c.rtp.pkt_type = kind;
    EXPECT_EQ(sec_create_instance(&c), nullptr);
  }
  EXPECT_NE(telnet.Take().find("ret=-6"), std::string::npos);
  EXPECT_EQ(sec_create_instance(nullptr), nullptr);
  EXPECT_EQ(sec_destroy_instance(nullptr), -3);
  // A dynamic key re-keyed by id takes the tag length in bytes after its id.
  mnet_crypt_cfg_t dyn{};
  dyn.rtp.pkt_type = MNET_CRYPT_PKT_H235;
  dyn.rtp.key.key_type = MNET_CRYPT_KEY_DYNAMIC;
  dyn.rtp.key.mode = MNET_REKEY_MODE_BY_ID;
  dyn.rtp.auth_tag_len = 80;
  dyn.rtcp.key.key_type = MNET_CRYPT_KEY_DYNAMIC;
  dyn.rtcp.key.mode = MNET_REKEY_MODE_BY_SN;
  dyn.rtcp.auth_tag_len = 80;
  mnet_sec_t* d = sec_create_instance(&dyn);
  EXPECT_EQ(dyn.rtp.key.lenAfterId, 10);
  EXPECT_EQ(dyn.rtcp.key.lenAfterId, 0);
  if (d) EXPECT_EQ(sec_destroy_instance(d), 0);
  (void)log.Take();
}

TEST_F(PktzSecurity, NoProtectorPassesPacketsAndReadsBack) {
  mnettest::LogCapture log("pktz_sec_empty");
  mnet_sec_t* empty = static_cast<mnet_sec_t*>(std::calloc(1, sizeof(mnet_sec_t)));
  const mnsec_util::Bytes bytes = mnsec_util::Rtp(1, 2, 3, 20);
  mnsec_util::Pkt p = mnsec_util::MakePkt(bytes);
  EXPECT_EQ(sec_protect(empty, p.get()), 0);
  EXPECT_EQ(sec_unprotect_rtcp(empty, p.get()), 0);
  EXPECT_EQ(mnsec_util::View(p.get()), bytes);
  EXPECT_EQ(sec_protect(empty, nullptr), -3);
  EXPECT_EQ(sec_unprotect(nullptr, p.get()), -3);
  mnet_crypt_cfg_t back{};
  EXPECT_EQ(sec_get_crypt_cfg(empty, &back), 0);
  EXPECT_EQ(back.init, 1);
  EXPECT_EQ(back.rtp.pkt_type, 0);
  EXPECT_EQ(back.rtp.key.key_type, 0);
  EXPECT_EQ(sec_get_cfg(empty, nullptr), -3);
  sec_show(empty);  // nothing to print
  sec_show(nullptr);
  EXPECT_EQ(sec_destroy_instance(empty), 0);
}

TEST_F(PktzSecurity, ShowAndRekeyLinesHideKeys) {
  mnettest::LogCapture log("pktz_sec_show");
  mnsec_util::DumpCapture dump;
  mnsec_util::Bytes key = mnsec_util::Hex("00112233445566778899aabbccddeeff");
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_H235;
  cfg.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.rtp.key.key = key.data();
  cfg.rtp.key.key_len = 16;
  cfg.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
  mnet_sec_t* s = sec_create_instance(&cfg);
  ASSERT_NE(s, nullptr);
  sec_show(s);
  std::string text = log.Take();
  EXPECT_NE(text.find("\trtp key info:"), std::string::npos) << text;
  EXPECT_NE(text.find("\trtp cipher algo info:"), std::string::npos) << text;
  EXPECT_EQ(text.find("00112233445566778899"), std::string::npos) << text;
  EXPECT_EQ(sec_destroy_instance(s), 0);
  mnet_crypt_channel_cfg_t ch{};
  ch.rtp.key.key_type = MNET_CRYPT_KEY_DYNAMIC;
  ch.rtp.key.mode = MNET_REKEY_MODE_BY_ID;
  ch.rtp.key.intv = 60;
  ch.rtp.key.idLen = 4;
  ch.rtp.key.lenAfterId = 10;
  ch.rtcp.key.key_type = MNET_CRYPT_KEY_DYNAMIC;
  ch.rtcp.key.mode = MNET_REKEY_MODE_BY_SN;
  ch.rtcpfb.key.key_type = MNET_CRYPT_KEY_DYNAMIC;
  ch.rtcpfb.key.mode = 7;
  sec_print_crypt_cfg(&ch, 12);
  sec_print_crypt_cfg(nullptr, 12);
  text = log.Take();
  EXPECT_NE(text.find("[h=12]rtp_rekey(mode=1, intv=60, idLen=4, lenAfterId=10, ctx="), std::string::npos) << text;
  EXPECT_NE(text.find("[h=12]rtcp_rekey(mode=2, ctx="), std::string::npos) << text;
  EXPECT_NE(text.find("[h=12]rtcp_rekey unknown mode : 7"), std::string::npos) << text;
  sec_print_hex(3, reinterpret_cast<const u8*>("abc"));
  EXPECT_NE(log.Take().find("616263\n"), std::string::npos);
}

TEST(PktzSecurityHex, HexStringStaysInsideItsBuffer) {
  char buf[8];
  std::memset(buf, 'X', sizeof buf);
  EXPECT_EQ(mnet_hex_string(buf, 7, reinterpret_cast<const u8*>("abc"), 3), 6u);
  EXPECT_STREQ(buf, "616263");
  std::memset(buf, 'X', sizeof buf);
  EXPECT_EQ(mnet_hex_string(buf, 4, reinterpret_cast<const u8*>("abc"), 3), 2u);
  EXPECT_STREQ(buf, "61");
  EXPECT_EQ(buf[4], 'X');  // nothing past the 4 bytes
  EXPECT_EQ(mnet_hex_string(nullptr, 4, reinterpret_cast<const u8*>("a"), 1), 0u);
  EXPECT_EQ(mnet_hex_string(buf, 0, reinterpret_cast<const u8*>("a"), 1), 0u);
  EXPECT_EQ(mnet_hex_string(buf, 4, nullptr, 1), 0u);
}

}  // namespace pktz_misc_test
