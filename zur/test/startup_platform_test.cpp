#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../src/os_task_internal.h"
#include "../src/startup_internal.h"
#include "zur/os.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Starts the platform with the defaults (telnet off) and stops it at the end.
class Platform : public testing::Test {
 protected:
  void TearDown() override { ZurQuit(); }
  static uint32_t Start(const char* module = nullptr) {
    TZurInitParam param;
    EXPECT_EQ(ZurInitParamDefault(&param), 1);
    param.pchModuleName = module;
    return ZurInitEx(&param);
  }
};

TEST(StartupParam, DefaultsAreThoseOfTheRecord) {
  TZurInitParam param;
  param.dwFlag = 9;
  param.dwTelnetOff = 0;
  ASSERT_EQ(ZurInitParamDefault(&param), 1);
  EXPECT_EQ(param.dwFlag, 0u);
  EXPECT_EQ(param.dwTelnetOff, 1u);
  EXPECT_EQ(param.dwTelnetPort, 0u);
  EXPECT_EQ(param.pchModuleName, nullptr);
  EXPECT_EQ(param.dwNodeNum, 512u);
  EXPECT_EQ(param.dwDispatchQueSize, 1024u);
  EXPECT_EQ(ZurInitParamDefault(nullptr), 0);
}

TEST(StartupParam, NullRecordIsRefused) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZurInitEx(nullptr), 1u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[ZurInitEx] init with invalid pointer"), std::string::npos);
  EXPECT_EQ(ZurIsInitialized(), 0);
}

TEST_F(Platform, StartsStopsAndStartsAgain) {
  ASSERT_EQ(Start(), 0u);
  EXPECT_EQ(ZurIsInitialized(), 1);
  EXPECT_FALSE(ZurIsQuitting());
  EXPECT_STREQ(ZurModuleName(), "zur");

  // "main" is registered for the starting thread.
  bool main_found = false;
  for (int i = 0; i < ZurTaskInfoCount(); ++i) {
    ZurTaskInfo info{};
    if (ZurTaskInfoAt(i, &info) && std::string(info.name) == "main") {
      main_found = info.task_handle == ZurTaskSelf() && info.pid == static_cast<uint32_t>(getpid());
    }
  }
  EXPECT_TRUE(main_found);

  ZurQuit();
  EXPECT_EQ(ZurIsInitialized(), 0);
  EXPECT_TRUE(ZurIsQuitting());  // left set until the next start
  ZurQuit();                     // a second stop does nothing

  ASSERT_EQ(Start("again"), 0u);
  EXPECT_EQ(ZurIsInitialized(), 1);
  EXPECT_FALSE(ZurIsQuitting());
  EXPECT_STREQ(ZurModuleName(), "again");
}

TEST_F(Platform, SecondStartIsRefused) {
  ASSERT_EQ(Start(), 0u);
  EXPECT_EQ(Start(), static_cast<uint32_t>(ZUR_INIT_ALREADY));
  EXPECT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 0);
  EXPECT_EQ(ZurIsInitialized(), 1);
}

TEST_F(Platform, ModuleNameOfSixtyThreeIsTheLongest) {
  const std::string longest(63, 'm');
  const std::string too_long(64, 'm');
  testing::internal::CaptureStdout();
  EXPECT_EQ(Start(too_long.c_str()), static_cast<uint32_t>(ZUR_INIT_MODULE_NAME));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Zur: zur module name too long . The Max length is 63, namelen:64\n"), std::string::npos) << out;
  EXPECT_EQ(ZurIsInitialized(), 0);
  ASSERT_EQ(Start(longest.c_str()), 0u);
  EXPECT_EQ(ZurModuleName(), longest);
}

TEST_F(Platform, InternalPairIsAPrivateConnectedSocketPair) {
  ASSERT_EQ(Start(), 0u);
  const int client = ZurInternalClientSock();
  const int server = ZurInternalServerSock();
  ASSERT_GE(client, 0);
  ASSERT_GE(server, 0);
  int domain = 0;
  socklen_t len = sizeof domain;
  ASSERT_EQ(getsockopt(client, SOL_SOCKET, SO_DOMAIN, &domain, &len), 0);
  EXPECT_EQ(domain, AF_UNIX);  // no port anyone else could connect to
  ucred peer{};
  len = sizeof peer;
  ASSERT_EQ(getsockopt(server, SOL_SOCKET, SO_PEERCRED, &peer, &len), 0);
  EXPECT_EQ(peer.pid, getpid());
}

TEST_F(Platform, TelnetStaysOffWithoutAccount) {
  ZurSetTelnetUserPwd(nullptr, nullptr);
  ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);  // asks for telnet on
  EXPECT_EQ(ZurTelSvrState(), 0u);
}

