#pragma once
// The result rows of the meeting-control object: the packages' shared rows
// and helpers (common/mtresult_rows.h: MtResultPost, the row kinds, mtrslt::)
// with this package's log module for its hand-written handlers
// (mtmeetingctrl_rslt*.cpp).

#include "mtresult_rows.h"

namespace mtrslt {

// Internal linkage: each package's own value, also in a program linking both.
constexpr char kModule[] = "MDL_MTAPI_MG";

}  // namespace mtrslt
