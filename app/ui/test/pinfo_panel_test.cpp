// The personal information panel in the main window, over the real person
// model, contact adapter and client API: the rows and their masking by
// edition, edit mode, the fields' filters (typing and pasting), the update
// request as the bus carries it, the platform's answers (6092) and the time
// limit on the manual clock, and the buttons that leave the panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "account/modifypasswordviewcontroller.h"
#include "account/personalinfoviewcontroller.h"
#include "account/personalmeetingroomsettingviewcontroller.h"
#include "base/ndcontrols.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "contacts_fixture.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "lineedit_typing.h"
#include "loginmodel_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "orb/contacts/personmodel.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/loginmodel.h"
#include "orb/versionutil.h"
#include "picture_server.h"
#include "shell/composition.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "toast_fixture.h"

namespace orbuitest {
namespace pinfo_panel_local {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;
using orbui::PersonalInfoViewController;

// Stored with the login in SetUp() and expected again as the password in the update request's
// text.
constexpr char kPinfoXmppPwd[] = "xmpp-Pinfo-77";

// The contacts fixture as the model side under GuiTestOn<>; Drain() hands on the count that
// DrainAll() returns.
class PinfoModelBase : public orbcontactstest::ContactsTest {
 protected:
  size_t Drain() { return DrainAll(); }
};

// A delegate that only counts.
class PinfoDelegate : public orbui::PersonalInfoViewControllerDelegate {
 public:
  void personalInfoViewLogoutClicked() override { ++logouts; }
  void personalInfoViewSaveModifiedClicked() override { ++saves; }
  int logouts = 0;
  int saves = 0;
};

// The window, the main view and the panel are shared instances that live on from test to test, so
// the pointers here are borrowed. SetUp() gives each test the same account and contact, and
// TearDown() undoes what a test may have left: delegate, edition, room, open pages, a waiting
// update.
class PinfoPanelTest : public GuiTestOn<PinfoModelBase> {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves just the function it stands in; this wrapper makes SetUp() stop as
    // well when the base set-up or the store fails.
    ASSERT_NO_FATAL_FAILURE(GuiTestOn<PinfoModelBase>::SetUp());
    ASSERT_NO_FATAL_FAILURE(store_.Start("pinfo_panel_store"));
    mt::TMTUserInfoFromAps info;
    info.set_e164(kLoginE164);
    info.set_jid(kLoginJid);
    info.set_niid(kLoginNiid);
    info.set_xmpp_pwd(kPinfoXmppPwd);
    info.set_alias(kLoginName);
    store_.Store("emMt_Rt_UserInfoFromAps", info);
    // The network state is WiFi whatever the machine running the test has; TearDown() takes the
    // monitor out again.
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    // The person the tests start from. The rows, the masking and the update request are compared
    // with these values, so a change here has to be followed there.
    SetEditName(true);
    SetContact("张三丰", "alice@mail.test", "54321-9876", "13812345678");
    window = OrbMacWindowController::shareInstance<MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    window->resize(MasterViewController::kWidth, MasterViewController::kHeight);
    window->showCentredAndActivate();
    panel = OrbViewController::shareInstance<PersonalInfoViewController>();
    ASSERT_EQ(panel->parentWidget(), master);
    drain();
    // Opening the windows may leave messages on the bus. They are dropped here, so a test that
    // looks for one request, or for none, sees just its own traffic.
    ClearPosted();
    // The saved login's user name (set once the windows are up).
    auto login = std::make_shared<orb::LoginData>();
    login->setUserName("alice.login");
    orb::OrbModel::setLoginData(login);
  }
  void TearDown() override {
    // The delegate goes back first: a test that stopped early may have left the panel pointing at
    // a delegate on its own stack.
    panel->setDelegate(master);
    panel->hide();
    panel->initPersonalInfoView();
    master->showModifyPasswordView(false);
    // The room page is looked up, not created: null means there is nothing to take out.
    if (auto* room = OrbViewController::registeredInstance<orbui::PersonalMeetingRoomSettingViewController>()) {
      room->removeFromSuperview();
    }
    // An update still waiting ends here (the panel and its model outlive
    // the test).
    advance(orb::PersonModel::kAnswerLimitMs);
    // Running out of time raises the failure toast, so the panel is reset a second time and the
    // toast dismissed after the clock has moved, not before.
    panel->initPersonalInfoView();
    window->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    // Edition -1 is one of those that show the rows unmasked. Tests that set no edition count on
    // it.
    orb::NDVersionUtil::setNovadeskCustomer(-1);
    orb::OrbModel::setPersonalMeetingRoom(nullptr);
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    drain();
    store_.Stop();
    GuiTestOn<PinfoModelBase>::TearDown();
  }

