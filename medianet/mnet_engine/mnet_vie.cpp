/*
 * Runs one video channel around an RTP/RTCP module, a jitter buffer and a timing object, with a
 * helper that keeps it in lip sync with a voice channel. Received packets are copied or decrypted
 * into a channel buffer and given to the module, which calls back with payloads for the jitter
 * buffer; a decoding caller pulls frames with ExtractFrame and returns them with ReleaseFrame.
 * Outgoing frames go to the module, whose packets come back through the transport callbacks to be
 * encrypted and sent. Process handles NACKs, probes and status traces. Init sets the direction
 * that many branches test. The channel lock comes after the sync module's lock and before the
 * encrypt, decrypt and callback locks.
 */
#include "mnet_engine/mnet_vie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "kit/trace.h"
#include "video_engine/vie_trace_id.h"

namespace webrtc {

namespace mnet_vie {

// NACK limits handed to the jitter buffer: list size, packet age, incomplete
// time.
constexpr uint64_t kNackListSize = 3500;
constexpr int32_t kNackPacketAge = 9000;
constexpr int32_t kNackIncompleteMs = 0;
// Reordering threshold of the module's NACK.
constexpr int32_t kNackReorderThreshold = 9000;
// Sent packets kept for retransmission while NACK is on.
constexpr uint16_t kStorePackets = 5000;
// Socket buffers the packetizer is asked for on Start.
constexpr int32_t kReceiveSocketBuffers = 500;
// Frames later than the maximum delay by more than this are dropped with a flush.
constexpr int64_t kLateFlushSlackMs = 30;

// NACK receive modes of EnableNack.
constexpr int32_t kNackModeResend = 1;
// Any other receive mode leaves the module's NACK method as it was, while the jitter buffer is
// still switched to NACK.
constexpr int32_t kNackModeGeneric = 2;
// Module NACK methods.
constexpr int32_t kNackMethodOff = 0;
constexpr int32_t kNackMethodGeneric = 2;
constexpr int32_t kNackMethodResend = 4;
// Key-frame request method: FIR in RTCP.
constexpr int32_t kKeyFrameRequestFir = 3;
// Jitter buffer NACK modes.
constexpr int32_t kJbNackOn = 0;
// Here 0 means on, while in the module's method values above 0 means off, so the two sets must not
// be mixed.
constexpr int32_t kJbNackOff = 1;
// Jitter buffer insert results.
constexpr int32_t kJbCompleteSession = 3;
// A duplicate is reported with a positive value, so a test for ret >= 0 alone counts it as
// accepted; code that needs a new packet has to exclude it by name.
constexpr int32_t kJbDuplicatePacket = 5;
// Retransmission counts of the start-up key-frame wait and after it.
constexpr uint8_t kKeyFrameWaitRtxCount = 4;
constexpr uint8_t kAfterWaitRtxCount = 2;

}  // namespace mnet_vie

// ---------------------------------------------------------------------------
// VicAvSyncModule

VicAvSyncModule::VicAvSyncModule(MnetVic* owner)
    : data_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      vie_channel_(owner),
      last_sync_time_ms_(owner->GetClock()->TimeInMilliseconds()) {}

VicAvSyncModule::~VicAvSyncModule() = default;

// Binds, rebinds or unbinds the voice channel. A negative id together with a null interface
// unbinds; a mixed pair is refused, so the id and the interface are either both set or both
// absent.
int32_t VicAvSyncModule::ConfigureSync(int32_t voe_channel_id, VoiceSyncInterface* voe_sync_interface) {
  CriticalSectionScoped cs(data_cs_.get());
  if ((voe_channel_id >= 0 && voe_sync_interface == nullptr) ||
      (voe_channel_id < 0 && voe_sync_interface != nullptr)) {
    return -1;
  }
  // Repeating the current binding keeps the calculator and the delays it has built up.
  if (voe_channel_id == voe_channel_id_ && voe_sync_interface == voe_sync_interface_) return 0;
  const int32_t video_id = vie_channel_->ChannelId();
  Trace::Add(kTraceStateInfo, kTraceVideo, ViETraceId(0, video_id), "AVS: Bind channel(v=%ld a=%ld a_old=%ld)",
             static_cast<long>(video_id), static_cast<long>(voe_channel_id), static_cast<long>(voe_channel_id_));
  if (voe_channel_id_ >= 0 && voe_sync_interface_ != nullptr) {
    // The old pair gives its delays back before anything else changes.
    vie_channel_->SetVideoMinimumDelay(0);
    voe_sync_interface_->SetMinimumPlayoutDelay(voe_channel_id_, 0);
    // LastTargets then reports no delay for the new pair; the change counter is left running
    // across bindings.
    target_video_delay_ms_ = 0;
    target_audio_delay_ms_ = 0;
  }
  // The members change only after the resets above, which had to reach the old interface under its
  // old id.
  voe_sync_interface_ = voe_sync_interface;
  voe_channel_id_ = voe_channel_id;
  // The calculator exists only while a voice channel is bound, and each new binding gets a fresh
  // one, so no history of the former voice channel leaks into the new pair.
  if (voe_channel_id < 0) {
    sync_.reset();
  } else {
    sync_ = std::make_unique<AvSyncCalculator>(voe_channel_id, video_id);
  }
  return 0;
}

// Sets the base delay for both sides: the calculator takes it as its base target and the voice
// channel as its start delay. It needs a bound voice channel.
int32_t VicAvSyncModule::SetPlayoutDelayTarget(int32_t delay_ms) {
  CriticalSectionScoped cs(data_cs_.get());
  if (voe_sync_interface_ == nullptr) {
    Trace::Add(kTraceDebugInfo, kTraceVideo, vie_channel_->ChannelId(),
               "voe_sync_interface_ NULL, can't set playout delay.");
    return -1;
  }
  // No null check is needed for the calculator: ConfigureSync sets it and the interface together
  // under this lock.
  sync_->SetBaseTargetDelay(delay_ms);
  voe_sync_interface_->SetStartPlayoutDelay(voe_channel_id_, delay_ms);
  return 0;
}

// SetMaxE2EDelay calls this after changing the limits. Without a bound voice channel there is no
// calculator and nothing happens.
void VicAvSyncModule::ResetDelays() {
  CriticalSectionScoped cs(data_cs_.get());
  if (sync_) sync_->ResetDelays();
}

int32_t VicAvSyncModule::VoiceChannel() const {
  CriticalSectionScoped cs(data_cs_.get());
  return voe_channel_id_;
}

// Each output is optional. All are read under one lock, so the two targets and the change count
// belong to the same pass.
void VicAvSyncModule::LastTargets(int32_t* video_delay_ms, int32_t* audio_delay_ms, uint32_t* changes) const {
  CriticalSectionScoped cs(data_cs_.get());
  if (video_delay_ms != nullptr) *video_delay_ms = target_video_delay_ms_;
  if (audio_delay_ms != nullptr) *audio_delay_ms = target_audio_delay_ms_;
  if (changes != nullptr) *changes = target_changes_;
}

bool VicAvSyncModule::Bound() const {
  CriticalSectionScoped cs(data_cs_.get());
  return voe_channel_id_ >= 0;
}

// Reads the time of the last pass without the lock, so asking never waits for a running Process.
// The result turns negative once more than kSyncPeriodMs has passed, which means the pass is
// overdue.
int32_t VicAvSyncModule::TimeUntilNextProcess() {
  const int64_t elapsed = vie_channel_->GetClock()->TimeInMilliseconds() - last_sync_time_ms_.load();
  return static_cast<int32_t>(kSyncPeriodMs - elapsed);
}

// One sync pass: take both current delays, read both streams' sender reports, compute how far
// apart the streams are, and set a minimum delay on each side. When an input is missing the pass
// ends early with 0 and the earlier targets stay in force.
int32_t VicAvSyncModule::Process() {
  CriticalSectionScoped cs(data_cs_.get());
  // Stored before the early returns below, so an unbound or failed pass also waits a full period
  // instead of being due again at once.
  last_sync_time_ms_.store(vie_channel_->GetClock()->TimeInMilliseconds());
  // This takes the channel lock while the sync lock is held. Code that holds the channel lock must
  // therefore not call into this module, or two threads could block each other.
  const int32_t current_video_delay_ms = vie_channel_->CurrentVideoDelay();
  if (voe_channel_id_ < 0 || voe_sync_interface_ == nullptr || !sync_) return 0;
  const int32_t video_id = vie_channel_->ChannelId();
  const int32_t trace_id = ViETraceId(0, video_id);
  Trace::Add(kTraceStateInfo, kTraceVideo, trace_id, "AVS: Process for channel(v=%ld a=%ld)",
             static_cast<long>(video_id), static_cast<long>(voe_channel_id_));

  int jitter_ms = 0;
  int playout_ms = 0;
  if (voe_sync_interface_->GetDelayEstimate(voe_channel_id_, &jitter_ms, &playout_ms) != 0) {
    Trace::Add(kTraceStateInfo, kTraceVideo, trace_id, "AVS: Audio GetDelayEstimate fail");
    return 0;
  }
  // The audio side counts both parts, so a jitter delay of 60 ms and a playout delay of 40 ms make
  // 100 ms.
  const int32_t current_audio_delay_ms = jitter_ms + playout_ms;

  ModuleRtpRtcpImpl* video_rtp_rtcp = vie_channel_->GetVideoRtpRtcp();
  ModuleRtpRtcpImpl* voice_rtp_rtcp = nullptr;
  if (voe_sync_interface_->GetVoiceRtpModule(voe_channel_id_, &voice_rtp_rtcp) != 0) return 0;
  if (voice_rtp_rtcp == nullptr || video_rtp_rtcp == nullptr) return 0;
  // Sender reports tie each stream's RTP timestamps to NTP time. The two streams' timestamps have
  // unrelated starting points and rates, so they can be compared only when both reports are there.
  if (SyncReadSenderReport(&video_measurement_, video_rtp_rtcp, video_id) != 0) return 0;
  if (SyncReadSenderReport(&audio_measurement_, voice_rtp_rtcp, video_id) != 0) return 0;

  int32_t relative_delay_ms = 0;
  if (!sync_->ComputeRelativeDelay(audio_measurement_, video_measurement_, &relative_delay_ms)) return 0;
  int32_t target_audio_delay_ms = 0;
  // Goes in as the current video delay and comes back as the new target, unlike the audio target,
  // which starts at 0 and has its current value passed separately.
  int32_t target_video_delay_ms = current_video_delay_ms;
  if (!sync_->ComputeDelays(relative_delay_ms, current_audio_delay_ms, &target_audio_delay_ms,
                            &target_video_delay_ms)) {
    return 0;
  }
  Trace::Add(kTraceStateInfo, kTraceVideo, trace_id, "AVS: Set delay current(v=%d a=%d) rel=%d target(v=%d a=%d)",
             current_video_delay_ms, current_audio_delay_ms, relative_delay_ms, target_video_delay_ms,
             target_audio_delay_ms);
  // A refusal by the voice side is only traced; the video delay is still applied and both targets
  // are recorded.
  if (voe_sync_interface_->SetMinimumPlayoutDelay(voe_channel_id_, target_audio_delay_ms) == -1) {
    Trace::Add(kTraceStateInfo, kTraceVideo, trace_id, "AVS: Audio SetMinimumPlayoutDelay fail");
  }
  // This sets a lower bound on the timing object, so the jitter estimate can still ask for a
  // longer delay.
  vie_channel_->SetVideoMinimumDelay(target_video_delay_ms);
  target_video_delay_ms_ = target_video_delay_ms;
  target_audio_delay_ms_ = target_audio_delay_ms;
  ++target_changes_;
  return 0;
}

// ---------------------------------------------------------------------------
// MnetVic: construction and life cycle

MnetVic::MnetVic(int32_t channel_id, int32_t engine_id, ProcessThread* process_thread,
                 RemoteBitrateEstimator* remote_bitrate_estimator, VieRemb* remb, BweController* bitrate_controller,
                 BweRtcpObserver* bandwidth_observer, RttReportObserver* rtt_observer,
                 IntraFrameObserver* /*intra_frame_observer*/, webrtc::Clock* clock)
    : engine_id_(engine_id),
      channel_id_(channel_id),
      channel_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      process_thread_(process_thread),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      rtp_header_parser_(RtpHeaderReader::Create(ViETraceId(engine_id, channel_id))),
      encrypt_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      decrypt_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      event_factory_(std::make_unique<EventFactoryImpl>()),
      jitter_buffer_(clock_, event_factory_.get(), engine_id, channel_id, true),
      status_timer_(kStatusPeriodMs, clock_),
      health_timer_(kHealthPeriodMs, clock_),
      nack_timer_(kVideoRtxIntervalMs, clock_),
      last_decode_ms_(clock_->TimeInMilliseconds()),
      timing_(std::make_unique<VCMTiming>(clock_, engine_id, channel_id, nullptr)),
      render_event_(event_factory_->CreateEvent()),
      remote_bitrate_estimator_(remote_bitrate_estimator),
      remb_(remb),
      bitrate_controller_(bitrate_controller),
      bandwidth_observer_(bandwidth_observer),
      av_sync_(this),
      callback_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      default_cipher_(std::make_unique<MnetDefaultCipher>()) {
  // A borrowed pointer: default_cipher_ owns the object until SetExternalEncryption releases it.
  crypt_hook_ = default_cipher_.get();
  RtpRtcp::Config config;
  config.id = TraceId();
  config.audio = false;
  config.clock = clock_;
  // The channel registers itself for data, messages, transport and feedback, so the module calls
  // straight back into OnReceivedPayloadData, RemoteSsrcChanged, SendPacket and the other
  // callbacks below.
  config.incoming_data = this;
  config.incoming_messages = this;
  config.outgoing_transport = this;
  config.rtcp_feedback = this;
  config.intra_frame_callback = this;
  config.bandwidth_callback = bandwidth_observer_.get();
  config.rtt_observer = rtt_observer;
  config.remote_bitrate_estimator = remote_bitrate_estimator;
  rtp_rtcp_ = std::make_unique<ModuleRtpRtcpImpl>(config);
  rtp_rtcp_->SetKeyFrameRequestMethod(mnet_vie::kKeyFrameRequestFir);
  rtp_rtcp_->SetTMMBRStatus(true);
  // The probe keeps a plain pointer to the module, so the module has to exist first.
  rtt_probe_ = std::make_unique<RttProbe>(clock_, rtp_rtcp_.get(), engine_id, channel_id);
  jitter_buffer_.Start();
  jitter_buffer_.SetNackSettings(mnet_vie::kNackListSize, mnet_vie::kNackPacketAge, mnet_vie::kNackIncompleteMs);
  jitter_buffer_.SetDecodeWithErrors(true);
  send_bitrate_calc_ = std::make_unique<SendSideBitrateCalcImpl>(TraceId(), clock_);
  // The module borrows the calculator, which is why the destructor releases the module before the
  // calculator.
  rtp_rtcp_->SetSendBitrateSource(send_bitrate_calc_.get());
  // Registration comes last because the process thread may call Process from then on, and Process
  // uses the timers, the probe and the module. The sync module isn't registered here but when a
  // voice channel is bound.
  if (process_thread_ != nullptr) {
    process_thread_->RegisterModule(rtp_rtcp_.get());
    process_thread_->RegisterModule(this);
  }
  Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "MnetVic()");
}

