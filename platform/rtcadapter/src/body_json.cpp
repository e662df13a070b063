// JSON forms of the shared body sub-records and the nested-member checks.

#include "body_json.h"

#include <cstring>
#include <string>

#include "body_codec.h"

namespace {

// Converts the shared sub-records between their C structs and JsonCpp values, mostly as pairs of a
// writer and a reader. Except for the capability set, writers start by replacing their output with
// an empty object or list, so nothing left in it survives. Readers work on top of the record they
// are given: a plain scalar that is missing keeps its old value, while enum fields and the counts
// of fixed lists are assigned anew whenever an object is read. Larger records call the readers of
// smaller ones and pass a false result upwards, until RtcBodyParse drops its working copy.
int BodyJsonMin(int a, int b) { return a < b ? a : b; }

}  // namespace

// ---------------------------------------------------------------- nested members

const Json::Value* RtcBodyObject(const Json::Value& obj, const char* key) {
  const Json::Value* v = RtcJsonMember(obj, key);
  // Absent and null leave here without a warning; only a value that is really present with the
  // wrong type gets one below.
  if (v == nullptr || v->isNull()) return nullptr;
  if (!v->isObject()) {
    RtcJsonTypeWarnings::Note(key, "an object");
    return nullptr;
  }
  return v;
}

const Json::Value* RtcBodyArray(const Json::Value& obj, const char* key) {
  const Json::Value* v = RtcJsonMember(obj, key);
  if (v == nullptr || v->isNull()) return nullptr;
  if (!v->isArray()) {
    RtcJsonTypeWarnings::Note(key, "a list");
    return nullptr;
  }
  return v;
}

bool RtcBodyElement(const Json::Value& element, const char* key) {
  if (element.isObject()) return true;
  if (!element.isNull()) {
    // The brackets tell a bad element from a bad list: for the key "rids" the warning names
    // "rids[]", while RtcBodyArray would name "rids".
    const std::string name = std::string(key != nullptr ? key : "?") + "[]";
    RtcJsonTypeWarnings::Note(name.c_str(), "an object");
  }
  return false;
}

// ---------------------------------------------------------------- capabilities

void RtcBodyVideoCap(const TRtcVideoCap& cap, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  // A resolution of 0 leaves out both size members. The reader starts from 0 by 0 when they are
  // missing, so the two sides agree without a special mark on the wire.
  if (cap.m_emResolution != 0) {
    uint16_t width = 0;
    uint16_t height = 0;
    (void)Res2WxH(cap.m_emResolution, width, height);
    out["max-width"] = Json::Value(Json::Int(width));
    out["max-height"] = Json::Value(Json::Int(height));
  }
  // A limit of 0 is not sent. The reader then leaves the field alone, so it comes back as 0 only
  // if the record being filled held 0 before.
  if (cap.m_byMaxFps != 0) out["max-fps"] = Json::Value(Json::Int(cap.m_byMaxFps));
  if (cap.m_dwMaxBitrate != 0) out["max-br"] = Json::Value(Json::UInt(cap.m_dwMaxBitrate));
  out["profile"] = RtcJsonEnum(static_cast<EmRtcVideoProfile>(cap.m_emProfile));
}

bool RtcBodyAsVideoCap(const Json::Value& value, TRtcVideoCap& cap) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  // A size of 0 or less (or none) counts as 0; a pair outside the table is 0.
  int32_t width = 0;
  int32_t height = 0;
  (void)RtcJsonGetS32(value, "max-width", width);
  (void)RtcJsonGetS32(value, "max-height", height);
  // Negative sizes must go before the test below, which checks only the upper bound: -1 would pass
  // it and turn into 65535 in the cast to uint16_t.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  int32_t resolution = 0;
  // The bound keeps the casts from wrapping. A width of 67456 would otherwise become 1920 (67456 -
  // 65536) and could match a real table entry; here the lookup is skipped and the resolution stays
  // 0.
  if (width <= 0xFFFF && height <= 0xFFFF)
    (void)WxH2Res(static_cast<uint16_t>(width), static_cast<uint16_t>(height), resolution);
  cap.m_emResolution = resolution;
  (void)RtcJsonGetU8(value, "max-fps", cap.m_byMaxFps);
  (void)RtcJsonGetU32(value, "max-br", cap.m_dwMaxBitrate);
  // The helper fills a local of the enum type, which is then stored whatever it holds. The earlier
  // profile in the record therefore never survives, unlike max-fps and max-br, which do when they
  // are missing.
  EmRtcVideoProfile profile{};
  RtcJsonGetEnum(value, "profile", profile);
  cap.m_emProfile = profile;
  return true;
}

