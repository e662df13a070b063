// Typed parsers of the older XML family's error record and meeting list,
// under the rules of webapi/wbparse.h; read with TinyXML from a padded copy
// of the body (zur/xml_text.h).
#include <tinyxml.h>

#include <initializer_list>

#include "webapi/wbparse_xmlapi.h"
#include "wb_parse_common.h"

namespace {

// The element reached from parent through the given child tags; null when
// one of them is missing.
const TiXmlElement* WbXmlApiPath(const TiXmlElement* parent, std::initializer_list<const char*> tags) {
  for (const char* tag : tags) {
    if (parent == nullptr) return nullptr;
    parent = parent->FirstChildElement(tag);
  }
  return parent;
}

}  // namespace

CParseErrorXml* wbParseErrorXml(const char* body, size_t length, size_t* recordSize, TWbXmlError** record, long,
                                long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, TWbXmlError& out) {
    wbparse::ChildCopy(&root, "request", out.achRequest);
    wbparse::ChildCopy(&root, "error", out.achError);
    wbparse::ChildCopy(&root, "code", out.achCode);
    out.dwCode = wbparse::Number(wbparse::ChildText(&root, "code"));
  });
}

void wbFreeErrorXml(CParseErrorXml* parser) { delete parser; }

CParseMeetingList* wbParseMeetingList(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_meeting_list** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_meeting_list& out) {
    out.roomCount = wbparse::List(WbXmlApiPath(&root, {"relatedData", "relatedRooms"}), "room", out.rooms,
                                  [](const TiXmlElement& e, t_wbParse_m_related_room& room) {
                                    room.id = wbparse::ChildInt(&e, "id");
                                    wbparse::ChildCopy(&e, "name", room.name);
                                    wbparse::ChildCopy(&e, "regionName", room.regionName);
                                  });
    out.meetingCount = wbparse::List(
        root.FirstChildElement("meetings"), "meeting", out.meetings, [](const TiXmlElement& e, t_wbParse_m_meeting& m) {
          m.id = wbparse::ChildInt(&e, "id");
          wbparse::ChildCopy(&e, "subject", m.subject);
          wbparse::ChildCopy(&e, "startTime", m.startTime);
          wbparse::ChildCopy(&e, "endTime", m.endTime);
          m.status = wbparse::ChildInt(&e, "status");
          m.isVideoMeeting = wbparse::ChildInt(&e, "isVideoMeeting");
          m.feedbackStatus = wbparse::ChildInt(&e, "feedbackStatus");
          wbparse::ChildCopy(&e, "organigerNiid", m.organigerNiid);
          m.regularId = wbparse::ChildInt(&e, "regularId");
          m.roomCount = wbparse::List(e.FirstChildElement("rooms"), "int", m.rooms,
                                      [](const TiXmlElement& r, int32_t& id) { id = wbparse::Int(r.GetText()); });
        });
  });
}

void wbFreeMeetingList(CParseMeetingList* parser) { delete parser; }
