#pragma once
// ContactInfoViewController: the contacts tab's details pane: a user, a
// department, a group or a chat room, or the my-groups summary; the call,
// the room meeting and the message buttons.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/orbviewcontroller.h"

class QEvent;
class QLabel;
class QPoint;
class QPushButton;

namespace mtrtcmphost {
struct RtcConfigData;
}  // namespace mtrtcmphost

namespace orb {
class ContactInfoModel;
struct ChatroomData;
struct OrganizationData;
struct OrganizationUserData;
}  // namespace orb

namespace orbui {

class ContactInfoViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit ContactInfoViewController(QWidget* parent = nullptr);
  ~ContactInfoViewController() override;

  // A tree or search row (a user, department, group or domain).
  void initContactInfoViewWithOrganizationData(std::shared_ptr<const orb::OrganizationData> data);
  // A chat room (isMyGroupClick false) or the my-groups summary (true).
  void initContactInfoViewWithChatroomData(std::shared_ptr<const orb::ChatroomData> room, bool isMyGroupClick);
  // Portrait, presence and call button of the shown user.
  void updateOrganizationUserState(std::shared_ptr<const orb::OrganizationUserData> user);
  // The room of that id changed (name, member count).
  void updateViewWhenChatroomInfoChange(const std::string& roomId);
  void displayContactInfoIdleView();
  void clearContactInfoWhenLogout();
  // A one-to-one call (the user carries at least name and e164).
  void makeP2pCallWithOrgnizationUserData(const orb::OrganizationUserData& user);
  // A meeting with the room's members.
  void makeMultiMeetingWithChatroomData(const orb::ChatroomData& room);

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- the details [owner: ui-info]
  // The model that places the calls (made in the constructor).
  std::shared_ptr<orb::ContactInfoModel> contactInfoModel() const { return contactInfoModel_; }
  // The user and the room shown last; what the buttons act on (1 the user,
  // 2 the room, 0 nothing shown yet).
  std::shared_ptr<const orb::OrganizationUserData> selectUserData;
  std::shared_ptr<const orb::ChatroomData> chatroomData;
  int chatType = 0;

  // Actions of the call buttons (both) and the message buttons (both).
  void callButtonClicked();
  void messageButtonClicked();
  // The pointer moved to pos (this view's coordinates): the hover images.
  void mouseMoved(const QPoint& pos);

  // The name label's height for a name measuring width points at 20.
  static int nameLabelHeightForWidth(double width);
  // The width of text in the name label's measuring font (20, regular).
  static double nameTextWidth(const QString& text);
  // Where a call's media settings go (tests; unset: the RTC helper).
  // The one sink of every outgoing call (setOutgoingCallRtcSink).
  static void setRtcConfigSink(std::function<void(const mtrtcmphost::RtcConfigData&)> sink);

  // ---- outlets
  // user domain, public group, my-groups summary
  QWidget* userDomainView = nullptr;
  QLabel* userDomainNameLabel = nullptr;
  QLabel* userDomainUserCountLabel = nullptr;
  // department
  QWidget* departmentInfoView = nullptr;
  QLabel* departmentInfoTopLabel = nullptr;
  QLabel* departmentInfoBottomLabel = nullptr;
  QLabel* departmentUserCountLabel = nullptr;
  // user
  QWidget* contactInfoView = nullptr;
  QLabel* contactImageView = nullptr;
  QLabel* nameLabel = nullptr;
  int nameLabelHeightConstraint = 24;
  QLabel* stateLabel = nullptr;
  QWidget* telephoneView = nullptr;
  int telephoneViewHeightConstraint = 16;
  int telephoneViewTopConstraint = 20;
  QLabel* telephoneLabel = nullptr;
  QLabel* telephoneNumberLabel = nullptr;
  QWidget* mobilephoneView = nullptr;
  int mobilephoneViewHeightConstraint = 32;
  QLabel* mobilephoneLabel = nullptr;
  QLabel* mobilephoneNumberLabel = nullptr;
  QWidget* emailView = nullptr;
  int emailViewHeightConstraint = 32;
  QLabel* emailLabel = nullptr;
  QLabel* emailAddressLabel = nullptr;
  QWidget* departmentView = nullptr;
  int departmentViewHeightConstraint = 32;
  QLabel* departmentLabel = nullptr;
  QLabel* departmentNameLabel = nullptr;
  QPushButton* callButton = nullptr;
  QPushButton* messageButton = nullptr;
  // chat room
  QWidget* chatroomInfoView = nullptr;
  QLabel* chatroomNameLabel = nullptr;
  QLabel* chatroomUserCountLabel = nullptr;
  QPushButton* chatroomCallButton = nullptr;
  QPushButton* chatroomChatButton = nullptr;

  // The name of the image a button or the portrait shows ("" none, or a
  // picture of the user's own).
  static QString imageNameOf(const QWidget* widget);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows one of the four views (nullptr: none).
  void showOnlyDetailView(QWidget* view);
  // The rows' heights from the constraints.
  void applyUserRowHeights();
  void setCallButtonImageForMeeting(QPushButton* button);
  // The department's name from the store (asynchronously, for the shown user).
  void lookUpDepartmentName(const orb::OrganizationUserData& user);
  // The checks and the calling window before a call (false: stop).
  bool prepareCall(const QString& meetingName);
  // The media settings of a call (camera, microphone as stored).
  void startCallMedia(bool camera, bool microphone);

  std::shared_ptr<orb::ContactInfoModel> contactInfoModel_;
  uint64_t departmentLookUp_ = 0;  // the look-up whose answer counts
  // ---- end the details
};

}  // namespace orbui
