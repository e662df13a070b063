// The meeting toolbar: its views, the state methods and the clicks (the
// devices in meetingtabbar_devices.cpp, the pointer hover in
// meetingtabbar_hover.cpp).
#include "meeting/meetingtabbarviewcontroller.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <array>
#include <cctype>

#include "base/keyboardaccess.h"
#include "base/ndaccessibleclick.h"
#include "base/textlabel.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "mtrtcmphost/rtcdevices_api.h"
#include "mtc/platform/dispatch.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace tabbarview {

// Geometry of one group (points): a 40-point button, its label below.
constexpr int kGroupWidth = 72;
// With these sizes the button spans 16 to 56 across the 72-point group and 8 to 48 down it, and
// the label follows from 50 to 68. Changing one of them usually means checking the others.
constexpr int kButtonSide = 40;
constexpr int kButtonTop = 8;
constexpr int kLabelTop = 50;
constexpr int kLabelHeight = 18;
constexpr int kArrowSide = 14;
constexpr int kEdgeGap = 12;
constexpr int kGroupGap = 4;
// Offsets of the device arrows' origins in the reported tags.
constexpr double kMicrophoneArrowOffset = 48;
// These offsets are added to the group's x when an arrow is clicked. They are separate from the
// arrow's drawn position, so moving the arrow in loadView doesn't change what the delegate is
// told.
constexpr double kSpeakerArrowOffset = 50;
constexpr double kCameraArrowOffset = 48;
constexpr double kLargeCameraArrowOffset = 50;
// The gif's frame period.
constexpr int64_t kGifFrameMs = 150;
constexpr int kGifFrames = MeetingTabbarViewController::kMicrophoneGifFrames;

// drawSlash receives the same three numbers from drawImage, so a new bar colour has to be changed
// there as well.
const QColor kBarColour(28, 28, 28);
const QColor kSeparatorColour(36, 36, 36);
const QColor kActiveLabelColour(207, 10, 10);
const QColor kLabelColour(153, 153, 153);

// Without autoFillBackground a plain child widget would not paint its Window colour, and the bar
// and separator lines would stay invisible.
void fill(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, colour);
  w->setPalette(palette);
}

void setLabelColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// A frame of the animated microphone over the bar's microphone.
QPixmap gifFrame(int frame) {
  return MeetingTabbarViewController::microphoneGifFrame(
      MeetingTabbarViewController::getImageByImageName(QStringLiteral("静音-关闭-normal")), frame);
}

// The shared meeting view, until one says otherwise: every click allowed.
class FreeHost : public MeetingTabBarHost {
 public:
  bool needExecuteButtonAction() override { return true; }
  bool isCanShowTemporaryMicrophoneWindow() override { return true; }
  // Nothing to mute here: this host stands in when no shared meeting view supplies one.
  void muteLocalMicrophone() override {}
};

}  // namespace tabbarview

// Made in meetingtabbar_host.cpp: the shared meeting view's answers.
std::shared_ptr<MeetingTabBarHost> makeDefaultTabBarHost();

// Paints a green level bar into a copy of the microphone image. In a 32-pixel image the bar's foot
// stays at 0.58 * 32 = 18.56, the bottom of the drawn capsule, and the last frame is 0.42 * 32 =
// 13.44 high, just short of the capsule's top. Frames count from 0, and frame 0 already shows a
// first step.
QPixmap MeetingTabbarViewController::microphoneGifFrame(const QPixmap& base, int frame) {
  // The copy shares its data with the cached image until the painter opens on it; Qt then detaches
  // it, so the cache keeps the plain microphone.
  QPixmap pixmap(base);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(64, 200, 96));
  const double side = pixmap.width();
  const double level = side * 0.42 * (frame + 1) / kMicrophoneGifFrames;
  p.drawRoundedRect(QRectF(side * 0.4, side * 0.58 - level, side * 0.2, level), 2, 2);
  return pixmap;
}

// ---- the button

MeetingTabbarButton::MeetingTabbarButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  // The keyboard reaches it (Tab); a click leaves the focus where it is.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
}

// Sets the picture only. The on or off state is separate, so callers that change a toggle set
// both. The icon size follows the pixmap, 32 pixels for a group's glyph and 12 for an arrow; an
// unknown name leaves the button without a picture.
void MeetingTabbarButton::setImageName(const QString& name) {
  imageName_ = name;
  setProperty("imageName", name);
  const QPixmap pixmap = MeetingTabbarViewController::getImageByImageName(name);
  setIcon(QIcon(pixmap));
  setIconSize(pixmap.size());
}

// ---- set-up

MeetingTabbarViewController::MeetingTabbarViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingTabbarViewController"));
}

MeetingTabbarViewController::~MeetingTabbarViewController() { unregisterDeviceListener(); }

// Passing null is allowed: the next call to host() then picks the default again.
void MeetingTabbarViewController::setHost(std::shared_ptr<MeetingTabBarHost> host) { host_ = std::move(host); }

// Resolves the host on first use, so setHost may come at any time before or after. The second
// fallback makes sure that the reference returned is never to a null host.
MeetingTabBarHost& MeetingTabbarViewController::host() {
  if (!host_) host_ = makeDefaultTabBarHost();
  if (!host_) host_ = std::make_shared<tabbarview::FreeHost>();
  return *host_;
}

