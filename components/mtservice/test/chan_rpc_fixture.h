#pragma once
// The media RPC server of the stack in the test process, for the channel
// tests that reach the port pool or the media data switch: as the service
// manager starts it (MtPortUseRpcServer, InitRpcServer over the running data
// store, RPC_InitClient), with the port configuration the pool reads
// (emMt_Cfg_Port) stored first.
//
//   chantest::ChanFixture f;                       // the data store is up
//   chantest::MediaRpc rpc;                        // fixed ports from 60040
//   ASSERT_TRUE(rpc.Started());
//   mt::port::TPort ports = rpc.Ports("PORTS_DisplayToRecvAss");
//   ...
//   chantest::MediaRpc bare({.portCfg = false});   // no pool: "GetPort" absent
//
// Make it after the fixture (the data store must run) and let it go before
// (the destructor stops the server while the data store still runs). The
// RPC calls are synchronous on the service's task; the server runs on its
// own task, so nothing here needs the bus pump. The start moves platform
// time on by the real time it takes (about 100 ms, see the constructor): make
// it before the steps whose timers a test counts.
//
// After the server stops the shared client still names its port: a later
// RPC call in this program fails at once (and logs so) until the next
// MediaRpc starts a server.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dataswitch/dataswitch.h"
#include "mtdsc/mtdsc.h"
#include "mtport/mediarpc.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtrpcserver/mtrpcserver.h"
#include "port.pb.h"
#include "structcfg.pb.h"
#include "zur/clock.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace chantest {

struct MediaRpcOptions {
  // Store emMt_Cfg_Port before the server starts; false: the pool cannot
  // start and the server offers no "GetPort" (it logs that at ERROR).
  bool portCfg = true;
  // The pool's mode and bases (fixed mode: every key a slice from the bases;
  // nothing here binds those ports).
  bool random = false;
  uint32_t tcpBase = 60010;
  uint32_t udpBase = 60040;
};

class MediaRpc {
 public:
  explicit MediaRpc(const MediaRpcOptions& options = {}) {
    // 8000 stays ours while it is free, so that this server moves off it and
    // other test programs keep it.
    holder_.emplace(zurtest::PortUse::kListening, kMtRpcServerFirstPort);
    // The data switch logs beside the test's files (the stack's log
    // directory when the service fixture made one).
    TDSInitParam param{};
    std::snprintf(param.LogPath, sizeof param.LogPath, "%s", logDir_.path().c_str());
    std::snprintf(param.LogFile, sizeof param.LogFile, "%s", "dataswitch.log");
    (void)dsSetInitParam(&param);
    if (options.portCfg) {
      mt::TMTPortCfg cfg;
      cfg.set_is_used(options.random);
      cfg.set_tcp_base_port(options.tcpBase);
      cfg.set_udp_base_port(options.udpBase);
      EXPECT_EQ(mtDscSetData("emMt_Cfg_Port", &cfg), 0) << "emMt_Cfg_Port";
    }
    MtPortUseRpcServer();
    uint16_t port = 0;
    // With 8000 held the server's task waits 100 ms of platform time before
    // it tries another port: the start runs on the real clock (platform time
    // goes on from the virtual value by the real time the start takes).
    const bool manual = ZurClockIsManual();
    if (manual) ZurClockSetManual(false);
    EXPECT_EQ(InitRpcServer(&port), 1) << "the media RPC server did not start";
    if (manual) ZurClockSetManual(true);
    EXPECT_NE(port, 0);
    if (port != 0) RPC_InitClient(port);
    port_ = port;
  }
  ~MediaRpc() {
    StopRpcServer();
    RpcServerSetMethodSet(nullptr);
  }
  MediaRpc(const MediaRpc&) = delete;
  MediaRpc& operator=(const MediaRpc&) = delete;

  bool Started() const { return port_ != 0; }
  uint16_t Port() const { return port_; }
  // What the pool hands out for `key` (IPv4) through the shared client, as
  // the service asks; an empty record when it refuses.
  static mt::port::TPort Ports(const char* key) {
    mt::port::TPort ports;
    (void)RPC_GetPort(key, &ports, 1);
    return ports;
  }

 private:
  zurtest::TempDir logDir_{"chan_rpc"};
  std::optional<zurtest::HeldPort> holder_;  // 127.0.0.1:8000 (port() 0: it was not free)
  uint16_t port_ = 0;
};

}  // namespace chantest