  static void SetEditName(bool enabled) {
    auto user = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
    // The record is zeroed and then replaces the login's user info whole: the texts in it are
    // empty, and the right to edit the name is the one thing it can carry.
    std::memset(static_cast<void*>(user.get()), 0, sizeof *user);
    user->bEditname = enabled ? 1 : 0;
    orb::OrbModel::setLoginUserInfo(*user);
  }
  static void SetContact(const std::string& name, const std::string& email, const std::string& ext,
                         const std::string& mobile) {
    // A new contact replaces the old one whole, so a portrait set earlier goes with it. The jid,
    // the number and the seat are the same for each caller; the seat turns up again as '5550' in
    // the update request.
    auto self = std::make_shared<orb::ContactData>();
    self->jid = kLoginJid;
    self->e164 = kLoginE164;
    self->name = name;
    self->email = email;
    self->extNum = ext;
    self->phoneNo = mobile;
    self->seat = "5550";
    orb::OrbModel::setLoginUserContactData(self);
  }
  // The panel shown by the portrait button, in display mode.
  void OpenPanel() {
    // A panel hidden in edit mode keeps its edits, so it is hidden and reset before the click. The
    // click then has to open it, and it has to come up in display mode.
    panel->hide();
    panel->initPersonalInfoView();
    ASSERT_TRUE(clickWidgetAsUser(master->protraitButton));
    drain();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_FALSE(panel->isModifying());
  }
  void EnterEditMode() {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    // The left button reads 编辑 in display mode and 保存 in edit mode. OpenPanel() has just made sure
    // of display mode, so this click starts editing and does not save.
    ASSERT_TRUE(clickWidget(panel->leftButton));
    drain();
    ASSERT_TRUE(panel->isModifying());
  }
  // Replaces the field's text as the user does: select all, type.
  void Retype(orbui::NDCustomTextField* field, const QString& text) {
    RetypeLineEdit(field, text);
    drain();
  }
  void Paste(orbui::NDCustomTextField* field, const QString& text) {
    PasteIntoLineEdit(field, text);
    drain();
  }
  // The context id of the update request waiting to be checked (0, and a
  // failure, when there is none). The panel's model numbers its updates on
  // through the process (the panel and its model outlive the tests, a
  // repeated run goes on counting): the test reads the number it gave.
  uint32_t PostedContextId() {
    // Peeking leaves the request on the bus, so a test can read the id first and then hand the
    // same message to ExpectPosted() with that id in the expected text.
    const auto posted = PeekPosted();
    if (posted == nullptr || posted->msg.GetMsgId() != ev::Ev_MT_BLL_RestUpdateAccountInfo_Req) {
      ADD_FAILURE() << "no update request posted";
      return 0;
    }
    const auto* request = posted->msg.GetBody<mt::TMTAccountManagerSystem>(0);
    // 0 serves as "no id" in the result, so a request that really holds 0 counts as a failure too.
    if (request == nullptr || request->contextid() == 0) {
      ADD_FAILURE() << "the update request holds no context id";
      return 0;
    }
    return request->contextid();
  }
  // A success answer names its update by the context id the request held;
  // an error answer carries no number.
  void Answer(uint32_t errorId, uint32_t number = 0) {
    // In these tests 1000 is the success id, and it goes with the number from PostedContextId().
    // The refusals leave the number at 0.
    PostRestNumber(6092, Rest(errorId), number);
    drain();
  }

  // Holds the stored login from SetUp() on; stopped in TearDown() before the base fixture goes
  // down.
  orbtest::LoginDataStore store_;
  MasterWindowController* window = nullptr;
  MasterViewController* master = nullptr;
  PersonalInfoViewController* panel = nullptr;
};

// ---- the keyboard

// A key typed as the desktop gives it: to the focused control.
void TypeKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Given no widget, QTest finds the receiver itself, normally the focus widget. A focus in the
  // wrong place then shows as a failure, which a named target would hide.
  QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(key), modifiers);
}

// The keys go wherever the focus is, so the focus is checked before the keys that depend on it;
// otherwise a later failure would point at the wrong step.
TEST_F(PinfoPanelTest, TheKeyboardOpensTheCardWalksItAndEscapeClosesIt) {
  panel->hide();
  panel->initPersonalInfoView();
  // Shown again after an earlier test hid it, the offscreen window is the
  // desktop's focus window still and tells the application nothing: the
  // window is made the application's active one then.
  ASSERT_TRUE(keyboardcontrols::ActivateForKeys(window));
  // The focus is set once the window is active: the application reports no focus widget while none
  // of its windows is.
  master->protraitButton->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), master->protraitButton)
      << "shown " << master->protraitButton->isVisible() << ", the window active " << window->isActiveWindow();
  TypeKey(Qt::Key_Space);
  drain();
  ASSERT_TRUE(panel->isVisible()) << "the space bar on 个人信息 opens no card";
  ASSERT_EQ(QApplication::focusWidget(), panel->leftButton) << "the card opens without the keyboard on 编辑";
  // Tab reads the card top down: 编辑, 注销, then round; Shift+Tab back up through the rows.
  TypeKey(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), panel->rightButton);
  // Two steps back from 注销: the first lands on 编辑, the second on the mobile row, the last of the
  // fields.
  TypeKey(Qt::Key_Tab, Qt::ShiftModifier);
  TypeKey(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), panel->mobilePhoneTextField) << "Shift+Tab from 编辑";
  // Return on 编辑 edits, on 取消 goes back.
  panel->leftButton->setFocus(Qt::TabFocusReason);
  TypeKey(Qt::Key_Return);
  drain();
  ASSERT_TRUE(panel->isModifying()) << "Return on 编辑";
  // In edit mode the right button is 取消. In display mode the same button logs out, so the check of
  // isModifying() above has to come first.
  panel->rightButton->setFocus(Qt::TabFocusReason);
  TypeKey(Qt::Key_Return);
  drain();
  EXPECT_FALSE(panel->isModifying()) << "Return on 取消";
  // Escape closes the card; the keyboard goes back to 个人信息.
  TypeKey(Qt::Key_Escape);
  drain();
  EXPECT_FALSE(panel->isVisible()) << "Escape leaves the card up";
  EXPECT_EQ(QApplication::focusWidget(), master->protraitButton);
}

