// The handle API's spine against the real library: the handle table (first
// handle, reuse delay, growth, the 511-instance limit), instance creation by
// payload types, destruction in every order, operations on destroyed
// handles, references that keep an entry alive (-8 from its tear-down), send
// and receive control, net parameters, addresses and remotes, keep-alive
// packets on a real socket, and eight threads creating, configuring and
// destroying handles while frames flow.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "source/common/mnet_netaddr.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "test/mncore_stream_util.h"

namespace mncore_handle_test {

// A driven clock for the handle table's reuse delay.
std::atomic<u64> g_now_us{0};
u64 driven_clock() { return g_now_us.load(); }

struct DrivenClock {
  DrivenClock() {
    // Never behind an earlier test's driven time: slots it freed rest in that timeline.
    g_now_us.store(std::max<u64>(mnet_clock_us(), g_now_us.load()));
    mnet_set_time_source(driven_clock);
  }
  ~DrivenClock() { mnet_set_time_source(nullptr); }
  void advance_ms(u64 ms) { g_now_us.fetch_add(ms * 1000); }
};

void init_library() {
  setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
  ASSERT_EQ(mnet_init(), 0);
}

mnet_netaddr_t addr(const char* ip, u16 port) {
  mnet_netaddr_t a{};
  EXPECT_EQ(mnet_netaddr_set(&a, ip, port), 0);
  return a;
}

// A UDP socket on 127.0.0.1 with a kernel-chosen port.
struct UdpSocket {
  int fd = -1;
  u16 port = 0;
  UdpSocket() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~UdpSocket() {
    if (fd >= 0) close(fd);
  }
  // One datagram within the bound, or an empty vector.
  std::vector<u8> Receive(int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return {};
    std::vector<u8> buf(2048);
    ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n < 0) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
  }
};

// A port no socket holds right now (bound and released at once).
u16 free_port() {
  UdpSocket s;
  return s.port;
}

// Sets a channel's net parameter and gives it a loopback local address.
s32 bind_channel(MNET_HANDLE h, s32 type, u16 port, mnet_netaddr_t* send_remote = nullptr,
                 mnet_netaddr_t* recv_remote = nullptr) {
  s32 rc = mnet_set_netparam(h, type, MNET_NETPARAM_UDP);
  if (rc != 0) return rc;
  mnet_netaddr_t local = addr("127.0.0.1", port);
  return mnet_set_entry_addr(h, type, &local, send_remote, recv_remote, send_remote ? 1 : 0, recv_remote ? 1 : 0);
}

class MncoreHandle : public ::testing::Test {
 protected:
  void SetUp() override { init_library(); }
  // The process's later tests find the log and the engine as they were
  // before the library started them (both start again when used).
  static void TearDownTestSuite() {
    mnet_log_uninit();
    webrtc_wrapper_fini();
  }
};

// ---- creation by payload types ---------------------------------------------------------

struct SideCase {
  u32 send_ptype;
  u32 recv_ptype;
  bool ok;
  bool send_side;
  bool recv_side;
};

TEST_F(MncoreHandle, PayloadTypesChooseTheSides) {
  const SideCase cases[] = {
      {128, 106, true, false, true},   {106, 128, true, true, false},    {255, 255, true, true, true},
      {128, 128, false, false, false}, {300, 300, false, false, false},  {0x1006A, 128, true, true, false},
      {0, 128, true, true, false},     {128, 98, true, false, true},     {108, 108, true, true, true},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.send_ptype << "/" << c.recv_ptype);
    MNET_HANDLE h = mnet_create_rt_instance(c.send_ptype, c.recv_ptype);
    if (!c.ok) {
      EXPECT_EQ(h, -1);
      continue;
    }
    ASSERT_GT(h, 0);
    mnet_entry_t* e = mnet_get_entry(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->send_packetizer != nullptr, c.send_side);
    EXPECT_EQ(e->recv_packetizer != nullptr, c.recv_side);
    EXPECT_EQ(e->send_media != nullptr, c.send_side);
    EXPECT_EQ(e->recv_media != nullptr, c.recv_side);
    EXPECT_EQ(e->handle, h);
    // The rt scheme builds both adapters of each side it has.
    EXPECT_EQ(e->send_rtp_channel->nadp != nullptr, c.send_side);
    EXPECT_EQ(e->send_rtcp_channel->nadp != nullptr, c.send_side);
    EXPECT_EQ(e->recv_rtp_channel->nadp != nullptr, c.recv_side);
    EXPECT_EQ(e->recv_rtcp_channel->nadp != nullptr, c.recv_side);
    EXPECT_NE(e->policy, nullptr) << "every entry has its policy";
    mnet_put_entry(e);
    EXPECT_EQ(mnet_destroy_instance(h), 0);
  }
}

