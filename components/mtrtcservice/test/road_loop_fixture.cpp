// The loopback road of the RTC service (see road_loop.h).

#include "road_loop.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mtmsg/msgnames.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtcframework/rtcframework.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

#ifndef MTRTCMP_PEER_BIN
#error "MTRTCMP_PEER_BIN (the second media peer program) is defined by the test target"
#endif

namespace roadtest {

namespace {

constexpr char kRoadLoopback[] = "127.0.0.1";
constexpr char kRoadOwnE164[] = "1001";
constexpr char kRoadCalledE164[] = "2002";
// The bridge's receive connection (its connection type 1).
constexpr uint32_t kRoadBridgeSubscribe = 1;

}  // namespace

// ---------------------------------------------------------------- the road

RoadLoop::RoadLoop(const RoadOptions& options) : options_(options) {
  std::vector<std::string> args = {"--scenario", "conference", "--user", kRoadUser, "--password", kRoadPassword};
  if (options_.mediaPeer) args.insert(args.end(), {"--media-peer", MTRTCMP_PEER_BIN});
  args.insert(args.end(), options_.extra.begin(), options_.extra.end());
  if (!server_.Start(args, rtcadaptertest::Plain())) return;

  if (options_.bridge) {
    // Before the engine exists: the library's test audio device and host
    // candidates on loopback (every peer here lives on 127.0.0.1).
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    rtcf::SetLoopbackCandidatesAllowed(true);
  }
  mtservicetest::ServiceOptions fxOptions;
  fxOptions.manualClock = false;  // the adapter and the media keep real time
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(fxOptions);

  // Plain ws, and the RTC server the terminal is configured with.
  mt::TBOOL32 tls;
  tls.set_value(false);
  rtcsvctest::Write("emMt_Cfg_RtcEnableTls", tls);
  mt::TMtRtcSvrAddr svr;
  svr.set_is_enable(true);
  svr.set_ip(rtcsvctest::NetIp(kRoadLoopback));
  svr.set_port(server_.port());
  svr.set_number(kRoadOwnE164);
  rtcsvctest::Write("emMt_Cfg_RtcSvr", svr);

  svc_ = fx_->Bus().Fake("mtservice");
  svc_.Subscribe({ev::Ev_Mtpa_RegResult_Ntf, ev::Ev_Mtpa_CallConnected_Ntf, ev::Ev_Mtpa_CallDisconnected_Ntf,
                  ev::Ev_Mtpa_AssignTerId_Ntf});
  watch_ = fx_->Bus().Fake("roadwatch");
  watch_.Subscribe({ev::Ev_MT_GetFingerPrint_Cmd, ev::Ev_MT_FingerPrint_Ntf, ev::Ev_MT_GetOffer_Cmd,
                    ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_SetAnswer_Cmd, ev::Ev_MT_SetOffer_Cmd,
                    ev::Ev_MT_GetAnswer_Ntf});
  fx_->Bus().RunUntilIdle();

  if (options_.bridge) {
    rtcsvctest::StartRealBridge(fx_->Bus(), camera_, "road-camera", "Road Camera");
  }
  rtcsvctest::StartRtcService(fx_->Bus());
  up_ = !::testing::Test::HasFatalFailure();
}

RoadLoop::~RoadLoop() {
  // The harness stops the service (and with it the adapter), then the bridge.
  fx_.reset();
  server_.Stop();
  camera_.reset();
}

bool RoadLoop::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                         std::chrono::milliseconds every) {
  return Bus().RunUntilEvery(done, limit, every);
}

bool RoadLoop::WaitFrames(const std::string& msgid, size_t count, std::chrono::milliseconds limit) {
  return PumpUntil([&] { return server_.Count(msgid) >= count; }, limit);
}

uint64_t RoadLoop::BridgeAudioPackets() {
  TMtRtcMpRecvTotals totals;
  return MtRtcMpRecvTotals(kRoadBridgeSubscribe, &totals, 2000) ? totals.audioPacketsReceived : 0;
}

uint64_t RoadLoop::PeerDecodedFrames() {
  Json::Value request;
  request["cmd"] = "frames";
  lastPeerFrames_ = server_.Peer(request);
  uint64_t frames = 0;
  const Json::Value& all = lastPeerFrames_["frames"];
  if (all.isObject()) {
    for (const std::string& key : all.getMemberNames()) frames += all[key].get("frames", 0).asUInt64();
  }
  return frames;
}

uint64_t RoadLoop::PeerAudioPackets() {
  Json::Value request;
  request["cmd"] = "frames";
  lastPeerFrames_ = server_.Peer(request);
  return lastPeerFrames_["audio"].get("packets", 0).asUInt64();
}

void RoadLoop::Register(const std::string& password, uint32_t ttl) {
  mt::TU32 protocol;
  protocol.set_value(mt::emrtc);
  mt::TMtRegistReq req;
  mt::TMtAlias* alias = req.mutable_alias()->add_alias();
  alias->set_type(mt::emE164);
  alias->set_alias(kRoadOwnE164);
  req.mutable_username()->set_type(mt::emE164);
  req.mutable_username()->set_alias(kRoadUser);
  req.set_password(password);
  req.set_time_live(ttl);
  req.set_productid("road");
  req.set_versionid("1.0");
  req.mutable_local_addr()->set_ip(rtcsvctest::NetIp(kRoadLoopback));
  req.mutable_local_addr()->set_port(0);
  req.mutable_rtc_addr()->set_ip(rtcsvctest::NetIp(kRoadLoopback));
  req.mutable_rtc_addr()->set_port(server_.port());
  mt::TBOOL32 flag;
  svc_.Send(rtcsvctest::Msg(ev::Ev_Mtpa_RegistReq_Cmd, {&protocol, &req, &flag}));
}

void RoadLoop::MakeCall(uint32_t callRate) {
  mt::TMtCallParam param;
  param.set_conf_protocol(mt::emrtc);
  param.set_call_rate(callRate);
  param.mutable_calling_addr()->set_ip(rtcsvctest::NetIp(kRoadLoopback));
  param.mutable_called_addr()->set_ip(rtcsvctest::NetIp(kRoadLoopback));
  param.mutable_called_addr()->set_port(server_.port());
  mt::TMtAlias* calling = param.mutable_calling_alias()->add_alias();
  calling->set_type(mt::emE164);
  calling->set_alias(kRoadOwnE164);
  mt::TMtAlias* called = param.mutable_called_alias()->add_alias();
  called->set_type(mt::emE164);
  called->set_alias(kRoadCalledE164);
  svc_.Send(ev::Ev_Mtpa_MakeCall_Cmd, param);
}

void RoadLoop::Hangup(uint32_t reason) {
  mt::TU32 why;
  why.set_value(reason);
  mt::TU32 protocol;
  protocol.set_value(mt::emrtc);
  svc_.Send(rtcsvctest::Msg(ev::Ev_Mtpa_Hangup_Cmd, {&why, &protocol}));
}

// ---------------------------------------------------------------- SDP texts

std::string RoadSdpFingerprint(const std::string& sdp) {
  std::istringstream in(sdp);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("a=fingerprint:", 0) == 0) return line.substr(14);
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> RoadSdpMids(const std::string& sdp) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(sdp);
  std::string line;
  std::string kind;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("m=", 0) == 0) kind = line.substr(2, line.find(' ') - 2);
    if (line.rfind("a=mid:", 0) == 0) out.emplace_back(line.substr(6), kind);
  }
  return out;
}

}  // namespace roadtest
