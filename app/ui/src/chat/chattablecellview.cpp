/*
 * Paints chat messages as bubbles and lists them in a view that avoids laying out all rows again
 * for each new message. ChatTableModel turns change sets or whole snapshots into precise insert
 * and change signals and fills a throwaway cell per row; ChatBubbleDelegate draws that cell and
 * reports the columns it inked. ChatTableView keeps its own row heights and tops in place of
 * QListView's layout, and uses the reported columns to scroll just the pixels that carry
 * something. Heights, painted spans and pending repaints have to stay in step with the model's
 * signals.
 */
#include "chat/chattablecellview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "chat/chatimages.h"
#include "chat/chatthumbnails.h"
#include "chat/chatui.h"
#include "orb/timeutil.h"

namespace orbui {

namespace chattablecell_local {

// The insets are half of what setCellStyleByDirection adds to the content size (24 wide, 20 high),
// and the top gap is half of the 16 that baseHeightOfRow adds, so a change here needs the same
// change there.
inline constexpr double kBubbleSideMargin = 16;
inline constexpr double kBubbleTopGap = 8;
inline constexpr double kBubbleInsetX = 12;
inline constexpr double kBubbleInsetY = 10;
inline constexpr double kBubbleRadius = 4;
inline constexpr double kFailMarkSide = 16;
inline constexpr double kFailMarkGap = 6;
// Content size of a received picture that is not in state 2 yet; with the insets its bubble is 94
// by 92.
inline constexpr double kPictureWaitingWidth = 70;
inline constexpr double kPictureWaitingHeight = 72;

QString text(const orb::OptText& t) { return t ? QString::fromStdString(*t) : QString(); }

// The integer at the start of a text (as a number text's integer value:
// leading blanks and a sign allowed, digits up to the first other
// character; 0 when none).
int64_t leadingInteger(const orb::OptText& t) {
  if (!t) return 0;
  const std::string& s = *t;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Stops before the next digit could overflow and keeps the value read so far; the test allows
    // for the largest digit, 9.
    if (value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

QFont smallFont() {
  QFont font = chatBubbleFont();
  font.setPixelSize(12);
  return font;
}

QColor stripTextColor() { return QColor(153, 153, 153); }

// Whether two entries are the same message, which is how setChats finds its old rows in a new
// snapshot. nSendResult and strRemoteTime, which follow a transfer, are left out, so that such a
// row counts as changed and not as another message.
bool sameRecord(const orb::ChatData& a, const orb::ChatData& b) {
  return a.nContextID == b.nContextID && a.strLocalTime == b.strLocalTime && a.strMsgInfo == b.strMsgInfo &&
         a.strSourceJid == b.strSourceJid && a.strType == b.strType && a.strMsgDirection == b.strMsgDirection;
}

// The numbers first: a reload compares every row.
bool sameContent(const orb::ChatData& a, const orb::ChatData& b) {
  // A difference here is what makes the model report a row as changed. A field newly read by the
  // cells or by the row height has to be added, else its change is dropped before any signal is
  // sent.
  return a.nSendResult == b.nSendResult && a.isVisibleTime == b.isVisibleTime && a.messageWidth == b.messageWidth &&
         a.messageHeight == b.messageHeight && sameRecord(a, b) && a.strRemoteTime == b.strRemoteTime &&
         a.strName == b.strName;
}

// Twelve ticks 30 degrees apart, drawn by turning the painter. The tick numbered phase is opaque
// and each one behind it loses 18 of alpha, down to 57 for the oldest; raising phase by one turns
// the wheel one step clockwise.
void drawSpinner(QPainter* painter, const QPointF& center, int phase) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->translate(center);
  for (int i = 0; i < 12; ++i) {
    // Adding 12 keeps the remainder from going negative: at phase 0, tick 11 gets age 1.
    const int age = (phase - i + 12) % 12;
    QColor tick(255, 255, 255, 255 - age * 18);
    painter->setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(QPointF(0, -5), QPointF(0, -9));
    painter->rotate(30);
  }
  painter->restore();
}

}  // namespace chattablecell_local

// ---- the bubble's text

QFont chatBubbleFont() {
  // Made once, at the first call, from the application font of that moment; a font set later does
  // not reach the bubbles.
  static const QFont font = [] {
    QFont f = QGuiApplication::font();
    f.setPixelSize(14);
    return f;
  }();
  return font;
}

// Breaks the text into lines of at most maxWidth, stacked from y 0, and returns the size they
// take, rounded up to whole pixels so that nothing is cut. The width is that of the widest line,
// so a short text measures narrower than maxWidth.
QSizeF chatBubbleTextLayout(QTextLayout& layout, const QString& text, const QFont& font, double maxWidth) {
  QString laid = text;
  // QTextLayout breaks a line at a line separator, not at a newline character. The swap is one
  // character for one, so positions found in the original text, as the search highlight's are,
  // still fit the layout.
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(laid);
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(false);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  double width = 0;
  double y = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1.0, maxWidth));
    line.setPosition(QPointF(0, y));
    y += line.height();
    width = std::max(width, line.naturalTextWidth());
  }
  layout.endLayout();
  return QSizeF(std::ceil(width), std::ceil(y));
}

namespace chattablecell_local {

// The bubble's text laid out (chatBubbleTextLayout, the bubble's font), kept
// for the next paints of the same text at the same width: each new message
// paints the rows on screen again. On the main thread only (painting); the
// result lasts until the next call.
struct LaidOutText {
  // The width the lines were broken at; bubbleTextLayout reuses the layout for exactly this width
  // and no other.
  double maxWidth = 0;
  QTextLayout layout;
  QRectF ink;  // the lines' natural text, in the layout's coordinates
};

// The four corners of a filled rounded rectangle of radius k, made as the
// path filler makes them: a 2k x 2k image, one corner in each quarter. On
// the main thread only (painting).
const QImage& bubbleCorners(const QColor& color, int k) {
  // One image per colour and radius, kept until the program ends. The returned reference points
  // into the hash, so it has to be used before the next call, which may insert an entry and move
  // the others.
  static QHash<QPair<QRgb, int>, QImage> made;
  const QPair<QRgb, int> key(color.rgba(), k);
  auto it = made.find(key);
  if (it != made.end()) return *it;
  QImage corners(2 * k, 2 * k, QImage::Format_ARGB32_Premultiplied);
  corners.fill(Qt::transparent);
  QPainter p(&corners);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath shape;
  // A square of 2k with radius k comes out as a full circle: for k of 4, an 8 by 8 image whose 4
  // by 4 quarters are the four corners.
  shape.addRoundedRect(QRectF(0, 0, 2 * k, 2 * k), k, k);
  p.fillPath(shape, color);
  p.end();
  return *made.insert(key, std::move(corners));
}

// The cache holds up to 512 texts. Its key is the text alone, so a text has one width at a time:
// asked for at another width it is laid out again, and the old entry is deleted together with what
// references to it point at.
const LaidOutText& bubbleTextLayout(const QString& text, double maxWidth) {
  static QCache<QString, LaidOutText> laidOut(512);
  LaidOutText* hit = laidOut.object(text);
  if (hit != nullptr && hit->maxWidth == maxWidth) return *hit;
  auto* made = new LaidOutText;
  made->maxWidth = maxWidth;
  chatBubbleTextLayout(made->layout, text, chatBubbleFont(), maxWidth);
  // The union of the lines' rectangles, which drawRect compares with the content area to see
  // whether it needs a clip.
  for (int i = 0; i < made->layout.lineCount(); ++i) made->ink |= made->layout.lineAt(i).naturalTextRect();
  laidOut.insert(text, made);  // cost 1: kept (the cache drops older ones)
  return *made;
}

}  // namespace chattablecell_local

