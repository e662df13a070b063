// The debug hooks: dispatch order and dropping, the registry's equality
// rules, discard spans, the save file records read back by the injection
// readers (frames normal and raw, packets), malformed injection files, the
// debug folder's base-name rule, and saving and injecting on a real receive
// handle over loopback.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/mnet_api.h"
#include "hook/mnet_hook.h"
#include "mntask_task_util.h"
#include "transport_test_util.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace mntask_hooks_test {

using mntask_task_util::BareEntry;
using mntask_task_util::WaitFor;

mnet_hook_ext_t* Ext(u32 id, u16 filter = 0, const char* path = "") {
  auto* x = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  x->hook_id = id;
  x->filter_id = filter;
  std::snprintf(x->path, sizeof x->path, "%s", path);
  mnet_list_init(&x->queue);
  return x;
}

std::vector<int> g_calls;
s32 First(mnet_entry_t*, void*, void*) {
  g_calls.push_back(1);
  return MNET_ECONSUMED;
}
s32 Second(mnet_entry_t*, void*, void*) {
  g_calls.push_back(2);
  return MNET_OK;
}
s32 Third(mnet_entry_t*, void*, void*) {
  g_calls.push_back(3);
  return 5;
}

TEST(MntaskHookDispatch, OrderFilterAndDrop) {
  BareEntry e(11);
  mnet_pkt_t pkt{};
  // Registration order; -7 stops the walk at once.
  ASSERT_TRUE(hook_register_func(e.entry(), Second, Ext(3)));
  ASSERT_TRUE(hook_register_func(e.entry(), First, Ext(3)));
  ASSERT_TRUE(hook_register_func(e.entry(), Third, Ext(3)));
  g_calls.clear();
  EXPECT_EQ(hook_call(3, e.entry(), &pkt, 0), MNET_ECONSUMED);
  EXPECT_EQ(g_calls, (std::vector<int>{2, 1}));
  // Filter value 1 reaches only registrations with filter id 1.
  ASSERT_TRUE(hook_register_func(e.entry(), Third, Ext(4, 1)));
  g_calls.clear();
  EXPECT_EQ(hook_call(4, e.entry(), &pkt, 0), 0);
  EXPECT_EQ(hook_call(4, e.entry(), &pkt, 1), 5);
  EXPECT_EQ(g_calls, (std::vector<int>{3}));
  // A packet re-injected at a point is not shown to that point again.
  pkt.injected_at = 3;
  g_calls.clear();
  EXPECT_EQ(hook_call(3, e.entry(), &pkt, 0), 0);
  EXPECT_TRUE(g_calls.empty());
  // An empty point costs nothing.
  EXPECT_EQ(hook_call(6, e.entry(), &pkt, 0), 0);
}

