/*
 * Tags a control with a key held as a dynamic property, then turns the Enter and Leave events its
 * watcher filters into keyed crossings.
 */
#include "base/hoverbutton.h"

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace orbui {

void markHoverButton(QWidget* control, const char* key, QObject* watcher) {
  control->setProperty(kHoverButtonKeyProperty, QString::fromLatin1(key));
  control->setAttribute(Qt::WA_Hover, true);
  control->installEventFilter(watcher);
}

std::optional<HoverCrossing> hoverCrossingOf(const QObject* watched, const QEvent* event) {
  if (event->type() != QEvent::Enter && event->type() != QEvent::Leave) return std::nullopt;
  QString key = watched->property(kHoverButtonKeyProperty).toString();
  // An unset property reads as an empty string, so a control marked with an empty key reports
  // nothing.
  if (key.isEmpty()) return std::nullopt;
  return HoverCrossing{std::move(key), event->type() == QEvent::Enter};
}

}  // namespace orbui
