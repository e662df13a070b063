// The About page over the real upgrade page (its model on the real adapters
// and client API, the checks read as the bus messages they post, results fed
// by event number) and the real settings switcher: the version, the
// editions' texts and addresses (settings), the links through the browser
// seam (http(s) only), the manual update check, the new-version mark and the
// banner; and the privacy window over its resource HTML.

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include <string>
#include <vector>

#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"
#include "settings/aboutviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/privacycontentviewcontroller.h"
#include "shell/appdelegate.h"
#include "upgradewin_fixture.h"

namespace setaboutpagetest {

using orbui::AboutViewController;

// Edition, app store flag, app name, build date, network state and link opener are process-wide,
// so the fixture saves or replaces them in SetUp and puts them back in TearDown. A test that
// changes one of them midway needs no cleanup of its own.
class SetAboutPageTest : public upgradewintest::UpgradeWinTest {
 protected:
  void SetUp() override {
    upgradewintest::UpgradeWinTest::SetUp();
    if (HasFatalFailure()) return;
    // The current values are read before the first setter below runs. Read later, they would be
    // the test's own values, and TearDown would leave those to the tests that follow.
    savedEdition_ = orb::NDVersionUtil::readNovadeskCustomer();
    savedAppstore_ = orb::NDVersionUtil::versionIsAppstore();
    savedName_ = orb::NDVersionUtil::getAppName();
    savedDate_ = orb::TimeUtil::currentCompileDate();
    orb::NDVersionUtil::setAppName("Orb");
    // A pinned date makes the version text predictable: "Dec 21 2023" gives the suffix 20231221.
    orb::TimeUtil::setCompileDate("Dec 21 2023");
    // The lambda reads the member at each query, so a test can go offline halfway by assigning
    // reachability.
    orb::NetworkStatesUtil::setReachabilityMonitor([this] { return reachability; });
    // Stands in for the browser: the address is recorded and true reported, so no test starts a
    // real browser.
    AboutViewController::setLinkOpenerForTesting([this](const QUrl& url) {
      opened.push_back(url.toString().toStdString());
      return true;
    });
  }
  void TearDown() override {
    // Both hooks captured this fixture. They are cleared before it is destroyed, or a later call
    // would reach a dead object.
    AboutViewController::setLinkOpenerForTesting(nullptr);
    orb::NetworkStatesUtil::setReachabilityMonitor(nullptr);
    orb::NDVersionUtil::setNovadeskCustomer(savedEdition_);
    orb::NDVersionUtil::setVersionIsAppstore(savedAppstore_);
    orb::NDVersionUtil::setAppName(savedName_);
    // The build's own date again (or none, as before).
    if (savedDate_.empty()) {
      orb::TimeUtil::setCompileDate(std::string_view());
    } else {
      orb::TimeUtil::setCompileDate();
    }
    upgradewintest::UpgradeWinTest::TearDown();
  }

  static void Set(const std::string& key, const std::string& value) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(value));
  }
  // Every edition's texts and addresses in the settings file.
  static void SetEditionSettings() {
    // The general edition's keys have no prefix, the others put theirs in front:
    // "AboutHomePageAddress" beside "NimbaraAboutHomePageAddress". Every value carries its
    // edition's name or host, so a text taken from the wrong edition shows up in the comparison.
    for (const std::string prefix : {"", "Nimbara", "Clarivo"}) {
      const std::string name = prefix.empty() ? "Orb" : prefix;
      const std::string host = prefix.empty()        ? "www.orb.example"
                               : prefix == "Nimbara" ? "www.nimbara.example"
                                                     : "www.clarivo.example";
      Set(prefix + "AboutCopyrightHolder", name + " Meetings Ltd.");
      // {year} is written literally. The page replaces it with the current year, which the edition
      // test checks.
      Set(prefix + "AboutCopyrightSentence", "Copyright © 2015-{year} " + name + " All rights reserved.");
      Set(prefix + "AboutHomePageAddress", "https://" + host + "/");
      Set(prefix + "AboutPrivacyPolicyAddress", "https://" + host + "/privacy");
      Set(prefix + "AboutServiceAgreementAddress", "https://" + host + "/terms");
    }
    Set("AboutRegistrationNumber", "京ICP备00000000号");
    Set("AboutRegistrationRegistryAddress", "https://beian.example/");
  }
  // A fresh About page in the edition, with the settings as they are now.
  AboutViewController* MakeAbout(int32_t edition) {
    // The edition is set before the page is created, so the page is built for it from the start. A
    // test that changes the edition, the build date or a setting calls this function again to see
    // the effect.
    orb::NDVersionUtil::setNovadeskCustomer(edition);
    about = orbui::OrbViewController::newInstance<AboutViewController>();
    about->viewWillAppear();
    about->show();
    drain();
    return about;
  }
  // isHidden() tells whether the widget itself was hidden. isVisible() would also be false when
  // only a parent is not on screen, and would mix up the two cases. A null pointer counts as not
  // shown.
  static bool Shown(const QWidget* w) { return w != nullptr && !w->isHidden(); }
  bool MarkShown() const { return Shown(about->upgradeVersionView); }

  orb::Reachability reachability = orb::Reachability::kReachableViaWiFi;
  // Addresses handed to the link opener, in order. They pile up until a test clears them.
  std::vector<std::string> opened;
  // Set by MakeAbout(), which has to run before MarkShown() or any direct use.
  AboutViewController* about = nullptr;

 private:
  int32_t savedEdition_ = -1;
  bool savedAppstore_ = false;
  std::string savedName_;
  // Empty means that no build date was set before the test, and TearDown then restores exactly
  // that state.
  std::string savedDate_;
};

