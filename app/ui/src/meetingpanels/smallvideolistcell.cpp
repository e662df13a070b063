/*
 * Shows one row of the small video list as a stack of full-size holders (stream video, camera
 * preview, still picture, loading cover, frame) with a caption bar on top. Video tiles are
 * borrowed: setEaglVideoView() places a stream's tile or the capturer's preview in a holder, and
 * takeOut() releases it so that it outlives the row. Presenter functions choose the picture, the
 * microphone mark and the sizes, and the cell turns each answer into widgets. Pictures are found
 * by name, in the resources first and else in the painters at the top, and cached for all rows.
 * What covers what depends on the raise() calls that follow each change.
 */
#include "meetingpanels/smallvideolistcell.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QResizeEvent>

#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "meeting/meetinglog.h"
#include "meetingpresenters/videolistpresenter.h"
#include "meeting/devicecalls.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbui {

namespace smallvideolistcell_local {

// These names serve both as lookup keys for the resources and as the strings drawImage() compares,
// so a change here must fit both.
constexpr char kMicOn[] = "麦克风-开-台标";
constexpr char kMicOff[] = "麦克风-关-台标";
constexpr char kMicSpeaking[] = "台标动态麦克风";
constexpr char kAudioPicture[] = "RTC音频静态图片";
constexpr char kPhonePicture[] = "RTC电话静态图片";
constexpr char kSharePicture[] = "共享静态图片";
// Taken from the class, so the painter's fill levels, the animation timer and speakingFrame()
// agree on one count.
constexpr int kMicFrames = SmallVideoTableCell::kSpeakingFrames;
constexpr int kMicFrameMs = SmallVideoTableCell::kSpeakingFrameMs;

QString u8(const char* text) { return QString::fromUtf8(text); }

void cellLog(const QString& text) { meetingLog(text); }

QString describe(const QObject* object) {
  // Null has a text of its own, so log lines can be built before the caller has tested its
  // pointers.
  if (object == nullptr) return QStringLiteral("(null)");
  return QStringLiteral("%1(0x%2)")
      .arg(QString::fromLatin1(object->metaObject()->className()),
           QString::number(reinterpret_cast<quintptr>(object), 16));
}

QString describe(const QRect& r) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(QString::number(r.x()), QString::number(r.y()), QString::number(r.width()), QString::number(r.height()));
}

void fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  // A child widget does not paint its palette's window colour unless this is set. Colours with
  // alpha, such as 128 of 255 for the loading cover, let the holders below show through.
  widget->setAutoFillBackground(true);
}

VideoTile* firstTileIn(const QWidget* holder) {
  // Looks at direct children only and gives null when the holder has no tile.
  for (QObject* child : holder->children()) {
    if (auto* tile = qobject_cast<VideoTile*>(child)) return tile;
  }
  return nullptr;
}

void takeOut(VideoTile* tile) {
  // Hidden first, since a widget without a parent is a top-level window. Clearing the parent also
  // ends the holder's claim to delete the tile.
  tile->hide();
  tile->setParent(nullptr);
}

// ---- the drawn images (the resources lack them)

