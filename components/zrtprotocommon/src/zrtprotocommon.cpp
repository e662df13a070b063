/*
 * Builds 16-byte identifiers from the wall clock, a clock sequence and fixed node bytes, and
 * offers small vendor, text and file-system helpers beside them. Making an identifier takes the
 * state lock, writes the time stamp, and advances the sequence when the stamp asks for it, so two
 * consecutive identifiers of the same millisecond still differ in bytes 8-9. GetGuidTime() works
 * on the same locked state, and whichever of the two runs first sets the time base. The text and
 * file helpers keep no state and accept a null pointer.
 */
#include "zrtprotocommon/zrtprotocommon.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "zrt_log.h"

namespace {

constexpr uint8_t kGuidNode[6] = {0x56, 0x34, 0x34, 0x34, 0x34, 0xEF};
constexpr const char* kVersion = "zrtprotocommon_v1.0.1.r18216";
constexpr const char* kSourceLocation = "components/zrtprotocommon";

// Process-wide identifier state. The original design left it unlocked, so
// two tasks could receive the same identifier; one lock now serialises it.
struct GuidState {
  // Guards every field below; GetGuidTimeLocked() expects its caller to hold it.
  std::mutex lock;
  bool time_started = false;
  uint32_t base_count = 0;
  // The GetElapsedMs() value at the time base_count was taken, so that elapsed time counts from 0
  // there.
  uint32_t start_reading = 0;
  uint32_t previous_elapsed = 0;
  uint16_t clock_sequence = 0;
  bool sequence_seeded = false;
};

GuidState& State() {
  static GuidState state;
  return state;
}

void GetGuidTimeLocked(GuidState& s, uint8_t* out, int* need_new_sequence) {
  const bool first = !s.time_started;
  if (first) {
    const uint32_t now_sec = static_cast<uint32_t>(std::time(nullptr)) & 0x7FFFFFFFu;
    // Three seconds hold five 600 ms units, so 7 s gives 7 / 3 * 5 = 10. Dividing first keeps the
    // product within 32 bits for every masked second; the subtraction may wrap, which unsigned
    // arithmetic allows.
    s.base_count = now_sec / 3 * 5 - 1306668525u;
    s.start_reading = GetElapsedMs();
    s.time_started = true;
  }
  // The sequence starts at a random value. It is seeded once only: seeding
  // again whenever it wrapped to 0 could repeat a sequence already used in
  // the same millisecond.
  if (!s.sequence_seeded) {
    s.clock_sequence = static_cast<uint16_t>(GenRandom());
    s.sequence_seeded = true;
  }
  const uint32_t elapsed = GetElapsedMs() - s.start_reading;
  // The signed view makes a reading from before start_reading negative. An unchanged reading would
  // repeat the previous stamp, so there only a new sequence can tell the two identifiers apart.
  const bool renew = first || static_cast<int32_t>(elapsed) < 0 || elapsed == s.previous_elapsed;
  if (need_new_sequence != nullptr) *need_new_sequence = renew ? 1 : 0;
  s.previous_elapsed = elapsed;
  const uint32_t count = s.base_count + elapsed / 600;
  // At most 599 * 27777 = 16638423, which fits the three bytes 5-7. With 1250 ms elapsed the count
  // grows by 2 and the fraction is 50 * 27777 = 1388850, stored as 15 31 32 hex.
  const uint32_t fraction = (elapsed % 600) * 27777u;
  out[0] = 2;
  out[1] = static_cast<uint8_t>(count >> 24);
  out[2] = static_cast<uint8_t>(count >> 16);
  out[3] = static_cast<uint8_t>(count >> 8);
  out[4] = static_cast<uint8_t>(count);
  out[5] = static_cast<uint8_t>(fraction >> 16);
  out[6] = static_cast<uint8_t>(fraction >> 8);
  out[7] = static_cast<uint8_t>(fraction);
}

}  // namespace

uint32_t GetElapsedMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  // Set once, by the first call, and shared by all threads; that call therefore returns 0 to 999.
  static const time_t base_second = now.tv_sec;
  const uint32_t ms = static_cast<uint32_t>((now.tv_sec - base_second) * 1000 + now.tv_usec / 1000);
  return ms == 0xFFFFFFFFu ? 0 : ms;
}

