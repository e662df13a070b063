// System information and diagnostics: /proc readers against files in a temp
// dir, disk and address figures of this machine, serial ports on a
// pseudo-terminal, resource limits and the debug commands.

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "../src/log_internal.h"
#include "../src/sysinfo_internal.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zur/sysinfo.h"
#include "zurtest/temp_dir.h"

namespace {

std::mutex g_mu;
std::string g_out;

int Capture(const char* text) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_out += text;
  return 1;
}

std::string TakeOutput() {
  EXPECT_TRUE(ZurLogFlush());
  std::lock_guard<std::mutex> lock(g_mu);
  std::string out;
  out.swap(g_out);
  return out;
}

class SysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
    zurlog::SetTelnetSink(&Capture);
    ZurSetScrnLogLevel(0, 255);
    ZurClearCommands();
    ZurSysInfoRegCommands();
    dir_ = zurtest::MakeTempDir("zursysinfo");
    ASSERT_FALSE(dir_.empty());
    TakeOutput();
  }
  void TearDown() override {
    LogSysQuit();
    zurlog::SetTelnetSink(nullptr);
    zurlog::TableReset();
    ZurClearCommands();
    std::string cmd = "rm -rf " + dir_;
    (void)!system(cmd.c_str());
  }
  std::string File(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  static int Run(const std::string& line) {
    int rc = -999;
    EXPECT_EQ(ZurShellRunLine(line.c_str(), &rc), 0) << line;
    return rc;
  }
  std::string dir_;
};

// ---------------------------------------------------------------- CPU

TEST_F(SysInfoTest, CpuIdlePercentSamplesAtMostEveryThreeSeconds) {
  ZurManualClock clk;
  zursys::CpuReset();
  std::string stat = File("stat", "intr 5\ncpu  100 0 100 800 7 7\ncpu0 1 2 3 4\n");
  uint8_t idle = 0;
  // The very first sample answers the reserve: 100.
  ASSERT_EQ(zursys::CpuInfoFrom(stat.c_str(), &idle), 1);
  EXPECT_EQ(idle, 100);
  // One second later: the reserve again, counted.
  clk.Advance(1000);
  File("stat", "cpu  150 0 150 900\n");
  ASSERT_EQ(zursys::CpuInfoFrom(stat.c_str(), &idle), 1);
  EXPECT_EQ(idle, 100);
  EXPECT_EQ(zursys::CpuStatsGet().reserved, 1u);
  EXPECT_NE(TakeOutput().find("ZurGetCpuInfo in short time interval , reserved IdleCpu percent : 100!"),
            std::string::npos);
  // After 3 seconds: (900 - 800) * 100 / (1200 - 1000) = 50.
  clk.Advance(2000);
  ASSERT_EQ(zursys::CpuInfoFrom(stat.c_str(), &idle), 1);
  EXPECT_EQ(idle, 50);
  // Unchanged totals answer the (new) reserve.
  clk.Advance(3000);
  ASSERT_EQ(zursys::CpuInfoFrom(stat.c_str(), &idle), 1);
  EXPECT_EQ(idle, 50);
  zursys::CpuStats s = zursys::CpuStatsGet();
  EXPECT_EQ(s.calls, 4u);
  EXPECT_EQ(s.successes, 3u);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(s.minIdle, 50);
  EXPECT_EQ(s.maxIdle, 100);

  // Failures: no file, no cpu line, no output pointer.
  clk.Advance(3000);
  EXPECT_EQ(zursys::CpuInfoFrom((dir_ + "/missing").c_str(), &idle), 0);
  EXPECT_EQ(zursys::CpuInfoFrom(File("bad", "intr 1\n").c_str(), &idle), 0);
  EXPECT_EQ(zursys::CpuInfoFrom(stat.c_str(), nullptr), 0);
  EXPECT_EQ(zursys::CpuStatsGet().failures, 2u);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("Zur : ZurGetCpuInfo fopen /proc/stat failed! errno : 2"), std::string::npos);
  EXPECT_NE(out.find("Zur : ZurGetCpuInfo sscanf cpu stat failed!"), std::string::npos);

  // The machine's own figures.
  clk.Advance(3000);
  EXPECT_EQ(ZurGetCpuInfo(&idle), 1);
  EXPECT_LE(idle, 100);
  EXPECT_EQ(Run("ZurCpuShow"), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("g_dwZurGetCpuNum : "), std::string::npos) << out;
  EXPECT_NE(out.find("g_dwMaxIdleCpu : "), std::string::npos);
}

