// Utilities of the XMPP client: log, ticks, ids, texts, Base64, JIDs, names,
// message ids, time texts, dotted quads, SOCKS5 requests, debug commands and
// event names. (XML files: utilsFunc_xml.cpp.)

#include "talk/libjingle/utilsFunc.h"

#include <iconv.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/base64.h"
#include "xmppengine/stream.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace utils_func {
namespace {

constexpr size_t kCategoryCount = 9;
const char* const kCategoryNames[kCategoryCount] = {"JINGLE", "XMPP", "NET", "FILE", "P2P",
                                                    "CONF",   "ROSTER", "IF", "SYS"};
std::atomic<uint8_t> g_levels[kCategoryCount];
std::atomic<PfnXmppLogOutput> g_log_output{nullptr};
std::atomic<PfnXmppPrintOutput> g_print_output{nullptr};
std::atomic<void (*)(const char*)> g_print_hook{nullptr};

// Screen prints (ZurPrintf, screen only) and the fallback levelled print.
void ScreenPrint(const char* text) {
  if (auto hook = g_print_hook.load()) {
    hook(text);
    return;
  }
  ZurPrintf(1, 0, "%s", text);
}
void LevelPrint(const char* text) {
  if (auto hook = g_print_hook.load()) {
    hook(text);
    return;
  }
  ZurLevelPrintf(1, "%s", text);
}

std::recursive_mutex& TextLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

void SetPrintHookForTest(void (*hook)(const char* text)) { g_print_hook.store(hook); }

}  // namespace utils_func

using namespace utils_func;

// ---------------------------------------------------------------- log

void XmppInitLogLevels() {
  for (auto& level : g_levels) level.store(254, std::memory_order_relaxed);
}

void XmppSetLogLevel(uint8_t category, uint8_t level) {
  if (category < kCategoryCount) g_levels[category].store(level, std::memory_order_relaxed);
}

void XmppSetOutputs(PfnXmppLogOutput log, PfnXmppPrintOutput print) {
  g_log_output.store(log);
  g_print_output.store(print);
}
PfnXmppLogOutput XmppLogOutput() { return g_log_output.load(); }
PfnXmppPrintOutput XmppPrintOutput() { return g_print_output.load(); }

void XmppLog(uint8_t category, uint8_t level, const char* fmt, ...) {
  if (category >= kCategoryCount) return;
  if (g_levels[category].load(std::memory_order_relaxed) < level) return;
  char prefix[64];
  std::snprintf(prefix, sizeof(prefix), "[%s][%s]======", "LJ2", kCategoryNames[category]);
  char text[8192];
  int n = -1;
  if (fmt != nullptr) {
    va_list args;
    va_start(args, fmt);
    n = std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
  }
  if (n <= 0 || n > 8191) {
    ScreenPrint("[error]: XmppLog vsprintf() failed.\n");
    return;
  }
  std::string line = prefix;
  line += text;
  if (auto print = g_print_output.load()) {
    print(line.c_str());
  } else {
    LevelPrint(line.c_str());
  }
}

void XmppTimedLog(const char* fmt, ...) {
  auto print = g_print_output.load();
  if (print == nullptr || fmt == nullptr) return;
  int64_t now = ZurClockWallNowSec();
  if (now < 0) now = 0;
  time_t t = static_cast<time_t>(now);
  struct tm parts {};
  if (localtime_r(&t, &parts) == nullptr) {
    parts = {};
    parts.tm_year = 0;
    parts.tm_mon = 0;
    parts.tm_mday = 0;
  }
  char text[8192];
  int n = std::snprintf(text, sizeof(text), "[%04u-%02u-%02u %02u:%02u:%02u] ", parts.tm_year + 1900u,
                        parts.tm_mon + 1u, static_cast<unsigned>(parts.tm_mday), static_cast<unsigned>(parts.tm_hour),
                        static_cast<unsigned>(parts.tm_min), static_cast<unsigned>(parts.tm_sec));
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text + n, sizeof(text) - n, fmt, args);
  va_end(args);
  print(text);
}

void XmppErrorLog(const char* file, uint64_t line, const char* fmt, ...) {
  auto print = g_print_output.load();
  if (print == nullptr || fmt == nullptr) return;
  char text[8192];
  int n = std::snprintf(text, sizeof(text), "file: %s, line: %lu, error: ", file != nullptr ? file : "",
                        static_cast<unsigned long>(line));
  if (n < 0 || n >= static_cast<int>(sizeof(text))) n = 0;
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text + n, sizeof(text) - n, fmt, args);
  va_end(args);
  print(text);
}

// ---------------------------------------------------------------- time and ids

uint64_t JGetTickCount() { return ZurClockNowMs(); }

namespace utils_func_random {
std::atomic<PfnRandomIdDraw> g_draw_override{nullptr};
// Raised when the draw is replaced and in a forked child: every thread's
// kept bytes are dropped then (a child never hands out its parent's ids).
std::atomic<uint32_t> g_pool_generation{0};
}  // namespace utils_func_random

