#pragma once
// Private parts of the logging client shared by its sources and tests.

#include <cstddef>
#include <cstdint>
#include <string>

struct TZurLocalTime;

namespace mtlog_internal {

// The log record that the file appender posts to "FileLog" (and the remote
// appender sends by UDP): nine fields in log4cplus's SocketBuffer encoding
// (32-bit big-endian integers; a text is its length and its bytes).
struct LogRecord {
  std::string logger;   // 1 the module
  int32_t level = 0;    // 2
  std::string context;  // 3 local: nested diagnostic context; remote: file name
  std::string message;  // 4
  std::string thread;   // 5
  int32_t seconds = 0;  // 6
  int32_t micros = 0;   // 7
  std::string file;     // 8 empty for component messages
  int32_t line = -1;    // 9
};

// Encodes into out (at most kMtLogRecordMax bytes). A message too long for
// the record is cut so that the record still fits. false when even the
// other fields do not fit.
bool EncodeRecord(const LogRecord& record, std::string* out);
// Reads a record; false for content that is short, too long or malformed.
bool DecodeRecord(const uint8_t* data, size_t length, LogRecord* out);

// The file log: the rolling file appender of the file log's own log4cplus
// hierarchy and the platform application "FileLog" whose task writes it.
// Replaces the file appender and creates the application when it is not
// running. false when the application cannot be created.
bool FileLogStart(uint16_t appId, const std::string& file, uint32_t maxSize, uint16_t maxBackups);
// Writes one record to the rolling file (the FileLog task does this).
void FileLogWrite(const LogRecord& record);
// Counts a record the file appender has posted to FileLog.
void FileLogNotePosted();
// Waits until FileLog has handled every record posted before the call, at
// most limitMs of real time; true when it has.
bool FileLogFlush(uint32_t limitMs);

// Time stamp "Y-M-D H:MM:SS.NN" of the given time; NN counts the stamps made
// within the same second (only the second is compared).
std::string MakeTimeStamp(const TZurLocalTime& now);
// The same into out (room for 64 characters and the end); its length.
size_t MakeTimeStamp(const TZurLocalTime& now, char* out);

// True while a shell command runs and value is one of its typed texts.
bool IsShellText(intptr_t value);

// Whether the console appender writes to the terminal (mtLogTerminalEnable).
void SetConsoleOn(bool on);

}  // namespace mtlog_internal
