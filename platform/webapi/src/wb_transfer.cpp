// The transfer threads: one libcurl multi loop ("loWeiboNet") and a resolver
// of our own ("loWeiboDns"), so that the loop never waits on name lookups.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wb_internal.h"

namespace webapi {

struct WbSyncWait {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

}  // namespace webapi

namespace {

// An answer body beyond kWbAnswerBodyMax is refused (the transfer fails).
constexpr size_t kTransferBodyMax = kWbAnswerBodyMax;
constexpr size_t kTransferHeaderMax = 256u * 1024u;

struct TransferEngine {
  std::mutex mutex;  // everything below but the multi handle
  std::condition_variable changed;
  bool running = false;
  bool stopping = false;
  bool dnsDone = false;                   // the resolver has ended (while stopping)
  std::thread net;
  std::thread dns;
  std::thread::id netId;
  CURLM* multi = nullptr;                 // owned by the network thread; wakeup under mutex
  std::deque<loWeibo_request*> ready;     // for the network thread
  std::deque<loWeibo_request*> lookups;   // for the resolver thread
  uint64_t generation = 0;                // close-all count
  uint64_t closedGeneration = 0;          // close-alls the network thread has carried out
  std::vector<loWeibo_request*> active;   // network thread only
};

TransferEngine& Engine() {
  static TransferEngine* engine = new TransferEngine();  // lives as long as the process
  return *engine;
}

std::atomic<loWeibo_header_hook_fn> g_transferHeaderHook{nullptr};

bool TransferIsNumericHost(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

size_t TransferOnBody(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<loWeibo_request*>(user);
  const size_t len = size * n;
  if (r->responseBody.size() + len > kTransferBodyMax) return 0;  // fails the transfer
  r->responseBody.append(data, len);
  return len;
}

size_t TransferOnHeader(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<loWeibo_request*>(user);
  const size_t len = size * n;
  if (r->responseHeader.size() + len > kTransferHeaderMax) return 0;
  // A new status line (after an interim answer) starts a new header block.
  if (len >= 5 && std::string_view(data, 5) == "HTTP/") r->responseHeader.clear();
  r->responseHeader.append(data, len);
  return len;
}

// The upload file's bytes for libcurl: exactly the size it had when opened;
// a file that shrank since fails the transfer.
size_t TransferReadUpload(char* buffer, size_t size, size_t n, void* user) {
  auto* r = static_cast<loWeibo_request*>(user);
  const uint64_t left = r->uploadSize - r->uploadOffset;
  size_t want = size * n;
  if (want > left) want = static_cast<size_t>(left);
  if (want == 0) return 0;
  const ssize_t got = ::pread(r->uploadFd, buffer, want, static_cast<off_t>(r->uploadOffset));
  if (got <= 0) return CURL_READFUNC_ABORT;
  r->uploadOffset += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

int TransferSeekUpload(void* user, curl_off_t offset, int origin) {
  auto* r = static_cast<loWeibo_request*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > r->uploadSize) return CURL_SEEKFUNC_FAIL;
  r->uploadOffset = static_cast<uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// Runs the callback once and frees the request (network thread).
void TransferFinish(loWeibo_request* r, int transferError, uint32_t httpCode) {
  if (transferError == 0 && r->apiId != 0) {
    if (const loWeibo_header_hook_fn hook = g_transferHeaderHook.load()) {
      hook(r, r->responseHeader.data(), static_cast<uint32_t>(r->responseHeader.size()));
    }
  }
  if (transferError != 0) {
    webapi::WbLog("[loWeibo] %s: transfer error %d (%s)", r->fullUrl.c_str(), transferError,
                  curl_easy_strerror(static_cast<CURLcode>(transferError)));
  } else if (webapi::WbLogEnabled()) {
    webapi::WbLog("[loWeibo] %s: HTTP %u, %zu body bytes\n%s", r->fullUrl.c_str(), httpCode, r->responseBody.size(),
                  r->responseHeader.c_str());
  }
  const std::string& body = transferError == 0 ? r->responseBody : std::string();
  std::shared_ptr<webapi::WbSyncWait> sync = std::move(r->sync);
  // A callback that owns the request may destroy it: nothing here reads it after the call.
  const bool owned = r->callbackOwnsRequest;
  r->callback(r, transferError, transferError == 0 ? httpCode : 0, body.data(), static_cast<uint32_t>(body.size()),
              r->responseHeader.data(), static_cast<uint32_t>(r->responseHeader.size()), r->userData);
  if (!owned) webapi::WbFreeRequest(r);
  if (sync) {
    std::lock_guard<std::mutex> lock(sync->mutex);
    sync->finished = true;
    sync->done.notify_all();
  }
}

// The easy handle of a request; false when libcurl refuses it.
bool TransferSetup(loWeibo_request* r) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  r->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, r->fullUrl.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, r);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TransferOnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, TransferOnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, r);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r->timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r->timeoutMs < 10000 ? r->timeoutMs : 10000L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!r->caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, r->caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_slist* headers = nullptr;
  for (const std::string& h : r->headers) headers = curl_slist_append(headers, h.c_str());
  r->headerList = headers;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (!r->resolvedAddresses.empty()) {
    const std::string entry = r->url.host + ":" + std::to_string(r->url.port) + ":" + r->resolvedAddresses;
    curl_slist* resolve = curl_slist_append(nullptr, entry.c_str());
    r->resolveList = resolve;
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
  }
  switch (r->httpMethod) {
    case kWbHttpGet:
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      break;
    case kWbHttpPost:
      if (r->formUpload) {
        // The form's pairs as multipart fields.
        curl_mime* mime = curl_mime_init(easy);
        r->mime = mime;
        std::string_view rest = r->body;
        while (!rest.empty()) {
          const size_t amp = rest.find('&');
          const std::string_view pair = rest.substr(0, amp);
          rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
          const size_t eq = pair.find('=');
          int nameLen = 0;
          int valueLen = 0;
          char* name = curl_easy_unescape(easy, pair.data(), static_cast<int>(pair.substr(0, eq).size()), &nameLen);
          const std::string_view valueText = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
          char* value = curl_easy_unescape(easy, valueText.data(), static_cast<int>(valueText.size()), &valueLen);
          if (name != nullptr && value != nullptr && nameLen > 0) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, std::string(name, static_cast<size_t>(nameLen)).c_str());
            curl_mime_data(part, value, static_cast<size_t>(valueLen));
          }
          curl_free(name);
          curl_free(value);
        }
        if (r->uploadFd >= 0) {
          // The file opened and checked at the start, read through its descriptor.
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, r->uploadField.c_str());
          curl_mime_filename(part, r->uploadName.c_str());
          curl_mime_type(part, "application/octet-stream");
          curl_mime_data_cb(part, static_cast<curl_off_t>(r->uploadSize), TransferReadUpload, TransferSeekUpload,
                            nullptr, r);
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
      } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r->body.c_str());
      }
      break;
    case kWbHttpPut:
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r->body.c_str());
      break;
    case kWbHttpDelete:
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    default:
      return false;
  }
  return true;
}