// The rt template's four adapter configurations: the feature word, UDP and
// the further fields 128, 3, 3; the live and data templates stay zero.
TEST_F(MncoreHandle, TheRtSchemesAdapterConfigurations) {
  ASSERT_EQ(mnet_init_schemes(), 0);
  const mnet_scheme_t* rt = mnet_get_scheme(MNET_SCHEME_RT);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->with_rtcp, 1u);
  struct Row {
    const char* what;
    const mnet_nadp_create_cfg_t& cfg;
    u32 features;
  };
  const Row rows[] = {{"send RTP", rt->send_rtp_nadp, 0x57B},
                      {"send RTCP", rt->send_rtcp_nadp, 0x923},
                      {"receive RTP", rt->recv_rtp_nadp, 0x623},
                      {"receive RTCP", rt->recv_rtcp_nadp, 0xA23}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.cfg.features, row.features);
    EXPECT_EQ(row.cfg.protocol, 17);
    EXPECT_EQ(row.cfg.params[0], 128u);
    EXPECT_EQ(row.cfg.params[1], 3u);
    EXPECT_EQ(row.cfg.params[2], 3u);
  }
  for (mnet_scheme_kind kind : {MNET_SCHEME_LIVE, MNET_SCHEME_DATA}) {
    const mnet_scheme_t* z = mnet_get_scheme(kind);
    ASSERT_NE(z, nullptr);
    for (const mnet_nadp_create_cfg_t* c : {&z->send_rtp_nadp, &z->send_rtcp_nadp, &z->recv_rtp_nadp, &z->recv_rtcp_nadp})
      EXPECT_TRUE(c->features == 0 && c->protocol == 0 && c->params[0] == 0 && c->params[1] == 0 && c->params[2] == 0);
  }
}

TEST_F(MncoreHandle, LiveAndDataInstancesHaveNoRtcpChannels) {
  for (auto create : {mnet_create_live_instance, mnet_create_data_instance}) {
    MNET_HANDLE h = create(106, 106);
    ASSERT_GT(h, 0);
    mnet_entry_t* e = mnet_get_entry(h);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->send_rtp_channel->nadp, nullptr);
    EXPECT_EQ(e->send_rtcp_channel->nadp, nullptr);
    EXPECT_NE(e->recv_rtp_channel->nadp, nullptr);
    EXPECT_EQ(e->recv_rtcp_channel->nadp, nullptr);
    mnet_put_entry(e);
    // A channel without an adapter takes no address.
    ASSERT_EQ(mnet_set_netparam(h, MNET_CHANNEL_SEND_RTCP, MNET_NETPARAM_UDP), 0);
    mnet_netaddr_t local = addr("127.0.0.1", 0);
    EXPECT_EQ(mnet_set_entry_addr(h, MNET_CHANNEL_SEND_RTCP, &local, nullptr, nullptr, 0, 0), MNET_ENOTSUPP);
    // Start and stop work over the channels that exist.
    EXPECT_EQ(mnet_start_send(h), 0);
    EXPECT_EQ(mnet_stop_send(h), 0);
    EXPECT_EQ(mnet_destroy_instance(h), 0);
  }
}

// ---- the handle table --------------------------------------------------------------------

