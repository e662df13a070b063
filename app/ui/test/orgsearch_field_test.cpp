// The contacts column's search field: Return or keypad Enter searches a
// non-empty text once, the paste rule (cut to 50 characters, emoji
// dropped), typed emoji and a 51st character refused, and leaving search
// mode by erasing, by the clear button and at logout.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "chat/chatrecordtablecellview.h"
#include "keyboard_controls.h"
#include "orgsearch_fixture.h"

namespace orgsearch_field_test {

// Drives the contacts column's search field with synthetic keys and clipboard text, then reads the
// outcome from the column's own state and from the details pane beside it. TypeText and Paste both
// end with drain(), so a test can check the column straight after calling them. Both act at the
// cursor and add to what the field already holds, so tests that go through several cases clear the
// search between them.
class OrgSearchFieldTest : public orgsearchtest::OrgSearchGuiTest {
 protected:
  QLineEdit* field() const { return column->searchTextField; }
  // Text put into the field as typed, key by key, with the clipboard empty.
  void TypeText(const QString& text) {
    // Without this, text left by an earlier Paste would still be on the clipboard while keys are
    // typed.
    QGuiApplication::clipboard()->clear();
    QTest::keyClicks(field(), text);
    drain();
  }
  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // Pasting through the shortcut sends the text down the field's real key path, which setText()
    // would bypass.
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    drain();
  }
};

TEST_F(OrgSearchFieldTest, ReturnOrEnterSearchesANonEmptyTextOnce) {
  // Return on the empty field does nothing.
  QTest::keyClick(field(), Qt::Key_Return);
  drain();
  EXPECT_FALSE(column->isSearch);
  EXPECT_TRUE(column->searchScrollView->isHidden());
  EXPECT_TRUE(column->searchIdleView->isHidden());

  // Qt gives the two keys different codes: the main key is Key_Return, the keypad's is Key_Enter
  // with KeypadModifier. A handler that knows only one of them fails one case.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const Case& c : keys) {
    // The second case starts with "zhang" still in the field and search mode on. Without the
    // clear, typing would append to that text and the check that typing alone does not search
    // would fail.
    column->clearSearchButtonClicked();
    drain();
    TypeText(QStringLiteral("zhang"));
    // Typing alone does not search.
    EXPECT_FALSE(column->isSearch);
    EXPECT_EQ(column->searchResultCount(), 0);
    QTest::keyClick(field(), c.key, c.modifiers);
    drain();
    EXPECT_TRUE(column->isSearch);
    EXPECT_FALSE(column->searchScrollView->isHidden());
    EXPECT_EQ(column->searchRow, 0);
    // Another row chosen; the same text again brings no new result (which
    // would choose the first row again).
    ASSERT_TRUE(column->searchTableShouldSelectRow(1));
    QTest::keyClick(field(), c.key, c.modifiers);
    drain();
    EXPECT_EQ(column->searchRow, 1);
  }
}

TEST_F(OrgSearchFieldTest, APasteIsCutToFiftyCharactersAndLosesItsEmoji) {
  // 45 characters leave room for 5, so of the ten pasted digits only "01234" goes in and the
  // cursor ends at 45 + 5 = 50.
  TypeText(QString(45, QLatin1Char('a')));
  ASSERT_EQ(field()->text().size(), 45);
  Paste(QStringLiteral("0123456789"));
  EXPECT_EQ(field()->text(), QString(45, QLatin1Char('a')) + QStringLiteral("01234"));
  EXPECT_EQ(field()->cursorPosition(), 50);
  EXPECT_EQ(column->searchString, field()->text());

  column->clearSearchButtonClicked();
  drain();
  TypeText(QStringLiteral("xy"));
  // The cursor stands between x and y, so this also checks that the paste goes in there and not at
  // the end. The two letters that survive give "xaby" and move the cursor from 1 to 3.
  field()->setCursorPosition(1);
  Paste(QString::fromUtf8("a😀b"));
  EXPECT_EQ(field()->text(), QStringLiteral("xaby"));
  EXPECT_EQ(field()->cursorPosition(), 3);

  // A paste that fits is kept as it is.
  column->clearSearchButtonClicked();
  drain();
  Paste(QStringLiteral("lisi"));
  EXPECT_EQ(field()->text(), QStringLiteral("lisi"));
  EXPECT_FALSE(column->clearSearchButton->isHidden());
}

