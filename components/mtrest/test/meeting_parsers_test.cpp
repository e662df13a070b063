// The meeting parsers through the frame: paging, field maps and the edge
// cases of the template, conference, personal room and meetings answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enum.pb.h"
#include "enum1.pb.h"
#include "meeting_fixture.h"
#include "rest_meeting_api.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"
#include "mtmsg/msgnames.h"

namespace meetingtest {
namespace {

using Names = std::vector<std::string>;

class MeetingParsersTest : public MeetingAnswerTest {
 protected:
  // {"success":true, <fields>}
  static std::string Ok(const std::string& fields) {
    return fields.empty() ? R"({"success":true})" : R"({"success":true,)" + fields + "}";
  }
  static std::string Objects(int n, const std::string& each = "{}") {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + each;
    return out + "]";
  }
};

// Pages of a list answer: the counts carried by each "_Rsp", then whether
// the "_Fin_Rsp" closed it.
template <class List>
std::vector<uint32_t> PageCounts(const std::vector<MeetingPosted>& posted, const std::string& rsp,
                                 uint32_t (List::*count)() const) {
  std::vector<uint32_t> counts;
  for (const MeetingPosted& p : posted) {
    if (p.name != rsp) continue;
    const List* list = p.Body<List>(1);
    EXPECT_NE(list, nullptr) << rsp;
    if (list != nullptr) counts.push_back((list->*count)());
  }
  return counts;
}

TEST_F(MeetingParsersTest, PersonalTemplateListPages) {
  struct Row {
    std::string list;
    std::vector<uint32_t> pages;
  };
  const std::vector<Row> rows = {
      {R"("personal_templates":[])", {0}},        {R"("personal_templates":null)", {0}},
      {"", {0}},                                  {R"("personal_templates":)" + Objects(4), {4}},
      {R"("personal_templates":)" + Objects(5), {4, 1}}, {R"("personal_templates":)" + Objects(9), {4, 4, 1}},
  };
  for (const Row& r : rows) {
    ClearPosted();
    Feed(ev::Ev_MT_RestGetPersonalTemplatesList_Req, 200, Ok(r.list));
    const auto posted = Posted();
    EXPECT_EQ(PageCounts(posted, ev::Ev_MT_RestGetPersonalTemplatesList_Rsp,
                         &mt::TMTPersonalTemplatesList::dwcount),
              r.pages)
        << r.list;
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp);
    EXPECT_EQ(posted.back().BodyCount(), 0u);
    for (const MeetingPosted& p : posted) EXPECT_TRUE(OnRoute(p));
    for (size_t i = 0; i + 1 < posted.size(); ++i) {
      const auto* page = posted[i].Body<mt::TMTPersonalTemplatesList>(1);
      EXPECT_EQ(static_cast<uint32_t>(page->personaltemplatemember_size()), page->dwcount());
      EXPECT_EQ(posted[i].Error()->errorid(), 1000u);
    }
  }
}

TEST_F(MeetingParsersTest, PersonalTemplateElementFields) {
  Feed(ev::Ev_MT_RestGetPersonalTemplatesList_Req, 200,
       Ok(R"("personal_templates":[)"
          R"({"template_id":"a","name":"A","safe_conf":0,"encrypted_type":3,"conf_type":1,"enable_rtc":true,)"
          R"("dual_mode":5,"resolution":0,"encrypted_key":12345,"enable_audience":true},)"
          R"({"template_id":"b","name":"B","bitrate":"fast","mute":true},)"
          R"({"safe_conf":1,"encrypted_type":4,"conf_type":7,"enable_rtc":1,"dual_mode":-1,"resolution":17}])"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = posted[0].Body<mt::TMTPersonalTemplatesList>(1);
  ASSERT_EQ(page->dwcount(), 3u);
  const mt::TMTPersonalTemplateMember& a = page->personaltemplatemember(0);
  EXPECT_EQ(a.safeconf(), mt::emMt_OPEN);
  EXPECT_EQ(a.encryptedtype(), mt::emSM4);
  EXPECT_EQ(a.meetingtype(), mt::emRestMeetingType_Mix);
  EXPECT_EQ(a.dualmode(), mt::emRestDual_any);
  EXPECT_EQ(a.resolution(), mt::emMtVResEnd);
  EXPECT_TRUE(a.has_encryptedkey());
  EXPECT_EQ(a.encryptedkey(), "");
  EXPECT_TRUE(a.enable_audience());
  // A failing member keeps what was read before the failure.
  const mt::TMTPersonalTemplateMember& b = page->personaltemplatemember(1);
  EXPECT_EQ(b.templateid(), "b");
  EXPECT_EQ(b.name(), "B");
  EXPECT_FALSE(b.has_bitrate());
  EXPECT_FALSE(b.has_initmute());
  const mt::TMTPersonalTemplateMember& c = page->personaltemplatemember(2);
  EXPECT_EQ(c.safeconf(), mt::emMt_Hide);
  EXPECT_EQ(c.encryptedtype(), mt::emSM1);
  EXPECT_EQ(c.meetingtype(), mt::emRestMeetingType_Public);
  EXPECT_EQ(c.dualmode(), mt::emRestDual_any);
  EXPECT_EQ(c.resolution(), mt::emMtVResEnd);
  // Every mapped field is set, present keys or not.
  EXPECT_TRUE(c.has_maxjoinmt());
  EXPECT_TRUE(c.has_anonymous_mt());
}

TEST_F(MeetingParsersTest, CommonTemplateListAndDetail) {
  Feed(ev::Ev_MT_RestGetCommonTemplateList_Req, 200, Ok(R"("public_templates":)" + Objects(5)));
  EXPECT_EQ(PageCounts(Posted(), ev::Ev_MT_RestGetCommonTemplateList_Rsp, &mt::TMTCommonTemplatesList::dwcount),
            (std::vector<uint32_t>{4, 1}));
  ClearPosted();
  Feed(ev::Ev_MT_RestGetCommonTemplateByID_Req, 200,
       Ok(R"("template_id":"c","encrypted_key":77,"vmp":null,"video_formats":[{"format":4,"resolution":13},{}],)"
          R"("recorder":{"recorder_mode":2,"vrs_id":"v"})"));
  auto posted = Posted();
  ASSERT_EQ(PostedNames(), Names{ev::Ev_MT_RestGetCommonTemplateByID_Rsp});
  const auto* common = posted[0].Body<mt::TMTCommonTemplate>(1);
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->encryptedkey(), "77");
  EXPECT_TRUE(common->vmp().has_enable());
  EXPECT_FALSE(common->vmp().enable());
  EXPECT_FALSE(common->vmp().has_mode());
  EXPECT_TRUE(common->has_mix());
  EXPECT_EQ(common->mix().mode(), mt::emMcuNoMix);
  EXPECT_EQ(common->dcsattr().emdcsmode(), mt::emConfModeStop);
  ASSERT_EQ(common->videoformatlist_size(), 2);
  EXPECT_EQ(common->videoformatlist(0).videoformat(), mt::emVH264);
  EXPECT_EQ(common->videoformatlist(1).resolution(), mt::emMtVResEnd);
  EXPECT_EQ(common->recordattr().emrecordmode(), mt::emLiveMode);
  EXPECT_EQ(common->recordattr().vrsid(), "v");
  EXPECT_FALSE(common->has_password());

  ClearPosted();
  Feed(ev::Ev_MT_RestGetCommonTemplateByID_Req, 200, Ok(R"("vmp":{"mode":2},"mix":{"mode":1})"));
  posted = Posted();
  common = posted[0].Body<mt::TMTCommonTemplate>(1);
  EXPECT_TRUE(common->vmp().enable());
  EXPECT_EQ(common->vmp().mode(), mt::emAutoScreenVmp);
  EXPECT_EQ(common->mix().mode(), mt::emMcuWholeMix);
}

TEST_F(MeetingParsersTest, CommonTemplateChangesNotify) {
  Feed(ev::Ev_MT_RestCreateCommonTemplate_Req, 200, Ok(R"("template_id":"n1")"));
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestCreateCommonTemplate_Rsp, ev::Ev_MT_RestCreateCommonTemplate_Ntf}));
  EXPECT_TRUE(posted[0].Error()->has_errorinfo());
  EXPECT_EQ(posted[0].Error()->errorinfo(), "");
  EXPECT_EQ(posted[1].Body<mt::TString>(0)->value(), "n1");
  EXPECT_TRUE(NoRoute(posted[1]));
}

