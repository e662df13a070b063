#pragma once
// The loss-based send-side state machine: from the packet loss that a remote
// receiver reports it decides when the video sender may try a higher bitrate
// and when it must go lower, and tells the video channel through its
// BweTryObserver (a trial starts or stops) and BweObserver (an increase is
// confirmed, a decrease is needed).
//
// The filtered loss falls into three levels. In Normal the machine waits
// for a level to persist: low loss for longer than the increase wait (60 s
// at first, doubled after every trial that failed by loss up to 10 min,
// halved after every confirmed trial down to 1 min) starts a trial in
// Increase; high loss for more than 19 s passes through Overuse, which tells
// the decreased bitrate. During a trial 30 s of low loss confirm it through
// Underuse, which tells the increased bitrate; normal or high loss, a sent
// bitrate that falls below 97 % of its value at the start, or one above the
// ceiling end the trial.
//
// No lock: the send controller holds its own around every call.

#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "modules/bitrate_controller/bwe_observers.h"
#include "modules/bitrate_controller/loss_rate_calc.h"
#include "modules/bitrate_controller/send_side_bitrate_calc.h"

namespace webrtc {

// State ids; the same numbers are the calculator's state types.
constexpr int32_t kFsmStateUnderuse = 1;
constexpr int32_t kFsmStateIncrease = 2;
constexpr int32_t kFsmStateNormal = 3;
constexpr int32_t kFsmStateOveruse = 4;

// Loss levels of the filtered fraction lost.
constexpr int32_t kLossLow = 1;     // below 5
constexpr int32_t kLossNormal = 2;  // 5 to 23
constexpr int32_t kLossHigh = 3;    // 24 and above

// Results of the Increase state.
constexpr int32_t kTryStarted = 0;
constexpr int32_t kTryEnded = 1;
constexpr int32_t kTryFailedByLoss = 2;

class SendSideBandwithFsmBaseOnLoss;
class FsmState;

// One state pointer per id 1..4; does not own them.
class FsmStateTable {
 public:
  virtual ~FsmStateTable() = default;
  virtual FsmState* GetState(int32_t id) const;
  virtual void SetState(int32_t id, FsmState* state);
  virtual void RemoveState(int32_t id);
  virtual void Clear();

 private:
  FsmState* states_[5] = {};
};

class FsmState {
 public:
  FsmState(int32_t trace_id, int32_t id) : trace_id_(trace_id), id_(id), previous_state_(id), next_state_(id) {}
  virtual ~FsmState() = default;
  FsmState(const FsmState&) = delete;
  FsmState& operator=(const FsmState&) = delete;

  virtual bool EnterState(int32_t previous_id, uint64_t now_ms) = 0;
  // True when a transition is due (to NextState()).
  virtual bool Process(int32_t loss_level, uint64_t now_ms) = 0;
  virtual bool ExitState(int32_t next_id, uint64_t now_ms) = 0;
  virtual void Reserved(int32_t) {}

  void SetNextState(int32_t id);
  int32_t NextState() const { return next_state_; }
  int32_t GetResult() const { return result_; }
  int32_t Id() const { return id_; }

  void SetObservers(BweObserver* bwe_observer, BweTryObserver* try_observer) {
    bwe_observer_ = bwe_observer;
    try_observer_ = try_observer;
  }
  void SetMachine(SendSideBandwithFsmBaseOnLoss* machine) { ss_fsm_ = machine; }

 protected:
  const int32_t trace_id_;
  const int32_t id_;
  int32_t previous_state_;
  int32_t next_state_;
  uint64_t entry_time_ = 0;
  uint64_t exit_time_ = 0;
  int32_t result_ = kTryStarted;
  BweTryObserver* try_observer_ = nullptr;
  BweObserver* bwe_observer_ = nullptr;
  SendSideBandwithFsmBaseOnLoss* ss_fsm_ = nullptr;
};

class FsmStateNormal : public FsmState {
 public:
  explicit FsmStateNormal(int32_t trace_id) : FsmState(trace_id, kFsmStateNormal) {}
  bool EnterState(int32_t previous_id, uint64_t now_ms) override;
  bool Process(int32_t loss_level, uint64_t now_ms) override;
  bool ExitState(int32_t next_id, uint64_t now_ms) override;
  uint32_t IncreaseWait() const { return increase_wait_ms_; }

 private:
  int32_t level_seen_ = 0;
  uint64_t level_since_ms_ = 0;
  uint32_t increase_wait_ms_ = 60000;
};

class FsmStateIncrease : public FsmState {
 public:
  explicit FsmStateIncrease(int32_t trace_id) : FsmState(trace_id, kFsmStateIncrease) {}
  bool EnterState(int32_t previous_id, uint64_t now_ms) override;
  bool Process(int32_t loss_level, uint64_t now_ms) override;
  bool ExitState(int32_t next_id, uint64_t now_ms) override;
  virtual void StartTry();
  virtual void StopTry();
  virtual bool MatchIncrease();
  bool Trying() const { return trying_; }

