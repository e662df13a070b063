// The receive and send tasks over real loopback sockets: the pools and
// their environment settings, the receive task's table commands, 600
// transports at once on descriptors past 1023 (a select set could not hold
// them), the multiplexing of one datagram to two entries as separate copies
// with hook point 1 dropping for one only, the "Rcv undefine" report, a
// pass's table order and its 10 datagrams a socket, the send task's entry
// table and its 10 ms passes, tasks without work asleep, and
// re-injection's edge ids.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "source/packetizer/mnet_packetizer.h"
#include "hook/mnet_hook.h"
#include "mntask_task_util.h"
#include "transport_test_util.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace mntask_tasks_test {

using mntask_task_util::BareEntry;
using mntask_task_util::WaitFor;

// The transport layer's receive pool is the library's when the library is
// up: a test that hands transports to a pool of its own takes the layer's
// hook-up away for its span and puts the library's back afterwards.
struct Detached {
  explicit Detached(recv_task_pool_t* own = nullptr) { mnet_recv_tasks_attach_transports(own); }
  ~Detached() {
    recv_task_pool_t* lib = mnet_recv_task_pool();
    mnet_recv_tasks_attach_transports(lib->tasks ? lib : nullptr);
  }
  Detached(const Detached&) = delete;
  Detached& operator=(const Detached&) = delete;
};

// A pool started for one test and stopped after it.
struct RecvPool {
  recv_task_pool_t pool{};
  s32 rc;
  RecvPool() { rc = mnet_init_recv_tasks(&pool); }
  ~RecvPool() { mnet_destory_recv_tasks(&pool); }
};

struct SendPool {
  send_task_pool_t pool{};
  s32 rc;
  SendPool() { rc = mnet_init_send_tasks(&pool); }
  ~SendPool() { mnet_destory_send_tasks(&pool); }
};

TEST(MntaskRecvTasks, TaskCountFromEnvironment) {
  struct Case {
    const char* value;  // null: unset
    u32 tasks;
  };
  const Case cases[] = {{nullptr, 4}, {"0", 1}, {"2", 2}, {"7", 7}};
  for (const Case& c : cases) {
    zurtest::ScopedEnv env;
    if (c.value)
      env.Set("MNET_RECV_TASK_NUM", c.value);
    else
      env.Unset("MNET_RECV_TASK_NUM");
    RecvPool p;
    ASSERT_EQ(p.rc, MNET_OK);
    ASSERT_EQ(p.pool.task_num, c.tasks) << (c.value ? c.value : "unset");
    EXPECT_EQ(p.pool.scheme, MNET_RECV_SCHEME_TRANSPORT);
    for (u32 i = 0; i < c.tasks; i++) {
      EXPECT_EQ(std::string(p.pool.tasks[i]->name), "recv_task_" + std::to_string(i));
      EXPECT_EQ(p.pool.tasks[i]->core, 0u);
      EXPECT_TRUE(mnet_recv_task_query(p.pool.tasks[i]));
    }
  }
}

TEST(MntaskRecvTasks, TransportNumberChoosesTask) {
  recv_task_pool_t four{};
  four.task_num = 4;
  EXPECT_EQ(mnet_recv_task_index(&four, 6), 2u);
  EXPECT_EQ(mnet_recv_task_index(&four, 4), 0u);
  EXPECT_EQ(mnet_recv_task_index(&four, 1023), 3u);
}

// Transports go to the tasks by their creation order, whatever their
// sockets' numbers: eight sockets whose numbers all leave the same rest
// by four (three other descriptors opened after each) still fill four
// tasks two by two.
TEST(MntaskRecvTasks, TransportsSpreadOverTheTasksInCreationOrder) {
  zurtest::ScopedEnv env({{"MNET_RECV_TASK_NUM", "4"}});
  transport_test_util::SharedPool shared;
  RecvPool p;
  ASSERT_EQ(p.rc, MNET_OK);
  Detached detached(&p.pool);
  std::vector<mnet_transport_t*> ts;
  std::vector<int> spacers;
  for (int i = 0; i < 8; i++) {
    trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0);
    mnet_transport_t* t = transport_create_instance(&o);
    ASSERT_FALSE(transport_is_err(t)) << i;
    ts.push_back(t);
    for (int k = 0; k < 3; k++) spacers.push_back(open("/dev/null", O_RDONLY));
  }
  int same_rest = 0;
  for (mnet_transport_t* t : ts) same_rest += (t->socket % 4) == (ts[0]->socket % 4);
  EXPECT_EQ(same_rest, 8) << "the sockets' numbers as the test meant them";
  for (u32 i = 0; i < p.pool.task_num; i++) {
    recv_task* task = p.pool.tasks[i];
    EXPECT_EQ(task->trans_num, 2) << "task " << i;
    for (s32 k = 0; k < task->trans_num; k++)
      EXPECT_EQ(mnet_recv_task_index(&p.pool, task->trans[k]->seq), i) << "task " << i;
  }
  for (u32 i = 1; i < ts.size(); i++) EXPECT_EQ(ts[i]->seq, ts[0]->seq + i) << "numbered in creation order";
  for (mnet_transport_t* t : ts) transport_put_instance(t);
  for (int fd : spacers) close(fd);
}

