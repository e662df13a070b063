// The remote data share's items of the terminal, login and service settings
// and of the proxy, display, banner and audio settings: each notification
// and response updates its one item and posts its own event with the item's
// bytes; the APS password check, the e-mail text, the terminal information's
// log, the video image parameters relayed without a cache, the record-type
// check of the resize mode and the getters that fill a caller's buffer.

#include <gtest/gtest.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "mtapi/mtapi_structs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrmtdatashare.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"

namespace {

// The lengths the events carry.
static_assert(sizeof(TTerminalInfo_Api) == 468);
static_assert(sizeof(TMtTerminalName_Api) == 162);
// The stored e-mail type is an array of 50 bytes, which leaves room for 49 bytes of address and a
// closing zero. The tests below use 50 as a plain number, so a change here has to be carried to
// them.
static_assert(sizeof(TMtRmtCache::emMt_Cfg_Email) == 50);
static_assert(sizeof(TMtLoginPlatformPwdCfg_Api) == 72);
static_assert(sizeof(TImUserLogin_Api) == 3480);
static_assert(sizeof(TMtApsLoginParam_Api) == 396);
// Room for 64 password bytes and the closing zero. The password test sends a password of exactly
// 64 bytes and expects a cleared array of 65 zeros, so both depend on this size.
static_assert(sizeof(TMtApsLoginParam_Api::achPassword) == 65);
// One 4-byte flag and two pairs of 4-byte words, up and down: 4 + 8 + 8 = 20.
static_assert(sizeof(TMTNetStatus_Api) == 20);
static_assert(sizeof(TMutiTServiceInfoRtData_Api) == 18724);
static_assert(sizeof(TMutiTServiceDefInfo_Api) == 29700);
static_assert(sizeof(TMtLoginTacticsTable_Api) == 752);
static_assert(sizeof(TMtH460PxyCfg_Api) == 204);
static_assert(sizeof(TMtH323PxyCfg_Api) == 208);
static_assert(sizeof(TMtMeetingSvrAddr_Api) == 204);
static_assert(sizeof(TMTShortMsgCfg_Api) == 12);
static_assert(sizeof(TMTVideoOutPortMode_Api) == 20);
static_assert(sizeof(TMTEnablePresetBanner_Api) == 8);
static_assert(sizeof(TMTBannerInfo_Api) == 70628);
// The list holds four banners and their count: 4 * 70628 = 282512, and 4 more bytes for the count
// with its padding make 282516. The test that sends five banners relies on this limit of four.
static_assert(sizeof(TMTBannerInfoList_Api) == 282516);
static_assert(sizeof(TMTLabelInfo_Api) == 17808);
static_assert(sizeof(TMTAutoSleep_Api) == 12);
static_assert(sizeof(TMTCfgSystemTime_Api) == 8);
static_assert(sizeof(TMTDisplayRatio_Api) == 8);
static_assert(sizeof(TMTResizeMode_Api) == 4);
static_assert(sizeof(TMTHDAudInPortList_Api) == 272);
static_assert(sizeof(TMTHDAudOutPortList_Api) == 132);

using RmtTermRecord = std::unique_ptr<google::protobuf::Message>;

// Copies the raw bytes of a value, padding included, so two structs compare equal here only if
// their padding agrees too. An array passed by reference keeps its type: for achPassword, T is
// char[65] and 65 bytes come back, not the size of a pointer.
template <class T>
std::vector<uint8_t> RmtTermBytesOf(const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  return std::vector<uint8_t>(p, p + sizeof v);
}

// Builds a record of type R from protobuf text and hands it back as the base class, so that one
// table can hold different record types. A text that doesn't parse fails the running test but
// doesn't stop it; the record is returned all the same.
template <class R>
RmtTermRecord RmtTermParse(const std::string& text) {
  auto r = std::make_unique<R>();
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, r.get())) << text;
  return r;
}

// Reads the address through the getter into a buffer filled with 0x5A first. A byte the getter
// left unwritten would keep that value and show up when the 50 bytes are compared with those of
// the event.
std::vector<uint8_t> RmtTermEmail(CMtRmtDataShare& s) {
  char buf[50];
  std::memset(buf, 0x5A, sizeof buf);
  EXPECT_EQ(s.GetEmailCfg(buf, sizeof buf), 0u);
  return std::vector<uint8_t>(buf, buf + sizeof buf);
}

// The getter fills a record of the caller instead of returning one, so this wraps it to give bytes
// as the other getters' readers do. The record lies on the heap because it takes 282516 bytes, a
// large share of some thread stacks.
std::vector<uint8_t> RmtTermMtcBanners(CMtRmtDataShare& s) {
  auto list = std::make_unique<TMTBannerInfoList_Api>();
  EXPECT_EQ(s.GetHDMtcBannerInfoCfg(list.get()), 0u);
  return RmtTermBytesOf(*list);
}

// One handler: its two names and events, the item's length, a record per
// variant (1: sent with the notification, 2: with the response), the
// getter's bytes, and the typed members the getter returns after a variant.
struct RmtTermCase {
  // Shown through SCOPED_TRACE, so a failure inside a loop over the table names its row.
  const char* row;
  // Views, not copies: the names they point to must outlive the table. The rows take them from the
  // constants in ev.
  std::string_view ntf, rsp;
  // The event number expected for each name, and the byte length expected for both, since the two
  // names update the same item.
  uint32_t ntfEvent, rspEvent, len;
  // Takes the variant number and returns a fresh record that the caller owns.
  std::function<RmtTermRecord(int)> make;
  // Must return exactly len bytes, because the result is compared with the whole first payload of
  // the event.
  std::function<std::vector<uint8_t>(CMtRmtDataShare&)> read;
  // Reads the item again through its getter and compares single fields with what the given variant
  // sent. The byte comparison alone would pass if event and item held the same wrong value.
  std::function<void(CMtRmtDataShare&, int)> check;
};

// A getter without arguments that returns its item. The e-mail address and the banner list have
// getters that fill a buffer, so they don't fit this type and their rows are written out in full.
template <class R>
using RmtTermGetter = R (CMtRmtDataShare::*)();

// Builds a row for an item that is one unsigned word. Variant 1 sends 4001 and variant 2 sends
// 4002; neither is a start value of these items, which begin at 0 or 15, so a message that was
// dropped can't pass for one that was stored.
RmtTermCase RmtTermU32(const char* row, std::string_view ntf, std::string_view rsp, uint32_t en, uint32_t er,
                       RmtTermGetter<uint32_t> get) {
  return {row, ntf, rsp, en, er, 4,
          [](int v) -> RmtTermRecord { return std::make_unique<mt::TU32>(mtpbtest::U32(uint32_t(4000 + v))); },
          [get](CMtRmtDataShare& s) { return RmtTermBytesOf((s.*get)()); },
          [get](CMtRmtDataShare& s, int v) { EXPECT_EQ((s.*get)(), uint32_t(4000 + v)); }};
}

// Variant 1 sends true, variant 2 false.
RmtTermCase RmtTermB32(const char* row, std::string_view ntf, std::string_view rsp, uint32_t en, uint32_t er,
                       RmtTermGetter<BOOL32> get) {
  // With true first and false second, the response has to turn the item back to 0. A handler that
  // ignored it would leave the 1 of the notification behind.
  return {row, ntf, rsp, en, er, 4,
          [](int v) -> RmtTermRecord { return std::make_unique<mt::TBOOL32>(mtpbtest::Bool(v == 1)); },
          [get](CMtRmtDataShare& s) { return RmtTermBytesOf((s.*get)()); },
          [get](CMtRmtDataShare& s, int v) { EXPECT_EQ((s.*get)(), v == 1 ? 1 : 0); }};
}

// Builds a row for a struct item. R must be named by the caller, as no parameter mentions it,
// while A is deduced from the getter alone. type_identity_t keeps the check out of that deduction;
// without it a lambda couldn't be passed, because deduction doesn't convert it to std::function
// first.
template <class R, class A>
RmtTermCase RmtTermStruct(const char* row, std::string_view ntf, std::string_view rsp, uint32_t en, uint32_t er,
                          uint32_t len, std::string text1, std::string text2, RmtTermGetter<A> get,
                          std::function<void(const std::type_identity_t<A>&, int)> check) {
  // The texts are captured by value, so the row stays usable after the strings passed in are gone.
  // They are parsed anew on each call, which gives each test its own record.
  return {row, ntf, rsp, en, er, len,
          [text1, text2](int v) { return RmtTermParse<R>(v == 1 ? text1 : text2); },
          [get](CMtRmtDataShare& s) { return RmtTermBytesOf((s.*get)()); },
          [get, check](CMtRmtDataShare& s, int v) { check((s.*get)(), v); }};
}

