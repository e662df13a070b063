// The member records' operations and the ports' defaults.
#include "orb/meeting/meetingrecords.h"

#include <cmath>
#include <mutex>

#include "orb/meeting/meetingports.h"

namespace orb {

// ---- MemberDetailData

void MemberDetailData::startCalling() {
  setIsCalling(true);
  setIsCallingTimer(true);
  setIsCallingCount(0);
  setIsRejectCall(false);
  setIsRejectCallTimer(false);
  setIsRejectCallCount(0);
}

bool MemberDetailData::advanceCallingTick() {
  bool changed = false;
  if (isCallingTimer()) {
    setIsCallingCount(isCallingCount() + 1);
    if (isCallingCount() >= kCallingTicks) {
      setIsCalling(false);
      setIsCallingTimer(false);
      setIsCallingCount(0);
      setIsRejectCall(true);
      setIsRejectCallTimer(true);
      setIsRejectCallCount(0);
      changed = true;
    }
  }
  // The rejected state counts from the tick that started it.
  if (isRejectCallTimer()) {
    setIsRejectCallCount(isRejectCallCount() + 1);
    if (isRejectCallCount() >= kCallingTicks) {
      setIsCalling(false);
      setIsCallingTimer(false);
      setIsRejectCall(false);
      setIsRejectCallTimer(false);
      setIsCallingCount(0);
      setIsRejectCallCount(0);
      changed = true;
    }
  }
  return changed;
}

// ---- MeetingConfigData

void MeetingConfigData::clearProperties() {
  setIsMute(false);
  setIsQuiet(false);
  setIsLocalCameraOn(true);
  setIsFrontCamera(true);
  setCurrentMemberNumberType(0);
  setCurrentMeetingType(0);
}

// ---- ports

double PlainTextMeasure::heightOfText(std::string_view text, double fontSize, double width) const {
  if (fontSize <= 0 || width <= 0) return 0;
  size_t codePoints = 0;
  for (unsigned char c : text) codePoints += (c & 0xC0) != 0x80;
  const double perLine = std::max(1.0, std::floor(width / (fontSize * 0.6)));
  const double lines = std::max(1.0, std::ceil(double(codePoints) / perLine));
  return lines * std::ceil(fontSize * 1.2);
}

namespace {
// Makes no views: the window's factory is not there.
class NoVideoViewFactory : public VideoViewFactory {
 public:
  VideoViewPtr makeVideoView(Renderer) override { return nullptr; }
};
std::mutex gMeetingViewFactoryLock;
std::shared_ptr<VideoViewFactory> gMeetingViewFactory;
}  // namespace

std::shared_ptr<VideoViewFactory> VideoViewFactory::defaultFactory() {
  std::lock_guard<std::mutex> guard(gMeetingViewFactoryLock);
  if (!gMeetingViewFactory) gMeetingViewFactory = std::make_shared<NoVideoViewFactory>();
  return gMeetingViewFactory;
}

void VideoViewFactory::installDefault(std::shared_ptr<VideoViewFactory> factory) {
  std::lock_guard<std::mutex> guard(gMeetingViewFactoryLock);
  gMeetingViewFactory = std::move(factory);
}

}  // namespace orb
