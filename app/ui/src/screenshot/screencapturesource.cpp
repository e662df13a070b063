// The screenshot tool's pictures and windows: the X server's window list
// through xcb and the primary screen's picture through Qt (without the
// windows left out of it, x11leaveout).
#include "screenshot/screencapturesource.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "screenshot/x11leaveout.h"

namespace orbui {

// Defined out of line because it is the interface's one virtual that is not pure; sources are
// destroyed through a base pointer, so it has to stay virtual.
ScreenCaptureSource::~ScreenCaptureSource() = default;

namespace screencapturesource_local {

QScreen* primaryCaptureScreen() { return QGuiApplication::primaryScreen(); }

// The primary screen alone: its picture, no window list.
class PrimaryScreenSource : public ScreenCaptureSource {
 public:
  QSize screenSize() override {
    // The primary screen is asked for again on each call, since screens can come and go while the
    // application runs. Without one the size is the invalid QSize().
    QScreen* screen = primaryCaptureScreen();
    return screen != nullptr ? screen->geometry().size() : QSize();
  }
  std::vector<uint32_t> onScreenWindowNumbers() override { return {}; }
  std::vector<ScreenWindowDescription> onScreenWindowDescriptions() override { return {}; }
  QImage screenImage(const std::vector<uint32_t>&, const QRect& rect) override {
    QScreen* screen = primaryCaptureScreen();
    if (screen == nullptr) return {};
    // Window 0 makes Qt grab the screen itself, with `rect` counted from that screen's top-left
    // corner. The window list is ignored at this level; X11ScreenSource is what acts on it.
    const QPixmap picture = screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height());
    return picture.toImage();
  }
  QImage windowImage(uint32_t, const QRect&) override { return {}; }
};

// The X server: the mapped top-level windows, front to back, from the
// window manager's stacking list (_NET_CLIENT_LIST_STACKING) or, without
// one, from the root window's children.
class X11ScreenSource : public PrimaryScreenSource {
 public:
  // Reads the window list afresh and stores it in windows_, which onScreenWindowDescriptions and
  // screenImage then use without asking the server again. This call therefore comes first; before
  // it the descriptions are empty and screenImage leaves nothing out.
  std::vector<uint32_t> onScreenWindowNumbers() override {
    list();
    std::vector<uint32_t> numbers;
    for (const auto& d : windows_) numbers.push_back(d.number);
    return numbers;
  }
  std::vector<ScreenWindowDescription> onScreenWindowDescriptions() override { return windows_; }
  // The screen as the listed windows make it up: a window of the last list
  // that is not among them is taken off the screen for the picture.
  QImage screenImage(const std::vector<uint32_t>& windows, const QRect& rect) override {
    std::vector<uint32_t> leftOut;
    // Compares against the stored list, not the current screen: with 5, 7 and 9 listed and 5 and 9
    // passed in, window 7 is left out. A window opened since the last list is unknown here and
    // stays in the picture.
    for (const ScreenWindowDescription& d : windows_) {
      if (std::find(windows.begin(), windows.end(), d.number) == windows.end()) leftOut.push_back(d.number);
    }
    QImage picture;
    // The first callback lets Qt handle pending events such as repaints, while user input stays
    // queued, so no click or key press is acted on in the middle of a capture. The second one
    // takes the picture and hands it out through the captured reference.
    x11leaveout::whileLeftOut(
        leftOut, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
        [&] { picture = PrimaryScreenSource::screenImage(windows, rect); });
    return picture;
  }

