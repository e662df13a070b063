// Pictures of the desktop: the library's X11 screen capturer on an X session,
// its PipeWire capturer through the desktop portal on a Wayland session, the
// cursor drawn in by the library's cursor composer.
//
// The library's capturers answer within CaptureFrame(), so one picture is
// taken synchronously. The X11 capturer is driven on the caller's thread
// (calls serialised here). The PipeWire capturer talks to the portal over
// D-Bus, whose answers come through a GLib main context: it lives on a
// thread of its own that runs one, and every call to it is made there.
// An X server that goes away ends the X11 capturer's pictures, not the
// process.
//
// The library's capturers leave no window out (its excluded-window option
// acts on other systems' capturers only). On an X server with Composite the
// X11 capturer does it here: the children of the root are redirected
// (automatic redirection: the server still shows them, each window keeps
// its own picture), and the area of the excluded window's top-level is
// composed anew in every picture: the root's background, then every other
// mapped top-level window that reaches into it, bottom to top, each read
// from its own picture (parts hidden under the excluded window included);
// the rest of the screen is the server's own composition of the same
// windows. Only what the excluded window shows is composed (its bounding
// shape, where it has one), and every window is drawn clipped to its own
// bounding shape (Shape extension: a window masked to a frame shows only
// the frame, the rest is what lies beneath), so that the picture is what
// the screen shows less the excluded window. excludesWindows() says true
// then. Without Composite (and on Wayland) the picture is the plain screen,
// the window stays in (one warning) and excludesWindows() says false.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>
#include <glib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "modules/desktop_capture/desktop_and_cursor_composer.h"
#include "modules/desktop_capture/desktop_capture_options.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "modules/desktop_capture/desktop_frame.h"
#include "modules/desktop_capture/linux/wayland/base_capturer_pipewire.h"
#include "modules/desktop_capture/linux/x11/screen_capturer_x11.h"
#include "modules/desktop_capture/linux/x11/x_error_trap.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "rtcf_internal.h"

