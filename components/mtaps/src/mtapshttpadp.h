#pragma once
// The HTTP binding of the APS client to the web-API client: its threads and
// log, every request, and the response callbacks that only turn a response
// into a notification the client posts to itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mtapsloginbase.h"

struct t_wbDigestAuth;
struct loWeibo_request;
class CMtMsg;

// Largest response body a notification carries: a larger one is posted
// without its body (error kApsErrReplyTooLarge), so the attempt fails.
inline constexpr uint32_t kApsMaxPostedBody = 60000;
inline constexpr int kApsErrReplyTooLarge = -2;
// URLs longer than this are refused (never cut).
inline constexpr size_t kApsMaxUrl = 255;

class CMtApsHttpAdp {
 public:
  virtual ~CMtApsHttpAdp() = default;
  static CMtApsHttpAdp* GetInstance();
  // Creates the singleton, makes it current, InitHttpAdapter. 0.
  static int Create();
  // Clears the current-adapter pointer (the singleton stays).
  static void Release();
  static CMtApsHttpAdp* Current();

  void InitHttpAdapter();
  static void HttpLogCallback(const char* text);
  static void CloseAllTransfers();
  // Starts one request. The context is copied for the request (it comes
  // back in THttpCBParam.context); null sends none. An https URL is checked
  // against the CA file of the settings. 0 queued; -1 for a bad argument or
  // a URL over kApsMaxUrl characters (nothing is sent then).
  int SendHttpRequest(const std::string& url, const std::string& query, int method, ApsHttpCallback callback,
                      const TApsReqContext* context, const t_wbDigestAuth* digest);

  // The callbacks (web-API client's network thread): build a THttpCBParam,
  // log the masked body, post the named notification to the client.
  static void OnCBPlatInfo(loWeibo_request* request, int error, uint32_t code, const char* body, uint32_t bodyLen,
                           const char* header, uint32_t headerLen, void* userData);
  static void OnCBLoginApsByDigest(loWeibo_request* request, int error, uint32_t code, const char* body,
                                   uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
  static void OnCBLoginApsByNormal(loWeibo_request* request, int error, uint32_t code, const char* body,
                                   uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
  static void OnCBApsKeepAlive(loWeibo_request* request, int error, uint32_t code, const char* body,
                               uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
};

// ---- one answer of the address server, as its callback gets it

// The answer kinds, one per response callback.
enum class EApsReplyKind : uint8_t { kPlatInfo, kLoginDigest, kLoginNormal, kKeepAlive };
inline constexpr size_t kApsReplyKindCount = 4;

// Builds into *msg the notification the binding posts to the client for an
// answer of that kind: transfer error, HTTP status, body and header block as
// the web-API client hands them over (neither terminated: each up to its
// first NUL, at most its length), and the request's context (null: none
// came back). A body over kApsMaxPostedBody, and a body and header block
// that do not fit one message, go without both (error kApsErrReplyTooLarge).
// Logs the masked body as the callbacks do.
void ApsReplyNotify(EApsReplyKind kind, int error, uint32_t code, const char* body, uint32_t bodyLen,
                    const char* header, uint32_t headerLen, const TApsReqContext* context, CMtMsg* msg);

// One answer handled as the client handles it: the notification above,
// given to `main` (the main login object: its normal, digest and keep-alive
// objects take their kinds). What the handling posts goes out as usual. Run
// it where main's handlers may run: on the client's task, or while the
// client runs nothing (a test between pumps, the reply fuzz target). The
// handler's result: 1 handled, 0 not.
uint32_t ApsHandleReply(CMtApsLoginBase* main, EApsReplyKind kind, int error, uint32_t code, const char* body,
                        uint32_t bodyLen, const char* header, uint32_t headerLen, const TApsReqContext* context);

// The URL "scheme://host:port/path" with an IPv6 host in brackets.
std::string ApsFormatUrl(bool https, const std::string& host, uint32_t isIpv4, uint32_t port, const char* path);
