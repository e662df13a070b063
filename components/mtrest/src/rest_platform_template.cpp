// Parsers of the platform API's template answers (rest_platform_template.h).

#include "rest_platform_template.h"

#include <cstdint>
#include <optional>
#include <string>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"
// After the schema headers: the pager fills their records.
#include "rest_xml_read.h"

namespace {

// These are handed to the pager as the page size of the two list answers. A personal entry brings
// its whole member list with it, a public entry only plain fields, so a page of the first kind can
// be much larger per entry.
constexpr int kTplPersonalPageSize = 4;
constexpr int kTplPublicPageSize = 10;
// The platform's video value that also names the H.264 baseline profile.
constexpr int32_t kTplVideoBaseline = 5;

// Rule N into an unsigned field.
uint32_t TplNum(const wbXmlElement* element, const char* name) {
  // The cast wraps modulo 2^32: 0 and positive values stay as they are, while -1 would become
  // 4294967295. No range is checked here, so a field read this way holds whatever number the
  // platform sent.
  return static_cast<uint32_t>(RestXmlNum(element, name));
}

// Calls read(item) for each child named itemName of parent's first child
// named listName, in document order; nothing when that child is absent.
template <class Read>
void TplEachOf(const wbXmlElement* parent, const char* listName, const char* itemName, Read read) {
  // The result of the lookup is passed on without a test, so this depends on RestXmlEachChild
  // accepting a null list and making no calls for it.
  RestXmlEachChild(wbXmlChild(listName, parent), itemName, read);
}

// A change the platform did not make ("success" other than "true") is
// answered with the same code as an answer that could not be read.
constexpr uint32_t kTplErrChangeRefused = kRestErrUnreadable;

// A change is done only when "success" reads "true" exactly; the
// notification then goes to every subscriber before the reply.
void TplChangeAnswer(const wbXmlElement* root, const google::protobuf::Message& value, const char* ntf,
                     const char* rsp, const TRestRouteEntry* route, uint16_t routeNum) {
  // The text is compared only if the element could be read, so a missing "success" counts as a
  // refusal, and so do spellings such as "True" or "1".
  std::string success;
  const bool done = RestXmlText(root, "success", success) && success == "true";
  mt::TRestErrorInfo info;
  info.set_errorid(done ? kRestSuccess : kTplErrChangeRefused);
  // The notification has no route and carries the value alone. The reply goes along the saved
  // route with the status first and the value second, and it is sent after a refusal too, so the
  // requester still gets an answer.
  if (done) RestPostAnswer(ntf, nullptr, 0, {&value});
  RestPostAnswer(rsp, route, routeNum, {&info, &value});
}

// Shared by the personal add, update and delete answers, whose templates are identified by a
// number. With "success" = "true" and "templateId" = 12, ntf is posted with 12, then rsp with
// kRestSuccess and 12. With "success" = "false", only rsp is posted, with kTplErrChangeRefused and
// 12.
void TplPersonalChange(const wbXmlElement* root, const char* ntf, const char* rsp, const TRestRouteEntry* route,
                       uint16_t routeNum) {
  mt::TU32 id;
  id.set_value(TplNum(root, "templateId"));
  TplChangeAnswer(root, id, ntf, rsp, route, routeNum);
}

// The public counterpart of TplPersonalChange: the template is identified by a text key instead of
// a number. If the answer has no key text, the value stays unset but the message is still posted,
// so the status reaches the requester.
void TplPublicChange(const wbXmlElement* root, const char* ntf, const char* rsp, const TRestRouteEntry* route,
                     uint16_t routeNum) {
  mt::TString key;
  if (auto text = RestTemplateText(root, "templateKey")) key.set_value(*text);
  TplChangeAnswer(root, key, ntf, rsp, route, routeNum);
}

}  // namespace

// Turns the flag and output string of RestXmlText into one value, so a caller can test and use the
// text in a single if. Skipping the setter on nullopt keeps an absent text distinct from one that
// was sent.
std::optional<std::string> RestTemplateText(const wbXmlElement* parent, const char* name) {
  std::string text;
  if (!RestXmlText(parent, name, text)) return std::nullopt;
  return text;
}

