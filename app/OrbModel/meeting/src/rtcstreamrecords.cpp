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
  if (const VideoViewPtr shown = rtcGLVideoView()) {
    // The bridge may give the stream a new track while its view is up (its
    // connection negotiated again and the old track went): the view renders
    // the new one, in place.
    if (!takeViewTrack(track)) return;
    StreamRecordLog("RtcStreamVideoData setRtcGLVideoView attach new videoTrack");
    shown->attach(track);
    return;
  }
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
  (void)takeViewTrack(track);
  view->attach(track);
}

bool RtcStreamVideoData::takeViewTrack(const mtrtcmphost::RtcTrackPtr& track) {
  std::lock_guard<std::mutex> guard(viewTrackLock_);
  if (viewTrack_.lock() == track) return false;
  viewTrack_ = track;
  return true;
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
  std::lock_guard<std::mutex> guard(viewTrackLock_);
  viewTrack_.reset();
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
