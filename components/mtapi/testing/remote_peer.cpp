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
// and one JSON line per observer event: the event, both payload lengths and
// the payloads' 32-bit words when a payload holds at most 16 bytes (a
// larger one, which may be a record with an account, shows its length
// only):
//
//   {"ev":1061,"len":4,"len2":0,"u32":[1400]}
//
// Commands on stdin, one a line, call the flat functions on the session and
// answer with one JSON line each:
//
//   check                          {"cmd":"check","rc":0}   ZrtMt_CFGCheckRmtDataShare
//   get ZrtMt_CFGGetMTUCfg         {"cmd":"get","fn":"...","rc":0,"len":4,"u32":[1400]}
//   set ZrtMt_CFGSetMTUCfg 1400    {"cmd":"set","fn":"...","rc":0}
//   account <user> <password>      {"cmd":"account","rc":0}   ZrtMt_CFGSetTelnetFtpUserInfoCfg
//   req ZrtMt_CFGGetMTUCfgReq      {"cmd":"req","fn":"...","rc":0}   (any request, its
//                                  arguments after the name)
//   (anything else)                {"cmd":"?","line":"<the command's first word>"}
//
// A getter answers the first 16 words of its output. The getters and setters
// are the few of the table below; the requests are every entry function of
// mtapi/mtapi_cfgreq.h.
//
// It runs until it is stopped (SIGTERM). Its log file goes to a temporary
// folder of its own, removed at the end.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_basefset.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgreq.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi_baseapi.h"
#include "mtapi_cfgreq_entries.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

std::mutex g_lock;  // the lines and the flags below
std::condition_variable g_wake;
bool g_loginResult = false;
bool g_hook = false;
std::deque<std::string> g_commands;  // lines of stdin, oldest first
std::atomic<bool> g_stop{false};

void Say(const std::string& line) {
  std::lock_guard<std::mutex> g(g_lock);
  std::cout << "@@ " << line << std::endl;
}

void SayJson(const std::string& line) {
  std::lock_guard<std::mutex> g(g_lock);
  std::cout << line << std::endl;
}

// ,"<key>":[w0,w1,...]: the 32-bit words of the bytes (a last partial word
// filled with zeros), at most `most` words.
std::string PeerWords(const char* key, const void* p, uint32_t len, uint32_t most) {
  std::string out = std::string(",\"") + key + "\":[";
  const uint32_t words = std::min<uint32_t>((len + 3) / 4, most);
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t w = 0;
    std::memcpy(&w, static_cast<const uint8_t*>(p) + 4 * i, std::min<uint32_t>(4, len - 4 * i));
    out += (i ? "," : "") + std::to_string(w);
  }
  return out + "]";
}

constexpr uint32_t kPeerEventWords = 4;  // payloads of at most 16 bytes show their words

void SayEvent(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2) {
  std::string line = "{\"ev\":" + std::to_string(eventId) + ",\"len\":" + std::to_string(len1) +
                     ",\"len2\":" + std::to_string(len2);
  if (p1 != nullptr && len1 > 0 && len1 <= 4 * kPeerEventWords) line += PeerWords("u32", p1, len1, kPeerEventWords);
  if (p2 != nullptr && len2 > 0 && len2 <= 4 * kPeerEventWords) line += PeerWords("u32b", p2, len2, kPeerEventWords);
  SayJson(line + "}");
}