TEST_F(MeetingParsersTest, BookedConferenceListPages) {
  struct Row {
    std::string fields;
    std::vector<uint32_t> counts;
  };
  const std::vector<Row> rows = {
      {R"("total":0,"booked_confs":)" + Objects(3), {0}},
      {R"("total":12,"booked_confs":[])", {}},
      {R"("total":12,"booked_confs":)" + Objects(6), {4, 2}},
  };
  for (const Row& r : rows) {
    ClearPosted();
    Feed(ev::Ev_MT_RestGetBookConferenceList_Req, 200, Ok(r.fields));
    const auto posted = Posted();
    EXPECT_EQ(PageCounts(posted, ev::Ev_MT_RestGetBookConferenceList_Rsp, &mt::TMTBookConferenceList::count),
              r.counts)
        << r.fields;
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetBookConferenceList_Fin_Rsp);
    for (const MeetingPosted& p : posted) {
      if (p.name != ev::Ev_MT_RestGetBookConferenceList_Rsp) continue;
      const auto* list = p.Body<mt::TMTBookConferenceList>(1);
      EXPECT_EQ(list->total(), r.counts == std::vector<uint32_t>{0} ? 0u : 12u);
      EXPECT_EQ(static_cast<uint32_t>(list->bookconflist_size()), list->count());
    }
  }
}

