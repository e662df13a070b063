// Initialisation, teardown and the handle operations of the flat API.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "adapter_fixture.h"
#include "adapter_state.h"
#include "register.h"
#include "rtc_log.h"
#include "rtcadapter/rtcadapter.h"
#include "zur/log.h"
#include "zurtest/temp_dir.h"

namespace {

using adaptertest::AdapterFixture;
using adaptertest::ClientCfg;
using adaptertest::SavedLog;

// Exercises the flat API over the adapter's whole life: initialisation, handles, refused sends,
// up-calls, the lock, the log file and teardown. The fixture only starts the platform, so each
// test that needs an adapter initialises one with its own configuration, and the fixture destroys
// one that is still up at the end. Checks combine the return value, the state in g_tRtcAdapter and
// the log. Most log lines arrive through SavedLog, while lock failures and missing buffers are
// looked for in the telnet output. Taking either log empties it, so the order of takes decides
// which lines a check sees.
class AdapterLifecycleTest : public AdapterFixture {};

TEST_F(AdapterLifecycleTest, InitialisesOnceAndTearsDownToTheStartingState) {
  TRtcAdapterCfg cfg = ClientCfg();
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  EXPECT_EQ(g_tRtcAdapter.IsInited, 1);
  EXPECT_NE(g_tRtcAdapter.g_ptWssClient_ipv4, nullptr);
  // IPv6 is off in ClientCfg, so only the IPv4 endpoint is created.
  EXPECT_EQ(g_tRtcAdapter.g_ptWssClient_ipv6, nullptr);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtInitRtcAdapter] version zrtrtcadapter_v2.2.1.r19065"));

  // A second initialisation is refused and changes nothing.
  TRtcAdapterCfg other = ClientCfg(1, 1);
  EXPECT_EQ(zrtInitRtcAdapter(&other), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtInitRtcAdapter] RTC stack already initialized!\n"));
  // Still the 4 of the first configuration, not the 1 of the refused one.
  EXPECT_EQ(g_tRtcAdapter.tCfg.MaxCallNum, 4);

  EXPECT_EQ(zrtDestroyRtcAdapter(), 0);
  EXPECT_EQ(g_tRtcAdapter.IsInited, 0);
  // With the semaphore gone, later locked operations fail at the lock instead of touching freed
  // state.
  EXPECT_EQ(g_tRtcAdapter.hSendSem, nullptr);
  EXPECT_EQ(g_tRtcAdapter.g_ptWssClient_ipv4, nullptr);
  EXPECT_EQ(g_tRtcAdapter.ConnectInterval, 1000);
  // Teardown puts default limits in place of the 4 and 4 this test passed in; they equal the caps
  // applied at initialisation.
  EXPECT_EQ(g_tRtcAdapter.tCfg.MaxCallNum, 3000);
  EXPECT_EQ(g_tRtcAdapter.tCfg.MaxRegNum, 10000);
  EXPECT_EQ(g_tRtcAdapter.tCfg.LocalAddrIpv4.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(g_tRtcAdapter.tCfg.LocalAddrIpv6.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(g_tRtcAdapter.tCfg.LogCallBack, nullptr);

  // Teardown twice: the second finds no lock.
  EXPECT_EQ(zrtDestroyRtcAdapter(), -1);
}

// Each operation prints its own name in the lock line, so the output tells which call was refused.
TEST_F(AdapterLifecycleTest, EveryLockedOperationFailsBeforeInitialisationWithTheLockLine) {
  int handle = 0;
  EXPECT_EQ(zrtCreateNewRegist(1, &handle), -1);
  EXPECT_EQ(zrtCreateNewCall(1, &handle), -1);
  EXPECT_EQ(zrtSendCallCtrlMsg(0, emRtcCallKeepAlive, nullptr, 0), -1);
  // The null buffer would be refused as well, yet the output shows the lock line: the lock is
  // tried first.
  EXPECT_EQ(zrtSendWithoutCallMsg(0, nullptr, 0), -1);
  const std::string telnet = TakeTelnet();
  EXPECT_NE(telnet.find("[rtcadapter][LOCK] zrtCreateNewRegist -- enter sem failed\n"), std::string::npos) << telnet;
  EXPECT_NE(telnet.find("[rtcadapter][LOCK] zrtCreateNewCall -- enter sem failed\n"), std::string::npos);
  EXPECT_NE(telnet.find("[rtcadapter][LOCK] zrtSendWithoutCallMsg -- enter sem failed\n"), std::string::npos);
}

TEST_F(AdapterLifecycleTest, ReinitialisesAfterTeardownWithFreshPools) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TRtcAdapterCfg cfg = ClientCfg(2, 2);
    ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
    // -5 is neither a handle nor the -1 of a failure, so a handle that was never written would
    // show.
    int hReg = -5;
    int hCall = -5;
    EXPECT_EQ(zrtCreateNewRegist(7, &hReg), 0);
    // Handle 0 in every round shows that the pools start empty again; a record left in use by the
    // round before would push the number up.
    EXPECT_EQ(hReg, 0);
    EXPECT_EQ(zrtCreateNewCall(8, &hCall), 0);
    EXPECT_EQ(hCall, 0);
    ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
    EXPECT_EQ(zrtCreateNewRegist(7, &hReg), -1);
  }
}

