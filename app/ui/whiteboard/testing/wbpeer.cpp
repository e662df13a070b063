// wbpeer: a second whiteboard client for the whiteboard's road. It starts
// the terminal stack as orb does, signs in on the demo platform with one of
// its accounts, and draws through the data-meeting model; its boards are the
// board engine's containers over the QPainter backend, on an offscreen
// QGuiApplication (no widgets).
//
//   wbpeer --demo demo.json --account bob --home DIR
//
// --transfer-limit-ms bounds each HTTP transfer of the stack (the slow
// picture's road). --home gives the peer's own HOME (its settings, folders and the stack's
// base under it), so that two peers run side by side. Once the login has
// succeeded and the data-conference server has taken the registration the
// peer prints "READY e164=<the user's number>" and then obeys JSON lines on
// stdin. Every command is one object with "cmd" (and an optional "id",
// given back); the answer is one line {"ok": true|false, "cmd", "id",
// "error" when it failed, and the fields below}. Each callback of the model
// prints an event line {"event": <name>, ...} once the peer's containers
// have taken it. The peer ends on "exit" or at the end of stdin.
//
//   join {meeting?}          the data conference of the demo's meeting
//                            (DCSCreateConfReq; an existing one is joined as
//                            a member) -> event dcsCreateConf
//   quit, release            leaves / ends the data conference
//   grant {e164?}            operator rights for that user (default: self)
//   apply                    asks for operator rights
//   newBoard, deleteBoard {index}, deleteAllBoard, switchBoard {index}
//   line|circle|rectangle|rectangleErase {begin: [x, y], end: [x, y], transform?}
//   pencil {points: [[x, y]...], pieces?, entity?, finished?}  -> "entity"
//   colorPen {points}, regionErase {points, width, height}
//   fullScreen {transform}, dragPicture {entity, transform}, deletePicture {entity}
//   clear, undo, redo, lineWidth {width}, lineColor {argb}
//   picture {x, y, width, height}  a 300 x 200 picture made here, as PNG
//   redraw {tab?}            the tab's container drawn again from the stored page
//   clearChoice {tab?}       the chosen picture's outline off (a click beside it)
//   render {tab?, width, height, path?, from?: "live"|"store"}  -> "sha256"
//   state                    boards, current tab, counters, operator right
//   ops {tab?}               the stored records of the tab's page
//   exit
//
// A transform is [a, b, c, d, tx, ty]. Exit status 0 after "exit" or the end
// of stdin; 1 when the stack or the login failed; 2 for a usage error.

#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "httpstack/httpstack.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "wbpeer_board.h"
#include "wbpeer_profile.h"
#include "wbpeer_stack.h"

namespace wbpeer {

constexpr const char* kUsage =
    "usage: wbpeer --demo demo.json [--account NAME] --home DIR [--transfer-limit-ms MS]\n"
    "A second whiteboard client on the demo platform, driven by JSON lines on stdin.\n";

struct Options {
  std::string demo;
  std::string account = "alice";
  std::string home;
  long transferLimitMs = 0;  // 0: the HTTP stack's own
};

int ParseArgs(int argc, char** argv, Options* out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    bool ok = false;
    if (arg == "--demo") ok = value(&out->demo);
    if (arg == "--account") ok = value(&out->account);
    if (arg == "--home") ok = value(&out->home);
    if (arg == "--transfer-limit-ms") {
      std::string text;
      char* end = nullptr;
      ok = value(&text) && !text.empty();
      if (ok) out->transferLimitMs = std::strtol(text.c_str(), &end, 10);
      ok = ok && *end == '\0' && out->transferLimitMs > 0 && out->transferLimitMs <= 600000;
    }
    if (!ok) {
      std::fprintf(stderr, "wbpeer: bad argument \"%s\"\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (out->demo.empty() || out->home.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return 0;
}

// The models' main queue on the Qt event loop.
void InstallMainQueue() {
  using mtc::platform::MainQueue;
  MainQueue::setExecutor([](MainQueue::Block block) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [block = std::move(block)] { block(); }, Qt::QueuedConnection);
  });
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { MainQueue::drain(); }, Qt::QueuedConnection);
}

// Reads stdin line by line on its own thread and hands each line to the
// application's thread; the end of stdin becomes "exit".
class LineReader {
 public:
  explicit LineReader(std::function<void(std::string)> onLine) : onLine_(std::move(onLine)) {}
  ~LineReader() {
    if (thread_.joinable()) thread_.detach();  // blocked in read(): the process ends under it
  }

  void start() {
    thread_ = std::thread([this] {
      std::string buffer;
      char chunk[65536];
      for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
          std::string line = buffer.substr(0, end);
          buffer.erase(0, end + 1);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (!line.empty()) Post(std::move(line));
        }
      }
      Post("{\"cmd\":\"exit\"}");
    });
  }

 private:
  void Post(std::string line) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [this, line = std::move(line)]() mutable { onLine_(std::move(line)); }, Qt::QueuedConnection);
  }

  std::function<void(std::string)> onLine_;
  std::thread thread_;
};

