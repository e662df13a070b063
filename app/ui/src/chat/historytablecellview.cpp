/*
 * Turns conversation records into list rows and paints them while repeating as little work as it
 * can. setRows works out the content, portrait and spoken text of the new rows, compares them with
 * the previous snapshot and reports the kept rows that look different; paint later reads the same
 * content back by row number. A change of the message alone travels under its own role, and the
 * view answers it by repainting one band of the row. Measured and laid-out texts are kept in the
 * delegate, keyed by their role and text, so an unchanged line is drawn without being shaped
 * again.
 */
#include "chat/historytablecellview.h"

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "orb/timeutil.h"

namespace orbui {

namespace historycell_local {

QString histText(const orb::OptText& text) { return text ? QString::fromStdString(*text) : QString(); }

// The row's time text of a stored time: sendMessageTimeString's answer,
// kept for the minute it was worked out in (the text follows the day of
// now, and days turn on a minute); each snapshot of the list asks for every
// row's again.
QString rowTimeText(const std::string& stored) {
  // One reading of the clock both picks the kept minute and formats the text, so the two cannot
  // disagree when the minute turns between them.
  const orb::TimeUtil::Seconds now = orb::TimeUtil::systemNow();
  const auto minute = static_cast<int64_t>(std::floor(now / 60));
  // Each thread has a map of its own, so no lock is needed and a text worked out on one thread is
  // not seen by another.
  thread_local int64_t keptMinute = 0;
  thread_local std::unordered_map<std::string, QString> kept;
  constexpr size_t kKeptTimes = 1024;
  // The size is checked before the lookup, so the map may reach 1025 entries; the next call then
  // empties it, even if its own text was among them.
  if (minute != keptMinute || kept.size() > kKeptTimes) {
    kept.clear();
    keptMinute = minute;
  }
  auto it = kept.find(stored);
  if (it != kept.end()) return it->second;
  QString text = QString::fromStdString(orb::TimeUtil::sendMessageTimeString(stored, now));
  kept.emplace(stored, text);
  return text;
}

// Every field of Content is compared here. A field added to Content must be added here too, or
// setRows takes a row that differs only in it for unchanged and reports nothing.
bool sameContent(const HistoryTableCellView::Content& a, const HistoryTableCellView::Content& b) {
  return a.name == b.name && a.message == b.message && a.time == b.time &&
         a.portraitImageName == b.portraitImageName && a.portraitData == b.portraitData &&
         a.unreadHidden == b.unreadHidden && a.unreadImageName == b.unreadImageName && a.unreadText == b.unreadText;
}

// The fixed second line and the picture of the row kinds that have one.
struct HistoryKindLook {
  const char* type;
  const char* image;
  const char* fixedLine;  // nullptr: the last message
};
// contentOf compares the type exactly and stops at the first match. A type that is not in the
// table keeps the general group picture and its own last message.
constexpr HistoryKindLook kHistoryKindLooks[] = {
    {"IsPersistent", "讨论组头像64", nullptr},
    {"IsPersistentDestory", "固定讨论组-解散", "该群组已被解散"},
    {"IsPersistentQuit", "讨论组头像64", "您退出了群组"},
    {"IsPersistentRemoved", "讨论组头像64", "您已被群主移除群组"},
    {"NotPersistentEnd", "临时讨论组-解散", "会议已结束，该群组解散"},
};

// ---- the row's geometry
constexpr int kHistoryPortraitSide = 32;
constexpr int kHistoryPortraitLeft = 12;
// The portrait ends at 12 + 32 = 44, which leaves 10 pixels before the name and the message.
constexpr int kHistoryTextLeft = 54;
constexpr int kHistoryRightMargin = 12;
constexpr int kHistoryBadgeSide = 18;

}  // namespace historycell_local

QString historyLastMessageText(const orb::HistoryData& data) {
  const QString text = historycell_local::histText(data.strMsg);
  // A missing type counts as 0 and so falls to the default, which shows the stored text.
  switch (data.messageType.value_or(0)) {
    case 1:
      return QStringLiteral("[图片]");
    case 2:
      // The text goes in through a single arg call, so a sequence such as %1 inside a file name
      // stays as it is.
      return QStringLiteral("[文档]%1").arg(text);
    case 3:
      return QStringLiteral("视频通话时间 %1").arg(text);
    case 4:
      return QStringLiteral("音频通话时间 %1").arg(text);
    default:
      return text;
  }
}

QPixmap historyRowImage(const QString& name) { return name.isEmpty() ? QPixmap() : chatImage(name); }

// ---- the cell

HistoryTableCellView::HistoryTableCellView(QObject* parent) : QStyledItemDelegate(parent) {
  setObjectName(QStringLiteral("HistoryTableCellView"));
}

HistoryTableCellView::~HistoryTableCellView() = default;

// Works out what one row shows, without touching any painter or model state. Either portraitData
// or portraitImageName is filled, or neither for the meeting records, and the fixed line of a
// closed or left group replaces the message set earlier.
HistoryTableCellView::Content HistoryTableCellView::contentOf(const orb::HistoryDetailData& row) {
  using namespace historycell_local;
  Content c;
  // A row without a record gives the default content: empty texts, no picture and a hidden badge.
  if (!row.historyData) return c;
  const orb::HistoryData& data = *row.historyData;
  c.message = historyLastMessageText(data);
  const std::string type = data.strType.value_or("");
  if (type == "P2PChat") {
    // Only a friend's contact record supplies the portrait; a stranger, or a row without a
    // contact, uses the picture stored with the conversation. A friend without a picture gets the
    // default image and not the conversation's.
    const bool friendRow = row.contactData && row.contactData->isFriend;
    const orb::OptBytes& bytes = friendRow ? row.contactData->portrait64 : data.portrait;
    if (bytes && !bytes->empty()) {
      // This QByteArray constructor copies the bytes, so the content does not depend on the row
      // living on.
      c.portraitData = QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    } else {
      c.portraitImageName = QStringLiteral("默认头像");
    }
  } else if (type == "MultiConf" || type == "Agenda") {
    // The meeting records: no picture.
  } else {
    c.portraitImageName = QStringLiteral("临时讨论组");
    for (const HistoryKindLook& look : kHistoryKindLooks) {
      if (type != look.type) continue;
      c.portraitImageName = QString::fromUtf8(look.image);
      if (look.fixedLine != nullptr) c.message = QString::fromUtf8(look.fixedLine);
      break;
    }
  }
  c.name = histText(data.strName);
  c.time = rowTimeText(data.strTime.value_or(""));
  const int64_t unread = data.nUnread.value_or(0);
  // The sign is tested before the casts below, so a negative count hides the badge and does not
  // turn into a huge unsigned number.
  c.unreadHidden = data.isNoDisturb || unread <= 0;
  if (!c.unreadHidden) {
    c.unreadImageName = unreadBadgeImageName(uint64_t(unread));
    c.unreadText = unreadBadgeText(uint64_t(unread));
  }
  return c;
}

QRect HistoryTableCellView::messageBand(const QRect& row) {
  // The second line lies 30 below the row's top (the name and time above
  // it end at 28); a few pixels more above it for the ink.
  constexpr int kBandTop = 24;
  // For a row at top 100 that is 56 high, the band begins at 124 and is 32 high, down to the row's
  // end. Both the message and the badge, which start at 130, lie inside it, so their offsets in
  // paint and kBandTop must be changed together.
  return QRect(row.left(), row.top() + kBandTop, row.width(), std::max(0, row.height() - kBandTop));
}

void HistoryTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  using namespace historycell_local;
  // The index must come straight from a HistoryListModel. With a proxy model in between the cast
  // gives null and the row stays unpainted.
  const auto* model = qobject_cast<const HistoryListModel*>(index.model());
  if (model == nullptr) return;
  const Content* content = model->contentAt(index.row());
  if (content == nullptr) return;
  const Content& c = *content;
  const QRect r = option.rect;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillRect(r, model->rowBackground(index.row()));
  if (model->rowBordered(index.row())) {
    painter->setPen(QPen(chatcolors::selectedRow(), 2));
    // A pen 2 wide is centred on the outline, so moving the outline in by 1 keeps the whole frame
    // inside the row and leaves the neighbours untouched.
    painter->drawRect(r.adjusted(1, 1, -1, -1));
  }

