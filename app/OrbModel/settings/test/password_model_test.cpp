// The password change's model on the real adapters and client API: the
// change request as the bus carries it, the platform's answer 6093 as the
// contact adapter posts it, the web-API login that follows a change only
// when that login had failed, and what the change leaves behind: the login
// data, the login-user list and the Secret Service (gnome-keyring on a
// private session bus), and no password in any file or log line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "keyring_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/passwordstore.h"
#include "orb/secretbuffer.h"
#include "orb/settings/modifypasswordmodel.h"
#include "setting_fixture.h"

namespace settingstest {
namespace passwordmodeltest {

// The server and user name together are the key of the keyring entry, so the login, the saved
// entry and the lookups have to use the same two. The passwords differ from one another so that a
// check can tell which one was saved, and each is 13 characters long, within the 32 a request can
// carry.
constexpr char kServer[] = "aps.orb.test";
constexpr char kUser[] = "alice.li";
constexpr char kOld[] = "Old_pass.2026";
constexpr char kNew[] = "New_pass.2027";
constexpr char kOther[] = "Other_pass.99";

using Result = std::pair<bool, uint32_t>;

// Builds the platform's answer with just the error id filled in. In these tests 1000 is success,
// while 20001 and 20005 are refusals; the answer does not say which password it belongs to.
TRestErrorInfo_Api RestAnswer(uint32_t id) {
  auto e = ZeroedRecord<TRestErrorInfo_Api>();
  e.dwErrorid = id;
  return e;
}

// Sets up a signed-in user whose old password is in the login data and in a private keyring, and a
// model whose results are collected. A test sends a request with Change, plays the platform's
// reply with Answer, then looks at the login data, the keyring and the user list.
class PasswordModelTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it is checked here
    // before more is built on it.
    if (HasFatalFailure()) return;
    bus_ = std::make_unique<orbtest::PrivateSessionBus>(true, Home());
    ASSERT_EQ(bus_->error(), "");
    // The old address is copied into a string before setenv, because the pointer from getenv may
    // no longer hold it afterwards. The flag keeps an unset variable apart from an empty one, so
    // TearDown can restore either.
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    hadAddress_ = old != nullptr;
    oldAddress_ = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);

    SignIn(true);
    ASSERT_TRUE(keyring_.savePassword(kServer, kUser, orb::SecretBuffer(kOld)));
    // Two saved users, the signed-in one second.
    SaveEntry(kUser, true);
    // An entry saved later goes to the front, so bob now stands before the signed-in user. That
    // lets the success test see the change bring the user back to first place.
    SaveEntry("bob", false);
    model_ = orb::ModifyPasswordModel::create();
    // The block captures the fixture, so TearDown lets go of the model and drains while results_
    // still exists.
    model_->setModifyPasswordResultBlock([this](bool ok, uint32_t code) { results_.add({ok, code}); });
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model_.reset();
    Drain();
    if (hadAddress_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    SettingsModelTest::TearDown();
    // The bus goes last, after the model is released and the address restored, so nothing torn
    // down before it loses its bus midway.
    bus_.reset();
  }

