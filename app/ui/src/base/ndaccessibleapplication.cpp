#include "base/ndaccessibleapplication.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace orbui {

namespace ndaccessibleapplication_local {

// The visible menu popups, in the order of the application's top-level widgets.
QList<QMenu*> openMenus() {
  QList<QMenu*> menus;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu != nullptr && menu->isVisible()) menus.append(menu);
  }
  return menus;
}

class ApplicationWithMenus : public QAccessibleApplication {
 public:
  int childCount() const override { return QAccessibleApplication::childCount() + int(openMenus().size()); }

  QAccessibleInterface* child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows) return QAccessibleApplication::child(index);
    const QList<QMenu*> menus = openMenus();
    const int at = index - windows;
    return at >= 0 && at < int(menus.size()) ? QAccessible::queryAccessibleInterface(menus.at(at)) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const int index = QAccessibleApplication::indexOfChild(child);
    if (index >= 0 || child == nullptr) return index;
    const int at = int(openMenus().indexOf(qobject_cast<QMenu*>(child->object())));
    return at >= 0 ? QAccessibleApplication::childCount() + at : -1;
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (object != nullptr && object == qApp && className == QLatin1String("QApplication")) {
    return new ApplicationWithMenus;
  }
  return nullptr;
}

}  // namespace ndaccessibleapplication_local

void installAccessibleApplication() {
  static bool installed = false;
  if (installed || qApp == nullptr) return;
  installed = true;
  QAccessible::installFactory(&ndaccessibleapplication_local::factory);
  // An interface Qt made for the application before (the accessibility
  // bridge may ask for it at start-up) goes; the next question gets ours.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(qApp);
  if (made != nullptr && dynamic_cast<ndaccessibleapplication_local::ApplicationWithMenus*>(made) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace orbui
