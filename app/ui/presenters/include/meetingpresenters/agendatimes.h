#pragma once
// The rules of a booked meeting's start that its list row and its details
// page share: which "now" they compare with, and when someone other than the
// organizer may start it (from 30 minutes before its start). Times are whole
// seconds since 1970.

#include <cstdint>
#include <optional>

namespace meetingpresenters {

// How early before its start anyone but the organizer may start a booked
// meeting.
inline constexpr int64_t kAgendaEarlyStartSeconds = 1800;

// "Now" for the booked meetings: the platform's time; the machine's clock
// while the platform has given none (0).
int64_t agendaNow(int64_t serverTime, int64_t machineTime);

// Whether the user may start (or join) the booked meeting now. The organizer
// may at any time; anyone else from kAgendaEarlyStartSeconds before the start.
// A start that could not be read (nullopt) allows nobody but the organizer.
bool agendaStartAllowed(bool isOrganizer, std::optional<int64_t> start, int64_t now);

// When a disabled start button must be looked at again: the moment the early
// start opens (start - kAgendaEarlyStartSeconds) when that lies after now;
// nullopt when nothing changes by itself (allowed already, unreadable start).
std::optional<int64_t> agendaStartRecheckAt(bool isOrganizer, std::optional<int64_t> start, int64_t now);

}  // namespace meetingpresenters