TEST(MntaskRecvTasks, TableCommands) {
  zurtest::ScopedEnv env({{"MNET_RECV_TASK_NUM", "1"}});
  transport_test_util::SharedPool shared;
  RecvPool p;
  ASSERT_EQ(p.rc, MNET_OK);
  Detached detached;
  trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0);
  mnet_transport_t* t = transport_create_instance(&o);
  ASSERT_FALSE(transport_is_err(t));
  zurtest::TempDir logdir("mntask_recv_table");
  mntask_task_util::Capture log(logdir.path());
  EXPECT_EQ(mnet_recv_add_entry(&p.pool, t), MNET_OK);
  EXPECT_EQ(mnet_recv_add_entry(&p.pool, t), MNET_EMISMATCH);
  // A second transport record on the same socket.
  mnet_transport_t twin = *t;
  EXPECT_EQ(mnet_recv_add_entry(&p.pool, &twin), MNET_EMISMATCH);
  EXPECT_NE(log.Take().find("already in select sets"), std::string::npos);
  EXPECT_EQ(p.pool.tasks[0]->trans_num, 1);
  EXPECT_EQ(mnet_recv_del_entry(&p.pool, &twin), MNET_ENOENT);
  EXPECT_EQ(mnet_recv_del_entry(&p.pool, t), MNET_OK);
  EXPECT_EQ(mnet_recv_del_entry(&p.pool, t), MNET_ENOENT);
  EXPECT_EQ(p.pool.tasks[0]->trans_num, 0);
  // Bad arguments.
  EXPECT_EQ(mnet_recv_add_entry(nullptr, t), MNET_EINVAL);
  EXPECT_EQ(mnet_recv_add_entry(&p.pool, nullptr), MNET_EINVAL);
  twin.socket = -1;
  EXPECT_EQ(mnet_recv_add_entry(&p.pool, &twin), MNET_EINVAL);
  twin.socket = t->socket;
  twin.port = 0;
  EXPECT_EQ(mnet_recv_add_entry(&p.pool, &twin), MNET_EINVAL);
  transport_put_instance(t);
}

// Counts datagrams per transport.
struct PerTransport {
  std::unique_ptr<std::atomic<int>[]> counts;
  explicit PerTransport(size_t n) : counts(new std::atomic<int>[n]) {
    for (size_t i = 0; i < n; i++) counts[i] = 0;
  }
};
struct Slot {
  PerTransport* all;
  size_t index;
  static s32 Cb(void* self, mnet_pkt_t*, s32) {
    auto* s = static_cast<Slot*>(self);
    s->all->counts[s->index]++;
    return MNET_OK;
  }
};