  // The login the model changes: user name, old password, the two flags.
  static void SignIn(bool savePassword) {
    // Makes a new login each time, with the old password in it, so calling it again also undoes an
    // earlier change in the login data. It does not touch the keyring.
    auto login = std::make_shared<orb::LoginData>();
    login->setUserName(kUser);
    login->setPassword(kOld);
    login->setIsSavePassword(savePassword);
    login->setIsAutoLogin(true);
    login->setAddress(kServer);
    orb::OrbModel::setLoginData(login);
  }
  static void SaveEntry(const std::string& user, bool savePassword) {
    orb::PlistDictionary entry;
    entry["Username"] = orb::PlistValue(user);
    entry["SavePassword"] = orb::PlistValue(savePassword);
    entry["AutoLogin"] = orb::PlistValue(true);
    orb::ConfigFileController::saveLoginUserInformationToSystemFile(entry);
  }
  // Sets both sources of the account name. The email keeps "none" and "empty" apart, since the
  // account test covers both.
  static void SetAccount(const std::string& e164, const std::optional<std::string>& email) {
    auto aps = ZeroedRecord<TMTUserInfoFromAps_Api>();
    std::snprintf(aps.achE164, sizeof aps.achE164, "%s", e164.c_str());
    orb::OrbModel::setLoginUserInfoFromAps(aps);
    auto contact = std::make_shared<orb::ContactData>();
    contact->email = email;
    orb::OrbModel::setLoginUserContactData(contact);
  }
  static std::string LoginPassword() {
    const auto login = orb::OrbModel::getLoginData();
    // The dash means there is no login at all, which an empty string would confuse with an empty
    // password.
    return login ? std::string(login->password().reveal()) : std::string("-");
  }
  std::optional<std::string> Keyring(const std::string& user = kUser) {
    orb::SecretBuffer got;
    // A failed read becomes nullopt, so a test can ask for "no entry" and not just for an empty
    // password.
    if (!keyring_.readPassword(kServer, user, got)) return std::nullopt;
    return std::string(got.reveal());
  }
  static std::string LoginUserFile() {
    std::ifstream in(orb::ConfigFileController::getSystemSettingLoginUserFilePath());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // (user name, SavePassword) of the list, first entry first.
  static std::vector<std::pair<std::string, bool>> LoginUsers() {
    std::vector<std::pair<std::string, bool>> out;
    if (const auto list = orb::ConfigFileController::getSystemAllLoginUserArray()) {
      for (const orb::PlistValue& v : *list) {
        const orb::PlistValue* name = v.find("Username");
        const orb::PlistValue* save = v.find("SavePassword");
        // A missing name reads as empty and a missing flag as false, so an incomplete entry shows
        // up as a mismatch instead of crashing the test.
        out.emplace_back(name ? name->stringValue() : "", save && save->boolValue());
      }
    }
    return out;
  }

  void Answer(uint32_t id) {
    // The order matters: the event is fed in, the model finishes its work, then Drain delivers
    // what that work posted. Results and posted messages are ready to check only after all three.
    Feed(orb::ModifyPasswordModel::kUpdatePasswordEvent, RestAnswer(id));
    ASSERT_TRUE(model_->waitIdle());
    Drain();
  }
  // Starts a change and takes its request, which must carry these values.
  void Change(const std::string& account, const std::string& oldPw, const std::string& newPw) {
    ASSERT_TRUE(model_->modifyPassword(oldPw, newPw));
    // The model has to count as waiting as soon as the call returns, before Drain, since that
    // state is what turns away a second change.
    EXPECT_TRUE(model_->isWaiting());
    Drain();
    EXPECT_TRUE(ExpectPosted(
        ev::Ev_MT_BLL_RestUpdatePassword_Req,
        {{"mt.TModifyPwd", "username: '" + account + "' oldpwd: '" + oldPw + "' newpwd: '" + newPw + "'"}}, 1));
    ExpectNothingPosted();
  }

  std::unique_ptr<orbtest::PrivateSessionBus> bus_;
  bool hadAddress_ = false;
  std::string oldAddress_;
  orb::PasswordStore keyring_;
  std::shared_ptr<orb::ModifyPasswordModel> model_;
  Collected<Result> results_;
};

// Each row takes away the source that won before it: the number, then the email, until the login's
// user name is left.
TEST_F(PasswordModelTest, TheAccountIsTheE164NumberElseTheEmailElseTheUserName) {
  struct Row {
    const char* what;
    std::string e164;
    std::optional<std::string> email;
    std::string account;
  };
  const Row rows[] = {
      {"E.164 number", "0512110000001", std::string("alice@mail.test"), "0512110000001"},
      {"no number: the e-mail", "", std::string("alice@mail.test"), "alice@mail.test"},
      {"an empty e-mail counts as none", "", std::string(), kUser},
      {"neither: the login user name", "", std::nullopt, kUser},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetAccount(row.e164, row.email);
    ASSERT_NO_FATAL_FAILURE(Change(row.account, kOld, kNew));
    // A refusal ends the wait, so the next row's change is accepted, and the saved passwords stay
    // as they were. It still reports a result, hence the four counted below.
    Answer(20001);
  }
  EXPECT_EQ(results_.values().size(), 4u);
}

TEST_F(PasswordModelTest, SuccessSavesTheNewPasswordEverywhereAndLogsInToTheWebApiOnlyAfterAFailedLogin) {
  for (bool webLoginDone : {false, true}) {
    SCOPED_TRACE(webLoginDone);
    // The first round has saved the new password and moved the user to the front. These steps put
    // back the old password and place bob first again, so the second round proves the same effects
    // afresh.
    SignIn(true);
    ASSERT_TRUE(keyring_.savePassword(kServer, kUser, orb::SecretBuffer(kOld)));
    SaveEntry("bob", false);
    orb::OrbModel::setLoginPlatformApiSuccess(webLoginDone);
    results_.clear();
    ASSERT_NO_FATAL_FAILURE(Change(kUser, kOld, kNew));
    Answer(1000);
    EXPECT_EQ(results_.values(), (std::vector<Result>{{true, 1000}}));
    EXPECT_FALSE(model_->isWaiting());
    EXPECT_EQ(LoginPassword(), kNew);
    EXPECT_EQ(Keyring(), std::optional<std::string>(kNew));
    EXPECT_EQ(LoginUsers(), (std::vector<std::pair<std::string, bool>>{{kUser, true}, {"bob", false}}));
    // With the web login already done, the new password must not trigger another one; the check
    // for nothing posted below covers that round.
    if (!webLoginDone) {
      EXPECT_TRUE(
          ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogin_Req,
                       {{"mt.TMTWeiboLogin", std::string("username: '") + kUser + "' password: '" + kNew + "'"}}, 1));
    }
    ExpectNothingPosted();
  }
  EXPECT_EQ(CountLog("restUpdatePassword:success"), 2u);
}

