// The library's process-wide core: start and stop, version and error texts,
// the secure-key and secure-device engines, key zones, application types,
// the raw transfers with the secure key and the symmetric cipher.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "sec_internal.h"
#include "sec_ssl.h"

using namespace zrtsec_internal;

namespace {

// Drives a secure key and a secure device through loadable engines, and adds library start-up and
// a symmetric cipher layer. The key and device calls share the state object from SecState():
// engine pointers, open flags, key zone, application type, and the names and PINs filled in by
// SecBuildKeySettings(). Commands go to the engine, and its last error text becomes the logged
// reason of a failure. ZrtSecBizInit() comes first, as it installs the log sink; in secure-key
// mode the key must be opened or initialised before zones can be switched, and ZrtSecBizFinish()
// closes each before unloading its engine.
constexpr const char kSecVersion[] = "version: libzrtsecbiz v2.1.0-alpha+r4874+20210527101021";
constexpr const char kSecKeyEngineId[] = "qvseckey";
constexpr const char kSecDeviceEngineId[] = "qvsecdev";
constexpr const char kSoftKeyDriver[] = "zrtsecsoftskf";
constexpr const char kSoftKeyDefaultDir[] = "/opt/data/certfile/softkey";
constexpr const char kAppNamePrefix[] = "ZRTSEC";
constexpr const char* kKeyDrivers[] = {"ccore", "zrtskfclient", kSoftKeyDriver};
// The capacity of a transfer record's data array. The imports test against it before copying in,
// and the certificate export passes it to the engine as the room available.
constexpr int32_t kSecCertTransferMax = static_cast<int32_t>(sizeof(TSecTransfer::data));
constexpr size_t kAuthnLogLineMax = 4096;

// The engine's text of its last failure, for "reason: %s".
const char* EngineReason(const SecEngine* engine) {
  // Null becomes an empty string here and below because callers hand the result straight to a
  // "%s".
  if (engine == nullptr) return "";
  const char* text = engine->LastError();
  return text != nullptr ? text : "";
}

// Sends a command to the secure-key engine; true on a non-zero result.
bool KeyCommand(const char* name, long number, const char* text, void* record = nullptr) {
  SecEngine* engine = SecState().key_engine;
  // A missing engine looks the same as a refused command, so callers that have not tested the
  // pointer still get a plain failure.
  return engine != nullptr && engine->Command(name, number, text, record) != 0;
}

// The names of a name list (NUL-separated, ended by an empty name), read
// within the record.
std::vector<std::string> EngineListNames(const TSecNameList& list) {
  std::vector<std::string> names;
  size_t pos = 0;
  // For "A\0BC\0\0" pos goes 0, 2, 5: the names are "A" and "BC", and the NUL at 5 ends the list.
  while (pos < sizeof list.names && list.names[pos] != '\0') {
    const size_t end = strnlen(list.names + pos, sizeof list.names - pos);
    names.emplace_back(list.names + pos, end);
    // Steps over the name and its NUL. A name that fills the record to its end puts pos beyond it,
    // which ends the loop without reading further.
    pos += end + 1;
  }
  return names;
}

// The peer-verification functions' messages, formatted and handed to our sink.
void SecAuthnLogSink(int32_t level, const char* format, va_list args) {
  if (!SecLogHasSink()) return;
  char line[kAuthnLogLineMax];
  // Longer messages are cut to 4095 characters and a NUL.
  std::vsnprintf(line, sizeof line, format, args);
  // Goes through "%s" so that a percent sign in the finished text is not taken for a format again.
  SecLog(level, "%s", line);
}

bool IsKnownDriver(const char* driver) {
  if (driver == nullptr) return false;
  for (const char* known : kKeyDrivers) {
    if (std::strcmp(driver, known) == 0) return true;
  }
  return false;
}

// Loads "qvseckey" when it is not loaded yet.
int32_t EnsureKeyEngine() {
  TSecState& state = SecState();
  if (state.key_engine != nullptr) {
    // An engine loaded earlier is reused, and secure-key mode is switched on for it.
    state.seckey_mode = true;
    return ZRTSEC_OK;
  }
  return SecLoadEngine(kSecKeyEngineId, &state.key_engine);
}

// ---- device search (CheckSecureKeyIsQss) --------------------------------------------

int32_t FindSecureKeyDevice() {
  // Opens the devices in the order the engine lists them and stops at the first that has an
  // application with the known prefix. That device is not closed again, so it is the last one
  // opened when ZrtSecOpenSecureKeyEx() goes on to OPEN_APP.
  TSecNameList devices{};
  devices.length = sizeof devices.names;
  if (!KeyCommand("ENUM_DEV", 0, nullptr, &devices)) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENUM, "[%07x]ENGINE_ctrl_cmd_string:ENUM_DEV failed, reason: %s",
                   ZRTSEC_ERR_SECKEY_ENUM, EngineReason(SecState().key_engine));
  }
  for (const std::string& device : EngineListNames(devices)) {
    // One device that does not open ends the whole search; the ones after it are not tried.
    if (!KeyCommand("OPEN_DEVICE", 0, device.c_str())) {
      return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]ENGINE_ctrl_cmd_string:OPEN_DEVICE failed, reason: %s",
                     ZRTSEC_ERR_SECKEY_OPEN, EngineReason(SecState().key_engine));
    }
    TSecNameList apps{};
    apps.length = sizeof apps.names;
    if (!KeyCommand("ENUM_APP", 0, nullptr, &apps)) {
      return SecFail(ZRTSEC_ERR_SECKEY_ENUM, "[%07x]ENGINE_ctrl_cmd_string:ENUM_APP failed, reason: %s",
                     ZRTSEC_ERR_SECKEY_ENUM, EngineReason(SecState().key_engine));
    }
    for (const std::string& app : EngineListNames(apps)) {
      // Compares the first 6 characters, so "ZRTSECBIZ" and "ZRTSECWEB" both match. Whether the
      // current application is the one present only shows later, at OPEN_APP.
      if (app.compare(0, sizeof kAppNamePrefix - 1, kAppNamePrefix) == 0) return ZRTSEC_OK;
    }
  }
  return SecFail(ZRTSEC_ERR_NO_SECKEY, "[%07x]CheckSecureKeyIsQss: no suitable security key found",
                 ZRTSEC_ERR_NO_SECKEY);
}

