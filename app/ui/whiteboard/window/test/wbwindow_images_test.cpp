// Every picture the whiteboard window asks for by name is one of its own
// drawings: each image button of the built window (its tool bar, the tool
// bar's choice panels, the boards' buttons) and the pictures it draws
// directly (the drag handle, the tabs' delete button, the pencil pointer)
// show a picture of their name, not the glyph an unknown name gets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include <set>

#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbwindow_images_test {

QImage WbwiPicture(const QString& name) {
  return orbui::whiteboardImage(name, 28).toImage().convertToFormat(QImage::Format_ARGB32);
}

class WbWindowImagesTest : public wbwintest::WbWindowFixture {};

TEST_F(WbWindowImagesTest, EveryPictureTheWindowNamesIsADrawingOfItsOwn) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  ASSERT_NE(window, nullptr);
  std::set<QString> names;
  size_t buttons = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* b = qobject_cast<orbui::WbImageButton*>(w);
    if (b == nullptr) continue;
    ++buttons;
    if (!b->imageName().isEmpty()) {
      names.insert(b->imageName() + QStringLiteral("-normal"));
      names.insert(b->imageName() + QStringLiteral("-down"));
    }
    if (!b->normalImageName().isEmpty()) names.insert(b->normalImageName());
    if (!b->downImageName().isEmpty()) names.insert(b->downImageName());
  }
  EXPECT_GE(buttons, 20u) << "the window's image buttons were not found";
  for (const char* drawn : {"拖动-normal", "删除白板-normal", "删除白板-down", "鼠标-画笔"})
    names.insert(QString::fromUtf8(drawn));

  const QImage unknown = WbwiPicture(QStringLiteral("没有这个图-normal"));
  for (const QString& name : names) {
    EXPECT_NE(WbwiPicture(name), unknown) << name.toStdString() << " is drawn as an unknown name";
  }
}

}  // namespace wbwindow_images_test
