#include "meetingpanels/meetingspeakerviewcontroller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "mtc/platform/dispatch.h"

namespace orbui {

MeetingSpeakerViewController::MeetingSpeakerViewController() : MeetingPanel() {
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#MeetingSpeakerViewController { background-color: rgb(28,28,28); }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  speakerMicrophoneButton = new QPushButton(this);
  speakerMicrophoneButton->setObjectName(QStringLiteral("speakerMicrophoneButton"));
  speakerMicrophoneButton->setFlat(true);
  speakerMicrophoneImageView = new QLabel(this);
  speakerMicrophoneImageView->setObjectName(QStringLiteral("speakerMicrophoneImageView"));
  speakingMicrophoneImageView = new QLabel(this);
  speakingMicrophoneImageView->setObjectName(QStringLiteral("speakingMicrophoneImageView"));
  speakingMicrophoneImageView->hide();
  speakerNameLabel = new QLabel(this);
  speakerNameLabel->setObjectName(QStringLiteral("speakerNameLabel"));
  speakerNameLabel->setTextFormat(Qt::PlainText);
  speakerNameLabel->setStyleSheet(QStringLiteral("color: white;"));
  maxButton = new QPushButton(this);
  maxButton->setObjectName(QStringLiteral("maxButton"));
  maxButton->hide();
  layout->addWidget(speakerMicrophoneButton);
  layout->addWidget(speakerMicrophoneImageView);
  layout->addWidget(speakingMicrophoneImageView);
  layout->addWidget(speakerNameLabel, 1);
  layout->addWidget(maxButton);
}

void MeetingSpeakerViewController::setMeetingSpeakerName(const QString& name) {
  speakerName_ = name;
  speakerNameLabel->setText(QStringLiteral("当前发言: %1").arg(name));
  logCall("setMeetingSpeakerName", name);
}

void MeetingSpeakerViewController::setSpeakerMicrophoneStateWithIsMute(bool mute) {
  muted_ = mute;
  speakerMicrophoneImageView->setVisible(!mute);
  speakerMicrophoneButton->setProperty("imageName",
                                       mute ? QStringLiteral("静音-开启-normal") : QStringLiteral("静音-关闭-normal"));
  logCall("setSpeakerMicrophoneStateWithIsMute", QString::number(mute));
}

void MeetingSpeakerViewController::setSpeakerMicrophoneCanBeHeard(bool heard) {
  speakingMicrophoneImageView->setVisible(heard);
  logCall("setSpeakerMicrophoneCanBeHeard", QString::number(heard));
}

void MeetingSpeakerViewController::setMaxButtonisDisplay(bool display) {
  logCall("setMaxButtonisDisplay", QString::number(display));
  QPointer<QPushButton> button(maxButton);
  mtc::platform::MainQueue::async([button, display] {
    if (button != nullptr) button->setVisible(display);
  });
}

void MeetingSpeakerViewController::disPlayLocalPreview() { logCall("disPlayLocalPreview"); }

MeetingSpeakerWindowController::MeetingSpeakerWindowController() : MeetingPanelWindow() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  resize(248, 36);
}

void MeetingSpeakerWindowController::windowDidLoad() {
  MeetingPanelWindow::windowDidLoad();
  setContentViewController(MeetingSpeakerViewController::shareInstance());
}

}  // namespace orbui
