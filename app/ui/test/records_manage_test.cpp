// The message manager over the real model and a real store file: opening
// with a text, expanding and collapsing, choosing a message, ending the
// search, pictures.
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "chat/chatimages.h"
#include "chat/chatrecordtablecellview.h"
#include "chat/historymanageviewcontroller.h"
#include "chatui_fixture.h"
#include "orb/datafolders.h"
#include "orb/store/chatstore.h"
#include "orb/timeutil.h"

namespace {

using orbui::HistoryManageViewController;
using orbui::OrbViewController;

// A peer whose JID is as long as the login user's ("alice@orb.test").
constexpr const char* kManagePeer = "bobby@orb.test";
constexpr const char* kManageRoom = "room-1@conference.orb.test";

// Makes a received record whose source is the conversation itself, for a room as well as for a
// single peer. For a picture, the text is its file name. The send result is 2 unless a test
// changes it.
orb::ChatData ManageRecord(const std::string& chatJid, const std::string& type, const std::string& text,
                           const std::string& time, int64_t context) {
  orb::ChatData c;
  c.strChatJid = chatJid;
  c.strSourceJid = chatJid;
  c.strType = type;
  c.strMsgInfo = text;
  c.strLocalTime = time;
  c.nContextID = context;
  c.strName = std::string("Bobby");
  c.strMsgDirection = std::string("Receive");
  c.nSendResult = 2;
  return c;
}

// Tests fill the store, open the page with a search text and then work on two lists: the left one
// holds conversations with their matches, the right one the records of the chosen conversation.
// Rows on the left are looked up by text, since expanding and collapsing renumber them.
class RecordsManageTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ChatGuiTest::SetUp();
    // The picture cache is one shared instance, so a picture loaded by an earlier test could
    // otherwise still be in it.
    orbui::RecordPictureCache::instance()->clear();
    page_ = OrbViewController::newInstance<HistoryManageViewController>();
    // The same size as the manager's fixed window. The right list's width follows from it, and the
    // row heights checked below depend on that width.
    page_->resize(680, 526);
    page_->show();
    drain();
  }
  void TearDown() override {
    page_->hide();
    orbuitest::ChatGuiTest::TearDown();
  }

  // Adds the entry in the conversation list, which is stored apart from the messages. Every entry
  // gets the same time, so tests should not count on the order of two conversations.
  void StoreConversation(const std::string& peer, const std::string& type, const std::string& name) {
    auto op = orb::HistoryOperation::create();
    op->operationType = orb::HistoryOperation::insertHistoryType;
    op->historyData.strPeerString = peer;
    op->historyData.strType = type;
    op->historyData.strName = name;
    op->historyData.strMsg = std::string("last");
    op->historyData.strTime = std::string("2026-12-31 10:00:00");
    op->startOperation();
    drain();
  }
  void StoreRecord(const orb::ChatData& chat) {
    auto op = orb::ChatOperation::create();
    op->operationType = orb::ChatOperation::insertChatType;
    op->chatData = chat;
    op->startOperation();
    drain();
  }
  // Holds three text matches for "plan": two with the peer and one, in capitals, in the room. The
  // picture's file name contains the word as well but must not count, and "see you" is there as a
  // record without a match.
  void FillStore() {
    StoreConversation(kManagePeer, "P2PChat", "Bobby");
    StoreConversation(kManageRoom, "IsPersistent", "Planning");
    StoreRecord(ManageRecord(kManagePeer, "Chat", "plan A", "2026-12-30 09:00:00", 1));
    StoreRecord(ManageRecord(kManagePeer, "Picture", "plan.png", "2026-12-30 09:01:00", 2));
    StoreRecord(ManageRecord(kManagePeer, "Chat", "the plan B", "2026-12-30 09:02:00", 3));
    StoreRecord(ManageRecord(kManagePeer, "Chat", "see you", "2026-12-30 09:03:00", 4));
    StoreRecord(ManageRecord(kManageRoom, "Chat", "PLAN for today", "2026-12-30 10:00:00", 5));
  }
  // The left rows' texts.
  std::vector<std::string> Left() {
    std::vector<std::string> out;
    auto* table = page_->historyManageTableView;
    for (int i = 0; i < table->numberOfRows(); ++i)
      out.push_back(table->model()->index(i, 0).data(Qt::AccessibleTextRole).toString().toStdString());
    return out;
  }
  // Gives the first row with exactly this text, or -1. Look a row up again after anything that
  // adds or removes rows.
  int RowOf(const std::string& text) {
    const std::vector<std::string> rows = Left();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == text) return static_cast<int>(i);
    return -1;
  }
  // Calls the selection handler directly instead of clicking. The right list may fill later than
  // the drain, so callers wait for its row count.
  void Choose(int row) {
    page_->tableViewShouldSelectRow(page_->historyManageTableView, row);
    drain();
  }
  // Fills the page's shared cell with the row and returns it. A pointer from an earlier call shows
  // the new row afterwards, so check one row before asking for the next.
  orbui::HistoryManageTableCellView* LeftCell(int row) {
    return static_cast<orbui::HistoryManageTableCellView*>(
        page_->tableViewViewForRow(page_->historyManageTableView, row));
  }

  HistoryManageViewController* page_ = nullptr;
};

