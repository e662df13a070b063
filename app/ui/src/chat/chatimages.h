#pragma once
// The named images of the messages, contacts and screenshot screens
// ("消息提示", "消息提示99+", the buttons' normal / hover / pressed images, ...),
// project-made artwork in the application's Qt resources under those names.
//
//   button->setIcon(QIcon(orbui::chatImage(QStringLiteral("消息提示"))));

#include <QPixmap>
#include <QString>

namespace orbui {

// The image of that name (a null pixmap for a name the resources lack; the
// lack is logged once per name).
QPixmap chatImage(const QString& name);
// Whether the resources hold an image of that name.
bool hasChatImage(const QString& name);

}  // namespace orbui
