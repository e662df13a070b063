// Typed records of the older XML family's room, template, regular-meeting
// and notification-list answers (webapi/wbparse_rooms.h), read with TinyXML
// from a padded copy of the body (zur/xml_text.h).
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "webapi/wbparse_rooms.h"
#include "zur/xml_text.h"

namespace {

bool WbRoomsDocument(TiXmlDocument& doc, const char* body, size_t length) {
  if (body == nullptr) return false;
  if (!ZurXmlParsePadded(doc, std::string_view(body, length), TIXML_ENCODING_UTF8)) return false;
  return doc.RootElement() != nullptr;
}

const char* WbRoomsChildText(const TiXmlElement* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  const TiXmlElement* child = parent->FirstChildElement(name);
  return child == nullptr ? nullptr : child->GetText();
}

// At most N - 1 bytes of text, never ending inside a UTF-8 character,
// terminated; "" for no text.
template <size_t N>
void WbRoomsCopy(char (&field)[N], const char* text) {
  static_assert(N > 0);
  size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
  if (text != nullptr && text[n] != '\0') {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

template <size_t N>
void WbRoomsChildCopy(const TiXmlElement* parent, const char* name, char (&field)[N]) {
  WbRoomsCopy(field, WbRoomsChildText(parent, name));
}

// A decimal number read as 64 bits, kept in its low 32 bits.
int32_t WbRoomsInt(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text, nullptr, 10))));
}

int32_t WbRoomsChildInt(const TiXmlElement* parent, const char* name) {
  return WbRoomsInt(WbRoomsChildText(parent, name));
}

// Calls read(child, item) with a new zero-filled item for every child named
// itemTag of the first child listTag of parent; the number of items.
template <class Item, class Read>
uint32_t WbRoomsList(const TiXmlElement& parent, const char* listTag, const char* itemTag, std::vector<Item>& items,
                     Read read) {
  const TiXmlElement* list = listTag == nullptr ? &parent : parent.FirstChildElement(listTag);
  if (list != nullptr) {
    for (const TiXmlElement* e = list->FirstChildElement(itemTag); e != nullptr; e = e->NextSiblingElement(itemTag)) {
      read(*e, items.emplace_back());
    }
  }
  return static_cast<uint32_t>(items.size());
}

template <class T, class Fill>
CParseGenericSingleT<T>* WbRoomsRun(const char* body, size_t length, size_t* recordSize, T** record, Fill fill) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  auto* parser = new CParseGenericSingleT<T>;
  TiXmlDocument doc;
  if (!WbRoomsDocument(doc, body, length)) return parser;
  T* out = parser->MakeRecord();
  fill(*doc.RootElement(), *out);
  if (recordSize != nullptr) *recordSize = sizeof(T);
  if (record != nullptr) *record = out;
  return parser;
}

}  // namespace

CParseNormalRoomList* wbParseNormalRoomList(const char* body, size_t length, size_t* recordSize,
                                            t_wbParse_m_normal_room_list** record, long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_normal_room_list& out) {
    out.start = WbRoomsChildInt(&root, "start");
    out.count = WbRoomsChildInt(&root, "count");
    out.roomCount = WbRoomsList(root, "data", "meetingRoom", out.rooms,
                                [](const TiXmlElement& e, t_wbParse_m_short_room& room) {
                                  room.id = WbRoomsChildInt(&e, "meetingRoomId");
                                  WbRoomsChildCopy(&e, "meetingRoomName", room.name);
                                });
  });
}

void wbFreeNormalRoomList(CParseNormalRoomList* parser) { delete parser; }

CParseShortRooms* wbParseShortRooms(const char* body, size_t length, size_t* recordSize,
                                    t_wbParse_m_short_rooms** record, long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_short_rooms& out) {
    out.count = WbRoomsList(root, "rooms", "room", out.rooms, [](const TiXmlElement& e, t_wbParse_m_short_room& room) {
      room.id = WbRoomsChildInt(&e, "id");
      WbRoomsChildCopy(&e, "name", room.name);
    });
  });
}

void wbFreeShortRooms(CParseShortRooms* parser) { delete parser; }

CParseRoomInfo* wbParseRoomInfo(const char* body, size_t length, size_t* recordSize, t_wbParse_m_room_info** record,
                                long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_room_info& out) {
    out.id = WbRoomsChildInt(&root, "id");
    WbRoomsChildCopy(&root, "name", out.name);
    out.peopleAdmit = WbRoomsChildInt(&root, "peopleAdmit");
    out.area = WbRoomsChildInt(&root, "area");
    WbRoomsChildCopy(&root, "phoneNO", out.phoneNO);
    out.video = WbRoomsChildInt(&root, "video");
    WbRoomsChildCopy(&root, "e164", out.e164);
    WbRoomsChildCopy(&root, "deviceAdmin", out.deviceAdmin);
    WbRoomsChildCopy(&root, "adminPhoneNO", out.adminPhoneNO);
    WbRoomsChildCopy(&root, "remark", out.remark);
    const TiXmlElement* devices = root.FirstChildElement("deviceIds");
    if (devices == nullptr) return;
    for (const TiXmlElement* e = devices->FirstChildElement("int"); e != nullptr; e = e->NextSiblingElement("int")) {
      const int32_t n = WbRoomsInt(e->GetText());
      if (n >= 1 && n <= 4) out.deviceMask |= 1u << (n - 1);
    }
  });
}

