/*
 * Builds the rows of the picker's left table: a tree row that can look like a domain, a department
 * or a person, and a taller search row with two lines of text. Both rest on a row view that paints
 * its background, and share a select button with four looks and a portrait clipped to round
 * corners. The picker fills the cells and sets the button actions; a click passes the button
 * itself back, and its tag tells which row it stands for. The table model keeps no rows and
 * forwards each question to the picker.
 */
#include "contacts/selectorganizationtablecellview.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QResizeEvent>
#include <QSize>
#include <QVariant>
#include <algorithm>

#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "contacts/selectcontactviewcontroller.h"

namespace orbui {

namespace selectorgcell_local {
constexpr int kButtonSide = 16;
// The icon is 2 smaller than the button, which leaves 1 pixel free on each side.
constexpr int kButtonIcon = 14;
constexpr int kTreeLeft = 10;
constexpr int kTriangleSide = 12;
constexpr int kTreePortrait = 20;
constexpr int kSearchPortrait = 32;
constexpr int kGap = 8;
constexpr const char* kTagProperty = "tag";

// The label lets the mouse through, so a press on the text lands on the view beneath it and can
// count as a click on the row.
QLabel* selectOrgLabel(QWidget* parent, const char* name, int pixelSize, const QColor& colour) {
  QLabel* label = newScreenTextLabel(parent, name, pixelSize, colour);
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return label;
}

// Starts hidden: the code that fills a cell has to show the one sub-view that fits its row.
QWidget* selectOrgSubView(QWidget* parent, const char* name) {
  auto* view = new QWidget(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->hide();
  return view;
}

}  // namespace selectorgcell_local

// ---- the select button

SelectOrganizationButton::SelectOrganizationButton(QWidget* parent) : QPushButton(parent) {
  // Being checkable, the button flips its state before clicked is emitted, so the action already
  // sees the state after the click. A partly selected button counts as checked, so clicking it
  // leaves it unchecked.
  setCheckable(true);
  setFlat(true);
  // The keyboard's road is the directory list's own: the space bar on the row.
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(selectorgcell_local::kButtonSide, selectorgcell_local::kButtonSide);
  setIconSize(QSize(selectorgcell_local::kButtonIcon, selectorgcell_local::kButtonIcon));
  setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  setLook(SelectButtonLook::kNotSelected);
}

// A banned row shares the ticked picture with a selected one; the two differ in being enabled, not
// in the image.
QString SelectOrganizationButton::imageNameOfLook(SelectButtonLook look) {
  switch (look) {
    case SelectButtonLook::kPartlySelected:
      return QStringLiteral("选择成员-部分勾选框-normal");
    case SelectButtonLook::kSelected:
    case SelectButtonLook::kBanned:
      return QStringLiteral("选择成员-已勾选框-normal");
    case SelectButtonLook::kNotSelected:
      break;
  }
  return QStringLiteral("选择成员-勾选框-normal");
}

void SelectOrganizationButton::setLook(SelectButtonLook look) {
  look_ = look;
  const QString name = imageNameOfLook(look);
  // The icon is loaded again only when the picture changes. Going from kSelected to kBanned keeps
  // the icon and alters just the state below.
  if (name != imageName_) {
    imageName_ = name;
    switch (look) {
      case SelectButtonLook::kPartlySelected:
        setIcon(QIcon(chatImage(QStringLiteral("选择成员-部分勾选框-normal"))));
        break;
      case SelectButtonLook::kSelected:
      case SelectButtonLook::kBanned:
        setIcon(QIcon(chatImage(QStringLiteral("选择成员-已勾选框-normal"))));
        break;
      case SelectButtonLook::kNotSelected:
        setIcon(QIcon(chatImage(QStringLiteral("选择成员-勾选框-normal"))));
        break;
    }
  }
  // This runs even when the look is unchanged, because a click flips the checked state without
  // touching look_ or the image. If a click unticks a kSelected button and the choice is refused,
  // setLook(kSelected) ticks it again.
  switch (look) {
    case SelectButtonLook::kNotSelected:
      setChecked(false);
      setEnabled(true);
      break;
    case SelectButtonLook::kPartlySelected:
    case SelectButtonLook::kSelected:
      setChecked(true);
      setEnabled(true);
      break;
    case SelectButtonLook::kBanned:
      // A disabled button emits no clicked, so the row's action cannot run. The checked state
      // stays as the previous look left it.
      setEnabled(false);
      break;
  }
}

// Gives -1 until a tag is set, since 0 is a valid row.
int64_t SelectOrganizationButton::tag() const {
  const QVariant v = property(selectorgcell_local::kTagProperty);
  return v.isValid() ? v.toLongLong() : -1;
}

// Kept as a dynamic property, so code holding a plain QAbstractButton pointer can read it as well.
void SelectOrganizationButton::setTag(int64_t tag) {
  setProperty(selectorgcell_local::kTagProperty, QVariant::fromValue<qlonglong>(tag));
}

// ---- portraits and row backgrounds

SelectOrganizationPortraitView::SelectOrganizationPortraitView(int cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

// Only stores the values and schedules a repaint; the drawing happens in paintEvent.
void SelectOrganizationPortraitView::setPortrait(const QPixmap& portrait, const QString& imageName, bool grey) {
  portrait_ = portrait;
  imageName_ = imageName;
  grey_ = grey;
  update();
}

void SelectOrganizationPortraitView::paintEvent(QPaintEvent*) {
  // Without a portrait nothing is painted and the row's background shows through.
  if (portrait_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The clip must be set before the pixmap is drawn. With a radius of half the side, as both cells
  // pass (10 for 20, 16 for 32), the rounded square becomes a circle. The pixmap is stretched to
  // the widget's rectangle, so one that is not square gets distorted.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  painter.setClipPath(clip);
  painter.drawPixmap(rect(), portrait_);
}

SelectOrganizationRowView::SelectOrganizationRowView(QWidget* parent) : QWidget(parent), background_(Qt::white) {}

void SelectOrganizationRowView::setBackgroundColor(const QColor& color) {
  // Marking a row with the colour it already has costs no repaint.
  if (background_ == color) return;
  background_ = color;
  update();
}

void SelectOrganizationRowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

// ---- the tree row

SelectOrganizationTableCellView::SelectOrganizationTableCellView(QWidget* parent) : SelectOrganizationRowView(parent) {
  using namespace selectorgcell_local;
  setObjectName(QStringLiteral("SelectOrganizationCell"));
  // The three sub-views are laid over the same row and all exist from the start, so one cell can
  // turn into another kind of row by hiding and showing, without creating widgets.
  userDomainView = selectOrgSubView(this, "userDomainView");
  userDomainLabel = selectOrgLabel(userDomainView, "userDomainLabel", 12, chatcolors::bodyText());

  departmentView = selectOrgSubView(this, "departmentView");
  departmentSelectButton = new SelectOrganizationButton(departmentView);
  departmentSelectButton->setObjectName(QStringLiteral("departmentSelectButton"));
  departmentImageView = selectOrgLabel(departmentView, "departmentImageView", 12, chatcolors::bodyText());
  departmentLabel = selectOrgLabel(departmentView, "departmentLabel", 12, chatcolors::bodyText());

  userInfoView = selectOrgSubView(this, "userInfoView");
  userSelectButton = new SelectOrganizationButton(userInfoView);
  userSelectButton->setObjectName(QStringLiteral("userSelectButton"));
  userImageView = new SelectOrganizationPortraitView(kTreePortrait / 2, userInfoView);
  userImageView->setObjectName(QStringLiteral("userImageView"));
  userNameLabel = selectOrgLabel(userInfoView, "userNameLabel", 12, chatcolors::bodyText());

  // Presses beside the controls reach the table (a click on the row).
  for (QWidget* view : {userDomainView, departmentView, userInfoView}) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  // The action is looked up at the click, so it can be replaced at any time, and an empty one
  // makes the click do nothing more than flip the button.
  QObject::connect(departmentSelectButton, &QAbstractButton::clicked, this, [this] {
    if (departmentAction_) departmentAction_(departmentSelectButton);
  });
  QObject::connect(userSelectButton, &QAbstractButton::clicked, this, [this] {
    if (userAction_) userAction_(userSelectButton);
  });
  resetCell();
}

SelectOrganizationTableCellView::~SelectOrganizationTableCellView() = default;

// Call this before filling a cell again, or the previous row's sub-view could stay visible over
// the new one. Texts, portrait, tags, actions and leading offsets are left alone, so the filling
// code must set those it relies on.
void SelectOrganizationTableCellView::resetCell() {
  userDomainView->hide();
  departmentView->hide();
  userInfoView->hide();
  userSelectButton->setLook(SelectButtonLook::kNotSelected);
  departmentSelectButton->setLook(SelectButtonLook::kNotSelected);
  setBackgroundColor(Qt::white);
}

// The button's address picks the slot; a button that is not one of this cell's two is ignored.
void SelectOrganizationTableCellView::selectButtonSetAction(QAbstractButton* button, SelectButtonAction action) {
  if (button == departmentSelectButton) {
    departmentAction_ = std::move(action);
  } else if (button == userSelectButton) {
    userAction_ = std::move(action);
  }
}

// The image name is stored beside the pixmap, because a pixmap cannot tell which image it came
// from.
void SelectOrganizationTableCellView::setDepartmentOpen(bool open) {
  if (open) {
    departmentImageName = QStringLiteral("下拉三角-down");
    departmentImageView->setPixmap(chatImage(QStringLiteral("下拉三角-down")));
  } else {
    departmentImageName = QStringLiteral("下拉三角-normal");
    departmentImageView->setPixmap(chatImage(QStringLiteral("下拉三角-normal")));
  }
}

void SelectOrganizationTableCellView::resizeEvent(QResizeEvent*) { layoutCell(); }

// Uses the leading offsets as they are now, so a changed offset moves nothing until this runs
// again. With offset 20 in a 300 x 32 cell, the department view is 280 wide, its button stands at
// x 10, the triangle at 34 and the label at 50 with 230 left. In a person's row the portrait is at
// 34 and the name at 62.
void SelectOrganizationTableCellView::layoutCell() {
  using namespace selectorgcell_local;
  const int w = width();
  const int h = height();
  // Each sub-view starts at its leading offset.
  userDomainView->setGeometry(userDomainViewLeadingConstraint, 0, std::max(0, w - userDomainViewLeadingConstraint), h);
  userDomainLabel->setGeometry(kTreeLeft, 0, std::max(0, userDomainView->width() - kTreeLeft), h);

  departmentView->setGeometry(departmentViewLeadingConstraint, 0, std::max(0, w - departmentViewLeadingConstraint), h);
  int x = kTreeLeft;
  departmentSelectButton->move(x, (h - kButtonSide) / 2);
  x += kButtonSide + kGap;
  departmentImageView->setGeometry(x, (h - kTriangleSide) / 2, kTriangleSide, kTriangleSide);
  // Half the usual gap, 4, keeps the triangle close to the department's name.
  x += kTriangleSide + kGap / 2;
  departmentLabel->setGeometry(x, 0, std::max(0, departmentView->width() - x), h);

  userInfoView->setGeometry(userInfoViewLeadingConstraint, 0, std::max(0, w - userInfoViewLeadingConstraint), h);
  x = kTreeLeft;
  userSelectButton->move(x, (h - kButtonSide) / 2);
  x += kButtonSide + kGap;
  userImageView->setGeometry(x, (h - kTreePortrait) / 2, kTreePortrait, kTreePortrait);
  x += kTreePortrait + kGap;
  userNameLabel->setGeometry(x, 0, std::max(0, userInfoView->width() - x), h);
}

// ---- the search row

SearchOrganizationTableCellView::SearchOrganizationTableCellView(QWidget* parent) : SelectOrganizationRowView(parent) {
  using namespace selectorgcell_local;
  setObjectName(QStringLiteral("SearchOrganizationCell"));
  // Unlike the tree row, this cell has a single look, so its controls sit directly on it and need
  // no sub-views to switch.
  userSelectButton = new SelectOrganizationButton(this);
  userSelectButton->setObjectName(QStringLiteral("userSelectButton"));
  userImageView = new SelectOrganizationPortraitView(kSearchPortrait / 2, this);
  userImageView->setObjectName(QStringLiteral("userImageView"));
  userNameLabel = selectOrgLabel(this, "userNameLabel", 13, chatcolors::bodyText());
  departmentNameLabel = selectOrgLabel(this, "departmentNameLabel", 12, chatcolors::offlineGrey());
  QObject::connect(userSelectButton, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(userSelectButton);
  });
}

SearchOrganizationTableCellView::~SearchOrganizationTableCellView() = default;

void SearchOrganizationTableCellView::setUserSelectedButtonAction(SelectButtonAction action) {
  action_ = std::move(action);
}

void SearchOrganizationTableCellView::resizeEvent(QResizeEvent*) { layoutCell(); }

// At a height of 56 the button is at y 20 and the portrait at y 12. The name covers 8 to 26 and
// the department 30 to 48, which leaves 8 free above and below. Text starts at x 74, so a 300 wide
// cell gives it 216.
void SearchOrganizationTableCellView::layoutCell() {
  using namespace selectorgcell_local;
  const int h = height();
  int x = kTreeLeft;
  userSelectButton->move(x, (h - kButtonSide) / 2);
  x += kButtonSide + kGap;
  userImageView->setGeometry(x, (h - kSearchPortrait) / 2, kSearchPortrait, kSearchPortrait);
  x += kSearchPortrait + kGap;
  const int textWidth = std::max(0, width() - x - kTreeLeft);
  userNameLabel->setGeometry(x, h / 2 - 20, textWidth, 18);
  departmentNameLabel->setGeometry(x, h / 2 + 2, textWidth, 18);
}

// ---- the pane's table model

SelectOrganizationTableModel::SelectOrganizationTableModel(SelectContactViewController* owner)
    : QAbstractListModel(owner), owner_(owner) {}

int SelectOrganizationTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : owner_->numberOfRowsInOrganizationTableView();
}

QVariant SelectOrganizationTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The height is asked for per row, since the same table shows both tree rows and the taller
  // search rows.
  if (role == Qt::SizeHintRole) return QSize(0, owner_->organizationTableViewHeightOfRow(index.row()));
  if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole) {
    // The cell shows the text; the item itself paints nothing.
    if (role == Qt::DisplayRole) return {};
    return owner_->organizationRowAccessibleText(index.row());
  }
  return {};
}

// Call it once the picker's rows are in place: the reset makes attached views read counts, heights
// and texts afresh, and they lose their selection and current index.
void SelectOrganizationTableModel::reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace orbui

#include "moc_selectorganizationtablecellview.cpp"
