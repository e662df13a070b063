/*
 * Filters, formats and delivers trace lines from process-wide state. Add and AddText drop a line
 * early through ShouldAdd, then Write formats it on the stack, checks the filters again under the
 * mutex, writes the file there, and calls the callback after letting the mutex go. Setters change
 * the same state under the mutex, and those that touch the callback also take callback_mutex
 * exclusively. The reference count gates output: at zero no line passes.
 */
#include "kit/trace.h"

#include <sys/time.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace kit_trace {

// Code that needs both locks takes callback_mutex first, then mutex; the opposite order could
// deadlock.
struct TraceState {
  // Lines are handed to the callback under a shared hold of callback_mutex
  // (no other lock held), so that several threads print at once and a
  // callback may take locks of its own; changing the callback takes it
  // exclusively, so once SetTraceCallback returns the old one is not in use.
  // mutex guards the other fields and is never held across a call out.
  std::shared_mutex callback_mutex;
  webrtc::TraceCallback* callback = nullptr;  // guarded by callback_mutex
  std::mutex mutex;
  // Lets ShouldAdd test for a callback while holding only mutex.
  bool has_callback = false;  // mirrors callback != nullptr, for ShouldAdd
  int refs = 0;
  uint32_t level_filter = webrtc::kTraceDefaultLevelFilter;
  // level_filter as the packet paths read it without the mutex: a line of a
  // level the filter leaves out costs one load.
  std::atomic<uint32_t> quick_filter{webrtc::kTraceDefaultLevelFilter};
  int32_t id_filter = webrtc::kTraceAllIds;
  uint32_t destination = webrtc::kTraceDefaultDestination;
  std::string base_name;  // as given to SetTraceFile
  bool counted = false;
  int counter = 0;
  std::string file_name;  // of the open file
  FILE* file = nullptr;
  // Counts text and newlines since the file was opened; only counted files are compared with the
  // size limit.
  long file_bytes = 0;
};

// Never destroyed: threads may trace while the process exits.
TraceState& State() {
  static TraceState* const state = new TraceState();
  return *state;
}

// The level filter, readable without the state: most lines of a hot path are
// dropped on this one load.
std::atomic<uint32_t> g_quick_filter{webrtc::kTraceDefaultLevelFilter};

// Set while this thread is inside the callback: its own lines are dropped.
thread_local bool t_in_callback = false;

const char* ModuleName(webrtc::TraceModule module) {
  switch (module) {
    case webrtc::kTraceUndefined: return "";
    case webrtc::kTraceVoice: return "VOICE";
    case webrtc::kTraceVideo: return "VIDEO";
    case webrtc::kTraceUtility: return "UTILITY";
    case webrtc::kTraceRtpRtcp: return "RTP/RTCP";
    case webrtc::kTraceTransport: return "TRANSPORT";
    case webrtc::kTraceVideoCoding: return "VIDEO CODING";
    case webrtc::kTraceLibraryLog: return "MEDIANET";
  }
  return "MODULE?";
}

// With filter 0x00020003, ids 0x00020003, 0x0002FFFF and -1 pass, while 0x00020004 does not.
bool IdPasses(int32_t filter, int32_t id) {
  if (filter == webrtc::kTraceAllIds || id == filter || id == -1) return true;
  // The engine's own objects (channel part 0xFFFF) pass with its channels.
  return (id & 0xFFFF) == 0xFFFF && (id >> 16) == (filter >> 16);
}

// The caller holds s.mutex. A level of 0 shares no bit with the filter and so never passes.
bool Passes(const TraceState& s, uint32_t level, int32_t id) {
  return s.refs > 0 && (level & s.level_filter) != 0 && IdPasses(s.id_filter, id) && s.destination != 0;
}

// "logs/a.txt" with counter 2 becomes "logs/a_2.txt". A dot before the last slash belongs to a
// directory, so "logs.d/a" becomes "logs.d/a_2".
std::string CountedName(const std::string& base, int counter) {
  const size_t slash = base.rfind('/');
  size_t dot = base.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = base.size();
  return base.substr(0, dot) + "_" + std::to_string(counter) + base.substr(dot);
}

// Keeps base_name and the counter, so OpenFile can use it while moving to the next file. Does
// nothing harmful when no file is open.
void CloseFile(TraceState& s) {
  if (s.file) fclose(s.file);
  s.file = nullptr;
  s.file_name.clear();
  s.file_bytes = 0;
}

// The new file is opened before the old one is closed, so on failure the old file stays open and
// the caller decides what to do with it. CloseFile also clears the name and byte count, which is
// why the new values are set after it.
bool OpenFile(TraceState& s) {
  const std::string name = s.counted ? CountedName(s.base_name, s.counter) : s.base_name;
  FILE* file = fopen(name.c_str(), "w");
  if (!file) return false;
  CloseFile(s);
  s.file = file;
  s.file_name = name;
  return true;
}

