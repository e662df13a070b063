#include "settings/generalsettingviewcontroller.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "chat/chatimages.h"
#include "base/ndalertviewcontroller.h"
#include "base/textlabel.h"
#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/settings/settingmodel.h"
#include "settings/loginsettingviewcontroller.h"

namespace orbui {

namespace generalsettingvc_local {

constexpr const char* kOnImage = "勾选框_已勾选";
constexpr const char* kOffImage = "勾选框_未勾选";
constexpr const char* kNoSize = "0 MB";

// nftw keeps no user pointer: the walk's sum lives here, one per thread.
thread_local int64_t g_walkSum = 0;

// The page's worker: walks and clean-ups in the order asked, off the
// window's thread.
const std::shared_ptr<mtc::platform::DispatchQueue>& folderQueue() {
  static const std::shared_ptr<mtc::platform::DispatchQueue> queue =
      mtc::platform::DispatchQueue::serial("orb.settings.folders");
  return queue;
}

int addItemSize(const char* /*path*/, const struct stat* info, int flag, struct FTW* where) {
  if (where->level == 0) return 0;  // the folder itself
  if (flag == FTW_NS) return 0;     // gone meanwhile
  g_walkSum += static_cast<int64_t>(info->st_size);
  return 0;
}

void logRemoval(const std::string& path, int error) {
  orb::ConsoleLog("removeItemAtPath: " + path + " " + std::strerror(error));
}

int removeItem(const char* path, const struct stat* /*info*/, int flag, struct FTW* /*where*/) {
  const int rc = (flag == FTW_DP || flag == FTW_D) ? ::rmdir(path) : ::unlink(path);
  if (rc != 0) logRemoval(path, errno);
  return 0;
}

int emptyLogItem(const char* path, const struct stat* info, int flag, struct FTW* where) {
  if (where->level == 0 || flag == FTW_NS) return 0;
  if (flag == FTW_D || flag == FTW_DP || flag == FTW_DNR) return 0;  // folders stay
  if (flag == FTW_F && S_ISREG(info->st_mode)) {
    // In place: a writer that holds the file open goes on writing into it.
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      logRemoval(path, errno);
    } else {
      ::close(fd);
    }
    return 0;
  }
  // Links (never followed), sockets, FIFOs, devices.
  if (::unlink(path) != 0) logRemoval(path, errno);
  return 0;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string loginAccount() {
  const std::shared_ptr<const orb::ContactData> contact = orb::OrbModel::getLoginUserContactData();
  if (!contact || !contact->niid) return std::string();
  return *contact->niid;
}

void setSwitchImage(QPushButton* button, bool on) {
  setNamedImage(button, QString::fromUtf8(on ? kOnImage : kOffImage));
  button->setChecked(on);
}

QString totalText(const QString& size, bool spaced) {
  return (spaced ? QStringLiteral("聊天记录及日志文件已用 %1") : QStringLiteral("聊天记录及日志文件已用%1")).arg(size);
}

}  // namespace generalsettingvc_local

namespace l_gsvc = generalsettingvc_local;

GeneralSettingViewController::GeneralSettingViewController(QWidget* parent)
    : OrbMacViewController(parent), settingModel(orb::SettingModel::create()) {
  setObjectName(QStringLiteral("GeneralSettingViewController"));
}

GeneralSettingViewController::~GeneralSettingViewController() {
  if (settingModel) settingModel->setGetChatRecordSizeResultBlock(nullptr);
}

void GeneralSettingViewController::loadView() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  auto* reminders = makeTextLabel(QStringLiteral("提醒"), this);
  reminders->setGeometry(40, 30, 100, 20);
  chatMessageReminderButton = named(new QPushButton(QStringLiteral("新消息提醒"), this), "chatMessageReminderButton");
  meetingCallReminderButton = named(new QPushButton(QStringLiteral("会议呼叫铃声"), this), "meetingCallReminderButton");
  meetingPollReminderButton = named(new QPushButton(QStringLiteral("会议轮询提示音"), this), "meetingPollReminderButton");
  int top = 60;
  for (QPushButton* button : {chatMessageReminderButton, meetingCallReminderButton, meetingPollReminderButton}) {
    button->setCheckable(true);
    button->setFlat(true);
    button->setAccessibleName(button->text());
    button->setGeometry(40, top, 200, 24);
    top += 34;
  }
  totalStorageLabel = named(makeTextLabel(this), "totalStorageLabel");
  totalStorageLabel->setGeometry(40, 180, 400, 20);
  auto* chatTitle = makeTextLabel(QStringLiteral("聊天记录"), this);
  chatTitle->setGeometry(40, 214, 100, 24);
  chatRecordStorageLabel = named(makeTextLabel(this), "chatRecordStorageLabel");
  chatRecordStorageLabel->setGeometry(150, 214, 120, 24);
  clearChatRecordButton = named(new QPushButton(QStringLiteral("清理"), this), "clearChatRecordButton");
  clearChatRecordButton->setGeometry(300, 214, 70, 24);
  auto* logTitle = makeTextLabel(QStringLiteral("日志文件"), this);
  logTitle->setGeometry(40, 250, 100, 24);
  logFileStorageLabel = named(makeTextLabel(this), "logFileStorageLabel");
  logFileStorageLabel->setGeometry(150, 250, 120, 24);
  clearLogfileButton = named(new QPushButton(QStringLiteral("清理"), this), "clearLogfileButton");
  clearLogfileButton->setGeometry(300, 250, 70, 24);

