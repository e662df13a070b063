// The sharing toolbar: its view, the state the meeting window pushes in and
// the buttons' actions. Pointer tracking, auto-hide, the small-video list
// and the drags are in meetingsharing_tracking.cpp.
#include "meetingpanels/meetingsharingviewcontroller.h"

#include <QKeyEvent>

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/keyboardaccess.h"
#include "base/ndaccessibleclick.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpresenters/sharingbarpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace orbui {

namespace meetingsharing_local {

namespace mp = meetingpresenters;

// The toolbar's layout (points).
constexpr int kSharingTitleHeight = 18;
// meetingpresenters has a constant of the same name, which sizes the collapsed video list instead
// of this bar, so keep the namespace qualifier wherever either one is used.
constexpr int kSharingBarHeight = 60;
constexpr int kSharingBarWidth = 710;
constexpr int kSharingButtonSide = 32;
constexpr int kSharingButtonTop = 6;
constexpr int kSharingLabelTop = 40;
constexpr int kSharingLabelHeight = 16;
// A device group is 48 + 16 = 64 wide, so from this left edge the microphone, speaker and camera
// groups start at 12, 76 and 140 and end at 204, short of the participant area at 310 in a 710
// wide bar with no centre offset.
constexpr int kSharingDeviceLeft = 12;
constexpr int kSharingDeviceWidth = 48;
constexpr int kSharingArrowWidth = 16;
constexpr int kSharingMemberWidth = 90;
constexpr int kSharingInviteWidth = 56;
constexpr int kSharingShareWidth = 56;
constexpr int kSharingRecordWidth = 80;
constexpr int kSharingDataWidth = 60;
constexpr int kSharingApplyWidth = 60;
constexpr int kSharingPopupWidth = 124;
constexpr int kSharingPopupRow = 25;
constexpr int kSharingPopupGap = 4;
constexpr int kSharingPopupOffset = 17;
constexpr int kSharingImageWidth = 48;
constexpr int kSharingImageHeight = 24;
constexpr int kSharingSpeakerWidth = 320;
constexpr int kSharingConfirmWidth = 300;
constexpr int kSharingConfirmHeight = 120;
constexpr int kSharingTitleFontSize = 12;
constexpr int64_t kSharingGifFrameMs = 150;
// Taken from the meeting toolbar because its microphoneGifFrame draws the frames; a count of its
// own here could run past what that function expects.
constexpr int kSharingGifFrames = MeetingTabbarViewController::kMicrophoneGifFrames;

const QColor kSharingBarColour(28, 28, 28);
const QColor kSharingRed(207, 10, 10);
const QColor kSharingGrey(153, 153, 153);

// Used for the log lines, where a boolean argument is written as 1 or 0.
QString sharingFlag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// A view with a layer background (colour, corner radius) set in code.
QWidget* sharingBackedView(QWidget* parent, const char* name, const QColor& colour, int radius) {
  // WA_StyledBackground makes Qt paint the style sheet's background on a bare widget that has no
  // paint code of its own.
  auto* view = new QWidget(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setAttribute(Qt::WA_StyledBackground, true);
  // The rule is tied to the object name, so the background and corners do not spread to the child
  // labels and buttons. Renaming the view later would detach it from its own rule.
  view->setStyleSheet(QStringLiteral("#%1 { background-color: rgb(%2, %3, %4); border-radius: %5px; }")
                          .arg(QString::fromLatin1(name), QString::number(colour.red()),
                               QString::number(colour.green()), QString::number(colour.blue()),
                               QString::number(radius)));
  return view;
}

// The colour goes through the palette and not a style sheet, so it can be switched at run time, as
// the recording and collaboration labels do between grey and red, without touching any sheet set
// on the label.
void sharingLabelColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// The named image: the toolbar's image set, the downward arrow drawn from
// the arrow turned over, and a missing picture drawn as an empty square.
QPixmap sharingImage(const QString& name) {
  // The toolbar's own picture wins when it exists; the turned arrow is a fallback, so adding a
  // real downward picture to the set would replace it with no change here.
  QPixmap pixmap = MeetingTabbarViewController::getImageByImageName(name);
  if (!pixmap.isNull()) return pixmap;
  const QString down = QStringLiteral("三角箭头-下-");
  if (name.startsWith(down)) {
    // The state suffix is kept: "三角箭头-下-hover" looks up "三角箭头-hover" and turns it by 180 degrees.
    const QPixmap up =
        MeetingTabbarViewController::getImageByImageName(QStringLiteral("三角箭头-") + name.mid(down.size()));
    if (!up.isNull()) return up.transformed(QTransform().rotate(180));
  }
  return QPixmap();
}

void setSharingImage(MeetingTabbarButton* button, const QString& name) {
  // arrowOfType gives null for an unknown type and its result is passed straight in, so null has
  // to be accepted here.
  if (button == nullptr) return;
  // The bar's button draws its own set; names outside it are drawn here.
  button->setImageName(name);
  // Reached by names the toolbar's set lacks, such as the downward arrows. The icon size is set to
  // the picture's own size so that Qt does not scale it to the style's default.
  if (MeetingTabbarViewController::getImageByImageName(name).isNull()) {
    const QPixmap pixmap = sharingImage(name);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
  }
}

// A frame of the animated local microphone ("本地动态麦克风"): the
// microphone with a level rising with the frame.
QPixmap sharingGifFrame(int frame) {
  // The frames are drawn over the picture of the open microphone, since the animation stands for a
  // microphone that is being heard.
  return MeetingTabbarViewController::microphoneGifFrame(sharingImage(QStringLiteral("静音-关闭-normal")), frame);
}

// Any state other than kSharingStateOff picks the first name. The microphone's pictures are named
// after muting, so its "on" name is "静音-关闭" and its "off" name is "静音-开启"; with the state off and
// hover set the result is "静音-开启-hover".
QString sharingStateImage(const char* on, const char* off, int state, bool hover) {
  return QString::fromUtf8(state == mp::kSharingStateOff ? off : on) +
         (hover ? QStringLiteral("-hover") : QStringLiteral("-normal"));
}

}  // namespace meetingsharing_local

namespace msl = meetingsharing_local;

// Goes through the shared helper, so callers with access to the class get the same turned arrow
// fallback as the code here.
void MeetingSharingViewController::setButtonImage(MeetingTabbarButton* button, const QString& name) {
  msl::setSharingImage(button, name);
}

QPixmap MeetingSharingViewController::sharingImage(const QString& name) { return msl::sharingImage(name); }

QStringList MeetingSharingViewController::drawnImageNames() {
  // The bar's own pictures: the meeting toolbar's upward arrows turned down.
  const QString up = QStringLiteral("三角箭头-");
  // Derived from the toolbar's list rather than written out, so a new upward arrow there gains its
  // downward partner: "三角箭头-hover" yields "三角箭头-下-hover". Names without the arrow prefix are
  // skipped.
  QStringList names;
  for (const QString& name : MeetingTabbarViewController::drawnImageNames()) {
    if (name.startsWith(up)) names << QStringLiteral("三角箭头-下-") + name.mid(up.size());
  }
  return names;
}

QString MeetingSharingViewController::stateImageName(const char* on, const char* off, int state, bool hover) {
  return msl::sharingStateImage(on, off, state, hover);
}

// ---------------------------------------------------------------- the view

MeetingSharingViewController::MeetingSharingViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("MeetingSharingViewController"));
  // The timers are created before buildView, because methods such as isMicrophoneAnimating and
  // setMicrophoneAnimating use them without a null test.
  meetingContinueTimer_ = std::make_unique<UiTimer>();
  sharingTabbarTimerObject_ = std::make_unique<UiTimer>();
  showSpeakerViewTimerObject_ = std::make_unique<UiTimer>();
  gifTimer_ = std::make_unique<UiTimer>();
  buildView();
}

// The destructor's body runs before the members are destroyed, so tracking ends while the timers
// and child widgets are still there.
MeetingSharingViewController::~MeetingSharingViewController() { stopTracking(); }

