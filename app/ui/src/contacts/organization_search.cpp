// The contacts column's search: the field (paste rule, emoji refused, 50
// characters), the search on the release of Return or keypad Enter, the
// result list over the tree (users, a separator, rooms), its selection and
// double click, the clear button and the logout.
#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatrecordtablecellview.h"
#include "chat/chatui.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationtablecellview.h"
#include "contacts/organizationviewcontroller.h"
#include "contacts/orgsearchtablecellview.h"
#include "master/masterstandins.h"
#include "mtc/platform/dispatch.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/modeldata.h"
#include "orb/store/records.h"

namespace orbui {

namespace orgsearch_local {

// The field code compares this with QString::size(), so the cap counts UTF-16 code units: a
// character outside the basic plane uses two of the 50.
constexpr int kOrgSearchMaxLength = 50;
constexpr int kOrgSearchRowHeight = 32;
constexpr int kOrgSearchSeparatorHeight = 17;

// A plain QWidget paints its palette's Window colour only with autoFillBackground on. The palette
// is changed in a copy and set back, since palette() gives a const reference.
void fillOrgSearchBackground(QWidget* view) {
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, chatcolors::listBackground());
  view->setPalette(palette);
}

ContactInfoViewController* orgSearchDetails() { return OrbViewController::shareInstance<ContactInfoViewController>(); }

}  // namespace orgsearch_local

// ---- the section's helper object: the result list's source and the
// field's and the list's events

class OrganizationViewController::SearchSection : public QObject, public RecordTableSource {
 public:
  // The section points back to its controller with a plain pointer, while the controller holds the
  // section in searchSection_. No QObject parent is passed, so its lifetime follows that shared
  // pointer.
  explicit SearchSection(OrganizationViewController* owner) : owner_(owner) {}

  // The count goes through the controller but ends in this object's own shownRows, so the table,
  // the selection and the double click agree on the number of rows.
  int numberOfRowsInTableView(RecordTableView*) override { return static_cast<int>(owner_->searchResultCount()); }
  QWidget* tableViewViewForRow(RecordTableView*, int row) override;
  int tableViewHeightOfRow(RecordTableView*, int row) override {
    // A row outside the list gives a null entry and takes the ordinary height of 32; a marker row
    // takes 17.
    const auto entry = owner_->searchResultAtRow(row);
    return entry && entry->type == orb::kOrganizationMarker ? orgsearch_local::kOrgSearchSeparatorHeight
                                                            : orgsearch_local::kOrgSearchRowHeight;
  }
  // The question also does the work: searchTableShouldSelectRow fills the details pane and moves
  // the highlight before it answers, so asking twice selects twice.
  bool tableViewShouldSelectRow(RecordTableView*, int row) override { return owner_->searchTableShouldSelectRow(row); }
  QString tableViewAccessibleTextOfRow(RecordTableView*, int row) override;

  // The model's answer, on the main queue.
  void resultArrived(bool selectedUserChanged);
  // Back to the tree (the field emptied, the clear button, the logout).
  void leaveSearchMode();
  void setFieldText(const QString& text, int cursor);

  // Set by the first installSearchSection. Later calls, such as those from the clear button and
  // the logout, then return early instead of connecting the signals a second time.
  bool wired = false;
  // The result rows as the last answer gave them (copies of the model's
  // first section) and the portraits made from them: a row's paint reads
  // these instead of copying the row out of the model and decoding its
  // picture again.
  orb::OrganizationRows shownRows;
  // The key is the row number, not the user, so the map has to be emptied whenever shownRows is
  // replaced; otherwise row 3 of a new result would show the portrait of the old row 3.
  std::map<int, OrganizationUserPortrait> shownPortraits;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OrganizationViewController* owner_;
  SearchContactsTableCellView* cell_ = nullptr;  // the one drawn cell
};