void drawMicrophone(QPainter& p, const QRectF& box, const QColor& colour, int level) {
  // All measures are fractions of the box, so the 16-pixel mark and the 40-pixel symbol of the
  // audio picture share this code.
  const qreal w = box.width();
  const qreal h = box.height();
  const QRectF capsule(box.left() + w * 0.34, box.top() + h * 0.1, w * 0.32, h * 0.52);
  // A twelfth of the width but at least 1: a box of 16 gives about 1.33, one of 40 about 3.33.
  // This replaces whatever pen the caller had set.
  p.setPen(QPen(colour, std::max<qreal>(1.0, w / 12)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
  if (level > 0) {
    // The level runs from 0 (outline only) to kMicFrames (full). The product is floating point
    // before the division, so low levels are not rounded to zero: in a 16-pixel box the capsule is
    // 8.32 high, and half the frames fill 4.16.
    const qreal filled = capsule.height() * level / kMicFrames;
    QPainterPath clip;
    clip.addRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
    p.save();
    // The clip rounds the green fill to the capsule's ends. It is undone by restore(), or the cup
    // and stem drawn next would be cut off by it.
    p.setClipPath(clip);
    p.fillRect(QRectF(capsule.left(), capsule.bottom() - filled, capsule.width(), filled), QColor(46, 204, 113));
    p.restore();
  }
  // Two curves that meet at the bottom centre, 78 % down; the stem goes on from there to 92 %. The
  // empty brush set above keeps the path from being filled.
  QPainterPath cup;
  cup.moveTo(box.left() + w * 0.22, box.top() + h * 0.45);
  cup.quadTo(box.left() + w * 0.22, box.top() + h * 0.78, box.center().x(), box.top() + h * 0.78);
  cup.quadTo(box.right() - w * 0.22, box.top() + h * 0.78, box.right() - w * 0.22, box.top() + h * 0.45);
  p.drawPath(cup);
  p.drawLine(QPointF(box.center().x(), box.top() + h * 0.78), QPointF(box.center().x(), box.top() + h * 0.92));
}

QPixmap drawMicImage(bool off, int level) {
  QPixmap pixmap(16, 16);
  // A new pixmap's content is undefined, so it is cleared before painting.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  drawMicrophone(p, QRectF(0, 0, 16, 16), Qt::white, level);
  // The slash is drawn last, to lie over the microphone.
  if (off) {
    p.setPen(QPen(QColor(207, 10, 10), 1.6));
    p.drawLine(QPointF(3, 2), QPointF(13, 14));
  }
  return pixmap;
}

QPixmap drawPicture(const QString& name) {
  QPixmap pixmap(186, 104);
  pixmap.fill(QColor(20, 20, 20));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(120, 120, 120);
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  // Centred in the picture: 73 + 20 is half of 186, and 32 + 20 is half of 104.
  const QRectF box(73, 32, 40, 40);
  if (name == u8(kPhonePicture)) {
    QRectF handset(box.left() + 10, box.top(), 20, 40);
    p.drawRoundedRect(handset, 4, 4);
    p.drawLine(QPointF(handset.left() + 6, handset.bottom() - 6), QPointF(handset.right() - 6, handset.bottom() - 6));
  } else if (name == QStringLiteral("staticPicture")) {
    // The camera off (the user has no still picture of their own).
    p.drawRoundedRect(QRectF(box.left() - 4, box.top() + 8, 34, 24), 4, 4);
    p.drawLine(QPointF(box.left() + 30, box.top() + 16), QPointF(box.right() + 2, box.top() + 10));
    p.drawLine(QPointF(box.left() + 30, box.top() + 24), QPointF(box.right() + 2, box.top() + 30));
    p.drawLine(QPointF(box.right() + 2, box.top() + 10), QPointF(box.right() + 2, box.top() + 30));
    p.setPen(QPen(QColor(207, 10, 10), 2));
    p.drawLine(QPointF(box.left() - 6, box.top() + 2), QPointF(box.right() + 4, box.bottom() - 2));
  } else if (name == u8(kSharePicture)) {
    p.drawRect(QRectF(box.left() - 6, box.top() + 2, 52, 30));
    p.drawLine(QPointF(box.center().x(), box.top() + 32), QPointF(box.center().x(), box.bottom()));
    p.drawLine(QPointF(box.left() + 6, box.bottom()), QPointF(box.right() - 6, box.bottom()));
  } else {
    // The remaining name that drawImage() passes on is the audio picture. Level 0 leaves the
    // capsule empty.
    drawMicrophone(p, box, ink, 0);
  }
  return pixmap;
}

QPixmap drawImage(const QString& name) {
  if (name == u8(kMicOn)) return drawMicImage(false, 0);
  if (name == u8(kMicOff)) return drawMicImage(true, 0);
  // The still form of the speaking mark is the full capsule; the animation replaces it from the
  // first timer tick on.
  if (name == u8(kMicSpeaking)) return drawMicImage(false, kMicFrames);
  if (name == u8(kAudioPicture) || name == u8(kPhonePicture) || name == u8(kSharePicture) ||
      name == QStringLiteral("staticPicture")) {
    return drawPicture(name);
  }
  // A null pixmap tells the caller that nothing is drawn under this name.
  return QPixmap();
}

// Frames are painted once and shared by all rows. The index is not checked here; both callers
// reduce it to 0 … kMicFrames - 1.
QPixmap micFrame(int frame) {
  static QHash<int, QPixmap> frames;
  const auto it = frames.constFind(frame);
  if (it != frames.constEnd()) return *it;
  // One more than the index, so frame 0 already shows a little green and the last frame is full.
  QPixmap pixmap = drawMicImage(false, frame + 1);
  frames.insert(frame, pixmap);
  return pixmap;
}

// The bridge's capturer and the installed factory's preview tile.
class BridgeCameraPort : public SmallVideoCameraPort {
 public:
  bool isCameraCapturerRunning() override { return DeviceCalls::shared().cameraCapturerRunning(); }
  void startCameraCapturerDevice() override { DeviceCalls::shared().setCameraCapturerRunning(true); }
  VideoTile* cameraCapturerPreviewLayer() override {
    const std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
    // Null while no factory is installed; setEaglVideoView() handles that case.
    return factory ? factory->cameraCapturerPreviewLayer() : nullptr;
  }
};

SmallVideoCameraPort*& cameraPortOverride() {
  // Handed out by reference, so the same function serves to read the override and to set it.
  static SmallVideoCameraPort* port = nullptr;
  return port;
}

}  // namespace smallvideolistcell_local

// ---------------------------------------------------------------- the camera port

SmallVideoCameraPort& SmallVideoCameraPort::current() {
  static smallvideolistcell_local::BridgeCameraPort bridge;
  // Asked anew on each call, so an override takes effect at the next use. The caller must not keep
  // the reference across a change of port.
  SmallVideoCameraPort* port = smallvideolistcell_local::cameraPortOverride();
  return port != nullptr ? *port : bridge;
}

void SmallVideoCameraPort::setForTesting(SmallVideoCameraPort* port) {
  // The pointer is only stored: the test keeps ownership and passes null to bring the bridge back
  // before its port goes.
  smallvideolistcell_local::cameraPortOverride() = port;
}

// ---------------------------------------------------------------- the row's views

SmallVideoTableCell::SmallVideoTableCell(QWidget* parent) : QWidget(parent) {
  using smallvideolistcell_local::fill;
  setObjectName(QStringLiteral("SmallVideoTableCell"));
  fill(this, QColor(36, 36, 36));

  // Siblings created later lie higher, so the order of creation below is also the initial stacking
  // order.
  videoBackgroundView = new QWidget(this);
  videoBackgroundView->setObjectName(QStringLiteral("videoBackgroundView"));
  fill(videoBackgroundView, QColor(20, 20, 20));

  localPreView = new QWidget(this);
  localPreView->setObjectName(QStringLiteral("localPreView"));
  fill(localPreView, QColor(20, 20, 20));
  localPreView->hide();

  noStreamImageView = makeTextLabel(this);
  noStreamImageView->setObjectName(QStringLiteral("noStreamImageView"));
  noStreamImageView->setAlignment(Qt::AlignCenter);
  // showNoStreamImage() scales the pixmap with its proportions kept; letting the label scale it
  // would stretch it.
  noStreamImageView->setScaledContents(false);
  fill(noStreamImageView, QColor(20, 20, 20));
  noStreamImageView->hide();

  videoLoadingView = new QWidget(this);
  videoLoadingView->setObjectName(QStringLiteral("videoLoadingView"));
  fill(videoLoadingView, QColor(0, 0, 0, 128));
  loadingIndicator = new QProgressBar(videoLoadingView);
  loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
  // Equal limits turn the bar into a busy indicator without a percentage.
  loadingIndicator->setRange(0, 0);
  loadingIndicator->setTextVisible(false);
  loadingIndicator->setAccessibleName(QStringLiteral("加载中"));
  videoLoadingView->hide();

  localView = new QWidget(this);
  localView->setObjectName(QStringLiteral("localView"));

  logoView = new QWidget(this);
  logoView->setObjectName(QStringLiteral("logoView"));
  fill(logoView, QColor(0, 0, 0, 153));
  logoImageView = makeTextLabel(logoView);
  logoImageView->setObjectName(QStringLiteral("logoImageView"));
  logoImageView->setAlignment(Qt::AlignCenter);
  logoNameLabel = makeTextLabel(logoView);
  logoNameLabel->setObjectName(QStringLiteral("logoNameLabel"));
  QFont font = logoNameLabel->font();
  font.setPixelSize(12);
  logoNameLabel->setFont(font);
  QPalette text = logoNameLabel->palette();
  text.setColor(QPalette::WindowText, Qt::white);
  logoNameLabel->setPalette(text);

  // Clicks reach the row (and the list) whatever lies in it.
  for (QWidget* w : {videoBackgroundView, localPreView, static_cast<QWidget*>(noStreamImageView), videoLoadingView,
                     localView, logoView}) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
  showMicImage(smallvideolistcell_local::u8(smallvideolistcell_local::kMicOn));
  resize(meetingpresenters::kVideoListWidth, meetingpresenters::kVideoListRowHeight);
  // Called directly because Qt holds back the resize event of a widget that is not yet shown.
  layoutHolders();
}

SmallVideoTableCell::~SmallVideoTableCell() {
  // All of this has to happen before the base destructor, which deletes whatever children are
  // left. Each pass of the loop unparents one tile, so it ends when the holder has none.
  micTimer_.stop();
  // The tiles are the streams' and the capturer's: they outlive the row.
  for (QWidget* holder : {videoBackgroundView, localPreView}) {
    while (VideoTile* tile = smallvideolistcell_local::firstTileIn(holder)) smallvideolistcell_local::takeOut(tile);
  }
}

VideoTile* SmallVideoTableCell::videoTile() const { return smallvideolistcell_local::firstTileIn(videoBackgroundView); }

VideoTile* SmallVideoTableCell::previewTile() const { return smallvideolistcell_local::firstTileIn(localPreView); }

void SmallVideoTableCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutHolders();
}

