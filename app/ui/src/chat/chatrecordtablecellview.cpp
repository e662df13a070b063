/*
 * Draws the rows of the record lists and answers where each row lies. The table takes its row
 * count from its source on reload and asks for a height the first time a row needs one; for
 * painting, the delegate has the source fill a cell, renders it into a pixmap and draws that at
 * the row's place. Text is measured and painted through one shared document builder, so a measured
 * height fits the painted text. Pictures load in the background, and an arrival makes a table drop
 * its heights and lay itself out again. Layout, hit testing and scrolling all rest on these cached
 * heights.
 */
#include "chat/chatrecordtablecellview.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

#include "base/textlabel.h"
#include "chat/chatthumbnails.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace chatrecordcell_local {

// The content label is width() - 40 wide, so the same 20 pixels stay free on its right side.
constexpr int kRecordLeft = 20;
constexpr int kRecordTop = 30;

// Used by the content label and by getChatRecordContentHeight() alike; a size changed in only one
// of them would cut the text or leave a gap below it.
QFont recordContentFont() {
  QFont font;
  font.setPixelSize(14);
  return font;
}

// Shared by the two header labels and the width calculation in setChatRecordSendName(), which have
// to agree.
QFont recordNameFont() {
  QFont font;
  font.setPixelSize(12);
  return font;
}

// The document of a label's text: wrapped between characters, the mark
// formatted.
void fillRecordDocument(QTextDocument& document, const QString& text, int markStart, int markLength,
                        RecordTextLabel::MarkKind kind, const QColor& color, const QFont& font, const QColor& ink) {
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(QTextOption::WrapAnywhere);
  document.setDefaultTextOption(option);
  document.setPlainText(text);
  // A char format applies to characters that exist, so the ink is merged after the text is set.
  // The mark comes last: a foreground mark has to override the ink in its range.
  QTextCursor all(&document);
  all.select(QTextCursor::Document);
  QTextCharFormat base;
  base.setForeground(ink);
  all.mergeCharFormat(base);
  // Measuring passes -1 and 0 and ends here; a mark that was not found arrives as -1 as well.
  if (markStart < 0 || markLength <= 0) return;
  QTextCursor cursor(&document);
  // Moving with KeepAnchor selects the range: start 3 and length 2 cover the characters 3 and 4.
  cursor.setPosition(markStart);
  cursor.setPosition(markStart + markLength, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  if (kind == RecordTextLabel::MarkKind::kBackground)
    format.setBackground(color);
  else
    format.setForeground(color);
  cursor.mergeCharFormat(format);
}

}  // namespace chatrecordcell_local

// ---- the marked label

RecordTextLabel::RecordTextLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

// Stores the mark as a range in the full text; paintEvent() fits it to what is really drawn. The
// final update() also covers a call in which only the mark or its colour differs from before.
void RecordTextLabel::setRecordText(const QString& text, const QString& mark, MarkKind kind, const QColor& color,
                                    bool singleLine) {
  setText(text);
  singleLine_ = singleLine;
  markKind_ = kind;
  markColor_ = color;
  // indexOf() finds an empty string at 0, so an empty mark is sorted out first. The search is
  // case-sensitive: "wor" in "hello world" gives start 6 and length 3, "Wor" gives -1 and length
  // 0.
  markStart_ = mark.isEmpty() ? -1 : static_cast<int>(text.indexOf(mark));
  markLength_ = markStart_ < 0 ? 0 : static_cast<int>(mark.size());
  update();
}

// Replaces QLabel's own painting altogether: the label only stores text, font and palette, and a
// document is built from them for each paint.
void RecordTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor ink = palette().color(QPalette::WindowText);
  QTextDocument document;
  QString shown = text();
  if (singleLine_) {
    QFontMetricsF metrics(font());
    shown = metrics.elidedText(text(), Qt::ElideRight, width());
    // One character replaces one character, so the mark's offsets still hold.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
  }
  // The range was found in the full text, but the elided one may be shorter. With 10 characters
  // shown, a mark at 8 of length 5 is cut to 2, and one starting at 10 or later is dropped.
  const int visibleMark = markStart_ >= 0 && markStart_ < shown.size() ? markStart_ : -1;
  const int visibleLength =
      visibleMark < 0 ? 0 : std::min<int>(markLength_, static_cast<int>(shown.size()) - visibleMark);
  chatrecordcell_local::fillRecordDocument(document, shown, visibleMark, visibleLength, markKind_, markColor_, font(),
                                           ink);
  // The builder sets wrapping between characters, so a single line has to switch it off
  // afterwards. The line is then centred: a 16 pixel document in a 20 pixel label starts at 2.
  if (singleLine_) {
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    painter.translate(0, (height() - document.size().height()) / 2);
  } else {
    // Wraps at the label's width. A row's height is right only if it was measured with this same
    // width, the cell's width less 40.
    document.setTextWidth(width());
  }
  document.drawContents(&painter, QRectF(0, 0, width(), height()));
}

