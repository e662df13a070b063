// The contact picker's left pane: the directory tree with its select
// buttons, the directory search and the failure view.
#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QMovie>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatui.h"
#include "contacts/organizationviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "contacts/organizationtablecellview.h"
#include "contacts/selectorganizationtablecellview.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/netutil.h"

namespace orbui {

namespace selectcontactdir_local {

constexpr int kPaneMargin = 10;
constexpr int kSearchFieldTop = 8;
constexpr int kSearchFieldHeight = 28;
constexpr int kClearButtonSide = 20;
// 8 + 28 + 8 = 44: the table and the views that cover it start here.
constexpr int kTableTop = kSearchFieldTop + kSearchFieldHeight + 8;
// Rows built beyond those in view, on each side.
constexpr int kCellMargin = 24;

// An absent text reads as an empty one, so callers need a single isEmpty() test for both.
QString dirText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

// The name, or the number when the name is empty.
QString dirUserName(const orb::OrganizationUserData& user) {
  const QString name = dirText(user.name);
  return name.isEmpty() ? dirText(user.e164) : name;
}

// Absent, empty and undecodable bytes all give a null image, which dirSetPortrait takes as the
// sign to use a default portrait.
QImage dirPortraitImage(const orb::OptBytes& bytes) {
  QImage image;
  if (bytes && !bytes->empty()) image.loadFromData(bytes->data(), static_cast<int>(bytes->size()));
  return image;
}

// The default portraits of the tree (20) and of the search rows (64); name
// gets the image's name.
QPixmap dirDefaultPortrait(bool large, bool offline, QString* name) {
  if (large) {
    *name = offline ? QStringLiteral("默认头像64-离线") : QStringLiteral("默认头像64-在线");
  } else {
    *name = offline ? QStringLiteral("默认头像20-离线") : QStringLiteral("默认头像20-在线");
  }
  return chatImage(*name);
}

// The portrait of a user: grey when offline (state above 5), else as it is;
// without one the default image of the size.
void dirSetPortrait(SelectOrganizationPortraitView* view, const orb::OptBytes& portrait64, uint64_t state, bool large) {
  const QImage image = dirPortraitImage(portrait64);
  // The state is capped before it is narrowed to 32 bits: without the cap a value such as
  // 4294967296 would turn into 0 and draw as another state.
  const bool offline = presenceDrawsGrey(static_cast<int32_t>(std::min<uint64_t>(state, 1000)));
  if (image.isNull()) {
    QString name;
    const QPixmap pixmap = dirDefaultPortrait(large, offline, &name);
    // A default portrait passes its image name along; a picture of the user's own passes an empty
    // name. The last argument is true just for an own picture that was turned grey here.
    view->setPortrait(pixmap, name, false);
    return;
  }
  if (offline) {
    view->setPortrait(QPixmap::fromImage(NDImageUtil::getGrayImage(image)), QString(), true);
  } else {
    view->setPortrait(QPixmap::fromImage(image), QString(), false);
  }
}

// The user of a search item: the row's, or the entry's (built from its
// contact when it has no organization record).
orb::OrganizationUserDataPtr dirSearchUser(const orb::PickerSearchItem& item) {
  // The sources are tried in order: the tree row's user, the entry's organization record, then its
  // contact. The first two hand out the shared record itself, while the last builds a new object
  // on each call, so a change to that one does not reach the entry. The result can be null and
  // callers test for it.
  if (item.row) return item.row->user();
  if (!item.entry) return nullptr;
  if (item.entry->organizationUserData) return item.entry->organizationUserData;
  const auto& contact = item.entry->contactData;
  if (!contact) return nullptr;
  auto user = std::make_shared<orb::OrganizationUserData>();
  user->name = contact->name;
  user->e164 = contact->e164;
  user->niid = contact->niid;
  user->jid = contact->jid;
  user->portrait64 = contact->portrait64;
  user->userDomainNiid = contact->userDomainNiid;
  user->defaultField = contact->department;
  // A contact without a state counts as 6, which is above 5 and so draws grey. A negative state is
  // raised to 0 first, since the cast to unsigned would make it a huge number.
  user->state = static_cast<uint64_t>(std::max<int64_t>(0, contact->state.value_or(6)));
  user->isSelected = item.entry->selected;
  // The entry stores a ban and the user record a permission, hence the negation.
  user->isEnableSelected = !item.entry->isBanSelected;
  return user;
}

// The look of a department's or group's select button.
SelectButtonLook dirBranchLook(bool isSelected, uint64_t selectedUserCount, uint64_t userCount) {
  // The flag wins over the counts. Without it, 3 chosen of 10 gives the partly selected look and 0
  // of 10 the not selected one.
  if (isSelected) return SelectButtonLook::kSelected;
  if (selectedUserCount > 0 && selectedUserCount < userCount) return SelectButtonLook::kPartlySelected;
  return SelectButtonLook::kNotSelected;
}

int dirLeading(uint64_t depth, int less) {
  // Ten points per level, minus less, and never negative: depth 3 gives 30, depth 2 with less 10
  // gives 10, depth 0 with less 10 gives 0 and not -10. The cap on depth keeps the product at
  // 10000 at most, well within an int.
  const int64_t v = static_cast<int64_t>(std::min<uint64_t>(depth, 1000)) * 10 - less;
  return static_cast<int>(std::max<int64_t>(0, v));
}

// The pane's events: presses on the table's rows, the search field's keys
// and focus, the host's and the viewport's sizes.
class PaneEventFilter : public QObject {
 public:
  // The owner is borrowed: the page holds this filter in paneEventFilter_, and each event reads
  // the page's current widgets through the pointer.
  explicit PaneEventFilter(SelectContactViewController* owner) : owner_(owner) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    QListView* table = owner_->selectOrganizationTableView;
    const QEvent::Type type = event->type();
    // The null test matters because loadDirectoryPane installs the filter on the search field
    // before it makes the table, so an event can come in with no table to ask for its viewport.
    if (table != nullptr && watched == table->viewport()) {
      if (type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QModelIndex index = table->indexAt(mouse->position().toPoint());
        if (index.isValid()) owner_->organizationRowClicked(index.row());
        // The left press is consumed even below the last row, so the list view's own press
        // handling does not run; other buttons pass through to it.
        return true;
      }
      // Qt sends a double click as press, release, double click, release. The first press has
      // already acted on the row, so swallowing this one keeps a branch from being toggled a
      // second time.
      if (type == QEvent::MouseButtonDblClick) return true;
      // A taller viewport uncovers rows that may have no cell yet.
      if (type == QEvent::Resize) owner_->layoutVisibleOrganizationCells();
      return false;
    }
    if (watched == owner_->searchTextField) {
      if (type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends repeated releases; skipping them makes one long Return count as one
        // search.
        if (!key->isAutoRepeat()) owner_->searchFieldKeyUp(key->key());
      } else if (type == QEvent::FocusIn) {
        owner_->textFieldTextBeginEditChange();
      }
      // The events are just observed: the field still gets them, or typing and focus would stop
      // working.
      return false;
    }
    if (watched == owner_->organizationView && type == QEvent::Resize) owner_->layoutDirectoryPaneForHost();
    return false;
  }

