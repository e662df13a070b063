// The stack itself: the process-wide handle, its mailbox and the request task
// that sends each queued request with libcurl and calls its callback once.

#include <curl/curl.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "httpstack_internal.h"
#include "zur/log.h"
#include "zur/os.h"

// Takes HTTP requests from many threads and sends them one at a time on a single task with
// libcurl. HttpStack_PostRequest copies its arguments into a heap record and writes the pointer to
// the mailbox; RequestProc reads it, takes ownership, and either answers a refusal or runs a
// Transfer, which sets up the curl handle, performs the request and calls the callback.
// HttpStack_Start must have succeeded before, or the callback runs at once with
// kHttpStackErrNotQueued. The handle's mutex guards the start and the CA file, while the time
// limits are separate atomics.
struct THttpStack {
  std::mutex mu;  // guards the start and the settings
  bool started = false;
  int mailboxRead = -1;
  int mailboxWrite = -1;
  std::string caFile;
  std::atomic<uint32_t> nextRequestId{1};
};

namespace {

// The posting thread reads this limit and the request task reads the next one, while setters may
// run on other threads; hence the atomics.
std::atomic<uint32_t> g_httpStackPostTimeoutMs{kHttpStackPostTimeoutMs};
std::atomic<uint32_t> g_httpStackTransferLimitMs{kHttpStackTransferLimitMs};

constexpr const char* kHttpStackMailboxName = "HttpStackMailBox";
constexpr const char* kHttpStackTaskName = "HttpRequestProc";
constexpr uint32_t kHttpStackMailboxCapacity = 256;
constexpr uint8_t kHttpStackTaskPriority = 80;
constexpr long kHttpStackConnectTimeoutMs = 15000;
// A transfer that moves less than 1 byte a second for this long is ended.
constexpr long kHttpStackStallSeconds = 60;

// One queued request; owned by the mailbox entry (a pointer) until the task
// takes it.
struct HttpStackRequest {
  uint32_t id = 0;
  // A refused request still travels through the mailbox, so its callback runs on the task like the
  // others.
  int refusal = kHttpStackOk;  // a code other than kHttpStackOk: answer it without sending
  std::string url;
  std::string form;
  int method = kHttpStackGet;
  int upload = 0;
  HttpStackCallback callback = nullptr;
  void* user = nullptr;
  std::vector<THttpStackCookie> cookies;
};

// Separate from THttpStack::mu, which does not exist until the instance has been created.
std::mutex g_httpstack_instance_mu;
THttpStack* g_httpstack_instance = nullptr;

const char* MethodName(int method) { return method == kHttpStackPost ? "POST" : "GET"; }

// Exceptions stop here; one that escaped would leave RequestProc, and the requests still queued
// would not be served. The length fits 32 bits because AnswerWrite caps the body at 32 MiB.
void CallBack(const HttpStackRequest& request, int code, int status, const std::string& body) {
  if (request.callback == nullptr) return;
  try {
    request.callback(code, status, body.c_str(), static_cast<uint32_t>(body.size()), 0, 0, request.user);
  } catch (const std::exception& e) {
    httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: callback threw: %s\n", request.id, e.what());
  } catch (...) {
    httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: callback threw\n", request.id);
  }
}

// ---- the file part of an upload

struct UploadFile {
  int fd = -1;
  curl_off_t size = 0;
  curl_off_t offset = 0;
  bool failed = false;
  ~UploadFile() {
    if (fd >= 0) ::close(fd);
  }
};

size_t UploadRead(char* buffer, size_t size, size_t nitems, void* arg) {
  auto* file = static_cast<UploadFile*>(arg);
  // Only the size announced when the file was opened is sent; bytes appended to a growing log
  // afterwards stay out.
  const curl_off_t left = file->size - file->offset;
  if (left <= 0) return 0;
  // Limited by curl's buffer, the chunk size and the rest of the file: 20000 bytes go out as 8192,
  // 8192 and 3616 when the buffer has room for a full chunk.
  const size_t want = std::min({size * nitems, kHttpStackFileChunk, static_cast<size_t>(left)});
  ssize_t n;
  do {
    n = ::read(file->fd, buffer, want);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {  // read error, or the file shrank below the size announced
    // curl reports only an aborted transfer, so this flag lets Run answer kHttpStackErrFile
    // instead of a transport error.
    file->failed = true;
    return CURL_READFUNC_ABORT;
  }
  file->offset += n;
  return static_cast<size_t>(n);
}

// Lets libcurl rewind the file when it has to send the body again. An offset equal to the size is
// valid and means that nothing is left.
int UploadSeek(void* arg, curl_off_t offset, int origin) {
  auto* file = static_cast<UploadFile*>(arg);
  if (origin != SEEK_SET || offset < 0 || offset > file->size) return CURL_SEEKFUNC_CANTSEEK;
  if (::lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) < 0) return CURL_SEEKFUNC_FAIL;
  // Has to follow the descriptor's position, because UploadRead works out the remaining bytes from
  // it.
  file->offset = offset;
  return CURL_SEEKFUNC_OK;
}

// ---- the answer

struct Answer {
  std::string body;
  bool tooLarge = false;
};

size_t AnswerWrite(char* data, size_t size, size_t nmemb, void* arg) {
  auto* answer = static_cast<Answer*>(arg);
  const size_t n = size * nmemb;
  // Tested before appending, so the body never grows past the limit; one of exactly
  // kHttpStackMaxAnswer bytes is kept.
  if (answer->body.size() + n > kHttpStackMaxAnswer) {
    answer->tooLarge = true;
    // Returning a count other than n makes curl end the transfer with a write error.
    return 0;
  }
  answer->body.append(data, n);
  return n;
}

// ---- one transfer

class Transfer {
 public:
  // Keeps references only, so the request and the CA path must outlive the object; in RequestProc
  // both are locals of the same loop pass.
  Transfer(CURL* curl, const HttpStackRequest& request, const std::string& caFile)
      : curl_(curl), request_(request), caFile_(caFile) {}
  ~Transfer() {
    // Runs before the members are destroyed, so the multipart form goes before file_, which its
    // file part points to.
    if (mime_ != nullptr) curl_mime_free(mime_);
    if (headers_ != nullptr) curl_slist_free_all(headers_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the request and calls its callback.
  void Run() {
    const int prepared = Prepare();
    if (prepared != kHttpStackOk) {
      CallBack(request_, prepared, 0, std::string());
      return;
    }
    // libcurl does not follow redirects unless told to, so a 302 answer arrives as kHttpStackOk
    // with status 302.
    const CURLcode rc = curl_easy_perform(curl_);
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    int code = kHttpStackOk;
    // An oversized answer and an unreadable file also make curl return an error, so both are
    // tested before rc; otherwise they would be reported as transport failures.
    if (answer_.tooLarge) {
      code = kHttpStackErrAnswerTooLarge;
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: answer over %zu bytes, dropped\n", request_.id,
                     kHttpStackMaxAnswer);
    } else if (file_ != nullptr && file_->failed) {
      code = kHttpStackErrFile;
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: file part unreadable after %lld bytes\n",
                     request_.id, static_cast<long long>(file_->offset));
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      // curl returns this one code for the connect limit, the stall limit and the total limit, so
      // all three end as kHttpStackErrTimedOut.
      code = kHttpStackErrTimedOut;
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: timed out (connect %ld ms, whole transfer %ld ms), dropped\n",
                     request_.id, kHttpStackConnectTimeoutMs, limitMs_);
    } else if (rc != CURLE_OK) {
      code = kHttpStackErrTransport;
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u failed: %s (%s)\n", request_.id,
                     curl_easy_strerror(rc), error_);
    } else {
      httpstack::Log(ZUR_LOG_INFOR, "[HttpRequestProc] request %u: HTTP %ld, %zu bytes\n", request_.id, status,
                     answer_.body.size());
    }
    if (code != kHttpStackOk) {
      // The server's status may already be known, for instance 200 with a body that was too large;
      // callers get 0 and no body with every error.
      status = 0;
      answer_.body.clear();
    }
    CallBack(request_, code, static_cast<int>(status), answer_.body);
  }

 private:
  int Prepare() {
    std::string url = request_.url;
    if (request_.method == kHttpStackGet && !request_.form.empty()) {
      // The form "x=1" turns "/a" into "/a?x=1" and "/a?b=2" into "/a?b=2&x=1".
      url.append(url.find('?') == std::string::npos ? "?" : "&").append(request_.form);
    }
    // curl copies this string, so the local url may go away when Prepare returns.
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // A URL with another scheme, such as "file:", fails in curl and ends as
    // kHttpStackErrTransport.
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would disturb the other threads of
    // the process.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host; the peer check alone would accept a
    // certificate issued for another host.
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, kHttpStackConnectTimeoutMs);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, kHttpStackStallSeconds);
    // A file upload (a log file can be large) is bounded by the stall limit
    // alone; every other transfer also by its total time limit.
    limitMs_ = request_.upload == 0 ? static_cast<long>(g_httpStackTransferLimitMs.load()) : 0;
    // With 0 the option stays unset after the reset in RequestProc, which for curl means no total
    // limit.
    if (limitMs_ > 0) curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, limitMs_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &AnswerWrite);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer_);
    // No "Expect: 100-continue" round before a large body.
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);

    uint32_t dropped = 0;
    cookie_ = httpstack::CookieHeader(request_.cookies, httpstack::UrlPath(request_.url), &dropped);
    if (dropped != 0) {
      httpstack::Log(ZUR_LOG_WARN, "[HttpRequestProc] request %u: %u cookie entries dropped (do not fit)\n",
                     request_.id, dropped);
    }
    if (!cookie_.empty()) curl_easy_setopt(curl_, CURLOPT_COOKIE, cookie_.c_str());

    httpstack::Log(ZUR_LOG_INFOR, "[HttpRequestProc] request %u: %s %s form \"%s\" cookies %zu upload %d\n",
                   request_.id, MethodName(request_.method), httpstack::MaskSecrets(request_.url).c_str(),
                   httpstack::MaskSecrets(request_.form).c_str(), request_.cookies.size() - dropped,
                   request_.upload);

    if (request_.method == kHttpStackGet) {
      curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
      return kHttpStackOk;
    }
    if (request_.upload == 0) {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(request_.form.size()));
      // curl keeps only the pointer here, so request_.form must stay alive and unchanged until the
      // transfer ends. The option also selects POST and the urlencoded content type.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request_.form.c_str());
      return kHttpStackOk;
    }
    return PrepareMultipart();
  }

  int PrepareMultipart() {
    auto pairs = httpstack::ParseForm(request_.form);
    if (!pairs) {
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: malformed form escape\n", request_.id);
      return kHttpStackErrBadArgument;
    }
    mime_ = curl_mime_init(curl_);
    for (const httpstack::FormPair& pair : *pairs) {
      curl_mimepart* part = curl_mime_addpart(mime_);
      curl_mime_name(part, pair.name.c_str());
      if (pair.name != "file") {
        // curl copies the name and the data, so the parts do not depend on pairs, which is gone
        // when this method returns.
        curl_mime_data(part, pair.value.data(), pair.value.size());
        continue;
      }
      // There is one file_ slot; filling it again would free the UploadFile that the first part
      // still points to.
      if (file_ != nullptr) {
        httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: more than one \"file\" pair\n", request_.id);
        return kHttpStackErrBadArgument;
      }
      file_ = std::make_unique<UploadFile>();
      file_->fd = ::open(pair.value.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st{};
      // Only a regular file has a size that can be announced ahead; a directory or pipe is
      // refused.
      if (file_->fd < 0 || ::fstat(file_->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: cannot read file \"%s\": %s\n", request_.id,
                       pair.value.c_str(), file_->fd < 0 ? std::strerror(errno) : "not a regular file");
        return kHttpStackErrFile;
      }
      file_->size = static_cast<curl_off_t>(st.st_size);
      const size_t slash = pair.value.find_last_of('/');
      // The server sees only the last path component: "/var/log/mt/mt.log" is sent as "mt.log".
      const std::string base = slash == std::string::npos ? pair.value : pair.value.substr(slash + 1);
      curl_mime_filename(part, base.c_str());
      curl_mime_type(part, "application/octet-stream");
      curl_mime_data_cb(part, file_->size, &UploadRead, &UploadSeek, nullptr, file_.get());
    }
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime_);
    return kHttpStackOk;
  }

  CURL* curl_;
  long limitMs_ = kHttpStackTransferLimitMs;
  const HttpStackRequest& request_;
  const std::string& caFile_;
  char error_[CURL_ERROR_SIZE] = {};
  curl_mime* mime_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string cookie_;
  std::unique_ptr<UploadFile> file_;
  Answer answer_;
};

