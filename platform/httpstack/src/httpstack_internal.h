#pragma once
// Internals of the second HTTP stack shared by its sources (and its tests).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpstack/httpstack.h"

namespace httpstack {

// ---- form text (httpstack_form.cpp)

// Percent-escapes everything but letters, digits and "-._~" (%XX, upper case).
std::string PercentEscape(std::string_view text);
// Undoes %XX escapes; nullopt for a broken escape ("%", "%4", "%zz").
std::optional<std::string> PercentUnescape(std::string_view text);
// text converted from the character set of the calling thread's LC_CTYPE to
// UTF-8; nullopt when the conversion fails.
std::optional<std::string> LocaleToUtf8(std::string_view text);

struct FormPair {
  std::string name;
  std::string value;
};
// Splits "a=1&b=2" into unescaped pairs ("" gives none; a pair without "="
// has an empty value); nullopt when an escape is broken.
std::optional<std::vector<FormPair>> ParseForm(std::string_view form);

// The form (or URL) text with the values of secret names replaced by "***".
std::string MaskSecrets(std::string_view text);

// True when the entry's three texts are terminated within their arrays, the
// name is not empty and a Cookie header can carry name and value as they are.
bool CookieUsable(const THttpStackCookie& entry);
// The Cookie header value ("a=1; b=2") of the usable entries whose path is a
// prefix of the URL's path; dropped entries are counted in *dropped.
std::string CookieHeader(const std::vector<THttpStackCookie>& cookies, std::string_view urlPath,
                         uint32_t* dropped);
// The path of a URL ("/" when it has none), without query and fragment.
std::string UrlPath(std::string_view url);

// ---- log (httpstack_log.cpp)

// One log line, "MDL_HTTPSTACK: " and the formatted text, to the log callback
// or the platform log.
void Log(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// How long a post waits for room in the mailbox (kHttpStackPostTimeoutMs).
// Tests shorten it, so a full mailbox is seen without waiting two seconds.
void SetPostTimeoutForTest(uint32_t ms);

}  // namespace httpstack
