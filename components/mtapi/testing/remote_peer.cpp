// The remote peer of the client API tests: a client API of application type
// 1 in a process of its own. It connects an API session over a TCP node to a
// gateway on the loopback address, hand-shakes, logs in and subscribes, and
// prints one line per observer event and per session loss:
//
//   MTAPI_PEER_PASSWORD=<password> mtapi_remote_peer <port> [<user>]
//
// (the password comes by the environment, never on the command line)
//   READY port=<port>        at start (the test's ready line)
//   @@ CONNECT <rc>          ConnectMt's result (0 connected)
//   @@ EV 1025 <result>      the login's result
//   @@ KEY <type> <length>   the session key after a login result
//   @@ EV 1026               the session ended
//   @@ LOST <session>        the node went: the session was released
//
// It runs until it is stopped (SIGTERM).

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "mtapi/mtapi_basefset.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapi_app.h"
#include "mtapi_factory.h"
#include "mtbasefset.h"
#include "zur/zur.h"

// Until the factory of the base package is linked in, the peer makes the
// one class it needs; the factory's own definition takes precedence.
__attribute__((weak)) uint32_t CreateBaseObject(const TMtGuid& clsid, IMtApiIF** out, void* context) {
  if (out == nullptr) return 1;
  *out = nullptr;
  if (!(clsid == CLSID_CMtBaseFSet)) return 1;
  IMtApiIF* object = NewMtBaseFSet(context);
  object->Init(context);
  void* p = nullptr;
  const uint32_t rc = object->QueryInterface(IID_IMtBaseFSet, &p, 0);
  *out = static_cast<IMtApiIF*>(p);
  return rc;
}

namespace {

constexpr uint32_t kSession = 1;
std::mutex g_sayLock;
std::atomic<bool> g_stop{false};

void Say(const std::string& line) {
  std::lock_guard<std::mutex> g(g_sayLock);
  std::cout << "@@ " << line << std::endl;
}

// The sessions of this peer, by id (the base API object as the
// application asks for it).
class PeerBaseApi : public IMtApiIF {
 public:
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  uint32_t QueryInterface(const TMtGuid& iid, void** out, uint32_t sessionId) override {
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
  void Put(uint32_t id, CMtBaseFSet* set) {
    std::lock_guard<std::mutex> g(lock_);
    sets_[id] = set;  // the caller's reference
  }
  CMtBaseFSet* Find(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sets_.find(id);
    return it == sets_.end() ? nullptr : it->second;
  }
  void Release(uint32_t id) {
    CMtBaseFSet* set = nullptr;
    {
      std::lock_guard<std::mutex> g(lock_);
      auto it = sets_.find(id);
      if (it == sets_.end()) return;
      set = it->second;
      sets_.erase(it);
    }
    set->Release();
  }

 private:
  std::mutex lock_;
  std::map<uint32_t, CMtBaseFSet*> sets_;
};

PeerBaseApi* g_api = nullptr;

uint32_t Observe(uint32_t eventId, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t sessionId) {
  if (eventId == kMtApiEvLoginResult && p1 != nullptr && len1 == sizeof(TMtcLoginRet_Api)) {
    TMtcLoginRet_Api ret;
    std::memcpy(&ret, p1, sizeof ret);
    Say("EV 1025 " + std::to_string(ret.dwResult));
    if (CMtBaseFSet* set = g_api->Find(sessionId)) {
      uint8_t key[kMtApiKeyMax + 1] = {};
      uint16_t size = sizeof key;
      uint32_t type = 0;
      set->GetSessionKey(key, &size, &type);
      std::memset(key, 0, sizeof key);
      Say("KEY " + std::to_string(type) + " " + std::to_string(size));
    }
  } else {
    Say("EV " + std::to_string(eventId));
  }
  return 0;
}

void Lost(uint32_t sessionId) {
  Say("LOST " + std::to_string(sessionId));
  g_api->Release(sessionId);
}

}  // namespace

int main(int argc, char** argv) {
  const char* pwd = std::getenv("MTAPI_PEER_PASSWORD");
  if (argc < 2 || pwd == nullptr) {
    std::fprintf(stderr, "usage: MTAPI_PEER_PASSWORD=<password> %s <port> [<user>]\n", argv[0]);
    return 2;
  }
  signal(SIGTERM, [](int) { g_stop.store(true); });
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  std::cout << "READY port=" << port << std::endl;

  PeerBaseApi api;
  g_api = &api;
  TMtApiAppBinding binding;
  binding.baseApi = &api;
  binding.sessionLost = &Lost;
  if (MtApiAppStart(binding) != 0) {
    Say("FAIL start");
    return 1;
  }
  int appType = 1;
  IMtApiIF* object = nullptr;
  if (CreateBaseObject(CLSID_CMtBaseFSet, &object, &appType) != 0 || object == nullptr) {
    Say("FAIL set");
    return 1;
  }
  auto* set = static_cast<CMtBaseFSet*>(object);
  TMtCreateSessionParam_Api param{};
  param.emAppType = 9;  // emClientAppPexdora: several at once, inner password allowed
  param.emMode = 1;     // inner password
  std::strncpy(param.achUserName, argc > 2 ? argv[2] : "remote", sizeof param.achUserName - 1);
  std::strncpy(param.achPassword, pwd, sizeof param.achPassword - 1);
  std::strncpy(param.achMtIp, "127.0.0.1", sizeof param.achMtIp - 1);
  param.wPort = port;
  unsetenv("MTAPI_PEER_PASSWORD");
  {
    CMtApiAutoLock lock;
    set->SetSrcIID(kMtApiInsBase + kSession);
    set->SetDstIID(kMtApiAccessIID);
    set->SetLoginParam(param);
    api.Put(kSession, set);
    const uint32_t rc = set->ConnectMt(param);
    std::memset(&param, 0, sizeof param);
    Say("CONNECT " + std::to_string(rc));
    if (rc == 0) {
      set->SubscribeMsg();
      set->SetNotifyCallback(&Observe);
      set->HandShakeReq();
      set->SubscribeMsg();
    }
  }
  while (!g_stop.load()) pause();
  MtApiAppStop();
  ZurQuit();
  return 0;
}
