// The application delegate (see appdelegate.h): launch, start, questions,
// links, menu and stop.

#include "shell/appdelegate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <thread>
#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QKeySequence>
#include <QLayout>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QWidget>

#include "base/ndaudioutil.h"
#include "base/orbviewcontroller.h"
#include "base/uitimer.h"
#include "mtc/platform/dispatch.h"
#include "orb/appdelegatemodel.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "orb/versionutil.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"
#include "shell/composition.h"
#include "shell/demoprofile.h"
#include "shell/joinlink.h"
#include "shell/ringplayer.h"
#include "shell/servicestart.h"
#include "shell/shelllog.h"
#include "shell/singleinstance.h"
#include "shell/screensaverwatch.h"
#include "shell/sleepwatch.h"
#include "upgrade/upgradeviewcontroller.h"
#include "whiteboard/window/boardsaves.h"

namespace orbui {

// The real screens (appdelegate_ports.cpp).
std::shared_ptr<ShellPorts> makeDefaultShellPorts();

namespace appdelegate_impl {

void ShellLog(const std::string& text) {
  // "orb: ..." is orb's own word to whoever started it: on its terminal too,
  // whatever the console log does.
  if (text.rfind("orb: ", 0) == 0 && !orb::ConsoleLogEcho()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
  shellLog(text);
}

AppDelegate*& SharedSlot() {
  static AppDelegate* shared = nullptr;
  return shared;
}

// The first argument that is no option (nor an option's value): the link.
std::optional<std::string> LinkArgument(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--demo") {
      ++i;
      continue;
    }
    if (a.rfind("-", 0) == 0) continue;
    return a;
  }
  return std::nullopt;
}

// Outside text for a log line: control characters shown as '?', at most
// kMaxLinkBytes bytes, so that a link cannot forge log lines.
std::string LogSafe(std::string_view text) {
  std::string out(text.substr(0, kMaxLinkBytes));
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

// The quit's keys: the desktop's own, and Ctrl+Q, this desktop's quit,
// where the platform's theme names none (a bare X session, no desktop
// settings).
QList<QKeySequence> QuitShortcuts() {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
  const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
  if (!keys.contains(ctrlQ)) keys.append(ctrlQ);
  return keys;
}

}  // namespace appdelegate_impl

using namespace appdelegate_impl;

AppDelegate& AppDelegate::sharedDelegate() {
  AppDelegate*& shared = SharedSlot();
  if (shared == nullptr) shared = new AppDelegate();
  return *shared;
}

AppDelegate& AppDelegate::resetForTesting(Options options) {
  AppDelegate*& shared = SharedSlot();
  delete shared;
  shared = new AppDelegate(std::move(options));
  return *shared;
}

std::string AppDelegate::joinLinkSchemeOfEdition() {
  // The edition table's schemes.
  if (orb::NDVersionUtil::versionIsOrb()) {
    return orb::NDVersionUtil::readOrbCustomer() == 1 ? "QuorvanOrbMac://" : "";
  }
  switch (orb::NDVersionUtil::readNovadeskCustomer()) {
    case 2:
      return "niLumalink://";
    case 3:
      return "Clarivo://";
    default:
      return "";
  }
}

void AppDelegate::releaseForTesting() {
  AppDelegate*& shared = SharedSlot();
  delete shared;
  shared = nullptr;
  OrbComposition::shared().releaseProcessForTesting();
}

AppDelegate::AppDelegate() : AppDelegate(Options()) {}

AppDelegate::AppDelegate(Options options) : options_(std::move(options)), liveness_(std::make_shared<char>(0)) {
  ports_ = options_.ports != nullptr ? options_.ports : makeDefaultShellPorts();
  if (SharedSlot() == nullptr) SharedSlot() = this;
}

AppDelegate::~AppDelegate() {
  liveness_.reset();
  // The windows outlive the delegate (their classes' shared instances):
  // the menus it put on them go with it.
  for (const QPointer<QMenuBar>& bar : menus_) {
    if (bar == nullptr) continue;
    if (QWidget* window = bar->parentWidget(); window != nullptr && window->layout() != nullptr &&
                                               window->layout()->menuBar() == bar) {
      window->layout()->setMenuBar(nullptr);
      // The layout keeps the bar's room until it is laid out anew.
      window->layout()->invalidate();
    }
    delete bar.data();
  }
  removeAppContextMenus();
  if (SharedSlot() == this) SharedSlot() = nullptr;
}

void AppDelegate::removeAppContextMenus() {
  for (const QPointer<QMenu>& menu : contextMenus_) {
    if (menu == nullptr) continue;
    if (QWidget* view = menu->parentWidget()) {
      for (QAction* action : menu->actions()) view->removeAction(action);
      view->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    delete menu.data();
  }
  contextMenus_.clear();
}

// ---- the run -----------------------------------------------------------------------

int AppDelegate::run(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);

  // The demo profile first: it chooses the folders everything else reads.
  std::string error;
  if (demo::startFromArguments(args, &error) == demo::DemoStart::kFailed) {
    std::fprintf(stderr, "orb: %s\n", error.c_str());
    return 2;
  }
  startTrace("demo profile");
  // The environment is final: what the windows need may load beside the
  // rest of the launch. Whatever way the run ends, that work ends first.
  ports_->prepareWindows();
  struct Prepared {
    ShellPorts& ports;
    ~Prepared() { ports.windowsPrepared(); }
  } prepared{*ports_};

  const std::optional<std::string> link = LinkArgument(args);
  if (options_.instancePath != QStringLiteral("-")) {
    QString why;
    // One program per user, whatever its profile: a later start, with or
    // without --demo, hands over to the running one.
    const QString path =
        options_.instancePath.isEmpty() ? SingleInstance::defaultSocketPath(&why) : options_.instancePath;
    if (path.isEmpty()) ShellLog("single instance off: " + why.toStdString());
    singleInstance_ = std::make_unique<SingleInstance>(path);
    InstanceMessage message;
    if (link.has_value()) {
      message.kind = InstanceMessage::Kind::kOpen;
      message.link = *link;
    }
    if (!path.isEmpty()) {
      std::string refused;
      switch (singleInstance_->claim(message, &refused)) {
        case SingleInstance::Claim::kHandedOver:
          return 0;
        case SingleInstance::Claim::kRefused:
          std::fprintf(stderr, "orb: the running orb did not take the link: %s\n", refused.c_str());
          return 2;
        case SingleInstance::Claim::kPrimary:
        case SingleInstance::Claim::kAlone:
          break;
      }
    }
    connect(singleInstance_.get(), &SingleInstance::openLinkRequested, this,
            [this](const QString& url) { applicationOpenURLs({url}); });
    connect(singleInstance_.get(), &SingleInstance::reopenRequested, this,
            [this] { (void)applicationShouldHandleReopen(); });
  }

  startTrace("single instance");
  ports_->prepareSessionBus();
  connect(this, &AppDelegate::exitRequested, qApp, [](int code) { QCoreApplication::exit(code); },
          Qt::QueuedConnection);
  applicationDidFinishLaunching();
  if (link.has_value()) applicationOpenURLs({QString::fromStdString(*link)});

  const int loop = QCoreApplication::exec();
  // A start still running on its worker ends first (bounded), then the stop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kForcedExitMs);
  while (starting_ && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  // A save of the boards' pictures under way (the meeting's end) records
  // its boards and writes its files first, within the same bound.
  while (boardsaves::inProgress() > 0 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    (void)boardsaves::waitUntilDone(std::chrono::milliseconds(20));
  }
  if (boardsaves::inProgress() > 0) ShellLog("orb: a save of the whiteboards did not end in time");
  applicationWillTerminate();
  return exitCode_ >= 0 ? exitCode_ : loop;
}

// ---- launch ----------------------------------------------------------------------------

void AppDelegate::applicationDidFinishLaunching() {
  if (launched_) return;
  launched_ = true;
  // This thread runs the window and the main queue's blocks.
  mtc::platform::MainQueue::markMainThread();

  // 1. The configuration folder's migration; launch waits for it.
  if (options_.migrateConfig) {
    if (mtc::platform::DispatchQueue::isManual()) {
      orb::ConfigFileController::updateConfigFilePathForMacOS();
    } else {
      auto done = std::make_shared<std::promise<void>>();
      std::future<void> migrated = done->get_future();
      mtc::platform::DispatchQueue::concurrent("com.quorvan.updateConfig")->async([done] {
        orb::ConfigFileController::updateConfigFilePathForMacOS();
        done->set_value();
      });
      migrated.wait();
    }
  }

  // 2. The application model (on the watched host).
  std::shared_ptr<orb::ServiceHost> inner = options_.host;
  bool readReport = options_.readOwnerReport;
  if (inner == nullptr) inner = demo::makeServiceHost();
  if (inner == nullptr) inner = std::make_shared<orb::OwnerServiceHost>();
  host_ = std::make_shared<WatchedServiceHost>(std::move(inner), readReport);
  appDelegateModel_ = std::make_shared<orb::AppDelegateModel>(host_);
  // The process's hooks and the model's blocks (the object store, the
  // portraits, the sounds, the crash mail).
  OrbComposition::shared().installProcess(appDelegateModel_);
  appDelegateModel_->initAppDelegateModel();
  startTrace("application model");
  demo::applyServerSettings();

  // 3., 4.
  setModelCallback();
  readVersion();

  // 5. The windows; the login window is the first the user sees, the
  // others follow it.
  ports_->initWindow();
  addAppMenus();
  // Until the stack runs the login window waits, greyed.
  ports_->setLoginWindowEnabled(false);
  if (const demo::DemoLogin* login = demo::loginFields()) demoLogin_.emplace(login->user, login->password);

  if (options_.watchSleep) {
    sleepWatch_ = std::make_unique<SleepWatch>();
    connect(sleepWatch_.get(), &SleepWatch::willSleep, this, &AppDelegate::sleepNote);
    connect(sleepWatch_.get(), &SleepWatch::didWake, this, &AppDelegate::wakeNote);
    (void)sleepWatch_->start(options_.sleepBusName.isEmpty() ? QDBusConnection::systemBus()
                                                              : QDBusConnection(options_.sleepBusName));
    // The session's screen saver: its activation is the screens' sleep, its
    // inhibition the display-sleep switch of a meeting.
    (void)watchScreenSaverForMeetings(this);
  }

  startTrace("launch done");
  // 6. The start, once the windows are made; launch does not wait for it.
  // It is under way from here: a stop meanwhile follows it.
  starting_ = true;
  std::weak_ptr<char> alive = liveness_;
  ports_->whenWindowsMade([this, alive] {
    if (alive.lock() == nullptr) return;
    addAppMenus();
    startServiceAndAutoLogin();
  });
}

void AppDelegate::addAppMenus() {
  for (QWidget* window : ports_->menuWindows()) {
    if (window == nullptr) continue;
    const bool carriesOurs = std::any_of(menus_.begin(), menus_.end(), [window](const QPointer<QMenuBar>& bar) {
      return bar != nullptr && bar->parentWidget() == window;
    });
    if (!carriesOurs) (void)makeAppMenu(window);
  }
  for (QWidget* view : ports_->menuContextViews()) addAppMenuTo(view);
}

void AppDelegate::setModelCallback() { ShellLog("AppDelegate:setModelCallback"); }

void AppDelegate::readVersion() {
  orb::NDVersionUtil::setVersionIsAppstore(false);
  orb::NDVersionUtil::setOrbCustomer(1);
  orb::NDVersionUtil::setNovadeskCustomer(-1);
  orb::NDVersionUtil::setVersionIsORb(true);
  // The edition table's name of this row (the general edition).
  if (orb::NDVersionUtil::versionIsOrb() && orb::NDVersionUtil::readOrbCustomer() == 1) {
    orb::NDVersionUtil::setAppName("QuorvanOrb通用版");
  }
}

void AppDelegate::startServiceAndAutoLogin() {
  starting_ = true;
  // The terminal type of the edition table's first rows.
  const int32_t type = 3;
  std::weak_ptr<char> alive = liveness_;
  std::shared_ptr<orb::AppDelegateModel> model = appDelegateModel_;
  std::shared_ptr<WatchedServiceHost> host = host_;
  mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.startService")->async([this, alive, model, host, type] {
    try {
      model->startService(type, kServiceVersion);
    } catch (const std::exception& e) {
      host->noteFailure(std::string("startService failed: ") + e.what());
    } catch (...) {
      host->noteFailure("startService failed");
    }
    std::optional<std::string> failure = host->failure();
    mtc::platform::MainQueue::async([this, alive, failure] {
      if (alive.lock() == nullptr) return;
      afterServiceStart(failure);
    });
  });
}

