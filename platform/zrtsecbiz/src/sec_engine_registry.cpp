// The engines the library loads by id ("qvseckey", "qvsecdev"), all of them
// engines of the TLS library's engine interface: the one the TLS library
// knows by that id (ENGINE_by_id), or else the one of the shared object that
// the dynamic engine loads with the id as SO_PATH (then LOAD), or else, where
// neither is there, our in-process engine of that id (the software token and
// the secure device, sec_engine_softkey.cpp), which then joins the TLS
// library's list as an engine of its own. Each is initialised, added to that
// list, made the default for every method but random numbers and bound to
// the library's strong random source. The library reaches a loaded engine
// through SecEngine (SslEngine below): commands by name, key methods, key
// generation.

#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "sec_internal.h"
#include "sec_ssl.h"

// The engine interface is deprecated in OpenSSL 3, and it is the interface
// the engines are reached through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace zrtsec_internal {

// The built-in implementations (sec_engine_softkey.cpp).
std::unique_ptr<SecEngine> SecMakeSoftKeyEngine();
std::unique_ptr<SecEngine> SecMakeSecDeviceEngine();

namespace {

constexpr char kKeyEngineId[] = "qvseckey";
constexpr char kDeviceEngineId[] = "qvsecdev";
constexpr const char* kBuiltInIds[] = {kKeyEngineId, kDeviceEngineId};
// Every method but random numbers (ENGINE_METHOD_RAND, 0x8).
constexpr unsigned int kDefaultMethods = 0xFFF7;

// ---- the in-process implementations ------------------------------------------------

// By id. Never destroyed: the TLS library may call an engine's finish
// function from its own clean-up at exit.
std::map<std::string, std::unique_ptr<SecEngine>>& Implementations() {
  static auto* implementations = new std::map<std::string, std::unique_ptr<SecEngine>>();
  return *implementations;
}

std::unique_ptr<SecEngine> MakeBuiltIn(const std::string& id) {
  if (id == kKeyEngineId) return SecMakeSoftKeyEngine();
  if (id == kDeviceEngineId) return SecMakeSecDeviceEngine();
  return nullptr;
}

SecEngine* ImplementationOf(const char* id) {
  if (id == nullptr) return nullptr;
  auto& implementations = Implementations();
  auto it = implementations.find(id);
  if (it == implementations.end()) {
    std::unique_ptr<SecEngine> engine = MakeBuiltIn(id);
    if (engine == nullptr) return nullptr;
    it = implementations.emplace(id, std::move(engine)).first;
  }
  return it->second.get();
}

// ---- the in-process implementations as engines of the TLS library -----------------

// The commands of the engines (the secure-key engine interface), with the
// argument each takes: a text, or a number and a record.
struct CommandRow {
  const char* name;
  bool text;
};
constexpr CommandRow kCommands[] = {
    {"SET_DRIVER", true},       {"SET_DRIVER_PARAM", true},  {"ENUM_DEV", false},
    {"ENUM_APP", false},        {"OPEN_DEVICE", true},       {"CLOSE_DEVICE", true},
    {"AUTH_DEVICE", true},      {"DELETE_APP", true},        {"CREATE_APP", false},
    {"OPEN_APP", true},         {"VERIFY_PIN", true},        {"CREATE_CNT", true},
    {"OPEN_CONTAINER", true},   {"CREATE_FILE", true},       {"GET_DEVINFO", false},
    {"IMPORT_CERT", false},     {"EXPORT_CERT", false},      {"IMPORT_PRIVKEY", false},
    {"IMPORT_PRIVKEY_SIGN", false}, {"EXPORT_PRIVKEY_PEM", false},
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

const ENGINE_CMD_DEFN* CommandDefinitions() {
  static const auto* defns = [] {
    auto* table = new ENGINE_CMD_DEFN[kCommandCount + 1]();
    for (size_t i = 0; i < kCommandCount; ++i) {
      table[i].cmd_num = ENGINE_CMD_BASE + static_cast<unsigned int>(i);
      table[i].cmd_name = kCommands[i].name;
      table[i].cmd_desc = kCommands[i].name;
      table[i].cmd_flags = kCommands[i].text ? ENGINE_CMD_FLAG_STRING : ENGINE_CMD_FLAG_INTERNAL;
    }
    return table;  // ended by a zeroed entry
  }();
  return defns;
}

int BuiltInInit(ENGINE* e) {
  SecEngine* implementation = ImplementationOf(ENGINE_get_id(e));
  return implementation != nullptr && implementation->Init() ? 1 : 0;
}

int BuiltInFinish(ENGINE* e) {
  if (SecEngine* implementation = ImplementationOf(ENGINE_get_id(e))) implementation->Finish();
  return 1;
}

int BuiltInCtrl(ENGINE* e, int cmd, long number, void* argument, void (*)(void)) {
  const long index = static_cast<long>(cmd) - ENGINE_CMD_BASE;
  SecEngine* implementation = ImplementationOf(ENGINE_get_id(e));
  if (index < 0 || index >= static_cast<long>(kCommandCount) || implementation == nullptr) return 0;
  const CommandRow& row = kCommands[index];
  return implementation->Command(row.name, number, row.text ? static_cast<const char*>(argument) : nullptr,
                                 row.text ? nullptr : argument);
}

// Our engine objects by id, each holding a reference of ours, so that one
// taken out of the TLS library's list can go back.
std::map<std::string, ENGINE*>& BuiltInEngines() {
  static auto* engines = new std::map<std::string, ENGINE*>();
  return *engines;
}

// Our engine of that id, for an id with an in-process implementation; null
// for any other.
ENGINE* BuiltInEngine(const char* id) {
  if (ImplementationOf(id) == nullptr) return nullptr;
  ENGINE*& e = BuiltInEngines()[id];
  if (e != nullptr) return e;
  e = ENGINE_new();
  if (e == nullptr) return nullptr;
  if (ENGINE_set_id(e, id) != 1 || ENGINE_set_name(e, id) != 1 || ENGINE_set_init_function(e, &BuiltInInit) != 1 ||
      ENGINE_set_finish_function(e, &BuiltInFinish) != 1 || ENGINE_set_ctrl_function(e, &BuiltInCtrl) != 1 ||
      ENGINE_set_cmd_defns(e, CommandDefinitions()) != 1) {
    ENGINE_free(e);
    e = nullptr;
  }
  return e;
}

bool IsBuiltIn(const ENGINE* e) {
  if (e == nullptr) return false;
  const auto it = BuiltInEngines().find(ENGINE_get_id(e));
  return it != BuiltInEngines().end() && it->second == e;
}

// The engine of that id in the TLS library's list (a reference of the
// caller's), or null. Unlike ENGINE_by_id it looks nowhere else.
ENGINE* Listed(const char* id) {
  for (ENGINE* e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e)) {
    if (std::strcmp(ENGINE_get_id(e), id) == 0) return e;
  }
  return nullptr;
}

// Takes an engine out of the TLS library's list and out of its method
// tables (tests: an engine loaded from a shared object under one of our ids).
void Withdraw(ENGINE* e) {
  ENGINE_unregister_RSA(e);
  ENGINE_unregister_DSA(e);
  ENGINE_unregister_EC(e);
  ENGINE_unregister_DH(e);
  ENGINE_unregister_RAND(e);
  ENGINE_unregister_ciphers(e);
  ENGINE_unregister_digests(e);
  ENGINE_unregister_pkey_meths(e);
  ENGINE_unregister_pkey_asn1_meths(e);
  ENGINE_remove(e);
}

// ---- a loaded engine ------------------------------------------------------------------

class SslEngine final : public SecEngine {
 public:
  explicit SslEngine(ENGINE* e) : e_(e), id_(ENGINE_get_id(e)) {}
  ~SslEngine() override { (void)Release(); }

