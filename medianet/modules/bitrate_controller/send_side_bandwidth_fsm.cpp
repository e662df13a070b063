/*
 * Runs a loss-driven state machine that tells observers when to try, raise or lower the send
 * bitrate. HandleRR smooths each reported loss, grades it into a level and hands it to the current
 * state's Process; while that returns true, ChangeState exits the old state and enters the new
 * one. Observers are called from those entries and exits, and the states read bitrates through the
 * machine, which forwards to bitrate_calc_. Normal is the hub: it leads to Increase or Overuse, a
 * confirmed trial in Increase passes through Underuse, and the paths then return to Normal.
 */
#include "modules/bitrate_controller/send_side_bandwidth_fsm.h"

#include <cassert>

#include "kit/trace.h"

namespace webrtc {

namespace send_side_bandwidth_fsm {

// Bounds of the low-loss wait before a trial. Trials failed by loss double it and confirmed ones
// halve it: 60 s grows to 120, 240, 480 and then 600 s, as 960 is cut off; from 600 it falls to
// 300, 150, 75 and then 60 s.
constexpr uint32_t kMinIncreaseWaitMs = 60000;
constexpr uint32_t kMaxIncreaseWaitMs = 600000;
constexpr uint64_t kHighLossHoldMs = 19000;
constexpr uint64_t kTrialConfirmMs = 30000;
constexpr double kMinCurrentToCodec = 0.9;
constexpr double kTrialHeadroom = 0.1;
constexpr double kTrialDropRatio = 0.97;
constexpr double kFixedLossShare = 0.3;

inline unsigned long long Ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// Works on the already truncated filtered loss, so 4.9 arrives as 4 and counts as low. 5 to 23 is
// normal, and 24 (about 9.4 % in 1/256 units) or more is high.
int32_t LossLevel(uint8_t filtered) {
  if (filtered < 5) return kLossLow;
  if (filtered < 24) return kLossNormal;
  return kLossHigh;
}

}  // namespace send_side_bandwidth_fsm

// ---- FsmStateTable ----

FsmState* FsmStateTable::GetState(int32_t id) const { return id >= 1 && id <= 4 ? states_[id] : nullptr; }

// The table deletes nothing: replacing, removing or clearing a slot leaves the state object alive.
// A null state is ignored here, so emptying a slot takes RemoveState or Clear.
void FsmStateTable::SetState(int32_t id, FsmState* state) {
  if (id < 1 || id > 4 || state == nullptr) return;
  states_[id] = state;
}

void FsmStateTable::RemoveState(int32_t id) {
  if (id >= 1 && id <= 4) states_[id] = nullptr;
}

void FsmStateTable::Clear() {
  for (FsmState*& s : states_) s = nullptr;
}

// ---- FsmState ----

void FsmState::SetNextState(int32_t id) {
  const bool valid = id >= 1 && id <= 4;
  assert(valid && "false");
  if (valid) next_state_ = id;
}

// ---- FsmStateNormal ----

bool FsmStateNormal::EnterState(int32_t previous_id, uint64_t now_ms) {
  using namespace send_side_bandwidth_fsm;
  previous_state_ = previous_id;
  entry_time_ = now_ms;
  // The trial's verdict is still readable here, because ExitState of Increase leaves result_
  // alone. Only kTryFailedByLoss lengthens the wait; a trial that was refused or ended for another
  // reason keeps it. Coming from Underuse means the trial was confirmed, as Increase hands over to
  // Underuse only then.
  FsmState* increase = ss_fsm_ != nullptr ? ss_fsm_->GetState(kFsmStateIncrease) : nullptr;
  const uint32_t old_wait = increase_wait_ms_;
  if (previous_id == kFsmStateIncrease && increase != nullptr && increase->GetResult() == kTryFailedByLoss) {
    const double doubled = static_cast<double>(increase_wait_ms_) * 2.0;
    increase_wait_ms_ = doubled > kMaxIncreaseWaitMs ? kMaxIncreaseWaitMs : static_cast<uint32_t>(doubled);
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateNormal::EnterState now:%llu, increase failed(%u --> %u)",
               Ull(now_ms), old_wait, increase_wait_ms_);
  } else if (previous_id == kFsmStateUnderuse) {
    const uint32_t halved = static_cast<uint32_t>(static_cast<double>(increase_wait_ms_) / 2.0);
    increase_wait_ms_ = halved < kMinIncreaseWaitMs ? kMinIncreaseWaitMs : halved;
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateNormal::EnterState now:%llu, increase success(%u --> %u)",
               Ull(now_ms), old_wait, increase_wait_ms_);
  }
  // In LossRateCalcImpl this level keeps the filtered loss but drops the peak. Overuse has read
  // that peak on its own entry, before Normal is entered after it, so the next decrease works with
  // a fresh one.
  if (ss_fsm_ != nullptr) ss_fsm_->ResetLoss(kBweResetRestart);
  level_seen_ = 0;
  // Timing starts anew on entry, so a level seen before the visit to another state does not count.
  // Within the same HandleRR pass the elapsed time is 0 and neither wait is over, which stops the
  // loop there.
  level_since_ms_ = now_ms;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateNormal::EnterState(prev_state:%d, now:%llu)", previous_id,
             Ull(now_ms));
  return true;
}

