// Module 4: the video-on-demand bridge. The rows (and with them the plain
// forwarding) are in mtservicevodroutes.cpp; here are the request route, the
// handlers that do more than forward (the play refused during a call, the
// upgrade download held and let go on, the VRS login state), and the stream
// receive commands turned into codec commands.
//
// A message from a peer that lacks a body a handler reads is dropped with a
// WARN line naming what was missing; nothing is posted for it.

#include "modules/mtservicevodhandler.h"

#include <initializer_list>

#include "conf/mtcall.h"
#include "conf/mtreg.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceupgradehandler.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

// The VRS login command's session line goes to the bus's log module.
constexpr char kVodMdlMtDispatch[] = "MDL_MTDISPATCH";

// A VOD play asked for during a call (video on demand: module 20).
constexpr uint32_t kVodErrPlayInConf = MtErrCode(20, 0, 18, 0);
static_assert(kVodErrPlayInConf == 200000018u);

// The RTP payload types of AAC (LC and LD): their streams carry the channel
// count and the sample rate.
constexpr uint32_t kVodPayloadAacLc = 102;
constexpr uint32_t kVodPayloadAacLd = 103;

CMtServiceUpgradeHandler* VodUpgradeModule() {
  return dynamic_cast<CMtServiceUpgradeHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleUpgrade));
}

CMtServiceAgentHandler* VodAgentModule() {
  return dynamic_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleAgent));
}

// The TBOOL32 flag at body `index`; 0 when there is none.
uint32_t VodFlagOf(const CMtMsg& msg, uint32_t index) {
  const auto* flag = msg.GetBody<mt::TBOOL32>(index);
  return flag != nullptr && flag->value() ? 1 : 0;
}

// A body a handler needs is missing or of another record type (the message
// named as it came).
void VodMissingBody(const char* method, const char* name, uint32_t index, const char* type) {
  MT_LOG_WARN(kMdlMtService, "[CMtServiceVodHandler::%s] %s without its %s (body %u): dropped\n", method, name, type,
              index);
}

mt::TBOOL32 VodBool(bool value) {
  mt::TBOOL32 b;
  b.set_value(value);
  return b;
}

mt::TS32 VodS32(uint32_t value) {
  mt::TS32 s;
  s.set_value(static_cast<int32_t>(value));
  return s;
}

// The bodies of a stream receive command: the VOD id, the stream and, for a
// start, the four receive addresses.
struct TVodStreamCmd {
  const mt::TU32* vodId = nullptr;
  const mt::TStreamInfo* stream = nullptr;
  const mt::TNetAddr* addr[4] = {};
};

// Reads the command's bodies; false (logged) when one is missing.
bool VodReadStreamCmd(const CMtMsg& msg, const char* method, bool withAddrs, TVodStreamCmd& cmd) {
  cmd.vodId = msg.GetBody<mt::TU32>(0);
  if (cmd.vodId == nullptr) {
    VodMissingBody(method, msg.GetMsgId().c_str(), 0, "TU32");
    return false;
  }
  cmd.stream = msg.GetBody<mt::TStreamInfo>(1);
  if (cmd.stream == nullptr) {
    VodMissingBody(method, msg.GetMsgId().c_str(), 1, "TStreamInfo");
    return false;
  }
  if (!withAddrs) return true;
  for (uint32_t i = 0; i < 4; ++i) {
    cmd.addr[i] = msg.GetBody<mt::TNetAddr>(2 + i);
    if (cmd.addr[i] == nullptr) {
      VodMissingBody(method, msg.GetMsgId().c_str(), 2 + i, "TNetAddr");
      return false;
    }
  }
  return true;
}

const char* VodChanTypeName(uint32_t type) { return MtEnumName(mt::EmMtChanType_descriptor(), type); }
const char* VodIndexName(uint32_t index) { return MtEnumName(mt::EmCodecComponentIndex_descriptor(), index); }

// The codec a stream is decoded by: its component (by the stream type) and
// its index, the first two bodies of every codec command.
struct TVodCodec {
  uint32_t component = 0;
  uint32_t index = 0;
};

TVodCodec VodCodecOf(const mt::TStreamInfo& stream) {
  return TVodCodec{MtMapCodecIndex8(stream.stream_type()), static_cast<uint32_t>(stream.bit_stream_index())};
}

