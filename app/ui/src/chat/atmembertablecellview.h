#pragma once
// The @-member list of a chat room's input: its rows (AtMemberTableModel,
// the names as taken when the list was filled: "@所有人" and the members,
// or the search results) and the cell that draws one row
// (AtMemberTableCellView: the name in its nameLabel's place on the row's
// background). Every row is 32 high; the highlighted row is drawn in the
// selection colour (215, 217, 218), the others white.
//
//   auto* model = new AtMemberTableModel(list);
//   list->setModel(model);
//   list->setItemDelegate(new AtMemberTableCellView(list));
//   model->setNames({QStringLiteral("@所有人"), QStringLiteral("bob")});

#include <QAbstractListModel>
#include <QStringList>
#include <QStyledItemDelegate>

namespace orbui {

class AtMemberTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kNoHighlight = -1;

  explicit AtMemberTableModel(QObject* parent = nullptr);

  // The rows anew (the highlight goes).
  void setNames(const QStringList& names);
  const QStringList& names() const { return names_; }
  // The row drawn highlighted (kNoHighlight: none).
  void setHighlightedRow(int row);
  int highlightedRow() const { return highlighted_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // DisplayRole and AccessibleTextRole: the name; BackgroundRole: the
  // row's colour; SizeHintRole: the row's height.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QStringList names_;
  int highlighted_ = kNoHighlight;
};

class AtMemberTableCellView : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 32;

  explicit AtMemberTableCellView(QObject* parent = nullptr);

  // Where nameLabel stands in a row.
  static QRect nameLabelRect(const QRect& row);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace orbui