// Fails every request in flight and every ready one, and drops the
// connections (network thread).
void TransferFailAll(TransferEngine& e, CURLcode code) {
  std::vector<loWeibo_request*> failed;
  for (loWeibo_request* r : e.active) {
    curl_multi_remove_handle(e.multi, static_cast<CURL*>(r->easy));
    failed.push_back(r);
  }
  e.active.clear();
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    failed.insert(failed.end(), e.ready.begin(), e.ready.end());
    e.ready.clear();
  }
  // A new multi handle: the old one's connection cache goes with it.
  CURLM* old = e.multi;
  CURLM* fresh = curl_multi_init();
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    e.multi = fresh;
  }
  for (loWeibo_request* r : failed) TransferFinish(r, code, 0);
  curl_multi_cleanup(old);
}

void TransferNetLoop() {
  pthread_setname_np(pthread_self(), "loWeiboNet");
  TransferEngine& e = Engine();
  for (;;) {
    std::deque<loWeibo_request*> incoming;
    uint64_t closeTo = 0;
    uint64_t closed = 0;  // written by this thread only
    bool stop = false;
    {
      std::lock_guard<std::mutex> lock(e.mutex);
      incoming.swap(e.ready);
      closed = e.closedGeneration;
      if (closed < e.generation) closeTo = e.generation;
      stop = e.stopping && e.dnsDone;
    }
    if (closeTo != 0 || stop) {
      {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.ready.insert(e.ready.end(), incoming.begin(), incoming.end());  // failed with the rest
      }
      incoming.clear();
      TransferFailAll(e, CURLE_ABORTED_BY_CALLBACK);
      if (closeTo != 0) {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.closedGeneration = closeTo;
        e.changed.notify_all();
      }
      if (stop) return;
    }
    for (loWeibo_request* r : incoming) {
      if (r->failCode != 0) {
        TransferFinish(r, r->failCode, 0);
      } else if (r->generation < closed) {
        TransferFinish(r, CURLE_ABORTED_BY_CALLBACK, 0);
      } else if (r->resolveError != 0) {
        TransferFinish(r, CURLE_COULDNT_RESOLVE_HOST, 0);
      } else if (!TransferSetup(r) || curl_multi_add_handle(e.multi, static_cast<CURL*>(r->easy)) != CURLM_OK) {
        TransferFinish(r, CURLE_FAILED_INIT, 0);
      } else {
        e.active.push_back(r);
      }
    }
    int running = 0;
    curl_multi_perform(e.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(e.multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode result = msg->data.result;
      loWeibo_request* r = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
      long code = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
      curl_multi_remove_handle(e.multi, easy);
      std::erase(e.active, r);
      if (r != nullptr) TransferFinish(r, result == CURLE_OK ? 0 : static_cast<int>(result), static_cast<uint32_t>(code));
    }
    curl_multi_poll(e.multi, nullptr, 0, 1000, nullptr);
  }
}

void TransferDnsLoop() {
  pthread_setname_np(pthread_self(), "loWeiboDns");
  TransferEngine& e = Engine();
  std::unique_lock<std::mutex> lock(e.mutex);
  for (;;) {
    e.changed.wait(lock, [&e] { return e.stopping || !e.lookups.empty(); });
    if (e.lookups.empty()) {  // stopping
      e.dnsDone = true;
      if (e.multi != nullptr) curl_multi_wakeup(e.multi);
      return;
    }
    loWeibo_request* r = e.lookups.front();
    e.lookups.pop_front();
    const bool stopping = e.stopping;
    lock.unlock();
    std::string addresses;
    if (!stopping) {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      if (getaddrinfo(r->url.host.c_str(), nullptr, &hints, &list) == 0) {
        for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
          char text[INET6_ADDRSTRLEN] = {0};
          if (a->ai_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
            addresses += (addresses.empty() ? "" : ",") + std::string(text);
          } else if (a->ai_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
            addresses += (addresses.empty() ? "[" : ",[") + std::string(text) + "]";
          }
        }
        freeaddrinfo(list);
      }
    }
    if (addresses.empty()) {
      r->resolveError = 1;
    } else {
      r->resolvedAddresses = addresses;
    }
    lock.lock();
    e.ready.push_back(r);
    if (e.multi != nullptr) curl_multi_wakeup(e.multi);
  }
}

