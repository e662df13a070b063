#pragma once
// The base of the in-meeting panels and small windows: each has its class's
// name and its one instance (shareInstance, the pages' and windows'
// registries). Every operation the meeting window calls writes a line to the
// application log ("<Class> <method> <arguments>"). A panel counts as open
// while its widget has a parent.

#include <QString>
#include <QWidget>

#include <cstdint>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

namespace orbui {

// The application log's line of a panel operation
// ("SmallVideoListViewController reloadVideoListWithCurrentPage 0").
namespace panelcalls {
// Logs "<Class> <method>[ <arguments>]".
void logCall(const QString& className, const char* method, const QString& arguments = QString());
}  // namespace panelcalls

class MeetingPanel : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit MeetingPanel(QWidget* parent = nullptr);

  // The panel's widget lies in another one.
  bool isViewInSuperview() const { return parentWidget() != nullptr; }
  // Takes the panel out of the view it lies in (hidden).
  void removeFromSuperview();
  // Puts the panel into the view, shown on top.
  void addToView(QWidget* superview);

 protected:
  void logCall(const char* method, const QString& arguments = QString()) const {
    panelcalls::logCall(className(), method, arguments);
  }
};

// A small top-level window of a meeting (speaker window, sharing panels).
class MeetingPanelWindow : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit MeetingPanelWindow(QWidget* parent = nullptr);
  void orderFront();
  void orderOut();
  void closeWindow();

 protected:
  void logCall(const char* method, const QString& arguments = QString()) const {
    panelcalls::logCall(className(), method, arguments);
  }
};

// The one instance of a panel or window class.
#define ORBUI_MEETING_PANEL_SHARED(Class) \
 public:                                  \
  static Class* shareInstance() { return OrbViewController::shareInstance<Class>(); }
#define ORBUI_MEETING_WINDOW_SHARED(Class) \
 public:                                   \
  static Class* shareInstance() { return OrbMacWindowController::shareInstance<Class>(); }

}  // namespace orbui
