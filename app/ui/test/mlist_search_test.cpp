// The meetings tab's search field on the real MeetingListModel: pasted text
// against typed text (100 characters, emoji), the literal and pinyin
// matches, the no-result panel, the clear button, leaving search, and the
// password prompt that freezes the field, the rows and the buttons.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "mlist_fixture.h"

namespace mlisttest {
namespace {

// Outside the Basic Multilingual Plane, so the QString holds it as two UTF-16 units, a surrogate
// pair; lengths and caret positions count it as 2.
const QString kMlistSmile = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600

// Each test starts on the open tab with four meetings answered and the focus in an empty search
// field.
class MlistSearchTest : public MlistTest {
 protected:
  void SetUp() override {
    MlistTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    OpenTab();
    // Two, one and one: the four rows that the whole-list checks count. "zh" fits only 周会A
    // (zhouhui), so it serves as the one-row search in several tests.
    AnswerList({{"周会A", "1239990001"}, {"项目例会", "0512110088"}}, {{"会议室甲", "0519001", 3}},
               {{"Weekly Sync", "5001", "09:00:00", "10:30:00", 90}});
    field = list->searchTextField;
    field->setFocus(Qt::OtherFocusReason);
    drain();
  }
  // The text stays on the clipboard after this returns; a test that wants it empty for later
  // typing clears it itself.
  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(field, QKeySequence::Paste);
    drain();
  }
  void Type(const QString& text) {
    QTest::keyClicks(field, text);
    drain();
  }
  // An input method's commit (how an emoji is typed).
  void Commit(const QString& text) {
    // QTest::keyClicks turns each QChar into Latin-1, which would lose Chinese text and surrogate
    // pairs; a commit string reaches the field whole, as one change.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
    drain();
  }
  // Reads the names off the table from top to bottom, so a comparison checks the order of the rows
  // as well as their content.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (int i = 0; i < list->meetingListTableView->numberOfRows(); ++i) out.push_back(RowName(i).toStdString());
    return out;
  }

  orbui::NDCustomTextField* field = nullptr;
};

TEST_F(MlistSearchTest, PasteKeepsOneHundredAndTypingRefusesMore) {
  QGuiApplication::clipboard()->clear();
  // 150 characters go in and the first 100 stay. The key typed next is a different letter, so a
  // "y" that replaced a "z" would show up too.
  Paste(QString(150, QLatin1Char('z')));
  EXPECT_EQ(field->text(), QString(100, QLatin1Char('z')));
  EXPECT_EQ(field->cursorPosition(), 100);
  EXPECT_EQ(list->searchString(), QString(100, QLatin1Char('z')));
  Type(QStringLiteral("y"));
  EXPECT_EQ(field->text(), QString(100, QLatin1Char('z')));
  EXPECT_EQ(field->cursorPosition(), 100);
  // Nothing matches: the no-result panel, the details hidden.
  EXPECT_TRUE(list->isSearch());
  EXPECT_TRUE(list->searchIdleView->isVisible());
  EXPECT_TRUE(list->clearSearchButton->isVisible());
  EXPECT_FALSE(InfoShown());
}

TEST_F(MlistSearchTest, EmojiPastedAreDroppedTypedAreRefused) {
  Paste(QStringLiteral("周") + kMlistSmile + QStringLiteral("会"));
  EXPECT_EQ(field->text(), QStringLiteral("周会"));
  // The pasted text spans 1 + 2 + 1 = 4 units; with the emoji's two gone the caret stands after
  // the two characters left.
  EXPECT_EQ(field->cursorPosition(), 2);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"周会A"}));
  QGuiApplication::clipboard()->clear();
  Commit(kMlistSmile);
  EXPECT_EQ(field->text(), QStringLiteral("周会"));
  EXPECT_EQ(field->cursorPosition(), 2);
  EXPECT_EQ(list->searchString(), QStringLiteral("周会"));
}

