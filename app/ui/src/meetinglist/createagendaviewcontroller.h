#pragma once
// CreateAgendaViewController: the scheduling form laid over the main
// window, for a new booking or an edit; the contact picker's delegate in
// mode 7.

#include <cstdint>
#include <memory>

#include "contacts/selectcontactviewcontroller.h"
#include "master/masterstandinpage.h"

namespace orb {
class AgendaDetailModel;
class CreateAgendaModel;
class MeetingAgendaModel;
class CreateAgendaPort;
}  // namespace orb

class QPushButton;
class QWidget;

namespace orbui {

class CreateAgendaViewController : public MasterStandInPage, public SelectContactViewControllerDelegate {
  Q_OBJECT

 public:
  explicit CreateAgendaViewController(QWidget* parent = nullptr);
  ~CreateAgendaViewController() override;
  // type 1 a new booking (a new model for the opening, the user as its
  // first participant, 4 hours 0 minutes), 2 editing.
  void initWithType(int type);
  // A new booking (type 1) from the home page, with the list's model.
  void initWithType(int type, const std::shared_ptr<orb::MeetingAgendaModel>& meetingAgendaModel);
  // An edit (type 2) of the booked meeting the details page shows.
  void initWithType(int type, const std::shared_ptr<orb::AgendaDetailModel>& agendaDetailModel);

  // The meeting being scheduled, as the picker reaches it: the form's own
  // model unless another port was set (null sets the own model back).
  std::shared_ptr<orb::CreateAgendaPort> createAgendaModel() const { return createAgendaModel_; }
  void setCreateAgendaModel(std::shared_ptr<orb::CreateAgendaPort> model);
  // The model of the current opening (one is made with the form).
  std::shared_ptr<orb::CreateAgendaModel> ownCreateAgendaModel() const { return ownCreateAgendaModel_; }

  // The participants button: opens the picker in mode 7.
  QPushButton* addMeetingMemberButton = nullptr;
  void addMeetingMemberButtonClicked();
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override;

 private:
  std::shared_ptr<orb::CreateAgendaModel> ownCreateAgendaModel_;
  std::shared_ptr<orb::CreateAgendaPort> createAgendaModel_;
};

}  // namespace orbui
