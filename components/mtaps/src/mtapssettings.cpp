// The APS client's settings (read from the environment at start) and the
// masking of secrets in the texts it logs.

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "mtapscommon.h"
#include "webapi/loweibo.h"

namespace {

std::mutex g_apsSettingsMutex;
TApsSettings g_apsSettings;

// "NAME=1" switches a flag on; anything else (or no variable) leaves it off.
bool ApsSettingsEnvFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string ApsSettingsEnvText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// ---- masking

constexpr std::string_view kApsSecretMask = "***";

// Where a secret's value stands: a JSON member ("name": value) or a query
// or form pair (name=value).
enum class EmApsSecretForm { kJson, kQuery };

struct TApsSecretKey {
  const char* name;
  EmApsSecretForm form;
};

// The keys whose values never reach the log. JSON member names match
// exactly, query and form names without regard to letter case.
constexpr TApsSecretKey kApsSecretKeys[] = {
    {"m_szXmppPwd", EmApsSecretForm::kJson},
    {"m_szOriginalPwd", EmApsSecretForm::kJson},
    {"m_szToken", EmApsSecretForm::kJson},
    {"PassWord", EmApsSecretForm::kQuery},
    {"token", EmApsSecretForm::kQuery},
};

bool ApsIsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool ApsEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// End of the JSON value starting at `at`: a string (escapes skipped), an
// object or array (nesting and strings inside followed), or a bare value
// (number, true, false, null) up to the next separator.
size_t ApsJsonValueEnd(const std::string& text, size_t at) {
  const size_t n = text.size();
  if (at >= n) return n;
  if (text[at] == '"') {
    size_t p = at + 1;
    while (p < n && text[p] != '"') p += text[p] == '\\' ? 2 : 1;
    return p < n ? p + 1 : n;
  }
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    size_t p = at;
    while (p < n) {
      const char c = text[p];
      if (c == '"') {
        ++p;
        while (p < n && text[p] != '"') p += text[p] == '\\' ? 2 : 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return p + 1;
      }
      ++p;
    }
    return n;
  }
  const size_t end = text.find_first_of(",}] \t\r\n", at);
  return end == std::string::npos ? n : end;
}

// Masks every value of one key; the value's own quotes stay.
void ApsMaskKey(std::string* text, const TApsSecretKey& key) {
  const std::string_view name = key.name;
  size_t i = 0;
  while (i + name.size() <= text->size()) {
    const std::string_view here = std::string_view(*text).substr(i, name.size());
    const bool match = key.form == EmApsSecretForm::kJson ? here == name : ApsEqualNoCase(here, name);
    const size_t after = i + name.size();
    if (!match || (i > 0 && ApsIsKeyChar((*text)[i - 1])) ||
        (after < text->size() && ApsIsKeyChar((*text)[after]))) {
      ++i;
      continue;
    }
    size_t valueStart = std::string::npos;
    size_t valueEnd = std::string::npos;
    if (key.form == EmApsSecretForm::kQuery) {
      if (after < text->size() && (*text)[after] == '=') {
        valueStart = after + 1;
        valueEnd = text->find_first_of("&; \t\r\n\"", valueStart);
        if (valueEnd == std::string::npos) valueEnd = text->size();
      }
    } else if (i > 0 && (*text)[i - 1] == '"' && after < text->size() && (*text)[after] == '"') {
      size_t p = after + 1;
      while (p < text->size() && ((*text)[p] == ' ' || (*text)[p] == '\t')) ++p;
      if (p < text->size() && (*text)[p] == ':') {
        ++p;
        while (p < text->size() && ((*text)[p] == ' ' || (*text)[p] == '\t')) ++p;
        if (p < text->size()) {
          valueEnd = ApsJsonValueEnd(*text, p);
          valueStart = p;
          // A string keeps its quotes: "m_szToken":"***".
          if ((*text)[p] == '"' && valueEnd > p + 1 && (*text)[valueEnd - 1] == '"') {
            valueStart = p + 1;
            --valueEnd;
          }
        }
      }
    }
    if (valueStart == std::string::npos || valueEnd <= valueStart) {
      i = after;
      continue;
    }
    text->replace(valueStart, valueEnd - valueStart, kApsSecretMask);
    i = valueStart + kApsSecretMask.size();
  }
}

}  // namespace

const TApsSettings& ApsSettings() {
  // Settings change only at start and in tests, before requests run.
  return g_apsSettings;
}

void ApsLoadSettings() {
  TApsSettings settings;
  settings.bRequireHttps = !ApsSettingsEnvFlag("MTSTACK_APS_ALLOW_HTTP");
  settings.bSecretsInUrl = ApsSettingsEnvFlag("MTSTACK_APS_SECRETS_IN_URL");
  settings.strCaFile = ApsSettingsEnvText("MTSTACK_APS_CA_FILE");
  ApsSetSettingsForTest(settings);
}

void ApsSetSettingsForTest(const TApsSettings& settings) {
  std::lock_guard<std::mutex> lock(g_apsSettingsMutex);
  g_apsSettings = settings;
}

void ApsMaskSecrets(std::string* text) {
  if (text == nullptr) return;
  for (const TApsSecretKey& key : kApsSecretKeys) ApsMaskKey(text, key);
  loWeibo_mask_secrets(text);
}