TEST_F(MlistSearchTest, MatchesByNamePinyinInitialsAndNumber) {
  struct Row {
    const char* typed;
    std::vector<std::string> shown;
  };
  // Each text fits one meeting only: "0519" is in 0519001, while 0512110088 shares just "051" with
  // it. "weekly" finds "Weekly Sync" despite the capital. The shown list must not be empty, as its
  // first name is read below.
  const Row rows[] = {
      {"例会", {"项目例会"}},        // Chinese: the name literally
      {"周", {"周会A"}},
      {"zhouhui", {"周会A"}},        // the pinyin
      {"xmlh", {"项目例会"}},        // the initials
      {"0519", {"会议室甲"}},        // the number
      {"weekly", {"Weekly Sync"}},
  };
  QGuiApplication::clipboard()->clear();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Commit inserts at the caret, so without this the second row would search for "例会周" instead
    // of "周".
    list->clearSearchButtonClicked();
    drain();
    Commit(QString::fromUtf8(row.typed));
    EXPECT_EQ(Shown(), row.shown);
    EXPECT_FALSE(list->searchIdleView->isVisible());
    EXPECT_TRUE(Highlighted(0));
    EXPECT_EQ(SelectedName(), row.shown[0]);
    EXPECT_TRUE(InfoShown());
  }
}

TEST_F(MlistSearchTest, ClearingShowsTheWholeList) {
  QGuiApplication::clipboard()->clear();
  Type(QStringLiteral("nothing"));
  EXPECT_TRUE(list->searchIdleView->isVisible());
  EXPECT_FALSE(InfoShown());
  ASSERT_TRUE(clickWidget(list->clearSearchButton));
  drain();
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(list->searchString().isEmpty());
  EXPECT_FALSE(list->isSearch());
  EXPECT_FALSE(list->clearSearchButton->isVisible());
  EXPECT_FALSE(list->searchIdleView->isVisible());
  EXPECT_EQ(Shown().size(), 4u);
  EXPECT_TRUE(InfoShown());
  // Deleting the text by hand does the same.
  Type(QStringLiteral("zh"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"周会A"}));
  // One Backspace for each letter of "zh"; search ends when the field becomes empty.
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  drain();
  EXPECT_FALSE(list->isSearch());
  EXPECT_FALSE(list->clearSearchButton->isVisible());
  EXPECT_EQ(Shown().size(), 4u);
}

TEST_F(MlistSearchTest, LeavingSearchForARefresh) {
  QGuiApplication::clipboard()->clear();
  Type(QStringLiteral("zh"));
  ASSERT_TRUE(list->isSearch());
  // Drops what was posted earlier, so that the count below holds the refresh's request alone.
  ClearPosted();
  ASSERT_TRUE(clickWidget(list->refreshButton));
  drain();
  // Search is already left before the server's answer comes; the answer below then replaces the
  // four rows with one.
  EXPECT_FALSE(list->isSearch());
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(list->clearSearchButton->isVisible());
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  AnswerList({{"周会A", "1239990001"}}, {});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"周会A"}));
  // Not in search: leaving it changes nothing.
  list->clearSearchResultArray();
  drain();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"周会A"}));
}

TEST_F(MlistSearchTest, PasswordPromptFreezesTheTab) {
  QGuiApplication::clipboard()->clear();
  Type(QStringLiteral("zh"));
  ASSERT_EQ(Shown(), (std::vector<std::string>{"周会A"}));
  list->clearSearchButtonClicked();
  drain();
  // With the whole list back, row 2 exists, so the refusal below can't come from an index past the
  // end.
  ASSERT_EQ(Shown().size(), 4u);
  auto* prompt = orbui::MeetingPasswordViewController::shareInstance();
  prompt->addToView(master);
  drain();
  ASSERT_TRUE(prompt->isViewInSuperview());
  // Typing changes nothing.
  field->setFocus(Qt::OtherFocusReason);
  Type(QStringLiteral("x"));
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(list->isSearch());
  EXPECT_EQ(Shown().size(), 4u);
  // No row can be selected.
  list->meetingListTableView->rowPressed(2);
  drain();
  EXPECT_TRUE(Highlighted(0));
  EXPECT_FALSE(Highlighted(2));
  EXPECT_FALSE(list->selectRowAt(2));
  // The refresh and clear buttons do nothing.
  ClearPosted();
  // Calls the handler directly instead of clicking, so the check covers the handler's own refusal
  // and not just a button that can't be reached.
  list->refreshButtonClicked();
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);
  // The same press on row 2 now works, which shows that the prompt alone held it back. The prompt
  // is a shared instance, so it must also be off the view before the next test.
  prompt->removeFromSuperview();
  drain();
  list->meetingListTableView->rowPressed(2);
  drain();
  EXPECT_TRUE(Highlighted(2));
}

}  // namespace
}  // namespace mlisttest