// The same cell object is returned for whatever row is asked, so its content holds only until the
// next call. Every path refills it, even the ones without a record, or the previous row's name and
// portrait would stay.
QWidget* OrganizationViewController::SearchSection::tableViewViewForRow(RecordTableView*, int row) {
  using namespace orgsearch_local;
  // Made at the first request with the controller as its parent, so Qt deletes it together with
  // the controller.
  if (cell_ == nullptr) cell_ = new SearchContactsTableCellView(owner_);
  cell_->hide();
  const auto entry = owner_->searchResultAtRow(row);
  if (!entry) {
    cell_->showEntry(QString(), QPixmap(), QString());
    return cell_;
  }
  switch (entry->type) {
    case orb::kOrganizationPublicGroupUser:
    case orb::kOrganizationDepartmentUser: {
      const orb::OrganizationUserDataPtr user = entry->user();
      if (!user) {
        cell_->showEntry(QString(), QPixmap(), QString());
        break;
      }
      // The portrait is made the first time a row is asked for and found in the map afterwards.
      // The side is not part of the key because it is the same constant each time.
      auto portrait = shownPortraits.find(row);
      if (portrait == shownPortraits.end()) {
        const int side = SearchContactsTableCellView::kPortraitSide;
        portrait = shownPortraits.emplace(row, organizationUserPortrait(*user, side)).first;
      }
      cell_->showEntry(organizationRowText(*entry), portrait->second.pixmap, portrait->second.imageName);
      break;
    }
    case orb::kOrganizationChatroom: {
      cell_->showEntry(organizationRowText(*entry), chatImage(QStringLiteral("讨论组头像20")),
                       QStringLiteral("讨论组头像20"));
      break;
    }
    case orb::kOrganizationMarker:
      cell_->showSeparator();
      break;
    // Other record types have no look in the result list and give an empty row instead of
    // leftovers.
    default:
      cell_->showEntry(QString(), QPixmap(), QString());
      break;
  }
  return cell_;
}

// Uses the same text function as the drawn cell, so what is read aloud matches the visible row; a
// row out of range gives an empty string.
QString OrganizationViewController::SearchSection::tableViewAccessibleTextOfRow(RecordTableView*, int row) {
  const auto entry = owner_->searchResultAtRow(row);
  return entry ? organizationRowText(*entry) : QString();
}

// Watches the field and the list's viewport. Focus and key events are noted and still reach the
// field, because the base class's answer is returned; a left double click on the list is the one
// event consumed here.
bool OrganizationViewController::SearchSection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_->searchTextField) {
    if (event->type() == QEvent::FocusIn) {
      owner_->textFieldTextBeginEditChange(watched);
    } else if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key sends repeated release events on some platforms. Skipping the auto-repeated
      // ones keeps one long press of Return from starting a row of searches.
      if (!key->isAutoRepeat()) owner_->searchKeyUp(key->key());
    }
  } else if (owner_->searchTableView != nullptr && watched == owner_->searchTableView->viewport() &&
             event->type() == QEvent::MouseButtonDblClick) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // The row is stored first because organizationDoubleClicked takes no argument: in search
      // mode it reads searchClickedRow and passes it to searchTableDoubleClicked.
      owner_->searchClickedRow = owner_->searchTableView->rowAtPoint(mouse->position().toPoint());
      owner_->organizationDoubleClicked();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// setText moves the cursor to the end, so the position has to be set after it. The clamp takes
// positions the callers work out by subtraction: -1 becomes 0, and 7 in a text of 5 becomes 5.
void OrganizationViewController::SearchSection::setFieldText(const QString& text, int cursor) {
  owner_->searchTextField->setText(text);
  owner_->searchTextField->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(text.size())));
}

// Resets the search state and views but leaves the field and the tree alone; the callers handle
// those. With isSearch false, an answer still on its way is dropped in resultArrived. The idle
// view must be hidden too, since tableViewShouldSelectRow refuses tree rows while it is not.
void OrganizationViewController::SearchSection::leaveSearchMode() {
  owner_->isSearch = false;
  owner_->searchIdleView->hide();
  owner_->clearSearchButton->hide();
  owner_->searchScrollView->hide();
  owner_->searchRow = kNoRow;
  shownRows.clear();
  shownPortraits.clear();
  owner_->organizationModel_->clearOrganizationSearchResult();
}

// Handles two kinds of report. A change of the chosen user touches just the details pane; a new
// result replaces rows and portraits, picks list or idle view, and resets the selection.
void OrganizationViewController::SearchSection::resultArrived(bool selectedUserChanged) {
  ContactInfoViewController* details = orgsearch_local::orgSearchDetails();
  if (selectedUserChanged) {
    // Only the details follow the chosen user's presence; the rows keep
    // what they showed.
    if (auto user = owner_->organizationModel_->searchSelectUserCopy()) details->updateOrganizationUserState(user);
    return;
  }
  // A result that comes after the search was left is not shown.
  if (!owner_->isSearch) return;
  shownRows = owner_->organizationModel_->searchResultRows(0);
  shownPortraits.clear();
  // The list and the idle view exclude each other. The choice depends on whether the model has any
  // result group, while the rows come from its first section.
  const bool any = !owner_->organizationModel_->organizationSearchGroupArray().empty();
  owner_->searchIdleView->setVisible(!any);
  owner_->searchScrollView->setVisible(any);
  // The pane goes to its idle state first, so an empty result does not keep showing the earlier
  // choice. When there are rows, selecting row 0 below fills it again.
  details->show();
  details->displayContactInfoIdleView();
  // The old index belongs to the previous result. Left in place, the selection of row 0 would
  // treat it as the highlighted row of the new list and recolour it.
  owner_->searchRow = kNoRow;
  const int64_t rows = owner_->searchResultCount();
  if (rows > 0) {
    owner_->searchTableView->reloadData();
    for (int r = 0; r < rows; ++r) owner_->searchTableView->setRowBackground(r, chatcolors::listBackground());
    // The first result is chosen at once.
    owner_->searchTableShouldSelectRow(0);
  }
}

