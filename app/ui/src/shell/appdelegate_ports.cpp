// The delegate's ports over the real screens: the windows of this build and
// the pages it calls.

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "screenshot/screencapturewindowcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "login/loginviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/loginmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "shell/appdelegate.h"
#include "shell/composition.h"
#include "shell/shelllog.h"
#include "upgrade/upgradeviewcontroller.h"
#include "video/videotile.h"

namespace orbui {

namespace appdelegate_ports_impl {

template <class W>
W* Window() {
  return OrbMacWindowController::shareInstance<W>();
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size().isValid() ? window->frameGeometry().size() : window->sizeHint();
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void ToFront(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

template <class W>
void MakeWindow() {
  (void)Window<W>();
}

// The windows of the launch after the login window, in their order: the
// main window, the meeting, the outgoing call, the message window, the
// new-message popup, the contact picker's window and the screenshot overlay
// (hidden until used). Each is made once the login window has painted, one
// per pass of the event loop, so the login window is on screen first and
// its events are handled between them; a window asked for earlier is made
// then (Window<T>() makes it) and skipped here.
class LaterWindows : public QObject {
 public:
  // Without a paint of the login window (mapped but covered, so never
  // exposed) the windows come after this long anyway: a painted window
  // paints within milliseconds of its map.
  static constexpr int kUnpaintedLoginMs = 300;

  explicit LaterWindows(QWidget* login) : login_(login) {
    login->installEventFilter(this);
    unpainted_.setSingleShot(true);
    connect(&unpainted_, &QTimer::timeout, this, [this] { begin(); });
    unpainted_.start(kUnpaintedLoginMs);
  }
  ~LaterWindows() override { *alive_ = false; }

  void whenMade(std::function<void()> then) {
    if (next_ >= std::size(kSteps)) {
      then();
      return;
    }
    waiting_.push_back(std::move(then));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // After this paint the login window's picture goes to the screen; the
    // windows come on the next pass.
    if (watched == login_ && event->type() == QEvent::Paint) {
      startTrace("login window painted");
      scheduleBegin();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr void (*kSteps[])() = {
      &MakeWindow<MasterWindowController>,          &MakeWindow<MeetingWindowController>,
      &MakeWindow<MeetingCallingWidonwController>,  &MakeWindow<NDShowMessageWindowController>,
      &MakeWindow<ChatMessageAlertWindowController>, &MakeWindow<SelectContactWindowController>,
      &MakeWindow<ScreenCaptureWindowController>,
  };

  void scheduleBegin() {
    if (beginScheduled_) return;
    beginScheduled_ = true;
    schedule([this] { begin(); });
  }
  void begin() {
    if (begun_) return;
    begun_ = true;
    unpainted_.stop();
    if (login_ != nullptr) login_->removeEventFilter(this);
    step();
  }
  void step() {
    if (next_ < std::size(kSteps)) {
      kSteps[next_++]();
      if (next_ < std::size(kSteps)) {
        schedule([this] { step(); });
        return;
      }
    }
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiting_);
    for (std::function<void()>& then : waiting) then();
  }
  // On the main queue: after the events already waiting (the window
  // system's among them).
  void schedule(std::function<void(void)> block) {
    mtc::platform::MainQueue::async([alive = alive_, block = std::move(block)] {
      if (*alive) block();
    });
  }

  QPointer<QWidget> login_;
  QTimer unpainted_;
  size_t next_ = 0;
  bool beginScheduled_ = false;
  bool begun_ = false;
  std::vector<std::function<void()>> waiting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class RealShellPorts : public ShellPorts {
 public:
  ~RealShellPorts() override { windowsPrepared(); }

  void prepareWindows() override {
    // The font database (the font configuration read and its fonts
    // listed: a few milliseconds) loads here while the launch goes on;
    // Qt's font database is thread-safe, and the login window's first text
    // waits for it under its lock.
    if (fonts_.joinable() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    fonts_ = std::thread([] {
      (void)QFontDatabase::families();
      startTrace("font database loaded (its thread)");
    });
  }
  void prepareSessionBus() override {
    // The accessibility bridge, made by the login window's first text,
    // asks for the session bus on the main thread and would wait there for
    // the connection's handshake with the bus: it connects beside the
    // launch instead (Qt's connections are thread-safe, and the bridge's
    // question then finds it made, or waits for the rest of it).
    if (sessionBus_.joinable() || QCoreApplication::instance() == nullptr) return;
    sessionBus_ = std::thread([] {
      (void)QDBusConnection::sessionBus();
      startTrace("session bus connected (its thread)");
    });
  }
  void windowsPrepared() override {
    if (fonts_.joinable()) fonts_.join();
    if (sessionBus_.joinable()) sessionBus_.join();
  }
  void initWindow() override {
    // The meeting models' video views are the window's tiles (before any
    // meeting model is made).
    QtVideoViewFactory::installApplicationFactory();
    // The login window first; later screens add theirs.
    LoginWindowController* login = Window<LoginWindowController>();
    startTrace("login window made");
    CentreOnScreen(login);
    login->showWindow();
    startTrace("login window shown");
    laterWindows_ = std::make_unique<LaterWindows>(login);
  }
  void whenWindowsMade(std::function<void()> then) override {
    // Nothing of the launch's threads runs on once the stack starts.
    auto prepared = [this, then = std::move(then)] {
      windowsPrepared();
      then();
    };
    if (laterWindows_ == nullptr) {
      prepared();
      return;
    }
    laterWindows_->whenMade(std::move(prepared));
  }
  std::vector<QWidget*> menuWindows() override {
    // The windows made so far: the main window takes its menu once made.
    return {OrbMacWindowController::registeredInstance<LoginWindowController>(),
            OrbMacWindowController::registeredInstance<MasterWindowController>()};
  }
  // The sharing toolbar and the meeting window stand for the application
  // while its windows with the menu are hidden or behind: a right click
  // there opens it, Ctrl+Q quits (asking to leave the meeting first).
  // (The meeting view once its window is made: the launch makes it in its turn.)
  std::vector<QWidget*> menuContextViews() override {
    std::vector<QWidget*> views{MeetingSharingViewController::shareInstance()};
    if (auto* meeting = OrbViewController::registeredInstance<MeetingViewController>()) views.push_back(meeting);
    return views;
  }
  void showLoginWindow() override { ToFront(Window<LoginWindowController>()); }
  void showMainWindow() override { ToFront(Window<MasterWindowController>()); }
  void orderMainWindowFront() override { Window<MasterWindowController>()->raise(); }

  void makeMeetingWindowToFront() override { MeetingViewController::shareInstance()->makeWindowToFront(); }
  void showEndMeetingAlert() override {
    MeetingViewController::shareInstance()->showEndMeetingAlertViewWithTerminateAPP(true);
  }
  bool isMeetingSharing() override {
    const std::shared_ptr<orb::MeetingModel> model = MeetingViewController::shareInstance()->meetingModel();
    const std::shared_ptr<orb::MeetingDetailData> detail = model != nullptr ? model->meetingDetailData() : nullptr;
    return detail != nullptr && detail->isSharing();
  }
  void showSharingConfirmEndMeeting() override {
    // The question goes on the sharing toolbar, over the shared screen.
    MeetingSharingViewController::shareInstance()->showConfirmEndMeetingView();
  }
  bool isMeetingPasswordPromptShown() override {
    auto* prompt = OrbViewController::registeredInstance<MeetingPasswordViewController>();
    return prompt != nullptr && prompt->isViewInSuperview();
  }
  void quitMeetingForTermination() override { MeetingViewController::shareInstance()->quitMeetingForTermination(); }
  void meetingViewReceiveSleepNote() override { MeetingViewController::shareInstance()->receiveSleepNote(); }

  void loginViewWillSleep() override { Login()->loginViewWillSleep(); }
  void loginViewDidWake() override { Login()->loginViewDidWake(); }
  bool isAutoLogin() override { return Login()->isAutoLogin(); }
  void autoLogin() override { Login()->autoLogin(); }
  void fillLoginFields(const std::string& user, const std::string& password) override {
    // After the page's own filling from the saved accounts, which goes
    // through the login model's queue and then the main queue: the same
    // road, later.
    const QPointer<LoginViewController> page(Login());
    auto fill = [page, user, password] {
      if (page == nullptr) return;
      if (page->usernameTextField != nullptr) page->usernameTextField->setText(QString::fromStdString(user));
      if (page->passwordTextField != nullptr) page->passwordTextField->setText(QString::fromStdString(password));
    };
    if (page->loginModel() == nullptr) {
      fill();
      return;
    }
    page->loginModel()->perform([fill](orb::LoginModel&) { mtc::platform::MainQueue::async(fill); });
  }

  void setLoginWindowEnabled(bool enabled) override { Window<LoginWindowController>()->setEnabled(enabled); }

  void initMeetingCallingViewWithNotifyData(std::shared_ptr<orb::MeetingNotifyData> data) override {
    OrbViewController::shareInstance<MeetingCallingViewController>()->initMeetingCallingViewWithNotifyData(
        std::move(data));
  }
  void joinURLNotifyMeeting() override {
    OrbViewController::shareInstance<MeetingListViewController>()->joinURLNotifyMeeting();
  }
  void closeChatMessageAlertView() override {
    OrbViewController::shareInstance<ChatMessageAlertViewController>()->closeChatMessageAlertView();
  }
  void updateChatMessageStateWhenTerminate() override {
    // No chat view made: no message of this run is being sent.
    if (auto* chat = OrbViewController::registeredInstance<ChatViewController>()) {
      chat->updateChatMessageStateWhenTerminate();
    }
  }
  bool checkUpgrade() override {
    // The automatic check: a downloaded package is installed at once (then
    // no automatic login), else the checks run in the background.
    auto* upgrade = OrbViewController::shareInstance<UpgradeViewController>();
    upgrade->setIsManualUpgrade(false);
    return upgrade->checkUpgrade();
  }
  void showStartFailure(const QString& reason, std::function<void()> closed) override {
    // Its own window: the login window is greyed while the stack starts.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("无法启动"), reason, QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("startFailureBox"));
    QPushButton* quit = box->addButton(QStringLiteral("退出"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("startFailureQuitButton"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [closed](int) { closed(); });
    box->open();
    ToFront(box);
  }

 private:
  static LoginViewController* Login() { return OrbViewController::shareInstance<LoginViewController>(); }

  std::unique_ptr<LaterWindows> laterWindows_;
  std::thread fonts_;
  std::thread sessionBus_;
};

}  // namespace appdelegate_ports_impl

bool isRealShellPorts(const ShellPorts& ports) {
  return dynamic_cast<const appdelegate_ports_impl::RealShellPorts*>(&ports) != nullptr;
}

std::shared_ptr<ShellPorts> makeDefaultShellPorts() {
  return std::make_shared<appdelegate_ports_impl::RealShellPorts>();
}

}  // namespace orbui
