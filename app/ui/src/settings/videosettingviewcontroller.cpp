#include "settings/videosettingviewcontroller.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsEffect>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <string>
#include <vector>

#include "chat/chatimages.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "meeting/devicecalls.h"
#include "meeting/rtcdevices.h"
#include "mtrtcmphost/rtcdevices_api.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbui {

namespace videosetting_local {

constexpr const char* kNoDevice = "未检测到设备";
constexpr const char* kMirroredKey = "videoIsMirrored";
constexpr const char* kTicked = "勾选框_已勾选";
constexpr const char* kUnticked = "勾选框_未勾选";
constexpr const char* kArrowNormal = "下拉小三角-normal";
constexpr const char* kArrowDisabled = "下拉小三角白底-disabled";
constexpr const char* kNoCameraImage = "视频设置-未检测到摄像头";
constexpr int kDeviceWatchMs = 1000;

const QColor kLineEnabled(200, 200, 200);
const QColor kLineDisabled(232, 232, 232);

// The console log and, as the same text, the application log.
void videoLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

void paintBackground(QWidget* view, const QColor& colour) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
  view->setAutoFillBackground(true);
}

// Draws its widget (and the widget's children) turned around left to right.
class MirrorEffect final : public QGraphicsEffect {
 public:
  explicit MirrorEffect(QObject* parent) : QGraphicsEffect(parent) {}

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    const qreal width = pixmap.width() / pixmap.devicePixelRatio();
    painter->save();
    painter->translate(2 * offset.x() + width, 0);
    painter->scale(-1, 1);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }
};

}  // namespace videosetting_local

namespace l = videosetting_local;

VideoSettingViewController::VideoSettingViewController(QWidget* parent) : OrbMacViewController(parent) {}

VideoSettingViewController::~VideoSettingViewController() = default;

// ---- the view

void VideoSettingViewController::loadView() {
  resize(560, 440);
  titleLabel_ = named(makeTextLabel(QStringLiteral("摄像头"), this), "cameraTitleLabel");
  titleLabel_->setGeometry(40, 30, 80, 28);

  cameraPopUpButton_ = named(new QComboBox(this), "cameraPopUpButton");
  cameraPopUpButton_->setGeometry(120, 30, 343, 28);
  cameraPopUpButton_->setAccessibleName(QStringLiteral("摄像头"));
  connect(cameraPopUpButton_, &QComboBox::activated, this, [this](int index) { cameraPopUpButtonClicked(index); });

  cameraPopUpButtonBottomView_ = named(new QWidget(this), "cameraPopUpButtonBottomView");
  cameraPopUpButtonBottomView_->setGeometry(120, 58, 343, 1);

  arrowImageView_ = named(makeTextLabel(this), "arrowImageView");
  arrowImageView_->setGeometry(443, 40, 10, 8);
  // Drawn over the list's button: the clicks go to the button.
  arrowImageView_->setScaledContents(true);
  arrowImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  arrowImageView_->setAccessibleName(QStringLiteral("下拉"));

  videoView_ = named(new QWidget(this), "videoView");
  // The preview at 16:9 across the 503-point column, 40 points from each side.
  videoView_->setGeometry(40, 80, 423, 238);
  videoView_->setAccessibleName(QStringLiteral("视频预览"));

  noCameraDeviceImageView_ = named(makeTextLabel(this), "noCameraDeviceImageView");
  noCameraDeviceImageView_->setGeometry(videoView_->geometry());
  setNamedImage(noCameraDeviceImageView_, QString::fromUtf8(l::kNoCameraImage));
  noCameraDeviceImageView_->setAlignment(Qt::AlignCenter);
  noCameraDeviceImageView_->setAccessibleName(QString::fromUtf8(l::kNoDevice));
  noCameraDeviceImageView_->hide();

  mirrorButton_ = named(new QPushButton(QStringLiteral("镜像"), this), "mirrorButton");
  mirrorButton_->setGeometry(40, 334, 120, 24);
  mirrorButton_->setFlat(true);
  mirrorButton_->setCheckable(true);
  mirrorButton_->setAccessibleName(QStringLiteral("视频镜像"));
  connect(mirrorButton_, &QPushButton::clicked, this, [this] { mirrorButtonClicked(); });
}

void VideoSettingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  l::paintBackground(this, Qt::white);
  l::paintBackground(cameraPopUpButtonBottomView_, l::kLineEnabled);
  l::paintBackground(videoView_, Qt::black);
  selectedItemIndex_ = -1;
  applyMirrorImage();
}

void VideoSettingViewController::freshUIByLanguage() {
  titleLabel_->setText(QStringLiteral("摄像头"));
  mirrorButton_->setText(QStringLiteral("镜像"));
}

void VideoSettingViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  if (!event->spontaneous()) viewDidAppear();
}

void VideoSettingViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  // The page taken off its window (the settings window leaving it) is
  // emptied. A window hidden by the system (minimised) or hidden and shown
  // again keeps its page; the window empties it when it closes.
  if (event->spontaneous()) return;
  QWidget* top = window();
  if (top != this && top->isVisible()) clearViewController();
}

void VideoSettingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutPreview();
}

void VideoSettingViewController::setPopUpItems(const QStringList& items) {
  cameraPopUpButton_->clear();
  cameraPopUpButton_->addItems(items);
}

bool VideoSettingViewController::isDeviceWatchRunning() const {
  return checkDeviceTimer_ != nullptr && checkDeviceTimer_->isActive();
}

void VideoSettingViewController::setPreviewFrameSource(std::shared_ptr<TileFrameSource> source) {
  frameSource_ = std::move(source);
}

// ---- filling and emptying

void VideoSettingViewController::initVideoSettingViewController() {
  loadViewIfNeeded();
  if (isInitVideoSetting_) return;
  if (!checkDeviceTimer_) {
    checkDeviceTimer_ = std::make_unique<UiTimer>();
    checkDeviceTimer_->startRepeating(l::kDeviceWatchMs, this, [this] { checkDeviceAction(); });
  }
  mtrtcmphost::RtcDeviceApi& bridge = rtcDevices();
  const std::vector<mtrtcmphost::RtcCameraDevice> cameras = bridge.cameraCapturerDevices();
  devicesArray_.clear();
  cameraIndexes_.clear();
  for (size_t i = 0; i < cameras.size(); ++i) {
    if (cameras[i].localizedName.empty()) continue;
    devicesArray_.append(QString::fromStdString(cameras[i].localizedName));
    cameraIndexes_.push_back(static_cast<int>(i));
  }
  const bool present = !devicesArray_.isEmpty();
  if (!present) {
    devicesArray_.append(QString::fromUtf8(l::kNoDevice));
    noCameraDevice();
  } else if (orb::PrivacyUtil::cameraPermissionCheck()) {
    existCameraDevice();
  } else {
    noCameraDevice();
  }
  setPopUpItems(devicesArray_);
  if (present) {
    // The bridge's index among the cameras listed here (a camera without a
    // name is not listed: the items after it stand one place earlier).
    const auto listed = std::find(cameraIndexes_.begin(), cameraIndexes_.end(), bridge.cameraCapturerDeviceIndex());
    const int index = listed == cameraIndexes_.end() ? -1 : static_cast<int>(listed - cameraIndexes_.begin());
    const bool inList = index >= 0 && index < devicesArray_.size();
    const int shown = inList ? index : 0;
    (void)showCameraPreview(shown, !inList, [this, shown, inList](bool ok) {
      if (ok) {
        cameraPopUpButton_->setCurrentIndex(shown);
        selectedItemIndex_ = shown;
      } else if (inList) {
        l::videoLog("initVideoSettingViewController showCameraPreview index:" + std::to_string(shown) + " failed");
      } else {
        l::videoLog("initVideoSettingViewController showCameraPreview 0 failed");
      }
    });
  }
  isInitVideoSetting_ = true;
}

void VideoSettingViewController::clearViewController() {
  if (!isViewLoaded()) return;
  cameraPopUpButton_->clear();
  isMirrored_ = false;
  devicesArray_.clear();
  cameraIndexes_.clear();
  dropPreviewLayer();
  checkDeviceTimer_.reset();
  stopSettingCamera();
  selectedItemIndex_ = -1;
  isInitVideoSetting_ = false;
  // The page stays where the settings window put it: the window shows and
  // hides its pages itself.
}

void VideoSettingViewController::existCameraDevice() {
  cameraPopUpButton_->setEnabled(true);
  l::paintBackground(cameraPopUpButtonBottomView_, l::kLineEnabled);
  setNamedImage(arrowImageView_, QString::fromUtf8(l::kArrowNormal));
  noCameraDeviceImageView_->hide();
}

