// The log core (CZurLog): formatting in the caller's thread, the queue of
// blocks and the log task "ZurLogTask" that writes every destination in
// queue order (telnet output, file, memory ring).

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "log_internal.h"
#include "log_strbuf.h"
#include "os_task_internal.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/shell.h"

namespace zurlog {
namespace {

constexpr uint32_t kTextLimit = kZurLogMaxText - 1;  // 15,999 bytes with the zero
constexpr uint8_t kLogTaskPriority = 250;
constexpr uint32_t kLogTaskStack = 409600;
constexpr uint32_t kLogTaskWaitMs = 2000;

// The file keeps the platform's warnings and errors: a lasting record of
// what went wrong (failed shell logins, refused node frames), without the
// chatter of the shell and the traces.
constexpr uint32_t kFileLevels = ZUR_LOG_WARN | ZUR_LOG_ERROR;

// A plain record that is copied by assignment; the open FILE belongs to the copy in LogState,
// which file_mu guards. cur_size is counted from what is written, so the rollover test needs no
// call to the file system.
struct FileRecord {
  FILE* file = nullptr;
  uint32_t open = 0;
  char log_file_name[512] = {};
  char parent_name[512] = {};
  char full_name[512] = {};
  uint32_t max_file_size = 0;
  uint32_t max_file_num = 0;
  uint32_t cur_size = 0;
};

// A caller's line goes through NewBlock and QueIn into the queue; LogQueOut takes it out on the
// log task and Process writes it. mu guards the queue and its counters, file_mu the file record
// and ring_mu the ring. LogSysInit takes ring_mu while it holds mu, so mu must not be taken under
// ring_mu. Process runs with mu free, so a slow write does not hold up the callers.
struct LogState {
  // Queue and counters (the counter semaphore of the design).
  std::mutex mu;
  std::condition_variable cv_task;
  std::condition_variable cv_done;
  std::deque<LogBlock*> queue;
  // In a normal stop accepting falls when LogSysQuit queues the quit block; running and task_alive
  // fall only when the task has reached that block.
  bool accepting = false;
  bool task_alive = false;
  bool paused = false;
  // Income counts blocks queued, processed those taken out and done those finished. Income less
  // processed is what still waits; done is what ZurLogFlush watches.
  uint32_t msg_income = 0;
  uint32_t msg_processed = 0;
  uint32_t msg_done = 0;
  // The log task, a platform task (ZurTaskShow lists it). It is not in the
  // platform's task list: the stop ends it itself, last, so that the other
  // tasks' last lines still get out.
  ZurTaskId task = 0;
  bool task_started = false;  // the task runs (and is in the task registry)

  std::atomic<bool> running{false};
  std::atomic<uint32_t> msg_dropped{0};
  uint32_t max_msg_waiting = kMaxPending;

  std::atomic<uint32_t> scrn_log_num{0};
  std::atomic<uint32_t> file_log_num{0};
  std::atomic<uint32_t> cur_file_no{0};
  std::atomic<uint8_t> glob_scrn_level{20};
  std::atomic<uint8_t> glob_file_level{20};
  std::atomic<uint32_t> scrn_log_enable{1};
  std::atomic<uint32_t> long_msg_trc_enable{0};
  std::atomic<bool> dump_mem{false};
  std::atomic<TelnetSink> sink{nullptr};

  // The file record (the file semaphore of the design).
  std::mutex file_mu;
  FileRecord file;