// ---- the pictures

RecordPictureCache::RecordPictureCache(QObject* parent)
    : QObject(parent), thumbnails_(new ChatThumbnails(this)) {
  connect(thumbnails_, &ChatThumbnails::pictureLoaded, this, &RecordPictureCache::pictureLoaded);
}

// The application object owns the cache and deletes it; the QPointer then turns null, so no stale
// pointer is handed out.
RecordPictureCache* RecordPictureCache::instance() {
  static QPointer<RecordPictureCache> cache;
  if (!cache) cache = new RecordPictureCache(qApp);
  return cache;
}

void RecordPictureCache::clear() { thumbnails_->clear(); }

// The null image has two meanings, told apart by pending: true means ask again after
// pictureLoaded(), false means there is nothing to wait for, because the name or path is empty or
// the picture is known to be missing.
QImage RecordPictureCache::picture(bool p2p, const QString& name, const QString& localTime, bool* pending) {
  if (pending) *pending = false;
  if (name.isEmpty()) return {};
  orb::ChatData chat;
  chat.strMsgInfo = name.toStdString();
  chat.strLocalTime = localTime.toStdString();
  const QString path = chatPictureFilePath(p2p ? 1 : 2, chat);
  // Decoded at the most a record row shows of it (never at its own size).
  const QSize shown(kPictureWidth, kPictureHeight);
  QImage image = thumbnails_->picture(path, shown);
  // The missing check uses the same path and size as the request above, so that both speak of the
  // same entry.
  if (pending) *pending = image.isNull() && !path.isEmpty() && !thumbnails_->isMissing(path, shown);
  return image;
}

// ---- the record row

ChatRecordTableCellView::ChatRecordTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatRecordTableCellView"));
  chatRecordNameLabel = makeTextLabel(this);
  chatRecordNameLabel->setObjectName(QStringLiteral("chatRecordNameLabel"));
  chatRecordNameLabel->setFont(chatrecordcell_local::recordNameFont());
  chatRecordTimeLabel = makeTextLabel(this);
  chatRecordTimeLabel->setObjectName(QStringLiteral("chatRecordTimeLabel"));
  chatRecordTimeLabel->setFont(chatrecordcell_local::recordNameFont());
  for (QLabel* label : {chatRecordNameLabel, chatRecordTimeLabel}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(153, 153, 153));
    label->setPalette(palette);
  }
  chatRecordContentLabel = new RecordTextLabel(this);
  chatRecordContentLabel->setObjectName(QStringLiteral("chatRecordContentLabel"));
  chatRecordContentLabel->setFont(chatrecordcell_local::recordContentFont());
  QPalette ink = chatRecordContentLabel->palette();
  ink.setColor(QPalette::WindowText, QColor(51, 51, 51));
  chatRecordContentLabel->setPalette(ink);
  chatRecordImageView = makeTextLabel(this);
  chatRecordImageView->setObjectName(QStringLiteral("chatRecordImageView"));
  // The pixmap is stretched to the label, so the size given in setPicture() alone decides how
  // large the picture appears.
  chatRecordImageView->setScaledContents(true);
  chatDateView = new QWidget(this);
  chatDateView->setObjectName(QStringLiteral("chatDateView"));
  chatDateLabel = makeTextLabel(chatDateView);
  chatDateLabel->setObjectName(QStringLiteral("chatDateLabel"));
  chatDateLabel->setAlignment(Qt::AlignCenter);
  QPalette datePalette = chatDateLabel->palette();
  datePalette.setColor(QPalette::WindowText, QColor(102, 102, 102));
  chatDateLabel->setPalette(datePalette);
  chatDateView->hide();
  layoutParts();
}