// A pass reads the ready sockets in the order of the task's table (the order
// they were added in, whatever order their datagrams came in), at most 10
// datagrams from each: a socket with a backlog leaves the others their turn.
TEST(MntaskRecvTasks, APassReadsTheReadySocketsInTableOrderTenDatagramsEach) {
  zurtest::ScopedEnv env({{"MNET_RECV_TASK_NUM", "1"}, {"MNET_NORMAL_PRIO_TASK", "1"}});
  transport_test_util::SharedPool shared;
  RecvPool p;
  ASSERT_EQ(p.rc, MNET_OK);
  Detached detached(&p.pool);
  // H holds the task in its callback while A, B and C are sent to; the
  // callbacks write down who was read, in order.
  struct Reads {
    std::mutex mutex;
    std::string order;
    std::atomic<bool> entered{false};
    std::atomic<bool> sent{false};
  } reads;
  struct Named {
    Reads* reads;
    char name;
    static s32 Cb(void* self, mnet_pkt_t*, s32) {
      auto* n = static_cast<Named*>(self);
      if (n->name == 'H') {
        n->reads->entered.store(true, std::memory_order_release);
        while (!n->reads->sent.load(std::memory_order_acquire)) std::this_thread::yield();
        return MNET_OK;
      }
      std::lock_guard<std::mutex> lock(n->reads->mutex);
      n->reads->order += n->name;
      return MNET_OK;
    }
  };
  Named names[] = {{&reads, 'H'}, {&reads, 'A'}, {&reads, 'B'}, {&reads, 'C'}};
  std::vector<mnet_transport_t*> ts;
  for (Named& n : names) {
    trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0, 65536);
    mnet_transport_t* t = transport_create_instance(&o);
    ASSERT_FALSE(transport_is_err(t)) << n.name;
    transport_set_recvto_cb(t, Named::Cb, &n);
    ts.push_back(t);
  }
  ASSERT_EQ(p.pool.tasks[0]->trans_num, 4);
  transport_test_util::Peer peer;
  const std::vector<u8> pkt = mntask_task_util::Rtp(1, 100);
  ASSERT_TRUE(peer.SendTo(ts[0]->opt_head.local_addr, pkt));
  ASSERT_TRUE(WaitFor([&] { return reads.entered.load(); }));
  // Ready in the order A, C, B; A with a backlog of 25.
  for (int i = 0; i < 25; i++) ASSERT_TRUE(peer.SendTo(ts[1]->opt_head.local_addr, pkt));
  ASSERT_TRUE(peer.SendTo(ts[3]->opt_head.local_addr, pkt));
  ASSERT_TRUE(peer.SendTo(ts[2]->opt_head.local_addr, pkt));
  reads.sent.store(true, std::memory_order_release);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(reads.mutex);
    return reads.order.size() == 27;
  }));
  {
    std::lock_guard<std::mutex> lock(reads.mutex);
    EXPECT_EQ(reads.order, std::string(10, 'A') + "BC" + std::string(15, 'A'));
    reads.order.clear();
  }
  // B leaves the table, C moves up to its place; sent to C, then A.
  transport_put_instance(ts[2]);
  ts.erase(ts.begin() + 2);
  ASSERT_EQ(p.pool.tasks[0]->trans_num, 3);
  reads.entered.store(false);
  reads.sent.store(false);
  ASSERT_TRUE(peer.SendTo(ts[0]->opt_head.local_addr, pkt));
  ASSERT_TRUE(WaitFor([&] { return reads.entered.load(); }));
  ASSERT_TRUE(peer.SendTo(ts[2]->opt_head.local_addr, pkt));
  ASSERT_TRUE(peer.SendTo(ts[1]->opt_head.local_addr, pkt));
  reads.sent.store(true, std::memory_order_release);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(reads.mutex);
    return reads.order.size() == 2;
  }));
  {
    std::lock_guard<std::mutex> lock(reads.mutex);
    EXPECT_EQ(reads.order, "AC");
  }
  for (mnet_transport_t* t : ts) transport_put_instance(t);
}

// A task that finds sockets ready when it comes back to its wait (more of
// them than one wait returns, datagrams that came while it was busy) reads
// them in passes back to back.
TEST(MntaskRecvTasks, MoreReadySocketsThanOneWaitReturnsAreReadInPassesBackToBack) {
  constexpr int kSockets = 100;  // more than one wait returns
  zurtest::ScopedEnv env({{"MNET_RECV_TASK_NUM", "1"}, {"MNET_NORMAL_PRIO_TASK", "1"}});
  transport_test_util::SharedPool shared;
  RecvPool p;
  ASSERT_EQ(p.rc, MNET_OK);
  Detached detached(&p.pool);
  PerTransport counts(kSockets);
  // The callbacks hold the task until every datagram is sent.
  std::atomic<bool> sent{false};
  struct Held {
    Slot slot;
    std::atomic<bool>* sent;
    static s32 Cb(void* self, mnet_pkt_t* pkt, s32 arg) {
      auto* h = static_cast<Held*>(self);
      while (!h->sent->load(std::memory_order_acquire)) std::this_thread::yield();
      return Slot::Cb(&h->slot, pkt, arg);
    }
  };
  std::vector<std::unique_ptr<Held>> held;
  std::vector<mnet_transport_t*> ts;
  for (int i = 0; i < kSockets; i++) {
    trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0, 65536);
    mnet_transport_t* t = transport_create_instance(&o);
    ASSERT_FALSE(transport_is_err(t)) << i;
    held.push_back(std::make_unique<Held>(Held{Slot{&counts, static_cast<size_t>(i)}, &sent}));
    transport_set_recvto_cb(t, Held::Cb, held.back().get());
    ts.push_back(t);
  }
  recv_task* task = p.pool.tasks[0];
  ASSERT_EQ(task->trans_num, kSockets);
  transport_test_util::Peer peer;
  const std::vector<u8> pkt = mntask_task_util::Rtp(1, 100);
  const u64 passes = std::atomic_ref<u64>(task->passes).load();
  for (mnet_transport_t* t : ts) ASSERT_TRUE(peer.SendTo(t->opt_head.local_addr, pkt));
  sent.store(true, std::memory_order_release);
  ASSERT_TRUE(WaitFor([&] {
    for (int i = 0; i < kSockets; i++)
      if (counts.counts[i].load() != 1) return false;
    return true;
  }));
  EXPECT_GE(std::atomic_ref<u64>(task->passes).load() - passes, 2u) << "one wait returned every socket";
  for (mnet_transport_t* t : ts) transport_put_instance(t);
}

