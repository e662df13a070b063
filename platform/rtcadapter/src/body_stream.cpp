// Conference bodies of transports requests, terminal numbers, list requests,
// stream lists, subscriptions, the chair answer, the conference password, the
// meeting type and the label-only messages; and the text form of a simulcast
// rid.

#include <cstdio>
#include <cstring>

#include "body_codec.h"
#include "body_json.h"

namespace {

// Clamps the counts of this file in both directions: record counts before an array is read, list
// sizes before it is written.
int BodyStreamMin(int a, int b) { return a < b ? a : b; }

// ---- subscribe ------------------------------------------------------------

void BodyStreamSubStream(const TRtcSubStream& s, Json::Value& out) {
  // The element arrives as null from append and is made an object before members are added.
  out = Json::Value(Json::objectValue);
  out["streamid"] = RtcJsonText(s.m_achStreamId);
  // The key is left out when there are no layers. BodyStreamAsSubStream turns a missing list into
  // a count of 0, so both forms mean the same to the reader.
  if (s.m_byLayerNum != 0) {
    Json::Value& list = out["layeredcap"];
    list = Json::Value(Json::arrayValue);
    // A layer count beyond the array is cut here, which keeps m_atLayer[i] inside its bounds.
    const int n = BodyStreamMin(s.m_byLayerNum, kRtcMaxLayerNum);
    for (int i = 0; i < n; ++i) RtcBodyVideoCap(s.m_atLayer[i], list.append(Json::Value()));
  }
  out["priority"] = RtcJsonEnum(static_cast<EmRtcStreamPriority>(s.m_emPriority));
  out["pttype"] = Json::Value(PayloadType2Name(s.m_emPayloadType));
}

bool BodyStreamAsSubStream(const Json::Value& value, TRtcSubStream& s) {
  (void)RtcJsonGetText(value, "streamid", s.m_achStreamId);
  const Json::Value* list = RtcBodyArray(value, "layeredcap");
  // Surplus layers from the peer are ignored and not treated as an error; the loop writes at most
  // kRtcMaxLayerNum slots.
  const int n = list == nullptr ? 0 : BodyStreamMin(static_cast<int>(list->size()), kRtcMaxLayerNum);
  for (int i = 0; i < n; ++i) {
    // Two outcomes differ here: an entry refused by RtcBodyElement leaves its slot untouched and
    // goes on, whereas a capability that does not decode fails the stream. In the second case
    // m_byLayerNum has not been updated yet.
    if (RtcBodyElement((*list)[i], "layeredcap") && !RtcBodyAsVideoCap((*list)[i], s.m_atLayer[i])) return false;
  }
  // The count is stored in eight bits, so kRtcMaxLayerNum must stay at or below 255.
  s.m_byLayerNum = static_cast<uint8_t>(n);
  EmRtcStreamPriority priority{};
  RtcJsonGetEnum(value, "priority", priority);
  s.m_emPriority = priority;
  const Json::Value* pt = RtcJsonMember(value, "pttype");
  // The type is tested before asCString, which accepts no number or object. A missing or wrongly
  // typed name is looked up as empty text, so the field is assigned in every case.
  s.m_emPayloadType = Name2PayloadType(pt != nullptr && pt->isString() ? pt->asCString() : "");
  return true;
}

void BodyStreamEncodeSubscribe(const TRtcSubscribe& sub, Json::Value& data) {
  data["transportid"] = RtcJsonText(sub.m_achTransportId);
  // A zero type is not written at all. The decoder starts its local at zero, so the absent key
  // reads back as the same value.
  if (sub.m_emSubType != 0) data["subtype"] = RtcJsonEnum(static_cast<EmRtcSubscribeType>(sub.m_emSubType));
  Json::Value& list = data["streaminfo"];
  list = Json::Value(Json::arrayValue);
  // The count may exceed the array in a record filled by the caller; only the first
  // kRtcMaxSubStreamNum streams are sent.
  const int n = BodyStreamMin(sub.m_wStreamNum, kRtcMaxSubStreamNum);
  for (int i = 0; i < n; ++i) BodyStreamSubStream(sub.m_atStream[i], list.append(Json::Value()));
  data["issupportaudiortx"] = RtcJsonBool(sub.m_bSupportAudioRtx);
}

bool BodyStreamDecodeSubscribe(const Json::Value& data, TRtcSubscribe& sub) {
  // Without data the subscription is left as it was, including its stream count.
  if (data.isNull()) return true;
  (void)RtcJsonGetText(data, "transportid", sub.m_achTransportId);
  EmRtcSubscribeType type{};
  RtcJsonGetEnum(data, "subtype", type);
  sub.m_emSubType = type;
  const Json::Value* list = RtcBodyArray(data, "streaminfo");
  // For a limit of 4 and a list of 6, n is 4: streams 0 to 3 are decoded and m_wStreamNum becomes
  // 4.
  const int n = list == nullptr ? 0 : BodyStreamMin(static_cast<int>(list->size()), kRtcMaxSubStreamNum);
  for (int i = 0; i < n; ++i) {
    // One malformed stream rejects the whole subscription. Slots before it are already filled
    // while m_wStreamNum still has its old value, so the record is not usable after a false.
    if (RtcBodyElement((*list)[i], "streaminfo") && !BodyStreamAsSubStream((*list)[i], sub.m_atStream[i])) return false;
  }
  sub.m_wStreamNum = static_cast<uint16_t>(n);
  (void)RtcJsonGetBool(data, "issupportaudiortx", sub.m_bSupportAudioRtx);
  return true;
}

// ---- stream lists -----------------------------------------------------------

void BodyStreamEncodeDescList(const TRtcStreamDescList& l, Json::Value& data) {
  data["bEnd"] = RtcJsonBool(l.m_bEnd);
  data["status"] = RtcJsonEnum(static_cast<EmRtcMemberStatus>(l.m_emStatus));
  Json::Value& list = data["streaminfo"];
  list = Json::Value(Json::arrayValue);
  // Descriptions beyond kRtcMaxStreamDescNum are not sent. A sender with more streams has to
  // spread them over several messages.
  const int n = BodyStreamMin(l.m_wStreamNum, kRtcMaxStreamDescNum);
  for (int i = 0; i < n; ++i) RtcBodyStreamDesc(l.m_atStream[i], list.append(Json::Value()));
}

bool BodyStreamDecodeDescList(const Json::Value& data, TRtcStreamDescList& l) {
  if (data.isNull()) return true;
  (void)RtcJsonGetBool(data, "bEnd", l.m_bEnd);
  // Typed local for RtcJsonGetEnum, starting at zero; the record's field takes the result
  // afterwards.
  EmRtcMemberStatus status{};
  RtcJsonGetEnum(data, "status", status);
  l.m_emStatus = status;
  const Json::Value* list = RtcBodyArray(data, "streaminfo");
  const int n = list == nullptr ? 0 : BodyStreamMin(static_cast<int>(list->size()), kRtcMaxStreamDescNum);
  for (int i = 0; i < n; ++i) {
    // Same rule as for subscriptions: a refused element keeps its slot, a description that fails
    // to decode ends the parse before the count is stored.
    if (RtcBodyElement((*list)[i], "streaminfo") && !RtcBodyAsStreamDesc((*list)[i], l.m_atStream[i])) return false;
  }
  l.m_wStreamNum = static_cast<uint16_t>(n);
  return true;
}

// An object body of scalar members only: a null "data" leaves the record.
template <class R, class F>
bool BodyStreamScalars(const Json::Value& data, R& rec, F&& read) {
  // read returns nothing and the result is always true, so a body read this way cannot be rejected
  // for a missing or odd member; the record simply keeps its earlier value there.
  if (!data.isNull()) read(data, rec);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- messages

void RtcBuildBody(const TRtcFingerprint& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { RtcBodyFingerprint(body, data["fingerprint"]); }, out);
}
bool RtcParseBody(std::string_view text, TRtcFingerprint& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcFingerprint& rec) {
    const Json::Value* fp = RtcBodyObject(data, "fingerprint");
    // rec is the fingerprint itself, although it travels one level down under its own key. A body
    // without that key is accepted and leaves rec alone.
    return fp == nullptr || RtcBodyAsFingerprint(*fp, rec);
  });
}

