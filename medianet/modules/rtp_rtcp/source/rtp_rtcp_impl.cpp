/*
 * Puts one RTP receiver, one RTP sender, one RTCP sender and one RTCP receiver behind a single
 * module interface, and keeps the state they must agree on, such as the SSRC, the start timestamp
 * and the RTCP mode, the same in each. Incoming RTP goes to the receiver; incoming RTCP is
 * checked, parsed and then turned into callbacks, some of which come back to this object. A module
 * may serve as the default module of others: those register as children, and many send-side calls
 * are then passed on to them or answered from them instead of from its own sender. A caller has to
 * run Process() regularly, since time-outs, bitrate updates, round-trip times and periodic reports
 * are driven from there.
 */
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/trace.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"
#include "modules/rtp_rtcp/source/H264/h26x_packetizer_factory.h"
#include "modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"

namespace webrtc {

namespace rtp_rtcp_impl_cc {

// Target spacing of Process() calls; TimeUntilNextProcess() counts down from it.
constexpr int32_t kProcessIntervalMs = 500;
// Process() runs more often than this, so time-out checks, bitrate updates and round-trip times
// are each held back by their own timestamp until this much time has passed.
constexpr int64_t kSlowWorkIntervalMs = 1000;
// An IPv4 header of 20 bytes plus a UDP header of 8, the same sum SetTransportOverhead() gets for
// plain UDP over IPv4 with no extra bytes.
constexpr uint16_t kInitialPacketOverhead = 28;
// SendNACK() cuts longer lists to this many sequence numbers; the rest of the list is not sent by
// that call.
constexpr uint16_t kMaxNackListSize = 253;
// Largest MTU that SetMaxTransferUnit() accepts; the limit itself is allowed.
constexpr uint16_t kMaxTransferUnit = 1300;
// Equals 1300 - 28, the largest MTU less the initial overhead. MaxDataPayloadLength() starts its
// search for the minimum here, so it can't answer more.
constexpr uint16_t kMaxDataPayload = 1272;
// Applies to the debug trace of a NACK list and has no effect on what is sent.
constexpr int kNackNumbersPerLine = 20;

// The shared do-nothing sinks for callbacks a configuration leaves out.
class NullRtpData : public RtpData {
 public:
  // Returns 0, so the caller sees the payload as delivered although it is dropped.
  int32_t OnReceivedPayloadData(const uint8_t*, uint16_t, const RtpPacketInfo*, int64_t) override { return 0; }
};
class NullRtpReceiveObserver : public RtpReceiveObserver {
 public:
  // Reports success without creating a decoder, so a configuration that leaves out the observer
  // doesn't make payload handling fail here.
  int32_t CreateDecoder(int32_t, int8_t, const char[kRtpPayloadNameSize], uint32_t, uint8_t, uint32_t) override {
    return 0;
  }
  void PacketTimedOut(int32_t) override {}
  void FirstPacketReceived(int32_t, int32_t) override {}
  void AliveStateReport(int32_t, RtpAliveState) override {}
  void RemoteSsrcChanged(int32_t, uint32_t) override {}
  void RemoteCsrcChanged(int32_t, uint32_t, bool) override {}
};
class NullAudioEventObserver : public AudioEventObserver {
 public:
  void OnTelephoneEventStarted(int32_t, uint8_t, uint16_t, uint8_t) override {}
};

// The sink is made on first use, shared by the modules that need it and not deleted, so it
// outlives them whatever the order of shutdown. Sharing works because the sink holds no state, and
// the language makes the initialisation of a local static thread-safe. NullMessages() and
// NullAudio() follow the same pattern.
RtpData* NullData() {
  static NullRtpData* sink = new NullRtpData();
  return sink;
}
RtpReceiveObserver* NullMessages() {
  static NullRtpReceiveObserver* sink = new NullRtpReceiveObserver();
  return sink;
}
AudioEventObserver* NullAudio() {
  static NullAudioEventObserver* sink = new NullAudioEventObserver();
  return sink;
}

// Returns a copy in which a missing clock or callback sink is replaced by a usable default; the
// caller's struct is left alone. Applying it twice gives the same pointers, which lets both
// CreateModule() and the constructor use it. Other pointers, such as the transport, the estimator
// and the RTT observer, pass through as they are and may still be null.
RtpRtcp::Config Completed(const RtpRtcp::Config& in) {
  RtpRtcp::Config c = in;
  if (c.clock == nullptr) c.clock = Clock::GetRealTimeClock();
  if (c.incoming_data == nullptr) c.incoming_data = NullData();
  if (c.incoming_messages == nullptr) c.incoming_messages = NullMessages();
  if (c.audio_messages == nullptr) c.audio_messages = NullAudio();
  return c;
}

}  // namespace rtp_rtcp_impl_cc

using namespace rtp_rtcp_impl_cc;

// The object comes from a plain new, so the caller takes ownership and has to delete it. A module
// given as default_module has to outlive the modules created with it.
RtpRtcp* RtpRtcp::CreateModule(const Config& configuration) {
  return new ModuleRtpRtcpImpl(Completed(configuration));
}

// The initializers run before the body, so each one that needs a default calls Completed() itself.
// Members are built in the order the class declares them, not in the order listed here, so clock_
// has to be declared ahead of the timestamps that read it. Both RTCP halves receive `this` while
// the module is unfinished and rtp_receiver_ is still empty. With nack_method_ at 0, SendNACK()
// refuses to send until a method is set; key frame requests start with method 1.
ModuleRtpRtcpImpl::ModuleRtpRtcpImpl(const Config& in)
    : standard_mode_(false),
      payload_registry_(in.id, CreatePayloadPolicy(in.audio)),
      rtp_sender_(in.id, in.audio, Completed(in).clock, in.outgoing_transport, Completed(in).audio_messages,
                  in.paced_sender),
      rtcp_sender_(in.id, in.audio, Completed(in).clock, this),
      rtcp_receiver_(in.id, Completed(in).clock, this),
      clock_(Completed(in).clock),
      telephone_event_handler_(nullptr),
      id_(in.id),
      audio_(in.audio),
      collision_detected_(false),
      last_process_time_(clock_->TimeInMilliseconds()),
      last_bitrate_process_time_(clock_->TimeInMilliseconds()),
      last_packet_timeout_process_time_(clock_->TimeInMilliseconds()),
      last_rtt_process_time_(clock_->TimeInMilliseconds()),
      packet_overhead_(kInitialPacketOverhead),
      critical_section_module_ptrs_(CriticalSectionWrapper::CreateCriticalSection()),
      critical_section_module_ptrs_feedback_(CriticalSectionWrapper::CreateCriticalSection()),
      default_module_(static_cast<ModuleRtpRtcpImpl*>(in.default_module)),
      dead_or_alive_active_(false),
      dead_or_alive_timeout_ms_(0),
      dead_or_alive_last_timer_(0),
      nack_method_(0),
      simulcast_(false),
      key_frame_req_method_(1),
      remote_bitrate_estimator_(in.remote_bitrate_estimator),
      rtt_observer_(in.rtt_observer) {
  // A completed copy for the body, so the receiver built below gets non-null sinks even if the
  // constructor was handed a raw configuration.
  const Config c = Completed(in);
  RtpMediaReceiver* strategy;
  // The media kind is fixed for the life of the module: it picks the receive strategy here and
  // later the report interval and which rates are shown.
  if (audio_) {
    auto* audio = new RTPReceiverAudio(id_, c.incoming_data);
    // A second pointer to the strategy object, kept for the telephone event calls. It stays null
    // in a video module, which is how those calls recognise that they don't apply.
    telephone_event_handler_ = audio;
    strategy = audio;
  } else {
    strategy = new RTPReceiverVideo(id_, &payload_registry_, c.incoming_data);
    // H.264 and H.265 frames leave through the library's packetizers.
    if (RTPSenderVideo* video = rtp_sender_.video_sender()) video->SetH26xPacketizerFactory(DefaultH26xPacketizerFactory());
  }
  rtp_receiver_.reset(new RTPReceiver(id_, clock_, this, c.audio_messages, c.incoming_data, c.incoming_messages,
                                      strategy, &payload_registry_));
  // Done after the receiver exists, because from this point the default module can reach this
  // object through its child list. The list stores a raw pointer, which the destructor has to take
  // out again.
  if (default_module_ != nullptr) default_module_->RegisterChildModule(this);
  rtcp_receiver_.RegisterRtcpObservers(c.intra_frame_callback, c.bandwidth_callback, c.rtcp_feedback);
  rtcp_sender_.SetTransport(c.outgoing_transport);
  // The RTP sender is the source of the SSRC. Both RTCP halves are given the same value, so that
  // reports name the stream actually sent and incoming reports about it can be matched.
  const uint32_t ssrc = rtp_sender_.SenderSsrc();
  rtcp_sender_.SetSSRC(ssrc);
  rtcp_receiver_.SetSSRC(ssrc);
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s created", "ModuleRtpRtcpImpl");
}

// Leaves the parent's child list first, so the parent can no longer forward calls to an object
// that is being taken apart.
ModuleRtpRtcpImpl::~ModuleRtpRtcpImpl() {
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s deleted", "~ModuleRtpRtcpImpl");
  // A default module goes after its children, which leave the list as
  // they are destroyed.
  if (default_module_ != nullptr) default_module_->DeRegisterChildModule(this);
  // The receiver holds pointers to the payload registry, the clock and this module. Resetting it
  // here ends it while those are still alive, whatever the order in which the members are
  // declared.
  rtp_receiver_.reset();
}

// Tells a default module in use from an ordinary one. The lock is released on return, so the
// answer may be out of date if children register or leave at the same time.
bool ModuleRtpRtcpImpl::HasChildren() const {
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  return !child_modules_.empty();
}

// Called from the constructor of a module that names this one as its default. The pointer is not
// owned, and a module added twice would be listed twice.
void ModuleRtpRtcpImpl::RegisterChildModule(RtpRtcp* module) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RegisterChildModule(module:0x%x)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
  // Changes to the list hold both locks, in this order, so a reader is protected by holding either
  // one: SentRates() takes the feedback lock and the other readers take this one. Code that
  // changes the list must keep taking both, in the same order, to avoid a deadlock. Forwarded
  // calls take the parent's lock before the child's.
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  CriticalSectionScoped feedback(critical_section_module_ptrs_feedback_.get());
  child_modules_.push_back(static_cast<ModuleRtpRtcpImpl*>(module));
}