namespace rtcf {

DesktopCapturer::~DesktopCapturer() = default;

namespace {

bool EnvSet(const char* name) {
  const char* value = ::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// A Wayland session: said so, or a Wayland display without an X one.
bool WaylandSession() {
  const char* type = ::getenv("XDG_SESSION_TYPE");
  if (type != nullptr && std::strcmp(type, "wayland") == 0) return true;
  return EnvSet("WAYLAND_DISPLAY") && !EnvSet("DISPLAY");
}

// Copies a library picture into ours: rows tightly packed, every pixel
// opaque (the X server leaves the fourth byte undefined).
std::shared_ptr<DesktopFrame> CopyFrame(const webrtc::DesktopFrame& frame) {
  auto out = std::make_shared<DesktopFrame>();
  out->width = frame.size().width();
  out->height = frame.size().height();
  out->stride = out->width * webrtc::DesktopFrame::kBytesPerPixel;
  out->captureTimeUs = rtc::TimeMicros();
  out->pixels.resize(static_cast<size_t>(out->stride) * static_cast<size_t>(out->height));
  for (int row = 0; row < out->height; ++row) {
    const uint8_t* from = frame.data() + static_cast<ptrdiff_t>(row) * frame.stride();
    uint8_t* to = out->pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(out->stride);
    std::memcpy(to, from, static_cast<size_t>(out->stride));
    for (int x = 3; x < out->stride; x += 4) to[x] = 0xff;
  }
  return out;
}

// The common part: a started library capturer and the picture its callback
// hands back within CaptureFrame().
class CapturerCore : public webrtc::DesktopCapturer::Callback {
 public:
  explicit CapturerCore(std::unique_ptr<webrtc::DesktopCapturer> capturer) : capturer_(std::move(capturer)) {}

  void Start(uint64_t excluded_window) {
    capturer_->Start(this);
    if (excluded_window != 0) capturer_->SetExcludedWindow(static_cast<webrtc::WindowId>(excluded_window));
  }

  std::shared_ptr<const DesktopFrame> Capture() {
    picture_.reset();
    capturer_->CaptureFrame();
    return std::move(picture_);
  }

  std::vector<std::pair<int64_t, std::string>> Screens() {
    std::vector<std::pair<int64_t, std::string>> list;
    webrtc::DesktopCapturer::SourceList sources;
    if (!capturer_->GetSourceList(&sources)) return list;
    for (const auto& source : sources) list.emplace_back(static_cast<int64_t>(source.id), source.title);
    return list;
  }

  bool Select(int64_t id) { return capturer_->SelectSource(static_cast<webrtc::DesktopCapturer::SourceId>(id)); }

  void Release() { capturer_.reset(); }

 private:
  void OnCaptureResult(webrtc::DesktopCapturer::Result result, std::unique_ptr<webrtc::DesktopFrame> frame) override {
    if (result == webrtc::DesktopCapturer::Result::SUCCESS && frame && !frame->size().is_empty()) {
      picture_ = CopyFrame(*frame);
    } else if (result == webrtc::DesktopCapturer::Result::ERROR_PERMANENT && !reported_permanent_) {
      reported_permanent_ = true;
      RTC_LOG(LS_WARNING) << "the desktop capturer gives no pictures any more";
    }
  }

  std::unique_ptr<webrtc::DesktopCapturer> capturer_;
  std::shared_ptr<const DesktopFrame> picture_;
  bool reported_permanent_ = false;
};

// ---- the picture without the excluded window (X Composite)

// Whether the server has Composite 0.2 or later (window pictures named and
// read while redirected).
bool HasComposite(Display* display) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 2;
  if (!XCompositeQueryExtension(display, &event_base, &error_base)) return false;
  if (!XCompositeQueryVersion(display, &major, &minor)) return false;
  return major > 0 || minor >= 2;
}

// A rectangle of the screen (x, y of its top left).
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  ScreenRect Intersect(const ScreenRect& o) const {
    const int left = std::max(x, o.x);
    const int top = std::max(y, o.y);
    const int right = std::min(x + width, o.x + o.width);
    const int bottom = std::min(y + height, o.y + o.height);
    return {left, top, right - left, bottom - top};
  }
};

// Whether the server has the Shape extension (windows of other shapes than
// their rectangle).
bool HasShape(Display* display) {
  int event_base = 0;
  int error_base = 0;
  return XShapeQueryExtension(display, &event_base, &error_base) != 0;
}

// The parts of the screen a window covers: its bounding shape (which
// includes the border) in screen positions, `inner` being where the
// window's inside stands. The server answers the window's rectangle, border
// included, for a window without a shape of its own; an empty list for a
// window shaped to nothing or gone meanwhile. The server's rectangles do
// not overlap. Without the extension the window is its rectangle.
std::vector<ScreenRect> BoundingShape(Display* display, bool has_shape, Window window, const ScreenRect& inner,
                                      const ScreenRect& outer) {
  std::vector<ScreenRect> out;
  if (!has_shape) {
    out.push_back(outer);
    return out;
  }
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
  if (rects == nullptr) return out;
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const ScreenRect r{inner.x + rects[i].x, inner.y + rects[i].y, rects[i].width, rects[i].height};
    if (!r.empty()) out.push_back(r);
  }
  XFree(rects);
  return out;
}

// Copies a 32-bit picture of the server (ZPixmap, B, G, R, X in memory)
// into the frame at (x, y); false for a picture of another layout.
bool PutImage(const XImage& image, webrtc::DesktopFrame& frame, int x, int y) {
  if (image.bits_per_pixel != 32 || image.byte_order != LSBFirst || image.red_mask != 0xff0000 ||
      image.green_mask != 0x00ff00 || image.blue_mask != 0x0000ff) {
    return false;
  }
  for (int row = 0; row < image.height; ++row) {
    const char* from = image.data + static_cast<ptrdiff_t>(row) * image.bytes_per_line;
    uint8_t* to = frame.GetFrameDataAtPos(webrtc::DesktopVector(x, y + row));
    std::memcpy(to, from, static_cast<size_t>(image.width) * webrtc::DesktopFrame::kBytesPerPixel);
  }
  return true;
}

// Copies the parts (screen positions) of a 32-bit picture of the server
// whose top left stands at (left, top) into the frame of `screen`; false for
// a picture of another layout.
bool PutImageParts(const XImage& image, int left, int top, const std::vector<ScreenRect>& parts,
                   webrtc::DesktopFrame& frame, const ScreenRect& screen) {
  if (image.bits_per_pixel != 32 || image.byte_order != LSBFirst || image.red_mask != 0xff0000 ||
      image.green_mask != 0x00ff00 || image.blue_mask != 0x0000ff) {
    return false;
  }
  for (const ScreenRect& part : parts) {
    for (int row = 0; row < part.height; ++row) {
      const char* from = image.data + static_cast<ptrdiff_t>(part.y - top + row) * image.bytes_per_line +
                         static_cast<ptrdiff_t>(part.x - left) * webrtc::DesktopFrame::kBytesPerPixel;
      uint8_t* to = frame.GetFrameDataAtPos(webrtc::DesktopVector(part.x - screen.x, part.y - screen.y + row));
      std::memcpy(to, from, static_cast<size_t>(part.width) * webrtc::DesktopFrame::kBytesPerPixel);
    }
  }
  return true;
}