  // The portrait, as a circle.
  const QRect portraitRect(r.left() + kHistoryPortraitLeft, r.top() + (r.height() - kHistoryPortraitSide) / 2,
                           kHistoryPortraitSide, kHistoryPortraitSide);
  // The picture decoded in setRows comes first; the named image is looked up only when there is
  // none. The meeting records have neither and hand a null pixmap on.
  QPixmap portrait = model->portraitOf(index.row());
  if (portrait.isNull() && !c.portraitImageName.isEmpty()) portrait = historyRowImage(c.portraitImageName);
  drawCircularPortrait(painter, portraitRect, portrait);

  // The time, top right; the name beside it; the message below.
  QFont nameFont = option.font;
  nameFont.setPixelSize(14);
  QFont smallFont = option.font;
  smallFont.setPixelSize(12);
  const int right = r.right() - kHistoryRightMargin;
  // The time is measured first because the name gets what is left of it. In a row 250 wide
  // starting at 0, right is 249 - 12 = 237; a time 30 wide leaves the name 237 - 30 - 8 - 54 =
  // 145.
  const int timeWidth = advanceOf('t', c.time, smallFont);
  painter->setFont(smallFont);
  painter->setPen(chatcolors::offlineGrey());
  drawLine(painter, 't', c.time, smallFont, -1, QRect(right - timeWidth, r.top() + 9, timeWidth, 18),
           Qt::AlignRight | Qt::AlignVCenter);