TEST(MntaskHookRegistry, EqualityAndRemoval) {
  BareEntry e(12);
  mnet_hook_ext_t* a = Ext(5, 0, "/x/one");
  ASSERT_TRUE(hook_register_func(e.entry(), hook_save_packet, a));
  struct Case {
    mnet_hook_cb cb;
    u32 id;
    u16 filter;
    const char* path;
    int registered;
  };
  const Case cases[] = {
      {hook_save_packet, 5, 0, "/x/one", 1}, {hook_save_packet, 5, 0, "/x/two", 0},
      {hook_save_packet, 5, 1, "/x/one", 0}, {hook_save_packet, 6, 0, "/x/one", 0},
      {hook_show_packet, 5, 0, "/x/one", 0},
  };
  for (const Case& c : cases) {
    mnet_hook_ext_t* key = Ext(c.id, c.filter, c.path);
    EXPECT_EQ(is_hook_registered(e.entry(), c.cb, key), c.registered) << c.path << " " << c.id;
    std::free(key);
  }
  // Removal by an equal key; the key stays the caller's; nothing matched is
  // still success.
  mnet_hook_ext_t* key = Ext(5, 0, "/x/one");
  EXPECT_TRUE(hook_unregister_func(e.entry(), hook_save_packet, key));
  EXPECT_EQ(is_hook_registered(e.entry(), hook_save_packet, key), 0);
  EXPECT_TRUE(hook_unregister_func(e.entry(), hook_save_packet, key));
  std::free(key);
  // hook_unregister keeps discard hooks; hook_unregister_all does not.
  ASSERT_TRUE(hook_register_func(e.entry(), hook_show_packet, Ext(1)));
  mnet_hook_ext_t* d = Ext(1);
  d->span = 2;
  ASSERT_TRUE(hook_register_func(e.entry(), hook_discard, d));
  EXPECT_TRUE(hook_unregister(e.entry(), 1));
  mnet_hook_ext_t* dk = Ext(1);
  EXPECT_EQ(is_hook_registered(e.entry(), hook_discard, dk), 1);
  hook_unregister_all(e.entry());
  EXPECT_EQ(is_hook_registered(e.entry(), hook_discard, dk), 0);
  for (u32 id = 1; id <= 8; id++) EXPECT_TRUE(mnet_list_empty(&e.entry()->hooks[id]));
  std::free(dk);
  // Bad arguments change nothing.
  mnet_hook_ext_t* bad = Ext(9);
  EXPECT_FALSE(hook_register_func(e.entry(), hook_show_packet, bad));
  bad->hook_id = 0;
  EXPECT_FALSE(hook_register_func(e.entry(), hook_show_packet, bad));
  EXPECT_FALSE(hook_register_func(nullptr, hook_show_packet, bad));
  EXPECT_FALSE(hook_unregister(e.entry(), 9));
  EXPECT_EQ(is_hook_registered(e.entry(), nullptr, bad), 0);
  std::free(bad);
}

