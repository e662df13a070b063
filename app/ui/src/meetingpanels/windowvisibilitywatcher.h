#pragma once
// WindowVisibilityWatcher: whether a top-level window can be seen, as the
// desktop tells it. Qt's exposure says the window is mapped and drawable;
// on X11 the server's visibility notices add whether other windows cover it
// fully (a window of an alpha visual is composited apart and never counts
// as covered: watch windows of the screen's own visual). The report comes
// on the main thread, once per change, while the window is meant to show.
//
//   auto* watcher = new WindowVisibilityWatcher(window, [](bool seen) { ... });

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace orbui {

namespace windowvisibility_local {
class XVisibilityFilter;
}

class WindowVisibilityWatcher : public QObject {
  Q_OBJECT

 public:
  // A child of the window; onChange(seen) at every change.
  WindowVisibilityWatcher(QWidget* window, std::function<void(bool seen)> onChange);
  ~WindowVisibilityWatcher() override;

  // The window can be seen now (its last report).
  bool isSeen() const { return seen_; }
  // The window is taken away by us: no report, the next show starts anew.
  void forget();
  // Watches the window's native window (again after it changed).
  void watch();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class windowvisibility_local::XVisibilityFilter;
  void setObscured(bool obscured);
  void visibilityMayHaveChanged();

  QPointer<QWidget> window_;
  std::function<void(bool)> onChange_;
  bool seen_ = false;
  bool obscured_ = false;
  // Shown again after a hide of our own: not exposed yet is not covered.
  bool awaitingExposure_ = false;
  std::unique_ptr<windowvisibility_local::XVisibilityFilter> filter_;
};

}  // namespace orbui
