// The address server's replies as the login module handles them: login,
// platform information, registration and keep-alive, each handed to its
// reply callback (status, header block, body) as the web-API client would,
// then the service's task run until idle, so the module's handlers parse and
// store the reply and handle what they post to the module itself.
//
// The service runs once on the test fixture (data store, bus on the virtual
// clock, the real terminal service); time never moves, so no timer a reply
// starts fires. Every input meets the same module state: an APS login of a
// configured server under way.
//
// Input: byte 0 picks the reply (bits 0-1: login, platform information,
// registration, keep-alive), whether a request context came back (bit 2),
// its request state "just started" (bit 3) and "configured by address"
// (bit 4), a run-time address list before the reply (bit 5), the user logged
// out of the address server (bit 6) and the HTTP test switch (bit 7). Byte
// 1: the HTTP status (low 4 bits, from the table below), two configured
// servers still queued (bit 4), a transfer error (bit 7). Bytes 2-3: the
// header block's length (little end first, cut to what follows). Then the
// header block, then the body.
//
// An ERROR line other than the replies' own parse and HTTP failure lines is
// a fault: the target traps.

#include <google/protobuf/stubs/logging.h>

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
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zurtest/quiet_output.h"

namespace {

constexpr uint32_t kReplyFuzzCodes[16] = {200, 200, 200, 200, 401, 401, 405, 0, 500, 404, 302, 204, 403, 503, 200, 401};
constexpr uint32_t kReplyFuzzCfgIp = 0x1401A8C0;  // 192.168.1.20
constexpr uint32_t kReplyFuzzOtherIp = 0x0500000A;

// ERROR lines the replies log on purpose: bodies that do not parse, lists
// and server objects of the wrong form, HTTP failures of the registration,
// and a login accepted without a keep-alive token.
constexpr std::string_view kReplyFuzzExpectedErrors[] = {
    "[PreParseHttpCBParam] json parse error",
    "[HttpsCallBack] m_tSrvInfo is error",
    "[ParseAPSAddrs] m_atArray is not array",
    "[ParseAndStoreAPSAddrs] dwApsNum <= 0",
    "[ParseOldAPSAddrs] ",
    "[SRVLOGIN] [FillSvrInfo]  parse key: ",
    "[AliApsRegisterCallBack]",
    "[CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg] srv_list_size < 1",
    "[CMtServiceLoginHandler::SetAPSKeepAliveTimer] g_strToken is empty",
    "[APSKeepAliveCallBack]",
    "[OnApsKeepAliveCBCmd]",
    "[CMtServiceLoginHandler::OnApsKeepAliveCBCmd]",
    "[CheckTMTSrvInfoFromApsChanges]",
    "[AddChangedSrvToList]",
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
  mt::TMtAPSSvrList cfg;
  *cfg.add_srv_addr_list() = ReplyFuzzSvr(kReplyFuzzCfgIp);
  if (mtDscSetData("emMt_Cfg_APSList", &cfg) != 0) ReplyFuzzSetUpFailed("no data store");
  g_replyFuzz.fx->Bus().RunUntilIdle();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || g_replyFuzz.fx == nullptr) return 0;
  const uint8_t flags = data[0];
  const uint32_t kind = flags & 3u;
  const uint32_t code = kReplyFuzzCodes[data[1] & 15u];
  const int32_t error = (data[1] & 0x80u) != 0 ? 1 : 0;
  size_t headLen = static_cast<size_t>(data[2]) | (static_cast<size_t>(data[3]) << 8);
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
  (void)mtDscSetData("emMt_Rt_APS", &list);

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
  g_bApsExit = 0;
  ReplyFuzzCheckErrors();
  return 0;
}
