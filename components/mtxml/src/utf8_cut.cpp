// Texts cut to fixed-width fields at a UTF-8 character boundary.

#include "mtxml/utf8_cut.h"

#include <cstring>

size_t XmlUtf8CutLength(const char* text, size_t room) {
  const size_t length = ::strnlen(text, room + 1);
  if (length <= room) return length;
  // text[room] is the first byte that does not fit: when it continues a
  // character, step back to that character's lead byte (at most three
  // continuation bytes follow a lead byte).
  size_t cut = room;
  for (size_t back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return room;  // no lead byte near: not UTF-8
  if (cut < room && static_cast<unsigned char>(text[cut]) < 0xC0) return room;  // no lead byte: not UTF-8
  return cut;
}

void XmlUtf8CopyCut(const char* text, char* field, size_t width) {
  if (field == nullptr || width == 0) return;
  if (text == nullptr) {
    field[0] = '\0';
    return;
  }
  const size_t length = XmlUtf8CutLength(text, width - 1);
  std::memmove(field, text, length);
  field[length] = '\0';
}
