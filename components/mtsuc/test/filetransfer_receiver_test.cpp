// The receiving side against a sender played by the test: the raw sender
// writes every message byte by byte and posts it over a loopback node from
// this process to itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "ft_fixture.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zur/timer.h"
#include "zurtest/telnet_capture.h"

namespace fttest {
namespace {

class FileTransferReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    rcvDir_ = tmp_.path();
    TheNotify().Reset(Decision::kAck);
    TheRawSender().Reset();
    node_ = SelfNode();
    ASSERT_NE(node_, 0u);
  }
  void TearDown() override { StopReceiver(); }

  bool Offer(uint32_t size, const std::string& name, const std::string& tag = "t1") {
    return RawPost(kRcvMgrDaemon, FT_SEND_FILE_REQ, OfferBytes(size, name, tag), node_);
  }
  bool Frame(const std::string& name, bool last, uint32_t serial, const std::vector<uint8_t>& data) {
    uint32_t iid = 0;
    {
      std::lock_guard<std::mutex> lock(TheRawSender().mu);
      iid = TheRawSender().rcvIid;
    }
    return RawPost(iid, FT_FRAME_CMD, FrameBytes(name, last, serial, data.data(), static_cast<uint32_t>(data.size())),
                   node_);
  }
  bool WaitEvents(uint16_t ev, size_t n) {
    return TheRawSender().WaitFor([&](RawSenderLog& s) { return s.Count(ev) >= n; });
  }
  bool WaitRequests(size_t n) {
    return TheRawSender().WaitFor([&](RawSenderLog& s) { return s.reqSerials.size() >= n; });
  }
  std::vector<uint32_t> Requests() {
    std::lock_guard<std::mutex> lock(TheRawSender().mu);
    return TheRawSender().reqSerials;
  }

  zurtest::TempDir tmp_{"ft_rcv"};
  std::string rcvDir_;
  uint32_t node_ = 0;
};

TEST_F(FileTransferReceiver, MismatchedFramesAreDroppedUntilTheFifthEndsTheTransfer) {
  const std::vector<uint8_t> frame0 = Pattern(10240, 1);
  const struct {
    const char* what;
    uint32_t offered;
    std::string wrongName;
    uint32_t wrongSerial;
    bool fifthMatches;
  } kCases[] = {
      {"wrong serial, then the awaited frame", 3 * 10240, "m.bin", 5, true},
      {"wrong name, then the awaited frame", 3 * 10240, "other.bin", 0, true},
      {"wrong serial five times", 3 * 10240, "m.bin", 7, false},
      {"more data than the announced size", 100, "m.bin", 0, false},
  };
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  size_t results = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TheRawSender().Reset();
    ASSERT_TRUE(Offer(c.offered, "m.bin"));
    ASSERT_TRUE(WaitEvents(FT_SEND_FILE_ACK, 1));
    ASSERT_TRUE(WaitRequests(1));
    EXPECT_EQ(Requests()[0], 0u);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Frame(c.wrongName, false, c.wrongSerial, frame0));
    if (c.fifthMatches) {
      ASSERT_TRUE(Frame("m.bin", false, 0, frame0));
    } else {
      ASSERT_TRUE(Frame("m.bin", false, c.wrongSerial, frame0));
    }
    ASSERT_TRUE(WaitEvents(FT_TRANS_RESULT_NTF, 1));
    {
      std::lock_guard<std::mutex> lock(TheRawSender().mu);
      EXPECT_EQ(TheRawSender().results[0], FT_RESULT_DISCONNECTED);
      EXPECT_EQ(TheRawSender().reqSerials.size(), 1u);  // dropped frames ask for nothing
    }
    std::optional<TTransFileState> r = TheNotify().WaitResult(results++);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->dwResult, FT_RESULT_DISCONNECTED);
    EXPECT_FALSE(FileExists(rcvDir_ + "/m.bin"));  // no resume: nothing left behind
  }
}

TEST_F(FileTransferReceiver, AWrittenFrameClearsTheMismatchCount) {
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  const std::vector<uint8_t> data = Pattern(25 * 1024, 9);
  ASSERT_TRUE(Offer(static_cast<uint32_t>(data.size()), "c.bin"));
  ASSERT_TRUE(WaitEvents(FT_SEND_FILE_ACK, 1));
  for (uint32_t sn = 0; sn < 3; ++sn) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame("c.bin", false, sn + 100, {}));
    const size_t off = sn * 10240;
    const size_t len = std::min<size_t>(10240, data.size() - off);
    ASSERT_TRUE(Frame("c.bin", sn == 2, sn, std::vector<uint8_t>(data.begin() + off, data.begin() + off + len)));
  }
  std::optional<TTransFileState> r = TheNotify().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_OK);
  EXPECT_EQ(ReadFile(rcvDir_ + "/c.bin"), data);
  ASSERT_TRUE(WaitEvents(FT_TRANS_RESULT_NTF, 1));
  std::lock_guard<std::mutex> lock(TheRawSender().mu);
  EXPECT_EQ(TheRawSender().results[0], FT_RESULT_OK);
}