void RtcBuildBody(const TRtcTermNumber& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        // The explicit unsigned type picks one Json::Value constructor, and for the 32-bit ssrc it
        // also keeps values above 2147483647 positive.
        data["mcu"] = Json::Value(Json::UInt(body.m_wMcu));
        data["mt"] = Json::Value(Json::UInt(body.m_wMt));
        data["ssrc"] = Json::Value(Json::UInt(body.m_dwSsrc));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcTermNumber& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcTermNumber& rec) {
    // The inner lambda takes the record as its argument and captures nothing, so it works on the
    // object RtcBodyParse passes in and not on the outer body.
    return BodyStreamScalars(data, rec, [](const Json::Value& d, TRtcTermNumber& r) {
      (void)RtcJsonGetU16(d, "mcu", r.m_wMcu);
      (void)RtcJsonGetU16(d, "mt", r.m_wMt);
      (void)RtcJsonGetU32(d, "ssrc", r.m_dwSsrc);
    });
  });
}

void RtcBuildBody(const TRtcListReq& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["list_num"] = Json::Value(Json::UInt(body.m_wListNum)); },
                  out);
}
bool RtcParseBody(std::string_view text, TRtcListReq& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcListReq& rec) {
    return BodyStreamScalars(data, rec,
                             [](const Json::Value& d, TRtcListReq& r) { (void)RtcJsonGetU16(d, "list_num", r.m_wListNum); });
  });
}

