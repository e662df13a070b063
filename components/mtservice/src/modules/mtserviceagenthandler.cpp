// Module 7: the agent module: its bus handlers that do more than forward
// (the codec statistics, the exception time, the pack-log confirmation, the
// capture-device changes, the WebRTC statistics, the capture answer, the
// servers the desktop side wants), and the reports other modules hand it
// for the network-management agent, with the NMS login and logout the login
// module asks for.

#include "modules/mtserviceagenthandler.h"

#include <initializer_list>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "modules/mtservicecfghandler.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtutils/mtutils.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"

namespace {

// Every read of the data store in this module: key into a fresh *record,
// which a failed read leaves empty. Whether it was read.
bool AgentReadOrEmpty(const char* key, google::protobuf::MessageLite* record) {
  return mtDscGetData(key, record) == 0;
}

// The stored IPv4 address (network order) of the record under key, read as
// T; a failed read gives the address 0.
template <class T>
uint32_t AgentStoredIp(const char* key) {
  T record;
  AgentReadOrEmpty(key, &record);
  return record.ip();
}

uint32_t AgentStoredApsIp(const char* key) {
  mt::TMtAPSSvrAddr record;
  AgentReadOrEmpty(key, &record);
  return record.aps_login_ip();
}

struct TAgentSrvAddrRow {
  uint32_t type;  // EmServerType
  const char* key;
  uint32_t (*read)(const char* key);
};

// Where each server type keeps its address; both H.323 types name the CSU.
// clang-format off
constexpr TAgentSrvAddrRow kAgentSrvAddrRows[] = {
    {mt::emAPS, "emMt_Rt_CurAPS", &AgentStoredApsIp},
    {mt::emXNU, "emMt_Rt_XNU", &AgentStoredIp<mt::TMtXMPPInfo>},
    {mt::emSUS, "emMt_Cfg_SUS", &AgentStoredIp<mt::TMtSUSAddr>},
    {mt::emNMS, "emMt_Cfg_NMS", &AgentStoredIp<mt::TMtNMSAddr>},
    {mt::emNTS, "emMt_Cfg_NTS", &AgentStoredIp<mt::TMtNTSAddr>},
    {mt::emSIP, "emMt_Cfg_SipSvr", &AgentStoredIp<mt::TMtSipSvrAddr>},
    {mt::emNonH323, "emMt_Cfg_CSU", &AgentStoredIp<mt::TMtCSUAddr>},
    {mt::emStdH323, "emMt_Cfg_CSU", &AgentStoredIp<mt::TMtCSUAddr>},
    {mt::emNTP, "emMt_Cfg_NTP", &AgentStoredIp<mt::TMtNTPAddr>},
    {mt::emVOD, "emMt_Cfg_VOD", &AgentStoredIp<mt::TMtVODSvrCfg>},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", &AgentStoredIp<mt::TMtMeetingSvrAddr>},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", &AgentStoredIp<mt::TMtPlatformApiAddr>},
    {mt::emVRS, "emMt_Cfg_VRS", &AgentStoredIp<mt::TMtVRSSvrCfg>},
    {mt::emDCS, "emMt_Cfg_DCS", &AgentStoredIp<mt::TMtDCSSvrAddr>},
};
// clang-format on

// The network settings in use as the agent takes them: three dotted texts.
void AgentFillNetInfo(const mt::TNetUsedInfo& net, mt::TNMSNetInfo* info) {
  info->set_ip(mtIpToText(net.ip()));
  info->set_dns(mtIpToText(net.dns()));
  info->set_gateway(mtIpToText(net.gateway_ip()));
}