// Fills the bubble's rounded rectangle. On whole device pixels (as bubbles
// are at a scale of 1) only the corners have partly covered pixels: they
// come from bubbleCorners, the rest is plain rectangles, which costs a
// fraction of filling the curved path. Elsewhere the path is filled.
void chatFillBubble(QPainter* painter, const QRectF& bubble, double radius, const QColor& color) {
  auto whole = [](double v) { return v == std::floor(v); };
  const QTransform& device = painter->deviceTransform();
  const int k = static_cast<int>(radius);
  // The quick way holds for whole-pixel positions at a scale of 1 with ordinary blending and full
  // opacity. The bubble must also be at least 2k wide and high, or its corner images would
  // overlap; a radius of 0 takes the path as well.
  const bool plain = device.type() <= QTransform::TxTranslate && whole(device.dx()) && whole(device.dy()) &&
                     painter->device() != nullptr && painter->device()->devicePixelRatioF() == 1.0 &&
                     painter->opacity() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                     whole(radius) && k > 0 && whole(bubble.left()) && whole(bubble.top()) && whole(bubble.width()) &&
                     whole(bubble.height()) && bubble.width() >= 2 * k && bubble.height() >= 2 * k;
  if (!plain) {
    QPainterPath path;
    path.addRoundedRect(bubble, radius, radius);
    painter->fillPath(path, color);
    return;
  }
  const QRect r = bubble.toRect();
  const int right = r.left() + r.width() - k;   // the right corners' left edge
  const int bottom = r.top() + r.height() - k;  // the bottom corners' top edge
  // The three rectangles and the corners do not overlap, so a translucent colour is blended once
  // per pixel. A bubble of 100 by 40 with k of 4 is made of a middle of 92 by 40, two sides of 4
  // by 32 and four corners of 4 by 4.
  painter->fillRect(QRect(r.left() + k, r.top(), r.width() - 2 * k, r.height()), color);
  painter->fillRect(QRect(r.left(), r.top() + k, k, r.height() - 2 * k), color);
  painter->fillRect(QRect(right, r.top() + k, k, r.height() - 2 * k), color);
  const QImage& corners = chattablecell_local::bubbleCorners(color, k);
  painter->drawImage(QPoint(r.left(), r.top()), corners, QRect(0, 0, k, k));
  painter->drawImage(QPoint(right, r.top()), corners, QRect(k, 0, k, k));
  painter->drawImage(QPoint(r.left(), bottom), corners, QRect(0, k, k, k));
  painter->drawImage(QPoint(right, bottom), corners, QRect(k, k, k, k));
}

// ---- the message cell

void ChatTableCellView::setCellStyleByDirection(bool own, int64_t state, QSizeF size, const QString& strType) {
  // Sets what depends on the message's side and kind: the views that show, the colour, the edge
  // the bubble keeps to and its size. For pictures the transfer mask is left alone here;
  // setSendMessageState or setReceivePictureMessageState sets it afterwards.
  bubbleHasLayer = true;
  sendFailImageView.hidden = true;
  if (strType == QStringLiteral("Picture")) {
    chatMessageLabel.hidden = true;
    photoImageView.hidden = false;
  } else {
    chatMessageLabel.hidden = false;
    photoImageView.hidden = true;
    photoMaskView.hidden = true;
    photoImageView.image = QImage();
    photoImageView.imageName.clear();
  }
  bubbleLayerColor = own ? ownBubbleColor() : receivedBubbleColor();
  if (own) {
    // One of the two constraints has to outrank the other: the trailing one for own messages, the
    // leading one for the rest.
    chatMessageViewLeadingConstraint.priority = 250;
    chatMessageViewTrailingConstraint.priority = 750;
  } else {
    chatMessageViewLeadingConstraint.priority = 750;
    chatMessageViewTrailingConstraint.priority = 250;
  }
  // Padding around the content, twice the insets of 12 and 10 that textRect takes off again. A
  // text of 100 by 17 gives a bubble of 124 by 37 and gets its 100 by 17 back when drawn.
  chatMessageViewWidthConstraint.constant = size.width() + 24;
  chatMessageViewHeightConstraint.constant = size.height() + 20;
  if (own && state == 3) sendFailImageView.hidden = false;
}

// State 1 lays the mask with percentage and spinner over the picture, 2 takes them off, and 3
// takes them off and shows the fail mark. Any other state just hides the fail mark and leaves mask
// and label as they were, so the result then depends on what the cell held before.
void ChatTableCellView::setSendMessageState(int64_t state, QSizeF /*size*/, const QString& /*strType*/,
                                            int64_t percent) {
  sendFailImageView.hidden = true;
  switch (state) {
    case 3:
      photoMaskView.hidden = true;
      photoProgressIndicator = {true, false};
      sendFailImageView.hidden = false;
      break;
    case 2:
      photoMaskView.hidden = true;
      photoProgressIndicator = {true, false};
      break;
    case 1:
      photoMaskView.hidden = false;
      photoProgressLabel.text = QStringLiteral("%1%").arg(percent);
      photoProgressIndicator = {false, true};
      break;
    default:
      break;
  }
}

// The counterpart for received pictures. Failure, state 3 or 9, puts a failure image into the
// bubble; the mark beside the bubble stays hidden whatever the state.
void ChatTableCellView::setReceivePictureMessageState(int64_t state, QSizeF /*size*/, int64_t percent) {
  sendFailImageView.hidden = true;
  switch (state) {
    case 1:
      photoMaskView.hidden = false;
      photoProgressLabel.text = QStringLiteral("%1%").arg(percent);
      photoProgressIndicator = {false, true};
      break;
    case 2:
      photoMaskView.hidden = true;
      photoProgressIndicator = {true, false};
      break;
    case 3:
    case 9:
      photoMaskView.hidden = true;
      photoProgressIndicator = {true, false};
      setPictureReceiveFailedState();
      break;
    default:
      break;
  }
}

void ChatTableCellView::setPictureReceiveFailedState() {
  photoMaskView.hidden = true;
  photoImageView.hidden = false;
  // The name also steers the drawing: drawRect leaves an image with a name at its own size when it
  // fits, while pictures, whose name is empty, are scaled to the content area.
  photoImageView.imageName = QStringLiteral("聊天-图片加载失败");
  photoImageView.image = chatImage(photoImageView.imageName).toImage();
}

// Places the bubble below the two strips. With a time strip of 18 and a name strip of 20 its top
// is 46 below the row's: 18 + 20 + 8. Both drawRect and inkColumns ask here, so the columns
// reported follow what is drawn.
QRectF ChatTableCellView::bubbleRect(const QRectF& row) const {
  using namespace chattablecell_local;
  const double top =
      row.top() + chatMessageTimeViewHeightConstraint.constant + chatNameViewHeightConstraint.constant + kBubbleTopGap;
  const double width = chatMessageViewWidthConstraint.constant;
  const double height = chatMessageViewHeightConstraint.constant;
  const double left = keepsRight() ? row.right() + 1 - kBubbleSideMargin - width : row.left() + kBubbleSideMargin;
  return QRectF(left, top, width, height);
}

QRectF ChatTableCellView::textRect(const QRectF& row) const {
  using namespace chattablecell_local;
  return bubbleRect(row).adjusted(kBubbleInsetX, kBubbleInsetY, -kBubbleInsetX, -kBubbleInsetY);
}

