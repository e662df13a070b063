// Typed records of the older XML family's account, organization and meeting
// information answers (webapi/wbparse_account.h), read with TinyXML from a
// padded copy of the body (zur/xml_text.h), never past its length.
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "webapi/wbparse_account.h"
#include "zur/xml_text.h"

namespace {

const char* WbAcctChildText(const TiXmlElement* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  const TiXmlElement* child = parent->FirstChildElement(name);
  return child == nullptr ? nullptr : child->GetText();
}

// At most N - 1 bytes, never ending inside a UTF-8 character, terminated.
template <size_t N>
void WbAcctCopy(char (&field)[N], const char* text) {
  static_assert(N > 0);
  size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
  if (text != nullptr && text[n] != '\0') {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

template <size_t N>
void WbAcctChildCopy(const TiXmlElement* parent, const char* name, char (&field)[N]) {
  WbAcctCopy(field, WbAcctChildText(parent, name));
}

// A decimal number read as 64 bits, kept in its low 32 bits.
int32_t WbAcctChildInt(const TiXmlElement* parent, const char* name) {
  const char* text = WbAcctChildText(parent, name);
  if (text == nullptr) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text, nullptr, 10))));
}

// One item per child named itemTag (any child when null) of list, in order.
template <class Item, class Read>
uint32_t WbAcctList(const TiXmlElement* list, const char* itemTag, std::vector<Item>& items, Read read) {
  if (list != nullptr) {
    for (const TiXmlElement* e = list->FirstChildElement(itemTag); e != nullptr; e = e->NextSiblingElement(itemTag)) {
      read(*e, items.emplace_back());
    }
  }
  return static_cast<uint32_t>(items.size());
}
template <class Item, class Read>
uint32_t WbAcctAnyList(const TiXmlElement* list, std::vector<Item>& items, Read read) {
  for (const TiXmlElement* e = list->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    read(*e, items.emplace_back());
  }
  return static_cast<uint32_t>(items.size());
}

template <class T, class Fill>
CParseGenericSingleT<T>* WbAcctRun(const char* body, size_t length, size_t* recordSize, T** record, Fill fill) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  auto* parser = new CParseGenericSingleT<T>;
  if (body == nullptr) return parser;
  TiXmlDocument doc;
  if (!ZurXmlParsePadded(doc, std::string_view(body, length), TIXML_ENCODING_UTF8)) return parser;
  if (doc.RootElement() == nullptr) return parser;
  T* out = parser->MakeRecord();
  fill(*doc.RootElement(), *out);
  if (recordSize != nullptr) *recordSize = sizeof(T);
  if (record != nullptr) *record = out;
  return parser;
}

}  // namespace

CParseQuorDepartments* wbParseQuorDepartments(const char* body, size_t length, size_t* recordSize,
                                              t_wbParse_Quor_Departments** record, long, long) {
  return WbAcctRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_Quor_Departments& out) {
    out.departmentNum = WbAcctAnyList(&root, out.departments, [](const TiXmlElement& e, t_wbParse_Quor_Department& d) {
      d.departmentId = WbAcctChildInt(&e, "departmentId");
      WbAcctChildCopy(&e, "departmentName", d.departmentName);
      WbAcctChildCopy(&e, "fullPath", d.fullPath);
      d.parentId = WbAcctChildInt(&e, "parentId");
      WbAcctChildCopy(&e, "leaf", d.leaf);
    });
  });
}

void wbFreeQuorDepartments(CParseQuorDepartments* parser) { delete parser; }

CParseQuorEntUsers* wbParseQuorEntUsers(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_Quor_EntUsers** record, long, long) {
  return WbAcctRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_Quor_EntUsers& out) {
    out.entUserNum = WbAcctList(&root, "user", out.entUsers, [](const TiXmlElement& e, t_wbParse_Quor_EntUser& u) {
      WbAcctChildCopy(&e, "niid", u.niid);
      WbAcctChildCopy(&e, "jid", u.jid);
      WbAcctChildCopy(&e, "account", u.account);
      WbAcctChildCopy(&e, "name", u.name);
      WbAcctChildCopy(&e, "email", u.email);
      WbAcctChildCopy(&e, "e164", u.e164);
      WbAcctChildCopy(&e, "mobile", u.mobile);
    });
  });
}

void wbFreeQuorEntUsers(CParseQuorEntUsers* parser) { delete parser; }

CParseMeetingInfo* wbParseMeetingInfo(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_meeting_info** record, long, long) {
  return WbAcctRun(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_meeting_info& out) {
    out.id = WbAcctChildInt(&root, "id");
    WbAcctChildCopy(&root, "subject", out.subject);
    WbAcctChildCopy(&root, "startTime", out.startTime);
    WbAcctChildCopy(&root, "endTime", out.endTime);
    WbAcctChildCopy(&root, "organiger", out.organiger);
    WbAcctChildCopy(&root, "organigerMail", out.organigerMail);
    WbAcctChildCopy(&root, "organigerNiId", out.organigerNiId);
    WbAcctChildCopy(&root, "phoneNO", out.phoneNO);
    WbAcctChildCopy(&root, "mobilePhone", out.mobilePhone);
    WbAcctChildCopy(&root, "brief", out.brief);
    out.isVideoMeeting = WbAcctChildInt(&root, "isVideoMeeting");
    out.status = WbAcctChildInt(&root, "status");
    if (const TiXmlElement* v = root.FirstChildElement("vMeeting")) {
      t_wbParse_m_vmeeting& vm = out.vMeeting;
      WbAcctChildCopy(v, "e164", vm.e164);
      WbAcctChildCopy(v, "templateId", vm.templateId);
      WbAcctChildCopy(v, "templateName", vm.templateName);
      WbAcctChildCopy(v, "password", vm.password);
      vm.shortNO = WbAcctChildInt(v, "shortNO");
      vm.state = WbAcctChildInt(v, "state");
      vm.isAutoCall = WbAcctChildInt(v, "isAutoCall");
      vm.meetingScale = WbAcctChildInt(v, "meetingScale");
      vm.oneReforming = WbAcctChildInt(v, "oneReforming");
    }
    out.roomCount = WbAcctList(root.FirstChildElement("rooms"), "room", out.rooms,
                               [](const TiXmlElement& e, t_wbParse_m_info_room& r) {
                                 r.id = WbAcctChildInt(&e, "id");
                                 WbAcctChildCopy(&e, "name", r.name);
                                 WbAcctChildCopy(&e, "regionName", r.regionName);
                               });
    out.personCount = WbAcctList(root.FirstChildElement("persons"), "person", out.persons,
                                 [](const TiXmlElement& e, t_wbParse_m_info_person& p) {
                                   WbAcctChildCopy(&e, "niId", p.niId);
                                   WbAcctChildCopy(&e, "entMail", p.entMail);
                                   WbAcctChildCopy(&e, "name", p.name);
                                   WbAcctChildCopy(&e, "participateNO", p.participateNO);
                                   p.isParticipated = WbAcctChildInt(&e, "isParticipated");
                                   p.participateType = WbAcctChildInt(&e, "participateType");
                                 });
  });
}

void wbFreeMeetingInfo(CParseMeetingInfo* parser) { delete parser; }