// On the API task: only prints and wakes the main thread.
uint32_t Observe(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  SayEvent(eventId, p1, p2, len1, len2);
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

// ---- commands ------------------------------------------------------------------

constexpr uint32_t kPeerGetWords = 16;

// A getter: its output's bytes (any size) and the function's result.
using PeerGet = std::function<uint32_t(uint32_t sessionId, std::vector<uint8_t>* out)>;
template <class T>
PeerGet PeerGetter(uint32_t (*fn)(T*, uint32_t)) {
  return [fn](uint32_t sessionId, std::vector<uint8_t>* out) {
    auto v = std::make_unique<T>();
    std::memset(v.get(), 0, sizeof *v);
    const uint32_t rc = fn(v.get(), sessionId);
    out->assign(reinterpret_cast<const uint8_t*>(v.get()), reinterpret_cast<const uint8_t*>(v.get()) + sizeof *v);
    return rc;
  };
}
// A setter of one number.
using PeerSet = std::function<uint32_t(uint32_t sessionId, uint32_t value)>;
template <class T>
PeerSet PeerSetter(uint32_t (*fn)(T, uint32_t)) {
  return [fn](uint32_t sessionId, uint32_t value) { return fn(T(value), sessionId); };
}

struct PeerGetRow {
  const char* name;
  PeerGet get;
};
struct PeerSetRow {
  const char* name;
  PeerSet set;
};

const std::vector<PeerGetRow>& PeerGetters() {
  static const std::vector<PeerGetRow> rows = {
      {"ZrtMt_CFGGetMTUCfg", PeerGetter(&ZrtMt_CFGGetMTUCfg)},
      {"ZrtMt_CFGGetShowMtTimeCfg", PeerGetter(&ZrtMt_CFGGetShowMtTimeCfg)},
      {"ZrtMt_CFGGetUseZurTelnetCfg", PeerGetter(&ZrtMt_CFGGetUseZurTelnetCfg)},
      {"ZrtMt_CFGGetAPSListCfg", PeerGetter(&ZrtMt_CFGGetAPSListCfg)},
      {"ZrtMt_CFGGetTAVOCtrlOsdFuncCfg", PeerGetter(&ZrtMt_CFGGetTAVOCtrlOsdFuncCfg)},
      {"ZrtMt_CFGGetIsTAVOTerlRt", PeerGetter(&ZrtMt_CFGGetIsTAVOTerlRt)},
  };
  return rows;
}

const std::vector<PeerSetRow>& PeerSetters() {
  static const std::vector<PeerSetRow> rows = {
      {"ZrtMt_CFGSetMTUCfg", PeerSetter(&ZrtMt_CFGSetMTUCfg)},
      {"ZrtMt_CFGSetShowMtTimeCfg", PeerSetter(&ZrtMt_CFGSetShowMtTimeCfg)},
      {"ZrtMt_CFGSetUseZurTelnetCfg", PeerSetter(&ZrtMt_CFGSetUseZurTelnetCfg)},
  };
  return rows;
}

// A name of the command line may only be one of the tables' (it is printed).
std::string PeerCall(const std::string& cmd, const std::string& fn, const char* kind, uint32_t rc) {
  return std::string("{\"cmd\":\"") + kind + "\",\"fn\":\"" + fn + "\",\"rc\":" + std::to_string(rc);
}

void RunCommand(uint32_t sessionId, const std::string& line) {
  std::istringstream in(line);
  std::string cmd, fn;
  in >> cmd >> fn;
  std::vector<uint32_t> args;
  for (std::string word; in >> word;) args.push_back(uint32_t(std::strtoll(word.c_str(), nullptr, 0)));
  if (cmd == "check") {
    SayJson("{\"cmd\":\"check\",\"rc\":" + std::to_string(ZrtMt_CFGCheckRmtDataShare(sessionId)) + "}");
    return;
  }
  if (cmd == "account") {
    std::istringstream words(line);
    std::string skip, user, password;
    words >> skip >> user >> password;
    TMTFtpTelnetAccountInfo_Api account{};
    std::strncpy(account.achUsername, user.c_str(), sizeof account.achUsername - 1);
    std::strncpy(account.achPassword, password.c_str(), sizeof account.achPassword - 1);
    const uint32_t rc = ZrtMt_CFGSetTelnetFtpUserInfoCfg(account, sessionId);
    std::memset(&account, 0, sizeof account);
    SayJson("{\"cmd\":\"account\",\"rc\":" + std::to_string(rc) + "}");
    return;
  }
  if (cmd == "get") {
    for (const PeerGetRow& row : PeerGetters()) {
      if (fn != row.name) continue;
      std::vector<uint8_t> out;
      const uint32_t rc = row.get(sessionId, &out);
      SayJson(PeerCall(cmd, fn, "get", rc) + ",\"len\":" + std::to_string(out.size()) +
              PeerWords("u32", out.data(), uint32_t(out.size()), kPeerGetWords) + "}");
      return;
    }
  } else if (cmd == "set" && args.size() == 1) {
    for (const PeerSetRow& row : PeerSetters()) {
      if (fn == row.name) {
        SayJson(PeerCall(cmd, fn, "set", row.set(sessionId, args[0])) + "}");
        return;
      }
    }
  } else if (cmd == "req") {
    for (uint32_t i = 0; i < kMtCfgReqEntryCount; ++i) {
      const TMtCfgReqEntry& e = kMtCfgReqEntries[i];
      if (fn != e.name || args.size() != e.nArgs) continue;
      uint32_t words[3] = {0, 0, 0};
      std::copy_n(args.begin(), std::min<size_t>(args.size(), 3), words);
      SayJson(PeerCall(cmd, fn, "req", e.call(words, sessionId)) + "}");
      return;
    }
  }
  // Unknown: only the first word, cut to letters (never the arguments).
  std::string word;
  for (char c : cmd.substr(0, 32)) {
    if (std::isalpha(static_cast<unsigned char>(c))) word.push_back(c);
  }
  SayJson("{\"cmd\":\"?\",\"line\":\"" + word + "\"}");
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
  // A debug-shell login of this process's own (the telnet switch's road:
  // "user:password"), its port chosen by the kernel.
  if (const char* login = std::getenv("MTAPI_PEER_SHELL_LOGIN")) {
    const std::string text(login);
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
      ZurSetTelnetUserPwd(text.substr(0, colon).c_str(), text.substr(colon + 1).c_str());
      (void)ZurTelSvrSetPortRange(0, 0);
    }
    unsetenv("MTAPI_PEER_SHELL_LOGIN");
  }
  ZrtMt_SetNotifyCallback(&Observe);
  RegBsSessionDestroyHook(&DestroyHook, "remote peer");
  uint32_t id = 0;
  const uint32_t rc = ZrtMt_CreateSession(&id, &param);
  std::memset(&param, 0, sizeof param);
  Say("CREATE " + std::to_string(rc) + " " + std::to_string(id));

  // Lines of stdin become commands of the main thread (the reader ends at
  // the end of the input; it is left behind at the stop).
  std::thread([] {
    for (std::string line; std::getline(std::cin, line);) {
      std::lock_guard<std::mutex> g(g_lock);
      g_commands.push_back(line);
      g_wake.notify_all();
    }
  }).detach();

  bool keySaid = false, sessionsSaid = false;
  std::unique_lock<std::mutex> lock(g_lock);
  while (!g_stop.load()) {
    g_wake.wait(lock, [&] {
      return g_stop.load() || !g_commands.empty() || (g_loginResult && !keySaid) || (g_hook && !sessionsSaid);
    });
    if (g_stop.load()) break;
    if (g_loginResult && !keySaid) {
      keySaid = true;
      lock.unlock();
      SayKey(id);
      lock.lock();
    } else if (g_hook && !sessionsSaid) {
      sessionsSaid = true;
      lock.unlock();
      Say("SESSIONS " + std::to_string(ZrtMt_GetSessionNum()));
      lock.lock();
    } else if (!g_commands.empty()) {
      const std::string line = g_commands.front();
      g_commands.pop_front();
      lock.unlock();
      RunCommand(id, line);
      lock.lock();
    }
  }
  lock.unlock();
  ZrtMt_BSUninit();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
