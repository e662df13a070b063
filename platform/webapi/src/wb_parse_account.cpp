// Typed records of the older XML family's account, organization and meeting
// information answers (webapi/wbparse_account.h), read with TinyXML from a
// padded copy of the body (zur/xml_text.h), never past its length.
#include <tinyxml.h>

#include "webapi/wbparse_account.h"
#include "wb_parse_common.h"

CParseQuorDepartments* wbParseQuorDepartments(const char* body, size_t length, size_t* recordSize,
                                              t_wbParse_Quor_Departments** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_Quor_Departments& out) {
    out.departmentNum =
        wbparse::List(&root, nullptr, out.departments, [](const TiXmlElement& e, t_wbParse_Quor_Department& d) {
          d.departmentId = wbparse::ChildInt(&e, "departmentId");
          wbparse::ChildCopy(&e, "departmentName", d.departmentName);
          wbparse::ChildCopy(&e, "fullPath", d.fullPath);
          d.parentId = wbparse::ChildInt(&e, "parentId");
          wbparse::ChildCopy(&e, "leaf", d.leaf);
        });
  });
}

void wbFreeQuorDepartments(CParseQuorDepartments* parser) { delete parser; }

CParseQuorEntUsers* wbParseQuorEntUsers(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_Quor_EntUsers** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_Quor_EntUsers& out) {
    out.entUserNum = wbparse::List(&root, "user", out.entUsers, [](const TiXmlElement& e, t_wbParse_Quor_EntUser& u) {
      wbparse::ChildCopy(&e, "niid", u.niid);
      wbparse::ChildCopy(&e, "jid", u.jid);
      wbparse::ChildCopy(&e, "account", u.account);
      wbparse::ChildCopy(&e, "name", u.name);
      wbparse::ChildCopy(&e, "email", u.email);
      wbparse::ChildCopy(&e, "e164", u.e164);
      wbparse::ChildCopy(&e, "mobile", u.mobile);
    });
  });
}

void wbFreeQuorEntUsers(CParseQuorEntUsers* parser) { delete parser; }

CParseMeetingInfo* wbParseMeetingInfo(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_meeting_info** record, long, long) {
  return wbparse::Run(body, length, recordSize, record, [](const TiXmlElement& root, t_wbParse_m_meeting_info& out) {
    out.id = wbparse::ChildInt(&root, "id");
    wbparse::ChildCopy(&root, "subject", out.subject);
    wbparse::ChildCopy(&root, "startTime", out.startTime);
    wbparse::ChildCopy(&root, "endTime", out.endTime);
    wbparse::ChildCopy(&root, "organiger", out.organiger);
    wbparse::ChildCopy(&root, "organigerMail", out.organigerMail);
    wbparse::ChildCopy(&root, "organigerNiId", out.organigerNiId);
    wbparse::ChildCopy(&root, "phoneNO", out.phoneNO);
    wbparse::ChildCopy(&root, "mobilePhone", out.mobilePhone);
    wbparse::ChildCopy(&root, "brief", out.brief);
    out.isVideoMeeting = wbparse::ChildInt(&root, "isVideoMeeting");
    out.status = wbparse::ChildInt(&root, "status");
    if (const TiXmlElement* v = root.FirstChildElement("vMeeting")) {
      t_wbParse_m_vmeeting& vm = out.vMeeting;
      wbparse::ChildCopy(v, "e164", vm.e164);
      wbparse::ChildCopy(v, "templateId", vm.templateId);
      wbparse::ChildCopy(v, "templateName", vm.templateName);
      wbparse::ChildCopy(v, "password", vm.password);
      vm.shortNO = wbparse::ChildInt(v, "shortNO");
      vm.state = wbparse::ChildInt(v, "state");
      vm.isAutoCall = wbparse::ChildInt(v, "isAutoCall");
      vm.meetingScale = wbparse::ChildInt(v, "meetingScale");
      vm.oneReforming = wbparse::ChildInt(v, "oneReforming");
    }
    out.roomCount = wbparse::List(root.FirstChildElement("rooms"), "room", out.rooms,
                                  [](const TiXmlElement& e, t_wbParse_m_info_room& r) {
                                    r.id = wbparse::ChildInt(&e, "id");
                                    wbparse::ChildCopy(&e, "name", r.name);
                                    wbparse::ChildCopy(&e, "regionName", r.regionName);
                                  });
    out.personCount = wbparse::List(root.FirstChildElement("persons"), "person", out.persons,
                                    [](const TiXmlElement& e, t_wbParse_m_info_person& p) {
                                      wbparse::ChildCopy(&e, "niId", p.niId);
                                      wbparse::ChildCopy(&e, "entMail", p.entMail);
                                      wbparse::ChildCopy(&e, "name", p.name);
                                      wbparse::ChildCopy(&e, "participateNO", p.participateNO);
                                      p.isParticipated = wbparse::ChildInt(&e, "isParticipated");
                                      p.participateType = wbparse::ChildInt(&e, "participateType");
                                    });
  });
}

void wbFreeMeetingInfo(CParseMeetingInfo* parser) { delete parser; }