  const char* Id() const override { return id_.c_str(); }
  bool Init() override {
    initialised_ = ENGINE_init(e_) == 1;
    return initialised_;
  }
  void Finish() override {
    if (initialised_) ENGINE_finish(e_);
    initialised_ = false;
  }

  // Text commands go as texts (ENGINE_ctrl_cmd_string); the others with
  // their number and record, their result as the engine gives it.
  int Command(const char* name, long number, const char* text, void* record) override {
    if (name == nullptr) return 0;
    if (text != nullptr) return ENGINE_ctrl_cmd_string(e_, name, text, 0);
    const int cmd = ENGINE_ctrl(e_, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char*>(name), nullptr);
    if (cmd <= 0) return 0;
    return ENGINE_ctrl(e_, cmd, number, record, nullptr);
  }

  int KeyMethodId(const char* name) const override {
    if (SecEngine* implementation = BuiltInImplementation()) return implementation->KeyMethodId(name);
    const EVP_PKEY_ASN1_METHOD* method = name != nullptr ? ENGINE_get_pkey_asn1_meth_str(e_, name, -1) : nullptr;
    int id = 0;
    if (method == nullptr ||
        EVP_PKEY_asn1_get0_info(&id, nullptr, nullptr, nullptr, nullptr, method) != 1)
      return 0;
    return id;
  }

