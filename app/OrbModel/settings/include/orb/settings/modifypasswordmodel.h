#pragma once
// ModifyPasswordModel: changes the account's password on the platform over
// the web API (event 6093 answers) and keeps the saved login entry and the
// Secret Service in step. One change at a time: a second one while the first
// waits is refused.
//
// The new password waits in a wiped buffer (orb/secretbuffer.h), the change
// record is wiped once the adapter took it, and nothing here logs a
// password. On success the new password becomes the login data's (the
// process state's and, when one is set, the login model's own), the saved
// login entry moves to the front of LoginUser, and the Secret Service holds
// the new password only while the entry's "SavePassword" is YES (with NO
// its item is removed, as the login model does). A refused change leaves
// all three as they were.
//
// Threads: the page calls on the main thread; the change is sent and its
// answer (6093, on the adapter's queue) handled on the model's own serial
// queue, where the result block is called.
//
// FeedbackModel: sends a feedback text to the platform (event 4157 answers),
// with an archive of the logs made on the model's queue. The archives are
// made in <C> (0600, each replacing the earlier one, links never followed):
// MtLog.zip from the stack's log folder, RtcLog.zip from <C>/RtcLog and
// Log.zip holding those two; the record carries Log.zip's path. The answer
// (4157) is handled on the same queue, where the result block is called.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mtc/platform/notification.h"
#include "orb/orbmodel.h"

namespace orb {

class LoginModel;
class SecretBuffer;

class ModifyPasswordModel : public OrbModel, public std::enable_shared_from_this<ModifyPasswordModel> {
 public:
  using Note = mtc::platform::Notification;
  using ResultBlock = std::function<void(bool success, uint32_t errorCode)>;
  static constexpr uint32_t kUpdatePasswordEvent = 6093;

  // `init`: observes 6093.
  static std::shared_ptr<ModifyPasswordModel> create();
  ~ModifyPasswordModel() override;

  // The login data's password, compared in constant time.
  bool validateOldPassword(const std::string& oldPassword) const;
  // Starts a change; false (nothing sent) while one is outstanding, and for
  // an empty new password or one of the two longer than the record's 32
  // bytes (it would be cut, and the platform would keep another password).
  bool modifyPassword(const std::string& oldPassword, const std::string& newPassword);
  // The longest password the change record carries whole.
  static constexpr size_t kPasswordMostBytes = 32;
  // A change was sent and its answer has not come.
  bool isWaiting() const;
  void restUpdatePassword(const Note& note);
  // The waiting new password into the login data, LoginUser and (while
  // "SavePassword" is YES) the Secret Service; nothing without one.
  void saveNewPassword();
  void setModifyPasswordResultBlock(ResultBlock block);
  // The login model whose own login data takes the new password (held
  // weakly; set by the page that makes this model).
  void setLoginModel(const std::shared_ptr<LoginModel>& loginModel);
  // Tests and teardown: until the queue has nothing pending.
  bool waitIdle() const;

 private:
  ModifyPasswordModel();
  void sendChange(const SecretBuffer& oldPassword);
  void finish(bool success, uint32_t code);
  struct State;
  std::unique_ptr<State> state_;
};

class FeedbackModel : public OrbModel, public std::enable_shared_from_this<FeedbackModel> {
 public:
  using Note = mtc::platform::Notification;
  using ResultBlock = std::function<void(bool success)>;
  static constexpr uint32_t kFeedbackResultEvent = 4157;

  // `init`: observes 4157.
  static std::shared_ptr<FeedbackModel> create();
  ~FeedbackModel() override;

  // The text is cut to the record's 1,024 bytes at a character boundary;
  // the archives (when asked for) are made on the model's queue, then the
  // record is sent. No "Log.zip": nothing sent, the block gets NO.
  void createTerminalFeedback(const std::string& text, bool isUploadLogs);
  void createTerminalFeedbackResult(const Note& note);
  void setFeedbackResultBlock(ResultBlock block);
  bool waitIdle() const;

  // The record's widths: the text with its terminating zero, the archive's
  // path.
  static constexpr size_t kTextFieldBytes = 1024;
  static constexpr size_t kPathMostBytes = 256;

 private:
  FeedbackModel();
  void sendFeedback(const std::string& text, bool isUploadLogs);
  void report(bool success);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orb