// Static, so a source can measure a row without filling a cell. The colours passed have no effect
// on the height, and a fraction is rounded up so that the last line is not cut.
double ChatRecordTableCellView::getChatRecordContentHeight(const QString& text, double maxWidth) {
  if (text.isEmpty()) return 0;
  QTextDocument document;
  chatrecordcell_local::fillRecordDocument(document, text, -1, 0, RecordTextLabel::MarkKind::kBackground, QColor(),
                                           chatrecordcell_local::recordContentFont(), Qt::black);
  // A negative text width means "no wrapping" to QTextDocument, so a very narrow table is measured
  // at 1 instead.
  document.setTextWidth(std::max(1.0, maxWidth));
  return std::ceil(document.size().height());
}

void ChatRecordTableCellView::setChatRecordSendName(const QString& name, const QString& time, double cellWidth) {
  QFontMetricsF metrics(chatrecordcell_local::recordNameFont());
  const double nameWidth = name.isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(name));
  const double timeWidth = time.isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(time));
  chatRecordTimeLableWidthConstraint = static_cast<int>(timeWidth + 1);
  // With a cell width of 300 and a time of 80 (label 81), a name of 100 needs 232 and gets its
  // 101; a name of 200 would need 332 and is cut to 300 - 131 = 169. In a cell narrower than the
  // 131 the name gets 0, not a negative width.
  if (nameWidth + 1 + chatRecordTimeLableWidthConstraint + 50 > cellWidth)
    chatRecordNameLableWidthConstraint = std::max(0, static_cast<int>(cellWidth) - (chatRecordTimeLableWidthConstraint + 50));
  else
    chatRecordNameLableWidthConstraint = static_cast<int>(nameWidth + 1);
  chatRecordNameLabel->setText(name);
  chatRecordTimeLabel->setText(time);
  layoutParts();
}

void ChatRecordTableCellView::setContentText(const QString& text, const QString& mark) {
  chatRecordContentLabel->setRecordText(text, mark, RecordTextLabel::MarkKind::kBackground, QColor(Qt::yellow), false);
}

// Pictures are only ever scaled down: 800 x 600 at a width of 400 gives 300, while a picture 300
// wide keeps its own height.
int ChatRecordTableCellView::pictureHeight(const QImage& image, double maxWidth) {
  if (image.isNull() || image.width() <= 0) return 0;
  if (image.width() > maxWidth) return static_cast<int>(std::lround(image.height() * maxWidth / image.width()));
  return image.height();
}

void ChatRecordTableCellView::setPicture(const QImage& image, double maxWidth) {
  if (image.isNull()) {
    chatRecordImageView->setPixmap(QPixmap());
    chatRecordImageView->resize(0, 0);
    return;
  }
  // The height comes from the function that also serves for measuring, so the picture fills
  // exactly the height calculated for it.
  const int height = pictureHeight(image, maxWidth);
  const int width = image.width() > maxWidth ? static_cast<int>(maxWidth) : image.width();
  chatRecordImageView->setPixmap(QPixmap::fromImage(image));
  chatRecordImageView->resize(width, height);
}

void ChatRecordTableCellView::showParts(bool nameAndTime, bool text, bool picture, bool dateHeader) {
  chatRecordNameLabel->setVisible(nameAndTime);
  chatRecordTimeLabel->setVisible(nameAndTime);
  chatRecordContentLabel->setVisible(text);
  chatRecordImageView->setVisible(picture);
  chatDateView->setVisible(dateHeader);
}

// Has to run after a width or height constraint changes. A resize to the size the cell already has
// sends no event, so resizeEvent() cannot be relied on for that.
void ChatRecordTableCellView::layoutParts() {
  using namespace chatrecordcell_local;
  chatRecordNameLabel->setGeometry(10, 8, chatRecordNameLableWidthConstraint, 15);
  chatRecordTimeLabel->setGeometry(10 + chatRecordNameLableWidthConstraint + 10, 8, chatRecordTimeLableWidthConstraint,
                                   15);
  chatRecordContentLabel->setGeometry(kRecordLeft, kRecordTop, std::max(0, width() - 40),
                                      chatRecordContentHeightConstraint);
  // Only moved: the size was set by setPicture() and has to survive a new layout.
  chatRecordImageView->move(kRecordLeft, kRecordTop);
  chatDateView->setGeometry(0, 0, width(), 35);
  chatDateLabel->setGeometry(0, 0, width(), 35);
}

