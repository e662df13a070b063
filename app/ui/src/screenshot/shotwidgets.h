#pragma once
// The screenshot tool's small widgets: ShotDragDot (one of the region's
// eight resize handles, filled with the accent colour) and ShotTextField
// (the annotation text: red, system font 18, word wrapping, Return starts a
// new line).

#include <QTextEdit>
#include <QWidget>

namespace orbui {

class ShotDragDot : public QWidget {
  Q_OBJECT

 public:
  explicit ShotDragDot(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ShotTextField : public QTextEdit {
  Q_OBJECT

 public:
  explicit ShotTextField(QWidget* parent = nullptr);
  // The field's text as typed (line breaks included).
  QString stringValue() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orbui