TEST_F(MncoreHandle, FreedHandleRestsBeforeReuse) {
  DrivenClock clock;
  MNET_HANDLE a = mnet_create_rt_instance(106, 128);
  ASSERT_GT(a, 0);
  ASSERT_EQ(mnet_destroy_instance(a), 0);
  MNET_HANDLE b = mnet_create_rt_instance(106, 128);
  ASSERT_GT(b, 0);
  EXPECT_NE(b, a);
  // Within 100 ms the old handle names nothing.
  EXPECT_EQ(mnet_start_send(a), MNET_EINVAL);
  clock.advance_ms(101);
  MNET_HANDLE c = mnet_create_rt_instance(106, 128);
  ASSERT_GT(c, 0);
  EXPECT_LE(c, a);  // the scan from 1 finds the rested slot (or an older one)
  EXPECT_EQ(mnet_destroy_instance(b), 0);
  EXPECT_EQ(mnet_destroy_instance(c), 0);
}

TEST_F(MncoreHandle, TableGrowsAndStopsAt511Instances) {
  DrivenClock clock;
  clock.advance_ms(5000);  // every slot freed by earlier tests has rested
  std::vector<MNET_HANDLE> handles;
  const s32 live_before = mnet_handle_table_used();
  for (;;) {
    MNET_HANDLE h = mnet_create_data_instance(128, 106);
    if (h < 0) break;
    handles.push_back(h);
    ASSERT_LE(h, 511);
    ASSERT_LT(handles.size(), 600u);
  }
  EXPECT_EQ(static_cast<s32>(handles.size()) + live_before, 511);
  EXPECT_EQ(mnet_handle_table_size(), 512);
  EXPECT_EQ(mnet_create_rt_instance(106, 106), -1);
  for (MNET_HANDLE h : handles) ASSERT_EQ(mnet_destroy_instance(h), 0);
  // A destroyed entry's slot is freed when its last reference goes, which a send or pace task may
  // give back a moment later: the table is back where it was before the rest is counted.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (mnet_handle_table_used() > live_before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(mnet_handle_table_used(), live_before);
  clock.advance_ms(5000);
}

TEST_F(MncoreHandle, AllocationAndBindingCodes) {
  DrivenClock clock;
  clock.advance_ms(5000);
  MNET_HANDLE h = alloc_entry_handle();
  ASSERT_GT(h, 0);
  EXPECT_EQ(mnet_get_entry(h), nullptr);  // reserved, not bound
  EXPECT_EQ(set_entry_handle(h, nullptr), MNET_EINVAL);
  EXPECT_EQ(set_entry_handle(9999, reinterpret_cast<mnet_entry_t*>(8)), MNET_EINVAL);
  EXPECT_EQ(free_entry_handle(h), 0);
  // Freed while merely reserved: no rest.
  MNET_HANDLE again = alloc_entry_handle();
  EXPECT_EQ(again, h);
  EXPECT_EQ(free_entry_handle(again), 0);
  EXPECT_EQ(free_entry_handle(again), MNET_EINVAL);
  EXPECT_EQ(free_entry_handle(-1), MNET_EINVAL);
  mnet_entry_t* e = mnet_alloc_entry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(set_entry_handle(h, e), MNET_ENOTINITED);  // slot not reserved
  EXPECT_EQ(e->ref, 0);
  EXPECT_EQ(e->send_ptype, 128u);
  EXPECT_EQ(e->recv_ptype, 128u);
  EXPECT_EQ(e->avsync_peer, -1);
  EXPECT_EQ(e->log_mask, 0x133u);
  EXPECT_EQ(mnet_destroy_entry(e), 0);
  EXPECT_EQ(mnet_get_entry(-1), nullptr);
  EXPECT_EQ(mnet_get_entry(0), nullptr);
  EXPECT_EQ(mnet_get_entry(100000), nullptr);
}

// ---- destruction -------------------------------------------------------------------------

