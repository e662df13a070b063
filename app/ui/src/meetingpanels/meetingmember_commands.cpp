// The participant panel's commands: the chair's menu on the highlighted row
// (hand-over with the recording alert, removal, select-to-view,
// collaboration), mute one and all, watermark, invite, the chair request,
// calling the invitees one by one or all together, the invitees' status
// step, and a participant's select-to-view by a click on a row.
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "base/uitimer.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpresenters/memberpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace meetingmember_commands_local {

constexpr int kCallAllPauseMs = 3000;
constexpr int kStatusStepMs = 5000;
constexpr int kAlertTextWidth = 252;

QString nameOf(const orb::MeetingMemberData& member) {
  const std::optional<std::string> n = member.name();
  return n ? QString::fromStdString(*n) : QString();
}

// The member of a row of the list shown (the search results or the
// participants); null beyond it.
std::shared_ptr<orb::MeetingMemberData> memberOfRow(bool isSearch, const MeetingMemberViewController::DetailArray& search,
                                                    const MeetingMemberViewController::MemberArray& members,
                                                    int64_t row) {
  if (row < 0) return nullptr;
  const auto r = static_cast<size_t>(row);
  if (isSearch) return r < search.size() && search[r] ? search[r]->meetingMemberData() : nullptr;
  return r < members.size() ? members[r] : nullptr;
}

}  // namespace meetingmember_commands_local

namespace mmcmd = meetingmember_commands_local;

// ---- the highlighted row

int64_t MeetingMemberViewController::shownListCount() const {
  if (isSearch) return static_cast<int64_t>(searchMemberArray.size());
  if (isManagerNow() && !meetingMemberTabOn) return static_cast<int64_t>(notMeetingMemberArray.size());
  return static_cast<int64_t>(meetingMemberArray.size());
}

std::shared_ptr<orb::MeetingMemberData> MeetingMemberViewController::highlightedMember() const {
  // A row beyond the list shown (it may have become shorter while the menu
  // was open) names nobody.
  if (selectRow == kNoRow) return nullptr;
  return mmcmd::memberOfRow(isSearch, searchMemberArray, meetingMemberArray, selectRow);
}

void MeetingMemberViewController::hideMoreView() {
  if (moreView != nullptr) moreView->hide();
}

// ---- the chair's menu

void MeetingMemberViewController::tableViewMoreButtonClicked() {
  if (mangerMemberAlertView->isVisible()) return;
  // The row's lower edge, above the panel's lower edge.
  const QRect rowRect = meetingMemberTableview->rectOfRow(static_cast<int>(selectRow));
  const QPoint bottomLeft = meetingMemberTableview->viewport()->mapTo(this, QPoint(0, rowRect.bottom() + 1));
  const double y = rowRect.isNull() ? height() : static_cast<double>(height() - bottomLeft.y());
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  const bool collaboration = d != nullptr && d->isManager() && d->isDataMeetingJoined();
  const meetingpresenters::MemberMenuGeometry g = meetingpresenters::memberMenuGeometry(y, collaboration);
  if (collaboration) {
    selectToViewMemberData = highlightedMember();
    dcsOperationButton->setText(selectToViewMemberData && selectToViewMemberData->isDcsOper()
                                    ? QStringLiteral("关闭协作")
                                    : QStringLiteral("开启协作"));
    dcsOperationBackgroundView->show();
    dcsOperationButton->show();
  } else {
    dcsOperationBackgroundView->hide();
    dcsOperationButton->hide();
  }
  dcsOperationBackgroundViewHeightConstraint = static_cast<int>(g.dcsItemHeight);
  moreViewHeightConstraint = static_cast<int>(g.height);
  moreViewBottomConstraint = static_cast<int>(g.bottom);
  MeetingMemberCell::setImageOf(moreViewBackgroundImageView, g.reversed ? QStringLiteral("下拉框反方向-更多-与会方列表")
                                                                        : QStringLiteral("下拉框-更多-与会方列表"));
  layoutPanel();
  if (moreView->isHidden()) {
    moreView->show();
    moreView->raise();
  } else {
    moreView->hide();
  }
}

