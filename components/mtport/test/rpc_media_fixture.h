#pragma once
// The media RPC server as the stack starts it (MtPortUseRpcServer, then
// InitRpcServer over a running data store, then RPC_InitClient), UDP sockets
// on loopback to see switched packets, Python's XML-RPC client on the token
// path, and the ERROR lines the test logged.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mtlogtest/error_log_capture.h"
#include "mtporttest/udp.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace mt {
class TNetAddr;
}

namespace rpc_media_fixture {

// The loopback UDP of the test-support library.
using mtporttest::Bytes;
using mtporttest::FreeUdpPort;
using mtporttest::RtcpPacket;
using mtporttest::RtpPacket;
using mtporttest::UdpPortFree;
using mtporttest::UdpSocket;

// An IPv4 schema address.
mt::TNetAddr V4Addr(const char* ip, uint16_t port);
// "127.0.0.1:<port>", as the Python client reads addresses.
std::string AddrText(uint16_t port);

// The Python client in a private directory with the server's token file.
class PythonClient {
 public:
  // Runs rpc_media_client.py with the port, the token file and `args`; its
  // output line (without the line end).
  std::string Run(uint16_t port, const std::string& args);
  // Removes the directory now (a process that ends without destructors).
  void RemoveDir();

 private:
  std::optional<zurtest::TempDir> dir_;  // made on the first run
};

// Once per program: small data-switch instances, the data switch's and the
// component log in a directory of the program's own.
void PrepareProcess();

// Starts the data store (fresh for each test) and, on StartServer, the media
// RPC server as the stack does, on a port the kernel picks (the servers of
// this program never take 8000 from other programs).
class MediaRpcTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Stores emMt_Cfg_Port (fixed ports from 60010 / 60040 unless told).
  void StorePortCfg(bool random = false, uint32_t tcpBase = 60010, uint32_t udpBase = 60040);
  // MtPortUseRpcServer, InitRpcServer, RPC_InitClient, the server trying
  // firstPort first (0: the kernel's choice); the port.
  uint16_t StartServer(uint16_t firstPort = 0);
  // Tries (bounded) to hold 8000, for the test of the server's move off it;
  // true when held.
  bool HoldFirstPortAwhile();
  std::string Py(const std::string& args) { return python_.Run(port_, args); }
  // ERROR records logged since SetUp ("<logger> <text>" lines).
  std::string Errors() const;
  // The test expects ERROR lines: TearDown does not check for none.
  void ExpectErrors() { errorsExpected_ = true; }
  // For a child process that ends with _exit: its directories go first.
  void RemoveFilesBeforeExit();

  uint16_t port_ = 0;
  PythonClient python_;

 private:
  std::optional<zurtest::HeldPort> holder_;  // 127.0.0.1:8000 while HoldFirstPortAwhile holds it
  bool errorsExpected_ = false;
  std::optional<mtlogtest::ErrorLogCapture> errors_;  // from SetUp to TearDown
};

}  // namespace rpc_media_fixture
