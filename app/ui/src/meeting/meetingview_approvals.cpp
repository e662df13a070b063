// Requests and approvals: the chair's approval panels of requests to speak,
// for the chair and to cooperate (listed, answered, rejected, timed out), and
// this terminal's own requests' controls and answers.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <chrono>

#include "meeting/meetinglog.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingview_sharingstate.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpresenters/approvalpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

namespace meetingview_approvals_local {

QString approvalMemberName(const orb::MeetingMemberData& member) {
  // A member without a name is listed by the e164 text, so the chair does not face a blank row.
  // approvalUserName does the same for the users of the data meeting.
  const std::string name = member.nameText().empty() ? member.e164Text() : member.nameText();
  return QString::fromStdString(name);
}

QString approvalUserName(const orb::DcsUserInfoData& user) {
  return QString::fromStdString(user.nameText().empty() ? user.e164Text() : user.nameText());
}

meetingpresenters::ApprovalRect approvalRectOf(const QRect& r) {
  return meetingpresenters::ApprovalRect{r.x(), r.y(), r.width(), r.height()};
}

int64_t approvalNowMs() { return orb::Clock::instance().nowMs(); }

}  // namespace meetingview_approvals_local

using meetingview_approvals_local::approvalMemberName;
using meetingview_approvals_local::approvalNowMs;
using meetingview_approvals_local::approvalUserName;

void MeetingViewController::applySpeakerResultMessage(bool accepted) {
  showAlertView(accepted ? QStringLiteral("发言申请成功") : QStringLiteral("管理方拒绝了您的发言申请"));
}

// ---------------------------------------------------------------- the rows

std::function<QStringList()> MeetingViewController::approvalRowSource(int32_t kind) {
  // The panel gets a function, not a finished list, so each call reads the model as it is then and
  // an answered request is gone from the next filling. If the view has been destroyed meanwhile,
  // the panel gets an empty list.
  QPointer<MeetingViewController> self(this);
  return [self, kind]() -> QStringList {
    QStringList names;
    if (self == nullptr) return names;
    const std::shared_ptr<orb::MeetingModel> model = self->meetingModel();
    // Cooperation requests come from the data meeting and have a different type, hence the branch
    // of their own. Any kind other than cooperation and chair reads the list of requests to speak.
    if (kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation)) {
      for (const orb::DcsUserInfoDataPtr& user : model->applyCooperationMemberArray()) {
        if (user) names << approvalUserName(*user);
      }
      return names;
    }
    const bool chair = kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
    // The rows keep the order of the model's list. The answers come back as an index into that
    // same list, so sorting the names here would let the chair approve the wrong member.
    for (const orb::MeetingMemberDataPtr& member :
         chair ? model->applyChairMemberArray() : model->applySpeakMemberArray()) {
      if (member) names << approvalMemberName(*member);
    }
    return names;
  };
}

// ---------------------------------------------------------------- arrivals

void MeetingViewController::restartApprovalTimer(int32_t kind) {
  // Knows two lists, chair and speak; a cooperation kind passed here would restart the timer for
  // speaking. The old timer is cancelled before the new request is noted, so the earlier deadline
  // cannot strike in between.
  const bool chair = kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
  meetingpresenters::ApprovalList& list = chair ? sharingArea().chair : sharingArea().speak;
  std::shared_ptr<orb::MainTimer>& timer = chair ? approveManagerTimer : approveSpeakerTimer;
  if (timer) timer->cancel();
  const int64_t now = approvalNowMs();
  list.requestArrived(now);
  // The deadline belongs to the list as a whole, not to one request. With now at 5000 and a
  // deadline of 65000 the timer runs 60000 ms; without a deadline the difference is 0 and the
  // timer is due at once.
  const int64_t delay = list.deadlineMs().value_or(now) - now;
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  timer = orb::MainTimer::once(std::chrono::milliseconds(delay), [alive, self, chair] {
    if (alive.expired() || self == nullptr) return;
    if (chair) {
      // The call ends in stopApprovalTimer, which resets the very timer that is firing. Nothing
      // may run in this callback after it, as the captured values may be gone by then.
      self->rejectAllApplyManager();
    } else {
      self->rejectAllApplySpeaker();
    }
  });
}

void MeetingViewController::stopApprovalTimer(int32_t kind) {
  const bool chair = kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
  (chair ? sharingArea().chair : sharingArea().speak).stopTimeout();
  std::shared_ptr<orb::MainTimer>& timer = chair ? approveManagerTimer : approveSpeakerTimer;
  if (timer) {
    timer->cancel();
    timer.reset();
  }
}