// ---- cipher -------------------------------------------------------------------------

struct SecCipherCodes {
  // For calls refused before OpenSSL is used: null pointers, an unsupported key length or mode, a
  // wrong input length, a missing IV or too little room.
  int32_t bad_argument;
  // For failures in OpenSSL itself: the cipher is not available, or an operation fails, such as
  // bad padding on decryption.
  int32_t failed;
};
constexpr SecCipherCodes kSm4Codes{ZRTSEC_ERR_SM4_PARAM, ZRTSEC_ERR_SM4_OP};
constexpr SecCipherCodes kAesCodes{ZRTSEC_ERR_AES_PARAM, ZRTSEC_ERR_AES_OP};

// The cipher name of an algorithm, key length and mode; null when none.
const char* SecCipherName(uint32_t algorithm, int32_t keyLength, int32_t mode) {
  struct Row {
    uint32_t algorithm;
    int32_t key_length;
    int32_t mode;
    const char* name;
  };
  // This table is also the list of what is supported: SM4 takes 16-byte keys in modes 1 (ECB) and
  // 2 (CBC), while AES takes 16, 24 or 32 bytes and mode 3 (CFB1) as well. A combination without a
  // row, such as SM4 in mode 3, is a bad argument.
  static constexpr Row kCiphers[] = {
      {kZrtSecAlgSm4, 16, 1, "SM4-ECB"},      {kZrtSecAlgSm4, 16, 2, "SM4-CBC"},
      {kZrtSecAlgAes, 16, 1, "AES-128-ECB"},  {kZrtSecAlgAes, 16, 2, "AES-128-CBC"},
      {kZrtSecAlgAes, 16, 3, "AES-128-CFB1"}, {kZrtSecAlgAes, 24, 1, "AES-192-ECB"},
      {kZrtSecAlgAes, 24, 2, "AES-192-CBC"},  {kZrtSecAlgAes, 24, 3, "AES-192-CFB1"},
      {kZrtSecAlgAes, 32, 1, "AES-256-ECB"},  {kZrtSecAlgAes, 32, 2, "AES-256-CBC"},
      {kZrtSecAlgAes, 32, 3, "AES-256-CFB1"},
  };
  for (const Row& row : kCiphers) {
    if (row.algorithm == algorithm && row.key_length == keyLength && row.mode == mode) return row.name;
  }
  return nullptr;
}

int32_t RunSecCipher(const SecCipherCodes& codes, uint32_t algorithm, const uint8_t* key, int32_t keyLength,
                  int32_t mode, const uint8_t* iv, int32_t encrypt, int32_t padding, const uint8_t* input,
                  int32_t inputLength, uint8_t* output, int32_t* outLength) {
  // Input may be null only when its length is 0.
  if (outLength == nullptr || inputLength < 0 || (input == nullptr && inputLength > 0) || key == nullptr) {
    return codes.bad_argument;
  }
  const char* name = SecCipherName(algorithm, keyLength, mode);
  if (name == nullptr) return codes.bad_argument;
  // CFB1 works as a stream, so its input need not be whole blocks.
  const bool stream = algorithm == kZrtSecAlgAes && mode == 3;
  // Block modes without padding take multiples of 16 only. A padded decryption of, say, 20 bytes
  // passes this test and fails in EVP_CipherFinal_ex instead, with the other error code.
  if (inputLength % 16 != 0 && padding == 0 && !stream) return codes.bad_argument;
  if (mode != 1 && iv == nullptr) return codes.bad_argument;
  // Padding adds 1 to 16 bytes, so 20 bytes need 20 / 16 * 16 + 16 = 32, and 16 bytes need 32 as
  // well. Padded CFB1 is asked for the same room although it writes only as many bytes as it
  // reads. For decryption the input length is an upper bound.
  const int32_t needed = (encrypt != 0 && padding != 0) ? inputLength / 16 * 16 + 16 : inputLength;
  // A null output is a size query: the caller learns the room to provide and calls again. For a
  // padded decryption the final length will be smaller than this answer.
  if (output == nullptr) {
    *outLength = needed;
    return ZRTSEC_OK;
  }
  if (*outLength < needed) return codes.bad_argument;

  const EVP_CIPHER* cipher = EVP_get_cipherbyname(name);
  // Owned, so the context with its key schedule is freed on every return below.
  SecOwned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
  if (cipher == nullptr || ctx == nullptr) return codes.failed;
  int update = 0;
  int final = 0;
  // The padding is set after the init because choosing a cipher resets the context's flags. On
  // padded decryption the update holds back the last block, and the final call checks its padding
  // and writes the rest behind the first `update` bytes.
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, mode != 1 ? iv : nullptr, encrypt != 0 ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), padding != 0 ? 1 : 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), output, &update, input, inputLength) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), output + update, &final) != 1) {
    return codes.failed;
  }
  *outLength = update + final;
  return ZRTSEC_OK;
}

}  // namespace

// ---- settings and state ---------------------------------------------------------------

