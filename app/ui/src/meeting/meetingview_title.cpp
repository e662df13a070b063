// The meeting title, the member counts, the audience waiting view, and the
// view's answers to a change of the manager role and of the conference
// information.
#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include <utility>

#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "orb/meeting/meetingmodel.h"

namespace orbui {

namespace meetingview_title_local {

// The index of the composite picture's pseudo-member in the member list
// (-1: none). The member panel lists the model's members, so its place
// there is its place in the model's list.
int64_t titleVmpMemberIndex(const std::vector<orb::MeetingMemberDataPtr>& members) {
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i] != nullptr && members[i]->isVmpMeetingMember()) return static_cast<int64_t>(i);
  }
  return -1;
}

// The meeting number with one blank after its third character.
QString titleSpacedNumber(const std::string& e164) {
  QString number = QString::fromStdString(e164);
  if (number.size() > 3) number.insert(3, QLatin1Char(' '));
  return number;
}

// The title's width: the bounding box of the text in the system font of
// size 12, within 9999 x 21.
int titleTextWidth(const QString& title, QFont font) {
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  return metrics.boundingRect(QRect(0, 0, 9999, 21), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title).width();
}

}  // namespace meetingview_title_local

using meetingview_title_local::titleSpacedNumber;
using meetingview_title_local::titleTextWidth;

// ---- the title

void MeetingViewController::displayMeetingName() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const QString number = titleSpacedNumber(detail->e164Text());
  const QString name = QString::fromStdString(detail->nameText());
  const QString title = detail->isbEnableAudience()
                            ? QStringLiteral("[超大方]%1(%2)  %3").arg(name, number, refreshMeetingTitleString())
                            : QStringLiteral("%1(%2)").arg(name, number);
  if (detail->isSharing() && meetingSharingViewController != nullptr) meetingSharingViewController->changeMeetingName(title);
  meetingTitleLabelWidthConstraint.constant = titleTextWidth(title, meetingTitleLabel->font());
  meetingTitleLabel->setText(title);
  layoutNoticesViews();
}

QString MeetingViewController::refreshMeetingTitleString() const {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const std::vector<orb::MeetingMemberDataPtr> members = meetingModel_->meetingMemberArray();
  const int64_t c = static_cast<int64_t>(members.size());
  const int64_t total = detail->totalMemberNum();
  if (detail->isAudience()) {
    // The composite picture's pseudo-member is no interactive member; an
    // audience member always counts itself among the viewers.
    int64_t interactive = c;
    if (meetingview_title_local::titleVmpMemberIndex(members) >= 0) --interactive;
    const int64_t viewers = total - interactive;
    return QStringLiteral("互动方%1  观看方%2")
        .arg(QString::number(qMax<int64_t>(0, interactive)), QString::number(viewers < 2 ? 1 : viewers));
  }
  const int64_t viewers = total - c;
  return QStringLiteral("互动方%1  观看方%2").arg(QString::number(c), QString::number(viewers > 0 ? viewers : 0));
}

// ---- the member counts of the toolbars

void MeetingViewController::showTabbarMeetingMemberViewState() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const int32_t total = detail->totalMemberNum();
  if (!detail->isManager() && detail->isAudience()) {
    if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showVideoMeetingTabBarWithManager(false, total);
    return;
  }
  const bool manager = detail->isManager();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showVideoMeetingTabBarWithManager(manager, total);
  if (detail->isSharing() && meetingSharingViewController != nullptr) {
    meetingSharingViewController->showVideoMeetingTabBarWithManager(manager, static_cast<int64_t>(total));
  }
}

// ---- the waiting view of a large meeting

void MeetingViewController::setSuperLargeWaitingViewByMemberCount() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isAudience()) {
    disPlaySuperLargeWaitingView(false);
    return;
  }
  const size_t c = meetingModel_->meetingMemberArray().size();
  // Nobody to watch: no member, or only the composite picture's.
  disPlaySuperLargeWaitingView(c == 0 || (c == 1 && meetingModel_->isExistVmpMemberInEnableAudience()));
}

