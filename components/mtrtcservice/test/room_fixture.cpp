// The meeting room on the loopback road (see room_fixture.h).

#include "room_fixture.h"

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtcsvc_env.h"

#ifndef MTRTCMP_PEER_BIN
#error "MTRTCMP_PEER_BIN (the second media peer program) is defined by the test target"
#endif

namespace roomtest {

namespace {

// The bridge's receive connection (its connection type 1).
constexpr uint32_t kRoomBridgeSubscribe = 1;

roadtest::RoadOptions RoomRoadOptions(const RoomOptions& options) {
  const std::string peer = options.media ? std::string("=") + MTRTCMP_PEER_BIN : std::string();
  roadtest::RoadOptions road;
  road.mediaPeer = false;  // the room's terminals bring their own peers
  road.bridge = options.media;
  // The room hangs under a main conference of 128 terminals (its range list).
  road.extra = {"--room-peer", kRoomB + peer, "--room-peer", kRoomC + peer, "--room-late", kRoomB,
                "--main-conf-size", "128"};
  return road;
}

}  // namespace

mt::TMtId RoomLabel(uint32_t mt) {
  mt::TMtId id;
  id.set_mcu_id(kRoomMcu);
  id.set_ter_id(mt);
  return id;
}

RoomLoop::RoomLoop(const RoomOptions& options) : options_(options), road_(RoomRoadOptions(options)) {
  if (!road_.Up()) return;
  // As the configuration service's default: no registration call id kept.
  rtcsvctest::Write("emMt_Cfg_RtcCallid", mtpbtest::Str(""));
  road_.Svc().Subscribe({ev::Ev_Mtpa_GetTerminalInfo_Rsp, ev::Ev_Mtpa_TerLeft_Ntf, ev::Ev_MT_RtcStreamList_Ntf,
                         ev::Ev_MT_RtcStreamAdded_Ntf, ev::Ev_MT_RtcStreamLeft_Ntf, ev::Ev_MT_RtcPlay_Ntf,
                         ev::Ev_Mtpa_MakeMeChair_Rsp, ev::Ev_Mtpa_MakeTerMute_Ntf,
                         ev::Ev_MtRtc_MianConfTerminalInfo_Rsp, ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf,
                         ev::Ev_Mtpa_GetConfInfo_Rsp, ev::Ev_Mtpa_SimpleConfInfo_Ntf, ev::Ev_Mtpa_FeccMsg_Ntf});
  watch_ = road_.Bus().Fake("roomwatch");
  watch_.Subscribe({ev::Ev_MT_RtcFlowCtrl_Cmd, ev::Ev_MT_PlayStream_Cmd});
  road_.Bus().RunUntilIdle();
}

bool RoomLoop::EnterMeeting() {
  auto& svc = road_.Svc();
  road_.Register();
  mtbustest::Expectation reg = svc.Await(ev::Ev_Mtpa_RegResult_Ntf, roadtest::kRoadWait);
  if (!reg.Found()) return false;
  road_.MakeCall();
  if (!svc.Await(ev::Ev_Mtpa_CallConnected_Ntf, roadtest::kRoadWait).Found()) return false;
  if (!svc.Await(ev::Ev_Mtpa_AssignTerId_Ntf, roadtest::kRoadWait).Found()) return false;
  if (!road_.WaitFrames("streamlist_req", 1)) {
    ADD_FAILURE() << "no stream list asked for\n" << Server().Log();
    return false;
  }
  if (!options_.media) return true;
  auto& watch = road_.Watch();
  for (int round = 0; round < 2; ++round) {
    if (!watch.Await(ev::Ev_MT_SetAnswer_Cmd, roadtest::kRoadWait).Found()) {
      ADD_FAILURE() << "publish round " << round << " not answered\n" << Server().Log();
      return false;
    }
  }
  // C's audio is subscribed by itself; its answer goes back to the room.
  if (!watch.Await(ev::Ev_MT_GetAnswer_Ntf, roadtest::kRoadWait).Found() ||
      !road_.WaitFrames("sdp_subanswer", 1)) {
    ADD_FAILURE() << "the room's audio was not subscribed\n" << Server().Log();
    return false;
  }
  return true;
}

void RoomLoop::PlayVideo(const std::vector<std::pair<std::string, mt::EmMtResolution>>& items, uint32_t index) {
  mt::TRtcPlayParam param;
  for (const auto& [streamid, res] : items) {
    mt::TRtcPlayItem* item = param.add_playlist();
    item->set_streamid(streamid);
    item->set_res(res);
    item->set_mpi(30);
    item->set_vid_format(mt::emVH264);
  }
  param.set_index(index);
  road_.Svc().Send(ev::Ev_MT_RtcPlay_Cmd, param);
}

mtbustest::Expectation RoomLoop::AwaitPlayed(uint32_t index) {
  for (;;) {
    mtbustest::Expectation got = road_.Svc().Await(ev::Ev_MT_RtcPlay_Ntf, roadtest::kRoadWait);
    const auto* done = got.Found() ? got.Msg().GetBody<mt::TU32>(0) : nullptr;
    if (!got.Found() || (done != nullptr && done->value() == index)) return got;
  }
}

uint64_t RoomLoop::BridgeVideoFrames() {
  TMtRtcMpRecvTotals totals;
  return MtRtcMpRecvTotals(kRoomBridgeSubscribe, &totals, 2000) ? totals.videoFramesDecoded : 0;
}

uint64_t RoomLoop::PeerDecodedFrames(const std::string& label) {
  Json::Value request;
  request["cmd"] = "frames";
  const Json::Value reply = Server().RoomPeer(label, request);
  uint64_t frames = 0;
  const Json::Value& all = reply["frames"];
  if (all.isObject()) {
    for (const std::string& key : all.getMemberNames()) frames += all[key].get("frames", 0).asUInt64();
  }
  return frames;
}

std::vector<Json::Value> RoomLoop::Frames(const std::string& msgid, size_t count) {
  if (!road_.WaitFrames(msgid, count)) ADD_FAILURE() << "fewer than " << count << " " << msgid << "\n" << Server().Log();
  return Server().Frames(msgid);
}

}  // namespace roomtest