// A new message for the agent with the bodies in order, posted in mode 2 (not
// to the protocol side). The post's result: 1 / 0 (a failure is logged there).
uint32_t AgentPost(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

// ---- the codec statistics

// The resolution id of a size; 0 when none matches.
uint32_t AgentResolution(uint32_t width, uint32_t height) {
  uint32_t res = 0;
  (void)MtGetResByWidthHeight(width, height, res);  // no match: res stays 0
  return res;
}

void AgentFillAudEnc(const mt::TAudEncStatistic& in, mt::TAgentAudEncStatistic* out) {
  out->set_index(in.aud_enc_id());
  out->set_bitrate(in.enc_bitrate());
  out->set_format(in.aud_enc_type());
  out->set_enc_start(in.audio_enc_start());
}

void AgentFillAudDec(const mt::TAudDecStatistic& in, mt::TAgentAudDecStatistic* out) {
  out->set_index(in.aud_dec_id());
  out->set_pkts_lose(in.lost_packs());
  out->set_pkts_loserate(in.physical_lost_pack_ratio());  // the physical loss, not the loss after repair
  out->set_bitrate(in.dec_bitrate());
  out->set_format(in.aud_dec_type());
  out->set_dec_start(in.audio_dec_start());
}

void AgentFillVidEnc(const mt::TVidEncStatistic& in, mt::TAgentVidEncStatistic* out) {
  out->set_index(in.vid_enc_id());
  out->set_video_resource_exist(in.video_resource_exist());
  out->set_framerate(in.frame_rate());
  out->set_bitrate(in.enc_bitrate());
  out->set_format(in.vid_enc_type());
  out->set_vid_width(in.vid_width());
  out->set_vid_height(in.vid_height());
  out->set_resolution(AgentResolution(in.vid_width(), in.vid_height()));
  out->set_enc_start(in.video_enc_start());
  out->set_hw_enc_status(in.hw_enc_status() == mt::emSupportedAndOpened);
}

void AgentFillVidDec(const mt::TVidDecStatistic& in, mt::TAgentVidDecStatistic* out) {
  out->set_index(in.vid_dec_id());
  out->set_framerate(in.frame_rate());
  out->set_pkts_lose(in.lost_packs());
  out->set_pkts_loserate(in.physical_lost_pack_ratio());
  out->set_bitrate(in.dec_bitrate());
  out->set_format(in.vid_dec_type());
  out->set_vid_width(in.vid_width());
  out->set_vid_height(in.vid_height());
  out->set_resolution(AgentResolution(in.vid_width(), in.vid_height()));
  out->set_dec_start(in.video_dec_start());
  out->set_hw_dec_status(in.hw_dec_status() == mt::emSupportedAndOpened);
}

// Whether a video statistic of `component` with this index goes into the
// list of channel type `expected`; *chanType and *state for the skip line.
// In an RTC call the channel table plays no part.
bool AgentTakeVideo(uint32_t component, uint32_t index, uint32_t expected, bool rtc, uint32_t* chanType,
                    uint32_t* state) {
  *chanType = MtMapCodecIndex10(component);
  *state = mt::emChanIdle;
  if (!rtc) {
    uint32_t format = 0;
    CMtServiceAgentHandler::GetChanDsState(*chanType, index, format, *state);
  }
  return *chanType == expected && (*state == mt::emChanConnected || rtc);
}

// Appends the taken statistics of one video list (its index getter, the
// list's channel type) to `into`; a statistic passed over gets skipLine.
template <class In, class Out, class Index>
void AgentTakeVideos(const google::protobuf::RepeatedPtrField<In>& list, Index (In::*index)() const,
                     uint32_t expected, const mt::TMtCallLinkSate& link, void (*fill)(const In&, Out*),
                     google::protobuf::RepeatedPtrField<Out>* into, const char* skipLine) {
  const bool rtc = link.conf_protocol() == mt::emrtc;
  for (const In& stat : list) {
    uint32_t chanType = 0;
    uint32_t state = 0;
    if (AgentTakeVideo(stat.type(), static_cast<uint32_t>((stat.*index)()), expected, rtc, &chanType, &state)) {
      fill(stat, into->Add());
    } else {
      MT_LOG_DEBUG(kMdlMtService, skipLine, static_cast<int>(chanType), static_cast<int>(state));
    }
  }
}

bool AgentIsAudioChan(uint32_t chanType) {
  return chanType == mt::emChanSendAudio || chanType == mt::emChanRecvAudio || chanType == mt::emChanSendAssAudio ||
         chanType == mt::emChanRecvAssAudio;
}

}  // namespace

// ---------------------------------------------------------------- bus handlers

const TBridgeRow* CMtServiceAgentHandler::EnterRow(const CMtMsg* msg) const {
  const TBridgeRow* row = msg != nullptr ? RowOf(msg->GetMsgId()) : nullptr;
  if (row != nullptr) LogRow(*row);
  return row;
}

uint32_t CMtServiceAgentHandler::OnShouldConSrvsCmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  // The post encoded its own copy: the bodies are still the message's.
  if (const auto* servers = msg->GetBody<mt::TServerTypes>(0)) {
    m_tShouldConSrvs.Clear();
    m_tShouldConSrvs.MergeFrom(*servers);
  }
  return 1;
}

