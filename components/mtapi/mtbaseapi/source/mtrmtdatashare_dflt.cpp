// The remote data share's hand-written handlers of the default-configuration
// response, the function icons and the common-enable map, and the getters of
// the function icons and the common-enable map.
//
// The default-configuration response names an item by its number
// (mt::EmDefaultCfgType) and carries the item's default as body 1; the
// handler converts it by the item table below into the item's struct and
// relays the number and the struct, keeping nothing. The function-icon list
// keeps one entry per icon type (at most 32); the common-enable map takes a
// flag per function key.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "mtlog/mtlog.h"

namespace {

constexpr const char* kRmtDfltMdl = "MDL_MTAPI_BS";

// ---- the items of the default-configuration response -------------------------

enum class RmtDfltKind : uint8_t {
  kConv,  // body 1 of `record`, converted into the struct by `conv`
  kCell,  // one 32-bit cell: body 1's field 1 (a number, a flag or an enumeration)
  kNone,  // no second payload
};

struct RmtDfltItem {
  uint32_t first;  // item numbers first..last
  uint32_t last;
  RmtDfltKind kind;
  const char* record;  // kConv: body 1's full type name
  apierased::ConvFn conv;
  uint32_t len;  // the second payload's length
};

constexpr RmtDfltKind kRmtDfltConv = RmtDfltKind::kConv;
constexpr RmtDfltKind kRmtDfltCell = RmtDfltKind::kCell;
constexpr RmtDfltKind kRmtDfltNone = RmtDfltKind::kNone;

#define RMT_DFLT_CONV(first, last, record, conv, api) \
  {first, last, kRmtDfltConv, "mt." #record, &apierased::conv, uint32_t(sizeof(api))}
#define RMT_DFLT_CELL(first, last) {first, last, kRmtDfltCell, nullptr, nullptr, 4}

// In item-number order.
constexpr RmtDfltItem kRmtDfltItems[] = {
    RMT_DFLT_CONV(1, 2, TMTAllVideoEncoderParamCfg, Pb2Api_TMTAllVideoEncoderParamCfg, TMTAllVideoEncoderParamCfg_Api),
    RMT_DFLT_CONV(3, 3, TMTMainVideoPriorCfg, Pb2Api_TMTMainVideoPriorCfg, TMTMainVideoPriorCfg_Api),
    RMT_DFLT_CONV(4, 5, TVidPriorParam, Pb2Api_TVidPriorParam, TVidPriorParam_Api),
    RMT_DFLT_CONV(6, 6, TMTPortCfg, Pb2Api_TMTPortCfg, TTcpUdpBasePortCfg_Api),
    RMT_DFLT_CONV(7, 7, TMTVideoOutPortMode, Pb2Api_HDResOutputCfg, TMTVideoOutPortMode_Api),
    RMT_DFLT_CONV(8, 8, TMTBannerInfoList, Pb2Api_TMTBannerInfoList, TMTBannerInfoList_Api),
    RMT_DFLT_CONV(9, 9, TMTBannerInfo, Pb2Api_TMTBannerInfo, TMTBannerInfo_Api),
    RMT_DFLT_CONV(10, 10, TMTHDAudOutPortList, Pb2Api_TMTHDAudOutPortList, TMTHDAudOutPortList_Api),
    RMT_DFLT_CONV(11, 11, TMTHDAudInPortList, Pb2Api_TMTHDAudInPortList, TMTHDAudInPortList_Api),
    RMT_DFLT_CONV(12, 15, TMTHDVidInPort, Pb2Api_TMTHDVidInPort, TMTHDVidInPort_Api),
    RMT_DFLT_CONV(16, 16, TMTHDMultiVideo, Pb2Api_TMTHDMultiVideo, TMTHDMultiVideo_Api),
    RMT_DFLT_CONV(17, 17, TMTAllVideoMatrixScheme, Pb2Api_TMTAllVideoMatrixScheme, TMTAllVideoMatrixScheme_Api),
    RMT_DFLT_CONV(18, 18, TMTHDSerialList, Pb2Api_TMTHDSerialList, TMTHDSerialList_Api),
    RMT_DFLT_CONV(19, 19, TMTHDSerialMonitorList, Pb2Api_TMTHDSerialMonitorList, TMTHDSerialMonitorList_Api),
    RMT_DFLT_CONV(20, 20, TMTVideoSrcTagList, Pb2Api_TMTVideoSrcTagList, TMTVideoSrcTagList_Api),
    RMT_DFLT_CONV(21, 21, TMTVideoOutTagList, Pb2Api_TMTVideoOutTagList, TMTVideoOutTagList_Api),
    RMT_DFLT_CONV(22, 22, TMTHDCameraList, Pb2Api_TMTHDCameraList, TMTHDCameraList_Api),
    RMT_DFLT_CONV(23, 25, TMtVideoPortParamList, Pb2Api_TMtVideoPortParamList, TMtVideoPortParamList_Api),
    RMT_DFLT_CELL(26, 26),  // emCfgAnswerMode
    RMT_DFLT_CONV(27, 27, TMTAutoCall, Pb2Api_TMTAutoCall, TMTAutoCall_Api),
    RMT_DFLT_CELL(28, 28),  // emCfgBandWithTest
    RMT_DFLT_CONV(29, 29, TMultiU32, Pb2Api_TMultiU32, TMTCallBitRate_Api),
    // emCfgkeepAliveItrvl, emCfgSipkeepAliveItrvl, emCfgStaticPic, emCfgAutoPip,
    // emCfgAutoSendSharedCont, emCfgDualStramSrcAdj, emCfgCallProtocol
    RMT_DFLT_CELL(30, 36),
    RMT_DFLT_CONV(37, 37, TMTAudioPriorCfg, Pb2Api_TMTAudioPriorCfg, TMTAudioPriorCfg_Api),
    RMT_DFLT_CELL(38, 38),  // emCfgH264Svc
    RMT_DFLT_CONV(39, 39, TMtH323Cfg, Pb2Api_TMtH323Cfg, TMtH323Cfg_Api),
    RMT_DFLT_CONV(40, 40, TMtSipCfg, Pb2Api_TMtSipCfg, TMtSipCfg_Api),
    RMT_DFLT_CONV(41, 41, TMTLabelInfo, Pb2Api_TMTLabelInfo, TMTLabelInfo_Api),
    // emCfgCallInRing, emCfgCallOutRing, emCfgKeyboardRing, emCfgShowAppTips, emCfgShowInOutConf
    RMT_DFLT_CELL(42, 46),
    {47, 47, kRmtDfltNone, nullptr, nullptr, 0},  // emCfgAiInfo
    RMT_DFLT_CONV(48, 48, TMTShortMsgCfg, Pb2Api_GetMtOsDefaultCfg_3, TMTShortMsgCfg_Api),
    RMT_DFLT_CONV(49, 49, TMTAutoSleep, Pb2Api_GetMtOsDefaultCfg_2, TMTAutoSleep_Api),
    RMT_DFLT_CONV(50, 50, TMTCfgSystemTime, Pb2Api_TMTCfgSystemTime, TMTCfgSystemTime_Api),
    // emCfgAudVolIn, emCfgMicGain, emCfgAudVolOut, emCfgAns, emCfgAgc
    RMT_DFLT_CELL(51, 55),
    RMT_DFLT_CONV(56, 56, TAdjustAecParamCfg, Pb2Api_TAdjustAecParamCfg, TAdjustAecParamCfg_Api),
    RMT_DFLT_CONV(57, 57, TMTLastDisplay, Pb2Api_TMTLastDisplay, TMTLastDisplay_Api),
    RMT_DFLT_CONV(58, 58, TVidBitRationCfg, Pb2Api_TVidBitRationCfg, TVidBitRationCfg_Api),
    RMT_DFLT_CONV(59, 59, TMTHDImageNoise, Pb2Api_TMTHDImageNoise, TMTHDImageNoise_Api),
    RMT_DFLT_CELL(60, 61),  // emCfgVidEncQcMode, emCfgLoadAdaptiveVideo
    RMT_DFLT_CONV(62, 62, TMTVgaImageAdjustCfg, Pb2Api_VGAImageAdjustCfg, TMTVgaImageAdjustCfg_Api),
    RMT_DFLT_CONV(63, 63, TMtAsymmetricNetInfo, Pb2Api_TMtAsymmetricNetInfo, TAsymmetricNetInfo_Api),
    RMT_DFLT_CONV(64, 64, TMTFecInfo, Pb2Api_TMTFecInfo, TMTFecInfo_Api),
    RMT_DFLT_CELL(65, 65),  // emCfgAudioPrecedence
    RMT_DFLT_CONV(66, 66, TPrsParam, Pb2Api_TPrsParam, TPrsParam_Api),
    RMT_DFLT_CELL(67, 67),  // emCfgTRtpSamePort
    RMT_DFLT_CONV(68, 68, TMTSnapShotFtpCfg, Pb2Api_TMTSnapShotFtpCfg, TMTSnapShotFtpCfg_Api),
    RMT_DFLT_CELL(69, 70),  // emCfgSipConnection, emCfgUseHTTP
    RMT_DFLT_CONV(71, 71, TMtCSUAddr, Pb2Api_TMtCSUAddr, TMtCSUAddr_Api),
    RMT_DFLT_CELL(72, 72),  // emCfgLog
    RMT_DFLT_CONV(73, 73, TMtShortCutKeyList, Pb2Api_TMtShortCutKeyList, TMtShortCutKeyList_Api),
    RMT_DFLT_CONV(74, 74, TAiMtFeatureList, Pb2Api_AiFuncCfgListCfg, TAiMtFeatureList_Api),
    RMT_DFLT_CELL(75, 76),  // emCfgAiWakeupOrSleepMt, and 76 (no name)
};

#undef RMT_DFLT_CONV
#undef RMT_DFLT_CELL

const RmtDfltItem* RmtDfltFind(uint32_t number) {
  for (const RmtDfltItem& item : kRmtDfltItems) {
    if (number >= item.first && number <= item.last) return &item;
  }
  return nullptr;
}

// The second payload of a response: a converted struct, one cell, or none.
struct RmtDfltSecond {
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t cell = 0;
  const void* data = nullptr;
  uint32_t len = 0;
};

// Body 1's field 1 as a 32-bit cell; false when the record has no such field
// (a list, a text, a sub-record or a 64-bit number is no cell).
bool RmtDfltCellOf(const google::protobuf::Message& body, uint32_t* cell) {
  using google::protobuf::FieldDescriptor;
  const FieldDescriptor* field = body.GetDescriptor()->FindFieldByNumber(1);
  if (field == nullptr || field->is_repeated()) return false;
  const google::protobuf::Reflection* r = body.GetReflection();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_UINT32: *cell = r->GetUInt32(body, field); return true;
    case FieldDescriptor::CPPTYPE_INT32: *cell = uint32_t(r->GetInt32(body, field)); return true;
    case FieldDescriptor::CPPTYPE_BOOL: *cell = r->GetBool(body, field) ? 1 : 0; return true;
    case FieldDescriptor::CPPTYPE_ENUM: *cell = uint32_t(r->GetEnumValue(body, field)); return true;
    default: return false;
  }
}

void RmtDfltSecondOf(const CMtMsg& msg, uint32_t number, RmtDfltSecond* out) {
  const google::protobuf::Message* body = msg.GetBody(1);
  if (body == nullptr) {
    MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] the mtmsg second body is null.");
    return;
  }
  const RmtDfltItem* item = RmtDfltFind(number);
  if (item == nullptr) {
    MT_LOG_INFO(kRmtDfltMdl,
              "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] cannot find this emInfoType: %d, so not handle ", int(number));
    return;
  }
  const std::string& type = body->GetDescriptor()->full_name();
  switch (item->kind) {
    case RmtDfltKind::kNone: return;
    case RmtDfltKind::kCell:
      if (!RmtDfltCellOf(*body, &out->cell)) {
        MT_LOG_INFO(kRmtDfltMdl,
                  "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] emInfoType: %d, the second body %s holds no 32-bit "
                  "value, so not handle ",
                  int(number), type.c_str());
        return;
      }
      out->data = &out->cell;
      out->len = 4;
      return;
    case RmtDfltKind::kConv:
      if (type != item->record) {
        MT_LOG_INFO(kRmtDfltMdl,
                  "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] emInfoType: %d, the second body is %s, not %s, so not "
                  "handle ",
                  int(number), type.c_str(), item->record);
        return;
      }
      // Zeroed, so the members the converter leaves alone are zero.
      out->buffer.reset(new uint8_t[item->len]());
      (void)item->conv(body, out->buffer.get());
      out->data = out->buffer.get();
      out->len = item->len;
      return;
  }
}