// ---------------------------------------------------------------- memory and disk

TEST_F(SysInfoTest, MemoryFigures) {
  TZurMemInfo m{};
  EXPECT_EQ(zursys::MemInfoFrom(File("m1", "MemFree: 300 kB\nMemTotal: 1000 kB\n").c_str(), &m), 1);
  EXPECT_EQ(m.qwTotal, 1000u);
  EXPECT_EQ(m.qwFree, 300u);
  EXPECT_EQ(m.qwUsed, 700u);
  m = {1, 2, 3};
  EXPECT_EQ(zursys::MemInfoFrom(File("m2", "MemTotal: 1000 kB\n").c_str(), &m), 0);
  EXPECT_EQ(m.qwTotal + m.qwUsed + m.qwFree, 0u);
  EXPECT_EQ(zursys::MemInfoFrom(File("m3", "MemFree: 1 kB\n").c_str(), &m), 0);
  EXPECT_EQ(ZurGetMemInfo(&m), 1);
  EXPECT_GT(m.qwTotal, 0u);

  TZurMemInfoEx x{};
  EXPECT_EQ(zursys::MemInfoExFrom(
                File("x1", "MemAvailable: 5 kB\nMemFree: 4 kB\nMemTotal: 9 kB\n").c_str(), &x),
            0u);
  EXPECT_EQ(x.qwTotal, 9u);
  EXPECT_EQ(x.qwFree, 4u);
  EXPECT_EQ(x.qwAvailable, 5u);
  EXPECT_EQ(zursys::MemInfoExFrom(File("x2", "MemTotal: 9 kB\nMemFree: 4 kB\n").c_str(), &x),
            327683u);
  EXPECT_EQ(x.qwTotal, ~0ull);
  EXPECT_EQ(x.qwFree, ~0ull);
  EXPECT_EQ(x.qwAvailable, ~0ull);
  EXPECT_EQ(zursys::MemInfoExFrom(File("x3", "MemTotal: 9 kB\n").c_str(), &x), 0x70003u);
  EXPECT_EQ(zursys::MemInfoExFrom((dir_ + "/none").c_str(), &x), ENOENT * 65536u + 2u);
  EXPECT_EQ(zursys::MemInfoExFrom("/proc/meminfo", nullptr), 1u);
  EXPECT_EQ(ZurGetMemInfoEx(&x), 0u);
  EXPECT_NE(TakeOutput().find("total:1, free:1, avail:0, failed"), std::string::npos);
}

TEST_F(SysInfoTest, DiskFigures) {
  TZurDiskInfo d{};
  EXPECT_EQ(ZurGetDiskInfo(dir_.c_str(), &d), 1);
  EXPECT_GT(d.qwTotal, 0u);
  EXPECT_LE(d.qwUsed, d.qwTotal);
  EXPECT_LE(d.qwAvailable, d.qwTotal);
  EXPECT_LE(d.qwTotal, 0xFFFFFFFFull);
  std::string longPath(256, 'a');
  longPath[0] = '/';
  EXPECT_EQ(ZurGetDiskInfo(longPath.c_str(), &d), 0);
  EXPECT_EQ(ZurGetDiskInfo(std::string(255, '/').c_str(), &d), 1);
  EXPECT_EQ(ZurGetDiskInfo("", &d), 0);
  EXPECT_EQ(ZurGetDiskInfo(nullptr, &d), 0);
  EXPECT_EQ(ZurGetDiskInfo((dir_ + "/missing").c_str(), &d), 0);
}

// ---------------------------------------------------------------- addresses

