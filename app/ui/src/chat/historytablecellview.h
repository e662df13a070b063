#pragma once
// The rows of the conversation list: HistoryListModel holds the snapshot of
// the model's rows and each row's background (open, dragged over, plain);
// HistoryTableCellView paints a row (portrait as a circle, name, last
// message, time, unread badge) from what contentOf() works out.

#include <QAbstractListModel>
#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

#include <cstdint>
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

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class HistoryListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Qt::AccessibleTextRole (and DisplayRole): the row's texts in one line.
  enum Role { BackgroundColorRole = Qt::UserRole + 1, PeerRole };

  explicit HistoryListModel(QObject* parent = nullptr);
  ~HistoryListModel() override;

  // Shows a new snapshot: the rows that stay change in place, the tail
  // grows or shrinks; every row's background goes back to the list's.
  void setRows(const std::vector<orb::HistoryDetailData>& rows);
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