void AppDelegate::afterServiceStart(std::optional<std::string> failure) {
  starting_ = false;
  if (failure.has_value()) {
    failStart(*failure);
    return;
  }
  serviceStarted_ = true;
  ports_->setLoginWindowEnabled(true);
  // The demo's account, once a login can go.
  if (demoLogin_.has_value()) {
    ports_->fillLoginFields(demoLogin_->first, demoLogin_->second);
    demoLogin_.reset();
  }
  emit serviceStartFinished(true, QString());
  if (stopAfterStart_) {
    // A stop came while the stack started: it runs now.
    stopAfterStart_ = false;
    applicationWillTerminate();
    quit(pendingExitCode_);
    return;
  }
  if (!orb::NDVersionUtil::versionIsAppstore()) {
    if (ports_->checkUpgrade()) return;
  }
  if (ports_->isAutoLogin()) ports_->autoLogin();
}

void AppDelegate::failStart(const std::string& step) {
  // Named on standard error and in the log, then the end: no page that
  // waits for a stack that is not there.
  ShellLog("orb: the stack did not start: " + step);
  emit serviceStartFinished(false, QString::fromStdString(step));
  applicationWillTerminate();
  // The end's status is 1 however it comes (the window closed or a stop
  // signal meanwhile).
  if (exitCode_ < 0) exitCode_ = 1;
  startFailed_ = true;
  std::weak_ptr<char> alive = liveness_;
  ports_->showStartFailure(startFailureText(step), [this, alive] {
    if (alive.lock() != nullptr) quit(1);
  });
}