// Builds the widgets once, hidden where they depend on a later push, and leaves most positions to
// the layout methods. Those read the constraint fields, so the fields get their first values
// before the final layoutToolbar call.
void MeetingSharingViewController::buildView() {
  // The view covers the main screen from its origin and shows nothing of
  // its own.
  setAttribute(Qt::WA_TranslucentBackground, true);
  // With no primary screen the view keeps its default size; the layout then follows whatever size
  // a later resize brings.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(0, 0, screen->geometry().width(), screen->geometry().height());
  }
  // These constraints are plain values: writing a constant moves nothing until layoutToolbar or
  // layoutBar is run again.
  tabbarWidthConstraint.constant = msl::kSharingBarWidth;
  meetingTitleViewWidthConstraint.constant = msl::kSharingBarWidth;
  showVideoListViewTrailingConstraint.constant = 16;
  showVideoListViewHeightConstraint.constant = meetingpresenters::kSharingBarHeight;

  // Fetched ahead of the widgets, so the shared panels can be used by the hover setup and first
  // layout at the end of this method.
  takeSharedPanels();

  // The title strip.
  meetingTitleView = msl::sharingBackedView(this, "meetingTitleView", msl::kSharingBarColour, 0);
  meetingTitleLabel = named(makeTextLabel(meetingTitleView), "meetingTitleLabel");
  meetingTitleLabel->setAlignment(Qt::AlignCenter);
  {
    QFont font = meetingTitleLabel->font();
    // showMeetingName measures the title with the same pixel size; if the two differed, the
    // label's width would no longer fit its text.
    font.setPixelSize(msl::kSharingTitleFontSize);
    meetingTitleLabel->setFont(font);
  }
  msl::sharingLabelColour(meetingTitleLabel, QColor(255, 255, 255));

  // The bar.
  tabbarView = msl::sharingBackedView(this, "tabbarView", msl::kSharingBarColour, 5);

  // The group is given its size before it has children, because the button and label builders
  // below centre themselves by the parent's width.
  auto group = [this](const char* name, int width) {
    auto* view = new QWidget(tabbarView);
    view->setObjectName(QString::fromLatin1(name));
    view->resize(width, msl::kSharingBarHeight);
    return view;
  };
  // A checkable button has already toggled by the time clicked is emitted, so the actions
  // connected here see the new state, not the one before the click.
  auto button = [this](QWidget* parent, const char* name, bool twoState, const char* image,
                       void (MeetingSharingViewController::*action)()) {
    auto* b = new MeetingTabbarButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(twoState);
    // Checked (state 1) is the function off: muted, silent, not recording.
    if (twoState) NDAccessibleClick::attach(b, NDAccessibleClick::Checked::kOff);
    setButtonImage(b, QString::fromUtf8(image));
    // Centred across the group: in the 90 wide participant group the button's left is (90 - 32) /
    // 2 = 29.
    b->setGeometry((parent->width() - msl::kSharingButtonSide) / 2, msl::kSharingButtonTop, msl::kSharingButtonSide,
                   msl::kSharingButtonSide);
    // Passing this as the context object drops the connection when the controller is destroyed, so
    // the lambda cannot run on a dead object.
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
    msl::sharingLabelColour(l, msl::kSharingGrey);
    // The label takes the whole width of its group and centres its text in it; deviceLabel narrows
    // this afterwards for the groups that also hold an arrow.
    l->setGeometry(0, msl::kSharingLabelTop, parent->width(), msl::kSharingLabelHeight);
    return l;
  };
  // Makes a host strip to the right of the device button, from 48 to 64 in its group, and the
  // arrow inside it. The arrow alone starts hidden while the host stays shown, and both are
  // returned so that each can be kept in its own field.
  auto arrow = [this](QWidget* parent, const char* extendName, const char* name, const char* accessible,
                      void (MeetingSharingViewController::*action)()) {
    auto* extend = new QWidget(parent);
    extend->setObjectName(QString::fromLatin1(extendName));
    extend->setGeometry(msl::kSharingDeviceWidth, msl::kSharingButtonTop, msl::kSharingArrowWidth,
                        msl::kSharingButtonSide);
    auto* b = new MeetingTabbarButton(extend);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString::fromUtf8(accessible));
    setButtonImage(b, QStringLiteral("三角箭头-下-normal"));
    // Centred on the height of the device button: (32 - 16) / 2 = 8 from the top of the host.
    b->setGeometry(0, (msl::kSharingButtonSide - msl::kSharingArrowWidth) / 2, msl::kSharingArrowWidth,
                   msl::kSharingArrowWidth);
    // Shown once the pointer reaches its device.
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    return std::pair<QWidget*, MeetingTabbarButton*>(extend, b);
  };
  const int deviceGroupWidth = msl::kSharingDeviceWidth + msl::kSharingArrowWidth;

  auto deviceButton = [&](QWidget* view, const char* name, const char* image,
                          void (MeetingSharingViewController::*action)()) {
    MeetingTabbarButton* b = button(view, name, true, image, action);
    // The general builder centres over the whole 64 wide group, which gives 16. The device button
    // belongs over the left 48 only, so it is moved to (48 - 32) / 2 = 8.
    b->move((msl::kSharingDeviceWidth - msl::kSharingButtonSide) / 2, msl::kSharingButtonTop);
    return b;
  };
  auto deviceLabel = [&](QWidget* view, const char* name, const char* text) {
    QLabel* l = label(view, name, text);
    // Narrowed to the device's 48 so the text is centred under the button and not under the button
    // and arrow together.
    l->setGeometry(0, msl::kSharingLabelTop, msl::kSharingDeviceWidth, msl::kSharingLabelHeight);
    return l;
  };

  microphoneButtonView = group("microphoneButtonView", deviceGroupWidth);
  microphoneButton = deviceButton(microphoneButtonView, "microphoneButton", "静音-关闭-normal",
                                  &MeetingSharingViewController::microphoneButtonClicked);
  microphoneGifImageView = named(makeTextLabel(microphoneButtonView), "microphoneGifImageView");
  // The animation lies exactly over the button, so its geometry is copied after deviceButton has
  // moved the button to its final place.
  microphoneGifImageView->setGeometry(microphoneButton->geometry());
  // The picture covers the button, so without this it would take the clicks meant for muting.
  microphoneGifImageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  microphoneGifImageView->hide();
  microphoneButtonLabel = deviceLabel(microphoneButtonView, "microphoneButtonLabel", "麦克风");
  std::tie(microphoneExtendView, microphoneArrowButton) =
      arrow(microphoneButtonView, "microphoneExtendView", "microphoneArrowButton", "麦克风设备",
            &MeetingSharingViewController::microphoneArrowButtonClicked);

  speakerButtonView = group("speakerButtonView", deviceGroupWidth);
  speakerButton = deviceButton(speakerButtonView, "speakerButton", "扬声器-开启-normal",
                               &MeetingSharingViewController::speakerButtonClicked);
  speakerButtonLabel = deviceLabel(speakerButtonView, "speakerButtonLabel", "扬声器");
  std::tie(speakerExtendView, speakerArrowButton) =
      arrow(speakerButtonView, "speakerExtendView", "speakerArrowButton", "扬声器设备",
            &MeetingSharingViewController::speakerArrowButtonClicked);

  cameraButtonView = group("cameraButtonView", deviceGroupWidth);
  cameraButton = deviceButton(cameraButtonView, "cameraButton", "摄像头-开启-normal",
                              &MeetingSharingViewController::cameraButtonClicked);
  cameraButtonLabel = deviceLabel(cameraButtonView, "cameraButtonLabel", "摄像头");
  std::tie(cameraExtendView, cameraArrowButton) =
      arrow(cameraButtonView, "cameraExtendView", "cameraArrowButton", "摄像头设备",
            &MeetingSharingViewController::cameraArrowButtonClicked);

  meetingMemberButtonView = group("meetingMemberButtonView", msl::kSharingMemberWidth);
  meetingMemberButton = button(meetingMemberButtonView, "meetingMemberButton", false, "会议管理-normal",
                               &MeetingSharingViewController::meetingMemberButtonClicked);
  meetingMemberButtonLabel = label(meetingMemberButtonView, "meetingMemberButtonLabel", "与会方(1)");

  inviteButtonView = group("inviteButtonView", msl::kSharingInviteWidth);
  inviteButton = button(inviteButtonView, "inviteButton", false, "邀请-normal",
                        &MeetingSharingViewController::inviteButtonClicked);
  inviteButtonLabel = label(inviteButtonView, "inviteButtonLabel", "邀请");

  shareButtonView = group("shareButtonView", msl::kSharingShareWidth);
  shareButton = button(shareButtonView, "shareButton", false, "停止共享-normal",
                       &MeetingSharingViewController::shareButtonClicked);
  shareButtonLabel = label(shareButtonView, "shareButtonLabel", "停止共享");

  recordButtonView = group("recordButtonView", msl::kSharingRecordWidth);
  recordButton = button(recordButtonView, "recordButton", true, "工具栏开始录像",
                        &MeetingSharingViewController::recordButtonClicked);
  // A fresh button is unchecked, and unchecked means the function is on. The state is set to off
  // explicitly so that isRecording is false until the meeting window reports a recording.
  recordButton->setState(meetingpresenters::kSharingStateOff);
  recordButtonLabel = label(recordButtonView, "recordButtonLabel", "云端录像");

  dataMeetingView = group("dataMeetingView", msl::kSharingDataWidth);
  dataMeetingButton = button(dataMeetingView, "dataMeetingButton", true, "数据协作-normal",
                             &MeetingSharingViewController::dataMeetingButtonClicked);
  // As with recording, this keeps isInDataMeeting false until the meeting window pushes otherwise.
  dataMeetingButton->setState(meetingpresenters::kSharingStateOff);
  dataMeetingLabel = label(dataMeetingView, "dataMeetingLabel", "数据协作");

  applySpeakerView = group("applySpeakerView", msl::kSharingApplyWidth);
  applySpeakerButton = button(applySpeakerView, "applySpeakerButton", false, "申请发言-normal",
                              &MeetingSharingViewController::applySpeakerButtonClicked);
  applySpeakerLabel = label(applySpeakerView, "applySpeakerLabel", "申请发言");
  // Hidden until meetingSharingViewShowApplySpeakerView asks for it, which also widens or narrows
  // the bar to suit.
  applySpeakerView->hide();

  // Each button's accessible name is the label under it.
  const std::pair<QLabel*, MeetingTabbarButton*> labelled[] = {
      {microphoneButtonLabel, microphoneButton}, {speakerButtonLabel, speakerButton},
      {cameraButtonLabel, cameraButton},         {meetingMemberButtonLabel, meetingMemberButton},
      {inviteButtonLabel, inviteButton},         {shareButtonLabel, shareButton},
      {recordButtonLabel, recordButton},         {dataMeetingLabel, dataMeetingButton},
      {applySpeakerLabel, applySpeakerButton},
  };
  // The text is copied once and not linked, so a method that changes a label later has to set the
  // button's accessible name as well.
  for (const auto& [l, b] : labelled) b->setAccessibleName(l->text());
  // Tab walks the bar as it reads, left to right.
  keyboardaccess::chainTabOrder({microphoneButton, microphoneArrowButton, speakerButton, speakerArrowButton,
                                 cameraButton, cameraArrowButton, meetingMemberButton, inviteButton, recordButton,
                                 shareButton, dataMeetingButton, applySpeakerButton});

  // The image shown while the strip and the bar are hidden.
  sharingImageView = named(makeTextLabel(this), "sharingImageView");
  sharingImageView->setAlignment(Qt::AlignCenter);
  sharingImageView->setAttribute(Qt::WA_StyledBackground, true);
  sharingImageView->setStyleSheet(
      QStringLiteral("#sharingImageView { background-color: rgb(28, 28, 28); "
                     "border-radius: 4px; }"));
  // Scaled to fit a square of 24 - 4 = 20, which leaves 2 above and below it in the 24 high image
  // view.
  sharingImageView->setPixmap(msl::sharingImage(QStringLiteral("共享-normal"))
                                  .scaled(msl::kSharingImageHeight - 4, msl::kSharingImageHeight - 4,
                                          Qt::KeepAspectRatio, Qt::SmoothTransformation));
  sharingImageView->setAccessibleName(QStringLiteral("共享"));
  sharingImageView->hide();

  // The current speaker.
  speakerLabel = named(makeTextLabel(QStringLiteral("当前发言: "), this), "speakerLabel");
  msl::sharingLabelColour(speakerLabel, QColor(255, 255, 255));
  speakerLabel->setAttribute(Qt::WA_StyledBackground, true);
  speakerLabel->setStyleSheet(
      QStringLiteral("#speakerLabel { background-color: rgba(28, 28, 28, 200); "
                     "padding-left: 4px; }"));

  // The participant button's pop-up.
  meetingManageView = msl::sharingBackedView(this, "meetingManageView", QColor(46, 46, 46), 4);
  // The pop-up's rows are plain buttons without geometry; layoutBar gives the shown ones their
  // places.
  auto popupButton = [this](const char* name, const char* text, void (MeetingSharingViewController::*action)()) {
    auto* b = new QPushButton(QString::fromUtf8(text), meetingManageView);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    // Tab reaches the row but a mouse click does not move the focus to it.
    b->setFocusPolicy(Qt::TabFocus);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"
                       "QPushButton:hover { color: rgb(30, 148, 218); }"));
    connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    return b;
  };
  meetingMemberListButton = popupButton("meetingMemberListButton", "与会方列表",
                                        &MeetingSharingViewController::meetingMemberListButtonClicked);
  qualityMonitorButton =
      popupButton("qualityMonitorButton", "质量检测", &MeetingSharingViewController::qualityMonitorButtonClicked);
  applyManagerButton =
      popupButton("applyManagerButton", "申请管理权", &MeetingSharingViewController::applyManagerButtonClicked);
  meetingManageView->hide();

  // The end-meeting confirmation.
  confirmEndMeetingView = msl::sharingBackedView(this, "confirmEndMeetingView", QColor(46, 46, 46), 5);
  confirmEndMeetingLabel =
      named(makeTextLabel(QStringLiteral("确定要离开会议吗？"), confirmEndMeetingView), "confirmEndMeetingLabel");
  confirmEndMeetingLabel->setAlignment(Qt::AlignCenter);
  msl::sharingLabelColour(confirmEndMeetingLabel, QColor(255, 255, 255));
  confirmEndMeetingButton =
      named(new QPushButton(QStringLiteral("确定"), confirmEndMeetingView), "confirmEndMeetingButton");
  cancelButton = named(new QPushButton(QStringLiteral("取消"), confirmEndMeetingView), "cancelButton");
  connect(confirmEndMeetingButton, &QPushButton::clicked, this, [this] { confirmEndMeetingButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  // Fixed places inside the 300 wide box: the buttons run from 40 to 140 and from 160 to 260, so
  // the margins are 40 on both sides with 20 between.
  confirmEndMeetingLabel->setGeometry(0, 20, msl::kSharingConfirmWidth, 30);
  confirmEndMeetingButton->setGeometry(40, 70, 100, 30);
  cancelButton->setGeometry(160, 70, 100, 30);
  confirmEndMeetingView->resize(msl::kSharingConfirmWidth, msl::kSharingConfirmHeight);
  confirmEndMeetingView->hide();
  // Up, the question has the keyboard ("确定" first; "取消" by Tab).
  keyboardaccess::focusWhileShown(confirmEndMeetingView, confirmEndMeetingButton);
  // The pop-up takes the keyboard in the same way. Its focus target is the participant list row,
  // which does not depend on the manager role as the apply row does.
  keyboardaccess::focusWhileShown(meetingManageView, meetingMemberListButton);

  // The small-video list's collapsed bar.
  showVideoListView = msl::sharingBackedView(this, "showVideoListView", QColor(36, 36, 36), 2);
  auto* listBarLabel = named(makeTextLabel(QStringLiteral("视频列表"), showVideoListView), "showVideoListLabel");
  // The height matches showVideoListViewHeightConstraint, which is set from the same constant
  // above; change both together or the text leaves the middle of the bar.
  listBarLabel->setGeometry(8, 0, 120, static_cast<int>(meetingpresenters::kSharingBarHeight));
  listBarLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  msl::sharingLabelColour(listBarLabel, msl::kSharingGrey);
  showListViewButton = named(new QPushButton(showVideoListView), "showListViewButton");
  showListViewButton->setFlat(true);
  showListViewButton->setFocusPolicy(Qt::TabFocus);
  showListViewButton->setAccessibleName(QStringLiteral("显示视频列表"));
  showListViewButton->setIcon(QIcon(msl::sharingImage(QStringLiteral("三角箭头-下-hover"))));
  showListViewButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  connect(showListViewButton, &QPushButton::clicked, this, [this] { showVideoListButtonClicked(); });
  showListViewButton->hide();
  showVideoListView->hide();

  // The camera preview's hidden host.
  tempLocalView = named(new QWidget(this), "tempLocalView");
  // A one by one hidden widget, so it can be a parent without taking any room on the screen.
  tempLocalView->setGeometry(0, 0, 1, 1);
  tempLocalView->hide();

  // Called once the widgets exist. layoutToolbar comes last because it touches the title, bar,
  // image, speaker label, confirmation and pop-up without testing each for null.
  initMouseHoverEvent();
  layoutToolbar();
}

// Each pointer is filled only while it is null, so this can be called repeatedly, as
// openDeviceMenu and showMeetingName do, without replacing a panel already held.
void MeetingSharingViewController::takeSharedPanels() {
  if (menuExtendViewController == nullptr) menuExtendViewController = MenuExtendViewController::shareInstance();
  if (smallVideoListViewController == nullptr) {
    smallVideoListViewController = SmallVideoListViewController::shareInstance();
  }
  if (meetingMemberViewController == nullptr)
    meetingMemberViewController = MeetingMemberViewController::shareInstance();
  if (qualityMonitorViewController == nullptr) {
    qualityMonitorViewController = QualityMonitorViewController::shareInstance();
  }
}

// The base class handles the resize first, then the children are placed again by the new width and
// height.
void MeetingSharingViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutToolbar();
}