// Open: the panel stands in its window and the window is shown. A panel whose
// window the chair closed by its close button is shown anew, so a later
// request is not listed out of sight.
bool MeetingViewController::approvalPanelIsOpen(QWidget* panelView, int32_t kind) const {
  // The cast gives null for a null pointer and for a widget of another class, so either counts as
  // not open.
  auto* panel = qobject_cast<ApprovalPanelViewController*>(panelView);
  return panel != nullptr && panel->isViewInSuperview() && approvalPanelWindow(kind) != nullptr;
}

void MeetingViewController::receiveApplySpeakWithName(const QString& /*name*/, bool /*isAddMember*/) {
  // The name and the flag are not used: the rows are read from the model, which must have listed
  // the request before this is called. Without the panel nothing is shown and no time-out starts.
  if (approveSpeakerViewController == nullptr) return;
  if (approvalPanelIsOpen(approveSpeakerViewController, static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak))) {
    approveSpeakerViewController->initViewWithApplySpeakerArray(
        approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak)));
  } else {
    showApproveSpeakerView();
  }
  // This runs for the open panel and for the new one alike, so each arrival goes into the list's
  // deadline and those already waiting are timed together with it.
  restartApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak));
}

void MeetingViewController::receiveApplyChairWithName(const QString& /*name*/, bool /*isAddMember*/) {
  if (approveManagerViewController == nullptr) return;
  if (approvalPanelIsOpen(approveManagerViewController, static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair))) {
    approveManagerViewController->initViewWithApplyManagerArray(
        approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair)));
  } else {
    showApproveManagerView();
  }
  restartApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair));
}

void MeetingViewController::receiveApplyCooperationWithName(const QString& /*name*/, bool /*isAddMember*/) {
  // Here no time-out is started, unlike for speaking and the chair: a request to cooperate stays
  // listed until it is answered or refused with the rest.
  if (approveOperaterViewController == nullptr) return;
  if (approvalPanelIsOpen(approveOperaterViewController, static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation))) {
    approveOperaterViewController->initViewWithApplyOperaterArray(
        approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation)));
  } else {
    showApproveOperaterView();
  }
}

// ---------------------------------------------------------------- the panels' windows

void MeetingViewController::showApprovalPanel(QWidget* panelView, int32_t kind) {
  auto* panel = qobject_cast<ApprovalPanelViewController*>(panelView);
  if (panel == nullptr) return;
  // A reference to the stored pointer, not a copy, so the assignment below replaces the window
  // that approvalPanelWindow and the next showing will find for this kind.
  QPointer<MeetingExtendWindowController>& window = sharingArea().window(kind);
  // A new window for every showing; the one before goes.
  if (window != nullptr) {
    // A Qt widget deletes its children, so the panel has to be taken out before the old window
    // goes; otherwise it would be deleted along with it. A panel that already stands elsewhere is
    // left there.
    if (panel->window() == window.data()) panel->removeFromSuperview();
    window->hide();
    window->deleteLater();
  }
  window = new MeetingExtendWindowController();
  window->setObjectName(QStringLiteral("MeetingExtendWindowController"));
  window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The window has no parent, so its end is tied to this view by hand. Being a tool window on top,
  // it would otherwise outlive the meeting on the screen.
  connect(this, &QObject::destroyed, window.data(), &QObject::deleteLater);
  panel->addToView(window);
  panel->setGeometry(0, 0, meetingpresenters::kApprovalPanelWidth, meetingpresenters::kApprovalPanelHeight);

  QWidget* win = meetingWindow();
  // While the meeting window does not exist, the view's own geometry stands in for it. The
  // presenter gets both this frame and the sharing screen's and chooses the place from the full
  // screen and sharing states.
  const QRect windowFrame = win != nullptr ? win->geometry() : geometry();
  const meetingpresenters::ApprovalRect frame =
      meetingpresenters::approvalPanelFrame(meetingview_approvals_local::approvalRectOf(windowFrame),
                                            meetingview_approvals_local::approvalRectOf(sharingScreenFrame()),
                                            isFullScreen, meetingModel_->meetingDetailData()->isSharing());
  window->setGeometry(frame.x, frame.y, frame.width, frame.height);
  window->show();
  window->raise();
  window->activateWindow();
}

