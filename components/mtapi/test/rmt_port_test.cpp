// The remote data share's items of the video input, image, port and network
// settings and of the network, wireless and server state: each notification
// and response updates its one item and posts its event with the item's
// bytes; the items that share a struct stay apart; the run-time values that
// are only relayed; the handlers' log lines; and what changes nothing.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtrmtdatashare.h"
#include "mtapi/mtapi_structs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"
#include "mtpbstruct/mtpbstruct.h"

// The lengths the events of these items carry.
static_assert(sizeof(TMTHDVidInPort_Api) == 8);
static_assert(sizeof(TMTHDMultiVideo_Api) == 140);
// The largest of the lengths listed here. LargeItemsArePostedFromTheCache below checks that an
// item of this size goes out in place.
static_assert(sizeof(TMTAllVideoMatrixScheme_Api) == 217096);
static_assert(sizeof(TMTLastDisplay_Api) == 8);
static_assert(sizeof(TMTHDImageNoise_Api) == 4);
static_assert(sizeof(TMTHDImageDeformationTensile_Api) == 16);
static_assert(sizeof(TMTHDImageGeometricScaling_Api) == 12);
static_assert(sizeof(TMTHDCameraList_Api) == 9092);
static_assert(sizeof(TMTHDSerialCtrl_Api) == 20);
static_assert(sizeof(TMTHDSerialList_Api) == 644);
static_assert(sizeof(TMTVgaImageAdjustCfg_Api) == 24);
static_assert(sizeof(TMTVideoSrcTagList_Api) == 2180);
static_assert(sizeof(TMTVideoOutTagList_Api) == 2180);
static_assert(sizeof(TMTSnapShotFtpCfg_Api) == 368);
static_assert(sizeof(TMTAllPreSetNameInfoCfg_Api) == 27660);
static_assert(sizeof(TEthnetWorkModeList_Api) == 8);
static_assert(sizeof(TEthnetCfg_Api) == 2224);
static_assert(sizeof(TEthnetPPPoECfg_Api) == 144);
static_assert(sizeof(TWifiWorkMode_Api) == 196);
static_assert(sizeof(TWifiApConfiguration_Api) == 192);
static_assert(sizeof(TWifiConfiguration_Api) == 20);
static_assert(sizeof(TE1Cfg_Api) == 748);
static_assert(sizeof(TWifiCurDetailInfo_Api) == 284);
static_assert(sizeof(TMobileDataWorkMode_Api) == 4);
static_assert(sizeof(TMobileDataCurDetailInfo_Api) == 188);
static_assert(sizeof(TNetUsedInfo_Api) == 168);
static_assert(sizeof(TRouteItemInfoList_Api) == 1284);
static_assert(sizeof(TServerLoginPort_Api) == 8);
static_assert(sizeof(TLimitedIpCfg_Api) == 92);

