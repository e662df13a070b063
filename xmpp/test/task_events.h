#pragma once
// What a stanza task under test did, captured: the stanzas it sent (through
// SetTaskStanzaSinkForTesting) and the notifications it raised (through the
// client data's callback), in order; and a task runner on the platform
// clock for tasks that run without a client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"

namespace tasktest {

struct Event {
  std::string kind;  // "send" or "notify"
  uint32_t id = 0;
  std::string text;  // the stanza sent
  std::vector<uint8_t> data;
};

inline std::mutex g_mutex;
inline std::vector<Event> g_events;

inline void OnSend(const buzz::XmlElement* stanza) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_events.push_back({"send", 0, stanza->Str("jabber:client"), {}});
}

inline void OnNotify(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto* bytes = static_cast<const uint8_t*>(data);
  g_events.push_back({"notify", id, "", bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + len)
                                                         : std::vector<uint8_t>()});
}

class TestRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

// A notification's record, which must be exactly that long.
template <typename T>
T As(const Event& e) {
  T value{};
  EXPECT_EQ(e.data.size(), sizeof(T));
  std::memcpy(&value, e.data.data(), std::min(sizeof(T), e.data.size()));
  return value;
}

}  // namespace tasktest
