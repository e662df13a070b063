// The process's engines by id: our in-process secure-key engine
// ("qvseckey", a software token) and secure-device engine ("qvsecdev").

#include <map>
#include <memory>
#include <string>

#include "sec_internal.h"

namespace zrtsec_internal {

// The built-in engines (sec_engine_softkey.cpp).
std::unique_ptr<SecEngine> SecMakeSoftKeyEngine();
std::unique_ptr<SecEngine> SecMakeSecDeviceEngine();

namespace {

std::map<std::string, std::unique_ptr<SecEngine>>& Registry() {
  static std::map<std::string, std::unique_ptr<SecEngine>> engines;
  return engines;
}

std::unique_ptr<SecEngine> MakeBuiltIn(const std::string& id) {
  if (id == "qvseckey") return SecMakeSoftKeyEngine();
  if (id == "qvsecdev") return SecMakeSecDeviceEngine();
  return nullptr;
}

}  // namespace

SecEngine* SecFindEngine(const char* id) {
  if (id == nullptr) return nullptr;
  auto& engines = Registry();
  auto it = engines.find(id);
  if (it == engines.end()) {
    std::unique_ptr<SecEngine> engine = MakeBuiltIn(id);
    if (engine == nullptr) return nullptr;
    it = engines.emplace(id, std::move(engine)).first;
  }
  return it->second.get();
}

void SecRegisterEngine(const char* id, std::unique_ptr<SecEngine> engine) {
  if (id == nullptr) return;
  auto& engines = Registry();
  if (engine == nullptr) {
    engines.erase(id);  // the built-in one comes back on the next look-up
  } else {
    engines[id] = std::move(engine);
  }
}

}  // namespace zrtsec_internal