TEST_F(SysInfoTest, AddressList) {
  TZurNetAddrEntry e[64];
  uint16_t count = 0;
  EXPECT_EQ(_zur_in_NetAddrListGet(e, &count, 1, 0), 8);
  EXPECT_EQ(_zur_in_NetAddrListGet(nullptr, &count, 1, 0), 8);
  count = 64;
  ASSERT_EQ(ZurNetAddrListGet(e, &count), 0);
  bool loopback = false;
  for (uint16_t i = 0; i < count; ++i) {
    if (e[i].dwFamily != AF_INET) continue;
    loopback |= reinterpret_cast<sockaddr_in&>(e[i].tAddr).sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  }
  EXPECT_TRUE(loopback);
  // Without the loopback interface 127.0.0.1 is missing.
  count = 64;
  ASSERT_EQ(_zur_in_NetAddrListGet(e, &count, 0, 0), 0);
  for (uint16_t i = 0; i < count; ++i) {
    if (e[i].dwFamily == AF_INET) {
      EXPECT_NE(reinterpret_cast<sockaddr_in&>(e[i].tAddr).sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    }
  }
  // Capacity 1 fills one entry.
  count = 1;
  ASSERT_EQ(ZurNetAddrListGet(e, &count), 0);
  EXPECT_EQ(count, 1);

  uint32_t ips[16];
  uint16_t n = ZurNetIpv4ListGet(ips, 16);
  EXPECT_GE(n, 1);
  EXPECT_EQ(ZurNetIpv4ListGet(nullptr, 16), 0);
  EXPECT_EQ(ZurIsLocalHost(htonl(INADDR_LOOPBACK)), 1);
  EXPECT_EQ(ZurIsLocalHost(inet_addr("192.0.2.77")), 0);  // documentation range
  TZurNetAddr v6{};
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&v6);
  a6->sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8::77", &a6->sin6_addr);
  EXPECT_EQ(ZurNetIsLocalHost(v6), 0);
}

// ---------------------------------------------------------------- serial ports

class SerialTest : public SysInfoTest {
 protected:
  void SetUp() override {
    SysInfoTest::SetUp();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GT(slave_, 0);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    ASSERT_EQ(zursys::SerialAdopt(kPort, slave_), 1);
  }
  void TearDown() override {
    if (slave_ > 0) ZurSerialClose(slave_);
    if (master_ >= 0) close(master_);
    SysInfoTest::TearDown();
  }
  static constexpr uint8_t kPort = 3;
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(SerialTest, OpenCloseAndTimeouts) {
  EXPECT_EQ(ZurSerialOpen(10), 0);
  EXPECT_EQ(ZurSerialOpen(kPort), slave_);  // an open port gives its descriptor again
  TZurCommTimeouts t{0, 2, 500, 7, 8};
  EXPECT_EQ(ZurSetCommTimeouts(slave_, &t), 1);
  TZurCommTimeouts back{};
  EXPECT_EQ(ZurGetCommTimeouts(slave_, &back), 1);
  EXPECT_EQ(memcmp(&t, &back, sizeof(t)), 0);
  EXPECT_EQ(ZurGetCommTimeouts(master_, &back), 0);  // not a port of the table
  uint32_t n = 99;
  EXPECT_EQ(ZurSerialWrite(slave_, "hi", 2, nullptr), 0);
  EXPECT_EQ(ZurSerialWrite(slave_, "hi", 2, &n), 1);
  EXPECT_EQ(n, 2u);
  char got[2];
  EXPECT_EQ(read(master_, got, 2), 2);
  EXPECT_EQ(ZurSerialClose(0), 0);
  EXPECT_EQ(ZurSerialClose(master_), 0);
  EXPECT_EQ(ZurSerialClose(slave_), 1);
  slave_ = -1;
  EXPECT_EQ(ZurGetCommTimeouts(slave_, &back), 0);
}

TEST_F(SerialTest, ReadWaitsForBytesWithinTheTimeouts) {
  ZurManualClock clk;
  // A silent port with only a total constant of 500 ms: 1 and count 0.
  TZurCommTimeouts t{0, 0, 500, 0, 0};
  ASSERT_EQ(ZurSetCommTimeouts(slave_, &t), 1);
  uint32_t count = 77;
  int rc = -1;
  char buf[8] = {};
  std::thread reader([&] { rc = ZurSerialRead(slave_, buf, sizeof(buf), &count); });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  clk.Advance(499);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rc, -1);  // still waiting
  clk.Advance(1);
  reader.join();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(count, 0u);

