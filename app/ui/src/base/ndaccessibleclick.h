#pragma once
// Buttons whose action listens to clicked: their accessible actions (the
// press of every button, and the toggle of a two-state one) are a click, so a
// screen reader's action does what the pointer does: the check changes and
// clicked is emitted, once, synchronously.
//
//   NDAccessibleClick::attach(shareButton);
//
// Without it, the toggle action of a checkable QPushButton only changes the
// check (toggled, no clicked), and a controller that reacts to clicked never
// hears of it.
//
// The toolkit's own interface answers for the class QPushButton itself: a
// plain push button to be marked is made as an NDAccessibleClickButton (a
// subclass of QPushButton of its own name); subclasses of QPushButton of
// their own name need nothing more.

#include <QPushButton>

class QAbstractButton;
class QAccessibleInterface;
class QObject;
class QString;

namespace orbui {

class NDAccessibleClickButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
};

class NDAccessibleClick {
 public:
  // Marks the button (before its accessible interface is first asked for)
  // and installs the interface factory once. A two-state button whose check
  // means its function is off (a toolbar's microphone checked while muted)
  // tells the opposite: "checked" while its function is on.
  enum class Checked { kOn, kOff };
  static void attach(QAbstractButton* button, Checked checkedMeans = Checked::kOn);
  // Whether the button is marked.
  static bool isAttached(const QObject* object);

 private:
  static QAccessibleInterface* factory(const QString& className, QObject* object);
};

}  // namespace orbui
