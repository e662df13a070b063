// Port checks, the port manager, and the file and process helpers.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../src/mtutils_port_internal.h"
#include "mtblock/mtblock.h"
#include "mtblock_test_util.h"
#include "mtutils/mterrcode.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace {

using mtblock_test::OutputFixture;

// A socket bound to an ephemeral port of the any-address.
int BoundSocket(int family, int type, uint16_t* port) {
  const int s = socket(family, type, 0);
  if (s < 0) return -1;
  sockaddr_storage ss{};
  socklen_t len;
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    len = sizeof(sockaddr_in);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    len = sizeof(sockaddr_in6);
  }
  if (bind(s, reinterpret_cast<sockaddr*>(&ss), len) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&ss), &len)) {
    close(s);
    return -1;
  }
  *port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                  : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return s;
}

// A port that was free a moment ago.
uint16_t FreePort(int type) {
  uint16_t port = 0;
  const int s = BoundSocket(AF_INET, type, &port);
  close(s);
  return port;
}

int OpenFdCount() {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(PortTest, TcpPortOfAListeningSocketIsUsed) {
  uint16_t port = 0;
  const int s = BoundSocket(AF_INET, SOCK_STREAM, &port);
  ASSERT_GE(s, 0);
  ASSERT_EQ(listen(s, 1), 0);
  EXPECT_EQ(mtCheckTcpPortUsed(port, 1), 1);
  close(s);
  EXPECT_EQ(mtCheckTcpPortUsed(FreePort(SOCK_STREAM), 1), 0);
}

// A server's port left with a connection in TIME_WAIT (the server closed
// first, as at a stop) is listed in the system's TCP table: it is taken.
TEST(PortTest, TcpPortInTimeWaitIsTaken) {
  const uint16_t port = zurtest::PortLeftInTimeWait();
  ASSERT_NE(port, 0);
  // The TIME_WAIT entry is in the system table, on the server's port.
  std::ifstream table("/proc/net/tcp");
  char hex[16];
  std::snprintf(hex, sizeof hex, ":%04X ", port);
  std::string line;
  bool timeWait = false;
  while (std::getline(table, line)) {
    if (line.find(hex) != std::string::npos && line.find(" 06 ") != std::string::npos) timeWait = true;
  }
  ASSERT_TRUE(timeWait) << "no TIME_WAIT entry on port " << port;
  EXPECT_EQ(mtCheckTcpPortUsed(port, 1), 1);
}

// The table is read first: a port it lists is taken even though a bind
// would work. Without a table the bind test alone decides, with
// SO_REUSEADDR off, so that a TIME_WAIT entry still holds the port.
TEST(PortTest, TcpTableFirstThenTheBindTest) {
  const std::string dir = zurtest::MakeTempDir("mtblock_tcp_table");
  ASSERT_FALSE(dir.empty());
  const uint16_t listed = FreePort(SOCK_STREAM);
  ASSERT_NE(listed, 0);
  const std::string table = dir + "/tcp";
  {
    char row[160];
    std::snprintf(row, sizeof row, "   0: 0100007F:%04X 00000000:0000 0A 00000000:00000000 00:00000000 00000000\n",
                  listed);
    std::ofstream(table) << "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt\n" << row;
  }
  const std::string missing = dir + "/none";
  const uint16_t timeWait = zurtest::PortLeftInTimeWait();
  ASSERT_NE(timeWait, 0);
  struct Case {
    const char* name;
    const std::string* table;
    uint16_t port;
    int used;
  };
  const Case cases[] = {
      {"listed in the table, bind would work", &table, listed, 1},
      {"not listed, free", &table, FreePort(SOCK_STREAM), 0},
      {"no table, free", &missing, FreePort(SOCK_STREAM), 0},
      {"no table, TIME_WAIT", &missing, timeWait, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mtCheckTcpPortUsedIn(c.table->c_str(), c.port, 1), c.used);
  }
  // A listener of another server, on the loopback address only, takes it.
  zurtest::HeldPort other;
  ASSERT_NE(other.port(), 0);
  EXPECT_EQ(mtCheckTcpPortUsedIn(missing.c_str(), other.port(), 1), 1);
  std::filesystem::remove_all(dir);
}

TEST(PortTest, Ipv6TcpAndUdpTables) {
  uint16_t port = 0;
  const int s = BoundSocket(AF_INET6, SOCK_STREAM, &port);
  if (s < 0) GTEST_SKIP() << "no IPv6";
  ASSERT_EQ(listen(s, 1), 0);
  EXPECT_EQ(mtCheckTcpPortUsed(port, 0), 1);
  close(s);
  const int u = BoundSocket(AF_INET6, SOCK_DGRAM, &port);
  ASSERT_GE(u, 0);
  EXPECT_EQ(mtCheckUdpPortUsed(port, 0), 1);
  close(u);
}

TEST(PortTest, UdpPortOfABoundSocketIsUsed) {
  uint16_t port = 0;
  const int s = BoundSocket(AF_INET, SOCK_DGRAM, &port);
  ASSERT_GE(s, 0);
  EXPECT_EQ(mtCheckUdpPortUsed(port, 1), 1);
  EXPECT_EQ(mtIsUdpPortUsed(port, 1, 1), 1);
  close(s);
  const uint16_t free_port = FreePort(SOCK_DGRAM);
  EXPECT_EQ(mtCheckUdpPortUsed(free_port, 1), 0);
  EXPECT_EQ(mtIsUdpPortUsed(free_port, 1, 1), 0);
}

TEST_F(OutputFixture, BindingADatagramPortTwiceFailsAndLeavesNoSocket) {
  CBindPortMgr mgr;
  const uint16_t port = FreePort(SOCK_DGRAM);
  ASSERT_EQ(mgr.BindSocket(SOCK_DGRAM, port), 1);
  EXPECT_EQ(mgr.GetFreeIndex(), 1);
  const int fds = OpenFdCount();
  EXPECT_EQ(mgr.BindSocket(SOCK_DGRAM, port), 0);
  EXPECT_EQ(OpenFdCount(), fds);
  EXPECT_NE(TakeTelnet().find("CBindPortMgr::BindSocket: bind " + std::to_string(port) + " failed\n"),
            std::string::npos);
  EXPECT_EQ(mtIsUdpPortUsed(port, 1, 1), 1);
  mgr.ReleasePort(port);
  EXPECT_EQ(mgr.GetFreeIndex(), 0);
  EXPECT_EQ(mtIsUdpPortUsed(port, 1, 1), 0);
}

TEST(PortTest, StreamPortsListenUntilReleased) {
  CBindPortMgr mgr;
  const uint16_t port = FreePort(SOCK_STREAM);
  ASSERT_EQ(mgr.BindSocket(SOCK_STREAM, port), 1);
  EXPECT_EQ(mtCheckTcpPortUsed(port, 1), 1);
  mgr.ReleasePort(port);
  EXPECT_EQ(mtCheckTcpPortUsed(port, 1), 0);
}

TEST(PortTest, FlatUdpBindAndRelease) {
  const uint16_t port = FreePort(SOCK_DGRAM);
  EXPECT_EQ(mtBindUdpPort(port), 0);
  EXPECT_EQ(mtBindUdpPort(port), 1);
  EXPECT_EQ(mtReleasePort(port), 1);
  EXPECT_EQ(mtIsUdpPortUsed(port, 1, 1), 0);
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zurtest::MakeTempDir("mtblock_test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_ + "/f", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(FileTest, MakeDirsMakesEveryMissingLevel) {
  const std::string path = dir_ + "/a/b/c";
  EXPECT_EQ(mtMakeDirs(path.c_str()), 0u);
  EXPECT_EQ(mtIsDirExist((dir_ + "/a").c_str()), 1);
  EXPECT_EQ(mtIsDirExist((dir_ + "/a/b").c_str()), 1);
  EXPECT_EQ(mtIsDirExist(path.c_str()), 1);
  EXPECT_EQ(mtMakeDirs((path + "/").c_str()), 0u);  // all there already
  EXPECT_EQ(mtMakeDir(path.c_str()), MTUTILS_ERR_EXIST);
  EXPECT_EQ(mtMakeDirs(std::string(257, 'x').c_str()), MTUTILS_ERR_FILE);
  EXPECT_EQ(mtMakeDirs(nullptr), MTUTILS_ERR_FILE);
  // A prefix that is a file cannot be made into a directory.
  ASSERT_EQ(mtCreateFile((dir_ + "/file").c_str()), 0u);
  EXPECT_EQ(mtMakeDirs((dir_ + "/file/sub").c_str()), MTUTILS_ERR_FILE);
}

TEST_F(FileTest, CreateRenameSizeAndRemove) {
  const std::string f = dir_ + "/f";
  EXPECT_EQ(mtIsFileExist(f.c_str()), 0);
  EXPECT_EQ(mtCreateFile(f.c_str()), 0u);
  EXPECT_EQ(mtCreateFile(f.c_str()), MTUTILS_ERR_EXIST);
  EXPECT_EQ(mtCreateFile((dir_ + "/missing/f").c_str()), MTUTILS_ERR_FILE);
  std::ofstream(f) << "12345";
  uint64_t size = 0;
  EXPECT_EQ(mtGetFileSize(f.c_str(), &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(mtGetFileSize((dir_ + "/none").c_str(), &size), 1);
  EXPECT_EQ(mtRenameFile(f.c_str(), (dir_ + "/g").c_str()), 0);
  EXPECT_EQ(mtRenameFile(f.c_str(), (dir_ + "/h").c_str()), 1);
  EXPECT_EQ(mtIsDirExist((dir_ + "/g").c_str()), 0);
  EXPECT_EQ(mtRemoveFile((dir_ + "/g").c_str()), 0);
  EXPECT_EQ(mtRemoveFile((dir_ + "/g").c_str()), 1);
}

TEST_F(FileTest, SetFileModeOneLeavesNoPermissions) {
  const std::string f = dir_ + "/f";
  ASSERT_EQ(mtCreateFile(f.c_str()), 0u);
  EXPECT_EQ(mtSetFileMode(f.c_str(), 1), 0);
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0u);
  EXPECT_EQ(st.st_mode & S_IRUSR, 0u);
  EXPECT_EQ(mtSetFileMode(f.c_str(), 0), 0);
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(mtSetFileMode((dir_ + "/none").c_str(), 0), 1);
}

TEST(ProcessTest, ExecRunsTheProgramWithOnlyItsArgument) {
  int pid = 0;
  int status = 0;
  ASSERT_EQ(mtExec("/bin/true", "true", &pid), 0u);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ASSERT_EQ(mtExec("/nonexistent/program", "x", &pid), 0u);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);

  EXPECT_EQ(mtExec(nullptr, "x", &pid), MTUTILS_ERR_INPUT);
}

TEST(ProcessTest, IdsAndWorkingDirectory) {
  EXPECT_EQ(mtGetPid(), getpid());
  EXPECT_EQ(mtGetTid(), static_cast<uint32_t>(gettid()));
  char cwd[4096];
  EXPECT_EQ(mtGetCwd(cwd, sizeof cwd), 0);
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);
  char tiny[1];
  EXPECT_EQ(mtGetCwd(tiny, sizeof tiny), 1);
  errno = EACCES;
  EXPECT_EQ(mtGetLastError(), EACCES);
}

}  // namespace