namespace zrtsec_internal {

void SecBuildKeySettings() {
  TSecState& state = SecState();
  // Makes the call cheap to repeat, so the entry points that need the settings simply call it
  // first. Changed deployment settings take effect only after the flag is cleared.
  if (state.key_settings_built) return;
  TSecKeySettings& k = state.key_settings;
  const TSecDeploymentSettings& d = state.deployment;
  // Clears every field first, so nothing of an earlier build, such as an old PIN, can remain.
  k = TSecKeySettings{};
  SecCopy(k.tls_container, "CNT_TLS");
  SecCopy(k.gmtls_container, "CNT_GMTLS");
  SecCopy(k.app1_name, "ZRTSECBIZ");
  SecCopy(k.app1_admin_pin, SecText(d.admin_pin).c_str());
  SecCopy(k.app1_user_pin, SecText(d.user_pin).c_str());
  SecCopy(k.app2_name, "ZRTSECWEB");
  SecCopy(k.app2_admin_pin, SecText(d.admin_pin).c_str());
  SecCopy(k.app2_user_pin, SecText(d.user_pin).c_str());
  // The app1 and app2 fields are the sources; app_name, admin_pin and user_pin are the copies the
  // key commands use. Choosing by app_type keeps the current application across a rebuild.
  const bool second = state.app_type == 2;
  SecCopy(k.app_name, second ? k.app2_name : k.app1_name);
  SecCopy(k.admin_pin, second ? k.app2_admin_pin : k.app1_admin_pin);
  SecCopy(k.user_pin, second ? k.app2_user_pin : k.app1_user_pin);
  state.key_settings_built = true;
}

}  // namespace zrtsec_internal

// ---- start, stop, diagnostics -------------------------------------------------------------

void ZrtSecSetDeploymentSettings(const TSecDeploymentSettings* settings) {
  TSecState& state = SecState();
  if (settings != nullptr) {
    state.deployment = *settings;
  } else {
    // Null puts the default settings back.
    state.deployment = TSecDeploymentSettings{};
  }
  // Without this the build below would return at once and the former PINs would stay in use.
  state.key_settings_built = false;
  SecBuildKeySettings();
}

int32_t ZrtSecBizInit(void* context, PfZrtSecLogSink sink) {
  TSecState& state = SecState();
  // The sink is stored before anything can fail, so that the messages of the steps below reach it.
  state.log_context = context;
  state.log_sink = sink;
  SecBuildKeySettings();

  uint64_t flags = OPENSSL_INIT_LOAD_CONFIG;
#ifdef OPENSSL_INIT_ENGINE_ALL_BUILTIN
  // Registers OpenSSL's built-in engines; the flag is missing in builds without engine support,
  // hence the #ifdef.
  flags |= OPENSSL_INIT_ENGINE_ALL_BUILTIN;
#endif
  if (OPENSSL_init_crypto(flags, nullptr) != 1) {
    return SecFail(ZRTSEC_ERR_SSL_INIT, "[%07x]OPENSSL_init_crypto, reason: %s", ZRTSEC_ERR_SSL_INIT,
                   SecSslReason());
  }
  (void)SecAuthnSetLogCallback(&SecAuthnLogSink);

  unsigned char seed[32] = {};
  const int drawn = RAND_bytes(seed, sizeof seed);
  // A failed draw is logged but does not stop the start.
  if (drawn != 1) SecLog(kSecLogWarn, "ZrtSecBizLib RAND_bytes faild, %d", drawn);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // Hashes the drawn bytes with SM3 and mixes the 32-byte digest back into OpenSSL's random pool.
  if (EVP_Digest(seed, sizeof seed, digest, &digestLength, EVP_sm3(), nullptr) == 1) {
    RAND_seed(digest, static_cast<int>(digestLength));
  }
  // Both arrays relate to the random pool's content, so neither is left on the stack.
  OPENSSL_cleanse(seed, sizeof seed);
  OPENSSL_cleanse(digest, sizeof digest);
  SecLog(kSecLogDebug, "ZrtSecBizLib RAND_seed OK");
  SecLog(kSecLogInfo, "ZrtSecBizLib start OK, %s", kSecVersion);
  return ZRTSEC_OK;
}

int32_t ZrtSecBizTerminalInit() { return ZrtSecBizInit(nullptr, nullptr); }

int32_t ZrtSecBizFinish() {
  TSecState& state = SecState();
  int32_t result = ZRTSEC_OK;
  if (state.key_engine != nullptr) {
    // The close must come before the unload because CLOSE_DEVICE is sent through the engine. A
    // failed close is remembered but does not keep the engine loaded.
    const int32_t closed = ZrtSecCloseSecureKey();
    const int32_t released = SecUnloadEngine(&state.key_engine);
    // When both steps fail, the unload's code is the one reported.
    result = released != ZRTSEC_OK ? released : closed;
  }
  if (state.device_engine != nullptr) {
    const int32_t closed = ZrtSecCloseSecureDevice();
    const int32_t released = SecUnloadEngine(&state.device_engine);
    const int32_t step = released != ZRTSEC_OK ? released : closed;
    // A failure of the device replaces the key's result, while success leaves an earlier key
    // failure in place.
    if (step != ZRTSEC_OK) result = step;
  }
  SecLog(kSecLogInfo, "ZrtSecBizLib finish");
  return result;
}

const char* ZrtSecBizGetVersion() { return kSecVersion; }

void ZrtSecBizPrintVersion() { std::printf("%s\n", kSecVersion); }

const char* ZrtSecBizGetErrorText(int32_t code) {
  static constexpr const char kUndefined[] = "错误码未定义.";
  // Codes from 0x200 above the base up to SEC_AUTHN_CRL_BUFFER belong to the peer-verification
  // functions, which keep their own texts.
  if (code >= kZrtSecErrorBase + 0x200 && code <= SEC_AUTHN_CRL_BUFFER) {
    return SecAuthnGetErrorText(code);
  }
  switch (code) {
// The error list expands this once per entry, so a new entry gets its text here without further
// edits. Two entries with the same value would be duplicate case labels and not compile.
#define ZRTSEC_ERROR_TEXT(name, number, text) \
  case name:                                  \
    return text;
    ZRTSEC_LIB_ERRORS(ZRTSEC_ERROR_TEXT)
#undef ZRTSEC_ERROR_TEXT
    default:
      return kUndefined;
  }
}

