// The answers of instant conferences, a personal template's parts, the
// system login and the API version through the meeting frame: paging of the
// invitees, the field maps, and values of the wrong kind caught with the
// answer still posted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enum.pb.h"
#include "meeting_fixture.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace meetingtest {
namespace {

class InstantErrors : public mtlogtest::ErrorLogCapture {
 public:
  explicit InstantErrors(const std::string& file) : ErrorLogCapture(::testing::TempDir() + file) {
    mtLogRegModule(kRestModule, "rest", 0);
  }
};

std::string InstantOk(const std::string& fields) { return R"({"success":true,)" + fields + "}"; }

std::string InstantInvitees(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    out += (i ? "," : "") + std::string(R"({"name":"m)") + std::to_string(i) + R"(","account":"a)" +
           std::to_string(i) + R"(","account_type":1,"protocol":0})";
  }
  return out + "]";
}

using MeetingInstantTest = MeetingAnswerTest;

struct InstantInviteCase {
  const char* label;
  int total;
  int entries;
  std::vector<uint32_t> pages;  // count of each "_Rsp"
  int emptyAtEnd;               // invitees past the array's end
};

TEST_F(MeetingInstantTest, InviteesGoOutInPagesOf256) {
  const InstantInviteCase cases[] = {
      {"one short of a page", 255, 255, {255}, 0},
      {"one full page", 256, 256, {256}, 0},
      {"one past a page", 257, 257, {256, 1}, 0},
      {"two full pages", 512, 512, {256, 256}, 0},
      {"300", 300, 300, {256, 44}, 0},
      {"total past the array", 3, 2, {3}, 1},
      {"total 0 with entries", 0, 4, {0}, 0},
      {"negative total", -2, 4, {}, 0},
  };
  for (const InstantInviteCase& c : cases) {
    SCOPED_TRACE(c.label);
    ClearPosted();
    Feed(ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Req, 200,
         InstantOk(R"("template_id":"t-9","total":)" + std::to_string(c.total) +
                   R"(,"invite_members":)" + InstantInvitees(c.entries)));
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    int seen = 0;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      EXPECT_EQ(posted[i].name, ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp);
      EXPECT_TRUE(OnRoute(posted[i]));
      ASSERT_NE(posted[i].Error(), nullptr);
      EXPECT_EQ(posted[i].Error()->errorid(), 1000u);
      const auto* page = posted[i].Body<mt::TMTPerInviteMemberList>(1);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->templateid(), "t-9");
      EXPECT_EQ(page->count(), c.pages[i]);
      ASSERT_EQ(static_cast<uint32_t>(page->invitemembers_size()), c.pages[i]);
      for (const mt::TMTInviteMember& m : page->invitemembers()) {
        if (seen < c.entries && c.total > 0) {
          EXPECT_EQ(m.name(), "m" + std::to_string(seen));
        } else {
          EXPECT_EQ(m.name(), "");
        }
        ++seen;
      }
    }
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp);
    EXPECT_TRUE(OnRoute(posted.back()));
    EXPECT_EQ(posted.back().BodyCount(), 0u);
  }
}

