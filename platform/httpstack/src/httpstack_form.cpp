// Form texts of the second HTTP stack: appending escaped pairs (UTF-8 from
// the locale's character set), splitting them again for the multipart form,
// masking secret values for the log; cookie entries and the Cookie header.

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "httpstack_internal.h"
#include "zur/log.h"

namespace {

// Form names whose values never reach the log ("key": the NMS's upload key).
constexpr std::array<std::string_view, 4> kFormSecretNames = {"password", "token", "account_token", "key"};

// Indexed by half a byte, 0 to 15. PercentEscape writes upper case, while FormHexValue reads both
// cases.
constexpr char kFormHexDigits[] = "0123456789ABCDEF";

// Compares fixed ranges instead of calling isalnum, so the result does not change with the locale
// and bytes from 0x80 up are escaped.
bool FormIsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int FormHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Matches the whole name, so the caller has to unescape it first: "%6Bey" is only recognised once
// it has become "key".
bool FormIsSecretName(std::string_view name) {
  return std::find(kFormSecretNames.begin(), kFormSecretNames.end(), name) != kFormSecretNames.end();
}

// A text of a fixed-width array: its length when terminated inside, else npos.
size_t CookieFieldLength(const char* field, size_t width) {
  // memchr stops at the width, where strlen would run past an array without a terminator.
  // HttpStack_AppendParam measures its buffer the same way.
  const void* end = std::memchr(field, '\0', width);
  return end == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(end) - field);
}

// A cookie name: a token (visible ASCII without separators).
bool CookieNameUsable(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
  }
  return true;
}

// A cookie value: cookie octets only (no space, quote, comma, semicolon, backslash).
bool CookieValueUsable(std::string_view value) {
  for (unsigned char c : value) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == ',' || c == ';' || c == '\\') return false;
  }
  return true;
}

// An empty path is refused, so the zeroed entry that HttpStack_FillCookie leaves after a failure
// is dropped by CookieHeader.
bool CookiePathUsable(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == ';') return false;
  }
  return true;
}

// Cookie path match: the entry's path is the URL's path or a directory of it.
bool CookiePathMatches(std::string_view cookiePath, std::string_view urlPath) {
  if (urlPath.substr(0, cookiePath.size()) != cookiePath) return false;
  // "/log" matches "/log" and "/log/a" but not "/logs". Equal sizes are tested first because the
  // index cookiePath.size() would then lie past the end of urlPath. back() needs a path that is
  // not empty, which CookieUsable has ensured.
  return urlPath.size() == cookiePath.size() || cookiePath.back() == '/' || urlPath[cookiePath.size()] == '/';
}

}  // namespace

namespace httpstack {

std::string PercentEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (FormIsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // c is unsigned, so the shift gives 0 to 15 for high bytes too: 0xE4 becomes "%E4".
      out.push_back(kFormHexDigits[c >> 4]);
      out.push_back(kFormHexDigits[c & 0x0F]);
    }
  }
  return out;
}

// A "+" stays a plus, in step with PercentEscape, which writes a space as "%20".
std::optional<std::string> PercentUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two digits must follow: "%4" has size 2 and fails at i = 0, "%41" has size 3 and passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = FormHexValue(text[i + 1]);
    const int low = FormHexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>((high << 4) | low));
    i += 2;
  }
  return out;
}

