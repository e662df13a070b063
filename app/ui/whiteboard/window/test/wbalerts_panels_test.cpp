// The data conference's three dialogs on their own: the two panels over a
// plain host, the file-path notice in its window.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace wbalerts_test {

using orbui::ManagerExitDataMeetingAlertViewController;
using orbui::SaveDataMeetingAlertViewController;
using orbui::SaveWhiteBoardFilePathAlertViewController;
using orbui::SaveWhiteBoardFilePathAlertWindowController;

// Shows the shared alert panels over a real, visible host widget, clicks their buttons by object
// name and checks what ran and what stayed on screen. The panels and the notice are reached
// through shareInstance(), so texts, callbacks and parents set by one test are still there for the
// next. That is why SetUp and TearDown both detach the panels and reset the reveal handler. A
// typical test sets titles and callbacks, calls showInView, drains, clicks, and then reads
// parentWidget(): the host means shown, null means closed.
class WbAlertsPanelsTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("wbAlertsHost"));
    host->resize(1080, 720);
    host->show();
    manager()->clearView();
    save()->clearView();
    SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting({});
    drain();
  }
  void TearDown() override {
    // The panels have to leave the host before host.reset(). A shown panel is a child of the host,
    // and Qt deletes children with their parent, which would destroy an object that
    // shareInstance() still hands out.
    manager()->clearView();
    save()->clearView();
    // The reveal test installs a handler that refers to a vector on its own stack, so the handler
    // must not stay set once that test has ended.
    SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting({});
    SaveWhiteBoardFilePathAlertWindowController::shareInstance()->hide();
    host.reset();
    orbuitest::PlainGuiTest::TearDown();
  }
  static ManagerExitDataMeetingAlertViewController* manager() {
    return ManagerExitDataMeetingAlertViewController::shareInstance();
  }
  static SaveDataMeetingAlertViewController* save() { return SaveDataMeetingAlertViewController::shareInstance(); }
  static SaveWhiteBoardFilePathAlertViewController* notice() {
    return SaveWhiteBoardFilePathAlertViewController::shareInstance();
  }

  std::unique_ptr<QWidget> host;
};

