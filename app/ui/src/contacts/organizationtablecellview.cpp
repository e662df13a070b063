/*
 * Builds and lays out one row of the organization tree and works out what a row or a directory
 * user looks like. The cell holds three overlapping layouts that start hidden; each change of
 * indent or size runs through one layout step that positions them all. Free functions turn a
 * record into its text, picture bytes, presence and finished portrait, and put the signed-in
 * account's data in where the record is the user's own. The list model stores no rows: it asks its
 * controller each time, so it has to be reset whenever the controller's rows change.
 */
#include "contacts/organizationtablecellview.h"

#include "orb/orbmodel.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/ndcontrols.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "contacts/organizationviewcontroller.h"
#include "orb/contacts/contactrecords.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace orgcell_local {
// Offsets are measured from the left edge of a layout, not of the cell. The department and user
// layouts add another 10 where layoutParts uses them.
constexpr int kDisclosureLeft = 12;
constexpr int kDisclosureSize = 12;
constexpr int kNodeLabelLeft = 30;
constexpr int kPortraitLeft = 16;
constexpr int kUserLabelLeft = 44;
constexpr int kLabelHeight = 20;

QLabel* makeOrgCellLabel(QWidget* parent, const char* name, int pixelSize) {
  auto* label = makeTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, chatcolors::bodyText());
  label->setPalette(palette);
  return label;
}

// Scaled contents stretch the picture to the label, so the square geometry given in layoutParts
// decides the size it is drawn at.
QLabel* makeOrgCellImage(QWidget* parent, const char* name) {
  auto* image = makeTextLabel(parent);
  image->setObjectName(QString::fromLatin1(name));
  image->setScaledContents(true);
  image->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return image;
}

// A child hidden explicitly stays hidden when its parent is shown, so a new cell shows none of the
// layouts until one is asked for.
QWidget* makeOrgCellLayout(QWidget* parent, const char* name) {
  auto* view = new QWidget(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  view->hide();
  return view;
}

// Absent and empty text both become an empty QString, so callers need only isEmpty().
QString orgCellText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

}  // namespace orgcell_local

OrganizationTableCellView::OrganizationTableCellView(QWidget* parent) : QWidget(parent) {
  using namespace orgcell_local;
  setObjectName(QStringLiteral("OrganizationCell"));
  background_ = chatcolors::listBackground();
  userDomainView = makeOrgCellLayout(this, "userDomainView");
  userDomainImageView = makeOrgCellImage(userDomainView, "userDomainImageView");
  userDomainLabel = makeOrgCellLabel(userDomainView, "userDomainLabel", 14);
  departmentView = makeOrgCellLayout(this, "departmentView");
  departmentImageView = makeOrgCellImage(departmentView, "departmentImageView");
  departmentLabel = makeOrgCellLabel(departmentView, "departmentLabel", 13);
  userInfoView = makeOrgCellLayout(this, "userInfoView");
  userImageView = makeOrgCellImage(userInfoView, "userImageView");
  userNameLabel = makeOrgCellLabel(userInfoView, "userNameLabel", 13);
  // Must come last: layoutParts uses all nine widgets created above without testing them.
  layoutParts();
}

OrganizationTableCellView::~OrganizationTableCellView() = default;

void OrganizationTableCellView::hideAllLayouts() {
  userDomainView->hide();
  departmentView->hide();
  userInfoView->hide();
}

// The indent field is public, but writing it alone moves nothing until the next resize. The setter
// lays out at once.
void OrganizationTableCellView::setUserDomainLeading(int points) {
  userDomainViewLeadingConstraint = points;
  layoutParts();
}

void OrganizationTableCellView::setDepartmentLeading(int points) {
  departmentViewLeadingConstraint = points;
  layoutParts();
}

void OrganizationTableCellView::setUserInfoLeading(int points) {
  userInfoViewLeadingConstraint = points;
  layoutParts();
}

void OrganizationTableCellView::setUserPortrait(const QPixmap& portrait) {
  portrait_ = portrait;
  // The portrait is a circle: corner radius 10 of the 20-point view.
  userImageView->setPixmap(roundedPortraitPixmap(portrait, kPortraitSize, kPortraitSize / 2.0));
}

void OrganizationTableCellView::setBackgroundColor(const QColor& color) {
  // An unchanged colour costs no repaint, so the mark can be set again freely.
  if (background_ == color) return;
  background_ = color;
  update();
}

void OrganizationTableCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void OrganizationTableCellView::resizeEvent(QResizeEvent*) { layoutParts(); }

void OrganizationTableCellView::layoutParts() {
  using namespace orgcell_local;
  const int w = width();
  const int h = height();
  // Each layout starts at its indent and runs to the cell's right edge.
  auto place = [w, h](QWidget* view, int leading) {
    // A negative indent counts as 0, and one beyond the cell gives an empty layout rather than a
    // negative width: in a cell 280 wide, an indent of 300 gives width 0.
    const int x = qMax(0, leading);
    view->setGeometry(x, 0, qMax(0, w - x), h);
  };
  // The layouts are placed first because the label widths below read the new view widths. For
  // example, a cell 280 wide with indent 20 gives a view 260 wide and a user-domain label of 260 -
  // 30 - 8 = 222.
  place(userDomainView, userDomainViewLeadingConstraint);
  place(departmentView, departmentViewLeadingConstraint);
  place(userInfoView, userInfoViewLeadingConstraint);
  const int labelTop = (h - kLabelHeight) / 2;
  userDomainImageView->setGeometry(kDisclosureLeft, (h - kDisclosureSize) / 2, kDisclosureSize, kDisclosureSize);
  userDomainLabel->setGeometry(kNodeLabelLeft, labelTop, qMax(0, userDomainView->width() - kNodeLabelLeft - 8),
                               kLabelHeight);
  departmentImageView->setGeometry(kDisclosureLeft + 10, (h - kDisclosureSize) / 2, kDisclosureSize, kDisclosureSize);
  // The 18 is the extra shift of 10 plus a right margin of 8: in a view 260 wide the label starts
  // at 40, is 212 wide and ends at 252.
  departmentLabel->setGeometry(kNodeLabelLeft + 10, labelTop, qMax(0, departmentView->width() - kNodeLabelLeft - 18),
                               kLabelHeight);
  // The portrait covers 26 to 46 and the name starts at 54, which leaves a gap of 8.
  userImageView->setGeometry(kPortraitLeft + 10, (h - kPortraitSize) / 2, kPortraitSize, kPortraitSize);
  userNameLabel->setGeometry(kUserLabelLeft + 10, labelTop, qMax(0, userInfoView->width() - kUserLabelLeft - 18),
                             kLabelHeight);
}