void RestReadTemplateMembers(const wbXmlElement* parent, const char* listName,
                             google::protobuf::RepeatedPtrField<mt::TMTTemplateMember>* members) {
  // Add() creates the entry before it is read, so a "member" element without name or account still
  // yields an entry. Entries already in the field are kept, and the field owns the new ones.
  TplEachOf(parent, listName, "member", [members](const wbXmlElement* member) {
    RestReadTemplateMember(member, *members->Add());
  });
}

// ---- Sub-records ------------------------------------------------------------------

void RestReadTemplateMember(const wbXmlElement* member, mt::TMTTemplateMember& record) {
  // The texts are written only when present, so a record that is reused would keep its old name or
  // account; pass a fresh one. The account type is written in either case, after mapping from the
  // platform's number.
  if (auto text = RestTemplateText(member, "name")) record.set_name(*text);
  if (auto text = RestTemplateText(member, "account")) record.set_account(*text);
  record.set_accounttype(RestMapAccountType(RestXmlNum(member, "accountType")));
}

// The flag and the numbers are set even if their elements are missing, whereas the address stays
// unset without text. Whether the sub-record exists at all is decided by the caller, through
// RestReadTemplatePresent in the detail parsers here.
void RestReadTemplateSatellite(const wbXmlElement* satellite, mt::TMTTemplateSatellite& record) {
  record.set_enable(RestXmlB1(satellite, "enable"));
  if (auto text = RestTemplateText(satellite, "multicastAddr")) record.set_multicastaddr(*text);
  record.set_port(TplNum(satellite, "port"));
  record.set_returnnum(TplNum(satellite, "returnNum"));
}

void RestReadTemplateRecord(const wbXmlElement* recordElement, mt::TMTTemplateRecord& record) {
  record.set_enable(RestXmlB1(recordElement, "enable"));
  record.set_publish(RestXmlB1(recordElement, "publish"));
  record.set_main(RestXmlB1(recordElement, "main"));
  record.set_doubleflow(RestXmlB1(recordElement, "doubleflow"));
}

void RestReadTemplateMulticast(const wbXmlElement* multicast, mt::TMTTemplateMultiCast& record) {
  if (auto text = RestTemplateText(multicast, "multicastAddr")) record.set_multicastaddr(*text);
  record.set_enable(RestXmlB1(multicast, "enable"));
  record.set_port(TplNum(multicast, "port"));
}

void RestReadTemplateMix(const wbXmlElement* mixInfo, mt::TMTGetMixInfo& record) {
  // This flag goes through RestXmlB, while the enable flags of the satellite, record, multicast,
  // vmp and poll readers go through RestXmlB1. These are two different readers, so keep the one
  // each field has when moving or merging code.
  record.set_enable(RestXmlB(mixInfo, "enable"));
  // The generated IsValid function knows which numbers the schema declares for the enum, and the
  // reader gets it along with the element name. A number is thus not simply cast to the enum here.
  record.set_mode(RestXmlEnum<mt::EmMtMixType>(mixInfo, "mixMode", mt::EmMtMixType_IsValid));
  RestReadTemplateMembers(mixInfo, "mixMemberList", record.mutable_mixmemberlist());
}

void RestReadTemplateVideoFormat(const wbXmlElement* videoFormat, mt::TMTVideoFormatList& entry) {
  // The number is read once because two fields derive from it. A value of 5 sets the format to
  // RestMapVideoFormat(5) and the profile to emBaseline; a value of 4 sets the mapped format and
  // leaves the profile at emInvalid.
  const int32_t video = RestXmlNum(videoFormat, "video");
  entry.set_videoformat(RestMapVideoFormat(video));
  entry.set_videoprofile(video == kTplVideoBaseline ? mt::emBaseline : mt::emInvalid);
  entry.set_resolution(RestMapResolution(RestXmlNum(videoFormat, "resolution")));
  entry.set_frame(TplNum(videoFormat, "frame"));
  entry.set_rate(TplNum(videoFormat, "rate"));
}