  const int textLeft = r.left() + kHistoryTextLeft;
  // drawLine lays text out in the painter's current font and elides with the font it is passed, so
  // the painter's font has to be set before each call that changes size.
  painter->setFont(nameFont);
  painter->setPen(chatcolors::bodyText());
  const int nameWidth = std::max(0, right - timeWidth - 8 - textLeft);
  drawLine(painter, 'n', c.name, nameFont, nameWidth, QRect(textLeft, r.top() + 8, nameWidth, 20),
           Qt::AlignLeft | Qt::AlignVCenter);

  int messageRight = right;
  if (!c.unreadHidden) {
    // The badge is never narrower than it is high: a text 7 wide gives 17 and is raised to 18, a
    // circle, while a text 20 wide gives a pill of 30.
    const int badgeWidth = std::max(kHistoryBadgeSide, advanceOf('u', c.unreadText, smallFont) + 10);
    const QRect badge(right - badgeWidth, r.top() + 30, badgeWidth, kHistoryBadgeSide);
    const QPixmap image = historyRowImage(c.unreadImageName);
    if (!image.isNull()) {
      painter->drawPixmap(badge, image);
    } else {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(244, 67, 54));
      painter->drawRoundedRect(badge, kHistoryBadgeSide / 2.0, kHistoryBadgeSide / 2.0);
    }
    painter->setPen(Qt::white);
    painter->setFont(smallFont);
    drawLine(painter, 'u', c.unreadText, smallFont, -1, badge, Qt::AlignCenter);
    // The message stops 6 pixels short of the badge. With right at 237 and a badge of 18, the
    // badge starts at 219 and the message ends at 213, which leaves it 159.
    messageRight = badge.left() - 6;
  }
  painter->setFont(smallFont);
  painter->setPen(chatcolors::offlineGrey());
  const int messageWidth = std::max(0, messageRight - textLeft);
  // simplified turns line breaks and tabs into single spaces, so a message of several lines fits
  // on one and drawLine can use its kept layout.
  drawLine(painter, 'm', c.message.simplified(), smallFont, messageWidth,
           QRect(textLeft, r.top() + 30, messageWidth, 18), Qt::AlignLeft | Qt::AlignVCenter);
  painter->restore();
}

