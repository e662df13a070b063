#pragma once
// The client API observer's record for tests, one per process: every call
// with the event, the session, both payloads whole and the lengths it was
// given. Register RecordApiEvent as the observer (ZrtMt_SetNotifyCallback);
// it may be called on any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mtapitesting {

struct ApiEvent {
  uint32_t id = 0;
  uint16_t session = 0;
  uint32_t len1 = 0;
  uint32_t len2 = 0;
  bool has1 = false;  // the first payload pointer was not null
  bool has2 = false;
  std::vector<uint8_t> data1;  // empty for a null pointer
  std::vector<uint8_t> data2;

  // The first or the second payload as T: false unless it has exactly T's
  // size.
  template <class T>
  bool First(T* out) const {
    return Copy(data1, out, sizeof(T));
  }
  template <class T>
  bool Second(T* out) const {
    return Copy(data2, out, sizeof(T));
  }

 private:
  static bool Copy(const std::vector<uint8_t>& data, void* out, size_t size);
};

// The observer: records the call and answers 0.
uint32_t RecordApiEvent(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                        uint16_t sessionId);
// Every call so far, oldest first; those of one event.
std::vector<ApiEvent> ApiEvents();
std::vector<ApiEvent> ApiEventsOf(uint32_t id);
void ClearApiEvents();
// The oldest event `id` that no TakeApiEvent took yet and that `match`
// accepts (null: any), now taken; nothing when there is none.
std::optional<ApiEvent> TakeApiEvent(uint32_t id, const std::function<bool(const ApiEvent&)>& match = nullptr);
// The events `id` that no TakeApiEvent took yet (they stay untaken).
std::vector<ApiEvent> UntakenApiEvents(uint32_t id);

}  // namespace mtapitesting
