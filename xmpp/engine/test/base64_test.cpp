/*
 * Checks Base64 in both directions: known vectors, one with a NUL and high bytes, must survive a
 * round trip, and malformed text must be refused with the output emptied.
 */
#include "xmppengine/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Base64, EncodesTheRfc4648VectorsAndDecodesThemBack) {
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
               {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(talk_base::Base64Encode(reinterpret_cast<const uint8_t*>(c.raw.data()), c.raw.size()), c.text);
    // Old content shows that decoding replaces rather than appends.
    std::vector<uint8_t> back{1, 2, 3};
    ASSERT_TRUE(talk_base::Base64Decode(c.text, &back)) << c.text;
    EXPECT_EQ(std::string(back.begin(), back.end()), c.raw);
  }
}

TEST(Base64, RefusesNonCanonicalTextAndLeavesNothing) {
  // "Zh==" fails on leftover bits: 'h' is 100001, whose low four bits should be zero.
  for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm-v", "=Zm9",
                          "Zm=v", "\xc3\xa9\xc3\xa9"}) {
    std::vector<uint8_t> out{1};
    EXPECT_FALSE(talk_base::Base64Decode(bad, &out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

}  // namespace