bool FsmStateNormal::Process(int32_t loss_level, uint64_t now_ms) {
  using namespace send_side_bandwidth_fsm;
  if (loss_level != level_seen_) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
               "FsmStateNormal::Process(loss state changed from %d:%llu to %d:%llu)", level_seen_, Ull(level_since_ms_),
               loss_level, Ull(now_ms));
    level_seen_ = loss_level;
    level_since_ms_ = now_ms;
  }
  bool change = false;
  // Both waits need an unbroken run of one level, are strict, and are checked only when a report
  // arrives: high loss first seen at 100000 passes at 119001, not at 119000. Normal loss has no
  // branch, so the machine stays here however long it lasts.
  if (loss_level == kLossLow) {
    if (now_ms - level_since_ms_ > increase_wait_ms_) {
      SetNextState(kFsmStateIncrease);
      change = true;
    }
  } else if (loss_level == kLossHigh) {
    if (now_ms - level_since_ms_ > kHighLossHoldMs) {
      SetNextState(kFsmStateOveruse);
      change = true;
    }
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateNormal::Process(loss_state:%d, now:%llu, change:%d)",
             loss_level, Ull(now_ms), change ? 1 : 0);
  return change;
}

bool FsmStateNormal::ExitState(int32_t next_id, uint64_t now_ms) {
  exit_time_ = now_ms;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateNormal::ExitState(next_state:%d, now:%llu)", next_id,
             send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

// ---- FsmStateIncrease ----

bool FsmStateIncrease::EnterState(int32_t previous_id, uint64_t now_ms) {
  entry_time_ = now_ms;
  // If MatchIncrease refuses, trying_ stays false and Process sends the machine back to Normal
  // within the same HandleRR call. The refusal sets kTryEnded, so the wait is not doubled, but the
  // next attempt needs a full low-loss wait again.
  if (MatchIncrease()) StartTry();
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateIncrease::EnterState(prev_state:%d, now:%llu)",
             previous_id, send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

// The start bitrate is the ceiling of every target: a trial needs room
// below it (the maximum is only reported).
bool FsmStateIncrease::MatchIncrease() {
  using namespace send_side_bandwidth_fsm;
  const uint32_t codec = ss_fsm_->GetCodecBitrate();
  const uint32_t start = ss_fsm_->GetStartBitrate();
  const uint32_t current = ss_fsm_->GetCurrentBitrate();
  // Has to come before the ratio, which divides by codec.
  if (codec == 0) {
    // Without the encoder's bitrate there is nothing to size a step by.
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateIncrease::MatchIncrease(codec:%u)no codec bitrate, not try",
               codec);
    result_ = kTryEnded;
    return false;
  }
  const double ratio = static_cast<double>(current) / codec;
  if (codec >= start) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
               "FsmStateIncrease::MatchIncrease(codec:%u, start:%u)codec > start, not try", codec, start);
    result_ = kTryEnded;
    return false;
  }
  if (ratio < kMinCurrentToCodec) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
               "FsmStateIncrease::MatchIncrease(current:%u, codec:%u)current < %f * codec, not try", current, codec,
               kMinCurrentToCodec);
    result_ = kTryEnded;
    return false;
  }
  // Asks for 10 % of room: at a current bitrate of 1000000 a start bitrate of 1050000 is refused,
  // because 1100000 exceeds it.
  if (current * (1.0 + kTrialHeadroom) > start) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
               "FsmStateIncrease::MatchIncrease((1+%f)current:%u, start:%u)current > start, not try", kTrialHeadroom,
               current, start);
    result_ = kTryEnded;
    return false;
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateIncrease::MatchIncrease(cur:%u, codec:%u, start:%u)try",
             current, codec, start);
  result_ = kTryStarted;
  return true;
}

