#pragma once
// Text helpers of the converters: fixed-width character arrays to and from
// the records' strings. Every array is terminated; nothing reads past an
// array's width, also when the caller left it unterminated.

#include <cstddef>
#include <string>

namespace apiconv {

// Plain copy: at most width-1 bytes (cut wherever, also inside a character),
// the rest of the array zero.
void CopyText(char* dst, size_t width, const std::string& src);
// Whole UTF-8 characters that fit in width-1 bytes, then a zero byte; the
// bytes behind it keep their content.
void CopyUtf8(char* dst, size_t width, const std::string& src);
// The array's bytes up to its terminating zero (at most width bytes).
void AssignText(std::string* dst, const char* src, size_t width);

}  // namespace apiconv
