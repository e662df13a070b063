#pragma once
// The incoming-call card's window: a clear, frameless floating window
// (tool, on top, never taking the focus from the window the user works in)
// that holds the shared MeetingCalledViewController and moves by its
// background. One instance for the whole run (shareInstance).

#include <QPointer>

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class MeetingCalledViewController;

class MeetingCalledWindowController : public OrbMacWindowController {
  Q_OBJECT
 public:
  explicit MeetingCalledWindowController(QWidget* parent = nullptr);
  ~MeetingCalledWindowController() override;

  QPointer<MeetingCalledViewController> meetingCalledViewController;

 protected:
  void windowDidLoad() override;
};

}  // namespace orbui
