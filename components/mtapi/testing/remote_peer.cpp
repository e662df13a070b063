// The remote peer of the client API tests: the client API of application
// type 1 in a process of its own, through its flat functions. It creates an
// API session over a TCP node to a gateway on the loopback address
// (handshake, login, subscription) and prints one line per observer event,
// per session-destroy hook and per state it is asked for:
//
//   MTAPI_PEER_PASSWORD=<password> mtapi_remote_peer <port> [<user>]
//
// (the password comes by the environment, never on the command line)
//
//   READY port=<port>        at start (the test's ready line)
//   @@ CREATE <rc> <id>      ZrtMt_CreateSession's result and session id
//   @@ EV 1025 <result>      the login's result
//   @@ KEY <type> <length>   the session's key once the login result is in
//   @@ EV 1026               the session ended
//   @@ HOOK <id>             the destroy hook ran for the session
//   @@ SESSIONS <n>          the session count after the hook
//
// It runs until it is stopped (SIGTERM). Its log file goes to a temporary
// folder of its own, removed at the end.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_basefset.h"
#include "mtapi_baseapi.h"

namespace {

std::mutex g_lock;  // the lines and the flags below
std::condition_variable g_wake;
bool g_loginResult = false;
bool g_hook = false;
std::atomic<bool> g_stop{false};

void Say(const std::string& line) {
  std::lock_guard<std::mutex> g(g_lock);
  std::cout << "@@ " << line << std::endl;
}

// On the API task: only prints and wakes the main thread.
uint32_t Observe(uint32_t eventId, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t) {
  if (eventId == kMtApiEvLoginResult && p1 != nullptr && len1 == sizeof(TMtcLoginRet_Api)) {
    TMtcLoginRet_Api ret;
    std::memcpy(&ret, p1, sizeof ret);
    Say("EV 1025 " + std::to_string(ret.dwResult));
    std::lock_guard<std::mutex> g(g_lock);
    g_loginResult = true;
    g_wake.notify_all();
  } else {
    Say("EV " + std::to_string(eventId));
  }
  return 0;
}

void DestroyHook(uint32_t sessionId) {
  Say("HOOK " + std::to_string(sessionId));
  std::lock_guard<std::mutex> g(g_lock);
  g_hook = true;
  g_wake.notify_all();
}

// The key the session holds now (type and length only).
void SayKey(uint32_t sessionId) {
  void* p = nullptr;
  if (QueryBsSessionIF(sessionId, IID_IMtBaseFSet, &p) != 0 || p == nullptr) {
    Say("KEY none");
    return;
  }
  auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
  uint8_t key[kMtApiKeyMax + 1] = {};
  uint16_t size = sizeof key;
  uint32_t type = 0;
  set->GetSessionKey(key, &size, &type);
  std::memset(key, 0, sizeof key);
  set->Release();
  Say("KEY " + std::to_string(type) + " " + std::to_string(size));
}

}  // namespace

int main(int argc, char** argv) {
  const char* pwd = std::getenv("MTAPI_PEER_PASSWORD");
  if (argc < 2 || pwd == nullptr) {
    std::fprintf(stderr, "usage: MTAPI_PEER_PASSWORD=<password> %s <port> [<user>]\n", argv[0]);
    return 2;
  }
  signal(SIGTERM, [](int) {
    g_stop.store(true);
    g_wake.notify_all();
  });
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  char dir[] = "/tmp/mtapi_remote_peer_XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
  std::cout << "READY port=" << port << std::endl;

  TMtCreateSessionParam_Api param{};
  param.emAppType = 9;  // emClientAppPexdora: several at once, inner password allowed
  param.emMode = 1;     // inner password
  std::strncpy(param.achUserName, argc > 2 ? argv[2] : "remote", sizeof param.achUserName - 1);
  std::strncpy(param.achPassword, pwd, sizeof param.achPassword - 1);
  std::strncpy(param.achMtIp, "127.0.0.1", sizeof param.achMtIp - 1);
  param.wPort = port;
  unsetenv("MTAPI_PEER_PASSWORD");

  if (ZrtMt_BSInitalize(1, 1, nullptr) != 0) {
    Say("FAIL init");
    return 1;
  }
  ZrtMt_SetNotifyCallback(&Observe);
  RegBsSessionDestroyHook(&DestroyHook, "remote peer");
  uint32_t id = 0;
  const uint32_t rc = ZrtMt_CreateSession(&id, &param);
  std::memset(&param, 0, sizeof param);
  Say("CREATE " + std::to_string(rc) + " " + std::to_string(id));

  std::unique_lock<std::mutex> lock(g_lock);
  g_wake.wait(lock, [] { return g_loginResult || g_stop.load(); });
  lock.unlock();
  if (g_loginResult) SayKey(id);
  lock.lock();
  g_wake.wait(lock, [] { return g_hook || g_stop.load(); });
  lock.unlock();
  if (g_hook) Say("SESSIONS " + std::to_string(ZrtMt_GetSessionNum()));
  lock.lock();
  g_wake.wait(lock, [] { return g_stop.load(); });
  lock.unlock();
  ZrtMt_BSUninit();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
