// The command channel: frames found after garbage, lying sizes and stale
// frames on the task side; acknowledgements after garbage, foreign ones and
// none on the caller side (CSockSwitch::SetCmd against a pair the test
// holds); what the task prints and answers for the commands it handles
// itself.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zur/clock.h>
#include <zur/os.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_channel_test {

// The tasks read the log mask while they run: it changes atomically.
void SetLogMask(uint32_t mask) { __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED); }

using dskit::Bytes;
using dskit::PrintLog;

constexpr int kWaitMs = 2000;  // real-time cap for bytes that must come

// Turns ticks into milliseconds by a whole number of ms per tick: at 100 ticks a second each tick
// counts 10. The value is cut to 32 bits and wraps, so two stamps are compared by unsigned
// subtraction, not by size.
uint32_t NowMs() { return static_cast<uint32_t>(ZurTickGet() * (1000 / ZurClkRateGet())); }

// Writes in host byte order through memcpy, so the offset need not be aligned. Nothing checks the
// range: at + 4 must not exceed the size of the buffer.
void Put32(Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
uint32_t Get32(const Bytes& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

// A whole command frame; size is what the header claims.
Bytes Frame(uint32_t code, uint32_t sn, uint32_t type = 0, uint32_t size = kDsCmdFrameSize, uint32_t time = NowMs()) {
  // The head is 16 bytes (magic, size, sn, time) and the command record starts at offset 16. The
  // buffer has the full length even when size claims something else; a test that wants fewer bytes
  // on the wire resizes the result.
  Bytes b(kDsCmdFrameSize, 0);
  Put32(b, 0, DS_CMD_MAGIC);
  Put32(b, 4, size);
  Put32(b, 8, sn);
  Put32(b, 12, time);
  TDSCommand cmd;
  dsCmdInit(&cmd, code);
  // Fixed at 1 whichever instance reads the frame. A test that cares about the field overwrites it
  // at offset 16 + 4.
  cmd.DsId = 1;
  cmd.type = type;
  memcpy(b.data() + 16, &cmd, sizeof cmd);
  return b;
}

// Twelve bytes: magic, the sequence number being answered, the result. NextAck takes the same
// layout apart on the task side.
Bytes Ack(uint32_t sn, uint32_t result) {
  Bytes b(12);
  Put32(b, 0, DS_CMD_MAGIC);
  Put32(b, 4, sn);
  Put32(b, 8, result);
  return b;
}

// send may take only part of the buffer, so the loop goes on from the offset reached. MSG_NOSIGNAL
// turns a closed peer into a false return instead of a SIGPIPE that would end the whole test
// program.
bool WriteAll(int fd, const Bytes& b) {
  size_t off = 0;
  while (off < b.size()) {
    const ssize_t n = send(fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// Exactly n bytes, each waited for at most kWaitMs (real time).
Bytes ReadN(int fd, size_t n) {
  // A timeout, an end of stream or an error gives back just the bytes read so far, so callers must
  // check the size. The cap starts anew for each poll, so a slow trickle can take longer than
  // kWaitMs in total.
  Bytes b(n);
  size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) break;
    const ssize_t r = recv(fd, b.data() + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  b.resize(got);
  return b;
}

// ---------------------------------------------------------------- task side

class DsChannelTask : public dskit::SwitchFixture {
 protected:
  // The base SetUp comes first because ds() needs its instance. Instance numbers start at 1 and
  // the tables at 0, hence ds() - 1 throughout.
  void SetUp() override {
    SwitchFixture::SetUp();
    ASSERT_TRUE(dsTakeInstSem(ds() - 1));  // no other caller meanwhile
    // Borrowed from the instance: the tests write raw frames into the caller's end of its channel
    // and never close this descriptor themselves.
    fd_ = DsInstances()[ds() - 1].chanCaller;
  }
  // The semaphore goes back before the base teardown, which destroys the instance and so is a
  // caller too. A test that gives it early must take it again before it ends.
  void TearDown() override {
    dsGiveInstSem(ds() - 1);
    SwitchFixture::TearDown();
  }
  // The next acknowledgement: (acksn, result).
  std::pair<uint32_t, uint32_t> NextAck() {
    // A short read or a wrong magic becomes the pair (0xDEAD, 0xDEAD), which no test expects, so
    // it fails the comparison. There is no search for the magic: the stream must stand exactly at
    // an acknowledgement.
    const Bytes a = ReadN(fd_, 12);
    if (a.size() != 12 || Get32(a, 0) != DS_CMD_MAGIC) return {0xDEAD, 0xDEAD};
    return {Get32(a, 4), Get32(a, 8)};
  }
  int fd_ = -1;
};

TEST_F(DsChannelTask, AFrameAfterStrayBytesIsFound) {
  print().Allow("in getcmd, buf[0] != ds magic1");
  print().Allow("in getcmd, next magic error");
  Bytes stray = {'x', 'y', 'z'};
  // DSCMD_RELEASE_SOCKET with 2 in type is a probe that changes nothing: the answer is 0, as
  // dsReleaseSocket gives for descriptors below 3, which stay open.
  ASSERT_TRUE(WriteAll(fd_, dskit::Concat({stray, Frame(DSCMD_RELEASE_SOCKET, 77, 2)})));
  // Reading the acknowledgement also synchronises the test with the task's thread, so the log is
  // looked at only after it.
  EXPECT_EQ(NextAck(), std::make_pair(77u, 0u));
  // One line for each skipped byte: x, y and z make 3.
  EXPECT_EQ(print().Count("in getcmd, buf[0] != ds magic1\n"), 3u);

  // A '#' whose next three bytes are not the magic counts as garbage too.
  Bytes halfMagic = {0x23, 0x00, 0x00, 0x00};
  // The first byte, 0x23, equals the first byte of the magic and so gets past the buf[0] test; the
  // mismatch is reported by the other line, once for the whole group.
  ASSERT_TRUE(WriteAll(fd_, dskit::Concat({halfMagic, Frame(DSCMD_RELEASE_SOCKET, 78, 2)})));
  EXPECT_EQ(NextAck(), std::make_pair(78u, 0u));
  EXPECT_EQ(print().Count("in getcmd, next magic error\n"), 1u);
}

TEST_F(DsChannelTask, ASizeOutsideTheFrameLimitsIsRejected) {
  print().Allow("in getcmd, cmd size[");
  print().Allow("in getcmd, buf[0] != ds magic1");
  print().Allow("Inter server recv error len(-1)");
  // Heads that claim more than the longest frame or less than a head.
  for (uint32_t size : {kDsCmdFrameSizeExt + 1, 15u, 0xFFFFFFFFu}) {
    Bytes head = Frame(DSCMD_RELEASE_SOCKET, 1, 2, size);
    // Only the head goes out. With the record behind it, a rejected size would leave thousands of
    // stray bytes in front of the next head.
    head.resize(16);
    ASSERT_TRUE(WriteAll(fd_, head));
  }
  // The fence: the first acknowledgement that comes is this frame's.
  ASSERT_TRUE(WriteAll(fd_, Frame(DSCMD_RELEASE_SOCKET, 5, 2)));
  // The rejected heads all carry sequence number 1, so an acknowledgement for one of them would
  // show up here as 1 instead of 5.
  EXPECT_EQ(NextAck(), std::make_pair(5u, 0u));
  EXPECT_TRUE(print().Contains("in getcmd, cmd size[7221] out of range\n"));
  EXPECT_TRUE(print().Contains("in getcmd, cmd size[15] out of range\n"));

  // The longest frame, record and extension all 0xff: read whole, nothing
  // past the buffer; an unknown command, acknowledged with 0.
  Bytes longest(kDsCmdFrameSizeExt, 0xFF);
  // The head is made valid over the 0xff fill, so the frame passes the magic, size and time checks
  // and only the record is nonsense.
  Put32(longest, 0, DS_CMD_MAGIC);
  Put32(longest, 4, kDsCmdFrameSizeExt);
  Put32(longest, 8, 6);
  Put32(longest, 12, NowMs());
  ASSERT_TRUE(WriteAll(fd_, longest));
  EXPECT_EQ(NextAck(), std::make_pair(6u, 0u));
  // The shortest: a head without a record (code 0).
  Bytes shortest = Frame(0, 7, 0, 16);
  shortest.resize(16);
  ASSERT_TRUE(WriteAll(fd_, shortest));
  EXPECT_EQ(NextAck(), std::make_pair(7u, 0u));
  // This frame brings no record and follows one filled with 0xff, so a printed code of 0 also
  // shows that nothing of the earlier record was left over.
  EXPECT_TRUE(print().Contains("get a unknow type cmd 0\n"));
}

TEST_F(DsChannelTask, AStaleCommandIsDroppedWithoutAnAcknowledgement) {
  print().Allow("in getcmd, cmd timeout:");
  // One second older than the limit: with a timeout of 10000 the stamp lies 11000 ms back. The
  // arithmetic is unsigned, so soon after start it wraps instead of going negative.
  const uint32_t old = NowMs() - static_cast<uint32_t>(g_dsCmdTimeoutMs) - 1000;
  ASSERT_TRUE(WriteAll(fd_, Frame(DSCMD_RELEASE_SOCKET, 40, 2, kDsCmdFrameSize, old)));
  // The stream keeps its order, so if frame 40 had been answered, NextAck would return 40 before
  // 41.
  ASSERT_TRUE(WriteAll(fd_, Frame(DSCMD_RELEASE_SOCKET, 41, 2)));
  EXPECT_EQ(NextAck(), std::make_pair(41u, 0u));
  EXPECT_TRUE(print().Contains("in getcmd, cmd timeout: ")) << print().Joined();
}

TEST_F(DsChannelTask, UnknownCodeIsPrintedAndAnsweredWithZero) {
  ASSERT_TRUE(WriteAll(fd_, Frame(49, 9)));
  EXPECT_EQ(NextAck(), std::make_pair(9u, 0u));
  EXPECT_TRUE(print().Contains("get a unknow type cmd 49\n"));
  // Handled commands print their record in a line that starts like this; an unknown code must not
  // get one.
  EXPECT_FALSE(print().Contains("[cmd("));
}

TEST_F(DsChannelTask, ALostChannelEndsTheTaskAndFreesTheNumber) {
  print().Allow("Inter server recv error len(0)");
  const int32_t idx = ds() - 1;
  // Given back early because the calls further down go through the normal interface, which takes
  // this semaphore itself.
  dsGiveInstSem(idx);
  // Ends only the sending direction: the task reads an end of stream, the len(0) in its message,
  // while the descriptor itself is not closed by the test.
  shutdown(fd_, SHUT_WR);
  ASSERT_EQ(ZurSemTakeByTime(g_dsStopSem[idx], 5000), 1);
  EXPECT_EQ(dsIsInstActive(ds()), 0u);
  // The task gives its stop just before it hands the number back (so a new
  // life of the slot finds the give and drains it): wait, bounded, for that.
  EXPECT_TRUE(dskit::WaitInstNumberFreed(ds()));
  EXPECT_FALSE(dsIsInstNo(ds()));
  // From here on fd_ is stale and must not be used.
  EXPECT_EQ(DsInstances()[idx].chanCaller, -1);
  EXPECT_EQ(dsFlush(ds()), 0u);
  print().Allow("is not running, cmd 45 refused");
  print().Allow("is not running, cmd 2 refused");  // TearDown's destroy of the number
  // The number is handed out again, to a working instance.
  const int32_t again = dsCreate();
  EXPECT_EQ(again, ds());
  EXPECT_EQ(dsReleaseSocket(again, 2), 0u);
  dsDestroy(again);
  ASSERT_TRUE(dsTakeInstSem(idx));  // TearDown gives it back
}

TEST_F(DsChannelTask, ADestroyFrameFreesOnlyItsOwnInstanceNumber) {
  const int32_t other = dsCreate();
  ASSERT_GT(other, 0);
  // The frame's DsId names the other instance; the task ends itself only.
  Bytes frame = Frame(DSCMD_DESTORY, 11);
  // Offset 20 is the DsId of the record: 16 bytes of head, then 4 bytes into the record.
  Put32(frame, 16 + 4, static_cast<uint32_t>(other));
  ASSERT_TRUE(WriteAll(fd_, frame));
  EXPECT_EQ(NextAck(), std::make_pair(11u, 0u));
  ASSERT_EQ(ZurSemTakeByTime(g_dsStopSem[ds() - 1], 5000), 1);
  EXPECT_FALSE(dsIsInstNo(ds()));
  EXPECT_TRUE(dsIsInstNo(other));
  // A round trip through the other instance's own channel, which the frame must not have touched.
  EXPECT_EQ(dsReleaseSocket(other, 2), 0u);
  EXPECT_EQ(dsIsInstActive(other), 1u);
  dsDestroy(other);
  print().Allow("is not running, cmd 2 refused");  // TearDown's destroy
}

// -------------------------------------------------------------- caller side

// SetCmd of slot 63 talks to a pair the test holds.
class DsChannelCaller : public ::testing::Test {
 protected:
  // A table index, not an instance number. Only chanCaller of this slot is replaced, so what
  // SetCmd sends ends up at sv_[1].
  static constexpr int32_t kIdx = 63;
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    saved_ = DsInstances()[kIdx].chanCaller;
    DsInstances()[kIdx].chanCaller = sv_[0];
    savedTimeout_ = g_dsCmdTimeoutMs;
    SetLogMask(2);
  }
  // The slot gets its old descriptor back before the pair is closed, so it never names a closed
  // one. The timeout is global and would otherwise leak into later tests.
  void TearDown() override {
    DsInstances()[kIdx].chanCaller = saved_;
    g_dsCmdTimeoutMs = savedTimeout_;
    close(sv_[0]);
    if (sv_[1] >= 0) close(sv_[1]);
  }
  // Runs SetCmd (or the pause variant) on a thread; the reply goes out once
  // the frame has been read. Returns the frame read.
  Bytes RunWith(const Bytes& reply, uint32_t* result, TDSBindRtpDstInfo** pauseOut = nullptr,
                const TDSUserDataExt* ext = nullptr, uint32_t code = DSCMD_FLUSH) {
    TDSCommand cmd;
    dsCmdInit(&cmd, code);
    // SetCmd blocks until it has an answer, so it needs a thread of its own while this one plays
    // the task. The lambda holds references to cmd and the arguments; the join below must stay
    // ahead of the return, and *result is valid only after it.
    std::thread t([&] {
      *result = pauseOut ? CSockSwitchSetBindPauseCmd(kIdx, &cmd, pauseOut, ext) : CSockSwitchSetCmd(kIdx, &cmd, ext);
    });
    // The head is read first because the total length stands in it: a frame with the user-data
    // extension is longer than one without.
    const Bytes head = ReadN(sv_[1], 16);
    Bytes frame = head;
    if (head.size() == 16) {
      const Bytes rest = ReadN(sv_[1], Get32(head, 4) - 16);
      frame.insert(frame.end(), rest.begin(), rest.end());
    }
    // With an empty reply nothing is sent, and SetCmd is left to its own timeout.
    if (!reply.empty()) WriteAll(sv_[1], reply);
    t.join();
    return frame;
  }
  // sv_[0] is SetCmd's end and sv_[1] the test's. A value of -1 in sv_[1] tells TearDown that the
  // test has already closed it.
  int sv_[2] = {-1, -1};
  int32_t saved_ = -1;
  int32_t savedTimeout_ = 10000;
};

TEST_F(DsChannelCaller, TheFrameCarriesMagicSizeSequenceAndTime) {
  // SetCmd sends the current value of g_dsSn without advancing it, which is why the test steps it
  // and can reuse the same sn for the second frame below.
  const uint32_t sn = __atomic_add_fetch(&g_dsSn, 1u, __ATOMIC_RELAXED);
  uint32_t result = 0;
  const Bytes frame = RunWith(Ack(sn, 1), &result);
  ASSERT_EQ(frame.size(), kDsCmdFrameSize);
  // Compared byte by byte, so the order on the wire is fixed and not just the number as this host
  // reads it.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x23, 0xCD, 0x52, 0xFE}));
  EXPECT_EQ(Get32(frame, 4), kDsCmdFrameSize);
  EXPECT_EQ(Get32(frame, 8), sn);
  // Unsigned, so a stamp ahead of the clock would wrap to a huge difference and fail as well.
  EXPECT_LE(NowMs() - Get32(frame, 12), 1000u);
  EXPECT_EQ(Get32(frame, 16), DSCMD_FLUSH);
  EXPECT_EQ(result, 1u);

  // With the user-data extension: 7220 bytes, the extension at the end.
  TDSUserDataExt ext{};
  // The extension takes 28 bytes and ends the frame: 7220 - 28 = 7192. Its size, value and len
  // fill 12 bytes, which puts data at 7204.
  ext.size = 28;
  ext.value = 0xABCD;
  ext.len = 3;
  memcpy(ext.data, "xyz", 3);
  const Bytes longer = RunWith(Ack(sn, 0), &result, nullptr, &ext, DSCMD_SET_USERDATA);
  ASSERT_EQ(longer.size(), kDsCmdFrameSizeExt);
  EXPECT_EQ(Get32(longer, 4), kDsCmdFrameSizeExt);
  EXPECT_EQ(Get32(longer, 7192), 28u);
  EXPECT_EQ(Get32(longer, 7196), 0xABCDu);
  EXPECT_EQ(Get32(longer, 7200), 3u);
  EXPECT_EQ(memcmp(longer.data() + 7204, "xyz", 3), 0);
}

TEST_F(DsChannelCaller, AcknowledgementsAfterGarbageForeignOnesAndNone) {
  const uint32_t sn = __atomic_add_fetch(&g_dsSn, 1u, __ATOMIC_RELAXED);
  const Bytes eightStray(8, 'x');
  // Right in the first three bytes, wrong in the fourth. It counts as four, and a, b, c and d add
  // one each: eight in all, where SetCmd gives up with 0.
  const Bytes badMagic = {0x23, 0xCD, 0x52, 0x00, 'a', 'b', 'c', 'd'};
  const Bytes threeStray(3, 'x');
  struct Case {
    const char* name;
    Bytes reply;
    uint32_t result;
    const char* text;  // printed, when given
  };
  // The cases share one pair and one sn, so each reply has to be used up whole, or its rest would
  // be garbage in front of the next. Results 5 and 9 differ from the foreign acknowledgement's 1,
  // which shows whose result came back.
  const Case cases[] = {
      {"eight non-magic bytes give up", eightStray, 0, nullptr},
      {"a broken magic counts four", badMagic, 0, "in setcmd , magicnum != DS_CMD_MAGIC*\n"},
      {"three stray bytes are skipped", dskit::Concat({threeStray, Ack(sn, 5)}), 5, nullptr},
      {"a foreign acksn is skipped", dskit::Concat({Ack(sn + 7, 1), Ack(sn, 9)}), 9, nullptr},
  };
  for (const Case& c : cases) {
    PrintLog print;
    // Neither a success nor the expected 0, so a result that SetCmd failed to set would be
    // noticed.
    uint32_t result = 0xDEAD;
    RunWith(c.reply, &result);
    EXPECT_EQ(result, c.result) << c.name;
    if (c.text) {
      EXPECT_TRUE(print.Contains(c.text)) << c.name << "\n" << print.Joined();
    }
  }
  PrintLog print;
  uint32_t result = 0xDEAD;
  // The foreign case again for its message, which contains sequence numbers known only at run time
  // and so doesn't fit the table's fixed text.
  RunWith(dskit::Concat({Ack(sn + 7, 1), Ack(sn, 9)}), &result);
  EXPECT_TRUE(print.Contains("in setcmd, sn[" + std::to_string(sn) + "] != acksn[" + std::to_string(sn + 7) + "]\n"))
      << print.Joined();
}

TEST_F(DsChannelCaller, AForeignAcknowledgementAloneAnswersZeroAfterTheTimeout) {
  // The result of another command's acknowledgement is never taken for this
  // command's: with nothing else coming, the wait ends with 0.
  const uint32_t sn = __atomic_add_fetch(&g_dsSn, 1u, __ATOMIC_RELAXED);
  // Set before the thread starts, so SetCmd works with 3000 from the beginning.
  g_dsCmdTimeoutMs = 3000;
  // From here on the switch's time moves only through Advance; the caps of ReadN and of the wait
  // for waiters stay in real time.
  ZurManualClock clock;
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_FLUSH);
  uint32_t result = 0xDEAD;
  PrintLog print;
  std::thread t([&] { result = CSockSwitchSetCmd(kIdx, &cmd, nullptr); });
  ASSERT_EQ(ReadN(sv_[1], kDsCmdFrameSize).size(), kDsCmdFrameSize);
  WriteAll(sv_[1], Ack(sn + 1, 1));
  // The clock may move only once SetCmd is waiting on it. Advanced earlier, the 3001 ms could pass
  // before the wait begins, and the join would then hang.
  ASSERT_TRUE(ZurClockWaitForWaiters(1, kWaitMs));
  clock.Advance(3001);
  t.join();
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(print.Contains("in setcmd, recv ds magic timeout:3000\n")) << print.Joined();
}

TEST_F(DsChannelCaller, AClosedTaskEndAnswersZero) {
  PrintLog print;
  close(sv_[1]);
  // Keeps TearDown from closing the number a second time, when it may already belong to another
  // descriptor.
  sv_[1] = -1;
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_FLUSH);
  // Called without a thread: the send fails at once as the other end is closed, so nothing has to
  // answer. The failure is reported through the timeout text.
  EXPECT_EQ(CSockSwitchSetCmd(kIdx, &cmd, nullptr), 0u);
  EXPECT_TRUE(print.Contains("in SetCmd, send tcp data timeout:")) << print.Joined();
}

TEST_F(DsChannelCaller, ThePauseVariantReturnsThePointer) {
  const uint32_t sn = __atomic_add_fetch(&g_dsSn, 1u, __ATOMIC_RELAXED);
  auto pauseAck = [](uint32_t acksn, uint32_t result, uintptr_t ptr) {
    // The plain acknowledgement plus an 8-byte pointer at offset 12, 20 bytes in all. That offset
    // isn't a multiple of 8, hence the memcpy.
    Bytes b(20);
    Put32(b, 0, DS_CMD_MAGIC);
    Put32(b, 4, acksn);
    Put32(b, 8, result);
    memcpy(b.data() + 12, &ptr, 8);
    return b;
  };
  SetLogMask(2 | (1u << DS_LOG_DBG));
  PrintLog print;
  TDSBindRtpDstInfo* out = nullptr;
  uint32_t result = 0;
  // Both acknowledgements carry result 1, so only the pointer tells them apart: 0x5678 of the
  // foreign one has to be skipped along with it. The pointers are plain numbers that get compared,
  // never followed.
  RunWith(dskit::Concat({pauseAck(sn + 1, 1, 0x5678), pauseAck(sn, 1, 0x1234)}), &result, &out, nullptr,
          DSCMD_BIND_PAUSE_DST);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(out), 0x1234u);
  EXPECT_TRUE(print.Contains("in SetBindPauseCmd, sn[")) << print.Joined();
  EXPECT_TRUE(print.Contains("SetBindPauseCmd : get ppdsBindRtpDstInfo[0x1234] !\n"));
  SetLogMask(2);
}

// ------------------------------------------------ commands of the channel

class DsChannelCmd : public dskit::SwitchFixture {};

TEST_F(DsChannelCmd, ReleaseSocketClosesOnlyForeignSockets) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  const CSockSwitch& inst = DsInstances()[ds() - 1];
  int32_t grpSock = -1;
  // The group's descriptor is looked up in the instance's own table; if none matches, grpSock
  // stays -1 and the check below stops the test.
  for (const TDSRcvGrp& g : inst.grps) {
    if (g.inUse && g.id == grp) grpSock = g.sock.sock4;
  }
  ASSERT_GE(grpSock, 3);
  const int foreign = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(foreign, 3);
  struct Case {
    int32_t sock;
    uint32_t result;
    bool staysOpen;
  };
  // A result of 1 doesn't mean closed: the sockets the instance itself uses answer 1 and stay
  // open. Only the foreign one goes, and since the command closes it the test doesn't.
  const Case cases[] = {
      {2, 0, true},               // below 3: never
      {-1, 0, true},
      {grpSock, 1, true},         // a group's socket
      {inst.chanTask, 1, true},   // the instance's own channel
      {inst.interSock, 1, true},
      {foreign, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dsReleaseSocket(ds(), c.sock), c.result) << c.sock;
    if (c.sock >= 0) {
      // fcntl with F_GETFD fails on a closed descriptor, so it tells open from closed without
      // touching the socket. This works because the task shares the descriptor table of the
      // process.
      EXPECT_EQ(fcntl(c.sock, F_GETFD) != -1, c.staysOpen) << c.sock;
    }
  }
  // The instance still answers.
  EXPECT_EQ(dsDestroyRtpSwitch(ds(), grp), 1u);
}