TEST(MntaskHookDiscard, Spans) {
  BareEntry e(13);
  mnet_pkt_t pkt{};
  struct Case {
    u32 span;
    std::vector<int> dropped;  // 1-based items dropped among the first 9
  };
  const Case cases[] = {{3, {3, 6, 9}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {0, {}}, {4, {4, 8}}};
  for (const Case& c : cases) {
    mnet_hook_ext_t* x = Ext(6);
    x->span = c.span;
    std::vector<int> got;
    for (int i = 1; i <= 9; i++)
      if (hook_discard(e.entry(), &pkt, x) == MNET_ECONSUMED) got.push_back(i);
    EXPECT_EQ(got, c.dropped) << c.span;
    std::free(x);
  }
  EXPECT_EQ(hook_discard(nullptr, &pkt, nullptr), MNET_EINVAL);
}

TEST(MntaskHookFolder, BaseNamesOnly) {
  zurtest::TempDir dir("mntask_hookdir");
  const std::string base = dir.path() + "/debug";
  hook_set_debug_dir(base.c_str());
  char out[128];
  ASSERT_EQ(hook_debug_path("frames.bin", out, sizeof out), MNET_OK);
  EXPECT_EQ(std::string(out), base + "/frames.bin");
  struct stat st {};
  ASSERT_EQ(stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string long_name(120, 'a');
  const char* refused[] = {"", ".", "..", "../up", "a/b", "/etc/passwd", "tab\tname", long_name.c_str()};
  for (const char* name : refused) EXPECT_EQ(hook_debug_path(name, out, sizeof out), MNET_EINVAL) << name;
  EXPECT_EQ(hook_debug_path(nullptr, out, sizeof out), MNET_EINVAL);
  hook_set_debug_dir(nullptr);
  {
    zurtest::ScopedEnv env({{"XDG_CONFIG_HOME", "/cfg"}});
    EXPECT_EQ(std::string(hook_debug_dir()), "/cfg/orb/medianet/debug");
  }
  {
    zurtest::ScopedEnv env({{"HOME", "/home/u"}}, {"XDG_CONFIG_HOME"});
    EXPECT_EQ(std::string(hook_debug_dir()), "/home/u/.config/orb/medianet/debug");
  }
}

mnet_frame_t* MakeFrame(std::vector<u8>* storage, u32 pt, u32 id, size_t size) {
  storage->assign(sizeof(mnet_frame_t) + size, 0);
  auto* f = reinterpret_cast<mnet_frame_t*>(storage->data());
  f->media_type = pt;
  f->source_id = 0x1234;
  f->capture_ms = 1000 + id;
  f->frame_id = id;
  f->data_size = static_cast<u32>(size);
  f->media_field[0] = 7;
  f->media_field[2] = 9;
  f->key_frame = id == 1;
  f->width = 1280;
  f->height = 720;
  for (int i = 0; i < 64; i++) f->media_fields[i] = static_cast<u8>(i * 3);
  f->data = storage->data() + sizeof(mnet_frame_t);
  for (size_t i = 0; i < size; i++) f->data[i] = static_cast<u8>(id * 7 + i);
  return f;
}

std::vector<mnet_hook_frame_node_t*> Queue(mnet_hook_ext_t* x) {
  std::vector<mnet_hook_frame_node_t*> v;
  for (list_head* l = x->queue.next; l != &x->queue; l = l->next)
    v.push_back(mnet_list_entry(l, mnet_hook_frame_node_t, link));
  return v;
}

TEST(MntaskHookFiles, FramesRoundTripAndTruncation) {
  BareEntry e(14);
  zurtest::TempDir dir("mntask_frames");
  const std::string path = dir.path() + "/f.bin";
  mnet_hook_ext_t* save = Ext(8);
  save->file = std::fopen(path.c_str(), "ab+");
  ASSERT_NE(save->file, nullptr);
  std::vector<std::vector<u8>> store(3);
  std::vector<mnet_frame_t*> frames;
  for (u32 i = 0; i < 3; i++) frames.push_back(MakeFrame(&store[i], 106, i + 1, 100 + 50 * i));
  for (mnet_frame_t* f : frames) EXPECT_EQ(hook_save_frame(e.entry(), f, save), MNET_OK);
  std::vector<u8> empty_store;
  EXPECT_EQ(hook_save_frame(e.entry(), MakeFrame(&empty_store, 106, 9, 0), save), MNET_EINVAL) << "no empty frames";
  std::fclose(save->file);
  save->file = nullptr;
  std::free(save);

  mnet_hook_ext_t* rd = Ext(8);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_EQ(hook_read_frames(f, nullptr, rd), 3);
  std::fclose(f);
  std::vector<mnet_hook_frame_node_t*> q = Queue(rd);
  ASSERT_EQ(q.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const auto* got = reinterpret_cast<const mnet_frame_t*>(q[i]->buf);
    const mnet_frame_t* want = frames[i];
    EXPECT_EQ(got->media_type, 106u);
    EXPECT_EQ(got->source_id, want->source_id);
    EXPECT_EQ(got->capture_ms, want->capture_ms);
    EXPECT_EQ(got->frame_id, want->frame_id);
    EXPECT_EQ(got->data_size, want->data_size);
    EXPECT_EQ(got->media_field[0], 7u);
    EXPECT_EQ(got->media_field[2], 9u);
    EXPECT_EQ(got->key_frame, want->key_frame);
    EXPECT_EQ(got->width, 1280);
    EXPECT_EQ(got->height, 720);
    EXPECT_EQ(std::memcmp(got->media_fields, want->media_fields, 64), 0);
    EXPECT_EQ(got->data, q[i]->buf + MNET_HOOK_FRAME_INFO);
    EXPECT_EQ(std::memcmp(got->data, want->data, want->data_size), 0);
  }
  hook_free_queue(rd, TRUE);

  // Cut inside the third record: the two complete ones are read.
  std::vector<u8> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t two = 2 * (MNET_HOOK_FRAME_HEADER + MNET_HOOK_FRAME_INFO) + 100 + 150;
  ASSERT_GT(bytes.size(), two + 20);
  FILE* cut = fmemopen(bytes.data(), two + 20, "rb");
  EXPECT_EQ(hook_read_frames(cut, nullptr, rd), 2);
  std::fclose(cut);
  hook_free_queue(rd, TRUE);

  // A header whose length is below the information block is skipped; a
  // length past the limit ends the reading.
  std::vector<u8> odd(12, 0);
  odd[11] = 10;  // length 10
  odd.insert(odd.end(), bytes.begin(), bytes.begin() + MNET_HOOK_FRAME_HEADER + MNET_HOOK_FRAME_INFO + 100);
  std::vector<u8> huge = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0};
  odd.insert(odd.end(), huge.begin(), huge.end());
  FILE* of = fmemopen(odd.data(), odd.size(), "rb");
  EXPECT_EQ(hook_read_frames(of, nullptr, rd), 1);
  std::fclose(of);
  hook_free_queue(rd, TRUE);
  std::free(rd);
}

TEST(MntaskHookFiles, RawFramesWithReferenceList) {
  zurtest::TempDir dir("mntask_raw");
  // Two H.264 access units behind start codes: an IDR (type 5) and a P slice.
  std::vector<u8> data = {0, 0, 0, 1, 0x65, 1, 2, 3, 0, 0, 0, 1, 0x41, 9};
  std::string ref = "8,1000000\n6,1040000\n";
  FILE* f = fmemopen(data.data(), data.size(), "rb");
  FILE* r = fmemopen(ref.data(), ref.size(), "r");
  mnet_hook_ext_t* x = Ext(8);
  x->raw = 1;
  x->ptype = 106;
  ASSERT_EQ(hook_read_frames(f, r, x), 2);
  std::fclose(f);
  std::fclose(r);
  std::vector<mnet_hook_frame_node_t*> q = Queue(x);
  ASSERT_EQ(q.size(), 2u);
  const auto* a = reinterpret_cast<const mnet_frame_t*>(q[0]->buf);
  const auto* b = reinterpret_cast<const mnet_frame_t*>(q[1]->buf);
  EXPECT_EQ(a->media_type, 106u);
  EXPECT_EQ(a->data_size, 8u);
  EXPECT_EQ(a->capture_ms, 1000000u);
  EXPECT_EQ(q[0]->time_us, 1000000u);
  EXPECT_EQ(a->key_frame, 1u);
  EXPECT_EQ(b->data_size, 6u);
  EXPECT_EQ(b->key_frame, 0u);
  EXPECT_EQ(std::memcmp(b->data, data.data() + 8, 6), 0);
  hook_free_queue(x, TRUE);
  // A negative length in the list ends the reading.
  std::string bad = "-5,100\n";
  f = fmemopen(data.data(), data.size(), "rb");
  r = fmemopen(bad.data(), bad.size(), "r");
  EXPECT_EQ(hook_read_frames(f, r, x), 0);
  std::fclose(f);
  std::fclose(r);
  std::free(x);
}

TEST(MntaskHookFiles, PacketsRoundTrip) {
  transport_test_util::SharedPool shared;
  BareEntry e(15);
  zurtest::TempDir dir("mntask_pkts");
  const std::string path = dir.path() + "/p.bin";
  mnet_hook_ext_t* save = Ext(1);
  save->file = std::fopen(path.c_str(), "ab+");
  ASSERT_NE(save->file, nullptr);
  const mnet_netaddr_t from = transport_test_util::Addr("127.0.0.1", 40000);
  struct Sent {
    std::vector<u8> bytes;
    u32 intv;
    u64 ts;
  };
  std::vector<Sent> sent = {{mntask_task_util::Rtp(1), 0, 5000}, {mntask_task_util::Rtcp(), 20000, 25000},
                            {mntask_task_util::Rtp(2, 1300), 7000, 32000}};
  for (Sent& s : sent) {
    mnet_pkt_t* p = mnet_entry_alloc_pkt(e.entry(), 1500);
    ASSERT_NE(p, nullptr);
    std::memcpy(p->data, s.bytes.data(), s.bytes.size());
    p->trans.datalen = static_cast<s32>(s.bytes.size());
    p->trans.intv = s.intv;
    p->trans.layer_ts = s.ts;
    p->remote_addr = const_cast<mnet_netaddr_t*>(&from);
    EXPECT_EQ(hook_save_packet(e.entry(), p, save), MNET_OK);
    mnet_free_pkt(p);
  }
  std::fclose(save->file);
  save->file = nullptr;
  std::free(save);

  mnet_hook_ext_t* rd = Ext(1);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_EQ(hook_read_packets(f, rd), 3);
  std::fclose(f);
  std::vector<mnet_hook_frame_node_t*> q = Queue(rd);
  ASSERT_EQ(q.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const mnet_pkt_t* p = q[i]->pkt;
    EXPECT_EQ(std::vector<u8>(p->trans.data, p->trans.data + p->trans.datalen), sent[i].bytes);
    EXPECT_EQ(p->trans.intv, sent[i].intv);
    EXPECT_EQ(p->trans.layer_ts, sent[i].ts);
    EXPECT_EQ(p->ref, 1u);
    ASSERT_NE(p->remote_addr, nullptr);
    EXPECT_TRUE(transport_test_util::SameEndpoint(*static_cast<const mnet_netaddr_t*>(p->remote_addr), from));
  }
  EXPECT_EQ(q[1]->pkt->flags, MNET_PKT_FLAG_RTCP);
  EXPECT_EQ(q[0]->pkt->flags, 0u);
  hook_free_queue(rd, FALSE);
  // A length past a packet's capacity ends the reading.
  std::vector<u8> big(MNET_HOOK_PKT_HEADER + 1600, 0);
  big[2] = 0x06;
  big[3] = 0x40;  // 1600
  FILE* bf = fmemopen(big.data(), big.size(), "rb");
  EXPECT_EQ(hook_read_packets(bf, rd), 0);
  std::fclose(bf);
  std::free(rd);
}

}  // namespace mntask_hooks_test