void FsmStateIncrease::StartTry() {
  const uint32_t delta = ss_fsm_->CalcBitrate(kFsmStateIncrease, ss_fsm_->GetLoss(kLossTypeFiltered));
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "FsmStateIncrease::StartTry(delta:%u, cur:%u, codec:%u, min:%u, max:%u, start:%u)", delta,
             ss_fsm_->GetCurrentBitrate(), ss_fsm_->GetCodecBitrate(), ss_fsm_->GetMinBitrate(),
             ss_fsm_->GetMaxBitrate(), ss_fsm_->GetStartBitrate());
  ss_fsm_->GetTargetBitrate();
  begin_bitrate_ = ss_fsm_->GetCurrentBitrate();
  if (try_observer_ != nullptr) {
    try_observer_->OnTryIncrease(delta, ss_fsm_->GetCurrentBitrate(), ss_fsm_->GetCodecBitrate(),
                                 ss_fsm_->GetMinBitrate(), ss_fsm_->GetMaxBitrate(), ss_fsm_->GetStartBitrate());
  }
  trying_ = true;
}

void FsmStateIncrease::StopTry() {
  // Keeps stop calls paired with starts: a visit whose trial was refused exits without
  // OnStopTryIncrease.
  if (!trying_) return;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateIncrease::StopTry");
  if (try_observer_ != nullptr) try_observer_->OnStopTryIncrease();
  trying_ = false;
}

bool FsmStateIncrease::Process(int32_t loss_level, uint64_t now_ms) {
  using namespace send_side_bandwidth_fsm;
  const uint32_t current = ss_fsm_->GetCurrentBitrate();
  const uint32_t start = ss_fsm_->GetStartBitrate();
  if (!trying_) {
    SetNextState(kFsmStateNormal);
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateIncrease::Process() not trying switch to normal");
    return true;
  }
  // The bitrate checks come before the loss check, so a trial whose rate moved out of range ends
  // as kTryEnded and leaves Normal's wait alone, even if loss rose as well.
  if (current > start) {
    result_ = kTryEnded;
    SetNextState(kFsmStateNormal);
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
               "FsmStateIncrease::Process(now:%llu, trying:%d, cur:%u, start:%u) cur > start during trying", Ull(now_ms),
               1, current, start);
    return true;
  }
  // From a baseline of 1000000 the trial goes on at 975000 and ends at 960000. Low loss at a
  // shrunken rate would say little about spare capacity.
  if (begin_bitrate_ * kTrialDropRatio > current) {
    result_ = kTryEnded;
    SetNextState(kFsmStateNormal);
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
               "FsmStateIncrease::Process(now:%llu, trying:%d, begin:%u, cur:%u)current decrease", Ull(now_ms), 1,
               begin_bitrate_, current);
    return true;
  }
  bool change = false;
  if (loss_level == kLossLow) {
    // Counting from entry is enough, because the first report above the low level ends the trial:
    // getting here means low loss throughout.
    if (now_ms - entry_time_ > kTrialConfirmMs) {
      SetNextState(kFsmStateUnderuse);
      change = true;
      result_ = kTryEnded;
    }
  } else {
    // Normal loss is enough to fail a trial, not just high loss, and this result makes Normal
    // double its wait.
    SetNextState(kFsmStateNormal);
    change = true;
    result_ = kTryFailedByLoss;
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "FsmStateIncrease::Process(loss_state:%d, now:%llu, trying:%d, change:%d)", loss_level, Ull(now_ms),
             trying_ ? 1 : 0, change ? 1 : 0);
  return change;
}