// ---- masking

TEST_F(PinfoPanelTest, MaskingKeepsTheEndsAndSkipsNonDigits) {
  // The rows fit one rule: going back from the end, up to four digits become stars, other
  // characters are passed over and the first character stays. From seven characters on, the last
  // two are kept before the stars begin. 54321-9876 keeps 76, stars 8 and 9, passes the dash and
  // stars 1 and 2: 543**-**76. In ab-1234 the digits run out after two stars.
  const struct {
    const char* number;
    const char* shown;
  } kNumbers[] = {
      {"", ""},
      {"1", "1"},
      {"12345", "1****"},
      {"8-123", "8-***"},
      {"123456", "12****"},
      {"1234567", "1****67"},
      {"13812345678", "13812****78"},
      {"54321-9876", "543**-**76"},
      {"ab-1234", "ab-**34"},
      {"(0512) 6688-1234", "(0512) 66**-**34"},
  };
  for (const auto& c : kNumbers) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(PersonalInfoViewController::getEncryptedPhoneNumber(QString::fromUtf8(c.number)),
              QString::fromUtf8(c.shown));
  }
  // A name keeps its first character and gets one star for each further one. The emoji takes two
  // code units in a QString, so the last row fails if the name is cut by units: it would leave
  // half a character or one star too many.
  const struct {
    const char* name;
    const char* shown;
  } kNames[] = {{"", ""}, {"A", "A"}, {"张三丰", "张**"}, {"Alice", "A****"}, {"😀ab", "😀**"}};
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PersonalInfoViewController::getEncryptedName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown));
  }
}

// Editions 2 and 3 mask the name and both numbers, -1 and 1 show them, and the account row is the
// same in all four. The edition is set before the panel opens, because the rows are checked as
// they are filled on opening.
TEST_F(PinfoPanelTest, RowsFollowTheEdition) {
  const struct {
    int edition;
    const char* name;
    const char* ext;
    const char* mobile;
  } kCases[] = {
      {-1, "张三丰", "54321-9876", "13812345678"},
      {1, "张三丰", "54321-9876", "13812345678"},
      {2, "张**", "543**-**76", "13812****78"},
      {3, "张**", "543**-**76", "13812****78"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.edition);
    orb::NDVersionUtil::setNovadeskCustomer(c.edition);
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    EXPECT_EQ(panel->nameTextField->text(), QString::fromUtf8(c.name));
    EXPECT_EQ(panel->accountTextField->text(), QStringLiteral("alice@mail.test"));
    EXPECT_EQ(panel->extNumTextField->text(), QString::fromUtf8(c.ext));
    EXPECT_EQ(panel->mobilePhoneTextField->text(), QString::fromUtf8(c.mobile));
    for (auto* field : panel->textFieldArray) EXPECT_TRUE(field->isReadOnly());
    for (auto* box : panel->underLineArray) EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(panel->leftButton->text(), QStringLiteral("编辑"));
    EXPECT_EQ(panel->rightButton->text(), QStringLiteral("注销"));
    // Edit mode shows the numbers unmasked.
    ASSERT_TRUE(clickWidget(panel->leftButton));
    drain();
    EXPECT_EQ(panel->nameTextField->text(), QStringLiteral("张三丰"));
    EXPECT_EQ(panel->extNumTextField->text(), QStringLiteral("54321-9876"));
    EXPECT_EQ(panel->mobilePhoneTextField->text(), QStringLiteral("13812345678"));
    // Cancelling must bring back the masked text in editions 2 and 3, not the full name that edit
    // mode has just put into the field.
    ASSERT_TRUE(clickWidget(panel->rightButton));  // 取消
    drain();
    EXPECT_EQ(panel->nameTextField->text(), QString::fromUtf8(c.name));
  }
}

