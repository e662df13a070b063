// The shared JSON helpers of the NMS codecs: typed member reads (a member of
// another type reads as missing and leaves the output), string copies into
// fixed fields (cut, always terminated), fixed fields written up to their
// first NUL and never past their end, flags, the guarded object read and
// the styled layout near the right margin.

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "nms/nms_json.h"
#include "nms_test_util.h"

namespace nms_json_test {

// {"v": <json>} read by the guarded reader.
Json::Value Holder(const std::string& json) { return nmstest::ReadObject("{\"v\":" + json + "}"); }

TEST(NmsJsonRead, NumbersByRange) {
  struct Row {
    const char* json;
    bool u32, u16, u8, i32;
    int64_t value;  // when read
  };
  const Row rows[] = {
      {"0", true, true, true, true, 0},
      {"7", true, true, true, true, 7},
      {"7.0", true, true, true, true, 7},
      {"1e3", true, true, false, true, 1000},
      {"255", true, true, true, true, 255},
      {"256", true, true, false, true, 256},
      {"65535", true, true, false, true, 65535},
      {"65536", true, false, false, true, 65536},
      {"2147483647", true, false, false, true, 2147483647},
      {"2147483648", true, false, false, false, 2147483648},
      {"4294967295", true, false, false, false, 4294967295},
      {"4294967296", false, false, false, false, 0},
      {"18446744073709551615", false, false, false, false, 0},
      {"-1", false, false, false, true, -1},
      {"-2147483648", false, false, false, true, -2147483648LL},
      {"-2147483649", false, false, false, false, 0},
      {"7.5", false, false, false, false, 0},
      {"\"7\"", false, false, false, false, 0},
      {"true", false, false, false, false, 0},
      {"null", false, false, false, false, 0},
      {"[7]", false, false, false, false, 0},
      {"{\"v\":7}", false, false, false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const Json::Value root = Holder(row.json);
    uint32_t u32 = 99;
    uint16_t u16 = 99;
    uint8_t u8 = 99;
    int32_t i32 = 99;
    EXPECT_EQ(NmsReadUInt32(root, "v", u32), row.u32);
    EXPECT_EQ(NmsReadUInt16(root, "v", u16), row.u16);
    EXPECT_EQ(NmsReadUInt8(root, "v", u8), row.u8);
    EXPECT_EQ(NmsReadInt32(root, "v", i32), row.i32);
    EXPECT_EQ(u32, row.u32 ? static_cast<uint32_t>(row.value) : 99u);
    EXPECT_EQ(u16, row.u16 ? static_cast<uint16_t>(row.value) : 99u);
    EXPECT_EQ(u8, row.u8 ? static_cast<uint8_t>(row.value) : 99u);
    EXPECT_EQ(i32, row.i32 ? static_cast<int32_t>(row.value) : 99);
    // A missing member, or any member of a value that is no object, reads
    // as nothing.
    EXPECT_FALSE(NmsReadUInt32(root, "w", u32));
    EXPECT_FALSE(NmsReadUInt32(Json::Value(7), "v", u32));
    EXPECT_FALSE(NmsReadUInt32(Json::Value(Json::arrayValue), "v", u32));
  }
}

TEST(NmsJsonRead, BooleanFlagsAndTypedMembers) {
  const Json::Value root = Holder(R"({"t":true,"f":false,"n":1,"s":"x","o":{},"a":[]})")["v"];
  uint32_t flag = 9;
  EXPECT_TRUE(NmsReadBoolFlag(root, "t", flag));
  EXPECT_EQ(flag, 1u);
  EXPECT_TRUE(NmsReadBoolFlag(root, "f", flag));
  EXPECT_EQ(flag, 0u);
  flag = 9;
  EXPECT_FALSE(NmsReadBoolFlag(root, "n", flag));
  EXPECT_FALSE(NmsReadBoolFlag(root, "s", flag));
  EXPECT_EQ(flag, 9u);

  EXPECT_NE(NmsObjectMember(root, "o"), nullptr);
  EXPECT_EQ(NmsObjectMember(root, "a"), nullptr);
  EXPECT_EQ(NmsObjectMember(root, "s"), nullptr);
  EXPECT_NE(NmsArrayMember(root, "a"), nullptr);
  EXPECT_EQ(NmsArrayMember(root, "o"), nullptr);
  EXPECT_TRUE(NmsHasString(root, "s"));
  EXPECT_FALSE(NmsHasString(root, "n"));
  EXPECT_EQ(NmsMember(root, "missing"), nullptr);
  EXPECT_EQ(NmsMember(Json::Value("s"), "s"), nullptr);
}

TEST(NmsJsonRead, StringsIntoFixedFields) {
  using namespace std::string_literals;
  struct Row {
    const char* label;
    std::string json;
    bool ok;
    std::string field;  // the 8-byte field's text afterwards (from "keep")
    std::string whole;  // the text read whole (from "keep")
  };
  const Row rows[] = {
      {"fits", R"("abc")", true, "abc", "abc"},
      {"capacity-1 characters fit", R"("abcdefg")", true, "abcdefg", "abcdefg"},
      {"cut to capacity-1", R"("abcdefghij")", true, "abcdefg", "abcdefghij"},
      {"empty", R"("")", true, "", ""},
      {"an escaped NUL ends the field's text", R"("ab\u0000cd")", true, "ab", "ab\0cd"s},
      {"a number is no string", "12", false, "keep", "keep"},
      {"null", "null", false, "keep", "keep"},
      {"an object", R"({"a":"b"})", false, "keep", "keep"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Json::Value root = Holder(row.json);
    char field[8 + 2];
    std::memset(field, 'Z', sizeof(field));
    std::memcpy(field, "keep", 5);
    EXPECT_EQ(NmsReadString(root, "v", field, 8), row.ok);
    EXPECT_STREQ(field, row.field.c_str());
    EXPECT_EQ(field[8], 'Z');  // nothing written past the capacity
    std::string text = "keep";
    EXPECT_EQ(NmsReadText(root, "v", text), row.ok);
    EXPECT_EQ(text, row.whole);
  }
}

TEST(NmsJsonWrite, FieldTextsFlagsAndObjectReads) {
  struct {
    char full[4];
    char next[4];
  } fields;
  std::memcpy(fields.full, "abcd", 4);  // no NUL
  std::memcpy(fields.next, "xyz", 4);
  EXPECT_EQ(NmsFieldText(fields.full), "abcd");
  char early[6] = {'a', '\0', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(NmsFieldText(early), "a");

  EXPECT_EQ(NmsFlag(0), 0u);
  EXPECT_EQ(NmsFlag(1), 1u);
  EXPECT_EQ(NmsFlag(7), 1u);
  EXPECT_EQ(NmsFlag(0x80000000u), 1u);

  Json::Value root;
  EXPECT_TRUE(NmsReadObject("{}", root));
  EXPECT_FALSE(NmsReadObject("[]", root));
  EXPECT_FALSE(NmsReadObject("7", root));
  EXPECT_FALSE(NmsReadObject("{", root));
  EXPECT_FALSE(NmsReadObject("{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}", root));
  EXPECT_TRUE(NmsReadObject("{\"a\":" + std::string(60, '[') + std::string(60, ']') + "}", root));
}

// The styled writer keeps a short array of scalars on one line and breaks
// it once the line would reach the right margin of 74.
TEST(NmsJsonWrite, StyledArraysAroundTheMargin) {
  struct Row {
    const char* label;
    size_t length;  // of each of three strings
    const char* text;
  };
  const Row rows[] = {
      {"71 characters stay on one line", 19,
       "{\n   \"a\" : [ \"mmmmmmmmmmmmmmmmmmm\", \"mmmmmmmmmmmmmmmmmmm\", \"mmmmmmmmmmmmmmmmmmm\" ]\n}\n"},
      {"74 characters break", 20,
       "{\n   \"a\" : [\n      \"mmmmmmmmmmmmmmmmmmmm\",\n      \"mmmmmmmmmmmmmmmmmmmm\",\n"
       "      \"mmmmmmmmmmmmmmmmmmmm\"\n   ]\n}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Json::Value root(Json::objectValue);
    for (int i = 0; i < 3; ++i) root["a"].append(std::string(row.length, 'm'));
    std::string out;
    NmsWriteStyled(root, out);
    EXPECT_EQ(out, row.text);
  }
}

}  // namespace nms_json_test