namespace mntask_hooks_test {

// ---- on real handles of the library ----------------------------------------------------

std::atomic<int> g_seen_at2{0};
s32 SeenAt2(mnet_entry_t*, void* item, void*) {
  if (static_cast<mnet_pkt_t*>(item)->injected_at == 1) g_seen_at2++;
  return MNET_OK;
}

size_t ListLength(const list_head* h) {
  size_t n = 0;
  for (const list_head* l = h->next; l != h; l = l->next) n++;
  return n;
}

class MntaskHookHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    mnet_set_log_dir(dir_.path().c_str());
    ASSERT_EQ(mnet_init(), MNET_OK);
    hook_set_debug_dir((dir_.path() + "/debug").c_str());
    hook_set_reader_linger_ms(1);
    h_ = mnet_create_rt_instance(MNET_PTYPE_NONE, 106);
    ASSERT_GT(h_, 0);
    ASSERT_EQ(mnet_set_netparam(h_, MNET_CHANNEL_RECV_RTP, MNET_NETPARAM_UDP), MNET_OK);
    mnet_netaddr_t local = transport_test_util::Addr("127.0.0.1", 0);
    mnet_netaddr_t remote = peer_.addr();
    ASSERT_EQ(mnet_set_entry_addr(h_, MNET_CHANNEL_RECV_RTP, &local, nullptr, &remote, 0, 1), MNET_OK);
    ASSERT_EQ(mnet_start_recv(h_), MNET_OK);
    e_ = mnet_get_entry(h_);
    ASSERT_NE(e_, nullptr);
    mnet_transport_t* t = e_->recv_channels[0].transport;
    ASSERT_NE(t, nullptr);
    to_ = transport_test_util::Addr("127.0.0.1", static_cast<u16>(t->port));
  }
  void TearDown() override {
    if (e_) mnet_put_entry(e_);
    EXPECT_TRUE(WaitFor([] { return hook_reap_injections() == 0; }));
    hook_set_reader_linger_ms(0);
    hook_set_debug_dir(nullptr);
    if (h_ > 0) EXPECT_EQ(mnet_destroy_instance(h_), MNET_OK);
  }
  std::string Debug(const char* name) { return dir_.path() + "/debug/" + name; }
  static size_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  }

  zurtest::ScopedEnv env_{{"MNET_NORMAL_PRIO_TASK", "1"}};
  zurtest::TempDir dir_{"mntask_hook_handle"};
  transport_test_util::Peer peer_;
  MNET_HANDLE h_ = -1;
  mnet_entry_t* e_ = nullptr;
  mnet_netaddr_t to_{};
};