// The platform was started by the fixture, not by the adapter, so a failed initialisation must
// leave it running for others.
TEST_F(AdapterLifecycleTest, NullConfigurationIsRefusedAndLeavesThePlatformRunning) {
  ASSERT_TRUE(ZurIsInitialized());
  EXPECT_EQ(zrtInitRtcAdapter(nullptr), -1);
  EXPECT_TRUE(ZurIsInitialized());
  EXPECT_EQ(g_tRtcAdapter.IsInited, 0);
  // A later good initialisation works.
  TRtcAdapterCfg cfg = ClientCfg();
  EXPECT_EQ(zrtInitRtcAdapter(&cfg), 0);
}

TEST_F(AdapterLifecycleTest, ARegistrarThatCannotListenFailsCleanly) {
  // A port some other socket listens on: the registrar cannot take it.
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  // The port stays 0 in this address, so the system picks a free one at bind, and getsockname
  // below reads back which. This avoids a fixed port that might be taken on the test machine.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  // Listening matters: on Linux a socket that listens on the port keeps others from binding it
  // even when they set SO_REUSEADDR.
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t len = sizeof sa;
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len), 0);

  TRtcAdapterCfg cfg = ClientCfg();
  cfg.IsListening = 1;
  // The configuration takes the port in host byte order, while getsockname gives network order.
  cfg.LocalAddrIpv4.wPort = ntohs(sa.sin_port);
  EXPECT_EQ(zrtInitRtcAdapter(&cfg), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtInitRtcAdapter] Init WssServer_ipv4 error !\n"));
  // The failed start must undo all it had set up, including the lock and the registrar mode, or
  // the second attempt at the end would be refused as already initialised.
  EXPECT_EQ(g_tRtcAdapter.IsInited, 0);
  EXPECT_EQ(g_tRtcAdapter.hSendSem, nullptr);
  EXPECT_EQ(g_tRtcAdapter.g_ptWssServer_ipv4, nullptr);
  EXPECT_EQ(g_tRtcAdapter.m_bRegistrarMode, 0);
  ::close(holder);
  cfg.IsListening = 0;
  // The same configuration works once listening is off, which shows that the failure left nothing
  // behind.
  EXPECT_EQ(zrtInitRtcAdapter(&cfg), 0);
}