  connect(chatMessageReminderButton, &QPushButton::clicked, this, [this] { chatMessageReminderButtonClicked(); });
  connect(meetingCallReminderButton, &QPushButton::clicked, this, [this] { meetingCallReminderButtonClicked(); });
  connect(meetingPollReminderButton, &QPushButton::clicked, this, [this] { meetingPollReminderButtonClicked(); });
  connect(clearChatRecordButton, &QPushButton::clicked, this, [this] { chatRecordClearButtonClicked(); });
  connect(clearLogfileButton, &QPushButton::clicked, this, [this] { logFileClearButtonClicked(); });
}

void GeneralSettingViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<GeneralSettingViewController> weak(this);
  settingModel->setGetChatRecordSizeResultBlock([weak](uint64_t bytes) {
    mtc::platform::MainQueue::async([weak, bytes] {
      if (weak) weak->setFileSizeViewWithChatRecordSize(static_cast<int64_t>(bytes));
    });
  });
}

void GeneralSettingViewController::viewWillAppear() {
  loadViewIfNeeded();
  // 1.
  setSwitchImages();
  // 2. The folders' sizes come back from the walk.
  logsSize_ = 0;
  picturesSize_ = 0;
  walkFolderSizes();
  setFileSizeViewWithChatRecordSize(0);
  // 3. The chat texts' size comes back through the block.
  settingModel->getChatRecordSize();
}

void GeneralSettingViewController::walkFolderSizes() {
  const uint64_t walk = ++walk_;
  QPointer<GeneralSettingViewController> weak(this);
  l_gsvc::folderQueue()->async([weak, walk, logs = logFolderPath(), p2p = p2pChatPicturesPath(),
                                 rooms = chatroomPicturesPath()] {
    const int64_t logsSize = getFolderSizeAtPath(logs);
    const int64_t picturesSize = getFolderSizeAtPath(p2p) + getFolderSizeAtPath(rooms);
    mtc::platform::MainQueue::async([weak, walk, logsSize, picturesSize] {
      if (!weak || walk != weak->walk_) return;
      // A figure counted before its folder was cleaned is not shown.
      if (walk > weak->logsCleanedAt_) weak->logsSize_ = logsSize;
      if (walk > weak->picturesCleanedAt_) weak->picturesSize_ = picturesSize;
      weak->showSizes();
    });
  });
}

void GeneralSettingViewController::setSwitchImages() {
  l_gsvc::setSwitchImage(chatMessageReminderButton, settingModel->isChatMessageReminder());
  l_gsvc::setSwitchImage(meetingCallReminderButton, settingModel->isVideoConferenceBell());
  l_gsvc::setSwitchImage(meetingPollReminderButton, settingModel->isMeetingPoll());
}

// ---- the sizes

std::string GeneralSettingViewController::logFolderPath() {
  return orb::ConfigFileController::configFilePathInApplicationSupport() + "/log";
}

std::string GeneralSettingViewController::p2pChatPicturesPath() {
  const std::string account = l_gsvc::loginAccount();
  return account.empty() ? std::string() : orb::ConfigFileController::getP2pChatPicturesPathByAccount(account);
}

std::string GeneralSettingViewController::chatroomPicturesPath() {
  const std::string account = l_gsvc::loginAccount();
  return account.empty() ? std::string() : orb::ConfigFileController::getChatroomPicturesPathByAccount(account);
}

void GeneralSettingViewController::setFileSizeViewWithChatRecordSize(int64_t chatRecordSize) {
  chatRecordSize_ = chatRecordSize;
  showSizes();
}

void GeneralSettingViewController::showSizes() {
  // 1.
  const int64_t chatRecordSize = chatRecordSize_;
  const int64_t logs = logsSize_;
  const int64_t pictures = picturesSize_;
  // 2.
  logFileStorageLabel->setText(sizeOfFile(logs));
  chatRecordStorageLabel->setText(sizeOfFile(chatRecordSize + pictures));
  totalStorageLabel->setText(l_gsvc::totalText(sizeOfFile(chatRecordSize + pictures + logs), true));
  // 3.
  clearLogfileButton->setEnabled(logFileStorageLabel->text() != QString::fromUtf8(l_gsvc::kNoSize));
  clearChatRecordButton->setEnabled(chatRecordStorageLabel->text() != QString::fromUtf8(l_gsvc::kNoSize));
}

