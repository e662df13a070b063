#pragma once
// The general settings page (after login): the three sound-reminder
// switches over SettingModel, the space the chat records and the log files
// take, and a clean-up for each behind the alert.
//
// Sizes add up what the file system reports for every item below a folder,
// never following a link (a link counts as itself). Cleaning the chat
// pictures removes every entry of the two picture folders; cleaning the
// logs empties every log file in place (the stack keeps its logs open: a
// removed file would keep its space and lose its lines) and removes the
// rest (links, other entries), keeping the folders.
//
// The folders are walked and cleaned on the page's own worker queue (one
// walk per appearance), never on the window's thread; the answers come back
// on the main queue, and an answer of an earlier walk than the latest is
// dropped.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "base/orbviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"

class QLabel;
class QPushButton;
class QWidget;

namespace orb {
class SettingModel;
}

namespace orbui {

class GeneralSettingViewController : public OrbMacViewController, public SettingPageAppearing {
  Q_OBJECT

 public:
  explicit GeneralSettingViewController(QWidget* parent = nullptr);
  ~GeneralSettingViewController() override;

  void viewWillAppear() override;
  // Shows the sizes with the chat texts' size and the folders' sizes of the
  // latest walk (0 until its answer).
  void setFileSizeViewWithChatRecordSize(int64_t chatRecordSize);
  // Walks the three folders on the worker queue; the sizes are shown when
  // the answer comes.
  void walkFolderSizes();
  void setModelCallback() override;
  void freshUIByLanguage() override {}

  // Bytes below the folder at any depth (0 when it is not there).
  static int64_t getFolderSizeAtPath(const std::string& path);
  // "0 MB", "999 B", "1.0 KB", "1.5 MB", "2.00 GB" (decimal units).
  static QString sizeOfFile(int64_t bytes);
  // Removes every entry directly inside the folder (the folder stays). The
  // clean-ups and the size are safe on any thread.
  static void clearFolderWithPath(const std::string& path);
  // Empties every regular file below the folder in place and removes the
  // links and other entries; folders stay.
  static void clearLogFolderWithPath(const std::string& path);

  // The three places counted.
  static std::string logFolderPath();
  static std::string p2pChatPicturesPath();
  static std::string chatroomPicturesPath();

  // ---- actions
  void chatMessageReminderButtonClicked();
  void meetingCallReminderButtonClicked();
  void meetingPollReminderButtonClicked();
  void chatRecordClearButtonClicked();
  void logFileClearButtonClicked();

  std::shared_ptr<orb::SettingModel> settingModel;

  // ---- outlets
  QPushButton* chatMessageReminderButton = nullptr;
  QPushButton* meetingCallReminderButton = nullptr;
  QPushButton* meetingPollReminderButton = nullptr;
  QLabel* totalStorageLabel = nullptr;
  QLabel* chatRecordStorageLabel = nullptr;
  QLabel* logFileStorageLabel = nullptr;
  QPushButton* clearChatRecordButton = nullptr;
  QPushButton* clearLogfileButton = nullptr;

 protected:
  void loadView() override;

 private:
  void setSwitchImages();
  // The labels and buttons from the sizes known.
  void showSizes();

  int64_t chatRecordSize_ = 0;
  int64_t logsSize_ = 0;
  int64_t picturesSize_ = 0;
  // The latest walk's number (answers of earlier ones are dropped), and the
  // latest walk started before each clean-up (its figure for the cleaned
  // folders is out of date).
  uint64_t walk_ = 0;
  uint64_t logsCleanedAt_ = 0;
  uint64_t picturesCleanedAt_ = 0;
};

}  // namespace orbui