// ---- the kept lines

void HistoryTableCellView::LaidOutLine::layOut(const QString& text, const QFont& font) {
  // As drawText lays out one line: no wrap, the line on a whole pixel.
  layout_.setText(text);
  layout_.setFont(font);
  QTextOption option;
  // With this flag naturalTextWidth counts spaces at the end of the text, which right and centred
  // alignment depend on.
  option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
  layout_.setTextOption(option);
  // Keeps the shaped glyphs after endLayout, so that later draws need not shape the text again.
  layout_.setCacheEnabled(true);
  // The leading of the last font asked (a line's font is one of a few;
  // painting, on the main thread only).
  static QFont leadingFont;
  static qreal fontLeading = 0;
  static bool leadingKnown = false;
  if (!leadingKnown || leadingFont != font) {
    leadingFont = font;
    fontLeading = QFontMetricsF(font).leading();
    leadingKnown = true;
  }
  const qreal leading = fontLeading;
  // Starting at minus the leading cancels the leading added for the first line, which therefore
  // sits at 0. With an ascent of 11 and a descent of 3 the height becomes 14, without any leading.
  qreal height = -leading;
  qreal width = 0;
  layout_.beginLayout();
  for (;;) {
    QTextLine line = layout_.createLine();
    if (!line.isValid()) break;
    // The line is made far wider than a row so that it cannot wrap; the real width is then taken
    // from naturalTextWidth.
    line.setLineWidth(0x01000000);
    height += leading;
    height = std::ceil(height);
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();
    width = std::max(width, line.naturalTextWidth());
  }
  layout_.endLayout();
  width_ = width;
  height_ = height;
}

void HistoryTableCellView::LaidOutLine::draw(QPainter* painter, const QRectF& rect, int flags) const {
  qreal yoff = 0;
  if ((flags & Qt::AlignBottom) != 0) {
    yoff = rect.height() - height_;
  } else if ((flags & Qt::AlignVCenter) != 0) {
    // Text taller than its rectangle gets a negative offset: 20 in a height of 18 starts 1 pixel
    // above it and is cut by the clip below.
    yoff = (rect.height() - height_) / 2;
  }
  qreal xoff = 0;
  if ((flags & Qt::AlignRight) != 0) {
    xoff = rect.width() - width_;
  } else if ((flags & Qt::AlignHCenter) != 0) {
    xoff = (rect.width() - width_) / 2;
  }
  // The painter is saved and clipped only when the text sticks out of the rectangle, which spares
  // the usual case that cost.
  const bool clip = !rect.contains(QRectF(rect.x() + xoff, rect.y() + yoff, width_, height_));
  if (clip) {
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
  }
  for (int i = 0; i < layout_.lineCount(); ++i) {
    const QTextLine line = layout_.lineAt(i);
    const qreal advance = line.horizontalAdvance();
    qreal x = 0;
    if ((flags & Qt::AlignRight) != 0) {
      x = rect.width() - advance;
    } else if ((flags & Qt::AlignHCenter) != 0) {
      x = (rect.width() - advance) / 2;
    }
    line.draw(painter, QPointF(rect.x() + x, rect.y() + yoff));
  }
  if (clip) painter->restore();
}

