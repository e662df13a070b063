// RtcHelper: the one entry point of the desktop side into the media engine,
// once per process. It forwards the engine API (RtcHelperBase) to the engine
// WebRTCHelper, relays the engine's events to one RtcHelperDelegate, and
// runs the audio device test's meter and the watch of the default input for
// one RtcAudioDeviceTestDelegate.
//
// The API runs on the caller's thread. Events are relayed synchronously on
// the thread the engine reports on; meter readings come on the meter's
// thread (its timer follows the platform clock), device changes on the
// listener's thread. The delegates are not owned and must outlive their
// registration.

#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtchelperbase.h"
#include "webrtchelper.h"

namespace mtrtcmp {

class RtcHelper;
class RtcCapturer;

// The engine's events as the desktop receives them. Every call is optional:
// the defaults answer false ("does not answer to it"), an implementation
// answers true.
class RtcHelperDelegate {
 public:
  virtual ~RtcHelperDelegate() = default;
  virtual bool log(RtcHelper& helper, const std::string& text) { return false; }
  virtual bool didReceiveRemoteVideoTrack(RtcHelper& helper, std::shared_ptr<rtcf::VideoTrack> track,
                                          const std::string& playedStreamId) {
    return false;
  }
  virtual bool didReceiveRemoteAudioTrack(RtcHelper& helper, std::shared_ptr<rtcf::AudioTrack> track,
                                          const std::string& playedStreamId) {
    return false;
  }
  virtual bool didRemoveRemoteVideoTrack(RtcHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                         const std::string& playedStreamId) {
    return false;
  }
  virtual bool didRemoveRemoteAudioTrack(RtcHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                         const std::string& playedStreamId) {
    return false;
  }
  virtual bool didSetLocalVideoTrack(RtcHelper& helper, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                                     uint64_t height) {
    return false;
  }
  virtual bool didSetLocalAudioTrack(RtcHelper& helper, std::shared_ptr<rtcf::AudioTrack> track) { return false; }
  virtual bool audioTrackCanBeHeard(RtcHelper& helper, const std::map<std::string, bool>& heard,
                                    const std::vector<std::string>* heardArray, bool isLocalAudio) {
    return false;
  }
  virtual bool videoTrackHasFrame(RtcHelper& helper, const std::map<std::string, bool>& hasFrame,
                                  bool isLocalVideo) {
    return false;
  }
  virtual bool status(RtcHelper& helper, int32_t status) { return false; }
  virtual bool mixAudioWithTrackIdArray(RtcHelper& helper, const std::vector<std::string>& trackIds,
                                        const std::vector<uint32_t>& csrcs) {
    return false;
  }
  // The answer (the sources whose terminal the bridge asks for; null: none)
  // goes to *answer.
  virtual bool mixAudioWithTrackIdCsrcDictionary(RtcHelper& helper, const std::map<std::string, uint32_t>& trackIdCsrc,
                                                 bool needRtcPlay, std::optional<std::vector<uint32_t>>* answer) {
    return false;
  }
  virtual bool statisticWithDataArray(RtcHelper& helper, const std::vector<RtcStatsData>* dataArray,
                                      int32_t dataType) {
    return false;
  }
  virtual bool needRtcPlayAgain(RtcHelper& helper, bool again) { return false; }
  virtual bool netAnomalyWithDataType(RtcHelper& helper, int32_t dataType) { return false; }
};

// The audio settings: the test meter's readings and changes of the system's
// default device.
class RtcAudioDeviceTestDelegate {
 public:
  virtual ~RtcAudioDeviceTestDelegate() = default;
  virtual void receiveAudioPower(RtcHelper& helper, double level, int32_t type) = 0;
  virtual void audioDeviceChangedWithType(RtcHelper& helper, int32_t type) = 0;
};

class RtcHelper final : public RtcHelperBase,
                        public WebRTCHelperDelegate,
                        public std::enable_shared_from_this<RtcHelper> {
 public:
  // The test meter: its first reading 1 s after a test starts, then one
  // every 0.3 s.
  static constexpr uint64_t kMeterFirstMs = 1000;
  static constexpr uint64_t kMeterIntervalMs = 300;

  // The one facade, made (with initData) on the first call, and made again
  // on the first call after destroyInstance (the bridge started again).
  static std::shared_ptr<RtcHelper> sharedInstance();
  // Ends the facade and, with it, the engine (destroyData).
  static void destroyInstance();
  // Tests only: the same as destroyInstance.
  static void resetForTesting();

  RtcHelper();
  ~RtcHelper() override;
  RtcHelper(const RtcHelper&) = delete;
  RtcHelper& operator=(const RtcHelper&) = delete;

  // Takes the capture manager and the engine (whose delegate it becomes)
  // and starts the default-input listener.
  void initData();
  // Destroys the engine, lets go of both and ends the listener.
  void destroyData();

  std::shared_ptr<WebRTCHelper> webRTCHelper() const { return webRTCHelper_.lock(); }
  std::shared_ptr<RtcCapturer> rtcCapturer() const { return rtcCapturer_.lock(); }
  void setDelegate(RtcHelperDelegate* delegate) { delegate_.store(delegate); }
  RtcHelperDelegate* delegate() const { return delegate_.load(); }
  void setAudioDeviceTestDelegate(RtcAudioDeviceTestDelegate* delegate) { audioDeviceTestDelegate_.store(delegate); }
  RtcAudioDeviceTestDelegate* audioDeviceTestDelegate() const { return audioDeviceTestDelegate_.load(); }
  int32_t testedAudioDeviceType() const { return testedAudioDeviceType_.load(); }
  // Whether the test meter runs.
  bool isAudioDeviceTestMetering() const;
  // Tests only: the API goes to this object instead of the engine (null:
  // the engine again). Events still come from the engine.
  void setEngineForTesting(std::shared_ptr<RtcHelperBase> engine);

  // ---- the engine API
  void initWithConfig(std::shared_ptr<RtcConfigData> config) override;
  void initWithEncodeConfig(std::shared_ptr<RtcEncodeConfigData> config) override;
  void initWithAbility(bool is1080PEnable) override;
  void initAssistantStreamId(const std::string& streamId) override;
  void restartEncoderAndDecoder() override;
  void callDisconnected() override;
  bool isWebRTCCallDisconnected() const override;
  void statistic() override;  // does nothing
  void statisticRepeat(bool start) override;
  void restartMixAudioStatistic() override;
  void setMute(bool on) override;
  void switchCamera() override;
  void turnOnCamera(bool on) override;
  void turnOnCamera(bool on, const std::string& imagePath) override;
  std::vector<rtcf::CameraDevice> cameraCapturerDevices() override;
  bool setCameraCapturerDevice(int16_t index) override;
  int16_t cameraCapturerDeviceIndex() const override;
  std::shared_ptr<RtcCaptureSession> startCameraCapturerDevice() override;
  void stopCameraCapturerDevice() override;
  std::shared_ptr<RtcCaptureSession> startSettingCameraCapturerDevice() override;
  void stopSettingCameraCapturerDevice() override;
  void restartCameraCapturerDevice() override;
  int16_t audioDevicesNumber(int32_t type) override;
  std::string audioDeviceName(int16_t index, int32_t type) override;
  bool setAudioDevice(int16_t index, int32_t type) override;
  bool changeAudioDevice(int16_t index, int32_t type) override;
  int16_t audioDeviceIndexWithType(int32_t type) const override;
  bool setAudioDeviceVolume(uint32_t volume, int32_t type) override;
  bool audioDeviceVolume(uint32_t* volume, int32_t type) override;
  bool setAudioDeviceMute(bool mute, int32_t type) override;
  bool audioDeviceMute(bool* mute, int32_t type) override;
  // A started test starts the meter for its type.
  bool audioDeviceTestStart(int32_t type, const std::string& soundPath) override;
  // Ends the meter, whatever the engine answers.
  bool audioDeviceTestStop(int32_t type) override;
  uint16_t audioDeviceTestPower(int32_t type) override;

  // ---- the test meter and the default-device listener
  void initAudioDeviceTestTimer();
  void destroyAudioDeviceTestTimer();
  // One reading: the engine's level for the tested type to the delegate.
  void audioDevicePower();
  void addAudioDeviceListener();
  void removeAudioDeviceListener();
  // The listener's report of a changed default device.
  void audioDeviceChanged(int32_t type);

  // ---- the engine's events (WebRTCHelperDelegate), relayed
  void didReceiveRemoteVideoTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::VideoTrack> track,
                                  const std::string& playedStreamId) override;
  void didReceiveRemoteAudioTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::AudioTrack> track,
                                  const std::string& playedStreamId) override;
  void didRemoveRemoteVideoTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override;
  void didRemoveRemoteAudioTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override;
  void didSetLocalVideoTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                             uint64_t height) override;
  void didSetLocalAudioTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::AudioTrack> track) override;
  void status(WebRTCHelper& helper, int32_t status) override;
  void needRtcPlayAgain(WebRTCHelper& helper, bool again) override;
  void statisticWithDataArray(WebRTCHelper& helper, const std::vector<RtcStatsData>* dataArray,
                              int32_t dataType) override;
  void audioTrackCanBeHeard(WebRTCHelper& helper, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocalAudio) override;
  void videoTrackHasFrame(WebRTCHelper& helper, const std::map<std::string, bool>& hasFrame,
                          bool isLocalVideo) override;
  void netAnomalyWithDataType(WebRTCHelper& helper, int32_t dataType) override;
  std::optional<std::vector<uint32_t>> mixAudioWithTrackIdCsrcDictionary(
      WebRTCHelper& helper, const std::map<std::string, uint32_t>& trackIdCsrc, bool needRtcPlay) override;
  // Relayed as well; the engine's delegate does not report them yet.
  void log(WebRTCHelper& helper, const std::string& text);
  void mixAudioWithTrackIdArray(WebRTCHelper& helper, const std::vector<std::string>& trackIds,
                                const std::vector<uint32_t>& csrcs);

 private:
  class MeterTimer;

  // The target of the API: the engine, or the test's stand-in.
  std::shared_ptr<RtcHelperBase> engine() const;
  // Steps 2 to 4 of every relay: the delegate's call, or the log line of
  // why the event is dropped.
  template <typename Call>
  void relay(const char* missingLine, Call call);

  std::weak_ptr<WebRTCHelper> webRTCHelper_;
  std::weak_ptr<RtcCapturer> rtcCapturer_;
  std::atomic<RtcHelperDelegate*> delegate_{nullptr};
  std::atomic<RtcAudioDeviceTestDelegate*> audioDeviceTestDelegate_{nullptr};
  std::atomic<int32_t> testedAudioDeviceType_{0};

  mutable std::mutex mutex_;  // the members below
  std::shared_ptr<RtcHelperBase> engineForTesting_;
  std::unique_ptr<MeterTimer> audioDeviceTestDispatchSource_;
  std::unique_ptr<rtcf::AudioDeviceListener> audioDeviceChangeBlock_;
};

}  // namespace mtrtcmp
