#pragma once
// Text helpers of the converters: fixed-width character arrays to and from
// the records' strings. Every array is terminated; nothing reads past an
// array's width, also when the caller left it unterminated.

#include <cstddef>
#include <cstdint>
#include <string>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace mt {
enum EmMtOpenMode : int;
}  // namespace mt

namespace apiconv {

// Plain copy: at most width-1 bytes (cut wherever, also inside a character),
// the rest of the array zero.
void CopyText(char* dst, size_t width, const std::string& src);
// Whole UTF-8 characters that fit in width-1 bytes, then a zero byte; the
// bytes behind it keep their content.
void CopyUtf8(char* dst, size_t width, const std::string& src);
// The array's bytes up to its terminating zero (at most width bytes).
void AssignText(std::string* dst, const char* src, size_t width);

// A value of a closed enumeration that the schema lacks does not reach its
// field (which then reads as its default): it stays in the record as an
// unknown varint of the field's number. True, and *value the last such
// varint, when the record holds one; otherwise *value is left alone.
bool LastUnknownVarint(const google::protobuf::Message& src, int number, uint64_t* value);

// The open mode sent for a meeting, template or conference: the member
// where it is a value of the enumeration, otherwise the open meeting.
mt::EmMtOpenMode OpenModeOrOpen(int32_t value);

}  // namespace apiconv
