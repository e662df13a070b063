#include "mtutils/mterrcode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_dir_fixture.h"

namespace {

TEST(MtErrCodeTest, MakeComposesAndRefusesOutOfRangeParts) {
  const struct {
    uint8_t module, submodule;
    uint16_t number;
    uint8_t level;
    uint32_t code;
  } cases[] = {
      {17, 0, 1, 0, 170000001u}, {1, 9, 10, 0, 10900010u}, {99, 99, 9999, 4, 999949999u},
      {0, 0, 0, 0, 0u},          {100, 0, 1, 0, 0u},       {0, 100, 1, 0, 0u},
      {1, 1, 10000, 0, 0u},      {1, 1, 1, 5, 0u},         {12, 3, 45, 2, 120320045u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mtMakeErrCode(c.module, c.submodule, c.number, c.level), c.code)
        << int(c.module) << "," << int(c.submodule) << "," << c.number << "," << int(c.level);
  }
  EXPECT_EQ(mtMakeErrDescCode(10), 10900010u);
}

TEST(MtErrCodeTest, SplitReturnsEveryPart) {
  uint8_t module = 0, submodule = 0, level = 0;
  uint16_t number = 0;
  EXPECT_EQ(mtSplitErrCode(999949999u, &module, &submodule, &number, &level), 0);
  EXPECT_EQ(module, 99);
  EXPECT_EQ(submodule, 99);
  EXPECT_EQ(level, 4);
  EXPECT_EQ(number, 9999);
  EXPECT_EQ(mtGetErrCodeModule(120320045u, &module), 0);
  EXPECT_EQ(mtGetErrCodeSubModule(120320045u, &submodule), 0);
  EXPECT_EQ(mtGetErrCodeLevelGrp(120320045u, &level), 0);
  EXPECT_EQ(mtGetErrCodeNum(120320045u, &number), 0);
  EXPECT_EQ(module, 12);
  EXPECT_EQ(submodule, 3);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(number, 45);
}

TEST(MtErrCodeTest, ListsYieldCodesAndTexts) {
  static_assert(MTUTILS_ERR_BUFFER == 170000001u);
  static_assert(MTUTILS_ERR_EXIST == 170000000u);
  static_assert(MT_ERRDESC_ERR_NO_DESC == 10900010u);
  EXPECT_STREQ(mtErrCodeText(MTUTILS_ERR_IPV4), "not a valid dotted IPv4 text");
  EXPECT_STREQ(mtErrCodeName(MTUTILS_ERR_FILE), "MTUTILS_ERR_FILE");
  EXPECT_STREQ(mtErrCodeText(MT_ERRDESC_ERR_NOT_LOADED), "no description file loaded");
  EXPECT_EQ(mtErrCodeText(170000005u), nullptr);
}

constexpr char kDescFile[] = R"(<?xml version="1.0" encoding="GB2312"?>
<mterrcodedesc>
  <module id="17">
    <submodule id="0">
      <levelgrp level="0">
        <error id="1">buffer too small</error>
        <error id="0002">bad utf8</error>
        <error id="3"></error>
      </levelgrp>
    </submodule>
  </module>
  <!-- the first module 1 lacks submodule 9; the second is never searched -->
  <module id="1">
    <submodule id="8"><levelgrp level="0"><error id="1">diagnose</error></levelgrp></submodule>
  </module>
  <module id="1">
    <submodule id="9"><levelgrp level="0"><error id="1">hidden</error></levelgrp></submodule>
  </module>
  <MODULE id="007">
    <SubModule id="0"><LEVELGRP level="0"><Error id="12">seven</Error></LEVELGRP></SubModule>
    <submodule><levelgrp level="0"><error id="13">no id</error></levelgrp></submodule>
  </MODULE>
  <module id="x12">
    <submodule id="0"><levelgrp level="0"><error id="5">zero module</error></levelgrp></submodule>
  </module>
</mterrcodedesc>
)";

class MtErrDescTest : public TempDirTest {
 protected:
  std::string Desc(uint32_t code, uint16_t size, uint32_t* result) {
    char text[512] = {};
    uint16_t room = size;
    *result = handler_.GetDesc(code, text, &room);
    return *result == 0 ? std::string(text) : std::string();
  }
  CErrCodeXmlHandler handler_;
};

