// Cameras, the still image, the audio devices and the device lists of the
// device agent.
//
// Cameras come from the layer's camera module through the camera capturer
// class; the camera check is "a camera that opens": the module lists only the
// cameras it can open, and there is no permission step on this system.
// Microphones and speakers are the factory's audio device module.

#include <algorithm>
#include <limits>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <utility>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "imagefile.h"
#include "rtccapturer.h"
#include "rtcimagecapturer.h"
#include "rtclog.h"
#include "structagent.pb.h"
#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// Opens cameras, switches the main stream between camera and still image, forwards audio device
// calls and posts device lists. A camera start takes the stored cameraIndex, picks a format and a
// frame rate for that device, and hands both to one of two capturers, meeting or settings preview.
// Both capturers share cameraIndex; their slots are guarded by cameraCapturerMutex. Switching the
// main stream's source runs on the serial queue when there is one. Audio calls reach the devices
// through audioControl, which can make the peer connection factory first.
constexpr int64_t kDevSettingMaxFps = 10;

// The post's result is dropped, so the list senders report nothing back to their callers.
void DevPost(const CMtMsg& msg) { (void)MtRtcMpPostMsg(msg); }

// Camera entries in list order: unique id, name, status true.
mt::TMTAgentCameraInfolist DevCameraList(const std::vector<rtcf::CameraDevice>& devices) {
  mt::TMTAgentCameraInfolist list;
  for (const rtcf::CameraDevice& device : devices) {
    mt::TMTAgentCameraInfo* info = list.add_camera();
    info->set_id(device.uniqueId);
    info->set_name(device.localizedName);
    info->set_status(true);
  }
  return list;
}

int DevLogResult(bool ok) { return ok ? 1 : 0; }

// The name the logs give a camera capturer slot.
const char* DevCameraCapturerName(int32_t type) {
  // Any type other than the meeting camera counts as the settings camera, the same rule
  // cameraCapturer uses to pick a slot.
  return type == kRtcMeetingCameraType ? "modifyCameraVideoCapturer" : "settingCameraVideoCapturer";
}

}  // namespace

// ---------------------------------------------------------------- cameras

std::shared_ptr<RtcCameraVideoCapturer> WebRTCHelper::cameraCapturer(int32_t type, bool create) {
  // Set only by the call that creates the capturer, so registration happens once per created
  // object and after the mutex is released.
  std::shared_ptr<RtcCameraVideoCapturer> made;
  {
    std::lock_guard<std::mutex> lock(cameraCapturerMutex);
    std::shared_ptr<RtcCameraVideoCapturer>& slot =
        type == kRtcMeetingCameraType ? modifyCameraVideoCapturer : settingCameraVideoCapturer;
    // With create false an empty slot is answered as null, so a caller can look for a capturer
    // without bringing one into being.
    if (slot || !create) return slot;
    slot = RtcCameraVideoCapturer::init();  // without a delegate
    made = slot;
  }
  // If init gave null, the slot is still empty: nothing is registered and the next call with
  // create set tries again.
  if (made) registerCameraCapturer(made, type);
  return made;
}

// Called with a new capturer by cameraCapturer and with null by releaseCameraCapturers. The camera
// type doubles as the slot number in the capture manager.
void WebRTCHelper::registerCameraCapturer(const std::shared_ptr<RtcCameraVideoCapturer>& capturer, int32_t type) {
  // The capture manager is known from the first camera on.
  if (!rtcCapturer) rtcCapturer = RtcCapturer::sharedInstance();
  // Without a capture manager the capturer still sits in its slot here and can be started; it is
  // just not registered.
  if (!rtcCapturer) return;
  rtcCapturer->setVideoCapturer(capturer, type);  // a null capturer clears the slot
}

std::vector<rtcf::CameraDevice> WebRTCHelper::cameraCapturerDevices() {
  return RtcCameraVideoCapturer::captureDevices();
}

// Only stores the choice. A running camera stays on its old device until a start or
// restartCameraCapturerDevice reads the index again. With two cameras listed, 0 and 1 are
// accepted, 2 is refused and the earlier choice stays.
bool WebRTCHelper::setCameraCapturerDevice(int16_t index) {
  const size_t count = RtcCameraVideoCapturer::captureDevices().size();
  if (index < 0 || static_cast<size_t>(index) >= count) return false;
  cameraIndex = index;
  return true;
}

