// The NMS's commands and the uploads it asks for: the first video output
// format, the address server's address and the network options applied
// through the bus and the data store and answered to the NMS; the log
// package and the packet capture driven between the terminal service and
// the adapter, which uploads.
//
// The adapter's records are copied into zeroed local records (at most their
// size) and their texts are read only up to the end of their fields.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "agent/agent_handler.h"
#include "agent/agt_util.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

// ---------------------------------------------------------------- helpers

// The answer of a configuration command.
TAgtCfgResult AgtCmdResult(std::string_view devId, std::string_view devType, bool applied) {
  TAgtCfgResult res;
  std::memset(&res, 0, sizeof res);
  AgtPutText(res.m_achDevId, devId);
  AgtPutText(res.m_achDevType, devType);
  res.m_bResult = applied ? 1 : 0;
  return res;
}

const char* AgtCmdBoolText(bool value) { return value ? "true" : "false"; }

// ---------------------------------------------------------------- address server

// The NMS may rewrite the address server's list (and so where the next
// platform login, with its user and password, goes) only when the terminal
// allows it: its commands come over a plain, unauthenticated link.
constexpr char kAgtCmdMaySetApsSetting[] = "MTSTACK_NMS_MAY_SET_APS";
constexpr char kAgtCmdApsListKey[] = "emMt_Cfg_APSList";

bool AgtCmdNmsMaySetAps() {
  const char* value = std::getenv(kAgtCmdMaySetApsSetting);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Points the list's current entry at the text: a dotted IPv4 address, else
// a domain.
void AgtCmdPointApsEntry(mt::TMtAPSSvr& entry, const std::string& text) {
  uint32_t netIp = 0;
  if (mtIsValidIpStr(text.c_str()) != 0 && mtStrToNetIp(text.c_str(), &netIp) == 0) {
    entry.set_aps_login_ip(netIp);
    entry.set_domain("");
    entry.set_is_ip_svr(true);
  } else {
    entry.set_aps_login_ip(0);
    entry.set_domain(text);
    entry.set_is_ip_svr(false);
  }
}

// ---------------------------------------------------------------- network options

// One network option of the NMS's command: its flag in the command, the key
// and the record's flag field, the set request (the desktop side's).
struct AgtCmdNetOption {
  const char* label;  // of the log line
  uint32_t TAgtNetworkCfg::*requested;
  const char* key;
  const google::protobuf::Descriptor* (*record)();
  const char* flag;
  const char* request;
};

// In the order they are applied.
constexpr AgtCmdNetOption kAgtCmdNetOptions[] = {
    {"fec", &TAgtNetworkCfg::m_bFec, "emMt_Cfg_FEC", &mt::TMTFecInfo::descriptor, "is_enable",
     ev::Ev_MT_BLL_SetFECCfg_Cmd},
    {"audio", &TAgtNetworkCfg::m_bAudioFirst, "emMt_Cfg_AudioPrecedence", &mt::TBOOL32::descriptor, "value",
     ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Cmd},
    {"bPktLossResend", &TAgtNetworkCfg::m_bPktLossResend, "emMt_Cfg_LostPktResend", &mt::TPrsParam::descriptor,
     "enable", ev::Ev_MT_BLL_SetLostPktResendCfg_Cmd},
    {"bDecodePayloadAuto", &TAgtNetworkCfg::m_bDecodePayloadAuto, "emMt_Cfg_LoadAdaptiveVideo",
     &mt::TBOOL32::descriptor, "value", ev::Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Cmd},
};

// ---------------------------------------------------------------- packet capture

struct AgtCmdNetCard {
  const char* name;
  uint32_t id;
};
constexpr AgtCmdNetCard kAgtCmdNetCards[] = {{"eth0", 4}, {"eth1", 5}};
constexpr uint32_t kAgtCmdOtherNetCard = 0;

// Results of a capture start or stop (Ev_MT_NetCaptureState_Ntf).
constexpr uint32_t kAgtCmdCapOk = 0;
constexpr uint32_t kAgtCmdCapOkToo = 6;
constexpr uint32_t kAgtCmdCapRefused = 7;
// The NMS's reason for a refused start.
constexpr uint32_t kAgtCmdCapRefusedReason = 6;

// The NMS's reason for a log package that could not be made.
constexpr uint32_t kAgtCmdPackErrorReason = 2;

}  // namespace

