#pragma once
// The server settings page (before login): where the next login looks for
// the platform's address server. In the general edition only the typed
// address exists; other editions offer the automatic choice as well. The
// choice goes to the system setting file ("AutoConfigServerAddress",
// "ServerAddress") and at once into the process's login record.
//
// The address field filters what arrives: a paste keeps only the address
// characters (letters, digits, * # _ . : -) and is cut to the 100-character
// cap; typing removes emoji and puts the last text back when it goes past
// the cap. The field itself tells a paste from typing (where Qt pastes).

#include <QString>

#include <string>

#include "base/ndcustomtextfield.h"
#include "base/orbviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"

class QPushButton;
class QWidget;

namespace orbui {

class ServerSettingViewController : public OrbMacViewController, public SettingPageAppearing {
  Q_OBJECT

 public:
  static constexpr int kMaxAddressLength = 100;

  explicit ServerSettingViewController(QWidget* parent = nullptr);
  ~ServerSettingViewController() override;

  void viewWillAppear() override;
  void setServerSettingState();
  void autoButtonClicked();
  void manulButtonClicked();
  void saveSettingButtonClicked();
  // The field's input filter after a typed change.
  void controlTextDidChange();
  // The same after a paste of `pasted`.
  void controlTextDidPaste(const QString& pasted);
  void setModelCallback() override;
  void freshUIByLanguage() override {}

  // The built-in address servers of the automatic choice (customer codes 2
  // and 3), configuration of the edition.
  static void setEditionAddressServers(const std::string& customer2, const std::string& customer3);

  // ---- the filter's steps (text after the change, caret after it)
  struct FilteredText {
    QString text;
    int caret = 0;
  };
  static FilteredText filterPastedText(const QString& text, int caret, const QString& pasted, int maxLength);
  static FilteredText filterTypedText(const QString& text, int caret, const QString& previous, int maxLength);

  // ---- outlets
  NDCustomTextField* inputServerAddressTextField = nullptr;
  QWidget* bottomView = nullptr;
  QPushButton* saveSettingButton = nullptr;
  QPushButton* autoButton = nullptr;
  QPushButton* manulButton = nullptr;
  int addressTextFieldTopConstraint = 66;
  int saveSettingButtonTopConstraint = 64;
  bool isAutoSetting = false;
  QString serverString;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void placeControls();
  void setRadio(QPushButton* button, bool selected);
  void applyFilteredText(const FilteredText& filtered);
  void updateSaveButton();
};

}  // namespace orbui
