/*
 * Builds the About page in two passes: loadView makes the widgets at fixed frames, then
 * viewDidLoad fills them through initAboutView and connects the upgrade page's result signal. The
 * fill reads the edition once, picks texts and pictures by it and stores four link addresses,
 * which the click handlers later open. An address is tested when its button is enabled and again
 * when it is opened. The mark for a new version follows isHasNewVersion_, which
 * showCheckUpgradeResult sets and viewWillAppear shows again.
 */
#include "settings/aboutviewcontroller.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QUrl>

#include <string>
#include <utility>

#include "chat/chatimages.h"
#include "base/textlabel.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"
#include "upgrade/upgradeviewcontroller.h"

namespace orbui {

namespace about_local {

constexpr const char* kPrivacyTitle = "隐私政策 ";
constexpr const char* kServiceTitle = "服务协议";
constexpr const char* kRegistrationTitle = "ICP备案号：";
constexpr const char* kCheckUpgradeTitle = "检查更新 ";
constexpr const char* kGeneralLogo = "关于logo";
constexpr const char* kNimbaraLogo = "Vudederorar";
constexpr const char* kClarivoLogo = "Clarivo关于logo";
constexpr const char* kYearMark = "{year}";
// The copyright lines when the settings give none.
constexpr const char* kDefaultSentence = "Copyright © {year} 版权所有";

const QColor kLinkColour(28, 128, 209);

// The opener sits in a function-local static, built at first use and shared by all pages. While it
// is empty, openWebAddress goes to the desktop's browser.
AboutViewController::LinkOpener& linkOpener() {
  static AboutViewController::LinkOpener opener;
  return opener;
}

void aboutLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

// A child widget does not paint its Window colour by itself; without setAutoFillBackground the
// palette change would not be seen.
void paintAboutBackground(QWidget* view, const QColor& colour) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
  view->setAutoFillBackground(true);
}

// The edition's setting (its prefix first), trimmed; empty when none.
QString editionSetting(const char* prefix, const char* key) {
  // Prefix and key are simply joined: "Nimbara" and "AboutHomePageAddress" read
  // "NimbaraAboutHomePageAddress", while an empty prefix reads the general key.
  const std::optional<orb::PlistValue> value =
      orb::ConfigFileController::getSystemSettingPathValueWithKey(std::string(prefix) + key);
  // A missing value and one that is not a string look the same to the caller. Text of blanks alone
  // is trimmed to empty too, so it also counts as not set.
  if (!value || !value->isString()) return {};
  return QString::fromStdString(value->stringValue()).trimmed();
}

// Serves both texts and logos; the frame is in the parent's coordinates.
QLabel* plainLabel(QWidget* parent, const char* name, const QRect& frame) {
  QLabel* label = OrbViewController::named(makeTextLabel(parent), name);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label->setGeometry(frame);
  return label;
}

// Makes a push button look like a link: no frame, an underlined title and the link colour. It
// stays a real button, so it can be disabled and reached by keyboard.
QPushButton* linkButton(QWidget* parent, const char* name, const QRect& frame) {
  auto* button = OrbViewController::named(new QPushButton(parent), name);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setGeometry(frame);
  QFont font = button->font();
  font.setUnderline(true);
  button->setFont(font);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, kLinkColour);
  button->setPalette(palette);
  return button;
}

}  // namespace about_local

namespace abl = about_local;

AboutViewController::AboutViewController(QWidget* parent) : OrbMacViewController(parent) {}

AboutViewController::~AboutViewController() = default;

// ---- the browser seam

void AboutViewController::setLinkOpenerForTesting(LinkOpener opener) { abl::linkOpener() = std::move(opener); }

