/*
 * Device queries are answered from public fields, and successful changes are written back to them,
 * so a test can arrange a state, run the window and read the result from the same place. Commands
 * are logged before success is decided, which means refused ones appear in the log too; queries
 * and delegate registration are not logged. Type 0 selects the inputs. For names, counts and
 * indexes any other type means the outputs, while the volume calls accept only 0 and 1.
 */
#pragma once
// A stand-in of the media bridge's devices for the window's tests: lists the
// test sets, answers the test chooses, every command recorded in order
// ("changeAudioDevice 1 0", "setCameraCapturerDevice 2",
// "startDesktopCapturerWithExcludedWindowId 4194310", ...). Installed for
// the object's life.
#include <cstdint>
#include <string>
#include <vector>

#include "meeting/rtcdevices.h"
#include "mtrtcmphost/rtcdevices_api.h"

namespace orbuitest {

class RtcDevicesDouble : public mtrtcmphost::RtcDeviceApi {
 public:
  RtcDevicesDouble() { orbui::setRtcDevices(this); }
  // Clears the installed device API instead of restoring an earlier one, so use one instance at a
  // time.
  ~RtcDevicesDouble() override { orbui::setRtcDevices(nullptr); }
  // The installed pointer is this object's address, and a copy's destructor would uninstall the
  // original.
  RtcDevicesDouble(const RtcDevicesDouble&) = delete;
  RtcDevicesDouble& operator=(const RtcDevicesDouble&) = delete;

  // ---- what the test sets
  std::vector<std::string> inputs{"Mic"};
  std::vector<std::string> outputs{"Speaker"};
  std::vector<mtrtcmphost::RtcCameraDevice> cameras{{"cam0", "Camera"}};
  // The indexes are positions in the lists above and are returned unchecked. A test that shortens
  // a list has to adjust them itself.
  int16_t inputIndex = 0;
  int16_t outputIndex = 0;
  int16_t cameraIndex = 0;
  // Indexed by type, 0 for input and 1 for output.
  uint32_t volume[2] = {128, 128};
  bool countFails = false;       // audioDevicesNumber answers -1
  bool changeSucceeds = true;    // changeAudioDevice / setCameraCapturerDevice
  bool commandSucceeds = true;   // the volume, the still image and the capture
  // Grows for the object's whole life; nothing here clears it.
  std::vector<std::string> calls;
  mtrtcmphost::RtcAudioDeviceTestDelegate* delegate = nullptr;

  // Tells the listener that the default device of the type changed (as the
  // bridge's PulseAudio listener does).
  void defaultDeviceChanged(int32_t type) {
    // Only notifies, and does nothing without a listener. Set inputIndex or outputIndex first if
    // the listener should find a new default.
    if (delegate != nullptr) delegate->audioDeviceChangedWithType(*this, type);
  }
  // Compares the whole string, arguments included: after "changeAudioDevice 1 0", asking for
  // "changeAudioDevice" alone gives 0.
  int countOf(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }

  // ---- RtcDeviceApi
  int16_t audioDevicesNumber(int32_t type) override {
    // Only the count fails; names and indexes are still answered from the lists.
    if (countFails) return -1;
    return static_cast<int16_t>(list(type).size());
  }
  std::string audioDeviceName(int16_t index, int32_t type) override {
    const std::vector<std::string>& l = list(type);
    // An index outside the list yields an empty name instead of an error.
    return index >= 0 && static_cast<size_t>(index) < l.size() ? l[static_cast<size_t>(index)] : std::string();
  }
  int16_t audioDeviceIndexWithType(int32_t type) override { return type == 0 ? inputIndex : outputIndex; }
  bool changeAudioDevice(int16_t index, int32_t type) override {
    calls.push_back("changeAudioDevice " + std::to_string(index) + " " + std::to_string(type));
    // With the single default input, index 1 is logged but refused, and inputIndex stays 0.
    if (!changeSucceeds || index < 0 || static_cast<size_t>(index) >= list(type).size()) return false;
    (type == 0 ? inputIndex : outputIndex) = index;
    return true;
  }
  bool setAudioDeviceVolume(uint32_t v, int32_t type) override {
    calls.push_back("setAudioDeviceVolume " + std::to_string(v) + " " + std::to_string(type));
    // The type is checked before it is used as an index, as the array has just two entries.
    if (!commandSucceeds || (type != 0 && type != 1)) return false;
    volume[type] = v;
    return true;
  }
  bool audioDeviceVolume(uint32_t* v, int32_t type) override {
    if (v == nullptr || (type != 0 && type != 1)) return false;
    *v = volume[type];
    return true;
  }
  std::vector<mtrtcmphost::RtcCameraDevice> cameraCapturerDevices() override { return cameras; }
  int16_t cameraCapturerDeviceIndex() override { return cameraIndex; }
  bool setCameraCapturerDevice(int16_t index) override {
    calls.push_back("setCameraCapturerDevice " + std::to_string(index));
    // A refused change leaves cameraIndex as it was, though the call is already logged.
    if (!changeSucceeds || index < 0 || static_cast<size_t>(index) >= cameras.size()) return false;
    cameraIndex = index;
    return true;
  }
  void restartCameraCapturerDevice() override { calls.push_back("restartCameraCapturerDevice"); }
  // Keeps the bare pointer without owning it, so the listener must outlive its registration or
  // pass null to end it.
  void setAudioDeviceTestDelegate(mtrtcmphost::RtcAudioDeviceTestDelegate* d) override { delegate = d; }
  bool setStaticImage(const std::string& path) override {
    calls.push_back("setStaticImage " + path);
    return commandSucceeds;
  }
  bool startDesktopCapturerWithExcludedWindowId(uint64_t windowId) override {
    calls.push_back("startDesktopCapturerWithExcludedWindowId " + std::to_string(windowId));
    return commandSucceeds;
  }
  void stopDesktopCapturer() override { calls.push_back("stopDesktopCapturer"); }

 private:
  // Returns a reference to the live list, so edits made by a test count from the next call on.
  const std::vector<std::string>& list(int32_t type) const { return type == 0 ? inputs : outputs; }
};

}  // namespace orbuitest
