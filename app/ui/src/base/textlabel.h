#pragma once
// The labels of the windows: every label is made here (the ones that show a
// picture too, so that none guesses once it is given a text), and shows its
// text as plain text, whatever the text holds.
//
// QLabel's own default (Qt::AutoText) draws a text that looks like HTML as
// rich text: a room, contact or meeting name such as
// `<img src="file:///...">` would load that file (a FIFO blocks the window,
// a device never ends), and `<b>`, `<a>`, `<font>`, `<span style>` would
// restyle the window or pose as its own text. Names, messages and notices
// come from others, so no label guesses.
//
//   titleLabel = named(makeTextLabel(titleView), "titleLabel");
//   auto* hint = makeTextLabel(QStringLiteral("按 Esc 键退出全屏"), view);
//   button->setToolTip(plainToolTip(reasonFromThePlatform));
//
// A label that is to draw markup of our own is a QLabel set to
// Qt::RichText at its call, with every outside part escaped
// (QString::toHtmlEscaped()); none does so today.

#include <QString>

class QLabel;
class QWidget;

namespace orbui {

// A label with Qt::PlainText, empty or with the text.
QLabel* makeTextLabel(QWidget* parent);
QLabel* makeTextLabel(const QString& text, QWidget* parent);

// A tool tip's text that shows as it is: Qt draws a tool tip that looks like
// HTML as rich text too (and has no plain mode), so such a text is escaped
// into a paragraph of its own; any other text is kept unchanged.
QString plainToolTip(const QString& text);

}  // namespace orbui