// The request task: takes each request from the mailbox in turn.
void RequestProc(void* arg) {
  THttpStack* stack = static_cast<THttpStack*>(arg);
  CURL* curl = curl_easy_init();  // kept, so connections are reused
  for (;;) {
    HttpStackRequest* raw = nullptr;
    uint32_t len = 0;
    if (!ZurMailboxRead(stack->mailboxRead, ZUR_WAIT_FOREVER, &raw, sizeof raw, &len)) {
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] mailbox closed, task ends\n");
      break;
    }
    if (len != sizeof raw || raw == nullptr) continue;
    // Ownership is taken at once, so each way out of this pass frees the record.
    std::unique_ptr<HttpStackRequest> request(raw);
    if (request->refusal != kHttpStackOk) {
      CallBack(*request, request->refusal, 0, std::string());
      continue;
    }
    std::string caFile;
    {
      // The path is copied so that the lock is not held during the transfer, which would block
      // HttpStack_PostRequest and HttpStack_SetCaFile for as long as it runs.
      std::lock_guard<std::mutex> lock(stack->mu);
      caFile = stack->caFile;
    }
    // Tries again when an earlier attempt to create the handle failed.
    if (curl == nullptr) curl = curl_easy_init();
    if (curl == nullptr) {
      httpstack::Log(ZUR_LOG_ERROR, "[HttpRequestProc] request %u: no curl handle\n", request->id);
      CallBack(*request, kHttpStackErrTransport, 0, std::string());
      continue;
    }
    // Clears the previous request's options, among them pointers into its destroyed Transfer, but
    // keeps open connections for reuse.
    curl_easy_reset(curl);
    Transfer(curl, *request, caFile).Run();
  }
  if (curl != nullptr) curl_easy_cleanup(curl);
}

