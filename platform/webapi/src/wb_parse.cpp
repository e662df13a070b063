// Typed records of the platform's XML answers (webapi/wbparse.h), read with
// TinyXML from a padded copy of the body (zur/xml_text.h).
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

#include "webapi/wbparse.h"
#include "zur/xml_text.h"

namespace {

// The body as a document; false when it is not XML.
bool WbParseDocument(TiXmlDocument& doc, const char* body, size_t length) {
  if (body == nullptr) return false;
  if (!ZurXmlParsePadded(doc, std::string_view(body, length), TIXML_ENCODING_UTF8)) return false;
  return doc.RootElement() != nullptr;
}

const char* WbParseChildText(const TiXmlElement* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  const TiXmlElement* child = parent->FirstChildElement(name);
  return child == nullptr ? nullptr : child->GetText();
}

// Copies text into a field of width bytes: at most width - 1 bytes, never
// ending inside a UTF-8 character, terminated. Missing text: "".
template <size_t N>
void WbParseCopy(char (&field)[N], const char* text) {
  static_assert(N > 0);
  size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
  if (text != nullptr && text[n] != '\0') {
    // Cut: step back over the continuation bytes of a character cut short.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    n = start;
  }
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

void WbParseChildCopy(const TiXmlElement* parent, const char* name, auto& field) {
  WbParseCopy(field, WbParseChildText(parent, name));
}

// A decimal number read as 64 bits, kept in its low 32 bits.
int32_t WbParseInt(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text, nullptr, 10))));
}

int32_t WbParseChildInt(const TiXmlElement* parent, const char* name) {
  return WbParseInt(WbParseChildText(parent, name));
}

// 1 when the child's text is "true" in any letter case.
uint32_t WbParseChildTrue(const TiXmlElement* parent, const char* name) {
  const char* text = WbParseChildText(parent, name);
  return text != nullptr && strcasecmp(text, "true") == 0 ? 1u : 0u;
}

// Appends to items one zero-filled item per child named itemTag of the
// root's child listTag (of the root itself when listTag is null), filled by
// read(element, item); the count of items.
template <class Item, class Read>
uint32_t WbParseList(const TiXmlElement* root, const char* listTag, const char* itemTag, std::vector<Item>& items,
                     Read read) {
  const TiXmlElement* list = listTag == nullptr ? root : root->FirstChildElement(listTag);
  if (list != nullptr) {
    for (const TiXmlElement* e = list->FirstChildElement(itemTag); e != nullptr; e = e->NextSiblingElement(itemTag)) {
      read(*e, items.emplace_back());
    }
  }
  return static_cast<uint32_t>(items.size());
}

// The common steps of every parser: a new parser object, and the record
// filled by fill(root, record) when the body is XML.
template <class T, class Fill>
CParseGenericSingleT<T>* WbParseRun(const char* body, size_t length, size_t* recordSize, T** record, Fill fill) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  auto* parser = new CParseGenericSingleT<T>;
  TiXmlDocument doc;
  if (!WbParseDocument(doc, body, length)) return parser;
  T* out = parser->MakeRecord();
  fill(*doc.RootElement(), *out);
  if (recordSize != nullptr) *recordSize = sizeof(T);
  if (record != nullptr) *record = out;
  return parser;
}

}  // namespace

uint32_t wbParseDeviceMask(const char* text) {
  uint32_t mask = 0;
  if (text == nullptr) return 0;
  for (const char* p = text;;) {
    const long long n = std::strtoll(p, nullptr, 10);
    if (n >= 1 && n <= 32) mask |= 1u << (n - 1);
    const char* comma = std::strchr(p, ',');
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return mask;
}

CParseAppNotifys* wbParseAppNotifys(const char* body, size_t length, size_t* recordSize,
                                    t_wbParse_app_notifys** record, long, long) {
  return WbParseRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_app_notifys& out) {
    out.count = WbParseList(&root, nullptr, "notify", out.notifys, [](const TiXmlElement& e, t_wbParse_app_notify& n) {
      n.amount = WbParseChildInt(&e, "amount");
      WbParseChildCopy(&e, "messageType", n.messageType);
    });
  });
}

void wbFreeAppNotifys(CParseAppNotifys* parser) { delete parser; }

