// The server settings page: the stored choice in both editions, saving,
// the login record, and the address field's filters (pastes caught where
// Qt pastes, typing, the 100-character cap, the save button).

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QtTest/QTest>

#include <optional>
#include <string>

#include "gui_fixture.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "settings/serversettingviewcontroller.h"

namespace orbuitest {
namespace setserver_page_test_local {

using orbui::ServerSettingViewController;

// The fixture works on the one shared page and on process-wide state: the edition, the customer,
// the login record and the settings file. A test first picks the edition and stores its values,
// then calls Appear(), since the page takes them over as it appears; only then does it type, paste
// or click. A value stored after Appear() would not be what the page shows.
class SetserverPageTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below would still run.
    if (HasFatalFailure()) return;
    // Edition and customer are read before a test changes them, because TearDown writes these two
    // values back for the tests that follow.
    wasOrb = orb::NDVersionUtil::versionIsOrb();
    customer = orb::NDVersionUtil::readNovadeskCustomer();
    // An empty record replaces whatever an earlier test left, so the address and flag checked
    // later come from this test.
    orb::OrbModel::setLoginData(std::make_shared<const orb::LoginData>());
    orb::ConfigFileController::createSystemSettingConfigFile();
    page = orbui::OrbViewController::shareInstance<ServerSettingViewController>();
    // The shared page may still sit in another window. Without a parent it is a window of its own,
    // which the resize below and show() in Appear() act on directly.
    page->setParent(nullptr);
    page->resize(500, 430);
  }
  void TearDown() override {
    page->hide();
    orb::NDVersionUtil::setVersionIsORb(wasOrb);
    orb::NDVersionUtil::setNovadeskCustomer(customer);
    GuiTest::TearDown();
  }
  // viewWillAppear() is called by hand so that an appearance can be repeated: in the table of the
  // other edition the page is already visible from the second row on, and show() alone would
  // change nothing.
  void Appear() {
    page->show();
    page->viewWillAppear();
    drain();
  }
  static void Store(const char* key, const orb::PlistValue& value) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, value);
  }
  static std::optional<orb::PlistValue> Stored(const char* key) {
    return orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
  }
  orbui::NDCustomTextField* Field() const { return page->inputServerAddressTextField; }
  // The text goes through the real clipboard and a key press, so the field's own key handling is
  // tested. A selection made before the call is what the paste replaces.
  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    Field()->setFocus();
    QTest::keyClick(Field(), Qt::Key_V, Qt::ControlModifier);
    drain();
  }
  // keyClicks() sends one key press per character, so "a/b" reaches the field as three separate
  // changes, each inserted at the caret.
  void Type(const QString& text) {
    Field()->setFocus();
    QTest::keyClicks(Field(), text);
    drain();
  }

  ServerSettingViewController* page = nullptr;
  bool wasOrb = true;
  int32_t customer = -1;
};