uint32_t CMtServiceAgentHandler::OnAgentGetCodecStatisticReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  mt::TCodecStatistic stat;
  AgentReadOrEmpty("emMt_Rt_CodecStatistic", &stat);
  mt::TMtCallLinkSate link;
  AgentReadOrEmpty("emMt_Rt_CallInfo", &link);
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq]tCodecStatistic: %s",
               DescribeRecord(stat, {.single_line = true}).c_str());
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq]tLinkState: %s",
               DescribeRecord(link, {.single_line = true}).c_str());

  mt::TAgentCodecStatistic out;
  for (const mt::TAudEncStatistic& enc : stat.main_aud_enc_static()) AgentFillAudEnc(enc, out.add_audenc_statics());
  for (const mt::TAudDecStatistic& dec : stat.main_aud_dec_static()) AgentFillAudDec(dec, out.add_auddec_statics());
  GetEncCodecStatistic(out, stat, 0, link);
  GetEncCodecStatistic(out, stat, 1, link);
  GetDecCodecStatistic(out, stat, 0, link);
  GetDecCodecStatistic(out, stat, 1, link);

  const char* name = msg->GetMsgId() == ev::Ev_MT_Agent_CodecStatistic_Req ? ev::Ev_MT_Agent_CodecStatistic_Rsp
                                                                            : ev::Ev_MT_Agent_PfmCodecStatistic_Rsp;
  (void)PostAnswer(*msg, name, {&out});  // a failure is logged
  return 1;
}

void CMtServiceAgentHandler::GetEncCodecStatistic(mt::TAgentCodecStatistic& out, const mt::TCodecStatistic& stat,
                                                  uint32_t bAss, const mt::TMtCallLinkSate& link) {
  if (bAss != 0) {
    AgentTakeVideos(stat.ass_vid_enc_static(), &mt::TVidEncStatistic::vid_enc_id, mt::emChanSendAssVideo, link,
                    &AgentFillVidEnc, out.mutable_ass_videnc_statics(),
                    "[CMtServiceAgentHandler::GetEncCodecStatistic ass] emChanSendAssVideo (emchantype:%d "
                    "dwState:%d)not right chan state,should ass decode video chan \n");
  } else {
    AgentTakeVideos(stat.main_vid_enc_static(), &mt::TVidEncStatistic::vid_enc_id, mt::emChanSendVideo, link,
                    &AgentFillVidEnc, out.mutable_pri_videnc_statics(),
                    "[CMtServiceAgentHandler::GetEncCodecStatistic] emChanSendVideo (emchantype:%d dwState:%d)not "
                    "right chan state,should ass decode video chan \n");
  }
}

void CMtServiceAgentHandler::GetDecCodecStatistic(mt::TAgentCodecStatistic& out, const mt::TCodecStatistic& stat,
                                                  uint32_t bAss, const mt::TMtCallLinkSate& link) {
  if (bAss != 0) {
    AgentTakeVideos(stat.ass_vid_dec_static(), &mt::TVidDecStatistic::vid_dec_id, mt::emChanRecvAssVideo, link,
                    &AgentFillVidDec, out.mutable_ass_viddec_statics(),
                    "[CMtServiceAgentHandler::GetDecCodecStatistic ass] (emchantype:%d dwState:%d)not right chan "
                    "state,should ass decode video chan \n");
  } else {
    AgentTakeVideos(stat.main_vid_dec_static(), &mt::TVidDecStatistic::vid_dec_id, mt::emChanRecvVideo, link,
                    &AgentFillVidDec, out.mutable_pri_viddec_statics(),
                    "[CMtServiceAgentHandler::GetDecCodecStatistic] (emchantype:%d dwState:%d)not right chan "
                    "state,should ass decode video chan \n");
  }
}

void CMtServiceAgentHandler::GetChanDsState(uint32_t chanType, uint32_t index, uint32_t& format, uint32_t& state) {
  mt::TMutiChanDsInfo table;
  if (!AgentReadOrEmpty("emMt_Rt_ChanInfo", &table)) return;  // nothing known: as the caller gave
  for (const mt::TChanDsInfo& chan : table.chan_info()) {
    if (static_cast<uint32_t>(chan.chan_type()) != chanType) continue;
    if (static_cast<uint32_t>(chan.one_chan_info_size()) <= index) continue;  // too short: look further
    if (chanType <= mt::emChanRecvAssVideo) {
      const mt::TOneChanDSInfo& one = chan.one_chan_info(static_cast<int>(index));
      format = AgentIsAudioChan(chanType) ? static_cast<uint32_t>(one.aud_format())
                                          : static_cast<uint32_t>(one.vid_format());
      state = one.chan_state();
    }
    return;
  }
}

