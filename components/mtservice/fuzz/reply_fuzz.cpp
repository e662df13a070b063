// The address server's replies as the login module handles them: login,
// platform information, registration and keep-alive, each handed to its
// reply callback (status, header block, body) as the web-API client would,
// then the service's task run until idle, so the module's handlers parse and
// store the reply and handle what they post to the module itself.
//
// The service runs once on the test fixture (data store, bus on the virtual
// clock, the real terminal service). Time moves only for inputs that ask for
// it: then, with the module's other timers stopped, the clock passes timer
// 29526 (the delayed announcement of servers changed during a call) twice,
// the second time with the call and the data conference over.
//
// Every input meets the same module state: an APS login of a configured
// server under way, nothing held back, no call. What a reply may leave
// behind and a later input reads is set back before each input: the
// module's queues, lists and held changes, its timers, the login unit's
// values, and the stores emMt_Rt_APS, emMt_Rt_CurAPS, emMt_Rt_CallInfo,
// emMt_Rt_DCSSrvState, emMt_Rt_UserPrevilege, emMt_Rt_UserInfoFromAps,
// emMt_Rt_PlatformType, emMt_Cfg_ApsLoginParam and emMt_Cfg_TerminalName.
// Left as a reply stored them: the server keys, which no handler reads, and
// the H.323 stack a self-built platform picked, which only decides which
// H.323 server key a later accepted login writes.
//
// Input: byte 0 picks the reply (bits 0-1: login, platform information,
// registration, keep-alive), whether a request context came back (bit 2),
// its request state "just started" (bit 3) and "configured by address"
// (bit 4), a run-time address list before the reply (bit 5), the user logged
// out of the address server (bit 6) and the HTTP test switch (bit 7). Byte
// 1: the HTTP status (low 4 bits, from the table below), two configured
// servers still queued (bit 4), a call under way (bit 5), a data conference
// under way (bit 6), a transfer error (bit 7). Bytes 2-3: the header block's
// length (15 bits, little end first, cut to what follows); bit 7 of byte 3
// moves the clock after the reply. Then the header block, then the body.
//
// The address test runs too; its probes connect at once (no network). A
// refused login with no address left ends with a failed result, logged as a
// warning.
//
// An ERROR line other than the replies' own parse and HTTP failure lines is
// a fault: the target traps.

#include <google/protobuf/stubs/logging.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "modules/mtserviceloginhandler.h"
#include "modules/mtserviceloginstatic.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlogtest/error_log_capture.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "ping/mtservicepinghandler.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "zurtest/quiet_output.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtservice" application
// parses the replies.
MT_FUZZ_TASK_STACK(MtAppRow(kMtServiceApp).stackSize);

namespace {

constexpr uint32_t kReplyFuzzCodes[16] = {200, 200, 200, 200, 401, 401, 405, 0, 500, 404, 302, 204, 403, 503, 200, 401};
constexpr uint32_t kReplyFuzzCfgIp = 0x1401A8C0;  // 192.168.1.20
constexpr uint32_t kReplyFuzzOtherIp = 0x0500000A;
constexpr uint32_t kReplyFuzzCfgPort = 80;
// The login module's timers other than 29526.
constexpr uint32_t kReplyFuzzLoginTimers[] = {
    CMtServiceLoginHandler::kLoginApsAgainTimer,  CMtServiceLoginHandler::kLoginNextApsTimer,
    CMtServiceLoginHandler::kApsKeepAliveTimer,   CMtServiceLoginHandler::kLoginApsSelectTimer,
    CMtServiceLoginHandler::kLoginApsTryIfNetTimer,
};
// Past timer 29526 (20 s, on a wheel of 100 ms slots).
constexpr auto kReplyFuzzPastDelayTimer = std::chrono::milliseconds(20300);

// ERROR lines the replies log on purpose: bodies that do not parse, lists
// and server objects of the wrong form, HTTP failures of the registration,
// replies too large for the bus, and a login accepted without a keep-alive
// token.
constexpr std::string_view kReplyFuzzExpectedErrors[] = {
    "[PreParseHttpCBParam] json parse error",
    "[HttpsCallBack] m_tSrvInfo is error",
    "[ParseAPSAddrs] m_atArray is not array",
    "[ParseAndStoreAPSAddrs] dwApsNum <= 0",
    "[ParseOldAPSAddrs] m_atArray error, cannot parse! ",
    "[ParseOldAPSAddrs] json_Apsarray[",
    "[SRVLOGIN] [FillSvrInfo]  parse key: ",
    "[AliApsRegisterCallBack] reply of ",
    "[HttpsCallBack] reply of ",
    "[PlatinfoCallBack] reply of ",
    "[APSKeepAliveCallBack] reply of ",
    "[AliApsRegisterCallBack]recieve nError[",
    "[Ping]nCurIpCount is too big...",
    "[CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg] srv_list_size < 1",
    "[CMtServiceLoginHandler::SetAPSKeepAliveTimer] g_strToken is empty",
    "[OnApsKeepAliveCBCmd] json parse error",
    "[OnApsKeepAliveCBCmd] m_tSrvInfo is error",
    "[OnApsKeepAliveCBCmd] m_tApsBackupList is null",
    "[OnApsKeepAliveCBCmd] recieve nError[",
};

struct TReplyFuzzEnv {
  mtservicetest::ServiceFixture* fx = nullptr;
  mtlogtest::ErrorLogCapture* errors = nullptr;
  size_t seen = 0;
};
TReplyFuzzEnv g_replyFuzz;

[[noreturn]] void ReplyFuzzSetUpFailed(const char* what) {
  std::fprintf(stderr, "%s: %s\n", "reply_fuzz", what);
  std::abort();
}

mtservicetest::ServiceOptions ReplyFuzzOptions() {
  mtservicetest::ServiceOptions options;
  options.components.push_back({"mtservice", &MtServiceStart, &MtServiceStop});
  return options;
}

CMtServiceLoginHandler* ReplyFuzzLogin() {
  return static_cast<CMtServiceLoginHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleLogin));
}

