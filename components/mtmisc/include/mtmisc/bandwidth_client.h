#pragma once
// The bandwidth-test client as the misc component calls it: a start
// function in force, set with MtMiscSetBandwidthClient. MiscStart installs
// the media network library's client (MtMiscMedianetBandwidthClient) when no
// other is set; a test may set its own before. With none set, a start
// returns 2 ("client cannot start").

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

// Replaces the start function; null restores the default (none). Set it
// while no test is being started (before MiscStart, or from the misc task's
// peers in tests while the bus is idle).
void MtMiscSetBandwidthClient(MtNttStartFn fn);
// True when a start function other than the default is set.
bool MtMiscHasBandwidthClient();

// The media network library's client (NttStartBandwidthTest of
// bwtest/mnet_bwtest.h) in the seam's form: its result reaches `callback`
// with the four values, or none on an error code.
int MtMiscMedianetBandwidthClient(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback);

// Starts a test through the start function in force.
int MtMiscStartBandwidthTest(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback);