  // The memory ring: touched by the log task, read by tests.
  std::mutex ring_mu;
  CZurStrBuf ring[kRingBuffers];
  uint32_t ring_index = 0;
  bool ring_ready = false;
};

LogState& State() {
  static LogState* state = new LogState;  // lives until exit, past static destructors
  return *state;
}

int SendTelnet(const char* text) {
  TelnetSink sink = State().sink.load();
  return sink != nullptr ? sink(text) : ZurTelnetOutput(text);
}

void RingAppend(LogState& st, const char* head, const char* text) {
  std::lock_guard lock(st.ring_mu);
  if (!st.ring_ready) return;
  // Append gives 0 when the line fitted. Otherwise the next buffer, which is the oldest, is
  // emptied and takes the line, so a line is not split but a whole buffer of old ones goes at
  // once.
  if (st.ring[st.ring_index].Append("%s%s", head, text) == 0) return;
  st.ring_index = (st.ring_index + 1) % kRingBuffers;
  st.ring[st.ring_index].Reset();
  st.ring[st.ring_index].Append("%s%s", head, text);  // a line too long even here is lost
}

// Runs on the log task, the only writer of the ring, so it reads without the
// lock (which is never held across the telnet output).
void RingDump(LogState& st) {
  // Starts behind the current buffer, at the oldest, and ends with the current one: with 4 buffers
  // and index 1 the order is 2, 3, 0, 1.
  for (uint32_t i = 1; i <= kRingBuffers; ++i) {
    const CZurStrBuf& buf = st.ring[(st.ring_index + i) % kRingBuffers];
    if (buf.Length() > 0) SendTelnet(buf.Text());
  }
}

// The level a line is routed by: the first of DEBUG, INFOR, WARN, ERROR set.
uint32_t EffectiveLevel(uint32_t level) {
  // A mixed mask counts as its first match: WARN with DEBUG gives DEBUG, which is not in
  // kFileLevels, so such a line stays out of the file.
  for (uint32_t bit : {ZUR_LOG_DEBUG, ZUR_LOG_INFOR, ZUR_LOG_WARN, ZUR_LOG_ERROR})
    if (level & bit) return bit;
  return 0;
}

void TimeText(time_t when, char* buf, size_t size) {
  struct tm tm_local;
  if (localtime_r(&when, &tm_local) == nullptr || std::strftime(buf, size, "%Y-%m-%d %H:%M:%S", &tm_local) == 0)
    std::snprintf(buf, size, "%lld", static_cast<long long>(when));
}

// Opens the working file for appending: a regular file of ours, never
// through a link, readable by us only. Its size goes to *size and the first
// number in it (the file number it started with) to *first, -1 for none.
FILE* OpenWorking(const char* path, uint32_t* size, long* first) {
  // O_NOFOLLOW refuses a link as the last part of the path. The checks below use the open
  // descriptor and not the path, so the file that is tested is the file that gets written.
  const int fd = open(path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0)) {
    close(fd);
    return nullptr;
  }
  char start[24] = {};
  *first = -1;
  // WriteBegin puts the file number on the first line of a new file, so a restart can go on with
  // it. One byte of the zeroed buffer is left unread, which ends the text for strtol.
  if (pread(fd, start, sizeof start - 1, 0) > 0) {
    char* end = nullptr;
    const long n = std::strtol(start, &end, 10);
    if (end != start) *first = n;
  }
  *size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  FILE* file = fdopen(fd, "a");
  // fdopen takes over the descriptor only when it succeeds, so after a failure it still has to be
  // closed here.
  if (file == nullptr) close(fd);
  return file;
}

void WriteBegin(FileRecord& f, uint32_t file_no, time_t when) {
  char now[64];
  TimeText(when, now, sizeof now);
  const int n = std::fprintf(f.file, "%u\n************* file log begin ************\nCurrent time: %s\n", file_no, now);
  std::fflush(f.file);
  if (n > 0) f.cur_size += static_cast<uint32_t>(n);
}

// The working file has grown past its size: it becomes backup number
// curFileNo (an older backup of that number goes) and a new one starts.
// Caller holds the file lock.
void RollFile(LogState& st, time_t line_time) {
  FileRecord& f = st.file;
  const uint32_t file_no = st.cur_file_no.load();
  long pos = std::ftell(f.file);
  std::fprintf(f.file, "\n---------------------------------------------------------------------\n");
  std::fprintf(f.file, "Zur: log file's size is %u by ftell().\n", static_cast<unsigned>(pos < 0 ? 0 : pos));
  std::fprintf(f.file, "Zur: log file's size is %u bytes and exceeds the maximum size %u bytes, save to file %u%s\n",
               f.cur_size, f.max_file_size, file_no, f.log_file_name);
  char backup[1040];  // parent and name are bounded at open
  // Number 2 and name a.log in logs/ give logs/2a.log. The number comes first, so the name keeps
  // its ending.
  std::snprintf(backup, sizeof backup, "%s%u%s", f.parent_name, file_no, f.log_file_name);
  std::printf("[CZurLog::LogQueOut]%s==>%s\n", f.full_name, backup);
  // ENOENT is normal here until the numbers have gone round once.
  if (unlink(backup) != 0 && errno != ENOENT)
    std::fprintf(stderr, "Zur: could not remove old log file.\n%s\n", std::strerror(errno));
  if (std::fclose(f.file) != 0) std::fprintf(stderr, "Zur: could not close log file.\n%s\n", std::strerror(errno));
  f.file = nullptr;
  if (rename(f.full_name, backup) != 0) {
    std::fprintf(stderr, "Zur: could not rename log file, remove it.\n%s\n", std::strerror(errno));
    // When the file cannot be renamed its text is given up, so that the new working file can start
    // empty.
    if (unlink(f.full_name) != 0)
      std::fprintf(stderr, "Zur: both rename and remove log file fail.\n%s\n", std::strerror(errno));
  }
  uint32_t ignored_size = 0;
  long ignored_first = 0;
  f.file = OpenWorking(f.full_name, &ignored_size, &ignored_first);
  if (f.file == nullptr) {
    std::fprintf(stderr, "Zur: open working log file failed, log system cannot continue!\n%s\n", std::strerror(errno));
    // With open at 0 Process skips the file, while telnet and ring go on. A later ZurOpenLogFileEx
    // can open it again.
    f.open = 0;
    return;
  }
  // With 3 files the numbers run 0, 1, 2 and then 0 again.
  const uint32_t next = (file_no + 1) % f.max_file_num;
  st.cur_file_no.store(next);
  f.cur_size = 0;
  WriteBegin(f, next, line_time != 0 ? line_time : time(nullptr));
}

// Writes one block; true for the quit block.
bool Process(LogState& st, LogBlock* block) {
  // The destinations are single bits below 8, so a larger value is no valid mask. LogQueOut still
  // counts the dropped block as done, so a flush does not wait for it.
  if (block->dst >= 8 || block->length > kZurLogMaxText) {
    BlockFree(block);
    return false;
  }
  // Length 0 is the mark of the quit block, which is why the log calls refuse an empty text.
  if (block->length == 0) {
    BlockFree(block);
    return true;
  }
  CZurStrBuf head;
  if (block->time != 0) {
    struct tm tm_local;
    localtime_r(&block->time, &tm_local);
    head.Append("%04d%02d%02d_%02d:%02d:%02d ", tm_local.tm_year + 1900, tm_local.tm_mon + 1, tm_local.tm_mday,
                tm_local.tm_hour, tm_local.tm_min, tm_local.tm_sec);
  }
  // A block without a function name, as ZurLogShow sends it, gets at most the time in front of its
  // text.
  if (block->has_function) {
    head.Append("%u %u %c %s(%d):%s %.32s:%u ", static_cast<unsigned>(getpid()), block->tid,
                LevelLetter(block->level), block->handle_name, static_cast<int>(block->handle), block->module_name,
                block->function, block->line);
  }
  if (block->dst & ZUR_LOG_DST_TELE) {
    st.scrn_log_num.fetch_add(1);
    if (head.Length() > 0) SendTelnet(head.Text());
    SendTelnet(block->text);
  }
  if (block->dst & ZUR_LOG_DST_FILE) {
    std::lock_guard lock(st.file_mu);
    // Counted before the tests below, so the number includes lines left out for their level or
    // because no file is open.
    st.file_log_num.fetch_add(1);
    FileRecord& f = st.file;
    if (f.open && f.file != nullptr && (EffectiveLevel(block->level) & kFileLevels) != 0) {
      size_t written = 0;
      if (head.Length() >= 1 && head.Length() <= 1999) written += std::fwrite(head.Text(), 1, head.Length(), f.file);
      written += std::fwrite(block->text, 1, block->length, f.file);
      std::fflush(f.file);
      f.cur_size += static_cast<uint32_t>(written);
      // Tested after the write, so a line is not split between two files, and the file can pass
      // its limit by the last line.
      if (f.cur_size > f.max_file_size) RollFile(st, block->time);
    }
  }
  if (block->dst & ZUR_LOG_DST_MEM) RingAppend(st, head.Text(), block->text);
  // The exchange makes one request give one dump. It comes after RingAppend, so a line that goes
  // to the ring is already part of the dump.
  if (st.dump_mem.exchange(false)) RingDump(st);
  BlockFree(block);
  return false;
}

void FreeAll(std::deque<LogBlock*>& blocks) {
  for (LogBlock* b : blocks) BlockFree(b);
  blocks.clear();
}

void LogQueOut(void*) {
  LogState& st = State();
  {
    std::lock_guard lock(st.mu);
    st.task_started = true;
    st.cv_done.notify_all();
  }
  for (;;) {
    std::unique_lock lock(st.mu);
    // While paused even a quit block stays in the queue, which is why LogSysQuit clears the pause.
    st.cv_task.wait(lock, [&] { return !st.paused && !st.queue.empty(); });
    LogBlock* block = st.queue.front();
    st.queue.pop_front();
    // Counted when taken out, so the block being written no longer uses a place under the limit in
    // QueIn.
    ++st.msg_processed;
    lock.unlock();

    bool quit = Process(st, block);

    lock.lock();
    ++st.msg_done;
    if (quit) {
      // CZurLog::Quit: nothing is accepted any more; blocks still queued are
      // released; the open file is closed.
      st.accepting = false;
      st.running.store(false);
      std::deque<LogBlock*> rest;
      // Swapped out under the lock and freed outside it. Blocks can stand behind the quit block
      // only when it came through QueInText, since LogSysQuit stops accepting in the same locked
      // step.
      rest.swap(st.queue);
      st.task_alive = false;
      lock.unlock();
      FreeAll(rest);
      ZurCloseLogFile();
      lock.lock();
      st.cv_done.notify_all();
      return;
    }
    st.cv_done.notify_all();
  }
}

LogBlock* NewBlock(uint32_t dst, uint32_t level, uint32_t handle) {
  // The room is the full kZurLogMaxText however short the line is. The header fields are set one
  // by one, so nothing relies on zeroed memory.
  LogBlock* block = BlockAlloc(kZurLogMaxText);
  if (block == nullptr) return nullptr;
  block->tid = ZurTaskSelfId();
  block->level = level;
  block->dst = dst;
  block->handle = handle;
  block->module_name[0] = '\0';
  block->handle_name[0] = '\0';
  block->function[0] = '\0';
  block->has_function = false;
  block->line = 0;
  block->time = 0;
  block->length = 0;
  block->text[0] = '\0';
  return block;
}

void FillCaller(LogBlock* block, const char* function, uint32_t line, int with_time) {
  block->time = with_time ? time(nullptr) : 0;
  if (function != nullptr) {
    std::strncpy(block->function, function, kFuncMax);
    block->function[kFuncMax] = '\0';
    block->has_function = true;
  }
  block->line = line;
}

// Steps shared by the formatted and the ready-text entry: checks and lookup.
int Prepare(uint32_t handle, const char* module, uint32_t level, uint8_t* dst, char* handle_name, char* module_name) {
  // Handles count from 1, and the first check that fails decides the code. After them TableGetDst
  // fills in the destination and both names; a destination of 0 means the line goes nowhere.
  if (handle < 1 || handle > ZUR_LOG_MAX_HANDLES) return ZUR_LOG_ERR_HANDLE;
  if (module == nullptr) return ZUR_LOG_ERR_NULL_NAME;
  if (level > ZUR_LOG_ALL) return ZUR_LOG_ERR_LEVEL;
  return TableGetDst(handle, module, level, dst, handle_name, module_name);
}

}  // namespace