namespace {

// A record of the named type from its text; a test failure and null when the
// type is unknown or the text does not parse.
std::unique_ptr<google::protobuf::Message> RmtPortRecord(const std::string& type, const std::string& text) {
  // The name is the full one with its package, such as "mt.TU32"; without the prefix the lookup
  // finds nothing.
  const google::protobuf::Descriptor* d = MtSchemaPool()->FindMessageTypeByName(type);
  if (d == nullptr) {
    ADD_FAILURE() << "no record type " << type;
    return nullptr;
  }
  // The prototype comes from the generated factory, so the record is an instance of the compiled
  // class. New() hands over ownership, which the unique_ptr takes.
  std::unique_ptr<google::protobuf::Message> rec(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
  // Parsing clears the record first, and an empty text is valid: it gives a record with no field
  // set, which the tests use to ask for defaults.
  if (!google::protobuf::TextFormat::ParseFromString(text, rec.get())) {
    ADD_FAILURE() << "cannot parse \"" << text << "\" as " << type;
    return nullptr;
  }
  return rec;
}

// The value's bytes in memory order, padding included, to be held against an event's payload as a
// whole.
template <class T>
std::vector<uint8_t> RmtPortBytes(const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  return std::vector<uint8_t>(p, p + sizeof v);
}

// The reverse of RmtPortBytes. A payload of the wrong size records a failure and gives an all-zero
// value, so a field reader applied to the result still works on defined memory.
template <class T>
T RmtPortAs(const std::vector<uint8_t>& bytes) {
  T v;
  std::memset(&v, 0, sizeof v);
  EXPECT_EQ(bytes.size(), sizeof v);
  if (bytes.size() == sizeof v) std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

// Copies four bytes from any offset, aligned or not. When the buffer ends before at + 4 the result
// is 0, so a short payload is not read past its end.
uint32_t RmtPortU32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  if (bytes.size() >= at + 4) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// One item: its names with their events, the record, two bodies (the first
// fed under the notification, the second under the response), the length of
// its events, the getter that reads it (null: none reads it) and one field of
// the item with the value each body gives it.
struct RmtPortItemCase {
  const char* label;
  const char* ntf;
  uint32_t ntfEvent;
  // Where this is null, the tests feed the second body under `ntf` as well, or skip the response.
  const char* rsp;  // null: the handler has one name, `ntf`
  uint32_t rspEvent;
  const char* record;
  // The second body often leaves out a field that the first one set. The value wanted after the
  // response then shows whether the old value was replaced by the default: "number: 12" after a
  // codec type of 1 and number 11 has to read 12, not 112.
  std::string text[2];
  uint32_t len;
  // Where this is null the item can be observed through its event alone, and the checks against
  // the cache are skipped.
  std::function<std::vector<uint8_t>(CMtRmtDataShare&)> get;
  // Reads the event's bytes as well as the getter's, so one reader serves both. It may pack
  // several members into one decimal number, to check them at once.
  std::function<uint32_t(const std::vector<uint8_t>&)> field;
  uint32_t want[3];  // after the notification, after the response, after an empty notification
};

// The class is deduced apart from the share because a pointer to an inherited getter has the type
// of the base that declares it; calling it through the derived share still works.
template <class T, class C>
std::function<std::vector<uint8_t>(CMtRmtDataShare&)> RmtPortGet(T (C::*getter)()) {
  return [getter](CMtRmtDataShare& s) { return RmtPortBytes((s.*getter)()); };
}

// The struct type is named by the caller, since it cannot be deduced from a generic lambda. The
// cast to uint32_t lets enums, flags and sums share one kind of result.
template <class T, class F>
std::function<uint32_t(const std::vector<uint8_t>&)> RmtPortField(F f) {
  return [f](const std::vector<uint8_t>& b) { return uint32_t(f(RmtPortAs<T>(b))); };
}

// For items that are one 32-bit number or a 32-bit flag, with no struct around them.
std::function<uint32_t(const std::vector<uint8_t>&)> RmtPortScalar() {
  return [](const std::vector<uint8_t>& b) { return RmtPortAs<uint32_t>(b); };
}

std::vector<RmtPortItemCase> RmtPortItemCases() {
  using S = CMtRmtDataShare;
  // The wanted numbers pack members by decimal place. For multi-video the count is times 100 plus
  // the first port: two ports beginning with 3 give 203, one port 4 gives 104, and an empty record
  // gives 3, as the count falls to 0 while the first slot keeps its port. Serial lists use 10000:
  // two entries at 4800 baud first give 24800, one entry without a rate gives 10000, and an empty
  // list leaves 4800.
  return {
      {"first main video input", ev::Ev_MT_BLL_HD_SetPri1stVidInPortCfg_Ntf, 1278,
       ev::Ev_MT_BLL_HD_GetPri1stVidInPortCfg_Rsp, 1279, "mt.TMTHDVidInPort",
       {"emVideoType: em1stPriomVideo emVideoInPort: emMtVidDVI1", "emVideoInPort: emMtVidDVI2"}, 8,
       RmtPortGet(&S::GetHDPri1stVidInPortCfg), RmtPortField<TMTHDVidInPort_Api>([](auto a) { return a.emVideoInPort; }),
       {3, 4, 0}},
      {"second main video input", ev::Ev_MT_BLL_HD_SetPri2ndVidInPortCfg_Ntf, 1280,
       ev::Ev_MT_BLL_HD_GetPri2ndVidInPortCfg_Rsp, 1281, "mt.TMTHDVidInPort",
       {"emVideoType: em2ndPriomVideo emVideoInPort: emMtVidInnerCamera", "emVideoInPort: emMtVidDVI1"}, 8,
       RmtPortGet(&S::GetHDPri2ndVidInPortCfg), RmtPortField<TMTHDVidInPort_Api>([](auto a) { return a.emVideoInPort; }),
       {2, 3, 0}},
      {"assistant video input", ev::Ev_MT_BLL_HD_SetAssVidInPortCfg_Ntf, 1282, ev::Ev_MT_BLL_HD_GetAssVidInPortCfg_Rsp,
       1283, "mt.TMTHDVidInPort", {"emVideoType: emSecondVideo", "emVideoType: em3rdPriomVideo"}, 8,
       RmtPortGet(&S::GetHDAssVidInPortCfg), RmtPortField<TMTHDVidInPort_Api>([](auto a) { return a.emVideoType; }),
       {10, 2, 0}},
      {"multi-video", ev::Ev_MT_BLL_HD_SetMultiVideoCfg_Ntf, 1284, ev::Ev_MT_BLL_HD_GetMultiVideoCfg_Rsp, 1285,
       "mt.TMTHDMultiVideo",
       {"emMVType: emHDMultiView emVideoInPortList: emMtVidDVI1 emVideoInPortList: emMtVidDVI2",
        "emVideoInPortList: emMtVidDVI2"},
       140, RmtPortGet(&S::GetHDMultiVideoCfg),
       RmtPortField<TMTHDMultiVideo_Api>([](auto a) { return a.byEmVideoInPortListCount * 100 + a.emVideoInPortList[0]; }),
       {203, 104, 3}},
      {"video matrix schemes", ev::Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf, 1294,
       ev::Ev_MT_BLL_HD_GetVideoMatrixSchemeCfg_Rsp, 1295, "mt.TMTAllVideoMatrixScheme",
       {"SchemeID: 7 tMatrixScheme { SchemeID: 9 SchemeName: \"hall\" }", "SchemeID: 8"}, 217096,
       RmtPortGet(&S::GetHDVideoMatrixSchemeCfg),
       RmtPortField<TMTAllVideoMatrixScheme_Api>([](const auto& a) { return a.dwSchemeID * 100 + a.wTMatrixSchemeNum; }),
       {701, 800, 0}},
      {"last display", ev::Ev_MT_BLL_HD_SetLastDisplayCfg_Ntf, 1296, ev::Ev_MT_BLL_HD_GetLastDisplayCfg_Rsp, 1297,
       "mt.TMTLastDisplay", {"emLastDisplayType: emLD_StaticBMP wait_timer: 30", "wait_timer: 45"}, 8,
       RmtPortGet(&S::GetHDLastDisplayCfg),
       RmtPortField<TMTLastDisplay_Api>([](auto a) { return a.emLastDisplayType * 100 + a.dwWaitTimer; }), {230, 45, 0}},
      {"image noise level", ev::Ev_MT_BLL_HD_SetImageNoiseLevelCfg_Ntf, 1298, ev::Ev_MT_BLL_HD_GetImageNoiseLevelCfg_Rsp,
       1299, "mt.TMTHDImageNoise", {"emNoiseLevel: emImageNoise_High", "emNoiseLevel: emImageNoise_Low"}, 4,
       RmtPortGet(&S::GetHDImageNoiseLevelCfg),
       RmtPortField<TMTHDImageNoise_Api>([](auto a) { return a.emNoiseLevel; }), {3, 1, 0}},
      {"image enhancement", ev::Ev_MT_BLL_HD_SetImageEnhancementCfg_Ntf, 1300,
       ev::Ev_MT_BLL_HD_GetImageEnhancementCfg_Rsp, 1301, "mt.TBOOL32", {"value: true", "value: false"}, 4,
       RmtPortGet(&S::GetHDImageEnhancementCfg), RmtPortScalar(), {1, 0, 0}},
      {"first main stretch", ev::Ev_MT_BLL_HD_SetPri1stDeformationTensileCfg_Ntf, 1302,
       ev::Ev_MT_BLL_HD_GetPri1stDeformationTensileCfg_Rsp, 1303, "mt.TMTHDImageDeformationTensile",
       {"left_right_number: 5 up_down_number: 6", "up_down_number: 9"}, 16,
       RmtPortGet(&S::GetHDPri1stDeformationTensileCfg),
       RmtPortField<TMTHDImageDeformationTensile_Api>(
           [](auto a) { return a.dwLeftRightNumber * 100 + a.dwUpDownNumber; }),
       {506, 9, 0}},
      {"second main stretch", ev::Ev_MT_BLL_HD_SetPri2ndDeformationTensileCfg_Ntf, 1304,
       ev::Ev_MT_BLL_HD_GetPri2ndDeformationTensileCfg_Rsp, 1305, "mt.TMTHDImageDeformationTensile",
       {"left_right_number: 1", "left_right_number: 2"}, 16, RmtPortGet(&S::GetHDPri2ndDeformationTensileCfg),
       RmtPortField<TMTHDImageDeformationTensile_Api>([](auto a) { return a.dwLeftRightNumber; }), {1, 2, 0}},
      {"assistant stretch", ev::Ev_MT_BLL_HD_SetAssDeformationTensileCfg_Ntf, 1306,
       ev::Ev_MT_BLL_HD_GetAssDeformationTensileCfg_Rsp, 1307, "mt.TMTHDImageDeformationTensile",
       {"up_down_number: 3", "up_down_number: 4"}, 16, RmtPortGet(&S::GetHDAssDeformationTensileCfg),
       RmtPortField<TMTHDImageDeformationTensile_Api>([](auto a) { return a.dwUpDownNumber; }), {3, 4, 0}},
      {"first main scaling", ev::Ev_MT_BLL_HD_SetPri1stGeometricScalingCfg_Ntf, 1308,
       ev::Ev_MT_BLL_HD_GetPri1stGeometricScalingCfg_Rsp, 1309, "mt.TMTHDImageGeometricScaling",
       {"CodecType: emVidMainDecoder number: 11", "number: 12"}, 12, RmtPortGet(&S::GetHDPri1stGeometricScalingCfg),
       RmtPortField<TMTHDImageGeometricScaling_Api>([](auto a) { return a.emCodecType * 100 + a.dwNumber; }),
       {111, 12, 0}},
      {"second main scaling", ev::Ev_MT_BLL_HD_SetPri2ndGeometricScalingCfg_Ntf, 1310,
       ev::Ev_MT_BLL_HD_GetPri2ndGeometricScalingCfg_Rsp, 1311, "mt.TMTHDImageGeometricScaling",
       {"number: 21", "number: 22"}, 12, RmtPortGet(&S::GetHDPri2ndGeometricScalingCfg),
       RmtPortField<TMTHDImageGeometricScaling_Api>([](auto a) { return a.dwNumber; }), {21, 22, 0}},
      {"assistant scaling", ev::Ev_MT_BLL_HD_SetAssGeometricScalingCfg_Ntf, 1312,
       ev::Ev_MT_BLL_HD_GetAssGeometricScalingCfg_Rsp, 1313, "mt.TMTHDImageGeometricScaling",
       {"number: 31", "number: 32"}, 12, RmtPortGet(&S::GetHDAssGeometricScalingCfg),
       RmtPortField<TMTHDImageGeometricScaling_Api>([](auto a) { return a.dwNumber; }), {31, 32, 0}},
      {"edge pixels", ev::Ev_MT_BLL_HD_SetEdgePixelCfg_Ntf, 1314, ev::Ev_MT_BLL_HD_GetEdgePixelCfg_Rsp, 1315, "mt.TU32",
       {"value: 4294967295", "value: 16"}, 4, RmtPortGet(&S::GetHDEdgePixelCfg), RmtPortScalar(), {4294967295u, 16, 0}},
      {"camera list", ev::Ev_MT_BLL_HD_SetCameraListCfg_Ntf, 1316, ev::Ev_MT_BLL_HD_GetCameraListCfg_Rsp, 1317,
       "mt.TMTHDCameraList",
       {"cameralist { video_index: emMtVidDVI2 address: 5 } cameralist { address: 6 }", "cameralist { address: 8 }"},
       9092, RmtPortGet(&S::GetHDCameraListCfg),
       RmtPortField<TMTHDCameraList_Api>([](const auto& a) { return a.byCameralistNum * 100 + a.atCameralist[0].dwAddress; }),
       {205, 108, 5}},
      {"serial port control", ev::Ev_MT_BLL_HD_SetSerialCtrlCfg_Ntf, 1318, ev::Ev_MT_BLL_HD_GetSerialCtrlCfg_Rsp, 1319,
       "mt.TMTHDSerialCtrl", {"serial_type: emRS485 band_rate: 9600", "band_rate: 115200"}, 20,
       RmtPortGet(&S::GetHDSerialCtrlCfg), RmtPortField<TMTHDSerialCtrl_Api>([](auto a) { return a.dwBandRate; }),
       {9600, 115200, 0}},
      {"serial port list", ev::Ev_MT_BLL_HD_SetSerialListCfg_Ntf, 1476, ev::Ev_MT_BLL_HD_GetSerialListCfg_Rsp, 1477,
       "mt.TMTHDSerialList", {"seriallist { band_rate: 4800 } seriallist { band_rate: 9600 }", "seriallist { }"}, 644,
       RmtPortGet(&S::GetHDSerialListCfg),
       RmtPortField<TMTHDSerialList_Api>([](const auto& a) { return a.bySeriallistNum * 10000 + a.atSeriallist[0].dwBandRate; }),
       {24800, 10000, 4800}},
      {"VGA image adjustment", ev::Ev_MT_BLL_HD_SetVGAImageAdjustCfg_Ntf, 1362, ev::Ev_MT_BLL_HD_GetVGAImageAdjustCfg_Rsp,
       1363, "mt.TMTVgaImageAdjustCfg", {"vga1_filter_state: true vga2_phase_clock: 40", "vga2_phase_clock: 41"}, 24,
       RmtPortGet(&S::GetHDVGAImageAdjustCfg),
       RmtPortField<TMTVgaImageAdjustCfg_Api>([](auto a) { return a.bVga1FilterState * 100 + a.dwVga2PhaseClock; }),
       {140, 41, 0}},
      {"video source tags", ev::Ev_MT_BLL_HD_SetVideoSrcTagCfg_Ntf, 1364, ev::Ev_MT_BLL_HD_GetVideoSrcTagCfg_Rsp, 1365,
       "mt.TMTVideoSrcTagList",
       {"video_tag_list { video_port_id: emMtVidDVI1 video_port_tag: \"PC\" }", "video_tag_list { video_port_id: emMtVidDVI2 }"},
       2180, RmtPortGet(&S::GetHDVideoSrcTagCfg),
       RmtPortField<TMTVideoSrcTagList_Api>(
           [](const auto& a) { return a.byVideoTagListCount * 100 + a.atVideoTagList[0].emVideoPortId; }),
       {103, 104, 3}},
      {"video output tags", ev::Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf, 1472, ev::Ev_MT_BLL_HD_GetVideoOutTagCfg_Rsp, 1473,
       "mt.TMTVideoOutTagList",
       {"video_tag_list { video_port_id: emVOT_DVI2 video_port_tag: \"TV\" } video_tag_list { }",
        "video_tag_list { video_port_id: emVOT_DVI4 }"},
       2180, RmtPortGet(&S::GetHDVideoOutTagCfg),
       RmtPortField<TMTVideoOutTagList_Api>(
           [](const auto& a) { return a.byVideoTagListCount * 100 + a.atVideoTagList[0].emVideoPortId; }),
       {202, 104, 2}},
      {"SDI port mode", ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf, 1474,
       ev::Ev_MT_BLL_HD_GetSDIOneInOneOutOrTwoInCfg_Rsp, 1475, "mt.TU32", {"value: 2", "value: 1"}, 4,
       RmtPortGet(&S::GetHDSDIOneInOneOutOrTwoInCfg), RmtPortScalar(), {2, 1, 0}},
      {"snapshot FTP", ev::Ev_MT_BLL_HD_SetSnapShotFtpCfgCfg_Ntf, 1366, ev::Ev_MT_BLL_HD_GetSnapShotFtpCfgCfg_Rsp, 1367,
       "mt.TMTSnapShotFtpCfg", {"is_enable: true port: 21 password: \"ftp-secret\"", "port: 2121"}, 368,
       RmtPortGet(&S::GetHDSnapShotFtpCfgCfg),
       RmtPortField<TMTSnapShotFtpCfg_Api>([](const auto& a) { return a.bIsEnable * 10000 + a.dwPort; }), {10021, 2121, 0}},
      {"VGA output brightness", ev::Ev_MT_BLL_HD_SetVgaOutBrightCfg_Ntf, 1368, ev::Ev_MT_BLL_HD_GetVgaOutBrightCfg_Rsp,
       1369, "mt.TU32", {"value: 200", "value: 201"}, 4, RmtPortGet(&S::GetHDVgaOutBrightCfg), RmtPortScalar(),
       {200, 201, 0}},
      {"VGA output contrast", ev::Ev_MT_BLL_HD_SetVgaOutContrastCfg_Ntf, 1370,
       ev::Ev_MT_BLL_HD_GetVgaOutContrastCfg_Rsp, 1371, "mt.TU32", {"value: 50", "value: 51"}, 4,
       RmtPortGet(&S::GetHDVgaOutContrastCfg), RmtPortScalar(), {50, 51, 0}},
      {"VGA output saturation", ev::Ev_MT_BLL_HD_SetVgaOutSaturationCfg_Ntf, 1372,
       ev::Ev_MT_BLL_HD_GetVgaOutSaturationCfg_Rsp, 1373, "mt.TU32", {"value: 60", "value: 61"}, 4,
       RmtPortGet(&S::GetHDVgaOutSaturationCfg), RmtPortScalar(), {60, 61, 0}},
      {"camera preset names", ev::Ev_MT_BLL_HD_SetPresetNameInfoCfg_Ntf, 1376, ev::Ev_MT_BLL_HD_GetPresetNameInfoCfg_Rsp,
       1377, "mt.TMTAllPreSetNameInfoCfg",
       {"pri1st_preset_name_info { pre_set_index: 3 pre_set_name: \"door\" } pri2nd_preset_name_info { }",
        "pri3rd_preset_name_info { pre_set_index: 9 }"},
       27660, RmtPortGet(&S::GetHDPresetNameInfoCfg),
       RmtPortField<TMTAllPreSetNameInfoCfg_Api>([](const auto& a) {
         // One digit per list: the first body fills the first two lists with one entry each (110),
         // the second just the third (1), so the counts of lists absent from a record have to fall
         // back to 0.
         return a.wPri1stPresetNameInfoNum * 100 + a.wPri2ndPresetNameInfoNum * 10 + a.wPri3rdPresetNameInfoNum;
       }),
       {110, 1, 0}},
      {"Ethernet work modes", ev::Ev_MT_BLL_HD_SetEthWorkModeListCfg_Ntf, 1382,
       ev::Ev_MT_BLL_HD_GetEthWorkModeListCfg_Rsp, 1383, "mt.TEthnetWorkModeList",
       {"card1_workmode: emEthMode100MFull card2_workmode: emEthMode10MHalf", "card2_workmode: emEthMode100MHalf"}, 8,
       RmtPortGet(&S::GetHDEthWorkModeListCfg),
       RmtPortField<TEthnetWorkModeList_Api>([](auto a) { return a.emCard1Workmode * 10 + a.emCard2Workmode; }),
       {32, 4, 0}},
      {"Ethernet", ev::Ev_MT_BLL_HD_SetEthnetCfgCfg_Ntf, 1384, ev::Ev_MT_BLL_HD_GetEthnetCfgCfg_Rsp, 1385,
       "mt.TEthnetCfg", {"cur_cardid: 2", "cur_cardid: 1"}, 2224, RmtPortGet(&S::GetHDEthnetCfgCfg),
       RmtPortField<TEthnetCfg_Api>([](const auto& a) { return a.dwCurCardid; }), {2, 1, 0}},
      {"PPPoE", ev::Ev_MT_BLL_HD_SetEthPPPoECfgCfg_Ntf, 1386, ev::Ev_MT_BLL_HD_GetEthPPPoECfgCfg_Rsp, 1387,
       "mt.TEthnetPPPoECfg", {"enable: true autodial: true password: \"dial-secret\"", "autodial: true"}, 144,
       RmtPortGet(&S::GetHDEthPPPoECfgCfg),
       RmtPortField<TEthnetPPPoECfg_Api>([](const auto& a) { return a.bEnable * 10 + a.bAutodial; }), {11, 1, 0}},
      {"Wi-Fi work mode", ev::Ev_MT_BLL_HD_SetWifiWorkModeCfg_Ntf, 1388, ev::Ev_MT_BLL_HD_GetWifiWorkModeCfg_Rsp, 1389,
       "mt.TWifiWorkMode", {"wifi_workmode: emWifiWorkModeWifiAp wifiApConfig { ip: 77 }", "wifi_workmode: emWifiWorkModeWifiClient"},
       196, RmtPortGet(&S::GetHDWifiWorkModeCfg),
       RmtPortField<TWifiWorkMode_Api>([](const auto& a) { return a.emWifiWorkmode * 1000 + a.tWifiApConfig.dwIp; }),
       {2077, 1000, 0}},
      {"Wi-Fi access point", ev::Ev_MT_BLL_HD_SetWifiApCfgCfg_Ntf, 1390, ev::Ev_MT_BLL_HD_GetWifiApCfgCfg_Rsp, 1391,
       "mt.TWifiApConfiguration", {"ssid: \"room\" key: \"ap-secret\" mask: 24", "mask: 16"}, 192,
       RmtPortGet(&S::GetHDWifiApCfgCfg), RmtPortField<TWifiApConfiguration_Api>([](const auto& a) { return a.dwMask; }),
       {24, 16, 0}},
      {"Wi-Fi client", ev::Ev_MT_BLL_HD_SetWifiClientCfgCfg_Ntf, 1392, ev::Ev_MT_BLL_HD_GetWifiClientCfgCfg_Rsp, 1393,
       "mt.TWifiConfiguration", {"enable_autoconn: true ip: 167772161", "ip: 167772162"}, 20,
       RmtPortGet(&S::GetHDWifiClientCfgCfg), RmtPortField<TWifiConfiguration_Api>([](auto a) { return a.dwIp; }),
       {167772161u, 167772162u, 0}},
      {"E1 line", ev::Ev_MT_BLL_HD_SetE1CfgCfg_Ntf, 1394, ev::Ev_MT_BLL_HD_GetE1CfgCfg_Rsp, 1395, "mt.TE1Cfg",
       {"encrypt: true clock_type: 2", "clock_type: 1"}, 748, RmtPortGet(&S::GetHDE1CfgCfg),
       RmtPortField<TE1Cfg_Api>([](const auto& a) { return a.bEncrypt * 10 + a.dwClockType; }), {12, 1, 0}},
      {"Wi-Fi connection", ev::Ev_MT_BLL_HD_SetWifiCurConnectedInfoRt_Ntf, 1396,
       ev::Ev_MT_BLL_HD_GetWifiCurConnectedInfoRt_Rsp, 1397, "mt.TWifiCurDetailInfo",
       {"state: emWifiLinkStateConnected ssid: \"room\"", "state: emWifiLinkStateConnecting"}, 284,
       RmtPortGet(&S::GetHDWifiCurConnectedInfoRt),
       RmtPortField<TWifiCurDetailInfo_Api>([](const auto& a) { return a.emState * 10 + (a.achSsid[0] != 0); }),
       {31, 40, 0}},
      {"mobile-data work mode", ev::Ev_MT_BLL_HD_SetMobileDataWorkModeCfg_Ntf, 1398,
       ev::Ev_MT_BLL_HD_GetMobileDataWorkModeCfg_Rsp, 1399, "mt.TMobileDataWorkMode", {"enable: true", "enable: false"},
       4, RmtPortGet(&S::GetHDMobileDataWorkModeCfg),
       RmtPortField<TMobileDataWorkMode_Api>([](auto a) { return a.bEnable; }), {1, 0, 0}},
      {"mobile-data connection", ev::Ev_MT_BLL_HD_SetMobileDataConnectedInfoRt_Ntf, 1400,
       ev::Ev_MT_BLL_HD_GetMobileDataConnectedInfoRt_Rsp, 1401, "mt.TMobileDataCurDetailInfo",
       {"state: emMobileDataLinkLinkStateConnected ip: 9", "ip: 10"}, 188, RmtPortGet(&S::GetHDMobileDataConnectedInfoRt),
       RmtPortField<TMobileDataCurDetailInfo_Api>([](const auto& a) { return a.emState * 100 + a.dwIp; }), {309, 10, 0}},
      {"network usage", ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf, 1402, ev::Ev_MT_BLL_GetNetUsedInfoRt_Rsp, 1403,
       "mt.TNetUsedInfo", {"used_type: emNetAdapterWorkType_Wifi dns: 8", "dns: 9"}, 168, RmtPortGet(&S::GetNetUsedInfoRt),
       RmtPortField<TNetUsedInfo_Api>([](const auto& a) { return a.emUsedType * 100 + a.dwDns; }), {108, 9, 0}},
      {"static routes", ev::Ev_MT_BLL_HD_SetRouteCfgListCfg_Ntf, 1380, ev::Ev_MT_BLL_HD_GetRouteCfgListCfg_Rsp, 1381,
       "mt.TRouteItemInfoList", {"route_list { gateway: 5 } route_list { gateway: 6 }", "route_list { gateway: 7 }"},
       1284, RmtPortGet(&S::GetHDRouteCfgListCfg),
       RmtPortField<TRouteItemInfoList_Api>([](const auto& a) { return a.dwRouteListCount * 100 + a.atRouteList[0].dwGateway; }),
       {205, 107, 5}},
      {"server-login ports", ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf, 1469, ev::Ev_MT_BLL_GetServerLoginPortCfg_Rsp,
       1470, "mt.TServerLoginPort", {"http_port: 80 https_port: 443", "http_port: 8080 https_port: 8443"}, 8,
       RmtPortGet(&S::GetServerLoginPortCfg),
       RmtPortField<TServerLoginPort_Api>([](auto a) { return a.dwHttpPort * 10000 + a.dwHttpsPort; }),
       {800443, 80808443, 60090}},
      {"allowed addresses", ev::Ev_MT_BLL_HD_GetLimitedIpCfg_Rsp, 1502, nullptr, 0, "mt.TLimitedIpCfg",
       {"enable: true limitedIp_List { start_ip: 1 end_ip: 2 }", "limitedIp_type: emLimitedIpType_BlackList"}, 92,
       nullptr,
       RmtPortField<TLimitedIpCfg_Api>([](const auto& a) {
         // The first body gives 1000 for enable, 0 for the type, 10 for one entry and 2 for its
         // end address: 1012. The second sets just the type, so enable and count fall to 0 and the
         // untouched first slot still adds its 2: 102. An empty record leaves that 2 alone.
         return a.bEnable * 1000 + a.emLimitedIpType * 100 + a.dwLimitedIpListCount * 10 + a.atLimitedIpList[0].dwEndIp;
       }),
       {1012, 102, 2}},
      {"business-security terminal", ev::Ev_MT_BLL_GetIsBusiSecMtRt_Rsp, 1513, nullptr, 0, "mt.TBOOL32",
       {"value: true", "value: false"}, 4, RmtPortGet(&S::GetIsBusiSecMtRt), RmtPortScalar(), {1, 0, 0}},
      {"SIP connection", ev::Ev_MT_BLL_SetSipConnectionCfg_Ntf, 1514, ev::Ev_MT_BLL_GetSipConnectionCfg_Rsp, 1515,
       "mt.TU32", {"value: 3", "value: 0"}, 4, RmtPortGet(&S::GetSipConnectionCfg), RmtPortScalar(), {3, 0, 0}},
      {"agent information", ev::Ev_MT_BLL_RtSetAgentInfo_Ntf, 1558, nullptr, 0, "mt.TMTAgentInfo",
       {"is_agent: true agent_id: 300", "agent_id: 7"}, 8, nullptr,
       [](const std::vector<uint8_t>& b) { return RmtPortU32At(b, 0) * 1000 + (b.size() > 4 ? b[4] : 999u); },
       {1044, 7, 0}},
      {"wireless support", ev::Ev_MT_BLL_HD_GetIsSupportWirelessRt_Rsp, 1559, nullptr, 0, "mt.TBOOL32",
       {"value: true", "value: false"}, 4, RmtPortGet(&S::GetHDIsSupportWirelessRt), RmtPortScalar(), {1, 0, 0}},
      {"packet-capture export", ev::Ev_MT_BLL_HD_GetNetCapExportingRt_Rsp, 1607, nullptr, 0, "mt.TBOOL32",
       {"value: true", "value: false"}, 4, RmtPortGet(&S::GetHDNetCapExportingRt), RmtPortScalar(), {1, 0, 0}},
  };
}

class RmtPortTest : public RmtShareTest {
 protected:
  // Feeds one body of the record type from its text.
  uint32_t FeedText(const char* name, const char* record, const std::string& text) {
    auto rec = RmtPortRecord(record, text);
    // The record helper has already reported the failure. The value returned differs from the 0
    // and 1 that the tests compare with, so those checks fail too.
    if (!rec) return 0xFFFFFFFFu;
    // The record is owned by this call and stays alive until Feed has returned.
    return Feed(name, {rec.get()});
  }
};

// Each name updates the item and posts its own event with the item's bytes;
// the getter returns what was posted.
TEST_F(RmtPortTest, EachNameUpdatesItsItemAndPostsItsEvent) {
  for (const RmtPortItemCase& c : RmtPortItemCases()) {
    SCOPED_TRACE(c.label);
    // A handler with one name gets both bodies under it, so its item too is seen to change twice.
    const char* names[2] = {c.ntf, c.rsp ? c.rsp : c.ntf};
    // The expected event follows the same choice as the name, so a response that posted the
    // notification's event would be caught.
    const uint32_t eventsOf[2] = {c.ntfEvent, c.rsp ? c.rspEvent : c.ntfEvent};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(names[i]);
      ClearEvents();
      FeedText(names[i], c.record, c.text[i]);
      // Stops the test when nothing or too much was posted, since the following lines refer to the
      // first event.
      ASSERT_EQ(events().size(), 1u);
      const RmtEvent& e = events()[0];
      EXPECT_EQ(e.event, eventsOf[i]);
      EXPECT_EQ(e.len1, c.len);
      EXPECT_EQ(e.p1.size(), c.len);
      EXPECT_EQ(e.len2, 0u);
      EXPECT_TRUE(e.p2.empty());
      // Checks the meaning of one part of the payload. Equality with the getter alone would also
      // hold if both carried the same wrong value.
      EXPECT_EQ(c.field(e.p1), c.want[i]);
      if (c.get) {
        // Compares the entire item and not just the chosen field, so cache and payload have to
        // match in their last byte.
        EXPECT_EQ(c.get(*share()), e.p1);
      }
    }
  }
}

// A message without a body, or with a body of another record type, changes
// nothing, posts nothing and gives 0.
TEST_F(RmtPortTest, NoBodyOrAnotherRecordChangesNothing) {
  // With this result a return of 0 means that no post took place; with an observer that itself
  // gives 0 the two could not be told apart.
  SetObserverResult(7);  // a post would give 7
  mt::TMTAgentInfo foreign;
  foreign.set_agent_id(5);
  // The agent-information handler takes the agent record as its own, so that one case needs
  // another foreign record: a TU32.
  mt::TU32 foreignU32;
  foreignU32.set_value(5);
  for (const RmtPortItemCase& c : RmtPortItemCases()) {
    SCOPED_TRACE(c.label);
    // Puts the first body into the item beforehand. On an item still at zero, an update that
    // wrongly cleared it would go unnoticed.
    FeedText(c.ntf, c.record, c.text[0]);
    // An item without a getter leaves this empty; for it, just the results and the absence of
    // events are checked.
    const std::vector<uint8_t> before = c.get ? c.get(*share()) : std::vector<uint8_t>();
    const google::protobuf::Message* other =
        std::string(c.record) == "mt.TMTAgentInfo" ? static_cast<const google::protobuf::Message*>(&foreignU32)
                                                   : static_cast<const google::protobuf::Message*>(&foreign);
    // Both names of a handler are tried, and the null that stands for an absent response is
    // skipped.
    for (const char* name : {c.ntf, c.rsp}) {
      if (!name) continue;
      // Drops the event of the preparing feed, or that of an earlier name, before the list is
      // required to be empty.
      ClearEvents();
      EXPECT_EQ(Feed(name), 0u) << name;
      EXPECT_EQ(Feed(name, {other}), 0u) << name;
      EXPECT_TRUE(events().empty()) << name;
      if (c.get) {
        EXPECT_EQ(c.get(*share()), before) << name;
      }
    }
  }
}

// A record with no field gives the schema's defaults (an HTTPS port of 60090
// is the record's own default; a boolean without its value stores 0); list
// entries beyond the new count keep what the item held.
TEST_F(RmtPortTest, ARecordWithoutFieldsGivesTheDefaults) {
  for (const RmtPortItemCase& c : RmtPortItemCases()) {
    SCOPED_TRACE(c.label);
    // Gives the item contents first, so that the empty record has something to replace. For static
    // routes that is two entries beginning with gateway 5; afterwards the count is 0 and the first
    // slot still holds the 5, which is the value wanted.
    FeedText(c.ntf, c.record, c.text[0]);
    ClearEvents();
    FeedText(c.ntf, c.record, "");
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, c.ntfEvent);
    // The server-login case shows which default applies: an empty record stores 0 for the HTTP
    // port and 60090 for HTTPS, so the packed value is 60090. The start value 60080 of the HTTP
    // port does not come back.
    EXPECT_EQ(c.field(events()[0].p1), c.want[2]);
    if (c.get) {
      EXPECT_EQ(c.get(*share()), events()[0].p1);
    }
  }
}

// Before any message: the server-login ports are 60080 and 60090 and the
// other items of these sections are zero; the first notification replaces
// both ports.
TEST_F(RmtPortTest, StartValues) {
  const TServerLoginPort_Api ports = share()->GetServerLoginPortCfg();
  EXPECT_EQ(ports.dwHttpPort, 60080u);
  EXPECT_EQ(ports.dwHttpsPort, 60090u);
  for (const RmtPortItemCase& c : RmtPortItemCases()) {
    // Items without a getter cannot be read before a message arrives, and the login ports were
    // checked above.
    if (!c.get || std::string(c.record) == "mt.TServerLoginPort") continue;
    const std::vector<uint8_t> bytes = c.get(*share());
    // The expected vector takes its length from the getter's result, so this checks the contents
    // alone; the lengths are checked with the events.
    EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0)) << c.label;
  }
  FeedText(ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf, "mt.TServerLoginPort", "http_port: 81 https_port: 444");
  const TServerLoginPort_Api now = share()->GetServerLoginPortCfg();
  EXPECT_EQ(now.dwHttpPort, 81u);
  EXPECT_EQ(now.dwHttpsPort, 444u);
}

