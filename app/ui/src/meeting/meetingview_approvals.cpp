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
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpresenters/approvalpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

namespace meetingview_approvals_local {

// A requester's key: the terminal (MCU id and terminal id).
std::string approvalMemberKey(const orb::MeetingMemberData& member) {
  return std::to_string(member.mcuId()) + ":" + std::to_string(member.terminalId());
}

QString approvalMemberName(const orb::MeetingMemberData& member) {
  const std::string name = member.nameText().empty() ? member.e164Text() : member.nameText();
  return QString::fromStdString(name);
}

std::vector<std::string> approvalMemberKeys(const std::vector<orb::MeetingMemberDataPtr>& list) {
  std::vector<std::string> keys;
  keys.reserve(list.size());
  for (const orb::MeetingMemberDataPtr& m : list) keys.push_back(m ? approvalMemberKey(*m) : std::string());
  return keys;
}

// A cooperation requester's key: its number.
std::vector<std::string> approvalUserKeys(const std::vector<orb::DcsUserInfoDataPtr>& list) {
  std::vector<std::string> keys;
  keys.reserve(list.size());
  for (const orb::DcsUserInfoDataPtr& u : list) keys.push_back(u ? u->e164Text() : std::string());
  return keys;
}

QString approvalUserName(const orb::DcsUserInfoData& user) {
  return QString::fromStdString(user.nameText().empty() ? user.e164Text() : user.nameText());
}

meetingpresenters::ApprovalRect approvalRectOf(const QRect& r) {
  return meetingpresenters::ApprovalRect{r.x(), r.y(), r.width(), r.height()};
}

int64_t approvalNowMs() { return orb::Clock::instance().nowMs(); }

}  // namespace meetingview_approvals_local

using meetingview_approvals_local::approvalMemberKeys;
using meetingview_approvals_local::approvalMemberName;
using meetingview_approvals_local::approvalNowMs;
using meetingview_approvals_local::approvalUserKeys;
using meetingview_approvals_local::approvalUserName;

void MeetingViewController::applySpeakerResultMessage(bool accepted) {
  showAlertView(accepted ? QStringLiteral("发言申请成功") : QStringLiteral("管理方拒绝了您的发言申请"));
}

// ---------------------------------------------------------------- the rows

std::function<QStringList()> MeetingViewController::approvalRowSource(int32_t kind) {
  QPointer<MeetingViewController> self(this);
  return [self, kind]() -> QStringList {
    QStringList names;
    if (self == nullptr) return names;
    const std::shared_ptr<orb::MeetingModel> model = self->meetingModel();
    if (kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation)) {
      const std::vector<orb::DcsUserInfoDataPtr> users = model->applyCooperationMemberArray();
      for (size_t i : self->sharingArea().cooperation.rows(approvalUserKeys(users)))
        names << approvalUserName(*users[i]);
      return names;
    }
    const bool chair = kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
    const std::vector<orb::MeetingMemberDataPtr> members =
        chair ? model->applyChairMemberArray() : model->applySpeakMemberArray();
    meetingpresenters::ApprovalList& list = chair ? self->sharingArea().chair : self->sharingArea().speak;
    for (size_t i : list.rows(approvalMemberKeys(members))) names << approvalMemberName(*members[i]);
    return names;
  };
}

std::vector<std::string> MeetingViewController::approvalKeys(int32_t kind) const {
  switch (static_cast<meetingpresenters::ApprovalKind>(kind)) {
    case meetingpresenters::ApprovalKind::kChair:
      return approvalMemberKeys(meetingModel_->applyChairMemberArray());
    case meetingpresenters::ApprovalKind::kSpeak:
      return approvalMemberKeys(meetingModel_->applySpeakMemberArray());
    case meetingpresenters::ApprovalKind::kCooperation:
      return approvalUserKeys(meetingModel_->applyCooperationMemberArray());
  }
  return {};
}

// ---------------------------------------------------------------- arrivals

void MeetingViewController::restartApprovalTimer(int32_t kind) {
  const bool chair = kind == static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
  meetingpresenters::ApprovalList& list = chair ? sharingArea().chair : sharingArea().speak;
  std::shared_ptr<orb::MainTimer>& timer = chair ? approveManagerTimer : approveSpeakerTimer;
  if (timer) timer->cancel();
  const int64_t now = approvalNowMs();
  list.requestArrived(now);
  const int64_t delay = list.deadlineMs().value_or(now) - now;
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  timer = orb::MainTimer::once(std::chrono::milliseconds(delay), [alive, self, chair] {
    if (alive.expired() || self == nullptr) return;
    if (chair) {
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

void MeetingViewController::receiveApplySpeakWithName(const QString& /*name*/, bool /*isAddMember*/) {
  if (approveSpeakerViewController == nullptr) return;
  if (approveSpeakerViewController->isViewInSuperview()) {
    approveSpeakerViewController->initViewWithApplySpeakerArray(
        approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak)));
  } else {
    showApproveSpeakerView();
  }
  restartApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak));
}