// The login's portrait as the program fetches it (the login page's model
// from the composition, over HTTP): the account record that follows keeps
// it, and the personal page shows it in place of the default picture.
TEST_F(PinfoPanelTest, TheLoginsFetchedPortraitIsThePagesPicture) {
  // One plain colour, so the middle pixel is still red after the picture is scaled or cut to a
  // shape.
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  // The bytes go over with their length: a PNG holds zero bytes, and a C string would end at the
  // first.
  PictureServer server(png.toStdString());
  const std::string url = server.Url("/portraits/alice-64.png");

  const std::shared_ptr<orb::LoginModel> login = orbui::OrbComposition::shared().makeLoginModel();
  ASSERT_TRUE(login->portraitFetcher);
  std::optional<std::vector<uint8_t>> fetched;
  // Kept apart from the bytes, since the callback can also come with none. The wait then ends at
  // once and the has_value() check reports the failed fetch.
  bool done = false;
  login->portraitFetcher(url, [&](std::optional<std::vector<uint8_t>> bytes) {
    fetched = std::move(bytes);
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(fetched.has_value());
  // One request for one fetch: the bytes came from this server, and were asked for once.
  EXPECT_EQ(server.Requests(), 1);

  SetContact("Alice Liddell", "", "", "");
  // The stored contact is copied, given the bytes and set again, so the name from SetContact()
  // stays.
  auto self = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
  self->portrait64 = fetched;
  orb::OrbModel::setLoginUserContactData(self);
  auto record = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
  // One byte less than the field is copied into a zeroed record, so the text stays terminated even
  // when it is cut.
  std::strncpy(record->achEntname, "Alice Liddell", sizeof record->achEntname - 1);
  std::strncpy(record->achPortrait64, url.c_str(), sizeof record->achPortrait64 - 1);
  // The record comes after the contact with the bytes and names the same address. The other way
  // round, the test would not show that a new record leaves the fetched picture in place.
  orb::OrbModel::setLoginUserInfo(*record);

  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  // The property names a built-in picture. It must not be the default one here, while the test
  // with empty fields expects exactly that name.
  EXPECT_NE(panel->portraitImageView->property("imageName").toString(), QStringLiteral("主界面-默认头像"));
  const QImage shown = panel->portraitImageView->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).red(), 255);
}

TEST_F(PinfoPanelTest, EmptyFieldsFallBackToTheLoginNameAndNoValue) {
  SetContact("", "", "", "");
  orb::NDVersionUtil::setNovadeskCustomer(2);
  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  // Masked in edition 2, the account never; "暂无" stays as it is.
  EXPECT_EQ(panel->nameTextField->text(), QStringLiteral("a**********"));
  EXPECT_EQ(panel->accountTextField->text(), QStringLiteral("alice.login"));
  EXPECT_EQ(panel->extNumTextField->text(), QStringLiteral("暂无"));
  EXPECT_EQ(panel->mobilePhoneTextField->text(), QStringLiteral("暂无"));
  EXPECT_EQ(panel->portraitImageView->property("imageName").toString(), QStringLiteral("主界面-默认头像"));
}