// Items of one struct are separate: an update of one leaves the others of
// its group as they were.
TEST_F(RmtPortTest, ItemsOfOneStructStayApart) {
  // Entries refer to the labels of the case table and have to match them letter for letter. Each
  // case named here needs a getter, because it is called below without a test for null.
  const std::vector<std::vector<const char*>> groups = {
      {"first main video input", "second main video input", "assistant video input"},
      {"first main stretch", "second main stretch", "assistant stretch"},
      {"first main scaling", "second main scaling", "assistant scaling"},
      {"VGA output brightness", "VGA output contrast", "VGA output saturation"},
      {"video source tags", "video output tags"},
  };
  const std::vector<RmtPortItemCase> cases = RmtPortItemCases();
  // Returns a reference into `cases`, which therefore has to outlive its use. An unknown label
  // records a failure and falls back to the first case, so that the reference is still valid.
  auto find = [&cases](const char* label) -> const RmtPortItemCase& {
    for (const RmtPortItemCase& c : cases)
      if (std::string(c.label) == label) return c;
    ADD_FAILURE() << "no case " << label;
    return cases.front();
  };
  for (const auto& group : groups) {
    for (const char* updated : group) {
      SCOPED_TRACE(updated);
      // Taken anew for each updated member, in the order of the group. What an earlier round left
      // behind is thus part of the comparison: an emptied tag list, for one, has count 0 but keeps
      // the port id in its first slot.
      std::vector<std::vector<uint8_t>> before;
      for (const char* label : group) before.push_back(find(label).get(*share()));
      const RmtPortItemCase& u = find(updated);
      ClearEvents();
      FeedText(u.ntf, u.record, u.text[0]);
      ASSERT_EQ(events().size(), 1u);
      EXPECT_EQ(events()[0].event, u.ntfEvent);
      for (size_t i = 0; i < group.size(); ++i) {
        if (std::string(group[i]) == updated) {
          // The updated item has to show its new value; otherwise a handler that wrote nowhere
          // would pass as leaving the others alone.
          EXPECT_EQ(u.field(find(group[i]).get(*share())), u.want[0]);
        } else {
          EXPECT_EQ(find(group[i]).get(*share()), before[i]) << group[i];
        }
      }
      // Back to zero for the next member of the group.
      FeedText(u.ntf, u.record, "");
    }
  }
}