// Called from the child's destructor. The locks make it wait until a call that is going through
// the child list under one of them has finished, so a child isn't destroyed in the middle of such
// a call.
void ModuleRtpRtcpImpl::DeRegisterChildModule(RtpRtcp* module) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "DeRegisterChildModule(module:0x%x)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  CriticalSectionScoped feedback(critical_section_module_ptrs_feedback_.get());
  auto it = std::find(child_modules_.begin(), child_modules_.end(), static_cast<ModuleRtpRtcpImpl*>(module));
  // A module that isn't in the list is ignored; erasing the end iterator would be undefined
  // behaviour.
  if (it != child_modules_.end()) child_modules_.erase(it);
}

// ---- periodic work ----

int32_t ModuleRtpRtcpImpl::TimeUntilNextProcess() {
  const int64_t now = clock_->TimeInMilliseconds();
  // Goes negative when the call is late. With the last run at 10000, a call at 10200 gives 300 and
  // a call at 10650 gives -150, meaning that work is overdue.
  return static_cast<int32_t>(kProcessIntervalMs - (now - last_process_time_));
}

// One tick of periodic work. Time-outs, bitrates, the alive check and the TMMBR timers run in any
// module; round-trip times and reports are skipped in a module with children, as those run their
// own Process().
int32_t ModuleRtpRtcpImpl::Process() {
  // The clock is read once, so the interval checks below compare against the same instant.
  const int64_t now = clock_->TimeInMilliseconds();
  last_process_time_ = now;

  // With ticks 500 ms apart this passes on about every second one. A time-out is therefore noticed
  // at the first check after it expires, not at the exact moment.
  if (now >= last_packet_timeout_process_time_ + kSlowWorkIntervalMs) {
    rtp_receiver_->CheckPacketTimeout();
    rtcp_receiver_.PacketTimeout();
    last_packet_timeout_process_time_ = now;
  }
  // Sending and receiving rates are updated in the same pass, so the trace line below shows
  // figures of the same age.
  if (now >= last_bitrate_process_time_ + kSlowWorkIntervalMs) {
    rtp_sender_.ProcessBitrate();
    rtp_receiver_->ProcessBitrate();
    last_bitrate_process_time_ = now;
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_,
               "RTP: bitrate send(total=%lu nack=%lu video=%lu fec=%lu) receive(total=%lu)",
               static_cast<unsigned long>(rtp_sender_.TotalRate()), static_cast<unsigned long>(rtp_sender_.NackRate()),
               static_cast<unsigned long>(audio_ ? 0 : rtp_sender_.VideoRate()),
               static_cast<unsigned long>(audio_ ? 0 : rtp_sender_.FecRate()),
               static_cast<unsigned long>(rtp_receiver_->AverageBitrate()));
  }
  ProcessDeadOrAlive();
  // A default module that has children leaves RTCP to them; otherwise reports would also go out
  // for its own sender, which carries no media while the children do.
  if (!HasChildren()) {
    if (rtcp_sender_.Sending()) {
      // Two conditions: a remote report has arrived since the last calculation, and a second has
      // passed since then. With the last calculation at 5000 and a report at 5400, the tick at
      // 5500 is too early and the one at 6000 goes ahead. Without a new report the old round-trip
      // time isn't announced again.
      if (rtcp_receiver_.LastRemoteReportTime() > last_rtt_process_time_ &&
          now >= last_rtt_process_time_ + kSlowWorkIntervalMs) {
        last_rtt_process_time_ = now;
        std::list<RTCPReportBlock> blocks;
        rtcp_receiver_.StatisticsReceived(&blocks);
        // The worst round-trip time among the reporting receivers is used. For 40, 120 and 80 ms
        // the observer gets 120.
        uint16_t max_rtt = 0;
        for (const RTCPReportBlock& block : blocks) {
          // Reset for each block, so a block without a measured value counts as 0 and doesn't
          // inherit the previous one.
          uint16_t rtt = 0;
          rtcp_receiver_.RTT(block.remoteSSRC, &rtt, nullptr, nullptr, nullptr);
          max_rtt = std::max(max_rtt, rtt);
        }
        // Zero stands for no measurement yet, so the observer isn't told of a round trip of 0 ms.
        if (rtt_observer_ != nullptr && max_rtt != 0) rtt_observer_->OnRoundTripTime(max_rtt);
      }
      // The interval in which receiver reports are expected, longer for audio than for video.
      const int64_t report_interval_ms = audio_ ? 5000 : 1000;
      // The sequence number check runs only when the first check finds no time-out, so a total
      // lack of reports isn't followed by a second finding in the same tick.
      if (!rtcp_receiver_.RrTimeout(report_interval_ms)) rtcp_receiver_.RrSequenceNumberTimeout(report_interval_ms);
      ProcessTmmbrTarget();
    }
    // Outside the Sending() block on purpose of effect: a module that only receives still has to
    // send its periodic reports.
    if (rtcp_sender_.IsReportDue(false)) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send report (periodic)");
      SendReport();
    }
  }
  // Runs with or without children. The TMMBR state is worked out again only when the timer update
  // says that something changed.
  if (rtcp_receiver_.UpdateRemoteTimers()) rtcp_receiver_.UpdateTmmbr();
  return 0;
}

// Passes the receive-side bandwidth estimate to the RTCP sender as the TMMBR target. With no
// estimator, with TMMBR off or with no estimate available it returns early, and the previously set
// target stays in place.
void ModuleRtpRtcpImpl::ProcessTmmbrTarget() {
  if (remote_bitrate_estimator_ == nullptr || !TMMBR()) return;
  std::vector<uint32_t> ssrcs;
  uint32_t target_bitrate = 0;
  // Both outputs are used only after this call succeeds.
  if (!remote_bitrate_estimator_->LatestEstimate(&ssrcs, &target_bitrate)) return;
  // The estimate covers all the streams it lists; each gets its share.
  if (!ssrcs.empty()) target_bitrate /= static_cast<uint32_t>(ssrcs.size());
  // With an estimate of 900000 over three SSRCs the target is 300000; the integer division drops
  // any remainder. An empty list leaves the estimate undivided, which also avoids a division by
  // zero.
  rtcp_sender_.SetTmmbrBitrate(target_bitrate);
}

// Gives a verdict once per configured period on whether the remote side is alive. The decision is
// made under the lock and reported after it is released, so a callback that changes the alive
// settings doesn't run inside the locked section.
void ModuleRtpRtcpImpl::ProcessDeadOrAlive() {
  bool decided = false;
  bool alive = false;
  int64_t now = 0;
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    if (dead_or_alive_active_) {
      now = clock_->TimeInMilliseconds();
      if (now > dead_or_alive_last_timer_ + dead_or_alive_timeout_ms_) {
        // The timer moves on by one period, not to the current time, so late ticks don't make the
        // schedule drift. With a period of 2000 and the timer at 10000, a tick at 12100 moves it
        // to 12000, and the next verdict is due after 14000. After a long pause the missed periods
        // are caught up one per tick.
        dead_or_alive_last_timer_ += dead_or_alive_timeout_ms_;
        // Alive means that RTCP arrived less than 12 seconds ago. If it last arrived at 1000, the
        // remote side counts as alive at 12999 and as dead at 13000.
        alive = rtcp_receiver_.LastReceivedTime() + 12000 > now;
        decided = true;
      }
    }
  }
  if (decided) rtp_receiver_->ReportDeadOrAlive(alive, now);
}

// Starts, changes or stops the periodic verdicts that ProcessDeadOrAlive() gives.
int32_t ModuleRtpRtcpImpl::SetPeriodicDeadOrAliveStatus(bool enable, uint8_t sample_time_seconds) {
  if (enable) {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetPeriodicDeadOrAliveStatus(enable, %d)",
               sample_time_seconds);
  } else {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetPeriodicDeadOrAliveStatus(disable)");
  }
  // A period of zero is refused before anything is changed, and this holds for a disabling call
  // too, which must pass a non-zero time.
  if (sample_time_seconds == 0) return -1;
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  dead_or_alive_active_ = enable;
  // Stored in milliseconds to match the clock. The largest input, 255, becomes 255000.
  dead_or_alive_timeout_ms_ = sample_time_seconds * 1000u;
  // Counting starts now, so the first verdict comes after a full period and not straight away.
  dead_or_alive_last_timer_ = clock_->TimeInMilliseconds();
  return 0;
}

int32_t ModuleRtpRtcpImpl::PeriodicDeadOrAliveStatus(bool& enable, uint8_t& sample_time_seconds) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "PeriodicDeadOrAliveStatus()");
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  enable = dead_or_alive_active_;
  // Undoes the multiplication made when the value was set. It fits in a byte because it came from
  // one.
  sample_time_seconds = static_cast<uint8_t>(dead_or_alive_timeout_ms_ / 1000);
  return 0;
}