// Leaves the callback alone, because that needs callback_mutex; ReturnTrace clears it while
// holding both locks.
void ResetState(TraceState& s) {
  CloseFile(s);
  s.level_filter = webrtc::kTraceDefaultLevelFilter;
  s.quick_filter.store(s.level_filter, std::memory_order_relaxed);
  g_quick_filter.store(s.level_filter, std::memory_order_relaxed);
  s.id_filter = webrtc::kTraceAllIds;
  s.destination = webrtc::kTraceDefaultDestination;
  s.base_name.clear();
  s.counted = false;
  s.counter = 0;
}

// Header, then the text cut to the limit.
int FormatLine(char* line, size_t room, uint32_t level, webrtc::TraceModule module, int32_t id, const char* text) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm parts;
  localtime_r(&tv.tv_sec, &parts);
  char id_text[24];
  // A negative id is printed whole, such as -1. Others are split into their two halves: 131075
  // (0x00020003) prints as "2:3".
  if (id < 0) {
    snprintf(id_text, sizeof id_text, "%d", id);
  } else {
    snprintf(id_text, sizeof id_text, "%d:%d", id >> 16, id & 0xFFFF);
  }
  int n = snprintf(line, room, "(%02d:%02d:%02d.%03d) %-10s %-12s %-11s ", parts.tm_hour, parts.tm_min,
                   parts.tm_sec, static_cast<int>(tv.tv_usec / 1000), webrtc::Trace::LevelTag(level),
                   ModuleName(module), id_text);
  if (n < 0) return 0;
  // snprintf returns the length it wanted, which can exceed the room, so the count is clamped to
  // what was really stored.
  size_t used = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
  // AddText passes its text through unshortened, so the message limit has to be applied here too.
  const size_t text_len = strnlen(text, webrtc::kTraceMaxMessageLength);
  const size_t copy = text_len < room - 1 - used ? text_len : room - 1 - used;
  memcpy(line + used, text, copy);
  used += copy;
  line[used] = '\0';
  return static_cast<int>(used);
}

void Write(uint32_t level, webrtc::TraceModule module, int32_t id, const char* text) {
  char line[512];
  // Formatting happens before the mutex is taken, which keeps the lock short; lines from different
  // threads may therefore reach the file slightly out of time order.
  const int length = FormatLine(line, sizeof line, level, module, id, text);
  TraceState& s = State();
  bool to_callback = false;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    // The filters or the reference count may have changed since ShouldAdd released the mutex.
    if (!Passes(s, level, id)) return;
    if ((s.destination & webrtc::kTraceToFile) && s.file) {
      fwrite(line, 1, static_cast<size_t>(length), s.file);
      fputc('\n', s.file);
      fflush(s.file);
      s.file_bytes += length + 1;
      // Checked after the write, so a file can exceed the limit by its last line. If the next file
      // cannot be opened, file output stops until SetTraceFile succeeds.
      if (s.counted && s.file_bytes > webrtc::kTraceMaxFileBytes) {
        ++s.counter;
        if (!OpenFile(s)) CloseFile(s);
      }
    }
    to_callback = (s.destination & webrtc::kTraceToCallback) != 0;
  }
  if (!to_callback) return;
  // Taken only after mutex is released, which keeps the lock order. The shared hold lasts through
  // Print, so the callback cannot be replaced during the call.
  std::shared_lock<std::shared_mutex> hold(s.callback_mutex);
  // The callback may have been removed since the destination was read.
  if (s.callback == nullptr) return;
  // Without this flag, a line traced inside Print would enter Write again on the same thread and
  // recurse.
  t_in_callback = true;
  s.callback->Print(static_cast<webrtc::TraceLevel>(level), line, length);
  t_in_callback = false;
}

}  // namespace kit_trace