// Builds the whole table on each call. The two texts of a struct row mostly set different fields:
// a field that only the first text sets must read as its default after the second, which shows
// that a message replaces the item instead of being merged into it.
std::vector<RmtTermCase> RmtTermCases() {
  using S = CMtRmtDataShare;
  std::vector<RmtTermCase> c;
  // ---- terminal, login and service settings
  c.push_back(RmtTermStruct<mt::TTerminalInfo>(
      "terminal information", ev::Ev_MT_BLL_SetTerlInfoRt_Ntf, ev::Ev_MT_BLL_GetTerlInfoRt_Rsp, 1171, 1172, 468,
      R"(model_name: "SKY-X500" infrared_ver: "IR-2.1")", R"(model_name: "SKY-X700" serial_num: "SN0042")",
      &S::GetTerlInfoRt, [](const TTerminalInfo_Api& a, int v) {
        // The first text sets no serial number and the second no infrared version. After variant 2
        // the infrared version must therefore be empty again, though variant 1 had stored
        // "IR-2.1".
        EXPECT_STREQ(a.achModelName, v == 1 ? "SKY-X500" : "SKY-X700");
        EXPECT_STREQ(a.achInfraredVer, v == 1 ? "IR-2.1" : "");
        EXPECT_STREQ(a.achSerialNum, v == 1 ? "" : "SN0042");
      }));
  c.push_back(RmtTermStruct<mt::TMtTerminalName>(
      "terminal name", ev::Ev_MT_BLL_SetTerminalNameCfg_Ntf, ev::Ev_MT_BLL_GetTerminalNameCfg_Rsp, 1173, 1174, 162,
      R"(e164: "0512001" alias: "room-1")", R"(e164: "0512002")", &S::GetTerminalNameCfg,
      [](const TMtTerminalName_Api& a, int v) {
        EXPECT_STREQ(a.achE164, v == 1 ? "0512001" : "0512002");
        EXPECT_STREQ(a.achAlias, v == 1 ? "room-1" : "");
      }));
  c.push_back({"e-mail address", ev::Ev_MT_BLL_SetEmailCfg_Ntf, ev::Ev_MT_BLL_GetEmailCfg_Rsp, 1346, 1347, 50,
               [](int v) -> RmtTermRecord {
                 return std::make_unique<mt::TString>(mtpbtest::Str(v == 1 ? "ops@example.com" : "desk@example.org"));
               },
               &RmtTermEmail,
               [](CMtRmtDataShare& s, int v) {
                 // The bytes can be compared as a C string because the getter fills the buffer
                 // with zeros behind the address; the longest address still leaves one zero at
                 // index 49.
                 const std::vector<uint8_t> b = RmtTermEmail(s);
                 EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), v == 1 ? "ops@example.com" : "desk@example.org");
               }});
  c.push_back(RmtTermStruct<mt::TMtLoginPlatformPwdCfg>(
      "platform login password", ev::Ev_MT_BLL_SetLoginPwdCfg_Ntf, ev::Ev_MT_BLL_GetLoginPwdCfg_Rsp, 1209, 1210, 72,
      R"(password: "Pw_1" is_modify_enable: true)", R"(is_modify_enable: false)", &S::GetLoginPwdCfg,
      [](const TMtLoginPlatformPwdCfg_Api& a, int v) {
        EXPECT_EQ(a.bIsModifyEnable, v == 1 ? 1 : 0);
        EXPECT_STREQ(a.achPassword, v == 1 ? "Pw_1" : "");
      }));
  c.push_back(RmtTermB32("log switch", ev::Ev_MT_BLL_SetLogCfg_Ntf, ev::Ev_MT_BLL_GetLogCfg_Rsp, 1057, 1058,
                         &S::GetLogCfg));
  c.push_back(RmtTermB32("upgrade state", ev::Ev_MT_BLL_SetSysUpgradeRt_Ntf, ev::Ev_MT_BLL_GetSysUpgradeRt_Rsp, 1213,
                         1214, &S::GetSysUpgradeRt));
  c.push_back(RmtTermStruct<mt::TImUserLogin>(
      "IM login parameters", ev::Ev_MT_BLL_SetLoginIMParamCfg_Ntf, ev::Ev_MT_BLL_GetLoginIMParamCfg_Rsp, 1223, 1224,
      3480, R"(no: "1001" port: 5222)", R"(no: "1002")", &S::GetLoginIMParamCfg,
      [](const TImUserLogin_Api& a, int v) {
        EXPECT_STREQ(a.achNo, v == 1 ? "1001" : "1002");
        EXPECT_EQ(a.wPort, v == 1 ? 5222 : 0);
      }));
  c.push_back(RmtTermStruct<mt::TMtApsLoginParam>(
      "APS login parameters", ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp, 1225,
      1226, 396, R"(username: "alice" password: "Good_pass.1")", R"(username: "bob" model_name: "SKY-X500")",
      &S::GetApsLoginParamCfg, [](const TMtApsLoginParam_Api& a, int v) {
        EXPECT_STREQ(a.achUsername, v == 1 ? "alice" : "bob");
        EXPECT_STREQ(a.achPassword, v == 1 ? "Good_pass.1" : "");
        EXPECT_STREQ(a.achModelName, v == 1 ? "" : "SKY-X500");
      }));
  // The two names of this row don't form a Set and Get pair as in the other rows, and their event
  // numbers, 1052 and 1229, lie far apart. They still update one item.
  c.push_back(RmtTermStruct<mt::TMTNetStatus>(
      "bandwidth-test result", ev::Ev_MT_BLL_BandwidthTestResult_Ntf, ev::Ev_MT_BLL_GetBandWidthRt_Rsp, 1052, 1229, 20,
      R"(is_timeout: true up_bandwidth_info { band_width: 2048 drop_rate: 3 })",
      R"(down_bandwidth_info { band_width: 1024 })", &S::GetBandWidthRt, [](const TMTNetStatus_Api& a, int v) {
        // Variant 1 fills only the up half and variant 2 only the down half. Halves that were
        // swapped, or left over from the earlier message, would fail one of these four lines.
        EXPECT_EQ(a.bIsTimeout, v == 1 ? 1 : 0);
        EXPECT_EQ(a.tUpBandwidthInfo.dwBandWidth, v == 1 ? 2048u : 0u);
        EXPECT_EQ(a.tUpBandwidthInfo.dwDropRate, v == 1 ? 3u : 0u);
        EXPECT_EQ(a.tDownBandwidthInfo.dwBandWidth, v == 1 ? 0u : 1024u);
      }));
  c.push_back(RmtTermStruct<mt::TMutiTServiceInfoRtData>(
      "service information", ev::Ev_MT_BLL_SetSysCtrlSrvInfoRt_Ntf, ev::Ev_MT_BLL_GetSysCtrlSrvInfoRt_Rsp, 1230, 1231,
      18724, R"(tServiceInfo { index: 3 path: "/opt/mt/a" } tServiceInfo { index: 4 })", R"(tServiceInfo { index: 9 })",
      &S::GetSysCtrlSrvInfoRt, [](const TMutiTServiceInfoRtData_Api& a, int v) {
        // A repeated field becomes an array with a count. Two entries give 2 and one entry gives
        // 1, so the response has to shrink the count that the notification left.
        EXPECT_EQ(a.byTServiceInfoNum, v == 1 ? 2 : 1);
        EXPECT_EQ(a.tServiceInfo[0].dwIndex, v == 1 ? 3u : 9u);
        EXPECT_STREQ(a.tServiceInfo[0].achPath, v == 1 ? "/opt/mt/a" : "");
      }));
  c.push_back(RmtTermU32("number of services", ev::Ev_MT_BLL_SetSysCtrlSrvNumRt_Ntf,
                         ev::Ev_MT_BLL_GetSysCtrlSrvNumRt_Rsp, 1232, 1233, &S::GetSysCtrlSrvNumRt));
  c.push_back(RmtTermStruct<mt::TMutiTServiceDefInfo>(
      "default service information", ev::Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Ntf,
      ev::Ev_MT_BLL_GetSysCtrlDefSrvInfoCfg_Rsp, 1234, 1235, 29700, R"(tServiceDefInfo { index: 7 sysalias: "mtcfg" })",
      R"(tServiceDefInfo { index: 8 } tServiceDefInfo { index: 9 })", &S::GetSysCtrlDefSrvInfoCfg,
      [](const TMutiTServiceDefInfo_Api& a, int v) {
        // Here the count grows from 1 to 2, the other way round from the service information
        // above. The second variant's first entry has no alias, so the "mtcfg" of the first one
        // must be gone.
        EXPECT_EQ(a.wServiceDefInfoNum, v == 1 ? 1 : 2);
        EXPECT_EQ(a.atServiceDefInfo[0].dwIndex, v == 1 ? 7u : 8u);
        EXPECT_STREQ(a.atServiceDefInfo[0].achSysalias, v == 1 ? "mtcfg" : "");
      }));
  c.push_back(RmtTermU32("number of default services", ev::Ev_MT_BLL_SetSysCtrlDefSrvNumCfg_Ntf,
                         ev::Ev_MT_BLL_GetSysCtrlDefSrvNumCfg_Rsp, 1236, 1237, &S::GetSysCtrlDefSrvNumCfg));
  c.push_back(RmtTermB32("platform-server login", ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Ntf,
                         ev::Ev_MT_BLL_GetLoginPlatformSrvCfg_Rsp, 1184, 1185, &S::GetLoginPlatformSrvCfg));
  c.push_back(RmtTermStruct<mt::TMtLoginTacticsTable>(
      "server login tactics", ev::Ev_MT_BLL_SetSvrLoginTacticsCfg_Ntf, ev::Ev_MT_BLL_GetSvrLoginTacticsCfg_Rsp, 1197,
      1198, 752, R"(tactic_items { svr_type: emSUS use_or_not: true predecessor_svr_list: emAPS })",
      R"(tactic_items { svr_type: emNMS })", &S::GetSvrLoginTacticsCfg, [](const TMtLoginTacticsTable_Api& a, int v) {
        // The struct carries the enumerations as their numbers: emSUS arrives as 2 and emNMS as 3.
        EXPECT_EQ(a.atTacticItems[0].emSvrType, v == 1 ? 2 : 3);
        EXPECT_EQ(a.atTacticItems[0].bUseOrNot, v == 1 ? 1 : 0);
      }));
  c.push_back(RmtTermB32("telnet switch", ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf, ev::Ev_MT_BLL_GetUseTelnetCfg_Rsp, 1188,
                         1189, &S::GetUseTelnetCfg));
  // ---- proxies, display, banner and audio settings
  c.push_back(RmtTermB32("use of HTTP", ev::Ev_MT_BLL_SetUseHTTPCfg_Ntf, ev::Ev_MT_BLL_GetUseHTTPCfg_Rsp, 1190, 1191,
                         &S::GetUseHTTPCfg));
  c.push_back(RmtTermB32("use of FTP", ev::Ev_MT_BLL_SetUseFtpCfg_Ntf, ev::Ev_MT_BLL_GetUseFtpCfg_Rsp, 1192, 1193,
                         &S::GetUseFtpCfg));
  c.push_back(RmtTermStruct<mt::TMtH460PxyCfg>(
      "H.460 proxy", ev::Ev_MT_BLL_SetH460Cfg_Ntf, ev::Ev_MT_BLL_GetH460Cfg_Rsp, 1242, 1243, 204,
      R"(is_enable: true srv_ip: 167772161 number: "8001")", R"(number: "8002")", &S::GetH460Cfg,
      [](const TMtH460PxyCfg_Api& a, int v) {
        EXPECT_EQ(a.bIsEnable, v == 1 ? 1 : 0);
        EXPECT_EQ(a.dwSrvIp, v == 1 ? 167772161u : 0u);
        EXPECT_STREQ(a.achNumber, v == 1 ? "8001" : "8002");
      }));
  c.push_back(RmtTermStruct<mt::TMtH323PxyCfg>(
      "H.323 proxy", ev::Ev_MT_BLL_SetH323PxyCfg_Ntf, ev::Ev_MT_BLL_GetH323PxyCfg_Rsp, 1244, 1245, 208,
      R"(is_enable: true srv_port: 1720 number: "9001")", R"(srv_port: 1719)", &S::GetH323PxyCfg,
      [](const TMtH323PxyCfg_Api& a, int v) {
        EXPECT_EQ(a.dwSrvPort, v == 1 ? 1720u : 1719u);
        EXPECT_STREQ(a.achNumber, v == 1 ? "9001" : "");
      }));
  c.push_back(RmtTermStruct<mt::TMtMeetingSvrAddr>(
      "meeting-control server", ev::Ev_MT_BLL_SetMeetingCtrlRt_Ntf, ev::Ev_MT_BLL_GetMeetingCtrlRt_Rsp, 1246, 1247,
      204, R"(Domain: "mc.example.com" port: 443)", R"(ip: 3232235777)", &S::GetMeetingCtrlRt,
      [](const TMtMeetingSvrAddr_Api& a, int v) {
        EXPECT_STREQ(a.achDomain, v == 1 ? "mc.example.com" : "");
        EXPECT_EQ(a.dwPort, v == 1 ? 443u : 0u);
        // 3232235777 is above 2147483647, the largest signed 32-bit value, so this also shows that
        // the word arrives whole as an unsigned number.
        EXPECT_EQ(a.dwIp, v == 1 ? 0u : 3232235777u);
      }));
  c.push_back(RmtTermStruct<mt::TMTShortMsgCfg>(
      "short-message display", ev::Ev_MT_BLL_HD_SetShortMsgCfg_Ntf, ev::Ev_MT_BLL_HD_GetShortMsgCfg_Rsp, 1055, 1056,
      12, "font_size_index: 2 font_color_index: 3 background_color_index: 4", "font_color_index: 5",
      &S::GetHDShortMsgCfg, [](const TMTShortMsgCfg_Api& a, int v) {
        EXPECT_EQ(a.dwFontSizeIndex, v == 1 ? 2u : 0u);
        EXPECT_EQ(a.dwFontColorIndex, v == 1 ? 3u : 5u);
        // The second text leaves the background colour out and the item reads 7, not 0: this field
        // has a default of its own in the schema. The font size, left out as well, reads 0.
        EXPECT_EQ(a.dwBackgroundColorIndex, v == 1 ? 4u : 7u);
      }));
  // Written out because the record wraps an enumeration while the item is read as a plain number.
  // RmtTermU32 would send a TU32, which is another record type.
  c.push_back({"dual-video display mode", ev::Ev_MT_BLL_HD_SetDispModeCfg_Ntf, ev::Ev_MT_BLL_HD_GetDispModeCfg_Rsp,
               1248, 1249, 4,
               [](int v) {
                 return RmtTermParse<mt::TMTVideoShowMode>(v == 1 ? "emShowMode: emEachVideoOwnScreen"
                                                                  : "emShowMode: emThreeVideoOnThreeScreen");
               },
               [](CMtRmtDataShare& s) { return RmtTermBytesOf(s.GetHDDispModeCfg()); },
               [](CMtRmtDataShare& s, int v) { EXPECT_EQ(s.GetHDDispModeCfg(), v == 1 ? 2u : 4u); }});
  c.push_back(RmtTermStruct<mt::TMTVideoOutPortMode>(
      "video output modes", ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Ntf, ev::Ev_MT_BLL_HD_GetHDResOutputCfg_Rsp, 1250,
      1251, 20, "first_priom_video_res: emVOM_HD_1080p_30", "ass_video_res: emVOM_HD_1080p_25", &S::GetHDResOutputCfg,
      [](const TMTVideoOutPortMode_Api& a, int v) {
        // Each variant sets one of the two outputs, and the other must read 0. The names map to
        // their numbers, 3 for emVOM_HD_1080p_30 and 2 for emVOM_HD_1080p_25.
        EXPECT_EQ(a.emFirstPriomVideoRes, v == 1 ? 3 : 0);
        EXPECT_EQ(a.emAssVideoRes, v == 1 ? 0 : 2);
      }));
  c.push_back(RmtTermU32("call-in ring in force", ev::Ev_MT_BLL_HD_SetCallInRingRt_Ntf,
                         ev::Ev_MT_BLL_HD_GetCallInRingRt_Rsp, 1356, 1357, &S::GetHDCallInRingRt));
  c.push_back(RmtTermU32("call-out ring in force", ev::Ev_MT_BLL_HD_SetCallOutRingRt_Ntf,
                         ev::Ev_MT_BLL_HD_GetCallOutRingRt_Rsp, 1358, 1359, &S::GetHDCallOutRingRt));
  c.push_back(RmtTermU32("keyboard ring", ev::Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf,
                         ev::Ev_MT_BLL_HD_GetKeyboardRingCfg_Rsp, 1360, 1361, &S::GetHDKeyboardRingCfg));
  c.push_back(RmtTermB32("automatic picture-in-picture", ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Ntf,
                         ev::Ev_MT_BLL_HD_GetAutoPIPCfg_Rsp, 1252, 1253, &S::GetHDAutoPIPCfg));
  c.push_back(RmtTermU32("configured call-in ring", ev::Ev_MT_BLL_HD_SetCallInRingCfg_Ntf,
                         ev::Ev_MT_BLL_HD_GetCallInRingCfg_Rsp, 1254, 1255, &S::GetHDCallInRingCfg));
  c.push_back(RmtTermU32("configured call-out ring", ev::Ev_MT_BLL_HD_SetCallOutRingCfg_Ntf,
                         ev::Ev_MT_BLL_HD_GetCallOutRingCfg_Rsp, 1256, 1257, &S::GetHDCallOutRingCfg));
  c.push_back(RmtTermStruct<mt::TMTEnablePresetBanner>(
      "preset banner switch", ev::Ev_MT_BLL_HD_SetEnablePresetBannerCfg_Ntf,
      ev::Ev_MT_BLL_HD_GetEnablePresetBannerCfg_Rsp, 1258, 1259, 8, "BannerIndex: 2 bEnable: true", "BannerIndex: 3",
      &S::GetHDEnablePresetBannerCfg, [](const TMTEnablePresetBanner_Api& a, int v) {
        EXPECT_EQ(a.dwBannerIndex, v == 1 ? 2u : 3u);
        EXPECT_EQ(a.bEnable, v == 1 ? 1 : 0);
      }));
  c.push_back(RmtTermStruct<mt::TMTBannerInfo>(
      "on-screen banner", ev::Ev_MT_BLL_HD_SetOsdBannerInfoCfg_Ntf, ev::Ev_MT_BLL_HD_GetOsdBannerInfoCfg_Rsp, 1260,
      1261, 70628, R"(bEnable: true StayTime: 30 banner_context { text_content: "Welcome" })", "StayTime: 45",
      &S::GetHDOsdBannerInfoCfg, [](const TMTBannerInfo_Api& a, int v) {
        EXPECT_EQ(a.bEnable, v == 1 ? 1 : 0);
        EXPECT_EQ(a.dwStayTime, v == 1 ? 30u : 45u);
        EXPECT_EQ(a.byBannerContextNum, v == 1 ? 1 : 0);
        // Variant 2 sends no context, so its count is 0 and entry 0 holds no text to compare.
        if (v == 1) {
          EXPECT_STREQ(a.atBannerContext[0].achTextContent, "Welcome");
        }
      }));
  // The getter takes a pointer to the caller's record and returns a result code, so this row
  // supplies its own reader and check.
  c.push_back({"banner list", ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf, ev::Ev_MT_BLL_HD_GetMtcBannerInfoCfg_Rsp,
               1262, 1263, 282516,
               [](int v) {
                 return RmtTermParse<mt::TMTBannerInfoList>(
                     v == 1 ? "banner_info { UseType: 1 } banner_info { UseType: 2 }" : "banner_info { UseType: 5 }");
               },
               &RmtTermMtcBanners,
               [](CMtRmtDataShare& s, int v) {
                 auto list = std::make_unique<TMTBannerInfoList_Api>();
                 EXPECT_EQ(s.GetHDMtcBannerInfoCfg(list.get()), 0u);
                 EXPECT_EQ(list->byBannerInfoNum, v == 1 ? 2 : 1);
                 EXPECT_EQ(list->atBannerInfo[0].dwUseType, v == 1 ? 1u : 5u);
               }});
  c.push_back(RmtTermStruct<mt::TMTLabelInfo>(
      "label", ev::Ev_MT_BLL_HD_SetLabelInfoCfg_Ntf, ev::Ev_MT_BLL_HD_GetLabelInfoCfg_Rsp, 1264, 1265, 17808,
      R"(PictureName: "logo.png" custom_label_content { text_content: "Room A" })", R"(AutoTextContent: "auto")",
      &S::GetHDLabelInfoCfg, [](const TMTLabelInfo_Api& a, int v) {
        EXPECT_STREQ(a.achPictureName, v == 1 ? "logo.png" : "");
        EXPECT_EQ(a.byCustomLabelContentNum, v == 1 ? 1 : 0);
        EXPECT_STREQ(a.achAutoTextContent, v == 1 ? "" : "auto");
      }));
  c.push_back(RmtTermStruct<mt::TMTAutoSleep>(
      "automatic sleep", ev::Ev_MT_BLL_HD_SetAutoSleepCfg_Ntf, ev::Ev_MT_BLL_HD_GetAutoSleepCfg_Rsp, 1266, 1267, 12,
      "bEnable: true TimeOut: 600", "bAllowCall: true", &S::GetHDAutoSleepCfg, [](const TMTAutoSleep_Api& a, int v) {
        EXPECT_EQ(a.bEnable, v == 1 ? 1 : 0);
        EXPECT_EQ(a.dwTimeOut, v == 1 ? 600u : 0u);
        EXPECT_EQ(a.bAllowCall, v == 1 ? 0 : 1);
      }));
  c.push_back(RmtTermStruct<mt::TMTCfgSystemTime>(
      "system time", ev::Ev_MT_BLL_HD_SetSysTimeCfg_Ntf, ev::Ev_MT_BLL_HD_GetSysTimeCfg_Rsp, 1268, 1269, 8,
      "bSyncServer: true emTimeZone: emTimeZone_ECT", "emTimeZone: emTimeZone_EET", &S::GetHDSysTimeCfg,
      [](const TMTCfgSystemTime_Api& a, int v) {
        EXPECT_EQ(a.bSyncServer, v == 1 ? 1 : 0);
        EXPECT_EQ(a.emTimeZone, v == 1 ? 2 : 3);
      }));
  // Shared by the three display-ratio rows, whose records and structs are the same. Variant 2
  // leaves the video type out, so it reads 0, the number of the first enumerator, while emDRAuto
  // reads 2.
  const auto ratio = [](const TMTDisplayRatio_Api& a, int v) {
    EXPECT_EQ(a.emVideoType, v == 1 ? 1 : 0);
    EXPECT_EQ(a.emRatio, v == 1 ? 1 : 2);
  };
  // Both texts are copied into strings by each row that uses them, so the three rows share nothing
  // at run time.
  const char* ratio1 = "emVideoType: em2ndPriomVideo emRatio: emDR16to9";
  const char* ratio2 = "emRatio: emDRAuto";
  c.push_back(RmtTermStruct<mt::TMTDisplayRatio>(
      "first main display ratio", ev::Ev_MT_BLL_HD_SetMainFstDisplayRatioCfg_Ntf,
      ev::Ev_MT_BLL_HD_GetMainFstDisplayRatioCfg_Rsp, 1286, 1289, 8, ratio1, ratio2, &S::GetHDMainFstDisplayRatioCfg,
      ratio));
  c.push_back(RmtTermStruct<mt::TMTDisplayRatio>(
      "second main display ratio", ev::Ev_MT_BLL_HD_SetMainSecDisplayRatioCfg_Ntf,
      ev::Ev_MT_BLL_HD_GetMainSecDisplayRatioCfg_Rsp, 1290, 1291, 8, ratio1, ratio2, &S::GetHDMainSecDisplayRatioCfg,
      ratio));
  c.push_back(RmtTermStruct<mt::TMTDisplayRatio>(
      "assistant display ratio", ev::Ev_MT_BLL_HD_SetAssDisplayRatioCfg_Ntf, ev::Ev_MT_BLL_HD_GetAssDisplayRatioCfg_Rsp,
      1292, 1293, 8, ratio1, ratio2, &S::GetHDAssDisplayRatioCfg, ratio));
  c.push_back(RmtTermStruct<mt::TMTResizeMode>(
      "resize mode", ev::Ev_MT_BLL_HD_SetResizeModeCfg_Ntf, ev::Ev_MT_BLL_HD_GetResizeModeCfg_Rsp, 1287, 1288, 4,
      "emResizeMode: emCutEdge", "emResizeMode: emNoProportionally", &S::GetHDResizeModeCfg,
      [](const TMTResizeMode_Api& a, int v) { EXPECT_EQ(a.emResizeMode, v == 1 ? 1 : 2); }));
  c.push_back(RmtTermU32("microphone gain", ev::Ev_MT_BLL_HD_SetMicGainCfg_Ntf, ev::Ev_MT_BLL_HD_GetMicGainCfg_Rsp,
                         1270, 1271, &S::GetHDMicGainCfg));
  c.push_back(RmtTermU32("echo-cancellation debug", ev::Ev_MT_BLL_HD_SetAecDebugCfg_Ntf,
                         ev::Ev_MT_BLL_HD_GetAecDebugCfg_Rsp, 1272, 1273, &S::GetHDAecDebugCfg));
  c.push_back(RmtTermStruct<mt::TMTHDAudInPortList>(
      "audio input ports", ev::Ev_MT_BLL_HD_SetAudInPortListCfg_Ntf, ev::Ev_MT_BLL_HD_GetAudInPortListCfg_Rsp, 1274,
      1275, 272, "emMainMicPortList { emAudInPortList: emHDAudInDMic1 emAudInPortList: emHDAudInXLR } aux_is_mic: true",
      "line_is_mic: true", &S::GetHDAudInPortListCfg, [](const TMTHDAudInPortList_Api& a, int v) {
        // The ports sit in a nested record with a count of its own. The second text leaves that
        // record out altogether, and the count must then fall from 2 to 0.
        EXPECT_EQ(a.emMainMicPortList.byEmAudInPortListCount, v == 1 ? 2 : 0);
        // Entry 1 means something only while the count is 2. It is the second port sent,
        // emHDAudInXLR, with the number 3, so the order of the list is checked as well.
        if (v == 1) {
          EXPECT_EQ(a.emMainMicPortList.emAudInPortList[1], 3);
        }
        EXPECT_EQ(a.bAuxIsMic, v == 1 ? 1 : 0);
        EXPECT_EQ(a.bLineIsMic, v == 1 ? 0 : 1);
      }));
  c.push_back(RmtTermStruct<mt::TMTHDAudOutPortList>(
      "audio output ports", ev::Ev_MT_BLL_HD_SetAudOutPortListCfg_Ntf, ev::Ev_MT_BLL_HD_GetAudOutPortListCfg_Rsp, 1276,
      1277, 132, "emAudOutPortList: emHDAudOutRCA emAudOutPortList: emHDAudOutHDMI",
      "emAudOutPortList: emHDAudOutTRS3_5", &S::GetHDAudOutPortListCfg, [](const TMTHDAudOutPortList_Api& a, int v) {
        EXPECT_EQ(a.byEmAudOutPortListCount, v == 1 ? 2 : 1);
        EXPECT_EQ(a.emAudOutPortList[0], v == 1 ? 1 : 3);
      }));
  return c;
}

