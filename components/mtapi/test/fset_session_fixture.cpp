// Test support of the base function set (see fset_session_fixture.h).

#include "fset_session_fixture.h"

#include <cstring>

#include "mtapi_factory.h"
#include "mtutils/mtcrypto.h"

namespace fsettest {

namespace {

std::mutex g_fsetProbeLock;
std::vector<FsetEvent> g_fsetEvents;
std::vector<uint32_t> g_fsetLost;
size_t g_fsetDispatched = 0;
FsetBaseApi* g_fsetCurrentApi = nullptr;

void FsetDispatch(CMtMsg*, uint32_t, uint32_t, uint32_t) {
  std::lock_guard<std::mutex> g(g_fsetProbeLock);
  ++g_fsetDispatched;
}

void FsetLost(uint32_t sessionId) {
  {
    std::lock_guard<std::mutex> g(g_fsetProbeLock);
    g_fsetLost.push_back(sessionId);
  }
  if (FsetBaseApi* api = FsetBaseApi::Current()) api->Drop(sessionId);
}

}  // namespace

uint32_t FsetObserve(uint32_t eventId, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t sessionId) {
  FsetEvent e;
  e.id = eventId;
  e.session = sessionId;
  e.onApiTask = MtApiLockHeldHere();
  if (p1 != nullptr && len1 != 0) {
    const auto* b = static_cast<const uint8_t*>(p1);
    e.data.assign(b, b + len1);
  }
  std::lock_guard<std::mutex> g(g_fsetProbeLock);
  g_fsetEvents.push_back(std::move(e));
  return 0;
}

void FsetProbe::Reset() {
  std::lock_guard<std::mutex> g(g_fsetProbeLock);
  g_fsetEvents.clear();
  g_fsetLost.clear();
  g_fsetDispatched = 0;
}

std::vector<FsetEvent> FsetProbe::Events() {
  std::lock_guard<std::mutex> g(g_fsetProbeLock);
  return g_fsetEvents;
}

std::vector<FsetEvent> FsetProbe::EventsOf(uint32_t id) {
  std::vector<FsetEvent> out;
  for (auto& e : Events())
    if (e.id == id) out.push_back(e);
  return out;
}

std::vector<uint32_t> FsetProbe::Lost() {
  std::lock_guard<std::mutex> g(g_fsetProbeLock);
  return g_fsetLost;
}

size_t FsetProbe::Dispatched() {
  std::lock_guard<std::mutex> g(g_fsetProbeLock);
  return g_fsetDispatched;
}

uint32_t FsetBaseApi::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) {
  if (out == nullptr) return 1;
  if (iid == IID_IMtBaseFSet) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sets_.find(sessionId);
    if (it == sets_.end()) return 1;
    it->second->AddRef();
    *out = static_cast<IMtApiIF*>(it->second);
    return 0;
  }
  return QueryOwnInterface(IID_IMtBaseApi, iid, out);
}

void FsetBaseApi::Put(uint32_t sessionId, CMtBaseFSet* set) {
  set->AddRef();
  std::lock_guard<std::mutex> g(lock_);
  sets_[sessionId] = set;
}

void FsetBaseApi::Drop(uint32_t sessionId) {
  CMtBaseFSet* set = nullptr;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sets_.find(sessionId);
    if (it == sets_.end()) return;
    set = it->second;
    sets_.erase(it);
  }
  set->Release();
}

bool FsetBaseApi::Has(uint32_t sessionId) {
  std::lock_guard<std::mutex> g(lock_);
  return sets_.count(sessionId) != 0;
}

FsetBaseApi::~FsetBaseApi() {
  if (g_fsetCurrentApi == this) g_fsetCurrentApi = nullptr;
  for (auto& [id, set] : sets_) set->Release();
}

TMtApiAppBinding FsetBaseApi::Binding() {
  g_fsetCurrentApi = this;
  TMtApiAppBinding b;
  b.baseApi = this;
  b.dispatchToPackages = &FsetDispatch;
  b.sessionLost = &FsetLost;
  return b;
}

FsetBaseApi* FsetBaseApi::Current() { return g_fsetCurrentApi; }

CMtBaseFSet* FsetMakeSet(int appType, uint32_t sessionId, uint32_t dstIID, const TMtCreateSessionParam_Api& param) {
  IMtApiIF* object = nullptr;
  if (CreateBaseObject(CLSID_CMtBaseFSet, &object, &appType) != 0 || object == nullptr) return nullptr;
  auto* set = static_cast<CMtBaseFSet*>(static_cast<IMtBaseFSet*>(static_cast<IMtFSet*>(object)));
  set->SetSrcIID(kMtApiInsBase + sessionId);
  set->SetDstIID(dstIID);
  set->SetLoginParam(param);
  set->SetNotifyCallback(&FsetObserve);
  return set;
}

TMtCreateSessionParam_Api FsetParam(uint32_t appType, uint32_t mode, const std::string& user,
                                    const std::string& password, const std::string& ip, uint16_t port) {
  TMtCreateSessionParam_Api p{};
  p.emAppType = appType;
  p.emMode = mode;
  std::strncpy(p.achUserName, user.c_str(), sizeof p.achUserName - 1);
  std::strncpy(p.achPassword, password.c_str(), sizeof p.achPassword - 1);
  std::strncpy(p.achMtIp, ip.c_str(), sizeof p.achMtIp - 1);
  p.wPort = port;
  return p;
}

std::string FsetExpectedDigest(uint32_t digestType, const std::string& password, const std::string& nonce,
                               const std::string& cnonce) {
  std::string h1;
  if (digestType == 0) {
    uint8_t d[32];
    uint32_t dl = sizeof d;
    encrypt::mtGenSM3Code(reinterpret_cast<const uint8_t*>(password.data()), uint32_t(password.size()), d, &dl);
    h1.assign(reinterpret_cast<char*>(d), dl);
  } else {
    char hex[33] = {};
    mtMd5HexStr(reinterpret_cast<const uint8_t*>(password.data()), uint32_t(password.size()), hex);
    h1 = hex;
  }
  uint8_t out[64];
  uint32_t outLen = sizeof out;
  MTUTILS::CalcDigPwd(int(digestType), h1.data(), uint32_t(h1.size()), nonce.data(), uint32_t(nonce.size()),
                      cnonce.data(), uint32_t(cnonce.size()), out, &outLen);
  return std::string(reinterpret_cast<char*>(out), outLen);
}

}  // namespace fsettest
