#pragma once
// A picture of the X server's screen without some of its windows (the
// screenshot's excluded window). For the moment of the picture each window
// leaves the screen by an empty bounding shape on its top-level window (its
// frame under a window manager): nothing is unmapped or moved and no window
// manager is asked, so the window comes back as it was. What it covered is
// drawn again by its owners (the server for the desktop, the other clients
// for theirs, this process through `pump`); the picture is taken once that
// area has been drawn and has been quiet for a moment, or at the bound.
//
//   QImage picture;
//   x11leaveout::whileLeftOut({excluded}, pumpEvents, [&] { picture = grab(); });

#include <cstdint>
#include <functional>
#include <vector>

namespace orbui::x11leaveout {

// The longest wait for the covered area, and the quiet it needs.
constexpr int kBoundMs = 500;
constexpr int kQuietMs = 40;

// Runs `take` with the windows (X window numbers; any of their descendants
// names its top-level window) off the screen, then puts them back. Without
// a display or its SHAPE extension, or with no window to take off, `take`
// runs at once as the screen is.
void whileLeftOut(const std::vector<uint32_t>& windows, const std::function<void()>& pump,
                  const std::function<void()>& take);

}  // namespace orbui::x11leaveout
