#include "chat/atmembertablecellview.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QSize>
#include <QStyleOptionViewItem>

#include "chat/chatui.h"

namespace orbui {

// ---- the rows

AtMemberTableModel::AtMemberTableModel(QObject* parent) : QAbstractListModel(parent) {
  setObjectName(QStringLiteral("AtMemberTableModel"));
}

void AtMemberTableModel::setNames(const QStringList& names) {
  beginResetModel();
  names_ = names;
  highlighted_ = kNoHighlight;
  endResetModel();
}

void AtMemberTableModel::setHighlightedRow(int row) {
  if (row < 0 || row >= names_.size()) row = kNoHighlight;
  if (row == highlighted_) return;
  const int old = highlighted_;
  highlighted_ = row;
  if (old != kNoHighlight) emit dataChanged(index(old), index(old), {Qt::BackgroundRole});
  if (row != kNoHighlight) emit dataChanged(index(row), index(row), {Qt::BackgroundRole});
}

int AtMemberTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant AtMemberTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= names_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return names_.at(index.row());
    case Qt::BackgroundRole:
      return index.row() == highlighted_ ? chatcolors::selectedRow() : QColor(Qt::white);
    case Qt::SizeHintRole:
      return QSize(0, AtMemberTableCellView::kRowHeight);
    default:
      return {};
  }
}

// ---- the cell

AtMemberTableCellView::AtMemberTableCellView(QObject* parent) : QStyledItemDelegate(parent) {
  setObjectName(QStringLiteral("AtMemberTableCellView"));
}

QRect AtMemberTableCellView::nameLabelRect(const QRect& row) {
  return QRect(row.left() + 12, row.top(), std::max(0, row.width() - 24), row.height());
}

void AtMemberTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  painter->save();
  const QVariant background = index.data(Qt::BackgroundRole);
  painter->fillRect(option.rect, background.canConvert<QColor>() ? background.value<QColor>() : QColor(Qt::white));
  QFont font = option.font;
  font.setPointSize(13);
  painter->setFont(font);
  painter->setPen(chatcolors::bodyText());
  const QRect label = nameLabelRect(option.rect);
  const QString name =
      QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, label.width());
  painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, name);
  painter->restore();
}

QSize AtMemberTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QSize(std::max(0, option.rect.width()), kRowHeight);
}

}  // namespace orbui

#include "moc_atmembertablecellview.cpp"
