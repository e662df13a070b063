// The request rows of recordings, conference terminals, the virtual-meeting-
// room API and the operations API.

#include "rest_requests.h"

std::span<const TRestRequestRow> RestVconfRequestRows() { return {}; }