QString AppDelegate::startFailureText(const std::string& step) {
  if (step.find("SetMtBasePath failed") != std::string::npos) {
    const std::string folder = orb::ConfigFileController::configFilePathInApplicationSupport();
    return QStringLiteral("配置文件夹的路径超过127个字符，程序无法启动。"
                          "请把数据目录（XDG_DATA_HOME）设为较短的路径后重新启动。\n%1")
        .arg(QString::fromStdString(folder));
  }
  return QStringLiteral("程序无法启动：%1").arg(QString::fromStdString(step));
}

// ---- questions ----------------------------------------------------------------------------

bool AppDelegate::applicationShouldTerminate() {
  ShellLog("applicationShouldTerminate");
  if (!orb::OrbModel::getIsInMeeting()) {
    ports_->updateChatMessageStateWhenTerminate();
    return true;
  }
  // The upgrader's quit after a manual upgrade that installed and will
  // relaunch: refused while the meeting runs, and nothing shown.
  if (const auto* upgrader = OrbViewController::registeredInstance<UpgradeViewController>();
      upgrader != nullptr && upgrader->isManualUpgrade() && upgrader->isUpgrading() && upgrader->isRelunch()) {
    return false;
  }
  if (ports_->isMeetingSharing()) {
    ports_->showSharingConfirmEndMeeting();
  } else {
    ports_->makeMeetingWindowToFront();
    ports_->showEndMeetingAlert();
  }
  return false;
}

