// The conference list of an RTC terminal on the running service: the
// terminal service's request for the hold list goes to the REST service
// with the way back on its route; each page of the platform's list comes
// back to the terminal service as one list answer (code 1), the final
// answer as code 0 without entries, a failed fetch as code 2; another type
// is answered at once with code 2 and asks the platform nothing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcconflist.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

namespace {

using rtcsvctest::RtcEnv;

// The session that asked, as the terminal service put it on the route.
constexpr char kConfListAsker[] = "458753*0";

mt::TMTInstantConfElement ConfListEntry(const std::string& number, bool needPassword) {
  mt::TMTInstantConfElement conf;
  conf.set_name("Listed meeting " + number);
  conf.set_confid("05121199903" + number);
  conf.set_starttime("2026-12-19T09:30:15+08:00");
  conf.set_endtime("2026-12-19T11:30:15+08:00");
  conf.set_duration(120);
  conf.set_safeconf(mt::emMt_Hide);
  conf.set_publicconf(true);
  conf.set_needpassword(needPassword);
  conf.set_meeting_id("5c0e7a1d" + number);
  return conf;
}

mt::TRestErrorInfo ConfListError(uint32_t id) {
  mt::TRestErrorInfo error;
  error.set_errorid(id);
  return error;
}

class ConfListRestTest : public ::testing::Test {
 protected:
  ConfListRestTest() : rest(env.Bus().Fake("rest")) {
    rest.Subscribe({ev::Ev_MT_RestGetConferenceList_Req});
    env.Run();
  }

  // The terminal service asks for the list of `type` for the session.
  void Ask(uint32_t type) {
    const mt::TU32 body = mtpbtest::U32(type);
    CMtMsg req = rtcsvctest::Msg(ev::Ev_Mtpa_GetConfList_Req, {&body});
    req.SetReqPath({kConfListAsker});
    env.Svc().Send(req);
    env.Run();
  }

  // One list answer at the terminal service: type, code, the page's
  // numbers; on the request's route.
  std::vector<std::string> Answer(uint32_t type, uint32_t code) {
    mtbustest::Expectation got = env.Svc().Prepone(ev::Ev_Mtpa_ConfList_Rsp);
    got.WithBodyCount(3).WithBody(0, mtpbtest::U32(type)).WithBody(1, mtpbtest::U32(code));
    got.WithPath({kConfListAsker});
    std::vector<std::string> numbers;
    const auto* page = got.Found() ? got.Msg().GetBody<mt::TRpMtConfNameInfo>(2) : nullptr;
    EXPECT_NE(page, nullptr);
    if (page != nullptr) {
      for (const mt::TMtConfNameInfo& conf : page->conf_name_info()) numbers.push_back(conf.conf_e164());
    }
    return numbers;
  }

  RtcEnv env;
  mtbustest::FakePeer rest;
};

TEST_F(ConfListRestTest, HoldListComesPageByPageFromThePlatformAndEndsWithTheFinalAnswer) {
  Ask(0);
  mtbustest::Expectation req = rest.Expect(ev::Ev_MT_RestGetConferenceList_Req);
  ASSERT_TRUE(req.Found());
  mt::TMTGetIntanceConfList ask;
  ask.set_start(0);
  ask.set_count(kRtcConfListAsk);
  ask.set_ownconf(0);
  req.WithBodyCount(1).With(ask);
  // The way back: the asker, then the terminal service.
  req.WithPath({kConfListAsker, env.Svc().Key()});
  env.Svc().ExpectNone(ev::Ev_Mtpa_ConfList_Rsp);

  mt::TMTInstantConferenceList first;
  first.set_total(3);
  first.set_count(2);
  *first.add_instantconflist() = ConfListEntry("01", false);
  *first.add_instantconflist() = ConfListEntry("02", true);
  mt::TMTInstantConferenceList second;
  second.set_total(3);
  second.set_count(1);
  *second.add_instantconflist() = ConfListEntry("03", false);
  const mt::TRestErrorInfo ok = ConfListError(1000);
  rest.Reply(req, ev::Ev_MT_RestGetConferenceList_Rsp, {ok, first});
  rest.Reply(req, ev::Ev_MT_RestGetConferenceList_Rsp, {ok, second});
  rest.Reply(req, ev::Ev_MT_RestGetConferenceList_Fin_Rsp);
  env.Run();

  mtbustest::Expectation page = env.Svc().Prepone(ev::Ev_Mtpa_ConfList_Rsp);
  page.WithBody(0, mtpbtest::U32(0)).WithBody(1, mtpbtest::U32(kRtcConfListMore)).WithPath({kConfListAsker});
  const auto* names = page.Found() ? page.Msg().GetBody<mt::TRpMtConfNameInfo>(2) : nullptr;
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->conf_name_info_size(), 2);
  const mt::TMtConfNameInfo& conf = names->conf_name_info(1);
  EXPECT_EQ(conf.conf_name(), "Listed meeting 02");
  EXPECT_EQ(conf.conf_e164(), "0512119990302");
  EXPECT_EQ(conf.open_mode(), mt::emMt_Hide);
  EXPECT_TRUE(conf.is_public_conf());
  EXPECT_TRUE(conf.is_need_pwd());
  EXPECT_FALSE(names->conf_name_info(0).is_need_pwd());
  EXPECT_EQ(conf.conf_start_time().year(), 2026u);
  EXPECT_EQ(conf.conf_start_time().month(), 12u);
  EXPECT_EQ(conf.conf_start_time().day(), 19u);
  EXPECT_EQ(conf.conf_start_time().hour(), 9u);
  EXPECT_EQ(conf.conf_start_time().minute(), 30u);
  EXPECT_EQ(conf.conf_start_time().second(), 15u);
  EXPECT_EQ(Answer(0, kRtcConfListMore), std::vector<std::string>{"0512119990303"});
  EXPECT_EQ(Answer(0, kRtcConfListDone), std::vector<std::string>{});
  env.Svc().ExpectNone(ev::Ev_Mtpa_ConfList_Rsp);
}