// Builds both bars with their groups, wires the clicks, then names the buttons and places
// everything. The state methods use these widgets without checking them for null, so this has to
// run before any of them.
void MeetingTabbarViewController::loadView() {
  using namespace tabbarview;
  setMinimumHeight(kTabbarHeight);
  resize(944, kTabbarHeight);

  // One group of a bar, as wide as kGroupWidth until a longer label stretches it. WA_Hover makes
  // Qt send hover events to the group itself, and HoverKey gives it a name to be told apart by.
  auto container = [](QWidget* parent, const char* name, const char* hoverKey) {
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setProperty("HoverKey", QString::fromLatin1(hoverKey));
    view->setAttribute(Qt::WA_Hover, true);
    view->resize(kGroupWidth, kTabbarHeight);
    return view;
  };
  // The action is a member function pointer, captured by value because these helpers are gone once
  // loadView returns. The connection has the controller as its context, so Qt drops it with the
  // controller. Toggles and plain buttons differ only in onOff.
  auto button = [this](QWidget* parent, const char* name, bool onOff, const char* image, void (MeetingTabbarViewController::*action)()) {
    auto* b = new MeetingTabbarButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(onOff);
    // Checked (state 1) is the function off: muted, silent, not sharing.
    if (onOff) NDAccessibleClick::attach(b, NDAccessibleClick::Checked::kOff);
    b->setImageName(QString::fromUtf8(image));
    b->setGeometry((kGroupWidth - kButtonSide) / 2, kButtonTop, kButtonSide, kButtonSide);
    connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    return b;
  };
  auto label = [](QWidget* parent, const char* name, const char* text) {
    auto* l = makeTextLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    QFont font = l->font();
    font.setPixelSize(12);
    l->setFont(font);
    setLabelColour(l, kLabelColour);
    l->setGeometry(0, kLabelTop, kGroupWidth, kLabelHeight);
    return l;
  };
  // Puts a small button in a view of its own at the lower right of the group's main button: x =
  // (72 + 40) / 2 - 2 = 54, y = 8 + 40 - 14 = 34. It overlaps the main button by 2 points and,
  // being created later, lies on top and gets the clicks there. Returns the view and the button
  // for std::tie.
  auto arrow = [this](QWidget* group, const char* extendName, const char* hoverKey, const char* name,
                      void (MeetingTabbarViewController::*action)()) {
    auto* extend = new QWidget(group);
    extend->setObjectName(QString::fromLatin1(extendName));
    extend->setProperty("HoverKey", QString::fromLatin1(hoverKey));
    extend->setGeometry((kGroupWidth + kButtonSide) / 2 - 2, kButtonTop + kButtonSide - kArrowSide, kArrowSide,
                        kArrowSide);
    auto* b = new MeetingTabbarButton(extend);
    b->setObjectName(QString::fromLatin1(name));
    b->setImageName(QStringLiteral("三角箭头-normal"));
    b->setGeometry(0, 0, kArrowSide, kArrowSide);
    connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    return std::pair<QWidget*, MeetingTabbarButton*>(extend, b);
  };

  fill(this, kBarColour);

  // The normal bar.
  tabbarView = new QWidget(this);
  tabbarView->setObjectName(QStringLiteral("tabbarView"));
  meetingTabbarSeparateView = new QWidget(tabbarView);
  meetingTabbarSeparateView->setObjectName(QStringLiteral("meetingTabbarSeparateView"));
  fill(meetingTabbarSeparateView, kSeparatorColour);

  microphoneButtonView = container(tabbarView, "microphoneButtonView", "MicrophoneButtonView");
  microphoneButton = button(microphoneButtonView, "microphoneButton", true, "静音-关闭-normal",
                            &MeetingTabbarViewController::microphoneButtonClicked);
  microphoneGifImageView = makeTextLabel(microphoneButtonView);
  microphoneGifImageView->setObjectName(QStringLiteral("microphoneGifImageView"));
  // The animation covers the microphone button exactly. Without this attribute it would swallow
  // the clicks meant for the button below.
  microphoneGifImageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  microphoneGifImageView->setAlignment(Qt::AlignCenter);
  microphoneGifImageView->setGeometry(microphoneButton->geometry());
  microphoneGifImageView->hide();
  microphoneButtonLabel = label(microphoneButtonView, "microphoneButtonLabel", "麦克风");
  std::tie(microphoneExtendView, microphoneArrowButton) =
      arrow(microphoneButtonView, "microphoneExtendView", "MicrophoneExtendView", "microphoneArrowButton",
            &MeetingTabbarViewController::microphoneArrowButtonClicked);

  speakerButtonView = container(tabbarView, "speakerButtonView", "SpeakerButtonView");
  speakerButton = button(speakerButtonView, "speakerButton", true, "扬声器-开启-normal",
                         &MeetingTabbarViewController::speakerButtonClicked);
  speakerButtonLabel = label(speakerButtonView, "speakerButtonLabel", "扬声器");
  std::tie(speakerExtendView, speakerArrowButton) =
      arrow(speakerButtonView, "speakerExtendView", "SpeakerExtendView", "speakerArrowButton",
            &MeetingTabbarViewController::speakerArrowButtonClicked);

  cameraButtonView = container(tabbarView, "cameraButtonView", "CameraButtonView");
  cameraButton = button(cameraButtonView, "cameraButton", true, "摄像头-开启-normal",
                        &MeetingTabbarViewController::cameraButtonClicked);
  cameraButtonLabel = label(cameraButtonView, "cameraButtonLabel", "摄像头");
  std::tie(cameraExtendView, cameraArrowButton) =
      arrow(cameraButtonView, "cameraExtendView", "CameraExtendView", "cameraArrowButton",
            &MeetingTabbarViewController::cameraArrowButtonClicked);

  meetingMemberButtonView = container(tabbarView, "meetingMemberButtonView", "MeetingMemberButtonView");
  meetingMemberButton = button(meetingMemberButtonView, "meetingMemberButton", false, "会议管理-normal",
                               &MeetingTabbarViewController::meetingMemberButtonClicked);
  meetingMemberButtonLabel = label(meetingMemberButtonView, "meetingMemberButtonLabel", "与会方(1)");

  inviteButtonView = container(tabbarView, "inviteButtonView", "InviteButtonView");
  inviteButton = button(inviteButtonView, "inviteButton", false, "邀请-normal",
                        &MeetingTabbarViewController::inviteButtonClicked);
  inviteButtonLabel = label(inviteButtonView, "inviteButtonLabel", "邀请");

  shareButtonView = container(tabbarView, "shareButtonView", "ShareButtonView");
  shareButton = button(shareButtonView, "shareButton", true, "共享-normal",
                       &MeetingTabbarViewController::shareButtonClicked);
  // Sharing, recording and data collaboration start out off, which is state 1; the microphone,
  // speaker and camera begin in their "on" picture.
  shareButton->setState(1);
  shareButtonLabel = label(shareButtonView, "shareButtonLabel", "共享");

  recordButtonView = container(tabbarView, "recordButtonView", "RecordButtonView");
  recordStatusButton = button(recordButtonView, "recordStatusButton", true, "工具栏开始录像",
                              &MeetingTabbarViewController::recordButtonClicked);
  recordStatusButton->setState(1);
  recordStatusLabel = label(recordButtonView, "recordStatusLabel", "云端录像");
  // Hidden until showVideoTabbarByRecordAndDataMeetingRight finds the right to record. layoutBars
  // skips hidden groups, so no hole is left in the row.
  recordButtonView->hide();

  dataMeetingButtonView = container(tabbarView, "dataMeetingButtonView", "DataMeetingButtonView");
  dataMeetingStatusButton = button(dataMeetingButtonView, "dataMeetingStatusButton", true, "数据协作-normal",
                                   &MeetingTabbarViewController::dataMeetingButtonClicked);
  dataMeetingStatusButton->setState(1);
  dataMeetingStatusLabel = label(dataMeetingButtonView, "dataMeetingStatusLabel", "数据协作");
  dataMeetingButtonView->hide();

  applySpeakerButtonView = container(tabbarView, "applySpeakerButtonView", "ApplySpeakerButtonView");
  applySpeakerButton = button(applySpeakerButtonView, "applySpeakerButton", false, "申请发言-normal",
                              &MeetingTabbarViewController::applySpeakerButtonClicked);
  applySpeakerLabel = label(applySpeakerButtonView, "applySpeakerLabel", "申请发言");
  // This group has a fixed place at the right, so showing or hiding it doesn't shift the leave
  // button.
  applySpeakerButtonView->hide();

  endMeetingButtonView = container(tabbarView, "endMeetingButtonView", "EndMeetingButtonView");
  endMeetingButton = button(endMeetingButtonView, "endMeetingButton", false, "挂断-normal",
                            &MeetingTabbarViewController::endMeetingButtonClicked);
  endMeetingButtonLabel = label(endMeetingButtonView, "endMeetingButtonLabel", "离开会议");

  // The audience bar.
  rtcLargeMeetingTabbarView = new QWidget(this);
  rtcLargeMeetingTabbarView->setObjectName(QStringLiteral("rtcLargeMeetingTabbarView"));
  largeMeetingSeparateView = new QWidget(rtcLargeMeetingTabbarView);
  largeMeetingSeparateView->setObjectName(QStringLiteral("largeMeetingSeparateView"));
  fill(largeMeetingSeparateView, kSeparatorColour);

  rtcLargeMeetingSpeakerButtonView =
      container(rtcLargeMeetingTabbarView, "rtcLargeMeetingSpeakerButtonView", "RtcLargeMeetingSpeakerButtonView");
  // The audience bar's buttons go to the same click methods as the normal bar's. Those methods use
  // isAudience to find the button or group that was meant, so the flag has to agree with the bar
  // on screen.
  rtcLargeMeetingSpeakerButton = button(rtcLargeMeetingSpeakerButtonView, "rtcLargeMeetingSpeakerButton", true,
                                        "扬声器-开启-normal", &MeetingTabbarViewController::speakerButtonClicked);
  std::tie(rtcLargeMeetingSpeakerExtendView, rtcLargeMeetingSpeakerArrowButton) =
      arrow(rtcLargeMeetingSpeakerButtonView, "rtcLargeMeetingSpeakerExtendView", "RtcLargeMeetingSpeakerExtendView",
            "rtcLargeMeetingSpeakerArrowButton", &MeetingTabbarViewController::speakerArrowButtonClicked);

  rtcLargeMeetingCameraButtonView =
      container(rtcLargeMeetingTabbarView, "rtcLargeMeetingCameraButtonView", "RtcLargeMeetingCameraButtonView");
  rtcLargeMeetingCameraButton = button(rtcLargeMeetingCameraButtonView, "rtcLargeMeetingCameraButton", true,
                                       "摄像头-开启-normal", &MeetingTabbarViewController::cameraButtonClicked);
  std::tie(rtcLargeMeetingCameraExtendView, rtcLargeMeetingCameraArrow) =
      arrow(rtcLargeMeetingCameraButtonView, "rtcLargeMeetingCameraExtendView", "RtcLargeMeetingCameraExtendView",
            "rtcLargeMeetingCameraArrow", &MeetingTabbarViewController::cameraArrowButtonClicked);

  rtcLargeMeetingMemberButtonView =
      container(rtcLargeMeetingTabbarView, "rtcLargeMeetingMemberButtonView", "RtcLargeMeetingMemberButtonView");
  rtcLargeMeetingMemberButton = button(rtcLargeMeetingMemberButtonView, "rtcLargeMeetingMemberButton", false,
                                       "与会方-normal", &MeetingTabbarViewController::meetingMemberButtonClicked);
  rtcLargeMeetingMemberLabel = label(rtcLargeMeetingMemberButtonView, "rtcLargeMeetingMemberLabel", "与会方(1)");

  rtcLargeMeetingInviteButtonView =
      container(rtcLargeMeetingTabbarView, "rtcLargeMeetingInviteButtonView", "RtcLargeMeetingInviteButtonView");
  rtcLargeMeetingInviteButton = button(rtcLargeMeetingInviteButtonView, "rtcLargeMeetingInviteButton", false,
                                       "邀请-normal", &MeetingTabbarViewController::inviteButtonClicked);

  rtcLargeMeetingApplySpeakerView =
      container(rtcLargeMeetingTabbarView, "rtcLargeMeetingApplySpeakerView", "RtcLargeMeetingApplySpeakerView");
  rtcLargeMeetingApplySpeakerButton =
      button(rtcLargeMeetingApplySpeakerView, "rtcLargeMeetingApplySpeakerButton", false, "申请发言-normal",
             &MeetingTabbarViewController::applySpeakerButtonClicked);
  rtcLargeMeetingApplySpeakerLabel =
      label(rtcLargeMeetingApplySpeakerView, "rtcLargeMeetingApplySpeakerLabel", "申请发言");

  rtcLargeMeetingEndButtonView =
      container(rtcLargeMeetingTabbarView, "rtcLargeMeetingEndButtonView", "RtcLargeMeetingEndButtonView");
  rtcLargeMeetingEndButton = button(rtcLargeMeetingEndButtonView, "rtcLargeMeetingEndButton", false, "挂断-normal",
                                    &MeetingTabbarViewController::endMeetingButtonClicked);
  // The normal bar shows first; setCurrentMeetingIsAudience swaps the two.
  rtcLargeMeetingTabbarView->hide();

  // The buttons carry their group's text for the accessibility tree (the
  // label below a button is its visible name).
  const std::pair<QLabel*, MeetingTabbarButton*> labelled[] = {
      {microphoneButtonLabel, microphoneButton},
      {speakerButtonLabel, speakerButton},
      {cameraButtonLabel, cameraButton},
      {meetingMemberButtonLabel, meetingMemberButton},
      {inviteButtonLabel, inviteButton},
      {shareButtonLabel, shareButton},
      {recordStatusLabel, recordStatusButton},
      {dataMeetingStatusLabel, dataMeetingStatusButton},
      {applySpeakerLabel, applySpeakerButton},
      {endMeetingButtonLabel, endMeetingButton},
      {rtcLargeMeetingMemberLabel, rtcLargeMeetingMemberButton},
      {rtcLargeMeetingApplySpeakerLabel, rtcLargeMeetingApplySpeakerButton},
  };
  for (const auto& [l, b] : labelled) {
    // setLabelText looks the button up here, so a later change of the text reaches the accessible
    // name too. A label left out of this list would still change on screen, but its button would
    // keep the old spoken name.
    labelButtons_.insert(l, b);
    b->setAccessibleName(l->text());
  }
  const std::pair<MeetingTabbarButton*, const char*> unlabelled[] = {
      {rtcLargeMeetingSpeakerButton, "扬声器"},
      {rtcLargeMeetingCameraButton, "摄像头"},
      {rtcLargeMeetingInviteButton, "邀请"},
      {rtcLargeMeetingEndButton, "离开会议"},
      {microphoneArrowButton, "麦克风设备"},
      {speakerArrowButton, "扬声器设备"},
      {cameraArrowButton, "摄像头设备"},
      {rtcLargeMeetingSpeakerArrowButton, "扬声器设备"},
      {rtcLargeMeetingCameraArrow, "摄像头设备"},
  };
  // These buttons have no label below them, so their names are fixed here and no state method
  // updates them.
  for (const auto& [b, name] : unlabelled) b->setAccessibleName(QString::fromUtf8(name));

  // Tab walks the bar as it reads, left to right.
  const std::initializer_list<QWidget*> normalOrder = {
      microphoneButton,    microphoneArrowButton, speakerButton,           speakerArrowButton, cameraButton,
      cameraArrowButton,   meetingMemberButton,   inviteButton,            recordStatusButton, shareButton,
      dataMeetingStatusButton, applySpeakerButton, endMeetingButton};
  const std::initializer_list<QWidget*> audienceOrder = {
      rtcLargeMeetingSpeakerButton, rtcLargeMeetingSpeakerArrowButton, rtcLargeMeetingCameraButton,
      rtcLargeMeetingCameraArrow,   rtcLargeMeetingMemberButton,       rtcLargeMeetingInviteButton,
      rtcLargeMeetingApplySpeakerButton, rtcLargeMeetingEndButton};
  keyboardaccess::chainTabOrder(normalOrder);
  keyboardaccess::chainTabOrder(audienceOrder);
  // The keyboard reaching the bar shows its device arrows as the pointer does.
  keyboardaccess::showWhenFocused({microphoneArrowButton, speakerArrowButton, cameraArrowButton}, normalOrder);
  keyboardaccess::showWhenFocused({rtcLargeMeetingSpeakerArrowButton}, audienceOrder);

  // The device arrows show once the pointer reaches them (the audience
  // bar's camera arrow, which the pointer never shows, from the start).
  for (MeetingTabbarButton* b : {microphoneArrowButton, speakerArrowButton, cameraArrowButton,
                                 rtcLargeMeetingSpeakerArrowButton}) {
    // Hides just the arrow button; the small view around it stays in place in the group.
    b->hide();
  }

  layoutBars();
}