void AppDelegate::applicationWillTerminate() {
  ShellLog("applicationWillTerminate");
  ++stopCount_;
  if (auto* audio = OrbViewController::registeredInstance<NDAudioUtil>()) audio->stopPlaySound();
  if (appDelegateModel_ != nullptr) {
    if (starting_) {
      // The start still runs on its worker: the stop follows it.
      stopAfterStart_ = true;
      return;
    }
    appDelegateModel_->stopService();
    appDelegateModel_->clearAppDelegateModel();
  }
  // After the orderly stop an installed upgrade takes this process's place,
  // once the event loop has ended (the run's last stop).
  if (QThread::currentThread()->loopLevel() == 0) UpgradeViewController::relaunchIfInstalled();
}

bool AppDelegate::applicationShouldHandleReopen() {
  const bool inMeeting = orb::OrbModel::getIsInMeeting();
  if (!inMeeting) {
    if (OrbViewController::getIsOnMasterView()) {
      ports_->closeChatMessageAlertView();
      ports_->showMainWindow();
    } else {
      ports_->showLoginWindow();
    }
    return true;
  }
  if (!orb::OrbModel::getCallingViewClosed() || orb::OrbModel::getIsMeetingInComing()) {
    ports_->closeChatMessageAlertView();
    ports_->showMainWindow();
    return true;
  }
  if (ports_->isMeetingPasswordPromptShown()) {
    ports_->orderMainWindowFront();
  } else {
    ports_->makeMeetingWindowToFront();
  }
  return true;
}

