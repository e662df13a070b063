// The debug commands of the file transfer: the print levels of both sides
// and the status of the sending instances.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "ft_fixture.h"
#include "zur/clock.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"

namespace fttest {
namespace {

// Collects the capture's text until it holds what is looked for (the log
// task writes it out on its own time).
bool CaptureHolds(zurtest::TelnetCapture& capture, std::string* text, const std::function<bool(const std::string&)>& holds) {
  // Each Take adds to the text of earlier rounds, so a line that arrives in two pieces is still
  // found whole.
  return PollUntil([&] {
    *text += capture.Take();
    return holds(*text);
  });
}

int RunCommand(const std::string& line) {
  // Stays -1 if the command never sets a result, so it cannot pass for success. The shell's own
  // return value is checked separately.
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return result;
}

TEST(FileTransferCommands, ReceivePrintLevelGatesThePrints) {
  zurtest::TempDir tmp("ft_cmd");
  zurtest::TelnetCapture capture;
  TheNotify().Reset(Decision::kAck);
  TheRawSender().Reset();
  ASSERT_TRUE(StartReceiver(1, true, false, tmp.path()));
  const uint32_t node = SelfNode();
  const struct {
    int level;
    bool printed;
  } kCases[] = {{1, true}, {0, false}, {2, true}};
  // The sender's log is not reset between cases, so each case waits for one refusal more than
  // before: above 0, then above 1, then above 2.
  size_t nacks = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(RunCommand("setrcvloglevel " + std::to_string(c.level)), 0);
    (void)capture.Take();
    // An empty file name is refused at once, which reaches the gated print without starting a
    // transfer. Older text was taken just before, so a match must come from this case.
    ASSERT_TRUE(RawPost(kRcvMgrDaemon, FT_SEND_FILE_REQ, OfferBytes(10, "", ""), node));
    ASSERT_TRUE(TheRawSender().WaitFor([&](RawSenderLog& s) { return s.Count(FT_SEND_FILE_NACK) > nacks; }));
    ++nacks;
    const std::regex line(R"(\d\d:\d\d:\d\d \[DaemonProcUploadFileReq\] Rcv file name len is 0, return!)");
    std::string text;
    if (c.printed) {
      EXPECT_TRUE(CaptureHolds(capture, &text, [&](const std::string& t) { return std::regex_search(t, line); }))
          << text;
    } else {
      text = capture.Take();
      EXPECT_FALSE(std::regex_search(text, line)) << text;
    }
  }
  // The level outlives this test, so it goes back to 0 to keep later captures free of these
  // prints.
  EXPECT_EQ(RunCommand("setrcvloglevel 0"), 0);
  StopReceiver();
}

TEST(FileTransferCommands, ShowSendStatusDumpsBusyInstances) {
  zurtest::TempDir tmp("ft_cmd");
  StopReceiver();  // the offer stays unanswered: the instance waits
  ASSERT_TRUE(EnsureFileSend());
  TheSendLog().Reset();
  const uint32_t node = SelfNode();
  const std::string path = tmp.path() + "/status.bin";
  WriteFile(path, Pattern(1234, 3));
  zurtest::TelnetCapture capture;
  // Made before the send, so that the instance's wait runs on the manual clock and can be ended by
  // advancing it.
  ZurManualClock clock;
  ASSERT_TRUE(SendFileToDst(node, path, "t"));
  uint16_t busy = 0;
  ASSERT_TRUE(PollUntil([&] {
    {
      // The inner block drops the application reference before AppSettled looks at the same
      // application. State 1 marks the instance waiting for an answer to its offer.
      CAppRef app(433);
      for (uint16_t i = 1; app && i <= 100; ++i) {
        if (app->GetInstance(i)->CurState() == 1) busy = i;
      }
    }
    return busy != 0 && AppSettled(433);
  }));
  (void)capture.Take();
  // The whole block is matched as one text; the transferred size is 0 because no receiver has
  // accepted the offer.
  const std::string expected = "InstID " + std::to_string(busy) + " File Transed status as follow:\nDstNode is " +
                               std::to_string(node) + "\nFile Name is " + path +
                               "\nFile Size is 1234, Transed Size is 0\n";
  auto holdsExpected = [&](const std::string& t) { return t.find(expected) != std::string::npos; };
  // Argument 0 names no instance yet must show the busy one; its own number must give the same
  // block.
  for (const std::string& arg : {std::string("0"), std::to_string(busy)}) {
    EXPECT_EQ(RunCommand("showsendstatus " + arg), 0);
    std::string text;
    EXPECT_TRUE(CaptureHolds(capture, &text, holdsExpected)) << arg << ": " << text;
  }
  // Picks a neighbour within 1 to 100: busy 7 gives 8, busy 100 wraps to 1. Neither this nor 101
  // may print a block, though both commands return 0.
  EXPECT_EQ(RunCommand("showsendstatus " + std::to_string(busy == 100 ? 1 : busy + 1)), 0);  // an idle one
  EXPECT_EQ(RunCommand("showsendstatus 101"), 0);                                             // none
  EXPECT_EQ(capture.Take().find("InstID"), std::string::npos);
  // The wait ends; nothing stays busy for later tests.
  AdvanceClock(300100);
  // The clock has moved 300.1 s, just past the 300 s wait, and with the receiver stopped the offer
  // can only end in a timeout.
  std::optional<TTransFileState> r = TheSendLog().WaitResult();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dwResult, FT_RESULT_TIMEOUT);
}

}  // namespace
}  // namespace fttest
