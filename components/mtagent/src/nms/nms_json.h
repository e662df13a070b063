#pragma once
// The JSON helpers every NMS builder and parser shares.
// - Writing: the styled text of the NMS (jsoncpp's styled writer: members in
//   ascending byte order of their keys, 3 spaces of indent, right margin 74,
//   one final newline), the "eventid" of a message, a fixed text field as a
//   string up to its first NUL, flags as 0 or 1.
// - Reading: the guarded read of a received text (nesting limit, never a
//   throw; the root must be an object) and typed member reads that never
//   throw either. A member present with another JSON type reads as missing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

// ---- writing ----

// A fixed text field as a string: its characters up to the first NUL, and
// never past the field.
template <size_t N>
[[nodiscard]] inline std::string_view NmsFieldView(const char (&field)[N]) {
  return std::string_view(field, ::strnlen(field, N));
}
template <size_t N>
[[nodiscard]] inline std::string NmsFieldText(const char (&field)[N]) {
  return std::string(NmsFieldView(field));
}

// A record flag as written: 1 when non-zero, else 0.
[[nodiscard]] constexpr uint32_t NmsFlag(uint32_t value) { return value != 0 ? 1u : 0u; }

// A new message object holding "eventid": the outbound name of event, an
// empty string when the number has no name.
[[nodiscard]] Json::Value NmsMessage(uint32_t event);

// The entries a builder writes of a list: its count, at most its capacity.
[[nodiscard]] constexpr size_t NmsCapped(size_t count, size_t capacity) { return count < capacity ? count : capacity; }

// Replaces out with the styled text of root.
void NmsWriteStyled(const Json::Value& root, std::string& out);

// ---- reading ----

// Reads a received text into root: true when it is JSON within the nesting
// limit and its top level is an object.
[[nodiscard]] bool NmsReadObject(std::string_view text, Json::Value& root);

// The member key of obj, or null when obj is not an object or lacks it.
[[nodiscard]] const Json::Value* NmsMember(const Json::Value& obj, std::string_view key);
// The member key of obj when it is an object; null otherwise (a member of
// another type reads as missing).
[[nodiscard]] const Json::Value* NmsObjectMember(const Json::Value& obj, std::string_view key);
// The member key of obj when it is an array; null otherwise.
[[nodiscard]] const Json::Value* NmsArrayMember(const Json::Value& obj, std::string_view key);

// Whether the member key of obj is a string.
[[nodiscard]] bool NmsHasString(const Json::Value& obj, std::string_view key);

// Copies the string value into a field of capacity bytes: at most
// capacity-1 bytes, always NUL-terminated. False (the field untouched) when
// value is not a string.
bool NmsCopyString(const Json::Value& value, char* field, size_t capacity);
// The same for the member key of obj.
bool NmsReadString(const Json::Value& obj, std::string_view key, char* field, size_t capacity);
template <size_t N>
bool NmsReadString(const Json::Value& obj, std::string_view key, char (&field)[N]) {
  return NmsReadString(obj, key, field, N);
}
// The string member key of obj as a whole text. False (out untouched) when
// it is missing or not a string.
bool NmsReadText(const Json::Value& obj, std::string_view key, std::string& out);

// Number members: a JSON number with an integral value in the range of the
// out type (so 7 and 7.0 read, 7.5, "7", true and null do not). False, with
// out untouched, otherwise.
bool NmsReadUInt32(const Json::Value& obj, std::string_view key, uint32_t& out);
bool NmsReadUInt16(const Json::Value& obj, std::string_view key, uint16_t& out);
bool NmsReadUInt8(const Json::Value& obj, std::string_view key, uint8_t& out);
bool NmsReadInt32(const Json::Value& obj, std::string_view key, int32_t& out);
// A JSON boolean as a flag: true 1, false 0. False, out untouched, for any
// other type.
bool NmsReadBoolFlag(const Json::Value& obj, std::string_view key, uint32_t& out);