void RtcBuildBody(const TRtcStreamDescList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyStreamEncodeDescList(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcStreamDescList& body) {
  return RtcBodyParse(text, body, BodyStreamDecodeDescList);
}

void RtcBuildBody(const TRtcSubscribe& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyStreamEncodeSubscribe(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcSubscribe& body) {
  return RtcBodyParse(text, body, BodyStreamDecodeSubscribe);
}

void RtcBuildBody(const TRtcSubscribeError& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["transportid"] = RtcJsonText(body.m_achTransportId);
        data["streamid"] = RtcJsonText(body.m_achStreamId);
        data["reason"] = RtcJsonEnum(static_cast<EmRtcTransportError>(body.m_emReason));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcSubscribeError& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcSubscribeError& rec) {
    return BodyStreamScalars(data, rec, [](const Json::Value& d, TRtcSubscribeError& r) {
      (void)RtcJsonGetText(d, "transportid", r.m_achTransportId);
      (void)RtcJsonGetText(d, "streamid", r.m_achStreamId);
      // Decoded through a typed local, since the record's field is cast from and to the enum.
      EmRtcTransportError reason{};
      RtcJsonGetEnum(d, "reason", reason);
      r.m_emReason = reason;
    });
  });
}

void RtcBuildBody(const TRtcTermInfo& body, const TMsgHeader& header, std::string& out) {
  // The terminal's members go directly into data with no enclosing key, which is why
  // RtcBodyAsTermInfo can serve as the whole-body decoder.
  RtcBuildMessage(header, [&](Json::Value& data) { RtcBodyTermInfo(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTermInfo& body) {
  return RtcBodyParse(text, body, RtcBodyAsTermInfo);
}

void RtcBuildBody(const TRtcConfPassword& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["confpwd"] = RtcJsonText(body.m_achConfPwd); }, out);
}
bool RtcParseBody(std::string_view text, TRtcConfPassword& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcConfPassword& rec) {
    return BodyStreamScalars(
        data, rec, [](const Json::Value& d, TRtcConfPassword& r) { (void)RtcJsonGetText(d, "confpwd", r.m_achConfPwd); });
  });
}