LogBlock* BlockAlloc(uint32_t text_capacity) {
  // Header and text share one allocation. The extra byte holds the closing zero of a text that
  // fills the capacity.
  uint32_t size = static_cast<uint32_t>(offsetof(LogBlock, text)) + text_capacity + 1;
  auto* block = static_cast<LogBlock*>(ZurAllocMem(size));
  if (block == nullptr) return nullptr;
  block->block_size = size;
  return block;
}

void BlockFree(LogBlock* block) {
  if (block != nullptr) ZurFreeMem(block);
}

// Takes ownership of the block on every path, queued or freed, so a caller must not touch it
// afterwards. Returns 0 when queued, 1 when the log no longer accepts, 2 for a null block and 5
// when the queue is full.
int QueIn(LogBlock* block) {
  LogState& st = State();
  std::unique_lock lock(st.mu);
  if (!st.accepting) {
    lock.unlock();
    BlockFree(block);
    return 1;
  }
  if (block == nullptr) return 2;
  if (block->length > kZurLogMaxText) block->length = kTextLimit;
  block->text[block->length] = '\0';
  ++st.msg_income;
  // The new block is already counted: with a limit of 3 and 2 waiting, pending is 3 and this one
  // is dropped. Its count is then taken back, or ZurLogFlush would wait for a block that never
  // comes.
  uint32_t pending = st.msg_income > st.msg_processed ? st.msg_income - st.msg_processed : 0;
  if (pending >= st.max_msg_waiting) {
    st.msg_dropped.fetch_add(1);
    if (st.msg_income > 0) --st.msg_income;
    lock.unlock();
    BlockFree(block);
    return 5;
  }
  st.queue.push_back(block);
  st.cv_task.notify_one();
  return 0;
}

