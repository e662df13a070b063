// The REST service's shared parts: saved routes, the request context, the
// one way out to the bus, the service state under g_hRestLock and the
// settings read at start.

#include "rest_common.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "rest_login.h"
#include "structim.pb.h"
#include "zur/app.h"
#include "zur/post.h"

// ---- State ----------------------------------------------------------------------

ZurSemHandle g_hRestLock = nullptr;
TRestCookie g_atRestCookie[kRestCookieEntries] = {};
char g_szRestPlatformHost[65] = {};
char g_szRestMeetingHost[65] = {};
int32_t g_bRestUseHttps = 0;
char g_szAccountToken[129] = {};
uint32_t g_adwRestLoginState[4] = {};
t_wbDigestAuth g_tRestDigest = {};
int32_t g_bRestHasCheckApsServerAuth = 0;
int32_t g_bRestBussPlatform = 0;
CMtMsg g_tRestLoginMsg;
char g_szRestPortraitDir[257] = {};
std::atomic<int32_t> g_bRestDigestSent{0};

std::atomic<int32_t> g_nRestLoginsInFlight{0};
std::atomic<bool> g_bRestLoginSucceeded{false};

namespace {

std::once_flag g_restCommonLockOnce;

std::mutex g_restCommonHookMutex;
std::function<bool(const CMtMsg&)> g_restCommonPostHook;

std::mutex g_restCommonSettingsMutex;
TRestSettings g_restCommonSettings;

// The way out: shared by every post, taken alone by the stop and the start.
std::shared_mutex g_restCommonAnswersMutex;
bool g_bRestCommonAnswersOpen = true;

// The current test hook (empty: the bus).
std::function<bool(const CMtMsg&)> RestCommonHook() {
  std::lock_guard<std::mutex> lock(g_restCommonHookMutex);
  return g_restCommonPostHook;
}

// The error answer that stands for an answer too large for the bus: same
// name and route, one TRestErrorInfo with errorid 10000.
void RestCommonMakeOversizeAnswer(const CMtMsg& msg, CMtMsg& out) {
  out.SetMsgId(msg.GetMsgId());
  out.SetSessionId(msg.GetSessionId());
  out.SetSeqId(msg.GetSeqId());
  out.SetUserData(msg.GetUserData());
  out.SetReqPath(msg.GetReqPath());
  mt::TRestErrorInfo error;
  error.set_errorid(kRestErrUnreadable);
  error.set_errorinfo("answer too large");
  out.AddBody(error);
}

// What RestCommonZurPost returns once the service has stopped.
constexpr int kRestNotPosted = -1;

// Hands an encoded message (msg) to the bus while the way out is open,
// holding it open for the post. 0 posted; kRestNotPosted (logged) after the
// service's stop; otherwise the post's result.
int RestCommonZurPost(const void* data, uint16_t len, const CMtMsg& msg) {
  std::shared_lock<std::shared_mutex> lock(g_restCommonAnswersMutex);
  if (!g_bRestCommonAnswersOpen) {
    MT_LOG_INFO(kRestModule, "[PostToDispatch] the service has stopped, msg=%s not posted", msg.GetMsgId().c_str());
    return kRestNotPosted;
  }
  return ZurPost(MT_DISPATCH_IID, EV_MTMSG, data, len, MtGetKernelNodeId(), kRestInsId, 0,
                 MT_POST_TIMEOUT_MS);
}

// Posts msg (which fits) through the hook or to the bus; logs failures.
bool RestCommonPostFitting(const CMtMsg& msg) {
  if (auto hook = RestCommonHook()) return hook(msg);
  std::string encoded;
  msg.Encode(encoded);
  const int res = RestCommonZurPost(encoded.data(), static_cast<uint16_t>(encoded.size()), msg);
  if (res == kRestNotPosted) return false;
  if (res != 0) {
    MT_LOG_ERROR(kRestModule, "[PostToDispatch] zurpost failed, msg=%s, res=%d \n", msg.GetMsgId().c_str(), res);
    return false;
  }
  return true;
}

bool RestCommonEnvFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string RestCommonEnvText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

// ---- Routes ---------------------------------------------------------------------

TRestRouteEntry* SaveMsgRoute(CMtMsg& request, uint16_t& routeNum) {
  auto* route = new TRestRouteEntry[kRestRouteEntries];
  std::memset(route, 0, sizeof(TRestRouteEntry) * kRestRouteEntries);
  const std::string& session = request.GetSessionId();
  std::strncpy(route[0], session.c_str(), kRestRouteEntryLen - 1);
  routeNum = 1;
  while (!request.GetReqPath().empty()) {
    const std::string hop = request.PopReqPath();
    if (routeNum < kRestRouteEntries) {
      std::strncpy(route[routeNum], hop.c_str(), kRestRouteEntryLen - 1);
      ++routeNum;
    }
  }
  return route;
}

void RestoreMsgRoute(CMtMsg& msg, const TRestRouteEntry* route, uint16_t routeNum) {
  if (route == nullptr || routeNum == 0) return;
  if (routeNum > kRestRouteEntries) routeNum = kRestRouteEntries;
  for (int i = routeNum - 1; i >= 0; --i) {
    // Entries are terminated by construction; read at most the entry.
    msg.PushReqPath(std::string_view(route[i], strnlen(route[i], kRestRouteEntryLen)));
  }
  msg.SetSessionId(msg.PopReqPath());
}

// ---- Request context ----------------------------------------------------------------

char* RestNewUserArray(std::string_view data, size_t size) {
  char* array = new char[size]();
  std::memcpy(array, data.data(), data.size() < size ? data.size() : size);
  return array;
}

void RestFreeUserData(void*& userData, ERestUserDataKind kind) {
  switch (kind) {
    case ERestUserDataKind::kNone:
      break;
    case ERestUserDataKind::kArray:
      delete[] static_cast<char*>(userData);
      break;
    case ERestUserDataKind::kAccount:
      delete static_cast<TRestAccountUserData*>(userData);
      break;
    case ERestUserDataKind::kContextId:
      delete static_cast<uint32_t*>(userData);
      break;
  }
  userData = nullptr;
}

void RestFreeCallbackParam(TRestCallbackParam* param) {
  if (param == nullptr) return;
  RestFreeUserData(param->pUserData, param->emUserDataKind);
  if (param->bFreeRoute != 0) delete[] param->ptRoute;
  param->ptRoute = nullptr;
  delete param;
}

// ---- Posting ------------------------------------------------------------------------

void RestOpenAnswers() {
  std::unique_lock<std::shared_mutex> lock(g_restCommonAnswersMutex);
  g_bRestCommonAnswersOpen = true;
}

void RestCloseAnswers() {
  std::unique_lock<std::shared_mutex> lock(g_restCommonAnswersMutex);
  g_bRestCommonAnswersOpen = false;
}

bool PostToDispatch(const CMtMsg& msg) {
  if (msg.EncodedSize() > kMtMsgMaxLen) {
    MT_LOG_ERROR(kRestModule, "[PostToDispatch] msg encode failed, msg=%s ", msg.GetMsgId().c_str());
    if (!IsRspMsg(msg.GetMsgId())) return false;
    CMtMsg error;
    RestCommonMakeOversizeAnswer(msg, error);
    return RestCommonPostFitting(error);
  }
  return RestCommonPostFitting(msg);
}

bool PostToDispatchStatic(const CMtMsg& msg) {
  if (auto hook = RestCommonHook()) {
    if (msg.EncodedSize() > kMtMsgMaxLen) return false;
    return hook(msg);
  }
  static uint8_t s_abyRestStaticBuf[kMtMsgMaxLen];
  std::memset(s_abyRestStaticBuf, 0, sizeof(s_abyRestStaticBuf));
  uint16_t len = static_cast<uint16_t>(sizeof(s_abyRestStaticBuf));
  if (!msg.Encode(s_abyRestStaticBuf, len)) return false;
  return RestCommonZurPost(s_abyRestStaticBuf, len, msg) == 0;
}

void RestSetPostHookForTest(std::function<bool(const CMtMsg&)> hook) {
  std::lock_guard<std::mutex> lock(g_restCommonHookMutex);
  g_restCommonPostHook = std::move(hook);
}

void RestPostAnswer(std::string_view name, const TRestRouteEntry* route, uint16_t routeNum,
                    std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) {
    if (body != nullptr) msg.AddBody(*body);
  }
  RestoreMsgRoute(msg, route, routeNum);
  (void)PostToDispatch(msg);
}