// Lists are clipped to their arrays: 20 output tags keep 16, 12 allowed
// addresses keep 10, and an agent id of 300 keeps its low 8 bits.
TEST_F(RmtPortTest, ListsAreClippedAndTheAgentIdNarrowed) {
  // Twenty entries overrun the array by four. The numbered tags show which ones survive: the last
  // kept slot, 15, has to hold "tag15", so the list is cut at its end.
  mt::TMTVideoOutTagList tags;
  for (int i = 0; i < 20; ++i) {
    auto* t = tags.add_video_tag_list();
    t->set_video_port_id(mt::emVOT_DVI1);
    t->set_video_port_tag("tag" + std::to_string(i));
  }
  Feed(ev::Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf, {&tags});
  const TMTVideoOutTagList_Api out = share()->GetHDVideoOutTagCfg();
  EXPECT_EQ(out.byVideoTagListCount, 16);
  EXPECT_STREQ(out.atVideoTagList[15].achVideoPortTag, "tag15");

  mt::TLimitedIpCfg ips;
  // The addresses count from 1, so slot 9, the last of the ten, has to hold 10; the entries 11 and
  // 12 are dropped.
  for (uint32_t i = 1; i <= 12; ++i) ips.add_limitedip_list()->set_start_ip(i);
  ClearEvents();
  Feed(ev::Ev_MT_BLL_HD_GetLimitedIpCfg_Rsp, {&ips});
  ASSERT_EQ(events().size(), 1u);
  // This item has no getter in the table, so the payload is what can be examined.
  const auto limited = Payload<TLimitedIpCfg_Api>();
  EXPECT_EQ(limited.dwLimitedIpListCount, 10u);
  EXPECT_EQ(limited.atLimitedIpList[9].dwStartIp, 10u);

  mt::TMTAgentInfo agent;
  agent.set_is_agent(true);
  agent.set_agent_id(300);
  ClearEvents();
  Feed(ev::Ev_MT_BLL_RtSetAgentInfo_Ntf, {&agent});
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1558u);
  // The flag fills the first four bytes and the id the byte at offset 4. The size is asserted
  // first, as that byte is read by index.
  ASSERT_EQ(events()[0].p1.size(), 8u);
  EXPECT_EQ(RmtPortU32At(events()[0].p1, 0), 1u);
  // 300 is 256 + 44, so its low byte is 44.
  EXPECT_EQ(events()[0].p1[4], 44);
}