 private:
  // Opens its own short-lived connection, separate from Qt's, so every exit after a connection is
  // made has to disconnect it. windows_ is cleared first: on failure the list is empty rather than
  // stale.
  void list() {
    windows_.clear();
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb reports a failed connection through the object it returns, and that object still has to
    // be released with xcb_disconnect.
    if (c == nullptr || xcb_connection_has_error(c)) {
      if (c != nullptr) xcb_disconnect(c);
      return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // screenNumber is the screen named by the display string, filled in by xcb_connect; the
    // iterator has to be stepped to it, as xcb has no lookup by index.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem <= 0) {
      xcb_disconnect(c);
      return;
    }
    const xcb_window_t root = it.data->root;
    std::vector<xcb_window_t> stack = stackingOrder(c, root);  // bottom to top
    const xcb_atom_t typeAtom = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopAtom = internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t dockAtom = internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    // Both sources of the stack give the bottom window first, while callers expect front to back.
    std::reverse(stack.begin(), stack.end());
    QScreen* screen = primaryCaptureScreen();
    // X reports pixels and the descriptions are in points, so positions and sizes are divided by
    // this: at a ratio of 2, a window 800 pixels wide becomes 400 points.
    const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    // Bounds relative to the primary screen (the root may hold others).
    const QPoint origin = screen != nullptr ? screen->geometry().topLeft() : QPoint();
    for (xcb_window_t w : stack) {
      auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      // Viewable means that the window and all its ancestors are mapped, which drops minimised
      // clients still present in the stacking list. Input-only windows have no pixels to show. A
      // null reply, as for a window closed since the list was read, counts as not viewable.
      const bool viewable = attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE &&
                            attrs->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
      std::free(attrs);
      if (!viewable) continue;
      auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
      if (geometry == nullptr) continue;
      // A window manager usually reparents clients into a frame, so the geometry's x and y are
      // relative to that frame. Translating the window's own (0, 0) to the root gives the position
      // on the screen; the raw values serve only when that request fails.
      auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
      const int x = at != nullptr ? at->dst_x : geometry->x;
      const int y = at != nullptr ? at->dst_y : geometry->y;
      ScreenWindowDescription d;
      d.number = w;
      // Desktops and docks (panels) are not ordinary windows.
      d.layer = windowLayer(c, w, typeAtom, desktopAtom, dockAtom);
      d.bounds = QRect(static_cast<int>(x / ratio) - origin.x(), static_cast<int>(y / ratio) - origin.y(),
                       static_cast<int>(geometry->width / ratio), static_cast<int>(geometry->height / ratio));
      // xcb replies are allocated with malloc and belong to the caller, hence free and not delete.
      // Both are released before the size test, so its `continue` leaks nothing.
      std::free(at);
      std::free(geometry);
      // Windows of at most one point in either direction are left out of the list.
      if (d.bounds.width() <= 1 || d.bounds.height() <= 1) continue;
      windows_.push_back(d);
    }
    xcb_disconnect(c);
  }

  static xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    // The 1 is only_if_exists: the server does not create a missing atom but answers
    // XCB_ATOM_NONE, which windowLayer has to test for before comparing.
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }

  // 0 for an ordinary window; -1 a desktop, 1 a dock (by _NET_WM_WINDOW_TYPE).
  static int windowLayer(xcb_connection_t* c, xcb_window_t w, xcb_atom_t typeAtom, xcb_atom_t desktopAtom,
                         xcb_atom_t dockAtom) {
    // Without the type atom no window can carry the property, so every window counts as ordinary.
    if (typeAtom == XCB_ATOM_NONE) return 0;
    // The length is in 32-bit units, so at most 32 types are read.
    auto* prop = xcb_get_property_reply(c, xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32), nullptr);
    int layer = 0;
    if (prop != nullptr && prop->type == XCB_ATOM_ATOM && prop->format == 32) {
      const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(prop));
      // The value length is in bytes and each atom takes four: 8 bytes are two types.
      const int count = xcb_get_property_value_length(prop) / 4;
      // A window may list several types. The loop does not stop at a match, so with both a desktop
      // and a dock entry the later one decides.
      for (int i = 0; i < count; ++i) {
        if (desktopAtom != XCB_ATOM_NONE && types[i] == desktopAtom) layer = -1;
        if (dockAtom != XCB_ATOM_NONE && types[i] == dockAtom) layer = 1;
      }
    }
    std::free(prop);
    return layer;
  }

  // Returns window ids bottom to top. The root's children are used when the property is missing,
  // has an unexpected type or is empty; the result is empty only if that query yields nothing
  // either.
  static std::vector<xcb_window_t> stackingOrder(xcb_connection_t* c, xcb_window_t root) {
    std::vector<xcb_window_t> out;
    static const char kName[] = "_NET_CLIENT_LIST_STACKING";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(kName) - 1, kName), nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      auto* prop =
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
      if (prop != nullptr && prop->type == XCB_ATOM_WINDOW && prop->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(prop));
        out.assign(ids, ids + xcb_get_property_value_length(prop) / 4);
      }
      std::free(prop);
    }
    std::free(atom);
    if (!out.empty()) return out;
    // The X protocol returns the children in stacking order, bottom first, which matches the
    // property's order, so list() can reverse either one.
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      out.assign(children, children + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
    return out;
  }

  // The result of the last list() call, front to back.
  std::vector<ScreenWindowDescription> windows_;
};

}  // namespace screencapturesource_local

std::unique_ptr<ScreenCaptureSource> makeDefaultScreenCaptureSource() {
  // Goes by the Qt platform plugin in use, not by whether an X server is running: a Wayland
  // session with XWayland still gets the primary-screen source when Qt runs on Wayland.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    return std::make_unique<screencapturesource_local::X11ScreenSource>();
  }
  return std::make_unique<screencapturesource_local::PrimaryScreenSource>();
}

}  // namespace orbui
