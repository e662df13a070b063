// The video tiles: frames of the bridge's rings painted in place.
#include "video/videotile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

// The ring's headers name a field "slots", which is a keyword of Qt's.
#pragma push_macro("slots")
#undef slots
#include "base/textlabel.h"
#include "framering/framering.h"
#pragma pop_macro("slots")
#include "base/uitimer.h"
#include "mtrtcmphost/rtchelper.h"
#include "video/ringpeek.h"

namespace orbui {

namespace videotile_detail {

// The background of a tile and of its letterbox bars (grey 20).
constexpr QRgb kTileBackground = qRgb(20, 20, 20);
// What a tile asks of a track before it has a size of its own.
constexpr int kDefaultRingWidth = 640;
constexpr int kDefaultRingHeight = 360;
constexpr int kNameLabelHeight = 22;

// The facade's frames.
class FacadeTileSource final : public TileFrameSource {
 public:
  std::shared_ptr<framering::FrameRingReader> attachRenderer(const mtrtcmphost::RtcTrackPtr& track, int width,
                                                             int height) override {
    return mtrtcmphost::RtcHelper::sharedInstance().attachRenderer(track, width, height);
  }
  std::shared_ptr<framering::FrameChannelClient> channel() const override {
    return mtrtcmphost::RtcHelper::sharedInstance().frameClient();
  }
  mtrtcmphost::RtcTrackPtr localPreviewTrack() const override {
    return mtrtcmphost::RtcHelper::sharedInstance().localPreviewTrack();
  }
};

// Reads the bridge's answers (the rings) of each channel a tile uses, on
// the main thread: one notifier per channel on its socket, for as long as a
// tile uses the channel (watch / unwatch, counted). The last tile's unwatch
// takes the notifier away before the channel can close its socket, so no
// notifier is left over a closed socket. A channel whose bridge end closed
// is not read again.
class ChannelPump final : public QObject {
 public:
  static ChannelPump& instance() {
    static ChannelPump* pump = new ChannelPump(QCoreApplication::instance());
    return *pump;
  }

  void watch(const std::shared_ptr<framering::FrameChannelClient>& channel) {
    if (!channel) return;
    for (auto it = watched_.begin(); it != watched_.end();) {
      if (it->second.channel.expired()) {
        dropNotifier(it->second);
        it = watched_.erase(it);
      } else {
        ++it;
      }
    }
    framering::FrameChannelClient* key = channel.get();
    auto found = watched_.find(key);
    if (found != watched_.end()) {
      ++found->second.users;
      return;
    }
    auto* notifier = new QSocketNotifier(channel->socketFd(), QSocketNotifier::Read, this);
    std::weak_ptr<framering::FrameChannelClient> weak = channel;
    connect(notifier, &QSocketNotifier::activated, this, [this, key, weak] {
      auto client = weak.lock();
      if (!client || !client->processIncoming()) {
        auto it = watched_.find(key);
        if (it != watched_.end()) dropNotifier(it->second);
      }
    });
    watched_[key] = Watched{weak, notifier, 1};
    // Answers that came before the notifier.
    if (!channel->processIncoming()) dropNotifier(watched_[key]);
  }

  // A tile is done with the channel; the last one lets its notifier go.
  void unwatch(const framering::FrameChannelClient* channel) {
    auto it = watched_.find(channel);
    if (it == watched_.end()) return;
    if (--it->second.users > 0) return;
    dropNotifier(it->second);
    watched_.erase(it);
  }

  // Whether the channel's socket is watched now.
  bool watching(const framering::FrameChannelClient* channel) const {
    auto it = watched_.find(channel);
    return it != watched_.end() && it->second.notifier != nullptr;
  }