// ---- the page's texts

TEST_F(SetAboutPageTest, TheVersionIsTheFixedVersionAndTheBuildDate) {
  MakeAbout(-1);
  EXPECT_EQ(about->appVersionLabel->text(), QStringLiteral("V8.0.0.3.4.20231221"));
  EXPECT_EQ(about->versionText(), QStringLiteral("V8.0.0.3.4.20231221"));
  // The version stands in two constants, one for the page and one for the application delegate.
  // Changing only one of them fails here.
  EXPECT_EQ(std::string(AboutViewController::kAppVersion), std::string(orbui::AppDelegate::kServiceVersion));
  EXPECT_EQ(about->appNameLabel->text(), QStringLiteral("Orb"));
  // Another build date changes the date part only.
  orb::TimeUtil::setCompileDate("Jan 2 2027");
  MakeAbout(-1);
  // The one-digit day comes out with a leading zero, Jan 2 becoming 0102, so the date part keeps
  // eight digits.
  EXPECT_EQ(about->appVersionLabel->text(), QStringLiteral("V8.0.0.3.4.20270102"));
}

TEST_F(SetAboutPageTest, EachEditionShowsItsOwnTextsLogoAndLinks) {
  SetEditionSettings();
  // The year comes from the application's own clock, seconds turned into milliseconds for Qt, so
  // the test does not expire at the turn of a year.
  const QString year = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(orb::TimeUtil::systemNow() * 1000))
                           .toString(QStringLiteral("yyyy"));
  struct Row {
    int32_t edition;
    const char* holder;
    const char* logo;
    const char* homeTitle;
    bool registration;
    bool clarivo;
  };
  for (const Row& row : {Row{-1, "Orb Meetings Ltd.", "关于logo", "www.orb.example", true, false},
                         Row{2, "Nimbara Meetings Ltd.", "Vudederorar", "www.nimbara.example", false, false},
                         Row{3, "Orb Meetings Ltd.", "关于logo", "www.orb.example", false, true}}) {
    SCOPED_TRACE(row.edition);
    MakeAbout(row.edition);
    EXPECT_EQ(about->copyrightLabel->text(), QString::fromUtf8(row.holder));
    EXPECT_TRUE(about->copyrightDetailLabel->text().contains(QStringLiteral("2015-") + year));
    EXPECT_EQ(about->logoImageView->property("imageName").toString(), QString::fromUtf8(row.logo));
    EXPECT_EQ(about->mainpageButton->text(), QString::fromUtf8(row.homeTitle));
    // The space at the end belongs to the button's text, and the comparison fails without it.
    EXPECT_EQ(about->privacyButton->text(), QStringLiteral("隐私政策 "));
    EXPECT_EQ(about->serverProtocolButton->text(), QStringLiteral("服务协议"));
    EXPECT_EQ(Shown(about->registrationNumberButton), row.registration);
    // The Clarivo edition: its logo and version label in place of the general ones.
    for (const QWidget* general :
         {static_cast<const QWidget*>(about->appNameLabel), static_cast<const QWidget*>(about->copyrightLabel),
          static_cast<const QWidget*>(about->copyrightDetailLabel), static_cast<const QWidget*>(about->logoImageView),
          static_cast<const QWidget*>(about->mainpageButton), static_cast<const QWidget*>(about->appVersionLabel)}) {
      // The general widgets and the two Clarivo ones exclude each other: in edition 3 these six
      // are all hidden, in the other two all shown.
      EXPECT_EQ(Shown(general), !row.clarivo) << general->objectName().toStdString();
    }
    EXPECT_EQ(Shown(about->clarivoLogoImageView), row.clarivo);
    EXPECT_EQ(Shown(about->clarivoVersionLabel), row.clarivo);
    if (row.clarivo) {
      EXPECT_EQ(about->clarivoVersionLabel->text(), QStringLiteral("V8.0.0.3.4.20231221"));
      EXPECT_EQ(about->clarivoLogoImageView->property("imageName").toString(), QStringLiteral("Clarivo关于logo"));
    }
  }
  // The loop ended on edition 3, where the registration button is hidden, so the general edition
  // is built again to read its text. The page puts the label in front of the number from the
  // settings.
  MakeAbout(-1);
  EXPECT_EQ(about->registrationNumberButton->text(), QStringLiteral("ICP备案号：京ICP备00000000号"));
}

