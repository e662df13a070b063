// Event names printed by message dumps, and the per-application texts.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "zur/log.h"

namespace {

// One short of the 65536 values a uint16_t can hold, so 65535 has no entry and the functions that
// take an event number test for it.
constexpr uint32_t kEventCount = 65535;  // events 0..65534
constexpr uint32_t kAppCount = 4096;     // applications 1..4096

// Readers take a text without a lock; a replaced text is kept until the
// platform's stop releases the tables, so a reader never sees freed memory.
std::atomic<char*> g_events[kEventCount];
std::atomic<char*> g_apps[kAppCount];
std::mutex g_retired_mu;
std::vector<char*> g_retired;

// The copy includes the terminating zero, so "ZUR_QUIT" takes 9 bytes. The caller's text may
// change or go away afterwards.
char* CopyText(const char* text) {
  size_t len = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy != nullptr) std::memcpy(copy, text, len + 1);
  return copy;
}

void Store(std::atomic<char*>& slot, const char* text) {
  char* copy = CopyText(text);  // no memory: the entry keeps no name
  // The exchange is atomic, so two writers to one entry receive different old pointers and no text
  // is retired twice. The lock guards just the list and is not needed for a first name.
  char* old = slot.exchange(copy);
  if (old != nullptr) {
    std::lock_guard lock(g_retired_mu);
    g_retired.push_back(old);
  }
}

struct EventName {
  const char* name;
  uint16_t event;
};

constexpr EventName kPlatformEvents[] = {
    {"ZUR_CONFIRM", 255},       {"ZUR_POWERON", 256},      {"ZUR_SWITCHMASTER", 257}, {"ZUR_SWITCHSLAVE", 258},
    {"ZUR_OVERFLOW", 259},      {"ZUR_EXCEPTION_IND", 260}, {"ZUR_INSNOTEXIST", 261},  {"ZUR_DISCONNECT", 262},
    {"ZUR_BROADCASTACK", 263},  {"ZUR_NODECLOSE", 264},    {"ZUR_NETBRAECHO", 265},   {"ZUR_NETBRAECHOACK", 272},
    {"ZUR_QUIT", 288},          {"ZUR_NETSTATEST", 289},   {"ZUR_NETSTATESTACK", 290}, {"ZUR_APPCONN_ACK", 291},
};

}  // namespace

void ZurAddEventDesc(const char* name, uint16_t event) {
  if (name == nullptr || event >= kEventCount) return;
  Store(g_events[event], name);
}

const char* ZurEventDesc(uint16_t event) {
  if (event >= kEventCount) return nullptr;
  return g_events[event].load();
}

// Uses the ordinary store, so a second call replaces these names again and retires the earlier
// copies.
void ZurInitEventDesc() {
  for (const EventName& e : kPlatformEvents) ZurAddEventDesc(e.name, e.event);
}

// Applications count from 1 and entries from 0: application 4096 uses entry 4095, while 0 and 4097
// are ignored.
void ZurAddAppDesc(uint16_t app, const char* text) {
  if (text == nullptr || app < 1 || app > kAppCount) return;
  Store(g_apps[app - 1], text);
}

void ZurReleaseEventDesc() {
  // Each entry is emptied as its text is freed, so later lookups give null and the tables can be
  // filled again. Pointers returned earlier by ZurEventDesc are invalid from here on.
  for (auto& slot : g_events) std::free(slot.exchange(nullptr));
  for (auto& slot : g_apps) std::free(slot.exchange(nullptr));
  std::lock_guard lock(g_retired_mu);
  for (char* text : g_retired) std::free(text);
  g_retired.clear();
}

int ZurEventDescShow(intptr_t event) {
  // Keeps the low 16 bits, so -1 becomes 65535 and is reported as not existing.
  uint16_t ev = static_cast<uint16_t>(event);
  if (ev == 65535) {
    ZurPrintf(1, 0, "Event %4d not exist\n", static_cast<int>(ev));
    return 0;
  }
  const char* text = ZurEventDesc(ev);
  ZurPrintf(1, 0, "Event %4d: %s\n", static_cast<int>(ev), text != nullptr ? text : "(null)");
  return 0;
}
