#pragma once
// AgendaDetailViewController: one scheduled meeting in detail, in the home
// page's detail pane.

#include <memory>

#include "master/masterstandinpage.h"

namespace orb {
class AgendaDetailModel;
class MeetingAgendaData;
}  // namespace orb

namespace orbui {

class AgendaDetailViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit AgendaDetailViewController(QWidget* parent = nullptr);
  // The details model holds participants.
  bool hasParticipants() const { return false; }
  // The page's model (made with the page; never null): the list starts a
  // booked meeting early and cancels one through it.
  std::shared_ptr<orb::AgendaDetailModel> agendaDetailModel() const { return agendaDetailModel_; }
  // Loads the booked meeting's details and shows them when they arrive.
  void initWithAgendaMeetingIdByNewInterface(const orb::MeetingAgendaData& agenda);

 private:
  std::shared_ptr<orb::AgendaDetailModel> agendaDetailModel_;
};

}  // namespace orbui