TEST_F(MntaskHookHandle, SaveAtPointOneThenInjectThere) {
  constexpr int kPackets = 5;
  constexpr size_t kLen = 300;
  ASSERT_EQ(save_data(h_, 1, 0, "recv.pkts", TRUE), MNET_OK);
  ASSERT_EQ(save_data(h_, 1, 0, "recv.pkts", TRUE), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 1u) << "switching on twice registers once";
  std::vector<std::vector<u8>> sent;
  for (int i = 0; i < kPackets; i++) {
    sent.push_back(mntask_task_util::Rtp(static_cast<u16>(100 + i), kLen));
    sent.back()[1] = 106;
    ASSERT_TRUE(peer_.SendTo(to_, sent.back()));
  }
  const std::string file = Debug("recv.pkts");
  ASSERT_TRUE(WaitFor([&] { return FileSize(file) == kPackets * (MNET_HOOK_PKT_HEADER + kLen); })) << FileSize(file);
  ASSERT_EQ(save_data(h_, 1, 0, "recv.pkts", FALSE), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 0u);
  // The records hold the datagrams as they arrived.
  {
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    mnet_hook_ext_t* x = Ext(1);
    ASSERT_EQ(hook_read_packets(f, x), kPackets);
    std::fclose(f);
    std::vector<mnet_hook_frame_node_t*> q = Queue(x);
    for (int i = 0; i < kPackets; i++) {
      const mnet_pkt_t* p = q[i]->pkt;
      EXPECT_EQ(std::vector<u8>(p->trans.data, p->trans.data + p->trans.datalen), sent[i]);
      EXPECT_TRUE(transport_test_util::SameEndpoint(*static_cast<const mnet_netaddr_t*>(p->remote_addr), peer_.addr()));
    }
    hook_free_queue(x, FALSE);
    std::free(x);
  }
  // Injected at point 1, each packet passes point 2 once, marked.
  g_seen_at2 = 0;
  ASSERT_TRUE(hook_register_func(e_, SeenAt2, Ext(2)));
  ASSERT_EQ(inject_data(h_, 1, 0, "recv.pkts", TRUE, nullptr, 0), MNET_OK);
  EXPECT_TRUE(WaitFor([] { return g_seen_at2.load() == kPackets && hook_injections_running() == 0; }));
  EXPECT_EQ(g_seen_at2.load(), kPackets);
}

