/*
 * Runs both ends of a frame channel in one process, so a test can answer what the video tiles
 * request and paint known pictures into their rings. A tile goes through Source to the client;
 * serve() lets the server take the request, and its callbacks record it and keep the ring's writer
 * and size. writeQuadrants() then uses that writer and size, so it has nothing to write to until
 * an attach was served. HasQuadrants() closes the loop by sampling a rendered image for the same
 * four colours.
 */
#include "video_ring_fixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

namespace videotest {

class RingBridge::Source final : public orbui::TileFrameSource {
 public:
  // Holds a reference, so the bridge must outlive each source made from it. The client and preview
  // track are read on each call, which lets setPreviewTrack() take effect after source().
  explicit Source(RingBridge& bridge) : bridge_(bridge) {}
  std::shared_ptr<framering::FrameRingReader> attachRenderer(const mtrtcmphost::RtcTrackPtr& track, int width,
                                                             int height) override {
    if (!track) return nullptr;
    return bridge_.client_->attach(track->trackId, width, height);
  }
  std::shared_ptr<framering::FrameChannelClient> channel() const override { return bridge_.client_; }
  mtrtcmphost::RtcTrackPtr localPreviewTrack() const override { return bridge_.preview_; }

 private:
  RingBridge& bridge_;
};

RingBridge::RingBridge() {
  int pair[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    return;
  }
  doorbell_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Each end gets its own duplicate of the doorbell descriptor, while doorbell_ stays with the
  // bridge. The duplicates refer to one eventfd, so they share a single count.
  client_ = std::make_shared<framering::FrameChannelClient>(framering::UniqueFd(pair[0]),
                                                            framering::UniqueFd(::dup(doorbell_)));
  framering::FrameChannelServer::Callbacks callbacks;
  callbacks.attach = [this](uint32_t ring, const std::string& trackId, int width, int height,
                            std::shared_ptr<framering::FrameRingWriter> writer) {
    asked_.push_back({"attach", ring, trackId, width, height});
    writers_[ring] = std::move(writer);
    sizes_[ring] = QSize(width, height);
    return true;
  };
  callbacks.resize = [this](uint32_t ring, int width, int height, std::shared_ptr<framering::FrameRingWriter> writer) {
    asked_.push_back({"resize", ring, {}, width, height});
    // A resize replaces the ring's writer. A pointer fetched earlier through writer() still refers
    // to the previous one, so fetch it again after serving a resize.
    writers_[ring] = std::move(writer);
    sizes_[ring] = QSize(width, height);
  };
  callbacks.detach = [this](uint32_t ring) {
    asked_.push_back({"detach", ring, {}, 0, 0});
    // Only the writer goes; the size stays, so askedSize() still answers for a detached ring while
    // writeQuadrants() returns false.
    writers_.erase(ring);
  };
  server_ = std::make_unique<framering::FrameChannelServer>(framering::UniqueFd(pair[1]),
                                                            framering::UniqueFd(::dup(doorbell_)),
                                                            std::move(callbacks));
}

RingBridge::~RingBridge() {
  // The server's callbacks capture this and touch asked_, writers_ and sizes_. Those members are
  // declared after server_ and would be destroyed before it, so it is reset here while they still
  // exist.
  server_.reset();
  client_.reset();
  if (doorbell_ >= 0) ::close(doorbell_);
}

std::shared_ptr<orbui::TileFrameSource> RingBridge::source() { return std::make_shared<Source>(*this); }

bool RingBridge::serve(int timeoutMs) {
  const size_t before = asked_.size();
  if (!server_->waitAndProcess(timeoutMs)) return false;
  (void)server_->processIncoming();
  // True means at least one request was recorded during this call, not merely that the wait ended.
  return asked_.size() > before;
}

std::shared_ptr<framering::FrameRingWriter> RingBridge::writer(uint32_t ring) const {
  auto it = writers_.find(ring);
  return it == writers_.end() ? nullptr : it->second;
}

QSize RingBridge::askedSize(uint32_t ring) const {
  auto it = sizes_.find(ring);
  // An unknown ring gives an invalid QSize, -1 by -1.
  return it == sizes_.end() ? QSize() : it->second;
}

bool RingBridge::writeQuadrants(uint32_t ring, uint64_t counter, const Quadrants& colours, int width, int height,
                                int sourceWidth, int sourceHeight) {
  const std::shared_ptr<framering::FrameRingWriter> w = writer(ring);
  if (!w) return false;
  const QSize asked = askedSize(ring);
  if (width <= 0) width = asked.width();
  if (height <= 0) height = asked.height();
  // Source defaults follow the resolved frame size: with 640x360 asked and only width 320 passed,
  // both frame and source become 320x360.
  if (sourceWidth <= 0) sourceWidth = width;
  if (sourceHeight <= 0) sourceHeight = height;
  const auto pixel = [](const QColor& c) {
    // Packs opaque 0xAARRGGBB: red (255, 0, 0) becomes 0xFFFF0000.
    return static_cast<uint32_t>(0xFF000000u | (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) |
                                 uint32_t(c.blue()));
  };
  const uint32_t tl = pixel(colours.topLeft), tr = pixel(colours.topRight), bl = pixel(colours.bottomLeft),
                 br = pixel(colours.bottomRight);
  return w->write(width, height, sourceWidth, sourceHeight, static_cast<int64_t>(counter) * 33'000, counter,
                  [&](uint8_t* dst, int stride) {
                    for (int y = 0; y < height; ++y) {
                      // The stride counts bytes, so the row offset is applied before the cast to
                      // 32-bit pixels.
                      auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * size_t(stride));
                      // Integer halves give an odd middle row to the bottom: height 5 has rows 0-1
                      // on top and 2-4 below.
                      const bool top = y < height / 2;
                      for (int x = 0; x < width; ++x) {
                        const bool left = x < width / 2;
                        row[x] = top ? (left ? tl : tr) : (left ? bl : br);
                      }
                    }
                  });
}