 private:
  SelectContactViewController* owner_;
};

// The animated refreshing image "登录中" (a GIF among the named images).
QString dirRefreshingGifPath() { return QStringLiteral(":/chatimages/登录中.gif"); }

}  // namespace selectcontactdir_local

using selectcontactdir_local::dirText;

// ---- building the pane

void SelectContactViewController::loadDirectoryPane() {
  using namespace selectcontactdir_local;
  // A second call would make a second set of widgets over the first, so the flag lets the pane be
  // built once. Without a host view nothing is marked as loaded, and a later call can still build
  // it.
  if (directoryPaneLoaded_ || organizationView == nullptr) return;
  directoryPaneLoaded_ = true;
  paneEventFilter_ = std::make_unique<PaneEventFilter>(this);
  QObject* filter = paneEventFilter_.get();

  searchTextField = named(new NDCustomTextField(organizationView), "searchTextField");
  searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  searchTextField->setClearButtonEnabled(false);
  searchTextField->installEventFilter(filter);
  // textEdited is sent for the user's edits and not for setText(), so clearing the field from code
  // does not run textFieldTextDidChange.
  QObject::connect(searchTextField, &QLineEdit::textEdited, this, [this] { textFieldTextDidChange(); });

  clearSearchButton = named(new QPushButton(QStringLiteral("×"), organizationView), "clearSearchButton");
  clearSearchButton->setFlat(true);
  // Next after the field while it shows; a click leaves the keyboard in the field.
  clearSearchButton->setFocusPolicy(Qt::TabFocus);
  clearSearchButton->setAccessibleName(QStringLiteral("清除搜索"));
  clearSearchButton->hide();
  QObject::connect(clearSearchButton, &QPushButton::clicked, this, [this] { clearSearchButtonClicked(); });

  selectOrganizationTableView = named(new QListView(organizationView), "selectOrganizationTableView");
  selectOrganizationTableView->setFrameShape(QFrame::NoFrame);
  // The view measures one row and uses that size for the others. This holds because
  // organizationTableViewHeightOfRow gives the same height for each row of a mode.
  selectOrganizationTableView->setUniformItemSizes(true);
  // The view's own selection is off: the marked row is shown by the background colour of its cell,
  // which the page sets.
  selectOrganizationTableView->setSelectionMode(QAbstractItemView::NoSelection);
  selectOrganizationTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  selectOrganizationTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Scrolling by pixel makes the scroll bar's value a distance in pixels.
  // layoutVisibleOrganizationCells divides that value by the row height, so scrolling by item
  // would make it build cells for the wrong rows.
  selectOrganizationTableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Tab reaches it (typing into the search never selects a row): Return
  // opens or closes a branch and chooses a user, as a click on the row does;
  // the space bar presses the row's choose button.
  keyboardaccess::rowsByKeys(selectOrganizationTableView,
                             {[this](int row) { organizationRowClicked(row); },
                              {},
                              [this](int row, QKeyEvent* key) {
                                if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
                                // The plain space bar counts as handled even when the row has no
                                // usable button, as with a heading or a user who may not be
                                // chosen; it then does nothing.
                                if (QAbstractButton* button = organizationRowButton(row)) button->click();
                                return true;
                              }});
  selectOrganizationTableView->setMouseTracking(true);
  selectOrganizationTableView->viewport()->setMouseTracking(true);
  organizationTableModel_ = new SelectOrganizationTableModel(this);
  selectOrganizationTableView->setModel(organizationTableModel_);
  // In a scroll area the mouse events go to the viewport, so a filter on the list view itself
  // would not see the presses.
  selectOrganizationTableView->viewport()->installEventFilter(filter);
  // Cells exist just for rows in or near view, so each scroll step has to make the ones that come
  // close.
  QObject::connect(selectOrganizationTableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this] { layoutVisibleOrganizationCells(); });

  searchIdleLabel = named(makeTextLabel(QStringLiteral("无搜索结果"), organizationView), "searchIdleLabel");
  searchIdleLabel->setAlignment(Qt::AlignCenter);
  // The label lies over the table, and this lets clicks and the wheel through to what is beneath.
  searchIdleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  searchIdleLabel->hide();

  getOrganizationDataFailView = named(new QWidget(organizationView), "getOrganizationDataFailView");
  getOrganizationDataFailView->setAutoFillBackground(true);
  organizationRefreshingView = named(new QWidget(getOrganizationDataFailView), "organizationRefreshingView");
  refreshImageView = named(makeTextLabel(organizationRefreshingView), "refreshImageView");
  refreshImageView->setAlignment(Qt::AlignCenter);
  // No member holds this label or the failure label below. layoutDirectoryPaneForHost finds them
  // again by object name, so a name changed here must be changed there too, or the label loses its
  // place.
  auto* refreshingLabel =
      named(makeTextLabel(QStringLiteral("正在加载组织架构…"), organizationRefreshingView), "organizationRefreshingLabel");
  refreshingLabel->setAlignment(Qt::AlignCenter);
  loadLocalDataFailView = named(new QWidget(getOrganizationDataFailView), "loadLocalDataFailView");
  auto* failLabel =
      named(makeTextLabel(QStringLiteral("组织架构加载失败"), loadLocalDataFailView), "loadLocalDataFailLabel");
  failLabel->setAlignment(Qt::AlignCenter);
  refreshOrganizationButton =
      named(new QPushButton(QStringLiteral("刷新"), loadLocalDataFailView), "refreshOrganizationButton");
  QObject::connect(refreshOrganizationButton, &QPushButton::clicked, this,
                   [this] { refreshOrganizationButtonClicked(); });
  getOrganizationDataFailView->hide();

  // The filter goes on the host last because a resize of the host runs the layout, which uses all
  // the widgets above without null tests. The direct call that follows is needed since the filter
  // reports later resizes, not the size the host already has.
  organizationView->installEventFilter(filter);
  layoutDirectoryPaneForHost();
}

