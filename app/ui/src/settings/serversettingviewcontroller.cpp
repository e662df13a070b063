#include "settings/serversettingviewcontroller.h"

#include <QPalette>
#include <QPushButton>

#include <memory>
#include <optional>

#include "chat/chatimages.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/verifyutil.h"
#include "orb/versionutil.h"

namespace orbui {

namespace serversettingvc_local {

constexpr const char* kSelectedRadio = "单选_已选";
constexpr const char* kUnselectedRadio = "单选_未选";
constexpr int kFieldLeft = 40;
constexpr int kFieldWidth = 320;
constexpr int kFieldHeight = 30;

struct EditionServers {
  std::string customer2 = "aps2.quorvan.com";
  std::string customer3 = "aps3.quorvan.com";
};
EditionServers& editionServers() {
  static EditionServers servers;
  return servers;
}

// The process's login record with the address choice changed.
void updateLoginRecord(std::optional<bool> isAuto, std::optional<std::string> address) {
  const std::shared_ptr<const orb::LoginData> current = orb::OrbModel::getLoginData();
  auto next = current ? std::make_shared<orb::LoginData>(*current) : std::make_shared<orb::LoginData>();
  if (isAuto) next->setIsAutoLoginAddress(*isAuto);
  if (address) next->setAddress(*address);
  orb::OrbModel::setLoginData(std::move(next));
}

std::optional<std::string> storedAddress() {
  const auto value = orb::ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress");
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}

bool isAddressCharacter(QChar c) {
  const std::string one = QString(c).toStdString();
  return c.unicode() < 0x80 && orb::NDVerifyUtil::isServerAddressString(std::string_view(one));
}

}  // namespace serversettingvc_local

namespace l_ssvc = serversettingvc_local;

// ---- the page

ServerSettingViewController::ServerSettingViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ServerSettingViewController"));
}

ServerSettingViewController::~ServerSettingViewController() = default;

void ServerSettingViewController::setEditionAddressServers(const std::string& customer2, const std::string& customer3) {
  l_ssvc::editionServers().customer2 = customer2;
  l_ssvc::editionServers().customer3 = customer3;
}

void ServerSettingViewController::loadView() {
  autoButton = named(new QPushButton(QStringLiteral("自动配置"), this), "autoButton");
  manulButton = named(new QPushButton(QStringLiteral("手动配置"), this), "manulButton");
  for (QPushButton* radio : {autoButton, manulButton}) {
    radio->setCheckable(true);
    radio->setFlat(true);
  }
  inputServerAddressTextField = named(new NDCustomTextField(this), "inputServerAddressTextField");
  inputServerAddressTextField->setFrame(false);
  inputServerAddressTextField->setPlaceholderText(QStringLiteral("请输入服务器地址"));
  inputServerAddressTextField->setAccessibleName(QStringLiteral("服务器地址"));
  bottomView = named(new QWidget(this), "bottomView");
  saveSettingButton = named(new QPushButton(QStringLiteral("保存"), this), "saveSettingButton");

  connect(autoButton, &QPushButton::clicked, this, [this] { autoButtonClicked(); });
  connect(manulButton, &QPushButton::clicked, this, [this] { manulButtonClicked(); });
  connect(saveSettingButton, &QPushButton::clicked, this, [this] { saveSettingButtonClicked(); });
  connect(inputServerAddressTextField, &QLineEdit::textEdited, this, [this] {
    // The field knows a paste (its keys, menu, middle button, a drop) from typing.
    if (const std::optional<NDCustomTextField::Paste> paste = inputServerAddressTextField->currentPaste()) {
      controlTextDidPaste(paste->text);
    } else if (!inputServerAddressTextField->isPasting()) {
      controlTextDidChange();
    }
  });
}

void ServerSettingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  bottomView->setAttribute(Qt::WA_StyledBackground, true);
  bottomView->setStyleSheet(QStringLiteral("background-color: rgb(178, 178, 178);"));
  placeControls();
}

void ServerSettingViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }

void ServerSettingViewController::placeControls() {
  autoButton->setGeometry(l_ssvc::kFieldLeft, 40, 120, 24);
  manulButton->setGeometry(l_ssvc::kFieldLeft, 90, 120, 24);
  inputServerAddressTextField->setGeometry(l_ssvc::kFieldLeft, addressTextFieldTopConstraint, l_ssvc::kFieldWidth,
                                           l_ssvc::kFieldHeight);
  bottomView->setGeometry(l_ssvc::kFieldLeft, addressTextFieldTopConstraint + l_ssvc::kFieldHeight,
                          l_ssvc::kFieldWidth, 1);
  const int saveTop = addressTextFieldTopConstraint + l_ssvc::kFieldHeight + saveSettingButtonTopConstraint;
  saveSettingButton->setGeometry(l_ssvc::kFieldLeft, saveTop, 90, 30);
}

void ServerSettingViewController::viewWillAppear() {
  loadViewIfNeeded();
  setServerSettingState();
  saveSettingButton->setEnabled(false);
}

void ServerSettingViewController::setRadio(QPushButton* button, bool selected) {
  setNamedImage(button, QString::fromUtf8(selected ? l_ssvc::kSelectedRadio : l_ssvc::kUnselectedRadio));
  button->setChecked(selected);
}

