// The whiteboard's image set, drawn here rather than loaded. A name is a
// base ("直线", "粗细-6px", "红色", ...) with an optional look suffix:
// "-normal" is the resting look (light ink on the tool bar's black), "-down"
// the pressed or chosen look (white ink on the accent colour). Every known
// base has a line drawing of its own; an unknown name gets a generic glyph.
// Drawing uses no fonts, so the pixels are the same on every run. Images are
// made once per name and size and kept (main thread only).
#include "whiteboard/window/whiteboardimages.h"

#include <QConicalGradient>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "base/ndaccessibleclick.h"

namespace orbui {

namespace wbimages_local {

enum class Look { kNormal, kDown };

// A new drawing needs a value here, a row in kGlyphRows and a case in drawGlyph(). kGeneric has no
// row; it stands for names the table does not hold.
enum class Glyph {
  kGeneric,
  kPencil,
  kTextBox,
  kRectangle,
  kEllipse,
  kLine,
  kAreaErase,
  kClearScreen,
  kLineWidth,
  kColour,
  kCustomColour,
  kHand,
  kUndo,
  kRedo,
  kChooseImage,
  kInsertImage,
  kZoomBackground,
  kCollapse,
  kExpand,
  kGrip,
  kNewBoard,
  kSaveBoard,
  kMembers,
  kDeleteAll,
  kDeleteBoard,
};

struct GlyphRow {
  const char* base;
  Glyph glyph;
  // drawGlyph() reads this value for kColour and kLineWidth only, and the other rows leave it 0.
  QRgb colour;  // the swatch of a colour, the stroke width (in tenths) of a width
};

// The names stand without their look suffix, which drawImage() cuts off before the lookup. Colours
// are 0xAARRGGBB and need the leading FF, because the alpha is used when the swatch is filled.
constexpr GlyphRow kGlyphRows[] = {
    {"铅笔", Glyph::kPencil, 0},
    {"文本框", Glyph::kTextBox, 0},
    {"矩形", Glyph::kRectangle, 0},
    {"椭圆", Glyph::kEllipse, 0},
    {"直线", Glyph::kLine, 0},
    {"区域清除", Glyph::kAreaErase, 0},
    {"清除屏幕", Glyph::kClearScreen, 0},
    {"粗细-2px", Glyph::kLineWidth, 2},
    {"粗细-6px", Glyph::kLineWidth, 6},
    {"粗细-9px", Glyph::kLineWidth, 9},
    {"白色", Glyph::kColour, 0xFFFFFFFF},
    {"红色", Glyph::kColour, 0xFFFF0000},
    {"橙色", Glyph::kColour, 0xFFFF8000},
    {"黄色", Glyph::kColour, 0xFFFFF000},
    {"绿色", Glyph::kColour, 0xFF00A604},
    {"蓝色", Glyph::kColour, 0xFF00AEFF},
    {"紫色", Glyph::kColour, 0xFFC950FB},
    {"自定义", Glyph::kCustomColour, 0},
    {"抓手", Glyph::kHand, 0},
    {"撤销", Glyph::kUndo, 0},
    {"还原", Glyph::kRedo, 0},
    {"选择图片", Glyph::kChooseImage, 0},
    {"插入图片", Glyph::kInsertImage, 0},
    {"放大缩小-背景图", Glyph::kZoomBackground, 0},
    {"收起工具栏", Glyph::kCollapse, 0},
    {"展开工具栏", Glyph::kExpand, 0},
    {"拖动", Glyph::kGrip, 0},
    {"新建白板", Glyph::kNewBoard, 0},
    {"保存白板", Glyph::kSaveBoard, 0},
    {"协作人员列表", Glyph::kMembers, 0},
    {"删除所有白板", Glyph::kDeleteAll, 0},
    {"删除白板", Glyph::kDeleteBoard, 0},
};

// A linear search is enough here, as it runs only when whiteboardImage() has no cached picture.
// The returned pointer refers to the static table and stays valid; null means an unknown name.
const GlyphRow* rowOfBase(const QString& base) {
  for (const GlyphRow& row : kGlyphRows) {
    if (base == QString::fromUtf8(row.base)) return &row;
  }
  return nullptr;
}

const QColor kAccent(30, 148, 218);
const QColor kInkNormal(205, 205, 205);
const QColor kInkDown(255, 255, 255);

// The curved arrow of undo (mirrored: redo).
void drawTurnArrow(QPainter& p, const QRectF& box, bool mirrored) {
  // The mirroring and the filled brush are local to the arrow; restore() gives the caller its
  // painter state back.
  p.save();
  if (mirrored) {
    // Together the two steps map x to 2c - x, where c is the box's centre: with c = 16 a point at
    // x = 10 moves to 22. The mirrored arrow thus stays within the same box.
    p.translate(box.center().x() * 2, 0);
    p.scale(-1, 1);
  }
  const double w = box.width(), h = box.height(), x = box.left(), y = box.top();
  QPainterPath arc;
  arc.moveTo(x + w * 0.28, y + h * 0.42);
  arc.cubicTo(x + w * 0.50, y + h * 0.22, x + w * 0.88, y + h * 0.30, x + w * 0.80, y + h * 0.62);
  arc.cubicTo(x + w * 0.74, y + h * 0.80, x + w * 0.56, y + h * 0.82, x + w * 0.42, y + h * 0.78);
  p.drawPath(arc);
  QPolygonF head;
  head << QPointF(x + w * 0.16, y + h * 0.30) << QPointF(x + w * 0.40, y + h * 0.30)
       << QPointF(x + w * 0.24, y + h * 0.54);
  // The head is filled with the pen's colour, so it follows the ink of either look.
  p.setBrush(p.pen().color());
  p.drawPolygon(head);
  p.restore();
}

// Draws a frame, a line of hills and a small sun with whatever pen and brush are set, so callers
// that want outlines must leave the brush empty.
void drawPicture(QPainter& p, const QRectF& frame) {
  p.drawRoundedRect(frame, 1.5, 1.5);
  QPolygonF hills;
  hills << QPointF(frame.left() + frame.width() * 0.12, frame.bottom() - frame.height() * 0.15)
        << QPointF(frame.left() + frame.width() * 0.40, frame.top() + frame.height() * 0.45)
        << QPointF(frame.left() + frame.width() * 0.62, frame.bottom() - frame.height() * 0.30)
        << QPointF(frame.left() + frame.width() * 0.74, frame.top() + frame.height() * 0.60)
        << QPointF(frame.right() - frame.width() * 0.10, frame.bottom() - frame.height() * 0.15);
  p.drawPolyline(hills);
  p.drawEllipse(QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.28), frame.width() * 0.08,
                frame.width() * 0.08);
}

// A pencil from its tip along the angle (degrees, clockwise from the x axis).
void drawPencilShape(QPainter& p, QPointF tip, double angle, double length, const QColor& ink, const QColor& body) {
  p.save();
  // Moving to the tip before rotating lets the shapes below be written as if the pencil lay along
  // the x axis with its tip at (0, 0).
  p.translate(tip);
  p.rotate(angle);
  const double wide = length * 0.26;
  QPolygonF point;
  // The first 28% of the length is the point and the rest is the shaft. At a length of 26 the
  // point is 7.28 long and the pencil 6.76 wide.
  point << QPointF(0, 0) << QPointF(length * 0.28, -wide / 2) << QPointF(length * 0.28, wide / 2);
  QPolygonF shaft;
  shaft << QPointF(length * 0.28, -wide / 2) << QPointF(length, -wide / 2) << QPointF(length, wide / 2)
        << QPointF(length * 0.28, wide / 2);
  p.setBrush(body);
  p.drawPolygon(shaft);
  p.setBrush(ink);
  p.drawPolygon(point);
  p.restore();
}

void drawGlyph(QPainter& p, const GlyphRow* row, Look look, double side) {
  const QColor ink = look == Look::kDown ? kInkDown : kInkNormal;
  // Glyphs are laid out in fractions of this box, the middle 64% of the image. At a side of 32 it
  // runs from 5.76 to 26.24, which leaves a margin for the accent plate and for strokes that reach
  // a little past the box.
  const QRectF box(side * 0.18, side * 0.18, side * 0.64, side * 0.64);
  const double w = box.width(), h = box.height(), x = box.left(), y = box.top();
  // The stroke grows with the image but does not fall below 1.5: a side of 32 gives 2, while a
  // side of 16 would give 1 and is raised.
  QPen pen(ink, std::max(1.5, side / 16.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A null row becomes kGeneric here, so the cases that read row->colour can be reached only with
  // a real row.
  const Glyph glyph = row ? row->glyph : Glyph::kGeneric;
  switch (glyph) {
    case Glyph::kPencil:
      // At 45 degrees a length of 1.25 w covers about 0.88 w each way, so the pencil runs from
      // 0.06 to about 0.94 of the box. The negative angle points up, as y grows downwards.
      drawPencilShape(p, QPointF(x + w * 0.06, y + h * 0.94), -45, w * 1.25, ink, Qt::transparent);
      break;
    case Glyph::kTextBox:
      p.drawLine(QPointF(x + w * 0.15, y + h * 0.12), QPointF(x + w * 0.85, y + h * 0.12));
      p.drawLine(QPointF(x + w * 0.5, y + h * 0.12), QPointF(x + w * 0.5, y + h * 0.9));
      break;
    case Glyph::kRectangle:
      p.drawRect(QRectF(x + w * 0.05, y + h * 0.18, w * 0.9, h * 0.64));
      break;
    case Glyph::kEllipse:
      p.drawEllipse(QRectF(x + w * 0.02, y + h * 0.15, w * 0.96, h * 0.7));
      break;
    case Glyph::kLine:
      p.drawLine(QPointF(x + w * 0.08, y + h * 0.92), QPointF(x + w * 0.92, y + h * 0.08));
      break;
    case Glyph::kAreaErase: {
      p.save();
      p.translate(box.center());
      p.rotate(-35);
      p.drawRoundedRect(QRectF(-w * 0.45, -h * 0.2, w * 0.9, h * 0.4), 2, 2);
      p.drawLine(QPointF(-w * 0.1, -h * 0.2), QPointF(-w * 0.1, h * 0.2));
      // Ends the rotation before the base line is drawn, which has to stay level.
      p.restore();
      p.drawLine(QPointF(x + w * 0.2, y + h), QPointF(x + w, y + h));
      break;
    }
    case Glyph::kClearScreen:
      p.drawRect(QRectF(x, y + h * 0.1, w, h * 0.8));
      p.drawLine(QPointF(x + w * 0.28, y + h * 0.3), QPointF(x + w * 0.72, y + h * 0.7));
      p.drawLine(QPointF(x + w * 0.72, y + h * 0.3), QPointF(x + w * 0.28, y + h * 0.7));
      break;
    case Glyph::kLineWidth: {
      // The table value is the stroke in pixels at a side of 32 and scales with the image: 6 gives
      // 6 at 32 and 3 at 16. Thin strokes stop at 1, as with 2 at a side of 8, which would give
      // 0.5.
      const double stroke = std::max(1.0, side * row->colour / 32.0);
      p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(x + w * 0.05, y + h * 0.5), QPointF(x + w * 0.95, y + h * 0.5));
      break;
    }
    case Glyph::kColour:
      // The fill shows the swatch itself, so the look can be told only by the rim, white when
      // chosen and grey otherwise, and by the plate behind it.
      p.setPen(QPen(look == Look::kDown ? kInkDown : QColor(120, 120, 120), std::max(1.0, side / 20.0)));
      p.setBrush(QColor::fromRgba(row->colour));
      p.drawEllipse(box.adjusted(w * 0.06, h * 0.06, -w * 0.06, -h * 0.06));
      break;
    case Glyph::kCustomColour: {
      // The gradient starts at the top of the circle and runs counter-clockwise.
      QConicalGradient wheel(box.center(), 90);
      wheel.setColorAt(0.0, QColor(255, 0, 0));
      wheel.setColorAt(1.0 / 6, QColor(255, 255, 0));
      wheel.setColorAt(2.0 / 6, QColor(0, 255, 0));
      wheel.setColorAt(3.0 / 6, QColor(0, 255, 255));
      wheel.setColorAt(4.0 / 6, QColor(0, 0, 255));
      wheel.setColorAt(5.0 / 6, QColor(255, 0, 255));
      // Repeats the red of the first stop, so the wheel closes without a visible seam.
      wheel.setColorAt(1.0, QColor(255, 0, 0));
      p.setPen(QPen(look == Look::kDown ? kInkDown : QColor(120, 120, 120), std::max(1.0, side / 20.0)));
      p.setBrush(wheel);
      p.drawEllipse(box.adjusted(w * 0.06, h * 0.06, -w * 0.06, -h * 0.06));
      break;
    }
    case Glyph::kHand: {
      p.drawRoundedRect(QRectF(x + w * 0.2, y + h * 0.45, w * 0.62, h * 0.5), w * 0.18, w * 0.18);
      for (int i = 0; i < 4; ++i) {
        const double fx = x + w * (0.28 + i * 0.16);
        // The outer two fingers end at 0.16 and the inner two at 0.04, which is higher up, so the
        // middle fingers are longer.
        p.drawLine(QPointF(fx, y + h * 0.5), QPointF(fx, y + h * (i == 0 || i == 3 ? 0.16 : 0.04)));
      }
      p.drawLine(QPointF(x + w * 0.22, y + h * 0.7), QPointF(x + w * 0.02, y + h * 0.48));
      break;
    }
    case Glyph::kUndo:
      drawTurnArrow(p, box, false);
      break;
    case Glyph::kRedo:
      drawTurnArrow(p, box, true);
      break;
    case Glyph::kChooseImage: {
      drawPicture(p, QRectF(x, y, w * 0.8, h * 0.7));
      QPolygonF arrow;
      arrow << QPointF(x + w * 0.55, y + h * 0.45) << QPointF(x + w * 0.55, y + h * 1.0)
            << QPointF(x + w * 0.68, y + h * 0.86) << QPointF(x + w * 0.8, y + h * 1.02)
            << QPointF(x + w * 0.88, y + h * 0.96) << QPointF(x + w * 0.76, y + h * 0.8)
            << QPointF(x + w * 0.95, y + h * 0.78);
      p.setBrush(ink);
      // The outline takes the colour behind the image, accent or the bar's black, so that the
      // arrow stands clear of the picture it overlaps.
      p.setPen(QPen(look == Look::kDown ? kAccent : Qt::black, 1.0));
      p.drawPolygon(arrow);
      break;
    }
    case Glyph::kInsertImage:
      drawPicture(p, QRectF(x, y + h * 0.18, w * 0.78, h * 0.7));
      p.drawLine(QPointF(x + w * 0.86, y), QPointF(x + w * 0.86, y + h * 0.32));
      // The right end passes the box by 2% of its width, which the image's margin absorbs.
      p.drawLine(QPointF(x + w * 0.7, y + h * 0.16), QPointF(x + w * 1.02, y + h * 0.16));
      break;
    case Glyph::kZoomBackground:
      // The zoom button's title sits on it: a frame only.
      p.setPen(QPen(ink, 1.0));
      // drawImage() fills this same rectangle with the accent in the down look. The factors 0.28
      // and 0.44 have to change in both places, or the fill no longer matches the frame.
      p.drawRoundedRect(QRectF(1.5, side * 0.28, side - 3, side * 0.44), 3, 3);
      break;
    case Glyph::kCollapse:
      p.drawPolyline(QPolygonF() << QPointF(x + w * 0.15, y + h * 0.65) << QPointF(x + w * 0.5, y + h * 0.3)
                                 << QPointF(x + w * 0.85, y + h * 0.65));
      break;
    case Glyph::kExpand:
      p.drawPolyline(QPolygonF() << QPointF(x + w * 0.15, y + h * 0.35) << QPointF(x + w * 0.5, y + h * 0.7)
                                 << QPointF(x + w * 0.85, y + h * 0.35));
      break;
    case Glyph::kGrip:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      // Two rows of four dots, filled without an outline. The radius is side / 22 + 0.6, so a side
      // of 22 gives 1.6.
      for (int row2 = 0; row2 < 2; ++row2) {
        for (int i = 0; i < 4; ++i) {
          p.drawEllipse(QPointF(x + w * (0.12 + i * 0.25), y + h * (0.38 + row2 * 0.26)), side / 22.0 + 0.6,
                        side / 22.0 + 0.6);
        }
      }
      break;
    case Glyph::kNewBoard:
      p.drawRoundedRect(QRectF(x + w * 0.1, y + h * 0.05, w * 0.8, h * 0.9), 2, 2);
      p.drawLine(QPointF(x + w * 0.5, y + h * 0.3), QPointF(x + w * 0.5, y + h * 0.7));
      p.drawLine(QPointF(x + w * 0.3, y + h * 0.5), QPointF(x + w * 0.7, y + h * 0.5));
      break;
    case Glyph::kSaveBoard:
      p.drawLine(QPointF(x + w * 0.5, y + h * 0.02), QPointF(x + w * 0.5, y + h * 0.62));
      p.drawPolyline(QPolygonF() << QPointF(x + w * 0.26, y + h * 0.4) << QPointF(x + w * 0.5, y + h * 0.64)
                                 << QPointF(x + w * 0.74, y + h * 0.4));
      p.drawPolyline(QPolygonF() << QPointF(x + w * 0.05, y + h * 0.7) << QPointF(x + w * 0.05, y + h * 0.95)
                                 << QPointF(x + w * 0.95, y + h * 0.95) << QPointF(x + w * 0.95, y + h * 0.7));
      break;
    case Glyph::kMembers:
      p.drawEllipse(QPointF(x + w * 0.36, y + h * 0.3), w * 0.16, w * 0.16);
      // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle; starting
      // from the right it is the upper half, which forms the shoulders.
      p.drawArc(QRectF(x + w * 0.06, y + h * 0.56, w * 0.6, h * 0.7), 0, 180 * 16);
      p.drawEllipse(QPointF(x + w * 0.72, y + h * 0.36), w * 0.12, w * 0.12);
      p.drawArc(QRectF(x + w * 0.56, y + h * 0.6, w * 0.42, h * 0.5), 0, 180 * 16);
      break;
    case Glyph::kDeleteAll:
      p.drawLine(QPointF(x + w * 0.08, y + h * 0.2), QPointF(x + w * 0.92, y + h * 0.2));
      p.drawLine(QPointF(x + w * 0.38, y + h * 0.06), QPointF(x + w * 0.62, y + h * 0.06));
      p.drawPolyline(QPolygonF() << QPointF(x + w * 0.18, y + h * 0.2) << QPointF(x + w * 0.26, y + h * 0.96)
                                 << QPointF(x + w * 0.74, y + h * 0.96) << QPointF(x + w * 0.82, y + h * 0.2));
      p.drawLine(QPointF(x + w * 0.42, y + h * 0.38), QPointF(x + w * 0.42, y + h * 0.78));
      p.drawLine(QPointF(x + w * 0.58, y + h * 0.38), QPointF(x + w * 0.58, y + h * 0.78));
      break;
    case Glyph::kDeleteBoard:
      p.drawLine(QPointF(x + w * 0.22, y + h * 0.22), QPointF(x + w * 0.78, y + h * 0.78));
      p.drawLine(QPointF(x + w * 0.78, y + h * 0.22), QPointF(x + w * 0.22, y + h * 0.78));
      break;
    case Glyph::kGeneric:
      p.drawRoundedRect(box.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1), 3, 3);
      p.setBrush(ink);
      p.drawEllipse(box.center(), w * 0.1, w * 0.1);
      break;
  }
}

// Splits the name into base and look, paints the plate for the down look and then the glyph over
// it. "粗细-6px-down" becomes "粗细-6px" in the down look; a name without a suffix gets the normal
// look.
QPixmap drawImage(const QString& name, int side) {
  QString base = name;
  Look look = Look::kNormal;
  if (base.endsWith(QStringLiteral("-down"))) {
    // The counts 5 and 7 are the lengths of "-down" and "-normal" and must follow any change to
    // the suffixes.
    base.chop(5);
    look = Look::kDown;
  } else if (base.endsWith(QStringLiteral("-normal"))) {
    base.chop(7);
  }
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const GlyphRow* row = rowOfBase(base);
  // The plate comes before the glyph, so the white ink lies on top. An unknown base in the down
  // look gets the full plate as well; the zoom background alone is filled just within its frame.
  if (look == Look::kDown && !(row && row->glyph == Glyph::kZoomBackground)) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), side / 7.0, side / 7.0);
  } else if (look == Look::kDown) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(1.5, side * 0.28, side - 3.0, side * 0.44), 3, 3);
  }
  drawGlyph(p, row, look, side);
  // Ends painting before the image is read for the conversion below.
  p.end();
  return QPixmap::fromImage(image);
}