TEST(MntaskRecvTasks, SixHundredTransportsPastDescriptor1023) {
  constexpr size_t kTransports = 600;
  constexpr int kPerTransport = 5;
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  ASSERT_GE(lim.rlim_cur, 3000u) << "the test needs 3000 descriptors";
  // Push every socket of the test above descriptor 1023.
  std::vector<int> filler;
  for (int fd = open("/dev/null", O_RDONLY); fd >= 0 && fd < 1100; fd = open("/dev/null", O_RDONLY))
    filler.push_back(fd);
  zurtest::ScopedEnv env({{"MNET_RECV_TASK_NUM", "4"}});
  transport_test_util::SharedPool shared;
  // Every transport's multiplexer holds one packet of the shared pool.
  ASSERT_EQ(mnet_pkt_pool_grow(&mnet_shared_pkt_pool, static_cast<s32>(kTransports) + 64), MNET_OK);
  RecvPool p;
  ASSERT_EQ(p.rc, MNET_OK);
  Detached detached(&p.pool);
  PerTransport counts(kTransports);
  std::vector<Slot> slots(kTransports);
  std::vector<mnet_transport_t*> ts;
  for (size_t i = 0; i < kTransports; i++) {
    trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0, 65536);
    mnet_transport_t* t = transport_create_instance(&o);
    ASSERT_FALSE(transport_is_err(t)) << i;
    EXPECT_GT(t->socket, 1023);
    slots[i] = {&counts, i};
    transport_set_recvto_cb(t, Slot::Cb, &slots[i]);
    ts.push_back(t);
  }
  s32 held = 0;
  for (u32 i = 0; i < p.pool.task_num; i++) {
    held += p.pool.tasks[i]->trans_num;
    EXPECT_GT(p.pool.tasks[i]->trans_num, 100) << "consecutive sockets spread over the tasks";
  }
  EXPECT_EQ(held, static_cast<s32>(kTransports));
  transport_test_util::Peer peer;
  const std::vector<u8> pkt = mntask_task_util::Rtp(1, 100);
  for (int round = 0; round < kPerTransport; round++)
    for (mnet_transport_t* t : ts) {
      const mnet_netaddr_t to = transport_test_util::Addr("127.0.0.1", static_cast<u16>(t->port));
      ASSERT_TRUE(peer.SendTo(to, pkt));
    }
  EXPECT_TRUE(WaitFor([&] {
    for (size_t i = 0; i < kTransports; i++)
      if (counts.counts[i].load() < kPerTransport) return false;
    return true;
  }));
  for (size_t i = 0; i < kTransports; i++) EXPECT_EQ(counts.counts[i].load(), kPerTransport) << i;
  for (mnet_transport_t* t : ts) transport_put_instance(t);
  for (u32 i = 0; i < p.pool.task_num; i++) EXPECT_EQ(p.pool.tasks[i]->trans_num, 0);
  for (int fd : filler) close(fd);
}

class MntaskMultiplex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mnet_init_transport(), 0);
    trans_create_option_t o = transport_test_util::Option("127.0.0.1", 0);
    t_ = transport_create_instance(&o);
    ASSERT_FALSE(transport_is_err(t_));
    transport_set_recvto_cb(t_, mnet_netadapter_recv, t_);
    ASSERT_EQ(mnet_recv_add_entry(&pool_.pool, t_), MNET_OK);
  }
  void TearDown() override {
    if (t_) {
      mnet_recv_del_entry(&pool_.pool, t_);
      transport_put_instance(t_);
    }
  }
  transport_test_util::SharedPool shared_;
  zurtest::ScopedEnv env_{{"MNET_RECV_TASK_NUM", "1"}};
  RecvPool pool_;
  Detached detached_;
  mnet_transport_t* t_ = nullptr;
  transport_test_util::Peer peer_;
};