// Draws in this order: time strip, name strip, bubble, text or picture, transfer mask, fail mark.
// The cell is not changed by it. Whatever is newly painted outside the bubble also has to be
// covered by inkColumns.
void ChatTableCellView::drawRect(QPainter* painter, const QRectF& row, int spinnerPhase) const {
  using namespace chattablecell_local;
  painter->save();
  double y = row.top();
  const double timeHeight = chatMessageTimeViewHeightConstraint.constant;
  if (!chatMessageTimeView.hidden && timeHeight > 0) {
    painter->setFont(smallFont());
    painter->setPen(stripTextColor());
    painter->drawText(QRectF(row.left(), y, row.width(), timeHeight), Qt::AlignCenter, chatMessageTimeLabel.text);
  }
  // A strip takes up its constraint's height even when hidden, which is why the filling code sets
  // the height to 0 whenever it hides one.
  y += timeHeight;
  const double nameHeight = chatNameViewHeightConstraint.constant;
  if (!chatNameView.hidden && nameHeight > 0) {
    painter->setFont(smallFont());
    painter->setPen(stripTextColor());
    const QRectF nameRect(row.left() + kBubbleSideMargin, y, row.width() - 2 * kBubbleSideMargin, nameHeight);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(chatNameLabel.text, Qt::ElideRight, int(nameRect.width())));
  }
  if (chatMessageViewWidthConstraint.constant <= 0 || chatMessageViewHeightConstraint.constant <= 0 ||
      chatMeassageView.hidden) {
    // Balances the save at the top, which the early return would otherwise leave open on the
    // caller's painter.
    painter->restore();
    return;
  }
  const QRectF bubble = bubbleRect(row);
  const double radius = bubbleHasLayer ? kBubbleRadius : 0;
  painter->setRenderHint(QPainter::Antialiasing, true);
  if (bubbleHasLayer) chatFillBubble(painter, bubble, radius, bubbleLayerColor);
  // A second save for the bubble's content, so that a clip set below ends before the fail mark is
  // drawn, which lies outside the bubble.
  painter->save();
  const QRectF content = textRect(row);
  // The pointer leads into the layout cache and is good until the next bubbleTextLayout call, so
  // no second text may be laid out while it is in use.
  const LaidOutText* text = chatMessageLabel.hidden ? nullptr : &bubbleTextLayout(chatMessageLabel.text, textMaxWidth);
  // The bubble clips what is drawn in it. Text laid out within the content
  // rectangle (which lies inside the rounded corners: the insets are at
  // least the radius) is inside the bubble anyway, and is drawn without the
  // clip, which costs more than the text.
  static_assert(kBubbleInsetX >= kBubbleRadius && kBubbleInsetY >= kBubbleRadius);
  const bool textOnly = photoImageView.hidden && photoMaskView.hidden;
  if (!textOnly || (text != nullptr && !content.contains(text->ink.translated(content.topLeft())))) {
    QPainterPath path;
    path.addRoundedRect(bubble, radius, radius);
    painter->setClipPath(path);
  }
  if (text != nullptr) {
    // The highlight is given at drawing time and not stored in the layout, so one cached layout
    // serves a text with and without it.
    QList<QTextLayout::FormatRange> formats;
    if (chatMessageLabel.highlightLength > 0) {
      QTextLayout::FormatRange range;
      range.start = chatMessageLabel.highlightStart;
      range.length = chatMessageLabel.highlightLength;
      range.format.setBackground(QColor(Qt::yellow));
      formats.append(range);
    }
    painter->setPen(chatcolors::bodyText());
    text->layout.draw(painter, content.topLeft(), formats);
  }
  if (!photoImageView.hidden && !photoImageView.image.isNull()) {
    // Scaled to fit with its proportions kept: an image of 400 by 200 in an area of 200 by 150 is
    // shown at 200 by 100.
    QSizeF shown = QSizeF(photoImageView.image.size()).scaled(content.size(), Qt::KeepAspectRatio);
    if (photoImageView.image.width() <= content.width() && photoImageView.image.height() <= content.height() &&
        !photoImageView.imageName.isEmpty()) {
      shown = photoImageView.image.size();  // a named image at its own size
    }
    const QRectF target(content.center().x() - shown.width() / 2, content.center().y() - shown.height() / 2,
                        shown.width(), shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, photoImageView.image);
  }
  if (!photoMaskView.hidden) {
    painter->fillRect(bubble, pictureMaskColor());
    // The ticks reach about 10 from a centre that lies 8 above the bubble's, so the wheel ends
    // some 2 below the middle and stays clear of the label, which starts at 4.
    if (!photoProgressIndicator.hidden) drawSpinner(painter, bubble.center() - QPointF(0, 8), spinnerPhase);
    painter->setFont(smallFont());
    painter->setPen(Qt::white);
    painter->drawText(QRectF(bubble.left(), bubble.center().y() + 4, bubble.width(), 16), Qt::AlignCenter,
                      photoProgressLabel.text);
  }
  painter->restore();
  if (!sendFailImageView.hidden) {
    // The mark starts 22 to the left of the bubble, its gap of 6 plus its side of 16; inkColumns
    // widens its answer by the same sum.
    const QRectF mark(bubble.left() - kFailMarkGap - kFailMarkSide, bubble.center().y() - kFailMarkSide / 2,
                      kFailMarkSide, kFailMarkSide);
    const QPixmap image = chatImage(QStringLiteral("聊天-发送失败"));
    if (!image.isNull()) {
      painter->drawPixmap(mark.toRect(), image);
    } else {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(230, 67, 64));
      painter->drawEllipse(mark);
      painter->setPen(Qt::white);
      QFont bold = smallFont();
      bold.setBold(true);
      painter->setFont(bold);
      painter->drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    }
  }
  painter->restore();
}

// Tells which columns drawRect paints in this row, so that a scroll can move those alone. The
// answer may be too wide but must not be too narrow, or painted pixels would stay behind. A
// visible strip, the transfer mask or a highlight is answered with the whole row, and a row
// without ink with an empty rectangle.
QRect ChatTableCellView::inkColumns(const QRect& row) const {
  using namespace chattablecell_local;
  const bool strips = (!chatMessageTimeView.hidden && chatMessageTimeViewHeightConstraint.constant > 0) ||
                      (!chatNameView.hidden && chatNameViewHeightConstraint.constant > 0);
  const bool bubble = chatMessageViewWidthConstraint.constant > 0 && chatMessageViewHeightConstraint.constant > 0 &&
                      !chatMeassageView.hidden;
  if (strips || (bubble && (!photoMaskView.hidden || chatMessageLabel.highlightLength > 0))) return row;
  if (!bubble) return QRect();
  QRectF ink = bubbleRect(QRectF(row));
  // For a bubble from 300 to 424 the mark moves the left edge to 278; with the extra pixel on
  // either side the answer runs from 277 to 425, cut to the row.
  if (!sendFailImageView.hidden) ink.setLeft(ink.left() - kFailMarkGap - kFailMarkSide);
  // The smoothed edges reach into the pixel beside.
  return row & QRect(QPoint(static_cast<int>(std::floor(ink.left())) - 1, row.top()),
                     QPoint(static_cast<int>(std::ceil(ink.right())) + 1, row.bottom()));
}

// ---- the prompt cell

void ChatroomPromptMessageTableCellView::drawRect(QPainter* painter, const QRectF& row) const {
  using namespace chattablecell_local;
  painter->save();
  painter->setFont(smallFont());
  painter->setPen(stripTextColor());
  double y = row.top();
  const double timeHeight = promptTimeViewHeightConstraint.constant;
  if (!promptTimeView.hidden && timeHeight > 0) {
    painter->drawText(QRectF(row.left(), y, row.width(), timeHeight), Qt::AlignCenter, promptTimeLabel.text);
  }
  y += timeHeight;
  // The text box is 24 high and starts 6 below the time strip. With a strip of 18 it ends at 48,
  // inside the 60 that baseHeightOfRow gives a prompt with or without a time.
  const QRectF message(row.left() + kBubbleSideMargin, y + 6, row.width() - 2 * kBubbleSideMargin, 24);
  painter->drawText(message, Qt::AlignCenter,
                    painter->fontMetrics().elidedText(promptMessageLabel.text, Qt::ElideRight, int(message.width())));
  painter->restore();
}

// ---- the table model

ChatTableModel::ChatTableModel(QObject* parent) : QAbstractListModel(parent) {
  setObjectName(QStringLiteral("ChatTableModel"));
}

ChatTableModel::~ChatTableModel() = default;

// With null, pictureOfRow returns empty images. The former source is disconnected first, so that
// its loads no longer cause repaints here.
void ChatTableModel::setThumbnails(ChatThumbnails* thumbnails) {
  if (thumbnails_ != nullptr) disconnect(thumbnails_, nullptr, this, nullptr);
  thumbnails_ = thumbnails;
  if (thumbnails_ != nullptr) {
    connect(thumbnails_, &ChatThumbnails::pictureLoaded, this, &ChatTableModel::pictureLoaded);
  }
}

