// The component logging API: writers, switches, prints, the time stamp,
// the record codec and the remote mode.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "mtlog/print_text.h"
#include "mtlog_internal.h"
#include "mtlog_test_util.h"
#include "zur/os.h"

namespace {

using mtlog_test::CaptureAppender;
using mtlog_test::PlatformFixture;
using mtlog_test::RunShell;
using mtlog_test::TelnetCapture;

// Runs each test against a client in local mode with MDL_API registered. The tests call the public
// API and then read what arrived through cap_, or look at the telnet and standard output for the
// console prints.
class ApiTest : public PlatformFixture {
 protected:
  // The order counts: the platform and the client must be up before the module is registered, and
  // records of an unregistered module are dropped.
  void SetUp() override {
    PlatformFixture::SetUp();
    StartLocal();
    mtLogRegModule("MDL_API", "api", 0);
    cap_ = Capture();
  }
  void TearDown() override {
    // The print switch is a process-wide static, so a test that ended with it off would silence
    // errors and prints in the tests after it. The command needs the shell, hence it runs before
    // the platform goes down.
    RunShell("lcprintfon");
    PlatformFixture::TearDown();
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& e : cap_->Events()) out.push_back(e.message);
    return out;
  }
  CaptureAppender* cap_ = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(ApiTest, InfoPutsFileAndLineFirstAndDropsOneTrailingNewline) {
  // With the global file switch off, mtLogInfo returns early unless the module's own INFO switch
  // is on.
  ASSERT_TRUE(RunShell("lclogon MDL_API"));
  mtLogInfo("a.cpp", 12, "MDL_API", "[CA::B]one %s\n", "x");
  // Only the last character is examined, so one of the two new lines stays in the message.
  mtLogInfo("a.cpp", 13, "MDL_API", "two\n\n");
  mtLogInfo("a.cpp", 14, "MDL_API", "three");
  EXPECT_EQ(Messages(), (Texts{"(a.cpp:12)[CA::B]one x", "(a.cpp:13)two\n", "(a.cpp:14)three"}));
}

TEST_F(ApiTest, InfoNeedsTheModuleSwitchOrTheGlobalSwitch) {
  mtLogInfo("a.cpp", 1, "MDL_API", "off");
  mtLogInfoStr("MDL_API", "off too");
  EXPECT_TRUE(Messages().empty());
  // This sets s_bFileLogEnable, which InfoWanted accepts in place of the module switch; lclogon is
  // never run here.
  mtLogEnableAll(1);
  mtLogInfo("a.cpp", 2, "MDL_API", "global");
  // An empty text is still logged as an empty record, whereas an empty console print writes
  // nothing.
  mtLogInfoStr("MDL_API", "");
  mtLogInfoStr("MDL_API", "str\n");
  EXPECT_EQ(Messages(), (Texts{"(a.cpp:2)global", "", "str"}));
}

TEST_F(ApiTest, WritersPassTheirLevelsAndCutLongTexts) {
  // mtLogDebug asks IsDebugOff before it formats anything, so DEBUG has to be opened for the
  // module first.
  ASSERT_TRUE(RunShell("lcdbgon MDL_API"));
  mtLogError("MDL_API", "e%d", 1);
  mtLogWarn("MDL_API", "w%d", 2);
  mtLogDebug("MDL_API", "d%d", 3);
  // The writers format into 8192 bytes including the terminator, so 8191 of the 10000 characters
  // remain.
  mtLogWarn("MDL_API", "%s", std::string(10000, 'y').c_str());
  // A null format returns before the arguments are touched, which is why four events are expected
  // from five calls.
  mtLogWarn("MDL_API", nullptr);
  const auto events = cap_->Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].level, MTLOG_LEVEL_ERROR);
  EXPECT_EQ(events[1].level, MTLOG_LEVEL_WARN);
  EXPECT_EQ(events[2].level, MTLOG_LEVEL_DEBUG);
  EXPECT_EQ(events[2].message, "d3");
  EXPECT_EQ(events[3].message.size(), 8191u);
}

TEST_F(ApiTest, UnregisteredModulesAreDroppedSilently) {
  TelnetCapture telnet;
  mtLogError("MDL_NEVER", "lost");
  mtLogWarn("MDL_NEVER", "lost");
  EXPECT_TRUE(Messages().empty());
  // The telnet output is searched as well, to show that the dropped text does not turn up on the
  // shell screen instead.
  EXPECT_EQ(telnet.Take().find("lost"), std::string::npos);
}

