/*
 * Runs a search popup that shows matching contacts and chat rooms in two short tables, or one
 * group in full, and acts on the row the user picks. Results arrive as two lists, from which row
 * counts, heights and positions are derived before the tables reload through the controller's
 * table-source methods. While the popup is shown, an application-wide event filter sees mouse
 * events first and turns a left release into a row choice or a close. Hover, show-more mode and
 * the one-action guard are shared state that showing, switching and closing must keep in step.
 * Every row is filled into one reused cell.
 */
#include "chat/historysearchviewcontroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <variant>

#include "base/ndcontrols.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historymanagerooms.h"
#include "chat/historymanageviewcontroller.h"
#include "orb/chat/chatrecords.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"

namespace orbui {

namespace historysearch_local {

constexpr int kPopupWidth = 296;
constexpr int kPopupX = 84;
constexpr int kPopupTop = 70;
constexpr int kRowHeight = 56;

QString searchText(const orb::OptText& text) { return text ? QString::fromStdString(*text) : QString(); }

// Returns a borrowed pointer that lives only as long as the item keeps its record. A null item,
// another type, a variant holding something else and an empty shared pointer all give nullptr, so
// callers need one check.
const orb::OrganizationUserData* userOf(const orb::GlobalSearchData* item) {
  if (!item || item->type != orb::GlobalSearchData::kOrganizationUser) return nullptr;
  const auto* user = std::get_if<std::shared_ptr<orb::OrganizationUserData>>(&item->data);
  return user && *user ? user->get() : nullptr;
}

const orb::ChatroomData* roomOf(const orb::GlobalSearchData* item) {
  if (!item || item->type != orb::GlobalSearchData::kChatroom) return nullptr;
  const auto* room = std::get_if<std::shared_ptr<orb::ChatroomData>>(&item->data);
  return room && *room ? room->get() : nullptr;
}

// An out-of-range row, including the -1 used for "no row", gives nullptr. userOf and roomOf accept
// that, so the lookups can be chained without a separate range check.
const orb::GlobalSearchData* itemAt(const HistorySearchViewController::Items& items, int row) {
  if (row < 0 || static_cast<size_t>(row) >= items.size()) return nullptr;
  return items[static_cast<size_t>(row)].get();
}

// The avatar drawn as a circle.
QPixmap roundAvatar(const QPixmap& source) { return roundedPortraitPixmap(source, 32, 16); }

// Joins both parts because the department is looked up by id and domain together. Id 12 in domain
// "a" gives "12/a", and a missing domain gives "12/".
QString departmentKey(uint64_t departmentId, const orb::OptText& domain) {
  return QStringLiteral("%1/%2").arg(departmentId).arg(searchText(domain));
}

}  // namespace historysearch_local

// ---- the row

HistorySearchTableCellView::HistorySearchTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HistorySearchTableCellView"));
  searchImageView = makeTextLabel(this);
  searchImageView->setObjectName(QStringLiteral("searchImageView"));
  contactInfoView = new QWidget(this);
  contactInfoView->setObjectName(QStringLiteral("contactInfoView"));
  contactName = makeTextLabel(contactInfoView);
  contactName->setObjectName(QStringLiteral("contactName"));
  departmentName = makeTextLabel(contactInfoView);
  departmentName->setObjectName(QStringLiteral("departmentName"));
  QPalette grey = departmentName->palette();
  grey.setColor(QPalette::WindowText, QColor(153, 153, 153));
  departmentName->setPalette(grey);
  chatroomInfoView = new QWidget(this);
  chatroomInfoView->setObjectName(QStringLiteral("chatroomInfoView"));
  chatroomNameLabel = makeTextLabel(chatroomInfoView);
  chatroomNameLabel->setObjectName(QStringLiteral("chatroomNameLabel"));
  resize(historysearch_local::kPopupWidth, historysearch_local::kRowHeight);
}

// Both info views occupy the same rectangle, so exactly one may be visible at a time.
void HistorySearchTableCellView::showContact(bool contact) {
  contactInfoView->setVisible(contact);
  chatroomInfoView->setVisible(!contact);
}

// Needed because one cell serves all rows: without it a row with no record would show the previous
// row's picture and text. It leaves the contact/room choice alone, which showContact must set.
void HistorySearchTableCellView::clear() {
  searchImageView->setPixmap(QPixmap());
  imageName.clear();
  contactName->clear();
  departmentName->clear();
  chatroomNameLabel->clear();
}