void MeetingViewController::disPlaySuperLargeWaitingView(bool show) {
  if (!show) {
    superLargeStaticView->hide();
    return;
  }
  meetingLog(QStringLiteral("disPlaySuperLargeWaitingView isShow == YES"));
  if (!isFullScreen) {
    const bool memberPanelOpen = meetingMemberViewController != nullptr && meetingMemberViewController->isViewInSuperview();
    superLargeStaticViewTrailingConstraint.constant = memberPanelOpen ? -kParticipantsColumnWidth : 0;
  }
  layoutNoticesViews();
  superLargeStaticLabel->show();
  superLargeStaticImageView->show();
  superLargeStaticView->show();
  superLargeStaticView->raise();
}

// ---- conference information, the manager role, the members not in the meeting

void MeetingViewController::videoMeetingConfinfoChanged() {
  if (!isMeetingMemberViewShow) return;
  refreshMemberPanelList();
}

void MeetingViewController::videoDetailDataChangeIsManagerChange(bool manager) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const int32_t total = detail->totalMemberNum();
  // 1.-3. the list, the leave button's label, the member panel
  meetingModel_->sortMeetingMemberArrayByRtcStreamsArray();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->setEndButtonLabelByIsManager(detail->isManager());
  if (meetingMemberViewController != nullptr) {
    refreshMemberPanelList();
    meetingMemberViewController->refreshMemberListWithIsManager(detail->isManager());
    meetingMemberViewController->setApplyManagerButtonIsEnable(true);
  }
  // 4.-6. the toolbars
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->showVideoMeetingTabBarWithManager(manager, total);
  if (!meetingManageView->isHidden()) meetingManageView->hide();
  const bool offerFloor = meetingModel_->isRoomModeKnown() && detail->mixType() == 0;
  if (detail->isSharing()) {
    if (meetingSharingViewController != nullptr) {
      meetingSharingViewController->showVideoMeetingTabBarWithManager(manager, static_cast<int64_t>(total));
      meetingSharingViewController->showVideoTabbarByRecordAndDataMeetingRight();
      meetingSharingViewController->meetingSharingViewShowApplySpeakerView(offerFloor, detail->isSpeaker());
    }
  } else if (meetingTabbarViewController != nullptr) {
    meetingTabbarViewController->showVideoTabbarByRecordAndDataMeetingRight();
    meetingTabbarViewController->showApplySpeakerView(offerFloor, detail->isSpeaker());
  }
  // 7. the request for the role, the recording status
  if (manager) {
    isApplyingManager = false;
    if (applyManagerTimer) {
      applyManagerTimer->cancel();
      applyManagerTimer.reset();
    }
    const bool recording = recStatusViewController != nullptr && recStatusViewController->recordIsWorking();
    if (detail->isSharing()) {
      if (meetingSharingViewController != nullptr) meetingSharingViewController->refreshRecordButtonStateWithIsRecording(recording);
    } else if (meetingTabbarViewController != nullptr) {
      meetingTabbarViewController->refreshRecordButtonStateWithIsRecording(recording);
    }
  } else {
    if (recStatusViewController != nullptr) recStatusViewController->hideRecStatusView();
  }
  // 8. the notice, not in the first seconds of a meeting
  if (meetingTimeCount >= 3 && detail->isManager()) showAlertView(QStringLiteral("您已成为会议管理方"));
  // 9.-10. a lost role rejects what waits for the manager; the invitation closes
  if (!detail->isManager()) {
    if (approveSpeakerViewController != nullptr && approveSpeakerViewController->isViewInSuperview()) {
      rejectAllApplySpeaker();
    }
    if (approveManagerViewController != nullptr && approveManagerViewController->isViewInSuperview()) {
      rejectAllApplyManager();
    }
  }
  if (inviteMemberViewController != nullptr && inviteMemberViewController->isViewInSuperview()) closeInviteMemberView();
  // 11.
  showTabbarMeetingMemberViewState();
}

void MeetingViewController::updateNotMeetingMemberStatusByIsExistData(bool exists) {
  if (meetingMemberViewController == nullptr) return;
  if (exists) {
    meetingMemberViewController->updateNotMeetingMemberTableView();
  } else {
    meetingMemberViewController->updateNotMeetingMemberStatus();
  }
}

}  // namespace orbui