// Places the parts that hang from the view, then the contents of the bar, then renews the pointer
// mask. In a view 1440 wide a 710 bar starts at (1440 - 710) / 2 = 365, and it covers 18 to 78
// from the top, below the title strip.
void MeetingSharingViewController::layoutToolbar() {
  // A resize that comes before the bar has been built is ignored; buildView runs the layout itself
  // at its end.
  if (tabbarView == nullptr) return;
  const int barWidth = static_cast<int>(tabbarWidthConstraint.constant);
  const int titleWidth = static_cast<int>(meetingTitleViewWidthConstraint.constant);
  const int barX = (width() - barWidth) / 2;
  meetingTitleView->setGeometry((width() - titleWidth) / 2, 0, titleWidth, msl::kSharingTitleHeight);
  // The measured text width is rounded up so a fraction does not clip the last character, and is
  // capped by the strip. A text 200 wide in a 710 strip gives a label at 255; one 900 wide is held
  // to 710 at 0.
  const int labelWidth = std::min(titleWidth, static_cast<int>(std::ceil(meetingTitleLabelWidthConstraint.constant)));
  meetingTitleLabel->setGeometry((titleWidth - labelWidth) / 2, 0, labelWidth, msl::kSharingTitleHeight);
  tabbarView->setGeometry(barX, msl::kSharingTitleHeight, barWidth, msl::kSharingBarHeight);
  sharingImageView->setGeometry((width() - msl::kSharingImageWidth) / 2, 0, msl::kSharingImageWidth,
                                msl::kSharingImageHeight);
  // QRect's bottom is the last row inside the rectangle, 77 for this bar, so the label starts at
  // 80 with two free rows between them.
  speakerLabel->setGeometry(barX, tabbarView->geometry().bottom() + 3, msl::kSharingSpeakerWidth,
                            msl::kSharingLabelHeight + 2);
  confirmEndMeetingView->move((width() - msl::kSharingConfirmWidth) / 2, (height() - msl::kSharingConfirmHeight) / 2);
  // Has to follow the placing of tabbarView, because the pop-up is positioned from the bar's
  // geometry.
  layoutBar();
  layoutVideoListBar();
  // Comes last so that the mask is worked out from the new positions and not the old ones.
  updatePointerMask();
}

