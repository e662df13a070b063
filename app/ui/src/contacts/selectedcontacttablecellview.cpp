/*
 * Builds the widget that shows one chosen contact and the list model that feeds the rows. The cell
 * holds no contact: whoever fills it sets the texts, portrait, background, tag and delete action,
 * and a click hands the tag back through that action. The model holds no rows either. It asks the
 * owning picker for count and entry on each call, so reload() has to follow a change of the
 * picker's entries.
 */
#include "contacts/selectedcontacttablecellview.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>

#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "contacts/selectcontactviewcontroller.h"
#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"

namespace orbui {

namespace selectedcell_local {
constexpr int kPortraitLeft = 12;
// The portrait's left 12 plus its 20 width plus a gap of 8.
constexpr int kNameLeft = 40;
constexpr int kNameHeight = 20;
constexpr int kDeleteSize = 16;
constexpr int kDeleteRight = 12;

// Falls back to the e164 value when the name is missing or empty; an entry without contact data
// gives an empty string.
QString selectedEntryName(const orb::SelectedContactData& entry) {
  if (!entry.contactData) return QString();
  const QString name = QString::fromStdString(entry.contactData->name.value_or(std::string()));
  return name.isEmpty() ? QString::fromStdString(entry.contactData->e164.value_or(std::string())) : name;
}
}  // namespace selectedcell_local

SelectContactTableCellView::SelectContactTableCellView(QWidget* parent) : QWidget(parent) {
  using namespace selectedcell_local;
  setObjectName(QStringLiteral("SelectedCell"));
  background_ = Qt::white;
  portraitImageView = newRoundedPortraitLabel(this, kPortraitSize, 10);
  portraitImageView->setObjectName(QStringLiteral("portraitImageView"));
  portraitImageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  nameLabel = newScreenTextLabel(this, "nameLabel", 12, chatcolors::bodyText());
  nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  deleteButton = new QPushButton(this);
  deleteButton->setObjectName(QStringLiteral("deleteButton"));
  deleteButton->setFlat(true);
  // The keyboard's road is the chosen list's own: Delete on the row.
  deleteButton->setFocusPolicy(Qt::NoFocus);
  deleteButton->setIcon(QIcon(chatImage(QStringLiteral("弹框面板-关闭"))));
  deleteButton->setText(QString());
  deleteButton->hide();
  // Action and tag are read at the click, not at connect time, so a cell given a new tag needs no
  // new connection.
  connect(deleteButton, &QPushButton::clicked, this, [this] {
    if (action_) action_(tag_);
  });
  layoutCell();
}

SelectContactTableCellView::~SelectContactTableCellView() = default;

void SelectContactTableCellView::setDeleteSelectedButtonAction(std::function<void(int64_t)> action) {
  action_ = std::move(action);
}

void SelectContactTableCellView::setBackgroundColor(const QColor& color) {
  if (background_ == color) return;
  background_ = color;
  update();
}

void SelectContactTableCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void SelectContactTableCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCell();
}

// For a 300 x 32 cell the portrait sits at y 6, the name spans 40 to 268 (300 - 40 - 12 - 16 - 4 =
// 228 wide) and the button starts at 272, y 8. The max calls keep a very narrow cell from getting
// negative sizes.
void SelectContactTableCellView::layoutCell() {
  using namespace selectedcell_local;
  const int h = height() > 0 ? height() : SelectContactViewController::kSelectedRowHeight;
  portraitImageView->setGeometry(kPortraitLeft, (h - kPortraitSize) / 2, kPortraitSize, kPortraitSize);
  const int nameWidth = std::max(0, width() - kNameLeft - kDeleteRight - kDeleteSize - 4);
  nameLabel->setGeometry(kNameLeft, (h - kNameHeight) / 2, nameWidth, kNameHeight);
  deleteButton->setGeometry(std::max(0, width() - kDeleteRight - kDeleteSize), (h - kDeleteSize) / 2, kDeleteSize,
                            kDeleteSize);
}

// ---- the list's model

SelectedContactTableModel::SelectedContactTableModel(SelectContactViewController* owner)
    : QAbstractListModel(owner), owner_(owner) {}

int SelectedContactTableModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which would be a row, has no children.
  if (parent.isValid() || owner_ == nullptr) return 0;
  return owner_->numberOfSelectedRows();
}

QVariant SelectedContactTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || owner_ == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      const auto entry = owner_->selectedEntryAtRow(index.row());
      return entry ? selectedcell_local::selectedEntryName(*entry) : QString();
    }
    case Qt::SizeHintRole:
      return QSize(0, SelectContactViewController::kSelectedRowHeight);
    default:
      return {};
  }
}

// An empty reset is enough, as nothing is cached here: attached views read the rows again and drop
// their selection and current index.
void SelectedContactTableModel::reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace orbui
