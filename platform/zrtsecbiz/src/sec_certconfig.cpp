// The certificate configuration of the current application type: its
// installation (copying the secure key's certificates and keys out to the
// configured files), its reading from a settings file, and the ".pwd" file
// that keeps the private-key password enciphered.

#include <openssl/crypto.h>

#include <cstring>
#include <string>

#include "sec_internal.h"

using namespace zrtsec_internal;

namespace {

// Moves certificates, keys and the key password between the secure key, the settings file and
// disk. Installing a configuration stores it first and then, in secure-key mode only, switches key
// zones to export keys and certificates, rewriting a target file only when its content differs.
// The password field has two forms: the password itself, or the name of a file, recognised by
// ".pwd", whose content is enciphered under the deployment's key. Reading a configuration swaps
// that name for the clear password, and SecKeyPassword() does the same on demand when the name is
// still there.
constexpr size_t kPwdFileMax = 128;           // the password file's size limit
constexpr size_t kPasswordMax = 127;          // characters of a password
constexpr int32_t kCertPemMax = 8192;         // a certificate's PEM text
constexpr char kPwdFileMark[] = ".pwd";

// A plain substring test: ".pwd" anywhere in the field counts, so "key.pwd" and "key.pwd.old" both
// name a file.
bool NamesPwdFile(const char* field) { return std::strstr(field, kPwdFileMark) != nullptr; }

// True when the file's first 8192 bytes are exactly the text.
bool FileHolds(const std::string& path, const char* text, size_t length) {
  std::string content;
  // An unreadable file counts as different, so the callers go on to write it.
  if (!SecReadFile(path, &content, kCertPemMax)) return false;
  const bool same = content.size() == length && std::memcmp(content.data(), text, length) == 0;
  // The content may be a private key, since the key writer compares through here too.
  OPENSSL_cleanse(content.data(), content.size());
  return same;
}

// Reads and deciphers a ".pwd" file. 0 with an empty password when the
// file is missing.
int32_t ReadPasswordFile(const std::string& path, std::string* password) {
  password->clear();
  std::string cipher;
  if (!SecReadFile(path, &cipher, kPwdFileMax)) return ZRTSEC_OK;
  // A file that exists but holds nothing is an error, unlike a missing one.
  if (cipher.empty()) {
    return SecFail(ZRTSEC_ERR_KEY_PASSWD_GET, "[%07x]ZrtSecReadCertConfig: read password file fail",
                   ZRTSEC_ERR_KEY_PASSWD_GET);
  }
  // A password of 127 characters pads to 128 bytes of ciphertext, just the file limit; the 16
  // spare bytes are one more cipher block.
  uint8_t plain[kPwdFileMax + 16] = {};
  int32_t plainLength = sizeof plain;
  const int32_t rc = SecPwdFileCipher(false, reinterpret_cast<const uint8_t*>(cipher.data()),
                                      static_cast<int32_t>(cipher.size()), plain, &plainLength);
  if (rc != ZRTSEC_OK) return SecFail(rc, "[%07x]Cipher password fail", rc);
  // An embedded NUL is refused because the password is later copied as a C string and would be cut
  // short there.
  if (plainLength < 1 || static_cast<size_t>(plainLength) > kPasswordMax ||
      std::memchr(plain, '\0', static_cast<size_t>(plainLength)) != nullptr) {
    OPENSSL_cleanse(plain, sizeof plain);
    return SecFail(ZRTSEC_ERR_KEY_PASSWD_GET, "[%07x]ZrtSecReadCertConfig fail: password too long",
                   ZRTSEC_ERR_KEY_PASSWD_GET);
  }
  password->assign(reinterpret_cast<const char*>(plain), static_cast<size_t>(plainLength));
  OPENSSL_cleanse(plain, sizeof plain);
  return ZRTSEC_OK;
}

}  // namespace

namespace zrtsec_internal {

// Serves both directions: reading a password file deciphers, SetPrivateKeyPassword() enciphers.
// Mode 1 is ECB, so there is no IV to pass. On entry *outLength must hold the room in out, on
// success it holds the bytes written; enciphering 20 bytes needs room for 32.
int32_t SecPwdFileCipher(bool encrypt, const uint8_t* in, int32_t inLength, uint8_t* out, int32_t* outLength) {
  const TSecDeploymentSettings& d = SecState().deployment;
  if (d.pwd_file_key_set == 0) {
    return SecFail(ZRTSEC_ERR_KEY_PASSWD_GET, "[%07x]SecPwdFileCipher: password file key not set",
                   ZRTSEC_ERR_KEY_PASSWD_GET);
  }
  return AesCipher(d.pwd_file_key, sizeof d.pwd_file_key, 1, nullptr, encrypt ? 1 : 0, 1, in, inLength, out,
                   outLength);
}

std::string SecKeyPassword() {
  const TSecCertConfig& config = SecState().Current();
  std::string password = SecText(config.tls_private_key_passwd);
  if (NamesPwdFile(config.tls_private_key_passwd)) {
    // Still the file's name: the configuration was installed without being
    // read through ZrtSecReadCertConfig.
    const std::string path = password;
    // A file that cannot be deciphered gives an empty password; the caller gets no error code,
    // only the logged message.
    if (ReadPasswordFile(path, &password) != ZRTSEC_OK) password.clear();
  }
  return password;
}

}  // namespace zrtsec_internal

