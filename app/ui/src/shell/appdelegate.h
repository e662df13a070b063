#pragma once
// AppDelegate: the root of the desktop program. It runs the launch (the
// configuration folder's migration, the application model, the edition
// flags, the windows, the login window shown, then the stack's start off the
// main thread and, back on the main queue, the upgrade check and the
// automatic login), answers the application's questions (quit, reopen, join
// links through the single-instance socket), carries the menu's actions and
// the stop, and keeps the name of the account's object store.
//
//   // main.cpp, with the QApplication made:
//   return orbui::AppDelegate::sharedDelegate().run(argc, argv);
//   // the signal handler's self-pipe (SIGTERM, SIGINT), on the main thread:
//   orbui::AppDelegate::sharedDelegate().stop(0);
//
// A start that fails (the configuration folder refused, a step throws, the
// bridge does not start, session 1 has no login) is named on standard error
// and in the log, "orb: the stack did not start: <step>", a window says why
// the program cannot start, and the program ends with status 1 when it is
// closed (or at a stop signal). SIGTERM and
// SIGINT leave a running meeting, run the stop and end with status 0; a
// timer ends the process with status 0 if that takes longer than 10 s.
//
// What the delegate does to the windows of the other screens goes through
// ShellPorts (the default: the real controllers), so its rules test alone.
// Main thread only, except the stack's start.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMenu;
class QMenuBar;
class QWidget;

namespace orb {
class AppDelegateModel;
class ServiceHost;
class MeetingNotifyData;
}  // namespace orb

namespace orbui {

class LoginWindowController;
class MasterWindowController;
class MeetingWindowController;
class MeetingCallingWidonwController;
class NDShowMessageWindowController;
class SingleInstance;
class SleepWatch;
class UiTimer;
class WatchedServiceHost;

// The other screens, as the delegate uses them.
class ShellPorts {
 public:
  virtual ~ShellPorts() = default;
  // Work for the windows that may go on beside the launch, once the
  // launch's environment is set (the demo profile's folders, which the
  // font configuration reads): the real ports load the font database on a
  // thread of their own, which the login window's first text then waits
  // for instead of loading it itself. windowsPrepared() waits for that work
  // (before the stack starts, and at the end of the run).
  virtual void prepareWindows() {}
  // Once this run is the one that goes on (the single-instance check
  // passed): the session bus, which the windows' accessibility asks for,
  // connects beside the launch. windowsPrepared() waits for it too.
  virtual void prepareSessionBus() {}
  virtual void windowsPrepared() {}
  // initWindow: the login window centred and shown; the other windows of
  // this build follow (made when first asked for, else in their order once
  // the login window is on screen).
  virtual void initWindow() = 0;
  // `then` runs on the main thread once every window of the launch is made
  // (at once when they all are). The launch starts the stack from here, so
  // every window and page that listens to the models is there before the
  // stack can say anything.
  virtual void whenWindowsMade(std::function<void()> then) { then(); }
  // The top-level windows made so far that carry the application menu
  // (login, main).
  virtual std::vector<QWidget*> menuWindows() = 0;
  // Views that stand for the application while its windows with the menu are
  // hidden or behind (the sharing toolbar, the meeting window): they carry
  // the menu as their context menu, with its shortcuts.
  virtual std::vector<QWidget*> menuContextViews() { return {}; }
  // Key and front.
  virtual void showLoginWindow() = 0;
  virtual void showMainWindow() = 0;
  virtual void orderMainWindowFront() = 0;
  // The meeting view's calls.
  virtual void makeMeetingWindowToFront() = 0;
  virtual void showEndMeetingAlert() = 0;                // showEndMeetingAlertViewWithTerminateAPP YES
  virtual bool isMeetingSharing() = 0;                   // the meeting detail's isSharing
  virtual void showSharingConfirmEndMeeting() = 0;       // MeetingSharingViewController
  virtual bool isMeetingPasswordPromptShown() = 0;       // MeetingPasswordViewController on screen
  virtual void quitMeetingForTermination() = 0;          // quitMeeting on the meeting model, view closed
  virtual void meetingViewReceiveSleepNote() = 0;
  // The login page.
  virtual void loginViewWillSleep() = 0;
  virtual void loginViewDidWake() = 0;
  virtual bool isAutoLogin() = 0;
  virtual void autoLogin() = 0;
  virtual void fillLoginFields(const std::string& user, const std::string& password) = 0;
  // The login window takes input only once the stack runs (a login before
  // it would be dropped and leave the page waiting).
  virtual void setLoginWindowEnabled(bool enabled) = 0;
  // Links: the calling window takes the link's data, the meeting list joins
  // through it (it shows the calling window).
  virtual void initMeetingCallingViewWithNotifyData(std::shared_ptr<orb::MeetingNotifyData> data) = 0;
  virtual void joinURLNotifyMeeting() = 0;
  // Reopen and the menu.
  virtual void closeChatMessageAlertView() = 0;
  // The quit is allowed: the chat view's messages still being sent are
  // marked as failed while the store is open.
  virtual void updateChatMessageStateWhenTerminate() {}
  // The upgrade check after the start; true when an upgrade is offered
  // (then no automatic login).
  virtual bool checkUpgrade() = 0;
  // A start that failed: the reason on a window of its own, and closed()
  // once the user dismissed it (without a window: at once).
  virtual void showStartFailure(const QString& reason, std::function<void()> closed) { closed(); }
};

class AppDelegate : public QObject {
  Q_OBJECT

