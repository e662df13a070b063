// The length-checked fields: the rules of the account and password fields
// (pastes cut to the cap, emoji taken out, a typed excess refused) and the
// pages' general filter.
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <random>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "gui_fixture.h"
#include "orb/verifyutil.h"

namespace {

using orbui::NDCustomTextField;

// Drives the length-checked field the way a user does, with clipboard pastes, key presses and
// input method commits in a shown window, and compares text and cursor afterwards. The fixture
// owns the window, the window owns the field, and the other fixtures build on it. Two tables cover
// the field's own rules and the general filter, which works on a plain line edit. Separate tests
// cover the delegate and the paste and emoji helpers. Last, a seeded run of random edits checks
// the rule after each step, for sequences no table lists.
class BaseTextFieldTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    window = std::make_unique<QWidget>();
    // The window is the parent and deletes the field, so this stays a raw pointer that is valid
    // until window.reset().
    field = new NDCustomTextField(window.get());
    field->setObjectName(QStringLiteral("textFieldUnderTest"));
    window->show();
    field->setFocus();
  }
  void TearDown() override {
    // The clipboard belongs to the application and not to the window, so its text would otherwise
    // reach the next test.
    QApplication::clipboard()->clear();
    window.reset();
    orbuitest::PlainGuiTest::TearDown();
  }
  // A paste as the user does it: the clipboard holds the text, Ctrl+V.
  void paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    // The real shortcut is used instead of a call to paste(), so the field's own key handling
    // takes part.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    drain();
  }

  std::unique_ptr<QWidget> window;
  NDCustomTextField* field = nullptr;
};

struct BaseFieldCase {
  const char* name;
  bool password;
  QString start;    // the text before
  int cursor;       // where the cursor is
  QString pasted;   // pasted (when not empty) ...
  QString typed;    // ... or typed
  QString expected;
  int expectedCursor;
  bool inputMethod = false;  // typed as one input method commit
};
// Cases print as their names.
std::ostream& operator<<(std::ostream& os, const BaseFieldCase& c) { return os << c.name; }


// Joins the window fixture with the table's parameter; TEST_P needs both.
class BaseTextFieldRuleTest : public BaseTextFieldTest, public ::testing::WithParamInterface<BaseFieldCase> {};

TEST_P(BaseTextFieldRuleTest, Table) {
  const auto& c = GetParam();
  field->setRule(c.password ? NDCustomTextField::passwordRule() : NDCustomTextField::accountRule());
  // The echo mode changes only what is displayed. text() still returns the real characters, so the
  // comparison below works for passwords too.
  if (c.password) field->setEchoMode(QLineEdit::Password);
  field->setText(c.start);
  // Has to follow setText, which moves the cursor to the end.
  field->setCursorPosition(c.cursor);
  // Each case fills either pasted or typed. If both were filled, the paste would win and typed
  // would be ignored.
  if (!c.pasted.isEmpty()) {
    paste(c.pasted);
  } else {
    if (c.inputMethod) {
      QInputMethodEvent commit;
      // The whole string arrives in one event, so the field may have to cut several characters at
      // once. With 39 units present and a cap of 40, one of the three characters stays.
      commit.setCommitString(c.typed);
      QApplication::sendEvent(field, &commit);
    }
    // One key press per character (an emoji is one press of two units).
    for (char32_t u : c.inputMethod ? QList<uint>() : c.typed.toUcs4()) {
      const QString one = QString::fromUcs4(&u, 1);
      // The key code says nothing, so the field has only the event's text to insert.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
      QApplication::sendEvent(field, &press);
    }
    drain();
  }
  EXPECT_EQ(field->text(), c.expected);
  EXPECT_EQ(field->cursorPosition(), c.expectedCursor);
}

const QString kBaseField50 = QString(50, QLatin1Char('a'));
const QString kBaseField40 = QString(40, QLatin1Char('a'));
const QString kBaseField32 = QString(32, QLatin1Char('p'));
// One character but two UTF-16 units, so QString::size() counts it as 2.
const QString kBaseFieldGrin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600

