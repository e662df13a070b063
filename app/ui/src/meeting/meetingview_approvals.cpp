// Requests and approvals.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

void MeetingViewController::applySpeakerResultMessage(bool accepted) {
  showAlertView(accepted ? QStringLiteral("发言申请成功") : QStringLiteral("管理方拒绝了您的发言申请"));
}

void MeetingViewController::receiveApplyChairWithName(const QString& name, bool isAddMember) {
  meetingFirstForm("receiveApplyChairWithName", QStringLiteral("%1 %2").arg(name).arg(isAddMember));
}

void MeetingViewController::receiveApplySpeakWithName(const QString& name, bool isAddMember) {
  meetingFirstForm("receiveApplySpeakWithName", QStringLiteral("%1 %2").arg(name).arg(isAddMember));
}

void MeetingViewController::receiveApplyCooperationWithName(const QString& name, bool isAddMember) {
  meetingFirstForm("receiveApplyCooperationWithName", QStringLiteral("%1 %2").arg(name).arg(isAddMember));
}

void MeetingViewController::displayApplySpeakerViewState() { meetingFirstForm("displayApplySpeakerViewState"); }

void MeetingViewController::applySpeakerTimeout() {
  meetingFirstForm("applySpeakerTimeout");
  isApplyingSpeaker = false;
  if (applySpeakerTimer) {
    applySpeakerTimer->cancel();
    applySpeakerTimer.reset();
  }
}

void MeetingViewController::showApplyManagerResutMessage() {
  meetingFirstForm("showApplyManagerResutMessage");
  isApplyingManager = false;
  if (applyManagerTimer) {
    applyManagerTimer->cancel();
    applyManagerTimer.reset();
  }
}

}  // namespace orbui
