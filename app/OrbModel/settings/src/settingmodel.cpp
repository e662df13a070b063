// SettingModel: the three switches of the system setting file, the size of
// the stored chat texts and the clearing of every chat record.
#include "orb/settings/settingmodel.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "mtc/platform/notification.h"
#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/store/chatrecordsize.h"

namespace orb {

namespace settingmodel_local {

constexpr const char kMeetingPollKey[] = "MeetingPoll";
constexpr const char kVideoConferenceBellKey[] = "VideoConferenceBell";
constexpr const char kChatMessageReminderKey[] = "chatMessageReminder";
constexpr const char kClearAllChatHistory[] = "ClearAllChatHistory";

// The key's value; a missing one reads YES and is written YES.
bool readSwitch(const char* key) {
  if (const std::optional<PlistValue> value = ConfigFileController::getSystemSettingPathValueWithKey(key)) {
    return value->boolValue();
  }
  ConfigFileController::modifySystemSettingPathValueOnKey(key, PlistValue(true));
  return true;
}

}  // namespace settingmodel_local

struct SettingModel::State {
  ModelQueue queue{"com.quorvan.orb.SettingModelQueue"};
  std::atomic<bool> chatMessageReminder{true};
  std::atomic<bool> videoConferenceBell{true};
  std::atomic<bool> meetingPoll{true};
  mutable std::mutex blockLock;
  SizeBlock sizeBlock;

  // Inverts the switch and writes its new value on the queue (in order).
  void toggle(std::atomic<bool>& flag, const char* key) {
    // fetch_xor is not there for bool: a compare-exchange loop.
    bool old = flag.load();
    while (!flag.compare_exchange_weak(old, !old)) {
    }
    const bool now = !old;
    queue.run([key, now] { ConfigFileController::modifySystemSettingPathValueOnKey(key, PlistValue(now)); });
  }
};

SettingModel::SettingModel() : state_(std::make_unique<State>()) {}

// Writes already queued still land: their blocks hold the queue, not the model.
SettingModel::~SettingModel() = default;

std::shared_ptr<SettingModel> SettingModel::create() {
  std::shared_ptr<SettingModel> model(new SettingModel());
  // At once: the page reads the switches right after it made the model.
  model->loadSwitches();
  return model;
}

void SettingModel::loadSwitches() {
  using namespace settingmodel_local;
  state_->meetingPoll.store(readSwitch(kMeetingPollKey));
  state_->videoConferenceBell.store(readSwitch(kVideoConferenceBellKey));
  state_->chatMessageReminder.store(readSwitch(kChatMessageReminderKey));
}

void SettingModel::readFromLocalConfig() {
  std::weak_ptr<SettingModel> weak = weak_from_this();
  state_->queue.run([weak] {
    if (auto self = weak.lock()) self->loadSwitches();
  });
}

bool SettingModel::waitIdle() const { return state_->queue.waitIdle(); }

bool SettingModel::isChatMessageReminder() const { return state_->chatMessageReminder.load(); }
bool SettingModel::isVideoConferenceBell() const { return state_->videoConferenceBell.load(); }
bool SettingModel::isMeetingPoll() const { return state_->meetingPoll.load(); }

void SettingModel::changeIsMeetingPoll() { state_->toggle(state_->meetingPoll, settingmodel_local::kMeetingPollKey); }

void SettingModel::changeIsVideoConferenceBell() {
  state_->toggle(state_->videoConferenceBell, settingmodel_local::kVideoConferenceBellKey);
}

void SettingModel::changeIsChatMessageReminder() {
  state_->toggle(state_->chatMessageReminder, settingmodel_local::kChatMessageReminderKey);
}

void SettingModel::getChatRecordSize() {
  std::weak_ptr<SettingModel> weak = weak_from_this();
  ChatRecordSize::start([weak](uint64_t bytes) {
    auto self = weak.lock();
    if (!self) return;
    SizeBlock block;
    {
      std::lock_guard<std::mutex> hold(self->state_->blockLock);
      block = self->state_->sizeBlock;
    }
    if (block) block(bytes);
  });
}

void SettingModel::setGetChatRecordSizeResultBlock(SizeBlock block) {
  std::lock_guard<std::mutex> hold(state_->blockLock);
  state_->sizeBlock = std::move(block);
}

void SettingModel::clearAllChatRecord() {
  ConsoleLog("clearAllChatRecord");
  mtc::platform::NotificationCenter::defaultCenter().post(settingmodel_local::kClearAllChatHistory);
}

}  // namespace orb