// A packet file of `n` RTP packets of payload type 106 recorded 2 ms apart,
// from `remote`.
void WritePacketFile(const std::string& path, int n, const mnet_netaddr_t& remote) {
  (void)mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);  // the debug folder
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < n; i++) {
    std::vector<u8> data = mntask_task_util::Rtp(static_cast<u16>(1000 + i), 240);
    data[1] = 106;
    mnet_pkt_view_t v{data.data(), static_cast<s32>(data.size()), 2000, 5000000ull + 2000ull * static_cast<u64>(i)};
    u8 hdr[MNET_HOOK_PKT_HEADER];
    hook_encode_packet_header(&v, 0, &remote, hdr);
    ASSERT_EQ(std::fwrite(hdr, 1, sizeof hdr, f), sizeof hdr);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  }
  std::fclose(f);
}

constexpr int kLongFile = 100;

// The reader keeps ahead of the paced injector without running the entry's
// packets out: every packet of a long file reaches point 2.
TEST_F(MntaskHookHandle, AnInjectionIntoAReceiveEntryRunsToTheEndOfItsFile) {
  ASSERT_NO_FATAL_FAILURE(WritePacketFile(Debug("long.pkts"), kLongFile, peer_.addr()));
  g_seen_at2 = 0;
  ASSERT_TRUE(hook_register_func(e_, SeenAt2, Ext(2)));
  ASSERT_EQ(inject_data(h_, 1, 0, "long.pkts", TRUE, nullptr, 0), MNET_OK);
  EXPECT_TRUE(WaitFor([] { return hook_injections_running() == 0; }));
  EXPECT_EQ(g_seen_at2.load(), kLongFile);
}