namespace {

void BodyJsonVideoMediaCap(const TRtcVideoMediaCap& cap, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["pttype"] = Json::Value(PayloadType2Name(cap.m_emPayloadType));
  out["payload"] = Json::Value(Json::UInt(cap.m_wPayload));
  // Indexing with "cap" creates the member, and the callee fills it in place through the
  // reference.
  RtcBodyVideoCap(cap.m_tCap, out["cap"]);
}

// A missing or non-string "pttype" is looked up as an empty name and gives no warning. Callers
// assign the result unconditionally, so the payload type in the record is always replaced.
int32_t BodyJsonPayloadType(const Json::Value& obj) {
  const Json::Value* v = RtcJsonMember(obj, "pttype");
  return Name2PayloadType(v != nullptr && v->isString() ? v->asCString() : "");
}

bool BodyJsonAsVideoMediaCap(const Json::Value& value, TRtcVideoMediaCap& cap) {
  cap.m_emPayloadType = BodyJsonPayloadType(value);
  (void)RtcJsonGetU16(value, "payload", cap.m_wPayload);
  const Json::Value* limits = RtcBodyObject(value, "cap");
  // Missing limits are fine. RtcBodyObject has already turned a "cap" of the wrong type into
  // nullptr, so such a member is skipped and does not reject the message.
  return limits == nullptr || RtcBodyAsVideoCap(*limits, cap.m_tCap);
}

void BodyJsonVideoList(const TRtcVideoMediaCap* caps, uint8_t count, Json::Value& out) {
  out = Json::Value(Json::arrayValue);
  // The count comes from the record and may exceed the array, so it is cut to the array limit
  // before any slot is read.
  const int n = BodyJsonMin(count, kRtcMaxVideoCapNum);
  for (int i = 0; i < n; ++i) BodyJsonVideoMediaCap(caps[i], out.append(Json::Value()));
}

// Elements keep their positions: for [object, 5, object] the count becomes 3, slots 0 and 2 are
// decoded and slot 1 stays as it was. Elements past the limit are ignored, and a missing list sets
// the count to 0.
bool BodyJsonAsVideoList(const Json::Value& obj, const char* key, TRtcVideoMediaCap* caps, uint8_t& count) {
  const Json::Value* list = RtcBodyArray(obj, key);
  const int n = list == nullptr ? 0 : BodyJsonMin(static_cast<int>(list->size()), kRtcMaxVideoCapNum);
  for (int i = 0; i < n; ++i) {
    const Json::Value& element = (*list)[i];
    if (RtcBodyElement(element, key) && !BodyJsonAsVideoMediaCap(element, caps[i])) return false;
  }
  // Set only after every element was read, so a failure leaves the old count. The list limit has
  // to stay within 255 for this cast to keep the value.
  count = static_cast<uint8_t>(n);
  return true;
}

}  // namespace

void RtcBodyMediaCapSet(const TRtcMediaCapSet& set, Json::Value& out) {
  // Unlike the other writers, this one does not turn out into an object first. With no audio type
  // and both counts 0 it touches nothing, so RtcBodyStreamDesc then sends "mediacap" as null,
  // which the reader takes as absent.
  if (set.m_tAudio.m_emPayloadType != 0) {
    Json::Value& audio = out["audio"];
    audio["pttype"] = Json::Value(PayloadType2Name(set.m_tAudio.m_emPayloadType));
    audio["payload"] = Json::Value(Json::UInt(set.m_tAudio.m_wPayload));
    audio["samplerate"] = Json::Value(Json::Int(set.m_tAudio.m_nSampleRate));
  }
  if (set.m_byVideoNum != 0) BodyJsonVideoList(set.m_atVideo, set.m_byVideoNum, out["video"]);
  if (set.m_byDualVideoNum != 0) BodyJsonVideoList(set.m_atDualVideo, set.m_byDualVideoNum, out["dualvideo"]);
}

bool RtcBodyAsMediaCapSet(const Json::Value& value, TRtcMediaCapSet& set) {
  // A null set leaves both video counts alone, whereas an object without "video" and "dualvideo"
  // sets them to 0. Missing "audio" keeps the old audio fields in either case.
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  const Json::Value* audio = RtcBodyObject(value, "audio");
  if (audio != nullptr) {
    set.m_tAudio.m_emPayloadType = BodyJsonPayloadType(*audio);
    (void)RtcJsonGetU16(*audio, "payload", set.m_tAudio.m_wPayload);
    (void)RtcJsonGetS32(*audio, "samplerate", set.m_tAudio.m_nSampleRate);
  }
  return BodyJsonAsVideoList(value, "video", set.m_atVideo, set.m_byVideoNum) &&
         BodyJsonAsVideoList(value, "dualvideo", set.m_atDualVideo, set.m_byDualVideoNum);
}

