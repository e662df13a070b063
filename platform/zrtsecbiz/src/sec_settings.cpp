// The settings file secbizserver.ini and the settings configuration built
// from it, the checksum file of the CA file and the integrity check against
// it.

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sec_internal.h"

namespace {

// ---- settings file --------------------------------------------------------------------

// Keys and values of the settings list hold at most this many characters.
constexpr size_t kSecIniTextMax = 63;
constexpr const char* kSecIniDefaultFile = "../sbs/secbizserver.ini";

// The pairs of the last parse, in file order; none before a parse, after a
// release, or when the last file could not be opened.
std::optional<std::vector<std::pair<std::string, std::string>>>& SecIniList() {
  static std::optional<std::vector<std::pair<std::string, std::string>>> list;
  return list;
}

TSecCertConfig& SecSettingsConfig() {
  static TSecCertConfig config;
  return config;
}

// Whether the settings configuration has been built (once per process). Its
// own flag: the key settings of the state are built on their own schedule.
bool& SecSettingsConfigBuilt() {
  static bool built = false;
  return built;
}

bool SecIniSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string SecIniTrim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && SecIniSpace(text[begin])) ++begin;
  while (end > begin && SecIniSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The 13 keys: the fields of TSecCertConfig in order.
struct SecSettingsKey {
  const char* key;
  char (TSecCertConfig::*field)[128];
};
constexpr SecSettingsKey kSecSettingsKeys[] = {
    {"tls_ca_file", &TSecCertConfig::tls_ca_file},
    {"tls_ca_path", &TSecCertConfig::tls_ca_path},
    {"tls_crl_path", &TSecCertConfig::tls_crl_path},
    {"tls_cert_file", &TSecCertConfig::tls_cert_file},
    {"tls_private_key_file", &TSecCertConfig::tls_private_key_file},
    {"tls_private_key_passwd", &TSecCertConfig::tls_private_key_passwd},
    {"tls_enc_cert_file", &TSecCertConfig::tls_enc_cert_file},
    {"tls_enc_private_key_file", &TSecCertConfig::tls_enc_private_key_file},
    {"tls_enc_private_key_passwd", &TSecCertConfig::tls_enc_private_key_passwd},
    {"tls_sign_cert_file", &TSecCertConfig::tls_sign_cert_file},
    {"tls_sign_private_key_file", &TSecCertConfig::tls_sign_private_key_file},
    {"tls_sign_private_key_passwd", &TSecCertConfig::tls_sign_private_key_passwd},
    {"config_checksum_file", &TSecCertConfig::config_checksum_file},
};

// The defaults. tls_private_key_passwd has none built in: the deployment's
// setting gives it (empty unless set).
struct SecSettingsDefault {
  char (TSecCertConfig::*field)[128];
  const char* value;
};
constexpr SecSettingsDefault kSecSettingsDefaults[] = {
    {&TSecCertConfig::tls_ca_file, "../tls/calist.pem"},
    {&TSecCertConfig::tls_ca_path, ""},
    {&TSecCertConfig::tls_crl_path, "../tls/crl"},
    {&TSecCertConfig::tls_cert_file, "../tls/tlscrt.pem"},
    {&TSecCertConfig::tls_private_key_file, "../tls/tlskey.pem"},
    {&TSecCertConfig::tls_enc_cert_file, "../tls/enccrt.pem"},
    {&TSecCertConfig::tls_enc_private_key_file, "../tls/enckey.pem"},
    {&TSecCertConfig::tls_enc_private_key_passwd, ""},
    {&TSecCertConfig::tls_sign_cert_file, "../tls/signcrt.pem"},
    {&TSecCertConfig::tls_sign_private_key_file, "../tls/signkey.pem"},
    {&TSecCertConfig::tls_sign_private_key_passwd, ""},
    {&TSecCertConfig::config_checksum_file, ""},
};

}  // namespace

int32_t SecIniParseFile(const char* path) {
  auto& list = SecIniList();
  list.reset();
  if (path == nullptr || path[0] == '\0') return ZRTSEC_ERR_CONF_MISSING;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return ZRTSEC_ERR_CONF_MISSING;
  std::string text;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return ZRTSEC_ERR_CONF_READ;
  // The text ends at its first zero byte.
  text.resize(strnlen(text.c_str(), text.size()));

  list.emplace();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = SecIniTrim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const size_t open = line.find('[');
    if (open != std::string::npos && line.find(']', open + 1) != std::string::npos) continue;  // a section
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return ZRTSEC_ERR_CONF_FORMAT;
    std::string key = SecIniTrim(line.substr(0, equals));
    std::string value = SecIniTrim(line.substr(equals + 1));
    // A key or value too long for the list is refused as a malformed line.
    if (key.size() > kSecIniTextMax || value.size() > kSecIniTextMax) return ZRTSEC_ERR_CONF_FORMAT;
    list->emplace_back(std::move(key), std::move(value));
  }
  return 0;
}