  // Bytes that are there come back; the interval time-out ends the read.
  TZurCommTimeouts iv{100, 0, 0, 0, 0};
  ASSERT_EQ(ZurSetCommTimeouts(slave_, &iv), 1);
  ASSERT_EQ(write(master_, "abc", 3), 3);
  // The pseudo-terminal hands bytes over asynchronously: let them arrive
  // before the clock moves.
  pollfd arrived{slave_, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 2000), 1);
  rc = -1;
  std::thread reader2([&] { rc = ZurSerialRead(slave_, buf, sizeof(buf), &count); });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  clk.Advance(100);
  reader2.join();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");

  // Exactly the asked length, no time-outs at all.
  ASSERT_EQ(ZurSetCommTimeouts(slave_, &(t = {0, 0, 0, 0, 0})), 1);
  ASSERT_EQ(write(master_, "xyz", 3), 3);
  EXPECT_EQ(ZurSerialRead(slave_, buf, 2, &count), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ZurSerialRead(slave_, nullptr, 2, &count), 0);
  EXPECT_EQ(ZurSerialRead(slave_, buf, 0, &count), 0);
  EXPECT_EQ(ZurSerialRead(master_, buf, 1, &count), 0);
}

TEST_F(SerialTest, LineSettings) {
  TZurCommState st{0, 9600, 0, 0, 0, 8, ZUR_PARITY_NONE, 1};
  ASSERT_EQ(ZurSetCommState(slave_, &st), 1);
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));

  EXPECT_EQ(t.c_iflag & INPCK, 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

  // (A pseudo-terminal keeps 8 bits without parity generation whatever it is
  // told; the stop bits, the input check and the speed stick.)
  st = {0, 19200, 0, 0, 0, 7, ZUR_PARITY_EVEN, 2};
  ASSERT_EQ(ZurSetCommState(slave_, &st), 1);
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_iflag & INPCK, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));

  // Refused settings leave the line as it was.
  struct Bad {
    uint8_t size, parity, stop;
  };
  for (Bad b : {Bad{8, 55, 1}, Bad{8, ZUR_PARITY_NONE, 3}, Bad{9, ZUR_PARITY_NONE, 1},
                Bad{4, ZUR_PARITY_NONE, 1}}) {
    TZurCommState bad{0, 9600, 0, 0, 0, b.size, b.parity, b.stop};
    EXPECT_EQ(ZurSetCommState(slave_, &bad), 0);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_cflag, t.c_cflag);
  EXPECT_NE(TakeOutput().find("unknown parity 55 from [50, 54]"), std::string::npos);
  EXPECT_EQ(ZurSetCommState(0, &st), 0);
  EXPECT_EQ(ZurSetCommState(slave_, nullptr), 0);
}

// ---------------------------------------------------------------- resource limits

TEST_F(SysInfoTest, ResourceLimitsAreOnlyRaised) {
  uint32_t soft = 0, hard = 0;
  ASSERT_EQ(ZurGetRlimit(RLIMIT_NOFILE, &soft, &hard), 1);
  EXPECT_EQ(ZurGetRlimit(RLIMIT_NOFILE, nullptr, nullptr), 1);
  ASSERT_GT(soft, 8u);
  // Lower values keep the current limits.
  EXPECT_EQ(ZurSetRlimit(RLIMIT_NOFILE, 8, 8), 1);
  uint32_t s2 = 0, h2 = 0;
  ASSERT_EQ(ZurGetRlimit(RLIMIT_NOFILE, &s2, &h2), 1);
  EXPECT_EQ(s2, soft);
  EXPECT_EQ(h2, hard);
  // The soft limit goes up to the hard one.
  EXPECT_EQ(ZurSetRlimit(RLIMIT_NOFILE, hard, 0), 1);
  ASSERT_EQ(ZurGetRlimit(RLIMIT_NOFILE, &s2, &h2), 1);
  EXPECT_EQ(s2, hard);
  EXPECT_EQ(h2, hard);
  EXPECT_EQ(ZurSetRlimit(9999, 1, 1), 0);
  EXPECT_EQ(ZurGetRlimit(9999, &s2, &h2), 0);

  EXPECT_EQ(Run("ZurShowRlimit 7"), 0);
  EXPECT_EQ(Run("ZurShowRlimit 9999"), 0);
  EXPECT_EQ(Run("ZurSetRlimit 7 1 1"), 1);
  EXPECT_EQ(Run("ZurShowRlimitDef"), 1);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("[ZurShowRlimit]get(7) --> cur:" + std::to_string(static_cast<int>(hard)) +
                     ", max:" + std::to_string(static_cast<int>(hard)) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[ZurShowRlimit]get(9999) failed :22\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[ZurShowRlimitDef]RLIMIT_NOFILE:7\n[ZurShowRlimitDef]RLIMIT_CORE:4\n"),
            std::string::npos)
      << out;
}