std::string RestAnswerName(std::string_view requestName) {
  constexpr std::string_view kReq = "_Req";
  if (requestName.size() <= kReq.size() || !requestName.ends_with(kReq)) return {};
  std::string answer(requestName.substr(0, requestName.size() - kReq.size()));
  answer += "_Rsp";
  return answer;
}

// ---- Lock ---------------------------------------------------------------------------

void RestInitLock() {
  std::call_once(g_restCommonLockOnce, [] {
    if (ZurSemBCreate(&g_hRestLock) != 0 && g_hRestLock != nullptr) return;  // 1: made
    // Without a platform semaphore the service cannot guard its state.
    MT_LOG_ERROR(kRestModule, "[RestInitLock] semaphore creation failed");
  });
}

CRestLockGuard::CRestLockGuard() {
  RestInitLock();
  (void)ZurSemTake(g_hRestLock);
}

CRestLockGuard::~CRestLockGuard() { (void)ZurSemGive(g_hRestLock); }

// ---- Session ------------------------------------------------------------------------

void RestForgetSession() {
  CRestLockGuard guard;
  std::memset(g_szRestPlatformHost, 0, sizeof g_szRestPlatformHost);
  std::memset(g_szRestMeetingHost, 0, sizeof g_szRestMeetingHost);
  std::memset(g_atRestCookie, 0, sizeof g_atRestCookie);
  std::memset(g_szAccountToken, 0, sizeof g_szAccountToken);
  std::memset(g_adwRestLoginState, 0, sizeof g_adwRestLoginState);
  std::memset(&g_tRestDigest, 0, sizeof g_tRestDigest);
  g_bRestHasCheckApsServerAuth = 0;
  g_bRestBussPlatform = 0;
  g_bRestUseHttps = 0;
  g_bRestDigestSent.store(0);
  g_tRestLoginMsg.Clear();
}

