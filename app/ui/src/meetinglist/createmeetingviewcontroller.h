#pragma once
// CreateMeetingViewController: the start-meeting form laid over the main
// window; the contact picker's delegate in mode 1.

#include <QString>

#include <cstdint>
#include <memory>

#include "contacts/selectcontactviewcontroller.h"
#include "master/masterstandinpage.h"

namespace orb {
class CreateMeetingModel;
class CreateMeetingPort;
}  // namespace orb

class QPushButton;
class QWidget;

namespace orbui {

class CreateMeetingViewController : public MasterStandInPage, public SelectContactViewControllerDelegate {
  Q_OBJECT

 public:
  explicit CreateMeetingViewController(QWidget* parent = nullptr);
  ~CreateMeetingViewController() override;
  void initCreateMeetingView();
  void hideExtendView();

  // The meeting being created, as the picker reaches it: the form's own
  // model unless another port was set (null sets the own model back).
  std::shared_ptr<orb::CreateMeetingPort> createMeetingModel() const { return createMeetingModel_; }
  void setCreateMeetingModel(std::shared_ptr<orb::CreateMeetingPort> model);
  // The model the form made with itself (kept for the form's life).
  std::shared_ptr<orb::CreateMeetingModel> ownCreateMeetingModel() const { return ownCreateMeetingModel_; }
  // The name the group-meeting picker hands over for the meeting to create
  // (the form's model takes it too).
  void setMeetingName(const QString& name);
  QString meetingName() const { return meetingName_; }

  // The add-participant button: opens the picker in mode 1.
  QPushButton* addMeetingMemberButton = nullptr;
  bool isAddingMember = false;
  void addMeetingMemberButtonClicked();
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override;

 private:
  std::shared_ptr<orb::CreateMeetingModel> ownCreateMeetingModel_;
  std::shared_ptr<orb::CreateMeetingPort> createMeetingModel_;
  QString meetingName_;
};

}  // namespace orbui
