#pragma once
// The settings window's page switcher: the page buttons, the page area and the
// short banner over the pages.

#include "master/masterstandinpage.h"

class QString;

class QWidget;

namespace orbui {

class LoginSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit LoginSettingViewController(QWidget* parent = nullptr);
  void initLoginSettingViewWithLoginSuccess(bool /*loginSuccess*/, bool /*isShowVideo*/);
  void showAboutView();
  void showAudioView();
  bool getSettingViewIsDisplayed() const;
  void showMessageWithString(const QString& /*text*/, bool /*isShowImage*/);
};

}  // namespace orbui
