// Texts cut to the fixed-width fields of the components' files: never in
// the middle of a UTF-8 character, so that a cut name still reads as text
// (and still has its pinyin) when it is loaded again.
#pragma once

#include <cstddef>

// The number of bytes of text to keep in a field of `room` bytes (without
// its terminating 0): all of a shorter text, else the longest prefix that
// does not end inside a UTF-8 character (a lead byte followed by fewer
// continuation bytes than it announces). Bytes that are not UTF-8 are cut
// where the room ends.
size_t XmlUtf8CutLength(const char* text, size_t room);

// Copies text into a field of `width` bytes, cut as above and always
// terminated; a null text gives an empty field.
void XmlUtf8CopyCut(const char* text, char* field, size_t width);
template <size_t N>
void XmlUtf8CopyCut(const char* text, char (&field)[N]) {
  XmlUtf8CopyCut(text, field, N);
}
