// The board tabs and the board buttons of the top bar.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "base/ndalertviewcontroller.h"
#include "golden.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "mtapi/apistruct_structdcs.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardalerts.h"
#include "whiteboard/window/whiteboardcollectionviewitem.h"

namespace wbboards_tabs_test {

using orbui::WhiteBoardCollectionViewItem;

// Joins a data conference with a chosen list of boards, works the page's tabs and top bar buttons,
// and checks the requests recorded by forwarders, the toast or the prompt that results.
// JoinWithBoards sets the starting list and may be called again within a test to start from
// another one. The Feed calls change the list while a prompt is open. Timed behaviour is stepped
// with advance(), in milliseconds, so limits can be tested to the exact tick. The save prompt is a
// shared object that outlives a single test.
class WbBoardsTabsTest : public wbwintest::WbWindowFixture {
 protected:
  // Ids and numbers count from 1 while list indexes count from 0, so index 1 holds "T2" with
  // number 2. Many expectations below rest on this shift.
  static std::vector<dmtest::BoardSpec> Boards(size_t n) {
    std::vector<dmtest::BoardSpec> boards;
    for (size_t i = 1; i <= n; ++i) boards.push_back(dmtest::Board("T" + std::to_string(i), static_cast<uint32_t>(i)));
    return boards;
  }
  // The tab ids the model was asked to delete, in order.
  std::vector<std::string> DeletedTabs() const {
    std::vector<std::string> tabs;
    for (const dmtest::DcsRequest& r : forwarders->RequestsOf("DCSDelWhiteBoardReq")) tabs.push_back(r.text(1));
    return tabs;
  }
  orbui::SaveDataMeetingAlertViewController* SavePrompt() const {
    return orbui::SaveDataMeetingAlertViewController::shareInstance();
  }
  void TearDown() override {
    // While shown, the prompt is a child of the page. It is detached before the fixture is taken
    // down, so that it cannot be deleted along with its parent.
    SavePrompt()->clearView();
    wbwintest::WbWindowFixture::TearDown();
  }
};

// ---- the tab row

TEST_F(WbBoardsTabsTest, TabsShareTheWidthLess151AndAreNeverWiderThan144) {
  struct Case {
    double width;
    size_t boards;
    int tab;
  };
  // The width is (window width - 151) / boards, rounded down and held between 0 and 144. At 1080,
  // ten boards give 929 / 10 = 92 and six give 154, capped to 144. A window narrower than 151
  // gives 0 rather than a negative width, and no boards give 144 without dividing by zero.
  const std::vector<Case> cases = {{1080, 4, 144}, {1080, 10, 92}, {1080, 1, 144},  {1080, 20, 46},
                                   {1080, 6, 144}, {1080, 7, 132}, {1920, 12, 144}, {1920, 13, 136},
                                   {151, 3, 0},    {100, 2, 0},    {1080, 0, 144}};
  for (const Case& c : cases) {
    EXPECT_EQ(orbui::DataMeetingViewController::tabWidth(c.width, c.boards), c.tab) << c.width << " " << c.boards;
  }
  JoinWithBoards(Boards(4));
  EXPECT_EQ(page->tabItemSize(), QSize(144, 32));
  ASSERT_EQ(page->collectionItems.size(), 4u);
  // The last tab's left edge shows that the tabs lie side by side without gaps: three tabs of 144
  // come before it here, and nine of 92 in the longer row below.
  EXPECT_EQ(page->collectionItems[3]->geometry(), QRect(3 * 144, 0, 144, 32));
  JoinWithBoards(Boards(10));
  EXPECT_EQ(page->tabItemSize(), QSize(92, 32));
  ASSERT_EQ(page->collectionItems.size(), 10u);
  EXPECT_EQ(page->collectionItems[9]->geometry(), QRect(9 * 92, 0, 92, 32));
  EXPECT_EQ(page->whiteBoardScrollView->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(page->whiteBoardScrollView->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WbBoardsTabsTest, TheTabsFollowTheWindowsWidth) {
  JoinWithBoards(Boards(12));
  EXPECT_EQ(page->tabItemSize().width(), 77);  // floor(929 / 12)
  window->resize(1920, 1080);
  drain();
  // The tab width checks that follow assume the window has really taken its large size. There
  // (1920 - 151) / 12 is 147, which the cap brings down to 144.
  ASSERT_TRUE(window->isFullScreen);
  EXPECT_EQ(page->tabItemSize().width(), 144);
  // Checking the last tab shows that tabs already on screen are resized too, not just the computed
  // size.
  EXPECT_EQ(page->collectionItems[11]->width(), 144);
}

TEST_F(WbBoardsTabsTest, BoardNumbersShowWithTwoDigitsAtLeast) {
  // Padding adds a leading zero up to two digits and never cuts, so 123 keeps its three digits.
  const std::vector<std::pair<uint32_t, const char*>> cases = {{0, "00"},  {5, "05"},  {9, "09"},
                                                               {10, "10"}, {12, "12"}, {123, "123"}};
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(WhiteBoardCollectionViewItem::boardNameText(number), QString::fromUtf8(text)) << number;
  }
  // The numbers differ from both ids and positions, so the labels can match only if they are built
  // from the board number.
  JoinWithBoards({dmtest::Board("A", 5), dmtest::Board("B", 12)});
  ASSERT_EQ(page->collectionItems.size(), 2u);
  EXPECT_EQ(page->collectionItems[0]->boardNameLabel->text(), QStringLiteral("05"));
  EXPECT_EQ(page->collectionItems[1]->boardNameLabel->text(), QStringLiteral("12"));
}

TEST_F(WbBoardsTabsTest, TheCurrentTabIsHighlightedInLightGreyTheOthersInDarkGrey) {
  // The second argument is the index of the current board, so the middle tab of three is the
  // selected one.
  JoinWithBoards(Boards(3), 1);
  ASSERT_EQ(page->collectionItems.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    WhiteBoardCollectionViewItem* item = page->collectionItems[i];
    const bool selected = i == 1;
    EXPECT_EQ(item->isSelectedStyle(), selected) << i;
    // isHidden() reports the image's own hidden flag, whereas isVisible() would also be false
    // whenever a parent is not on screen.
    EXPECT_EQ(item->boardBackgroundImageView->isHidden(), !selected) << i;
    EXPECT_EQ(item->boardNameLabel->palette().color(QPalette::WindowText),
              selected ? QColor(230, 230, 230) : QColor(106, 106, 106))
        << i;
    EXPECT_EQ(item->tag, static_cast<int64_t>(i));
    EXPECT_EQ(item->deleteBoardButton->toolTip(), QStringLiteral("关闭标签页"));
    EXPECT_EQ(item->deleteButtonImageName(), QStringLiteral("删除白板-normal"));
  }
}

TEST_F(WbBoardsTabsTest, TheCloseButtonShowsItsPressedImageWhileThePointerIsOverIt) {
  JoinWithBoards(Boards(2));
  WhiteBoardCollectionViewItem* item = page->collectionItems.at(1);
  QTest::mouseMove(item->deleteBoardButton, item->deleteBoardButton->rect().center());
  drain();
  // Enter and Leave are sent by hand because a simulated mouse move does not produce them
  // dependably on every platform.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(item->deleteBoardButton, &enter);
  EXPECT_EQ(item->deleteButtonImageName(), QStringLiteral("删除白板-down"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(item->deleteBoardButton, &leave);
  EXPECT_EQ(item->deleteButtonImageName(), QStringLiteral("删除白板-normal"));
  // Leaving the tab as a whole must keep the normal image as well, since the pointer can leave the
  // tab and its button together.
  QEvent leaveTab(QEvent::Leave);
  QCoreApplication::sendEvent(item, &leaveTab);
  EXPECT_EQ(item->deleteButtonImageName(), QStringLiteral("删除白板-normal"));
}

TEST_F(WbBoardsTabsTest, ClickingATabSwitchesToItAndClickingTheCurrentOneSendsNothing) {
  JoinWithBoards(Boards(3), 0);
  ASSERT_EQ(page->collectionItems.size(), 3u);
  // Index 0 is already current, so this click must send no switch request.
  QTest::mouseClick(page->collectionItems[0], Qt::LeftButton, {}, QPoint(20, 16));
  drain();
  EXPECT_EQ(forwarders->Count("DCSSwitchReq"), 0u);
  QTest::mouseClick(page->collectionItems[2], Qt::LeftButton, {}, QPoint(20, 16));
  drain();
  // Exactly one request after both clicks shows that it came from the second; index 2 maps to tab
  // "T3".
  ASSERT_EQ(forwarders->Count("DCSSwitchReq"), 1u);
  const auto sw = forwarders->LastAs<TDCSSwitchReq_Api>("DCSSwitchReq");
  ASSERT_NE(sw, nullptr);
  EXPECT_STREQ(sw->achTabid, "T3");
  // An index out of the list: nothing.
  page->didSelectItemAtIndex(3);
  page->didSelectItemAtIndex(-1);
  EXPECT_EQ(forwarders->Count("DCSSwitchReq"), 1u);
}

TEST_F(WbBoardsTabsTest, GoldenTopBarWithFourAndTenBoards) {
  // The two pictures cover both width rules: four tabs at the full 144 with the second selected,
  // and ten tabs narrowed to 92 with the last selected.
  JoinWithBoards(Boards(4), 1);
  GrantRights();
  orbuitest::expectMatchesGolden(page->topBarView, "wb_tabs_4");
  JoinWithBoards(Boards(10), 9);
  orbuitest::expectMatchesGolden(page->topBarView, "wb_tabs_10");
}

// ---- new board

TEST_F(WbBoardsTabsTest, NineteenBoardsAskForANewOneTwentyShowTheLimit) {
  JoinWithBoards(Boards(19));
  GrantRights();
  // Any toast left from joining is removed first, so the empty text below shows that this click
  // raised none.
  Toast()->dismissNow();
  ASSERT_TRUE(click("createWhiteBoardButton"));
  EXPECT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), 1u);
  EXPECT_EQ(ToastText(), QString());

  JoinWithBoards(Boards(20));
  // The click above disables the button for half a second. Without this wait the next click would
  // meet a disabled button and the limit would not be tested.
  advance(500);
  ASSERT_TRUE(click("createWhiteBoardButton"));
  // The count is 0 and not 1, so it relies on the second join having emptied the record of
  // requests.
  EXPECT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), 0u);
  EXPECT_EQ(ToastText(), QStringLiteral("白板数量已达到上限"));
}

