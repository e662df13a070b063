// The meeting API's instant conferences, a personal template's parts, the
// system login and the API version.
//
// Every read of the answer is guarded: a value of the wrong kind is logged
// with the record's name and the answer goes out with what was filled.

#include <json/json.h>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_json.h"
#include "rest_meeting_parsers.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

// Invitees of a personal template go out 256 a page.
constexpr uint32_t kInstantInvitePage = 256;

// The text must hold one %s, which takes the exception's own message.
void InstantLogFailure(const char* text, const std::exception& e) { MT_LOG_ERROR(kRestModule, text, e.what()); }

// One answer with the success record and the data record.
void InstantPost(const char* name, const TRestRouteEntry* route, uint16_t routeNum,
                 const google::protobuf::Message& record) {
  // RestPostAnswer gets the addresses of both records, so they must stay alive until it returns.
  // The success record goes first and the data record second.
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(name, route, routeNum, {&ok, &record});
}

// Fills c from the top down and catches nothing itself: the first value of a wrong kind throws to
// OnGetInstantConfInfoByIDRsp, and the fields below that point stay unset. With a text such as
// "abc" in "duration", the name, ids, type and both times are kept, while bitrate and the rest are
// not read. A missing key is no failure; it reads as an empty text, 0 or false and is still set.
void InstantReadDetail(const Json::Value& j, mt::TMTInstantConferenceInfo& c) {
  c.set_name(RestJsonS(j["name"]));
  c.set_meetingroomname(RestJsonS(j["meeting_room_name"]));
  c.set_confid(RestJsonS(j["conf_id"]));
  const int32_t confType = RestJsonI(j["conf_type"]);
  // The type depends on two keys, conf_type and enable_rtc. A wrong kind in either one leaves
  // conftype unset and ends the read.
  c.set_conftype(RestMapConfType(confType, RestJsonI(j["enable_rtc"])));
  c.set_startime(RestJsonS(j["start_time"]));
  c.set_endtime(RestJsonS(j["end_time"]));
  // The number is read as signed and then cast, so a negative one wraps: -1 becomes 4294967295.
  // The other counts cast this way behave alike.
  c.set_duration(static_cast<uint32_t>(RestJsonI(j["duration"])));
  c.set_bitrate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
  c.set_closeconf(RestMapClosedConf(RestJsonI(j["closed_conf"])));
  c.set_safeconf(RestMapOpenMode(RestJsonI(j["safe_conf"])));
  c.set_encryptedtype(RestMapEncryption(RestJsonI(j["encrypted_type"])));
  c.set_calltimes(static_cast<uint32_t>(RestJsonI(j["call_times"])));
  c.set_callinterval(static_cast<uint32_t>(RestJsonI(j["call_interval"])));
  c.set_forcebroadcast(RestJsonB(j["force_broadcast"]));
  c.set_initmute(RestJsonB(j["mute"]));
  c.set_initsilence(RestJsonB(j["silence"]));
  c.set_vidoquality(RestMapVideoQuality(RestJsonI(j["video_quality"])));
  c.set_encryptedkey(RestJsonS(j["encrypted_key"]));
  c.set_dualmode(RestMapDualMode(RestJsonI(j["dual_mode"])));
  c.set_publicconf(RestJsonB(j["public_conf"]));
  c.set_autoend(RestJsonB(j["auto_end"]));
  c.set_preoccpuyresouce(RestJsonB(j["preoccupy_resource"]));
  c.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(j["max_join_mt"])));
  c.set_voiceinspireenable(RestJsonB(j["voice_activity_detection"]));
  // mutable_confinitiator() marks the creator record as present, even when the answer has no
  // "creator".
  RestJsonMergeSub(j["creator"], c.mutable_confinitiator());
  RestJsonAppendEach(j["video_formats"], c.mutable_videoformatlist());
  c.set_vmpenable(RestJsonB(j["vmp_enable"]));
  c.set_mixenable(RestJsonB(j["mix_enable"]));
  c.set_pollenable(RestJsonB(j["poll_enable"]));
  c.set_needpassword(RestJsonB(j["need_password"]));
  c.set_vacinterval(static_cast<uint32_t>(RestJsonI(j["vacinterval"])));
  c.set_emcascademode(RestMapCascade(RestJsonI(j["cascade_mode"])));
  c.set_cascadeupload(RestJsonB(j["cascade_upload"]));
  c.set_cascadereturn(RestJsonB(j["cascade_return"]));
  c.set_cascadereturnpara(static_cast<uint32_t>(RestJsonI(j["cascade_return_para"])));
  c.set_conflevel(static_cast<uint32_t>(RestJsonI(j["conf_level"])));
  c.set_encrypted_auth(RestJsonB(j["encrypted_auth"]));
  c.set_emcallmode(RestMapCallMode(RestJsonI(j["call_mode"])));
  c.set_fecmode(RestMapFec(RestJsonI(j["fec_mode"])));
  c.set_doubleflow(RestJsonB(j["doubleflow"]));
  c.set_mutefilter(RestJsonB(j["mute_filter"]));
  c.set_meetingid(RestJsonS(j["meeting_id"]));
  c.set_enable_audience(RestJsonB(j["enable_audience"]));
}