int32_t SecIniRelease() {
  SecIniList().reset();
  return 0;
}

int32_t SecIniGetValue(const char* key, char* value) {
  const auto& list = SecIniList();
  if (key == nullptr || value == nullptr || !list) return ZRTSEC_ERR_CONF_KEY;
  for (const auto& entry : *list) {
    if (entry.first == key) {
      zrtsec_internal::SecCopy(value, kSecIniTextMax + 1, entry.second.c_str());
      return 0;
    }
  }
  return ZRTSEC_ERR_CONF_KEY;
}

int32_t SecIniGetInteger(const char* text, int32_t* value) {
  if (text == nullptr || value == nullptr) return ZRTSEC_ERR_CONF_FORMAT;
  const std::string trimmed = SecIniTrim(text);
  size_t at = 0;
  const bool negative = at < trimmed.size() && trimmed[at] == '-';
  if (negative) ++at;
  int base = 10;
  if (trimmed.compare(at, 2, "0x") == 0 || trimmed.compare(at, 2, "0X") == 0) {
    base = 16;
    at += 2;
  } else if (at < trimmed.size() && trimmed[at] == '0') {
    base = 8;
  }
  if (at >= trimmed.size()) return ZRTSEC_ERR_CONF_FORMAT;
  int64_t accumulated = 0;
  for (; at < trimmed.size(); ++at) {
    const char c = trimmed[at];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
      digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return ZRTSEC_ERR_CONF_FORMAT;
    accumulated = accumulated * base + digit;
    if (accumulated > int64_t{INT32_MAX} + 1) return ZRTSEC_ERR_CONF_FORMAT;  // no int
  }
  if (negative) accumulated = -accumulated;
  if (accumulated > INT32_MAX || accumulated < INT32_MIN) return ZRTSEC_ERR_CONF_FORMAT;
  *value = static_cast<int32_t>(accumulated);
  return 0;
}

const TSecCertConfig* GetSecBizServerConfig() {
  const zrtsec_internal::TSecState& state = zrtsec_internal::SecState();
  TSecCertConfig& config = SecSettingsConfig();
  if (SecSettingsConfigBuilt()) return &config;
  std::memset(&config, 0, sizeof config);
  for (const SecSettingsDefault& row : kSecSettingsDefaults) zrtsec_internal::SecCopy(config.*row.field, row.value);
  zrtsec_internal::SecCopy(config.tls_private_key_passwd, state.deployment.default_key_password);
  if (!SecIniList()) (void)SecIniParseFile(kSecIniDefaultFile);
  if (const auto& list = SecIniList()) {
    for (const auto& entry : *list) {
      for (const SecSettingsKey& key : kSecSettingsKeys) {
        if (entry.first == key.key) zrtsec_internal::SecCopy(config.*key.field, entry.second.c_str());
      }
    }
  }
  (void)SecIniRelease();
  SecSettingsConfigBuilt() = true;
  return &config;
}

namespace zrtsec_internal {

void SecSettingsResetForTests() {
  (void)SecIniRelease();
  SecSettingsConfigBuilt() = false;
}

}  // namespace zrtsec_internal

// ---- checksum file ---------------------------------------------------------------------

namespace {

// The checksum file is small; anything larger is not ours.
constexpr size_t kSecChecksumFileMax = 1u << 20;

// The part of a path after its last "/" (or, without one, its last "\").
std::string SecFileBaseName(const std::string& path) {
  size_t at = path.rfind('/');
  if (at == std::string::npos) at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string SecLowerHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

// One checksum line split at its last space: the digest text and the name.
// False for a line without a space.
bool SecChecksumLineSplit(std::string line, std::string* digest, std::string* name) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
  }
  const size_t space = line.rfind(' ');
  if (space == std::string::npos) return false;
  size_t nameStart = space + 1;
  while (nameStart < line.size() && line[nameStart] == ' ') ++nameStart;
  *name = line.substr(nameStart);
  std::string text = line.substr(0, space);
  while (!text.empty() && SecIniSpace(text.back())) text.pop_back();
  *digest = std::move(text);
  return true;
}