// The way to change a label after loadView: besides the text it updates the button's accessible
// name and the width of the group. Calling setText directly would leave both behind.
void MeetingTabbarViewController::setLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  if (MeetingTabbarButton* b = labelButtons_.value(label)) b->setAccessibleName(text);
  fitGroupToLabel(label);
}

void MeetingTabbarViewController::fitGroupToLabel(QLabel* label) {
  using namespace tabbarview;
  QWidget* group = label->parentWidget();
  if (group == nullptr) return;
  // A text longer than the group ("与会方管理(192)") widens it, its button
  // and label kept on its middle; the bar lays its groups out again.
  const int wanted = std::max(kGroupWidth, label->fontMetrics().horizontalAdvance(label->text()) + 8);
  if (wanted == group->width()) return;
  // Half the change in width moves the children, so going from 72 to 108 shifts the button from x
  // = 16 to 34, still on the middle. When the group shrinks the shift is negative. The label is
  // moved along too, but gets its full geometry afterwards.
  const int shift = (wanted - group->width()) / 2;
  for (QWidget* child : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->move(child->x() + shift, child->y());
  }
  group->resize(wanted, group->height());
  label->setGeometry(0, kLabelTop, wanted, kLabelHeight);
  layoutBars();
}

void MeetingTabbarViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The colours are set with the views.
  menuExtendViewController = MenuExtendViewController::shareInstance();
  initMouseHoverEvent();
}