// Places the groups from the left edge and from the bar's centre by the current constraints. It
// also sets the pop-up's geometry and rows, so callers must settle visibility, leading and height
// before calling it.
void MeetingSharingViewController::layoutBar() {
  const int barWidth = static_cast<int>(tabbarWidthConstraint.constant);
  const int deviceGroupWidth = msl::kSharingDeviceWidth + msl::kSharingArrowWidth;
  microphoneButtonView->move(msl::kSharingDeviceLeft, 0);
  speakerButtonView->move(msl::kSharingDeviceLeft + deviceGroupWidth, 0);
  cameraButtonView->move(msl::kSharingDeviceLeft + 2 * deviceGroupWidth, 0);
  // The participant area about the bar's centre; invite after it; the
  // stop-sharing button after the invite by its leading (room for the
  // recording area); data collaboration and apply to speak after it.
  const int memberX =
      static_cast<int>(barWidth / 2 + meetingMemberCenterXConstraint.constant - msl::kSharingMemberWidth / 2.0);
  // Worked through for a 710 bar with centre offset 0: participants at 355 - 45 = 310 and invite
  // at 400, ending at 456.
  meetingMemberButtonView->move(memberX, 0);
  const int inviteRight = memberX + msl::kSharingMemberWidth + msl::kSharingInviteWidth;
  inviteButtonView->move(memberX + msl::kSharingMemberWidth, 0);
  // Placed here whether it is shown or not. The share button's leading decides if room is left for
  // it: a leading of 80 fits the recording area exactly and puts the share button at 536.
  recordButtonView->move(inviteRight, 0);
  const int shareX = inviteRight + static_cast<int>(shareButtonViewLeadingConstraint.constant);
  shareButtonView->move(shareX, 0);
  int next = shareX + msl::kSharingShareWidth;
  dataMeetingView->move(next, 0);
  // isHidden reports whether the area itself was hidden, even while the window is off the screen.
  // isVisible would be false at such times and would let the apply area take the collaboration
  // area's place.
  if (!dataMeetingView->isHidden()) next += msl::kSharingDataWidth;
  applySpeakerView->move(next, 0);
  // The pop-up under the participant button.
  const int popupHeight = static_cast<int>(meetingMangerViewHeightConstraint.constant);
  // The pop-up is a child of this view and not of the bar, so the bar's x is added to its leading.
  // Vertically it starts 4 below the bar: 77 + 1 + 4 = 82.
  meetingManageView->setGeometry(tabbarView->x() + static_cast<int>(meetingManageViewLeadingConstraint.constant),
                                 tabbarView->geometry().bottom() + 1 + msl::kSharingPopupGap, msl::kSharingPopupWidth,
                                 popupHeight);
  int row = 0;
  for (QPushButton* b : {meetingMemberListButton, qualityMonitorButton, applyManagerButton}) {
    // A hidden row is skipped without advancing the count, so the rows below it move up. With the
    // three shown their tops are 0, 25 and 50.
    if (b->isHidden()) continue;
    b->setGeometry(0, row * msl::kSharingPopupRow, msl::kSharingPopupWidth, msl::kSharingPopupRow);
    ++row;
  }
}

// Tells the panel again where this view has content that should take the pointer. It has to be
// called after something is shown, hidden or moved, or the panel would keep working from the
// earlier picture.
void MeetingSharingViewController::updatePointerMask() {
  auto* panel = qobject_cast<MeetingSharingNSPanel*>(window());
  // Does nothing while the view stands in no sharing panel, so the layout methods may call this
  // before the view has been put into one.
  if (panel == nullptr || panel == static_cast<QWidget*>(this)) return;
  panel->takePointerOnlyOverContent(this);
}

