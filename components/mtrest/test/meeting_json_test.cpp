// The reading rules and the Json2PBStruct converters of the meeting API.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "enum.pb.h"
#include "rest_meeting_json.h"
#include "rest_test_json.h"
#include "structrest.pb.h"

namespace meetingtest {
namespace {

using resttest::RestTestJson;

TEST(MeetingJsonRules, ReadingRulesTable) {
  struct Row {
    const char* json;
    const char* s;  // nullptr: throws
    bool iThrows;
    int32_t i;
    bool bThrows;
    bool b;
    const char* sOpt;
    int32_t iOpt;
  };
  const Row rows[] = {
      {"null", "", false, 0, false, false, "", 0},
      {"7", "7", false, 7, false, true, "", 7},
      {"-2", "-2", false, -2, false, true, "", -2},
      {"3.0", nullptr, false, 3, false, true, "", 3},
      {"3.5", nullptr, false, 3, false, true, "", 0},
      {"true", "true", false, 1, false, true, "", 0},
      {"false", "false", false, 0, false, false, "", 0},
      {"\"5\"", "5", true, 0, true, false, "5", 0},
      {"[1]", nullptr, true, 0, true, false, "", 0},
      {"{\"a\":1}", nullptr, true, 0, true, false, "", 0},
      {"4294967295", "4294967295", true, 0, false, true, "", 0},
  };
  for (const Row& r : rows) {
    const Json::Value v = RestTestJson(std::string("{\"v\":") + r.json + "}")["v"];
    if (r.s == nullptr) {
      // Reals print as jsoncpp writes them; arrays and objects throw.
      if (v.isArray() || v.isObject()) {
        EXPECT_THROW(RestJsonS(v), Json::Exception) << r.json;
      }
    } else {
      EXPECT_EQ(RestJsonS(v), r.s) << r.json;
    }
    if (r.iThrows) {
      EXPECT_THROW(RestJsonI(v), Json::Exception) << r.json;
    } else {
      EXPECT_EQ(RestJsonI(v), r.i) << r.json;
    }
    if (r.bThrows) {
      EXPECT_THROW(RestJsonB(v), Json::Exception) << r.json;
    } else {
      EXPECT_EQ(RestJsonB(v), r.b) << r.json;
    }
    EXPECT_EQ(RestJsonSOpt(v), r.sOpt) << r.json;
    if (std::string(r.json) != "4294967295") {
      EXPECT_EQ(RestJsonIOpt(v), r.iOpt) << r.json;
    }
  }
}

TEST(MeetingJsonConverters, PersonalTemplateDefaults) {
  mt::TMTPeronalTemplate t;
  Json2PBStruct(RestTestJson(R"({"name":"n","e164":"","encrypted_key":5})"), t, false);
  EXPECT_TRUE(t.has_speaker());
  EXPECT_FALSE(t.speaker().has_name());
  EXPECT_TRUE(t.vmp().has_enable());
  EXPECT_FALSE(t.vmp().enable());
  EXPECT_FALSE(t.vmp().has_mode());
  EXPECT_EQ(t.mix().mode(), mt::emMcuNoMix);
  EXPECT_EQ(t.dcsattr().emdcsmode(), mt::emConfModeStop);
  EXPECT_FALSE(t.poll().enable());
  const mt::TMTRecordAttribute& rec = t.recordattr();
  EXPECT_TRUE(rec.has_empublishmode() && rec.has_emrecordmode() && rec.has_banonymous() && rec.has_bdualstream() &&
              rec.has_vrsid() && rec.has_livepassword());
  EXPECT_FALSE(t.has_conf_e164());
  EXPECT_TRUE(t.has_encryptedkey());
  EXPECT_EQ(t.encryptedkey(), "");
  EXPECT_FALSE(t.has_bind_e164());
  EXPECT_TRUE(t.has_enable_audience());
}

TEST(MeetingJsonConverters, PersonalTemplateConferenceType) {
  struct Row {
    const char* json;
    bool direct;
    mt::EmRestMeetingSafeType expected;
  };
  const Row rows[] = {
      {R"({"conf_type":1,"enable_rtc":1})", false, mt::emRestMeetingType_Mix},
      {R"({"conf_type":1,"enable_rtc":1})", true, mt::emRestMeetingType_Port},
      {R"({"conf_type":7,"enable_rtc":1})", false, mt::emRestMeetingType_Public},
      {R"({"conf_type":7})", true, mt::emRestMeetingType_Public},
  };
  for (const Row& r : rows) {
    mt::TMTPeronalTemplate t;
    Json2PBStruct(RestTestJson(r.json), t, r.direct);
    EXPECT_EQ(t.meetingtype(), r.expected) << r.json << r.direct;
  }
}

TEST(MeetingJsonConverters, PersonalTemplateStopsAtWrongKind) {
  mt::TMTPeronalTemplate t;
  Json2PBStruct(RestTestJson(R"({"name":"n","bitrate":"fast","mute":true})"), t, false);
  EXPECT_EQ(t.name(), "n");
  EXPECT_FALSE(t.has_bitrate());
  EXPECT_FALSE(t.has_initmute());
  EXPECT_FALSE(t.has_speaker());
}

TEST(MeetingJsonConverters, VmpAndMembers) {
  mt::TMTConfVMPInfo empty;
  Json2PBStruct(RestTestJson("{}"), empty);
  EXPECT_TRUE(empty.enable());
  EXPECT_EQ(empty.mode(), mt::emScreenVmp);
  EXPECT_EQ(empty.style(), mt::emMt_VMP_STYLE_DYNAMIC);
  EXPECT_TRUE(empty.has_mtnamestyle());
  EXPECT_FALSE(empty.poll().enable());

  for (int layout : {9, 10, 12, 64}) {
    mt::TMTConfVMPInfo v;
    Json2PBStruct(RestTestJson(R"({"layout":)" + std::to_string(layout) + "}"), v);
    EXPECT_EQ(v.style(), mt::emInvalid_Style) << layout;
  }
  mt::TMTConfVMPInfo v;
  Json2PBStruct(RestTestJson(R"({"layout":61,"members":[{"member_type":9,"name":"a"},"bad",{"chn_idx":2}],)"
                            R"("mt_name_style":{"font_size":3,"position":"x"}})"),
                v);
  EXPECT_EQ(v.style(), mt::emMt_VMP_STYLE_2_B1_S1RU);
  ASSERT_EQ(v.memberlist_size(), 3);
  EXPECT_EQ(v.memberlist(0).followtype(), mt::emVmpMmbType_NULL);
  EXPECT_TRUE(v.memberlist(0).poll().enable());
  EXPECT_EQ(v.memberlist(0).poll().mode(), mt::emPollModeBegin);
  EXPECT_FALSE(v.memberlist(1).has_name());
  EXPECT_EQ(v.memberlist(2).index(), 2u);
  EXPECT_EQ(v.mtnamestyle().font_size(), 3u);  // partial style merged
  EXPECT_FALSE(v.mtnamestyle().has_position());
}

TEST(MeetingJsonConverters, MembersAndLists) {
  mt::TMTPeronalTemplate t;
  Json2PBStruct(RestTestJson(R"({"vips":[{"name":"a","account_type":1},"s",{"account_type":7}],)"
                            R"("video_formats":[{}],"invite_members":[null,{"protocol":2}]})"),
                t, false);
  ASSERT_EQ(t.viplist_size(), 3);
  EXPECT_EQ(t.viplist(0).accounttype(), mt::emAddrNiid);
  EXPECT_FALSE(t.viplist(1).has_name());
  EXPECT_EQ(t.viplist(2).accounttype(), mt::emAddrIP);
  EXPECT_EQ(t.videoformatlist(0).videoformat(), mt::emVEnd);
  EXPECT_EQ(t.videoformatlist(0).resolution(), mt::emMtVResEnd);
  EXPECT_FALSE(t.videoformatlist(0).has_videoprofile());
  ASSERT_EQ(t.invitemembers_size(), 2);
  EXPECT_FALSE(t.invitemembers(0).has_name());
  EXPECT_EQ(t.invitemembers(1).protocol(), mt::em323);
  // Converting again appends the list elements a second time.
  Json2PBStruct(RestTestJson(R"({"vips":[{}]})"), t, false);
  EXPECT_EQ(t.viplist_size(), 4);
}

TEST(MeetingJsonConverters, InitiatorPhonesOnlyWhenPresent) {
  mt::TMTConfInitiator a;
  Json2PBStruct(RestTestJson(R"({"name":"n","telephone":"1","mobile":null})"), a);
  EXPECT_EQ(a.telephone(), "1");
  EXPECT_FALSE(a.has_mobile());
  // Wrong kinds at any depth never escape a converter.
  for (const char* json : {"\"text\"", "[1,2]", "{\"name\":{}}", "{\"account_type\":\"x\"}", "7"}) {
    mt::TMTConfInitiator b;
    mt::TMTConfMixInfo mix;
    mt::TMTConfPollInfo poll;
    mt::TMTRecordAttribute rec;
    mt::TMTDCSAttribute dcs;
    mt::TMTRecordMembers members;
    mt::TMTVideoFormatList format;
    mt::TMTInviteMember invitee;
    mt::TMTTemplateMember member;
    const Json::Value v = RestTestJson(std::string("{\"v\":") + json + "}")["v"];
    EXPECT_NO_THROW({
      Json2PBStruct(v, b);
      Json2PBStruct(v, mix);
      Json2PBStruct(v, poll);
      Json2PBStruct(v, rec);
      Json2PBStruct(v, dcs);
      Json2PBStruct(v, members);
      Json2PBStruct(v, format);
      Json2PBStruct(v, invitee);
      Json2PBStruct(v, member);
    }) << json;
  }
}

}  // namespace
}  // namespace meetingtest
