// The typed records of the platform's answers: one body through every typed
// parser, then a read of each record as its users read it (each count the
// number of its items, every text terminated within its field).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "webapi/wbparse.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// parses the answers (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

// The array reference keeps the field's size, so memchr never looks beyond the N bytes. An empty
// text passes with its terminator at index 0.
template <size_t N>
void TypedParseFuzzText(const char (&field)[N]) {
  if (memchr(field, '\0', N) == nullptr) std::abort();
}

// Must run before a loop that indexes up to the count: it aborts on a mismatch, so the loops below
// cannot index past the end of a list.
template <class Items>
void TypedParseFuzzCount(uint32_t count, const Items& items) {
  if (count != items.size()) std::abort();
}

}  // namespace

// The body goes to all five parsers whatever its content, so most inputs also test how a parser
// handles an answer meant for another.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* body = reinterpret_cast<const char*>(data);
  {
    t_wbParse_app_notifys* r = nullptr;
    // Receives the parser's size output; the value is not checked here.
    size_t n = 0;
    CParseAppNotifys* p = wbParseAppNotifys(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      TypedParseFuzzCount(r->count, r->notifys);
      // Walks by count and index, the way a user of the record would, rather than over the
      // container itself. With a count of 0 nothing is read.
      for (uint32_t i = 0; i < r->count; ++i) TypedParseFuzzText(r->notifys[i].messageType);
    }
    wbFreeAppNotifys(p);
  }
  {
    t_wbParse_m_room_list* r = nullptr;
    size_t n = 0;
    CParseRoomList* p = wbParseRoomList(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      TypedParseFuzzCount(r->count, r->rooms);
      for (uint32_t i = 0; i < r->count; ++i) {
        TypedParseFuzzText(r->rooms[i].name);
        TypedParseFuzzText(r->rooms[i].regionName);
        TypedParseFuzzText(r->rooms[i].startTime);
        TypedParseFuzzText(r->rooms[i].endTime);
      }
    }
    wbFreeRoomList(p);
  }
  {
    t_wbParse_m_regions* r = nullptr;
    size_t n = 0;
    CParseRegions* p = wbParseRegions(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      // The count is settled before the loop over regions relies on it; companyNiid belongs to the
      // whole record and is checked once, even when there are no regions.
      TypedParseFuzzCount(r->count, r->regions);
      TypedParseFuzzText(r->companyNiid);
      for (uint32_t i = 0; i < r->count; ++i) TypedParseFuzzText(r->regions[i].name);
    }
    wbFreeRegions(p);
  }
  {
    t_wbParse_m_room_lock_result_items* r = nullptr;
    size_t n = 0;
    CParseRoomLockResultItems* p = wbParseRoomLockResultItems(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      TypedParseFuzzCount(r->count, r->items);
      TypedParseFuzzText(r->meetingFormKey);
      TypedParseFuzzText(r->startTime);
      TypedParseFuzzText(r->endTime);
      for (uint32_t i = 0; i < r->count; ++i) TypedParseFuzzText(r->items[i].roomName);
    }
    wbFreeRoomLockResultItems(p);
  }
  {
    t_wbParse_m_notify* r = nullptr;
    size_t n = 0;
    CParseNotify* p = wbParseNotify(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      TypedParseFuzzText(r->receiverNiId);
      TypedParseFuzzText(r->companyNiId);
      TypedParseFuzzText(r->createTime);
      // The content sits inside the notification and has two counts, count for the items and
      // roomCount for the rooms, each compared with its own list.
      TypedParseFuzzCount(r->content.count, r->content.items);
      for (uint32_t i = 0; i < r->content.count; ++i) {
        TypedParseFuzzText(r->content.items[i].name);
        TypedParseFuzzText(r->content.items[i].value);
      }
      TypedParseFuzzCount(r->content.roomCount, r->content.rooms);
      for (const t_wbParse_m_notify_room& room : r->content.rooms) {
        TypedParseFuzzText(room.roomId);
        TypedParseFuzzText(room.id);
        TypedParseFuzzText(room.name);
        TypedParseFuzzText(room.regionName);
      }
      (void)wbParseNotifyContentText(*r, "meetingId");
    }
    // The content text lookup above still reads the record, so the handle is released after it.
    wbFreeNotify(p);
  }
  return 0;
}
