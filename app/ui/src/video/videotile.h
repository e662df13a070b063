#pragma once
// The window's video tiles: the views the meeting model makes for its
// tracks (orb::VideoView, through QtVideoViewFactory) and the local camera
// preview.
//
// A tile asks the media bridge for its track's frames fitted into its own
// size in device pixels (a ring of shared memory per tile), and paints the
// newest whole frame in place: the frame's pixels are wrapped in a QImage
// over the ring's slot (no copy), drawn fitted into the tile with its aspect
// kept (letterboxed on the tile's background), by the raster painter. The
// slot stays held while it is on screen; a new frame replaces it at the next
// repaint. A frame torn while it was read is not shown: the tile keeps the
// last good one (a copy is taken only then, and when the ring goes away
// under the frame on screen).
//
// One QSocketNotifier a tile watches the bridge's doorbell (an eventfd rung
// after each frame); a ring the doorbell did not move is not repainted.
// Tiles and the notifiers live on the main thread.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "mtrtcmphost/rtchelper_api.h"
#include "orb/meeting/meetingports.h"

class QLabel;
class QSocketNotifier;
class QImage;

namespace framering {
class FrameChannelClient;
class FrameRingReader;
struct FrameView;
}  // namespace framering

namespace orbui {

class UiTimer;

// What a tile needs of the media bridge: the facade (RtcHelper) in the
// application, a ring of a test's own in tests.
class TileFrameSource {
 public:
  virtual ~TileFrameSource() = default;
  // A reader of the track's frames fitted into width x height device
  // pixels (live once the bridge's ring arrives); null when the frames
  // cannot be asked for.
  virtual std::shared_ptr<framering::FrameRingReader> attachRenderer(const mtrtcmphost::RtcTrackPtr& track,
                                                                     int width, int height) = 0;
  // The channel the readers come over (their doorbell, resize and detach,
  // and the bridge's answers, read on the main thread); null while none.
  virtual std::shared_ptr<framering::FrameChannelClient> channel() const = 0;
  // The local camera's preview track while the camera runs; null otherwise.
  virtual mtrtcmphost::RtcTrackPtr localPreviewTrack() const { return nullptr; }

  // The media bridge's facade (RtcHelper::sharedInstance()).
  static std::shared_ptr<TileFrameSource> facade();
};

class VideoTile : public QWidget, public orb::VideoView {
  Q_OBJECT

 public:
  // A tile over source (null: the facade).
  explicit VideoTile(std::shared_ptr<TileFrameSource> source = nullptr, QWidget* parent = nullptr);
  ~VideoTile() override;

  // ---- orb::VideoView
  // Asks for the track's frames at the tile's size (on the main thread).
  void attach(mtrtcmphost::RtcTrackPtr track) override;
  // Forgets the frame on screen and paints the background.
  void renderNil() override;
  // Stops the track's frames; the tile paints nothing more of it.
  void detach() override;
  // Takes the tile out of its parent widget (the tile stays alive).
  void removeFromSuperview() override;

  // The member the tile shows: its accessible name and its name label.
  void setMemberName(const QString& name);
  QString memberName() const;
  // The name label along the tile's lower edge (hidden by default; the big
  // video has a logo of its own).
  void setNameLabelVisible(bool visible);

  // The tile's track (null while detached) and its reader (null while none).
  mtrtcmphost::RtcTrackPtr track() const { return track_; }
  std::shared_ptr<framering::FrameRingReader> reader() const { return reader_; }
  // The size the ring was last asked for, in device pixels.
  QSize ringSize() const { return ringSize_; }
  // The counter of the frame on screen (0: none), and whether it is a kept
  // copy of an earlier frame (the slot was torn or the ring went).
  uint64_t shownCounter() const { return shownCounter_; }
  bool showsKeptFrame() const;
  // Repaints asked by the doorbell so far (a doorbell that moved no
  // counter asks for none).
  uint64_t doorbellRepaints() const { return doorbellRepaints_; }
  // Frames painted so far.
  uint64_t paintedFrames() const { return paintedFrames_; }
  // The source frame's size of the frame on screen (pixels before fitting).
  QSize frameSourceSize() const;
  // Whether the bridge's answers on the tile's channel are read now (while
  // the tile holds a ring of a channel that did not close).
  bool watchesChannel() const;

  // Where a frame of this size goes in a tile of that size: fitted, aspect
  // kept, centred (letterboxed).
  static QRect fittedRect(const QSize& frame, const QSize& tile);
  // The ring's size for a tile of logical size `size` at devicePixelRatio
  // `ratio`: the device pixels, within the ring's limits (0 x 0 for an
  // empty tile).
  static QSize ringSizeFor(const QSize& size, double ratio);

 Q_SIGNALS:
  // A new frame waits in the ring and the tile's repaint is asked for: sent
  // before that paint, so what a host changes over the tile now (its loading
  // overlay going) is painted in the same pass as the frame.
  void frameWaiting();
  // A frame with a new counter reached the screen.
  void frameShown(quint64 counter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onDoorbell();
  void attachRing();
  void dropRing();
  void pullFrame();
  void keepCopy();
  void layoutLabel();

  std::shared_ptr<TileFrameSource> source_;
  std::shared_ptr<framering::FrameChannelClient> channel_;
  mtrtcmphost::RtcTrackPtr track_;
  std::shared_ptr<framering::FrameRingReader> reader_;
  QSize ringSize_;
  int doorbellFd_ = -1;  // the tile's own duplicate of the channel's doorbell
  QSocketNotifier* doorbell_ = nullptr;
  // The frame on screen: a view of the held slot, or a kept copy.
  std::unique_ptr<QImage> frame_;
  bool frameIsCopy_ = false;
  QSize frameSource_;
  uint64_t shownCounter_ = 0;
  uint64_t doorbellRepaints_ = 0;
  uint64_t paintedFrames_ = 0;
  bool needPull_ = false;
  QString memberName_;
  QLabel* nameLabel_ = nullptr;
};

// Makes the tiles of the meeting model's streams. Tiles are made on the
// main thread (the model asks there); a tile the model lets go of is
// deleted later on the main thread.
class QtVideoViewFactory : public orb::VideoViewFactory {
 public:
  explicit QtVideoViewFactory(std::shared_ptr<TileFrameSource> source = nullptr);
  // The raster tiles serve both renderers (there is no OpenGL branch).
  bool isMetalAvailable() const override { return true; }
  orb::VideoViewPtr makeVideoView(Renderer renderer) override;
  // The tile behind a view this factory made (null for another view).
  static VideoTile* tileOf(const orb::VideoViewPtr& view);
  // Installs a factory over the facade as the models' default view factory
  // (the application's start does, once) and returns it.
  static std::shared_ptr<QtVideoViewFactory> installApplicationFactory();
  // The models' default view factory when it is one of these (null
  // otherwise).
  static std::shared_ptr<QtVideoViewFactory> installed();
  // The local camera's preview tile (the capturer's preview layer): one,
  // made on first use; it follows the source's localPreviewTrack() (looked
  // at on each call and every kPreviewWatchMs on the main queue's clock):
  // attached while the camera runs, detached when it stops.
  VideoTile* cameraCapturerPreviewLayer();
  static constexpr int kPreviewWatchMs = 250;

  ~QtVideoViewFactory() override;

 private:
  void followPreviewTrack();

  std::shared_ptr<TileFrameSource> source_;
  QPointer<VideoTile> preview_;
  std::unique_ptr<UiTimer> previewWatch_;
};

}  // namespace orbui