// Call it after loadView, since it shows and hides the bars. Both devices are taken to exist until
// a check says otherwise. A null delegate is allowed: the places here that call it test it first.
void MeetingTabbarViewController::initMeetingTabBarWithDelegate(MeetingTabBarDelegate* newDelegate) {
  mtrtcmphost::RtcDeviceApi& devices = this->devices();
  existInputDevice = true;
  existCameraDevice = true;
  // The input count is filled by the first changeTabbarStateWithMicrophoneState.
  cameraDeviceCount = static_cast<int64_t>(devices.cameraCapturerDevices().size());
  // Audio type 1 is output and 0 is input, in the count here as in the index queries below.
  outputDeviceCount = devices.audioDevicesNumber(1);
  delegate = newDelegate;
  // Comes after the delegate is stored, so a device change that arrives from now on finds it in
  // place.
  registerDeviceListener();
  getCurrentMicrophoneNameWithIndex(devices.audioDeviceIndexWithType(0));
  getCurrentSpeakerNameWithIndex(devices.audioDeviceIndexWithType(1));
  getCurrentCameraNameWithIndex(devices.cameraCapturerDeviceIndex());
  tabbarView->show();
  rtcLargeMeetingTabbarView->hide();
}

// ---- layout

void MeetingTabbarViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutBars();
}