// Common path for the periodic report, the one on first media and the one after a key frame. The
// RTCP sender's result is returned unchanged.
int32_t ModuleRtpRtcpImpl::SendReport() { return rtcp_sender_.SendRTCP(kSendReport); }

// ---- receive side ----

int32_t ModuleRtpRtcpImpl::SetPacketTimeout(uint32_t rtp_timeout_ms, uint32_t rtcp_timeout_ms) {
  // The two time-outs are separate; the return value speaks for the RTCP one alone. Process() does
  // the actual checking, at most about once a second.
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetPacketTimeout(%u,%u)", rtp_timeout_ms, rtcp_timeout_ms);
  rtp_receiver_->SetPacketTimeout(rtp_timeout_ms);
  return rtcp_receiver_.SetPacketTimeout(rtcp_timeout_ms);
}

int32_t ModuleRtpRtcpImpl::RegisterReceivePayload(const VoiceCodec& voice_codec) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RegisterReceivePayload(voice_codec)");
  // A negative rate is turned into 0 first. Cast directly, -1 would become 4294967295 and be
  // registered as an enormous bitrate.
  return rtp_receiver_->RegisterReceivePayload(voice_codec.plname, static_cast<int8_t>(voice_codec.pltype),
                                               static_cast<uint32_t>(voice_codec.plfreq),
                                               static_cast<uint8_t>(voice_codec.channels),
                                               static_cast<uint32_t>(std::max(voice_codec.rate, 0)));
}

int32_t ModuleRtpRtcpImpl::RegisterReceivePayload(const VideoCodec& video_codec) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RegisterReceivePayload(video_codec)");
  // Video uses the customary 90 kHz RTP clock, and 0 stands in for the audio channel count.
  return rtp_receiver_->RegisterReceivePayload(video_codec.plName, static_cast<int8_t>(video_codec.plType), 90000,
                                               0, video_codec.maxBitrate);
}

int32_t ModuleRtpRtcpImpl::ReceivePayloadType(const VoiceCodec& voice_codec, int8_t* pl_type) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ReceivePayloadType(voice_codec)");
  // The arguments are normalised just as in RegisterReceivePayload(), including the negative rate.
  // If the two differed, a codec that was registered might not be found again.
  return rtp_receiver_->ReceivePayloadType(voice_codec.plname, static_cast<uint32_t>(voice_codec.plfreq),
                                           static_cast<uint8_t>(voice_codec.channels),
                                           static_cast<uint32_t>(std::max(voice_codec.rate, 0)), pl_type);
}

int32_t ModuleRtpRtcpImpl::ReceivePayloadType(const VideoCodec& video_codec, int8_t* pl_type) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ReceivePayloadType(video_codec)");
  // Must use the same clock rate and channel value as the registration of video payloads above.
  return rtp_receiver_->ReceivePayloadType(video_codec.plName, 90000, 0, video_codec.maxBitrate, pl_type);
}

int32_t ModuleRtpRtcpImpl::DeRegisterReceivePayload(int8_t payload_type) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "DeRegisterReceivePayload(%d)", payload_type);
  return rtp_receiver_->DeRegisterReceivePayload(payload_type);
}

uint32_t ModuleRtpRtcpImpl::RemoteTimestamp() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteTimestamp()");
  return rtp_receiver_->LastTimestamp();
}

int64_t ModuleRtpRtcpImpl::LocalTimeOfRemoteTimeStamp() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "LocalTimeOfRemoteTimeStamp()");
  return rtp_receiver_->LastFrameTimeMs();
}

uint32_t ModuleRtpRtcpImpl::ReceivedPayloadInfo() const { return rtp_receiver_->ReceivedPayloadInfo(); }

int32_t ModuleRtpRtcpImpl::EstimatedRemoteTimeStamp(uint32_t& timestamp) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "EstimatedRemoteTimeStamp()");
  return rtp_receiver_->EstimatedRemoteTimeStamp(&timestamp);
}

uint32_t ModuleRtpRtcpImpl::RemoteSSRC() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteSSRC()");
  return rtp_receiver_->RemoteSsrc();
}

int32_t ModuleRtpRtcpImpl::RemoteCSRCs(uint32_t arr_of_csrc[kRtpCsrcSize]) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteCSRCs()");
  return rtp_receiver_->CSRCs(arr_of_csrc);
}

int32_t ModuleRtpRtcpImpl::SSRCFilter(uint32_t& allowed_ssrc) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SSRCFilter()");
  return rtp_receiver_->SSRCFilter(&allowed_ssrc);
}

int32_t ModuleRtpRtcpImpl::SetSSRCFilter(bool enable, uint32_t allowed_ssrc) {
  if (enable) {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetSSRCFilter(enable, 0x%x)", allowed_ssrc);
  } else {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetSSRCFilter(disable)");
  }
  // Both arguments are passed on even when the filter is being switched off; the SSRC is just left
  // out of the trace in that case.
  return rtp_receiver_->SetSSRCFilter(enable, allowed_ssrc);
}

int32_t ModuleRtpRtcpImpl::SetRtxReceiveStatus(bool enable, uint32_t ssrc) {
  rtp_receiver_->SetRtxStatus(enable, ssrc);
  return 0;
}

void ModuleRtpRtcpImpl::SetRtxReceivePayloadType(int32_t payload_type) {
  rtp_receiver_->SetRtxPayloadType(payload_type);
}

int32_t ModuleRtpRtcpImpl::RtxReceiveStatus(bool* enable, uint32_t* ssrc, int32_t* payload_type) const {
  rtp_receiver_->RtxStatus(enable, ssrc, payload_type);
  return 0;
}

// Checks the packet in stages, from cheap to costly. A packet that is too short or has the wrong
// version is ignored with 0, while one that the parser rejects gives -1, so 0 doesn't prove that
// anything was processed.
int32_t ModuleRtpRtcpImpl::IncomingRtcpPacket(uint8_t* incoming_packet, uint16_t packet_length,
                                              int64_t /*arrival_time_ms*/) {
  Trace::Add(kTraceStream, kTraceRtpRtcp, -1, "IncomingRtcpPacket(packet_length:%u)", packet_length);
  // Eight bytes hold the 4-byte RTCP header and one SSRC. The check also protects the read of the
  // first byte below.
  if (incoming_packet == nullptr || packet_length < 8) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, -1, "IncomingRtcpPacket invalid length");
    return 0;
  }
  // The version sits in the top two bits of the first byte: 0x80 >> 6 is 2, while 0x40 >> 6 is 1
  // and is turned away.
  if ((incoming_packet[0] >> 6) != 2) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, -1, "IncomingRtcpPacket invalid RTP version");
    return 0;
  }
  // The parser is given the mode that SetStandardRtpMode() last stored, so a change of mode takes
  // effect from the next packet.
  RTCPUtility::RTCPParser parser(incoming_packet, packet_length, true, standard_mode_);
  if (!parser.IsValid()) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, id_, "IncomingRtcpPacket invalid RTCP packet");
    return -1;
  }
  RTCPHelp::RTCPPacketInformation info;
  // Parsing collects its findings in the local info object, and the callbacks are fired in a
  // separate step. They are skipped when parsing fails, so observers don't act on half-read data.
  const int32_t result = rtcp_receiver_.IncomingRtcpPacket(info, &parser);
  if (result == 0) rtcp_receiver_.TriggerCallbacks(info);
  return result;
}

// Hands the packet to the RTP receiver and returns its result. Around that call it manages the
// early report that is sent when media starts or resumes.
int32_t ModuleRtpRtcpImpl::IncomingRtpPacket(uint8_t* incoming_packet, uint16_t packet_length,
                                             RtpHeader* parsed_rtp_header, int64_t arrival_time_ms,
                                             int32_t receive_flags) {
  // Last receive time 0: nothing received yet, or an RTP time-out since.
  // Once per arrival of accepted media: a run of refused packets (an
  // unknown payload type, empty keep-alives) sends one report, not one each.
  if (rtp_receiver_->LastReceiveTimeMs() == 0 && first_packet_report_armed_.exchange(false)) {
    // The flag was cleared in the condition by an atomic exchange, so of two threads arriving
    // together just one sends. The report leaves before the packet itself is processed.
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send report (incoming first packet)");
    SendReport();
  }
  const int32_t result = rtp_receiver_->IncomingRTPPacket(parsed_rtp_header, incoming_packet, packet_length,
                                                          arrival_time_ms, receive_flags);
  // A non-zero receive time means that media has been accepted, so the flag is set again for the
  // next silence. If a time-out later puts the time back to 0, the next packet triggers one more
  // report. Reading the flag first avoids writing to the shared atomic for every packet.
  if (rtp_receiver_->LastReceiveTimeMs() != 0 && !first_packet_report_armed_.load(std::memory_order_relaxed)) {
    first_packet_report_armed_.store(true, std::memory_order_relaxed);
  }
  return result;
}

// ---- send side ----

int32_t ModuleRtpRtcpImpl::SetMaxTransferUnit(uint16_t mtu) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetMaxTransferUnit(%u)", mtu);
  // Larger values are refused and the previous limit stays in force.
  if (mtu > kMaxTransferUnit) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Invalid in argument to SetMaxTransferUnit(%u)", mtu);
    return -1;
  }
  // With the initial overhead of 28, an MTU of 1300 leaves 1272 bytes of payload.
  return rtp_sender_.SetMaxPayloadLength(static_cast<uint16_t>(mtu - packet_overhead_), packet_overhead_);
}

