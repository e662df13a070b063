// The video-on-demand records under their interface names (TVod*): each is
// the recording server's record of the same layout (one type, so callers of
// either name pass it unchanged), of the size the events and requests carry;
// the entry functions and IMtVod's operations take them, and a request made
// with a TVod* record posts its fields.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "mtvod.h"
#include "vc_fixture.h"

namespace vc_vod_records_test {

// One definition per layout: the interface's name and the recording
// server's are the same type.
static_assert(std::is_same_v<TVodLoginInfo_Api, TVrsLoginInfo_Api>);
static_assert(std::is_same_v<TVodGetPrgsReq_Api, TVrsGetPrgsReq_Api>);
static_assert(std::is_same_v<TVodSearchFilesReq_Api, TVrsSearchFilesReq_Api>);
static_assert(std::is_same_v<TVodGetReserveRoomListReq_Api, TVrsGetReserveRoomListReq_Api>);
static_assert(std::is_same_v<TVodFolderInfo_Api, TVrsFolderInfo_Api>);
static_assert(std::is_same_v<TVodFoldersInfo_Api, TVrsFoldersInfo_Api>);
static_assert(std::is_same_v<TVodPrgBaseInfo_Api, TVrsPrgBaseInfo_Api>);
static_assert(std::is_same_v<TVodPrgsBaseInfo_Api, TVrsPrgsBaseInfo_Api>);
static_assert(std::is_same_v<TVodPrgDetailInfo_Api, TVrsPrgDetailInfo_Api>);
static_assert(std::is_same_v<TVodPrgsDetailInfo_Api, TVrsPrgsDetailInfo_Api>);
static_assert(std::is_same_v<TVodRoomState_Api, TVrsRoomState_Api>);
static_assert(std::is_same_v<TVodRoomsState_Api, TVrsRoomsState_Api>);
static_assert(std::is_same_v<TVodRoomCfg_Api, TVrsOldRoomCfg_Api>);
static_assert(std::is_same_v<TVodRoomsCfg_Api, TVrsOldRoomsCfg_Api>);
static_assert(std::is_same_v<TVodResRoomInfo_Api, TVrsResRoom_Api>);
static_assert(std::is_same_v<TVodResRoomsInfo_Api, TVrsResRoomList_Api>);

// The entry functions taking a record take the interface's record.
static_assert(std::is_same_v<decltype(&ZrtMt_VrsLoginCmd), uint32_t (*)(const TVodLoginInfo_Api*, uint32_t)>);
static_assert(std::is_same_v<decltype(&ZrtMt_VrsGetPrgsInfoCmd), uint32_t (*)(const TVodGetPrgsReq_Api*, uint32_t)>);
static_assert(std::is_same_v<decltype(&ZrtMt_VrsSearchFilesInfoCmd), uint32_t (*)(TVodSearchFilesReq_Api, uint32_t)>);
static_assert(
    std::is_same_v<decltype(&ZrtMt_VrsNewGetResRoomInfoCmd), uint32_t (*)(TVodGetReserveRoomListReq_Api, uint32_t)>);

// So do IMtVod's operations (the casts pick the overload; they compile only
// when it exists).
[[maybe_unused]] constexpr auto kLoginOp = static_cast<uint32_t (IMtVod::*)(const TVodLoginInfo_Api*)>(&IMtVod::VrsLoginCmd);
[[maybe_unused]] constexpr auto kPrgsOp =
    static_cast<uint32_t (IMtVod::*)(const TVodGetPrgsReq_Api*)>(&IMtVod::VrsGetPrgsInfoCmd);
[[maybe_unused]] constexpr auto kSearchOp =
    static_cast<uint32_t (IMtVod::*)(TVodSearchFilesReq_Api)>(&IMtVod::VrsSearchFilesInfoCmd);
[[maybe_unused]] constexpr auto kResRoomsOp =
    static_cast<uint32_t (IMtVod::*)(TVodGetReserveRoomListReq_Api)>(&IMtVod::VrsGetReserveRoomListInfoCmd);
[[maybe_unused]] constexpr auto kRoomsOp = static_cast<uint32_t (IMtVod::*)()>(&IMtVod::VrsGetReserveRoomListInfoCmd);

struct SizeRow {
  const char* name;
  size_t size;
  size_t want;
};

TEST(VcVodRecords, TheInterfaceNamesHaveTheirSizes) {
  const SizeRow rows[] = {
      {"TVodLoginInfo_Api", sizeof(TVodLoginInfo_Api), 136},
      {"TVodGetPrgsReq_Api", sizeof(TVodGetPrgsReq_Api), 160},
      {"TVodSearchFilesReq_Api", sizeof(TVodSearchFilesReq_Api), 144},
      {"TVodGetReserveRoomListReq_Api", sizeof(TVodGetReserveRoomListReq_Api), 140},
      {"TVodFolderInfo_Api", sizeof(TVodFolderInfo_Api), 140},
      {"TVodFoldersInfo_Api", sizeof(TVodFoldersInfo_Api), 7004},
      {"TVodPrgBaseInfo_Api", sizeof(TVodPrgBaseInfo_Api), 936},
      {"TVodPrgsBaseInfo_Api", sizeof(TVodPrgsBaseInfo_Api), 9364},
      {"TVodPrgDetailInfo_Api", sizeof(TVodPrgDetailInfo_Api), 808},
      {"TVodPrgsDetailInfo_Api", sizeof(TVodPrgsDetailInfo_Api), 16164},
      {"TVodRoomState_Api", sizeof(TVodRoomState_Api), 844},
      {"TVodRoomsState_Api", sizeof(TVodRoomsState_Api), 42204},
      {"TVodRoomCfg_Api", sizeof(TVodRoomCfg_Api), 412},
      {"TVodRoomsCfg_Api", sizeof(TVodRoomsCfg_Api), 20604},
      {"TVodResRoomInfo_Api", sizeof(TVodResRoomInfo_Api), 258},
      {"TVodResRoomsInfo_Api", sizeof(TVodResRoomsInfo_Api), 12904},
      {"TMTVrsUserInfo_Api", sizeof(TMTVrsUserInfo_Api), 136},
      {"TStreamInfo_Api", sizeof(TStreamInfo_Api), 56},
      {"TVodPlayInfo_Api", sizeof(TVodPlayInfo_Api), 556},
      {"TMultiVodPlayInfo_Api", sizeof(TMultiVodPlayInfo_Api), 5564},
      {"TMTVodStream_Api", sizeof(TMTVodStream_Api), 8},
      {"TMTVodStreamInfo_Api", sizeof(TMTVodStreamInfo_Api), 60},
  };
  for (const SizeRow& r : rows) EXPECT_EQ(r.size, r.want) << r.name;
  // the counts close the lists, after their arrays
  EXPECT_EQ(offsetof(TVodFoldersInfo_Api, dwFolderinfoNum), 7000u);
  EXPECT_EQ(offsetof(TVodRoomsState_Api, dwRoomstateNum), 42200u);
  EXPECT_EQ(offsetof(TVodResRoomsInfo_Api, dwRoomcfgNum), 12900u);
  EXPECT_EQ(offsetof(TVodRoomState_Api, dwLiveroompwd), 840u);
}

class VcVodRecordsTest : public vctest::VcApiTest {};

// Each entry function that takes a record, called with the interface's
// record, posts the record's fields.
TEST_F(VcVodRecordsTest, EntriesTakeTheInterfacesRecords) {
  TVodLoginInfo_Api login{};
  login.dwIp = 0x0100007F;
  std::strcpy(login.achUsername, "vodUser");
  TVodGetPrgsReq_Api prgs{};
  prgs.dwFolderid = 3;
  prgs.dwPageid = 2;
  std::strcpy(prgs.achIncludename, "news");
  TVodSearchFilesReq_Api search{};
  search.dwFolderid = 4;
  std::strcpy(search.achIncludename, "talk");
  TVodGetReserveRoomListReq_Api rooms{};
  rooms.dwNums1page = 50;
  rooms.dwPageid = 3;
  const objtest::CmdRow rows[] = {
      {"login", [&] { return ZrtMt_VrsLoginCmd(&login, 1); }, 0, ev::Ev_MT_BLL_VrsLogin_Cmd,
       {{"mt.TVrsLoginInfo", R"(ip: 16777343 username: "vodUser")"}}, 1},
      {"programmes", [&] { return ZrtMt_VrsGetPrgsInfoCmd(&prgs, 1); }, 0, ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd,
       {{"mt.TVrsGetPrgsReq", R"(folderid: 3 pageid: 2 includename: "news")"}}, 1},
      {"search", [&] { return ZrtMt_VrsSearchFilesInfoCmd(search, 1); }, 0, ev::Ev_MT_BLL_VrsSearchFilesInfo_Cmd,
       {{"mt.TVrsSearchFilesReq", R"(folderid: 4 includename: "talk")"}}, 1},
      {"reserved rooms, a page", [&] { return ZrtMt_VrsNewGetResRoomInfoCmd(rooms, 1); }, 0,
       ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd, {{"mt.TVrsGetReserveRoomListReq", "nums1page: 50 pageid: 3"}}, 1},
      // the operation's second form, under the operation's own name
      {"reserved rooms, the operation", [&] { return MtVcObjRef<IMtVod>(1, IID_IMtVod)->VrsGetReserveRoomListInfoCmd(rooms); },
       0, ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd, {{"mt.TVrsGetReserveRoomListReq", "nums1page: 50 pageid: 3"}}, 1},
      {"reserved rooms, the first form", [] { return MtVcObjRef<IMtVod>(1, IID_IMtVod)->VrsGetReserveRoomListInfoCmd(); }, 0,
       ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd, {}, 0},
  };
  RunCmdRows(rows);
}

// The running-programme list's reader answers under the name of its entry
// function (GetRunVodInfo) and under its own; ZrtMt_GetRunVodInfo copies
// the same list.
TEST_F(VcVodRecordsTest, TheRunningListReaderAnswersUnderBothNames) {
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp,
          {{"mt.TMultiVodPlayInfo", R"(vod_info { play_url: "rtsp://a" vod_id: 4 } vod_info { vod_id: 5 })"}});
  MtVcObjRef<IMtVod> vod(1, IID_IMtVod);
  ASSERT_TRUE(vod);
  auto byEntryName = std::make_unique<TMultiVodPlayInfo_Api>(vod->GetRunVodInfo());
  auto byOwnName = std::make_unique<TMultiVodPlayInfo_Api>(vod->GetMultiVodPlayInfo());
  auto byEntry = std::make_unique<TMultiVodPlayInfo_Api>();
  ASSERT_EQ(ZrtMt_GetRunVodInfo(byEntry.get(), 1), 0u);
  EXPECT_EQ(byEntryName->byVodInfoNum, 2);
  EXPECT_EQ(byEntryName->atVodInfo[1].dwVodId, 5u);
  EXPECT_STREQ(byEntryName->atVodInfo[0].achPlayUrl, "rtsp://a");
  EXPECT_EQ(std::memcmp(byEntryName.get(), byOwnName.get(), sizeof(TMultiVodPlayInfo_Api)), 0);
  EXPECT_EQ(std::memcmp(byEntryName.get(), byEntry.get(), sizeof(TMultiVodPlayInfo_Api)), 0);
}

}  // namespace vc_vod_records_test
