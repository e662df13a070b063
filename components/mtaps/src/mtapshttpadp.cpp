// The HTTP binding of the APS client to the web-API client. The callbacks
// run on the web-API client's network thread: they only copy the response
// into a notification and post it to the client's own instance, so every
// login object is touched on the instance's task alone.

#include "mtapshttpadp.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "webapi/loweibo.h"

namespace {

std::atomic<CMtApsHttpAdp*> g_pcCurApsHttpAdp{nullptr};

// The cookie table handed to every request: one entry, never filled, so
// APS requests carry no cookie.
const t_wbCookie g_atApsHttpCookies[1] = {};

// The four responses: who logs, and the notification the client posts to
// itself (in the order of EApsReplyKind).
struct TApsHttpCbRow {
  const char* caller;
  const char* notify;
};
constexpr TApsHttpCbRow kApsHttpCbRows[] = {
    {"CMtApsHttpAdp::OnCBPlatInfo", ev::Ev_MT_ApsPlatInfo_Ntf},
    {"CMtApsHttpAdp::OnCBLoginApsByDigest", ev::Ev_MT_ApsLogin_Digest_Ntf},
    {"CMtApsHttpAdp::OnCBLoginApsByNormal", ev::Ev_MT_ApsLogin_Normal_Ntf},
    {"CMtApsHttpAdp::OnCBApsKeepAlive", ev::Ev_MT_ApsKeepAlive_Ntf},
};
static_assert(std::size(kApsHttpCbRows) == kApsReplyKindCount);

// A text the web-API client delivered (not terminated): up to its first
// NUL, at most len bytes.
std::string ApsHttpText(const char* data, uint32_t len) { return std::string(data, ::strnlen(data, len)); }

// One response into one notification to self (the network thread).
void ApsHttpPostResponse(EApsReplyKind kind, int error, uint32_t code, const char* body, uint32_t bodyLen,
                         const char* header, uint32_t headerLen, void* userData) {
  // The request's own copy of the context, freed here whatever happens.
  const std::unique_ptr<TApsReqContext> context(static_cast<TApsReqContext*>(userData));
  CMtMsg msg;
  ApsReplyNotify(kind, error, code, body, bodyLen, header, headerLen, context.get(), &msg);
  if (!PostToSelf(msg)) {
    // The answer is lost: its handler never runs for this request.
    MT_LOG_WARN(kMdlMtAps, "[ApsHttpPostResponse] post of %s to self failed, answer dropped",
                msg.GetMsgId().c_str());
  }
}

}  // namespace

void ApsReplyNotify(EApsReplyKind kind, int error, uint32_t code, const char* body, uint32_t bodyLen,
                    const char* header, uint32_t headerLen, const TApsReqContext* context, CMtMsg* msg) {
  if (msg == nullptr || static_cast<size_t>(kind) >= kApsReplyKindCount) return;
  const TApsHttpCbRow& row = kApsHttpCbRows[static_cast<size_t>(kind)];
  mt::THttpCBParam param;
  param.set_error(error);
  param.set_code(code);
  param.set_body_len(bodyLen);
  param.set_head_len(headerLen);
  std::string bodyText;
  if (body != nullptr && bodyLen != 0) bodyText = ApsHttpText(body, bodyLen);
  if (bodyText.size() > kApsMaxPostedBody) {
    MT_LOG_ERROR(kMdlMtAps, "[%s] body of %zu bytes over %u, posted without it", row.caller, bodyText.size(),
                 kApsMaxPostedBody);
    param.set_error(kApsErrReplyTooLarge);
  } else if (body != nullptr && bodyLen != 0) {
    param.set_body_data(bodyText);
  }
  if (header != nullptr && headerLen != 0) param.set_head_data(ApsHttpText(header, headerLen));
  if (context != nullptr) {
    param.set_context(std::string(reinterpret_cast<const char*>(context), sizeof(TApsReqContext)));
  }

  std::string logged = param.body_data();
  ApsMaskSecrets(&logged);
  MT_LOG_INFO(kMdlMtAps, "[%s] body_data: %s", row.caller, logged.c_str());

  *msg = CMtMsg();
  msg->SetMsgId(row.notify);
  msg->AddBody(param);
  if (msg->EncodedSize() > kMtMsgMaxLen) {
    // A header block that does not fit beside the body: the response goes
    // without both, so the handler fails the attempt instead of waiting.
    MT_LOG_ERROR(kMdlMtAps, "[%s] response of %zu bytes does not fit a message, posted without it", row.caller,
                 msg->EncodedSize());
    mt::THttpCBParam* posted = msg->GetMutableBody<mt::THttpCBParam>(0);
    posted->clear_body_data();
    posted->clear_head_data();
    posted->set_error(kApsErrReplyTooLarge);
  }
}