TEST_F(AdapterLifecycleTest, CountsAreCappedAndZeroPortsBecome7961) {
  // Both counts lie above their caps; 65535 is the largest value the 16-bit field can hold.
  TRtcAdapterCfg cfg = ClientCfg(5000, 65535);
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  const auto lines = SavedLog::Take();
  EXPECT_TRUE(SavedLog::Contains(lines, "[zrtInitRtcAdapter] MaxCallNum is too large! Replaced by 3000!\n"));
  EXPECT_TRUE(SavedLog::Contains(lines, "[zrtInitRtcAdapter] MaxRegNum is too large! Replaced by 10000!\n"));
  EXPECT_EQ(g_tRtcAdapter.tCfg.MaxCallNum, 3000);
  EXPECT_EQ(g_tRtcAdapter.tCfg.MaxRegNum, 10000);
  EXPECT_EQ(g_tRtcAdapter.tCfg.LocalAddrIpv4.wPort, 7961);
  // The IPv6 port gets its default too, although IPv6 is not in use here.
  EXPECT_EQ(g_tRtcAdapter.tCfg.LocalAddrIpv6.wPort, 7961);
  // With 3000 calls the handles run from 0 to 2999. The last one passes the range check and fails
  // only because no call holds it, so no parameter error is logged; 3000 below is the first that
  // logs one.
  EXPECT_EQ(zrtCallSetTransfer(2999, 1), -1);  // in range, not in use
  // The application's handle comes first here and the adapter's second, the reverse of
  // zrtCallSetTransfer, which starts with the adapter's handle.
  EXPECT_EQ(zrtRegSetAppHandle(1, 9999), -1);
  EXPECT_FALSE(SavedLog::Contains(SavedLog::Take(), "Upper param"));  // in-range handles are not parameter errors
  EXPECT_EQ(zrtCallSetTransfer(3000, 1), -1);
  EXPECT_EQ(zrtRegSetAppHandle(1, 10000), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtRegSetAppHandle] Upper param is error, hAppReg or hReg < 0 \n"));
}

TEST_F(AdapterLifecycleTest, WithIpv6BothClientEndpointsExist) {
  TRtcAdapterCfg cfg = ClientCfg();
  cfg.IsUseIpv6 = 1;
  cfg.IsUseSdpManager = 1;
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  EXPECT_NE(g_tRtcAdapter.g_ptWssClient_ipv4, nullptr);
  EXPECT_NE(g_tRtcAdapter.g_ptWssClient_ipv6, nullptr);
  // The lookup by address family must find the IPv6 endpoint as well.
  EXPECT_NE(RtcWssClient(kRtcAddrFamilyV6), nullptr);
}

