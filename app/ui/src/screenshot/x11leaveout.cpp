// Windows off the X screen for a picture: SHAPE for the leaving, DAMAGE on
// the root window for knowing when what they covered is drawn again. Built
// on its own (not in a unity batch): Xlib's macros (None, Bool, Status ...)
// must meet no Qt header after them.
#include "screenshot/x11leaveout.h"

#include <QRect>
#include <QRegion>

#include <poll.h>

#include <algorithm>
#include <chrono>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>

namespace orbui::x11leaveout {

namespace x11leaveout_local {

using Clock = std::chrono::steady_clock;

// A window gone meanwhile (or any other refused request) is no failure of
// the picture: this connection's errors are dropped.
int dropError(Display*, XErrorEvent*) { return 0; }

// The child of the root the window belongs to (the window itself when it
// is one); 0 when it is not on this display.
Window topLevelOf(Display* display, Window window, Window root) {
  for (int depth = 0; depth < 64 && window != 0 && window != root; ++depth) {
    Window rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &rootOut, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

// A top-level window taken off the screen, with the shape it had.
struct LeftOut {
  Window window = 0;
  bool shaped = false;
  int ordering = Unsorted;
  std::vector<XRectangle> rectangles;
  QRect bounds;  // on the root window
};

}  // namespace x11leaveout_local

void whileLeftOut(const std::vector<uint32_t>& windows, const std::function<void()>& pump,
                  const std::function<void()>& take) {
  using namespace x11leaveout_local;
  if (windows.empty()) {
    take();
    return;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    take();
    return;
  }
  int shapeEvent = 0, shapeError = 0;
  if (!XShapeQueryExtension(display, &shapeEvent, &shapeError)) {
    XCloseDisplay(display);
    take();
    return;
  }
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&dropError);
  const Window root = DefaultRootWindow(display);
  const QRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                     DisplayHeight(display, DefaultScreen(display)));

  std::vector<LeftOut> leftOut;
  for (uint32_t number : windows) {
    const Window top = topLevelOf(display, static_cast<Window>(number), root);
    if (top == 0) continue;
    if (std::any_of(leftOut.begin(), leftOut.end(), [top](const LeftOut& l) { return l.window == top; })) continue;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, top, &attributes) == 0 || attributes.map_state != IsViewable) continue;
    LeftOut entry;
    entry.window = top;
    entry.bounds = QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                         attributes.height + 2 * attributes.border_width);
    Bool boundingShaped = False, clipShaped = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    if (XShapeQueryExtents(display, top, &boundingShaped, &bx, &by, &bw, &bh, &clipShaped, &cx, &cy, &cw, &ch) != 0 &&
        boundingShaped) {
      int count = 0;
      if (XRectangle* rectangles = XShapeGetRectangles(display, top, ShapeBounding, &count, &entry.ordering)) {
        entry.rectangles.assign(rectangles, rectangles + count);
        XFree(rectangles);
      }
      entry.shaped = true;
    }
    leftOut.push_back(std::move(entry));
  }

  // Whatever is drawn on the screen from now on, rectangle by rectangle.
  int damageEvent = 0, damageError = 0;
  int damageMajor = 0, damageMinor = 0;
  const bool withDamage = XDamageQueryExtension(display, &damageEvent, &damageError) != 0 &&
                          XDamageQueryVersion(display, &damageMajor, &damageMinor) != 0;
  const Damage damage = withDamage ? XDamageCreate(display, root, XDamageReportRawRectangles) : 0;
  QRegion covered;
  for (const LeftOut& entry : leftOut) {
    XShapeCombineRectangles(display, entry.window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    covered += entry.bounds.intersected(screen);
  }
  XSync(display, False);

  if (!leftOut.empty() && withDamage) {
    // Drawn again once every part of the area was drawn, and nothing more
    // came for a moment (a window's background first, its content after).
    QRegion drawn;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    Clock::time_point lastDrawn = Clock::now();
    for (;;) {
      if (pump) pump();
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEvent + XDamageNotify) continue;
        const auto* note = reinterpret_cast<const XDamageNotifyEvent*>(&event);
        const QRect area(note->area.x, note->area.y, note->area.width, note->area.height);
        if (!covered.intersects(area)) continue;
        drawn += area;
        lastDrawn = Clock::now();
      }
      const Clock::time_point now = Clock::now();
      if (covered.subtracted(drawn).isEmpty() && now - lastDrawn >= std::chrono::milliseconds(kQuietMs)) break;
      if (now >= deadline) break;
      // Woken by the server's next report, else soon for this process's own
      // windows (they draw through `pump`).
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      (void)poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, 1, 5)));
    }
  }

  take();

  for (const LeftOut& entry : leftOut) {
    if (entry.shaped) {
      XShapeCombineRectangles(display, entry.window, ShapeBounding, 0, 0,
                              const_cast<XRectangle*>(entry.rectangles.data()),
                              static_cast<int>(entry.rectangles.size()), ShapeSet, entry.ordering);
    } else {
      XShapeCombineMask(display, entry.window, ShapeBounding, 0, 0, None, ShapeSet);
    }
  }
  if (withDamage) XDamageDestroy(display, damage);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
}

}  // namespace orbui::x11leaveout