// Sets every position afresh from the current width, visibility and group widths, so it can be
// called at any time and as often as needed. Methods that show, hide or widen a group call it
// afterwards, as nothing else moves the neighbours.
void MeetingTabbarViewController::layoutBars() {
  using namespace tabbarview;
  // A resize can come before loadView has made the bars; there is nothing to place then.
  if (tabbarView == nullptr) return;
  const int width = this->width();
  for (QWidget* bar : {tabbarView, rtcLargeMeetingTabbarView}) bar->setGeometry(0, 0, width, kTabbarHeight);
  meetingTabbarSeparateView->setGeometry(0, 0, width, 1);
  largeMeetingSeparateView->setGeometry(0, 0, width, 1);

  auto place = [](QWidget* view, int x) { view->move(x, 0); };
  // The views placed one after another from x; where the row ends.
  auto row = [&](std::initializer_list<QWidget*> views, int x) {
    for (QWidget* v : views) {
      // isHidden tells whether the group itself was hidden, not whether it is on screen. The
      // layout therefore comes out right even while the whole bar or window is not showing.
      if (v->isHidden()) continue;
      place(v, x);
      x += v->width() + kGroupGap;
    }
    return x;
  };

  // Normal bar: the devices on the left, the meeting's groups from the
  // participants' centre (right of the devices on a narrow bar), apply and
  // leave on the right.
  const int devicesEnd = row({microphoneButtonView, speakerButtonView, cameraButtonView}, kEdgeGap);
  // The offset is measured from the middle of the bar to the middle of the participants' group. At
  // a width of 944 and an offset of -110 the group starts at 472 - 110 - 36 = 326; on a bar 500
  // wide the sum is 104, so the devices' end at 240 wins.
  const int memberX = std::max(
      devicesEnd, static_cast<int>(width / 2.0 + meetingMemberViewCenterX_ - meetingMemberButtonView->width() / 2.0));
  row({meetingMemberButtonView, inviteButtonView, recordButtonView, shareButtonView, dataMeetingButtonView}, memberX);
  // Counted back from the right edge: at a width of 944 the leave group sits at 860 and the apply
  // group at 784, whether or not apply is showing.
  place(endMeetingButtonView, width - kEdgeGap - kGroupWidth);
  place(applySpeakerButtonView, width - kEdgeGap - 2 * kGroupWidth - kGroupGap);

  // Audience bar.
  row({rtcLargeMeetingSpeakerButtonView, rtcLargeMeetingCameraButtonView}, kEdgeGap);
  // Starts one group width left of the middle, so at default widths the participants' and invite
  // groups lie about evenly around it.
  row({rtcLargeMeetingMemberButtonView, rtcLargeMeetingInviteButtonView}, width / 2 - kGroupWidth);
  place(rtcLargeMeetingEndButtonView, width - kEdgeGap - kGroupWidth);
  place(rtcLargeMeetingApplySpeakerView, width - kEdgeGap - 2 * kGroupWidth - kGroupGap);
}

// Gives the view's left edge in the controller's own coordinates, which is what the delegate
// receives.
double MeetingTabbarViewController::originXOf(const QWidget* view) const {
  if (view == nullptr) return 0;
  // mapTo needs the controller to be an ancestor of the view; for a view outside it the plain x is
  // used instead.
  if (!isAncestorOf(view)) return view->x();
  return view->mapTo(this, QPoint(0, 0)).x();
}

// ---- state methods

MeetingTabbarButton* MeetingTabbarViewController::visibleSpeakerButton() const {
  return isAudience ? rtcLargeMeetingSpeakerButton : speakerButton;
}

MeetingTabbarButton* MeetingTabbarViewController::visibleCameraButton() const {
  return isAudience ? rtcLargeMeetingCameraButton : cameraButton;
}

// For each device 0 means on and 1 means off; any other value leaves its button alone. With (1, 0,
// -1) the microphone shows muted, the speaker on, and the cameras stay as they were. The pictures
// set here are the resting ones, whatever the pointer is over.
void MeetingTabbarViewController::changeTabbarStateWithMicrophoneState(int microphoneState, int speakerState,
                                                                       int cameraState) {
  // Comes first because the delegate call and the branch below read existInputDevice, which should
  // reflect the devices present now.
  microphoneDeviceCount = checkExistInputDevice();
  if (delegate != nullptr) delegate->microphoneDeviceCountChange(existInputDevice);

  if (existInputDevice) {
    if (microphoneState == 0) {
      microphoneButton->setImageName(QStringLiteral("静音-关闭-normal"));
      microphoneButton->setState(0);
      // Only reveals the animation's view. It has no picture until setLoaclStreamCanBeHeard loads
      // the first frame, and the timer is not started here.
      microphoneGifImageView->show();
    } else if (microphoneState == 1) {
      microphoneButton->setImageName(QStringLiteral("静音-开启-normal"));
      microphoneButton->setState(1);
      microphoneGifImageView->hide();
    }
  } else {
    microphoneButton->setImageName(QStringLiteral("静音-开启-normal"));
    // Without an input device the requested state is ignored: the button shows muted, the
    // animation stops, and the host is told to mute so that the meeting agrees with the button.
    microphoneButton->setState(1);
    setMicrophoneAnimating(false);
    microphoneGifImageView->hide();
    host().muteLocalMicrophone();
  }

  if (speakerState == 0) {
    speakerButton->setImageName(QStringLiteral("扬声器-开启-normal"));
    speakerButton->setState(0);
  } else if (speakerState == 1) {
    speakerButton->setImageName(QStringLiteral("扬声器-关闭-normal"));
    speakerButton->setState(1);
  }

  // Both bars' camera buttons are kept in step, so a later change of bar shows the right picture.
  for (MeetingTabbarButton* camera : {cameraButton, rtcLargeMeetingCameraButton}) {
    if (cameraState == 0) {
      camera->setImageName(QStringLiteral("摄像头-开启-normal"));
      camera->setState(0);
    } else if (cameraState == 1) {
      camera->setImageName(QStringLiteral("摄像头-关闭-normal"));
      camera->setState(1);
    }
  }
}

// Unlike changeTabbarStateWithMicrophoneState this respects the pointer: while it is over the
// microphone, the hover picture is used. Unmuting starts the timer but doesn't reveal the
// animation's view; that is left to setLoaclStreamCanBeHeard and the state method above.
void MeetingTabbarViewController::showMeetingTabBarWithMute(bool muted) {
  if (muted) microphoneGifImageView->hide();
  setMicrophoneAnimating(!muted);
  if (existInputDevice) {
    microphoneButton->setState(muted ? 1 : 0);
    const QString base = muted ? QStringLiteral("静音-开启") : QStringLiteral("静音-关闭");
    microphoneButton->setImageName(base + (isMouseOnMicrophone ? QStringLiteral("-hover") : QStringLiteral("-normal")));
  } else {
    // With no input device the button stays muted even when asked to unmute, and the timer that
    // may just have been started is cancelled again.
    setMicrophoneAnimating(false);
    microphoneGifImageView->hide();
    microphoneButton->setImageName(isMouseOnMicrophone ? QStringLiteral("静音-开启-hover")
                                                       : QStringLiteral("静音-开启-normal"));
    microphoneButton->setState(1);
  }
}

