// The conference object's recording, RTC and partner-service commands on a
// live session (every row through its entry function), the id lists cut to
// their arrays, the sub-conference list on the cached link state, and the
// RTC publishing configuration's event 2306.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "mtvcapi.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_conf_svc_test {

using mtbustest::Body;
using objtest::CmdRow;
using vctest::Exactly;

class VcConfSvcTest : public vctest::VcApiTest {};

// n user ids "u0", "u1", ...
struct UserIds {
  explicit UserIds(size_t n) {
    for (size_t i = 0; i < n; ++i) texts.push_back("u" + std::to_string(i));
    for (const auto& t : texts) ptrs.push_back(t.c_str());
  }
  std::vector<std::string> texts;
  std::vector<const char*> ptrs;
};

// A check of the number of entries of a repeated field of body `body`.
template <class Rec>
std::function<void(const CMtMsg&)> CountOf(uint32_t body, int (Rec::*size)() const, int want) {
  return [=](const CMtMsg& msg) {
    const auto* rec = msg.GetBody<Rec>(body);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ((rec->*size)(), want);
  };
}

TEST_F(VcConfSvcTest, EveryCommandPostsItsMessageWithItsBodies) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_conf_svc_rows.log");
  TRtcPlayParam_Api play;
  std::memset(&play, 0, sizeof play);
  play.dwIndex = 7;
  play.byPlaylistNum = 1;
  std::strcpy(play.atPlaylist[0].achStreamid, "peer-video-1");
  play.atPlaylist[0].bIsView = 1;
  TRtcPlayParam_Api badPlay = play;
  badPlay.emVmpStyle = 9999;
  TNetAddr_Api csv;
  std::memset(&csv, 0, sizeof csv);
  csv.dwIp = 16777226u;
  csv.dwPort = 8443;
  TNetAddr_Api badCsv = csv;
  badCsv.emIpType = 7;
  TExcludedWindowList_Api none;
  std::memset(&none, 0, sizeof none);
  TExcludedWindowList_Api many = none;
  for (int i = 0; i < 8; ++i) many.IdxList[i] = 100 + i;
  many.byIdxCount = 12;  // more than the eight places
  TRecordFileParam_Api rec;
  std::memset(&rec, 0, sizeof rec);
  rec.bEnable = 5;
  std::strcpy(rec.achFilePath, "/rec");
  std::strcpy(rec.achFileName, "a.mp4");
  TTransferParam_Api tr;
  std::memset(&tr, 0, sizeof tr);
  tr.bEnable = 1;
  std::strcpy(tr.achPicPathAndName, "/p/x.jpg");
  std::strcpy(tr.achFileSrcPathAndName, "/s/f");
  std::strcpy(tr.achFileDstPath, "/d");
  TRecordAndTransDiskAlarmLevel_Api disk;
  std::memset(&disk, 0, sizeof disk);
  std::strcpy(disk.achPartitionName, "/data");
  disk.dwAlarmLevel = 80;
  TUserImageParam_Api image;
  std::memset(&image, 0, sizeof image);
  image.emImageFormat = 5;
  image.dwIdx = 2;
  std::strcpy(image.tLogoParam.achBmpPath, "/img/busy.bmp");
  TUserImageParam_Api badImage = image;
  badImage.emImageFormat = 12;
  auto status = std::make_unique<TRtcGetMtStatusParam_Api>();
  std::memset(static_cast<void*>(status.get()), 0, sizeof *status);
  status->dwDwassignmtidNum = 200;  // more than the 192 places
  for (int i = 0; i < 192; ++i) status->Dwassignmtid[i] = 1000 + i;
  status->dwDwstatus = 1;
  status->dwDwstart = 2;
  status->dwDwend = 9;
  const uint32_t range[3] = {4, 10, 20};
  const uint32_t mode[2] = {1, 2};
  const UserIds ids300(300), ids2(2);
  const CmdRow rows[] = {
      {"data conference created", [] { return ZrtMt_DataConfCreatedNtf("dc", "0512", 1); }, 0,
       ev::Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd, {}, 2,
       Exactly({{"mt.TString", R"(value: "dc")"}, {"mt.TString", R"(value: "0512")"}})},
      {"data conference created, no number", [] { return ZrtMt_DataConfCreatedNtf("dc", nullptr, 1); }, 1, ""},
      {"join data conference", [] { return ZrtMt_P2PJoinDataConfCmd("dc", "x", 1); }, 0, ev::Ev_MT_BLL_Conf_JoinDataConf_Cmd,
       {}, 2, Exactly({{"mt.TString", R"(value: "dc")"}, {"mt.TString", R"(value: "x")"}})},
      {"join data conference, no name", [] { return ZrtMt_P2PJoinDataConfCmd(nullptr, "x", 1); }, 1, ""},
      {"play", [&] { return ZrtMt_RtcPlayCmd(&play, 1); }, 0, ev::Ev_MT_BLL_RtcPlay_Cmd,
       {{"mt.TRtcPlayParam", R"(index: 7 playlist { streamid: "peer-video-1" is_view: true })"}}, 1,
       CountOf<mt::TRtcPlayParam>(0, &mt::TRtcPlayParam::playlist_size, 1)},
      {"play, a style outside its enumeration", [&] { return ZrtMt_RtcPlayCmd(&badPlay, 1); }, 1, ""},
      {"play, none", [] { return ZrtMt_RtcPlayCmd(nullptr, 1); }, 1, ""},
      {"csv login", [&] { return ZrtMt_LoginCsvCmd(&csv, 1); }, 0, ev::Ev_MT_BLL_Conf_LoginCsv_Cmd,
       {{"mt.TNetAddr", "ip: 16777226 port: 8443"}}, 1},
      {"csv logout", [&] { return ZrtMt_LogoutCsvCmd(&csv, 1); }, 0, ev::Ev_MT_BLL_Conf_LogoutCsv_Cmd,
       {{"mt.TNetAddr", "ip: 16777226 port: 8443"}}, 1},
      {"csv login, none", [] { return ZrtMt_LoginCsvCmd(nullptr, 1); }, 1, ""},
      {"csv login, IP type 7 is none", [&] { return ZrtMt_LoginCsvCmd(&badCsv, 1); }, 1, ""},
      {"csv logout, IP type 7 is none", [&] { return ZrtMt_LogoutCsvCmd(&badCsv, 1); }, 1, ""},
      {"ali join", [] { return ZrtMt_JoinAliConfCmd("9001", 1); }, 0, ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, {}, 1,
       Exactly({{"mt.TString", R"(value: "9001")"}})},
      {"ali details of 300 ids send 256", [&] { return ZrtMt_GetAliTerDetailCmd(ids300.ptrs.data(), 300, 1); }, 0,
       ev::Ev_MT_BLL_Conf_GetAliTerDetail_Cmd, {}, 1,
       CountOf<mt::TMultiStr>(0, &mt::TMultiStr::str_size, 256)},
      {"ali details, a null array adds no id", [] { return ZrtMt_GetAliTerDetailCmd(nullptr, 5, 1); }, 0,
       ev::Ev_MT_BLL_Conf_GetAliTerDetail_Cmd, {}, 1, Exactly({{"mt.TMultiStr", ""}})},
      {"csv conference state", [] { return ZrtMt_NotifyCsvConfState("9001", 1, 1); }, 0,
       ev::Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd, {}, 2,
       Exactly({{"mt.TString", R"(value: "9001")"}, {"mt.TBOOL32", "value: true"}})},
      {"csv voice state", [] { return ZrtMt_NotifyCsvVoiceState("9001", 0, 3, 1); }, 0,
       ev::Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd, {}, 3,
       Exactly({{"mt.TString", R"(value: "9001")"}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}})},
      {"csv share state", [] { return ZrtMt_NotifyCsvShareState("9001", 1, 1); }, 0,
       ev::Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd, {}, 2,
       Exactly({{"mt.TString", R"(value: "9001")"}, {"mt.TBOOL32", "value: true"}})},
      {"csv state, no number", [] { return ZrtMt_NotifyCsvShareState(nullptr, 1, 1); }, 1, ""},
      {"csv users", [&] { return ZrtMt_NotifyCsvAddUsers("9001", ids2.ptrs.data(), 2, 1); }, 0,
       ev::Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd, {}, 2,
       Exactly({{"mt.TString", R"(value: "9001")"}, {"mt.TMultiStr", R"(str: "u0" str: "u1")"}})},
      {"csv users of 300 send 256", [&] { return ZrtMt_NotifyCsvAddUsers("9001", ids300.ptrs.data(), 300, 1); }, 0,
       ev::Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd, {}, 2, CountOf<mt::TMultiStr>(1, &mt::TMultiStr::str_size, 256)},
      {"no excluded window", [&] { return ZrtMt_SetExcludedWindowCmd(none, 1); }, 0, ev::Ev_MT_BLL_SetExcludedWindow_Cmd, {},
       1, Exactly({{"mt.TExcludedWindowList", ""}})},
      {"12 excluded windows send 8", [&] { return ZrtMt_SetExcludedWindowCmd(many, 1); }, 0,
       ev::Ev_MT_BLL_SetExcludedWindow_Cmd, {}, 1,
       Exactly({{"mt.TExcludedWindowList",
                 "idx_list: 100 idx_list: 101 idx_list: 102 idx_list: 103 idx_list: 104 idx_list: 105 idx_list: 106 "
                 "idx_list: 107"}})},
      {"change meeting", [] { return ZrtMt_ApplyChangeMeetingReq(0, 1); }, 0, ev::Ev_MT_BLL_ApplyChangeMeeting_Req, {}, 1,
       Exactly({{"mt.TU32", "value: 0"}})},
      {"record", [&] { return ZrtMt_EnableRecordCmd(&rec, 1); }, 0, ev::Ev_MT_BLL_EnableRecordFile_Cmd, {}, 1,
       Exactly({{"mt.TRecordFileParam", R"(is_enable: true file_path: "/rec" file_name: "a.mp4")"}})},
      {"record, none", [] { return ZrtMt_EnableRecordCmd(nullptr, 1); }, 1, ""},
      {"transfer", [&] { return ZrtMt_EnableTransferCmd(&tr, 1); }, 0, ev::Ev_MT_BLL_EnableTransfer_Cmd, {}, 1,
       Exactly({{"mt.TTransferParam",
                 R"(is_enable: true pic_pathandname: "/p/x.jpg" file_srcpathandname: "/s/f" file_dstpath: "/d")"}})},
      {"disk level 80 is both levels", [&] { return ZrtMt_SetRecAndTransDiskAlarmLevelCmd(&disk, 1); }, 0,
       ev::Ev_MT_BLL_SetRecAndTransDiskLevel_Cmd, {}, 1,
       Exactly({{"mt.TRecordAndTransDiskAlarmLevel", R"(partition_name: "/data" alarm_level1: 80 alarm_level2: 80)"}})},
      {"font", [] { return ZrtMt_SetFontFilePathCmd("/f/a.ttf", 1); }, 0, ev::Ev_MT_BLL_SetFontFilePath_Cmd, {}, 1,
       Exactly({{"mt.TString", R"(value: "/f/a.ttf")"}})},
      {"font, none", [] { return ZrtMt_SetFontFilePathCmd(nullptr, 1); }, 1, ""},
      {"status image", [&] { return ZrtMt_SetStatusImageCmd(&image, 1); }, 0, ev::Ev_MT_BLL_SetStatusImage_Cmd,
       {{"mt.TUserImageParam", R"(em_image_ype: emYUV_FORMAT_NV12 dwIdx: 2 logo_param { bmp_path: "/img/busy.bmp" })"}}, 1},
      {"status image, format 12 is none", [&] { return ZrtMt_SetStatusImageCmd(&badImage, 1); }, 1, ""},
      {"spare cloud record", [] { return ZrtMt_StartSpareCloudRecordCmd("801@10.0.0.1", 512, 2, 1); }, 0,
       ev::Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emsip call_rate: 512 call_addr_type: emAddrIP
                                      called_addr { ip_type: emIpV4 ip: 16777226 port: 5060 }
                                      called_alias { alias { type: emE164 alias: "801" } })"}})},
      {"spare cloud record, no text", [] { return ZrtMt_StartSpareCloudRecordCmd(nullptr, 512, 2, 1); }, 1, ""},
      {"spare cloud record, protocol 8", [] { return ZrtMt_StartSpareCloudRecordCmd("801", 512, 8, 1); }, 1, ""},
      {"stop: always reason 1", [] { return ZrtMt_StopSpareCloudRecordCmd(1); }, 0,
       ev::Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd, {}, 1, Exactly({{"mt.TU32", "value: 1"}})},
      {"stop, session 2", [] { return ZrtMt_StopSpareCloudRecordCmd(2); }, 1, ""},
      {"cloud record state", [] { return ZrtMt_GetSpareCloudRecordStateReq(1); }, 0,
       ev::Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req, {}, 0},
      {"200 terminal ids send 192", [&] { return ZrtMt_GetMtListStatusReq(status.get(), 1); }, 0,
       ev::Ev_MT_BLL_Conf_GetMtListStatus_Req, {{"mt.TRtcGetMtStatusParam", "dwstatus: 1 dwstart: 2 dwend: 9"}}, 1,
       CountOf<mt::TRtcGetMtStatusParam>(0, &mt::TRtcGetMtStatusParam::dwassignmtid_size, 192)},
      {"range", [&] { return ZrtMt_GetMtRangeTerReq(range, 1); }, 0, ev::Ev_MT_BLL_Conf_GetRangeTer_Req, {}, 3,
       Exactly({{"mt.TU32", "value: 4"}, {"mt.TU32", "value: 10"}, {"mt.TU32", "value: 20"}})},
      {"range, none", [] { return ZrtMt_GetMtRangeTerReq(nullptr, 1); }, 1, ""},
      {"participants count mode", [&] { return ZrtMt_SetParticipantsCountSubModeCmd(mode, 1); }, 0,
       ev::Ev_MT_BLL_Conf_SetParticipantsCountSubMode_Cmd, {}, 2, Exactly({{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}})},
  };
  RunCmdRows(rows);
  EXPECT_EQ(errors.NewLines("MDL_MTAPI_VC"),
            "MDL_MTAPI_VC [CMtConf::DataConfCreatedNtf] confname is null \n"
            "MDL_MTAPI_VC [CMtConf::P2PJoinDataConfCmd] confname is null \n"
            "MDL_MTAPI_VC [CMtConf::StartSpareCloudRecordCmd] pszRecordInfo is null \n");
}