// The text starts at 57 and keeps 10 free on the right, hence w - 67: a width of 296 leaves 229.
// The 32-pixel avatar at y 12 is centred in a 56-pixel row. The clamp keeps a very narrow cell
// from getting a negative width.
void HistorySearchTableCellView::resizeEvent(QResizeEvent*) {
  const int w = width();
  searchImageView->setGeometry(15, 12, 32, 32);
  contactInfoView->setGeometry(57, 0, std::max(0, w - 67), height());
  contactName->setGeometry(0, 9, contactInfoView->width(), 20);
  departmentName->setGeometry(0, 29, contactInfoView->width(), 18);
  chatroomInfoView->setGeometry(57, 0, std::max(0, w - 67), height());
  chatroomNameLabel->setGeometry(0, 0, chatroomInfoView->width(), height());
}

// ---- the left-mouse monitor

class HistorySearchViewController::LeftMouseMonitor : public QObject {
 public:
  explicit LeftMouseMonitor(HistorySearchViewController* owner) : QObject(owner), owner_(owner) {
    // Filtering on the application object shows the popup mouse events before the target widget
    // gets them, so it can also notice releases on widgets outside itself.
    qApp->installEventFilter(this);
  }
  ~LeftMouseMonitor() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The call may close the popup and so delete this monitor while it is still on the stack.
    // Nothing here may touch a member after it returns.
    return owner_->handleMonitoredEvent(watched, event);
  }

 private:
  HistorySearchViewController* owner_;
};

// ---- the popup

HistorySearchViewController::HistorySearchViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("HistorySearchViewController"));
}

HistorySearchViewController::~HistorySearchViewController() {
  // The cell is created without a parent, so no widget tree deletes it.
  delete cell_;
  // Deleted here rather than left to the QObject child cleanup, which runs after this class's part
  // of the owner is gone; until then the filter would still forward events to it.
  delete leftMouseMonitor_;
  leftMouseMonitor_ = nullptr;
}

void HistorySearchViewController::loadView() {
  using namespace historysearch_local;
  resize(kPopupWidth, 60);
  // Without tracking, Qt reports moves only while a button is held, and hover needs plain moves.
  setMouseTracking(true);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(10);
  shadow->setOffset(0, 0);
  setGraphicsEffect(shadow);

  searchResultView = named(new QWidget(this), "searchResultView");
  contactTitleLabel = named(makeTextLabel(QStringLiteral("联系人"), searchResultView), "contactTitleLabel");
  contactShowMoreButton = named(new QPushButton(QStringLiteral("更多"), searchResultView), "contactShowMoreButton");
  contactShowMoreButton->setFlat(true);
  contactShowMoreButton->setProperty("tag", kContactShowMoreTag);
  contactsScrollView = named(new CustomTableScrollView(searchResultView), "contactsScrollView");
  contactsTableView = named(new RecordTableView(this), "contactsTableView");
  chatroomTitleLabel = named(makeTextLabel(QStringLiteral("群组"), searchResultView), "chatroomTitleLabel");
  chatroomShowMoreButton = named(new QPushButton(QStringLiteral("更多"), searchResultView), "chatroomShowMoreButton");
  chatroomShowMoreButton->setFlat(true);
  chatroomShowMoreButton->setProperty("tag", kChatroomShowMoreTag);
  chatroomsScrollView = named(new CustomTableScrollView(searchResultView), "chatroomsScrollView");
  chatroomsTableView = named(new RecordTableView(this), "chatroomsTableView");
  // The grouped tables need no scroll bars: their row counts are capped and the scroll views are
  // sized to fit, 5 rows of 56 making 280 and 4 rows making 224.
  for (auto [scroll, table] : {std::pair{contactsScrollView, contactsTableView},
                               std::pair{chatroomsScrollView, chatroomsTableView}}) {
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(table);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  showMoreView = named(new QWidget(this), "showMoreView");
  showMoreTitleLabel = named(makeTextLabel(showMoreView), "showMoreTitleLabel");
  packupButton = named(new QPushButton(QStringLiteral("收起"), showMoreView), "packupButton");
  packupButton->setFlat(true);
  // A plain widget, not a scroll view: the full list's table fills it and does its own scrolling.
  showMoreScrollView = named(new QWidget(showMoreView), "showMoreScrollView");
  showMoreTableView = named(new RecordTableView(this, showMoreScrollView), "showMoreTableView");
  showMoreView->hide();

  for (QWidget* title : {static_cast<QWidget*>(contactTitleLabel), static_cast<QWidget*>(chatroomTitleLabel),
                         static_cast<QWidget*>(showMoreTitleLabel)}) {
    QPalette grey = title->palette();
    grey.setColor(QPalette::WindowText, QColor(153, 153, 153));
    title->setPalette(grey);
  }
  // Moves over a table go to its viewport and not to this widget, so each viewport needs its own
  // tracking and a filter that feeds mouseMovedInView.
  for (RecordTableView* table : {contactsTableView, chatroomsTableView, showMoreTableView}) {
    table->viewport()->setMouseTracking(true);
    table->viewport()->installEventFilter(this);
  }
  connect(contactShowMoreButton, &QPushButton::clicked, this, [this] { showMoreButtonClicked(contactShowMoreButton); });
  connect(chatroomShowMoreButton, &QPushButton::clicked, this,
          [this] { showMoreButtonClicked(chatroomShowMoreButton); });
  connect(packupButton, &QPushButton::clicked, this, [this] { packupButtonClicked(); });
  cell_ = new HistorySearchTableCellView();
}

// Hover state remembers a table by its tag, with 0 meaning none, so the three tags must be
// distinct and nonzero.
void HistorySearchViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  contactsTableView->setTag(kContactsTableTag);
  chatroomsTableView->setTag(kChatroomsTableTag);
  showMoreTableView->setTag(kShowMoreTableTag);
}

