#include "meetinglist/meetingagendaviewcontroller.h"

#include "orb/agenda/meetingagendamodel.h"

namespace orbui {

MeetingAgendaViewController::MeetingAgendaViewController(QWidget* parent)
    : MasterStandInPage("MeetingAgendaViewController", parent), meetingAgendaModel_(orb::MeetingAgendaModel::create()) {}
void MeetingAgendaViewController::queryMeetingAgendaList() { logCall("queryMeetingAgendaList"); }

}  // namespace orbui