TEST_F(WbBoardsTabsTest, TwoClicksWithinHalfASecondAskOnce) {
  JoinWithBoards(Boards(2));
  GrantRights();
  ASSERT_TRUE(click("createWhiteBoardButton"));
  EXPECT_FALSE(page->createWhiteBoardButton->isEnabled());
  // Qt drops mouse presses on a disabled widget, so this click and the one at 499 ms send nothing.
  QTest::mouseClick(page->createWhiteBoardButton, Qt::LeftButton);
  drain();
  advance(499);
  EXPECT_FALSE(page->createWhiteBoardButton->isEnabled());
  QTest::mouseClick(page->createWhiteBoardButton, Qt::LeftButton);
  drain();
  EXPECT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), 1u);
  // 499 + 1 reaches exactly 500 ms after the first click. The ignored clicks do not restart the
  // wait, or the button would still be disabled here.
  advance(1);
  EXPECT_TRUE(page->createWhiteBoardButton->isEnabled());
  ASSERT_TRUE(click("createWhiteBoardButton"));
  EXPECT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), 2u);
}

// ---- deleting boards

TEST_F(WbBoardsTabsTest, ClosingASavedTabDeletesItAtOnce) {
  JoinWithBoards(Boards(3));
  ASSERT_TRUE(model->setBoardSaved("T2", true));
  QTest::mouseClick(page->collectionItems.at(1)->deleteBoardButton, Qt::LeftButton);
  drain();
  EXPECT_EQ(DeletedTabs(), (std::vector<std::string>{"T2"}));
  EXPECT_FALSE(SavePrompt()->isShown());
  // The id of the board to delete is recorded on this path too, although no prompt is shown.
  EXPECT_EQ(page->deleteTabId, "T2");
}