// The first row meets both conditions and the others miss one each. The room is an empty object,
// so its being there is what counts, not its contents.
TEST_F(PinfoPanelTest, TheRoomButtonNeedsEditionTwoAndARoom) {
  const struct {
    int edition;
    bool room;
    bool shown;
  } kCases[] = {{2, true, true}, {2, false, false}, {3, true, false}, {-1, true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.edition << " " << c.room);
    orb::NDVersionUtil::setNovadeskCustomer(c.edition);
    orb::OrbModel::setPersonalMeetingRoom(c.room ? std::make_shared<orb::PersonalMeetingRoomData>() : nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    EXPECT_EQ(panel->personalMeetingRoomButton->isVisible(), c.shown);
  }
}

TEST_F(PinfoPanelTest, EveryOutletIsNamedAndTextsArePlain) {
  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  // The outlets are found by object name among the panel's children at any depth, so a renamed or
  // unnamed one fails here.
  for (const char* name :
       {"maskView", "portraitImageView", "nameTextField", "accountTextField", "extNumTextField", "mobilePhoneTextField",
        "nameErrorLabel", "extNumErrorLabel", "mobilePhoneErrorLabel", "leftButton", "rightButton", "closeViewButton",
        "modifyPasswordButton", "personalMeetingRoomButton"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(panel->findChild<QWidget*>(QString::fromLatin1(name)), nullptr);
  }
  // A QLabel left to itself guesses whether its text is rich text, and a name with tags in it
  // would be drawn as markup. Plain text shows it as typed. The portrait is left out because it
  // holds a picture.
  for (QLabel* label : panel->findChildren<QLabel*>()) {
    if (label == panel->portraitImageView) continue;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
  EXPECT_FALSE(panel->closeViewButton->accessibleName().isEmpty());
  EXPECT_EQ(panel->size(), QSize(248, 285));
  EXPECT_NE(qobject_cast<orbui::NDMaskView*>(panel->maskView), nullptr);
}

// ---- edit mode

TEST_F(PinfoPanelTest, EditModeOpensTheFieldsButTheAccount) {
  // The account cannot be edited here: its field gives way to the 修改密码 button, and the other three
  // fields open. The name is the first to be highlighted.
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  EXPECT_EQ(panel->leftButton->text(), QStringLiteral("保存"));
  EXPECT_EQ(panel->leftButton->property("imageName").toString(), QStringLiteral("小按钮-normal"));
  EXPECT_EQ(panel->rightButton->text(), QStringLiteral("取消"));
  EXPECT_FALSE(panel->nameTextField->isReadOnly());
  EXPECT_TRUE(panel->accountTextField->isReadOnly());
  EXPECT_FALSE(panel->extNumTextField->isReadOnly());
  EXPECT_FALSE(panel->mobilePhoneTextField->isReadOnly());
  EXPECT_FALSE(panel->accountTextField->isVisible());
  EXPECT_TRUE(panel->modifyPasswordButton->isVisible());
  // The lines are in the order of the rows: 0 name, 1 account, 2 extension, 3 mobile.
  EXPECT_TRUE(panel->underLineArray[0]->isVisible());
  EXPECT_TRUE(panel->underLineArray[0]->property("highlighted").toBool());
  EXPECT_FALSE(panel->underLineArray[1]->isVisible());
  EXPECT_TRUE(panel->underLineArray[2]->isVisible());
  EXPECT_TRUE(panel->underLineArray[3]->isVisible());
  // A click into the mobile field moves the highlight there.
  ASSERT_TRUE(clickWidget(panel->mobilePhoneTextField));
  drain();
  EXPECT_FALSE(panel->underLineArray[0]->property("highlighted").toBool());
  EXPECT_TRUE(panel->underLineArray[3]->property("highlighted").toBool());
  // A click into the account field changes nothing.
  panel->textFieldBecomeFirstResponse(panel->accountTextField);
  // The handler is called directly, since the account field is hidden in edit mode and cannot be
  // clicked. The highlight has to stay on the mobile row.
  EXPECT_TRUE(panel->underLineArray[3]->property("highlighted").toBool());
}

TEST_F(PinfoPanelTest, WithoutTheNameRightTheNameStaysReadOnly) {
  // Set before the panel opens, in place of the right that SetUp() gave. The extension below shows
  // that the other fields do not depend on it.
  SetEditName(false);
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  EXPECT_TRUE(panel->nameTextField->isReadOnly());
  EXPECT_FALSE(panel->underLineArray[0]->isVisible());
  EXPECT_FALSE(panel->extNumTextField->isReadOnly());
  // Its click highlights nothing.
  panel->textFieldBecomeFirstResponse(panel->nameTextField);
  EXPECT_FALSE(panel->underLineArray[0]->property("highlighted").toBool());
}

TEST_F(PinfoPanelTest, TheFieldsFilterWhatIsTypedAndPasted) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  // The field is a pointer to a member, so one table can serve three fields; it is joined to the
  // panel in the loop.
  struct Row {
    const char* what;
    orbui::NDCustomTextField* PersonalInfoViewController::*field;
    const char* start;
    bool paste;
    const char* input;
    const char* result;
  };
  // Characters are filtered first and the length is cut afterwards. The mobile takes 11
  // characters, dashes included: 1x3-8y00001111222 loses its letters and becomes 13-800001111222,
  // of which 13-80000111 fits. After 1381234 four places are free, so 56789012 gives 5678. The
  // name stops at 21 of the 26 letters.
  const Row rows[] = {
      {"a letter in the mobile", &PersonalInfoViewController::mobilePhoneTextField, "1381234", false, "a", "1381234"},
      {"a twelfth digit", &PersonalInfoViewController::mobilePhoneTextField, "13812345678", false, "9", "13812345678"},
      {"a paste cut to fit", &PersonalInfoViewController::mobilePhoneTextField, "1381234", true, "56789012",
       "13812345678"},
      {"a pasted mobile keeps its phone characters", &PersonalInfoViewController::mobilePhoneTextField, "", true,
       "1x3-8y00001111222", "13-80000111"},
      {"the extension takes phone characters", &PersonalInfoViewController::extNumTextField, "", false, "0512-66#12ab",
       "0512-66#12"},
      {"the extension's cap is 20", &PersonalInfoViewController::extNumTextField, "", true, "123456789012345678901234",
       "12345678901234567890"},
      {"a name drops spaces and emoji", &PersonalInfoViewController::nameTextField, "", true, "张 😀三丰_a", "张三丰_a"},
      {"the name's cap is 21", &PersonalInfoViewController::nameTextField, "", true, "abcdefghijklmnopqrstuvwxyz",
       "abcdefghijklmnopqrstu"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orbui::NDCustomTextField* field = panel->*(row.field);
    // The start text is typed through the same filter and leaves the cursor at its end, so the
    // input of the row is added behind it.
    Retype(field, QString::fromUtf8(row.start));
    PasteOrTypeIntoLineEdit(field, QString::fromUtf8(row.input), row.paste);
    drain();
    EXPECT_EQ(field->text(), QString::fromUtf8(row.result));
  }
  // The paste of the clipboard's text at the start of a full field is cut.
  Retype(panel->mobilePhoneTextField, QStringLiteral("1234567890"));
  // Ten digits leave one place of eleven. At position 0 just the 9 of 987 goes in, and the digits
  // already there are pushed right, not overwritten.
  QGuiApplication::clipboard()->setText(QStringLiteral("987"));
  panel->mobilePhoneTextField->setCursorPosition(0);
  QTest::keySequence(panel->mobilePhoneTextField, QKeySequence::Paste);
  drain();
  EXPECT_EQ(panel->mobilePhoneTextField->text(), QStringLiteral("91234567890"));
  // The panel's own value must follow the field, also when the change came by a paste.
  EXPECT_EQ(panel->mobilePhoneString(), QStringLiteral("91234567890"));
}

TEST_F(PinfoPanelTest, TheMenusPasteGoesThroughTheFilter) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  Retype(panel->mobilePhoneTextField, QStringLiteral("138"));
  // The letters fall out first, leaving 000011112222. After 138 there are eight places, so
  // 00001111 goes in and 13800001111 results.
  QGuiApplication::clipboard()->setText(QStringLiteral("0000abc11112222"));
  // The context menu, shown without a nested event loop.
  QMenu* menu = ShowLineEditMenu(panel->mobilePhoneTextField);
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;
  for (QAction* action : menu->actions()) {
    // The action is known by its object name or, failing that, by its English text.
    if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(QLatin1String("&Paste"))) {
      paste = action;
    }
  }
  ASSERT_NE(paste, nullptr);
  // Triggered this way the paste reaches the field without a key press, so a filter that watches
  // just the keyboard would let the letters through.
  paste->trigger();
  menu->close();
  drain();
  EXPECT_EQ(panel->mobilePhoneTextField->text(), QStringLiteral("13800001111"));
  EXPECT_EQ(panel->mobilePhoneString(), QStringLiteral("13800001111"));
}

TEST_F(PinfoPanelTest, EmptyingTheNameDisablesSave) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  // An empty name cannot be saved, so the button goes off as soon as the last character is gone.
  // One typed letter is enough to bring it back.
  Retype(panel->nameTextField, QString());
  EXPECT_EQ(panel->nameTextField->text(), QString());
  EXPECT_FALSE(panel->leftButton->isEnabled());
  QTest::keyClicks(panel->nameTextField, QStringLiteral("B"));
  drain();
  EXPECT_TRUE(panel->leftButton->isEnabled());
  EXPECT_EQ(panel->nameString(), QStringLiteral("B"));
}

