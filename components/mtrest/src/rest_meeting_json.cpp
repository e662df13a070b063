// Reading rules and Json2PBStruct converters of the meeting API's JSON.
#include "rest_meeting_json.h"

#include <json/json.h>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "rest_common.h"
#include "rest_meeting_answer.h"
#include "rest_valuemap.h"
#include "structrest.pb.h"

// ---- reading rules ----------------------------------------------------------------

std::string RestJsonS(const Json::Value& value) { return value.asString(); }

// Null, and so a missing key, gives 0; true gives 1, and a fraction is cut off. Text, arrays,
// objects and numbers outside the int32 range throw, and the converters rely on that to end their
// reading.
int32_t RestJsonI(const Json::Value& value) { return value.asInt(); }

bool RestJsonB(const Json::Value& value) {
  // jsoncpp reads a string as a boolean ("" false, else true) only in some
  // versions; the rule wants a string refused like an array or an object.
  if (value.isString()) throw Json::LogicError("Value is not convertible to bool.");
  // Null gives false, and a number is false only when it is 0, so 2 reads as true. Arrays and
  // objects throw here.
  return value.asBool();
}

// Does not throw on a wrong kind. It also differs from RestJsonS for numbers: 12 gives an empty
// text here, but "12" there.
std::string RestJsonSOpt(const Json::Value& value) { return value.isString() ? value.asString() : std::string(); }

// Text, null, booleans and fractions such as 1.5 give 0. A whole number outside the int32 range,
// such as 3000000000, passes the test and still throws in asInt.
int32_t RestJsonIOpt(const Json::Value& value) { return value.isIntegral() ? value.asInt() : 0; }

// For an object this is the number of its keys, although its values cannot be reached by position.
// A caller that loops to this size must therefore expect the lookup to throw.
uint32_t RestJsonSize(const Json::Value& value) {
  return (value.isArray() || value.isObject()) ? static_cast<uint32_t>(value.size()) : 0;
}

// ---- converters ---------------------------------------------------------------------

namespace {

// The text must contain one %s for the exception's message.
void MeetingJsonLogFailure(const char* text, const std::exception& e) {
  MT_LOG_ERROR(kRestModule, text, e.what());
}

}  // namespace