// ---------------------------------------------------------------- the delegate

void MeetingSharingViewController::setDelegate(MeetingViewController* delegate) {
  // Null is accepted: the code that uses delegate_ tests it first, and actions then have no
  // receiver.
  delegate_ = delegate;
  logCall("setDelegate");
}

MeetingViewController* MeetingSharingViewController::delegate() const { return delegate_.data(); }

// The button actions reach the meeting window through here, with a tag naming the action. With no
// delegate the tag is dropped silently.
void MeetingSharingViewController::report(int64_t tag) {
  if (delegate_ == nullptr) return;
  delegate_->meetingSharingViewControllerWithButtonTag(this, tag);
}

// Lets other code trigger an action by its tag. The two-state buttons go through click(), which
// toggles them before their action runs as a real press would; the others have no state to toggle
// and their action is called directly.
void MeetingSharingViewController::buttonClickedWithTag(int64_t tag) {
  logCall("buttonClickedWithTag", QString::number(tag));
  switch (tag) {
    case kTagMicrophone:
      microphoneButton->click();
      return;
    case kTagSpeaker:
      speakerButton->click();
      return;
    case kTagCamera:
      cameraButton->click();
      return;
    case kTagMeetingMember:
      // Goes straight to the participant list and not to meetingMemberButtonClicked, which would
      // open or close the pop-up.
      meetingMemberListButtonClicked();
      return;
    case kTagInvite:
      inviteButtonClicked();
      return;
    case kTagStopShare:
      stopSharingAction();
      return;
    case kTagQualityMonitor:
      qualityMonitorButtonClicked();
      return;
    case kTagApplySpeaker:
      applySpeakerButtonClicked();
      return;
    case kTagApplyManager:
      applyManagerButtonClicked();
      return;
    case kTagRecord:
      recordButton->click();
      return;
    case kTagDataMeeting:
      dataMeetingButton->click();
      return;
    default:
      // A tag without a button here is passed on unchanged for the delegate to deal with.
      report(tag);
      return;
  }
}

// ---------------------------------------------------------------- the devices

void MeetingSharingViewController::initTabbarWithIsMute(bool mute, bool quiet, bool cameraOff) {
  logCall("initTabbarWithIsMute",
          QStringLiteral("%1 %2 %3").arg(msl::sharingFlag(mute), msl::sharingFlag(quiet), msl::sharingFlag(cameraOff)));
  // Cancels a pending "can be heard" push. If push 4 is still queued, the count becomes 5 here,
  // and the queued call finds 4 != 5 and leaves the microphone as this method set it.
  ++heardPushes_;
  // The number of input devices is part of the decision, so the microphone's state can depend on
  // what is plugged in and not just on mute.
  const int inputs = rtcDevices().audioDevicesNumber(0);
  const meetingpresenters::SharingDeviceStates s =
      meetingpresenters::sharingDeviceStates(inputs, mute, quiet, cameraOff);
  // The picture and its timer are switched together, so the timer does not go on drawing frames
  // for a picture this method has hidden.
  if (s.microphoneAnimated) {
    microphoneGifImageView->show();
    setMicrophoneAnimating(true);
  } else {
    microphoneGifImageView->hide();
    setMicrophoneAnimating(false);
  }
  // The states come from the presenter and not from the raw arguments, and each picture is chosen
  // from the same state so that the two cannot disagree.
  microphoneButton->setState(s.microphone);
  setButtonImage(microphoneButton, stateImageName("静音-关闭", "静音-开启", s.microphone, false));
  speakerButton->setState(s.speaker);
  setButtonImage(speakerButton, stateImageName("扬声器-开启", "扬声器-关闭", s.speaker, false));
  cameraButton->setState(s.camera);
  setButtonImage(cameraButton, stateImageName("摄像头-开启", "摄像头-关闭", s.camera, false));
}

void MeetingSharingViewController::setExistCamera(bool exists) {
  // Kept for cameraButtonClicked, which relies on this flag. The microphone has no such field: its
  // click handler counts the input devices at that moment.
  isExistCamera = exists;
  logCall("setExistCamera", msl::sharingFlag(exists));
}

// These three read the button itself, where state 1 is the function off, so there is no second
// copy of the device states to keep in step.
bool MeetingSharingViewController::isMute() const { return microphoneButton->state() == 1; }
bool MeetingSharingViewController::isQuiet() const { return speakerButton->state() == 1; }
bool MeetingSharingViewController::isCameraOff() const { return cameraButton->state() == 1; }

void MeetingSharingViewController::setSharingViewLoaclStreamCanBeHeard(bool heard) {
  logCall("setSharingViewLoaclStreamCanBeHeard", msl::sharingFlag(heard));
  // Both values take a new number, so a false that follows a queued true outdates it, and the
  // picture does not come back after being hidden.
  const uint64_t push = ++heardPushes_;
  if (!heard) {
    // Just the picture is hidden and the timer is left as it is, which is why
    // isMicrophoneAnimating tests the picture as well as the timer.
    microphoneGifImageView->hide();
    return;
  }
  // On the next turn of the main queue, unless a later push came first.
  QMetaObject::invokeMethod(
      this,
      [this, push] {
        // A different number means another push, or a full set of states from
        // initTabbarWithIsMute, arrived after this call was queued.
        if (push != heardPushes_) return;
        microphoneGifImageView->show();
        // The first frame is drawn once in the life of the view; later shows start with the frame
        // last drawn.
        if (!gifLoaded_) {
          microphoneGifImageView->setPixmap(msl::sharingGifFrame(0));
          gifLoaded_ = true;
        }
        setMicrophoneAnimating(true);
      },
      Qt::QueuedConnection);
}

bool MeetingSharingViewController::isMicrophoneAnimating() const {
  return gifTimer_->isActive() && !microphoneGifImageView->isHidden();
}

// Starting is harmless when already started, and stopping keeps gifFrame_, so the animation
// resumes from where it stood.
void MeetingSharingViewController::setMicrophoneAnimating(bool animating) {
  if (!animating) {
    gifTimer_->stop();
    return;
  }
  // Without a first frame the picture would be empty for the first 150 ms, until the timer fires.
  if (!gifLoaded_) {
    microphoneGifImageView->setPixmap(msl::sharingGifFrame(0));
    gifLoaded_ = true;
  }
  // Restarting a running timer would put off its next frame, and frequent pushes could then hold
  // the animation still.
  if (gifTimer_->isActive()) return;
  gifTimer_->startRepeating(static_cast<int>(msl::kSharingGifFrameMs), this, [this] {
    // The remainder wraps the count: frame kSharingGifFrames - 1 is followed by 0.
    gifFrame_ = (gifFrame_ + 1) % msl::kSharingGifFrames;
    microphoneGifImageView->setPixmap(msl::sharingGifFrame(gifFrame_));
  });
}

// The press has already toggled the button. The presenter takes that state, the presence of a
// device and the permission, and answers with the state to keep, the picture to show and whether
// the meeting window is told.
void MeetingSharingViewController::microphoneButtonClicked() {
  hideManageView();
  // The permission is checked only if a device exists, because && stops at the first false
  // operand.
  const bool exists = rtcDevices().audioDevicesNumber(0) > 0;
  const meetingpresenters::SharingDeviceClick c = meetingpresenters::sharingDeviceClick(
      microphoneButton->state(), exists, exists && orb::PrivacyUtil::microphonePermissionCheck());
  // Written back because the answer may differ from what the click produced, for instance when the
  // microphone has to stay off.
  microphoneButton->setState(c.state);
  if (c.forcedOffHover) setButtonImage(microphoneButton, QStringLiteral("静音-开启-hover"));
  // Comes after the forced picture, so if both flags were set the picture of the final state would
  // remain.
  if (c.hoverImageOfState) setButtonImage(microphoneButton, stateImageName("静音-关闭", "静音-开启", c.state, true));
  if (c.report) report(kTagMicrophone);
}

// Follows the microphone's path, with isExistCamera in place of a device count and the camera's
// own permission check.
void MeetingSharingViewController::cameraButtonClicked() {
  hideManageView();
  const meetingpresenters::SharingDeviceClick c = meetingpresenters::sharingDeviceClick(
      cameraButton->state(), isExistCamera, isExistCamera && orb::PrivacyUtil::cameraPermissionCheck());
  cameraButton->setState(c.state);
  if (c.forcedOffHover) setButtonImage(cameraButton, QStringLiteral("摄像头-关闭-hover"));
  if (c.hoverImageOfState) setButtonImage(cameraButton, stateImageName("摄像头-开启", "摄像头-关闭", c.state, true));
  if (c.report) report(kTagCamera);
}

// There is no device or permission test for the speaker: the toggled state stands, gets its hover
// picture and is reported on each click.
void MeetingSharingViewController::speakerButtonClicked() {
  hideManageView();
  setButtonImage(speakerButton, stateImageName("扬声器-开启", "扬声器-关闭", speakerButton->state(), true));
  report(kTagSpeaker);
}

// ---------------------------------------------------------------- the device menus

MeetingTabbarButton* MeetingSharingViewController::arrowOfType(int32_t type) const {
  // The numbers 0, 1 and 2 are the menu types passed to openDeviceMenu, so the order microphone,
  // speaker, camera must stay the same in both.
  switch (type) {
    case 0:
      return microphoneArrowButton;
    case 1:
      return speakerArrowButton;
    case 2:
      return cameraArrowButton;
    default:
      return nullptr;
  }
}

// The menu is shared, so being open is judged by whether its view is placed in a parent and not by
// a flag kept here.
bool MeetingSharingViewController::isDeviceMenuOpen() const {
  return menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview();
}

// Leaves the arrow pictures alone, because callers want different ones: openDeviceMenu sets the
// hover picture, the others set the normal one.
void MeetingSharingViewController::closeDeviceMenu() {
  if (menuExtendViewController != nullptr) menuExtendViewController->closeMenuExtendView();
  updatePointerMask();
}

void MeetingSharingViewController::setArrowImages(const QString& microphone, const QString& speaker,
                                                  const QString& camera) {
  setButtonImage(microphoneArrowButton, microphone);
  setButtonImage(speakerArrowButton, speaker);
  setButtonImage(cameraArrowButton, camera);
}

void MeetingSharingViewController::microphoneArrowButtonClicked() { openDeviceMenu(0); }
void MeetingSharingViewController::speakerArrowButtonClicked() { openDeviceMenu(1); }
void MeetingSharingViewController::cameraArrowButtonClicked() { openDeviceMenu(2); }

// Drives a click on an arrow: hide the pop-up, let the presenter decide whether to close the open
// menu, open one or do both, then fill the menu now and place it on a later turn.
void MeetingSharingViewController::openDeviceMenu(int32_t type) {
  takeSharedPanels();
  hideManageView();
  setButtonImage(meetingMemberButton, QStringLiteral("会议管理-normal"));
  MenuExtendViewController* menu = menuExtendViewController;
  if (menu == nullptr) return;
  // Read once before anything is closed. A closed menu is given as type -1, which matches none of
  // the types 0 to 2, so a type left from an earlier opening has no effect.
  const bool open = isDeviceMenuOpen();
  const meetingpresenters::SharingArrowClick click =
      meetingpresenters::sharingArrowClick(type, open, open ? menu->menuType() : -1);
  if (click.closeOpenMenu) {
    closeDeviceMenu();
    // Set after the menu is closed. If a menu is to open as well, placeDeviceMenu later replaces
    // this picture with the upward arrow.
    setButtonImage(arrowOfType(type), QStringLiteral("三角箭头-下-hover"));
  }
  if (!click.openMenu) return;
  // The menu is set up for its type before it is placed, since placeDeviceMenu reads its height to
  // work out the frame.
  menu->initMenuExtendViewWithMenuExtendType(type);
  // Placed on the next turn of the main queue (nothing when the toolbar
  // is gone by then).
  QPointer<MeetingSharingViewController> weak(this);
  QMetaObject::invokeMethod(
      this,
      [weak, type] {
        if (weak == nullptr) return;
        weak->placeDeviceMenu(type);
      },
      Qt::QueuedConnection);
}

void MeetingSharingViewController::placeDeviceMenu(int32_t type) {
  MenuExtendViewController* menu = menuExtendViewController;
  if (menu == nullptr) return;
  // The menu goes into this view before it is moved, because the frame is in this view's
  // coordinates and move works relative to the parent.
  menu->addToView(this);
  const double screenHeight = height();
  // The presenter gets applyShown_ along with the bar's x, as showing the apply area changes the
  // bar's layout and with it where the arrows are.
  const meetingpresenters::SharingMenuFrame frame = meetingpresenters::sharingMenuFrame(
      type, applyShown_, tabbarView->x(), tabbarView->height(), screenHeight, menu->height());
  menu->move(static_cast<int>(frame.x), static_cast<int>(frame.y));
  const QString open = QStringLiteral("三角箭头-hover");
  const QString closed = QStringLiteral("三角箭头-下-normal");
  // One arrow points up while its menu is open and the other two go back to normal: type 1 gives
  // closed, open, closed.
  setArrowImages(type == 0 ? open : closed, type == 1 ? open : closed, type == 2 ? open : closed);
  updatePointerMask();
}

// Resets the pictures and nothing else; an open menu stays open.
void MeetingSharingViewController::revertAllSettingHoverButton() {
  logCall("revertAllSettingHoverButton");
  const QString closed = QStringLiteral("三角箭头-下-normal");
  setArrowImages(closed, closed, closed);
}

// ---------------------------------------------------------------- participants and the pop-up

void MeetingSharingViewController::hideManageView() {
  // Nearly every action calls this first, so the early return saves working out the pointer mask
  // when nothing changes.
  if (meetingManageView->isHidden()) return;
  meetingManageView->hide();
  updatePointerMask();
}

// Toggles the pop-up. An open device menu is closed first so that the two are not shown together.
void MeetingSharingViewController::meetingMemberButtonClicked() {
  if (isDeviceMenuOpen()) {
    const QString closed = QStringLiteral("三角箭头-下-normal");
    setArrowImages(closed, closed, closed);
    closeDeviceMenu();
  }
  // Toggled before the layout, which is then done for opening and closing alike.
  meetingManageView->setVisible(meetingManageView->isHidden());
  // The leading is relative to the bar: with the participant area at 310 it is 310 - 17 = 293, and
  // layoutBar adds the bar's own x.
  meetingManageViewLeadingConstraint.constant = meetingMemberButtonView->x() - msl::kSharingPopupOffset;
  const meetingpresenters::SharingManagePopup popup = meetingpresenters::sharingManagePopup(isManager);
  meetingMangerViewHeightConstraint.constant = popup.height;
  // The row's visibility and the height must be settled before layoutBar, which skips hidden rows
  // and gives the pop-up its height.
  applyManagerButton->setVisible(popup.applyManagerShown);
  layoutBar();
  // Brought to the front so that sibling views created after it, such as the collapsed video list,
  // do not cover it.
  if (!meetingManageView->isHidden()) meetingManageView->raise();
  updatePointerMask();
}

void MeetingSharingViewController::meetingMemberListButtonClicked() {
  setButtonImage(meetingMemberButton, QStringLiteral("会议管理-normal"));
  // The pop-up is closed before the report, so whatever the meeting window opens in answer does
  // not find it still up.
  hideManageView();
  report(kTagMeetingMember);
}

void MeetingSharingViewController::applyManagerButtonClicked() {
  hideManageView();
  report(kTagApplyManager);
}

void MeetingSharingViewController::qualityMonitorButtonClicked() {
  hideManageView();
  report(kTagQualityMonitor);
}