void SetRandomIdDrawForTest(PfnRandomIdDraw draw) {
  utils_func_random::g_draw_override = draw;
  ++utils_func_random::g_pool_generation;
}

namespace {
int RandomIdDraw(unsigned char* bytes, int len) {
  if (PfnRandomIdDraw draw = utils_func_random::g_draw_override.load()) return draw(bytes, len, false);
  return RAND_bytes(bytes, len);
}
int RandomIdPrivateDraw(unsigned char* bytes, int len) {
  if (PfnRandomIdDraw draw = utils_func_random::g_draw_override.load()) return draw(bytes, len, true);
  return RAND_priv_bytes(bytes, len);
}

// Bytes from the generator kept on each thread for its next ids: a draw
// costs about a microsecond whatever its size (the generator's lock and
// state), and an id takes about nine bytes, so each draw serves some
// thirty ids. A byte is handed out once; a failed draw keeps nothing.
struct RandomIdPool {
  unsigned char bytes[256];
  size_t next = sizeof bytes;
  uint32_t generation = 0;
};

void DropPoolsInChild() { ++utils_func_random::g_pool_generation; }

// The next random byte, or -1 when the draw failed.
int TakePooledByte(RandomIdPool& pool) {
  static const int registered = pthread_atfork(nullptr, nullptr, DropPoolsInChild);
  (void)registered;
  const uint32_t generation = utils_func_random::g_pool_generation.load(std::memory_order_relaxed);
  if (pool.generation != generation) {
    pool.next = sizeof pool.bytes;
    pool.generation = generation;
  }
  if (pool.next == sizeof pool.bytes) {
    if (RandomIdDraw(pool.bytes, sizeof pool.bytes) != 1) return -1;
    pool.next = 0;
  }
  return pool.bytes[pool.next++];
}
}  // namespace

char* GenerateRandomId(char* buffer, size_t size, const char* prefix) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  if (size < 9) return buffer;
  size_t prefix_len = prefix != nullptr ? std::strlen(prefix) : 0;
  if (prefix_len > size - 9) prefix_len = size - 9;
  if (prefix_len > 0) std::memcpy(buffer, prefix, prefix_len);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local RandomIdPool pool;
  size_t filled = 0;
  const auto take = [&](unsigned char b) {
    if (b >= 252) return;  // 252 = 7 * 36: keep the draw uniform
    buffer[prefix_len + filled++] = kDigits[b % 36];
  };
  // A draw that fails is retried a few times, then once more from the
  // private generator; no weaker source is ever used. When every draw
  // fails the id is the prefix with eight zeros and the failure is logged.
  constexpr int kDraws = 4;
  for (int failed = 0; filled < 8 && failed < kDraws;) {
    const int b = TakePooledByte(pool);
    if (b < 0) {
      if (++failed == kDraws) XmppLog(XLOG_JINGLE, 1, "GenerateRandomId: RAND_bytes failed %d times\n", kDraws);
      continue;
    }
    take(static_cast<unsigned char>(b));
  }
  if (filled < 8) {
    unsigned char bytes[32];
    if (RandomIdPrivateDraw(bytes, sizeof(bytes)) == 1) {
      for (size_t i = 0; i < sizeof bytes && filled < 8; ++i) take(bytes[i]);
    }
  }
  if (filled < 8) {
    XmppLog(XLOG_JINGLE, 1, "GenerateRandomId: no random bytes, id %s00000000\n", prefix_len > 0 ? prefix : "");
    std::memset(buffer + prefix_len, '0', 8);
  }
  buffer[prefix_len + 8] = '\0';
  return buffer;
}

void GenerateRoomMsgId(const TRoomRecord* room, char* buffer, size_t size) {
  GenerateRandomId(buffer, size, nullptr);
  if (room == nullptr) return;
  JAutoLock lock;
  const TMessageIdRing* talks_ring = nullptr;
  for (const TRoomTalks* talks : g_cJingleData.m_vRoomTalks) {
    if (std::strcmp(talks->szRoomId, room->roomJid.node) == 0 &&
        std::strcmp(talks->szService, room->roomJid.domain) == 0) {
      talks_ring = &talks->ring;
      break;
    }
  }
  auto seen = [&](const char* id) {
    return FindMessageId(&room->ring, id) >= 0 || (talks_ring != nullptr && FindMessageId(talks_ring, id) >= 0);
  };
  for (int tries = 0; tries < 1000 && seen(buffer); ++tries) GenerateRandomId(buffer, size, nullptr);
}

// ---------------------------------------------------------------- texts

char* CopyXmppText(const char* source, char* dest, size_t size) {
  if (dest == nullptr || size == 0) return dest;
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  std::memset(dest, 0, size);
  if (source == nullptr) return dest;
  size_t len = strnlen(source, size - 1);
  std::memcpy(dest, source, len);
  return dest;
}