// Works by the same stop-at-first-failure rule as InstantReadDetail, with
// OnGetSimplePerTemplateByIDRsp as the catcher. The template id is read first, so a failure
// further down still leaves the record identifiable.
void InstantReadSimpleTemplate(const Json::Value& j, mt::TMTSimplePeronalTemplate& t) {
  t.set_templateid(RestJsonS(j["template_id"]));
  t.set_name(RestJsonS(j["name"]));
  t.set_bitrate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
  t.set_closeconf(RestMapClosedConf(RestJsonI(j["closed_conf"])));
  t.set_safeconf(RestMapOpenMode(RestJsonI(j["safe_conf"])));
  t.set_password(RestJsonS(j["password"]));
  t.set_encryptedtype(RestMapEncryption(RestJsonI(j["encrypted_type"])));
  const int32_t confType = RestJsonI(j["conf_type"]);
  t.set_meetingtype(RestMapConfType(confType, RestJsonI(j["enable_rtc"])));
  t.set_calltimes(static_cast<uint32_t>(RestJsonI(j["call_times"])));
  t.set_callinterval(static_cast<uint32_t>(RestJsonI(j["call_interval"])));
  t.set_initmute(RestJsonB(j["mute"]));
  t.set_initsilence(RestJsonB(j["silence"]));
  t.set_vidoquality(RestMapVideoQuality(RestJsonI(j["video_quality"])));
  t.set_onereforming(static_cast<uint32_t>(RestJsonI(j["one_reforming"])));
  t.set_encryptedkey(RestJsonS(j["encrypted_key"]));
  t.set_dualmode(RestMapDualMode(RestJsonI(j["dual_mode"])));
  t.set_voiceactivitydetection(RestJsonB(j["voice_activity_detection"]));
  t.set_emcascademode(RestMapCascade(RestJsonI(j["cascade_mode"])));
  t.set_cascadeupload(RestJsonB(j["cascade_upload"]));
  t.set_cascadereturn(RestJsonB(j["cascade_return"]));
  t.set_cascadereturnpara(static_cast<uint32_t>(RestJsonI(j["cascade_return_para"])));
  t.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(j["max_join_mt"])));
  // Only the numbers of invitees, mix, composition, VIP and poll entries are kept here. Their
  // contents are read by the handlers for the single parts further down.
  t.set_invitenum(static_cast<uint32_t>(RestJsonI(j["invite_num"])));
  t.set_mixnum(static_cast<uint32_t>(RestJsonI(j["mix_num"])));
  t.set_vmpnum(static_cast<uint32_t>(RestJsonI(j["vmp_num"])));
  t.set_vipnum(static_cast<uint32_t>(RestJsonI(j["vip_num"])));
  t.set_pollnum(static_cast<uint32_t>(RestJsonI(j["poll_num"])));
  RestJsonMergeSub(j["speaker"], t.mutable_speaker());
  RestJsonMergeSub(j["chairman"], t.mutable_chairman());
  t.set_publicconf(RestJsonB(j["public_conf"]));
  RestJsonAppendEach(j["video_formats"], t.mutable_videoformatlist());
  t.set_emcallmode(RestMapCallMode(RestJsonI(j["call_mode"])));
  t.set_fecmode(RestMapFec(RestJsonI(j["fec_mode"])));
  t.set_mutefilter(RestJsonB(j["mute_filter"]));
  t.set_doubleflow(RestJsonB(j["doubleflow"]));
  t.set_encrypted_auth(RestJsonB(j["encrypted_auth"]));
  t.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(j["anonymous_mt"])));
  t.set_enable_audience(RestJsonB(j["enable_audience"]));
}