void AppDelegate::applicationOpenURLs(const QStringList& urls) {
  ShellLog("application: openURLs.count = " + std::to_string(urls.size()));
  if (urls.isEmpty()) return;
  const std::string url = urls.front().toStdString();
  ShellLog("openURLString=" + LogSafe(url));
  const JoinLink link = parseJoinLink(url, joinLinkSchemeOfEdition());
  if (link.kind == JoinLink::Kind::kIgnored) {
    ShellLog("openURL ignored: " + link.reason);
    return;
  }
  ShellLog("浏览器入会打开app:meetingId=" + link.number + ",meetingName=" + link.name +
           ",isAnonymous=" + LogSafe(link.anonymous));
  if (link.kind == JoinLink::Kind::kAnonymous) {
    ShellLog("匿名登录");
    return;
  }
  if (link.kind != JoinLink::Kind::kJoin) return;
  ShellLog("非匿名登录");
  if (orb::OrbModel::getIsInMeeting()) {
    ShellLog("入会打开app:已经在会议中");
    return;
  }
  auto data = std::make_shared<orb::MeetingNotifyData>();
  data->setSourceName(link.name);
  data->setSourceE164(link.number);
  // The calling window takes the link first: a join never starts without it.
  ports_->initMeetingCallingViewWithNotifyData(data);
  if (orb::OrbModel::getRegisterMeetingServerSuccess() && OrbViewController::getIsOnMasterView()) {
    ports_->joinURLNotifyMeeting();
  }
}

void AppDelegate::terminate(int code) {
  if (!applicationShouldTerminate()) return;
  applicationWillTerminate();
  quit(code);
}

// ---- the menu ----------------------------------------------------------------------------------

void AppDelegate::showMainWindow() {
  if (OrbViewController::getIsOnMasterView()) {
    ports_->showMainWindow();
  } else {
    ports_->showLoginWindow();
  }
}

void AppDelegate::frontSettingWindow() {
  LoginSettingWindowController::frontSettingWindow();
  OrbViewController::shareInstance<LoginSettingViewController>()->initLoginSettingViewWithLoginSuccess(
      OrbViewController::getIsOnMasterView(), false);
}

void AppDelegate::frontAboutWindow() {
  frontSettingWindow();
  OrbViewController::shareInstance<LoginSettingViewController>()->showAboutView();
}

void AppDelegate::terminateApplication() {
  if (orb::OrbModel::getIsInMeeting()) {
    if (ports_->isMeetingSharing()) {
      ports_->showSharingConfirmEndMeeting();
    } else {
      // The end-meeting alert with the terminate flag, without bringing
      // the meeting window forward.
      ports_->showEndMeetingAlert();
    }
    return;
  }
  terminate(0);
}

QMenuBar* AppDelegate::makeAppMenu(QWidget* window) {
  auto* bar = new QMenuBar(window);
  bar->setObjectName(QStringLiteral("appMenuBar"));
  QMenu* menu = bar->addMenu(QString::fromStdString(orb::NDVersionUtil::getAppName()));
  menu->setObjectName(QStringLiteral("appMenu"));
  fillAppMenu(menu);
  if (QLayout* layout = window->layout()) layout->setMenuBar(bar);
  menus_.emplace_back(bar);
  return bar;
}