// The stream's line after the bodies were read.
void VodLogStream(const char* method, const TVodStreamCmd& cmd) {
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceVodHandler::%s]emStreamType is %s,emBitStreamIndex is %s,vodid:%d, StreamId is %d", method,
              VodChanTypeName(cmd.stream->stream_type()), VodIndexName(cmd.stream->bit_stream_index()),
              static_cast<int>(cmd.vodId->value()), static_cast<int>(cmd.stream->stream_id()));
}

// A new codec command for the media side: the codec's component and index,
// then the bodies; to the subscribers of its name.
void VodPostCodec(const char* name, const TVodCodec& codec,
                  std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg cmd;
  cmd.SetMsgId(name);
  cmd.AddBody(VodS32(codec.component));
  cmd.AddBody(VodS32(codec.index));
  for (const google::protobuf::Message* body : bodies) cmd.AddBody(*body);
  (void)CMtServiceAbstractHandler::PostTo(cmd, emRouteNotify);  // a failure is logged
}

// The stream types that are started and stopped: what the terminal receives.
bool VodIsReceiveStream(uint32_t type) {
  return type == mt::emChanRecvAudio || type == mt::emChanRecvVideo || type == mt::emChanRecvAssVideo;
}

}  // namespace

void CMtServiceVodHandler::BuildMsgMap() {
  BindRows(Rows());
  // The stream receive commands post codec commands of their own.
  (void)RegMsgHandler(ev::Ev_MT_VODStreamStartRecieve_Cmd, &CMtServiceVodHandler::OnVODStreamStartRecieveCmd);
  (void)RegMsgHandler(ev::Ev_MT_VODSwitchStream_Cmd, &CMtServiceVodHandler::OnVODSwitchStream_Cmd);
  (void)RegMsgHandler(ev::Ev_MT_VODStreamStopRecieve_Cmd, &CMtServiceVodHandler::OnVODStreamStopRecieveCmd);
}

// ---------------------------------------------------------------- requests

uint32_t CMtServiceVodHandler::OnVodRequest(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  msg->PushReqPath();  // the asker's session (nothing when it is empty)
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceVodHandler::OnVrsLoginReq(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  msg->SetMsgId(row->outgoing);
  msg->PushReqPath();
  // The session only: the login record carries the VRS password.
  MT_LOG_INFO(kVodMdlMtDispatch, "CMtServiceVodHandler::OnVrsLoginReq strSession =%s \n", msg->GetSessionId().c_str());
  BridgePostRow(*row, *msg);
  return 1;
}

// ---------------------------------------------------------------- play and over

uint32_t CMtServiceVodHandler::OnVODPlayCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  // Held for every play asked for, also one refused below.
  if (CMtServiceUpgradeHandler* upgrade = VodUpgradeModule()) (void)upgrade->PausedDownloadForVOD();  // always 1

  mt::TMtCallLinkSate call;
  if (mtDscGetData("emMt_Rt_CallInfo", &call) != 0) call.Clear();  // unreadable: idle
  if (call.call_state() != mt::emCallIdle) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceVodHandler::OnVODPlayCmd]in conf and not to vod!");
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_VODPlay_Ntf);
    // The programme's URL, and the error code always as body 1: a command
    // without its URL gets an empty one in its place.
    if (const google::protobuf::Message* url = msg->GetBody(0)) {
      ntf.AddBody(*url);
    } else {
      ntf.AddBody(mt::TString());
    }
    mt::TU32 error;
    error.set_value(kVodErrPlayInConf);
    ntf.AddBody(error);
    (void)PostTo(ntf, emRouteNotify);  // a failure is logged
    // Not forwarded; no later module maps the name, so it ends here.
    return 0;
  }
  m_bVodPlayFlag = VodFlagOf(*msg, 1);
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceVodHandler::OnVODOverCmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || RowOf(msg->GetMsgId()) == nullptr) return 0;
  m_bVodOverFlag = VodFlagOf(*msg, 1);
  (void)Forward(*msg);
  return 1;
}