// ---- secure key and device -----------------------------------------------------------------

void ZrtSecSetDefaultKeyDriver(const char* driver) {
  // Null or an empty name goes back to "ccore". The name is not checked here; an unknown one is
  // refused when the key is opened.
  SecState().default_driver = (driver != nullptr && driver[0] != '\0') ? driver : "ccore";
}

int32_t ZrtSecOpenSecureKey() {
  const std::string driver = SecState().default_driver;
  return ZrtSecOpenSecureKeyEx(driver.c_str(), nullptr);
}

int32_t ZrtSecOpenSecureKeyEx(const char* driver, const char* param) {
  TSecState& state = SecState();
  // An open key is left as it is, whatever driver or parameter is given; a change of either needs
  // a close first.
  if (state.key_open) return ZRTSEC_OK;
  if (!IsKnownDriver(driver)) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecOpenSecureKeyEx: invalid param, only support ccore or quorvan-net",
                   ZRTSEC_ERR_PARAM);
  }
  SecBuildKeySettings();
  std::string parameter = param != nullptr ? param : "";
  // Only a null parameter gets the default directory. An empty string from the caller is passed on
  // as it is.
  if (param == nullptr && std::strcmp(driver, kSoftKeyDriver) == 0) {
    // The software token's directory: the deployment's, else the built-in one.
    const std::string dir = SecText(state.deployment.softkey_dir);
    parameter = dir.empty() ? kSoftKeyDefaultDir : dir;
  }
  if (const int32_t rc = EnsureKeyEngine(); rc != ZRTSEC_OK) return rc;
  const TSecKeySettings& k = state.key_settings;
  // Stops before any command is sent, so VERIFY_PIN is not tried with an empty PIN.
  if (k.user_pin[0] == '\0') {
    return SecFail(ZRTSEC_ERR_PIN_VERIFY, "[%07x]ZrtSecOpenSecureKeyEx: user PIN not set, secure key stays closed",
                   ZRTSEC_ERR_PIN_VERIFY);
  }
  // The driver and its parameter go first because the device search below already asks the engine
  // for its devices.
  if (!KeyCommand("SET_DRIVER", 0, driver)) {
    return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]ENGINE_ctrl_cmd_string:SET_DRIVER failed, reason: %s",
                   ZRTSEC_ERR_SECKEY_OPEN, EngineReason(state.key_engine));
  }
  if (!KeyCommand("SET_DRIVER_PARAM", 0, parameter.c_str())) {
    return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]ENGINE_ctrl_cmd_string:SET_DRIVER_PARAM failed, reason: %s",
                   ZRTSEC_ERR_SECKEY_OPEN, EngineReason(state.key_engine));
  }
  if (const int32_t rc = FindSecureKeyDevice(); rc != ZRTSEC_OK) {
    return SecFail(rc, "[%07x]CheckSecureKeyIsQss failed", rc);
  }
  struct Step {
    const char* command;
    const char* argument;
    const char* failure;
  };
  // The order is fixed: the application must be open before its PIN can be verified, and the
  // containers are opened after the PIN. The table is walked until the first failure.
  const Step steps[] = {
      {"OPEN_APP", k.app_name, "[%07x]ENGINE_ctrl_cmd_string:OPEN_APP, reason: %s"},
      {"VERIFY_PIN", k.user_pin, "[%07x]ENGINE_ctrl_cmd_string:VERIFY_PIN, reason: %s"},
      {"OPEN_CONTAINER", k.tls_container, "[%07x]ENGINE_ctrl_cmd_string:OPEN_CONTAINER, reason: %s"},
      {"OPEN_CONTAINER", k.gmtls_container, "[%07x]ENGINE_ctrl_cmd_string:OPEN_CONTAINER, reason: %s"},
  };
  for (const Step& step : steps) {
    if (!KeyCommand(step.command, 0, step.argument)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      // The format comes from the table, out of the compiler's sight, so each failure text must
      // take the code as an unsigned number and then one string.
      return SecFail(ZRTSEC_ERR_KEY_STORAGE_OPEN, step.failure, ZRTSEC_ERR_KEY_STORAGE_OPEN,
                     EngineReason(state.key_engine));
#pragma GCC diagnostic pop
    }
  }
  // Set only after every step has passed; an open that failed half way can be tried again, since
  // the check at the top does not take it for done.
  state.key_open = true;
  SecLog(kSecLogInfo, "Secure Key opened OK");
  return ZRTSEC_OK;
}

