/*
 * Turns RTCP report blocks and sender bitrate settings into input for one loss-based state machine
 * and one bitrate calculator. A report enters through the observer, which derives a packet count
 * and a full-width time, and goes on to HandleReportBlock, which creates or re-keys the state
 * machine and feeds it. Settings take the other path: they are stored per sender, summed and
 * pushed to the calculator. Both paths and the periodic Process share the sender list, the state
 * machine map and the active flag under one lock, and reports are dropped until a sender setting
 * has activated the controller.
 */
#include "modules/bitrate_controller/bwe_send_controller.h"

#include "kit/trace.h"
#include "modules/bitrate_controller/loss_rate_calc.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace bwe_send_controller {

constexpr int64_t kProcessIntervalMs = 1000;
// Compared only once per Process pass, so a silence is noticed up to about one interval after it
// reaches this length.
constexpr uint64_t kReportTimeoutMs = 6000;

}  // namespace bwe_send_controller

// ---- BweRtcpObserver ----

void BweRtcpObserver::OnRtcpRemb(uint32_t remote_ssrc, uint32_t bitrate) { controller_->HandleRemb(remote_ssrc, bitrate); }

void BweRtcpObserver::OnRtcpReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt_ms,
                                        uint32_t extended_high_seq_num, int64_t now_ms) {
  int32_t packets = 0;
  auto it = last_seq_nums_.find(remote_ssrc);
  if (it != last_seq_nums_.end()) {
    // Unsigned subtraction survives the wrap: from 0xFFFFFFFE to 3 gives 5. A block with a lower
    // number than the previous one gives a negative count.
    packets = static_cast<int32_t>(extended_high_seq_num - it->second);
    it->second = extended_high_seq_num;
  } else {
    last_seq_nums_.emplace(remote_ssrc, extended_high_seq_num);
  }
  controller_->HandleReportBlock(remote_ssrc, fraction_lost, rtt_ms, packets, now_ms);
}

void BweRtcpObserver::OnReceivedRemb(uint32_t remote_ssrc, uint32_t bitrate) { OnRtcpRemb(remote_ssrc, bitrate); }

void BweRtcpObserver::OnReceivedReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt,
                                            uint32_t last_received_extended_high_seq_num, uint32_t now_ms) {
  // The nearest time to the controller's clock whose low 32 bits are now_ms.
  const int64_t clock_ms = controller_->clock()->TimeInMilliseconds();
  // The signed difference tells a stamp slightly behind the clock from one slightly ahead, also
  // across a 32-bit wrap. With the clock at 0x100000005 and now_ms 0xFFFFFFFB, behind is 10 and
  // the result 0xFFFFFFFB; an ahead stamp makes behind negative and the result later than the
  // clock.
  const int32_t behind = static_cast<int32_t>(static_cast<uint32_t>(clock_ms) - now_ms);
  int64_t full_ms = clock_ms - behind;
  // Happens when the clock is still near zero and the stamp appears to precede it; the later cast
  // to uint64_t would turn a negative time into a huge one.
  if (full_ms < 0) full_ms = now_ms;
  OnRtcpReportBlock(remote_ssrc, fraction_lost, rtt, last_received_extended_high_seq_num, full_ms);
}

// ---- BweSendController ----

BweSendController* BweSendController::Create(uint32_t engine_id, uint32_t channel_id, Clock* clock) {
  return new BweSendController(engine_id, channel_id, clock);
}

// The initialisers of trace_id_ and last_process_ms_ read members set before them, so the
// declaration order in the class matters. Starting last_process_ms_ at the current time puts the
// first pass a full interval away.
BweSendController::BweSendController(uint32_t engine_id, uint32_t channel_id, Clock* clock)
    : engine_id_(engine_id),
      channel_id_(channel_id),
      trace_id_(VCMTraceId(static_cast<int32_t>(engine_id), static_cast<int32_t>(channel_id))),
      clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()),
      last_process_ms_(clock_->TimeInMilliseconds()) {}

BweSendController::~BweSendController() {
  senders_.clear();
  estimators_.clear();
}

