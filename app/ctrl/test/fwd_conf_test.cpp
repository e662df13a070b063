// The conference adapter's requests on the real client API, started by the
// owner as the desktop starts it (session 1 logged in at the fake gateway):
// a row per request with the message it posts from session 1 (name, bodies)
// and the result it returns; the arguments the adapter adds itself (the
// invitation's video-call flag, the forbid flags, the stack protocol); the
// state queries over the cache the gateway's notifications fill; the
// conference list's count written back; and every request once session 1 is
// gone (1) or the package is stopped (the package's code), nothing posted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/confctrl_lists.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace fwd_conf_test {

using mtbustest::Body;

// EmConfProtocol: RTC.
constexpr uint32_t kRtc = 5;

using mtapitesting::Zeroed;

// The records the requests take, filled where the bus shows them.
struct Records {
  // Default member initialisers run before this body, so the records declared below are already
  // allocated and zeroed when they are filled here. A field left out stays zero, and the expected
  // bodies in Requests() follow from the values set here, so the two change together.
  Records() {
    // The first octet sits in the lowest byte: 16777226 is 0x0100000A, where 0x0A is the 10 and
    // the 0x01 at the top is the last octet, 1.
    invite->tIpAddr.dwIp = 16777226u;  // 10.0.0.1
    invite->tIpAddr.dwPort = 1720;
    std::strcpy(invite->achAlias, "801");
    // Nothing here marks the call as one that creates a conference, yet the row that sends this
    // record expects bcreate_conf: true. The flag is added between the caller's record and the
    // bus.
    call->emCallAddrType = 1;
    call->wCallRate = 2048;
    std::strcpy(call->tCalledAlias.atAlias[0].achAlias, "9001");
    call->tCalledAlias.atAlias[0].emType = 1;
    call->tCalledAlias.byAliasNum = 1;
    join->wCallRate = 1024;
    std::strcpy(join->achConfE164, "0512110007");
    play->dwIndex = 7;
    play->byPlaylistNum = 1;
    std::strcpy(play->atPlaylist[0].achStreamid, "peer-video-1");
    // The count goes with the id array: with 1 here, the posted body holds the single id 1001.
    status->dwDwassignmtidNum = 1;
    status->Dwassignmtid[0] = 1001;
    status->dwDwstatus = 1;
    std::strcpy(create->achConfName, "board");
    res->adwRes[0] = 3;  // emMtCIF
    res->adwRes[1] = 5;  // emMt4CIF
    res->adwRes[2] = 7;  // a slot past the number in use
    // The number in use bounds what is sent: slots 0 and 1 go out as emMtCIF and emMt4CIF, and the
    // 7 in slot 2 must not appear in the body.
    res->byNum = 2;
  }
  // Held by value and passed by address to three rows: drop, call offline and the member's status.
  // The two that post expect mcu_id 3 and ter_id 17.
  TMtId_Api ter{3, 17};
  std::unique_ptr<TMtAddr_Api> invite = Zeroed<TMtAddr_Api>();
  std::unique_ptr<TMtCallParam_Api> call = Zeroed<TMtCallParam_Api>();
  std::unique_ptr<TMtJoinConfParam_Api> join = Zeroed<TMtJoinConfParam_Api>();
  std::unique_ptr<TRtcPlayParam_Api> play = Zeroed<TRtcPlayParam_Api>();
  std::unique_ptr<TRtcGetMtStatusParam_Api> status = Zeroed<TRtcGetMtStatusParam_Api>();
  std::unique_ptr<TMtCreateConfParam_Api> create = Zeroed<TMtCreateConfParam_Api>();
  std::unique_ptr<CConfCtrl::TH264ResList> res = Zeroed<CConfCtrl::TH264ResList>();
  // An output record: the status query fills it from the cache, so nothing in it is compared with
  // a posted body.
  std::unique_ptr<TMtEntityStatus_Api> entity = Zeroed<TMtEntityStatus_Api>();
  // The array reaches GetMtRangeTerReq as a plain pointer with no length, so it must hold three
  // numbers. They go out as three separate bodies in this order: 4, 10, 20.
  const uint32_t range[3] = {4, 10, 20};
};