TEST_F(DsChannelCmd, CreateSocketFindsTheGroupsOrMakesOne) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  int32_t grpSock = -1;
  for (const TDSRcvGrp& g : DsInstances()[ds() - 1].grps) {
    if (g.inUse && g.id == grp) grpSock = g.sock.sock4;
  }
  // The address already belongs to the group, so the group's own socket comes back instead of a
  // second one. It stays the group's and isn't closed here.
  EXPECT_EQ(dsCreateSocket(ds(), &local), grpSock);

  // Port 0 matches no group, so a new socket is made and the system picks its port. The log shows
  // the requested 0, getsockname the real one.
  const sockaddr_storage any = dskit::Loopback4(0);
  const int32_t made = dsCreateSocket(ds(), &any);
  ASSERT_GE(made, 3);
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ASSERT_EQ(getsockname(made, reinterpret_cast<sockaddr*>(&bound), &len), 0);
  EXPECT_EQ(bound.ss_family, AF_INET);
  EXPECT_NE(dskit::PortOf(bound), 0);
  EXPECT_TRUE(print().Contains("ds create socket addr[127.0.0.1:0] handle[" + std::to_string(made) + "] success\n"))
      << print().Joined();
  // A socket made on request belongs to the caller.
  close(made);

  // Address family 0 is no IP type, so no socket is made and the answer is -1.
  sockaddr_storage none{};
  print().Allow("CreateSocket ip type(0) error");
  EXPECT_EQ(dsCreateSocket(ds(), &none), -1);
  EXPECT_TRUE(print().Contains("handle[-1] failed\n"));
}

// The texts are debug-level: the mask is set before the task starts.
TEST(DsChannelLegacy, LegacyCommandsAnswerNoSupport) {
  SetLogMask(2 | (1u << DS_LOG_DBG));
  PrintLog log;
  const int32_t id = dsCreate();
  ASSERT_EQ(id, 1);  // the texts name instance index 0
  const uint32_t lo = htonl(INADDR_LOOPBACK);
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, which lets calls with
    // different argument lists share one table.
    uint32_t (*call)(int32_t ds, uint32_t lo);
    const char* text;
    // Whether the result line "0(Failed)" is printed too. It is checked both ways: for
    // dsRemoveManyToOne it must be missing, although the result is 0 there as well.
    bool failedLine;
  };
  const Case cases[] = {
      {"dsAdd", [](int32_t d, uint32_t ip) { return dsAdd(d, ip, 5000, 0, ip, 6000, -1, 0); },
       "CSockSwitch::ProcessInterMsg : DSCMD_ADD no support\n", true},
      {"dsAddManyToOne", [](int32_t d, uint32_t ip) { return dsAddManyToOne(d, ip, 5000, 0, ip, 6000, -1, 0); },
       "DS[0] CSockSwitch::ProcessInterMsg : DSCMD_ADD_M2ONE no support\n", true},
      {"dsRemoveManyToOne", [](int32_t d, uint32_t ip) { return dsRemoveManyToOne(d, ip, 5000, ip, 6000); },
       "DS[0] CSockSwitch::ProcessInterMsg : DSCMD_RM_M2ONE no support\n", false},
      {"dsRemoveDump", [](int32_t d, uint32_t ip) { return dsRemoveDump(d, ip, 5000); },
       "CSockSwitch::ProcessInterMsg : DSCMD_RM_DUMP no support\n", true},
      {"dsSetUserData",
       [](int32_t d, uint32_t ip) { return dsSetUserData(d, ip, 5000, 0, ip, 5001, ip, 6000, -1, 7, "abc", 3); },
       "CSockSwitch::ProcessInterMsg : DSCMD_SET_USERDATA no support\n", true},
  };
  for (const Case& c : cases) {
    // Without this, the failed line of an earlier case would still be found in a later one.
    log.Clear();
    EXPECT_EQ(c.call(id, lo), 0u) << c.name;
    EXPECT_TRUE(log.Contains(c.text)) << c.name << "\n" << log.Joined();
    EXPECT_EQ(log.Contains("0(Failed)\n"), c.failedLine) << c.name;
  }
  dsDestroy(id);
  SetLogMask(2);
}

