// The general settings page: the switches over the settings file, the
// three sizes and their texts, and both clean-ups behind the alert (the
// logs emptied in place, links never followed).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/ndalertviewcontroller.h"
#include "gui_fixture.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/chat/chatmodel.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/settings/settingmodel.h"
#include "orb/store/orboperation.h"
#include "orb/store/chatstore.h"
#include "orb/store/storehub.h"
#include "settings/generalsettingviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace setgeneral_page_test_local {

namespace fs = std::filesystem;
using orbui::GeneralSettingViewController;
using orbui::NDAlertViewController;

// Runs the general settings page against real log and picture files and checks its labels, its
// buttons and what is left on disk. A test writes files first, then makes the page appear, which
// only queues the measuring; draining the queues runs the walk and brings the sizes to the labels.
// Clean-ups go through an alert whose answer must be set before the button is pressed. The page is
// a shared instance, so the fixture empties the log folder before each test, and expected sizes
// are built from the same rules the page uses: file bytes, plus the own size of subfolders and
// links.
void WriteBytes(const std::string& path, size_t n) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << std::string(n, 'x');
}

// The context id is also the last digit of the local time, so 3 gives "10:00:03". Keep it within 0
// to 9: 10 would give "10:00:010", which is no valid time.
orb::ChatData SetgeneralChat(const char* type, const char* body, int32_t contextId) {
  orb::ChatData chat;
  chat.strChatJid = std::string("bob@orb.test");
  chat.strSourceJid = std::string("setgeneral@orb.test");
  chat.strType = std::string(type);
  chat.strMsgInfo = std::string(body);
  chat.strLocalTime = "2027-01-01 10:00:0" + std::to_string(contextId);
  chat.nContextID = contextId;
  return chat;
}

// The page is not created here but reached through the login settings window, as shared instances.
// The pointers are therefore borrowed: nothing in the fixture deletes them, and the tests must
// leave no state behind that the next one would trip over.
class SetgeneralPageTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    orb::ConfigFileController::createSystemSettingConfigFile();
    auto contact = std::make_shared<orb::ContactData>();
    contact->niid = "setgeneral-user";
    orb::OrbModel::setLoginUserContactData(contact);
    logs = GeneralSettingViewController::logFolderPath();
    // Whatever the stack wrote so far is not this test's.
    GeneralSettingViewController::clearLogFolderWithPath(logs);
    // Tests put links straight into this folder, and symlink() makes no parent folders, so it has
    // to exist whatever the clearing left. The call does nothing when the folder is already there.
    fs::create_directories(logs);
    orbui::LoginSettingWindowController::frontSettingWindow();
    switcher = orbui::OrbViewController::shareInstance<orbui::LoginSettingViewController>();
    // With these two arguments the switcher must land on the general page. The assertion below
    // compares pointers, so it proves that the page under test is the very one the window shows,
    // not another instance.
    switcher->initLoginSettingViewWithLoginSuccess(true, false);
    drain();
    page = orbui::OrbViewController::shareInstance<GeneralSettingViewController>();
    ASSERT_EQ(switcher->shownPage(), page);
  }
  void TearDown() override {
    // The window may not be registered if SetUp stopped early, hence the null check. The logged-in
    // contact below is global state and is taken back before the base fixture goes down.
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<orbui::LoginSettingWindowController>()) {
      window->close();
    }
    orb::OrbModel::setLoginUserContactData(nullptr);
    GuiTest::TearDown();
  }
  void Appear() {
    // Appearing alone leaves the old labels in place; they are right only once the drain has run
    // the worker's walk and then its answer on the main queue.
    page->viewWillAppear();
    drain();
  }
  // The main queue and the window's events only: the dispatch queues wait.
  static void RunMainOnly() {
    // Both queues are run in each pass, since either may put work on the other, and the loop ends
    // at the first pass that handled nothing. The limit of 100 passes keeps events that keep
    // renewing themselves from hanging the test.
    for (int i = 0; i < 100 && mtc::platform::MainQueue::drain() + drainQtEvents() > 0; ++i) {
    }
  }
  static int64_t LogBaseline() { return GeneralSettingViewController::getFolderSizeAtPath(GeneralSettingViewController::logFolderPath()); }

  std::string logs;
  orbui::LoginSettingViewController* switcher = nullptr;
  GeneralSettingViewController* page = nullptr;
};

