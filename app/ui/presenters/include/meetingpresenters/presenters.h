#pragma once
// The meeting window's presenters: plain values in, plain values out. Times
// are milliseconds of the caller's clock (the window passes the models'
// clock, so a test's manual clock drives them); sizes and positions are
// device-independent pixels, origin top left, y downwards.

#include <cstdint>

namespace meetingpresenters {

// The version of the rules (grows with them; read by the window's log).
inline constexpr int kPresentersVersion = 1;

}  // namespace meetingpresenters
