// The remote data share's hand-written handlers and getters of the security,
// login and access settings and of the call, video, camera and display
// settings: the handlers that log on their way (an entry line, a value line,
// a line per matched name, a closing line), fill their item member by
// member, read several bodies, or keep nothing; the account getter that logs
// the user name.
//
// Every handler takes its names and events from its row of kRmtCacheRows,
// stores under the cache lock, gives the lock back, and only then logs the
// per-name line and posts (the observer may call getters).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "mtapi/mtapi_structs.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"
#include "zur/shell.h"

namespace {

constexpr const char* kRmtSecMdl = "MDL_MTAPI_BS";

// What the "%" of a log line prints.
enum class RmtSecArg : uint8_t {
  kNone,     // the line has none
  kItem,     // the 32-bit value just stored (an 8-bit item: its byte)
  kRecord,   // body 0 in redacted text form
  kTwo,      // the item's first two 32-bit members
  kVidStd,   // the video standard and its stored name
  kLastPos,  // the stored type, then x and y
};

// The line written when one name has matched, just before the post.
struct RmtSecNameLine {
  const char* name;
  const char* text;
};

// A handler's log lines; null: none.
struct RmtSecLogs {
  const char* entry;            // when the handler starts, before the body is looked at
  const char* value;            // after the store, before the name is compared
  RmtSecNameLine perName[2];    // the line of the name that matched
  const char* closing;          // after the post, whether or not a name matched
  RmtSecArg arg;                // what the value, per-name and closing lines print
};

// How a scalar item takes the record's `value`.
enum class RmtSecScalar : uint8_t { kB32, kU32, kS32, kU8 };

// ---- the log lines ------------------------------------------------------------

constexpr RmtSecLogs kRmtSecLogIpw = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf, "[OnEnableIpwType_Rsp: Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf]  ........\n"},
     {ev::Ev_MT_BLL_GetTEnableIpwTypeCfg_Rsp, "[OnEnableIpwType_Rsp: Ev_MT_BLL_GetTEnableIpwTypeCfg_Rsp]  ........\n"}},
    nullptr, RmtSecArg::kNone};
constexpr RmtSecLogs kRmtSecLogStrongAut = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf,
      "[OnGetEnableStrongAut_Rsp: Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf]  ........\n"},
     {ev::Ev_MT_BLL_GetTEnableStrongAutCfg_Rsp,
      "[OnGetEnableStrongAut_Rsp: Ev_MT_BLL_GetTEnableStrongAutCfg_Rsp]  ........\n"}},
    nullptr, RmtSecArg::kNone};
// The response's line lacks its opening bracket, as the terminal's tools expect it.
constexpr RmtSecLogs kRmtSecLogTlsCert = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetUseTlsCertCfg_Ntf, "[OnGetUseTlsCertCfg_Rsp: Ev_MT_BLL_SetUseTlsCertCfg_Ntf]  ........\n"},
     {ev::Ev_MT_BLL_GetUseTlsCertCfg_Rsp, "OnGetUseTlsCertCfg_Rsp: Ev_MT_BLL_GetUseTlsCertCfg_Rsp]  ........\n"}},
    nullptr, RmtSecArg::kNone};
constexpr RmtSecLogs kRmtSecLogGmTlsCert = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetUseGMTlsCertCfg_Ntf, "[OnGetUseGMTlsCertCfg_Rsp: Ev_MT_BLL_SetUseGMTlsCertCfg_Ntf]  ........\n"},
     {ev::Ev_MT_BLL_GetUseGMTlsCertCfg_Rsp, "OnGetUseGMTlsCertCfg_Rsp: Ev_MT_BLL_GetUseGMTlsCertCfg_Rsp]  ........\n"}},
    nullptr, RmtSecArg::kNone};
constexpr RmtSecLogs kRmtSecLogLoginStrategy = {
    "[CMtRmtDataShare::OnGetLoginStrategyCfg_Rsp] ...\n",
    "[CMtRmtDataShare::OnGetLoginStrategyCfg_Rsp] tLoginStrategy = %s\n", {}, nullptr, RmtSecArg::kRecord};
constexpr RmtSecLogs kRmtSecLogHttpsCert = {
    "[CMtRmtDataShare::OnGetHttpsCertTypeCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf] byCertType: %d "},
     {ev::Ev_MT_BLL_GetHttpsCertificateTypeCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_GetHttpsCertificateTypeCfg_Rsp] byCertType: %d "}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogQtSetting = {
    "[CMtRmtDataShare::OnGetQtSettingCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetQtSettingCfg_Ntf, "[CMtRmtDataShare::Ev_MT_BLL_SetQtSettingCfg_Ntf] ptMtQtAddr: %s "},
     {ev::Ev_MT_BLL_GetQtSettingCfg_Rsp, "[CMtRmtDataShare::Ev_MT_BLL_GetQtSettingCfg_Rsp] ptMtQtAddr: %s "}},
    nullptr, RmtSecArg::kRecord};
constexpr RmtSecLogs kRmtSecLogQtKeyUpdate = {
    "[CMtRmtDataShare::OnGetQtKeyUpdateModeCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf] ptSecKeyUpdatePolicy: %s "},
     {ev::Ev_MT_BLL_GetQtKeyUpdateModeCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_GetQtKeyUpdateModeCfg_Rsp] ptSecKeyUpdatePolicy: %s "}},
    nullptr, RmtSecArg::kRecord};