int32_t ModuleRtpRtcpImpl::SetTransportOverhead(bool tcp, bool ipv6, uint8_t authentication_overhead,
                                                uint8_t extra_overhead) {
  // Adjusts the payload limit when the headers below RTP change, keeping the packet size on the
  // wire as it was.
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_,
             "SetTransportOverhead(TCP:%d, IPV6:%d authentication_overhead:%u ex_overhead:%u)", tcp, ipv6,
             authentication_overhead, extra_overhead);
  // The base sizes are the IP, TCP and UDP headers without options. IPv6 over TCP with 10 bytes of
  // authentication gives 40 + 20 + 10 = 70.
  const uint16_t overhead =
      static_cast<uint16_t>((ipv6 ? 40 : 20) + (tcp ? 20 : 8) + authentication_overhead + extra_overhead);
  // Nothing to recompute. The first call for plain UDP over IPv4 ends here, since 28 is the
  // starting value.
  if (overhead == packet_overhead_) return 0;
  // Only the difference is applied, so a limit set earlier is kept in proportion: 1272 with the
  // overhead going from 28 to 70 becomes 1230. The sum is signed, so an overhead that leaves no
  // room shows up as zero or less and can be refused below.
  const int32_t length = static_cast<int32_t>(rtp_sender_.MaxPayloadLength()) - (overhead - packet_overhead_);
  packet_overhead_ = overhead;
  if (length <= 0) return -1;
  return rtp_sender_.SetMaxPayloadLength(static_cast<uint16_t>(length), packet_overhead_);
}

uint16_t ModuleRtpRtcpImpl::MaxPayloadLength() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "MaxPayloadLength()");
  return const_cast<RTPSender&>(rtp_sender_).MaxPayloadLength();
}

// Answers the size that fits every path a frame may take: the smallest of 1272, this module's own
// limit and those of its children. With children at 1200 and 1100 and an own limit of 1250, the
// answer is 1100.
uint16_t ModuleRtpRtcpImpl::MaxDataPayloadLength() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "MaxDataPayloadLength()");
  uint16_t min_length = kMaxDataPayload;
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    // The call recurses into the child, which takes its own lock while the parent's is held.
    for (ModuleRtpRtcpImpl* child : child_modules_) min_length = std::min(min_length, child->MaxDataPayloadLength());
  }
  return std::min(min_length, const_cast<RTPSender&>(rtp_sender_).MaxDataPayloadLength());
}

int32_t ModuleRtpRtcpImpl::RegisterSendPayload(const VoiceCodec& voice_codec) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RegisterSendPayload(pl_name:%s pl_type:%d frequency:%u)",
             voice_codec.plname, voice_codec.pltype, static_cast<unsigned>(voice_codec.plfreq));
  // The negative rate is clamped to 0 for the same reason as on the receive side.
  return rtp_sender_.RegisterPayload(voice_codec.plname, static_cast<int8_t>(voice_codec.pltype),
                                     static_cast<uint32_t>(voice_codec.plfreq),
                                     static_cast<uint8_t>(voice_codec.channels),
                                     static_cast<uint32_t>(std::max(voice_codec.rate, 0)));
}

int32_t ModuleRtpRtcpImpl::RegisterSendPayload(const VideoCodec& video_codec) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RegisterSendPayload(pl_name:%s pl_type:%d)",
             video_codec.plName, video_codec.plType);
  // Kept because SetTargetSendBitrate() later needs the stream count and the maximum bitrate of
  // each simulcast stream.
  send_video_codec_ = video_codec;
  // A single stream is treated as ordinary video: frames and bitrate then go to the children
  // without being split by stream.
  simulcast_ = video_codec.numberOfSimulcastStreams > 1;
  return rtp_sender_.RegisterPayload(video_codec.plName, static_cast<int8_t>(video_codec.plType), 90000, 0,
                                     video_codec.maxBitrate);
}

int32_t ModuleRtpRtcpImpl::DeRegisterSendPayload(int8_t payload_type) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "DeRegisterSendPayload(%d)", payload_type);
  return rtp_sender_.DeRegisterSendPayload(payload_type);
}

int32_t ModuleRtpRtcpImpl::RegisterSendRtpHeaderExtension(RtpExtensionType type, uint8_t id) {
  return rtp_sender_.RegisterRtpHeaderExtension(type, id);
}
int32_t ModuleRtpRtcpImpl::DeregisterSendRtpHeaderExtension(RtpExtensionType type) {
  return rtp_sender_.DeregisterRtpHeaderExtension(type);
}
void ModuleRtpRtcpImpl::ClearSendRtpHeaderExtensions() { rtp_sender_.DeregisterAllRtpHeaderExtensions(); }

// The mode has two users: the RTP sender, which is told here, and the RTCP parser, which reads the
// stored value for each incoming packet.
void ModuleRtpRtcpImpl::SetStandardRtpMode(bool standard) {
  if (standard_mode_ == standard) return;
  standard_mode_ = standard;
  rtp_sender_.SetRtxStandardForm(standard);
}

uint32_t ModuleRtpRtcpImpl::StartTimestamp() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "StartTimestamp()");
  return rtp_sender_.StartTimestamp();
}

int32_t ModuleRtpRtcpImpl::SetStartTimestamp(uint32_t timestamp) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetStartTimestamp(%d)", static_cast<int>(timestamp));
  // Both senders need the same start value, because RTCP sender reports tie RTP timestamps to
  // wall-clock time and would point to the wrong moment if the two differed.
  rtcp_sender_.SetStartTimestamp(timestamp);
  rtp_sender_.SetStartTimestamp(timestamp, true);
  return 0;
}

uint16_t ModuleRtpRtcpImpl::SequenceNumber() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SequenceNumber()");
  return const_cast<RTPSender&>(rtp_sender_).SequenceNumber();
}

int32_t ModuleRtpRtcpImpl::SetSequenceNumber(uint16_t seq) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetSequenceNumber(%d)", seq);
  rtp_sender_.SetSequenceNumber(seq);
  return 0;
}

uint32_t ModuleRtpRtcpImpl::SSRC() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SSRC()");
  return const_cast<RTPSender&>(rtp_sender_).SenderSsrc();
}

int32_t ModuleRtpRtcpImpl::SetSSRC(uint32_t ssrc) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetSSRC(%d)", static_cast<int>(ssrc));
  // The SSRC is held in three places. They are changed together so that media, outgoing reports
  // and the matching of incoming reports refer to the same source.
  rtp_sender_.SetSSRC(ssrc);
  rtcp_receiver_.SetSSRC(ssrc);
  rtcp_sender_.SetSSRC(ssrc);
  return 0;
}

int32_t ModuleRtpRtcpImpl::CSRCs(uint32_t arr_of_csrc[kRtpCsrcSize]) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "CSRCs()");
  return rtp_sender_.CSRCs(arr_of_csrc);
}

// A default module with children applies the list to them and leaves its own senders untouched. An
// over-long list is refused before anything is changed.
int32_t ModuleRtpRtcpImpl::SetCSRCs(const uint32_t arr_of_csrc[kRtpCsrcSize], uint8_t arr_length) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetCSRCs(arr_length:%d)", arr_length);
  if (arr_length > kRtpCsrcSize) return -1;
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    if (!child_modules_.empty()) {
      // The lock is held while forwarding, so no child can leave the list in the meantime. The
      // children's results aren't looked at; their length check would be the same one that has
      // just passed.
      for (ModuleRtpRtcpImpl* child : child_modules_) child->SetCSRCs(arr_of_csrc, arr_length);
      return 0;
    }
  }
  for (int i = 0; i < arr_length; ++i)
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "\tidx:%d CSRC:%u", i, arr_of_csrc[i]);
  // RTCP and RTP both name the contributing sources, so both senders get the list.
  rtcp_sender_.SetCSRCs(arr_of_csrc, arr_length);
  rtp_sender_.SetCSRCs(arr_of_csrc, arr_length);
  return 0;
}

int32_t ModuleRtpRtcpImpl::SetCsrcStatus(bool include) {
  rtcp_sender_.SetCSRCStatus(include);
  rtp_sender_.SetCSRCStatus(include);
  return 0;
}

int32_t ModuleRtpRtcpImpl::SetRtxSendStatus(int32_t mode, bool set_ssrc, uint32_t ssrc) {
  rtp_sender_.SetRtxStatus(mode, set_ssrc, ssrc);
  return 0;
}
void ModuleRtpRtcpImpl::SetRtxSendPayloadType(int32_t payload_type) { rtp_sender_.SetRtxPayloadType(payload_type); }
int32_t ModuleRtpRtcpImpl::RtxSendStatus(int32_t* mode, uint32_t* ssrc, int32_t* payload_type) const {
  rtp_sender_.RtxStatus(mode, ssrc, payload_type);
  return 0;
}

// Starts or stops sending and brings the RTCP halves in line with the RTP sender. The order
// matters: the RTCP sender changes first, still with the SSRC used so far, and the values of the
// RTP sender are read after its own change.
int32_t ModuleRtpRtcpImpl::SetSendingStatus(bool sending) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, sending ? "SetSendingStatus(sending)" : "SetSendingStatus(stopped)");
  // Done ahead of the early return, so the receiver is brought in line even if the RTCP sender
  // already has the wanted state.
  if (rtcp_receiver_.Sending() != sending) rtcp_receiver_.SetSendingStatus(sending);
  // A repeated call ends here and doesn't reset the collision flag or touch the RTP sender again.
  if (rtcp_sender_.Sending() == sending) return 0;
  // A failure is traced and the change continues; otherwise a lost goodbye packet would leave the
  // RTP sender running.
  if (rtcp_sender_.SetSendingStatus(sending) != 0)
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Failed to send RTCP BYE");
  // SetRemoteSSRC() handles one collision per sending period; clearing the flag lets it respond
  // again in the new one.
  collision_detected_ = false;
  rtp_sender_.SetSendingStatus(sending);
  // Read after the RTP sender has switched, so the RTCP sender gets the start timestamp that
  // belongs to this sending period.
  if (sending) rtcp_sender_.SetStartTimestamp(rtp_sender_.StartTimestamp());
  // The SSRC is fetched again here for the same reason, in case the status change gave the sender
  // a new one.
  const uint32_t ssrc = rtp_sender_.SenderSsrc();
  rtcp_receiver_.SetSSRC(ssrc);
  rtcp_sender_.SetSSRC(ssrc);
  return 0;
}

