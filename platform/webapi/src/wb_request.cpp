// Request objects, their options and the start of a request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "wb_internal.h"

namespace {

constexpr size_t kReqHeaderLineMax = 1024;
constexpr size_t kReqCookieTextMax = 4 * (64 + 256 + 2) + 1;
constexpr size_t kReqAuthorizationMax = 2048;

const char* const kReqMethodNames[] = {"GET", "POST", "PUT", "DELETE"};

bool ReqHasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// A header line of the caller: "Name: value", one line.
bool ReqValidHeaderLine(const char* line) {
  if (line == nullptr || ReqHasLineBreak(line) || std::strlen(line) > kReqHeaderLineMax) return false;
  const char* colon = std::strchr(line, ':');
  return colon != nullptr && colon != line;
}

// The cookie header text of a request: option 14's entries when option 6 is
// 123, none when it is 2, else the entries of the start's table.
std::string ReqCookieText(const loWeibo_request* r, const t_wbCookie* cookies, int cookieCount) {
  char text[kReqCookieTextMax];
  if (r->cookieMode == 2) return std::string();
  if (r->cookieMode == 123) {
    const std::string& path = r->optCookiePath.empty() ? r->url.path : r->optCookiePath;
    loWeibo_cookie_text(r->optCookies.data(), static_cast<int>(r->optCookies.size()), r->url.host.c_str(),
                        path.c_str(), r->url.https, text, sizeof text);
    return text;
  }
  loWeibo_cookie_text(cookies, cookieCount, r->url.host.c_str(), r->url.path.c_str(), r->url.https, text,
                      sizeof text);
  return text;
}

// A form field name of an upload part: it goes into a quoted header parameter.
bool ReqValidFieldName(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > 128) return false;
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x20 || u == 0x7f || u == '"' || u == '\\') return false;
  }
  return true;
}

}  // namespace

namespace webapi {

bool WbOpenUploadFile(loWeibo_request* r, const char** why) {
  WbCloseUploadFile(r);
  struct stat before {};
  if (::lstat(r->uploadPath.c_str(), &before) != 0) {
    *why = "upload file missing";
    return false;
  }
  if (!S_ISREG(before.st_mode)) {
    *why = "upload path is not a regular file";
    return false;
  }
  // Opened without following a link and without waiting on a pipe swapped in
  // since the check; the opened file must be the one checked.
  const int fd = ::open(r->uploadPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = "upload file cannot be opened";
    return false;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
      opened.st_ino != before.st_ino) {
    ::close(fd);
    *why = "upload path is not a regular file";
    return false;
  }
  if (opened.st_size < 0 || opened.st_size > r->uploadMax) {
    ::close(fd);
    *why = "upload file too large";
    return false;
  }
  r->uploadFd = fd;
  r->uploadSize = static_cast<uint64_t>(opened.st_size);
  r->uploadOffset = 0;
  const size_t slash = r->uploadPath.find_last_of('/');
  r->uploadName = slash == std::string::npos ? r->uploadPath : r->uploadPath.substr(slash + 1);
  return true;
}

namespace {
std::atomic<int> g_reqLiveRequests{0};
}  // namespace

void WbCountRequest(int delta) { g_reqLiveRequests.fetch_add(delta); }
int WbLiveRequestCount() { return g_reqLiveRequests.load(); }

void WbCloseUploadFile(loWeibo_request* r) {
  if (r->uploadFd >= 0) ::close(r->uploadFd);
  r->uploadFd = -1;
}

}  // namespace webapi

loWeibo_request* loWeibo_request_new() {
  loWeibo_request* r = new (std::nothrow) loWeibo_request();
  if (r != nullptr) webapi::WbCountRequest(+1);
  return r;
}

