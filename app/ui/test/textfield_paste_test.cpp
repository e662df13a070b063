// Pastes caught where the field pastes: the paste keys, the context menu's
// entry, the middle button's selection paste and a drop are pastes; typing
// the clipboard's text is typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "gui_fixture.h"

namespace textfieldpastetest {

using orbui::NDCustomTextField;

// Drives one text field through five ways of pasting and checks what it reports while the edit
// happens. The fixture shows the field in a small window and stores currentPaste() at every
// textEdited signal. pasteBy puts the text on the clipboard, in the test selection or in a drag,
// sends the matching input and drains. The tests then compare the field's text and the stored
// reports: an empty optional for typing, a start and a text for a paste.
enum class PasteWay { kCtrlV, kShiftInsert, kContextMenu, kMiddleClick, kDrop };

struct PasteWayCase {
  const char* name;
  PasteWay way;
};
// gtest prints a failing case's parameter through this, so the message names the way instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const PasteWayCase& c) { return os << c.name; }

class TextFieldPasteTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(400, 60);
    field = new NDCustomTextField(window.get());
    field->setObjectName(QStringLiteral("pasteFieldUnderTest"));
    field->setGeometry(10, 10, 380, 30);
    window->show();
    field->setFocus();
    // What the field reports for every change it sees.
    QObject::connect(field, &QLineEdit::textEdited, field, [this] { seen.push_back(field->currentPaste()); });
  }
  // The selection text and the clipboard outlive the fixture, so both are emptied for the next
  // test. The window goes before the base class's part and takes the field with it.
  void TearDown() override {
    NDCustomTextField::setSelectionTextForTesting(std::nullopt);
    QApplication::clipboard()->clear();
    window.reset();
    orbuitest::PlainGuiTest::TearDown();
  }

  // Pastes `text` the way the user does it, with the cursor where it is.
  void pasteBy(PasteWay way, const QString& text) {
    // A failed ASSERT in here returns from this helper alone, so the calling test goes on to its
    // own checks without the drain below.
    switch (way) {
      case PasteWay::kCtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
      case PasteWay::kShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        break;
      case PasteWay::kContextMenu: {
        QApplication::clipboard()->setText(text);
        // In a field of 380 by 30 this is (375, 15), near the right edge and halfway down.
        const QPoint at(field->width() - 5, field->height() / 2);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &menuEvent);
        // Looked up as soon as sendEvent returns, so the field's handler has to leave the menu
        // open without blocking, and the menu has to be a descendant of the field.
        auto* menu = field->findChild<QMenu*>(QStringLiteral("textFieldContextMenu"));
        ASSERT_NE(menu, nullptr);
        auto* entry = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        menu->close();
        break;
      }
      case PasteWay::kMiddleClick: {
        // The middle button pastes the selection, not the clipboard, so the text goes in through
        // the field's test hook.
        NDCustomTextField::setSelectionTextForTesting(text);
        // The press puts the cursor under the pointer: at the cursor.
        const QPoint at(field->width() - 5, field->height() / 2);  // after the text
        QTest::mouseClick(field, Qt::MiddleButton, Qt::NoModifier, at);
        break;
      }
      case PasteWay::kDrop: {
        // The three events hold a bare pointer to this data. It can live on the stack because
        // sendEvent delivers each event before it returns.
        QMimeData data;
        data.setText(text);
        const QPoint at(field->width() - 5, field->height() / 2);  // after the text
        // As a drag brings it: it enters, moves, is dropped.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        break;
      }
    }
    drain();
  }

  // Owns the field as its parent; `field` dangles once this is reset.
  std::unique_ptr<QWidget> window;
  NDCustomTextField* field = nullptr;
  // One entry per textEdited. QLineEdit does not emit that signal for setText, so a test can set
  // its starting text without adding an entry.
  std::vector<std::optional<NDCustomTextField::Paste>> seen;
};

