// Our secure-key engine "qvseckey": a software token behind the driver
// "zrtsecsoftskf" (the hardware drivers "ccore" and "zrtskfclient" find no
// device here), and the secure-device engine "qvsecdev", which only opens
// and closes.
//
// The token keeps one device in a directory (mode 0700):
//   device                 serial number, hashed device authentication key
//   apps/<app>/app         hashed PINs, retry limits and counters, rights
//   apps/<app>/<file>      files made by CREATE_FILE (empty)
//   apps/<app>/<cnt>/      sign.key.pem, enc.key.pem: encrypted PKCS#8 under
//                          the user PIN; sign.cert.der, enc.cert.der
// Every file has mode 0600. PINs and the authentication key are kept only
// as salted PBKDF2-HMAC-SHA256 hashes; the user PIN is held in memory while
// the application is open, to read and write the private keys.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sec_internal.h"
#include "sec_ssl.h"

namespace zrtsec_internal {

namespace {

constexpr char kSoftDriver[] = "zrtsecsoftskf";
constexpr char kSoftDevice[] = "ZRTSOFTKEY0";
constexpr char kSoftDefaultDir[] = "/opt/data/certfile/softkey";
constexpr int kTokenPinIterations = 10000;
constexpr size_t kTokenSaltLength = 16;
constexpr size_t kTokenHashLength = 32;

using TokenFields = std::map<std::string, std::string>;

// A name that is safe as one path element: letters, digits, '_', '-' and
// '.', not beginning with '.', 1 to 63 characters.
bool IsTokenName(const std::string& name) {
  if (name.empty() || name.size() > 63 || name[0] == '.') return false;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Creates a directory and its missing parents; the last one gets 0700.
bool MakeTokenDir(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return chmod(path.c_str(), 0700) == 0 || (st.st_mode & 0777) == 0700;
}

bool ReadTokenFields(const std::string& path, TokenFields* fields) {
  fields->clear();
  std::string text;
  if (!SecReadFile(path, &text, 64 * 1024)) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) (*fields)[line.substr(0, eq)] = line.substr(eq + 1);
    pos = end + 1;
  }
  return true;
}

bool WriteTokenFields(const std::string& path, const TokenFields& fields) {
  std::string text;
  for (const auto& [name, value] : fields) text += name + "=" + value + "\n";
  return SecWriteFileAtomic(path, text.data(), text.size());
}

int TokenFieldInt(const TokenFields& fields, const char* name, int fallback) {
  const auto it = fields.find(name);
  if (it == fields.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(it->second.c_str(), &end, 10);
  return (end != nullptr && *end == '\0') ? static_cast<int>(value) : fallback;
}

std::string HashTokenSecret(const std::string& secret, const std::string& saltHex) {
  std::vector<uint8_t> salt;
  for (size_t i = 0; i + 1 < saltHex.size(); i += 2) {
    salt.push_back(static_cast<uint8_t>(std::stoi(saltHex.substr(i, 2), nullptr, 16)));
  }
  uint8_t out[kTokenHashLength];
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(), static_cast<int>(salt.size()),
                        kTokenPinIterations, EVP_sha256(), sizeof out, out) != 1) {
    return {};
  }
  std::string hex = SecHex(out, sizeof out);
  OPENSSL_cleanse(out, sizeof out);
  return hex;
}

// Stores a salted hash of the secret under <prefix>_salt and <prefix>_hash.
bool StoreTokenSecret(TokenFields* fields, const std::string& prefix, const std::string& secret) {
  uint8_t salt[kTokenSaltLength];
  if (RAND_bytes(salt, sizeof salt) != 1) return false;
  const std::string saltHex = SecHex(salt, sizeof salt);
  const std::string hash = HashTokenSecret(secret, saltHex);
  if (hash.empty()) return false;
  (*fields)[prefix + "_salt"] = saltHex;
  (*fields)[prefix + "_hash"] = hash;
  return true;
}

bool TokenSecretMatches(const TokenFields& fields, const std::string& prefix, const std::string& secret) {
  const auto salt = fields.find(prefix + "_salt");
  const auto hash = fields.find(prefix + "_hash");
  if (salt == fields.end() || hash == fields.end()) return false;
  const std::string computed = HashTokenSecret(secret, salt->second);
  return computed.size() == hash->second.size() &&
         CRYPTO_memcmp(computed.data(), hash->second.data(), computed.size()) == 0;
}

