// A registrar application for the end-to-end tests: our adapter in
// registrar mode (one adapter per process) listening on 127.0.0.1, with the
// four up-calls installed, acting as the application that decides on the
// registrations of the terminals that connect to it.
//
//   rtc_registrar_peer [--port N] [--ipv6] [--tls --cert C --key K [--ca CA] [--key-password-file F]]
//                      [--realm R] [--algorithm md5|sm3] [--user U] [--password P]
//                      [--token T] [--fail-result N]
//
// Policy: a register_req of a registration not challenged yet is answered
// with register_rsp 101 (the configured realm and algorithm, qop "auth"; the
// adapter draws nonce and opaque); the next one is checked: a token answer
// (scheme token) against --token, a digest answer with zrtAuthServerVerify
// against --user and --password; it is answered 1 when right, else with
// --fail-result (default 103, "Auth Failed"). An unregister_req is answered
// with unregister_rsp "Success". Calls are only reported.
//
// Once it listens it prints "READY port=<IPv4 port>" (with --ipv6 also
// "port6=<IPv6 port>"); without --port the system picks the ports. Then one line per
// up-call and per decision on stdout:
//   REG req hReg=0 hAppReg=-1 callid=c1 name=1001 user=1001 scheme=digest credential=0 peer=127.0.0.1:40000
//   REG challenge hReg=0 callid=c1 algorithm=md5 realm=R rc=0
//   REG verify hReg=0 callid=c1 user=1001 ok=1
//   REG token hReg=0 callid=c1 user=1001 ok=1
//   REG result hReg=0 callid=c1 result=1 rc=0
//   REG unreg_req hReg=0 callid=c1 reason=1
//   REG unreg_rsp hReg=0 callid=c1 rc=0
//   REG lost hReg=0 callid=c1 reason=3
//   CALL incoming hCall=0 hAppCall=-1 callid=k1 caller=1001 callee=2002 from=1001 to=2002 peer=127.0.0.1:40000
//   CALL type=4 hCall=0 hAppCall=-1 callid=k1 reason=2
//   CONF type=N hCall=0 hAppCall=-1 len=L
//   NOCALL type=N len=L
// Adapter log texts go to stderr as "LOG <text>". Commands on stdin, one a
// line, each answered by one line:
//   ping            -> PONG            (everything before it was printed)
//   state <hReg>    -> STATE hReg=N used=0|1 hAppReg=M
//   quit            -> BYE             (the adapter torn down, exit 0)
// The end of stdin is quit.
//
// Up-calls run on the adapter's server thread with the adapter lock held:
// they copy their record, print their line and post the event to the main
// thread, which alone calls the adapter's API.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "transport_server.h"  // the system-picked listening port (test support)
#include "zur/zur.h"

