// Leaving the data meeting from its window: the leave dialog (a manager's
// choice, the save question, or the plain confirmation), the leave and
// release requests through the meeting window, and the members' drawing
// rights in the meeting's member list.
#include <QLabel>
#include <QPointer>

#include "base/ndalertviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace orbui {

namespace dmvc_leave_local {

void leaveLog(const char* text) { orb::OrbModel::saveLog(text); }

}  // namespace dmvc_leave_local

void DataMeetingViewController::showExitDataMeetingAlertView() {
  dmvc_leave_local::leaveLog("showExitDataMeetingAlertView");
  const std::shared_ptr<orb::MeetingDetailData> detail = orb::OrbModel::getOngoingMeetingDetailData();
  const bool manager = detail != nullptr && detail->isManager();
  const bool unsaved = isShowSaveWhiteBoardView();
  QPointer<DataMeetingViewController> self(this);
  if (unsaved) {
    // A manager too: both answers leave for the user alone.
    auto* alert = SaveDataMeetingAlertViewController::shareInstance();
    alert->showInView(this);
    const orb::BoardList boards = dataMeetingModel->boardsArray();
    if (alert->titleLabel != nullptr) {
      alert->titleLabel->setText(SaveDataMeetingAlertViewController::saveQuestion(
          boards.size(), boards.size() == 1 ? boards.front()->anonyId : 0));
    }
    // The save flows leave (and mark the choice) once their files are
    // written; a cancelled panel leaves nothing and marks nothing.
    alert->initSaveButtonTitle(QStringLiteral("保存"), [self] {
      if (self == nullptr) return;
      const orb::BoardList now = self->dataMeetingModel->boardsArray();
      if (now.size() == 1) {
        self->saveWhiteBoardImageWithName(whiteboardFileName(now.front()->anonyId, currentTimeStamp()), false, true);
      } else {
        self->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
      }
    });
    alert->initDonotSaveButtonTitle(QStringLiteral("不保存"), [self] {
      if (self != nullptr) self->quitDataMeetingWithQuitConf(false);
    });
    return;
  }
  if (manager) {
    auto* alert = ManagerExitDataMeetingAlertViewController::shareInstance();
    alert->showInView(this);
    alert->initEndDataMeetingButtonTitle(QStringLiteral("结束协作"), [self] {
      if (self != nullptr) self->releaseDataMeetingFromWindow();
    });
    alert->initExitDataMeetingButtonTitle(QStringLiteral("退出协作"), [self] {
      if (self != nullptr) self->quitDataMeetingWithQuitConf(false);
    });
    return;
  }
  auto* alert = OrbViewController::shareInstance<NDAlertViewController>();
  alert->showInView(this);
  alert->initWithAlertTitleString(QStringLiteral("您确定退出数据协作吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [self] {
                                    if (self != nullptr) self->quitDataMeetingWithQuitConf(false);
                                  });
}

void DataMeetingViewController::quitDataMeetingWithQuitConf(bool quitConf) {
  dmvc_leave_local::leaveLog(quitConf ? "quitDataMeetingWithQuitConf 1" : "quitDataMeetingWithQuitConf 0");
  MeetingViewController::shareInstance()->sendDataMeetingLeave(false, quitConf);
}

void DataMeetingViewController::releaseDataMeetingFromWindow() {
  dmvc_leave_local::leaveLog("releaseDataMeetingFromWindow");
  MeetingViewController::shareInstance()->sendDataMeetingLeave(true);
}

void DataMeetingViewController::updateDataMeetingMemberDcsOperatorStateChaged(const std::string& e164,
                                                                              bool isOperator) {
  const std::shared_ptr<orb::MeetingModel> model = MeetingViewController::shareInstance()->meetingModel();
  if (model == nullptr) return;
  if (const orb::MeetingMemberDataPtr member = model->selectMeetingMemberByE164(e164)) member->setIsDcsOper(isOperator);
}

}  // namespace orbui
