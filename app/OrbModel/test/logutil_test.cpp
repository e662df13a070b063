// The debug-shell diagnostics: the console redirect, the stack dumps and the
// descriptor dump, run through the shell's command table.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "orb/logutil.h"
#include "orbmodel_fixture.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"

namespace {

using orb::NDLogUtil;

// A path that cannot be opened gives an empty string rather than a failure, so a missing file
// shows up as a mismatch in the comparison that uses the text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The one folder under <D>/Thread (the dump's time), or empty.
std::vector<std::string> DumpFolders(const std::string& threadRoot) {
  std::vector<std::string> out;
  // A folder that does not exist yet makes opendir return null and leaves the list empty. The
  // main-queue test counts on that to show that nothing has been dumped.
  if (DIR* dir = ::opendir(threadRoot.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      // readdir also reports "." and "..", so names starting with a dot are dropped and a size of
      // 1 means exactly one dump folder.
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    }
    ::closedir(dir);
  }
  return out;
}

class LogUtilTest : public orbtest::PlainModelTest {
 protected:
  void SetUp() override {
    orbtest::PlainModelTest::SetUp();
    NDLogUtil::setConsoleSink([this](std::string_view text) {
      // The lock covers console_ on whatever thread the sink is called, since TakeConsole reads
      // and empties the same string.
      std::lock_guard<std::mutex> lock(mu_);
      console_ += text;
    });
    NDLogUtil::startWork();
  }
  void TearDown() override {
    // A failed ASSERT returns from the test body at once, perhaps before its own "ndlogstop".
    // Stopping here gives the streams back before the next test, and it comes before the sink is
    // dropped because the sink captures this fixture.
    if (NDLogUtil::redirectStarted()) Run("ndlogstop 0");
    NDLogUtil::setConsoleSink(nullptr);
    orbtest::PlainModelTest::TearDown();
  }
  // Runs a command line as the shell does; its return value.
  int Run(const std::string& line) {
    // Starting at -1 keeps a command that stores no result from passing for one that returned 0.
    // The shell's own return value is checked apart from the command's.
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
    return result;
  }
  std::string TakeConsole() {
    std::lock_guard<std::mutex> lock(mu_);
    // Taking empties the buffer, so each check sees just the text written since the one before.
    return std::exchange(console_, std::string());
  }
  std::string Document() const { return StateHome() + "/orb/Config"; }

