#pragma once
// What the REST service's request side and its answer side share: the
// request context each web-API request carries, the saved routes, the one
// way out to the bus, and the service state the callbacks read and write.
//
// The callbacks run on the web-API client's network thread. They reach the
// service only by posting to the bus; of the state below they touch the
// cookie table, the account token and login flags, and the digest record of
// the platform login, always under g_hRestLock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "webapi/loweibo.h"
#include "zur/app.h"
#include "zur/os.h"

namespace google::protobuf {
class Message;
}
class CMtMsg;

inline constexpr char kRestModule[] = "MDL_REST";
inline constexpr uint16_t kRestAppId = 121;
// The service's one instance: the sender of every post of the service.
inline constexpr uint32_t kRestInsId = ZurMakeIID(kRestAppId, 1);
inline constexpr uint32_t kRestRetryLoginEvent = 29475;  // retry-login timer event of the login handler

// errorid of the service's answers (TRestErrorInfo): success; an answer that
// could not be read, a change refused, or a request that could not be made
// of its body; a request never sent (refused URL, plain HTTP, no host); and
// the server's codes of an expired login. Any other value is an HTTP code or
// the server's own code.
inline constexpr uint32_t kRestSuccess = 1000;
inline constexpr uint32_t kRestErrUnreadable = 10000;
inline constexpr uint32_t kRestErrNoTransfer = 0;
inline constexpr uint32_t kRestErrSsoCookieExpired = 29999;
inline constexpr uint32_t kRestErrSessionExpired = 10102;
inline constexpr uint32_t kRestErrTokenExpired = 10002;

// ---- Routes -------------------------------------------------------------------

// One saved route entry: a terminated name of at most 15 characters. Entry 0
// is the request's session id, entries 1..4 the hops of its path, last hop first.
inline constexpr int kRestRouteEntries = 5;
inline constexpr int kRestRouteEntryLen = 16;
using TRestRouteEntry = char[kRestRouteEntryLen];

// Allocates (new[]) kRestRouteEntries entries and fills them from the request;
// routeNum (starting at 0) ends at the number of entries filled.
TRestRouteEntry* SaveMsgRoute(CMtMsg& request, uint16_t& routeNum);
// Pushes the saved entries back (last to first) and pops entry 0 into the
// session id, so the message goes back along the request's route. Nothing
// when routeNum is 0.
void RestoreMsgRoute(CMtMsg& msg, const TRestRouteEntry* route, uint16_t routeNum);

// ---- Request context --------------------------------------------------------------

// How the context's pUserData is freed (the handler that sets it says which).
enum class ERestUserDataKind : uint8_t { kNone, kArray, kAccount, kContextId };

// The request context of every web-API request of the platform, meeting,
// virtual-room and operations families: made with new by the request
// handler, freed by the one callback of its request (RestFreeCallbackParam).
struct TRestCallbackParam {
  std::string strEventId;           // the request's event name ("..._Req")
  void* pUserData = nullptr;        // request data the answer needs; owned
  int32_t emApiType = 0;            // APIType: 1 platform, 3 meeting, 4 app
  TRestRouteEntry* ptRoute = nullptr;
  uint16_t wRouteNum = 0;
  int32_t bFreeRoute = 1;           // 0: the route is lent by the handler
  ERestUserDataKind emUserDataKind = ERestUserDataKind::kNone;
};
// Frees request data by the kind its maker gave it; userData ends null.
void RestFreeUserData(void*& userData, ERestUserDataKind kind);
// Request data of kind kArray: size bytes (new[], zero-filled) starting with
// data, cut to size.
char* RestNewUserArray(std::string_view data, size_t size);
// Frees pUserData by its kind, the route when bFreeRoute, then the context.
void RestFreeCallbackParam(TRestCallbackParam* param);

// Fixed-width account structure kept by the account-info request for its
// answer (pUserData of ev::Ev_MT_RestGetAccountInfo_Req, kind kAccount).
struct TRestAccountUserData {
  char username[65];
  char password[65];
  uint32_t bitmask;
  char mobilenum[33];
  char extnum[65];
  char seat[65];
  char brief[257];
  char position[65];
  uint32_t male;
  char name[64];
  uint32_t isadding;
  char apiaddr[65];
  uint32_t contextid;
  char email[129];
};

// ---- Posting ---------------------------------------------------------------------

