// The alert and the sheets: answered in advance through the seam, or by a
// click; confirm runs the block once, cancel never.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "base/ndalertviewcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "gui_fixture.h"

namespace {

using orbui::NDAlertViewController;
using orbui::OrbMacWindowController;

// An empty subclass gives these tests a window of their own type. The type is the key: SetUp asks
// shareInstance for it and TearDown must name the same type to releaseInstance. The fixture shows
// the shared alert in this window, and each test then closes it by a queued answer, a click or a
// direct call.
class BaseAlertHostWindow : public OrbMacWindowController {};

class BaseAlertTest : public orbuitest::PlainGuiTest {
 protected:
  // The window gets its size before any alert is placed, because the geometry checks compute from
  // 944 x 646. A 328 x 144 alert centred in it starts at x = (944 - 328) / 2 = 308 and y = (646 -
  // 144) / 2 = 251.
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    host = OrbMacWindowController::shareInstance<BaseAlertHostWindow>();
    host->resize(944, 646);
    host->showWindow();
    alert = orbui::OrbViewController::shareInstance<NDAlertViewController>();
  }
  void TearDown() override {
    OrbMacWindowController::releaseInstance<BaseAlertHostWindow>();
    orbuitest::PlainGuiTest::TearDown();
  }
  // The block keeps the pointer, not the count, so the caller's int has to live until the alert
  // can no longer run the block. The view is chosen first and the texts are filled in second, the
  // order used by the other tests as well.
  void showAlert(int* confirmed) {
    alert->showInView(host);
    alert->initWithAlertTitleString(QStringLiteral("确定要离开会议吗？"), QStringLiteral("确定"),
                                    QStringLiteral("取消"), [confirmed] { ++*confirmed; });
  }

  // Both pointers are borrowed from shareInstance; the fixture deletes neither of them itself.
  BaseAlertHostWindow* host = nullptr;
  NDAlertViewController* alert = nullptr;
};

// Each case closes the alert in one way: either answer is queued or click names a button. With
// neither, the alert would stay up and the check after drain() would fail.
struct BaseAlertAnswerCase {
  const char* name;
  int answer;  // -1: none queued, the test clicks
  // Object name of the button to click; null when the answer was queued.
  const char* click;
  int confirmed;
};
// Cases print as their names.
std::ostream& operator<<(std::ostream& os, const BaseAlertAnswerCase& c) { return os << c.name; }


class BaseAlertAnswerTest : public BaseAlertTest, public ::testing::WithParamInterface<BaseAlertAnswerCase> {};

// QueuedConfirm, traced: the answer is queued, showAlert returns with the alert still up and the
// count at 0, drain() lets the answer arrive, and the block raises the count to 1. QueuedCancel
// takes the same path and leaves the count at 0.
TEST_P(BaseAlertAnswerTest, ClosesAndRunsTheBlockOnlyOnConfirm) {
  const auto& c = GetParam();
  if (c.answer >= 0) NDAlertViewController::setNextAnswer(c.answer);
  int confirmed = 0;
  showAlert(&confirmed);
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("确定要离开会议吗？"));
  EXPECT_TRUE(alert->isShown()) << "answered after the caller's code, not inside it";
  EXPECT_EQ(alert->parentWidget(), host);
  EXPECT_EQ(alert->geometry(), QRect((944 - 328) / 2, (646 - 144) / 2, 328, 144));
  if (c.click != nullptr) {
    // A click that finds no button ends the test here, since the checks below would then only
    // report an alert nobody answered.
    ASSERT_TRUE(click(QString::fromLatin1(c.click)));
  }
  drain();
  EXPECT_FALSE(alert->isShown());
  EXPECT_EQ(confirmed, c.confirmed);
  // Zero holds in all four cases: the queued answer has been taken, and the click cases queued
  // none.
  EXPECT_EQ(NDAlertViewController::pendingAnswers(), 0);
  // Closed twice: nothing more runs.
  alert->disminssNDAlertViewController();
  EXPECT_EQ(confirmed, c.confirmed);
}

