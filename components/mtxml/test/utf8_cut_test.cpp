// Texts cut to fixed-width fields at a character boundary.

#include "mtxml/utf8_cut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Utf8CutTest, KeepsWholeCharactersOnly) {
  const struct {
    const char* name;
    std::string text;
    size_t width;  // the field, with its terminating 0
    std::string kept;
  } cases[] = {
      {"fits whole", "abc", 4, "abc"},
      {"ASCII cut at the room", "abcdef", 4, "abc"},
      {"a 3-byte character that does not fit", "ab\xE5\xBC\xA0", 4, "ab"},
      {"a 3-byte character that fits", "a\xE5\xBC\xA0z", 5, "a\xE5\xBC\xA0"},
      {"a 4-byte character that does not fit", "ab\xF0\x9F\x98\x80", 5, "ab"},
      {"4-byte characters are kept whole and go on", "\xF0\x9F\x98\x80xyz", 7, "\xF0\x9F\x98\x80xy"},
      {"bytes that are not UTF-8: cut at the room", "ab\x80\x80\x80\x80", 5, "ab\x80\x80"},
      {"an empty text", "", 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char field[16];
    std::memset(field, 'X', sizeof field);
    XmlUtf8CopyCut(c.text.c_str(), field, c.width);
    EXPECT_EQ(std::string(field), c.kept);
    EXPECT_EQ(XmlUtf8CutLength(c.text.c_str(), c.width - 1), c.kept.size());
  }
  char field[4] = {'X', 'X', 'X', 'X'};
  XmlUtf8CopyCut(nullptr, field);
  EXPECT_EQ(field[0], '\0');
}

}  // namespace