TEST_F(SetgeneralPageTest, SizeTextsInDecimalUnits) {
  struct Row {
    int64_t n;
    const char* text;
  };
  // The unit is chosen before rounding: 999999 is below a million, so it stays in KB, and 999.999
  // rounds to "1000.0 KB". KB and MB take one decimal, GB takes two. Zero is "0 MB" rather than "0
  // B", and a negative number is printed as plain bytes.
  const Row rows[] = {{0, "0 MB"},          {1, "1 B"},           {999, "999 B"},           {-5, "-5 B"},
                      {1000, "1.0 KB"},     {999999, "1000.0 KB"}, {1500000, "1.5 MB"},    {999999999, "1000.0 MB"},
                      {2000000000, "2.00 GB"}, {1000000000, "1.00 GB"}};
  for (const Row& row : rows) {
    EXPECT_EQ(GeneralSettingViewController::sizeOfFile(row.n), QString::fromUtf8(row.text)) << row.n;
  }
}

TEST_F(SetgeneralPageTest, NoLogsAndNoChatDataReadZeroAndDisableBothCleanUps) {
  // The other checks mean nothing if log files are left over, so the test stops here in that case.
  // It also shows that the log folder's own size is not counted.
  ASSERT_EQ(LogBaseline(), 0);
  Appear();
  EXPECT_EQ(page->logFileStorageLabel->text(), QStringLiteral("0 MB"));
  EXPECT_EQ(page->chatRecordStorageLabel->text(), QStringLiteral("0 MB"));
  EXPECT_EQ(page->totalStorageLabel->text(), QStringLiteral("聊天记录及日志文件已用 0 MB"));
  EXPECT_FALSE(page->clearLogfileButton->isEnabled());
  EXPECT_FALSE(page->clearChatRecordButton->isEnabled());
}

TEST_F(SetgeneralPageTest, TheSizesAddTheFoldersAndTheChatTextsAndNeverFollowALink) {
  WriteBytes(logs + "/mt.log", 999);
  WriteBytes(logs + "/old/mt1.log", 500);
  // A link under the log folder to a big file elsewhere: counted as a link.
  const std::string outside = Home() + "/outside.bin";
  WriteBytes(outside, 3'000'000);
  ASSERT_EQ(::symlink(outside.c_str(), (logs + "/linked").c_str()), 0);
  // This link points to a whole folder. If the walk followed it, everything under the home, the
  // 3,000,000 byte file included, would be added to the logs.
  ASSERT_EQ(::symlink(Home().c_str(), (logs + "/home").c_str()), 0);
  struct stat folder {};
  // Sizes of folders differ between file systems, so they are read here instead of written as
  // constants. lstat describes the link itself, whose size is the length of its target path, where
  // stat would report the target.
  ASSERT_EQ(::lstat((logs + "/old").c_str(), &folder), 0);
  struct stat link1 {}, link2 {};
  ASSERT_EQ(::lstat((logs + "/linked").c_str(), &link1), 0);
  ASSERT_EQ(::lstat((logs + "/home").c_str(), &link2), 0);
  // The two files give 1499 bytes, and the subfolder and both links add their own sizes. The log
  // folder itself is left out of the sum.
  const int64_t expectedLogs = 999 + 500 + folder.st_size + link1.st_size + link2.st_size;
  EXPECT_EQ(GeneralSettingViewController::getFolderSizeAtPath(logs), expectedLogs);
  // A path that does not exist counts as 0 and is no error.
  EXPECT_EQ(GeneralSettingViewController::getFolderSizeAtPath(logs + "/nothing"), 0);

  WriteBytes(GeneralSettingViewController::p2pChatPicturesPath() + "/2026-12/a.png", 400);
  WriteBytes(GeneralSettingViewController::chatroomPicturesPath() + "/b.png", 100);
  struct stat month {};
  ASSERT_EQ(::lstat((GeneralSettingViewController::p2pChatPicturesPath() + "/2026-12").c_str(), &month), 0);
  Appear();
  // The size of the chat texts is handed in, and the page adds the picture folders it has already
  // measured: 1500 + 400 + 100 plus the month folder's own size. No drain follows, so the labels
  // must be filled before the call returns.
  page->setFileSizeViewWithChatRecordSize(1500);
  const int64_t chat = 1500 + 400 + 100 + month.st_size;
  EXPECT_EQ(page->logFileStorageLabel->text(), GeneralSettingViewController::sizeOfFile(expectedLogs));
  EXPECT_EQ(page->chatRecordStorageLabel->text(), GeneralSettingViewController::sizeOfFile(chat));
  EXPECT_EQ(page->totalStorageLabel->text(),
            QStringLiteral("聊天记录及日志文件已用 ") + GeneralSettingViewController::sizeOfFile(chat + expectedLogs));
  EXPECT_TRUE(page->clearLogfileButton->isEnabled());
  EXPECT_TRUE(page->clearChatRecordButton->isEnabled());
}