bool ModuleRtpRtcpImpl::Sending() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "Sending()");
  // The RTCP sender's state is the reference here; SendingMedia() answers separately for the flow
  // of media.
  return rtcp_sender_.Sending();
}

int32_t ModuleRtpRtcpImpl::SetSendingMediaStatus(bool sending) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_,
             sending ? "SetSendingMediaStatus(sending)" : "SetSendingMediaStatus(stopped)");
  rtp_sender_.SetSendingMediaStatus(sending);
  return 0;
}

bool ModuleRtpRtcpImpl::SendingMedia() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "Sending()");
  // With children, the module counts as sending when at least one of them does, and its own sender
  // isn't asked.
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  if (child_modules_.empty()) return rtp_sender_.SendingMedia();
  for (ModuleRtpRtcpImpl* child : child_modules_)
    if (child->rtp_sender_.SendingMedia()) return true;
  return false;
}

void ModuleRtpRtcpImpl::BitrateSent(uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate,
                                    uint32_t* nack_rate) const {
  SentRates(false, total_rate, video_rate, fec_rate, nack_rate);
}

void ModuleRtpRtcpImpl::LastBitrateSent(uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate,
                                        uint32_t* nack_rate) const {
  SentRates(true, total_rate, video_rate, fec_rate, nack_rate);
}

// The sender's rates (averaged, or of the latest tick when `last`); a
// default module answers the largest of its children's.
void ModuleRtpRtcpImpl::SentRates(bool last, uint32_t* total_rate, uint32_t* video_rate, uint32_t* fec_rate,
                                  uint32_t* nack_rate) const {
  // The feedback lock is enough to read the child list, because registration and removal hold both
  // locks.
  CriticalSectionScoped lock(critical_section_module_ptrs_feedback_.get());
  if (child_modules_.empty()) {
    // A caller may pass null for rates it doesn't want. An audio module has no video or FEC rate,
    // so those two are reported as 0.
    if (total_rate) *total_rate = last ? rtp_sender_.TotalRateLast() : rtp_sender_.TotalRate();
    if (video_rate) *video_rate = audio_ ? 0 : last ? rtp_sender_.VideoRateLast() : rtp_sender_.VideoRate();
    if (fec_rate) *fec_rate = audio_ ? 0 : last ? rtp_sender_.FecRateLast() : rtp_sender_.FecRate();
    if (nack_rate) *nack_rate = last ? rtp_sender_.NackRateLast() : rtp_sender_.NackRate();
    return;
  }
  uint32_t* outs[4] = {total_rate, video_rate, fec_rate, nack_rate};
  // Cleared first because the maximum below is taken against the current content, which the caller
  // may not have initialised.
  for (uint32_t* o : outs)
    if (o) *o = 0;
  for (ModuleRtpRtcpImpl* child : child_modules_) {
    uint32_t v[4] = {};
    // Each rate is compared on its own, so the four answers may come from different children. With
    // totals of 300000 and 500000 the caller gets 500000, not the sum.
    child->SentRates(last, &v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < 4; ++i)
      if (outs[i]) *outs[i] = std::max(*outs[i], v[i]);
  }
}

void ModuleRtpRtcpImpl::LastBitrateReceived(uint32_t* total_rate, uint32_t* retransmitted_rate) const {
  if (total_rate) *total_rate = rtp_receiver_->BitrateLast();
  if (retransmitted_rate) *retransmitted_rate = rtp_receiver_->LastRetransmitBitrate();
}

int32_t ModuleRtpRtcpImpl::SendOutgoingData(FrameType frame_type, int8_t payload_type, uint32_t time_stamp,
                                            int64_t capture_time_ms, const uint8_t* payload_data,
                                            uint32_t payload_size, const uint16_t* packetizing_values,
                                            const RTPFragmentationHeader* fragmentation,
                                            const RtpVideoSendHeader* rtp_video_hdr) {
  // Sends one encoded frame. Without children it goes to the own RTP sender; otherwise to every
  // child that is sending media, or, with simulcast, to the single child that carries the frame's
  // stream.
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: API send ft=%d pt=%d ts=%u size=%u", frame_type,
             payload_type, time_stamp, payload_size);
  // Pairs the RTP timestamp with the capture time for later sender reports. Children do the same
  // for themselves when the frame reaches them through this method.
  rtcp_sender_.SetLastRtpTime(time_stamp, capture_time_ms);

  // The copy is made so the lock needn't be held while the own sender works and possibly sends a
  // report. The forwarding path below takes the lock again and goes through the live list.
  std::list<ModuleRtpRtcpImpl*> children;
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    children = child_modules_;
  }
  if (children.empty()) {
    // The VP8 part of the header is passed as a pointer into the caller's struct, or as null when
    // there is no video header.
    const int32_t result = rtp_sender_.SendOutgoingData(
        frame_type, payload_type, time_stamp, capture_time_ms, payload_data, payload_size, packetizing_values,
        fragmentation, nullptr, rtp_video_hdr != nullptr ? &rtp_video_hdr->codecHeader.VP8 : nullptr);
    // After a key frame has been sent successfully, a report goes out early if the RTCP sender
    // agrees. The argument true tells it that a key frame is the occasion, while Process() passes
    // false.
    if (result == 0 && frame_type == kVideoFrameKey && rtcp_sender_.IsReportDue(true)) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send report (before send keyframe)");
      SendReport();
    }
    return result;
  }
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  if (!simulcast_) {
    // The return value is that of the last child that was sending. It stays -1 if none was, so the
    // caller learns that the frame went nowhere.
    int32_t result = -1;
    for (ModuleRtpRtcpImpl* child : child_modules_) {
      if (child->rtp_sender_.SendingMedia())
        result = child->SendOutgoingData(frame_type, payload_type, time_stamp, capture_time_ms, payload_data,
                                         payload_size, packetizing_values, fragmentation, rtp_video_hdr);
    }
    return result;
  }
  // The stream index is in this header, so without it no child can be chosen.
  if (rtp_video_hdr == nullptr) return -1;
  // The index counts children that are sending media, not positions in the list. With children A
  // sending, B stopped and C sending, index 1 passes A, stops at B, and the second loop then moves
  // on to C. Index 0 means the first child that is sending.
  int idx = 0;
  auto it = child_modules_.begin();
  for (; idx < rtp_video_hdr->simulcastIdx; ++it) {
    // Tested before the iterator is used: an index higher than the number of sending children ends
    // here with -1.
    if (it == child_modules_.end()) return -1;
    if ((*it)->rtp_sender_.SendingMedia()) ++idx;
  }
  // Skips stopped children, since the first loop may leave off right in front of one.
  for (; it != child_modules_.end() && !(*it)->rtp_sender_.SendingMedia(); ++it) ++idx;
  if (it == child_modules_.end()) return -1;
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendOutgoingData(SimulcastIdx:%u size:%u, ssrc:0x%x)", idx,
             payload_size, (*it)->rtp_sender_.SenderSsrc());
  return (*it)->SendOutgoingData(frame_type, payload_type, time_stamp, capture_time_ms, payload_data, payload_size,
                                 packetizing_values, fragmentation, rtp_video_hdr);
}

int32_t ModuleRtpRtcpImpl::StorePacketsCount(int32_t* number) const {
  rtp_sender_.GetStoreSize(number);
  return 0;
}

// Sends a packet that was held back for pacing. The SSRC finds the sender it belongs to, because
// the same sequence number may be in use by several children.
void ModuleRtpRtcpImpl::TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms) {
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "TimeToSendPacket(ssrc:0x%x sequence_number:%u capture_time_ms:%lld)",
             ssrc, sequence_number, static_cast<long long>(capture_time_ms));
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  if (child_modules_.empty()) {
    // A packet whose SSRC no longer matches, for instance after a change of SSRC, is passed over
    // without an error.
    if (rtp_sender_.SendingMedia() && ssrc == rtp_sender_.SenderSsrc())
      rtp_sender_.TimeToSendPacket(sequence_number, capture_time_ms);
    return;
  }
  for (ModuleRtpRtcpImpl* child : child_modules_) {
    if (child->rtp_sender_.SendingMedia() && ssrc == child->rtp_sender_.SenderSsrc()) {
      child->rtp_sender_.TimeToSendPacket(sequence_number, capture_time_ms);
      // At most one child sends the packet; the search stops at the first match.
      return;
    }
  }
}

// All padding goes through the first child that is sending media, instead of being divided, and
// that child's result is returned. With nobody sending the answer is 0.
int32_t ModuleRtpRtcpImpl::TimeToSendPadding(int32_t bytes) {
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "TimeToSendPadding(bytes: %d)", bytes);
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  if (child_modules_.empty()) return rtp_sender_.SendingMedia() ? rtp_sender_.TimeToSendPadding(bytes) : 0;
  for (ModuleRtpRtcpImpl* child : child_modules_)
    if (child->rtp_sender_.SendingMedia()) return child->rtp_sender_.TimeToSendPadding(bytes);
  return 0;
}

// ---- RTCP ----

RtcpMethod ModuleRtpRtcpImpl::RTCP() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RTCP()");
  // If the RTCP sender is off, the module counts as off, whatever the receiver says.
  if (rtcp_sender_.Status() == kRtcpMethodOff) return kRtcpMethodOff;
  return static_cast<RtcpMethod>(rtcp_receiver_.Status());
}

