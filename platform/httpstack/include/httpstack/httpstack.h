#pragma once
// The second HTTP stack: a mailbox-driven request task for form requests and
// file uploads (the NMS adapter's log upload, the data conference's files).
//
// One stack per process. HttpStack_Start creates its mailbox
// ("HttpStackMailBox") and its request task ("HttpRequestProc"); callers queue
// requests with HttpStack_PostRequest from any thread. The task sends them one
// after the other with libcurl and calls each request's completion callback
// exactly once, on the task, when the request ends (sent, failed or refused).
//
//   HttpStack_Start();
//   THttpStack* stack = HttpStack_Instance();
//   char form[512] = "";
//   HttpStack_AppendParam(stack, form, sizeof form, "type", "log", 0);
//   HttpStack_AppendParam(stack, form, sizeof form, "file", "/var/log/mt/mt.log", 0);
//   HttpStack_PostRequest(stack, "https://nms.example/upload", form, kHttpStackPost,
//                         &OnUploaded, ctx, nullptr, 0, 1);

#include <cstddef>
#include <cstdint>

// Opaque process-wide handle of the stack.
struct THttpStack;

// Methods of HttpStack_PostRequest.
inline constexpr int kHttpStackGet = 0;
inline constexpr int kHttpStackPost = 1;

// URL and form text: longer ones are refused (never cut).
inline constexpr size_t kHttpStackMaxUrlLen = 512;
inline constexpr size_t kHttpStackMaxFormLen = 512;
// Cookie entries a request carries; further entries are ignored (logged).
inline constexpr size_t kHttpStackMaxCookies = 8;
// How long a post waits for room in the mailbox.
inline constexpr uint32_t kHttpStackPostTimeoutMs = 2000;
// The file part of an upload is read in chunks of this size.
inline constexpr size_t kHttpStackFileChunk = 8192;
// Largest answer body kept; a longer answer ends the request with
// kHttpStackErrAnswerTooLarge (nothing of it is handed on).
inline constexpr size_t kHttpStackMaxAnswer = 32u * 1024u * 1024u;
// Longest a transfer may take in all (connect, send, answer); a transfer that
// runs longer ends with kHttpStackErrTimedOut. A file upload (upload 1: a log
// file can be large) has no total limit, only the stall limit. See
// HttpStack_SetTransferTimeLimit.
inline constexpr uint32_t kHttpStackTransferLimitMs = 60000;

// The stack of the request task, where every completion callback runs.
inline constexpr uint32_t kHttpStackTaskStackBytes = 1024u * 1024u;

// Error codes of the completion callback. With kHttpStackOk the HTTP status is
// the server's (any status, 500 included); with every other code it is 0.
enum : int {
  kHttpStackOk = 0,
  kHttpStackErrTooLong = 1,         // URL or form longer than 512 characters
  kHttpStackErrBadArgument = 2,     // no URL, unknown method, malformed form
  kHttpStackErrNotQueued = 3,       // stack not started, or its mailbox stayed full
  kHttpStackErrFile = 4,            // the upload's "file" cannot be read
  kHttpStackErrTransport = 5,       // connection, TLS (verification included) or protocol failure
  kHttpStackErrAnswerTooLarge = 6,  // answer body over kHttpStackMaxAnswer
  kHttpStackErrTimedOut = 7,        // the transfer ran over its total time limit
};

// One cookie of a request, fixed width. Every text is zero-terminated inside
// its array; an entry whose name is empty, or with a text that is not
// terminated inside its array or holds characters a Cookie header cannot
// carry (control characters, ';', ',', space in the name, '=' in the name),
// is dropped, never cut. Fill entries with HttpStack_FillCookie.
struct THttpStackCookie {
  char achPath[64];    // "/" for the whole host
  char achName[64];
  char achValue[256];
};

// (error code, HTTP status, answer body (zero-terminated, valid during the
// call), body length, two values kept for callers that do not use them
// (always 0), the caller's user pointer). The user pointer stays the caller's.
using HttpStackCallback = void (*)(int errorCode, int httpStatus, const char* body, uint32_t bodyLen,
                                   uint32_t reserved1, uint32_t reserved2, void* user);

// Creates the stack's mailbox and request task once; returns the mailbox id
// (later calls only return it), or -1 when they could not be made.
int HttpStack_Start();

// The process-wide handle (made once, under a mutex); never null.
THttpStack* HttpStack_Instance();

// Appends ["&"] name "=" value to the zero-terminated form text in buf (of
// bufSize bytes). With raw 0, name and value are first converted from the
// locale's character set (LC_CTYPE of the calling thread) to UTF-8; with raw
// 1 they are taken as they are. Name and value are percent-escaped (letters,
// digits and "-._~" stay). Returns 0, or -1 with buf unchanged when an
// argument is null, buf is not terminated within bufSize, the result does
// not fit, or the conversion fails.
int HttpStack_AppendParam(THttpStack* stack, char* buf, size_t bufSize, const char* name, const char* value,
                          int raw);

// Queues one request; no result. URL and form (each at most 512 characters,
// copied) and at most 8 cookie entries (copied) go into one request record
// posted to the mailbox (waiting at most 2000 ms for room). The task sends
// it: GET appends "?" form (or "&" form when the URL has a query already);
// POST with upload 0 sends the form as application/x-www-form-urlencoded;
// POST with upload 1 sends it as a multipart form, each name and value
// unescaped, the pair named "file" becoming a file part with the content of
// the local file it names (read in 8192-byte chunks). HTTPS verifies the
// server's certificate and host name (CA file: HttpStack_SetCaFile).
//
// The callback runs exactly once, on the request task, also for a refused
// request (too long, bad argument). Only when the request cannot be queued
// (stack not started, mailbox full) does it run at once on the caller's
// thread, with kHttpStackErrNotQueued. A null callback is allowed (the
// request is sent, its end only logged).
void HttpStack_PostRequest(THttpStack* stack, const char* url, const char* form, int method,
                           HttpStackCallback callback, void* user, const THttpStackCookie* cookies,
                           uint32_t cookieCount, int upload);

// Fills one cookie entry; 0, or -1 with the entry cleared when a text is null,
// does not fit its array or cannot be carried in a Cookie header.
int HttpStack_FillCookie(THttpStackCookie* entry, const char* path, const char* name, const char* value);

// The CA certificates (PEM file) HTTPS servers are verified against; null or
// "" uses the system's store. Applies to requests the task starts afterwards.
void HttpStack_SetCaFile(const char* path);

// The total time limit of each transfer without a file part the task starts
// afterwards, in milliseconds (0: the default, kHttpStackTransferLimitMs).
// Tests shorten it.
void HttpStack_SetTransferTimeLimit(uint32_t ms);

// Where the stack's log lines go ("MDL_HTTPSTACK: ..." texts, one line each,
// levels of zur/log.h); null sends them to the platform log (file).
// Secret form values ("password", "token", "account_token", "key") and cookie
// values never appear in them.
using HttpStackLogFn = void (*)(uint32_t level, const char* line);
void HttpStack_SetLogCallback(HttpStackLogFn fn);