 private:
  explicit ChannelPump(QObject* parent) : QObject(parent) {}
  struct Watched {
    std::weak_ptr<framering::FrameChannelClient> channel;
    QSocketNotifier* notifier = nullptr;
    int users = 0;
  };
  static void dropNotifier(Watched& watched) {
    if (watched.notifier == nullptr) return;
    watched.notifier->setEnabled(false);
    // Possibly from within its own activation.
    watched.notifier->deleteLater();
    watched.notifier = nullptr;
  }
  std::map<const framering::FrameChannelClient*, Watched> watched_;
};

// Whether the ring's newest frame is being written now (its slot's
// sequence is odd): the frame on screen is kept until it is whole.
bool NewestBeingWritten(const framering::FrameRingReader& reader) {
  const auto [base, bytes] = reader.mappedBytes();
  return ringNewestBeingWritten(base, bytes);
}

// Tiles show as graphics to assistive technologies.
QAccessibleInterface* TileAccessible(const QString& key, QObject* object) {
  if (key == QLatin1String("orbui::VideoTile") && object && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
  }
  return nullptr;
}

void InstallTileAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(&TileAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace videotile_detail

using namespace videotile_detail;

std::shared_ptr<TileFrameSource> TileFrameSource::facade() {
  static const std::shared_ptr<TileFrameSource> source = std::make_shared<FacadeTileSource>();
  return source;
}

// ---------------------------------------------------------------- VideoTile

VideoTile::VideoTile(std::shared_ptr<TileFrameSource> source, QWidget* parent)
    : QWidget(parent), source_(source ? std::move(source) : TileFrameSource::facade()) {
  InstallTileAccessible();
  setObjectName(QStringLiteral("videoTile"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  nameLabel_ = makeTextLabel(this);
  nameLabel_->setObjectName(QStringLiteral("videoTileNameLabel"));
  nameLabel_->setStyleSheet(QStringLiteral("QLabel { color: rgb(229, 229, 229); background: rgba(0, 0, 0, 128);"
                                           " padding-left: 6px; padding-right: 6px; }"));
  nameLabel_->hide();
}

VideoTile::~VideoTile() { dropRing(); }

void VideoTile::attach(mtrtcmphost::RtcTrackPtr track) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, track = std::move(track)]() mutable { attach(std::move(track)); },
                              Qt::QueuedConnection);
    return;
  }
  if (reader_ && track_ == track) return;
  dropRing();
  track_ = std::move(track);
  attachRing();
}

void VideoTile::renderNil() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this] { renderNil(); }, Qt::QueuedConnection);
    return;
  }
  if (reader_) (void)reader_->release();
  frame_.reset();
  frameIsCopy_ = false;
  frameSource_ = QSize();
  shownCounter_ = 0;
  update();
}

void VideoTile::detach() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this] { detach(); }, Qt::QueuedConnection);
    return;
  }
  dropRing();
  track_.reset();
}

void VideoTile::removeFromSuperview() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this] { removeFromSuperview(); }, Qt::QueuedConnection);
    return;
  }
  hide();
  setParent(nullptr);
}

void VideoTile::setMemberName(const QString& name) {
  memberName_ = name;
  setAccessibleName(name);
  nameLabel_->setText(name);
  layoutLabel();
}

QString VideoTile::memberName() const { return memberName_; }

void VideoTile::setNameLabelVisible(bool visible) {
  nameLabel_->setVisible(visible);
  layoutLabel();
}

bool VideoTile::showsKeptFrame() const { return frame_ && frameIsCopy_; }

QSize VideoTile::frameSourceSize() const { return frameSource_; }

bool VideoTile::watchesChannel() const { return channel_ && ChannelPump::instance().watching(channel_.get()); }

QRect VideoTile::fittedRect(const QSize& frame, const QSize& tile) {
  if (frame.width() <= 0 || frame.height() <= 0 || tile.width() <= 0 || tile.height() <= 0) return {};
  const double bw = tile.width();
  const double bh = tile.height();
  const double vw = frame.width();
  const double vh = frame.height();
  double fw = bw;
  double fh = bh;
  // Wider tile than frame: full height; narrower: full width.
  if (bw * vh > vw * bh) {
    fw = bh * vw / vh;
  } else if (bw * vh < vw * bh) {
    fh = bw * vh / vw;
  }
  const int w = std::max(1, static_cast<int>(std::lround(fw)));
  const int h = std::max(1, static_cast<int>(std::lround(fh)));
  return {(tile.width() - w) / 2, (tile.height() - h) / 2, w, h};
}

QSize VideoTile::ringSizeFor(const QSize& size, double ratio) {
  if (size.width() <= 0 || size.height() <= 0) return {0, 0};
  if (!(ratio > 0)) ratio = 1.0;
  double w = std::ceil(size.width() * ratio);
  double h = std::ceil(size.height() * ratio);
  // Within the ring's limits, the tile's aspect kept.
  const double scale = std::min({1.0, framering::kMaxWidth / w, framering::kMaxHeight / h});
  const long rw = std::clamp(std::lround(w * scale), 1L, static_cast<long>(framering::kMaxWidth));
  const long rh = std::clamp(std::lround(h * scale), 1L, static_cast<long>(framering::kMaxHeight));
  return {static_cast<int>(rw), static_cast<int>(rh)};
}