// The digest of a file, read 4096 bytes at a time through a digest filter.
int32_t SecFileGenerateDigest(const char* path, const EVP_MD* md, std::vector<uint8_t>* digest) {
  digest->clear();
  if (path == nullptr || path[0] == '\0' || md == nullptr) {
    zrtsec_internal::SecLog(zrtsec_internal::kSecLogError, "SecFileGenerateCheckSumFile invalid param");
    return ZRTSEC_ERR_PARAM;
  }
  constexpr int32_t kFail = ZRTSEC_ERR_INTERNAL;
  BIO* file = BIO_new_file(path, "rb");
  if (file == nullptr)
    return zrtsec_internal::SecFail(kFail, "[%07x]SecFileGenerateDigest.BIO_new_file fail, reason: %s", kFail,
                                    zrtsec_internal::SecSslReason());
  BIO* filter = BIO_new(BIO_f_md());
  if (filter == nullptr) {
    BIO_free(file);
    return zrtsec_internal::SecFail(kFail, "[%07x]SecFileGenerateDigest.BIO_new(BIO_f_md()) fail, reason: %s", kFail,
                                    zrtsec_internal::SecSslReason());
  }
  BIO* chain = BIO_push(filter, file);
  int32_t rc = 0;
  EVP_MD_CTX* ctx = nullptr;
  if (BIO_get_md_ctx(filter, &ctx) <= 0 || ctx == nullptr) {
    rc = zrtsec_internal::SecFail(kFail, "[%07x]SecFileGenerateDigest.BIO_get_md_ctx fail, reason: %s", kFail,
                                  zrtsec_internal::SecSslReason());
  } else if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
    rc = zrtsec_internal::SecFail(kFail, "[%07x]SecFileGenerateDigest.EVP_DigestInit_ex fail, reason: %s", kFail,
                                  zrtsec_internal::SecSslReason());
  } else {
    char chunk[4096];
    int n = 0;
    while ((n = BIO_read(chain, chunk, sizeof chunk)) > 0) {
    }
    if (n < 0) {
      rc = zrtsec_internal::SecFail(kFail, "[%07x]SecFileGenerateDigest.BIO_read fail, reason: %s", kFail,
                                    zrtsec_internal::SecSslReason());
    } else {
      uint8_t md_value[EVP_MAX_MD_SIZE];
      const int length = BIO_gets(filter, reinterpret_cast<char*>(md_value), sizeof md_value);
      if (length <= 0) {
        rc = zrtsec_internal::SecFail(kFail, "[%07x]SecFileGenerateDigest.BIO_gets fail, reason: %s", kFail,
                                      zrtsec_internal::SecSslReason());
      } else {
        digest->assign(md_value, md_value + length);
      }
    }
  }
  BIO_free_all(chain);
  return rc;
}

// Hexadecimal digit pairs, optionally separated by ":".
bool SecDecodeHexDigest(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ':') {
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return false;
    const int high = value(text[at]);
    const int low = value(text[at + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<uint8_t>(high << 4 | low));
    at += 2;
  }
  return true;
}

}  // namespace