void SmallVideoTableCell::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // localView is transparent; a border colour other than clear frames the row.
  if (localViewBorder_.alpha() == 0) return;
  QPainter p(this);
  p.setPen(QPen(localViewBorder_, 2));
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void SmallVideoTableCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // The base class ignores the press, so other buttons travel on to the parent widget.
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  Q_EMIT pressed();
}

// The table's double action does nothing: the second press is not a click
// of its own.
void SmallVideoTableCell::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void SmallVideoTableCell::clearLocalViewBorder() {
  localViewBorder_ = Qt::transparent;
  update();
}

void SmallVideoTableCell::layoutHolders() {
  const QRect all = rect();
  videoBackgroundView->setGeometry(all);
  localPreView->setGeometry(all);
  noStreamImageView->setGeometry(all);
  videoLoadingView->setGeometry(all);
  // Half of 60 and half of 8 are taken off the centre: a row of 186 x 104 puts the bar at (63,
  // 48).
  loadingIndicator->setGeometry(all.width() / 2 - 30, all.height() / 2 - 4, 60, 8);
  localView->setGeometry(all);
  // The preview always fills the row. The stream's tile is not resized here; setEaglVideoView()
  // fits it at its next call.
  if (VideoTile* preview = previewTile()) preview->setGeometry(videoBackgroundView->rect());
  layoutLogo();
}

