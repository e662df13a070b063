#pragma once
// MeetingAgendaCalendarViewController: the scheduling form's drop-down that
// picks the start of a booked meeting: a month calendar of the days that may
// be booked (today up to the platform's deadline) and the hour and
// quarter-hour lists.

#include <QString>

#include "master/masterstandinpage.h"

namespace orbui {

class MeetingAgendaCalendarViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit MeetingAgendaCalendarViewController(QWidget* parent = nullptr);
  // The form's current start ("yyyy-MM-dd HH:mm:ss") and the booking
  // deadline ("yyyy-MM-dd"): the month of the start shown, its day and time
  // chosen.
  void setCalendarViewWithTimeString(const QString& timeString, const QString& deadline);
  // The chosen start, "yyyy-MM-dd HH:mm:00".
  QString getFinalTimeString() const;

 private:
  QString timeString_;
};

}  // namespace orbui
