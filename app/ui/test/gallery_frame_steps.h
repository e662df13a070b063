#pragma once
// A frame on a gallery tile as the bridge puts it there: the tile attached
// to a ring of its own on first use, frame `counter` of the pattern fitted
// by the bridge into the size the tile asked (1280 x 720 decoded), and the
// tile's paint of it waited for (bounded). And the tile a stream's video
// shows in.

#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

#include "orb/meeting/rtcstreamrecords.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace orbuitest::galleryframes {

inline orbui::VideoTile* TileOf(const orb::RtcStreamDataPtr& stream) {
  return orbui::QtVideoViewFactory::tileOf(stream->videoData()->rtcGLVideoView());
}

inline bool ShowTileFrame(videotest::RingBridge& bridge, orbui::VideoTile* tile, const std::string& track,
                          uint64_t counter, const videotest::Quadrants& colours,
                          const std::function<bool(const std::function<bool()>&)>& waitFor) {
  if (tile->reader() == nullptr) {
    tile->attach(videotest::RingBridge::videoTrack(track));
    if (tile->reader() == nullptr || !bridge.serve()) return false;
    if (!waitFor([&] { return tile->reader()->live(); })) return false;
  }
  const QSize asked = bridge.askedSize(tile->reader()->ring());
  const QRect fitted = orbui::VideoTile::fittedRect(QSize(1280, 720), asked);
  if (!bridge.writeQuadrants(tile->reader()->ring(), counter, colours, fitted.width(), fitted.height(), 1280, 720)) {
    return false;
  }
  return waitFor([&] { return tile->shownCounter() == counter; });
}

}  // namespace orbuitest::galleryframes
