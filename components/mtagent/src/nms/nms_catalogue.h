#pragma once
// The NMS message catalogue: the two lookups between event numbers and the
// "eventid" names of the JSON messages, and the codec of a message that
// carries nothing but its "eventid". The rows are NMS_EVENTS
// (nms/nms_events.h).

#include <cstdint>
#include <string>
#include <string_view>

// The outbound name of event (the sent-name column): assigned when the
// number lies in 29001..29061 and has one; otherwise name is left as it
// was. Returns true.
bool GetNmsEventName(uint32_t event, std::string& name);

// The number of an accepted name (exact, case-sensitive, whole name): for an
// unknown name event is left as it was. Returns true.
bool GetNmsEventId(std::string_view name, uint32_t& event);

// The styled text of an object holding only "eventid" (empty when event has
// no outbound name). Returns true.
bool BuildEventOnlyJson(uint32_t event, std::string& out);

// Reads a received text's "eventid" (a string member of the top-level
// object) and maps it with GetNmsEventId: an unknown name leaves event as
// it was (callers set it to 0 first). False, event untouched, when the text
// is not JSON, not an object, or its "eventid" is missing or not a string.
[[nodiscard]] bool ParseEventIdJson(std::string_view text, uint32_t& event);
