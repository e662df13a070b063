#pragma once
// The meeting API's JSON: the reading rules every meeting parser uses and
// the Json2PBStruct converters of the nested objects that recur in its
// answers (templates, members, mix, video formats, invitees, picture
// composition, polling, recording, data conference, initiator).
//
// A value of the wrong JSON kind makes jsoncpp throw Json::Exception. The
// reading rules let it through to the parser's own handler; the converters
// catch it themselves, log it and keep what they filled.

#include <cstdint>
#include <string>

namespace Json {
class Value;
}
namespace mt {
class TMTPeronalTemplate;
class TMTTemplateMember;
class TMTConfMixInfo;
class TMTVideoFormatList;
class TMTInviteMember;
class TMTConfVMPInfo;
class TMTConfPollInfo;
class TMTRecordAttribute;
class TMTDCSAttribute;
class TMTConfInitiator;
class TMTRecordMembers;
}  // namespace mt

// ---- reading rules (null and a missing member read as "", 0, false) ----------
// S: text; numbers and booleans as their text; an array or object throws.
std::string RestJsonS(const Json::Value& value);
// I: signed 32-bit; booleans 1/0, reals truncated; out of range, a string,
// an array or an object throws.
int32_t RestJsonI(const Json::Value& value);
// B: boolean; a number is true when not zero; a string, array or object throws.
bool RestJsonB(const Json::Value& value);
// S?: the text of a JSON string, "" for any other kind; never throws.
std::string RestJsonSOpt(const Json::Value& value);
// I?: rule I for a whole number (integer, or real without fraction); 0 for
// any other kind.
int32_t RestJsonIOpt(const Json::Value& value);
// Number of positions of a list: elements of an array, members of an
// object, 0 for anything else.
uint32_t RestJsonSize(const Json::Value& value);

// ---- converters: fill the record in place, never throw ---------------------------
// direct: false takes the meeting type from "conf_type" and "enable_rtc"
// (conference-type map), true from "conf_type" alone (direct map).
void Json2PBStruct(const Json::Value& json, mt::TMTPeronalTemplate& out, bool direct);
void Json2PBStruct(const Json::Value& json, mt::TMTTemplateMember& out);
void Json2PBStruct(const Json::Value& json, mt::TMTConfMixInfo& out);
void Json2PBStruct(const Json::Value& json, mt::TMTVideoFormatList& out);
void Json2PBStruct(const Json::Value& json, mt::TMTInviteMember& out);
void Json2PBStruct(const Json::Value& json, mt::TMTConfVMPInfo& out);
void Json2PBStruct(const Json::Value& json, mt::TMTConfPollInfo& out);
void Json2PBStruct(const Json::Value& json, mt::TMTRecordAttribute& out);
void Json2PBStruct(const Json::Value& json, mt::TMTDCSAttribute& out);
void Json2PBStruct(const Json::Value& json, mt::TMTConfInitiator& out);
void Json2PBStruct(const Json::Value& json, mt::TMTRecordMembers& out);
