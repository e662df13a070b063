#pragma once
// The meeting window's log lines: the console log and, as the same text, the
// application log.

#include <QString>

namespace orbui {

void meetingLog(const QString& text);

}  // namespace orbui
