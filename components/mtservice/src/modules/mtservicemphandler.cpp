// Module 5: the media-processing bridge. The rule rows forward through the
// shared bridge forwarding; the handlers here post new messages (the
// received one stays as it came) under their row's name, keep the switch
// states and the chosen video capture device in the data store, and report
// the switches to the device-management agent.
//
// A body the desktop side or the media side left out (or sent as another
// record) drops the message with a WARN line: it is the sender's fault, and
// nothing is posted half-filled.

#include "modules/mtservicemphandler.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "conf/mtcall.h"
#include "enum.pb.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structmp.pb.h"
#include "zur/os.h"

namespace {

// What a switch posts and stores, by kind (0 speaker quiet, 1 microphone
// mute), and the operation texts of its report (on, off).
struct TMpBridgeSwitch {
  const char* incoming;  // the desktop side's command (its row)
  const char* ntf;       // the new state to the desktop side
  const char* key;       // run-time key of the state
  const char* operateOn;
  const char* operateOff;
};
constexpr TMpBridgeSwitch kMpBridgeSwitches[] = {
    {ev::Ev_MT_BLL_CodecQuiet_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf, "emMt_Rt_IsQuite", "mute", "mute_cancel"},
    {ev::Ev_MT_BLL_CodecMute_Cmd, ev::Ev_MT_BLL_CodecMute_Ntf, "emMt_Rt_IsMute", "dumbness", "dumbness_cancel"},
};
constexpr uint32_t kMpBridgeQuiet = 0;
constexpr uint32_t kMpBridgeMute = 1;

constexpr char kMpBridgeVidCapDevKey[] = "emMt_Cfg_CurVidCapDev";

bool MpBridgeIsEncoder(int32_t component) {
  return component == mt::emVidMainEncoder || component == mt::emVidAssEncoder;
}
bool MpBridgeIsDecoder(int32_t component) {
  return component == mt::emVidMainDecoder || component == mt::emVidAssDecoder;
}

// Body `index` of msg; null, with a WARN line naming what is missing, when
// there is none.
const google::protobuf::Message* MpBridgeAnyBody(const CMtMsg& msg, uint32_t index, const char* method) {
  const google::protobuf::Message* body = msg.GetBody(index);
  if (body == nullptr) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceMpHandler::%s] %s without body %u: dropped\n", method,
                msg.GetMsgId().c_str(), index);
  }
  return body;
}

// Body `index` of msg as T; null, with a WARN line, when it is missing or
// another record.
template <class T>
const T* MpBridgeBody(const CMtMsg& msg, uint32_t index, const char* method) {
  if (MpBridgeAnyBody(msg, index, method) == nullptr) return nullptr;
  const T* body = msg.GetBody<T>(index);
  if (body == nullptr) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceMpHandler::%s] %s body %u is %s, not %s: dropped\n", method,
                msg.GetMsgId().c_str(), index, std::string(msg.GetBodyTypeName(index)).c_str(),
                T::descriptor()->full_name().c_str());
  }
  return body;
}

// A new message with copies of the first `count` bodies of msg (nothing
// else of it); false, logged, when msg has fewer.
bool MpBridgeCopyBodies(const CMtMsg& msg, uint32_t count, const char* method, CMtMsg& out) {
  for (uint32_t i = 0; i < count; ++i) {
    const google::protobuf::Message* body = MpBridgeAnyBody(msg, i, method);
    if (body == nullptr) return false;
    out.AddBody(*body);
  }
  return true;
}

// The local time as the agent's reports carry it: "2024/3/7:9:5:0".
std::string MpBridgeReportTime() {
  TZurLocalTime now{};
  (void)ZurGetLocalTime(&now);  // unread: zeros
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%d/%d/%d:%d:%d:%d", now.wYear, now.wMonth, now.wDay, now.wHour,
                              now.wMinute, now.wSecond);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

// A run-time record, at its defaults when it cannot be read.
template <class T>
T MpBridgeRead(const char* key) {
  T record;
  if (mtDscGetData(key, &record) != 0) record.Clear();
  return record;
}

void MpBridgeStore(const char* key, const google::protobuf::MessageLite& record, const char* method) {
  if (mtDscSetData(key, &record) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceMpHandler::%s] set %s failed\n", method, key);
  }
}

}  // namespace

const TBridgeRow* CMtServiceMpHandler::RowFor(const char* incoming) const {
  if (const TBridgeRow* row = RowOf(incoming)) return row;
  for (const TBridgeRow& row : Rows()) {
    if (std::string_view(row.incoming) == incoming) return &row;
  }
  return nullptr;
}

