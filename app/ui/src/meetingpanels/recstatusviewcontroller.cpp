#include "meetingpanels/recstatusviewcontroller.h"

#include <QLabel>

namespace orbui {

namespace recstatus_local {

QString recFlag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Seconds as "HH:MM:SS".
QString recTimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2:%3")
      .arg(QString::number(seconds / 3600).rightJustified(2, QLatin1Char('0')),
           QString::number(seconds / 60 % 60).rightJustified(2, QLatin1Char('0')),
           QString::number(seconds % 60).rightJustified(2, QLatin1Char('0')));
}

}  // namespace recstatus_local

using recstatus_local::recFlag;

RecStatusViewController::RecStatusViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("RecStatusViewController"));
  resize(155, 24);
  recStatusLabel = named(new QLabel(recstatus_local::recTimeText(0), this), "recStatusLabel");
  recStatusLabel->setGeometry(24, 2, 127, 20);
}

QString RecStatusViewController::statusText() const { return recStatusLabel->text(); }

void RecStatusViewController::showStatus(const QString& text) { recStatusLabel->setText(text); }

void RecStatusViewController::prepareToRec() {
  logCall("prepareToRec");
  isPaused_ = false;
  showStatus(QStringLiteral("录像开启中..."));
  show();
}

void RecStatusViewController::startRecordWithResult(bool success) {
  logCall("startRecordWithResult", recFlag(success));
  isPaused_ = false;
  if (success) {
    recordIsWorking_ = true;
    showStatus(recstatus_local::recTimeText(recTimeCount_));
  } else {
    hideBadge();
  }
}

void RecStatusViewController::stopRecordWithResult(bool success) {
  logCall("stopRecordWithResult", recFlag(success));
  if (!success) return;
  hideBadge();
  recTimeCount_ = 0;
  showStatus(recstatus_local::recTimeText(0));
  lastNotice_ = QStringLiteral("录像文件已生成，请联系企业管理员获取");
}

void RecStatusViewController::pauseRecordWithResult(bool success) {
  logCall("pauseRecordWithResult", recFlag(success));
  if (!success) return;
  isPaused_ = true;
  showStatus(QStringLiteral("录像暂停"));
}

void RecStatusViewController::continueRecordWithResult(bool success) {
  logCall("continueRecordWithResult", recFlag(success));
  if (!success) return;
  isPaused_ = false;
  showStatus(recstatus_local::recTimeText(recTimeCount_));
}

void RecStatusViewController::startRecordFailedWithErrorId(int64_t errorId) {
  logCall("startRecordFailedWithErrorId", QString::number(errorId));
  hideBadge();
}

void RecStatusViewController::hideRecStatusView() {
  logCall("hideRecStatusView");
  hideBadge();
}

void RecStatusViewController::hideBadge() {
  recordIsWorking_ = false;
  isPaused_ = false;
  removeFromSuperview();
}

void RecStatusViewController::setRecordIsWorking(bool working) {
  recordIsWorking_ = working;
  logCall("setRecordIsWorking", recFlag(working));
}

void RecStatusViewController::setRecTimeCount(int64_t count) {
  recTimeCount_ = count;
  if (recordIsWorking_ && !isPaused_) showStatus(recstatus_local::recTimeText(count));
  logCall("setRecTimeCount", QString::number(count));
}

void RecStatusViewController::recordInfomationChange() { logCall("recordInfomationChange"); }

}  // namespace orbui
