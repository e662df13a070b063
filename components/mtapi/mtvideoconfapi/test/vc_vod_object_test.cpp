// The video-on-demand object of a session's video-conference function set,
// through its entry functions and the session's bus messages: what each
// request posts (and refuses), what each answer and notification raises,
// the login result's two forms, the pages cut to their arrays, the play
// address cut to 512 characters and the play cache.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_objref.h"
#include "mtvod.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "vc_fixture.h"

namespace vc_vod_object_test {

using mtbustest::Body;
using objtest::ObjEvent;
using objtest::U32At;
using objtest::U32Of;

// The records' sizes and the places the events are read at.
static_assert(sizeof(TVrsLoginInfo_Api) == 136);
static_assert(sizeof(TVrsGetPrgsReq_Api) == 160);
static_assert(sizeof(TVrsSearchFilesReq_Api) == 144);
static_assert(sizeof(TVrsGetReserveRoomListReq_Api) == 140);
static_assert(sizeof(TMTVrsUserInfo_Api) == 136);
static_assert(sizeof(TVrsFolderInfo_Api) == 140);
// A page record is a four-byte count followed by a fixed array, so its size shows the array's
// length: 4 + 50 * 140 = 7004 here. The same sum gives 10 programmes (4 + 10 * 936 = 9364), 20
// details (4 + 20 * 808 = 16164) and 50 rooms (4 + 50 * 844 = 42204). The cut tests below rely on
// these lengths.
static_assert(sizeof(TVrsFoldersInfo_Api) == 7004);
static_assert(sizeof(TVrsPrgBaseInfo_Api) == 936);
static_assert(sizeof(TVrsPrgsBaseInfo_Api) == 9364);
static_assert(sizeof(TVrsPrgDetailInfo_Api) == 808);
static_assert(sizeof(TVrsPrgsDetailInfo_Api) == 16164);
static_assert(sizeof(TVrsRoomState_Api) == 844);
static_assert(sizeof(TVrsRoomsState_Api) == 42204);
static_assert(sizeof(TVrsOldRoomCfg_Api) == 412);
static_assert(sizeof(TVrsOldRoomsCfg_Api) == 20604);
static_assert(sizeof(TVrsResRoom_Api) == 258);
static_assert(sizeof(TVrsResRoomList_Api) == 12904);
static_assert(sizeof(TStreamInfo_Api) == 56);
static_assert(sizeof(TVodPlayInfo_Api) == 556);
// The array has ten places, 4 + 10 * 556 = 5564, although the play cache test expects a running
// list to be cut to five entries.
static_assert(sizeof(TMultiVodPlayInfo_Api) == 5564);
static_assert(sizeof(TMTVodStream_Api) == 8);
// The stream's id followed by the whole 56-byte stream record, which holds the same id again: 4 +
// 56 = 60.
static_assert(sizeof(TMTVodStreamInfo_Api) == 60);
// The three texts hold up to 64, 32 and 32 characters. With their terminators they take 131 bytes,
// so one byte of padding puts the four-byte flag at 132 and the record ends at 136.
static_assert(offsetof(TMTVrsUserInfo_Api, bIsHttps) == 132);

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class VcVodTest : public vctest::VcApiTest {};

// n repeated entries in text form, `make(i)` the fields of entry i.
template <class Make>
std::string Repeated(const char* field, int n, Make make) {
  std::string text;
  // Entries are written one after another, which is how protobuf text form spells a repeated
  // field: two entries of "roomcfg" become "roomcfg { .. } roomcfg { .. } ". The index starts at
  // 0, so callers that want ids from 1 add one themselves. With n = 0 the text is empty and the
  // field has no entries.
  for (int i = 0; i < n; ++i) text += std::string(field) + " { " + make(i) + " } ";
  return text;
}

// Nothing is escaped, so the text must hold no quote or backslash; either would change or break
// the text form it is put into.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

TEST_F(VcVodTest, EachRequestPostsItsMessageWithItsBodies) {
  TVrsLoginInfo_Api login{};
  // The address is carried over as a plain number, without swapping bytes: 0x0100007F is the
  // 16777343 expected in the login row.
  login.dwIp = 0x0100007F;
  std::strcpy(login.achUsername, "vodUser");
  std::strcpy(login.achPassword, "pw1");
  TVrsGetPrgsReq_Api prgs{};
  prgs.dwFolderid = 3;
  prgs.dwPrgs1page = 10;
  prgs.dwPageid = 2;
  std::strcpy(prgs.achIncludename, "news");
  prgs.dwPrgtypemask = 7;
  prgs.dwStarttime = 100;
  prgs.dwEndtime = 200;
  // A value other than zero is needed here: the check in the programmes row, that the posted
  // request has no order, would prove little if the caller had given none.
  prgs.dwOrderindex = 1;
  TVrsSearchFilesReq_Api search{};
  search.dwFolderid = 4;
  search.dwPrgs1page = 20;
  search.dwPageid = 1;
  std::strcpy(search.achIncludename, "talk");
  TVrsGetReserveRoomListReq_Api rooms{};
  rooms.dwNums1page = 50;
  rooms.dwPageid = 3;
  std::strcpy(rooms.achIncludename, "room");
  // Each row holds a name, the call, its expected answer, the message with its bodies and their
  // number, and for some an extra check on the message. The lambdas refer to the records above, so
  // the rows must run while those are alive. Flags are posted as booleans, so 5 and 2 both become
  // true. The speed byte is read as signed (254 is posted as -2), while the stream number is
  // unsigned and 255 stays 255. An empty address is still posted; a null one is refused.
  const objtest::CmdRow rows[] = {
      {"login", [&] { return ZrtMt_VrsLoginCmd(&login, 1); }, 0, ev::Ev_MT_BLL_VrsLogin_Cmd,
       {{"mt.TVrsLoginInfo", R"(ip: 16777343 username: "vodUser" password: "pw1")"}}, 1,
       [](const CMtMsg& m) { EXPECT_FALSE(m.GetBody<mt::TVrsLoginInfo>(0)->has_port()); }},
      {"folders", [] { return ZrtMt_VrsGetFolderInfoCmd(-1, 1); }, 0, ev::Ev_MT_BLL_VrsGetFolderInfo_Cmd,
       {{"mt.TS32", "value: -1"}}, 1},
      {"programmes", [&] { return ZrtMt_VrsGetPrgsInfoCmd(&prgs, 1); }, 0, ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd,
       {{"mt.TVrsGetPrgsReq",
         R"(folderid: 3 prgs1page: 10 pageid: 2 includename: "news" prgtypemask: 7 starttime: 100 endtime: 200)"}},
       1,
       // the request's converter leaves the order unset
       [](const CMtMsg& m) { EXPECT_FALSE(m.GetBody<mt::TVrsGetPrgsReq>(0)->has_orderindex()); }},
      {"search", [&] { return ZrtMt_VrsSearchFilesInfoCmd(search, 1); }, 0, ev::Ev_MT_BLL_VrsSearchFilesInfo_Cmd,
       {{"mt.TVrsSearchFilesReq", R"(folderid: 4 prgs1page: 20 pageid: 1 includename: "talk")"}}, 1},
      {"live rooms", [] { return ZrtMt_VrsGetRoomListInfoCmd(1); }, 0, ev::Ev_MT_BLL_VrsGetRoomListInfo_Cmd, {}, 0},
      {"reserved rooms", [] { return ZrtMt_VrsGetReserveRoomListInfoCmd(1); }, 0,
       ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd, {}, 0},
      {"reserved rooms, a page", [&] { return ZrtMt_VrsNewGetResRoomInfoCmd(rooms, 1); }, 0,
       ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd,
       {{"mt.TVrsGetReserveRoomListReq", R"(nums1page: 50 pageid: 3 includename: "room")"}}, 1},
      {"play", [] { return ZrtMt_StartPlayVodCmd("rtsp://vrs/1", 1); }, 0, ev::Ev_MT_BLL_VODPlay_Cmd,
       {{"mt.TString", R"(value: "rtsp://vrs/1")"}}, 1},
      {"play with flag 5", [] { return ZrtMt_NewStartPlayVodCmd("rtsp://vrs/2", 5, 1); }, 0, ev::Ev_MT_BLL_VODPlay_Cmd,
       {{"mt.TString", R"(value: "rtsp://vrs/2")"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"play with flag 0", [] { return ZrtMt_NewStartPlayVodCmd("", 0, 1); }, 0, ev::Ev_MT_BLL_VODPlay_Cmd,
       {{"mt.TString", R"(value: "")"}, {"mt.TBOOL32", "value: false"}}, 2},
      {"running", [] { return ZrtMt_GetRunVodInfoReq(1); }, 0, ev::Ev_MT_BLL_GetRunVODInfo_Req, {}, 0},
      {"programme", [] { return ZrtMt_GetVodInfoReq(9, 1); }, 0, ev::Ev_MT_BLL_GetVODInfo_Req, {{"mt.TU32", "value: 9"}},
       1},
      {"stop", [] { return ZrtMt_StopPlayVodCmd(9, 1); }, 0, ev::Ev_MT_BLL_VODOver_Cmd, {{"mt.TU32", "value: 9"}}, 1},
      {"stop with flag", [] { return ZrtMt_NewStopPlayVodCmd(9, 2, 1); }, 0, ev::Ev_MT_BLL_VODOver_Cmd,
       {{"mt.TU32", "value: 9"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"pause", [] { return ZrtMt_PausePlayVodCmd(9, 1); }, 0, ev::Ev_MT_BLL_VODPause_Cmd, {{"mt.TU32", "value: 9"}}, 1},
      {"resume", [] { return ZrtMt_ResumePlayVodCmd(9, 1); }, 0, ev::Ev_MT_BLL_VODResume_Cmd, {{"mt.TU32", "value: 9"}},
       1},
      {"speed -2", [] { return ZrtMt_ChangeVodSpeedCmd(9, static_cast<uint8_t>(int8_t{-2}), 1); }, 0,
       ev::Ev_MT_BLL_VODChangeSpeed_Cmd, {{"mt.TU32", "value: 9"}, {"mt.TS8", "value: -2"}}, 2},
      {"speed 4", [] { return ZrtMt_ChangeVodSpeedCmd(9, 4, 1); }, 0, ev::Ev_MT_BLL_VODChangeSpeed_Cmd,
       {{"mt.TU32", "value: 9"}, {"mt.TS8", "value: 4"}}, 2},
      {"position", [] { return ZrtMt_ChangeVodProcessCmd(9, 3600, 1); }, 0, ev::Ev_MT_BLL_VODChangeProcess_Cmd,
       {{"mt.TU32", "value: 9"}, {"mt.TU32", "value: 3600"}}, 2},
      {"stream play", [] { return ZrtMt_StartPlayVodStreamCmd(9, 2, 1); }, 0, ev::Ev_MT_BLL_VODStreamPlay_Cmd,
       {{"mt.TU32", "value: 9"}, {"mt.TU8", "value: 2"}}, 2},
      {"stream info", [] { return ZrtMt_GetVodStreamInfoReq(9, 255, 1); }, 0, ev::Ev_MT_BLL_GetVODStreamInfo_Req,
       {{"mt.TU32", "value: 9"}, {"mt.TU8", "value: 255"}}, 2},
      {"stream stop", [] { return ZrtMt_StopPlayVodStreamCmd(9, 0, 1); }, 0, ev::Ev_MT_BLL_VODStreamOver_Cmd,
       {{"mt.TU32", "value: 9"}, {"mt.TU8", "value: 0"}}, 2},
      // a missing record or text: 1, nothing posted
      {"no login", [] { return ZrtMt_VrsLoginCmd(nullptr, 1); }, 1, ""},
      {"no programme request", [] { return ZrtMt_VrsGetPrgsInfoCmd(nullptr, 1); }, 1, ""},
      {"no address", [] { return ZrtMt_StartPlayVodCmd(nullptr, 1); }, 1, ""},
      {"no address, with flag", [] { return ZrtMt_NewStartPlayVodCmd(nullptr, 1, 1); }, 1, ""},
  };
  RunCmdRows(rows);
}

// The overloads callers know reach the same messages.
TEST_F(VcVodTest, TheSecondFormsOfPlayAndReservedRoomsAreOverloads) {
  MtVcObjRef<IMtVod> vod(1, IID_IMtVod);
  // The calls below go through the reference, so the test must end here if session 1 gave no
  // object.
  ASSERT_TRUE(vod);
  TVrsGetReserveRoomListReq_Api req{};
  req.dwPageid = 7;
  // The second argument is the flag here, not a session as in the entry function of the same form:
  // the reference is already bound to session 1. It adds the boolean body to the message.
  EXPECT_EQ(vod->StartPlayVodCmd("rtsp://x", 1u), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_VODPlay_Cmd, {{"mt.TString", R"(value: "rtsp://x")"}, {"mt.TBOOL32", "value: true"}}, 2));
  // With a request record the call posts the paged message; the same name without arguments,
  // further down, posts the older message with no body at all.
  EXPECT_EQ(vod->VrsGetReserveRoomListInfoCmd(req), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd, {{"mt.TVrsGetReserveRoomListReq", "pageid: 7"}}, 1));
  EXPECT_EQ(vod->VrsGetReserveRoomListInfoCmd(), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd, {}, 0));
}

// ---- the login result ------------------------------------------------------------

struct LoginCase {
  const char* what;
  // Where events are expected, the first body's text must have the form "value: N", because the
  // loop below reads the expected result out of it.
  std::vector<Body> bodies;
  std::vector<uint32_t> events;  // in order
  uint32_t second;               // 2132's value
  // The texts as the observer should see them, after any cut to the record's widths.
  std::string token, domain, user;
  BOOL32 https;
};

TEST_F(VcVodTest, TheLoginResultRaisesOneEventOnFailureAndThreeOnSuccess) {
  // Both lengths lie beyond the record's widths, so 70 characters must come out as 64 and 40 as
  // 32.
  const std::string longToken(70, 't'), longId(40, 'd');
  // The second body's type chooses the form. A user record gives its rights mask as the second
  // event's value (6) and its texts in the third; a plain number is itself that value (12), and
  // the user record is raised with empty texts. A nonzero result stops after the first event in
  // both forms. A missing or different second body raises nothing, not even the result, although
  // the result body is there and is 0.
  const LoginCase cases[] = {
      {"refused", {{"mt.TU32", "value: 5"}, {"mt.TMtVrsUserInfo", R"(rightmask: 3 token: "tk")"}}, {2131}, 0, "", "", "",
       0},
      {"a user record",
       {{"mt.TU32", "value: 0"},
        {"mt.TMtVrsUserInfo", "rightmask: 6 token: " + Quoted("tok") + " userdomainniid: \"dom\" userniid: \"usr\" is_https: true"}},
       {2131, 2132, 2256}, 6, "tok", "dom", "usr", 1},
      {"long texts cut at their widths",
       {{"mt.TU32", "value: 0"},
        {"mt.TMtVrsUserInfo", "token: " + Quoted(longToken) + " userdomainniid: " + Quoted(longId) + " userniid: " +
                                  Quoted(longId)}},
       {2131, 2132, 2256}, 0, std::string(64, 't'), std::string(32, 'd'), std::string(32, 'd'), 0},
      {"a number", {{"mt.TU32", "value: 0"}, {"mt.TU32", "value: 12"}}, {2131, 2132, 2256}, 12, "", "", "", 0},
      {"a number, refused", {{"mt.TU32", "value: 2"}, {"mt.TU32", "value: 12"}}, {2131}, 0, "", "", "", 0},
      // nothing at all
      {"another second body", {{"mt.TU32", "value: 0"}, {"mt.TString", R"(value: "x")"}}, {}, 0, "", "", "", 0},
      {"no second body", {{"mt.TU32", "value: 0"}}, {}, 0, "", "", "", 0},
      {"a result of another type", {{"mt.TS32", "value: 0"}, {"mt.TU32", "value: 1"}}, {}, 0, "", "", "", 0},
      {"no bodies", {}, {}, 0, "", "", "", 0},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so events left from the case before would spoil the count and
    // the order checked below.
    ClearEvents();
    Deliver(ev::Ev_MT_BLL_VrsLogin_Ntf, c.bodies);
    const auto events = Events();
    // Stops the test on a wrong count, since the loop after it uses the same index in both lists.
    ASSERT_EQ(events.size(), c.events.size());
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].id, c.events[i]) << i;
    // Cases without events end here. This also keeps the "no bodies" case away from bodies[0],
    // which it does not have.
    if (events.empty()) continue;
    EXPECT_EQ(events[0].len1, 4u);
    // The expected number is what follows "value: " in the first body: "value: 5" gives "5" and so
    // 5.
    EXPECT_EQ(U32Of(events[0].data1), uint32_t(std::stoul(c.bodies[0].text.substr(std::strlen("value: ")))));
    // A refused login has one event, so the second and third must not be read.
    if (events.size() < 3) continue;
    EXPECT_EQ(events[1].len1, 4u);
    EXPECT_EQ(U32Of(events[1].data1), c.second);
    EXPECT_EQ(events[2].len1, 136u);
    EXPECT_FALSE(events[2].has2);
    auto user = objtest::As<TMTVrsUserInfo_Api>(events[2].data1);
    // The array is read up to its terminator, so the long case also shows that a text cut at 64
    // characters is still closed by a zero.
    EXPECT_EQ(std::string(user->achToken), c.token);
    EXPECT_EQ(std::string(user->achUserdomainniid), c.domain);
    EXPECT_EQ(std::string(user->achUserniid), c.user);
    EXPECT_EQ(user->bIsHttps, c.https);
  }
}

// ---- pages --------------------------------------------------------------------------

TEST_F(VcVodTest, APageOfSixtyFoldersGivesFiftyAndTheListsClose) {
  // Ids count from 1 and names from 0, so the last folder that fits, in place 49, has id 50 and
  // name "f49". Folders 51 to 60 are dropped.
  const std::string folders = Repeated("folderinfo", 60, [](int i) {
    return "folderid: " + std::to_string(i + 1) + " foldername: " + Quoted("f" + std::to_string(i)) + " prgcount: 2";
  });
  Deliver(ev::Ev_MT_BLL_VrsGetFolderInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsFoldersInfo", folders}});
  auto e = EventsOf(2134);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].len1, 4u);
  EXPECT_EQ(U32Of(e[0].data1), 0u);
  // The event always carries the full record size, whatever number of folders came; the size is
  // checked before the bytes are read as the record.
  ASSERT_EQ(e[0].len2, 7004u);
  auto page = objtest::As<TVrsFoldersInfo_Api>(e[0].data2);
  // The count tells the entries that were kept, not the 60 that were sent, so an observer can walk
  // the array by it.
  EXPECT_EQ(page->dwFolderinfoNum, 50u);
  EXPECT_EQ(page->atFolderinfo[49].dwFolderid, 50u);
  EXPECT_EQ(std::string(page->atFolderinfo[49].achFoldername), "f49");

  // The closing events carry nothing; the time-out its list's kind.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf, {}, 2135, [](const ObjEvent& e) { EXPECT_FALSE(e.has1); EXPECT_EQ(e.len1, 0u); }},
      {ev::Ev_MT_BLL_VrsGetPrgsInfo_Fin_Ntf, {}, 2138, [](const ObjEvent& e) { EXPECT_FALSE(e.has1); }},
      {ev::Ev_MT_BLL_VrsGetRoomListInfo_Fin_Ntf, {}, 2140, [](const ObjEvent& e) { EXPECT_FALSE(e.has1); }},
      {ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Fin_Ntf, {}, 2142, [](const ObjEvent& e) { EXPECT_FALSE(e.has1); }},
      {ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Fin_Ntf, {}, 2232, [](const ObjEvent& e) { EXPECT_FALSE(e.has1); }},
      {ev::Ev_MT_BLL_VrsGetListTimerOut_Ntf, {{"mt.TU32", "value: 3"}}, 2229,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, 4u); EXPECT_EQ(U32Of(e.data1), 3u); }},
      {ev::Ev_MT_BLL_VrsLogout_Ntf, {{"mt.TU32", "value: 1"}}, 2133, [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 1u); }},
  };
  // The older and the paged reserved-room lists close with events of their own, 2142 and 2232,
  // just as their pages come under different events.
  RunNtfRows(rows);
}

// A page of programmes in the buffer form: the result, the page (cut to
// its array) and the request it answers.
TEST_F(VcVodTest, ProgrammePagesComeAsOneBufferCutToTheirArrays) {
  // The order is set here and expected back in the echoed request: the way from message to record
  // carries it, although the way from record to message leaves it out.
  const std::string req = R"(folderid: 3 prgs1page: 10 pageid: 2 includename: "news" orderindex: 4)";
  // Twelve entries with texts of 600 characters test both cuts in one message: the page to 10
  // entries and each description to 512 characters.
  const std::string base = Repeated("prgbase", 12, [](int i) {
    return "prggid: " + std::to_string(i + 1) + " prgalias: " + Quoted("p" + std::to_string(i)) + " prgdesc: " +
           Quoted(std::string(600, 'x'));
  });
  Deliver(ev::Ev_MT_BLL_VrsGetPrgsInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsPrgsBaseInfo", base}, {"mt.TVrsGetPrgsReq", req}});
  auto e = EventsOf(2136);
  ASSERT_EQ(e.size(), 1u);
  // The one buffer is the result, the page and the request laid end to end: 4 + 9364 + 160 = 9528.
  ASSERT_EQ(e[0].len1, 9528u);
  EXPECT_FALSE(e[0].has2);
  auto basePage = std::make_unique<TVrsPrgsBaseInfo_Api>();
  // The page starts four bytes into the buffer, after the result. Copying it into a record of its
  // own avoids any question of alignment.
  std::memcpy(basePage.get(), e[0].data1.data() + 4, sizeof *basePage);
  EXPECT_EQ(basePage->dwPrgbaseNum, 10u);
  EXPECT_EQ(basePage->atPrgbase[9].dwPrggid, 10u);
  EXPECT_EQ(std::string(basePage->atPrgbase[0].achPrgdesc), std::string(512, 'x'));
  TVrsGetPrgsReq_Api echoed{};
  // The request follows the full-size page, at 4 + 9364 = 9368. Its place does not depend on how
  // many programmes the page holds.
  std::memcpy(&echoed, e[0].data1.data() + 4 + sizeof(TVrsPrgsBaseInfo_Api), sizeof echoed);
  EXPECT_EQ(echoed.dwPageid, 2u);
  EXPECT_EQ(echoed.dwOrderindex, 4u);
  EXPECT_EQ(std::string(echoed.achIncludename), "news");

  const std::string detail = Repeated("prgdetail", 25, [](int i) {
    return "prgid: " + std::to_string(i + 1) + " path: " + Quoted("/v/" + std::to_string(i));
  });
  Deliver(ev::Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf,
          {{"mt.TU32", "value: 1"}, {"mt.TVrsPrgsDetailInfo", detail}, {"mt.TVrsGetPrgsReq", req}});
  e = EventsOf(2137);
  ASSERT_EQ(e.size(), 1u);
  // The same layout with the larger page: 4 + 16164 + 160 = 16328.
  ASSERT_EQ(e[0].len1, 16328u);
  // The result is handed on with the page: a nonzero one does not keep the page from the observer
  // here.
  EXPECT_EQ(U32At(e[0].data1, 0), 1u);
  auto detailPage = std::make_unique<TVrsPrgsDetailInfo_Api>();
  std::memcpy(detailPage.get(), e[0].data1.data() + 4, sizeof *detailPage);
  EXPECT_EQ(detailPage->dwPrgdetailNum, 20u);
  EXPECT_EQ(detailPage->atPrgdetail[19].dwPrgid, 20u);
  EXPECT_EQ(std::string(detailPage->atPrgdetail[19].achPath), "/v/19");
  EXPECT_EQ(U32At(e[0].data1, 4 + sizeof(TVrsPrgsDetailInfo_Api) + offsetof(TVrsGetPrgsReq_Api, dwPageid)), 2u);
}

// The live and the older reserved list arrive as two values, result and page; the paged list
// arrives as one buffer that also holds the request.
TEST_F(VcVodTest, RoomListsGiveFiftyRoomsByTheirNames) {
  const std::string live = Repeated("roomstate", 60, [](int i) {
    return "roomid: " + std::to_string(i + 1) + " roomname: " + Quoted("r" + std::to_string(i)) + " liveroompwd: 4321";
  });
  Deliver(ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsRoomsState", live}});
  auto e = EventsOf(2139);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].len1, 4u);
  ASSERT_EQ(e[0].len2, 42204u);
  auto state = objtest::As<TVrsRoomsState_Api>(e[0].data2);
  EXPECT_EQ(state->dwRoomstateNum, 50u);
  EXPECT_EQ(state->atRoomstate[49].dwRoomid, 50u);
  EXPECT_EQ(state->atRoomstate[49].dwLiveroompwd, 4321u);  // the observer gets it

  // This list and the paged one below both name their repeated field "roomcfg"; what tells them
  // apart is the message and the type of its body.
  const std::string old = Repeated("roomcfg", 60, [](int i) {
    return "roomid: " + std::to_string(i + 1) + " prgname: " + Quoted("o" + std::to_string(i));
  });
  Deliver(ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsOldRoomsCfg", old}});
  e = EventsOf(2141);
  ASSERT_EQ(e.size(), 1u);
  ASSERT_EQ(e[0].len2, 20604u);
  auto oldRooms = objtest::As<TVrsOldRoomsCfg_Api>(e[0].data2);
  EXPECT_EQ(oldRooms->dwRoomcfgNum, 50u);
  EXPECT_EQ(std::string(oldRooms->atRoomcfg[49].achPrgname), "o49");

  const std::string rooms = Repeated("roomcfg", 60, [](int i) {
    return "confname: " + Quoted("c" + std::to_string(i)) + " starttime: \"2026-12-30 10:00\" path: \"/p\"";
  });
  Deliver(ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf, {{"mt.TU32", "value: 2"},
                                                   {"mt.TVrsRoomsCfg", rooms},
                                                   {"mt.TVrsGetReserveRoomListReq", R"(nums1page: 50 pageid: 1)"}});
  e = EventsOf(2231);
  ASSERT_EQ(e.size(), 1u);
  // Result, page and request end to end: 4 + 12904 + 140 = 13048.
  ASSERT_EQ(e[0].len1, 13048u);
  EXPECT_EQ(U32At(e[0].data1, 0), 2u);
  auto resRooms = std::make_unique<TVrsResRoomList_Api>();
  std::memcpy(resRooms.get(), e[0].data1.data() + 4, sizeof *resRooms);
  EXPECT_EQ(resRooms->dwRoomcfgNum, 50u);
  EXPECT_EQ(std::string(resRooms->atRoomcfg[49].achConfname), "c49");
  EXPECT_EQ(std::string(resRooms->atRoomcfg[49].achStarttime), "2026-12-30 10:00");
  EXPECT_EQ(U32At(e[0].data1, 4 + sizeof(TVrsResRoomList_Api) + offsetof(TVrsGetReserveRoomListReq_Api, dwNums1page)),
            50u);
  // The older name raised nothing of the newer and back.
  EXPECT_EQ(EventsOf(2141).size(), 1u);
}

// ---- play, programmes and streams ----------------------------------------------------

TEST_F(VcVodTest, ThePlayAddressComesWithoutItsZeroAndAtMost512Characters) {
  struct Case {
    std::string url;
    size_t len;
  };
  // The lengths stand on both sides of the limit: 513 loses its last character and 512 passes
  // whole. The empty address still raises its event, with a second value of length 0.
  const Case cases[] = {{std::string(513, 'u'), 512}, {std::string(512, 'v'), 512}, {"rtsp://vrs/1", 12}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.size());
    ClearEvents();
    Deliver(ev::Ev_MT_BLL_VODPlay_Ntf, {{"mt.TString", "value: " + Quoted(c.url)}, {"mt.TU32", "value: 7"}});
    const auto e = EventsOf(2143);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].len1, 4u);
    // The event turns the message's order round: the number from the second body comes first and
    // the address second.
    EXPECT_EQ(U32Of(e[0].data1), 7u);
    EXPECT_EQ(e[0].len2, c.len);
    // The bytes are compared over their full length, without looking for a zero. An observer
    // likewise has to go by the length, since the address carries no terminator.
    EXPECT_EQ(std::string(e[0].data2.begin(), e[0].data2.end()), c.url.substr(0, c.len));
  }
}

