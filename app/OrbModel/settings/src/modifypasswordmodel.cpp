#include "orb/settings/modifypasswordmodel.h"

namespace orb {

struct ModifyPasswordModel::State {
  ResultBlock block;
};

ModifyPasswordModel::ModifyPasswordModel() : state_(std::make_unique<State>()) {}
ModifyPasswordModel::~ModifyPasswordModel() = default;
std::shared_ptr<ModifyPasswordModel> ModifyPasswordModel::create() {
  return std::shared_ptr<ModifyPasswordModel>(new ModifyPasswordModel());
}
bool ModifyPasswordModel::validateOldPassword(const std::string&) const { return false; }
bool ModifyPasswordModel::modifyPassword(const std::string&, const std::string&) { return false; }
bool ModifyPasswordModel::isWaiting() const { return false; }
void ModifyPasswordModel::restUpdatePassword(const Note&) {}
void ModifyPasswordModel::saveNewPassword() {}
void ModifyPasswordModel::setModifyPasswordResultBlock(ResultBlock block) { state_->block = std::move(block); }

struct FeedbackModel::State {
  ResultBlock block;
};

FeedbackModel::FeedbackModel() : state_(std::make_unique<State>()) {}
FeedbackModel::~FeedbackModel() = default;
std::shared_ptr<FeedbackModel> FeedbackModel::create() { return std::shared_ptr<FeedbackModel>(new FeedbackModel()); }
void FeedbackModel::createTerminalFeedback(const std::string&, bool) {}
void FeedbackModel::createTerminalFeedbackResult(const Note&) {}
void FeedbackModel::setFeedbackResultBlock(ResultBlock block) { state_->block = std::move(block); }

}  // namespace orb