// The screen capturer's picture with the area of one window composed anew
// without it. Works on the capturer's display connection, on its thread.
// The screen capturer takes the whole screen anew for every picture (no
// update notifications are asked for), so its picture may be written into.
class WindowExcludingCapturer final : public webrtc::DesktopCapturer, public webrtc::DesktopCapturer::Callback {
 public:
  WindowExcludingCapturer(std::unique_ptr<webrtc::DesktopCapturer> screen, Display* display, uint64_t excluded)
      : screen_(std::move(screen)), display_(display), root_(DefaultRootWindow(display)), excluded_(excluded) {
    background_atom_ = XInternAtom(display_, "_XROOTPMAP_ID", False);
    has_shape_ = HasShape(display_);
    if (excluded_ != 0) Redirect();
  }
  ~WindowExcludingCapturer() override {
    // The redirection would end with the connection; the display's
    // connection is shared, so it ends with the capturer.
    if (redirected_) {
      webrtc::XErrorTrap trap(display_);
      XCompositeUnredirectSubwindows(display_, root_, CompositeRedirectAutomatic);
      XSync(display_, False);
      (void)trap.GetLastErrorAndDisable();
    }
  }

  void Start(webrtc::DesktopCapturer::Callback* callback) override {
    callback_ = callback;
    screen_->Start(this);
  }
  void CaptureFrame() override { screen_->CaptureFrame(); }
  void SetExcludedWindow(webrtc::WindowId window) override { excluded_ = static_cast<uint64_t>(window); }
  bool GetSourceList(SourceList* sources) override { return screen_->GetSourceList(sources); }
  bool SelectSource(SourceId id) override { return screen_->SelectSource(id); }

 private:
  void OnCaptureResult(webrtc::DesktopCapturer::Result result, std::unique_ptr<webrtc::DesktopFrame> frame) override {
    if (result == webrtc::DesktopCapturer::Result::SUCCESS && frame && excluded_ != 0) Recompose(*frame);
    callback_->OnCaptureResult(result, std::move(frame));
  }

  // From now on every top-level window keeps its own picture, hidden parts
  // included (drawn by its program once redirected); the server still shows
  // them as before.
  void Redirect() {
    webrtc::XErrorTrap trap(display_);
    XCompositeRedirectSubwindows(display_, root_, CompositeRedirectAutomatic);
    XSync(display_, False);
    redirected_ = trap.GetLastErrorAndDisable() == 0;
    redirect_refused_ = !redirected_;
    if (redirect_refused_) RTC_LOG(LS_WARNING) << "the top-level windows are not redirected";
  }

  struct TopWindow {
    Window id = 0;
    ScreenRect outer;  // with the border
    ScreenRect inner;  // the window's own picture
  };