void VideoTile::attachRing() {
  if (!track_) return;
  QSize want = ringSizeFor(size(), devicePixelRatioF());
  if (want.isEmpty() || !testAttribute(Qt::WA_Resized)) want = QSize(kDefaultRingWidth, kDefaultRingHeight);
  reader_ = source_->attachRenderer(track_, want.width(), want.height());
  if (!reader_) return;
  ringSize_ = want;
  channel_ = source_->channel();
  if (!channel_) return;
  ChannelPump::instance().watch(channel_);
  if (channel_->doorbellFd() >= 0) {
    doorbellFd_ = ::fcntl(channel_->doorbellFd(), F_DUPFD_CLOEXEC, 0);
    if (doorbellFd_ >= 0) {
      doorbell_ = new QSocketNotifier(doorbellFd_, QSocketNotifier::Read, this);
      connect(doorbell_, &QSocketNotifier::activated, this, &VideoTile::onDoorbell);
    }
  }
  // A ring that is live already may hold a frame.
  if (reader_->hasNewFrame()) {
    needPull_ = true;
    Q_EMIT frameWaiting();
    update();
  }
}

void VideoTile::dropRing() {
  if (doorbell_) {
    doorbell_->setEnabled(false);
    delete doorbell_;
    doorbell_ = nullptr;
  }
  if (doorbellFd_ >= 0) {
    ::close(doorbellFd_);
    doorbellFd_ = -1;
  }
  if (reader_) {
    // The frame on screen stays, as a copy: its slot goes with the ring.
    if (frame_ && !frameIsCopy_) keepCopy();
    (void)reader_->release();
    if (channel_) (void)channel_->detach(*reader_);
  }
  if (channel_) ChannelPump::instance().unwatch(channel_.get());
  reader_.reset();
  channel_.reset();
  ringSize_ = QSize();
  needPull_ = false;
}

void VideoTile::onDoorbell() {
  uint64_t count = 0;
  // Another tile of the same channel may have read the count first.
  [[maybe_unused]] const ssize_t n = ::read(doorbellFd_, &count, sizeof count);
  if (!reader_) return;
  if (!reader_->hasNewFrame() && reader_->live()) return;
  ++doorbellRepaints_;
  needPull_ = true;
  if (reader_->hasNewFrame()) Q_EMIT frameWaiting();
  update();
}

void VideoTile::keepCopy() {
  if (!frame_ || frameIsCopy_) return;
  // A deep copy (the view's memory is the ring's).
  QImage copy = frame_->copy();
  frame_ = std::make_unique<QImage>(std::move(copy));
  frameIsCopy_ = true;
}

void VideoTile::pullFrame() {
  needPull_ = false;
  if (!reader_) return;
  if (!reader_->live()) {
    // The ring went (the bridge ended): what is on screen stays.
    keepCopy();
    (void)reader_->release();
    return;
  }
  if (!reader_->hasNewFrame()) return;
  // The newest frame is not whole yet: keep the one on screen.
  if (frame_ && NewestBeingWritten(*reader_)) return;
  const framering::FrameRingReader::Release released = reader_->release();
  if (released == framering::FrameRingReader::Release::kTorn && frame_ && !frameIsCopy_) {
    // The bridge wrote into the frame on screen: never show it again.
    frame_.reset();
  }
  std::optional<framering::FrameView> view = reader_->acquire();
  if (!view) {
    // Nothing whole to show: the last good frame stays, as a copy now that
    // its slot is free again.
    if (released == framering::FrameRingReader::Release::kIntact) keepCopy();
    return;
  }
  frame_ = std::make_unique<QImage>(view->pixels, view->width, view->height, view->stride, QImage::Format_RGB32);
  frameIsCopy_ = false;
  const QSize source = view->sourceWidth > 0 && view->sourceHeight > 0 ? QSize(view->sourceWidth, view->sourceHeight)
                                                                       : QSize(view->width, view->height);
  const bool sizeChanged = source != frameSource_;
  frameSource_ = source;
  const bool counterMoved = view->counter != shownCounter_;
  shownCounter_ = view->counter;
  if (counterMoved) ++paintedFrames_;
  if (sizeChanged) {
    const QSize reported = source;
    QMetaObject::invokeMethod(
        this, [this, reported] { reportSize(reported.width(), reported.height()); }, Qt::QueuedConnection);
  }
  if (counterMoved) Q_EMIT frameShown(shownCounter_);
}