TEST_F(VcConfSvcTest, SubConferenceListOnlyWhenThePeerKeepsOne) {
  MtVcObjRef<IMtConf> conf(1, IID_IMtConf);
  ASSERT_TRUE(conf);
  const CmdRow without[] = {{"the peer keeps none", [] { return ZrtMt_SetSubMtList(1, 1); }, 1, ""}};
  RunCmdRows(without);
  {
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    conf->m_tMtCallLinkState.bIsPeerSptSubconflist = 1;
  }
  const CmdRow with[] = {
      {"subscribe", [] { return ZrtMt_SetSubMtList(1, 1); }, 0, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: true"}})},
      {"unsubscribe", [] { return ZrtMt_SetSubMtList(0, 1); }, 0, ev::Ev_MT_BLL_Conf_SubMtList_Cmd, {}, 1,
       Exactly({{"mt.TBOOL32", "value: false"}})},
  };
  RunCmdRows(with);
}

TRtcPublishConfig_Api Publish(int32_t maxRes) {
  TRtcPublishConfig_Api c;
  std::memset(&c, 0, sizeof c);
  c.emMaxResolution = maxRes;
  c.bBigIsEnableActive = 1;
  c.dwBigStreamMaxFramerate = 30;
  return c;
}

// Event 2306's payload: the 32-bit value, no second datum.
uint32_t Published(const objtest::ObjEvent& e) {
  EXPECT_TRUE(e.has1);
  EXPECT_FALSE(e.has2);
  EXPECT_EQ(e.len2, 0u);
  return objtest::U32Of(e.data1);
}

TEST_F(VcConfSvcTest, PublishConfigTellsTheObserverWhetherItWentOut) {
  const TRtcPublishConfig_Api good = Publish(1);
  ASSERT_EQ(ZrtMt_SetRtcPublishConfig(&good, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetRtcPublishCfgCfg_Cmd,
                           {{"mt.TRtcPublishConfig", "main_video_stream { big_stream_config { is_enable_active: true } }"}}, 1));
  auto events = EventsOf(2306);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Published(events[0]), 1u);

  ClearEvents();
  const TRtcPublishConfig_Api bad = Publish(77);  // no maximum resolution
  EXPECT_EQ(ZrtMt_SetRtcPublishConfig(&bad, 1), 1u);
  ExpectNothingPosted();
  events = EventsOf(2306);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Published(events[0]), 0u);

  ClearEvents();
  EXPECT_EQ(ZrtMt_SetRtcPublishConfig(nullptr, 1), 1u);
  EXPECT_TRUE(EventsOf(2306).empty());
  EXPECT_EQ(ZrtMt_SetRtcPublishConfig(&good, 2), 1u);
  ExpectNothingPosted();
  EXPECT_TRUE(EventsOf(2306).empty());
}