namespace {

// ---------------------------------------------------------------- output

std::mutex g_outMutex;

void PeerSay(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PeerSay(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_outMutex);
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PeerLog(const char* text, uint32_t /*length*/) {
  if (text == nullptr) return;
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::lock_guard<std::mutex> lock(g_outMutex);
  std::fprintf(stderr, "LOG %s\n", line.c_str());
  std::fflush(stderr);
}

template <size_t N>
std::string PeerText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void PeerSetText(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}

std::string PeerAddrText(const tagPFC_IPADDR& addr) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (addr.nFamily == kRtcAddrFamilyV4) {
    inet_ntop(AF_INET, addr.abyAddr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(addr.wPort);
  }
  if (addr.nFamily == kRtcAddrFamilyV6) {
    inet_ntop(AF_INET6, addr.abyAddr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(addr.wPort);
  }
  return "none";
}

const char* PeerSchemeName(int32_t scheme) {
  return scheme == emRtcAuthSchemeDigest ? "digest" : (scheme == emRtcAuthSchemeToken ? "token" : "other");
}

// ---------------------------------------------------------------- events

struct PeerEvent {
  enum Kind { kUpReg, kUpCall, kUpConf, kUpNoCall, kCommand, kQuit } kind = kQuit;
  int hApp = -1;
  int handle = -1;
  uint16_t type = 0;
  std::vector<uint8_t> record;
  std::string line;  // kCommand
};

std::mutex g_eventMutex;
std::condition_variable g_eventReady;
std::deque<PeerEvent> g_events;

void PeerPost(PeerEvent ev) {
  std::lock_guard<std::mutex> lock(g_eventMutex);
  g_events.push_back(std::move(ev));
  g_eventReady.notify_one();
}

PeerEvent PeerNext() {
  std::unique_lock<std::mutex> lock(g_eventMutex);
  g_eventReady.wait(lock, [] { return !g_events.empty(); });
  PeerEvent ev = std::move(g_events.front());
  g_events.pop_front();
  return ev;
}

template <class T>
bool PeerCopy(const std::vector<uint8_t>& bytes, T* out) {
  if (bytes.size() != sizeof(T)) return false;
  std::memcpy(static_cast<void*>(out), bytes.data(), sizeof(T));
  return true;
}

PeerEvent PeerUpEvent(PeerEvent::Kind kind, int hApp, int handle, uint16_t type, const uint8_t* buf, uint16_t len) {
  PeerEvent ev;
  ev.kind = kind;
  ev.hApp = hApp;
  ev.handle = handle;
  ev.type = type;
  if (buf != nullptr) ev.record.assign(buf, buf + len);
  return ev;
}

// ---------------------------------------------------------------- up-calls
// (adapter thread, lock held: print, copy, post; never the API)

int PeerRegUpCall(int hAppReg, int hReg, uint16_t type, const uint8_t* buf, uint16_t len) {
  PeerEvent ev = PeerUpEvent(PeerEvent::kUpReg, hAppReg, hReg, type, buf, len);
  TRtcRegReq req;
  TRtcUnRegMsg unreg;
  if (type == emRtcRegisterReq && PeerCopy(ev.record, &req)) {
    PeerSay("REG req hReg=%d hAppReg=%d callid=%s name=%s user=%s scheme=%s credential=%d peer=%s", hReg, hAppReg,
            PeerText(req.m_achCallId).c_str(), PeerText(req.m_achRegName).c_str(),
            PeerText(req.m_achUserId).c_str(), PeerSchemeName(req.m_emScheme), req.m_achCredential[0] != '\0' ? 1 : 0,
            PeerAddrText(req.m_tRecvAddrs.tPeerAddr).c_str());
  } else if ((type == emRtcUnRegisterReq || type == emRtcRegTransportLost) && PeerCopy(ev.record, &unreg)) {
    PeerSay("REG %s hReg=%d callid=%s reason=%d", type == emRtcUnRegisterReq ? "unreg_req" : "lost", hReg,
            PeerText(unreg.m_achCallId).c_str(), unreg.m_emReason);
  } else {
    PeerSay("REG type=%u hReg=%d hAppReg=%d len=%u", type, hReg, hAppReg, len);
  }
  PeerPost(std::move(ev));
  return 0;
}

int PeerCallUpCall(int hAppCall, int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  PeerEvent ev = PeerUpEvent(PeerEvent::kUpCall, hAppCall, hCall, type, buf, len);
  TRtcCallParam param;
  TRtcDisconnect disc;
  if (type == emRtcCallCallIncomming && PeerCopy(ev.record, &param)) {
    PeerSay("CALL incoming hCall=%d hAppCall=%d callid=%s caller=%s callee=%s from=%s to=%s peer=%s", hCall,
            hAppCall, PeerText(param.m_achCallId).c_str(), PeerText(param.m_achCaller).c_str(),
            PeerText(param.m_achCallee).c_str(), PeerText(param.m_achCallerUser).c_str(),
            PeerText(param.m_achCalleeUser).c_str(), PeerAddrText(param.m_tTransAddrs.tPeerAddr).c_str());
  } else if (type == emRtcCallDisconnect && PeerCopy(ev.record, &disc)) {
    PeerSay("CALL type=%u hCall=%d hAppCall=%d callid=%s reason=%d", type, hCall, hAppCall,
            PeerText(disc.m_achCallId).c_str(), disc.m_emReason);
  } else {
    PeerSay("CALL type=%u hCall=%d hAppCall=%d len=%u", type, hCall, hAppCall, len);
  }
  PeerPost(std::move(ev));
  return 0;
}

int PeerConfUpCall(int hAppCall, int hCall, uint16_t type, const uint8_t* /*buf*/, uint16_t len) {
  PeerSay("CONF type=%u hCall=%d hAppCall=%d len=%u", type, hCall, hAppCall, len);
  return 0;
}

int PeerNoCallUpCall(uint16_t type, const uint8_t* /*buf*/, uint16_t len) {
  PeerSay("NOCALL type=%u len=%u", type, len);
  return 0;
}

// ---------------------------------------------------------------- the application

struct PeerOptions {
  uint16_t port = 0;  // 0: the system picks one
  bool ipv6 = false;  // also listen on ::1
  bool tls = false;
  std::string cert, key, ca, keyPasswordFile;
  std::string realm = "registrar.test";
  int32_t algorithm = emRtcHashMd5;
  std::string user = "1001";
  std::string password = "secret";
  std::string token;
  int32_t failResult = emRtcAuthFailed;
};

class PeerRegistrar {
 public:
  explicit PeerRegistrar(const PeerOptions& options) : options_(options) {}

  void OnReg(const PeerEvent& ev) {
    TRtcRegReq req;
    TRtcUnRegMsg unreg;
    if (ev.type == emRtcRegisterReq && PeerCopy(ev.record, &req)) {
      OnRegisterReq(ev.handle, req);
    } else if (ev.type == emRtcUnRegisterReq && PeerCopy(ev.record, &unreg)) {
      TRtcUnRegMsg rsp{};
      PeerSetText(rsp.m_achCallId, PeerText(unreg.m_achCallId));
      rsp.m_emReason = emRtcAuthSuccess;
      const int rc = zrtSendRegCtrlMsg(ev.handle, emRtcUnRegisterRsp, reinterpret_cast<const uint8_t*>(&rsp),
                                       sizeof rsp);
      challenged_.erase(ev.handle);
      PeerSay("REG unreg_rsp hReg=%d callid=%s rc=%d", ev.handle, rsp.m_achCallId, rc);
    } else if (ev.type == emRtcRegTransportLost) {
      challenged_.erase(ev.handle);
    }
  }

  void OnCommand(const std::string& line) {
    char word[32] = {};
    int arg = -1;
    const int n = std::sscanf(line.c_str(), "%31s %d", word, &arg);
    const std::string command = n >= 1 ? word : "";
    if (command == "ping") {
      PeerSay("PONG");
    } else if (command == "state" && n == 2) {
      int hApp = -1;
      const int rc = zrtRegGetAppHandle(arg, &hApp);
      PeerSay("STATE hReg=%d used=%d hAppReg=%d", arg, rc == 0 ? 1 : 0, hApp);
    } else {
      PeerSay("ERR unknown command: %s", line.c_str());
    }
  }

 private:
  void OnRegisterReq(int hReg, const TRtcRegReq& req) {
    const std::string callid = PeerText(req.m_achCallId);
    if (challenged_.count(hReg) == 0) {
      // The application's own handle for a registration it hears of first.
      if (zrtRegSetAppHandle(kAppHandleBase + hReg, hReg) != 0) PeerSay("ERR set app handle hReg=%d", hReg);
      Answer(hReg, req, emRtcAuthNeedAuth);
      return;
    }
    challenged_.erase(hReg);
    bool ok = false;
    if (req.m_emScheme == emRtcAuthSchemeToken) {
      ok = !options_.token.empty() && PeerText(req.m_achCredential) == options_.token &&
           PeerText(req.m_achUserId) == options_.user;
      PeerSay("REG token hReg=%d callid=%s user=%s ok=%d", hReg, callid.c_str(), PeerText(req.m_achUserId).c_str(),
              ok ? 1 : 0);
    } else {
      TRtcAuthVerifyParam param{};
      PeerSetText(param.realm, options_.realm);
      PeerSetText(param.username, options_.user);
      PeerSetText(param.password, options_.password);
      param.bPlainPasswd = 1;
      ok = zrtAuthServerVerify(hReg, &param) == 1;
      PeerSay("REG verify hReg=%d callid=%s user=%s ok=%d", hReg, callid.c_str(), options_.user.c_str(), ok ? 1 : 0);
    }
    Answer(hReg, req, ok ? emRtcAuthSuccess : options_.failResult);
  }

  void Answer(int hReg, const TRtcRegReq& req, int32_t result) {
    TRtcRegRsp rsp{};
    std::memcpy(rsp.m_achCallId, req.m_achCallId, sizeof rsp.m_achCallId);
    rsp.m_wRegNameNum = req.m_wRegNameNum;
    std::memcpy(rsp.m_achRegName, req.m_achRegName, sizeof rsp.m_achRegName);
    rsp.m_wRegAddrNum = req.m_wRegAddrNum;
    rsp.m_tRegAddr = req.m_tRegAddr;
    rsp.m_emResult = result;
    rsp.m_nExpires = req.m_nExpires;
    if (result == emRtcAuthNeedAuth) {
      TRtcAuthChallenge& c = rsp.m_tChallenge;
      PeerSetText(c.m_achRealm, options_.realm);
      c.m_emAlgorithm = options_.algorithm;
      PeerSetText(c.m_achQop, "auth");
      c.m_byScheme = static_cast<uint8_t>(req.m_emScheme == emRtcAuthSchemeToken ? emRtcAuthSchemeToken
                                                                                  : emRtcAuthSchemeDigest);
    }
    const int rc = zrtSendRegCtrlMsg(hReg, emRtcRegisterRsp, reinterpret_cast<const uint8_t*>(&rsp), sizeof rsp);
    if (result == emRtcAuthNeedAuth) {
      if (rc == 0) challenged_.insert(hReg);
      PeerSay("REG challenge hReg=%d callid=%s algorithm=%s realm=%s rc=%d", hReg, rsp.m_achCallId,
              options_.algorithm == emRtcHashMd5 ? "md5" : "sm3", options_.realm.c_str(), rc);
    } else {
      PeerSay("REG result hReg=%d callid=%s result=%d rc=%d", hReg, rsp.m_achCallId, result, rc);
    }
  }

  static constexpr int kAppHandleBase = 100;
  const PeerOptions& options_;
  std::set<int> challenged_;  // hReg: a 101 was sent, its answer not yet decided
};

// ---------------------------------------------------------------- start

bool PeerParse(int argc, char** argv, PeerOptions* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--tls") {
      o->tls = true;
    } else if (a == "--ipv6") {
      o->ipv6 = true;
    } else if (a == "--port" && value(&v)) {
      o->port = static_cast<uint16_t>(std::strtoul(v.c_str(), nullptr, 10));
    } else if (a == "--cert" && value(&o->cert)) {
    } else if (a == "--key" && value(&o->key)) {
    } else if (a == "--ca" && value(&o->ca)) {
    } else if (a == "--key-password-file" && value(&o->keyPasswordFile)) {
    } else if (a == "--realm" && value(&o->realm)) {
    } else if (a == "--user" && value(&o->user)) {
    } else if (a == "--password" && value(&o->password)) {
    } else if (a == "--token" && value(&o->token)) {
    } else if (a == "--fail-result" && value(&v)) {
      o->failResult = static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
    } else if (a == "--algorithm" && value(&v) && (v == "md5" || v == "sm3")) {
      o->algorithm = v == "md5" ? emRtcHashMd5 : emRtcHashSm3;
    } else {
      std::fprintf(stderr, "rtc_registrar_peer: bad argument %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

int PeerInit(const PeerOptions& o, uint16_t port) {
  TRtcAdapterCfg cfg{};
  cfg.IsListening = 1;
  cfg.IsUseIpv6 = o.ipv6 ? 1 : 0;
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;  // zero address: loopback
  cfg.LocalAddrIpv4.wPort = port;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;  // zero address: ::1
  cfg.LocalAddrIpv6.wPort = port;
  cfg.MaxCallNum = 16;
  cfg.MaxRegNum = 16;
  cfg.IsUseTls = o.tls ? 1 : 0;
  PeerSetText(cfg.CertPath, o.cert);
  PeerSetText(cfg.KeyPath, o.key);
  PeerSetText(cfg.CAPath, o.ca);
  if (!o.keyPasswordFile.empty()) {
    // Read from a file, so the password shows on no command line.
    std::ifstream in(o.keyPasswordFile);
    std::string password;
    std::getline(in, password);
    PeerSetText(cfg.KeyPassword, password);
  }
  cfg.LogCallBack = &PeerLog;
  return zrtInitRtcAdapter(&cfg);
}

}  // namespace

int main(int argc, char** argv) {
  PeerOptions options;
  if (!PeerParse(argc, argv, &options)) return 2;
  // The platform layer first, as in the service's process, where it runs
  // before the adapter starts.
  TZurInitParam param;
  ZurInitParamDefault(&param);
  if (ZurInitEx(&param) != ZUR_INIT_OK) {
    std::fprintf(stderr, "rtc_registrar_peer: the platform layer did not start\n");
    return 1;
  }

  // Without a given port the system picks one, read back once listening.
  RtcRegistrarLetSystemPickPort(options.port == 0);
  if (PeerInit(options, options.port) != 0) {
    std::fprintf(stderr, "rtc_registrar_peer: zrtInitRtcAdapter failed\n");
    return 1;
  }
  const int port = RtcRegistrarListenPort(kRtcAddrFamilyV4);
  const int port6 = options.ipv6 ? RtcRegistrarListenPort(kRtcAddrFamilyV6) : 0;
  void* const upcalls[4] = {reinterpret_cast<void*>(&PeerRegUpCall), reinterpret_cast<void*>(&PeerCallUpCall),
                            reinterpret_cast<void*>(&PeerConfUpCall), reinterpret_cast<void*>(&PeerNoCallUpCall)};
  zrtSetAdapterCallBacks(upcalls);

  std::thread input([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      const bool quit = line == "quit";
      PeerEvent ev;
      ev.kind = quit ? PeerEvent::kQuit : PeerEvent::kCommand;
      ev.line = line;
      PeerPost(std::move(ev));
      if (quit) return;
    }
    PeerPost(PeerEvent{});  // end of input: quit
  });
  input.detach();

  if (options.ipv6) {
    PeerSay("READY port=%d port6=%d", port, port6);
  } else {
    PeerSay("READY port=%d", port);
  }
  PeerRegistrar registrar(options);
  for (;;) {
    const PeerEvent ev = PeerNext();
    if (ev.kind == PeerEvent::kQuit) break;
    if (ev.kind == PeerEvent::kUpReg) registrar.OnReg(ev);
    if (ev.kind == PeerEvent::kCommand) registrar.OnCommand(ev.line);
  }
  zrtDestroyRtcAdapter();
  PeerSay("BYE");
  return 0;
}