// Runs in a fresh process: the node table must not exist yet.
TEST(StartupDeathTest, NodeTableFailureStopsStartUpAndAllowsALaterOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TZurInitParam param;
        ZurInitParamDefault(&param);
        param.dwNodeNum = 0;
        const uint32_t failed = ZurInitEx(&param);
        const int after_failure = ZurIsInitialized();
        param.dwNodeNum = 16;
        const uint32_t ok = ZurInitEx(&param);
        ZurQuit();
        std::_Exit(failed == ZUR_INIT_NODE_MEM && after_failure == 0 && ok == 0 ? 42 : 1);
      },
      testing::ExitedWithCode(42), "");
}

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

bool CanConnect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

TEST_F(Platform, TelnetWithAccountListensUntilQuit) {
  ZurSetTelnetUserPwd("tester", "pw");
  const int port = FreeLoopbackPort();
  ASSERT_EQ(ZurInit(0, static_cast<uint32_t>(port), nullptr, 512, 1024), 1);
  EXPECT_EQ(ZurTelSvrPort(), port);
  EXPECT_TRUE(CanConnect(port));
  ZurQuit();
  EXPECT_FALSE(CanConnect(port));
  ZurSetTelnetUserPwd(nullptr, nullptr);
}

// What a start prints on the terminal is the program's own lines and the
// telnet server's line of its listening socket only: the platform's other
// notes of its start (pointer values among them) go to its log.
TEST(StartupPrints, AStartWithShellAndLogFilePrintsNothingOfThePlatform) {
  zurtest::TempDir dir("zurprints");
  ZurSetTelnetUserPwd("admin", "secret");
  const int port = FreeLoopbackPort();
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  const int started = ZurInit(0, static_cast<uint32_t>(port), nullptr, 512, 1024);
  ZurOpenLogFileEx(dir.path().c_str(), "zur.log", 64, 2);
  (void)ZurTelSvrSetAutoByeTimeout(600);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  ZurQuit();
  ZurCloseLogFile();
  ZurSetTelnetUserPwd(nullptr, nullptr);
  ASSERT_EQ(started, 1);
  const std::string line = "zur telnet server init success fd:";
  EXPECT_EQ(out.rfind(line, 0), 0u) << out;
  EXPECT_NE(out.find(" port:" + std::to_string(port) + " time:"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  for (const char* text : {"[CZurLog::LogFileOpen]", "Zur telSvr", "[zur]", "TelnetServerUtil", "0x"}) {
    EXPECT_EQ(out.find(text), std::string::npos) << text << " in\n" << out;
  }
}

void Parked(void* param) { ZurSemTake(static_cast<ZurSemHandle>(param)); }

TEST(StartupRegistry, PriorityByName) {
  testing::internal::CaptureStdout();
  ZurSetTaskPriorityByName(nullptr, 10, SCHED_RR);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ZUR: ZurSetTaskPriorityByName error param:"),
            std::string::npos);
  ZurSemHandle release = nullptr;
  ASSERT_EQ(ZurSemCCreate(&release, 0, 1), 1);
  const ZurTaskId task = ZurTaskCreate(&Parked, "byname-task", 100, 0, release, 0, nullptr);
  ASSERT_NE(task, 0u);
  uint32_t tid = 0;
  for (int i = 0; i < 200 && tid == 0; ++i) {
    for (int k = 0; k < ZurTaskInfoCount(); ++k) {
      ZurTaskInfo info{};
      if (ZurTaskInfoAt(k, &info) && info.task_handle == task) tid = info.tid;
    }
    if (tid == 0) std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(tid, 0u);
  ZurSetTaskPriorityByName("byname-task", 19, SCHED_RR);
  const int policy = sched_getscheduler(static_cast<pid_t>(tid));
  sched_param sp{};
  sched_getparam(static_cast<pid_t>(tid), &sp);
  ZurSemGive(release);
  if (policy != SCHED_RR) GTEST_SKIP() << "no permission for real-time scheduling here";
  EXPECT_EQ(sp.sched_priority, 81);
  EXPECT_TRUE(ZurTaskWaitEnded(task, 10000));
  EXPECT_EQ(ZurTaskGetPid(task), 0xFFFFFFFFu);
  ZurSemDelete(release);
}

TEST(StartupTaskList, AddDelAndNext) {
  ZurTaskList* list = ZurTaskListCreate();
  EXPECT_EQ(ZurTaskListAdd(list, 11, 1, "first"), 1);
  EXPECT_EQ(ZurTaskListAdd(list, 22, 2, "second"), 1);
  EXPECT_EQ(ZurTaskListAdd(list, 33, 3, "third"), 1);
  EXPECT_EQ(ZurTaskListAdd(list, 44, 4, nullptr), 0);
  EXPECT_EQ(ZurTaskListAdd(list, 44, 4, std::string(40, 'n').c_str()), 0);
  EXPECT_EQ(ZurTaskListAdd(list, 44, 4, std::string(39, 'n').c_str()), 1);
  // Newest first: 4, 3, 2, 1.
  ZurTaskListNode next{};
  ASSERT_TRUE(ZurTaskListNext(list, 3, &next));
  EXPECT_EQ(next.task_id, 2u);
  EXPECT_EQ(next.task_handle, 22u);
  EXPECT_STREQ(next.name, "second");
  ZurTaskListDel(list, 2);
  ASSERT_TRUE(ZurTaskListNext(list, 3, &next));
  EXPECT_EQ(next.task_id, 1u);
  EXPECT_FALSE(ZurTaskListNext(list, 1, &next));
  EXPECT_FALSE(ZurTaskListNext(list, 99, &next));
  ZurTaskListDestroy(list);
}

ZurSemHandle g_never = nullptr;  // never given

void WaitForever(void* param) {
  auto* started = static_cast<ZurSemHandle>(param);
  ZurSemGive(started);
  ZurSemTake(g_never);  // a task that never ends by itself
}

void EndsAtOnce(void*) {}

TEST(StartupTaskList, DrainCancelsOnlyWhatDoesNotEnd) {
  ZurSemHandle started = nullptr;
  ASSERT_EQ(ZurSemCCreate(&started, 0, 1), 1);
  ASSERT_EQ(ZurSemCCreate(&g_never, 0, 1), 1);
  ZurTaskList* list = ZurTaskListCreate();
  ZurTaskId stuck = ZurTaskCreate(&WaitForever, "stuck", 100, 0, started, 0, nullptr);
  ZurTaskId quick = ZurTaskCreate(&EndsAtOnce, "quick", 100, 0, nullptr, 0, nullptr);
  ASSERT_NE(stuck, 0u);
  ASSERT_NE(quick, 0u);
  ASSERT_EQ(ZurSemTakeByTime(started, 2000), 1);
  ZurTaskListAdd(list, stuck, stuck, "stuck");
  ZurTaskListAdd(list, quick, quick, "quick");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZurTaskListDrain(list, 200), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  ZurTaskListNode next{};
  EXPECT_FALSE(ZurTaskListNext(list, stuck, &next));
  EXPECT_TRUE(ZurTaskWaitEnded(stuck, 10000));
  EXPECT_EQ(ZurTaskGetPid(stuck), 0xFFFFFFFFu);  // cancelled: it left the registry
  ZurTaskListDestroy(list);
  ZurSemDelete(started);
  EXPECT_EQ(ZurSemDelete(g_never), 1);  // the cancelled waiter left it usable
}

TEST(StartupRegistry, DeletingTheMiddleEntryKeepsTheOthersInOrder) {
  const int base = ZurTaskInfoCount();
  ZurTaskInfoAdd(0x1001, 101, "one");
  ZurTaskInfoAdd(0x1002, 102, "two");
  ZurTaskInfoAdd(0x1003, 103, "three");
  ZurTaskInfoAdd(0, 104, "null");    // ignored
  ZurTaskInfoAdd(0x1004, 104, nullptr);  // ignored
  ASSERT_EQ(ZurTaskInfoCount(), base + 3);
  EXPECT_EQ(ZurTaskInfoDel(0x1002), 1);
  EXPECT_EQ(ZurTaskInfoDel(0x1002), 0);
  ZurTaskInfo first{}, second{};
  ASSERT_TRUE(ZurTaskInfoAt(base, &first));
  ASSERT_TRUE(ZurTaskInfoAt(base + 1, &second));
  EXPECT_STREQ(first.name, "one");
  EXPECT_EQ(first.pid, 101u);
  EXPECT_EQ(first.tid, ZurTaskSelfId());
  EXPECT_STREQ(second.name, "three");
  EXPECT_EQ(second.pid, 103u);
  EXPECT_EQ(ZurTaskGetPid(0x1003), 103u);
  EXPECT_EQ(ZurTaskGetPid(0x1002), 0xFFFFFFFFu);
  EXPECT_EQ(ZurTaskSetCpu(0x1003, 2), 1);
  EXPECT_EQ(ZurTaskSetCpu(0x1002, 2), 0);
  ZurTaskInfoAdd(0x1001, 201, "renamed");  // same handle: rewritten in place
  ASSERT_TRUE(ZurTaskInfoAt(base, &first));
  EXPECT_STREQ(first.name, "renamed");
  EXPECT_EQ(first.pid, 201u);
  testing::internal::CaptureStdout();
  ZurTaskShow();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("| PID : 103 | sysTid : "), std::string::npos) << out;
  EXPECT_NE(out.find("| cpu : 2 | Sch Policy "), std::string::npos) << out;
  EXPECT_NE(out.find("TaskName : three\n"), std::string::npos) << out;
  ZurTaskInfoDel(0x1001);
  ZurTaskInfoDel(0x1003);
}

TEST(StartupAccount, LongValuesChangeNothing) {
  ZurSetTelnetUserPwd("admin", "secret");
  testing::internal::CaptureStdout();
  ZurSetTelnetUserPwd("admin", std::string(20, 'p').c_str());
  ZurSetTelnetUserPwd(std::string(20, 'u').c_str(), "x");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Zur: telnet password is too long!\n"), std::string::npos);
  EXPECT_NE(out.find("Zur: telnet username is too long!\n"), std::string::npos);
  EXPECT_EQ(out.find("pppp"), std::string::npos);  // the password is never shown
  char user[32], password[32];
  EXPECT_TRUE(ZurGetTelnetUserPwd(user, sizeof user, password, sizeof password));
  EXPECT_STREQ(user, "admin");
  EXPECT_STREQ(password, "secret");
  ZurSetTelnetUserPwd(std::string(19, 'u').c_str(), std::string(19, 'p').c_str());
  EXPECT_TRUE(ZurGetTelnetUserPwd(user, sizeof user, password, sizeof password));
  EXPECT_EQ(std::string(password), std::string(19, 'p'));
  ZurSetTelnetUserPwd(nullptr, nullptr);
  EXPECT_FALSE(ZurGetTelnetUserPwd(user, sizeof user, password, sizeof password));
  EXPECT_STREQ(user, "");
}

TEST(StartupOsBits, ReadsTheKernelConfiguration) {
  char path[] = "/tmp/zur_osbits_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "# comment\n\n  CONFIG_SMP=y\r\n config_64bit = Y \nCONFIG_64BIT=n\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  EXPECT_EQ(ZurOsBitsFrom(path, "i686"), 64);  // the file wins, first key, case ignored
  FILE* f = std::fopen(path, "w");
  std::fputs("CONFIG_64BIT=n\n", f);
  std::fclose(f);
  EXPECT_EQ(ZurOsBitsFrom(path, "x86_64"), 32);
  unlink(path);
}

TEST(StartupOsBits, MissingConfigurationFallsBackToTheMachine) {
  EXPECT_EQ(ZurOsBitsFrom("/nonexistent/config-0", "x86_64"), 64);
  EXPECT_EQ(ZurOsBitsFrom("/nonexistent/config-0", "aarch64"), 64);
  EXPECT_EQ(ZurOsBitsFrom("/nonexistent/config-0", "i686"), 32);
  EXPECT_EQ(ZurOsBitsFrom("/nonexistent/config-0", nullptr), static_cast<int>(sizeof(void*) * 8));
  EXPECT_EQ(zurosbit(), static_cast<int>(sizeof(void*) * 8));  // this build runs on its own word size
}

int g_signal_seen = 0;
void OnSignal(int sig) { g_signal_seen = sig; }

TEST(StartupSignals, HandlerIsInstalledForTheThreeSignals) {
  ASSERT_EQ(ZurSetSignalHandler(&OnSignal), 1);
  raise(SIGTERM);
  EXPECT_EQ(g_signal_seen, SIGTERM);
  raise(SIGTSTP);
  EXPECT_EQ(g_signal_seen, SIGTSTP);
  EXPECT_EQ(ZurSetSignalHandler(nullptr), 0);
  struct sigaction sa {};
  sigaction(SIGINT, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
}

TEST(StartupCore, EnableAndDisableRestoreTheLimit) {
  rlimit before{};
  getrlimit(RLIMIT_CORE, &before);
  EXPECT_EQ(zurvc(1), 0);
  rlimit during{};
  getrlimit(RLIMIT_CORE, &during);
  EXPECT_GE(during.rlim_cur, before.rlim_cur);  // only ever raised
  testing::internal::CaptureStdout();
  EXPECT_EQ(zurvc(1), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Generate core file already enabled"), std::string::npos);
  EXPECT_EQ(zurvc(0), 0);
  rlimit after{};
  getrlimit(RLIMIT_CORE, &after);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  testing::internal::CaptureStdout();
  zurvc(0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Generate core file already disabled"), std::string::npos);
}

}  // namespace
