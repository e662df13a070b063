/*
 * Keeps a process-wide registry of named categories and one sink, and passes events to the sink
 * while it is held against change. Call sites get a category pointer once; its flag, refreshed
 * whenever the sink changes, decides whether Deliver goes further.
 */
#include "kit/trace_event.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace kit_trace_event {

// When both locks are needed, sink_mutex is taken before categories_mutex.
struct Registry {
  std::mutex categories_mutex;  // guards categories
  std::map<std::string, std::unique_ptr<webrtc::TraceEventCategory>> categories;
  std::shared_mutex sink_mutex;  // shared while delivering, exclusive to change
  webrtc::TraceEventSink* sink = nullptr;
};

// Never destroyed: call sites keep category pointers for the whole process.
Registry& Reg() {
  static Registry* const registry = new Registry();
  return *registry;
}

void Deliver(webrtc::TraceEventPhase phase, const webrtc::TraceEventCategory* category, const char* name,
             uint64_t id, const webrtc::TraceEventArg* args, int num_args) {
  // Tested before locking, so a disabled event costs no lock.
  if (category == nullptr || !category->enabled()) return;
  Registry& r = Reg();
  std::shared_lock<std::shared_mutex> hold(r.sink_mutex);
  // The sink may have been removed after the flag was read. It runs under the shared hold, so it
  // must not call SetTraceEventSink from here.
  if (r.sink) r.sink->OnTraceEvent(phase, category->name(), name ? name : "", id, args, num_args);
}

}  // namespace kit_trace_event

namespace webrtc {

void SetTraceEventSink(TraceEventSink* sink) {
  kit_trace_event::Registry& r = kit_trace_event::Reg();
  std::unique_lock<std::shared_mutex> hold_sink(r.sink_mutex);
  std::lock_guard<std::mutex> hold(r.categories_mutex);
  r.sink = sink;
  // CategoryEnabled runs with both locks held, so it must not look up categories or change the
  // sink.
  for (auto& entry : r.categories) entry.second->set_enabled(sink != nullptr && sink->CategoryEnabled(entry.first.c_str()));
}

const TraceEventCategory* TraceEventGetCategory(const char* name) {
  kit_trace_event::Registry& r = kit_trace_event::Reg();
  const std::string key = name ? name : "";
  // Keeps the sink fixed until the new category is in the map, so its flag cannot miss a sink
  // change.
  std::shared_lock<std::shared_mutex> hold_sink(r.sink_mutex);
  std::lock_guard<std::mutex> hold(r.categories_mutex);
  auto it = r.categories.find(key);
  if (it == r.categories.end()) {
    auto category = std::make_unique<TraceEventCategory>(key);
    category->set_enabled(r.sink != nullptr && r.sink->CategoryEnabled(key.c_str()));
    it = r.categories.emplace(key, std::move(category)).first;
  }
  // Entries are never erased and each category is held by pointer, so the address stays valid as
  // the map grows.
  return it->second.get();
}

void TraceEventInstant(const TraceEventCategory* category, const char* name,
                       std::initializer_list<TraceEventArg> args) {
  kit_trace_event::Deliver(kTraceEventInstant, category, name, 0, args.begin(), static_cast<int>(args.size()));
}

void TraceEventCounter(const TraceEventCategory* category, const char* name, int64_t value) {
  TraceEventCounterWithId(category, name, 0, value);
}

void TraceEventCounterWithId(const TraceEventCategory* category, const char* name, uint64_t id, int64_t value) {
  // Lives on this stack frame, so a sink must copy what it wants to keep.
  const TraceEventArg arg("value", value);
  kit_trace_event::Deliver(kTraceEventCounter, category, name, id, &arg, 1);
}

void TraceEventBegin(const TraceEventCategory* category, const char* name,
                     std::initializer_list<TraceEventArg> args) {
  kit_trace_event::Deliver(kTraceEventBegin, category, name, 0, args.begin(), static_cast<int>(args.size()));
}

void TraceEventEnd(const TraceEventCategory* category, const char* name) {
  kit_trace_event::Deliver(kTraceEventEnd, category, name, 0, nullptr, 0);
}

ScopedTraceEvent::ScopedTraceEvent(const TraceEventCategory* category, const char* name,
                                   std::initializer_list<TraceEventArg> args)
    : category_(category), name_(name), began_(category != nullptr && category->enabled()) {
  // The name is kept as a pointer and must outlive the scope.
  if (began_) TraceEventBegin(category_, name_, args);
}

ScopedTraceEvent::~ScopedTraceEvent() {
  // Deliver tests the flag again, so the end event is dropped if the category was disabled
  // meanwhile.
  if (began_) TraceEventEnd(category_, name_);
}

}  // namespace webrtc
