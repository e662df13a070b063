#pragma once
// ModifyPasswordModel: changes the account's password on the platform over
// the web API (event 6093 answers) and keeps the saved login entry and the
// Secret Service in step. One change at a time: a second one while the first
// waits is refused.
//
// FeedbackModel: sends a feedback text to the platform (event 4157 answers),
// with an archive of the logs made on the model's queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mtc/platform/notification.h"
#include "orb/orbmodel.h"

namespace orb {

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
  // Starts a change; false (nothing sent) while one is outstanding.
  bool modifyPassword(const std::string& oldPassword, const std::string& newPassword);
  // A change was sent and its answer has not come.
  bool isWaiting() const;
  void restUpdatePassword(const Note& note);
  void saveNewPassword();
  void setModifyPasswordResultBlock(ResultBlock block);

 private:
  ModifyPasswordModel();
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

 private:
  FeedbackModel();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orb