// The registration states and the IM handle reach the observer as a 4-byte
// value and are kept nowhere; a registration state of another record type
// posts nothing.
TEST_F(RmtPortTest, RelayedValuesKeepNothing) {
  // The DCS name appears twice in the table, once with an explicit false and once without a value:
  // both have to reach the observer as 0, and the absent value must not hold back the post.
  struct Relay {
    const char* name;
    uint32_t event;
    const char* record;
    const char* text;
    uint32_t want;
  };
  const Relay relays[] = {
      {ev::Ev_MT_BLL_GetIsSipRigistedRt_Rsp, 1450, "mt.TBOOL32", "value: true", 1},
      {ev::Ev_MT_BLL_GetIsGkRigistedRt_Rsp, 1449, "mt.TBOOL32", "value: true", 1},
      {ev::Ev_MT_BLL_GetIsDcsRigistedRt_Rsp, 1609, "mt.TBOOL32", "value: false", 0},
      {ev::Ev_MT_BLL_GetIsDcsRigistedRt_Rsp, 1609, "mt.TBOOL32", "", 0},
      {ev::Ev_MT_BLL_GetIMHandleRt_Rsp, 1453, "mt.TU32", "value: 123456", 123456},
  };
  const std::vector<RmtPortItemCase> cases = RmtPortItemCases();
  std::vector<std::vector<uint8_t>> before;
  // An item without a getter adds an empty entry, so that the index still matches the case table
  // when the two are walked together below.
  for (const RmtPortItemCase& c : cases) before.push_back(c.get ? c.get(*share()) : std::vector<uint8_t>());
  for (const Relay& r : relays) {
    SCOPED_TRACE(r.name);
    ClearEvents();
    FeedText(r.name, r.record, r.text);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, r.event);
    EXPECT_EQ(events()[0].len1, 4u);
    // The payload is the bare number: a flag travels as a 32-bit 1 or 0, like the handle, and not
    // as a single byte.
    EXPECT_EQ(Payload<uint32_t>(), r.want);
    EXPECT_EQ(events()[0].len2, 0u);
  }
  // Checked after the last relay, so a value stored by any one of them would be found. Nothing
  // else was fed since the copies were taken.
  for (size_t i = 0; i < cases.size(); ++i)
    if (cases[i].get) {
      EXPECT_EQ(cases[i].get(*share()), before[i]) << cases[i].label;
    }

  // Another record type, or none, under a relayed name: nothing.
  mt::TU32 number;
  number.set_value(1);
  mt::TBOOL32 flag;
  flag.set_value(true);
  ClearEvents();
  // The records are crossed: the registration names take a flag and get a number, the handle takes
  // a number and gets a flag. The one without a body covers the remaining way to be refused.
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetIsGkRigistedRt_Rsp, {&number}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetIsSipRigistedRt_Rsp, {&number}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetIsDcsRigistedRt_Rsp), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetIMHandleRt_Rsp, {&flag}), 0u);
  EXPECT_TRUE(events().empty());
}