// Hands a request that cannot be queued back to its caller at once.
void NotQueued(HttpStackCallback callback, void* user, const char* why) {
  httpstack::Log(ZUR_LOG_ERROR, "[HttpStack_PostRequest] request not queued: %s\n", why);
  if (callback != nullptr) callback(kHttpStackErrNotQueued, 0, "", 0, 0, 0, user);
}

}  // namespace

void httpstack::SetPostTimeoutForTest(uint32_t ms) { g_httpStackPostTimeoutMs.store(ms); }

void HttpStack_SetTransferTimeLimit(uint32_t ms) {
  g_httpStackTransferLimitMs.store(ms != 0 ? ms : kHttpStackTransferLimitMs);
}

THttpStack* HttpStack_Instance() {
  std::lock_guard<std::mutex> lock(g_httpstack_instance_mu);
  if (g_httpstack_instance == nullptr) g_httpstack_instance = new THttpStack();  // lives as long as the process
  return g_httpstack_instance;
}

int HttpStack_Start() {
  THttpStack* stack = HttpStack_Instance();
  std::lock_guard<std::mutex> lock(stack->mu);
  if (stack->started) return stack->mailboxWrite;
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    httpstack::Log(ZUR_LOG_ERROR, "[HttpStack_Start] libcurl cannot start\n");
    return -1;
  }
  int readId = -1;
  int writeId = -1;
  if (!ZurCreateMailbox(kHttpStackMailboxName, kHttpStackMailboxCapacity, sizeof(HttpStackRequest*), &readId,
                        &writeId)) {
    httpstack::Log(ZUR_LOG_ERROR, "[HttpStack_Start] cannot create mailbox %s\n", kHttpStackMailboxName);
    return -1;
  }
  // The ids are stored before the task is created, because RequestProc reads mailboxRead without
  // taking the lock.
  stack->mailboxRead = readId;
  stack->mailboxWrite = writeId;
  if (ZurTaskCreate(&RequestProc, kHttpStackTaskName, kHttpStackTaskPriority, kHttpStackTaskStackBytes, stack, 0,
                    nullptr) == 0) {
    httpstack::Log(ZUR_LOG_ERROR, "[HttpStack_Start] cannot create task %s\n", kHttpStackTaskName);
    // Undoes the mailbox and leaves started false, so a later call can try again.
    ZurCloseMailbox(readId, writeId);
    stack->mailboxRead = stack->mailboxWrite = -1;
    return -1;
  }
  stack->started = true;
  httpstack::Log(ZUR_LOG_INFOR, "[HttpStack_Start] started, mailbox %d\n", writeId);
  return writeId;
}

