// File transfers between two processes over a real loopback node: FileSend
// in ft_peer, the receiving side and its notify application here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "filetransfer/filetransfer.h"
#include "ft_fixture.h"

namespace fttest {
namespace {

class FileTransferTwoProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    rcvDir_ = tmp_.path() + "/rcv";
    srcDir_ = tmp_.path() + "/src";
    ASSERT_EQ(mkdir(rcvDir_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(srcDir_.c_str(), 0700), 0);
    TheNotify().Reset(Decision::kAck);
  }
  void TearDown() override { StopReceiver(); }

  // Reads the sender's event lines until its result.
  std::vector<PeerEvent> SenderEventsToResult(FtPeer& peer) {
    std::vector<PeerEvent> out;
    for (;;) {
      std::optional<std::string> line = peer.WaitPrefix("", 30000);
      if (!line) {
        ADD_FAILURE() << "no result from the sender";
        return out;
      }
      PeerEvent ev;
      if (!ParsePeerEvent(*line, &ev)) continue;
      out.push_back(ev);
      if (ev.result) return out;
    }
  }

  zurtest::TempDir tmp_{"ft_two"};
  std::string rcvDir_, srcDir_;
};

TEST_F(FileTransferTwoProcess, FilesOfEverySizeArriveByteIdentical) {
  ASSERT_TRUE(StartReceiver(3, true, false, rcvDir_));
  FtPeer peer;
  ASSERT_TRUE(peer.Start());
  const struct {
    size_t size;
    const char* what;
  } kCases[] = {
      {0, "empty: one zero-byte frame marked last"},
      {1, "one byte"},
      {10240, "exactly one frame"},
      {3 * 10240, "exactly three frames"},
      {10 * 10240, "exactly one burst"},
      {10239, "one byte short of a frame"},
      {10241, "one byte past a frame"},
      {11 * 10240 + 77, "past one burst"},
      {5 * 1024 * 1024 + 13, "several MB"},
  };
  uint32_t seed = 1;
  size_t resultIndex = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = "file" + std::to_string(c.size) + ".bin";
    const std::vector<uint8_t> data = Pattern(c.size, seed++);
    WriteFile(srcDir_ + "/" + name, data);
    ASSERT_TRUE(peer.Command("send " + std::to_string(peer.peerNode()) + " " + srcDir_ + "/" + name + " v1"));
    const std::vector<PeerEvent> events = SenderEventsToResult(peer);
    ASSERT_FALSE(events.empty());
    const PeerEvent& end = events.back();
    EXPECT_EQ(end.code, FT_RESULT_OK);
    EXPECT_EQ(end.size, c.size);
    // The last frame sent is the one that holds the file's end: frame k-1
    // for 10240 x k bytes, frame 0 for an empty file.
    const uint32_t frames = c.size == 0 ? 1 : static_cast<uint32_t>((c.size + 10239) / 10240);
    EXPECT_EQ(end.trans, (frames - 1) * 10240u);
    std::optional<TTransFileState> rcv = TheNotify().WaitResult(resultIndex++);
    ASSERT_TRUE(rcv.has_value());
    EXPECT_EQ(rcv->dwResult, FT_RESULT_OK);
    EXPECT_EQ(rcv->dwFileSize, c.size);
    EXPECT_EQ(rcv->dwTransSize, c.size);
    EXPECT_EQ(rcv->dwPeerNode, peer.node());
    EXPECT_EQ(std::string(rcv->achFilePath), rcvDir_ + "/" + name);
    EXPECT_EQ(ReadFile(rcvDir_ + "/" + name), data);
  }
  std::lock_guard<std::mutex> lock(TheNotify().mu);
  ASSERT_EQ(TheNotify().requests.size(), std::size(kCases));
  EXPECT_EQ(TheNotify().requests[0].name, "file0.bin");
  EXPECT_EQ(TheNotify().requests[0].node, peer.node());
  // The empty file reports 0 % with nothing written, then ends.
  bool emptyReported = false;
  for (const TTransFileState& p : TheNotify().progress) {
    if (std::string(p.achFilePath) == rcvDir_ + "/file0.bin") emptyReported = p.dwTransSize == 0 && p.dwFileSize == 0;
  }
  EXPECT_TRUE(emptyReported);
}

TEST_F(FileTransferTwoProcess, RefusedWhenEveryReceiveThreadIsBusy) {
  TheNotify().Reset(Decision::kSilent);  // the one thread waits for a decision
  ASSERT_TRUE(StartReceiver(1, true, false, rcvDir_));
  FtPeer peer;
  ASSERT_TRUE(peer.Start());
  WriteFile(srcDir_ + "/a.bin", Pattern(100, 1));
  WriteFile(srcDir_ + "/b.bin", Pattern(100, 2));
  ASSERT_TRUE(peer.Command("send " + std::to_string(peer.peerNode()) + " " + srcDir_ + "/a.bin v1"));
  ASSERT_TRUE(TheNotify().WaitFor([](NotifyLog& n) { return n.requests.size() == 1; }));
  ASSERT_TRUE(peer.Command("send " + std::to_string(peer.peerNode()) + " " + srcDir_ + "/b.bin v1"));
  std::optional<std::string> line = peer.WaitPrefix("RESULT ");
  ASSERT_TRUE(line.has_value());
  PeerEvent ev;
  ASSERT_TRUE(ParsePeerEvent(*line, &ev));
  EXPECT_EQ(ev.code, FT_RESULT_REFUSED);
  EXPECT_EQ(ev.path, srcDir_ + "/b.bin");
  std::lock_guard<std::mutex> lock(TheNotify().mu);
  EXPECT_EQ(TheNotify().requests.size(), 1u);  // the manager refused b.bin itself
}