// Private keys read from outside: DER of any kind, else PEM (never a
// password prompt).
int TokenNoPassword(char*, int, int, void*) { return 0; }

EVP_PKEY* ParseTokenPrivateKey(const uint8_t* data, int32_t length) {
  const unsigned char* p = data;
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, length);
  if (key != nullptr) return key;
  SecBio bio(BIO_new_mem_buf(data, length));
  if (bio == nullptr) return nullptr;
  return PEM_read_bio_PrivateKey(bio.get(), nullptr, &TokenNoPassword, nullptr);
}

bool IsTokenEcType(int id) { return id == EVP_PKEY_EC || id == EVP_PKEY_SM2; }

// The type id of a key for the import check. SM2 keys that the provider
// decoded (from PKCS#12, say) carry no legacy id (0): they are asked by name.
int TokenKeyTypeId(const EVP_PKEY* key) {
  if (EVP_PKEY_is_a(key, "SM2") || EVP_PKEY_is_a(key, "EC")) return EVP_PKEY_EC;
  return EVP_PKEY_get_base_id(key);
}

class SoftKeyEngine final : public SecEngine {
 public:
  ~SoftKeyEngine() override { Reset(); }
  const char* Id() const override { return "qvseckey"; }
  bool Init() override { return true; }
  void Finish() override { Reset(); }

  int Command(const char* name, long number, const char* text, void* record) override {
    struct Route {
      const char* name;
      int (SoftKeyEngine::*handler)(long, const std::string&, void*);
    };
    static constexpr Route kRoutes[] = {
        {"SET_DRIVER", &SoftKeyEngine::SetDriver},
        {"SET_DRIVER_PARAM", &SoftKeyEngine::SetDriverParam},
        {"ENUM_DEV", &SoftKeyEngine::EnumDev},
        {"ENUM_APP", &SoftKeyEngine::EnumApp},
        {"OPEN_DEVICE", &SoftKeyEngine::OpenDevice},
        {"CLOSE_DEVICE", &SoftKeyEngine::CloseDevice},
        {"AUTH_DEVICE", &SoftKeyEngine::AuthDevice},
        {"DELETE_APP", &SoftKeyEngine::DeleteApp},
        {"CREATE_APP", &SoftKeyEngine::CreateApp},
        {"OPEN_APP", &SoftKeyEngine::OpenApp},
        {"VERIFY_PIN", &SoftKeyEngine::VerifyPin},
        {"CREATE_CNT", &SoftKeyEngine::CreateContainer},
        {"OPEN_CONTAINER", &SoftKeyEngine::OpenContainer},
        {"CREATE_FILE", &SoftKeyEngine::CreateFile},
        {"GET_DEVINFO", &SoftKeyEngine::GetDevInfo},
        {"IMPORT_CERT", &SoftKeyEngine::ImportCert},
        {"EXPORT_CERT", &SoftKeyEngine::ExportCert},
        {"IMPORT_PRIVKEY", &SoftKeyEngine::ImportEncKey},
        {"IMPORT_PRIVKEY_SIGN", &SoftKeyEngine::ImportSignKey},
        {"EXPORT_PRIVKEY_PEM", &SoftKeyEngine::ExportKeyPem},
    };
    last_error_.clear();
    if (name == nullptr) return Fail("no command");
    const std::string argument = text != nullptr ? text : "";
    for (const Route& route : kRoutes) {
      if (std::strcmp(route.name, name) == 0) return (this->*route.handler)(number, argument, record);
    }
    return Fail(std::string("unknown command ") + name);
  }

  int KeyMethodId(const char* name) const override {
    if (name == nullptr) return 0;
    if (std::strcmp(name, "ZRT_RSA_AMETH") == 0) return EVP_PKEY_RSA;
    if (std::strcmp(name, "ZRT_SM2_AMETH") == 0) return EVP_PKEY_SM2;
    return 0;
  }