void RestReadTemplateAudioFormat(const wbXmlElement* audioInt, mt::TMTAudioFormatList& entry) {
  // The number is the content of the "int" element itself, so no child name is looked up. The
  // mapping function receives the whole entry and fills it, rather than returning a single value.
  RestMapAudioFormat(RestXmlOwnNum(audioInt), entry);
}

// Uses the same format and resolution mappings as the main video formats, but sets neither a
// profile nor a rate.
void RestReadTemplateDualFormat(const wbXmlElement* dualFormat, mt::TMTDualFormatList& entry) {
  entry.set_videoformat(RestMapVideoFormat(RestXmlNum(dualFormat, "video")));
  entry.set_resolution(RestMapResolution(RestXmlNum(dualFormat, "resolution")));
  entry.set_frame(TplNum(dualFormat, "frame"));
}

void RestReadTemplateVmp(const wbXmlElement* vmp, mt::TMTTemplateVmp& record) {
  record.set_enable(RestXmlB1(vmp, "enable"));
  record.set_style(RestMapLayout(RestXmlNum(vmp, "style")));
  record.set_voicehint(RestXmlB1(vmp, "voiceHint"));
  record.set_showmtname(RestXmlB1(vmp, "showMTName"));
  record.set_broadcast(RestXmlB1(vmp, "vmpBrdst"));
  // These members have a record type of their own, with a follow type and an index besides the
  // account, so RestReadTemplateMembers cannot fill them.
  TplEachOf(vmp, "memberList", "member", [&record](const wbXmlElement* member) {
    mt::TMTTemplateVmpMember& entry = *record.add_memberlist();
    if (auto text = RestTemplateText(member, "name")) entry.set_name(*text);
    if (auto text = RestTemplateText(member, "account")) entry.set_account(*text);
    entry.set_accounttype(RestMapAccountType(RestXmlNum(member, "accountType")));
    // Two different types are read from a member: "accountType" says what kind of account it is,
    // and "type" becomes the follow type.
    entry.set_followtype(RestXmlEnum<mt::EmMtVMPMmbType>(member, "type", mt::EmMtVMPMmbType_IsValid));
    // The index is the number the platform sent, not the position of the member in the list, so
    // the two may differ.
    entry.set_index(TplNum(member, "index"));
  });
}

void RestReadTemplatePoll(const wbXmlElement* poll, mt::TMTTemplatePoll& record) {
  record.set_enable(RestXmlB1(poll, "enable"));
  record.set_num(TplNum(poll, "num"));
  record.set_interval(TplNum(poll, "interval"));
  record.set_speaker(RestXmlB1(poll, "speaker"));
  RestReadTemplateMembers(poll, "memberList", record.mutable_memberlist());
}

// ---- Lists --------------------------------------------------------------------------

void OnGetPersonalTemplateListRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  // The pager works on this message and on its repeated field, so both arguments must come from
  // the same list, and the list must be declared first to outlive the pager. Each entry goes
  // through Add(), filling and Appended(); Finish() closes the sequence.
  mt::TMTPerTemplateList list;
  CRestPager<mt::TMTPerTemplateList, mt::TMTPerTemplateDetail> pager(
      list, list.mutable_templatedetail(), ev::Ev_MT_RestGetPersonalTemplateList_Rsp, kTplPersonalPageSize, route,
      routeNum);
  TplEachOf(root, "list", "personalTemplate", [&pager](const wbXmlElement* entry) {
    mt::TMTPerTemplateDetail& detail = *pager.Add();
    mt::TMTPerTemplateSimpleInfo& info = *detail.mutable_personaltemplate();
    info.set_templateid(TplNum(entry, "templateId"));
    if (auto text = RestTemplateText(entry, "name")) info.set_name(*text);
    info.set_duration(TplNum(entry, "duration"));
    info.set_bitrate(TplNum(entry, "bitrate"));
    info.set_resolution(RestMapResolution(RestXmlNum(entry, "resolution")));
    RestReadTemplateMembers(entry, "members", detail.mutable_members());
    // Reports the entry to the pager, so it has to come after the last write to the entry, the
    // member list included. Do not use detail or info beyond this point.
    pager.Appended();
  });
  // Reached for an empty or missing list as well, because the walk then simply makes no calls. The
  // closing message has a name different from that of the pages.
  pager.Finish(ev::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp);
}