TEST_F(TextFieldPasteTest, TypingTheClipboardsTextIsTyping) {
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  QTest::keyClicks(field, QStringLiteral("xabc"));
  drain();
  EXPECT_EQ(field->text(), QStringLiteral("xabc"));
  // One change per key: a paste slipping in would show as fewer entries or as one with a value.
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& change : seen) EXPECT_FALSE(change.has_value());
  // The old text-only guess takes the last three keys for a paste.
  EXPECT_TRUE(NDCustomTextField::isPaste(field->text(), field->cursorPosition(), QStringLiteral("abc")));
  EXPECT_FALSE(field->isPasting());
}

class TextFieldPasteWayTest : public TextFieldPasteTest, public ::testing::WithParamInterface<PasteWayCase> {};

TEST_P(TextFieldPasteWayTest, IsAPasteOfItsText) {
  field->setText(QStringLiteral("ab"));
  field->setCursorPosition(2);
  pasteBy(GetParam().way, QStringLiteral("XYZ"));
  EXPECT_EQ(field->text(), QStringLiteral("abXYZ"));
  // The three characters arrive as one change, starting at 2, just behind "ab".
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_TRUE(seen[0].has_value());
  EXPECT_EQ(seen[0]->start, 2);
  EXPECT_EQ(seen[0]->text, QStringLiteral("XYZ"));
  EXPECT_FALSE(field->isPasting());
}

// A rule without blanks: "abc def" pasted comes in as "abcdef", however it
// is pasted.
TEST_P(TextFieldPasteWayTest, RuleFiltersThePastedText) {
  // Seven characters are pasted first and the blank is dropped, which leaves six, under the cap of
  // 8. The second paste relies on the cursor standing at 6.
  NDCustomTextField::Rule rule;
  rule.maxLength = 8;
  rule.allowed = [](const QString& c) { return c != QStringLiteral(" "); };
  field->setRule(rule);
  pasteBy(GetParam().way, QStringLiteral("abc def"));
  EXPECT_EQ(field->text(), QStringLiteral("abcdef"));
  EXPECT_EQ(field->cursorPosition(), 6);
  // Cut to the cap: 6 + "1 2 3" (three kept) = 9 -> 8.
  pasteBy(GetParam().way, QStringLiteral("1 2 3"));
  EXPECT_EQ(field->text(), QStringLiteral("abcdef12"));
  EXPECT_EQ(field->cursorPosition(), 8);
}

// The names become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, TextFieldPasteWayTest,
                         ::testing::Values(PasteWayCase{"CtrlV", PasteWay::kCtrlV},
                                           PasteWayCase{"ShiftInsert", PasteWay::kShiftInsert},
                                           PasteWayCase{"ContextMenu", PasteWay::kContextMenu},
                                           PasteWayCase{"MiddleClick", PasteWay::kMiddleClick},
                                           PasteWayCase{"Drop", PasteWay::kDrop}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFieldPasteTest, PasteOverASelectionReportsTheNewPart) {
  field->setText(QStringLiteral("hello world"));
  // Selects "world", positions 6 to 10. The paste replaces it, so the reported start is the
  // selection's start, not the old end of the text.
  field->setSelection(6, 5);
  pasteBy(PasteWay::kCtrlV, QStringLiteral("there"));
  EXPECT_EQ(field->text(), QStringLiteral("hello there"));
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_TRUE(seen[0].has_value());
  EXPECT_EQ(seen[0]->start, 6);
  EXPECT_EQ(seen[0]->text, QStringLiteral("there"));
}

TEST_F(TextFieldPasteTest, ReadOnlyFieldTakesNoPaste) {
  field->setReadOnly(true);
  // setText still works on a read-only field; just the user's edits are refused.
  field->setText(QStringLiteral("fixed"));
  pasteBy(PasteWay::kCtrlV, QStringLiteral("more"));
  pasteBy(PasteWay::kMiddleClick, QStringLiteral("more"));
  EXPECT_EQ(field->text(), QStringLiteral("fixed"));
  EXPECT_TRUE(seen.empty());
}

}  // namespace textfieldpastetest