// Encodes the message and posts it to the bus dispatcher as event 29302 from
// instance 1 of "rest". Any thread. An answer ("_Rsp") too large to encode
// is replaced by its error answer (errorid 10000) on the same route.
bool PostToDispatch(const CMtMsg& msg);
// The same from the REST task only (one static buffer, no failure log).
// Neither gives the bus anything while the way out is closed
// (RestCloseAnswers); the test hook still gets every message.
bool PostToDispatchStatic(const CMtMsg& msg);
// The way out to the bus. The web-API client's thread and the organization
// task outlive the REST application: its stop closes the way out (waiting
// for a post under way), so that what they finish later is dropped (an
// INFO line) rather than posted to components that end after this one (the
// IM service subscribes the account answers) or into a bus that has ended;
// its start opens it again. Open from the start of the process.
void RestOpenAnswers();
void RestCloseAnswers();
// Tests: when set, PostToDispatch hands each message to the hook instead of
// the bus (the hook's result is PostToDispatch's). Empty function: the bus.
void RestSetPostHookForTest(std::function<bool(const CMtMsg&)> hook);
// Posts name with the bodies in order along the saved route (none when
// routeNum is 0: a notification).
void RestPostAnswer(std::string_view name, const TRestRouteEntry* route, uint16_t routeNum,
                    std::initializer_list<const google::protobuf::Message*> bodies);
// "X_Req" -> "X_Rsp"; empty when the name does not end in "_Req" or is too short.
std::string RestAnswerName(std::string_view requestName);

// ---- Service state (guarded by g_hRestLock) -----------------------------------------

inline constexpr int kRestCookieEntries = 8;
using TRestCookie = t_wbCookie;

extern ZurSemHandle g_hRestLock;
extern TRestCookie g_atRestCookie[kRestCookieEntries];
extern char g_szRestPlatformHost[65];
extern char g_szRestMeetingHost[65];
extern int32_t g_bRestUseHttps;
extern char g_szAccountToken[129];
// [0] platform-API session, [1] weibo-API session, [2] meeting-API session,
// [3] account token; 1 valid.
extern uint32_t g_adwRestLoginState[4];
extern t_wbDigestAuth g_tRestDigest;
extern int32_t g_bRestHasCheckApsServerAuth;
extern int32_t g_bRestBussPlatform;
extern CMtMsg g_tRestLoginMsg;  // the last platform login command (TMTWeiboLogin body)
extern char g_szRestPortraitDir[257];
// Set by the login handler when it sends a digest answer for the current
// login command; a further challenge to that command ends it with 401.
extern std::atomic<int32_t> g_bRestDigestSent;

// Forgets the session under g_hRestLock: hosts, cookies, token, login
// states, digest and the digest-sent flag, the https and platform flags,
// the last login command.
void RestForgetSession();

// The platform login request has ended (any outcome; ok: logged in). Called
// by the platform callback on the network thread; lets the login handler
// start the next one (one login in flight).
void RestOnLoginFinished(bool ok);

// Creates g_hRestLock once (the first handler does it).
void RestInitLock();
// Scoped hold of g_hRestLock.
class CRestLockGuard {
 public:
  CRestLockGuard();
  ~CRestLockGuard();
  CRestLockGuard(const CRestLockGuard&) = delete;
  CRestLockGuard& operator=(const CRestLockGuard&) = delete;
};

// ---- Settings (read at start from the environment; see README) -----------------------

struct TRestSettings {
  std::string strCaFile;            // MTSTACK_REST_CA_FILE: PEM CA file; empty: system store
  bool bAllowPlainHttp = false;     // MTSTACK_REST_ALLOW_HTTP=1: login and tokens over http
  bool bSecretsInUrl = false;       // MTSTACK_REST_SECRETS_IN_URL=1: old servers, secrets in queries
  std::string strClientName;        // MTSTACK_REST_CLIENT_NAME / _SECRET: client credential
  std::string strClientSecret;
  std::string strLumalinkClientName;    // MTSTACK_REST_LUMALINK_CLIENT_NAME / _SECRET (model 16)
  std::string strLumalinkClientSecret;
};
const TRestSettings& RestSettings();
void RestLoadSettings();                         // from the environment
void RestSetSettingsForTest(const TRestSettings& settings);

// ---- Callbacks of the web-API families ------------------------------------------------

// Platform API (XML answers), 16.101.
void ApiCallBack_(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                  uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
// Meeting API (JSON answers).
void ApiCallBack_Meeting(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                         uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);

// Virtual-meeting-room API (JSON answers).
void VConfApiCallBack_(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                       uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
// Operations API (JSON answers; an upload succeeds with HTTP 201).
void ApiCallBack_Operation(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                           uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);

// Stores the Set-Cookie lines of a header block (not terminated) in the
// cookie table under the lock; host: the request's host.
void RestStoreCookies(const char* header, uint32_t headerLen, const char* host);