// The page appears at once whatever the folders hold: the walk and the
// clean-ups wait on the page's worker queue (run here when the test drains),
// and their answers fill the labels on the main queue. Of two appearances
// in a row only the latest walk's answer counts.
TEST_F(SetgeneralPageTest, ThePageAppearsWithoutWaitingForTheFolders) {
  const std::string p2p = GeneralSettingViewController::p2pChatPicturesPath();
  // The files hold 2000 × 10 = 20000 bytes. The check below asks for strictly more, because the
  // "many" folder's own size is counted too.
  for (int i = 0; i < 2000; ++i) WriteBytes(logs + "/many/" + std::to_string(i) + ".log", 10);
  WriteBytes(p2p + "/2026-12/a.png", 400);
  const int64_t logsSize = GeneralSettingViewController::getFolderSizeAtPath(logs);
  ASSERT_GT(logsSize, 20000);

  page->viewWillAppear();
  EXPECT_EQ(page->logFileStorageLabel->text(), QStringLiteral("0 MB")) << "walked on the window's thread";
  EXPECT_FALSE(page->clearLogfileButton->isEnabled());
  // Written between the two appearances, so the label can only be right if it comes from a walk
  // that saw this file. It lies directly in the log folder, whose own size is not counted, so the
  // sum grows by exactly 1000.
  WriteBytes(logs + "/later.log", 1000);
  page->viewWillAppear();
  drain();
  EXPECT_EQ(page->logFileStorageLabel->text(), GeneralSettingViewController::sizeOfFile(logsSize + 1000));
  EXPECT_TRUE(page->clearLogfileButton->isEnabled());
  ASSERT_TRUE(page->clearChatRecordButton->isEnabled());

  // The pictures' clean-up: the labels at once, the files on the worker.
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  // The handler is called directly because click() runs the worker as well: other tests find the
  // files already cleaned when it returns. Here the state between the answer and the worker's run
  // has to be seen.
  page->chatRecordClearButtonClicked();
  RunMainOnly();  // the answer; the worker's queue waits
  EXPECT_EQ(page->chatRecordStorageLabel->text(), QStringLiteral("0 MB"));
  // The label already reads zero while the picture still exists, so the label does not wait for
  // the deletion.
  EXPECT_TRUE(fs::exists(p2p + "/2026-12/a.png"));
  drain();
  EXPECT_TRUE(fs::is_empty(p2p));
  EXPECT_EQ(page->chatRecordStorageLabel->text(), QStringLiteral("0 MB"));

  // The logs' clean-up: emptied and measured again on the worker.
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  page->logFileClearButtonClicked();
  RunMainOnly();
  // The file still has its full size after the answer, which shows that the emptying is not done
  // on the main queue.
  EXPECT_EQ(fs::file_size(logs + "/later.log"), 1000u);
  drain();
  EXPECT_EQ(fs::file_size(logs + "/later.log"), 0u);
  // Compared with a fresh measurement rather than a fixed text, because anything that stays under
  // the log folder still counts by its own size.
  EXPECT_EQ(page->logFileStorageLabel->text(),
            GeneralSettingViewController::sizeOfFile(GeneralSettingViewController::getFolderSizeAtPath(logs)));
  EXPECT_FALSE(page->clearLogfileButton->isEnabled());
}