void HistorySearchViewController::freshUIByLanguage() {}

void HistorySearchViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(rect()), 2, 2);
}

void HistorySearchViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. They must not reset the hover state or fold an open full list back into groups.
  if (event->spontaneous()) return;
  selectTableTag = 0;
  selectTableCellRow = -1;
  // Rearms the guard that lets one click act once; left set, it would make the newly shown popup
  // ignore every row.
  acted_ = false;
  updateHistorySearchView();
  leftMouseMonitor(true);
}

void HistorySearchViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  // The outlets are null until loadView has created them, and a resize can arrive earlier.
  if (!isViewLoaded()) return;
  layoutParts();
}

// Places the parts from the current size and the three stored constraint values, so those must be
// up to date first. The grouped view and the full list cover the same area and rely on one of them
// being hidden. With 2 contacts and some rooms, the room table starts at 178 and its title at 148,
// just below the contact rows that end at 147.
void HistorySearchViewController::layoutParts() {
  using namespace historysearch_local;
  const int w = width();
  searchResultView->setGeometry(0, 0, w, height());
  contactTitleLabel->setGeometry(15, 5, 150, 25);
  contactShowMoreButton->setGeometry(w - 80, 5, 70, 25);
  contactsScrollView->setGeometry(0, 35, w, contactsTableViewHeightConstraint);
  chatroomTitleLabel->setGeometry(15, std::max(0, chatroomsTableViewTopConstraint - 30), 150, 25);
  chatroomShowMoreButton->setGeometry(w - 80, std::max(0, chatroomsTableViewTopConstraint - 30), 70, 25);
  chatroomsScrollView->setGeometry(0, chatroomsTableViewTopConstraint, w, chatroomsTableViewHeightConstraint);
  showMoreView->setGeometry(0, 0, w, height());
  showMoreTitleLabel->setGeometry(15, 5, 150, 25);
  packupButton->setGeometry(w - 80, 5, 70, 25);
  showMoreScrollView->setGeometry(0, 35, w, std::max(0, height() - 35));
  showMoreTableView->setGeometry(0, 0, w, showMoreScrollView->height());
}

// ---- the data

void HistorySearchViewController::setSearchString(const QString& text) { searchString = text; }

