#pragma once
// ChatroomMemberInfoViewController: the member card, 250 wide, in the shared
// floating window (HistorySuspendWindowController): portrait, name, e-mail,
// phone, department, a call and a send-message button. Whoever opens it
// fills it (initChatroomMemberInfoViewWithContactData) and places the
// window; the card sizes the window's height to its content (174 to 336)
// keeping the lower-left corner. A click anywhere outside the card (an
// event filter on qApp, and the application losing the focus), or either
// button, closes it.
//
// The card owns a ChatroomMemberInfoModel that fetches the person's full
// details; its block holds the card through a QPointer and hops to the main
// queue.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "base/orbviewcontroller.h"

class QLabel;
class QPushButton;

namespace orb {
class ChatroomMemberInfoModel;
struct ContactData;
}  // namespace orb

namespace orbui {

class ChatroomMemberInfoViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 250;
  static constexpr int kBaseHeight = 174;
  static constexpr int kLineHeight = 31;
  static constexpr int kButtonAreaHeight = 100;

  explicit ChatroomMemberInfoViewController(QWidget* parent = nullptr);
  ~ChatroomMemberInfoViewController() override;

  std::shared_ptr<orb::ChatroomMemberInfoModel> chatroomMemberInfoModel() const;
  void initChatroomMemberInfoViewWithContactData(std::shared_ptr<const orb::ContactData> contact);
  void updateChatroomMemberInfoView();
  void closeChatroomMemberInfoView();
  void callButtonClicked();
  void sendMessageButtonClicked();
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // Shown: the card is the content of a window.
  bool isShown() const;
  // The height the content asks for (174 + 31 per line + 100 for others).
  int cardHeight() const { return cardHeight_; }
  // The card came on screen: filled again, the outside-click monitor on.
  void viewDidAppear();
  bool isMouseDownMonitorInstalled() const { return mouseDownMonitor_; }

  // ---- outlets
  QLabel* portraitImageView = nullptr;
  QLabel* memberNameLabel = nullptr;
  QLabel* memberEmailTitle = nullptr;
  QLabel* memberEmailLabel = nullptr;
  QLabel* memberPhoneTitle = nullptr;
  QLabel* memberPhoneLabel = nullptr;
  int memberPhoneTopConstraint = 31;
  QLabel* memberDepartmentLabel = nullptr;
  int memberDepartmentTopConstraint = 31;
  QPushButton* meetingCallButton = nullptr;
  QPushButton* sendMessageButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutCard();
  void installMouseDownMonitor();
  void removeMouseDownMonitor();

  std::shared_ptr<orb::ChatroomMemberInfoModel> chatroomMemberInfoModel_;
  // The person the opener gave (null while closed); the model's copy, once
  // it holds the same JID, brings the fetched details.
  std::shared_ptr<const orb::ContactData> shownContact_;
  int cardHeight_ = kBaseHeight;
  bool mouseDownMonitor_ = false;
  QMetaObject::Connection appStateConnection_;
};

}  // namespace orbui