// The position takes no part in the choice; the stored index decides. Unlike startCameraOfType,
// which starts nothing for an index beyond the list, this falls back to the first camera and
// stores that correction.
std::optional<rtcf::CameraDevice> WebRTCHelper::findDeviceForPosition(CameraPosition) {
  const std::vector<rtcf::CameraDevice> devices = RtcCameraVideoCapturer::captureDevices();
  if (devices.empty()) return std::nullopt;
  if (cameraIndex < 0) {
    RtcLog("findDeviceForPosition _cameraIndex<0 reset");
    cameraIndex = 0;
  }
  // The list can have shrunk since the index was stored: index 2 with two cameras left becomes 0.
  // Index 0 is valid here because an empty list has already returned.
  if (devices.size() <= static_cast<size_t>(cameraIndex)) {
    RtcLog("findDeviceForPosition captureDevices.count<=_cameraIndex reset");
    cameraIndex = 0;
  }
  return devices[static_cast<size_t>(cameraIndex)];
}

// Picks the format whose width and height differ least in sum from the wanted size. For a wanted
// 1280x720, 1920x1080 is 640+360=1000 away and 640x480 is 640+240=880 away, so 640x480 wins. Also
// records the chosen size in cameraCapturerWidth and cameraCapturerHeight, so a call is not a mere
// query.
std::optional<rtcf::CameraFormat> WebRTCHelper::selectFormatForDevice(const rtcf::CameraDevice& device) {
  const std::vector<rtcf::CameraFormat> formats = RtcCameraVideoCapturer::supportedFormatsForDevice(device);
  const int64_t wantedWidth = capturerWidth();
  const int64_t wantedHeight = capturerHeight();
  // Before the meeting camera exists there is no preferred pixel format:
  // ties keep the first format.
  std::shared_ptr<RtcCameraVideoCapturer> meeting = cameraCapturer(kRtcMeetingCameraType);
  const uint32_t preferred = meeting ? meeting->preferredOutputPixelFormat() : 0;
  // Starts above the distance of any real frame size, so the first format listed is taken before
  // ties matter.
  int64_t best = INT32_MAX;
  std::optional<rtcf::CameraFormat> selected;
  for (const rtcf::CameraFormat& format : formats) {
    const int64_t distance = std::llabs(wantedWidth - format.width) + std::llabs(wantedHeight - format.height);
    if (distance < best) {
      selected = format;
      // Among equally near formats the preferred pixel format replaces the earlier pick; if
      // several have it, the last one listed stays.
      best = distance;
    } else if (distance == best && preferred != 0 && format.pixelFormat == preferred) {
      selected = format;
    }
  }
  const int width = selected ? selected->width : 0;
  const int height = selected ? selected->height : 0;
  RtcLog("selectFormatForDevice width:%d,height:%d", width, height);
  // Written even when nothing was selected, which leaves 0x0 as the recorded size. The clamp keeps
  // a negative size from turning into a huge unsigned value.
  cameraCapturerWidth = static_cast<uint64_t>(std::max(width, 0));
  cameraCapturerHeight = static_cast<uint64_t>(std::max(height, 0));
  return selected;
}

// Takes the highest maximum over the format's ranges, caps it at maxFrameRate() and cuts the
// fraction: 29.97 under a cap of 30 gives 29. A format without ranges gives 0.
int64_t WebRTCHelper::selectFpsForFormat(const rtcf::CameraFormat& format) const {
  double top = 0;
  for (const rtcf::FrameRateRange& range : format.frameRateRanges) top = std::max(top, range.maxFrameRate);
  top = std::min(top, static_cast<double>(maxFrameRate()));
  return static_cast<int64_t>(top);
}

bool WebRTCHelper::isCameraEnable() {
  if (!RtcCameraVideoCapturer::captureDevices().empty()) return true;
  RtcLog("isCameraEnable failed:该设备不能打开摄像头");
  return false;
}

std::shared_ptr<RtcCaptureSession> WebRTCHelper::startCameraCapturerDevice() {
  RtcLog("WebRTCHelper startCameraCapturerDevice ");
  // The largest int64 value means no extra cap, so the rate from selectFpsForFormat stands for the
  // meeting camera.
  return startCameraOfType(kRtcMeetingCameraType, "startCameraCapturerDevice _cameraIndex>=captureDevices.count ",
                           std::numeric_limits<int64_t>::max());
}

