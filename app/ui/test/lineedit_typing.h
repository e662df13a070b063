// Typing into a line edit as the user does, for the view tests: retyping its
// text, pasting through the clipboard and opening its context menu. None of
// these drains; the caller does.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace orbuitest {

// Replaces the field's text as the user does: select all, erase, type; a text
// beyond ASCII arrives as an input method commits it.
inline void RetypeLineEdit(QLineEdit* field, const QString& text) {
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(field, text);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
  }
}

// Pastes `text` through the clipboard at the field's end.
inline void PasteIntoLineEdit(QLineEdit* field, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  field->setFocus(Qt::OtherFocusReason);
  field->end(false);
  QTest::keySequence(field, QKeySequence::Paste);
}

// Pastes `text` at the field's end, or types it there key by key.
inline void PasteOrTypeIntoLineEdit(QLineEdit* field, const QString& text, bool paste) {
  if (paste) {
    PasteIntoLineEdit(field, text);
  } else {
    QTest::keyClicks(field, text);
  }
}

// Shows the field's context menu without a nested event loop; the visible
// menu, or null when none opened.
inline QMenu* ShowLineEditMenu(QLineEdit* field) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
  QCoreApplication::sendEvent(field, &event);
  QMenu* menu = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
  }
  return menu;
}

}  // namespace orbuitest
