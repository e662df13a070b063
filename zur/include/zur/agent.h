#pragma once
// The platform test agent: two test applications, ZurTestServer (120) and
// ZurTestClient (121), each with ten CZurAgtIns instances, that an outside
// controller connected as a node drives with events 16 to 23 (throughput,
// timer and log tests) and reads the results back.

#include <cstdint>

constexpr uint16_t ZUR_AGENT_SERVER_APP = 120;
constexpr uint16_t ZUR_AGENT_CLIENT_APP = 121;
constexpr uint32_t ZUR_AGENT_INST_NUM = 10;

// Agent events.
enum : uint16_t {
  ZUR_AGT_EV_BURST_TIMER = 1,
  ZUR_AGT_EV_TEST_TIMER = 2,
  ZUR_AGT_EV_START = 16,
  ZUR_AGT_EV_PARAM = 18,
  ZUR_AGT_EV_QUERY = 19,
  ZUR_AGT_EV_DATA = 20,
  ZUR_AGT_EV_ECHO = 21,
  ZUR_AGT_EV_END = 22,
  ZUR_AGT_EV_BUFFER = 23,
  ZUR_AGT_EV_TIMER_BASE = 1000,  // timer-test type 3: 1000 + k
};

// Test kinds (first u32 of events 16 and 19, big-endian).
enum : uint32_t {
  ZUR_AGT_KIND_TIMER = 7,
  ZUR_AGT_KIND_COMM = 8,
  ZUR_AGT_KIND_LOG = 9,
};

// Starts the platform when needed, a listening node on the port and the two
// test applications. The port, or 0 when the listening node was not made.
// The listening node binds the loopback address unless the node layer was
// allowed to bind the any address (ZurSetNodeListenAny).
uint16_t ZurAgentStart(uint16_t wPort);
// Ends both test applications (waits 2000 ms).
void ZurAgentStop();

// Registers ZurAgentStart in the inner command table (platform start-up).
void ZurAgentRegCommands();