// The meeting camera or the settings preview on the chosen camera: a negative
// index stops the capturer of that type and is reset; an index beyond the
// list, or a camera without formats, starts nothing.
std::shared_ptr<RtcCaptureSession> WebRTCHelper::startCameraOfType(int32_t type, const char* outOfRangeLine,
                                                                   int64_t maxFps) {
  const std::vector<rtcf::CameraDevice> devices = RtcCameraVideoCapturer::captureDevices();
  if (type == kRtcSettingCameraType) RtcLog("captureDevices count:%d", static_cast<int>(devices.size()));
  if (cameraIndex < 0) {
    if (std::shared_ptr<RtcCameraVideoCapturer> capturer = cameraCapturer(type)) capturer->stopCapture();
    // After this reset the next start, of either type, opens the first camera, because both share
    // the index.
    cameraIndex = 0;
    return nullptr;
  }
  if (static_cast<size_t>(cameraIndex) >= devices.size()) {
    RtcLog("%s", outOfRangeLine);
    return nullptr;
  }
  const rtcf::CameraDevice& device = devices[static_cast<size_t>(cameraIndex)];
  std::optional<rtcf::CameraFormat> format = selectFormatForDevice(device);
  if (!format) {
    RtcLog("No valid formats for device %s", device.uniqueId.c_str());
    return nullptr;
  }
  // Made only after a device and a format are found, so the failures above leave no new capturer
  // behind. It also means that on the very first meeting start the format was chosen without a
  // preferred pixel format.
  std::shared_ptr<RtcCameraVideoCapturer> capturer = cameraCapturer(type, true);
  if (!capturer) return nullptr;
  // The lower rate wins: a format that gives 30 runs at 10 in the settings preview and at 30 for
  // the meeting.
  capturer->startCaptureWithDevice(device, *format, std::min(selectFpsForFormat(*format), maxFps));
  return capturer->captureSession();
}

// Answers a capturer only while its session runs. Null covers both no capturer and an idle one,
// told apart only in the log, so the stop and restart callers do nothing for an idle camera.
std::shared_ptr<RtcCameraVideoCapturer> WebRTCHelper::runningCameraCapturer(int32_t type, const char* operation) {
  std::shared_ptr<RtcCameraVideoCapturer> capturer = cameraCapturer(type);
  if (!capturer) {
    RtcLog("WebRTCHelper %s %s==nil", operation, DevCameraCapturerName(type));
    return nullptr;
  }
  if (!capturer->captureSession()->isRunning()) {
    RtcLog("WebRTCHelper %s %s not running", operation, DevCameraCapturerName(type));
    return nullptr;
  }
  return capturer;
}

void WebRTCHelper::stopCameraCapturerDevice() {
  RtcLog("WebRTCHelper stopCameraCapturerDevice ");
  std::shared_ptr<RtcCameraVideoCapturer> meeting =
      runningCameraCapturer(kRtcMeetingCameraType, "stopCameraCapturerDevice");
  if (!meeting) return;
  // The camera that feeds the meeting keeps running.
  std::shared_ptr<rtcf::VideoSource> feeding = meeting->delegate();
  std::shared_ptr<rtcf::VideoSource> mainSource;
  // Capturing the local by reference works because Sync returns only after the read has run.
  auto read = [this, &mainSource] { mainSource = mainSendVideoSource; };
  // The main source is changed on the serial queue, so it is read there too; without a queue it is
  // read directly.
  if (std::shared_ptr<SerialQueue> queue = serialQueue()) {
    queue->Sync(read);
  } else {
    read();
  }
  // The first test matters when the camera has no delegate and there is no main source: two null
  // pointers would compare equal and the camera would be left running.
  if (feeding && feeding == mainSource) return;
  meeting->stopCapture();
}

// Brings a changed cameraIndex into effect. Only capturers that run now are restarted; an idle one
// stays idle.
void WebRTCHelper::restartCameraCapturerDevice() {
  struct Restart {
    int32_t type;
    std::shared_ptr<RtcCaptureSession> (WebRTCHelper::*start)();
  };
  for (const Restart& row : {Restart{kRtcMeetingCameraType, &WebRTCHelper::startCameraCapturerDevice},
                             Restart{kRtcSettingCameraType, &WebRTCHelper::startSettingCameraCapturerDevice}}) {
    if (std::shared_ptr<RtcCameraVideoCapturer> capturer =
            runningCameraCapturer(row.type, "restartCameraCapturerDevice")) {
      // The capturer stays in its slot, so the start that follows finds the same object rather
      // than making a new one.
      capturer->stopCapture();
      (this->*row.start)();
    }
  }
}

