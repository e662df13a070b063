#pragma once
// The invitation panel of a running meeting (652 x 526, in the meeting
// window's extend panel): for the chair a contacts tab with the contact
// picker embedded in its invite-into-the-meeting mode, and for everyone the
// meeting's information (name, number, time, join link) with a copy of the
// link and a copy of all four as plain text. The join link is shown, never
// opened; no copy carries the meeting's password.

#include <QPointer>
#include <QString>
#include <memory>

#include "contacts/selectcontactviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/panelclosebutton.h"

class QEvent;
class QLabel;
class QPushButton;
class QResizeEvent;
class QShowEvent;

namespace orb {
class MeetingDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;

class InviteMemberViewControler : public MeetingPanel, public SelectContactViewControllerDelegate {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(InviteMemberViewControler)

 public:
  static constexpr int kMessageShowMs = 2000;

  InviteMemberViewControler();
  ~InviteMemberViewControler() override;

  // ---- what the meeting window calls
  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* delegate() const { return delegate_.data(); }
  // The first call after a reset only stores both (the screen is filled
  // when the view comes on screen); a later one fills the screen from its
  // arguments at once.
  void initInviteMemberViewWithMeetingDetailData(const std::shared_ptr<orb::MeetingDetailData>& meetingData,
                                                 const QString& loginUserName);
  // A prolonged meeting: the end ("MM-dd HH:mm") in the time label.
  void refreshMeetingTimeLabelWithEndTimeString(const QString& endTime);
  // Forgets the stored record and name, and lets the picker go.
  void clearInviteMemberViewData();

  // ---- SelectContactViewControllerDelegate
  bool closeSelectContactView() override;

  // ---- actions
  void organizationButtonClick();
  void meetingInfoButtonClick();
  void closeButtonClicked();
  void copyConfLinkButtonClicked();
  void copyMeetingInfoButtonClicked();
  // The pointer at a point of the title bar (its coordinates).
  void mouseMoved(const QPoint& titleViewPoint);

  // ---- inside the panel
  void setInviteMemberViewWindow();
  void showOrganizationView();
  void showMeetingInfoView();
  void showMessageWithString(const QString& text);

  // ---- state
  std::shared_ptr<orb::MeetingDetailData> meetingDetailData;
  QString loginUserName;
  QPointer<SelectContactViewController> selectContactViewController;
  // Whether a record or name is stored (a name may be empty).
  bool hasStoredData() const { return meetingDetailData != nullptr || hasLoginUserName_; }
  QString closeButtonImageName() const;

  // ---- outlets
  QWidget* inviteMemberTitleView = nullptr;
  QLabel* titleLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QPushButton* organizationButton = nullptr;
  QPushButton* meetingInfoButton = nullptr;
  int meetingInfoButtonLeftConstraint = 126;
  QWidget* organizationUnderLine = nullptr;
  QWidget* meetingInfoUnderLine = nullptr;
  QWidget* organizationView = nullptr;
  QWidget* meetingInfoView = nullptr;
  QLabel* meetingInfoLoginUserNameLabel = nullptr;
  QLabel* meetingNameLabel = nullptr;
  QLabel* meetingE164Label = nullptr;
  QLabel* meetingTimeLabel = nullptr;
  QLabel* meetingShareConfLinkLabel = nullptr;
  QWidget* messageView = nullptr;
  int messageViewWidthConstraint = 0;
  QLabel* messageLabel = nullptr;
  QPushButton* getMeetingLinkButton = nullptr;
  QPushButton* getMeetingInfoButton = nullptr;

  // ---- the texts (also the tests')
  // "xxx xxxx" shown for a number as "123 4567"; a number shorter than 4
  // characters as it is.
  static QString displayedMeetingNumber(const QString& e164);
  // "MM-dd HH:mm - MM-dd HH:mm", or "MM-dd HH:mm - 手动结束".
  static QString meetingTimeText(const orb::MeetingDetailData& meeting);
  // The four lines of the meeting information copy.
  QString meetingInfoText() const;

 protected:
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillScreen(const orb::MeetingDetailData& meeting, const QString& userName);
  void layoutPanel();
  void setCloseImage(const QString& name);
  void tintTabs(bool organization);
  // The local user chairs the meeting on screen.
  bool shownAsChair() const;

  QPointer<MeetingViewController> delegate_;
  bool hasLoginUserName_ = false;
  bool shownAsChair_ = false;
  int messageGeneration_ = 0;
  QList<QLabel*> captions_;
};

}  // namespace orbui
