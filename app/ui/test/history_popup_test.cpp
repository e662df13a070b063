// The new-message popup, raised by the conversation list when a received
// message is saved while the main window is hidden.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <string>

#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatui.h"
#include "history_fixture.h"
#include "master/masterwindowcontroller.h"

namespace historypopuptest {

using orbui::ChatMessageAlertViewController;
using orbui::ChatMessageAlertWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// Saves messages through the history fixture while the main window is hidden, then checks what the
// popup shows, where it sits and how it goes away. The popup controller and the main window are
// shared instances that outlive a test, so SetUp hides the window and closes the popup, and
// TearDown does both again. A saved message reaches the popup by way of the conversation list, and
// the tests read the popup's row array, its table and its window. Clicking a row ends with that
// conversation read and the main window shown.
class HistoryPopupTest : public historytest::HistoryGuiTest {
 protected:
  void SetUp() override {
    historytest::HistoryGuiTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is asked for again
    // here. The pointers below then stay null, which is why TearDown checks them.
    if (HasFatalFailure()) return;
    masterWindow = OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    masterWindow->hide();
    popup = OrbViewController::shareInstance<ChatMessageAlertViewController>();
    popup->closeChatMessageAlertView();
    drain();
  }
  void TearDown() override {
    if (popup) popup->closeChatMessageAlertView();
    if (masterWindow) masterWindow->hide();
    historytest::HistoryGuiTest::TearDown();
  }
  QWidget* PopupWindow() { return OrbMacWindowController::shareInstance<ChatMessageAlertWindowController>(); }

  orbui::MasterWindowController* masterWindow = nullptr;
  ChatMessageAlertViewController* popup = nullptr;
};

TEST_F(HistoryPopupTest, HeightsByRowCount) {
  struct Case {
    int rows;
    int table;
    int window;
  };
  // A row takes 56, so 1 row gives 56 and 5 rows give 280. At 6 rows the table is 356 and 7 rows
  // leave it there, so further rows do not grow the window. The window is 76 higher than its
  // table: 280 + 76 = 356 and 356 + 76 = 432.
  for (const Case& c : {Case{1, 56, 132}, Case{5, 280, 356}, Case{6, 356, 432}, Case{7, 356, 432}}) {
    SCOPED_TRACE(c.rows);
    popup->closeChatMessageAlertView();
    list->historyModel()->deleteAllHistory();
    drain();
    for (int i = 0; i < c.rows; ++i) Save("p" + std::to_string(i) + "@orb", "P2PChat", 1);
    ASSERT_EQ(popup->messageAlertArray().size(), size_t(c.rows));
    EXPECT_EQ(popup->tableHeight(), c.table);
    EXPECT_EQ(popup->chatMessageAlertTableView->height(), c.table);
    QWidget* window = PopupWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->height(), c.window);
    EXPECT_EQ(window->width(), 262);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With a width of 262, starting 310 from the right edge leaves 48 free. The bottom edge is
    // what stays fixed, 88 above the screen's, so a higher table moves the top edge up.
    EXPECT_EQ(window->x(), screen.width() - 310);
    EXPECT_EQ(window->y() + window->height(), screen.height() - 88);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  }
}

TEST_F(HistoryPopupTest, NoPopupWhileTheMainWindowIsVisible) {
  masterWindow->showCentredAndActivate();
  drain();
  Save("a@orb", "P2PChat", 1);
  EXPECT_TRUE(popup->messageAlertArray().empty());
  EXPECT_FALSE(PopupWindow()->isVisible());
}

