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
#include "testing/e2e_pair.h"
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

// A registration of hold_first at hook point 1 (the node owns it).
void* hold_hook_ext() {
  auto* ext = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  ext->hook_id = MNET_HOOK_RECV_TRANSPORT;
  return ext;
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
  // The receive entry's RTCP channel and the send entry's on one port the
  // kernel picked, both taking RTCP from the peer (the second shares the
  // first one's transport).
  const MNET_HANDLE rx = mnet_create_rt_instance(MNET_PTYPE_NONE, 106);
  const MNET_HANDLE tx = mnet_create_rt_instance(106, MNET_PTYPE_NONE);
  ASSERT_GT(rx, 0);
  ASSERT_GT(tx, 0);
  const u16 port = testing_e2e_pair::free_port();
  mnet_netaddr_t local = transport_test_util::Addr("127.0.0.1", port);
  ASSERT_EQ(mnet_set_netparam(rx, MNET_CHANNEL_RECV_RTCP, MNET_NETPARAM_UDP), MNET_OK);
  ASSERT_EQ(mnet_set_entry_addr(rx, MNET_CHANNEL_RECV_RTCP, &local, nullptr, &remote, 0, 1), MNET_OK);
  ASSERT_EQ(mnet_set_netparam(tx, MNET_CHANNEL_SEND_RTCP, MNET_NETPARAM_UDP), MNET_OK);
  ASSERT_EQ(mnet_set_entry_addr(tx, MNET_CHANNEL_SEND_RTCP, &local, &remote, &remote, 1, 1), MNET_OK);
  ASSERT_EQ(mnet_start_recv(rx), MNET_OK);
  mnet_entry_t* rx_entry = mnet_get_entry(rx);
  ASSERT_NE(rx_entry, nullptr);
  for (MNET_HANDLE h : {rx, tx}) {
    mnet_entry_t* e = mnet_get_entry(h);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(hook_register_func(e, hold_first, hold_hook_ext()));
    mnet_put_entry(e);
  }

  const mnet_netaddr_t to = transport_test_util::Addr("127.0.0.1", port);
  const std::vector<u8> rr = mntask_task_util::Rtcp();
  ASSERT_TRUE(peer.SendTo(to, rr));
  ASSERT_TRUE(WaitFor([&] { return latch.held.load() != nullptr; })) << "the datagram reached neither entry";
  // The entry held at point 1 came first in the pass; the other one comes
  // after it and is destroyed meanwhile.
  const bool rx_first = rx_entry == latch.held.load();
  mnet_put_entry(rx_entry);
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
