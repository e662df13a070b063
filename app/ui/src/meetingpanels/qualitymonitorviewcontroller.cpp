#include "meetingpanels/qualitymonitorviewcontroller.h"

namespace orbui {

// ---- the call-statistics panel

QualityMonitorViewController::QualityMonitorViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("QualityMonitorViewController"));
  resize(984, 544);
}
void QualityMonitorViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void QualityMonitorViewController::initQualityMonitorViewWithMeetingData(
    const std::shared_ptr<orb::MeetingDetailData>&) {
  logCall("initQualityMonitorViewWithMeetingData");
}
void QualityMonitorViewController::setWindowHeight(int32_t height) {
  windowHeight_ = height;
  logCall("setWindowHeight", QString::number(height));
}
void QualityMonitorViewController::updateViewWithDataArray(
    const std::vector<std::shared_ptr<orb::RtcStatsDetailData>>& rows, int32_t type) {
  logCall("updateViewWithDataArray", QStringLiteral("%1 %2").arg(QString::number(rows.size()), QString::number(type)));
}
void QualityMonitorViewController::clearQualityMonitorData() { logCall("clearQualityMonitorData"); }

}  // namespace orbui