QWidget* MeetingViewController::approvalPanelWindow(int32_t kind) const {
  QPointer<MeetingExtendWindowController>& window = sharingArea().window(kind);
  // A window that was hidden or closed but not yet deleted counts as none. This is what lets
  // receiveApplySpeakWithName and its siblings open a new one in place of filling a panel nobody
  // sees.
  return window != nullptr && window->isVisible() ? window.data() : nullptr;
}

void MeetingViewController::showApproveSpeakerView() {
  // The panel must exist: the pointer is used below without a test, and receiveApplySpeakWithName
  // has made sure of it before calling. The window is set up first and the rows are filled in
  // afterwards.
  showApprovalPanel(approveSpeakerViewController, static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak));
  approveSpeakerViewController->initViewWithApplySpeakerArray(
      approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak)));
}

void MeetingViewController::showApproveManagerView() {
  showApprovalPanel(approveManagerViewController, static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair));
  approveManagerViewController->initViewWithApplyManagerArray(
      approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair)));
}

void MeetingViewController::showApproveOperaterView() {
  showApprovalPanel(approveOperaterViewController, static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation));
  approveOperaterViewController->initViewWithApplyOperaterArray(
      approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation)));
}

// ---------------------------------------------------------------- one answer

void MeetingViewController::applySpeakerApproveAtIndex(uint64_t index, bool agree) {
  meetingLog(QStringLiteral("applySpeakerApproveAtIndex index = %1").arg(index));
  constexpr int32_t kind = static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak);
  if (agree) {
    // The model makes that member the speaker and empties the list; an index
    // past the list names nobody (nothing sent, the list emptied all the
    // same).
    meetingModel_->acceptApplySpeakAtIndex(index);
    stopApprovalTimer(kind);
    if (approveSpeakerViewController != nullptr) approveSpeakerViewController->closeApproveSpeakerView();
    return;
  }
  // A refusal sends nothing: the requester learns of it from its own
  // time-out.
  if (meetingModel_->removeApplySpeakMemberAtIndex(index) == 0) {
    stopApprovalTimer(kind);
    if (approveSpeakerViewController != nullptr) approveSpeakerViewController->closeApproveSpeakerView();
  }
}

void MeetingViewController::applyManagerApproveAtIndex(uint64_t index, bool agree) {
  meetingLog(QStringLiteral("applyManagerApproveAtIndex index = %1").arg(index));
  constexpr int32_t kind = static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
  if (agree) {
    meetingModel_->acceptApplyChairAtIndex(index);
    stopApprovalTimer(kind);
    if (approveManagerViewController != nullptr) approveManagerViewController->closeApproveManagerView();
    // Giving the chair away also closes an open panel of cooperation requests, since answering
    // them went with the chair. A refusal further down leaves that panel alone.
    if (approveOperaterViewController != nullptr && approveOperaterViewController->isViewInSuperview()) {
      approveOperaterViewController->closeApproveOperaterView();
    }
    return;
  }
  if (meetingModel_->removeApplyChairMemberAtIndex(index) == 0) {
    stopApprovalTimer(kind);
    if (approveManagerViewController != nullptr) approveManagerViewController->closeApproveManagerView();
  }
}

void MeetingViewController::applyOperaterApproveAtIndex(uint64_t index, bool agree) {
  meetingLog(QStringLiteral("applyOperaterApproveAtIndex index = %1").arg(index));
  // The answer goes out for that member (none past the list), then the
  // member leaves the list.
  if (agree) {
    meetingModel_->acceptApplyCooperationAtIndex(index);
  } else {
    meetingModel_->rejectApplyCooperationAtIndex(index);
  }
  if (meetingModel_->removeApplyCooperationMemberAtIndex(index) == 0 && approveOperaterViewController != nullptr) {
    approveOperaterViewController->closeApproveOperaterView();
  }
}

// ---------------------------------------------------------------- reject all

void MeetingViewController::rejectAllApplySpeaker() {
  meetingLog(QStringLiteral("rejectAllApplySpeaker"));
  // Reached from the time-out as well as from a call for the whole list. The model drops the
  // requests first, so by the time the panel closes there is nothing left that could be answered
  // twice.
  meetingModel_->rejectAllApplySpeak();
  stopApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak));
  if (approveSpeakerViewController != nullptr) approveSpeakerViewController->closeApproveSpeakerView();
}

