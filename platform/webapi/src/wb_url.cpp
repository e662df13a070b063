// URL split, path matching and the query builder.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "wb_internal.h"

namespace webapi {

bool WbEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool WbParseUrl(std::string_view text, WbUrl* out) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos) return false;
  WbUrl url;
  const std::string_view scheme = text.substr(0, sep);
  if (WbEqualNoCase(scheme, "https")) {
    url.https = true;
  } else if (!WbEqualNoCase(scheme, "http")) {
    return false;
  }
  std::string_view rest = text.substr(sep + 3);
  const size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) return false;  // credentials never go in URLs
  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      portText = after.substr(1);
      if (portText.empty()) return false;
    }
  } else {
    const size_t colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) return false;
    }
  }
  if (url.host.empty()) return false;
  for (char c : url.host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == ':')) return false;
  }
  url.port = url.https ? 443 : 80;
  if (!portText.empty()) {
    unsigned long port = 0;
    for (char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      port = port * 10 + static_cast<unsigned long>(c - '0');
      if (port > 65535) return false;
    }
    if (port == 0) return false;
    url.port = static_cast<uint16_t>(port);
  }
  const size_t hash = tail.find('#');
  if (hash != std::string_view::npos) tail = tail.substr(0, hash);
  if (tail.empty() || tail.front() == '?') {
    url.pathQuery = "/" + std::string(tail);
  } else {
    url.pathQuery = std::string(tail);
  }
  url.path = url.pathQuery.substr(0, url.pathQuery.find('?'));
  *out = std::move(url);
  return true;
}

bool WbPathMatch(std::string_view requestPath, std::string_view cookiePath) {
  if (cookiePath.empty()) return false;
  if (requestPath.empty()) requestPath = "/";
  if (requestPath == cookiePath) return true;
  if (requestPath.size() > cookiePath.size() && requestPath.substr(0, cookiePath.size()) == cookiePath) {
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
  }
  return false;
}

}  // namespace webapi

std::string loWeibo_url_escape(std::string_view text) {
  static constexpr char kUrlHexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kUrlHexDigits[c >> 4];
      out += kUrlHexDigits[c & 15];
    }
  }
  return out;
}

int loWeibo_query_append(char* query, size_t capacity, const char* name, const char* value) {
  if (query == nullptr || name == nullptr || value == nullptr || capacity == 0) return -1;
  const size_t used = strnlen(query, capacity);
  if (used == capacity) return -1;  // not a terminated text
  std::string add;
  if (used > 0) add += '&';
  add += name;
  add += '=';
  add += loWeibo_url_escape(value);
  if (used + add.size() + 1 > capacity) return -1;
  std::memcpy(query + used, add.c_str(), add.size() + 1);
  return 0;
}

int loWeibo_query_append_int(char* query, size_t capacity, const char* name, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return loWeibo_query_append(query, capacity, name, text);
}