constexpr uint32_t kRmtDfltIconMax = 32;  // entries of the function-icon list
constexpr uint32_t kRmtDfltFlagMax = 32;  // flags relayed of a common-enable list

}  // namespace

// ---- the default-configuration response -------------------------------------

// Keeps nothing: the number (4 bytes) and the converted default are posted
// and dropped.
uint32_t CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] ...");
  const auto* number = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (number == nullptr) return 0;
  const uint32_t n = number->value();
  RmtDfltSecond second;
  RmtDfltSecondOf(*msg, n, &second);
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnGetMtOsDefaultCfg_Rsp], *msg, &event)) return 1;
  return PostMsgToObserver(event, &n, second.data, 4, second.len);
}

// ---- the function icons ------------------------------------------------------

// One entry per icon type, in arrival order. A new type when the list is
// full is posted but not kept.
uint32_t CMtRmtDataShare::OnGetFunctionIconCfg_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::OnGetFunctionIconCfg_Rsp] ... \n");
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TMtFunctionIcon>(0) : nullptr;
  if (rec == nullptr) return 0;
  MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::OnGetFunctionIconCfg_Rsp] FunctionIcon=%s",
            DescribeRecord(*rec, {.single_line = true}).c_str());
  TMtFunctionIcon_Api icon;
  std::memset(&icon, 0, sizeof icon);
  (void)Pb2Api_GetFunctionIconCfg(rec, &icon);
  bool kept = true;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    TMtFunctionIconList_Api& list = m_ptCache->emMt_Cfg_FunctionIconList;
    uint32_t count = list.byCount < kRmtDfltIconMax ? list.byCount : kRmtDfltIconMax;
    uint32_t i = 0;
    while (i < count && list.atFunctionIcon[i].emIconType != icon.emIconType) ++i;
    if (i < count) {
      list.atFunctionIcon[i].bIsEnable = icon.bIsEnable;
    } else if (count < kRmtDfltIconMax) {
      list.atFunctionIcon[count] = icon;
      list.byCount = uint8_t(count + 1);
    } else {
      kept = false;
    }
  }
  if (!kept) {
    MT_LOG_INFO(kRmtDfltMdl,
              "[CMtRmtDataShare::OnGetFunctionIconCfg_Rsp] the list holds %d icons, emIconType=%d not kept\n",
              int(kRmtDfltIconMax), int(icon.emIconType));
  }
  // The post's result, or 1 for a name the row does not know.
  uint32_t event = 0;
  uint32_t ret = 1;
  if (RmtEventOf(kRmtCacheRows[kRmtRow_OnGetFunctionIconCfg_Rsp], *msg, &event)) {
    ret = PostMsgToObserver(event, &icon, nullptr, sizeof icon, 0);
  }
  return ret;
}

