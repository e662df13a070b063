#include "meetingpresenters/agendatimes.h"

namespace meetingpresenters {

int64_t agendaNow(int64_t serverTime, int64_t machineTime) { return serverTime != 0 ? serverTime : machineTime; }

bool agendaStartAllowed(bool isOrganizer, std::optional<int64_t> start, int64_t now) {
  if (isOrganizer) return true;
  if (!start) return false;
  return now >= *start - kAgendaEarlyStartSeconds;
}

std::optional<int64_t> agendaStartRecheckAt(bool isOrganizer, std::optional<int64_t> start, int64_t now) {
  if (isOrganizer || !start) return std::nullopt;
  const int64_t opens = *start - kAgendaEarlyStartSeconds;
  if (now >= opens) return std::nullopt;
  return opens;
}

}  // namespace meetingpresenters