int QueInText(const char* text, uint32_t length) {
  if (length > kZurLogMaxText) return 2;
  // Destination 0 means the text passes through the queue and reaches no output. An empty or null
  // text makes a block of length 0, which ends the log task just as the quit block does.
  LogBlock* block = NewBlock(0, 0, 0);
  if (block == nullptr) return 2;
  if (length > 0 && text != nullptr) std::memcpy(block->text, text, length);
  block->length = text != nullptr ? length : 0;
  return QueIn(block);
}

void SetTelnetSink(TelnetSink sink) { State().sink.store(sink); }

void TestPause(bool paused) {
  LogState& st = State();
  std::lock_guard lock(st.mu);
  st.paused = paused;
  st.cv_task.notify_all();
}

std::string RingSnapshot() {
  LogState& st = State();
  std::lock_guard lock(st.ring_mu);
  std::string out;
  if (!st.ring_ready) return out;
  // Oldest buffer first, as in RingDump, but under the lock because the caller is not the log
  // task.
  for (uint32_t i = 1; i <= kRingBuffers; ++i) out += st.ring[(st.ring_index + i) % kRingBuffers].Text();
  return out;
}

}  // namespace zurlog

using zurlog::LogBlock;

int ZurLogUniCallV(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                   int withTime, const char* format, va_list args) {
  if (!ZurLogIsRunning()) return ZUR_LOG_ERR_NOT_STARTED;
  if (format == nullptr) return ZUR_LOG_ERR_NULL_FORMAT;
  uint8_t dst = 0;
  char handle_name[zurlog::kNameMax + 1];
  char module_name[zurlog::kNameMax + 1];
  int rc = zurlog::Prepare(handle, module, level, &dst, handle_name, module_name);
  if (rc != 0) return rc;
  // A line without a destination is a success, and leaving here saves the allocation and the
  // formatting.
  if (dst == 0) return 0;
  LogBlock* block = zurlog::NewBlock(dst, level, handle);
  if (block == nullptr) return ZUR_LOG_ERR_NO_MEMORY;
  zurlog::FillCaller(block, function, line, withTime);
  std::memcpy(block->handle_name, handle_name, sizeof handle_name);
  std::memcpy(block->module_name, module_name, sizeof module_name);
  int n = std::vsnprintf(block->text, zurlog::kTextLimit, format, args);
  // A text that does not fit is refused whole, where ZurLogUniText cuts it; the longest accepted
  // has 15,998 bytes. An empty one is refused too, because a block of length 0 would stop the log
  // task.
  if (n <= 0 || static_cast<uint32_t>(n) >= zurlog::kTextLimit) {
    std::printf("ZurLogUniCallV failed in vsnprintf => actLen:%d\n", n);
    zurlog::BlockFree(block);
    return ZUR_LOG_ERR_FORMAT;
  }
  block->length = static_cast<uint32_t>(n);
  return zurlog::QueIn(block) != 0 ? ZUR_LOG_ERR_QUEUE : 0;
}