TEST_F(ConfListRestTest, FailedFetchEndsTheListWithCodeTwo) {
  Ask(0);
  mtbustest::Expectation req = rest.Expect(ev::Ev_MT_RestGetConferenceList_Req);
  ASSERT_TRUE(req.Found());
  const mt::TRestErrorInfo failed = ConfListError(10000);
  rest.Reply(req, ev::Ev_MT_RestGetConferenceList_Rsp, {failed});
  env.Run();
  EXPECT_EQ(Answer(0, kRtcConfListFailed), std::vector<std::string>{});
  env.Svc().ExpectNone(ev::Ev_Mtpa_ConfList_Rsp);
}

TEST_F(ConfListRestTest, OtherTypesAreAnsweredAtOnceAndAskThePlatformNothing) {
  for (const uint32_t type : {1u, 2u, 3u}) {
    SCOPED_TRACE(type);
    Ask(type);
    EXPECT_EQ(Answer(type, kRtcConfListFailed), std::vector<std::string>{});
  }
  rest.ExpectNone(ev::Ev_MT_RestGetConferenceList_Req);
}

TEST_F(ConfListRestTest, RequestWithoutTypeOrAskerAndAnswerWithoutWayBackAreDropped) {
  env.Svc().Send(ev::Ev_Mtpa_GetConfList_Req);  // no type
  const mt::TU32 hold = mtpbtest::U32(0);
  env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_GetConfList_Req, {&hold}));  // nobody on the route
  env.Run();
  rest.ExpectNone(ev::Ev_MT_RestGetConferenceList_Req);
  // REST answers whose route names nobody.
  env.PostToService(rtcsvctest::Msg(ev::Ev_MT_RestGetConferenceList_Fin_Rsp));
  const mt::TRestErrorInfo failed = ConfListError(10000);
  env.PostToService(rtcsvctest::Msg(ev::Ev_MT_RestGetConferenceList_Rsp, {&failed}));
  env.Svc().ExpectNone(ev::Ev_Mtpa_ConfList_Rsp);
}

}  // namespace

namespace {

// The platform's start time: a time of the form the meeting API gives
// becomes the record's fields; anything else leaves the start time out.
TEST(ConfListNames, StartTimeIsTakenOnlyWhenItIsATime) {
  struct Row {
    const char* text;
    bool taken;
  } const rows[] = {
      {"2026-12-19T09:30:15+08:00", true},
      {"2026-12-19T23:59:59Z", true},
      {"", false},
      {"soon", false},
      {"2026-13-19T09:30:15+08:00", false},
      {"2026-12-00T09:30:15+08:00", false},
      {"2026-12-19T24:00:00+08:00", false},
      {"2026-12-19", false},
      {"99999999999-12-19T09:30:15", false},
      {"-2026-12-19T09:30:15", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    mt::TMTInstantConferenceList list;
    mt::TMTInstantConfElement* conf = list.add_instantconflist();
    conf->set_confid("0512119990301");
    conf->set_starttime(row.text);
    mt::TRpMtConfNameInfo out;
    CMtRtcConfList::ToConfNames(list, out);
    ASSERT_EQ(out.conf_name_info_size(), 1);
    EXPECT_EQ(out.conf_name_info(0).conf_e164(), "0512119990301");
    EXPECT_EQ(out.conf_name_info(0).has_conf_start_time(), row.taken);
  }
}

}  // namespace