int32_t SecFileUpdateCheckSumFile(const char* file, const char* checksumFile) {
  if (file == nullptr || file[0] == '\0' || checksumFile == nullptr || checksumFile[0] == '\0') {
    zrtsec_internal::SecLog(zrtsec_internal::kSecLogError, "SecFileGenerateCheckSumFile invalid param");
    return ZRTSEC_ERR_PARAM;
  }
  // The digest comes first: a failed one is never written.
  std::vector<uint8_t> digest;
  if (const int32_t rc = SecFileGenerateDigest(file, EVP_sm3(), &digest); rc != 0) {
    return zrtsec_internal::SecFail(rc, "[%07x]SecFileUpdateCheckSumFile.SecFileGenerateDigest fail", rc);
  }
  const std::string digestText = SecLowerHex(digest.data(), digest.size());
  const std::string baseName = SecFileBaseName(file);

  std::string content;
  if (!zrtsec_internal::SecReadFile(checksumFile, &content, kSecChecksumFileMax + 1) && errno != ENOENT) {
    return zrtsec_internal::SecFail(ZRTSEC_ERR_INTERNAL,
                                    "[%07x]SecFileUpdateCheckSumFile.BIO_rw_filename fail, reason: %s",
                                    ZRTSEC_ERR_INTERNAL, std::strerror(errno));
  }
  if (content.size() > kSecChecksumFileMax) {
    return zrtsec_internal::SecFail(ZRTSEC_ERR_INTERNAL,
                                    "[%07x]SecFileUpdateCheckSumFile.BIO_rw_filename fail, reason: %s",
                                    ZRTSEC_ERR_INTERNAL, "checksum file too large");
  }
  // The first line whose name is exactly the file's base name gets the new
  // digest in place of its own; without one, a line is appended (on a line
  // of its own, without a line end).
  bool found = false;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    std::string oldDigest;
    std::string name;
    if (SecChecksumLineSplit(line, &oldDigest, &name) && name == baseName) {
      // The digest is what comes before the line's last space.
      line.erase(line.find_last_not_of(" \t\r") + 1);
      content.replace(start, line.rfind(' '), digestText);
      found = true;
      break;
    }
    start = end + 1;
  }
  if (!found) {
    if (!content.empty() && content.back() != '\n') content.push_back('\n');
    content += digestText + " " + baseName;
  }
  if (!zrtsec_internal::SecWriteFileAtomic(checksumFile, content.data(), content.size())) {
    return zrtsec_internal::SecFail(ZRTSEC_ERR_INTERNAL,
                                    "[%07x]SecFileUpdateCheckSumFile.BIO_rw_filename fail, reason: %s",
                                    ZRTSEC_ERR_INTERNAL, std::strerror(errno));
  }
  return 0;
}

// ---- integrity check ------------------------------------------------------------------

int32_t SecCertConfigFileIntegrityCheck(const char* file, const char* checksumFile, int32_t digestType) {
  // The SM3 known answer, once per process.
  static bool sm3Tested = false;
  if (!sm3Tested) {
    sm3Tested = true;
    if (ZrtSecAlgorithmSelfTest(1) != 0) return -1;
  }
  const EVP_MD* md = nullptr;
  switch (digestType) {
    case 1:
      md = EVP_sm3();
      break;
    case 2:
      md = EVP_sha1();
      break;
    case 4:
      md = EVP_sha256();
      break;
    default:
      return -1;
  }
  if (file == nullptr || checksumFile == nullptr) return -1;
  FILE* probe = std::fopen(file, "rb");
  if (probe == nullptr) return -1;
  std::fclose(probe);
  std::string content;
  if (!zrtsec_internal::SecReadFile(checksumFile, &content, kSecChecksumFileMax)) return -1;
  const std::string baseName = SecFileBaseName(file);

  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    // Lines of at most 1023 characters; a longer one reads as several.
    std::string line = content.substr(start, std::min<size_t>(end - start, 1023));
    start = (end - start > 1023) ? start + 1023 : end + 1;
    std::string digestText;
    std::string name;
    if (!SecChecksumLineSplit(line, &digestText, &name) || name != baseName) continue;
    std::vector<uint8_t> actual;
    if (SecFileGenerateDigest(file, md, &actual) != 0) return -1;
    std::vector<uint8_t> expected;
    if (!SecDecodeHexDigest(digestText, &expected)) return -1;
    return expected == actual ? 0 : -1;
  }
  return -1;
}

int32_t ZrtSecCertConfigFileIntegrityCheck() {
  for (const TSecCertConfig& config : zrtsec_internal::SecState().configs) {
    if (config.config_checksum_file[0] == '\0') {
      zrtsec_internal::SecLog(zrtsec_internal::kSecLogInfo, "SecCertConfigFileIntegrityCheck (%s) sm3 check ignore",
                              config.tls_ca_file);
      continue;
    }
    if (SecCertConfigFileIntegrityCheck(config.tls_ca_file, config.config_checksum_file, 1) != 0) {
      zrtsec_internal::SecLog(zrtsec_internal::kSecLogError,
                              "SecCertConfigFileIntegrityCheck (%s : %s) sm3 check error", config.tls_ca_file,
                              config.config_checksum_file);
      return zrtsec_internal::SecFail(
          ZRTSEC_ERR_CONF_CHECK, "[%07x]ZrtSecCertConfigFileIntegrityCheck.SecCertConfigFileIntegrityCheck (%s) error",
          ZRTSEC_ERR_CONF_CHECK, config.config_checksum_file);
    }
  }
  zrtsec_internal::SecLog(zrtsec_internal::kSecLogInfo, "ZrtSecCertConfigFileIntegrityCheck Success");
  return 0;
}
