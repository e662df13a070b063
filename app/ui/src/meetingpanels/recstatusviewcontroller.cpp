#include "meetingpanels/recstatusviewcontroller.h"

namespace orbui {

RecStatusViewController::RecStatusViewController() : StandInPanel() { resize(155, 24); }
void RecStatusViewController::startRecordWithResult(bool success) {
  logCall("startRecordWithResult", QString::number(success));
}
void RecStatusViewController::stopRecordWithResult(bool success) {
  logCall("stopRecordWithResult", QString::number(success));
}
void RecStatusViewController::pauseRecordWithResult(bool success) {
  logCall("pauseRecordWithResult", QString::number(success));
}
void RecStatusViewController::continueRecordWithResult(bool success) {
  logCall("continueRecordWithResult", QString::number(success));
}
void RecStatusViewController::startRecordFailedWithErrorId(int64_t errorId) {
  logCall("startRecordFailedWithErrorId", QString::number(errorId));
}
void RecStatusViewController::setRecordIsWorking(bool working) {
  recordIsWorking_ = working;
  logCall("setRecordIsWorking", QString::number(working));
}
void RecStatusViewController::setRecTimeCount(int64_t count) { logCall("setRecTimeCount", QString::number(count)); }
void RecStatusViewController::recordInfomationChange() { logCall("recordInfomationChange"); }

}  // namespace orbui