TMtFunctionIcon_Api CMtRmtDataShare::GetFunctionIconCfg(uint32_t emIconType) {
  TMtFunctionIcon_Api r;
  std::memset(&r, 0, sizeof r);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    const TMtFunctionIconList_Api& list = m_ptCache->emMt_Cfg_FunctionIconList;
    const uint32_t count = list.byCount < kRmtDfltIconMax ? list.byCount : kRmtDfltIconMax;
    for (uint32_t i = 0; i < count; ++i) {
      if (list.atFunctionIcon[i].emIconType == int32_t(emIconType)) {
        r.emIconType = int32_t(emIconType);
        r.bIsEnable = list.atFunctionIcon[i].bIsEnable;
        break;
      }
    }
  }
  MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::GetFunctionIconCfg]emType=%d, isEnable=%d\n",
            int(r.emIconType), int(r.bIsEnable));
  return r;
}

// ---- the common-enable map ---------------------------------------------------

// Body 0 the function key, body 1 its flag; both needed.
uint32_t CMtRmtDataShare::OnSetCommEnableCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const auto* key = msg->GetBody<mt::TU32>(0);
  const auto* flag = msg->GetBody<mt::TBOOL32>(1);
  if (key == nullptr || flag == nullptr) return 0;
  const uint32_t evt = key->value();
  const uint32_t on = flag->value() ? 1 : 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_mapCommEnable[int32_t(evt)] = uint8_t(on);
  }
  uint32_t event = 0;
  uint32_t ret = 1;
  if (RmtEventOf(kRmtCacheRows[kRmtRow_OnSetCommEnableCfg_Ntf], *msg, &event)) {
    ret = PostMsgToObserver(event, &evt, &on, 4, 4);
  }
  return ret;
}