int32_t BweSendController::TimeUntilNextProcess() {
  const uint64_t elapsed =
      static_cast<uint64_t>(clock_->TimeInMilliseconds()) - static_cast<uint64_t>(last_process_ms_.load());
  // After 400 ms this returns 600; from 1000 ms on the pass is due. A clock that stepped back
  // wraps elapsed to a huge value, which also makes it due.
  if (elapsed < static_cast<uint64_t>(bwe_send_controller::kProcessIntervalMs))
    return static_cast<int32_t>(bwe_send_controller::kProcessIntervalMs - static_cast<int64_t>(elapsed));
  return 0;
}

int32_t BweSendController::Process() {
  CriticalSectionScoped lock(&lock_);
  const int64_t now = clock_->TimeInMilliseconds();
  // Stored before the active check, so an inactive controller also waits a full interval instead
  // of being due at once again.
  last_process_ms_ = now;
  if (!active_) return 0;
  for (auto& [remote, fsm] : estimators_) {
    const uint64_t last = fsm->GetLastReportTime();
    // A last report time of 0 is skipped. With a last report at 10000, a pass at 15999 does
    // nothing and one at 16000 feeds the machine.
    if (last == 0 || static_cast<uint64_t>(now) - last < bwe_send_controller::kReportTimeoutMs) continue;
    Trace::Add(kTraceStream, kTraceVideoCoding, trace_id_, "BWE: send controller(remote=%lu timeout)",
               static_cast<unsigned long>(remote));
    fsm->HandleRR(fsm->GetSsrc(), fsm->GetLoss(kLossTypeMax), fsm->GetRtt(), static_cast<uint64_t>(now));
  }
  return 0;
}

BweRtcpObserver* BweSendController::CreateRtcpObserver() { return new BweRtcpObserver(this); }

bool BweSendController::AvailableBandwidth(std::map<uint32_t, uint32_t>* bitrates) {
  if (bitrates == nullptr) return false;
  CriticalSectionScoped lock(&lock_);
  for (const auto& [remote, fsm] : estimators_) {
    uint32_t bitrate = 0;
    if (fsm->QueryCurrentBitrate(&bitrate)) (*bitrates)[remote] = bitrate;
  }
  return true;
}

// The caller holds the lock. A handle occurs at most once, because SetSenderBitrates appends only
// after this search has failed.
BweSendController::SenderList::iterator BweSendController::FindSender(const void* sender) {
  for (auto it = senders_.begin(); it != senders_.end(); ++it)
    if (it->first == sender) return it;
  return senders_.end();
}

// Registers an unknown handle or updates a known one. An update leaves the codec bitrate as it
// was; a new entry starts with 0 there.
void BweSendController::SetSenderBitrates(const void* sender, uint32_t start_bitrate, uint32_t min_bitrate,
                                          uint32_t max_bitrate) {
  CriticalSectionScoped lock(&lock_);
  auto it = FindSender(sender);
  if (it != senders_.end()) {
    it->second->start_bitrate = start_bitrate;
    it->second->min_bitrate = min_bitrate;
    it->second->max_bitrate = max_bitrate;
  } else {
    auto bitrates = std::make_unique<BweSenderBitrates>();
    bitrates->start_bitrate = start_bitrate;
    bitrates->min_bitrate = min_bitrate;
    bitrates->max_bitrate = max_bitrate;
    senders_.emplace_back(sender, std::move(bitrates));
  }
  PushSenderBitrates();
  active_ = true;
}

void BweSendController::SetSenderCodecBitrate(const void* sender, uint32_t bitrate) {
  CriticalSectionScoped lock(&lock_);
  auto it = FindSender(sender);
  // An unknown handle is ignored and does not activate the controller, so SetSenderBitrates has to
  // come first.
  if (it == senders_.end()) return;
  it->second->codec_bitrate = bitrate;
  PushCodecBitrate();
  active_ = true;
}

void BweSendController::RemoveSender(const void* sender) {
  CriticalSectionScoped lock(&lock_);
  auto it = FindSender(sender);
  if (it != senders_.end()) senders_.erase(it);
  // Applies even while other senders stay registered: reports are ignored until one of the two
  // setters activates the controller again, and the next report then starts a fresh state machine.
  active_ = false;
  estimators_.clear();
}

void BweSendController::SetBweObservers(BweTryObserver* try_observer, BweObserver* bwe_observer) {
  CriticalSectionScoped lock(&lock_);
  try_observer_ = try_observer;
  bwe_observer_ = bwe_observer;
}