int ZurLogUniCall(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                  int withTime, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int rc = ZurLogUniCallV(handle, module, function, level, line, withTime, format, args);
  va_end(args);
  return rc;
}

int ZurLogUniText(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                  int withTime, const char* text, uint32_t length) {
  if (!ZurLogIsRunning()) return ZUR_LOG_ERR_NOT_STARTED;
  if (text == nullptr) return ZUR_LOG_ERR_NULL_FORMAT;
  uint8_t dst = 0;
  char handle_name[zurlog::kNameMax + 1];
  char module_name[zurlog::kNameMax + 1];
  int rc = zurlog::Prepare(handle, module, level, &dst, handle_name, module_name);
  if (rc != 0) return rc;
  if (dst == 0) return 0;
  // The given length is an upper bound: the text ends earlier at a zero byte, but it need not have
  // one.
  length = static_cast<uint32_t>(strnlen(text, length));
  if (length == 0) return ZUR_LOG_ERR_FORMAT;
  // A text of 20,000 bytes is cut to 15,998, the longest that ZurLogUniCallV accepts as well.
  if (length >= zurlog::kTextLimit) length = zurlog::kTextLimit - 1;
  LogBlock* block = zurlog::NewBlock(dst, level, handle);
  if (block == nullptr) return ZUR_LOG_ERR_NO_MEMORY;
  zurlog::FillCaller(block, function, line, withTime);
  std::memcpy(block->handle_name, handle_name, sizeof handle_name);
  std::memcpy(block->module_name, module_name, sizeof module_name);
  std::memcpy(block->text, text, length);
  block->length = length;
  return zurlog::QueIn(block) != 0 ? ZUR_LOG_ERR_QUEUE : 0;
}

