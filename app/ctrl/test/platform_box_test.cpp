// Box and UserInfo: shared immutable bytes, unique keys in insertion order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtc/platform/box.h"
#include "mtc/platform/userinfo.h"

namespace mtc::platform {
namespace {

TEST(PlatformBox, EmptyBoxHasNoBytesAndNoEncoding) {
  Box b;
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.encoding(), "");
  uint32_t v = 7;
  EXPECT_FALSE(b.get(&v));
  EXPECT_EQ(v, 0u);
}

TEST(PlatformBox, CopyKeepsBytesAndEncoding) {
  const uint32_t v = 0x01020304;
  Box b = Box::copy(&v, sizeof v, "I");
  EXPECT_EQ(b.size(), 4u);
  EXPECT_EQ(b.encoding(), "I");
  uint32_t out = 0;
  EXPECT_TRUE(b.get(&out));
  EXPECT_EQ(out, v);
}

TEST(PlatformBox, GetCopiesAtMostTheBoxAndZeroFillsTheRest) {
  struct Rec {
    uint32_t a;
    uint32_t b;
    char name[8];
  };
  const uint32_t four = 0xAABBCCDD;
  Rec r;
  std::memset(&r, 0x55, sizeof r);
  EXPECT_FALSE(Box::copy(&four, sizeof four, "I").get(&r));
  EXPECT_EQ(r.a, four);
  EXPECT_EQ(r.b, 0u);
  EXPECT_EQ(std::string(r.name, sizeof r.name), std::string(8, '\0'));

  const std::vector<uint8_t> big(64, 0x11);
  uint32_t small = 0;
  EXPECT_FALSE(Box::copy(big.data(), big.size(), "x").get(&small));
  EXPECT_EQ(small, 0x11111111u);
}

TEST(PlatformUserInfo, KeysAreUniqueAndKeepTheirOrder) {
  UserInfo info;
  const int one = 1, two = 2, three = 3;
  EXPECT_TRUE(info.set("zeta", Box::of(one, "i")));
  EXPECT_TRUE(info.set("alpha", Box::of(two, "i")));
  EXPECT_FALSE(info.set("zeta", Box::of(three, "i")));
  EXPECT_TRUE(info.set("mid", Box()));
  ASSERT_EQ(info.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [key, box] : info) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  int v = 0;
  ASSERT_NE(info.find("zeta"), nullptr);
  EXPECT_TRUE(info.find("zeta")->get(&v));
  EXPECT_EQ(v, 1);  // the first value stays
  EXPECT_EQ(info.find("nothing"), nullptr);
}

}  // namespace
}  // namespace mtc::platform
