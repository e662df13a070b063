#pragma once
// The named images of the messages, contacts and screenshot screens
// ("消息提示", "消息提示99+", the buttons' normal / hover / pressed images, ...),
// project-made artwork in the application's Qt resources under those names.
//
//   button->setIcon(QIcon(orbui::chatImage(QStringLiteral("消息提示"))));

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QWidget;

namespace orbui {

// The image of that name (a null pixmap for a name the resources lack; the
// lack is logged once per name).
QPixmap chatImage(const QString& name);
// Whether the resources hold an image of that name.
bool hasChatImage(const QString& name);
// Shows the picture of that name (namedPicture: the table's or a drawn
// family's) on a button (its icon, at the picture's size)
// or a label (its picture), and keeps the name in the control's "imageName"
// property.
void setNamedImage(QWidget* control, const QString& name);
// Draws a control's background as the frame picture of that name (an input
// field's or a drop-down button's frame: its edges kNamedFrameEdge pixels
// wide as drawn, its middle stretched), and keeps the name in the control's
// "imageName" property.
constexpr int kNamedFrameEdge = 4;
// `rules` are further style rules of the control (its title's colour, ...;
// "$self" in them stands for the control's own selector, as in
// "$self:disabled{...}").
void setNamedFrame(QWidget* control, const QString& name, const QString& rules = QString());
// Draws a check box's box as the picture of one of those names (ticked,
// not ticked) at its size, the second one at first. Which one shows is the
// caller's (showCheckBoxImage), not the box's state: a box may keep its old
// picture until what it switches has answered. The name shown is kept in
// the box's "imageName" property.
void setCheckBoxImages(QCheckBox* box, const QString& ticked, const QString& unticked);
void showCheckBoxImage(QCheckBox* box, bool ticked);

// A family of pictures drawn in code rather than kept in the table: what
// it is, every name of it, and its drawing of one of them. The video
// pictures' names ("麦克风-开-台标", "staticPicture", ...) are drawn by each
// video view at its own size; a bar that shadows a table name for its own
// look (the toolbar's "三角箭头-normal") reads it through its own reader.
struct DrawnImageFamily {
  QString family;
  QStringList names;
  std::function<QPixmap(const QString&)> draw;
};
// The window's drawn families: the meeting toolbar's glyphs, the
// participants panel's, the home page's tiles, the video tiles', the
// gallery's, the big video's, the sharing bar's, the meeting and booking
// lists' rows, the temporary microphone's.
std::vector<DrawnImageFamily> drawnImageFamilies();
// The picture of a name: the table's, else its first family's drawing;
// null for a name of neither.
QPixmap namedPicture(const QString& name);

// What a picture that tells a state says to a screen reader (its accessible
// name): "麦克风已关闭" for the muted microphone mark, ...; "" for a picture
// that tells nothing beside its text. Never the picture's own name.
QString pictureAccessibleName(const QString& name);

}  // namespace orbui
