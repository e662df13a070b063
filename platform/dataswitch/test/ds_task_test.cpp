// The instance task's loop: it polls descriptors numbered above 1024, reads
// the inter-instance socket, follows groups that come and go, and runs the
// audio-mute pass every 5 ms of platform time while there are audio-mute
// timers.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zur/clock.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_task_test {

// The tasks read the log mask while they run: it changes atomically.
void SetLogMask(uint32_t mask) { __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED); }

using dskit::Bytes;
using dskit::UdpPeer;

TDSNetAddr TaskEp(const sockaddr_storage& addr) {
  TDSNetAddr ep{};
  ep.addr = addr;
  ep.ifindex = -1;
  return ep;
}

// Descriptors held open for the test, so that everything opened after them
// is numbered above 1024 (select's fd_set ends at 1023).
class ManyFds {
 public:
  explicit ManyFds(size_t n) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < n + 256) {
      lim.rlim_cur = n + 256;
      if (lim.rlim_max < lim.rlim_cur) lim.rlim_max = lim.rlim_cur;
      setrlimit(RLIMIT_NOFILE, &lim);
    }
    for (size_t i = 0; i < n; ++i) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      fds_.push_back(fd);
    }
  }
  ~ManyFds() {
    for (int fd : fds_) close(fd);
  }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

TEST(DsTask, DescriptorsAbove1024AreServed) {
  ManyFds held(1100);
  ASSERT_EQ(held.size(), 1100u);
  SetLogMask(2);
  dskit::PrintLog print;
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  const CSockSwitch& inst = DsInstances()[ds - 1];
  EXPECT_GT(inst.chanTask, 1024);
  EXPECT_GT(inst.interSock, 1024);

  UdpPeer from, to;
  ASSERT_TRUE(from.ok() && to.ok());
  const sockaddr_storage local = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t grp = dsCreateRtpSwitch(ds, &local, 0);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  int32_t sock = -1;
  for (const TDSRcvGrp& g : inst.grps) {
    if (g.inUse && g.id == grp) sock = g.sock.sock4;
  }
  EXPECT_GT(sock, 1024);
  TDSNetAddr any = TaskEp(sockaddr_storage{});
  TDSNetAddr dst = TaskEp(to.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp, &any, nullptr, &dst, 0, DS_RULE_RTP | DS_RULE_RTCP), 1u);

  const Bytes rtp = dskit::RtpOfSize(200, 7);
  ASSERT_TRUE(from.SendTo(local, rtp));
  auto got = to.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(dskit::ParseRtp(got->data).seq, 7);
  const Bytes rr = dskit::RtcpRr(0x77, {dskit::ReportBlock{}});
  ASSERT_TRUE(from.SendTo(local, rr));
  got = to.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, rr);

  // A group destroyed and another made in its place: the loop follows.
  EXPECT_EQ(dsDestroyRtpSwitch(ds, grp), 1u);
  const sockaddr_storage local2 = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t grp2 = dsCreateRtpSwitch(ds, &local2, 0);
  ASSERT_NE(grp2, 0xFFFFFFFFu);
  ASSERT_EQ(dsAddRtpSwitch(grp2, &any, nullptr, &dst, 0), 1u);
  ASSERT_TRUE(from.SendTo(local2, dskit::RtpOfSize(200, 8)));
  got = to.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(dskit::ParseRtp(got->data).seq, 8);
  EXPECT_TRUE(print.ErrorLines().empty());
  dsDestroy(ds);
}

TEST(DsTask, TheInterInstanceSocketIsRead) {
  SetLogMask(2);
  dskit::PrintLog print;
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  // A frame whose command field (byte 8) names nothing the switch knows.
  uint8_t frame[16] = {};
  frame[8] = 5;
  iovec iov{frame, sizeof frame};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ASSERT_EQ(dsInterPeerSendMsg(ds - 1, &msg, 0), static_cast<int>(sizeof frame));
  // The command after it is answered only once the frame has been read.
  EXPECT_EQ(dsReleaseSocket(ds, 2), 0u);
  EXPECT_TRUE(print.Contains("ProcessInterUdpData no support cmd[5])\n")) << print.Joined();
  dsDestroy(ds);
  EXPECT_EQ(dsInterPeerSendMsg(ds - 1, &msg, 0), -1);
  EXPECT_EQ(dsInterPeerSendMsg(64, &msg, 0), -1);
}