TEST_F(MntaskMultiplex, OneDatagramTwoEntriesSeparateCopies) {
  BareEntry receiver(3), sender(4, true);
  ASSERT_EQ(transport_add_channel(t_, receiver.recv_rtcp(), &peer_.addr()), MNET_OK);
  ASSERT_EQ(transport_add_channel(t_, sender.send_rtcp(), &peer_.addr()), MNET_OK);
  const mnet_netaddr_t to = transport_test_util::Addr("127.0.0.1", static_cast<u16>(t_->port));
  const std::vector<u8> rr = mntask_task_util::Rtcp();
  ASSERT_TRUE(peer_.SendTo(to, rr));
  ASSERT_TRUE(WaitFor([&] { return receiver.taken.count == 1 && sender.taken.count == 1; }));
  EXPECT_EQ(receiver.taken.bytes[0], rr);
  EXPECT_EQ(sender.taken.bytes[0], rr);
  EXPECT_NE(receiver.taken.where[0], sender.taken.where[0]) << "each entry gets its own copy";

  // Dropping every packet at point 1 of the receiver leaves the sender's.
  mnet_hook_ext_t* drop = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  drop->hook_id = MNET_HOOK_RECV_TRANSPORT;
  drop->span = 1;
  ASSERT_TRUE(hook_register_func(receiver.entry(), hook_discard, drop));
  for (int i = 0; i < 3; i++) ASSERT_TRUE(peer_.SendTo(to, rr));
  ASSERT_TRUE(WaitFor([&] { return sender.taken.count == 4; }));
  EXPECT_EQ(receiver.taken.count.load(), 1);
  EXPECT_EQ(drop->drop_counter, 3u);
  transport_del_channel(t_, receiver.recv_rtcp(), &peer_.addr());
  transport_del_channel(t_, sender.send_rtcp(), &peer_.addr());
}

TEST_F(MntaskMultiplex, UnknownSourceIsReportedAsRtpOrRtcp) {
  BareEntry receiver(5);
  ASSERT_EQ(transport_add_channel(t_, receiver.recv_rtp(), &peer_.addr()), MNET_OK);
  transport_test_util::Peer stranger;
  const mnet_netaddr_t to = transport_test_util::Addr("127.0.0.1", static_cast<u16>(t_->port));
  struct Case {
    std::vector<u8> bytes;
    const char* kind;
  };
  const Case cases[] = {{mntask_task_util::Rtcp(), "Rcv undefine rtcp packet: lip=127.0.0.1"},
                        {mntask_task_util::Rtp(9), "Rcv undefine rtp packet: lip=127.0.0.1"}};
  for (const Case& c : cases) {
    zurtest::TempDir logdir("mntask_undefined");
    mntask_task_util::Capture log(logdir.path());
    ASSERT_TRUE(stranger.SendTo(to, c.bytes));
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
      text += log.Take();
      return text.find("Rcv undefine") != std::string::npos;
    }));
    EXPECT_NE(text.find(c.kind), std::string::npos) << text;
    EXPECT_NE(text.find("rport=" + std::to_string(mnet_netaddr_port(&stranger.addr()))), std::string::npos) << text;
  }
  EXPECT_EQ(receiver.taken.count.load(), 0);
  transport_del_channel(t_, receiver.recv_rtp(), &peer_.addr());
}