void SmallVideoTableCell::layoutLogo() {
  // The bar's wanted width is limited to 0 … the row's width, so a long name cannot push it beyond
  // the row.
  const int bar = std::min(width(), std::max(0, logoViewWidthConstraint));
  logoView->setGeometry(0, height() - kLogoHeight, bar, kLogoHeight);
  const int mark = std::max(0, logoImageViewWidthConstraint);
  logoImageView->setGeometry(0, 0, mark, kLogoHeight);
  logoImageView->setVisible(mark > 0);
  // Without a mark the name starts at 5, otherwise 4 after the mark. With a mark of 20 and a bar
  // of 100 it starts at 24 and is 76 wide.
  const int nameX = mark > 0 ? mark + 4 : 5;
  logoNameLabel->setGeometry(nameX, 0, std::max(0, bar - nameX), kLogoHeight);
  // The caption stays on top; setEaglVideoView() relies on this after it has raised other holders.
  logoView->raise();
}

// ---------------------------------------------------------------- video

void SmallVideoTableCell::setEaglVideoView(const std::shared_ptr<orb::RtcStreamData>& stream, bool isLocalStream,
                                           bool isStaticPic, bool is64BitMeeting) {
  using smallvideolistcell_local::cellLog;
  using smallvideolistcell_local::describe;
  using smallvideolistcell_local::takeOut;
  const std::shared_ptr<orb::RtcStreamVideoData> video = stream ? stream->videoData() : nullptr;
  // Null when there is no stream, no video data or no tile behind its view; all three are treated
  // alike below.
  VideoTile* tile = video ? QtVideoViewFactory::tileOf(video->rtcGLVideoView()) : nullptr;
  cellLog(QStringLiteral("SmallvideoTableCell name = %1 rtcGLVideoView = %2")
              .arg(stream ? QString::fromStdString(stream->nameText()) : QStringLiteral("(null)"), describe(tile)));

  // Only a local stream with both other flags false uses the capturer's preview; every other
  // combination shows the stream's own tile.
  if (!isLocalStream || isStaticPic || is64BitMeeting) {
    // ---- the stream path
    if (VideoTile* preview = previewTile()) {
      takeOut(preview);
      // An empty preview holder would cover the stream's video.
      localPreView->hide();
    }
    VideoTile* first = videoTile();
    cellLog(QStringLiteral("SmallvideoTableCell view=%1 eaglVideoView = %2").arg(describe(first), describe(tile)));
    bool removed = false;
    // A row used for another stream still holds that one's tile. The right tile stays where it is,
    // which spares it a hide and show.
    if (first != nullptr && first != tile) {
      takeOut(first);
      removed = true;
    }
    // Tested after the old tile is out, so a row without video ends empty instead of showing the
    // previous stream.
    if (tile == nullptr) {
      cellLog(QStringLiteral("setVideoTrack else renderFrame:nil end"));
      return;
    }
    // A tile as large as the holder needs no fitting. One fitted to a smaller size differs from it
    // and is fitted again on each call, which also picks up a changed video size.
    if (tile->size() != videoBackgroundView->size()) {
      const orb::SizeD v = video->videoSize();
      const orb::SizeD s = stream->size();
      const meetingpresenters::VideoListSize size = meetingpresenters::videoListVideoSize(
          stream->isAssistant(), meetingpresenters::VideoListSize{v.width, v.height},
          meetingpresenters::VideoListSize{s.width, s.height});
      const meetingpresenters::VideoListFrame fit =
          meetingpresenters::videoListFit(size, videoBackgroundView->width(), videoBackgroundView->height());
      tile->setGeometry(fit.x, fit.y, fit.width, fit.height);
    }
    // Attaches the tile only when the holder was empty or has just been emptied; otherwise the
    // tile is already in place.
    if (removed || first == nullptr) {
      tile->setParent(videoBackgroundView);
      // Changing the parent hides a widget, so it has to be shown again.
      tile->show();
      localPreView->hide();
      layoutLogo();
      cellLog(QStringLiteral("SmallvideoTableCell addsubview frame = %1").arg(describe(tile->geometry())));
    }
    return;
  }

  // ---- the local camera path
  SmallVideoCameraPort& camera = SmallVideoCameraPort::current();
  if (!camera.isCameraCapturerRunning()) {
    cellLog(QStringLiteral("SmallvideoTableCell startCameraCapturerDevice"));
    // The capturer is started only during a meeting. Outside one the code still goes on to ask for
    // the preview.
    if (orb::OrbModel::getIsInMeeting()) {
      cellLog(QStringLiteral("SmallvideoTableCell isInMeeting startCameraCapturerDevice"));
      camera.startCameraCapturerDevice();
    }
  }
  VideoTile* preview = camera.cameraCapturerPreviewLayer();
  VideoTile* attached = previewTile();
  // With the same preview already attached, parent and stacking stay untouched. A stream tile in
  // videoBackgroundView is not removed on this path; the raised preview holder covers it.
  if (attached != preview) {
    if (attached != nullptr) takeOut(attached);
    if (preview != nullptr) {
      preview->setParent(localPreView);
      preview->setGeometry(videoBackgroundView->rect());
      preview->show();
    }
    // Rebuilds the stack from the bottom up: preview, still picture, loading cover, frame. The
    // caption follows through layoutLogo() at the end.
    localPreView->show();
    localPreView->raise();
    noStreamImageView->raise();
    videoLoadingView->raise();
    localView->raise();
    cellLog(QStringLiteral("SmallvideoTableCell addSublayer:captureVideoPreviewLayer"));
  }
  cellLog(QStringLiteral("SmallvideoTableCell SetTransform"));
  layoutLogo();
}