// Follows the same paging steps as the personal list, but each entry is a flat record identified
// by a text key, and no members are read.
void OnGetPublicTemplateListRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTPubTemplateList list;
  CRestPager<mt::TMTPubTemplateList, mt::TMTPubTemplateSimpleInfo> pager(
      list, list.mutable_pubtemplatesimpleinfo(), ev::Ev_MT_RestGetPublicTemplateList_Rsp, kTplPublicPageSize, route,
      routeNum);
  TplEachOf(root, "list", "publicTemplate", [&pager](const wbXmlElement* entry) {
    mt::TMTPubTemplateSimpleInfo& info = *pager.Add();
    if (auto text = RestTemplateText(entry, "templateKey")) info.set_templatekey(*text);
    if (auto text = RestTemplateText(entry, "name")) info.set_name(*text);
    info.set_duration(TplNum(entry, "duration"));
    info.set_bitrate(TplNum(entry, "bitrate"));
    info.set_resolution(RestMapResolution(RestXmlNum(entry, "resolution")));
    pager.Appended();
  });
  pager.Finish(ev::Ev_MT_RestGetPublicTemplateList_Fin_Rsp);
}

// ---- Details ------------------------------------------------------------------------

void OnGetPersonalTemplateByIDRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  using Info = mt::TMTPerTemplateInfo;
  // The whole detail is collected in this local record and posted once at the end. Texts and
  // sub-records missing from the answer stay unset, so a receiver can tell them from ones that
  // were sent.
  Info info;
  info.set_templateid(TplNum(root, "templateId"));
  if (auto text = RestTemplateText(root, "name")) info.set_name(*text);
  info.set_duration(TplNum(root, "duration"));
  info.set_bitrate(TplNum(root, "bitrate"));
  info.set_closedmeeting(RestXmlEnum<mt::EmClosedMeeting>(root, "closedMeeting", mt::EmClosedMeeting_IsValid));
  // Goes through a mapping function because the platform's number is translated, unlike the
  // neighbouring fields read by RestXmlEnum, whose numbers are checked against the schema's own
  // enum.
  info.set_meetingsafe(RestMapOpenMode(RestXmlNum(root, "meetingSafe")));
  if (auto text = RestTemplateText(root, "password")) info.set_password(*text);
  info.set_encryptedtype(
      RestXmlEnum<mt::EmEncryptArithmetic>(root, "encryptedType", mt::EmEncryptArithmetic_IsValid));
  if (auto text = RestTemplateText(root, "encryptedKey")) info.set_encryptedkey(*text);
  info.set_meetingtype(RestXmlEnum<mt::EmRestMeetingSafeType>(root, "meetingType", mt::EmRestMeetingSafeType_IsValid));
  info.set_meetingscale(TplNum(root, "meetingScale"));
  info.set_onereforming(TplNum(root, "oneReforming"));
  if (auto text = RestTemplateText(root, "preSetedNumber")) info.set_presetednumber(*text);
  // The mutable accessor is passed as a member pointer and called only if the element exists.
  // Calling it directly would already mark the sub-record as present in the message, even with
  // nothing read into it.
  RestReadTemplatePresent(root, "satellite", info, &Info::mutable_satellite, RestReadTemplateSatellite);
  info.set_publicmeeting(RestXmlB1(root, "publicMeeting"));
  // The mix settings are always carried, empty when the answer has none.
  mt::TMTGetMixInfo* mix = info.mutable_mixinfo();
  if (const wbXmlElement* mixInfo = wbXmlChild("mixInfo", root); mixInfo != nullptr) RestReadTemplateMix(mixInfo, *mix);
  RestReadTemplatePresent(root, "speaker", info, &Info::mutable_speaker, RestReadTemplateMember);
  RestReadTemplatePresent(root, "admin", info, &Info::mutable_admin, RestReadTemplateMember);
  info.set_calltimes(TplNum(root, "callTimes"));
  info.set_callinterval(TplNum(root, "callInterval"));
  info.set_callchase(RestXmlB1(root, "callChase"));
  info.set_initmute(RestXmlB1(root, "initMute"));
  info.set_videoquality(RestMapVideoQuality(RestXmlNum(root, "videoQuality")));
  info.set_dualmode(RestXmlEnum<mt::EmRestDualMode>(root, "dualmode", mt::EmRestDualMode_IsValid));
  info.set_voiceinspireenable(RestXmlB1(root, "voiceInspireEnable"));
  // The setter's spelling follows the personal record's field; the public record has
  // set_voiceinspiretime for the same "voiceInspireTime" element. Code shared between the two
  // details would have to allow for this.
  info.set_vioceinspiretime(TplNum(root, "voiceInspireTime"));
  info.set_cascademode(RestXmlEnum<mt::EmRestCascadeMode>(root, "cascademode", mt::EmRestCascadeMode_IsValid));
  info.set_cascadeupload(RestXmlB1(root, "cascadeUpload"));
  info.set_cascadereturn(RestXmlB1(root, "cascadeReturn"));
  info.set_cascadereturnpara(TplNum(root, "cascadeReturnPara"));
  RestReadTemplatePresent(root, "record", info, &Info::mutable_record, RestReadTemplateRecord);
  RestReadTemplatePresent(root, "multicast", info, &Info::mutable_multicast, RestReadTemplateMulticast);
  RestReadTemplatePresent(root, "vmp", info, &Info::mutable_vmp, RestReadTemplateVmp);
  RestReadTemplateMembers(root, "vipList", info.mutable_viplist());
  RestReadTemplatePresent(root, "poll", info, &Info::mutable_poll, RestReadTemplatePoll);
  RestReadTemplateMembers(root, "callChaseMemberList", info.mutable_callchasememberlist());
  RestReadTemplateFormatLists(root, info);
  RestReadTemplateMembers(root, "members", info.mutable_members());
  // No "success" element is consulted for a detail, unlike for the changes: an answer handed to
  // this parser is reported as a success, with the status ahead of the record.
  const mt::TRestErrorInfo success = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestGetPersonalTemplateByID_Rsp, route, routeNum, {&success, &info});
}