TEST_F(AdapterLifecycleTest, MessageNamesMapToClassAndType) {
  TRtcAdapterCfg cfg = ClientCfg();
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  // 4 registration, 9 call, 84 conference and 3 call-independent names make 100. A name added to a
  // table changes this sum.
  EXPECT_EQ(g_tRtcAdapter.m_mapMsgName.size(), 100u);
  struct Case {
    const char* name;
    int32_t cls;
    int32_t type;
  } const cases[] = {
      {"register_req", 1, 0}, {"unregister_rsp", 1, 3}, {"setup", 2, 0},        {"redirect", 2, 8},
      {"transport_req", 3, 0}, {"custom_msg", 3, 82},   {"auto_ack", 3, 83},    {"redirect_ind", 4, 0},
      {"facility", 4, 2},
  };
  for (const Case& c : cases) {
    // The start values match no case, since the classes begin at 1 and the types at 0, so an
    // output left unwritten fails the comparison.
    int32_t cls = 0;
    int32_t type = -1;
    EXPECT_TRUE(RtcFindMsgName(c.name, &cls, &type)) << c.name;
    EXPECT_EQ(cls, c.cls) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // Names are matched with their letter case: "setup" is known, "Setup" is not.
  EXPECT_FALSE(RtcFindMsgName("Setup", nullptr, nullptr));
  EXPECT_FALSE(RtcFindMsgName("", nullptr, nullptr));
}

// ---------------------------------------------------------------- handles

TEST_F(AdapterLifecycleTest, RegistrationHandlesRunOutAndAreChecked) {
  // Two records per pool make it quick to run out: handles 0 and 1 are valid, and 2 is the first
  // one out of range.
  TRtcAdapterCfg cfg = ClientCfg(2, 2);
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  int h0 = -5, h1 = -5, h2 = -5;
  EXPECT_EQ(zrtCreateNewRegist(10, &h0), 0);
  EXPECT_EQ(zrtCreateNewRegist(11, &h1), 0);
  EXPECT_EQ(zrtCreateNewRegist(12, &h2), -1);
  // A failed creation writes -1 over the -5, so the caller never keeps a stale handle.
  EXPECT_EQ(h2, -1);
  EXPECT_NE(h0, h1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtCreateNewRegist] Alloc register resource error! hAppReg = 12\n"));
  EXPECT_EQ(zrtCreateNewRegist(-1, &h2), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtCreateNewRegist] Upper param is error, hAppReg = -1 < 0 \n"));

  int app = -5;
  EXPECT_EQ(zrtRegGetAppHandle(h1, &app), 0);
  EXPECT_EQ(app, 11);
  EXPECT_EQ(zrtRegSetAppHandle(21, h1), 0);
  EXPECT_EQ(zrtRegGetAppHandle(h1, &app), 0);
  EXPECT_EQ(app, 21);
  EXPECT_EQ(zrtRegSetAppHandle(-1, h1), -1);
  // Handle 2 equals the pool size and is refused by range, while the -1 in the line above is a bad
  // application handle on a valid registration.
  EXPECT_EQ(zrtRegSetAppHandle(1, 2), -1);
  EXPECT_EQ(zrtRegGetAppHandle(-1, &app), -1);
  EXPECT_EQ(zrtRegGetAppHandle(2, &app), -1);

  // Closing needs the registration's own callid (empty for a fresh record).
  EXPECT_EQ(zrtCloseReg(h0, "someone-else"), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtCloseReg] callid = someone-else is not equal local callid = \n"));
  // The refused close left the registration in use, so it can still be read.
  EXPECT_EQ(zrtRegGetAppHandle(h0, &app), 0);
  EXPECT_EQ(zrtCloseReg(h0, nullptr), -1);
  EXPECT_EQ(zrtCloseReg(2, ""), -1);
  EXPECT_EQ(zrtCloseReg(h0, ""), 0);
  EXPECT_EQ(zrtRegGetAppHandle(h0, &app), -1);
  EXPECT_EQ(zrtCloseReg(h0, ""), -1);  // no longer in use
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtCloseReg] Reg resource is not used.\n"));
  // The freed record can be taken again.
  EXPECT_EQ(zrtCreateNewRegist(13, &h2), 0);
  // h1 is still in use and the pool holds two records, so the freed one is the only one left to
  // give out.
  EXPECT_EQ(h2, h0);
}

TEST_F(AdapterLifecycleTest, CallHandlesRunOutAndAreChecked) {
  // The same limits as for registrations: two records, so the third creation fails and sets its
  // handle to -1.
  TRtcAdapterCfg cfg = ClientCfg(2, 2);
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  int c0 = -5, c1 = -5, c2 = -5;
  EXPECT_EQ(zrtCreateNewCall(30, &c0), 0);
  EXPECT_EQ(zrtCreateNewCall(31, &c1), 0);
  EXPECT_EQ(zrtCreateNewCall(32, &c2), -1);
  EXPECT_EQ(c2, -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtCreateNewCall] Alloc call resource error! hAppCall = 32\n"));
  EXPECT_EQ(zrtCreateNewCall(-3, &c2), -1);

  int app = -5;
  EXPECT_EQ(zrtCallGetAppHandle(c0, &app), 0);
  EXPECT_EQ(app, 30);
  EXPECT_EQ(zrtCallSetAppHandle(40, c0), 0);
  EXPECT_EQ(zrtCallGetAppHandle(c0, &app), 0);
  EXPECT_EQ(app, 40);
  EXPECT_EQ(zrtCallSetAppHandle(40, 2), -1);
  // The text speaks of negative values, but the same line is logged for a handle past the end,
  // here 2 with two calls.
  EXPECT_TRUE(
      SavedLog::Contains(SavedLog::Take(), "[zrtCallSetAppHandle] Upper param is error, hAppCall < 0 or hCall < 0 \n"));
  EXPECT_EQ(zrtCallGetAppHandle(-1, &app), -1);
  EXPECT_EQ(zrtCallSetTransfer(c1, 1), 0);
  EXPECT_EQ(zrtCallSetTransfer(-1, 1), -1);
  EXPECT_EQ(zrtCallUpdateTransport(5), -1);
}

