// The scheduled-meeting records: the day of a meeting, day headers, the log
// line and the field-by-field copies.
#include "orb/agenda/agendarecords.h"

#include <sstream>

namespace orb {

std::string MeetingAgendaData::startDay() const {
  std::string start = startTimeText();
  return start.size() > 10 ? start.substr(0, 10) : start;
}

MeetingAgendaDataPtr MeetingAgendaData::makeGroupHeader(const std::string& startTime) {
  auto header = std::make_shared<MeetingAgendaData>();
  header->setStartTime(startTime);
  header->setIsMeetingTimeGroupHeader(true);
  return header;
}

SelectedMeetingAgendaData::SelectedMeetingAgendaData() { agendaArray_ = std::make_shared<MeetingAgendaArray>(); }

std::string DescribeAgenda(const MeetingAgendaData& agenda) {
  std::ostringstream out;
  AgendaTextListPtr rooms = agenda.roomIds();
  out << "agenda{agendaId=" << agenda.agendaId() << " confID=" << agenda.confIDText()
      << " meetingID=" << agenda.meetingIDText() << " subject=" << agenda.subjectText()
      << " start=" << agenda.startTimeText() << " end=" << agenda.endTimeText()
      << " organizer=" << agenda.organizerNiidText() << " status=" << agenda.status()
      << " video=" << agenda.isVideoMeeting() << " rooms=" << (rooms ? rooms->size() : 0)
      << " response=" << agenda.participatResponseType() << " regularId=" << agenda.regularId()
      << " hasPassword=" << agenda.hasPassword() << " manualEnd=" << agenda.isManualend()
      << " conflict=" << agenda.isMeetingTimeConflict() << " header=" << agenda.isMeetingTimeGroupHeader() << "}";
  return out.str();
}

void CopyAgendaFields(const MeetingAgendaData& from, MeetingAgendaData& to) {
#define ORB_AGENDA_COPY_S(T, name, Name) to.set##Name(from.name());
#define ORB_AGENDA_COPY_T(name, Name) to.set##Name(from.name());
  ORB_MEETING_AGENDA_FIELDS(ORB_AGENDA_COPY_S, ORB_AGENDA_COPY_T, ORB_AGENDA_COPY_S)
}

void CopyAgendaDetailFields(const MeetingAgendaDetailData& from, MeetingAgendaDetailData& to) {
  CopyAgendaFields(from, to);
  ORB_MEETING_AGENDA_DETAIL_FIELDS(ORB_AGENDA_COPY_S, ORB_AGENDA_COPY_T, ORB_AGENDA_COPY_S)
#undef ORB_AGENDA_COPY_S
#undef ORB_AGENDA_COPY_T
}

}  // namespace orb