class PeerProgram {
 public:
  explicit PeerProgram(PeerProfile profile)
      : stack_(std::move(profile)), reader_([this](std::string line) { command(line); }) {}

  // The stack's start on a worker, the login, then READY and the commands.
  void start() {
    std::weak_ptr<char> alive = alive_;
    observeDcsLogin();
    starter_ = std::thread([this, alive] {
      const bool up = stack_.start();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive, up] {
            if (alive.lock() == nullptr) return;
            if (!up) return fail("the stack did not start");
            stack_.logIn([this, alive](bool success, int32_t code) {
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [this, alive, success, code] {
                    if (alive.lock() == nullptr) return;
                    loginResult(success, code);
                  },
                  Qt::QueuedConnection);
            });
          },
          Qt::QueuedConnection);
    });
  }

  void stop() {
    alive_.reset();
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    board_.reset();
    if (starter_.joinable()) starter_.join();
    stack_.stop();
  }

 private:
  void fail(const std::string& why) {
    std::fprintf(stderr, "wbpeer: %s\n", why.c_str());
    std::fflush(stderr);
    QCoreApplication::exit(1);
  }

  void observeDcsLogin() {
    std::weak_ptr<char> alive = alive_;
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, "8032", [this, alive](const mtc::platform::Notification& note) {
          const auto r = orb::apirecords::readLargeRecord<TDCSResult_Api>(note, "TDCSResult_Api");
          const bool success = r && r->bSuccess != 0;
          QMetaObject::invokeMethod(
              QCoreApplication::instance(),
              [this, alive, success] {
                if (alive.lock() == nullptr) return;
                dcsLoggedIn_ = dcsLoggedIn_ || success;
                if (!success) std::fprintf(stderr, "wbpeer: the data-conference login failed\n");
                maybeReady();
              },
              Qt::QueuedConnection);
        });
  }

  void loginResult(bool success, int32_t code) {
    if (!success) return fail("the login failed (code " + std::to_string(code) + ")");
    loggedIn_ = true;
    maybeReady();
  }

  void maybeReady() {
    if (ready_ || !loggedIn_ || !dcsLoggedIn_) return;
    ready_ = true;
    // From here the conference's results are the board's to print.
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this, "8032");
    board_ = std::make_unique<PeerBoard>(QCoreApplication::instance(), stack_.profile().meeting);
    const std::string line = "\nREADY e164=" + PeerStack::userE164() + "\n";
    std::fflush(stdout);
    (void)!::write(1, line.data(), line.size());
    reader_.start();
  }

  void command(const std::string& line) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &parseError);
    QJsonObject reply{{"ok", true}};
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
      reply["ok"] = false;
      reply["error"] = "no JSON object";
      PrintLine(reply);
      return;
    }
    const QJsonObject request = doc.object();
    const std::string cmd = request.value(QLatin1String("cmd")).toString().toStdString();
    reply["cmd"] = Q(cmd);
    if (request.contains(QLatin1String("id"))) reply["id"] = request.value(QLatin1String("id"));
    if (cmd == "exit") {
      PrintLine(reply);
      QCoreApplication::exit(0);
      return;
    }
    try {
      board_->handle(cmd, request, &reply);
    } catch (const CommandError& e) {
      reply["ok"] = false;
      reply["error"] = Q(e.text);
    }
    PrintLine(reply);
  }

  std::shared_ptr<char> alive_ = std::make_shared<char>();
  PeerStack stack_;
  LineReader reader_;
  std::thread starter_;
  std::unique_ptr<PeerBoard> board_;
  bool loggedIn_ = false;
  bool dcsLoggedIn_ = false;
  bool ready_ = false;
};

}  // namespace wbpeer

int main(int argc, char** argv) {
  wbpeer::Options options;
  if (const int parsed = wbpeer::ParseArgs(argc, argv, &options); parsed != 0) return parsed == 1 ? 0 : 2;
  std::string error;
  wbpeer::PeerProfile profile;
  if (!wbpeer::ReadPeerProfile(options.demo, options.account, &profile, &error) ||
      !wbpeer::ApplyPeerEnvironment(profile, options.home, &error)) {
    std::fprintf(stderr, "wbpeer: %s\n", error.c_str());
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (options.transferLimitMs > 0) HttpStack_SetTransferTimeLimit(static_cast<uint32_t>(options.transferLimitMs));
  // No window system: the boards are painted into images.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  wbpeer::InstallMainQueue();
  mtc::platform::MainQueue::markMainThread();
  int code = 0;
  {
    wbpeer::PeerProgram program(std::move(profile));
    QTimer::singleShot(0, &app, [&program] { program.start(); });
    code = QCoreApplication::exec();
    program.stop();
  }
  mtc::platform::MainQueue::setExecutor(nullptr);
  return code;
}
