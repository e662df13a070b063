#pragma once
// What the receive bench and the registrar bench share: the up-call
// recorders, which keep what the RTC service keeps of an up-call (its wBufLen
// bytes, and the conference records that hold strings or lists, copied as
// records), and the teardown of the adapter's records. Internal to the test
// support library; one thread drives a bench.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rtcadaptertest::bench {

template <size_t N>
void BenchText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// Installs the recorders as the adapter's four up-calls; false when refused.
bool BenchInstallUpCalls();
// Forgets what the recorders kept.
void BenchClearUpCalls();
// Up-calls since the last clear ("<class>:<type>" each, e.g. "conf:9").
const std::vector<std::string>& BenchUpCalls();
// The bytes of the last up-call that carried a buffer.
const std::vector<uint8_t>& BenchLastUpBytes();

// Under the adapter lock: clears every call, registration and transport in
// use, the transports' address map, and starts the transport and
// registration indexes over.
void BenchClearRecords();

}  // namespace rtcadaptertest::bench
