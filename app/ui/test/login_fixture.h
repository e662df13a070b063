#pragma once
// The login page's tests: a fresh login page (and its real LoginModel) and
// login window per test, over the real adapters and client API of the bus
// harness (orbuitest::GuiTest), with the stack's data store of the session,
// an address server that resolves, a network that is up and the terminal
// service started. Results reach the model as the stack delivers them (the
// owner's callback), so the page sees what it sees in the program.
//
//   class LoginPageTest : public orbuitest::LoginTest {};
//   TEST_F(LoginPageTest, X) {
//     ASSERT_NO_FATAL_FAILURE(FillAndLogIn("alice", "pw"));   // up to the APS login
//     ApsResult(0, 200, 22001);
//     drain();
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gui_fixture.h"
#include "orb/netutil.h"
#include "zurtest/scoped_env.h"

namespace orb {
class LoginModel;
}
namespace orbui {
class LoginViewController;
class LoginWindowController;
}  // namespace orbui

namespace orbuitest {

class LoginTest : public GuiTest {
 protected:
  static constexpr const char* kServer = "aps.example";

  void SetUp() override;
  void TearDown() override;

  // Makes the page and the window afresh (the settings as they are now).
  void MakePage();

  orbui::LoginViewController* page() const { return page_; }
  orbui::LoginWindowController* window() const { return window_; }
  orb::LoginModel& model() const;

  // Types the account and password into the empty fields and presses the
  // login button; up to the APS login the model sends (the messages taken).
  void FillAndLogIn(const QString& user, const QString& password);
  // The login up to the APS login, checked (the messages taken).
  void ExpectApsLogin(const std::string& user);

  // The stack's answers, as it delivers them.
  static void ApsResult(int32_t success, uint32_t http, uint32_t aps);
  static void RestResult(uint32_t event, uint32_t errorId);
  static void Registration(int32_t protocol, int32_t reason);
  // A whole login to its success: fields, button, the APS login, the
  // registration's success.
  void LogInToMaster(const QString& user, const QString& password);
  // The user's logout from the main window, to its end.
  void LogOut();

 private:
  struct Store;
  std::unique_ptr<Store> store_;
  // No test reaches the user's session bus (and keyring): one that needs a
  // bus makes its own.
  std::unique_ptr<zurtest::ScopedEnv> env_;
  orb::SystemFacts facts_;
  orbui::LoginViewController* page_ = nullptr;
  orbui::LoginWindowController* window_ = nullptr;
};

}  // namespace orbuitest