  EVP_PKEY* GenerateKey(int typeId) override {
    last_error_.clear();
    if (!ContainerReady()) return nullptr;
    const bool rsa = typeId == EVP_PKEY_RSA;
    if (!rsa && !IsTokenEcType(typeId)) {
      Fail("key type not supported");
      return nullptr;
    }
    SecOwned<EVP_PKEY_CTX> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, rsa ? "RSA" : "SM2", nullptr));
    EVP_PKEY* key = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        (rsa && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) != 1) || EVP_PKEY_keygen(ctx.get(), &key) != 1) {
      Fail("key generation failed");
      return nullptr;
    }
    if (!StoreKey(true, key)) {
      EVP_PKEY_free(key);
      return nullptr;
    }
    return key;
  }

  EVP_PKEY* CurrentPrivateKey() override {
    last_error_.clear();
    if (!ContainerReady()) return nullptr;
    return LoadKey(true);
  }

  const char* LastError() const override { return last_error_.c_str(); }

 private:
  int Fail(const std::string& reason) {
    last_error_ = reason;
    return 0;
  }

  void CloseApp() {
    app_.clear();
    container_.clear();
    app_verified_ = false;
    OPENSSL_cleanse(pin_.data(), pin_.size());
    pin_.clear();
  }

  void Reset() {
    CloseApp();
    device_open_ = false;
    device_authenticated_ = false;
    driver_ = kSoftDriver;
    param_.clear();
  }

  std::string Dir() const {
    if (!param_.empty()) return param_;
    const std::string dir = SecText(SecState().deployment.softkey_dir);
    return dir.empty() ? kSoftDefaultDir : dir;
  }
  std::string DevicePath() const { return Dir() + "/device"; }
  std::string AppDir(const std::string& app) const { return Dir() + "/apps/" + app; }
  std::string AppPath(const std::string& app) const { return AppDir(app) + "/app"; }
  std::string ContainerDir() const { return AppDir(app_) + "/" + container_; }
  std::string KeyPath(bool sign) const { return ContainerDir() + (sign ? "/sign.key.pem" : "/enc.key.pem"); }
  std::string CertPath(bool sign) const { return ContainerDir() + (sign ? "/sign.cert.der" : "/enc.cert.der"); }

  bool AppExists(const std::string& app) const {
    struct stat st {};
    return stat(AppPath(app).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool AppReady() {
    if (!device_open_) return Fail("device not open") != 0;
    if (app_.empty()) return Fail("application not open") != 0;
    if (!app_verified_) return Fail("user PIN not verified") != 0;
    return true;
  }
  bool ContainerReady() {
    if (!AppReady()) return false;
    if (container_.empty()) return Fail("container not open") != 0;
    return true;
  }

  // ---- driver and device ----

  int SetDriver(long, const std::string& driver, void*) {
    if (driver != "ccore" && driver != "zrtskfclient" && driver != kSoftDriver) return Fail("unknown driver");
    CloseApp();
    device_open_ = false;
    device_authenticated_ = false;
    driver_ = driver;
    return 1;
  }

  int SetDriverParam(long, const std::string& param, void*) {
    param_ = param;
    return 1;
  }

  int EnumDev(long, const std::string&, void* record) {
    auto* list = static_cast<TSecNameList*>(record);
    if (list == nullptr) return Fail("no name list");
    std::memset(list->names, 0, sizeof list->names);
    if (driver_ == kSoftDriver) SecCopy(list->names, kSoftDevice);
    return 1;
  }

  int OpenDevice(long, const std::string& device, void*) {
    if (driver_ != kSoftDriver) return Fail("no device");
    if (!device.empty() && device != kSoftDevice) return Fail("no such device");
    if (!MakeTokenDir(Dir()) || !MakeTokenDir(Dir() + "/apps")) return Fail("token directory not usable");
    TokenFields fields;
    if (!ReadTokenFields(DevicePath(), &fields) || fields["serial"].empty()) {
      uint8_t random[6];
      if (RAND_bytes(random, sizeof random) != 1) return Fail("random source failed");
      fields["serial"] = "ZRTSK" + SecHex(random, sizeof random).substr(0, 11);
      if (!WriteTokenFields(DevicePath(), fields)) return Fail("device file not writable");
    }
    CloseApp();
    device_open_ = true;
    device_authenticated_ = false;
    return 1;
  }

  int CloseDevice(long, const std::string&, void*) {
    if (!device_open_) return Fail("device not open");
    CloseApp();
    device_open_ = false;
    device_authenticated_ = false;
    return 1;
  }

  int AuthDevice(long, const std::string& key, void*) {
    if (!device_open_) return Fail("device not open");
    if (key.empty()) return Fail("no authentication key");
    TokenFields fields;
    ReadTokenFields(DevicePath(), &fields);
    if (fields.count("auth_hash") == 0) {
      // An empty token takes its device key from its first authentication.
      if (!StoreTokenSecret(&fields, "auth", key) || !WriteTokenFields(DevicePath(), fields)) {
        return Fail("device file not writable");
      }
    } else if (!TokenSecretMatches(fields, "auth", key)) {
      return Fail("device authentication failed");
    }
    device_authenticated_ = true;
    return 1;
  }

  int GetDevInfo(long, const std::string&, void* record) {
    auto* info = static_cast<TSecDevInfo*>(record);
    if (info == nullptr) return Fail("no record");
    if (!device_open_) return Fail("device not open");
    TokenFields fields;
    if (!ReadTokenFields(DevicePath(), &fields)) return Fail("device file not readable");
    std::memset(info, 0, sizeof *info);
    SecCopy(info->serial, fields["serial"].c_str());
    return 1;
  }

  // ---- applications ----

  int EnumApp(long, const std::string&, void* record) {
    auto* list = static_cast<TSecNameList*>(record);
    if (list == nullptr) return Fail("no name list");
    if (!device_open_) return Fail("device not open");
    std::memset(list->names, 0, sizeof list->names);
    std::error_code ec;
    size_t pos = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir() + "/apps", ec)) {
      const std::string name = entry.path().filename().string();
      if (!IsTokenName(name) || !AppExists(name)) continue;
      if (pos + name.size() + 2 > sizeof list->names) break;  // room for the name, its NUL and the end
      std::memcpy(list->names + pos, name.data(), name.size());
      pos += name.size() + 1;
    }
    return ec ? Fail("applications not readable") : 1;
  }

  int DeleteApp(long, const std::string& app, void*) {
    if (!device_open_) return Fail("device not open");
    if (!device_authenticated_) return Fail("device not authenticated");
    if (!IsTokenName(app)) return Fail("bad application name");
    if (app == app_) CloseApp();
    std::error_code ec;
    std::filesystem::remove_all(AppDir(app), ec);
    return ec ? Fail("application not removable") : 1;
  }

  int CreateApp(long, const std::string&, void* record) {
    const auto* create = static_cast<const TSecAppCreate*>(record);
    if (create == nullptr) return Fail("no record");
    if (!device_open_) return Fail("device not open");
    if (!device_authenticated_) return Fail("device not authenticated");
    const std::string app = SecText(create->name);
    if (!IsTokenName(app)) return Fail("bad application name");
    if (AppExists(app)) return Fail("application exists");
    std::string adminPin = SecText(create->admin_pin);
    std::string userPin = SecText(create->user_pin);
    if (adminPin.empty() || userPin.empty()) return Fail("PIN missing");
    const int adminRetry = create->admin_retry > 0 ? create->admin_retry : 8;
    const int userRetry = create->user_retry > 0 ? create->user_retry : 8;
    TokenFields fields;
    fields["admin_retry_max"] = std::to_string(adminRetry);
    fields["admin_retry_left"] = std::to_string(adminRetry);
    fields["user_retry_max"] = std::to_string(userRetry);
    fields["user_retry_left"] = std::to_string(userRetry);
    fields["rights"] = std::to_string(create->rights);
    const bool hashed = StoreTokenSecret(&fields, "admin", adminPin) && StoreTokenSecret(&fields, "user", userPin);
    OPENSSL_cleanse(adminPin.data(), adminPin.size());
    if (!hashed || !MakeTokenDir(AppDir(app)) || !WriteTokenFields(AppPath(app), fields)) {
      OPENSSL_cleanse(userPin.data(), userPin.size());
      return Fail("application not writable");
    }
    // The creator holds the new application open with its user rights.
    CloseApp();
    app_ = app;
    app_verified_ = true;
    pin_ = std::move(userPin);
    return 1;
  }

  int OpenApp(long, const std::string& app, void*) {
    if (!device_open_) return Fail("device not open");
    if (!IsTokenName(app) || !AppExists(app)) return Fail("no such application");
    CloseApp();
    app_ = app;
    return 1;
  }

  int VerifyPin(long, const std::string& pin, void*) {
    if (!device_open_) return Fail("device not open");
    if (app_.empty()) return Fail("application not open");
    TokenFields fields;
    if (!ReadTokenFields(AppPath(app_), &fields)) return Fail("application not readable");
    const int left = TokenFieldInt(fields, "user_retry_left", 0);
    if (left <= 0) return Fail("application locked");
    if (pin.empty() || !TokenSecretMatches(fields, "user", pin)) {
      fields["user_retry_left"] = std::to_string(left - 1);
      WriteTokenFields(AppPath(app_), fields);
      app_verified_ = false;
      return Fail(left - 1 > 0 ? "wrong PIN, " + std::to_string(left - 1) + " tries left"
                               : std::string("wrong PIN, application locked"));
    }
    const int max = TokenFieldInt(fields, "user_retry_max", 8);
    if (left != max) {
      fields["user_retry_left"] = std::to_string(max);
      if (!WriteTokenFields(AppPath(app_), fields)) return Fail("application not writable");
    }
    app_verified_ = true;
    OPENSSL_cleanse(pin_.data(), pin_.size());
    pin_ = pin;
    return 1;
  }

  // ---- containers and files ----

  int CreateContainer(long, const std::string& container, void*) {
    if (!AppReady()) return 0;
    if (!IsTokenName(container)) return Fail("bad container name");
    struct stat st {};
    if (stat((AppDir(app_) + "/" + container).c_str(), &st) == 0) return Fail("container exists");
    if (!MakeTokenDir(AppDir(app_) + "/" + container)) return Fail("container not writable");
    container_ = container;
    return 1;
  }

  int OpenContainer(long, const std::string& container, void*) {
    if (!AppReady()) return 0;
    if (!IsTokenName(container)) return Fail("no such container");
    struct stat st {};
    const std::string path = AppDir(app_) + "/" + container;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail("no such container");
    container_ = container;
    return 1;
  }

  int CreateFile(long, const std::string& file, void*) {
    if (!AppReady()) return 0;
    if (!IsTokenName(file)) return Fail("bad file name");
    return SecWriteFile(AppDir(app_) + "/" + file, "", 0, true) ? 1 : Fail("file not writable");
  }

  // ---- certificates and keys ----

  int ImportCert(long sign, const std::string&, void* record) {
    const auto* transfer = static_cast<const TSecTransfer*>(record);
    if (transfer == nullptr) return Fail("no record");
    if (!ContainerReady()) return 0;
    if (transfer->length <= 0 || transfer->length > static_cast<int32_t>(sizeof transfer->data)) {
      return Fail("bad certificate length");
    }
    const unsigned char* p = transfer->data;
    X509* cert = d2i_X509(nullptr, &p, transfer->length);
    if (cert == nullptr) return Fail("not a DER certificate");
    X509_free(cert);
    return SecWriteFileAtomic(CertPath(sign != 0), transfer->data, static_cast<size_t>(transfer->length))
               ? 1
               : Fail("certificate not writable");
  }

  int ExportCert(long sign, const std::string&, void* record) {
    auto* transfer = static_cast<TSecTransfer*>(record);
    if (transfer == nullptr) return Fail("no record");
    if (!ContainerReady()) return 0;
    const int32_t capacity = transfer->length;
    std::string der;
    if (!SecReadFile(CertPath(sign != 0), &der, sizeof transfer->data + 1)) {
      transfer->length = 0;  // no certificate
      return 1;
    }
    if (capacity < 0 || der.size() > static_cast<size_t>(capacity) || der.size() > sizeof transfer->data) {
      return Fail("certificate longer than the record");
    }
    std::memcpy(transfer->data, der.data(), der.size());
    transfer->length = static_cast<int32_t>(der.size());
    return 1;
  }

  int ImportEncKey(long type, const std::string&, void* record) { return ImportKey(false, type, record); }
  int ImportSignKey(long type, const std::string&, void* record) { return ImportKey(true, type, record); }

  int ImportKey(bool sign, long type, void* record) {
    const auto* transfer = static_cast<const TSecTransfer*>(record);
    if (transfer == nullptr) return Fail("no record");
    if (!ContainerReady()) return 0;
    if (transfer->length <= 0 || transfer->length > static_cast<int32_t>(sizeof transfer->data)) {
      return Fail("bad key length");
    }
    SecPkey key(ParseTokenPrivateKey(transfer->data, transfer->length));
    if (key == nullptr) return Fail("not a private key");
    const int base = TokenKeyTypeId(key.get());
    const bool typeOk = type == 0 || type == base || (IsTokenEcType(static_cast<int>(type)) && IsTokenEcType(base));
    if (!typeOk) return Fail("key of another type");
    return StoreKey(sign, key.get()) ? 1 : 0;
  }

  int ExportKeyPem(long sign, const std::string&, void* record) {
    auto* transfer = static_cast<TSecTransfer*>(record);
    if (transfer == nullptr) return Fail("no record");
    if (!ContainerReady()) return 0;
    const int32_t capacity = std::min<int32_t>(transfer->length, kSecPrivKeyPemMax);
    struct stat st {};
    if (stat(KeyPath(sign != 0).c_str(), &st) != 0) {
      transfer->length = 0;  // no key
      return 1;
    }
    SecPkey key(LoadKey(sign != 0));
    if (key == nullptr) return 0;
    SecBio bio(BIO_new(BIO_s_secmem()));
    if (bio == nullptr) return Fail("out of memory");
    if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
      return Fail("key not writable as PEM");
    }
    char* pem = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &pem);
    if (size <= 0 || size > capacity) return Fail("key longer than the record");
    std::memcpy(transfer->data, pem, static_cast<size_t>(size));
    transfer->length = static_cast<int32_t>(size);
    return 1;
  }

  // Writes a private key of the open container as PKCS#8 (AES-256-CBC)
  // under the user PIN.
  bool StoreKey(bool sign, EVP_PKEY* key) {
    if (pin_.empty()) return Fail("user PIN not verified") != 0;
    SecBio bio(BIO_new(BIO_s_mem()));
    if (bio == nullptr ||
        PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_256_cbc(), pin_.data(), static_cast<int>(pin_.size()),
                                      nullptr, nullptr) != 1) {
      return Fail("key not encryptable") != 0;
    }
    char* pem = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &pem);
    if (size <= 0 || !SecWriteFileAtomic(KeyPath(sign), pem, static_cast<size_t>(size))) {
      return Fail("key not writable") != 0;
    }
    return true;
  }

  EVP_PKEY* LoadKey(bool sign) {
    std::string pem;
    if (!SecReadFile(KeyPath(sign), &pem, 64 * 1024)) {
      Fail("no key");
      return nullptr;
    }
    SecBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    EVP_PKEY* key = bio != nullptr ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, pin_.data()) : nullptr;
    if (key == nullptr) Fail("key not readable");
    return key;
  }

  std::string driver_ = kSoftDriver;
  std::string param_;
  bool device_open_ = false;
  bool device_authenticated_ = false;
  std::string app_;
  bool app_verified_ = false;
  std::string pin_;
  std::string container_;
  std::string last_error_;
};

class SecDeviceEngine final : public SecEngine {
 public:
  const char* Id() const override { return "qvsecdev"; }
  bool Init() override { return true; }
  void Finish() override { open_ = false; }
  int Command(const char* name, long, const char*, void*) override {
    last_error_.clear();
    if (name != nullptr && std::strcmp(name, "OPEN_DEVICE") == 0) {
      open_ = true;
      return 1;
    }
    if (name != nullptr && std::strcmp(name, "CLOSE_DEVICE") == 0) {
      open_ = false;
      return 1;
    }
    last_error_ = "command not supported";
    return 0;
  }
  int KeyMethodId(const char*) const override { return 0; }
  EVP_PKEY* GenerateKey(int) override { return nullptr; }
  EVP_PKEY* CurrentPrivateKey() override { return nullptr; }
  const char* LastError() const override { return last_error_.c_str(); }

 private:
  bool open_ = false;
  std::string last_error_;
};

}  // namespace

std::unique_ptr<SecEngine> SecMakeSoftKeyEngine() { return std::make_unique<SoftKeyEngine>(); }
std::unique_ptr<SecEngine> SecMakeSecDeviceEngine() { return std::make_unique<SecDeviceEngine>(); }

}  // namespace zrtsec_internal