void AppDelegate::addAppMenuTo(QWidget* view) {
  if (view == nullptr || view->findChild<QMenu*>(QStringLiteral("appContextMenu"), Qt::FindDirectChildrenOnly)) {
    return;
  }
  auto* menu = new QMenu(view);
  menu->setObjectName(QStringLiteral("appContextMenu"));
  fillAppMenu(menu);
  // Its items are the view's: a right click or the menu key on it opens
  // them, and the quit's shortcut works wherever the view's window has the
  // keyboard.
  view->addActions(menu->actions());
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
  contextMenus_.emplace_back(menu);
}

void AppDelegate::fillAppMenu(QMenu* menu) {
  struct Item {
    const char* objectName;
    const char* title;
    void (AppDelegate::*action)();
    bool enabled;
  };
  static const Item kItems[] = {
      {"showMainWindow", "显示主窗口", &AppDelegate::showMainWindow, true},
      {"frontSettingWindow", "偏好设置…", &AppDelegate::frontSettingWindow, true},
      {"frontAboutWindow", "关于", &AppDelegate::frontAboutWindow, true},
      {"terminateApplication", "退出", &AppDelegate::terminateApplication, true},
  };
  for (const Item& item : kItems) {
    QAction* action = menu->addAction(QString::fromUtf8(item.title));
    action->setObjectName(QString::fromLatin1(item.objectName));
    action->setEnabled(item.enabled);
    if (std::string_view(item.objectName) == "terminateApplication") action->setShortcuts(QuitShortcuts());
    connect(action, &QAction::triggered, this, [this, fn = item.action] { (this->*fn)(); });
  }
}

// ---- the object store ------------------------------------------------------------------------------

void AppDelegate::setCoreDataContext(const std::optional<std::string>& storeName) {
  // No name is the empty name, for which no store file is opened; the
  // name is kept and handed on, so the store and the context ids follow
  // the account.
  const std::string name = storeName.value_or(std::string());
  if (!sqliteName_.has_value() || *sqliteName_ != name) {
    sqliteName_ = name;
    ShellLog("setCoreDataContext: " + name + ".sqlite");
  }
  if (appDelegateModel_ != nullptr) appDelegateModel_->setManagedObjectContext(nullptr, nullptr, *sqliteName_);
}

// ---- sleep and wake -------------------------------------------------------------------------------------

void AppDelegate::sleepNote() {
  ports_->loginViewWillSleep();
  ports_->meetingViewReceiveSleepNote();
}

void AppDelegate::wakeNote() { ports_->loginViewDidWake(); }

// ---- signals -------------------------------------------------------------------------------------------------

void AppDelegate::stop(int code) {
  if (quitting_) return;
  ShellLog("orb: stop asked: quitting");
  quitting_ = true;
  pendingExitCode_ = code;
  if (startFailed_) {
    // The stop ran when the start failed; only the failure's window is left.
    quit(1);
    return;
  }
  if (options_.forcedExit) {
    // The stop gets its time, and no more.
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(kForcedExitMs));
      const char text[] = "orb: the stop took too long; exiting\n";
      (void)!::write(2, text, sizeof text - 1);
      ::_exit(0);
    }).detach();
  }
  if (orb::OrbModel::getIsInMeeting()) {
    ports_->quitMeetingForTermination();
    // The leave gets a moment to reach the meeting before the stack stops.
    quitMeetingWaitedMs_ = 0;
    quitMeetingPoll_ = std::make_unique<UiTimer>();
    quitMeetingPoll_->startRepeating(kQuitMeetingPollMs, this, [this] {
      quitMeetingWaitedMs_ += kQuitMeetingPollMs;
      if (orb::OrbModel::getIsInMeeting() && quitMeetingWaitedMs_ < kQuitMeetingWaitMs) return;
      quitMeetingPoll_->stop();
      finishSignalStop();
    });
    return;
  }
  finishSignalStop();
}

void AppDelegate::finishSignalStop() {
  // The stop by signal is a quit that is allowed (the meeting is left).
  ports_->updateChatMessageStateWhenTerminate();
  applicationWillTerminate();
  // While the stack still starts, the stop and the end follow the start.
  if (!starting_) quit(pendingExitCode_);
}

void AppDelegate::quit(int code) {
  if (exitCode_ < 0) exitCode_ = code;
  emit exitRequested(exitCode_);
}

}  // namespace orbui

#include "moc_appdelegate.cpp"
