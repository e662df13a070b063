/*
 * Runs a panel that lists one conversation's records in a table, with a search field and a pop-up
 * calendar. The table pulls its rows from here: a reload copies either the browse list or the
 * search results out of the model into activeRows_, and drawing, measuring and choosing a row then
 * read that copy. searchString decides which of the two lists is taken, so it has to be set or
 * cleared before the reload. The model's answers hop to the main queue before they touch a widget.
 * The view has to be loaded and the callbacks set before the model is aimed at a conversation, and
 * initChatHistoryViewWithChatModel keeps that order.
 */
#include "chat/chathistoryviewcontroller.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "base/ndcustomtextfield.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chathistorymodel.h"
#include "orb/chat/chatmodel.h"
#include "orb/store/records.h"

namespace orbui {

namespace chathistoryview_local {

constexpr int kTopBarHeight = 50;

QString recordText(const orb::OptText& text) { return text ? QString::fromStdString(*text) : QString(); }

// "yyyy-MM-dd HH:mm:ss" shown as "MM-dd HH:mm:ss" (empty when it does not read).
QString shownRecordTime(const orb::OptText& localTime) {
  // The year is dropped for display: "2024-03-05 09:07:01" becomes "03-05 09:07:01". A missing
  // time turns into an empty text here, fails to parse and so also shows as empty.
  const QDateTime time =
      QDateTime::fromString(recordText(localTime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return time.isValid() ? time.toString(QStringLiteral("MM-dd HH:mm:ss")) : QString();
}

// A record without a type matches no type name, so callers fall through to their default case.
bool recordIs(const orb::ChatData& chat, const char* type) { return chat.strType && *chat.strType == type; }

}  // namespace chathistoryview_local

// The left-mouse-down monitor of the open calendar: a press outside the
// calendar closes it; the press goes on.
class ChatHistoryViewController::MouseDownMonitor : public QObject {
 public:
  // The filter sits on the application, not on the panel, so that presses on widgets outside the
  // panel are seen too.
  explicit MouseDownMonitor(ChatHistoryViewController* owner) : QObject(owner), owner_(owner) {
    qApp->installEventFilter(this);
  }
  ~MouseDownMonitor() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The application filter also sees events sent to objects that are not widgets, such as native
    // windows; those are passed over.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // One press reaches the filter once per widget it climbs through;
    // the first one decides.
    if (mouse == lastEvent_) return false;
    // The address is kept for comparison and is not read through later, since the event is gone
    // once it has been delivered.
    lastEvent_ = mouse;
    NDCalendarViewController* calendar = owner_->calendarViewController_;
    if (!calendar || !calendar->parentWidget()) return false;
    // geometry() is in the parent's coordinates, so the global press point is mapped into the
    // parent before the two are compared.
    const QPoint inSuperview = calendar->parentWidget()->mapFromGlobal(mouse->globalPosition().toPoint());
    if (!calendar->geometry().contains(inSuperview)) {
      QPointer<ChatHistoryViewController> owner(owner_);
      // Closing deletes this monitor: after the event was let through.
      QMetaObject::invokeMethod(
          owner_, [owner] { if (owner) owner->closeCalendarView(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  ChatHistoryViewController* owner_;
  const QMouseEvent* lastEvent_ = nullptr;
};

ChatHistoryViewController::ChatHistoryViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatHistoryViewController"));
  chatHistoryModel_ = orb::ChatHistoryModel::create();
}

// cell_ is created without a parent, so it is deleted by hand; it is null if the view was not
// loaded, which delete accepts. The monitor is a child of this object, but it reads the owner's
// members on a press, so it goes here while they still exist.
ChatHistoryViewController::~ChatHistoryViewController() {
  delete cell_;
  delete mouseDownMonitor_;
  mouseDownMonitor_ = nullptr;
}

void ChatHistoryViewController::loadView() {
  using namespace chathistoryview_local;
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(280, 600);

  const RecordSearchControls search = makeRecordSearchControls(this);
  searchTextField = search.searchTextField;
  clearSearchButton = search.clearSearchButton;
  noSearchResultLabel = search.noSearchResultLabel;
  calendarButton = named(new QPushButton(this), "calendarButton");
  calendarButton->setCheckable(true);
  calendarButton->setFlat(true);
  calendarButton->setText(QStringLiteral("日历"));

  chatHistoryTableScrollView = named(new QFrame(this), "chatHistoryTableScrollView");
  chatHistoryTableView = named(new RecordTableView(this, chatHistoryTableScrollView), "chatHistoryTableView");
  noSearchResultLabel->raise();
  showNewestHistoryButton = named(new QPushButton(QStringLiteral("回到最新"), this), "showNewestHistoryButton");
  showNewestHistoryButton->hide();

  connect(searchTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  connect(searchTextField, &QLineEdit::returnPressed, this, [this] { searchFieldReturnPressed(); });
  connect(clearSearchButton, &QPushButton::clicked, this, [this] { clearSearchButtonClicked(); });
  connect(calendarButton, &QPushButton::clicked, this, [this] { calendarButtonClicked(); });
  connect(showNewestHistoryButton, &QPushButton::clicked, this, [this] { showNewestHistoryButtonClicked(); });
  // Scrolling drives both the button that leads back to the newest record and the loading of older
  // pages.
  connect(chatHistoryTableView, &RecordTableView::visibleRectChanged, this,
          [this](QRect visible) { baseScrollViewDidContentOffsetChange(visible); });
  // One cell serves the whole table: tableViewViewForRow refills it for the row asked for, so what
  // it returns holds good until the next call.
  cell_ = new ChatRecordTableCellView();
}

void ChatHistoryViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  selectSearchRow = -1;
}

void ChatHistoryViewController::resizeEvent(QResizeEvent* event) {
  using namespace chathistoryview_local;
  OrbMacViewController::resizeEvent(event);
  // The child widgets are null until loadView has made them, and a resize can come earlier.
  if (!isViewLoaded()) return;
  const int w = width();
  searchTextField->setGeometry(10, 10, std::max(0, w - 60), 30);
  // The clear button lies over the right end of the field. At a width of 280 the field spans 10 to
  // 230, the clear button 204 to 228 and the calendar button 238 to 268.
  clearSearchButton->setGeometry(std::max(0, w - 76), 13, 24, 24);
  calendarButton->setGeometry(std::max(0, w - 42), 10, 30, 30);
  chatHistoryTableScrollView->setGeometry(0, kTopBarHeight, w, std::max(0, height() - kTopBarHeight));
  // Takes the height of the frame that was sized on the line before, so the two lines must stay in
  // this order.
  chatHistoryTableView->setGeometry(0, 0, w, chatHistoryTableScrollView->height());
  noSearchResultLabel->setGeometry(0, kTopBarHeight + 40, w, 30);
  showNewestHistoryButton->setGeometry(std::max(0, w - 100), std::max(0, height() - 44), 90, 30);
  showNewestHistoryButton->raise();
}

void ChatHistoryViewController::freshUIByLanguage() {}

// Puts the panel back to plain browsing. Unlike clearSearchButtonClicked it does not tell the chat
// view that the search is over.
void ChatHistoryViewController::clearViewController() {
  closeCalendarView();
  if (!isViewLoaded()) return;
  resetSearch();
}

void ChatHistoryViewController::resetSearch() {
  // clear() does not emit textEdited, so this does not come back through controlTextDidChange.
  searchTextField->clear();
  searchString.clear();
  clearSearchButton->hide();
  noSearchResultLabel->hide();
  selectSearchRow = -1;
  // Row marks go by row number; left in place, they would show on unrelated rows of the browse
  // list.
  chatHistoryTableView->clearRowBackgrounds();
  chatHistoryTableView->reloadData();
}

// ---- the model

void ChatHistoryViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The callbacks hold a guarded pointer, not the controller itself. It is checked on the main
  // queue, because the controller may be destroyed between the queuing and the run.
  QPointer<ChatHistoryViewController> self(this);
  chatHistoryModel_->setInitCalendarChatHistoryFinshBlock([self](bool pageUp, bool noScroll, bool toTop) {
    mtc::platform::MainQueue::async([self, pageUp, noScroll, toTop] {
      if (self) self->browseListChanged(pageUp, noScroll, toTop);
    });
  });
  chatHistoryModel_->setChatHistorySearchResultBlock([self](bool empty) {
    mtc::platform::MainQueue::async([self, empty] {
      if (self) self->showChatHistorySearchResult(empty);
    });
  });
  // The text handed in is not used; an open calendar just redraws its days.
  chatHistoryModel_->setChatHistoryWithDateResultBlock([self](std::string) {
    mtc::platform::MainQueue::async([self] {
      if (!self || !self->calendarViewController_) return;
      if (self->calendarViewController_->parentWidget() && self->calendarViewController_->isVisible())
        self->calendarViewController_->updateDayCollectionView();
    });
  });
}

// Brings the table in line with a changed browse list, in one of three ways: to the top, keeping
// the place after older rows were put in front, or to the last row unless noScroll. During a
// search the count is still brought up to date, but the scrolling is left out, because the table
// then shows results, not the browse list.
void ChatHistoryViewController::browseListChanged(bool pageUp, bool noScroll, bool toTop) {
  if (!isViewLoaded()) return;
  const uint64_t count = chatHistoryModel_->calendarChatHistoryArray().size();
  if (toTop) {
    chatHistoryCount = count;
    chatHistoryTableView->reloadData();
    if (!isSearching()) chatHistoryTableView->scrollToDocumentY(0);
    return;
  }
  if (pageUp) {
    const uint64_t old = chatHistoryCount;
    // The same count means no older rows came, so the table and its position are left alone.
    if (count == old) return;
    chatHistoryCount = count;
    chatHistoryTableView->reloadData();
    // A shrunken list has to leave here: both counts are unsigned, and count - old would wrap to a
    // huge number of rows.
    if (isSearching() || count < old) return;
    int offset = 0;
    // The new rows stand in front, so the old first row now begins after their summed heights.
    // Going from 30 to 50 rows, rows 0 to 19 are new; at 65 each the offset is 1300. The heights
    // come from the rows taken by the reload above, which therefore has to run first.
    for (uint64_t row = 0; row < count - old; ++row)
      offset += chatHistoryTableView->heightOfRow(static_cast<int>(row));
    chatHistoryTableView->scrollToDocumentY(offset);
    return;
  }
  chatHistoryCount = count;
  chatHistoryTableView->reloadData();
  if (!noScroll && !isSearching()) chatHistoryTableView->scrollRowToVisible(chatHistoryTableView->numberOfRows() - 1);
}

void ChatHistoryViewController::initChatHistoryViewWithChatModel(std::shared_ptr<orb::ChatModel> chatModel) {
  loadViewIfNeeded();
  // Set before the model is aimed, so that the answer to the first load finds its callback.
  setModelCallback();
  if (chatModel) {
    const int32_t type = chatModel->chatType();
    // A room is looked up by its roomId, a single peer by its jid; a missing one is passed as an
    // empty text. With a null chat model or another type, the model is not aimed anew.
    if (type == 2) {
      std::shared_ptr<const orb::ChatroomData> room = chatModel->chatroomData();
      chatHistoryModel_->initChatHistoryModelWithChatType(2, room && room->roomId ? *room->roomId : std::string());
    } else if (type == 1) {
      std::shared_ptr<const orb::ContactData> peer = chatModel->p2pContactData();
      chatHistoryModel_->initChatHistoryModelWithChatType(1, peer && peer->jid ? *peer->jid : std::string());
    }
  }
  showNewestHistoryButton->hide();
}

void ChatHistoryViewController::updateChatHistoryTableViewWithNewMessage(std::shared_ptr<const orb::ChatData> chat) {
  if (!isViewLoaded()) return;
  chatHistoryTableView->reloadData();
  if (!chat) return;
  showNewestHistoryButton->show();
  showNewestHistoryButton->raise();
  // Records of other types reveal the button but are not handed to the browse list.
  if (chathistoryview_local::recordIs(*chat, "Chat") || chathistoryview_local::recordIs(*chat, "Picture"))
    chatHistoryModel_->updateCalendarChatHistoryArrayWithNewChat(*chat);
}

// ---- the rows

namespace chathistoryview_local {

// The record of the active list at the row (null beyond it).
const orb::ChatData* recordAt(const std::vector<orb::ChatData>& rows, int row) {
  // The sign is checked first, since a negative row cast to size_t would become a huge index. The
  // pointer returned points into the vector and goes stale when activeRows_ is next replaced.
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return nullptr;
  return &rows[static_cast<size_t>(row)];
}

}  // namespace chathistoryview_local


QImage ChatHistoryViewController::pictureOf(const orb::ChatData& chat) {
  using namespace chathistoryview_local;
  // A received picture whose nSendResult is not 2 gives a null image without asking the cache; a
  // missing result counts as 0. Pictures in the other direction go straight to the cache.
  if (chat.strMsgDirection && *chat.strMsgDirection == "Receive" && chat.nSendResult.value_or(0) != 2) return {};
  return RecordPictureCache::instance()->picture(chatHistoryModel_->chatType() == 1, recordText(chat.strMsgInfo),
                                                 recordText(chat.strLocalTime));
}

int ChatHistoryViewController::numberOfRowsInTableView(RecordTableView*) {
  // The snapshot the table shows until its next reload.
  activeRows_ = isSearching() ? chatHistoryModel_->searchResultArray() : chatHistoryModel_->calendarChatHistoryArray();
  return static_cast<int>(activeRows_.size());
}

QWidget* ChatHistoryViewController::tableViewViewForRow(RecordTableView* table, int row) {
  using namespace chathistoryview_local;
  const orb::ChatData* chat = recordAt(activeRows_, row);
  const double cellWidth = table->width();
  // Must match the text width in tableViewHeightOfRow, or the text is wrapped for one width and
  // the row measured for another. A table 280 wide gives 240.
  const double textWidth = cellWidth - 40;
  if (isSearching()) {
    // The flags switch, in order, the name line, the text, the picture and the date label. Search
    // results are drawn as name and text whatever their type.
    cell_->showParts(true, true, false, false);
    if (!chat) return cell_;
    cell_->setChatRecordSendName(recordText(chat->strName), shownRecordTime(chat->strLocalTime), cellWidth);
    const QString text = recordText(chat->strMsgInfo);
    cell_->setContentText(text, searchString);
    cell_->chatRecordContentHeightConstraint =
        static_cast<int>(ChatRecordTableCellView::getChatRecordContentHeight(text, textWidth));
    // Runs after the text and its height are set, as the parts are laid out from them.
    cell_->layoutParts();
    return cell_;
  }
  if (!chat) return cell_;
  if (recordIs(*chat, "MultiHint")) {
    cell_->showParts(false, false, false, true);
    cell_->chatDateLabel->setText(recordText(chat->strMsgInfo));
    return cell_;
  }
  cell_->setChatRecordSendName(recordText(chat->strName), shownRecordTime(chat->strLocalTime), cellWidth);
  if (recordIs(*chat, "Picture")) {
    cell_->showParts(true, false, true, false);
    cell_->setPicture(pictureOf(*chat), textWidth);
    return cell_;
  }
  cell_->showParts(true, true, false, false);
  const QString text = recordText(chat->strMsgInfo);
  cell_->setContentText(text, QString());
  cell_->chatRecordContentHeightConstraint =
      static_cast<int>(ChatRecordTableCellView::getChatRecordContentHeight(text, textWidth));
  cell_->layoutParts();
  return cell_;
}

// A row is its content plus 43 for the rest of the cell: text measured at 34 gives 77. Date
// headers are a fixed 35, and a missing record or another type gets 65. A picture row is measured
// with whatever pictureOf returns at that moment, so its height can differ once the picture is
// there.
int ChatHistoryViewController::tableViewHeightOfRow(RecordTableView* table, int row) {
  using namespace chathistoryview_local;
  const orb::ChatData* chat = recordAt(activeRows_, row);
  if (!chat) return 65;
  const double textWidth = table->width() - 40;
  if (recordIs(*chat, "MultiHint")) return 35;
  if (recordIs(*chat, "Chat"))
    return static_cast<int>(ChatRecordTableCellView::getChatRecordContentHeight(recordText(chat->strMsgInfo), textWidth)) +
           43;
  if (recordIs(*chat, "Picture")) return ChatRecordTableCellView::pictureHeight(pictureOf(*chat), textWidth) + 43;
  return 65;
}

bool ChatHistoryViewController::tableViewShouldSelectRow(RecordTableView* table, int row) {
  // Rows of the browse list cannot be chosen.
  if (!isSearching()) return false;
  const orb::ChatData* chat = chathistoryview_local::recordAt(activeRows_, row);
  if (!chat) return false;
  // The chat view gets its own copy, because the next reload replaces activeRows_.
  OrbViewController::shareInstance<ChatViewController>()->jumpShowChatRecord(std::make_shared<const orb::ChatData>(*chat));
  if (row != selectSearchRow) {
    // The marked row may lie beyond a newer, shorter result list, such as row 8 when 3 rows are
    // left, so it is checked before it is painted white.
    if (selectSearchRow >= 0 && selectSearchRow < table->numberOfRows())
      table->setRowBackground(static_cast<int>(selectSearchRow), Qt::white);
    table->setRowBackground(row, chatcolors::selectedRow());
    selectSearchRow = row;
  }
  // The table is refused its own selection; the background colour set above is the mark.
  return false;
}

QString ChatHistoryViewController::tableViewAccessibleTextOfRow(RecordTableView*, int row) {
  using namespace chathistoryview_local;
  const orb::ChatData* chat = recordAt(activeRows_, row);
  if (!chat) return QString();
  if (!isSearching() && recordIs(*chat, "MultiHint")) return recordText(chat->strMsgInfo);
  // Name and time go in through one arg call, so a "%2" inside a name stays as it is. The message
  // is appended afterwards and is not scanned for place marks at all.
  QString text = QStringLiteral("%1 %2 ").arg(recordText(chat->strName), shownRecordTime(chat->strLocalTime));
  text += recordIs(*chat, "Picture") ? QStringLiteral("[图片]") : recordText(chat->strMsgInfo);
  return text;
}

// ---- scrolling

void ChatHistoryViewController::baseScrollViewDidContentOffsetChange(const QRect& visible) {
  if (isSearching() || !isViewLoaded()) return;
  const int rows = chatHistoryTableView->numberOfRows();
  const int lastHeight = rows > 0 ? chatHistoryTableView->heightOfRow(rows - 1) : 0;
  const int tableHeight = chatHistoryTableView->documentHeight();
  const int viewHeight = chatHistoryTableView->viewport()->height();
  // The button shows once the view is scrolled up by more than the last row's height. With a
  // document of 2000, a viewport of 500 and a last row of 77, the bottom position is 1500 and the
  // button appears below 1423.
  showNewestHistoryButton->setVisible(visible.top() < tableHeight - viewHeight - lastHeight);
  if (showNewestHistoryButton->isVisible()) showNewestHistoryButton->raise();
  // Reaching the top asks for an older page; an empty table also stands at 0 and must not ask.
  if (visible.top() == 0 && rows > 0) chatHistoryModel_->selectPageChatWithIsFirst(false);
}

void ChatHistoryViewController::showNewestHistoryButtonClicked() {
  chatHistoryTableView->scrollRowToVisible(chatHistoryTableView->numberOfRows() - 1);
}

// ---- searching

void ChatHistoryViewController::searchFieldReturnPressed() {
  // A search starts here, on Return; typing just shows the clear button. The results come later
  // through showChatHistorySearchResult, and until then the reload below shows what the model
  // holds. An empty text turns isSearching off and brings the browse list back.
  searchString = searchTextField->text();
  showNewestHistoryButton->hide();
  chatHistoryModel_->searchChatRecordContent(searchString.toStdString());
  OrbViewController::shareInstance<ChatViewController>()->setIsSearchChatRecord(searchString);
  chatHistoryTableView->reloadData();
}

void ChatHistoryViewController::controlTextDidChange() {
  // Deleting the last character by hand ends the search just as the clear button does.
  if (searchTextField->text().isEmpty()) {
    clearSearchButtonClicked();
    return;
  }
  clearSearchButton->show();
  clearSearchButton->raise();
}

void ChatHistoryViewController::clearSearchButtonClicked() {
  resetSearch();
  OrbViewController::shareInstance<ChatViewController>()->setIsSearchChatRecord(QString());
  // Starting the search hid the button to the newest record, so its state is worked out again.
  // This has to follow resetSearch, because the call returns at once while a search is on.
  baseScrollViewDidContentOffsetChange(chatHistoryTableView->visibleDocumentRect());
}

// The answer is queued, so it can arrive after the search was cleared; the label then stays hidden
// because isSearching is checked again here.
void ChatHistoryViewController::showChatHistorySearchResult(bool empty) {
  if (!isViewLoaded()) return;
  chatHistoryTableView->reloadData();
  // The empty text searches too, but the browse list stays on screen.
  noSearchResultLabel->setVisible(empty && isSearching());
  if (noSearchResultLabel->isVisible()) noSearchResultLabel->raise();
}

// ---- the calendar

void ChatHistoryViewController::calendarButtonClicked() {
  // Made on first use, then kept and shown again; closing merely hides it.
  if (!calendarViewController_) calendarViewController_ = new NDCalendarViewController(this);
  calendarViewController_->setDelegate(this);
  calendarViewController_->setParent(this);
  calendarViewController_->setGeometry(10, 60, 240, 260);
  calendarViewController_->show();
  calendarViewController_->raise();
  // A checkable button flips with each click, so the state is set outright to agree with the open
  // calendar.
  calendarButton->setChecked(true);
  if (!mouseDownMonitor_) mouseDownMonitor_ = new MouseDownMonitor(this);
}

void ChatHistoryViewController::closeCalendarView() {
  // Callers need not know whether the calendar is open; with none showing, nothing happens.
  if (!calendarViewController_ || !calendarViewController_->isVisible()) return;
  calendarViewController_->hide();
  delete mouseDownMonitor_;
  mouseDownMonitor_ = nullptr;
  calendarButton->setChecked(false);
}

void ChatHistoryViewController::updateCalendarWithMonth(const QString& monthKey) {
  if (monthKey.isEmpty()) return;
  chatHistoryModel_->selectChatHistoryCountInMonth(monthKey.toStdString());
}

bool ChatHistoryViewController::setSelectableWithCalendarDate(const QString& dayKey) {
  const orb::ChatHistoryModel::CountDictionary counts = chatHistoryModel_->chatHistoryCountDictionary();
  // A day can be picked if it has an entry at all; the number stored there is not looked at.
  return counts.count(dayKey.toStdString()) > 0;
}

void ChatHistoryViewController::selectCalendarWithDate(const QString& dayKey) {
  if (dayKey.isNull()) return;
  const std::string key = dayKey.toStdString();
  // Both dictionaries are held in locals, so the iterators below stay valid until the end of the
  // method.
  const orb::ChatHistoryModel::DayDictionary days = chatHistoryModel_->calendarChatDictionary();
  const orb::ChatHistoryModel::CountDictionary counts = chatHistoryModel_->chatHistoryCountDictionary();
  auto range = days.find(key);
  auto count = counts.find(key);
  const uint64_t dayCount = count == counts.end() ? 0 : count->second;
  // A day's rows are its date header plus its records, so the day is fully loaded when the length
  // is the count plus one. With 5 records and a length of 6 the table just scrolls; with a length
  // of 4 the model has to load up to that day. During a search the row numbers would not fit the
  // table, so the model is asked as well.
  if (range != days.end() && range->second.length == dayCount + 1 && !isSearching()) {
    // The last row is brought into view first and the header second, so the header ends up visible
    // even if the day is taller than the view. For location 40 and length 6 these are rows 45 and
    // 40.
    chatHistoryTableView->scrollRowToVisible(static_cast<int>(range->second.location + range->second.length - 1));
    chatHistoryTableView->scrollRowToVisible(static_cast<int>(range->second.location));
  } else {
    chatHistoryModel_->selectChatHistoryToDate(key);
  }
  closeCalendarView();
}

}  // namespace orbui