TEST_F(MtErrDescTest, LooksUpDescriptions) {
  ASSERT_EQ(handler_.Load(WriteFile("desc.xml", kDescFile).c_str()), 0u);
  uint32_t result = 0;
  EXPECT_EQ(Desc(170000001u, 100, &result), "buffer too small");
  EXPECT_EQ(Desc(170000002u, 100, &result), "bad utf8");  // id with leading zeros
  EXPECT_EQ(Desc(170000003u, 100, &result), "");
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Desc(mtMakeErrCode(7, 0, 12, 0), 100, &result), "seven");  // names in any case, id 007
  EXPECT_EQ(Desc(mtMakeErrCode(1, 8, 1, 0), 100, &result), "diagnose");
  EXPECT_EQ(Desc(mtMakeErrCode(0, 0, 5, 0), 100, &result), "zero module");  // a non-number id reads as 0

  const uint32_t missing[] = {mtMakeErrCode(1, 9, 1, 0),  // second module 1 is not searched
                              mtMakeErrCode(7, 0, 13, 0), mtMakeErrCode(17, 0, 4, 0), mtMakeErrCode(17, 1, 1, 0),
                              mtMakeErrCode(17, 0, 1, 1), mtMakeErrCode(50, 0, 1, 0)};
  for (uint32_t code : missing) {
    Desc(code, 100, &result);
    EXPECT_EQ(result, MT_ERRDESC_ERR_NO_DESC) << code;
  }
}

TEST_F(MtErrDescTest, TextMustFitWithItsTerminator) {
  ASSERT_EQ(handler_.Load(WriteFile("desc.xml", kDescFile).c_str()), 0u);
  const std::string expected = "buffer too small";  // 16 characters
  char text[64];
  uint16_t size = static_cast<uint16_t>(expected.size());
  EXPECT_EQ(handler_.GetDesc(170000001u, text, &size), MT_ERRDESC_ERR_BUFFER);
  EXPECT_EQ(size, expected.size());  // unchanged
  size = static_cast<uint16_t>(expected.size() + 1);
  EXPECT_EQ(handler_.GetDesc(170000001u, text, &size), 0u);
  EXPECT_EQ(size, expected.size() + 1);
  EXPECT_EQ(std::string(text), expected);
  EXPECT_EQ(handler_.GetDesc(170000001u, nullptr, &size), MT_ERRDESC_ERR_BUFFER);
}

TEST_F(MtErrDescTest, LoadFailures) {
  char text[16];
  uint16_t size = sizeof(text);
  EXPECT_EQ(handler_.GetDesc(170000001u, text, &size), MT_ERRDESC_ERR_NOT_LOADED);
  EXPECT_EQ(handler_.Load(nullptr), MT_ERRDESC_ERR_NO_FILE_NAME);
  EXPECT_EQ(handler_.Load(""), MT_ERRDESC_ERR_NO_FILE_NAME);
  EXPECT_EQ(handler_.Load(Path("missing.xml").c_str()), MT_ERRDESC_ERR_LOAD);
  EXPECT_EQ(handler_.Load(WriteFile("bad.xml", "<a><b></a>").c_str()), MT_ERRDESC_ERR_LOAD);
  EXPECT_EQ(handler_.GetDesc(170000001u, text, &size), MT_ERRDESC_ERR_NOT_LOADED);
  // A good load after a failed one works; a wrong root finds nothing.
  ASSERT_EQ(handler_.Load(WriteFile("other.xml", "<errors><module id=\"17\"/></errors>").c_str()), 0u);
  EXPECT_EQ(handler_.GetDesc(170000001u, text, &size), MT_ERRDESC_ERR_NO_DESC);
  EXPECT_EQ(handler_.Load(std::string(400, 'a').c_str()), MT_ERRDESC_ERR_LOAD);  // long name, no overflow
}

TEST_F(MtErrDescTest, ProcessWideInitLoadsOnce) {
  const std::string good = WriteFile("desc.xml", kDescFile);
  char text[64];
  uint16_t size = sizeof(text);
  mtErrCodeDescReset();
  EXPECT_EQ(mtErrCodeDescIsInit(), 0);
  EXPECT_EQ(mtErrCodeDescInit(Path("missing.xml").c_str()), MT_ERRDESC_ERR_LOAD);
  EXPECT_EQ(mtErrCodeDescIsInit(), 1);
  EXPECT_EQ(mtErrCodeDescInit(good.c_str()), 0u);  // later calls do nothing, also after a failure
  EXPECT_EQ(mtGetErrCodeDesc(170000001u, text, &size), MT_ERRDESC_ERR_NOT_LOADED);

  // A missing name on the first call still counts as that call.
  EXPECT_EQ(mtErrCodeDescReset(), 0);
  EXPECT_EQ(mtErrCodeDescInit(""), 0u);
  EXPECT_EQ(mtErrCodeDescIsInit(), 1);
  EXPECT_EQ(mtErrCodeDescInit(good.c_str()), 0u);
  EXPECT_EQ(mtGetErrCodeDesc(170000001u, text, &size), MT_ERRDESC_ERR_NOT_LOADED);

  mtErrCodeDescReset();
  EXPECT_EQ(mtErrCodeDescInit(good.c_str()), 0u);
  size = sizeof(text);
  EXPECT_EQ(mtGetErrCodeDesc(170000001u, text, &size), 0u);
  EXPECT_STREQ(text, "buffer too small");
  mtErrCodeDescReset();
}

}  // namespace
