// The typed records of the older XML family's room, template, regular-meeting
// and notification-list answers: one body through each of their parsers,
// then a read of each record as its users read it (each count the number of
// its items, every text terminated within its field).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "webapi/wbparse_rooms.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// parses the answers (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

// Takes the field by reference to keep its size N, which bounds the search. A text that fills its
// field to the last byte without a terminator aborts, even if a zero follows in the next field.
template <size_t N>
void RoomsParseFuzzText(const char (&field)[N]) {
  if (memchr(field, '\0', N) == nullptr) std::abort();
}

// Works for any container with size(), so one check serves lists of different item types. A count
// of 3 beside two items aborts, and so does a count of 2 beside three.
template <class Items>
void RoomsParseFuzzCount(uint32_t count, const Items& items) {
  if (count != items.size()) std::abort();
}

// Shared by the normal and the short room lists: both hold the same item type, but their count
// fields have different names, so the count is passed in apart from the list.
void RoomsParseFuzzRooms(uint32_t count, const std::vector<t_wbParse_m_short_room>& rooms) {
  RoomsParseFuzzCount(count, rooms);
  for (const t_wbParse_m_short_room& room : rooms) {
    RoomsParseFuzzText(room.name);
    RoomsParseFuzzText(room.regionName);
  }
}

}  // namespace

// Each block parses the body anew and releases its handle before the next begins, so no parser's
// result carries over to another. A body that suits one parser is still given to the rest, which
// must cope with it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* body = reinterpret_cast<const char*>(data);
  {
    t_wbParse_m_normal_room_list* r = nullptr;
    // The third argument is null in all the calls of this function, so the parsers are run here
    // without that output.
    CParseNormalRoomList* p = wbParseNormalRoomList(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) RoomsParseFuzzRooms(r->roomCount, r->rooms);
    wbFreeNormalRoomList(p);
  }
  {
    t_wbParse_m_short_rooms* r = nullptr;
    CParseShortRooms* p = wbParseShortRooms(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) RoomsParseFuzzRooms(r->count, r->rooms);
    wbFreeShortRooms(p);
  }
  {
    t_wbParse_m_room_info* r = nullptr;
    CParseRoomInfo* p = wbParseRoomInfo(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) {
      RoomsParseFuzzText(r->name);
      RoomsParseFuzzText(r->phoneNO);
      RoomsParseFuzzText(r->e164);
      RoomsParseFuzzText(r->deviceAdmin);
      RoomsParseFuzzText(r->adminPhoneNO);
      RoomsParseFuzzText(r->remark);
      // Only the low four bits may be set: values 0 to 15 pass, while 0x10 leaves 0x10 after the
      // mask and aborts.
      if ((r->deviceMask & ~0xFu) != 0) std::abort();
    }
    wbFreeRoomInfo(p);
  }
  {
    t_wbParse_m_templateList* r = nullptr;
    CParseTemplateList* p = wbParseTemplateList(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) {
      RoomsParseFuzzCount(r->count, r->templates);
      for (const t_wbParse_m_template& t : r->templates) {
        RoomsParseFuzzText(t.id);
        RoomsParseFuzzText(t.name);
      }
    }
    wbFreeTemplateList(p);
  }
  {
    t_wbParse_m_template_info* r = nullptr;
    CParseTemplateInfo* p = wbParseTemplateInfo(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) {
      RoomsParseFuzzText(r->id);
      RoomsParseFuzzText(r->name);
      RoomsParseFuzzText(r->resolution);
      RoomsParseFuzzText(r->bandwidth);
      // The template's own texts are checked first, then the person count, then the texts of each
      // person in the list.
      RoomsParseFuzzCount(r->personCount, r->persons);
      for (const t_wbParse_m_person& person : r->persons) {
        RoomsParseFuzzText(person.niId);
        RoomsParseFuzzText(person.entMail);
        RoomsParseFuzzText(person.name);
        RoomsParseFuzzText(person.participateNO);
      }
    }
    wbFreeTemplateInfo(p);
  }
  {
    t_wbParse_m_regular_info* r = nullptr;
    CParseRegularInfo* p = wbParseRegularInfo(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) {
      RoomsParseFuzzText(r->subject);
      RoomsParseFuzzText(r->startTime);
      RoomsParseFuzzText(r->endTime);
      RoomsParseFuzzText(r->organiger);
      RoomsParseFuzzText(r->organigerMail);
      RoomsParseFuzzText(r->phoneNO);
      RoomsParseFuzzText(r->mobilePhone);
      RoomsParseFuzzText(r->brief);
      RoomsParseFuzzText(r->startDate);
      RoomsParseFuzzText(r->endDate);
      RoomsParseFuzzText(r->weekDays);
      // For the meetings only the count is compared; the fields of the single meetings are not
      // read here.
      RoomsParseFuzzCount(r->meetingCount, r->meetings);
    }
    wbFreeRegularInfo(p);
  }
  {
    t_wbParse_m_notifys* r = nullptr;
    CParseNotifys* p = wbParseNotifys(body, size, nullptr, &r, 0, 0);
    if (r != nullptr) {
      RoomsParseFuzzCount(r->count, r->notifys);
      // Each notification carries its own content with two separate lists, items and rooms, so
      // both counts are checked anew for every notification. An empty list needs a count of 0.
      for (const t_wbParse_m_notify& n : r->notifys) {
        RoomsParseFuzzText(n.receiverNiId);
        RoomsParseFuzzText(n.companyNiId);
        RoomsParseFuzzText(n.createTime);
        RoomsParseFuzzCount(n.content.count, n.content.items);
        for (const t_wbParse_m_notify_content_item& item : n.content.items) {
          RoomsParseFuzzText(item.name);
          RoomsParseFuzzText(item.value);
        }
        RoomsParseFuzzCount(n.content.roomCount, n.content.rooms);
        for (const t_wbParse_m_notify_room& room : n.content.rooms) {
          RoomsParseFuzzText(room.roomId);
          RoomsParseFuzzText(room.id);
          RoomsParseFuzzText(room.name);
          RoomsParseFuzzText(room.regionName);
        }
      }
    }
    // Frees through the handle once the nested loops are done, as the references they use point
    // into the record.
    wbFreeNotifys(p);
  }
  return 0;
}
