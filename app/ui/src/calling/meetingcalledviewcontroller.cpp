// The incoming-call card's content: the name and its one- or two-line
// layout, the ring, accepting, rejecting and closing.
#include "calling/meetingcalledviewcontroller.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include "base/keyboardaccess.h"
#include "base/ndaudioutil.h"
#include "base/textlabel.h"
#include "calling/meetingcalledwindowcontroller.h"
#include "calling/outgoingcall.h"
#include "contacts/selectcontactviewcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingcalledmodel.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace meetingcalled_local {

constexpr int kNameLeft = 14;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 36;
constexpr int kButtonBottom = 22;
constexpr int kTitleTop = 10;
constexpr int kTitleHeight = 20;
// The measuring box of the name.
constexpr double kMeasureWidth = 9999.0;
constexpr double kMeasureHeight = 21.0;

// The measuring and the label both take their font here; with two different fonts the measured
// width would no longer tell whether the name fits on one line.
QFont calledNameFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(MeetingCalledViewController::kNameFontPixels);
  return font;
}

}  // namespace meetingcalled_local

MeetingCalledViewController::MeetingCalledViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingCalledViewController"));
}

MeetingCalledViewController::~MeetingCalledViewController() = default;

void MeetingCalledViewController::log(const char* text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

// ---- measuring and placing

MeetingCalledViewController::NameLayout MeetingCalledViewController::nameLayoutForWidth(double width) {
  // The test is strict: a name exactly kOneLineMaxWidth wide still gets the one-line layout below.
  if (width > kOneLineMaxWidth) return NameLayout{20, 43};
  return NameLayout{32, 30};
}

double MeetingCalledViewController::measureNameWidth(const QString& name) {
  using namespace meetingcalled_local;
  if (name.isEmpty()) return 0.0;
  const QFontMetricsF metrics(calledNameFont());
  // One line of the name as laid out from its origin (no wrapping: the box
  // is far wider than any name).
  return metrics.boundingRect(QRectF(0, 0, kMeasureWidth, kMeasureHeight), Qt::AlignLeft | Qt::AlignTop, name).width();
}

// The horizontal place comes from the whole screen, the vertical one from the area that panels
// leave free. With a 1920x1080 screen and 1040 available rows from 0, the card's lower edge is at
// 1040 - kBottomMargin and its left edge at 1920 - kRightOffset. The offset therefore reaches to
// the card's left edge and has to include its width.
QRect MeetingCalledViewController::cardFrameFor(const QRect& screenFrame, const QRect& availableFrame) {
  const int x = screenFrame.x() + screenFrame.width() - kRightOffset;
  const int bottom = availableFrame.y() + availableFrame.height() - kBottomMargin;
  return QRect(x, bottom - kHeight, kWidth, kHeight);
}

// ---- views

void MeetingCalledViewController::loadView() {
  using namespace meetingcalled_local;
  // On a visible widget this delivers a resize event at once, before any label exists; layoutViews
  // returns early for that case.
  resize(kWidth, kHeight);
  // The rounded white card on the clear window.
  setAttribute(Qt::WA_StyledBackground, true);
  // The selector matches the object name set in the constructor, which keeps the white box off the
  // child widgets. Changing that name without this string would lose the background.
  setStyleSheet(QStringLiteral("#MeetingCalledViewController { background-color: white; border-radius: 4px; }"));

  meetingTitleLabel = named(makeTextLabel(QStringLiteral("会议邀请"), this), "meetingTitleLabel");
  meetingTitleLabel->setAlignment(Qt::AlignCenter);
  {
    QPalette palette = meetingTitleLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(153, 153, 153));
    meetingTitleLabel->setPalette(palette);
  }

  meetingNameLabel = named(makeTextLabel(this), "meetingNameLabel");
  // The taller layout for wide names depends on wrapping; without it a long name would stay on one
  // line and be cut off.
  meetingNameLabel->setWordWrap(true);
  meetingNameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  meetingNameLabel->setFont(calledNameFont());
  {
    QPalette palette = meetingNameLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    meetingNameLabel->setPalette(palette);
  }

  rejectButton = named(new QPushButton(QStringLiteral("拒绝"), this), "rejectButton");
  rejectButton->setCursor(Qt::PointingHandCursor);
  rejectButton->setFocusPolicy(Qt::TabFocus);  // a click leaves the keyboard where it is
  rejectButton->setStyleSheet(
      QStringLiteral("QPushButton { color: white; background-color: rgb(214, 48, 48); border: none; border-radius: 4px;"
                     " font-size: 14px; }"
                     "QPushButton:hover { background-color: rgb(235, 70, 70); }"));
  connect(rejectButton, &QPushButton::clicked, this, [this] { rejectButtonClicked(); });

  acceptButton = named(new QPushButton(QStringLiteral("接受"), this), "acceptButton");
  acceptButton->setCursor(Qt::PointingHandCursor);
  acceptButton->setFocusPolicy(Qt::TabFocus);  // a click leaves the keyboard where it is
  acceptButton->setStyleSheet(
      QStringLiteral("QPushButton { color: white; background-color: rgb(38, 166, 91); border: none; border-radius: 4px;"
                     " font-size: 14px; }"
                     "QPushButton:hover { background-color: rgb(52, 190, 110); }"));
  connect(acceptButton, &QPushButton::clicked, this, [this] { acceptButtonClicked(); });

  // Accept is listed first although reject is made first and sits to its left. layoutViews can run
  // only from here on, as it places both buttons.
  keyboardaccess::chainTabOrder({acceptButton, rejectButton});
  layoutViews();
}