std::shared_ptr<RtcCaptureSession> WebRTCHelper::startSettingCameraCapturerDevice() {
  RtcLog("WebRTCHelper startSettingCameraCapturerDevice ");
  // The preview is capped at kDevSettingMaxFps; a format slower than that keeps its own rate.
  return startCameraOfType(kRtcSettingCameraType, "startSettingCameraCapturerDevice _cameraIndex>=captureDevices.count ",
                           kDevSettingMaxFps);
}

// Unlike the meeting camera's stop, this does not look at the delegate: a running preview is
// stopped in any case.
void WebRTCHelper::stopSettingCameraCapturerDevice() {
  if (std::shared_ptr<RtcCameraVideoCapturer> setting =
          runningCameraCapturer(kRtcSettingCameraType, "stopSettingCameraCapturerDevice")) {
    setting->stopCapture();
  }
}

void WebRTCHelper::startCapture() {
  // Made before the format is chosen, so selectFormatForDevice can already use this capturer's
  // preferred pixel format to break ties.
  std::shared_ptr<RtcCameraVideoCapturer> meeting = cameraCapturer(kRtcMeetingCameraType, true);
  RtcLog("WebRTCHelper startCapture capturer:%lu",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(meeting.get())));
  if (!meeting) return;
  const CameraPosition position = usingFrontCamera ? CameraPosition::kFront : CameraPosition::kBack;
  std::optional<rtcf::CameraDevice> device = findDeviceForPosition(position);
  if (!device) {
    RtcLog("No camera device %s", usingFrontCamera ? "front" : "back");
    return;
  }
  std::optional<rtcf::CameraFormat> format = selectFormatForDevice(*device);
  if (!format) {
    RtcLog("No valid formats for device %s", device->uniqueId.c_str());
    return;
  }
  meeting->startCaptureWithDevice(*device, *format, selectFpsForFormat(*format));
}

// Stops the meeting camera without asking whether it runs or feeds the main stream, which
// stopCameraCapturerDevice does ask.
void WebRTCHelper::stopCapture() {
  RtcLog("WebRTCHelper stopCapture");
  if (std::shared_ptr<RtcCameraVideoCapturer> meeting = cameraCapturer(kRtcMeetingCameraType)) meeting->stopCapture();
}

void WebRTCHelper::switchCamera() {
  stopCapture();
  // Flipped between the stop and the start, so startCapture already works with the new side.
  usingFrontCamera = !usingFrontCamera;
  startCapture();
}

// Swaps what feeds the main stream. The outgoing source is stopped and detached before the other
// one is started, so the two do not feed the stream side by side.
void WebRTCHelper::turnOnCamera(bool on) {
  RtcLog("WebRTCHelper turnOnCamera:%d", on ? 1 : 0);
  isCameraTurnOn = on;
  // The main stream is made and changed on the serial queue; without one
  // there is no stream yet and the flag takes effect when it is made.
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) return;
  // The caller waits until the whole switch is done. Without a main source only the flag has
  // changed.
  queue->Sync([this, on] {
    if (!mainSendVideoSource) return;
    if (on) {
      stopMainSendImageCapture();
      if (mainSendImageCapturer) mainSendImageCapturer->setDelegate(nullptr);
      startMainSendCameraCapture(true);
      // Sets the camera's size again, since startMainSendImageCapture may have adapted the source
      // to the still image's own size.
      mainSendVideoSource->adaptOutputFormat(static_cast<int>(capturerWidth()), static_cast<int>(capturerHeight()),
                                             static_cast<int>(maxFrameRate()));
    } else {
      stopMainSendCameraCapture();
      if (std::shared_ptr<RtcCameraVideoCapturer> meeting = cameraCapturer(kRtcMeetingCameraType)) {
        // Once detached, the camera no longer counts as feeding the meeting, so
        // stopCameraCapturerDevice is free to stop it.
        meeting->setDelegate(nullptr);
      }
      startMainSendImageCapture();
    }
    if (std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData()) {
      // The plan is recalculated before the stream's bitrate is changed. The second stream counts
      // as present when its track exists.
      plan->calculateWithSecondStream(secondSendVideoTrack != nullptr, on);
    }
    changeMainSendStreamBitrateBps();
  });
}