// ---------------------------------------------------------------- conference sub-records

void RtcBodyFingerprint(const TRtcFingerprint& fp, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["hash"] = RtcJsonText(fp.m_achHash);
  out["alg"] = RtcJsonEnum(static_cast<EmRtcHashAlg>(fp.m_emHashAlg));
}

bool RtcBodyAsFingerprint(const Json::Value& value, TRtcFingerprint& fp) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  (void)RtcJsonGetText(value, "hash", fp.m_achHash);
  // As with the video profile, the algorithm passes through a zeroed local and overwrites the
  // field even when "alg" is missing.
  EmRtcHashAlg alg{};
  RtcJsonGetEnum(value, "alg", alg);
  fp.m_emHashAlg = alg;
  return true;
}

// Each half is read on its own: {"mt": 5} applied to mcu 3, mt 1 gives mcu 3, mt 5.
bool RtcBodyAsLabel(const Json::Value& value, TRtcLabel& label) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  (void)RtcJsonGetU16(value, "mcu", label.m_wMcuNo);
  (void)RtcJsonGetU16(value, "mt", label.m_wMtNo);
  return true;
}

namespace {

bool BodyJsonLabelMember(const Json::Value& obj, TRtcLabel& label) {
  const Json::Value* v = RtcBodyObject(obj, "label");
  // A label that is missing or of the wrong type counts as success here, so it cannot make the
  // enclosing record fail.
  return v == nullptr || RtcBodyAsLabel(*v, label);
}

}  // namespace

void RtcBodyTermInfo(const TRtcTermInfo& info, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["label"] = RtcJsonLabel(info.m_tLabel);
  out["alias"] = RtcJsonText(info.m_achAlias);
  out["e164"] = RtcJsonText(info.m_achE164);
  out["addr"] = RtcJsonAddr(info.m_tAddr);
  out["ssrc"] = Json::Value(Json::UInt(info.m_dwSSRC));
  out["subtype"] = Json::Value(Json::Int(info.m_emSubType));
  out["audio_joinconf"] = RtcJsonBool(info.m_bAudioJoinConf);
}

bool RtcBodyAsTermInfo(const Json::Value& value, TRtcTermInfo& info) {
  if (value.isNull()) return true;
  // The object test has to stay first, because the label reader looks up a member of value.
  if (!value.isObject() || !BodyJsonLabelMember(value, info.m_tLabel)) return false;
  (void)RtcJsonGetText(value, "alias", info.m_achAlias);
  (void)RtcJsonGetText(value, "e164", info.m_achE164);
  const Json::Value* addr = RtcBodyObject(value, "addr");
  // The result is dropped on purpose of tolerance: an address that cannot be read does not reject
  // the terminal.
  if (addr != nullptr) (void)RtcJsonAsAddr(*addr, info.m_tAddr);
  (void)RtcJsonGetU32(value, "ssrc", info.m_dwSSRC);
  (void)RtcJsonGetS32(value, "subtype", info.m_emSubType);
  (void)RtcJsonGetBool(value, "audio_joinconf", info.m_bAudioJoinConf);
  return true;
}

void RtcBodyStreamDesc(const TRtcStreamDesc& desc, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["label"] = RtcJsonLabel(desc.m_tLabel);
  out["e164"] = RtcJsonText(desc.m_achE164);
  out["alias"] = RtcJsonText(desc.m_achAlias);
  out["streamid"] = RtcJsonText(desc.m_achStreamId);
  out["mediatype"] = RtcJsonEnum(static_cast<EmRtcMediaType>(desc.m_emMediaType));
  RtcBodyMediaCapSet(desc.m_tMediaCap, out["mediacap"]);
  out["index"] = Json::Value(Json::UInt(desc.m_byIndex));
  out["screenpos"] = RtcJsonEnum(static_cast<EmRtcScreenPos>(desc.m_emScreenPos));
}

bool RtcBodyAsStreamDesc(const Json::Value& value, TRtcStreamDesc& desc) {
  if (value.isNull()) return true;
  if (!value.isObject() || !BodyJsonLabelMember(value, desc.m_tLabel)) return false;
  (void)RtcJsonGetText(value, "e164", desc.m_achE164);
  (void)RtcJsonGetText(value, "alias", desc.m_achAlias);
  (void)RtcJsonGetText(value, "streamid", desc.m_achStreamId);
  EmRtcMediaType media{};
  RtcJsonGetEnum(value, "mediatype", media);
  desc.m_emMediaType = media;
  const Json::Value* cap = RtcBodyObject(value, "mediacap");
  // The set is decoded in place, and a refusal from it makes the whole description fail; fields
  // read up to here are then already changed.
  if (cap != nullptr && !RtcBodyAsMediaCapSet(*cap, desc.m_tMediaCap)) return false;
  (void)RtcJsonGetU8(value, "index", desc.m_byIndex);
  EmRtcScreenPos pos{};
  RtcJsonGetEnum(value, "screenpos", pos);
  desc.m_emScreenPos = pos;
  return true;
}

