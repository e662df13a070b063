#pragma once
// MeetingAgendaViewController: the scheduled meetings by day, in the home
// page's list pane.

#include <memory>

#include "master/masterstandinpage.h"

namespace orb {
class MeetingAgendaModel;
}  // namespace orb

namespace orbui {

class MeetingAgendaViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit MeetingAgendaViewController(QWidget* parent = nullptr);
  void queryMeetingAgendaList();
  // The list's model (made with the page; never null).
  std::shared_ptr<orb::MeetingAgendaModel> meetingAgendaModel() const { return meetingAgendaModel_; }

 private:
  std::shared_ptr<orb::MeetingAgendaModel> meetingAgendaModel_;
};

}  // namespace orbui