TEST_F(VcVodTest, ProgrammeAndStreamEvents) {
  const std::string stream = "stream_id: 4 band_width: 2048 video_width: 1920 video_height: 1080 is_livebroadcast: true";
  // Some events rearrange what the message brings, and the checks in the rows fix the places. The
  // speed comes as a signed byte and is widened with its sign, so -2 must read as -2 from four
  // bytes and not as 254.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_GetVODInfo_Rsp,
       {{"mt.TVodPlayInfo", R"(play_url: "rtsp://a" vod_id: 12)"}, {"mt.TU32", "value: 0"}}, 2146,
       [](const ObjEvent& e) {
         // The first value is the id inside the play record (12), not the separate number body,
         // which is 0 in this row.
         EXPECT_EQ(U32Of(e.data1), 12u);
         auto info = objtest::As<TVodPlayInfo_Api>(e.data2);
         EXPECT_EQ(std::string(info->achPlayUrl), "rtsp://a");
       }},
      {ev::Ev_MT_BLL_VODPause_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 1"}}, 2148,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(e.len2, 4u);
         EXPECT_EQ(U32Of(e.data1), 12u);
         EXPECT_EQ(U32Of(e.data2), 1u);
       }},
      {ev::Ev_MT_BLL_VODResume_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 0"}}, 2149,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 12u); EXPECT_EQ(U32Of(e.data2), 0u); }},
      {ev::Ev_MT_BLL_VODChangeSpeed_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TS8", "value: -2"}}, 2150,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 12u); EXPECT_EQ(int32_t(U32Of(e.data2)), -2); }},
      {ev::Ev_MT_BLL_VODChangeProcess_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 0"}, {"mt.TU32", "value: 300"}},
       2151,
       [](const ObjEvent& e) {
         // The three numbers stay in the message's order in one 12-byte block, so the position,
         // 300, is at offset 8.
         ASSERT_EQ(e.len1, 12u);
         EXPECT_EQ(U32At(e.data1, 0), 12u);
         EXPECT_EQ(U32At(e.data1, 8), 300u);
       }},
      {ev::Ev_MT_BLL_VODStreamPlay_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 4"}, {"mt.TU32", "value: 0"}}, 2152,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 4u);
         // The message's last number becomes the event's first value, and the first two become the
         // eight-byte record: 12, 4, 0 arrive as 0 and then {12, 4}.
         EXPECT_EQ(U32Of(e.data1), 0u);
         ASSERT_EQ(e.len2, 8u);
         EXPECT_EQ(U32At(e.data2, 0), 12u);
         EXPECT_EQ(U32At(e.data2, 4), 4u);
       }},
      // the same layout under the stream's end
      {ev::Ev_MT_BLL_VODStreamOver_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 4"}, {"mt.TU32", "value: 1"}}, 2155,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         ASSERT_EQ(e.len2, 8u);
         EXPECT_EQ(U32At(e.data2, 0), 12u);
         EXPECT_EQ(U32At(e.data2, 4), 4u);
       }},
      {ev::Ev_MT_BLL_VODStreamStatus_Ntf, {{"mt.TStreamInfo", stream}}, 2153,
       [](const ObjEvent& e) {
         // The first value is taken from the stream record itself, since the message has no
         // separate body for the id.
         EXPECT_EQ(U32Of(e.data1), 4u);
         auto s = objtest::As<TStreamInfo_Api>(e.data2);
         EXPECT_EQ(s->dwBandWidth, 2048u);
         EXPECT_EQ(s->bIsLivebroadcast, 1);
       }},
      {ev::Ev_MT_BLL_GetVODStreamInfo_Rsp, {{"mt.TStreamInfo", stream}}, 2154,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 4u);
         auto s = objtest::As<TMTVodStreamInfo_Api>(e.data2);
         // The answer to a request wraps the stream record, so the id must stand both in front of
         // it and inside it; the status event above hands over the bare record.
         EXPECT_EQ(s->dwStreamId, 4u);
         EXPECT_EQ(s->tStreamInfo.dwStreamId, 4u);
         EXPECT_EQ(s->tStreamInfo.dwVideoHeight, 1080u);
       }},
  };
  RunNtfRows(rows);
}