// Adds a short form of Feed to the shared fixture, whose share, recorded events and observer
// settings the tests below use.
class RmtTermTest : public RmtShareTest {
 protected:
  // Sends one message with a single body and returns what Feed returns. Only the address of the
  // body is passed on, which also works for a temporary, as it lives until the full call
  // expression ends.
  uint32_t FeedRecord(std::string_view name, const google::protobuf::Message& body) { return Feed(name, {&body}); }
};

// ---- every handler: both names, one item, one event each

TEST_F(RmtTermTest, EachNameUpdatesTheItemAndPostsItsOwnEvent) {
  for (const RmtTermCase& c : RmtTermCases()) {
    SCOPED_TRACE(c.row);
    // The order matters: the response comes second and meets an item that already holds the
    // notification's values, so it has to overwrite them.
    for (int v : {1, 2}) {
      // Clears what the last variant or row posted, so the count below speaks for this one
      // message.
      ClearEvents();
      const RmtTermRecord rec = c.make(v);
      EXPECT_EQ(FeedRecord(v == 1 ? c.ntf : c.rsp, *rec), 0u) << "the observer's result, variant " << v;
      // An ASSERT, because the next lines read the first event. It ends the whole test, so the
      // rows after a failing one aren't run.
      ASSERT_EQ(events().size(), 1u) << "variant " << v;
      const RmtEvent& e = events()[0];
      EXPECT_EQ(e.event, v == 1 ? c.ntfEvent : c.rspEvent);
      EXPECT_EQ(e.len1, c.len);
      EXPECT_EQ(e.len2, 0u);
      EXPECT_TRUE(e.p2.empty());
      // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print both vectors on a failure,
      // and the longest item has 282516 bytes.
      EXPECT_TRUE(e.p1 == c.read(*share())) << "the event carries the item's bytes, variant " << v;
      c.check(*share(), v);
    }
  }
}