constexpr RmtSecLogs kRmtSecLogPwdTimeout = {
    "[CMtRmtDataShare::OnGetUserLoginPwdTimeoutCfg_Rsp] ...\n",
    "[CMtRmtDataShare::OnGetUserLoginPwdTimeoutCfg_Rsp] m_dwUserLoginPwdTimeout: %d ", {}, nullptr,
    RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogSecure = {"[CMtRmtDataShare::OnGetEnableSecureCfg_Rsp] ... ",
                                         "[CMtRmtDataShare::OnGetEnableSecureCfg_Rsp] bEnableSecure: %d ", {},
                                         nullptr, RmtSecArg::kItem};
// The value line carries another handler's name; the terminal's tools grep for it so.
constexpr RmtSecLogs kRmtSecLogZurTelnet = {"[CMtRmtDataShare::OnGetUseZurTelnetCfg_Rsp] ...\n",
                                            "[CMtRmtDataShare::OnGetShowLostPktCfg_Rsp] m_bUseZurTelnet: %d ", {},
                                            nullptr, RmtSecArg::kItem};

constexpr RmtSecLogs kRmtSecLogRtpSamePort = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetTRtpSamePortCfg_Ntf, "[OnTRtpSamePort_Rsp::Ev_MT_BLL_SetTRtpSamePortCfg_Ntf]  %d  ........\n"},
     {ev::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp, "[OnTRtpSamePort_Rsp::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp]  %d  ........\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogConfOccupy = {"[CMtRmtDataShare::OnSetConfOccupy_Ntf] ... \n", nullptr, {}, nullptr,
                                             RmtSecArg::kNone};