void WebRTCHelper::turnOnCamera(bool on, const std::string& imagePath) {
  isCameraTurnOn = on;
  if (on) {
    // Forgets the file, so a later switch-off through the one-argument form has no configured
    // image unless a path is set again.
    mainSendImagePath.clear();
  } else {
    mainSendImagePath = imagePath;
  }
  // Must come after the path is stored, because switching off reads mainSendImagePath inside this
  // call.
  turnOnCamera(on);
}

// ---------------------------------------------------------------- main stream

void WebRTCHelper::startMainSendImageCapture() {
  RtcLog("WebRTCHelper startMainSendImageCapture");
  if (!rtcCapturer) rtcCapturer = RtcCapturer::sharedInstance();
  if (!mainSendImageCapturer) {
    mainSendImageCapturer = std::make_shared<RtcImageCapturer>();
    if (rtcCapturer) rtcCapturer->setVideoCapturer(mainSendImageCapturer, RtcCapturer::kStaticImageCapturer);
  }
  // Set on every start, since switching the camera on clears the delegate while the capturer
  // object is kept.
  mainSendImageCapturer->setDelegate(mainSendVideoSource);

  // The desktop's still image, else the configured file.
  std::shared_ptr<const RtcPicture> image = rtcCapturer ? rtcCapturer->staticImage() : nullptr;
  if (!image) {
    if (mainSendImagePath.empty()) {
      RtcLog("startMainSendImageCapture _mainSendImagePath ==nil");
    } else {
      std::string error;
      // The error text is not used further; a failed decode leaves the image null and ends in the
      // log line below.
      image = DecodeImageFile(mainSendImagePath, &error);
    }
  }
  if (image) {
    mainSendImageCapturer->startCapture();
    mainSendImageCapturer->captureImage(image);
  } else {
    RtcLog("startMainSendImageCapture read image failed,path:%s", mainSendImagePath.c_str());
  }

  // Without a main source the capturer is prepared but there is no output format to adapt.
  if (!mainSendVideoSource) return;
  // Both sides must be set: a stored 1280x0 counts as no size and the camera's size is used
  // instead.
  if (mainSendImageCapturerWidth != 0 && mainSendImageCapturerHeight != 0) {
    mainSendVideoSource->adaptOutputFormat(static_cast<int>(mainSendImageCapturerWidth),
                                           static_cast<int>(mainSendImageCapturerHeight),
                                           static_cast<int>(maxFrameRate()));
  } else {
    mainSendVideoSource->adaptOutputFormat(static_cast<int>(capturerWidth()), static_cast<int>(capturerHeight()),
                                           static_cast<int>(maxFrameRate()));
  }
}

void WebRTCHelper::stopMainSendImageCapture() {
  RtcLog("WebRTCHelper stopMainSendImageCapture");
  if (mainSendImageCapturer) mainSendImageCapturer->stopCapture();
  if (rtcCapturer) rtcCapturer->setVideoCapturer(nullptr, RtcCapturer::kStaticImageCapturer);
}

// ---------------------------------------------------------------- teardown

void WebRTCHelper::detachDeviceCapturers(bool full) {
  if (mainSendImageCapturer) {
    // Detached before it is stopped, so nothing more is passed to the main source while the
    // capturer shuts down.
    mainSendImageCapturer->setDelegate(nullptr);
    mainSendImageCapturer->stopCapture();
    mainSendImageCapturer.reset();
  }
  std::shared_ptr<RtcCameraVideoCapturer> meeting = cameraCapturer(kRtcMeetingCameraType);
  if (!meeting) return;
  meeting->setDelegate(nullptr);
  // Without full the meeting camera loses its delegate but is not stopped.
  if (full) meeting->stopCapture();
}

void WebRTCHelper::releaseCameraCapturers() {
  for (int32_t type : {kRtcMeetingCameraType, kRtcSettingCameraType}) {
    std::shared_ptr<RtcCameraVideoCapturer> capturer;
    {
      std::lock_guard<std::mutex> lock(cameraCapturerMutex);
      // Moving out empties the slot under the lock, so other threads no longer find this capturer.
      // Stopping it then happens outside the mutex, with the local pointer keeping it alive.
      capturer = std::move(type == kRtcMeetingCameraType ? modifyCameraVideoCapturer : settingCameraVideoCapturer);
    }
    if (!capturer) continue;
    capturer->setDelegate(nullptr);
    if (capturer->captureSession()->isRunning()) capturer->stopCapture();
    // The manager's slot is cleared last, after the capturer is detached and stopped.
    registerCameraCapturer(nullptr, type);
  }
}