// ---------------------------------------------------------------- configuration commands

int CMtAgentMsgHandler::OnSetResOutputCfgCmd(CMessage* pcMsg) {
  if (pcMsg == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetResOutputCfgCmd] pcMsg is null");
    return 1;
  }
  m_tVideoFormatCfg = AgtContent<TAgtVideoFormatCfg>(pcMsg);
  const std::string text = AgtFieldText(m_tVideoFormatCfg.m_achCfg);

  // An unknown name leaves the mode as it was: the original output.
  constexpr uint32_t kUnknown = UINT32_MAX;
  uint32_t mode = kUnknown;
  (void)ConvertNameToResolution(text.c_str(), mode);
  const bool known = mode != kUnknown;
  if (!known) mode = mt::emVOM_HD_ORIGIN;
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnSetResOutputCfgCmd]achCfg[%s], mode[%s]", text.c_str(),
              AgtEnumName(mt::EmVideoOutPutMode_descriptor(), mode).c_str());

  mt::TMTVideoOutPortMode outMode = AgtRead<mt::TMTVideoOutPortMode>("emHD_Cfg_HDResOutput");
  outMode.set_first_priom_video_res(static_cast<mt::EmVideoOutPutMode>(mode));
  PostNamed(ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Cmd, outMode);

  (void)PostRecordToAgentAdp(
      EV_CONFIG_1ST_VIDEO_FORMAT_NTF,
      AgtCmdResult(AgtFieldView(m_tVideoFormatCfg.m_achDevId), AgtFieldView(m_tVideoFormatCfg.m_achDevType), known));
  return 1;
}

int CMtAgentMsgHandler::OnSetRegAddrCmd(CMessage* pcMsg) {
  if (pcMsg == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] pcMsg is null");
    return 1;
  }
  const auto cmd = AgtContent<TAgtRegAddrCfg>(pcMsg);
  const std::string text = AgtFieldText(cmd.m_achCfg);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] ip[%s]", text.c_str());
  // Every answer tells whether the address was stored (the adapter reads a
  // configuration result from it).
  const auto answer = [&](bool applied) {
    (void)PostRecordToAgentAdp(EV_CONFIG_REG_ADDR_NTF,
                               AgtCmdResult(AgtFieldView(cmd.m_achDevId), AgtFieldView(cmd.m_achDevType), applied));
  };

  if (text.empty()) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] empty address refused");
    answer(false);
    return 1;
  }
  if (!AgtCmdNmsMaySetAps()) {
    MT_LOG_WARN(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] %s is not 1: the address list stays",
                kAgtCmdMaySetApsSetting);
    answer(false);
    return 1;
  }

  mt::TMtAPSSvrList list = AgtRead<mt::TMtAPSSvrList>(kAgtCmdApsListKey);
  if (list.srv_addr_list_size() <= 0) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] dwAddrCnt <= 0");
    return 0;
  }
  if (list.cur_index() >= static_cast<uint32_t>(list.srv_addr_list_size())) {
    // No entry to point: the same as an empty list.
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] dwAddrCnt <= 0");
    return 0;
  }
  AgtCmdPointApsEntry(*list.mutable_srv_addr_list(static_cast<int>(list.cur_index())), text);
  if (mtDscSetData(kAgtCmdApsListKey, &list) != 0) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetRegAddrCmd] %s not stored", kAgtCmdApsListKey);
    answer(false);
    return 1;
  }
  PostNamed(ev::Ev_MT_SetAPSListCfg_Cmd, list);
  answer(true);
  return 1;
}

