#pragma once
// The bases of every page of the desktop.
//
// OrbViewController: a page (a QWidget that is its own view). One instance
// per concrete class through shareInstance<T>() / newInstance<T>() /
// releaseInstance<T>(); registerInstance(p) makes a page built elsewhere the
// class's one. The view loads once (loadViewIfNeeded: on the first
// shareInstance, or when the widget is first polished): loadView() builds
// the widgets (the page's layout in code), then viewDidLoad(), whose base
// step runs setModelCallback() and then freshUIByLanguage(); a page that
// overrides viewDidLoad calls the base first and does its own work after.
// The process-wide flag isOnMasterView: true while the main window (not the
// login window) is the application's home window. A page's observers of the
// default notification center registered under the page itself (this) are
// removed when it is destroyed.
//
// OrbMacViewController: the base of the application's pages (and of
// NDAudioUtil); OrbViewController's registry, nothing more.
//
//   auto* page = OrbViewController::shareInstance<LoginViewController>();
//   EXPECT_EQ(page, OrbViewController::shareInstance<LoginViewController>());

#include <QString>
#include <QWidget>

#include "base/instanceregistry.h"

namespace orbui {

class OrbViewController : public QWidget, public PerClassInstances<OrbViewController> {
  Q_OBJECT

 public:
  explicit OrbViewController(QWidget* parent = nullptr);
  ~OrbViewController() override;


  // ---- the view
  // Builds the view once (loadView, then viewDidLoad).
  void loadViewIfNeeded();
  bool isViewLoaded() const { return viewLoaded_; }

  // ---- hooks
  // A page installs its model's result blocks here (it may call it again
  // later to install them anew). The base sets isSetModelCallback.
  virtual void setModelCallback();
  // A page sets its texts here. The base logs that the class lacks it.
  virtual void freshUIByLanguage();
  // A page resets itself when it is left. The base logs that the class
  // lacks it.
  virtual void clearViewController();
  // Sets the texts again (there is one language: the fixed texts).
  void changeLanguage();
  bool isSetModelCallback() const { return isSetModelCallback_; }

  // ---- the process-wide flag
  static bool getIsOnMasterView();
  static void setIsOnMasterView(bool onMasterView);

  // The concrete class's name (without the namespace), for log lines.
  QString className() const;

  // Names a widget after its outlet (tests and the accessibility tree find
  // it by that name) and returns it.
  template <class W>
  static W* named(W* widget, const char* outletName) {
    widget->setObjectName(QString::fromLatin1(outletName));
    return widget;
  }

 protected:
  // Builds the page's widgets. The base builds none.
  virtual void loadView();
  // After loadView: the base runs setModelCallback, then freshUIByLanguage.
  virtual void viewDidLoad();
  bool event(QEvent* event) override;

 private:
  // The registry of the accessors (one instance per concrete class).
  friend class PerClassInstances<OrbViewController>;
  static InstanceRegistry& registry();
  static void loadNewInstance(OrbViewController* page) { page->loadViewIfNeeded(); }

  bool viewLoaded_ = false;
  bool loadingView_ = false;
  bool isSetModelCallback_ = false;
};

class OrbMacViewController : public OrbViewController {
  Q_OBJECT

 public:
  explicit OrbMacViewController(QWidget* parent = nullptr);
  ~OrbMacViewController() override;
};

// The demangled name of a type without its namespaces ("LoginViewController").
QString orbuiClassName(const std::type_info& type);

}  // namespace orbui
