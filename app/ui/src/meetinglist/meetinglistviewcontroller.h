#pragma once
// MeetingListViewController: the meetings tab in the main window's list
// column, and the owner of the desktop layer's one orb::MeetingListModel
// (the other screens reach it through meetingListModel()). This build
// shows the tab's join strip with the join-by-number button; the list
// itself comes with the meeting list (an empty list area for now).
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

#include "base/orbviewcontroller.h"
#include "meetinglist/joinmeetingviewcontroller.h"

class QLabel;
class QPushButton;
class QWidget;

namespace mtrtcmphost {
struct RtcConfigData;
}
namespace orb {
class MeetingListModel;
}

namespace orbui {

class MasterViewController;
class MeetingViewController;

class MeetingListViewController : public OrbMacViewController, public JoinMeetingViewControllerDelegate {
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

  explicit MeetingListViewController(QWidget* parent = nullptr);
  ~MeetingListViewController() override;

  // The one meeting-list model of the process (never null).
  std::shared_ptr<orb::MeetingListModel> meetingListModel() const { return meetingListModel_; }

  // ---- hooks of the base: setModelCallback installs the model's blocks
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- joining
  // Hides the main window, shows the calling window with the name, then
  // initWithConfig of the media bridge with the stored camera and
  // microphone settings and joinMeetingWithCameraState of the meeting view.
  void showMeetingCallingViewWithMeetingName(const QString& name, bool isEnableAudience);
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

  // ---- state
  bool isJoinMeetingByInputE164() const { return isJoinMeetingByInputE164_; }

  // Where the media bridge's start configuration goes (default: the shared
  // RtcHelper's initWithConfig; tests record it).
  using RtcConfigSink = std::function<void(const mtrtcmphost::RtcConfigData&)>;
  static void setRtcConfigSinkForTest(RtcConfigSink sink);
  // Where the camera is stopped (default: the shared RtcHelper).
  static void setStopCameraForTest(std::function<void()> stop);

  // ---- outlets (objectName = the outlet's name)
  QWidget* joinMeetingTitleView = nullptr;   // the strip with the start and join buttons
  QPushButton* groupMeetingButton = nullptr;  // hidden in this build
  QPushButton* meetingNumberButton = nullptr;  // "会议号入会"
  QWidget* meetingListTableView = nullptr;     // the list area (empty in this build)
  QWidget* disconnectServerView = nullptr;
  QLabel* disconnectLabel = nullptr;
  QWidget* connectingView = nullptr;
  QLabel* connectingLabel = nullptr;
  QWidget* loginFailView = nullptr;
  QLabel* loginFailLabel = nullptr;

 protected:
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The busy checks of the list's joins; true when one refused (its message
  // shown).
  bool refuseWhenInMeeting();
  void layoutRegions();
  MasterViewController* masterViewController() const;

  std::shared_ptr<orb::MeetingListModel> meetingListModel_;
  bool isJoinMeetingByInputE164_ = false;
  int disconnectHeight_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbui
