#pragma once
// Test support of the client API core: the observer's record, a platform
// application that keeps what it receives (plain and enciphered bus
// messages as they arrived), and a fixture with the bus, a fake access
// application (106) as the sessions' peer and the API started.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtbustest/bus_harness.h"
#include "zur/os.h"

class CMtMsg;

namespace coretest {

// One observer call.
struct CoreEvent {
  uint32_t eventId;
  uint16_t sessionId;
  uint32_t len1;
  uint32_t len2;
  std::vector<uint8_t> data;  // the first payload
  bool underApiLock;          // called while its thread held the API lock
  ZurTaskId task;             // the platform task it ran on (ZurTaskSelf)
};

// The observer's calls of this process, oldest first. The observer runs
// Reentry (when set) with the event before it records it.
class CoreObserver {
 public:
  static uint32_t Callback(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                           uint16_t sessionId);
  static std::vector<CoreEvent> Events();
  static std::vector<CoreEvent> EventsOf(uint32_t eventId);
  static size_t Count(uint32_t eventId);
  static void Clear();
  // Called inside the observer (on whatever thread it runs), e.g. to call a
  // base function from there.
  static void SetReentry(void (*fn)(uint32_t eventId, uint16_t sessionId));
  static uint32_t result;  // what the observer returns (default 0)
};

// What the capture application's instance 1 received.
struct CoreCaptured {
  uint16_t event;
  uint32_t srcId;
  uint32_t srcNode;
  std::vector<uint8_t> content;  // raw content (for 29302 the encoded envelope)
  std::string msgId;             // the decoded name for 29302
};

// A platform application (id kCoreCaptureApp) whose instance 1 keeps every
// message it receives.
inline constexpr uint16_t kCoreCaptureApp = 3950;
int CoreCaptureStart(void*);
int CoreCaptureStop();
std::vector<CoreCaptured> CoreCaptureTake();

// The bus (manual clock), a fake access application and the capture
// application; TearDown ends the API when a test left it running.
class CoreApiTest : public ::testing::Test {
 public:
  // The in-process login of the desktop: type 5, inner password.
  static TMtCreateSessionParam_Api LocalParam();
  // The same login to a terminal listening on the loopback port.
  static TMtCreateSessionParam_Api RemoteParam(uint16_t port);

 protected:
  CoreApiTest();
  void TearDown() override;

  // ZrtMt_BSInitalize(type, 0, nullptr) for type 0; any other type starts
  // with the file-log switch set, into the test's own log file.
  uint32_t Init(uint32_t appType);
  // Init(0), the recording observer and the in-process session; its id (0
  // when a step failed).
  uint32_t StartSessionOne();
  // Only the last step of it: the in-process session; its id (0 when the
  // create failed).
  uint32_t CreateSessionOne();
  // Posts the encoded message from the fake access application to session
  // 1's instance (0x6E0001) as bus event `event`, as the gateway delivers it;
  // the caller runs the bus.
  void Deliver(const CMtMsg& msg, uint16_t event);

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer access_;
};

}  // namespace coretest
