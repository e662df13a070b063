#pragma once
// The engine trace: leveled printf lines with a module number and an object
// id, kept when the level passes the level filter and the id passes the id
// filter, and written to the trace file and/or handed to the trace
// callback (the destination mask).
//
// The facility exists between CreateTrace and the matching ReturnTrace
// (reference counted); without it every line is dropped. When the last
// reference goes, the file is closed and the callback, the filters and the
// destination return to their defaults.

#include <atomic>
#include <cstdint>

namespace kit_trace {
// The level filter (trace.cpp).
extern std::atomic<uint32_t> g_quick_filter;
}  // namespace kit_trace

namespace webrtc {

// Level bits, named by the tag the trace prints for them.
enum TraceLevel : uint32_t {
  kTraceNone = 0x0000,
  kTraceStateInfo = 0x0001,   // "STATEINFO"
  kTraceWarning = 0x0002,     // "WARNING"
  kTraceError = 0x0004,       // "ERROR"
  kTraceCritical = 0x0008,    // "CRITICAL"
  kTraceApiCall = 0x0010,     // "APICALL"
  kTraceModuleCall = 0x0020,  // "MODULECALL"
  kTraceHealthInfo = 0x0040,  // "HEALTHINFO"
  kTraceMemory = 0x0100,      // "MEMORY"
  kTraceTimer = 0x0200,       // "TIMER"
  kTraceStream = 0x0400,      // "STREAM"
  kTraceDebug = 0x0800,       // "DEBUG"
  kTraceDebugInfo = 0x1000,   // "DEBUGINFO"
  kTraceAll = 0xFFFF,
};

// The level filter a new trace starts with: WARNING, ERROR, CRITICAL and
// HEALTHINFO.
constexpr uint32_t kTraceDefaultLevelFilter = 78;

// Module numbers.
enum TraceModule : int32_t {
  kTraceUndefined = 0,
  kTraceVoice = 1,         // "VOICE"
  kTraceVideo = 2,         // "VIDEO"
  kTraceUtility = 3,       // "UTILITY"
  kTraceRtpRtcp = 4,       // "RTP/RTCP"
  kTraceTransport = 5,     // "TRANSPORT"
  kTraceVideoCoding = 16,  // "VIDEO CODING"
  kTraceLibraryLog = 23,   // "MEDIANET": library log lines mirrored into the trace
};

// Destination bits.
enum TraceDestination : uint32_t {
  kTraceToFile = 0x1,
  kTraceToCallback = 0x2,
};
constexpr uint32_t kTraceDefaultDestination = kTraceToFile | kTraceToCallback;

// The id filter that lets every id pass.
constexpr int32_t kTraceAllIds = -1;

// Longest text of one line (the printf result is cut there).
constexpr int kTraceMaxMessageLength = 319;
// Longest trace file name.
constexpr int kTraceMaxFileNameLength = 1024;
// A counted trace file moves to the next counter when it grows past this.
constexpr long kTraceMaxFileBytes = 10 * 1024 * 1024;

// Receives every line sent to the callback destination: the whole line
// (header and text, no newline) and its length. Called from any thread,
// from several at once, with no trace lock held; lines traced from inside
// Print are dropped, and Print must not change the callback.
class TraceCallback {
 public:
  virtual void Print(TraceLevel level, const char* message, int length) = 0;
  virtual ~TraceCallback() = default;
};

class Trace {
 public:
  static void CreateTrace();
  static void ReturnTrace();

  // Level filter: a line is kept when its level shares a bit with it.
  static void SetLevelFilter(uint32_t filter);
  static uint32_t LevelFilter();

  // Id filter: kTraceAllIds, or one id ((engine id << 16) | channel id).
  // With one id set, lines of that id pass, and so do lines with id -1 (no
  // object) and lines of the same engine with channel 0xFFFF (the engine's
  // own objects).
  static void SetIdFilter(int32_t id);
  static int32_t IdFilter();

  // Destination mask (kTraceToFile, kTraceToCallback).
  static void SetDestination(uint32_t mask);
  static uint32_t Destination();

  // Opens (truncates) the trace file; null or "" closes it. With a file
  // counter the name gets "_<n>" before its extension, n starting at 1 and
  // moving on with every RestartFile and whenever the file outgrows
  // kTraceMaxFileBytes. 0, or -1 when the trace does not exist, the name is
  // too long or the file cannot be opened.
  static int32_t SetTraceFile(const char* file_name, bool add_file_counter = false);
  // The name of the open file, "" when none; 0, or -1 without a trace.
  static int32_t TraceFile(char file_name[kTraceMaxFileNameLength]);
  // Starts the file anew: the next counted name, or the same name
  // truncated. -1 without a trace or an open file.
  static int32_t RestartFile();

  // The callback destination; null removes it. Once it returns, the old
  // callback is no longer called. 0, or -1 without a trace.
  static int32_t SetTraceCallback(TraceCallback* callback);

  // Whether a line of this level (or any level of a mask) and id would be
  // written: it passes both filters and a selected destination exists (an
  // open file, a callback). Callers ask before doing costly bookkeeping for
  // their lines.
  static bool ShouldAdd(uint32_t level, TraceModule module, int32_t id);
  // Whether the level filter lets lines of this level through: the first
  // check of Add, one load here, for hot paths to ask before they compute a
  // line's arguments and call Add (which then checks the rest).
  static bool LevelOn(uint32_t level);

  // One line: printf format and arguments, the text cut to
  // kTraceMaxMessageLength characters.
  static void Add(uint32_t level, TraceModule module, int32_t id, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // One line with the text as given (cut the same way), not formatted.
  static void AddText(uint32_t level, TraceModule module, int32_t id, const char* text);

  // The tag printed for a level ("STATEINFO" ...), "UNKNOWN" for others.
  static const char* LevelTag(uint32_t level);
};

inline bool Trace::LevelOn(uint32_t level) {
  return (level & ::kit_trace::g_quick_filter.load(std::memory_order_relaxed)) != 0;
}

}  // namespace webrtc
