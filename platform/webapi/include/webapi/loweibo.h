#pragma once
// The first web-API client stack: HTTP and HTTPS requests of the REST service
// and the APS login client, run by one libcurl multi loop on the client's
// network thread with a resolver thread of its own. Every request ends with
// exactly one call of its response callback on the network thread.
//
// Cookies and digest answers are the client's own: a cookie table that the
// caller keeps (and guards), Set-Cookie parsing into it, and digest
// challenge/response with MD5 or SM3.
//
// XML answers are read through the wbXml* functions (TinyXML beneath).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Requests --------------------------------------------------------------

struct loWeibo_request;

// Methods of loWeibo_request_startex. PUT and DELETE are asked for with
// kWbOptMethod on the request (the method argument stays GET or POST).
inline constexpr int kWbMethodGet = 0;
inline constexpr int kWbMethodPost = 1;

// Options of loWeibo_request_setopt.
// (int id, const void* block) older XML family (webapi/wbapi.h): ids 1..99
// with a path only (-1 for id 1 and ids without one); the request keeps its
// own copy of loWeibo_api_block_size(id) bytes of the block, whose header
// gets the id and option 5's value. A null block keeps the id alone.
inline constexpr int kWbOptApi = 2;
inline constexpr int kWbOptUserData = 3;      // (void*) kept: the older family's user data
inline constexpr int kWbOptStartMode = 5;     // (int) kept: written into the block copy's header
inline constexpr int kWbOptCookieMode = 6;    // (int) 123: send the "Cookie" text of option 14; 2: none
// (const char*) account token, up to 256 characters: kept and sent as the
// header "X-Account-Token" of the older family's requests to the base URL's
// server (never in a query); other requests send it themselves.
inline constexpr int kWbOptToken = 9;
inline constexpr int kWbOptCookieText = 14;   // (const t_wbCookie* table, int count, const char* path)
inline constexpr int kWbOptBaseUrl = 16;      // (const char*) base URL, at most 64 characters
// Options of our own (17 and up).
inline constexpr int kWbOptMethod = 17;       // (int) one of kWbHttp*: overrides the method of startex
inline constexpr int kWbOptCaFile = 18;       // (const char*) PEM CA file for HTTPS; empty: system store
inline constexpr int kWbOptContentType = 19;  // (const char*) body type; default form-urlencoded
inline constexpr int kWbOptHeader = 20;       // (const char*) one extra "Name: value" header line
inline constexpr int kWbOptTimeoutMs = 21;    // (int) whole-transfer limit; default 30000
// (const char* fieldName, const char* path): with a multipart POST (formUpload
// of loWeibo_request_startex) the file is sent as a file part of that field,
// after the form's fields, with the path's base name as the part's file name.
// The start opens the file and refuses the request (-1, no callback) when the
// path is not a regular file (a link, device, pipe or folder; the path is not
// followed) or the file is larger than kWbOptUploadMax, or when the start is
// not a multipart POST. A null or empty path removes the upload. -1 for a
// field name that is empty, longer than 128 characters or holds a quote or a
// control character.
inline constexpr int kWbOptUploadFile = 23;
// (int) the largest upload file in bytes (> 0); default kWbUploadMaxDefault.
inline constexpr int kWbOptUploadMax = 24;
inline constexpr int64_t kWbUploadMaxDefault = 20 * 1024 * 1024;

inline constexpr int kWbHttpGet = 0;
inline constexpr int kWbHttpPost = 1;
inline constexpr int kWbHttpPut = 2;
inline constexpr int kWbHttpDelete = 3;

inline constexpr size_t kWbBaseUrlMax = 64;  // longer base URLs are refused, never cut
inline constexpr size_t kWbTokenMax = 256;
// The longest answer body taken (16 MiB): a longer one fails its transfer
// with libcurl's write error, and the callback gets no body. The largest
// answer the platform sends (an organization with all its users) is about
// 9 MB; the download task holds up to eight such answers at once.
inline constexpr size_t kWbAnswerBodyMax = 16u * 1024u * 1024u;