TEST_F(OrgSearchFieldTest, ATypedEmojiOrFiftyFirstCharacterIsRefused) {
  // The limit is inclusive: the fiftieth character is accepted, the next one is not.
  TypeText(QString(50, QLatin1Char('b')));
  ASSERT_EQ(field()->text().size(), 50);
  TypeText(QStringLiteral("c"));
  EXPECT_EQ(field()->text(), QString(50, QLatin1Char('b')));
  EXPECT_EQ(column->searchString, QString(50, QLatin1Char('b')));

  column->clearSearchButtonClicked();
  drain();
  TypeText(QStringLiteral("abc"));
  field()->setCursorPosition(2);
  // keyClicks() sends one Latin-1 character per event and cannot carry an emoji, so a single key
  // event is sent with the whole emoji as its text.
  QTest::sendKeyEvent(QTest::Click, field(), Qt::Key_unknown, QString::fromUtf8("😀"), Qt::NoModifier);
  drain();
  EXPECT_EQ(field()->text(), QStringLiteral("abc"));
  EXPECT_EQ(field()->cursorPosition(), 2);
  EXPECT_EQ(column->searchString, QStringLiteral("abc"));
}

TEST_F(OrgSearchFieldTest, ErasingEndsSearchModeAndLeavesTheDetails) {
  TypeText(QStringLiteral("zhang"));
  QTest::keyClick(field(), Qt::Key_Return);
  drain();
  ASSERT_TRUE(column->isSearch);
  ASSERT_FALSE(details()->contactInfoView->isHidden());
  int reloads = 0;
  // Installed after the search has run, so the count covers only what the erasing causes.
  column->reloadOrganizationTableHook = [&reloads] { ++reloads; };
  // One Backspace for each letter of "zhang". The expected total of one reload means the tree is
  // not reloaded for every key.
  for (int i = 0; i < 5; ++i) QTest::keyClick(field(), Qt::Key_Backspace);
  drain();
  EXPECT_EQ(field()->text(), QString());
  EXPECT_FALSE(column->isSearch);
  EXPECT_TRUE(column->searchScrollView->isHidden());
  EXPECT_TRUE(column->clearSearchButton->isHidden());
  EXPECT_EQ(column->searchRow, 999);
  EXPECT_EQ(column->searchResultCount(), 0);
  EXPECT_EQ(reloads, 1);
  // The details still show the last result.
  EXPECT_FALSE(details()->contactInfoView->isHidden());
  EXPECT_EQ(details()->nameLabel->text(), QStringLiteral("张三"));
}

TEST_F(OrgSearchFieldTest, TheClearButtonShowsTheTreesSelectionOrAnEmptyPane) {
  auto department = Department("d1", 7, 0, "研发部", 1, 2);
  column->organizationModel()->setCurrentDataArray({DepartmentRow(department)});
  drain();
  // The tree holds a single row, so only index 0 selects a department. 1 is just past the end and
  // 999 far past it; both must leave the pane empty.
  struct Case {
    int64_t selectRow;
    bool departmentShown;
  } cases[] = {{0, true}, {999, false}, {1, false}};
  for (const Case& c : cases) {
    TypeText(QStringLiteral("zhang"));
    QTest::keyClick(field(), Qt::Key_Return);
    drain();
    ASSERT_TRUE(column->isSearch) << c.selectRow;
    // The hook keeps its own copy of the row and so does not depend on the loop variable.
    const int64_t selected = c.selectRow;
    column->organizationSelectRowHook = [selected] { return selected; };
    ASSERT_TRUE(click("clearSearchButton"));
    EXPECT_EQ(field()->text(), QString()) << c.selectRow;
    EXPECT_EQ(column->searchString, QString()) << c.selectRow;
    EXPECT_FALSE(column->isSearch) << c.selectRow;
    EXPECT_TRUE(column->clearSearchButton->isHidden()) << c.selectRow;
    EXPECT_TRUE(column->searchScrollView->isHidden()) << c.selectRow;
    EXPECT_EQ(column->searchRow, 999) << c.selectRow;
    // The pane itself stays visible in all three cases, even with nothing in it. The contact found
    // by the search must go, unlike after erasing, where it stays.
    EXPECT_FALSE(details()->isHidden()) << c.selectRow;
    EXPECT_EQ(!details()->departmentInfoView->isHidden(), c.departmentShown) << c.selectRow;
    EXPECT_TRUE(details()->contactInfoView->isHidden()) << c.selectRow;
  }
}

