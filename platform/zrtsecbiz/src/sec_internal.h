#pragma once
// What the sources of the security library share: the process-wide state,
// the log functions, the secure-key engines and small file helpers. Not
// for users of the library (zrtsecbiz/zrtsecbiz.h is).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zrtsecbiz/zrtsecbiz.h"

typedef struct x509_st X509;
typedef struct engine_st ENGINE;

namespace zrtsec_internal {

// ---- logging -----------------------------------------------------------------------

// Sink levels.
inline constexpr int32_t kSecLogError = 40000;
inline constexpr int32_t kSecLogWarn = 30000;
inline constexpr int32_t kSecLogInfo = 20000;
inline constexpr int32_t kSecLogDebug = 10000;

// Formats into 4096 bytes (cut) and hands the line to the sink; nothing
// without a sink. Error lines of the library begin with the code:
// SecLogCode(code, "[%07x]Something, reason: %s", code, SecSslReason()).
void SecLog(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// An error line; returns code, so a failure reads
//   return SecFail(ZRTSEC_ERR_X, "[%07x]Something fail, reason: %s", ZRTSEC_ERR_X, SecSslReason());
int32_t SecFail(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The TLS library's text of its most recent error ("" when none); the
// queue is left as it is.
const char* SecSslReason();
// True when a sink is set (tests).
bool SecLogHasSink();

// ---- the secure-key engines --------------------------------------------------------

// The records handed to an engine's commands (32-bit integers in host order,
// NUL-terminated texts).
struct TSecNameList {          // ENUM_DEV, ENUM_APP
  int32_t length;              // 252 on input
  char names[252];             // NUL-separated, ended by an empty name
};
struct TSecAppCreate {         // CREATE_APP
  char name[64];
  char admin_pin[64];
  int32_t admin_retry;         // 8
  char user_pin[64];
  int32_t user_retry;          // 8
  int32_t rights;              // 0x10
};
struct TSecTransfer {          // IMPORT_*, EXPORT_*: a length, then the data
  int32_t length;              // imports: the data's length; exports: capacity in, size out
  uint8_t data[8192];
};
inline constexpr int32_t kSecPrivKeyPemMax = 2048;  // EXPORT_PRIVKEY_PEM capacity
#pragma pack(push, 1)
struct TSecDevInfo {           // GET_DEVINFO: DEVINFO of GM/T 0016 (294 bytes)
  uint8_t head[162];
  char serial[32];             // offset 162
  uint8_t tail[100];
};
#pragma pack(pop)
static_assert(sizeof(TSecDevInfo) == 294);

// An engine as the library uses it, reached by id ("qvseckey", "qvsecdev"):
// named commands with a number and a record, a non-zero result being success
// (exactly 1 for EXPORT_PRIVKEY_PEM and the private-key imports). The library
// holds the engines it loaded (SecLoadEngine), every one an engine of the TLS
// library's engine interface; its in-process implementations (the software
// token, the secure device, a test's) implement this too, behind engines of
// the TLS library that call them.
class SecEngine {
 public:
  virtual ~SecEngine() = default;
  virtual const char* Id() const = 0;
  // ENGINE_init; false when the engine cannot start.
  virtual bool Init() = 0;
  virtual void Finish() = 0;
  // A named command ("SET_DRIVER", "OPEN_DEVICE", ...): text arguments in
  // `text` (null when none), numbers in `number`, records in `record`.
  virtual int Command(const char* name, long number, const char* text, void* record) = 0;
  // The key-type id behind a key method name ("ZRT_RSA_AMETH",
  // "ZRT_SM2_AMETH"); 0 when the engine has none.
  virtual int KeyMethodId(const char* name) const = 0;
  // Generates a key pair of that type id inside the open container (the
  // sign pair); a new reference to it, or null.
  virtual EVP_PKEY* GenerateKey(int typeId) = 0;
  // The open container's sign private key (a new reference), or null.
  virtual EVP_PKEY* CurrentPrivateKey() = 0;
  // The last failure's text, for "reason: %s".
  virtual const char* LastError() const = 0;
};

// The in-process implementation behind the TLS library's engine of that id
// ("qvseckey", "qvsecdev"); tests replace it (null restores the built-in one).
void SecRegisterEngine(const char* id, std::unique_ptr<SecEngine> engine);
// Tests: takes every engine of our ids out of the TLS library's list (and
// out of its method tables), as before the first load.
void SecRemoveEnginesForTests();

// The strong random source: the TLS library's own (RAND_priv_bytes), or the
// random method of the engine bound to it (1 on success; 0 when the engine
// has no random method; null unbinds).
int32_t SecRandStrongSetEngine(ENGINE* engine);
bool SecStrongRandBytes(uint8_t* out, size_t length);

// ---- library state -------------------------------------------------------------------

struct TSecKeySettings {
  char device_name[64];
  char app_name[64];
  char admin_pin[64];
  char user_pin[64];
  char tls_container[64];    // zone 1: "CNT_TLS"
  char gmtls_container[64];  // zone 2: "CNT_GMTLS"
  char app1_name[64];        // "ZRTSECBIZ"
  char app1_admin_pin[64];
  char app1_user_pin[64];
  char app2_name[64];        // "ZRTSECWEB"
  char app2_admin_pin[64];
  char app2_user_pin[64];
};

struct TSecState {
  void* log_context = nullptr;
  PfZrtSecLogSink log_sink = nullptr;
  TSecDeploymentSettings deployment{};
  bool key_settings_built = false;
  TSecKeySettings key_settings{};
  SecEngine* key_engine = nullptr;     // "qvseckey" once loaded
  SecEngine* device_engine = nullptr;  // "qvsecdev" once loaded
  ENGINE* strong_rand_engine = nullptr;  // bound to the strong random source (a functional reference)
  bool key_open = false;
  bool device_open = false;
  bool seckey_mode = false;
  uint32_t key_zone = 1;
  int32_t app_type = 1;
  TSecCertConfig configs[2]{};  // one per application type
  std::string default_driver = "ccore";
  TSecCertConfig& Current() { return configs[app_type == 2 ? 1 : 0]; }
};

// The one state of the process.
TSecState& SecState();
// Builds TSecKeySettings once (from the deployment's settings).
void SecBuildKeySettings();
// Tests: finishes the loaded engines, restores the built-in ones and puts
// the state back to its start (no sink, file mode, zone 1, type 1).
void SecResetStateForTests();

// Loads an engine by id (LoadEngine): "qvseckey" also enters secure-key mode.
// The engine the TLS library knows by that id, or else the one of the shared
// object that the dynamic engine loads with the id as SO_PATH (a file name,
// looked up as lib<id>.so on the library path, or a path), or else our
// in-process engine of that id.
int32_t SecLoadEngine(const char* id, SecEngine** out);
// Releases it (UnloadEngine); *engine becomes null.
int32_t SecUnloadEngine(SecEngine** engine);

// ---- helpers shared by the sources ---------------------------------------------------

// Copies a text into a fixed field, cut to size - 1 and NUL-terminated.
void SecCopy(char* field, size_t size, const char* text);
template <size_t N>
void SecCopy(char (&field)[N], const char* text) {
  SecCopy(field, N, text);
}
// A field's text (up to its NUL or its end).
template <size_t N>
std::string SecText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}
// Reads at most `max` bytes of a file; false when it cannot be opened.
bool SecReadFile(const std::string& path, std::string* out, size_t max = 1u << 20);
// Writes a file whole with mode 0600 (created or truncated); false on failure.
enum class SecFileWrite { kOk, kOpenFailed, kWriteFailed };
// Writes a file whole with `mode` (created or truncated; an existing file
// gets the mode too when it is 0600). With `atomic` the data goes to a file
// beside it first, renamed over it once complete, so the old content stays
// until the new one is whole (a failed rename is a write failure); that
// file ("<path>.tmp") is created exclusively and never through a link.
SecFileWrite SecPutFile(const std::string& path, const void* data, size_t length, unsigned mode, bool atomic);
bool SecWriteFile(const std::string& path, const void* data, size_t length, bool privateMode = true);
// Writes next to `path` and renames over it: the old content stays until
// the new one is complete. 0600.
bool SecWriteFileAtomic(const std::string& path, const void* data, size_t length);
// Upper-case hexadecimal of bytes ("%02X" each).
std::string SecHex(const uint8_t* bytes, size_t length);

// The password of the current configuration's private key (the field's
// text: the ".pwd" file has been read into it by the configuration).
std::string SecKeyPassword();
// Reads the certificate data in any accepted format (PreprocessCertificate).
int32_t PreprocessCertificate(const uint8_t* data, int32_t length, X509** cert, int32_t* format);
int32_t PreprocessCertWithKey(const uint8_t* data, int32_t length, const char* password, X509** cert,
                              int32_t* format, EVP_PKEY** key);
// Sign consistency: signs 32 random bytes with `priv` and verifies with `pub`.
int32_t SignRandVerify(EVP_PKEY* priv, EVP_PKEY* pub, int32_t* ok);
// The password-file cipher (AES-256-ECB, PKCS#7) under the deployment's key.
int32_t SecPwdFileCipher(bool encrypt, const uint8_t* in, int32_t inLength, uint8_t* out, int32_t* outLength);

// Forgets the settings list and the settings configuration, so that the
// next GetSecBizServerConfig builds it again (tests).
void SecSettingsResetForTests();

}  // namespace zrtsec_internal