void RingBridge::ringDoorbell() {
  const uint64_t one = 1;
  // Adds one to the eventfd's count; several rings before a read merge into one pending state.
  [[maybe_unused]] const ssize_t n = ::write(doorbell_, &one, sizeof one);
}

bool RingBridge::doorbellPending() const {
  pollfd fd{doorbell_, POLLIN, 0};
  // A zero timeout makes this an instant check, and polling leaves the count unread.
  return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

mtrtcmphost::RtcTrackPtr RingBridge::videoTrack(const std::string& id) {
  auto track = std::make_shared<mtrtcmphost::RtcTrack>();
  track->trackId = id;
  track->kind = mtrtcmphost::RtcTrack::Kind::kVideo;
  track->streamId = "stream-" + id;
  return track;
}

QColor ColourAt(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

bool Near(const QColor& got, const QColor& want, int tolerance) {
  // Channels are compared separately and alpha is ignored: at tolerance 8, 247 matches 255 but 246
  // does not.
  return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
         std::abs(got.blue() - want.blue()) <= tolerance;
}

::testing::AssertionResult HasQuadrants(const QImage& image, const QRect& rect, const Quadrants& colours,
                                        int tolerance) {
  struct Point {
    const char* name;
    int x;
    int y;
    QColor want;
  };
  // Samples sit at quarter points, away from the borders where scaling can blend colours: a
  // 640x360 rect at the origin is read at x 160 and 480, y 90 and 270.
  const Point points[] = {
      {"top left", rect.left() + rect.width() / 4, rect.top() + rect.height() / 4, colours.topLeft},
      {"top right", rect.left() + rect.width() * 3 / 4, rect.top() + rect.height() / 4, colours.topRight},
      {"bottom left", rect.left() + rect.width() / 4, rect.top() + rect.height() * 3 / 4, colours.bottomLeft},
      {"bottom right", rect.left() + rect.width() * 3 / 4, rect.top() + rect.height() * 3 / 4, colours.bottomRight},
  };
  for (const Point& p : points) {
    const QColor got = ColourAt(image, p.x, p.y);
    if (!Near(got, p.want, tolerance)) {
      return ::testing::AssertionFailure() << p.name << " at (" << p.x << "," << p.y << ") is (" << got.red() << ","
                                           << got.green() << "," << got.blue() << "), want (" << p.want.red() << ","
                                           << p.want.green() << "," << p.want.blue() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace videotest
