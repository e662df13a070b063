#pragma once
// The settings window: it holds the shared page switcher
// (LoginSettingViewController) as its content, cannot be resized or zoomed
// and moves when its background is dragged. Closing it closes the switcher
// and, while the outgoing-call window is on screen, gives that window its
// camera preview back.
//
//   LoginSettingWindowController::frontSettingWindow();  // centred, key, front
//   OrbViewController::shareInstance<LoginSettingViewController>()->initLoginSettingViewWithLoginSuccess(true, false);

#include <QPointer>

#include "base/orbmacwindowcontroller.h"

class QCloseEvent;
class QKeyEvent;
class QWidget;

namespace orbui {

class LoginSettingViewController;
class MeetingCallingViewController;

class LoginSettingWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit LoginSettingWindowController(QWidget* parent = nullptr);
  ~LoginSettingWindowController() override;

  // The shared settings window, centred on the main screen, made key and
  // front (with the switcher as its content unless the in-meeting panel
  // holds it).
  static LoginSettingWindowController* frontSettingWindow();
  // Closes the shared window when it is on screen (the closing steps run).
  static void closeSettingWindow();
  // Makes the switcher the shared window's content (the switcher's opening).
  static void hostSettingView(LoginSettingViewController* view);
  // The closing steps (the window's close runs them).
  void windowWillClose();

  QPointer<LoginSettingViewController> loginSettingViewController;
  QPointer<MeetingCallingViewController> meetingCallingViewController;

 protected:
  void windowDidLoad() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orbui