void MeetingViewController::receiveApplyChairWithName(const QString& /*name*/, bool /*isAddMember*/) {
  if (approveManagerViewController == nullptr) return;
  if (approveManagerViewController->isViewInSuperview()) {
    approveManagerViewController->initViewWithApplyManagerArray(
        approvalRowSource(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair)));
  } else {
    showApproveManagerView();
  }
  restartApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair));
}

void MeetingViewController::receiveApplyCooperationWithName(const QString& /*name*/, bool /*isAddMember*/) {
  if (approveOperaterViewController == nullptr) return;
  if (approveOperaterViewController->isViewInSuperview()) {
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
  QPointer<MeetingExtendWindowController>& window = sharingArea().window(kind);
  // A new window for every showing; the one before goes.
  if (window != nullptr) {
    if (panel->window() == window.data()) panel->removeFromSuperview();
    window->hide();
    window->deleteLater();
  }
  window = new MeetingExtendWindowController();
  window->setObjectName(QStringLiteral("MeetingExtendWindowController"));
  window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  connect(this, &QObject::destroyed, window.data(), &QObject::deleteLater);
  panel->addToView(window);
  panel->setGeometry(0, 0, meetingpresenters::kApprovalPanelWidth, meetingpresenters::kApprovalPanelHeight);

  QWidget* win = meetingWindow();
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
  return window != nullptr && window->isVisible() ? window.data() : nullptr;
}

void MeetingViewController::showApproveSpeakerView() {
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
  const std::vector<std::string> keys = approvalKeys(kind);
  if (agree) {
    // The model makes that member the speaker and empties the list; a row
    // past the list names nobody (nothing sent, the list emptied all the
    // same).
    const std::optional<size_t> modelIndex = sharingArea().speak.modelIndexOfRow(keys, static_cast<size_t>(index));
    meetingModel_->acceptApplySpeakAtIndex(modelIndex.value_or(keys.size()));
    sharingArea().speak.settled();
    stopApprovalTimer(kind);
    if (approveSpeakerViewController != nullptr) approveSpeakerViewController->closeApproveSpeakerView();
    return;
  }
  // A refusal sends nothing: the requester learns of it from its own
  // time-out.
  sharingArea().speak.answerRow(keys, static_cast<size_t>(index));
  if (sharingArea().speak.rowCount(keys) == 0) {
    meetingModel_->rejectAllApplySpeak();
    sharingArea().speak.settled();
    stopApprovalTimer(kind);
    if (approveSpeakerViewController != nullptr) approveSpeakerViewController->closeApproveSpeakerView();
  }
}

void MeetingViewController::applyManagerApproveAtIndex(uint64_t index, bool agree) {
  meetingLog(QStringLiteral("applyManagerApproveAtIndex index = %1").arg(index));
  constexpr int32_t kind = static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair);
  const std::vector<std::string> keys = approvalKeys(kind);
  if (agree) {
    const std::optional<size_t> modelIndex = sharingArea().chair.modelIndexOfRow(keys, static_cast<size_t>(index));
    meetingModel_->acceptApplyChairAtIndex(modelIndex.value_or(keys.size()));
    sharingArea().chair.settled();
    stopApprovalTimer(kind);
    if (approveManagerViewController != nullptr) approveManagerViewController->closeApproveManagerView();
    if (approveOperaterViewController != nullptr && approveOperaterViewController->isViewInSuperview()) {
      approveOperaterViewController->closeApproveOperaterView();
    }
    return;
  }
  sharingArea().chair.answerRow(keys, static_cast<size_t>(index));
  if (sharingArea().chair.rowCount(keys) == 0) {
    meetingModel_->rejectApplyChair();
    sharingArea().chair.settled();
    stopApprovalTimer(kind);
    if (approveManagerViewController != nullptr) approveManagerViewController->closeApproveManagerView();
  }
}