uint32_t GenRandom() {
  static std::once_flag seeded;
  std::call_once(seeded, [] { std::srand(GetElapsedMs()); });
  // The unsigned 1 makes the sum unsigned, so adding it to the largest rand() value cannot
  // overflow an int.
  return static_cast<uint32_t>(std::rand() + 1u) * GetElapsedMs();
}

void GetGuidTime(uint8_t* out, int* need_new_sequence) {
  if (out == nullptr) return;
  GuidState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  GetGuidTimeLocked(s, out, need_new_sequence);
}

void GetGuidNode(uint8_t* out) {
  if (out != nullptr) std::memcpy(out, kGuidNode, sizeof(kGuidNode));
}

void GenerateGuid(uint8_t* out) {
  if (out == nullptr) return;
  GuidState& s = State();
  // Held until the last byte is written, so stamp and sequence belong together. The mutex is not
  // recursive: calling GetGuidTime() from here would deadlock, hence the Locked variant.
  std::lock_guard<std::mutex> guard(s.lock);
  int renew = 0;
  GetGuidTimeLocked(s, out, &renew);
  // The sequence stays within 14 bits: after 0x3FFF comes 0.
  if (renew) s.clock_sequence = static_cast<uint16_t>((s.clock_sequence + 1) & 0x3FFF);
  out[9] = static_cast<uint8_t>(s.clock_sequence);
  out[8] = static_cast<uint8_t>((s.clock_sequence >> 8) & 0xBF);
  std::memcpy(out + 10, kGuidNode, sizeof(kGuidNode));
}

const uint8_t* GenerateGuid() {
  thread_local uint8_t buffer[kGuidLength];
  GenerateGuid(buffer);
  return buffer;
}

int GetPeerVendorType(const char* text, uint32_t length) {
  if (text == nullptr) return 21;
  char lowered[129] = {};
  // The buffer has one byte more than is ever copied and starts zeroed, so the copy is always
  // terminated. The caller's text needs no terminator within length; a word beyond the first 128
  // characters is not found.
  const uint32_t n = length < 128 ? length : 128;
  for (uint32_t i = 0; i < n && text[i] != '\0'; ++i) lowered[i] = text[i];
  StrToLower(lowered);
  struct Word {
    const char* word;
    int vendor;
  };
  // Order matters: the first hit decides ("vcon" before "avcon").
  static constexpr Word kWords[] = {
      {"netmeeting", 1}, {"tandberg", 6},          {"huawei", 3},     {"sony", 9},
      {"vcon", 8},       {"donjin", 17},           {"avcon", 16},     {"radvision", 7},
      {"zte mc", 12},    {"zte miniterminal", 11}, {"aethra", 14},    {"vmediax", 15},
      {"quor", 2},       {"mtterminal", 2},        {"mtdesktop", 2},  {"mtmobile", 2},
      {"mtmcu", 2},      {"mtgateway", 2},         {"mtrecorder", 2}, {"polycom", 4},
      {"cisco", 18},     {"yealink", 19},          {"smartphone", 20},
  };
  // The table order decides, not the position in the text: with the words of vendors 9 and 3 both
  // present, in either order, the result is 3.
  for (const Word& w : kWords) {
    if (std::strstr(lowered, w.word) != nullptr) return w.vendor;
  }
  return 21;
}

const char* GetPeerVendorName(int vendor) {
  static constexpr const char* kNames[] = {
      "NetMeeting", "QUORVAN", "HUAWEI",     "POLYCOM", "POLYCOM MCU", "TANDBERG", "RADVISION",
      "VCON",       "SONY",    "VTEL",       "ZTE",     "ZTE MCU",     "CODIAN MCU", "AETHRA",
      "CHAORAN",    "AVCON",   "DONJIN",     "Cisco",   "Yealink",     "SmartPhone",
  };
  // Vendor numbers start at 1, the array at 0. The bound 20 is the length of kNames and has to
  // change with it; 21, the unknown type, ends here too.
  if (vendor < 1 || vendor > 20) return "UNKNOWN";
  return kNames[vendor - 1];
}