TEST_F(SetserverPageTest, TheGeneralEditionShowsTheStoredAddressWithoutTheRadioButtons) {
  orb::NDVersionUtil::setVersionIsORb(true);
  Store("ServerAddress", orb::PlistValue("10.1.2.3"));
  Appear();
  EXPECT_TRUE(page->autoButton->isHidden());
  EXPECT_TRUE(page->manulButton->isHidden());
  EXPECT_EQ(page->addressTextFieldTopConstraint, 66);
  EXPECT_EQ(page->saveSettingButtonTopConstraint, 64);
  EXPECT_EQ(Field()->text(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(page->serverString, QStringLiteral("10.1.2.3"));
  // An address is there, yet saving stays off: the button waits for an edit, not just for text.
  EXPECT_FALSE(page->saveSettingButton->isEnabled());
}

TEST_F(SetserverPageTest, SavingInTheGeneralEditionStoresOnlyTheAddressAndSwitchesTheLoginRecord) {
  orb::NDVersionUtil::setVersionIsORb(true);
  // The key starts as true so that a save which touched it would show. Afterwards the stored flag
  // is still true while the login record's flag is false.
  Store("AutoConfigServerAddress", orb::PlistValue(true));
  Appear();
  Type(QStringLiteral("meet.example.org"));
  ASSERT_TRUE(page->saveSettingButton->isEnabled());
  ASSERT_TRUE(click(QStringLiteral("saveSettingButton")));
  EXPECT_EQ(Stored("ServerAddress")->stringValue(), "meet.example.org");
  EXPECT_TRUE(Stored("AutoConfigServerAddress")->boolValue());
  EXPECT_FALSE(orb::OrbModel::getLoginData()->isAutoLoginAddress());
  EXPECT_EQ(orb::OrbModel::getLoginData()->address(), "meet.example.org");
  EXPECT_FALSE(page->saveSettingButton->isEnabled());
}

TEST_F(SetserverPageTest, AnotherEditionWritesTheStoredChoiceBackOnEveryAppearance) {
  orb::NDVersionUtil::setVersionIsORb(false);
  struct Row {
    const char* what;
    int32_t customer;
    bool autoStored;
    const char* address;      // the login record's address afterwards
    bool fieldShown;
  };
  // The first address belongs to customer 2 and the second to customer 3. Customer 7 matches
  // neither, so its row expects the record to keep the address it had.
  orbui::ServerSettingViewController::setEditionAddressServers("aps2.example.org", "aps3.example.org");
  const Row rows[] = {
      {"automatic, customer 3", 3, true, "aps3.example.org", false},
      {"automatic, customer 2", 2, true, "aps2.example.org", false},
      {"automatic, other customer", 7, true, "kept.example.org", false},
      {"manual", 3, false, "10.9.8.7", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::NDVersionUtil::setNovadeskCustomer(row.customer);
    auto record = std::make_shared<orb::LoginData>();
    record->setAddress("kept.example.org");
    // The record starts with the opposite flag, so the check below passes only if the page itself
    // wrote the stored choice into it.
    record->setIsAutoLoginAddress(!row.autoStored);
    orb::OrbModel::setLoginData(record);
    Store("AutoConfigServerAddress", orb::PlistValue(row.autoStored));
    // The same manual address is stored for every row. The automatic rows thus show that it is
    // ignored, and the manual row that it is used.
    Store("ServerAddress", orb::PlistValue("10.9.8.7"));
    Appear();
    EXPECT_FALSE(page->autoButton->isHidden());
    EXPECT_EQ(page->addressTextFieldTopConstraint, 150);
    EXPECT_EQ(page->isAutoSetting, row.autoStored);
    EXPECT_EQ(page->autoButton->property("imageName").toString(),
              QString::fromUtf8(row.autoStored ? "单选_已选" : "单选_未选"));
    EXPECT_EQ(page->manulButton->property("imageName").toString(),
              QString::fromUtf8(row.autoStored ? "单选_未选" : "单选_已选"));
    // The button of the current choice is disabled, so it can't be pressed a second time.
    EXPECT_EQ(page->autoButton->isEnabled(), !row.autoStored);
    EXPECT_EQ(Field()->isHidden(), !row.fieldShown);
    EXPECT_EQ(Stored("AutoConfigServerAddress")->boolValue(), row.autoStored);
    EXPECT_EQ(orb::OrbModel::getLoginData()->isAutoLoginAddress(), row.autoStored);
    EXPECT_EQ(orb::OrbModel::getLoginData()->address(), row.address);
  }
  // Switching by hand: automatic, then manual again.
  ASSERT_TRUE(click(QStringLiteral("autoButton")));
  // The loop ended on the manual row, which left the automatic button enabled for this click.
  EXPECT_TRUE(Stored("AutoConfigServerAddress")->boolValue());
  EXPECT_TRUE(Field()->isHidden());
  EXPECT_TRUE(page->saveSettingButton->isHidden());
  ASSERT_TRUE(click(QStringLiteral("manulButton")));
  EXPECT_FALSE(Stored("AutoConfigServerAddress")->boolValue());
  EXPECT_FALSE(orb::OrbModel::getLoginData()->isAutoLoginAddress());
  EXPECT_EQ(Field()->text(), QStringLiteral("10.9.8.7"));
}

TEST_F(SetserverPageTest, APasteKeepsOnlyAddressCharactersAndIsCutToTheCap) {
  orb::NDVersionUtil::setVersionIsORb(true);
  Appear();
  Paste(QStringLiteral("abc def"));
  EXPECT_EQ(Field()->text(), QStringLiteral("abcdef"));
  EXPECT_EQ(Field()->cursorPosition(), 6);
  EXPECT_TRUE(page->saveSettingButton->isEnabled());

  // 30 allowed characters into a field of 90: the first 10 kept.
  Field()->setText(QString(90, QLatin1Char('a')));
  // To Qt, setText() is no user edit, so the page's remembered text is brought into line by hand
  // before the paste.
  page->serverString = Field()->text();
  Field()->setCursorPosition(90);
  const QString thirty = QStringLiteral("0123456789bcdefghijkABCDEFGHIJK");
  // The literal has 31 characters and left(30) drops the last. 90 + 30 would be 120, so there is
  // room for 10: "0123456789".
  Paste(thirty.left(30));
  EXPECT_EQ(Field()->text(), QString(90, QLatin1Char('a')) + thirty.left(10));
  EXPECT_EQ(Field()->text().size(), 100);

  // A paste in the middle, over a selection, with refused characters.
  Field()->setText(QStringLiteral("host.example"));
  page->serverString = Field()->text();
  // This selects ".example" and leaves "host". The paste loses its slash and its space, which
  // leaves 8 characters, so the caret ends at 4 + 8 = 12.
  Field()->setSelection(4, 8);
  Paste(QStringLiteral("/-a b#*_:9"));
  EXPECT_EQ(Field()->text(), QStringLiteral("host-ab#*_:9"));
  EXPECT_EQ(Field()->cursorPosition(), 12);

  // The menu's paste (the field's own paste) is a paste too.
  Field()->clear();
  page->serverString.clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("x y"));
  // No key press is involved here, so a filter tied to Ctrl+V alone would let the space through.
  Field()->pasteFromClipboard();
  drain();
  EXPECT_EQ(Field()->text(), QStringLiteral("xy"));
}

TEST_F(SetserverPageTest, TypingTheClipboardsTextIsTypingAndKeepsWhatAPasteWouldDrop) {
  orb::NDVersionUtil::setVersionIsORb(true);
  Appear();
  // The clipboard holds exactly what is typed next. A filter that recognised a paste by comparing
  // the new text with the clipboard would drop the slash here.
  QGuiApplication::clipboard()->setText(QStringLiteral("a/b"));
  Type(QStringLiteral("a/b"));
  EXPECT_EQ(Field()->text(), QStringLiteral("a/b"));
  Type(QStringLiteral(" c"));
  EXPECT_EQ(Field()->text(), QStringLiteral("a/b c"));
}

TEST_F(SetserverPageTest, TypedEmojiGoAtOnceAndThe101stCharacterPutsTheTextBack) {
  orb::NDVersionUtil::setVersionIsORb(true);
  Appear();
  Type(QStringLiteral("ab"));
  Field()->insert(QString::fromUtf8("\xF0\x9F\x98\x80"));  // an input method's commit
  // insert() is no user edit: the filter runs as for a typed change.
  page->controlTextDidChange();
  // QString holds this emoji as two UTF-16 units. Both have to go, which brings the caret back
  // from 4 to 2.
  EXPECT_EQ(Field()->text(), QStringLiteral("ab"));
  EXPECT_EQ(Field()->cursorPosition(), 2);

  const QString hundred(100, QLatin1Char('h'));
  Field()->clear();
  page->serverString.clear();
  Type(hundred);
  ASSERT_EQ(Field()->text(), hundred);
  // With the caret in the middle, restoring the text is not enough: a plain setText() would leave
  // the caret at 100 instead of 50.
  Field()->setCursorPosition(50);
  Type(QStringLiteral("x"));
  EXPECT_EQ(Field()->text(), hundred);
  EXPECT_EQ(Field()->cursorPosition(), 50);
}

TEST_F(SetserverPageTest, EmptyingTheFieldDisablesSaveAndOneCharacterEnablesIt) {
  orb::NDVersionUtil::setVersionIsORb(true);
  Store("ServerAddress", orb::PlistValue("ab"));
  Appear();
  EXPECT_FALSE(page->saveSettingButton->isEnabled());
  Type(QStringLiteral("c"));
  EXPECT_TRUE(page->saveSettingButton->isEnabled());
  Field()->setFocus();
  // The field holds "abc" with the caret at its end, so three presses empty it.
  QTest::keyClick(Field(), Qt::Key_Backspace);
  QTest::keyClick(Field(), Qt::Key_Backspace);
  QTest::keyClick(Field(), Qt::Key_Backspace);
  drain();
  EXPECT_TRUE(Field()->text().isEmpty());
  EXPECT_FALSE(page->saveSettingButton->isEnabled());
  Type(QStringLiteral("d"));
  EXPECT_TRUE(page->saveSettingButton->isEnabled());
}

TEST_F(SetserverPageTest, TheFilterStepsByTable) {
  struct Row {
    const char* what;
    const char* text;  // after the change
    // The caret as it stands after the paste, so the pasted text is expected to lie directly
    // before it.
    int caret;
    const char* pasted;
    int max;
    const char* out;
    int outCaret;
  };
  // In the cap row "bcd" lies before caret 7, which leaves "aaaa" around it. A cap of 5 has room
  // for one more character, giving "aaaab" with the caret at 5. In the last row two pasted
  // characters can't lie before caret 1, so text and caret come back as they were.
  const Row rows[] = {
      {"all kept", "abc", 3, "abc", 100, "abc", 3},
      {"space and slash dropped", "a b/c", 5, "a b/c", 100, "abc", 3},
      {"only refused", "xy%", 3, "%", 100, "xy", 2},
      {"cut to the cap", "aaaabcd", 7, "bcd", 5, "aaaab", 5},
      {"not before the caret: unchanged", "abc", 1, "bc", 100, "abc", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto out = ServerSettingViewController::filterPastedText(QString::fromUtf8(row.text), row.caret,
                                                                    QString::fromUtf8(row.pasted), row.max);
    EXPECT_EQ(out.text, QString::fromUtf8(row.out));
    EXPECT_EQ(out.caret, row.outCaret);
  }
}

}  // namespace setserver_page_test_local
}  // namespace orbuitest