TEST_F(MncoreHandle, DestroyInEveryOrder) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    MNET_HANDLE h[3] = {mnet_create_rt_instance(106, 128), mnet_create_rt_instance(128, 106),
                        mnet_create_rt_instance(108, 108)};
    for (MNET_HANDLE x : h) ASSERT_GT(x, 0);
    for (size_t i = 0; i < order.size(); i++) {
      ASSERT_EQ(mnet_destroy_instance(h[order[i]]), 0);
      // The others still work.
      for (size_t j = i + 1; j < order.size(); j++) {
        mnet_entry_t* e = mnet_get_entry(h[order[j]]);
        ASSERT_NE(e, nullptr);
        mnet_put_entry(e);
      }
    }
    for (MNET_HANDLE x : h) EXPECT_EQ(mnet_destroy_instance(x), MNET_EINVAL);
  }
}

TEST_F(MncoreHandle, OperationsOnADestroyedHandle) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 106);
  ASSERT_GT(h, 0);
  ASSERT_EQ(mnet_destroy_instance(h), 0);
  mnet_netaddr_t a = addr("127.0.0.1", 5000);
  s32 count = 1;
  u32 ver = 0;
  const s32 results[] = {
      mnet_destroy_instance(h),
      mnet_start_send(h),
      mnet_stop_send(h),
      mnet_reset_send(h),
      mnet_stop_recv(h),
      mnet_reset_recv(h),
      mnet_set_netparam(h, 1, 17),
      mnet_clear_addr(h, 1),
      mnet_set_entry_addr(h, 1, &a, nullptr, nullptr, 0, 0),
      mnet_get_send_addr(h, 1, &a, &a, &count),
      mnet_add_send_remote(h, 1, &a, 1),
      mnet_del_send_remote(h, 1, &a, 1),
      mnet_set_keepalive_addr(h, 1, nullptr, &a, 1),
      mnet_clear_keepalive_addr(h, 1),
      mnet_get_send_bitstream_ver(h, &ver),
      mnet_set_send_bitstream_ver(h, 1),
      mnet_process_workaround(h, 0, 0),
  };
  for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); i++) EXPECT_EQ(results[i], MNET_EINVAL) << i;
  for (MNET_HANDLE bad : {-1, 0, 511, 100000}) EXPECT_EQ(mnet_start_send(bad), MNET_EINVAL);
}

TEST_F(MncoreHandle, AReferenceKeepsTheEntryAfterDestroy) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 106);
  ASSERT_GT(h, 0);
  mnet_entry_t* e = mnet_get_entry(h);
  ASSERT_NE(e, nullptr);
  // The tear-down refuses while references are held.
  EXPECT_EQ(mnet_destroy_entry(e), MNET_EBUSY);
  ASSERT_EQ(mnet_destroy_instance(h), 0);  // logs the extra holder
  EXPECT_EQ(mnet_get_entry(h), nullptr);   // the handle is dead at once
  EXPECT_EQ(mnet_start_send(h), MNET_EINVAL);
  // The entry itself is intact until the last put.
  EXPECT_EQ(e->handle, h);
  EXPECT_NE(e->send_packetizer, nullptr);
  EXPECT_EQ(mnet_atomic_read(&e->ref), 1);
  EXPECT_EQ(mnet_destroy_entry(e), MNET_EBUSY);
  EXPECT_EQ(mnet_put_entry(e), 0);
}

// ---- control -----------------------------------------------------------------------------

TEST_F(MncoreHandle, StartAndStopSendAreIdempotent) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 128);
  ASSERT_GT(h, 0);
  mnet_entry_t* e = mnet_get_entry(h);
  EXPECT_EQ(mnet_stop_send(h), 0);  // never started
  EXPECT_EQ(e->send_started, 0u);
  EXPECT_EQ(mnet_start_send(h), 0);
  EXPECT_EQ(e->send_started, 1u);
  EXPECT_EQ(mnet_start_send(h), 0);
  EXPECT_EQ(e->send_started, 1u);
  EXPECT_EQ(mnet_reset_send(h), 0);
  EXPECT_EQ(mnet_stop_send(h), 0);
  EXPECT_EQ(e->send_started, 0u);
  mnet_put_entry(e);
  EXPECT_EQ(mnet_destroy_instance(h), 0);
}