MnetVic::~MnetVic() {
  // Leaving the process thread comes first, so that no periodic call can reach a member that is
  // being taken apart below. The sync module is removed whether or not a voice channel is bound.
  if (process_thread_ != nullptr) {
    process_thread_->DeRegisterModule(this);
    process_thread_->DeRegisterModule(rtp_rtcp_.get());
    process_thread_->DeRegisterModule(&av_sync_);
  }
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionRtx);
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionRtcp);
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionCsum);
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionKeyframe);
  rtp_rtcp_.reset();
  rtt_probe_.reset();
  // Unbinding gives the delays back through SetVideoMinimumDelay, which uses timing_, so it has to
  // happen before timing_ is released.
  av_sync_.ConfigureSync(-1, nullptr);
  jitter_buffer_.SetDecodeWithErrors(false);
  jitter_buffer_.Stop();
  timing_.reset();
  {
    // One hook serves both directions, so both locks are held while the pointer and the two
    // switches are cleared.
    CriticalSectionScoped enc(encrypt_cs_.get());
    CriticalSectionScoped dec(decrypt_cs_.get());
    crypt_hook_ = nullptr;
    encrypt_enabled_ = false;
    decrypt_enabled_ = false;
  }
  transport_ = nullptr;
  bandwidth_observer_.reset();
  // Released only now, since the module held a pointer to it until its own release above.
  send_bitrate_calc_.reset();
  Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "~MnetVic()");
}

int32_t MnetVic::TraceId() const { return ViETraceId(engine_id_, channel_id_); }

bool MnetVic::Sending() const {
  CriticalSectionScoped cs(channel_cs_.get());
  return sending_;
}

// Only records the direction; the module's sending state changes in Start. Call it before Start,
// EnableNack, SetBweStatus and SetBweSendBitrate, which all branch on it.
int32_t MnetVic::Init(bool send) {
  CriticalSectionScoped cs(channel_cs_.get());
  sending_ = send;
  return 0;
}

// Clears the direction, so on a sending channel Stop has to run first: once the flag is false,
// Stop no longer switches the module's sending off.
int32_t MnetVic::Terminate() {
  CriticalSectionScoped cs(channel_cs_.get());
  sending_ = false;
  return 0;
}

int32_t MnetVic::Start() {
  CriticalSectionScoped cs(channel_cs_.get());
  // Only a sending channel turns the module's sending on. A receiving one just asks the transport
  // to start.
  if (sending_) {
    rtp_rtcp_->SetSendingMediaStatus(true);
    rtp_rtcp_->SetSendingStatus(true);
  }
  if (transport_ != nullptr) transport_->StartReceiving(mnet_vie::kReceiveSocketBuffers);
  last_decode_ms_ = clock_->TimeInMilliseconds();
  return 0;
}

// Reverses Start: incoming traffic is stopped first, then the module's sending.
int32_t MnetVic::Stop() {
  CriticalSectionScoped cs(channel_cs_.get());
  if (transport_ != nullptr) transport_->StopReceiving();
  if (sending_) {
    rtp_rtcp_->SetSendingMediaStatus(false);
    rtp_rtcp_->SetSendingStatus(false);
  }
  last_decode_ms_ = 0;
  return 0;
}

// Wakes a thread that waits in ExtractFrame, whichever of its two waits it is in: the jitter
// buffer's wait for a frame or the wait for the render time. It takes no channel lock, so it can't
// be held up by other channel work.
int32_t MnetVic::Abort() {
  jitter_buffer_.SignalFrameEvent();
  render_event_->Set();
  return 0;
}

// ---------------------------------------------------------------------------
// Receive path

int32_t MnetVic::RunHook(bool rtcp, bool encrypt, int32_t channel, const uint8_t* in, int32_t length,
                         uint8_t* out, int32_t* used) {
  // The same variable carries the room in and the written size out. The caller must hold the
  // encrypt or decrypt lock that fits the direction, since the hook pointer is read here. The
  // result is the output length, -1 for no hook, a refusal or empty output, and -2 when the hook
  // reports more than the buffer holds. With the default cipher, encrypting 3 bytes returns 5.
  int32_t out_length = kCryptBufferSize;
  *used = 0;
  if (crypt_hook_ == nullptr) return -1;
  int32_t r;
  if (encrypt) {
    r = rtcp ? crypt_hook_->EncryptRtcp(channel, in, out, length, &out_length)
             : crypt_hook_->Encrypt(channel, in, out, length, &out_length);
  } else {
    r = rtcp ? crypt_hook_->DecryptRtcp(channel, in, out, length, &out_length)
             : crypt_hook_->Decrypt(channel, in, out, length, &out_length);
  }
  *used = out_length;
  // Tested before the sign of r, so an oversized length is reported as -2 even when the hook also
  // returned an error; used then gives the caller the size for its trace.
  if (out_length > kCryptBufferSize) return -2;
  if (r < 0 || out_length <= 0) return -1;
  return out_length;
}

// The received packet in the channel's own buffer (the module's parsers
// write into it), decrypted when that is on: false when the hook refused it.
bool MnetVic::TakeReceived(bool rtcp, const uint8_t* data, int32_t length, int32_t* packet_length) {
  // The buffer has at least kCryptBufferSize bytes because RunHook promises the hook that much
  // room, however short the packet is. A longer plain packet makes it larger.
  rx_buffer_.resize(static_cast<size_t>(std::max<int32_t>(length, kCryptBufferSize)));
  *packet_length = length;
  // Held until the hook has returned, so the hook can't be replaced while it works on this packet.
  CriticalSectionScoped dec(decrypt_cs_.get());
  if (!decrypt_enabled_) {
    std::memcpy(rx_buffer_.data(), data, static_cast<size_t>(length));
    return true;
  }
  int32_t used = 0;
  const int32_t r = RunHook(rtcp, false, channel_id_, data, length, rx_buffer_.data(), &used);
  if (r == -2) {
    Trace::Add(kTraceError, kTraceVideo, TraceId(),
               "%s: %d bytes is allocated as RTP decrytption output, external decryption used %d bytes. => memory "
               "is  now corrupted",
               rtcp ? "InsertRTCPPacket" : "InsertRTPPacket", kCryptBufferSize, used);
    return false;
  }
  if (r < 0) {
    Trace::Add(kTraceError, kTraceVideo, TraceId(), "%s decryption failed", rtcp ? "RTCP" : "RTP");
    return false;
  }
  *packet_length = r;
  return true;
}

