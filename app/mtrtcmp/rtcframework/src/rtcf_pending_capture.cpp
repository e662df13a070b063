// Stand-in of the layer's cameras, desktop pictures and picture helpers until its own source holds it.

#include "rtcf_internal.h"

namespace rtcf {

CameraSink::~CameraSink() = default;
CameraCapture::~CameraCapture() = default;
CameraModule::~CameraModule() = default;
DesktopCapturer::~DesktopCapturer() = default;

std::shared_ptr<CameraModule> V4l2CameraModule() { return nullptr; }
void SetCameraModule(std::shared_ptr<CameraModule>) {}
std::shared_ptr<CameraModule> GetCameraModule() { return nullptr; }

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateScreenCapturer(const DesktopCaptureOptions&) {
  return nullptr;
}

void ArgbToI420(const uint8_t*, int, int, int, I420Buffer*) {}
void ScaleArgb(const uint8_t*, int, int, int, uint8_t*, int, int, int) {}
void ScaleI420(const I420Buffer&, int, int, I420Buffer*) {}
void CopyI420(const CameraFrame&, I420Buffer*) {}
void I420ToArgb(const I420Buffer&, uint8_t*, int) {}

}  // namespace rtcf