// ---- set-up

RecordTableSource* OrganizationViewController::searchTableSource() {
  // Made on demand, so a table can be given its source before installSearchSection has run; later
  // calls return the same object.
  if (!searchSection_) searchSection_ = std::make_shared<SearchSection>(this);
  return searchSection_.get();
}

// May be called repeatedly. The clear button and the logout call it first, so that the views and
// the section they go on to use exist even if no search was set up before.
void OrganizationViewController::installSearchSection() {
  using namespace orgsearch_local;
  // Has to come first: searchSection_ is dereferenced on the next line and passed to the table's
  // constructor further down.
  searchTableSource();
  if (searchSection_->wired) return;
  searchSection_->wired = true;
  // Outlets the column's view did not make: made here, hidden.
  if (searchTextField == nullptr) {
    searchTextField = named(new NDCustomTextField(this), "searchTextField");
    searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  }
  if (clearSearchButton == nullptr) {
    clearSearchButton = named(new QPushButton(this), "clearSearchButton");
    clearSearchButton->setFlat(true);
    clearSearchButton->setText(QStringLiteral("×"));
  }
  if (searchScrollView == nullptr) {
    searchScrollView = named(new QWidget(this), "searchScrollView");
    auto* layout = new QVBoxLayout(searchScrollView);
    layout->setContentsMargins(0, 0, 0, 0);
    if (searchTableView == nullptr) {
      searchTableView = named(new RecordTableView(searchSection_.get(), searchScrollView), "searchTableView");
    }
    layout->addWidget(searchTableView);
  }
  // Reached when the panel was already there but had no list; the block above makes the list
  // together with a new panel.
  if (searchTableView == nullptr) {
    searchTableView = named(new RecordTableView(searchSection_.get(), searchScrollView), "searchTableView");
  }
  if (searchIdleView == nullptr) searchIdleView = named(new QWidget(this), "searchIdleView");
  fillOrgSearchBackground(searchIdleView);
  // The viewport is coloured, not the table itself, because a scroll area shows its content on
  // that inner widget.
  fillOrgSearchBackground(searchTableView->viewport());

  // The starting state is the tree: no clear button, no list, no idle view and no chosen result.
  clearSearchButton->hide();
  searchScrollView->hide();
  searchIdleView->hide();
  searchRow = kNoRow;

  searchTextField->installEventFilter(searchSection_.get());
  // Mouse events of a scroll area arrive at its viewport, so the double click is caught there, in
  // the coordinates rowAtPoint is given.
  searchTableView->viewport()->installEventFilter(searchSection_.get());
  QPointer<OrganizationViewController> self(this);
  // textEdited is emitted for the user's edits and not for setText, so when setFieldText corrects
  // the field the handler is not entered again.
  connect(searchTextField, &QLineEdit::textEdited, this, [self] {
    if (self) self->textFieldTextDidChange(self->searchTextField);
  });
  connect(clearSearchButton, &QPushButton::clicked, this, [self] {
    if (self) self->clearSearchButtonClicked();
  });
}

// The block hops to the main queue before touching any view. It holds a QPointer, tested after the
// hop, so an answer that comes after the controller's end does nothing.
void OrganizationViewController::setSearchModelCallback() {
  QPointer<OrganizationViewController> self(this);
  organizationModel_->setSearchOrganizationUserBlock([self](bool selectedUserChanged) {
    mtc::platform::MainQueue::async([self, selectedUserChanged] {
      if (self && self->searchSection_) self->searchSection_->resultArrived(selectedUserChanged);
    });
  });
}

// ---- the field

