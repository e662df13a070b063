#pragma once
// The keyboard's way through the windows:
//
// - the focus mark: a ring drawn around the control that has the keyboard
//   focus, in every window of the application, while the keyboard is what
//   moves and uses the focus (Tab, Shift+Tab, a key typed on the control);
//   a press of the pointer puts it away until the keyboard comes back.
//   Text fields show their caret and get none;
//
//     orbui::keyboardaccess::installFocusRing();   // once, after the QApplication
//
// - a panel or menu shown inside a window takes the focus onto its first
//   control, and gives it back to where it was when it goes;
//
//     keyboardaccess::focusWhileShown(prompt, prompt's default button);
//
// - Return on a focused push button presses it, in every window (installed
//   with the ring; a switch's Return is its window's); pressFocusedButton
//   where a view takes Return before its controls do.

#include <functional>
#include <initializer_list>

class QAbstractItemView;
class QKeyEvent;
class QObject;
class QWidget;
class QWindow;

namespace orbui::keyboardaccess {

void installFocusRing();
// The ring's widget while it shows (null otherwise): for tests.
QWidget* focusRing();

// The keyboard, not the pointer, moved or used the focus last (the focus
// mark shows then): views that mark a keyboard row of their own ask it.
bool keyboardInUse();
// The focused widget takes typed text (an editable field): keys typed there
// are its own.
bool typesText(const QWidget* widget);
// Return or the keypad's Enter, without other modifiers.
bool isReturnKey(const QKeyEvent* event);
// The focused widget of that window is a shown, enabled button: clicked.
bool pressFocusedButton(QWindow* window);
// The focused widget is a shown, enabled button inside `view`: clicked (a
// view's Return on the button the keyboard is on, before its own meaning).
bool pressFocusedButtonWithin(const QWidget* view);

// Return (`event`) on a focused, shown, enabled button inside `view`: the
// button is clicked (true).
bool returnPressesButtonIn(QWidget* view, const QKeyEvent* event);

// Tab goes from each to the next, in that order (Shift+Tab back).
void chainTabOrder(std::initializer_list<QWidget*> order);

// Tab (`next`) or Shift+Tab from the focused one of `order` to the next
// shown, enabled one that takes Tab, round from the last to the first: the
// keyboard stays in a prompt laid over a window (a view's
// focusNextPrevChild). False when the focus is on none of them.
bool tabWithin(std::initializer_list<QWidget*> order, bool next);

// Tab passes by `control` while one of `covers` shows over it (a control
// left behind the views that cover it); it takes the keyboard again once
// none does.
void reachableWhileUncovered(QWidget* control, std::initializer_list<QWidget*> covers);

// The `revealed` controls show once Tab or Shift+Tab brings the focus onto
// one of `controls` (what the pointer's hover reveals, such as a button's arrow,
// is revealed to the keyboard when it reaches the button's group).
void showWhenFocused(std::initializer_list<QWidget*> revealed, std::initializer_list<QWidget*> controls);

// `reached` runs each time Tab or Shift+Tab brings the focus onto `control`
// (what the pointer's hover does there, done for the keyboard), as long as
// `owner` lives.
void whenTabReaches(QWidget* control, QObject* owner, std::function<void()> reached);

// While `view` shows, the keyboard focus is on `first` (the focus it took
// goes back when the view hides, if that control still shows).
void focusWhileShown(QWidget* view, QWidget* first);

// A list the keyboard reaches as a whole: Tab (never a click) brings the
// focus onto it, Up, Down, Home, End, Page Up and Page Down move its current
// row (marked inside the list while the keyboard is in use), Return acts on
// that row and the menu key (or Shift+F10) opens its menu. Text typed on the
// list is no search among its rows. The list's own selection is left alone:
// what a row's click does is the list's, and `act` does it.
struct RowKeys {
  std::function<void(int row)> act;
  std::function<void(int row)> menu;  // may be empty: no menu
  // Extra keys on the current row (Ctrl+C): true when the key was taken.
  std::function<bool(int row, QKeyEvent* key)> other;
  // The keyboard comes onto the last row first (the newest of a log).
  bool fromLast = false;
};
void rowsByKeys(QAbstractItemView* list, RowKeys keys);
// The list's mark of its current row (null while it does not show): for tests.
QWidget* rowMark(QAbstractItemView* list);

}  // namespace orbui::keyboardaccess