void MnetVic::InsertRTPPacket(const uint8_t* data, int32_t length, const void* /*from*/, uint16_t /*from_port*/,
                              int64_t now_ms, uint32_t rebuilt, const RtpHeader* header) {
  // The module takes 16-bit lengths, so anything above 65535 bytes is dropped here instead of
  // being cut by the casts below.
  if (data == nullptr || length <= 0 || length > 0xFFFF) return;
  CriticalSectionScoped cs(channel_cs_.get());
  // The substitute time serves only the settle timer below; the module still gets the caller's
  // now_ms, even when it is 0.
  const int64_t arrival = now_ms != 0 ? now_ms : clock_->TimeInMilliseconds();
  // The module's payload parsers work on writable bytes, so the packet is
  // taken into the channel's own buffer (decrypted when that is on).
  int32_t packet_length = 0;
  if (!TakeReceived(false, data, length, &packet_length)) return;
  RtpHeader parsed;
  // A header supplied by the caller replaces parsing altogether, so the received bytes aren't
  // checked against it.
  if (header != nullptr) {
    parsed = *header;
  } else if (!rtp_header_parser_->Parse(rx_buffer_.data(), packet_length, &parsed)) {
    // The reader has traced "IncomingPacket invalid RTP header".
    return;
  }
  if (rebuilt != 0) {
    Trace::Add(kTraceStream, kTraceVideo, TraceId(), "Vic: Receive: ts=%lu sn=%u flag=%lu",
               static_cast<unsigned long>(parsed.timestamp), parsed.sequenceNumber, static_cast<unsigned long>(rebuilt));
    // Keeps the time of the first rebuilt packet only; 0 means none has come yet.
    if (first_rebuilt_ms_ == 0) first_rebuilt_ms_ = arrival;
  }
  // Runs once, on the first packet that arrives more than kFecSettleMs after the first rebuilt
  // one. The buffer is soft-reset, the lower delay bound is removed and the delay restarts from
  // the present jitter estimate. That packet need not be a rebuilt one.
  if (!fec_reset_done_ && first_rebuilt_ms_ != 0 && arrival - first_rebuilt_ms_ > kFecSettleMs) {
    Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "JB: Soft reset (FEC take effect)");
    fec_reset_done_ = true;
    jitter_buffer_.SoftReset();
    timing_->SetMinDelayBound(0);
    timing_->ResetDelay(jitter_buffer_.JitterEstimateMs(kTraceDebug, true));
  }
  // A sending channel puts its RTCP into the header extension of RTP packets (see SendRtcp); here
  // it is taken out again and handled before the packet's media. Packets tagged as retransmissions
  // are left out.
  if (parsed.extension.rtcp.present && !parsed.extension.rtx.present && !parsed.extension.rtcp.data.empty()) {
    std::vector<uint8_t>& rtcp = parsed.extension.rtcp.data;
    const size_t rtcp_length = std::min<size_t>(rtcp.size(), 0xFFFF);
    rtp_rtcp_->IncomingRtcpPacket(rtcp.data(), static_cast<uint16_t>(rtcp_length), now_ms);
  }
  // Passes the rebuilt mark to OnReceivedPayloadData, which the module calls from inside
  // IncomingRtpPacket and whose arguments have no place for it. It holds for that one call only,
  // so the channel lock must cover the setting, the call and the clearing.
  current_rebuilt_ = rebuilt != 0;
  rtp_rtcp_->IncomingRtpPacket(rx_buffer_.data(), static_cast<uint16_t>(packet_length), &parsed, now_ms,
                               static_cast<int32_t>(rebuilt));
  current_rebuilt_ = false;
}

void MnetVic::InsertRTCPPacket(const uint8_t* data, int32_t length, const void* /*from*/, uint16_t /*from_port*/,
                               int64_t now_ms, uint32_t /*unused*/) {
  if (data == nullptr || length <= 0 || length > 0xFFFF) return;
  CriticalSectionScoped cs(channel_cs_.get());
  int32_t packet_length = 0;
  // RTCP goes through the same rx_buffer_ as RTP, so the channel lock must be held until the
  // module has finished with the bytes.
  if (!TakeReceived(true, data, length, &packet_length)) return;
  rtp_rtcp_->IncomingRtcpPacket(rx_buffer_.data(), static_cast<uint16_t>(packet_length), now_ms);
}

// Called by the module with the payload of a received packet. The packet is first offered to the
// round-trip probe and, if it isn't a probe answer, goes into the jitter buffer; the insert result
// then decides what the timing object and the probe learn from it.
int32_t MnetVic::OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const RtpPacketInfo* info,
                                       int64_t arrival_time_ms) {
  if (info == nullptr) return 0;
  CriticalSectionScoped cs(channel_cs_.get());
  const RtpHeader& header = info->header;
  const bool rtx_tag = header.extension.rtx.present;
  jitter_buffer_.SetPeerTagsRtx(rtx_tag);
  // A null payload counts as empty, whatever length came with it.
  const uint16_t size = payload != nullptr ? payload_length : 0;
  const int64_t now = arrival_time_ms != 0 ? arrival_time_ms : clock_->TimeInMilliseconds();
  VideoPacket packet(payload, size, *info, now, current_rebuilt_);

  // Must come before the insertion, or a probe answer would enter the jitter buffer as if it were
  // media. A result of 0 means the packet is no answer.
  const int32_t rtt = rtt_probe_->OnReceivedAck(packet.sn, static_cast<uint64_t>(now));
  if (rtt != 0) {
    // A probe answer: a round-trip sample, not media.
    Trace::Add(kTraceStream, kTraceVideo, TraceId(), "Vic: Probe answer sn=%u rtt=%d", packet.sn, rtt);
    jitter_buffer_.SetRoundTripMs(static_cast<uint32_t>(rtt));
    return 0;
  }

  bool retransmitted = false;
  int64_t last_time = -1;
  const int32_t ret = jitter_buffer_.InsertPacket(packet, &retransmitted, &last_time);
  Trace::Add(kTraceStream, kTraceVideo, TraceId(),
             "Vic: Receive: ssrc=0x%x pt=%u ts=%lu sn=%u marker=%u type=%u rtxTag=%u keyframeTag=%u isFirst=%u "
             "size=%u now=%lld ret=%d",
             header.ssrc, header.payloadType, static_cast<unsigned long>(header.timestamp), header.sequenceNumber,
             header.markerBit ? 1u : 0u, static_cast<unsigned>(info->frameType), rtx_tag ? 1u : 0u,
             header.extension.keyframe.present ? 1u : 0u, info->video.firstPacketOfFrame ? 1u : 0u,
             static_cast<unsigned>(size), static_cast<long long>(now), ret);
  // The first packet the buffer accepts restarts the timing, so that the time between construction
  // and the first media doesn't count. Rejected packets don't trigger it.
  if (!first_frame_seen_ && ret >= 0) {
    first_frame_seen_ = true;
    Trace::Add(kTraceStateInfo, kTraceVideo, TraceId(), "JB timing: Event (First frame. TS=%lu)",
               static_cast<unsigned long>(header.timestamp));
    timing_->ResetDecodeTime();
    timing_->ResetExtrapolator();
    Trace::Add(kTraceStateInfo, kTraceVideo, TraceId(), "JB timing: Reset");
  }
  // A completed frame gives the timing object one pair of RTP timestamp and arrival time. When
  // retransmissions took part, the buffer's own time is used, since a late resend would look like
  // network jitter: with last_time 1000 and completion at 1080, the sample is 1000. A value of -1
  // means no usable time, and no sample is taken.
  if (ret == mnet_vie::kJbCompleteSession) {
    const int64_t t = retransmitted ? last_time : now;
    if (t >= 0) timing_->AddFrameTimestamp(header.timestamp, t);
  }
  // The probe learns only sequence numbers that arrived as new packets; rejected, duplicate and
  // retransmitted ones are kept from it.
  if (ret >= 0 && ret != mnet_vie::kJbDuplicatePacket && !rtx_tag) rtt_probe_->OnReceivedSequence(packet.sn);
  // The packet was delivered whatever the buffer made of it: the RTP
  // receiver counts it (the insert result shows in the line above).
  return 0;
}

// This callback and the empty ones below are there because the module's callback interface asks
// for them. Returning 0 lets the module go on; no decoder is made here.
int32_t MnetVic::CreateDecoder(int32_t, int8_t, const char*, uint32_t, uint8_t, uint32_t) { return 0; }
void MnetVic::PacketTimedOut(int32_t) {}
void MnetVic::FirstPacketReceived(int32_t, int32_t) {}
void MnetVic::AliveStateReport(int32_t, RtpAliveState) {}
void MnetVic::RemoteCsrcChanged(int32_t, uint32_t, bool) {}

// Called when the remote stream is replaced by one with another SSRC. Receive counters, statistics
// and buffered packets belong to the old stream and are dropped.
void MnetVic::RemoteSsrcChanged(int32_t, uint32_t ssrc) {
  Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "Remote SSRC changed to %d. Reset channel state",
             static_cast<int>(ssrc));
  CriticalSectionScoped cs(channel_cs_.get());
  rtp_rtcp_->ResetReceiveDataCountersRTP();
  rtp_rtcp_->ResetStatisticsRTP();
  if (jitter_buffer_.IsStarted()) {
    // Flushed before the new SSRC is set, so no packets of the old stream remain beside those of
    // the new one.
    jitter_buffer_.Flush();
    jitter_buffer_.SetRemoteSsrc(ssrc);
    // The peer has to show again that it tags its retransmissions.
    jitter_buffer_.SetPeerTagsRtx(false);
  }
}

void MnetVic::OnReceivedApp(int32_t, uint8_t, uint32_t, uint16_t, const uint8_t*) {}
void MnetVic::OnReceivedVoipMetric(int32_t, const VoipMetricRecord*) {}
void MnetVic::OnRtcpTimeout(int32_t) {}
void MnetVic::OnReceivedReceiverReport(int32_t, uint32_t) {}

void MnetVic::OnReceivedSenderReport(int32_t, uint32_t remote_ssrc, uint32_t ntp_secs, uint32_t ntp_frac,
                                     uint32_t rtp_timestamp) {
  CriticalSectionScoped cs(channel_cs_.get());
  if (remote_bitrate_estimator_ != nullptr) {
    // The casts only change the type, and all 32 bits are kept: an SSRC of 0xFFFFFFFF is passed as
    // -1.
    remote_bitrate_estimator_->IncomingPacketInfo(static_cast<int32_t>(remote_ssrc), static_cast<int32_t>(ntp_secs),
                                                  static_cast<int32_t>(ntp_frac), static_cast<int32_t>(rtp_timestamp));
  }
}

// ---------------------------------------------------------------------------
// Key-frame wait and frame extraction

bool MnetVic::KeyFrameWaitActive() {
  CriticalSectionScoped cs(channel_cs_.get());
  return keyframe_wait_active_;
}