// ---- saving

TEST_F(PinfoPanelTest, SaveSendsTheEditsAndSuccessShowsThem) {
  // The whole way of a save: three edits, one request on the bus, a wait in edit mode, then the
  // answer with the same number. The edition is -1, so the rows show the new values unmasked
  // afterwards.
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  Retype(panel->nameTextField, QStringLiteral("Alice_B"));
  Retype(panel->extNumTextField, QStringLiteral("7001"));
  Retype(panel->mobilePhoneTextField, QStringLiteral("13800001111"));
  ASSERT_TRUE(clickWidget(panel->leftButton));
  drain();
  // Read before ExpectPosted() takes the request: the number runs on through the process and
  // cannot be written into the expected text beforehand.
  const uint32_t update = PostedContextId();
  ASSERT_NE(update, 0u);
  EXPECT_TRUE(ExpectPosted(
      ev::Ev_MT_BLL_RestUpdateAccountInfo_Req,
      {{"mt.TMTAccountManagerSystem", std::string("username: '") + kLoginE164 + "' password: '" + kPinfoXmppPwd +
                                          "' mobilenum: '13800001111' extnum: '7001' seat: '5550' name: 'Alice_B' "
                                          "email: 'alice@mail.test' contextid: " + std::to_string(update)}},
      1));
  ExpectNothingPosted();
  const auto sent = panel->personModel()->personalData();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->e164.value_or(""), kLoginE164);
  EXPECT_EQ(sent->jid.value_or(""), kLoginJid);
  EXPECT_EQ(sent->brief.value_or("-"), "");
  // The panel waits in edit mode; a second save meanwhile sends nothing.
  EXPECT_TRUE(panel->isModifying());
  ASSERT_TRUE(clickWidget(panel->leftButton));
  drain();
  ExpectNothingPosted();
  // The answer names the update that is waiting, so it ends the wait and the panel goes back to
  // display mode.
  Answer(1000, update);
  ClearPosted();  // the new terminal name
  EXPECT_FALSE(panel->isModifying());
  EXPECT_EQ(panel->nameTextField->text(), QStringLiteral("Alice_B"));
  EXPECT_EQ(panel->extNumTextField->text(), QStringLiteral("7001"));
  EXPECT_EQ(panel->mobilePhoneTextField->text(), QStringLiteral("13800001111"));
  EXPECT_EQ(ToastText(), QString());
}