  EVP_PKEY* GenerateKey(int typeId) override {
    if (SecEngine* implementation = BuiltInImplementation()) return implementation->GenerateKey(typeId);
    SecOwned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_id(typeId, e_));
    EVP_PKEY* key = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1) return nullptr;
    return key;
  }

  EVP_PKEY* CurrentPrivateKey() override {
    if (SecEngine* implementation = BuiltInImplementation()) return implementation->CurrentPrivateKey();
    return ENGINE_load_private_key(e_, "", nullptr, nullptr);
  }

  const char* LastError() const override {
    if (SecEngine* implementation = BuiltInImplementation()) return implementation->LastError();
    return SecSslReason();
  }

  ENGINE* engine() const { return e_; }

  // Drops what this object holds of the engine; false when ENGINE_free fails.
  bool Release() {
    if (e_ == nullptr) return true;
    Finish();
    const bool freed = ENGINE_free(e_) == 1;
    e_ = nullptr;
    return freed;
  }

 private:
  SecEngine* BuiltInImplementation() const { return IsBuiltIn(e_) ? ImplementationOf(id_.c_str()) : nullptr; }

  ENGINE* e_;
  std::string id_;
  bool initialised_ = false;
};

// The step of a load from a shared object that failed.
enum class LoadStep { kDynamic, kSoPath, kLoad };

// The engine of the shared object named by `id`: the dynamic engine with
// SO_PATH set to it, then LOAD; the same engine object becomes the loaded
// one. Null, with the failed step and its reason, when a step fails.
ENGINE* LoadSharedObject(const char* id, LoadStep* failed, std::string* reason) {
  ENGINE* e = ENGINE_by_id("dynamic");
  if (e == nullptr) {
    *failed = LoadStep::kDynamic;
  } else if (ENGINE_ctrl_cmd_string(e, "SO_PATH", id, 0) != 1) {
    *failed = LoadStep::kSoPath;
  } else if (ENGINE_ctrl_cmd_string(e, "LOAD", nullptr, 0) != 1) {
    *failed = LoadStep::kLoad;
  } else {
    return e;
  }
  *reason = SecSslReason();
  if (e != nullptr) ENGINE_free(e);
  ERR_clear_error();
  return nullptr;
}

int32_t LoadFailed(LoadStep step, const std::string& reason) {
  constexpr int32_t code = ZRTSEC_ERR_ENGINE_LOAD;
  switch (step) {
    case LoadStep::kSoPath:
      return SecFail(code, "[%07x]ENGINE_ctrl_cmd_string:SO_PATH, reason: %s", code, reason.c_str());
    case LoadStep::kLoad:
      return SecFail(code, "[%07x]ENGINE_ctrl_cmd_string:LOAD, reason: %s", code, reason.c_str());
    case LoadStep::kDynamic:
      break;
  }
  return SecFail(code, "[%07x]ENGINE_by_id, reason: %s", code, reason.c_str());
}

}  // namespace

// ---- the registry ---------------------------------------------------------------------

void SecRegisterEngine(const char* id, std::unique_ptr<SecEngine> engine) {
  if (id == nullptr) return;
  auto& implementations = Implementations();
  if (engine == nullptr) {
    implementations.erase(id);  // the built-in one comes back on the next look-up
  } else {
    implementations[id] = std::move(engine);
  }
}

void SecRemoveEnginesForTests() {
  for (const char* id : kBuiltInIds) {
    ENGINE* listed = Listed(id);
    if (listed == nullptr) continue;
    if (IsBuiltIn(listed)) {
      ENGINE_remove(listed);
    } else {
      Withdraw(listed);
    }
    ENGINE_free(listed);
  }
  ERR_clear_error();
}

// ---- loading and releasing ------------------------------------------------------------

