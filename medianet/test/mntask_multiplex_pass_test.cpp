// One RTCP datagram for a receive entry and a send entry that share a local
// port: the receive task's pass over the datagram's channels runs each
// entry's receive chain in turn. The first chain is held at hook point 1
// (a hook that waits on a latch) while the other entry's handle is
// destroyed; the pass then goes on to that entry, which must still be
// there, and the task serves the next datagram.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "hook/mnet_hook.h"
#include "mnet_library_fixture.h"
#include "mntask_task_util.h"
#include "transport_test_util.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace mntask_multiplex_pass_test {

using mntask_task_util::WaitFor;

// The first entry whose chain reaches hook point 1 waits there until the
// latch opens (at most 20 s); every call is counted per entry.
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<mnet_entry_t*> held{nullptr};
  std::atomic<int> calls_held{0};
  std::atomic<int> calls_other{0};

  void Open() {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
};
Latch* g_latch = nullptr;

s32 hold_first(mnet_entry_t* e, void*, void*) {
  Latch* l = g_latch;
  if (!l) return MNET_OK;
  mnet_entry_t* none = nullptr;
  if (l->held.compare_exchange_strong(none, e)) {
    std::unique_lock<std::mutex> lk(l->m);
    l->cv.wait_for(lk, std::chrono::seconds(20), [l] { return l->open; });
  }
  (l->held.load() == e ? l->calls_held : l->calls_other)++;
  return MNET_OK;
}

void add_hold_hook(MNET_HANDLE h) {
  mnet_entry_t* e = mnet_get_entry(h);
  ASSERT_NE(e, nullptr);
  auto* ext = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  ext->hook_id = MNET_HOOK_RECV_TRANSPORT;
  EXPECT_TRUE(hook_register_func(e, hold_first, ext));
  mnet_put_entry(e);
}

// The local port of a channel's transport.
u16 channel_port(MNET_HANDLE h, s32 type) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (!e) return 0;
  mnet_entry_rdlock(e);
  mnet_core_channel_t* ch = mnet_get_netchannel(e, type);
  const u16 port = ch && ch->transport ? static_cast<u16>(ch->transport->port) : 0;
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return port;
}

TEST(MntaskMultiplexPass, EntryDestroyedWhileAnotherEntrysChainRunsStaysUntilThePassEnds) {
  mnettest::LibraryRestore restore;
  zurtest::ScopedEnv env({{"MNET_NORMAL_PRIO_TASK", "1"}});
  zurtest::TempDir dir("mntask_multiplex_pass");
  mnet_set_log_dir(dir.path().c_str());
  ASSERT_EQ(mnet_init(), MNET_OK);
  Latch latch;
  g_latch = &latch;

  transport_test_util::Peer peer;
  mnet_netaddr_t remote = peer.addr();
  // The receive entry's RTCP channel on a port the kernel picks, the send
  // entry's on the same port, both taking RTCP from the peer.
  const MNET_HANDLE rx = mnet_create_rt_instance(MNET_PTYPE_NONE, 106);
  const MNET_HANDLE tx = mnet_create_rt_instance(106, MNET_PTYPE_NONE);
  ASSERT_GT(rx, 0);
  ASSERT_GT(tx, 0);
  ASSERT_EQ(mnet_set_netparam(rx, MNET_CHANNEL_RECV_RTCP, MNET_NETPARAM_UDP), MNET_OK);
  mnet_netaddr_t local = transport_test_util::Addr("127.0.0.1", 0);
  ASSERT_EQ(mnet_set_entry_addr(rx, MNET_CHANNEL_RECV_RTCP, &local, nullptr, &remote, 0, 1), MNET_OK);
  const u16 port = channel_port(rx, MNET_CHANNEL_RECV_RTCP);
  ASSERT_NE(port, 0);
  ASSERT_EQ(mnet_set_netparam(tx, MNET_CHANNEL_SEND_RTCP, MNET_NETPARAM_UDP), MNET_OK);
  local = transport_test_util::Addr("127.0.0.1", port);
  ASSERT_EQ(mnet_set_entry_addr(tx, MNET_CHANNEL_SEND_RTCP, &local, &remote, &remote, 1, 1), MNET_OK);
  ASSERT_EQ(channel_port(tx, MNET_CHANNEL_SEND_RTCP), port) << "one port for both entries";
  ASSERT_EQ(mnet_start_recv(rx), MNET_OK);
  add_hold_hook(rx);
  add_hold_hook(tx);

  const mnet_netaddr_t to = transport_test_util::Addr("127.0.0.1", port);
  const std::vector<u8> rr = mntask_task_util::Rtcp();
  ASSERT_TRUE(peer.SendTo(to, rr));
  ASSERT_TRUE(WaitFor([&] { return latch.held.load() != nullptr; })) << "the datagram reached neither entry";
  // The entry held at point 1 came first in the pass; the other one comes
  // after it and is destroyed meanwhile.
  mnet_entry_t* first = mnet_get_entry(rx);
  const bool rx_first = first == latch.held.load();
  mnet_put_entry(first);
  const MNET_HANDLE gone = rx_first ? tx : rx;
  const MNET_HANDLE kept = rx_first ? rx : tx;
  EXPECT_EQ(mnet_destroy_instance(gone), MNET_OK);
  latch.Open();

  // The task finished the pass and serves the next datagram.
  ASSERT_TRUE(peer.SendTo(to, rr));
  EXPECT_TRUE(WaitFor([&] { return latch.calls_held.load() >= 2; })) << "the receive task did not go on";
  EXPECT_EQ(latch.calls_other.load(), 0) << "the destroyed entry's hooks went with its handle";
  EXPECT_EQ(mnet_destroy_instance(kept), MNET_OK);
  g_latch = nullptr;
}

}  // namespace mntask_multiplex_pass_test