// The events of the conference object of its own below.
std::vector<uint32_t> g_published;
uint32_t RecordPublished(uint32_t eventId, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t) {
  if (eventId == 2306 && p1 != nullptr && len1 == 4) {
    uint32_t v;
    std::memcpy(&v, p1, 4);
    g_published.push_back(v);
  }
  return 0;  // the desktop's callback answers 0
}

TEST_F(VcConfSvcTest, PublishConfigAnswersThePostNotTheObserver) {
  // A conference object bound to no session: its post fails (1), while its
  // observer answers 0.
  IMtApiIF* obj = nullptr;
  ASSERT_EQ(CreateVcObject(CLSID_CMtConf, &obj, nullptr), 0u);
  IMtConf* conf = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IMtConf, reinterpret_cast<void**>(&conf), 0), 0u);
  conf->SetNotifyCallback(&RecordPublished);
  g_published.clear();
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_conf_svc_unbound.log");  // the refused post's line
  const TRtcPublishConfig_Api good = Publish(1);
  EXPECT_EQ(conf->SetRtcPublishConfig(&good), 1u);
  EXPECT_EQ(g_published, std::vector<uint32_t>{0});
  ExpectNothingPosted();
  conf->Release();
  obj->Release();
}

}  // namespace vc_conf_svc_test
