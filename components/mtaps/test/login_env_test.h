#pragma once
// What the login tests share: an address server that takes connections and
// never answers (so a request the client really sends stays in flight and
// only the test's own notifications drive the login), the configured list
// pointing at it, and small readers of the client's state.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aps_env.h"
#include "mtaps.h"
#include "mtapsloginbase.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace logintest {

// 127.0.0.n in network order (first octet in the lowest byte).
inline uint32_t LoopbackIp(uint8_t n) { return 0x0000007Fu | (static_cast<uint32_t>(n) << 24); }

// Listens on every address at a free port; connections are taken on demand
// and kept open without a byte of answer.
class LoginSilentServer {
 public:
  LoginSilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd_, 32) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "silent server not listening";
      return;
    }
    port_ = ntohs(addr.sin_port);
  }
  ~LoginSilentServer() {
    for (int c : conns_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  LoginSilentServer(const LoginSilentServer&) = delete;
  LoginSilentServer& operator=(const LoginSilentServer&) = delete;

  uint16_t Port() const { return port_; }
  // Takes connections until `count` have arrived, at most 5 s of real time.
  bool WaitConnections(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (conns_.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) == 1) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) conns_.push_back(c);
      }
    }
    return conns_.size() >= count;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> conns_;
};

// A configured list of default entries 127.0.0.1, .2, ... (automatic choice),
// and both login ports at the silent server.
inline void WriteLoginConfig(uint16_t port, size_t entries) {
  std::vector<std::string> hosts;
  for (size_t i = 0; i < entries; ++i) hosts.push_back("127.0.0." + std::to_string(i + 1));
  apstest::WriteApsConfig(hosts, port, port);
}

inline mt::TMtApsLoginParam LoginParam(const std::string& user = "alice") {
  mt::TMtApsLoginParam param;
  param.set_username(user);
  param.set_password("Pw-LoginSecret-1");
  param.set_md5password("0123456789abcdef0123456789abcdef");
  param.set_software_ver("1.0");
  param.set_model_name("PC");
  return param;
}

inline mt::TMtApsLoginErrcode LoginResult(bool ok, uint32_t http, uint32_t aps) {
  mt::TMtApsLoginErrcode r;
  r.set_is_sucess(ok);
  r.set_http_errcode(http);
  r.set_aps_errcode(aps);
  return r;
}

// The result of one attempt, as the client posts it to itself.
inline CMtMsg LoginRsp(const mt::TMtApsLoginErrcode& result) {
  CMtMsg msg = apstest::Notify(ev::Ev_MT_LoginApsSvr_Rsp, mtpbtest::U32(0));
  msg.AddBody(result);
  return msg;
}

inline CMtMsg PlatInfo(uint32_t code, const std::string& body) {
  return apstest::Notify(ev::Ev_MT_ApsPlatInfo_Ntf, apstest::HttpParam(code, body));
}

inline void SetCall(bool inCall) {
  mt::TMtCallLinkSate call;
  call.set_call_state(inCall ? mt::emCallConnected : mt::emCallIdle);
  apstest::Write("emMt_Rt_CallInfo", call);
}

// A supplied address (new-format list entry).
inline mt::TMtAPSSvrAddr SuppliedAddr(uint8_t n, uint32_t priority, bool isNew = true, uint32_t timeout = 60000) {
  mt::TMtAPSSvrAddr a;
  a.set_aps_login_ip(LoopbackIp(n));
  a.set_priority(priority);
  a.set_timeout(timeout);
  a.set_is_new_aps(isNew);
  a.set_is_sort_fininsh(isNew);
  return a;
}

// The key's record; empty when the key holds nothing readable.
template <class T>
T ReadOrEmpty(const std::string& key) {
  T record;
  if (mtDscGetData(key, &record) != 0) record.Clear();
  return record;
}

// A platform type the client never writes (the old platform with https).
inline mt::TPlatformType UntouchedPlatformType() {
  mt::TPlatformType type;
  type.set_em_platform(mt::emOLD_PLATFORM);
  type.set_https(true);
  return type;
}

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace logintest