// Puts a known value into each item, then sends the messages that can't be used: both names with
// no body, and the response with a body of the wrong type. Each must return 0, post nothing and
// leave the bytes as they were.
TEST_F(RmtTermTest, AMessageWithoutItsRecordChangesNothing) {
  // No row of the table uses a TS32, so this record is of the wrong type for each handler.
  const mt::TS32 foreign = mtpbtest::S32(5);
  for (const RmtTermCase& c : RmtTermCases()) {
    SCOPED_TRACE(c.row);
    // Without this the item might still hold its start value, and an item wrongly reset to it
    // would go unnoticed.
    const RmtTermRecord rec = c.make(1);
    (void)FeedRecord(c.ntf, *rec);
    const std::vector<uint8_t> before = c.read(*share());
    ClearEvents();
    EXPECT_EQ(Feed(c.ntf), 0u);
    EXPECT_EQ(Feed(c.rsp), 0u);
    EXPECT_EQ(FeedRecord(c.rsp, foreign), 0u);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(c.read(*share()) == before);
    c.check(*share(), 1);
  }
}

// Fills the items, calls Exit and then sends responses with other values. The getters must still
// work and give variant 1, which shows that Exit stops the messages but doesn't clear the items.
TEST_F(RmtTermTest, AfterExitNoMessageReachesTheItems) {
  // Kept in a variable because the table is walked twice, once before Exit and once after.
  const std::vector<RmtTermCase> cases = RmtTermCases();
  for (const RmtTermCase& c : cases) {
    const RmtTermRecord rec = c.make(1);
    (void)FeedRecord(c.ntf, *rec);
  }
  (void)share()->Exit();
  // Drops the events of the filling loop, and any that Exit itself may post, before the part in
  // which none may appear.
  ClearEvents();
  for (const RmtTermCase& c : cases) {
    SCOPED_TRACE(c.row);
    const RmtTermRecord rec = c.make(2);
    EXPECT_EQ(FeedRecord(c.rsp, *rec), 0u);
    c.check(*share(), 1);
  }
  EXPECT_TRUE(events().empty());
}