// Changes ASCII letters only, in place and whatever the locale; other bytes, such as those of
// UTF-8 text, stay as they are.
void StrToLower(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

void StrToUpper(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

char* NetIpToStr(uint32_t address, char* out) {
  if (out == nullptr) return out;
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  std::sprintf(out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return out;
}

// The mask keeps the result non-negative when it is stored in a signed 32-bit integer.
uint32_t GetCurTimeSec() { return static_cast<uint32_t>(std::time(nullptr)) & 0x7FFFFFFFu; }

uint64_t Htonll(uint64_t value) { return __builtin_bswap64(value); }
uint64_t Ntohll(uint64_t value) { return __builtin_bswap64(value); }

// Returns 0 for a failed lookup as well as for an empty file; IsFileExist() tells them apart.
uint64_t GetFileSize(const char* path) {
  struct stat st {};
  if (path == nullptr || stat(path, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool IsDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// True for anything stat() reaches, directories included; a symbolic link counts by its target.
bool IsFileExist(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0;
}

// remove() also deletes an empty directory; a failure is not reported.
void DeleteFile(const char* path) {
  if (path != nullptr) std::remove(path);
}

// rmdir() refuses a directory that still has entries, so nothing is removed recursively.
bool RemoveDirectory(const char* path) { return path != nullptr && rmdir(path) == 0; }

// Opens the directory, so unlike IsDirectory() it also needs read permission on it.
bool IsDirExist(const char* path) {
  if (path == nullptr) return false;
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  closedir(dir);
  return true;
}

bool IsDirEmpty(const char* path) {
  DIR* dir = path != nullptr ? opendir(path) : nullptr;
  // A null path, or one that cannot be opened, counts as empty.
  if (dir == nullptr) return true;
  bool empty = true;
  // Every Linux directory lists "." and ".."; they do not make it non-empty.
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

std::string GetFileTime(const char* path) {
  struct stat st {};
  if (path == nullptr || stat(path, &st) != 0) return "0";
  char text[64];
  if (ctime_r(&st.st_ctime, text) == nullptr) return "0";
  // The text is local time and keeps the newline that ctime_r() puts at its end.
  return text;
}

namespace pcm::sys {

bool CreateDirectory(const char* path) {
  if (path == nullptr) return false;
  const size_t length = std::strlen(path);
  // 1022 characters leave room for the added slash and the terminator in 1024 bytes.
  if (length == 0 || length > 1022) return false;
  char buffer[1024] = {};
  std::memcpy(buffer, path, length);
  if (buffer[length - 1] != '/') buffer[length] = '/';
  // Cuts the path at each slash in turn and creates what is missing: "/a/b" becomes "/a/b/" and is
  // tried as "/a", then "/a/b". The added slash brings in the last component; starting at buffer +
  // 1 skips the root.
  for (char* slash = std::strchr(buffer + 1, '/'); slash != nullptr; slash = std::strchr(slash + 1, '/')) {
    *slash = '\0';
    struct stat st {};
    if (stat(buffer, &st) != 0 && mkdir(buffer, 0755) != 0) {
      // Saved at once, since later library calls may change errno.
      const int error = errno;
      zrt_internal::ConsolePrintf("%s: %s\n", "pcm::sys::CreateDirectory -> mkdir error\n", std::strerror(error));
      return false;
    }
    *slash = '/';
  }
  return true;
}

}  // namespace pcm::sys

void zrtprotocommonver() {
  char version[128];
  std::snprintf(version, sizeof(version), "%s %s", kVersion, kSourceLocation);
  // The date and time are those of compiling this source file, not of linking the program.
  zrt_internal::ConsolePrintf("show zrtprotocommon version %s, compile time:%s:%s\n", version, __DATE__, __TIME__);
}

void zrtprotocommonhelp() {
  zrt_internal::ConsolePrintf("module: zrtprotocommon\n");
  zrt_internal::ConsolePrintf("version: %s\n", kVersion);
  zrt_internal::ConsolePrintf("supported API functions:\n");
  zrt_internal::ConsolePrintf("\tzrtprotocommonver: output module version info\n");
  zrt_internal::ConsolePrintf("\tzrtcapset(u8 byLevel): set module debug level\n");
}