bool LogSysInit() {
  zurlog::LogState& st = zurlog::State();
  std::unique_lock lock(st.mu);
  if (st.accepting) return true;
  if (st.task_alive) return false;  // the task of the last stop has not ended yet
  if (st.task != 0) {
    // Ended its loop; let it leave the task registry before the new one enters.
    const ZurTaskId last = st.task;
    lock.unlock();
    // The ending task clears task_alive and later takes mu once more, so waiting for it with the
    // lock held would block it.
    ZurTaskWaitEnded(last, zurlog::kLogTaskWaitMs);
    lock.lock();
    st.task = 0;
  }
  st.msg_income = st.msg_processed = st.msg_done = 0;
  st.msg_dropped.store(0);
  st.max_msg_waiting = zurlog::kMaxPending;
  st.glob_scrn_level.store(20);
  st.glob_file_level.store(20);
  st.scrn_log_enable.store(1);
  st.long_msg_trc_enable.store(0);
  st.scrn_log_num.store(0);
  st.file_log_num.store(0);
  st.cur_file_no.store(0);
  st.paused = false;
  {
    std::lock_guard ring_lock(st.ring_mu);
    // The buffers are reserved once and kept over restarts. If a reservation fails the log runs
    // without its ring, and the next start tries again.
    if (!st.ring_ready) {
      bool ok = true;
      for (CZurStrBuf& buf : st.ring) ok = ok && buf.Reserve(zurlog::kRingBufferSize) == 0;
      st.ring_ready = ok;
    }
    for (CZurStrBuf& buf : st.ring) buf.Reset();
    st.ring_index = 0;
  }
  // Cleared while mu is held: the new task stops at its first lock until the wait below releases
  // mu, so this cannot overwrite the true it sets.
  st.task_started = false;
  st.task = ZurTaskCreate(&zurlog::LogQueOut, "ZurLogTask", zurlog::kLogTaskPriority, zurlog::kLogTaskStack,
                          nullptr, 0, nullptr);
  if (st.task == 0) return false;
  st.task_alive = true;
  st.accepting = true;
  st.running.store(true);
  // Once it runs it is in the task registry (ZurTaskShow).
  st.cv_done.wait_for(lock, std::chrono::milliseconds(zurlog::kLogTaskWaitMs), [&] { return st.task_started; });
  // Also true when the wait ran out: the task has been created and takes up the queue once it
  // runs.
  return true;
}

void LogSysQuit(uint32_t waitMs) {
  zurlog::LogState& st = zurlog::State();
  LogBlock* quit = zurlog::NewBlock(0, 0, 0);
  std::unique_lock lock(st.mu);
  // Without memory for the quit block the call returns and the log goes on running.
  if (!st.accepting || quit == nullptr) {
    lock.unlock();
    zurlog::BlockFree(quit);
    return;
  }
  // The quit block is queued even when the queue is at its limit.
  quit->length = 0;
  ++st.msg_income;
  st.queue.push_back(quit);
  // Done under the same lock as the push, so no line can follow the quit block and those queued
  // before it are written first.
  st.accepting = false;
  st.paused = false;
  st.cv_task.notify_all();
  bool ended = st.cv_done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !st.task_alive; });
  const ZurTaskId task = st.task;
  lock.unlock();
  // Stuck writing, it ends by itself once the quit block comes.
  if (ended) ZurTaskWaitEnded(task, waitMs);
}

bool ZurLogIsRunning() { return zurlog::State().running.load(); }

bool ZurLogFlush(uint32_t waitMs) {
  zurlog::LogState& st = zurlog::State();
  std::unique_lock lock(st.mu);
  // With 12 taken in and 9 done, the wait ends at 12; lines queued later do not extend it. The
  // signed difference still works when the counters wrap: done 1 less target 4294967295 gives 2.
  uint32_t target = st.msg_income;
  return st.cv_done.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [&] { return !st.task_alive || static_cast<int32_t>(st.msg_done - target) >= 0; });
}

TZurLogStats ZurLogGetStats() {
  zurlog::LogState& st = zurlog::State();
  std::lock_guard lock(st.mu);
  return TZurLogStats{st.msg_income, st.msg_processed, st.msg_dropped.load(), st.max_msg_waiting};
}

int ZurLogDumpMem() {
  // This only leaves a request; Process prints the ring when it handles the next line.
  zurlog::State().dump_mem.store(true);
  return 0;
}

// A sink set by SetTelnetSink counts as a reader, since SendTelnet then gives it the text in place
// of the telnet output.
bool ZurLogScreenHasReader() { return zurlog::State().sink.load() != nullptr || ZurTelnetHasClient(); }