TEST_F(WbBoardsTabsTest, ClosingAnUnsavedTabAsksAndDoNotSaveDeletesIt) {
  // The second board has index 1, id "T2" and number 7, all different, so the prompt's title can
  // be right only if it uses the number.
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 7), dmtest::Board("T3", 9)});
  ASSERT_TRUE(model->setBoardSaved("T2", false));
  QTest::mouseClick(page->collectionItems.at(1)->deleteBoardButton, Qt::LeftButton);
  drain();
  EXPECT_TRUE(DeletedTabs().empty());
  ASSERT_TRUE(SavePrompt()->isShown());
  EXPECT_EQ(SavePrompt()->parentWidget(), page);
  EXPECT_EQ(SavePrompt()->titleLabel->text(), QStringLiteral("是否保存白板7?"));
  EXPECT_EQ(SavePrompt()->saveButton->text(), QStringLiteral("保存"));
  EXPECT_EQ(SavePrompt()->donotSaveButton->text(), QStringLiteral("不保存"));
  // The target's index is asked for at this moment, so it can change, or be absent, if the list
  // changes while the prompt is open.
  EXPECT_EQ(page->deleteIndexNow(), std::optional<uint64_t>(1));
  SavePrompt()->donotSaveButtonClicked();
  drain();
  EXPECT_EQ(DeletedTabs(), (std::vector<std::string>{"T2"}));
}