int CMtAgentMsgHandler::OnSetNetworkCmd(CMessage* pcMsg) {
  if (pcMsg == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetNetworkCmd] pcMsg is null");
    return 1;
  }
  const auto cmd = AgtContent<TAgtNetworkCfgCmd>(pcMsg);
  for (const AgtCmdNetOption& option : kAgtCmdNetOptions) {
    const google::protobuf::Descriptor* type = option.record();
    std::unique_ptr<google::protobuf::Message> rec(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    AgtReadInto(option.key, *rec);
    const google::protobuf::FieldDescriptor* flag = type->FindFieldByName(option.flag);
    if (flag == nullptr || flag->type() != google::protobuf::FieldDescriptor::TYPE_BOOL) {
      MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnSetNetworkCmd] %s has no flag %s", type->name().c_str(),
                   option.flag);
      continue;
    }
    const google::protobuf::Reflection* reflection = rec->GetReflection();
    const uint32_t requested = cmd.m_tNetworkCfg.*option.requested;
    const bool current = reflection->GetBool(*rec, flag);
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnSetNetworkCmd] %s[%d][%d]", option.label,
                static_cast<int>(requested), current ? 1 : 0);
    if ((requested != 0) == current) continue;
    reflection->SetBool(rec.get(), flag, requested != 0);
    PostNamed(option.request, *rec);
  }
  // Answered whether or not anything changed.
  (void)PostRecordToAgentAdp(EV_CONFIG_NETWORK_NTF,
                             AgtCmdResult(AgtFieldView(cmd.m_achDevId), AgtFieldView(cmd.m_achDevType), true));
  return 1;
}

// ---------------------------------------------------------------- log upload

int CMtAgentMsgHandler::OnGetLogReq(CMessage* /*pcMsg*/) {
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnGetLogReq]");
  // A new request: the package the service names next is the one to upload.
  std::memset(&m_tLogFileInfo, 0, sizeof m_tLogFileInfo);
  PostNamed(ev::Ev_MT_Agent_PackLog_Ntf);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnPackFileStateReq(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 0;
  const auto* state = pcMsg->GetBody<mt::TMTAgentPackFileState>(0);
  if (state == nullptr) return 0;
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnPackFileStateReq] emPackState[%d]",
              static_cast<int>(state->empackstate()));
  const bool packError = state->empackstate() == mt::emPackError;
  // The request goes back under the answer's name: the same bodies, route
  // list, session id and user data.
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_Agent_PackFileState_Rsp);
  rsp.SetSeqId(pcMsg->GetSeqId());
  rsp.SetUserData(pcMsg->GetUserData());
  for (uint32_t i = 0; i < pcMsg->GetBodyCount(); ++i) {
    if (const google::protobuf::Message* body = pcMsg->GetBody(i)) rsp.AddBody(*body);
  }
  ReplyToBus(*pcMsg, rsp);
  if (packError) (void)PostRecordToAgentAdp(EV_GETLOG_NACK, kAgtCmdPackErrorReason);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnSetPackLogInfoCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 1;
  const auto* name = pcMsg->GetBody<mt::TString>(0);
  const auto* dir = pcMsg->GetBody<mt::TString>(1);
  if (name == nullptr || dir == nullptr) return 0;
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnSetPackLogInfoCmd] file[%s], dir[%s]", name->value().c_str(),
              dir->value().c_str());
  std::memset(&m_tLogFileInfo, 0, sizeof m_tLogFileInfo);
  AgtPutText(m_tLogFileInfo.m_achFileName, name->value());
  AgtPutText(m_tLogFileInfo.m_achDir, dir->value());
  (void)PostRecordToAgentAdp(EV_GETLOG_FILE_ACK, m_tLogFileInfo);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnStartUploadLogReq(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 0;
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnStartUploadLogReq]");
  (void)PostToAgentAdp(EV_UPLOAD_LOG_CMD);
  ReplyU32(*pcMsg, ev::Ev_MT_Agent_StartUploadLog_Rsp, 0);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnExportAllLogFileRsp(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 0;
  const auto* result = pcMsg->GetBody<mt::TU32>(0);
  if (result == nullptr) return 0;
  if (result->value() != 0) {
    (void)PostRecordToAgentAdp(EV_GETLOG_NACK, result->value());
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnExportAllLogFileRsp] error [%d] ",
                 static_cast<int>(result->value()));
    return 1;
  }
  // The adapter takes the acknowledgement's content as the package to
  // upload: the one named for this request, or none yet.
  if (m_tLogFileInfo.m_achFileName[0] != '\0') {
    (void)PostRecordToAgentAdp(EV_GETLOG_ACK, m_tLogFileInfo);
  } else {
    (void)PostToAgentAdp(EV_GETLOG_ACK);
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnExportAllLogFileRsp] success");
  (void)PostToAgentAdp(EV_UPLOAD_LOG_CMD);
  return 1;
}

