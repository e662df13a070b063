#pragma once
// The result rows of the organization and other-contact objects: the
// packages' shared rows and helpers (common/mtresult_rows.h: MtResultPost,
// the row kinds, mtrslt::) with this package's log module for its
// hand-written handlers (mtcmorganization_rsp.cpp, mtcmothercontact_rsp.cpp).

#include "mtresult_rows.h"

namespace mtrslt {

// Internal linkage: each package's own value, also in a program linking both.
constexpr char kModule[] = "MDL_MTAPI_CM";

}  // namespace mtrslt
