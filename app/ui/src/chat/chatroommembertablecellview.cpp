/*
 * Draws one row of the members panel, with portrait, name and owner tag on a background colour,
 * and supplies the list model behind the rows. The panel creates a cell per row, sets its style
 * first and then its texts and picture, and changes the background to show the highlight. The
 * model stores no rows: it reads them from the panel, and its reload only tells the view to start
 * over.
 */
#include "chat/chatroommembertablecellview.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <cfloat>
#include <cmath>

#include "base/textlabel.h"
#include "chat/chatlistcommon.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatui.h"
#include "orb/chat/chatroominfomodel.h"

namespace orbui {

namespace chatroommembercell_local {
constexpr int kPortraitLeft = 12;
constexpr int kPortraitSize = 20;
constexpr int kNameLeft = 40;
constexpr int kNameHeight = 20;
constexpr int kTagGap = 2;
constexpr int kTagWidth = 40;
}  // namespace chatroommembercell_local

ChatroomMembersTableCellView::ChatroomMembersTableCellView(QWidget* parent) : QWidget(parent) {
  using namespace chatroommembercell_local;
  setObjectName(QStringLiteral("ChatroomMembersTableCell"));
  // White is also the colour the panel paints to remove a highlight, so the two must stay the
  // same.
  background_ = Qt::white;
  memberImageView = newRoundedPortraitLabel(this, chatroommembercell_local::kPortraitSize, 10);
  memberImageView->setObjectName(QStringLiteral("memberImageView"));
  memberNameLabel = makeTextLabel(this);
  memberNameLabel->setObjectName(QStringLiteral("memberNameLabel"));
  QFont font = memberNameLabel->font();
  font.setPixelSize(12);
  memberNameLabel->setFont(font);
  QPalette palette = memberNameLabel->palette();
  palette.setColor(QPalette::WindowText, chatcolors::bodyText());
  memberNameLabel->setPalette(palette);
  detailLabel = makeTextLabel(QStringLiteral("群主"), this);
  detailLabel->setObjectName(QStringLiteral("detailLabel"));
  detailLabel->setFont(font);
  palette.setColor(QPalette::WindowText, chatcolors::accentBlue());
  detailLabel->setPalette(palette);
  detailLabel->hide();
  // Mouse events over the picture or the labels go to the cell, which ignores them by default, so
  // they travel on to the list's viewport, where the panel's event filter handles them.
  for (QWidget* child : {static_cast<QWidget*>(memberImageView), static_cast<QWidget*>(memberNameLabel),
                         static_cast<QWidget*>(detailLabel)}) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
}

ChatroomMembersTableCellView::~ChatroomMembersTableCellView() = default;

int ChatroomMembersTableCellView::creatorNameWidth(const QString& name) {
  if (name.isNull()) return 0;
  QFont font;
  font.setPointSizeF(12);
  const QFontMetricsF metrics(font);
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, FLT_MAX, 15), Qt::AlignLeft | Qt::AlignTop, name);
  return static_cast<int>(std::ceil(bounds.width()));
}

// An owner's name label shrinks to its text so that the tag follows directly; a measured 53 gives
// 54, unless kCreatorNameMaxWidth is smaller. Other rows use the fixed kNameWidth.
void ChatroomMembersTableCellView::setCellStyleByIsCreator(bool isCreator, const QString& creatorName) {
  if (isCreator) {
    detailLabel->show();
    memberNameLabelWidthConstraint = std::min(creatorNameWidth(creatorName) + 1, kCreatorNameMaxWidth);
  } else {
    detailLabel->hide();
    memberNameLabelWidthConstraint = kNameWidth;
  }
  layoutCell();
}

void ChatroomMembersTableCellView::setBackgroundColor(const QColor& color) {
  if (background_ == color) return;
  background_ = color;
  update();
}

QColor ChatroomMembersTableCellView::backgroundColor() const { return background_; }

void ChatroomMembersTableCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void ChatroomMembersTableCellView::resizeEvent(QResizeEvent*) { layoutCell(); }

void ChatroomMembersTableCellView::layoutCell() {
  using namespace chatroommembercell_local;
  memberImageView->setGeometry(kPortraitLeft, (height() - kPortraitSize) / 2, kPortraitSize, kPortraitSize);
  const int nameTop = (height() - kNameHeight) / 2;
  memberNameLabel->setGeometry(kNameLeft, nameTop, memberNameLabelWidthConstraint, kNameHeight);
  // In a row 32 high everything 20 high starts at y = 6. A name 54 wide puts the tag at 40 + 54 +
  // 2 = 96, ending at 136 within the panel's 150.
  detailLabel->setGeometry(kNameLeft + memberNameLabelWidthConstraint + kTagGap, nameTop, kTagWidth, kNameHeight);
}

// ---- the panel's model

ChatroomMembersTableModel::ChatroomMembersTableModel(ChatroomMembersViewController* owner)
    : QAbstractListModel(owner), owner_(owner) {}

int ChatroomMembersTableModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so an item has no children.
  return parent.isValid() ? 0 : owner_->numberOfRowsInTableView();
}

QVariant ChatroomMembersTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::SizeHintRole) return QSize(0, ChatroomMembersViewController::kRowHeight);
  // The cell widgets show the contents; other roles stay empty so that the delegate draws no text
  // beneath them.
  if (role != Qt::AccessibleTextRole) return {};
  const auto detail = owner_->memberAtRow(index.row());
  const auto contact = detail ? detail->contactData() : nullptr;
  if (!contact) return {};
  const QString name = QString::fromStdString(contact->name.value_or(std::string()));
  return name.isEmpty() ? QString::fromStdString(contact->e164.value_or(std::string())) : name;
}

// The panel has already swapped its rows when it calls this; the reset makes the view count them
// again and drop the old cells.
void ChatroomMembersTableModel::reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace orbui

#include "moc_chatroommembertablecellview.cpp"