int32_t ZrtSecSetCertConfig(const TSecCertConfig* config) {
  TSecState& state = SecState();
  if (config == nullptr) return ZRTSEC_ERR_PARAM;
  // Stored before the checks below, so the configuration stays installed even when one of them
  // returns an error.
  state.Current() = *config;
  if (!state.seckey_mode) {
    SecLog(kSecLogInfo, "Use file-type certificate and private key.");
    return ZRTSEC_OK;
  }
  if (state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]Seckey engine not loaded. Certificate and private key can't be read.",
                   ZRTSEC_ERR_SECKEY_ENGINE);
  }
  if (!state.key_open) {
    return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]Seckey not open. Certificate and private key can't be read.",
                   ZRTSEC_ERR_SECKEY_OPEN);
  }
  const TSecCertConfig& c = state.Current();
  // Remembered so that the last step can select the caller's zone again after the exports have
  // switched it.
  const uint32_t zone = state.key_zone;
  // Zone 1 opens the TLS container; its signing key and certificate go to the plain TLS files.
  if (const int32_t rc = ZrtSecSwitchKeyZone(1); rc != ZRTSEC_OK) return rc;
  // Errors of the copies are logged by the writers and do not stop the rest.
  (void)WriteDevicePrivateKeyToFile(c.tls_private_key_file, 1);
  (void)WriteDeviceCertificateToFile(c.tls_cert_file, 1);
  // Zone 2 opens the GMTLS container, which holds two pairs: isSign 1 exports the signing pair, 0
  // the encryption pair.
  if (const int32_t rc = ZrtSecSwitchKeyZone(2); rc != ZRTSEC_OK) return rc;
  (void)WriteDevicePrivateKeyToFile(c.tls_sign_private_key_file, 1);
  (void)WriteDeviceCertificateToFile(c.tls_sign_cert_file, 1);
  (void)WriteDevicePrivateKeyToFile(c.tls_enc_private_key_file, 0);
  (void)WriteDeviceCertificateToFile(c.tls_enc_cert_file, 0);
  if (const int32_t rc = SecAuthnSetCertConfig(c.tls_ca_file, c.tls_ca_path, c.tls_crl_path); rc != ZRTSEC_OK) {
    return rc;
  }
  const int32_t rc = ZrtSecSwitchKeyZone(zone);
  SecLog(kSecLogInfo, "Set certificate config OK");
  return rc;
}

int32_t ZrtSecReadCertConfig(TSecCertConfig* config, const char* path) {
  if (config == nullptr) return ZRTSEC_ERR_PARAM;
  if (const int32_t rc = SecIniParseFile(path); rc != ZRTSEC_OK) return rc;
  *config = *GetSecBizServerConfig();
  if (!NamesPwdFile(config->tls_private_key_passwd)) {
    SecLog(kSecLogInfo, "Read Certificate Config OK");
    return ZRTSEC_OK;
  }
  // The name is copied out because the field it stands in is overwritten below.
  const std::string file = SecText(config->tls_private_key_passwd);
  std::string password;
  const int32_t rc = ReadPasswordFile(file, &password);
  // Runs before the result is checked: ReadPasswordFile() leaves the password empty on failure, so
  // the file's name never stays behind as if it were the password.
  SecCopy(config->tls_private_key_passwd, password.c_str());
  OPENSSL_cleanse(password.data(), password.size());
  if (rc != ZRTSEC_OK) return rc;
  SecLog(kSecLogInfo, "Read Certificate Config OK");
  return ZRTSEC_OK;
}