void wbFreeRoomInfo(CParseRoomInfo* parser) { delete parser; }

CParseTemplateList* wbParseTemplateList(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_m_templateList** record, long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_templateList& out) {
    out.count = WbRoomsList(root, "templates", "template", out.templates,
                            [](const TiXmlElement& e, t_wbParse_m_template& item) {
                              WbRoomsChildCopy(&e, "id", item.id);
                              WbRoomsChildCopy(&e, "name", item.name);
                            });
  });
}

void wbFreeTemplateList(CParseTemplateList* parser) { delete parser; }

CParseTemplateInfo* wbParseTemplateInfo(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_m_template_info** record, long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_template_info& out) {
    WbRoomsChildCopy(&root, "id", out.id);
    WbRoomsChildCopy(&root, "name", out.name);
    WbRoomsChildCopy(&root, "resolution", out.resolution);
    WbRoomsChildCopy(&root, "bandwidth", out.bandwidth);
    out.personCount =
        WbRoomsList(root, "persons", "person", out.persons, [](const TiXmlElement& e, t_wbParse_m_person& person) {
          WbRoomsChildCopy(&e, "niId", person.niId);
          WbRoomsChildCopy(&e, "entMail", person.entMail);
          WbRoomsChildCopy(&e, "name", person.name);
          WbRoomsChildCopy(&e, "participateNO", person.participateNO);
          person.isParticipated = WbRoomsChildInt(&e, "isParticipated");
          person.participateType = WbRoomsChildInt(&e, "participateType");
        });
  });
}

void wbFreeTemplateInfo(CParseTemplateInfo* parser) { delete parser; }

CParseRegularInfo* wbParseRegularInfo(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_regular_info** record, long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_regular_info& out) {
    out.id = WbRoomsChildInt(&root, "id");
    WbRoomsChildCopy(&root, "subject", out.subject);
    WbRoomsChildCopy(&root, "startTime", out.startTime);
    WbRoomsChildCopy(&root, "endTime", out.endTime);
    out.status = WbRoomsChildInt(&root, "status");
    WbRoomsChildCopy(&root, "organiger", out.organiger);
    WbRoomsChildCopy(&root, "organigerMail", out.organigerMail);
    WbRoomsChildCopy(&root, "phoneNO", out.phoneNO);
    WbRoomsChildCopy(&root, "mobilePhone", out.mobilePhone);
    WbRoomsChildCopy(&root, "brief", out.brief);
    out.isVideoMeeting = WbRoomsChildInt(&root, "isVideoMeeting");
    WbRoomsChildCopy(&root, "startDate", out.startDate);
    WbRoomsChildCopy(&root, "endDate", out.endDate);
    out.repeatType = WbRoomsChildInt(&root, "repeatType");
    out.frequency = WbRoomsChildInt(&root, "frequency");
    WbRoomsChildCopy(&root, "weekDays", out.weekDays);
    out.meetingCount = WbRoomsList(root, "meetings", "int", out.meetings,
                                   [](const TiXmlElement& e, int32_t& id) { id = WbRoomsInt(e.GetText()); });
  });
}

void wbFreeRegularInfo(CParseRegularInfo* parser) { delete parser; }

CParseNotifys* wbParseNotifys(const char* body, size_t length, size_t* recordSize, t_wbParse_m_notifys** record,
                              long, long) {
  return WbRoomsRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_notifys& out) {
    // Each item goes through the one reader of a notification: its element
    // printed on its own and read by wbParseNotify.
    for (const TiXmlElement* e = root.FirstChildElement("notify"); e != nullptr;
         e = e->NextSiblingElement("notify")) {
      TiXmlPrinter printer;
      printer.SetStreamPrinting();
      e->Accept(&printer);
      t_wbParse_m_notify* item = nullptr;
      CParseNotify* parser = wbParseNotify(printer.CStr(), printer.Size(), nullptr, &item, 0, 0);
      if (item != nullptr) {
        out.notifys.push_back(std::move(*item));
      } else {
        out.notifys.emplace_back();  // cannot happen for a printed element; the item is still counted
      }
      wbFreeNotify(parser);
    }
    out.count = static_cast<uint32_t>(out.notifys.size());
  });
}

void wbFreeNotifys(CParseNotifys* parser) { delete parser; }