// A cookie table entry: cookies of one host and path, four pairs at most. An
// entry whose path[0] is 0 is free; a pair whose name[0] is 0 is free. The
// table belongs to the caller (the REST service guards it with its lock).
struct t_wbCookiePair {
  char name[64];
  char value[256];
  uint8_t secure;  // set by a Secure attribute: sent over HTTPS only
};
struct t_wbCookie {
  char path[64];
  char host[65];  // host the cookie came from; empty: any host
  t_wbCookiePair pairs[4];
};
inline constexpr int kWbCookiePairs = 4;

// The digest record, 1787 bytes of terminated texts (capacities include the
// terminating zero), a stale flag and the scheme ("Digest" or "Digest_SM3").
struct t_wbDigestAuth {
  char username[65];
  char realm[65];
  char nonce[193];
  char uri[1025];
  char cnonce[65];
  char algorithm[17];
  char qop[9];
  char opaque[257];
  char nc[9];
  char response[65];
  char stale;
  char scheme[16];
};
static_assert(sizeof(t_wbDigestAuth) == 1787);

// The response callback: called once per request on the network thread with
// the request (valid during the call), the transfer error (0 when an HTTP
// answer arrived), the HTTP status (0: no answer), the body and the response
// header block (neither terminated, both owned by the client) and the user
// data given at the start.
using loWeibo_response_fn = void (*)(loWeibo_request* request, int transferError, uint32_t httpCode,
                                     const char* body, uint32_t bodyLen, const char* header,
                                     uint32_t headerLen, void* userData);

// Starts the network-loop and resolver threads; once per process, later
// calls do nothing. loWeibo_request_startex starts them when needed.
void loWeibo_start_transfer_threads();
// Closes every connection and fails every request in flight (callback with
// code 0); the threads keep running.
void loWeibo_close_all_transfers();
// Ends the threads (process teardown and tests); requests in flight get their
// callback with code 0 first.
void loWeibo_stop_transfer_threads();

// A zero-filled request object; null when memory runs out.
loWeibo_request* loWeibo_request_new();
// Sets one option (the values as the option list above gives them). 0, or
// -1 for a null request, an unknown option or a value that is refused (a
// base URL over 64 characters, an API id the client has no path for).
int loWeibo_request_setopt(loWeibo_request* request, int option, ...);
// Frees the request (its parameter block copy, option lists and an open
// upload file); -1 for null. Safe from inside the older family's status
// callback: the client does not touch the request after calling it.
int loWeibo_request_destroy(loWeibo_request* request);
// The host of the request's URL while its callback runs ("" before a start).
const char* loWeibo_request_host(const loWeibo_request* request);
// True when the request's URL is https.
bool loWeibo_request_is_https(const loWeibo_request* request);

// Starts one request. request: a request made by loWeibo_request_new whose
// options (method override, CA file, content type, extra header, base URL)
// apply; the client takes it and destroys it after the callback. Null: a
// request with default options. url: the whole URL, or a path starting with
// "/" that follows the request's base URL. query: for GET appended after "?"
// when not empty, for POST the body. method: kWbMethodGet or kWbMethodPost.
// cookies/cookieCount: the caller's table; the pairs of entries matching the
// URL's host and path (Secure ones only over HTTPS) form the "Cookie" header;
// the client reads the table while starting the request, so the caller holds
// its lock around this call. digest: adds "Authorization" from the record.
// formUpload: POST body as multipart form. sync: returns only after the
// callback has run (never call it from the network thread).
// 0 when the request was queued; -1 for a missing URL or callback, a method
// of 2 or more ("[loWeibo_request_startex] invalid param, return "), or a
// URL the client refuses (then no callback runs).
int loWeibo_request_startex(loWeibo_request* request, const char* url, const char* query, int method,
                            loWeibo_response_fn callback, void* userData, const t_wbCookie* cookies,
                            int cookieCount, const t_wbDigestAuth* digest, int formUpload = 0, int sync = 0);

// The header hook: called on the network thread with the response header
// block of every request of the older XML family before its body callback.
using loWeibo_header_hook_fn = void (*)(loWeibo_request* request, const char* header, uint32_t headerLen);
void loWeibo_set_header_hook(loWeibo_header_hook_fn hook);

