// The program's composition as `orb` builds it: the delegate with the real
// screens, the application model on the real adapters and client API (the
// bus harness stands for the stack the start brings up), every port and hook
// read back from the objects that hold it; then the effects of those that
// the other tests do not walk: the crash mail of the last run, the
// portraits through their cache, the login user's portrait kept.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QUrlQuery>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "base/ndalertviewcontroller.h"
#include "gui_fixture.h"
#include "login/loginviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/loginmodel.h"
#include "orb/crash.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "shell/appdelegate.h"
#include "shell/composition.h"
#include "shell_fixture.h"
#include "picture_server.h"
#include "urlcatch_fixture.h"
#include "zurtest/run_program.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

extern char** environ;

namespace composition_test {

using orbui::AppDelegate;
using orbui::OrbComposition;

// A program of the build beside this test program's folder.
std::string BuildProgram(const std::string& name) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  const std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/')) + "/../bin/" + name;
}

// Runs the crash handler's peer with the command (this test's folders in
// its environment) to its end, at most 30 s; its wait status.
int RunCrashPeer(const std::string& command) {
  return zurtest::RunDiscardingOutput({BuildProgram("orbmodel_crash_peer"), command}, 30000);
}

class CompositionTest : public orbuitest::GuiTest {
 protected:
  void TearDown() override {
    drain();
    AppDelegate::releaseForTesting();
    drain();
    orbui::OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->hide();
    orbui::OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->setEnabled(true);
    orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>()->hide();
    OrbComposition::setPortraitSourceForTesting(nullptr);
    // The program's windows and pages were made over this test's folders
    // and stack: the next test makes its own.
    orbui::OrbMacWindowController::releaseAllInstances();
    orbui::OrbViewController::releaseAllInstances();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drain();
    // The launch named this thread the program's main thread; the tests
    // after this one run as the view tests do, without a marked thread
    // (the mark moves to a thread that has ended).
    std::thread([] { mtc::platform::MainQueue::markMainThread(); }).join();
    orb::OrbModel::setIsInMeeting(false);
    orb::NDVersionUtil::resetForTesting();
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath("", 0);
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath("", 1);
    orbuitest::GuiTest::TearDown();
  }

  // The delegate as `orb` makes it (its own screens and composition), on
  // this test's stack; launched and started.
  AppDelegate& Started() {
    AppDelegate::Options options;
    options.host = host_;
    options.readOwnerReport = false;
    options.instancePath = QStringLiteral("-");
    options.watchSleep = false;
    options.forcedExit = false;
    AppDelegate& app = AppDelegate::resetForTesting(options);
    app.applicationDidFinishLaunching();
    drain();
    EXPECT_TRUE(app.serviceStarted());
    return app;
  }

  std::shared_ptr<shelltest::RecordingHost> host_ = std::make_shared<shelltest::RecordingHost>();
};

// Every port and hook of the program, as the table says it is filled; a row
// left empty on purpose says why. A port the composition does not report,
// or one it reports that the table does not know, fails too.
TEST_F(CompositionTest, EveryPortAndHookIsFilledAsTheProgramBuildsIt) {
  AppDelegate& app = Started();
  // The main window's pages, as the login's success shows them.
  (void)orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
  drain();

  enum class Want { kFilled, kEmptyOnPurpose };
  const std::map<std::string, Want> expected = {
      {"shell.ports", Want::kFilled},
      {"shell.quitWhileSharing", Want::kFilled},
      {"app.storeHook", Want::kFilled},
      {"app.crashMailBlock", Want::kFilled},
      {"app.reInitServiceBlock", Want::kEmptyOnPurpose},
      {"model.portraitFetcher", Want::kFilled},
      {"sound.playerFactory", Want::kFilled},
      {"video.viewFactory", Want::kFilled},
      {"meeting.rtcHelper", Want::kFilled},
      {"meeting.terminalStatusRequest", Want::kFilled},
      {"meeting.directoryLookup", Want::kFilled},
      {"meeting.contactQuery", Want::kFilled},
      {"login.saveContactHook", Want::kFilled},
      {"login.portraitFetcher", Want::kFilled},
      {"login.rtcMediaInitHook", Want::kFilled},
      {"meetingList.chatrooms", Want::kFilled},
      {"network.reachability", Want::kFilled},
  };
  const std::vector<OrbComposition::Row> rows = OrbComposition::shared().rows(app);
  std::map<std::string, OrbComposition::Row> byName;
  for (const OrbComposition::Row& row : rows) {
    EXPECT_TRUE(byName.emplace(row.name, row).second) << "two rows named " << row.name;
  }
  for (const auto& [name, want] : expected) {
    const auto it = byName.find(name);
    if (it == byName.end()) {
      ADD_FAILURE() << "no row for " << name;
      continue;
    }
    const OrbComposition::Row& row = it->second;
    if (want == Want::kFilled) {
      EXPECT_TRUE(row.installed) << name << " is empty";
      EXPECT_FALSE(row.filledBy.empty()) << name << " names nothing that fills it";
      EXPECT_TRUE(row.emptyReason.empty()) << name;
    } else {
      EXPECT_FALSE(row.installed) << name;
      EXPECT_FALSE(row.emptyReason.empty()) << name << " is empty without a reason";
    }
  }
  for (const OrbComposition::Row& row : rows) {
    EXPECT_TRUE(expected.count(row.name) == 1) << "the table does not know " << row.name;
  }
}

