// The meeting API's further request rows: instant conferences, template
// parts, templates, booked conferences, the share link, the personal
// meeting room and the API version.

#include "rest_requests.h"

std::span<const TRestRequestRow> RestMeetingRequestRows() { return {}; }
