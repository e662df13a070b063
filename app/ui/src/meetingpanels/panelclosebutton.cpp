#include "meetingpanels/panelclosebutton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <QVariant>

namespace orbui::panelclose {

void setImage(QPushButton* button, const QString& name) {
  if (button->property("imageName").toString() == name) return;
  button->setProperty("imageName", name);
  button->setStyleSheet(name == QString::fromUtf8(kHoverImage)
                            ? QStringLiteral("QPushButton { color: rgb(207, 10, 10); border: none; }")
                            : QStringLiteral("QPushButton { color: rgb(102, 102, 102); border: none; }"));
}

QPushButton* makeButton(QWidget* titleView, QObject* filter) {
  auto* button = new QPushButton(QStringLiteral("×"), titleView);
  button->setObjectName(QStringLiteral("closeViewButton"));
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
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
    pointerMoved(button, watched == titleView ? at : button->mapToParent(at));
  } else if (event->type() == QEvent::Leave && watched == titleView) {
    setImage(button, QString::fromUtf8(kImage));
  }
}

}  // namespace orbui::panelclose
