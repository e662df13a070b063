// The chat-record browser over the real record model and a real store file:
// the newest page, older pages that keep the view still, the newest button,
// the search, messages arriving while it is open and the calendar.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ndcalendarviewcontroller.h"
#include "base/ndcustomtextfield.h"
#include "chat/chathistoryviewcontroller.h"
#include "chat/chatrecordtablecellview.h"
#include "chatui_fixture.h"
#include "orb/chat/chathistorymodel.h"
#include "orb/chat/chatmodel.h"
#include "orb/store/chatstore.h"

namespace {

using orbui::ChatHistoryViewController;
using orbui::OrbViewController;
using orbui::RecordTableView;

// Every record is stored under this JID and SetUp points the model at it, so the browser opens on
// the conversation that the records belong to.
constexpr const char* kBrowsePeer = "bob@orb.test";

// Counts minutes from 08:00, so n = 94 gives 8 + 94 / 60 = 09 and 94 % 60 = 34, that is
// "09:34:00". The zero-padded fields make text order and time order agree. Keep n below 960, where
// the hour would reach 24.
std::string BrowseTime(int day, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-%02d %02d:%02d:00", day, 8 + n / 60, n % 60);
  return text;
}

// Builds a received one-to-one record. An empty text becomes "message " plus the context id, so
// records made in bulk still differ in their text.
orb::ChatData BrowseRecord(int day, int n, int64_t context, const std::string& text = "") {
  orb::ChatData c;
  c.strChatJid = std::string(kBrowsePeer);
  c.strSourceJid = std::string(kBrowsePeer);
  c.strName = std::string("Bob");
  c.strType = std::string("Chat");
  c.strMsgInfo = text.empty() ? "message " + std::to_string(context) : text;
  c.strLocalTime = BrowseTime(day, n);
  c.nContextID = context;
  c.strMsgDirection = std::string("Receive");
  c.nSendResult = 2;
  return c;
}

// Each test stores its records first, then calls Open, which loads the newest page, and then
// drives the browser through its own handlers. Row numbers count the day headers as well as the
// records, so ten days of ten records make 110 rows.
class RecordsBrowserTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ChatGuiTest::SetUp();
    // Fixes today inside the month the records use. DayItem looks only for December 2026, so the
    // calendar must open on that month whatever the real date is.
    orbui::NDCalendarViewController::setTodayForTest([] { return QDate(2026, 12, 31); });
    browser_ = OrbViewController::newInstance<ChatHistoryViewController>();
    browser_->resize(280, 600);
    browser_->show();
    // The chat type and the contact must be in the model before Open hands it to the browser.
    model->setChatType(1);
    model->setP2pContactData(Peer(kBrowsePeer, "Bob"));
    drain();
  }
  void TearDown() override {
    // A test may end with the calendar open, as the last one does, so it is closed before the
    // browser is hidden.
    browser_->closeCalendarView();
    browser_->hide();
    // The replaced date is static and outlives the fixture, so it is taken back for whatever runs
    // next.
    orbui::NDCalendarViewController::setTodayForTest(nullptr);
    orbuitest::ChatGuiTest::TearDown();
  }
  // Inserts each record with an operation of its own, in the given order, and drains once at the
  // end. The records are meant to be in the store before a test opens or reloads the list.
  void Store(const std::vector<orb::ChatData>& records) {
    for (const orb::ChatData& r : records) {
      auto op = orb::ChatOperation::create();
      op->operationType = orb::ChatOperation::insertChatType;
      op->chatData = r;
      op->startOperation();
    }
    drain();
  }
  // `perDay` records on each of the days, context ids counting from 1.
  void StoreDays(int firstDay, int lastDay, int perDay) {
    std::vector<orb::ChatData> records;
    // Continues from the last id used, so repeated calls never reuse one: ten records on day 9
    // take 1 to 10 and the next 95 take 11 to 105.
    int64_t context = nextContext_;
    for (int day = firstDay; day <= lastDay; ++day)
      for (int n = 0; n < perDay; ++n) records.push_back(BrowseRecord(day, n, context++));
    nextContext_ = context;
    Store(records);
  }
  RecordTableView* Table() { return browser_->chatHistoryTableView; }
  // Reads a row as its accessible text. A header row gives just the date, such as "2026-12-06",
  // while a record row starts with the name and a short time.
  QString RowText(int row) { return Table()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString(); }
  // Compares the whole text, so a record of the same day does not match. Gives -1 when the day is
  // not loaded, and the number goes stale as soon as older rows come in above.
  int HeaderRow(const QString& day) {
    for (int i = 0; i < Table()->numberOfRows(); ++i)
      if (RowText(i) == day) return i;
    return -1;
  }
  // Waits for the row count because the page arrives later than the call. On a timeout it reports
  // the count reached and returns false, so the caller's ASSERT_TRUE ends the test.
  bool Open(int rows) {
    browser_->initChatHistoryViewWithChatModel(model);
    const bool ok = waitFor([&] { return Table()->numberOfRows() == rows; });
    if (!ok) ADD_FAILURE() << "rows: " << Table()->numberOfRows() << " of " << rows;
    return ok;
  }
  // Finds a day by its full date text, with the day padded to two digits: 5 is looked up as "05".
  // The calendar controller must already exist, and a day not in the grid gives null.
  orbui::NDDayCollectionViewItem* DayItem(int day) {
    auto* grid = browser_->calendarViewController()->dayCollectionView;
    const QString key = QStringLiteral("2026 年 12 月 %1 日").arg(day, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < grid->numberOfItems(); ++i)
      if (grid->itemAtIndex(i)->dateString == key) return grid->itemAtIndex(i);
    return nullptr;
  }
  // Turns a day into its position in the grid, which is what the selection handler takes. This
  // need not be the day number, so it is found by comparing items.
  int DayIndex(int day) {
    auto* grid = browser_->calendarViewController()->dayCollectionView;
    for (int i = 0; i < grid->numberOfItems(); ++i)
      if (grid->itemAtIndex(i) == DayItem(day)) return i;
    return -1;
  }

  ChatHistoryViewController* browser_ = nullptr;
  // The next unused context id for StoreDays. Records stored by hand use ids well above it, such
  // as 100 or 999.
  int64_t nextContext_ = 1;
};

