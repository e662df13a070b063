#pragma once
// MeetingListViewController: the meetings tab in the main window's list
// column, and the owner of the desktop layer's one orb::MeetingListModel
// (the other screens reach it through meetingListModel()).
//
// The display side: the server-state banner, the join strip, the search
// field, the list of ongoing meetings, booked meetings of today and idle
// meeting rooms (the first row highlighted on every reload, its record shown
// by the meeting information view), the refresh strip, the empty-list and
// failure panel and the no-result panel. A refresh asks the model for the
// list; a 60 s time-out turns a refresh without answer into the failure
// panel; while the tab is shown the list is refreshed every 600 s.
//
// The join side: the join-by-number panel reports its number here
// (JoinMeetingViewControllerDelegate); a join shows the calling window,
// prepares the media bridge (initWithConfig) and the meeting window
// (joinMeetingWithCameraState), then places the call through the model.
// The model's blocks report the call's states and results; their handlers
// move the user between the main window, the calling window and the meeting
// window.
//
// Threads: the model calls its blocks on its own threads; every block
// holds the page weakly and moves to the main queue before it touches a
// window. Everything else runs on the main thread.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "base/uitimer.h"
#include "meetinglist/joinmeetingviewcontroller.h"
#include "meetinglist/meetinglisttablecellview.h"

class QLabel;
class QPushButton;
class QWidget;

namespace mtrtcmphost {
struct RtcConfigData;
}
namespace orb {
class MeetingData;
class MeetingChatrooms;
class MeetingListModel;
}