TEST_F(FileTransferReceiver, UnsafeOrEmptyNamesAreRefusedAndTheThreadStaysIdle) {
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  const std::string kNames[] = {
      "", ".", "..", "a/b", "/etc/passwd", "../up", "dir/", std::string("a\0b", 3), "tab\there", "bell\x07",
      "del\x7f",
  };
  size_t nacks = 0;
  for (const std::string& name : kNames) {
    SCOPED_TRACE(::testing::PrintToString(name));
    ASSERT_TRUE(Offer(100, name));
    ASSERT_TRUE(WaitEvents(FT_SEND_FILE_NACK, ++nacks));
  }
  // Nothing reached the notify application, nothing was written.
  {
    std::lock_guard<std::mutex> lock(TheNotify().mu);
    EXPECT_TRUE(TheNotify().requests.empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(rcvDir_));
  // The one receive thread is still idle: a plain name is accepted.
  ASSERT_TRUE(Offer(100, "plain.bin"));
  ASSERT_TRUE(WaitEvents(FT_SEND_FILE_ACK, 1));
  std::lock_guard<std::mutex> lock(TheNotify().mu);
  ASSERT_EQ(TheNotify().requests.size(), 1u);
  EXPECT_EQ(TheNotify().requests[0].name, "plain.bin");
  EXPECT_NE(TheNotify().requests[0].node, 0u);
}

TEST_F(FileTransferReceiver, MalformedRequestsAreDroppedUnanswered) {
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back({});                                       // no head
  bad.push_back(std::vector<uint8_t>(52, 0));              // head only
  bad.push_back(WithHead({0, 0, 0, 1}));                   // size without name length
  std::vector<uint8_t> longName = OfferBytes(100, "abc", "", false);
  longName[52 + 7] = 200;                                  // name length past the end
  bad.push_back(longName);
  std::vector<uint8_t> longTag = OfferBytes(100, "abc", "xy");
  longTag[52 + 8 + 3] = 50;                                // tag length past the end
  bad.push_back(longTag);
  for (const auto& m : bad) ASSERT_TRUE(RawPost(kRcvMgrDaemon, FT_SEND_FILE_REQ, m, node_));
  ASSERT_TRUE(Offer(100, "good.bin"));
  ASSERT_TRUE(WaitEvents(FT_SEND_FILE_ACK, 1));
  std::lock_guard<std::mutex> lock(TheRawSender().mu);
  EXPECT_EQ(TheRawSender().Count(FT_SEND_FILE_NACK), 0u);
  std::lock_guard<std::mutex> lock2(TheNotify().mu);
  ASSERT_EQ(TheNotify().requests.size(), 1u);
  EXPECT_EQ(TheNotify().requests[0].name, "good.bin");
}

TEST_F(FileTransferReceiver, NotifyApplicationDecides) {
  const std::string other = tmp_.path() + "/elsewhere";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  const std::string chosen = other + "/stored.img";
  const std::vector<uint8_t> data = Pattern(3 * 10240 + 11, 4);
  const std::string src = other + "/src.img";
  WriteFile(src, data);
  ASSERT_TRUE(StartReceiver(2, true, false, rcvDir_));

  TheNotify().Reset(Decision::kNack);
  ASSERT_TRUE(RawOfferFile(node_, src, "v", 0xFFFFFFFF));
  ASSERT_TRUE(WaitEvents(FT_SEND_FILE_NACK, 1));

  TheRawSender().Reset();
  TheNotify().Reset(Decision::kAckPath, chosen);
  ASSERT_TRUE(RawOfferFile(node_, src, "v", 0xFFFFFFFF));
  std::optional<TTransFileState> r = TheNotify().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_OK);
  EXPECT_EQ(std::string(r->achFilePath), chosen);
  EXPECT_EQ(ReadFile(chosen), data);
  EXPECT_FALSE(FileExists(rcvDir_ + "/src.img"));
}