uint32_t CMtServiceVodHandler::OnVODPlayNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row == nullptr) return 0;
  LogRow(*row);
  const auto* result = msg->GetBody<mt::TU32>(1);
  if (result == nullptr) {
    VodMissingBody("OnVODPlayNtf", row->incoming, 1, "TU32");
    return 0;
  }
  if (result->value() != 0) {
    // A failed play: the download goes on unless a programme still plays.
    mt::TBOOL32 playing;
    if (mtDscGetData("emMt_Rt_VodPlaying", &playing) == 0 && !playing.value()) {
      if (CMtServiceUpgradeHandler* upgrade = VodUpgradeModule()) upgrade->ContinueUpgrade();
      MT_LOG_INFO(kMdlMtService, "[CMtServiceVodHandler::OnVODPlayNtf]... ContinueUpgrade \n");
    }
  }
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceVodHandler::OnVODOverNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  if (CMtServiceUpgradeHandler* upgrade = VodUpgradeModule()) upgrade->ContinueUpgrade();
  MT_LOG_INFO(kMdlMtService, "[CMtServiceVodHandler::OnVODOverNtf]... ContinueUpgrade \n");
  return 1;
}

// ---------------------------------------------------------------- VRS login state

uint32_t CMtServiceVodHandler::OnVrsLoginNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return msg != nullptr ? HandleVrsLoginState(*msg, 1) : 0;
}

uint32_t CMtServiceVodHandler::OnVrsLogoutNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return msg != nullptr ? HandleVrsLoginState(*msg, 0) : 0;
}

uint32_t CMtServiceVodHandler::HandleVrsLoginState(CMtMsg& msg, uint32_t login) {
  // Entry line, new name, posted to the subscribers.
  const TBridgeRow* row = Forward(msg);
  if (row == nullptr) return 0;
  const auto* result = msg.GetBody<mt::TU32>(0);
  if (result == nullptr) {
    VodMissingBody(login != 0 ? "OnVrsLoginNtf" : "OnVrsLogoutNtf", row->incoming, 0, "TU32");
    return 0;
  }
  const bool ok = result->value() == 0;
  mt::EmServerState state;
  if (login != 0) {
    state = ok ? mt::emLogin_Succ : mt::emLogin_Err;
  } else {
    state = ok ? mt::emIdle : mt::emLogin_Succ;  // a failed logout leaves the login standing
  }
  PostSvrStateNtf(mt::emVOD, state);
  ReportVodSvrState(false);
  return 1;
}

void CMtServiceVodHandler::ReportVodSvrState(bool connected) {
  mt::TMtVODSvrCfg vod;
  if (mtDscGetData("emMt_Cfg_VOD", &vod) != 0) vod.Clear();  // unreadable: the address 0.0.0.0
  mt::TServerInfos infos;
  mt::TServerInfo* info = infos.add_svr_infos();
  info->set_svr_type(mt::emVOD);
  info->set_svr_ip(mtIpToText(vod.ip()));  // the bytes in memory order
  info->set_is_svr_con(connected);
  if (CMtServiceAgentHandler* agent = VodAgentModule()) (void)agent->OnReportConSrvsCmd(infos);  // a failure is logged
}

// ---------------------------------------------------------------- stream receive