namespace webrtc {

// Only counts the reference, so filters set before the first CreateTrace stay in force.
void Trace::CreateTrace() {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  ++s.refs;
}

void Trace::ReturnTrace() {
  kit_trace::TraceState& s = kit_trace::State();
  // Waits for running Print calls to finish, so Print itself must not call this.
  std::unique_lock<std::shared_mutex> hold_callback(s.callback_mutex);
  std::lock_guard<std::mutex> hold(s.mutex);
  // A surplus ReturnTrace is ignored and cannot drive the count below zero.
  if (s.refs == 0) return;
  if (--s.refs == 0) {
    kit_trace::ResetState(s);
    s.callback = nullptr;
    s.has_callback = false;
  }
}

void Trace::SetLevelFilter(uint32_t filter) {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  // All three copies change together: Passes reads the first, ShouldAdd the second, Add and
  // LevelOn the third.
  s.level_filter = filter;
  s.quick_filter.store(filter, std::memory_order_relaxed);
  kit_trace::g_quick_filter.store(filter, std::memory_order_relaxed);
}

uint32_t Trace::LevelFilter() {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.level_filter;
}

void Trace::SetIdFilter(int32_t id) {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.id_filter = id;
}

int32_t Trace::IdFilter() {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.id_filter;
}

void Trace::SetDestination(uint32_t mask) {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  // Unknown bits are dropped. A mask of 0 silences every line, since Passes requires a
  // destination.
  s.destination = mask & (kTraceToFile | kTraceToCallback);
}

uint32_t Trace::Destination() {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.destination;
}

int32_t Trace::SetTraceFile(const char* file_name, bool add_file_counter) {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (s.refs == 0) return -1;
  if (file_name == nullptr || file_name[0] == '\0') {
    kit_trace::CloseFile(s);
    s.base_name.clear();
    return 0;
  }
  // Room for the counter suffix as well.
  if (strnlen(file_name, kTraceMaxFileNameLength) >= static_cast<size_t>(kTraceMaxFileNameLength - 16)) return -1;
  // OpenFile builds the name from the state, so the new values must be in place first. On failure
  // these copies restore the naming of the old file, which is still open and in use.
  const std::string old_base = s.base_name;
  const bool old_counted = s.counted;
  const int old_counter = s.counter;
  s.base_name = file_name;
  s.counted = add_file_counter;
  s.counter = 1;
  if (!kit_trace::OpenFile(s)) {
    s.base_name = old_base;
    s.counted = old_counted;
    s.counter = old_counter;
    return -1;
  }
  return 0;
}

int32_t Trace::TraceFile(char file_name[kTraceMaxFileNameLength]) {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (s.refs == 0 || file_name == nullptr) return -1;
  // Writes up to kTraceMaxFileNameLength bytes including the terminator, so the buffer must be
  // that large.
  snprintf(file_name, kTraceMaxFileNameLength, "%s", s.file_name.c_str());
  return 0;
}

int32_t Trace::RestartFile() {
  kit_trace::TraceState& s = kit_trace::State();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (s.refs == 0 || s.file == nullptr) return -1;
  // Unlike in SetTraceFile, a failed open here closes the current file and leaves the counter
  // advanced.
  if (s.counted) ++s.counter;
  if (!kit_trace::OpenFile(s)) {
    kit_trace::CloseFile(s);
    return -1;
  }
  return 0;
}

int32_t Trace::SetTraceCallback(TraceCallback* callback) {
  kit_trace::TraceState& s = kit_trace::State();
  // The exclusive hold waits for Print calls in progress; that is what lets the caller destroy the
  // old callback afterwards.
  std::unique_lock<std::shared_mutex> hold_callback(s.callback_mutex);
  std::lock_guard<std::mutex> hold(s.mutex);
  if (s.refs == 0) return -1;
  s.callback = callback;
  s.has_callback = callback != nullptr;
  return 0;
}

bool Trace::ShouldAdd(uint32_t level, TraceModule /*module*/, int32_t id) {
  kit_trace::TraceState& s = kit_trace::State();
  // Rejects filtered levels before touching the mutex.
  if ((level & s.quick_filter.load(std::memory_order_relaxed)) == 0) return false;
  std::lock_guard<std::mutex> hold(s.mutex);
  if (!kit_trace::Passes(s, level, id)) return false;
  // Only when something would take the line.
  return ((s.destination & kTraceToFile) && s.file) || ((s.destination & kTraceToCallback) && s.has_callback);
}

void Trace::Add(uint32_t level, TraceModule module, int32_t id, const char* format, ...) {
  if ((level & kit_trace::g_quick_filter.load(std::memory_order_relaxed)) == 0) return;
  // The callback flag is tested before ShouldAdd, so a nested line takes no lock.
  if (format == nullptr || kit_trace::t_in_callback || !ShouldAdd(level, module, id)) return;
  // One extra byte for the terminator; vsnprintf cuts longer results.
  char text[kTraceMaxMessageLength + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  kit_trace::Write(level, module, id, text);
}

// The text never serves as a format, so percent signs in it are printed as they are.
void Trace::AddText(uint32_t level, TraceModule module, int32_t id, const char* text) {
  if (text == nullptr || kit_trace::t_in_callback || !ShouldAdd(level, module, id)) return;
  kit_trace::Write(level, module, id, text);
}

// Matches one exact level: a mask of two bits, such as 0x0006, gives "UNKNOWN".
const char* Trace::LevelTag(uint32_t level) {
  switch (level) {
    case kTraceStateInfo: return "STATEINFO";
    case kTraceWarning: return "WARNING";
    case kTraceError: return "ERROR";
    case kTraceCritical: return "CRITICAL";
    case kTraceApiCall: return "APICALL";
    case kTraceModuleCall: return "MODULECALL";
    case kTraceHealthInfo: return "HEALTHINFO";
    case kTraceMemory: return "MEMORY";
    case kTraceTimer: return "TIMER";
    case kTraceStream: return "STREAM";
    case kTraceDebug: return "DEBUG";
    case kTraceDebugInfo: return "DEBUGINFO";
    default: return "UNKNOWN";
  }
}

}  // namespace webrtc