// Reads many of the same elements as the personal detail but into a different record, and some of
// them are converted differently, so a change to one parser does not carry over to the other
// unchecked.
void OnGetPublicTemplateByIDRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  using Info = mt::TMTPubTemplateInfo;
  Info info;
  if (auto text = RestTemplateText(root, "templateKey")) info.set_templatekey(*text);
  if (auto text = RestTemplateText(root, "name")) info.set_name(*text);
  info.set_duration(TplNum(root, "duration"));
  info.set_bitrate(TplNum(root, "bitrate"));
  info.set_closedmeeting(RestXmlEnum<mt::EmClosedMeeting>(root, "closedMeeting", mt::EmClosedMeeting_IsValid));
  info.set_meetingsafe(RestMapOpenMode(RestXmlNum(root, "meetingSafe")));
  if (auto text = RestTemplateText(root, "password")) info.set_password(*text);
  info.set_encryptedtype(
      RestXmlEnum<mt::EmEncryptArithmetic>(root, "encryptedType", mt::EmEncryptArithmetic_IsValid));
  if (auto text = RestTemplateText(root, "encryptedKey")) info.set_encryptedkey(*text);
  info.set_meetingtype(RestXmlEnum<mt::EmRestMeetingSafeType>(root, "meetingType", mt::EmRestMeetingSafeType_IsValid));
  RestReadTemplatePresent(root, "satellite", info, &Info::mutable_satellite, RestReadTemplateSatellite);
  info.set_publicmeeting(RestXmlB1(root, "publicMeeting"));
  // Here "mixMode" sits directly under the root, not inside a "mixInfo" element. Presence is
  // tested first so that only a missing element gets the whole-mix default; one that is present
  // goes through RestXmlEnum, whatever its number. The log shows the number as read, before that
  // check.
  if (wbXmlChild("mixMode", root) != nullptr) {
    MT_LOG_INFO(kRestModule, "mixMode = %d", RestXmlNum(root, "mixMode"));
    info.set_mixmode(RestXmlEnum<mt::EmMtMixType>(root, "mixMode", mt::EmMtMixType_IsValid));
  } else {
    MT_LOG_INFO(kRestModule, "No mixMode Key in public!!!");
    info.set_mixmode(mt::emMcuWholeMix);
  }
  info.set_calltimes(TplNum(root, "callTimes"));
  info.set_callinterval(TplNum(root, "callInterval"));
  info.set_initmute(RestXmlB1(root, "initMute"));
  // The number is checked against the schema enum as it stands, while the personal detail
  // translates the same element with RestMapVideoQuality.
  info.set_videoquality(RestXmlEnum<mt::EmRestVideoQuality>(root, "videoQuality", mt::EmRestVideoQuality_IsValid));
  info.set_dualmode(RestXmlEnum<mt::EmRestDualMode>(root, "dualmode", mt::EmRestDualMode_IsValid));
  info.set_voiceinspireenable(RestXmlB(root, "voiceInspireEnable"));
  info.set_voiceinspiretime(TplNum(root, "voiceInspireTime"));
  info.set_meetingscale(TplNum(root, "meetingScale"));
  // Read as a flag here, but as a number in the personal detail, although the element name is the
  // same.
  info.set_onereforming(RestXmlB(root, "oneReforming"));
  info.set_cascademode(RestXmlEnum<mt::EmRestCascadeMode>(root, "cascademode", mt::EmRestCascadeMode_IsValid));
  info.set_cascadeupload(RestXmlB1(root, "cascadeUpload"));
  info.set_cascadereturn(RestXmlB1(root, "cascadeReturn"));
  info.set_cascadereturnpara(TplNum(root, "cascadeReturnPara"));
  RestReadTemplatePresent(root, "record", info, &Info::mutable_record, RestReadTemplateRecord);
  RestReadTemplatePresent(root, "multicast", info, &Info::mutable_multicast, RestReadTemplateMulticast);
  // Works for both detail records because the template only needs their add_dualformatlist,
  // add_videoformatlist and add_audioformatlist methods. Entries are appended, which is why info
  // starts out empty.
  RestReadTemplateFormatLists(root, info);
  const mt::TRestErrorInfo success = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestGetPublicTemplateByID_Rsp, route, routeNum, {&success, &info});
}