// The same on a send entry: every packet injected at point 5 leaves through
// the channel's socket.
TEST_F(MntaskHookHandle, AnInjectionIntoASendEntryRunsToTheEndOfItsFile) {
  transport_test_util::Peer far;
  const MNET_HANDLE send = mnet_create_rt_instance(106, MNET_PTYPE_NONE);
  ASSERT_GT(send, 0);
  ASSERT_EQ(mnet_set_netparam(send, MNET_CHANNEL_SEND_RTP, MNET_NETPARAM_UDP), MNET_OK);
  mnet_netaddr_t local = transport_test_util::Addr("127.0.0.1", 0);
  mnet_netaddr_t remote = far.addr();
  ASSERT_EQ(mnet_set_entry_addr(send, MNET_CHANNEL_SEND_RTP, &local, &remote, nullptr, 1, 0), MNET_OK);
  ASSERT_NO_FATAL_FAILURE(WritePacketFile(Debug("long_send.pkts"), kLongFile, far.addr()));
  ASSERT_EQ(inject_data(send, 5, 0, "long_send.pkts", TRUE, nullptr, 0), MNET_OK);
  int got = 0;
  for (int i = 0; i < kLongFile; i++) {
    if (far.Recv().empty()) break;  // each one within 5 s
    got++;
  }
  EXPECT_EQ(got, kLongFile);
  EXPECT_TRUE(WaitFor([] { return hook_injections_running() == 0; }));
  EXPECT_EQ(mnet_destroy_instance(send), MNET_OK);
}

TEST_F(MntaskHookHandle, InstallersRefuseAndToggle) {
  // Paths: base names inside the debug folder only.
  EXPECT_EQ(save_data(h_, 1, 0, "../escape", TRUE), MNET_EINVAL);
  EXPECT_EQ(save_data(h_, 1, 0, "/tmp/abs", TRUE), MNET_EINVAL);
  EXPECT_EQ(save_data(h_, 9, 0, "ok", TRUE), MNET_EINVAL);
  EXPECT_EQ(inject_data(h_, 1, 0, "../escape", TRUE, nullptr, 0), MNET_EINVAL);
  EXPECT_EQ(inject_data(h_, 8, 1, "raw.264", TRUE, nullptr, 106), MNET_EINVAL);
  EXPECT_EQ(inject_data(h_, 8, 1, "raw.264", TRUE, "raw.ref", 0), MNET_EINVAL);
  EXPECT_EQ(inject_data(h_, 8, 0, "frames", FALSE, nullptr, 0), MNET_ENOTSUPP) << "no stop request";
  EXPECT_EQ(save_data(999, 1, 0, "ok", TRUE), MNET_EINVAL);
  for (u32 id = 1; id <= 8; id++) EXPECT_EQ(ListLength(&e_->hooks[id]), 0u);
  // A file that does not exist: the injection ends at once.
  EXPECT_EQ(inject_data(h_, 1, 0, "missing.pkts", TRUE, nullptr, 0), MNET_OK);
  EXPECT_TRUE(WaitFor([] { return hook_injections_running() == 0; }));

  // Displays: on twice is one node, off removes it, off again changes nothing.
  EXPECT_EQ(show_data(h_, 1, TRUE, 0, 0, 0, 0), MNET_OK);
  EXPECT_EQ(show_data(h_, 1, TRUE, 0, 0, 0, 0), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 1u);
  EXPECT_EQ(show_data(h_, 1, FALSE, 0, 0, 0, 0), MNET_OK);
  EXPECT_EQ(show_data(h_, 1, FALSE, 0, 0, 0, 0), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 0u);
  EXPECT_EQ(show_recv_rtp_data(h_, 3, TRUE), MNET_EINVAL);
  EXPECT_EQ(show_recv_rtp_data(h_, 2, TRUE), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[2]), 1u);
  // Rates: period 0 refused; the frame-rate filter only at frame points.
  EXPECT_EQ(show_rate(h_, 1, 0, TRUE, 0, 0, 0), MNET_EINVAL);
  EXPECT_EQ(show_rate(h_, 1, 1, TRUE, 0x20, 0, 25), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 0u);
  EXPECT_EQ(show_rate(h_, 4, 1, TRUE, 0x20, 0, 25), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[4]), 1u);
  // Discard: id 0 is point 1 on a receive entry; span 0 removes it;
  // clear_hook keeps discard hooks.
  EXPECT_EQ(set_discard_span(h_, 3, 0), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 1u);
  EXPECT_EQ(clear_hook(h_, 1), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 1u);
  EXPECT_EQ(set_discard_span(h_, 0, 0), MNET_OK);
  EXPECT_EQ(ListLength(&e_->hooks[1]), 0u);
  EXPECT_EQ(set_discard_span(h_, 3, 9), MNET_EINVAL);
  EXPECT_EQ(clear_hook(h_, 2), MNET_OK);
  EXPECT_EQ(clear_hook(h_, 4), MNET_OK);
  for (u32 id = 1; id <= 8; id++) EXPECT_EQ(ListLength(&e_->hooks[id]), 0u);
}

}  // namespace mntask_hooks_test

