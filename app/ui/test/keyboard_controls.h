#pragma once
// Keys to a window as the desktop sends them, and what a keyboard user
// needs of a control: the keyboard reaches it by Tab (a click leaves the
// keyboard where it is), the mark shows around it then, and assistive
// tools read it as a push button by its visible text.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "base/keyboardaccess.h"

namespace orbuitest::keyboardcontrols {

inline void KeyTo(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  orbui::keyboardaccess::installFocusRing();
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, mods);
    QCoreApplication::sendEvent(window->window()->windowHandle(), &event);
  }
  QCoreApplication::processEvents();
}

// `window` made the active window, the one the keys go to. (A popup that
// closed earlier can leave the application without an active window while
// the platform still has its window focused: made so again then.)
inline bool ActivateForKeys(QWidget* window) {
  window = window->window();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) return false;
  if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
  QCoreApplication::processEvents();
  return QApplication::activeWindow() == window;
}

// Tab within `window` until the focus is on `control` (at most `steps`
// presses): whether it got there.
inline bool TabOnto(QWidget* window, QWidget* control, int steps = 12) {
  for (int i = 0; i < steps && QApplication::focusWidget() != control; ++i) KeyTo(window, Qt::Key_Tab);
  return QApplication::focusWidget() == control;
}

// The control as a keyboard user and an assistive tool meet it, with the
// keyboard on it.
inline void ExpectAKeyboardControl(QWidget* control, const QString& name,
                                   QAccessible::Role role = QAccessible::Button) {
  ASSERT_NE(control, nullptr);
  SCOPED_TRACE(name.toStdString());
  EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << "Tab passes it by";
  EXPECT_FALSE(control->focusPolicy() & Qt::ClickFocus) << "a click takes the keyboard onto it";
  EXPECT_EQ(QApplication::focusWidget(), control);
  QWidget* ring = orbui::keyboardaccess::focusRing();
  EXPECT_TRUE(ring != nullptr && ring->isVisible()) << "no mark around it";
  if (ring != nullptr) {
    const QRect mark(ring->mapToGlobal(QPoint(0, 0)), ring->size());
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_TRUE(mark.intersects(at)) << "the mark stands away from it";
  }
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Name), name);
  EXPECT_EQ(a->role(), role);
}

// The list as a keyboard user meets it with the keyboard on it: Tab, not a
// click, brings the focus onto it; the ring shows around it and the mark of
// its current row, `row`, inside it.
inline void ExpectAKeyboardList(QAbstractItemView* list, int row) {
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus) << "Tab passes it by";
  EXPECT_FALSE(list->focusPolicy() & Qt::ClickFocus) << "a click takes the keyboard onto it";
  EXPECT_EQ(QApplication::focusWidget(), list);
  QWidget* ring = orbui::keyboardaccess::focusRing();
  EXPECT_TRUE(ring != nullptr && ring->isVisible()) << "no mark around it";
  ASSERT_TRUE(list->currentIndex().isValid()) << "no current row";
  EXPECT_EQ(list->currentIndex().row(), row);
  QWidget* mark = orbui::keyboardaccess::rowMark(list);
  ASSERT_TRUE(mark != nullptr && mark->isVisible()) << "no mark on its current row";
  const QRect at = list->visualRect(list->currentIndex());
  EXPECT_TRUE(mark->geometry().intersects(at)) << "the row's mark stands away from row " << row;
  EXPECT_TRUE(mark->geometry().contains(at.center())) << "the row's mark stands away from row " << row;
}

}  // namespace orbuitest::keyboardcontrols