// Undoes what the start of the wait set: the retry count goes from 4 to 2, the lower delay bound
// is removed and the delay falls back to the jitter estimate. The caller clears
// keyframe_wait_active_ itself.
void MnetVic::EndKeyFrameWait() {
  jitter_buffer_.SetRtxRetryCount(mnet_vie::kAfterWaitRtxCount);
  timing_->SetMinDelayBound(0);
  timing_->ResetDelay(jitter_buffer_.JitterEstimateMs(kTraceDebug, true));
}

// One step of the start-up wait, run by ExtractFrame under the channel lock while the wait is
// active. Without a key frame the first call only sets the trigger flag and the next one starts
// the wait; if a key frame is already there, a single call does both. Later calls check whether
// the wait may end.
void MnetVic::KeyFrameWaitStep() {
  if (jitter_buffer_.HasKeyFrameWithSuccessor()) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Keyframe: Completed");
    keyframe_wait_active_ = false;
    // The raised delay and retry count exist only once the wait has started, so there is nothing
    // to undo before that.
    if (keyframe_wait_start_ms_ != 0) EndKeyFrameWait();
    return;
  }
  if (!keyframe_triggered_ && jitter_buffer_.HasKeyFrame()) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Keyframe: Arrived");
    keyframe_triggered_ = true;
  }
  if (!keyframe_triggered_) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Keyframe: Trigger");
    keyframe_triggered_ = true;
    return;
  }
  const int64_t now = clock_->TimeInMilliseconds();
  // A start time of 0 means the wait hasn't begun.
  if (keyframe_wait_start_ms_ == 0) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Keyframe: Start wait");
    keyframe_wait_start_ms_ = now;
    // The bound and the delay itself are both raised to the maximum, so frames are held back while
    // missing packets of the key frame are sent again.
    timing_->SetMinDelayBound(kMaxVideoDelayMs);
    timing_->ResetDelay(kMaxVideoDelayMs);
    jitter_buffer_.SetRtxRetryCount(mnet_vie::kKeyFrameWaitRtxCount);
    return;
  }
  const int32_t elapsed = static_cast<int32_t>(now - keyframe_wait_start_ms_);
  // Before the minimum time only a key frame with a successor, tested at the top, can end the
  // wait.
  if (elapsed < kKeyFrameWaitMinMs) return;
  std::vector<uint16_t> list;
  // This call can also send a key-frame request, so it does more than read the list.
  FetchNackList(&list);
  // After the maximum time the wait ends in any case. Before that, two things are needed: nothing
  // left to request, and no incomplete key frame at the head of the buffer.
  if (elapsed >= kKeyFrameWaitMaxMs || (list.empty() && !jitter_buffer_.IncompleteKeyFrameAtHead())) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Keyframe: Stop wait (elapse=%d)", elapsed);
    keyframe_wait_active_ = false;
    EndKeyFrameWait();
  }
}


// Buffer and timing are reset together, because delays learned from the discarded frames would
// otherwise shift the render times of the next ones.
void MnetVic::Flush() {
  jitter_buffer_.Flush();
  timing_->Reset(false);
}

// The loss is on RTCP's scale of 0 to 255, so 51 is 20 percent. A failed query also gives 0, and
// callers treat it as no loss.
uint8_t MnetVic::FractionLost() {
  uint8_t fraction = 0;
  if (rtp_rtcp_->StatisticsRTP(&fraction, nullptr, nullptr, nullptr, nullptr) != 0) return 0;
  return fraction;
}

bool MnetVic::FrameNtpTimeMs(uint32_t rtp_timestamp, int64_t* ntp_ms) {
  // Two sender reports are the least from which the relation between RTP timestamps and NTP time
  // can be worked out. StatusPass collects them on a receiving channel, so there is no NTP time
  // until it has gathered two.
  if (sync_measurements_.rtcp.size() < 2) return false;
  int64_t ntp = -1;
  if (!RtpToNtpMs(rtp_timestamp, sync_measurements_.rtcp, &ntp, TraceId())) return false;
  if (ntp < 0) return false;
  *ntp_ms = ntp;
  return true;
}

// Gives the caller the next frame to decode, or null when it should try again later. The channel
// lock is entered and left by hand because it must be free during waits, so each return path after
// Enter needs its own Leave, and other threads may change the channel while a wait lasts. A
// returned frame has to go back through ReleaseFrame.
VCMEncodedFrame* MnetVic::ExtractFrame(uint16_t max_wait_ms, int64_t& render_time_ms, bool render_timing) {
  int64_t start;
  {
    CriticalSectionScoped cs(channel_cs_.get());
    start = clock_->TimeInMilliseconds();
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB extract: Check (now=%lld)",
               static_cast<long long>(start));
  }
  bool complete = true;
  uint32_t timestamp = 0;
  // Waits without the channel lock; InsertRTPPacket needs that lock to bring in the very packets
  // this call waits for.
  const bool found = jitter_buffer_.NextCompleteTimestamp(max_wait_ms, &timestamp);
  channel_cs_->Enter();
  if (!found) {
    complete = false;
    // No complete frame came in time, so an incomplete one is considered; whether it is really
    // taken is decided by the loss check further down.
    if (!jitter_buffer_.NextMaybeIncompleteTimestamp(&timestamp)) {
      channel_cs_->Leave();
      return nullptr;
    }
  }
  // Comes before the delay calculation because it may change the delay and the bound that the
  // render time is based on.
  if (keyframe_wait_active_) KeyFrameWaitStep();

  // The order matters: the target follows the jitter estimate, the current delay then moves
  // towards the target, and the render time is computed from the result.
  timing_->SetTargetDelay(jitter_buffer_.JitterEstimateMs(kTraceDebug, true));
  timing_->StepCurrentDelay(timestamp);
  int64_t now = clock_->TimeInMilliseconds();
  bool over_limit = false;
  const int64_t render = timing_->FrameRenderTime(timestamp, now, complete, &over_limit);
  render_time_ms = render;

  bool flush = false;
  // A negative render time means the timing gave no usable value for this timestamp.
  if (render < 0) {
    flush = true;
  } else if (render + mnet_vie::kLateFlushSlackMs < now - static_cast<int64_t>(kMaxVideoDelayMs)) {
    // Reached when the render time lies more than kMaxVideoDelayMs plus the slack of 30 ms in the
    // past; a frame late by exactly that sum is still kept.
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "This frame should have been rendered more than %u ms ago.Flushing jitter buffer and resetting "
               "timing.",
               kMaxVideoDelayMs);
    flush = true;
  } else if (timing_->TargetDelayMs(kTraceDebug, false) > kMaxVideoDelayMs) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "More than %u ms target delay. Flushing jitter buffer andresetting timing.", kMaxVideoDelayMs);
    flush = true;
  }
  // The flush needs the channel lock, so the lock is released only after it. The caller gets null
  // and starts again with an empty buffer.
  if (flush) {
    Flush();
    channel_cs_->Leave();
    return nullptr;
  }

  // Without render_timing the wait for the right moment to decode happens here. With it, the frame
  // is returned at once and the caller goes by the render time it carries.
  if (!render_timing) {
    // What is left of the caller's limit. With max_wait_ms 100 and 30 ms used, 70 remain: a target
    // of 50 is waited out and the frame extracted, while a target of 90 means sleeping 70 and
    // returning null. An overdrawn limit counts as 0.
    const int64_t left = static_cast<int64_t>(max_wait_ms) - (now - start);
    const uint16_t current = left > 0 ? static_cast<uint16_t>(left) : 0;
    const uint32_t target = timing_->WaitBudgetMs(render, now);
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB extract: Wait (target=%lu current=%u)",
               static_cast<unsigned long>(target), current);
    if (current < target) {
      channel_cs_->Leave();
      // Uses up the remaining time so the caller doesn't spin, yet gets control back within its
      // limit.
      if (current != 0) render_event_->Wait(current);
      return nullptr;
    }
    channel_cs_->Leave();
    // A signal means Abort was called, so no frame is taken. Running into the timeout is the
    // normal way on.
    if (render_event_->Wait(target) == kEventSignaled) return nullptr;
    channel_cs_->Enter();
    // The wait has used up time, and the loss update and the extraction below need the present
    // time.
    now = clock_->TimeInMilliseconds();
  }

  // The list sizes are worked out only when this trace will really be written.
  if (Trace::ShouldAdd(kTraceDebug, kTraceVideoCoding, TraceId())) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "JB extract: Extract (decodable=%lu incomplete=%lu)",
               static_cast<unsigned long>(jitter_buffer_.FrameListSize()),
               static_cast<unsigned long>(jitter_buffer_.IncompleteListSize()));
  }

  if (!complete) {
    const uint8_t loss = FractionLost();
    // Both ends of the scale would break the formula below: with p = 0 the divisor is the
    // logarithm of 0, and with p = 1 it is the logarithm of 1, which is a division by zero.
    if (loss != 0 && loss != 255) {
      const double p = loss / 255.0;
      // One retry succeeds only if both the request and the resent packet get through, so it fails
      // with 1 - (1 - p)^2. The result is the number of retries that brings the remaining loss
      // down to the target. A loss of 51 gives p = 0.2 and a failure rate of 0.36; for a target of
      // 0.01 that is -2 / -0.444, about 4.5, rounded up to 5 below.
      const double need = std::log10(target_residual_loss_) / std::log10(1.0 - (1.0 - p) * (1.0 - p));
      const uint8_t count = jitter_buffer_.RtxRetryCount();
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "rtxcount:%d loss:%d need:%.4f\n", count, loss, need);
      // If the present count already covers the need, the frame is taken as it is, with its gaps.
      if (need > count) {
        jitter_buffer_.SetRtxRetryCount(static_cast<uint8_t>(std::min<double>(std::ceil(need), kMaxRtxWaitCount)));
        // When even the maximum count wouldn't reach the target, waiting isn't worth it and the
        // incomplete frame is taken now.
        if (need < kMaxRtxWaitCount) {
          // The incomplete frame waits for its retransmissions.
          channel_cs_->Leave();
          return nullptr;
        }
      }
    }
  }

  if (now - last_loss_update_ms_ > kLossUpdatePeriodMs) {
    // The buffer takes the loss as a share from 0 to 1, so 51 becomes 0.2.
    jitter_buffer_.UpdateLossRate(static_cast<float>(FractionLost() / 255.0));
    last_loss_update_ms_ = now;
  }

  VCMEncodedFrame* frame = jitter_buffer_.ExtractAndSetDecode(
      0, timing_->IsCurrentDelayAtTarget(), timing_->TargetDelayMs(kTraceDebug, false),
      static_cast<uint64_t>(render), static_cast<uint64_t>(now));
  // Updated even when the buffer hands out no frame, so it marks the last attempt.
  last_decode_ms_ = now;
  if (frame == nullptr) {
    channel_cs_->Leave();
    return nullptr;
  }
  int64_t ntp_ms = 0;
  // The NTP time is set only when it can be computed; without it the frame is still delivered.
  if (FrameNtpTimeMs(frame->TimeStamp(), &ntp_ms)) {
    frame->SetNtpCaptureMs(ntp_ms);
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "AVS: Extract video frame TS=%lu NTP=%llu",
               static_cast<unsigned long>(frame->TimeStamp()), static_cast<unsigned long long>(ntp_ms));
  }
  frame->SetRenderTime(render);
  frame->SetRenderOverLimit(over_limit);
  // Complete frames gave their timing sample in OnReceivedPayloadData when the last packet came
  // in. An incomplete frame never got that far, so its sample is taken here.
  if (!frame->AllPacketsReceived()) {
    // LastPacketTime gives the arrival of the last packet that was not a
    // retransmission when some were.
    bool retransmitted = false;
    const int64_t t = jitter_buffer_.LastPacketTime(frame, &retransmitted);
    if (t >= 0) timing_->AddFrameTimestamp(timestamp, t);
  }
  // These counters run from one status report to the next; StatusPass sets them back to zero.
  ++extract_all_;
  if (frame->AllPacketsReceived()) {
    ++extract_complete_;
  } else {
    ++extract_incomplete_;
  }
  // Each frame falls into exactly one kind, so the four kind counters add up to extract_all_.
  switch (frame->FrameKind()) {
    case kFrameKindEmpty:
      ++extract_empty_;
      break;
    case kFrameKindKey:
      ++extract_key_;
      break;
    case kFrameKindDelta:
      ++extract_delta_;
      break;
    default:
      ++extract_other_;
      break;
  }
  channel_cs_->Leave();
  return frame;
}