void MeetingMemberViewController::setManagerButtonClick() {
  selectedMemberData = highlightedMember();
  hideMoreView();
  if (!selectedMemberData) return;
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  const int32_t record = d != nullptr ? d->recordType() : 0;
  if (record == 1 || record == 2) {
    stopRecordAlertView->show();
    stopRecordAlertView->raise();
    return;
  }
  isDeleteMember = false;
  showMangerMemberAlertViewWithMeetingMemberData(selectedMemberData);
  mangerMemberAlertView->show();
  mangerMemberAlertView->raise();
}

void MeetingMemberViewController::stopRecordButtonClicked() {
  if (std::shared_ptr<orb::MeetingModel> m = model()) m->stopRecord();
  stopRecordAlertView->hide();
  isDeleteMember = false;
  showMangerMemberAlertViewWithMeetingMemberData(selectedMemberData);
  mangerMemberAlertView->show();
  mangerMemberAlertView->raise();
}

void MeetingMemberViewController::dontStopRecordButtonClicked() {
  stopRecordAlertView->hide();
  isDeleteMember = false;
  showMangerMemberAlertViewWithMeetingMemberData(selectedMemberData);
  mangerMemberAlertView->show();
  mangerMemberAlertView->raise();
}

void MeetingMemberViewController::deleteTerminalButtonClicked() {
  selectedMemberData = highlightedMember();
  hideMoreView();
  if (!selectedMemberData) return;
  isDeleteMember = true;
  showMangerMemberAlertViewWithMeetingMemberData(selectedMemberData);
  mangerMemberAlertView->show();
  mangerMemberAlertView->raise();
}

void MeetingMemberViewController::showMangerMemberAlertViewWithMeetingMemberData(
    const std::shared_ptr<orb::MeetingMemberData>& member) {
  const QString name = member ? mmcmd::nameOf(*member) : QString();
  const QString message = isDeleteMember ? QStringLiteral("您确定把[%1]请出会议吗？").arg(name)
                                         : QStringLiteral("您将[%1]指定管理方后，将无法再进行会议管理").arg(name);
  confirmDeleteMemberLabel->setText(message);
  QFont font = confirmDeleteMemberLabel->font();
  font.setPixelSize(14);
  const QFontMetrics metrics(font);
  const QRect bound =
      metrics.boundingRect(QRect(0, 0, mmcmd::kAlertTextWidth, 10000), Qt::TextWordWrap | Qt::AlignHCenter, message);
  // Line spacing 8 between the lines.
  const int lines = std::max(1, bound.height() / std::max(1, metrics.lineSpacing()));
  mangerMemberAlertViewHeightContraint = bound.height() + 8 * (lines - 1) + 120;
  layoutPanel();
}

void MeetingMemberViewController::confirmDeleteMemberButtonClicked() {
  mangerMemberAlertView->hide();
  const std::shared_ptr<orb::MeetingMemberData> member = selectedMemberData;
  const std::shared_ptr<orb::MeetingModel> m = model();
  if (!member || !m) return;
  if (isDeleteMember) {
    m->deleteTerminalWith(*member);
    return;
  }
  if (m->getCurrentMemberIsInMeeting(*member)) {
    m->assignChairWithMemberData(*member);
    showAlert(QStringLiteral("移交成功"));
  } else {
    showAlert(QStringLiteral("%1已退出会议，指定为管理方失败").arg(mmcmd::nameOf(*member)));
  }
}

void MeetingMemberViewController::cancelDeleteMemberButtonClicked() {
  mangerMemberAlertView->hide();
  selectedMemberData.reset();
}

// ---- select to view

void MeetingMemberViewController::selectViewButtonClicked() {
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (d == nullptr || !d->isManager()) return;
  const std::shared_ptr<orb::MeetingMemberData> member = highlightedMember();
  selectToViewMemberData = member;
  const bool unified = d->isVmpPublish() && !d->isVmpModeNone();
  if (d->isForceBroadcast()) {
    showAlert(unified ? QStringLiteral("正在接受统一会控，您将无法选看画面")
                      : QStringLiteral("会议开启强制广播，您将无法选看画面"));
    return;
  }
  if (!member || isLocalUser(*member)) return;
  if (unified) {
    showAlert(QStringLiteral("正在接受统一会控，您将无法选看画面"));
    return;
  }
  if (MeetingViewController* view = meetingViewController) {
    view->meetingMemberViewControllerSelectMeetingMemberByMemberData(this, member);
    showAlert(QStringLiteral("已选看%1").arg(mmcmd::nameOf(*member)));
  }
}