TEST_F(HistoryPopupTest, OneRowPerConversationWithItsNewState) {
  Save("a@orb", "P2PChat", 1, "first");
  Save("b@orb", "P2PChat", 150);
  // Counts add up per conversation: a gets 1 + 1 = 2, while b's 150 is too large for the badge to
  // spell out and shows as 99+.
  Save("a@orb", "P2PChat", 1, "second");
  ASSERT_EQ(popup->messageAlertArray().size(), 2u);
  // Rows already shown keep their place; their count and text change.
  const auto a = orbui::ChatMessageAlertTableCellView::contentOf(popup->messageAlertArray()[0]);
  EXPECT_EQ(a.name, QStringLiteral("a@orb"));
  EXPECT_EQ(a.message, QStringLiteral("second"));
  EXPECT_EQ(a.badgeTitle, QStringLiteral("2"));
  const auto b = orbui::ChatMessageAlertTableCellView::contentOf(popup->messageAlertArray()[1]);
  EXPECT_EQ(b.badgeTitle, QStringLiteral("99+"));
  EXPECT_EQ(b.badgeImageName, QStringLiteral("消息提示99+"));
  const QString spoken = popup->chatMessageAlertTableView->model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
  EXPECT_EQ(spoken, QStringLiteral("a@orb second 2"));
}

TEST_F(HistoryPopupTest, ClickingARowOpensItInTheMainWindow) {
  Save("a@orb", "P2PChat", 3);
  Save("b@orb", "P2PChat", 1);
  ASSERT_EQ(popup->messageAlertArray().size(), 2u);
  // Clicking a (the popup's first row, the list's second) opens it.
  QListView* table = popup->chatMessageAlertTableView;
  const QRect row = table->visualRect(table->model()->index(0, 0));
  ASSERT_TRUE(row.isValid());
  // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
  // list view around it.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  drain();
  EXPECT_EQ(UnreadOf("a@orb"), 0);
  EXPECT_EQ(UnreadOf("b@orb"), 1);
  EXPECT_TRUE(masterWindow->isVisible());
  EXPECT_FALSE(PopupWindow()->isVisible());
  EXPECT_TRUE(popup->messageAlertArray().empty());
  EXPECT_EQ(popup->selectRow(), ChatMessageAlertViewController::kNoSelectRow);
}

TEST_F(HistoryPopupTest, AConversationThatLeftTheListOnlyHighlights) {
  Save("a@orb", "P2PChat", 1);
  Save("b@orb", "P2PChat", 1);
  ASSERT_EQ(popup->messageAlertArray().size(), 2u);
  // The popup's rows outlive the conversations they came from. With nothing left to open,
  // selecting a row still returns true but just moves the highlight: the popup stays up and the
  // main window stays hidden.
  list->historyModel()->deleteAllHistory();
  drain();
  EXPECT_TRUE(popup->shouldSelectRow(0));
  EXPECT_EQ(popup->selectRow(), 0);
  EXPECT_EQ(popup->rowBackgroundColor(0), orbui::chatcolors::selectedRow());
  EXPECT_TRUE(popup->shouldSelectRow(1));
  EXPECT_EQ(popup->rowBackgroundColor(0), QColor(Qt::white));
  EXPECT_EQ(popup->rowBackgroundColor(1), orbui::chatcolors::selectedRow());
  EXPECT_TRUE(PopupWindow()->isVisible());
  EXPECT_FALSE(masterWindow->isVisible());
  EXPECT_EQ(popup->messageAlertArray().size(), 2u);
}

TEST_F(HistoryPopupTest, ClosingForgetsTheRows) {
  Save("a@orb", "P2PChat", 1);
  ASSERT_TRUE(PopupWindow()->isVisible());
  ASSERT_TRUE(click(QStringLiteral("cancelButton")));
  EXPECT_FALSE(PopupWindow()->isVisible());
  EXPECT_TRUE(popup->messageAlertArray().empty());
  // The next message starts over with what is unread then; the main
  // window's close (logout, the Dock, the meeting window) does the same.
  Save("b@orb", "P2PChat", 1);
  // Closing the popup did not read a, so it is still unread and comes back beside b: two rows
  // after one save.
  EXPECT_EQ(popup->messageAlertArray().size(), 2u);
  popup->closeChatMessageAlertView();
  drain();
  EXPECT_FALSE(PopupWindow()->isVisible());
  EXPECT_TRUE(popup->messageAlertArray().empty());
}

}  // namespace historypopuptest
