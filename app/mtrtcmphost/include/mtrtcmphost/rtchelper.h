#pragma once
// The desktop's RtcHelper: the one facade of the media bridge in the stack's
// process. Its calls become messages to the bridge's application "OrbRtc"
// over the node of the running bridge (BridgeProcess::Node()); the bridge's
// RtcHelper reports its engine's events back to the application "OrbRtc" of
// this process, which takes messages from that node only and hands the
// events to the delegate one at a time, in order, on one thread of its own
// (the facade's event thread). No call waits for the bridge but the device
// calls that answer (rtcdevices_api.h: one request and answer, at most 2 s).
//
//   mtrtcmphost::BridgeProcess bridge(...);
//   if (bridge.Start()) mtrtcmphost::RtcHelper::sharedInstance().bind(bridge);
//   RtcHelper::sharedInstance().setDelegate(model);
//   ...
//   RtcHelper::sharedInstance().unbind();   // before the bridge goes
//
// Tracks stay in the bridge: the desktop holds handles (RtcTrack) made from
// the bridge's reports. A handle is good for the bridge that reported it: when
// the bridge ends (and is started again) the handles and the frame rings of
// that bridge are dropped and the delegate hears status 1 once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtrtcmphost/rtcdevices_api.h"
#include "mtrtcmphost/rtchelper_api.h"

namespace framering {
class FrameChannelClient;
class FrameRingReader;
}

namespace mtrtcmphost {

class BridgeProcess;

// The start configuration of the bridge's engine (applied when a call
// connects). Every field starts at zero.
struct RtcConfigData {
  bool isCameraOn = false;        // the camera at call start; otherwise the static image
  std::string staticImagePath;    // the image sent while the camera is off
  uint32_t staticImageWidth = 0;
  uint32_t staticImageHeight = 0;
  bool isMicrophoneOn = false;    // otherwise the call starts muted
  int32_t sendBandType = 0;       // 1 512, 2 768, 3 1024, 4 1536, 5 2048, 6 3072, 7 4096 kbit/s
};

// Where attachRenderer gets a track's frames: by default the frame client
// of the bound bridge (tests may set their own).
class RtcFrameSource {
 public:
  virtual ~RtcFrameSource() = default;
  // A reader of trackId's frames fitted into width x height; null when the
  // frames cannot be asked for.
  virtual std::shared_ptr<framering::FrameRingReader> attach(const std::string& trackId, int width,
                                                             int height) = 0;
  // Every ring of the bridge that ended goes.
  virtual void dropAll() = 0;
};

class RtcHelper final : public RtcHelperApi, public RtcDeviceApi {
 public:
  // The one facade, made on the first call (from any thread); never null,
  // never destroyed.
  static RtcHelper& sharedInstance();

  RtcHelper(const RtcHelper&) = delete;
  RtcHelper& operator=(const RtcHelper&) = delete;

  // Binds the facade to a started bridge: starts the application "OrbRtc"
  // (once per run of the platform), which takes the messages of the bridge's
  // node only, and the event thread, and tells the bridge. The bridge object
  // must outlive the binding; the facade follows the bridges it starts
  // after one ended. A second bind replaces the first.
  void bind(BridgeProcess& bridge);
  // Lets go of the bridge (and tells it): the calls go nowhere, the bridge's
  // messages are dropped, events not yet delivered too, and the handles are
  // let go. Waits for a delegate call that runs now to end (from the
  // delegate itself it does not wait).
  void unbind();
  bool bound() const;
  // The frames' way in place of the bound bridge's frame client
  // (BridgeProcess::FrameClient()); null: the bridge's again. Kept across
  // bridge restarts; dropAll() is called when a bridge ends.
  void setFrameSource(std::shared_ptr<RtcFrameSource> source);
  // The bound bridge's frame client of the moment (the readers' doorbell,
  // resize and detach, and the bridge's answers to be read); null while no
  // bridge runs or none is bound.
  std::shared_ptr<framering::FrameChannelClient> frameClient() const;

  // ---- RtcHelperApi
  void setDelegate(RtcHelperDelegate* delegate) override;
  RtcHelperDelegate* delegate() const override;
  bool isWebRTCCallDisconnected() const override;
  void callDisconnected() override;
  void initAssistantStreamId(const std::optional<std::string>& streamId) override;
  void restartMixAudioStatistic() override;
  void turnOnCamera(bool on) override;
  void switchCamera() override;
  void statisticRepeat(bool start) override;

  // ---- the settings and the in-meeting windows
  // The account's HD right (the login, once per address-server success on
  // RTC): kept, and handed to the bridge's engine with every configuration
  // (initWithConfig), before the call it prepares connects.
  void initWithAbility(bool is1080PEnable);
  bool ability() const;
  void initWithConfig(const RtcConfigData& config);
  void startCameraCapturerDevice();
  void stopCameraCapturerDevice();
  // Whether the bridge's meeting camera runs, as it last reported (false
  // before any report and after the bridge ended).
  bool isCameraCapturerRunning() const;
  // The handle of the local camera's preview while the camera runs; null
  // otherwise.
  RtcTrackPtr localPreviewTrack() const;
  // A reader of the track's frames fitted into width x height device pixels.
  // Null for a track this bridge did not report (or no longer has), for a
  // handle of an ended bridge, for a size outside 1..3840 x 1..2160, or when
  // the frames cannot be asked for (no bridge runs).
  std::shared_ptr<framering::FrameRingReader> attachRenderer(const RtcTrackPtr& track, int width, int height);

  // ---- RtcDeviceApi: devices and capture (the mirror and the bounded
  // commands, rtchelper_devices.cpp)
  int16_t audioDevicesNumber(int32_t type) override;
  std::string audioDeviceName(int16_t index, int32_t type) override;
  int16_t audioDeviceIndexWithType(int32_t type) override;
  bool changeAudioDevice(int16_t index, int32_t type) override;
  bool setAudioDevice(int16_t index, int32_t type) override;
  bool setAudioDeviceVolume(uint32_t volume, int32_t type) override;
  bool audioDeviceVolume(uint32_t* volume, int32_t type) override;
  bool audioDeviceTestStart(int32_t type, const std::string& soundPath) override;
  bool audioDeviceTestStop(int32_t type) override;
  std::vector<RtcCameraDevice> cameraCapturerDevices() override;
  int16_t cameraCapturerDeviceIndex() override;
  bool setCameraCapturerDevice(int16_t index) override;
  void restartCameraCapturerDevice() override;
  bool startSettingCameraCapturerDevice() override;
  void stopSettingCameraCapturerDevice() override;
  bool isSettingCameraCapturerRunning() override;
  RtcTrackPtr settingCameraCapturerPreviewTrack() override;
  RtcTrackPtr cameraCapturerPreviewTrack() override;
  void setAudioDeviceTestDelegate(RtcAudioDeviceTestDelegate* delegate) override;
  bool setStaticImage(const std::string& path) override;
  bool startDesktopCapturerWithExcludedWindowId(uint64_t windowId) override;
  void stopDesktopCapturer() override;

  // ---- counters (the log names each drop)
  // Messages of the bridge refused: from another node, of an unknown name,
  // with bad bodies or ids above 128 bytes.
  uint64_t droppedMessages() const;
  // Bridges that ended while bound.
  uint64_t bridgeEnds() const;

 private:
  RtcHelper();
  ~RtcHelper() override;
  struct State;
  friend struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mtrtcmphost