TEST_F(DsChannelCmd, CommandsPrintTheirRecordAndResult) {
  // General class.
  EXPECT_EQ(dsFlush(ds()), 1u);
  // An unset id of 0xFFFFFFFF prints as 65536,65535: the upper half plus one, then the lower half.
  // The DsId is formatted here in decimal behind 0x, which agrees with hex up to 9.
  const std::string flush = "[cmd(DSCMD_FLUSH) DsId(0x" + std::to_string(ds()) +
                            ") type(0) RtpId(65536,65535) Flags(0) ruleType(0)\n\rLocal()]\n";
  EXPECT_TRUE(print().Contains(flush)) << print().Joined();
  EXPECT_TRUE(print().Contains("1(Success)\n"));

  // RTP class, with attributes; the cipher key itself is never printed.
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  print().Clear();
  TDSNetAddr src = Ep(dskit::Loopback4(4000));
  TDSFixSsrcAttr fix{};
  fix.isValidSSRC = 1;
  fix.ssrc = 0x1234;
  ASSERT_EQ(dsSetFixSsrcAttr(&src, &fix), 1u);
  TDSMuteAttr mute{};
  mute.enable = 1;
  ASSERT_EQ(dsSetMuteAttr(&src, &mute), 1u);
  TDSNetAddr dst = Ep(dskit::Loopback4(4002));
  TDSCipherAttr cipher{};
  cipher.enable = 1;
  cipher.policy = DS_CIPHERPOLICY_SRTP;
  cipher.isCipher = 1;
  cipher.cipherAlgId = DS_SEC_ALG_AES_128;
  cipher.cipherMod = SRTP_AES_ICM;
  cipher.keytype = DS_SECKEY_TYPE_STATIC;
  cipher.keylen = 30;
  // Exactly keylen bytes, without a terminator. The key is readable text so that a search of the
  // log would find it if it were printed.
  memcpy(cipher.key, "SECRETKEYBYTES0123456789abcdef", 30);
  ASSERT_EQ(dsSetCipherAttr(&dst, &cipher), 1u);
  print().Allow("forwarded as received");
  dsAddRtpSwitch(grp, &src, nullptr, &dst, 7);
  // dsAddRtpSwitch takes no instance number, and DsId prints as 0xffffffff. A grp of 0x00000002
  // would give RtpId(1,2). The (nil) is how glibc prints a null pointer.
  const std::string lead = "[cmd(DSCMD_ADD_RTPSWITCH) DsId(0xffffffff) type(0) RtpId(" +
                           std::to_string((grp >> 16) + 1) + "," + std::to_string(grp & 0xFFFF) +
                           ") Flags(0) Priority(7) ruleType(1) ctrlFlags(0) dsBindRtpSId(0xffffffff) "
                           "pBindRtpDstInfo((nil))\n\rLocal()\n\r";
  // The ssrc set as 0x1234 is printed in decimal, 4660. Mod comes out empty because nullptr was
  // passed for it.
  const std::string srcText =
      "Src(id(0) ifindex(-1) flag(0x401) addr(127.0.0.1:4000)\n\r fix ssrc attr:isValidSSRC(1) ssrc(4660)"
      "\n\r mute attr:enable(1))\n\rMod(id(0) ifindex(-1) flag(0x0) addr())\n\r";
  const std::string dstText =
      "Dst(id(0) ifindex(-1) flag(0x40) addr(127.0.0.1:4002)\n\r cipher attr:\n\t\tconfig(enable=1 policy=2"
      "(DS_CIPHERPOLICY_SRTP) isCipher=1 isAuth=0 cipherAlgId=1(DS_SEC_ALG_AES_128) cipherMod=1(SRTP_AES_ICM) "
      "auth_alg_id=0(DS_AUTH_ALG_NONE))\n\t\tkey(keytype=1(DS_SECKEY_TYPE_STATIC) keylen=30))]\n";
  EXPECT_TRUE(print().Contains(lead + srcText + dstText)) << print().Joined();
  EXPECT_FALSE(print().Contains("SECRETKEY"));
  dsClearNetAddrAttr(&src);
  dsClearNetAddrAttr(&dst);

  // SIP class.
  sockaddr_storage sipLocal{};
  const uint32_t sip = CreateSipGroup(&sipLocal);
  ASSERT_NE(sip, 0xFFFFFFFFu);
  print().Clear();
  // Zeroed first, so the fields that the chosen action doesn't need print as 0 or empty, as the
  // expected text below has them.
  TDSSipAddr from{};
  strcpy(from.e164, "1001");
  strcpy(from.callId, "abc");
  from.action = DS_SIP_BY_E164_CALLID;
  TDSSipAddr to{};
  to.action = DS_SIP_BY_ADDR;
  to.ifindex = -1;
  to.addr = dskit::Loopback4(4010);
  dsAddSipSwitch(sip, &from, nullptr, &to, 3);
  const std::string sipText =
      "[cmd(DSCMD_ADD_SIPSWITCH) DsId(0xffffffff) type(0) SipId(" + std::to_string((sip >> 16) + 1) + "," +
      std::to_string(sip & 0xFFFF) +
      ") Flags(0) Priority(3) ruleType(0) ctrlFlags(0)\n\rLocal()\n\r"
      "Src(e164(1001) callId(abc) confId(0) userId(0) action(1) ifindex(0) addr())\n\r"
      "Mod(e164() callId() confId(0) userId(0) action(0) ifindex(0) addr())\n\r"
      "Dst(e164() callId() confId(0) userId(0) action(3) ifindex(-1) addr(127.0.0.1:4010))]\n";
  EXPECT_TRUE(print().Contains(sipText)) << print().Joined();

  // Statistics queries ask not to be printed.
  print().Clear();
  TDSStatis a{}, b{};
  dsGetStatistics(ds(), &a, &b);
  // The name is cut off before its end, so the check covers every command whose name begins this
  // way.
  EXPECT_FALSE(print().Contains("[cmd(DSCMD_GET_DS_STATIS"));
}

}  // namespace ds_channel_test
