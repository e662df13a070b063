// Digest challenge and answer (MD5 or SM3 through OpenSSL EVP).
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "wb_internal.h"

namespace {

// A parameter without a value ("Digest realm") comes as an empty view
// without data: only what there is is copied.
template <size_t N>
void DigestCopyCut(char (&field)[N], std::string_view value) {
  const size_t n = value.size() < N - 1 ? value.size() : N - 1;
  if (n > 0) std::memcpy(field, value.data(), n);
  field[n] = '\0';
}

// The position just after the marker in a header block, or npos: letter case
// ignored, and the marker's last word must end there (space, tab, line end
// or end of text), so that "Digest" never matches "Digest_SM3".
size_t DigestFindMarker(std::string_view header, std::string_view marker) {
  if (marker.empty() || marker.size() > header.size()) return std::string_view::npos;
  for (size_t i = 0; i + marker.size() <= header.size(); ++i) {
    if (i > 0 && header[i - 1] != '\n') continue;  // header lines only
    if (!webapi::WbEqualNoCase(header.substr(i, marker.size()), marker)) continue;
    const size_t end = i + marker.size();
    if (end == header.size() || header[end] == ' ' || header[end] == '\t' || header[end] == '\r' ||
        header[end] == '\n') {
      return end;
    }
  }
  return std::string_view::npos;
}

std::string DigestHex(const unsigned char* data, size_t len, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::string DigestHash(const char* algorithm, const std::string& text, bool upper) {
  const EVP_MD* md = EVP_get_digestbyname(algorithm);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (md == nullptr || EVP_Digest(text.data(), text.size(), out, &len, md, nullptr) != 1) return std::string();
  return DigestHex(out, len, upper);
}

// A record field as text, up to its capacity (terminated or not).
template <size_t N>
std::string DigestField(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

bool loWeibo_digest_parse_challenge(const char* header, size_t headerLen, const char* marker, t_wbDigestAuth* record) {
  if (header == nullptr || marker == nullptr || record == nullptr) return false;
  const std::string_view text(header, headerLen);
  const size_t start = DigestFindMarker(text, marker);
  if (start == std::string_view::npos) return false;
  // The scheme is the marker's last word ("WWW-Authenticate: Digest_SM3").
  std::string_view scheme = marker;
  const size_t colon = scheme.rfind(':');
  if (colon != std::string_view::npos) scheme.remove_prefix(colon + 1);
  while (!scheme.empty() && scheme.front() == ' ') scheme.remove_prefix(1);
  std::string_view rest = text.substr(start);
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);

  // A fresh challenge replaces everything of the previous one.
  record->realm[0] = record->qop[0] = record->algorithm[0] = record->nonce[0] = record->opaque[0] = '\0';
  record->stale = 0;
  DigestCopyCut(record->scheme, scheme);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == ',')) ++i;
    const size_t nameStart = i;
    while (i < rest.size() && rest[i] != '=' && rest[i] != ',') ++i;
    std::string_view name = rest.substr(nameStart, i - nameStart);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string_view value;
    if (i < rest.size() && rest[i] == '=') {
      ++i;
      while (i < rest.size() && rest[i] == ' ') ++i;
      if (i < rest.size() && rest[i] == '"') {
        const size_t close = rest.find('"', i + 1);
        const size_t end = close == std::string_view::npos ? rest.size() : close;
        value = rest.substr(i + 1, end - i - 1);
        i = end == rest.size() ? end : end + 1;
      } else {
        const size_t valueStart = i;
        while (i < rest.size() && rest[i] != ',') ++i;
        value = rest.substr(valueStart, i - valueStart);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      }
    }
    if (webapi::WbEqualNoCase(name, "realm")) {
      DigestCopyCut(record->realm, value);
    } else if (webapi::WbEqualNoCase(name, "qop")) {
      DigestCopyCut(record->qop, value);
    } else if (webapi::WbEqualNoCase(name, "algorithm")) {
      DigestCopyCut(record->algorithm, value);
    } else if (webapi::WbEqualNoCase(name, "nonce")) {
      DigestCopyCut(record->nonce, value);
    } else if (webapi::WbEqualNoCase(name, "opaque")) {
      DigestCopyCut(record->opaque, value);
    } else if (webapi::WbEqualNoCase(name, "stale")) {
      record->stale = webapi::WbEqualNoCase(value, "true") ? 1 : 0;
    }
  }
  return true;
}

void loWeibo_digest_make_response(t_wbDigestAuth* record, const char* password, const char* method, int nonceCount,
                                  bool upperCase) {
  if (record == nullptr) return;
  const bool sm3 = std::strncmp(record->algorithm, "SM3", 3) == 0;  // within its 17 bytes
  const char* algorithm = sm3 ? "SM3" : "MD5";
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) {
    record->response[0] = '\0';  // no answer is better than a predictable one
    return;
  }
  DigestCopyCut(record->cnonce, DigestHex(raw, sizeof raw, false));
  std::snprintf(record->nc, sizeof record->nc, "%08d", nonceCount < 0 ? 0 : nonceCount % 100000000);
  const std::string ha1 =
      DigestHash(algorithm,
                 DigestField(record->username) + ":" + DigestField(record->realm) + ":" + (password ? password : ""),
                 upperCase);
  const std::string ha2 = DigestHash(algorithm, std::string(method ? method : "") + ":" + DigestField(record->uri),
                                     upperCase);
  const std::string response =
      DigestHash(algorithm,
                 ha1 + ":" + DigestField(record->nonce) + ":" + record->nc + ":" + record->cnonce + ":" +
                     DigestField(record->qop) + ":" + ha2,
                 upperCase);
  DigestCopyCut(record->response, response);
}

size_t loWeibo_digest_authorization(const t_wbDigestAuth* record, char* out, size_t capacity) {
  if (record == nullptr || out == nullptr || capacity == 0) return 0;
  // Every field is read up to its capacity, terminated or not.
  auto field = [](const auto& f) { return static_cast<int>(strnlen(f, sizeof f)); };
  const int n = std::snprintf(out, capacity,
                              "%.*s username=\"%.*s\", realm=\"%.*s\", nonce=\"%.*s\", uri=\"%.*s\", "
                              "cnonce=\"%.*s\", algorithm=%.*s, qop=%.*s, opaque=%.*s, nc=%.*s, response=\"%.*s\"",
                              field(record->scheme), record->scheme, field(record->username), record->username,
                              field(record->realm), record->realm, field(record->nonce), record->nonce,
                              field(record->uri), record->uri, field(record->cnonce), record->cnonce,
                              field(record->algorithm), record->algorithm, field(record->qop), record->qop,
                              field(record->opaque), record->opaque, field(record->nc), record->nc,
                              field(record->response), record->response);
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = '\0';  // refused rather than cut
    return 0;
  }
  return static_cast<size_t>(n);
}
