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
// own task, so nothing here needs the bus pump. The server listens on a port
// the kernel picks at the first try: the start neither waits on the
// platform clock nor takes 8000 from other programs. Once it stops, the
// shared client is forgotten: a later RPC call of the program sends nothing
// until the next MediaRpc.

#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

#include "dataswitch/dataswitch.h"
#include "mtporttest/media_rpc.h"
#include "mtrpcserver/mtrpcclient.h"
#include "port.pb.h"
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
    // The data switch logs beside the test's files (the stack's log
    // directory when the service fixture made one).
    TDSInitParam param{};
    std::snprintf(param.LogPath, sizeof param.LogPath, "%s", logDir_.path().c_str());
    std::snprintf(param.LogFile, sizeof param.LogFile, "%s", "dataswitch.log");
    (void)dsSetInitParam(&param);
    if (options.portCfg) {
      EXPECT_TRUE(mtporttest::StorePortCfg(
          {.random = options.random, .tcpBase = options.tcpBase, .udpBase = options.udpBase}))
          << "emMt_Cfg_Port";
    }
    started_ = mtporttest::StartMediaRpc() != 0;
    EXPECT_TRUE(started_) << "the media RPC server did not start";
  }
  ~MediaRpc() { mtporttest::StopMediaRpc(); }
  MediaRpc(const MediaRpc&) = delete;
  MediaRpc& operator=(const MediaRpc&) = delete;

  bool Started() const { return started_; }
  // What the pool hands out for `key` (IPv4) through the shared client, as
  // the service asks; an empty record when it refuses.
  static mt::port::TPort Ports(const char* key) {
    mt::port::TPort ports;
    (void)RPC_GetPort(key, &ports, 1);
    return ports;
  }

 private:
  zurtest::TempDir logDir_{"chan_rpc"};
  bool started_ = false;
};

}  // namespace chantest