TEST_F(MeetingParsersTest, BookedConferenceElementFields) {
  Feed(ev::Ev_MT_RestGetBookConferenceList_Req, 200,
       Ok(R"("total":4,"booked_confs":[{"name":"n","one_reforming":"5","invited_mt_num":3.0,"max_join_mt":8},)"
          R"({"password":"pw","invited_mt_num":3.5},{"password":7},{"name":"x","creator":{"name":"c"}}])"));
  const auto posted = Posted();
  const auto* list = posted[0].Body<mt::TMTBookConferenceList>(1);
  ASSERT_EQ(list->bookconflist_size(), 4);
  const mt::TMTConferenceElement& first = list->bookconflist(0);
  EXPECT_EQ(first.password(), " ");
  EXPECT_EQ(first.onereforming(), 0u);
  EXPECT_EQ(first.invitedmtnum(), 3u);
  EXPECT_EQ(first.maxjoinmt(), 8u);  // read on past the string
  EXPECT_EQ(list->bookconflist(1).password(), "pw");
  EXPECT_EQ(list->bookconflist(1).invitedmtnum(), 0u);
  EXPECT_EQ(list->bookconflist(2).password(), " ");
  EXPECT_TRUE(first.has_confinitiator());
  EXPECT_EQ(list->bookconflist(3).confinitiator().name(), "c");
}

TEST_F(MeetingParsersTest, BookedConferenceDetail) {
  struct Row {
    std::string fields;
    mt::EmRestMeetingSafeType type;
    uint32_t real;
  };
  for (const Row& r : {Row{R"("conf_type":1,"enable_rtc":0)", mt::emRestMeetingType_Port, 1},
                       Row{R"("conf_type":9)", mt::emRestMeetingType_Public, 9}}) {
    ClearPosted();
    Feed(ev::Ev_MT_RestGetBookConferenceInfoByID_Req, 200, Ok(r.fields + R"(,"vmp":null,"poll":{"num":2})"));
    const auto posted = Posted();
    const auto* info = posted[0].Body<mt::TMTBookConferenceInfo>(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->conftype(), r.type);
    EXPECT_EQ(info->real_conf_type(), r.real);
    EXPECT_TRUE(info->vmp().has_enable());
    EXPECT_FALSE(info->vmp().enable());
    EXPECT_FALSE(info->vmp().has_style());
    EXPECT_TRUE(info->poll().enable());
    EXPECT_EQ(info->poll().num(), 2u);
    EXPECT_TRUE(info->has_recordattr());
    EXPECT_TRUE(info->has_speaker());
  }
  // A string where a number is stops the detail at that key.
  ClearPosted();
  Feed(ev::Ev_MT_RestGetBookConferenceInfoByID_Req, 200, Ok(R"("name":"b","one_reforming":"5","auto_end":true)"));
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), Names{ev::Ev_MT_RestGetBookConferenceInfoByID_Rsp});
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  const auto* info = posted[0].Body<mt::TMTBookConferenceInfo>(1);
  EXPECT_EQ(info->name(), "b");
  EXPECT_TRUE(info->has_preoccpuyresouce() == false);
  EXPECT_FALSE(info->has_onereforming());
  EXPECT_FALSE(info->has_autoend());
}