constexpr int kPencilCursorSide = 24;

QImage drawPencilCursorImage() {
  QImage image(kPencilCursorSide, kPencilCursorSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The tip at (1, 1), the pencil running to the lower right.
  drawPencilShape(p, QPointF(1, 1), 45, 26, Qt::black, QColor(250, 250, 250));
  p.end();
  return image;
}

}  // namespace wbimages_local

QPixmap whiteboardImage(const QString& name, int side) {
  static QHash<QString, QPixmap> cache;
  // Sizes under 4, zero and negative ones included, are raised to 4, so the image is never created
  // with an invalid size.
  const int size = std::max(side, 4);
  // The name includes its look suffix, so the two looks are cached apart, as in "红色-down@32" and
  // "红色-normal@32".
  const QString key = name + QLatin1Char('@') + QString::number(size);
  const auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  QPixmap pixmap = name == QStringLiteral("鼠标-画笔")
                       ? QPixmap::fromImage(wbimages_local::drawPencilCursorImage().scaled(
                             size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                       : wbimages_local::drawImage(name, size);
  cache.insert(key, pixmap);
  return pixmap;
}

// The pointer is set on every change of tool and of what lies under it: its
// picture comes from the cache (at its own size the image is not scaled).
QCursor whiteboardPencilCursor() {
  // The hot spot (1, 1) is the point where drawPencilCursorImage() puts the tip. It holds at this
  // side only: a scaled picture would move the tip away from it.
  return QCursor(whiteboardImage(QStringLiteral("鼠标-画笔"), wbimages_local::kPencilCursorSide), 1, 1);
}

// ---- the button

WbImageButton::WbImageButton(QWidget* parent) : QPushButton(parent) {
  // A checked button is painted in the down look, so the check state serves to show the chosen
  // tool.
  setCheckable(true);
  setFlat(true);
  // A click on the button leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  // A screen reader's action on the button is a click, as the pointer's is.
  NDAccessibleClick::attach(this);
}

// Only names are stored; the pictures are fetched in paintEvent(), when the button's size is
// known.
void WbImageButton::setImageName(const QString& name) {
  imageName_ = name;
  normal_ = name + QStringLiteral("-normal");
  down_ = name + QStringLiteral("-down");
  update();
}

void WbImageButton::setImages(const QString& normal, const QString& down) {
  // The two names given here need not share a base, so there is no single image name to keep.
  // Either may be empty, and that state is then painted without a picture.
  imageName_.clear();
  normal_ = normal;
  down_ = down;
  update();
}

void WbImageButton::setToolTipAndName(const QString& tip) {
  setToolTip(tip);
  setAccessibleName(tip);
}

// Paints the button entirely by itself and does not call the base class, so nothing of the style's
// own button look appears.
void WbImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const bool down = isDown() || isChecked();
  // The opacity applies to everything drawn after it, so the title fades together with the
  // picture.
  if (!isEnabled()) p.setOpacity(0.4);
  const QString& name = down ? down_ : normal_;
  // The picture is a square as large as the shorter side allows, centred: in a 60 x 32 button it
  // is 32 wide and starts at x = 14.
  const int side = std::min(width(), height());
  if (!name.isEmpty() && side > 0) {
    const QPixmap pixmap = whiteboardImage(name, side);
    p.drawPixmap((width() - side) / 2, (height() - side) / 2, pixmap);
  } else if (down) {
    // A button without a picture for this state still shows that it is pressed or checked by the
    // accent plate alone.
    p.setPen(Qt::NoPen);
    p.setBrush(wbimages_local::kAccent);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
  if (!text().isEmpty()) {
    // White on the bar's black and on the accent alike.
    p.setPen(wbimages_local::kInkDown);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
}

}  // namespace orbui

#include "moc_whiteboardimages.cpp"