// One request as a model makes it: the message it posts with session 1 up
// (empty: none; the request still answers 0) and that message's bodies, in
// order, with their number.
struct Req {
  // Names the row in the failure trace, since the rows share the same checking lines.
  const char* what;
  // Takes the adapter and the records as arguments instead of capturing them, so one table serves
  // both the test that expects posts and the tests that expect refusals.
  std::function<uint32_t(CConfCtrl&, Records&)> call;
  // Its first character is read to tell whether a message is due, so a row that posts nothing
  // needs an empty string here and not a null pointer.
  const char* posts;
  std::vector<Body> bodies;
  // Given apart from the list because a message can be expected by its number of bodies without
  // spelling them out: the thread test passes an empty list with the number 1.
  int bodyCount;
};

// Builds the table afresh on each call. Rows read their arguments from Records when they are
// called, not when the table is built. A row added here is picked up by the posting test and by
// both refusal tests, so it must answer 0 with the session up and the refusal code without it.
std::vector<Req> Requests() {
  // Several rows show a value changed or added on the way. SetStack(1, 2) takes the switch first,
  // but the protocol goes out first: 2, then true. StackOnOff carries no protocol, and 1 is sent
  // for it. SetConfDumb(1) posts true and then the added forbid flag, false.
  // ModifyConfOpenModeCmd(2) posts true, as the body is a boolean and 2 is not zero.
  return {
      {"make call", [](CConfCtrl& c, Records&) { return c.MakeCallCmd("0512119990001", 2048, kRtc); },
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
       {{"mt.TMtCallParam",
         R"(conf_protocol: emrtc call_rate: 2048 called_alias { alias { alias: "0512119990001" } })"}},
       1},
      {"set up a conference", [](CConfCtrl& c, Records& r) { return c.SetupCreateConf(r.call.get()); },
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {{"mt.TMtCallParam", "bcreate_conf: true call_rate: 2048"}}, 1},
      {"accept", [](CConfCtrl& c, Records&) { return c.AcceptCmd(); }, ev::Ev_MT_BLL_Conf_AcceptCall_Cmd, {}, 0},
      {"hang up", [](CConfCtrl& c, Records&) { return c.HangupConfCmd(1); }, ev::Ev_MT_BLL_Conf_HangupCall_Cmd,
       {{"mt.TU32", "value: 1"}}, 1},
      {"reject", [](CConfCtrl& c, Records&) { return c.RejectConfCmd(); }, ev::Ev_MT_BLL_Conf_RejectCall_Cmd, {}, 0},
      {"link state", [](CConfCtrl& c, Records&) { return c.GetConfLinkStateReq(); },
       ev::Ev_MT_BLL_Conf_CallLinkState_Req, {}, 0},
      {"list of kind 2", [](CConfCtrl& c, Records&) { return c.GetConfListReq(2); }, ev::Ev_MT_BLL_Conf_GetConfList_Req,
       {{"mt.TU32", "value: 2"}}, 1},
      {"join", [](CConfCtrl& c, Records& r) { return c.JoinConfCmd(r.join.get()); }, ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
       {{"mt.TMtJoinConfParam", R"(call_rate: 1024 conf_e164: "0512110007")"}}, 1},
      {"create", [](CConfCtrl& c, Records& r) { return c.CreateConfCmd(r.create.get()); },
       ev::Ev_MT_BLL_Conf_CreateConf_Cmd, {{"mt.TMtCreateConfParam", R"(conf_name: "board")"}}, 1},
      {"detail", [](CConfCtrl& c, Records&) { return c.GetConfDetailCmd("0512110007"); },
       ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd, {{"mt.TString", R"(value: "0512110007")"}}, 1},
      {"room numbers", [](CConfCtrl& c, Records&) { return c.GetConfListNumCmd(); }, ev::Ev_MT_BLL_Conf_GetRoomNum_Cmd,
       {}, 0},
      {"online", [](CConfCtrl& c, Records&) { return c.GetOnLineTerListReq(); }, ev::Ev_MT_BLL_Conf_OnLineTerList_Req,
       {}, 0},
      {"offline", [](CConfCtrl& c, Records&) { return c.GetOffLineTerListReq(); },
       ev::Ev_MT_BLL_Conf_OffLineTerList_Req, {}, 0},
      {"resolutions: the slots in use", [](CConfCtrl& c, Records& r) { return c.AdjustH264Res(r.res.get()); },
       ev::Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd, {{"mt.TMtRpRes", "res: emMtCIF res: emMt4CIF"}}, 1},
      {"main video off", [](CConfCtrl& c, Records&) { return c.MainVideoOff(); }, ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd,
       {}, 0},
      {"conference information", [](CConfCtrl& c, Records&) { return c.GetConfInfoCmd(); },
       ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd, {}, 0},
      {"password answer", [](CConfCtrl& c, Records&) { return c.SetConfPwdCmd("Pw#7781"); },
       ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, {{"mt.TBytes", R"(value: "Pw#7781")"}}, 1},
      {"drop", [](CConfCtrl& c, Records& r) { return c.DropConfTerCmd(&r.ter); }, ev::Ev_MT_BLL_Conf_DropTer_Cmd,
       {{"mt.TMtId", "mcu_id: 3 ter_id: 17"}}, 1},
      {"end", [](CConfCtrl& c, Records&) { return c.EndConfCmd(); }, ev::Ev_MT_BLL_Conf_EndConf_Cmd, {}, 0},
      {"prolong", [](CConfCtrl& c, Records&) { return c.ProlongConfTimeCmd(30); }, ev::Ev_MT_BLL_Conf_ReqProlong_Cmd,
       {{"mt.TU16", "value: 30"}}, 1},
      {"invite: always a video call", [](CConfCtrl& c, Records& r) { return c.InviteTerCmd(r.invite.get()); },
       ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", R"(alias: "801")"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"call offline", [](CConfCtrl& c, Records& r) { return c.CallOffLineTerCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, {{"mt.TMtId", "mcu_id: 3 ter_id: 17"}}, 1},
      {"name", [](CConfCtrl& c, Records&) { return c.ModifyConfNameCmd("retro"); },
       ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, {{"mt.TString", R"(value: "retro")"}}, 1},
      {"time: the API posts nothing", [](CConfCtrl& c, Records&) { return c.ModifyConfTimeCmd(30); }, "", {}, 0},
      {"password change", [](CConfCtrl& c, Records&) { return c.ModifyConfPwdCmd(1, "Nw#1234"); },
       ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, {{"mt.TBOOL32", "value: true"}, {"mt.TBytes", R"(value: "Nw#1234")"}}, 2},
      {"dual mode", [](CConfCtrl& c, Records&) { return c.SetAssStreamSendModCmd(2); },
       ev::Ev_MT_BLL_Conf_ModifyDualMode_Cmd, {{"mt.TU32", "value: 2"}}, 1},
      {"stack: the caller's protocol", [](CConfCtrl& c, Records&) { return c.SetStack(1, 2); },
       ev::Ev_MT_BLL_Conf_SetStack_Cmd, {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"stack on: protocol 1", [](CConfCtrl& c, Records&) { return c.StackOnOff(1); },
       ev::Ev_MT_BLL_Conf_StackOnOff_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"stack off: protocol 1", [](CConfCtrl& c, Records&) { return c.StackOnOff(0); },
       ev::Ev_MT_BLL_Conf_StackOnOff_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}}, 2},
      {"encryption type", [](CConfCtrl& c, Records&) { return c.GetEncryptTypeReq(); },
       ev::Ev_MT_BLL_Conf_GetEncryptType_Req, {}, 0},
      {"subscribe the members", [](CConfCtrl& c, Records&) { return c.SetSubMtList(1); },
       ev::Ev_MT_BLL_Conf_SubMtList_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"play", [](CConfCtrl& c, Records& r) { return c.RtcPlayCmd(r.play.get()); }, ev::Ev_MT_BLL_RtcPlay_Cmd,
       {{"mt.TRtcPlayParam", R"(index: 7 playlist { streamid: "peer-video-1" })"}}, 1},
      {"a member's status from the cache: none posted",
       [](CConfCtrl& c, Records& r) { return c.GetMtStatusByMtID(r.entity.get(), &r.ter); }, "", {}, 0},
      {"mute all: never forbidden", [](CConfCtrl& c, Records&) { return c.SetConfDumb(1); },
       ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}, 2},
      {"unmute all: never forbidden", [](CConfCtrl& c, Records&) { return c.SetConfDumb(0); },
       ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: false"}}, 2},
      {"watermark", [](CConfCtrl& c, Records&) { return c.SetWaterMark(1); }, ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"change meeting", [](CConfCtrl& c, Records&) { return c.ApplyChangeMeetingReq(4); },
       ev::Ev_MT_BLL_ApplyChangeMeeting_Req, {{"mt.TU32", "value: 4"}}, 1},
      {"open mode", [](CConfCtrl& c, Records&) { return c.ModifyConfOpenModeCmd(2); },
       ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"member statuses", [](CConfCtrl& c, Records& r) { return c.GetMtListStatusReq(r.status.get()); },
       ev::Ev_MT_BLL_Conf_GetMtListStatus_Req, {{"mt.TRtcGetMtStatusParam", "dwstatus: 1 dwassignmtid: 1001"}}, 1},
      {"member range", [](CConfCtrl& c, Records& r) { return c.GetMtRangeTerReq(r.range); },
       ev::Ev_MT_BLL_Conf_GetRangeTer_Req,
       {{"mt.TU32", "value: 4"}, {"mt.TU32", "value: 10"}, {"mt.TU32", "value: 20"}}, 3},
      {"quiet the speaker", [](CConfCtrl& c, Records&) { return c.QuiteLocalSpeakerCmd(1); },
       ev::Ev_MT_BLL_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"mute the microphone", [](CConfCtrl& c, Records&) { return c.MuteLocalMicCmd(1); }, ev::Ev_MT_BLL_CodecMute_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"audio encoder off", [](CConfCtrl& c, Records&) { return c.AudioEnc_Cmd(0); }, ev::Ev_MT_BLL_CodecAudioEnc_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"reset record", [](CConfCtrl& c, Records&) { return c.ResetAudioRecordCmd(); },
       ev::Ev_MT_BLL_CodecResetAudioRecord_Cmd, {}, 0},
      {"reset play", [](CConfCtrl& c, Records&) { return c.ResetAudioPlayCmd(); },
       ev::Ev_MT_BLL_CodecResetAudioPlay_Cmd, {}, 0},
  };
}

// The state queries: each answers the value itself.
struct Query {
  const char* what;
  // The queries share one signature, no arguments and a number back, so a member pointer is enough
  // here where Req needs a function object.
  uint32_t (CConfCtrl::*get)();
};
// Used where the requests are refused, with 0 expected from each entry. The tests with a live
// session call the queries by name, as their answers differ.
const Query kQueries[] = {
    {"point to point", &CConfCtrl::IsP2PCall},
    {"multipoint", &CConfCtrl::IsMccCall},
    {"established", &CConfCtrl::IsCallEstablished},
    {"connecting", &CConfCtrl::IsCallConnecting},
    {"encrypted", &CConfCtrl::GetConfEncryptType},
    {"chimed in", &CConfCtrl::GetSelfChimeInState},
    {"composition", &CConfCtrl::GetVmpState},
    {"voice activation", &CConfCtrl::GetVacState},
    {"discussion", &CConfCtrl::GetDiscussState},
    {"select composition", &CConfCtrl::GetSelectVmpState},
    {"total rooms", &CConfCtrl::GetTotalRoomNum},
    {"used rooms", &CConfCtrl::GetUsedRoomNum},
    {"remaining time", &CConfCtrl::GetConfRemainTime},
};

// The API's empty shared-content status: zeros but for each source's two
// numbers (10 and 3).
bool IsEmptyAssVidStatus(const TMtAssVidStatusList_Api& s) {
  TMtAssVidStatusList_Api empty;
  // memset and not an initialiser: the memcmp below reads padding bytes as well as fields, and
  // memset is sure to clear both.
  std::memset(&empty, 0, sizeof empty);
  // A record that is zero throughout would not match: each source in the empty status carries
  // kEmptyMtcBaseInfo, so it is written into every slot before the comparison.
  for (TAssVidStatus_Api& e : empty.atAssVidStatus) e.tPcAssSrc = kEmptyMtcBaseInfo;
  return std::memcmp(&s, &empty, sizeof s) == 0;
}

// Makes the three bodies of a list notification: the type, a 0, and a page of n names numbered
// from c0. ListPage(0, 3) gives type 0 with c0, c1 and c2, so a test can tell by the first name
// where a copy started. With n at 0 the page text is empty.
std::vector<Body> ListPage(uint32_t type, uint32_t n) {
  std::string page;
  for (uint32_t i = 0; i < n; ++i) page += "conf_name_info { conf_e164: \"c" + std::to_string(i) + "\" } ";
  return {{"mt.TU32", "value: " + std::to_string(type)}, {"mt.TU32", "value: 0"}, {"mt.TRpMtConfNameInfo", page}};
}

// The base class brings the client up and supplies the bus helpers; this class adds the adapter,
// the call-state notification and the check shared by the two refusal tests. Tests drive the cache
// with Deliver or Link and then read it through the adapter.
class FwdConfTest : public ctrltest::CtrlApiTest {
 protected:
  // Asks the owner for the adapter on each use and dereferences the answer, so the owner must have
  // it while a test runs. The thread test calls this from its workers too.
  CConfCtrl& Conf() { return *MtEntityPtr()->GetConfCtrl(); }
  // Takes the body as text, so a test can set the state alone or add what the peer supports, as
  // the posting test does for the member list.
  void Link(const std::string& fields) {
    Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, {{"mt.TMtCallLinkSate", fields}});
  }
  // Every request answers `result` and posts nothing; the state queries
  // answer 0, the statuses the empty record, the list keeps the wanted count.
  void ExpectEveryRequestRefused(uint32_t result) {
    Records r;
    for (const Req& q : Requests()) {
      // The trace lasts for one turn of the loop, so a failure inside the helpers is reported with
      // its row's name.
      SCOPED_TRACE(q.what);
      EXPECT_EQ(q.call(Conf(), r), result);
      // Checked inside the loop, not once at the end, so a stray message is pinned to the request
      // that sent it.
      ExpectNothingPosted();
    }
    EXPECT_EQ(Conf().MakeCallCmd(nullptr, 2048, kRtc), result) << "the session check comes first";
    // The inner parentheses are needed: a call binds tighter than .*, so the member pointer has to
    // be joined to the object first.
    for (const Query& q : kQueries) EXPECT_EQ((Conf().*q.get)(), 0u) << q.what;
    EXPECT_TRUE(IsEmptyAssVidStatus(Conf().GetAssSndStreamStatus()));
    EXPECT_TRUE(IsEmptyAssVidStatus(Conf().GetAssRcvStreamStatus()));
    auto list = Zeroed<CConfCtrl::TConfNameInfoList>();
    // A start value unlike the wanted count: finding 7 afterwards proves the field was written
    // although the call was refused, where an untouched field would still read 99.
    list->dwNum = 99;
    EXPECT_EQ(Conf().GetConfList(0, list.get(), 7, 0), result);
    EXPECT_EQ(list->dwNum, 7u) << "the wanted count written back";
    ExpectNothingPosted();
  }
};

TEST_F(FwdConfTest, EveryRequestPostsFromSessionOneAndAnswersTheEntrysResult) {
  // The peer keeps a member list: the subscription goes out.
  Link("call_state: emCallMCC is_peer_spt_subconflist: true");
  // Drops whatever was posted up to here, the link change included; otherwise the first row would
  // find a message that is not its own.
  ClearPosted();
  // One set of records serves all the rows, so a request that changed its argument would also
  // upset later rows that use it. The two checks after the loop look for that.
  Records r;
  for (const Req& q : Requests()) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Conf(), r), 0u);
    // Two rows have an empty name, the conference time and the member's status. They still have to
    // answer 0 and are covered by the check that nothing was posted.
    if (*q.posts != '\0') {
      EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, q.bodyCount));
    }
    // The expected message has been taken by now, so this catches a request that posts twice or
    // posts something besides.
    ExpectNothingPosted();
  }
  EXPECT_EQ(r.ter.dwMcuId, 3u) << "records reach the API unchanged";
  EXPECT_EQ(r.res->byNum, 2u);
}

