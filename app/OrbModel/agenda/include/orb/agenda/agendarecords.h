#pragma once
// The scheduled-meeting records (to be filled).

namespace orb {}  // namespace orb