void MeetingSharingViewController::inviteButtonClicked() {
  hideManageView();
  report(kTagInvite);
}

void MeetingSharingViewController::showVideoMeetingTabBarWithManager(bool manager, int64_t memberCount) {
  logCall("showVideoMeetingTabBarWithManager",
          QStringLiteral("%1 %2").arg(msl::sharingFlag(manager), QString::number(memberCount)));
  // Stored for the pop-up's rows and for the areas of the bar. The areas are not worked out again
  // here; showVideoTabbarByRecordAndDataMeetingRight does that from this flag.
  isManager = manager;
  // With three members a manager reads "与会方管理(3)" and others read "与会方(3)".
  const QString text =
      manager ? QStringLiteral("与会方管理(%1)").arg(memberCount) : QStringLiteral("与会方(%1)").arg(memberCount);
  meetingMemberButtonLabel->setText(text);
  meetingMemberButton->setAccessibleName(text);
  setButtonImage(meetingMemberButton, QStringLiteral("会议管理-normal"));
  // An open pop-up would keep the rows of the former role, since they are chosen when the
  // participant button is clicked.
  hideManageView();
}

// ---------------------------------------------------------------- areas by rights, apply to speak

void MeetingSharingViewController::showVideoTabbarByRecordAndDataMeetingRight() {
  logCall("showVideoTabbarByRecordAndDataMeetingRight");
  // The areas follow from the manager role and two rights read from OrbModel at this moment, so
  // this has to be called again after any of them changes.
  const meetingpresenters::SharingBarAreas areas = meetingpresenters::sharingBarAreas(
      isManager, orb::OrbModel::getisEnableVideo(), orb::OrbModel::getUserDCSEnable());
  recordButtonView->setVisible(areas.recordShown);
  // The share button's leading travels with the visibility of the recording area, so the gap opens
  // and closes with it.
  shareButtonViewLeadingConstraint.constant = areas.shareLeading;
  dataMeetingView->setVisible(areas.dataShown);
  // meetingSharingViewShowApplySpeakerView writes this same constraint, so the later of the two
  // calls decides the centre.
  meetingMemberCenterXConstraint.constant = areas.memberCenterX;
  layoutBar();
  updatePointerMask();
}

// Shows or hides the apply area and resizes the bar for it. The layout depends on whether the
// collaboration and recording areas are hidden, so showVideoTabbarByRecordAndDataMeetingRight
// should have run first.
void MeetingSharingViewController::meetingSharingViewShowApplySpeakerView(bool show, bool isSpeaker) {
  logCall("meetingSharingViewShowApplySpeakerView",
          QStringLiteral("%1 %2").arg(msl::sharingFlag(show), msl::sharingFlag(isSpeaker)));
  // Remembered for placeDeviceMenu, which needs it to position a menu.
  applyShown_ = show;
  const meetingpresenters::SharingApplyLayout layout =
      meetingpresenters::sharingApplyLayout(show, !dataMeetingView->isHidden(), !recordButtonView->isHidden());
  tabbarWidthConstraint.constant = layout.tabbarWidth;
  meetingTitleViewWidthConstraint.constant = layout.titleWidth;
  meetingMemberCenterXConstraint.constant = layout.memberCenterX;
  if (show) {
    applySpeakerLabel->setText(QStringLiteral("申请发言"));
    applySpeakerButton->setAccessibleName(applySpeakerLabel->text());
    applySpeakerView->show();
    // Someone who is already the speaker has nothing to apply for, so the button is shown but
    // disabled with the matching picture.
    applySpeakerButton->setEnabled(!isSpeaker);
    setButtonImage(applySpeakerButton,
                   isSpeaker ? QStringLiteral("申请发言-disable") : QStringLiteral("申请发言-normal"));
  } else {
    applySpeakerView->hide();
  }
  // The whole toolbar is laid out and not just the bar's contents, because the widths of the bar
  // and title strip have changed and both must be centred again.
  layoutToolbar();
}

bool MeetingSharingViewController::isApplySpeakerShown() const { return !applySpeakerView->isHidden(); }

void MeetingSharingViewController::applySpeakerButtonClicked() {
  // The look is set before the report, so an answer the delegate gives during the call, such as
  // putting the button back to normal, is not overwritten afterwards.
  meetingSharingViewSetApplyButtonStateIsApplyingLook();
  report(kTagApplySpeaker);
}

void MeetingSharingViewController::meetingSharingViewSetApplyButtonStateIsApplying() {
  logCall("meetingSharingViewSetApplyButtonStateIsApplying");
  meetingSharingViewSetApplyButtonStateIsApplyingLook();
}

// Shared by the user's click and the meeting window's push, so both lead to the same look; only
// the push writes a log line. The disabled button cannot be clicked again while the request is
// pending.
void MeetingSharingViewController::meetingSharingViewSetApplyButtonStateIsApplyingLook() {
  applySpeakerButton->setEnabled(false);
  setButtonImage(applySpeakerButton, QStringLiteral("申请发言-disable"));
  applySpeakerLabel->setText(QStringLiteral("申请中..."));
  applySpeakerButton->setAccessibleName(applySpeakerLabel->text());
}

void MeetingSharingViewController::meetingSharingViewShowApplyButtonStateIsNormal(bool normal) {
  logCall("meetingSharingViewShowApplyButtonStateIsNormal", msl::sharingFlag(normal));
  // False changes nothing: the button keeps its present look, and the applying look is set by its
  // own method.
  if (!normal) return;
  applySpeakerButton->setEnabled(true);
  setButtonImage(applySpeakerButton, QStringLiteral("申请发言-normal"));
  applySpeakerLabel->setText(QStringLiteral("申请发言"));
  applySpeakerButton->setAccessibleName(applySpeakerLabel->text());
}

// ---------------------------------------------------------------- recording and data collaboration

void MeetingSharingViewController::refreshRecordButtonStateWithIsRecording(bool recording) {
  logCall("refreshRecordButtonStateWithIsRecording", msl::sharingFlag(recording));
  recordButton->setState(recording ? meetingpresenters::kSharingStateOn : meetingpresenters::kSharingStateOff);
  setButtonImage(recordButton, recording ? QStringLiteral("工具栏结束录像") : QStringLiteral("工具栏开始录像"));
  recordButtonLabel->setText(recording ? QStringLiteral("结束录像") : QStringLiteral("云端录像"));
  msl::sharingLabelColour(recordButtonLabel, recording ? msl::kSharingRed : msl::kSharingGrey);
  recordButton->setAccessibleName(recordButtonLabel->text());
}

bool MeetingSharingViewController::isRecording() const {
  return recordButton->state() == meetingpresenters::kSharingStateOn;
}

void MeetingSharingViewController::showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting) {
  logCall("showVideoMeetingTabBarWithIsInDataMeeting", msl::sharingFlag(inDataMeeting));
  // The state written here is what isInDataMeeting returns and what dataMeetingButtonClicked reads
  // for its hover picture.
  dataMeetingButton->setState(inDataMeeting ? meetingpresenters::kSharingStateOn : meetingpresenters::kSharingStateOff);
  setButtonImage(dataMeetingButton,
                 inDataMeeting ? QStringLiteral("停止协作-normal") : QStringLiteral("数据协作-normal"));
  dataMeetingLabel->setText(inDataMeeting ? QStringLiteral("停止协作") : QStringLiteral("数据协作"));
  msl::sharingLabelColour(dataMeetingLabel, inDataMeeting ? msl::kSharingRed : msl::kSharingGrey);
  dataMeetingButton->setAccessibleName(dataMeetingLabel->text());
}

bool MeetingSharingViewController::isInDataMeeting() const {
  return dataMeetingButton->state() == meetingpresenters::kSharingStateOn;
}

void MeetingSharingViewController::recordButtonClicked() {
  // The state changes only when the meeting window pushes it.
  recordButton->takeBack();
  // Read after takeBack, so the hover picture follows the state last pushed and not the toggle
  // made by the click.
  setButtonImage(recordButton, recordButton->state() == meetingpresenters::kSharingStateOff
                                   ? QStringLiteral("工具栏开始录像-hover")
                                   : QStringLiteral("工具栏结束录像-hover"));
  report(kTagRecord);
}