TEST_F(MeetingInstantTest, DetailReadsEveryField) {
  Feed(ev::Ev_MT_RestGetInstantConfInfoByID_Req, 200,
       InstantOk(R"("name":"Daily","meeting_room_name":"R1","conf_id":"0512","conf_type":0,"enable_rtc":0,)"
                 R"("start_time":"09:00","end_time":"10:00","duration":60,"bitrate":2048,"closed_conf":1,)"
                 R"("safe_conf":1,"encrypted_type":2,"call_times":3,"call_interval":20,"force_broadcast":true,)"
                 R"("mute":true,"silence":false,"video_quality":1,"encrypted_key":"k-1","dual_mode":1,)"
                 R"("public_conf":true,"auto_end":true,"preoccupy_resource":true,"max_join_mt":192,)"
                 R"("voice_activity_detection":true,"creator":{"name":"Ann","account":"ann","account_type":1},)"
                 R"("video_formats":[{"format":5,"resolution":12,"frame":30,"bitrate":2048}],"vmp_enable":true,)"
                 R"("mix_enable":true,"poll_enable":false,"need_password":true,"vacinterval":5,"cascade_mode":1,)"
                 R"("cascade_upload":true,"cascade_return":true,"cascade_return_para":7,"conf_level":3,)"
                 R"("encrypted_auth":true,"call_mode":2,"fec_mode":1,"doubleflow":true,"mute_filter":true,)"
                 R"("meeting_id":"m-5","enable_audience":true)"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetInstantConfInfoByID_Rsp);
  EXPECT_TRUE(OnRoute(posted[0]));
  const auto* c = posted[0].Body<mt::TMTInstantConferenceInfo>(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "Daily");
  EXPECT_EQ(c->meetingroomname(), "R1");
  EXPECT_EQ(c->startime(), "09:00");
  EXPECT_EQ(c->bitrate(), 2048u);
  EXPECT_EQ(c->calltimes(), 3u);
  EXPECT_TRUE(c->forcebroadcast());
  EXPECT_EQ(c->encryptedkey(), "k-1");
  EXPECT_TRUE(c->preoccpuyresouce());
  EXPECT_EQ(c->confinitiator().account(), "ann");
  ASSERT_EQ(c->videoformatlist_size(), 1);
  EXPECT_EQ(c->videoformatlist(0).frame(), 30u);
  EXPECT_EQ(c->cascadereturnpara(), 7u);
  EXPECT_EQ(c->conflevel(), 3u);
  EXPECT_EQ(c->meetingid(), "m-5");
  EXPECT_TRUE(c->enable_audience());
}

TEST_F(MeetingInstantTest, TemplatePartsAndTheirTotals) {
  const std::string vmp = R"({"mode":1,"layout":2,"voice_hint":true,"broadcast":true,"show_mt_name":true,)"
                          R"("members":[{"name":"a","account":"a","account_type":1,"member_type":1,"chn_idx":0}]})";
  const std::string poll = R"({"mode":1,"num":2,"keep_time":30,"members":[{"name":"b","account":"b"}]})";
  Feed(ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Req, 200, InstantOk(R"("template_id":"t1","total":0,"vmp":)" + vmp));
  Feed(ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Req, 200, InstantOk(R"("template_id":"t1","total":1,"vmp":)" + vmp));
  Feed(ev::Ev_MT_RestGetPollInfoOfPerTemplate_Req, 200, InstantOk(R"("template_id":"t2","total":0,"poll":)" + poll));
  Feed(ev::Ev_MT_RestGetPollInfoOfPerTemplate_Req, 200, InstantOk(R"("template_id":"t2","total":1,"poll":)" + poll));
  Feed(ev::Ev_MT_RestGetMixInfoOfPerTemplate_Req, 200, InstantOk(R"("template_id":"t3")"));
  Feed(ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Req, 200,
       InstantOk(R"("template_id":"t4","vips":[{"name":"v1","account":"v1"},{"name":"v2","account":"v2"}])"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 6u);
  const auto* vmpOff = posted[0].Body<mt::TMTGetPerVMPInfo>(1);
  ASSERT_NE(vmpOff, nullptr);
  EXPECT_EQ(vmpOff->templateid(), "t1");
  ASSERT_TRUE(vmpOff->has_vmp());
  EXPECT_FALSE(vmpOff->vmp().enable());
  EXPECT_EQ(vmpOff->vmp().memberlist_size(), 0);
  EXPECT_FALSE(vmpOff->vmp().has_mode());
  const auto* vmpOn = posted[1].Body<mt::TMTGetPerVMPInfo>(1);
  ASSERT_NE(vmpOn, nullptr);
  EXPECT_TRUE(vmpOn->vmp().enable());
  EXPECT_EQ(vmpOn->vmp().memberlist_size(), 1);
  const auto* pollOff = posted[2].Body<mt::TMTGetPerPollInfo>(1);
  ASSERT_NE(pollOff, nullptr);
  EXPECT_FALSE(pollOff->poll().enable());
  EXPECT_EQ(pollOff->poll().memberlist_size(), 0);
  const auto* pollOn = posted[3].Body<mt::TMTGetPerPollInfo>(1);
  ASSERT_NE(pollOn, nullptr);
  EXPECT_TRUE(pollOn->poll().enable());
  EXPECT_EQ(pollOn->poll().interval(), 30u);
  const auto* mix = posted[4].Body<mt::TMTGetPerMixInfo>(1);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->templateid(), "t3");
  EXPECT_EQ(mix->mix().mode(), mt::emMcuNoMix);
  const auto* vip = posted[5].Body<mt::TMTGetPerVIPInfo>(1);
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(vip->vip_size(), 2);
  EXPECT_EQ(vip->vip(1).account(), "v2");
  EXPECT_FALSE(vip->has_dwcount());
  for (const MeetingPosted& p : posted) {
    EXPECT_TRUE(OnRoute(p)) << p.name;
    EXPECT_EQ(p.BodyCount(), 2u) << p.name;
  }
}

TEST_F(MeetingInstantTest, ApiVersionCarriesTheNameItWasAskedFor) {
  for (const char* name : {"vc", "mc", "eqp", "system", "amc", "vrs"}) {
    SCOPED_TRACE(name);
    ClearPosted();
    Feed(ev::Ev_MT_GetAPIVersion_Req, 200, InstantOk(R"("version":"5.2.1","api_level":3)"), name);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_GetAPIVersion_Rsp);
    EXPECT_TRUE(OnRoute(posted[0]));
    const auto* info = posted[0].Body<mt::TMTAPIVersionInfo>(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->apitype(), name);
    EXPECT_EQ(info->version(), "5.2.1");
    EXPECT_EQ(info->api_level(), 3u);
  }
}

