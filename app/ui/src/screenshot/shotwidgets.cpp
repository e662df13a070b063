// The region's handles and the annotation text field.
#include "screenshot/shotwidgets.h"

#include <QColor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

namespace orbui {

// The parent owns the dot and, as QWidget does for a child, draws it inside its own area.
ShotDragDot::ShotDragDot(QWidget* parent) : QWidget(parent) {}

void ShotDragDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(1, 129, 198));
}

ShotTextField::ShotTextField(QWidget* parent) : QTextEdit(parent) {
  setObjectName(QStringLiteral("ShotTextField"));
  setFrameStyle(QFrame::NoFrame);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: 1px solid black; color: red; }"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // Breaks at word boundaries where it can and inside a word where it must, so with both scroll
  // bars off a long word still wraps into view.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Pasted rich text comes in as plain text, so stringValue() leaves out no formatting that the
  // user saw.
  setAcceptRichText(false);
  setTextInteractionFlags(Qt::TextEditorInteraction);
  document()->setDocumentMargin(0);
  setViewportMargins(0, 0, 0, 0);
  setTextColor(Qt::red);
}

QString ShotTextField::stringValue() const { return toPlainText(); }

void ShotTextField::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  // The caret in the text's colour.
  QPalette p = palette();
  p.setColor(QPalette::Text, Qt::red);
  setPalette(p);
}

void ShotTextField::keyPressEvent(QKeyEvent* event) {
  // Return starts a new line of the same text (it does not end the editing).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // insertText replaces a selection, as typing does. Shift+Return lands here too and gives the
    // same break, where QTextEdit alone would insert a line separator.
    textCursor().insertText(QStringLiteral("\n"));
    return;
  }
  QTextEdit::keyPressEvent(event);
}

}  // namespace orbui

#include "moc_shotwidgets.cpp"