// A record with no field set gives the schema's defaults (the
// short-message background colour is 7, an enumeration its first value)
// and zero counts.
TEST_F(RmtTermTest, ARecordWithNoFieldGivesTheDefaults) {
  for (const RmtTermCase& c : RmtTermCases()) {
    SCOPED_TRACE(c.row);
    // The item gets values first, so that the empty record sent afterwards has something to reset.
    const RmtTermRecord full = c.make(1);
    (void)FeedRecord(c.ntf, *full);
    // New makes an empty record of the same concrete type as the full one, though only the base
    // class is known here. The caller owns the raw pointer it returns, so it goes straight into a
    // unique_ptr.
    const RmtTermRecord empty(full->New());
    ClearEvents();
    (void)FeedRecord(c.rsp, *empty);
    // A record with no field set still counts as a record and posts its event, unlike a message
    // with no body, which posts none.
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, c.rspEvent);
  }
  const auto shortMsg = share()->GetHDShortMsgCfg();
  EXPECT_EQ(shortMsg.dwFontSizeIndex, 0u);
  EXPECT_EQ(shortMsg.dwFontColorIndex, 0u);
  EXPECT_EQ(shortMsg.dwBackgroundColorIndex, 7u);
  EXPECT_EQ(share()->GetUseHTTPCfg(), 0);
  EXPECT_EQ(share()->GetHDMicGainCfg(), 0u);
  // This enumeration doesn't begin at 0: the default is its first enumerator, which has the number
  // 1.
  EXPECT_EQ(share()->GetHDDispModeCfg(), 1u) << "the enumeration's first value";
  const TMTNetStatus_Api net = share()->GetBandWidthRt();
  EXPECT_EQ(RmtTermBytesOf(net), std::vector<uint8_t>(20, 0));
  const TMtTerminalName_Api name = share()->GetTerminalNameCfg();
  EXPECT_STREQ(name.achE164, "");
  EXPECT_STREQ(name.achAlias, "");
  EXPECT_STREQ(share()->GetApsLoginParamCfg().achPassword, "");
  EXPECT_EQ(share()->GetSysCtrlSrvInfoRt().byTServiceInfoNum, 0);
  EXPECT_EQ(share()->GetHDAudOutPortListCfg().byEmAudOutPortListCount, 0);
  auto banners = std::make_unique<TMTBannerInfoList_Api>();
  EXPECT_EQ(share()->GetHDMtcBannerInfoCfg(banners.get()), 0u);
  EXPECT_EQ(banners->byBannerInfoNum, 0);
  char email[50];
  EXPECT_EQ(share()->GetEmailCfg(email, sizeof email), 0u);
  // The address stored by the full record has to vanish from all 50 bytes, not just from the
  // first.
  EXPECT_EQ(std::vector<uint8_t>(email, email + 50), std::vector<uint8_t>(50, 0));
}

