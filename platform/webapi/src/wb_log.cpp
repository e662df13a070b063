// The client's log: one callback, every text masked first.
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "wb_internal.h"

namespace {

std::atomic<loWeibo_log_fn> g_wbLogFn{nullptr};

constexpr std::string_view kLogMask = "***";
constexpr size_t kLogTextMax = 8192;

// Header lines whose whole value is a secret.
constexpr std::string_view kLogSecretHeaders[] = {"authorization:", "proxy-authorization:", "cookie:",
                                                  "set-cookie:", "x-account-token:"};

bool LogIsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// A key whose value is a secret: ends in one of these words (letter case
// ignored): account_token, PassWord, conf_pwd, encrypted_key, ...
constexpr std::string_view kLogSecretKeyEnds[] = {"token", "password", "passwd", "pwd", "secret", "key", "cookie"};

bool LogIsSecretKey(std::string_view key) {
  for (std::string_view suffix : kLogSecretKeyEnds) {
    if (key.size() >= suffix.size() && webapi::WbEqualNoCase(key.substr(key.size() - suffix.size()), suffix)) {
      return true;
    }
  }
  return false;
}

void LogMaskHeaderLines(std::string* text) {
  size_t lineStart = 0;
  while (lineStart < text->size()) {
    size_t lineEnd = text->find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text->size();
    // A header may also follow a log prefix on the same line ("... Cookie: a=b").
    for (std::string_view header : kLogSecretHeaders) {
      for (size_t at = lineStart; at + header.size() <= lineEnd; ++at) {
        if (!webapi::WbEqualNoCase(std::string_view(*text).substr(at, header.size()), header)) continue;
        if (at > lineStart && LogIsKeyChar((*text)[at - 1])) continue;
        size_t valueStart = at + header.size();
        while (valueStart < lineEnd && (*text)[valueStart] == ' ') ++valueStart;
        size_t valueEnd = lineEnd;
        if (valueEnd > valueStart && (*text)[valueEnd - 1] == '\r') --valueEnd;
        if (valueEnd > valueStart) {
          text->replace(valueStart, valueEnd - valueStart, kLogMask);
          lineEnd = text->find('\n', lineStart);
          if (lineEnd == std::string::npos) lineEnd = text->size();
        }
        break;
      }
    }
    lineStart = lineEnd + 1;
  }
}

// key=value (queries, forms), "key":"value" / "key": value (JSON) and
// <key>value</key> (XML) of the secret keys.
void LogMaskKeyValues(std::string* text) {
  size_t i = 0;
  while (i < text->size()) {
    if (!LogIsKeyChar((*text)[i]) || (i > 0 && LogIsKeyChar((*text)[i - 1]))) {
      ++i;
      continue;
    }
    size_t keyEnd = i;
    while (keyEnd < text->size() && LogIsKeyChar((*text)[keyEnd])) ++keyEnd;
    const std::string_view key = std::string_view(*text).substr(i, keyEnd - i);
    if (!LogIsSecretKey(key)) {
      i = keyEnd;
      continue;
    }
    size_t p = keyEnd;
    size_t valueStart = std::string::npos;
    size_t valueEnd = std::string::npos;
    if (p < text->size() && (*text)[p] == '=') {  // query or form
      valueStart = p + 1;
      valueEnd = text->find_first_of("&; \r\n\t\"", valueStart);
    } else if (p < text->size() && (*text)[p] == '>' && i > 0 && (*text)[i - 1] == '<') {  // XML
      valueStart = p + 1;
      valueEnd = text->find('<', valueStart);
    } else {  // JSON: "key" : "value" or a bare value
      if (p < text->size() && (*text)[p] == '"') ++p;
      while (p < text->size() && (*text)[p] == ' ') ++p;
      if (p < text->size() && (*text)[p] == ':' && i > 0 && (*text)[i - 1] == '"') {
        ++p;
        while (p < text->size() && (*text)[p] == ' ') ++p;
        if (p < text->size() && (*text)[p] == '"') {
          valueStart = p + 1;
          valueEnd = valueStart;
          while (valueEnd < text->size() && (*text)[valueEnd] != '"') {
            valueEnd += (*text)[valueEnd] == '\\' ? 2 : 1;
          }
          if (valueEnd > text->size()) valueEnd = text->size();
        } else {
          valueStart = p;
          valueEnd = text->find_first_of(",}] \r\n", valueStart);
        }
      }
    }
    if (valueStart == std::string::npos) {
      i = keyEnd;
      continue;
    }
    if (valueEnd == std::string::npos) valueEnd = text->size();
    if (valueEnd > valueStart) {
      text->replace(valueStart, valueEnd - valueStart, kLogMask);
      i = valueStart + kLogMask.size();
    } else {
      i = valueStart;  // an empty secret: the next key may follow at once
    }
  }
}

}  // namespace

namespace webapi {

void WbMaskSecrets(std::string* text) {
  LogMaskHeaderLines(text);
  LogMaskKeyValues(text);
}

bool WbLogEnabled() { return g_wbLogFn.load() != nullptr; }

void WbLog(const char* format, ...) {
  const loWeibo_log_fn fn = g_wbLogFn.load();
  if (fn == nullptr) return;
  char buffer[kLogTextMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string text(buffer);
  WbMaskSecrets(&text);
  if (text.size() >= kLogTextMax) text.resize(kLogTextMax - 1);
  fn(text.c_str());
}

}  // namespace webapi

void loWeibo_set_log_callback(loWeibo_log_fn fn) { g_wbLogFn.store(fn); }

void loWeibo_mask_secrets(std::string* text) {
  if (text != nullptr) webapi::WbMaskSecrets(text);
}
