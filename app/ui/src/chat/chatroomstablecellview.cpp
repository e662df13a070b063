/*
 * Draws one row of the room list and feeds the list view from the controller's snapshot. A cell
 * paints its own background and places its icon and name afresh on each resize. The model holds no
 * rows: it asks its owner on each call, so the owner has to change its snapshot first and call
 * reload() after that.
 */
#include "chat/chatroomstablecellview.h"

#include <QLabel>
#include <QPainter>
#include <QSize>

#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatroomsviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"

namespace orbui {

namespace chatroomscell_local {
constexpr int kIconLeft = 16;
constexpr int kIconSize = 20;
constexpr int kNameLeft = 44;
constexpr int kNameHeight = 24;
}  // namespace chatroomscell_local

ChatroomsTableCellView::ChatroomsTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatroomCell"));
  background_ = QColor(242, 244, 245);
  chatroomImageView = makeTextLabel(this);
  chatroomImageView->setObjectName(QStringLiteral("chatroomImageView"));
  chatroomImageView->setScaledContents(true);
  // A press on the icon goes to the cell beneath it, as it does on the name while no rename runs.
  chatroomImageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  chatroomNameLabel = new NDCustomTextField(this);
  chatroomNameLabel->setObjectName(QStringLiteral("chatroomNameLabel"));
  chatroomNameLabel->setFrame(false);
  chatroomNameLabel->setReadOnly(true);
  chatroomNameLabel->setFocusPolicy(Qt::ClickFocus);
  chatroomNameLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  chatroomNameLabel->setStyleSheet(QStringLiteral("background: transparent;"));
  QFont font = chatroomNameLabel->font();
  font.setPixelSize(14);
  chatroomNameLabel->setFont(font);
}

ChatroomsTableCellView::~ChatroomsTableCellView() = default;

void ChatroomsTableCellView::setBackgroundColor(const QColor& color) {
  if (background_ == color) return;
  background_ = color;
  update();
}

QColor ChatroomsTableCellView::backgroundColor() const { return background_; }

void ChatroomsTableCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void ChatroomsTableCellView::resizeEvent(QResizeEvent*) {
  using namespace chatroomscell_local;
  chatroomImageView->setGeometry(kIconLeft, (height() - kIconSize) / 2, kIconSize, kIconSize);
  // The name gets what is left after 44 on the left and 8 on the right: a cell 200 wide gives 148,
  // and one narrower than 52 gives 0, not a negative width.
  chatroomNameLabel->setGeometry(kNameLeft, (height() - kNameHeight) / 2, qMax(0, width() - kNameLeft - 8),
                                 kNameHeight);
}

// ---- the list's model

ChatroomsTableModel::ChatroomsTableModel(ChatroomsViewController* owner) : QAbstractListModel(owner), owner_(owner) {}

int ChatroomsTableModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent has no children.
  return parent.isValid() ? 0 : owner_->numberOfRowsInTableView();
}

QVariant ChatroomsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::AccessibleTextRole: {
      if (index.row() == 0) return QStringLiteral("创建群组");
      const auto room = owner_->roomAtRow(index.row());
      if (!room) return {};
      return QString::fromStdString(room->chatName.value_or(std::string()));
    }
    case Qt::SizeHintRole:
      return QSize(0, ChatroomsViewController::kRowHeight);
    default:
      return {};
  }
}

void ChatroomsTableModel::reload() {
  // No data moves here. The reset makes the view ask for the row count again and drop its index
  // widgets, so the controller has to set new cells afterwards.
  beginResetModel();
  endResetModel();
}

}  // namespace orbui

#include "moc_chatroomstablecellview.cpp"