void SelectContactViewController::layoutDirectoryPaneForHost() {
  using namespace selectcontactdir_local;
  if (organizationView == nullptr) return;
  const int w = organizationView->width();
  const int h = organizationView->height();
  searchTextField->setGeometry(kPaneMargin, kSearchFieldTop, std::max(0, w - 2 * kPaneMargin), kSearchFieldHeight);
  // Keeps 24 points free on the right so that long text does not run under the clear button.
  searchTextField->setTextMargins(0, 0, kClearButtonSide + 4, 0);
  // In a pane 300 wide the field spans 10 to 290 and the button 266 to 286, 4 points inside the
  // field's edge. Its top is 8 + (28 - 20) / 2 = 12, centred on the field.
  clearSearchButton->setGeometry(w - kPaneMargin - kClearButtonSide - 4,
                                 kSearchFieldTop + (kSearchFieldHeight - kClearButtonSide) / 2, kClearButtonSide,
                                 kClearButtonSide);
  clearSearchButton->raise();
  const QRect tableRect(0, kTableTop, w, std::max(0, h - kTableTop));
  selectOrganizationTableView->setGeometry(tableRect);
  searchIdleLabel->setGeometry(tableRect.x(), tableRect.y() + 20, tableRect.width(), 30);
  searchIdleLabel->raise();
  getOrganizationDataFailView->setGeometry(tableRect);
  // The two inner views are children of the covering view, so their rectangle starts at 0,0 and
  // not at the table's top.
  const QRect inner(0, 0, tableRect.width(), tableRect.height());
  organizationRefreshingView->setGeometry(inner);
  loadLocalDataFailView->setGeometry(inner);
  // The contents are placed around the middle. With a height of 400 it is 200: the animation takes
  // 140 to 180 and its text 184 to 208, the failure text 160 to 184 and the button 200 to 228. The
  // max() calls keep the image and texts from starting above a very low pane.
  const int middle = inner.height() / 2;
  refreshImageView->setGeometry(0, std::max(0, middle - 60), inner.width(), 40);
  if (auto* label = organizationRefreshingView->findChild<QLabel*>(QStringLiteral("organizationRefreshingLabel"))) {
    label->setGeometry(0, std::max(0, middle - 16), inner.width(), 24);
  }
  if (auto* label = loadLocalDataFailView->findChild<QLabel*>(QStringLiteral("loadLocalDataFailLabel"))) {
    label->setGeometry(0, std::max(0, middle - 40), inner.width(), 24);
  }
  refreshOrganizationButton->setGeometry((inner.width() - 80) / 2, middle, 80, 28);
}

void SelectContactViewController::directoryPaneDidLoad() {
  // Both row marks are set to none on each call, while the observers below are added just once; a
  // second set would run the refresh handlers twice for each notification.
  selectedOrganitionTableCellRow = kNoPickerRowMark;
  selectedSearchTableCellRow = kNoPickerRowMark;
  setRefreshingImage();
  if (directoryPaneObserving_) return;
  directoryPaneObserving_ = true;
  // Removed with the page (the base removes every observer under it).
  QPointer<SelectContactViewController> self(this);
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      this, orb::OrganizationModel::kGetAllOrganizationUserFinish, [self](const mtc::platform::Notification&) {
        // The handlers touch widgets, which Qt allows on the main thread alone, so the work is
        // queued there. The page may be destroyed before the block runs, hence the second look at
        // the weak pointer.
        mtc::platform::MainQueue::async([self] {
          if (self) self->organizationRefreshEnd();
        });
      });
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      this, orb::OrganizationModel::kGetAllOrganizationUserFail, [self](const mtc::platform::Notification&) {
        mtc::platform::MainQueue::async([self] {
          if (self) self->organizationRefreshFailed();
        });
      });
}