// mtLogError, CMtLog::PrintError and the prints test s_bPrintOff, but mtLogWarn does not, so the
// warning is the one record that arrives while the switch is off.
TEST_F(ApiTest, PrintfOffSilencesErrorsAndPrintsButNotWarnings) {
  std::string printed;
  {
    TelnetCapture telnet;
    ASSERT_TRUE(RunShell("lcprintfoff"));
    mtLogError("MDL_API", "error while off");
    mtLogWarn("MDL_API", "warn while off");
    mtPrintf("print while off");
    mtPrintfLn("println while off");
    MTLOG::CMtLog log;
    log.m_strModule = "MDL_API";
    log.PrintError("mixin error while off");
    ASSERT_TRUE(RunShell("lcprintfon"));
    mtLogError("MDL_API", "error while on");
    printed = telnet.Take();
  }
  EXPECT_EQ(Messages(), (Texts{"warn while off", "error while on"}));
  EXPECT_NE(printed.find("[lcprintfoff] hide printf log!!!\n"), std::string::npos);
  // lcprintfon also reports the file switch, which is still 0 because this test never calls
  // mtLogEnableAll.
  EXPECT_NE(printed.find("[lcprintfon] show printf log!!!\ns_bFileLogEnable=0"), std::string::npos);
  EXPECT_EQ(printed.find("print while off"), std::string::npos);
  EXPECT_EQ(printed.find("println while off"), std::string::npos);
}

TEST_F(ApiTest, TerminalOffKeepsPrintsAndWarningsOffStandardOutputButInTheLogAndTheShell) {
  std::string printed;
  std::string terminal;
  {
    TelnetCapture telnet;
    // One call turns off two paths: the prints' own write to standard output and the console
    // appender that shows log records.
    mtLogTerminalEnable(0);
    testing::internal::CaptureStdout();
    mtPrintfLn("println while the terminal is off");
    mtLogWarn("MDL_API", "warn while the terminal is off");
    mtLogError("MDL_API", "error while the terminal is off");
    terminal = testing::internal::GetCapturedStdout();
    // The same print is repeated with the terminal on, to prove that the empty capture came from
    // the switch and not from a capture that sees nothing.
    mtLogTerminalEnable(1);
    testing::internal::CaptureStdout();
    mtPrintfLn("println while the terminal is on");
    const std::string back = testing::internal::GetCapturedStdout();
    EXPECT_NE(back.find("println while the terminal is on"), std::string::npos) << back;
    printed = telnet.Take();
  }
  EXPECT_EQ(terminal, "");
  // The log keeps every line; the shell keeps the prints.
  EXPECT_EQ(Messages(), (Texts{"warn while the terminal is off", "error while the terminal is off"}));
  // The telnet copy in PrintLine depends on the screen having a reader, not on the terminal
  // switch.
  EXPECT_NE(printed.find("println while the terminal is off"), std::string::npos) << printed;
}

// PrintInfo and PrintDebug check no module switch before they call Log, so all three records reach
// the appender although neither lclogon nor lcdbgon has run.
TEST_F(ApiTest, MixinLogsUnderItsModule) {
  MTLOG::CMtLog log;
  log.m_strModule = "MDL_API";
  log.PrintError("e %d", 1);
  log.PrintInfo("i %d", 2);
  log.PrintDebug("d %d", 3);
  const auto events = cap_->Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].logger, "MDL_API");
  EXPECT_EQ(events[1].level, MTLOG_LEVEL_INFO);
  EXPECT_EQ(events[2].message, "d 3");
}

TEST_F(ApiTest, PrintfWritesStampThreadAndTextToTheTelnetOutput) {
  TelnetCapture telnet;
  mtPrintf("hello %d", 7);
  mtPrintfLn("line");
  mtPrintf("%s", "");
  const std::string text = telnet.Take();
  const std::string tid = std::to_string(ZurTaskSelfId());
  // The thread id is padded to four digits, and "0*" takes up the padding: an id of 57 is printed
  // as [0057].
  const std::regex stamp_line(R"(\d+-\d+-\d+ \d+:\d\d:\d\d\.\d\d  \[0*)" + tid + R"(\] hello 7)");
  EXPECT_TRUE(std::regex_search(text, stamp_line)) << text;
  EXPECT_NE(text.find("] line\n"), std::string::npos);
}

