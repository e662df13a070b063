#pragma once
// The registrar's receive path without a network: the adapter in registrar
// mode (listening on loopback on a port the system picks, which nobody
// uses), and two accepted connections that are plain objects with no
// socket: "registered", whose transport carries the accepted registration
// "reg-1", the challenged registration "reg-2" (issued nonce
// kRegistrarBenchNonce) and the incoming call "call-1"; and "stranger",
// which has no transport yet. A received text goes through the server
// connection's receive handler (CRtcServer::onTextData) as a WebSocket text
// frame would. What the adapter sends on them is dropped (no socket).
//
//   rtcadaptertest::RegistrarBenchUp();                   // once per process
//   rtcadaptertest::RegistrarBenchReset();                // before each text
//   rtcadaptertest::RegistrarBenchText(text, size, true); // on "registered"
//
// Nothing is logged. Not thread-safe: one thread drives it.

#include <cstddef>
#include <string>
#include <vector>

namespace rtcadaptertest {

inline constexpr const char* kRegistrarBenchRegistered = "reg-1";
inline constexpr const char* kRegistrarBenchChallenged = "reg-2";
inline constexpr const char* kRegistrarBenchNonce = "0123456789abcdef";
inline constexpr const char* kRegistrarBenchCallId = "call-1";

bool RegistrarBenchUp();
void RegistrarBenchDown();
void RegistrarBenchReset();
// Hands one text to the connection "registered" (true) or "stranger" (false).
void RegistrarBenchText(const char* text, size_t size, bool registered);
// Up-calls since the last reset ("<class>:<type>" each, e.g. "reg:0").
std::vector<std::string> RegistrarBenchUpCalls();
// Registration records in use (the reset makes two: reg-1 and reg-2).
int RegistrarBenchRegsInUse();

}  // namespace rtcadaptertest
