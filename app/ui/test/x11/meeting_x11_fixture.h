#pragma once
// What the meeting window's X11 tests share: the private server (made by the
// program's main), its size, and bounded waits on a condition.
#include <functional>

namespace xvfbtest {
class XvfbDisplay;
}

namespace meetingx11 {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;

// The program's Xvfb (null while the tests are only listed).
extern xvfbtest::XvfbDisplay* gDisplay;

// Runs the event loop until cond holds, at most timeoutMs (never a sleep).
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10'000);

}  // namespace meetingx11
