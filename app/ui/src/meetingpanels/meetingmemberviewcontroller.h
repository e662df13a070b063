#pragma once
// The participant panel of a running meeting: the joined participants, the
// invitees not joined yet (chair only) and the search results, with counts
// in the title and tabs; in audience meetings the viewer's own entry, the
// interactive participants and the line of other viewers. The chair's
// commands (menu on a highlighted row, mute one and all, watermark, call
// one and all), a participant's select-to-view, the pointer's highlight and
// name tips and the outside-click rule live in meetingmember_commands.cpp
// and meetingmember_tracking.cpp.
//
// Shown in three places: embedded at the meeting view's right edge (300
// wide, no close button), in the meeting window's floating panel during a
// share (400 x 610, close button), or in a window of the data conference.
// The panel changes nothing itself: decisions go to the meeting model or to
// the meeting view, and the new state comes back through the view's calls.
// Every operation the meeting view calls is written to the application log.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "meetingpanels/meetingmembercell.h"
#include "meetingpanels/meetingpanel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QEvent;
class QKeyEvent;

namespace orb {
class MeetingDetailData;
class MeetingMemberData;
class MemberDetailData;
class MeetingModel;
class RtcStatsDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

// The search field: the caret in (175, 175, 175) while it has the focus.
class SearchMemberTextField;

class MeetingMemberViewController : public MeetingPanel, public MeetingMemberCellDelegate {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingMemberViewController)

 public:
  using MemberArray = std::vector<std::shared_ptr<orb::MeetingMemberData>>;
  using DetailArray = std::vector<std::shared_ptr<orb::MemberDetailData>>;
  static constexpr int64_t kNoRow = 999;

  MeetingMemberViewController();
  ~MeetingMemberViewController() override;
  void setDelegate(MeetingViewController* delegate);

  // ---- what the hosts call
  void initMemberViewWithMemberArray(const MemberArray& members,
                                     const std::shared_ptr<orb::MeetingDetailData>& meetingData);
  void refreshMeetingMemberListWithMemberArray(const MemberArray& members, int32_t audienceNum);
  void refreshMemberListWithIsManager(bool manager);
  void setApplyManagerButtonIsEnable(bool enable);
  bool applyManagerButtonIsEnable() const;
  void showIsAllMuteState(bool allMute);
  void resetAllMuteState();
  void setButtonStateWithTitle(const QString& title);
  void isShowingWaterMark();
  // The close button shows only while the panel floats.
  void setIsShowCloseButton(bool show);
  bool isShowCloseButton() const { return isShowCloseButton_; }
  void setMeetingMemberViewWindow();
  void clearSearchResult();
  void refreshTrackingArea();
  void clearTipWindowView();
  // Index of the composed-picture entry in the list (or in the search
  // results), -1 when none.
  int64_t getVmpMeetingMemberIndex() const;
  int64_t getVmpMemberInSearchMemberArrayIndex() const;
  void refrehMemberList() {}
  void updateNotMeetingMemberStatus();
  void updateNotMeetingMemberTableView();
  void showMangerMemberAlertViewWithMeetingMemberData(const std::shared_ptr<orb::MeetingMemberData>& member);
  static QPixmap getImageByImageNamed(const QString& name);

  // ---- the list (table data source and delegate)
  int64_t numberOfRowsInTableView() const;
  double heightOfRow(int64_t row) const;
  void viewForRow(MeetingMemberCell* cell, int64_t row);
  bool tableViewShouldSelectRow(int64_t row);

  // ---- actions of the panel's controls
  void meetingMemberButtonClicked();
  void notMeetingMemberButtonClicked();
  void clearTextButtonClicked();
  void closeButtonClicked();
  void textFieldTextBeginEditChange();
  void textFieldTextDidChange();
  void boundsDidChangeNotification();
  // The search itself: the results of the text replace searchMemberArray.
  void searchMeetingMemberByString(const QString& text);

  // ---- commands (39.102)
  void tableViewMoreButtonClicked() override;
  void tableViewMicrophoneButtonClick(int64_t row, bool isMute) override;
  void setManagerButtonClick();
  void deleteTerminalButtonClicked();
  void selectViewButtonClicked();
  void dcsOperationButtonClicked();
  void confirmDeleteMemberButtonClicked();
  void cancelDeleteMemberButtonClicked();
  void stopRecordButtonClicked();
  void dontStopRecordButtonClicked();
  void callMemberButtonClickedOnCell(QPushButton* sender);
  void setAllMuteButtonClicked();
  void waterMarkButtonClicked();
  void inviteButtonClicked();
  void applyManagerButtonClicked();
  void callAllMemberButtonClicked();

  // ---- pointer tracking (39.104), positions in the panel's coordinates
  void mouseMovedAt(const QPoint& panelPoint);
  void setCellSetlected(const QPoint& tablePoint);
  void revertTableViewCell();
  // A left or right mouse-down anywhere in the application (global point).
  void mouseDownAt(const QPoint& globalPoint);
  // The watermark's extension view (its frame keeps the menu open; the
  // panel closes it with the menu's outside clicks).
  void setWaterMarkExtendView(QWidget* view) { waterMarkExtendView = view; }
  // The band of x (panel-window coordinates) in which a name tip stays.
  std::pair<int, int> tipBand() const;

