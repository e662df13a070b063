// The outgoing-call window's content: the call's text, the ring, the
// camera preview, the 1 s ticker with its hang-up at the 61st tick, cancel
// and close.
#include "calling/meetingcallingviewcontroller.h"

#include <QFont>
#include <QPalette>
#include <QResizeEvent>

#include "base/textlabel.h"
#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/modelqueue.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "base/ndaudioutil.h"

namespace orbui {

// Made in meetingcallingports.cpp: the media bridge's camera, the video
// tiles' local preview, the main window.
std::shared_ptr<MeetingCallingPorts> makeDefaultCallingPorts();

namespace callingview {

constexpr int kInfoHeight = 104;
constexpr int kCancelWidth = 104;
constexpr int kCancelHeight = 32;

const QColor kViewColour(36, 36, 36);

void fill(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, colour);
  w->setPalette(palette);
}

}  // namespace callingview

MeetingCallingViewController::MeetingCallingViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingCallingViewController"));
}

MeetingCallingViewController::~MeetingCallingViewController() {
  if (callingTimer) callingTimer->cancel();
}

void MeetingCallingViewController::setPorts(std::shared_ptr<MeetingCallingPorts> ports) { ports_ = std::move(ports); }

MeetingCallingPorts& MeetingCallingViewController::ports() {
  if (!ports_) ports_ = makeDefaultCallingPorts();
  return *ports_;
}

// The console log and, as the same text, the application log.
void MeetingCallingViewController::log(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

QString MeetingCallingViewController::callingText(const std::string& name, bool isEnableAudience) {
  const QString who = QString::fromStdString(name);
  return isEnableAudience ? QStringLiteral("正在呼叫“[超大方]%1”").arg(who) : QStringLiteral("正在呼叫“%1”").arg(who);
}

// ---- views

void MeetingCallingViewController::loadView() {
  using namespace callingview;
  resize(kWidth, kHeight);
  setMinimumSize(kWidth, kHeight);
  fill(this, kViewColour);

  localVideoView = named(new QWidget(this), "localVideoView");

  meetingInfomationView = named(new QWidget(this), "meetingInfomationView");
  meetingInfomationView->setAttribute(Qt::WA_StyledBackground, true);
  meetingInfomationView->setStyleSheet(
      QStringLiteral("#meetingInfomationView { background-color: rgba(0, 0, 0, 128); }"));

  meetingNameLabel = named(makeTextLabel(meetingInfomationView), "meetingNameLabel");
  meetingNameLabel->setAlignment(Qt::AlignCenter);
  meetingNameLabel->setWordWrap(false);
  QFont font = meetingNameLabel->font();
  font.setPixelSize(16);
  meetingNameLabel->setFont(font);
  QPalette palette = meetingNameLabel->palette();
  palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
  meetingNameLabel->setPalette(palette);

  cancelButton = named(new QPushButton(QStringLiteral("取消"), meetingInfomationView), "cancelButton");
  cancelButton->setCursor(Qt::PointingHandCursor);
  cancelButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background-color: rgb(214, 48, 48); border: none; border-radius: 16px;"
      " font-size: 14px; }"
      "QPushButton:hover { background-color: rgb(235, 70, 70); }"));
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });

  meetingInfomationView->hide();
  layoutViews();
}

void MeetingCallingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The main window is reached through the ports when it is needed.
}

void MeetingCallingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutViews();
}

void MeetingCallingViewController::layoutViews() {
  using namespace callingview;
  if (localVideoView == nullptr) return;
  const int w = width();
  const int h = height();
  localVideoView->setGeometry(0, 0, w, h);
  if (previewLayer) previewLayer->setGeometry(localVideoView->rect());
  meetingInfomationView->setGeometry(0, h - kInfoHeight, w, kInfoHeight);
  meetingNameLabel->setGeometry(12, 14, w - 24, 24);
  cancelButton->setGeometry((w - kCancelWidth) / 2, kInfoHeight - kCancelHeight - 18, kCancelWidth, kCancelHeight);
  meetingInfomationView->raise();
}

// ---- a call