TEST_F(PinfoPanelTest, NoValueIsSavedAsAnEmptyText) {
  SetContact("Alice", "alice@mail.test", "", "");
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  // The words 暂无 stay in the fields in edit mode too. They stand for no value and must not be
  // saved as a number.
  EXPECT_EQ(panel->extNumTextField->text(), QStringLiteral("暂无"));
  EXPECT_EQ(panel->mobilePhoneTextField->text(), QStringLiteral("暂无"));
  ASSERT_TRUE(clickWidget(panel->leftButton));
  drain();
  const uint32_t update = PostedContextId();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req,
                           {{"mt.TMTAccountManagerSystem", "name: 'Alice' email: 'alice@mail.test'"}}, 1));
  const auto sent = panel->personModel()->personalData();
  ASSERT_TRUE(sent);
  // With "-" for a missing value, this passes for an empty text that was really set, and fails
  // both for 暂无 and for a field left out.
  EXPECT_EQ(sent->extNum.value_or("-"), "");
  EXPECT_EQ(sent->phoneNo.value_or("-"), "");
  Answer(1000, update);
  EXPECT_FALSE(panel->isModifying());
}

TEST_F(PinfoPanelTest, AShortMobileIsRefusedLocally) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  // Five digits of the eleven needed. The panel refuses them itself: no request reaches the bus,
  // and edit mode stays so that the number can be completed.
  Retype(panel->mobilePhoneTextField, QStringLiteral("13800"));
  ASSERT_TRUE(clickWidget(panel->leftButton));
  drain();
  ExpectNothingPosted();
  EXPECT_TRUE(panel->mobilePhoneErrorLabel->isVisible());
  EXPECT_EQ(panel->mobilePhoneErrorLabel->text(), QStringLiteral("请输入11位数字的手机号码"));
  EXPECT_TRUE(panel->isModifying());
  // The next change clears it.
  QTest::keyClicks(panel->mobilePhoneTextField, QStringLiteral("1"));
  drain();
  EXPECT_FALSE(panel->mobilePhoneErrorLabel->isVisible());
}

TEST_F(PinfoPanelTest, RefusalsShowTheirTextsAndKeepEditMode) {
  // Each row is one refusal of the platform and the place where its text appears: at the name, at
  // the mobile, or in the toast when it belongs to no field.
  struct Row {
    uint32_t errorId;
    QLabel* PersonalInfoViewController::*label;  // null: the toast
    const char* text;
  };
  const Row rows[] = {
      {20019, &PersonalInfoViewController::nameErrorLabel, "昵称已被占用"},
      {20108, &PersonalInfoViewController::mobilePhoneErrorLabel, "手机号与164号重复"},
      {20101, &PersonalInfoViewController::mobilePhoneErrorLabel, "该手机号已被使用"},
      {20000, nullptr, "个人信息修改失败"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.errorId);
    // A toast left from before would be read as the one of this row, and the rows with a label
    // expect none.
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    ASSERT_NO_FATAL_FAILURE(EnterEditMode());
    Retype(panel->nameTextField, QStringLiteral("Taken"));
    ASSERT_TRUE(clickWidget(panel->leftButton));
    drain();
    // The request itself is checked in the save test. A refusal carries no number, so the id is
    // not needed and the message can go.
    ClearPosted();
    Answer(row.errorId);
    EXPECT_TRUE(panel->isModifying());
    // The refused name stays in the field, so the user can correct it instead of typing it again.
    EXPECT_EQ(panel->nameTextField->text(), QStringLiteral("Taken"));
    if (row.label != nullptr) {
      QLabel* label = panel->*(row.label);
      EXPECT_TRUE(label->isVisible());
      EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
      EXPECT_EQ(ToastText(), QString());
    } else {
      EXPECT_EQ(ToastText(), QString::fromUtf8(row.text));
      EXPECT_FALSE(panel->nameErrorLabel->isVisible());
      EXPECT_FALSE(panel->mobilePhoneErrorLabel->isVisible());
    }
    ASSERT_TRUE(clickWidget(panel->rightButton));  // 取消
    drain();
  }
  // The name's label clears at its next change.
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  // The result is handed to the panel directly, without a request: type 1 with a failure is the
  // one that lights the name's label.
  panel->updateSelfInformationResult(1, false);
  EXPECT_TRUE(panel->nameErrorLabel->isVisible());
  QTest::keyClicks(panel->nameTextField, QStringLiteral("x"));
  drain();
  EXPECT_FALSE(panel->nameErrorLabel->isVisible());
  // Type 4 shows nothing.
  OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  // The name's label was cleared just above and the toast dismissed, so whatever showed now would
  // come from this call.
  panel->updateSelfInformationResult(4, false);
  EXPECT_FALSE(panel->nameErrorLabel->isVisible());
  EXPECT_FALSE(panel->mobilePhoneErrorLabel->isVisible());
  EXPECT_EQ(ToastText(), QString());
  EXPECT_TRUE(panel->isModifying());
}

TEST_F(PinfoPanelTest, NoAnswerWithinTheLimitShowsTheFailure) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  // No field was changed: a save starts the wait even so.
  ASSERT_TRUE(clickWidget(panel->leftButton));
  drain();
  ClearPosted();
  // One millisecond short of the limit nothing may show; the next one brings the failure. Together
  // the two steps fix the limit exactly. The panel stays in edit mode, as after a refusal.
  advance(orb::PersonModel::kAnswerLimitMs - 1);
  EXPECT_EQ(ToastText(), QString());
  advance(1);
  EXPECT_EQ(ToastText(), QStringLiteral("个人信息修改失败"));
  EXPECT_TRUE(panel->isModifying());
}