// Takes over both lists and computes the height from the counts alone, so the caller can size the
// popup before it is in a view. This arithmetic must stay in step with updateHistorySearchView: 2
// contacts and 1 room give 112 + 112 + 70 = 294 here, and 178 + 112 + 4 = 294 there.
QSize HistorySearchViewController::setSearchDataWithContactsArray(Items contacts, Items chatrooms) {
  loadViewIfNeeded();
  searchContactsArray = std::move(contacts);
  searchChatroomsArray = std::move(chatrooms);
  acted_ = false;
  // Without a parent the layout can wait, because showEvent runs the same update. A popup already
  // in a view gets no new show event and must refresh now.
  if (parentWidget()) updateHistorySearchView();
  const int c = static_cast<int>(searchContactsArray.size());
  const int r = static_cast<int>(searchChatroomsArray.size());
  // More than 5 contacts are cut to 5 rows, 5 * 56 = 280. More than 3 rooms are cut to 3 plus the
  // entry row, 4 * 56 = 224; otherwise the entry row is the extra row height added below.
  const int a = c > 5 ? 280 : historysearch_local::kRowHeight * c;
  const int b = r > 3 ? 224 : historysearch_local::kRowHeight * r + historysearch_local::kRowHeight;
  int height = a + b + 70;
  // The 70 is made of 35 above the contacts, 31 between the groups and 4 at the bottom. With one
  // group missing the gap goes: no contacts and 1 room give 112 + 70 - 31 = 151.
  if (c == 0) height -= 31;
  if (r == 0) height -= 31;
  return QSize(historysearch_local::kPopupWidth, height);
}

// Calls layoutParts itself because setGeometry with an unchanged size causes no resize event,
// while the constraint values may have changed all the same.
void HistorySearchViewController::placePopup(int height) {
  setGeometry(historysearch_local::kPopupX, historysearch_local::kPopupTop, historysearch_local::kPopupWidth, height);
  layoutParts();
}

// Rebuilds the grouped view from the stored lists, leaving any full list. The contact height is
// settled first because the room table's top depends on it, and the popup's height depends on
// both. The tables reload last, with old hover colours dropped so that they don't stick to rows
// that now hold other results.
void HistorySearchViewController::updateHistorySearchView() {
  using namespace historysearch_local;
  loadViewIfNeeded();
  const int c = static_cast<int>(searchContactsArray.size());
  const int r = static_cast<int>(searchChatroomsArray.size());
  showMoreTag = 0;
  searchResultView->show();
  showMoreView->hide();
  if (c > 0) {
    contactTitleLabel->show();
    contactShowMoreButton->setVisible(c > 5);
    contactsScrollView->show();
    contactsTableViewHeightConstraint = c > 5 ? 280 : kRowHeight * c;
  } else {
    contactTitleLabel->hide();
    contactShowMoreButton->hide();
    contactsScrollView->hide();
    contactsTableViewHeightConstraint = 0;
  }
  const int h = contactsTableViewHeightConstraint;
  if (r > 0) {
    chatroomTitleLabel->show();
    chatroomShowMoreButton->setVisible(r > 3);
    // 66 is the 35 above the contacts plus a 31 gap that holds the room title. Without contacts
    // the room group moves up and starts at 35.
    chatroomsTableViewTopConstraint = h != 0 ? h + 66 : 35;
    chatroomsTableViewHeightConstraint = r > 3 ? 224 : kRowHeight * (r + 1);
  } else {
    chatroomTitleLabel->hide();
    chatroomShowMoreButton->hide();
    // With no rooms there is no title to make space for, so the entry row follows the contacts
    // directly: 2 contacts put it at 112 + 35 = 147.
    chatroomsTableViewTopConstraint = h != 0 ? h + 35 : 0;
    chatroomsTableViewHeightConstraint = kRowHeight;
  }
  chatroomsScrollView->show();
  placePopup(chatroomsTableViewTopConstraint + chatroomsTableViewHeightConstraint + 4);
  contactsTableView->clearRowBackgrounds();
  chatroomsTableView->clearRowBackgrounds();
  contactsTableView->reloadData();
  chatroomsTableView->reloadData();
}

void HistorySearchViewController::showMoreButtonClicked(QAbstractButton* sender) {
  chatLog(QStringLiteral("%1 showMoreButtonClicked").arg(className()));
  if (!sender) return;
  searchResultView->hide();
  showMoreView->show();
  // Must be set before the reload: with 0 the full list reports no rows, and the value also
  // decides whether those rows are contacts or rooms.
  showMoreTag = sender->property("tag").toULongLong();
  const bool contacts = sender->property("tag") == contactShowMoreButton->property("tag");
  showMoreTitleLabel->setText(contacts ? QStringLiteral("联系人") : QStringLiteral("群组"));
  const int n = static_cast<int>(contacts ? searchContactsArray.size() : searchChatroomsArray.size());
  // Grows with the list up to 576. Nine rows need 9 * 56 + 35 = 539 and fit; ten would need 595,
  // so from there on the table has to scroll.
  placePopup(std::min(historysearch_local::kRowHeight * n + 35, 576));
  forgetHover();
  showMoreTableView->clearRowBackgrounds();
  showMoreTableView->reloadData();
  // The same table serves both groups, so a scroll position left by the previous list has to be
  // reset.
  showMoreTableView->scrollToDocumentY(0);
}