std::optional<std::string> LocaleToUtf8(std::string_view text) {
  if (text.empty()) return std::string();
  const char* codeset = nl_langinfo(CODESET);
  iconv_t cd = iconv_open("UTF-8", codeset != nullptr && codeset[0] != '\0' ? codeset : "ANSI_X3.4-1968");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // iconv wants a pointer to writable input, so it works on a copy.
  std::string in(text);
  std::string out(text.size() * 4 + 8, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  // Every character of a single- or multi-byte set takes at most 4 bytes of
  // UTF-8 per input byte, so one call converts all or fails on bad input.
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // Success needs all input consumed; the second call, without input, then flushes what the
  // converter still holds into the output.
  const bool ok = rc != static_cast<size_t>(-1) && inLeft == 0 &&
                  iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
  // Closed before the result is tested, so success and failure both release the converter.
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<std::vector<FormPair>> ParseForm(std::string_view form) {
  std::vector<FormPair> pairs;
  while (!form.empty()) {
    const size_t amp = form.find('&');
    const std::string_view pair = form.substr(0, amp);
    form = amp == std::string_view::npos ? std::string_view() : form.substr(amp + 1);
    if (pair.empty()) continue;
    // The text is split before it is unescaped, so "%26" or "%3D" in a value cannot split it. Only
    // the first "=" counts: "a=b=c" gives the value "b=c".
    const size_t eq = pair.find('=');
    auto name = PercentUnescape(pair.substr(0, eq));
    auto value = PercentUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    pairs.push_back({std::move(*name), std::move(*value)});
  }
  return pairs;
}

std::string MaskSecrets(std::string_view text) {
  // A URL: its pairs follow its "?". A form: pairs throughout.
  const size_t scheme = text.find("://");
  const bool isUrl = scheme != std::string_view::npos && text.find_first_of("?&=") > scheme;
  const size_t query = isUrl ? text.find('?') : std::string_view::npos;
  std::string out(!isUrl ? std::string_view() : text.substr(0, query == std::string_view::npos ? query : query + 1));
  if (isUrl) {
    // The URL's user information ("user:password@") goes as well.
    const size_t hostEnd = out.find_first_of("/?#", scheme + 3);
    // Searches backwards from the end of the host part, so an "@" in the path is left alone: after
    // the scheme, "u:p@h/a@b" becomes "***@h/a@b".
    const size_t at = out.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at != std::string::npos && at > scheme) out.replace(scheme + 3, at - scheme - 3, "***");
    if (query == std::string_view::npos) return out;
  }
  std::string_view rest = isUrl ? text.substr(query + 1) : text;
  bool first = true;
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (!first) out.push_back('&');
    first = false;
    const size_t eq = pair.find('=');
    const auto name = PercentUnescape(pair.substr(0, eq));
    // A name with a broken escape cannot be compared with the secret names, so its value is masked
    // as well.
    if (eq != std::string_view::npos && (!name || FormIsSecretName(*name))) {
      out.append(pair.substr(0, eq + 1)).append("***");
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return out;
}

bool CookieUsable(const THttpStackCookie& entry) {
  const size_t pathLen = CookieFieldLength(entry.achPath, sizeof entry.achPath);
  const size_t nameLen = CookieFieldLength(entry.achName, sizeof entry.achName);
  const size_t valueLen = CookieFieldLength(entry.achValue, sizeof entry.achValue);
  if (pathLen == std::string_view::npos || nameLen == std::string_view::npos || valueLen == std::string_view::npos) {
    return false;
  }
  return CookiePathUsable({entry.achPath, pathLen}) && CookieNameUsable({entry.achName, nameLen}) &&
         CookieValueUsable({entry.achValue, valueLen});
}

std::string CookieHeader(const std::vector<THttpStackCookie>& cookies, std::string_view urlPath, uint32_t* dropped) {
  std::string header;
  for (const THttpStackCookie& entry : cookies) {
    if (!CookieUsable(entry)) {
      if (dropped != nullptr) ++*dropped;
      continue;
    }
    // A cookie for another path is skipped without counting as dropped. Passing achPath as a plain
    // string relies on the terminator check in CookieUsable above.
    if (!CookiePathMatches(entry.achPath, urlPath)) continue;
    if (!header.empty()) header.append("; ");
    header.append(entry.achName).append("=").append(entry.achValue);
  }
  return header;
}

std::string UrlPath(std::string_view url) {
  const size_t scheme = url.find("://");
  // Starts behind "://" so that its slashes are not taken for the path.
  const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t pathStart = url.find_first_of("/?#", hostStart);
  // A "?" or "#" that comes before the first "/" means the URL has a query or fragment but no
  // path.
  if (pathStart == std::string_view::npos || url[pathStart] != '/') return "/";
  const size_t pathEnd = url.find_first_of("?#", pathStart);
  return std::string(url.substr(pathStart, pathEnd == std::string_view::npos ? std::string_view::npos
                                                                             : pathEnd - pathStart));
}

}  // namespace httpstack

int HttpStack_AppendParam(THttpStack* stack, char* buf, size_t bufSize, const char* name, const char* value,
                          int raw) {
  if (stack == nullptr || buf == nullptr || bufSize == 0 || name == nullptr || value == nullptr) return -1;
  const size_t used = CookieFieldLength(buf, bufSize);
  if (used == std::string_view::npos) return -1;
  std::string pairName(name);
  std::string pairValue(value);
  if (raw == 0) {
    auto utf8Name = httpstack::LocaleToUtf8(pairName);
    auto utf8Value = httpstack::LocaleToUtf8(pairValue);
    if (!utf8Name || !utf8Value) {
      httpstack::Log(ZUR_LOG_WARN, "[HttpStack_AppendParam] pair \"%s\" not in the locale's character set\n",
                     httpstack::PercentEscape(pairName).c_str());
      return -1;
    }
    pairName = std::move(*utf8Name);
    pairValue = std::move(*utf8Value);
  }
  std::string pair = used == 0 ? std::string() : std::string("&");
  pair.append(httpstack::PercentEscape(pairName)).append("=").append(httpstack::PercentEscape(pairValue));
  // With bufSize 8 and 3 characters used, 5 bytes are left: "&b=2" fits with its terminator, a
  // pair of 5 characters does not.
  if (pair.size() >= bufSize - used) return -1;  // the terminator must fit as well
  // This is the first write to buf, so the failure returns above leave it unchanged. It overwrites
  // the old terminator and copies a new one.
  std::memcpy(buf + used, pair.c_str(), pair.size() + 1);
  return 0;
}

int HttpStack_FillCookie(THttpStackCookie* entry, const char* path, const char* name, const char* value) {
  if (entry == nullptr) return -1;
  // Cleared before the checks, so a failure return leaves an empty entry; the zeros also terminate
  // the texts copied below.
  std::memset(entry, 0, sizeof *entry);
  if (path == nullptr || name == nullptr || value == nullptr) return -1;
  const size_t pathLen = std::strlen(path);
  const size_t nameLen = std::strlen(name);
  const size_t valueLen = std::strlen(value);
  // An equal length is refused to keep a byte for the terminator: a path may have 63 characters in
  // its 64 bytes.
  if (pathLen >= sizeof entry->achPath || nameLen >= sizeof entry->achName || valueLen >= sizeof entry->achValue) {
    return -1;
  }
  std::memcpy(entry->achPath, path, pathLen);
  std::memcpy(entry->achName, name, nameLen);
  std::memcpy(entry->achValue, value, valueLen);
  if (!httpstack::CookieUsable(*entry)) {
    std::memset(entry, 0, sizeof *entry);
    return -1;
  }
  return 0;
}