  // The mapped top-level windows (children of the root), bottom to top.
  std::vector<TopWindow> MappedTopLevels() {
    std::vector<TopWindow> out;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root_, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, children[i], &a)) continue;
      if (a.map_state != IsViewable || a.c_class != InputOutput) continue;
      TopWindow w;
      w.id = children[i];
      w.outer = {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
      w.inner = {a.x + a.border_width, a.y + a.border_width, a.width, a.height};
      out.push_back(w);
    }
    if (children != nullptr) XFree(children);
    return out;
  }

  // The child of the root that holds the window (the window itself when it
  // is one; its frame under a window manager); 0 when none.
  Window TopLevelOf(Window window) {
    for (int depth = 0; depth < 32 && window != 0; ++depth) {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return 0;
      if (children != nullptr) XFree(children);
      if (parent == root_) return window;
      if (parent == 0 || window == root_) return 0;
      window = parent;
    }
    return 0;
  }

  // The root's background (the desktop's wallpaper, where one is set) in
  // the area; black where none is.
  void PaintBackground(webrtc::DesktopFrame& frame, const ScreenRect& area) {
    for (int row = 0; row < area.height; ++row) {
      std::memset(frame.GetFrameDataAtPos(webrtc::DesktopVector(area.x, area.y + row)), 0,
                  static_cast<size_t>(area.width) * webrtc::DesktopFrame::kBytesPerPixel);
    }
    if (background_atom_ == None) return;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, background_atom_, 0, 1, False, XA_PIXMAP, &type, &format, &items,
                           &after, &data) != Success) {
      return;
    }
    Pixmap wallpaper = None;
    if (data != nullptr && type == XA_PIXMAP && format == 32 && items == 1) {
      wallpaper = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    if (wallpaper == None) return;
    XImage* image = XGetImage(display_, wallpaper, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) return;
    (void)PutImage(*image, frame, area.x, area.y);
    XDestroyImage(image);
  }

  // Reads the window's own picture of `part` (screen positions, inside the
  // window) into the frame.
  void DrawPart(webrtc::DesktopFrame& frame, const ScreenRect& screen, const TopWindow& w, const ScreenRect& part) {
    XImage* image = XGetImage(display_, w.id, part.x - w.inner.x, part.y - w.inner.y, static_cast<unsigned>(part.width),
                              static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
    if (image == nullptr) return;  // gone meanwhile
    if (!PutImage(*image, frame, part.x - screen.x, part.y - screen.y) && !reported_layout_) {
      reported_layout_ = true;
      RTC_LOG(LS_WARNING) << "a window of " << image->bits_per_pixel << " bits a pixel is left out of the picture";
    }
    XDestroyImage(image);
  }

  // A window's parts: read one by one while they are few; many (a window of
  // a finely cut shape) are read in one picture around them all.
  void DrawParts(webrtc::DesktopFrame& frame, const ScreenRect& screen, const TopWindow& w,
                 const std::vector<ScreenRect>& parts) {
    if (parts.size() <= kPartsReadOneByOne) {
      for (const ScreenRect& part : parts) DrawPart(frame, screen, w, part);
      return;
    }
    int left = parts[0].x;
    int top = parts[0].y;
    int right = parts[0].x + parts[0].width;
    int bottom = parts[0].y + parts[0].height;
    for (const ScreenRect& part : parts) {
      left = std::min(left, part.x);
      top = std::min(top, part.y);
      right = std::max(right, part.x + part.width);
      bottom = std::max(bottom, part.y + part.height);
    }
    XImage* image = XGetImage(display_, w.id, left - w.inner.x, top - w.inner.y, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return;  // gone meanwhile
    if (!PutImageParts(*image, left, top, parts, frame, screen) && !reported_layout_) {
      reported_layout_ = true;
      RTC_LOG(LS_WARNING) << "a window of " << image->bits_per_pixel << " bits a pixel is left out of the picture";
    }
    XDestroyImage(image);
  }

  // What the excluded window's top-level shows, composed again without it.
  void Recompose(webrtc::DesktopFrame& frame) {
    if (!redirected_ && !redirect_refused_) Redirect();
    webrtc::XErrorTrap trap(display_);
    const ScreenRect screen{frame.top_left().x(), frame.top_left().y(), frame.size().width(), frame.size().height()};
    const Window excluded_top = TopLevelOf(static_cast<Window>(excluded_));
    const std::vector<TopWindow> windows = excluded_top != 0 ? MappedTopLevels() : std::vector<TopWindow>();
    // The parts of the screen the excluded window covers (the rest of the
    // picture is the server's own and stays).
    std::vector<ScreenRect> areas;
    ScreenRect bounds;  // around all of them
    for (const TopWindow& w : windows) {
      if (w.id != excluded_top) continue;
      const ScreenRect shown = w.outer.Intersect(screen);
      if (shown.empty()) break;
      for (const ScreenRect& r : BoundingShape(display_, has_shape_, w.id, w.inner, w.outer)) {
        const ScreenRect area = r.Intersect(shown);
        if (area.empty()) continue;
        areas.push_back(area);
        if (bounds.empty()) {
          bounds = area;
        } else {
          const int right = std::max(bounds.x + bounds.width, area.x + area.width);
          const int bottom = std::max(bounds.y + bounds.height, area.y + area.height);
          bounds.x = std::min(bounds.x, area.x);
          bounds.y = std::min(bounds.y, area.y);
          bounds.width = right - bounds.x;
          bounds.height = bottom - bounds.y;
        }
      }
      break;
    }
    if (areas.empty()) {
      (void)trap.GetLastErrorAndDisable();
      return;  // not on the screen: nothing of it is in the picture
    }
    // Frame positions are the screen's less the frame's top left.
    for (const ScreenRect& area : areas) {
      ScreenRect local = area;
      local.x -= screen.x;
      local.y -= screen.y;
      PaintBackground(frame, local);
    }
    // Every other window, bottom to top, where it shows within the areas:
    // its inside clipped to its bounding shape. A window that reaches into
    // none of them is not asked for its shape.
    for (const TopWindow& w : windows) {
      if (w.id == excluded_top) continue;
      if (w.inner.Intersect(bounds).empty()) continue;
      bool reaches = false;
      for (const ScreenRect& area : areas) reaches = reaches || !w.inner.Intersect(area).empty();
      if (!reaches) continue;
      std::vector<ScreenRect> parts;
      for (const ScreenRect& piece : BoundingShape(display_, has_shape_, w.id, w.inner, w.outer)) {
        const ScreenRect visible = piece.Intersect(w.inner);
        if (visible.empty()) continue;
        for (const ScreenRect& area : areas) {
          const ScreenRect part = visible.Intersect(area);
          if (!part.empty()) parts.push_back(part);
        }
      }
      DrawParts(frame, screen, w, parts);
    }
    (void)trap.GetLastErrorAndDisable();  // a window that went meanwhile is simply not drawn
  }

  static constexpr size_t kPartsReadOneByOne = 16;

  std::unique_ptr<webrtc::DesktopCapturer> screen_;
  Display* display_;
  Window root_;
  uint64_t excluded_;
  Atom background_atom_ = None;
  webrtc::DesktopCapturer::Callback* callback_ = nullptr;
  bool reported_layout_ = false;
  bool has_shape_ = false;
  bool redirected_ = false;
  bool redirect_refused_ = false;
};

std::unique_ptr<webrtc::DesktopCapturer> WithCursor(std::unique_ptr<webrtc::DesktopCapturer> capturer,
                                                    const webrtc::DesktopCaptureOptions& options,
                                                    bool with_cursor) {
  if (!capturer || !with_cursor) return capturer;
  return std::make_unique<webrtc::DesktopAndCursorComposer>(std::move(capturer), options);
}

// The X11 capturer (and its cursor monitor) on a connection of their own. A
// connection that breaks (the X server ends) would end the process through
// Xlib's default handler: here it only ends the pictures.
class X11Capturer : public DesktopCapturer {
 public:
  // Null when the capturer does not start on the display.
  static std::unique_ptr<X11Capturer> Create(const webrtc::DesktopCaptureOptions& options, bool with_cursor,
                                             uint64_t excluded_window) {
    // Xlib's process-wide handler ends the process itself; ours returns, so
    // that each connection's own exit handler decides (Xlib's default one
    // still ends the process for connections that are not ours).
    static std::once_flag handler_once;
    std::call_once(handler_once, [] { XSetIOErrorHandler([](Display*) { return 0; }); });
    std::unique_ptr<X11Capturer> capturer(new X11Capturer());
    XSetIOErrorExitHandler(options.x_display()->display(), &X11Capturer::OnConnectionLost, &capturer->lost_);
    std::unique_ptr<webrtc::DesktopCapturer> raw = webrtc::ScreenCapturerX11::CreateRawScreenCapturer(options);
    if (!raw) {
      RTC_LOG(LS_WARNING) << "the X11 screen capturer does not start";
      XSetIOErrorExitHandler(options.x_display()->display(), &X11Capturer::OnConnectionLost, nullptr);
      return nullptr;
    }
    Display* display = options.x_display()->display();
    capturer->excludes_ = HasComposite(display);
    if (capturer->excludes_) {
      raw = std::make_unique<WindowExcludingCapturer>(std::move(raw), display, excluded_window);
    } else if (excluded_window != 0) {
      RTC_LOG(LS_WARNING) << "the X server has no Composite extension: window " << excluded_window
                          << " stays in the picture";
    }
    capturer->core_ = std::make_unique<CapturerCore>(WithCursor(std::move(raw), options, with_cursor));
    capturer->core_->Start(excluded_window);
    return capturer;
  }

  const char* backend() const override { return "x11"; }
  bool excludesWindows() const override { return excludes_; }
  std::vector<std::pair<int64_t, std::string>> screens() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lost_) return {};
    return core_->Screens();
  }
  bool selectScreen(int64_t id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !lost_ && core_->Select(id);
  }
  std::shared_ptr<const DesktopFrame> captureFrame() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lost_) return nullptr;
    auto picture = core_->Capture();
    return lost_ ? nullptr : picture;
  }

 private:
  X11Capturer() = default;

  // Xlib's handler of a broken connection, on the thread of the call that
  // found it (one of ours, under mutex_). Returning leaves the connection
  // dead: every later call on it fails at once.
  static void OnConnectionLost(Display*, void* lost) {
    auto* flag = static_cast<std::atomic<bool>*>(lost);
    if (flag != nullptr && !flag->exchange(true)) {
      RTC_LOG(LS_WARNING) << "the X server's connection broke: no more desktop pictures";
    }
  }

  std::mutex mutex_;
  std::atomic<bool> lost_{false};  // outlives the connection's users below
  bool excludes_ = false;          // Composite: the excluded window is left out
  std::unique_ptr<CapturerCore> core_;
};

