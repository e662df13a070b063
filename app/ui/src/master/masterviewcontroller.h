#pragma once
// MasterViewController: the main window's page. A left menu (portrait, the
// four tabs home / meetings / messages / contacts, settings, logout, the
// unread badge), a list column and a detail column that host the other
// subsystems' pages, and the home page (clock, create / join / book, the
// scheduled-meeting panes, the current-meeting card). It keeps the clock,
// the unread badge, the connection banner and the transient message, and
// offers them to the pages it hosts.
//
// Threads: everything on the main thread. The badge's count may change on
// any thread; its handler moves to the main queue and holds the page
// weakly. The clock runs on orb::MainTimer (the injected orb::Clock) while
// the page is shown; the wall time it shows comes from a replaceable
// source (tests set a fixed time).

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/orbviewcontroller.h"
#include "base/uitimer.h"

class QDateTime;
class QImage;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace orb {
class MeetingDetailData;
}  // namespace orb

namespace orbui {

class CreateMeetingViewController;
class MeetingInformationViewController;
class MeetingPasswordViewController;
class PersonalInfoViewController;

// What the personal information panel tells the main window.
class PersonalInfoViewControllerDelegate {
 public:
  virtual ~PersonalInfoViewControllerDelegate() = default;
  virtual void personalInfoViewLogoutClicked() = 0;
  virtual void personalInfoViewSaveModifiedClicked() = 0;
};

class MasterViewController : public OrbMacViewController, public PersonalInfoViewControllerDelegate {
  Q_OBJECT

 public:
  // The page's size in the main window (device-independent pixels).
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 640;

  explicit MasterViewController(QWidget* parent = nullptr);
  ~MasterViewController() override;

  // The home page's tiles, drawn in code: their image names, and the picture
  // of one of them (null for another name).
  static QStringList homeTileImageNames();
  static QPixmap homeTileImage(const QString& name);

  // ---- hooks of the base
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- offered to the other pages
  // A null text does nothing; otherwise the shared transient message window
  // shows it, moved to the main window's origin.
  void showMessageWithString(const QString& text);
  void showChatView();
  void showDisconnectServerView(bool show, bool isLoginFail);
  void showConnectingView();
  bool getIsShowConnectingView() const;
  void showMeetingAgendaView();
  void hideMeetingAgendaView();
  void showAgendaDetailView();
  void hideAgendaDetailView();
  bool getCreateMeetingViewIsShow() const;
  // The portrait of the logged-in user (or the default one), then the
  // camera-off pictures, and the personal information panel hidden.
  void updateLoginUserInfo();
  void updateMasterViewByMeetingListIsEmpty(bool isEmpty);
  void updateMasterViewByMeetingEnable(bool enable);
  void updateMasterViewByMeetingListRefreshTimeout();

  // ---- tab and menu actions
  void homepageButtonClicked();
  void meetingButtonClicked();
  void historyButtonClicked();
  void contactsButtonClicked();
  void settingButtonClicked();
  void refreshButtonClicked();
  // The tab switch: at most one flag set; none shows and hides nothing.
  void updateMasterViewByHomepageButtonClicked(bool home, bool meeting, bool history, bool contacts);

  // ---- home actions and overlays
  void createMeetingButtonClicked();
  void joinMeetingButtonClicked();
  void agendaMeetingButtonClicked();
  void logoutButtonClicked();
  void portraitButtonClicked();
  void personalInfoViewLogoutClicked() override;
  void personalInfoViewSaveModifiedClicked() override {}
  void showModifyPasswordView(bool show);
  // The server asks for a new password: the forced-change prompt over the
  // whole page (the change-password page comes later; here the prompt's
  // text only).
  void showModifyLoginPasswordAlertView();
  void showModifyLoginPasswordResult(bool success);
  void showPersonalMeetingRoomView();
  void updatePersonalMeetingRoomView();
  void personalMeetingRoomSetButtonClicked();
  void personalMeetingRoomSwitchButtonClicked();
  void changeKeyboardInputSource();
  void showHomePageViewWhenLogout();
  // The current-meeting card.
  void setHomeMeetingViewInfo();
  void showHomeMeetingView() {}
  void hideHomeMeetingView();
  void backToMeetingButtonClicked();
  void quitMeetingButtonClicked();
  void confirmQuitButtonClicked();
  void confirmCancelButtonClicked();
  void managerConfirmEndMeetingButtonClicked();
  void managerConfirmCancelButtonClicked();
  void closeNDAlertViewController();
  // The camera-off pictures (registration protocol 2 only): the stream one
  // written into orb's data folder and handed to the media bridge by path,
  // the local one kept in the model.
  void saveStaticImageView();
  // Renders `view` (1280 by 720 from its origin) into "CustomStaticPicture.png"
  // in orb's data folder; false when it cannot be written.
  bool saveImage(QWidget* view);
  // The composition: a picture of the background's size with the portrait
  // and its mask in the square at x 499, side 282, y 219 (local) or 211
  // (stream), in bottom-left figures. A null background gives a null image.
  static QImage composeStaticImage(const QImage& background, const QImage& portrait, const QImage& mask,
                                   bool isLocal);
  // Where the named artwork comes from (null: the built-in artwork). A null
  // image from the source counts as missing.
  static void setStaticImageSource(std::function<QImage(const QString&)> source);
  // The folder the camera-off pictures are written into (created 0700).
  static QString staticPictureFolder();

  // ---- hover images: a button's key ("HomepageButton", ...) entered or
  // left (an unknown key changes nothing)
  void mouseEntered(const QString& hoverButtonKey);
  void mouseExited(const QString& hoverButtonKey);