void VideoSettingViewController::noCameraDevice() {
  cameraPopUpButton_->setEnabled(false);
  l::paintBackground(cameraPopUpButtonBottomView_, l::kLineDisabled);
  setNamedImage(arrowImageView_, QString::fromUtf8(l::kArrowDisabled));
  noCameraDeviceImageView_->show();
  noCameraDeviceImageView_->raise();
}

// ---- the preview

void VideoSettingViewController::dropPreviewLayer() {
  if (previewLayer_ == nullptr) return;
  VideoTile* tile = previewLayer_;
  previewLayer_ = nullptr;
  tile->detach();
  tile->hide();
  tile->deleteLater();
}

bool VideoSettingViewController::showCameraPreview(int index, bool isChange, std::function<void(bool)> done) {
  loadViewIfNeeded();
  if (parentWidget() == nullptr) {
    l::videoLog("VideoSettingView showCameraPreview");
    if (done) done(false);
    return false;
  }
  if (index < 0 || index >= devicesArray_.size()) {
    if (done) done(true);
    return true;
  }
  dropPreviewLayer();
  const int camera = index < static_cast<int>(cameraIndexes_.size()) ? cameraIndexes_[static_cast<size_t>(index)] : index;
  if (!isChange) l::videoLog("VideoSettingView startCameraCapturerDevice isChange = no");
  // The camera switch and the settings camera's start wait on the bridge:
  // they run on the device thread, and the preview is made once they answered.
  const uint64_t generation = ++previewGeneration_;
  DeviceCalls::shared().run<int>(
      this, std::string(),
      [isChange, camera](mtrtcmphost::RtcDeviceApi& bridge) {
        if (isChange) {
          if (!bridge.setCameraCapturerDevice(static_cast<int16_t>(camera))) return 0;
          bridge.restartCameraCapturerDevice();
          // A restart starts again only the capturers that ran: a camera
          // chosen before the settings camera started (a stored index out of
          // the list) gets it started here, else the page would show no
          // preview.
          if (!bridge.isSettingCameraCapturerRunning()) (void)bridge.startSettingCameraCapturerDevice();
          return 2;
        }
        if (!bridge.isSettingCameraCapturerRunning()) (void)bridge.startSettingCameraCapturerDevice();
        return 1;
      },
      [this, generation, done = std::move(done)](int answer) {
        if (answer == 2) l::videoLog("VideoSettingView startCameraCapturerDevice isChange = yes");
        // A page emptied (or another preview asked for) meanwhile shows
        // nothing of this answer and reports nothing: the later one does.
        if (generation != previewGeneration_ || !isInitVideoSetting_) return;
        const mtrtcmphost::RtcTrackPtr track =
            answer != 0 ? rtcDevices().settingCameraCapturerPreviewTrack() : nullptr;
        if (!track) {
          if (done) done(false);
          return;
        }
        dropPreviewLayer();
        previewLayer_ = new VideoTile(frameSource_, videoView_);
        previewLayer_->setObjectName(QStringLiteral("previewLayer"));
        previewLayer_->setMemberName(QStringLiteral("视频预览"));
        connect(previewLayer_, &VideoTile::frameShown, this, [this] { layoutPreview(); });
        previewLayer_->setGeometry(videoView_->rect());
        previewLayer_->show();
        previewLayer_->attach(track);
        if (done) done(true);
      });
  return true;
}

void VideoSettingViewController::stopSettingCamera() {
  ++previewGeneration_;
  // Asked on the device thread, after any start asked before it.
  DeviceCalls::shared().run(std::string(), [](mtrtcmphost::RtcDeviceApi& bridge) {
    if (bridge.isSettingCameraCapturerRunning()) bridge.stopSettingCameraCapturerDevice();
  });
}

// The preview fills the area with its aspect kept: the tile is the frame's
// shape, as large as needed to cover the area, centred; the area clips it.
void VideoSettingViewController::layoutPreview() {
  if (previewLayer_ == nullptr || videoView_ == nullptr) return;
  const QSize area = videoView_->size();
  const QSize frame = previewLayer_->frameSourceSize();
  QRect target(QPoint(0, 0), area);
  if (frame.width() > 0 && frame.height() > 0 && !area.isEmpty()) {
    const QSize filled = frame.scaled(area, Qt::KeepAspectRatioByExpanding);
    target = QRect(QPoint((area.width() - filled.width()) / 2, (area.height() - filled.height()) / 2), filled);
  }
  if (previewLayer_->geometry() != target) previewLayer_->setGeometry(target);
}