// A thread running a GLib main context of its own; Run() executes a task
// there and waits for it.
class GlibThread {
 public:
  GlibThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~GlibThread() {
    Run([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  GlibThread(const GlibThread&) = delete;
  GlibThread& operator=(const GlibThread&) = delete;

  void Run(std::function<void()> task) {
    struct Call {
      std::function<void()> task;
      std::mutex mutex;
      std::condition_variable done_changed;
      bool done = false;
    };
    auto call = std::make_shared<Call>();
    call->task = std::move(task);
    auto* held = new std::shared_ptr<Call>(call);
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto& c = **static_cast<std::shared_ptr<Call>*>(data);
          c.task();
          std::lock_guard<std::mutex> lock(c.mutex);
          c.done = true;
          c.done_changed.notify_all();
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
    std::unique_lock<std::mutex> lock(call->mutex);
    call->done_changed.wait(lock, [&] { return call->done; });
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

class PipeWireCapturer : public DesktopCapturer {
 public:
  PipeWireCapturer(const webrtc::DesktopCaptureOptions& options, bool with_cursor, uint64_t excluded_window) {
    glib_.Run([&] {
      core_ = std::make_unique<CapturerCore>(WithCursor(
          std::make_unique<webrtc::BaseCapturerPipeWire>(options, webrtc::CaptureType::kScreen), options, with_cursor));
      core_->Start(excluded_window);  // asks the portal for a screen
    });
  }
  ~PipeWireCapturer() override {
    glib_.Run([this] { core_.reset(); });
  }

  const char* backend() const override { return "pipewire"; }
  bool excludesWindows() const override { return false; }
  std::vector<std::pair<int64_t, std::string>> screens() override {
    std::vector<std::pair<int64_t, std::string>> list;
    glib_.Run([&] { list = core_->Screens(); });
    return list;
  }
  bool selectScreen(int64_t id) override {
    bool selected = false;
    glib_.Run([&] { selected = core_->Select(id); });
    return selected;
  }
  // Null until the portal's screen is chosen and its stream runs.
  std::shared_ptr<const DesktopFrame> captureFrame() override {
    std::shared_ptr<const DesktopFrame> picture;
    glib_.Run([&] { picture = core_->Capture(); });
    return picture;
  }

 private:
  GlibThread glib_;
  std::unique_ptr<CapturerCore> core_;
};

}  // namespace

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateScreenCapturer(const DesktopCaptureOptions& options) {
  internal::QuietLibraryConsoleOnce();
  if (WaylandSession()) {
    // No X display: the cursor arrives with the PipeWire stream.
    webrtc::DesktopCaptureOptions library_options;
    library_options.set_allow_pipewire(true);
    library_options.set_screencast_stream(webrtc::SharedScreenCastStream::CreateDefault());
    return std::make_unique<PipeWireCapturer>(library_options, options.withCursor, options.excludedWindow);
  }
  if (!EnvSet("DISPLAY")) {
    RTC_LOG(LS_WARNING) << "no desktop to capture: neither an X display nor a Wayland session";
    return nullptr;
  }
  webrtc::DesktopCaptureOptions library_options;
  library_options.set_x_display(webrtc::SharedXDisplay::CreateDefault());
  if (!library_options.x_display()) {
    RTC_LOG(LS_WARNING) << "no desktop to capture: the X display does not open";
    return nullptr;
  }
  return X11Capturer::Create(library_options, options.withCursor, options.excludedWindow);
}

}  // namespace rtcf
