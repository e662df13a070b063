#pragma once
// The settings window's page switcher: the column of page buttons, the page
// area and the short banner over the pages. One shared instance (as every
// page it hosts); main thread only.
//
// Before login the Server, Safety and About pages are offered; after login
// General, Video, Audio, Safety, About and Feedback. A page's view is added
// to the page area when its button is pressed (and not again while it
// shows); the Video and Audio pages are initialised each time they are
// added. In focus mode the in-meeting window hosts this view in a panel of
// its own and opening leaves the settings window alone.

#include <QPointer>
#include <QString>

#include <array>

#include "base/orbviewcontroller.h"

class QLabel;
class QPushButton;
class QWidget;

namespace orbui {

class GeneralSettingViewController;
class ServerSettingViewController;
class VideoSettingViewController;
class AudioSettingViewController;
class SafetySettingViewController;
class AboutViewController;
class FeedbackViewController;

// A page that refreshes itself each time it is about to be shown: the
// switcher calls it when it adds the page to the page area and when the
// settings window comes up with the page in it (a window that Qt shows again
// for a change of its title-bar buttons is no new appearance).
class SettingPageAppearing {
 public:
  virtual ~SettingPageAppearing() = default;
  virtual void viewWillAppear() = 0;
};

class LoginSettingViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kPageCount = 7;
  enum PageIndex { kGeneral = 0, kServer, kVideo, kAudio, kSafety, kAbout, kFeedback };
  // The view's size (the window's and the focus-mode panel's content).
  static constexpr int kViewWidth = 664;
  static constexpr int kViewHeight = 430;
  // The column of page buttons.
  static constexpr int kButtonColumnWidth = 160;
  static constexpr int kButtonHeight = 46;
  // How long the banner stays.
  static constexpr int kBannerMs = 2000;

  explicit LoginSettingViewController(QWidget* parent = nullptr);
  ~LoginSettingViewController() override;

  // Opens the switcher: after login (General first, then Video when asked
  // for) or before it (Server).
  void initLoginSettingViewWithLoginSuccess(bool loginSuccess, bool isShowVideo);
  void showAboutView();
  // Takes the Audio page out first, so that it is added and initialised anew.
  void showAudioView();
  // Selects the page at the button's tag.
  void settingButtonClicked(QPushButton* button);
  bool getSettingViewIsDisplayed() const { return isShowSettingView; }
  // Closes the switcher: the flag off, the Video and Audio pages emptied.
  void clearViewController() override;
  void setModelCallback() override;
  void freshUIByLanguage() override {}
  // The banner over the pages for 2 seconds (the warning image when asked).
  void showMessageWithString(const QString& text, bool isShowImage);

  // The page shown in the page area (nullptr: none).
  OrbViewController* shownPage() const;
  // Tells the shown page that it is about to appear (the window comes up).
  void shownPageWillAppear();
  QPushButton* settingButton(int index) const { return settingButtonArray[static_cast<size_t>(index)]; }
  OrbViewController* settingPage(int index) const { return settingViewControllerArray[static_cast<size_t>(index)]; }

  // ---- outlets
  QPushButton* generalSettingButton = nullptr;
  QPushButton* serverSettingButton = nullptr;
  QPushButton* videoSettingButton = nullptr;
  QPushButton* audioSettingButton = nullptr;
  QPushButton* safetySettingButton = nullptr;
  QPushButton* aboutButton = nullptr;
  QPushButton* feedbackButton = nullptr;
  QWidget* separateView = nullptr;
  QWidget* contentView = nullptr;
  QWidget* messageView = nullptr;
  QLabel* messageImageView = nullptr;
  QLabel* messageLabel = nullptr;
  // The layout's moving constants (the buttons' tops, the banner's width).
  int messageViewWidthConstraint = 0;
  int serverSettingButtonTopConstraint = 53;
  int safetySettingButtonTopConstraint = 191;
  int aboutButtonTopConstraint = 237;

  // ---- the pages, in page order
  QPointer<GeneralSettingViewController> generalSettingViewController;
  QPointer<ServerSettingViewController> serverSettingViewController;
  QPointer<VideoSettingViewController> videoSettingViewController;
  QPointer<AudioSettingViewController> audioSettingViewController;
  QPointer<SafetySettingViewController> safetySettingViewController;
  QPointer<AboutViewController> aboutViewController;
  QPointer<FeedbackViewController> feedbackViewController;
  std::array<QPushButton*, kPageCount> settingButtonArray{};
  std::array<QPointer<OrbViewController>, kPageCount> settingViewControllerArray{};
  bool isShowSettingView = false;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setButtonColor();
  void layoutButtons();
  void placeMessageView();
  void selectPage(int index);
  void setButtonHighlighted(int index, bool highlighted);
};

}  // namespace orbui