 private:
  std::mutex mu_;
  std::string console_;
};

// "ndlogstart" twice redirects once; "ndlogstop" before a start does
// nothing; mode 1 takes the standard error only and the file starts empty
// at every start.
TEST_F(LogUtilTest, RedirectCommandsGuardTheRedirectAndModeOneTakesStandardErrorOnly) {
  EXPECT_EQ(Run("ndlogstop"), 0);
  EXPECT_EQ(TakeConsole(), "stop already\n");
  EXPECT_FALSE(NDLogUtil::redirectStarted());

  EXPECT_EQ(Run("ndlogstart 1"), 0);
  // The refused second start also returns 0; the console text is what tells it from the first.
  EXPECT_EQ(Run("ndlogstart 1"), 0);
  EXPECT_EQ(TakeConsole(), "start success\nstart already\n");
  EXPECT_TRUE(NDLogUtil::redirectStarted());
  const char err1[] = "console log line one\n";
  // write goes straight to the descriptor, past any stdio buffer, so the text has arrived before
  // the next command runs. The - 1 leaves out the string's closing null.
  ASSERT_EQ(::write(STDERR_FILENO, err1, sizeof err1 - 1), static_cast<ssize_t>(sizeof err1 - 1));
  const char out1[] = "standard output stays on the console\n";
  ASSERT_EQ(::write(STDOUT_FILENO, out1, sizeof out1 - 1), static_cast<ssize_t>(sizeof out1 - 1));
  EXPECT_EQ(Run("ndlogstop 1"), 0);
  EXPECT_EQ(TakeConsole(), "stop success\n");
  const std::string path = Document() + "/NDLog.txt";
  // Full equality also proves that the standard output line above stayed out of the file.
  EXPECT_EQ(ReadAll(path), err1);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits beside the permission bits, so the file must be
  // readable and writable by its owner and carry nothing else.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Back on the console: this line does not reach the file.
  const char after[] = "after the redirect\n";
  ASSERT_EQ(::write(STDERR_FILENO, after, sizeof after - 1), static_cast<ssize_t>(sizeof after - 1));
  EXPECT_EQ(ReadAll(path), err1);

  // A new start empties the file.
  EXPECT_EQ(Run("ndlogstart 1"), 0);
  const char err2[] = "console log line two\n";
  ASSERT_EQ(::write(STDERR_FILENO, err2, sizeof err2 - 1), static_cast<ssize_t>(sizeof err2 - 1));
  EXPECT_EQ(Run("ndlogstop 1"), 0);
  // A file opened for appending would hold err1 followed by err2 here.
  EXPECT_EQ(ReadAll(path), err2);
  EXPECT_EQ(Run("ndlogstop 1"), 0);
  EXPECT_EQ(TakeConsole(), "start success\nstop success\nstop already\n");
}

// Mode 0 takes both streams and puts both back.
TEST_F(LogUtilTest, RedirectModeZeroTakesBothStreams) {
  EXPECT_EQ(Run("ndlogstart 0"), 0);
  const char out[] = "to standard output\n";
  const char err[] = "to standard error\n";
  ASSERT_EQ(::write(STDOUT_FILENO, out, sizeof out - 1), static_cast<ssize_t>(sizeof out - 1));
  ASSERT_EQ(::write(STDERR_FILENO, err, sizeof err - 1), static_cast<ssize_t>(sizeof err - 1));
  EXPECT_EQ(Run("ndlogstop 0"), 0);
  // Both texts must be there whole and in the order written. Two streams writing from separate
  // offsets would overwrite each other at the start of the file.
  EXPECT_EQ(ReadAll(Document() + "/NDLog.txt"), std::string(out) + err);
  struct stat outNow {}, errNow {}, file {};
  ASSERT_EQ(::stat((Document() + "/NDLog.txt").c_str(), &file), 0);
  ASSERT_EQ(::fstat(STDOUT_FILENO, &outNow), 0);
  ASSERT_EQ(::fstat(STDERR_FILENO, &errNow), 0);
  // A file is identified by inode and device together, since inode numbers repeat across file
  // systems. A descriptor still on the log would match in both.
  EXPECT_FALSE(outNow.st_ino == file.st_ino && outNow.st_dev == file.st_dev);
  EXPECT_FALSE(errNow.st_ino == file.st_ino && errNow.st_dev == file.st_dev);
}

// The commands' answers reach the shell's screen by default.
TEST_F(LogUtilTest, AnswersGoToTheShellScreenWithoutASink) {
  NDLogUtil::setConsoleSink(nullptr);
  zurtest::TelnetCapture telnet;
  EXPECT_EQ(Run("ndlogstop"), 0);
  EXPECT_NE(telnet.Take().find("stop already\n"), std::string::npos);
}

// A count of 0 prints the two header lines and the refusal only.
TEST_F(LogUtilTest, DescriptorDumpOfCountZeroQueriesNothing) {
  // A refused count returns 1, where a completed dump returns 0.
  EXPECT_EQ(NDLogUtil::fdDump(0), 1);
  EXPECT_EQ(TakeConsole(), "[zurdumpfd]FD_SETSIZE:1024\n[zurdumpfd]AF_INET:2, AF_INET6:10\n"
                           "[zurdumpfd]invalid maxnum :0\n");
  EXPECT_EQ(NDLogUtil::fdDump(-3), 1);
  EXPECT_NE(TakeConsole().find("[zurdumpfd]invalid maxnum :-3\n"), std::string::npos);
}

// Each kind of descriptor gets its line; sockets their type and addresses;
// a closed descriptor its failure, and the dump goes on.
TEST_F(LogUtilTest, DescriptorDumpDescribesEachDescriptor) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  int file = ::open((Home() + "/plain").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  int dir = ::open(Home().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in in {};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof in;
  // The port was left 0 at the bind, so the kernel picked a free one. This reads it back into the
  // same structure, which the client then connects to.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&in), &len), 0);
  const unsigned port = ntohs(in.sin_port);
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Nothing calls accept: the kernel completes the connection from the listener's backlog, which
  // is enough for the client to have a remote address.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
  int udp6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(udp6, 0);
  sockaddr_in6 in6 {};
  in6.sin6_family = AF_INET6;
  in6.sin6_addr = in6addr_loopback;
  // Without an IPv6 loopback address the bind fails, and just the check of the IPv6 address line
  // is skipped.
  bool haveV6 = ::bind(udp6, reinterpret_cast<sockaddr*>(&in6), sizeof in6) == 0;
  socklen_t len6 = sizeof in6;
  ::getsockname(udp6, reinterpret_cast<sockaddr*>(&in6), &len6);
  // Duplicating and closing yields a number that is known to be free, and the test opens nothing
  // more before the dump.
  int closed = ::dup(file);
  ::close(closed);

  int maxFd = std::max({pipeFds[0], pipeFds[1], file, dir, listener, client, udp6, closed});
  // The argument is a count, not a highest number: with 12 as the highest descriptor, 13 covers 0
  // to 12.
  EXPECT_EQ(NDLogUtil::fdDump(maxFd + 1), 0);
  std::string out = TakeConsole();
  auto has = [&out](const std::string& text) { return out.find(text) != std::string::npos; };
  auto tag = [](int fd) {
    char buf[16];
    // Descriptor 7 becomes "(0007)".
    std::snprintf(buf, sizeof buf, "(%04d)", fd);
    return std::string(buf);
  };
  EXPECT_TRUE(has("\t" + tag(pipeFds[0]) + "FIFO/pipe\n"));
  EXPECT_TRUE(has("\t" + tag(file) + "regular file\n"));
  EXPECT_TRUE(has("\t" + tag(dir) + "directory\n"));
  EXPECT_TRUE(has("[zurdumpfd]fstat(" + std::to_string(closed) + ") fail:9(Bad file descriptor)\n")) << out;
  // One unbroken string checks the order of the lines as well. A listening socket has no peer,
  // hence error 107, which is ENOTCONN on Linux.
  EXPECT_TRUE(has("\t" + tag(listener) + "socket\n\ttype : SOCK_STREAM\n\tlocal addr(2):127.0.0.1@" +
                  std::to_string(port) + "\n\tgetpeername fail:107(Transport endpoint is not connected)\n"))
      << out;
  // The client's own port is picked by the kernel, so the expected text ends at the "@".
  EXPECT_TRUE(has("\t" + tag(client) + "socket\n\ttype : SOCK_STREAM\n\tlocal addr(2):127.0.0.1@"));
  EXPECT_TRUE(has("\tremote addr(2):127.0.0.1@" + std::to_string(port) + "\n"));
  if (haveV6) {
    EXPECT_TRUE(has("\t" + tag(udp6) + "socket\n\ttype : SOCK_DGRAM\n\tlocal addr(10):00:00:00:00:00:00:00:01@" +
                    std::to_string(ntohs(in6.sin6_port)) + "\n"))
        << out;
  }
  // The summary counts the descriptors that answered.
  int valid = 0;
  // The recount has to run before the descriptors are closed below, while the table is still as
  // the dump saw it.
  for (int fd = 0; fd <= maxFd; ++fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) ++valid;
  }
  EXPECT_TRUE(has("[zurdumpfd][summary]total valid fd nums:" + std::to_string(valid) + "\n")) << out;
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(out.rfind("[zurdumpfd]FD_SETSIZE:1024\n[zurdumpfd]AF_INET:2, AF_INET6:10\n", 0), 0u);

  for (int fd : {pipeFds[0], pipeFds[1], file, dir, listener, client, udp6}) ::close(fd);
}

// "ndallfd" dumps descriptors 0..511.
TEST_F(LogUtilTest, AllFdCommandDumpsFiveHundredTwelveDescriptors) {
  EXPECT_EQ(Run("ndallfd"), 0);
  std::string out = TakeConsole();
  EXPECT_NE(out.find("[zurdumpfd][debug]fstat(511)\n"), std::string::npos);
  EXPECT_EQ(out.find("[zurdumpfd][debug]fstat(512)\n"), std::string::npos);
  EXPECT_NE(out.find("[zurdumpfd][summary]total valid fd nums:"), std::string::npos);
}

// "ndallthread" lists every thread of the process and writes the dump under
// a folder of the time.
TEST_F(LogUtilTest, AllThreadCommandWritesTheDumpOfEveryThread) {
  EXPECT_EQ(Run("ndallthread"), 0);
  std::vector<std::string> folders = DumpFolders(Document() + "/Thread");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(std::regex_match(folders[0], std::regex("[0-9]{14}")));
  std::string text = ReadAll(Document() + "/Thread/" + folders[0] + "/AllThreadFile.txt");
  // On Linux the main thread's id equals the process id, so getpid() names its entry.
  EXPECT_NE(text.find("Thread " + std::to_string(::getpid()) + " \""), std::string::npos) << text;
  EXPECT_NE(text.find("Calling Thread "), std::string::npos);
  EXPECT_EQ(TakeConsole(), text);
}

// "ndmainthread" takes the stack on the main queue: nothing until it runs.
TEST_F(LogUtilTest, MainThreadCommandDumpsOnTheMainQueue) {
  EXPECT_EQ(Run("ndmainthread"), 0);
  // The command has returned 0 already, but its work is still waiting on the main queue until
  // Drain.
  EXPECT_TRUE(DumpFolders(Document() + "/Thread").empty());
  EXPECT_EQ(TakeConsole(), "");
  Drain();
  std::vector<std::string> folders = DumpFolders(Document() + "/Thread");
  ASSERT_EQ(folders.size(), 1u);
  std::string text = ReadAll(Document() + "/Thread/" + folders[0] + "/MainThreadFile.txt");
  EXPECT_EQ(text.rfind("Main thread Thread ", 0), 0u) << text;
  // More than two line breaks means there are stack lines below the heading.
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_EQ(TakeConsole(), text);
  EXPECT_EQ(NDLogUtil::currentThreadStack().rfind("Thread ", 0), 0u);
}

}  // namespace