constexpr RmtSecLogs kRmtSecLogIsUseIpc = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf, "[OnIsUseIpcCfg_Rsp::Ev_MT_BLL_SetIsUseIpcCfg_Ntf]  %d  ........\n"},
     {ev::Ev_MT_BLL_GetIsUseIpcCfg_Rsp, "[OnIsUseIpcCfg_Rsp::Ev_MT_BLL_GetIsUseIpcCfg_Rsp]  %d  ........\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogVidDecType = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf,
      "[OnVidDecTypeModeCfg_Rsp::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf]  %d  ........\n"},
     {ev::Ev_MT_BLL_GetVidDecTypeModeCfg_Rsp,
      "[OnVidDecTypeModeCfg_Rsp::Ev_MT_BLL_GetVidDecTypeModeCfg_Rsp]  %d  ........\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogCamExchange = {
    "[CMtRmtDataShare::OnGetCameraContrlExchangeCfg_Rsp] ..............\n", nullptr,
    {{ev::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf] m_bDirection = %d\n"},
     {ev::Ev_MT_BLL_HD_GetCameraContrlExchangeCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_HD_GetCameraContrlExchangeCfg_Rsp] m_bDirection = %d\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogHeadStand = {
    "[CMtRmtDataShare::OnGetCameraHeadStandCfg_Rsp] ..............\n", nullptr,
    {{ev::Ev_MT_BLL_HD_SetCameraHeadStandCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_HD_SetCameraHeadStandCfg_Ntf] m_bHeadStand = %d\n"},
     {ev::Ev_MT_BLL_HD_GetCameraHeadStandCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_HD_GetCameraHeadStandCfg_Rsp] m_bHeadStand = %d\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogShowInOut = {
    "[CMtRmtDataShare::OnGetShowInOutConfCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetShowInOutConfCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_SetShowInOutConfCfg_Ntf] m_bShowInOutConf = %d\n"},
     {ev::Ev_MT_BLL_GetShowInOutConfCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_GetShowInOutConfCfg_Rsp] m_bShowInOutConf = %d\n"}},
    nullptr, RmtSecArg::kItem};
// The notification's line names "SetMtTimeCfg", as the terminal's tools expect it.
constexpr RmtSecLogs kRmtSecLogShowMtTime = {
    "[CMtRmtDataShare::OnGetShowMtTimeCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, "[CMtRmtDataShare::Ev_MT_BLL_SetMtTimeCfg_Ntf] m_bShowMtTime = %d\n"},
     {ev::Ev_MT_BLL_GetShowMtTimeCfg_Rsp, "[CMtRmtDataShare::Ev_MT_BLL_GetShowMtTimeCfg_Rsp] m_bShowMtTime = %d\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogHomeButton = {
    "[CMtRmtDataShare::OnGetShowHomeButtonCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetShowHomeButtonCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_SetHomeButtonCfg_Ntf] m_bShowHomeButton = %d\n"},
     {ev::Ev_MT_BLL_GetShowHomeButtonCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_GetShowHomeButtonCfg_Rsp] m_bShowHomeButton = %d\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogAssVidInVmp = {
    "[CMtRmtDataShare::OnGetShowAssVidInVmpCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf,
      "[CMtRmtDataShare::Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf] m_bShowAssVid = %d\n"},
     {ev::Ev_MT_BLL_GetShowAssVidInVmpCfg_Rsp,
      "[CMtRmtDataShare::Ev_MT_BLL_GetShowAssVidInVmpCfg_Rsp] m_bShowAssVid = %d\n"}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogPeluOrder = {
    "[CMtRmtDataShare::OnGetPELUCtrlOsdFuncCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, "[CMtRmtDataShare::Ev_MT_BLL_SetPELUCtrlOsdFuncCfg_Ntf] ptCfg: %s "},
     {ev::Ev_MT_BLL_GetOVRACtrlOsdFuncCfg_Rsp, "[CMtRmtDataShare::Ev_MT_BLL_GetPELUCtrlOsdFuncCfg_Rsp] ptCfg: %s "}},
    nullptr, RmtSecArg::kRecord};
constexpr RmtSecLogs kRmtSecLogVidEncQc = {
    "[CMtRmtDataShare::OnGetVidEncQcModeCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_SetVidEncQcModeCfg_Ntf, "[CMtRmtDataShare::Ev_MT_BLL_SetVidEncQcModeCfg_Ntf] m_emVidQcMode: %d "},
     {ev::Ev_MT_BLL_GetVidEncQcModeCfg_Rsp, "[CMtRmtDataShare::Ev_MT_BLL_GetVidEncQcModeCfg_Rsp] m_emVidQcMode: %d "}},
    nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogStreamStatus = {
    "[CMtRmtDataShare::OnGetMtStreamStatusRt_Rsp] ...",
    "[CMtRmtDataShare::OnGetMtStreamStatusRt_Rsp] m_dwIdleAssStreamStatus: %d ", {}, nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogVgaOut = {
    "[CMtRmtDataShare::OnGetVGAImgOutAdjustCfg_Rsp] ...\n", nullptr,
    {{ev::Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf, "[CMtRmtDataShare::AdjustCfg_Ntf] nVga1=%d, nVga2=%d "},
     {ev::Ev_MT_BLL_HD_GetVGAImageOutAdjustCfg_Rsp, "[CMtRmtDataShare::AdjustCfg_Rsp] nVga1=%d, nVga2=%d "}},
    nullptr, RmtSecArg::kTwo};
constexpr RmtSecLogs kRmtSecLogVidStd = {"[CMtRmtDataShare::OnGetCameraVidStdCfg_Rsp] ...\n",
                                         "[CMtRmtDataShare::OnGetCameraVidStdCfg_Rsp] emVidType: %d, achVidName: %s ",
                                         {}, nullptr, RmtSecArg::kVidStd};
constexpr RmtSecLogs kRmtSecLogIsPelu = {"[CMtRmtDataShare::OnGetIsPELUTerlRt_Rsp] ...\n",
                                         "[CMtRmtDataShare::OnGetIsPELUTerlRt_Rsp] m_bIsPeluTer=%d ", {}, nullptr,
                                         RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogLastPos = {"[CMtRmtDataShare::OnGetCameraLastPosCfg_Rsp] ...\n",
                                          "[CMtRmtDataShare::OnGetCameraLastPosCfg_Rsp] nType: %d, Pos: (%d,%d) ",
                                          {}, nullptr, RmtSecArg::kLastPos};
constexpr RmtSecLogs kRmtSecLogLostPkt = {"[CMtRmtDataShare::OnGetShowLostPktCfg_Rsp] ...\n",
                                          "[CMtRmtDataShare::OnGetShowLostPktCfg_Rsp] m_bShowLostPkt: %d ", {},
                                          nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogShortCut = {"[CMtRmtDataShare::OnGetShortCutKeyCfg_Rsp] ... ", nullptr, {},
                                           "[CMtRmtDataShare::OnGetShortCutKeyCfg_Rsp] ptMtShortCutKeyList = %s ",
                                           RmtSecArg::kRecord};
constexpr RmtSecLogs kRmtSecLogSdiList = {"[CMtRmtDataShare::OnGetSdiListCfg_Rsp] ... ", nullptr, {},
                                          "[CMtRmtDataShare::OnGetSdiListCfg_Rsp] ptSdiList = %s ",
                                          RmtSecArg::kRecord};
constexpr RmtSecLogs kRmtSecLogDigZoom = {"[CMtRmtDataShare::OnGetCameraEnableDigZoomCfg_Rsp] ... ",
                                          "[CMtRmtDataShare::OnGetCameraEnableDigZoomCfg_Rsp] m_bEnableDigZoom: %d ",
                                          {}, nullptr, RmtSecArg::kItem};
constexpr RmtSecLogs kRmtSecLogAiWakeup = {
    nullptr, nullptr,
    {{ev::Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf, "[Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf]  %d  ........\n"},
     {ev::Ev_MT_BLL_GetAiWakeupOrSleepMtCfg_Rsp, "[Ev_MT_BLL_GetAiWakeupOrSleepMtCfg_Rsp]  %d  ........\n"}},
    nullptr, RmtSecArg::kItem};

// ---- the flow -------------------------------------------------------------------

int32_t RmtSecWord(const void* item, size_t index) {
  int32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(item) + 4 * index, 4);
  return v;
}

// One line with what logs.arg says. The item is read on the API task, its
// only writer, after the store.
void RmtSecLine(const char* text, const RmtSecLogs& logs, const std::string& describedBody, const void* item,
                uint32_t len) {
  if (text == nullptr) return;
  switch (logs.arg) {
    case RmtSecArg::kNone:
      MT_LOG_INFO(kRmtSecMdl, "%s", text);
      break;
    case RmtSecArg::kItem:
      MT_LOG_INFO(kRmtSecMdl, text, len == 1 ? int(*static_cast<const uint8_t*>(item)) : int(RmtSecWord(item, 0)));
      break;
    case RmtSecArg::kRecord:
      MT_LOG_INFO(kRmtSecMdl, text, describedBody.c_str());
      break;
    case RmtSecArg::kTwo:
      MT_LOG_INFO(kRmtSecMdl, text, int(RmtSecWord(item, 0)), int(RmtSecWord(item, 1)));
      break;
    case RmtSecArg::kVidStd: {
      const auto* vidStd = static_cast<const TMtCameraVidStd_Api*>(item);
      MT_LOG_INFO(kRmtSecMdl, text, int(vidStd->dwCameraVidStd), vidStd->achVidStdName);
      break;
    }
    case RmtSecArg::kLastPos: {
      const auto* pos = static_cast<const TMtCameraLastPos_Api*>(item);
      MT_LOG_INFO(kRmtSecMdl, text, int(pos->nType), int(pos->nPosX), int(pos->nPosY));
      break;
    }
  }
}

// The handler pattern with the handler's log lines: entry line; body 0 of
// type Rec (another type counts as none: 0, nothing changed); store(body)
// under the cache lock; value line; the event of the message's name (none:
// 1, nothing posted); the name's line; the post of `len` bytes at `item`;
// closing line. describe(body) gives the record's text for the lines that
// print it.
// `then(body)`, when given, runs after the store, outside the lock and before
// any line or post.
template <class Rec, class Store, class Describe, class Then = void (*)(const Rec&)>
uint32_t RmtSecFlow(const CMtRmtDataShare& share, const TRmtCacheRow& row, CMtMsg* msg, const RmtSecLogs& logs,
                    const void* item, uint32_t len, Store store, Describe describe, Then then = nullptr) {
  if (logs.entry != nullptr) MT_LOG_INFO(kRmtSecMdl, "%s", logs.entry);
  const Rec* body = msg != nullptr ? msg->GetBody<Rec>(0) : nullptr;
  if (body == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(share.ObjectLock());
    store(*body);
  }
  if constexpr (std::is_pointer_v<Then>) {
    if (then != nullptr) then(*body);
  } else {
    then(*body);
  }
  const std::string described = logs.arg == RmtSecArg::kRecord ? describe(*body) : std::string();
  RmtSecLine(logs.value, logs, described, item, len);
  uint32_t event = 0;
  uint32_t ret = 1;
  if (RmtEventOf(row, *msg, &event)) {
    for (const RmtSecNameLine& line : logs.perName) {
      if (line.name != nullptr && msg->GetMsgId() == line.name) RmtSecLine(line.text, logs, described, item, len);
    }
    ret = share.PostMsgToObserver(event, item, nullptr, len, 0);
  }
  RmtSecLine(logs.closing, logs, described, item, len);
  return ret;
}

std::string RmtSecDescribe(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// A scalar item from the `value` of a one-value record.
template <class Rec>
uint32_t RmtSecScalarFlow(const CMtRmtDataShare& share, const TRmtCacheRow& row, CMtMsg* msg, const RmtSecLogs& logs,
                          RmtSecScalar kind, void* item) {
  const uint32_t len = kind == RmtSecScalar::kU8 ? 1 : 4;
  return RmtSecFlow<Rec>(
      share, row, msg, logs, item, len,
      [kind, item](const Rec& rec) {
        switch (kind) {
          case RmtSecScalar::kB32: {
            const BOOL32 v = rec.value() ? 1 : 0;
            std::memcpy(item, &v, 4);
            break;
          }
          case RmtSecScalar::kU32:
          case RmtSecScalar::kS32: {
            const uint32_t w = static_cast<uint32_t>(rec.value());
            std::memcpy(item, &w, 4);
            break;
          }
          case RmtSecScalar::kU8:
            *static_cast<uint8_t*>(item) = static_cast<uint8_t>(static_cast<uint32_t>(rec.value()) & 0xFFu);
            break;
        }
      },
      RmtSecDescribe);
}

uint32_t RmtSecBool(const CMtRmtDataShare& share, ERmtCacheRow row, CMtMsg* msg, const RmtSecLogs& logs,
                    BOOL32* item) {
  return RmtSecScalarFlow<mt::TBOOL32>(share, kRmtCacheRows[row], msg, logs, RmtSecScalar::kB32, item);
}

// A struct item filled by its converter, over the item (members it does not
// write keep their contents).
template <class Rec, class Api>
uint32_t RmtSecConvFlow(const CMtRmtDataShare& share, ERmtCacheRow row, CMtMsg* msg, const RmtSecLogs& logs,
                        int (*conv)(const Rec*, Api*), Api* item) {
  return RmtSecFlow<Rec>(
      share, kRmtCacheRows[row], msg, logs, item, uint32_t(sizeof(Api)),
      [conv, item](const Rec& rec) { (void)conv(&rec, item); }, RmtSecDescribe);
}

uint32_t RmtSecForceStack(const CMtRmtDataShare& share, ERmtCacheRow row, CMtMsg* msg,
                          TMtForceSetH323Stack_Api* item) {
  return RmtSecFlow<mt::TMtForceSetH323Stack>(
      share, kRmtCacheRows[row], msg, {}, item, uint32_t(sizeof *item),
      [item](const mt::TMtForceSetH323Stack& rec) {
        item->bEnable = rec.enable() ? 1 : 0;
        item->bBstand = rec.bstand() ? 1 : 0;
      },
      RmtSecDescribe);
}

// The telnet and FTP account: one Base64 text of the terminal into at most
// 32 decoded bytes and a zero. Text after the first "=" is not decoded;
// characters outside the alphabet are skipped; the decoded text ends at its
// first zero byte. Every buffer is wiped.
void RmtSecDecodeAccountText(const std::string& in, char* member, size_t width, std::string* encoded,
                             std::string* decodedOut) {
  char text[1025] = {};
  uint8_t decoded[1025] = {};
  std::memcpy(text, in.data(), std::min<size_t>(in.size(), 1024));
  if (char* eq = std::strchr(text, '=')) *eq = '\0';
  const uint32_t got = mtBase64Decode(text, uint32_t(std::strlen(text)), decoded);
  const size_t length = strnlen(reinterpret_cast<const char*>(decoded), std::min<uint32_t>(got, 1024));
  const size_t cut = std::min(length, width - 1);
  if (cut == 0) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0lx,dwDstSize:%d,pSrc:%0lx,dwSrcSize:%d)(%s:(%d))!\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(member)), int(width),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(decoded)), 0, __FILE_NAME__, __LINE__);
  } else {
    std::memcpy(member, decoded, cut);
  }
  member[width - 1] = '\0';
  if (encoded != nullptr) encoded->assign(text);
  if (decodedOut != nullptr) decodedOut->assign(reinterpret_cast<const char*>(decoded), length);
  mtWipeBytes(text, sizeof text);
  mtWipeBytes(decoded, sizeof decoded);
}

}  // namespace