uint32_t CMtServiceAgentHandler::OnAgentReportExceptionTimeNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (EnterRow(msg) == nullptr) return 0;
  // Module 0 is the configuration module; without it the time is dropped.
  auto* cfg = dynamic_cast<CMtServiceCfgHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleCfg));
  if (cfg == nullptr) return 1;
  (void)cfg->OnSetNewExceptionTimeCfgCmd(msg, srcId, srcNode);  // stores and announces
  return 1;
}

uint32_t CMtServiceAgentHandler::OnAgentSetPackLogInfoCmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  mt::TU32 done;
  done.set_value(0);
  (void)AgentPost(ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf, {&done});  // a failure is logged
  return 1;
}

uint32_t CMtServiceAgentHandler::OnAgentCapDevChangeNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = EnterRow(msg);
  if (row == nullptr) return 0;
  // The list update of the row (audio or video), a new message without bodies.
  (void)AgentPost(row->outgoing, {});  // a failure is logged
  return 1;
}

uint32_t CMtServiceAgentHandler::OnWebRtcStatisNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* text = msg->GetBody<mt::TString>(0);
  const auto* in = msg->GetBody<mt::TAgentWebRtcStatis>(1);
  if (text == nullptr || in == nullptr) return 1;  // not a statistic: nothing to pass on
  mt::TAgentWebRtcStatis stat = *in;

  // The conference's number as conference control holds it. Peek, not get:
  // this never creates call control (the service makes it at start).
  const CMtCall* call = CMtCall::PeekInstance();
  const CMtConfCtrl* conf = call != nullptr ? call->m_pcConfCtrl : nullptr;
  stat.set_conf_e164(conf != nullptr ? conf->m_tConfInfo.conf_e164() : std::string());

  // The terminal's number, or, without one, the name it registers with.
  mt::TMtTerminalName terminal;
  AgentReadOrEmpty("emMt_Cfg_TerminalName", &terminal);
  if (!terminal.e164().empty()) {
    stat.set_mt_e164(terminal.e164());
  } else {
    mt::TMtSipSvrAddr sip;  // only its validation name is taken (the record holds the password)
    AgentReadOrEmpty("emMt_Cfg_SipSvrManu", &sip);
    stat.set_mt_e164(sip.validate_name());
  }
  (void)AgentPost(ev::Ev_MT_Agent_WebRtcStatis_Ntf, {text, &stat});  // a failure is logged
  return 1;
}

uint32_t CMtServiceAgentHandler::GetStartNetCapture_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (EnterRow(msg) == nullptr) return 0;
  const auto* agreed = msg->GetBody<mt::TBOOL32>(0);
  if (agreed == nullptr) return 1;
  if (agreed->value()) {
    // The capture starts: a bare command, nothing of the answer's header.
    msg->Clear();
    msg->SetMsgId(ev::Ev_MT_StartNetCapture_Cmd);
    (void)PostMsgToDispatch(*msg, emRouteNotify, 0);  // a failure is logged
  } else {
    // Refused on the terminal: the agent reports failure code 7.
    mt::TU32 failed;
    failed.set_value(kNetCaptureRefused);
    (void)AgentPost(ev::Ev_MT_NetCaptureState_Ntf, {&failed});
  }
  return 1;
}

// ---------------------------------------------------------------- reports

uint32_t CMtServiceAgentHandler::OnConfStatusCmd(const mt::TAgentConfStatus& status, uint32_t bFlag) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnConfStatusCmd]...\n");
  mt::TBOOL32 flag;
  flag.set_value(bFlag != 0);
  return AgentPost(ev::Ev_MT_Agent_ConfStatus_Cmd, {&status, &flag});
}

uint32_t CMtServiceAgentHandler::OnNetInfoCmd(const mt::TNetUsedInfo& netInfo) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnNetInfoCmd]...\n");
  mt::TNMSNetInfo info;
  AgentFillNetInfo(netInfo, &info);
  return AgentPost(ev::Ev_MT_Agent_NetInfo_Cmd, {&info});
}

