#pragma once
// Controls that change their image under the pointer: each carries a key
// (its "HoverButtonKey" property) and the page that watches it hears the
// pointer cross into and out of it by that key.
//
//   markHoverButton(moreButton, "More", this);
//   ...
//   bool Page::eventFilter(QObject* watched, QEvent* event) {
//     if (const auto c = hoverCrossingOf(watched, event)) c->entered ? mouseEntered(c->key) : mouseExited(c->key);
//     return Base::eventFilter(watched, event);
//   }

#include <QString>
#include <optional>

class QEvent;
class QObject;
class QWidget;

namespace orbui {

inline constexpr const char* kHoverButtonKeyProperty = "HoverButtonKey";

// Gives `control` its key, turns its hover events on and lets `watcher`
// filter its events.
void markHoverButton(QWidget* control, const char* key, QObject* watcher);

struct HoverCrossing {
  QString key;
  bool entered = false;  // false: the pointer left
};

// The pointer's crossing into (Enter) or out of (Leave) a control that
// carries a key; nullopt for any other event or a control without one.
std::optional<HoverCrossing> hoverCrossingOf(const QObject* watched, const QEvent* event);

}  // namespace orbui