// The cap applies to the whole text, and a cut paste keeps what follows the cursor. Pasting 40
// units after "abc" in "abcdef" leaves room for 40 - 6 = 34, so the cursor ends at 3 + 34 = 37. A
// password paste loses its refused characters first: "a-b_c.d e!" drops the dash, the space and
// the exclamation mark, and 7 units remain.
INSTANTIATE_TEST_SUITE_P(
    Rules, BaseTextFieldRuleTest,
    ::testing::Values(
        BaseFieldCase{"AccountPasteOf50Keeps40", false, QString(), 0, kBaseField50, QString(), kBaseField40, 40},
        BaseFieldCase{"AccountPasteIntoTheMiddleIsCut", false, QStringLiteral("abcdef"), 3, kBaseField40, QString(),
                  QStringLiteral("abc") + QString(34, QLatin1Char('a')) + QStringLiteral("def"), 37},
        BaseFieldCase{"AccountTyped41stRemoved", false, kBaseField40, 40, QString(), QStringLiteral("b"), kBaseField40, 40},
        BaseFieldCase{"AccountInputMethodCommitCutToTheCap", false, QString(39, QLatin1Char('a')), 39, QString(),
                      QStringLiteral("会议室"), QString(39, QLatin1Char('a')) + QStringLiteral("会"), 40, true},
        BaseFieldCase{"AccountPastedEmojiRemoved", false, QStringLiteral("al"), 2,
                  QStringLiteral("i") + kBaseFieldGrin + QStringLiteral("ce"), QString(), QStringLiteral("alice"), 5},
        BaseFieldCase{"AccountTypedEmojiRemoved", false, QStringLiteral("bob"), 3, QString(), kBaseFieldGrin,
                  QStringLiteral("bob"), 3},
        BaseFieldCase{"PasswordTyped33rdRefused", true, kBaseField32, 32, QString(), QStringLiteral("x"), kBaseField32, 32},
        BaseFieldCase{"PasswordTypedBadCharacterRestores", true, QStringLiteral("abc"), 3, QString(),
                  QStringLiteral("-"), QStringLiteral("abc"), 3},
        BaseFieldCase{"PasswordPasteKeepsOnlyAllowed", true, QString(), 0, QStringLiteral("a-b_c.d e!"), QString(),
                  QStringLiteral("ab_c.de"), 7},
        BaseFieldCase{"PasswordPasteCutTo32", true, QString(30, QLatin1Char('p')), 30, QStringLiteral("12345"),
                  QString(), QString(30, QLatin1Char('p')) + QStringLiteral("12"), 32}),
    [](const auto& info) { return std::string(info.param.name); });

// The pages' filter: the cap and the block's removal.
struct BaseVerifyCase {
  const char* name;
  // The text as it stands after the edit, since the filter is called once the change has been
  // made.
  QString start;
  // Marks the end of the edit: the filter changes what lies before it and keeps what lies after
  // it.
  int cursor;
  int max;
  bool digitsOnly;  // the block drops non-digits; else returns its input
  QString expected;
  int expectedCursor;
};
// Cases print as their names.
std::ostream& operator<<(std::ostream& os, const BaseVerifyCase& c) { return os << c.name; }


// Only the window of the fixture is used here, as the filter takes any QLineEdit.
class BaseVerifyTest : public BaseTextFieldTest, public ::testing::WithParamInterface<BaseVerifyCase> {};

TEST_P(BaseVerifyTest, Table) {
  const auto& c = GetParam();
  // Lives on the stack although it has a parent. It is destroyed at the end of the test, before
  // TearDown deletes the window, and so is not deleted twice.
  QLineEdit plain(window.get());
  plain.setText(c.start);
  plain.setCursorPosition(c.cursor);
  // The block receives the text before the cursor and returns what may stay of it. The text after
  // the cursor does not pass through it.
  NDCustomTextField::verifyTextWithMaxLength(&plain, c.max, [&](const QString& before) {
    if (!c.digitsOnly) return before;
    QString out;
    for (QChar ch : before) {
      if (ch.isDigit()) out += ch;
    }
    return out;
  });
  EXPECT_EQ(plain.text(), c.expected);
  EXPECT_EQ(plain.cursorPosition(), c.expectedCursor);
}

