// The incoming-call card's window.
#include "calling/meetingcalledwindowcontroller.h"

#include "calling/meetingcalledviewcontroller.h"

namespace orbui {

MeetingCalledWindowController::MeetingCalledWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("MeetingCalledWindowController"));
}

MeetingCalledWindowController::~MeetingCalledWindowController() = default;

void MeetingCalledWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  // A clear window: the content draws the rounded white card.
  setAttribute(Qt::WA_TranslucentBackground, true);
  // The card takes the keyboard when it opens (an invitation waits for its
  // answer; the keyboard answers it as the pointer does).
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  meetingCalledViewController = OrbViewController::shareInstance<MeetingCalledViewController>();
  setContentViewController(meetingCalledViewController);
  setFixedSize(MeetingCalledViewController::kWidth, MeetingCalledViewController::kHeight);
  setMovableByWindowBackground(true);
}

}  // namespace orbui
