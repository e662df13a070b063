// Typed records of the older XML family's room, template, regular-meeting
// and notification-list answers (webapi/wbparse_rooms.h), read with TinyXML
// from a padded copy of the body (zur/xml_text.h).
#include <tinyxml.h>

#include <utility>

#include "webapi/wbparse_rooms.h"
#include "wb_parse_common.h"

CParseNormalRoomList* wbParseNormalRoomList(const char* body, size_t length, size_t* recordSize,
                                            t_wbParse_m_normal_room_list** record, long, long) {
  return wbparse::Run(body, length, recordSize, record,
                      [](const TiXmlElement& root, t_wbParse_m_normal_room_list& out) {
                        out.start = wbparse::ChildInt(&root, "start");
                        out.count = wbparse::ChildInt(&root, "count");
                        out.roomCount = wbparse::ListIn(root, "data", "meetingRoom", out.rooms,
                                                        [](const TiXmlElement& e, t_wbParse_m_short_room& room) {
                                                          room.id = wbparse::ChildInt(&e, "meetingRoomId");
                                                          wbparse::ChildCopy(&e, "meetingRoomName", room.name);
                                                        });
                      });
}

void wbFreeNormalRoomList(CParseNormalRoomList* parser) { delete parser; }

CParseShortRooms* wbParseShortRooms(const char* body, size_t length, size_t* recordSize,
                                    t_wbParse_m_short_rooms** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_short_rooms& out) {
    out.count =
        wbparse::ListIn(root, "rooms", "room", out.rooms, [](const TiXmlElement& e, t_wbParse_m_short_room& room) {
          room.id = wbparse::ChildInt(&e, "id");
          wbparse::ChildCopy(&e, "name", room.name);
        });
  });
}

void wbFreeShortRooms(CParseShortRooms* parser) { delete parser; }

CParseRoomInfo* wbParseRoomInfo(const char* body, size_t length, size_t* recordSize, t_wbParse_m_room_info** record,
                                long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_room_info& out) {
    out.id = wbparse::ChildInt(&root, "id");
    wbparse::ChildCopy(&root, "name", out.name);
    out.peopleAdmit = wbparse::ChildInt(&root, "peopleAdmit");
    out.area = wbparse::ChildInt(&root, "area");
    wbparse::ChildCopy(&root, "phoneNO", out.phoneNO);
    out.video = wbparse::ChildInt(&root, "video");
    wbparse::ChildCopy(&root, "e164", out.e164);
    wbparse::ChildCopy(&root, "deviceAdmin", out.deviceAdmin);
    wbparse::ChildCopy(&root, "adminPhoneNO", out.adminPhoneNO);
    wbparse::ChildCopy(&root, "remark", out.remark);
    const TiXmlElement* devices = root.FirstChildElement("deviceIds");
    if (devices == nullptr) return;
    for (const TiXmlElement* e = devices->FirstChildElement("int"); e != nullptr; e = e->NextSiblingElement("int")) {
      const int32_t n = wbparse::Int(e->GetText());
      if (n >= 1 && n <= 4) out.deviceMask |= 1u << (n - 1);
    }
  });
}

void wbFreeRoomInfo(CParseRoomInfo* parser) { delete parser; }

CParseTemplateList* wbParseTemplateList(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_m_templateList** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_templateList& out) {
    out.count = wbparse::ListIn(root, "templates", "template", out.templates,
                                [](const TiXmlElement& e, t_wbParse_m_template& item) {
                                  wbparse::ChildCopy(&e, "id", item.id);
                                  wbparse::ChildCopy(&e, "name", item.name);
                                });
  });
}

void wbFreeTemplateList(CParseTemplateList* parser) { delete parser; }

CParseTemplateInfo* wbParseTemplateInfo(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_m_template_info** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_template_info& out) {
    wbparse::ChildCopy(&root, "id", out.id);
    wbparse::ChildCopy(&root, "name", out.name);
    wbparse::ChildCopy(&root, "resolution", out.resolution);
    wbparse::ChildCopy(&root, "bandwidth", out.bandwidth);
    out.personCount =
        wbparse::ListIn(root, "persons", "person", out.persons, [](const TiXmlElement& e, t_wbParse_m_person& person) {
          wbparse::ChildCopy(&e, "niId", person.niId);
          wbparse::ChildCopy(&e, "entMail", person.entMail);
          wbparse::ChildCopy(&e, "name", person.name);
          wbparse::ChildCopy(&e, "participateNO", person.participateNO);
          person.isParticipated = wbparse::ChildInt(&e, "isParticipated");
          person.participateType = wbparse::ChildInt(&e, "participateType");
        });
  });
}

void wbFreeTemplateInfo(CParseTemplateInfo* parser) { delete parser; }

CParseRegularInfo* wbParseRegularInfo(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_regular_info** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_regular_info& out) {
    out.id = wbparse::ChildInt(&root, "id");
    wbparse::ChildCopy(&root, "subject", out.subject);
    wbparse::ChildCopy(&root, "startTime", out.startTime);
    wbparse::ChildCopy(&root, "endTime", out.endTime);
    out.status = wbparse::ChildInt(&root, "status");
    wbparse::ChildCopy(&root, "organiger", out.organiger);
    wbparse::ChildCopy(&root, "organigerMail", out.organigerMail);
    wbparse::ChildCopy(&root, "phoneNO", out.phoneNO);
    wbparse::ChildCopy(&root, "mobilePhone", out.mobilePhone);
    wbparse::ChildCopy(&root, "brief", out.brief);
    out.isVideoMeeting = wbparse::ChildInt(&root, "isVideoMeeting");
    wbparse::ChildCopy(&root, "startDate", out.startDate);
    wbparse::ChildCopy(&root, "endDate", out.endDate);
    out.repeatType = wbparse::ChildInt(&root, "repeatType");
    out.frequency = wbparse::ChildInt(&root, "frequency");
    wbparse::ChildCopy(&root, "weekDays", out.weekDays);
    out.meetingCount = wbparse::ListIn(root, "meetings", "int", out.meetings,
                                       [](const TiXmlElement& e, int32_t& id) { id = wbparse::Int(e.GetText()); });
  });
}

void wbFreeRegularInfo(CParseRegularInfo* parser) { delete parser; }

CParseNotifys* wbParseNotifys(const char* body, size_t length, size_t* recordSize, t_wbParse_m_notifys** record,
                              long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_notifys& out) {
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