void ZurLogScreenEnable(bool on) {
  // ZurLogShow reports this flag, but Process does not look at it: the change in routing comes
  // from the two table entries below.
  zurlog::State().scrn_log_enable.store(on ? 1 : 0);
  // Modules S and FS of handle 1 at INFOR: S to T or nothing, FS to F+T or F.
  zurlog::TableSetModule(ZUR_LOG_HANDLE_OLD, "S", ZUR_LOG_INFOR, on ? static_cast<uint32_t>(ZUR_LOG_DST_TELE) : 0u, false, false);
  zurlog::TableSetModule(ZUR_LOG_HANDLE_OLD, "FS", ZUR_LOG_INFOR,
                         on ? static_cast<uint32_t>(ZUR_LOG_DST_FILE | ZUR_LOG_DST_TELE) : static_cast<uint32_t>(ZUR_LOG_DST_FILE), false, false);
}

// ---- file ------------------------------------------------------------------
// The platform's log file: DIR/NAME, given by the program, holding the lines
// routed to the file at warning level and above. It is rolled over at
// maxSizeKB into backups DIR/0NAME .. DIR/<maxFiles - 1>NAME, so it never
// takes more than (maxFiles + 1) * maxSizeKB. Only the form with a directory
// opens a file: a bare name would land wherever the process happens to run.

static int LogFileOpen(const char* dir, const char* name, uint32_t maxSizeKB, uint32_t maxFiles) {
  // Returns 0 on every path, success included, so a caller has to ask ZurLogFileIsOpen whether a
  // file is open.
  if (name == nullptr) return 0;
  ZUR_LOG("HINT", "LogFileOpen", ZUR_LOG_DEBUG, "[CZurLog::LogFileOpen]szName:%p, dwMaxsizeKB:%u, dwMaxfiles:%u, szParentDir:%p, \n",
          static_cast<const void*>(name), maxSizeKB, maxFiles, static_cast<const void*>(dir));
  size_t name_len = std::strlen(name);
  if (name_len > 502) return 0;
  if (dir != nullptr) {
    size_t dir_len = std::strlen(dir);
    // The 512-byte names must hold directory, slash, name and closing zero: at most 502 + 2 = 504
    // bytes.
    if (name_len + dir_len >= 503) {
      std::printf("[CZurLog::LogFileOpen]too long szname(%u), szParentDir(%u), %s, %s\n",
                  static_cast<unsigned>(name_len), static_cast<unsigned>(dir_len), name, dir);
      return 0;
    }
  }
  zurlog::LogState& st = zurlog::State();
  std::lock_guard lock(st.file_mu);
  if (st.file.open && st.file.file != nullptr) {
    std::printf("already open");
    return 0;
  }
  if (dir == nullptr || dir[0] == '\0' || name[0] == '\0' || std::strchr(name, '/') != nullptr || maxSizeKB == 0 ||
      maxFiles == 0) {
    return 0;
  }
  if (mkdir(dir, 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "Zur: cannot create the log directory %s: %s\n", dir, std::strerror(errno));
    return 0;
  }
  zurlog::FileRecord f;
  std::snprintf(f.log_file_name, sizeof f.log_file_name, "%s", name);
  const size_t dir_len = std::strlen(dir);
  std::snprintf(f.parent_name, sizeof f.parent_name, "%s%s", dir, dir[dir_len - 1] == '/' ? "" : "/");
  std::snprintf(f.full_name, sizeof f.full_name, "%s%s", f.parent_name, name);
  // The product has to fit 32 bits: 4194303 KB is the largest value multiplied, and anything above
  // is held at 0xFFFFFFFF.
  f.max_file_size = maxSizeKB > 0xFFFFFFFFu / 1024 ? 0xFFFFFFFFu : maxSizeKB * 1024;
  f.max_file_num = maxFiles;
  long first = -1;
  f.file = zurlog::OpenWorking(f.full_name, &f.cur_size, &first);
  if (f.file == nullptr) {
    std::fprintf(stderr, "Zur: open working log file failed, log system cannot continue!\n%s\n", std::strerror(errno));
    return 0;
  }
  // A file that starts with 2 goes on as number 2 when maxFiles is 3. With maxFiles 2, or without
  // a number at the start, it goes on as 0.
  const uint32_t file_no =
      first >= 0 && static_cast<unsigned long>(first) < maxFiles ? static_cast<uint32_t>(first) : 0;
  st.cur_file_no.store(file_no);
  f.open = 1;
  // From here the record in LogState owns the FILE. WriteBegin follows the copy, because it adds
  // the header to cur_size of the record it is given.
  st.file = f;
  zurlog::WriteBegin(st.file, file_no, time(nullptr));
  return 0;
}