// One position of a list: null past its end or for a list that is none; a
// list that cannot be indexed (an object, a text) throws.
const Json::Value& InstantAt(const Json::Value& list, uint32_t i) {
  // The cast selects jsoncpp's lookup by position. The reference points into the list or to
  // jsoncpp's shared null value, so it must not be used after the list is gone.
  return list[static_cast<Json::ArrayIndex>(i)];
}

// Picture composition and polling: "total" 0 leaves the sub-record with
// only enable false; else it is read by its converter. Present either way.
template <class Info, class Sub>
void InstantTemplatePart(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                         const char* rspName, const char* partKey, const char* failure, Sub* (Info::*mutableSub)()) {
  // Declared outside the try block so that whatever was filled before a failure can still be
  // posted.
  Info info;
  // Taking the sub-record before any read is what makes it present even when "template_id" throws.
  Sub* sub = (info.*mutableSub)();
  try {
    info.set_templateid(RestJsonS(root["template_id"]));
    // A missing total reads as 0 and so switches the part off. Any other number, a negative one
    // included, goes to the converter. A total of the wrong kind throws, and then enable is not
    // set at all.
    if (RestJsonI(root["total"]) != 0) {
      // The converter catches its own failures and sets enable to true only after its first fields
      // were read, so a bad "mode" gives a present part without enable.
      Json2PBStruct(root[partKey], *sub);
    } else {
      sub->set_enable(false);
    }
  } catch (const std::exception& e) {
    InstantLogFailure(failure, e);
  }
  // Stands after the catch, so an answer goes out whether or not the reading failed.
  InstantPost(rspName, route, routeNum, info);
}

}  // namespace

void OnGetInstantConfInfoByIDRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTInstantConferenceInfo info;
  try {
    // A null root throws nothing and gives a record of empty values; a root that is an array or a
    // text throws at the first key and leaves the record blank.
    InstantReadDetail(root, info);
  } catch (const std::exception& e) {
    InstantLogFailure(" Json to TMTInstantConferenceInfo [%s]", e);
  }
  InstantPost(ev::Ev_MT_RestGetInstantConfInfoByID_Rsp, route, routeNum, info);
}

void OnGetSimplePerTemplateByIDRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTSimplePeronalTemplate info;
  try {
    InstantReadSimpleTemplate(root, info);
  } catch (const std::exception& e) {
    InstantLogFailure(" Json to TMTSimplePeronalTemplate [%s]", e);
  }
  InstantPost(ev::Ev_MT_RestGetSimplePerTemplateByID_Rsp, route, routeNum, info);
}

void OnGetInviteMembersOfPerTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // One record is reused for all pages; postPage empties it after each post.
  mt::TMTPerInviteMemberList page;
  // Kept outside the page because clearing the page wipes its template id, which has to be set
  // again for the next one.
  std::string templateId;
  int32_t total = 0;
  try {
    templateId = RestJsonS(root["template_id"]);
    // If this read or the one before it throws, total stays 0, and the answer becomes one empty
    // page followed by the final message.
    total = RestJsonI(root["total"]);
  } catch (const std::exception& e) {
    InstantLogFailure(" Json to TMTPerInviteMemberList [%s]", e);
  }
  // Completes and posts the current page, then clears it so that the next page starts without the
  // invitees already sent. count must equal the number of invitees added since the last call.
  auto postPage = [&](uint32_t count) {
    page.set_templateid(templateId);
    page.set_count(count);
    InstantPost(ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp, route, routeNum, page);
    page.Clear();
  };
  // A total of 0 still posts one page, with count 0. In the other branch root is known to be an
  // object, because a number other than 0 was read from it, so looking up "invite_members" outside
  // a try block cannot throw.
  if (total == 0) {
    postPage(0);
  } else {
    // The answer's total counts the positions, whatever the array holds; a
    // position past its end leaves an empty invitee. A negative total has none.
    const Json::Value& list = root["invite_members"];
    uint32_t held = 0;
    // With a total of 600 the pages hold 256, 256 and 88 invitees.
    for (int32_t i = 0; i < total; ++i) {
      // The invitee is added before its value is read, so a position that fails still counts and
      // the page's count matches its list.
      mt::TMTInviteMember* member = page.add_invitemembers();
      try {
        // The lookup sits inside the try block: if "invite_members" is an object or a text, each
        // position throws, is logged and leaves an empty invitee, and the loop goes on.
        Json2PBStruct(InstantAt(list, static_cast<uint32_t>(i)), *member);
      } catch (const std::exception& e) {
        InstantLogFailure(" Json to TMTInviteMember [%s]", e);
      }
      if (++held == kInstantInvitePage) {
        postPage(held);
        held = 0;
      }
    }
    // Posts the last, partly filled page. With a total of 512 the second page went out inside the
    // loop and held is 0, so no empty page follows.
    if (held > 0) postPage(held);
  }
  // Closes the sequence and carries no records, not even the success record. It goes out once
  // after the pages, also when a negative total produced none.
  RestPostAnswer(ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp, route, routeNum, {});
}

void OnGetMixInfoOfPerTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTGetPerMixInfo info;
  // Made before the reads, so the mix record is present even if "template_id" throws.
  mt::TMTConfMixInfo* mix = info.mutable_mix();
  try {
    info.set_templateid(RestJsonS(root["template_id"]));
    // No total is consulted here, unlike for composition and polling. A missing "mix" reaches the
    // converter as null, which then sets the mode mapped from 0.
    Json2PBStruct(root["mix"], *mix);
  } catch (const std::exception& e) {
    InstantLogFailure(" Json to TMTGetPerMixInfo [%s]", e);
  }
  InstantPost(ev::Ev_MT_RestGetMixInfoOfPerTemplate_Rsp, route, routeNum, info);
}

void OnGetVMPInfoOfPerTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // The two types and the accessor must belong together: mutable_vmp of the outer record yields
  // the sub-record that the converter for "vmp" fills.
  InstantTemplatePart<mt::TMTGetPerVMPInfo, mt::TMTConfVMPInfo>(
      root, route, routeNum, ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Rsp, "vmp", " Json to TMTGetPerVMPInfo [%s]",
      &mt::TMTGetPerVMPInfo::mutable_vmp);
}

void OnGetPollInfoOfPerTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // Follows the same path as the composition handler, with "poll" as the key. A total of 0 gives a
  // poll record with enable false, and its "poll" value is not looked at.
  InstantTemplatePart<mt::TMTGetPerPollInfo, mt::TMTConfPollInfo>(
      root, route, routeNum, ev::Ev_MT_RestGetPollInfoOfPerTemplate_Rsp, "poll", " Json to TMTGetPerPollInfo [%s]",
      &mt::TMTGetPerPollInfo::mutable_poll);
}

void OnGetVIPInfoOfPerTemplateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTGetPerVIPInfo info;
  try {
    info.set_templateid(RestJsonS(root["template_id"]));
    const Json::Value& vips = root["vips"];
    // The array's own length decides here, not a total from the answer. A missing list or a plain
    // text counts as 0 and gives an empty list without a log entry.
    const uint32_t size = RestJsonSize(vips);
    for (uint32_t i = 0; i < size; ++i) {
      // Indexing an object throws before the element is made.
      const Json::Value& value = InstantAt(vips, i);
      Json2PBStruct(value, *info.add_vip());
    }
  } catch (const std::exception& e) {
    // The try block surrounds the whole loop, so a throwing lookup ends the list, but the entries
    // added before it are still posted.
    InstantLogFailure(" Json to TMTGetPerVIPInfo [%s]", e);
  }
  InstantPost(ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Rsp, route, routeNum, info);
}

void OnPlatformAPILoginSysRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TString user;
  try {
    // A missing name becomes an empty text, and a number is turned into its text form; an array or
    // an object throws and leaves the value unset.
    user.set_value(RestJsonS(root["username"]));
  } catch (const std::exception& e) {
    InstantLogFailure(" Json to TString [%s]", e);
  }
  InstantPost(ev::Ev_MT_RestPlatformAPILogin_Sys_Rsp, route, routeNum, user);
}

void OnGetAPIVersionInfoRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                            const char* savedText) {
  mt::TMTAPIVersionInfo info;
  // The type comes from the caller and not from the answer, and it is set before the try block, so
  // it is kept when the reading fails. A null pointer must be replaced, since a string cannot be
  // built from one.
  info.set_apitype(savedText != nullptr ? savedText : "");
  try {
    info.set_version(RestJsonS(root["version"]));
    // Read after the version, so a level of the wrong kind costs only the level.
    info.set_api_level(static_cast<uint32_t>(RestJsonI(root["api_level"])));
  } catch (const std::exception& e) {
    InstantLogFailure(" Json to TMTAPIVersionInfo [%s]", e);
  }
  InstantPost(ev::Ev_MT_GetAPIVersion_Rsp, route, routeNum, info);
}
