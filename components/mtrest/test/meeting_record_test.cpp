// The recording and conference-terminal answers of the meeting API, fed
// through ApiCallBack_Meeting: their pages of 8, the closing message, the
// record fields and maps, and the answers without document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enum.pb.h"
#include "meeting_fixture.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace meetingtest {
namespace {

using Names = std::vector<std::string>;

class MeetingRecordTest : public MeetingAnswerTest {};

// A JSON array of n copies of item, "{n}" in it replaced by the position.
std::string RecordItems(int n, const std::string& item) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ",";
    std::string one = item;
    const size_t at = one.find("{n}");
    if (at != std::string::npos) one.replace(at, 3, std::to_string(i));
    out += one;
  }
  return out + "]";
}

// A list answer and the sizes of its pages (-1: a page without list, the
// unreadable-answer error); the closing message always comes last.
struct RecordPageCase {
  const char* label;
  const char* event;
  std::string body;
  std::vector<int> pages;
  uint32_t firstErrorId;
};

int RecordPageSize(const MeetingPosted& p) {
  if (const auto* list = p.Body<mt::TMTRecordList>(1)) return list->recordlist_size();
  if (const auto* list = p.Body<mt::TMTConfTerminalList>(1)) return list->confterminallist_size();
  return -1;
}

TEST_F(MeetingRecordTest, ListsInPagesOfEight) {
  const std::string rec = R"({"rec_id":"r{n}","video_name":"v"})";
  const std::string mt = R"({"mt_id":"m{n}","alias":"a","type":1,"protocol":1})";
  const auto body = [](const char* key, const std::string& items) {
    return std::string(R"({"success":true,")") + key + "\":" + items + "}";
  };
  const std::vector<RecordPageCase> cases = {
      {"20 recordings", ev::Ev_MT_RestGetRecordList_Req, body("recorders", RecordItems(20, rec)), {8, 8, 4}, 1000},
      {"no recorders key", ev::Ev_MT_RestGetRecordList_Req, R"({"success":true})", {0}, 1000},
      {"empty recorders", ev::Ev_MT_RestGetRecordList_Req, body("recorders", "[]"), {0}, 1000},
      {"8 terminals", ev::Ev_MT_RestGetConfTerminalList_Req, body("mts", RecordItems(8, mt)), {8}, 1000},
      {"10 terminals", ev::Ev_MT_RestGetConfTerminalList_Req, body("mts", RecordItems(10, mt)), {8, 2}, 1000},
      {"1 terminal", ev::Ev_MT_RestGetConfTerminalList_Req, body("mts", RecordItems(1, mt)), {1}, 1000},
      // An object in place of the list: the error in place of the pages.
      {"mts object", ev::Ev_MT_RestGetConfTerminalList_Req, body("mts", R"({"a":{"mt_id":"x"}})"), {-1}, 10000},
      {"recorders object", ev::Ev_MT_RestGetRecordList_Req, body("recorders", R"({"a":1,"b":2})"), {-1}, 10000},
  };
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "meeting_record_pages.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  for (const RecordPageCase& c : cases) {
    SCOPED_TRACE(c.label);
    ClearPosted();
    Feed(c.event, 200, c.body);
    const std::vector<MeetingPosted> posted = Posted();
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    const std::string rsp = RestAnswerName(c.event);
    const std::string fin = rsp.substr(0, rsp.size() - 4) + "_Fin_Rsp";
    std::vector<std::string> ids;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      EXPECT_EQ(posted[i].name, rsp);
      EXPECT_TRUE(OnRoute(posted[i]));
      ASSERT_NE(posted[i].Error(), nullptr);
      EXPECT_EQ(posted[i].Error()->errorid(), i == 0 ? c.firstErrorId : 1000u);
      EXPECT_EQ(RecordPageSize(posted[i]), c.pages[i]);
      if (const auto* list = posted[i].Body<mt::TMTConfTerminalList>(1)) {
        for (const auto& t : list->confterminallist()) ids.push_back(t.mtid());
      }
      if (const auto* list = posted[i].Body<mt::TMTRecordList>(1)) {
        for (const auto& r : list->recordlist()) ids.push_back(r.recordid());
      }
    }
    EXPECT_EQ(posted.back().name, fin);
    EXPECT_TRUE(OnRoute(posted.back()));
    EXPECT_EQ(posted.back().BodyCount(), 0u);
    // Every element sent once, in order.
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i].substr(1), std::to_string(i));
    const bool unreadable = c.firstErrorId == 10000;
    EXPECT_EQ(errors.NewLines(kRestModule).find("is no list") != std::string::npos, unreadable);
  }
}

