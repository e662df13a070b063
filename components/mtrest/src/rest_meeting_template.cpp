// Answers of the meeting API about personal and common templates.
#include <json/json.h>

#include "mtlog/mtlog.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_json.h"
#include "rest_meeting_parsers.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "mtmsg/msgnames.h"

namespace {

// Create or modify: the template id, the server's text, then the id alone as
// the notification to every subscriber.
void MeetingTemplateChanged(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                            const char* rspName, const char* ntfName) {
  mt::TRestErrorInfo ok = RestMeetingOk();
  mt::TString id;
  try {
    id.set_value(RestJsonS(root["template_id"]));
    ok.set_errorinfo(RestJsonS(root["description"]));
  } catch (const std::exception& e) {
    // The change cannot be confirmed from this answer: no notification.
    MT_LOG_ERROR(kRestModule, "[%s] answer unreadable [%s]", rspName, e.what());
    RestMeetingPostUnreadable(rspName, route, routeNum, 3);
    return;
  }
  RestPostAnswer(rspName, route, routeNum, {&ok, &id});
  RestPostAnswer(ntfName, nullptr, 0, {&id});
}

// Delete: the id the request was sent with, whatever the body holds.
void MeetingTemplateDeleted(const TRestRouteEntry* route, uint16_t routeNum, const char* templateId,
                            const char* rspName, const char* ntfName) {
  const mt::TRestErrorInfo ok = RestMeetingOk();
  mt::TString id;
  id.set_value(templateId != nullptr ? templateId : "");
  RestPostAnswer(rspName, route, routeNum, {&ok, &id});
  RestPostAnswer(ntfName, nullptr, 0, {&id});
}

// The count field of a template list page (the lists carry no total).
template <class List>
void MeetingTemplateSetCount(List& page, uint32_t count, uint32_t /*total*/) {
  page.set_dwcount(count);
}

// The fields every template reads first, up to "encrypted_type".
template <class Member>
void MeetingTemplateReadHead(const Json::Value& e, Member& m) {
  m.set_templateid(RestJsonS(e["template_id"]));
  m.set_name(RestJsonS(e["name"]));
  m.set_bitrate(static_cast<uint32_t>(RestJsonI(e["bitrate"])));
  m.set_closeconf(RestMapClosedConf(RestJsonI(e["closed_conf"])));
  m.set_safeconf(RestMapOpenMode(RestJsonI(e["safe_conf"])));
  m.set_encryptedtype(RestMapEncryption(RestJsonI(e["encrypted_type"])));
}

// From "conf_type" to "max_join_mt", the order both lists share.
template <class Member>
void MeetingTemplateReadBody(const Json::Value& e, Member& m) {
  const int32_t confType = RestJsonI(e["conf_type"]);
  m.set_meetingtype(RestMapConfType(confType, RestJsonI(e["enable_rtc"])));
  m.set_initmute(RestJsonB(e["mute"]));
  m.set_initsilence(RestJsonB(e["silence"]));
  m.set_vidoquality(RestMapVideoQuality(RestJsonI(e["video_quality"])));
  m.set_onereforming(static_cast<uint32_t>(RestJsonI(e["one_reforming"])));
  m.set_encryptedkey(RestJsonSOpt(e["encrypted_key"]));
  m.set_dualmode(RestMapDualMode(RestJsonI(e["dual_mode"])));
  m.set_voiceactivitydetection(RestJsonB(e["voice_activity_detection"]));
  m.set_publicconf(RestJsonB(e["public_conf"]));
  m.set_resolution(RestMapResolution(RestJsonI(e["resolution"])));
  m.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(e["max_join_mt"])));
}

void MeetingTemplateReadPersonal(const Json::Value& e, mt::TMTPersonalTemplateMember& m) {
  MeetingTemplateReadHead(e, m);
  MeetingTemplateReadBody(e, m);
  m.set_encrypted_auth(RestJsonB(e["encrypted_auth"]));
  m.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(e["anonymous_mt"])));
  m.set_enable_audience(RestJsonB(e["enable_audience"]));
}

void MeetingTemplateReadCommon(const Json::Value& e, mt::TMTCommonTemplateMember& m) {
  MeetingTemplateReadHead(e, m);
  m.set_encrypted_auth(RestJsonB(e["encrypted_auth"]));
  MeetingTemplateReadBody(e, m);
}