// The grouped tables kept their rows while hidden, so only the mode, the hover and the height are
// restored. The height comes from the constraint values of the last updateHistorySearchView.
void HistorySearchViewController::packupButtonClicked() {
  chatLog(QStringLiteral("%1 packupButtonClicked").arg(className()));
  searchResultView->show();
  showMoreView->hide();
  showMoreTag = 0;
  forgetHover();
  placePopup(chatroomsTableViewTopConstraint + chatroomsTableViewHeightConstraint + 4);
}

// Can run from inside the monitor's own filter call or a row choice. It releases the result
// records, so a reference into either list may be dangling afterwards; callers must finish with
// the record first. The search string is kept.
void HistorySearchViewController::clearViewController() {
  searchContactsArray.clear();
  searchChatroomsArray.clear();
  leftMouseMonitor(false);
  forgetHover();
  if (isViewLoaded()) {
    contactsTableView->reloadData();
    chatroomsTableView->reloadData();
    showMoreTableView->reloadData();
  }
  hide();
  // Taking the popup out of its parent also tells later calls that it is closed:
  // setSearchDataWithContactsArray then skips the layout, and handleMonitoredEvent lets events
  // pass.
  setParent(nullptr);
  recordsHistoryListLeftMouseUpMonitor(true);
}

// ---- the monitor

void HistorySearchViewController::leftMouseMonitor(bool install) {
  chatLog(QStringLiteral("%1 leftMouseMonitor: %2").arg(className(), install ? QStringLiteral("YES") : QStringLiteral("NO")));
  if (install) {
    if (!leftMouseMonitor_) leftMouseMonitor_ = new LeftMouseMonitor(this);
    return;
  }
  delete leftMouseMonitor_;
  leftMouseMonitor_ = nullptr;
}

// Works in this widget's coordinates. Each scroll view's position is relative to its container,
// hence the mapTo calls. In full-list mode the grouped tables are not considered, since they lie
// hidden under the same area.
RecordTableView* HistorySearchViewController::tableUnderPoint(const QPoint& point) const {
  if (showMoreTag != 0) {
    const QRect frame(showMoreView->mapTo(this, showMoreScrollView->pos()), showMoreScrollView->size());
    return frame.contains(point) ? showMoreTableView : nullptr;
  }
  const QRect contacts(searchResultView->mapTo(this, contactsScrollView->pos()), contactsScrollView->size());
  if (contactsScrollView->isVisible() && contacts.contains(point)) return contactsTableView;
  const QRect rooms(searchResultView->mapTo(this, chatroomsScrollView->pos()), chatroomsScrollView->size());
  if (chatroomsScrollView->isVisible() && rooms.contains(point)) return chatroomsTableView;
  return nullptr;
}

RecordTableView* HistorySearchViewController::tableWithTag(uint64_t tag) const {
  for (RecordTableView* table : {contactsTableView, chatroomsTableView, showMoreTableView})
    if (static_cast<uint64_t>(table->tag()) == tag) return table;
  return nullptr;
}

// Looks at left-button releases and at moves with the left button held; everything else passes.
// Inside the popup a release on a table becomes a row choice and is swallowed, while one on a
// title or button passes, so that the buttons still get their clicks.
bool HistorySearchViewController::handleMonitoredEvent(QObject* target, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (type == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton) return false;
  if (type == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton)) return false;
  // Qt sends a mouse event through the window object as well as the widget. The former is not a
  // widget and can't be cast to one, so it passes here.
  if (!target->isWidgetType()) return false;
  QWidget* widget = static_cast<QWidget*>(target);
  // An event of another window passes on unchanged.
  if (!parentWidget() || widget->window() != window()) return false;
  const QPoint global = mouse->globalPosition().toPoint();
  // geometry() is expressed in the parent's coordinates, so the point must be mapped to the parent
  // for this test; the table lookup below needs it in the popup's own.
  const QPoint inSuperview = parentWidget()->mapFromGlobal(global);
  if (!geometry().contains(inSuperview)) {
    if (type == QEvent::MouseButtonRelease) {
      QPointer<HistorySearchViewController> self(this);
      clearViewController();
    }
    return true;
  }
  // Swallowed drags don't reach the tables, so the hover highlight stands still while the left
  // button is held.
  if (type == QEvent::MouseMove) return true;
  const QPoint inView = mapFromGlobal(global);
  RecordTableView* table = tableUnderPoint(inView);
  if (!table) return false;
  tableViewShouldSelectWithPoint(table, inView);
  return true;
}