void VideoTile::paintEvent(QPaintEvent* event) {
  if (needPull_) pullFrame();
  QPainter painter(this);
  painter.setClipRegion(event->region());
  if (!frame_ || frame_->isNull()) {
    painter.fillRect(rect(), QColor(kTileBackground));
    return;
  }
  // The frame's aspect is its source's (the ring's frame is fitted to it).
  const QRect target = fittedRect(frameSource_.isValid() ? frameSource_ : frame_->size(), size());
  if (target.isEmpty()) {
    painter.fillRect(rect(), QColor(kTileBackground));
    return;
  }
  // The letterbox bars.
  const QRegion bars = QRegion(rect()).subtracted(QRegion(target));
  for (const QRect& bar : bars) painter.fillRect(bar, QColor(kTileBackground));
  const double ratio = devicePixelRatioF();
  const bool scaled = std::lround(target.width() * ratio) != frame_->width() ||
                      std::lround(target.height() * ratio) != frame_->height();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
  painter.drawImage(target, *frame_);
}

void VideoTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLabel();
  if (!reader_ || !track_) return;
  const QSize want = ringSizeFor(event->size(), devicePixelRatioF());
  if (want.isEmpty() || want == ringSize_) return;
  if (channel_ && reader_->live() && channel_->resize(*reader_, want.width(), want.height())) {
    ringSize_ = want;
    return;
  }
  // No ring to resize yet (or the message failed): attach again at the new
  // size; the frame on screen stays until the new ring has one.
  const mtrtcmphost::RtcTrackPtr track = track_;
  dropRing();
  track_ = track;
  attachRing();
}

void VideoTile::layoutLabel() {
  if (!nameLabel_) return;
  nameLabel_->setGeometry(0, std::max(0, height() - kNameLabelHeight), width(), kNameLabelHeight);
  nameLabel_->raise();
}

// ---------------------------------------------------------------- QtVideoViewFactory

QtVideoViewFactory::QtVideoViewFactory(std::shared_ptr<TileFrameSource> source)
    : source_(source ? std::move(source) : TileFrameSource::facade()) {}

orb::VideoViewPtr QtVideoViewFactory::makeVideoView(Renderer /*renderer*/) {
  auto* tile = new VideoTile(source_);
  QPointer<VideoTile> alive(tile);
  // The model's last hold deletes the tile on its thread, unless a window
  // that owned it deleted it already.
  return std::shared_ptr<VideoTile>(tile, [alive](VideoTile*) {
    if (alive) alive->deleteLater();
  });
}

VideoTile* QtVideoViewFactory::tileOf(const orb::VideoViewPtr& view) { return dynamic_cast<VideoTile*>(view.get()); }

std::shared_ptr<QtVideoViewFactory> QtVideoViewFactory::installApplicationFactory() {
  auto factory = std::make_shared<QtVideoViewFactory>();
  orb::VideoViewFactory::installDefault(factory);
  return factory;
}

std::shared_ptr<QtVideoViewFactory> QtVideoViewFactory::installed() {
  return std::dynamic_pointer_cast<QtVideoViewFactory>(orb::VideoViewFactory::defaultFactory());
}

QtVideoViewFactory::~QtVideoViewFactory() = default;

VideoTile* QtVideoViewFactory::cameraCapturerPreviewLayer() {
  if (!preview_) {
    preview_ = new VideoTile(source_);
    preview_->setObjectName(QStringLiteral("cameraCapturerPreviewLayer"));
    preview_->setMemberName(QStringLiteral("cameraCapturerPreviewLayer"));
    // What a screen reader says of it: the picture the own camera takes.
    preview_->setAccessibleName(QStringLiteral("本地画面"));
    if (!previewWatch_) previewWatch_ = std::make_unique<UiTimer>();
    previewWatch_->startRepeating(kPreviewWatchMs, preview_, [this] { followPreviewTrack(); });
  }
  followPreviewTrack();
  return preview_;
}

void QtVideoViewFactory::followPreviewTrack() {
  if (!preview_) return;
  const mtrtcmphost::RtcTrackPtr track = source_->localPreviewTrack();
  if (track == preview_->track() && (!track || preview_->reader())) return;
  if (track) {
    preview_->attach(track);
  } else {
    preview_->detach();
  }
}

}  // namespace orbui
