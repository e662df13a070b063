#pragma once
// The chat view's message table: its cells, the table model over the chat
// model's snapshot and the delegate that paints the rows.
//
// The rows are painted, not built of widgets: a cell is a small value that
// holds what each part of the row shows (the time strip, the sender strip,
// the bubble with its text or picture, the transfer mask and spinner, the
// failure mark), filled from one ChatData record and then painted by
// ChatBubbleDelegate into the row's rectangle. Sizes come from the record
// (messageWidth, messageHeight, stored by the chat model when it measured
// the text with chatBubbleTextLayout's font and wrapping), so nothing is
// measured while the table lays out, and a text the model measured fits its
// bubble when painted.
//
//   auto* model = new ChatTableModel(listView);
//   listView->setModel(model);
//   auto* delegate = new ChatBubbleDelegate(model, listView);
//   listView->setItemDelegate(delegate);
//   delegate->setView(listView);  // the transfer spinner turns
//   model->setChats(chatModel->selectedChatArray(), chatModel->chatType());

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStyledItemDelegate>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/uitimer.h"
#include "orb/chat/chatrows.h"
#include "orb/store/records.h"

class QAbstractItemView;
class QPainter;
class QTextLayout;
class QScrollBar;
class QTimer;

namespace orbui {

class ChatThumbnails;

// ---- the bubble's text

// The font of the bubbles' text: the application font at 14 pixels.
QFont chatBubbleFont();
// The measuring widths of the chat model: 460 in a one-to-one chat, 310 in a
// chat room.
inline constexpr double kChatBubbleTextWidthP2p = 460;
inline constexpr double kChatBubbleTextWidthRoom = 310;
// Lays the text out in that font, lines at most maxWidth wide (wrapped at a
// word boundary, or anywhere inside a word longer than a line), "\n" a new
// line; the lines placed from (0, 0) down. Returns the bounding size, each
// side rounded up to a whole pixel. The measure of the chat model and the
// painting of the bubble both use it, so they agree. Thread-safe.
QSizeF chatBubbleTextLayout(QTextLayout& layout, const QString& text, const QFont& font, double maxWidth);
// Fills a bubble: the rounded rectangle of that radius, antialiased, as
// QPainter::fillPath fills it (quicker on whole pixels).
void chatFillBubble(QPainter* painter, const QRectF& bubble, double radius, const QColor& color);

// ---- the cells

// One view of a cell: shown or hidden.
struct ChatCellView {
  bool hidden = false;
};
// A text of a cell; highlightStart / highlightLength mark the part with the
// yellow search background (length 0: plain text).
struct ChatCellLabel {
  bool hidden = false;
  QString text;
  int highlightStart = 0;
  int highlightLength = 0;
};
struct ChatCellConstraint {
  double constant = 0;
  int priority = 1000;
};
struct ChatCellImageView {
  bool hidden = false;
  QImage image;       // null: nothing drawn
  QString imageName;  // the named image shown (chatImage), or empty
};
struct ChatCellProgressIndicator {
  bool hidden = true;
  bool animating = false;
};

class ChatTableCellView {
 public:
  // The colours of the bubbles.
  static QColor ownBubbleColor() { return QColor(204, 237, 255); }
  static QColor receivedBubbleColor() { return QColor(229, 229, 229); }
  static QColor pictureMaskColor() { return QColor(0, 0, 0, 115); }  // black, alpha 0.45

  // The parts, named as the cell's outlets.
  ChatCellView chatMessageTimeView;
  ChatCellLabel chatMessageTimeLabel;
  ChatCellConstraint chatMessageTimeViewHeightConstraint{18, 1000};
  ChatCellView chatNameView;
  ChatCellLabel chatNameLabel;
  ChatCellConstraint chatNameViewHeightConstraint{20, 1000};
  ChatCellView chatMeassageView;
  ChatCellLabel chatMessageLabel;
  ChatCellConstraint chatMessageViewWidthConstraint;
  ChatCellConstraint chatMessageViewHeightConstraint;
  ChatCellConstraint chatMessageViewLeadingConstraint;
  ChatCellConstraint chatMessageViewTrailingConstraint;
  ChatCellImageView photoImageView;
  ChatCellView photoMaskView{true};
  ChatCellProgressIndicator photoProgressIndicator;
  ChatCellLabel photoProgressLabel;
  ChatCellImageView sendFailImageView{true, {}, {}};
  // The bubble's layer: made by the style, its background the side's colour.
  bool bubbleHasLayer = false;
  QColor bubbleLayerColor;
  // The text's measuring width (for painting: the same wrapping as the model).
  double textMaxWidth = kChatBubbleTextWidthP2p;