TEST_F(RecordsBrowserTest, NewestPageAtTheBottomOlderPagesKeepTheViewStill) {
  StoreDays(1, 15, 10);  // 150 records, 10 a day
  // The newest 100: days 6 to 15, each under its header.
  ASSERT_TRUE(Open(110));
  EXPECT_EQ(RowText(0), QStringLiteral("2026-12-06"));
  EXPECT_EQ(browser_->tableViewHeightOfRow(Table(), 0), 35);
  EXPECT_TRUE(RowText(1).startsWith(QStringLiteral("Bob 12-06 08:00:00 ")));
  // QRect's bottom is top + height - 1, so one is added before comparing it with the document's
  // height.
  EXPECT_EQ(Table()->visibleDocumentRect().bottom() + 1, Table()->documentHeight());
  EXPECT_FALSE(browser_->showNewestHistoryButton->isVisible());
  // The browser's own count includes the headers too: 100 records and 10 dates.
  EXPECT_EQ(browser_->chatHistoryCount, 110u);

  // One row up from the bottom: still no button; further up: the button.
  const int bottomTop = Table()->visibleDocumentRect().top();
  // The button's threshold is the height of the last row. Exactly that far above the bottom it
  // stays hidden, and one more pixel shows it.
  const int lastHeight = Table()->heightOfRow(109);
  Table()->scrollToDocumentY(bottomTop - lastHeight);
  drain();
  EXPECT_FALSE(browser_->showNewestHistoryButton->isVisible());
  Table()->scrollToDocumentY(bottomTop - lastHeight - 1);
  drain();
  EXPECT_TRUE(browser_->showNewestHistoryButton->isVisible());

  // The top: 20 older records (days 4 and 5) come in above, the rows seen stay.
  Table()->scrollToDocumentY(0);
  // 110 rows plus 20 records and 2 new headers make 132. Reaching the top is what starts the load,
  // and it ends later, hence the wait.
  ASSERT_TRUE(waitFor([&] { return Table()->numberOfRows() == 132; }));
  EXPECT_EQ(RowText(0), QStringLiteral("2026-12-04"));
  // The 22 new rows push the former first row from 0 to 22. The view's top must move by the same
  // height, or the reader would suddenly see other messages.
  EXPECT_EQ(HeaderRow(QStringLiteral("2026-12-06")), 22);
  EXPECT_EQ(Table()->visibleDocumentRect().top(), Table()->rectOfRow(22).top());
  EXPECT_EQ(browser_->chatHistoryCount, 132u);

  // The newest button brings the last record back into view.
  browser_->showNewestHistoryButtonClicked();
  drain();
  EXPECT_EQ(Table()->visibleDocumentRect().bottom() + 1, Table()->documentHeight());
  EXPECT_FALSE(browser_->showNewestHistoryButton->isVisible());
}