// Sets up the current application on the key: device authentication, deletion if asked for,
// creation, the two containers and, if asked for, a file. A step that fails ends the call, and
// what the earlier steps did on the key stays done.
int32_t ZrtSecInitSecureKey(const char* authKey, int32_t deleteAppFirst, int32_t createKeyFile) {
  TSecState& state = SecState();
  SecBuildKeySettings();
  if (const int32_t rc = EnsureKeyEngine(); rc != ZRTSEC_OK) return rc;
  const TSecKeySettings& k = state.key_settings;
  // Both PINs are needed because they become part of the new application. The test precedes every
  // device command, so a missing PIN leaves the key's content alone.
  if (k.user_pin[0] == '\0' || k.admin_pin[0] == '\0') {
    return SecFail(ZRTSEC_ERR_PIN_VERIFY, "[%07x]ZrtSecInitSecureKey: PIN not set, secure key stays closed",
                   ZRTSEC_ERR_PIN_VERIFY);
  }
  if (!KeyCommand("OPEN_DEVICE", 0, k.device_name)) {
    return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]ENGINE_ctrl_cmd_string:OPEN_DEVICE, reason: %s",
                   ZRTSEC_ERR_SECKEY_OPEN, EngineReason(state.key_engine));
  }
  if (!KeyCommand("AUTH_DEVICE", 0, authKey != nullptr ? authKey : "")) {
    return SecFail(ZRTSEC_ERR_KEY_AUTH, "[%07x]ENGINE_ctrl_cmd_string:AUTH_DEVICE, reason: %s", ZRTSEC_ERR_KEY_AUTH,
                   EngineReason(state.key_engine));
  }
  constexpr int32_t kFail = ZRTSEC_ERR_KEY_STORAGE_CREATE;
  // When the deletion is asked for, its failure ends the call before anything is created.
  if (deleteAppFirst != 0 && !KeyCommand("DELETE_APP", 0, k.app_name)) {
    return SecFail(kFail, "[%07x]ENGINE_ctrl_cmd_string:DELETE_APP:%s, reason: %s", kFail, k.app_name,
                   EngineReason(state.key_engine));
  }
  TSecAppCreate create{};
  SecCopy(create.name, k.app_name);
  SecCopy(create.admin_pin, k.admin_pin);
  create.admin_retry = 8;
  SecCopy(create.user_pin, k.user_pin);
  create.user_retry = 8;
  create.rights = 0x10;
  const bool created = KeyCommand("CREATE_APP", 0, nullptr, &create);
  // The record holds both PINs in clear. It is wiped before the result is looked at, so the
  // failure path leaves no copy either.
  OPENSSL_cleanse(&create, sizeof create);
  if (!created) {
    return SecFail(kFail, "[%07x]ENGINE_ctrl_cmd_string:CREATE_APP:%s, reason: %s", kFail, k.app_name,
                   EngineReason(state.key_engine));
  }
  // These are the containers that ZrtSecSwitchKeyZone() selects as zones 1 and 2.
  for (const char* container : {k.tls_container, k.gmtls_container}) {
    if (!KeyCommand("CREATE_CNT", 0, container)) {
      return SecFail(kFail, "[%07x]ENGINE_ctrl_cmd_string:CREATE_CONTAINER:%s, reason: %s", kFail, container,
                     EngineReason(state.key_engine));
    }
  }
  if (createKeyFile != 0) {
    // The file is named after the TLS container, here "CNT_TLS.key".
    const std::string file = SecText(k.tls_container) + ".key";
    if (!KeyCommand("CREATE_FILE", 0, file.c_str())) {
      return SecFail(kFail, "[%07x]ENGINE_ctrl_cmd_string:CREATE_FILE: %s, reason: %s", kFail, file.c_str(),
                     EngineReason(state.key_engine));
    }
  }
  // The key counts as open from here on, and a following ZrtSecOpenSecureKeyEx() returns at once.
  state.key_open = true;
  SecLog(kSecLogInfo, "Secure Key init OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecCloseSecureKey() {
  TSecState& state = SecState();
  // Closing a key that is not open is a success, so ZrtSecBizFinish() can call this without
  // checking.
  if (!state.key_open || state.key_engine == nullptr) return ZRTSEC_OK;
  if (!KeyCommand("CLOSE_DEVICE", 0, state.key_settings.device_name)) {
    return SecFail(ZRTSEC_ERR_SECKEY_CLOSE, "[%07x]ENGINE_ctrl_cmd_string(CLOSE_DEVICE,SecKey), reason: %s",
                   ZRTSEC_ERR_SECKEY_CLOSE, EngineReason(state.key_engine));
  }
  // Cleared only after the command succeeded; after a failed close the key still counts as open
  // and the close can be repeated.
  state.key_open = false;
  SecLog(kSecLogInfo, "Secure Key closed OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecOpenSecureDevice() {
  TSecState& state = SecState();
  if (state.device_open) return ZRTSEC_OK;
  // The engine stays loaded when OPEN_DEVICE fails, so the next attempt only repeats the command.
  if (state.device_engine == nullptr) {
    if (const int32_t rc = SecLoadEngine(kSecDeviceEngineId, &state.device_engine); rc != ZRTSEC_OK) return rc;
  }
  if (state.device_engine->Command("OPEN_DEVICE", 0, "", nullptr) == 0) {
    return SecFail(ZRTSEC_ERR_SECDEV_OPEN, "[%07x]ENGINE_ctrl_cmd_string:OPEN_DEVICE SecDevice, reason: %s",
                   ZRTSEC_ERR_SECDEV_OPEN, EngineReason(state.device_engine));
  }
  state.device_open = true;
  SecLog(kSecLogInfo, "Secure Device opened OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecCloseSecureDevice() {
  TSecState& state = SecState();
  // As with the secure key, closing what is not open succeeds and sends no command.
  if (!state.device_open || state.device_engine == nullptr) return ZRTSEC_OK;
  if (state.device_engine->Command("CLOSE_DEVICE", 0, "", nullptr) == 0) {
    return SecFail(ZRTSEC_ERR_SECDEV_CLOSE, "[%07x]ENGINE_ctrl_cmd_string(CLOSE_DEVICE,SecDevice), reason: %s",
                   ZRTSEC_ERR_SECDEV_CLOSE, EngineReason(state.device_engine));
  }
  state.device_open = false;
  SecLog(kSecLogInfo, "Secure Device closed OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecSwitchKeyZone(uint32_t zone) {
  TSecState& state = SecState();
  // File mode has no container to open, so the zone is only range-checked (0 to 2) and stored. The
  // type is unsigned, so a negative value passed in turns into a large one and is refused as well.
  if (!state.seckey_mode) {
    if (zone > 2) {
      return SecFail(ZRTSEC_ERR_KEY_ZONE, "[%07x]ZrtSecSwitchKeyZone: key zone %d not supported", ZRTSEC_ERR_KEY_ZONE,
                     static_cast<int>(zone));
    }
  } else {
    if (!state.key_open) {
      return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]ZrtSecSwitchKeyZone:Seckey not open. ", ZRTSEC_ERR_SECKEY_OPEN);
    }
    if (state.key_engine == nullptr) {
      return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ZrtSecLockKeyZone:SecKeyEngine not loaded",
                     ZRTSEC_ERR_SECKEY_ENGINE);
    }
    // Zone 0 is stored without opening a container, which lets ZrtSecSetCertConfig() put back a
    // zone that was 0.
    if (zone != 0) {
      const TSecKeySettings& k = state.key_settings;
      const char* container = zone == 1 ? k.tls_container : zone == 2 ? k.gmtls_container : "";
      if (!KeyCommand("OPEN_CONTAINER", 0, container)) {
        return SecFail(ZRTSEC_ERR_TLS_CONTAINER, "[%07x]ZrtSecSwitchKeyZone, reason: %s", ZRTSEC_ERR_TLS_CONTAINER,
                       EngineReason(state.key_engine));
      }
    }
  }
  // Reached only when the container is open, so a failed switch leaves the recorded zone
  // unchanged.
  state.key_zone = zone;
  SecLog(kSecLogInfo, "Switch key zone to %d OK", static_cast<int>(zone));
  return ZRTSEC_OK;
}

int32_t ZrtSecSetCurrentApp(int32_t type) { return ZrtSecSetCurrentAppEx(type, 1); }

int32_t ZrtSecSetCurrentAppEx(int32_t type, int32_t openApp) {
  TSecState& state = SecState();
  if (type != 1 && type != 2) {
    return SecFail(ZRTSEC_ERR_APP_TYPE, "[%07x]ZrtSecSetCurrentApp: app type %d not supported", ZRTSEC_ERR_APP_TYPE,
                   type);
  }
  // Fills the app1 and app2 fields if that has not happened yet; the copies below would otherwise
  // take empty names and PINs.
  SecBuildKeySettings();
  TSecKeySettings& k = state.key_settings;
  const bool second = type == 2;
  SecCopy(k.app_name, second ? k.app2_name : k.app1_name);
  SecCopy(k.admin_pin, second ? k.app2_admin_pin : k.app1_admin_pin);
  SecCopy(k.user_pin, second ? k.app2_user_pin : k.app1_user_pin);
  if (state.seckey_mode) {
    if (state.key_engine == nullptr) {
      return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ZrtSecSetCurrentApp:SecKeyEngine not loaded",
                     ZRTSEC_ERR_SECKEY_ENGINE);
    }
    // With openApp 0 only the names and PINs are exchanged; the key may still be closed, and a
    // later open then uses the new ones.
    if (openApp != 0) {
      if (!state.key_open) {
        return SecFail(ZRTSEC_ERR_SECKEY_OPEN, "[%07x]ZrtSecSetCurrentAppEx:Seckey not open. ",
                       ZRTSEC_ERR_SECKEY_OPEN);
      }
      if (!KeyCommand("OPEN_APP", 0, k.app_name)) {
        return SecFail(ZRTSEC_ERR_KEY_STORAGE_OPEN, "[%07x]ENGINE_ctrl_cmd_string:OPEN_APP, reason: %s",
                       ZRTSEC_ERR_KEY_STORAGE_OPEN, EngineReason(state.key_engine));
      }
      // Follows OPEN_APP because the PIN is that of the application just opened. No container is
      // opened here; ZrtSecSwitchKeyZone() does that.
      if (!KeyCommand("VERIFY_PIN", 0, k.user_pin)) {
        return SecFail(ZRTSEC_ERR_KEY_STORAGE_OPEN, "[%07x]ENGINE_ctrl_cmd_string:VERIFY_PIN, reason: %s",
                       ZRTSEC_ERR_KEY_STORAGE_OPEN, EngineReason(state.key_engine));
      }
    }
    SecLog(kSecLogInfo, "ZrtSecSetCurrentApp(Use Sec Key) type (%d) OK", type);
  } else {
    SecLog(kSecLogInfo, "ZrtSecSetCurrentApp(Not Use Sec Key) type (%d) OK", type);
  }
  // A later SecBuildKeySettings() picks the application by this value.
  state.app_type = type;
  return ZRTSEC_OK;
}