int32_t ModuleRtpRtcpImpl::SetRTCPStatus(RtcpMethod method) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetRTCPStatus(%d)", method);
  // Sender and receiver are set together so that RTCP() gives one consistent answer.
  rtcp_sender_.SetRTCPStatus(method);
  return rtcp_receiver_.SetRTCPStatus(method);
}

int32_t ModuleRtpRtcpImpl::SetCNAME(const char* c_name) {
  // Null is replaced for the trace because printing a null pointer with %s is undefined. The
  // pointer handed to the RTCP sender is the original one.
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetCNAME(%s)", c_name != nullptr ? c_name : "");
  return rtcp_sender_.SetCNAME(c_name);
}
int32_t ModuleRtpRtcpImpl::CNAME(char c_name[RTCPSender::kCnameSize]) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "CNAME()");
  return rtcp_sender_.CNAME(c_name);
}
int32_t ModuleRtpRtcpImpl::AddMixedCNAME(uint32_t ssrc, const char* c_name) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "AddMixedCNAME(SSRC:%u)", ssrc);
  return rtcp_sender_.AddMixedCNAME(ssrc, c_name);
}
int32_t ModuleRtpRtcpImpl::RemoveMixedCNAME(uint32_t ssrc) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoveMixedCNAME(SSRC:%u)", ssrc);
  return rtcp_sender_.RemoveMixedCNAME(ssrc);
}

int32_t ModuleRtpRtcpImpl::SendRTCP(uint32_t rtcp_packet_type) {
  // Takes a type chosen by the caller. Types that need a NACK list or a picture id go through the
  // methods made for them, which supply those arguments.
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendRTCP(0x%x)", rtcp_packet_type);
  return rtcp_sender_.SendRTCP(rtcp_packet_type);
}

int32_t ModuleRtpRtcpImpl::SendRTCPByRtpQuor(const uint8_t* packet, int32_t length) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendRTCPByRtpQuor(0x%x)", static_cast<unsigned>(length));
  return rtp_sender_.SendRTCPByRtpQuor(packet, length);
}

int32_t ModuleRtpRtcpImpl::SendRTCPReferencePictureSelection(uint64_t picture_id) {
  // The zero and null in the middle are the empty NACK list; this message uses the picture id
  // alone.
  return rtcp_sender_.SendRTCP(kSendRpsi, 0, nullptr, false, picture_id);
}

int32_t ModuleRtpRtcpImpl::SendRTCPSliceLossIndication(uint8_t picture_id) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendRTCPSliceLossIndication (picture_id:%d)", picture_id);
  return rtcp_sender_.SendRTCP(kSendSli, 0, nullptr, false, picture_id);
}

bool ModuleRtpRtcpImpl::REMB() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "REMB()");
  return rtcp_sender_.REMB();
}
int32_t ModuleRtpRtcpImpl::SetREMBStatus(bool enable) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, enable ? "SetREMBStatus(enable)" : "SetREMBStatus(disable)");
  rtcp_sender_.SetREMBStatus(enable);
  return 0;
}
int32_t ModuleRtpRtcpImpl::SetREMBData(uint32_t bitrate, uint8_t number_of_ssrc, const uint32_t* ssrc) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetREMBData(bitrate:%d,?,?)", static_cast<int>(bitrate));
  // The trace line shows question marks for the SSRC count and list, so look at the arguments here
  // when following a REMB problem.
  rtcp_sender_.SetREMBData(bitrate, number_of_ssrc, ssrc);
  return 0;
}
bool ModuleRtpRtcpImpl::IJ() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "IJ()");
  return rtcp_sender_.IJ();
}
int32_t ModuleRtpRtcpImpl::SetIJStatus(bool enable) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetIJStatus(%s)", enable ? "true" : "false");
  rtcp_sender_.SetIJStatus(enable);
  return 0;
}
bool ModuleRtpRtcpImpl::TMMBR() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "TMMBR()");
  // ProcessTmmbrTarget() also asks this, so switching TMMBR off stops the periodic update of the
  // target.
  return rtcp_sender_.TMMBR();
}
int32_t ModuleRtpRtcpImpl::SetTMMBRStatus(bool enable) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, enable ? "SetTMMBRStatus(enable)" : "SetTMMBRStatus(disable)");
  rtcp_sender_.SetTMMBRStatus(enable);
  return 0;
}
int32_t ModuleRtpRtcpImpl::SetTMMBN(const TmmbrSet* bounding_set) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetTMMBN()");
  // The codec's maximum is held in kbit/s, as the bounding set's rates are.
  const uint32_t max_bitrate_kbit = audio_ ? 0 : rtp_sender_.VideoMaxBitrate();
  return rtcp_sender_.SetTMMBN(bounding_set, max_bitrate_kbit);
}
int32_t ModuleRtpRtcpImpl::SetCameraDelay(int32_t delay_ms) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetCameraDelay(%d)", delay_ms);
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    // With children the delay is applied to them and not to the own RTCP sender, and the return
    // value is 0 whatever they answer.
    if (!child_modules_.empty()) {
      for (ModuleRtpRtcpImpl* child : child_modules_) child->SetCameraDelay(delay_ms);
      return 0;
    }
  }
  return rtcp_sender_.SetCameraDelay(delay_ms);
}
void ModuleRtpRtcpImpl::SetRsqRequestFields(uint32_t value, uint16_t half_value) {
  rtcp_sender_.SetRSQExtra(value, half_value);
}

// ---- statistics ----

int32_t ModuleRtpRtcpImpl::ResetStatisticsRTP() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ResetStatisticsRTP()");
  return rtp_receiver_->ResetStatistics();
}

int32_t ModuleRtpRtcpImpl::StatisticsRTP(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max,
                                         uint32_t* jitter, uint32_t* max_jitter) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "StatisticsRTP()");
  uint32_t jitter_offset = 0;
  uint32_t max_jitter_local = 0;
  // The last argument is the reset flag, the one ReportBlockStatistics() fills from its caller. It
  // is true here only while RTCP is off, because then no report is being built that would need the
  // running counts for itself. The local maximum stands in when the caller passes null.
  const int32_t result =
      rtp_receiver_->Statistics(fraction_lost, cum_lost, ext_max, jitter, max_jitter ? max_jitter : &max_jitter_local,
                                &jitter_offset, rtcp_sender_.Status() == kRtcpMethodOff);
  if (result == -1)
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "StatisticsRTP() no statistics available");
  return result;
}

int32_t ModuleRtpRtcpImpl::ResetReceiveDataCountersRTP() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ResetReceiveDataCountersRTP()");
  return rtp_receiver_->ResetDataCounters();
}

int32_t ModuleRtpRtcpImpl::ResetSendDataCountersRTP() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ResetSendDataCountersRTP()");
  rtp_sender_.ResetDataCounters();
  return 0;
}

int32_t ModuleRtpRtcpImpl::DataCountersRTP(uint32_t* bytes_sent, uint32_t* packets_sent, uint32_t* bytes_received,
                                           uint32_t* packets_received) const {
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "DataCountersRTP()");
  if (bytes_sent) *bytes_sent = rtp_sender_.ByteCountSent();
  if (packets_sent) *packets_sent = rtp_sender_.PacketCountSent();
  // Locals are used so the receiver can be given valid pointers even if the caller passes null.
  // The returned result concerns the receive counters alone; the send counters have no error case
  // here.
  uint32_t bytes = 0;
  uint32_t packets = 0;
  const int32_t result = rtp_receiver_->DataCounters(&bytes, &packets);
  if (bytes_received) *bytes_received = bytes;
  if (packets_received) *packets_received = packets;
  return result;
}

// ---- NACK and key frames ----

int32_t ModuleRtpRtcpImpl::NACK() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "NACK()");
  // The first child with a method other than 0 decides the answer; the own setting counts when
  // there is none.
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  for (ModuleRtpRtcpImpl* child : child_modules_)
    if (child->nack_method_ != 0) return child->nack_method_;
  return nack_method_;
}

int32_t ModuleRtpRtcpImpl::SetNACKStatus(int32_t method, int32_t max_reordering_threshold) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetNACKStatus(%u)", static_cast<unsigned>(method));
  // The value is kept for SendNACK(), which picks the message type by it, and also passed to the
  // receiver along with the reordering threshold.
  nack_method_ = method;
  rtp_receiver_->SetNACKStatus(static_cast<uint32_t>(method), max_reordering_threshold);
  return 0;
}

int32_t ModuleRtpRtcpImpl::SelectiveRetransmissions() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SelectiveRetransmissions()");
  return rtp_sender_.SelectiveRetransmissions();
}
int32_t ModuleRtpRtcpImpl::SetSelectiveRetransmissions(uint8_t settings) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetSelectiveRetransmissions(%u)", settings);
  return rtp_sender_.SetSelectiveRetransmissions(settings);
}

// Average round-trip time to the given remote source. It stays 0 when the receiver fills nothing
// in, so callers have to treat 0 as unknown.
uint16_t ModuleRtpRtcpImpl::AverageRtt(uint32_t remote_ssrc) const {
  uint16_t avg_rtt = 0;
  rtcp_receiver_.RTT(remote_ssrc, nullptr, &avg_rtt, nullptr, nullptr);
  return avg_rtt;
}