// Finds or makes the entry for a text. The role is put before the text in the key, so a name and a
// message that read the same have separate entries and do not overwrite each other's font and
// width. The returned reference holds only until the next call, which may empty the map.
HistoryTableCellView::KeptLine& HistoryTableCellView::keptLine(char role, const QString& text) const {
  QString key = text;
  key.prepend(QLatin1Char(role));
  std::unique_ptr<KeptLine>& kept = kept_[key];
  if (!kept) {
    // The rows' lines of a few screens: older ones go all at once.
    constexpr size_t kKeptLines = 512;
    // The lookup above has already added an empty entry, which the size includes. Clearing
    // destroys that entry and the reference to it, so the search starts afresh; the map then holds
    // one entry, and the second call cannot clear again.
    if (kept_.size() > kKeptLines) {
      kept_.clear();
      return keptLine(role, text);
    }
    kept = std::make_unique<KeptLine>();
  }
  return *kept;
}

int HistoryTableCellView::advanceOf(char role, const QString& text, const QFont& font) const {
  KeptLine& kept = keptLine(role, text);
  // A negative advance means not measured yet. A new font also drops the laid-out line, since its
  // elision was measured in the old one.
  if (kept.advance < 0 || kept.metrics != font) {
    kept.metrics = font;
    kept.elideWidth = -1;
    kept.laidOut = false;
    kept.advance = QFontMetrics(font).horizontalAdvance(text);
  }
  return kept.advance;
}

// Draws from the kept layout when the text, both fonts and the elide width are as last time, and
// otherwise lays the line out again. A negative elideWidth means the text is not shortened.
void HistoryTableCellView::drawLine(QPainter* painter, char role, const QString& text, const QFont& metricsFont,
                                    int elideWidth, const QRect& rect, int flags) const {
  // Line breaks and tabs are drawText's own.
  for (const QChar ch : text) {
    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t')) {
      painter->drawText(rect, flags,
                        elideWidth < 0 ? text : QFontMetrics(metricsFont).elidedText(text, Qt::ElideRight, elideWidth));
      return;
    }
  }
  KeptLine& kept = keptLine(role, text);
  const QFont font = painter->font();
  if (!kept.laidOut || kept.font != font || kept.metrics != metricsFont || kept.elideWidth != elideWidth) {
    // advanceOf tells a stale advance only by its metrics font, which is overwritten just below,
    // so the old number has to be dropped here.
    if (kept.metrics != metricsFont) kept.advance = -1;
    kept.font = font;
    kept.metrics = metricsFont;
    kept.elideWidth = elideWidth;
    // When both fonts are the same, the whole text is laid out first and kept if it fits. Only a
    // text that is too wide, or one measured in another font, goes through elidedText and is laid
    // out in its shortened form.
    if (elideWidth < 0) {
      kept.line.layOut(text, font);
    } else if (font == metricsFont && (kept.line.layOut(text, font), kept.line.width() <= elideWidth)) {
      // It fits: elidedText would answer the text itself.
    } else {
      kept.line.layOut(QFontMetrics(metricsFont).elidedText(text, Qt::ElideRight, elideWidth), font);
    }
    kept.laidOut = true;
  }
  kept.line.draw(painter, QRectF(rect), flags);
}

QSize HistoryTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // A rectangle without a width is taken as 250 wide; the height never depends on the content, as
  // the view's uniform row sizes require.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 250, kRowHeight);
}

// ---- the view

HistoryTableView::HistoryTableView(QWidget* parent) : QListView(parent) {}

void HistoryTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
  // The shortcuts below hold only while all rows have the same height; otherwise a change may move
  // other rows and QListView has to lay them out.
  if (!uniformItemSizes()) {
    QListView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  // A row's last message alone: its band is repainted, the rest of the row
  // (portrait, name, time) stays as painted.
  if (roles.size() == 1 && roles.front() == HistoryListModel::MessageLineRole && topLeft == bottomRight &&
      topLeft.isValid() && indexWidget(topLeft) == nullptr && !isPersistentEditorOpen(topLeft) &&
      sizeAdjustPolicy() == AdjustIgnored) {
    if (isVisible()) {
      // Cutting the band to the viewport leaves nothing for a row scrolled out of sight, so no
      // repaint is asked for it.
      const QRect band = HistoryTableCellView::messageBand(visualRect(topLeft)) & viewport()->rect();
      if (!band.isEmpty()) viewport()->update(band);
    }
#if QT_CONFIG(accessibility)
    // This path does not reach the base class, which would have told assistive tools of the
    // change, so the event is sent from here.
    if (QAccessible::isActive()) {
      QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
      event.setFirstRow(topLeft.row());
      event.setFirstColumn(topLeft.column());
      event.setLastRow(bottomRight.row());
      event.setLastColumn(bottomRight.column());
      QAccessible::updateAccessibility(&event);
    }
#endif
    return;
  }
  // Not QListView's (a new layout of every row): the rows stay where they
  // are, the changed ones are repainted.
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// ---- the rows

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

HistoryListModel::~HistoryListModel() = default;

void HistoryListModel::setRows(const std::vector<orb::HistoryDetailData>& rows) { setRows(rows, {}); }

// Replaces the snapshot in four steps: build the new contents, compare the kept rows with the old
// ones, swap everything in, then report the changes. The comparison has to come before the swap,
// which overwrites the old contents.
void HistoryListModel::setRows(const std::vector<orb::HistoryDetailData>& rows,
                               const std::unordered_map<int64_t, QColor>& newBackgrounds) {
  const int before = int(rows_.size());
  const int after = int(rows.size());
  std::vector<HistoryTableCellView::Content> contents;
  std::vector<QPixmap> portraits;
  std::vector<QString> texts;
  contents.reserve(rows.size());
  portraits.reserve(rows.size());
  texts.reserve(rows.size());
  for (const orb::HistoryDetailData& row : rows) {
    contents.push_back(HistoryTableCellView::contentOf(row));
    const HistoryTableCellView::Content& c = contents.back();
    QPixmap pixmap;
    if (!c.portraitData.isEmpty()) pixmap.loadFromData(c.portraitData);
    // A pixmap is added for every row, null when there are no bytes or they do not decode, so that
    // the vectors stay aligned by row number.
    portraits.push_back(pixmap);
    QString text = c.name;
    if (!c.message.isEmpty()) text += QStringLiteral(" ") + c.message;
    if (!c.time.isEmpty()) text += QStringLiteral(" ") + c.time;
    if (!c.unreadHidden) text += QStringLiteral(" ") + c.unreadText;
    texts.push_back(text);
  }
  // The kept rows that look different now: their content, or the
  // background or frame they lose (or gain); those whose last message alone
  // changed.
  const int kept = std::min(before, after);
  std::vector<bool> changed(size_t(std::max(0, kept)), false);
  std::vector<bool> messageOnly(size_t(std::max(0, kept)), false);
  std::unordered_map<int64_t, QColor> backgrounds;
  for (const auto& [row, colour] : newBackgrounds) {
    // Marks beyond the new snapshot are dropped, so they cannot colour a row that appears at that
    // number later.
    if (row >= 0 && row < after) backgrounds[row] = colour;
  }
  auto backgroundOf = [](const std::unordered_map<int64_t, QColor>& all, int64_t row) {
    auto it = all.find(row);
    return it == all.end() ? chatcolors::listBackground() : it->second;
  };
  for (int r = 0; r < kept; ++r) {
    const HistoryTableCellView::Content& was = contents_[size_t(r)];
    const HistoryTableCellView::Content& now = contents[size_t(r)];
    // The swap clears all frames, so a row that had one counts as changed even if its content and
    // background stay.
    const bool sameLook = backgroundOf(backgrounds_, r) == backgroundOf(backgrounds, r) && bordered_.count(r) == 0;
    const bool same = historycell_local::sameContent(was, now);
    changed[size_t(r)] = !same || !sameLook;
    if (!same && sameLook && was.message != now.message) {
      // Puts the old message into a copy of the new content; if that equals the old content, the
      // message was the only difference. A new message that also changes the time or the unread
      // count fails this test and repaints the whole row.
      HistoryTableCellView::Content other = now;
      other.message = was.message;
      messageOnly[size_t(r)] = historycell_local::sameContent(was, other);
    }
  }
  // Moves the new vectors into the members, so it may run only once, and between the begin and end
  // calls when the number of rows changes.
  auto take = [&] {
    rows_ = rows;
    contents_ = std::move(contents);
    portraits_ = std::move(portraits);
    texts_ = std::move(texts);
    backgrounds_ = std::move(backgrounds);
    bordered_.clear();
  };
  if (after < before) {
    // Rows are always taken off the end: going from 5 rows to 3 removes 3 to 4, and growing from 3
    // to 5 inserts the same range. What moved within the list shows up as changed content.
    beginRemoveRows(QModelIndex(), after, before - 1);
    take();
    endRemoveRows();
  } else if (after > before) {
    beginInsertRows(QModelIndex(), before, after - 1);
    take();
    endInsertRows();
  } else {
    take();
  }
  // Each run of changed rows told at once; a row whose last message alone
  // changed on its own.
  for (int r = 0; r < kept;) {
    if (!changed[size_t(r)]) {
      ++r;
      continue;
    }
    if (messageOnly[size_t(r)]) {
      emit dataChanged(index(r), index(r), {MessageLineRole});
      ++r;
      continue;
    }
    // With rows 1 and 2 changed fully, 3 in its message alone and 5 fully, the signals are 1 to 2,
    // 3, and 5.
    int last = r;
    while (last + 1 < kept && changed[size_t(last + 1)] && !messageOnly[size_t(last + 1)]) ++last;
    emit dataChanged(index(r), index(last));
    r = last + 1;
  }
}

// Answers null outside the snapshot. The pointer refers into rows_ and must not be kept across
// setRows.
const orb::HistoryDetailData* HistoryListModel::rowAt(int64_t row) const {
  if (row < 0 || row >= count()) return nullptr;
  return &rows_[size_t(row)];
}

const HistoryTableCellView::Content* HistoryListModel::contentAt(int64_t row) const {
  if (row < 0 || row >= int64_t(contents_.size())) return nullptr;
  return &contents_[size_t(row)];
}

void HistoryListModel::setRowBackground(int64_t row, const QColor& colour) {
  if (row < 0 || row >= count()) return;
  auto it = backgrounds_.find(row);
  // Dragging or reloading may set the same colour again and again; stopping here avoids a repaint
  // for each.
  if (it != backgrounds_.end() && it->second == colour) return;  // as painted
  backgrounds_[row] = colour;
  emit dataChanged(index(int(row)), index(int(row)));
}

QColor HistoryListModel::rowBackground(int64_t row) const {
  auto it = backgrounds_.find(row);
  return it == backgrounds_.end() ? chatcolors::listBackground() : it->second;
}

void HistoryListModel::setRowBordered(int64_t row, bool bordered) {
  if (row < 0 || row >= count()) return;
  if (bordered) {
    bordered_.insert(row);
  } else {
    bordered_.erase(row);
  }
  emit dataChanged(index(int(row)), index(int(row)));
}

bool HistoryListModel::rowBordered(int64_t row) const { return bordered_.count(row) != 0; }

QPixmap HistoryListModel::portraitOf(int64_t row) const {
  if (row < 0 || row >= int64_t(portraits_.size())) return QPixmap();
  return portraits_[size_t(row)];
}

int HistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return texts_[size_t(index.row())];
    case BackgroundColorRole:
      return rowBackground(index.row());
    case PeerRole: {
      const orb::HistoryDetailData& row = rows_[size_t(index.row())];
      // A row without a record answers an empty string, not an invalid variant.
      return row.historyData ? historycell_local::histText(row.historyData->strPeerString) : QString();
    }
    case Qt::SizeHintRole:
      return QSize(0, HistoryTableCellView::kRowHeight);
    default:
      return {};
  }
}

}  // namespace orbui

#include "moc_historytablecellview.cpp"