uint32_t CMtServiceAgentHandler::OnReportConSrvsCmd(const mt::TServerInfos& servers) {
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceAgentHandler::OnReportConSrvsCmd]...\n");
  return AgentPost(ev::Ev_MT_Agent_Report_ConSrvs_Cmd, {&servers});
}

uint32_t CMtServiceAgentHandler::OnLogInCmd(const mt::TMtNMSAddr& nms) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogInCmd]...\n");
  mt::TNMSLogInCfg cfg;
  // The agent takes the NMS server's port from its own settings: the login
  // record names the address only, whatever the NMS record holds.
  mt::TNetAddr* server = cfg.mutable_server_addr();
  server->set_ip_type(mt::emIpV4);
  server->set_ip(nms.ip());

  // Failed reads leave the records empty; the login goes out anyway.
  mt::TNetUsedInfo net;
  AgentReadOrEmpty("emMt_Rt_NetUsedInfo", &net);
  AgentFillNetInfo(net, cfg.mutable_net_info());
  mt::TMtAPSSvrAddr aps;
  AgentReadOrEmpty("emMt_Rt_CurAPS", &aps);
  *cfg.mutable_aps_addr() = aps;
  mt::TTerminalInfo terminal;
  AgentReadOrEmpty("emMt_Rt_TerlInfo", &terminal);
  cfg.set_model(terminal.model());
  cfg.set_dev_ver(terminal.software_ver());
  cfg.set_oem(terminal.oem_info());
  mt::TMtTerminalName name;
  AgentReadOrEmpty("emMt_Cfg_TerminalName", &name);
  cfg.set_dev_name(name.alias());
  mt::TMTUserInfoFromAps user;  // only its id is taken (the record holds passwords)
  AgentReadOrEmpty("emMt_Rt_UserInfoFromAps", &user);
  cfg.set_dev_id(user.niid());
  mt::TNMSClientHWInfo hw;
  AgentReadOrEmpty("emMt_Cfg_NmsClientHWInfo", &hw);
  *cfg.mutable_hw_info() = hw;

  return AgentPost(ev::Ev_MT_AgentLogIn_Cmd, {&cfg});
}

uint32_t CMtServiceAgentHandler::OnLogOutCmd() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogOutCmd]...\n");
  return AgentPost(ev::Ev_MT_AgentLogOut_Cmd, {});
}

void CMtServiceAgentHandler::ReportSrvsAfterLogIn() {
  CMtMsg should;
  should.Clear();
  should.SetMsgId(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd);
  should.AddBody(m_tShouldConSrvs);
  (void)PostTo(should, emRouteNotify);  // the header as built; a failure is logged

  mt::TServerInfos connected;
  GetConSrvsInfo(connected);
  if (connected.svr_infos_size() == 0) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n");
    return;
  }
  (void)OnReportConSrvsCmd(connected);  // a failed post is logged
}

void CMtServiceAgentHandler::OnReportIsRecommondVer(uint32_t bRecommend) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnReportIsRecommondVer]...\n");
  mt::TBOOL32 flag;
  flag.set_value(bRecommend != 0);
  (void)AgentPost(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, {&flag});  // a failure is logged
}

void CMtServiceAgentHandler::OnBandwidthCmd(const mt::TMTNetStatus& result) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnBandwidthCmd]...\n");
  (void)AgentPost(ev::Ev_MT_Agent_Bandwidth_Cmd, {&result});  // a failure is logged
}

void CMtServiceAgentHandler::GetConSrvsInfo(mt::TServerInfos& out) {
  mt::TMtSvrStateTable table;
  if (!AgentReadOrEmpty("emMt_Rt_SvrLoginStatus", &table)) return;  // nothing known: an empty list
  for (const mt::TMtSvrState& item : table.state_items()) {
    if (item.svr_type() == mt::emAPS) continue;  // the address server is no connected server
    std::string ip;
    GetSrvAddrByType(item.svr_type(), ip);
    mt::TServerInfo* info = out.add_svr_infos();
    info->set_svr_ip(ip);
    info->set_svr_type(item.svr_type());
    info->set_is_svr_con(item.svr_state() == mt::emLogin_Succ);
  }
}

void CMtServiceAgentHandler::GetSrvAddrByType(uint32_t type, std::string& text) {
  for (const TAgentSrvAddrRow& row : kAgentSrvAddrRows) {
    if (row.type == type) {
      text = mtIpToText(row.read(row.key));
      return;
    }
  }
  // Types above the data-conference server keep the text as it was.
}