void ChatRecordTableCellView::resizeEvent(QResizeEvent*) { layoutParts(); }

// ---- the table

class RecordTableView::RowsModel : public QAbstractListModel {
 public:
  explicit RowsModel(RecordTableView* table) : QAbstractListModel(table), table_(table) {}
  // The list is flat, so a valid parent has no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
      return table_->source_->tableViewAccessibleTextOfRow(table_, index.row());
    if (role == Qt::SizeHintRole) return QSize(table_->viewport()->width(), table_->heightOfRow(index.row()));
    return {};
  }
  void reload() {
    beginResetModel();
    // The count is a snapshot, taken between the reset signals so that the view never sees it
    // change unannounced. Later changes in the source stay invisible until the next reload.
    count_ = std::max(0, table_->source_->numberOfRowsInTableView(table_));
    endResetModel();
  }
  int count_ = 0;

 private:
  RecordTableView* table_;
};

class RecordTableView::CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(RecordTableView* table) : QStyledItemDelegate(table), table_(table) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return QSize(table_->viewport()->width(), table_->heightOfRow(index.row()));
  }
  // The source is asked for the cell on each paint, and the cell is used up before the call
  // returns, so it need not stay filled for this row.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    // Filled even when there is no cell. The pixmap starts transparent and only the cell's
    // children are rendered into it, so this colour shows between them.
    painter->fillRect(option.rect, table_->rowBackground(row));
    QWidget* cell = table_->source_->tableViewViewForRow(table_, row);
    if (!cell) return;
    // The cell is a widget of its own that is never shown: it is laid out
    // at the row's size and rendered with the parts it shows.
    cell->resize(option.rect.size());
    // Drawn into a picture of the row first: rendering straight into the
    // view's painter would place it by the view's offset in its window.
    const qreal ratio = table_->viewport()->devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 400 x 50 row at ratio 2 gets 800 x 100 pixels, and
    // the ratio set on the pixmap makes it draw as 400 x 50 again.
    QPixmap picture(option.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    cell->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), picture);
  }

 private:
  RecordTableView* table_;
};

RecordTableView::RecordTableView(RecordTableSource* source, QWidget* parent) : QListView(parent), source_(source) {
  model_ = new RowsModel(this);
  setModel(model_);
  setItemDelegate(new CellDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows differ in height, so the view may not take one row's size for the others.
  setUniformItemSizes(false);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setAutoScroll(false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::white);
  setPalette(palette);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (!reloading_) emit visibleRectChanged(visibleDocumentRect());
  });
  connect(RecordPictureCache::instance(), &RecordPictureCache::pictureLoaded, this, [this] {
    // A picture came in: the rows ask again (heights included).
    forgetHeights();
    scheduleDelayedItemsLayout();
    viewport()->update();
  });
}

RecordTableView::~RecordTableView() = default;

int RecordTableView::numberOfRows() const { return model_->count_; }

// Also fits the vector to the present row count, so it belongs after the model's reload.
void RecordTableView::forgetHeights() { heights_.assign(static_cast<size_t>(numberOfRows()), -1); }

// Asks the source once per row and keeps the answer. The source must not reload the table while it
// answers, since a reference into heights_ is held across the call.
int RecordTableView::heightOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return 0;
  // During a model reset the view can ask before reloadData() reaches forgetHeights(); the sizes
  // then differ and the old heights are dropped here.
  if (heights_.size() != static_cast<size_t>(numberOfRows())) heights_.assign(static_cast<size_t>(numberOfRows()), -1);
  int& height = heights_[static_cast<size_t>(row)];
  // A negative answer becomes 0, because -1 is reserved for "not asked yet" and would be asked
  // again on each call.
  if (height < 0) height = std::max(0, source_->tableViewHeightOfRow(const_cast<RecordTableView*>(this), row));
  return height;
}

