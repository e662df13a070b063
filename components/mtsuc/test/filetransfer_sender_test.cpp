// FileSend in this process: what it refuses to send and its waits, against
// a receiving side that is absent or played by the test.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filetransfer/ft_wire.h"
#include "ft_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "zur/clock.h"
#include "zur/step.h"

namespace fttest {
namespace {

// Plays FileRcvThreadMgr for one file: accepts its offer with
// FT_SEND_FILE_ACK from its daemon and then stays silent. Offers of other
// files (an earlier test's, still on its way over the node) stay unanswered.
struct FakeRcvLog {
  std::mutex mu;
  std::condition_variable cv;
  std::string name;     // the file played for
  uint32_t offers = 0;  // its offers
};
FakeRcvLog& TheFakeRcv() {
  static FakeRcvLog* l = new FakeRcvLog;
  return *l;
}
class FakeRcvInst : public CInstance {
 public:
  void InstanceEntry(CMessage* /*msg*/) override {}
  void DaemonInstanceEntry(CMessage* msg, CApp* /*app*/) override {
    if (msg->event != FT_SEND_FILE_REQ) return;
    const ft::Body body = ft::BodyOf(msg->content, msg->length);
    ft::SendFileReq req;
    if (!ft::ParseSendFileReq(body.data, body.len, &req)) return;
    std::lock_guard<std::mutex> lock(TheFakeRcv().mu);
    if (req.name != TheFakeRcv().name) return;
    const std::vector<uint8_t> ack = WithHead({});
    (void)post(msg->srcid, FT_SEND_FILE_ACK, ack.data(), static_cast<uint16_t>(ack.size()), msg->srcnode);
    ++TheFakeRcv().offers;
    TheFakeRcv().cv.notify_all();
  }
};
using FakeRcvApp = zTemplate<FakeRcvInst, 1>;

class FileTransferSender : public ::testing::Test {
 protected:
  void SetUp() override {
    StopReceiver();  // nobody answers unless a test plays the receiver
    ASSERT_TRUE(EnsureFileSend());
    TheSendLog().Reset();
    node_ = SelfNode();
    ASSERT_NE(node_, 0u);
  }
  // An instance has reached the state and its handler (which sets the
  // wait) is done.
  bool AnyInstanceIn(uint32_t state) {
    bool found = false;
    {
      CAppRef app(kMtFileSendApp);
      if (!app) return false;
      for (uint16_t i = 1; i <= 100; ++i) found = found || app->GetInstance(i)->CurState() == state;
    }
    return found && AppSettled(kMtFileSendApp);
  }
  zurtest::TempDir tmp_{"ft_send"};
  uint32_t node_ = 0;
};

TEST_F(FileTransferSender, FilesItCannotDescribeOrOpenAreNotOffered) {
  const std::string big = tmp_.path() + "/big.img";
  {
    WriteFile(big, {});
    ASSERT_EQ(truncate(big.c_str(), (off_t{1} << 32) + 1), 0);  // sparse: 4 GiB and a byte
  }
  const struct {
    const char* what;
    std::string path;
  } kCases[] = {
      {"larger than 4 GiB", big},
      {"missing", tmp_.path() + "/none.img"},
      {"a folder", tmp_.path()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TheSendLog().Reset();
    ASSERT_TRUE(SendFileToDst(node_, c.path, "t"));
    std::optional<TTransFileState> r = TheSendLog().WaitResult();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->dwResult, FT_RESULT_NO_FILE);
    EXPECT_EQ(r->dwPeerNode, node_);
    EXPECT_EQ(std::string(r->achFilePath), c.path);
  }
  EXPECT_FALSE(SendFileToDst(0, big, "t"));
  EXPECT_FALSE(SendFileToDst(node_, nullptr, 3, nullptr, 0));
  EXPECT_FALSE(SendFileToDst(node_, "", ""));
  // Lengths travel in one byte: a longer path or tag is refused, not cut.
  EXPECT_FALSE(SendFileToDst(node_, "/" + std::string(255, 'p'), "t"));
  EXPECT_FALSE(SendFileToDst(node_, "/tmp/x", std::string(256, 't')));
}

TEST_F(FileTransferSender, NoAcceptanceWithin300s) {
  const std::string path = tmp_.path() + "/a.bin";
  WriteFile(path, Pattern(100, 1));
  ZurManualClock clock;
  ASSERT_TRUE(SendFileToDst(node_, path, "t"));
  ASSERT_TRUE(PollUntil([&] { return AnyInstanceIn(1); }));
  AdvanceClock(299000);
  {
    std::unique_lock<std::mutex> lock(TheSendLog().mu);
    EXPECT_TRUE(TheSendLog().events.empty());
  }
  AdvanceClock(1100);
  std::optional<TTransFileState> r = TheSendLog().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_TIMEOUT);
  EXPECT_EQ(r->dwFileSize, 100u);
}

TEST_F(FileTransferSender, NoFrameRequestWithin30sAfterAcceptance) {
  EnsureTestApps();
  {
    std::lock_guard<std::mutex> lock(TheFakeRcv().mu);
    TheFakeRcv().name = "b.bin";
    TheFakeRcv().offers = 0;
  }
  static FakeRcvApp* fake = new FakeRcvApp;
  ASSERT_EQ(fake->CreateApp("FakeRcvMgr", kMtFileRcvMgrApp, 90, 100, 0), 0);
  const std::string path = tmp_.path() + "/b.bin";
  WriteFile(path, Pattern(50000, 2));
  {
    ZurManualClock clock;
    ASSERT_TRUE(SendFileToDst(node_, path, "t"));
    ASSERT_TRUE(PollUntil([&] { return AnyInstanceIn(2); }));  // accepted
    AdvanceClock(29000);
    AdvanceClock(1100);
    std::optional<TTransFileState> r = TheSendLog().WaitResult();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->dwResult, FT_RESULT_TIMEOUT);
    std::lock_guard<std::mutex> lock(TheFakeRcv().mu);
    EXPECT_EQ(TheFakeRcv().offers, 1u);
  }
  ASSERT_EQ(ZurPost(ZurMakeIID(kMtFileRcvMgrApp, 0), ZUR_QUIT, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000),
            0);
  EXPECT_TRUE(ZurAppWaitEnded(kMtFileRcvMgrApp, fake, 10000));
}

}  // namespace
}  // namespace fttest
