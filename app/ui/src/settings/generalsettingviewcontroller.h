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
  void setFileSizeViewWithChatRecordSize(int64_t chatRecordSize);
  void setModelCallback() override;
  void freshUIByLanguage() override {}

  // Bytes below the folder at any depth (0 when it is not there).
  static int64_t getFolderSizeAtPath(const std::string& path);
  // "0 MB", "999 B", "1.0 KB", "1.5 MB", "2.00 GB" (decimal units).
  static QString sizeOfFile(int64_t bytes);
  // Removes every entry directly inside the folder (the folder stays).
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
};

}  // namespace orbui
