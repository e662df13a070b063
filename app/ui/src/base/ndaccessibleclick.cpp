/*
 * Turns the press and toggle actions of a marked button into QAbstractButton::click(). attach
 * writes two dynamic properties on the button and registers one factory with QAccessible. When Qt
 * asks for a button's interface, the factory looks for the mark and answers with
 * NDClickingButtonAccessible, which reads check, enabled state and caption from the live button at
 * each call and so keeps no copy that could go stale.
 */
#include "base/ndaccessibleclick.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <mutex>

namespace orbui {

namespace ndaccessibleclick_local {

constexpr char kNDAccessibleClickProperty[] = "orbAccessibleActionClicks";
constexpr char kNDCheckedMeansOffProperty[] = "orbAccessibleCheckedMeansOff";

// A button's accessible side whose one action clicks it.
class NDClickingButtonAccessible : public QAccessibleWidget {
 public:
  explicit NDClickingButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    QAbstractButton* b = button();
    if (b->isCheckable()) {
      s.checkable = true;
      // The two flags differ exactly when the function is on: a microphone button checked while
      // muted and marked kOff gives true != true, so it is told as unchecked.
      s.checked = b->isChecked() != b->property(kNDCheckedMeansOffProperty).toBool();
    }
    if (b->isDown()) s.pressed = true;
    if (auto* push = qobject_cast<QPushButton*>(b); push != nullptr && push->isDefault()) s.defaultButton = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    QString out = QAccessibleWidget::text(t);
    // A name from the base class wins; only without one does the caption serve, with its mnemonic
    // marks dropped, so "&Share" is read as "Share".
    if (t == QAccessible::Name && out.isEmpty()) {
      out = button()->text();
      out.remove(QLatin1Char('&'));
    }
    return out;
  }

  QStringList actionNames() const override {
    QStringList names;
    // A push button is pressed; a two-state one is toggled as well (both
    // are its click).
    if (widget()->isEnabled()) {
      names << pressAction();
      if (button()->isCheckable()) names << toggleAction();
    }
    names << QAccessibleWidget::actionNames();
    return names;
  }

  void doAction(const QString& actionName) override {
    if (actionName == toggleAction() || actionName == pressAction()) {
      // What a click does: the check changes and clicked is emitted.
      if (widget()->isEnabled()) button()->click();
      // Ends here for a disabled button too, so the base class never gets to act on these two
      // actions.
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }

  QStringList keyBindingsForAction(const QString& actionName) const override {
    if (actionName == toggleAction() || actionName == pressAction()) return {};
    return QAccessibleWidget::keyBindingsForAction(actionName);
  }
};

}  // namespace ndaccessibleclick_local

void NDAccessibleClick::attach(QAbstractButton* button, Checked checkedMeans) {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&NDAccessibleClick::factory); });
  if (button == nullptr) return;
  button->setProperty(ndaccessibleclick_local::kNDAccessibleClickProperty, true);
  button->setProperty(ndaccessibleclick_local::kNDCheckedMeansOffProperty, checkedMeans == Checked::kOff);
}

bool NDAccessibleClick::isAttached(const QObject* object) {
  return object != nullptr && object->property(ndaccessibleclick_local::kNDAccessibleClickProperty).toBool();
}

QAccessibleInterface* NDAccessibleClick::factory(const QString& className, QObject* object) {
  Q_UNUSED(className);
  auto* button = qobject_cast<QAbstractButton*>(object);
  // Null leaves the object to Qt's other factories, so unmarked buttons keep their usual
  // interface.
  if (button == nullptr || !isAttached(button)) return nullptr;
  return new ndaccessibleclick_local::NDClickingButtonAccessible(button);
}

}  // namespace orbui
