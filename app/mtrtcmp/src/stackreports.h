// RtcStackReports: the facade's delegate in the bridge program. What the
// engine tells the desktop's meeting model (remote and local tracks, heard
// audio, video with frames, the engine's status, statistics records, the
// play-again request, loss anomalies, the mixed-audio map) goes to the
// stack as one bus message per report, over the bridge's node
// (MtRtcMpPostMsg), for the desktop side to take there. The mixed-audio map
// is answered with each of its CSRCs: the bridge knows no members, so the
// engine asks the conference whose each one is (Ev_MT_RtcGetTerInfo_Cmd).
//
// Called on the engine's threads; it keeps no state.

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rtchelper.h"

namespace mtrtcmp {

class RtcStackReports final : public RtcHelperDelegate {
 public:
  bool didReceiveRemoteVideoTrack(RtcHelper& helper, std::shared_ptr<rtcf::VideoTrack> track,
                                  const std::string& playedStreamId) override;
  bool didReceiveRemoteAudioTrack(RtcHelper& helper, std::shared_ptr<rtcf::AudioTrack> track,
                                  const std::string& playedStreamId) override;
  bool didRemoveRemoteVideoTrack(RtcHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override;
  bool didRemoveRemoteAudioTrack(RtcHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override;
  bool didSetLocalVideoTrack(RtcHelper& helper, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                             uint64_t height) override;
  bool didSetLocalAudioTrack(RtcHelper& helper, std::shared_ptr<rtcf::AudioTrack> track) override;
  bool audioTrackCanBeHeard(RtcHelper& helper, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocalAudio) override;
  bool videoTrackHasFrame(RtcHelper& helper, const std::map<std::string, bool>& hasFrame, bool isLocalVideo) override;
  bool status(RtcHelper& helper, int32_t status) override;
  bool mixAudioWithTrackIdCsrcDictionary(RtcHelper& helper, const std::map<std::string, uint32_t>& trackIdCsrc,
                                         bool needRtcPlay, std::optional<std::vector<uint32_t>>* answer) override;
  bool statisticWithDataArray(RtcHelper& helper, const std::vector<RtcStatsData>* dataArray,
                              int32_t dataType) override;
  bool needRtcPlayAgain(RtcHelper& helper, bool again) override;
  bool netAnomalyWithDataType(RtcHelper& helper, int32_t dataType) override;
};

// One statistics record as the JSON object of Ev_MT_RtcStatistic_Ntf.
std::string RtcStatsJson(const RtcStatsData& data);

}  // namespace mtrtcmp