// Applies a change set without comparing all rows. False means that it does not fit the rows held
// here: they are left as they were and the revision is marked unknown. True means the model now
// stands at delta.revision.
bool ChatTableModel::takeRows(orb::ChatRowsDelta delta, int32_t chatType) {
  using chattablecell_local::sameContent;
  if (delta.whole || chatType != chatType_) {
    if (!delta.whole) {
      revision_ = orb::ChatRowsJournal::kUnknownRevision;
      return false;
    }
    setChats(std::move(delta.rows), chatType);
    // Has to follow setChats, which marks the revision unknown itself; the other way round the new
    // revision would be lost.
    revision_ = delta.revision;
    return true;
  }
  const size_t oldCount = chats_.size();
  const size_t top = delta.rows.size();
  const size_t end = delta.appended.size();
  // The parts have to add up to the full list: 50 rows held, 20 older ones and 1 new one need a
  // count of 71. Any other sum shows that the change set starts from a different list.
  if (oldCount + top + end != delta.count) {
    revision_ = orb::ChatRowsJournal::kUnknownRevision;
    return false;
  }
  revision_ = delta.revision;
  if (delta.empty()) return true;
  // The progress texts are kept by row number, which rows put on top would shift.
  progressTexts_.clear();
  if (thumbnails_ != nullptr) thumbnails_->forgetMissing();
  if (top > 0) {
    // Rows and cached heights grow together between the begin and end calls, so whoever asks back
    // at endInsertRows finds them in step. A height of -1 stands for one not worked out yet.
    beginInsertRows(QModelIndex(), 0, static_cast<int>(top) - 1);
    chats_.insert(chats_.begin(), std::make_move_iterator(delta.rows.begin()),
                  std::make_move_iterator(delta.rows.end()));
    baseHeights_.insert(baseHeights_.begin(), top, -1.0);
    endInsertRows();
  }
  // Rewritten rows: ranges [first, last], and whether a height changed.
  std::vector<std::pair<int, int>> changed;
  bool heights = false;
  // The positions count from the list with the older rows already on top, so this has to come
  // after that insert. A position past the rows present at this point is skipped.
  for (auto& [at, after] : delta.changed) {
    if (at >= chats_.size()) continue;
    orb::ChatData& before = chats_[at];
    if (sameContent(before, after)) continue;
    heights = heights || before.messageHeight != after.messageHeight || before.isVisibleTime != after.isVisibleTime;
    before = std::move(after);
    if (at < baseHeights_.size()) baseHeights_[at] = -1.0;
    const int row = static_cast<int>(at);
    // Neighbouring rows are joined, so changes to rows 3, 4 and 5 are reported as one range from 3
    // to 5.
    if (!changed.empty() && changed.back().second == row - 1) {
      changed.back().second = row;
    } else {
      changed.emplace_back(row, row);
    }
  }
  if (end > 0) {
    const size_t before = chats_.size();
    beginInsertRows(QModelIndex(), static_cast<int>(before), static_cast<int>(before + end) - 1);
    chats_.insert(chats_.end(), std::make_move_iterator(delta.appended.begin()),
                  std::make_move_iterator(delta.appended.end()));
    baseHeights_.insert(baseHeights_.end(), end, -1.0);
    endInsertRows();
    if (before > 0) {
      // The old last row loses its extra space (below its content, which
      // stays as it is).
      const QModelIndex oldLast = index(static_cast<int>(before) - 1);
      // With the size role alone, ChatTableView measures the row again without repainting its
      // content.
      emit dataChanged(oldLast, oldLast, {Qt::SizeHintRole});
    }
  }
  for (const auto& [first, last] : changed) emit dataChanged(index(first), index(last));
  // layoutChanged makes ChatTableView discard all its measured heights, so it is sent only when
  // the height or the time strip of a row changed.
  if (heights) {
    // A changed height lays the rows out again.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
  }
  // The flag tells whether the rows came in on top. A first fill is reported once, as rows at the
  // end, even when the change set held both parts.
  if (oldCount == 0) {
    emit rowsArrived(static_cast<int>(chats_.size()), false);
  } else {
    if (top > 0) emit rowsArrived(static_cast<int>(top), true);
    if (end > 0) emit rowsArrived(static_cast<int>(end), false);
  }
  return true;
}

// Swaps in a new snapshot and forgets the cached heights. The caller has to wrap it in the
// matching begin and end calls, or keep the row count as it is.
void ChatTableModel::replaceChats(std::vector<orb::ChatData> chats) {
  chats_ = std::move(chats);
  baseHeights_.assign(chats_.size(), -1.0);
}

// Works out what changed by looking for the old first and last records in the new list. They tell
// apart a list that is the same or longer at the end, one with an older page on top, and anything
// else, which becomes a reset. An insert lets ChatTableView keep the heights it has measured; a
// reset does not.
void ChatTableModel::setChats(std::vector<orb::ChatData> chats, int32_t chatType) {
  using chattablecell_local::sameContent;
  using chattablecell_local::sameRecord;
  revision_ = orb::ChatRowsJournal::kUnknownRevision;
  progressTexts_.clear();
  if (thumbnails_ != nullptr) thumbnails_->forgetMissing();
  const size_t oldCount = chats_.size();
  const size_t newCount = chats.size();
  if (chatType != chatType_ && oldCount != 0) {
    // Another conversation.
    beginResetModel();
    replaceChats(std::move(chats));
    chatType_ = chatType;
    endResetModel();
    emit rowsArrived(static_cast<int>(chats_.size()), false);
    return;
  }
  chatType_ = chatType;
  if (newCount == 0 && oldCount == 0) return;
  // The old rows that changed, found before the snapshot replaces them (new
  // row = old row + shift): ranges [first, last] of new rows, and whether a
  // height changed.
  std::vector<std::pair<int, int>> changed;
  bool heights = false;
  // Reads both lists, so it has to run before the new one is moved into place. The shift is the
  // number of rows put on top: old row i is compared with new row i + shift, and the caller makes
  // sure that the new list reaches that far.
  auto findChanged = [&](size_t shift) {
    for (size_t i = 0; i < oldCount; ++i) {
      const orb::ChatData& before = chats_[i];
      const orb::ChatData& after = chats[i + shift];
      if (sameContent(before, after)) continue;
      heights = heights || before.messageHeight != after.messageHeight || before.isVisibleTime != after.isVisibleTime;
      const int row = static_cast<int>(i + shift);
      if (!changed.empty() && changed.back().second == row - 1) {
        changed.back().second = row;
      } else {
        changed.emplace_back(row, row);
      }
    }
  };
  // To be called after the insert is finished, since the collected numbers are rows of the new
  // list.
  auto reportChanged = [&] {
    for (const auto& [first, last] : changed) emit dataChanged(index(first), index(last));
    if (heights) {
      // A changed height lays the rows out again.
      emit layoutAboutToBeChanged();
      emit layoutChanged();
    }
  };
  if (oldCount == 0) {
    beginInsertRows(QModelIndex(), 0, static_cast<int>(newCount) - 1);
    replaceChats(std::move(chats));
    endInsertRows();
    emit rowsArrived(static_cast<int>(newCount), false);
    return;
  }
  // Example: 30 old rows and 32 new ones, where new rows 0 and 29 are the old first and last; rows
  // 30 and 31 are then inserted. The size test stands first because it keeps both lookups in
  // range.
  if (newCount >= oldCount && sameRecord(chats[0], chats_[0]) &&
      sameRecord(chats[oldCount - 1], chats_[oldCount - 1])) {
    // New rows at the end (or none).
    findChanged(0);
    if (newCount > oldCount) {
      beginInsertRows(QModelIndex(), static_cast<int>(oldCount), static_cast<int>(newCount) - 1);
      replaceChats(std::move(chats));
      endInsertRows();
      // The old last row loses its extra space.
      const QModelIndex oldLast = index(static_cast<int>(oldCount) - 1);
      emit dataChanged(oldLast, oldLast);
      reportChanged();
      emit rowsArrived(static_cast<int>(newCount - oldCount), false);
    } else {
      // The count is unchanged, so neither an insert nor a reset is announced, just the changed
      // ranges.
      replaceChats(std::move(chats));
      reportChanged();
    }
    return;
  }
  const size_t added = newCount > oldCount ? newCount - oldCount : 0;
  // Example: 30 old rows and 50 new ones, where new row 20 is the old first and the last records
  // match; rows 0 to 19 are inserted and old row i becomes i + 20.
  if (added > 0 && sameRecord(chats[added], chats_[0]) && sameRecord(chats.back(), chats_.back())) {
    // An older page above the rows.
    findChanged(added);
    beginInsertRows(QModelIndex(), 0, static_cast<int>(added) - 1);
    replaceChats(std::move(chats));
    endInsertRows();
    reportChanged();
    emit rowsArrived(static_cast<int>(added), true);
    return;
  }
  // Reached when the ends do not match or the list got shorter, down to empty. The arrival is then
  // reported with the full new count.
  beginResetModel();
  replaceChats(std::move(chats));
  endResetModel();
  emit rowsArrived(static_cast<int>(chats_.size()), false);
}