// Gives a frame from ExtractFrame back to the jitter buffer. Null is accepted, so callers needn't
// test for it.
void MnetVic::ReleaseFrame(VCMEncodedFrame* frame) {
  CriticalSectionScoped cs(channel_cs_.get());
  if (frame != nullptr) jitter_buffer_.ReturnFrame(frame);
}

bool MnetVic::HasCompleteKeyFrame() {
  CriticalSectionScoped cs(channel_cs_.get());
  return jitter_buffer_.HasCompleteKeyFrame();
}

void MnetVic::EnableFixTimestamp(bool enable) {
  CriticalSectionScoped cs(channel_cs_.get());
  jitter_buffer_.EnableFixTimestamp(enable);
}

int32_t MnetVic::EnableNack(bool enable, int32_t receive_mode) {
  CriticalSectionScoped cs(channel_cs_.get());
  // Only a change of state has an effect. To switch to another receive mode, NACK has to be
  // disabled first and then enabled with the new mode.
  if (enable == nack_enabled_) return 0;
  if (enable) {
    jitter_buffer_.SetNackMode(mnet_vie::kJbNackOn, -1, -1);
    // The direction decides the module's part: a sender keeps packets to be able to resend them, a
    // receiver chooses how it asks for missing ones.
    if (sending_) {
      rtp_rtcp_->SetStorePacketsStatus(true, mnet_vie::kStorePackets, mnet_vie::kStorePackets);
    } else if (receive_mode == mnet_vie::kNackModeResend) {
      rtp_rtcp_->SetNACKStatus(mnet_vie::kNackMethodResend, mnet_vie::kNackReorderThreshold);
    } else if (receive_mode == mnet_vie::kNackModeGeneric) {
      rtp_rtcp_->SetNACKStatus(mnet_vie::kNackMethodGeneric, mnet_vie::kNackReorderThreshold);
    }
  } else {
    jitter_buffer_.SetNackMode(mnet_vie::kJbNackOff, -1, -1);
    if (sending_) {
      rtp_rtcp_->SetStorePacketsStatus(false, 0, 0);
    } else {
      rtp_rtcp_->SetNACKStatus(mnet_vie::kNackMethodOff, mnet_vie::kNackReorderThreshold);
    }
  }
  nack_enabled_ = enable;
  return 0;
}

int32_t MnetVic::GetJitterEstimate(int32_t* jitter_ms) {
  if (jitter_ms == nullptr) return -1;
  CriticalSectionScoped cs(channel_cs_.get());
  *jitter_ms = jitter_buffer_.EstimatedJitter();
  return 0;
}

int32_t MnetVic::GetBufferStatus(int32_t* bytes, int32_t* target_delay_ms) {
  // With nothing to fill in, it returns without taking the lock. Either pointer alone may be null.
  if (bytes == nullptr && target_delay_ms == nullptr) return 0;
  CriticalSectionScoped cs(channel_cs_.get());
  if (bytes != nullptr) *bytes = jitter_buffer_.BufferedBytes();
  if (target_delay_ms != nullptr) *target_delay_ms = static_cast<int32_t>(timing_->TargetDelayMs(kTraceDebug, false));
  return 0;
}

int32_t MnetVic::GetRtt(uint32_t* rtt_ms) {
  // Reads the filtered value from the jitter buffer without taking the channel lock.
  if (rtt_ms == nullptr) return -1;
  *rtt_ms = jitter_buffer_.FilteredRoundTripMs();
  return 0;
}

int32_t MnetVic::StatisticsRTP(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                               uint32_t* max_jitter) {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_rtcp_->StatisticsRTP(fraction_lost, cum_lost, ext_max, jitter, max_jitter);
}

// ---------------------------------------------------------------------------
// Periodic work

int32_t MnetVic::FetchNackList(std::vector<uint16_t>* list) {
  // The jitter buffer can ask for a key frame along with the list. If sending that request fails,
  // the error is returned but the list stays filled, so Process still sends the NACK.
  bool request_key_frame = false;
  jitter_buffer_.GetNackList(list, &request_key_frame);
  if (request_key_frame) {
    const int32_t r = rtp_rtcp_->RequestKeyFrame();
    if (r < 0) return r;
  }
  return 0;
}

int32_t MnetVic::TimeUntilNextProcess() {
  CriticalSectionScoped cs(channel_cs_.get());
  // The nearest of the three timers decides: with 30, 400 and 900 ms left the answer is 30. The
  // limits keep the value between 0 and the largest int32_t, so the cast can't change it.
  const int64_t t = std::min({nack_timer_.TimeUntilProcess(), status_timer_.TimeUntilProcess(),
                              health_timer_.TimeUntilProcess(), static_cast<int64_t>(0x7FFFFFFF)});
  return static_cast<int32_t>(std::max<int64_t>(t, 0));
}

int32_t MnetVic::Process() {
  CriticalSectionScoped cs(channel_cs_.get());
  int32_t result = 0;
  if (nack_timer_.TimeUntilProcess() == 0) {
    // The timer restarts before the work, so a failed request isn't repeated until the next
    // interval.
    nack_timer_.Processed();
    std::vector<uint16_t> list;
    const int32_t r = FetchNackList(&list);
    if (r < 0) result = r;
    if (!list.empty()) {
      // The module takes a 16-bit count, hence the limit. An empty list sends nothing.
      rtp_rtcp_->SendNACK(list.data(), static_cast<uint16_t>(std::min<size_t>(list.size(), 0xFFFF)), 0);
    }
    // A probe goes out on each NACK tick, even with no packet missing; OnReceivedPayloadData
    // recognises the answer.
    rtt_probe_->SendProbe(0);
  }
  bool status = false;
  uint32_t level = kTraceStateInfo;
  if (status_timer_.TimeUntilProcess() == 0) {
    status_timer_.Processed();
    status = true;
  }
  if (health_timer_.TimeUntilProcess() == 0) {
    health_timer_.Processed();
    status = true;
    // If both timers are due, a single pass runs at the health level instead of two.
    level = kTraceHealthInfo;
  }
  if (status) StatusPass(level);
  return result;
}