// ---------------------------------------------------------------- audio devices

int16_t WebRTCHelper::audioDevicesNumber(int32_t type) {
  // Makes the factory when needed, so devices can be counted before anything else has created it.
  // A missing factory reads as no devices.
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return 0;
  return control->audioDevicesNumber(type);
}

std::string WebRTCHelper::audioDeviceName(int16_t index, int32_t type) {
  RtcLog("WebRTCHelper audioDeviceName:%d type:%d", index, type);
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return std::string();
  return control->audioDeviceName(index, type);
}

// Runs stop, set and init in that order, and each runs whatever the one before answered. Only the
// set result decides whether the index is stored; type 0 is the input and any other type the
// output.
WebRTCHelper::AudioDeviceSwitch WebRTCHelper::switchAudioDevice(rtcf::AudioDeviceControl& control, int16_t index,
                                                                 int32_t type) {
  AudioDeviceSwitch done;
  done.stopResult = control.stopAudioDevice(type);
  done.result = control.setAudioDevice(index, type);
  done.initResult = control.initAudioDevice(type);
  if (done.result == 0) (type == 0 ? audioInputDeviceIndex : audioOutputDeviceIndex) = index;
  return done;
}

// Success means that the set step succeeded; a failed stop or init shows only in the log.
bool WebRTCHelper::setAudioDevice(int16_t index, int32_t type) {
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return false;
  const AudioDeviceSwitch done = switchAudioDevice(*control, index, type);
  RtcLog("WebRTCHelper setAudioDevice:%d type:%d,result:%d,stopResult:%d,initResult:%d", index, type, done.result,
         done.stopResult, done.initResult);
  return done.result == 0;  // on failure the stored index stays
}

bool WebRTCHelper::changeAudioDevice(int16_t index, int32_t type) {
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return false;
  if (type == 1 && isQuiet) {
    // The speaker is muted: switch it without starting playout.
    const AudioDeviceSwitch done = switchAudioDevice(*control, index, type);
    RtcLog("WebRTCHelper _isQuiet changeAudioDevice :%d type:%d,result:%d,stopResult:%d,startResult:%d", index, type,
           done.result, done.stopResult, done.initResult);
    return done.result == 0;
  }
  // Microphones, and speakers that are not quiet, go through the control's single change call
  // instead of the separate stop, set and init.
  const int32_t result = control->changeAudioDevice(index, type);
  RtcLog("WebRTCHelper changeAudioDevice:%d type:%d,result:%d", index, type, result);
  if (result != 0) return false;  // the stored index stays
  (type == 0 ? audioInputDeviceIndex : audioOutputDeviceIndex) = index;
  return true;
}

// The factory's audio device operations (the factory made first when `make`);
// null without a factory.
rtcf::AudioDeviceControl* WebRTCHelper::audioControl(bool make) {
  if (make) initPeerConnectionFactory();
  // The pointer refers into the factory, which keeps ownership: use it for the call at hand and do
  // not store it.
  return peerConnectionFactory ? &peerConnectionFactory->audioDevices() : nullptr;
}

// Answers the stored index without asking the control. A failed switch leaves it at the previous
// device.
int16_t WebRTCHelper::audioDeviceIndexWithType(int32_t type) const {
  return type == 0 ? audioInputDeviceIndex : audioOutputDeviceIndex;
}

bool WebRTCHelper::setAudioDeviceVolume(uint32_t volume, int32_t type) {
  RtcLog("WebRTCHelper setAudioDeviceVolume:%u type:%d", volume, type);
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return false;
  return control->setAudioDeviceVolume(volume, type);
}

bool WebRTCHelper::audioDeviceVolume(uint32_t* volume, int32_t type) {
  RtcLog("WebRTCHelper audioDeviceVolume type:%d", type);
  rtcf::AudioDeviceControl* control = audioControl(true);
  // A null output pointer is refused here, before the control is asked.
  if (!control || volume == nullptr) return false;
  return control->audioDeviceVolume(volume, type);
}

bool WebRTCHelper::setAudioDeviceMute(bool mute, int32_t type) {
  RtcLog("WebRTCHelper setAudioDeviceMute:%d type:%d", DevLogResult(mute), type);
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return false;
  return control->setAudioDeviceMute(mute, type);
}