void MeetingCalledViewController::keyPressEvent(QKeyEvent* event) {
  // Only a bare Escape rejects the call; with a modifier held it goes on to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    rejectButtonClicked();
    return;
  }
  // Return is used up only if a focused button was pressed; otherwise the base class gets the
  // event.
  if (keyboardaccess::isReturnKey(event) && keyboardaccess::pressFocusedButton(window()->windowHandle())) return;
  OrbMacViewController::keyPressEvent(event);
}

void MeetingCalledViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }

void MeetingCalledViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutViews();
}

void MeetingCalledViewController::layoutViews() {
  using namespace meetingcalled_local;
  // The name label stands for the whole view: while it is null, loadView has not made the widgets
  // used below.
  if (meetingNameLabel == nullptr) return;
  const int w = width();
  const int h = height();
  meetingTitleLabel->setGeometry(kNameLeft, kTitleTop, w - 2 * kNameLeft, kTitleHeight);
  meetingNameLabel->setGeometry(kNameLeft, meetingNameLabelTopConstraint, w - 2 * kNameLeft,
                                meetingNameLabelHeightConstraint);
  // The spare width is shared as three equal gaps. For w = 300 the gap is (300 - 240) / 3 = 20:
  // reject spans 20 to 140, accept 160 to 280, and 20 remain on the right.
  const int gap = (w - 2 * kButtonWidth) / 3;
  const int y = h - kButtonBottom - kButtonHeight;
  rejectButton->setGeometry(gap, y, kButtonWidth, kButtonHeight);
  acceptButton->setGeometry(2 * gap + kButtonWidth, y, kButtonWidth, kButtonHeight);
}

// ---- an invitation