// Rows numbered lower than searchCount get the first match in their text highlighted; an empty
// search string turns this off. All rows are reported as changed, since a highlight may appear or
// vanish in any of them.
void ChatTableModel::setSearch(const QString& searchString, int64_t searchCount) {
  searchString_ = searchString;
  searchCount_ = searchCount;
  if (!chats_.empty()) emit dataChanged(index(0), index(static_cast<int>(chats_.size()) - 1));
}

// Replaces the percentage taken from the record for one row. The text lasts until takeRows or
// setChats next brings changes and clears it; a row out of range is ignored.
void ChatTableModel::setPictureProgressText(int64_t row, const QString& text) {
  if (row < 0 || row >= count()) return;
  progressTexts_[row] = text;
  const QModelIndex at = index(static_cast<int>(row));
  emit dataChanged(at, at);
}

// The spellings are compared with strType as they stand. baseHeightOfRow has the same five in a
// list of its own: a kind added to just one of the two would be painted as a prompt and measured
// as a message, or the reverse.
bool ChatTableModel::isPromptKind(const QString& strType) {
  return strType == QStringLiteral("MultiDestory") || strType == QStringLiteral("MultiQuit") ||
         strType == QStringLiteral("MultiRemove") || strType == QStringLiteral("MultiMeetingDestory") ||
         strType == QStringLiteral("MultiHint");
}

bool ChatTableModel::isPromptRow(int64_t row) const {
  if (row < 0 || row >= count()) return false;
  return isPromptKind(chattablecell_local::text(chats_[static_cast<size_t>(row)].strType));
}

void ChatTableModel::fillPromptCell(int64_t row, ChatroomPromptMessageTableCellView& cell) const {
  if (row < 0 || row >= count()) return;
  const orb::ChatData& chat = chats_[static_cast<size_t>(row)];
  if (chat.isVisibleTime) {
    cell.promptTimeView.hidden = false;
    cell.promptTimeViewHeightConstraint.constant = 18;
    cell.promptTimeLabel.text =
        QString::fromStdString(orb::TimeUtil::displayChatMessageTimeString(chat.strLocalTime.value_or(std::string())));
  } else {
    cell.promptTimeView.hidden = true;
    cell.promptTimeViewHeightConstraint.constant = 0;
  }
  cell.promptMessageLabel.text = chattablecell_local::text(chat.strMsgInfo);
}

// Fills a fresh cell from one record. The order counts, because later steps overwrite earlier
// ones: strips, side and size, transfer state, and last the live progress text or the highlight.
void ChatTableModel::fillMessageCell(int64_t row, ChatTableCellView& cell) const {
  using namespace chattablecell_local;
  if (row < 0 || row >= count()) return;
  const orb::ChatData& chat = chats_[static_cast<size_t>(row)];
  // The text is wrapped at this width when painted, while the bubble takes its size from the
  // record's messageWidth and messageHeight. The record therefore has to be measured at the same
  // width, or lines would spill over.
  cell.textMaxWidth = chatType_ == 2 ? kChatBubbleTextWidthRoom : kChatBubbleTextWidthP2p;
  // The time strip.
  if (chat.isVisibleTime) {
    cell.chatMessageTimeView.hidden = false;
    cell.chatMessageTimeViewHeightConstraint.constant = 18;
    cell.chatMessageTimeLabel.text =
        QString::fromStdString(orb::TimeUtil::displayChatMessageTimeString(chat.strLocalTime.value_or(std::string())));
  } else {
    cell.chatMessageTimeView.hidden = true;
    cell.chatMessageTimeViewHeightConstraint.constant = 0;
  }
  // The sender strip.
  const bool received = chat.strMsgDirection == std::optional<std::string>("Receive");
  // Only messages received in a chat of type 2 show their sender. baseHeightOfRow adds the same 20
  // under the same condition, and the two have to stay alike.
  if (chatType_ == 2 && received) {
    cell.chatNameView.hidden = false;
    cell.chatNameLabel.text = text(chat.strName);
    cell.chatNameViewHeightConstraint.constant = 20;
  } else {
    cell.chatNameView.hidden = true;
    cell.chatNameLabel.text = QString();
    cell.chatNameViewHeightConstraint.constant = 0;
  }
  // A record without a direction is neither own nor received: it is drawn in the received style,
  // but without a name.
  const bool own = chat.strMsgDirection == std::optional<std::string>("Send");
  const int64_t state = chat.nSendResult.value_or(0);
  const QString kind = text(chat.strType);
  const QSizeF size(chat.messageWidth, chat.messageHeight);
  if (kind == QStringLiteral("Picture")) {
    const QSizeF waiting(kPictureWaitingWidth, kPictureWaitingHeight);
    // A received picture gets the fixed waiting size until state 2. Its image is cleared before
    // the state is set further down, because a failed state puts the failure image there and would
    // otherwise lose it.
    if (!own && state != 2) {
      cell.photoImageView.image = QImage();
      cell.photoImageView.imageName.clear();
      cell.setCellStyleByDirection(false, state, waiting, kind);
    } else {
      cell.setCellStyleByDirection(own, state, size, kind);
      cell.photoImageView.image = pictureOfRow(row);
      cell.photoImageView.imageName.clear();
    }
    // For pictures strRemoteTime is read as the progress: a text that starts with 45 shows 45%.
    const int64_t percent = leadingInteger(chat.strRemoteTime);
    if (own) {
      cell.setSendMessageState(state, size, kind, percent);
    } else {
      cell.setReceivePictureMessageState(state, waiting, percent);
    }
    // Comes last so that a live text wins over the percentage from the record.
    auto progress = progressTexts_.find(row);
    if (progress != progressTexts_.end()) cell.photoProgressLabel.text = progress->second;
    return;
  }
  cell.setCellStyleByDirection(own, state, size, kind);
  divisionAttrStringFromString(row, cell);
}

// Marks the first match alone, with case respected. In the text abcabc a search for bc gives start
// 1 and length 2; both count UTF-16 units, as QTextLayout does.
void ChatTableModel::divisionAttrStringFromString(int64_t row, ChatTableCellView& cell) const {
  if (row < 0 || row >= count()) return;
  const QString message = chattablecell_local::text(chats_[static_cast<size_t>(row)].strMsgInfo);
  cell.chatMessageLabel.text = message;
  cell.chatMessageLabel.highlightStart = 0;
  cell.chatMessageLabel.highlightLength = 0;
  if (!searchString_.isEmpty() && row < searchCount_) {
    const qsizetype at = message.indexOf(searchString_);
    if (at >= 0) {
      cell.chatMessageLabel.highlightStart = static_cast<int>(at);
      cell.chatMessageLabel.highlightLength = static_cast<int>(searchString_.size());
    }
  }
}

// The last row's extra 32 is added on the way out and never cached, so a row that stops being the
// last needs no new calculation: with a base of 53 it goes from 85 to 53. A row out of range is
// answered with 36.
double ChatTableModel::heightOfRow(int64_t row) const {
  if (row < 0 || row >= count()) return 36;
  // Asked for every row at each layout: worked out once per row's content.
  if (baseHeights_.size() != chats_.size()) baseHeights_.assign(chats_.size(), -1.0);
  double& base = baseHeights_[static_cast<size_t>(row)];
  if (base < 0) base = baseHeightOfRow(static_cast<size_t>(row));
  return row == count() - 1 ? base + 32 : base;
}