// ---------------------------------------------------------------- caption

void SmallVideoTableCell::changeLogoWidth(const QString& text, bool isAssistant) {
  // Compares with the label's present text and leaves the label unchanged, so it has to be called
  // before the new name is set; afterwards it returns here with the old widths. A change of
  // isAssistant alone does not alter the widths either.
  if (text == logoNameLabel->text()) return;
  QFont font;
  // The same 12 pixels as the caption label, so that the measured width fits it. The 9999-wide
  // rectangle keeps a long name from being limited in the measurement.
  font.setPixelSize(12);
  const int textWidth = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 20), Qt::AlignLeft, text).width();
  const meetingpresenters::VideoListCaption caption = meetingpresenters::videoListCaption(textWidth, isAssistant);
  logoImageViewWidthConstraint = caption.markWidth;
  logoViewWidthConstraint = caption.barWidth;
  layoutLogo();
}

// ---------------------------------------------------------------- microphone

void SmallVideoTableCell::setCellCanBeHeard(bool canBeHeard, bool isMute, bool /*isLocal*/) {
  // Queued even when called on the cell's own thread, so nothing has changed yet on return. With
  // the cell as context, the pending call is dropped if the row is deleted first.
  QMetaObject::invokeMethod(
      this,
      [this, canBeHeard, isMute] {
        localViewBorder_ = Qt::transparent;
        update();
        switch (meetingpresenters::micMark(canBeHeard, isMute)) {
          case meetingpresenters::MicMark::kOff:
            // The animation stops before the still mark is set; a later tick would paint a frame
            // over it.
            stopMicAnimation();
            showMicImage(smallvideolistcell_local::u8(smallvideolistcell_local::kMicOff));
            break;
          case meetingpresenters::MicMark::kSpeaking:
            // Repeated reports of speech let a running animation go on from its current frame.
            startMicAnimation();
            break;
          case meetingpresenters::MicMark::kOn:
            smallvideolistcell_local::cellLog(QStringLiteral("setCellCanBeHeard canBeHeard = NO"));
            stopMicAnimation();
            showMicImage(smallvideolistcell_local::u8(smallvideolistcell_local::kMicOn));
            break;
        }
      },
      Qt::QueuedConnection);
}