// ---- the table

int SelectContactViewController::numberOfRowsInOrganizationTableView() const {
  // Counts by tableShowsSearch_ and not by isSearch. isSearch changes as soon as the user starts
  // or leaves a search, while the table keeps its rows until the next reload; counting by the
  // wrong one would let a row index run past the rows really shown.
  return static_cast<int>(tableShowsSearch_ ? paneSearchRows_.size() : paneRows_.size());
}

int SelectContactViewController::organizationTableViewHeightOfRow(int) const {
  // The row is ignored: a mode has one height for all its rows, which both the uniform item sizes
  // and the arithmetic in layoutVisibleOrganizationCells depend on.
  return tableShowsSearch_ ? kSearchRowHeight : kOrganizationRowHeight;
}

QString SelectContactViewController::organizationRowAccessibleText(int row) const {
  using namespace selectcontactdir_local;
  // A negative row, a row past the end and an empty record all give an empty string, so callers
  // need no range check of their own.
  if (row < 0) return QString();
  if (tableShowsSearch_) {
    if (static_cast<size_t>(row) >= paneSearchRows_.size()) return QString();
    const auto user = dirSearchUser(paneSearchRows_[static_cast<size_t>(row)]);
    return user ? dirUserName(*user) : QString();
  }
  if (static_cast<size_t>(row) >= paneRows_.size() || !paneRows_[static_cast<size_t>(row)]) return QString();
  const orb::OrganizationData& data = *paneRows_[static_cast<size_t>(row)];
  if (const auto user = data.user()) return dirUserName(*user);
  if (const auto group = data.publicGroup()) return dirText(group->name);
  if (const auto domain = data.userDomain()) return dirText(domain->name);
  if (const auto department = data.department()) return dirText(department->name);
  return QString();
}

void SelectContactViewController::reloadOrganizationTableFromSnapshot() {
  if (organizationTableModel_ == nullptr) return;
  // Rows, mode and the no-result label are all taken from this one snapshot, so they cannot
  // disagree if the model moves on meanwhile.
  const orb::SelectContactSnapshot snap = model_->snapshot();
  tableShowsSearch_ = isSearch;
  // The tree keeps its rows while the search shows.
  if (!tableShowsSearch_) paneRows_ = snap.currentDataArray;
  paneSearchRows_ = snap.searchedContactsArray;
  if (searchIdleLabel != nullptr) searchIdleLabel->setVisible(isSearch && snap.searchedContactsArray.empty());
  // The mode and rows must be stored before this call, because the table asks the page for its row
  // count, and the cells made next are filled from the same vectors.
  organizationTableModel_->reload();
  layoutVisibleOrganizationCells();
}

void SelectContactViewController::layoutVisibleOrganizationCells() {
  using namespace selectcontactdir_local;
  if (selectOrganizationTableView == nullptr || organizationTableModel_ == nullptr) return;
  const int count = numberOfRowsInOrganizationTableView();
  // Without rows there is no cell to make; the range below would end at -1.
  if (count == 0) return;
  const int height = organizationTableViewHeightOfRow(0);
  const int top = selectOrganizationTableView->verticalScrollBar()->value();
  // The range is the rows in view plus 24 on each side. If rows were 32 high, a scroll of 1600 in
  // a viewport 480 high would show rows 50 to 65 and build 26 to 89, cut to the rows that exist.
  const int first = std::max(0, top / height - kCellMargin);
  const int last =
      std::min(count - 1, (top + selectOrganizationTableView->viewport()->height()) / height + kCellMargin);
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = organizationTableModel_->index(row);
    // A row that has its cell keeps it, so scrolling back and forth fills nothing twice. New data
    // therefore needs a reload, not just another call of this method.
    if (selectOrganizationTableView->indexWidget(index) != nullptr) continue;
    if (tableShowsSearch_) {
      auto* cell = new SearchOrganizationTableCellView();
      fillSearchCell(cell, row);
      // The view takes ownership of the cell, which is why it is made without a parent and not
      // deleted here.
      selectOrganizationTableView->setIndexWidget(index, cell);
    } else {
      auto* cell = new SelectOrganizationTableCellView();
      fillOrganizationCell(cell, row);
      selectOrganizationTableView->setIndexWidget(index, cell);
    }
  }
}

