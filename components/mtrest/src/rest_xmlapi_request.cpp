// Starting a request of the older XML family from a bus request.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "rest_helpers.h"
#include "rest_xmlapi.h"

namespace {

constexpr int32_t kXmlReqFamilyPlatform = 1;
constexpr int32_t kXmlReqFamilyMeeting = 3;
constexpr int kXmlReqCookiesSent = 123;
constexpr int kXmlReqCookiesNone = 2;
constexpr size_t kXmlReqHostMax = 64;

// Copies at most 64 characters of host into a host text, terminated.
void XmlReqCopyHost(char (&to)[65], const char* host) {
  const size_t n = strnlen(host, kXmlReqHostMax);
  std::memcpy(to, host, n);
  to[n] = '\0';
}

// Room for the block of any id on the stack (the portrait block is the largest).
constexpr size_t kXmlReqBlockMax = sizeof(TRestApiParam53);
static_assert(sizeof(TRestApiParam41) <= kXmlReqBlockMax && sizeof(TRestApiParam43) <= kXmlReqBlockMax &&
              sizeof(TRestApiParam66) <= kXmlReqBlockMax && sizeof(TRestApiParam54) <= kXmlReqBlockMax);

// A refused request: the error answer under its "_Rsp" name, the reason logged.
ERestStart XmlReqRefuse(const TRestApiRequestRow& row, const char* reason) {
  MT_LOG_WARN(kRestModule, "[RestStartApiRequest] %s (API %u) refused: %s", row.event, row.apiId, reason);
  const std::string answer = RestAnswerName(row.event);
  if (!answer.empty()) NOTIFY_ERROR_EX(static_cast<int>(kRestErrUnreadable), answer.c_str(), 1);
  return ERestStart::kRefused;
}

}  // namespace

std::span<const TRestApiRequestRow> RestApiRequestRows() {
  static const std::vector<TRestApiRequestRow> rows = [] {
    std::vector<TRestApiRequestRow> all;
    for (std::span<const TRestApiRequestRow> part : {RestApiAccountRequestRows(), RestApiMeetingRequestRows()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return rows;
}

const TRestApiRequestRow* RestFindApiRequestRow(std::string_view event) {
  for (const TRestApiRequestRow& row : RestApiRequestRows()) {
    if (event == row.event) return &row;
  }
  return nullptr;
}

ERestStart RestStartApiRequest(const TRestApiRequestRow& row, CMtMsg& request) {
  // The static block is prepared afresh too, so that nothing of an earlier
  // request's parameters reaches this one (the client copies it at start).
  alignas(std::max_align_t) unsigned char stackBlock[kXmlReqBlockMax];
  void* block = RestApiStaticBlock(row.apiId);
  if (block == nullptr) block = stackBlock;
  const size_t size = RestApiParamSize(row.apiId);
  if (size == 0 || size > kXmlReqBlockMax || !InitRestApiParam(row.apiId, block)) {
    return XmlReqRefuse(row, "no block for the id");
  }
  std::string error;
  if (row.fill == nullptr || !row.fill(request, block, error)) {
    return XmlReqRefuse(row, error.empty() ? "parameters refused" : error.c_str());
  }
  loWeibo_request* web = CreateRestRequest(row.family, 1, nullptr);
  if (web == nullptr) return XmlReqRefuse(row, "no request");
  // The request is the user data: its status callback destroys it once the
  // transfer is over.
  if (loWeibo_request_start_api(web, static_cast<int>(row.apiId), block) != 0) {
    (void)loWeibo_request_destroy(web);  // a refused start leaves the request to us
    return XmlReqRefuse(row, "start refused");
  }
  MT_LOG_INFO(kRestModule, "[RestStartApiRequest] %s (API %u) started", row.event, row.apiId);
  return ERestStart::kStarted;
}

loWeibo_request* CreateRestRequest(int32_t family, int32_t cookies, const char* host) {
  loWeibo_request* request = loWeibo_request_new();
  if (request == nullptr) return nullptr;
  const TRestSettings& settings = RestSettings();
  if (!settings.strCaFile.empty()) (void)loWeibo_request_setopt(request, kWbOptCaFile, settings.strCaFile.c_str());
  if (family != kXmlReqFamilyPlatform && family != kXmlReqFamilyMeeting) {
    (void)loWeibo_request_setopt(request, kWbOptCookieMode, kXmlReqCookiesNone);
    return request;
  }
  const bool platform = family == kXmlReqFamilyPlatform;
  // Scheme, separator, 64 host characters and the terminating zero.
  char url[sizeof("https://") + kXmlReqHostMax] = {};
  bool urlRefused = false;
  {
    CRestLockGuard guard;  // token, hosts and the cookie table are the callbacks' too
    (void)loWeibo_request_setopt(request, kWbOptToken, g_szAccountToken);
    (void)loWeibo_request_setopt(request, kWbOptCookieMode, cookies == 1 ? kXmlReqCookiesSent : kXmlReqCookiesNone);
    (void)loWeibo_request_setopt(request, kWbOptCookieText, static_cast<const t_wbCookie*>(g_atRestCookie),
                                 kRestCookieEntries, platform ? "/api" : "/meetingapi");
    if (host != nullptr && host[0] != '\0') {
      if (platform) XmlReqCopyHost(g_szRestPlatformHost, host);
      XmlReqCopyHost(g_szRestMeetingHost, host);
    }
    const char* base = platform ? g_szRestPlatformHost : g_szRestMeetingHost;
    if (base[0] != '\0') {
      std::snprintf(url, sizeof url, "%s://%s", RestHttpScheme(), base);
      urlRefused = loWeibo_request_setopt(request, kWbOptBaseUrl, url) != 0;
    }
  }
  if (urlRefused) {
    MT_LOG_WARN(kRestModule, "[CreateRestRequest] base URL of %zu characters refused", std::strlen(url));
  }
  return request;
}