bool HistorySearchViewController::tableViewShouldSelectWithPoint(RecordTableView* table, const QPoint& point) {
  if (!table) return false;
  const QPoint inTable = table->viewport()->mapFrom(this, point);
  return tableViewShouldSelectRow(table, table->rowAtPoint(inTable));
}

// ---- hover

bool HistorySearchViewController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The viewport's coordinates differ from the popup's, so the point goes through global
    // coordinates. The event itself continues to the base class and the table.
    mouseMovedInView(mapFromGlobal(mouse->globalPosition().toPoint()));
  }
  return OrbMacViewController::eventFilter(watched, event);
}

void HistorySearchViewController::mouseMoveEvent(QMouseEvent* event) {
  mouseMovedInView(event->position().toPoint());
  OrbMacViewController::mouseMoveEvent(event);
}

void HistorySearchViewController::leaveEvent(QEvent* event) {
  mouseExitedView();
  OrbMacViewController::leaveEvent(event);
}

// The old row has to be repainted white before the tag and row are reset, as they are the only
// record of which row is highlighted.
void HistorySearchViewController::forgetHover() {
  if (RecordTableView* old = tableWithTag(selectTableTag))
    setTableCellViewState(old, false, static_cast<int>(selectTableCellRow));
  selectTableTag = 0;
  selectTableCellRow = -1;
}

// Keeps at most one highlighted row across the three tables. Moving from row 1 to row 2 of a table
// first whitens row 1; a point on a title, a button or below the last row just drops the
// highlight.
void HistorySearchViewController::mouseMovedInView(const QPoint& point) {
  RecordTableView* table = tableUnderPoint(point);
  const int row = table ? table->rowAtPoint(table->viewport()->mapFrom(this, point)) : -1;
  if (!table || row < 0) {
    forgetHover();
    return;
  }
  if (selectTableTag != 0 && (selectTableTag != static_cast<uint64_t>(table->tag()) || selectTableCellRow != row)) {
    if (RecordTableView* old = tableWithTag(selectTableTag))
      setTableCellViewState(old, false, static_cast<int>(selectTableCellRow));
  }
  setTableCellViewState(table, true, row);
  selectTableTag = static_cast<uint64_t>(table->tag());
  selectTableCellRow = row;
}

void HistorySearchViewController::mouseExitedView() { forgetHover(); }

void HistorySearchViewController::setTableCellViewState(RecordTableView* table, bool selected, int row) {
  // A remembered row may come from a longer list than the one now shown, so rows out of range are
  // ignored.
  if (!table || row < 0 || row >= table->numberOfRows()) return;
  table->setRowBackground(row, selected ? chatcolors::hoveredRow() : QColor(Qt::white));
}

// ---- the rows

bool HistorySearchViewController::showsContacts(RecordTableView* table) const {
  return table == contactsTableView ||
         (table == showMoreTableView && showMoreTag == static_cast<uint64_t>(kContactShowMoreTag));
}

// The room table has one row beyond its rooms, for the entry row: 0 rooms give 1 row, 2 give 3,
// and 3 or more give 4. The full list shows its group uncut and without an entry row, and has no
// rows while no group is open.
int HistorySearchViewController::numberOfRowsInTableView(RecordTableView* table) {
  const int c = static_cast<int>(searchContactsArray.size());
  const int r = static_cast<int>(searchChatroomsArray.size());
  if (table == contactsTableView) return std::min(c, 5);
  if (table == chatroomsTableView) return r <= 3 ? r + 1 : 4;
  if (showMoreTag == 0) return 0;
  return showsContacts(table) ? c : r;
}