void SelectContactViewController::fillOrganizationCell(SelectOrganizationTableCellView* cell, int row) {
  using namespace selectcontactdir_local;
  // The reset comes first, so a bad row leaves a blank cell; otherwise at most one of the three
  // inner views is shown below, chosen by the record's type and by the data it really holds.
  cell->resetCell();
  if (row < 0 || static_cast<size_t>(row) >= paneRows_.size() || !paneRows_[static_cast<size_t>(row)]) return;
  const orb::OrganizationData& data = *paneRows_[static_cast<size_t>(row)];
  QPointer<SelectContactViewController> self(this);
  // The button's action holds the page weakly, so a press that comes after the page is gone does
  // nothing.
  const SelectButtonAction action = [self](QAbstractButton* button) {
    if (self) self->selectOrganizationButtonClicked(button);
  };
  const auto group = data.publicGroup();
  const auto domain = data.userDomain();
  const auto department = data.department();
  const auto user = data.user();
  // A public group with a parent is treated as a branch with a select button, like a department.
  // One without a parent is drawn as a heading, like a domain, and has no button.
  const bool subGroup = data.type == orb::kOrganizationPublicGroup && group && !dirText(group->parentNiid).isEmpty();
  if ((data.type == orb::kOrganizationUserDomain && domain) ||
      (data.type == orb::kOrganizationPublicGroup && group && !subGroup)) {
    cell->userDomainView->show();
    cell->userDomainLabel->setText(QStringLiteral("%1").arg(domain ? dirText(domain->name) : dirText(group->name)));
    cell->userDomainViewLeadingConstraint = dirLeading(domain ? domain->leadingNumber : group->leadingNumber, 0);
  } else if ((subGroup && group) || (data.type == orb::kOrganizationDepartment && department)) {
    cell->departmentView->show();
    // The tag carries the row number that selectOrganizationButtonClicked later hands to the model
    // as an index, so it holds just as long as the rows keep their places; a reload fills new
    // tags.
    cell->departmentSelectButton->setTag(row);
    cell->selectButtonSetAction(cell->departmentSelectButton, action);
    const bool open = group ? group->isOpen : department->isOpen;
    cell->departmentLabel->setText(QStringLiteral("%1").arg(group ? dirText(group->name) : dirText(department->name)));
    cell->setDepartmentOpen(open);
    // Subgroups sit one level further left than departments of the same depth: at depth 2 a group
    // starts at 10 and a department at 20.
    cell->departmentViewLeadingConstraint =
        group ? dirLeading(group->leadingNumber, 10) : dirLeading(department->leadingNumber, 0);
    cell->departmentSelectButton->setLook(
        group ? dirBranchLook(group->isSelected, group->selectedUserCount, group->userCount)
              : dirBranchLook(department->isSelected, department->selectedUserCount, department->userCount));
  } else if ((data.type == orb::kOrganizationPublicGroupUser || data.type == orb::kOrganizationDepartmentUser) &&
             user) {
    cell->userInfoView->show();
    cell->userSelectButton->setTag(row);
    cell->selectButtonSetAction(cell->userSelectButton, action);
    cell->userNameLabel->setText(QStringLiteral("%1").arg(dirUserName(*user)));
    dirSetPortrait(cell->userImageView, directoryUserPortrait64(*user), directoryUserShownState(*user), false);
    cell->userInfoViewLeadingConstraint = dirLeading(user->leadingNumber, 0);
    // A user who may not be chosen gets the banned look whatever isSelected says, and the box is
    // unchecked so that no earlier state stays in it.
    if (user->isEnableSelected) {
      cell->userSelectButton->setLook(user->isSelected ? SelectButtonLook::kSelected : SelectButtonLook::kNotSelected);
    } else {
      cell->userSelectButton->setLook(SelectButtonLook::kBanned);
      cell->userSelectButton->setChecked(false);
    }
  }
  // Comes after the branches because the indents they set are plain values until the cell is laid
  // out.
  cell->layoutCell();
  // The mark is kept by the page as a row number. A cell made later, by scrolling or a reload, has
  // to be given its colour again here.
  if (row == selectedOrganitionTableCellRow) cell->setBackgroundColor(chatcolors::selectedRow());
}

void SelectContactViewController::fillSearchCell(SearchOrganizationTableCellView* cell, int row) {
  using namespace selectcontactdir_local;
  // A bad row or an item without a user leaves the cell as it was constructed, with no action on
  // its button.
  if (row < 0 || static_cast<size_t>(row) >= paneSearchRows_.size()) return;
  const auto user = dirSearchUser(paneSearchRows_[static_cast<size_t>(row)]);
  if (!user) return;
  if (user->isEnableSelected) {
    cell->userSelectButton->setLook(user->isSelected ? SelectButtonLook::kSelected : SelectButtonLook::kNotSelected);
  } else {
    cell->userSelectButton->setLook(SelectButtonLook::kBanned);
  }
  cell->userSelectButton->setTag(row);
  QPointer<SelectContactViewController> self(this);
  cell->setUserSelectedButtonAction([self](QAbstractButton* button) {
    if (self) self->selectOrganizationButtonClicked(button);
  });
  dirSetPortrait(cell->userImageView, directoryUserPortrait64(*user), directoryUserShownState(*user), true);
  cell->userNameLabel->setText(dirUserName(*user));
  QString department;
  const std::string domainNiid = user->userDomainNiid.value_or(std::string());
  // The model's department name is preferred. If it is missing or empty, the user's defaultField
  // is used, which dirSearchUser fills with the contact's department; if that is empty too, the
  // label stays blank.
  if (const auto name = model_->getDepartmentNameWithUserDomainNiid(domainNiid, user->departmentId);
      name && !name->empty()) {
    department = QString::fromStdString(*name);
  } else if (!dirText(user->defaultField).isEmpty()) {
    department = dirText(user->defaultField);
  }
  cell->departmentNameLabel->setText(department);
  if (row == selectedSearchTableCellRow) cell->setBackgroundColor(chatcolors::hoveredRow());
}

SelectOrganizationTableCellView* SelectContactViewController::organizationCellAtRow(int row) const {
  // In search mode the table holds the other kind of cell, so there is no tree cell to give. Null
  // also comes back for a valid row too far from view to have a cell, so callers must test the
  // result.
  if (selectOrganizationTableView == nullptr || organizationTableModel_ == nullptr || tableShowsSearch_) return nullptr;
  if (row < 0 || row >= numberOfRowsInOrganizationTableView()) return nullptr;
  return qobject_cast<SelectOrganizationTableCellView*>(
      selectOrganizationTableView->indexWidget(organizationTableModel_->index(row)));
}