// ---- security, login and access settings ------------------------------------

// Two Base64 texts: body 0 the user name, body 1 the password. The password
// is never logged, in either form.
uint32_t CMtRmtDataShare::OnSetTelnetFtpUserInfoCfg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* user = msg != nullptr ? msg->GetBody<mt::TBytes>(0) : nullptr;
  const auto* pwd = msg != nullptr ? msg->GetBody<mt::TBytes>(1) : nullptr;
  if (user == nullptr || pwd == nullptr) return 0;
  MT_LOG_INFO(kRmtSecMdl, "[CMtRmtDataShare::OnSetTelnetFtpUserInfoCfg_Ntf] user name record: %s",
              RmtSecDescribe(*user).c_str());
  TMTFtpTelnetAccountInfo_Api* item = &m_ptCache->emMt_Cfg_TelnetFtpUserInfo;
  std::string encodedUser;
  std::string decodedUser;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(item, 0, sizeof *item);
    RmtSecDecodeAccountText(user->value(), item->achUsername, sizeof item->achUsername, &encodedUser, &decodedUser);
    RmtSecDecodeAccountText(pwd->value(), item->achPassword, sizeof item->achPassword, nullptr, nullptr);
  }
  MT_LOG_INFO(kRmtSecMdl, "[CMtRmtDataShare::OnSetTelnetFtpUserInfoCfg_Ntf] user name encoded: %s, decoded: %s",
              encodedUser.c_str(), decodedUser.c_str());
  MT_LOG_INFO(kRmtSecMdl, "[CMtRmtDataShare::OnSetTelnetFtpUserInfoCfg_Ntf] stored user name: %s", item->achUsername);
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp ? 1459u : 1458u;
  return PostMsgToObserver(event, item, nullptr, sizeof *item, 0);
}