// ---------------------------------------------------------------- send operations: refusals

TEST_F(AdapterLifecycleTest, SendOperationsRefuseUnknownTypesAndMissingBuffers) {
  TRtcAdapterCfg cfg = ClientCfg(2, 2);
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  int hReg = -1;
  int hCall = -1;
  ASSERT_EQ(zrtCreateNewRegist(1, &hReg), 0);
  ASSERT_EQ(zrtCreateNewCall(1, &hCall), 0);
  TakeTelnet();
  // Both logs are emptied so that lines from the setup cannot satisfy the checks below.
  SavedLog::Take();

  // One real byte gets past the checks for a null pointer and a zero length, so each refusal with
  // it comes from the type, the handle or the record size.
  const uint8_t byte = 0;
  // The registration types end at 3, so 4 is the first unknown one.
  EXPECT_EQ(zrtSendRegCtrlMsg(hReg, 4, &byte, 1), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(),
                                 "[zrtSendRegCtrlMsg] Have not found the message, wMsgType = 4, hReg = 0\n"));
  EXPECT_EQ(zrtSendRegCtrlMsg(hReg, 0, nullptr, 10), -1);
  EXPECT_EQ(zrtSendRegCtrlMsg(hReg, 0, &byte, 0), -1);
  EXPECT_EQ(zrtSendRegCtrlMsg(2, 0, &byte, 1), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtSendRegCtrlMsg] Upper param is error, hReg = 2, wBufLen = 1\n"));
  // A buffer shorter than its record is refused rather than read past its end.
  EXPECT_EQ(zrtSendRegCtrlMsg(hReg, 0, &byte, 1), -1);

  // Types 1, 3 and 4 have names in the call table but are not accepted for sending by this
  // operation; 9 lies past the end of the table.
  for (uint16_t type : {uint16_t{1}, uint16_t{3}, uint16_t{4}, uint16_t{9}}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(zrtSendCallCtrlMsg(hCall, type, &byte, 1), -1);
    EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtSendCallCtrlMsg] Have not found correct call message."));
  }
  // "setup", "answer" and "bye" carry a body, so they are refused without a buffer. This message
  // is looked for on the telnet side, not in SavedLog.
  for (uint16_t type : {uint16_t{0}, uint16_t{2}, uint16_t{5}}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(zrtSendCallCtrlMsg(hCall, type, nullptr, 0), -1);
    EXPECT_NE(TakeTelnet().find("[zrtSendCallCtrlMsg] pbyBuf == NULL or wBufLen == 0 !\n"), std::string::npos);
  }
  // Keepalive needs no buffer: it reaches the call layer (which has no
  // transport for this call yet).
  zrtSendCallCtrlMsg(hCall, emRtcCallKeepAlive, nullptr, 0);
  EXPECT_EQ(TakeTelnet().find("pbyBuf == NULL"), std::string::npos);
  EXPECT_EQ(zrtSendCallCtrlMsg(2, emRtcCallKeepAlive, nullptr, 0), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtSendCallCtrlMsg] Upper param is error, hCall = 2\n"));
  // Handle 1 is in range but was never created, which gives a different message from handle 2,
  // which is out of range.
  EXPECT_EQ(zrtSendCallCtrlMsg(1, emRtcCallKeepAlive, nullptr, 0), -1);
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "[zrtSendCallCtrlMsg] Call resource is not used, hCall = 1\n"));

  // Types 0 to 2 exist in this class. For 3 two lines are logged, one with the cause and one on
  // leaving with the type and length.
  EXPECT_EQ(zrtSendWithoutCallMsg(3, &byte, 1), -1);
  const auto lines = SavedLog::Take();
  EXPECT_TRUE(SavedLog::Contains(lines, "[zrtSendWithoutCallMsg] Have not found correct withoutcall message. wMsgType = 3\n"));
  EXPECT_TRUE(SavedLog::Contains(lines, "[zrtSendWithoutCallMsg] leave, error,  wMsgType = 3, wBufLen = 1\n"));
  EXPECT_EQ(zrtSendWithoutCallMsg(0, nullptr, 0), -1);
  EXPECT_NE(TakeTelnet().find("[zrtSendWithoutCallMsg] pbyBuf == NULL or wBufLen == 0 !\n"), std::string::npos);
}