TEST_F(MeetingParsersTest, ConferenceDetailStatesAndRooms) {
  for (int state : {4, 5, 0}) {
    ClearPosted();
    Feed(ev::Ev_MT_RestGetConferenceInfoByID_Req, 200,
         Ok(R"("state":)" + std::to_string(state) +
            R"(,"rooms":[{"id":1,"name":"r1"},null,{"id":"bad","name":"x"},{"id":4,"region_name":"z"}])"));
    const auto posted = Posted();
    const auto* info = posted[0].Body<mt::TMTConferenceInfo>(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->state(), mt::emRestMeetingState_End) << state;
    ASSERT_EQ(info->rooms_size(), 4);
    EXPECT_EQ(info->rooms(0).name(), "r1");
    EXPECT_FALSE(info->rooms(1).has_id());
    EXPECT_FALSE(info->rooms(2).has_id());
    EXPECT_EQ(info->rooms(3).id(), 4u);
    EXPECT_EQ(info->rooms(3).region_name(), "z");
  }
  ClearPosted();
  Feed(ev::Ev_MT_RestGetConferenceInfoByID_Req, 200, Ok(R"("state":6,"rooms":{"a":1})"));
  const auto posted = Posted();
  EXPECT_EQ(posted[0].Body<mt::TMTConferenceInfo>(1)->state(), mt::emRestMeetingState_Pending);
}

TEST_F(MeetingParsersTest, CreateConferenceNotifiesConfIdOnly) {
  Feed(ev::Ev_MT_RestCreateConference_Req, 200, Ok(R"("conf_id":"0001","meeting_id":"m-1")"));
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestCreateConference_Rsp, ev::Ev_MT_RestCreateConference_Ntf}));
  ASSERT_EQ(posted[0].BodyCount(), 3u);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "0001");
  EXPECT_EQ(posted[0].Body<mt::TString>(2)->value(), "m-1");
  ASSERT_EQ(posted[1].BodyCount(), 1u);
  EXPECT_EQ(posted[1].Body<mt::TString>(0)->value(), "0001");
  EXPECT_TRUE(NoRoute(posted[1]));
}

TEST_F(MeetingParsersTest, NameCheckAndShareLink) {
  Feed(ev::Ev_MT_RestGetConfNameVerify_Req, 200, Ok(R"("result":2)"));
  Feed(ev::Ev_MT_GetShareConfLink_Req, 200, Ok(R"("conf_link":"https://x/y")"), nullptr);
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetConfNameVerify_Rsp, ev::Ev_MT_GetShareConfLink_Rsp}));
  ASSERT_EQ(posted[0].BodyCount(), 1u);
  ASSERT_EQ(posted[0].Error()->params_size(), 1);
  EXPECT_EQ(posted[0].Error()->params(0), 2u);
  EXPECT_EQ(posted[1].Body<mt::TString>(1)->value(), "https://x/y");
}

TEST_F(MeetingParsersTest, MeetingsListPagesAndElements) {
  struct Row {
    std::string fields;
    std::vector<uint32_t> counts;
  };
  const std::vector<Row> rows = {
      {R"("total":0,"meetings":)" + Objects(2), {0}},
      {R"("total":3,"meetings":)" + Objects(3), {3}},
      {R"("total":9,"meetings":[])", {}},
  };
  for (const Row& r : rows) {
    ClearPosted();
    Feed(ev::Ev_MT_RestGetMeetingsList_Req, 200, Ok(r.fields));
    const auto posted = Posted();
    EXPECT_EQ(PageCounts(posted, ev::Ev_MT_RestGetMeetingsList_Rsp, &mt::TMTMeetingsList::count), r.counts)
        << r.fields;
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetMeetingsList_Fin_Rsp);
  }
  ClearPosted();
  Feed(ev::Ev_MT_RestGetMeetingsList_Req, 200,
       Ok(R"("total":3,"meetings":[{"state":5,"name":"a","start_time":"2024-01-02 10:00"},{"state":6},{}])"));
  const auto posted = Posted();
  const auto* list = posted[0].Body<mt::TMTMeetingsList>(1);
  ASSERT_EQ(list->meetings_size(), 3);
  EXPECT_EQ(list->meetings(0).state(), 3u);
  EXPECT_EQ(list->meetings(0).startime(), "2024-01-02 10:00");
  EXPECT_EQ(list->meetings(1).state(), 6u);
  EXPECT_EQ(list->meetings(2).state(), 3u);
  // Without "creator" the initiator is present with the converter's zeros.
  const mt::TMTConfInitiator& creator = list->meetings(2).confinitiator();
  EXPECT_TRUE(list->meetings(2).has_confinitiator());
  EXPECT_TRUE(creator.has_name());
  EXPECT_EQ(creator.accounttype(), mt::emAddrIP);
  EXPECT_FALSE(creator.has_telephone());
}