  // ---- state
  MemberArray meetingMemberArray;
  DetailArray notMeetingMemberArray;
  DetailArray searchMemberArray;
  bool isSearch = false;
  int64_t selectRow = kNoRow;
  // The list's row the keyboard marks (kNoRow while the keyboard is elsewhere).
  int64_t keyboardRow() const { return keyboardRow_; }
  int64_t mouseMovedRow = kNoRow;
  int32_t meetingMemberCount = 0;
  bool isDeleteMember = false;
  bool isShowWaterMarkButton = false;
  bool isShowTipWindow = false;
  std::shared_ptr<orb::MeetingMemberData> selectedMemberData;
  std::shared_ptr<orb::MeetingMemberData> selectToViewMemberData;
  QPointer<MeetingViewController> meetingViewController;
  // The name tip's window and its content.
  QWidget* tipWindowController = nullptr;
  QWidget* nameTipView = nullptr;
  QLabel* nameTipLabel = nullptr;
  QPointer<QWidget> waterMarkExtendView;
  // Tabs: the joined tab is on (else the not-joined tab).
  bool meetingMemberTabOn = true;
  int tableViewBottomConstraint = 72;
  int segmentBarViewHeightConstraint = 22;
  int titleViewLeadingConstraint = 0;
  int meetingMemberUnderLineWidthConstraint = 126;
  int notMeetingMemberUnderLineWidthConstraint = 126;
  int moreViewHeightConstraint = 133;
  int moreViewBottomConstraint = 0;
  int dcsOperationBackgroundViewHeightConstraint = 0;
  int mangerMemberAlertViewHeightContraint = 0;
  bool hasTrackingArea = false;

  // ---- outlets
  QWidget* meetingMemberView = nullptr;
  QWidget* meetingMemberTitleView = nullptr;
  QLabel* meetingMemberTitleLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QWidget* meetingMemberScrollView = nullptr;
  MeetingMemberTableView* meetingMemberTableview = nullptr;
  QLineEdit* meetingMemberTextField = nullptr;
  QPushButton* clearTextButton = nullptr;
  QLabel* noResultLabel = nullptr;
  QWidget* searchBottomView = nullptr;
  QWidget* segmentBarView = nullptr;
  QPushButton* meetingMemberButton = nullptr;
  QWidget* meetingMemberUnderLine = nullptr;
  QPushButton* notMeetingMemberButton = nullptr;
  QWidget* notMeetingMemberUnderLine = nullptr;
  QWidget* noNotMeetingMemberView = nullptr;
  QWidget* otherAudienceView = nullptr;
  QLabel* otherAudienceLabel = nullptr;
  QWidget* firstOtherAudienceLine = nullptr;
  QWidget* secondOtherAudienceLine = nullptr;
  QPushButton* setAllMuteButton = nullptr;
  QPushButton* waterMarkButton = nullptr;
  QPushButton* inviteButton = nullptr;
  QPushButton* applyManagerButton = nullptr;
  QPushButton* callAllMemberButton = nullptr;
  QWidget* moreView = nullptr;
  QLabel* moreViewBackgroundImageView = nullptr;
  QWidget* setManagerBackgroundView = nullptr;
  QPushButton* setManagerButton = nullptr;
  QWidget* deleteTerminalBackgroundView = nullptr;
  QPushButton* deleteTerminalButton = nullptr;
  QWidget* selectViewBackgroundView = nullptr;
  QPushButton* selectViewButton = nullptr;
  QWidget* dcsOperationBackgroundView = nullptr;
  QPushButton* dcsOperationButton = nullptr;
  QWidget* mangerMemberAlertView = nullptr;
  QLabel* confirmDeleteMemberLabel = nullptr;
  QPushButton* confirmButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QWidget* stopRecordAlertView = nullptr;
  QPushButton* stopRecordButton = nullptr;
  QPushButton* dontStopRecordButton = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildView();
  void layoutPanel();
  void applyTabLook(bool joinedOn);
  void refreshMemberSegmentBarViewWithIsManager(bool manager);
  void clearSearchMemberArray();
  void reloadTable();
  void setMemberTitle(int32_t count);
  void setSegmentBarShown(bool shown);
  // The model, the meeting record (both may be missing) and the local user.
  std::shared_ptr<orb::MeetingModel> model() const;
  std::shared_ptr<orb::MeetingDetailData> detail() const;
  bool isLocalUser(const orb::MeetingMemberData& member) const;
  bool localUserHasNoMicrophone() const;
  bool isManagerNow() const;
  bool isViewerLayout() const;
  void showAlert(const QString& text) const;
  // The highlighted member: the member of row selectRow of the list shown
  // (null when the row lies beyond it).
  std::shared_ptr<orb::MeetingMemberData> highlightedMember() const;
  // The count of the list shown now.
  int64_t shownListCount() const;
  void hideMoreView();
  // The keyboard on the list: Up and Down move its row (the chair's row
  // shows its controls, next in the Tab order, as under the pointer),
  // Return selects the row to view; Escape closes the chair's menu.
  bool listKey(QObject* watched, QKeyEvent* key);
  void setKeyboardRow(int64_t row);
  void clearKeyboardRow();
  void closeWaterMarkExtendWindow();
  void closeTip();
  void showTipForRow(int64_t row, const QPoint& panelPoint);
  void notMeetingMemberStatusStep();
  void setMenuItemBackground(QWidget* background, bool hover);

  // Keeps the list and its search keys (made once per list).
  void takeMemberArray(const MemberArray& members);

  struct SearchKeys;
  std::unique_ptr<SearchKeys> searchKeys_;
  std::shared_ptr<orb::MeetingDetailData> meetingData_;
  bool isShowCloseButton_ = false;
  bool callAllPending_ = false;
  int64_t keyboardRow_ = kNoRow;
};

}  // namespace orbui
