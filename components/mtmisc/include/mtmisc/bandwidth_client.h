#pragma once
// The bandwidth-test client of the media network library, as the misc
// component calls it. The library does not provide its client yet: until it
// does, the default start function returns 2 ("client cannot start"), and a
// test or the library's glue sets the real one with MtMiscSetBandwidthClient.

#include <cstdint>

// Called once, on the client's own task, when a test ends: the server
// address and port of the test, four values (upstream bandwidth in kbit/s,
// upstream drop rate, downstream bandwidth in kbit/s, downstream drop rate;
// null when the client has none) and an error code (0: measured).
using MtNttResultCallback = void (*)(uint32_t serverIp, uint16_t serverPort, const uint32_t* values,
                                     int32_t errCode);

// Starts the client towards the test server: serverIp as carried in the
// command (first octet in the lowest-addressed byte), serverPort in host
// order. 0 started, 1 bad address, port or callback, 2 the client cannot
// start, 3 a test is already running.
using MtNttStartFn = int (*)(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback);

inline constexpr int kMtNttStarted = 0;
inline constexpr int kMtNttBadArgs = 1;
inline constexpr int kMtNttCannotStart = 2;
inline constexpr int kMtNttRunning = 3;

// Replaces the start function; null restores the default. Set it while no
// test is being started (before MiscStart, or from the misc task's peers in
// tests while the bus is idle).
void MtMiscSetBandwidthClient(MtNttStartFn fn);

// Starts a test through the start function in force.
int NttStartBandwidthTest(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback);
