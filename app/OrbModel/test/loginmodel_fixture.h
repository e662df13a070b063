#pragma once
// Test support of the login: what the login model's tests and the login
// page's tests set up alike.
// - LoginDataStore: the stack's data store of the session's local share
//   (the store's server and its client) under a temporary folder;
// - LoginFacts: the machine the login looks at (one interface, its default
//   route, a name server, the address server's name resolved);
// - ApsResult, RestResult, Registration: the stack's results fed as the
//   stack delivers them (through the owner's callback).
#include <gtest/gtest.h>

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "orb/netutil.h"
#include "zurtest/temp_dir.h"

namespace orbtest {

// The stack's data store of the session's local share.
class LoginDataStore {
 public:
  // The store under a new temporary folder named after `name` (fatal
  // failures).
  void Start(const char* name) {
    dir_ = zurtest::MakeTempDir(name);
    ASSERT_FALSE(dir_.empty());
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.c_str()), 1);
    InitMtDsc(port);
    up_ = true;
  }
  // The client and the server ended, the folder removed (once).
  void Stop() {
    if (!up_) return;
    mtDscSetReInit(0);
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    up_ = false;
  }
  void Store(const char* key, const google::protobuf::MessageLite& record) {
    ASSERT_EQ(mtDscSetData(key, &record), 0) << key;
  }

 private:
  std::string dir_;
  bool up_ = false;
};

// The machine of a login test: eth0 up at 10.0.0.7, the default route
// through 10.0.0.1 in a routing table under home/facts, the name server
// 10.0.0.1, and `server` resolving to `serverIp` (an IPv4 value, first
// octet in the lowest byte); other names do not resolve.
inline orb::SystemFacts LoginFacts(const std::string& home, const std::string& server, uint32_t serverIp) {
  orb::SystemFacts facts;
  facts.interfaces = [] {
    return std::optional<orb::InterfaceList>(orb::InterfaceList{orb::InterfaceAddress::ip("eth0", true, "10.0.0.7")});
  };
  facts.nameServers = [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{"10.0.0.1"}); };
  facts.root = home + "/facts";
  std::filesystem::create_directories(facts.root + "/proc/net");
  std::ofstream(facts.root + "/proc/net/route")
      << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      << "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
  facts.lookup4 = [server, serverIp](const std::string& host) -> std::optional<uint32_t> {
    if (host == server) return serverIp;
    return std::nullopt;
  };
  return facts;
}

// The address server's login result (event 1379, two payloads).
inline void ApsResult(int32_t success, uint32_t http, uint32_t aps) {
  TMtApsLoginErrcode_Api code{};
  code.bIsSucess = success;
  code.dwHttpErrcode = http;
  code.dwApsErrcode = aps;
  TPlatformInfo_Api platform{};
  std::strcpy(platform.achVersion, "5.2.0");
  CMtEntityCtrl::ApiMsgCallBack(1379, &code, &platform, sizeof code, sizeof platform, 1);
}

// A REST result: `event` with its error id.
inline void RestResult(uint32_t event, uint32_t errorId) {
  TRestErrorInfo_Api rest{};
  rest.dwErrorid = errorId;
  CMtEntityCtrl::ApiMsgCallBack(event, &rest, nullptr, sizeof rest, 0, 1);
}

// The registration's result (event 2115): protocol and reason.
inline void Registration(int32_t protocol, int32_t reason) {
  CMtEntityCtrl::ApiMsgCallBack(2115, &protocol, &reason, sizeof protocol, sizeof reason, 1);
}

}  // namespace orbtest