// A template list in the count form: elements of arrayKey, 4 a page; an
// empty list is one page with count 0.
template <class List, class Member>
void MeetingTemplateList(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                         const char* parser, const char* arrayKey, const char* rspName, const char* finName,
                         Member* (List::*add)(), void (*read)(const Json::Value&, Member&),
                         const char* elementError) {
  CRestMeetingPager<List> pager(rspName, finName, route, routeNum, &MeetingTemplateSetCount<List>);
  uint32_t size = 0;
  try {
    size = RestJsonSize(root[arrayKey]);
  } catch (const std::exception&) {
    MT_LOG_ERROR(kRestModule, "[%s] json_value[dwCount] convert error!", parser);
    size = 0;
  }
  if (size == 0) {
    pager.PostEmpty();
    pager.Finish();
    return;
  }
  RestMeetingPageElements(pager, root, parser, arrayKey, size, add, read, elementError);
  pager.Finish();
}

// The three brief sub-records of a common template, each read on its own.
void MeetingTemplateReadVmpBrief(const Json::Value& vmp, mt::TMTConfVMPBrief& out) {
  try {
    if (vmp.isNull()) {
      out.set_enable(false);
      return;
    }
    out.set_mode(RestMapVmpMode(RestJsonI(vmp["mode"])));
    out.set_enable(true);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTConfVMPBrief [%s]", e.what());
  }
}

void MeetingTemplateReadMixBrief(const Json::Value& mix, mt::TMTConfMixBrief& out) {
  try {
    if (mix.isNull()) {
      out.set_mode(RestMapMixMode(0));
      MT_LOG_WARN(kRestModule, "TMTConfMixBrief json[mix] is null!");
      return;
    }
    out.set_mode(RestMapMixMode(RestJsonI(mix["mode"])));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTConfMixBrief [%s]", e.what());
  }
}

void MeetingTemplateReadRecordBrief(const Json::Value& recorder, mt::TMTRecordAttributeBrief& out) {
  try {
    out.set_emrecordmode(RestMapRecordMode(RestJsonI(recorder["recorder_mode"])));
    out.set_vrsid(RestJsonS(recorder["vrs_id"]));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTRecordAttributeBrief [%s]", e.what());
  }
}

}  // namespace

void OnCreatePersonalTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingTemplateChanged(root, route, routeNum, ev::Ev_MT_RestCreatePersonalTemplate_Rsp,
                         ev::Ev_MT_RestCreatePersonalTemplate_Ntf);
}

void OnModifyPersonalTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingTemplateChanged(root, route, routeNum, ev::Ev_MT_RestModifyPersonalTemplate_Rsp,
                         ev::Ev_MT_RestModifyPersonalTemplate_Ntf);
}

void OnDeletePersonalTemplateRsp(const TRestRouteEntry* route, uint16_t routeNum, const char* templateId) {
  MeetingTemplateDeleted(route, routeNum, templateId, ev::Ev_MT_RestDeletePersonalTemplate_Rsp,
                         ev::Ev_MT_RestDeletePersonalTemplate_Ntf);
}

void OnGetPersonalTemplatesListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingTemplateList<mt::TMTPersonalTemplatesList, mt::TMTPersonalTemplateMember>(
      root, route, routeNum, "OnGetPersonalTemplatesListRsp", "personal_templates",
      ev::Ev_MT_RestGetPersonalTemplatesList_Rsp, ev::Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp,
      &mt::TMTPersonalTemplatesList::add_personaltemplatemember,
      &MeetingTemplateReadPersonal, " Json to TMTPersonalTemplateMember [%s]");
}

void OnGetPerTemplateByIDRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MT_LOG_INFO(kRestModule, "[mtrestApiCallBack::OnGetPerTemplateByIDRsp] ");
  mt::TMTPeronalTemplate personal;
  Json2PBStruct(root, personal, false);
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestGetPerTemplateByID_Rsp, route, routeNum, {&ok, &personal});
}

void OnGetCommonTemplateListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingTemplateList<mt::TMTCommonTemplatesList, mt::TMTCommonTemplateMember>(
      root, route, routeNum, "OnGetCommonTemplateListRsp", "public_templates",
      ev::Ev_MT_RestGetCommonTemplateList_Rsp, ev::Ev_MT_RestGetCommonTemplateList_Fin_Rsp,
      &mt::TMTCommonTemplatesList::add_commontemplatemember,
      &MeetingTemplateReadCommon, " Json to TMTCommonTemplateMember [%s]");
}

void OnCreateCommonTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingTemplateChanged(root, route, routeNum, ev::Ev_MT_RestCreateCommonTemplate_Rsp,
                         ev::Ev_MT_RestCreateCommonTemplate_Ntf);
}

void OnGetCommonTemplateByIDRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTCommonTemplate common;
  const Json::Value& j = root;
  try {
    MeetingTemplateReadHead(j, common);
    common.set_encrypted_auth(RestJsonB(j["encrypted_auth"]));
    const int32_t confType = RestJsonI(j["conf_type"]);
    common.set_meetingtype(RestMapConfType(confType, RestJsonI(j["enable_rtc"])));
    common.set_publicconf(RestJsonB(j["public_conf"]));
    common.set_calltimes(static_cast<uint32_t>(RestJsonI(j["call_times"])));
    common.set_callinterval(static_cast<uint32_t>(RestJsonI(j["call_interval"])));
    common.set_initmute(RestJsonB(j["mute"]));
    common.set_initsilence(RestJsonB(j["silence"]));
    common.set_vidoquality(RestMapVideoQuality(RestJsonI(j["video_quality"])));
    common.set_onereforming(static_cast<uint32_t>(RestJsonI(j["one_reforming"])));
    common.set_encryptedkey(RestJsonS(j["encrypted_key"]));
    common.set_dualmode(RestMapDualMode(RestJsonI(j["dual_mode"])));
    common.set_voiceactivitydetection(RestJsonB(j["voice_activity_detection"]));
    common.set_vacinterval(static_cast<uint32_t>(RestJsonI(j["vacinterval"])));
    common.set_emcascademode(RestMapCascade(RestJsonI(j["cascade_mode"])));
    common.set_cascadeupload(RestJsonB(j["cascade_upload"]));
    common.set_cascadereturn(RestJsonB(j["cascade_return"]));
    common.set_cascadereturnpara(static_cast<uint32_t>(RestJsonI(j["cascade_return_para"])));
    common.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(j["max_join_mt"])));
    common.set_autoend(RestJsonB(j["auto_end"]));
    common.set_preoccpuyresouce(RestJsonB(j["preoccpuy_resource"]));
    RestJsonAppendEach(j["video_formats"], common.mutable_videoformatlist());
    RestJsonMergeSub(j["dcs"], common.mutable_dcsattr());
    common.set_fecmode(RestMapFec(RestJsonI(j["fec_mode"])));
    mt::TMTConfVMPBrief vmp;
    MeetingTemplateReadVmpBrief(j["vmp"], vmp);
    common.mutable_vmp()->MergeFrom(vmp);
    mt::TMTConfMixBrief mix;
    MeetingTemplateReadMixBrief(j["mix"], mix);
    common.mutable_mix()->MergeFrom(mix);
    common.set_doubleflow(RestJsonB(j["doubleflow"]));
    common.set_mutefilter(RestJsonB(j["mute_filter"]));
    common.set_duration(static_cast<uint32_t>(RestJsonI(j["duration"])));
    common.set_emcallmode(RestMapCallMode(RestJsonI(j["call_mode"])));
    mt::TMTRecordAttributeBrief recorder;
    MeetingTemplateReadRecordBrief(j["recorder"], recorder);
    common.mutable_recordattr()->MergeFrom(recorder);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTCommonTemplate [%s]", e.what());
  }
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestGetCommonTemplateByID_Rsp, route, routeNum, {&ok, &common});
}

void OnModifyCommonTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingTemplateChanged(root, route, routeNum, ev::Ev_MT_RestModifyCommonTemplate_Rsp,
                         ev::Ev_MT_RestModifyCommonTemplate_Ntf);
}

void OnDeleteCommonTemplateRsp(const TRestRouteEntry* route, uint16_t routeNum, const char* templateId) {
  MeetingTemplateDeleted(route, routeNum, templateId, ev::Ev_MT_RestDeleteCommonTemplate_Rsp,
                         ev::Ev_MT_RestDeleteCommonTemplate_Ntf);
}