TEST_F(FileTransferReceiver, NoDecisionWithin300sRefusesTheSender) {
  TheNotify().Reset(Decision::kSilent);
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  ZurManualClock clock;
  ASSERT_TRUE(Offer(100, "late.bin"));
  ASSERT_TRUE(TheNotify().WaitFor([](NotifyLog& n) { return n.requests.size() == 1; }));
  AdvanceClock(299000);
  AdvanceClock(1100);
  ASSERT_TRUE(WaitEvents(FT_SEND_FILE_NACK, 1));
  std::optional<TTransFileState> r = TheNotify().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_TIMEOUT);
  // Idle again: the next request reaches the notify application.
  ASSERT_TRUE(Offer(100, "next.bin"));
  EXPECT_TRUE(TheNotify().WaitFor([](NotifyLog& n) { return n.requests.size() == 2; }));
}

TEST_F(FileTransferReceiver, ThreeSilentReRequestsEndTheTransfer) {
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  ZurManualClock clock;
  ASSERT_TRUE(Offer(3 * 10240, "quiet.bin"));
  ASSERT_TRUE(WaitRequests(1));
  // A dropped frame does not end the wait for the awaited one. The drop's
  // print comes once the wait runs again.
  AdvanceClock(9000);
  {
    zurtest::TelnetCapture capture;
    ASSERT_EQ(ZurShellRunLine("setrcvloglevel 1", nullptr), 0);
    ASSERT_TRUE(Frame("quiet.bin", false, 4, Pattern(10240, 2)));
    std::string text;
    EXPECT_TRUE(PollUntil([&] {
      text += capture.Take();
      return text.find("RcvFrmSN:4, WaitFrmSN:0") != std::string::npos;
    }));
    ASSERT_EQ(ZurShellRunLine("setrcvloglevel 0", nullptr), 0);
  }
  AdvanceClock(9000);
  EXPECT_EQ(Requests().size(), 1u);  // 18 s: the first wait would have ended, the new one not
  AdvanceClock(1100);
  ASSERT_TRUE(WaitRequests(2));
  for (size_t n = 3; n <= 4; ++n) {
    AdvanceClock(10100);
    ASSERT_TRUE(WaitRequests(n));
  }
  AdvanceClock(10100);
  ASSERT_TRUE(WaitEvents(FT_TRANS_RESULT_NTF, 1));
  std::optional<TTransFileState> r = TheNotify().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_TIMEOUT);
  EXPECT_EQ(Requests(), (std::vector<uint32_t>{0, 0, 0, 0}));
  std::lock_guard<std::mutex> lock(TheRawSender().mu);
  EXPECT_EQ(TheRawSender().results[0], FT_RESULT_TIMEOUT);
}

TEST_F(FileTransferReceiver, ResumeLineIsExactAndItsTagIsReadByLength) {
  // The line holds exactly size, bytes written, tag length and tag; on
  // resume the tag is compared by its length, whatever follows it.
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  const std::vector<uint8_t> data = Pattern(2 * 10240, 5);
  ASSERT_TRUE(Offer(static_cast<uint32_t>(data.size()), "r.bin", "tag"));
  ASSERT_TRUE(WaitEvents(FT_SEND_FILE_ACK, 1));
  ASSERT_TRUE(Frame("r.bin", false, 0, std::vector<uint8_t>(data.begin(), data.begin() + 10240)));
  ASSERT_TRUE(PollUntil([&] { return ReadText(rcvDir_ + "/r.bin_CACHE") == "20480:10240:3:tag"; }))
      << ReadText(rcvDir_ + "/r.bin_CACHE");
  StopReceiver();
  // Bytes after the tag in the resume file.
  WriteFile(rcvDir_ + "/r.bin_CACHE", std::vector<uint8_t>({'2', '0', '4', '8', '0', ':', '1', '0', '2', '4', '0',
                                                            ':', '3', ':', 't', 'a', 'g', 'X', 'X', 'X', 'X'}));
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  TheRawSender().Reset();
  ASSERT_TRUE(Offer(static_cast<uint32_t>(data.size()), "r.bin", "tag"));
  ASSERT_TRUE(WaitRequests(1));
  EXPECT_EQ(Requests()[0], 1u);  // the tag's bytes match: resumed at frame 1
  ASSERT_TRUE(Frame("r.bin", true, 1, std::vector<uint8_t>(data.begin() + 10240, data.end())));
  std::optional<TTransFileState> r = TheNotify().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_OK);
  EXPECT_EQ(ReadFile(rcvDir_ + "/r.bin"), data);
  EXPECT_FALSE(FileExists(rcvDir_ + "/r.bin_CACHE"));
}