// A chat text 17 high with time strip and sender gives 37 + 18 + 20 + 16 = 91; the 16 is a gap of
// 8 above the bubble and 8 below. A text with its padding counts as at least 36, and a kind not
// known here takes that 36 as well.
double ChatTableModel::baseHeightOfRow(size_t row) const {
  const orb::ChatData& chat = chats_[row];
  static const std::string kChat = "Chat", kPicture = "Picture";
  static const std::string kPrompts[] = {"MultiDestory", "MultiQuit", "MultiRemove", "MultiMeetingDestory",
                                         "MultiHint"};
  static const std::string kNone;
  const std::string& kind = chat.strType ? *chat.strType : kNone;
  if (std::find(std::begin(kPrompts), std::end(kPrompts), kind) != std::end(kPrompts)) return 60;
  double height = 0;
  if (kind == kChat) {
    height = std::max(chat.messageHeight + 20, 36.0);
  } else if (kind == kPicture) {
    height = chat.messageHeight + 20;
  } else {
    height = 36;
  }
  if (chat.isVisibleTime) height += 18;
  if (chatType_ == 2 && chat.strMsgDirection == std::optional<std::string>("Receive")) height += 20;
  return height + 16;
}

QString ChatTableModel::accessibleTextOfRow(int64_t row) const {
  if (row < 0 || row >= count()) return QString();
  const orb::ChatData& chat = chats_[static_cast<size_t>(row)];
  const QString kind = chattablecell_local::text(chat.strType);
  if (kind == QStringLiteral("Picture")) return QStringLiteral("[图片]");
  return chattablecell_local::text(chat.strMsgInfo);
}

bool ChatTableModel::hasSpinningRows() const {
  // Asked at each insert and change: the state first, the kind (a text
  // compared) only for the rows in transfer.
  static const std::string kPicture = "Picture";
  for (const orb::ChatData& chat : chats_) {
    if (chat.nSendResult.value_or(0) == 1 && chat.strType && *chat.strType == kPicture) return true;
  }
  return false;
}

QImage ChatTableModel::pictureOfRow(int64_t row) const {
  if (thumbnails_ == nullptr || row < 0 || row >= count()) return QImage();
  const orb::ChatData& chat = chats_[static_cast<size_t>(row)];
  const QString path = chatPictureFilePath(chatType_, chat);
  if (path.isEmpty()) return QImage();
  // Rounded up and at least 1 by 1, so that a record without a size still asks for a valid one.
  const QSize fit(std::max(1, int(std::ceil(chat.messageWidth))), std::max(1, int(std::ceil(chat.messageHeight))));
  return thumbnails_->picture(path, fit);
}

// One file may be shown in several rows, so the loop goes on after a match. The kind is tested
// first, which saves working out a path for each text message.
void ChatTableModel::pictureLoaded(const QString& path) {
  for (size_t i = 0; i < chats_.size(); ++i) {
    const orb::ChatData& chat = chats_[i];
    if (chat.strType != std::optional<std::string>("Picture")) continue;
    if (chatPictureFilePath(chatType_, chat) != path) continue;
    const QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at);
  }
}

int ChatTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(chats_.size());
}

QVariant ChatTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return QVariant();
  switch (role) {
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
      return accessibleTextOfRow(index.row());
    case kStrTypeRole:
      return chattablecell_local::text(chats_[static_cast<size_t>(index.row())].strType);
    case Qt::SizeHintRole:
      // The width is left at 0 because the view makes each row as wide as its viewport.
      return QSize(0, static_cast<int>(std::ceil(heightOfRow(index.row()))));
    default:
      return QVariant();
  }
}

Qt::ItemFlags ChatTableModel::flags(const QModelIndex& index) const {
  // Message rows are never selected.
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled;
}

// ---- the delegate

ChatBubbleDelegate::ChatBubbleDelegate(ChatTableModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {
  setObjectName(QStringLiteral("ChatBubbleDelegate"));
}

// Follows the signals that can start or end a transfer, then checks once for rows that are there
// already. Meant to be called once per delegate, since each call connects again.
void ChatBubbleDelegate::setView(QAbstractItemView* view) {
  view_ = view;
  if (model_ == nullptr) return;
  QObject::connect(model_, &QAbstractItemModel::dataChanged, this, &ChatBubbleDelegate::followSpinners);
  QObject::connect(model_, &QAbstractItemModel::rowsInserted, this, &ChatBubbleDelegate::followSpinners);
  QObject::connect(model_, &QAbstractItemModel::modelReset, this, &ChatBubbleDelegate::followSpinners);
  followSpinners();
}

// Keeps the timer running only while a picture is in transfer. It runs at each change of the model
// and returns early when the timer is already in the right state, so a turning wheel does not
// start over.
void ChatBubbleDelegate::followSpinners() {
  const bool spinning = model_ != nullptr && view_ != nullptr && model_->hasSpinningRows();
  if (spinning == spinner_.isActive()) return;
  if (!spinning) {
    spinner_.stop();
    return;
  }
  QPointer<ChatBubbleDelegate> self(this);
  // One step every 80 ms and 12 steps a turn make a turn of just under a second. The guarded
  // pointer keeps the callback from touching a delegate that is gone.
  spinner_.startRepeating(80, this, [self] {
    if (!self || !self->view_) return;
    self->spinnerPhase_ = (self->spinnerPhase_ + 1) % 12;
    self->view_->viewport()->update();
  });
}

// A new cell for each row keeps anything from carrying over to the next. lastColumns_ describes
// the latest paint alone, so ChatTableView reads it straight after this call; a prompt counts as
// inked across the whole row.
void ChatBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  lastColumns_ = QRect();
  if (model_ == nullptr || !index.isValid()) return;
  const int64_t row = index.row();
  if (model_->isPromptRow(row)) {
    ChatroomPromptMessageTableCellView cell;
    model_->fillPromptCell(row, cell);
    cell.drawRect(painter, QRectF(option.rect));
    lastColumns_ = option.rect;
    return;
  }
  ChatTableCellView cell;
  model_->fillMessageCell(row, cell);
  cell.drawRect(painter, QRectF(option.rect), spinnerPhase_);
  lastColumns_ = cell.inkColumns(option.rect);
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int height = model_ == nullptr ? 36 : static_cast<int>(std::ceil(model_->heightOfRow(index.row())));
  return QSize(std::max(0, option.rect.width()), height);
}

// ---- the table view

ChatTableView::ChatTableView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(false);
  // verticalOffset takes the bar's value as pixels, which holds only for per-pixel scrolling.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  followBarRange();
}

void ChatTableView::setScrollBar(QScrollBar* bar) {
  setVerticalScrollBar(bar);
  // The watch and the removed connection belong to one bar, so a new bar needs both set up again.
  followBarRange();
}

void ChatTableView::followBarRange() {
  // The scroll area lays its viewport and bars out again (on a queued call)
  // at each change of the bar's range, which each new message makes; what
  // it lays out follows only whether the bar has a range at all. That
  // change alone asks for the layout here.
  QScrollBar* bar = verticalScrollBar();
  // Relies on the name of a private slot of Qt's scroll area; were it renamed, neither this line
  // nor the queued call below would find it.
  QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
  if (barWatch_) QObject::disconnect(barWatch_);
  barHasRange_ = bar->maximum() > bar->minimum();
  barWatch_ = connect(bar, &QScrollBar::rangeChanged, this, [this](int min, int max) {
    const bool hasRange = max > min;
    // A range that grows from 500 to 540 ends here; a step from no range to some, or back, goes
    // on.
    if (hasRange == barHasRange_) return;
    barHasRange_ = hasRange;
    QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars", Qt::QueuedConnection);
  });
}

// Marks the cache stale before the base call, so that positions asked for during it are measured
// from the new model. Inserts and changed data are not watched here, as the overridden handlers
// deal with them row by row.
void ChatTableView::setModel(QAbstractItemModel* model) {
  for (const QMetaObject::Connection& c : modelWatch_) QObject::disconnect(c);
  modelWatch_.clear();
  stale_ = true;
  QListView::setModel(model);
  if (model == nullptr) return;
  // What moves rows without telling their range lays all rows out again.
  auto stale = [this] { stale_ = true; };
  modelWatch_.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, stale));
  modelWatch_.push_back(connect(model, &QAbstractItemModel::modelReset, this, stale));
  modelWatch_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, stale));
  modelWatch_.push_back(connect(model, &QAbstractItemModel::rowsMoved, this, stale));
}