int32_t ZrtSecGetKeySerialNumber(char* buffer, int32_t length) {
  TSecState& state = SecState();
  if (buffer == nullptr || length <= 0) return ZRTSEC_ERR_PARAM;
  // Gives the caller an empty string on every failure below and supplies the NUL that the final
  // memcpy does not write.
  std::memset(buffer, 0, static_cast<size_t>(length));
  if (state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ZrtSecGetKeySerialNumber fail: Seckey engine not loaded.",
                   ZRTSEC_ERR_SECKEY_ENGINE);
  }
  TSecDevInfo info{};
  if (!KeyCommand("GET_DEVINFO", 0, nullptr, &info)) {
    return SecFail(ZRTSEC_ERR_KEY_DEVINFO, "[%07x]ZrtSecGetKeySerialNumber:GET_DEVINFO fail, reason: %s",
                   ZRTSEC_ERR_KEY_DEVINFO, EngineReason(state.key_engine));
  }
  const std::string serial = SecText(info.serial);
  // Uses >= because the NUL needs a byte too: a serial number of 16 characters takes a buffer of
  // at least 17.
  if (serial.size() >= static_cast<size_t>(length)) {
    return SecFail(ZRTSEC_ERR_BUFFER_SHORT,
                   "[%07x]ZrtSecGetKeySerialNumber: buffer length = %d is not enough for Serial Number: %s",
                   ZRTSEC_ERR_BUFFER_SHORT, length, serial.c_str());
  }
  std::memcpy(buffer, serial.data(), serial.size());
  return ZRTSEC_OK;
}

