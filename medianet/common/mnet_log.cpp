// The library log: masks, destinations, the slot of the log directory and
// the rotated log file.

#include "common/mnet_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/mnet_os.h"
#include "source/media/media_debug.h"
#include "zur/log.h"

namespace mnet_log_cpp {

// Masks, switches and destination sets: single words, changed and read
// without locks.
std::atomic<u32> g_global_mask{MNET_LOG_DEFAULT_MASK};
std::atomic<bool> g_errortr{true};
std::atomic<bool> g_sw_file{false};
std::atomic<bool> g_sw_zur{false};
std::atomic<bool> g_sw_term{false};
std::atomic<bool> g_sw_webrtc{false};
std::atomic<u32> g_print_dst{MNET_LOG_PRINT_DEFAULT_DST};
std::atomic<u32> g_print_error_dst{MNET_LOG_PRINT_DEFAULT_DST};
std::atomic<bool> g_inited{false};
std::atomic<u32> g_init_thread{0};
std::atomic<s32> g_rotate_bytes{MNET_LOG_ROTATE_BYTES};
std::atomic<mnet_log_entry_mask_fn> g_entry_mask_reader{nullptr};
std::atomic<mnet_log_engine_trace_fn> g_engine_trace{nullptr};
std::atomic<mnet_log_debug_mode_fn> g_debug_mode{nullptr};

char g_dir[MNET_LOG_DIR_SIZE] = "./log";
char g_path[MNET_LOG_PATH_SIZE] = "";
std::atomic<s32> g_slot{-1};

// Guarded by g_file_mutex once the log is set up. The two mutexes are made
// by the first set-up and kept for the process: a thread that is writing a
// line while another stops the log may still be taking one.
FILE* g_file = nullptr;
FILE* g_lock_file = nullptr;
s32 g_count = 0;
bool g_reset = false;
std::atomic<mnet_os_mutex_t*> g_file_mutex{nullptr};

mnet_os_mutex_t* g_ring_mutex = nullptr;
char g_ring[MNET_LOG_RING_SIZE];
u32 g_ring_pos = 0;

// Serialises set-up and take-down.
pthread_mutex_t g_init_guard = PTHREAD_MUTEX_INITIALIZER;

bool LocalNow(tm* out, u32* ms) {
  timeval now{};
  if (gettimeofday(&now, nullptr) != 0) return false;
  const time_t secs = now.tv_sec;
  if (localtime_r(&secs, out) == nullptr) return false;
  *ms = static_cast<u32>(now.tv_usec / 1000);
  return true;
}

s32 Output(u32 dst, const char* format, ...) MNET_PRINTF_FMT(2, 3);
s32 Output(u32 dst, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const s32 rc = mnet_log_output(dst, format, args);
  va_end(args);
  return rc;
}

// The trace line of mnet_log_init's failing returns: the platform print only.
void InitTrace(int line, s32 ret) {
  if (!g_errortr.load(std::memory_order_relaxed)) return;
  Output(MNET_LOG_DST_ZUR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", -1, "s32 mnet_log_init()", line, ret);
}

bool SameDirAsCwd(const char* dir) {
  struct stat a{};
  struct stat b{};
  if (stat(dir, &a) != 0 || stat(".", &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Older runs kept their files in the working directory: remove them, by bare
// names, unless the log directory is the working directory itself (its files
// are then the live files of other processes' slots).
void RemoveOldFiles(const char* dir) {
  if (SameDirAsCwd(dir)) return;
  std::remove("medianet.log");
  char name[64];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "mnet%d.log", i);
    std::remove(name);
    std::snprintf(name, sizeof name, "mnet%d.log.old", i);
    std::remove(name);
    std::snprintf(name, sizeof name, "mnet%d.log.lock", i);
    std::remove(name);
    std::snprintf(name, sizeof name, "mnet_engine%d.log", i);
    std::remove(name);
    std::snprintf(name, sizeof name, "mnet_engine%d.log.old", i);
    std::remove(name);
  }
}

// The first slot whose lock file this process can lock; its lock file stays
// open. Files are opened close-on-exec, so that no child program keeps a
// slot locked.
s32 FindSlot(const char* dir) {
  char lock_path[MNET_LOG_PATH_SIZE + 32];
  for (s32 i = 0; i < MNET_LOG_SLOTS; ++i) {
    if (i >= 4) {
      std::printf("WARNING: log file index>=4!\n");
      std::fflush(stdout);
    }
    std::snprintf(lock_path, sizeof lock_path, "%s/.mnet%d.log.lock", dir, i);
    FILE* lock = std::fopen(lock_path, "a+e");
    if (lock == nullptr) continue;
    if (flock(fileno(lock), LOCK_EX | LOCK_NB) == 0) {
      std::snprintf(g_path, sizeof g_path, "%s/mnet%d.log", dir, i);
      g_lock_file = lock;
      return i;
    }
    std::fclose(lock);
  }
  return -1;
}

}  // namespace mnet_log_cpp


// ---- setting up -----------------------------------------------------------------

s32 mnet_log_init() {
  using namespace mnet_log_cpp;
  pthread_mutex_lock(&g_init_guard);
  if (g_inited.load()) {
    pthread_mutex_unlock(&g_init_guard);
    return MNET_OK;
  }
  g_sw_zur = true;
  g_sw_file = false;
  g_sw_term = false;
  g_sw_webrtc = false;
  g_init_thread = mnet_os_thread_id(nullptr);

  if (g_ring_mutex == nullptr) g_ring_mutex = mnet_os_mutex_create();
  if (g_ring_mutex == nullptr) {
    InitTrace(__LINE__, MNET_ENOMEM);
    pthread_mutex_unlock(&g_init_guard);
    return MNET_ENOMEM;
  }
  // The configuration folder's "log" when that folder is available (and the
  // path fits), else the directory set before (by default "./log").
  if (const char* config = mnet_config_dir()) {
    char dir[MNET_LOG_DIR_SIZE];
    const int n = std::snprintf(dir, sizeof dir, "%s/log", config);
    if (n > 0 && static_cast<size_t>(n) < sizeof dir) std::memcpy(g_dir, dir, static_cast<size_t>(n) + 1);
  }
  if (mkdir(g_dir, 0777) != 0 && errno != EEXIST) {
    // Not fatal here: the slot search below finds no lock file then.
  }
  RemoveOldFiles(g_dir);

  const s32 slot = FindSlot(g_dir);
  if (slot < 0) {
    std::printf("find log file failed\n");
    std::fflush(stdout);
    g_path[0] = '\0';
    pthread_mutex_unlock(&g_init_guard);
    return MNET_ENOENT;
  }
  g_file = std::fopen(g_path, "a+e");
  if (g_file == nullptr) {
    std::printf("fopen %s failed.\n", g_path);
    std::fflush(stdout);
    std::fclose(g_lock_file);
    g_lock_file = nullptr;
    g_path[0] = '\0';
    pthread_mutex_unlock(&g_init_guard);
    return MNET_ENOENT;
  }
  if (g_file_mutex.load() == nullptr) g_file_mutex = mnet_os_mutex_create();
  if (g_file_mutex.load() == nullptr) {
    std::fclose(g_lock_file);
    g_lock_file = nullptr;
    std::fclose(g_file);
    g_file = nullptr;
    g_path[0] = '\0';
    InitTrace(__LINE__, MNET_ENOMEM);
    pthread_mutex_unlock(&g_init_guard);
    return MNET_ENOMEM;
  }
  struct stat st{};
  g_count = fstat(fileno(g_file), &st) == 0 ? static_cast<s32>(st.st_size) : 0;
  g_reset = false;
  g_slot = slot;
  g_inited = true;
  pthread_mutex_unlock(&g_init_guard);
  return MNET_OK;
}

void mnet_log_uninit() {
  using namespace mnet_log_cpp;
  pthread_mutex_lock(&g_init_guard);
  g_inited = false;
  if (g_file_mutex != nullptr) mnet_os_mutex_lock(g_file_mutex);
  if (g_file != nullptr) std::fclose(g_file);
  g_file = nullptr;
  g_count = 0;
  g_reset = false;
  if (g_file_mutex != nullptr) mnet_os_mutex_unlock(g_file_mutex);
  if (g_lock_file != nullptr) std::fclose(g_lock_file);  // gives the flock back
  g_lock_file = nullptr;
  if (g_ring_mutex != nullptr) mnet_os_mutex_lock(g_ring_mutex);
  std::memset(g_ring, 0, sizeof g_ring);
  g_ring_pos = 0;
  if (g_ring_mutex != nullptr) mnet_os_mutex_unlock(g_ring_mutex);
  g_slot = -1;
  g_path[0] = '\0';
  std::snprintf(g_dir, sizeof g_dir, "%s", "./log");
  g_global_mask = MNET_LOG_DEFAULT_MASK;
  g_errortr = true;
  g_sw_file = false;
  g_sw_zur = false;
  g_sw_term = false;
  g_sw_webrtc = false;
  g_print_dst = MNET_LOG_PRINT_DEFAULT_DST;
  g_print_error_dst = MNET_LOG_PRINT_DEFAULT_DST;
  g_rotate_bytes = MNET_LOG_ROTATE_BYTES;
  g_init_thread = 0;
  pthread_mutex_unlock(&g_init_guard);
}

s32 mnet_log_set_dir(const char* dir) {
  using namespace mnet_log_cpp;
  if (dir == nullptr || dir[0] == '\0' || std::strlen(dir) >= MNET_LOG_DIR_SIZE) return MNET_EINVAL;
  pthread_mutex_lock(&g_init_guard);
  if (g_inited.load()) {
    pthread_mutex_unlock(&g_init_guard);
    return MNET_EBUSY;
  }
  std::snprintf(g_dir, sizeof g_dir, "%s", dir);
  pthread_mutex_unlock(&g_init_guard);
  return MNET_OK;
}

const char* mnet_log_dir() {
  using namespace mnet_log_cpp;
  return g_dir;
}
const char* mnet_log_path() {
  using namespace mnet_log_cpp;
  return g_path;
}
s32 mnet_log_slot() {
  using namespace mnet_log_cpp;
  return g_slot.load();
}
BOOL32 mnet_log_inited() {
  using namespace mnet_log_cpp;
  return g_inited.load() ? TRUE : FALSE;
}

// ---- writing ----------------------------------------------------------------------

BOOL32 mnet_log_mask_passes(u32 mask, u32 code) {
  using namespace mnet_log_cpp;
  const u32 high = code & ~0xFu;
  if ((mask & high) != high) return FALSE;
  if ((mask & 0xFu) < (code & 0xFu)) return FALSE;
  if (((mask >> 8) & 0xFFu & (code >> 8)) == 0) return FALSE;
  return TRUE;
}

s32 mnet_log_v(const mnet_entry_t* entry, u32 code, const char* format, va_list args) {
  using namespace mnet_log_cpp;
  if (!g_inited.load(std::memory_order_acquire)) return MNET_ENOTINITED;
  if (!mnet_log_mask_passes(g_global_mask.load(std::memory_order_relaxed), code)) {
    if (entry == nullptr) return MNET_OK;
    const mnet_log_entry_mask_fn reader = g_entry_mask_reader.load(std::memory_order_relaxed);
    if (reader == nullptr || !mnet_log_mask_passes(reader(entry), code)) return MNET_OK;
  }
  char stamp[64];
  mnet_log_time_stamp(stamp, sizeof stamp);
  const u32 dst = (code & 0xFu) == 0 ? MNET_LOG_DST_ZUR : MNET_LOG_DST_ALL;
  Output(dst, "[%s][MNET][p=%-8u t=%-8u]", stamp, g_init_thread.load(std::memory_order_relaxed),
         mnet_os_thread_id(nullptr));
  return mnet_log_output(dst, format, args);
}

s32 mnet_log(const mnet_entry_t* entry, u32 code, const char* format, ...) {
  using namespace mnet_log_cpp;
  va_list args;
  va_start(args, format);
  const s32 rc = mnet_log_v(entry, code, format, args);
  va_end(args);
  return rc;
}

s32 mnet_log_output(u32 dst, const char* format, va_list args) {
  using namespace mnet_log_cpp;
  if (format == nullptr) return MNET_OK;
  char text[MNET_LOG_TEXT_SIZE];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  if (n <= 0) return MNET_OK;

  if (g_sw_zur.load(std::memory_order_relaxed) && (dst & MNET_LOG_DST_ZUR) != 0) ZurPrintf(1, 0, "%s", text);
  if (g_sw_term.load(std::memory_order_relaxed) && (dst & MNET_LOG_DST_TERM) != 0) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
  if (g_sw_webrtc.load(std::memory_order_relaxed) && (dst & MNET_LOG_DST_WEBRTC) != 0) {
    const mnet_log_engine_trace_fn trace = g_engine_trace.load(std::memory_order_acquire);
    if (trace != nullptr) trace(text);
  }

  mnet_os_mutex_t* mutex = g_file_mutex;  // set before the log counts as set up
  if (!g_inited.load(std::memory_order_acquire) || mutex == nullptr) return MNET_OK;
  s32 rc = MNET_OK;
  mnet_os_mutex_lock(mutex);
  // The log may have been stopped (and started again) between the look
  // above and the lock: its file is touched only while it is still set up,
  // which also orders this look after a start's writes.
  if (!g_inited.load(std::memory_order_acquire)) {
    mnet_os_mutex_unlock(mutex);
    return MNET_OK;
  }
  if (g_sw_file.load(std::memory_order_relaxed) && (dst & MNET_LOG_DST_FILE) != 0 && g_file != nullptr) {
    bool reopened = true;
    if (g_reset) {
      std::fclose(g_file);
      g_file = std::fopen(g_path, "w+e");
      g_count = 0;
      g_reset = false;
      reopened = g_file != nullptr;
    }
    if (reopened && g_count >= g_rotate_bytes.load(std::memory_order_relaxed)) {
      char old[MNET_LOG_PATH_SIZE + 8];
      std::snprintf(old, sizeof old, "%s.old", g_path);
      std::fclose(g_file);
      std::remove(old);
      std::rename(g_path, old);
      g_file = std::fopen(g_path, "a+e");
      g_count = 0;
      reopened = g_file != nullptr;
    }
    if (!reopened) {
      std::printf("fopen log file failed.\n");
      std::fflush(stdout);
      rc = MNET_ENOENT;
    } else {
      const size_t written = std::fwrite(text, 1, static_cast<size_t>(n < static_cast<int>(sizeof text) ? n : sizeof text - 1), g_file);
      std::fflush(g_file);
      g_count += static_cast<s32>(written);
    }
  }
  mnet_os_mutex_unlock(mutex);
  return rc;
}

s32 mnet_printf(const char* format, ...) {
  using namespace mnet_log_cpp;
  va_list args;
  va_start(args, format);
  const s32 rc = mnet_log_output(g_print_dst.load(std::memory_order_relaxed), format, args);
  va_end(args);
  return rc;
}

s32 mnet_printf_error(const char* format, ...) {
  using namespace mnet_log_cpp;
  va_list args;
  va_start(args, format);
  const s32 rc = mnet_log_output(g_print_error_dst.load(std::memory_order_relaxed), format, args);
  va_end(args);
  return rc;
}

void mnet_log_time_stamp(char* buf, size_t size) {
  using namespace mnet_log_cpp;
  if (buf == nullptr || size == 0) return;
  tm local{};
  u32 ms = 0;
  if (!LocalNow(&local, &ms)) {
    buf[0] = '\0';
    return;
  }
  std::snprintf(buf, size, "%02u/%02u |%02u:%02u:%02u:%03u", static_cast<unsigned>(local.tm_mon + 1),
                static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec), ms);
}

void mnet_log_short_stamp(char* buf, size_t size) {
  using namespace mnet_log_cpp;
  if (buf == nullptr || size == 0) return;
  tm local{};
  u32 ms = 0;
  if (!LocalNow(&local, &ms)) {
    buf[0] = '\0';
    return;
  }
  std::snprintf(buf, size, "%02u:%03u", static_cast<unsigned>(local.tm_sec), ms);
}

// ---- hex dump and the ring ------------------------------------------------------------

namespace mnet_log_cpp {

constexpr int kDumpWidth = 81;

// One row of the dump: the row's cells filled from `first` to `last`
// (columns), others blank.
void DumpRow(u32 row_address, const u8* row_bytes, int first, int last) {
  char line[kDumpWidth + 2];
  std::memset(line, ' ', kDumpWidth);
  line[kDumpWidth] = '\0';
  char head[16];
  std::snprintf(head, sizeof head, "%.8x |", row_address);
  std::memcpy(line, head, 10);
  for (int col = first; col <= last; ++col) {
    const u8 b = row_bytes[col];
    char hex[4];
    std::snprintf(hex, sizeof hex, "%.2x", b);
    const int at = 11 + col * 3 + (col >= 8 ? 1 : 0);
    line[at] = hex[0];
    line[at + 1] = hex[1];
    const int ch = 62 + col + (col >= 8 ? 1 : 0);
    line[ch] = (b >= 33 && b <= 126) ? static_cast<char>(b) : '.';
  }
  line[60] = '|';
  mnet_printf("%s\n", line);
}

}  // namespace mnet_log_cpp

s32 mnet_hex_dump(const void* address, u32 length) {
  using namespace mnet_log_cpp;
  mnet_printf("\n");
  char header[kDumpWidth + 1];
  std::memset(header, '-', kDumpWidth);
  header[kDumpWidth] = '\0';
  std::memcpy(header + 1, "address ", 8);
  std::memcpy(header + 34, " 8 ", 3);
  std::memcpy(header + 66, " ascii ", 7);
  mnet_printf("%s\n", header);
  if (address == nullptr) length = 0;  // nothing to show
  const u8* bytes = static_cast<const u8*>(address);
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  u8 row[16] = {};
  int first = -1;
  int last = -1;
  u32 row_address = static_cast<u32>(start);
  for (u32 i = 0; i < length; ++i) {
    const uintptr_t at = start + i;
    const int col = static_cast<int>(at % 16);
    if (col == 0 && first >= 0) {
      DumpRow(row_address, row, first, last);
      first = -1;
      row_address = static_cast<u32>(at);
    }
    if (first < 0) first = col;
    last = col;
    row[col] = bytes[i];
  }
  if (first >= 0) DumpRow(row_address, row, first, last);
  mnet_printf("\n");
  return 0;
}

void show_log() {
  using namespace mnet_log_cpp;
  char* copy = static_cast<char*>(std::calloc(1, MNET_LOG_RING_SIZE + 1));
  if (copy == nullptr) {
    mnet_printf("[show_log] alloc memory failed!\n");
    return;
  }
  if (g_ring_mutex != nullptr) mnet_os_mutex_lock(g_ring_mutex);
  if (g_ring[g_ring_pos % MNET_LOG_RING_SIZE] != '\0') {
    const u32 tail = MNET_LOG_RING_SIZE - g_ring_pos;
    std::memcpy(copy, g_ring + g_ring_pos, tail);
    std::memcpy(copy + tail, g_ring, g_ring_pos);
  } else {
    std::memcpy(copy, g_ring, g_ring_pos);
  }
  if (g_ring_mutex != nullptr) mnet_os_mutex_unlock(g_ring_mutex);
  if (g_sw_zur.load()) {
    ZurPrintf(1, 0, "\n------------show_log start-------------\n");
    if (copy[0] != '\0') ZurPrintf(1, 0, "%s", copy);
    ZurPrintf(1, 0, "\n------------show_log end-------------\n");
  }
  if (g_sw_term.load()) {
    std::fputs("\n------------show_log start-------------\n", stdout);
    if (copy[0] != '\0') std::fputs(copy, stdout);
    std::fputs("\n------------show_log end-------------\n", stdout);
    std::fflush(stdout);
  }
  std::free(copy);
}

// ---- settings -----------------------------------------------------------------------

s32 mnet_log_set_dst(s32 handle, u32 dst) {
  using namespace mnet_log_cpp;
  if (handle == -1) {
    ZurPrintf(1, 0, "Current log file:%s\n", g_path);
    ZurPrintf(1, 0, "Current log dst:");
    if (g_sw_zur.load()) ZurPrintf(1, 0, "zur ");
    if (g_sw_file.load()) ZurPrintf(1, 0, "file ");
    if (g_sw_term.load()) ZurPrintf(1, 0, "term ");
    if (g_sw_webrtc.load()) ZurPrintf(1, 0, "webrtc ");
    ZurPrintf(1, 0, "\n");
    return MNET_OK;
  }
  const mnet_log_debug_mode_fn debug = g_debug_mode.load();
  if (dst != 0 || (debug != nullptr && debug())) {
    g_sw_file = (dst & MNET_LOG_DST_FILE) != 0;
    g_sw_zur = (dst & MNET_LOG_DST_ZUR) != 0;
    g_sw_term = (dst & MNET_LOG_DST_TERM) != 0;
    g_sw_webrtc = (dst & MNET_LOG_DST_WEBRTC) != 0;
  }
  return MNET_OK;
}

u32 mnet_log_get_dst() {
  using namespace mnet_log_cpp;
  return (g_sw_file.load() ? MNET_LOG_DST_FILE : 0u) | (g_sw_zur.load() ? MNET_LOG_DST_ZUR : 0u) |
         (g_sw_term.load() ? MNET_LOG_DST_TERM : 0u) | (g_sw_webrtc.load() ? MNET_LOG_DST_WEBRTC : 0u);
}

s32 mnet_log_set_print_dst(u32 dst) {
  using namespace mnet_log_cpp;
  g_print_dst = dst;
  return MNET_OK;
}
s32 mnet_log_set_print_error_dst(u32 dst) {
  using namespace mnet_log_cpp;
  g_print_error_dst = dst;
  return MNET_OK;
}
u32 mnet_log_get_print_dst() {
  using namespace mnet_log_cpp;
  return g_print_dst.load();
}
u32 mnet_log_get_print_error_dst() {
  using namespace mnet_log_cpp;
  return g_print_error_dst.load();
}

s32 mnet_log_reset_file() {
  using namespace mnet_log_cpp;
  mnet_os_mutex_t* mutex = g_file_mutex;
  if (mutex != nullptr) mnet_os_mutex_lock(mutex);
  g_reset = true;
  if (mutex != nullptr) mnet_os_mutex_unlock(mutex);
  return MNET_OK;
}

u32 mnet_log_get_global_mask() {
  using namespace mnet_log_cpp;
  return g_global_mask.load();
}
void mnet_log_set_global_mask(u32 mask) {
  using namespace mnet_log_cpp;
  g_global_mask = mask;
}

u32 mnet_log_make_mask(u32 module, u32 level, u32 max_level) {
  using namespace mnet_log_cpp;
  if (level > max_level) level = max_level;
  return (module << 8) | 0x30u | (level & 0xFu);
}

void mnet_log_set_global_level(u32 module, u32 level) {
  using namespace mnet_log_cpp;
  g_global_mask = mnet_log_make_mask(module, level, 10);
}

void mnet_log_set_errortr(BOOL32 enable) {
  using namespace mnet_log_cpp;
  g_errortr = enable != 0;
}
BOOL32 mnet_log_errortr_enabled() {
  using namespace mnet_log_cpp;
  return g_errortr.load(std::memory_order_relaxed) ? TRUE : FALSE;
}

void mnet_log_set_entry_mask_reader(mnet_log_entry_mask_fn reader) {
  using namespace mnet_log_cpp;
  g_entry_mask_reader = reader;
}
void mnet_log_set_engine_trace(mnet_log_engine_trace_fn trace) {
  using namespace mnet_log_cpp;
  g_engine_trace = trace;
}
void mnet_log_set_debug_mode_query(mnet_log_debug_mode_fn query) {
  using namespace mnet_log_cpp;
  g_debug_mode = query;
}

void mnet_log_set_rotate_bytes(s32 bytes) {
  using namespace mnet_log_cpp;
  g_rotate_bytes = bytes > 0 ? bytes : MNET_LOG_ROTATE_BYTES;
}

s32 mnet_log_file_bytes() {
  using namespace mnet_log_cpp;
  mnet_os_mutex_t* mutex = g_file_mutex;
  if (mutex == nullptr) return 0;
  mnet_os_mutex_lock(mutex);
  const s32 count = g_count;
  mnet_os_mutex_unlock(mutex);
  return count;
}
