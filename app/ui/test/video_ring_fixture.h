#pragma once
// A bridge's end of the frame channel in the test's process: the real
// channel (a SOCK_SEQPACKET socketpair and a doorbell eventfd), the real
// channel server making real rings, and the tiles' source over the real
// channel client. The test writes frames into the rings the tiles asked for.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mtrtcmphost/rtchelper_api.h"
#include "video/videotile.h"

namespace framering {
class FrameChannelServer;
class FrameRingWriter;
}  // namespace framering

namespace videotest {

// The four colours of the quadrants pattern (top left, top right, bottom
// left, bottom right).
struct Quadrants {
  QColor topLeft = QColor(255, 0, 0);
  QColor topRight = QColor(0, 255, 0);
  QColor bottomLeft = QColor(0, 0, 255);
  QColor bottomRight = QColor(255, 255, 255);
};

class RingBridge {
 public:
  struct Asked {
    std::string kind;  // "attach", "resize", "detach"
    uint32_t ring = 0;
    std::string trackId;
    int width = 0;
    int height = 0;
  };

  RingBridge();
  ~RingBridge();

  // The tiles' source over this channel; `preview` answers localPreviewTrack().
  std::shared_ptr<orbui::TileFrameSource> source();
  void setPreviewTrack(mtrtcmphost::RtcTrackPtr track) { preview_ = std::move(track); }

  // Answers what the tiles asked (attach, resize, detach) within the bound.
  bool serve(int timeoutMs = 2000);
  // What the tiles asked so far.
  const std::vector<Asked>& asked() const { return asked_; }
  // The ring's writer (null when none).
  std::shared_ptr<framering::FrameRingWriter> writer(uint32_t ring) const;
  // The size the ring was last asked for.
  QSize askedSize(uint32_t ring) const;
  // Writes a frame of the pattern into the ring, of the ring's asked size (or
  // width x height), telling source as the decoded frame's size; rings the
  // doorbell. False when it did not fit.
  bool writeQuadrants(uint32_t ring, uint64_t counter, const Quadrants& colours = {}, int width = 0, int height = 0,
                      int sourceWidth = 0, int sourceHeight = 0);
  // Rings the doorbell without a frame.
  void ringDoorbell();
  // True while the doorbell's count is not read.
  bool doorbellPending() const;
  // The channel's client (the desktop's end).
  std::shared_ptr<framering::FrameChannelClient> client() const { return client_; }

  static mtrtcmphost::RtcTrackPtr videoTrack(const std::string& id);

 private:
  class Source;
  std::shared_ptr<framering::FrameChannelClient> client_;
  std::unique_ptr<framering::FrameChannelServer> server_;
  int doorbell_ = -1;
  std::vector<Asked> asked_;
  std::map<uint32_t, std::shared_ptr<framering::FrameRingWriter>> writers_;
  std::map<uint32_t, QSize> sizes_;
  mtrtcmphost::RtcTrackPtr preview_;
};

// The colour at (x, y) of an image, as an RGB colour.
QColor ColourAt(const QImage& image, int x, int y);
// Whether two colours differ at most `tolerance` a channel.
bool Near(const QColor& got, const QColor& want, int tolerance = 8);
// The centres of the four quadrants of rect in image match the colours.
::testing::AssertionResult HasQuadrants(const QImage& image, const QRect& rect, const Quadrants& colours = {},
                                        int tolerance = 8);

}  // namespace videotest