  // ---- the clock
  void updateShowTimeLabel();
  // The wall time the clock shows (null: the system's local time).
  static void setCurrentDateTimeSource(std::function<QDateTime()> source);
  uint32_t showTimerInterval() const { return showTimerInterval_; }
  bool isClockTimerRunning() const;

  // ---- the unread badge: the observer of the count (callable on any
  // thread: it holds the page weakly and moves to the main queue)
  std::function<void()> unreadHistoryNumberObserver();

  // ---- state
  bool isHomepageButtonClicked() const { return isHomepageButtonClicked_; }
  bool isModifyingPassword() const { return isModifyingPassword_; }
  // An overlay is up: the create-meeting page or the password prompt on
  // screen, or the password change running.
  bool isOverlayUp() const;
  // The popups' outside-click monitors (application event filters, present
  // only while their popup is open).
  bool hasEventMonitor() const { return eventMonitor_ != nullptr; }
  bool hasPersonalMeetingRoomMonitor() const { return personalMeetingRoomMonitor_ != nullptr; }

  // ---- outlets (children of this page; objectName = the outlet's name)
  // Left menu.
  QWidget* leftMenuView = nullptr;
  QPushButton* protraitButton = nullptr;
  QPushButton* homepageButton = nullptr;
  QPushButton* meetingButton = nullptr;
  QPushButton* historyButton = nullptr;
  QPushButton* contactsButton = nullptr;
  QPushButton* settingButton = nullptr;
  QPushButton* unReadMessageButton = nullptr;
  QPushButton* logoutButton = nullptr;
  // Columns.
  QWidget* middleView = nullptr;
  QWidget* rightView = nullptr;
  // Home page.
  QWidget* homepageView = nullptr;
  QLabel* showTimeLabel = nullptr;
  QLabel* showDateLabel = nullptr;
  QLabel* showWeekLabel = nullptr;
  QPushButton* createMeetingButton = nullptr;
  QLabel* createMeetingLabel = nullptr;
  QPushButton* joinMeetingButton = nullptr;
  QLabel* joinMeetingLabel = nullptr;
  QPushButton* agendaMeetingButton = nullptr;
  QLabel* agendaMeetingLabel = nullptr;
  QWidget* meetingAgendaView = nullptr;
  QWidget* agendaDetailView = nullptr;
  // Current-meeting card.
  QWidget* homeMeetingView = nullptr;
  QLabel* meetingNameLabel = nullptr;
  QLabel* meetingInfoLabel = nullptr;
  QPushButton* backToMeetingButton = nullptr;
  QPushButton* quitMeetingButton = nullptr;
  QWidget* confirmQuitMeetingView = nullptr;
  QWidget* confirmEndMeetingView = nullptr;
  QPushButton* confirmExitMeetingButton = nullptr;
  QPushButton* confirmCancelButton = nullptr;
  QPushButton* confirmEndMeetingButton = nullptr;
  QPushButton* managerConfirmQuitButton = nullptr;
  QPushButton* managerConfirmCancelButton = nullptr;
  // Empty list state.
  QLabel* noMeetingLabel = nullptr;
  QPushButton* refreshButton = nullptr;
  // Connection banner (its height: 0 closed, 32 open).
  QWidget* disconnectServerView = nullptr;
  QWidget* connectingView = nullptr;
  QWidget* connectFailView = nullptr;
  int disconnectServerViewHeight() const { return disconnectServerViewHeight_; }
  // Personal meeting room.
  QPushButton* personalMeetingRoomSetButton = nullptr;
  QWidget* personalMeetingRoomSetButtonView = nullptr;
  QPushButton* personalMeetingRoomSwitchButton = nullptr;

 protected:
  // Builds the regions and hosts the other pages (initMasterView).
  void loadView() override;
  void showEvent(QShowEvent* event) override;   // viewWillAppear
  void hideEvent(QHideEvent* event) override;   // viewWillDisappear
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;  // mouseDown:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void initMasterView();
  void initMouseHoverEvent();
  void setHoverImage(const QString& hoverButtonKey, bool entered);
  void layoutRegions();
  void setDisconnectServerViewHeight(int height);
  void paneReset();
  void startClockTimer(uint32_t seconds);
  void stopClockTimer();
  void setUnreadBadge(uint64_t count);
  static bool userIsKnown();
  void layOverPage(QWidget* page);
  // A page laid over by layOverPage off the window again (another parent: left as it is).
  void takeOffPage(QWidget* page);
  void removeEventMonitor();
  void removePersonalMeetingRoomMonitor();
  void onEventMonitorClick(const QPoint& globalPos);
  void onPersonalMeetingRoomMonitorClick(const QPoint& globalPos);

  bool isHomepageButtonClicked_ = true;
  bool isModifyingPassword_ = false;
  int disconnectServerViewHeight_ = 0;
  uint32_t showTimerInterval_ = 0;
  UiTimer updateTimeShowTimer_;
  std::shared_ptr<orb::MeetingDetailData> meetingDetailData_;
  // The hosted pages this page keeps for the overlay checks.
  QPointer<CreateMeetingViewController> createMeetingViewController_;
  QPointer<MeetingInformationViewController> meetingInformationViewController_;
  QPointer<MeetingPasswordViewController> meetingPasswordViewController_;
  QPointer<PersonalInfoViewController> personalInfoViewController_;
  QObject* eventMonitor_ = nullptr;
  QObject* personalMeetingRoomMonitor_ = nullptr;
  // Guards the badge's hop to the main queue.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbui
