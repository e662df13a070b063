#pragma once
// The base of every window of the desktop: a top-level widget that holds
// one page (its content view controller), with one instance per concrete
// class through shareInstance<T>() / newInstance<T>() / releaseInstance<T>()
// (a registry of its own, apart from the pages'). The window loads once
// (loadWindowIfNeeded: on the first shareInstance, or when it is first
// polished): loadWindow() builds it, then windowDidLoad().
//
//   auto* window = OrbMacWindowController::shareInstance<LoginWindowController>();
//   window->setContentViewController(OrbViewController::shareInstance<LoginViewController>());
//   window->showWindow();

#include <QPointer>
#include <QWidget>

#include "base/instanceregistry.h"

class QVBoxLayout;

namespace orbui {

class OrbViewController;

class OrbMacWindowController : public QWidget, public PerClassInstances<OrbMacWindowController> {
  Q_OBJECT

 public:
  explicit OrbMacWindowController(QWidget* parent = nullptr);
  ~OrbMacWindowController() override;


  // ---- the window
  void loadWindowIfNeeded();
  bool isWindowLoaded() const { return windowLoaded_; }
  // Shows the window (loading it first), raises and activates it.
  void showWindow();

  // The page that fills the window: it becomes the window's child and is
  // loaded; the page it replaces is taken out (not deleted: it stays its
  // class's shared instance).
  void setContentViewController(OrbViewController* page);
  OrbViewController* contentViewController() const;

  // Dragging the window's background moves the window.
  void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
  bool isMovableByWindowBackground() const { return movableByBackground_; }

  // The title-bar buttons of a top-level window: zoom (maximise), close and
  // minimise. A shown window keeps its place and its keyboard.
  static void setStandardButtonsEnabled(QWidget* window, bool zoom, bool close, bool minimise);
  static void setZoomButtonHidden(QWidget* window, bool hidden);
  // Changed (a dynamic property of the window, counting) each time a shown
  // window takes new title-bar flags in place: the window system's event
  // mask of its native window is Qt's own again, for a watcher to redo.
  static constexpr const char* kTitleBarFlagsChangedProperty = "orbTitleBarFlagsChanged";

  QString className() const;
  // The product's name as the edition names it ("QuorvanOrb通用版" when it
  // names none): the title of every window that has no title of its own.
  static QString productName();

 protected:
  // Builds the window's widgets. The base builds none.
  virtual void loadWindow();
  // After loadWindow. The base does nothing.
  virtual void windowDidLoad();
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The registry of the accessors (one instance per concrete class).
  friend class PerClassInstances<OrbMacWindowController>;
  static InstanceRegistry& registry();
  static void loadNewInstance(OrbMacWindowController* window) { window->loadWindowIfNeeded(); }

  QVBoxLayout* contentLayout_ = nullptr;
  QPointer<OrbViewController> content_;
  bool windowLoaded_ = false;
  bool loadingWindow_ = false;
  bool movableByBackground_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace orbui