TEST_F(PinfoPanelTest, CancelDropsTheEdits) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  Retype(panel->nameTextField, QStringLiteral("Other"));
  Retype(panel->extNumTextField, QStringLiteral("1"));
  ASSERT_TRUE(clickWidget(panel->rightButton));
  drain();
  // Cancelling is local: nothing goes to the bus, and the rows are filled again from the contact,
  // which the edits have not touched.
  ExpectNothingPosted();
  EXPECT_FALSE(panel->isModifying());
  EXPECT_EQ(panel->nameTextField->text(), QStringLiteral("张三丰"));
  EXPECT_EQ(panel->extNumTextField->text(), QStringLiteral("54321-9876"));
  EXPECT_TRUE(panel->accountTextField->isVisible());
  EXPECT_FALSE(panel->modifyPasswordButton->isVisible());
}

// ---- leaving the panel

TEST_F(PinfoPanelTest, TheButtonsThatLeaveHideThePanel) {
  // The room button shows in edition 2 with a room, and the third part of this test has to click
  // it.
  orb::NDVersionUtil::setNovadeskCustomer(2);
  orb::OrbModel::setPersonalMeetingRoom(std::make_shared<orb::PersonalMeetingRoomData>());
  PinfoDelegate delegate;
  // Both pages are fetched up front, so their parent can be compared once the buttons have put
  // them into the main view.
  auto* password = OrbViewController::shareInstance<orbui::ModifyPasswordViewController>();
  auto* room = OrbViewController::shareInstance<orbui::PersonalMeetingRoomSettingViewController>();

  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  ASSERT_TRUE(clickWidget(panel->closeViewButton));
  drain();
  EXPECT_FALSE(panel->isVisible());

  // The password button is visible in edit mode alone, so this part cannot start from OpenPanel().
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  ASSERT_TRUE(clickWidget(panel->modifyPasswordButton));
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(master->isModifyingPassword());
  EXPECT_EQ(password->parentWidget(), master);
  master->showModifyPasswordView(false);
  drain();
  // Hidden in edit mode: shown again it keeps its edits, the account field
  // back in place of "修改密码".
  EXPECT_FALSE(panel->modifyPasswordButton->isVisible());
  // Shown directly and not through OpenPanel(), which would reset the panel and drop the edits
  // this step looks for.
  panel->show();
  drain();
  EXPECT_TRUE(panel->isModifying());
  EXPECT_TRUE(panel->accountTextField->isVisible());

  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  ASSERT_TRUE(clickWidget(panel->personalMeetingRoomButton));
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(room->parentWidget(), master);
  EXPECT_TRUE(room->isVisible());
  room->removeFromSuperview();

  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  // Swapped in for the logout alone: the click is counted here and does not reach the main view,
  // which would act on it.
  panel->setDelegate(&delegate);
  ASSERT_TRUE(clickWidget(panel->rightButton));  // 注销
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(delegate.logouts, 1);
  EXPECT_EQ(delegate.saves, 0);
  // Put back while the counting delegate still exists, as it ends with this test.
  panel->setDelegate(master);
}

TEST_F(PinfoPanelTest, AnotherAccountNeverSeesTheEdits) {
  ASSERT_NO_FATAL_FAILURE(EnterEditMode());
  Retype(panel->nameTextField, QStringLiteral("Unsaved"));
  // Hiding alone keeps the edits, as the test above shows. What must drop them here is the change
  // of account in between.
  panel->hide();
  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
  std::strncpy(aps->achE164, "0512999", sizeof aps->achE164 - 1);
  // This record carries the new number. SetContact() below still writes the usual number and jid
  // into the contact, so the change of account can be told from here alone.
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
  SetContact("Bob", "bob@mail.test", "", "");
  // Again shown directly: with OpenPanel() the reset would clear the edits, and the test would
  // pass without the account being compared.
  panel->show();
  drain();
  EXPECT_FALSE(panel->isModifying());
  EXPECT_EQ(panel->nameTextField->text(), QStringLiteral("Bob"));
  EXPECT_EQ(panel->accountTextField->text(), QStringLiteral("bob@mail.test"));
}

TEST_F(PinfoPanelTest, TheCloseButtonFollowsThePointer) {
  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  const QPoint onClose = panel->closeViewButton->geometry().center();
  // The pointer's place is handed in directly, so the test does not depend on a real mouse over
  // the offscreen window.
  panel->mouseMoved(onClose);
  EXPECT_EQ(panel->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  // This point is still inside the 248 by 285 panel but away from the button, so the picture must
  // change back without the pointer leaving the panel.
  panel->mouseMoved(QPoint(200, 200));
  EXPECT_EQ(panel->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
}

}  // namespace pinfo_panel_local
}  // namespace orbuitest