TEST_F(SetgeneralPageTest, CleaningTheLogsEmptiesTheOpenLogsInPlaceAndLeavesTheLinkedFiles) {
  const std::string log = logs + "/mt.log";
  WriteBytes(log, 5000);
  const std::string outside = Home() + "/kept.bin";
  WriteBytes(outside, 2000);
  ASSERT_EQ(::symlink(outside.c_str(), (logs + "/linked").c_str()), 0);
  // A writer holding the log open, as the stack does.
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(fd, &before), 0);
  Appear();
  ASSERT_TRUE(page->clearLogfileButton->isEnabled());
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  ASSERT_TRUE(click(QStringLiteral("clearLogfileButton")));
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("您确定要清理全部日志文件吗？"));
  struct stat after {};
  ASSERT_EQ(::stat(log.c_str(), &after), 0);
  // The same inode means the file was cut short and not replaced. With a new file under the old
  // name, the writer's descriptor would go on filling a file that no path reaches.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, 0);
  // The link itself is removed while its target keeps its 2000 bytes. symlink_status looks at the
  // link, so even a link with a missing target would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(logs + "/linked")));
  EXPECT_EQ(fs::file_size(outside), 2000u);
  // The writer goes on into the same file.
  ASSERT_EQ(::write(fd, "next", 4), 4);
  ::close(fd);
  EXPECT_EQ(fs::file_size(log), 4u);
  EXPECT_EQ(page->logFileStorageLabel->text(), QStringLiteral("0 MB"));
  // After a clean-up the total has no space before the size, whereas the text set when the page is
  // filled has one. Both forms are checked as they stand.
  EXPECT_EQ(page->totalStorageLabel->text(),
            QStringLiteral("聊天记录及日志文件已用") + page->chatRecordStorageLabel->text());
  EXPECT_FALSE(page->clearLogfileButton->isEnabled());
}

TEST_F(SetgeneralPageTest, CleaningTheChatRecordsEmptiesBothPictureFoldersButNotALinkedFolder) {
  const std::string p2p = GeneralSettingViewController::p2pChatPicturesPath();
  const std::string rooms = GeneralSettingViewController::chatroomPicturesPath();
  WriteBytes(p2p + "/2026-12/a.png", 400);
  WriteBytes(rooms + "/b.png", 100);
  const std::string elsewhere = Home() + "/elsewhere";
  WriteBytes(elsewhere + "/keep.png", 10);
  // The link sits inside a folder that is emptied. Only the link may go: a recursive deletion that
  // followed it would take keep.png along.
  ASSERT_EQ(::symlink(elsewhere.c_str(), (p2p + "/linked").c_str()), 0);
  // This log gives the total something to show once the chat part is zero: 0 + 1500 bytes reads
  // "1.5 KB". It also proves that the chat clean-up leaves the logs' share alone.
  WriteBytes(logs + "/mt.log", 1500);
  Appear();
  ASSERT_TRUE(page->clearChatRecordButton->isEnabled());
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  ASSERT_TRUE(click(QStringLiteral("clearChatRecordButton")));
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("您确定要清理全部聊天记录吗？"));
  EXPECT_TRUE(fs::is_directory(p2p));
  EXPECT_TRUE(fs::is_empty(p2p));
  EXPECT_TRUE(fs::is_empty(rooms));
  EXPECT_TRUE(fs::exists(elsewhere + "/keep.png"));
  EXPECT_EQ(page->chatRecordStorageLabel->text(), QStringLiteral("0 MB"));
  EXPECT_EQ(page->totalStorageLabel->text(), QStringLiteral("聊天记录及日志文件已用1.5 KB"));
  EXPECT_FALSE(page->clearChatRecordButton->isEnabled());
}