// ---- Cookies ------------------------------------------------------------------------

void RestStoreCookies(const char* header, uint32_t headerLen, const char* host) {
  if (header == nullptr || headerLen == 0) return;
  const std::string text(header, headerLen);
  CRestLockGuard guard;
  loWeibo_parse_set_cookie(g_atRestCookie, kRestCookieEntries, text.c_str(), host);
}

// ---- Login ----------------------------------------------------------------------------

void RestOnLoginFinished(bool ok) {
  if (ok) g_bRestLoginSucceeded.store(true);
  int32_t running = g_nRestLoginsInFlight.load();
  while (running > 0 && !g_nRestLoginsInFlight.compare_exchange_weak(running, running - 1)) {
  }
}

// ---- Settings -------------------------------------------------------------------------

const TRestSettings& RestSettings() {
  // Settings change only at start and in tests, before requests run.
  return g_restCommonSettings;
}

void RestLoadSettings() {
  TRestSettings settings;
  settings.strCaFile = RestCommonEnvText("MTSTACK_REST_CA_FILE");
  settings.bAllowPlainHttp = RestCommonEnvFlag("MTSTACK_REST_ALLOW_HTTP");
  settings.bSecretsInUrl = RestCommonEnvFlag("MTSTACK_REST_SECRETS_IN_URL");
  settings.strClientName = RestCommonEnvText("MTSTACK_REST_CLIENT_NAME");
  settings.strClientSecret = RestCommonEnvText("MTSTACK_REST_CLIENT_SECRET");
  settings.strLumalinkClientName = RestCommonEnvText("MTSTACK_REST_LUMALINK_CLIENT_NAME");
  settings.strLumalinkClientSecret = RestCommonEnvText("MTSTACK_REST_LUMALINK_CLIENT_SECRET");
  RestSetSettingsForTest(settings);
}

void RestSetSettingsForTest(const TRestSettings& settings) {
  std::lock_guard<std::mutex> lock(g_restCommonSettingsMutex);
  g_restCommonSettings = settings;
}