TEST_F(PasswordModelTest, WithoutSavePasswordTheKeyringHoldsNoPasswordOfTheUser) {
  // SetUp has already stored the old password and a list entry with SavePassword on. The change
  // therefore has to remove the keyring item and turn the flag off, not merely skip a save.
  SignIn(false);
  ASSERT_NO_FATAL_FAILURE(Change(kUser, kOld, kNew));
  Answer(1000);
  EXPECT_EQ(LoginPassword(), kNew);
  EXPECT_EQ(Keyring(), std::nullopt);
  EXPECT_TRUE(bus_->loginPasswordItems().empty());
  EXPECT_EQ(LoginUsers().front(), (std::pair<std::string, bool>{kUser, false}));
}

TEST_F(PasswordModelTest, ARefusedChangeLeavesPasswordKeyringAndLoginUserAsTheyWere) {
  // The file's whole text is kept, so the comparison below also catches a rewrite that changes
  // order or other fields of the entries.
  const std::string listBefore = LoginUserFile();
  ASSERT_NO_FATAL_FAILURE(Change(kUser, kOld, kNew));
  Answer(20005);
  EXPECT_EQ(results_.values(), (std::vector<Result>{{false, 20005}}));
  EXPECT_FALSE(model_->isWaiting());
  EXPECT_EQ(LoginPassword(), kOld);
  EXPECT_EQ(Keyring(), std::optional<std::string>(kOld));
  EXPECT_EQ(LoginUserFile(), listBefore);
  EXPECT_EQ(CountLog("restUpdatePassword:failed=20005"), 1u);
  ExpectNothingPosted();
  // A later answer with no change waiting saves nothing.
  Answer(1000);
  // The count stays at one: a late success, with its change already refused, is neither reported
  // nor saved.
  EXPECT_EQ(results_.values().size(), 1u);
  EXPECT_EQ(LoginPassword(), kOld);
  EXPECT_EQ(Keyring(), std::optional<std::string>(kOld));
}

TEST_F(PasswordModelTest, ASecondChangeWhileOneWaitsIsRefusedAndTheFirstPasswordIsSaved) {
  // Marks the web login as done, so success sends no login request that would mix with the
  // messages the next Change expects.
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  ASSERT_NO_FATAL_FAILURE(Change(kUser, kOld, kNew));
  // As the answer carries no password, the model must save the one from the request it sent. Had
  // the refused call overwritten it, kOther would be saved below.
  EXPECT_FALSE(model_->modifyPassword(kOld, kOther));
  EXPECT_TRUE(model_->isWaiting());
  Drain();
  ExpectNothingPosted();
  Answer(1000);
  EXPECT_EQ(LoginPassword(), kNew);
  EXPECT_EQ(Keyring(), std::optional<std::string>(kNew));
  // Idle again: the next change goes out.
  ASSERT_NO_FATAL_FAILURE(Change(kUser, kNew, kOther));
  Answer(1000);
  EXPECT_EQ(LoginPassword(), kOther);
  EXPECT_EQ(results_.values(), (std::vector<Result>{{true, 1000}, {true, 1000}}));
}

TEST_F(PasswordModelTest, APasswordTheRecordCannotCarryWholeIsRefused) {
  // The limit is tested from both sides: 32 characters are sent and saved whole, while 33 are
  // refused instead of being shortened. The limit holds for the old password too, and an empty new
  // one is refused as well.
  const std::string longest(32, 'a');
  const std::string tooLong(33, 'a');
  struct Row {
    std::string oldPw, newPw;
  };
  for (const Row& row : {Row{kOld, tooLong}, Row{tooLong, kNew}, Row{kOld, ""}}) {
    EXPECT_FALSE(model_->modifyPassword(row.oldPw, row.newPw));
    EXPECT_FALSE(model_->isWaiting());
  }
  Drain();
  ExpectNothingPosted();
  ASSERT_NO_FATAL_FAILURE(Change(kUser, kOld, longest));
  Answer(1000);
  EXPECT_EQ(LoginPassword(), longest);
}