CParseRoomList* wbParseRoomList(const char* body, size_t length, size_t* recordSize, t_wbParse_m_room_list** record,
                                long, long) {
  return WbParseRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_room_list& out) {
    out.total = WbParseChildInt(&root, "total");
    out.count = WbParseList(&root, "rooms", "room", out.rooms, [](const TiXmlElement& e, t_wbParse_m_room& room) {
      room.id = WbParseChildInt(&e, "id");
      WbParseChildCopy(&e, "name", room.name);
      WbParseChildCopy(&e, "regionName", room.regionName);
      WbParseChildCopy(&e, "startTime", room.startTime);
      WbParseChildCopy(&e, "endTime", room.endTime);
      room.peopleAdmit = WbParseChildInt(&e, "peopleAdmit");
      room.deviceMask = wbParseDeviceMask(WbParseChildText(&e, "deviceIds"));
      room.regionId = WbParseChildInt(&e, "regionId");
    });
  });
}

void wbFreeRoomList(CParseRoomList* parser) { delete parser; }

CParseRegions* wbParseRegions(const char* body, size_t length, size_t* recordSize, t_wbParse_m_regions** record,
                              long, long) {
  return WbParseRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_regions& out) {
    WbParseChildCopy(&root, "companyNiid", out.companyNiid);
    out.count =
        WbParseList(&root, "regions", "region", out.regions, [](const TiXmlElement& e, t_wbParse_m_region& region) {
          region.id = WbParseChildInt(&e, "id");
          WbParseChildCopy(&e, "name", region.name);
        });
  });
}

void wbFreeRegions(CParseRegions* parser) { delete parser; }

CParseRoomLockResultItems* wbParseRoomLockResultItems(const char* body, size_t length, size_t* recordSize,
                                                      t_wbParse_m_room_lock_result_items** record, long, long) {
  return WbParseRun(body, length, recordSize, record,
                    [](const TiXmlElement& root, t_wbParse_m_room_lock_result_items& out) {
                      out.success = WbParseChildTrue(&root, "success");
                      WbParseChildCopy(&root, "meetingFormKey", out.meetingFormKey);
                      WbParseChildCopy(&root, "startTime", out.startTime);
                      WbParseChildCopy(&root, "endTime", out.endTime);
                      out.count = WbParseList(&root, "lockdetail", "roomLockResultRow", out.items,
                                              [](const TiXmlElement& e, t_wbParse_m_room_lock_result_item& item) {
                                                item.roomId = WbParseChildInt(&e, "roomId");
                                                WbParseChildCopy(&e, "roomName", item.roomName);
                                                item.lock = static_cast<int32_t>(WbParseChildTrue(&e, "lock"));
                                              });
                    });
}

void wbFreeRoomLockResultItems(CParseRoomLockResultItems* parser) { delete parser; }

CParseNotify* wbParseNotify(const char* body, size_t length, size_t* recordSize, t_wbParse_m_notify** record, long,
                            long) {
  return WbParseRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_notify& out) {
    out.id = WbParseChildInt(&root, "id");
    WbParseChildCopy(&root, "receiverNiId", out.receiverNiId);
    out.messgaeType = WbParseChildInt(&root, "messgaeType");
    WbParseChildCopy(&root, "companyNiId", out.companyNiId);
    WbParseChildCopy(&root, "createTime", out.createTime);
    const TiXmlElement* content = root.FirstChildElement("content");
    if (content == nullptr) return;
    // Flat name/text items, kept for the older XML family.
    for (const TiXmlElement* e = content->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      const char* text = e->GetText();
      if (text == nullptr) continue;
      t_wbParse_m_notify_content_item& item = out.content.items.emplace_back();
      WbParseCopy(item.name, e->Value());
      WbParseCopy(item.value, text);
    }
    out.content.count = static_cast<uint32_t>(out.content.items.size());
    // The rooms of the meeting types: every child element of "rooms".
    if (const TiXmlElement* rooms = content->FirstChildElement("rooms")) {
      for (const TiXmlElement* e = rooms->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        t_wbParse_m_notify_room& room = out.content.rooms.emplace_back();
        WbParseChildCopy(e, "roomId", room.roomId);
        WbParseChildCopy(e, "id", room.id);
        WbParseChildCopy(e, "name", room.name);
        WbParseChildCopy(e, "regionName", room.regionName);
      }
    }
    out.content.roomCount = static_cast<uint32_t>(out.content.rooms.size());
  });
}

void wbFreeNotify(CParseNotify* parser) { delete parser; }

const char* wbParseNotifyContentText(const t_wbParse_m_notify& notify, const char* name) {
  if (name == nullptr) return nullptr;
  for (const t_wbParse_m_notify_content_item& item : notify.content.items) {
    if (std::strcmp(item.name, name) == 0) return item.value;
  }
  return nullptr;
}