bool FsmStateIncrease::ExitState(int32_t next_id, uint64_t now_ms) {
  exit_time_ = now_ms;
  // ChangeState runs this before the next EnterState, so OnStopTryIncrease goes out before
  // Underuse calls OnIncreaseBitrate.
  StopTry();
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateIncrease::ExitState(next_state:%d, now:%llu)", next_id,
             send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

// ---- FsmStateUnderuse ----

bool FsmStateUnderuse::EnterState(int32_t previous_id, uint64_t now_ms) {
  assert(bwe_observer_ && "bwe_observer_");
  entry_time_ = now_ms;
  InformCodec();
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateUnderuse::EnterState(prev_state:%d, now:%llu)",
             previous_id, send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

void FsmStateUnderuse::InformCodec() {
  assert(bwe_observer_ && ss_fsm_ && "bwe_observer_ && ss_fsm_");
  if (ss_fsm_ == nullptr) return;
  const uint32_t target = ss_fsm_->GetTargetBitrate();
  const uint32_t start = ss_fsm_->GetStartBitrate();
  // The start bitrate is the upper limit for what is reported; above it the observer hears
  // nothing, yet the machine moves on to Normal as usual.
  if (target > start) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateUnderuse::InformCodec(target:%u, start:%u)target > start, fail",
               target, start);
    return;
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateUnderuse::InformCodec(target_br:%u, now:%llu)", target,
             send_side_bandwidth_fsm::Ull(entry_time_));
  if (bwe_observer_ != nullptr) bwe_observer_->OnIncreaseBitrate(entry_time_, ss_fsm_->GetSsrc(), target);
}

bool FsmStateUnderuse::Process(int32_t, uint64_t) {
  SetNextState(kFsmStateNormal);
  return true;
}

bool FsmStateUnderuse::ExitState(int32_t next_id, uint64_t now_ms) {
  exit_time_ = now_ms;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateUnderuse::ExitState(next_state:%d, now:%llu)", next_id,
             send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

// ---- FsmStateOveruse ----

bool FsmStateOveruse::EnterState(int32_t previous_id, uint64_t now_ms) {
  entry_time_ = now_ms;
  // A current bitrate below the minimum skips the decrease, while one equal to it still passes.
  // Either way the next Process returns to Normal.
  if (MatchDecrease()) InformCodec();
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateOveruse::EnterState(prev_state:%d, now:%llu)",
             previous_id, send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

bool FsmStateOveruse::MatchDecrease() {
  const uint32_t current = ss_fsm_->GetCurrentBitrate();
  const uint32_t minimum = ss_fsm_->GetMinBitrate();
  if (current >= minimum) return true;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateOveruse::MatchDecrease bitrate(current:%u, min:%u) failed\n)",
             current, minimum);
  return false;
}

void FsmStateOveruse::InformCodec() {
  using namespace send_side_bandwidth_fsm;
  assert(bwe_observer_ && ss_fsm_ && "bwe_observer_ && ss_fsm_");
  if (ss_fsm_ == nullptr) return;
  const uint8_t avg = ss_fsm_->GetLoss(kLossTypeFiltered);
  const uint8_t max = ss_fsm_->GetLoss(kLossTypeMax);
  // Lifts the average by 30 % of its distance to the peak: average 30 and peak 50 give 30 + 0.3 *
  // 20 = 36. UpdateLoss ran earlier for the same report and never leaves the peak below the
  // filtered value, so the result lies between the two.
  const uint8_t fixed = static_cast<uint8_t>(avg + kFixedLossShare * (static_cast<double>(max) - avg));
  ss_fsm_->CalcBitrate(kFsmStateOveruse, fixed);
  const uint32_t target = ss_fsm_->GetTargetBitrate();
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "FsmStateOveruse::InformCodec(now:%llu, ssrc:%u, target:br:%u) loss:(avg:%hhu,max:%hhu,fix_loss:%hhu)\n)",
             Ull(entry_time_), ss_fsm_->GetSsrc(), target, avg, max, fixed);
  if (bwe_observer_ != nullptr) bwe_observer_->OnDecreaseBitrate(entry_time_, ss_fsm_->GetSsrc(), target);
}

