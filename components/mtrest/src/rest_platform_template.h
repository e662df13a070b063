#pragma once
// Parsers of the platform API's template answers (XML under
// /meetingapi/personalTemplate/ and /meetingapi/publicTemplate/), and the
// readers of the template sub-records that the meeting information answer
// shares with them. Each reader fills its record from the element that
// holds the sub-record's children (the "satellite" element itself, one
// "member" element, one "videoFormat" element, ...).

#include <google/protobuf/repeated_ptr_field.h>

#include <cstdint>
#include <optional>
#include <string>

#include "rest_common.h"
#include "rest_xml_read.h"
#include "webapi/loweibo.h"

namespace mt {
class TMTTemplateMember;
class TMTTemplateSatellite;
class TMTTemplateRecord;
class TMTTemplateMultiCast;
class TMTGetMixInfo;
class TMTVideoFormatList;
class TMTAudioFormatList;
class TMTDualFormatList;
class TMTTemplateVmp;
class TMTTemplatePoll;
}  // namespace mt
struct wbXmlElement;

void OnGetPersonalTemplateListRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnGetPersonalTemplateByIDRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnAddPersonalTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnUpdatePersonalTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnDelPersonalTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnGetPublicTemplateListRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnGetPublicTemplateByIDRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnAddPublicTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnUpdatePublicTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnDelPublicTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);

// Sub-record readers (element: the sub-record's own element).
void RestReadTemplateMember(const wbXmlElement* member, mt::TMTTemplateMember& record);
void RestReadTemplateSatellite(const wbXmlElement* satellite, mt::TMTTemplateSatellite& record);
void RestReadTemplateRecord(const wbXmlElement* recordElement, mt::TMTTemplateRecord& record);
void RestReadTemplateMulticast(const wbXmlElement* multicast, mt::TMTTemplateMultiCast& record);
void RestReadTemplateMix(const wbXmlElement* mixInfo, mt::TMTGetMixInfo& record);
void RestReadTemplateVideoFormat(const wbXmlElement* videoFormat, mt::TMTVideoFormatList& entry);
// One "int" of an "audioFormatList".
void RestReadTemplateAudioFormat(const wbXmlElement* audioInt, mt::TMTAudioFormatList& entry);
void RestReadTemplateDualFormat(const wbXmlElement* dualFormat, mt::TMTDualFormatList& entry);
void RestReadTemplateVmp(const wbXmlElement* vmp, mt::TMTTemplateVmp& record);
void RestReadTemplatePoll(const wbXmlElement* poll, mt::TMTTemplatePoll& record);

// Rule T: the text of parent's child name when it has one (the field is set
// only then).
std::optional<std::string> RestTemplateText(const wbXmlElement* parent, const char* name);

// Each "member" of parent's child listName appended to members.
void RestReadTemplateMembers(const wbXmlElement* parent, const char* listName,
                             google::protobuf::RepeatedPtrField<mt::TMTTemplateMember>* members);

// A sub-record set in its parent only when parent's child name is present.
template <class Record, class Parent>
void RestReadTemplatePresent(const wbXmlElement* parent, const char* name, Parent& record,
                             Record* (Parent::*mutableField)(), void (*read)(const wbXmlElement*, Record&)) {
  if (const wbXmlElement* element = wbXmlChild(name, parent); element != nullptr) read(element, *(record.*mutableField)());
}

// The video, audio and dual-stream format lists of a detail (each entry of
// "videoformatList", "audioFormatList" and "dualFormatList" appended).
template <class Info>
void RestReadTemplateFormatLists(const wbXmlElement* parent, Info& info) {
  RestXmlEachChild(wbXmlChild("dualFormatList", parent), "dualFormat", [&info](const wbXmlElement* dual) {
    RestReadTemplateDualFormat(dual, *info.add_dualformatlist());
  });
  RestXmlEachChild(wbXmlChild("videoformatList", parent), "videoFormat", [&info](const wbXmlElement* video) {
    RestReadTemplateVideoFormat(video, *info.add_videoformatlist());
  });
  RestXmlEachChild(wbXmlChild("audioFormatList", parent), "int", [&info](const wbXmlElement* audio) {
    RestReadTemplateAudioFormat(audio, *info.add_audioformatlist());
  });
}