TEST_F(FileTransferReceiver, FramesSentBackToBackAreAllOnDiskAndTheStopKeepsTheResumePoint) {
  // Fifteen frames posted at once, then one it drops: the receiver may hold
  // some of them and write them together, but the resume line never names a
  // byte the file does not hold, and once nothing more comes every frame is
  // in the file.
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  const std::vector<uint8_t> data = Pattern(30 * 10240 + 77, 12);
  const std::string file = rcvDir_ + "/b.bin";
  ASSERT_TRUE(Offer(static_cast<uint32_t>(data.size()), "b.bin", "tag"));
  ASSERT_TRUE(WaitRequests(1));
  auto frame = [&](uint32_t sn) {
    const size_t off = sn * 10240;
    const size_t len = std::min<size_t>(10240, data.size() - off);
    return std::vector<uint8_t>(data.begin() + off, data.begin() + off + len);
  };
  for (uint32_t sn = 0; sn < 15; ++sn) ASSERT_TRUE(Frame("b.bin", false, sn, frame(sn)));
  // A dropped frame last in the queue: the frames before it are written all the same.
  ASSERT_TRUE(Frame("b.bin", false, 99, frame(0)));
  const std::string full = std::to_string(data.size()) + ":" + std::to_string(15 * 10240) + ":3:tag";
  ASSERT_TRUE(PollUntil([&] {
    const std::string line = ReadText(file + "_CACHE");
    unsigned long long size = 0, written = 0;
    if (sscanf(line.c_str(), "%llu:%llu:", &size, &written) == 2) {
      const std::vector<uint8_t> got = ReadFile(file);
      EXPECT_GE(got.size(), written) << line;
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(written, got.size())),
                             data.begin()));
    }
    return line == full;
  })) << ReadText(file + "_CACHE");
  EXPECT_EQ(ReadFile(file), std::vector<uint8_t>(data.begin(), data.begin() + 15 * 10240));
  EXPECT_EQ(Requests(), (std::vector<uint32_t>{0, 10}));  // one request per ten frames
  // The receiving side stops in the middle; started again, the same offer
  // resumes at frame 15.
  StopReceiver();
  EXPECT_EQ(ReadText(file + "_CACHE"), full);
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  TheRawSender().Reset();
  ASSERT_TRUE(Offer(static_cast<uint32_t>(data.size()), "b.bin", "tag"));
  ASSERT_TRUE(WaitRequests(1));
  EXPECT_EQ(Requests()[0], 15u);
  for (uint32_t sn = 15; sn <= 30; ++sn) ASSERT_TRUE(Frame("b.bin", sn == 30, sn, frame(sn)));
  std::optional<TTransFileState> r = TheNotify().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_OK);
  EXPECT_EQ(ReadFile(file), data);
  EXPECT_FALSE(FileExists(file + "_CACHE"));
  EXPECT_EQ(Requests(), (std::vector<uint32_t>{15, 25}));
}

// Stopping a receiving side that is not running (again, or never started)
// posts nothing: no quit to an application that is not there, no error line
// for a later test to find; and it starts again afterwards.
TEST_F(FileTransferReceiver, AQuitWithNothingRunningLogsNothingAndItStartsAgain) {
  ASSERT_TRUE(StartReceiver(3, true, false, rcvDir_));
  StopReceiver();
  zurtest::TelnetCapture capture;
  FileRcvAppQuit();
  FileRcvAppQuit();
  ASSERT_TRUE(ZurLogFlush(2000));
  EXPECT_EQ(capture.Take(), "");
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  ASSERT_TRUE(Offer(10, ""));
  EXPECT_TRUE(WaitEvents(FT_SEND_FILE_NACK, 1));
}

// A quit right after the start, before the manager has made its receive
// threads on its power-on: every thread it makes still ends, and the quit
// writes no error line.
TEST_F(FileTransferReceiver, AQuitRightAfterTheStartEndsEveryReceiveThread) {
  EnsureTestApps();
  StopReceiver();
  zurtest::TelnetCapture capture;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TFileRcvParam p{};
    p.byThreadNum = 10;
    p.dwNotifyAppId = kNotifyIid;
    snprintf(p.achRcvDir, sizeof(p.achRcvDir), "%s", rcvDir_.c_str());
    ASSERT_TRUE(FileRcvAppInit(1, &p));
    FileRcvAppQuit();
    for (uint16_t id = kMtFileRcvMgrApp; id <= kMtFileRcvMgrApp + kMtFileRcvThreadAppCount; ++id) {
      ASSERT_TRUE(PollUntil([&] { return !CAppRef(id); })) << "application " << id << " still runs";
    }
  }
  ASSERT_TRUE(ZurLogFlush(2000));
  EXPECT_EQ(capture.Take().find("fail"), std::string::npos);
}

}  // namespace
}  // namespace fttest