uint32_t CMtRmtDataShare::OnEnableIpwType_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnEnableIpwType_Rsp, msg, kRmtSecLogIpw, &m_ptCache->emMt_Cfg_TEnableIpwType);
}

uint32_t CMtRmtDataShare::OnGetEnableStrongAut_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetEnableStrongAut_Rsp, msg, kRmtSecLogStrongAut,
                    &m_ptCache->emMt_Cfg_TEnableStrongAut);
}

uint32_t CMtRmtDataShare::OnGetUseTlsCertCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetUseTlsCertCfg_Rsp, msg, kRmtSecLogTlsCert, &m_ptCache->emMt_Cfg_UseTlsCert);
}

uint32_t CMtRmtDataShare::OnGetUseGMTlsCertCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetUseGMTlsCertCfg_Rsp, msg, kRmtSecLogGmTlsCert,
                    &m_ptCache->emMt_Cfg_UseGMTlsCert);
}

uint32_t CMtRmtDataShare::OnGetLoginStrategyCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecConvFlow<mt::TLoginStrategy, TLoginStrategy_Api>(*this, kRmtRow_OnGetLoginStrategyCfg_Rsp, msg,
                                                                kRmtSecLogLoginStrategy, &Pb2Api_TLoginStrategy,
                                                                &m_ptCache->emMt_Cfg_LoginStrategy);
}