// No product code is left a stand-in waiting for other work.
TEST_F(CompositionTest, NoStandInIsLeftInTheApplication) {
  const QString app = QDir::cleanPath(QStringLiteral(ORBUI_GOLDEN_DIR "/../../.."));
  ASSERT_TRUE(QFile::exists(app + QStringLiteral("/ui/src/shell/composition.cpp"))) << app.toStdString();
  // Spelled in two pieces so that this file does not find itself.
  const std::vector<QByteArray> marks = {QByteArray("comes") + " with", QByteArray("later") + " issue",
                                         QByteArray("not sent: the API has") + " no such request"};
  QDirIterator files(app, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.txt"),
                           QStringLiteral("*.py"), QStringLiteral("*.sh")},
                     QDir::Files, QDirIterator::Subdirectories);
  int read = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = file.readAll();
    ++read;
    for (const QByteArray& mark : marks) {
      EXPECT_FALSE(text.contains(mark)) << path.toStdString() << " holds \"" << mark.toStdString() << "\"";
    }
  }
  EXPECT_GT(read, 100);
}

// The login page's media hook gives the bridge's facade the account's HD
// right (which the facade sends with the call's configuration).
TEST_F(CompositionTest, TheLoginsMediaHookGivesTheBridgesFacadeTheHdRight) {
  (void)Started();
  auto* login = orbui::OrbViewController::registeredInstance<orbui::LoginViewController>();
  ASSERT_NE(login, nullptr);
  const std::shared_ptr<orb::LoginModel> model = login->loginModel();
  ASSERT_TRUE(model->rtcMediaInitHook);
  model->rtcMediaInitHook(1);
  EXPECT_TRUE(mtrtcmphost::RtcHelper::sharedInstance().ability());
  model->rtcMediaInitHook(0);
  EXPECT_FALSE(mtrtcmphost::RtcHelper::sharedInstance().ability());
}

// A crash of the last run: the next start opens the mail program with the
// report to the support address (once), through the desktop's URL opener
// (no xdg-mime on the path: the opener itself is asked).
TEST_F(CompositionTest, ACrashOfTheLastRunOpensTheMailWithItsReportAtTheNextStart) {
  const int status = RunCrashPeer("segv");
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_EQ(WTERMSIG(status), SIGSEGV);
  const zurtest::TempDir bin("composition-path");
  zurtest::ScopedEnv path({{"PATH", bin.path()}});
  orbuitest::UrlCatcher mail(QStringLiteral("mailto"));
  (void)Started();
  ASSERT_TRUE(waitFor([&] { return !mail.links().empty(); }));
  ASSERT_EQ(mail.links().size(), 1u);
  const QUrl& link = mail.links().front();
  EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(link.path(), QString::fromLatin1(orb::AppDelegateModel::kDefaultSupportMail));
  const QUrlQuery query(link);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("崩溃日志"));
  const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
  EXPECT_TRUE(body.contains(QStringLiteral("=============异常崩溃报告=============")));
  EXPECT_TRUE(body.contains(QStringLiteral("崩溃类型:\nlib库崩溃\n崩溃原因:\n%1\n").arg(SIGSEGV))) << body.toStdString();

  // Reported: the start after it offers nothing.
  AppDelegate::releaseForTesting();
  drain();
  (void)Started();
  drain();
  EXPECT_EQ(mail.links().size(), 1u);
}

// Qt's lines while a test runs (then the handler before).
class QtLines {
 public:
  QtLines() { previous_ = qInstallMessageHandler(&QtLines::handle); }
  ~QtLines() { qInstallMessageHandler(previous_); }
  static std::string Text() { return text_; }

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    text_ += message.toStdString() + "\n";
  }
  static inline QtMessageHandler previous_ = nullptr;
  static inline std::string text_;
};