 public:
  // The version handed to the service.
  static constexpr const char* kServiceVersion = "8.0.0.3.4";
  // How long the stop after a signal may take before the process ends
  // anyway (within the 10 s the session manager gives).
  static constexpr int kForcedExitMs = 9000;
  // How long the signal's stop waits for a left meeting to end.
  static constexpr int kQuitMeetingWaitMs = 2000;
  static constexpr int kQuitMeetingPollMs = 50;

  struct Options {
    // The start's host (null: the real one, or the demo profile's).
    std::shared_ptr<orb::ServiceHost> host;
    // Whether the owner's start report is read for failures (the real host).
    bool readOwnerReport = true;
    // The other screens (null: the real controllers).
    std::shared_ptr<ShellPorts> ports;
    // The single-instance socket's path ("" : the private default; "-": none).
    QString instancePath;
    // Watch logind's sleep notices on the system bus (or on the connection
    // of this name, made by the caller).
    bool watchSleep = true;
    QString sleepBusName;
    // The forced exit after a signal (tests turn it off).
    bool forcedExit = true;
    // The configuration folder's migration at launch.
    bool migrateConfig = true;
  };

  static AppDelegate& sharedDelegate();
  // The join links' scheme of the running edition ("QuorvanOrbMac://" for
  // the general edition); empty when the edition takes no links.
  static std::string joinLinkSchemeOfEdition();
  // Tests: a fresh delegate with these options (the old one is dropped).
  static AppDelegate& resetForTesting(Options options);
  // Tests: drops the shared delegate (the next sharedDelegate() makes one).
  static void releaseForTesting();

  AppDelegate();
  explicit AppDelegate(Options options);
  ~AppDelegate() override;

  // The whole run: arguments, the single instance, the launch, the event
  // loop; the exit status.
  int run(int argc, char** argv);
  // The signal's stop (SIGTERM, SIGINT), on the main thread: a running
  // meeting is left, then the stop, then the end with `code`.
  void stop(int code);

  // ---- the life cycle
  void applicationDidFinishLaunching();
  // true: quit now; false: not now (a meeting runs: the question was put).
  bool applicationShouldTerminate();
  // The stop; every step tolerates running twice.
  void applicationWillTerminate();
  bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
  bool applicationShouldHandleReopen();
  void applicationOpenURLs(const QStringList& urls);
  // Asks the application to quit (the menu's quit without a meeting, the
  // meeting view after its end with the terminate flag).
  void terminate(int code = 0);

  // ---- the menu's actions
  void showMainWindow();
  void frontSettingWindow();
  void frontAboutWindow();
  void terminateApplication();
  // The application menu for a window ("显示主窗口", "偏好设置…", "关于",
  // "退出"); the two settings items stay disabled in this build.
  QMenuBar* makeAppMenu(QWidget* window);
  // The menu's items (with the quit's shortcut) into a menu.
  void fillAppMenu(QMenu* menu);
  // The menu as the view's context menu, its shortcuts in the view's window.
  void addAppMenuTo(QWidget* view);

  // ---- the object store
  // The account's store name as the login model reports it (none: "").
  void setCoreDataContext(const std::optional<std::string>& storeName);
  void clearCoreDataContext() {}
  const std::optional<std::string>& sqliteName() const { return sqliteName_; }

  // ---- state
  orb::AppDelegateModel* appDelegateModel() const { return appDelegateModel_.get(); }
  ShellPorts& ports() { return *ports_; }
  SingleInstance* singleInstance() const { return singleInstance_.get(); }
  SleepWatch* sleepWatch() const { return sleepWatch_.get(); }
  bool serviceStarted() const { return serviceStarted_; }
  bool stopped() const { return stopCount_ > 0; }
  int stopCount() const { return stopCount_; }
  // The exit status asked for (-1: none yet).
  int exitCode() const { return exitCode_; }

 signals:
  // The start's end on the main queue: ok, or the failed step.
  void serviceStartFinished(bool ok, const QString& failedStep);
  // The event loop is asked to end with this status.
  void exitRequested(int code);

 private:
  void readVersion();
  void setModelCallback();
  // The application menu on each menu window made so far that has none yet.
  void addAppMenus();
  void startServiceAndAutoLogin();
  void afterServiceStart(std::optional<std::string> failure);
  void failStart(const std::string& step);
  // What the start-failure window says for a failed step.
  static QString startFailureText(const std::string& step);
  void sleepNote();
  void wakeNote();
  void finishSignalStop();
  void quit(int code);

  Options options_;
  std::shared_ptr<ShellPorts> ports_;
  std::shared_ptr<WatchedServiceHost> host_;
  std::shared_ptr<orb::AppDelegateModel> appDelegateModel_;
  std::unique_ptr<SingleInstance> singleInstance_;
  std::unique_ptr<SleepWatch> sleepWatch_;
  std::optional<std::string> sqliteName_;
  std::optional<std::pair<std::string, std::string>> demoLogin_;
  bool launched_ = false;
  bool starting_ = false;
  bool serviceStarted_ = false;
  bool quitting_ = false;
  bool stopAfterStart_ = false;
  int stopCount_ = 0;
  bool startFailed_ = false;
  int exitCode_ = -1;
  int pendingExitCode_ = 0;
  std::vector<QPointer<QMenuBar>> menus_;
  // The menus put on views as their context menus (they go with the delegate).
  std::vector<QPointer<QMenu>> contextMenus_;
  void removeAppContextMenus();
  std::unique_ptr<UiTimer> quitMeetingPoll_;
  int quitMeetingWaitedMs_ = 0;
  // The start's worker holds the delegate weakly, through this token.
  std::shared_ptr<char> liveness_;
};

}  // namespace orbui