// Reads in a fixed order and stops at the first value of a wrong kind. The failure is logged and
// not passed on, so the caller sees only a partly filled record. With direct set, the meeting type
// comes from conf_type alone and enable_rtc is not read.
void Json2PBStruct(const Json::Value& j, mt::TMTPeronalTemplate& out, bool direct) {
  MT_LOG_DEBUG(kRestModule, "[Json2PBStruct, json_value->TMTPeronalTemplate] start ");
  try {
    out.set_name(RestJsonS(j["name"]));
    out.set_bitrate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
    out.set_closeconf(RestMapClosedConf(RestJsonI(j["closed_conf"])));
    // This flag and the watermark are read as numbers, not with RestJsonB; any number other than 0
    // means true.
    out.set_joinconf_before_owner(RestJsonI(j["join_conf_before_owner"]) != 0);
    out.set_water_mark(RestJsonI(j["watermark"]) != 0);
    std::string e164 = RestJsonS(j["e164"]);
    // An empty or missing number leaves the field untouched instead of setting it to an empty
    // text.
    if (!e164.empty()) out.set_conf_e164(std::move(e164));
    out.set_safeconf(RestMapOpenMode(RestJsonI(j["safe_conf"])));
    out.set_password(RestJsonS(j["password"]));
    out.set_encryptedtype(RestMapEncryption(RestJsonI(j["encrypted_type"])));
    const int32_t confType = RestJsonI(j["conf_type"]);
    if (direct) {
      out.set_meetingtype(RestMapConfTypeDirect(confType));
    } else {
      out.set_meetingtype(RestMapConfType(confType, RestJsonI(j["enable_rtc"])));
    }
    out.set_calltimes(static_cast<uint32_t>(RestJsonI(j["call_times"])));
    out.set_callinterval(static_cast<uint32_t>(RestJsonI(j["call_interval"])));
    out.set_initmute(RestJsonB(j["mute"]));
    out.set_initsilence(RestJsonB(j["silence"]));
    out.set_vidoquality(RestMapVideoQuality(RestJsonI(j["video_quality"])));
    out.set_onereforming(static_cast<uint32_t>(RestJsonI(j["one_reforming"])));
    // Read by the lenient rule: a key that is not a text becomes empty, and the fields below are
    // still read.
    out.set_encryptedkey(RestJsonSOpt(j["encrypted_key"]));
    out.set_encrypted_auth(RestJsonB(j["encrypted_auth"]));
    out.set_dualmode(RestMapDualMode(RestJsonI(j["dual_mode"])));
    out.set_voiceactivitydetection(RestJsonB(j["voice_activity_detection"]));
    out.set_vacinterval(static_cast<uint32_t>(RestJsonI(j["vacinterval"])));
    out.set_emcascademode(RestMapCascade(RestJsonI(j["cascade_mode"])));
    out.set_cascadeupload(RestJsonB(j["cascade_upload"]));
    out.set_cascadereturn(RestJsonB(j["cascade_return"]));
    out.set_cascadereturnpara(static_cast<uint32_t>(RestJsonI(j["cascade_return_para"])));
    out.set_publicconf(RestJsonB(j["public_conf"]));
    out.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(j["max_join_mt"])));
    out.set_autoend(RestJsonB(j["auto_end"]));
    out.set_preoccpuyresouce(RestJsonB(j["preoccpuy_resource"]));
    // The mutable_ calls for the sub-records mark them as present in out even where the answer has
    // no such key.
    RestJsonMergeSub(j["speaker"], out.mutable_speaker());
    RestJsonMergeSub(j["chairman"], out.mutable_chairman());
    RestJsonMergeSub(j["mix"], out.mutable_mix());
    RestJsonAppendEach(j["video_formats"], out.mutable_videoformatlist());
    RestJsonAppendEach(j["invite_members"], out.mutable_invitemembers());
    RestJsonMergeEnabled(j["vmp"], out.mutable_vmp());
    RestJsonAppendEach(j["vips"], out.mutable_viplist());
    RestJsonMergeEnabled(j["poll"], out.mutable_poll());
    // The id comes late in the order, so a failure further up, for instance a text in "mute",
    // leaves the template without its id.
    out.set_templateid(RestJsonS(j["template_id"]));
    out.set_emcallmode(RestMapCallMode(RestJsonI(j["call_mode"])));
    RestJsonMergeSub(j["recorder"], out.mutable_recordattr());
    RestJsonMergeSub(j["dcs"], out.mutable_dcsattr());
    out.set_fecmode(RestMapFec(RestJsonI(j["fec_mode"])));
    out.set_mutefilter(RestJsonB(j["mute_filter"]));
    out.set_doubleflow(RestJsonB(j["doubleflow"]));
    out.set_duration(static_cast<uint32_t>(RestJsonI(j["duration"])));
    RestJsonAppendEach(j["keep_calling_members"], out.mutable_keepcallingmembers());
    out.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(j["anonymous_mt"])));
    out.set_enable_audience(RestJsonB(j["enable_audience"]));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTPeronalTemplate [%s]", e);
  }
}

void Json2PBStruct(const Json::Value& j, mt::TMTTemplateMember& out) {
  // Without this return a null entry would pass for a valid one: its texts would read as empty and
  // its account type as the one mapped from 0. Returning leaves the fields unset.
  if (j.isNull()) {
    MT_LOG_WARN(kRestModule, " json TMTTemplateMember is null ");
    return;
  }
  try {
    out.set_name(RestJsonS(j["name"]));
    out.set_account(RestJsonS(j["account"]));
    out.set_confe164(RestJsonS(j["conf_e164"]));
    // Read last, so an account type of the wrong kind still leaves the name, account and number
    // filled.
    out.set_accounttype(RestMapAccountType(RestJsonI(j["account_type"])));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTTemplateMember [%s]", e);
  }
}