// A console print with nobody at the shell screen: written once, into
// standard output's buffer (no flush per call), and no copy queued for the
// log task. Standard output is a pipe here, read without waiting.
TEST_F(ApiTest, PrintfWithoutAScreenReaderIsOneBufferedWrite) {
  // The pipe is non-blocking so that the read before the flush reports EAGAIN at once instead of
  // hanging on an empty pipe.
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
  // Text still buffered from earlier has to go to the real standard output, or it would land in
  // the pipe and spoil the first read.
  std::fflush(stdout);
  const int savedStdout = ::dup(STDOUT_FILENO);
  ASSERT_GE(savedStdout, 0);
  ASSERT_GE(::dup2(pipeFds[1], STDOUT_FILENO), 0);
  // The log task is given time to finish older messages before the counter is taken, so that a
  // difference can be put down to the print below.
  ZurLogFlush(2000);
  const uint32_t queuedBefore = ZurLogGetStats().msgIncome;
  // The text has no new line, so even a line-buffered standard output would hold it back until the
  // flush.
  mtPrintf("buffered %d", 42);
  char bytes[4096];
  const ssize_t beforeFlush = ::read(pipeFds[0], bytes, sizeof bytes);
  // errno is saved at once, because the calls that follow may overwrite it.
  const int readError = errno;
  const uint32_t queuedAfter = ZurLogGetStats().msgIncome;
  std::fflush(stdout);
  // One byte is left free for the terminator that is added before the text is searched.
  const ssize_t afterFlush = ::read(pipeFds[0], bytes, sizeof bytes - 1);
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(savedStdout);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  // The checks wait until standard output is restored: gtest reports failures there, and a failing
  // ASSERT leaves the test at once, which would skip the restoring.
  EXPECT_EQ(beforeFlush, -1);
  EXPECT_EQ(readError, EAGAIN);
  EXPECT_EQ(queuedAfter, queuedBefore);
  ASSERT_GT(afterFlush, 0);
  bytes[afterFlush] = '\0';
  EXPECT_NE(std::string(bytes).find("] buffered 42"), std::string::npos) << bytes;
}

// What the prints write to standard output, each call's bytes in turn.
std::string CapturedPrints(const std::function<void()>& prints) {
  // The pipe is read only after prints() has returned, so the whole output must fit into the
  // pipe's buffer. With the write end non-blocking, a write to a full pipe fails instead of
  // waiting.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return "no pipe";
  std::fflush(stdout);
  const int savedStdout = ::dup(STDOUT_FILENO);
  ::dup2(pipeFds[1], STDOUT_FILENO);
  prints();
  std::fflush(stdout);
  std::string out;
  char bytes[8192];
  // The write end is still open, so there is no end of file; the loop ends when the drained pipe
  // makes read return -1.
  for (ssize_t n; (n = ::read(pipeFds[0], bytes, sizeof bytes)) > 0;) out.append(bytes, static_cast<size_t>(n));
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(savedStdout);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  return out;
}

// A console line is "<stamp>  [<thread id, at least 4 digits>] <text>", the
// text cut at 2047 characters, a new line after it for mtPrintfLn; an empty
// text prints nothing.
TEST_F(ApiTest, ConsoleLinesAreTheStampTheThreadAndTheText) {
  const std::string longText(3000, 'x');
  const std::string out = CapturedPrints([&] {
    mtPrintf("%s", "");
    mtPrintf("[CheckBsSession] bExist = %d, itr->second = %p\n", 1, reinterpret_cast<void*>(0x5a5a0));
    mtPrintfLn("value %u", 7u);
    // 3000 characters are cut to 2047, the 2048-byte print buffer less its terminator.
    mtPrintf("%s", longText.c_str());
    mtPrintText("", 0);
    // The given length is only an upper bound: the text ends at the embedded zero after 15
    // characters, so "not this" must not appear.
    mtPrintText("text\nof its own\0not this", 40);
  });
  char tid[16];
  std::snprintf(tid, sizeof tid, "%04d", static_cast<int>(ZurTaskSelfId()));
  const std::string stamp = R"(\d{4,5}-\d{1,2}-\d{1,2} \d{1,2}:\d\d:\d\d\.\d{2,})";
  const std::string head = stamp + "  \\[" + tid + "\\] ";
  // The pattern has to match the whole output, so the two empty prints must have left no bytes,
  // not even a stamp. The cut text ends without a new line, and the next stamp follows directly
  // after its last x.
  const std::regex line("^" + head + R"(\[CheckBsSession\] bExist = 1, itr->second = 0x5a5a0\n)" + head +
                        "value 7\n" + head + "x{2047}" + head + "text\nof its own$");
  EXPECT_TRUE(std::regex_match(out, line)) << out.substr(0, 300);
}