void MeetingCalledViewController::initMeetingCalledViewWithName(const QString& name) {
  log("initMeetingCalledViewWithName");
  // The view must be built before the focus call below and before the queued block, as both use
  // its widgets without a null check.
  loadViewIfNeeded();
  // Each invitation gets a fresh model, so accepting or rejecting does not act through the
  // previous one's.
  meetingCalledModel = std::make_shared<orb::MeetingCalledModel>();
  meetingCalledWindowController = OrbMacWindowController::shareInstance<MeetingCalledWindowController>();
  const double width = measureNameWidth(name);

  // The label's layout and text after the window is up.
  QPointer<MeetingCalledViewController> weak(this);
  // The number marks the queued block as belonging to this call. If this is invitation 1 and the
  // card is closed before the block runs, the counter is 2 and the block leaves the label alone.
  const uint64_t invitation = ++invitation_;
  // The block holds a QPointer, not a bare this, because the page may be destroyed while the block
  // waits in the queue.
  mtc::platform::MainQueue::async([weak, width, name, invitation] {
    // Only for the invitation still shown (a close or a newer one may have
    // come first).
    if (!weak || weak->invitation_ != invitation) return;
    const NameLayout layout = nameLayoutForWidth(width);
    weak->meetingNameLabelTopConstraint = layout.top;
    weak->meetingNameLabelHeightConstraint = layout.height;
    // layoutViews reads the two constraint fields, so they are set first; later resizes then keep
    // the same layout.
    weak->layoutViews();
    weak->meetingNameLabel->setText(name);
  });

  MeetingCalledWindowController* window = meetingCalledWindowController;
  // Stands in for the screen's geometry when Qt reports no primary screen, so the card still gets
  // a defined place.
  QRect screenFrame(0, 0, 1920, 1080);
  QRect available = screenFrame;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    screenFrame = screen->geometry();
    available = screen->availableGeometry();
  }
  window->setGeometry(cardFrameFor(screenFrame, available));
  window->show();
  window->raise();
  window->activateWindow();
  // With the focus on accept, Return can accept the call without the mouse. It follows
  // activateWindow because key events go to the active window.
  acceptButton->setFocus(Qt::ActiveWindowFocusReason);

  // The setting governs only the start of the ring; closeMeetingCalledView asks for the stop in
  // either case.
  if (orb::ConfigFileController::isMeetingSoundSupport()) {
    OrbViewController::shareInstance<NDAudioUtil>()->playSound(QStringLiteral("Outgoingring"), QStringLiteral("wav"),
                                                               true);
  }
  // An open contact picker stops blocking, so that the card can be used.
  if (auto* picker = OrbViewController::registeredInstance<SelectContactViewController>();
      picker != nullptr && picker->isWindowShowing()) {
    // Paired with resumeModalAfterIncomingCall in closeMeetingCalledView; a card taken down by
    // another route would leave the picker suspended.
    picker->suspendModalForIncomingCall();
  }
}

void MeetingCalledViewController::acceptButtonClicked() {
  // Accepting neither hides the card nor stops the ring in this method; closeMeetingCalledView
  // does both. The lookups use registeredInstance, which may give null, so a screen that was never
  // opened is not created just to be closed.
  log("MeetingCalledViewController acceptButtonClicked");
  // 1.-2. The screens that were in the way.
  if (auto* create = OrbViewController::registeredInstance<CreateMeetingViewController>()) {
    create->removeFromSuperview();
  }
  if (auto* picker = OrbViewController::registeredInstance<SelectContactViewController>()) {
    picker->closeViewController();
  }
  if (auto* master = OrbViewController::registeredInstance<MasterViewController>())
    master->closeNDAlertViewController();
  // 3.-4. The media as the settings and the permissions allow.
  const OutgoingCallMedia media = outgoingCallSettings();
  // The same media value starts the devices here and is passed to the join below, so both follow
  // one reading of the settings: camera on and microphone off gives 1 and 0.
  startOutgoingCallMedia(media);
  // 5. Accept.
  if (!meetingCalledModel) meetingCalledModel = std::make_shared<orb::MeetingCalledModel>();
  meetingCalledModel->acceptMeeting();
  // 6. The join, with the settings as stored.
  OrbViewController::shareInstance<MeetingViewController>()->joinMeetingWithCameraState(media.camera ? 1 : 0,
                                                                                        media.microphone ? 1 : 0);
}

void MeetingCalledViewController::rejectButtonClicked() {
  log("MeetingCalledViewController rejectButtonClicked");
  // The model is null until the first invitation, so a click or Escape before that gets one made
  // here.
  if (!meetingCalledModel) meetingCalledModel = std::make_shared<orb::MeetingCalledModel>();
  meetingCalledModel->rejectConf();
}

void MeetingCalledViewController::closeMeetingCalledView() {
  log("MeetingCalledViewController closeMeetingCalledView");
  // Outdates any label update still queued; otherwise it could write the name back after the text
  // is cleared below.
  ++invitation_;
  OrbViewController::shareInstance<NDAudioUtil>()->stopPlaySound();
  // The picker blocks again before the card goes.
  if (auto* picker = OrbViewController::registeredInstance<SelectContactViewController>();
      picker != nullptr && picker->isWindowShowing()) {
    picker->resumeModalAfterIncomingCall();
  }
  // The card is reused, and the next name arrives only through the queue; without this the old
  // name could show first. The label is null if the view was never loaded.
  if (meetingNameLabel != nullptr) meetingNameLabel->setText(QString());
  // The window is hidden, not deleted, so the next invitation shows the same instance; if none was
  // ever made, nothing happens.
  if (auto* window = OrbMacWindowController::registeredInstance<MeetingCalledWindowController>()) window->hide();
}

}  // namespace orbui