// What follows the cursor is kept whole, and the part before it gets the room that is left. In
// "12a3" with the cursor at 3, "12a" becomes "12" and "3" is added again, so the cursor goes to 2.
// In the last case five units follow the cursor with a cap of 3: nothing before it stays, but the
// five are not cut.
INSTANTIATE_TEST_SUITE_P(
    Verify, BaseVerifyTest,
    ::testing::Values(
        // 30 units and a paste of 5 at the end: the first 32 stay.
        BaseVerifyCase{"PasteOverTheCap", QString(35, QLatin1Char('1')), 35, 32, false, QString(32, QLatin1Char('1')),
                   32},
        // 32 units and one typed at the start: removed again, cursor back at 0.
        BaseVerifyCase{"TypedAtTheStartOfAFullField", QStringLiteral("9") + QString(32, QLatin1Char('1')), 1, 32, false,
                   QString(32, QLatin1Char('1')), 0},
        BaseVerifyCase{"UnchangedLeavesFieldAndCursor", QStringLiteral("12345"), 2, 32, false, QStringLiteral("12345"),
                   2},
        BaseVerifyCase{"BlockRemovesCharacters", QStringLiteral("12a3"), 3, 32, true, QStringLiteral("123"), 2},
        BaseVerifyCase{"AfterTheCursorLongerThanTheCap", QStringLiteral("a") + QString(5, QLatin1Char('1')), 1, 3, true,
                   QString(5, QLatin1Char('1')), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Records what the field tells its delegate.
class BaseTextFieldProbeDelegate : public orbui::NDCustomTextFieldDelegate {
 public:
  int draws = 0, presses = 0, focus = 0;
  void ndCustomTextFieldDrawRect(NDCustomTextField*, const QRect&) override { ++draws; }
  void ndCustomTextFieldMouseDown(NDCustomTextField*, QMouseEvent*) override { ++presses; }
  void ndCustomTextFieldBecomFirstResponder(NDCustomTextField*) override { ++focus; }
};

TEST_F(BaseTextFieldTest, DelegateHearsPaintPressAndFocus) {
  BaseTextFieldProbeDelegate delegate;
  // SetUp gave the focus to the field. Moving it away first makes the click a real change of
  // focus, which the delegate can then hear.
  QLineEdit other(window.get());
  other.setFocus();
  // Set after the focus has moved, so the counts begin with the click.
  field->setCustomDelegate(&delegate);
  // The field is found by the object name given in SetUp.
  ASSERT_TRUE(click(QStringLiteral("textFieldUnderTest")));
  EXPECT_EQ(delegate.presses, 1);
  EXPECT_EQ(delegate.focus, 1);
  field->repaint();
  // repaint() paints at once, but the click may have caused paints too, so only a lower bound
  // holds.
  EXPECT_GE(delegate.draws, 1);
  // The delegate dies with this function while the field lives until TearDown, so the field must
  // let go of it here.
  field->setCustomDelegate(nullptr);
}

TEST_F(BaseTextFieldTest, PasteDetectionAndEmoji) {
  // A paste is recognised when the units that end at the cursor equal the given text: here units 3
  // to 5 are "XYZ".
  EXPECT_TRUE(NDCustomTextField::isPaste(QStringLiteral("abcXYZ"), 6, QStringLiteral("XYZ")));
  EXPECT_TRUE(NDCustomTextField::isPaste(QStringLiteral("abXYZc"), 5, QStringLiteral("XYZ")));
  // With the cursor at 6 the last three units are "YZc", so the same text no longer counts.
  EXPECT_FALSE(NDCustomTextField::isPaste(QStringLiteral("abXYZc"), 6, QStringLiteral("XYZ")));
  // Only two units stand before the cursor, too few for a text of three. This must give false and
  // not read before the start.
  EXPECT_FALSE(NDCustomTextField::isPaste(QStringLiteral("XY"), 2, QStringLiteral("XYZ")));
  // An empty text would match at any cursor position, so it is ruled out.
  EXPECT_FALSE(NDCustomTextField::isPaste(QStringLiteral("abc"), 3, QString()));
  EXPECT_TRUE(NDCustomTextField::containsEmoji(QStringLiteral("a") + kBaseFieldGrin));
  // Characters outside ASCII are not emoji by that alone; Chinese text must pass.
  EXPECT_FALSE(NDCustomTextField::containsEmoji(QStringLiteral("会议123")));
  EXPECT_EQ(NDCustomTextField::filterEmoji(QStringLiteral("会") + kBaseFieldGrin + QStringLiteral("议")),
            QStringLiteral("会议"));
}

}  // namespace

namespace {

// Many random edits (typing, input-method commits, pastes, cursor moves and
// selections, seeded): after each the field keeps its rule.
class BaseTextFieldEditsTest : public BaseTextFieldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BaseTextFieldEditsTest, RandomEditsKeepTheRule) {
  const bool password = GetParam();
  field->setRule(password ? NDCustomTextField::passwordRule() : NDCustomTextField::accountRule());
  // The same caps as in the table of rules. They are written out here, so a changed rule does not
  // move the limit of the test with it.
  const int cap = password ? 32 : 40;
  // Mixes characters the password rule keeps with some it refuses. The emoji takes two units, so a
  // cut at the cap can fall inside one.
  const std::vector<QString> pool = {QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7"),
                                     QStringLiteral("_"), QStringLiteral("."), QStringLiteral("-"),
                                     QStringLiteral(" "), QStringLiteral("会"), kBaseFieldGrin};
  // With a fixed seed the generator gives the same numbers on every run, so a failing step can be
  // repeated.
  std::mt19937 random(password ? 7 : 42);
  // Gives 0 to n - 1, and n must be above 0 because of the remainder.
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const auto text = [&](int length) {
    QString out;
    for (int i = 0; i < length; ++i) out += pool[pick(int(pool.size()))];
    return out;
  };
  // One digit per step, as op runs from 0 to 4. Printed on failure, it shows the path that led
  // there.
  std::string done;
  for (int step = 0; step < 400; ++step) {
    const QString before = field->text();
    const int beforeCursor = field->cursorPosition();
    const int op = pick(5);
    done += std::to_string(op);
    switch (op) {
      case 0: {
        const QString one = pool[pick(int(pool.size()))];
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(field, &press);
        break;
      }
      case 1: {
        QInputMethodEvent commit;
        // One to four entries of the pool, never an empty commit.
        commit.setCommitString(text(1 + pick(4)));
        QApplication::sendEvent(field, &commit);
        break;
      }
      case 2:
        // Takes 0 to 59 entries, so it covers an empty clipboard as well as texts well over both
        // caps.
        paste(text(pick(60)));
        break;
      case 3:
        // The + 1 makes the position behind the last character reachable, and keeps pick's
        // argument above 0 when the field is empty.
        field->setCursorPosition(pick(int(field->text().size()) + 1));
        break;
      default:
        // A length of 0 selects nothing, and Backspace then removes the character before the
        // cursor, if there is one.
        field->setSelection(pick(int(field->text().size()) + 1), pick(5));
        QTest::keyClick(field, Qt::Key_Backspace);
        break;
    }
    drain();
    const QString now = field->text();
    // Stops at the first broken step, because later steps build on its text and would only repeat
    // the failure.
    ASSERT_LE(now.size(), cap) << "from " << before.toStdString() << " at " << beforeCursor << ", step " << step
                               << " (edits " << done << "): " << now.toStdString();
    if (password) {
      // The password rule limits the characters themselves, so the whole text is checked after
      // each edit. For the account field only emoji are ruled out.
      ASSERT_TRUE(orb::NDVerifyUtil::isPasswordString(now.toStdString())) << "step " << step;
    } else {
      ASSERT_FALSE(NDCustomTextField::containsEmoji(now)) << "from " << before.toStdString() << " at " << beforeCursor
                                                          << ", step " << step << " (edits " << done << "): " << now.toStdString();
    }
  }
}

// The parameter is the password flag, so each rule gets a run of its own with its own seed.
INSTANTIATE_TEST_SUITE_P(Fields, BaseTextFieldEditsTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Password" : "Account"); });

}  // namespace