TEST_F(MeetingInstantTest, SystemLoginAnswersTheUserName) {
  Feed(ev::Ev_MT_RestPlatformAPILogin_Sys_Req, 200, InstantOk(R"("username":"sys-admin")"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestPlatformAPILogin_Sys_Rsp);
  ASSERT_NE(posted[0].Body<mt::TString>(1), nullptr);
  EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "sys-admin");
}

struct InstantWrongKindCase {
  const char* label;
  const char* event;
  std::string body;
  const char* saved;
  const char* answer;
  size_t posts;        // with the closing message of a list
  const char* error;   // the ERROR line's text
};

// A value of the wrong kind is caught by the parser that read it, logged
// with the record's name, and the answer still goes out with what was read.
TEST_F(MeetingInstantTest, WrongKindsAreCaughtAndTheAnswerStillPosted) {
  const InstantWrongKindCase cases[] = {
      {"detail bitrate as text", ev::Ev_MT_RestGetInstantConfInfoByID_Req,
       InstantOk(R"("name":"n","meeting_room_name":"r","conf_id":"c","start_time":"s","end_time":"e",)"
                 R"("duration":5,"bitrate":"2048","closed_conf":1)"),
       nullptr, ev::Ev_MT_RestGetInstantConfInfoByID_Rsp, 1, " Json to TMTInstantConferenceInfo ["},
      {"short template bitrate as array", ev::Ev_MT_RestGetSimplePerTemplateByID_Req,
       InstantOk(R"("template_id":"t","name":"n","bitrate":[1])"), nullptr,
       ev::Ev_MT_RestGetSimplePerTemplateByID_Rsp, 1, " Json to TMTSimplePeronalTemplate ["},
      {"invitee total as text", ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Req,
       InstantOk(R"("template_id":"t","total":"3","invite_members":[])"), nullptr,
       ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp, 2, " Json to TMTPerInviteMemberList ["},
      {"invitees as an object", ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Req,
       InstantOk(R"("template_id":"t","total":2,"invite_members":{"a":{}})"), nullptr,
       ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp, 2, " Json to TMTInviteMember ["},
      {"mix template id as object", ev::Ev_MT_RestGetMixInfoOfPerTemplate_Req,
       InstantOk(R"("template_id":{"x":1},"mix":{"mode":1})"), nullptr, ev::Ev_MT_RestGetMixInfoOfPerTemplate_Rsp, 1,
       " Json to TMTGetPerMixInfo ["},
      {"vmp total as text", ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Req,
       InstantOk(R"("template_id":"t","total":"x","vmp":{})"), nullptr, ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Rsp, 1,
       " Json to TMTGetPerVMPInfo ["},
      {"poll total as array", ev::Ev_MT_RestGetPollInfoOfPerTemplate_Req,
       InstantOk(R"("template_id":"t","total":[],"poll":{})"), nullptr, ev::Ev_MT_RestGetPollInfoOfPerTemplate_Rsp, 1,
       " Json to TMTGetPerPollInfo ["},
      {"vips as an object", ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Req,
       InstantOk(R"("template_id":"t","vips":{"a":{"name":"x"}})"), nullptr, ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Rsp,
       1, " Json to TMTGetPerVIPInfo ["},
      {"user name as object", ev::Ev_MT_RestPlatformAPILogin_Sys_Req, InstantOk(R"("username":{})"), nullptr,
       ev::Ev_MT_RestPlatformAPILogin_Sys_Rsp, 1, " Json to TString ["},
      {"api level as text", ev::Ev_MT_GetAPIVersion_Req, InstantOk(R"("version":"1.0","api_level":"x")"), "mc",
       ev::Ev_MT_GetAPIVersion_Rsp, 1, " Json to TMTAPIVersionInfo ["},
  };
  InstantErrors errors("meeting_instant_kinds.log");
  for (const InstantWrongKindCase& c : cases) {
    SCOPED_TRACE(c.label);
    ClearPosted();
    Feed(c.event, 200, c.body, c.saved);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), c.posts);
    EXPECT_EQ(posted[0].name, c.answer);
    EXPECT_TRUE(OnRoute(posted[0]));
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    EXPECT_EQ(posted[0].BodyCount(), 2u);
    const std::string lines = errors.NewLines(kRestModule);
    EXPECT_NE(lines.find(c.error), std::string::npos) << lines;
    EXPECT_EQ(lines.find("parser failed"), std::string::npos) << lines;
  }
  // What was read before the failure is kept.
  ClearPosted();
  Feed(ev::Ev_MT_RestGetInstantConfInfoByID_Req, 200, cases[0].body);
  const auto* c = Posted().at(0).Body<mt::TMTInstantConferenceInfo>(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "n");
  EXPECT_EQ(c->startime(), "s");
  EXPECT_EQ(c->duration(), 5u);
  EXPECT_TRUE(c->has_conftype());
  EXPECT_FALSE(c->has_bitrate());
  EXPECT_FALSE(c->has_closeconf());
  const auto* apiVersion = [&] {
    ClearPosted();
    Feed(ev::Ev_MT_GetAPIVersion_Req, 200, cases[9].body, "mc");
    return Posted().at(0).Body<mt::TMTAPIVersionInfo>(1);
  }();
  ASSERT_NE(apiVersion, nullptr);
  EXPECT_EQ(apiVersion->apitype(), "mc");
  EXPECT_EQ(apiVersion->version(), "1.0");
  EXPECT_NE(errors.NewLines(kRestModule), "");
}

// The body in the debug log never shows a template's password or key.
TEST_F(MeetingInstantTest, BodyLogMasksPasswordAndKey) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "meeting_instant_mask.log", {{kRestModule, "rest"}});
  Feed(ev::Ev_MT_RestGetSimplePerTemplateByID_Req, 200,
       InstantOk(R"("template_id":"t-1","password":"Pw-Hidden-1","encrypted_key":"Key-Hidden-2","name":"Open")"));
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("t-1"), std::string::npos) << text;
  EXPECT_EQ(text.find("Pw-Hidden-1"), std::string::npos) << text;
  EXPECT_EQ(text.find("Key-Hidden-2"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
  const auto* t = Posted().at(0).Body<mt::TMTSimplePeronalTemplate>(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->password(), "Pw-Hidden-1");
  EXPECT_EQ(t->encryptedkey(), "Key-Hidden-2");
  EXPECT_FALSE(t->has_callchase());
}

}  // namespace
}  // namespace meetingtest
