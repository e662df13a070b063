// The cookie table: Set-Cookie lines into it, the "Cookie" header out of it.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "wb_internal.h"

namespace {

std::string_view CookieTrim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool CookieStartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && webapi::WbEqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool CookieHostMatches(const t_wbCookie& entry, const char* host) {
  if (entry.host[0] == '\0') return true;
  return host != nullptr && webapi::WbEqualNoCase(entry.host, host);
}

// One Set-Cookie value into the table; dropped when it does not fit.
void CookieStoreOne(t_wbCookie* table, int count, std::string_view value, std::string_view host) {
  std::string_view pair = value.substr(0, value.find(';'));
  const size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = CookieTrim(pair.substr(0, eq));
  std::string_view val = CookieTrim(pair.substr(eq + 1));
  if (val.size() >= 2 && val.front() == '"' && val.back() == '"') val = val.substr(1, val.size() - 2);
  std::string_view path = "/";
  bool secure = false;
  size_t pos = value.find(';');
  while (pos != std::string_view::npos) {
    const size_t next = value.find(';', pos + 1);
    const std::string_view attr =
        CookieTrim(value.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1));
    if (CookieStartsNoCase(attr, "path=")) {
      const std::string_view p = CookieTrim(attr.substr(5));
      path = (p.empty() || p.front() != '/') ? std::string_view("/") : p;
    } else if (webapi::WbEqualNoCase(attr, "secure")) {
      secure = true;
    }
    pos = next;
  }
  if (name.empty() || name.size() >= sizeof(t_wbCookiePair::name) || val.size() >= sizeof(t_wbCookiePair::value) ||
      path.size() >= sizeof(t_wbCookie::path) || host.size() >= sizeof(t_wbCookie::host)) {
    return;  // never cut: a cut cookie is a wrong cookie
  }
  t_wbCookie* entry = nullptr;
  for (int i = 0; i < count && entry == nullptr; ++i) {
    if (table[i].path[0] != '\0' && path == table[i].path && webapi::WbEqualNoCase(host, table[i].host)) {
      entry = &table[i];
    }
  }
  for (int i = 0; i < count && entry == nullptr; ++i) {
    if (table[i].path[0] == '\0') {
      entry = &table[i];
      std::memset(entry, 0, sizeof *entry);
      std::memcpy(entry->path, path.data(), path.size());
      std::memcpy(entry->host, host.data(), host.size());
    }
  }
  if (entry == nullptr) return;
  t_wbCookiePair* slot = nullptr;
  for (auto& p : entry->pairs) {
    if (p.name[0] != '\0' && name == p.name) {
      slot = &p;
      break;
    }
  }
  for (int i = 0; i < kWbCookiePairs && slot == nullptr; ++i) {
    if (entry->pairs[i].name[0] == '\0') slot = &entry->pairs[i];
  }
  if (slot == nullptr) return;
  std::memset(slot, 0, sizeof *slot);
  std::memcpy(slot->name, name.data(), name.size());
  std::memcpy(slot->value, val.data(), val.size());
  slot->secure = secure ? 1 : 0;
}

}  // namespace

void loWeibo_parse_set_cookie(t_wbCookie* table, int count, const char* headerText, const char* host) {
  if (table == nullptr || count <= 0 || headerText == nullptr) return;
  const std::string_view hostText = host != nullptr ? host : "";
  std::string_view text = headerText;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (CookieStartsNoCase(line, "set-cookie:")) CookieStoreOne(table, count, CookieTrim(line.substr(11)), hostText);
  }
}

size_t loWeibo_cookie_text(const t_wbCookie* table, int count, const char* host, const char* path, bool https,
                           char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = '\0';
  if (table == nullptr || count <= 0) return 0;
  const std::string_view requestPath = path != nullptr && path[0] != '\0' ? path : "/";
  std::string text;
  int pairs = 0;
  for (int i = 0; i < count && pairs < kWbCookiePairs; ++i) {
    const t_wbCookie& entry = table[i];
    const std::string_view entryPath(entry.path, strnlen(entry.path, sizeof entry.path));
    if (entryPath.empty() || entryPath.size() == sizeof entry.path) continue;
    if (!CookieHostMatches(entry, host) || !webapi::WbPathMatch(requestPath, entryPath)) continue;
    for (int k = 0; k < kWbCookiePairs && pairs < kWbCookiePairs; ++k) {
      const t_wbCookiePair& p = entry.pairs[k];
      if (p.name[0] == '\0' || (p.secure != 0 && !https)) continue;
      const std::string one = std::string(p.name, strnlen(p.name, sizeof p.name)) + "=" +
                              std::string(p.value, strnlen(p.value, sizeof p.value)) + ";";
      if (text.size() + one.size() + 1 > capacity) continue;  // a pair that does not fit is left out whole
      text += one;
      ++pairs;
    }
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return text.size();
}
