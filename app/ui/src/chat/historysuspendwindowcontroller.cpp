/*
 * Sets up a frameless tool window that stays above others: the constructor fixes the window flags,
 * and windowDidLoad makes the background see-through so that only the content placed in it shows.
 */
#include "chat/historysuspendwindowcontroller.h"

namespace orbui {

HistorySuspendWindowController::HistorySuspendWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("HistorySuspendWindowController"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

HistorySuspendWindowController::~HistorySuspendWindowController() = default;

void HistorySuspendWindowController::windowDidLoad() {
  // A clear background: the card draws its own.
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

}  // namespace orbui

#include "moc_historysuspendwindowcontroller.cpp"