 private:
  bool trying_ = false;
  uint32_t begin_bitrate_ = 0;
};

class FsmStateUnderuse : public FsmState {
 public:
  explicit FsmStateUnderuse(int32_t trace_id) : FsmState(trace_id, kFsmStateUnderuse) {}
  bool EnterState(int32_t previous_id, uint64_t now_ms) override;
  bool Process(int32_t loss_level, uint64_t now_ms) override;
  bool ExitState(int32_t next_id, uint64_t now_ms) override;
  virtual void InformCodec();
};

class FsmStateOveruse : public FsmState {
 public:
  explicit FsmStateOveruse(int32_t trace_id) : FsmState(trace_id, kFsmStateOveruse) {}
  bool EnterState(int32_t previous_id, uint64_t now_ms) override;
  bool Process(int32_t loss_level, uint64_t now_ms) override;
  bool ExitState(int32_t next_id, uint64_t now_ms) override;
  virtual void InformCodec();
  bool MatchDecrease();
};

class SendSideBandwithFsmBaseOnLoss {
 public:
  // The bitrate calculator and the observers are not owned. Without a clock
  // the kit's real-time clock is used (for the loss filter's restart).
  SendSideBandwithFsmBaseOnLoss(int32_t trace_id, SendSideBitrateCalcBase* bitrate_calc, BweObserver* bwe_observer,
                                BweTryObserver* try_observer, Clock* clock = nullptr);
  virtual ~SendSideBandwithFsmBaseOnLoss();
  SendSideBandwithFsmBaseOnLoss(const SendSideBandwithFsmBaseOnLoss&) = delete;
  SendSideBandwithFsmBaseOnLoss& operator=(const SendSideBandwithFsmBaseOnLoss&) = delete;

  // Feeds one receiver report and runs the states. Returns 0.
  virtual int32_t HandleRR(uint32_t ssrc, uint8_t fraction_lost, uint32_t rtt_ms, uint64_t now_ms);
  virtual int32_t ChangeState(uint64_t now_ms);
  virtual void HandleReserved(int32_t, uint64_t) {}
  virtual FsmState* GetState(int32_t id) const;
  virtual void RegisterState(int32_t id, FsmState* state);
  virtual void UnregisterState(int32_t id);

  void SetSsrc(uint32_t ssrc) { ssrc_ = ssrc; }
  uint32_t GetSsrc() const { return ssrc_; }
  uint32_t GetRtt() const { return rtt_ms_; }
  uint64_t GetLastReportTime() const { return last_report_ms_; }
  int32_t CurrentState() const { return current_state_; }
  int32_t PreviousState() const { return previous_state_; }

  // With a bitrate calculator: its averaged sent bitrate, true; else 0, false.
  bool QueryCurrentBitrate(uint32_t* bitrate) const;

  uint8_t GetLoss(int32_t type) const { return loss_calc_->GetLoss(type); }
  void ResetLoss(int32_t level) { loss_calc_->Reset(level); }
  void UpdateLoss(uint8_t fraction_lost, uint64_t now_ms) { loss_calc_->UpdateLoss(fraction_lost, now_ms); }

  // Reads and calls of the bitrate calculator; 0 without one.
  uint32_t GetCurrentBitrate() const;
  uint32_t GetMinBitrate() const;
  uint32_t GetMaxBitrate() const;
  uint32_t GetStartBitrate() const;
  uint32_t GetCodecBitrate() const;
  uint32_t GetTargetBitrate();
  uint32_t CalcBitrate(int32_t state_type, uint8_t loss);
  void SetCodecBitrate(uint32_t codec_bitrate);
  void SetBitrateRange(uint32_t start_bitrate, uint32_t max_bitrate, uint32_t min_bitrate);
  void UpdateBitrate(uint32_t bytes, uint64_t time_ms);
  void ResetBitrate(int32_t level);

  LossRateCalc* GetLossCalc() const { return loss_calc_.get(); }
  SendSideBitrateCalcBase* GetBitrateCalc() const { return bitrate_calc_; }
  int32_t TraceId() const { return trace_id_; }

 private:
  std::unique_ptr<LossRateCalc> loss_calc_;
  SendSideBitrateCalcBase* const bitrate_calc_;
  FsmStateTable state_table_;
  BweTryObserver* const try_observer_;
  BweObserver* const bwe_observer_;
  const int32_t trace_id_;
  uint32_t ssrc_ = 0;
  uint32_t rtt_ms_ = 0;
  int32_t current_state_ = kFsmStateNormal;
  int32_t previous_state_ = kFsmStateNormal;
  uint64_t current_entry_ms_ = 0;
  uint64_t previous_entry_ms_ = 0;
  uint64_t last_report_ms_ = 0;
};

}  // namespace webrtc