void BweSendController::ClearBweObservers() {
  CriticalSectionScoped lock(&lock_);
  try_observer_ = nullptr;
  bwe_observer_ = nullptr;
}

// Only stores the pointer. The sums reach the calculator with the next sender setting or when a
// state machine is created.
void BweSendController::SetBitrateCalculator(SendSideBitrateCalcImpl* calc) {
  CriticalSectionScoped lock(&lock_);
  calc_ = calc;
}

void BweSendController::ClearBitrateCalculator() {
  CriticalSectionScoped lock(&lock_);
  calc_ = nullptr;
}

// The caller holds the lock. Senders with start, minimum and maximum 300/100/1000 and 500/200/2000
// yield SetBitrateRange(800, 3000, 300); note that the maximum goes before the minimum.
void BweSendController::PushSenderBitrates() {
  uint32_t start = 0, min = 0, max = 0;
  for (const auto& [handle, bitrates] : senders_) {
    start += bitrates->start_bitrate;
    min += bitrates->min_bitrate;
    max += bitrates->max_bitrate;
  }
  if (calc_ != nullptr) calc_->SetBitrateRange(start, max, min);
}

void BweSendController::PushCodecBitrate() {
  uint32_t codec = 0;
  for (const auto& [handle, bitrates] : senders_) codec += bitrates->codec_bitrate;
  if (calc_ != nullptr) calc_->SetCodecBitrate(codec);
}

void BweSendController::HandleReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt_ms,
                                          int32_t packets, int64_t now_ms) {
  CriticalSectionScoped lock(&lock_);
  if (!active_) return;
  SendSideBandwithFsmBaseOnLoss* fsm = nullptr;
  auto it = estimators_.find(remote_ssrc);
  if (it != estimators_.end()) {
    fsm = it->second.get();
  } else if (estimators_.empty()) {
    // The machine is given the calculator and observers as they stand now, and the setters here do
    // not touch an existing machine, so they belong before the first report.
    auto created = std::make_unique<SendSideBandwithFsmBaseOnLoss>(trace_id_, calc_, bwe_observer_, try_observer_, clock_);
    created->SetSsrc(remote_ssrc);
    fsm = created.get();
    estimators_.emplace(remote_ssrc, std::move(created));
    // Repeats the sums because the senders may have been set while no calculator was attached.
    PushSenderBitrates();
    PushCodecBitrate();
    Trace::Add(kTraceStream, kTraceVideoCoding, trace_id_, "BWE: send controller(remote=%lu add)",
               static_cast<unsigned long>(remote_ssrc));
  } else {
    auto lowest = estimators_.begin();
    // The map never holds more than one entry, so this is the only machine. Ownership is taken out
    // before the erase, which would otherwise destroy it and its state. If it was keyed 7 and
    // remote 9 reports, the same machine continues under 9.
    std::unique_ptr<SendSideBandwithFsmBaseOnLoss> moved = std::move(lowest->second);
    estimators_.erase(lowest);
    moved->SetSsrc(remote_ssrc);
    fsm = moved.get();
    estimators_.emplace(remote_ssrc, std::move(moved));
  }
  Trace::Add(kTraceStream, kTraceVideoCoding, trace_id_,
             "BWE: send controller(remote=%lu fracLoss=%u rtt=%lu packets=%ld)", static_cast<unsigned long>(remote_ssrc),
             static_cast<unsigned>(fraction_lost), static_cast<unsigned long>(rtt_ms), static_cast<long>(packets));
  // The packet count goes only into the trace line above; the machine works from loss, round-trip
  // time and report time.
  fsm->HandleRR(remote_ssrc, fraction_lost, rtt_ms, static_cast<uint64_t>(now_ms));
}

void BweSendController::HandleRemb(uint32_t, uint32_t) {}

bool BweSendController::Active() const {
  CriticalSectionScoped lock(&lock_);
  return active_;
}

size_t BweSendController::SenderCount() const {
  CriticalSectionScoped lock(&lock_);
  return senders_.size();
}

bool BweSendController::EstimatorKey(uint32_t* remote_ssrc) const {
  CriticalSectionScoped lock(&lock_);
  if (estimators_.empty()) return false;
  // A null pointer is accepted, for callers that only ask whether a state machine exists.
  if (remote_ssrc != nullptr) *remote_ssrc = estimators_.begin()->first;
  return true;
}

}  // namespace webrtc