// ---- transfers with the secure key ------------------------------------------------------------

int32_t ExportPrivateKeyFromSeckey(char* buffer, int32_t* length, int32_t isSign, EVP_PKEY** key) {
  TSecState& state = SecState();
  // Cleared up front, so the caller finds null after any failure or when the role has no key.
  if (key != nullptr) *key = nullptr;
  if (state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ExportPrivateKeyFromSeckey:SecKeyEngine not loaded",
                   ZRTSEC_ERR_SECKEY_ENGINE);
  }
  std::unique_ptr<TSecTransfer> record(new (std::nothrow) TSecTransfer);
  if (record == nullptr) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]ExportPrivateKeyFromSeckey memory alloc fail", ZRTSEC_ERR_MEMORY);
  }
  // Goes in as the room available and comes back as the length of the PEM text, which is why it is
  // range-checked after the command.
  record->length = kSecPrivKeyPemMax;
  const int result = state.key_engine->Command("EXPORT_PRIVKEY_PEM", isSign != 0 ? 1 : 0, nullptr, record.get());
  // The record holds a private key in clear: wiped whatever happens next.
  struct Wipe {
    TSecTransfer* r;
    ~Wipe() { OPENSSL_cleanse(r, sizeof *r); }
  } wipe{record.get()};
  if (result != 1 || record->length < 0 || record->length > kSecPrivKeyPemMax) {
    if (length != nullptr) *length = 0;
    return SecFail(ZRTSEC_ERR_KEY_EXPORT, "[%07x]ExportPrivateKeyFromSeckey->ENGINE_ctrl_cmd EXPORT_PRIVKEY_PEM, reason: %s",
                   ZRTSEC_ERR_KEY_EXPORT, EngineReason(state.key_engine));
  }
  const int32_t pemLength = record->length;
  // An empty answer is a success without a key. Callers must test the length, or the key pointer,
  // besides the return code.
  if (pemLength == 0) {
    if (length != nullptr) *length = 0;
    return ZRTSEC_OK;
  }
  if (length != nullptr) {
    // A null buffer makes this a length query. With a buffer, *length must hold its size on entry
    // and is set to 0 when the text does not fit.
    if (buffer != nullptr && *length < pemLength) {
      *length = 0;
      return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]ExportPrivateKeyFromSeckey: buffer length is too short",
                     ZRTSEC_ERR_BUFFER_SHORT);
    }
    if (buffer != nullptr) {
      std::memcpy(buffer, record->data, static_cast<size_t>(pemLength));
      // The NUL is written only if there is a byte left for it: a text that fills the buffer
      // exactly stays unterminated, so callers go by *length or keep a spare byte.
      if (*length > pemLength) buffer[pemLength] = '\0';
    }
    *length = pemLength;
  }
  if (key != nullptr) {
    // The BIO reads the record's memory in place without copying it. It is declared after the
    // record and the wipe guard, so it is freed before either acts.
    SecBio bio(BIO_new_mem_buf(record->data, pemLength));
    if (bio == nullptr) {
      return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]ExportPrivateKeyFromSeckey memory alloc fail", ZRTSEC_ERR_MEMORY);
    }
    *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, &SecNoPasswordCb, nullptr);
    // On success the key belongs to the caller, who releases it with EVP_PKEY_free(). When parsing
    // fails, a buffer passed along has already been filled.
    if (*key == nullptr) {
      return SecFail(ZRTSEC_ERR_KEY_EXPORT, "[%07x]ExportPrivateKeyFromSeckey->PEM_read_bio_PrivateKey fail, reason: %s",
                     ZRTSEC_ERR_KEY_EXPORT, SecSslReason());
    }
  }
  return ZRTSEC_OK;
}

int32_t ZrtSecExportDeviceCertificateDER(uint8_t* buffer, int32_t* length, int32_t isSign) {
  TSecState& state = SecState();
  if (state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ZrtSecExportDeviceCertificateDER:SecKeyEngine not loaded",
                   ZRTSEC_ERR_SECKEY_ENGINE);
  }
  if (length == nullptr) return ZRTSEC_ERR_PARAM;
  std::unique_ptr<TSecTransfer> record(new (std::nothrow) TSecTransfer);
  if (record == nullptr) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]ZrtSecExportDeviceCertificateDER memory alloc fail", ZRTSEC_ERR_MEMORY);
  }
  record->length = kSecCertTransferMax;
  // The returned length is checked against the record's size before it is used for the copy.
  if (state.key_engine->Command("EXPORT_CERT", isSign != 0 ? 1 : 0, nullptr, record.get()) == 0 ||
      record->length < 0 || record->length > kSecCertTransferMax) {
    *length = 0;
    return SecFail(ZRTSEC_ERR_CERT_EXPORT, "[%07x]ENGINE_ctrl_cmd_string:EXPORT_CERT, reason: %s",
                   ZRTSEC_ERR_CERT_EXPORT, EngineReason(state.key_engine));
  }
  const int32_t size = record->length;
  // With a null buffer the call only reports the size, so a caller can ask first and allocate
  // then.
  if (buffer != nullptr && *length < size) {
    return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]ZrtSecExportDeviceCertificateDER: buffer length is too short",
                   ZRTSEC_ERR_BUFFER_SHORT);
  }
  // A size of 0 is also a success: nothing is copied, *length becomes 0, and the caller has to
  // check for it.
  if (buffer != nullptr && size > 0) std::memcpy(buffer, record->data, static_cast<size_t>(size));
  *length = size;
  return ZRTSEC_OK;
}