namespace mntask_hooks_test {

// The console prints of the display hooks, captured.
class Prints {
 public:
  explicit Prints(const std::string& dir) : cap_(dir) {
    saved_ = mnet_log_get_print_dst();
    mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
  }
  ~Prints() { mnet_log_set_print_dst(saved_); }
  std::string Take() { return mntask_task_util::Capture::Take(); }

 private:
  mntask_task_util::Capture cap_;
  u32 saved_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(MntaskHookDisplay, RateReportsAfterAFullPeriod) {
  BareEntry e(21);
  zurtest::TempDir dir("mntask_rate");
  Prints out(dir.path());
  mnet_hook_ext_t* x = Ext(1);
  x->period = 1000000;
  mnet_pkt_t pkt{};
  u8 bytes[125] = {0x80, 96};
  pkt.trans.data = bytes;
  pkt.trans.datalen = sizeof bytes;
  // Packets at 0, 0.5 and 0.9 s: no report yet; the one at 1.0 s reports
  // all four, first included.
  const u64 at_ms[] = {0, 500, 900, 1000};
  for (u64 ms : at_ms) {
    pkt.trans.layer_ts = 5000000 + ms * 1000;
    EXPECT_EQ(hook_show_rate(e.entry(), &pkt, x), MNET_OK);
    if (ms < 1000) EXPECT_EQ(Count(out.Take(), "bps="), 0u) << ms;
  }
  EXPECT_NE(out.Take().find("[recv(21)]@hook[1]bps=4000 pps=4\n"), std::string::npos);
  EXPECT_EQ(hook_show_rate(e.entry(), &pkt, nullptr), MNET_EINVAL);
  std::free(x);
}

TEST(MntaskHookDisplay, KeyFrameFilterOnVideoOnly) {
  BareEntry e(22);
  zurtest::TempDir dir("mntask_show");
  Prints out(dir.path());
  mnet_hook_ext_t* x = Ext(4);
  x->filter_flags = 0x04;
  std::vector<u8> store;
  for (u32 id = 1; id <= 4; id++) {
    mnet_frame_t* f = MakeFrame(&store, 106, id, 10);
    f->key_frame = id == 3;
    EXPECT_EQ(hook_show_frame(e.entry(), f, x), MNET_OK);
  }
  const std::string video = out.Take();
  EXPECT_EQ(Count(video, "@hook[4][Frame]"), 1u) << video;
  EXPECT_NE(video.find("frame_id=3"), std::string::npos);
  // No filter: every frame; an id that is not a frame point is refused.
  x->filter_flags = 0;
  EXPECT_EQ(hook_show_frame(e.entry(), MakeFrame(&store, 106, 5, 10), x), MNET_OK);
  EXPECT_EQ(Count(out.Take(), "@hook[4][Frame]"), 1u);
  x->hook_id = 3;
  EXPECT_EQ(hook_show_frame(e.entry(), MakeFrame(&store, 106, 6, 10), x), MNET_EINVAL);
  std::free(x);
}

}  // namespace mntask_hooks_test