int ZurOpenLogFile(const char* name, uint32_t maxSizeKB, uint32_t maxFiles) {
  return LogFileOpen(nullptr, name, maxSizeKB, maxFiles);
}

int ZurOpenLogFileEx(const char* dir, const char* name, uint32_t maxSizeKB, uint32_t maxFiles) {
  return LogFileOpen(dir, name, maxSizeKB, maxFiles);
}

bool ZurLogFileIsOpen() {
  zurlog::LogState& st = zurlog::State();
  std::lock_guard lock(st.file_mu);
  return st.file.open && st.file.file != nullptr;
}

// True only when a file was open and fclose succeeded. The record is reset in either case, so no
// closed FILE stays behind for Process to use. The log task calls this itself at its end.
bool ZurCloseLogFile() {
  zurlog::LogState& st = zurlog::State();
  std::lock_guard lock(st.file_mu);
  bool closed = false;
  if (st.file.open && st.file.file != nullptr) closed = std::fclose(st.file.file) == 0;
  st.file = zurlog::FileRecord{};
  return closed;
}

uint32_t ZurLogFileNum() { return zurlog::State().file_log_num.load(); }
uint32_t ZurScrnLogNum() { return zurlog::State().scrn_log_num.load(); }
uint32_t ZurCurLogFileNo() { return zurlog::State().cur_file_no.load(); }

uint8_t ZurGetGlobScrnLogLevel() { return zurlog::State().glob_scrn_level.load(); }
uint8_t ZurGetGlobFileLogLevel() { return zurlog::State().glob_file_level.load(); }

namespace zurlog {
void SetGlobScrnLevel(uint8_t level) { State().glob_scrn_level.store(level); }
void SetGlobFileLevel(uint8_t level) { State().glob_file_level.store(level); }
void SetLongMsgTrc(bool on) { State().long_msg_trc_enable.store(on ? 1 : 0); }
}  // namespace zurlog

// ---- status ------------------------------------------------------------------

int ZurLogShow() {
  zurlog::LogState& st = zurlog::State();
  CZurStrBuf text;
  {
    // Held only while the file record is read. It is free again before ZurLogGetStats takes mu and
    // before the log calls, so the two locks are not held together.
    std::lock_guard lock(st.file_mu);
    const zurlog::FileRecord& f = st.file;
    text.Append("logFileOpen=%d, ", f.open ? 1 : 0);
    text.Append("logFileName=\"%s\", maxFileSize=%u, maxFileNum=%d, curFileNo=%d, ", f.log_file_name,
                f.max_file_size, static_cast<int>(f.max_file_num), static_cast<int>(st.cur_file_no.load()));
    text.Append("fullname:%s, parentname:%s, ", f.full_name, f.parent_name);
  }
  text.Append("scrnLogEnable=%d, longMsgTrcEnable=%d, ", st.scrn_log_enable.load() ? 1 : 0,
              st.long_msg_trc_enable.load() ? 1 : 0);
  text.Append("globScrnLogLevel=%d, globFileLogLevel=%d, ", st.glob_scrn_level.load(), st.glob_file_level.load());
  TZurLogStats stats = ZurLogGetStats();
  text.Append("msgIncome=%d, msgProcessed=%d, msgDropped=%d, maxMsgWaiting=%d, ", static_cast<int>(stats.msgIncome),
              static_cast<int>(stats.msgProcessed), static_cast<int>(stats.msgDropped),
              static_cast<int>(stats.maxMsgWaiting));
  text.Append("scrnLogNum=%d, fileLogNum=%d\n", static_cast<int>(st.scrn_log_num.load()),
              static_cast<int>(st.file_log_num.load()));
  // The status goes out through the log itself, so it appears only when the log runs and module
  // FRC has a destination. Passed as an argument to "%s", a percent sign in a file name is not
  // read as a format.
  ZurLogUniCall(ZUR_LOG_HANDLE_OLD, "FRC", nullptr, ZUR_LOG_INFOR, 0, 1, "%s", text.Text());

  CZurStrBuf table;
  int rc = zurlog::TableShow(table);
  // The status line is already queued by now, so a caller can get an error code although the first
  // part was sent.
  if (rc != 0) return rc;
  ZurLogUniCall(ZUR_LOG_HANDLE_OLD, "FRC", nullptr, ZUR_LOG_INFOR, 0, 1, "%s", table.Text());
  return 0;
}