  // Side, colour, size and content of the bubble.
  void setCellStyleByDirection(bool own, int64_t state, QSizeF size, const QString& strType);
  // The transfer display of an own picture.
  void setSendMessageState(int64_t state, QSizeF size, const QString& strType, int64_t percent);
  // The transfer display of a received picture (size not used).
  void setReceivePictureMessageState(int64_t state, QSizeF size, int64_t percent);
  // The received picture failed: the image "聊天-图片加载失败", no mask.
  void setPictureReceiveFailedState();

  // Whether the bubble keeps to the right edge (the leading constraint's
  // priority below the trailing one's).
  bool keepsRight() const {
    return chatMessageViewLeadingConstraint.priority < chatMessageViewTrailingConstraint.priority;
  }
  // The bubble's rectangle in a row rectangle (below the strips, 16 from the
  // side, its width and height the constraints').
  QRectF bubbleRect(const QRectF& row) const;
  // The text's rectangle in the bubble (inset 12 by 10).
  QRectF textRect(const QRectF& row) const;
  // Paints the row: the strips, the bubble (corner radius 4, clipping its
  // content), the picture, the mask (black, alpha 0.45), the spinner and
  // percentage, the failure mark. spinnerPhase turns the spinner (0-11).
  void drawRect(QPainter* painter, const QRectF& row, int spinnerPhase = 0) const;
  // The columns of a row rectangle drawRect may touch: the bubble with its
  // edge's smoothing and the failure mark; the whole row when a strip, the
  // mask's text or a highlight is shown (empty: nothing is drawn).
  QRect inkColumns(const QRect& row) const;
};

class ChatroomPromptMessageTableCellView {
 public:
  ChatCellView promptTimeView;
  ChatCellLabel promptTimeLabel;
  ChatCellConstraint promptTimeViewHeightConstraint{18, 1000};
  ChatCellLabel promptMessageLabel;

  void drawRect(QPainter* painter, const QRectF& row) const;
};

// The filled cell of a row: a prompt row's or a message row's.
class ChatTableRowCell {
 public:
  bool isPrompt = false;
  ChatTableCellView message;
  ChatroomPromptMessageTableCellView prompt;
};

// ---- the table model

// The rows of the message table: the chat model's selectedChatArray as of a
// revision (main thread only). takeRows brings the rows to a later revision
// with only what changed (rows added at the end or the top are inserted,
// rows rewritten are reported changed), so a new message costs the same in
// a long conversation as in a short one. A whole snapshot (setChats) that
// keeps the old rows at its start or at its end (a new message, an older
// page) inserts only the new rows; anything else resets.
class ChatTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Qt::UserRole + 1: the row's record kind (strType) as text.
  static constexpr int kStrTypeRole = Qt::UserRole + 1;

  explicit ChatTableModel(QObject* parent = nullptr);
  ~ChatTableModel() override;

  // The snapshot and the conversation kind (1 one-to-one, 2 chat room). The
  // rows' revision is unknown afterwards.
  void setChats(std::vector<orb::ChatData> chats, int32_t chatType);
  // The rows brought to the delta's revision. False (nothing changed, the
  // revision unknown) when the delta does not fit the rows held: the caller
  // asks for every row then.
  bool takeRows(orb::ChatRowsDelta delta, int32_t chatType);
  // The revision of the chat model's entries the rows show
  // (orb::ChatRowsJournal::kUnknownRevision: not known).
  uint64_t revision() const { return revision_; }
  const std::vector<orb::ChatData>& chats() const { return chats_; }
  int32_t chatType() const { return chatType_; }
  int64_t count() const { return static_cast<int64_t>(chats_.size()); }
  // The record browser's search: rows below searchCount highlight the first
  // match of searchString (empty: none).
  void setSearch(const QString& searchString, int64_t searchCount);
  const QString& searchString() const { return searchString_; }
  int64_t searchCount() const { return searchCount_; }
  // The transfer text of a picture row in view, written between reloads
  // (the next snapshot drops it).
  void setPictureProgressText(int64_t row, const QString& text);
  // The pictures of the rows (null: no picture is read).
  void setThumbnails(ChatThumbnails* thumbnails);

  // Kinds.
  static bool isPromptKind(const QString& strType);
  bool isPromptRow(int64_t row) const;
  // Fills the cells of a row (the message cell of a row past the end stays
  // as made).
  void fillMessageCell(int64_t row, ChatTableCellView& cell) const;
  void fillPromptCell(int64_t row, ChatroomPromptMessageTableCellView& cell) const;
  // Puts the record's text into the cell, the search match highlighted.
  void divisionAttrStringFromString(int64_t row, ChatTableCellView& cell) const;
  // The row's height.
  double heightOfRow(int64_t row) const;
  // The text the row gives to assistive tools (and to the tests).
  QString accessibleTextOfRow(int64_t row) const;
  // Whether a row shows a running transfer spinner (a picture in transfer).
  bool hasSpinningRows() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // After the rows changed (inserted at the top: count > 0 and atTop).
  void rowsArrived(int count, bool atTop);

