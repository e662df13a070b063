/*
 * Makes labels and tool tips show their text literally, markup included.
 */
#include "base/textlabel.h"

#include <QLabel>
#include <QTextDocument>

namespace orbui {

QLabel* makeTextLabel(QWidget* parent) { return makeTextLabel(QString(), parent); }

QLabel* makeTextLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString plainToolTip(const QString& text) {
  // "Room 5" comes back unchanged; "<b>Room</b>" is escaped, so its tags show as characters.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace orbui