TEST_F(MeetingParsersTest, PersonalMeetingRoom) {
  Feed(ev::Ev_MT_RestCreatePersonalMeetingRoom_Req, 200, Ok(R"("template_id":"p1","description":"ok")"));
  auto posted = Posted();
  ASSERT_EQ(PostedNames(), Names{ev::Ev_MT_RestCreatePersonalMeetingRoom_Rsp});
  ASSERT_EQ(posted[0].BodyCount(), 3u);
  EXPECT_EQ(posted[0].Error()->errorinfo(), "ok");
  EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "p1");
  EXPECT_TRUE(posted[0].Body<mt::TString>(2)->has_value());
  EXPECT_EQ(posted[0].Body<mt::TString>(2)->value(), "");

  ClearPosted();
  Feed(ev::Ev_MT_RestGetPersonalMeetingRoom_Req, 200, Ok(R"("conf_type":1,"enable_rtc":true,"e164":"")"));
  Feed(ev::Ev_MT_RestGetPerTemplateByID_Req, 200, Ok(R"("conf_type":1,"enable_rtc":true)"));
  posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp, ev::Ev_MT_RestGetPerTemplateByID_Rsp}));
  const auto* room = posted[0].Body<mt::TMTPeronalTemplate>(1);
  EXPECT_EQ(room->meetingtype(), mt::emRestMeetingType_Port);
  EXPECT_FALSE(room->has_conf_e164());
  EXPECT_EQ(posted[1].Body<mt::TMTPeronalTemplate>(1)->meetingtype(), mt::emRestMeetingType_Mix);

  ClearPosted();
  Feed(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req, 200, Ok(R"("conf_id":"c9","meeting_id":"m9")"));
  Feed(ev::Ev_MT_RestModifyPersonalMeetingRoom_Req, 200, Ok(R"("template_id":"p2")"));
  posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "c9");
  EXPECT_EQ(posted[0].Body<mt::TString>(2)->value(), "m9");
  ASSERT_EQ(posted[1].BodyCount(), 2u);
  EXPECT_EQ(posted[1].Body<mt::TString>(1)->value(), "p2");
  for (const MeetingPosted& p : posted) EXPECT_TRUE(OnRoute(p));
}

TEST_F(MeetingParsersTest, ConferenceListFillsJoinList) {
  struct Row {
    std::string fields;
    std::vector<uint32_t> counts;
    size_t joined;
  };
  const std::string five = R"([{"name":"c1","conf_id":"001","bitrate":1024},{},{},{},{"name":"c5"}])";
  const std::vector<Row> rows = {
      {R"("total":5,"confs":)" + five, {4, 1}, 5},
      {R"("total":0,"confs":)" + five, {0}, 0},
      {R"("total":3,"confs":[])", {}, 0},
      {R"("total":3)", {}, 0},
      {R"("total":"5","confs":)" + five, {0}, 0},
      {R"("total":2,"confs":[7,{"name":"n"}])", {2}, 2},
  };
  for (const Row& r : rows) {
    ClearPosted();
    RestClearJoinConfList();
    Feed(ev::Ev_MT_RestGetConferenceList_Req, 200, Ok(r.fields));
    const auto posted = Posted();
    EXPECT_EQ(PageCounts(posted, ev::Ev_MT_RestGetConferenceList_Rsp, &mt::TMTInstantConferenceList::count),
              r.counts)
        << r.fields;
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetConferenceList_Fin_Rsp);
    EXPECT_EQ(RestJoinConfListSize(), r.joined) << r.fields;
  }
  // The last row: the entry that is no object leaves an empty element and
  // an empty join entry.
  mt::TMtJoinConfParamList joined;
  RestCopyJoinConfList(joined);
  ASSERT_EQ(joined.list_size(), 2);
  EXPECT_EQ(joined.list(0).conf_name(), "");
  EXPECT_EQ(joined.list(0).call_rate(), 0u);
  EXPECT_EQ(joined.list(1).conf_name(), "n");

  ClearPosted();
  RestClearJoinConfList();
  Feed(ev::Ev_MT_RestGetConferenceList_Req, 200, Ok(R"("total":5,"confs":)" + five));
  RestCopyJoinConfList(joined);
  EXPECT_EQ(joined.list(0).conf_name(), "c1");
  EXPECT_EQ(joined.list(0).conf_e164(), "001");
  EXPECT_EQ(joined.list(0).call_rate(), 1024u);
  const auto* page = Posted()[0].Body<mt::TMTInstantConferenceList>(1);
  EXPECT_EQ(page->total(), 5u);
  EXPECT_EQ(page->instantconflist(0).confid(), "001");
  RestClearJoinConfList();
  EXPECT_EQ(RestJoinConfListSize(), 0u);
}

}  // namespace
}  // namespace meetingtest
