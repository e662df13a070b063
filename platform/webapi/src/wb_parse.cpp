// Typed records of the platform's XML answers (webapi/wbparse.h), read with
// TinyXML from a padded copy of the body (zur/xml_text.h).
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "webapi/wbparse.h"
#include "wb_parse_common.h"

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
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_app_notifys& out) {
    out.count =
        wbparse::ListIn(root, nullptr, "notify", out.notifys, [](const TiXmlElement& e, t_wbParse_app_notify& n) {
          n.amount = wbparse::ChildInt(&e, "amount");
          wbparse::ChildCopy(&e, "messageType", n.messageType);
        });
  });
}

void wbFreeAppNotifys(CParseAppNotifys* parser) { delete parser; }

CParseRoomList* wbParseRoomList(const char* body, size_t length, size_t* recordSize, t_wbParse_m_room_list** record,
                                long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_room_list& out) {
    out.total = wbparse::ChildInt(&root, "total");
    out.count = wbparse::ListIn(root, "rooms", "room", out.rooms, [](const TiXmlElement& e, t_wbParse_m_room& room) {
      room.id = wbparse::ChildInt(&e, "id");
      wbparse::ChildCopy(&e, "name", room.name);
      wbparse::ChildCopy(&e, "regionName", room.regionName);
      wbparse::ChildCopy(&e, "startTime", room.startTime);
      wbparse::ChildCopy(&e, "endTime", room.endTime);
      room.peopleAdmit = wbparse::ChildInt(&e, "peopleAdmit");
      room.deviceMask = wbParseDeviceMask(wbparse::ChildText(&e, "deviceIds"));
      room.regionId = wbparse::ChildInt(&e, "regionId");
    });
  });
}

void wbFreeRoomList(CParseRoomList* parser) { delete parser; }

CParseRegions* wbParseRegions(const char* body, size_t length, size_t* recordSize, t_wbParse_m_regions** record,
                              long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_regions& out) {
    wbparse::ChildCopy(&root, "companyNiid", out.companyNiid);
    out.count =
        wbparse::ListIn(root, "regions", "region", out.regions, [](const TiXmlElement& e, t_wbParse_m_region& region) {
          region.id = wbparse::ChildInt(&e, "id");
          wbparse::ChildCopy(&e, "name", region.name);
        });
  });
}

void wbFreeRegions(CParseRegions* parser) { delete parser; }

CParseRoomLockResultItems* wbParseRoomLockResultItems(const char* body, size_t length, size_t* recordSize,
                                                      t_wbParse_m_room_lock_result_items** record, long, long) {
  return wbparse::Run(body, length, recordSize, record,
                      [](const TiXmlElement& root, t_wbParse_m_room_lock_result_items& out) {
                        out.success = wbparse::ChildTrue(&root, "success");
                        wbparse::ChildCopy(&root, "meetingFormKey", out.meetingFormKey);
                        wbparse::ChildCopy(&root, "startTime", out.startTime);
                        wbparse::ChildCopy(&root, "endTime", out.endTime);
                        out.count = wbparse::ListIn(root, "lockdetail", "roomLockResultRow", out.items,
                                                    [](const TiXmlElement& e, t_wbParse_m_room_lock_result_item& item) {
                                                      item.roomId = wbparse::ChildInt(&e, "roomId");
                                                      wbparse::ChildCopy(&e, "roomName", item.roomName);
                                                      item.lock = static_cast<int32_t>(wbparse::ChildTrue(&e, "lock"));
                                                    });
                      });
}

void wbFreeRoomLockResultItems(CParseRoomLockResultItems* parser) { delete parser; }

CParseNotify* wbParseNotify(const char* body, size_t length, size_t* recordSize, t_wbParse_m_notify** record, long,
                            long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_notify& out) {
    out.id = wbparse::ChildInt(&root, "id");
    wbparse::ChildCopy(&root, "receiverNiId", out.receiverNiId);
    out.messgaeType = wbparse::ChildInt(&root, "messgaeType");
    wbparse::ChildCopy(&root, "companyNiId", out.companyNiId);
    wbparse::ChildCopy(&root, "createTime", out.createTime);
    const TiXmlElement* content = root.FirstChildElement("content");
    if (content == nullptr) return;
    // Flat name/text items, kept for the older XML family.
    for (const TiXmlElement* e = content->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      const char* text = e->GetText();
      if (text == nullptr) continue;
      t_wbParse_m_notify_content_item& item = out.content.items.emplace_back();
      wbparse::Copy(item.name, e->Value());
      wbparse::Copy(item.value, text);
    }
    out.content.count = static_cast<uint32_t>(out.content.items.size());
    // The rooms of the meeting types: every child element of "rooms".
    out.content.roomCount = wbparse::List(content->FirstChildElement("rooms"), nullptr, out.content.rooms,
                                          [](const TiXmlElement& e, t_wbParse_m_notify_room& room) {
                                            wbparse::ChildCopy(&e, "roomId", room.roomId);
                                            wbparse::ChildCopy(&e, "id", room.id);
                                            wbparse::ChildCopy(&e, "name", room.name);
                                            wbparse::ChildCopy(&e, "regionName", room.regionName);
                                          });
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