uint32_t CMtServiceVodHandler::OnVODStreamStartRecieveCmd(CMtMsg* msg, uint32_t, uint32_t) {
  constexpr char kMethod[] = "OnVODStreamStartRecieveCmd";
  MT_LOG_INFO(kMdlMtService, "[CMtServiceVodHandler::OnVODStreamStartRecieveCmd]...\n");
  TVodStreamCmd cmd;
  if (msg == nullptr || !VodReadStreamCmd(*msg, kMethod, true, cmd)) return 0;
  const mt::TStreamInfo& stream = *cmd.stream;
  const TVodCodec codec = VodCodecOf(stream);
  VodLogStream(kMethod, cmd);
  const uint32_t type = stream.stream_type();
  if (!VodIsReceiveStream(type)) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceVodHandler::OnVODStreamStartRecieveCmd]emStreamType is %s,not handle",
                VodChanTypeName(type));
    return 0;
  }

  if (type == mt::emChanRecvAudio) {
    CMtCall::PostCodeMsgBaseOnVodRecvConnect(1);
    mt::TAudEncDecParam dec;
    dec.set_aud_format(static_cast<mt::EmAudFormat>(MtPayloadToAudFormat(stream.media_type() & 0xFFu)));
    dec.set_g7221_rate(stream.band_width());
    if (stream.media_type() == kVodPayloadAacLc || stream.media_type() == kVodPayloadAacLd) {
      dec.set_aac_channel_num(stream.aac_channel_num());
      dec.set_aac_sample_rate(stream.aac_sample_rate());
    }
    VodPostCodec(ev::Ev_MT_CodecSetAudDecParam_Cmd, codec, {&dec});
    MT_LOG_INFO(kMdlMtService, "[CMtServiceVodHandler::OnVODStreamStartRecieveCmd]etAudDecParam %s",
                DescribeRecord(dec, {.single_line = true}).c_str());
  }

  mt::TRpDynamicPayload payloads;
  mt::TDynamicPayload* payload = payloads.add_payload_list();
  payload->set_mtkeyrmtactivept(stream.media_type());
  payload->set_mtkeyrealpt(stream.media_type());
  VodPostCodec(ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, codec, {&payloads});
  // The addresses as the component gave them.
  VodPostCodec(ev::Ev_MT_CodecSetChanRcvAddr_Cmd, codec, {cmd.addr[0], cmd.addr[1], cmd.addr[2], cmd.addr[3]});
  const mt::TBOOL32 nat = VodBool(true);
  const mt::TNetAddr none;
  VodPostCodec(ev::Ev_MT_CodecIsNatTraversal_Cmd, codec, {&nat, cmd.addr[0], &none, cmd.addr[2], &none});
  const mt::TBOOL32 playFlag = VodBool(m_bVodPlayFlag != 0);
  VodPostCodec(ev::Ev_MT_CodecVodStreamStart_Cmd, codec, {&playFlag});
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceVodHandler::OnVODStreamStartRecieveCmd]emStreamType is %s, Ev_MT_CodecVodStreamStart_Cmd",
              VodChanTypeName(type));
  return 1;
}

uint32_t CMtServiceVodHandler::OnVODSwitchStream_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  constexpr char kMethod[] = "OnVODSwitchStream_Cmd";
  MT_LOG_INFO(kMdlMtService, "[CMtServiceVodHandler::OnVODSwitchStream_Cmd]...\n");
  TVodStreamCmd cmd;
  if (msg == nullptr || !VodReadStreamCmd(*msg, kMethod, false, cmd)) return 0;
  const TVodCodec codec = VodCodecOf(*cmd.stream);
  VodLogStream(kMethod, cmd);
  // Whatever the stream type (the component may then be emCodecInvalid).
  VodPostCodec(ev::Ev_MT_CodecVodSwitchStream_Cmd, codec, {});
  return 1;
}

uint32_t CMtServiceVodHandler::OnVODStreamStopRecieveCmd(CMtMsg* msg, uint32_t, uint32_t) {
  constexpr char kMethod[] = "OnVODStreamStopRecieveCmd";
  MT_LOG_INFO(kMdlMtService, "[CMtServiceVodHandler::OnVODStreamStopRecieveCmd]...\n");
  TVodStreamCmd cmd;
  if (msg == nullptr || !VodReadStreamCmd(*msg, kMethod, false, cmd)) return 0;
  const TVodCodec codec = VodCodecOf(*cmd.stream);
  VodLogStream(kMethod, cmd);
  const uint32_t type = cmd.stream->stream_type();
  if (!VodIsReceiveStream(type)) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceVodHandler::OnVODStreamStopRecieveCmd]emStreamType is %s,not handle",
                VodChanTypeName(type));
    return 0;
  }
  if (type == mt::emChanRecvAudio) CMtCall::PostCodeMsgBaseOnVodRecvConnect(0);
  const mt::TBOOL32 overFlag = VodBool(m_bVodOverFlag != 0);
  VodPostCodec(ev::Ev_MT_CodecVodStreamStop_Cmd, codec, {&overFlag});
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceVodHandler::OnVODStreamStopRecieveCmd](codectype:%d,codecId:%d)stop successfully",
              static_cast<int>(codec.component), static_cast<int>(codec.index));
  return 1;
}