namespace utils_func {
namespace {

// The length of s cut to at most `max` bytes without splitting a UTF-8
// sequence.
size_t Utf8CutLength(const char* s, size_t len, size_t max) {
  if (len <= max) return len;
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::string Gb2312ToUtf8(const char* source, size_t len) {
  static std::mutex lock;
  static iconv_t cd = iconv_open("UTF-8", "GB2312");
  std::string out;
  out.reserve(len * 3 / 2 + 4);
  std::lock_guard<std::mutex> guard(lock);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark the rest.
    for (size_t i = 0; i < len; ++i) {
      unsigned char c = static_cast<unsigned char>(source[i]);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += '?';
        if (i + 1 < len && static_cast<unsigned char>(source[i + 1]) >= 0x80) ++i;
      }
    }
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(source);
  size_t in_left = len;
  char block[1024];
  while (in_left > 0) {
    char* o = block;
    size_t o_left = sizeof(block);
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(block, o - block);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid or incomplete sequence: one "?" for the pair (or byte).
    out += '?';
    bool pair = in_left >= 2 && static_cast<unsigned char>(in[0]) >= 0x80 &&
                static_cast<unsigned char>(in[1]) >= 0x80;
    size_t skip = pair ? 2 : 1;
    in += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace
}  // namespace utils_func

char* ToSafeUtf8(const char* source, char* dest, size_t size) {
  if (dest == nullptr || size == 0) return dest;
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  std::memset(dest, 0, size);
  if (source == nullptr) return dest;
  size_t len = std::strlen(source);
  if (IsUtf8Text(source, len)) {
    size_t n = Utf8CutLength(source, len, size - 1);
    std::memcpy(dest, source, n);
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(dest[i]);
      if (c >= 1 && c <= 31 && c != '\t' && c != '\n' && c != '\r') dest[i] = '*';
    }
    return dest;
  }
  std::string utf8 = Gb2312ToUtf8(source, len);
  size_t n = Utf8CutLength(utf8.data(), utf8.size(), size - 1);
  std::memcpy(dest, utf8.data(), n);
  return dest;
}

std::string SafeUtf8Text(const char* text, size_t width) {
  if (text == nullptr) return std::string();
  const std::string raw(text, strnlen(text, width));
  std::vector<char> out(raw.size() * 3 + 8, '\0');
  ToSafeUtf8(raw.c_str(), out.data(), out.size());
  return out.data();
}

bool IsUtf8Text(const char* text, size_t len) {
  if (text == nullptr || len == 0) return false;
  bool high = false;
  size_t i = 0;
  while (i < len) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t follow = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    high = true;
    if (c <= 0xBF) return false;
    if (c <= 0xDF) follow = 1;
    else if (c <= 0xEF) follow = 2;
    else if (c <= 0xF7) follow = 3;
    else if (c <= 0xFB) follow = 4;
    else if (c <= 0xFD) follow = 5;
    else follow = 4;
    if (i + follow >= len) return false;  // the text ends inside the sequence
    for (size_t k = 1; k <= follow; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return high;
}

void TrimSpace(char* text) {
  if (text == nullptr) return;
  auto white = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
  size_t len = std::strlen(text);
  size_t start = 0;
  while (start < len && white(text[start])) ++start;
  size_t end = len;
  while (end > start && white(text[end - 1])) --end;
  if (start > 0) std::memmove(text, text + start, end - start);
  text[end - start] = '\0';
}

void XmppStrToLower(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

namespace utils_func {
namespace {
int LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
}  // namespace
}  // namespace utils_func

int JStrNCaseCmp(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (size_t i = 0; i < n; ++i) {
    int ca = LowerAscii(static_cast<unsigned char>(a[i]));
    int cb = LowerAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

int JStrCaseCmp(const char* a, const char* b) { return JStrNCaseCmp(a, b, static_cast<size_t>(-1)); }

bool ContainsWord(const char* text, const char* word) {
  if (text == nullptr || word == nullptr || *word == '\0') return false;
  const char* hit = std::strstr(text, word);
  if (hit == nullptr) return false;
  auto sep = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
  bool start_ok = hit == text || sep(hit[-1]);
  char after = hit[std::strlen(word)];
  bool end_ok = after == '\0' || sep(after);
  return start_ok && end_ok;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string out = text;
  size_t pos = 0;
  while ((pos = out.find(from, pos)) != std::string::npos) {
    out.replace(pos, from.size(), to);
    pos += to.size();
  }
  return out;
}

std::string XmlEscape(const std::string& text) {
  std::string out = ReplaceAll(text, "&", "&amp;");
  out = ReplaceAll(out, ">", "&gt;");
  out = ReplaceAll(out, "<", "&lt;");
  out = ReplaceAll(out, "\"", "&quot;");
  out = ReplaceAll(out, "'", "&apos;");
  return out;
}

char* GetFileNameFromPath(char* buffer, size_t size, const char* path) {
  if (buffer == nullptr || size == 0) return buffer;
  const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
  return CopyXmppText(slash != nullptr ? slash + 1 : path, buffer, size);
}

void ForEachSpaceSeparatedWord(const char* text, const std::function<void(const std::string&)>& take) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ') ++p;
    if (p != start) take(std::string(start, p - start));
  }
}

void ParseScreenedChatrooms(std::vector<std::string>* list, const char* text) {
  if (list == nullptr) return;
  ForEachSpaceSeparatedWord(text, [list](const std::string& word) {
    if (std::find(list->begin(), list->end(), word) == list->end()) list->push_back(word);
  });
}

std::string JoinScreenedChatrooms(const std::vector<std::string>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ' ';
    out += list[i];
  }
  return out;
}

void HexToBytes(const char* text, uint8_t* out, size_t len) {
  if (text == nullptr || out == nullptr) return;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  for (size_t i = 0; i + 1 < len; i += 2) {
    if (text[i] == '\0' || text[i + 1] == '\0') break;
    out[i / 2] = static_cast<uint8_t>((nibble(text[i]) << 4) | nibble(text[i + 1]));
  }
}

// ---------------------------------------------------------------- Base64

namespace LibJingleEx {

// The engine's Base64 with this API's result codes: 1 a missing argument
// or an empty input, 2 an output too small (the text needs its terminator).
uint32_t EncodeBase64(char* out, uint32_t* size, const uint8_t* in, uint32_t len) {
  if (size == nullptr || out == nullptr || in == nullptr || len == 0 || *size == 0) return 1;
  const uint64_t need = 4ull * ((len + 2ull) / 3ull) + 1ull;
  if (*size < need) return 2;
  const std::string text = talk_base::Base64Encode(in, len);
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  *size = static_cast<uint32_t>(text.size());
  return 0;
}

// Result codes: 6 a length that is not a multiple of four, 1 any other text
// that is not canonical Base64 (or a missing argument), 2 more bytes than
// *size.
uint32_t DecodeBase64(uint8_t* out, uint32_t* size, const char* text) {
  if (out == nullptr || size == nullptr || text == nullptr) return 1;
  const std::string input(text);
  if (input.size() % 4 != 0) return 6;
  std::vector<uint8_t> bytes;
  if (!talk_base::Base64Decode(input, &bytes)) return 1;
  if (bytes.size() > *size) return 2;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  *size = static_cast<uint32_t>(bytes.size());
  return 0;
}

}  // namespace LibJingleEx

// ---------------------------------------------------------------- JIDs

namespace utils_func {
namespace {
// Copies [begin, end) into a 64-byte part; false when longer than 63.
bool SetPart(char* part, const char* begin, const char* end) {
  size_t n = static_cast<size_t>(end - begin);
  if (n > JID_PART_LEN - 1) return false;
  std::memcpy(part, begin, n);
  part[n] = '\0';
  return true;
}
}  // namespace
}  // namespace utils_func

uint32_t Str2Jid(const char* text, TJidRecord* jid) {
  if (text == nullptr || jid == nullptr) return JINGLE_ERR_INVALID_ARG;
  const char* end = text + std::strlen(text);
  const char* at = std::strchr(text, '@');
  if (at != nullptr) {
    if (!SetPart(jid->node, text, at)) return 5;
    const char* slash = std::strchr(text, '/');
    if (slash != nullptr && slash < at) return 4;
    if (slash != nullptr) {
      if (!SetPart(jid->domain, at + 1, slash)) return 5;
      if (!SetPart(jid->resource, slash + 1, end)) return 5;
    } else {
      if (!SetPart(jid->domain, at + 1, end)) return 5;
    }
    return 0;
  }
  if (!SetPart(jid->domain, text, end)) return 5;
  return 0;
}

// "node@domain/resource", "node@domain" or "domain", each part at most 63
// characters, the whole at most size - 2 (as it always was). Copied part by
// part: the formatted print cost a JID several times its copy.
char* FormatJid(const TJidRecord* jid, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  if (jid == nullptr) return buffer;
  if (size < 2) return buffer;
  const size_t room = size - 2;
  size_t at = 0;
  const auto put = [&](const char* text, size_t length) {
    length = std::min(length, room - at);
    std::memcpy(buffer + at, text, length);
    at += length;
  };
  const auto part = [&](const char* text) { put(text, strnlen(text, JID_PART_LEN - 1)); };
  if (jid->resource[0] != '\0' || jid->node[0] != '\0') {
    part(jid->node);
    put("@", 1);
  }
  part(jid->domain);
  if (jid->resource[0] != '\0') {
    put("/", 1);
    part(jid->resource);
  }
  buffer[at] = '\0';
  return buffer;
}

uint32_t Jid2Str(const TJidRecord* jid, char* buffer, size_t size) {
  FormatJid(jid, buffer, size);
  return 0;
}

char* BareJidText(char* buffer, size_t size, const char* text) {
  TJidRecord jid{};
  Str2Jid(text, &jid);
  jid.resource[0] = '\0';
  return FormatJid(&jid, buffer, size);
}

void SplitRoomText(const char* text, char* room_id, char* service) {
  if (text == nullptr || room_id == nullptr || service == nullptr) return;
  const char* at = std::strchr(text, '@');
  if (at == nullptr || at == text) return;
  size_t n = static_cast<size_t>(at - text);
  if (n > 63) n = 63;
  std::memcpy(room_id, text, n);
  room_id[n] = '\0';
  const char* s = at + 1;
  size_t m = 0;
  while (s[m] != '\0' && !std::isspace(static_cast<unsigned char>(s[m])) && m < 63) ++m;
  std::memcpy(service, s, m);
  service[m] = '\0';
}

bool CheckMemberJid(const char* text) {
  return text != nullptr && std::strchr(text, '/') == nullptr && std::strchr(text, '\\') == nullptr;
}

bool IsSameJid(const TJidRecord& a, const TJidRecord& b) {
  return strncmp(a.domain, b.domain, JID_PART_LEN) == 0 && strncmp(a.node, b.node, JID_PART_LEN) == 0 &&
         strncmp(a.resource, b.resource, JID_PART_LEN) == 0;
}

bool IsSameBareJid(const TJidRecord& a, const TJidRecord& b) {
  return strncmp(a.domain, b.domain, JID_PART_LEN) == 0 && strncmp(a.node, b.node, JID_PART_LEN) == 0;
}

// ---------------------------------------------------------------- presence and names

int32_t GetPresenceType(const char* show) {
  if (show == nullptr) return 0;
  if (std::strcmp(show, "away") == 0) return PRESENCE_AWAY;
  if (std::strcmp(show, "chat") == 0) return PRESENCE_CHAT;
  if (std::strcmp(show, "dnd") == 0) return PRESENCE_DND;
  if (std::strcmp(show, "xa") == 0) return PRESENCE_XA;
  if (std::strcmp(show, "offline") == 0) return PRESENCE_OFFLINE;
  return PRESENCE_NONE;
}

const char* GetPresenceShowName(int32_t presence) {
  switch (presence) {
    case PRESENCE_XA: return "xa";
    case PRESENCE_AWAY: return "away";
    case PRESENCE_DND: return "dnd";
    case PRESENCE_CHAT: return "chat";
    default: return nullptr;
  }
}

int32_t GetAffiliationType(const char* text) {
  if (text == nullptr) return -1;
  if (std::strcmp(text, "owner") == 0) return 1;
  if (std::strcmp(text, "none") == 0) return 0;
  if (std::strcmp(text, "member") == 0) return 2;
  if (std::strcmp(text, "admin") == 0) return 3;
  return -1;
}

int32_t SwapDndOnline(int32_t presence) {
  if (presence == PRESENCE_DND) return PRESENCE_ONLINE;
  if (presence == PRESENCE_ONLINE) return PRESENCE_DND;
  return presence;
}

int32_t GetBestPresence(const std::vector<TResourceEntry*>& resources, uint32_t* any_audio, uint32_t* any_video,
                        uint32_t* all_unsubscribed) {
  int32_t best = 0;
  uint32_t audio = 0, video = 0, unsubscribed = 1;
  for (const TResourceEntry* r : resources) {
    if (r == nullptr) continue;
    int32_t rank = SwapDndOnline(r->nPresence);
    if (rank > best) best = rank;
    if (r->bCall) {
      if (r->bAudio) audio = 1;
      if (r->bVideo) video = 1;
    }
    if (!r->bUnsubscribed) unsubscribed = 0;
  }
  if (any_audio != nullptr) *any_audio = audio;
  if (any_video != nullptr) *any_video = video;
  if (all_unsubscribed != nullptr) *all_unsubscribed = unsubscribed;
  return SwapDndOnline(best);
}

const char* GetPresenceName(int32_t presence) {
  static const char* const kNames[] = {"NONE", "OFFLINE", "FAR AWAY", "AWAY", "DON'T BOTHER", "ONLINE", "CHAT"};
  if (presence < 0 || presence > 6) return "";
  return kNames[presence];
}

const char* GetChatStateName(uint32_t state) {
  static const char* const kNames[] = {"active", "composing", "paused"};
  return state < 3 ? kNames[state] : "unknown";
}

const char* GetRoomStateName(uint32_t state) {
  static const char* const kNames[] = {"unavailable",  "on query id",        "on presence",
                                       "notified created", "on config",      "available",
                                       "on inviting",  "unknown",            "on accept inviting",
                                       "entering persistent room", "holding persistent room"};
  return state < 11 ? kNames[state] : "unknown";
}

const char* GetAffiliationName(int32_t affiliation) {
  static const char* const kNames[] = {"none", "owner", "member", "admin"};
  return affiliation >= 0 && affiliation < 4 ? kNames[affiliation] : "unknown";
}

const char* GetSubscriptionName(uint32_t subscription) {
  static const char* const kNames[] = {"none", "from", "to", "both"};
  return subscription < 4 ? kNames[subscription] : "unknown";
}

const char* GetAskName(uint32_t ask) {
  static const char* const kNames[] = {"none", "subscribe"};
  return ask < 2 ? kNames[ask] : "unknown";
}

const char* BoolText(bool flag) { return flag ? "true" : "false"; }

int32_t GetFileShareSubType(const char* word) {
  static const char* const kWords[] = {"start", "end", "cancel", "fail", "transfer"};
  if (word == nullptr) return -1;
  for (int32_t i = 0; i < 5; ++i) {
    if (std::strcmp(word, kWords[i]) == 0) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- message ids

inline constexpr uint32_t kMsgIdRingSlots = 201;

void AddMessageId(TMessageIdRing* ring, const char* id) {
  if (ring == nullptr || id == nullptr) return;
  uint32_t end = ring->dwTail % kMsgIdRingSlots;
  std::memset(ring->aszIds[end], 0, sizeof(ring->aszIds[end]));
  std::memcpy(ring->aszIds[end], id, strnlen(id, sizeof(ring->aszIds[end]) - 1));
  ring->dwTail = (end + 1) % kMsgIdRingSlots;
  if (ring->dwTail == ring->dwHead % kMsgIdRingSlots) ring->dwHead = (ring->dwHead + 1) % kMsgIdRingSlots;
}

int32_t FindMessageId(const TMessageIdRing* ring, const char* id) {
  if (ring == nullptr || id == nullptr) return -1;
  uint32_t start = ring->dwHead % kMsgIdRingSlots;
  uint32_t end = ring->dwTail % kMsgIdRingSlots;
  int32_t pos = 0;
  for (uint32_t i = start; i != end; i = (i + 1) % kMsgIdRingSlots, ++pos) {
    if (strncmp(ring->aszIds[i], id, sizeof(ring->aszIds[i])) == 0) return pos;
  }
  return -1;
}

// ---------------------------------------------------------------- time texts

namespace utils_func {
namespace {
int Digits(const char* s, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}
}  // namespace
}  // namespace utils_func

bool UtcSecondsOf(int year, int month, int day, int hour, int minute, int second, uint32_t* out) {
  if (out == nullptr) return false;
  static const int kDaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1970 || year > 2105 || month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60)
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDaysOfMonth[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > days) return false;
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  const int64_t seconds = static_cast<int64_t>(timegm(&parts));
  if (seconds < 0 || seconds > static_cast<int64_t>(UINT32_MAX)) return false;
  *out = static_cast<uint32_t>(seconds);
  return true;
}

bool ParseUtcTime17(const char* text, uint32_t* out) {
  using utils_func::Digits;
  if (text == nullptr || out == nullptr) return false;
  if (strnlen(text, 18) < 17 || text[8] != 'T' || text[11] != ':' || text[14] != ':') return false;
  const int year = Digits(text, 4), month = Digits(text + 4, 2), day = Digits(text + 6, 2);
  const int hour = Digits(text + 9, 2), minute = Digits(text + 12, 2), second = Digits(text + 15, 2);
  return UtcSecondsOf(year, month, day, hour, minute, second, out);
}

uint32_t ParseDelayStamp(const char* text) {
  using utils_func::Digits;
  if (text == nullptr) return 0;
  size_t len = std::strlen(text);
  uint32_t value = 0;
  if (len == 17) return ParseUtcTime17(text, &value) ? value : 0;
  if (len != 20 && len != 32) return 0;
  // "CCYY-MM-DDThh:mm:ssZ" and "CCYY-MM-DDThh:mm:ss.ssssss+hh:mm": UTC or
  // the offset given, never the local zone.
  if (!UtcSecondsOf(Digits(text, 4), Digits(text + 5, 2), Digits(text + 8, 2), Digits(text + 11, 2),
                    Digits(text + 14, 2), Digits(text + 17, 2), &value))
    return 0;
  int64_t seconds = value;
  if (len == 32) {
    // The zone offset: +hh:mm east of UTC (or -hh:mm west).
    int zh = Digits(text + 27, 2);
    int zm = Digits(text + 30, 2);
    if (zh < 0) zh = 0;
    if (zm < 0) zm = 0;
    int64_t offset = zh * 3600 + zm * 60;
    seconds += text[26] == '-' ? offset : -offset;
  }
  if (seconds < 0 || seconds > static_cast<int64_t>(UINT32_MAX)) return 0;
  return static_cast<uint32_t>(seconds);
}

char* FormatUtcStamp(char* buffer, size_t size, uint64_t seconds) {
  if (buffer == nullptr || size == 0) return buffer;
  time_t t = static_cast<time_t>(seconds);
  struct tm parts {};
  buffer[0] = '\0';
  if (gmtime_r(&t, &parts) != nullptr) std::strftime(buffer, size, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

char* IpToStr(char* buffer, size_t size, uint32_t value) {
  if (buffer == nullptr || size == 0) return buffer;
  std::snprintf(buffer, size, "%d.%d.%d.%d", (value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                value & 0xFF);
  return buffer;
}

uint32_t StrToIp(const char* text) {
  if (text == nullptr) return 0;
  int a = 0, b = 0, c = 0, d = 0;
  std::sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d);
  return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(b & 0xFF) << 16) |
         (static_cast<uint32_t>(c & 0xFF) << 8) | static_cast<uint32_t>(d & 0xFF);
}

// ---------------------------------------------------------------- SOCKS5

uint8_t* GetSs5ProxyUserPwdMethodQueryString(uint8_t* buffer, uint32_t* size, const char* user, const char* password) {
  if (buffer == nullptr || size == nullptr || user == nullptr || password == nullptr) return nullptr;
  size_t ul = std::strlen(user), pl = std::strlen(password);
  if (ul > 255 || pl > 255) return nullptr;
  size_t total = 3 + ul + pl;
  if (total > *size) return nullptr;
  buffer[0] = 1;
  buffer[1] = static_cast<uint8_t>(ul);
  std::memcpy(buffer + 2, user, ul);
  buffer[2 + ul] = static_cast<uint8_t>(pl);
  std::memcpy(buffer + 3 + ul, password, pl);
  *size = static_cast<uint32_t>(total);
  return buffer;
}

uint8_t* GetSs5ProxyConnectQueryString(uint8_t* buffer, uint32_t* size, uint32_t ip_host_order, uint16_t port) {
  if (buffer == nullptr || size == nullptr || *size < 10) return nullptr;
  const uint8_t request[10] = {5, 1, 0, 1,
                               static_cast<uint8_t>(ip_host_order >> 24), static_cast<uint8_t>(ip_host_order >> 16),
                               static_cast<uint8_t>(ip_host_order >> 8),  static_cast<uint8_t>(ip_host_order),
                               static_cast<uint8_t>(port >> 8),           static_cast<uint8_t>(port)};
  std::memcpy(buffer, request, sizeof(request));
  *size = 10;
  return buffer;
}

// ---------------------------------------------------------------- shell and trace

namespace utils_func {
namespace {

constexpr const char* kXmppVersion = "2.0.0.0";
constexpr size_t kUsageRows = 120;
std::mutex g_usage_lock;
const char* g_usage_names[kUsageRows];
const char* g_usage_texts[kUsageRows];

struct HelpRow {
  const char* head;  // a section head printed before the row, or null
  const char* format;
  int width;
  const char* description;
  const char* name;
  const char* usage;
};

const HelpRow kHelpRows[] = {
    {"\nXmpp信息\n================================================================\n", "%2d xmppver:%*s\n", 53,
     "Xmpp版本信息", "xmppver", "xmppver: Xmpp版本信息\nUsage: xmppver \n"},
    {nullptr, "%2d xmpp:%*s\n", 56, "Xmpp状态信息", "xmpp", "xmpp: Xmpp状态信息\nUsage: xmpp \n"},
    {"\n设置打印级别\n================================================================\n", "%2d xmpp_lao:%*s\n", 52,
     "放开所有App的打印", "xmpp_lao", "xmpp_lao: 放开所有App的打印\nUsage: xmpp_lao \n"},
    {nullptr, "%2d xmpp_lof:%*s\n", 52, "关闭所有App的打印", "xmpp_lof", "xmpp_lof: 关闭所有App的打印\nUsage: xmpp_lof \n"},
    {nullptr, "%2d xmpp_lj:%*s\n", 53, "设置JingleApp的打印级别", "xmpp_lj",
     "xmpp_lj: 设置JingleApp的打印级别\nUsage: xmpp_lj <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lx:%*s\n", 53, "设置XmppApp的打印级别", "xmpp_lx",
     "xmpp_lx: 设置XmppApp的打印级别\nUsage: xmpp_lx <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_ln:%*s\n", 53, "设置网络模块的打印级别", "xmpp_ln",
     "xmpp_ln: 设置网络模块的打印级别\nUsage: xmpp_ln <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lf:%*s\n", 53, "设置文件传输的打印级别", "xmpp_lf",
     "xmpp_lf: 设置文件传输的打印级别\nUsage: xmpp_lf <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lpp:%*s\n", 52, "设置P2P的打印级别", "xmpp_lpp",
     "xmpp_lpp: 设置P2P的打印级别\nUsage: xmpp_lpp <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lconf:%*s\n", 50, "设置讨论组的打印级别", "xmpp_lconf",
     "xmpp_lconf: 设置讨论组的打印级别\nUsage: xmpp_lconf <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lr:%*s\n", 53, "设置花名册的打印级别", "xmpp_lr",
     "xmpp_lr: 设置花名册的打印级别\nUsage: xmpp_lr <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lif:%*s\n", 52, "设置接口函数的打印级别", "xmpp_lif",
     "xmpp_lif: 设置接口函数的打印级别\nUsage: xmpp_lif <LogLev 0--255>\n"},
    {nullptr, "%2d xmpp_lsys:%*s\n", 51, "设置系统函数的打印级别", "xmpp_lsys",
     "xmpp_lsys: 设置系统函数的打印级别\nUsage: xmpp_lsys <LogLev 0--255>\n"},
    {"\n显示命令详细用法\n================================================================\n", "%2d more:%*s\n", 56,
     "显示指定命令(命令编号)详细用法", "more", "more: 显示指定命令(命令编号)详细用法\nUsage: more <CMDNo.>\n"},
    {nullptr, "%2d morenm:%*s\n", 54, "显示指定命令(命令名)详细用法", "morenm",
     "morenm: 显示指定命令(命令名)详细用法\nUsage: morenm <CMDName>\n"},
};

void PrintVersionLine() {
  char line[64];
  std::snprintf(line, sizeof(line), "Xmpp Version:[%s]\n", kXmppVersion);
  ScreenPrint(line);
}

int XmppVerCommand() {
  PrintVersionLine();
  return 0;
}

int XmppHelpCommand() {
  PrintVersionLine();
  XmppPrintHelp(0);
  return 0;
}

bool IsNamedEvent(uint32_t id) {
  return id == 20001 || id == 20002 || (id >= 20004 && id <= 20049) || (id >= 22001 && id <= 22006) ||
         (id >= 22008 && id <= 22014) || id == 22022 || (id >= 22028 && id <= 22032) ||
         (id >= 22034 && id <= 22037) || (id >= 22050 && id <= 22053);
}

}  // namespace

size_t RegisteredEventNameCount() {
  size_t count = 0;
#define UTILS_FUNC_COUNT_EVENT(name, id) count += IsNamedEvent(id) ? 1 : 0;
  JINGLE_EVENT_LIST(UTILS_FUNC_COUNT_EVENT)
#undef UTILS_FUNC_COUNT_EVENT
  return count;
}

const char* UsageText(size_t row) {
  std::lock_guard<std::mutex> lock(g_usage_lock);
  return row >= 1 && row <= kUsageRows ? g_usage_texts[row - 1] : nullptr;
}

}  // namespace utils_func

void XmppRegCommands() {
  static std::once_flag once;
  std::call_once(once, [] {
    ZurRegCommand("xmppver", ZUR_CMD_FN(&XmppVerCommand), "");
    ZurRegCommand("xmpphelp", ZUR_CMD_FN(&XmppHelpCommand), "");
  });
}

void XmppRegEventNames() {
#define UTILS_FUNC_REG_EVENT(name, id) \
  if (IsNamedEvent(id)) ZurAddEventDesc(#name, static_cast<uint16_t>(id));
  JINGLE_EVENT_LIST(UTILS_FUNC_REG_EVENT)
#undef UTILS_FUNC_REG_EVENT
}

void XmppPrintHelp(int fill) {
  if (fill != 0) {
    std::lock_guard<std::mutex> lock(g_usage_lock);
    for (size_t i = 0; i < kUsageRows; ++i) g_usage_names[i] = g_usage_texts[i] = nullptr;
    for (size_t i = 0; i < sizeof(kHelpRows) / sizeof(kHelpRows[0]); ++i) {
      g_usage_names[i] = kHelpRows[i].name;
      g_usage_texts[i] = kHelpRows[i].usage;
    }
    return;
  }
  for (size_t i = 0; i < sizeof(kHelpRows) / sizeof(kHelpRows[0]); ++i) {
    const HelpRow& row = kHelpRows[i];
    if (row.head != nullptr) ScreenPrint(row.head);
    char line[256];
    std::snprintf(line, sizeof(line), row.format, static_cast<int>(i + 1), row.width, row.description);
    ScreenPrint(line);
  }
}

bool PeerFileName(const std::string& text, std::string* out) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  const size_t slash = text.rfind('/');
  std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  *out = std::move(last);
  return true;
}

bool FileTransferTempFolder(std::string* folder) {
  std::string base;
  {
    JAutoLock lock;
    const char* configured = g_cJingleData.GetTempPath();
    if (configured != nullptr) base = configured;
  }
  if (base.empty() && !talk_base::Filesystem::GetTemporaryFolder(&base, false, nullptr)) return false;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!talk_base::Filesystem::IsFolder(base) && !talk_base::Filesystem::CreateFolder(base)) return false;
  const std::string path = base + "/mtstack-fileshare-" + std::to_string(static_cast<unsigned long>(geteuid()));
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    XmppLog(XLOG_FILE, 100, "[FileTransferTempFolder]: temporary folder[%s] is not private, not used \n", path.c_str());
    return false;
  }
  *folder = path;
  return true;
}

void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + len);
}