// A transfer broken after frame 35 by a crash of the sending process.
class FileTransferResume : public FileTransferTwoProcess {
 protected:
  static constexpr uint32_t kBreakAt = 35;

  // The raw sender of a first ft_peer sends frames 0..34 of the file, then
  // the process is killed; returns the receiver's result.
  std::optional<TTransFileState> BreakAfter35(const std::string& path, const std::string& tag) {
    FtPeer first;
    if (!first.Start()) return std::nullopt;
    const size_t results = TheNotify().results.size();
    EXPECT_TRUE(first.Command("partial " + std::to_string(first.peerNode()) + " " + path + " " + tag + " " +
                              std::to_string(kBreakAt)));
    EXPECT_TRUE(first.WaitPrefix("STOPPED ").has_value());
    // Frame 34 written: bytes written and tag in the resume line.
    const std::string cache = rcvDir_ + "/" + path.substr(path.rfind('/') + 1) + "_CACHE";
    const std::string expected = std::to_string(ReadFile(path).size()) + ":" + std::to_string(kBreakAt * 10240) +
                                 ":" + std::to_string(tag.size()) + ":" + tag;
    EXPECT_TRUE(PollUntil([&] { return ReadText(cache) == expected; })) << ReadText(cache);
    first.Kill();
    return TheNotify().WaitResult(results);
  }

  // Sends the file with FileSend of a new ft_peer; the sender's events.
  std::vector<PeerEvent> SendAgain(const std::string& path, const std::string& tag) {
    FtPeer second;
    if (!second.Start()) return {};
    EXPECT_TRUE(second.Command("send " + std::to_string(second.peerNode()) + " " + path + " " + tag));
    return SenderEventsToResult(second);
  }
};

TEST_F(FileTransferResume, SameSizeAndTagResumesAtFrame35) {
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  const std::string path = srcDir_ + "/image.bin";
  const std::vector<uint8_t> data = Pattern(60 * 10240 + 123, 7);
  WriteFile(path, data);
  std::optional<TTransFileState> broken = BreakAfter35(path, "tagA");
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ(broken->dwResult, FT_RESULT_DISCONNECTED);
  EXPECT_TRUE(FileExists(rcvDir_ + "/image.bin"));
  EXPECT_TRUE(FileExists(rcvDir_ + "/image.bin_CACHE"));
  const size_t progressBefore = TheNotify().progress.size();

  const std::vector<PeerEvent> events = SendAgain(path, "tagA");
  ASSERT_FALSE(events.empty());
  // The first request asked for frame 35: the first frame sent starts there.
  EXPECT_EQ(events.front().trans, kBreakAt * 10240);
  EXPECT_EQ(events.back().code, FT_RESULT_OK);
  std::optional<TTransFileState> done = TheNotify().WaitResult(1);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->dwResult, FT_RESULT_OK);
  EXPECT_EQ(ReadFile(rcvDir_ + "/image.bin"), data);
  EXPECT_FALSE(FileExists(rcvDir_ + "/image.bin_CACHE"));
  // Progress counts on from the bytes already written.
  std::lock_guard<std::mutex> lock(TheNotify().mu);
  ASSERT_GT(TheNotify().progress.size(), progressBefore);
  for (size_t i = progressBefore; i < TheNotify().progress.size(); ++i) {
    EXPECT_GT(TheNotify().progress[i].dwTransSize, kBreakAt * 10240);
  }
}

TEST_F(FileTransferResume, AnotherSizeOrTagStartsOver) {
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  const struct {
    const char* what;
    size_t secondSize;
    const char* secondTag;
  } kCases[] = {
      {"another tag", 60 * 10240 + 123, "tagB"},
      {"another (smaller) size", 20 * 10240 + 5, "tagA"},
  };
  uint32_t seed = 20;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TheNotify().Reset(Decision::kAck);
    const std::string path = srcDir_ + "/image.bin";
    WriteFile(path, Pattern(60 * 10240 + 123, seed++));
    std::optional<TTransFileState> broken = BreakAfter35(path, "tagA");
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->dwResult, FT_RESULT_DISCONNECTED);
    const std::vector<uint8_t> second = Pattern(c.secondSize, seed++);
    WriteFile(path, second);
    const std::vector<PeerEvent> events = SendAgain(path, c.secondTag);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().trans, 0u);  // started at frame 0
    EXPECT_EQ(events.back().code, FT_RESULT_OK);
    std::optional<TTransFileState> done = TheNotify().WaitResult(1);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->dwResult, FT_RESULT_OK);
    EXPECT_EQ(ReadFile(rcvDir_ + "/image.bin"), second);
    EXPECT_FALSE(FileExists(rcvDir_ + "/image.bin_CACHE"));
  }
}