namespace orbui {

class MasterViewController;
class MeetingViewController;
class NDCustomTextField;

class MeetingListViewController : public OrbMacViewController,
                                  public JoinMeetingViewControllerDelegate,
                                  public MeetingListTableDataSource {
  Q_OBJECT

 public:
  // The meeting window's frame when a meeting starts.
  static constexpr int kMeetingWindowWidth = 944;
  static constexpr int kMeetingWindowHeight = 646;
  // The call rate of a join by number.
  static constexpr int64_t kJoinCallRate = 2048;
  // The still image the media bridge sends while the camera is off.
  static constexpr uint32_t kStaticImageWidth = 1280;
  static constexpr uint32_t kStaticImageHeight = 704;
  // No row highlighted.
  static constexpr int kNoRow = 999;
  // The auto-refresh period and the refresh time-out.
  static constexpr int kAutoRefreshMs = 600'000;
  static constexpr int kRefreshTimeoutMs = 60'000;

  explicit MeetingListViewController(QWidget* parent = nullptr);
  ~MeetingListViewController() override;

  // The one meeting-list model of the process (never null).
  std::shared_ptr<orb::MeetingListModel> meetingListModel() const { return meetingListModel_; }

  // ---- hooks of the base: setModelCallback installs the model's blocks
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- joining
  // The busy checks of the tab's joins (list, information view, number
  // panel); true when one refused (its message shown).
  bool refuseWhenInMeeting();
  // The table's double action: joins the clicked row.
  void doubleClicked();
  // Hides the main window, shows the calling window with the name, then
  // initWithConfig of the media bridge with the stored camera and
  // microphone settings and joinMeetingWithCameraState of the meeting view.
  // How the camera and the microphone start: as the stored settings say, or
  // both off (a join from a link: a web page chose the meeting, the user
  // turns them on).
  enum class MediaStart { kFromSettings, kOff };
  void showMeetingCallingViewWithMeetingName(const QString& name, bool isEnableAudience,
                                             MediaStart media = MediaStart::kFromSettings);
  // JoinMeetingViewControllerDelegate: join by the typed number (the two
  // switches' values are not used: the stored settings are).
  void joinMeetingViewController(JoinMeetingViewController* controller, const QString& e164, bool isCameraOn,
                                 bool isMicrophoneOn) override;
  // The join-by-number button: the busy checks, then the join panel over
  // the main window.
  void meetingNumberButtonClicked();
  void groupMeetingButtonClicked();
  void joinURLNotifyMeeting();

  // ---- the model's reports (on the main queue)
  // state: 1 started, 2 cancelled, 3 invitation, 4 ended, 6 password.
  void meetingStateChange(int32_t state, int32_t meetingType, int32_t numberType, const std::optional<std::string>& text);
  void joinMeetingResult(bool success, int32_t errorCode);
  void createMeetingResult(bool success, int32_t errorCode);
  void hangupWhenNetDisconnect();
  void displayMeetingPasswordView();
  void joinPasswordMeetingSuccess();
  void updateMeetingListByMeetingStart();

  // ---- asked by the main window
  // A refresh: the list asked for anew when the network is up, the user
  // known, the meeting server registered and the platform API logged in.
  void queryMeetingList();
  // The refresh: unless the password prompt shows or the network is down,
  // search mode left and the list asked for again.
  void refreshButtonClicked();
  void refreshMeetingListButtonClicked() { refreshButtonClicked(); }
  void clearSearchResultArray();
  void stopRefreshTimeoutTimer();
  void showDisconnectServerView(bool show, bool isLoginFail);
  void showConnectingView();
  // The list is being fetched (its refresh strip shows).
  bool getIsRefreshingMeetingArray() const;
  // The names of the meetings the list holds (ongoing, booked, rooms).
  std::vector<std::string> listedMeetingNames() const;

  // ---- the list
  // The search field's width and the start button's place by the edition
  // (NDVersionUtil::readNovadeskCustomer 2: 192 and 46; else 226 and 8).
  void applyEditionLayout();
  // The empty-list panel ("暂无会议") shown or hidden.
  void updateMeetingListViewByMeetingListArrayIsEmpty(bool isEmpty);
  // The 60 s time-out: the failure panel.
  void updateViewByMeetingListRefreshTimeout();
  // Highlights the row and shows its record in the information view; false
  // (nothing changes) while the password prompt shows or without a record.
  bool selectRowAt(int row);
  void createAutoRefreshTimer();
  void stopAutoRefreshTimer();
  void createRefreshTimeoutTimer();
  void refreshTimeout();
  void clearSearchButtonClicked();
  // The server notifications (on the main queue).
  void freshRegisterMeetingServerResult(bool withoutObject);
  void platformApiLoginSuccess();

  // MeetingListTableDataSource
  int numberOfRowsInTableView(MeetingListTableView* table) override;
  void tableViewFillCell(MeetingListTableView* table, MeetingListTableCellView* cell, int row) override;
  bool tableViewShouldSelectRow(MeetingListTableView* table, int row) override;
  void tableViewDoubleClicked(MeetingListTableView* table, int row) override;

  // ---- state
  bool isJoinMeetingByInputE164() const { return isJoinMeetingByInputE164_; }
  bool isSearch() const { return isSearch_; }
  const QString& searchString() const { return searchString_; }
  int selectRow() const { return selectRow_; }
  bool isAutoRefreshTimerActive() const { return autoRefreshTimer_.isActive(); }
  bool isRefreshTimeoutTimerActive() const { return refreshTimeoutTimer_.isActive(); }
  // The record last handed to the information view.
  std::shared_ptr<orb::MeetingData> selectedMeetingData() const { return selectedMeetingData_; }

  // Where the media bridge's start configuration goes (default: the shared
  // RtcHelper's initWithConfig; tests record it).
  using RtcConfigSink = std::function<void(const mtrtcmphost::RtcConfigData&)>;
  static void setRtcConfigSinkForTest(RtcConfigSink sink);
  // Where the camera is stopped (default: the shared RtcHelper).
  static void setStopCameraForTest(std::function<void()> stop);

  // ---- outlets (objectName = the outlet's name; a constraint is the
  // length it sets)
  QWidget* joinMeetingTitleView = nullptr;   // the strip with the start and join buttons
  int joinMeetingTitleViewTopConstraint = 12;
  QPushButton* groupMeetingButton = nullptr;  // hidden in this build
  int groupMeetingButtonLeadingConstraint = 8;
  QPushButton* meetingNumberButton = nullptr;  // "会议号入会"
  MeetingListTableView* meetingListTableView = nullptr;
  QWidget* searchImageView = nullptr;  // the search field's frame
  int searchImageViewWidthConstraint = 226;
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QWidget* searchIdleView = nullptr;
  QWidget* meetingListIdleView = nullptr;
  QLabel* meetingListIdleLabel = nullptr;
  QWidget* disconnectServerView = nullptr;
  int disconnectHeightConstraint = 0;
  QLabel* disconnectLabel = nullptr;
  QWidget* connectingView = nullptr;
  QLabel* connectingLabel = nullptr;
  QWidget* loginFailView = nullptr;
  QLabel* loginFailLabel = nullptr;
  QWidget* refreshView = nullptr;
  QLabel* refreshLabel = nullptr;
  QLabel* refreshingImageView = nullptr;  // the animation "登录中"
  QPushButton* refreshButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutRegions();
  MasterViewController* masterViewController() const;
  bool isPasswordPromptShowing() const;
  void setMeetingInfoViewHidden(bool hidden);
  // The model's list update (on the main queue).
  void meetingListUpdate(bool finished, bool isEmpty);
  // The search field's edits.
  void textFieldTextBeginEditChange();
  void textFieldTextDidChange();
  // The record of the row as the table shows it (search result or list).
  std::shared_ptr<orb::MeetingData> recordAtRow(int row) const;
  void setRefreshing(bool refreshing);
  void observeServerNotifications();

  std::shared_ptr<orb::MeetingListModel> meetingListModel_;
  // The list model's view of the chat rooms (it holds it weakly).
  std::shared_ptr<orb::MeetingChatrooms> meetingChatrooms_;
  bool isJoinMeetingByInputE164_ = false;
  bool isSearch_ = false;
  bool searchEditing_ = false;
  QString searchString_;
  int selectRow_ = kNoRow;
  UiTimer autoRefreshTimer_;
  UiTimer refreshTimeoutTimer_;
  UiTimer refreshAnimation_;
  int refreshAngle_ = 0;
  std::shared_ptr<orb::MeetingData> selectedMeetingData_;
  // Counts the double-click joins: a room's delayed opening goes only for
  // the latest one.
  uint64_t joinCount_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbui
