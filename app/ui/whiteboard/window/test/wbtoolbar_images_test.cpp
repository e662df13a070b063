// The whiteboard's drawn images, the image button and the pencil pointer.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <set>
#include <vector>

#include "gui_fixture.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbtoolbar_images_test {

using orbui::WbImageButton;
using orbui::whiteboardImage;

// The suite adds nothing to PlainGuiTest. Its tests compare rendered pixels, so every picture has
// to pass through the two helpers below before it is compared.
class WbToolbarImagesTest : public orbuitest::PlainGuiTest {};

// Both sides of a comparison are brought to ARGB32 because QImage equality also depends on the
// format. The default side of 28 matches the size the button test gives its widget.
QImage imageOf(const QString& name, int side = 28) {
  return whiteboardImage(name, side).toImage().convertToFormat(QImage::Format_ARGB32);
}

// QWidget::grab renders the widget into a pixmap, so a button can be compared without being shown
// on a screen.
QImage grabbed(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// These are base names without a state suffix; the loop below appends "-normal" and "-down" to
// each. A name added here must have a resting picture that differs from all the others.
const char* const kKnownBases[] = {
    "铅笔",       "文本框",     "矩形", "椭圆",     "直线",     "区域清除",     "清除屏幕",     "粗细-2px",
    "粗细-6px",   "粗细-9px",   "白色", "红色",     "橙色",     "黄色",         "绿色",         "蓝色",
    "紫色",       "自定义",     "抓手", "撤销",     "还原",     "选择图片",     "插入图片",     "放大缩小-背景图",
    "收起工具栏", "展开工具栏", "拖动", "新建白板", "保存白板", "协作人员列表", "删除所有白板", "删除白板"};

TEST_F(WbToolbarImagesTest, EveryKnownNameHasItsOwnGlyphAndItsDownLookDiffers) {
  // A name that is not known yields the fallback glyph. A known base that lost its drawing would
  // come out equal to it and fail below.
  const QImage generic = imageOf(QStringLiteral("没有这个图-normal"));
  std::vector<QImage> seen;
  for (const char* base : kKnownBases) {
    SCOPED_TRACE(base);
    const QString name = QString::fromUtf8(base);
    const QImage normal = imageOf(name + QStringLiteral("-normal"));
    const QImage down = imageOf(name + QStringLiteral("-down"));
    EXPECT_EQ(normal.size(), QSize(28, 28));
    EXPECT_NE(normal, generic);
    EXPECT_NE(normal, down);
    // The bare name is the resting look.
    EXPECT_EQ(imageOf(name), normal);
    // Each resting picture is compared with all earlier ones, so the 32 bases give 496 pairs. Down
    // pictures are compared just with their own resting picture.
    for (const QImage& other : seen) EXPECT_NE(normal, other);
    seen.push_back(normal);
  }
}

TEST_F(WbToolbarImagesTest, UnknownNamesShareTheGenericGlyphAndSizesAreKept) {
  // One name carries a suffix and the other does not, so the fallback must depend on neither the
  // name nor the state.
  EXPECT_EQ(imageOf(QStringLiteral("无名-normal")), imageOf(QStringLiteral("另一个")));
  EXPECT_EQ(whiteboardImage(QStringLiteral("铅笔-normal"), 40).size(), QSize(40, 40));
  EXPECT_FALSE(whiteboardImage(QString(), 28).isNull());
}

TEST_F(WbToolbarImagesTest, ColourSwatchesShowTheirColour) {
  struct Case {
    const char* name;
    QRgb rgb;
  };
  const Case cases[] = {{"红色-normal", 0xFFFF0000},
                        {"绿色-normal", 0xFF00A604},
                        {"蓝色-normal", 0xFF00AEFF},
                        {"白色-normal", 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = imageOf(QString::fromUtf8(c.name));
    // Pixel (14, 14) is the middle of a 28-pixel image. The match is exact and includes alpha, so
    // the swatch must be opaque and unblended there.
    EXPECT_EQ(image.pixel(14, 14), c.rgb);
  }
}

TEST_F(WbToolbarImagesTest, ButtonShowsDownImageWhilePressedOrChecked) {
  WbImageButton b;
  b.resize(28, 28);
  b.setImageName(QStringLiteral("直线"));
  EXPECT_EQ(b.imageName(), QStringLiteral("直线"));
  EXPECT_EQ(b.normalImageName(), QStringLiteral("直线-normal"));
  EXPECT_EQ(b.downImageName(), QStringLiteral("直线-down"));
  EXPECT_TRUE(b.isCheckable());
  const QImage resting = grabbed(b);
  b.setChecked(true);
  const QImage checked = grabbed(b);
  // The check is taken back before the button is set down, so the pressed picture comes from the
  // down state alone.
  b.setChecked(false);
  b.setDown(true);
  const QImage pressed = grabbed(b);
  b.setDown(false);
  EXPECT_NE(resting, checked);
  EXPECT_EQ(checked, pressed);
  EXPECT_EQ(grabbed(b), resting);
  // The accent colour behind the down look, none behind the resting one.
  EXPECT_EQ(checked.pixel(3, 14), imageOf(QStringLiteral("直线-down")).pixel(3, 14));
  // Alpha 0 at this spot shows that the resting image paints nothing there, so the coloured pixel
  // compared above can come only from the down look.
  EXPECT_EQ(qAlpha(imageOf(QStringLiteral("直线-normal")).pixel(3, 14)), 0);

  // setImages gives both full names directly, so there is no base name left and imageName() turns
  // empty.
  b.setImages(QStringLiteral("放大缩小-背景图-down"), QStringLiteral("放大缩小-背景图-down"));
  EXPECT_TRUE(b.imageName().isEmpty());
  EXPECT_EQ(b.normalImageName(), QStringLiteral("放大缩小-背景图-down"));
}

TEST_F(WbToolbarImagesTest, ToolTipIsAlsoTheAccessibleName) {
  WbImageButton b;
  b.setToolTipAndName(QStringLiteral("铅笔"));
  EXPECT_EQ(b.toolTip(), QStringLiteral("铅笔"));
  EXPECT_EQ(b.accessibleName(), QStringLiteral("铅笔"));
}

TEST_F(WbToolbarImagesTest, PencilPointerHasItsTipAtOneOne) {
  const QCursor cursor = orbui::whiteboardPencilCursor();
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(1, 1));
  const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // Reading a pixel of a null image is invalid, so the test stops here if the cursor has no
  // pixmap.
  ASSERT_FALSE(image.isNull());
  // The tip is drawn at the hot spot; the far corner stays clear.
  EXPECT_GT(qAlpha(image.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
  // The same image under its name.
  EXPECT_FALSE(whiteboardImage(QStringLiteral("鼠标-画笔"), 24).isNull());
}

}  // namespace wbtoolbar_images_test
