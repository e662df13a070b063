#pragma once
// The JSON side of the wire envelope (jsoncpp): the header keys, building a
// whole message, parsing a received one safely, and the conversion rules
// between record fields and JSON values that every body follows.
//
// Reading never throws and never trusts a JSON type: a member that is
// missing or of another type leaves the field as it was (the receiving
// layers zero or default the record first); one of another type is named in
// a warning line while a body is parsed (RtcJsonTypeWarnings). Use only these readers on
// received values; jsoncpp's own accessors throw on a wrong type.

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "jsonread/json_read.h"
#include "rtcadapter/rtcwire.h"
#include "wire_enum.h"

// Largest message the adapter reads or writes (bytes).
inline constexpr size_t kRtcMaxMsgLen = 1024 * 1024;
// Deepest nesting accepted in a received text.
inline constexpr int kRtcMaxJsonDepth = kJsonReadStackLimit;

// ---------------------------------------------------------------- envelope

// Writes the header keys into the top-level object (branch, tsxver and cseq
// only when set).
void RtcEncodeHeader(const TMsgHeader& header, Json::Value& root);

// Builds one message: header, then the body written by encodeData into the
// member "data" (left null when it writes nothing); the out text is the
// compact form (keys in byte order, no blanks) followed by "\n".
void RtcBuildMessage(const TMsgHeader& header, const std::function<void(Json::Value& data)>& encodeData,
                     std::string& out);
// Compact form of any value, followed by "\n".
std::string RtcWriteCompact(const Json::Value& root);
// A message without a body ("data":null), the same text as RtcBuildMessage
// with no encodeData; written straight from the header when its texts need
// no escaping (printable ASCII other than '"' and '\\'), which is the case
// of every keep-alive.
void RtcBuildEmptyMessage(const TMsgHeader& header, std::string& out);

// Parses a received text for its body. True when the text is at most
// kRtcMaxMsgLen bytes, parses (comments allowed, nesting within
// kRtcMaxJsonDepth), its root is an object and its "data" is an object or
// null (missing counts as null); then *data is that member. Otherwise false,
// with one error line naming the reason (never the text itself).
bool RtcParseMessage(const char* text, size_t length, Json::Value& root, const Json::Value** data);

// The same for a standalone value (no envelope rules): true when it parses.
bool RtcParseJson(const char* text, size_t length, Json::Value& root);

// ---------------------------------------------------------------- members

// The member key of obj when obj is an object that has it; else null.
const Json::Value* RtcJsonMember(const Json::Value& obj, const char* key);
// The same, only when the member is an object (resp. an array).
const Json::Value* RtcJsonObject(const Json::Value& obj, const char* key);
const Json::Value* RtcJsonArray(const Json::Value& obj, const char* key);

// Members that are there (not null) but of another JSON type than their
// field's kind (a text where a number belongs, a number for a boolean, a
// text where an object or a list belongs, ...) keep their field's value and
// go on; while a collector lives on the calling thread (a body parse), each
// is named in one warning line of the adapter log (level LOG_INFO, "WARN").
// Numbers out of a field's range follow the readers' own rules below and are
// not noted.
class RtcJsonTypeWarnings {
 public:
  RtcJsonTypeWarnings();
  ~RtcJsonTypeWarnings();
  RtcJsonTypeWarnings(const RtcJsonTypeWarnings&) = delete;
  RtcJsonTypeWarnings& operator=(const RtcJsonTypeWarnings&) = delete;
  // Notes key, which is not `kind` ("a number", "an object", ...), with the
  // collector of this thread, if any.
  static void Note(const char* key, const char* kind);

 private:
  RtcJsonTypeWarnings* outer_;
};

// Readers by field kind: true when the member was there with a usable value.
//   u8/u16: a non-negative integer in the signed 32-bit range, truncated.
//   u32: an integer in the unsigned 32-bit range.
//   s32: an integer in the signed 32-bit range.
//   bool32: JSON true/false as 1/0.
//   text: a JSON string, cut to size - 1 characters and NUL-terminated.
// An integral number written with a fraction (5.0) counts as an integer.
bool RtcJsonGetU8(const Json::Value& obj, const char* key, uint8_t& out);
bool RtcJsonGetU16(const Json::Value& obj, const char* key, uint16_t& out);
bool RtcJsonGetU32(const Json::Value& obj, const char* key, uint32_t& out);
bool RtcJsonGetS32(const Json::Value& obj, const char* key, int32_t& out);
bool RtcJsonGetBool(const Json::Value& obj, const char* key, int32_t& out);
bool RtcJsonGetText(const Json::Value& obj, const char* key, char* out, size_t size);
template <size_t N>
bool RtcJsonGetText(const Json::Value& obj, const char* key, char (&out)[N]) {
  return RtcJsonGetText(obj, key, out, N);
}
bool RtcJsonGetString(const Json::Value& obj, const char* key, std::string& out);

// The same rules applied to a value itself (array elements).
bool RtcJsonAsU16(const Json::Value& v, uint16_t& out);
bool RtcJsonAsU32(const Json::Value& v, uint32_t& out);
bool RtcJsonAsS32(const Json::Value& v, int32_t& out);
bool RtcJsonAsText(const Json::Value& v, char* out, size_t size);

// An enumeration member: read as text ("" when missing or not a string), then
// looked up; so a missing member gives the table's default.
template <class E>
void RtcJsonGetEnum(const Json::Value& obj, const char* key, E& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  if (v != nullptr && !v->isNull() && !v->isString()) RtcJsonTypeWarnings::Note(key, "a text");
  out = RtcTextToEnum<E>(v != nullptr && v->isString() ? std::string_view(v->asCString()) : std::string_view());
}
template <class E>
Json::Value RtcJsonEnum(E value) {
  return Json::Value(RtcEnumToText(value));
}

// Writers.
Json::Value RtcJsonText(const char* text, size_t size);  // up to the first NUL within size
template <size_t N>
Json::Value RtcJsonText(const char (&text)[N]) {
  return RtcJsonText(text, N);
}
inline Json::Value RtcJsonBool(int32_t value) { return Json::Value(value != 0); }

// Number of elements of the array member key, capped at capacity (0 when
// missing or not an array).
uint32_t RtcJsonArrayCount(const Json::Value& obj, const char* key, uint32_t capacity);

// ---------------------------------------------------------------- shared sub-records

// {"ip": text, "port": unsigned}; ip "" for a family other than 1 and 5.
Json::Value RtcJsonAddr(const tagPFC_IPADDR& addr);
// Reads an address object: an ip with ':' is IPv6 (family 5), else IPv4
// (family 1); the port as unsigned 16 bits. False when value is not an object.
bool RtcJsonAsAddr(const Json::Value& value, tagPFC_IPADDR& addr);
bool RtcJsonGetAddr(const Json::Value& obj, const char* key, tagPFC_IPADDR& addr);

// {"name": text} (elements of "regname"); read back up to 128 characters.
Json::Value RtcJsonNameObject(const char* name, size_t size);
bool RtcJsonAsNameObject(const Json::Value& value, char* out, size_t size);

Json::Value RtcJsonVendor(const TRtcVendorData& vendor);
bool RtcJsonAsVendor(const Json::Value& value, TRtcVendorData& vendor);
Json::Value RtcJsonLabel(const TRtcLabel& label);
Json::Value RtcJsonCustomItem(const TRtcCustomItem& item);
bool RtcJsonAsCustomItem(const Json::Value& value, TRtcCustomItem& item);

// One-text body {"str": text} (auto_ack).
Json::Value RtcJsonStrBody(const std::string& text);
