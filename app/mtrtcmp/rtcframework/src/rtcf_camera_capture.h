// The cameras' capture over a capture module of the library, with the
// watcher that ends it when its device leaves or stops delivering pictures.
// The V4L2 module's captures are these; the layer's tests drive one over a
// module of their own.

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "api/scoped_refptr.h"
#include "modules/video_capture/video_capture.h"
#include "rtcframework/rtcframework.h"

namespace rtcf::internal {

struct CameraWatch {
  std::chrono::milliseconds checkEvery{1000};
  // No picture for this long ends the capture.
  std::chrono::milliseconds picturesWithin{5000};
  // True once the device is known to be gone (unplugged).
  std::function<bool()> deviceGone;
};

// Starts `module` at the capability, its pictures (as I420) to the sink;
// null with *error set when the module does not start. `name` names the
// camera in the error texts.
std::unique_ptr<CameraCapture> StartCameraCapture(rtc::scoped_refptr<webrtc::VideoCaptureModule> module,
                                                  const webrtc::VideoCaptureCapability& capability,
                                                  const std::string& name, CameraSink* sink, CameraWatch watch,
                                                  std::string* error);

}  // namespace rtcf::internal
