// The toolbar's image set, drawn here rather than loaded: every name the bar
// uses ("<base>-normal", "<base>-hover", "<base>-disable", and the recording
// button's resting images without a suffix) maps to a small line drawing in
// the look's colour. Images are made once per name and kept.
#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include "meeting/meetingtabbarviewcontroller.h"

namespace orbui {

namespace tabbarimages {

// Turns an image name into a pixmap in three steps: drawImage splits the suffix off as a look,
// rowOf finds the base name in the row table, and drawGlyph paints that row's line drawing with
// QPainter. The slash of an "off" image goes on last, over the finished glyph. getImageByImageName
// puts a cache in front of this, so drawing happens on the first request for a name and later
// requests share the result. An unknown name gives a null pixmap rather than an error. QPixmap and
// the unlocked cache tie this code to the GUI thread.
enum class Look { kNormal, kHover, kDisable };

// Two base names may share a glyph; the crossed and stop flags of their rows then tell the
// drawings apart. A new value needs a case in drawGlyph and a row in kGlyphRows before a name can
// reach it.
enum class Glyph {
  kNone,
  kMicrophone,
  kSpeaker,
  kCamera,
  kArrow,
  kMembers,
  kManage,
  kInvite,
  kShare,
  kRecord,
  kDataMeeting,
  kHangUp,
  kApplySpeaker,
};

// The base is UTF-8 text without a look suffix, though it may hold a hyphen of its own, as "静音-关闭"
// does.
struct GlyphRow {
  const char* base;
  Glyph glyph;
  bool crossed;  // drawn with a slash (off, muted)
  bool stop;     // the "stop" form of a toggled action
};

// One row per base name the bar uses.
constexpr GlyphRow kGlyphRows[] = {
    {"静音-关闭", Glyph::kMicrophone, false, false},
    {"静音-开启", Glyph::kMicrophone, true, false},
    {"扬声器-开启", Glyph::kSpeaker, false, false},
    {"扬声器-关闭", Glyph::kSpeaker, true, false},
    {"摄像头-开启", Glyph::kCamera, false, false},
    {"摄像头-关闭", Glyph::kCamera, true, false},
    {"三角箭头", Glyph::kArrow, false, false},
    {"会议管理", Glyph::kManage, false, false},
    {"与会方", Glyph::kMembers, false, false},
    {"邀请", Glyph::kInvite, false, false},
    {"共享", Glyph::kShare, false, false},
    {"停止共享", Glyph::kShare, false, true},
    {"工具栏开始录像", Glyph::kRecord, false, false},
    {"工具栏结束录像", Glyph::kRecord, false, true},
    {"数据协作", Glyph::kDataMeeting, false, false},
    {"停止协作", Glyph::kDataMeeting, false, true},
    {"挂断", Glyph::kHangUp, false, false},
    {"申请发言", Glyph::kApplySpeaker, false, false},
};

// Base names whose resting image carries no suffix.
constexpr const char* kBareBases[] = {"工具栏开始录像", "工具栏结束录像"};

// Compares the whole base name with each row in turn. The pointer leads into the constant table,
// so it stays valid and nobody frees it; null means the name is not in the table.
const GlyphRow* rowOf(const QString& base) {
  for (const GlyphRow& row : kGlyphRows) {
    if (base == QString::fromUtf8(row.base)) return &row;
  }
  return nullptr;
}

// drawImage uses this to accept a name without a suffix, and drawnImageNames uses it to list such
// a name, so both follow the same short table.
bool isBare(const QString& base) {
  for (const char* bare : kBareBases) {
    if (base == QString::fromUtf8(bare)) return true;
  }
  return false;
}

// The normal look leaves the switch and takes the final return, which also gives the function a
// value on every path.
QColor inkOf(Look look) {
  switch (look) {
    case Look::kHover:
      return QColor(255, 255, 255);
    case Look::kDisable:
      return QColor(92, 92, 92);
    case Look::kNormal:
      break;
  }
  return QColor(200, 200, 200);
}

// Shared by the slash, the stop forms and the recording dot. The hang-up button has its own reds.
const QColor kStopRed(230, 60, 60);

// Draws the same diagonal twice. The wide stroke in the background colour must come first: it
// clears a gap of (4.5 - 2.2) / 2 = 1.15 pixels on either side of the red line, which keeps the
// slash apart from the glyph's strokes. In a 32-pixel box the line runs from (3, 3) to (29, 29).
void drawSlash(QPainter& p, const QRectF& box, const QColor& bg) {
  QPen under(bg, 4.5, Qt::SolidLine, Qt::RoundCap);
  p.setPen(under);
  p.drawLine(box.topLeft() + QPointF(3, 3), box.bottomRight() - QPointF(3, 3));
  QPen slash(kStopRed, 2.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(slash);
  p.drawLine(box.topLeft() + QPointF(3, 3), box.bottomRight() - QPointF(3, 3));
}

// Coordinates are fractions of the box, so a glyph scales with the image. Cases may change the
// painter's pen and brush and don't restore them, so whatever is drawn afterwards has to set its
// own, as drawSlash does with its pen.
void drawGlyph(QPainter& p, const GlyphRow& row, Look look, const QRectF& box) {
  const QColor ink = inkOf(look);
  // A stop form turns red unless it is disabled: "停止共享-hover" gets the red accent, "停止共享-disable"
  // stays grey.
  const QColor accent = (row.stop && look != Look::kDisable) ? kStopRed : ink;
  QPen pen(accent, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double cx = box.center().x();
  const double w = box.width();
  const double h = box.height();
  const double x = box.left();
  const double y = box.top();
  switch (row.glyph) {
    case Glyph::kMicrophone: {
      // The corner radius is half the width, which makes the ends full half circles: in a 32-pixel
      // box the capsule is 8.96 wide with a radius of 4.48.
      p.drawRoundedRect(QRectF(cx - w * 0.14, y + h * 0.12, w * 0.28, h * 0.46), w * 0.14, w * 0.14);
      QPainterPath cup;
      cup.moveTo(cx - w * 0.26, y + h * 0.42);
      // The curve doesn't reach its control points at 0.78; its lowest point is 0.25 * 0.42 + 0.75
      // * 0.78 = 0.69 of the height. The stem starts at 0.72, and the 2-pixel strokes with round
      // caps close that small gap.
      cup.cubicTo(cx - w * 0.26, y + h * 0.78, cx + w * 0.26, y + h * 0.78, cx + w * 0.26, y + h * 0.42);
      p.drawPath(cup);
      p.drawLine(QPointF(cx, y + h * 0.72), QPointF(cx, y + h * 0.86));
      p.drawLine(QPointF(cx - w * 0.14, y + h * 0.86), QPointF(cx + w * 0.14, y + h * 0.86));
      break;
    }
    case Glyph::kSpeaker: {
      QPolygonF cone;
      cone << QPointF(x + w * 0.16, y + h * 0.38) << QPointF(x + w * 0.32, y + h * 0.38)
           << QPointF(x + w * 0.52, y + h * 0.2) << QPointF(x + w * 0.52, y + h * 0.8)
           << QPointF(x + w * 0.32, y + h * 0.62) << QPointF(x + w * 0.16, y + h * 0.62);
      p.drawPolygon(cone);
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
      // at -60 and spanning 120 degrees gives a wave that opens to the right.
      p.drawArc(QRectF(x + w * 0.42, y + h * 0.32, w * 0.24, h * 0.36), -60 * 16, 120 * 16);
      p.drawArc(QRectF(x + w * 0.4, y + h * 0.2, w * 0.42, h * 0.6), -60 * 16, 120 * 16);
      break;
    }
    case Glyph::kCamera: {
      p.drawRoundedRect(QRectF(x + w * 0.12, y + h * 0.3, w * 0.52, h * 0.4), 3, 3);
      QPolygonF lens;
      lens << QPointF(x + w * 0.64, y + h * 0.44) << QPointF(x + w * 0.86, y + h * 0.32)
           << QPointF(x + w * 0.86, y + h * 0.68) << QPointF(x + w * 0.64, y + h * 0.56);
      p.drawPolygon(lens);
      break;
    }
    case Glyph::kArrow: {
      QPolygonF tri;
      tri << QPointF(x + w * 0.2, y + h * 0.62) << QPointF(x + w * 0.8, y + h * 0.62)
          << QPointF(cx, y + h * 0.3);
      // The triangle is a filled shape without an outline, so the pen is switched off. An outline
      // 2 pixels wide would swell it noticeably in its 12-pixel image.
      p.setBrush(ink);
      p.setPen(Qt::NoPen);
      p.drawPolygon(tri);
      break;
    }
    case Glyph::kMembers: {
      p.drawEllipse(QRectF(x + w * 0.22, y + h * 0.16, w * 0.26, h * 0.26));
      p.drawArc(QRectF(x + w * 0.1, y + h * 0.5, w * 0.5, h * 0.5), 0, 180 * 16);
      p.drawEllipse(QRectF(x + w * 0.56, y + h * 0.22, w * 0.2, h * 0.2));
      p.drawArc(QRectF(x + w * 0.52, y + h * 0.52, w * 0.36, h * 0.4), 0, 180 * 16);
      break;
    }
    case Glyph::kManage: {
      // The participants with the chair's crown over the first.
      p.drawEllipse(QRectF(x + w * 0.22, y + h * 0.3, w * 0.26, h * 0.26));
      // The rectangle reaches 1.06 of the height, below the box, but only the upper half of the
      // ellipse is drawn, and that ends at 0.84.
      p.drawArc(QRectF(x + w * 0.1, y + h * 0.62, w * 0.5, h * 0.44), 0, 180 * 16);
      p.drawEllipse(QRectF(x + w * 0.56, y + h * 0.34, w * 0.2, h * 0.2));
      p.drawArc(QRectF(x + w * 0.52, y + h * 0.62, w * 0.36, h * 0.36), 0, 180 * 16);
      QPolygonF crown;
      crown << QPointF(x + w * 0.2, y + h * 0.22) << QPointF(x + w * 0.24, y + h * 0.08)
            << QPointF(x + w * 0.35, y + h * 0.16) << QPointF(x + w * 0.46, y + h * 0.08)
            << QPointF(x + w * 0.5, y + h * 0.22);
      p.drawPolygon(crown);
      break;
    }
    case Glyph::kInvite: {
      p.drawEllipse(QRectF(x + w * 0.2, y + h * 0.16, w * 0.28, h * 0.28));
      p.drawArc(QRectF(x + w * 0.08, y + h * 0.52, w * 0.52, h * 0.5), 0, 180 * 16);
      p.drawLine(QPointF(x + w * 0.74, y + h * 0.36), QPointF(x + w * 0.74, y + h * 0.64));
      p.drawLine(QPointF(x + w * 0.6, y + h * 0.5), QPointF(x + w * 0.88, y + h * 0.5));
      break;
    }
    case Glyph::kShare: {
      // The screen keeps the plain ink even in the stop form; the accent pen comes back below for
      // the symbol inside it.
      p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawRoundedRect(QRectF(x + w * 0.12, y + h * 0.2, w * 0.76, h * 0.5), 3, 3);
      p.drawLine(QPointF(x + w * 0.36, y + h * 0.84), QPointF(x + w * 0.64, y + h * 0.84));
      p.setPen(pen);
      if (row.stop) {
        p.setBrush(accent);
        p.drawRect(QRectF(cx - w * 0.1, y + h * 0.35, w * 0.2, h * 0.2));
      } else {
        p.drawLine(QPointF(cx, y + h * 0.6), QPointF(cx, y + h * 0.3));
        p.drawLine(QPointF(cx - w * 0.1, y + h * 0.4), QPointF(cx, y + h * 0.3));
        p.drawLine(QPointF(cx + w * 0.1, y + h * 0.4), QPointF(cx, y + h * 0.3));
      }
      break;
    }
    case Glyph::kRecord: {
      p.setPen(QPen(ink, 2.0));
      p.drawEllipse(QRectF(x + w * 0.16, y + h * 0.16, w * 0.68, h * 0.68));
      p.setPen(Qt::NoPen);
      if (row.stop) {
        p.setBrush(accent);
        p.drawRect(QRectF(cx - w * 0.13, box.center().y() - h * 0.13, w * 0.26, h * 0.26));
      } else {
        // The dot is red in the normal and hover looks alike; only the ring around it follows the
        // ink. Disabled, both are grey.
        p.setBrush(look == Look::kDisable ? ink : kStopRed);
        p.drawEllipse(box.center(), w * 0.16, h * 0.16);
      }
      break;
    }
    case Glyph::kDataMeeting: {
      p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawRect(QRectF(x + w * 0.14, y + h * 0.18, w * 0.72, h * 0.5));
      p.drawLine(QPointF(cx, y + h * 0.68), QPointF(x + w * 0.32, y + h * 0.88));
      p.drawLine(QPointF(cx, y + h * 0.68), QPointF(x + w * 0.68, y + h * 0.88));
      p.setPen(pen);
      if (row.stop) {
        p.drawLine(QPointF(x + w * 0.36, y + h * 0.3), QPointF(x + w * 0.64, y + h * 0.56));
        p.drawLine(QPointF(x + w * 0.64, y + h * 0.3), QPointF(x + w * 0.36, y + h * 0.56));
      } else {
        p.drawLine(QPointF(x + w * 0.26, y + h * 0.54), QPointF(x + w * 0.42, y + h * 0.38));
        p.drawLine(QPointF(x + w * 0.42, y + h * 0.38), QPointF(x + w * 0.54, y + h * 0.48));
        p.drawLine(QPointF(x + w * 0.54, y + h * 0.48), QPointF(x + w * 0.74, y + h * 0.3));
      }
      break;
    }
    case Glyph::kHangUp: {
      // The disc carries the look here, since the handset on it is white in all three. The
      // disabled grey equals the one in inkOf.
      const QColor red =
          look == Look::kHover ? QColor(245, 80, 80) : look == Look::kDisable ? QColor(92, 92, 92) : QColor(214, 48, 48);
      p.setPen(Qt::NoPen);
      p.setBrush(red);
      p.drawEllipse(box.adjusted(w * 0.06, h * 0.06, -w * 0.06, -h * 0.06));
      QPen handset(QColor(255, 255, 255), 3.0, Qt::SolidLine, Qt::RoundCap);
      p.setPen(handset);
      p.drawArc(QRectF(x + w * 0.26, y + h * 0.4, w * 0.48, h * 0.36), 20 * 16, 140 * 16);
      break;
    }
    case Glyph::kApplySpeaker: {
      p.drawRoundedRect(QRectF(x + w * 0.2, y + h * 0.16, w * 0.22, h * 0.38), w * 0.11, w * 0.11);
      QPainterPath cup;
      cup.moveTo(x + w * 0.12, y + h * 0.4);
      cup.cubicTo(x + w * 0.12, y + h * 0.7, x + w * 0.5, y + h * 0.7, x + w * 0.5, y + h * 0.4);
      p.drawPath(cup);
      p.drawLine(QPointF(x + w * 0.31, y + h * 0.64), QPointF(x + w * 0.31, y + h * 0.8));
      p.drawLine(QPointF(x + w * 0.74, y + h * 0.28), QPointF(x + w * 0.74, y + h * 0.62));
      p.drawLine(QPointF(x + w * 0.58, y + h * 0.44), QPointF(x + w * 0.9, y + h * 0.44));
      break;
    }
    case Glyph::kNone:
      break;
  }
}

// Tests the end of the name instead of splitting at a hyphen, because base names may contain
// hyphens: "静音-开启-hover" must become "静音-开启" with the hover look.
QPixmap drawImage(const QString& name) {
  Look look = Look::kNormal;
  QString base = name;
  if (name.endsWith(QStringLiteral("-normal"))) {
    // The number chopped is the length of the suffix just matched: 7 for "-normal", 6 for
    // "-hover", 8 for "-disable". Change them together.
    base.chop(7);
  } else if (name.endsWith(QStringLiteral("-hover"))) {
    base.chop(6);
    look = Look::kHover;
  } else if (name.endsWith(QStringLiteral("-disable"))) {
    base.chop(8);
    look = Look::kDisable;
  } else if (!isBare(name)) {
    // Without a suffix only the two recording names pass, with the normal look; a plain "共享" gives
    // a null pixmap.
    return {};
  }
  const GlyphRow* row = rowOf(base);
  if (row == nullptr) return {};
  const int side = row->glyph == Glyph::kArrow ? 12 : 32;
  QPixmap pixmap(side, side);
  // A new QPixmap has undefined contents, so it is cleared before anything is painted on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(0, 0, side, side);
  drawGlyph(p, *row, look, box);
  // The gap under the slash is painted, not cut out, so this colour has to match the toolbar's
  // background, kBarColour in the controller.
  if (row->crossed) drawSlash(p, box, QColor(28, 28, 28));
  p.end();
  return pixmap;
}

}  // namespace tabbarimages

// Gives three names per row, the resting one first: "共享" yields "共享-normal", "共享-hover" and
// "共享-disable", while a recording base stands bare in place of its "-normal" form. The 18 rows
// make 54 names.
QStringList MeetingTabbarViewController::drawnImageNames() {
  QStringList names;
  for (const tabbarimages::GlyphRow& row : tabbarimages::kGlyphRows) {
    const QString base = QString::fromUtf8(row.base);
    names << (tabbarimages::isBare(base) ? base : base + QStringLiteral("-normal")) << base + QStringLiteral("-hover")
          << base + QStringLiteral("-disable");
  }
  return names;
}

QPixmap MeetingTabbarViewController::getImageByImageName(const QString& name) {
  static QHash<QString, QPixmap> cache;
  const auto it = cache.constFind(name);
  if (it != cache.constEnd()) return *it;
  QPixmap pixmap = tabbarimages::drawImage(name);
  // Null results are kept too, so an unknown name is looked up in the row table only once.
  // Returning the pixmap by value is cheap, because QPixmap shares its data until someone paints
  // on a copy.
  cache.insert(name, pixmap);
  return pixmap;
}

}  // namespace orbui
