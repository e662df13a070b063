#pragma once
// The adapter's receive path without a network: the adapter in client mode
// on the platform's manual clock (no timer runs, so no connection is ever
// opened), one transport to the server that stays "connecting" (what the
// adapter sends waits in its queue), a registration waiting for its
// register_rsp, a connected conference call whose peer runs transactions,
// and two conference transports: "tp-pub" with a published offer waiting
// for its answer and "tp-sub" with no SDP yet. A received text goes through
// the transport's receive handler (RtcTpReceiveText) as a WebSocket text
// frame would.
//
//   rtcadaptertest::ReceiveBenchUp();               // once per process
//   rtcadaptertest::ReceiveBenchReset();            // before each text
//   rtcadaptertest::ReceiveBenchText(text, size);
//
// The up-calls copy their wBufLen bytes, as the RTC service does. Nothing is
// logged. Not thread-safe: one thread drives it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rtcadaptertest {

// The names the bench's state answers to, as the server writes them.
inline constexpr const char* kBenchRegCallId = "reg-1";
inline constexpr const char* kBenchCallId = "call-1";
inline constexpr const char* kBenchLocal = "1001@127.0.0.1:40000";   // "to" of the server's call messages
inline constexpr const char* kBenchServer = "2002@127.0.0.1:7961";   // "from"
inline constexpr const char* kBenchPubTransport = "tp-pub";
inline constexpr const char* kBenchSubTransport = "tp-sub";

// Brings the platform and the adapter up once; false when they did not come up.
bool ReceiveBenchUp();
// Takes the adapter down again and gives the clock back (tests; a fuzz
// target keeps the bench up until the process ends).
void ReceiveBenchDown();
// Back to the fresh state above (whatever the last text did is undone).
void ReceiveBenchReset();
// Hands one received text to the receive handler under the adapter lock.
void ReceiveBenchText(const char* text, size_t size);

// Up-calls since the last reset ("<class>:<type>" each, e.g. "conf:9").
std::vector<std::string> ReceiveBenchUpCalls();
// Frames the adapter queued on the server transport since the last reset.
std::vector<std::string> ReceiveBenchSent();
// The bytes of the last up-call that carried a buffer (what the RTC
// service's binding copies), e.g. to hand them on to the service.
const std::vector<uint8_t>& ReceiveBenchLastUpBytes();

}  // namespace rtcadaptertest