int ChatTableView::heightOfRow(const QStyleOptionViewItem& option, int row) const {
  const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
  QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
  // Negative heights are raised to 0, so that tops_ never decreases, which the binary search in
  // rowAtContentY needs.
  return delegate == nullptr ? 0 : std::max(0, delegate->sizeHint(option, index).height());
}

// tops_ has one entry more than there are rows: heights of 40, 60 and 30 give 0, 40, 100 and 130,
// the last being the height of the content. The entry of the given row must already be right,
// since only later ones are worked out again.
void ChatTableView::retop(size_t row) const {
  tops_.resize(heights_.size() + 1);
  tops_[0] = 0;
  for (size_t r = std::min(row, heights_.size()); r < heights_.size(); ++r) tops_[r + 1] = tops_[r] + heights_[r];
}

// Measures all rows when the cache is stale or its size differs from the model's row count, and
// otherwise costs a mere comparison. The painted spans are dropped along with the heights, as
// their rows may have moved.
void ChatTableView::ensureRows() const {
  const int count = model() != nullptr && model()->columnCount(rootIndex()) > 0 ? model()->rowCount(rootIndex()) : 0;
  if (!stale_ && heights_.size() == static_cast<size_t>(count)) return;
  stale_ = false;
  heights_.assign(static_cast<size_t>(count), 0);
  painted_.assign(static_cast<size_t>(count), {0, 0});
  paintedKnown_ = false;
  if (count > 0) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = 0; row < count; ++row) heights_[static_cast<size_t>(row)] = heightOfRow(option, row);
  }
  retop(0);
}

int ChatTableView::contentHeight() const {
  ensureRows();
  return tops_.back();
}

// With tops of 0, 40, 100 and 130, y 39 falls in row 0 and y 40 in row 1, while y 130 and beyond
// is held to the last row. An empty list also gives 0, so callers have to test for that first.
int ChatTableView::rowAtContentY(int y) const {
  const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  const int row = static_cast<int>(after - tops_.begin()) - 1;
  return std::clamp(row, 0, std::max(0, static_cast<int>(heights_.size()) - 1));
}

QRect ChatTableView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != modelColumn()) {
    return QRect();
  }
  ensureRows();
  const size_t row = static_cast<size_t>(index.row());
  if (row >= heights_.size()) return QRect();
  // In viewport coordinates, so a row off screen has a negative top or one past the bottom;
  // scrollTo works from exactly that.
  return QRect(-horizontalOffset(), tops_[row] - verticalOffset(), viewport()->width(), heights_[row]);
}

QModelIndex ChatTableView::indexAt(const QPoint& point) const {
  ensureRows();
  const int y = point.y() + verticalOffset();
  // Tested before rowAtContentY, which would hold a point below the last row to that row instead
  // of reporting a miss.
  if (heights_.empty() || y < 0 || y >= tops_.back() || point.x() < 0 || point.x() >= viewport()->width()) {
    return QModelIndex();
  }
  return model()->index(rowAtContentY(y), modelColumn(), rootIndex());
}

// EnsureVisible becomes a move to the top for a row cut off above or taller than the viewport,
// else to the bottom if the row is cut off there. In a viewport 400 high, a row from 380 to 439
// adds 40 to the bar's value. The bar itself keeps the value within its range.
void ChatTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const QRect rect = visualRect(index);
  if (!rect.isValid()) return;
  const int area = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  int value = bar->value();
  if (hint == EnsureVisible) {
    if (rect.top() < 0 || rect.height() > area) {
      hint = PositionAtTop;
    } else if (rect.bottom() >= area) {
      hint = PositionAtBottom;
    } else {
      return;  // on screen already
    }
  }
  switch (hint) {
    case PositionAtTop: value += rect.top(); break;
    case PositionAtBottom: value += rect.bottom() + 1 - area; break;
    case PositionAtCenter: value += rect.top() - (area - rect.height()) / 2; break;
    default: break;
  }
  bar->setValue(value);
}

void ChatTableView::doItemsLayout() {
  stale_ = true;
  ensureRows();
  // Ends a pending layout, sets the scroll bars, repaints.
  QAbstractItemView::doItemsLayout();
}

void ChatTableView::reset() {
  stale_ = true;
  QListView::reset();
}

void ChatTableView::rowsInserted(const QModelIndex& parent, int start, int end) {
  const int count = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
  const size_t added = end >= start ? static_cast<size_t>(end - start + 1) : 0;
  // Measuring just the new rows is right only if the cache was right before the insert: 50 cached
  // heights and 1 new row have to match a model count of 51. Otherwise the cache is marked stale
  // and the next ensureRows measures all.
  if (parent == rootIndex() && !stale_ && start >= 0 && static_cast<size_t>(start) <= heights_.size() &&
      heights_.size() + added == static_cast<size_t>(count)) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<int> heights;
    heights.reserve(added);
    for (int row = start; row <= end; ++row) heights.push_back(heightOfRow(option, row));
    heights_.insert(heights_.begin() + start, heights.begin(), heights.end());
    painted_.insert(painted_.begin() + start, added, {0, 0});
    // Rows put before others move those on screen.
    if (static_cast<size_t>(end) + 1 != heights_.size()) paintedKnown_ = false;
    // The row above the new ones may change its height with them (the last
    // row's extra space goes to the new last row): measured now, the bars
    // are set once. Its content is the model's to tell (dataChanged); what
    // lies below the shorter of its heights is repainted here.
    size_t first = static_cast<size_t>(start);
    int below = -1;
    if (start > 0) {
      const size_t above = static_cast<size_t>(start) - 1;
      const int before = heights_[above];
      const int now = heightOfRow(option, start - 1);
      if (now != before) {
        heights_[above] = now;
        first = above;
        below = std::min(before, now);
      }
    }
    retop(first);
    // The place in the content from which the picture differs. When the old last row shrinks from
    // 85 to 53, that is its top plus 53, where the first new row now begins.
    repaintFrom_ = tops_[first] + std::max(0, below);
  } else if (parent == rootIndex()) {
    stale_ = true;
    paintedKnown_ = false;
  }
  // Kept as a place in the content until the next paint, because a scroll in between moves it on
  // screen; scrollContentsBy then asks for the repaint at the new place.
  if (parent == rootIndex() && !stale_) pendingTop_ = std::min(pendingTop_, repaintFrom_);
  // Not QListView's: it lays every row out again.
  QAbstractItemView::rowsInserted(parent, start, end);
  if (parent != rootIndex()) return;
  updateGeometries();
  // The new rows and those below them.
  const int from = stale_ ? 0 : repaintFrom_ - verticalOffset();
  viewport()->update(QRect(0, std::max(0, from), viewport()->width(), viewport()->height()));
}

// The model still holds the rows at this point, so heights measured before the removal would be
// out of date at once; the rowsRemoved connection made in setModel marks the cache stale again
// afterwards.
void ChatTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  stale_ = true;
  QListView::rowsAboutToBeRemoved(parent, start, end);
}

