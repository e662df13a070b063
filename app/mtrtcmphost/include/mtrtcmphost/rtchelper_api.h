#pragma once
// What the desktop's models see of the RTC media bridge: the calls they make
// on it (RtcHelperApi) and the events it reports to its one delegate
// (RtcHelperDelegate). The desktop's RtcHelper (rtchelper.h) implements the
// calls over the bridge process's node and delivers the bridge's events one at
// a time, in order, on one serial queue; a model's tests put a stand-in of
// their own in its place and call the delegate as the bridge would.
//
// Tracks never cross the process boundary: the desktop holds a handle (the
// bridge's track id, its kind and the conference stream it plays) and asks the
// bridge for the track's frames by that handle (RtcHelper::attachRenderer).

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mtrtcmphost {

// A track of the bridge's call, as the desktop holds it.
struct RtcTrack {
  enum class Kind : int32_t { kAudio = 0, kVideo = 1 };
  std::string trackId;   // the bridge's track id (at most 128 bytes)
  Kind kind = Kind::kVideo;
  std::string streamId;  // the conference stream it plays; empty for a local track
};
using RtcTrackPtr = std::shared_ptr<const RtcTrack>;

// One track's figures from a statistics pass of the bridge's engine. The two
// values whose names end in Percent are fractions (0.25 is a quarter of the
// packets); -1 marks a value not measured yet.
struct RtcStatsData {
  std::string trackId;
  int64_t ssrc = 0;
  int32_t rid = 0;
  double jitter = -1.0;
  double roundTripTime = -1.0;
  bool isRtpStats = false;
  int64_t bitrate = 0;        // kbit/s
  int64_t transferBytes = 0;
  int32_t mediaType = 0;      // 0 audio, 1 video
  uint32_t frameWidth = 0;
  uint32_t frameHeigth = 0;
  uint32_t frameRate = 0;
  std::string protocol;       // codec name
  int64_t frameCount = 0;
  int64_t packageLost = -1;
  int64_t package = 0;
  long double packageLostPercent = 0;
  long double realTimePackageLostPercent = -1;
};

class RtcHelperApi;

// The bridge's events. Every call is optional: the defaults answer false ("does
// not answer to it"), an implementation answers true. Calls arrive one at a
// time on the facade's serial queue (a stand-in may call from any thread).
class RtcHelperDelegate {
 public:
  virtual ~RtcHelperDelegate() = default;
  virtual bool log(RtcHelperApi& /*helper*/, const std::string& /*text*/) { return false; }
  virtual bool didReceiveRemoteVideoTrack(RtcHelperApi& /*helper*/, RtcTrackPtr /*track*/,
                                          const std::string& /*playedStreamId*/) {
    return false;
  }
  virtual bool didReceiveRemoteAudioTrack(RtcHelperApi& /*helper*/, RtcTrackPtr /*track*/,
                                          const std::string& /*playedStreamId*/) {
    return false;
  }
  virtual bool didRemoveRemoteVideoTrack(RtcHelperApi& /*helper*/, RtcTrackPtr /*track*/,
                                         const std::string& /*playedStreamId*/) {
    return false;
  }
  virtual bool didRemoveRemoteAudioTrack(RtcHelperApi& /*helper*/, RtcTrackPtr /*track*/,
                                         const std::string& /*playedStreamId*/) {
    return false;
  }
  virtual bool didSetLocalVideoTrack(RtcHelperApi& /*helper*/, RtcTrackPtr /*track*/, uint64_t /*width*/,
                                     uint64_t /*height*/) {
    return false;
  }
  virtual bool didSetLocalAudioTrack(RtcHelperApi& /*helper*/, RtcTrackPtr /*track*/) { return false; }
  // heardArray: the heard track ids, or null when the pass had none to list.
  virtual bool audioTrackCanBeHeard(RtcHelperApi& /*helper*/, const std::map<std::string, bool>& /*heard*/,
                                    const std::vector<std::string>* /*heardArray*/, bool /*isLocalAudio*/) {
    return false;
  }
  virtual bool videoTrackHasFrame(RtcHelperApi& /*helper*/, const std::map<std::string, bool>& /*hasFrame*/,
                                  bool /*isLocalVideo*/) {
    return false;
  }
  // 0 the call's media connected the first time, 1 it ended, 2 torn down for a
  // change of role (the call is negotiated again).
  virtual bool status(RtcHelperApi& /*helper*/, int32_t /*status*/) { return false; }
  virtual bool mixAudioWithTrackIdArray(RtcHelperApi& /*helper*/, const std::vector<std::string>& /*trackIds*/,
                                        const std::vector<uint32_t>& /*csrcs*/) {
    return false;
  }
  // The answer (the CSRCs whose terminal the bridge asks the conference for;
  // nullopt: none) goes to *answer.
  virtual bool mixAudioWithTrackIdCsrcDictionary(RtcHelperApi& /*helper*/,
                                                 const std::map<std::string, uint32_t>& /*trackIdCsrc*/,
                                                 bool /*needRtcPlay*/,
                                                 std::optional<std::vector<uint32_t>>* /*answer*/) {
    return false;
  }
  // dataArray: null when the pass had no rows. dataType: 0 main send, 1 main
  // receive, 2 second send, 3 second receive.
  virtual bool statisticWithDataArray(RtcHelperApi& /*helper*/, const std::vector<RtcStatsData>* /*dataArray*/,
                                      int32_t /*dataType*/) {
    return false;
  }
  virtual bool netAnomalyWithDataType(RtcHelperApi& /*helper*/, int32_t /*dataType*/) { return false; }
  virtual bool needRtcPlayAgain(RtcHelperApi& /*helper*/, bool /*again*/) { return false; }
};

// The calls the meeting models make on the bridge. None blocks across
// processes: a call is a message to the bridge; what the bridge does comes
// back as delegate events.
class RtcHelperApi {
 public:
  virtual ~RtcHelperApi() = default;
  // The one receiver of the events (not owned; null: none).
  virtual void setDelegate(RtcHelperDelegate* delegate) = 0;
  virtual RtcHelperDelegate* delegate() const = 0;
  // Whether the bridge's call is torn down: its last status was 1, or it never
  // reported one.
  virtual bool isWebRTCCallDisconnected() const = 0;
  virtual void callDisconnected() = 0;
  // The received stream that is the assistant (dual) stream; nullopt when it
  // left.
  virtual void initAssistantStreamId(const std::optional<std::string>& streamId) = 0;
  virtual void restartMixAudioStatistic() = 0;
  virtual void turnOnCamera(bool on) = 0;
  virtual void switchCamera() = 0;
  virtual void statisticRepeat(bool start) = 0;
};

}  // namespace mtrtcmphost
