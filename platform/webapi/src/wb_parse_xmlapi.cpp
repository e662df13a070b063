// Typed parsers of the older XML family's error record and meeting list,
// under the rules of webapi/wbparse.h; read with TinyXML from a padded copy
// of the body (zur/xml_text.h).
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "webapi/wbparse_xmlapi.h"
#include "zur/xml_text.h"

namespace {

const char* WbXmlApiChildText(const TiXmlElement* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  const TiXmlElement* child = parent->FirstChildElement(name);
  return child == nullptr ? nullptr : child->GetText();
}

// At most N - 1 bytes, never ending inside a UTF-8 character, terminated;
// missing text gives "".
template <size_t N>
void WbXmlApiCopy(char (&field)[N], const char* text) {
  static_assert(N > 0);
  size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
  if (text != nullptr && text[n] != '\0') {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

template <size_t N>
void WbXmlApiChildCopy(const TiXmlElement* parent, const char* name, char (&field)[N]) {
  WbXmlApiCopy(field, WbXmlApiChildText(parent, name));
}

// A decimal number read as 64 bits, kept in its low 32 bits.
uint32_t WbXmlApiNumber(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text, nullptr, 10)));
}

int32_t WbXmlApiChildInt(const TiXmlElement* parent, const char* name) {
  return static_cast<int32_t>(WbXmlApiNumber(WbXmlApiChildText(parent, name)));
}

// The element reached from parent through the given child tags; null when
// one of them is missing.
const TiXmlElement* WbXmlApiPath(const TiXmlElement* parent, std::initializer_list<const char*> tags) {
  for (const char* tag : tags) {
    if (parent == nullptr) return nullptr;
    parent = parent->FirstChildElement(tag);
  }
  return parent;
}

// One zero-filled item per child itemTag of list, in order, filled by read.
template <class Item, class Read>
uint32_t WbXmlApiList(const TiXmlElement* list, const char* itemTag, std::vector<Item>& items, Read read) {
  if (list != nullptr) {
    for (const TiXmlElement* e = list->FirstChildElement(itemTag); e != nullptr; e = e->NextSiblingElement(itemTag)) {
      read(*e, items.emplace_back());
    }
  }
  return static_cast<uint32_t>(items.size());
}

template <class T, class Fill>
CParseGenericSingleT<T>* WbXmlApiRun(const char* body, size_t length, size_t* recordSize, T** record, Fill fill) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  auto* parser = new CParseGenericSingleT<T>;
  if (body == nullptr) return parser;
  TiXmlDocument doc;
  if (!ZurXmlParsePadded(doc, std::string_view(body, length), TIXML_ENCODING_UTF8) || doc.RootElement() == nullptr) {
    return parser;
  }
  T* out = parser->MakeRecord();
  fill(*doc.RootElement(), *out);
  if (recordSize != nullptr) *recordSize = sizeof(T);
  if (record != nullptr) *record = out;
  return parser;
}

}  // namespace

CParseErrorXml* wbParseErrorXml(const char* body, size_t length, size_t* recordSize, TWbXmlError** record, long,
                                long) {
  return WbXmlApiRun(body, length, recordSize, record, [](const TiXmlElement& root, TWbXmlError& out) {
    WbXmlApiChildCopy(&root, "request", out.achRequest);
    WbXmlApiChildCopy(&root, "error", out.achError);
    WbXmlApiChildCopy(&root, "code", out.achCode);
    out.dwCode = WbXmlApiNumber(WbXmlApiChildText(&root, "code"));
  });
}

void wbFreeErrorXml(CParseErrorXml* parser) { delete parser; }

CParseMeetingList* wbParseMeetingList(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_meeting_list** record, long, long) {
  return WbXmlApiRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_meeting_list& out) {
    out.roomCount = WbXmlApiList(WbXmlApiPath(&root, {"relatedData", "relatedRooms"}), "room", out.rooms,
                                 [](const TiXmlElement& e, t_wbParse_m_related_room& room) {
                                   room.id = WbXmlApiChildInt(&e, "id");
                                   WbXmlApiChildCopy(&e, "name", room.name);
                                   WbXmlApiChildCopy(&e, "regionName", room.regionName);
                                 });
    out.meetingCount = WbXmlApiList(
        root.FirstChildElement("meetings"), "meeting", out.meetings, [](const TiXmlElement& e, t_wbParse_m_meeting& m) {
          m.id = WbXmlApiChildInt(&e, "id");
          WbXmlApiChildCopy(&e, "subject", m.subject);
          WbXmlApiChildCopy(&e, "startTime", m.startTime);
          WbXmlApiChildCopy(&e, "endTime", m.endTime);
          m.status = WbXmlApiChildInt(&e, "status");
          m.isVideoMeeting = WbXmlApiChildInt(&e, "isVideoMeeting");
          m.feedbackStatus = WbXmlApiChildInt(&e, "feedbackStatus");
          WbXmlApiChildCopy(&e, "organigerNiid", m.organigerNiid);
          m.regularId = WbXmlApiChildInt(&e, "regularId");
          m.roomCount = WbXmlApiList(e.FirstChildElement("rooms"), "int", m.rooms,
                                     [](const TiXmlElement& r, int32_t& id) { id = static_cast<int32_t>(WbXmlApiNumber(r.GetText())); });
        });
  });
}

void wbFreeMeetingList(CParseMeetingList* parser) { delete parser; }
