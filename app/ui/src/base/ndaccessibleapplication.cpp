#include "base/ndaccessibleapplication.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace orbui {

namespace ndaccessibleapplication_local {

// A menu that opens from a menu bar or another menu: it is in the tree
// already, under the item that opened it.
bool opensFromAMenu(const QMenu* menu) {
  for (const QObject* holder : menu->menuAction()->associatedObjects()) {
    if (qobject_cast<const QMenuBar*>(holder) != nullptr || qobject_cast<const QMenu*>(holder) != nullptr) return true;
  }
  return false;
}

// The visible menu popups no menu bar or menu holds (context menus,
// drop-down lists), in the order of the application's top-level widgets.
QList<QMenu*> openMenus() {
  QList<QMenu*> menus;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu != nullptr && menu->isVisible() && !opensFromAMenu(menu)) menus.append(menu);
  }
  return menus;
}

// A plain widget: as a top-level window a frame,
// or a dialog when it is one (a dialog's window type, or modal); inside
// another window the grouping it is.
class PlainWidgetWindow : public QAccessibleWidget {
 public:
  explicit PlainWidgetWindow(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}
  QAccessible::Role role() const override {
    const QWidget* w = widget();
    if (!w->isWindow()) {
      // A view drawn by hand that stands for a control of the toolkit's (a
      // list of cards) says so.
      bool given = false;
      const int role = w->property("orbAccessibleRole").toInt(&given);
      return given ? static_cast<QAccessible::Role>(role) : QAccessibleWidget::role();
    }
    const Qt::WindowType type = w->windowType();
    const bool dialog = type == Qt::Dialog || type == Qt::Sheet || w->windowModality() != Qt::NonModal;
    return dialog ? QAccessible::Dialog : QAccessible::Window;
  }
  // A drawing over the controls (the keyboard's focus mark) is no object
  // of the window's.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (widget()->property("orbAccessibleHidden").toBool()) s.invisible = true;
    return s;
  }
};

// A plain widget, or one of ours whose first class of the toolkit's own is
// QWidget (the toolkit's classes are named Q..., outside any namespace).
bool isPlainWidget(const QObject* object) {
  for (const QMetaObject* meta = object->metaObject(); meta != nullptr; meta = meta->superClass()) {
    if (meta == &QWidget::staticMetaObject) return true;
    const QByteArray name(meta->className());
    if (name.startsWith('Q') && !name.contains("::")) return false;
  }
  return false;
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
  // Asked with the object's own class first: a plain widget, or one of ours
  // built on QWidget alone (it may stand as a window, now or later).
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget != nullptr && className == QLatin1String(object->metaObject()->className()) && isPlainWidget(object)) {
    return new PlainWidgetWindow(widget);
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