void TransferStartLocked(TransferEngine& e) {
  if (e.running) return;
  static std::once_flag curlInit;
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  e.multi = curl_multi_init();
  e.stopping = false;
  e.dnsDone = false;
  e.running = true;
  e.generation = e.closedGeneration = 0;
  e.net = std::thread(TransferNetLoop);
  e.netId = e.net.get_id();
  e.dns = std::thread(TransferDnsLoop);
}

}  // namespace

namespace webapi {

bool WbOnNetworkThread() {
  TransferEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  return e.running && std::this_thread::get_id() == e.netId;
}

bool WbSubmit(loWeibo_request* r, bool sync) {
  TransferEngine& e = Engine();
  std::shared_ptr<WbSyncWait> wait;
  if (sync) {
    wait = std::make_shared<WbSyncWait>();
    r->sync = wait;
  }
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (e.stopping) return false;
    TransferStartLocked(e);
    r->generation = e.generation;
    if (r->failCode != 0 || TransferIsNumericHost(r->url.host)) {
      e.ready.push_back(r);
      curl_multi_wakeup(e.multi);
    } else {
      e.lookups.push_back(r);
      e.changed.notify_all();
    }
  }
  if (wait) {
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->done.wait(lock, [&wait] { return wait->finished; });
  }
  return true;
}

void WbFreeRequest(loWeibo_request* r) {
  if (r->easy != nullptr) {
    if (r->mime != nullptr) curl_mime_free(static_cast<curl_mime*>(r->mime));
    curl_easy_cleanup(static_cast<CURL*>(r->easy));
  }
  curl_slist_free_all(static_cast<curl_slist*>(r->headerList));
  curl_slist_free_all(static_cast<curl_slist*>(r->resolveList));
  WbCloseUploadFile(r);
  delete r;
  WbCountRequest(-1);
}

}  // namespace webapi

void loWeibo_start_transfer_threads() {
  TransferEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  if (!e.stopping) TransferStartLocked(e);
}

void loWeibo_close_all_transfers() {
  TransferEngine& e = Engine();
  std::unique_lock<std::mutex> lock(e.mutex);
  if (!e.running) return;
  const uint64_t target = ++e.generation;
  curl_multi_wakeup(e.multi);
  if (std::this_thread::get_id() == e.netId) return;  // carried out after the running callback
  e.changed.wait(lock, [&e, target] { return !e.running || e.closedGeneration >= target; });
}

void loWeibo_stop_transfer_threads() {
  TransferEngine& e = Engine();
  std::thread net;
  std::thread dns;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.running || e.stopping || std::this_thread::get_id() == e.netId) return;
    e.stopping = true;
    e.changed.notify_all();
    curl_multi_wakeup(e.multi);
    net = std::move(e.net);
    dns = std::move(e.dns);
  }
  dns.join();
  net.join();
  std::lock_guard<std::mutex> lock(e.mutex);
  curl_multi_cleanup(e.multi);
  e.multi = nullptr;
  e.running = false;
  e.stopping = false;
  e.netId = {};
  e.changed.notify_all();
}

void loWeibo_set_header_hook(loWeibo_header_hook_fn hook) { g_transferHeaderHook.store(hook); }