// Models call from the main thread and from dispatch queues at once: every
// call goes out, each from session 1.
TEST_F(FwdConfTest, RequestsFromSeveralThreadsAtOnceAllGoOutFromSessionOne) {
  // Four threads with 25 calls each make the 100 messages counted below. The ids t * 100 + i stay
  // distinct while kCalls is at most 100: 0 to 24, 100 to 124, and so on.
  constexpr uint32_t kThreads = 4, kCalls = 25;
  std::vector<std::thread> callers;
  // Sized before the threads start and never resized, so each thread can count in its own element
  // without a lock.
  std::vector<uint32_t> failed(kThreads, 0);
  for (uint32_t t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it while the thread runs; failed is taken by
    // reference and outlives the threads, which are joined below.
    callers.emplace_back([this, t, &failed] {
      for (uint32_t i = 0; i < kCalls; ++i)
        if (Conf().HangupConfCmd(t * 100 + i) != 0) ++failed[t];
    });
  }
  // The joins come before the counts are read: they make the threads' writes visible here and
  // ensure that no call is still under way.
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(failed, std::vector<uint32_t>(kThreads, 0));
  for (uint32_t n = 0; n < kThreads * kCalls; ++n) {
    // The bodies are left open, since the threads' interleaving decides which id comes next; one
    // body per message is all that is asked. Stopping at the first miss avoids repeating the same
    // failure up to 100 times.
    if (!ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {}, 1)) break;
  }
  ExpectNothingPosted();
}

