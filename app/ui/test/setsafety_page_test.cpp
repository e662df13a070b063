// The safety settings page: the box on appearing, the click, the stack's
// report.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <string>

#include "gui_fixture.h"
#include "settings/safetysettingviewcontroller.h"

namespace orbuitest {
namespace setsafety_page_test_local {

using orbui::SafetySettingViewController;

class SetsafetyPageTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    page = orbui::OrbViewController::shareInstance<SafetySettingViewController>();
    page->setParent(nullptr);
    page->resize(500, 430);
    page->show();
    drain();
  }
  void TearDown() override {
    page->hide();
    GuiTest::TearDown();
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
  page->telnetButton->click();
  drain();
  EXPECT_EQ(page->telnetButton->checkState(), Qt::Checked);
  EXPECT_EQ(page->telnetButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
}

}  // namespace setsafety_page_test_local
}  // namespace orbuitest