TEST_F(MncoreHandle, SidesRefuseWhatTheyLack) {
  MNET_HANDLE rx = mnet_create_rt_instance(128, 106);
  MNET_HANDLE tx = mnet_create_rt_instance(106, 128);
  ASSERT_GT(rx, 0);
  ASSERT_GT(tx, 0);
  u32 ver = 7;
  EXPECT_EQ(mnet_start_send(rx), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_stop_send(rx), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_reset_send(rx), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_get_send_bitstream_ver(rx, &ver), MNET_EINVAL);
  EXPECT_EQ(mnet_set_send_bitstream_ver(rx, 1), MNET_EINVAL);
  EXPECT_EQ(mnet_stop_recv(tx), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_reset_recv(tx), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_get_send_bitstream_ver(tx, nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_get_send_bitstream_ver(tx, &ver), 0);
  EXPECT_EQ(ver, 7u);  // no version reported: the output stays
  EXPECT_EQ(mnet_set_send_bitstream_ver(tx, 2), 0);
  EXPECT_EQ(mnet_stop_recv(rx), 0);  // never started
  EXPECT_EQ(mnet_reset_recv(rx), 0);
  EXPECT_EQ(mnet_destroy_instance(rx), 0);
  EXPECT_EQ(mnet_destroy_instance(tx), 0);
}

// A bitstream version the packetizer takes keeps it (every packetizer of
// the library answers so); one that asks for another packetizer gets the one
// it describes, built, linked into the send chain and installed, the old one
// let go of; -6 only when the replacement cannot be made.
TEST_F(MncoreHandle, ABitstreamVersionThatAsksForAnotherPacketizerGetsIt) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 128);
  ASSERT_GT(h, 0);
  mnet_entry_t* e = mnet_get_entry(h);
  ASSERT_NE(e, nullptr);
  mnet_packetizer_t* first = e->send_packetizer;
  EXPECT_EQ(mnet_set_send_bitstream_ver(h, 3), 0);
  EXPECT_EQ(e->send_packetizer, first);

  mnet_entry_wrlock(e);
  mnet_packetizer_cfg_t refused{106, 99, 14, h, TRUE};  // no implementation takes type 99
  EXPECT_EQ(mnet_replace_send_packetizer(e, &refused), MNET_ENOTSUPP);
  EXPECT_EQ(e->send_packetizer, first);
  mnet_packetizer_cfg_t next{106, MNET_PKTZ_TYPE_RTP, 14, h, TRUE};
  ASSERT_EQ(mnet_replace_send_packetizer(e, &next), 0);
  mnet_packetizer_t* now = e->send_packetizer;
  EXPECT_NE(now, first);
  EXPECT_EQ(now->ref, 1u);
  EXPECT_EQ(now->owner, e);
  EXPECT_EQ(now->sendto_ctx, e->send_rtp_channel);
  EXPECT_EQ(now->recvto_ctx, e->send_media);
  EXPECT_EQ(e->send_media->sendto_cb.data, now);
  EXPECT_EQ(e->send_rtp_channel->nadp->recvto.data, now);
  EXPECT_EQ(e->send_rtcp_channel->nadp->recvto.data, now);
  EXPECT_EQ(mnet_replace_send_packetizer(e, nullptr), MNET_EINVAL);
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  // The entry goes with the new packetizer (the old one is gone already).
  EXPECT_EQ(mnet_start_send(h), 0);
  EXPECT_EQ(mnet_destroy_instance(h), 0);
}

