#pragma once
// The rows of the conversation list: HistoryListModel holds the snapshot of
// the model's rows and each row's background (open, dragged over, plain);
// HistoryTableCellView paints a row (portrait as a circle, name, last
// message, time, unread badge) from what contentOf() works out;
// HistoryTableView is the list's view.

#include <QAbstractListModel>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QListView>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "orb/chat/chatrecords.h"

namespace orbui {

// The last-message text of a row by its messageType: 1 "[图片]", 2
// "[文档]%@", 3 "视频通话时间 %@", 4 "音频通话时间 %@", else the text ("" when
// missing).
QString historyLastMessageText(const orb::HistoryData& data);

// The pictures and badges of the conversation rows and of the popup's rows
// by their image names (the named images of chatImage).
QPixmap historyRowImage(const QString& name);

class HistoryTableCellView : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 56;

  explicit HistoryTableCellView(QObject* parent = nullptr);
  ~HistoryTableCellView() override;

  // What a row shows.
  struct Content {
    QString name;
    QString message;
    QString time;
    QString portraitImageName;  // a named image ("" with portraitData, or no picture)
    QByteArray portraitData;
    bool unreadHidden = true;
    QString unreadImageName;
    QString unreadText;
  };
  static Content contentOf(const orb::HistoryDetailData& row);
  // The part of a row's rectangle its last message (the second line) is
  // painted in, with the unread badge: what a new last message repaints.
  static QRect messageBand(const QRect& row);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // One line of a row's text laid out as QPainter::drawText(rect, flags,
  // text) lays it out, kept while its text, font and width stay: a new
  // message repaints its row, and most of the row's texts are as before.
  class LaidOutLine {
   public:
    // text: drawn as it is (no line breaks or tabs: those are drawn by
    // QPainter::drawText).
    void layOut(const QString& text, const QFont& font);
    // Where drawText(rect, flags, text) draws it, with its clip.
    void draw(QPainter* painter, const QRectF& rect, int flags) const;
    // The text's width on its line.
    qreal width() const { return width_; }

   private:
    QTextLayout layout_;
    qreal width_ = 0;
    qreal height_ = 0;
  };
  // Draws the text (elided at `elideWidth` when that is not negative, with
  // the metrics of `metricsFont`) in the rectangle as drawText does, from
  // the kept line when there is one. `role` tells the row's lines apart.
  void drawLine(QPainter* painter, char role, const QString& text, const QFont& metricsFont, int elideWidth,
                const QRect& rect, int flags) const;
  // The advance of the text in the font (QFontMetrics), kept as the lines are.
  int advanceOf(char role, const QString& text, const QFont& font) const;

 private:
  struct KeptLine {
    QFont font;       // the painter's font the line was laid out in
    QFont metrics;    // the font the elision and advance were measured in
    int elideWidth = -1;
    bool laidOut = false;
    int advance = -1;
    LaidOutLine line;
  };
  KeptLine& keptLine(char role, const QString& text) const;
  mutable std::unordered_map<QString, std::unique_ptr<KeptLine>> kept_;
};

// The conversation list's view: its rows are all one height, so a row whose
// content changes moves no row; only the changed rows are repainted (a
// QListView lays every row out again, and repaints them all, on each change).
class HistoryTableView : public QListView {
  Q_OBJECT

 public:
  explicit HistoryTableView(QWidget* parent = nullptr);

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
};

class HistoryListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Qt::AccessibleTextRole (and DisplayRole): the row's texts in one line.
  // MessageLineRole: the role of a change of the last message alone (no
  // data of its own).
  enum Role { BackgroundColorRole = Qt::UserRole + 1, PeerRole, MessageLineRole };

  explicit HistoryListModel(QObject* parent = nullptr);
  ~HistoryListModel() override;

  // Shows a new snapshot: the rows that stay change in place, the tail
  // grows or shrinks; every row's background goes back to the list's. Only
  // the kept rows whose content, background or frame changed are told as
  // changed.
  void setRows(const std::vector<orb::HistoryDetailData>& rows);
  // The same with the rows' backgrounds of the new snapshot (the others the
  // list's): a kept row whose background stays is not told as changed. A
  // row whose last message alone changed is told with MessageLineRole.
  void setRows(const std::vector<orb::HistoryDetailData>& rows, const std::unordered_map<int64_t, QColor>& backgrounds);
  const orb::HistoryDetailData* rowAt(int64_t row) const;
  // What the row shows (worked out once per snapshot).
  const HistoryTableCellView::Content* contentAt(int64_t row) const;
  int64_t count() const { return static_cast<int64_t>(rows_.size()); }

  void setRowBackground(int64_t row, const QColor& colour);
  QColor rowBackground(int64_t row) const;
  // The frame of the row whose menu is open.
  void setRowBordered(int64_t row, bool bordered);
  bool rowBordered(int64_t row) const;
  // The row's portrait decoded from its data (null: a named image or none).
  QPixmap portraitOf(int64_t row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<orb::HistoryDetailData> rows_;
  std::vector<HistoryTableCellView::Content> contents_;
  std::vector<QPixmap> portraits_;
  std::vector<QString> texts_;
  std::unordered_map<int64_t, QColor> backgrounds_;
  std::set<int64_t> bordered_;
};

}  // namespace orbui