bool AboutViewController::isWebAddress(const QString& address) {
  // StrictMode refuses malformed text that QUrl would otherwise repair. A bare "host/page" parses
  // as a path with no host, so it fails the next test.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool AboutViewController::openWebAddress(const QString& address) {
  // Tested here as well as in setLinkTitle, because this static method is public and can be given
  // text that no button has checked.
  if (!isWebAddress(address)) {
    abl::aboutLog("openWebAddress refused: not an http(s) address");
    return false;
  }
  const QUrl url(address, QUrl::StrictMode);
  // The opener's own answer is returned, so a test can also play a browser that fails to open.
  if (abl::linkOpener()) return abl::linkOpener()(url);
  return QDesktopServices::openUrl(url);
}

// ---- the view

void AboutViewController::loadView() {
  // The frames below are centred by hand for this width: a 400 wide label starts at (504 - 400) /
  // 2 = 52, the 80 wide logo at 212. A new width means new x values.
  resize(504, 430);
  logoImageView = abl::plainLabel(this, "logoImageView", QRect(212, 40, 80, 80));
  logoImageView->setAccessibleName(QStringLiteral("logo"));
  // The Clarivo logo and version label overlap the general logo and name. They start hidden, and
  // initAboutView swaps the two sets for that edition.
  clarivoLogoImageView = abl::plainLabel(this, "clarivoLogoImageView", QRect(172, 40, 160, 80));
  clarivoLogoImageView->setAccessibleName(QStringLiteral("logo"));
  clarivoLogoImageView->hide();
  appNameLabel = abl::plainLabel(this, "appNameLabel", QRect(52, 128, 400, 24));
  appVersionLabel = abl::plainLabel(this, "appVersionLabel", QRect(52, 154, 400, 20));
  clarivoVersionLabel = abl::plainLabel(this, "clarivoVersionLabel", QRect(52, 128, 400, 20));
  clarivoVersionLabel->hide();

  checkUpgradeButton = named(new QPushButton(QString::fromUtf8(abl::kCheckUpgradeTitle), this), "checkUpgradeButton");
  checkUpgradeButton->setGeometry(192, 186, 120, 28);
  // The mark covers the check button's top right corner: the button ends at x 312 and starts at y
  // 186, the mark spans 306 to 314 and 182 to 190. It is made after the button, so it is stacked
  // above it.
  upgradeVersionView = named(new QWidget(this), "upgradeVersionView");
  upgradeVersionView->setGeometry(306, 182, 8, 8);
  upgradeVersionView->setAccessibleName(QStringLiteral("有新版本"));
  upgradeVersionView->hide();

  separateView = named(new QWidget(this), "separateView");
  separateView->setGeometry(52, 236, 400, 1);

  mainpageButton = abl::linkButton(this, "mainpageButton", QRect(52, 250, 400, 22));
  privacyButton = abl::linkButton(this, "privacyButton", QRect(132, 276, 120, 22));
  serverProtocolButton = abl::linkButton(this, "serverProtocolButton", QRect(252, 276, 120, 22));
  registrationNumberButton = abl::linkButton(this, "registrationNumberButton", QRect(52, 302, 400, 22));
  mainpageButton->setAccessibleName(QStringLiteral("官网"));
  privacyButton->setAccessibleName(QStringLiteral("隐私政策"));
  serverProtocolButton->setAccessibleName(QStringLiteral("服务协议"));
  registrationNumberButton->setAccessibleName(QStringLiteral("ICP备案号"));

  copyrightLabel = abl::plainLabel(this, "copyrightLabel", QRect(22, 350, 460, 20));
  copyrightDetailLabel = abl::plainLabel(this, "copyrightDetailLabel", QRect(22, 372, 460, 20));

  // The lambdas drop the checked flag that clicked carries. With this as context, the connections
  // end with the page.
  connect(mainpageButton, &QPushButton::clicked, this, [this] { jumpToMainpage(); });
  connect(privacyButton, &QPushButton::clicked, this, [this] { privacyButtonClicked(); });
  connect(serverProtocolButton, &QPushButton::clicked, this, [this] { serverProtocolButtonClicked(); });
  connect(registrationNumberButton, &QPushButton::clicked, this, [this] { registrationNumberButtonClicked(); });
  connect(checkUpgradeButton, &QPushButton::clicked, this, [this] { checkUpgradeButtonClick(); });
}

void AboutViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  initAboutView();
  connectUpgradeReports();
}

void AboutViewController::connectUpgradeReports() {
  // The upgrade page tells its results to this page (once per page).
  auto* upgrade = OrbViewController::shareInstance<UpgradeViewController>();
  // checkUpgradeButtonClick comes through here again, and without UniqueConnection each press
  // would add one more call per report. Qt can recognise the duplicate only for member function
  // pointers, so a lambda would not do here.
  connect(upgrade, &UpgradeViewController::checkUpgradeResult, this, &AboutViewController::showCheckUpgradeResult,
          Qt::UniqueConnection);
}

void AboutViewController::setLinkTitle(QPushButton* button, const QString& title, const QString& address) {
  button->setText(title);
  // A refused or empty address still leaves the title readable; the button just cannot be pressed.
  button->setEnabled(isWebAddress(address));
}

void AboutViewController::initAboutView() {
  // 1.
  abl::paintAboutBackground(this, Qt::white);
  // This view is one pixel high, so filling it draws the separating line.
  abl::paintAboutBackground(separateView, Qt::black);
  // 2.
  const QString year =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(orb::TimeUtil::systemNow() * 1000)).toString("yyyy");
  // 3.
  appNameLabel->setText(QString::fromStdString(orb::NDVersionUtil::getAppName()));
  // 4. The edition's settings.
  const int32_t edition = orb::NDVersionUtil::readNovadeskCustomer();
  // With any other edition number both flags are false, both prefixes stay empty and the general
  // keys are read.
  const bool nimbara = edition == kNimbaraEdition;
  const bool clarivo = edition == kClarivoEdition;
  const char* own = nimbara ? "Nimbara" : (clarivo ? "Clarivo" : "");
  const char* copyrightPrefix = nimbara ? "Nimbara" : "";
  QString holder = abl::editionSetting(copyrightPrefix, SettingKeys::kCopyrightHolder);
  // Falls back on the name label's text, so step 3 must have filled that label before.
  if (holder.isEmpty()) holder = appNameLabel->text();
  QString sentence = abl::editionSetting(copyrightPrefix, SettingKeys::kCopyrightSentence);
  if (sentence.isEmpty()) sentence = QString::fromUtf8(abl::kDefaultSentence);
  sentence.replace(QLatin1String(abl::kYearMark), year);
  copyrightLabel->setText(holder);
  copyrightDetailLabel->setText(sentence);
  // 5.
  setNamedImage(logoImageView, QString::fromUtf8(nimbara ? abl::kNimbaraLogo : abl::kGeneralLogo));
  // 6.
  registrationNumberButton->setVisible(!nimbara);
  // 7.
  versionText_ = QStringLiteral("V%1.%2").arg(QLatin1String(kAppVersion),
                                              QString::fromStdString(orb::TimeUtil::currentCompileDate()));
  appVersionLabel->setText(versionText_);
  // 8.
  if (clarivo) {
    // The casts give the braced list one element type; labels and a button together would not
    // deduce one.
    for (QWidget* view : {static_cast<QWidget*>(appNameLabel), static_cast<QWidget*>(copyrightLabel),
                          static_cast<QWidget*>(copyrightDetailLabel), static_cast<QWidget*>(logoImageView),
                          static_cast<QWidget*>(mainpageButton), static_cast<QWidget*>(appVersionLabel)}) {
      view->hide();
    }
    setNamedImage(clarivoLogoImageView, QString::fromUtf8(abl::kClarivoLogo));
    clarivoLogoImageView->show();
    clarivoVersionLabel->setText(versionText_);
    clarivoVersionLabel->show();
    // Step 6 has just made this button visible for Clarivo, so the hiding must come after it.
    registrationNumberButton->hide();
  }
  // 9. The links: the Nimbara edition's home page its own, the general one
  // otherwise (the Clarivo edition hides it); the privacy and service pages
  // each edition's own; the registry the general edition's only.
  homePageAddress_ = abl::editionSetting(nimbara ? "Nimbara" : "", SettingKeys::kHomePageAddress);
  privacyPolicyAddress_ = abl::editionSetting(own, SettingKeys::kPrivacyPolicyAddress);
  serviceAgreementAddress_ = abl::editionSetting(own, SettingKeys::kServiceAgreementAddress);
  registrationRegistryAddress_ =
      nimbara || clarivo ? QString() : abl::editionSetting("", SettingKeys::kRegistrationRegistryAddress);
  const QString host = isWebAddress(homePageAddress_) ? QUrl(homePageAddress_).host() : QString();
  setLinkTitle(mainpageButton, host, homePageAddress_);
  setLinkTitle(privacyButton, QString::fromUtf8(abl::kPrivacyTitle), privacyPolicyAddress_);
  setLinkTitle(serverProtocolButton, QString::fromUtf8(abl::kServiceTitle), serviceAgreementAddress_);
  // The number is read under the general key. Without a registry address the button still shows
  // the record as text, because setLinkTitle disables and does not hide.
  setLinkTitle(registrationNumberButton,
               QString::fromUtf8(abl::kRegistrationTitle) + abl::editionSetting("", SettingKeys::kRegistrationNumber),
               registrationRegistryAddress_);
}

