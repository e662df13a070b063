#include "orb/settings/settingmodel.h"

namespace orb {

struct SettingModel::State {
  bool chatMessageReminder = true;
  bool videoConferenceBell = true;
  bool meetingPoll = true;
  SizeBlock sizeBlock;
};

SettingModel::SettingModel() : state_(std::make_unique<State>()) {}
SettingModel::~SettingModel() = default;
std::shared_ptr<SettingModel> SettingModel::create() { return std::shared_ptr<SettingModel>(new SettingModel()); }
void SettingModel::readFromLocalConfig() {}
bool SettingModel::isChatMessageReminder() const { return state_->chatMessageReminder; }
bool SettingModel::isVideoConferenceBell() const { return state_->videoConferenceBell; }
bool SettingModel::isMeetingPoll() const { return state_->meetingPoll; }
void SettingModel::changeIsMeetingPoll() { state_->meetingPoll = !state_->meetingPoll; }
void SettingModel::changeIsVideoConferenceBell() { state_->videoConferenceBell = !state_->videoConferenceBell; }
void SettingModel::changeIsChatMessageReminder() { state_->chatMessageReminder = !state_->chatMessageReminder; }
void SettingModel::getChatRecordSize() {}
void SettingModel::setGetChatRecordSizeResultBlock(SizeBlock block) { state_->sizeBlock = std::move(block); }
void SettingModel::clearAllChatRecord() {}

struct SafetySettingModel::State {
  TelnetBlock block;
};

SafetySettingModel::SafetySettingModel() : state_(std::make_unique<State>()) {}
SafetySettingModel::~SafetySettingModel() = default;
std::shared_ptr<SafetySettingModel> SafetySettingModel::create() {
  return std::shared_ptr<SafetySettingModel>(new SafetySettingModel());
}
void SafetySettingModel::setUseTelnetDebug(bool) {}
bool SafetySettingModel::getUseTelnetDebug() { return false; }
void SafetySettingModel::setUseTelnetResult(const Note&) {}
void SafetySettingModel::setTelnetResultBlock(TelnetBlock block) { state_->block = std::move(block); }

}  // namespace orb