// Runs each time a contact row is filled, so it must not wait for the store. It answers from the
// record or the cache, and otherwise starts one background read and returns an empty string for
// now.
QString HistorySearchViewController::departmentNameOf(const orb::OrganizationUserData& user) {
  if (user.defaultField && !user.defaultField->empty()) return QString::fromStdString(*user.defaultField);
  const QString key = historysearch_local::departmentKey(user.departmentId, user.userDomainNiid);
  auto found = departmentNames_.find(key);
  if (found != departmentNames_.end()) return found->second;
  // The empty entry marks the lookup as started. Later fills of the same department find it and
  // start no second read, also when the read finds no name.
  departmentNames_[key] = QString();
  QPointer<HistorySearchViewController> self(this);
  // Id and domain are copied because the record may be released before the read runs.
  const uint64_t departmentId = user.departmentId;
  const orb::OptText domain = user.userDomainNiid;
  orb::store::StoreHub::shared().readAsync<std::optional<orb::DepartmentData>>(
      [departmentId, domain](orb::store::Context* context) -> std::optional<orb::DepartmentData> {
        if (!context) return std::nullopt;
        return orb::DepartmentEntityController::selectDepartmentByDepartmentId(departmentId, domain, context);
      },
      [self, key](std::optional<orb::DepartmentData> department) {
        // The guarded pointer turns null if the controller is destroyed before the result arrives.
        if (!self || !department || !department->name || department->name->empty()) return;
        self->departmentNames_[key] = QString::fromStdString(*department->name);
        self->contactsTableView->viewport()->update();
        self->showMoreTableView->viewport()->update();
      });
  return QString();
}

// Returns the same cell for every row, so the result holds only until the next call. A row without
// a usable record yields a cleared cell, not null.
QWidget* HistorySearchViewController::tableViewViewForRow(RecordTableView* table, int row) {
  using namespace historysearch_local;
  cell_->clear();
  if (showsContacts(table)) {
    const orb::OrganizationUserData* user = userOf(itemAt(searchContactsArray, row));
    cell_->showContact(true);
    if (!user) return cell_;
    const QString name = searchText(user->name);
    cell_->contactName->setText(name.isEmpty() ? searchText(user->e164) : name);
    QPixmap avatar;
    if (user->portrait64 && !user->portrait64->empty())
      avatar.loadFromData(user->portrait64->data(), static_cast<uint>(user->portrait64->size()));
    // Covers a missing portrait and data that can't be decoded alike, since both leave the pixmap
    // null.
    if (avatar.isNull()) {
      cell_->imageName = QStringLiteral("默认头像");
      avatar = chatImage(QStringLiteral("默认头像"));
    }
    cell_->searchImageView->setPixmap(roundAvatar(avatar));
    cell_->departmentName->setText(departmentNameOf(*user));
    return cell_;
  }
  cell_->showContact(false);
  // The last row of the grouped room table is the entry row: with 2 rooms it is row 2, with 5
  // rooms it is row 3, after the three rooms shown.
  const bool entryRow = table == chatroomsTableView && row == numberOfRowsInTableView(table) - 1;
  if (entryRow) {
    cell_->imageName = QStringLiteral("消息管理器入口");
    cell_->searchImageView->setPixmap(roundAvatar(chatImage(QStringLiteral("消息管理器入口"))));
    cell_->chatroomNameLabel->setText(QStringLiteral("查看相关聊天记录"));
    return cell_;
  }
  const orb::ChatroomData* room = roomOf(itemAt(searchChatroomsArray, row));
  if (!room) return cell_;
  cell_->chatroomNameLabel->setText(searchText(room->chatName));
  if (room->isPersistent) {
    cell_->imageName = QStringLiteral("讨论组头像64");
    cell_->searchImageView->setPixmap(roundAvatar(chatImage(QStringLiteral("讨论组头像64"))));
  } else {
    cell_->imageName = QStringLiteral("临时讨论组");
    cell_->searchImageView->setPixmap(roundAvatar(chatImage(QStringLiteral("临时讨论组"))));
  }
  return cell_;
}