// Requests retransmission of the listed sequence numbers, with a message type that depends on the
// method set by SetNACKStatus().
int32_t ModuleRtpRtcpImpl::SendNACK(const uint16_t* nack_list, uint16_t size, int32_t rtcp_method_override) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendNACK(size:%u)", size);
  // Looked up for the trace line; the message that is sent doesn't depend on it.
  const uint16_t avg_rtt = AverageRtt(rtp_receiver_->RemoteSsrc());
  // A null list counts as empty whatever the size says, so the loop below can't read through it. A
  // list of 300 is cut to its first 253 entries.
  const uint16_t count = nack_list == nullptr ? 0 : std::min(size, kMaxNackListSize);
  // Checked first so the text isn't built when nobody will see it.
  if (count > 0 && Trace::ShouldAdd(kTraceDebug, kTraceRtpRtcp, id_)) {
    std::string line = "SendNACK: count " + std::to_string(count) + ", avg_rtt " + std::to_string(avg_rtt) + ", list ";
    for (uint16_t i = 0; i < count; ++i) {
      line += std::to_string(nack_list[i]) + " ";
      // Writes a line after every 20 numbers and after the last one. A list of 45 gives lines of
      // 20, 20 and 5, the first of which also carries the count and the round-trip time.
      if ((i + 1) % kNackNumbersPerLine == 0 || i + 1 == count) {
        Trace::Add(kTraceDebug, kTraceRtpRtcp, id_, "%s", line.c_str());
        line.clear();
      }
    }
  }
  // Method 2 sends a NACK and method 4 an RSQ. Any other value, including the initial 0, sends
  // nothing and returns -1.
  switch (nack_method_) {
    case 2:
      return rtcp_sender_.SendRTCP(kSendNack, count, nack_list, false, 0, rtcp_method_override);
    case 4:
      return rtcp_sender_.SendRTCP(kSendRsq, count, nack_list, false, 0, rtcp_method_override);
    default:
      return -1;
  }
}

int32_t ModuleRtpRtcpImpl::SetStorePacketsStatus(bool enable, uint16_t number_to_store, int32_t max_number_to_store) {
  if (enable) {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetStorePacketsStatus(enable, number_to_store:%d)",
               number_to_store);
  } else {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetStorePacketsStatus(disable)");
  }
  // The sender takes a 16-bit limit. Clamping turns 70000 into 65535 and -5 into 0; a bare cast
  // would turn 70000 into 4464.
  const int32_t max_number = std::clamp<int32_t>(max_number_to_store, 0, 0xFFFF);
  rtp_sender_.SetStorePacketsStatus(enable, number_to_store, static_cast<uint16_t>(max_number));
  return 0;
}

int32_t ModuleRtpRtcpImpl::SetKeyFrameRequestMethod(int32_t method) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetKeyFrameRequestMethod(method:%u)",
             static_cast<unsigned>(method));
  // Stored without a check. A value that isn't known shows up later, when RequestKeyFrame()
  // returns -1.
  key_frame_req_method_ = method;
  return 0;
}

int32_t ModuleRtpRtcpImpl::RequestKeyFrame() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RequestKeyFrame");
  // Method 1 asks through the RTP sender, while 2 and 3 use the RTCP messages PLI and FIR.
  switch (key_frame_req_method_) {
    case 1:
      return rtp_sender_.SendRtpIntraRequest();
    case 2:
      return rtcp_sender_.SendRTCP(kSendPli);
    case 3:
      return rtcp_sender_.SendRTCP(kSendFir);
    default:
      return -1;
  }
}

int32_t ModuleRtpRtcpImpl::SetCsumStatus(bool enable) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetCsumStatus(%d)", enable ? 1 : 0);
  // Both directions are switched together; there is no way here to enable one alone.
  rtp_sender_.SetCsumStatus(enable);
  rtp_receiver_->SetCsumStatus(enable);
  return 0;
}

// Distributes the total bitrate, in bit/s, over the senders that carry the media.
void ModuleRtpRtcpImpl::SetTargetSendBitrate(uint32_t bitrate) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetTargetSendBitrate: %ubit", bitrate);
  CriticalSectionScoped lock(critical_section_module_ptrs_.get());
  if (child_modules_.empty()) {
    rtp_sender_.SetTargetSendBitrate(bitrate);
    return;
  }
  // Without simulcast the children get the same full target each, not a share of it.
  if (!simulcast_) {
    for (ModuleRtpRtcpImpl* child : child_modules_) child->rtp_sender_.SetTargetSendBitrate(bitrate);
    return;
  }
  // With simulcast the streams are filled in order, each up to its maximum. With maxima of 200,
  // 500 and 1200 kbit/s and a total of 600000, the first gets 200000, the second the remaining
  // 400000 and the third 0. Of a total of 2000000, 100000 would stay unassigned.
  uint32_t remaining = bitrate;
  int stream = 0;
  for (auto it = child_modules_.begin();
       it != child_modules_.end() && stream < send_video_codec_.numberOfSimulcastStreams && stream < 4; ++it) {
    // A stopped child is skipped without using up a stream, so the settings line up with the
    // sending children in the same way as the index in SendOutgoingData().
    if (!(*it)->rtp_sender_.SendingMedia()) continue;
    // The codec settings are in kbit/s and the target is in bit/s, hence the factor.
    const uint32_t stream_max = send_video_codec_.simulcastStream[stream].maxBitrate * 1000u;
    if (stream_max > remaining) {
      (*it)->rtp_sender_.SetTargetSendBitrate(remaining);
      // Later streams still go through the loop and are set to 0, so they don't keep an older,
      // higher target.
      remaining = 0;
    } else {
      (*it)->rtp_sender_.SetTargetSendBitrate(stream_max);
      remaining -= stream_max;
    }
    ++stream;
  }
}

void ModuleRtpRtcpImpl::SetSendBitrateSource(SendSideBitrateCalc* calculator) {
  rtp_sender_.SetBitrateCalculator(calculator);
}

int32_t ModuleRtpRtcpImpl::SendPayloadType() const { return rtp_sender_.SendPayloadType(); }

// ---- audio ----

int32_t ModuleRtpRtcpImpl::SetAudioPacketSize(uint16_t packet_size_samples) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetAudioPacketSize(%u)", packet_size_samples);
  return rtp_sender_.SetAudioPacketSize(packet_size_samples);
}
int32_t ModuleRtpRtcpImpl::SetTelephoneEventForwardToDecoder(bool forward_to_decoder) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetTelephoneEventForwardToDecoder(forward_to_decoder:%d)",
             forward_to_decoder);
  // Null in a video module, which therefore gets -1.
  if (telephone_event_handler_ == nullptr) return -1;
  return telephone_event_handler_->SetTelephoneEventForwardToDecoder(forward_to_decoder);
}
bool ModuleRtpRtcpImpl::TelephoneEventForwardToDecoder() const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "TelephoneEventForwardToDecoder()");
  // The null test comes first, so a video module answers false without touching the handler.
  return telephone_event_handler_ != nullptr && telephone_event_handler_->TelephoneEventForwardToDecoder();
}
bool ModuleRtpRtcpImpl::SendTelephoneEventActive(int8_t& telephone_event) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendTelephoneEventActive()");
  return rtp_sender_.SendTelephoneEventActive(&telephone_event);
}
int32_t ModuleRtpRtcpImpl::SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendTelephoneEventOutband(key:%u, time_ms:%u, level:%u)", key,
             time_ms, level);
  return rtp_sender_.SendTelephoneEventOutband(key, time_ms, level);
}
int32_t ModuleRtpRtcpImpl::SetSendREDPayloadType(int8_t payload_type) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetSendREDPayloadType(%d)", payload_type);
  return rtp_sender_.SetSendREDPayloadType(payload_type);
}
int32_t ModuleRtpRtcpImpl::SendREDPayloadType(int8_t& payload_type) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SendREDPayloadType()");
  return rtp_sender_.SendREDPayloadType(&payload_type);
}
int32_t ModuleRtpRtcpImpl::SetRTPAudioLevelIndicationStatus(bool enable, uint8_t id) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetRTPAudioLevelIndicationStatus(enable=%d, ID=%u)", enable, id);
  return rtp_sender_.SetAudioLevelIndicationStatus(enable, id);
}
int32_t ModuleRtpRtcpImpl::GetRTPAudioLevelIndicationStatus(bool& enable, uint8_t& id) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "GetRTPAudioLevelIndicationStatus()");
  return rtp_sender_.AudioLevelIndicationStatus(&enable, &id);
}
int32_t ModuleRtpRtcpImpl::SetAudioLevel(uint8_t level_dbov) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetAudioLevel(level_d_bov:%u)", level_dbov);
  return rtp_sender_.SetAudioLevel(level_dbov);
}

// ---- video ----

int32_t ModuleRtpRtcpImpl::SetGenericFECStatus(bool enable, uint8_t payload_type_red, uint8_t payload_type_fec) {
  if (enable) {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetGenericFECStatus(enable, %u)", payload_type_red);
  } else {
    Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetGenericFECStatus(disable)");
  }
  return rtp_sender_.SetGenericFECStatus(enable, payload_type_red, payload_type_fec);
}

// Reports FEC as on if it is on in this module or in one of its children. The payload types and
// the return value come from the own sender alone.
int32_t ModuleRtpRtcpImpl::GenericFECStatus(bool& enable, uint8_t& payload_type_red, uint8_t& payload_type_fec) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "GenericFECStatus()");
  bool child_enabled = false;
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    for (ModuleRtpRtcpImpl* child : child_modules_) {
      bool on = false;
      uint8_t red = 0;
      uint8_t fec = 0;
      // A child whose query fails doesn't count, whatever it left in the flag.
      if (child->GenericFECStatus(on, red, fec) == 0 && on) child_enabled = true;
    }
  }
  const int32_t result = rtp_sender_.GenericFECStatus(&enable, &payload_type_red, &payload_type_fec);
  // Applied after the own sender has written its answer, which would otherwise overwrite it.
  // Children can turn the result on but not off.
  if (child_enabled) enable = true;
  return result;
}

