// MeetingModel: the media bridge's events.
#include "orb/meeting/meetingmodel.h"

namespace orb {

bool MeetingModel::log(mtrtcmphost::RtcHelperApi& /*helper*/, const std::string& /*text*/) {
  logLine("MeetingModel log");
  return false;
}

bool MeetingModel::didReceiveRemoteVideoTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr /*track*/, const std::string& /*playedStreamId*/) {
  logLine("MeetingModel didReceiveRemoteVideoTrack");
  return false;
}

bool MeetingModel::didReceiveRemoteAudioTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr /*track*/, const std::string& /*playedStreamId*/) {
  logLine("MeetingModel didReceiveRemoteAudioTrack");
  return false;
}

bool MeetingModel::didRemoveRemoteVideoTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr /*track*/, const std::string& /*playedStreamId*/) {
  logLine("MeetingModel didRemoveRemoteVideoTrack");
  return false;
}

bool MeetingModel::didRemoveRemoteAudioTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr /*track*/, const std::string& /*playedStreamId*/) {
  logLine("MeetingModel didRemoveRemoteAudioTrack");
  return false;
}

bool MeetingModel::didSetLocalVideoTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr /*track*/, uint64_t /*width*/, uint64_t /*height*/) {
  logLine("MeetingModel didSetLocalVideoTrack");
  return false;
}

bool MeetingModel::didSetLocalAudioTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr /*track*/) {
  logLine("MeetingModel didSetLocalAudioTrack");
  return false;
}

bool MeetingModel::audioTrackCanBeHeard(mtrtcmphost::RtcHelperApi& /*helper*/, const std::map<std::string, bool>& /*heard*/, const std::vector<std::string>* /*heardArray*/, bool /*isLocalAudio*/) {
  logLine("MeetingModel audioTrackCanBeHeard");
  return false;
}

bool MeetingModel::videoTrackHasFrame(mtrtcmphost::RtcHelperApi& /*helper*/, const std::map<std::string, bool>& /*hasFrame*/, bool /*isLocalVideo*/) {
  logLine("MeetingModel videoTrackHasFrame");
  return false;
}

bool MeetingModel::status(mtrtcmphost::RtcHelperApi& /*helper*/, int32_t /*status*/) {
  logLine("MeetingModel status");
  return false;
}

bool MeetingModel::mixAudioWithTrackIdArray(mtrtcmphost::RtcHelperApi& /*helper*/, const std::vector<std::string>& /*trackIds*/, const std::vector<uint32_t>& /*csrcs*/) {
  logLine("MeetingModel mixAudioWithTrackIdArray");
  return false;
}

bool MeetingModel::mixAudioWithTrackIdCsrcDictionary(mtrtcmphost::RtcHelperApi& /*helper*/, const std::map<std::string, uint32_t>& /*trackIdCsrc*/, bool /*needRtcPlay*/, std::optional<std::vector<uint32_t>>* /*answer*/) {
  logLine("MeetingModel mixAudioWithTrackIdCsrcDictionary");
  return false;
}

bool MeetingModel::statisticWithDataArray(mtrtcmphost::RtcHelperApi& /*helper*/, const std::vector<mtrtcmphost::RtcStatsData>* /*dataArray*/, int32_t /*dataType*/) {
  logLine("MeetingModel statisticWithDataArray");
  return false;
}

bool MeetingModel::netAnomalyWithDataType(mtrtcmphost::RtcHelperApi& /*helper*/, int32_t /*dataType*/) {
  logLine("MeetingModel netAnomalyWithDataType");
  return false;
}

bool MeetingModel::needRtcPlayAgain(mtrtcmphost::RtcHelperApi& /*helper*/, bool /*again*/) {
  logLine("MeetingModel needRtcPlayAgain");
  return false;
}

RtcStreamDataPtr MeetingModel::addPlayedVideoTrack(const mtrtcmphost::RtcTrackPtr& /*track*/, const std::string& /*streamId*/) {
  logLine("MeetingModel addPlayedVideoTrack");
  return {};
}

RtcStreamDataPtr MeetingModel::removePlayedVideoTrackByStreamId(const std::string& /*streamId*/) {
  logLine("MeetingModel removePlayedVideoTrackByStreamId");
  return {};
}

RtcStreamVideoDataPtr MeetingModel::removeVideoDataByStreamId(const std::string& /*streamId*/) {
  logLine("MeetingModel removeVideoDataByStreamId");
  return {};
}

bool MeetingModel::addPlayedAudioTrack(const mtrtcmphost::RtcTrackPtr& /*track*/, const std::string& /*streamId*/) {
  logLine("MeetingModel addPlayedAudioTrack");
  return false;
}

bool MeetingModel::removePlayedAudioTrackByStreamId(const std::string& /*streamId*/) {
  logLine("MeetingModel removePlayedAudioTrackByStreamId");
  return false;
}

bool MeetingModel::setLocalAudioCanBeHeard(const std::map<std::string, bool>& /*heard*/) {
  logLine("MeetingModel setLocalAudioCanBeHeard");
  return false;
}

bool MeetingModel::setAudioCanBeHeard(const std::map<std::string, bool>& /*heard*/) {
  logLine("MeetingModel setAudioCanBeHeard");
  return false;
}

bool MeetingModel::setVideoHasFrame(const std::map<std::string, bool>& /*hasFrame*/) {
  logLine("MeetingModel setVideoHasFrame");
  return false;
}

bool MeetingModel::needRtcPlayWhenAudioHeardChanged(const std::vector<std::string>& /*heardArray*/) {
  logLine("MeetingModel needRtcPlayWhenAudioHeardChanged");
  return false;
}

bool MeetingModel::changeMixStreamData(const std::vector<RtcStreamAudioDataPtr>& /*mixed*/, bool /*isChangeOrder*/) {
  logLine("MeetingModel changeMixStreamData");
  return false;
}

}  // namespace orb