bool MeetingMemberViewController::tableViewShouldSelectRow(int64_t row) {
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (d == nullptr || d->isAudience() || d->isManager()) return true;
  std::shared_ptr<orb::MeetingMemberData> member;
  if (isSearch) {
    if (row < 0 || row >= static_cast<int64_t>(searchMemberArray.size())) return true;
    const std::shared_ptr<orb::MemberDetailData>& r = searchMemberArray[static_cast<size_t>(row)];
    if (!r || r->isNotMeetingMember()) return true;
    member = r->meetingMemberData();
  } else {
    if (row < 0 || row >= static_cast<int64_t>(meetingMemberArray.size())) return true;
    member = meetingMemberArray[static_cast<size_t>(row)];
  }
  selectToViewMemberData = member;
  if (d->isForceBroadcast()) {
    showAlert(QStringLiteral("会议开启强制广播，您将无法选看画面"));
    return true;
  }
  if (!member || isLocalUser(*member)) return true;
  if (d->isVmpPublish() && !d->isVmpModeNone()) {
    showAlert(QStringLiteral("正在接受统一会控，您将无法选看画面"));
    return true;
  }
  if (MeetingViewController* view = meetingViewController) {
    view->meetingMemberViewControllerSelectMeetingMemberByMemberData(this, member);
    showAlert(QStringLiteral("已选看%1").arg(mmcmd::nameOf(*member)));
  }
  return true;
}

// ---- collaboration

void MeetingMemberViewController::dcsOperationButtonClicked() {
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (d == nullptr || !d->isManager()) return;
  const std::shared_ptr<orb::MeetingMemberData> member = highlightedMember();
  selectToViewMemberData = member;
  if (member && d->isDataMeetingJoined()) {
    if (std::shared_ptr<orb::MeetingModel> m = model()) {
      if (member->isDcsOper()) {
        m->deleteMeetingMemberInDcs(*member);
      } else {
        m->addMeetingMemberJoinDcs(*member);
      }
    }
  }
  setMenuItemBackground(dcsOperationBackgroundView, false);
  hideMoreView();
}

// ---- microphones

void MeetingMemberViewController::tableViewMicrophoneButtonClick(int64_t row, bool isMute) {
  const std::shared_ptr<orb::MeetingMemberData> member =
      mmcmd::memberOfRow(isSearch, searchMemberArray, meetingMemberArray, row);
  if (!member) return;
  if (isLocalUser(*member) && localUserHasNoMicrophone()) {
    // No microphone to open: the button goes back to muted.
    if (MeetingMemberCell* cell = meetingMemberTableview->cellAtRow(static_cast<int>(row))) {
      cell->showMemberStateIsMute(true);
    }
    return;
  }
  if (std::shared_ptr<orb::MeetingModel> m = model()) m->setMemberMuteWith(*member, isMute);
}

void MeetingMemberViewController::setAllMuteButtonClicked() {
  if (isShowWaterMarkButton) {
    isShowWaterMarkButton = false;
    closeWaterMarkExtendWindow();
  }
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (std::shared_ptr<orb::MeetingModel> m = model()) m->setAllMemberMute(!(d != nullptr && d->isAllMute()));
}

void MeetingMemberViewController::showIsAllMuteState(bool allMute) {
  logCall("showIsAllMuteState", QString::number(allMute));
  setAllMuteButton->setProperty("allMuteOn", allMute);
  setAllMuteButton->setChecked(!allMute);
  setButtonStateWithTitle(allMute ? QStringLiteral("取消全场静音") : QStringLiteral("全场静音"));
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (d != nullptr && !d->isAudience() && d->isManager()) {
    showAlert(allMute ? QStringLiteral("全场静音已开启") : QStringLiteral("全场静音已关闭"));
  }
}

void MeetingMemberViewController::resetAllMuteState() {
  logCall("resetAllMuteState");
  if (!setAllMuteButton->isChecked()) {
    setAllMuteButton->setChecked(true);
    setAllMuteButton->setProperty("allMuteOn", false);
    setButtonStateWithTitle(QStringLiteral("全场静音"));
  }
}

void MeetingMemberViewController::setButtonStateWithTitle(const QString& title) { setAllMuteButton->setText(title); }

// ---- watermark, invitation, the chair request

void MeetingMemberViewController::waterMarkButtonClicked() {
  isShowWaterMarkButton = true;
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (std::shared_ptr<orb::MeetingModel> m = model()) m->setConfWaterMark(!(d != nullptr && d->isWaterMarkOn()));
  isShowingWaterMark();
}

