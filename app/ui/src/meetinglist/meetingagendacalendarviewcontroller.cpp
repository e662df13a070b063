#include "meetinglist/meetingagendacalendarviewcontroller.h"

namespace orbui {

MeetingAgendaCalendarViewController::MeetingAgendaCalendarViewController(QWidget* parent)
    : MasterStandInPage("MeetingAgendaCalendarViewController", parent) {}

void MeetingAgendaCalendarViewController::setCalendarViewWithTimeString(const QString& timeString, const QString&) {
  timeString_ = timeString;
  logCall("setCalendarViewWithTimeString");
}

QString MeetingAgendaCalendarViewController::getFinalTimeString() const { return timeString_; }

}  // namespace orbui