TEST_F(SetgeneralPageTest, CancellingEitherAlertChangesNothing) {
  WriteBytes(logs + "/mt.log", 1500);
  WriteBytes(GeneralSettingViewController::chatroomPicturesPath() + "/b.png", 100);
  Appear();
  const QString total = page->totalStorageLabel->text();
  // Both buttons are tried on the same files, so the second round also shows that the first cancel
  // left the sizes and the buttons as they were.
  for (const char* button : {"clearLogfileButton", "clearChatRecordButton"}) {
    SCOPED_TRACE(button);
    NDAlertViewController::setNextAnswer(NDAlertViewController::kCancel);
    ASSERT_TRUE(click(QString::fromLatin1(button)));
    EXPECT_EQ(page->totalStorageLabel->text(), total);
    EXPECT_TRUE(page->findChild<QPushButton*>(QString::fromLatin1(button))->isEnabled());
  }
  EXPECT_EQ(fs::file_size(logs + "/mt.log"), 1500u);
  EXPECT_TRUE(fs::exists(GeneralSettingViewController::chatroomPicturesPath() + "/b.png"));
}

TEST_F(SetgeneralPageTest, ASwitchPressedTwiceEndsWhereItStartedAndTheFileHoldsIt) {
  struct Row {
    const char* button;
    const char* key;
  };
  const Row rows[] = {{"chatMessageReminderButton", "chatMessageReminder"},
                      {"meetingCallReminderButton", "VideoConferenceBell"},
                      {"meetingPollReminderButton", "MeetingPoll"}};
  Appear();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    auto* button = page->findChild<QPushButton*>(QString::fromLatin1(row.button));
    ASSERT_NE(button, nullptr);
    // Each switch is expected to start on, and the image name is what tells its state. Two presses
    // bring it back, so no row leaves a changed setting for the next one.
    EXPECT_EQ(button->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));
    ASSERT_TRUE(click(QString::fromLatin1(row.button)));
    EXPECT_EQ(button->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
    ASSERT_TRUE(click(QString::fromLatin1(row.button)));
    EXPECT_EQ(button->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));
  }
}

TEST_F(SetgeneralPageTest, TheChatTextsSizeArrivesAfterTheFirstFillAndTheCleanUpAsksTheChatsToGo) {
  // The store has to be open before the insertions are queued, as they write into it. It is closed
  // again at the end, because the hub is shared by the whole process.
  orb::store::StoreHub::shared().open("setgeneral@orb.test");
  // The chat models write on the chat queue, as the size is read there.
  orb::OrbOperation::operationQueue(orb::OrbOperation::kChatQueue)->async([] {
    for (const orb::ChatData& chat : {SetgeneralChat("Chat", "ab", 1), SetgeneralChat("Chat", "xyz", 2),
                                      SetgeneralChat("Picture", "a1b2c3.png", 3)}) {
      orb::ChatEntityController::insertChat(chat);
    }
  });
  drain();
  int cleared = 0;
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  // The counter's address serves as the observer's key, and the block holds the counter by
  // reference. The observer must therefore be removed before the test returns, or a later
  // notification would write to a dead variable.
  center.addObserver(&cleared, "ClearAllChatHistory", [&cleared](const mtc::platform::Notification&) { ++cleared; });
  // The first fill reads 0 for the texts; the store's answer follows.
  page->setFileSizeViewWithChatRecordSize(0);
  EXPECT_EQ(page->chatRecordStorageLabel->text(), QStringLiteral("0 MB"));
  Appear();
  // The size is read from the store on the chat queue, so the label changes some time after the
  // page has appeared; hence the wait instead of a direct check.
  EXPECT_TRUE(waitFor([this] { return page->chatRecordStorageLabel->text() == QStringLiteral("10 B"); }));
  EXPECT_EQ(page->totalStorageLabel->text(), QStringLiteral("聊天记录及日志文件已用 10 B"));
  ASSERT_TRUE(page->clearChatRecordButton->isEnabled());
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  ASSERT_TRUE(click(QStringLiteral("clearChatRecordButton")));
  // Exactly one notification per confirmed clean-up: the page asks for the chats to be cleared and
  // sets its own label to zero.
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(page->chatRecordStorageLabel->text(), QStringLiteral("0 MB"));
  center.removeObserver(&cleared);
  orb::store::StoreHub::shared().closeForTest();
  drain();
}

}  // namespace setgeneral_page_test_local
}  // namespace orbuitest
