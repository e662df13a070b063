#pragma once
// The close button in a floating panel's title: its picture, kept by name in
// the button's "imageName" property, and the hover picture while the pointer
// is over it.

class QEvent;
class QObject;
class QPoint;
class QPushButton;
class QString;
class QWidget;

namespace orbui::panelclose {

inline constexpr const char* kImage = "弹框面板-关闭";
inline constexpr const char* kHoverImage = "弹框面板-关闭-hover";

// The flat "×" button `closeViewButton` in `titleView`, showing the plain
// picture; `filter` (the panel) watches its moves for titleEvent.
QPushButton* makeButton(QWidget* titleView, QObject* filter);
// Shows the picture `name` (nothing happens when it already shows).
void setImage(QPushButton* button, const QString& name);
// The picture shown; empty without a button.
QString imageName(const QPushButton* button);
// The pointer at `titleViewPoint` in the title's coordinates: the hover
// picture while it is over the button, else the plain one.
void pointerMoved(QPushButton* button, const QPoint& titleViewPoint);
// For the panel's event filter: moves over the title or the button follow
// the pointer, leaving the title shows the plain picture. The event goes on.
void titleEvent(QObject* watched, QEvent* event, QWidget* titleView, QPushButton* button);

}  // namespace orbui::panelclose
