// The controller bases: one instance per concrete class, the hook order,
// the main-window flag, windows holding pages.
#include <gtest/gtest.h>

#include <QLabel>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "gui_fixture.h"

namespace {

using orbui::OrbMacViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// Records the hooks in the order they ran.
class RegistryProbePage : public OrbMacViewController {
 public:
  std::vector<std::string> hooks;
  QLabel* titleLabel = nullptr;

 protected:
  void loadView() override {
    hooks.push_back("view");
    titleLabel = named(new QLabel(this), "titleLabel");
  }
  void viewDidLoad() override {
    OrbMacViewController::viewDidLoad();
    hooks.push_back("own");
  }
  void setModelCallback() override {
    OrbMacViewController::setModelCallback();
    hooks.push_back("setModelCallback");
  }
  void freshUIByLanguage() override {
    hooks.push_back("freshUIByLanguage");
    titleLabel->setText(QStringLiteral("标题"));
  }
  void clearViewController() override {}
};

class RegistryProbeSubPage : public RegistryProbePage {};
class RegistryOtherPage : public OrbMacViewController {
 protected:
  void freshUIByLanguage() override {}
  void clearViewController() override {}
};

class RegistryProbeWindow : public OrbMacWindowController {
 public:
  int loads = 0;

 protected:
  void windowDidLoad() override { ++loads; }
};

class RegistryTest : public orbuitest::PlainGuiTest {
 protected:
  void TearDown() override {
    OrbViewController::releaseInstance<RegistryProbePage>();
    OrbViewController::releaseInstance<RegistryProbeSubPage>();
    OrbViewController::releaseInstance<RegistryOtherPage>();
    OrbMacWindowController::releaseInstance<RegistryProbeWindow>();
    OrbViewController::setIsOnMasterView(false);
    orbuitest::PlainGuiTest::TearDown();
  }
};

TEST_F(RegistryTest, OneInstancePerConcreteClass) {
  auto* page = OrbViewController::shareInstance<RegistryProbePage>();
  EXPECT_EQ(page, OrbViewController::shareInstance<RegistryProbePage>());
  auto* sub = OrbViewController::shareInstance<RegistryProbeSubPage>();
  auto* other = OrbViewController::shareInstance<RegistryOtherPage>();
  EXPECT_NE(static_cast<RegistryProbePage*>(sub), page);
  EXPECT_NE(static_cast<OrbViewController*>(other), static_cast<OrbViewController*>(page));
  EXPECT_EQ(OrbViewController::registeredInstance<RegistryProbeSubPage>(), sub);
  // The window registry is apart from the pages'.
  auto* window = OrbMacWindowController::shareInstance<RegistryProbeWindow>();
  EXPECT_EQ(window, OrbMacWindowController::shareInstance<RegistryProbeWindow>());
  EXPECT_EQ(window->loads, 1);
  EXPECT_EQ(OrbViewController::registeredInstance<RegistryProbeWindow>(), nullptr);
}

TEST_F(RegistryTest, NewInstanceReplacesAndReleaseForgets) {
  QPointer<RegistryProbePage> first = OrbViewController::shareInstance<RegistryProbePage>();
  auto* second = OrbViewController::newInstance<RegistryProbePage>();
  EXPECT_NE(second, first.data());
  EXPECT_EQ(OrbViewController::shareInstance<RegistryProbePage>(), second);
  drain();
  EXPECT_TRUE(first.isNull()) << "the replaced instance is deleted";

  OrbViewController::releaseInstance<RegistryProbePage>();
  EXPECT_EQ(OrbViewController::registeredInstance<RegistryProbePage>(), nullptr);
  auto* third = OrbViewController::shareInstance<RegistryProbePage>();
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(third->hooks.front(), "view");
}

TEST_F(RegistryTest, APageMadeElsewhereBecomesTheSharedOne) {
  auto* page = new RegistryProbePage();
  OrbViewController::registerInstance(page);
  EXPECT_EQ(OrbViewController::shareInstance<RegistryProbePage>(), page);
  // Its view loads when it is first polished (shown).
  EXPECT_FALSE(page->isViewLoaded());
  page->show();
  EXPECT_TRUE(page->isViewLoaded());
  page->hide();
}

TEST_F(RegistryTest, HooksRunViewThenModelCallbackThenTexts) {
  auto* page = OrbViewController::shareInstance<RegistryProbePage>();
  EXPECT_EQ(page->hooks, (std::vector<std::string>{"view", "setModelCallback", "freshUIByLanguage", "own"}));
  EXPECT_TRUE(page->isSetModelCallback());
  EXPECT_EQ(page->titleLabel->text(), QStringLiteral("标题"));
  // Once only: a second shareInstance or a show loads nothing again.
  OrbViewController::shareInstance<RegistryProbePage>()->show();
  EXPECT_EQ(page->hooks.size(), 4u);
  page->changeLanguage();
  EXPECT_EQ(page->hooks.back(), "freshUIByLanguage");
  page->hide();
}

TEST_F(RegistryTest, ParallelAsksOfTheMapStayWhole) {
  // Widgets are made on the main thread; the map's lock lets any thread ask.
  auto* page = OrbViewController::shareInstance<RegistryProbePage>();
  std::atomic<int> same{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        if (OrbViewController::registeredInstance<RegistryProbePage>() == page) ++same;
        (void)OrbViewController::registeredInstance<RegistryOtherPage>();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(same.load(), 4000);
}

TEST_F(RegistryTest, WindowHoldsItsPageAndAParentedPageDiesWithIt) {
  auto* window = OrbMacWindowController::shareInstance<RegistryProbeWindow>();
  QPointer<RegistryProbePage> page = OrbViewController::shareInstance<RegistryProbePage>();
  window->setContentViewController(page);
  EXPECT_EQ(window->contentViewController(), page.data());
  EXPECT_EQ(page->parentWidget(), window);
  window->showWindow();
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(find<QLabel>(QStringLiteral("titleLabel")), page->titleLabel);

  OrbMacWindowController::releaseInstance<RegistryProbeWindow>();
  drain();
  EXPECT_TRUE(page.isNull());
  // The next shareInstance makes a new page.
  EXPECT_NE(OrbViewController::shareInstance<RegistryProbePage>(), nullptr);
}

TEST_F(RegistryTest, MasterViewFlagIsProcessWide) {
  EXPECT_FALSE(OrbViewController::getIsOnMasterView());
  OrbViewController::setIsOnMasterView(true);
  EXPECT_TRUE(OrbMacViewController::getIsOnMasterView());
  OrbViewController::setIsOnMasterView(false);
  EXPECT_FALSE(OrbViewController::getIsOnMasterView());
}

}  // namespace