TEST_F(RecordsManageTest, ATextThatMatchesNothing) {
  FillStore();
  page_->initHistoryManageViewWithSearchString(QStringLiteral("no such words"));
  drain();
  EXPECT_EQ(page_->searchTextField->text(), QStringLiteral("no such words"));
  EXPECT_EQ(page_->historyManageTableView->numberOfRows(), 0);
  EXPECT_TRUE(page_->noSearchResultLabel->isVisible());
  EXPECT_TRUE(page_->noChatRecordImageView->isVisible());
  // The button stays hidden although the field has text, because the text was set by the page and
  // not typed.
  EXPECT_FALSE(page_->clearSearchButton->isVisible());
}

TEST_F(RecordsManageTest, ConversationsWithMatchesExpandAndCollapse) {
  FillStore();
  page_->initHistoryManageViewWithSearchString(QStringLiteral("plan"));
  drain();
  EXPECT_FALSE(page_->noSearchResultLabel->isVisible());
  const int bobby = RowOf("Bobby");
  ASSERT_GE(bobby, 0);
  EXPECT_EQ(Left().size(), 5u);  // two headers, three matches (pictures are not searched)
  // Matches follow their header directly, oldest first: 09:00 and then 09:02.
  EXPECT_EQ(Left()[bobby + 1], "plan A");
  EXPECT_EQ(Left()[bobby + 2], "the plan B");
  orbui::HistoryManageTableCellView* cell = LeftCell(bobby);
  EXPECT_EQ(cell->chatObjectNameLabel->text(), QStringLiteral("Bobby"));
  // Three of the peer's records contain the word, but the picture is left out of the count.
  EXPECT_EQ(cell->chatRecordNumberLabel->text(), QStringLiteral("2"));
  EXPECT_FALSE(cell->chatRecordNumberLabel->isHidden());
  EXPECT_EQ(cell->expandImageName, QStringLiteral("三角箭头-normal"));
  // The name ends 65 short of the edge while the count is shown, and 20 when the count is hidden,
  // as after a search has ended.
  EXPECT_EQ(cell->chatObjectNameLabelTrailConstraint, 65);
  EXPECT_EQ(page_->tableViewHeightOfRow(page_->historyManageTableView, bobby), 32);
  // A match's line: the literal occurrence in the accent colour.
  LeftCell(bobby + 2);
  EXPECT_TRUE(cell->chatObjectView->isHidden());
  EXPECT_EQ(cell->chatRecordContentLabel->text(), QStringLiteral("the plan B"));
  // "the " takes indexes 0 to 3, so the mark starts at 4.
  EXPECT_EQ(cell->chatRecordContentLabel->markStart(), 4);
  EXPECT_EQ(cell->chatRecordContentLabel->markColor(), QColor(30, 148, 218));

  Choose(bobby);  // collapses
  // The peer's two matches go, leaving two headers and the room's match.
  ASSERT_EQ(Left().size(), 3u);
  // Looked up again, as the header's place may have changed if it lies below rows that went.
  const int collapsed = RowOf("Bobby");
  EXPECT_EQ(LeftCell(collapsed)->expandImageName, QStringLiteral("三角箭头-下-normal"));
  EXPECT_EQ(page_->selectRow, -1);  // the drawn selection does not move
  Choose(collapsed);  // expands again
  EXPECT_EQ(Left().size(), 5u);
  EXPECT_EQ(LeftCell(RowOf("Bobby"))->expandImageName, QStringLiteral("三角箭头-normal"));
}

