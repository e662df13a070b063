#pragma once
// JSON forms of the body sub-records that several bodies share (capability
// sets, terminal and stream descriptions, stream extras, fingerprint), and
// the one parse path every body decoder goes through.
//
// Decoders ("RtcBodyAs...") read a value into a record by the conversion
// rules of the wire (src/wire_json.h): a member of another JSON type, scalar,
// object, list or list element alike, counts as absent (its field keeps its
// value) and is named in a warning line. They return false only when the
// value they are given is not an object (the caller then drops the whole
// message); a null counts as absent.

#include <json/value.h>

#include <string_view>
#include <utility>

#include "rtc_log.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"
#include "wire_json.h"

// ---- nested members -----------------------------------------------------------
// The member when it is an object (array); nullptr when it is absent, null or
// of another JSON type (then named in a warning line).
[[nodiscard]] const Json::Value* RtcBodyObject(const Json::Value& obj, const char* key);
[[nodiscard]] const Json::Value* RtcBodyArray(const Json::Value& obj, const char* key);
// An element of a list of records: true when it is usable, an object;
// otherwise its record keeps its fresh value (an element of another JSON type
// is named in a warning line, a null is not).
[[nodiscard]] bool RtcBodyElement(const Json::Value& element, const char* key);

// ---- capabilities ---------------------------------------------------------------
void RtcBodyVideoCap(const TRtcVideoCap& cap, Json::Value& out);
[[nodiscard]] bool RtcBodyAsVideoCap(const Json::Value& value, TRtcVideoCap& cap);
// Writes "audio", "video", "dualvideo" into out (left null when none applies).
void RtcBodyMediaCapSet(const TRtcMediaCapSet& set, Json::Value& out);
[[nodiscard]] bool RtcBodyAsMediaCapSet(const Json::Value& value, TRtcMediaCapSet& set);

// ---- conference sub-records -------------------------------------------------------
void RtcBodyFingerprint(const TRtcFingerprint& fp, Json::Value& out);  // {"hash", "alg"}
[[nodiscard]] bool RtcBodyAsFingerprint(const Json::Value& value, TRtcFingerprint& fp);
void RtcBodyTermInfo(const TRtcTermInfo& info, Json::Value& out);
[[nodiscard]] bool RtcBodyAsTermInfo(const Json::Value& value, TRtcTermInfo& info);
void RtcBodyStreamDesc(const TRtcStreamDesc& desc, Json::Value& out);
[[nodiscard]] bool RtcBodyAsStreamDesc(const Json::Value& value, TRtcStreamDesc& desc);
void RtcBodyStreamRids(const TRtcStreamRids& rids, Json::Value& out);
[[nodiscard]] bool RtcBodyAsStreamRids(const Json::Value& value, TRtcStreamRids& rids);
// {"transportid", "bSlides", "streaminfo"}; reading appends to the entries.
void RtcBodyStreamSet(const TRtcStreamSet& set, Json::Value& out);
[[nodiscard]] bool RtcBodyAsStreamSet(const Json::Value& value, TRtcStreamSet& set);
void RtcBodyMeetingType(const TRtcMeetingType& type, Json::Value& out);  // {"meeting_type"}
[[nodiscard]] bool RtcBodyAsMeetingType(const Json::Value& value, TRtcMeetingType& type);
// {"mcu", "mt"}; a null value leaves the label as it is.
[[nodiscard]] bool RtcBodyAsLabel(const Json::Value& value, TRtcLabel& label);

// A fresh stream extra: zero, every rid with payload type 255.
TRtcStreamRids RtcFreshStreamRids();

// ---- the parse path -----------------------------------------------------------------
// Parses text and decodes its "data" into a copy of body; only a fully decoded
// copy replaces body. decode(const Json::Value& data, R& rec) -> bool.
template <class R, class F>
[[nodiscard]] bool RtcBodyParse(std::string_view text, R& body, F&& decode) {
  Json::Value root;
  const Json::Value* data = nullptr;
  if (!RtcParseMessage(text.data(), text.size(), root, &data) || data == nullptr) return false;
  R copy = body;
  RtcJsonTypeWarnings warnings;  // each mistyped member: one warning line
  if (!decode(*data, copy)) {
    RtcLog(LOG_EXP, "[RtcParseBody] malformed body, message dropped\n");
    return false;
  }
  body = std::move(copy);
  return true;
}