TEST_F(WbAlertsPanelsTest, PanelsAreCentredOverTheHostAtTheirSizes) {
  // The order matters: the save panel is shown second, and the stacking check below expects it to
  // cover the manager panel.
  manager()->showInView(host.get());
  save()->showInView(host.get());
  drain();
  EXPECT_EQ(manager()->parentWidget(), host.get());
  // Integer division rounds the offsets down: (1080 - 395) / 2 is 342 and (720 - 164) / 2 is 278.
  // The save panel is less tall, so its top is at 292.
  EXPECT_EQ(manager()->geometry(), QRect((1080 - 395) / 2, (720 - 164) / 2, 395, 164));
  EXPECT_EQ(save()->geometry(), QRect((1080 - 395) / 2, (720 - 136) / 2, 395, 136));
  EXPECT_TRUE(manager()->isVisible());
  // The later one lies on top.
  QWidget* atCentre = host->childAt(QPoint(540, 360));
  // childAt returns the deepest child at the point, which may be a label or button inside the
  // panel rather than the panel itself. Both panels cover the host's centre, so the answer tells
  // which one is on top.
  EXPECT_TRUE(atCentre == save() || save()->isAncestorOf(atCentre));
  // These object names are what the tests use to find and click the buttons, so renaming one in a
  // panel breaks lookups beyond this loop.
  for (const char* name :
       {"alertView", "titleLabel", "detailLabel", "endDataMeetingButton", "exitDataMeetingButton", "backButton"}) {
    EXPECT_NE(manager()->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  for (const char* name : {"alertView", "titleLabel", "saveButton", "donotSaveButton", "backButton"}) {
    EXPECT_NE(save()->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(save()->titleLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(save()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(manager()->cursor().shape(), Qt::ArrowCursor);
}

// Every button runs its own callback while the panel is still shown, then
// the panel is gone; a button without a callback only closes.
TEST_F(WbAlertsPanelsTest, ButtonsRunTheirCallbackThenClose) {
  // One row is one click. callbackSet says which of the panel's three buttons gets a callback, 1
  // to 3 in the order they are initialised below, and the other two get an empty one. A row with 0
  // leaves all three empty.
  struct Case {
    const char* panel;
    const char* button;
    int callbackSet;  // 0: none
  };
  const Case cases[] = {
      {"manager", "endDataMeetingButton", 1},
      {"manager", "exitDataMeetingButton", 2},
      {"manager", "backButton", 3},
      {"manager", "backButton", 0},
      {"save", "saveButton", 1},
      {"save", "donotSaveButton", 2},
      {"save", "backButton", 3},
      {"save", "saveButton", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + "." + c.button + " " + std::to_string(c.callbackSet));
    std::vector<std::string> ran;
    bool shownDuringCallback = false;
    const bool isManager = std::string(c.panel) == "manager";
    QWidget* panel = isManager ? static_cast<QWidget*>(manager()) : static_cast<QWidget*>(save());
    // Makes a callback that records its label and whether the panel was still on screen. The label
    // is captured by value because the parameter is gone once this lambda returns; the rest are
    // references to locals of the current round.
    auto callback = [&](const char* which) {
      return orbui::WbAlertCallback([&, which] {
        ran.push_back(which);
        shownDuringCallback = panel->parentWidget() == host.get() && panel->isVisible();
      });
    };
    auto none = orbui::WbAlertCallback();
    // All three buttons are set again in each round, which replaces callbacks from the previous
    // round that refer to locals no longer alive. The last row of either panel sets none, so the
    // loop leaves no such callback behind.
    if (isManager) {
      manager()->initEndDataMeetingButtonTitle(QStringLiteral("结束协作"), c.callbackSet == 1 ? callback("end") : none);
      manager()->initExitDataMeetingButtonTitle(QStringLiteral("退出协作"),
                                                c.callbackSet == 2 ? callback("exit") : none);
      manager()->initBackButtonTitle(QStringLiteral("返回"), c.callbackSet == 3 ? callback("back") : none);
      manager()->showInView(host.get());
    } else {
      // The save panel reuses the labels "end" and "exit" for its first and second buttons, so one
      // expected-value expression serves both panels. The row with donotSaveButton and 2 therefore
      // expects "exit".
      save()->initSaveButtonTitle(QStringLiteral("保存"), c.callbackSet == 1 ? callback("end") : none);
      save()->initDonotSaveButtonTitle(QStringLiteral("不保存"), c.callbackSet == 2 ? callback("exit") : none);
      save()->initBackButtonTitle(QStringLiteral("返回"), c.callbackSet == 3 ? callback("back") : none);
      save()->showInView(host.get());
    }
    drain();
    ASSERT_TRUE(orbuitest::clickWidget(panel->findChild<QPushButton*>(QString::fromLatin1(c.button))));
    drain();
    const std::vector<std::string> expected = c.callbackSet == 0
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.callbackSet == 1   ? "end"
                                                                             : c.callbackSet == 2 ? "exit"
                                                                                                  : "back"};
    // Comparing the whole list catches a callback that did not run, ran twice, or belonged to
    // another button.
    EXPECT_EQ(ran, expected);
    // Without a callback nothing sets the flag, so it is checked just for rows that have one.
    if (c.callbackSet != 0) EXPECT_TRUE(shownDuringCallback);
    // Closing means being detached from the host as well as hidden; a panel that was merely hidden
    // would fail here.
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_FALSE(panel->isVisible());
  }
  // The titles given are the buttons' texts.
  EXPECT_EQ(manager()->endDataMeetingButton->text(), QStringLiteral("结束协作"));
  EXPECT_EQ(save()->donotSaveButton->text(), QStringLiteral("不保存"));
}

TEST_F(WbAlertsPanelsTest, CallbacksStayUntilReplacedAndClearViewUnshownDoesNothing) {
  int first = 0;
  int second = 0;
  save()->initSaveButtonTitle(QStringLiteral("保存"), [&] { ++first; });
  save()->clearView();  // not shown: nothing
  EXPECT_EQ(save()->parentWidget(), nullptr);
  manager()->clearView();
  EXPECT_EQ(manager()->parentWidget(), nullptr);

  save()->showInView(host.get());
  // The panel is shown and clicked twice with a single init call, so a count of 2 proves that
  // closing does not drop the callback.
  ASSERT_TRUE(click("saveButton"));
  save()->showInView(host.get());
  ASSERT_TRUE(click("saveButton"));
  EXPECT_EQ(first, 2);
  // A second init replaces the callback instead of adding to it: the third click leaves first at 2
  // and raises second to 1.
  save()->initSaveButtonTitle(QStringLiteral("保存"), [&] { ++second; });
  save()->showInView(host.get());
  ASSERT_TRUE(click("saveButton"));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
  // A callback that shows the panel again keeps nothing shown after it: the
  // button closes the panel once it returns.
  EXPECT_EQ(save()->parentWidget(), nullptr);
  EXPECT_TRUE(host->isVisible());
}

// The texts given before the notice's view loads appear when it loads; the
// detail is logged.
TEST_F(WbAlertsPanelsTest, NoticeTextsBeforeLoadAppearAndDetailIsLogged) {
  // The capture starts before any text is set, so that the line logged by
  // initAlertViewWithTitleString falls inside it.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbalerts_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  auto* fresh = notice();  // the shared one is loaded; one made by hand is not
  auto unloaded = std::make_unique<SaveWhiteBoardFilePathAlertViewController>();
  ASSERT_FALSE(unloaded->isViewLoaded());
  // The path holds a tag, an entity, a space and Chinese characters. In a rich text label the tag
  // would vanish and the entity would turn into a plain ampersand, so the user would read a wrong
  // path.
  const QString path = QStringLiteral("/tmp/a <b>&amp; 文件/白板7.png");
  unloaded->initAlertViewWithTitleString(QStringLiteral("电子白板已保存"), path);
  EXPECT_EQ(unloaded->titleString, QStringLiteral("电子白板已保存"));
  unloaded->loadViewIfNeeded();
  EXPECT_EQ(unloaded->titleLabel->text(), QStringLiteral("电子白板已保存"));
  EXPECT_EQ(unloaded->detailLabel->text(), path);
  // text() returns the string as it was set even when the label renders it as rich text, so the
  // format needs a check of its own.
  EXPECT_EQ(unloaded->detailLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(unloaded->titleLabel->textFormat(), Qt::PlainText);
  // Loaded already: the labels change at once.
  fresh->initAlertViewWithTitleString(QStringLiteral("t"), QStringLiteral("/d"));
  EXPECT_EQ(fresh->detailLabel->text(), QStringLiteral("/d"));
  // The capture is stopped before its text is read.
  log.Stop();
  EXPECT_NE(log.Text().find("detailString=" + path.toStdString()), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The reveal asks for the file's URI and closes the notice, also for a
// path that does not exist; cancel only closes.
TEST_F(WbAlertsPanelsTest, RevealAsksForTheFileAndClosesEvenForAMissingPath) {
  std::vector<QString> asked;
  // The handler receives the URI in place of a real reveal, so the test can check the exact
  // string.
  SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting(
      [&](const QString& uri) { asked.push_back(uri); });
  auto* window = SaveWhiteBoardFilePathAlertWindowController::shareInstance();
  struct Case {
    const char* button;
    QString path;
    bool reveals;
  };
  const QString existing = QDir(QString::fromStdString(Home())).filePath(QStringLiteral("白板 1.png"));
  const Case cases[] = {
      {"lookPathButton", existing, true},
      {"lookPathButton", QStringLiteral("/nowhere/at all/白板9.png"), true},
      {"cancelButton", existing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The list is shared by all rows. Without this, the cancel row would still hold the URI of the
    // row before it and fail.
    asked.clear();
    notice()->initAlertViewWithTitleString(QStringLiteral("电子白板已保存"), c.path);
    window->showCenteredOver(host.get());
    drain();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(orbuitest::clickWidget(notice()->findChild<QPushButton*>(QString::fromLatin1(c.button))));
    drain();
    EXPECT_FALSE(window->isVisible());
    if (c.reveals) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], QUrl::fromLocalFile(c.path).toString(QUrl::FullyEncoded));
      EXPECT_TRUE(asked[0].startsWith(QStringLiteral("file:///")));
    } else {
      EXPECT_TRUE(asked.empty());
    }
  }
  // Not in a window of its own: clearView does nothing.
  auto loose = std::make_unique<SaveWhiteBoardFilePathAlertViewController>();
  loose->loadViewIfNeeded();
  loose->clearView();
  EXPECT_TRUE(host->isVisible());
}

// The notice window: only a close button, a fixed size, above the others,
// centred over the reference window.
TEST_F(WbAlertsPanelsTest, NoticeWindowOnlyClosesAndIsCentred) {
  auto* window = SaveWhiteBoardFilePathAlertWindowController::shareInstance();
  // Away from the screen's origin, a position computed from the host's size alone, without its x
  // and y, would not match.
  host->move(100, 50);
  drain();
  window->showCenteredOver(host.get());
  drain();
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  // Equal minimum and maximum sizes are what fix the window's size: Qt clamps the resize to 800 by
  // 600 below back to 395 by 164.
  EXPECT_EQ(window->minimumSize(), QSize(395, 164));
  EXPECT_EQ(window->maximumSize(), QSize(395, 164));
  window->resize(800, 600);
  EXPECT_EQ(window->size(), QSize(395, 164));
  EXPECT_FALSE(window->isMovableByWindowBackground());
  // pos() of a top-level window refers to its frame, so the host's frame is the matching
  // reference. For a frame at 100, 50 of 1080 by 720 the notice lands at 442, 328.
  const QRect frame = host->frameGeometry();
  EXPECT_EQ(window->pos(), QPoint(frame.x() + (frame.width() - 395) / 2, frame.y() + (frame.height() - 164) / 2));
  // The window shows the same shared controller that notice() returns, so texts set there appear
  // in this window.
  EXPECT_EQ(window->contentViewController(), notice());
  EXPECT_TRUE(notice()->isVisible());
}

}  // namespace wbalerts_test