// Hiding takes effect at once, while showing is queued on the main queue. The queued block holds a
// QPointer, so it does nothing if the controller is gone by the time it runs.
void MeetingTabbarViewController::setLoaclStreamCanBeHeard(bool heard) {
  if (!heard) {
    setMicrophoneAnimating(false);
    microphoneGifImageView->hide();
    return;
  }
  QPointer<MeetingTabbarViewController> weak(this);
  mtc::platform::MainQueue::async([weak] {
    if (!weak) return;
    weak->microphoneGifImageView->show();
    // Frame 0 is drawn only on the first showing, or after deallocMicrophoneImageView has dropped
    // the picture. Otherwise the last frame is still in the view and the animation carries on from
    // it.
    if (!weak->gifLoaded_) {
      weak->microphoneGifImageView->setPixmap(tabbarview::gifFrame(0));
      weak->gifLoaded_ = true;
    }
    weak->setMicrophoneAnimating(true);
  });
}

// The timer stops before the picture is cleared. Resetting gifLoaded_ keeps a timer started later
// from painting until setLoaclStreamCanBeHeard loads a frame again.
void MeetingTabbarViewController::deallocMicrophoneImageView() {
  setMicrophoneAnimating(false);
  microphoneGifImageView->clear();
  gifLoaded_ = false;
}

// Needs both a timer and a view that was not explicitly hidden, as showMeetingTabBarWithMute can
// run the timer behind a hidden view.
bool MeetingTabbarViewController::isMicrophoneAnimating() const {
  return gifTimer_ != nullptr && !microphoneGifImageView->isHidden();
}

// Safe to repeat in either direction: a second start keeps the running timer, and a stop without a
// timer does nothing. gifFrame_ is not reset on a stop.
void MeetingTabbarViewController::setMicrophoneAnimating(bool animating) {
  if (!animating) {
    if (gifTimer_) gifTimer_->cancel();
    gifTimer_.reset();
    return;
  }
  if (gifTimer_) return;
  QPointer<MeetingTabbarViewController> weak(this);
  gifTimer_ = orb::MainTimer::repeating(orb::Clock::Ms(tabbarview::kGifFrameMs), [weak] {
    // The timer may run before a first frame is loaded; ticks then pass without painting.
    if (!weak || !weak->gifLoaded_) return;
    // Wraps from the last frame to 0, so the level climbs and then drops back to its first step.
    // At 150 ms a frame, one round takes kGifFrames * 150 ms.
    weak->gifFrame_ = (weak->gifFrame_ + 1) % tabbarview::kGifFrames;
    weak->microphoneGifImageView->setPixmap(tabbarview::gifFrame(weak->gifFrame_));
  });
}

// Sets only the button of the bar in use, with the hover picture while the pointer is on the
// speaker.
void MeetingTabbarViewController::showMeetingTabBarWithQuiet(bool quiet) {
  MeetingTabbarButton* speaker = visibleSpeakerButton();
  speaker->setState(quiet ? 1 : 0);
  const QString base = quiet ? QStringLiteral("扬声器-关闭") : QStringLiteral("扬声器-开启");
  speaker->setImageName(base + (isMouseOnSpeaker ? QStringLiteral("-hover") : QStringLiteral("-normal")));
}

// As showMeetingTabBarWithQuiet, but it always sets the resting picture, wherever the pointer is.
void MeetingTabbarViewController::setCurrentMeetingSpeakerState(bool quiet) {
  MeetingTabbarButton* speaker = visibleSpeakerButton();
  speaker->setState(quiet ? 1 : 0);
  speaker->setImageName(quiet ? QStringLiteral("扬声器-关闭-normal") : QStringLiteral("扬声器-开启-normal"));
}

// The flag is stored first because visibleCameraButton reads it; in the other order the camera
// state would land on the bar about to be hidden.
void MeetingTabbarViewController::setCurrentMeetingIsAudience(bool audience, bool cameraOff) {
  isAudience = audience;
  MeetingTabbarButton* camera = visibleCameraButton();
  camera->setImageName(cameraOff ? QStringLiteral("摄像头-关闭-normal") : QStringLiteral("摄像头-开启-normal"));
  camera->setState(cameraOff ? 1 : 0);
  // Exactly one bar shows: the chosen one is shown as the other is hidden.
  tabbarView->setVisible(!audience);
  rtcLargeMeetingTabbarView->setVisible(audience);
}

void MeetingTabbarViewController::setCurrentMeetingIs64BitRateMeeting(bool is64Bitrate) {
  is64BitrateMeeting = is64Bitrate;
}

// The role is stored for showVideoTabbarByRecordAndDataMeetingRight, which should therefore run
// afterwards. The audience bar never shows the managing text: 192 members read "与会方管理(192)" for a
// manager on the normal bar and "与会方(192)" on the audience bar.
void MeetingTabbarViewController::showVideoMeetingTabBarWithManager(bool manager, int meetingMemberCount) {
  isManager = manager;
  // A count of 0 is shown as 1, the same number the labels start with.
  const int count = meetingMemberCount == 0 ? 1 : meetingMemberCount;
  if (isAudience) {
    setLabelText(rtcLargeMeetingMemberLabel, QStringLiteral("与会方(%1)").arg(count));
    rtcLargeMeetingMemberButton->setImageName(QStringLiteral("与会方-normal"));
  } else {
    setLabelText(meetingMemberButtonLabel, manager ? QStringLiteral("与会方管理(%1)").arg(count)
                                              : QStringLiteral("与会方(%1)").arg(count));
    meetingMemberButton->setImageName(QStringLiteral("会议管理-normal"));
  }
}