TEST_F(FwdConfTest, TheAPIsRefusalsComeBackAsTheyAre) {
  EXPECT_EQ(Conf().MakeCallCmd(nullptr, 2048, kRtc), 1u) << "no called address";
  EXPECT_EQ(Conf().MakeCallCmd("801", 2048, 7), 1u) << "no such protocol";
  // No link state has been delivered in this test. The same call answers 0 in the posting test,
  // where the peer has announced its member list.
  EXPECT_EQ(Conf().SetSubMtList(1), 1u) << "the peer keeps no member list";
  EXPECT_EQ(Conf().JoinConfCmd(nullptr), 1u);
  EXPECT_EQ(Conf().AdjustH264Res(nullptr), 1u) << "no list: no slots";
  ExpectNothingPosted();
}

TEST_F(FwdConfTest, TheStateQueriesAnswerTheCachedValues) {
  Link("call_state: emCallMCC");
  Deliver(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {{"mt.TMtVmpParam", "vmp_mode: emMt_VMP_MODE_AUTO"}});
  Deliver(ev::Ev_MT_BLL_Conf_ChimeInState_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf, {{"mt.TBOOL32", "value: true"}});
  // Two different numbers, total first and used second, so a mix-up of the two would show in the
  // queries below.
  Deliver(ev::Ev_MT_BLL_Conf_RoomNum_Ntf, {{"mt.TU32", "value: 9"}, {"mt.TU32", "value: 4"}});
  Deliver(ev::Ev_MT_BLL_Conf_ConfWillEnd_Ntf, {{"mt.TU16", "value: 12"}});
  Deliver(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, {{"mt.TMtAssSndVidStatus", "ass_vid_snd { bactive: true }"}});
  Deliver(ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf, {{"mt.TMtAssRcvVidStatus", "ass_vid_rcv { bactive: true }"}});
  EXPECT_EQ(Conf().IsMccCall(), 1u);
  EXPECT_EQ(Conf().GetConfEncryptType(), 1u);
  EXPECT_EQ(Conf().GetSelfChimeInState(), 1u);
  // The query answers whether there is a composition, not its mode: the cached emMt_VMP_MODE_AUTO
  // reads as 1.
  EXPECT_EQ(Conf().GetVmpState(), 1u);
  EXPECT_EQ(Conf().GetSelectVmpState(), 1u);
  EXPECT_EQ(Conf().GetTotalRoomNum(), 9u);
  EXPECT_EQ(Conf().GetUsedRoomNum(), 4u);
  EXPECT_EQ(Conf().GetConfRemainTime(), 12u);
  const TMtAssVidStatusList_Api snd = Conf().GetAssSndStreamStatus();
  EXPECT_EQ(snd.atAssVidStatus[0].bBactive, 1);
  // Also a check on the helper itself: one active source is enough to make a status differ from
  // the empty one, so its true answers in the refusal tests carry weight.
  EXPECT_FALSE(IsEmptyAssVidStatus(snd));
  EXPECT_EQ(Conf().GetAssRcvStreamStatus().atAssVidStatus[0].bBactive, 1);
  // Voice activation with the whole conference in the mix: both modes.
  Deliver(ev::Ev_MT_BLL_Conf_MixParam_Ntf, {{"mt.TMtMixParam", "discuss_mode: emMcuVacWholeMix"}});
  EXPECT_EQ(Conf().GetVacState(), 1u);
  EXPECT_EQ(Conf().GetDiscussState(), 1u);
  // The new mode replaces the cached one: voice activation falls to 0 while discussion stays 1,
  // because the whole conference is still in the mix.
  Deliver(ev::Ev_MT_BLL_Conf_MixParam_Ntf, {{"mt.TMtMixParam", "discuss_mode: emMcuWholeMix"}});
  EXPECT_EQ(Conf().GetVacState(), 0u);
  EXPECT_EQ(Conf().GetDiscussState(), 1u);
  ExpectNothingPosted();
}