int loWeibo_request_setopt(loWeibo_request* request, int option, ...) {
  if (request == nullptr) return -1;
  va_list args;
  va_start(args, option);
  int rc = 0;
  switch (option) {
    case kWbOptApi: {
      const int id = va_arg(args, int);
      const void* block = va_arg(args, const void*);
      rc = webapi::WbSetApiBlock(request, id, block) ? 0 : -1;
      break;
    }
    case kWbOptUserData:
      request->optUserData = va_arg(args, void*);
      break;
    case kWbOptStartMode:
      request->startMode = va_arg(args, int);
      break;
    case kWbOptCookieMode:
      request->cookieMode = va_arg(args, int);
      break;
    case kWbOptToken: {
      const char* token = va_arg(args, const char*);
      if (token == nullptr) token = "";
      if (std::strlen(token) > kWbTokenMax || ReqHasLineBreak(token)) {
        rc = -1;
      } else {
        request->token = token;
      }
      break;
    }
    case kWbOptCookieText: {
      const t_wbCookie* table = va_arg(args, const t_wbCookie*);
      const int count = va_arg(args, int);
      const char* path = va_arg(args, const char*);
      request->optCookies.clear();
      request->optCookiePath = path != nullptr ? path : "";
      // Entries whose path serves the given path: that path itself or one of
      // its parents ("/").
      for (int i = 0; table != nullptr && i < count; ++i) {
        const size_t len = strnlen(table[i].path, sizeof table[i].path);
        if (len == 0 || len == sizeof table[i].path) continue;
        if (request->optCookiePath.empty() ||
            webapi::WbPathMatch(request->optCookiePath, std::string_view(table[i].path, len))) {
          request->optCookies.push_back(table[i]);
          request->optCookies.back().host[sizeof table[i].host - 1] = '\0';
        }
      }
      break;
    }
    case kWbOptBaseUrl: {
      const char* base = va_arg(args, const char*);
      if (base == nullptr) base = "";
      if (std::strlen(base) > kWbBaseUrlMax || ReqHasLineBreak(base)) {
        rc = -1;
      } else {
        request->baseUrl = base;
      }
      break;
    }
    case kWbOptMethod: {
      const int method = va_arg(args, int);
      if (method < kWbHttpGet || method > kWbHttpDelete) {
        rc = -1;
      } else {
        request->methodOverride = method;
      }
      break;
    }
    case kWbOptCaFile: {
      const char* file = va_arg(args, const char*);
      request->caFile = file != nullptr ? file : "";
      break;
    }
    case kWbOptContentType: {
      const char* type = va_arg(args, const char*);
      if (type == nullptr || ReqHasLineBreak(type) || std::strlen(type) > kReqHeaderLineMax) {
        rc = -1;
      } else {
        request->contentType = type;
      }
      break;
    }
    case kWbOptHeader: {
      const char* line = va_arg(args, const char*);
      if (!ReqValidHeaderLine(line)) {
        rc = -1;
      } else {
        request->extraHeaders.emplace_back(line);
      }
      break;
    }
    case kWbOptTimeoutMs: {
      const int ms = va_arg(args, int);
      if (ms <= 0) {
        rc = -1;
      } else {
        request->timeoutMs = ms;
      }
      break;
    }
    case kWbOptUploadFile: {
      const char* field = va_arg(args, const char*);
      const char* path = va_arg(args, const char*);
      if (path == nullptr || path[0] == '\0') {
        request->uploadField.clear();
        request->uploadPath.clear();
      } else if (!ReqValidFieldName(field)) {
        rc = -1;
      } else {
        request->uploadField = field;
        request->uploadPath = path;
      }
      break;
    }
    case kWbOptUploadMax: {
      const int max = va_arg(args, int);
      if (max <= 0) {
        rc = -1;
      } else {
        request->uploadMax = max;
      }
      break;
    }
    default:
      rc = -1;
      break;
  }
  va_end(args);
  return rc;
}

int loWeibo_request_destroy(loWeibo_request* request) {
  if (request == nullptr) return -1;
  webapi::WbFreeRequest(request);
  return 0;
}

const char* loWeibo_request_host(const loWeibo_request* request) {
  return request == nullptr ? "" : request->url.host.c_str();
}