void MeetingViewController::rejectAllApplyManager() {
  meetingLog(QStringLiteral("rejectAllApplyManager"));
  // The same order as for speaking: the model refuses, the deadline ends, the panel closes. When
  // the timer itself led here, stopApprovalTimer finds it already fired and just lets go of it.
  meetingModel_->rejectApplyChair();
  stopApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair));
  if (approveManagerViewController != nullptr) approveManagerViewController->closeApproveManagerView();
}

void MeetingViewController::rejectAllApplyOperater() {
  meetingLog(QStringLiteral("rejectAllApplyOperater"));
  // The members answered one by one have left the list already: the refusal
  // reaches the unanswered only, and the model empties the list.
  meetingModel_->rejectAllApplyCooperation();
  if (approveOperaterViewController != nullptr) approveOperaterViewController->closeApproveOperaterView();
}

// ---------------------------------------------------------------- the requesting side

void MeetingViewController::displayApplySpeakerViewState() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const bool isSpeaker = detail->isSpeaker();
  // Until the room's information tells its mode, the floor is not offered.
  const int32_t mixType = meetingModel_->isRoomModeKnown() ? detail->mixType() : -1;
  // The presenter decides from four facts what changes, and the steps below carry it out. The
  // third fact, a timer that is not null, stands for an own request still pending, which is why
  // the time-out and the end of this method both reset it.
  const meetingpresenters::ApplySpeakerControlSteps steps = meetingpresenters::applySpeakerControlSteps(
      mixType, isSpeaker, applySpeakerTimer != nullptr, detail->isMute());
  if (meetingTabbarViewController != nullptr)
    meetingTabbarViewController->showApplySpeakerView(steps.showApplyControl, isSpeaker);
  if (meetingSharingViewController != nullptr) {
    meetingSharingViewController->meetingSharingViewShowApplySpeakerView(steps.showApplyControl, isSpeaker);
  }
  if (steps.granted) {
    applySpeakerResultMessage(true);
    isApplyingSpeaker = false;
    // The microphone opens only if the steps ask for it. The toolbar and the speaker view change
    // their pictures first, then the stored flag and the model follow, so that the four places
    // agree when the method ends.
    if (steps.unmute) {
      if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showMeetingTabBarWithMute(false);
      if (meetingSpeakerViewController != nullptr)
        meetingSpeakerViewController->setSpeakerMicrophoneStateWithIsMute(false);
      detail->setIsMute(false);
      meetingModel_->changeLocalMute(false);
    }
  }
  // Without this the timer would go on after the request was settled, and applySpeakerTimeout
  // would run for it up to a minute later. The reset also keeps the next state change from passing
  // the old request to the presenter again.
  if (steps.ownRequestEnds && applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
}

void MeetingViewController::applySpeakerTimeout() {
  meetingLog(QStringLiteral("applySpeakerTimeout"));
  // Ends the own request from its timer. The flag and the timer go first, so what follows already
  // sees no request pending, and a new one can start at once.
  isApplyingSpeaker = false;
  if (applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // The role is read now, a minute after the request, so a floor granted in the meantime is taken
  // into account. The steps say which button returns to normal and whether a refusal is shown, as
  // no refusal arrives by itself.
  const meetingpresenters::ApplySpeakerTimeoutSteps steps =
      meetingpresenters::applySpeakerTimeoutSteps(detail->isAudience(), detail->isSpeaker());
  if (steps.toolbarButtonNormal && meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showApplyButtonStateIsNormal(true);
  }
  if (steps.sharingBarButtonNormal && meetingSharingViewController != nullptr) {
    meetingSharingViewController->meetingSharingViewShowApplyButtonStateIsNormal(true);
  }
  if (steps.refusalNotice) applySpeakerResultMessage(false);
}

void MeetingViewController::showApplyManagerResutMessage() {
  // The time-out is the one moment the outcome of the chair request is judged here: the presenter
  // decides from the present role whether a failure is shown. A success gets no notice in this
  // method.
  if (meetingpresenters::applyManagerTimeoutShowsFailure(meetingModel_->meetingDetailData()->isManager())) {
    showAlertView(QStringLiteral("申请管理权失败"));
  }
  if (meetingMemberViewController != nullptr) meetingMemberViewController->setApplyManagerButtonIsEnable(true);
  // The panel is hidden because its request button was set when it opened and would stay grey. The
  // next opening sets it again from isApplyingManager, which is cleared below.
  meetingManageView->hide();
  isApplyingManager = false;
  if (applyManagerTimer) {
    applyManagerTimer->cancel();
    applyManagerTimer.reset();
  }
}

}  // namespace orbui