// The low 8 bits of the value, posted as one byte.
uint32_t CMtRmtDataShare::OnGetHttpsCertTypeCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecScalarFlow<mt::TU32>(*this, kRmtCacheRows[kRmtRow_OnGetHttpsCertTypeCfg_Rsp], msg, kRmtSecLogHttpsCert,
                                    RmtSecScalar::kU8, &m_ptCache->emMt_Cfg_HttpsCertificateType);
}

// The record's text leaves the PIN code and the authentication string out.
uint32_t CMtRmtDataShare::OnGetQtSettingCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMtQtAddr_Api* item = &m_ptCache->emMt_Cfg_QtSetting;
  return RmtSecFlow<mt::TMtQtAddr>(
      *this, kRmtCacheRows[kRmtRow_OnGetQtSettingCfg_Rsp], msg, kRmtSecLogQtSetting, item, uint32_t(sizeof *item),
      [item](const mt::TMtQtAddr& rec) { (void)Pb2Api_GetQtSettingCfg(&rec, item); },
      [](const mt::TMtQtAddr& rec) {
        mt::TMtQtAddr shown(rec);
        shown.clear_pincode();
        shown.clear_authstring();
        return RmtSecDescribe(shown);
      });
}

// The result of starting the QT server is relayed and not kept.
uint32_t CMtRmtDataShare::OnQtCreateRes_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kRmtSecMdl, "%s", "[CMtCommon::OnQtCreateRes_Ntf] ...");
  const auto* body = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (body == nullptr) return 0;
  const BOOL32 result = body->value() ? 1 : 0;
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnQtCreateRes_Ntf], *msg, &result, sizeof result);
}

uint32_t CMtRmtDataShare::OnGetQtKeyUpdateModeCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecConvFlow<mt::TMtSecKeyUpdatePolicy, TMtSecKeyUpdatePolicy_Api>(
      *this, kRmtRow_OnGetQtKeyUpdateModeCfg_Rsp, msg, kRmtSecLogQtKeyUpdate, &Pb2Api_QtKeyUpdateModeCfg,
      &m_ptCache->emMt_Cfg_QtKeyUpdateMode);
}

uint32_t CMtRmtDataShare::OnGetUserLoginPwdTimeoutCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecScalarFlow<mt::TU32>(*this, kRmtCacheRows[kRmtRow_OnGetUserLoginPwdTimeoutCfg_Rsp], msg,
                                    kRmtSecLogPwdTimeout, RmtSecScalar::kU32,
                                    &m_ptCache->emMt_Cfg_UserLoginPwdTimeout);
}

uint32_t CMtRmtDataShare::OnGetEnableSecureCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetEnableSecureCfg_Rsp, msg, kRmtSecLogSecure, &m_ptCache->emMt_Cfg_EnableSecure);
}

// The telnet switch is cached and switches this process's debug shell on (1)
// or off (0) before the event goes up, for the notification and the answer
// alike; the shell's own results are not looked at (it listens on loopback
// only and asks for its login).
uint32_t CMtRmtDataShare::OnGetUseZurTelnetCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  BOOL32* item = &m_ptCache->emMt_Rt_EnableZurTelnet;
  return RmtSecFlow<mt::TBOOL32>(
      *this, kRmtCacheRows[kRmtRow_OnGetUseZurTelnetCfg_Rsp], msg, kRmtSecLogZurTelnet, item, 4,
      [item](const mt::TBOOL32& rec) { *item = rec.value() ? 1 : 0; }, RmtSecDescribe,
      [](const mt::TBOOL32& rec) { (void)(rec.value() ? ZurTelSvrStart() : ZurTelSvrStop()); });
}

// Copied out under the lock; the user name is logged after the lock is
// given back, the password never.
TMTFtpTelnetAccountInfo_Api CMtRmtDataShare::GetTelnetFtpUserInfoCfg() {
  TMTFtpTelnetAccountInfo_Api account;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    account = m_ptCache->emMt_Cfg_TelnetFtpUserInfo;
  }
  MT_LOG_INFO(kRmtSecMdl, "[CMtRmtDataShare::GetTelnetFtpUserInfoCfg] achUserName=%s", account.achUsername);
  return account;
}

// ---- call, video, camera and display settings --------------------------------

// The response's handler of the fast-call list; the notification's row
// writes the same item.
uint32_t CMtRmtDataShare::OnGetFastCallListCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecConvFlow<mt::TFastCallList, TFastCallList_Api>(*this, kRmtRow_OnGetFastCallListCfg_Rsp, msg, {},
                                                              &Pb2Api_TFastCallList,
                                                              &m_ptCache->emHD_Cfg_FastCallList);
}

// The notification's handler of the conference-name display; the
// response's row writes the same item.
uint32_t CMtRmtDataShare::OnSetShowConfNameCfg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnSetShowConfNameCfg_Ntf, msg, {}, &m_ptCache->emMt_Cfg_ShowConfName);
}

// The wireless microphones' matching states are relayed and not kept.
uint32_t CMtRmtDataShare::OnGetRfMatchStateListCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMTRfMatchStateList_Api states;
  std::memset(&states, 0, sizeof states);
  return RmtSecFlow<mt::TMTRfMatchStateList>(
      *this, kRmtCacheRows[kRmtRow_OnGetRfMatchStateListCfg_Rsp], msg, {}, &states, uint32_t(sizeof states),
      [&states](const mt::TMTRfMatchStateList& rec) { (void)Pb2Api_RfMatchStateListCfg(&rec, &states); },
      RmtSecDescribe);
}