TEST(PrintTextTest, PointersAreWrittenAsPrintfWritesThem) {
  // Zero takes the separate "(nil)" path, and all bits set gives the longest result, two digits
  // for each byte of the pointer.
  for (const uintptr_t v : {uintptr_t{0}, uintptr_t{1}, uintptr_t{0x5a5a0}, uintptr_t{0xdeadbeef},
                            ~uintptr_t{0}}) {
    char want[32];
    std::snprintf(want, sizeof want, "%p", reinterpret_cast<void*>(v));
    char got[32];
    const size_t n = mtPutPointer(got, reinterpret_cast<void*>(v));
    // mtPutPointer writes no terminator, so the text is built from the returned length.
    EXPECT_EQ(std::string(got, n), want);
  }
}

TEST_F(ApiTest, EnableAllBeforeInitLeavesTheFileOff) {
  CLogClient::Instance().Quit();
  // The switch is thrown while the client is stopped; the start that follows must not take it
  // over, so the file stays off until the second call.
  mtLogEnableAll(1);
  StartLocal();
  // Log is called directly to pass by the print switch that mtLogError checks.
  CLogClient::Instance().Log("MDL_API", MTLOG_LEVEL_ERROR, "not enabled");
  mtLogEnableAll(1);
  CLogClient::Instance().Log("MDL_API", MTLOG_LEVEL_ERROR, "enabled now");
  // Another task writes the file, so the test waits for the later text. Once that is there, an
  // earlier record that had been accepted would be expected in the file too.
  ASSERT_TRUE(mtlog_test::WaitForText(LogFile(), "enabled now"));
  EXPECT_EQ(mtlog_test::ReadFile(LogFile()).find("not enabled"), std::string::npos);
}

TEST(TimeStampTest, CountsStampsWithinOneSecond) {
  TZurLocalTime t{2026, 3, 4, 5, 6, 7};
  // The counter is process-wide and may still hold second 7 from an earlier test. A stamp for
  // second 1 forces a change, so the next one starts at .01.
  mtlog_internal::MakeTimeStamp(TZurLocalTime{2026, 3, 4, 5, 6, 1});
  EXPECT_EQ(mtlog_internal::MakeTimeStamp(t), "2026-3-4 5:06:07.01");
  EXPECT_EQ(mtlog_internal::MakeTimeStamp(t), "2026-3-4 5:06:07.02");
  // A different second stores 1 in the counter again, so the number goes from .02 back to .01.
  t.wSecond = 8;
  EXPECT_EQ(mtlog_internal::MakeTimeStamp(t), "2026-3-4 5:06:08.01");
  // Only the second is compared: the same second of another minute counts on.
  t.wMinute = 7;
  EXPECT_EQ(mtlog_internal::MakeTimeStamp(t), "2026-3-4 5:07:08.02");
}