TEST_F(FwdConfTest, TheCallStateQueriesTellTheStatesApart) {
  const struct {
    const char* state;
    uint32_t p2p, mcc, established, connecting;
  } cases[] = {
      {"emCallOuting", 0, 0, 0, 1},  {"emCallIncoming", 0, 0, 0, 1}, {"emCallConnected", 0, 0, 0, 1},
      {"emCallP2P", 1, 0, 1, 0},     {"emCallIdle", 0, 0, 0, 0},     {"emCallMCC", 0, 1, 1, 0},
      {"emCallIdle", 0, 0, 0, 0},
  };
  // The rows run on one session, each starting from the state the row before left. Idle therefore
  // comes twice, after the point-to-point call and after the conference, to show that either flag
  // is cleared. In each row established equals p2p or mcc, and connecting is never set together
  // with it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Link(std::string("call_state: ") + c.state);
    EXPECT_EQ(Conf().IsP2PCall(), c.p2p);
    EXPECT_EQ(Conf().IsMccCall(), c.mcc);
    EXPECT_EQ(Conf().IsCallEstablished(), c.established);
    EXPECT_EQ(Conf().IsCallConnecting(), c.connecting);
  }
}

TEST_F(FwdConfTest, TheConferenceListWritesItsCountBackAfterEveryCall) {
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(0, 3));
  // Reused by all the rows, with the count alone reset between them; names copied by an earlier
  // row can still be in the array.
  auto list = Zeroed<CConfCtrl::TConfNameInfoList>();
  // With c0 to c2 cached for type 0, a wanted count of 0 means all that remain: from start 1 that
  // is two, c1 first. 400 is cut to the three there are. Type 1 has no names, so start 0 succeeds
  // with 0, while start 3 of type 0 is refused and leaves the 2 asked for.
  const struct {
    const char* what;
    uint32_t start, wanted, type;
    uint32_t result, count;
    const char* first;
  } cases[] = {
      {"all from the second", 1, 0, 0, 0, 2, "c1"},
      {"one from the first", 0, 1, 0, 0, 1, "c0"},
      {"more than there are", 0, 400, 0, 0, 3, "c0"},
      {"an empty list", 0, 5, 1, 0, 0, nullptr},
      {"a start past the end: the wanted count stays", 3, 2, 0, ERR_MTAPI_VC_START_BEYOND, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects 77, so a count that was not written back fails whichever row it happens in.
    list->dwNum = 77;
    EXPECT_EQ(Conf().GetConfList(c.start, list.get(), c.wanted, c.type), c.result);
    EXPECT_EQ(list->dwNum, c.count);
    // Rows that copy no name have a null here, as there is no first entry of their own to compare.
    if (c.first != nullptr) {
      EXPECT_STREQ(list->atConfNameInfo[0].achConfE164, c.first);
    }
  }
  EXPECT_EQ(Conf().GetConfList(0, nullptr, 2, 0), ERR_MTAPI_VC_NULL_ARRAY) << "no record: the API's code";
  ExpectNothingPosted();
}

TEST_F(FwdConfTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  // The destruction has to be finished before the requests are tried. If the bus does not settle,
  // the test stops here instead of checking against a half-closed session.
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  ExpectEveryRequestRefused(1);
}

TEST_F(FwdConfTest, WithThePackageStoppedEveryRequestAnswersOneAndPostsNothing) {
  // Session 1 is not destroyed here: the stopped package alone must be enough for the requests to
  // be refused.
  bus_.Call([] { return ZrtMt_VCUninit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  ExpectEveryRequestRefused(1);
}

}  // namespace fwd_conf_test