// The values come from the type's own defaults, so a change to those defaults shows up here as
// well.
TRtcStreamRids RtcFreshStreamRids() { return TRtcStreamRids{}; }

void RtcBodyStreamRids(const TRtcStreamRids& rids, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  // Empty id, index 0 and no rids are all left out, so a fresh record is written as an empty
  // object.
  if (rids.m_achStreamId[0] != '\0') out["streamid"] = RtcJsonText(rids.m_achStreamId);
  if (rids.m_byIndex != 0) out["index"] = Json::Value(Json::UInt(rids.m_byIndex));
  if (rids.m_byRidCount != 0) {
    Json::Value& list = out["rids"];
    list = Json::Value(Json::arrayValue);
    const int n = BodyJsonMin(rids.m_byRidCount, kRtcMaxRidNum);
    // Each rid is wrapped in an object of its own, so two rids give a list of two objects with one
    // "rid" member each.
    for (int i = 0; i < n; ++i) list.append(Json::Value(Json::objectValue))["rid"] = RtcRidToText(rids.m_atRid[i]);
  }
}

bool RtcBodyAsStreamRids(const Json::Value& value, TRtcStreamRids& rids) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  (void)RtcJsonGetText(value, "streamid", rids.m_achStreamId);
  (void)RtcJsonGetU8(value, "index", rids.m_byIndex);
  const Json::Value* list = RtcBodyArray(value, "rids");
  const int n = list == nullptr ? 0 : BodyJsonMin(static_cast<int>(list->size()), kRtcMaxRidNum);
  for (int i = 0; i < n; ++i) {
    const Json::Value& element = (*list)[i];
    if (!RtcBodyElement(element, "rids")) continue;
    const Json::Value* text = RtcJsonMember(element, "rid");
    // An element whose "rid" is missing or not a string keeps its slot but still counts in
    // m_byRidCount below, so later rids stay at their own index.
    if (text != nullptr && text->isString()) RtcRidFromText(text->asString(), rids.m_atRid[i]);
  }
  rids.m_byRidCount = static_cast<uint8_t>(n);
  return true;
}

void RtcBodyStreamSet(const TRtcStreamSet& set, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["transportid"] = RtcJsonText(set.m_achTransportId);
  out["bSlides"] = RtcJsonBool(set.m_bSlides);
  Json::Value& list = out["streaminfo"];
  list = Json::Value(Json::arrayValue);
  // The entries are a growable container, so no limit is applied here, in contrast to the fixed
  // arrays above.
  for (const TRtcStreamSetEntry& entry : set.m_vEntries) RtcBodyStreamRids(entry.m_tRids, list.append(Json::Value()));
}

bool RtcBodyAsStreamSet(const Json::Value& value, TRtcStreamSet& set) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  (void)RtcJsonGetText(value, "transportid", set.m_achTransportId);
  (void)RtcJsonGetBool(value, "bSlides", set.m_bSlides);
  const Json::Value* list = RtcBodyArray(value, "streaminfo");
  // Without a list the existing entries stay. With one, new entries go behind them: a set of 2
  // that reads a list of 3 ends with 5, so pass an empty set when only the received entries are
  // wanted.
  if (list == nullptr) return true;
  for (const Json::Value& element : *list) {
    // A new entry for each element keeps values of the previous one from leaking in. It is pushed
    // even when the element is unusable, which preserves the positions of the others.
    TRtcStreamSetEntry entry{};
    if (RtcBodyElement(element, "streaminfo") && !RtcBodyAsStreamRids(element, entry.m_tRids)) return false;
    set.m_vEntries.push_back(entry);
  }
  return true;
}

void RtcBodyMeetingType(const TRtcMeetingType& type, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["meeting_type"] = RtcJsonEnum(static_cast<EmRtcMeetingType>(type.m_emMeetingType));
}

bool RtcBodyAsMeetingType(const Json::Value& value, TRtcMeetingType& type) {
  if (value.isNull()) return true;
  if (!value.isObject()) return false;
  // The type always comes from this local, so an object without "meeting_type" does not keep the
  // earlier one.
  EmRtcMeetingType meeting{};
  RtcJsonGetEnum(value, "meeting_type", meeting);
  type.m_emMeetingType = meeting;
  return true;
}