// The wrong rows differ in one letter's case, lack the last character, have one too many, or are
// empty, so a comparison that ignores case or stops at a prefix would be caught.
TEST_F(PasswordModelTest, TheOldPasswordIsCheckedExactlyAgainstTheLogin) {
  struct Row {
    std::string text;
    bool accepted;
  };
  const Row rows[] = {{kOld, true},
                      {"old_pass.2026", false},
                      {std::string(kOld).substr(0, 12), false},
                      {std::string(kOld) + "x", false},
                      {"", false}};
  for (const Row& row : rows) EXPECT_EQ(model_->validateOldPassword(row.text), row.accepted) << row.text;
  // Without a login there is nothing to compare with, so even the right password is rejected.
  orb::OrbModel::setLoginData(nullptr);
  EXPECT_FALSE(model_->validateOldPassword(kOld));
  ExpectNothingPosted();
}

TEST_F(PasswordModelTest, TheLoginModelTakesTheNewPasswordAndTheNextStartReadsIt) {
  std::shared_ptr<orb::LoginModel> login = orb::LoginModel::create();
  ASSERT_TRUE(login->waitIdle());
  Drain();
  login->perform([](orb::LoginModel& m) {
    m.loginData()->setUserName(kUser);
    m.loginData()->setPassword(kOld);
    m.loginData()->setIsSavePassword(true);
    m.loginData()->setAddress(kServer);
  });
  ASSERT_TRUE(login->waitIdle());
  SignIn(true);
  ClearPosted();
  model_->setLoginModel(login);
  ASSERT_NO_FATAL_FAILURE(Change(kUser, kOld, kNew));
  Answer(1000);
  ASSERT_TRUE(login->waitIdle());
  // Shared and captured by value, so the collection lives as long as the function handed to the
  // model. The values are read after waitIdle, when that function has run.
  auto seen = std::make_shared<Collected<std::string>>();
  login->perform([seen](orb::LoginModel& m) { seen->add(std::string(m.loginData()->password().reveal())); });
  ASSERT_TRUE(login->waitIdle());
  EXPECT_EQ(seen->values(), (std::vector<std::string>{kNew}));
  // The logout's save keeps the new password, and the next start reads it
  // as the saved user's.
  login->perform([](orb::LoginModel& m) { m.saveLoginUserInformation(); });
  ASSERT_TRUE(login->waitIdle());
  EXPECT_EQ(Keyring(), std::optional<std::string>(kNew));
  login.reset();
  Drain();
  // The saved password is kept under the address server of the settings.
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(kServer));
  // This model is given no user or password by the test, so what it shows must come from the saved
  // settings and the keyring.
  std::shared_ptr<orb::LoginModel> next = orb::LoginModel::create();
  ASSERT_TRUE(next->waitIdle());
  seen->clear();
  next->perform([seen](orb::LoginModel& m) {
    seen->add(m.loginData()->userName() + " " + std::string(m.loginData()->password().reveal()));
  });
  ASSERT_TRUE(next->waitIdle());
  EXPECT_EQ(seen->values(), (std::vector<std::string>{std::string(kUser) + " " + kNew}));
  ClearPosted();
  next.reset();
  Drain();
}

TEST_F(PasswordModelTest, NoPasswordReachesAFileOrALogLine) {
  SetAccount("0512110000001", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(Change("0512110000001", kOld, kNew));
  // One refused and one successful change run before the search, so the messages of both outcomes
  // are in the log.
  Answer(20005);
  ASSERT_NO_FATAL_FAILURE(Change("0512110000001", kOld, kNew));
  Answer(1000);
  ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogin_Req);
  log_->Stop();
  for (const char* secret : {kOld, kNew}) {
    EXPECT_EQ(log_->Text().find(secret), std::string::npos) << secret;
    // Looks through the files under Home() for each password in plain text, next to the log and
    // the printed lines.
    EXPECT_EQ(orbtest::FilesHolding(Home(), secret), std::vector<std::string>{}) << secret;
    for (const std::string& line : print_.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // Shows that the log did record the change; an empty log would pass the search above without
  // proving anything.
  EXPECT_NE(log_->Text().find("restUpdatePassword:failed=20005"), std::string::npos);
}

}  // namespace passwordmodeltest
}  // namespace settingstest
