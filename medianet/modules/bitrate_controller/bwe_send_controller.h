#pragma once
// The sending side's bandwidth-estimation controller of one video channel
// group. It keeps the registered senders (one per video channel that has
// switched estimation on) with their start, minimum, maximum and codec
// bitrates and hands the sums to the channel's bitrate calculator; it turns
// every RTCP report block into a call of its one loss-based state machine,
// created on the first report and moved to whichever remote reports; once a
// second it feeds a state machine that has heard nothing for 6000 ms a report
// of its own stored values and the worst loss it has seen; and it answers
// the channel's query for the bandwidth available per remote.
//
// The controller never changes a bitrate itself: the state machine tells the
// video channel through its BweObserver and BweTryObserver. REMB values are
// ignored. Sender handles are only keys: they are compared, never called.
//
// Lock order: video channel, then controller, then the bitrate calculator.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/bitrate_controller/bwe_observers.h"
#include "modules/bitrate_controller/send_side_bandwidth_fsm.h"
#include "modules/bitrate_controller/send_side_bitrate_calc.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/utility/source/module.h"

namespace webrtc {

class BweSendController;

// What one RTCP receiver reports about bandwidth.
class BweRtcpObserverInterface {
 public:
  virtual void OnRtcpRemb(uint32_t remote_ssrc, uint32_t bitrate) = 0;
  virtual void OnRtcpReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt_ms,
                                 uint32_t extended_high_seq_num, int64_t now_ms) = 0;
  virtual ~BweRtcpObserverInterface() = default;
};

// One channel's observer: goes into its RTP/RTCP module's configuration as
// the bandwidth callback and forwards to the controller. Its only caller is
// that module's RTCP receiver, under the receiver's callback lock, so it has
// no lock of its own. The controller must outlive it.
class BweRtcpObserver : public BweRtcpObserverInterface, public BandwidthObserver {
 public:
  explicit BweRtcpObserver(BweSendController* controller) : controller_(controller) {}
  ~BweRtcpObserver() override = default;

  void OnRtcpRemb(uint32_t remote_ssrc, uint32_t bitrate) override;
  // Packets since the remote's previous block: the 32-bit wrapping
  // difference of the extended highest sequence numbers (0 for the first).
  void OnRtcpReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt_ms,
                         uint32_t extended_high_seq_num, int64_t now_ms) override;

  // The RTP/RTCP module's callbacks. The module gives the time of a block as
  // the low 32 bits of its clock's milliseconds; it is widened back against
  // the controller's clock (the same clock in this system).
  void OnReceivedRemb(uint32_t remote_ssrc, uint32_t bitrate) override;
  void OnReceivedReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt,
                             uint32_t last_received_extended_high_seq_num, uint32_t now_ms) override;

 private:
  std::map<uint32_t, uint32_t> last_seq_nums_;
  BweSendController* const controller_;
};

// The start, minimum, maximum and codec bitrates of one sender.
struct BweSenderBitrates {
  uint32_t start_bitrate = 0;
  uint32_t min_bitrate = 0;
  uint32_t max_bitrate = 0;
  uint32_t codec_bitrate = 0;
};

// The controller's operations beside the process-thread interface.
class BweController : public Module {
 public:
  ~BweController() override = default;
  virtual BweRtcpObserver* CreateRtcpObserver() = 0;
  virtual bool AvailableBandwidth(std::map<uint32_t, uint32_t>* bitrates) = 0;
  virtual void SetSenderBitrates(const void* sender, uint32_t start_bitrate, uint32_t min_bitrate,
                                 uint32_t max_bitrate) = 0;
  virtual void SetSenderCodecBitrate(const void* sender, uint32_t bitrate) = 0;
  virtual void RemoveSender(const void* sender) = 0;
  virtual void SetBweObservers(BweTryObserver* try_observer, BweObserver* bwe_observer) = 0;
  virtual void ClearBweObservers() = 0;
  virtual void SetBitrateCalculator(SendSideBitrateCalcImpl* calc) = 0;
  virtual void ClearBitrateCalculator() = 0;
};

class BweSendController : public BweController {
 public:
  // A new controller owned by the caller. Without a clock the kit's
  // real-time clock is used.
  static BweSendController* Create(uint32_t engine_id, uint32_t channel_id, Clock* clock = nullptr);
  BweSendController(uint32_t engine_id, uint32_t channel_id, Clock* clock = nullptr);
  // The owner deregisters the controller from its process thread first.
  ~BweSendController() override;
  BweSendController(const BweSendController&) = delete;
  BweSendController& operator=(const BweSendController&) = delete;

  int32_t TimeUntilNextProcess() override;
  // The time-out scan; 0.
  int32_t Process() override;

  BweRtcpObserver* CreateRtcpObserver() override;
  // Null map: false. Otherwise the averaged bitrate under the key of every
  // state machine that has a calculator; other entries stay. True.
  bool AvailableBandwidth(std::map<uint32_t, uint32_t>* bitrates) override;
  void SetSenderBitrates(const void* sender, uint32_t start_bitrate, uint32_t min_bitrate,
                         uint32_t max_bitrate) override;
  void SetSenderCodecBitrate(const void* sender, uint32_t bitrate) override;
  // Deactivates the controller and deletes its state machine, also for an
  // unknown handle.
  void RemoveSender(const void* sender) override;
  void SetBweObservers(BweTryObserver* try_observer, BweObserver* bwe_observer) override;
  void ClearBweObservers() override;
  void SetBitrateCalculator(SendSideBitrateCalcImpl* calc) override;
  void ClearBitrateCalculator() override;

  // Called by BweRtcpObserver.
  void HandleReportBlock(uint32_t remote_ssrc, uint8_t fraction_lost, uint32_t rtt_ms, int32_t packets,
                         int64_t now_ms);
  void HandleRemb(uint32_t remote_ssrc, uint32_t bitrate);

  Clock* clock() const { return clock_; }
  int32_t TraceId() const { return trace_id_; }
  bool Active() const;
  size_t SenderCount() const;
  // The key of the one state machine, or false when there is none.
  bool EstimatorKey(uint32_t* remote_ssrc) const;

 private:
  using SenderList = std::list<std::pair<const void*, std::unique_ptr<BweSenderBitrates>>>;

  SenderList::iterator FindSender(const void* sender);
  void PushSenderBitrates();
  void PushCodecBitrate();

  const uint32_t engine_id_;
  const uint32_t channel_id_;
  const int32_t trace_id_;
  Clock* const clock_;
  mutable CriticalSectionWrapper lock_;
  std::map<uint32_t, std::unique_ptr<SendSideBandwithFsmBaseOnLoss>> estimators_;
  SenderList senders_;
  // Written by Process, read by TimeUntilNextProcess without the lock.
  std::atomic<int64_t> last_process_ms_;
  SendSideBitrateCalcImpl* calc_ = nullptr;
  BweTryObserver* try_observer_ = nullptr;
  BweObserver* bwe_observer_ = nullptr;
  bool active_ = false;
};

}  // namespace webrtc