// Reads the items of a new share before any message. The start values aren't the schema's
// defaults: use of HTTP starts at 1 but an empty record makes it 0, and the short-message
// background starts at 0 but an empty record makes it 7.
TEST_F(RmtTermTest, BeforeAnyMessageTheItemsHoldTheirStartValues) {
  struct Row {
    const char* name;
    // Turns each getter's result into one unsigned word, so switches, numbers and single struct
    // fields fit in the same table.
    std::function<uint32_t(CMtRmtDataShare&)> get;
    uint32_t start;
  };
  const std::vector<Row> rows = {
      {"use of HTTP", [](CMtRmtDataShare& s) { return uint32_t(s.GetUseHTTPCfg()); }, 1},
      {"use of FTP", [](CMtRmtDataShare& s) { return uint32_t(s.GetUseFtpCfg()); }, 0},
      {"dual-video display mode", [](CMtRmtDataShare& s) { return s.GetHDDispModeCfg(); }, 1},
      {"configured call-in ring", [](CMtRmtDataShare& s) { return s.GetHDCallInRingCfg(); }, 15},
      {"configured call-out ring", [](CMtRmtDataShare& s) { return s.GetHDCallOutRingCfg(); }, 15},
      {"call-in ring in force", [](CMtRmtDataShare& s) { return s.GetHDCallInRingRt(); }, 15},
      {"call-out ring in force", [](CMtRmtDataShare& s) { return s.GetHDCallOutRingRt(); }, 15},
      {"keyboard ring", [](CMtRmtDataShare& s) { return s.GetHDKeyboardRingCfg(); }, 0},
      {"telnet switch", [](CMtRmtDataShare& s) { return uint32_t(s.GetUseTelnetCfg()); }, 0},
      {"log switch", [](CMtRmtDataShare& s) { return uint32_t(s.GetLogCfg()); }, 0},
      {"number of services", [](CMtRmtDataShare& s) { return s.GetSysCtrlSrvNumRt(); }, 0},
      {"microphone gain", [](CMtRmtDataShare& s) { return s.GetHDMicGainCfg(); }, 0},
      {"resize mode", [](CMtRmtDataShare& s) { return uint32_t(s.GetHDResizeModeCfg().emResizeMode); }, 0},
      {"short-message background",
       [](CMtRmtDataShare& s) { return s.GetHDShortMsgCfg().dwBackgroundColorIndex; }, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(r.get(*share()), r.start) << r.name;
  // The login parameters start as 396 zero bytes, so their strings are empty and the padding is
  // zero too.
  const TMtApsLoginParam_Api aps = share()->GetApsLoginParamCfg();
  EXPECT_EQ(RmtTermBytesOf(aps), std::vector<uint8_t>(396, 0));
}

// ---- the APS login parameters' password check

TEST_F(RmtTermTest, APasswordWithARefusedByteIsClearedAndOnlyItsIndexLogged) {
  // One message with one password, and what must become of it. The message is either of the two
  // names, since the same check has to run for both.
  struct Row {
    const char* name;
    const char* password;
    std::string_view message;
    uint32_t event;
    int refused;  // index of the refused byte; -1: kept
  };
  // Letters, digits, full stop and underscore are kept; another byte clears the password. The
  // index counts bytes from 0: in "abc def" the blank is at 3. In the non-ASCII row the last
  // character takes two bytes, and the first of them, at index 4, is the one reported.
  const std::vector<Row> rows = {
      {"letters, digits, stops and underscores", "Ab9._zZ0", ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, 1225, -1},
      {"empty", "", ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, 1225, -1},
      {"64 allowed bytes", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._", ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp,
       1226, -1},
      {"blank at index 3", "abc def", ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, 1225, 3},
      {"blank at index 3, response", "abc def", ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp, 1226, 3},
      {"hyphen first", "-secret", ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, 1225, 0},
      {"non-ASCII byte last", "Pass\xc3\xa9", ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, 1225, 4},
      {"at sign inside", "user@home", ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp, 1226, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new record for each row, so no field is carried over from the last one.
    mt::TMtApsLoginParam rec;
    rec.set_username("alice");
    rec.set_password(r.password);
    rec.set_software_ver("7.0.2");
    rec.set_oem_info("oem-7");
    ClearEvents();
    std::string text, errors;
    {
      // The capture lives in a block of its own, so it is gone before the next row opens the same
      // file. It is stopped before its text is read; otherwise the last lines might not be in it
      // yet.
      mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_term_aps.log", {{"MDL_MTAPI_BS", "mtapi"}});
      (void)FeedRecord(r.message, rec);
      log.Stop();
      text = log.Text();
      errors = log.Errors();
    }
    // Both names lead to the same handler, so the log names OnApsLoginParam_Rsp for the
    // notification too.
    EXPECT_NE(text.find("[CMtRmtDataShare::OnApsLoginParam_Rsp] "), std::string::npos) << text;
    if (r.refused < 0) {
      EXPECT_EQ(errors, "");
    } else {
      // The line gives the place of the refused byte but not the byte or the password.
      const std::string line = "[CMtRmtDataShare::OnApsLoginParam_Rsp] m_tApsLoginParam.achPassword includes illegal "
                               "character! byIdx[" + std::to_string(r.refused) + "]";
      EXPECT_NE(errors.find(line), std::string::npos) << errors;
    }
    // Searching for an empty string always succeeds at position 0, so the empty password has to be
    // left out of this check.
    if (r.password[0] != '\0') {
      EXPECT_EQ(text.find(r.password), std::string::npos) << "the password is never logged";
    }
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, r.event);
    EXPECT_EQ(events()[0].len1, 396u);
    const auto posted = Payload<TMtApsLoginParam_Api>(0);
    const TMtApsLoginParam_Api got = share()->GetApsLoginParamCfg();
    // The event must carry the item as it is after the check. If it were built earlier, the
    // observer would receive the refused password that the getter no longer shows.
    EXPECT_EQ(RmtTermBytesOf(posted), RmtTermBytesOf(got));
    // Only the password is cleared; the other parameters of the same message are stored as sent.
    EXPECT_STREQ(got.achUsername, "alice");
    EXPECT_STREQ(got.achSoftwareVer, "7.0.2");
    EXPECT_STREQ(got.achOemInfo, "oem-7");
    if (r.refused < 0) {
      EXPECT_STREQ(got.achPassword, r.password);
    } else {
      // All 65 bytes must be zero. Ending the string at its first byte would read as empty too,
      // but would leave the rest of the password in the item and in the event.
      EXPECT_EQ(RmtTermBytesOf(got.achPassword), std::vector<uint8_t>(65, 0));
    }
  }
}

// A getter on another thread never sees a refused password, nor one half
// cleared: the clearing happens before the lock is given back.
TEST_F(RmtTermTest, AGetterNeverSeesARefusedPassword) {
  // One thread reads without pause while this one sends refused and accepted passwords in turn.
  // The reader may see only "Good_pass" or an empty password.
  mt::TMtApsLoginParam good, bad;
  good.set_username("frank");
  good.set_password("Good_pass");
  bad.set_username("frank");
  bad.set_password("bad pass");
  // Atomic, because this thread sets it while the reader polls it. The two counters are shared
  // between the threads in the same way.
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, wrong{0};
  std::thread reader([&] {
    while (!done.load()) {
      const TMtApsLoginParam_Api got = share()->GetApsLoginParamCfg();
      // strnlen stops at the end of the array, so the copy stays inside it even if no closing zero
      // is found.
      const std::string pw(got.achPassword, strnlen(got.achPassword, sizeof got.achPassword));
      // Empty is a right answer: the item starts empty, and each refused password leaves it empty
      // until the next accepted one.
      if (!pw.empty() && pw != "Good_pass") ++wrong;
      ++reads;
    }
  });
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_term_aps_race.log", {{"MDL_MTAPI_BS", "mtapi"}});
  // Even turns send the refused password and odd ones the accepted one, 200 of each, and the last
  // turn, 399, stores "Good_pass".
  for (int i = 0; i < 400; ++i) (void)FeedRecord(ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, i % 2 == 0 ? bad : good);
  while (reads.load() == 0) std::this_thread::yield();
  // Set only after the wait above has seen at least one read, so the test can't pass without the
  // reader having run. No ASSERT may stand between starting the thread and joining it: an early
  // return would destroy a joinable thread, which ends the program.
  done = true;
  reader.join();
  log.Stop();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_NE(log.Errors().find("byIdx[3]"), std::string::npos);
  // A refused password still posts its event, so all 400 messages count.
  EXPECT_EQ(events().size(), 400u);
}

// The handler writes its log line even when the body is missing, but it reports no error, posts no
// event and keeps the parameters stored before.
TEST_F(RmtTermTest, AnApsResponseWithoutBodyIsLoggedAndChangesNothing) {
  mt::TMtApsLoginParam rec;
  rec.set_username("carol");
  (void)FeedRecord(ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, rec);
  ClearEvents();
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_term_aps_empty.log", {{"MDL_MTAPI_BS", "mtapi"}});
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp), 0u);
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtRmtDataShare::OnApsLoginParam_Rsp] "), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
  EXPECT_TRUE(events().empty());
  EXPECT_STREQ(share()->GetApsLoginParamCfg().achUsername, "carol");
}

// The handlers written by hand give the lock back before the observer runs.
TEST_F(RmtTermTest, TheObserverReadsTheNewValueThroughTheGetters) {
  std::vector<std::string> seen;
  // The observer calls the getters while the handler is still at work. If the handler held a lock
  // that can't be taken twice by one thread, this would hang instead of failing.
  OnEvent([this, &seen](const RmtEvent& e) {
    if (e.event == 1225) seen.push_back(share()->GetApsLoginParamCfg().achUsername);
    if (e.event == 1346) {
      // Longer than the 50 bytes the getter asks for. It is zeroed, so pushing it as a C string is
      // well defined even if the getter failed.
      char buf[64] = {};
      EXPECT_EQ(share()->GetEmailCfg(buf, sizeof buf), 0u);
      seen.push_back(buf);
    }
    if (e.event == 1171) seen.push_back(share()->GetTerlInfoRt().achModelName);
  });
  mt::TMtApsLoginParam aps;
  aps.set_username("dave");
  (void)FeedRecord(ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf, aps);
  (void)FeedRecord(ev::Ev_MT_BLL_SetEmailCfg_Ntf, mtpbtest::Str("dave@example.com"));
  mt::TTerminalInfo info;
  info.set_model_name("SKY-X300");
  (void)FeedRecord(ev::Ev_MT_BLL_SetTerlInfoRt_Ntf, info);
  // Checked right after the last message with no waiting, so the observer must have run within
  // each Feed, in the order sent and with the new value already stored.
  EXPECT_EQ(seen, (std::vector<std::string>{"dave", "dave@example.com", "SKY-X300"}));
}

