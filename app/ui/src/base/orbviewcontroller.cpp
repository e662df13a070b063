/*
 * Takes a page through its one-time load, whether a caller asks for it or the widget's Polish
 * event comes first. Two flags guard that load, and its hooks run in a fixed order, callbacks
 * before texts. The base hooks log the run-time class name, so the line tells which page has no
 * override.
 */
#include "base/orbviewcontroller.h"

#include <cxxabi.h>

#include <QEvent>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "mtc/platform/notification.h"
#include "orb/modelhelpers.h"

namespace orbui {

namespace orbviewcontroller_detail {
std::atomic<bool> gIsOnMasterView{false};
}  // namespace orbviewcontroller_detail

QString orbuiClassName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, so free releases the result; if it fails, the raw type
  // name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  // "orbui::LoginViewController" gives "LoginViewController"; a name without "::" is kept whole.
  return colons < 0 ? name : name.mid(colons + 2);
}

OrbViewController::OrbViewController(QWidget* parent) : QWidget(parent) {}

OrbViewController::~OrbViewController() {
  // Observers a page registered under itself end with it.
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

InstanceRegistry& OrbViewController::registry() {
  // Never destroyed: the last instances go with the application, not after it.
  static auto* instances = new InstanceRegistry();
  return *instances;
}

void OrbViewController::loadViewIfNeeded() {
  // loadingView_ turns away a nested call made while loadView is still running, so the widgets are
  // not built twice.
  if (viewLoaded_ || loadingView_) return;
  loadingView_ = true;
  loadView();
  viewLoaded_ = true;
  loadingView_ = false;
  // viewLoaded_ is already true here, so a hook that calls loadViewIfNeeded returns at once.
  viewDidLoad();
}

void OrbViewController::loadView() {}

void OrbViewController::viewDidLoad() {
  setModelCallback();
  freshUIByLanguage();
}

void OrbViewController::setModelCallback() { isSetModelCallback_ = true; }

void OrbViewController::freshUIByLanguage() {
  orb::ConsoleLog((className() + QStringLiteral("需要重写－(void)freshUIByLanguage:(NSString *)language")).toStdString());
}

void OrbViewController::clearViewController() {
  orb::ConsoleLog((className() + QStringLiteral("需要重写-(void)clearViewController")).toStdString());
}

void OrbViewController::changeLanguage() { freshUIByLanguage(); }

bool OrbViewController::getIsOnMasterView() { return orbviewcontroller_detail::gIsOnMasterView.load(); }

void OrbViewController::setIsOnMasterView(bool onMasterView) {
  orbviewcontroller_detail::gIsOnMasterView.store(onMasterView);
}

// typeid follows the dynamic type: called from this base's constructor or destructor it names
// OrbViewController, not the concrete page.
QString OrbViewController::className() const { return orbuiClassName(typeid(*this)); }

bool OrbViewController::event(QEvent* event) {
  // A page made with new and shown without shareInstance still loads its
  // view before it first paints.
  if (event->type() == QEvent::Polish) loadViewIfNeeded();
  return QWidget::event(event);
}

OrbMacViewController::OrbMacViewController(QWidget* parent) : OrbViewController(parent) {}

OrbMacViewController::~OrbMacViewController() = default;

}  // namespace orbui

#include "moc_orbviewcontroller.cpp"
