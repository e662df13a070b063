// The guarded JSON read: what it accepts and refuses under each rule, and
// that nothing it is given makes it throw.

#include <gtest/gtest.h>
#include <json/value.h>

#include <string>
#include <thread>

#include "jsonread/json_read.h"

namespace {

// Nested(2) gives "[[1]]": brackets on both sides always match, so depth alone decides whether the
// text is refused.
std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

// NestedObjects(2) gives {"a":{"a":1}}. Objects take another path through the reader than arrays,
// so the limit is tried on both.
std::string NestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(static_cast<size_t>(depth), '}');
  return text;
}

TEST(JsonRead, TextsUnderEachRule) {
  TJsonReadRules plain;
  TJsonReadRules strict;
  strict.failIfExtra = true;
  strict.strictRoot = true;
  TJsonReadRules comments;
  struct Case {
    const char* name;
    std::string text;
    TJsonReadRules rules;
    bool ok;
  };
  // The NUL case passes its length, 8, because a string built from the bare literal would end at
  // the NUL and lose the closing brace.
  const Case cases[] = {
      {"object", "{\"a\":[1,2,{\"b\":\"c\"}]}", plain, true},
      {"object, strict", "{\"a\":1}", strict, true},
      {"64 arrays deep", Nested(63), plain, true},
      {"65 arrays deep", Nested(65), plain, false},
      {"1001 arrays deep", Nested(1001), plain, false},
      {"1001 objects deep", NestedObjects(1001), strict, false},
      {"100000 deep, unclosed", std::string(100000, '['), plain, false},
      {"empty", "", plain, false},
      {"blanks only", " \r\n\t", plain, false},
      {"not JSON", "<html>502</html>", plain, false},
      {"cut short", "{\"a\":[1,2", plain, false},
      {"trailing garbage, allowed", "{\"a\":1} trailing", plain, true},
      {"trailing garbage, refused", "{\"a\":1} trailing", strict, false},
      {"second value, refused", "{} {}", strict, false},
      {"trailing blanks, strict", "{\"a\":1}\r\n ", strict, true},
      {"number root", "42", plain, true},
      {"number root, strict", "42", strict, false},
      {"comment, allowed", "// head\n{\"a\":1 /* c */}", comments, true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", plain, true},
      {"NUL inside", std::string("{\"a\":1\0}", 8), strict, false},
  };
  for (const Case& c : cases) {
    Json::Value root;
    TJsonReadError error;
    EXPECT_EQ(JsonReadText(c.text, root, c.rules, &error), c.ok) << c.name << ": " << error.text;
    // A refusal must explain itself whichever way it came: from the reader's messages, or from the
    // what() of a caught exception.
    if (!c.ok) {
      EXPECT_FALSE(error.text.empty()) << c.name;
    }
  }
}

TEST(JsonRead, AReadAfterOneThatFailedOrThrewStartsAfresh) {
  // The readers are kept between calls: nothing of a read reaches the next.
  const auto readOnce = [] {
    // One root serves all three reads, so an "a" left by the cut-short text would show after the
    // last. All use the default rules, hence the same kept reader: index 1 + 8 = 9.
    Json::Value root;
    EXPECT_FALSE(JsonReadText(Nested(1001), root));       // past the limit (throws inside)
    EXPECT_FALSE(JsonReadText("{\"a\":[1,2", root));      // cut short
    ASSERT_TRUE(JsonReadText("{\"b\":2}", root));
    EXPECT_FALSE(root.isMember("a"));
    EXPECT_EQ(root["b"].asInt(), 2);
  };
  readOnce();
  std::thread other(readOnce);  // each thread has readers of its own
  other.join();
}

TEST(JsonRead, ValuesAreReadWhole) {
  Json::Value root;
  ASSERT_TRUE(JsonReadText("{\"n\":-5,\"u\":4294967295,\"t\":\"x\\u00e9\",\"l\":[true,null]}", root));
  EXPECT_EQ(root["n"].asInt(), -5);
  EXPECT_EQ(root["u"].asUInt(), 4294967295u);
  EXPECT_EQ(root["t"].asString(), "x\xC3\xA9");
  EXPECT_TRUE(root["l"][0].asBool());
  EXPECT_TRUE(root["l"][1].isNull());
  // The root is replaced, not merged into.
  ASSERT_TRUE(JsonReadText("[1]", root));
  EXPECT_TRUE(root.isArray());
}

TEST(JsonRead, AFailedReadKeepsWhatCameBeforeTheFaultAndItsOffset) {
  const std::string text = "{\"first\":{\"a\":1},\n \"second\":{\"b\":2},\n \"third\":{\"c\": nope}}";
  Json::Value root;
  TJsonReadError error;
  ASSERT_FALSE(JsonReadText(text, root, {}, &error));
  EXPECT_EQ(error.offset, text.find("nope"));
  ASSERT_TRUE(root.isObject());
  EXPECT_EQ(root["first"]["a"].asInt(), 1);
  // A value's offset is that of its first character, here the opening brace at 28.
  EXPECT_EQ(root["second"].getOffsetStart(), static_cast<ptrdiff_t>(text.find("{\"b\"")));
  // Past the nesting limit the offset is not known; what came before stays.
  ASSERT_FALSE(JsonReadText("{\"k\":1,\"deep\":" + Nested(100) + "}", root, {}, &error));
  EXPECT_EQ(error.offset, std::string_view::npos);
  EXPECT_NE(error.text.find("stackLimit"), std::string::npos) << error.text;
  EXPECT_EQ(root["k"].asInt(), 1);
  // Lines ended by "\r\n" and by "\r" count as jsoncpp counts them.
  const std::string crlf = "{\r\n\"a\":1,\r\"b\":x}";
  ASSERT_FALSE(JsonReadText(crlf, root, {}, &error));
  EXPECT_EQ(error.offset, crlf.find('x'));
}

TEST(JsonRead, TheErrorIsOptional) {
  Json::Value root;
  // With no error to fill, this goes through the exception path and the next call through the
  // ordinary failure path.
  EXPECT_FALSE(JsonReadText(Nested(1001), root));
  // A default string_view has a null data(), which JsonReadText replaces with "" before parsing.
  EXPECT_FALSE(JsonReadText(std::string_view(), root));
}

}  // namespace