void OrganizationViewController::textFieldTextBeginEditChange(QObject* sender) {
  if (sender == nullptr || sender != searchTextField) return;
  // searchString is the last accepted text. Taking it on focus gives the first refused edit
  // something to return to.
  searchString = searchTextField->text();
  if (auto* information = OrbViewController::registeredInstance<MeetingInformationViewController>()) {
    information->hide();
  }
}

// Runs after the field already holds the edit, so refusing means writing a text back. At most one
// of the three corrections applies (paste, emoji, length); the clear button and search mode then
// follow the corrected text.
void OrganizationViewController::textFieldTextDidChange(QObject* sender) {
  using orgsearch_local::kOrgSearchMaxLength;
  if (sender == nullptr || sender != searchTextField || !searchSection_) return;
  const QString text = searchTextField->text();
  const int a = searchTextField->cursorPosition();
  const QString pasted = NDCustomTextField::clipboardText();
  const int p = static_cast<int>(pasted.size());
  // A paste is recognised by its trace: the clipboard's text stands right before the cursor. With
  // "ab" on the clipboard, "xab" and the cursor at 3, mid(1, 2) equals "ab". Typing the same text
  // by hand takes this branch as well.
  if (!pasted.isEmpty() && a >= p && text.mid(a - p, p) == pasted) {
    // A paste: without its emoji, cut so that the whole text keeps the cap.
    const QString clean = NDCustomTextField::containsEmoji(pasted) ? NDCustomTextField::filterEmoji(pasted) : pasted;
    const int c = static_cast<int>(clean.size());
    // The whole length once the pasted part is replaced by its cleaned form. Example: 45
    // characters plus a paste of 12 that cleans to 10 give 57 + 10 - 12 = 55.
    const int length = static_cast<int>(text.size()) + c - p;
    // Only the pasted part is shortened: with c = 10 and length = 55, left(10 - 55 + 50) keeps 5,
    // and 45 + 5 = 50. The max with 0 matters because QString::left returns the whole string for a
    // negative count.
    const QString inserted =
        length <= kOrgSearchMaxLength ? clean : clean.left(std::max(0, c - length + kOrgSearchMaxLength));
    // An unchanged paste is left alone. Otherwise the cursor moves back by what was dropped: from
    // 57 with 5 of 12 kept, it goes to 50.
    if (inserted != pasted) {
      searchSection_->setFieldText(text.left(a - p) + inserted + text.mid(a),
                                   a + static_cast<int>(inserted.size()) - p);
    }
  } else if (NDCustomTextField::containsEmoji(text)) {
    // A typed emoji is refused: the previous text comes back, the cursor
    // where the emoji began.
    int n = std::max(0, a - 1);
    // Walks back from the cursor with a growing slice, because an emoji can take several UTF-16
    // units and need not be recognised by its last one. The first slice that contains an emoji
    // marks its start; if none does, n stays one before the cursor.
    for (int i = a - 1; i >= 0; --i) {
      if (NDCustomTextField::containsEmoji(text.mid(i, a - i))) {
        n = i;
        break;
      }
    }
    searchSection_->setFieldText(searchString, n);
  } else if (text.size() > kOrgSearchMaxLength) {
    // The whole previous text returns, not a cut one, so typing in the middle of a full field does
    // not push out its last character. The cursor steps back over the refused character.
    searchSection_->setFieldText(searchString, a - 1);
  }

  // The field is read again, since a correction may have changed or emptied it. Editing to another
  // non-empty text does not leave search mode: the old results stay until the next Return.
  if (!searchTextField->text().isEmpty()) {
    clearSearchButton->show();
  } else {
    searchSection_->leaveSearchMode();
    if (reloadOrganizationTableHook) reloadOrganizationTableHook();
    // The details pane comes back with what it showed.
    orgsearch_local::orgSearchDetails()->show();
  }
  // Stored after the corrections, so it is both the fallback for the next refused edit and the
  // string searchKeyUp sends.
  searchString = searchTextField->text();
}

// Returns whether a search was started; other keys and an empty field give false and change
// nothing.
bool OrganizationViewController::searchKeyUp(int qtKey) {
  if (qtKey != Qt::Key_Return && qtKey != Qt::Key_Enter) return false;
  if (searchTextField == nullptr || searchTextField->text().isEmpty()) return false;
  chatLog(QStringLiteral("OrganizationViewController keyUp:%1").arg(qtKey));
  // Must be set before the answer is handled, because resultArrived drops a result while isSearch
  // is false.
  isSearch = true;
  organizationModel_->queryOrganizationUserByString(searchString.toStdString());
  return true;
}

void OrganizationViewController::clearSearchButtonClicked() {
  chatLog(QStringLiteral("clearSearchButtonClicked"));
  installSearchSection();
  // setText does not emit textEdited, so textFieldTextDidChange does not run and its steps for an
  // emptied field are done here by hand.
  searchSection_->setFieldText(QString(), 0);
  searchString.clear();
  searchSection_->leaveSearchMode();
  if (reloadOrganizationTableHook) reloadOrganizationTableHook();
  ContactInfoViewController* details = orgsearch_local::orgSearchDetails();
  details->show();
  // Without the hook there is no tree selection to restore. That case, and a row that no longer
  // exists, end in the idle view.
  const int64_t selected = organizationSelectRowHook ? organizationSelectRowHook() : kNoRow;
  // The tree's rows as the reload above took them.
  if (const std::shared_ptr<orb::OrganizationData> entry = selected == kNoRow ? nullptr : rowRecord(selected)) {
    details->initContactInfoViewWithOrganizationData(entry);
  } else {
    details->displayContactInfoIdleView();
  }
}

// Unlike the clear button, this neither reloads the tree nor restores its selection: the details
// pane is emptied and hidden.
void OrganizationViewController::clearSearchResultWhenLogout() {
  installSearchSection();
  searchSection_->setFieldText(QString(), 0);
  searchString.clear();
  searchSection_->leaveSearchMode();
  ContactInfoViewController* details = orgsearch_local::orgSearchDetails();
  details->clearContactInfoWhenLogout();
  details->hide();
}

// ---- the result list

int64_t OrganizationViewController::searchResultCount() const {
  return searchSection_ ? static_cast<int64_t>(searchSection_->shownRows.size()) : 0;
}

std::shared_ptr<orb::OrganizationData> OrganizationViewController::searchResultAtRow(int64_t row) const {
  // Before the section exists the count is 0, so this test also keeps the next line from
  // dereferencing a null searchSection_.
  if (row < 0 || row >= searchResultCount()) return nullptr;
  return searchSection_->shownRows[static_cast<size_t>(row)];
}

bool OrganizationViewController::searchTableShouldSelectRow(int64_t row) {
  // isHidden reports the view's own hidden flag, so the answer does not depend on whether the
  // contacts tab is on screen.
  if (searchIdleView != nullptr && !searchIdleView->isHidden()) return false;
  const std::shared_ptr<orb::OrganizationData> entry = searchResultAtRow(row);
  if (!entry || entry->type == orb::kOrganizationMarker) return false;
  ContactInfoViewController* details = orgsearch_local::orgSearchDetails();
  details->show();
  details->initContactInfoViewWithOrganizationData(entry);
  // The old row is recoloured before the new one is highlighted. In the reverse order, selecting
  // the same row again would wipe its highlight.
  if (searchTableView != nullptr && searchRow != kNoRow) {
    searchTableView->setRowBackground(static_cast<int>(searchRow), chatcolors::listBackground());
  }
  searchRow = row;
  if (const orb::OrganizationUserDataPtr user = entry->user()) {
    // The model is handed its own record of the row (the row read here is a
    // copy): a presence push changes that record, and the report of the
    // chosen user's presence reads it back.
    const orb::OrganizationDataPtr own = organizationModel_->getOrganizationSearchDatatBySectionIndex(0, row);
    const orb::OrganizationUserDataPtr ownUser = own ? own->user() : nullptr;
    // The model may have taken a newer result since the rows were copied, so its record at this
    // index counts only if the niid matches; otherwise the copy is handed over.
    organizationModel_->setSearchSelectUserData(ownUser && ownUser->niid == user->niid ? ownUser : user);
  }
  if (searchTableView != nullptr) searchTableView->setRowBackground(static_cast<int>(row), chatcolors::selectedRow());
  if (entry->type == orb::kOrganizationChatroom) details->initContactInfoViewWithChatroomData(entry->chatroom(), false);
  return true;
}

// Only user rows open a chat; a separator, a room or a row outside the list is ignored.
void OrganizationViewController::searchTableDoubleClicked(int64_t row) {
  if (row < 0 || row >= searchResultCount()) return;
  const std::shared_ptr<orb::OrganizationData> entry = searchResultAtRow(row);
  if (!entry) return;
  if (entry->type != orb::kOrganizationPublicGroupUser && entry->type != orb::kOrganizationDepartmentUser) return;
  const orb::OrganizationUserDataPtr user = entry->user();
  if (!user) return;
  openP2pChatWithContact(orb::contactDataOfOrganizationUser(*user, true));
}

}  // namespace orbui