void RtcBuildBody(const TRtcMeetingType& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { RtcBodyMeetingType(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcMeetingType& body) {
  return RtcBodyParse(text, body, RtcBodyAsMeetingType);
}

void RtcBuildBody(const TRtcLabel& body, const TMsgHeader& header, std::string& out) {
  // data is replaced as a whole: the label is the body and not a member of it. RtcBodyAsLabel
  // reads it back from the same place.
  RtcBuildMessage(header, [&](Json::Value& data) { data = RtcJsonLabel(body); }, out);
}
bool RtcParseBody(std::string_view text, TRtcLabel& body) { return RtcBodyParse(text, body, RtcBodyAsLabel); }

// ---------------------------------------------------------------- rid text

std::string RtcRidToText(const TRtcRidItem& rid) {
  // Builds "name direction parameters". For the name h, receive only, payload 96, a resolution of
  // 1280x720, 30 fps and a rate of 2000 the result is "h recv
  // pt=96;max-width=1280;max-height=720;max-fps=30;max-br=2000". strnlen bounds the read, so a
  // name that fills its array without a terminator is still handled.
  std::string text(rid.m_achRid, strnlen(rid.m_achRid, sizeof rid.m_achRid));
  // The spaces around the word are part of the format: RtcRidFromText cuts the name at the first
  // one and the direction at the second. Any direction other than receive only is written as send.
  text += rid.m_emDirection == emRtcDirRecvOnly ? " recv " : " send ";
  char part[64];
  // The payload number counts only when positive as a signed byte.
  const int payload = static_cast<int8_t>(rid.m_byPayloadType);
  // 96 passes and is written as pt=96, while 200 becomes -56 as a signed byte and is left out.
  if (payload > 0) {
    std::snprintf(part, sizeof part, "pt=%d;", static_cast<int>(rid.m_byPayloadType));
    text += part;
  }
  if (rid.m_emResolution != 0) {
    // Both start at zero because the result of Res2WxH is not looked at; a resolution it does not
    // fill in is printed as 0 by 0.
    uint16_t width = 0;
    uint16_t height = 0;
    (void)Res2WxH(rid.m_emResolution, width, height);
    // The longest text, with 65535 twice, has 32 characters and fits into part.
    std::snprintf(part, sizeof part, "max-width=%d;max-height=%d", width, height);
    text += part;
  }
  // From here on the separator stands in front of the parameter, because the size part above ends
  // without one.
  if (rid.m_nMaxFps != 0) {
    std::snprintf(part, sizeof part, ";max-fps=%d", rid.m_nMaxFps);
    text += part;
  }
  if (rid.m_nMaxBr != 0) {
    std::snprintf(part, sizeof part, ";max-br=%d", rid.m_nMaxBr);
    text += part;
  }
  // Unlike the two limits above, which are skipped only at zero, a negative profile is skipped as
  // well.
  if (rid.m_nProfile > 0) {
    std::snprintf(part, sizeof part, ";profile=%d", rid.m_nProfile);
    text += part;
  }
  return text;
}

namespace {

// The decimal number right after the first occurrence of key at or after
// from; false when the key is absent. Digits stop at the first other
// character; a value beyond the 32-bit range saturates.
bool BodyStreamRidNumber(std::string_view text, std::string_view key, size_t from, int32_t& value, size_t* end) {
  const size_t at = text.find(key, from);
  if (at == std::string_view::npos) return false;
  // Scanning starts behind the key, so a key followed by no digit is still found and yields 0.
  size_t i = at + key.size();
  int64_t n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    n = n * 10 + (text[i] - '0');
    // Clamping in each round keeps n small enough that the next multiplication by ten cannot
    // overflow 64 bits. An input of 99999999999 ends as 2147483647.
    if (n > INT32_MAX) n = INT32_MAX;
    ++i;
  }
  value = static_cast<int32_t>(n);
  // Gives the position after the last digit, from which the caller can search for a key that must
  // follow.
  if (end != nullptr) *end = i;
  return true;
}

}  // namespace

void RtcRidFromText(std::string_view text, TRtcRidItem& rid) {
  // Empty text changes nothing; other text changes only the fields whose parts it contains, so the
  // caller decides the defaults.
  if (text.empty()) return;
  const size_t space = text.find(' ');
  // Without a space there is neither name nor direction, and both fields stay as they are; the
  // numeric keys below are searched all the same.
  if (space != std::string_view::npos) {
    const std::string_view name = text.substr(0, space);
    // One byte is reserved for the terminator: with an array of 16 at most 15 characters of the
    // name are taken.
    const size_t len = name.size() < sizeof rid.m_achRid - 1 ? name.size() : sizeof rid.m_achRid - 1;
    std::memcpy(rid.m_achRid, name.data(), len);
    // Clears the whole tail, which terminates the name and removes the rest of a longer one stored
    // earlier.
    std::memset(rid.m_achRid + len, 0, sizeof rid.m_achRid - len);
    std::string_view second = text.substr(space + 1);
    const size_t next = second.find(' ');
    // When nothing follows the direction there is no second space, and the remaining text is the
    // direction.
    if (next != std::string_view::npos) second = second.substr(0, next);
    rid.m_emDirection = RtcTextToEnum<EmRtcDirection>(second);
  }
  int32_t value = 0;
  // Each search starts at the beginning of the text, so the order of these parameters does not
  // matter.
  if (BodyStreamRidNumber(text, "pt=", 0, value, nullptr)) rid.m_byPayloadType = static_cast<uint8_t>(value);
  if (BodyStreamRidNumber(text, "max-fps=", 0, value, nullptr)) rid.m_nMaxFps = value;
  if (BodyStreamRidNumber(text, "max-br=", 0, value, nullptr)) rid.m_nMaxBr = value;
  if (BodyStreamRidNumber(text, "profile=", 0, value, nullptr)) rid.m_nProfile = value;
  int32_t width = 0;
  int32_t height = 0;
  size_t end = 0;
  // The height is searched behind the width only, so it has to follow it, as RtcRidToText writes
  // it. If one of the two is missing, the resolution is not touched.
  if (BodyStreamRidNumber(text, "max-width=", 0, width, &end) &&
      BodyStreamRidNumber(text, "max-height=", end, height, nullptr)) {
    int32_t resolution = 0;
    // The check comes before the narrowing casts; 65536 would otherwise wrap to 0 and be looked up
    // as a different size. Out of range sizes store resolution 0.
    if (width <= 0xFFFF && height <= 0xFFFF)
      (void)WxH2Res(static_cast<uint16_t>(width), static_cast<uint16_t>(height), resolution);
    rid.m_emResolution = resolution;
  }
}
