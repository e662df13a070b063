/*
 * Sets colours and fonts through QPalette and QFont instead of style sheets; a helper edits a copy
 * and sets it back, so the widget's other roles and font attributes stay.
 */
#include "meetinglist/meetingpalette.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "base/textlabel.h"

namespace orbui {

void setMeetingTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, colour);
  widget->setPalette(p);
}

void fillMeetingBackground(QWidget* widget, const QColor& colour) {
  // A child widget otherwise lets its parent show through, and the Window colour below would not
  // be painted.
  widget->setAutoFillBackground(true);
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, colour);
  widget->setPalette(p);
}

QLabel* meetingPlainLabel(QWidget* parent, const char* name, int pixels, const QColor& colour, bool bold) {
  auto* label = makeTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  label->setFont(font);
  setMeetingTextColour(label, colour);
  return label;
}

}  // namespace orbui