int32_t ImportCertificate(const uint8_t* der, int32_t length, int32_t isSign) {
  TSecState& state = SecState();
  if (state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ImportCertificate:SecKeyEngine not loaded",
                   ZRTSEC_ERR_SECKEY_ENGINE);
  }
  if (der == nullptr || length <= 0) return ZRTSEC_ERR_PARAM;
  // Must stay ahead of the memcpy, which would otherwise write past the record's data array.
  if (length > kSecCertTransferMax) {
    return SecFail(ZRTSEC_ERR_CERT_TOO_LONG, "[%07x]ImportCertificate: certificate of %d bytes is too long",
                   ZRTSEC_ERR_CERT_TOO_LONG, length);
  }
  std::unique_ptr<TSecTransfer> record(new (std::nothrow) TSecTransfer);
  if (record == nullptr) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]ImportCertificate memory alloc fail", ZRTSEC_ERR_MEMORY);
  }
  record->length = length;
  std::memcpy(record->data, der, static_cast<size_t>(length));
  if (state.key_engine->Command("IMPORT_CERT", isSign != 0 ? 1 : 0, nullptr, record.get()) == 0) {
    return SecFail(ZRTSEC_ERR_CERT_IMPORT, "[%07x]ENGINE_ctrl_cmd_string:IMPORT_CERT, reason: %s",
                   ZRTSEC_ERR_CERT_IMPORT, EngineReason(state.key_engine));
  }
  return ZRTSEC_OK;
}

int32_t ImportPrivateKey(const uint8_t* data, int32_t length, int32_t keyType, int32_t isSign) {
  TSecState& state = SecState();
  if (state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, "[%07x]ImportPrivateKey:SecKeyEngine not loaded",
                   ZRTSEC_ERR_SECKEY_ENGINE);
  }
  if (data == nullptr || length <= 0) return ZRTSEC_ERR_PARAM;
  // The bound is the record's capacity, as for certificates, and protects the copy below.
  if (length > kSecCertTransferMax) {
    return SecFail(ZRTSEC_ERR_KEY_IMPORT, "[%07x]ImportPrivateKey: key data of %d bytes is too long",
                   ZRTSEC_ERR_KEY_IMPORT, length);
  }
  std::unique_ptr<TSecTransfer> record(new (std::nothrow) TSecTransfer);
  if (record == nullptr) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]ImportPrivateKey memory alloc fail", ZRTSEC_ERR_MEMORY);
  }
  record->length = length;
  std::memcpy(record->data, data, static_cast<size_t>(length));
  // The role is chosen by the command's name, because the number argument already carries the key
  // type. The certificate import passes the role as that number instead.
  const char* command = isSign != 0 ? "IMPORT_PRIVKEY_SIGN" : "IMPORT_PRIVKEY";
  const int result = state.key_engine->Command(command, keyType, nullptr, record.get());
  // The copy of the private key is wiped before the result is examined, so success and failure
  // both leave none in freed memory.
  OPENSSL_cleanse(record.get(), sizeof *record);
  if (result != 1) {
    return SecFail(ZRTSEC_ERR_KEY_IMPORT, "[%07x]ENGINE_ctrl_cmd_string:IMPORT_PRIVKEY, reason: %s",
                   ZRTSEC_ERR_KEY_IMPORT, EngineReason(state.key_engine));
  }
  return ZRTSEC_OK;
}

// ---- cipher ----------------------------------------------------------------------------------

int32_t ZrtSecCipher(const uint8_t* key, int32_t keyLength, uint32_t algorithm, int32_t mode, const uint8_t* iv,
                     int32_t encrypt, int32_t padding, const uint8_t* input, int32_t inputLength, uint8_t* output,
                     int32_t* outLength) {
  // Both algorithms end in RunSecCipher(); they differ in the error codes reported. SM4 passes its
  // own pair, and AES goes through AesCipher(), which SecPwdFileCipher() also calls directly.
  if (algorithm == kZrtSecAlgSm4) {
    return RunSecCipher(kSm4Codes, kZrtSecAlgSm4, key, keyLength, mode, iv, encrypt, padding, input, inputLength,
                     output, outLength);
  }
  if (algorithm == kZrtSecAlgAes) {
    return AesCipher(key, keyLength, mode, iv, encrypt, padding, input, inputLength, output, outLength);
  }
  // Unlike the bad arguments found by RunSecCipher(), which are returned silently, an unknown
  // algorithm is logged with its number.
  return SecFail(ZRTSEC_ERR_ALG_NOT_NOW, "Cipher alog [%07x] is not supported now", algorithm);
}

int32_t AesCipher(const uint8_t* key, int32_t keyLength, int32_t mode, const uint8_t* iv, int32_t encrypt,
                  int32_t padding, const uint8_t* input, int32_t inputLength, uint8_t* output, int32_t* outLength) {
  return RunSecCipher(kAesCodes, kZrtSecAlgAes, key, keyLength, mode, iv, encrypt, padding, input, inputLength, output,
                   outLength);
}

// ---- other entry points ------------------------------------------------------------------------

int32_t ZrtSecConnectSecBizServer(uint32_t ip, uint16_t port) {
  // The highest byte of ip is printed first, so the address is taken in host byte order.
  SecLog(kSecLogInfo, "Connect to SecBizServer: %d.%d.%d.%d:%d OK", static_cast<int>((ip >> 24) & 0xFF),
         static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 8) & 0xFF), static_cast<int>(ip & 0xFF),
         static_cast<int>(port));
  return ZRTSEC_OK;
}

int32_t ZrtSecStartDynPwdAuth(const char*, const char*) { return SEC_AUTHN_UNSUPPORTED; }
int32_t ZrtSecCancelDynPwdAuth(const char*) { return SEC_AUTHN_UNSUPPORTED; }
int32_t ZrtSecGetDynPwdAuthResult(const char*) { return SEC_AUTHN_UNSUPPORTED; }
void* ZrtSecCreateAuthSession() { return nullptr; }