TEST_F(MeetingRecordTest, RecordingFieldsAndMaps) {
  Feed(ev::Ev_MT_RestGetRecordList_Req, 200,
       R"({"success":true,"recorders":[
           {"rec_id":"r1","video_name":"Weekly","recorder_type":2,"state":2,"publish_mode":1,
            "recorder_mode":1,"anonymous":true,"main_stream":1,"dual_stream":false,"current_progress":42,
            "members":[{"mt_id":"m1"},{"mt_id":"m2"}]},
           {"rec_id":12,"state":5,"recorder_type":3}]})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetRecordList_Rsp, ev::Ev_MT_RestGetRecordList_Fin_Rsp}));
  const auto* list = posted[0].Body<mt::TMTRecordList>(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->recordlist_size(), 2);
  const mt::TMTRecordListMember& a = list->recordlist(0);
  EXPECT_EQ(a.recordid(), "r1");
  EXPECT_EQ(a.videoname(), "Weekly");
  EXPECT_EQ(a.emrecordtype(), mt::emTerminalRecord);
  EXPECT_EQ(a.emrecordstate(), mt::emSuspendRecord);
  EXPECT_TRUE(a.banonymous());
  EXPECT_TRUE(a.bmainstream());
  EXPECT_FALSE(a.bdualstream());
  EXPECT_TRUE(a.has_bdualstream());
  EXPECT_EQ(a.currentprogress(), 42u);
  ASSERT_EQ(a.recordmembers_size(), 2);
  EXPECT_EQ(a.recordmembers(1).mtid(), "m2");
  const mt::TMTRecordListMember& b = list->recordlist(1);
  EXPECT_EQ(b.recordid(), "12");
  EXPECT_EQ(b.emrecordstate(), mt::emDoNotRecord);
  EXPECT_EQ(b.emrecordtype(), mt::emStartRecordType);
  EXPECT_TRUE(b.has_videoname());
}

TEST_F(MeetingRecordTest, TerminalFieldsAndFallbacks) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "meeting_record_terminals.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  Feed(ev::Ev_MT_RestGetConfTerminalList_Req, 200,
       R"({"success":true,"mts":[
           {"alias":"Room A","e164":"0512","mt_id":"7","ip":"10.0.0.7","bitrate":2048,"online":true,
            "silence":1,"mute":false,"dual":true,"mix":true,"vmp":false,"inspection":true,"rec":true,
            "poll":false,"upload":true,"type":2,"call_mode":0,"protocol":5}]})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetConfTerminalList_Rsp, ev::Ev_MT_RestGetConfTerminalList_Fin_Rsp}));
  const auto* list = posted[0].Body<mt::TMTConfTerminalList>(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->confterminallist_size(), 1);
  const mt::TMTConfTerminalInfo& t = list->confterminallist(0);
  EXPECT_EQ(t.alias(), "Room A");
  EXPECT_EQ(t.e164(), "0512");
  EXPECT_EQ(t.mtid(), "7");
  EXPECT_EQ(t.ip(), "10.0.0.7");
  EXPECT_EQ(t.bitrate(), 2048u);
  EXPECT_TRUE(t.online());
  EXPECT_TRUE(t.silence());
  EXPECT_FALSE(t.mute());
  EXPECT_TRUE(t.has_mute());
  EXPECT_TRUE(t.dual());
  EXPECT_TRUE(t.mix());
  EXPECT_FALSE(t.vmp());
  EXPECT_TRUE(t.inspection());
  EXPECT_TRUE(t.record());
  EXPECT_FALSE(t.poll());
  EXPECT_TRUE(t.upload());
  EXPECT_EQ(t.emmttype(), mt::EmMt_Type_Other);
  EXPECT_EQ(t.emprotocol(), mt::em323);
  EXPECT_TRUE(t.has_emcallmode());
  const std::string lines = errors.Text();
  EXPECT_NE(lines.find("[Json2EmMtType] error nType[2]"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[Json2EmConfProtocol] error nEmProtocol[5]"), std::string::npos) << lines;
}

// A value of the wrong kind keeps what the element had and still answers.
TEST_F(MeetingRecordTest, WrongKindElementKeepsWhatWasRead) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "meeting_record_kind.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  Feed(ev::Ev_MT_RestGetRecordList_Req, 200,
       R"({"success":true,"recorders":[{"rec_id":"r0","video_name":"v","state":"x"},{"rec_id":"r1"}]})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetRecordList_Rsp, ev::Ev_MT_RestGetRecordList_Fin_Rsp}));
  const auto* list = posted[0].Body<mt::TMTRecordList>(1);
  ASSERT_EQ(list->recordlist_size(), 2);
  EXPECT_EQ(list->recordlist(0).videoname(), "v");
  EXPECT_FALSE(list->recordlist(0).has_emrecordstate());
  EXPECT_EQ(list->recordlist(1).recordid(), "r1");
  EXPECT_NE(errors.Text().find(" Json to TMTRecordListMember ["), std::string::npos);
}

