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
#include "mtc/platform/notification.h"

namespace {

using orbui::OrbMacViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// Records the hooks in the order they ran.
class BaseRegistryProbePage : public OrbMacViewController {
 public:
  // Public, so that the tests can compare the whole sequence and not just single calls.
  std::vector<std::string> hooks;
  QLabel* titleLabel = nullptr;

 protected:
  void loadView() override {
    hooks.push_back("view");
    // freshUIByLanguage writes to this label without a null check, so loadView has to run before
    // it.
    titleLabel = named(new QLabel(this), "titleLabel");
  }
  void viewDidLoad() override {
    OrbMacViewController::viewDidLoad();
    // Recorded after the base's viewDidLoad returns, so every hook run from there stands before
    // "own" in the list.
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

// Adds nothing but a new type. A registry that looked up by base class would hand out the parent's
// instance for it.
class BaseRegistryProbeSubPage : public BaseRegistryProbePage {};
class BaseRegistryOtherPage : public OrbMacViewController {
 protected:
  void freshUIByLanguage() override {}
  void clearViewController() override {}
};

class BaseRegistryProbeWindow : public OrbMacWindowController {
 public:
  // Counts the loads, so that a second ask for the window can be shown to load nothing.
  int loads = 0;

 protected:
  void windowDidLoad() override { ++loads; }
};

class BaseRegistryTest : public orbuitest::PlainGuiTest {
 protected:
  // The registries outlive a single test, so a page left here would be found by the next one. Most
  // tests make only some of these classes, so releaseInstance is also called for classes without
  // an instance.
  void TearDown() override {
    OrbViewController::releaseInstance<BaseRegistryProbePage>();
    OrbViewController::releaseInstance<BaseRegistryProbeSubPage>();
    OrbViewController::releaseInstance<BaseRegistryOtherPage>();
    OrbMacWindowController::releaseInstance<BaseRegistryProbeWindow>();
    // Repeated here because a test may end before its own reset, and the flag is shared by the
    // whole process.
    OrbViewController::setIsOnMasterView(false);
    orbuitest::PlainGuiTest::TearDown();
  }
};

TEST_F(BaseRegistryTest, OneInstancePerConcreteClass) {
  auto* page = OrbViewController::shareInstance<BaseRegistryProbePage>();
  EXPECT_EQ(page, OrbViewController::shareInstance<BaseRegistryProbePage>());
  auto* sub = OrbViewController::shareInstance<BaseRegistryProbeSubPage>();
  auto* other = OrbViewController::shareInstance<BaseRegistryOtherPage>();
  // The casts bring both pointers to a common base type, so the check compares objects and not
  // classes.
  EXPECT_NE(static_cast<BaseRegistryProbePage*>(sub), page);
  EXPECT_NE(static_cast<OrbViewController*>(other), static_cast<OrbViewController*>(page));
  // registeredInstance only looks up. For a class without an entry it gives null and makes
  // nothing, as the last check of this test shows.
  EXPECT_EQ(OrbViewController::registeredInstance<BaseRegistryProbeSubPage>(), sub);
  // The window registry is apart from the pages'.
  auto* window = OrbMacWindowController::shareInstance<BaseRegistryProbeWindow>();
  EXPECT_EQ(window, OrbMacWindowController::shareInstance<BaseRegistryProbeWindow>());
  // Two asks, one load.
  EXPECT_EQ(window->loads, 1);
  EXPECT_EQ(OrbViewController::registeredInstance<BaseRegistryProbeWindow>(), nullptr);
}

TEST_F(BaseRegistryTest, NewInstanceReplacesAndReleaseForgets) {
  // A QPointer turns null when its object is destroyed, which a raw pointer could not show.
  QPointer<BaseRegistryProbePage> first = OrbViewController::shareInstance<BaseRegistryProbePage>();
  auto* second = OrbViewController::newInstance<BaseRegistryProbePage>();
  EXPECT_NE(second, first.data());
  EXPECT_EQ(OrbViewController::shareInstance<BaseRegistryProbePage>(), second);
  // The replaced page need not die inside newInstance. Its deletion may wait for the event loop,
  // so the check comes after drain.
  drain();
  EXPECT_TRUE(first.isNull()) << "the replaced instance is deleted";

  OrbViewController::releaseInstance<BaseRegistryProbePage>();
  // The entry is gone at once, without a drain, even if the page itself is deleted later.
  EXPECT_EQ(OrbViewController::registeredInstance<BaseRegistryProbePage>(), nullptr);
  auto* third = OrbViewController::shareInstance<BaseRegistryProbePage>();
  EXPECT_NE(third, nullptr);
  // A first hook of "view" shows that the new page went through loading itself.
  EXPECT_EQ(third->hooks.front(), "view");
}

TEST_F(BaseRegistryTest, APageMadeElsewhereBecomesTheSharedOne) {
  auto* page = new BaseRegistryProbePage();
  // From here the registry answers for the page, and TearDown's releaseInstance disposes of it, so
  // the test does not delete it.
  OrbViewController::registerInstance(page);
  EXPECT_EQ(OrbViewController::shareInstance<BaseRegistryProbePage>(), page);
  // Its view loads when it is first polished (shown).
  EXPECT_FALSE(page->isViewLoaded());
  page->show();
  EXPECT_TRUE(page->isViewLoaded());
  page->hide();
}

TEST_F(BaseRegistryTest, HooksRunViewThenModelCallbackThenTexts) {
  auto* page = OrbViewController::shareInstance<BaseRegistryProbePage>();
  // The texts come after the model callback, and "own" is last because the probe records it after
  // calling the base.
  EXPECT_EQ(page->hooks, (std::vector<std::string>{"view", "setModelCallback", "freshUIByLanguage", "own"}));
  EXPECT_TRUE(page->isSetModelCallback());
  EXPECT_EQ(page->titleLabel->text(), QStringLiteral("标题"));
  // Once only: a second shareInstance or a show loads nothing again.
  OrbViewController::shareInstance<BaseRegistryProbePage>()->show();
  EXPECT_EQ(page->hooks.size(), 4u);
  // Only the text hook has to run again on a change of language; the check looks at the last
  // entry.
  page->changeLanguage();
  EXPECT_EQ(page->hooks.back(), "freshUIByLanguage");
  page->hide();
}

TEST_F(BaseRegistryTest, ParallelAsksOfTheMapStayWhole) {
  // Widgets are made on the main thread; the map's lock lets any thread ask.
  auto* page = OrbViewController::shareInstance<BaseRegistryProbePage>();
  // Four threads add to it, so a plain int would be a data race.
  std::atomic<int> same{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        // The threads only compare the pointer and never touch the widget, which belongs to the
        // main thread. The second lookup mixes misses with the hits.
        if (OrbViewController::registeredInstance<BaseRegistryProbePage>() == page) ++same;
        (void)OrbViewController::registeredInstance<BaseRegistryOtherPage>();
      }
    });
  }
  // The threads use locals by reference, so they must end before the test does. Then 4 × 1000 hits
  // make 4000.
  for (auto& t : threads) t.join();
  EXPECT_EQ(same.load(), 4000);
}