// ---- the device watch

void VideoSettingViewController::checkDeviceAction() {
  mtrtcmphost::RtcDeviceApi& bridge = rtcDevices();
  if (!bridge.cameraCapturerDevices().empty()) {
    // A page filled while no camera was there lists none: it fills itself
    // anew now that there is one.
    if (cameraIndexes_.empty()) isInitVideoSetting_ = false;
    initVideoSettingViewController();
    return;
  }
  if (!isInitVideoSetting_) return;  // already emptied: nothing more to stop
  stopSettingCamera();
  dropPreviewLayer();
  devicesArray_ = QStringList{QString::fromUtf8(l::kNoDevice)};
  cameraIndexes_.clear();
  setPopUpItems(devicesArray_);
  noCameraDevice();
  selectedItemIndex_ = -1;
  isInitVideoSetting_ = false;
}

// ---- actions

void VideoSettingViewController::cameraPopUpButtonClicked(int index) {
  l::videoLog("selectedItem.title = " + cameraPopUpButton_->itemText(index).toStdString());
  if (index == selectedItemIndex_) return;
  (void)showCameraPreview(index, true, [this, index](bool ok) {
    if (ok) {
      selectedItemIndex_ = index;
    } else {
      l::videoLog("cameraPopUpButtonClicked showCameraPreview index:" + std::to_string(index) + " failed");
    }
  });
}

void VideoSettingViewController::mirrorButtonClicked() {
  isMirrored_ = !isMirrored_;
  // The choice is kept even before the settings file was ever written.
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey(l::kMirroredKey, orb::PlistValue(isMirrored_));
  applyMirrorImage();
  setViewMirrored(videoView_, isMirrored_);
  for (VideoTile* meeting : meetingCameraPreviews()) {
    if (meeting->parentWidget() == nullptr) continue;  // on no screen
    l::videoLog("mirrorButtonClicked");
    setViewMirrored(meeting, isMirrored_);
  }
}

// ---- mirroring

void VideoSettingViewController::viewDidAppear() {
  if (!isViewLoaded()) return;
  isMirrored_ = storedVideoIsMirrored();
  applyMirrorImage();
  setViewMirrored(videoView_, isMirrored_);
}

void VideoSettingViewController::applyMirrorImage() {
  setNamedImage(mirrorButton_, QString::fromUtf8(isMirrored_ ? l::kTicked : l::kUnticked));
  mirrorButton_->setChecked(isMirrored_);
}

bool VideoSettingViewController::storedVideoIsMirrored() {
  const std::optional<orb::PlistValue> value =
      orb::ConfigFileController::getSystemSettingPathValueWithKey(l::kMirroredKey);
  return value && value->boolValue();
}

void VideoSettingViewController::setViewMirrored(QWidget* view, bool mirrored) {
  if (view == nullptr || isViewMirrored(view) == mirrored) return;
  // The view owns its effect: setting another (or none) deletes this one.
  view->setGraphicsEffect(mirrored ? new l::MirrorEffect(view) : nullptr);
}

bool VideoSettingViewController::isViewMirrored(const QWidget* view) {
  return view != nullptr && dynamic_cast<const l::MirrorEffect*>(view->graphicsEffect()) != nullptr;
}

std::vector<VideoTile*> VideoSettingViewController::meetingCameraPreviews() {
  std::vector<VideoTile*> tiles;
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* tile = qobject_cast<VideoTile*>(widget);
    if (tile != nullptr && tile->objectName() == QLatin1String("cameraCapturerPreviewLayer")) tiles.push_back(tile);
  }
  return tiles;
}

void VideoSettingViewController::applyStoredMirrorToMeetingPreview() {
  // The application's factory makes the one preview tile the meeting's
  // views show: made now when it is not yet, so that it starts mirrored.
  if (const std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed()) {
    (void)factory->cameraCapturerPreviewLayer();
  }
  const bool mirrored = storedVideoIsMirrored();
  for (VideoTile* tile : meetingCameraPreviews()) setViewMirrored(tile, mirrored);
}

}  // namespace orbui