TEST_F(RecordsBrowserTest, ADayAcrossAPageBoundaryHasOneHeader) {
  StoreDays(9, 9, 10);
  // Day 10 fills 95 places of the first page, so the page takes just the last 5 records of day 9
  // and the boundary falls inside that day.
  StoreDays(10, 10, 95);
  ASSERT_TRUE(Open(102));  // 95 + 5 records, two headers
  Table()->scrollToDocumentY(0);
  // The 5 remaining records come in without a second header: 105 records and 2 headers are 107
  // rows, where a repeated header would make 108.
  ASSERT_TRUE(waitFor([&] { return Table()->numberOfRows() == 107; }));
  int headers = 0;
  for (int i = 0; i < Table()->numberOfRows(); ++i) headers += RowText(i) == QStringLiteral("2026-12-09");
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(HeaderRow(QStringLiteral("2026-12-09")), 0);
  // Row 0 is the header of day 9 and rows 1 to 10 are its records, so day 10 starts at row 11.
  EXPECT_EQ(HeaderRow(QStringLiteral("2026-12-10")), 11);
}

TEST_F(RecordsBrowserTest, SearchHighlightsTheLiteralTextAndChoosesResults) {
  StoreDays(1, 2, 3);
  Store({BrowseRecord(3, 0, 100, "Hello World"), BrowseRecord(3, 1, 101, "say hello again")});
  // Six records and the two added here lie on three days, which gives 8 + 3 = 11 rows.
  ASSERT_TRUE(Open(11));
  // Another letter case finds both; only a literal occurrence is marked.
  browser_->searchTextField->setText(QStringLiteral("HELLO"));
  browser_->searchFieldReturnPressed();
  // Search results have no day headers, so the row count equals the number of matches.
  ASSERT_TRUE(waitFor([&] { return Table()->numberOfRows() == 2; }));
  EXPECT_FALSE(browser_->noSearchResultLabel->isVisible());
  // Asking for a row's view fills one shared cell and returns it. The pointer is kept, and later
  // calls refill the same cell with another row.
  auto* cell = static_cast<orbui::ChatRecordTableCellView*>(browser_->tableViewViewForRow(Table(), 0));
  // "ello" occurs in both messages, so the check does not depend on which result comes first.
  EXPECT_TRUE(cell->chatRecordContentLabel->text().contains(QStringLiteral("ello")));
  EXPECT_EQ(cell->chatRecordContentLabel->markStart(), -1);
  EXPECT_TRUE(cell->chatDateView->isHidden());
  browser_->searchTextField->setText(QStringLiteral("World"));
  browser_->searchFieldReturnPressed();
  ASSERT_TRUE(waitFor([&] { return Table()->numberOfRows() == 1; }));
  // Called for its effect only: it fills the shared cell with the single new result.
  browser_->tableViewViewForRow(Table(), 0);
  EXPECT_EQ(cell->chatRecordContentLabel->text(), QStringLiteral("Hello World"));
  // "World" starts at index 6 of "Hello World", after five letters and a space.
  EXPECT_EQ(cell->chatRecordContentLabel->markStart(), 6);
  EXPECT_EQ(cell->chatRecordContentLabel->markColor(), QColor(Qt::yellow));
  EXPECT_EQ(cell->chatRecordTimeLabel->text(), QStringLiteral("12-03 08:00:00"));
  // Choosing it twice keeps its highlight.
  browser_->tableViewShouldSelectRow(Table(), 0);
  EXPECT_EQ(browser_->selectSearchRow, 0);
  EXPECT_EQ(Table()->rowBackground(0), QColor(215, 217, 218));
  browser_->tableViewShouldSelectRow(Table(), 0);
  EXPECT_EQ(Table()->rowBackground(0), QColor(215, 217, 218));
  // Nothing found: the label.
  browser_->searchTextField->setText(QStringLiteral("absent"));
  browser_->searchFieldReturnPressed();
  // Waits for the label, since it appears once the search has come back with nothing.
  ASSERT_TRUE(waitFor([&] { return browser_->noSearchResultLabel->isVisible(); }));
  EXPECT_EQ(Table()->numberOfRows(), 0);
  // Emptying the field returns to the browse list.
  browser_->clearSearchButtonClicked();
  drain();
  EXPECT_EQ(Table()->numberOfRows(), 11);
  EXPECT_FALSE(browser_->noSearchResultLabel->isVisible());
  EXPECT_EQ(browser_->selectSearchRow, -1);
  // Return in an empty field searches the empty text; the browse list stays.
  browser_->searchFieldReturnPressed();
  // Nothing is expected to change, so the queue is drained instead of waiting for a condition that
  // already holds.
  drain();
  EXPECT_EQ(Table()->numberOfRows(), 11);
  EXPECT_FALSE(browser_->noSearchResultLabel->isVisible());
  // Row 1 is a record, not a header, and is still refused: rows can be chosen in the search
  // results but not in the browse list.
  EXPECT_FALSE(browser_->tableViewShouldSelectRow(Table(), 1));
}