void AboutViewController::viewWillAppear() {
  // The widgets used below exist only after loadView has run.
  loadViewIfNeeded();
  // 1.
  if (orb::NDVersionUtil::versionIsAppstore()) {
    // In an App Store build both the button and the mark go, and the return keeps the flag from
    // showing the mark again below.
    checkUpgradeButton->hide();
    upgradeVersionView->hide();
    return;
  }
  // 2.
  checkUpgradeButton->show();
  // The flag outlives the page being hidden, so an earlier report shows again without a new check.
  upgradeVersionView->setVisible(isHasNewVersion_);
  // 3.
  checkUpgradeButton->setText(QString::fromUtf8(abl::kCheckUpgradeTitle));
}

// ---- the links

void AboutViewController::jumpToMainpage() { openWebAddress(homePageAddress_); }

// Like the other link handlers, it ignores the result: a refused address leaves a log line and no
// message on the page.
void AboutViewController::privacyButtonClicked() { openWebAddress(privacyPolicyAddress_); }

void AboutViewController::serverProtocolButtonClicked() { openWebAddress(serviceAgreementAddress_); }

void AboutViewController::registrationNumberButtonClicked() { openWebAddress(registrationRegistryAddress_); }

// ---- the update check

void AboutViewController::checkUpgradeButtonClick() {
  // 1.
  auto* upgrade = OrbViewController::shareInstance<UpgradeViewController>();
  // Connects before the check can report; if viewDidLoad already did so, this adds nothing.
  connectUpgradeReports();
  // 2.
  if (upgrade->isUpgrading()) return;
  // 3.
  if (orb::NetworkStatesUtil::isEnableNetwork()) {
    // The manual flag is set first, so the window comes up with it in place.
    upgrade->setIsManualUpgrade(true);
    upgrade->orderFrontUpgradeWindowWithAppearType(UpgradeViewController::kAppearCheck);
    return;
  }
  // 4.
  upgrade->orderFrontUpgradeWindowWithAppearType(UpgradeViewController::kAppearNoNetwork);
  // A code other than 0 clears the flag, so a press without network also takes down a mark left by
  // an earlier check.
  showCheckUpgradeResult(4, false);
}

void AboutViewController::showCheckUpgradeResult(quint64 code, bool hasNewVersion) {
  loadViewIfNeeded();
  // (0, true) shows the mark; (0, false) and (4, true) both hide it, since a failed check proves
  // no new version.
  isHasNewVersion_ = code == 0 && hasNewVersion;
  upgradeVersionView->setVisible(isHasNewVersion_);
}

void AboutViewController::showMessageWithString(const QString& text) {
  // The message goes to the shared login settings page, which shows it in place of this one.
  OrbViewController::shareInstance<LoginSettingViewController>()->showMessageWithString(text, true);
}

}  // namespace orbui