SearchOrganizationTableCellView* SelectContactViewController::searchCellAtRow(int row) const {
  if (selectOrganizationTableView == nullptr || organizationTableModel_ == nullptr || !tableShowsSearch_)
    return nullptr;
  if (row < 0 || row >= numberOfRowsInOrganizationTableView()) return nullptr;
  return qobject_cast<SearchOrganizationTableCellView*>(
      selectOrganizationTableView->indexWidget(organizationTableModel_->index(row)));
}

int64_t SelectContactViewController::organizationTableRowAtPoint(const QPoint& viewPoint) const {
  // isVisibleTo asks whether the table is shown within the page, so the answer does not depend on
  // the page itself being on screen. Hidden table, point outside the viewport and blank space
  // below the rows all give -1.
  if (selectOrganizationTableView == nullptr || !selectOrganizationTableView->isVisibleTo(this)) return -1;
  QWidget* viewport = selectOrganizationTableView->viewport();
  const QPoint local = viewport->mapFrom(this, viewPoint);
  if (!viewport->rect().contains(local)) return -1;
  const QModelIndex index = selectOrganizationTableView->indexAt(local);
  return index.isValid() ? index.row() : -1;
}

void SelectContactViewController::setOrganizationRowBackground(int64_t row, const QColor& color) {
  if (row < 0 || row >= numberOfRowsInOrganizationTableView()) return;
  // The cast to SelectOrganizationRowView lets one method colour both tree and search cells. A row
  // without a cell is passed over; a marked tree row gets its colour in fillOrganizationCell once
  // its cell is made.
  if (auto* cell = qobject_cast<SelectOrganizationRowView*>(
          selectOrganizationTableView->indexWidget(organizationTableModel_->index(static_cast<int>(row))))) {
    cell->setBackgroundColor(color);
  }
}

void SelectContactViewController::setSearchRowMarked(int64_t row, bool marked) {
  // Search marks mean nothing on tree rows, so the call is ignored while the tree shows, even if
  // the number would fit.
  if (!tableShowsSearch_ || row < 0 || static_cast<size_t>(row) >= paneSearchRows_.size()) return;
  setOrganizationRowBackground(row, marked ? chatcolors::hoveredRow() : QColor(Qt::white));
}

QAbstractButton* SelectContactViewController::organizationRowButton(int row) const {
  QAbstractButton* button = nullptr;
  if (tableShowsSearch_) {
    if (SearchOrganizationTableCellView* cell = searchCellAtRow(row)) button = cell->userSelectButton;
  } else if (SelectOrganizationTableCellView* cell = organizationCellAtRow(row)) {
    // isHidden() tells whether the inner view was itself hidden, so the choice also works while
    // the page is off screen, where isVisible() would be false for both. A heading shows neither
    // view and gives null.
    if (!cell->departmentView->isHidden()) button = cell->departmentSelectButton;
    if (!cell->userInfoView->isHidden()) button = cell->userSelectButton;
  }
  // A disabled button counts as none, so neither a row click nor the space bar can press it.
  return button != nullptr && button->isEnabled() ? button : nullptr;
}

void SelectContactViewController::organizationRowClicked(int row) {
  // A person's row chooses (or lets go of) the person, as a list of check
  // boxes does: the row is marked and its box pressed. A branch opens or
  // closes; a search row toggles its user.
  QAbstractButton* button = tableShowsSearch_ ? nullptr : organizationRowButton(row);
  // The object name tells a person's box from a branch's button. In search mode the button is left
  // null above, because organizationTableViewShouldSelectRow toggles the box there itself and a
  // click here would undo it.
  const bool person = button != nullptr && button->objectName() == QStringLiteral("userSelectButton");
  organizationTableViewShouldSelectRow(row);
  // click() flips the box and sends its signal, as the mouse would. The pointer from before the
  // call above still holds: for a person that call just moves the mark and does not reach the
  // model.
  if (person) button->click();
}