void MeetingCallingViewController::initMeetingCallingViewWithMeetingName(const std::string& name,
                                                                          bool isEnableAudience) {
  loadViewIfNeeded();
  if (!meetingCallingModel) meetingCallingModel = orb::MeetingCallingModel::create();
  if (orb::ConfigFileController::isMeetingSoundSupport()) {
    OrbViewController::shareInstance<NDAudioUtil>()->playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"),
                                                               true);
  }
  meetingNameLabel->setText(callingText(name, isEnableAudience));
  meetingInfomationView->show();
  isMeetingJoined = true;
  orb::OrbModel::setMeetingCallingViewClosed(false);
  if (orb::ConfigFileController::isLocalCameraOn()) {
    previewWanted_ = true;
    startLocalCameraCapturer();
  }
  if (!callingTimer) {
    callingCount = 0;
    QPointer<MeetingCallingViewController> weak(this);
    callingTimer = orb::MainTimer::repeating(orb::Clock::Ms(kCallingTickMs), [weak] {
      if (weak) weak->timeCalling();
    });
  }
}

void MeetingCallingViewController::initMeetingCallingViewWithNotifyData(std::shared_ptr<orb::MeetingNotifyData> data) {
  if (!meetingCallingModel) meetingCallingModel = orb::MeetingCallingModel::create();
  meetingCallingModel->setIsMeetingJoinByURL(true);
  meetingCallingModel->setMeetingNotifyData(std::move(data));
}

void MeetingCallingViewController::timeCalling() {
  const int before = callingCount++;
  if (before >= kCallingMaxCount) {
    if (callingTimer) callingTimer->cancel();
    callingTimer.reset();
    callingCount = 0;
    if (meetingCallingModel) meetingCallingModel->hangUp();
    return;
  }
  // The bridge reports the camera's preview a moment after the start: until
  // it is there, look again on every tick.
  if (previewWanted_ && !previewLayer) attachPreview();
}

// ---- the preview

void MeetingCallingViewController::startLocalCameraCapturer() {
  loadViewIfNeeded();
  if (!ports().isCameraCapturerRunning()) {
    log("meetingCallingView startCameraCapturerDevice startLocalCameraCapturer");
    ports().startCameraCapturerDevice();
  }
  attachPreview();
}

void MeetingCallingViewController::attachPreview() {
  QWidget* preview = ports().cameraCapturerPreviewLayer();
  if (preview == nullptr) return;
  removePreviewLayer();
  previewLayer = preview;
  preview->hide();
  preview->setParent(localVideoView);
  preview->setGeometry(localVideoView->rect());
  QPointer<QWidget> weak(preview);
  QPointer<QWidget> host(localVideoView);
  mtc::platform::MainQueue::async([weak, host] {
    // Only while it is still this window's (a close may have come first).
    if (weak && host && weak->parentWidget() == host) weak->show();
  });
  log("addSublayer:_previewLayer");
}

void MeetingCallingViewController::removePreviewLayer() {
  // Taken out of this window only: the preview is the capturer's, and the
  // meeting window may have moved it into its own views meanwhile.
  if (previewLayer && previewLayer->parentWidget() == localVideoView) {
    previewLayer->hide();
    previewLayer->setParent(nullptr);
  }
  previewLayer = nullptr;
}

// ---- ending

void MeetingCallingViewController::cancelButtonClicked() {
  orb::OrbModel::setIsCreatingMeeting(false);
  if (meetingCallingModel) meetingCallingModel->hangUp();
  if (callingCount >= 2) return;
  if (ports().isCameraCapturerRunning()) ports().stopCameraCapturerDevice();
  closeMeetingCallingView();
  ports().bringMainWindowToFront();
}

void MeetingCallingViewController::closeMeetingCallingView() {
  log("closeMeetingCallingView");
  if (!isMeetingJoined) ports().stopCameraCapturerDevice();
  removePreviewLayer();
  previewWanted_ = false;
  if (callingTimer) {
    callingTimer->cancel();
    callingTimer.reset();
    callingCount = 0;
  }
  OrbViewController::shareInstance<NDAudioUtil>()->stopPlaySound();
  if (meetingCallingModel) {
    meetingCallingModel->setIsMeetingJoinByURL(false);
    meetingCallingModel.reset();
  }
  orb::OrbModel::setMeetingCallingViewClosed(true);
  window()->hide();
}

}  // namespace orbui
