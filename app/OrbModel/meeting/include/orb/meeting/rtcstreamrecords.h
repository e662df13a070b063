#pragma once
// The RTC stream records of the meeting model: one record per stream the
// conference announces (RtcStreamInfoData and its video and audio kinds),
// one played-stream entry per terminal (RtcStreamData: its audio and
// video), and a batch of entries dropped from a play request
// (RemovedRtcStreamArrayData). Shared by reference between the model's
// lists (identity, never copied); properties as in orb/modeldata.h.
//
// A video record creates its view once through the view factory it was
// given (else VideoViewFactory::defaultFactory()), attaches it to the track
// (and to each new track the bridge gives the stream while the view is up),
// and tears it down again (clearRtcGLVideoView); the view's size reports
// land in videoSize and raise didChangeVideoSizeBlock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtrtcmphost/rtchelper_api.h"
#include "orb/meeting/meetingports.h"
#include "orb/modeldata.h"

namespace orb {

// A size in points (width, height).
struct SizeD {
  double width = 0;
  double height = 0;
  friend bool operator==(const SizeD&, const SizeD&) = default;
};

#define ORB_RTC_STREAM_INFO_FIELDS(S, T, R)                                                             \
  T(streamId, StreamId) S(uint32_t, mcuId, McuId) S(uint32_t, terminalId, TerminalId)                   \
  S(bool, isAudio, IsAudio) S(bool, isAssistant, IsAssistant)

class RtcStreamInfoData {
  ORB_PROP_RECORD_BASE(RtcStreamInfoData)
  ORB_RTC_STREAM_INFO_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  virtual ~RtcStreamInfoData() = default;
};
using RtcStreamInfoDataPtr = std::shared_ptr<RtcStreamInfoData>;

#define ORB_RTC_STREAM_VIDEO_FIELDS(S, T, R)                                                            \
  S(uint32_t, resolutionCount, ResolutionCount) S(uint32_t, firstResolution, FirstResolution)           \
  S(uint32_t, secondResolution, SecondResolution) S(uint32_t, thirdResolution, ThirdResolution)         \
  S(uint32_t, fourthResolution, FourthResolution) R(::mtrtcmphost::RtcTrackPtr, videoTrack, VideoTrack) \
  R(::orb::VideoViewPtr, rtcGLVideoView, RtcGLVideoView) S(bool, isRtcGLVideoViewMirrored, IsRtcGLVideoViewMirrored) \
  R(::orb::SizeD, videoSize, VideoSize) S(bool, hasFrame, HasFrame)                                     \
  R(std::function<void()>, didChangeVideoSizeBlock, DidChangeVideoSizeBlock) S(bool, isConfVmp, IsConfVmp) \
  R(std::shared_ptr<::orb::VideoViewFactory>, viewFactory, ViewFactory)

class RtcStreamVideoData : public RtcStreamInfoData, public std::enable_shared_from_this<RtcStreamVideoData> {
  ORB_PROP_RECORD_BASE(RtcStreamVideoData)
  ORB_RTC_STREAM_VIDEO_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  // Creates the view when there is a track and no view yet: OpenGL when
  // asked (or without the faster renderer), else the faster renderer, whose
  // view alone honours the mirrored request; then attaches it to the track.
  // A view that is up already is attached to the record's track when that
  // is another one than the view was given (the bridge replaced the
  // stream's track); the same track again changes nothing.
  void setRtcGLVideoViewWithMirrored(bool mirrored, bool opengl);
  void setRtcGLVideoView() { setRtcGLVideoViewWithMirrored(false, false); }
  void setRtcGLVideoViewWithOpengl(bool opengl) { setRtcGLVideoViewWithMirrored(false, opengl); }
  void setRtcGLVideoViewWithMirrored(bool mirrored) { setRtcGLVideoViewWithMirrored(mirrored, false); }
  // Detaches and drops the view and the track (callers run it on the main
  // queue).
  void clearRtcGLVideoView();
  // The view's size report.
  void videoViewDidChangeVideoSize(double width, double height);

 private:
  // Remembers track as the one the view renders; false when it is that one
  // already.
  bool takeViewTrack(const ::mtrtcmphost::RtcTrackPtr& track);

  std::mutex viewTrackLock_;
  std::weak_ptr<const ::mtrtcmphost::RtcTrack> viewTrack_;
};
using RtcStreamVideoDataPtr = std::shared_ptr<RtcStreamVideoData>;

#define ORB_RTC_STREAM_AUDIO_FIELDS(S, T, R)                                                            \
  R(::mtrtcmphost::RtcTrackPtr, audioTrack, AudioTrack) S(bool, canBeHeard, CanBeHeard) S(bool, isMixed, IsMixed)

class RtcStreamAudioData : public RtcStreamInfoData {
  ORB_PROP_RECORD_BASE(RtcStreamAudioData)
  ORB_RTC_STREAM_AUDIO_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using RtcStreamAudioDataPtr = std::shared_ptr<RtcStreamAudioData>;

#define ORB_RTC_STREAM_DATA_FIELDS(S, T, R)                                                             \
  S(uint32_t, mcuId, McuId) S(uint32_t, terminalId, TerminalId) S(bool, isAssistant, IsAssistant)       \
  T(name, Name) R(::orb::RtcStreamAudioDataPtr, audioData, AudioData)                                   \
  R(::orb::RtcStreamVideoDataPtr, videoData, VideoData) R(::orb::SizeD, size, Size) S(int32_t, level, Level)

class RtcStreamData {
  ORB_PROP_RECORD_BASE(RtcStreamData)
  ORB_RTC_STREAM_DATA_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)

 public:
  bool hasId(uint32_t mcu, uint32_t ter) const { return mcuId() == mcu && terminalId() == ter; }
};
using RtcStreamDataPtr = std::shared_ptr<RtcStreamData>;

#define ORB_REMOVED_RTC_STREAM_ARRAY_FIELDS(S, T, R) \
  S(uint32_t, index, Index) R(std::vector<::orb::RtcStreamDataPtr>, array, Array)

class RemovedRtcStreamArrayData {
  ORB_PROP_RECORD_BASE(RemovedRtcStreamArrayData)
  ORB_REMOVED_RTC_STREAM_ARRAY_FIELDS(ORB_PROP_SCALAR, ORB_PROP_TEXT, ORB_PROP_LOCKED)
};
using RemovedRtcStreamArrayDataPtr = std::shared_ptr<RemovedRtcStreamArrayData>;

}  // namespace orb