void MeetingMemberViewController::isShowingWaterMark() {
  logCall("isShowingWaterMark");
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  waterMarkButton->setText(d != nullptr && d->isWaterMarkOn() ? QStringLiteral("关闭视频水印")
                                                              : QStringLiteral("开启视频水印"));
}

void MeetingMemberViewController::closeWaterMarkExtendWindow() {
  if (QWidget* extend = waterMarkExtendView) {
    if (QWidget* host = extend->window()) host->hide();
  }
}

void MeetingMemberViewController::inviteButtonClicked() {
  if (MeetingViewController* view = meetingViewController) view->meetingMemberViewControllerShowInviteMemberView(this);
}

void MeetingMemberViewController::applyManagerButtonClicked() {
  if (MeetingViewController* view = meetingViewController) view->applyManagerAction();
  applyManagerButton->setEnabled(false);
}

void MeetingMemberViewController::setApplyManagerButtonIsEnable(bool enable) {
  logCall("setApplyManagerButtonIsEnable", QString::number(enable));
  applyManagerButton->setEnabled(enable);
}

bool MeetingMemberViewController::applyManagerButtonIsEnable() const { return applyManagerButton->isEnabled(); }

// ---- calling the invitees

void MeetingMemberViewController::callMemberButtonClickedOnCell(QPushButton* sender) {
  if (sender == nullptr || !isManagerNow()) return;
  const int64_t row = sender->property("tag").toLongLong();
  std::shared_ptr<orb::MemberDetailData> entry;
  if (isSearch) {
    if (row < 0 || row >= static_cast<int64_t>(searchMemberArray.size())) return;
    entry = searchMemberArray[static_cast<size_t>(row)];
    if (!entry || !entry->isNotMeetingMember()) return;
  } else {
    if (row < 0 || row >= static_cast<int64_t>(notMeetingMemberArray.size())) return;
    entry = notMeetingMemberArray[static_cast<size_t>(row)];
  }
  if (!entry) return;
  entry->setIsCalling(true);
  entry->setIsCallingTimer(true);
  const std::shared_ptr<orb::MeetingMemberData> member = entry->meetingMemberData();
  if (std::shared_ptr<orb::MeetingModel> m = model()) m->addMemberByE164(member ? member->e164Text() : std::string());
  reloadTable();
}

void MeetingMemberViewController::callAllMemberButtonClicked() {
  if (!callAllMemberButton->isEnabled()) return;
  callAllMemberButton->setEnabled(false);
  if (std::shared_ptr<orb::MeetingModel> m = model()) m->callAllNotMeetingMembers();
  reloadTable();
  QPointer<MeetingMemberViewController> panel(this);
  uitimer::after(mmcmd::kCallAllPauseMs, this, [panel] {
    if (panel != nullptr) panel->callAllMemberButton->setEnabled(true);
  });
}

void MeetingMemberViewController::updateNotMeetingMemberTableView() {
  logCall("updateNotMeetingMemberTableView");
  if (!isSearch) {
    if (isManagerNow() && !meetingMemberTabOn) notMeetingMemberButtonClicked();
    return;
  }
  if (!searchMemberArray.empty()) reloadTable();
}

void MeetingMemberViewController::updateNotMeetingMemberStatus() {
  logCall("updateNotMeetingMemberStatus");
  QPointer<MeetingMemberViewController> panel(this);
  uitimer::after(mmcmd::kStatusStepMs, this, [panel] {
    if (panel != nullptr) panel->notMeetingMemberStatusStep();
  });
}

void MeetingMemberViewController::notMeetingMemberStatusStep() {
  if (meetingMemberTabOn) return;
  bool changed = false;
  for (const std::shared_ptr<orb::MemberDetailData>& e : notMeetingMemberArray) {
    if (!e) continue;
    if (e->isRejectCall()) {
      e->setIsRejectCall(false);
      changed = true;
    } else if (e->isCalling()) {
      e->setIsRejectCall(true);
      e->setIsCalling(false);
      changed = true;
    }
  }
  if (!changed) return;
  notMeetingMemberButtonClicked();
  QPointer<MeetingMemberViewController> panel(this);
  uitimer::after(mmcmd::kStatusStepMs, this, [panel] {
    if (panel != nullptr) panel->notMeetingMemberStatusStep();
  });
}

}  // namespace orbui
