#pragma once
// The whiteboard's named images (placeholder art drawn in code: the same
// name gives the same pixels on every run) and the buttons that show them.
//
// WbImageButton: a checkable image button; with the base name N it shows
// "N-normal", and "N-down" while pressed or checked. Its accessible name is
// its tool tip (image-only buttons are found by it).

#include <QCursor>
#include <QPixmap>
#include <QPushButton>
#include <QString>

namespace orbui {

// The image of that name (any name: unknown ones get a generic glyph).
QPixmap whiteboardImage(const QString& name, int side = 28);
// The pencil pointer: the image "鼠标-画笔" with its hot spot at (1, 1).
QCursor whiteboardPencilCursor();

class WbImageButton : public QPushButton {
  Q_OBJECT

 public:
  explicit WbImageButton(QWidget* parent = nullptr);
  // The base name of the two images ("直线" shows "直线-normal" / "直线-down").
  void setImageName(const QString& name);
  QString imageName() const { return imageName_; }
  // The two images' names as given directly (the zoom button's background).
  void setImages(const QString& normal, const QString& down);
  QString normalImageName() const { return normal_; }
  QString downImageName() const { return down_; }
  // The tool tip, and the same text as the accessible name.
  void setToolTipAndName(const QString& tip);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString imageName_, normal_, down_;
};

}  // namespace orbui
