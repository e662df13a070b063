// SafetySettingModel: the telnet debug shell's switch and the stack's
// answer (1188).
#include <cstdint>
#include <mutex>
#include <utility>

#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/apirecords.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/settings/settingmodel.h"

namespace orb {

namespace safetymodel_local {

constexpr uint32_t kSafetySession = 1;

CConfigCtrl* safetyConfigCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetConfigCtrl() : nullptr; }

}  // namespace safetymodel_local

// The queue carries the switch commands and the stack's answers; blockLock guards only the result
// block, which callers may set from another thread.
struct SafetySettingModel::State {
  ModelQueue queue{"com.quorvan.orb.SafetySettingModelQueue"};
  std::mutex blockLock;
  TelnetBlock block;
  bool registered = false;
};

SafetySettingModel::SafetySettingModel() : state_(std::make_unique<State>()) {}

SafetySettingModel::~SafetySettingModel() {
  // Runs only after create has registered the observer, and removes it under the same address.
  if (state_->registered) UnregisterEventObserver(kTelnetResultEvent, this);
}

std::shared_ptr<SafetySettingModel> SafetySettingModel::create() {
  std::shared_ptr<SafetySettingModel> model(new SafetySettingModel());
  std::weak_ptr<SafetySettingModel> weak = model;
  // Only weak references are captured, by the observer and by the queued job, so neither a
  // registration nor a waiting answer prolongs the model's life.
  RegisterEventObserver(kTelnetResultEvent, model.get(), [weak](const Note& note) {
    auto self = weak.lock();
    if (!self) return;
    self->state_->queue.run([weak, note] {
      if (auto later = weak.lock()) later->setUseTelnetResult(note);
    });
  });
  model->state_->registered = true;
  return model;
}

void SafetySettingModel::setUseTelnetDebug(bool enable) {
  // Captures the wanted value and not the model. The start check is made when the job runs, and a
  // switch asked for before the stack has started is dropped with a log line, not kept for later.
  state_->queue.run([enable] {
    if (!OrbModel::getMtStarted()) {
      ConsoleLog("MtStarted :NO");
      return;
    }
    if (CConfigCtrl* config = safetymodel_local::safetyConfigCtrl()) {
      (void)config->SetUseTelnetCfgCmd(enable ? 1 : 0, safetymodel_local::kSafetySession);
    }
  });
}

// Asks the controller directly on the caller's thread, past the queue, so a switch still queued
// may not show yet. Without a controller the answer is false.
bool SafetySettingModel::getUseTelnetDebug() {
  bool enabled = false;
  if (CConfigCtrl* config = safetymodel_local::safetyConfigCtrl()) {
    (void)config->GetEnableZurTelnetRt(&enabled, safetymodel_local::kSafetySession);
  }
  return enabled;
}

void SafetySettingModel::setUseTelnetResult(const Note& note) {
  ConsoleLog("setUseTelnetResult");
  int32_t value = 0;
  // A notification without its value is logged and answers nothing.
  if (!apirecords::readRecord(note, "BOOL32", &value, "setUseTelnetResult")) return;
  TelnetBlock block;
  {
    std::lock_guard<std::mutex> hold(state_->blockLock);
    block = state_->block;
  }
  // Any nonzero value counts as true. The block runs outside blockLock, so it may call
  // setTelnetResultBlock itself.
  if (block) block(value != 0);
}

void SafetySettingModel::setTelnetResultBlock(TelnetBlock block) {
  std::lock_guard<std::mutex> hold(state_->blockLock);
  state_->block = std::move(block);
}

bool SafetySettingModel::waitIdle() const { return state_->queue.waitIdle(); }

}  // namespace orb