// ---------------------------------------------------------------- packet capture

int CMtAgentMsgHandler::OnPacketCaptureStartReq(CMessage* pcMsg) {
  if (pcMsg == nullptr) return 0;
  // The card's name as a text of the content's length plus its NUL.
  std::string card(pcMsg->length + 1u, '\0');
  (void)SAFE_MEMCPY(card.data(), card.size(), pcMsg->content, pcMsg->length);
  card.resize(strnlen(card.c_str(), card.size()));
  uint32_t cardId = kAgtCmdOtherNetCard;
  for (const AgtCmdNetCard& row : kAgtCmdNetCards) {
    if (card == row.name) cardId = row.id;
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnPacketCaptureStartReq]tNetCardID[%d]", static_cast<int>(cardId));
  m_bStartNetCap = 1;
  mt::TU32 id;
  id.set_value(cardId);
  PostNamed(ev::Ev_MT_GetStartNetCapture_Cmd, id);
  return 1;
}

int CMtAgentMsgHandler::OnPacketCaptureStopReq(CMessage* /*pcMsg*/) {
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnPacketCaptureStopReq]");
  PostNamed(ev::Ev_MT_StopNetCapture_Cmd);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnNetCaptureStateNtf(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 0;
  // No capture of ours: not taken, whatever the message holds.
  if (m_bStartNetCap == 0) {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnNetCaptureStateNtf] m_bStartNetCap false");
    return 0;
  }
  const auto* result = pcMsg->GetBody<mt::TU32>(0);
  if (result == nullptr) return 0;
  const uint32_t res = result->value();
  const bool running = AgtRead<mt::TBOOL32>("emHD_Rt_NetCaping").value();
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnNetCaptureStateNtf] dwRes[%d], emHD_Rt_NetCaping[%s]",
              static_cast<int>(res), AgtCmdBoolText(running));

  if (res == kAgtCmdCapOk || res == kAgtCmdCapOkToo) {
    if (running) {
      (void)PostToAgentAdp(EV_PACKETCAPTURE_START_ACK);
    } else {
      MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnNetCaptureStateNtf] Ev_MT_ExportNetCapture_Req");
      (void)PostToAgentAdp(EV_PACKETCAPTURE_STOP_ACK);
      m_bStartNetCap = 0;
      (void)PostToAgentAdp(EV_UPLOAD_PACKETCAPTURE_CMD);
    }
    return 1;
  }
  uint32_t reason = res;
  uint16_t refusal = running ? EV_PACKETCAPTURE_START_NACK : EV_PACKETCAPTURE_STOP_NACK;
  if (res == kAgtCmdCapRefused) {
    reason = kAgtCmdCapRefusedReason;
    refusal = EV_PACKETCAPTURE_START_NACK;
  }
  (void)PostRecordToAgentAdp(refusal, reason);
  m_bStartNetCap = 0;
  MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnNetCaptureStateNtf] error [%d] ", static_cast<int>(reason));
  return 1;
}

uint32_t CMtAgentMsgHandler::OnExportNetCaptureRsp(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg == nullptr) return 0;
  const auto* result = pcMsg->GetBody<mt::TU32>(0);
  if (result == nullptr) return 0;
  if (result->value() != 0) {
    (void)PostRecordToAgentAdp(EV_PACKETCAPTURE_STOP_NACK, result->value());
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnExportNetCaptureRsp] error [%d] ",
                 static_cast<int>(result->value()));
    return 1;
  }
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnExportNetCaptureRsp] success");
  (void)PostToAgentAdp(EV_UPLOAD_PACKETCAPTURE_CMD);
  return 1;
}
