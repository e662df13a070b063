#pragma once
// The About page of the settings window: the application's name, logo and
// version ("V8.0.0.3.4.<build date yyyyMMdd>"), the edition's copyright
// lines, four links (home page, privacy policy, service agreement, website
// registration record), the manual update check in the upgrade window and
// the new-version mark.
//
// The edition (NDVersionUtil::readNovadeskCustomer: 2 Nimbara, 3 Clarivo,
// any other value the general edition) picks the texts and addresses, which
// are settings of the system settings file (kSettingKeys; the Nimbara and
// Clarivo editions' keys carry their name first: "NimbaraAboutHomePage...").
// A link opens in the user's browser through openWebAddress, http(s) only; a
// link without such an address is disabled.
//
// The upgrade window reports its checks (checkUpgradeResult) to
// showCheckUpgradeResult: the mark shows exactly after (0, YES). Main thread
// only.
//
//   auto* about = OrbViewController::shareInstance<AboutViewController>();
//   about->showCheckUpgradeResult(0, true);   // the mark shows

#include <QString>

#include <cstdint>
#include <functional>

#include "base/orbviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"

class QLabel;
class QPushButton;
class QUrl;

namespace orbui {

class AboutViewController : public OrbMacViewController, public SettingPageAppearing {
  Q_OBJECT

 public:
  // The application's version, fixed in the application.
  static constexpr const char* kAppVersion = "8.0.0.3.4";
  // The editions of NDVersionUtil::readNovadeskCustomer.
  static constexpr int32_t kNimbaraEdition = 2;
  static constexpr int32_t kClarivoEdition = 3;

  // The settings keys of the edition's texts and addresses (general edition;
  // the other editions prefix "Nimbara" or "Clarivo"). The copyright
  // sentence's "{year}" becomes the current year.
  struct SettingKeys {
    static constexpr const char* kCopyrightHolder = "AboutCopyrightHolder";
    static constexpr const char* kCopyrightSentence = "AboutCopyrightSentence";
    static constexpr const char* kHomePageAddress = "AboutHomePageAddress";
    static constexpr const char* kPrivacyPolicyAddress = "AboutPrivacyPolicyAddress";
    static constexpr const char* kServiceAgreementAddress = "AboutServiceAgreementAddress";
    static constexpr const char* kRegistrationNumber = "AboutRegistrationNumber";
    static constexpr const char* kRegistrationRegistryAddress = "AboutRegistrationRegistryAddress";
  };

  explicit AboutViewController(QWidget* parent = nullptr);
  ~AboutViewController() override;

  // ---- the page
  // Fills the page (the edition's texts, the version, the links' titles).
  void initAboutView();
  // The check button and the mark, each time the page is about to show.
  void viewWillAppear() override;
  void freshUIByLanguage() override {}
  void clearViewController() override {}

  // ---- actions
  void jumpToMainpage();
  void privacyButtonClicked();
  void serverProtocolButtonClicked();
  void registrationNumberButtonClicked();
  void checkUpgradeButtonClick();

  // The upgrade window's report: the mark shows exactly for (0, YES).
  void showCheckUpgradeResult(quint64 code, bool hasNewVersion);
  // The settings window's banner, with its image.
  void showMessageWithString(const QString& text);

  bool isHasNewVersion() const { return isHasNewVersion_; }
  // The version text shown ("V8.0.0.3.4.20231221").
  QString versionText() const { return versionText_; }
  // The addresses of the edition's links (empty: none set).
  QString homePageAddress() const { return homePageAddress_; }
  QString privacyPolicyAddress() const { return privacyPolicyAddress_; }
  QString serviceAgreementAddress() const { return serviceAgreementAddress_; }
  QString registrationRegistryAddress() const { return registrationRegistryAddress_; }

  // ---- the browser seam
  // Opens an http(s) address in the user's browser; false (logged, nothing
  // opened) for any other address.
  static bool openWebAddress(const QString& address);
  static bool isWebAddress(const QString& address);
  // Tests: where addresses go instead of the browser (null: the browser).
  using LinkOpener = std::function<bool(const QUrl&)>;
  static void setLinkOpenerForTesting(LinkOpener opener);

  // ---- outlets
  QLabel* appNameLabel = nullptr;
  QLabel* logoImageView = nullptr;
  QLabel* appVersionLabel = nullptr;
  QLabel* copyrightLabel = nullptr;
  QLabel* copyrightDetailLabel = nullptr;
  QPushButton* mainpageButton = nullptr;
  QPushButton* privacyButton = nullptr;
  QPushButton* serverProtocolButton = nullptr;
  QPushButton* registrationNumberButton = nullptr;
  QWidget* separateView = nullptr;
  QPushButton* checkUpgradeButton = nullptr;
  QWidget* upgradeVersionView = nullptr;
  QLabel* clarivoLogoImageView = nullptr;
  QLabel* clarivoVersionLabel = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void connectUpgradeReports();
  void setLinkTitle(QPushButton* button, const QString& title, const QString& address);

  bool isHasNewVersion_ = false;
  QString versionText_;
  QString homePageAddress_;
  QString privacyPolicyAddress_;
  QString serviceAgreementAddress_;
  QString registrationRegistryAddress_;
};

}  // namespace orbui