TEST_F(RecordsBrowserTest, ANewMessageReloadsWithoutScrollingAndShowsTheNewestButton) {
  StoreDays(1, 10, 10);
  ASSERT_TRUE(Open(110));
  // Stops between the two ends, as the top would ask for older records and the bottom would keep
  // the newest button hidden.
  Table()->scrollToDocumentY(400);
  drain();
  const int top = Table()->visibleDocumentRect().top();
  orb::ChatData arrived = BrowseRecord(31, 0, 999, "just now");
  // The record goes into the store before the browser is told of it, because the reload reads the
  // store.
  Store({arrived});
  browser_->updateChatHistoryTableViewWithNewMessage(std::make_shared<const orb::ChatData>(arrived));
  // The new day brings a header and a record, 110 + 2. All 101 records stay loaded, so the reload
  // is not cut back to the first page's 100.
  ASSERT_TRUE(waitFor([&] { return Table()->numberOfRows() == 112; }));
  // The new rows are below the view, so an unchanged pixel position means the same messages are
  // still seen.
  EXPECT_EQ(Table()->visibleDocumentRect().top(), top);
  EXPECT_TRUE(browser_->showNewestHistoryButton->isVisible());
  EXPECT_EQ(RowText(110), QStringLiteral("2026-12-31"));
}

TEST_F(RecordsBrowserTest, TheCalendarPicksDaysWithRecords) {
  StoreDays(1, 15, 10);
  ASSERT_TRUE(Open(110));
  browser_->calendarButtonClicked();
  drain();
  orbui::NDCalendarViewController* calendar = browser_->calendarViewController();
  ASSERT_NE(calendar, nullptr);
  EXPECT_TRUE(calendar->isVisible());
  EXPECT_EQ(calendar->geometry(), QRect(10, 60, 240, 260));
  EXPECT_TRUE(browser_->calendarButton->isChecked());
  EXPECT_TRUE(browser_->hasMouseDownMonitor());
  // The month's counts arrive; exactly the days with records can be picked.
  ASSERT_TRUE(waitFor([&] { return DayItem(1) && DayItem(1)->isSelectable; }));
  for (int day = 1; day <= 31; ++day) EXPECT_EQ(DayItem(day)->isSelectable, day <= 15) << day;
  EXPECT_TRUE(DayItem(31)->isCurrentDate);

  // A loaded day: scrolled to its header, the calendar closed.
  calendar->collectionViewDidSelectItem(DayIndex(12));
  drain();
  const int header = HeaderRow(QStringLiteral("2026-12-12"));
  ASSERT_GE(header, 0);
  EXPECT_EQ(Table()->visibleDocumentRect().top(), Table()->rectOfRow(header).top());
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_FALSE(browser_->calendarButton->isChecked());
  EXPECT_FALSE(browser_->hasMouseDownMonitor());

  // An older day: loaded back to it and shown at the top.
  browser_->calendarButtonClicked();
  drain();
  calendar->collectionViewDidSelectItem(DayIndex(2));
  // (At the top the next older page comes in above, keeping the day in place.)
  ASSERT_TRUE(waitFor([&] {
    const int row = HeaderRow(QStringLiteral("2026-12-02"));
    return row >= 0 && Table()->visibleDocumentRect().top() == Table()->rectOfRow(row).top() &&
           Table()->numberOfRows() == 165;
  })) << RowText(0).toStdString() << " rows " << Table()->numberOfRows();
  EXPECT_EQ(RowText(0), QStringLiteral("2026-12-01"));
  EXPECT_FALSE(calendar->isVisible());
}

TEST_F(RecordsBrowserTest, APressOutsideTheCalendarClosesItAndStillActs) {
  StoreDays(1, 12, 10);
  ASSERT_TRUE(Open(110));
  // Away from the top, so that no older page is loaded (days 1 and 2 are still in the store), and
  // far enough from the bottom to show the button.
  Table()->scrollToDocumentY(200);
  drain();
  ASSERT_TRUE(browser_->showNewestHistoryButton->isVisible());
  browser_->calendarButtonClicked();
  drain();
  // One click has to do two things: its press closes the calendar, and the button still receives
  // it and scrolls to the newest record.
  QTest::mouseClick(browser_->showNewestHistoryButton, Qt::LeftButton);
  drain();
  EXPECT_FALSE(browser_->calendarViewController()->isVisible());
  EXPECT_FALSE(browser_->hasMouseDownMonitor());
  EXPECT_EQ(Table()->visibleDocumentRect().bottom() + 1, Table()->documentHeight());
  // A press inside the calendar leaves it open.
  browser_->calendarButtonClicked();
  drain();
  QTest::mouseClick(browser_->calendarViewController()->dateHeaderLabel, Qt::LeftButton);
  drain();
  EXPECT_TRUE(browser_->calendarViewController()->isVisible());
}

}  // namespace
