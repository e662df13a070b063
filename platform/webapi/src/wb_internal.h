#pragma once
// What the client's sources share: the request object, the URL split, the
// log helpers and the cookie matching used by both the request start and the
// public cookie functions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webapi/loweibo.h"

namespace webapi {

// A URL the client accepts: http or https, a host, an optional port, a path
// (at least "/") with its query.
struct WbUrl {
  bool https = false;
  std::string host;      // without brackets for IPv6 literals
  uint16_t port = 0;     // the scheme's default when the URL names none
  std::string pathQuery; // "/..." with "?query" when present
  std::string path;      // without the query
};
// False for a URL the client refuses (scheme other than http/https, no host,
// a bad port, white space or control characters).
bool WbParseUrl(std::string_view text, WbUrl* out);

// RFC 6265 path-match of a request path against a cookie path.
bool WbPathMatch(std::string_view requestPath, std::string_view cookiePath);
// Case-insensitive equality of ASCII texts.
bool WbEqualNoCase(std::string_view a, std::string_view b);

// Masks the secrets of a log text in place: Authorization, Cookie and
// Set-Cookie header values, and the values of token and password keys in
// queries, form bodies, JSON and XML.
void WbMaskSecrets(std::string* text);
// Formats, masks and hands one text (at most 8192 bytes) to the log callback;
// nothing without one.
void WbLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool WbLogEnabled();

// Per-request synchronisation of a sync start.
struct WbSyncWait;

}  // namespace webapi

// The request object: options, then (once started) what the transfer needs.
struct loWeibo_request {
  // Options.
  int methodOverride = -1;  // kWbHttp*, or -1: the start's method
  std::string caFile;
  std::string contentType;
  std::vector<std::string> extraHeaders;
  std::string baseUrl;
  int cookieMode = 0;                   // 123: cookies of option 14; 2: none
  std::vector<t_wbCookie> optCookies;   // entries of option 14 for its path
  std::string optCookiePath;
  int apiId = 0;
  std::vector<unsigned char> apiBlock;  // option 2: the request's copy of the block
  int startMode = 0;                    // option 5
  void* optUserData = nullptr;          // option 3
  std::string token;                    // option 9
  long timeoutMs = 30000;
  std::string uploadField;              // option 23: the file part's field name
  std::string uploadPath;               // option 23: the file; empty: none
  int64_t uploadMax = kWbUploadMaxDefault;  // option 24

  // The started transfer.
  webapi::WbUrl url;
  std::string fullUrl;
  int httpMethod = kWbHttpGet;
  std::string body;
  bool formUpload = false;
  std::vector<std::string> headers;  // complete header lines
  std::string resolvedAddresses;     // for CURLOPT_RESOLVE; empty: numeric host
  int resolveError = 0;              // the resolver failed
  uint64_t generation = 0;           // close-all generation at the start
  loWeibo_response_fn callback = nullptr;
  void* userData = nullptr;
  std::shared_ptr<webapi::WbSyncWait> sync;
  bool sendToken = false;           // the older family's "X-Account-Token" header
  bool callbackOwnsRequest = false; // the callback releases the request: untouched after it
  int failCode = 0;                 // finished at once with this transfer error (a URL not built)

  // Transfer state on the network thread.
  void* easy = nullptr;
  void* headerList = nullptr;
  void* resolveList = nullptr;
  void* mime = nullptr;
  int uploadFd = -1;          // the opened upload file (start to free)
  uint64_t uploadSize = 0;    // its size when opened: exactly this much is sent
  uint64_t uploadOffset = 0;  // read position of the transfer
  std::string uploadName;     // the path's base name: the part's file name
  std::string responseBody;
  std::string responseHeader;
};

namespace webapi {
// Hands a prepared request to the transfer threads (starting them when
// needed). False when it cannot be taken (called from the network thread
// with sync set, for one).
bool WbSubmit(loWeibo_request* request, bool sync);
// Opens the upload file of a request for sending: a regular file (no link,
// device, pipe or folder, checked on the path and again on the opened file)
// of at most `max` bytes. False with the reason in *why otherwise.
bool WbOpenUploadFile(loWeibo_request* request, const char** why);
// Closes the upload file of a request when it is open.
void WbCloseUploadFile(loWeibo_request* request);
// Option 2: replaces the request's block copy with a copy of the id's block
// (loWeibo_api_block_size bytes) whose header carries the id and option 5.
// A null block keeps the id alone and drops the copy. False for an id
// outside 1..99 or one without a path.
bool WbSetApiBlock(loWeibo_request* request, int apiId, const void* block);
// Requests made and not yet freed (for tests of who releases a request).
int WbLiveRequestCount();
void WbCountRequest(int delta);
// Frees a request and its transfer state.
void WbFreeRequest(loWeibo_request* request);
// True on the client's network thread.
bool WbOnNetworkThread();
}  // namespace webapi