// The handlers' log lines, in order; no line carries a password or a key.
TEST_F(RmtPortTest, LogLines) {
  // Each case feeds one message and searches the log for fragments, not for full lines, so
  // prefixes that the logger adds do not matter.
  struct LogCase {
    const char* label;
    const char* name;
    const char* record;
    std::string text;
    std::vector<std::string> lines;  // in order; "%R" is the record's one-line text
    std::vector<std::string> absent;
    // For three tags under the response name this is 7: one line for the count and two for each
    // tag, its port and its text. The notification logs none, and an empty response just the
    // count.
    int reqLines;  // the number of "get req  " lines; -1: not counted
  };
  // Ports 1 to 3 are used in order, so "get req  3" is expected twice: first as the count, later
  // as the third port. The search in order keeps the two apart.
  const std::string threeTags =
      "video_tag_list { video_port_id: emVOT_DVI1 video_port_tag: \"front\" } "
      "video_tag_list { video_port_id: emVOT_DVI2 video_port_tag: \"back\" } "
      "video_tag_list { video_port_id: emVOT_DVI3 video_port_tag: \"side\" }";
  const std::vector<LogCase> cases = {
      {"output tags, response", ev::Ev_MT_BLL_HD_GetVideoOutTagCfg_Rsp, "mt.TMTVideoOutTagList", threeTags,
       {"get out  %R", "get req  3", "get req  1", "get req  front", "get req  2", "get req  back", "get req  3",
        "get req  side"},
       {"Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf ...."}, 7},
      {"output tags, notification", ev::Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf, "mt.TMTVideoOutTagList", threeTags,
       {"get out  %R", "Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf ...."}, {}, 0},
      {"output tags, empty response", ev::Ev_MT_BLL_HD_GetVideoOutTagCfg_Rsp, "mt.TMTVideoOutTagList", "",
       {"get out  ", "get req  0"}, {ev::Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf}, 1},
      {"serial list, notification", ev::Ev_MT_BLL_HD_SetSerialListCfg_Ntf, "mt.TMTHDSerialList",
       "seriallist { band_rate: 4800 }", {" SerialList  %R", "Ev_MT_BLL_HD_SetSerialListCfg_Ntf ...."},
       {ev::Ev_MT_BLL_HD_GetSerialListCfg_Rsp}, -1},
      {"serial list, response", ev::Ev_MT_BLL_HD_GetSerialListCfg_Rsp, "mt.TMTHDSerialList",
       "seriallist { band_rate: 4800 }", {" SerialList  %R", "Ev_MT_BLL_HD_GetSerialListCfg_Rsp ...."},
       {ev::Ev_MT_BLL_HD_SetSerialListCfg_Ntf}, -1},
      {"video matrix", ev::Ev_MT_BLL_HD_GetVideoMatrixSchemeCfg_Rsp, "mt.TMTAllVideoMatrixScheme",
       "SchemeID: 4 tMatrixScheme { SchemeName: \"hall\" }",
       {"[CMtRmtDataShare::OnHDVideoMatrixSchemeCfg_Ntf] tMTAllVideoMatrixScheme =%R"}, {}, -1},
      {"SDI mode, notification", ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf, "mt.TU32", "value: 1",
       {"Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf ...."}, {ev::Ev_MT_BLL_HD_GetSDIOneInOneOutOrTwoInCfg_Rsp}, -1},
      {"SDI mode, response", ev::Ev_MT_BLL_HD_GetSDIOneInOneOutOrTwoInCfg_Rsp, "mt.TU32", "value: 1",
       {"Ev_MT_BLL_HD_GetSDIOneInOneOutOrTwoInCfg_Rsp ...."}, {ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf}, -1},
      {"SIP connection, notification", ev::Ev_MT_BLL_SetSipConnectionCfg_Ntf, "mt.TU32", "value: 2",
       {"[OnSipConnectCfg_Rsp: Ev_MT_BLL_SetSipConnectionCfg_Ntf]  ........"}, {ev::Ev_MT_BLL_GetSipConnectionCfg_Rsp}, -1},
      {"SIP connection, response", ev::Ev_MT_BLL_GetSipConnectionCfg_Rsp, "mt.TU32", "value: 2",
       {"[OnSipConnectCfg_Rsp: Ev_MT_BLL_GetSipConnectionCfg_Rsp]  ........"}, {ev::Ev_MT_BLL_SetSipConnectionCfg_Ntf}, -1},
      {"wireless support", ev::Ev_MT_BLL_HD_GetIsSupportWirelessRt_Rsp, "mt.TBOOL32", "value: true",
       {"[CMtRmtDataShare::OnGetIsSupportWirelessRt_Rsp] ...",
        "[CMtRmtDataShare::OnGetIsSupportWirelessRt_Rsp] m_bIsSupportWire: 1 "},
       {}, -1},
      {"packet-capture export", ev::Ev_MT_BLL_HD_GetNetCapExportingRt_Rsp, "mt.TBOOL32", "value: true",
       {"[CMtRmtDataShare::OnGetNetCapExportingRt_Rsp] bExportingNetCap: 1 "}, {}, -1},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto rec = RmtPortRecord(c.record, c.text);
    ASSERT_TRUE(rec);
    // The expected text is made with the same describing function in its one-line form, so the
    // check does not depend on how records are spelled out.
    const std::string recText = DescribeRecord(*rec, {.single_line = true});
    // Opened once the record is built and stopped right after the feed, so the captured text
    // belongs to this case.
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_port_log.log", {{"MDL_MTAPI_BS", "mtapi"}});
    ClearEvents();
    Feed(c.name, {rec.get()});
    log.Stop();
    EXPECT_EQ(events().size(), 1u);
    const std::string text = log.Text();
    // Position from which the next line is searched. Moving it past each match enforces the order
    // and lets equal lines count as separate ones.
    size_t at = 0;
    // Taken by copy because the placeholder is replaced in it.
    for (std::string line : c.lines) {
      const size_t mark = line.find("%R");
      if (mark != std::string::npos) line.replace(mark, 2, recText);
      const size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: \"" << line << "\" in\n" << text;
      // After a miss the position stays where it was, so one missing line does not make the
      // following ones fail too.
      if (found != std::string::npos) at = found + line.size();
    }
    for (const std::string& line : c.absent) {
      // Searched in the whole text from its start. For handlers that log the name received, this
      // shows that the other name of the pair is not logged as well.
      EXPECT_EQ(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    if (c.reqLines >= 0) {
      int n = 0;
      // Restarting one character after each match counts the occurrences; finding any would not
      // show surplus lines.
      for (size_t p = text.find("get req  "); p != std::string::npos; p = text.find("get req  ", p + 1)) ++n;
      EXPECT_EQ(n, c.reqLines) << text;
    }
    EXPECT_EQ(log.Errors(), "");
  }
}

// A response with 20 output tags logs 16 pairs; a notification carrying a
// password, and a Wi-Fi key, never shows them in the log.
TEST_F(RmtPortTest, LoggedListsAndSecrets) {
  // More tags than the item holds, so the log shows whether the clipped list or the received one
  // is written out.
  mt::TMTVideoOutTagList tags;
  for (int i = 0; i < 20; ++i) tags.add_video_tag_list()->set_video_port_tag("entry" + std::to_string(i));
  mt::TMTSnapShotFtpCfg ftp;
  ftp.set_password("ftp-secret");
  mt::TEthnetPPPoECfg pppoe;
  pppoe.set_password("dial-secret");
  mt::TWifiWorkMode wifi;
  // The key sits in a nested record, so hiding has to reach below the top level as well.
  wifi.mutable_wifiapconfig()->set_key("ap-secret");
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_port_list.log", {{"MDL_MTAPI_BS", "mtapi"}});
  Feed(ev::Ev_MT_BLL_HD_GetVideoOutTagCfg_Rsp, {&tags});
  Feed(ev::Ev_MT_BLL_HD_SetSnapShotFtpCfgCfg_Ntf, {&ftp});
  Feed(ev::Ev_MT_BLL_HD_SetEthPPPoECfgCfg_Ntf, {&pppoe});
  Feed(ev::Ev_MT_BLL_HD_SetWifiWorkModeCfg_Ntf, {&wifi});
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("get req  16"), std::string::npos) << text;
  for (int i = 0; i < 20; ++i) {
    // The line end belongs to the search: without it "entry1" would also be found within "entry10"
    // to "entry15".
    const std::string line = "get req  entry" + std::to_string(i) + "\n";
    // One comparison covers both sides: entries 0 to 15 have to be there, 16 to 19 have to be
    // missing.
    EXPECT_EQ(text.find(line) != std::string::npos, i < 16) << line;
  }
  // These are the very texts set in the three records above; a change there has to be repeated
  // here, or the search would pass without testing anything.
  for (const char* secret : {"ftp-secret", "dial-secret", "ap-secret"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(log.Errors(), "");
}

// The large items (the video-matrix schemes, the camera preset names) reach
// the observer as the cached item itself, never as a copy.
const void* g_rmtPortPosted = nullptr;
// An observer is a plain function without a context argument, so the address can leave it just
// through the global. It notes the pointer and does not read the data.
uint32_t RmtPortAddressObserver(uint32_t, const void* p1, const void*, uint32_t, uint32_t, uint16_t) {
  g_rmtPortPosted = p1;
  return 0;
}

TEST_F(RmtPortTest, LargeItemsArePostedFromTheCache) {
  // Replaces the observer of the fixture for this test, so what is posted is seen through the
  // global and not through events().
  share()->SetNotifyCallback(&RmtPortAddressObserver);
  const TMtRmtCache* cache = share()->m_ptCache;
  struct Large {
    const char* name;
    const char* record;
    const void* item;
  };
  // Both names of each item are listed, as either could take a path of its own to the post.
  const Large large[] = {
      {ev::Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf, "mt.TMTAllVideoMatrixScheme", &cache->emHD_Cfg_VideoMatrixScheme},
      {ev::Ev_MT_BLL_HD_GetVideoMatrixSchemeCfg_Rsp, "mt.TMTAllVideoMatrixScheme", &cache->emHD_Cfg_VideoMatrixScheme},
      {ev::Ev_MT_BLL_HD_SetPresetNameInfoCfg_Ntf, "mt.TMTAllPreSetNameInfoCfg", &cache->emHD_Cfg_PresetNameInfo},
      {ev::Ev_MT_BLL_HD_GetPresetNameInfoCfg_Rsp, "mt.TMTAllPreSetNameInfoCfg", &cache->emHD_Cfg_PresetNameInfo},
  };
  for (const Large& l : large) {
    // Reset before each feed; otherwise the address from the previous row, which is the same item,
    // would pass for a post that did not happen.
    g_rmtPortPosted = nullptr;
    EXPECT_EQ(FeedText(l.name, l.record, ""), 0u) << l.name;
    // Compares addresses, not contents: a copy with equal bytes would fail. An observer thus gets
    // a pointer into the live cache, whose contents change with the next update.
    EXPECT_EQ(g_rmtPortPosted, l.item) << l.name;
  }
}

// Without an observer the items still change, the getters read them and the
// failed post (an ERROR line each) gives 1; after Exit nothing changes and
// every name gives 0.
TEST_F(RmtPortTest, NoObserverAndAfterExit) {
  const std::vector<RmtPortItemCase> cases = RmtPortItemCases();
  NoCallback();
  for (const RmtPortItemCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The 1 reports the failed post and not a refused message: the field check below finds the
    // first body in the item.
    EXPECT_EQ(FeedText(c.ntf, c.record, c.text[0]), 1u);
    if (c.get) {
      EXPECT_EQ(c.field(c.get(*share())), c.want[0]);
    }
    EXPECT_NE(NoCallbackErrors().find("PostMsgToObserver() Post Failed, m_cbNotify Is NULL, SessionID="),
              std::string::npos);
  }
  // A relayed value has no item to update, yet the missing observer is reported in the same way,
  // with the event's number in the log.
  EXPECT_EQ(FeedText(ev::Ev_MT_BLL_GetIMHandleRt_Rsp, "mt.TU32", "value: 5"), 1u);
  EXPECT_NE(NoCallbackErrors().find("EventID=1453"), std::string::npos);
  share()->Exit();
  for (const RmtPortItemCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* name : {c.ntf, c.rsp}) {
      if (!name) continue;
      // The second body is used because its wanted value differs from the first in each case, so
      // an update that still got through after Exit would show in the check below.
      EXPECT_EQ(FeedText(name, c.record, c.text[1]), 0u) << name;
    }
    if (c.get) {
      // The getters still work after Exit and give the last value stored before it.
      EXPECT_EQ(c.field(c.get(*share())), c.want[0]);
    }
  }
  // Before Exit a relay without an observer gave 1. The 0 here shows that the message is dropped
  // before any post is tried.
  EXPECT_EQ(FeedText(ev::Ev_MT_BLL_GetIsGkRigistedRt_Rsp, "mt.TBOOL32", "value: true"), 0u);
  EXPECT_TRUE(events().empty());
}

}  // namespace