bool FsmStateOveruse::Process(int32_t loss_level, uint64_t now_ms) {
  // Leaves whatever the loss is; a further decrease needs another stretch of more than 19 s of
  // high loss, timed by Normal.
  SetNextState(kFsmStateNormal);
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateOveruse::Process(loss_state:%d, now:%llu, change:%d)",
             loss_level, send_side_bandwidth_fsm::Ull(now_ms), 1);
  return true;
}

bool FsmStateOveruse::ExitState(int32_t next_id, uint64_t now_ms) {
  exit_time_ = now_ms;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "FsmStateOveruse::ExitState(next_state:%d, now:%llu)", next_id,
             send_side_bandwidth_fsm::Ull(now_ms));
  return true;
}

// ---- SendSideBandwithFsmBaseOnLoss ----

SendSideBandwithFsmBaseOnLoss::SendSideBandwithFsmBaseOnLoss(int32_t trace_id, SendSideBitrateCalcBase* bitrate_calc,
                                                             BweObserver* bwe_observer, BweTryObserver* try_observer,
                                                             Clock* clock)
    : bitrate_calc_(bitrate_calc), try_observer_(try_observer), bwe_observer_(bwe_observer), trace_id_(trace_id) {
  loss_calc_ = std::make_unique<LossRateCalcImpl>(trace_id, clock);
  // These objects are reached through the table slots, and the destructor deletes them by walking
  // the ids. Array order is free, because each state is registered under its own Id().
  FsmState* states[] = {new FsmStateIncrease(trace_id), new FsmStateUnderuse(trace_id), new FsmStateNormal(trace_id),
                        new FsmStateOveruse(trace_id)};
  for (FsmState* state : states) {
    state->SetObservers(bwe_observer_, try_observer_);
    state->SetMachine(this);
    RegisterState(state->Id(), state);
  }
}

SendSideBandwithFsmBaseOnLoss::~SendSideBandwithFsmBaseOnLoss() {
  loss_calc_.reset();
  // Each pointer is fetched before its slot is emptied and deleted afterwards, so the table never
  // refers to a deleted state. Id 0 is outside the valid range and yields null, and deleting null
  // does nothing.
  for (int32_t id = 0; id <= 4; ++id) {
    FsmState* state = GetState(id);
    UnregisterState(id);
    delete state;
  }
}

int32_t SendSideBandwithFsmBaseOnLoss::HandleRR(uint32_t ssrc, uint8_t fraction_lost, uint32_t rtt_ms,
                                                uint64_t now_ms) {
  using namespace send_side_bandwidth_fsm;
  last_report_ms_ = now_ms;
  // The filter has to take in the new report before the level is graded, and ssrc_ has to be
  // stored before the states run, since they pass GetSsrc() to the observer.
  loss_calc_->UpdateLoss(fraction_lost, now_ms);
  const uint8_t filtered = loss_calc_->GetLoss(kLossTypeFiltered);
  ssrc_ = ssrc;
  rtt_ms_ = rtt_ms;
  const int32_t level = LossLevel(filtered);
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBandwithFsmBaseOnLoss::HandleRR(ssrc:%u, loss:%hhu(%hhu), rtt:%u, now:%llu)", ssrc, filtered,
             fraction_lost, rtt_ms, Ull(now_ms));
  // Overuse and Underuse always hand over to Normal, and Normal right after
  // its entry only starts timing the level it sees, so this ends.
  for (FsmState* state = GetState(current_state_); state != nullptr && state->Process(level, now_ms);
       state = GetState(current_state_)) {
    // One report can cause several steps: a confirmed trial goes Increase, Underuse, Normal, and a
    // refused one Normal, Increase, Normal, all with the same level and now_ms.
    ChangeState(now_ms);
  }
  return 0;
}

