#include "meetingpanels/temporarymicrophoneviewcontroller.h"

#include <QLabel>
#include <QLineEdit>

namespace orbui {

TemporaryMicrophoneViewController::TemporaryMicrophoneViewController() : MeetingPanel() {
  resize(100, 100);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#TemporaryMicrophoneViewController { background-color: rgba(0,0,0,0.7); "
                               "border-radius: 8px; }"));
  temporaryMicrophoneImageView = new QLabel(this);
  temporaryMicrophoneImageView->setObjectName(QStringLiteral("temporaryMicrophoneImageView"));
  temporaryMicrophoneImageView->setProperty("imageName", QStringLiteral("临时麦克风"));
  temporaryMicrophoneImageView->setGeometry(30, 20, 40, 40);
  // Takes the characters of the held key; never seen.
  temporaryTextField = new QLineEdit(this);
  temporaryTextField->setObjectName(QStringLiteral("temporaryTextField"));
  temporaryTextField->setGeometry(0, 0, 1, 1);
  temporaryTextField->setFrame(false);
  temporaryTextField->setStyleSheet(QStringLiteral("background: transparent; color: transparent;"));
}

TemporaryMicrophoneWindow::TemporaryMicrophoneWindow() : MeetingPanelWindow() {
  // Above every other window of the desktop, no frame, never the focus.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(100, 100);
}

void TemporaryMicrophoneWindow::setContentView(OrbViewController* content) {
  if (content != nullptr) setContentViewController(content);
}

}  // namespace orbui
