#include "meetingpanels/smallvideolistviewcontroller.h"

#include <QVBoxLayout>
#include <QWheelEvent>

#include "meeting/meetingviewcontroller.h"

namespace orbui {

SmallVideoListViewController::SmallVideoListViewController() : MeetingPanel() {
  setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  topView = new QWidget(this);
  topView->setObjectName(QStringLiteral("topView"));
  hideButton = new QPushButton(topView);
  hideButton->setObjectName(QStringLiteral("hideButton"));
  speakerView = new QWidget(this);
  speakerView->setObjectName(QStringLiteral("speakerView"));
  speakerLabel = new QLabel(QStringLiteral("当前发言: "), speakerView);
  speakerLabel->setObjectName(QStringLiteral("speakerLabel"));
  speakerLabel->setTextFormat(Qt::PlainText);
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

  connect(hideButton, &QPushButton::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->hideSmallVideoListTableView();
  });
  connect(topPageControlButton, &QPushButton::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->topPageUpButtonClickAction();
  });
  connect(bottomPageControlButton, &QPushButton::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->bottomPageDownButtonClickAction();
  });
}

void SmallVideoListViewController::setDelegate(MeetingViewController* delegate) {
  delegate_ = delegate;
  logCall("setDelegate");
}

void SmallVideoListViewController::reloadVideoListWithCurrentPage(int32_t page) {
  currentPage_ = page;
  logCall("reloadVideoListWithCurrentPage", QString::number(page));
}

void SmallVideoListViewController::changeTableViewHeight() { logCall("changeTableViewHeight"); }

void SmallVideoListViewController::reloadLocalCellState() { logCall("reloadLocalCellState"); }

void SmallVideoListViewController::changeLocaStreamToLeftBigVideo(bool toLeft) {
  localInBigVideo_ = toLeft;
  logCall("changeLocaStreamToLeftBigVideo", QString::number(toLeft));
}

void SmallVideoListViewController::getCurrentMeetingIs64BitRate(bool is64) {
  is64BitRate_ = is64;
  logCall("getCurrentMeetingIs64BitRate", QString::number(is64));
}

void SmallVideoListViewController::isShowListViewBorderColor(bool show) {
  showsBorder_ = show;
  setStyleSheet(show ? QStringLiteral("#SmallVideoListViewController { border: 1px solid rgba(255,255,255,0.12); }")
                     : QString());
  logCall("isShowListViewBorderColor", QString::number(show));
}

void SmallVideoListViewController::clearViewController() {
  currentPage_ = 0;
  localInBigVideo_ = false;
  logCall("clearViewController");
}

void SmallVideoListViewController::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  event->accept();
  if (dy == 0 || delegate_ == nullptr) return;
  delegate_->isScrollWheelPageUp(dy < 0);
}

}  // namespace orbui