// ---------------------------------------------------------------- up-calls and the lock

struct UpCallProbe {
  // The members are static because the table takes plain function addresses, with no room for an
  // object pointer.
  static inline int reg_calls = 0;
  // 99 stands for "not called": the operation called inside the up-call gives 0 or -1 in this
  // test.
  static inline int inner_result = 99;
  static inline int hCall = -1;
  // Returns the running count, so a caller's result shows both that this function was reached and
  // how often.
  static int Reg(int, int, uint16_t, const uint8_t*, uint16_t) { return ++reg_calls; }
  // Calls the API from inside an up-call, as an application must not.
  static int Call(int, int, uint16_t, const uint8_t*, uint16_t) {
    int app = 0;
    inner_result = zrtCallGetAppHandle(hCall, &app);
    return 0;
  }
};

TEST_F(AdapterLifecycleTest, UpCallTableInstallsPlainFunctionsAndSkipsNullEntries) {
  EXPECT_EQ(zrtSetAdapterCallBacks(nullptr), -1);
  UpCallProbe::reg_calls = 0;
  // The order of the entries is registration, call, conference, call-independent. Turning a
  // function pointer into void* relies on the platform allowing it, as POSIX systems do.
  void* const table[4] = {reinterpret_cast<void*>(&UpCallProbe::Reg), nullptr, nullptr, nullptr};
  EXPECT_EQ(zrtSetAdapterCallBacks(table), 0);  // no initialisation needed
  EXPECT_EQ(RtcUpCallReg(1, 2, 1, nullptr, 0), 1);
  // With no function installed for its kind an up-call returns -1.
  EXPECT_EQ(RtcUpCallCall(1, 2, 1, nullptr, 0), -1);
  EXPECT_EQ(RtcUpCallConf(1, 2, 1, nullptr, 0), -1);
  EXPECT_EQ(RtcUpCallWithoutCall(1, nullptr, 0), -1);

  // The up-calls outlive a teardown.
  TRtcAdapterCfg cfg = ClientCfg();
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
  // A result of 2 means that the same function was reached again after a full initialisation and
  // teardown, with its counter going on from 1.
  EXPECT_EQ(RtcUpCallReg(1, 2, 1, nullptr, 0), 2);
}

// The lock is held by the very thread that calls the API again, so waiting for it could never end.
// The operation has to notice this and return -1 with the lock line.
TEST_F(AdapterLifecycleTest, AnUpCallCallingTheApiFailsInsteadOfDeadlocking) {
  TRtcAdapterCfg cfg = ClientCfg();
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  ASSERT_EQ(zrtCreateNewCall(5, &UpCallProbe::hCall), 0);
  void* const table[4] = {nullptr, reinterpret_cast<void*>(&UpCallProbe::Call), nullptr, nullptr};
  ASSERT_EQ(zrtSetAdapterCallBacks(table), 0);
  TakeTelnet();

  {
    // As a worker thread does: the lock is held while the up-call runs.
    CRtcLockGuard guard("CRtcClient::onTextData");
    ASSERT_TRUE(guard.Locked());
    // Set again here so that a -1 can only come from this up-call.
    UpCallProbe::inner_result = 99;
    RtcUpCallCall(5, UpCallProbe::hCall, emRtcCallBye, nullptr, 0);
    EXPECT_EQ(UpCallProbe::inner_result, -1);
  }
  EXPECT_NE(TakeTelnet().find("[rtcadapter][LOCK] zrtCallGetAppHandle -- enter sem failed\n"), std::string::npos);

  // Outside the up-call the same operation works.
  int app = 0;
  // The guard's block has ended and released the lock; with the guard still alive this call would
  // fail like the inner one.
  EXPECT_EQ(zrtCallGetAppHandle(UpCallProbe::hCall, &app), 0);
  EXPECT_EQ(app, 5);
}