void MeetingSharingViewController::dataMeetingButtonClicked() {
  // Undoes the toggle of the click. The button changes state when
  // showVideoMeetingTabBarWithIsInDataMeeting is called, so a request that leads nowhere leaves it
  // correct.
  dataMeetingButton->takeBack();
  setButtonImage(dataMeetingButton, stateImageName("停止协作", "数据协作", dataMeetingButton->state(), true));
  report(kTagDataMeeting);
}

// ---------------------------------------------------------------- the title

void MeetingSharingViewController::setTitleText(const QString& text) {
  meetingTitleLabel->setText(text);
  meetingTitleLabel->setAccessibleName(text);
}

// Brings up the toolbar with the meeting's name and elapsed time and starts the title's timer. It
// may be called repeatedly: the name, time and width are replaced, and a running timer is kept.
void MeetingSharingViewController::showMeetingName(const QString& name, int64_t timeCount) {
  logCall("showMeetingName", QStringLiteral("%1 %2").arg(name, QString::number(timeCount)));
  takeSharedPanels();
  showTabBar();
  meetingName_ = name;
  meetingTimeCount = static_cast<int32_t>(timeCount);
  const QString time = QString::fromStdString(orb::TimeUtil::getTimeStringWithDurationSeconds(meetingTimeCount));
  const QString text = QStringLiteral("%1  %2").arg(time, name);
  QFont font = meetingTitleLabel->font();
  font.setPixelSize(msl::kSharingTitleFontSize);
  // The box is far wider than a title needs, so the text is measured on one line at its full
  // width; layoutToolbar applies the cap.
  const QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 18), Qt::AlignLeft | Qt::TextSingleLine, text);
  // Has to be set before layoutToolbar, which takes the label's width from it.
  meetingTitleLabelWidthConstraint.constant = box.width();
  setTitleText(text);
  layoutToolbar();
  // hideSharingView stops this timer, so the next share finds it inactive and starts it again.
  if (!meetingContinueTimer_->isActive()) {
    meetingContinueTimer_->startRepeating(kTitleTickMs, this, [this] { updateTime(); });
  }
}

void MeetingSharingViewController::changeMeetingName(const QString& name) {
  logCall("changeMeetingName", name);
  // The name is just stored; the title shown and its measured width are left as they are here.
  meetingName_ = name;
}

bool MeetingSharingViewController::isTitleTimerRunning() const { return meetingContinueTimer_->isActive(); }

// ---------------------------------------------------------------- stop sharing, end meeting, focus

void MeetingSharingViewController::shareButtonClicked() { stopSharingAction(); }

// Ends the share from this side: leave focus mode, take the toolbar down, hand the device states
// over and report last, when the meeting window is already back on the screen.
void MeetingSharingViewController::stopSharingAction() {
  logCall("stopSharingAction");
  orb::OrbModel::setIsInFocusMode(false);
  hideManageView();
  showVideoListView->hide();
  hideSharingView();
  // The user may have changed the devices during the share, so the meeting window's own toolbar is
  // given the states of the three buttons here.
  if (delegate_ != nullptr && delegate_->meetingTabbarViewController != nullptr) {
    delegate_->meetingTabbarViewController->changeTabbarStateWithMicrophoneState(
        microphoneButton->state(), speakerButton->state(), cameraButton->state());
  }
  report(kTagStopShare);
}

// Stops what runs for the toolbar, takes it out of its panel and brings the meeting window back.
// It sends no report, so a caller that means to stop the share has to do that itself.
void MeetingSharingViewController::hideSharingView() {
  if (isDeviceMenuOpen()) {
    const QString closed = QStringLiteral("三角箭头-下-normal");
    setArrowImages(closed, closed, closed);
    closeDeviceMenu();
  }
  // The timer and its flag are reset as a pair; a flag left true would claim a timer that no
  // longer runs.
  sharingTabbarTimerObject_->stop();
  sharingTabbarTimer_ = false;
  meetingContinueTimer_->stop();
  showSpeakerViewTimerObject_->stop();
  showSpeakerViewTimer_ = false;
  stopTracking();
  bool hadKeyboard = false;
  // A view that stands in no panel is its own window; then there is nothing to hide or leave.
  if (QWidget* panel = window(); panel != this) {
    // Read before hiding, because a hidden window is no longer the active one.
    hadKeyboard = panel->isActiveWindow();
    panel->hide();
    // The toolbar outlives its panel (every share makes a new one).
    removeFromSuperview();
  }
  if (delegate_ == nullptr) return;
  // The meeting window comes back at its standard size where it stood (with
  // the keyboard the toolbar had).
  if (QWidget* meetingWindow = delegate_->window(); meetingWindow != delegate_) {
    // Skipped when the delegate is itself a top-level widget, since the window meant here is one
    // that contains it.
    meetingWindow->resize(kMeetingWindowWidth, kMeetingWindowHeight);
    meetingWindow->show();
    meetingWindow->raise();
    if (hadKeyboard) meetingWindow->activateWindow();
  }
}

void MeetingSharingViewController::showConfirmEndMeetingView() {
  logCall("showConfirmEndMeetingView");
  // Showing the question also moves the keyboard to its confirm button, by the focusWhileShown set
  // up in buildView.
  confirmEndMeetingView->show();
  confirmEndMeetingView->raise();
  // The question lies away from the bar, so the mask has to be renewed for its buttons to take
  // clicks.
  updatePointerMask();
}

void MeetingSharingViewController::confirmEndMeetingButtonClicked() {
  // Set before the end action runs, so that the delegate already has the flag while it ends the
  // meeting.
  if (delegate_ != nullptr) delegate_->setIsNeedTerminateApp(true);
  confirmEndMeetingView->hide();
  updatePointerMask();
  if (delegate_ != nullptr) delegate_->meetingSharingViewControllerEndMeetingAction();
}

// The confirmation has first claim on Return and Escape, then the pop-up on Escape. With both
// open, the first Escape cancels the question and the second closes the pop-up.
void MeetingSharingViewController::keyPressEvent(QKeyEvent* event) {
  if (!confirmEndMeetingView->isHidden()) {
    if (keyboardaccess::isReturnKey(event)) {
      confirmEndMeetingButtonClicked();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      cancelButtonClicked();
      return;
    }
  }
  if (event->key() == Qt::Key_Escape && !meetingManageView->isHidden()) {
    meetingManageView->hide();
    updatePointerMask();
    return;
  }
  // Keys that neither of the two takes go to the base class, including Escape when both are
  // hidden.
  MeetingPanel::keyPressEvent(event);
}

void MeetingSharingViewController::cancelButtonClicked() {
  // Clears the flag that confirming would set, so an abandoned question does not leave the
  // application marked to terminate.
  if (delegate_ != nullptr) delegate_->setIsNeedTerminateApp(false);
  confirmEndMeetingView->hide();
  updatePointerMask();
}

// A visible toolbar switches focus mode off. A hidden one switches it on only if the meeting is in
// fact sharing.
void MeetingSharingViewController::setSharingViewIsVisible(bool visible) {
  logCall("setSharingViewIsVisible", msl::sharingFlag(visible));
  if (visible) {
    orb::OrbModel::setIsInFocusMode(false);
    return;
  }
  // Stays false without a delegate or a meeting model, so focus mode is not entered when there is
  // no meeting to ask.
  bool sharing = false;
  if (delegate_ != nullptr && delegate_->meetingModel() != nullptr) {
    sharing = delegate_->meetingModel()->meetingDetailData()->isSharing();
  }
  orb::OrbModel::setIsInFocusMode(sharing);
}

void MeetingSharingViewController::getIsNeedKeepCameraInSharingView() {
  logCall("getIsNeedKeepCameraInSharingView");
  // The camera's picture is drawn by the video tiles from the frame rings:
  // there is no preview layer to keep alive here.
}

}  // namespace orbui