// The flag at index i becomes key i's entry; keys beyond the list keep theirs.
// Every flag reaches the map; the first 32 are relayed with their count.
uint32_t CMtRmtDataShare::GetCommEnableListCfg_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMultiBOOL32>(0) : nullptr;
  if (list == nullptr) return 0;
  MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::GetCommEnableListCfg_Rsp] ...\n");
  uint8_t flags[kRmtDfltFlagMax] = {};
  uint32_t count = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    const int n = list->values_size();
    for (int i = 0; i < n; ++i) {
      const uint8_t on = list->values(i) ? 1 : 0;
      m_mapCommEnable[int32_t(i)] = on;
      if (uint32_t(i) < kRmtDfltFlagMax) {
        flags[i] = on;
        count = uint32_t(i) + 1;
      }
    }
  }
  uint32_t event = 0;
  uint32_t ret = 1;
  if (RmtEventOf(kRmtCacheRows[kRmtRow_GetCommEnableListCfg_Rsp], *msg, &event)) {
    ret = PostMsgToObserver(event, flags, &count, sizeof flags, 4);
  }
  return ret;
}

// A key is looked up only below the number of entries; a key there without
// an entry gets one with the flag 0.
BOOL32 CMtRmtDataShare::GetCommEnableCfg(int32_t emEvt) {
  bool found = false;
  BOOL32 on = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (emEvt >= 0 && size_t(emEvt) < m_mapCommEnable.size()) {
      found = true;
      on = m_mapCommEnable[emEvt];
    }
  }
  if (!found) {
    MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::GetCommEnableCfg] Error NotFound emEvt=%d\n",
              int(emEvt));
    return 0;
  }
  MT_LOG_INFO(kRmtDfltMdl, "[CMtRmtDataShare::GetCommEnableCfg] emEvt=%d, bEnable = %d\n", int(emEvt),
            int(on));
  return on;
}