// The lambda turns each case's name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Answers, BaseAlertAnswerTest,
                         ::testing::Values(BaseAlertAnswerCase{"QueuedConfirm", NDAlertViewController::kConfirm, nullptr, 1},
                                           BaseAlertAnswerCase{"QueuedCancel", NDAlertViewController::kCancel, nullptr, 0},
                                           BaseAlertAnswerCase{"ClickConfirm", -1, "confirmButton", 1},
                                           BaseAlertAnswerCase{"ClickCancel", -1, "cancelButton", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// drain() gives a delayed answer its chance to arrive; with none queued the alert must outlast it.
// Closing from code then counts as no confirmation, so the block stays unrun.
TEST_F(BaseAlertTest, UnansweredStaysUpWithItsTexts) {
  int confirmed = 0;
  showAlert(&confirmed);
  drain();
  EXPECT_TRUE(alert->isShown());
  EXPECT_EQ(find<QLabel>(QStringLiteral("alertTitleLabel"))->text(), QStringLiteral("确定要离开会议吗？"));
  EXPECT_EQ(find<QPushButton>(QStringLiteral("confirmButton"))->text(), QStringLiteral("确定"));
  EXPECT_EQ(find<QPushButton>(QStringLiteral("cancelButton"))->text(), QStringLiteral("取消"));
  alert->disminssNDAlertViewController();
  EXPECT_FALSE(alert->isShown());
  EXPECT_EQ(confirmed, 0);
}

// Cancel is queued before confirm, so first stays 0 and second becomes 1; a last-in order would
// swap them. The drain() between the two showings lets the first take its answer before the same
// alert is filled again. The final count of 2 relies on shownCount() starting this test at zero.
TEST_F(BaseAlertTest, AnswersGoInOrderAndAFillingAnewTakesTheNext) {
  NDAlertViewController::setNextAnswer(NDAlertViewController::kCancel);
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  int first = 0, second = 0;
  showAlert(&first);
  drain();
  EXPECT_EQ(first, 0);
  showAlert(&second);
  drain();
  EXPECT_EQ(second, 1);
  EXPECT_EQ(NDAlertViewController::shownCount(), 2);
}

// The confirm block refills the very alert that is running it. The close belonging to the first
// question must therefore not take down the second, nor drop its block: the second click still has
// to raise second to 1.
TEST_F(BaseAlertTest, AConfirmBlockThatAsksTheNextQuestionKeepsItUp) {
  int second = 0;
  alert->showInView(host);
  alert->initWithAlertTitleString(QStringLiteral("第一个问题"), QStringLiteral("确定"), QStringLiteral("取消"), [&] {
    alert->showInView(host);
    alert->initWithAlertTitleString(QStringLiteral("第二个问题"), QStringLiteral("确定"), QStringLiteral("取消"),
                                    [&] { ++second; });
  });
  ASSERT_TRUE(click(QStringLiteral("confirmButton")));
  EXPECT_TRUE(alert->isShown());
  // isShown() alone would also be true if the first question had never closed; the title proves
  // that the second one is up.
  EXPECT_EQ(alert->alertTitleLabel()->text(), QStringLiteral("第二个问题"));
  ASSERT_TRUE(click(QStringLiteral("confirmButton")));
  EXPECT_FALSE(alert->isShown());
  EXPECT_EQ(second, 1);
}

// The button is clicked once before the alert appears, to show that it can be reached at all. Only
// then does the refused click prove that the alert covers it.
TEST_F(BaseAlertTest, APageButtonUnderTheAlertCannotBeClickedAsTheUserWould) {
  auto* under = new QPushButton(QStringLiteral("下面的按钮"), host);
  under->setObjectName(QStringLiteral("baseAlertUnderButton"));
  under->setGeometry(10, 10, 120, 30);
  under->show();
  int pressed = 0;
  QObject::connect(under, &QPushButton::clicked, [&] { ++pressed; });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  EXPECT_TRUE(clickAsUser(QStringLiteral("baseAlertUnderButton")));
  EXPECT_EQ(pressed, 1);
  int confirmed = 0;
  // Whole bounds are needed here. The centred alert starts at (308, 251), while the button ends
  // near (130, 40), so the smaller form would leave it uncovered.
  alert->showInView(host, true);
  alert->initWithAlertTitleString(QStringLiteral("确定要离开会议吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [&] { ++confirmed; });
  // Passes only if clickAsUser reports exactly one non-fatal failure whose text contains these
  // words, so a change to that helper's message has to be made here too.
  EXPECT_NONFATAL_FAILURE(clickAsUser(QStringLiteral("baseAlertUnderButton")), "is covered by");
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(clickAsUser(QStringLiteral("confirmButton")));
  EXPECT_EQ(confirmed, 1);
  EXPECT_FALSE(alert->isShown());
  // Deleted while pressed still exists: the button's connection writes to that local by reference,
  // and the window lives on until TearDown.
  delete under;
}

TEST_F(BaseAlertTest, WholeBoundsAndANeverShownAlertClosesQuietly) {
  alert->disminssNDAlertViewController();  // in no view: nothing happens
  EXPECT_FALSE(alert->isShown());
  alert->showInView(host, true);
  EXPECT_EQ(alert->geometry(), host->rect());
  host->resize(1000, 700);  // the window resized while the alert is up
  drain();
  EXPECT_EQ(alert->geometry(), host->rect());
  EXPECT_EQ(alert->alertView()->geometry().center(), host->rect().center());
  // Showing again without the flag moves the alert that is already up from whole bounds back to
  // its centred 328 x 144 form.
  alert->showInView(host);
  host->resize(944, 646);
  drain();
  EXPECT_EQ(alert->geometry(), QRect((944 - 328) / 2, (646 - 144) / 2, 328, 144));
  // This test never sets texts or a block, so cancelling has to work without them.
  alert->cancelButtonClicked();
  EXPECT_FALSE(alert->isShown());
}

// The buttons are disabled before the alert is shown, and all three hints must be back once it
// closes.
TEST_F(BaseAlertTest, ClosingGivesTheWindowItsButtonsBack) {
  OrbMacWindowController::setStandardButtonsEnabled(host, false, false, false);
  EXPECT_FALSE(host->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  int confirmed = 0;
  showAlert(&confirmed);
  alert->cancelButtonClicked();
  EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  // Changing a widget's window flags hides it in Qt, so restoring the hints must also leave the
  // window shown.
  EXPECT_TRUE(host->isVisible());
}

TEST_F(BaseAlertTest, SheetAnsweredInAdvanceOrByItsButton) {
  // For a sheet the queued number is a button's index, not kConfirm or kCancel: 1 picks the second
  // of the two titles.
  NDAlertViewController::setNextAnswer(1);
  // -2 is no button's index, so it still stands if the block has not run.
  int answered = -2;
  NDAlertViewController::showSheet(host, QStringLiteral("会议正在进行中"), QStringLiteral("确定要退出吗？"),
                                   {QStringLiteral("退出"), QStringLiteral("取消")},
                                   [&](int index) { answered = index; });
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("会议正在进行中"));
  drain();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(find<QMessageBox>(QStringLiteral("NDAlertSheet")), nullptr) << "closed and deleted";

  int clicked = -2;
  NDAlertViewController::showSheet(host, QStringLiteral("第二个"), QString(), {QStringLiteral("好")},
                                   [&](int index) { clicked = index; });
  drain();
  EXPECT_EQ(clicked, -2) << "waits for the user";
  // The button's object name ends in its index, the same number the block receives.
  ASSERT_TRUE(click(QStringLiteral("NDAlertSheetButton0")));
  EXPECT_EQ(clicked, 0);
}

}  // namespace