TEST(MntaskMultiplexArgs, BadArguments) {
  mnet_pkt_t pkt{};
  EXPECT_EQ(mnet_multiplex_recv(nullptr, &pkt, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_nadp_recv_cb(nullptr, &pkt, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_packetizer_recv_cb(nullptr, &pkt, 0), MNET_EINVAL);
  const u8 kinds[][2] = {{0x80, 192}, {0x80, 195}, {0x80, 200}, {0x80, 207}};
  for (const auto& k : kinds) EXPECT_TRUE(mnet_pkt_data_is_rtcp(k, 2));
  const u8 rtp[] = {0x80, 96};
  const u8 sdes_end[] = {0x80, 208};
  EXPECT_FALSE(mnet_pkt_data_is_rtcp(rtp, 2));
  EXPECT_FALSE(mnet_pkt_data_is_rtcp(sdes_end, 2));
  EXPECT_FALSE(mnet_pkt_data_is_rtcp(rtp, 1));
}

// ---- send tasks ---------------------------------------------------------------------

std::atomic<int> g_served[8];
s32 CountServed(mnet_entry_t* e) {
  g_served[e->handle % 8]++;
  return 1;
}

TEST(MntaskSendTasks, EntryTableAndPasses) {
  zurtest::ScopedEnv env({{"MNET_NORMAL_PRIO_TASK", "1"}}, {"MNET_SEND_TASK_NUM"});
  for (auto& c : g_served) c = 0;
  mnet_set_send_timers_fn(CountServed);
  {
    SendPool p;
    ASSERT_EQ(p.rc, MNET_OK);
    ASSERT_EQ(p.pool.task_num, 4u);
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(std::string(p.pool.tasks[i]->name), "send_task_" + std::to_string(i));
    BareEntry seven(7);
    EXPECT_EQ(mnet_send_add_entry(&p.pool, seven.entry()), MNET_OK);
    EXPECT_EQ(p.pool.tasks[3]->entry_num, 1) << "handle 7 goes to send task 3 of four";
    EXPECT_EQ(mnet_send_add_entry(&p.pool, seven.entry()), MNET_EMISMATCH);
    EXPECT_EQ(p.pool.tasks[3]->entry_num, 1);
    EXPECT_EQ(seven.entry()->in_send_task, 1u);
    EXPECT_EQ(seven.entry()->ref, 2) << "the task holds exactly one reference";
    // Served on every pass: at least 20 passes of 10 ms within the bound.
    EXPECT_TRUE(WaitFor([] { return g_served[7].load() >= 20; }));
    EXPECT_EQ(mnet_send_del_entry(&p.pool, seven.entry()), MNET_OK);
    EXPECT_EQ(mnet_send_del_entry(&p.pool, seven.entry()), MNET_ENOENT);
    EXPECT_EQ(p.pool.tasks[3]->entry_num, 0);
    EXPECT_EQ(seven.entry()->in_send_task, 0u);
    EXPECT_EQ(seven.entry()->ref, 1);
    // Handle 3 shares task 3 and keeps it passing.
    BareEntry three(3);
    ASSERT_EQ(mnet_send_add_entry(&p.pool, three.entry()), MNET_OK);
    const int after = g_served[7].load();
    const int three_before = g_served[3].load();
    EXPECT_TRUE(WaitFor([&] { return g_served[3].load() > three_before + 3; }));
    EXPECT_EQ(g_served[7].load(), after) << "a removed entry is not served";
    EXPECT_EQ(mnet_send_del_entry(&p.pool, three.entry()), MNET_OK);
    EXPECT_EQ(mnet_send_add_entry(nullptr, seven.entry()), MNET_EINVAL);
    EXPECT_EQ(mnet_send_add_entry(&p.pool, nullptr), MNET_EINVAL);
  }
  mnet_set_send_timers_fn(nullptr);
}

// Tasks without work sleep: while one send task serves its entry twenty
// times (ten milliseconds apart: the clock of this test), the receive tasks
// (no sockets) and the send tasks without entries make no pass at all. A
// command still wakes each at once, and a send task whose last entry goes
// stops passing.
TEST(MntaskIdleTasks, SleepUntilWorkOrACommand) {
  zurtest::ScopedEnv env({{"MNET_NORMAL_PRIO_TASK", "1"}, {"MNET_RECV_TASK_NUM", "4"}, {"MNET_SEND_TASK_NUM", "4"}});
  for (auto& c : g_served) c = 0;
  mnet_set_send_timers_fn(CountServed);
  {
    RecvPool recv;
    SendPool send;
    ASSERT_EQ(recv.rc, MNET_OK);
    ASSERT_EQ(send.rc, MNET_OK);
    BareEntry clock(1), leaving(2);
    ASSERT_EQ(mnet_send_add_entry(&send.pool, clock.entry()), MNET_OK);
    ASSERT_EQ(mnet_send_add_entry(&send.pool, leaving.entry()), MNET_OK);
    ASSERT_EQ(mnet_send_del_entry(&send.pool, leaving.entry()), MNET_OK);
    auto passes = [](auto* task) { return std::atomic_ref<u64>(task->passes).load(); };
    std::vector<u64> recv_before, send_before;
    for (u32 i = 0; i < 4; i++) recv_before.push_back(passes(recv.pool.tasks[i]));
    for (u32 i = 0; i < 4; i++) send_before.push_back(passes(send.pool.tasks[i]));
    // A pass counts itself when it wakes and serves its entries at its end, so
    // the pass under way when the counters were read may hold one of the
    // twenty serves: wait for both counts, each of which the clock task moves.
    const int served = g_served[1].load();
    ASSERT_TRUE(WaitFor([&] {
      return g_served[1].load() >= served + 20 && passes(send.pool.tasks[1]) >= send_before[1] + 20;
    }));
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(passes(recv.pool.tasks[i]), recv_before[i]) << "receive task " << i;
    for (u32 i : {0u, 2u, 3u}) EXPECT_EQ(passes(send.pool.tasks[i]), send_before[i]) << "send task " << i;
    for (u32 i = 0; i < 4; i++) {
      EXPECT_TRUE(mnet_recv_task_query(recv.pool.tasks[i]));
      EXPECT_EQ(passes(recv.pool.tasks[i]), recv_before[i] + 1) << "a command wakes receive task " << i;
      EXPECT_TRUE(mnet_send_task_query(send.pool.tasks[i]));
    }
    EXPECT_EQ(mnet_send_del_entry(&send.pool, clock.entry()), MNET_OK);
  }
  mnet_set_send_timers_fn(nullptr);
}

TEST(MntaskSendTasks, NormalPriorityWritesNoWarning) {
  zurtest::ScopedEnv env({{"MNET_NORMAL_PRIO_TASK", "1"}, {"MNET_SEND_TASK_NUM", "0"}});
  zurtest::TempDir logdir("mntask_send_prio");
  mntask_task_util::Capture log(logdir.path());
  SendPool p;
  ASSERT_EQ(p.rc, MNET_OK);
  EXPECT_EQ(p.pool.task_num, 1u);
  EXPECT_EQ(log.Take().find("prority failed"), std::string::npos);
}

TEST(MntaskHookSend, EdgeIds) {
  BareEntry e(9);
  mnet_pkt_t pkt{};
  EXPECT_EQ(mnet_hook_send(4, e.entry(), &pkt, 0), MNET_OK);
  EXPECT_EQ(mnet_hook_send(9, e.entry(), &pkt, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_hook_send(0, e.entry(), &pkt, 0), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_hook_send(1, nullptr, &pkt, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_hook_send(1, e.entry(), nullptr, 0), MNET_EINVAL);
  EXPECT_EQ(pkt.injected_at, 0u);
}

}  // namespace mntask_tasks_test

namespace mntask_tasks_test {

// Many receive handles of the library at once, every socket past
// descriptor 1023: each handle's receive adapter counts what the receive
// tasks handed it.
TEST(MntaskRecvHandles, ManyHandlesPastDescriptor1023) {
  constexpr int kHandles = 300;
  constexpr int kPerHandle = 4;
  zurtest::ScopedEnv env({{"MNET_NORMAL_PRIO_TASK", "1"}});
  zurtest::TempDir dir("mntask_handles");
  mnet_set_log_dir(dir.path().c_str());
  ASSERT_EQ(mnet_init(), MNET_OK);
  // Every transport's multiplexer holds one packet of the shared pool.
  ASSERT_EQ(mnet_pkt_pool_grow(&mnet_shared_pkt_pool, 2 * kHandles + 64), MNET_OK);
  std::vector<int> filler;
  for (int fd = open("/dev/null", O_RDONLY); fd >= 0 && fd < 1100; fd = open("/dev/null", O_RDONLY))
    filler.push_back(fd);
  transport_test_util::Peer peer;
  mnet_netaddr_t remote = peer.addr();
  std::vector<MNET_HANDLE> hs;
  std::vector<mnet_netaddr_t> to;
  for (int i = 0; i < kHandles; i++) {
    const MNET_HANDLE h = mnet_create_rt_instance(MNET_PTYPE_NONE, 106);
    ASSERT_GT(h, 0) << i;
    hs.push_back(h);
    for (s32 type : {MNET_CHANNEL_RECV_RTP, MNET_CHANNEL_RECV_RTCP}) {
      ASSERT_EQ(mnet_set_netparam(h, type, MNET_NETPARAM_UDP), MNET_OK);
      mnet_netaddr_t local = transport_test_util::Addr("127.0.0.1", 0);
      ASSERT_EQ(mnet_set_entry_addr(h, type, &local, nullptr, &remote, 0, 1), MNET_OK) << i;
    }
    ASSERT_EQ(mnet_start_recv(h), MNET_OK);
    mnet_entry_t* e = mnet_get_entry(h);
    ASSERT_NE(e, nullptr);
    mnet_transport_t* t = e->recv_channels[0].transport;
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->socket, 1023);
    to.push_back(transport_test_util::Addr("127.0.0.1", static_cast<u16>(t->port)));
    mnet_put_entry(e);
  }
  s32 held = 0;
  recv_task_pool_t* pool = mnet_recv_task_pool();
  for (u32 i = 0; i < pool->task_num; i++) held += pool->tasks[i]->trans_num;
  EXPECT_GE(held, 2 * kHandles);
  for (int k = 0; k < kPerHandle; k++)
    for (int i = 0; i < kHandles; i++) {
      std::vector<u8> p = mntask_task_util::Rtp(static_cast<u16>(1 + k), 200);
      p[1] = 106;
      p[8] = static_cast<u8>(i);  // an SSRC of each handle's own
      ASSERT_TRUE(peer.SendTo(to[i], p));
    }
  // What each entry's receive adapter took from the receive task.
  auto received = [&](MNET_HANDLE h) {
    mnet_entry_t* e = mnet_get_entry(h);
    if (!e) return -1;
    netmodules_statis_t d{};
    nadp_get_recv_statis(e->recv_channels[0].base.nadp, &d);
    mnet_put_entry(e);
    return static_cast<int>(d.count);
  };
  EXPECT_TRUE(WaitFor([&] {
    for (MNET_HANDLE h : hs)
      if (received(h) < kPerHandle) return false;
    return true;
  }));
  for (MNET_HANDLE h : hs) EXPECT_EQ(received(h), kPerHandle) << h;
  for (MNET_HANDLE h : hs) EXPECT_EQ(mnet_destroy_instance(h), MNET_OK);
  for (int fd : filler) close(fd);
}

}  // namespace mntask_tasks_test

namespace mntask_tasks_test {

TEST(MntaskVerifyCsum, LoggedAndNeverWithheld) {
  BareEntry e(23);
  e.entry()->verify_data = 1;
  e.entry()->log_mask = MNET_LOG_DEFAULT_MASK;
  zurtest::TempDir logdir("mntask_csum");
  mntask_task_util::Capture log(logdir.path());
  std::vector<u8> data = {0, 0, 0, 1, 0x65, 1, 2, 3};
  mnet_frame_t f{};
  f.media_type = 106;
  f.complete = 1;
  f.data = data.data();
  f.data_size = static_cast<u32>(data.size());
  f.capture_ts = 90000;
  const u16 good = mnet_crc16(data.data(), f.data_size);
  struct Case {
    u32 pt, checked, present, complete;
    u16 sum;
    const char* line;  // null: nothing logged
  };
  const Case cases[] = {
      {106, 0, 0, 1, 0, "Frame csum error: invalid csum, ts 90000"},
      {106, 1, 1, 1, static_cast<u16>(good ^ 1), "Frame csum error: unmatched csum, expected "},
      {106, 1, 1, 1, good, nullptr},
      {106, 1, 0, 1, 0, "Frame csum error: no csum, ts 90000"},
      {106, 1, 0, 0, 0, nullptr},  // incomplete video: not checked further
      {0, 1, 0, 1, 0, nullptr},    // audio: never beyond the checked field
      {0, 0, 0, 1, 0, "Frame csum error: invalid csum"},
  };
  for (const Case& c : cases) {
    f.media_type = c.pt;
    f.checksum_checked = c.checked;
    f.checksum_present = c.present;
    f.complete = c.complete;
    f.checksum = c.sum;
    EXPECT_EQ(mnet_verify_csum(e.entry(), &f), MNET_OK);
    const std::string text = log.Take();
    if (c.line)
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("csum"), std::string::npos) << text;
  }
  // The unmatched line carries both values.
  f.media_type = 106;
  f.checksum_present = f.checksum_checked = f.complete = 1;
  f.checksum = 7;
  mnet_verify_csum(e.entry(), &f);
  EXPECT_NE(log.Take().find("expected 7 actual " + std::to_string(good) + " ts 90000"), std::string::npos);
  e.entry()->verify_data = 0;
  f.checksum_checked = 0;
  mnet_verify_csum(e.entry(), &f);
  EXPECT_EQ(log.Take().find("csum"), std::string::npos) << "switched off";
}

}  // namespace mntask_tasks_test