uint32_t ApsHandleReply(CMtApsLoginBase* main, EApsReplyKind kind, int error, uint32_t code, const char* body,
                        uint32_t bodyLen, const char* header, uint32_t headerLen, const TApsReqContext* context) {
  if (main == nullptr) return 0;
  CMtMsg msg;
  ApsReplyNotify(kind, error, code, body, bodyLen, header, headerLen, context, &msg);
  // As the instance hands it over: decoded from what was posted.
  std::string bytes;
  if (!msg.Encode(bytes) || bytes.size() > UINT16_MAX) return 0;
  CMtMsg posted;
  (void)posted.Decode(bytes.data(), static_cast<uint16_t>(bytes.size()));
  return main->HandleMsg(&posted, kMtApsInsId, 0);
}

CMtApsHttpAdp* CMtApsHttpAdp::GetInstance() {
  // Lives until the process ends: a request started before a stop may
  // still call back.
  static CMtApsHttpAdp* const instance = new CMtApsHttpAdp();
  return instance;
}

int CMtApsHttpAdp::Create() {
  CMtApsHttpAdp* adp = GetInstance();
  g_pcCurApsHttpAdp.store(adp);
  adp->InitHttpAdapter();
  return 0;
}

void CMtApsHttpAdp::Release() { g_pcCurApsHttpAdp.store(nullptr); }

CMtApsHttpAdp* CMtApsHttpAdp::Current() { return g_pcCurApsHttpAdp.load(); }

void CMtApsHttpAdp::InitHttpAdapter() {
  mtLogRegModule(kMdlMicroblog, "mtaps", 0);
  loWeibo_set_log_callback(&CMtApsHttpAdp::HttpLogCallback);
  loWeibo_start_transfer_threads();
  MT_LOG_INFO(kMdlMtAps, "[CMtApsHttpAdp::InitHttpAdapter] end ");
}

void CMtApsHttpAdp::HttpLogCallback(const char* text) {
  if (text == nullptr) return;
  MT_LOG_INFO(kMdlMicroblog, "%s", text);
}

void CMtApsHttpAdp::CloseAllTransfers() { loWeibo_close_all_transfers(); }

int CMtApsHttpAdp::SendHttpRequest(const std::string& url, const std::string& query, int method,
                                   ApsHttpCallback callback, const TApsReqContext* context,
                                   const t_wbDigestAuth* digest) {
  if (url.size() > kApsMaxUrl) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsHttpAdp::SendHttpRequest] url of %zu characters over %zu, refused", url.size(),
                 kApsMaxUrl);
    return -1;
  }
  loWeibo_request* request = loWeibo_request_new();
  if (request == nullptr) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsHttpAdp::SendHttpRequest] no request object");
    return -1;
  }
  if (url.rfind("https://", 0) == 0) {
    (void)loWeibo_request_setopt(request, kWbOptCaFile, ApsSettings().strCaFile.c_str());
  }
  TApsReqContext* copy = context != nullptr ? new TApsReqContext(*context) : nullptr;
  const int ret = loWeibo_request_startex(request, url.c_str(), query.c_str(), method, callback, copy,
                                          g_atApsHttpCookies, 1, digest, 0, 0);
  if (ret != 0) {
    // Not started: no callback will come, the copy and the request are ours.
    delete copy;
    loWeibo_request_destroy(request);
  }
  return ret;
}

void CMtApsHttpAdp::OnCBPlatInfo(loWeibo_request* /*request*/, int error, uint32_t code, const char* body,
                                 uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  ApsHttpPostResponse(EApsReplyKind::kPlatInfo, error, code, body, bodyLen, header, headerLen, userData);
}

void CMtApsHttpAdp::OnCBLoginApsByDigest(loWeibo_request* /*request*/, int error, uint32_t code, const char* body,
                                         uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  ApsHttpPostResponse(EApsReplyKind::kLoginDigest, error, code, body, bodyLen, header, headerLen, userData);
}

void CMtApsHttpAdp::OnCBLoginApsByNormal(loWeibo_request* /*request*/, int error, uint32_t code, const char* body,
                                         uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  ApsHttpPostResponse(EApsReplyKind::kLoginNormal, error, code, body, bodyLen, header, headerLen, userData);
}

void CMtApsHttpAdp::OnCBApsKeepAlive(loWeibo_request* /*request*/, int error, uint32_t code, const char* body,
                                     uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  ApsHttpPostResponse(EApsReplyKind::kKeepAlive, error, code, body, bodyLen, header, headerLen, userData);
}

std::string ApsFormatUrl(bool https, const std::string& host, uint32_t isIpv4, uint32_t port, const char* path) {
  std::string url = https ? "https://" : "http://";
  url += isIpv4 != 0 ? host : "[" + host + "]";
  url += ":" + std::to_string(port);
  if (path != nullptr) url += path;
  return url;
}