// Where no mail program takes the report, the window says so (the support
// address, the file that keeps the report) and the link, which holds the
// whole report, never reaches the terminal: the desktop names no handler
// for mailto links (xdg-mime answers nothing), or there is no xdg-mime and
// the desktop's opener refuses. A handler named opens the mail.
TEST_F(CompositionTest, ACrashReportWithoutAMailProgramIsToldInTheWindow) {
  struct Row {
    const char* name;
    const char* xdgMime;  // the script's answer; null: no xdg-mime on the path
    bool opener;          // the desktop's opener takes mailto links
    bool mailOpens;
  };
  const Row rows[] = {
      {"the desktop names no mail handler", "", true, false},
      {"no xdg-mime, the opener refuses", nullptr, false, false},
      {"the desktop names a mail handler", "mail-client.desktop", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int status = RunCrashPeer("segv");
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const zurtest::TempDir bin("composition-path");
    if (row.xdgMime != nullptr) {
      const std::string script = bin.path() + "/xdg-mime";
      QFile file(QString::fromStdString(script));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("#!/bin/sh\n[ \"$*\" = \"query default x-scheme-handler/mailto\" ] || exit 2\necho '") +
                 row.xdgMime + "'\n");
      file.close();
      ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
    }
    zurtest::ScopedEnv path({{"PATH", bin.path()}});
    std::unique_ptr<orbuitest::UrlCatcher> mail;
    if (row.opener) mail = std::make_unique<orbuitest::UrlCatcher>(QStringLiteral("mailto"));
    orbui::NDAlertViewController::resetSeam();
    const QtLines lines;
    (void)Started();
    ASSERT_TRUE(waitFor([&] {
      return (mail != nullptr && !mail->links().empty()) ||
             orbui::NDAlertViewController::lastShownText() == QStringLiteral("程序上次异常退出");
    })) << "neither the mail nor a notice";
    if (row.mailOpens) {
      EXPECT_EQ(mail->links().size(), 1u);
      EXPECT_EQ(orbui::NDAlertViewController::shownCount(), 0);
    } else {
      if (mail != nullptr) EXPECT_TRUE(mail->links().empty());
      auto* sheet = find<QMessageBox>(QStringLiteral("NDAlertSheet"));
      ASSERT_NE(sheet, nullptr);
      const std::string text = sheet->informativeText().toStdString();
      EXPECT_NE(text.find(orb::AppDelegateModel::kDefaultSupportMail), std::string::npos) << text;
      EXPECT_NE(text.find("CrashFile.txt"), std::string::npos) << text;
      ASSERT_TRUE(click(QStringLiteral("NDAlertSheetButton0")));
    }
    EXPECT_EQ(QtLines::Text().find("mailto:"), std::string::npos) << QtLines::Text();
    EXPECT_EQ(QtLines::Text().find("异常崩溃报告"), std::string::npos) << QtLines::Text();
    AppDelegate::releaseForTesting();
    drain();
  }
}

// A queried user's portrait: fetched over HTTP once, then read from the
// profile's cache (0600 in a 0700 folder); no other scheme is fetched.
TEST_F(CompositionTest, APortraitIsFetchedOnceAndThenReadFromTheProfilesCache) {
  (void)Started();
  orbuitest::PictureServer server(std::string("\x89PNG\r\n\x1a\nportrait-bytes", 22));
  const std::string url = server.Url("/portraits/alice-64.png");
  const std::vector<uint8_t> want = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 'p', 'o', 'r',
                                     't',  'r', 'a', 'i', 't',  '-',  'b',  'y', 't', 'e', 's'};
  const std::optional<std::vector<uint8_t>> first = orb::NovadeskFunction::fetchInstalledPortrait(url);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, want);
  EXPECT_EQ(server.Requests(), 1);
  const std::optional<std::vector<uint8_t>> second = orb::NovadeskFunction::fetchInstalledPortrait(url);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, want);
  EXPECT_EQ(server.Requests(), 1) << "the second look-up is the cache's";

  const std::string folder = OrbComposition::portraitCacheFolder();
  EXPECT_EQ(folder, CacheHome() + "/orb/Portraits");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const QStringList files = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  ASSERT_EQ(::stat((folder + "/" + files.front().toStdString()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another URL is another file; a file URL is never read.
  EXPECT_TRUE(orb::NovadeskFunction::fetchInstalledPortrait(server.Url("/portraits/bob-64.png")).has_value());
  EXPECT_EQ(server.Requests(), 2);
  EXPECT_FALSE(orb::NovadeskFunction::fetchInstalledPortrait("file://" + folder + "/" + files.front().toStdString())
                   .has_value());
}

// The login hands the process state the contact with the portraits it has
// just fetched: the account record that follows keeps them.
TEST_F(CompositionTest, TheAccountRecordKeepsThePortraitTheLoginFetched) {
  (void)Started();
  auto contact = std::make_shared<orb::ContactData>();
  contact->portrait64 = std::vector<uint8_t>{1, 2, 3, 4};
  orb::OrbModel::setLoginUserContactData(contact);
  TMTWbParse_Quor_EntUser_Api record;
  std::memset(&record, 0, sizeof record);
  std::strncpy(record.achEntname, "Alice", sizeof record.achEntname - 1);
  std::strncpy(record.achPortrait64, "http://127.0.0.1:9/unreachable-64.png", sizeof record.achPortrait64 - 1);
  orb::OrbModel::setLoginUserInfo(record);
  const std::shared_ptr<const orb::ContactData> after = orb::OrbModel::getLoginUserContactData();
  ASSERT_NE(after, nullptr);
  ASSERT_TRUE(after->portrait64.has_value());
  EXPECT_EQ(*after->portrait64, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(after->name, orb::OptText("Alice"));
}

}  // namespace composition_test