void SmallVideoTableCell::setMeetingMemberIsMute(bool isMute) {
  // Takes effect at once, unlike setCellCanBeHeard(); a report queued earlier still runs
  // afterwards and can replace this mark.
  stopMicAnimation();
  showMicImage(
      smallvideolistcell_local::u8(isMute ? smallvideolistcell_local::kMicOff : smallvideolistcell_local::kMicOn));
}

void SmallVideoTableCell::showMicImage(const QString& name) {
  // Member, pixmap, property and accessible name are set together so that they name the same
  // image.
  micImageName_ = name;
  logoImageView->setPixmap(getImageByImageNamed(name));
  logoImageView->setProperty("imageName", name);
  logoImageView->setAccessibleName(pictureAccessibleName(name));
}

void SmallVideoTableCell::startMicAnimation() {
  showMicImage(smallvideolistcell_local::u8(smallvideolistcell_local::kMicSpeaking));
  // A second start would reset the frame and the timer, and frequent reports could hold the
  // animation at its beginning.
  if (micAnimating_) return;
  micAnimating_ = true;
  micFrame_ = 0;
  micTimer_.startRepeating(smallvideolistcell_local::kMicFrameMs, this, [this] {
    // Wraps to 0 after the last frame. The first tick therefore shows frame 1, which is level 2,
    // and level 1 comes when the count wraps.
    micFrame_ = (micFrame_ + 1) % smallvideolistcell_local::kMicFrames;
    logoImageView->setPixmap(smallvideolistcell_local::micFrame(micFrame_));
  });
}

