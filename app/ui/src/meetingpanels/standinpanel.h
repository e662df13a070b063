#pragma once
// The first forms of the in-meeting panels and small windows whose own
// screens come later: each has its class's name, its one instance
// (shareInstance, the pages' and windows' registries) and the methods the
// meeting window calls, which only write a log line ("<Class> <method>
// <arguments>") and keep the little state the meeting window reads back.
// A panel counts as open while its widget has a parent.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

namespace orbui {

// The calls of every stand-in since the last clear, in order
// ("SmallVideoListViewController reloadVideoListWithCurrentPage 0").
namespace standins {
QStringList calls();
void clearCalls();
int countOf(const QString& call);
// Logs "<Class> <method>[ <arguments>]" and records it.
void logCall(const QString& className, const char* method, const QString& arguments = QString());
}  // namespace standins

class StandInPanel : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit StandInPanel(QWidget* parent = nullptr);

  // The panel's widget lies in another one.
  bool isViewInSuperview() const { return parentWidget() != nullptr; }
  // Takes the panel out of the view it lies in (hidden).
  void removeFromSuperview();
  // Puts the panel into the view, shown on top.
  void addToView(QWidget* superview);

 protected:
  void logCall(const char* method, const QString& arguments = QString()) const {
    standins::logCall(className(), method, arguments);
  }
};

// A stand-in top-level window (speaker window, sharing panels).
class StandInWindow : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit StandInWindow(QWidget* parent = nullptr);
  void orderFront();
  void orderOut();
  void closeWindow();

 protected:
  void logCall(const char* method, const QString& arguments = QString()) const {
    standins::logCall(className(), method, arguments);
  }
};

// The one instance of a stand-in class.
#define ORBUI_STANDIN_PANEL_SHARED(Class) \
 public:                                  \
  static Class* shareInstance() { return OrbViewController::shareInstance<Class>(); }
#define ORBUI_STANDIN_WINDOW_SHARED(Class) \
 public:                                   \
  static Class* shareInstance() { return OrbMacWindowController::shareInstance<Class>(); }

}  // namespace orbui