bool WebRTCHelper::audioDeviceMute(bool* mute, int32_t type) {
  RtcLog("WebRTCHelper audioDeviceMute type:%d", type);
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control || mute == nullptr) return false;
  return control->audioDeviceMute(mute, type);
}

bool WebRTCHelper::audioDeviceTestStart(int32_t type, const std::string& soundPath) {
  RtcLog("WebRTCHelper audioDeviceTestStart type:%d", type);
  rtcf::AudioDeviceControl* control = audioControl(true);
  if (!control) return false;
  return control->audioDeviceTestStart(type, soundPath);
}

bool WebRTCHelper::audioDeviceTestStop(int32_t type) {
  RtcLog("WebRTCHelper audioDeviceTestStop type:%d", type);
  // No factory is made just to stop a test; without one the answer is false.
  rtcf::AudioDeviceControl* control = audioControl(false);
  if (!control) return false;
  return control->audioDeviceTestStop(type);
}

uint16_t WebRTCHelper::audioDeviceTestPower(int32_t type) {
  RtcLog("WebRTCHelper audioDeviceTestPower type:%d", type);
  // Also leaves the factory alone, so a power of 0 can mean that there is no factory.
  rtcf::AudioDeviceControl* control = audioControl(false);
  if (!control) return 0;
  return control->audioDeviceTestPower(type);
}

void WebRTCHelper::admInit() {
  if (rtcf::AudioDeviceControl* control = audioControl(true)) control->admInit();
}

void WebRTCHelper::admTerminate() {
  if (rtcf::AudioDeviceControl* control = audioControl(true)) control->admTerminate();
}

// Terminates the audio device module before initialising it again; the order is what makes this a
// restart.
void WebRTCHelper::receiveWakeNote() {
  RtcLog("receiveWakeNote admTerminate");
  admTerminate();
  RtcLog("receiveWakeNote admInit");
  admInit();
}

void WebRTCHelper::setAudioPlayoutToSpeaker() { RtcLog("setAudioPlayoutToSpeaker"); }

// ---------------------------------------------------------------- device lists

void WebRTCHelper::requestCameraList() {
  RtcLog("WebRTCHelper requestCameraList");
  postCameraList(ev::Ev_MT_Agent_GetCameraList_Ntf, "sendCameraList");
}

void WebRTCHelper::requestUpdateCameraList() {
  RtcLog("WebRTCHelper requestUpdateCameraList");
  postCameraList(ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf, "sendUpdateCameraList");
}

// Shared by the request and the update, which differ only in message id and log name. Both carry
// the full list, and an empty list is posted too.
void WebRTCHelper::postCameraList(const char* msgId, const char* logName) {
  const std::vector<rtcf::CameraDevice> devices = RtcCameraVideoCapturer::captureDevices();
  CMtMsg msg;
  msg.SetMsgId(msgId);
  msg.AddBody(DevCameraList(devices));
  DevPost(msg);
  RtcLog("WebRTCHelper %s count:%d", logName, static_cast<int>(devices.size()));
}

void WebRTCHelper::requestMicphoneList() {
  RtcLog("WebRTCHelper requestMicphoneList");
  mt::TMTAgentMicrophoneList list;
  const int16_t count = audioDevicesNumber(0);
  // The count is read once before the loop. A count of 0 skips it, and the empty list is still
  // sent.
  for (int16_t i = 0; i < count; ++i) {
    // The sound server names its sources uniquely: the name is the id too.
    const std::string name = audioDeviceName(i, 0);
    mt::TMTAgentMicrophoneInfo* info = list.add_micinfo();
    info->set_id(name);
    info->set_name(name);
    info->set_status(true);
  }
  sendMicphoneList(list);
}

void WebRTCHelper::requestUpdateMicphoneList() {
  RtcLog("WebRTCHelper requestUpdateMicphoneList");
  sendUpdateMicphoneList();
}

void WebRTCHelper::sendMicphoneList(const mt::TMTAgentMicrophoneList& list) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_GetMicphoneList_Ntf);
  msg.AddBody(list);
  DevPost(msg);
  RtcLog("WebRTCHelper sendMicphoneList count:%d", list.micinfo_size());
}

// Carries no body, unlike the camera update: it tells only that the microphones changed, and the
// list itself goes out through sendMicphoneList.
void WebRTCHelper::sendUpdateMicphoneList() {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf);
  DevPost(msg);
}

}  // namespace mtrtcmp
