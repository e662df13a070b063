// The protocol texts shown in log lines: a text that parsed has the values of
// its secret keys masked, a text that did not parse has every value masked;
// white space, comments and escaped keys do not hide a value. The lookup of
// one member.

#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "dcsadp_json.h"

namespace adp_json_test {

struct MaskRow {
  const char* label;
  std::string text;
  std::string shown;
};

const std::string kAdpJsonMask = "\"******\"";

TEST(AdpJsonMask, ATextThatDidNotParseShowsItsKeysAndNoValue) {
  const std::string digits490(490, '1');
  const std::string cutWhole = "{\"n\":" + digits490 + ",\"userpwd\":" + kAdpJsonMask + "}";
  const MaskRow rows[] = {
      {"every quoted value, whatever its key", R"({"msgtype":"DCS_MT_USER_REGIST_RSP","confname":"Board","n":7,)",
       R"({"msgtype":"******","confname":"******","n":7,)"},
      {"a line feed and a return around the colon", "{\"userpwd\"\n:\r\n\t\"pw-1\",\"a\":2",
       "{\"userpwd\"\n:\r\n\t\"******\",\"a\":2"},
      {"comments around the colon", "{\"account_token\"/*c*/:/* d */\"tok-2\"// e\n,\"b\":",
       "{\"account_token\"/*c*/:/* d */\"******\"// e\n,\"b\":"},
      {"a key written with escapes", R"({"account\u005ftoken":"tok-3",)", R"({"account\u005ftoken":"******",)"},
      {"an escaped quote inside the value", R"({"username":"a\"b\\","x":1)", R"({"username":"******","x":1)"},
      {"a text cut after a key's quote is masked too", R"({"n":1,"confn)", R"({"n":1,"******")"},
      {"an unterminated value", R"({"msgtype":"X","userpwd":"pw-4)", R"({"msgtype":"******","userpwd":"******")"},
      {"a secret's bare value", R"({"userpwd":pw-5,"n":1)", R"({"userpwd":"******","n":1)"},
      {"texts in an array", R"({"list":["ann","bob"],"userlist":[{"username":"cy")",
       R"({"list":["******","******"],"userlist":[{"username":"******")"},
      {"a comment that hides a quote", "{\"a\":/*\"*/\"v\",", "{\"a\":/*\"*/\"******\","},
      {"cut at 512 after masking, the value across the cut",
       "{\"n\":" + digits490 + ",\"userpwd\":\"pw-6-abcdefghij\"}", cutWhole.substr(0, 512)},
      {"empty", "", ""},
  };
  for (const MaskRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(DcsJsonMaskValues(row.text), row.shown);
  }
}

TEST(AdpJsonMask, AParsedTextShowsEverythingButItsSecrets) {
  const std::string long600(600, 'w');
  const MaskRow rows[] = {
      {"the three secret keys",
       R"({"account_token":"tok-1","msgtype":"MT_DCS_USER_REGIST_REQ","username":"ann","userpwd":"pw-1"})",
       R"({"account_token":"******","msgtype":"MT_DCS_USER_REGIST_REQ","username":"******","userpwd":"******"})"},
      {"JSON white space around the colon", "{\"msgtype\":\"X\",\"userpwd\"\n:\r\n\t\"pw-2\"}",
       "{\"msgtype\":\"X\",\"userpwd\"\n:\r\n\t\"******\"}"},
      {"comments around the colon", "{\"account_token\" /* c */ : // d\n \"tok-3\", \"confname\":\"c\"}",
       "{\"account_token\" /* c */ : // d\n \"******\", \"confname\":\"c\"}"},
      {"a key written with escapes", R"({"user\u006eame":"bob","confname":"c"})",
       R"({"user\u006eame":"******","confname":"c"})"},
      {"nested in a list", R"({"userlist":[{"userE164":"1","username":"cy"}]})",
       R"({"userlist":[{"userE164":"1","username":"******"}]})"},
      {"a number as a secret's value", R"({"userpwd":12345,"n":1})", R"({"userpwd":"******","n":1})"},
      {"a secret's list", R"({"username":["a",{"k":"b"}],"n":"c"})", R"({"username":["******",{"k":"******"}],"n":"c"})"},
      {"a secret's name as a value is no key", R"({"note":"userpwd","n":"x"})", R"({"note":"userpwd","n":"x"})"},
      {"cut at 512", "{\"confname\":\"" + long600 + "\"}", ("{\"confname\":\"" + long600).substr(0, 512)},
  };
  for (const MaskRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(DcsJsonMaskSecrets(row.text), row.shown);
  }
}

TEST(AdpJsonFind, AMemberOrNone) {
  Json::Value object(Json::objectValue);
  object["msgtype"] = "DCS_MT_X";
  object["n"] = 3;
  const Json::Value* found = DcsJsonFind(object, "msgtype");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->asString(), "DCS_MT_X");
  EXPECT_EQ(DcsJsonFind(object, "missing"), nullptr);
  EXPECT_EQ(DcsJsonFind(object, nullptr), nullptr);
  EXPECT_EQ(DcsJsonFind(Json::Value(Json::arrayValue), "msgtype"), nullptr);
  EXPECT_EQ(DcsJsonFind(Json::Value("msgtype"), "msgtype"), nullptr);
  EXPECT_EQ(DcsJsonFind(Json::Value(), "msgtype"), nullptr);
}

}  // namespace adp_json_test
