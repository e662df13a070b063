#pragma once
// The meeting models' texts: log lines, and the API's fixed character fields
// as the meeting-list code reads and writes them.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "orb/apirecords.h"

namespace orb::meetingtext {

// A printf-style text (log lines and the texts shown), of any length.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The field's text up to its terminating zero, at most the field's width
// less one byte.
using apirecords::fieldText;

// Copies at most min(limit, N - 1) bytes of text into the field, cut at a
// character boundary of UTF-8, and zeroes the rest.
template <size_t N>
void setField(char (&field)[N], std::string_view text, size_t limit = N - 1) {
  apirecords::copyField(field, text, limit);
}

}  // namespace orb::meetingtext