void Json2PBStruct(const Json::Value& j, mt::TMTConfMixInfo& out) {
  if (j.isNull()) {
    // Unlike a null member, a null mix gets a definite mode, the same one that an object without
    // "mode" would get.
    out.set_mode(RestMapMixMode(0));
    MT_LOG_WARN(kRestModule, "json[mix] is null!");
    return;
  }
  try {
    out.set_mode(RestMapMixMode(RestJsonI(j["mode"])));
    // Reached only if the mode could be read; a mode of the wrong kind leaves the member list as
    // it was.
    RestJsonAppendEach(j["members"], out.mutable_mixmemberlist());
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTConfMixInfo [%s]", e);
  }
}

// Has no check for null: a null entry throws nothing and gives the format and resolution mapped
// from 0, with frame and rate 0.
void Json2PBStruct(const Json::Value& j, mt::TMTVideoFormatList& out) {
  try {
    out.set_videoformat(RestMapVideoFormat(RestJsonI(j["format"])));
    out.set_resolution(RestMapResolution(RestJsonI(j["resolution"])));
    out.set_frame(static_cast<uint32_t>(RestJsonI(j["frame"])));
    out.set_rate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTVideoFormatList [%s]", e);
  }
}

void Json2PBStruct(const Json::Value& j, mt::TMTInviteMember& out) {
  // Matters for the paged invitees, where a position past the end of the array arrives as null and
  // has to stay an empty invitee.
  if (j.isNull()) {
    MT_LOG_WARN(kRestModule, " json TMTInviteMember is null ");
    return;
  }
  try {
    out.set_name(RestJsonS(j["name"]));
    out.set_account(RestJsonS(j["account"]));
    out.set_accounttype(RestMapAccountType(RestJsonI(j["account_type"])));
    // The protocol is read last, so a wrong kind here keeps the name, the account and its type.
    out.set_protocol(Json2EmConfProtocol(RestJsonI(j["protocol"])));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTInviteMember [%s]", e);
  }
}

// Failures are contained at three levels: one member, the name style and the whole record. Only a
// failure in the record's own fields ends the reading.
void Json2PBStruct(const Json::Value& j, mt::TMTConfVMPInfo& out) {
  try {
    out.set_mode(RestMapVmpMode(RestJsonI(j["mode"])));
    out.set_style(RestMapLayout(RestJsonI(j["layout"])));
    out.set_voicehint(RestJsonB(j["voice_hint"]));
    out.set_broadcast(RestJsonB(j["broadcast"]));
    out.set_showmtname(RestJsonB(j["show_mt_name"]));
    // Set only after the five fields above were read. With a text in "layout" the mode is kept,
    // but enable, the members, the name style and the poll are not reached.
    out.set_enable(true);
    const Json::Value& members = j["members"];
    const uint32_t size = RestJsonSize(members);
    for (uint32_t i = 0; i < size; ++i) {
      // Added before its values are read, so a bad entry keeps its place. If the second of three
      // members is a plain text, the list still has three, with an empty one in the middle.
      mt::TMTTemplateVmpMember* member = out.add_memberlist();
      try {
        // If "members" is an object, this lookup throws for each of its keys, which leaves one
        // empty member per key.
        const Json::Value& m = members[static_cast<Json::ArrayIndex>(i)];
        member->set_name(RestJsonS(m["name"]));
        member->set_account(RestJsonS(m["account"]));
        member->set_accounttype(RestMapAccountType(RestJsonI(m["account_type"])));
        member->set_followtype(RestMapVmpMemberType(RestJsonI(m["member_type"])));
        member->set_index(static_cast<uint32_t>(RestJsonI(m["chn_idx"])));
        RestJsonMergeSub(m["poll"], member->mutable_poll());
      } catch (const std::exception& e) {
        MeetingJsonLogFailure(" Json to TMTTemplateVmpMember [%s]", e);
      }
    }
    // Filled separately and merged after the catch, so a bad "font_color" still hands over the
    // size and position read before it.
    mt::TMTVMtNameStyle style;
    try {
      const Json::Value& s = j["mt_name_style"];
      style.set_font_size(static_cast<uint32_t>(RestJsonI(s["font_size"])));
      style.set_position(static_cast<uint32_t>(RestJsonI(s["position"])));
      style.set_font_color(RestJsonS(s["font_color"]));
    } catch (const std::exception& e) {
      MeetingJsonLogFailure(" Json to TMTVMtNameStyle [%s]", e);
    }
    // Also marks the name style as present when the answer has none; its numbers are then 0 and
    // its colour empty.
    out.mutable_mtnamestyle()->MergeFrom(style);
    // Reached even after failures in members or in the name style, since those are caught above.
    RestJsonMergeEnabled(j["poll"], out.mutable_poll());
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTConfVMPInfo [%s]", e);
  }
}

