// The toast on the manual clock: three ticks of one second; the same text
// keeps the countdown; a different text restarts the count, not the phase.
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "gui_fixture.h"

namespace {

using orbui::NDShowMessageWindowController;
using orbui::OrbMacWindowController;

// A step of a toast case: at `atMs` (from the first text) give `text`
// (nullptr: none), then expect the toast shown or not and its text.
struct BaseToastStep {
  int atMs;
  const char* text;
  bool shown;
  const char* showing;
};

struct BaseToastCase {
  const char* name;
  std::vector<BaseToastStep> steps;
};
// Cases print as their names.
std::ostream& operator<<(std::ostream& os, const BaseToastCase& c) { return os << c.name; }


class BaseToastTest : public orbuitest::PlainGuiTest, public ::testing::WithParamInterface<BaseToastCase> {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  }
  NDShowMessageWindowController* toast = nullptr;
};

TEST_P(BaseToastTest, Table) {
  int now = 0;
  for (const auto& step : GetParam().steps) {
    advance(step.atMs - now);
    now = step.atMs;
    if (step.text != nullptr) toast->showMessageWithString(QString::fromUtf8(step.text));
    drain();
    EXPECT_EQ(toast->isShowMessage(), step.shown) << "at " << step.atMs << " ms";
    EXPECT_EQ(toast->isVisible(), step.shown) << "at " << step.atMs << " ms";
    if (step.showing != nullptr) {
      EXPECT_EQ(toast->messageText(), QString::fromUtf8(step.showing));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Toast, BaseToastTest,
    ::testing::Values(
        BaseToastCase{"ThreeSeconds",
                  {{0, "已复制", true, "已复制"}, {2999, nullptr, true, nullptr}, {3000, nullptr, false, nullptr}}},
        BaseToastCase{"SameTextKeepsTheCountdown",
                  {{0, "已复制", true, nullptr},
                   {500, "已复制", true, nullptr},
                   {2900, "已复制", true, nullptr},
                   {3000, nullptr, false, nullptr}}},
        BaseToastCase{"NewTextAtTwoAndAHalfStaysToFive",
                  {{0, "已复制", true, nullptr},
                   {2500, "网络连接失败，请检查网络", true, "网络连接失败，请检查网络"},
                   {3000, nullptr, true, nullptr},
                   {4999, nullptr, true, nullptr},
                   {5000, nullptr, false, nullptr}}},
        BaseToastCase{"AnotherToastAfterTheFirstClosed",
                  {{0, "一", true, nullptr}, {3000, nullptr, false, nullptr}, {3500, "二", true, "二"},
                   {6499, nullptr, true, nullptr}, {6500, nullptr, false, nullptr}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseToastTest, BackdropFitsTheTextAndCentresOverTheCaller) {
  toast->showMessageWithString(QStringLiteral("短"));
  const int shortWidth = toast->messageViewWidth();
  toast->showMessageWithString(QStringLiteral("一段长一些的提示文字"));
  const int longWidth = toast->messageViewWidth();
  EXPECT_GT(longWidth, shortWidth);
  QFont font = toast->messageLabel()->font();
  EXPECT_EQ(font.pixelSize(), NDShowMessageWindowController::kFontPixelSize);
  EXPECT_EQ(longWidth, QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 24), Qt::AlignLeft | Qt::AlignTop,
                                                       QStringLiteral("一段长一些的提示文字")).width() +
                           NDShowMessageWindowController::kTextPadding);
  QWidget caller;
  caller.setGeometry(100, 100, 800, 600);
  toast->centerOver(&caller);
  EXPECT_EQ(toast->geometry().center().x(), caller.geometry().center().x());
  toast->dismissNow();
  EXPECT_FALSE(toast->isShowMessage());
}

}  // namespace

namespace {

class BaseButtonTipTest : public orbuitest::PlainGuiTest {};

TEST_F(BaseButtonTipTest, TipUnderTheButtonSizedToTheText) {
  QWidget window;
  window.setGeometry(200, 150, 600, 400);
  auto* button = new QPushButton(QStringLiteral("静音"), &window);
  button->setGeometry(100, 300, 60, 40);
  window.show();
  orbui::NDShowButtonTipWindowController tip;
  const QString text = QStringLiteral("一个很长很长的按钮提示文字");
  tip.showUnderButton(button, text);
  const QPoint origin = button->mapToGlobal(QPoint(0, 0));
  QFont font = QApplication::font();
  font.setPixelSize(orbui::NDShowButtonTipWindowController::kFontPixelSize);
  const int textWidth =
      QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 20), Qt::AlignLeft | Qt::AlignTop, text).width();
  EXPECT_EQ(tip.geometry(), QRect(origin.x() - 10, origin.y() + 40 + 10, textWidth + 10, 20));
  EXPECT_EQ(tip.showButtonTipLabel()->text(), text);
  EXPECT_EQ(tip.showButtonTipView()->width(), tip.width()) << "the backdrop spans the window";
  EXPECT_TRUE(tip.isVisible());
  tip.close();
  EXPECT_FALSE(tip.isVisible());
}

}  // namespace