int32_t SetPrivateKeyPassword(const char* password) {
  const TSecCertConfig* settings = GetSecBizServerConfig();
  // Without a password file in the settings there is nothing to update, and that counts as
  // success.
  if (settings == nullptr || !NamesPwdFile(settings->tls_private_key_passwd)) return ZRTSEC_OK;
  const std::string file = SecText(settings->tls_private_key_passwd);
  if (password == nullptr || password[0] == '\0') {
    return SecFail(ZRTSEC_ERR_KEY_PASSWD_GET, "[%07x]SetPrivateKeyPassword: no password given, %s left alone",
                   ZRTSEC_ERR_KEY_PASSWD_GET, file.c_str());
  }
  // Looks at no more than 128 characters, enough to tell 127 (accepted) from anything longer.
  const size_t length = strnlen(password, kPasswordMax + 1);
  if (length > kPasswordMax) {
    return SecFail(ZRTSEC_ERR_KEY_PASSWD_SET, "[%07x]SetPrivateKeyPassword: password too long",
                   ZRTSEC_ERR_KEY_PASSWD_SET);
  }
  uint8_t cipher[kPwdFileMax + 16] = {};
  int32_t cipherLength = sizeof cipher;
  if (const int32_t rc = SecPwdFileCipher(true, reinterpret_cast<const uint8_t*>(password),
                                          static_cast<int32_t>(length), cipher, &cipherLength);
      rc != ZRTSEC_OK) {
    return SecFail(rc, "[%07x]Cipher password fail", rc);
  }
  switch (SecPutFile(file, cipher, static_cast<size_t>(cipherLength), 0600, false)) {
    case SecFileWrite::kOpenFailed:
      return SecFail(ZRTSEC_ERR_KEY_PASSWD_SET, "[%07x]open password file: %s to write fail",
                     ZRTSEC_ERR_KEY_PASSWD_SET, file.c_str());
    case SecFileWrite::kWriteFailed:
      return SecFail(ZRTSEC_ERR_KEY_PASSWD_SET, "[%07x]write password file :%s fail", ZRTSEC_ERR_KEY_PASSWD_SET,
                     file.c_str());
    case SecFileWrite::kOk:
      break;
  }
  // Comes last, so a failed encryption or write leaves the running configuration's password as it
  // was.
  SecCopy(SecState().Current().tls_private_key_passwd, password);
  return ZRTSEC_OK;
}

int32_t WriteDevicePrivateKeyToFile(const char* path, int32_t isSign) {
  if (path == nullptr || path[0] == '\0') return ZRTSEC_OK;
  // One byte more than the export is told about, so the text stays NUL-terminated even at full
  // length.
  char pem[kSecPrivKeyPemMax + 1] = {};
  int32_t length = kSecPrivKeyPemMax;
  struct Wipe {
    char* p;
    ~Wipe() { OPENSSL_cleanse(p, kSecPrivKeyPemMax + 1); }
  } wipe{pem};
  // A role without a key reports success with length 0; no file is written for it.
  if (ExportPrivateKeyFromSeckey(pem, &length, isSign, nullptr) != ZRTSEC_OK || length <= 0) return ZRTSEC_OK;
  // Skipping an identical file keeps its modification time and spares a rewrite at every
  // installation.
  if (FileHolds(path, pem, static_cast<size_t>(length))) return ZRTSEC_OK;
  switch (SecPutFile(path, pem, static_cast<size_t>(length), 0600, false)) {
    case SecFileWrite::kOpenFailed:
      SecLog(kSecLogError, "[%07x]open private key file %s to write fail!", ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, path);
      break;
    case SecFileWrite::kWriteFailed:
      SecLog(kSecLogError, "[%07x]write private key file %s fail!", ZRTSEC_ERR_KEY_FILE_WRITE, path);
      break;
    case SecFileWrite::kOk:
      break;
  }
  // As the installation expects: a failed key copy is logged, not returned.
  return ZRTSEC_OK;
}

int32_t WriteDeviceCertificateToFile(const char* path, int32_t isSign) {
  if (path == nullptr || path[0] == '\0') {
    SecLog(kSecLogInfo, "szCertFile is NULL, ignore WriteDeviceCertificateToFile isSign(%d)", isSign);
    return ZRTSEC_OK;
  }
  std::string pem(kCertPemMax, '\0');
  int32_t length = kCertPemMax;
  if (ZrtSecExportDeviceCertificate(pem.data(), &length, isSign) != ZRTSEC_OK || length <= 0) return ZRTSEC_OK;
  // Cuts the buffer to the real text, since the comparison and the write both take their length
  // from size().
  pem.resize(static_cast<size_t>(length));
  if (FileHolds(path, pem.data(), pem.size())) {
    SecLog(kSecLogInfo, "certificate file (%s) is not modified, ignore WriteDeviceCertificateToFile isSign(%d)", path,
           isSign);
    return ZRTSEC_OK;
  }
  // A certificate is public, so it is readable by all, unlike the key file's 0600. Failures are
  // returned here, but ZrtSecSetCertConfig() goes on regardless.
  switch (SecPutFile(path, pem.data(), pem.size(), 0644, false)) {
    case SecFileWrite::kOpenFailed:
      return SecFail(ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, "[%07x]open certificate file %s to write fail!",
                     ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, path);
    case SecFileWrite::kWriteFailed:
      return SecFail(ZRTSEC_ERR_CERT_FILE_WRITE, "[%07x]write certificate file %s fail!", ZRTSEC_ERR_CERT_FILE_WRITE,
                     path);
    case SecFileWrite::kOk:
      break;
  }
  return ZRTSEC_OK;
}