// Measures the named rows again. If a height differs, the later tops are worked out anew and all
// from the first named row down is repainted. A cache that does not match the model is not touched
// here; the painted spans are then given up instead.
void ChatTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
  if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex() && !stale_ &&
      heights_.size() == static_cast<size_t>(model()->rowCount(rootIndex()))) {
    const int first = std::max(0, topLeft.row());
    const int last = std::min(bottomRight.row(), static_cast<int>(heights_.size()) - 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    bool moved = false;
    const int firstBefore = first <= last ? heights_[static_cast<size_t>(first)] : 0;
    for (int row = first; row <= last; ++row) {
      const int height = heightOfRow(option, row);
      moved = moved || height != heights_[static_cast<size_t>(row)];
      heights_[static_cast<size_t>(row)] = height;
    }
    // Only the rows' sizes changed: their content is painted from their
    // tops as before, what lies below the first one's shorter height is new.
    const bool sizeOnly = roles.size() == 1 && roles.front() == Qt::SizeHintRole;
    if (moved) {
      // The rows below move; the last row's own height moves none.
      if (static_cast<size_t>(last) + 1 != heights_.size()) paintedKnown_ = false;
      retop(static_cast<size_t>(first));
      updateGeometries();
      int from = tops_[static_cast<size_t>(first)] - verticalOffset();
      if (sizeOnly) from += std::min(firstBefore, heights_[static_cast<size_t>(first)]);
      pendingTop_ = std::min(pendingTop_, from + verticalOffset());
      viewport()->update(QRect(0, std::max(0, from), viewport()->width(), viewport()->height()));
    }
    // The base call would repaint the rows whole, which a change of size alone does not need.
    if (sizeOnly) return;
    pendingTop_ = first <= last ? std::min(pendingTop_, tops_[static_cast<size_t>(first)]) : pendingTop_;
  } else {
    paintedKnown_ = false;
  }
  // The changed rows repainted (QListView's adds nothing for a list).
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// The range is the part of the content that does not fit: 1000 in a viewport of 400 gives 0 to
// 600, and content that fits gives 0 to 0. Since ensureRows runs first, the cache is up to date
// afterwards.
void ChatTableView::updateGeometries() {
  ensureRows();
  QScrollBar* bar = verticalScrollBar();
  if (heights_.empty() || geometry().isEmpty()) {
    bar->setRange(0, 0);
  } else {
    bar->setSingleStep(std::max(1, heights_.front()));
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, tops_.back() - viewport()->height()));
  }
  horizontalScrollBar()->setRange(0, 0);
  // Not QListView's: it sets the bars from its own layout. The item view's
  // own asks the model for more rows on a zero timer, each time: only for a
  // model that has more to give.
  if ((model() != nullptr && model()->canFetchMore(rootIndex())) || sizeAdjustPolicy() != AdjustIgnored) {
    QAbstractItemView::updateGeometries();
  } else {
    updateEditorGeometries();
  }
}

namespace {

// Whether the region holds the whole rectangle (QRegion::contains tells an
// overlap only).
bool Covers(const QRegion& region, const QRect& rect) { return QRegion(rect).subtracted(region).isEmpty(); }

}  // namespace

// Paints the rows that meet the requested area and notes for each the columns that now carry ink.
// scrollContentsBy moves pixels by these spans, so a delegate that paints outside the columns it
// reports would leave traces.
void ChatTableView::paintEvent(QPaintEvent* event) {
  ensureRows();
  if (heights_.empty() || model() == nullptr) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int offset = verticalOffset();
  const int width = viewport()->width();
  const QRegion& region = event->region();
  // A paint takes every repaint asked for.
  pendingTop_ = kNoPending;
  // Painted whole, the viewport shows nothing of earlier paints.
  if (Covers(region, viewport()->rect())) paintedKnown_ = painted_.size() == heights_.size();
  for (int row = rowAtContentY(area.top() + offset);
       row < static_cast<int>(heights_.size()) && tops_[static_cast<size_t>(row)] - offset <= area.bottom(); ++row) {
    const int height = heights_[static_cast<size_t>(row)];
    if (height <= 0) continue;
    const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
    option.rect = QRect(-horizontalOffset(), tops_[static_cast<size_t>(row)] - offset, width, height);
    // Set afresh for each row, or the flag cleared for a disabled row would stay cleared for those
    // after it.
    option.state = state;
    if ((model()->flags(index) & Qt::ItemIsEnabled) == 0) option.state &= ~QStyle::State_Enabled;
    QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    if (delegate == nullptr) continue;
    delegate->paint(&painter, option, index);
    if (static_cast<size_t>(row) >= painted_.size()) continue;
    const auto* bubbles = qobject_cast<const ChatBubbleDelegate*>(delegate);
    // A delegate of another type does not report its columns, so its whole row counts as inked.
    const QRect columns = bubbles != nullptr ? bubbles->lastPaintedColumns() : option.rect;
    // A row painted whole shows this paint only; else this paint over the
    // earlier ones.
    std::pair<int, int>& span = painted_[static_cast<size_t>(row)];
    const bool whole = Covers(region, option.rect & viewport()->rect());
    if (columns.isEmpty()) {
      // A partial paint without ink leaves the span alone, as older ink may still show in the rest
      // of the row.
      if (whole) span = {0, 0};
    } else if (whole || span.first >= span.second) {
      // Spans are half open, hence the 1 added to the inclusive right edge; equal ends stand for a
      // row without ink.
      span = {columns.left(), columns.right() + 1};
    } else {
      // With 16 to 140 noted earlier and 10 to 80 painted now, both may be visible in parts of the
      // row, so the span becomes 10 to 140.
      span = {std::min(span.first, columns.left()), std::max(span.second, columns.right() + 1)};
    }
  }
}

void ChatTableView::resizeEvent(QResizeEvent* event) {
  // The rows' heights do not follow the width: the bars only.
  QAbstractItemView::resizeEvent(event);
  updateGeometries();
}

// Joins the spans of the rows visible at the given offset. False means that the spans cannot be
// relied on and the caller has to move everything; true with left equal to right means that no ink
// is on screen.
bool ChatTableView::paintedColumnsOnScreen(int offset, int* left, int* right) const {
  if (!paintedKnown_ || stale_ || painted_.size() != heights_.size()) return false;
  *left = 0;
  *right = 0;
  const int bottom = offset + viewport()->height();
  for (int row = heights_.empty() ? 0 : rowAtContentY(std::max(0, offset));
       row < static_cast<int>(heights_.size()) && tops_[static_cast<size_t>(row)] < bottom; ++row) {
    // A row that ends at or above the offset is out of view, and its columns would only widen the
    // result.
    if (tops_[static_cast<size_t>(row) + 1] <= offset) continue;
    const std::pair<int, int>& span = painted_[static_cast<size_t>(row)];
    if (span.first >= span.second) continue;
    if (*left >= *right) {
      *left = span.first;
      *right = span.second;
    } else {
      *left = std::min(*left, span.first);
      *right = std::max(*right, span.second);
    }
  }
  return true;
}

void ChatTableView::scrollContentsBy(int dx, int dy) {
  scrollDirtyRegion(dx, dy);
  QWidget* area = viewport();
  const int height = area->height();
  // The pixels that move are those the rows on screen were painted with;
  // beside them the viewport shows its background, which a move leaves as
  // it is. Only those columns are moved, and the band the move uncovers is
  // painted across the whole width. A viewport with widgets of its own on
  // screen moves them with everything (a hidden one, as the keyboard's row
  // mark mostly is, shows nothing to move: it is placed when it shows).
  int left = 0;
  int right = 0;
  bool children = false;
  for (const QWidget* child : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isHidden()) {
      children = true;
      break;
    }
  }
  // The bar already has its new value, and dy is the old value minus the new one, so the sum is
  // the offset still on screen: going from 100 to 130, dy is -30 and 130 - 30 is 100. The whole
  // viewport is moved when the spans are unknown or take up more than three quarters of the width.
  if (dx != 0 || dy == 0 || std::abs(dy) >= height || children ||
      !paintedColumnsOnScreen(verticalOffset() + dy, &left, &right) || right - left > area->width() * 3 / 4) {
    lastMoved_ = area->rect();
    area->scroll(dx, dy);
    return;
  }
  // Without ink on screen there is nothing to move, and lastMoved_ is left empty.
  lastMoved_ = left < right ? QRect(left, 0, right - left, height) : QRect();
  if (left < right) area->scroll(0, dy, lastMoved_);
  // A dy of -30 uncovers the lowest 30 lines, a dy of 30 the topmost 30.
  area->update(dy < 0 ? QRect(0, height + dy, area->width(), -dy) : QRect(0, 0, area->width(), dy));
  // What was asked to be repainted, where it is now (a move of the columns
  // alone moves none of it beside them).
  if (pendingTop_ != kNoPending) {
    // Taking the new offset off the place in the content gives the line on screen; one above the
    // viewport means a repaint from its top edge.
    const int top = std::max(0, pendingTop_ - verticalOffset());
    if (top < height) area->update(QRect(0, top, area->width(), height - top));
  }
}

// Rows are as wide as the viewport and updateGeometries holds the horizontal bar at 0, so nothing
// moves sideways.
int ChatTableView::horizontalOffset() const { return 0; }

int ChatTableView::verticalOffset() const { return verticalScrollBar()->value(); }

}  // namespace orbui
