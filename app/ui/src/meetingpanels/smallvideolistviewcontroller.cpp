#include "meetingpanels/smallvideolistviewcontroller.h"

#include <QVBoxLayout>

namespace orbui {

SmallVideoListViewController::SmallVideoListViewController() : StandInPanel() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  topView = new QWidget(this);
  topView->setObjectName(QStringLiteral("topView"));
  speakerView = new QWidget(this);
  speakerView->setObjectName(QStringLiteral("speakerView"));
  speakerLabel = new QLabel(QStringLiteral("当前发言: "), speakerView);
  speakerLabel->setObjectName(QStringLiteral("speakerLabel"));
  topPageControlView = new QWidget(this);
  topPageControlView->setObjectName(QStringLiteral("topPageControlView"));
  topPageControlButton = new QPushButton(topPageControlView);
  topPageControlButton->setObjectName(QStringLiteral("topPageControlButton"));
  bottomPageControlView = new QWidget(this);
  bottomPageControlView->setObjectName(QStringLiteral("bottomPageControlView"));
  bottomPageControlButton = new QPushButton(bottomPageControlView);
  bottomPageControlButton->setObjectName(QStringLiteral("bottomPageControlButton"));
  layout->addWidget(topView);
  layout->addWidget(speakerView);
  layout->addWidget(topPageControlView);
  layout->addStretch(1);
  layout->addWidget(bottomPageControlView);
}

void SmallVideoListViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void SmallVideoListViewController::changeLocaStreamToLeftBigVideo(bool toLeft) {
  logCall("changeLocaStreamToLeftBigVideo", QString::number(toLeft));
}
void SmallVideoListViewController::clearViewController() { logCall("clearViewController"); }
void SmallVideoListViewController::reloadVideoListWithCurrentPage(int32_t page) {
  logCall("reloadVideoListWithCurrentPage", QString::number(page));
}
void SmallVideoListViewController::changeTableViewHeight() { logCall("changeTableViewHeight"); }
void SmallVideoListViewController::getCurrentMeetingIs64BitRate(bool is64) {
  logCall("getCurrentMeetingIs64BitRate", QString::number(is64));
}
void SmallVideoListViewController::reloadLocalCellState() { logCall("reloadLocalCellState"); }

}  // namespace orbui
