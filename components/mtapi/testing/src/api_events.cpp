#include "mtapitesting/api_events.h"

#include <cstring>
#include <mutex>

namespace mtapitesting {
namespace {

struct ApiEventRecord {
  std::mutex lock;
  std::vector<ApiEvent> events;
  std::vector<bool> taken;  // one per event
};

ApiEventRecord& Record() {
  static ApiEventRecord record;
  return record;
}

}  // namespace

bool ApiEvent::Copy(const std::vector<uint8_t>& data, void* out, size_t size) {
  if (data.size() != size) return false;
  std::memcpy(out, data.data(), size);
  return true;
}

uint32_t RecordApiEvent(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                        uint16_t sessionId) {
  ApiEvent e;
  e.id = eventId;
  e.session = sessionId;
  e.len1 = len1;
  e.len2 = len2;
  e.has1 = p1 != nullptr;
  e.has2 = p2 != nullptr;
  if (p1 != nullptr) e.data1.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  if (p2 != nullptr) e.data2.assign(static_cast<const uint8_t*>(p2), static_cast<const uint8_t*>(p2) + len2);
  ApiEventRecord& r = Record();
  std::lock_guard<std::mutex> g(r.lock);
  r.events.push_back(std::move(e));
  r.taken.push_back(false);
  return 0;
}

std::vector<ApiEvent> ApiEvents() {
  ApiEventRecord& r = Record();
  std::lock_guard<std::mutex> g(r.lock);
  return r.events;
}

std::vector<ApiEvent> ApiEventsOf(uint32_t id) {
  ApiEventRecord& r = Record();
  std::lock_guard<std::mutex> g(r.lock);
  std::vector<ApiEvent> out;
  for (const ApiEvent& e : r.events)
    if (e.id == id) out.push_back(e);
  return out;
}

void ClearApiEvents() {
  ApiEventRecord& r = Record();
  std::lock_guard<std::mutex> g(r.lock);
  r.events.clear();
  r.taken.clear();
}

std::optional<ApiEvent> TakeApiEvent(uint32_t id, const std::function<bool(const ApiEvent&)>& match) {
  ApiEventRecord& r = Record();
  std::lock_guard<std::mutex> g(r.lock);
  for (size_t i = 0; i < r.events.size(); ++i) {
    if (r.taken[i] || r.events[i].id != id) continue;
    if (match && !match(r.events[i])) continue;
    r.taken[i] = true;
    return r.events[i];
  }
  return std::nullopt;
}

std::vector<ApiEvent> UntakenApiEvents(uint32_t id) {
  ApiEventRecord& r = Record();
  std::lock_guard<std::mutex> g(r.lock);
  std::vector<ApiEvent> out;
  for (size_t i = 0; i < r.events.size(); ++i)
    if (!r.taken[i] && r.events[i].id == id) out.push_back(r.events[i]);
  return out;
}

}  // namespace mtapitesting