// The forced H.323 stack: two handlers, one name each, writing one item
// (both flags as 0 or 1).
uint32_t CMtRmtDataShare::OnGetForceH323StackCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecForceStack(*this, kRmtRow_OnGetForceH323StackCfg_Rsp, msg, &m_ptCache->emMt_Cfg_TForceSet323Stack);
}

uint32_t CMtRmtDataShare::OnSetTForceSet323StackCfg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecForceStack(*this, kRmtRow_OnSetTForceSet323StackCfg_Ntf, msg, &m_ptCache->emMt_Cfg_TForceSet323Stack);
}

uint32_t CMtRmtDataShare::OnTRtpSamePort_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnTRtpSamePort_Rsp, msg, kRmtSecLogRtpSamePort, &m_ptCache->emMt_Cfg_TRtpSamePort);
}

uint32_t CMtRmtDataShare::OnSetConfOccupy_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnSetConfOccupy_Ntf, msg, kRmtSecLogConfOccupy, &m_ptCache->emMt_Cfg_ConfOccupy);
}

uint32_t CMtRmtDataShare::OnIsUseIpcCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnIsUseIpcCfg_Rsp, msg, kRmtSecLogIsUseIpc, &m_ptCache->emMt_Cfg_IsUseIpc);
}

// The mode reaches the item unchecked.
uint32_t CMtRmtDataShare::OnVidDecTypeModeCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecScalarFlow<mt::TU32>(*this, kRmtCacheRows[kRmtRow_OnVidDecTypeModeCfg_Rsp], msg, kRmtSecLogVidDecType,
                                    RmtSecScalar::kU32, &m_ptCache->emMt_Cfg_VidDecTypeMode);
}

uint32_t CMtRmtDataShare::OnGetCameraContrlExchangeCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetCameraContrlExchangeCfg_Rsp, msg, kRmtSecLogCamExchange,
                    &m_ptCache->emHD_Cfg_CameraContrlExchange);
}

uint32_t CMtRmtDataShare::OnGetCameraHeadStandCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetCameraHeadStandCfg_Rsp, msg, kRmtSecLogHeadStand,
                    &m_ptCache->emHD_CFG_CameraHeadStand);
}

uint32_t CMtRmtDataShare::OnGetShowInOutConfCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetShowInOutConfCfg_Rsp, msg, kRmtSecLogShowInOut,
                    &m_ptCache->emMt_Cfg_ShowInOutConf);
}

// Two signed values (bodies 0 and 1, each a TS32) relayed as one pair and
// not kept.
uint32_t CMtRmtDataShare::OnGetAssVideoPortStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kRmtSecMdl, "%s", "[CMtRmtDataShare::OnGetAssVideoPortStatusRsp] ....\n");
  const auto* first = msg != nullptr ? msg->GetBody<mt::TS32>(0) : nullptr;
  const auto* second = msg != nullptr ? msg->GetBody<mt::TS32>(1) : nullptr;
  if (first == nullptr || second == nullptr) return 0;
  const int32_t pair[2] = {first->value(), second->value()};
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnGetAssVideoPortStatusRsp], *msg, pair, sizeof pair);
}

uint32_t CMtRmtDataShare::OnGetShowMtTimeCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetShowMtTimeCfg_Rsp, msg, kRmtSecLogShowMtTime, &m_ptCache->emMt_Cfg_ShowMtTime);
}

uint32_t CMtRmtDataShare::OnGetShowHomeButtonCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetShowHomeButtonCfg_Rsp, msg, kRmtSecLogHomeButton,
                    &m_ptCache->emMt_Cfg_ShowHomeButton);
}

uint32_t CMtRmtDataShare::OnGetShowAssVidInVmpCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetShowAssVidInVmpCfg_Rsp, msg, kRmtSecLogAssVidInVmp,
                    &m_ptCache->emMt_Cfg_ShowAssVidInVmp);
}

// The count, clipped to 0..129 and to the bytes the record carries, and
// that many bytes of the order; the bytes after them keep what they held.
uint32_t CMtRmtDataShare::OnGetPELUCtrlOsdFuncCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMTOrder_Api* item = &m_ptCache->emMt_Cfg_OVRACtrlOsdFunc;
  return RmtSecFlow<mt::TMTOrder>(
      *this, kRmtCacheRows[kRmtRow_OnGetPELUCtrlOsdFuncCfg_Rsp], msg, kRmtSecLogPeluOrder, item,
      uint32_t(sizeof *item),
      [item](const mt::TMTOrder& rec) {
        const std::string& order = rec.order();
        const int64_t wanted = rec.count() < 0 ? 0 : rec.count();
        const size_t n = size_t(std::min<int64_t>({wanted, int64_t(sizeof item->abyOrder), int64_t(order.size())}));
        item->byCount = uint8_t(n);
        std::memcpy(item->abyOrder, order.data(), n);
      },
      RmtSecDescribe);
}