// The order matters: new count, then empty heights, then the layout that asks for them, and the
// offset last.
void RecordTableView::reloadData() {
  // The rows change under the view: no report of the passing offsets.
  reloading_ = true;
  const int offset = verticalScrollBar()->value();
  model_->reload();
  forgetHeights();
  // Backgrounds belong to row numbers, not to records: those of rows that still exist survive the
  // reload, whatever the rows now show.
  for (auto it = backgrounds_.begin(); it != backgrounds_.end();) {
    if (it.key() >= numberOfRows())
      it = backgrounds_.erase(it);
    else
      ++it;
  }
  // Laid out at once rather than delayed, because the scroll bar needs its new range before the
  // offset is put back. An offset of 900 with a new maximum of 500 ends at 500.
  doItemsLayout();
  updateGeometries();
  verticalScrollBar()->setValue(offset);
  reloading_ = false;
}

void RecordTableView::clearRowBackgrounds() {
  backgrounds_.clear();
  viewport()->update();
}

int RecordTableView::rowAtPoint(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? index.row() : -1;
}

// Adds up the rows above: with heights 35, 60 and 50, row 2 starts at 95 and is 50 high. The first
// call may therefore ask the source for each row up to this one.
QRect RecordTableView::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  int y = 0;
  for (int i = 0; i < row; ++i) y += heightOfRow(i);
  return QRect(0, y, viewport()->width(), heightOfRow(row));
}

int RecordTableView::documentHeight() const {
  int height = 0;
  for (int i = 0; i < numberOfRows(); ++i) height += heightOfRow(i);
  return height;
}

// The scroll bar's value can serve as a document y only because the view scrolls per pixel.
QRect RecordTableView::visibleDocumentRect() const {
  return QRect(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

// A pending layout is finished first; otherwise the scroll bar would clamp y to its old range.
void RecordTableView::scrollToDocumentY(int y) {
  executeDelayedItemsLayout();
  updateGeometries();
  verticalScrollBar()->setValue(y);
}

void RecordTableView::scrollRowToVisible(int row) {
  if (row < 0 || row >= numberOfRows()) return;
  executeDelayedItemsLayout();
  updateGeometries();
  const QRect rowRect = rectOfRow(row);
  const QRect visible = visibleDocumentRect();
  // Scrolls no further than needed, and not at all for a row fully in view. With a view 300 high
  // at offset 0, a row at 280 of height 50 has its bottom at 329, so the offset becomes 329 - 300
  // + 1 = 30 and the row ends on the last visible pixel.
  if (rowRect.top() < visible.top())
    verticalScrollBar()->setValue(rowRect.top());
  else if (rowRect.bottom() > visible.bottom())
    verticalScrollBar()->setValue(rowRect.bottom() - visible.height() + 1);
}

void RecordTableView::setRowBackground(int row, const QColor& color) {
  if (row < 0 || row >= numberOfRows()) return;
  backgrounds_[row] = color;
  viewport()->update();
}

QColor RecordTableView::rowBackground(int row) const { return backgrounds_.value(row, QColor(Qt::white)); }

bool RecordTableView::selectRowByClick(int row) { return source_->tableViewShouldSelectRow(this, row); }

void RecordTableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  // May be -1 for the empty area, which is a valid place to click; -2 stands for no press at all.
  pressedRow_ = rowAtPoint(event->position().toPoint());
  event->accept();
}

// A click counts when press and release fall on the same row. Both in the empty area reach the
// source as row -1. QListView does not see the left button, so its own selection handling stays
// out of the way.
void RecordTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QListView::mouseReleaseEvent(event);
  const int row = rowAtPoint(event->position().toPoint());
  const bool pressedHere = pressedRow_ == row;
  // rowAtPoint() never returns -2, so a release without a press before it matches nothing.
  pressedRow_ = -2;
  event->accept();
  if (pressedHere) selectRowByClick(row);
}

void RecordTableView::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }

// The second press of a double click ends here without setting pressedRow_, so its release selects
// nothing and the source is asked once.
void RecordTableView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void RecordTableView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Text wraps and pictures scale by width, so only a new width makes the heights stale.
  if (event->size().width() != event->oldSize().width()) forgetHeights();
  scheduleDelayedItemsLayout();
  // A new height changes what is in view; a new width (a scroll bar coming
  // or going) does not.
  if (!reloading_ && event->size().height() != event->oldSize().height())
    emit visibleRectChanged(visibleDocumentRect());
}

// Left empty so that typing does not jump to a row whose text starts with the typed letters.
void RecordTableView::keyboardSearch(const QString&) {}

}  // namespace orbui
