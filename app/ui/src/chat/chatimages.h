#pragma once
// The named images of the messages, contacts and screenshot screens
// ("消息提示", "消息提示99+", the buttons' normal / hover / pressed images, ...),
// project-made artwork in the application's Qt resources under those names.
//
//   button->setIcon(QIcon(orbui::chatImage(QStringLiteral("消息提示"))));

#include <QPixmap>
#include <QString>

class QWidget;

namespace orbui {

// The image of that name (a null pixmap for a name the resources lack; the
// lack is logged once per name).
QPixmap chatImage(const QString& name);
// Whether the resources hold an image of that name.
bool hasChatImage(const QString& name);
// Shows the image of that name on a button (its icon, at the picture's size)
// or a label (its picture), and keeps the name in the control's "imageName"
// property.
void setNamedImage(QWidget* control, const QString& name);

}  // namespace orbui