 private:
  void pictureLoaded(const QString& path);
  QImage pictureOfRow(int64_t row) const;

  // The rows replaced by `chats` (their heights to be worked out again).
  void replaceChats(std::vector<orb::ChatData> chats);
  // The height of a row without the last row's extra space.
  double baseHeightOfRow(size_t row) const;

  std::vector<orb::ChatData> chats_;
  // The rows' heights without the last row's extra space, one per row
  // (below 0: not worked out yet). Each layout asks for every row's height;
  // a new message works out its own row only.
  mutable std::vector<double> baseHeights_;
  int32_t chatType_ = 0;
  uint64_t revision_ = orb::ChatRowsJournal::kUnknownRevision;
  QString searchString_;
  int64_t searchCount_ = 0;
  std::map<int64_t, QString> progressTexts_;
  ChatThumbnails* thumbnails_ = nullptr;
};

// ---- the delegate

// Paints a row of a ChatTableModel from its filled cell; the row's size is
// the model's height over the view's width.
class ChatBubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  ChatBubbleDelegate(ChatTableModel* model, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The spinner's step (0-11).
  int spinnerPhase() const { return spinnerPhase_; }
  // The view painted: while a row's spinner runs, the spinner turns one
  // step every 80 ms and the view repaints.
  void setView(QAbstractItemView* view);
  bool isSpinning() const { return spinner_.isActive(); }
  // The columns the last paint touched (see ChatTableCellView::inkColumns;
  // the whole row for a prompt).
  QRect lastPaintedColumns() const { return lastColumns_; }

 private:
  void followSpinners();

  ChatTableModel* model_;
  QPointer<QAbstractItemView> view_;
  int spinnerPhase_ = 0;
  UiTimer spinner_;
  mutable QRect lastColumns_;
};

// The message table: rows of their own heights (the delegate's size hints),
// top to bottom, each as wide as the viewport. A QListView lays every row
// out again at each insert; this one keeps the rows' heights and tops and
// works out what changed only: the rows inserted, the rows whose data
// changed. All rows again on a layout (doItemsLayout, a reset, the model's
// layout changed, rows removed or moved), or when its rows and the model's
// count differ. Scrolls per pixel; no wrapping, no grid, no hidden rows.
class ChatTableView : public QListView {
  Q_OBJECT

 public:
  explicit ChatTableView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  QRect visualRect(const QModelIndex& index) const override;
  QModelIndex indexAt(const QPoint& point) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;
  void reset() override;
  // The rows' heights added up.
  int contentHeight() const;
  // The vertical scroll bar replaced (setVerticalScrollBar), its range
  // followed as the view's own.
  void setScrollBar(QScrollBar* bar);
  // The columns the last vertical scroll moved (the whole viewport's width
  // when it moved everything; empty: none, the background only).
  QRect lastMovedColumns() const { return lastMoved_; }

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;

 private:
  // The rows' heights and tops made to fit the model (all rows again when
  // they are stale or their count differs).
  void ensureRows() const;
  int heightOfRow(const QStyleOptionViewItem& option, int row) const;
  // The tops from `row` down worked out again.
  void retop(size_t row) const;
  // Lays the area out again only when the vertical bar gains or loses its
  // range.
  void followBarRange();
  // The row at content height y (y within the rows).
  int rowAtContentY(int y) const;
  // The columns that hold what the rows on screen at `offset` were painted
  // with (left >= right: the background only); false when not known.
  bool paintedColumnsOnScreen(int offset, int* left, int* right) const;

  mutable std::vector<int> heights_;
  // tops_[r]: the top of row r in the content; one more than the rows (the
  // last one the content's height).
  mutable std::vector<int> tops_{0};
  mutable bool stale_ = true;
  // Where the last insert's repaint starts, in the content.
  int repaintFrom_ = 0;
  // Per row, the columns its paints since it was last painted whole have
  // touched (left, right; left >= right: none). Known only while the rows
  // stay where they were painted (rows appended at the end); a layout that
  // moves rows makes them unknown until the viewport is painted whole.
  mutable std::vector<std::pair<int, int>> painted_;
  mutable bool paintedKnown_ = false;
  // The top (in the content) of the repaints asked for since the last paint,
  // each down to the end of the viewport (kNoPending: none).
  static constexpr int kNoPending = INT_MAX;
  int pendingTop_ = kNoPending;
  QRect lastMoved_;
  std::vector<QMetaObject::Connection> modelWatch_;
  QMetaObject::Connection barWatch_;
  bool barHasRange_ = false;
};

}  // namespace orbui
