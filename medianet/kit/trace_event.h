#pragma once
// Trace-event hooks: named instant, counter and begin/end events in a
// category. They cost one flag test and do nothing unless an installed sink
// enables their category. A call site looks its category up once, keeps the
// pointer, and asks enabled() before building its arguments:
//
//   static const webrtc::TraceEventCategory* const rtp = webrtc::TraceEventGetCategory("webrtc_rtp");
//   if (rtp->enabled()) webrtc::TraceEventInstant(rtp, "SR", {{"ssrc", ssrc}});

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

namespace webrtc {

enum TraceEventPhase : char {
  kTraceEventBegin = 'B',
  kTraceEventEnd = 'E',
  kTraceEventInstant = 'I',
  kTraceEventCounter = 'C',
};

// One argument: a number, or a text when text is not null.
struct TraceEventArg {
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  TraceEventArg(const char* arg_name, T arg_value) : name(arg_name), value(static_cast<int64_t>(arg_value)) {}
  TraceEventArg(const char* arg_name, const char* arg_text) : name(arg_name), text(arg_text) {}
  TraceEventArg(const char* arg_name, const std::string& arg_text) : name(arg_name), text(arg_text.c_str()) {}
  const char* name;
  int64_t value = 0;
  const char* text = nullptr;
};

// A category; the object lives as long as the process.
class TraceEventCategory {
 public:
  explicit TraceEventCategory(std::string name) : name_(std::move(name)) {}
  const char* name() const { return name_.c_str(); }
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  void set_enabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }

 private:
  std::string name_;
  std::atomic<bool> enabled_{false};
};

// Receives the events of the categories it enables. Installed sinks are
// called from any thread.
class TraceEventSink {
 public:
  virtual ~TraceEventSink() = default;
  virtual bool CategoryEnabled(const char* category) = 0;
  // id: the event id a counter was given (an SSRC), 0 for none.
  virtual void OnTraceEvent(TraceEventPhase phase, const char* category, const char* name, uint64_t id,
                            const TraceEventArg* args, int num_args) = 0;
};

// Installs the sink (null removes it) and sets every category's flag by
// asking it. SetTraceEventSink(null) returns only when no event is being
// delivered to the old sink.
void SetTraceEventSink(TraceEventSink* sink);

// The category of that name, created on first look-up; never null.
const TraceEventCategory* TraceEventGetCategory(const char* name);

void TraceEventInstant(const TraceEventCategory* category, const char* name,
                       std::initializer_list<TraceEventArg> args = {});
// A counter event: one argument "value"; the second form carries an id
// (such as the SSRC the counter is about).
void TraceEventCounter(const TraceEventCategory* category, const char* name, int64_t value);
void TraceEventCounterWithId(const TraceEventCategory* category, const char* name, uint64_t id, int64_t value);
void TraceEventBegin(const TraceEventCategory* category, const char* name,
                     std::initializer_list<TraceEventArg> args = {});
void TraceEventEnd(const TraceEventCategory* category, const char* name);

// A begin event at construction and its end event at destruction (the end
// only when the begin was delivered).
class ScopedTraceEvent {
 public:
  ScopedTraceEvent(const TraceEventCategory* category, const char* name,
                   std::initializer_list<TraceEventArg> args = {});
  ~ScopedTraceEvent();
  ScopedTraceEvent(const ScopedTraceEvent&) = delete;
  ScopedTraceEvent& operator=(const ScopedTraceEvent&) = delete;

 private:
  const TraceEventCategory* category_;
  const char* name_;
  bool began_;
};

}  // namespace webrtc