TEST_F(AdapterLifecycleTest, AnotherThreadWaitsForTheLockInsteadOfFailing) {
  TRtcAdapterCfg cfg = ClientCfg();
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  int hCall = -1;
  ASSERT_EQ(zrtCreateNewCall(6, &hCall), 0);

  // Two promises fix the order: held tells the main thread that the lock is taken, and release
  // tells the holder to let go.
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    CRtcLockGuard guard("holder");
    held.set_value();
    release.get_future().wait();
  });
  // Without this wait the second thread could be started before the lock is taken, and would then
  // have nothing to wait for.
  held.get_future().wait();
  // std::launch::async forces a thread of its own; a deferred call would run inside get() on the
  // main thread. The lambda returns the application handle, or -1 on failure, so 6 proves that the
  // call succeeded and read the right record.
  auto result = std::async(std::launch::async, [hCall] {
    int app = 0;
    return zrtCallGetAppHandle(hCall, &app) == 0 ? app : -1;
  });
  // The question concerns the calling thread only, so it is false here although another thread may
  // hold the lock.
  EXPECT_FALSE(RtcLockHeldBySelf());
  // Must come before join and get: the holder keeps the lock until this is set, and both would
  // wait for ever.
  release.set_value();
  holder.join();
  EXPECT_EQ(result.get(), 6);
}

// ---------------------------------------------------------------- the log file

TEST_F(AdapterLifecycleTest, WithoutALogCallbackTheLinesGoToTheAdapterLogFile) {
  zurtest::TempDir dir("rtcalog");
  ASSERT_FALSE(dir.path().empty());
  TRtcAdapterCfg cfg = ClientCfg();
  // ClientCfg installs a callback, and the file is used only without one, so it has to be cleared.
  cfg.LogCallBack = nullptr;
  std::snprintf(cfg.LogPath, sizeof cfg.LogPath, "%s", dir.path().c_str());
  cfg.MaxLogSize = 1024;
  cfg.MaxLogfiles = 2;
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  EXPECT_EQ(g_tRtcAdapter.IsSaveLog, 1);
  RtcLog(LOG_INFO, "[AdapterLifecycleTest] saved line %d\n", 42);
  // A debug line lies above the level in force after initialisation, so it must not reach the
  // file.
  RtcLog(LOG_DEBUG, "[AdapterLifecycleTest] dropped line\n");
  // Lines may still be queued when RtcLog returns, so they are flushed before the file is read.
  ASSERT_TRUE(ZurLogFlush(5000));
  std::ifstream in(std::filesystem::path(dir.path()) / "RtcAdapterLog.log");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find("TID:"), std::string::npos) << content.str();
  EXPECT_NE(content.str().find("[RTC] [INFO]  [AdapterLifecycleTest] saved line 42\n"), std::string::npos);
  EXPECT_EQ(content.str().find("dropped line"), std::string::npos);
  // Destroyed here rather than by the fixture so that the cleared flag can be checked.
  ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
  EXPECT_EQ(g_tRtcAdapter.IsSaveLog, 0);
}

// Path, size and file count are set as in the test before; the callback alone decides that no file
// is opened.
TEST_F(AdapterLifecycleTest, WithALogCallbackNoFileIsOpened) {
  zurtest::TempDir dir("rtcalog");
  TRtcAdapterCfg cfg = ClientCfg();
  std::snprintf(cfg.LogPath, sizeof cfg.LogPath, "%s", dir.path().c_str());
  cfg.MaxLogSize = 1024;
  cfg.MaxLogfiles = 2;
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  EXPECT_EQ(g_tRtcAdapter.IsSaveLog, 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "RtcAdapterLog.log"));
}

}  // namespace
