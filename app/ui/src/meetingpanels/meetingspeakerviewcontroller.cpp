#include "meetingpanels/meetingspeakerviewcontroller.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orbui {

MeetingSpeakerViewController::MeetingSpeakerViewController() : StandInPanel() {
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#MeetingSpeakerViewController { background-color: rgb(28,28,28); }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  speakerNameLabel = new QLabel(this);
  speakerNameLabel->setObjectName(QStringLiteral("speakerNameLabel"));
  speakerNameLabel->setStyleSheet(QStringLiteral("color: white;"));
  layout->addWidget(speakerNameLabel);
}
void MeetingSpeakerViewController::setMaxButtonisDisplay(bool display) {
  logCall("setMaxButtonisDisplay", QString::number(display));
}
void MeetingSpeakerViewController::setMeetingSpeakerName(const QString& name) {
  speakerName_ = name;
  speakerNameLabel->setText(name.isEmpty() ? QString() : QStringLiteral("当前发言: %1").arg(name));
  logCall("setMeetingSpeakerName", name);
}
void MeetingSpeakerViewController::disPlayLocalPreview() { logCall("disPlayLocalPreview"); }
void MeetingSpeakerViewController::setSpeakerMicrophoneStateWithIsMute(bool mute) {
  logCall("setSpeakerMicrophoneStateWithIsMute", QString::number(mute));
}

MeetingSpeakerWindowController::MeetingSpeakerWindowController() : StandInWindow() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  resize(248, 36);
}

void MeetingSpeakerWindowController::windowDidLoad() {
  StandInWindow::windowDidLoad();
  setContentViewController(MeetingSpeakerViewController::shareInstance());
}

}  // namespace orbui