int32_t SecLoadEngine(const char* id, SecEngine** out) {
  TSecState& state = SecState();
  if (id == nullptr || out == nullptr) return ZRTSEC_ERR_PARAM;
  if (std::strcmp(id, kKeyEngineId) == 0) {
    SecLog(kSecLogInfo, "We will use Sec Key for Certificate and Key");
    state.seckey_mode = true;
  }
  ENGINE* e = ENGINE_by_id(id);
  bool from_shared_object = false;
  if (e == nullptr) {
    LoadStep failed = LoadStep::kDynamic;
    std::string reason;
    e = LoadSharedObject(id, &failed, &reason);
    from_shared_object = e != nullptr;
    if (e == nullptr) {
      // Without one, our own engine of that id, where the system has one,
      // joins the TLS library's list (for good); else the failure stands.
      ENGINE* own = BuiltInEngine(id);
      if (own != nullptr && ENGINE_add(own) == 1) e = ENGINE_by_id(id);
      ERR_clear_error();
      if (e == nullptr) return LoadFailed(failed, reason);
    }
  }
  if (!from_shared_object) SecLog(kSecLogInfo, "Engine loaded OK: %s", id);
  // From here the engine is released on every failure (unique_ptr).
  std::unique_ptr<SslEngine> engine(new SslEngine(e));
  if (!engine->Init()) {
    return SecFail(ZRTSEC_ERR_ENGINE_INIT, "[%07x]ENGINE_init, reason: %s", ZRTSEC_ERR_ENGINE_INIT, engine->LastError());
  }
  // An engine the TLS library knew is in its list already (adding it again
  // would fail on its own id); one from its shared object joins it.
  if (from_shared_object && ENGINE_add(e) != 1) {
    return SecFail(ZRTSEC_ERR_ENGINE_ADD, "[%07x]ENGINE_ctrl_cmd_string:LOAD, reason: %s", ZRTSEC_ERR_ENGINE_ADD,
                   SecSslReason());
  }
  if (ENGINE_set_default(e, kDefaultMethods) != 1) {
    return SecFail(ZRTSEC_ERR_ENGINE_DEFAULT, "[%07x]ENGINE_set_default, reason: %s",
                   ZRTSEC_ERR_ENGINE_DEFAULT, SecSslReason());
  }
  if (SecRandStrongSetEngine(e) != 1) {
    SecLog(kSecLogWarn, "RAND_strong_set_engine failed, we will use default random method");
  }
  ERR_clear_error();
  SecLog(kSecLogInfo, "Engine loaded OK: %s", id);
  *out = engine.release();
  return ZRTSEC_OK;
}

int32_t SecUnloadEngine(SecEngine** engine) {
  if (engine == nullptr || *engine == nullptr) return ZRTSEC_OK;
  TSecState& state = SecState();
  const std::string id = (*engine)->Id();
  (void)SecRandStrongSetEngine(nullptr);
  int32_t result = ZRTSEC_OK;
  if (*engine == state.key_engine) state.key_open = false;
  if (*engine == state.device_engine) state.device_open = false;
  // Every engine the library holds is one it loaded (SecLoadEngine).
  auto* loaded = static_cast<SslEngine*>(*engine);
  *engine = nullptr;
  if (!loaded->Release()) {
    result = SecFail(ZRTSEC_ERR_ENGINE_FREE, "[%07x]ENGINE_free, reason: %s", ZRTSEC_ERR_ENGINE_FREE, SecSslReason());
  }
  delete loaded;
  state.seckey_mode = false;
  SecLog(kSecLogInfo, "Engine unloaded: %s", id.c_str());
  return result;
}

// ---- the strong random source ---------------------------------------------------------

int32_t SecRandStrongSetEngine(ENGINE* e) {
  TSecState& state = SecState();
  if (e == nullptr) {
    if (state.strong_rand_engine != nullptr) ENGINE_finish(state.strong_rand_engine);
    state.strong_rand_engine = nullptr;
    return 1;
  }
  const RAND_METHOD* method = ENGINE_get_RAND(e);
  if (method == nullptr || method->bytes == nullptr || ENGINE_init(e) != 1) return 0;
  if (state.strong_rand_engine != nullptr) ENGINE_finish(state.strong_rand_engine);
  state.strong_rand_engine = e;
  return 1;
}

bool SecStrongRandBytes(uint8_t* out, size_t length) {
  if (length > static_cast<size_t>(INT_MAX)) return false;
  if (ENGINE* e = SecState().strong_rand_engine) {
    const RAND_METHOD* method = ENGINE_get_RAND(e);
    return method != nullptr && method->bytes != nullptr && method->bytes(out, static_cast<int>(length)) == 1;
  }
  return RAND_priv_bytes(out, static_cast<int>(length)) == 1;
}

}  // namespace zrtsec_internal

#pragma GCC diagnostic pop
