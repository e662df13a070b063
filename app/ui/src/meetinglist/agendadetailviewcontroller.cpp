#include "meetinglist/agendadetailviewcontroller.h"

#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"

namespace orbui {

AgendaDetailViewController::AgendaDetailViewController(QWidget* parent)
    : MasterStandInPage("AgendaDetailViewController", parent), agendaDetailModel_(orb::AgendaDetailModel::create()) {}

void AgendaDetailViewController::initWithAgendaMeetingIdByNewInterface(const orb::MeetingAgendaData&) {
  logCall("initWithAgendaMeetingIdByNewInterface");
}

}  // namespace orbui
