// The video record's view: made once per track, torn down with the track.
#include "orb/meeting/rtcstreamrecords.h"

#include <cstdio>
#include <string>

#include "orb/modelhelpers.h"

namespace orb {

namespace {
void StreamRecordLog(const std::string& text) { ConsoleLog(text); }
}  // namespace

void RtcStreamVideoData::setRtcGLVideoViewWithMirrored(bool mirrored, bool opengl) {
  const mtrtcmphost::RtcTrackPtr track = videoTrack();
  if (!track) {
    StreamRecordLog("RtcStreamVideoData setRtcGLVideoView videoTrack==nil");
    return;
  }
  StreamRecordLog("RtcStreamVideoData setRtcGLVideoView videoTrack!=nil");
  if (rtcGLVideoView()) return;
  std::shared_ptr<VideoViewFactory> factory = viewFactory();
  if (!factory) factory = VideoViewFactory::defaultFactory();
  bool useOpenGL = opengl;
  if (!useOpenGL) {
    const bool available = factory->isMetalAvailable();
    StreamRecordLog("RtcStreamVideoData setRtcGLVideoView available:" + std::to_string(available ? 1 : 0));
    useOpenGL = !available;
  }
  VideoViewPtr view;
  if (!useOpenGL) {
    view = factory->makeVideoView(VideoViewFactory::Renderer::kMetal);
    if (!view) return;
    if (mirrored) setIsRtcGLVideoViewMirrored(true);
  } else {
    StreamRecordLog("RtcStreamVideoData setRtcGLVideoView is using nsgl");
    view = factory->makeVideoView(VideoViewFactory::Renderer::kOpenGL);
    if (!view) return;
  }
  std::weak_ptr<RtcStreamVideoData> weakSelf = weak_from_this();
  view->setSizeCallback([weakSelf](double w, double h) {
    if (auto self = weakSelf.lock()) self->videoViewDidChangeVideoSize(w, h);
  });
  setRtcGLVideoView(view);
  view->attach(track);
}

void RtcStreamVideoData::clearRtcGLVideoView() {
  StreamRecordLog("RtcStreamVideoData clearRtcGLVideoView");
  const VideoViewPtr view = rtcGLVideoView();
  if (!view) return;
  view->detach();
  setVideoTrack(nullptr);
  view->renderNil();
  view->removeFromSuperview();
  setRtcGLVideoView(nullptr);
}

void RtcStreamVideoData::videoViewDidChangeVideoSize(double width, double height) {
  char line[96];
  std::snprintf(line, sizeof line, "didChangeVideoSize width:%f height:%f", width, height);
  StreamRecordLog(line);
  setVideoSize(SizeD{width, height});
  const std::function<void()> block = didChangeVideoSizeBlock();
  if (block) block();
}

}  // namespace orb
