#include "meetingpanels/temporarymicrophoneviewcontroller.h"

namespace orbui {

TemporaryMicrophoneViewController::TemporaryMicrophoneViewController()
    : StandInPanel() {}

TemporaryMicrophoneWindow::TemporaryMicrophoneWindow() : StandInWindow() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(100, 100);
}

void TemporaryMicrophoneWindow::setContentView(OrbViewController* content) {
  if (content != nullptr) setContentViewController(content);
}

}  // namespace orbui