// The receiving process crashes in the middle of a transfer (frames may
// still be held in memory): the resume line on disk names no byte the data
// file does not hold, and the next offer resumes there and completes.
TEST_F(FileTransferResume, ACrashOfTheReceivingProcessResumesFromWhatIsOnDisk) {
  const std::string path = srcDir_ + "/crash.bin";
  const std::vector<uint8_t> data = Pattern(30 * 1024 * 1024 + 321, 11);
  WriteFile(path, data);
  const std::string cache = rcvDir_ + "/crash.bin_CACHE";
  uint64_t written = 0;
  {
    FtPeer rcv;
    ASSERT_TRUE(rcv.Start());
    ASSERT_TRUE(rcv.Command("receive " + rcvDir_));
    ASSERT_TRUE(EnsureFileSend());
    TheSendLog().Reset();
    FileSendSetFramePause(false);
    ASSERT_TRUE(SendFileToDst(rcv.node(), path, "tagC"));
    const bool midway = PollUntil([&] {
      unsigned long long size = 0, done = 0;
      return sscanf(ReadText(cache).c_str(), "%llu:%llu:", &size, &done) == 2 && done >= 1024 * 1024;
    });
    rcv.Kill();
    FileSendSetFramePause(true);
    ASSERT_TRUE(midway) << ReadText(cache);
    std::optional<TTransFileState> sent = TheSendLog().WaitResult();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->dwResult, FT_RESULT_DISCONNECTED);
    unsigned long long size = 0, done = 0, tagLen = 0;
    ASSERT_EQ(sscanf(ReadText(cache).c_str(), "%llu:%llu:%llu:", &size, &done, &tagLen), 3) << ReadText(cache);
    EXPECT_EQ(size, data.size());
    EXPECT_EQ(tagLen, 4u);
    written = done;
    const std::vector<uint8_t> got = ReadFile(rcvDir_ + "/crash.bin");
    ASSERT_GE(got.size(), written);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(written), got.begin()));
  }
  ASSERT_TRUE(StartReceiver(1, true, true, rcvDir_));
  FtPeer second;
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(second.Command("pause 0"));
  ASSERT_TRUE(second.Command("send " + std::to_string(second.peerNode()) + " " + path + " tagC"));
  const std::vector<PeerEvent> events = SenderEventsToResult(second);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().trans, written / 10240 * 10240);  // the first frame not wholly on disk
  EXPECT_EQ(events.back().code, FT_RESULT_OK);
  std::optional<TTransFileState> done = TheNotify().WaitResult();
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->dwResult, FT_RESULT_OK);
  EXPECT_EQ(ReadFile(rcvDir_ + "/crash.bin"), data);
  EXPECT_FALSE(FileExists(cache));
}

TEST_F(FileTransferResume, NodeLostKeepsFilesOnlyWithResume) {
  const struct {
    bool resume;
    bool kept;
  } kCases[] = {{true, true}, {false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.resume ? "with resume" : "without resume");
    TheNotify().Reset(Decision::kAck);
    ASSERT_TRUE(StartReceiver(1, true, c.resume, rcvDir_));
    const std::string path = srcDir_ + "/lost.bin";
    WriteFile(path, Pattern(50 * 10240, 3));
    if (c.resume) {
      std::optional<TTransFileState> broken = BreakAfter35(path, "t");
      ASSERT_TRUE(broken.has_value());
      EXPECT_EQ(broken->dwResult, FT_RESULT_DISCONNECTED);
    } else {
      FtPeer first;
      ASSERT_TRUE(first.Start());
      ASSERT_TRUE(first.Command("partial " + std::to_string(first.peerNode()) + " " + path + " t 35"));
      ASSERT_TRUE(first.WaitPrefix("STOPPED ").has_value());
      ASSERT_TRUE(PollUntil([&] { return ReadFile(rcvDir_ + "/lost.bin").size() == 35 * 10240; }));
      first.Kill();
      std::optional<TTransFileState> broken = TheNotify().WaitResult(0);
      ASSERT_TRUE(broken.has_value());
      EXPECT_EQ(broken->dwResult, FT_RESULT_DISCONNECTED);
    }
    EXPECT_EQ(FileExists(rcvDir_ + "/lost.bin"), c.kept);
    EXPECT_EQ(FileExists(rcvDir_ + "/lost.bin_CACHE"), c.kept);
    unlink((rcvDir_ + "/lost.bin").c_str());
    unlink((rcvDir_ + "/lost.bin_CACHE").c_str());
  }
}

}  // namespace
}  // namespace fttest