void SmallVideoTableCell::stopMicAnimation() {
  // The last frame stays on the label; the callers then set the picture they want or clear it.
  micTimer_.stop();
  micAnimating_ = false;
}

void SmallVideoTableCell::deallocGifView() {
  // Stopped first, since a tick would put a frame back on the cleared label. The label itself
  // remains, so the row can show a mark again later.
  stopMicAnimation();
  micImageName_.clear();
  logoImageView->clear();
  logoImageView->setProperty("imageName", QString());
}

// ---------------------------------------------------------------- pictures

void SmallVideoTableCell::showNoStreamImage(const QString& name, const QPixmap& image) {
  noStreamImageName_ = name;
  // Scaled once to the label's present size, with its proportions kept; a later resize does not
  // scale it again. A null image goes in as it is, which leaves the picture area plain.
  noStreamImageView->setPixmap(
      image.isNull() ? image : image.scaled(noStreamImageView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  noStreamImageView->setProperty("imageName", name);
  noStreamImageView->show();
  // The picture goes above video, preview and loading cover, then the frame and the caption are
  // put back over it.
  noStreamImageView->raise();
  localView->raise();
  logoView->raise();
}

void SmallVideoTableCell::hideNoStreamImage() {
  // An empty name marks that no picture is shown; the pixmap stays on the hidden label until the
  // next one replaces it.
  noStreamImageName_.clear();
  noStreamImageView->setProperty("imageName", QString());
  noStreamImageView->hide();
}

void SmallVideoTableCell::showStaticImageByIsAudio(bool isAudio, bool isPhoneType, bool isAssStream) {
  using meetingpresenters::VideoListPicture;
  using smallvideolistcell_local::u8;
  switch (meetingpresenters::videoListRemotePicture(isAudio, isPhoneType, isAssStream)) {
    case VideoListPicture::kShare:
      showNoStreamImage(u8(smallvideolistcell_local::kSharePicture),
                        getImageByImageNamed(u8(smallvideolistcell_local::kSharePicture)));
      break;
    case VideoListPicture::kPhone:
      showNoStreamImage(u8(smallvideolistcell_local::kPhonePicture),
                        getImageByImageNamed(u8(smallvideolistcell_local::kPhonePicture)));
      break;
    case VideoListPicture::kAudio:
      showNoStreamImage(u8(smallvideolistcell_local::kAudioPicture),
                        getImageByImageNamed(u8(smallvideolistcell_local::kAudioPicture)));
      break;
    default:
      // Every other answer means the video itself is to be seen, so the picture goes away.
      hideNoStreamImage();
      break;
  }
}

void SmallVideoTableCell::showStaticImageByisCameraOff(bool isCameraOff, bool is64BitMeeting,
                                                       const QPixmap& staticImage) {
  using meetingpresenters::VideoListPicture;
  using smallvideolistcell_local::u8;
  switch (meetingpresenters::videoListLocalPicture(isCameraOff, is64BitMeeting)) {
    case VideoListPicture::kAudio:
      showNoStreamImage(u8(smallvideolistcell_local::kAudioPicture),
                        getImageByImageNamed(u8(smallvideolistcell_local::kAudioPicture)));
      break;
    case VideoListPicture::kStaticPicture:
      // The user's own still picture comes first; the picture found by name is used only when
      // theirs is null. The name recorded is the same in both cases.
      showNoStreamImage(QStringLiteral("staticPicture"),
                        staticImage.isNull() ? getImageByImageNamed(QStringLiteral("staticPicture")) : staticImage);
      break;
    default:
      hideNoStreamImage();
      break;
  }
}

void SmallVideoTableCell::showIsLoadingVideoView(bool show) {
  // Drops the watch of an earlier call first, so at most one connection exists however often this
  // is called. Disconnecting an unset or finished connection does nothing.
  QObject::disconnect(frameShownConnection_);
  if (!show) {
    videoLoadingView->hide();
    return;
  }
  // Over a video that has no frame yet and over the last picture of one
  // whose frames stopped alike: the next frame takes it away.
  VideoTile* tile = videoTile();
  // The cover is raised over video, preview and picture, then the frame and the caption over the
  // cover.
  videoLoadingView->show();
  videoLoadingView->raise();
  localView->raise();
  logoView->raise();
  // The watch is on the tile attached at this moment. Without a tile nothing can end the loading
  // state by itself, and the cover stays until a call with false.
  if (tile != nullptr) {
    frameShownConnection_ = connect(tile, &VideoTile::frameWaiting, this, [this] {
      // Works for one frame only: the connection ends with the first signal, so later frames cost
      // nothing here.
      QObject::disconnect(frameShownConnection_);
      videoLoadingView->hide();
    });
  }
}

QPixmap SmallVideoTableCell::getImageByImageNamed(const QString& name) {
  // One cache for all rows, kept for the life of the process. Null results are stored too, so an
  // unknown name is searched for only once.
  static QHash<QString, QPixmap> cache;
  const auto it = cache.constFind(name);
  if (it != cache.constEnd()) return *it;
  // A resource image wins over the drawn one of the same name.
  QPixmap pixmap = hasChatImage(name) ? chatImage(name) : smallvideolistcell_local::drawImage(name);
  cache.insert(name, pixmap);
  return pixmap;
}

QStringList SmallVideoTableCell::drawnImageNames() {
  using namespace smallvideolistcell_local;
  // Has to list the same names that drawImage() knows.
  return {u8(kMicOn),        u8(kMicOff),       u8(kMicSpeaking),        u8(kAudioPicture),
          u8(kPhonePicture), u8(kSharePicture), QStringLiteral("staticPicture")};
}

// Goes straight to the painter, past the resources and the cache.
QPixmap SmallVideoTableCell::drawnImage(const QString& name) { return smallvideolistcell_local::drawImage(name); }

QPixmap SmallVideoTableCell::speakingFrame(int frame) {
  // The remainder of a negative number is negative in C++, hence the added count and the second
  // remainder. With four frames, -1 gives 3 and 5 gives 1, so every index lands in range.
  return smallvideolistcell_local::micFrame(((frame % kSpeakingFrames) + kSpeakingFrames) % kSpeakingFrames);
}

}  // namespace orbui