TEST_F(WbBoardsTabsTest, ThePromptDeletesTheBoardItWasAskedForAfterTheListShiftedOrNoneWhenItIsGone) {
  // Each row changes the list between the question and the answer. The prompt was opened for index
  // 2, "T3". Once "T1" is gone, "T3" sits at index 1 and "T4" at index 2, so deleting by the old
  // index would remove the wrong board.
  struct Case {
    const char* what;
    std::function<void(WbBoardsTabsTest&)> change;
    std::vector<std::string> deleted;
  };
  const std::vector<Case> cases = {
      {"a board before it deleted", [](WbBoardsTabsTest& t) { t.FeedDelBoard("T1"); }, {"T3"}},
      {"a board added", [](WbBoardsTabsTest& t) { t.FeedNewBoard(dmtest::Board("T9", 9)); }, {"T3"}},
      {"the board itself deleted", [](WbBoardsTabsTest& t) { t.FeedDelBoard("T3"); }, {}},
      {"all boards deleted", [](WbBoardsTabsTest& t) { t.FeedDelAllBoards(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Joining again gives each row the same four boards, whatever the previous row removed or
    // added.
    JoinWithBoards(Boards(4));
    ASSERT_TRUE(model->setBoardSaved("T3", false));
    page->deleteWhiteBoardByIndex(2);
    drain();
    ASSERT_TRUE(SavePrompt()->isShown());
    c.change(*this);
    drain();
    // The record is emptied after the change, so the deletions compared below can come only from
    // the answer.
    forwarders->Clear();
    SavePrompt()->donotSaveButtonClicked();
    drain();
    EXPECT_EQ(DeletedTabs(), c.deleted);
  }
}

TEST_F(WbBoardsTabsTest, ACloseButtonOutOfTheListChangesNothing) {
  JoinWithBoards(Boards(2));
  // For two boards, 2 is the first index past the end. Neither call may leave a target behind,
  // which the nullopt below checks.
  page->deleteWhiteBoardByIndex(2);
  page->deleteWhiteBoardByIndex(-1);
  drain();
  EXPECT_TRUE(DeletedTabs().empty());
  EXPECT_FALSE(SavePrompt()->isShown());
  EXPECT_EQ(page->deleteIndexNow(), std::nullopt);
}

TEST_F(WbBoardsTabsTest, DeleteAllAsksFirstAndOnlyConfirmDeletes) {
  JoinWithBoards(Boards(3));
  GrantRights();
  struct Case {
    int answer;
    size_t requests;
  };
  // Cancel comes first because the requests add up over the loop: after a confirm, the expected 0
  // for cancel could not hold.
  for (const Case c :
       {Case{orbui::NDAlertViewController::kCancel, 0}, Case{orbui::NDAlertViewController::kConfirm, 1}}) {
    SCOPED_TRACE(c.answer);
    // The answer is set before the click, as the question is already settled when the checks after
    // the click run.
    orbui::NDAlertViewController::setNextAnswer(c.answer);
    ASSERT_TRUE(click("deleteAllBoardButton"));
    EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("确定要删除所有白板吗？"));
    EXPECT_EQ(forwarders->Count("DCSDelAllWhiteBoardReq"), c.requests);
  }
}

// ---- the board buttons' names

TEST_F(WbBoardsTabsTest, TheBoardButtonsCarryTheirToolTipsAsNames) {
  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"createWhiteBoardButton", "新建白板"},
      {"saveBoardButton", "将当前页保存为图片"},
      {"operationerButton", "协作人员列表"},
      {"deleteAllBoardButton", "一键删除所有白板"},
  };
  for (const auto& [name, tip] : buttons) {
    auto* button = find<QPushButton>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip)) << name;
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(tip)) << name;
    // The parent is checked first because geometry() is relative to it; the test against the top
    // bar's rect has meaning only if the top bar is the parent.
    EXPECT_EQ(button->parentWidget(), page->topBarView) << name;
    EXPECT_TRUE(page->topBarView->rect().contains(button->geometry())) << name;
    // QRect::right() is left + width - 1, the last column inside the tab area, so a button
    // directly beside the tabs also passes.
    EXPECT_GE(button->geometry().left(), page->whiteBoardScrollView->geometry().right()) << name;
  }
}