// ---- the row text

QString organizationRowText(const orb::OrganizationData& row) {
  using orgcell_local::orgCellText;
  // The first accessor that yields a record decides. A node with an empty name gives empty text
  // and does not fall through to the next kind.
  if (auto group = row.publicGroup()) return orgCellText(group->name);
  if (auto domain = row.userDomain()) return orgCellText(domain->name);
  if (auto department = row.department()) return orgCellText(department->name);
  if (auto user = row.user()) {
    const QString name = orgCellText(user->name);
    return name.isEmpty() ? orgCellText(user->e164) : name;
  }
  if (auto room = row.chatroom()) return orgCellText(room->chatName);
  return QString();
}

// ---- the user's portrait

bool isSignedInDirectoryUser(const orb::OrganizationUserData& user) {
  const std::shared_ptr<const orb::ContactData> account = orb::OrbModel::getLoginUserContactData();
  // With no account loaded nobody matches, and the record's own picture and state are used.
  if (!account) return false;
  // Two absent or two empty values do not count as equal; otherwise a record without a number
  // would match an account without one. One matching identifier is enough.
  const auto same = [](const orb::OptText& a, const orb::OptText& b) { return a && b && !a->empty() && *a == *b; };
  return same(user.jid, account->jid) || same(user.e164, account->e164);
}

orb::OptBytes directoryUserPortrait64(const orb::OrganizationUserData& user) {
  if (user.portrait64 && !user.portrait64->empty()) return user.portrait64;
  if (!isSignedInDirectoryUser(user)) return user.portrait64;
  const std::shared_ptr<const orb::ContactData> account = orb::OrbModel::getLoginUserContactData();
  if (account->portrait64 && !account->portrait64->empty()) return account->portrait64;
  // The larger account picture is the last resort. With neither, the record's absent or empty
  // value goes back, so callers must test for both.
  return account->portrait128 && !account->portrait128->empty() ? account->portrait128 : user.portrait64;
}

uint64_t directoryUserShownState(const orb::OrganizationUserData& user) {
  // Signed in is present, whatever the directory's record says.
  return isSignedInDirectoryUser(user) ? 2 : user.state;
}

OrganizationUserPortrait organizationUserPortrait(const orb::OrganizationUserData& user, int side) {
  QPixmap own;
  const orb::OptBytes picture = directoryUserPortrait64(user);
  // Bytes that cannot be decoded leave the pixmap null, and the user then gets a default portrait.
  if (picture && !picture->empty()) own.loadFromData(picture->data(), static_cast<uint>(picture->size()));
  // The state is clamped before it is narrowed. Without that, 4294967298 would wrap to 2 and be
  // drawn as a different state; clamped, it becomes 2147483647.
  const bool grey = presenceDrawsGrey(static_cast<int32_t>(std::min<uint64_t>(directoryUserShownState(user), INT32_MAX)));
  // The user's own picture is returned at its stored size; side matters only for the choice of
  // default portrait below.
  if (!own.isNull()) {
    if (!grey) return {own, QString()};
    return {QPixmap::fromImage(NDImageUtil::getGrayImage(own.toImage())), QStringLiteral("grey")};
  }
  // The default portraits as the table names them: the rows' (side 20 and
  // under) and the details' (larger).
  const bool small = side <= 20;
  const QString name = grey ? (small ? QStringLiteral("默认头像20-离线") : QStringLiteral("默认头像64-离线"))
                            : (small ? QStringLiteral("默认头像20-在线") : QStringLiteral("默认头像64-在线"));
  return {chatImage(name), name};
}

// ---- the tree's model

OrganizationTableModel::OrganizationTableModel(OrganizationViewController* owner)
    : QAbstractListModel(owner), owner_(owner) {}

int OrganizationTableModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so an item has no children. Depth in the tree is shown by the cell's indent
  // alone.
  return parent.isValid() ? 0 : owner_->numberOfRowsInTableView();
}

QVariant OrganizationTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::AccessibleTextRole: {
      const auto row = owner_->rowRecord(index.row());
      if (!row) return {};
      return organizationRowText(*row);
    }
    case Qt::SizeHintRole:
      // The width is left at 0, as only the row height is the controller's to decide.
      return QSize(0, owner_->tableViewHeightOfRow(index.row()));
    default:
      return {};
  }
}

// A reset makes the attached views ask for the count and data again and invalidates earlier
// indexes, so no difference between the old and new rows has to be worked out.
void OrganizationTableModel::reload() {
  beginResetModel();
  endResetModel();
}

// ---- the tree's list

OrganizationTreeTableView::OrganizationTreeTableView(QWidget* parent) : QListView(parent) {}

// The inherited version would look for a row by the typed text and make it current.
void OrganizationTreeTableView::keyboardSearch(const QString&) {}

}  // namespace orbui