// ---- the links

TEST_F(SetAboutPageTest, TheLinksOpenTheEditionsAddressesInTheBrowser) {
  SetEditionSettings();
  struct Row {
    int32_t edition;
    std::vector<std::string> expected;
  };
  // The expected addresses follow the order of the presses below. Edition 2 has no registration
  // link, and edition 3 has neither that nor a home page link, which leaves two addresses. Its
  // privacy and terms links do use its own settings, unlike its hidden general texts.
  for (const Row& row : {Row{-1,
                             {"https://www.orb.example/", "https://www.orb.example/privacy",
                              "https://www.orb.example/terms", "https://beian.example/"}},
                         Row{2,
                             {"https://www.nimbara.example/", "https://www.nimbara.example/privacy",
                              "https://www.nimbara.example/terms"}},
                         Row{3, {"https://www.clarivo.example/privacy", "https://www.clarivo.example/terms"}}}) {
    SCOPED_TRACE(row.edition);
    MakeAbout(row.edition);
    opened.clear();
    for (const char* link : {"mainpageButton", "privacyButton", "serverProtocolButton", "registrationNumberButton"}) {
      QPushButton* button = about->findChild<QPushButton*>(link);
      ASSERT_NE(button, nullptr);
      // Hidden buttons are passed over, so the comparison at the end also proves which links an
      // edition offers: one button too many adds an address, one missing drops it.
      if (!Shown(button)) continue;
      ASSERT_TRUE(orbuitest::clickWidget(button)) << link;
      drain();
    }
    EXPECT_EQ(opened, row.expected);
  }
}

TEST_F(SetAboutPageTest, OnlyHttpAddressesAreOpenedAndALinkWithoutOneIsDisabled) {
  struct Row {
    const char* address;
    bool web;
  };
  for (const Row& row :
       {Row{"https://www.orb.example/privacy", true}, Row{"http://www.orb.example/", true},
        Row{"HTTPS://WWW.ORB.EXAMPLE/", true}, Row{"file:///etc/passwd", false}, Row{"javascript:alert(1)", false},
        Row{"orb://join?1234", false}, Row{"https:///nohost", false}, Row{"www.orb.example", false}, Row{"", false}}) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(AboutViewController::isWebAddress(QString::fromUtf8(row.address)), row.web);
    opened.clear();
    EXPECT_EQ(AboutViewController::openWebAddress(QString::fromUtf8(row.address)), row.web);
    // The return value alone is not enough: a refused address must not reach the opener at all.
    EXPECT_EQ(opened.size(), row.web ? 1u : 0u);
  }
  // A privacy address that is no web address: the link is disabled and opens nothing.
  Set("AboutPrivacyPolicyAddress", "file:///etc/passwd");
  MakeAbout(-1);
  EXPECT_FALSE(about->privacyButton->isEnabled());
  opened.clear();
  // The handler is called directly because a disabled button takes no clicks. This shows that the
  // handler checks the address itself and does not rely on the button's state.
  about->privacyButtonClicked();
  EXPECT_TRUE(opened.empty());
  // No home page set: no title, disabled.
  EXPECT_TRUE(about->mainpageButton->text().isEmpty());
  EXPECT_FALSE(about->mainpageButton->isEnabled());
}