void MeetingViewController::applyOperaterApproveAtIndex(uint64_t index, bool agree) {
  meetingLog(QStringLiteral("applyOperaterApproveAtIndex index = %1").arg(index));
  const std::vector<std::string> keys =
      approvalKeys(static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation));
  // The answer goes out for that member; the model keeps its list.
  if (const std::optional<size_t> modelIndex =
          sharingArea().cooperation.modelIndexOfRow(keys, static_cast<size_t>(index))) {
    if (agree) {
      meetingModel_->acceptApplyCooperationAtIndex(*modelIndex);
    } else {
      meetingModel_->rejectApplyCooperationAtIndex(*modelIndex);
    }
    sharingArea().cooperation.answerRow(keys, static_cast<size_t>(index));
  }
  if (sharingArea().cooperation.rowCount(keys) == 0) {
    // Every one answered: the model's list goes without another answer.
    if (!keys.empty()) meetingModel_->acceptApplyCooperationWithIndexArray({});
    sharingArea().cooperation.settled();
    if (approveOperaterViewController != nullptr) approveOperaterViewController->closeApproveOperaterView();
  }
}

// ---------------------------------------------------------------- reject all

void MeetingViewController::rejectAllApplySpeaker() {
  meetingLog(QStringLiteral("rejectAllApplySpeaker"));
  meetingModel_->rejectAllApplySpeak();
  sharingArea().speak.settled();
  stopApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kSpeak));
  if (approveSpeakerViewController != nullptr) approveSpeakerViewController->closeApproveSpeakerView();
}

void MeetingViewController::rejectAllApplyManager() {
  meetingLog(QStringLiteral("rejectAllApplyManager"));
  meetingModel_->rejectApplyChair();
  sharingArea().chair.settled();
  stopApprovalTimer(static_cast<int32_t>(meetingpresenters::ApprovalKind::kChair));
  if (approveManagerViewController != nullptr) approveManagerViewController->closeApproveManagerView();
}

void MeetingViewController::rejectAllApplyOperater() {
  meetingLog(QStringLiteral("rejectAllApplyOperater"));
  const std::vector<std::string> keys =
      approvalKeys(static_cast<int32_t>(meetingpresenters::ApprovalKind::kCooperation));
  if (!sharingArea().cooperation.hasAnsweredRows(keys)) {
    meetingModel_->rejectAllApplyCooperation();
  } else {
    // Some were answered one by one already: the refusal goes to the others
    // only (an accepted member is never refused afterwards).
    for (size_t i : sharingArea().cooperation.rows(keys)) meetingModel_->rejectApplyCooperationAtIndex(i);
    meetingModel_->acceptApplyCooperationWithIndexArray({});
  }
  sharingArea().cooperation.settled();
  if (approveOperaterViewController != nullptr) approveOperaterViewController->closeApproveOperaterView();
}

// ---------------------------------------------------------------- the requesting side

void MeetingViewController::displayApplySpeakerViewState() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const bool isSpeaker = detail->isSpeaker();
  const meetingpresenters::ApplySpeakerControlSteps steps = meetingpresenters::applySpeakerControlSteps(
      detail->mixType(), isSpeaker, applySpeakerTimer != nullptr, detail->isMute());
  if (meetingTabbarViewController != nullptr)
    meetingTabbarViewController->showApplySpeakerView(steps.showApplyControl, isSpeaker);
  if (meetingSharingViewController != nullptr) {
    meetingSharingViewController->meetingSharingViewShowApplySpeakerView(steps.showApplyControl, isSpeaker);
  }
  if (steps.granted) {
    applySpeakerResultMessage(true);
    isApplyingSpeaker = false;
    if (steps.unmute) {
      if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showMeetingTabBarWithMute(false);
      if (meetingSpeakerViewController != nullptr)
        meetingSpeakerViewController->setSpeakerMicrophoneStateWithIsMute(false);
      detail->setIsMute(false);
      meetingModel_->changeLocalMute(false);
    }
  }
  if (steps.ownRequestEnds && applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
}

void MeetingViewController::applySpeakerTimeout() {
  meetingLog(QStringLiteral("applySpeakerTimeout"));
  isApplyingSpeaker = false;
  if (applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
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
  if (meetingpresenters::applyManagerTimeoutShowsFailure(meetingModel_->meetingDetailData()->isManager())) {
    showAlertView(QStringLiteral("申请管理权失败"));
  }
  if (meetingMemberViewController != nullptr) meetingMemberViewController->setApplyManagerButtonIsEnable(true);
  meetingManageView->hide();
  isApplyingManager = false;
  if (applyManagerTimer) {
    applyManagerTimer->cancel();
    applyManagerTimer.reset();
  }
}

}  // namespace orbui