mt::TMtAPSSvr ReplyFuzzSvr(uint32_t ip) {
  mt::TMtAPSSvr svr;
  svr.set_addr_type(mt::emSrvAddrTypeDefault);
  svr.set_aps_login_ip(ip);
  return svr;
}

// Every ERROR record since the last look must be one of the expected lines.
void ReplyFuzzCheckErrors() {
  const std::string text = g_replyFuzz.errors->Text();
  size_t pos = g_replyFuzz.seen;
  while (pos < text.size()) {
    size_t end = text.find("\nMDL_", pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view record(text.data() + pos, end - pos);
    bool expected = false;
    for (std::string_view line : kReplyFuzzExpectedErrors) expected = expected || record.find(line) != record.npos;
    if (!expected) {
      std::fprintf(stderr, "reply_fuzz: unexpected ERROR: %.*s\n", static_cast<int>(record.size()), record.data());
      __builtin_trap();
    }
    pos = end;
  }
  g_replyFuzz.seen = text.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // WARN and ERROR lines of the platform go to standard output: none per input.
  zurtest::SendStandardOutputAway();
  // Nor the protobuf library's notes (a text that is not UTF-8) on standard error.
  google::protobuf::SetLogHandler(nullptr);
  // Lives until the process ends.
  g_replyFuzz.fx = new mtservicetest::ServiceFixture(ReplyFuzzOptions());
  g_replyFuzz.errors = new mtlogtest::ErrorLogCapture(g_replyFuzz.fx->Base() + "/reply_fuzz.log");
  if (!g_replyFuzz.errors->started()) ReplyFuzzSetUpFailed("no log");
  if (ReplyFuzzLogin() == nullptr) ReplyFuzzSetUpFailed("no login module");
  // The address test's probes of the candidates a reply names connect at
  // once: no connection leaves the target, and no probe ends (or logs) at a
  // time of its own during a later input.
  if (!CMtServicePingHandler::Exists()) ReplyFuzzSetUpFailed("no address test");
  CMtServicePingHandler::GetInstance()->SetConnectStepForTest([](uint32_t, uint16_t, TPingConnectTimes* times) {
    *times = TPingConnectTimes{};
    return 0;
  });
  mt::TMtAPSSvrList cfg;
  *cfg.add_srv_addr_list() = ReplyFuzzSvr(kReplyFuzzCfgIp);
  if (mtDscSetData("emMt_Cfg_APSList", &cfg) != 0) ReplyFuzzSetUpFailed("no data store");
  g_replyFuzz.fx->Bus().RunUntilIdle();
  // The service stops before the program ends: its tasks never outlive the
  // objects they use.
  std::atexit([] {
    delete g_replyFuzz.fx;
    g_replyFuzz.fx = nullptr;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || g_replyFuzz.fx == nullptr) return 0;
  const uint8_t flags = data[0];
  const uint32_t kind = flags & 3u;
  const uint32_t code = kReplyFuzzCodes[data[1] & 15u];
  const int32_t error = (data[1] & 0x80u) != 0 ? 1 : 0;
  size_t headLen = static_cast<size_t>(data[2]) | (static_cast<size_t>(data[3] & 0x7Fu) << 8);
  const bool moveClock = (data[3] & 0x80u) != 0;
  const char* rest = reinterpret_cast<const char*>(data + 4);
  const size_t restLen = size - 4;
  if (headLen > restLen) headLen = restLen;
  const char* body = rest + headLen;
  const size_t bodyLen = restLen - headLen;

  // The same module state for every input (the service's task waits while
  // this thread does not pump).
  CMtServiceLoginHandler* login = ReplyFuzzLogin();
  login->m_queApsLogin.clear();
  if ((data[1] & 0x10u) != 0) {
    login->m_queApsLogin.push_back(ReplyFuzzSvr(kReplyFuzzCfgIp));
    login->m_queApsLogin.push_back(ReplyFuzzSvr(kReplyFuzzOtherIp));
  }
  login->m_vecApsLoginSvr = {ReplyFuzzSvr(kReplyFuzzCfgIp)};
  login->m_tCurApsSvr = ReplyFuzzSvr(kReplyFuzzCfgIp);
  login->m_bQueueHeadStored = 0;
  login->m_bChangeAps = 0;
  login->m_mapLastSuccessAps.clear();
  login->m_tSrvInfoFromAps.Clear();
  login->m_mapDelayedSrvAddr.clear();
  login->m_tChangedSrvAddrs.Clear();
  login->m_bRecoverAps = 0;
  for (const uint32_t timer : kReplyFuzzLoginTimers) login->GetOwner()->KillTimer(timer);
  login->GetOwner()->KillTimer(CMtServiceLoginHandler::kApsDelayLogoutTimer);
  g_tApsLoginErrcode.Clear();
  g_bEnableLDAP = false;
  g_bApsExit = (flags & 0x40u) != 0 ? 1 : 0;
  g_bTestUseHttp = (flags & 0x80u) != 0;
  g_bLoginBackUp = false;
  g_bUpdateLastSuccessAps = false;
  g_emPlatform = mt::emOLD_PLATFORM;
  g_strToken.clear();
  g_dwKeepAliveDuration = 0;
  mt::TMtAPSAddrFromSrv list;
  if ((flags & 0x20u) != 0) {
    mt::TMtAPSSvrAddr* entry = list.add_srv_list();
    entry->set_aps_login_ip(kReplyFuzzCfgIp);
    entry->set_is_sort_fininsh(true);
  }
  mtservicetest::WriteRecord("emMt_Rt_APS", list);
  mt::TMtAPSSvrAddr cur;  // the address logged in at, first of a list
  cur.set_aps_login_ip(kReplyFuzzCfgIp);
  cur.set_aps_login_port(kReplyFuzzCfgPort);
  cur.set_is_recover(true);
  mtservicetest::WriteRecord("emMt_Rt_CurAPS", cur);
  mt::TMtCallLinkSate call;
  call.set_call_state((data[1] & 0x20u) != 0 ? mt::emCallConnected : mt::emCallIdle);
  mtservicetest::WriteRecord("emMt_Rt_CallInfo", call);
  mt::TDCSSrvState dcs;
  dcs.set_in_conf((data[1] & 0x40u) != 0);
  mtservicetest::WriteRecord("emMt_Rt_DCSSrvState", dcs);
  const mt::TMTUserPrevilege noPrivilege;
  mtservicetest::WriteRecord("emMt_Rt_UserPrevilege", noPrivilege);
  const mt::TMTUserInfoFromAps noUser;
  mtservicetest::WriteRecord("emMt_Rt_UserInfoFromAps", noUser);
  const mt::TPlatformType oldPlatform;
  mtservicetest::WriteRecord("emMt_Rt_PlatformType", oldPlatform);
  const mt::TMtApsLoginParam noAccount;
  mtservicetest::WriteRecord("emMt_Cfg_ApsLoginParam", noAccount);
  const mt::TMtTerminalName noName;
  mtservicetest::WriteRecord("emMt_Cfg_TerminalName", noName);

  TApsRequestContext context;
  context.value = 1;
  context.is_ip_svr = (flags & 0x10u) != 0 ? 1 : 0;
  context.request_state = (flags & 0x08u) != 0 ? 1 : 0;
  uint32_t platValue = 1;
  const bool withContext = (flags & 0x04u) != 0;
  const auto bodyArg = static_cast<int32_t>(bodyLen);
  const auto headArg = static_cast<int32_t>(headLen);
  switch (kind) {
    case 0:
      CMtServiceLoginHandler::HttpsCallBack(error, code, body, bodyArg, rest, headArg,
                                            withContext ? &context : nullptr);
      break;
    case 1:
      CMtServiceLoginHandler::PlatinfoCallBack(error, code, body, bodyArg, rest, headArg,
                                               withContext ? &platValue : nullptr);
      break;
    case 2:
      CMtServiceLoginHandler::AliApsRegisterCallBack(error, code, body, bodyArg, rest, headArg, nullptr);
      break;
    default:
      CMtServiceLoginHandler::APSKeepAliveCallBack(error, code, body, bodyArg, rest, headArg);
      break;
  }
  g_replyFuzz.fx->Bus().RunUntilIdle();
  if (moveClock) {
    // Only the delayed announcement runs: the login's own timers (the next
    // address, the retries, the keep-alive) would start logins of their own.
    for (const uint32_t timer : kReplyFuzzLoginTimers) login->GetOwner()->KillTimer(timer);
    g_replyFuzz.fx->Bus().AdvanceBy(kReplyFuzzPastDelayTimer);  // still busy: looked at again later
    const mt::TMtCallLinkSate idle;
    mtservicetest::WriteRecord("emMt_Rt_CallInfo", idle);
    const mt::TDCSSrvState noConf;
    mtservicetest::WriteRecord("emMt_Rt_DCSSrvState", noConf);
    g_replyFuzz.fx->Bus().AdvanceBy(kReplyFuzzPastDelayTimer);  // the held changes are announced
  }
  g_bApsExit = 0;
  ReplyFuzzCheckErrors();
  return 0;
}