// ---- the update check and the mark

TEST_F(SetAboutPageTest, TheCheckButtonOpensTheUpgradeWindowForAManualCheckAndANewVersionMarksThePage) {
  MakeAbout(-1);
  ASSERT_TRUE(Shown(about->checkUpgradeButton));
  EXPECT_EQ(about->checkUpgradeButton->text(), QStringLiteral("检查更新 "));
  EXPECT_FALSE(MarkShown());
  ASSERT_TRUE(orbuitest::clickWidget(about->checkUpgradeButton));
  drain();
  EXPECT_TRUE(page->isManualUpgrade());
  EXPECT_EQ(page->appearViewType(), orbui::UpgradeViewController::kAppearCheck);
  EXPECT_TRUE(WindowModal());
  // The window's manual check: any download stopped, then the check.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd));
  // The two expectations follow the order of the commands: the cancel goes out first, then the
  // check.
  EXPECT_TRUE(ExpectCheck());

  // Result 0 followed by the details of a newer version is what makes the upgrade page report a
  // new version to the About page.
  FeedCheckResult(0);
  FeedVersion(kNewer, false, 120u << 20, kPackage);
  EXPECT_TRUE(about->isHasNewVersion());
  EXPECT_TRUE(MarkShown());
  // It stays on later showings of the page.
  about->viewWillAppear();
  EXPECT_TRUE(MarkShown());

  // Busy: the button does nothing.
  ClearPosted();
  // The rest depends on the upgrade page being busy. Without this check, a page that had gone idle
  // would make the silence below mean something else.
  ASSERT_TRUE(page->isUpgrading());
  about->checkUpgradeButtonClick();
  drain();
  ExpectNothingPosted();
  EXPECT_TRUE(MarkShown());
}

TEST_F(SetAboutPageTest, TheReportsShowTheMarkExactlyForZeroAndANewVersion) {
  MakeAbout(-1);
  struct Row {
    quint64 code;
    bool hasNew;
    bool mark;
  };
  // The order matters: the failure with code 5 follows a success, so it has to remove a mark that
  // is showing, and (0, false) likewise follows a fresh mark. A new version reported with a
  // nonzero code does not count.
  for (const Row& row :
       {Row{0, true, true}, Row{5, true, false}, Row{0, true, true}, Row{0, false, false}, Row{4, false, false}}) {
    SCOPED_TRACE(row.code);
    about->showCheckUpgradeResult(row.code, row.hasNew);
    EXPECT_EQ(about->isHasNewVersion(), row.mark);
    EXPECT_EQ(MarkShown(), row.mark);
    // Showing the page again must repeat the last report's outcome, neither bringing a cleared
    // mark back nor losing one.
    about->viewWillAppear();
    EXPECT_EQ(MarkShown(), row.mark);
  }
  // The upgrade page's own report reaches the page: (0, YES) marks it.
  emit page->checkUpgradeResult(0, true);
  drain();
  // The last row left the mark off, so it can only come from the signal, which proves that the two
  // pages are connected.
  EXPECT_TRUE(MarkShown());
}

TEST_F(SetAboutPageTest, WithoutNetworkTheWindowSaysSoNothingIsSentAndTheMarkIsCleared) {
  MakeAbout(-1);
  // The mark is put up first, otherwise its absence at the end would prove nothing.
  about->showCheckUpgradeResult(0, true);
  ASSERT_TRUE(MarkShown());
  reachability = orb::Reachability::kNotReachable;
  ClearPosted();
  ASSERT_TRUE(orbuitest::clickWidget(about->checkUpgradeButton));
  drain();
  EXPECT_EQ(page->appearViewType(), orbui::UpgradeViewController::kAppearNoNetwork);
  EXPECT_TRUE(WindowUp());
  // The window opens on its no-network view without entering a manual check, and so no command is
  // posted.
  EXPECT_FALSE(page->isManualUpgrade());
  ExpectNothingPosted();
  EXPECT_FALSE(MarkShown());
  EXPECT_FALSE(about->isHasNewVersion());
}