int32_t SendSideBandwithFsmBaseOnLoss::ChangeState(uint64_t now_ms) {
  using namespace send_side_bandwidth_fsm;
  FsmState* cur = GetState(current_state_);
  const int32_t next_id = cur != nullptr ? cur->NextState() : 0;
  FsmState* next = GetState(next_id);
  assert(cur && next && "cur_fsm && next_fsm");
  // Both states have to be registered; otherwise nothing changes and neither callback runs.
  if (cur == nullptr || next == nullptr) return 0;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBandwithFsmBaseOnLoss::ChangeState(from %d:%llu to %d:%llu)", current_state_,
             Ull(current_entry_ms_), next_id, Ull(now_ms));
  // Saved because current_state_ is overwritten before the callbacks, and EnterState of Normal
  // adjusts its wait by the state it came from.
  const int32_t old_id = current_state_;
  previous_state_ = current_state_;
  current_state_ = next_id;
  previous_entry_ms_ = current_entry_ms_;
  current_entry_ms_ = now_ms;
  cur->ExitState(next_id, now_ms);
  next->EnterState(old_id, now_ms);
  return 0;
}

FsmState* SendSideBandwithFsmBaseOnLoss::GetState(int32_t id) const { return state_table_.GetState(id); }
void SendSideBandwithFsmBaseOnLoss::RegisterState(int32_t id, FsmState* state) { state_table_.SetState(id, state); }
void SendSideBandwithFsmBaseOnLoss::UnregisterState(int32_t id) { state_table_.RemoveState(id); }

bool SendSideBandwithFsmBaseOnLoss::QueryCurrentBitrate(uint32_t* bitrate) const {
  if (bitrate_calc_ == nullptr) {
    if (bitrate != nullptr) *bitrate = 0;
    return false;
  }
  if (bitrate != nullptr) *bitrate = bitrate_calc_->GetCurrentBitrate();
  return true;
}

// Without a calculator this and the getters below yield 0; a codec bitrate of 0 then makes
// MatchIncrease refuse a trial.
uint32_t SendSideBandwithFsmBaseOnLoss::GetCurrentBitrate() const {
  return bitrate_calc_ != nullptr ? bitrate_calc_->GetCurrentBitrate() : 0;
}
uint32_t SendSideBandwithFsmBaseOnLoss::GetMinBitrate() const {
  return bitrate_calc_ != nullptr ? bitrate_calc_->GetMinBitrate() : 0;
}
uint32_t SendSideBandwithFsmBaseOnLoss::GetMaxBitrate() const {
  return bitrate_calc_ != nullptr ? bitrate_calc_->GetMaxBitrate() : 0;
}
uint32_t SendSideBandwithFsmBaseOnLoss::GetStartBitrate() const {
  return bitrate_calc_ != nullptr ? bitrate_calc_->GetStartBitrate() : 0;
}
uint32_t SendSideBandwithFsmBaseOnLoss::GetCodecBitrate() const {
  return bitrate_calc_ != nullptr ? bitrate_calc_->GetCodecBitrate() : 0;
}
uint32_t SendSideBandwithFsmBaseOnLoss::GetTargetBitrate() {
  return bitrate_calc_ != nullptr ? bitrate_calc_->GetTargetBitrate() : 0;
}
// state_type tells the calculator which case applies: StartTry passes Increase with the filtered
// loss, Overuse passes its own id with the blend of average and peak.
uint32_t SendSideBandwithFsmBaseOnLoss::CalcBitrate(int32_t state_type, uint8_t loss) {
  return bitrate_calc_ != nullptr ? bitrate_calc_->CalcBitrate(state_type, loss) : 0;
}
void SendSideBandwithFsmBaseOnLoss::SetCodecBitrate(uint32_t codec_bitrate) {
  if (bitrate_calc_ != nullptr) bitrate_calc_->SetCodecBitrate(codec_bitrate);
}
// The order is start, max, min; swapped arguments would still compile, as all three have the same
// type.
void SendSideBandwithFsmBaseOnLoss::SetBitrateRange(uint32_t start_bitrate, uint32_t max_bitrate,
                                                    uint32_t min_bitrate) {
  if (bitrate_calc_ != nullptr) bitrate_calc_->SetBitrateRange(start_bitrate, max_bitrate, min_bitrate);
}
void SendSideBandwithFsmBaseOnLoss::UpdateBitrate(uint32_t bytes, uint64_t time_ms) {
  if (bitrate_calc_ != nullptr) bitrate_calc_->UpdateBitrate(bytes, time_ms);
}
void SendSideBandwithFsmBaseOnLoss::ResetBitrate(int32_t level) {
  if (bitrate_calc_ != nullptr) bitrate_calc_->ResetBitrate(level);
}

}  // namespace webrtc