// With no observer the post fails and the handler returns 1, but the item has been stored by then.
// The password check has run as well, so a missing observer doesn't let "bad pass" into the item.
TEST_F(RmtTermTest, WithoutObserverTheItemsStillChange) {
  NoCallback();
  mt::TMtApsLoginParam aps;
  aps.set_username("erin");
  aps.set_password("bad pass");
  // One record serves as all four bodies, as only their type and number matter here.
  mt::TS32 w = mtpbtest::S32(1);
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp, aps), 1u);
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_GetEmailCfg_Rsp, mtpbtest::Str("erin@example.com")), 1u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetVidImgParam_Ntf, {&w, &w, &w, &w}), 1u);
  const std::string errors = NoCallbackErrors();
  // The numbers belong to the three messages above: 1226 for the login parameters, 1347 for the
  // e-mail address and 1374 for the video image parameters.
  for (const char* event : {"EventID=1226", "EventID=1347", "EventID=1374"}) {
    EXPECT_NE(errors.find(std::string("PostMsgToObserver() Post Failed, m_cbNotify Is NULL, SessionID=")),
              std::string::npos) << errors;
    EXPECT_NE(errors.find(event), std::string::npos) << errors;
  }
  EXPECT_NE(errors.find("achPassword includes illegal character! byIdx[3]"), std::string::npos) << errors;
  EXPECT_TRUE(events().empty());
  const TMtApsLoginParam_Api got = share()->GetApsLoginParamCfg();
  EXPECT_STREQ(got.achUsername, "erin");
  EXPECT_STREQ(got.achPassword, "");
  char buf[50];
  EXPECT_EQ(share()->GetEmailCfg(buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "erin@example.com");
}

// The handlers written by hand give the observer's result back.
TEST_F(RmtTermTest, TheHandlersGiveTheObserversResult) {
  // 7 differs from the 0 of a message with no event and from the 1 of a failed post, so it can
  // only have come from the observer.
  SetObserverResult(7);
  // Empty records are enough, because a record with no field set still posts its event.
  mt::TTerminalInfo info;
  mt::TMtApsLoginParam aps;
  const mt::TS32 w = mtpbtest::S32(3);
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_GetTerlInfoRt_Rsp, info), 7u);
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp, aps), 7u);
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_GetEmailCfg_Rsp, mtpbtest::Str("x@y.z")), 7u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetVidImgParam_Rsp, {&w, &w, &w, &w}), 7u);
  EXPECT_EQ(events().size(), 4u);
}

// ---- the e-mail address

TEST_F(RmtTermTest, TheEmailAddressIsCutToFortyNineBytesAndZeroFilled) {
  struct Row {
    const char* name;
    std::string address;
    // The number of leading bytes of the address that must survive in the item.
    size_t kept;
  };
  const std::string sixty(60, 'm');
  // The cut counts bytes, not characters. In the row with the two-byte character, 48 letters are
  // followed by \xc3 at index 48, which is kept, and by \xa9 at index 49, which gives way to the
  // closing zero. The empty address comes last, so bytes left over from the longer ones would
  // show.
  const std::vector<Row> rows = {
      {"10 bytes", "a@b.cd.efg", 10},
      {"49 bytes", sixty.substr(0, 49), 49},
      {"50 bytes", sixty.substr(0, 50), 49},
      {"60 bytes", sixty, 49},
      {"inside a two-byte character", std::string(48, 'x') + "\xc3\xa9" + "z", 49},
      {"empty", "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearEvents();
    (void)FeedRecord(ev::Ev_MT_BLL_SetEmailCfg_Ntf, mtpbtest::Str(r.address));
    // Starts as 50 zeros and takes the kept bytes in front, so the comparison covers the closing
    // zero and the filling behind it.
    std::vector<uint8_t> want(50, 0);
    std::memcpy(want.data(), r.address.data(), r.kept);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1346u);
    EXPECT_EQ(events()[0].len1, 50u);
    EXPECT_EQ(events()[0].p1, want);
    EXPECT_EQ(RmtTermEmail(*share()), want);
  }
}

TEST_F(RmtTermTest, TheEmailGetterNeedsABufferOfFiftyBytes) {
  (void)FeedRecord(ev::Ev_MT_BLL_GetEmailCfg_Rsp, mtpbtest::Str("ops@example.com"));
  struct Row {
    const char* name;
    // The getter's length is tested in one byte here, so 255 is the largest value the rows can
    // hold.
    uint8_t len;
    uint32_t result;
  };
  const std::vector<Row> rows = {{"0", 0, 1}, {"49", 49, 1}, {"50", 50, 0}, {"64", 64, 0}, {"255", 255, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // 256 bytes, one more than the largest length passed. The filling shows both a write into a
    // refused buffer and a write beyond the first 50 bytes.
    std::vector<char> buf(256, 'Q');
    EXPECT_EQ(share()->GetEmailCfg(buf.data(), r.len), r.result);
    if (r.result != 0) {
      EXPECT_EQ(buf, std::vector<char>(256, 'Q')) << "the buffer stays untouched";
      continue;
    }
    std::vector<char> want(256, 'Q');
    std::fill(want.begin(), want.begin() + 50, '\0');
    std::memcpy(want.data(), "ops@example.com", 15);
    EXPECT_EQ(buf, want) << "50 bytes written, the rest untouched";
  }
  // A null buffer is refused with the same 1, even when the length given is enough.
  EXPECT_EQ(share()->GetEmailCfg(nullptr, 50), 1u);
}

// ---- the terminal information's log

TEST_F(RmtTermTest, TheTerminalInformationIsLoggedAndPosted) {
  mt::TTerminalInfo info;
  info.set_model_name("SKY-X500");
  info.set_infrared_ver("IR-2.1");
  info.set_serial_num("SN0042");
  // Opened before the message is sent, so that the handler's lines fall into the capture.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_term_info.log", {{"MDL_MTAPI_BS", "mtapi"}});
  (void)FeedRecord(ev::Ev_MT_BLL_SetTerlInfoRt_Ntf, info);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1171u);
  EXPECT_EQ(events()[0].len1, 468u);
  const TTerminalInfo_Api got = share()->GetTerlInfoRt();
  log.Stop();
  const std::string text = log.Text();
  size_t lines = 0;
  for (const std::string& record : mtlogtest::Records(text)) {
    // Skips the other records of the log. The one that is left has to hold all three values, and
    // the count after the loop makes sure that it appears exactly once.
    if (record.find("[CMtRmtDataShare::OnTerminalInfo_Ntf] m_tTerminalInfoCfg = ") == std::string::npos) continue;
    ++lines;
    EXPECT_NE(record.find("SKY-X500"), std::string::npos) << record;
    EXPECT_NE(record.find("IR-2.1"), std::string::npos) << record;
    EXPECT_NE(record.find("SN0042"), std::string::npos) << record;
  }
  EXPECT_EQ(lines, 1u) << text;
  // The infrared version also gets a line of its own, besides its place in the dump of the whole
  // struct.
  EXPECT_NE(text.find("[CMtRmtDataShare::OnTerminalInfo_Ntf] achInfraredVer = IR-2.1"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
  EXPECT_STREQ(got.achSerialNum, "SN0042");
}

// ---- the bandwidth test, the telnet switch, the display items

TEST_F(RmtTermTest, TheBandwidthGetterReturnsTheLastOfBothNames) {
  // Here the response comes first and the notification second, the reverse of the table's order.
  // The getter then gives the 768 of the notification, so neither name takes precedence: the last
  // message wins.
  const RmtTermRecord first = RmtTermParse<mt::TMTNetStatus>("up_bandwidth_info { band_width: 512 }");
  const RmtTermRecord second = RmtTermParse<mt::TMTNetStatus>("up_bandwidth_info { band_width: 768 }");
  (void)FeedRecord(ev::Ev_MT_BLL_GetBandWidthRt_Rsp, *first);
  (void)FeedRecord(ev::Ev_MT_BLL_BandwidthTestResult_Ntf, *second);
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].event, 1229u);
  EXPECT_EQ(events()[1].event, 1052u);
  EXPECT_EQ(events()[1].len1, 20u);
  EXPECT_EQ(share()->GetBandWidthRt().tUpBandwidthInfo.dwBandWidth, 768u);
}

// The telnet switch of these messages is not the telnet debug server's item.
TEST_F(RmtTermTest, TheTelnetSwitchHasAnItemOfItsOwn) {
  (void)FeedRecord(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf, mtpbtest::Bool(true));
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1188u);
  EXPECT_EQ(Payload<BOOL32>(0), 1);
  EXPECT_EQ(share()->GetUseTelnetCfg(), 1);
  // The debug server's item must keep its 0 after the other switch has become 1.
  EXPECT_EQ(share()->GetEnableZurTelnetRt(), 0);
}

