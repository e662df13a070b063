/*
 * Keeps a title bar's close button on the plain or the hover picture, chosen by where the pointer
 * is. makeButton puts the caller's filter on the button alone, so the caller has to watch the
 * title itself and pass the events of both to titleEvent. From there pointerMoved picks the
 * picture and setImage shows it.
 */
#include "meetingpanels/panelclosebutton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include "chat/chatimages.h"

namespace orbui::panelclose {

void setImage(QPushButton* button, const QString& name) {
  if (button->property("imageName").toString() == name) return;
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
  setNamedImage(button, name);
  // The "×" goes only once an icon is there, so a picture that does not load still leaves
  // something to click.
  if (!button->icon().isNull()) button->setText(QString());
}

QPushButton* makeButton(QWidget* titleView, QObject* filter) {
  auto* button = new QPushButton(QStringLiteral("×"), titleView);
  button->setObjectName(QStringLiteral("closeViewButton"));
  button->setFlat(true);
  // Tab reaches it (a click leaves the keyboard where it is).
  button->setFocusPolicy(Qt::TabFocus);
  button->setAccessibleName(QStringLiteral("关闭"));
  button->setMouseTracking(true);
  button->installEventFilter(filter);
  setImage(button, QString::fromUtf8(kImage));
  return button;
}

QString imageName(const QPushButton* button) {
  return button != nullptr ? button->property("imageName").toString() : QString();
}

void pointerMoved(QPushButton* button, const QPoint& titleViewPoint) {
  setImage(button, QString::fromUtf8(button->geometry().contains(titleViewPoint) ? kHoverImage : kImage));
}

void titleEvent(QObject* watched, QEvent* event, QWidget* titleView, QPushButton* button) {
  if (watched != titleView && watched != button) return;
  if (event->type() == QEvent::MouseMove) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // mapToParent gives title coordinates because the button is a child of the title: with the
    // button at (900, 10), its point (5, 5) becomes (905, 15).
    pointerMoved(button, watched == titleView ? at : button->mapToParent(at));
  } else if (event->type() == QEvent::Leave && watched == titleView) {
    setImage(button, QString::fromUtf8(kImage));
  }
}

}  // namespace orbui::panelclose