// ---- quiet and mute

uint32_t CMtServiceMpHandler::OnSwitch(uint32_t kind, const CMtMsg* msg) {
  const TMpBridgeSwitch& sw = kMpBridgeSwitches[kind];
  const TBridgeRow* row = RowFor(sw.incoming);
  if (row == nullptr) return 0;  // not a row of this module (cannot happen)
  LogRow(*row);
  if (msg == nullptr) return 1;
  const auto* state = MpBridgeBody<mt::TBOOL32>(*msg, 0, row->method);
  if (state == nullptr) return 1;

  CMtMsg out;
  out.AddBody(*state);
  BridgePostRow(*row, out);  // the media side: a failure is logged, the rest goes on
  out.Clear();
  out.SetMsgId(sw.ntf);
  out.AddBody(*state);
  (void)CMtServiceAbstractHandler::PostTo(out, emRouteNotify);  // every subscriber: no session id
  MpBridgeStore(sw.key, *state, row->method);
  CMtCall::SendStatusToPeerIfInCall();
  ReportAudOperateInfo(kind, state->value());
  return 1;
}

uint32_t CMtServiceMpHandler::OnQuietCmd(CMtMsg* msg, uint32_t, uint32_t) { return OnSwitch(kMpBridgeQuiet, msg); }

uint32_t CMtServiceMpHandler::OnMuteCmd(CMtMsg* msg, uint32_t, uint32_t) { return OnSwitch(kMpBridgeMute, msg); }

uint32_t CMtServiceMpHandler::OnAgentReportAudQuitestatusCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  const auto* state = MpBridgeBody<mt::TBOOL32>(*msg, 0, row->method);
  if (state != nullptr) ReportAudOperateInfo(kMpBridgeQuiet, state->value());
  return 1;
}

void CMtServiceMpHandler::ReportAudOperateInfo(uint32_t kind, bool on) {
  if (kind >= std::size(kMpBridgeSwitches)) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceMpHandler::ReportAudOperateInfo] kind %u is neither 0 nor 1: not reported\n",
                kind);
    return;
  }
  const TMpBridgeSwitch& sw = kMpBridgeSwitches[kind];
  const auto account = MpBridgeRead<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  const auto terminal = MpBridgeRead<mt::TTerminalInfo>("emMt_Rt_TerlInfo");
  mt::TMTAgentOperateInfo info;
  info.set_dev_id(account.niid());
  info.set_model(terminal.model());
  info.set_rpt_time(MpBridgeReportTime());
  info.set_operate(on ? sw.operateOn : sw.operateOff);
  CMtMsg out;
  out.SetMsgId(ev::Ev_MT_Agent_Report_OperateInfo_Ntf);
  out.AddBody(info);
  (void)PostMsgToDispatch(out, emRouteNotify, 0);  // a failure is logged
}

// ---- windows

uint32_t CMtServiceMpHandler::OnSetHWNDCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  const auto* component = MpBridgeBody<mt::TS32>(*msg, 0, row->method);
  const auto* index = component != nullptr ? MpBridgeBody<mt::TS32>(*msg, 1, row->method) : nullptr;
  const auto* hwnd = index != nullptr ? MpBridgeBody<mt::TU64>(*msg, 2, row->method) : nullptr;
  if (hwnd == nullptr) return 1;

  const char* name = nullptr;
  if (MpBridgeIsEncoder(component->value())) name = ev::Ev_MT_CodecSetPreviewHWND_Cmd;
  if (MpBridgeIsDecoder(component->value())) name = ev::Ev_MT_CodecSetPlayHWND_Cmd;
  if (name != nullptr) {
    CMtMsg out;
    out.SetMsgId(name);
    out.AddBody(*component);
    out.AddBody(*index);
    out.AddBody(*hwnd);
    (void)CMtServiceAbstractHandler::PostTo(out, row->mode);
  }
  // The handle goes on whole; the line shows its low 32 bits (an X11 window
  // id fits in them).
  MT_LOG_INFO(kMdlMtService, "[CMtServiceMpHandler::OnSetHWNDCmd] codectype=%d, codecid=%d, hwnd=%d",
              component->value(), index->value(), static_cast<int>(static_cast<uint32_t>(hwnd->value())));
  return 1;
}

