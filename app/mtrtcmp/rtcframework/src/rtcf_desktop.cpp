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
// Neither capturer leaves a window out of the picture (the library's
// excluded-window option acts on other systems' capturers only): the option
// is handed on all the same, and excludesWindows() says false.

#include <X11/Xlib.h>
#include <glib.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "modules/desktop_capture/desktop_and_cursor_composer.h"
#include "modules/desktop_capture/desktop_capture_options.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "modules/desktop_capture/desktop_frame.h"
#include "modules/desktop_capture/linux/wayland/base_capturer_pipewire.h"
#include "modules/desktop_capture/linux/x11/screen_capturer_x11.h"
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
    capturer->core_ = std::make_unique<CapturerCore>(WithCursor(std::move(raw), options, with_cursor));
    capturer->core_->Start(excluded_window);
    return capturer;
  }

  const char* backend() const override { return "x11"; }
  bool excludesWindows() const override { return false; }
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
    if (flag != nullptr && !flag->exchange(true)) RTC_LOG(LS_WARNING) << "the X server's connection broke: no more desktop pictures";
  }

  std::mutex mutex_;
  std::atomic<bool> lost_{false};  // outlives the connection's users below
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
    // No X display: the cursor comes with the PipeWire stream.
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