TEST_F(RecordsManageTest, ChoosingAMatchLoadsItsConversationAtThatMessage) {
  FillStore();
  page_->initHistoryManageViewWithSearchString(QStringLiteral("plan"));
  drain();
  const int match = RowOf("the plan B");
  ASSERT_GE(match, 0);
  Choose(match);
  // The whole conversation is loaded, not just its matches: three texts and a picture. There are
  // no day headers here, so 4 records are 4 rows.
  ASSERT_TRUE(waitFor([&] { return page_->chatRecordTableView->numberOfRows() == 4; }));
  EXPECT_FALSE(page_->noChatRecordImageView->isVisible());
  EXPECT_EQ(page_->selectRow, match);
  EXPECT_EQ(page_->historyManageTableView->rowBackground(match), QColor(215, 217, 218));
  // Oldest first, text and picture records; the found one in view.
  auto* right = page_->chatRecordTableView;
  // Row 2 is the chosen message, after "plan A" and the picture. Part of it in view is enough for
  // the check.
  const QRect chosen = right->rectOfRow(2);
  EXPECT_TRUE(right->visibleDocumentRect().intersects(chosen));
  auto* record = static_cast<orbui::ChatRecordTableCellView*>(page_->tableViewViewForRow(right, 2));
  EXPECT_EQ(record->chatRecordContentLabel->text(), QStringLiteral("the plan B"));
  EXPECT_EQ(record->chatRecordContentLabel->markStart(), 4);
  EXPECT_EQ(record->chatRecordContentLabel->markColor(), QColor(Qt::yellow));
  EXPECT_EQ(record->chatRecordTimeLabel->text(), QStringLiteral("2026-12-30 09:02:00"));
  EXPECT_EQ(record->chatRecordNameLabel->text(), QStringLiteral("Bobby"));
  // Refills the shared cell with the last record, which must lose the mark left by the row before
  // it.
  page_->tableViewViewForRow(right, 3);
  EXPECT_EQ(record->chatRecordContentLabel->markStart(), -1);  // "see you": shown plain
  // A text row is its wrapped text at the list's width less 40, plus 43 for the rest of the row.
  EXPECT_EQ(page_->tableViewHeightOfRow(right, 3),
            static_cast<int>(orbui::ChatRecordTableCellView::getChatRecordContentHeight(
                QStringLiteral("see you"), right->width() - 40)) +
                43);
  // Choosing another row moves the drawn selection.
  const int other = RowOf("PLAN for today");
  Choose(other);
  // The old row has to be painted white again, or two rows would look chosen.
  EXPECT_EQ(page_->historyManageTableView->rowBackground(match), QColor(Qt::white));
  EXPECT_EQ(page_->historyManageTableView->rowBackground(other), QColor(215, 217, 218));
  // The right list never selects.
  EXPECT_FALSE(page_->tableViewShouldSelectRow(right, 0));
}

TEST_F(RecordsManageTest, EmptyingTheFieldBringsBackEveryConversation) {
  FillStore();
  page_->initHistoryManageViewWithSearchString(QStringLiteral("plan"));
  drain();
  Choose(RowOf("plan A"));
  ASSERT_TRUE(waitFor([&] { return page_->chatRecordTableView->numberOfRows() == 4; }));
  // Typing shows the clear button; the clear button ends the search.
  page_->searchTextField->setFocus();
  // A real key press is needed here, since text set by the program does not bring up the clear
  // button.
  QTest::keyClick(page_->searchTextField, Qt::Key_S);
  drain();
  EXPECT_TRUE(page_->clearSearchButton->isVisible());
  QTest::mouseClick(page_->clearSearchButton, Qt::LeftButton);
  drain();
  // The page's search string must be emptied along with the field, as the lists are built from it.
  EXPECT_TRUE(page_->searchString.isEmpty());
  EXPECT_EQ(page_->searchTextField->text(), QString());
  // Without a search text the left list holds the conversations alone, with no message rows
  // beneath them.
  EXPECT_EQ(Left().size(), 2u);
  EXPECT_EQ(page_->chatRecordTableView->numberOfRows(), 0);
  EXPECT_TRUE(page_->noChatRecordImageView->isVisible());
  EXPECT_FALSE(page_->clearSearchButton->isVisible());
  // Either conversation will do, as neither shows a count now.
  orbui::HistoryManageTableCellView* cell = LeftCell(0);
  EXPECT_TRUE(cell->chatRecordNumberLabel->isHidden());
  EXPECT_EQ(cell->chatObjectNameLabelTrailConstraint, 20);
  // Without a search, choosing a conversation loads it.
  Choose(RowOf("Bobby"));
  ASSERT_TRUE(waitFor([&] { return page_->chatRecordTableView->numberOfRows() == 4; }));
  // Return in an empty field does nothing; with text it searches.
  EXPECT_FALSE(page_->searchFieldReturnPressed());
  page_->searchTextField->setText(QStringLiteral("today"));
  EXPECT_TRUE(page_->searchFieldReturnPressed());
  drain();
  // Only the room has a message with "today", so the other conversation is left out and not shown
  // with a count of zero.
  EXPECT_EQ(Left(), (std::vector<std::string>{"Planning", "PLAN for today"}));
  // Deleting the last character by typing ends the search too, without Return.
  page_->searchTextField->selectAll();
  QTest::keyClick(page_->searchTextField, Qt::Key_Backspace);
  drain();
  EXPECT_EQ(Left().size(), 2u);
  EXPECT_TRUE(page_->searchString.isEmpty());
}

TEST_F(RecordsManageTest, PicturesComeFromTheStoreOffTheMainThread) {
  StoreConversation(kManagePeer, "P2PChat", "Bobby");
  orb::ChatData stored = ManageRecord(kManagePeer, "Picture", "shot.png", "2026-12-30 09:01:00", 2);
  orb::ChatData missing = ManageRecord(kManagePeer, "Picture", "never.png", "2026-12-30 09:02:00", 3);
  // This result, unlike the 2 of the other record, marks a picture whose file is not there, so its
  // row must stay without an image.
  missing.nSendResult = 1;  // received, never downloaded
  StoreRecord(stored);
  StoreRecord(missing);
  // Four times as wide as high, so the scaled height is easy to work out from the width.
  QImage picture(400, 100, QImage::Format_RGB32);
  picture.fill(QColor(200, 40, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // The picture is filed by month, taken from the record's own time. Time and file name must match
  // the stored record, or the page would not find the file.
  const std::string month = orb::TimeUtil::getYYYYMMDateTypeWithChatTime("2026-12-30 09:01:00");
  ASSERT_FALSE(orb::DataFolders::saveP2pChatPictureData(
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.constData()),
                                            static_cast<size_t>(png.size())),
                   "shot.png", orb::OrbModel::getLoginUserNiid().c_str(), month)
                   .empty());
  page_->initHistoryManageViewWithSearchString(QString());
  drain();
  // Ends the search, so that the conversation is listed although no message matches anything.
  page_->clearButtonClicked();
  drain();
  Choose(RowOf("Bobby"));
  ASSERT_TRUE(waitFor([&] { return page_->chatRecordTableView->numberOfRows() == 2; }));
  auto* right = page_->chatRecordTableView;
  const int textWidth = right->width() - 40;
  // The row starts at 43, without a picture, and grows once the file has been read in the
  // background.
  ASSERT_TRUE(waitFor([&] { return page_->tableViewHeightOfRow(right, 0) > 43; }));
  // With a text width of 380, for example, the height would be 100 * 380 / 400 = 95, and the row
  // 95 + 43 = 138.
  const int shownHeight = static_cast<int>(std::lround(100.0 * textWidth / 400));  // scaled to the text width
  EXPECT_EQ(page_->tableViewHeightOfRow(right, 0), shownHeight + 43);
  EXPECT_EQ(page_->tableViewHeightOfRow(right, 1), 43);  // not downloaded: an empty image area
  auto* record = static_cast<orbui::ChatRecordTableCellView*>(page_->tableViewViewForRow(right, 1));
  EXPECT_TRUE(record->chatRecordContentLabel->isHidden());
  EXPECT_TRUE(record->chatRecordImageView->pixmap().isNull());
  // Refills the cell with the stored picture, so the record without one has to be checked before
  // this call.
  page_->tableViewViewForRow(right, 0);
  EXPECT_EQ(record->chatRecordImageView->size(), QSize(textWidth, shownHeight));
}

TEST_F(RecordsManageTest, TheWindowKeepsItsSizeAndHoldsTheSharedPage) {
  auto* window = orbui::OrbMacWindowController::shareInstance<orbui::HistoryManageWindowController>();
  // The window holds the shared page, which is a different object from the page_ that SetUp makes.
  EXPECT_EQ(window->contentViewController(), OrbViewController::shareInstance<HistoryManageViewController>());
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), QSize(680, 526));
  EXPECT_EQ(window->maximumSize(), QSize(680, 526));
  EXPECT_TRUE(window->isMovableByWindowBackground());
}

}  // namespace