// Must follow the same row rules as tableViewViewForRow, so that the text matches what the row
// displays.
QString HistorySearchViewController::tableViewAccessibleTextOfRow(RecordTableView* table, int row) {
  using namespace historysearch_local;
  if (showsContacts(table)) {
    const orb::OrganizationUserData* user = userOf(itemAt(searchContactsArray, row));
    if (!user) return QString();
    const QString name = searchText(user->name);
    return name.isEmpty() ? searchText(user->e164) : name;
  }
  if (table == chatroomsTableView && row == numberOfRowsInTableView(table) - 1)
    return QStringLiteral("查看相关聊天记录");
  const orb::ChatroomData* room = roomOf(itemAt(searchChatroomsArray, row));
  return room ? searchText(room->chatName) : QString();
}

// ---- choosing

bool HistorySearchViewController::tableViewShouldSelectRow(RecordTableView* table, int row) {
  using namespace historysearch_local;
  // One click acts once, whichever path (the table's or the monitor's)
  // brings it first.
  if (acted_) return false;
  if (showsContacts(table)) {
    const orb::OrganizationUserData* user = userOf(itemAt(searchContactsArray, row));
    // For the user's own entry activateContact does nothing, so the popup stays open and a further
    // click can still act.
    if (user) {
      activateContact(*user);
      return false;
    }
  } else if (table == chatroomsTableView && row >= 0 && row == numberOfRowsInTableView(table) - 1) {
    acted_ = true;
    ++activations_;
    // Must precede the close only in the sense that it is part of the same choice; the search text
    // it passes on is not cleared by closing.
    openHistoryManage();
    clearViewController();
    return false;
  } else if (const orb::ChatroomData* room = roomOf(itemAt(searchChatroomsArray, row))) {
    if (table == showMoreTableView || row < 3) {
      activateChatroom(*room);
      return false;
    }
  }
  // Reached when the row has no usable record, such as -1 for a point below the rows: the popup
  // closes without counting an activation.
  acted_ = true;
  clearViewController();
  return false;
}

// The user reference points into the result list, so the chat and the history entry are filled
// first and the popup is closed last.
void HistorySearchViewController::activateContact(const orb::OrganizationUserData& user) {
  std::shared_ptr<const orb::ContactData> me = orb::OrbModel::getLoginUserContactData();
  // Compares only when both ids are present. It returns before the guard is set, so choosing
  // oneself neither opens a chat nor uses up the click.
  if (me && me->jid && user.jid && *me->jid == *user.jid) return;
  acted_ = true;
  ++activations_;
  auto contact = std::make_shared<orb::ContactData>();
  contact->niid = user.niid;
  contact->jid = user.jid;
  contact->name = user.name;
  contact->e164 = user.e164;
  contact->sort = user.sort;
  contact->portrait64 = user.portrait64;
  contact->department = user.defaultField;
  contact->state = static_cast<int64_t>(user.state);
  OrbViewController::shareInstance<ChatViewController>()->initP2pChat(contact, true);
  orb::HistoryData history;
  history.strType = std::string("P2PChat");
  history.strPeerString = user.jid;
  history.portrait = user.portrait64;
  history.strName = user.name;
  recordsHistoryListSendMessage(history);
  clearViewController();
}

void HistorySearchViewController::activateChatroom(const orb::ChatroomData& room) {
  acted_ = true;
  ++activations_;
  // A copy of its own, because closing the popup below may release the record that room refers to.
  const auto record = std::make_shared<const orb::ChatroomData>(room);
  orb::ChatMembers members;
  if (std::shared_ptr<orb::ChatroomsModel> rooms = recordsChatroomsModel())
    members = rooms->selectMembersByChatroomId(room.roomId.value_or(std::string()));
  OrbViewController::shareInstance<ChatViewController>()->initMultiChat(record, members, true);
  orb::HistoryData history;
  history.strType = std::string("IsPersistent");
  history.strPeerString = room.roomId;
  history.strName = room.chatName;
  recordsHistoryListSendMessage(history);
  clearViewController();
}

void HistorySearchViewController::openHistoryManage() {
  auto* window = OrbMacWindowController::shareInstance<HistoryManageWindowController>();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  // Centres a 680 by 526 window on the primary screen, including that screen's offset. With the
  // 1280 by 800 fallback it lands at x 300, y 137.
  window->setGeometry(area.x() + (area.width() - 680) / 2, area.y() + (area.height() - 526) / 2, 680, 526);
  window->showWindow();
  OrbViewController::shareInstance<HistoryManageViewController>()->initHistoryManageViewWithSearchString(searchString);
}

}  // namespace orbui