int64_t GeneralSettingViewController::getFolderSizeAtPath(const std::string& path) {
  if (path.empty() || !l_gsvc::isFolder(path)) return 0;
  l_gsvc::g_walkSum = 0;
  ::nftw(path.c_str(), &l_gsvc::addItemSize, 16, FTW_PHYS);
  return l_gsvc::g_walkSum;
}

QString GeneralSettingViewController::sizeOfFile(int64_t n) {
  if (n == 0) return QString::fromUtf8(l_gsvc::kNoSize);
  if (n < 1000) return QStringLiteral("%1 B").arg(n);
  if (n < 1000 * 1000) return QString::asprintf("%.1f KB", static_cast<double>(n) / 1000.0);
  if (n < 1000 * 1000 * 1000) return QString::asprintf("%.1f MB", static_cast<double>(n) / 1000000.0);
  return QString::asprintf("%.2f GB", static_cast<double>(n) / 1000000000.0);
}

// ---- the clean-ups

void GeneralSettingViewController::clearFolderWithPath(const std::string& path) {
  if (path.empty() || !l_gsvc::isFolder(path)) return;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back(path + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& item : entries) {
    if (l_gsvc::isFolder(item)) {
      ::nftw(item.c_str(), &l_gsvc::removeItem, 16, FTW_PHYS | FTW_DEPTH);
    } else if (::unlink(item.c_str()) != 0) {
      l_gsvc::logRemoval(item, errno);
    }
  }
}

void GeneralSettingViewController::clearLogFolderWithPath(const std::string& path) {
  if (path.empty() || !l_gsvc::isFolder(path)) return;
  ::nftw(path.c_str(), &l_gsvc::emptyLogItem, 16, FTW_PHYS | FTW_DEPTH);
}

// ---- the actions

void GeneralSettingViewController::chatMessageReminderButtonClicked() {
  settingModel->changeIsChatMessageReminder();
  l_gsvc::setSwitchImage(chatMessageReminderButton, settingModel->isChatMessageReminder());
}

void GeneralSettingViewController::meetingCallReminderButtonClicked() {
  settingModel->changeIsVideoConferenceBell();
  l_gsvc::setSwitchImage(meetingCallReminderButton, settingModel->isVideoConferenceBell());
}

void GeneralSettingViewController::meetingPollReminderButtonClicked() {
  settingModel->changeIsMeetingPoll();
  l_gsvc::setSwitchImage(meetingPollReminderButton, settingModel->isMeetingPoll());
}

void GeneralSettingViewController::chatRecordClearButtonClicked() {
  // 1. The account as it is now.
  const std::string p2p = p2pChatPicturesPath();
  const std::string chatroom = chatroomPicturesPath();
  // 2.
  auto* alert = shareInstance<NDAlertViewController>();
  alert->showInView(shareInstance<LoginSettingViewController>());
  QPointer<GeneralSettingViewController> weak(this);
  alert->initWithAlertTitleString(QStringLiteral("您确定要清理全部聊天记录吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [weak, p2p, chatroom] {
                                    if (!weak) return;
                                    // 3. The pictures go on the worker (a walk asked after waits for it).
                                    l_gsvc::folderQueue()->async([p2p, chatroom] {
                                      clearFolderWithPath(p2p);
                                      clearFolderWithPath(chatroom);
                                    });
                                    weak->picturesCleanedAt_ = weak->walk_;
                                    weak->chatRecordSize_ = 0;
                                    weak->picturesSize_ = 0;
                                    weak->settingModel->clearAllChatRecord();
                                    weak->chatRecordStorageLabel->setText(sizeOfFile(0));
                                    weak->totalStorageLabel->setText(
                                        l_gsvc::totalText(weak->logFileStorageLabel->text(), false));
                                    weak->clearChatRecordButton->setEnabled(false);
                                  });
}

void GeneralSettingViewController::logFileClearButtonClicked() {
  auto* alert = shareInstance<NDAlertViewController>();
  alert->showInView(shareInstance<LoginSettingViewController>());
  QPointer<GeneralSettingViewController> weak(this);
  alert->initWithAlertTitleString(QStringLiteral("您确定要清理全部日志文件吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [weak] {
                                    if (!weak) return;
                                    // Emptied and measured again on the worker.
                                    weak->logsCleanedAt_ = weak->walk_;
                                    l_gsvc::folderQueue()->async([weak, logs = logFolderPath()] {
                                      clearLogFolderWithPath(logs);
                                      const int64_t left = getFolderSizeAtPath(logs);
                                      mtc::platform::MainQueue::async([weak, left] {
                                        if (!weak) return;
                                        weak->logsSize_ = left;
                                        weak->logFileStorageLabel->setText(sizeOfFile(left));
                                        weak->totalStorageLabel->setText(
                                            l_gsvc::totalText(weak->chatRecordStorageLabel->text(), false));
                                        weak->clearLogfileButton->setEnabled(false);
                                      });
                                    });
                                  });
}

}  // namespace orbui