bool SelectContactViewController::organizationTableViewShouldSelectRow(int row) {
  if (row < 0 || row >= numberOfRowsInOrganizationTableView()) return true;
  if (tableShowsSearch_) {
    // As a click on the row's button (a banned user: nothing).
    SearchOrganizationTableCellView* cell = searchCellAtRow(row);
    // The search row may have no cell, or a disabled box for a user who may not be chosen; both
    // leave the selection as it is.
    if (cell == nullptr || !cell->userSelectButton->isEnabled()) return true;
    // setChecked() does not send clicked, so the handler is called by hand. The box must flip
    // first, since the handler reads its new state to decide between adding and removing.
    cell->userSelectButton->setChecked(!cell->userSelectButton->isChecked());
    selectOrganizationButtonClicked(cell->userSelectButton);
    return true;
  }
  // The old row turns white before the new one is coloured, so clicking the marked row again
  // leaves it marked.
  if (selectedOrganitionTableCellRow != kNoPickerRowMark)
    setOrganizationRowBackground(selectedOrganitionTableCellRow, Qt::white);
  setOrganizationRowBackground(row, chatcolors::selectedRow());
  selectedOrganitionTableCellRow = row;
  const orb::OrganizationDataPtr data = paneRows_[static_cast<size_t>(row)];
  if (!data) return true;
  // Points at the open flag inside the record's own group, domain or department. The address is
  // used after the local handles in the ifs are gone, so it relies on data, held to the end of the
  // method, to keep that object.
  bool* isOpen = nullptr;
  if (const auto group = data->publicGroup()) isOpen = &group->isOpen;
  if (const auto domain = data->userDomain()) isOpen = &domain->isOpen;
  if (const auto department = data->department()) isOpen = &department->isOpen;
  const bool branch = data->type == orb::kOrganizationPublicGroup || data->type == orb::kOrganizationUserDomain ||
                      data->type == orb::kOrganizationDepartment;
  if (!branch || isOpen == nullptr) return true;
  // The old value is kept because the flag is flipped before the log line and the model call, and
  // both depend on what it was.
  const bool wasOpen = *isOpen;
  *isOpen = !wasOpen;
  // The mark turns at once; the children come with the model's answer.
  if (SelectOrganizationTableCellView* cell = organizationCellAtRow(row); cell && !cell->departmentView->isHidden()) {
    // Just rows drawn in the department view have their mark turned here; a heading's cell is left
    // alone.
    cell->setDepartmentOpen(*isOpen);
  }
  chatLog(QStringLiteral("%1 selectOrganizationData:%2 open:%3").arg(className()).arg(row).arg(wasOpen ? 0 : 1));
  // An open branch is closed by the deselect call and a closed one opened by the select call.
  // These concern opening alone; choosing people goes through selectOrganizationButtonClicked.
  if (wasOpen) {
    model_->deselectOrganizationData(data, row);
  } else {
    model_->selectOrganizationData(data, row);
  }
  return true;
}

void SelectContactViewController::selectOrganizationButtonClicked(QAbstractButton* button) {
  // Reached from the buttons' actions and from organizationTableViewShouldSelectRow. In both cases
  // the button has already changed, so isChecked() is the state the user wants, not the one
  // before.
  auto* select = qobject_cast<SelectOrganizationButton*>(button);
  if (select == nullptr) return;
  const int64_t tag = select->tag();
  // A tag that no longer fits the rows shown is dropped rather than sent to the model as an index.
  if (tag < 0 || tag >= numberOfRowsInOrganizationTableView()) return;
  const bool searching = tableShowsSearch_;
  if (select->isChecked()) {
    const orb::SelectContactSnapshot snap = model_->snapshot();
    // The limit is checked against a fresh snapshot. With a maximum of 5, a press with 4 chosen
    // goes on to the model; with 5 chosen it ends in the message below.
    if (snap.selectedContactArray.size() < snap.maxSelectContactCount) {
      chatLog(QStringLiteral("%1 addSelectedOrganizationDataByIndex:%2").arg(className()).arg(tag));
      // The second argument tells the model which list the index counts in, the search results or
      // the tree; the same number means another record in each.
      model_->addSelectedOrganizationDataByIndex(tag, searching);
      return;
    }
    showMessageViewWithString(limitReachedMessage(snap.selectContactType));
    // The press had already checked the box, so it is put back by hand; the model was not asked,
    // and no answer from it would correct the look.
    select->setLook(SelectButtonLook::kNotSelected);
    return;
  }
  chatLog(QStringLiteral("%1 deleteSelectedOrganizationDataByIndex:%2").arg(className()).arg(tag));
  // Letting go needs no look at the limit, since it can only lower the count.
  model_->deleteSelectedOrganizationDataByIndex(tag, searching);
}

void SelectContactViewController::updateOrganizationTableView() {
  // The reload shows searchIdleLabel (search on, no results) from the same
  // snapshot as the rows.
  model_->updateOrganizationArraySelectedState(isSearch);
  // This first reload makes a change of isSearch visible at once, with the states the snapshot has
  // now. The reload queued below then brings the recomputed ones.
  reloadOrganizationTableFromSnapshot();
  // Once the model has recomputed the states on its queue, the rows again.
  QPointer<SelectContactViewController> self(this);
  model_->perform([self](orb::UserInformationModel&) {
    mtc::platform::MainQueue::async([self] {
      if (self) self->reloadOrganizationTableFromSnapshot();
    });
  });
}

// ---- the search field

void SelectContactViewController::textFieldTextBeginEditChange() {
  // Coming back into the field forgets the marked result and takes over the field's text, so
  // searchString matches it even if the text was set from code.
  selectedSearchTableCellRow = kNoPickerRowMark;
  if (searchTextField != nullptr) searchString = searchTextField->text();
}

void SelectContactViewController::textFieldTextDidChange() {
  if (searchTextField == nullptr) return;
  // Emoji are removed and the length limited before anything else looks at the text, so the empty
  // test and searchString below see the cleaned value. A field into which just an emoji was typed
  // thus counts as empty.
  NDCustomTextField::verifyTextWithMaxLength(searchTextField, kSearchMaxLength, [](const QString& text) {
    return NDCustomTextField::containsEmoji(text) ? NDCustomTextField::filterEmoji(text) : text;
  });
  if (!searchTextField->text().isEmpty()) {
    clearSearchButton->show();
  } else {
    // Deleting the last character ends the search and brings the tree back. Other edits leave the
    // rows alone, because a search starts on Return or Enter and not while typing.
    isSearch = false;
    clearSearchButton->hide();
    updateOrganizationTableView();
  }
  searchString = searchTextField->text();
}