uint32_t CMtRmtDataShare::OnGetVidEncQcModeCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecScalarFlow<mt::TU32>(*this, kRmtCacheRows[kRmtRow_OnGetVidEncQcModeCfg_Rsp], msg, kRmtSecLogVidEncQc,
                                    RmtSecScalar::kU32, &m_ptCache->emMt_Cfg_VidEncQcMode);
}

uint32_t CMtRmtDataShare::OnGetMtStreamStatusRt_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecScalarFlow<mt::TS32>(*this, kRmtCacheRows[kRmtRow_OnGetMtStreamStatusRt_Rsp], msg,
                                    kRmtSecLogStreamStatus, RmtSecScalar::kS32, &m_ptCache->emHD_Rt_MtStreamStatus);
}

uint32_t CMtRmtDataShare::OnGetVGAImgOutAdjustCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMTVgaImageOutAdjustCfg_Api* item = &m_ptCache->emHD_Cfg_VGAImageOutAdjust;
  return RmtSecFlow<mt::TMTVgaImageOutAdjustCfg>(
      *this, kRmtCacheRows[kRmtRow_OnGetVGAImgOutAdjustCfg_Rsp], msg, kRmtSecLogVgaOut, item, uint32_t(sizeof *item),
      [item](const mt::TMTVgaImageOutAdjustCfg& rec) {
        item->nVga1ImageoutOffset = rec.vga1_imageout_offset();
        item->nVga2ImageoutOffset = rec.vga2_imageout_offset();
      },
      RmtSecDescribe);
}

// The standard unchecked; the name at most 128 bytes, zero-filled to its
// 129th byte. The three bytes after it are not written.
uint32_t CMtRmtDataShare::OnGetCameraVidStdCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMtCameraVidStd_Api* item = &m_ptCache->emHD_Cfg_CameraVidStd;
  return RmtSecFlow<mt::TMtCameraVidStd>(
      *this, kRmtCacheRows[kRmtRow_OnGetCameraVidStdCfg_Rsp], msg, kRmtSecLogVidStd, item, uint32_t(sizeof *item),
      [item](const mt::TMtCameraVidStd& rec) {
        constexpr size_t kName = 129;
        static_assert(sizeof item->achVidStdName >= kName);
        item->dwCameraVidStd = static_cast<uint32_t>(rec.camera_vid_std());
        const std::string& name = rec.vid_std_name();
        std::memset(item->achVidStdName, 0, kName);  // nothing of a longer name before it is left
        std::memcpy(item->achVidStdName, name.data(), std::min(name.size(), kName - 1));
      },
      RmtSecDescribe);
}

uint32_t CMtRmtDataShare::OnGetIsPELUTerlRt_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetIsPELUTerlRt_Rsp, msg, kRmtSecLogIsPelu, &m_ptCache->emMt_Rt_IsOVRATerl);
}

uint32_t CMtRmtDataShare::OnGetCameraLastPosCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMtCameraLastPos_Api* item = &m_ptCache->emHD_Cfg_CameraLastPosCfg;
  return RmtSecFlow<mt::TMtCameraLastPos>(
      *this, kRmtCacheRows[kRmtRow_OnGetCameraLastPosCfg_Rsp], msg, kRmtSecLogLastPos, item, uint32_t(sizeof *item),
      [item](const mt::TMtCameraLastPos& rec) {
        item->bBUse = rec.b_use() ? 1 : 0;
        item->nPosX = rec.pos_x();
        item->nPosY = rec.pos_y();
        item->nType = rec.type();
      },
      RmtSecDescribe);
}

uint32_t CMtRmtDataShare::OnGetShowLostPktCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetShowLostPktCfg_Rsp, msg, kRmtSecLogLostPkt, &m_ptCache->emMt_Cfg_ShowLostPkt);
}

uint32_t CMtRmtDataShare::OnGetShortCutKeyCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecConvFlow<mt::TMtShortCutKeyList, TMtShortCutKeyList_Api>(
      *this, kRmtRow_OnGetShortCutKeyCfg_Rsp, msg, kRmtSecLogShortCut, &Pb2Api_TMtShortCutKeyList,
      &m_ptCache->emMt_Cfg_ShortCutKey);
}

uint32_t CMtRmtDataShare::OnGetSdiListCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecConvFlow<mt::TSdiList, TSdiList_Api>(*this, kRmtRow_OnGetSdiListCfg_Rsp, msg, kRmtSecLogSdiList,
                                                    &Pb2Api_TSdiList, &m_ptCache->emHD_Cfg_SdiList);
}

uint32_t CMtRmtDataShare::OnGetCameraEnableDigZoomCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetCameraEnableDigZoomCfg_Rsp, msg, kRmtSecLogDigZoom,
                    &m_ptCache->emHD_Cfg_CameraEnableDigZoom);
}

uint32_t CMtRmtDataShare::OnGetAiWakeupOrSleepMtCfg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return RmtSecBool(*this, kRmtRow_OnGetAiWakeupOrSleepMtCfg_Rsp, msg, kRmtSecLogAiWakeup,
                    &m_ptCache->emMt_Cfg_AiWakeupOrSleepMt);
}

// The decoder type mode: the item of its handler (its data-store getter
// reads no key).
uint32_t CMtRmtDataShare::GetVidDecTypeModeCfg() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_ptCache->emMt_Cfg_VidDecTypeMode;
}