TEST_F(MeetingRecordTest, StartRecordAnswersThenNotifies) {
  struct Row {
    const char* label;
    const char* body;
    const char* id;
  };
  for (const Row& r : {Row{"text", R"({"success":true,"rec_id":"rec-9"})", "rec-9"},
                       Row{"number", R"({"success":true,"rec_id":12})", "12"},
                       Row{"missing", R"({"success":true})", ""}}) {
    SCOPED_TRACE(r.label);
    ClearPosted();
    Feed(ev::Ev_MT_RestStartRecord_Req, 200, r.body);
    const auto posted = Posted();
    ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestStartRecord_Rsp, ev::Ev_MT_RestStartRecord_Ntf}));
    EXPECT_TRUE(OnRoute(posted[0]));
    ASSERT_EQ(posted[0].BodyCount(), 2u);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), r.id);
    EXPECT_TRUE(NoRoute(posted[1]));
    ASSERT_EQ(posted[1].BodyCount(), 1u);
    EXPECT_EQ(posted[1].Body<mt::TString>(0)->value(), r.id);
  }
}

TEST_F(MeetingRecordTest, AnswersWithoutDocument) {
  Feed(ev::Ev_MT_RestStopRecord_Req, 200, R"({"success":true,"rec_id":[1]})");
  auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestStopRecord_Rsp, ev::Ev_MT_RestStopRecord_Ntf}));
  EXPECT_TRUE(OnRoute(posted[0]));
  EXPECT_EQ(posted[0].BodyCount(), 1u);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  EXPECT_TRUE(NoRoute(posted[1]));
  EXPECT_EQ(posted[1].BodyCount(), 0u);

  ClearPosted();
  Feed(ev::Ev_MT_RestModifyRecordState_Req, 200, R"({"success":true})");
  posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestModifyRecordState_Rsp}));
  EXPECT_TRUE(OnRoute(posted[0]));
  EXPECT_EQ(posted[0].BodyCount(), 1u);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
}

TEST_F(MeetingRecordTest, RecordState) {
  Feed(ev::Ev_MT_RestGetRecordState_Req, 200,
       R"({"success":true,"rec_id":"ignored","video_name":"Weekly","recorder_type":1,"state":4,
           "current_progress":7,"members":[{"mt_id":"m1"}]})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetRecordState_Rsp}));
  EXPECT_TRUE(OnRoute(posted[0]));
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  const auto* state = posted[0].Body<mt::TMTRecordStateInfo>(1);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->videoname(), "Weekly");
  EXPECT_EQ(state->emrecordtype(), mt::emConferenceRecord);
  EXPECT_EQ(state->emrecordstate(), mt::emPrepareRecord);
  EXPECT_EQ(state->currentprogress(), 7u);
  ASSERT_EQ(state->recordmembers_size(), 1);
  EXPECT_EQ(state->recordmembers(0).mtid(), "m1");
  EXPECT_TRUE(state->has_banonymous());
}

}  // namespace
}  // namespace meetingtest