// Writes the status traces for the channel's direction; the caller holds the channel lock. On a
// receiving channel it also clears the extraction counters and refreshes the sender reports, so it
// can't be left out as mere logging.
void MnetVic::StatusPass(uint32_t level) {
  const int32_t id = TraceId();
  if (!sending_) {
    uint32_t total = 0, rtx = 0;
    rtp_rtcp_->LastBitrateReceived(&total, &rtx);
    Trace::Add(level, kTraceVideo, id, "RTP recv status: bitrate(total=%lu rtx=%lu)", static_cast<unsigned long>(total),
               static_cast<unsigned long>(rtx));
    uint8_t fraction = 0;
    uint32_t cum = 0, ext = 0, jitter = 0, max_jitter = 0;
    rtp_rtcp_->StatisticsRTP(&fraction, &cum, &ext, &jitter, &max_jitter);
    // Turns the 0 to 255 scale into whole percent, rounded down: 51 gives 20.
    Trace::Add(level, kTraceVideo, id, "RTP recv status: lost(frac=%u raw=%u cum=%lu)", fraction,
               static_cast<unsigned>(fraction) * 100 / 255, static_cast<unsigned long>(cum));
    // The results are dropped; these calls are made for the trace level passed to them.
    jitter_buffer_.JitterEstimateMs(static_cast<int32_t>(level), true);
    timing_->TargetDelayMs(static_cast<int32_t>(level), false);
    uint32_t frame_rate = 0, bitrate = 0;
    jitter_buffer_.IncomingRateStatistics(&frame_rate, &bitrate);
    // Set only if at least one frame was extracted and none of them was incomplete.
    const unsigned all_complete = (extract_all_ != 0 && extract_all_ == extract_complete_) ? 1u : 0u;
    Trace::Add(level, kTraceVideo, id,
               "Video extract status: all=%lu complete=%lu incomplete=%lu allComplete=%u (empty=%lu key=%lu delta=%lu "
               "other=%lu) ",
               static_cast<unsigned long>(extract_all_), static_cast<unsigned long>(extract_complete_),
               static_cast<unsigned long>(extract_incomplete_), all_complete,
               static_cast<unsigned long>(extract_empty_), static_cast<unsigned long>(extract_key_),
               static_cast<unsigned long>(extract_delta_), static_cast<unsigned long>(extract_other_));
    // Cleared after the report, so the next one covers only the time since this pass, whichever
    // timer started it.
    extract_all_ = extract_complete_ = extract_incomplete_ = 0;
    extract_empty_ = extract_key_ = extract_delta_ = extract_other_ = 0;
    Trace::Add(level, kTraceVideo, id, "JB delay: Update delay(policy=%lu softlimit=%u hardlimit=%lu)",
               static_cast<unsigned long>(delay_policy_), soft_limit_ms_, static_cast<unsigned long>(hard_limit_ms_));
    const uint32_t ssrc = rtp_rtcp_->RemoteSSRC();
    // One byte longer than the longest name, so the zero written after the call ends the text even
    // if the name fills its whole space.
    char cname[RTCP_CNAME_SIZE + 1] = {};
    rtp_rtcp_->RemoteCNAME(ssrc, cname);
    cname[RTCP_CNAME_SIZE] = 0;
    Trace::Add(level, kTraceVideo, id, "AVS: Remote sender ssrc=%lu cname=%s", static_cast<unsigned long>(ssrc), cname);
    // FrameNtpTimeMs works from these reports, so ExtractFrame can stamp frames with NTP time only
    // after passes like this one.
    SyncReadSenderReport(&sync_measurements_, rtp_rtcp_.get(), id);
    jitter_buffer_.LogPoolStatus();
    bool rtx_enable = false;
    uint32_t rtx_ssrc = 0;
    int32_t rtx_pt = 0;
    rtp_rtcp_->RtxReceiveStatus(&rtx_enable, &rtx_ssrc, &rtx_pt);
    Trace::Add(level, kTraceVideo, id, "RTP RTX Receive status: enable=%u ssrc=%lu payloadType=%d",
               rtx_enable ? 1u : 0u, static_cast<unsigned long>(rtx_ssrc), rtx_pt);
    return;
  }
  uint32_t total = 0, video = 0, fec = 0, nack = 0;
  rtp_rtcp_->LastBitrateSent(&total, &video, &fec, &nack);
  Trace::Add(level, kTraceVideo, id, "RTP send status: bitrate(total=%lu rtx=%lu video=%lu fec=%lu)",
             static_cast<unsigned long>(total), static_cast<unsigned long>(nack), static_cast<unsigned long>(video),
             static_cast<unsigned long>(fec));
  std::list<RTCPReportBlock> blocks;
  // This overload lists the loss reports by block; the one below gives one record for each remote
  // SSRC.
  rtp_rtcp_->RemoteRTCPStat(&blocks);
  for (const RTCPReportBlock& b : blocks) {
    Trace::Add(level, kTraceVideo, id, "RTP send status: remote lost(ssrc=%lu lostFrac=%u lostFracRaw=%u lostCum=%lu)",
               static_cast<unsigned long>(b.remoteSSRC), b.fractionLost, static_cast<unsigned>(b.fractionLost) * 100 / 255,
               static_cast<unsigned long>(b.cumulativeLost));
  }
  std::map<uint32_t, RemoteRtcpStat> remotes;
  rtp_rtcp_->RemoteRTCPStat(&remotes);
  for (const auto& [ssrc, r] : remotes) {
    Trace::Add(level, kTraceVideo, id, "RTP send status: remote remb(ssrc=%lu remb=%lu numSSRC=%u mediaSSRC=%lu)",
               static_cast<unsigned long>(ssrc), static_cast<unsigned long>(r.rembBitrate), r.rembSsrcCount,
               static_cast<unsigned long>(r.rembSsrcs[0]));
  }
  std::list<ReceiverBweStatus> statuses;
  // This takes the channel lock again on the same thread, so that lock has to be re-entrant. With
  // bandwidth estimation off the call fails, the list stays empty and the loop prints nothing.
  GetBweSendStatus(&statuses);
  for (const ReceiverBweStatus& s : statuses) {
    Trace::Add(level, kTraceVideo, id, "RTP send status: remote rate(ssrc=%lu enabled=%d id=%llu bitrate=%lu)",
               static_cast<unsigned long>(s.ssrc), s.enabled ? 1 : 0, static_cast<unsigned long long>(s.id),
               static_cast<unsigned long>(s.bitrate));
  }
  int32_t mode = 0, rtx_pt = 0;
  uint32_t rtx_ssrc = 0;
  rtp_rtcp_->RtxSendStatus(&mode, &rtx_ssrc, &rtx_pt);
  Trace::Add(level, kTraceVideo, id, "RTP RTX send status: mode=%lu ssrc=%lu payloadType=%d",
             static_cast<unsigned long>(mode), static_cast<unsigned long>(rtx_ssrc), rtx_pt);
}

// ---------------------------------------------------------------------------
// Transport

int MnetVic::SendPacket(int channel, const void* data, int len) {
  // Takes finished RTP packets from the module, encrypts them if that is on and hands them to the
  // transport. It returns 0 without a transport and -1 when encryption refuses the packet.
  CriticalSectionScoped cs(channel_cs_.get());
  if (transport_ == nullptr) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int32_t length = len;
  // Declared outside the locked block because bytes may point into it until SendRtp has returned.
  uint8_t out[kCryptBufferSize];
  {
    // Covers the switch and the hook call, and is released before the transport is called.
    CriticalSectionScoped enc(encrypt_cs_.get());
    if (encrypt_enabled_) {
      int32_t used = 0;
      const int32_t r = RunHook(false, true, channel, bytes, len, out, &used);
      if (r < 0) {
        // Only what the hook wrote goes out; a refusal drops the packet.
        ++dropped_encrypt_;
        Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "RTP encryption failed");
        return -1;
      }
      bytes = out;
      length = r;
    }
  }
  const int32_t result = transport_->SendRtp(channel, bytes, length);
  // The comparison is with the length really handed over: 100 bytes through the default cipher go
  // out as 102, and 102 is then the expected result.
  if (result != length) Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "Transport failed to send RTP packet");
  return result;
}

int MnetVic::SendRTCPPacket(int channel, const void* data, int len) {
  CriticalSectionScoped cs(channel_cs_.get());
  if (transport_ == nullptr) return 0;
  // The plain RTCP callback has no flag of its own and uses 1.
  return SendRtcp(channel, static_cast<const uint8_t*>(data), len, 1);
}

int MnetVic::SendRTCPPacketEx(int channel, const void* data, int len, int flag) {
  CriticalSectionScoped cs(channel_cs_.get());
  if (transport_ == nullptr) return 0;
  return SendRtcp(channel, static_cast<const uint8_t*>(data), len, flag);
}

// Common path of both RTCP callbacks, which take the channel lock and check the transport before
// calling it. It encrypts like SendPacket but with the hook's RTCP operation.
int32_t MnetVic::SendRtcp(int32_t channel, const uint8_t* data, int32_t length, int32_t flag) {
  const uint8_t* bytes = data;
  int32_t out_length = length;
  uint8_t out[kCryptBufferSize];
  {
    CriticalSectionScoped enc(encrypt_cs_.get());
    if (encrypt_enabled_) {
      int32_t used = 0;
      const int32_t r = RunHook(true, true, channel, data, length, out, &used);
      if (r < 0) {
        ++dropped_encrypt_;
        Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "RTCP encryption failed");
        return -1;
      }
      bytes = out;
      out_length = r;
    }
  }
  int32_t result;
  // The flag matters only on a receiving channel, which sends its RTCP directly through the
  // transport.
  if (sending_) {
    // RTCP of a sending channel rides in the header extension of the next
    // RTP packets.
    result = rtp_rtcp_->SendRTCPByRtpQuor(bytes, out_length);
  } else {
    result = transport_ != nullptr ? transport_->SendRtcpEx(channel, bytes, out_length, flag) : 0;
  }
  if (result != out_length) Trace::Add(kTraceWarning, kTraceVideo, TraceId(), "Transport failed to send RTCP packet");
  return result;
}

// The channel doesn't own the transport and never deletes it, so the caller keeps it alive while
// it is set. Null detaches it, and sends then return 0.
void MnetVic::SetRtpIns(MnetRtpIns* transport) {
  CriticalSectionScoped cs(channel_cs_.get());
  transport_bound_ = true;
  transport_ = transport;
}

int32_t MnetVic::SetExternalEncryption(MnetCryptHook* hook) {
  // Both directions share the hook, so both locks are needed to change it. They are taken in the
  // same order as in the destructor; another order could block two threads against each other.
  CriticalSectionScoped enc(encrypt_cs_.get());
  CriticalSectionScoped dec(decrypt_cs_.get());
  // The first call releases the default cipher for good, even when hook is null, and nothing
  // brings it back. Holding both locks means no packet is inside the cipher at that moment.
  if (!crypt_hook_external_) {
    default_cipher_.reset();
    crypt_hook_external_ = true;
  }
  crypt_hook_ = hook;
  // Without a hook both switches go off, so packets pass unchanged in either direction. With a new
  // hook the switches keep their state, and it is used from the next packet on.
  if (hook == nullptr) {
    encrypt_enabled_ = false;
    decrypt_enabled_ = false;
  }
  return 0;
}

// Turning encryption on needs a hook; without one the switch stays off and -1 is returned. This
// lock alone is enough to read the pointer, because whoever changes it holds both cipher locks.
int32_t MnetVic::EnableEncryption(bool enable) {
  CriticalSectionScoped enc(encrypt_cs_.get());
  if (enable && crypt_hook_ == nullptr) {
    encrypt_enabled_ = false;
    return -1;
  }
  encrypt_enabled_ = enable;
  return 0;
}

// Works like EnableEncryption, but under the decrypt lock, so switching one direction doesn't wait
// for a packet of the other.
int32_t MnetVic::EnableDecryption(bool enable) {
  CriticalSectionScoped dec(decrypt_cs_.get());
  if (enable && crypt_hook_ == nullptr) {
    decrypt_enabled_ = false;
    return -1;
  }
  decrypt_enabled_ = enable;
  return 0;
}

// Counts refused RTP and RTCP packets together. Both send paths raise the counter while holding
// these two locks.
uint32_t MnetVic::DroppedEncryptCount() {
  CriticalSectionScoped cs(channel_cs_.get());
  CriticalSectionScoped enc(encrypt_cs_.get());
  return dropped_encrypt_;
}

// ---------------------------------------------------------------------------
// Send side

int32_t MnetVic::SendFrame(uint32_t timestamp, int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                           const uint16_t* packetizing_values, int32_t frame_type) {
  CriticalSectionScoped cs(channel_cs_.get());
  // The frame's size is counted before sending, so a frame that the module then refuses is
  // included in the measured rate.
  send_bitrate_calc_->UpdateBitrate(size, static_cast<uint64_t>(capture_time_ms));
  return rtp_rtcp_->SendOutgoingData(static_cast<FrameType>(frame_type), static_cast<int8_t>(send_payload_type_),
                                     timestamp, capture_time_ms, payload, size, packetizing_values, nullptr, nullptr);
}

int32_t MnetVic::SetSendCodec(const VideoCodec& codec) {
  CriticalSectionScoped cs(channel_cs_.get());
  // The old payload type is removed before the new one is registered. A payload type of 0 stands
  // for none registered yet.
  if (send_payload_type_ != 0) rtp_rtcp_->DeRegisterSendPayload(static_cast<int8_t>(send_payload_type_));
  if (rtp_rtcp_->RegisterSendPayload(codec) != 0) {
    Trace::Add(kTraceError, kTraceVideo, TraceId(), "Register send payload type %d failed\n", codec.plType);
    // The previous registration comes back, so the channel keeps sending.
    if (send_payload_type_ != 0) rtp_rtcp_->RegisterSendPayload(send_codec_);
    return -1;
  }
  // Both are stored only after success and must change together: the type tells what to remove
  // next time, and the codec is what gets registered again if that change fails.
  send_payload_type_ = codec.plType;
  send_codec_ = codec;
  return 0;
}