void ServerSettingViewController::setServerSettingState() {
  if (orb::NDVersionUtil::versionIsOrb()) {
    // 1. The general edition: only the typed address.
    autoButton->hide();
    manulButton->hide();
    addressTextFieldTopConstraint = 66;
    saveSettingButtonTopConstraint = 64;
  } else {
    // 2. The stored choice, written back with all its effects.
    autoButton->show();
    manulButton->show();
    addressTextFieldTopConstraint = 150;
    saveSettingButtonTopConstraint = 150;
    const auto value = orb::ConfigFileController::getSystemSettingPathValueWithKey("AutoConfigServerAddress");
    isAutoSetting = value && value->boolValue();
    if (isAutoSetting) {
      autoButtonClicked();
    } else {
      manulButtonClicked();
    }
  }
  placeControls();
  // 3.
  const std::string address = l_ssvc::storedAddress().value_or(std::string());
  orb::ConsoleLog("ServerSettingViewController:address=" + address);
  serverString = QString::fromStdString(address);
  inputServerAddressTextField->setText(serverString);
}

void ServerSettingViewController::autoButtonClicked() {
  // 1.
  isAutoSetting = true;
  autoButton->setEnabled(false);
  manulButton->setEnabled(true);
  setRadio(autoButton, true);
  setRadio(manulButton, false);
  // 2.
  inputServerAddressTextField->hide();
  bottomView->hide();
  saveSettingButton->hide();
  // 3.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("AutoConfigServerAddress", orb::PlistValue(true));
  l_ssvc::updateLoginRecord(true, std::nullopt);
  // 4. The edition's own address server.
  const int32_t customer = orb::NDVersionUtil::readNovadeskCustomer();
  if (customer == 3) l_ssvc::updateLoginRecord(std::nullopt, l_ssvc::editionServers().customer3);
  if (customer == 2) l_ssvc::updateLoginRecord(std::nullopt, l_ssvc::editionServers().customer2);
}

void ServerSettingViewController::manulButtonClicked() {
  // 1.
  saveSettingButton->setEnabled(false);
  isAutoSetting = false;
  autoButton->setEnabled(true);
  manulButton->setEnabled(false);
  setRadio(autoButton, false);
  setRadio(manulButton, true);
  // 2.
  inputServerAddressTextField->show();
  bottomView->show();
  saveSettingButton->show();
  // 3.
  const std::optional<std::string> stored = l_ssvc::storedAddress();
  if (stored && !stored->empty()) inputServerAddressTextField->setText(QString::fromStdString(*stored));
  // 4.
  if (!inputServerAddressTextField->text().isEmpty()) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("AutoConfigServerAddress", orb::PlistValue(false));
    l_ssvc::updateLoginRecord(false, stored.value_or(std::string()));
  }
}

void ServerSettingViewController::saveSettingButtonClicked() {
  const std::string address = inputServerAddressTextField->text().toStdString();
  // 1.
  bool storeAddress = true;
  if (!orb::NDVersionUtil::versionIsOrb()) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("AutoConfigServerAddress",
                                                                 orb::PlistValue(isAutoSetting));
    storeAddress = !isAutoSetting;
  }
  // 2.
  if (storeAddress) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", orb::PlistValue(address));
  }
  // 3.
  orb::ConsoleLog("_inputServerAddressTextField.stringValue=" + address);
  // 4.
  saveSettingButton->setEnabled(false);
  // 5.
  l_ssvc::updateLoginRecord(false, address);
}

// ---- the input filter

ServerSettingViewController::FilteredText ServerSettingViewController::filterPastedText(const QString& text,
                                                                                       int caret,
                                                                                       const QString& pasted,
                                                                                       int maxLength) {
  const int p = static_cast<int>(pasted.size());
  if (p > caret || text.mid(caret - p, p) != pasted) return {text, caret};
  QString kept;
  for (QChar c : pasted) {
    if (l_ssvc::isAddressCharacter(c)) kept.append(c);
  }
  const int length = static_cast<int>(text.size()) - p + static_cast<int>(kept.size());
  if (length > maxLength) kept.truncate(std::max(0, static_cast<int>(kept.size()) - length + maxLength));
  FilteredText out;
  out.caret = caret + static_cast<int>(kept.size()) - p;
  out.text = text.left(caret - p) + kept + text.mid(caret);
  return out;
}

ServerSettingViewController::FilteredText ServerSettingViewController::filterTypedText(const QString& text,
                                                                                      int caret,
                                                                                      const QString& previous,
                                                                                      int maxLength) {
  FilteredText out{text, caret};
  if (NDCustomTextField::containsEmoji(out.text)) {
    const QString filtered = NDCustomTextField::filterEmoji(out.text);
    out.caret = std::max(0, caret - static_cast<int>(out.text.size() - filtered.size()));
    out.text = filtered;
  }
  if (out.text.size() > maxLength) {
    out.caret = std::max(0, caret - 1);
    out.text = previous;
  }
  out.caret = std::min(out.caret, static_cast<int>(out.text.size()));
  return out;
}

void ServerSettingViewController::applyFilteredText(const FilteredText& filtered) {
  if (inputServerAddressTextField->text() != filtered.text) inputServerAddressTextField->setText(filtered.text);
  inputServerAddressTextField->setCursorPosition(filtered.caret);
  // 4.
  serverString = inputServerAddressTextField->text();
  // 5.
  updateSaveButton();
}

void ServerSettingViewController::controlTextDidChange() {
  NDCustomTextField* field = inputServerAddressTextField;
  applyFilteredText(filterTypedText(field->text(), field->cursorPosition(), serverString, kMaxAddressLength));
}

void ServerSettingViewController::controlTextDidPaste(const QString& pasted) {
  NDCustomTextField* field = inputServerAddressTextField;
  applyFilteredText(filterPastedText(field->text(), field->cursorPosition(), pasted, kMaxAddressLength));
}

void ServerSettingViewController::updateSaveButton() {
  const bool empty = inputServerAddressTextField->text().isEmpty();
  if (saveSettingButton->isEnabled() && empty) saveSettingButton->setEnabled(false);
  if (!saveSettingButton->isEnabled() && !empty) saveSettingButton->setEnabled(true);
}

}  // namespace orbui