// Called for a template's poll part only when the total is not 0; for a total of 0 the caller sets
// enable to false itself.
void Json2PBStruct(const Json::Value& j, mt::TMTConfPollInfo& out) {
  try {
    out.set_mode(RestMapPollMode(RestJsonI(j["mode"])));
    out.set_num(static_cast<uint32_t>(RestJsonI(j["num"])));
    out.set_interval(static_cast<uint32_t>(RestJsonI(j["keep_time"])));
    // Comes after mode, num and keep_time, so a wrong kind in one of them leaves enable unset, and
    // comes before the members, so trouble there does not undo it.
    out.set_enable(true);
    RestJsonAppendEach(j["members"], out.mutable_memberlist());
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTConfPollInfo [%s]", e);
  }
}

// Has no check for null: a null value gives the modes mapped from 0, false for both flags and
// empty texts.
void Json2PBStruct(const Json::Value& j, mt::TMTRecordAttribute& out) {
  try {
    out.set_empublishmode(RestMapPublish(RestJsonI(j["publish_mode"])));
    out.set_emrecordmode(RestMapRecordMode(RestJsonI(j["recorder_mode"])));
    out.set_banonymous(RestJsonB(j["anonymous"]));
    out.set_bdualstream(RestJsonB(j["dual_stream"]));
    out.set_vrsid(RestJsonS(j["vrs_id"]));
    out.set_livepassword(RestJsonS(j["live_password"]));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTRecordAttribute [%s]", e);
  }
}

void Json2PBStruct(const Json::Value& j, mt::TMTDCSAttribute& out) {
  if (j.isNull()) {
    // A null value still yields a definite mode, as for the mix. An object without "mode" ends at
    // the same value through the read below, while a text in "mode" leaves it unset.
    out.set_emdcsmode(RestMapDcsMode(0));
    MT_LOG_WARN(kRestModule, "json[dcs] is null!");
    return;
  }
  try {
    out.set_emdcsmode(RestMapDcsMode(RestJsonI(j["mode"])));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTDCSAttribute [%s]", e);
  }
}

void Json2PBStruct(const Json::Value& j, mt::TMTConfInitiator& out) {
  try {
    out.set_name(RestJsonS(j["name"]));
    out.set_account(RestJsonS(j["account"]));
    out.set_accounttype(RestMapAccountType(RestJsonI(j["account_type"])));
    const Json::Value& telephone = j["telephone"];
    // The check keeps an absent telephone unset, whereas an absent name or account is set to an
    // empty text. An empty text in the answer is not null and is stored; the mobile number follows
    // the same rule.
    if (!telephone.isNull()) out.set_telephone(RestJsonS(telephone));
    const Json::Value& mobile = j["mobile"];
    if (!mobile.isNull()) out.set_mobile(RestJsonS(mobile));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTConfInitiator [%s]", e);
  }
}

void Json2PBStruct(const Json::Value& j, mt::TMTRecordMembers& out) {
  try {
    // An id sent as a number is accepted and stored as text, 17 as "17"; an array or an object is
    // logged and leaves the id unset.
    out.set_mtid(RestJsonS(j["mt_id"]));
  } catch (const std::exception& e) {
    MeetingJsonLogFailure(" Json to TMTRecordMembers [%s]", e);
  }
}