void MeetingTabbarViewController::showVideoTabbarByRecordAndDataMeetingRight() {
  bool recordRight = orb::OrbModel::getisEnableVideo();
  const std::string version = orb::OrbModel::getPlatformVersion();
  if (!version.empty()) {
    // The first character read as an integer (0 when it is no digit).
    const unsigned char first = static_cast<unsigned char>(version[0]);
    const int major = std::isdigit(first) ? first - '0' : 0;
    // "7.1" gives 7 and keeps the right to record; "6.5" gives 6 and takes it away, as does a
    // version starting with a letter, which gives 0. An empty version skips this test and leaves
    // the right as it was.
    if (major < 7) recordRight = false;
  }
  const bool dataMeetingRight = orb::OrbModel::getUserDCSEnable();
  // Recording needs the manager's role as well as the right, whereas data collaboration needs the
  // right alone.
  const bool showRecord = isManager && recordRight;
  const bool showDataMeeting = dataMeetingRight;
  recordButtonView->setVisible(showRecord);
  dataMeetingButtonView->setVisible(showDataMeeting);
  if (showRecord && showDataMeeting) {
    // Each extra group pushes the participants' group further left so that the longer row stays
    // near the middle: -55 for one, -110 for both. At a width of 944 that means a start at 381 or
    // 326.
    meetingMemberViewCenterX_ = -110;
    shareButtonViewLeading_ = 96;
    endMeetingButtonViewLeading_ = 96;
  } else if (showRecord) {
    meetingMemberViewCenterX_ = -55;
    shareButtonViewLeading_ = 96;
    endMeetingButtonViewLeading_ = 0;
  } else if (showDataMeeting) {
    meetingMemberViewCenterX_ = -55;
    shareButtonViewLeading_ = 0;
    endMeetingButtonViewLeading_ = 96;
  } else {
    shareButtonViewLeading_ = 0;
    endMeetingButtonViewLeading_ = 0;
  }
  layoutBars();
}

// Turns the meaning round: sharing is state 0 and not sharing is state 1, since a checked button
// means the function is off.
void MeetingTabbarViewController::changeTabbarStateWithIsSharing(bool sharing) {
  shareButton->setState(sharing ? 0 : 1);
  setLabelText(shareButtonLabel, sharing ? QStringLiteral("停止共享") : QStringLiteral("共享"));
  shareButton->setImageName(sharing ? QStringLiteral("停止共享-normal") : QStringLiteral("共享-normal"));
}

void MeetingTabbarViewController::refreshRecordButtonStateWithIsRecording(bool recording) {
  recordStatusButton->setState(recording ? 0 : 1);
  // The recording button's resting pictures have no suffix, so the names here are complete as they
  // stand.
  recordStatusButton->setImageName(recording ? QStringLiteral("工具栏结束录像") : QStringLiteral("工具栏开始录像"));
  setLabelText(recordStatusLabel, recording ? QStringLiteral("结束录像") : QStringLiteral("云端录像"));
  // The label is red while recording runs and grey again after. Its text doesn't carry the colour,
  // so both are set on each change.
  tabbarview::setLabelColour(recordStatusLabel,
                             recording ? tabbarview::kActiveLabelColour : tabbarview::kLabelColour);
}

void MeetingTabbarViewController::showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting) {
  dataMeetingStatusButton->setState(inDataMeeting ? 0 : 1);
  dataMeetingStatusButton->setImageName(inDataMeeting ? QStringLiteral("停止协作-normal")
                                                      : QStringLiteral("数据协作-normal"));
  setLabelText(dataMeetingStatusLabel, inDataMeeting ? QStringLiteral("停止协作") : QStringLiteral("数据协作"));
  tabbarview::setLabelColour(dataMeetingStatusLabel,
                             inDataMeeting ? tabbarview::kActiveLabelColour : tabbarview::kLabelColour);
}

// Reads which optional groups are showing, so call it after
// showVideoTabbarByRecordAndDataMeetingRight. Both methods write meetingMemberViewCenterX_, and
// the later call decides.
void MeetingTabbarViewController::showApplySpeakerView(bool show, bool isSpeaker) {
  const bool recordVisible = !recordButtonView->isHidden();
  const bool dataMeetingVisible = !dataMeetingButtonView->isHidden();
  double shown = 42;
  double hidden = 0;
  if (recordVisible && dataMeetingVisible) {
    // With both groups and apply showing at a width of 944, the row starts at 472 - 55 - 36 = 381.
    // Its five groups of default width end at 757, left of the apply group at 784.
    shown = -55;
    hidden = -110;
  } else if (recordVisible || dataMeetingVisible) {
    shown = -5;
    hidden = -55;
  }
  if (show) {
    meetingMemberViewCenterX_ = shown;
    setLabelText(applySpeakerLabel, QStringLiteral("申请发言"));
    applySpeakerButtonView->show();
    // Someone who is already a speaker has nothing to apply for, so the button is shown but
    // disabled.
    applySpeakerButton->setEnabled(!isSpeaker);
    applySpeakerButton->setImageName(isSpeaker ? QStringLiteral("申请发言-disable") : QStringLiteral("申请发言-normal"));
  } else {
    meetingMemberViewCenterX_ = hidden;
    applySpeakerButtonView->hide();
  }
  layoutBars();
}

// Only true has an effect; false returns without touching anything.
void MeetingTabbarViewController::showApplyButtonStateIsNormal(bool normal) {
  if (!normal) return;
  // Resets both bars, because setApplyButtonStateIsApplying changes just one and the bar on screen
  // may have been swapped since.
  for (MeetingTabbarButton* apply : {applySpeakerButton, rtcLargeMeetingApplySpeakerButton}) {
    apply->setEnabled(true);
    apply->setImageName(QStringLiteral("申请发言-normal"));
  }
  setLabelText(applySpeakerLabel, QStringLiteral("申请发言"));
  setLabelText(rtcLargeMeetingApplySpeakerLabel, QStringLiteral("申请发言"));
}

// Picks the bar by whether the audience bar is hidden, not by isAudience. The button stays
// disabled, which blocks a second request, until a method such as showApplyButtonStateIsNormal
// enables it again.
void MeetingTabbarViewController::setApplyButtonStateIsApplying() {
  const bool normalBar = rtcLargeMeetingTabbarView->isHidden();
  MeetingTabbarButton* apply = normalBar ? applySpeakerButton : rtcLargeMeetingApplySpeakerButton;
  QLabel* label = normalBar ? applySpeakerLabel : rtcLargeMeetingApplySpeakerLabel;
  apply->setEnabled(false);
  apply->setImageName(QStringLiteral("申请发言-disable"));
  setLabelText(label, QStringLiteral("申请中..."));
}

// Both roles get the same text, so the argument makes no difference.
void MeetingTabbarViewController::setEndButtonLabelByIsManager(bool manager) {
  (void)manager;
  setLabelText(endMeetingButtonLabel, QStringLiteral("离开会议"));
}

// ---- clicks

void MeetingTabbarViewController::report(double originX, int64_t tag) {
  if (delegate != nullptr) delegate->meetingTabBarViewController(this, originX, tag);
}

bool MeetingTabbarViewController::hostNeedExecuteButtonAction() { return host().needExecuteButtonAction(); }