void SelectContactViewController::searchFieldKeyUp(int qtKey) {
  if (qtKey != Qt::Key_Return && qtKey != Qt::Key_Enter) return;
  if (searchTextField == nullptr || searchTextField->text().isEmpty()) return;
  // Set before the model is asked, so that a reload following its answer already takes the search
  // rows. The table itself changes over at that reload, through tableShowsSearch_.
  isSearch = true;
  chatLog(QStringLiteral("%1 searchOrganizationUserByString:%2").arg(className(), searchString));
  // Sends searchString, the cleaned text stored by the last edit or focus change, rather than
  // reading the field again.
  model_->searchOrganizationUserByString(searchString.toStdString());
}

void SelectContactViewController::clearSearchButtonClicked() {
  // Pressed by the keyboard, the button goes: the keyboard goes back to the field.
  if (clearSearchButton != nullptr && clearSearchButton->hasFocus() && searchTextField != nullptr) {
    // Must come before the button is hidden, because Qt moves the focus away from a widget that is
    // hidden while it has it.
    searchTextField->setFocus(Qt::OtherFocusReason);
  }
  // setText() does not send textEdited, so the steps that textFieldTextDidChange would take for an
  // empty field are done by hand below.
  if (searchTextField != nullptr) searchTextField->setText(QString());
  searchString = QString();
  isSearch = false;
  if (clearSearchButton != nullptr) clearSearchButton->hide();
  // The model drops its results here. The table is not reloaded in this method, so its rows change
  // at the next reload, which finds isSearch false and takes the tree again.
  model_->clearSearchContacts();
}

// ---- the failure view

void SelectContactViewController::organizationGetFailViewIsShow(bool show, bool refreshing) {
  // The two flags give three states: show false brings the table back whatever refreshing says;
  // show with refreshing gives the animation; show without it gives the failure text and button.
  // The table is hidden in the last two.
  if (getOrganizationDataFailView == nullptr) return;
  if (show) {
    getOrganizationDataFailView->show();
    getOrganizationDataFailView->raise();
    organizationRefreshingView->setVisible(refreshing);
    loadLocalDataFailView->setVisible(!refreshing);
    selectOrganizationTableView->hide();
    // The movie is null when its image was not found, and the view then works without animation.
    // It runs just while the refreshing view is shown.
    if (refreshingMovie_ != nullptr) {
      if (refreshing) {
        refreshingMovie_->start();
      } else {
        refreshingMovie_->stop();
      }
    }
  } else {
    getOrganizationDataFailView->hide();
    selectOrganizationTableView->show();
    if (refreshingMovie_ != nullptr) refreshingMovie_->stop();
  }
}

void SelectContactViewController::setRefreshingImage() {
  // An existing movie is kept, so directoryPaneDidLoad can call this again without stacking a
  // second one on the label.
  if (refreshImageView == nullptr || refreshingMovie_ != nullptr) return;
  hasChatImage(QString());  // registers the images' resource
  const QString gif = selectcontactdir_local::dirRefreshingGifPath();
  if (!QFile::exists(gif)) {
    chatLog(QStringLiteral("%1 setRefreshingImage: no animated image at %2").arg(className(), gif));
    return;
  }
  // The label is the movie's parent and deletes it along with itself. It is not started here;
  // organizationGetFailViewIsShow does that.
  refreshingMovie_ = new QMovie(gif, QByteArray("gif"), refreshImageView);
  refreshingMovie_->setObjectName(QStringLiteral("refreshingMovie"));
  refreshImageView->setMovie(refreshingMovie_);
}

void SelectContactViewController::refreshOrganizationButtonClicked() {
  chatLog(QStringLiteral("%1 refreshOrganizationButtonClicked").arg(className()));
  // Read before the refresh is requested, but the request is made either way; the value just
  // decides whether this pane goes into its waiting state.
  const bool networkUp = orb::NetworkStatesUtil::isEnableNetwork();
  OrbViewController::shareInstance<OrganizationViewController>()->refreshOrganizationData();
  // Without the network nothing is downloaded (the contacts tab says so):
  // the refresh button stays.
  if (!networkUp) return;
  // The state the page restores its pane from says so too.
  isShowGetDataFailView = true;
  isRefreshing = true;
  // Besides showing the animation, this makes organizationRefreshingView visible, which is how
  // organizationRefreshEnd and organizationRefreshFailed know that this picker is waiting.
  organizationGetFailViewIsShow(true, true);
}

void SelectContactViewController::organizationRefreshEnd() {
  // The finish notification also comes for downloads this picker did not ask for. Unless the
  // refreshing view is showing, the pane keeps its rows and does not fetch again.
  if (getOrganizationDataFailView == nullptr || getOrganizationDataFailView->isHidden() ||
      organizationRefreshingView->isHidden()) {
    return;
  }
  chatLog(QStringLiteral("%1 organizationRefreshEnd").arg(className()));
  // Just asks the model for the directory again; the refreshing view is not hidden by this method.
  model_->getOrganizationData();
}

void SelectContactViewController::organizationRefreshFailed() {
  // Only a picker waiting for the download has anything to change: the
  // load-failed view and its refresh button come back.
  if (getOrganizationDataFailView == nullptr || getOrganizationDataFailView->isHidden() ||
      organizationRefreshingView->isHidden()) {
    return;
  }
  chatLog(QStringLiteral("%1 organizationRefreshFailed").arg(className()));
  // The two flags are set along with the view, so a page that restores its pane from them shows
  // the failure and not an endless refresh.
  isShowGetDataFailView = true;
  isRefreshing = false;
  organizationGetFailViewIsShow(true, false);
}

}  // namespace orbui