int32_t MnetVic::SetReceiveCodec(const VideoCodec& codec) {
  CriticalSectionScoped cs(channel_cs_.get());
  if (rtp_rtcp_->RegisterReceivePayload(codec) != 0) {
    Trace::Add(kTraceError, kTraceVideo, TraceId(), "Register receive payload type %d failed", codec.plType);
    return -1;
  }
  return 0;
}

uint8_t MnetVic::SendPayloadType() {
  CriticalSectionScoped cs(channel_cs_.get());
  return send_payload_type_;
}

void MnetVic::ClearHeaderExtensions() {
  CriticalSectionScoped cs(channel_cs_.get());
  // The two directions keep their extensions in different places: the parser has those for
  // receiving, the module those for sending.
  rtp_header_parser_->DeregisterAllRtpHeaderExtensions();
  rtp_rtcp_->ClearSendRtpHeaderExtensions();
}

bool MnetVic::RegisterReceiveHeaderExtension(int32_t kind, uint8_t id) {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_header_parser_->RegisterRtpHeaderExtension(static_cast<RtpExtensionType>(kind), id);
}

bool MnetVic::RegisterSendHeaderExtension(int32_t kind, uint8_t id) {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_rtcp_->RegisterSendRtpHeaderExtension(static_cast<RtpExtensionType>(kind), id) != 0;
}

int32_t MnetVic::SetTransportOverhead(bool tcp, bool ipv6, uint8_t authentication_overhead, uint8_t extra_overhead) {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_rtcp_->SetTransportOverhead(tcp, ipv6, authentication_overhead, extra_overhead);
}

int32_t MnetVic::SetMaxTransferUnit(uint16_t mtu) {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_rtcp_->SetMaxTransferUnit(mtu);
}

bool MnetVic::StandardRtpMode() {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_rtcp_->StandardRtpMode();
}

int32_t MnetVic::StorePacketsCount(int32_t* count) {
  CriticalSectionScoped cs(channel_cs_.get());
  return rtp_rtcp_->StorePacketsCount(count);
}

// The module is made by the constructor and lives until the destructor, so
// the pointer is read without the channel lock (the sync module asks for it
// while it holds its own lock, which comes before the channel's).
ModuleRtpRtcpImpl* MnetVic::GetVideoRtpRtcp() { return rtp_rtcp_.get(); }

int32_t MnetVic::GetRemoteSsrc(uint32_t* ssrc) {
  CriticalSectionScoped cs(channel_cs_.get());
  // With a null pointer nothing is written, and the call still returns 0.
  if (ssrc != nullptr && rtp_rtcp_) *ssrc = rtp_rtcp_->RemoteSSRC();
  return 0;
}

// ---------------------------------------------------------------------------
// Bandwidth estimation

bool MnetVic::BweEnabled() {
  CriticalSectionScoped cs(channel_cs_.get());
  return bwe_enabled_;
}

// Switches bandwidth estimation for the channel's direction. A sender joins the bitrate controller
// with its stored limits; a receiver turns on REMB in the module and joins remb_. A refused call
// leaves bwe_enabled_ as it was.
int32_t MnetVic::SetBweStatus(bool enable) {
  CriticalSectionScoped cs(channel_cs_.get());
  const int32_t id = TraceId();
  // Unlike EnableNack, asking for the present state is an error here.
  if (enable == bwe_enabled_) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweStatus failed. Already %s", enable ? "enabled" : "disabled");
    return -1;
  }
  if (sending_) {
    if (enable) {
      // The limits must have been set with the three-value SetBweSendBitrate beforehand; a maximum
      // of 0 means they were not.
      if (bwe_max_bitrate_ == 0) {
        Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweStatus failed. Send bitrate not set yet");
        return -1;
      }
      if (bitrate_controller_ != nullptr) {
        // Observers and calculator are in place before the sender is added, so they are there when
        // the controller begins to work with its bitrates.
        bitrate_controller_->SetBweObservers(this, this);
        bitrate_controller_->SetBitrateCalculator(send_bitrate_calc_.get());
        bitrate_controller_->SetSenderBitrates(this, bwe_start_bitrate_, bwe_min_bitrate_, bwe_max_bitrate_);
      }
    } else {
      if (bitrate_controller_ != nullptr) {
        // Leaves the controller in reverse order: the sender goes first, then the observers and
        // the calculator it worked with.
        bitrate_controller_->RemoveSender(this);
        bitrate_controller_->ClearBweObservers();
        bitrate_controller_->ClearBitrateCalculator();
      }
      rtp_rtcp_->SetTargetSendBitrate(0);
    }
  } else {
    if (enable) {
      if (!rtp_rtcp_) {
        Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweStatus failed. RTP not created yet");
        return -1;
      }
      if (remb_ == nullptr) {
        Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweStatus failed. REMB not created yet");
        return -1;
      }
      // The module's REMB is on before the channel joins remb_, and on the way out the channel
      // leaves before REMB is turned off, so remb_ doesn't hold a module with REMB off.
      if (rtp_rtcp_->SetREMBStatus(true) != 0) {
        Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweStatus failed. SetREMBStatus failed");
        return -1;
      }
      remb_->AddReceiveChannel(rtp_rtcp_.get());
    } else {
      if (remb_ != nullptr) remb_->RemoveReceiveChannel(rtp_rtcp_.get());
      rtp_rtcp_->SetREMBStatus(false);
    }
  }
  // Reached only when all steps went through, so the flag matches what is really registered.
  bwe_enabled_ = enable;
  return 0;
}

int32_t MnetVic::SetBweSendBitrate(uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate) {
  CriticalSectionScoped cs(channel_cs_.get());
  const int32_t id = TraceId();
  // Note the argument order: maximum, minimum, start. 1000000, 100000 and 300000 pass, since
  // 100000 <= 300000 <= 1000000. Three zeros pass too, but SetBweStatus then refuses to enable.
  if (!(min_bitrate <= start_bitrate && start_bitrate <= max_bitrate)) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweSendBitrate failed. Invalid argument");
    return -1;
  }
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweSendBitrate failed. Channel type is receive");
    return -1;
  }
  // The stored values are read only when estimation is enabled, so a change during operation
  // wouldn't reach the controller and is refused.
  if (bwe_enabled_) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweSendBitrate failed. BWE already enabled");
    return -1;
  }
  bwe_max_bitrate_ = max_bitrate;
  bwe_min_bitrate_ = min_bitrate;
  bwe_start_bitrate_ = start_bitrate;
  return 0;
}

// Reports the codec's present bitrate while estimation runs; the other overload sets the limits
// before it is enabled, so the two are never accepted in the same state.
int32_t MnetVic::SetBweSendBitrate(uint32_t bitrate) {
  CriticalSectionScoped cs(channel_cs_.get());
  const int32_t id = TraceId();
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweSendBitrate failed. Channel type is receive");
    return -1;
  }
  if (!bwe_enabled_) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: SetBweSendBitrate failed. BWE not enabled");
    return -1;
  }
  if (bitrate_controller_ != nullptr) bitrate_controller_->SetSenderCodecBitrate(this, bitrate);
  // The module's target is 5 percent above the codec's rate, 1050000 for 1000000, while the
  // controller and the calculator get the plain value.
  rtp_rtcp_->SetTargetSendBitrate(static_cast<uint32_t>(bitrate * 1.05));
  Trace::Add(kTraceStateInfo, kTraceVideo, id, "BWE: reset bwe bitrate");
  // The calculator is reset first and then given the new codec rate.
  send_bitrate_calc_->ResetBitrate(2);
  send_bitrate_calc_->SetCodecBitrate(bitrate);
  return 0;
}

// Adds one entry for each remote SSRC known from RTCP. The list isn't cleared first, so a caller
// that reuses it must do that. When the call fails, nothing has been added.
int32_t MnetVic::GetBweSendStatus(std::list<ReceiverBweStatus>* list) {
  CriticalSectionScoped cs(channel_cs_.get());
  const int32_t id = TraceId();
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: GetBweSendStatus failed. Channel type is receive");
    return -1;
  }
  if (!bwe_enabled_ || list == nullptr) return -1;
  std::map<uint32_t, RemoteRtcpStat> remotes;
  if (rtp_rtcp_->RemoteRTCPStat(&remotes) != 0) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: GetBweSendStatus failed. RemoteRTCPStat failed");
    return -1;
  }
  std::map<uint32_t, uint32_t> bitrates;
  if (bitrate_controller_ == nullptr || !bitrate_controller_->AvailableBandwidth(&bitrates)) {
    Trace::Add(kTraceError, kTraceVideo, id, "BWE: GetBweSendStatus failed. AvailableBandwidth failed");
    return -1;
  }
  // The RTCP records decide which entries appear. A remote without an estimate keeps bitrate 0,
  // and an estimate without an RTCP record is left out.
  for (const auto& [ssrc, r] : remotes) {
    ReceiverBweStatus s;
    s.ssrc = ssrc;
    s.enabled = true;
    if (r.endpointIdValid) s.id = r.endpointId;
    const auto it = bitrates.find(ssrc);
    if (it != bitrates.end()) s.bitrate = it->second;
    s.group = 0;
    if (r.cnameValid) {
      // strncpy writes no terminator when the source fills the space, so at most 255 characters
      // are copied and the last byte is set to zero explicitly.
      std::strncpy(s.cname, r.cname, sizeof(s.cname) - 1);
      s.cname[sizeof(s.cname) - 1] = 0;
    }
    list->push_back(s);
  }
  return 0;
}

// Similar to GetBweSendStatus, but it works without bandwidth estimation, since it reads only the
// RTCP records. It also appends to the list.
int32_t MnetVic::GetSendRcvInfo(std::list<SendReceiverInfo>* list) {
  CriticalSectionScoped cs(channel_cs_.get());
  const int32_t id = TraceId();
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVideo, id, "GetSendRcvInfo failed. Channel type is receive");
    return -1;
  }
  std::map<uint32_t, RemoteRtcpStat> remotes;
  if (list == nullptr || rtp_rtcp_->RemoteRTCPStat(&remotes) != 0) {
    Trace::Add(kTraceError, kTraceVideo, id, "GetSendRcvInfo failed. RemoteRTCPStat failed");
    return -1;
  }
  for (const auto& [ssrc, r] : remotes) {
    SendReceiverInfo info;
    info.ssrc = ssrc;
    // Each value is copied only if its own valid flag is set; otherwise the field keeps its zero.
    // A fraction_lost of 0 can therefore mean no loss or no report.
    if (r.quorValid) info.quor = r.quorValue;
    if (r.lossValid) info.fraction_lost = r.fractionLost;
    info.rtt_valid = r.rttValid;
    if (r.rttValid) info.avg_rtt_ms = r.avgRtt;
    list->push_back(info);
  }
  return 0;
}