void HttpStack_SetCaFile(const char* path) {
  THttpStack* stack = HttpStack_Instance();
  std::lock_guard<std::mutex> lock(stack->mu);
  stack->caFile = path != nullptr ? path : "";
}

void HttpStack_PostRequest(THttpStack* stack, const char* url, const char* form, int method,
                           HttpStackCallback callback, void* user, const THttpStackCookie* cookies,
                           uint32_t cookieCount, int upload) {
  if (stack == nullptr) {
    NotQueued(callback, user, "no stack");
    return;
  }
  int mailbox = -1;
  {
    std::lock_guard<std::mutex> lock(stack->mu);
    // Only the id is read under the lock; the mailbox write below may wait up to two seconds and
    // must not hold up other callers.
    if (stack->started) mailbox = stack->mailboxWrite;
  }
  if (mailbox < 0) {
    NotQueued(callback, user, "stack not started");
    return;
  }

  auto request = std::make_unique<HttpStackRequest>();
  request->id = stack->nextRequestId.fetch_add(1);
  request->callback = callback;
  request->user = user;
  request->method = method;
  request->upload = upload;
  const char* formText = form != nullptr ? form : "";
  // An upload value other than 0 must be 1 and needs POST. A null cookie array is accepted only
  // with a count of 0.
  if (url == nullptr || url[0] == '\0' || (method != kHttpStackGet && method != kHttpStackPost) ||
      (upload != 0 && (upload != 1 || method != kHttpStackPost)) || (cookies == nullptr && cookieCount != 0)) {
    // The texts are not copied for a refused request, but the record is still queued to carry the
    // code to the task.
    request->refusal = kHttpStackErrBadArgument;
    httpstack::Log(ZUR_LOG_ERROR, "[HttpStack_PostRequest] request %u refused: bad argument (method %d upload %d)\n",
                   request->id, method, upload);
  } else if (::strnlen(url, kHttpStackMaxUrlLen + 1) > kHttpStackMaxUrlLen ||
             ::strnlen(formText, kHttpStackMaxFormLen + 1) > kHttpStackMaxFormLen) {
    request->refusal = kHttpStackErrTooLong;
    httpstack::Log(ZUR_LOG_ERROR, "[HttpStack_PostRequest] request %u refused: URL or form over %zu characters\n",
                   request->id, kHttpStackMaxUrlLen);
  } else {
    request->url = url;
    request->form = formText;
    // With 10 entries given, the first 8 are copied and the log reports 2 as ignored.
    const uint32_t kept = std::min<uint32_t>(cookieCount, kHttpStackMaxCookies);
    if (kept != 0) request->cookies.assign(cookies, cookies + kept);
    if (kept < cookieCount) {
      httpstack::Log(ZUR_LOG_WARN, "[HttpStack_PostRequest] request %u: %u cookie entries beyond %zu ignored\n",
                     request->id, cookieCount - kept, kHttpStackMaxCookies);
    }
  }

  HttpStackRequest* raw = request.get();
  // The message is the pointer value itself, not the record; RequestProc checks for that size.
  if (!ZurMailboxWrite(mailbox, &raw, sizeof raw, g_httpStackPostTimeoutMs.load())) {
    // The record still belongs to the unique_ptr and is freed on return, so the callback and user
    // pointer come from the arguments.
    NotQueued(callback, user, "mailbox full");
    return;
  }
  // Comes after the write has succeeded. The task may already have finished and freed the record,
  // so nothing in it may be touched from here on.
  request.release();  // the task owns it now
}