// ---------------------------------------------------------------- descriptor dumps and features

TEST_F(SysInfoTest, DescriptorDumps) {
  EXPECT_EQ(Run("zurdumpfd 0"), 1);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("[zurdumpfd]FD_SETSIZE:1024\n[zurdumpfd]AF_INET:2, AF_INET6:10\n"
                     "[zurdumpfd]invalid maxnum :0\n"),
            std::string::npos)
      << out;

  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "12345", 5), 5);
  int file = open(File("plain.txt", "x").c_str(), O_RDONLY);
  int srv = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(listen(srv, 1), 0);
  socklen_t len = sizeof(a);
  getsockname(srv, reinterpret_cast<sockaddr*>(&a), &len);

  EXPECT_EQ(Run("zurdumponefd " + std::to_string(p[0])), 0);
  out = TakeOutput();
  char expect[128];
  snprintf(expect, sizeof(expect),
           "zurdumponefd(%4d)type FIFO/pipe(result:0, unreadnum:5, size:-1)  name:pipe:", p[0]);
  EXPECT_NE(out.find(expect), std::string::npos) << out;

  EXPECT_EQ(Run("zurdumponefd " + std::to_string(file)), 0);
  out = TakeOutput();
  snprintf(expect, sizeof(expect), "zurdumponefd(%4d)type regular file  name:%s/plain.txt\n", file,
           dir_.c_str());
  EXPECT_NE(out.find(expect), std::string::npos) << out;

  EXPECT_EQ(Run("zurdumponefd " + std::to_string(srv)), 0);
  out = TakeOutput();
  // (The unread-bytes query fails on a listening socket: EINVAL.)
  snprintf(expect, sizeof(expect), "zurdumponefd(%4d)socket(result:-1, errno:22, unread:0) SOCK_STREAM  name:socket:[",
           srv);
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  snprintf(expect, sizeof(expect), "zurdumponefd(%4d)local addr(2):127.0.0.1@%hu\n", srv,
           ntohs(a.sin_port));
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  snprintf(expect, sizeof(expect), "zurdumponefd(%4d)getpeername fail:%d(", srv, ENOTCONN);
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  snprintf(expect, sizeof(expect), "zurdumponefd(%4d)SO_ACCEPTCONN(1) : 1\n", srv);
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  snprintf(expect, sizeof(expect), "zurdumponefd(%4d)SO_TYPE(1) : 1\n", srv);
  EXPECT_NE(out.find(expect), std::string::npos) << out;

  EXPECT_EQ(Run("zurdumponefd 100000"), 1);
  EXPECT_NE(TakeOutput().find("[zurdumponefd]fstat(100000) fail:9(Bad file descriptor)\n"),
            std::string::npos);

  int highest = srv > file ? srv : file;
  EXPECT_EQ(Run("zurdumpfd " + std::to_string(highest + 1)), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("[zurdumpfd][summary]total valid fd nums:"), std::string::npos);
  close(p[0]);
  close(p[1]);
  close(file);
  close(srv);
}

TEST_F(SysInfoTest, FeatureListAndAdapterDump) {
  EXPECT_EQ(Run("zurfeatureshow"), 0);
  std::string out = TakeOutput();
  for (const char* line : {"[zurfeatureshow]*unix version\n", "[zurfeatureshow]64bit version\n",
                           "[zurfeatureshow]APP queue limit : 60000\n",
                           "[zurfeatureshow]max app:4096, max inst:65000, max timer:5000\n",
                           "[zurfeatureshow]multi listen version(max:16)\n",
                           "[zurfeatureshow]telnet task stack size: 2097152\n",
                           "[zurfeatureshow]log length limit : 16000\n",
                           "[zurfeatureshow]internal ipc : socket\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(Run("zurnicdump"), 1);
  EXPECT_EQ(TakeOutput(), "[zurnicdump]get net adapter info fail\n");
}

}  // namespace