// The button is checkable, so Qt has already flipped it when this runs, and a refused click has to
// be taken back. Two cases never reach the delegate: the host's refusal and a missing input
// device. Without permission, or in the audience, the click is taken back but still reported.
void MeetingTabbarViewController::microphoneButtonClicked() {
  if (!hostNeedExecuteButtonAction()) {
    microphoneButton->takeBack();
    return;
  }
  if (!host().isCanShowTemporaryMicrophoneWindow()) microphoneButton->takeBack();
  if (!existInputDevice) {
    microphoneButton->setState(1);
    // The hover picture is used because the pointer is normally still on the button after a click.
    microphoneButton->setImageName(QStringLiteral("静音-开启-hover"));
    return;
  }
  if (!orb::PrivacyUtil::microphonePermissionCheck() || isAudience) microphoneButton->takeBack();
  report(0, kTabBarTagMicrophone);
}

void MeetingTabbarViewController::speakerButtonClicked() {
  if (!hostNeedExecuteButtonAction()) {
    visibleSpeakerButton()->takeBack();
    return;
  }
  // The button keeps its flipped state and old picture here; showMeetingTabBarWithQuiet and
  // setCurrentMeetingSpeakerState set both.
  report(0, kTabBarTagSpeaker);
}

// Lets one click through every two seconds. After a click at 0 s, another at 1.5 s is taken back
// unreported, and one at 2.1 s counts again. The checks run in order: host, lock, 64-bit meeting,
// device, permission.
void MeetingTabbarViewController::cameraButtonClicked() {
  MeetingTabbarButton* camera = visibleCameraButton();
  if (!hostNeedExecuteButtonAction()) {
    camera->takeBack();
    return;
  }
  if (isCameraButtonClicked) {
    camera->takeBack();
    return;
  }
  // Set before the remaining checks, so a click refused further down starts the two seconds as
  // well.
  isCameraButtonClicked = true;
  QPointer<MeetingTabbarViewController> weak(this);
  cameraClickReset_ = orb::MainTimer::once(orb::Clock::Ms(2000), [weak] {
    // The lock is released through a weak pointer, since the controller may be gone before the two
    // seconds are over.
    if (weak) weak->isCameraButtonClicked = false;
  });
  if (is64BitrateMeeting) {
    camera->takeBack();
    return;
  }
  if (existCameraDevice) {
    if (orb::PrivacyUtil::cameraPermissionCheck()) {
      // The state was flipped by the click, so this picture already shows the new setting. The
      // report follows even without permission, in which case the button is taken back first.
      camera->setImageName(camera->state() == 1 ? QStringLiteral("摄像头-关闭-hover")
                                                : QStringLiteral("摄像头-开启-hover"));
    } else {
      camera->takeBack();
    }
    report(0, kTabBarTagCamera);
    return;
  }
  // With no camera the button is forced to off and the delegate hears nothing.
  camera->setState(1);
  camera->setImageName(QStringLiteral("摄像头-关闭-hover"));
}

// The click is taken back at once, and the picture follows the state after that. The button
// changes over only when changeTabbarStateWithIsSharing is called. Unlike the microphone, speaker
// and camera, this click doesn't ask the host.
void MeetingTabbarViewController::shareButtonClicked() {
  shareButton->takeBack();
  if (is64BitrateMeeting) return;
  shareButton->setImageName(shareButton->state() == 1 ? QStringLiteral("共享-normal")
                                                      : QStringLiteral("停止共享-normal"));
  report(0, kTabBarTagShare);
}

// Works like the share button: refreshRecordButtonStateWithIsRecording makes the real change, so
// the button doesn't claim a recording that hasn't begun.
void MeetingTabbarViewController::recordButtonClicked() {
  recordStatusButton->takeBack();
  recordStatusButton->setImageName(recordStatusButton->state() == 1 ? QStringLiteral("工具栏开始录像-hover")
                                                                    : QStringLiteral("工具栏结束录像-hover"));
  report(0, kTabBarTagRecord);
}

void MeetingTabbarViewController::dataMeetingButtonClicked() {
  dataMeetingStatusButton->takeBack();
  // Read after the click is taken back, so the hover picture matches the collaboration's present
  // state and not the requested one.
  dataMeetingStatusButton->setImageName(dataMeetingStatusButton->state() == 1 ? QStringLiteral("数据协作-hover")
                                                                              : QStringLiteral("停止协作-hover"));
  report(0, kTabBarTagDataMeeting);
}

void MeetingTabbarViewController::microphoneArrowButtonClicked() {
  // With the group at x = 12 the delegate gets 12 + 48 = 60.
  report(originXOf(microphoneButtonView) + tabbarview::kMicrophoneArrowOffset, kTabBarTagMicrophoneArrow);
}

void MeetingTabbarViewController::speakerArrowButtonClicked() {
  // Both bars share this method, and the group on the bar in use gives the position: 88 + 50 = 138
  // on the normal bar, 12 + 50 = 62 on the audience bar.
  const QWidget* view = isAudience ? rtcLargeMeetingSpeakerButtonView : speakerButtonView;
  report(originXOf(view) + tabbarview::kSpeakerArrowOffset, kTabBarTagSpeakerArrow);
}

void MeetingTabbarViewController::cameraArrowButtonClicked() {
  if (isAudience) {
    // The camera is the second group on this bar and the third on the normal one, so the reported
    // x is 88 + 50 = 138 here and 164 + 48 = 212 there.
    report(originXOf(rtcLargeMeetingCameraButtonView) + tabbarview::kLargeCameraArrowOffset, kTabBarTagCameraArrow);
  } else {
    report(originXOf(cameraButtonView) + tabbarview::kCameraArrowOffset, kTabBarTagCameraArrow);
  }
}

void MeetingTabbarViewController::meetingMemberButtonClicked() {
  // Passes the group's left edge without an offset, unlike the arrows. The edge moves with the
  // bar's width and with the groups showing, so it is worked out at each click.
  report(originXOf(isAudience ? rtcLargeMeetingMemberButtonView : meetingMemberButtonView), kTabBarTagMeetingMember);
}

void MeetingTabbarViewController::inviteButtonClicked() { report(0, kTabBarTagInvite); }

// Only reports the wish to leave; the bar itself changes nothing and stays usable.
void MeetingTabbarViewController::endMeetingButtonClicked() { report(0, kTabBarTagEndMeeting); }

// The button is not disabled here. That happens when setApplyButtonStateIsApplying is called.
void MeetingTabbarViewController::applySpeakerButtonClicked() { report(0, kTabBarTagApplySpeaker); }

}  // namespace orbui