int32_t ModuleRtpRtcpImpl::SetFecParameters(const FecProtectionParams* delta_params,
                                            const FecProtectionParams* key_params) {
  {
    CriticalSectionScoped lock(critical_section_module_ptrs_.get());
    // With children the parameters go to them and the own sender is left as it is; the return
    // value is then 0.
    if (!child_modules_.empty()) {
      for (ModuleRtpRtcpImpl* child : child_modules_) child->SetFecParameters(delta_params, key_params);
      return 0;
    }
  }
  return rtp_sender_.SetFecParameters(delta_params, key_params);
}

int32_t ModuleRtpRtcpImpl::VideoCodecType() const { return static_cast<int32_t>(rtp_sender_.VideoCodecType()); }

// ---- feedback ----

void ModuleRtpRtcpImpl::OnRequestSendReport() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "OnRequestSendReport()");
  // Asks for a sender report specifically, unlike SendReport(), which uses the general report
  // type.
  rtcp_sender_.SendRTCP(kSendSr);
}

void ModuleRtpRtcpImpl::OnReceivedNACK(const std::set<uint16_t>& nack_sequence_numbers) {
  // Retransmission needs stored packets, so with storage off, or with an empty request, there is
  // nothing to do.
  if (!rtp_sender_.StorePackets() || nack_sequence_numbers.empty()) return;
  const uint16_t avg_rtt = AverageRtt(rtp_receiver_->RemoteSsrc());
  // The set hands the numbers over in plain ascending order and without duplicates. Across a wrap,
  // a request for 65535, 0 and 1 arrives as 0, 1, 65535.
  rtp_sender_.OnReceivedNack(std::vector<uint16_t>(nack_sequence_numbers.begin(), nack_sequence_numbers.end()),
                             avg_rtt);
}

// Passes the remote SSRC to both RTCP halves and handles the case where it equals our own, which
// RTP calls a collision.
void ModuleRtpRtcpImpl::SetRemoteSSRC(uint32_t ssrc) {
  rtcp_sender_.SetRemoteSSRC(ssrc);
  rtcp_receiver_.SetRemoteSSRC(ssrc);
  // The flag limits this to one change of SSRC until SetSendingStatus() clears it. Otherwise a
  // peer, or a loop that returns our own packets, could force one change after another.
  if (ssrc != rtp_sender_.SenderSsrc() || collision_detected_) return;
  collision_detected_ = true;
  const uint32_t new_ssrc = rtp_sender_.GenerateNewSsrc();
  if (new_ssrc == 0) return;  // the SSRC was forced with SetSSRC
  // Sent before the RTCP sender learns the new SSRC, so the goodbye names the old one that is
  // being given up.
  if (rtcp_sender_.Status() != kRtcpMethodOff) rtcp_sender_.SendRTCP(kSendBye);
  // The RTP sender already has the new value from GenerateNewSsrc(); these two calls bring the
  // RTCP halves in line with it.
  rtcp_sender_.SetSSRC(new_ssrc);
  rtcp_receiver_.SetSSRC(new_ssrc);
}

// ---- RtcpSenderOwner ----

void ModuleRtpRtcpImpl::SendBitrates(uint32_t* total, uint32_t* video, uint32_t* fec, uint32_t* nack) {
  // Uses the averaged rates, not those of the latest tick.
  BitrateSent(total, video, fec, nack);
}

int32_t ModuleRtpRtcpImpl::ReportBlockStatistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max_seq,
                                                 uint32_t* jitter, uint32_t* jitter_transmission_time_offset,
                                                 bool reset) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ReportBlockStatistics()");
  // Required by the receiver's interface, but not part of a report block, so the value is dropped.
  uint32_t max_jitter = 0;
  return rtp_receiver_->Statistics(fraction_lost, cum_lost, ext_max_seq, jitter, &max_jitter,
                                   jitter_transmission_time_offset, reset);
}

// Supplies what the next report block says about the last sender report: when it arrived here, and
// a short form of the time it carried.
int32_t ModuleRtpRtcpImpl::LastReceivedNTP(uint32_t* arrival_secs, uint32_t* arrival_frac, uint32_t* remote_sr) {
  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;
  uint32_t secs = 0;
  uint32_t frac = 0;
  rtcp_receiver_.NTP(&ntp_secs, &ntp_frac, &secs, &frac, nullptr);
  // The RTCP sender leaves the LSR/DLSR fields at 0 until an SR came.
  if (secs == 0) return -1;
  if (arrival_secs) *arrival_secs = secs;
  if (arrival_frac) *arrival_frac = frac;
  // Builds the middle 32 bits of the 64-bit NTP time, the form used in report blocks. Seconds
  // 0x12345678 and fraction 0x9ABCDEF0 give 0x56789ABC; the shift drops the upper half of the
  // seconds.
  if (remote_sr) *remote_sr = (ntp_secs << 16) + (ntp_frac >> 16);
  return 0;
}

int8_t ModuleRtpRtcpImpl::CurrentSendPayloadType() { return rtp_sender_.SendPayloadType(); }
uint32_t ModuleRtpRtcpImpl::PacketCountSent() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "PacketCountSent()");
  return rtp_sender_.PacketCountSent();
}
uint32_t ModuleRtpRtcpImpl::ByteCountSent() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ByteCountSent()");
  return rtp_sender_.ByteCountSent();
}
int32_t ModuleRtpRtcpImpl::CurrentSendFrequencyHz() {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "CurrentSendFrequencyHz()");
  return static_cast<int32_t>(rtp_sender_.CurrentSendFrequencyHz());
}
int32_t ModuleRtpRtcpImpl::BoundingSet(bool* tmmbr_owner, TmmbrSet* candidate_set) {
  return rtcp_receiver_.BoundingSet(tmmbr_owner, candidate_set);
}

int32_t ModuleRtpRtcpImpl::SetRTCPVoIPMetrics(const VoipMetricRecord* voip_metric) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetRTCPVoIPMetrics()");
  return rtcp_sender_.SetRTCPVoIPMetrics(voip_metric);
}

uint32_t ModuleRtpRtcpImpl::SendTimeOfSendReport(uint32_t send_report) {
  return rtcp_sender_.SendTimeOfReport(send_report);
}

int32_t ModuleRtpRtcpImpl::RemoteCNAME(uint32_t remote_ssrc, char c_name[RTCP_CNAME_SIZE]) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteCNAME(SSRC:%u)", remote_ssrc);
  return rtcp_receiver_.CNAME(remote_ssrc, c_name);
}

int32_t ModuleRtpRtcpImpl::RemoteNTP(uint32_t* received_ntpsecs, uint32_t* received_ntpfrac,
                                     uint32_t* rtcp_arrival_time_secs, uint32_t* rtcp_arrival_time_frac,
                                     uint32_t* rtcp_timestamp) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteNTP()");
  return rtcp_receiver_.NTP(received_ntpsecs, received_ntpfrac, rtcp_arrival_time_secs, rtcp_arrival_time_frac,
                            rtcp_timestamp);
}

int32_t ModuleRtpRtcpImpl::RTT(uint32_t remote_ssrc, uint16_t* rtt, uint16_t* avg_rtt, uint16_t* min_rtt,
                               uint16_t* max_rtt) const {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RTT()");
  return rtcp_receiver_.RTT(remote_ssrc, rtt, avg_rtt, min_rtt, max_rtt);
}

int32_t ModuleRtpRtcpImpl::ResetRTT(uint32_t remote_ssrc) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "ResetRTT(SSRC:%u)", remote_ssrc);
  return rtcp_receiver_.ResetRTT(remote_ssrc);
}

int32_t ModuleRtpRtcpImpl::SetRtt(uint32_t rtt) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetRtt(rtt: %u)", rtt);
  // Limited to 16 bits, so 70000 is stored as 65535 and doesn't wrap round to a small, misleading
  // value.
  return rtcp_receiver_.SetRtt(static_cast<uint16_t>(std::min<uint32_t>(rtt, 0xFFFF)));
}

int32_t ModuleRtpRtcpImpl::RemoteRTCPStat(SenderInfo* sender_info) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteRTCPStat()");
  return rtcp_receiver_.SenderInfoReceived(sender_info);
}

int32_t ModuleRtpRtcpImpl::RemoteRTCPStat(std::list<RTCPReportBlock>* receive_blocks) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteRTCPStat()");
  // The overloads for the block list and the map refuse null themselves with -1, before the
  // receiver is asked.
  if (receive_blocks == nullptr) return -1;
  return rtcp_receiver_.StatisticsReceived(receive_blocks);
}

int32_t ModuleRtpRtcpImpl::RemoteRTCPStat(std::map<uint32_t, RemoteRtcpStat>* remotes) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoteRTCPStat()");
  if (remotes == nullptr) return -1;
  return rtcp_receiver_.RemoteReceived(remotes);
}

int32_t ModuleRtpRtcpImpl::AddRTCPReportBlock(uint32_t ssrc, const RTCPReportBlock* receive_block) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "AddRTCPReportBlock()");
  return rtcp_sender_.AddReportBlock(ssrc, receive_block);
}

int32_t ModuleRtpRtcpImpl::RemoveRTCPReportBlock(uint32_t ssrc) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "RemoveRTCPReportBlock()");
  return rtcp_sender_.RemoveReportBlock(ssrc);
}

int32_t ModuleRtpRtcpImpl::SetRTCPApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data,
                                                          uint16_t length) {
  Trace::Add(kTraceModuleCall, kTraceRtpRtcp, id_, "SetRTCPApplicationSpecificData(sub_type:%d name:0x%x)",
             sub_type, name);
  return rtcp_sender_.SetApplicationSpecificData(sub_type, name, data, length);
}

}  // namespace webrtc
