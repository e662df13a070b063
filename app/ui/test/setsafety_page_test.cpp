// The safety settings page: the box on appearing, the click, the stack's
// report.

#include <gtest/gtest.h>

#include "structbase.pb.h"

#include <QCheckBox>

#include <cstdint>
#include <string>

#include "ctrltest/ctrl_fixture.h"
#include "gui_fixture.h"
#include "loginmodel_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/settings/settingmodel.h"
#include "settings/safetysettingviewcontroller.h"

namespace orbuitest {
namespace setsafety_page_test_local {

using orbui::SafetySettingViewController;

// Checks the telnet box of the safety page, whose check mark and image change at different
// moments. A click flips the check mark at once and, if the stack has started, posts the new value
// as a command; the image moves only when the stack's report comes back or the page appears again.
// Tests therefore look at both after each step, and Report stands for the stack's side of the
// exchange. The page and the started flag are shared by the process, so TearDown hides the one and
// resets the other.
class SetsafetyPageTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    page = orbui::OrbViewController::shareInstance<SafetySettingViewController>();
    // The shared page may still belong to another window, so it is detached and shown as a window
    // of its own.
    page->setParent(nullptr);
    page->resize(500, 430);
    page->show();
    drain();
  }
  void TearDown() override {
    page->hide();
    orb::OrbModel::setMtStarted(false);
    GuiTest::TearDown();
  }
  // The stack's answer 1188, as the adapter posts it.
  void Report(int32_t value) {
    // The value travels as the raw bytes of an int32, 1 for on and 0 for off. Feeding only
    // delivers the event; the drain lets the page handle it before the caller checks.
    ctrltest::FeedBytes(orb::SafetySettingModel::kTelnetResultEvent, ctrltest::BytesOf(value));
    drain();
  }
  SafetySettingViewController* page = nullptr;
};

TEST_F(SetsafetyPageTest, TheReportSetsTheBoxAndItsImageAndLogsTheState) {
  struct Row {
    bool enabled;
    Qt::CheckState state;
    const char* image;
    const char* line;
  };
  const Row rows[] = {{true, Qt::Checked, "勾选框_已勾选", "telnet开启"},
                      {false, Qt::Unchecked, "勾选框_未勾选", "telnet关闭"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The capture encloses just this one call, so the line found in it must come from this state
    // and not from the row before.
    testing::internal::CaptureStderr();
    page->showTelnetState(row.enabled);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(page->telnetButton->checkState(), row.state);
    EXPECT_EQ(page->telnetButton->property("imageName").toString(), QString::fromUtf8(row.image));
    EXPECT_NE(console.find(row.line), std::string::npos);
  }
}

TEST_F(SetsafetyPageTest, TheClickChangesTheBoxButNotItsImage) {
  page->showTelnetState(false);
  // QCheckBox flips its own mark on a click, without the page's help. The image is a separate
  // property, so it still shows the last state given to showTelnetState.
  page->telnetButton->click();
  drain();
  EXPECT_EQ(page->telnetButton->checkState(), Qt::Checked);
  EXPECT_EQ(page->telnetButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
}

TEST_F(SetsafetyPageTest, TheClickSendsTheSwitchAndOnlyTheStacksAnswerMovesTheImage) {
  orb::OrbModel::setMtStarted(true);
  page->showTelnetState(false);
  // Messages posted earlier are dropped, so the count of 1 below covers this click alone.
  ClearPosted();
  page->telnetButton->click();
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, {{"mt.TBOOL32", "value: true"}}, 1));
  EXPECT_EQ(page->telnetButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  testing::internal::CaptureStderr();
  Report(1);
  std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(page->telnetButton->checkState(), Qt::Checked);
  EXPECT_EQ(page->telnetButton->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));
  EXPECT_NE(console.find("telnet开启"), std::string::npos);

  page->telnetButton->click();
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, {{"mt.TBOOL32", "value: false"}}, 1));
  testing::internal::CaptureStderr();
  Report(0);
  console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(page->telnetButton->checkState(), Qt::Unchecked);
  EXPECT_EQ(page->telnetButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  EXPECT_NE(console.find("telnet关闭"), std::string::npos);
  // Checked after both reports: taking in the stack's answer must not post the switch again, or
  // the page and the stack could keep answering each other.
  ExpectNothingPosted();
}

TEST_F(SetsafetyPageTest, BeforeTheStackStartedTheClickSendsNothingAndTheImageStays) {
  orb::OrbModel::setMtStarted(false);
  page->showTelnetState(false);
  ClearPosted();
  page->telnetButton->click();
  drain();
  ExpectNothingPosted();
  EXPECT_EQ(page->telnetButton->checkState(), Qt::Checked);
  EXPECT_EQ(page->telnetButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
}

TEST_F(SetsafetyPageTest, OnAppearingTheBoxShowsTheStacksSwitch) {
  orbtest::LoginDataStore store;
  ASSERT_NO_FATAL_FAILURE(store.Start("setsafety_page_store"));
  // The third value repeats the first, so the box has to move in both directions and cannot pass
  // by keeping what it showed before. The value is stored before the page appears, and no drain
  // follows, so the page must read it within viewWillAppear.
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    mt::TBOOL32 value;
    value.set_value(on);
    store.Store("emMt_Rt_EnableZurTelnet", value);
    page->viewWillAppear();
    EXPECT_EQ(page->telnetButton->checkState(), on ? Qt::Checked : Qt::Unchecked);
    EXPECT_EQ(page->telnetButton->property("imageName").toString(),
              QString::fromUtf8(on ? "勾选框_已勾选" : "勾选框_未勾选"));
  }
  store.Stop();
}

}  // namespace setsafety_page_test_local
}  // namespace orbuitest