uint64_t NextPass(const CSockSwitch& inst) { return __atomic_load_n(&inst.nextMutePassMs, __ATOMIC_ACQUIRE); }

// Waits (real time, bounded) until the task's next audio-mute pass is another
// time than the given one.
bool WaitPassMoved(const CSockSwitch& inst, uint64_t from, int waitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < until) {
    if (NextPass(inst) != from) return true;
    std::this_thread::yield();
  }
  return false;
}

// Moves the manual clock 5 ms and waits for the pass it brings. The task's
// poll time-out is relative: a move made just before the task waits again is
// lost to it, and the pass comes with the next move.
bool OnePass(ZurManualClock& clock, const CSockSwitch& inst) {
  const uint64_t before = NextPass(inst);
  for (int moves = 0; moves < 3; ++moves) {
    clock.Advance(5);
    if (WaitPassMoved(inst, before, 1000)) return true;
  }
  return false;
}

TEST(DsTask, AudioMutePassesRunEveryFiveMillisecondsOfPlatformTime) {
  SetLogMask(2);
  const uint32_t savedRest = g_max_rest_count_timer;
  g_max_rest_count_timer = 3;  // a comfort frame after three silent passes
  dskit::PrintLog print;
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  // The instance goes (on real time) whatever the test's outcome.
  struct Guard {
    int32_t ds;
    uint32_t rest;
    ~Guard() {
      dsDestroy(ds);
      g_max_rest_count_timer = rest;
    }
  } guard{ds, savedRest};
  const CSockSwitch& inst = DsInstances()[ds - 1];
  UdpPeer from, to;
  const sockaddr_storage local = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t grp = dsCreateRtpSwitch(ds, &local, 0);
  ASSERT_NE(grp, 0xFFFFFFFFu);

  ZurManualClock clock;
  EXPECT_EQ(NextPass(inst), 0u);  // no timers, no passes
  // An audio destination with keepalive: it gets an audio-mute timer.
  dskit::OwnedEp dst(TaskEp(to.addr()));
  TDSKeepAliveAttr ka{};
  ka.enable = 1;
  ka.type = 1;
  ASSERT_EQ(dsSetKeepAliveAttr(dst.get(), &ka), 1u);
  TDSMediaAttr media{};
  media.mediaType = 8;  // G.711 A-law
  media.channels = 1;
  ASSERT_EQ(dsSetMediaAttr(dst.get(), &media), 1u);
  TDSNetAddr src = TaskEp(from.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, dst.get(), 0), 1u);
  ASSERT_TRUE(WaitPassMoved(inst, 0, 2000));
  EXPECT_EQ(NextPass(inst), clock.NowMs() + 5);

  // Pass by pass: the third sends a frame (the rest counter ran out), then
  // every sixth (30 ms, the G.711 packet time); each pass sets the next one
  // 5 ms on.
  std::vector<size_t> framesPerPass;
  for (int pass = 1; pass <= 9; ++pass) {
    ASSERT_TRUE(OnePass(clock, inst)) << "pass " << pass;
    EXPECT_EQ(NextPass(inst), clock.NowMs() + 5) << "pass " << pass;
    framesPerPass.push_back(to.Drain());
  }
  EXPECT_EQ(framesPerPass, (std::vector<size_t>{0, 0, 1, 0, 0, 0, 0, 0, 1}));

  // Four milliseconds are not a pass: the task, woken by a command, leaves
  // the next pass where it was (the second command is answered after the
  // pass that followed the first).
  const uint64_t next = NextPass(inst);
  clock.Advance(4);
  EXPECT_EQ(dsReleaseSocket(ds, 2), 0u);
  EXPECT_EQ(dsReleaseSocket(ds, 2), 0u);
  EXPECT_EQ(NextPass(inst), next);

  // Without timers the passes stop.
  ASSERT_EQ(dsRemoveRtpSwitch(grp, &src, nullptr, dst.get()), 1u);
  EXPECT_TRUE(WaitPassMoved(inst, next, 2000));
  EXPECT_EQ(NextPass(inst), 0u);
  EXPECT_TRUE(print.ErrorLines().empty());
}

}  // namespace ds_task_test
