#pragma once
// The meeting window's log lines: the console log and, as the same text, the
// application log.

#include <QString>

namespace orbui {

void meetingLog(const QString& text);
// The log line of a step whose screen comes later: "MeetingViewController
// <method>[ <arguments>]".
void meetingFirstForm(const char* method, const QString& arguments = QString());

}  // namespace orbui