TEST_F(OrgSearchFieldTest, LogoutClearsTheSearchAndHidesTheDetails) {
  TypeText(QStringLiteral("zhang"));
  QTest::keyClick(field(), Qt::Key_Return);
  drain();
  ASSERT_TRUE(column->isSearch);
  int reloads = 0;
  column->reloadOrganizationTableHook = [&reloads] { ++reloads; };
  column->clearSearchResultWhenLogout();
  drain();
  EXPECT_EQ(field()->text(), QString());
  EXPECT_FALSE(column->isSearch);
  EXPECT_TRUE(column->searchScrollView->isHidden());
  EXPECT_TRUE(column->searchIdleView->isHidden());
  EXPECT_EQ(column->searchRow, 999);
  EXPECT_EQ(column->searchResultCount(), 0);
  // Logout hides the whole details pane, where the clear button only changes what it shows.
  EXPECT_TRUE(details()->isHidden());
  EXPECT_TRUE(details()->contactInfoView->isHidden());
  // Erasing the text reloads the tree once; logout must not reload it at all.
  EXPECT_EQ(reloads, 0);
}

}  // namespace orgsearch_field_test

namespace orgsearch_field_test {

// The column's buttons by the keyboard: the clear button next after the
// field while it shows (the space bar empties the field and gives the
// keyboard back to it), 我的群组 reached by Tab and turned by the space bar.
TEST_F(OrgSearchFieldTest, TabReachesTheClearButtonAndMyGroupsTheSpaceBarPressesThem) {
  namespace kc = orbuitest::keyboardcontrols;
  column->activateWindow();
  // Tab moves and focusWidget() depend on an active window, so the test stops here if the column
  // does not become one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(column));
  field()->setFocus(Qt::OtherFocusReason);
  TypeText(QStringLiteral("zhang"));
  ASSERT_FALSE(column->clearSearchButton->isHidden());
  kc::KeyTo(column, Qt::Key_Tab);
  // A fatal failure inside a helper only leaves that helper; the wrapper makes it end this test
  // too.
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardControl(column->clearSearchButton, QStringLiteral("清除搜索")));
  kc::KeyTo(column, Qt::Key_Space);
  EXPECT_TRUE(field()->text().isEmpty()) << "the space bar on the clear button leaves the text";
  EXPECT_TRUE(column->clearSearchButton->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), field()) << "the keyboard is not back in the field";

  // The starting state is not assumed: the space bar only has to flip whatever it was.
  const bool open = column->chatroomButton->isChecked();
  ASSERT_TRUE(kc::TabOnto(column, column->chatroomButton, 6)) << "Tab never reaches 我的群组";
  // The button keeps a checked state, so it is expected to present itself to assistive tools as a
  // check box.
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardControl(column->chatroomButton, QStringLiteral("我的群组"),
                                                     QAccessible::CheckBox));
  kc::KeyTo(column, Qt::Key_Space);
  EXPECT_NE(column->chatroomButton->isChecked(), open) << "the space bar does not turn 我的群组";
}

}  // namespace orgsearch_field_test