void MnetVic::SetKeyFrameRequestCB(MnetKeyFrameRequestCb cb, void* ctx) {
  CriticalSectionScoped cs(channel_cs_.get());
  Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "SetKeyFrameRequestCB");
  // Function and context are changed as a pair under this lock, so no caller can combine a new
  // function with an old context. The same holds for the two setters below.
  CriticalSectionScoped cb_cs(callback_cs_.get());
  keyframe_request_cb_ = cb;
  keyframe_request_ctx_ = ctx;
}

void MnetVic::SetBitrateChangedCB(MnetBitrateChangedCb cb, void* ctx) {
  CriticalSectionScoped cs(channel_cs_.get());
  Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "SetBitrateChangedCB");
  CriticalSectionScoped cb_cs(callback_cs_.get());
  bitrate_changed_cb_ = cb;
  bitrate_changed_ctx_ = ctx;
}

void MnetVic::SetBwTryCB(MnetBwTryCb cb, void* ctx) {
  CriticalSectionScoped cs(channel_cs_.get());
  Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "SetBwTryCB");
  CriticalSectionScoped cb_cs(callback_cs_.get());
  bw_try_cb_ = cb;
  bw_try_ctx_ = ctx;
}

void MnetVic::OnReceivedIntraFrameRequest(uint32_t) {
  CriticalSectionScoped cs(channel_cs_.get());
  Trace::Add(kTraceDebug, kTraceVideo, TraceId(), "OnReceivedIntraFrameRequest");
  MnetKeyFrameRequestCb cb;
  void* ctx;
  {
    // The pair is copied under the callback lock and called after its release, so the callback
    // itself may set a new one. The channel lock, however, is still held during the call, unlike
    // in the bandwidth callbacks below.
    CriticalSectionScoped cb_cs(callback_cs_.get());
    cb = keyframe_request_cb_;
    ctx = keyframe_request_ctx_;
  }
  if (cb != nullptr) cb(ctx);
}

void MnetVic::OnReceivedSLI(uint32_t, uint8_t) {}
void MnetVic::OnReceivedRPSI(uint32_t, uint64_t) {}
void MnetVic::OnLocalSsrcChanged(uint32_t, uint32_t) {}

void MnetVic::OnBitrateUpdate(uint32_t remote_ssrc, uint32_t bitrate, uint8_t fraction_lost, uint32_t rtt_ms) {
  CriticalSectionScoped cs(channel_cs_.get());
  // The figures are only traced; the channel's state doesn't change.
  Trace::Add(kTraceStream, kTraceVideo, TraceId(), "BWE: send vic(remote=%lu bitrate=%lu loss=%u rtt=%lu)",
             static_cast<unsigned long>(remote_ssrc), static_cast<unsigned long>(bitrate), fraction_lost,
             static_cast<unsigned long>(rtt_ms));
}

void MnetVic::OnRoundTripTime(uint32_t rtt_ms) { UpdateRtt(rtt_ms); }

// Passes a round-trip time to the module. The jitter buffer isn't told here; it gets its own
// samples from the probe answers.
void MnetVic::UpdateRtt(uint32_t rtt_ms) {
  CriticalSectionScoped cs(channel_cs_.get());
  rtp_rtcp_->SetRtt(rtt_ms);
}

// Tells the registered callback that a trial increase begins. The channel lock isn't taken, so the
// callback may run while another thread works on the channel.
void MnetVic::OnTryIncrease(uint32_t delta, uint32_t current, uint32_t codec, uint32_t min_bitrate,
                            uint32_t max_bitrate, uint32_t start_bitrate) {
  Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(),
             "MnetVic::OnTryIncrease(delta:%u, cur:%u, codec:%u, min:%u, max:%u, start:%u)", delta, current, codec,
             min_bitrate, max_bitrate, start_bitrate);
  MnetBwTryCb cb;
  void* ctx;
  {
    CriticalSectionScoped cb_cs(callback_cs_.get());
    cb = bw_try_cb_;
    ctx = bw_try_ctx_;
  }
  if (cb == nullptr) return;
  mnet_pkt_bwe_try_info_t info;
  info.trying = 1;
  info.delta = delta;
  info.current = current;
  info.codec = codec;
  info.minimum = min_bitrate;
  info.maximum = max_bitrate;
  info.start = start_bitrate;
  // The record lives on the stack, so the callback must copy what it wants to keep.
  cb(ctx, &info);
}

void MnetVic::OnStopTryIncrease() {
  Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(), "MnetVic::OnStopTryIncrease");
  MnetBwTryCb cb;
  void* ctx;
  {
    CriticalSectionScoped cb_cs(callback_cs_.get());
    cb = bw_try_cb_;
    ctx = bw_try_ctx_;
  }
  if (cb == nullptr) return;
  // The default values already say what is needed: trying 0 and all bitrates 0.
  const mnet_pkt_bwe_try_info_t info;
  cb(ctx, &info);
}

void MnetVic::OnIncreaseBitrate(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) {
  Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(), "MnetVic::OnIncreaseBitrate(ssrc:%u, bitrate:%u)", ssrc,
             bitrate);
  // Increases and decreases reach the same callback, and the record has no field for the
  // direction. A receiver has to compare the bitrate with the previous one.
  NotifyBitrateChanged(time_ms, ssrc, bitrate);
}

void MnetVic::OnDecreaseBitrate(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) {
  Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(), "MnetVic::OnDecreaseBitrate(ssrc:%u, bitrate:%u)", ssrc,
             bitrate);
  NotifyBitrateChanged(time_ms, ssrc, bitrate);
}

// Copies the callback pair under the callback lock and calls it with no lock of this channel held
// by this method. With no callback set, the change is dropped.
void MnetVic::NotifyBitrateChanged(uint64_t time_ms, uint32_t ssrc, uint32_t bitrate) {
  MnetBitrateChangedCb cb;
  void* ctx;
  {
    CriticalSectionScoped cb_cs(callback_cs_.get());
    cb = bitrate_changed_cb_;
    ctx = bitrate_changed_ctx_;
  }
  if (cb == nullptr) return;
  BitrateChangeInfo info;
  info.ssrc = ssrc;
  info.bitrate = bitrate;
  info.time_ms = time_ms;
  cb(ctx, &info);
}

// ---------------------------------------------------------------------------
// End-to-end delay and lip sync

int32_t MnetVic::SetMaxE2EDelay(uint32_t policy, uint32_t soft_limit_ms, uint32_t hard_limit_ms) {
  {
    // The lock is confined to this block, because the call into the sync module below must be made
    // without it.
    CriticalSectionScoped cs(channel_cs_.get());
    // Policy 1 puts both limits at the maximum, 3 uses the given hard limit for both, and 4 sets a
    // separate soft limit below the fixed maximum. Other values are refused before anything is
    // changed.
    switch (policy) {
      case 1:
        if (delay_policy_ == 1) return 0;
        soft_limit_ms_ = kMaxVideoDelayMs;
        hard_limit_ms_ = kMaxVideoDelayMs;
        break;
      case 3:
        if (delay_policy_ == 3 && hard_limit_ms == hard_limit_ms_) return 0;
        // Requests above kMaxVideoDelayMs are cut to it, and the soft limit then takes the same
        // value, so under this policy the two are equal.
        hard_limit_ms = std::min(hard_limit_ms, kMaxVideoDelayMs);
        soft_limit_ms_ = hard_limit_ms;
        hard_limit_ms_ = hard_limit_ms;
        break;
      case 4:
        // 0 selects the default soft limit. The default and the cap are applied before the
        // comparison, so repeating a request with 0 is recognised as no change.
        if (soft_limit_ms == 0) soft_limit_ms = kMaxVideoDelaySoftLimitMs;
        soft_limit_ms = std::min(soft_limit_ms, kMaxVideoDelayMs);
        if (delay_policy_ == 4 && soft_limit_ms == soft_limit_ms_) return 0;
        soft_limit_ms_ = soft_limit_ms;
        hard_limit_ms_ = kMaxVideoDelayMs;
        break;
      default:
        return -1;
    }
    delay_policy_ = policy;
    // The timing object works with its own copies, so it has to be told after the stored limits
    // change.
    timing_->SetMaxDelay(hard_limit_ms_);
    timing_->SetSoftLimit(soft_limit_ms_);
    Trace::Add(kTraceCritical, kTraceVideo, TraceId(),
               "Vic: Set max E2E delay (policy=%u softlimit=%lu hardlimit=%lu)", policy,
               static_cast<unsigned long>(soft_limit_ms), static_cast<unsigned long>(hard_limit_ms));
  }
  // The sync module's lock comes before the channel's.
  av_sync_.ResetDelays();
  return 0;
}

// The delay the sync module compares with the audio delay. The lock covers only the copy of the
// policy, and the soft limit is taken into account only under policy 4.
int32_t MnetVic::CurrentVideoDelay() {
  uint32_t policy;
  {
    CriticalSectionScoped cs(channel_cs_.get());
    policy = delay_policy_;
  }
  return static_cast<int32_t>(timing_->TargetDelayMs(kTraceDebug, policy == 4));
}

int32_t MnetVic::SetVideoMinimumDelay(int32_t delay_ms) {
  // A negative delay becomes 0 before the cast; -20 would otherwise turn into a huge unsigned
  // bound.
  timing_->SetMinDelayBound(static_cast<uint32_t>(std::max(delay_ms, 0)));
  return 0;
}

int32_t MnetVic::SetMaxVideoDelay(uint32_t delay_ms) {
  // A value above the maximum is refused here, while SetMaxE2EDelay cuts it down.
  if (delay_ms > kMaxVideoDelayMs) return -1;
  timing_->SetMaxDelay(delay_ms);
  return 0;
}

int32_t MnetVic::BoundAudioChannel() { return av_sync_.VoiceChannel(); }

int32_t MnetVic::BindVoiceChannel(int32_t voe_channel_id, VoiceSyncInterface* voe_sync_interface) {
  // The key-frame wait and the sync module both set the lower bound of the video delay, so binding
  // is refused until the wait is over; otherwise each would overwrite the other's bound.
  if (KeyFrameWaitActive()) return -1;
  if (process_thread_ != nullptr) {
    if (voe_sync_interface != nullptr) {
      // Being registered before the binding is set does no harm: Process ends early while no voice
      // channel is configured. When unbinding, the periodic calls are stopped before the pair is
      // cleared.
      process_thread_->RegisterModule(&av_sync_);
    } else {
      process_thread_->DeRegisterModule(&av_sync_);
    }
  }
  return av_sync_.ConfigureSync(voe_channel_id, voe_sync_interface);
}

void MnetVic::PrintVideoConstants() {
  // Traced with id -1 instead of the channel's trace id, because the constants are the same for
  // all channels.
  Trace::Add(kTraceCritical, kTraceVideo, -1, "kMaxVideoDelayMs=%lu kMaxVideoDelaySoftLimitMs=%lu kVideoRtxIntervalMs=%lu ",
             static_cast<unsigned long>(kMaxVideoDelayMs), static_cast<unsigned long>(kMaxVideoDelaySoftLimitMs),
             static_cast<unsigned long>(kVideoRtxIntervalMs));
}

}  // namespace webrtc