TEST_F(MncoreHandle, NetParamChangesOnlyOnAnUnusedChannel) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 106);
  ASSERT_GT(h, 0);
  EXPECT_EQ(mnet_set_netparam(h, 5, 17), MNET_EINVAL);
  EXPECT_EQ(mnet_set_netparam(h, 0, 17), MNET_EINVAL);
  mnet_netaddr_t local = addr("127.0.0.1", 0);
  // No net parameter yet.
  EXPECT_EQ(mnet_set_entry_addr(h, 1, &local, nullptr, nullptr, 0, 0), MNET_ENOTINITED);
  EXPECT_EQ(mnet_set_entry_addr(h, 1, nullptr, nullptr, nullptr, 0, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_set_entry_addr(h, 9, &local, nullptr, nullptr, 0, 0), MNET_EINVAL);
  ASSERT_EQ(bind_channel(h, 1, 0), 0);
  EXPECT_EQ(mnet_set_netparam(h, 1, 6), MNET_EBUSY);
  EXPECT_EQ(mnet_set_netparam(h, 1, 17), 0);  // same value and type
  // A second local address needs a clear first.
  EXPECT_EQ(mnet_set_entry_addr(h, 1, &local, nullptr, nullptr, 0, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_clear_addr(h, 1), 0);
  EXPECT_EQ(mnet_clear_addr(h, 1), 0);  // nothing left
  EXPECT_EQ(mnet_set_netparam(h, 1, 6), 0);
  mnet_netaddr_t two[2] = {addr("127.0.0.1", 4000), addr("127.0.0.1", 4001)};
  EXPECT_EQ(mnet_set_entry_addr(h, 1, &local, two, nullptr, 1, 0), MNET_ENOTSUPP);  // TCP
  EXPECT_EQ(mnet_set_entry_addr(h, 1, &local, two, nullptr, 2, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_destroy_instance(h), 0);
}

// ---- send remotes ------------------------------------------------------------------------

TEST_F(MncoreHandle, SendRemotesAreListedAndRemovedTogether) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 128);
  ASSERT_GT(h, 0);
  mnet_netaddr_t r = addr("127.0.0.1", 6000);
  // No local address yet: remotes are refused and nothing changes.
  ASSERT_EQ(mnet_set_netparam(h, 1, 17), 0);
  EXPECT_EQ(mnet_add_send_remote(h, 1, &r, 1), MNET_ENOTINITED);
  ASSERT_EQ(bind_channel(h, 1, 0), 0);
  s32 count = 4;
  mnet_netaddr_t out[5];
  mnet_netaddr_t local{};
  EXPECT_EQ(mnet_get_send_addr(h, 1, &local, out, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(local.type, MNET_NETADDR_IPV4);
  EXPECT_EQ(mnet_get_send_addr(h, 1, nullptr, nullptr, nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_get_send_addr(h, 7, &local, nullptr, nullptr), MNET_EINVAL);
  mnet_netaddr_t five[5];
  for (int i = 0; i < 5; i++) five[i] = addr("127.0.0.1", static_cast<u16>(6000 + i));
  EXPECT_EQ(mnet_add_send_remote(h, 1, five, 3), 0);
  EXPECT_EQ(mnet_add_send_remote(h, 1, five + 3, 2), 0);
  count = 2;
  EXPECT_EQ(mnet_get_send_addr(h, 1, nullptr, out, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mnet_netaddr_port(&out[0]), 6000);
  EXPECT_EQ(mnet_netaddr_port(&out[1]), 6001);
  count = 9;
  mnet_netaddr_t many[9];
  EXPECT_EQ(mnet_get_send_addr(h, 1, nullptr, many, &count), 0);
  EXPECT_EQ(count, 5);
  mnet_entry_t* e = mnet_get_entry(h);
  EXPECT_EQ(e->send_rtp_channel->addr.send.avail_num, 8);
  mnet_put_entry(e);
  // Removing one address removes them all.
  EXPECT_EQ(mnet_del_send_remote(h, 1, five, 1), 0);
  count = 5;
  EXPECT_EQ(mnet_get_send_addr(h, 1, nullptr, out, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mnet_add_send_remote(h, 5, five, 1), MNET_EINVAL);
  EXPECT_EQ(mnet_destroy_instance(h), 0);
}

TEST_F(MncoreHandle, FailedMulticastJoinAddsNoRemote) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 128);
  ASSERT_GT(h, 0);
  ASSERT_EQ(bind_channel(h, 1, 0), 0);
  // An IPv4 socket cannot join an IPv6 group: the second address's join
  // fails... so use a multicast address whose join the kernel refuses on
  // the loopback-bound socket only when no route exists; when it succeeds
  // the remotes are simply added.
  mnet_netaddr_t three[3] = {addr("127.0.0.1", 7000), addr("239.255.0.1", 7001), addr("127.0.0.1", 7002)};
  const s32 rc = mnet_add_send_remote(h, 1, three, 3);
  s32 count = 3;
  mnet_netaddr_t out[3];
  ASSERT_EQ(mnet_get_send_addr(h, 1, nullptr, out, &count), 0);
  if (rc == 0) {
    EXPECT_EQ(count, 3);
  } else {
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(mnet_destroy_instance(h), 0);
}

// ---- keep-alive ------------------------------------------------------------------------------

TEST_F(MncoreHandle, KeepaliveBytesForEveryForm) {
  mnet_entry_t* e = mnet_alloc_entry();
  ASSERT_NE(e, nullptr);
  u8 buf[28];
  ASSERT_EQ(mnet_build_keepalive(e, TRUE, 106, buf, sizeof(buf)), 12);
  const u8 rtp[12] = {0x80, 106, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, rtp, 12), 0);
  ASSERT_EQ(mnet_build_keepalive(e, FALSE, 106, buf, sizeof(buf)), 28);
  u8 sr[28] = {0x80, 200, 0, 6};
  EXPECT_EQ(std::memcmp(buf, sr, 28), 0);
  e->fb_epid = 0x0102030405060708ull;
  ASSERT_EQ(mnet_build_keepalive(e, FALSE, 106, buf, sizeof(buf)), 20);
  const u8 app[20] = {0x9F, 0xCC, 0x00, 0x04, 0, 0, 0, 0, 0x65, 0x70, 0x69, 0x64, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(buf, app, 20), 0);
  e->data_epid = 0x1112131415161718ull;
  ASSERT_EQ(mnet_build_keepalive(e, TRUE, 0xE0 | 96, buf, sizeof(buf)), 28);
  const u8 ext[28] = {0x90, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x03, 110, 10, 0, 0,
                      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  EXPECT_EQ(std::memcmp(buf, ext, 28), 0);
  EXPECT_EQ(mnet_build_keepalive(e, TRUE, 96, buf, 27), MNET_EINVAL);
  EXPECT_EQ(mnet_destroy_entry(e), 0);
}

TEST_F(MncoreHandle, KeepaliveReachesItsRemoteOnTheWire) {
  MNET_HANDLE h = mnet_create_rt_instance(106, 128);
  ASSERT_GT(h, 0);
  UdpSocket peer;
  mnet_netaddr_t remote = addr("127.0.0.1", peer.port);
  EXPECT_EQ(mnet_set_keepalive_addr(h, 1, nullptr, nullptr, 1), MNET_EINVAL);
  EXPECT_EQ(mnet_set_keepalive_addr(h, 1, nullptr, &remote, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_set_keepalive_addr(h, 9, nullptr, &remote, 1), MNET_EINVAL);
  ASSERT_EQ(bind_channel(h, 1, 0), 0);
  ASSERT_EQ(mnet_start_send(h), 0);
  ASSERT_EQ(mnet_set_keepalive_addr(h, 1, nullptr, &remote, 1), 0);
  EXPECT_EQ(mnet_set_keepalive_addr(h, 1, nullptr, &remote, 1), MNET_EBUSY);
  // The first keep-alive goes out when it is switched on.
  std::vector<u8> got = peer.Receive(5000);
  ASSERT_EQ(got.size(), 12u);
  const u8 rtp[12] = {0x80, 106, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(got.data(), rtp, 12), 0);
  EXPECT_EQ(mnet_clear_keepalive_addr(h, 1), 0);
  EXPECT_EQ(mnet_clear_keepalive_addr(h, 8), MNET_EINVAL);
  // Set again after the clear.
  EXPECT_EQ(mnet_set_keepalive_addr(h, 1, nullptr, &remote, 1), 0);
  EXPECT_EQ(mnet_destroy_instance(h), 0);
}

// ---- many threads ----------------------------------------------------------------------------

TEST_F(MncoreHandle, EightThreadsCreateConfigureAndDestroyWhileFramesFlow) {
  // One steady pair carries frames over loopback the whole time.
  MNET_HANDLE rx = mnet_create_rt_instance(128, 106);
  MNET_HANDLE tx = mnet_create_rt_instance(106, 128);
  ASSERT_GT(rx, 0);
  ASSERT_GT(tx, 0);
  UdpSocket probe;
  const u16 rx_port = free_port();
  const u16 tx_port = free_port();
  mnet_netaddr_t to_rx = addr("127.0.0.1", rx_port);
  mnet_netaddr_t from_tx = addr("127.0.0.1", tx_port);
  ASSERT_EQ(bind_channel(rx, MNET_CHANNEL_RECV_RTP, rx_port, nullptr, &from_tx), 0);
  ASSERT_EQ(bind_channel(tx, MNET_CHANNEL_SEND_RTP, tx_port, &to_rx), 0);
  mnet_bw_cfg_t bw{1000000000u, 1000000000u, 1000000000u};
  ASSERT_EQ(mnet_set_send_bandwidth(tx, &bw), 0);
  std::atomic<int> frames_seen{0};
  ASSERT_EQ(mnet_set_recv_frame_cb(
                rx, [](mnet_frame_t*, void* ctx) { static_cast<std::atomic<int>*>(ctx)->fetch_add(1); },
                &frames_seen),
            0);
  ASSERT_EQ(mnet_start_recv(rx), 0);
  ASSERT_EQ(mnet_start_send(tx), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  const std::vector<mncore_stream_util::Bytes> stream = mncore_stream_util::MakeH264Stream(320, 240, 30, 10);
  ASSERT_FALSE(stream.empty()) << "x264 is needed";
  std::thread sender([&] {
    u32 ts = 0;
    size_t n = 0;
    while (!stop.load()) {
      const mncore_stream_util::Bytes& payload = stream[n++ % stream.size()];
      mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(payload.size()));
      if (f) {
        std::memcpy(f->data, payload.data(), payload.size());
        f->data_size = static_cast<u32>(payload.size());
        f->media_type = 106;
        f->capture_ts = ts += 3000;
        f->capture_ms = mnet_time_us() / 1000;
        f->key_frame = (payload[4] & 0x1F) == 7 ? 1 : 0;
        f->complete = 1;
        if (mnet_send_frame(tx, f) == 0) sent.fetch_add(1);
        mnet_put_frame(f);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::atomic<int> created{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; t++) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < 25; round++) {
        MNET_HANDLE h = (round + t) % 3 == 0 ? mnet_create_rt_instance(106, 106)
                        : (round + t) % 3 == 1 ? mnet_create_rt_instance(106, 128)
                                                 : mnet_create_live_instance(128, 106);
        if (h < 0) continue;
        created.fetch_add(1);
        mnet_set_netparam(h, MNET_CHANNEL_SEND_RTP, MNET_NETPARAM_UDP);
        mnet_netaddr_t local = addr("127.0.0.1", 0);
        mnet_netaddr_t remote = addr("127.0.0.1", probe.port);
        mnet_set_entry_addr(h, MNET_CHANNEL_SEND_RTP, &local, &remote, nullptr, 1, 0);
        mnet_start_send(h);
        mnet_reset_send(h);
        mnet_stop_recv(h);
        // Another thread's handle, which may be dying right now.
        mnet_start_send(h + 1);
        mnet_entry_t* other = mnet_get_entry(h - 1);
        if (other) mnet_put_entry(other);
        mnet_stop_send(h);
        mnet_clear_addr(h, MNET_CHANNEL_SEND_RTP);
        EXPECT_EQ(mnet_destroy_instance(h), 0);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  // Frames still arrive once the churn is over.
  const int before = frames_seen.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frames_seen.load() < before + 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop.store(true);
  sender.join();
  EXPECT_GT(created.load(), 150);
  EXPECT_GT(sent.load(), 0);
  EXPECT_GE(frames_seen.load(), before + 5);
  EXPECT_EQ(mnet_destroy_instance(tx), 0);
  EXPECT_EQ(mnet_destroy_instance(rx), 0);
}

}  // namespace mncore_handle_test