uint32_t CMtServiceMpHandler::OnSetDecZoomCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  const mt::TS32* values[4] = {};
  for (uint32_t i = 0; i < std::size(values); ++i) {
    values[i] = MpBridgeBody<mt::TS32>(*msg, i, row->method);
    if (values[i] == nullptr) return 1;
  }
  CMtMsg out;
  for (const mt::TS32* value : values) out.AddBody(*value);
  BridgePostRow(*row, out);
  MT_LOG_INFO(kMdlMtService, "[CMtServiceMpHandler::OnSetDecZoomCmd] codectype=%d, codecid=%d, dwType=%d, ptPercent=%d",
              values[0]->value(), values[1]->value(), values[2]->value(), values[3]->value());
  return 1;
}

uint32_t CMtServiceMpHandler::OnClearWindowCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  // Without both bodies the message goes on to the later modules (none
  // maps it).
  const auto* component = msg->GetBody<mt::TS32>(0);
  const auto* index = msg->GetBody<mt::TS32>(1);
  if (component == nullptr || index == nullptr) return 0;
  if (MpBridgeIsDecoder(component->value())) {
    CMtMsg out;
    out.AddBody(*component);
    out.AddBody(*index);
    BridgePostRow(*row, out);
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceMpHandler::OnClearWindowCmd] codectype=%d, codecid=%d", component->value(),
              index->value());
  return 1;
}

// ---- devices

namespace {

// The row's entry line, then a new message under its outgoing name with
// the first `count` bodies of msg (logged and dropped when it has fewer).
uint32_t MpBridgePostCopy(const TBridgeRow* row, const CMtMsg& msg, uint32_t count) {
  if (row == nullptr) return 0;
  BridgeLogRow(*row, CMtServiceMpHandler::kClassName, CMtServiceMpHandler::kSourceFile);
  CMtMsg out;
  if (MpBridgeCopyBodies(msg, count, row->method, out)) BridgePostRow(*row, out);
  return 1;
}

}  // namespace

uint32_t CMtServiceMpHandler::OnDecOnlyKeyFrameCmd(CMtMsg* msg, uint32_t, uint32_t) {
  return msg != nullptr ? MpBridgePostCopy(RowOf(msg->GetMsgId()), *msg, 3) : 0;
}

uint32_t CMtServiceMpHandler::OnSetWaveInDevCmd(CMtMsg* msg, uint32_t, uint32_t) {
  return msg != nullptr ? MpBridgePostCopy(RowOf(msg->GetMsgId()), *msg, 1) : 0;
}

uint32_t CMtServiceMpHandler::OnGetDevCmd(CMtMsg* msg, uint32_t, uint32_t) {
  return msg != nullptr ? MpBridgePostCopy(RowOf(msg->GetMsgId()), *msg, 0) : 0;
}

uint32_t CMtServiceMpHandler::OnWaveInDevNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return msg != nullptr ? MpBridgePostCopy(RowOf(msg->GetMsgId()), *msg, 1) : 0;
}

uint32_t CMtServiceMpHandler::OnSetVidCapDevCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  const auto* device = msg->GetBody<mt::TDevInfo>(0);
  if (device == nullptr) return 0;  // the message stays as it came
  MpBridgeStore(kMpBridgeVidCapDevKey, *device, row->method);
  // The configuration service keeps the choice, then the media side takes it.
  msg->SetMsgId(ev::Ev_MT_SetCurVidCapDevCfg_Cmd);
  msg->SetSessionId("");
  (void)CMtServiceAbstractHandler::PostTo(*msg, emRouteNotify);
  BridgePostRow(*row, *msg);
  return 1;
}

// ---- camera parameters

uint32_t CMtServiceMpHandler::OnGetCameraParamReq(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  CMtMsg out;
  if (!MpBridgeCopyBodies(*msg, 1, row->method, out)) return 1;
  // The asking session becomes the last hop: the answer finds it by the path.
  out.SetReqPath(msg->GetReqPath());
  if (!msg->GetSessionId().empty()) out.PushReqPath(msg->GetSessionId());
  BridgePostRow(*row, out);
  return 1;
}

uint32_t CMtServiceMpHandler::OnGetCameraParamRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  CMtMsg out;
  if (!MpBridgeCopyBodies(*msg, 1, row->method, out)) return 1;
  // The path's last hop is the session that asked.
  out.SetReqPath(msg->GetReqPath());
  out.SetSessionId(out.PopReqPath());
  BridgePostRow(*row, out);
  return 1;
}

// ---- the video signal

uint32_t CMtServiceMpHandler::OnMtMpVideoSignal_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  CMtCall::SendStatusToPeerIfInCall();
  return 1;
}
