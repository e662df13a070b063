#pragma once
// The change-password page laid over the main window, over the real
// password model, adapters and client API on the bus harness: the change
// request read as the bus message, the platform's answer fed as event 6093.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <memory>
#include <string>

#include "account/modifypasswordviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "ctrltest/ctrl_fixture.h"
#include "gui_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/settings/modifypasswordmodel.h"
#include "toast_fixture.h"

namespace pwdpagetest {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::ModifyPasswordViewController;
using orbui::NDCustomTextField;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

constexpr char kPwdPageUser[] = "alice.li";
constexpr char kPwdPageE164[] = "0512110000001";
constexpr char kPwdPageOld[] = "Old_pass1";

class PwdPageTest : public orbuitest::GuiTest {
 protected:
  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    if (HasFatalFailure()) return;
    // The page first, with the login page it takes its login model from: the
    // login model publishes its own login record as it starts (and reads the
    // saved users on its queue). Once it is idle the test's record is the
    // process's, whichever test of the run made the pages.
    page = OrbViewController::shareInstance<ModifyPasswordViewController>();
    const std::shared_ptr<orb::LoginModel> loginModel =
        OrbViewController::shareInstance<orbui::LoginViewController>()->loginModel();
    ASSERT_NE(loginModel, nullptr);
    drain();
    ASSERT_TRUE(loginModel->waitIdle());
    drain();
    ASSERT_TRUE(loginModel->waitIdle());
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    auto login = std::make_shared<orb::LoginData>();
    login->setUserName(kPwdPageUser);
    login->setPassword(kPwdPageOld);
    login->setIsSavePassword(false);
    login->setAddress("aps.orb.test");
    orb::OrbModel::setLoginData(login);
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    TMTUserInfoFromAps_Api aps;
    std::memset(static_cast<void*>(&aps), 0, sizeof aps);
    std::strncpy(aps.achE164, kPwdPageE164, sizeof aps.achE164 - 1);
    orb::OrbModel::setLoginUserInfoFromAps(aps);
    window = OrbMacWindowController::shareInstance<MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    window->hide();
    window->resize(MasterViewController::kWidth, MasterViewController::kHeight);
    window->showCentredAndActivate();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    if (page && page->modifyPasswordModel()->isWaiting()) Answer(20001);
    if (master) master->showModifyPasswordView(false);
    if (window) window->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    drain();
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orbuitest::GuiTest::TearDown();
  }

  // The plain change, opened from the main window.
  void OpenForm() {
    master->showModifyPasswordView(true);
    drain();
    ASSERT_EQ(page->parentWidget(), master);
    ASSERT_TRUE(page->modifyPasswordView->isVisible());
  }
  // The platform's answer to the change.
  void Answer(uint32_t errorId) {
    TRestErrorInfo_Api answer;
    std::memset(static_cast<void*>(&answer), 0, sizeof answer);
    answer.dwErrorid = errorId;
    ctrltest::FeedBytes(orb::ModifyPasswordModel::kUpdatePasswordEvent, ctrltest::BytesOf(answer));
    ASSERT_TRUE(waitFor([this] { return !page->modifyPasswordModel()->isWaiting(); }));
    ASSERT_TRUE(page->modifyPasswordModel()->waitIdle());
    drain();
  }
  // Types into a slot's shown field, as the user does.
  void TypeInSlot(int slot, const QString& text) {
    page->textFieldBecomeFirstResponder(slot);
    drain();
    NDCustomTextField* field = Shown(slot);
    ASSERT_TRUE(orbuitest::typeIntoWidget(field, text));
    drain();
  }
  NDCustomTextField* Shown(int slot) const {
    const bool secure = slot == 0   ? page->oldPasswordSecureTextEntry()
                        : slot == 1 ? page->freshPasswordSecureTextEntry()
                                    : page->confirmPasswordSecureTextEntry();
    NDCustomTextField* fields[3][2] = {{page->oldPasswordTextField, page->oldPasswordSecureTextField},
                                       {page->freshPasswordTextField, page->freshPasswordSecureTextField},
                                       {page->confirmPasswordTextField, page->confirmPasswordSecureTextField}};
    return fields[slot][secure ? 1 : 0];
  }
  // A paste with Ctrl+V into the focused slot's field.
  void PasteInSlot(int slot, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(Shown(slot), Qt::Key_V, Qt::ControlModifier);
    drain();
  }
  static QString ImageOf(const QWidget* widget) { return widget->property("imageName").toString(); }
  QString Lines() const {
    QString out;
    for (const QLabel* line : {page->freshPasswordStrengthImageView1, page->freshPasswordStrengthImageView2,
                               page->freshPasswordStrengthImageView3, page->freshPasswordStrengthImageView4}) {
      out += ImageOf(line) == QStringLiteral("密码-对") ? QLatin1Char('+') : QLatin1Char('-');
    }
    return out;
  }

  MasterWindowController* window = nullptr;
  MasterViewController* master = nullptr;
  ModifyPasswordViewController* page = nullptr;
};

}  // namespace pwdpagetest