TEST_F(BaseRegistryTest, WindowHoldsItsPageAndAParentedPageDiesWithIt) {
  auto* window = OrbMacWindowController::shareInstance<BaseRegistryProbeWindow>();
  QPointer<BaseRegistryProbePage> page = OrbViewController::shareInstance<BaseRegistryProbePage>();
  // The window becomes the page's Qt parent, and with that its owner.
  window->setContentViewController(page);
  EXPECT_EQ(window->contentViewController(), page.data());
  EXPECT_EQ(page->parentWidget(), window);
  window->showWindow();
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(find<QLabel>(QStringLiteral("titleLabel")), page->titleLabel);

  // Only the window is released, yet the page goes too, since Qt deletes children with their
  // parent. The page registry must drop its entry as well, or the next shareInstance would return
  // a dead pointer.
  OrbMacWindowController::releaseInstance<BaseRegistryProbeWindow>();
  drain();
  EXPECT_TRUE(page.isNull());
  // The next shareInstance makes a new page.
  EXPECT_NE(OrbViewController::shareInstance<BaseRegistryProbePage>(), nullptr);
}

TEST_F(BaseRegistryTest, ADestroyedPageHearsNoMoreNotifications) {
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  int heard = 0;
  auto* page = OrbViewController::shareInstance<BaseRegistryProbePage>();
  // The page is the observer's identity here, so the entry is expected to end with the page
  // although nobody removes it by hand.
  center.addObserver(page, "RegistryProbeNote", [&](const mtc::platform::Notification&) { ++heard; });
  center.post("RegistryProbeNote");
  EXPECT_EQ(heard, 1);
  OrbViewController::releaseInstance<BaseRegistryProbePage>();
  drain();  // deleted
  // The count shows that the entry is gone, and the second post shows that the block is no longer
  // called.
  EXPECT_EQ(center.observerCount("RegistryProbeNote"), 0u);
  center.post("RegistryProbeNote");
  EXPECT_EQ(heard, 1);
}

TEST_F(BaseRegistryTest, MasterViewFlagIsProcessWide) {
  EXPECT_FALSE(OrbViewController::getIsOnMasterView());
  OrbViewController::setIsOnMasterView(true);
  // Set through one class and read through the derived one, so a separate flag per class would
  // fail here.
  EXPECT_TRUE(OrbMacViewController::getIsOnMasterView());
  OrbViewController::setIsOnMasterView(false);
  EXPECT_FALSE(OrbViewController::getIsOnMasterView());
}

}  // namespace
