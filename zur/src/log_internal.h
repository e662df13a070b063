#pragma once
// Private parts of the platform log shared by its sources and its tests.

#include <cstdint>
#include <ctime>
#include <string>

class CZurStrBuf;

namespace zurlog {

constexpr uint32_t kNameMax = 15;      // handle and module names
constexpr uint32_t kMaxModules = 8;    // modules per handle
constexpr uint32_t kMaxPending = 1024; // blocks waiting for the log task
constexpr uint32_t kRingBuffers = 4;
constexpr uint32_t kRingBufferSize = 1048576;
constexpr uint32_t kFuncMax = 32;      // characters of a function name kept

// One queued line. The names are copied at the call so that later changes
// of the table never race with the log task.
struct LogBlock {
  uint32_t tid;
  uint32_t level;
  uint32_t dst;
  uint32_t handle;
  char module_name[kNameMax + 1];
  char handle_name[kNameMax + 1];
  char function[kFuncMax + 1];
  bool has_function;
  uint32_t line;
  time_t time;
  uint32_t length;      // text length
  uint32_t block_size;  // bytes of the whole block
  char text[1];         // zero-terminated, up to kZurLogMaxText bytes
};

// ---- handle table (log_table.cpp)
// Looks up the destinations of (handle, module, level); copies the names.
int TableGetDst(uint32_t handle, const char* module, uint32_t level, uint8_t* dst, char* handle_name,
                char* module_name);
int TableSetModule(uint32_t handle, const char* module, uint32_t level_mask, uint32_t dst, bool from_api,
                   bool create);
// Dump of the table into buf; -20 before start-up.
int TableShow(CZurStrBuf& buf);
// Back to the state at program load (tests).
void TableReset();
// Letter of a level value in a line head.
char LevelLetter(uint32_t level);

// ---- core (log_core.cpp)
LogBlock* BlockAlloc(uint32_t text_capacity);
void BlockFree(LogBlock* block);
// Takes ownership: 0 queued; 1 log not running; 2 null block; 5 too many
// pending; 6 queue write failed.
int QueIn(LogBlock* block);
// Copies a raw text into a block without destinations and queues it.
int QueInText(const char* text, uint32_t length);

// Global levels and the long-message switch (levels and commands).
void SetGlobScrnLevel(uint8_t level);
void SetGlobFileLevel(uint8_t level);
void SetLongMsgTrc(bool on);

// Where the log task sends telnet text (ZurTelnetOutput unless a test
// installs a sink). Null restores the default.
using TelnetSink = int (*)(const char* text);
void SetTelnetSink(TelnetSink sink);

// Tests: holds the log task before it takes the next block.
void TestPause(bool paused);
// Tests: the memory ring, oldest buffer first.
std::string RingSnapshot();

}  // namespace zurlog