bool loWeibo_request_is_https(const loWeibo_request* request) { return request != nullptr && request->url.https; }

int loWeibo_request_startex(loWeibo_request* request, const char* url, const char* query, int method,
                            loWeibo_response_fn callback, void* userData, const t_wbCookie* cookies, int cookieCount,
                            const t_wbDigestAuth* digest, int formUpload, int sync) {
  if (url == nullptr || url[0] == '\0' || callback == nullptr || method < 0 || method >= 2) {
    webapi::WbLog("[loWeibo_request_startex] invalid param, return ");
    return -1;
  }
  loWeibo_request* r = request;
  if (r == nullptr) {
    r = loWeibo_request_new();
    if (r == nullptr) return -1;
  }
  auto refuse = [&](const char* why) {
    webapi::WbLog("[loWeibo_request_startex] %s, return ", why);
    webapi::WbCloseUploadFile(r);
    if (r != request) loWeibo_request_destroy(r);  // the caller keeps its own request
    return -1;
  };
  std::string full = url;
  if (url[0] == '/') {
    if (r->baseUrl.empty()) return refuse("a path without base URL");
    std::string base = r->baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    full = base + url;
  }
  if (!webapi::WbParseUrl(full, &r->url)) return refuse("URL refused");
  r->httpMethod = r->methodOverride >= 0 ? r->methodOverride : (method == kWbMethodPost ? kWbHttpPost : kWbHttpGet);
  const std::string q = query != nullptr ? query : "";
  r->body.clear();
  if (r->httpMethod == kWbHttpGet || r->httpMethod == kWbHttpDelete) {
    if (!q.empty()) {
      const char join = r->url.pathQuery.find('?') == std::string::npos ? '?' : '&';
      full += join + q;
      r->url.pathQuery += join + q;
    }
  } else {
    r->body = q;
  }
  r->fullUrl = full;
  r->formUpload = formUpload != 0 && r->httpMethod == kWbHttpPost;
  if (!r->uploadPath.empty()) {
    if (!r->formUpload) return refuse("an upload file without a multipart POST");
    const char* why = "";
    if (!webapi::WbOpenUploadFile(r, &why)) return refuse(why);
  }

  r->headers.clear();
  r->headers.emplace_back("User-Agent: Nimbara SDK/1.0");
  r->headers.emplace_back("Accept: */*");
  if (!r->formUpload) {
    r->headers.emplace_back("Content-Type: " +
                            (r->contentType.empty() ? std::string("application/x-www-form-urlencoded") : r->contentType));
  }
  r->headers.emplace_back("API-Level: 3");
  r->headers.emplace_back("Expect:");  // no 100-continue round
  const std::string cookie = ReqCookieText(r, cookies, cookieCount);
  if (!cookie.empty()) r->headers.emplace_back("Cookie: " + cookie);
  if (digest != nullptr) {
    char authorization[kReqAuthorizationMax];
    if (loWeibo_digest_authorization(digest, authorization, sizeof authorization) == 0) {
      return refuse("digest record does not fit the Authorization header");
    }
    r->headers.emplace_back(std::string("Authorization: ") + authorization);
  }
  if (r->sendToken && !r->token.empty()) r->headers.emplace_back("X-Account-Token: " + r->token);
  for (const std::string& line : r->extraHeaders) r->headers.push_back(line);
  r->callback = callback;
  r->userData = userData;
  if (webapi::WbLogEnabled()) {
    std::string lines;
    for (const std::string& h : r->headers) lines += "\n" + h;
    webapi::WbLog("[loWeibo_request_startex] %s %s%s%s%s", kReqMethodNames[r->httpMethod], r->fullUrl.c_str(),
                  lines.c_str(), r->body.empty() ? "" : "\n\n", r->body.c_str());
  }
  if (sync != 0 && webapi::WbOnNetworkThread()) return refuse("sync start on the network thread");
  if (!webapi::WbSubmit(r, sync != 0)) return refuse("the transfer threads are not running");
  return 0;
}