// ---- the play cache --------------------------------------------------------------------

std::string PlayInfo(int vodId, int streams) {
  return "play_url: " + Quoted("rtsp://p/" + std::to_string(vodId)) + " vod_id: " + std::to_string(vodId) + " " +
         Repeated("stream_info", streams, [](int i) { return "stream_id: " + std::to_string(i + 1); });
}

TEST_F(VcVodTest, ThePlayCacheFollowsStatusRunningListAndEnd) {
  auto play = std::make_unique<TVodPlayInfo_Api>();
  auto run = std::make_unique<TMultiVodPlayInfo_Api>();
  const auto read = [&] {
    // Filled with a byte other than zero before each read, so a reader that copied nothing, or
    // just a part, could not pass for one that copied an empty cache.
    std::memset(play.get(), 0xAB, sizeof *play);
    std::memset(run.get(), 0xAB, sizeof *run);
    // A failed ASSERT in a lambda leaves the lambda alone; the test itself goes on to the checks
    // after the call.
    ASSERT_EQ(ZrtMt_GetVodPlayInfo(play.get(), 1), 0u);
    ASSERT_EQ(ZrtMt_GetRunVodInfo(run.get(), 1), 0u);
  };
  read();
  EXPECT_TRUE(objtest::AllZero(*play));
  EXPECT_TRUE(objtest::AllZero(*run));

  // A status: the current play information, streams cut to 5.
  Deliver(ev::Ev_MT_BLL_VODStatus_Ntf, {{"mt.TVodPlayInfo", PlayInfo(3, 7)}});
  auto e = EventsOf(2144);
  ASSERT_EQ(e.size(), 1u);
  ASSERT_EQ(e[0].len1, 556u);
  read();
  // The comparison covers the whole record, padding and unused places included, so the cache must
  // hold the same bytes the observer was given.
  EXPECT_EQ(std::memcmp(play.get(), e[0].data1.data(), sizeof *play), 0);
  EXPECT_EQ(play->dwVodId, 3u);
  // Seven streams came and five fit: the count is 5 and the last place holds stream 5.
  EXPECT_EQ(play->byStreamInfoNum, 5);
  EXPECT_EQ(play->atStreamInfo[4].dwStreamId, 5u);
  // A status changes the current play information and leaves the running list alone.
  EXPECT_TRUE(objtest::AllZero(*run));

  // A running list of one: both entries.
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp, {{"mt.TMultiVodPlayInfo", "vod_info { " + PlayInfo(8, 1) + " }"}});
  e = EventsOf(2145);
  ASSERT_EQ(e.size(), 1u);
  ASSERT_EQ(e[0].len1, 5564u);
  read();
  EXPECT_EQ(run->byVodInfoNum, 1);
  // A list with exactly one entry also replaces the current play information, here id 3 by id 8.
  EXPECT_EQ(play->dwVodId, 8u);
  EXPECT_EQ(std::memcmp(play.get(), &run->atVodInfo[0], sizeof *play), 0);

  // Two, then seven running: only the list changes; seven are cut to 5.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp,
          {{"mt.TMultiVodPlayInfo", "vod_info { " + PlayInfo(20, 0) + " } vod_info { " + PlayInfo(21, 0) + " }"}});
  read();
  EXPECT_EQ(run->byVodInfoNum, 2);
  // With two running, the list does not become the current play information, so id 8 from the list
  // of one stays.
  EXPECT_EQ(play->dwVodId, 8u);
  std::string seven;
  // Ids run from 30 to 36. After the cut to five, the last one kept is 34; 35 and 36 are lost.
  for (int i = 0; i < 7; ++i) seven += "vod_info { " + PlayInfo(30 + i, 0) + " } ";
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp, {{"mt.TMultiVodPlayInfo", seven}});
  e = EventsOf(2145);
  ASSERT_EQ(e.size(), 2u);
  read();
  EXPECT_EQ(run->byVodInfoNum, 5);
  EXPECT_EQ(run->atVodInfo[4].dwVodId, 34u);
  // The last five of the ten places must be zero, not leftovers of the entries that were cut.
  EXPECT_TRUE(objtest::AllZero(&run->atVodInfo[5], 5 * sizeof(TVodPlayInfo_Api)));
  EXPECT_EQ(play->dwVodId, 8u);

  // Mistyped or missing bodies leave the cache as it was.
  ClearEvents();
  // The first two messages carry each other's record type, and the third lacks its second number.
  // The cache has to be left alone in each case, not just the event.
  Deliver(ev::Ev_MT_BLL_VODStatus_Ntf, {{"mt.TMultiVodPlayInfo", seven}});
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp, {{"mt.TVodPlayInfo", PlayInfo(40, 0)}});
  Deliver(ev::Ev_MT_BLL_VODOver_Ntf, {{"mt.TU32", "value: 34"}});
  EXPECT_TRUE(Events().empty());
  read();
  EXPECT_EQ(play->dwVodId, 8u);
  EXPECT_EQ(run->byVodInfoNum, 5);

  // The end: 2147 with both values, then both entries zeroed.
  Deliver(ev::Ev_MT_BLL_VODOver_Ntf, {{"mt.TU32", "value: 34"}, {"mt.TU32", "value: 0"}});
  e = EventsOf(2147);
  ASSERT_EQ(e.size(), 1u);
  // Id 34 is in the running list but is not the current play, which is 8. Both entries are zeroed
  // all the same, so the end does not look for a matching id before it clears the cache.
  EXPECT_EQ(U32Of(e[0].data1), 34u);
  EXPECT_EQ(e[0].len2, 4u);
  read();
  EXPECT_TRUE(objtest::AllZero(*play));
  EXPECT_TRUE(objtest::AllZero(*run));
}

// ---- missing and mistyped bodies: no event -----------------------------------------

TEST_F(VcVodTest, AMissingOrMistypedBodyRaisesNothing) {
  // Well-formed numbers for the three-number messages; the rows leave one out or replace one by
  // another type.
  const std::vector<Body> u3 = {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}, {"mt.TU32", "value: 3"}};
  // The 0 in each row stands for no event. The rows cover the type as well as the number of
  // bodies: an empty but wrong page record, the right bodies in the wrong order, and near types
  // such as a signed number or a boolean where an unsigned one belongs. The base and detail pages,
  // and the older and paged room lists, are not accepted in each other's place.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_VrsLogout_Ntf, {}, 0},
      {ev::Ev_MT_BLL_VrsLogout_Ntf, {{"mt.TS32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_VrsGetFolderInfo_Ntf, {{"mt.TU32", "value: 0"}}, 0},
      {ev::Ev_MT_BLL_VrsGetFolderInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsRoomsState", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetPrgsInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsPrgsBaseInfo", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetPrgsInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsPrgsDetailInfo", ""}, {"mt.TVrsGetPrgsReq", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsPrgsDetailInfo", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsPrgsBaseInfo", ""}, {"mt.TVrsGetPrgsReq", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf, {{"mt.TU32", "value: 0"}}, 0},
      {ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf, {{"mt.TS32", "value: 0"}, {"mt.TVrsRoomsState", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf, {}, 0},
      {ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsRoomsCfg", ""}}, 0},
      {ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsRoomsCfg", ""}}, 0},
      {ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TVrsOldRoomsCfg", ""}, {"mt.TVrsGetReserveRoomListReq", ""}}, 0},
      {ev::Ev_MT_BLL_VrsGetListTimerOut_Ntf, {}, 0},
      {ev::Ev_MT_BLL_VODPlay_Ntf, {{"mt.TString", R"(value: "a")"}}, 0},
      {ev::Ev_MT_BLL_VODPlay_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TString", R"(value: "a")"}}, 0},
      {ev::Ev_MT_BLL_GetVODInfo_Rsp, {{"mt.TVodPlayInfo", "vod_id: 1"}}, 0},
      {ev::Ev_MT_BLL_GetVODInfo_Rsp, {{"mt.TStreamInfo", ""}, {"mt.TU32", "value: 0"}}, 0},
      {ev::Ev_MT_BLL_VODPause_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_VODResume_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_VODChangeSpeed_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}}, 0},
      {ev::Ev_MT_BLL_VODChangeProcess_Ntf, {u3[0], u3[1]}, 0},
      {ev::Ev_MT_BLL_VODStreamPlay_Ntf, {u3[0], u3[1]}, 0},
      {ev::Ev_MT_BLL_VODStreamOver_Ntf, {u3[0], u3[1], {"mt.TS32", "value: 3"}}, 0},
      {ev::Ev_MT_BLL_VODStreamStatus_Ntf, {{"mt.TVodPlayInfo", ""}}, 0},
      {ev::Ev_MT_BLL_GetVODStreamInfo_Rsp, {}, 0},
  };
  RunNtfRows(rows);
}

}  // namespace vc_vod_object_test