TEST(TimeStampTest, CutsToTheBufferAndRefusesAZeroSize) {
  char small[10];
  std::memset(small, 'z', sizeof small);
  // Ten bytes hold nine characters and the terminator; the stamp is longer than that and is cut.
  mtLogTimeStamp(small, sizeof small);
  EXPECT_EQ(std::strlen(small), 9u);
  char untouched[4] = {'a', 'b', 'c', 0};
  // A size of 0 leaves no room even for the terminator, so the function prints a message and
  // returns without writing to the buffer.
  mtLogTimeStamp(untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(RecordCodecTest, RoundTripsEveryField) {
  mtlog_internal::LogRecord in;
  in.logger = "MDL_X";
  in.level = MTLOG_LEVEL_WARN;
  in.context = "ctx";
  in.message = "hello";
  in.thread = "1234";
  in.seconds = 1700000000;
  in.micros = 123456;
  // An empty file and line -1 are what a component message carries, so the codec must keep an
  // empty text and a negative number.
  in.file = "";
  in.line = -1;
  std::string buf;
  ASSERT_TRUE(mtlog_internal::EncodeRecord(in, &buf));
  // Big-endian length and bytes of the first text.
  EXPECT_EQ(buf.substr(0, 9), std::string("\0\0\0\5MDL_X", 9));
  mtlog_internal::LogRecord out;
  ASSERT_TRUE(mtlog_internal::DecodeRecord(reinterpret_cast<const uint8_t*>(buf.data()), buf.size(), &out));
  EXPECT_EQ(out.logger, in.logger);
  EXPECT_EQ(out.level, in.level);
  EXPECT_EQ(out.context, in.context);
  EXPECT_EQ(out.message, in.message);
  EXPECT_EQ(out.thread, in.thread);
  EXPECT_EQ(out.seconds, in.seconds);
  EXPECT_EQ(out.micros, in.micros);
  EXPECT_EQ(out.file, in.file);
  EXPECT_EQ(out.line, -1);
}

TEST(RecordCodecTest, CutsALongMessageAndRefusesBrokenContent) {
  mtlog_internal::LogRecord in;
  in.logger = "MDL_X";
  in.message = std::string(20000, 'm');
  std::string buf;
  ASSERT_TRUE(mtlog_internal::EncodeRecord(in, &buf));
  // The message gives way to the other fields, and the record fills the limit exactly.
  EXPECT_EQ(buf.size(), kMtLogRecordMax);
  mtlog_internal::LogRecord out;
  const auto* data = reinterpret_cast<const uint8_t*>(buf.data());
  ASSERT_TRUE(mtlog_internal::DecodeRecord(data, buf.size(), &out));
  // Comparing with a prefix of the original avoids fixing the cut length, which depends on how
  // much room the other fields take.
  EXPECT_EQ(out.message, in.message.substr(0, out.message.size()));
  // With its last byte gone the final field is incomplete, and three bytes cannot even hold the
  // four-byte length of the first text.
  EXPECT_FALSE(mtlog_internal::DecodeRecord(data, buf.size() - 1, &out));
  EXPECT_FALSE(mtlog_internal::DecodeRecord(data, 3, &out));
  std::string bad = buf;
  bad[0] = '\x7f';  // a text length far beyond the content
  EXPECT_FALSE(mtlog_internal::DecodeRecord(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &out));
}

// The remote mode sends every record, DEBUG included, as one datagram.
TEST_F(PlatformFixture, RemoteModeSendsRecordsByUdp) {
  // The port is left at 0 so that the system picks a free one; getsockname then reads it back for
  // the client's parameters.
  const int rx = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(rx, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  TMtLogInitParam p;
  p.bRemote = 1;
  p.wRemotePort = ntohs(addr.sin_port);
  p.strRemoteFile = "remote.log";
  ASSERT_TRUE(CLogClient::Instance().Init(p));
  CLogClient::Instance().RegModule("MDL_UDP");
  // This record must not be sent. If it were, it would be the first datagram in the queue and the
  // message check below would fail.
  CLogClient::Instance().Log("MDL_UDP", MTLOG_LEVEL_DEBUG, "before enable");
  mtLogEnableAll(1);
  CLogClient::Instance().Log("MDL_UDP", MTLOG_LEVEL_DEBUG, "over udp");

  pollfd pfd{rx, POLLIN, 0};
  // The wait is limited to three seconds, so a lost datagram fails the test instead of blocking it
  // in recv.
  ASSERT_EQ(poll(&pfd, 1, 3000), 1);
  uint8_t buf[kMtLogRecordMax];
  const ssize_t n = recv(rx, buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  mtlog_internal::LogRecord r;
  ASSERT_TRUE(mtlog_internal::DecodeRecord(buf, static_cast<size_t>(n), &r));
  EXPECT_EQ(r.logger, "MDL_UDP");
  // DEBUG arrives although lcdbgon was never run: the console switch does not hold back the remote
  // record.
  EXPECT_EQ(r.level, MTLOG_LEVEL_DEBUG);
  // In remote mode the context field carries the remote file name.
  EXPECT_EQ(r.context, "remote.log");
  EXPECT_EQ(r.message, "over udp");
  EXPECT_EQ(r.line, -1);
  close(rx);
}

}  // namespace

namespace {

TEST(StartInBaseTest, RefusesMissingTooLongOrUnusableBaseDirectories) {
  EXPECT_EQ(mtLogStartInBase(nullptr), 1);
  EXPECT_EQ(mtLogStartInBase(""), 1);
  // 250 characters and "/log" make 254; with the 11 bytes of "/mtlog.txt" and its terminator that
  // is 265, over the limit of 256, so it is refused before any directory is made.
  EXPECT_EQ(mtLogStartInBase(std::string(250, 'a').c_str()), 1);
  // mkdir creates one level only, so a missing parent makes it fail with an error other than
  // EEXIST.
  EXPECT_EQ(mtLogStartInBase("/nonexistent-mtlog-base/x"), 1);
  // Each refusal returns before mtLogInit, so none of the calls may have started the client.
  EXPECT_FALSE(CLogClient::Instance().IsInitialized());
}

}  // namespace
