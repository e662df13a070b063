#pragma once
// The outgoing-call window: holds the shared MeetingCallingViewController,
// movable by its background, no zoom button. Its close button closes the
// call window and brings the main window back; it sends no hang-up.
// One instance for the whole run (shareInstance).

#include <QPointer>

#include "base/orbmacwindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"

class QCloseEvent;

namespace orbui {

class MeetingCallingWidonwController : public OrbMacWindowController {
  Q_OBJECT
 public:
  explicit MeetingCallingWidonwController(QWidget* parent = nullptr);
  ~MeetingCallingWidonwController() override;

  // The window delegate's close question: closes the call window, brings
  // the main window forward and answers YES.
  bool windowShouldClose();
  // Centres the window on the primary screen, shows it, raises it and makes
  // it key (what every opener does before it starts the call).
  void showCentred();

  QPointer<MeetingCallingViewController> meetingCallingViewController;

 protected:
  void windowDidLoad() override;
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace orbui