TEST_F(SetAboutPageTest, AnAppStoreBuildHidesTheCheckButtonAndTheMarkEachTimeThePageShows) {
  MakeAbout(-1);
  about->showCheckUpgradeResult(0, true);
  orb::NDVersionUtil::setVersionIsAppstore(true);
  // Both widgets are shown by hand before each round, so hiding them only once, on the first
  // showing, would fail in the second round.
  for (int showing = 0; showing < 2; ++showing) {
    about->checkUpgradeButton->show();
    about->upgradeVersionView->show();
    about->viewWillAppear();
    EXPECT_FALSE(Shown(about->checkUpgradeButton));
    EXPECT_FALSE(MarkShown());
  }
  orb::NDVersionUtil::setVersionIsAppstore(false);
  about->viewWillAppear();
  EXPECT_TRUE(Shown(about->checkUpgradeButton));
  // The earlier report was only hidden, not forgotten: the mark returns without a new check once
  // the build is no longer an app store one.
  EXPECT_TRUE(MarkShown());
}

// ---- inside the settings window

TEST_F(SetAboutPageTest, TheSwitchersAboutPageShowsTheMarkAndTheBanner) {
  // A switcher of this test's own (released at the end: the shared one of
  // other tests is left alone), opened first (on General), so that the
  // About page it holds is this test's.
  auto* switcher = orbui::OrbViewController::newInstance<orbui::LoginSettingViewController>();
  switcher->initLoginSettingViewWithLoginSuccess(true, false);
  drain();
  MakeAbout(-1);
  about->showCheckUpgradeResult(0, true);
  switcher->showAboutView();
  drain();
  // The checks below read the switcher through this test's page, so it first has to be the very
  // page the switcher holds.
  ASSERT_EQ(switcher->shownPage(), about);
  EXPECT_TRUE(MarkShown());
  // The page has no banner of its own: the message given to it appears on the switcher that
  // contains it.
  about->showMessageWithString(QStringLiteral("已是最新版本"));
  drain();
  EXPECT_EQ(switcher->messageLabel->text(), QStringLiteral("已是最新版本"));
  EXPECT_TRUE(Shown(switcher->messageView));
  EXPECT_TRUE(Shown(switcher->messageImageView));
  advance(orbui::LoginSettingViewController::kBannerMs);
  EXPECT_FALSE(Shown(switcher->messageView));
  switcher->clearViewController();
  // The pages go back out of the released switcher first (they outlive it).
  switcher->shownPage()->setParent(nullptr);
  // Qt deletes children along with their parent. The page was taken out just before, or releasing
  // the switcher would destroy it while others still hold it.
  orbui::OrbViewController::releaseInstance<orbui::LoginSettingViewController>();
  drain();
}

// ---- the privacy window

TEST_F(SetAboutPageTest, ThePrivacyWindowShowsTheResourcePolicyAndLoadsNothingFromOutside) {
  auto* privacy = orbui::OrbViewController::newInstance<orbui::PrivacyContentViewController>();
  privacy->initPrivacyContentView();
  privacy->show();
  drain();
  EXPECT_EQ(privacy->privacyWebView->source(), QUrl(QStringLiteral("qrc:/orb/privacy/privacy.html")));
  EXPECT_TRUE(privacy->privacyWebView->toPlainText().contains(QStringLiteral("隐私政策")));
  EXPECT_TRUE(privacy->windowTitle().isEmpty());
  EXPECT_FALSE(privacy->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(privacy->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Equal minimum and maximum sizes are how Qt fixes a window's size.
  EXPECT_EQ(privacy->minimumSize(), privacy->maximumSize());
  // Nothing but the application's resources is read.
  QTextBrowser* text = privacy->privacyWebView;
  // QTextBrowser fetches images and pages through loadResource(), so asking it directly covers
  // whatever the HTML might refer to. An invalid QVariant means that nothing was loaded.
  EXPECT_FALSE(text->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("https://tracker.example/p.png")))
                   .isValid());
  EXPECT_FALSE(text->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
  EXPECT_TRUE(
      text->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("qrc:/orb/privacy/privacy.html"))).isValid());
  // A link goes to the browser (http(s) only); the text stays.
  emit text->anchorClicked(QUrl(QStringLiteral("https://www.orb.example/privacy")));
  emit text->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  drain();
  // Only the https link arrived, so the window's links pass through the same filter as those of
  // the About page. The unchanged source below shows that the window did not navigate to either.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.orb.example/privacy"}));
  EXPECT_EQ(text->source(), QUrl(QStringLiteral("qrc:/orb/privacy/privacy.html")));
  privacy->hide();
}

}  // namespace setaboutpagetest