// The rows of the table send the same two values to each item of a kind, so they can't tell one
// item from another. This test changes one item at a time and looks at its neighbours, which must
// keep their start values: zeros for the ratios, 15 for the rings.
TEST_F(RmtTermTest, TwoItemsOfOneStructStaySeparate) {
  const RmtTermRecord ratio = RmtTermParse<mt::TMTDisplayRatio>("emVideoType: em3rdPriomVideo emRatio: emDRAuto");
  (void)FeedRecord(ev::Ev_MT_BLL_HD_SetMainSecDisplayRatioCfg_Ntf, *ratio);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1290u);
  EXPECT_EQ(share()->GetHDMainSecDisplayRatioCfg().emRatio, 2);
  EXPECT_EQ(share()->GetHDMainSecDisplayRatioCfg().emVideoType, 2);
  EXPECT_EQ(RmtTermBytesOf(share()->GetHDMainFstDisplayRatioCfg()), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(RmtTermBytesOf(share()->GetHDAssDisplayRatioCfg()), std::vector<uint8_t>(8, 0));

  ClearEvents();
  (void)FeedRecord(ev::Ev_MT_BLL_HD_SetCallInRingRt_Ntf, mtpbtest::U32(3));
  (void)FeedRecord(ev::Ev_MT_BLL_HD_GetCallOutRingCfg_Rsp, mtpbtest::U32(4));
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].event, 1356u);
  EXPECT_EQ(events()[1].event, 1257u);
  // The ring in force takes the 3 while the configured one stays at 15. For the call-out ring it
  // is the other way round: the configured one takes the 4.
  EXPECT_EQ(share()->GetHDCallInRingRt(), 3u);
  EXPECT_EQ(share()->GetHDCallInRingCfg(), 15u);
  EXPECT_EQ(share()->GetHDCallOutRingCfg(), 4u);
  EXPECT_EQ(share()->GetHDCallOutRingRt(), 15u);
}

// The number 2 would be a valid mode, and both wrong records carry it. They are refused for their
// type, so the item keeps the 1 of emCutEdge and no event is posted.
TEST_F(RmtTermTest, AResizeModeOfAnotherRecordTypeChangesNothing) {
  const RmtTermRecord mode = RmtTermParse<mt::TMTResizeMode>("emResizeMode: emCutEdge");
  (void)FeedRecord(ev::Ev_MT_BLL_HD_SetResizeModeCfg_Ntf, *mode);
  ClearEvents();
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_HD_GetResizeModeCfg_Rsp, mtpbtest::U32(2)), 0u);
  EXPECT_EQ(FeedRecord(ev::Ev_MT_BLL_HD_SetResizeModeCfg_Ntf, mtpbtest::S32(2)), 0u);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetHDResizeModeCfg().emResizeMode, 1);
}

// The item is 1 when a TBOOL32 with no value set arrives. Such a record is still used and stores
// 0; it isn't treated as a missing body.
TEST_F(RmtTermTest, ABooleanWithoutValueStoresZero) {
  (void)FeedRecord(ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Ntf, mtpbtest::Bool(true));
  (void)FeedRecord(ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Ntf, mt::TBOOL32());
  EXPECT_EQ(share()->GetHDAutoPIPCfg(), 0);
  ClearEvents();
  (void)FeedRecord(ev::Ev_MT_BLL_SetUseHTTPCfg_Ntf, mtpbtest::Bool(false));
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1190u);
  EXPECT_EQ(events()[0].len1, 4u);
  EXPECT_EQ(share()->GetUseHTTPCfg(), 0);
}

TEST_F(RmtTermTest, AShortMessageWithOnlyTheFontSizeTakesTheOtherDefaults) {
  const RmtTermRecord rec = RmtTermParse<mt::TMTShortMsgCfg>("font_size_index: 2");
  (void)FeedRecord(ev::Ev_MT_BLL_HD_SetShortMsgCfg_Ntf, *rec);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1055u);
  EXPECT_EQ(events()[0].len1, 12u);
  const auto posted = Payload<TMTShortMsgCfg_Api>(0);
  EXPECT_EQ(posted.dwFontSizeIndex, 2u);
  EXPECT_EQ(posted.dwFontColorIndex, 0u);
  // The event already carries the default 7, so the observer doesn't have to know which fields the
  // sender left out.
  EXPECT_EQ(posted.dwBackgroundColorIndex, 7u);
}

TEST_F(RmtTermTest, TheBannerListGetterFillsTheCallersRecord) {
  // Five banners for an array of four. The two empty ones still count and take a place, so the
  // fifth, with UseType 9, is the one that is dropped.
  const RmtTermRecord rec = RmtTermParse<mt::TMTBannerInfoList>(
      R"(banner_info { UseType: 1 PresetBannerName: "noon" } banner_info { UseType: 2 } banner_info { } )"
      R"(banner_info { } banner_info { UseType: 9 })");
  (void)FeedRecord(ev::Ev_MT_BLL_HD_GetMtcBannerInfoCfg_Rsp, *rec);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1263u);
  auto list = std::make_unique<TMTBannerInfoList_Api>();
  // The record is filled with 0x77 so that the comparison with the event below shows any byte the
  // getter didn't write, in unused entries and padding as well.
  std::memset(list.get(), 0x77, sizeof *list);
  EXPECT_EQ(share()->GetHDMtcBannerInfoCfg(list.get()), 0u);
  EXPECT_EQ(list->byBannerInfoNum, 4) << "clipped to the array";
  EXPECT_STREQ(list->atBannerInfo[0].achPresetBannerName, "noon");
  EXPECT_EQ(list->atBannerInfo[1].dwUseType, 2u);
  EXPECT_EQ(events()[0].p1, RmtTermBytesOf(*list));
  EXPECT_EQ(share()->GetHDMtcBannerInfoCfg(nullptr), 1u);
}

// ---- the video image parameters: relayed in the event buffer, never kept

TEST_F(RmtTermTest, TheVideoImageParametersAreRelayedAsFourSignedWords) {
  // One message with its bodies, and the result or event expected of it. The parameters have no
  // getter to ask, so the event is the only place where they can be seen.
  struct Row {
    const char* name;
    std::string_view message;
    std::vector<mt::TS32> words;
    uint32_t result;  // with no event: the handler's result
    uint32_t event;   // 0: no event
  };
  // Turns plain numbers into TS32 records, one for each body to send.
  const auto w = [](std::initializer_list<int32_t> v) {
    std::vector<mt::TS32> out;
    for (int32_t x : v) out.push_back(mtpbtest::S32(x));
    return out;
  };
  // The extremes of a signed word show that sign and range survive. The smallest is written as
  // -2147483647 - 1, because 2147483648 doesn't fit an int before the minus is applied. Fewer than
  // four bodies post nothing, and a fifth is ignored.
  const std::vector<Row> rows = {
      {"notification", ev::Ev_MT_BLL_SetVidImgParam_Ntf, w({1, -2, 3, 4}), 0, 1374},
      {"response", ev::Ev_MT_BLL_GetVidImgParam_Rsp, w({-2147483647 - 1, 0, 2147483647, -1}), 0, 1375},
      {"five bodies: four used", ev::Ev_MT_BLL_SetVidImgParam_Ntf, w({5, 6, 7, 8, 9}), 0, 1374},
      {"three bodies", ev::Ev_MT_BLL_SetVidImgParam_Ntf, w({1, -2, 3}), 0, 0},
      {"none", ev::Ev_MT_BLL_GetVidImgParam_Rsp, {}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearEvents();
    std::vector<const google::protobuf::Message*> bodies;
    // The pointers refer to the records inside the row, which stays unchanged until the loop ends.
    for (const mt::TS32& x : r.words) bodies.push_back(&x);
    uint32_t result = 0;
    // The braced list given to Feed has its length fixed in the source, so each number of bodies
    // needs its own call. The rows have 0, 3, 4 or 5 bodies, and the default branch reads five: a
    // row with another number needs a new case.
    switch (bodies.size()) {
      case 0: result = Feed(r.message); break;
      case 3: result = Feed(r.message, {bodies[0], bodies[1], bodies[2]}); break;
      case 4: result = Feed(r.message, {bodies[0], bodies[1], bodies[2], bodies[3]}); break;
      default: result = Feed(r.message, {bodies[0], bodies[1], bodies[2], bodies[3], bodies[4]}); break;
    }
    if (r.event == 0) {
      EXPECT_EQ(result, r.result);
      EXPECT_TRUE(events().empty());
      continue;
    }
    ASSERT_EQ(events().size(), 1u);
    const RmtEvent& e = events()[0];
    EXPECT_EQ(e.event, r.event);
    // Four words of 4 bytes each, in the order of the bodies.
    EXPECT_EQ(e.len1, 16u);
    EXPECT_EQ(e.len2, 0u);
    ASSERT_EQ(e.p1.size(), 16u);
    for (size_t i = 0; i < 4; ++i) {
      int32_t got = 0;
      // The payload is a vector of bytes, so each word is copied out of it instead of being read
      // through a cast pointer.
      std::memcpy(&got, e.p1.data() + 4 * i, 4);
      EXPECT_EQ(got, r.words[i].value()) << "word " << i;
    }
  }
}

// All four bodies must be of the signed type. One TU32 in third place is enough for the whole
// message to be dropped, with result 0 and no event carrying the other three.
TEST_F(RmtTermTest, AVideoImageParameterOfAnotherTypePostsNothing) {
  const mt::TS32 a = mtpbtest::S32(1);
  const mt::TU32 b = mtpbtest::U32(2);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetVidImgParam_Ntf, {&a, &a, &b, &a}), 0u);
  EXPECT_TRUE(events().empty());
}

}  // namespace