// ---- Queries, cookies, digest ----------------------------------------------

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string loWeibo_url_escape(std::string_view text);
// Appends "&" (not before the first pair), name, "=" and the URL-escaped
// value to a terminated query text. 0, or -1 for a missing argument or when
// the result does not fit (the text is left unchanged).
int loWeibo_query_append(char* query, size_t capacity, const char* name, const char* value);
int loWeibo_query_append_int(char* query, size_t capacity, const char* name, int64_t value);

// Stores the Set-Cookie lines of a terminated header text into the table:
// pair from the first attribute, path from "Path=" ("/" without one), Secure
// flag; host the answer came from (null or "": any host). A cookie whose name
// or value does not fit, or that finds no free entry or pair, is dropped.
// The caller holds the lock of the table.
void loWeibo_parse_set_cookie(t_wbCookie* table, int count, const char* headerText, const char* host = nullptr);
// The "Cookie" header value ("name=value;" per pair) of the table's entries
// matching host and path; Secure pairs only when https. Four pairs at most.
// Returns the length written (0 when none or capacity is 0).
size_t loWeibo_cookie_text(const t_wbCookie* table, int count, const char* host, const char* path, bool https,
                           char* out, size_t capacity);

// Finds the header marker (such as "WWW-Authenticate: Digest_SM3"; letter
// case ignored; the scheme must end at a space or the line end) and copies
// realm, qop, algorithm, nonce, opaque and stale into the record, each cut to
// its field. The record's scheme becomes the marker's scheme word. False
// (record untouched) when the marker is missing.
bool loWeibo_digest_parse_challenge(const char* header, size_t headerLen, const char* marker,
                                    t_wbDigestAuth* record);
// Computes the digest answer into the record: H = MD5, or SM3 when the
// algorithm starts with "SM3"; lower-case hex unless upperCase. HA1 =
// H(user:realm:password), HA2 = H(method:uri); cnonce = 32 hex digits of 16
// random bytes; nc = "%08d" of nonceCount; response = H(HA1:nonce:nc:cnonce:
// qop:HA2). The record's username and uri are the caller's.
void loWeibo_digest_make_response(t_wbDigestAuth* record, const char* password, const char* method,
                                  int nonceCount, bool upperCase = false);
// The Authorization header value formatted from the record; length written.
size_t loWeibo_digest_authorization(const t_wbDigestAuth* record, char* out, size_t capacity);

// ---- Log ---------------------------------------------------------------------

// One function receives every log text of the client (at most 8192 bytes
// each; Authorization, Cookie, Set-Cookie and token values masked). Without
// it the client logs nothing. Null removes it.
using loWeibo_log_fn = void (*)(const char* text);
void loWeibo_set_log_callback(loWeibo_log_fn fn);
// Masks a text the way the client masks its own log lines: the values of
// Authorization, Cookie and Set-Cookie headers, and of keys ending in token,
// password, passwd, pwd, secret, key or cookie in queries, forms, JSON and
// XML. For callers that log what they received (answer bodies).
void loWeibo_mask_secrets(std::string* text);

// ---- XML reading ---------------------------------------------------------------

struct wbXmlElement;  // a parsed element (owned copy of a document's root)

wbXmlElement* wbXmlParse(const char* text, const char* label = nullptr);
void wbXmlFree(wbXmlElement* element);
const char* wbXmlName(const wbXmlElement* element);
const wbXmlElement* wbXmlChild(const char* name, const wbXmlElement* element);
const wbXmlElement* wbXmlChildAt(const char* name, int n, const wbXmlElement* element);
const wbXmlElement* wbXmlNextSibling(const char* name, const wbXmlElement* element);
// The first child element of any name; with wbXmlNextSibling(nullptr, e) a
// walk of every child in one pass.
const wbXmlElement* wbXmlFirstChild(const wbXmlElement* element);
// The text of the first direct child of that name; null when missing or empty.
const char* wbXmlChildText(const char* name, const wbXmlElement* element, int* length);
long wbXmlChildLong(const char* name, const wbXmlElement* element);
long wbXmlLong(const wbXmlElement* element);
// The element's own text; null when none.
const char* wbXmlText(const wbXmlElement* element);
int wbXmlChildCount(const wbXmlElement* element);
int wbXmlNamedChildCount(const char* name, const wbXmlElement* element);
long wbXmlChildLongAt(int n, const wbXmlElement* element);
