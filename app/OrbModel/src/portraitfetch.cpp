// Portrait downloads over HTTP(S) with libcurl, within the caps the
// models allow (the bytes of a picture, never a file or another scheme).
#include <curl/curl.h>

#include <mutex>

#include "orb/modelhelpers.h"

namespace orb {

namespace {

// Downloads a picture from an http or https address in one blocking libcurl transfer and gives
// back its bytes, or nullopt when anything about the transfer fails. The fetch keeps this struct
// on its own stack and passes its address to the write callback, which appends each chunk or
// raises the flag. Once the transfer has ended, the flag, the curl result, the HTTP status and the
// body are judged together.
struct PortraitDownload {
  Bytes body;
  size_t cap = 0;
  bool tooLarge = false;
};

size_t onPortraitBody(char* data, size_t size, size_t count, void* user) {
  auto* d = static_cast<PortraitDownload*>(user);
  const size_t n = size * count;
  // Tested before the insert, so the body stays within the cap: with a cap of 100 and 90 bytes
  // held, a chunk of 10 is kept and a chunk of 11 ends the transfer. This also covers replies that
  // announce no length.
  if (d->body.size() + n > d->cap) {
    d->tooLarge = true;
    return 0;  // ends the transfer
  }
  d->body.insert(d->body.end(), data, data + n);
  return n;
}

void initCurlForPortraits() {
  static std::once_flag once;
  // Concurrent first fetches wait here until one of them has finished the global setup.
  std::call_once(once, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<Bytes> NovadeskFunction::fetchPortraitOverHttp(const std::string& url, const PortraitLimits& limits) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return std::nullopt;
  initCurlForPortraits();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::nullopt;
  PortraitDownload d;
  d.cap = limits.maxBytes;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, limits.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  // Timeouts must work without signals when transfers run on several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onPortraitBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // An error page arrives with CURLE_OK, so the status has to be checked as well.
  if (rc != CURLE_OK || d.tooLarge || status != 200 || d.body.empty()) return std::nullopt;
  return std::move(d.body);
}

}  // namespace orb
