// The crash report offered by mail (see crashmail.h).

#include "shell/crashmail.h"

#include <QApplication>
#include <QByteArray>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "base/ndalertviewcontroller.h"
#include "base/orbviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "orb/configfile.h"
#include "shell/shelllog.h"

namespace orbui {

namespace crashmail_local {

// How long the desktop's handler may take to answer.
constexpr int kHandlerQueryMs = 5000;

// While it lives, Qt's own lines that quote the link (the desktop's opener
// naming what it could not open: the whole report) are dropped; every
// other line goes on as before. Main thread only.
class QuietLinkWarnings {
 public:
  // The link is stored before the handler goes in, so the handler has text to compare from its
  // first message. The state is static because Qt takes a plain function pointer with no user
  // data; two of these objects must therefore never be alive at the same time.
  explicit QuietLinkWarnings(const QUrl& link) {
    link_ = link.toString();
    previous_ = qInstallMessageHandler(&QuietLinkWarnings::handle);
  }
  // The earlier handler goes back first; only then are the statics it relied on cleared.
  ~QuietLinkWarnings() {
    qInstallMessageHandler(previous_);
    previous_ = nullptr;
    link_.clear();
  }
  QuietLinkWarnings(const QuietLinkWarnings&) = delete;
  QuietLinkWarnings& operator=(const QuietLinkWarnings&) = delete;

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The empty check matters because contains() is true for an empty string, which would swallow
    // every message. The first 64 characters are enough to recognise the link.
    if (!link_.isEmpty() && message.contains(link_.left(64))) {
      shellLog("crash mail: the desktop's opener refused the link");
      return;
    }
    if (previous_ != nullptr) previous_(type, context, message);
  }
  static inline QtMessageHandler previous_ = nullptr;
  static inline QString link_;
};

// The active window comes first, then the window of the registered login page; null when neither
// exists.
QWidget* noticeParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (auto* login = OrbViewController::registeredInstance<LoginViewController>()) return login->window();
  return nullptr;
}

void tellNoMailProgram(const QUrl& link) {
  shellLog("crash mail: no mail program, the window says so");
  // path() leaves out everything after the question mark: for mailto:ADDRESS?subject=S&body=B it
  // gives ADDRESS alone, so the report text stays out of the window.
  QString text = QStringLiteral("没有找到邮件程序，崩溃报告没有发出。请把报告发给技术支持：%1").arg(link.path());
  const QString saved = QString::fromStdString(orb::ConfigFileController::crashContentPath());
  if (!saved.isEmpty() && QFileInfo::exists(saved)) text += QStringLiteral("\n报告保存在：%1").arg(saved);
  NDAlertViewController::showSheet(noticeParent(), QStringLiteral("程序上次异常退出"), text,
                                   {QStringLiteral("确定")}, nullptr);
}

void openOrTell(const QUrl& link) {
  bool opened = false;
  {
    // The inner block ends the filter right after the opener returns, before any of the log lines
    // or the sheet below.
    QuietLinkWarnings quiet(link);
    opened = QDesktopServices::openUrl(link);
  }
  if (opened) {
    shellLog("crash mail: the report is offered");
  } else {
    tellNoMailProgram(link);
  }
}

}  // namespace crashmail_local

void offerCrashMail(const std::string& mailto) {
  using namespace crashmail_local;
  // The text must already be percent-encoded; strict mode gives an invalid link for malformed
  // input, and an empty string is invalid too. Both end with a log line and no window.
  const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(mailto), QUrl::StrictMode);
  if (!link.isValid()) {
    shellLog("crash mail: the link is not valid");
    return;
  }
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty()) {
    openOrTell(link);
    return;
  }
  // The desktop's handler of mailto links, asked on the main loop.
  auto* query = new QProcess(qApp);
  query->setStandardInputFile(QProcess::nullDevice());
  query->setStandardErrorFile(QProcess::nullDevice());
  // Shared by the two callbacks so that just one of them acts on the answer.
  auto decided = std::make_shared<bool>(false);
  QObject::connect(query, &QProcess::finished, query, [query, link, decided](int code, QProcess::ExitStatus status) {
    if (*decided) return;
    *decided = true;
    // Exit code 0 alone is not enough: output that is blank after trimming counts as no handler.
    const bool named =
        status == QProcess::NormalExit && code == 0 && !query->readAllStandardOutput().trimmed().isEmpty();
    // Deleted later, since the process object is still emitting the signal that runs this code.
    query->deleteLater();
    if (named) {
      openOrTell(link);
    } else {
      tellNoMailProgram(link);
    }
  });
  QObject::connect(query, &QProcess::errorOccurred, query, [query, link, decided](QProcess::ProcessError error) {
    // A program that never started sends no finished signal, so this is the only callback that can
    // act then. Other errors, such as a crash, are left to the finished callback.
    if (error != QProcess::FailedToStart || *decided) return;
    *decided = true;
    query->deleteLater();
    openOrTell(link);
  });
  // Killing the query makes it finish with CrashExit, so a handler silent for 5000 ms is treated
  // as no mail program. With the query as context, the timer dies with it.
  QTimer::singleShot(kHandlerQueryMs, query, [query] { query->kill(); });
  // Started after both connections, so that an immediate failure is not missed.
  query->start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
}

}  // namespace orbui