// ---- Changes ------------------------------------------------------------------------

void OnAddPersonalTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  // The notification name comes before the reply name. Both are plain character pointers, so the
  // compiler would accept them swapped, and the routed reply would then go out under the
  // notification's name.
  TplPersonalChange(root, ev::Ev_MT_RestAddPersonalTemplate_Ntf, ev::Ev_MT_RestAddPersonalTemplate_Rsp, route,
                    routeNum);
}

// Subscribers are told only the id of the changed template; its new contents are not part of the
// message.
void OnUpdatePersonalTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  TplPersonalChange(root, ev::Ev_MT_RestUpdatePersonalTemplate_Ntf, ev::Ev_MT_RestUpdatePersonalTemplate_Rsp, route,
                    routeNum);
}

void OnDelPersonalTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  TplPersonalChange(root, ev::Ev_MT_RestDelPersonalTemplate_Ntf, ev::Ev_MT_RestDelPersonalTemplate_Rsp, route,
                    routeNum);
}

// The three public changes differ only in their message names; reading the key, judging "success"
// and the posting order are left to TplPublicChange.
void OnAddPublicTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  TplPublicChange(root, ev::Ev_MT_RestAddPublicTemplate_Ntf, ev::Ev_MT_RestAddPublicTemplate_Rsp, route, routeNum);
}

void OnUpdatePublicTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  TplPublicChange(root, ev::Ev_MT_RestUpdatePublicTemplate_Ntf, ev::Ev_MT_RestUpdatePublicTemplate_Rsp, route,
                  routeNum);
}

// The key comes from the answer, not from the saved request, so subscribers can drop the right
// template only if the platform returns "templateKey" after a deletion.
void OnDelPublicTemplateRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  TplPublicChange(root, ev::Ev_MT_RestDelPublicTemplate_Ntf, ev::Ev_MT_RestDelPublicTemplate_Rsp, route, routeNum);
}
