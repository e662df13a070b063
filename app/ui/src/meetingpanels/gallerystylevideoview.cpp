// The gallery tile: its views, the video fitted into it, the pictures in
// place of video, the caption and the microphone mark.
#include "meetingpanels/gallerystylevideoview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "meetingpanels/smallvideolistcell.h"
#include "base/uitimer.h"
#include "meeting/meetinglog.h"
#include "meetingpresenters/gallerypresenter.h"
#include "mtc/platform/dispatch.h"
#include "meeting/devicecalls.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"
#include "video/staticpicture.h"

namespace orbui {

namespace gallerytile_local {

// Both the height of the caption bar and the side of the square microphone pixmap, so the mark
// fills the bar from top to bottom without scaling.
constexpr int kGalleryCaptionHeight = 24;
constexpr int kGalleryCaptionFontPixels = 12;
// Three frames of 300 ms give the speaking mark a cycle of 900 ms.
constexpr int kGalleryMicFrameMs = 300;
constexpr int kGalleryMicFrames = 3;
constexpr int kGalleryPictureSize = 96;

// Shared by galleryTextWidth and logoNameLabel: the bar is sized from the measured text, so
// measuring with another font than the label's would cut the name or leave a gap.
QFont galleryCaptionFont() {
  QFont font = QApplication::font();
  font.setPixelSize(kGalleryCaptionFontPixels);
  return font;
}

// The caption's text width: the font of the name, one line in 9999 x 20.
float galleryTextWidth(const QString& text) {
  // An empty name measures 0, so the bar is then sized from the fixed parts alone.
  if (text.isEmpty()) return 0;
  return static_cast<float>(
      QFontMetrics(galleryCaptionFont()).boundingRect(QRect(0, 0, 9999, 20), Qt::TextSingleLine, text).width());
}

// A plain child widget does not paint its own background; the palette colour shows only because
// autoFillBackground is switched on. A colour with an alpha below 255 lets what lies beneath show
// through, which the loading overlay and the caption bar use.
void galleryFill(QWidget* view, const QColor& colour) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
  view->setAutoFillBackground(true);
}

// ---- the pictures (drawn here: the application's named images)

// A microphone: body, cradle and stem, in `ink`; `level` 0..3 fills the
// body from below (the speaking mark's frames); `off` crosses it out.
void galleryDrawMicrophone(QPainter& p, const QRectF& box, const QColor& ink, int level, bool off) {
  // All measures are fractions of the box, so the drawing scales with it. In the 16 x 16 box of
  // the caption mark the body is 4.48 wide and 7.36 high, and the pen is 16 / 14, about 1.14; the
  // lower limit of 1 keeps the lines visible in smaller boxes.
  const double w = box.width();
  const double h = box.height();
  const QRectF body(box.x() + w * 0.36, box.y() + h * 0.14, w * 0.28, h * 0.46);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(ink, std::max(1.0, w / 14.0));
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(body, body.width() / 2, body.width() / 2);
  if (level > 0) {
    // The fill is a plain rectangle, so it is clipped to the rounded body to keep its corners
    // inside the outline. Level 1 of a 7.36 high body fills about 2.45 from the bottom, level 3
    // all of it.
    QPainterPath clip;
    clip.addRoundedRect(body, body.width() / 2, body.width() / 2);
    const double filled = body.height() * level / 3.0;
    p.save();
    p.setClipPath(clip);
    p.fillRect(QRectF(body.x(), body.bottom() - filled, body.width(), filled), QColor(76, 217, 100));
    // Drops the clip again; with it still set, the cradle, stem and foot below would be cut away.
    p.restore();
  }
  const QRectF cradle(box.x() + w * 0.26, box.y() + h * 0.30, w * 0.48, h * 0.42);
  // QPainter takes angles in sixteenths of a degree, counterclockwise from three o'clock: the arc
  // runs from 200 to 340 degrees, the lower part of the ellipse, so that it opens upwards around
  // the body.
  p.drawArc(cradle, 200 * 16, 140 * 16);
  p.drawLine(QPointF(box.x() + w * 0.5, cradle.bottom()), QPointF(box.x() + w * 0.5, box.y() + h * 0.86));
  p.drawLine(QPointF(box.x() + w * 0.36, box.y() + h * 0.86), QPointF(box.x() + w * 0.64, box.y() + h * 0.86));
  // Drawn last, so that the red stroke lies over the finished microphone.
  if (off) {
    p.setPen(QPen(QColor(207, 10, 10), std::max(1.5, w / 10.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(box.x() + w * 0.24, box.y() + h * 0.14), QPointF(box.x() + w * 0.76, box.y() + h * 0.86));
  }
}

// The 16 x 16 drawing sits in the 24 x 24 pixmap with a margin of 4 on each side. The ink is the
// same light grey as the caption's text.
QPixmap galleryMicrophonePixmap(int level, bool off) {
  QPixmap pixmap(kGalleryCaptionHeight, kGalleryCaptionHeight);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  galleryDrawMicrophone(p, QRectF(4, 4, 16, 16), QColor(229, 229, 229), level, off);
  return pixmap;
}

// The audio picture: a loudspeaker; the telephone picture: a handset.
QPixmap galleryStaticPixmap(bool phone) {
  // Drawn at a fixed 96 x 96 on a transparent ground; the label that shows it centres it without
  // scaling, and its own dark background fills the rest of the tile.
  QPixmap pixmap(kGalleryPictureSize, kGalleryPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(QColor(60, 60, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(4, 4, 88, 88));
  const QColor ink(170, 170, 170);
  if (phone) {
    QPen pen(ink, 10, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // A handset: the arch and its two ends.
    p.drawArc(QRectF(24, 30, 48, 44), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(18, 42, 18, 14), 5, 5);
    p.drawRoundedRect(QRectF(60, 42, 18, 14), 5, 5);
  } else {
    p.setBrush(ink);
    QPolygonF speaker;
    speaker << QPointF(26, 40) << QPointF(38, 40) << QPointF(52, 28) << QPointF(52, 68) << QPointF(38, 56)
            << QPointF(26, 56);
    p.drawPolygon(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
    // Two sound waves, each an arc from -60 to 60 degrees, open towards the loudspeaker on their
    // left.
    p.drawArc(QRectF(44, 34, 20, 28), -60 * 16, 120 * 16);
    p.drawArc(QRectF(44, 26, 32, 44), -60 * 16, 120 * 16);
  }
  return pixmap;
}

// The loading overlay's indicator: an open ring.
class GalleryLoadingIndicator final : public QWidget {
 public:
  // Has no background of its own, so the half-transparent overlay shows through the ring's middle.
  explicit GalleryLoadingIndicator(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(229, 229, 229), 3, Qt::SolidLine, Qt::RoundCap));
    // Leaves 2 pixels on each side for the 3 pixel pen, half of which falls outside the arc's
    // rectangle: a 32 x 32 widget gets a ring of 28 at (2, 2). The arc starts at twelve o'clock
    // and turns 270 degrees counterclockwise, which leaves the upper right quarter open. Nothing
    // here turns it; it is a still picture.
    const int side = std::min(width(), height()) - 4;
    p.drawArc(QRect((width() - side) / 2, (height() - side) / 2, side, side), 90 * 16, 270 * 16);
  }
};

// The bridge's capturer and the installed factory's preview tile.
class GalleryBridgeCameraPorts final : public GalleryCameraPorts {
 public:
  bool isCameraCapturerRunning() override { return DeviceCalls::shared().cameraCapturerRunning(); }
  void startCameraCapturerDevice() override { DeviceCalls::shared().setCameraCapturerRunning(true); }
  VideoTile* cameraCapturerPreviewLayer() override {
    // The shared pointer keeps the factory alive during the call. Without an installed factory
    // there is no preview, and setEaglVideoView has to cope with null.
    const std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
    return factory ? factory->cameraCapturerPreviewLayer() : nullptr;
  }
  bool isInMeeting() override { return orb::OrbModel::getIsInMeeting(); }
};

// Returns a reference to the pointer itself, so that setCurrent can assign through it. Null means
// that no replacement is set.
GalleryCameraPorts*& galleryCameraPortsSlot() {
  static GalleryCameraPorts* ports = nullptr;
  return ports;
}

}  // namespace gallerytile_local

using gallerytile_local::galleryFill;

// Falls back to the bridge when no other ports are set. Callers ask at each use rather than
// keeping the result, so a change by setCurrent takes effect at the next configuration.
GalleryCameraPorts& GalleryCameraPorts::current() {
  static gallerytile_local::GalleryBridgeCameraPorts bridge;
  GalleryCameraPorts* set = gallerytile_local::galleryCameraPortsSlot();
  return set != nullptr ? *set : bridge;
}

// Stores the bare pointer without taking ownership: the object must outlive its use here, or be
// replaced first. Passing null brings back the bridge.
void GalleryCameraPorts::setCurrent(GalleryCameraPorts* ports) { gallerytile_local::galleryCameraPortsSlot() = ports; }

// ---------------------------------------------------------------- the views

GallerySmallVideoViewController::GallerySmallVideoViewController(QWidget* parent) : QWidget(parent) {
  // The background, picture and overlay are siblings, stacked in the order of creation; later
  // calls to raise() change that order. The caption starts as a child of the background and moves
  // between it and the picture through placeLogoIn.
  setObjectName(QStringLiteral("GallerySmallVideoViewController"));
  galleryFill(this, QColor(36, 36, 36));

  videoBackgroundView = new QWidget(this);
  videoBackgroundView->setObjectName(QStringLiteral("videoBackgroundView"));
  galleryFill(videoBackgroundView, QColor(20, 20, 20));

  noStreamImageView = makeTextLabel(this);
  noStreamImageView->setObjectName(QStringLiteral("noStreamImageView"));
  noStreamImageView->setAlignment(Qt::AlignCenter);
  galleryFill(noStreamImageView, QColor(20, 20, 20));
  noStreamImageView->hide();

  videoLoadingView = new QWidget(this);
  videoLoadingView->setObjectName(QStringLiteral("videoLoadingView"));
  galleryFill(videoLoadingView, QColor(0, 0, 0, 128));
  loadingIndicator = new gallerytile_local::GalleryLoadingIndicator(videoLoadingView);
  loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
  videoLoadingView->hide();

  logoView = new QWidget(videoBackgroundView);
  logoView->setObjectName(QStringLiteral("logoView"));
  galleryFill(logoView, QColor(0, 0, 0, 153));
  logoImageView = makeTextLabel(logoView);
  logoImageView->setObjectName(QStringLiteral("logoImageView"));
  logoImageView->setAlignment(Qt::AlignCenter);
  logoNameLabel = makeTextLabel(logoView);
  logoNameLabel->setObjectName(QStringLiteral("logoNameLabel"));
  logoNameLabel->setFont(gallerytile_local::galleryCaptionFont());
  logoNameLabel->setStyleSheet(QStringLiteral("QLabel#logoNameLabel { color: rgb(229, 229, 229); }"));
  logoImageViewWidthConstraint.constant = meetingpresenters::kGalleryMarkWidth;
  // Until changeLogoWidth brings a name, the bar is only as wide as its padding.
  logoViewWidthConstraint.constant = meetingpresenters::kGalleryCaptionPadding;
  setMicrophoneImage(QStringLiteral("麦克风-开-台标"), false);
  // Must come last, since it touches every view created above and reads both width constraints.
  layoutViews();
}

GallerySmallVideoViewController::~GallerySmallVideoViewController() {
  // A stream's video tile is the stream's: it leaves with its own life.
  const QObjectList children = videoBackgroundView->children();  // a copy: the loop unparents
  // Deleting a QWidget deletes its children, so a tile left in the background would be destroyed
  // together with this view while its stream still refers to it. Hiding comes first because a
  // widget without a parent is a top-level window.
  for (QObject* child : children) {
    if (auto* tile = qobject_cast<VideoTile*>(child)) {
      tile->hide();
      tile->setParent(nullptr);
    }
  }
}

// Only keeps the data. The video is set up by setEaglVideoView, which takes its stream as an
// argument and does not look at this one.
void GallerySmallVideoViewController::setData(orb::RtcStreamDataPtr data) { data_ = std::move(data); }

void GallerySmallVideoViewController::setFrame(const QRect& frame) {
  setGeometry(frame);
  // Qt delivers the resize event of a hidden widget only when it is shown, so the views are laid
  // out here at once instead of waiting for resizeEvent.
  layoutViews();
}

void GallerySmallVideoViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews();
}

// Places everything except the video tiles, whose geometry is set only in setEaglVideoView; after
// a change of size the video therefore needs a new configuration. The two possible caption holders
// get their geometry first, because the caption's position is computed from the holder's height.
void GallerySmallVideoViewController::layoutViews() {
  const QRect bounds(QPoint(0, 0), size());
  videoBackgroundView->setGeometry(bounds);
  noStreamImageView->setGeometry(bounds);
  videoLoadingView->setGeometry(bounds);
  loadingIndicator->setGeometry((bounds.width() - 32) / 2, (bounds.height() - 32) / 2, 32, 32);
  // The caption bar at its holder's origin (the lower left corner).
  const int mark = static_cast<int>(std::lround(logoImageViewWidthConstraint.constant));
  // Both widths come from the constraints as fractions and are rounded to whole pixels here.
  const int bar = static_cast<int>(std::lround(logoViewWidthConstraint.constant));
  QWidget* holder = logoView->parentWidget();
  const int holderHeight = holder != nullptr ? holder->height() : height();
  // Sits at the bottom edge: in a holder 120 high the bar's top is at 96. A holder lower than 24
  // keeps the bar at 0 instead of moving it above the tile.
  logoView->setGeometry(0, std::max(0, holderHeight - gallerytile_local::kGalleryCaptionHeight), bar,
                        gallerytile_local::kGalleryCaptionHeight);
  logoImageView->setGeometry(0, 0, mark, gallerytile_local::kGalleryCaptionHeight);
  logoImageView->setVisible(mark > 0);
  // The name starts 3 pixels after the mark, or 5 from the edge when there is no mark. It gets
  // what is left of the bar, never a negative width: a bar of 100 with a mark of 20 leaves 77 from
  // x = 23.
  const int nameX = mark > 0 ? mark + 3 : 5;
  logoNameLabel->setGeometry(nameX, 0, std::max(0, bar - nameX), gallerytile_local::kGalleryCaptionHeight);
}

void GallerySmallVideoViewController::placeLogoIn(QWidget* holder) {
  // setParent hides a widget, so its state is read before and restored after. isHidden tells
  // whether the caption itself was hidden; isVisible would also be false when merely the tile
  // around it is not on screen, and the caption would then stay hidden for good.
  const bool hidden = logoView->isHidden();
  if (logoView->parentWidget() != holder) logoView->setParent(holder);
  logoView->setVisible(!hidden);
  logoView->raise();
  layoutViews();
}

VideoTile* GallerySmallVideoViewController::videoTile() const {
  VideoTile* found = nullptr;
  for (QObject* child : videoBackgroundView->children()) {
    // No break: the last match wins. Since raise() moves a widget to the end of its parent's
    // children, that is the topmost tile if there are several.
    if (auto* tile = qobject_cast<VideoTile*>(child)) found = tile;
  }
  return found;
}

// ---------------------------------------------------------------- the video

void GallerySmallVideoViewController::setEaglVideoView(const orb::RtcStreamDataPtr& stream, bool isLocalStream,
                                                       bool isStaticPic, bool is64BitMeeting, const QSize& size) {
  namespace gp = meetingpresenters;
  // Every configuration starts without the overlay of the one before.
  showIsLoadingVideoView(false);
  // Stream, video data and tile may each be missing; the sizes then fall back to empty ones and
  // view stays null, which both branches below accept.
  const orb::RtcStreamVideoDataPtr video = stream ? stream->videoData() : nullptr;
  VideoTile* view = video ? QtVideoViewFactory::tileOf(video->rtcGLVideoView()) : nullptr;
  const auto sizeOf = [](const orb::SizeD& s) {
    return gp::GallerySize{static_cast<float>(s.width), static_cast<float>(s.height)};
  };
  const gp::GallerySize videoSize = gp::galleryVideoSize(stream != nullptr && stream->isAssistant(),
                                                         video ? sizeOf(video->videoSize()) : gp::GallerySize{},
                                                         stream ? sizeOf(stream->size()) : gp::GallerySize{});
  const gp::GallerySize tileSize{static_cast<float>(size.width()), static_cast<float>(size.height())};

  // The camera preview is used only for the local stream with its picture on and outside a 64-bit
  // meeting; each other combination shows the stream's own tile.
  if (!isLocalStream || isStaticPic || is64BitMeeting) {
    // The stream's own video: the camera preview and any other video go.
    const QObjectList children = videoBackgroundView->children();  // a copy: the loop unparents
    for (QObject* child : children) {
      auto* tile = qobject_cast<VideoTile*>(child);
      // The tile about to be shown is left in place, which spares it being hidden and parented
      // anew at each configuration.
      if (tile == nullptr || tile == view) continue;
      tile->hide();
      tile->setParent(nullptr);
    }
    if (view != nullptr) {
      if (view->size() != videoBackgroundView->size()) {
        const gp::GalleryRect fitted = gp::galleryFit(tileSize, videoSize);
        view->setGeometry(static_cast<int>(std::lround(fitted.x)), static_cast<int>(std::lround(fitted.y)),
                          static_cast<int>(std::lround(fitted.width)), static_cast<int>(std::lround(fitted.height)));
      }
      if (view->parentWidget() != videoBackgroundView) view->setParent(videoBackgroundView);
      view->show();
      view->raise();
      watchFirstFrame(view);
      meetingLog(QStringLiteral("setVideoTrack else renderFrame:nil end"));
    } else {
      // Ends the watch on the former tile, whose frames must no longer act on this view's overlay.
      watchFirstFrame(nullptr);
    }
    // Comes after view->raise(), which would otherwise leave the video on top of the caption. It
    // also takes the caption out of the picture view, so a picture that is to be shown has to be
    // set after this call.
    placeLogoIn(videoBackgroundView);
    return;
  }

  // The local camera's preview.
  GalleryCameraPorts& camera = GalleryCameraPorts::current();
  // May be null, in which case the background colour remains. The layer may still sit in another
  // tile; setting its parent below takes it from there.
  VideoTile* preview = camera.cameraCapturerPreviewLayer();
  const QObjectList children = videoBackgroundView->children();  // a copy: the loop unparents
  for (QObject* child : children) {
    auto* tile = qobject_cast<VideoTile*>(child);
    if (tile == nullptr || tile == view || tile == preview) continue;
    tile->hide();
    tile->setParent(nullptr);
  }
  watchFirstFrame(nullptr);
  if (!camera.isCameraCapturerRunning()) {
    meetingLog(QStringLiteral("SmallvideoTableCell startCameraCapturerDevice"));
    // Outside a meeting the capturer is not started from here; an available preview layer is still
    // placed.
    if (camera.isInMeeting()) {
      meetingLog(QStringLiteral("SmallvideoTableCell isInMeeting startCameraCapturerDevice"));
      camera.startCameraCapturerDevice();
    }
  }
  if (preview != nullptr) {
    if (preview->parentWidget() != videoBackgroundView) preview->setParent(videoBackgroundView);
    // Fills the whole tile, unlike a stream's video, which goes through galleryFit.
    preview->setGeometry(0, 0, size.width(), size.height());
    preview->show();
    // The caption stays over the preview.
    if (logoView->parentWidget() == videoBackgroundView) {
      // Stacks the preview directly beneath the caption and so above any other tile left in the
      // background. With the caption in the picture view the two are not siblings, and there is no
      // order to set.
      preview->stackUnder(logoView);
    }
  }
}

void GallerySmallVideoViewController::watchFirstFrame(VideoTile* tile) {
  // At most one tile is watched at a time. Without the disconnect, each configuration would add a
  // connection, and a tile given up earlier could still hide the overlay.
  if (frameWatch_) QObject::disconnect(frameWatch_);
  frameWatch_ = {};
  watchedTile_ = tile;
  if (tile == nullptr) return;
  // The connection outlives the first signal: each later frameWaiting hides the overlay too, until
  // another tile or null is passed. With this view as its context, the connection also ends when
  // the view is destroyed.
  frameWatch_ = connect(tile, &VideoTile::frameWaiting, this, [this] {
    if (videoLoadingView->isVisible() || !videoLoadingView->isHidden()) videoLoadingView->hide();
  });
}

void GallerySmallVideoViewController::showIsLoadingVideoView(bool show) {
  if (!show) {
    videoLoadingView->hide();
    return;
  }
  videoLoadingView->show();
  // Covers the video and the picture, and the caption inside them. A picture shown afterwards
  // raises itself above the overlay.
  videoLoadingView->raise();
}

// ---------------------------------------------------------------- the caption

void GallerySmallVideoViewController::changeLogoWidth(const QString& name, bool isAssistant) {
  const QString text = name.isNull() ? QString() : name;
  // Text and accessible name change at once, while the widths follow in the queued block. Until
  // that runs, the new name is shown in the old bar.
  logoNameLabel->setText(text);
  // The tile is found by its member's name.
  setAccessibleName(text);
  const float width = gallerytile_local::galleryTextWidth(text);
  // The block may run after the tile is gone; the QPointer is then null and the block does
  // nothing. The text has been measured beforehand, so only its width travels along.
  QPointer<GallerySmallVideoViewController> self(this);
  mtc::platform::MainQueue::async([self, width, isAssistant] {
    if (self == nullptr) return;
    const meetingpresenters::GalleryCaptionWidths widths = meetingpresenters::galleryCaptionWidths(width, isAssistant);
    self->logoImageViewWidthConstraint.constant = widths.mark;
    self->logoViewWidthConstraint.constant = widths.bar;
    self->layoutViews();
  });
}

// ---------------------------------------------------------------- the pictures

void GallerySmallVideoViewController::showStaticImageByIsAudio(bool isAudio, bool isPhoneType) {
  // The telephone picture wins when both flags are set. This method and
  // showStaticImageByisCameraOff share one picture view, and each hides it when its own condition
  // is false, so the call made last decides what is seen.
  if (isPhoneType || isAudio) {
    const QString name = isPhoneType ? QStringLiteral("RTC电话静态图片") : QStringLiteral("RTC音频静态图片");
    // The camera-off picture may have switched scaling on for the same label; switched off, the 96
    // x 96 drawing stays at its size in the centre.
    noStreamImageView->setScaledContents(false);
    noStreamImageView->setPixmap(getImageByImageNamed(name));
    noStreamImageView->setProperty("imageName", name);
    noStreamImageView->setAccessibleName(pictureAccessibleName(name));
    noStreamImageView->show();
    noStreamImageView->raise();
    // The picture lies over the background view and would cover the caption there, so the caption
    // moves into the picture.
    placeLogoIn(noStreamImageView);
    return;
  }
  noStreamImageView->hide();
  placeLogoIn(videoBackgroundView);
}

void GallerySmallVideoViewController::showStaticImageByisCameraOff(bool isCameraOff, bool is64BitMeeting) {
  if (is64BitMeeting || isCameraOff) {
    // The 64-bit meeting takes precedence: its tile shows the audio picture even when the camera
    // is off as well.
    if (is64BitMeeting) {
      const QString name = QStringLiteral("RTC音频静态图片");
      noStreamImageView->setScaledContents(false);
      noStreamImageView->setPixmap(getImageByImageNamed(name));
      noStreamImageView->setProperty("imageName", name);
      noStreamImageView->setAccessibleName(pictureAccessibleName(name));
    } else {
      const QPixmap pixmap = staticPicturePixmap();
      noStreamImageView->setPixmap(pixmap.isNull() ? getImageByImageNamed(QStringLiteral("staticPicture")) : pixmap);
      // Only the user's own still picture is stretched over the tile; the drawn substitute keeps
      // its size. Both go by the same image name, so noStreamImageName does not tell them apart.
      noStreamImageView->setScaledContents(!pixmap.isNull());
      noStreamImageView->setProperty("imageName", QStringLiteral("staticPicture"));
      noStreamImageView->setAccessibleName(pictureAccessibleName(QStringLiteral("staticPicture")));
    }
    noStreamImageView->show();
    noStreamImageView->raise();
    placeLogoIn(noStreamImageView);
    return;
  }
  noStreamImageView->hide();
  placeLogoIn(videoBackgroundView);
}

QString GallerySmallVideoViewController::noStreamImageName() const {
  // The property keeps the last name after the view is hidden, so the hidden state has to be
  // checked first.
  return noStreamImageView->isHidden() ? QString() : noStreamImageView->property("imageName").toString();
}

// The names serve as keys and must match the callers' spelling exactly; an unknown one gives a
// null pixmap, which leaves the label empty. A new picture belongs in drawnImageNames as well.
QPixmap GallerySmallVideoViewController::getImageByImageNamed(const QString& name) {
  if (name == QStringLiteral("RTC音频静态图片")) return gallerytile_local::galleryStaticPixmap(false);
  if (name == QStringLiteral("RTC电话静态图片")) return gallerytile_local::galleryStaticPixmap(true);
  if (name == QStringLiteral("麦克风-开-台标")) return gallerytile_local::galleryMicrophonePixmap(0, false);
  if (name == QStringLiteral("麦克风-关-台标")) return gallerytile_local::galleryMicrophonePixmap(0, true);
  // A still of the speaking mark with a full body, the same drawing as the animation's first
  // frame.
  if (name == QStringLiteral("台标动态麦克风")) return gallerytile_local::galleryMicrophonePixmap(3, false);
  // The camera off, for a user without a still picture of their own.
  if (name == QStringLiteral("staticPicture")) return SmallVideoTableCell::drawnImage(name);
  return QPixmap();
}

QStringList GallerySmallVideoViewController::drawnImageNames() {
  return {QStringLiteral("RTC音频静态图片"), QStringLiteral("RTC电话静态图片"), QStringLiteral("麦克风-开-台标"),
          QStringLiteral("麦克风-关-台标"), QStringLiteral("台标动态麦克风"), QStringLiteral("staticPicture")};
}

// ---------------------------------------------------------------- the microphone mark

void GallerySmallVideoViewController::setMemberCanBeHeard(bool canBeHeard, bool isMute, bool /*isLocal*/) {
  // Like the caption's widths, the mark is changed in a block on the main queue, which the
  // QPointer guards against a tile destroyed in the meantime.
  QPointer<GallerySmallVideoViewController> self(this);
  mtc::platform::MainQueue::async([self, canBeHeard, isMute] {
    if (self == nullptr) return;
    switch (meetingpresenters::micMark(canBeHeard, isMute)) {
      case meetingpresenters::MicMark::kOff:
        self->setMicrophoneImage(QStringLiteral("麦克风-关-台标"), false);
        break;
      case meetingpresenters::MicMark::kSpeaking:
        self->setMicrophoneImage(QStringLiteral("台标动态麦克风"), true);
        break;
      case meetingpresenters::MicMark::kOn:
        self->setMicrophoneImage(QStringLiteral("麦克风-开-台标"), false);
        break;
    }
  });
}

// Knows only on and off: a running speaking animation ends with either value, until
// setMemberCanBeHeard starts it again.
void GallerySmallVideoViewController::setMeetingMemberIsMute(bool isMute) {
  QPointer<GallerySmallVideoViewController> self(this);
  mtc::platform::MainQueue::async([self, isMute] {
    if (self == nullptr) return;
    self->setMicrophoneImage(isMute ? QStringLiteral("麦克风-关-台标") : QStringLiteral("麦克风-开-台标"), false);
  });
}

void GallerySmallVideoViewController::setMicrophoneImage(const QString& name, bool animates) {
  const bool wasAnimating = logoImageView->property("animates").toBool();
  // Repeated reports of the same state end here; otherwise each one would restart the speaking
  // animation at its first frame. In the constructor the property is still empty, so the first
  // image is set.
  if (logoImageView->property("imageName").toString() == name && wasAnimating == animates) return;
  logoImageView->setProperty("imageName", name);
  logoImageView->setProperty("animates", animates);
  logoImageView->setAccessibleName(pictureAccessibleName(name));
  if (!animates) {
    // The timer has to stop before the still image is set, or its next tick would draw a speaking
    // frame over it.
    if (micAnimation_) micAnimation_->stop();
    logoImageView->setPixmap(getImageByImageNamed(name));
    return;
  }
  // The speaking mark: the body fills and empties again.
  micFrame_ = gallerytile_local::kGalleryMicFrames - 1;
  // Frames count from 0 and levels from 1. Starting at frame 2, the body is full at once; the
  // ticks then go on with frames 0, 1 and 2, so the levels run 3, 1, 2, 3 and so on.
  logoImageView->setPixmap(gallerytile_local::galleryMicrophonePixmap(micFrame_ + 1, false));
  // Created at the first animation and kept for later ones, so a tile that never shows the
  // speaking mark has no timer.
  if (!micAnimation_) micAnimation_ = std::make_unique<UiTimer>();
  micAnimation_->startRepeating(gallerytile_local::kGalleryMicFrameMs, this, [this] {
    micFrame_ = (micFrame_ + 1) % gallerytile_local::kGalleryMicFrames;
    logoImageView->setPixmap(gallerytile_local::galleryMicrophonePixmap(micFrame_ + 1, false));
  });
}

QString GallerySmallVideoViewController::microphoneImageName() const {
  return logoImageView->property("imageName").toString();
}

bool GallerySmallVideoViewController::microphoneAnimates() const {
  return logoImageView->property("animates").toBool();
}

}  // namespace orbui