TEST_F(WbBoardsTabsTest, TheCollaboratorListOpensCentredOnTheDataMeetingWindowAfterAFifthOfASecond) {
  JoinWithBoards(Boards(1));
  GrantRights();
  ASSERT_TRUE(click("operationerButton"));
  auto* members = orbui::MeetingMemberViewController::shareInstance();
  advance(199);
  // The member list may sit inside the meeting window, where its window() is that window. It
  // counts as open only once it is visible in a window of its own, which must not happen before
  // 200 ms.
  EXPECT_FALSE(members->window()->isVisible() && members->window() != meetingWindow());
  advance(1);
  // window() is read again after the delay, because opening the list can change the top-level
  // window it belongs to.
  QWidget* panel = members->window();
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(panel, meetingWindow());
  EXPECT_TRUE(panel->isVisible());
  const QRect frame = window->geometry();
  // The panel keeps a fixed 400 by 610 and is centred on the data meeting window: over one 1080
  // wide it starts 340 from the left edge.
  EXPECT_EQ(panel->geometry(),
            QRect(frame.x() + (frame.width() - 400) / 2, frame.y() + (frame.height() - 610) / 2, 400, 610));
  EXPECT_TRUE(members->isShowCloseButton());
  // The member controller is shared, so it is hidden and detached here to keep an open panel from
  // reaching the next test.
  panel->hide();
  members->removeFromSuperview();
}

}  // namespace wbboards_tabs_test
