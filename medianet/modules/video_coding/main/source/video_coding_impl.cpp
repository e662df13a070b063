/*
 * Ties the codec database, media optimiser, two frame receivers and their timings into one module
 * with a send half and a receive half. Raw frames enter through EncodeFrame and go to the encoder
 * that SetSendCodec selected; packets enter through IncomingPacket, wait in the receivers and
 * leave through Decode, which picks a decoder by payload type. send_crit_ guards the send state
 * and receive_crit_ the receive state. Process, called when TimeUntilNextProcess runs out, reports
 * statistics and sends the retransmission and key-frame requests. InitReceiver must come before
 * Decode, and a send codec must be set before frames are encoded.
 */
#include "modules/video_coding/main/source/video_coding_impl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/video_coding/main/source/packet.h"
#include "modules/video_coding/main/source/receiver.h"
#include "modules/video_coding/main/source/timing.h"

namespace webrtc {

namespace video_coding_impl {

// A required pointer: a null one is a caller's programming error and stops
// the program, in every build.
template <typename T>
T* Require(T* pointer, const char* expression) {
  // Uses an explicit test and abort instead of the assert macro, which compiles to nothing under
  // NDEBUG. The pointer is handed back so the check can sit inside a constructor's initialiser
  // list, as it does for clock_.
  if (pointer == nullptr) {
    std::fprintf(stderr, "video coding module: assertion failed: %s\n", expression);
    std::abort();
  }
  return pointer;
}

const TraceEventCategory* Category() {
  // A function-local static, so the category is looked up on the first call and that one pointer
  // serves later trace events. C++ makes this first initialisation thread-safe.
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc");
  return category;
}

}  // namespace video_coding_impl

// ---------------------------------------------------------------------------
// Creation and the built-in codec list.

VideoCodingModule* VideoCodingModule::Create(int32_t id) {
  // The last argument passes ownership of the new event factory to the module, whose destructor
  // deletes it. The other Create passes false, so a caller's factory is left alone.
  return new VideoCodingModuleImpl(id, Clock::GetRealTimeClock(), new EventFactoryImpl(), true);
}

VideoCodingModule* VideoCodingModule::Create(int32_t id, Clock* clock,
                                             EventFactory* event_factory) {
  video_coding_impl::Require(clock, "clock");
  video_coding_impl::Require(event_factory, "event_factory");
  return new VideoCodingModuleImpl(id, clock, event_factory, false);
}

// Deleting null does nothing, so no test is needed. The interface's virtual destructor makes this
// run the implementation's own clean-up.
void VideoCodingModule::Destroy(VideoCodingModule* module) { delete module; }

uint8_t VideoCodingModule::CodecCount() { return 0; }

int32_t VideoCodingModule::CodecByIndex(uint8_t /*list_index*/, VideoCodecRecord* settings) {
  return settings == nullptr ? kVcmParameterError : kVcmGeneralError;
}

int32_t VideoCodingModule::CodecByType(VideoCodecKind /*codec_type*/, VideoCodecRecord* settings) {
  return settings == nullptr ? kVcmParameterError : kVcmGeneralError;
}

// ---------------------------------------------------------------------------
// The module.

VideoCodingModuleImpl::VideoCodingModuleImpl(int32_t id, Clock* clock,
                                             EventFactory* event_factory,
                                             bool owns_event_factory)
    : id_(id),
      clock_(video_coding_impl::Require(clock, "clock_")),
      receive_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      timing_(std::make_unique<VCMTiming>(clock, id, 1)),
      dual_timing_(std::make_unique<VCMTiming>(clock, id, 2, timing_.get())),
      receiver_(std::make_unique<VCMFrameReceiver>(timing_.get(), clock, event_factory, id, 1, true)),
      dual_receiver_(
          std::make_unique<VCMFrameReceiver>(dual_timing_.get(), clock, event_factory, id, 2, false)),
      decoded_frame_callback_(std::make_unique<DecodedPictureRouter>(timing_.get(), clock)),
      dual_decoded_frame_callback_(std::make_unique<DecodedPictureRouter>(dual_timing_.get(), clock)),
      frame_from_file_(-1),
      send_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      next_frame_types_(1, kFrameKindDelta),
      media_opt_(id, clock),
      codec_database_(id),
      receive_stats_timer_(kReceiveStatsPeriodMs, clock),
      send_stats_timer_(kSendStatsPeriodMs, clock),
      retransmission_timer_(kRetransmissionPeriodMs, clock),
      key_request_timer_(kKeyRequestPeriodMs, clock),
      event_factory_(event_factory),
      owns_event_factory_(owns_event_factory) {}

// Runs before the members are destroyed, so codec_database_ is still alive to take the dual
// decoder back. That decoder was cloned by the database and has to be given back through
// ReleaseDecoder, not deleted here.
VideoCodingModuleImpl::~VideoCodingModuleImpl() {
  if (dual_decoder_ != nullptr) {
    codec_database_.ReleaseDecoder(dual_decoder_);
    dual_decoder_ = nullptr;
  }
  if (debug_file_ != nullptr) {
    std::fclose(debug_file_);
    debug_file_ = nullptr;
  }
  // The receivers made their events from the factory but own them; the
  // factory can go first.
  if (owns_event_factory_) delete event_factory_;
}

int32_t VideoCodingModuleImpl::ModuleId() const {
  // The id is read under both locks, so holding either one is enough to keep SetModuleId from
  // changing it. Code that takes both must take receive before send, as here; the opposite order
  // could deadlock with these two methods.
  CriticalSectionScoped receive(receive_crit_.get());
  CriticalSectionScoped send(send_crit_.get());
  return id_;
}

int32_t VideoCodingModuleImpl::SetModuleId(int32_t id) {
  CriticalSectionScoped receive(receive_crit_.get());
  CriticalSectionScoped send(send_crit_.get());
  id_ = id;
  return kVcmOk;
}

// Gives the time to the nearest timer that matters. With 400 and 700 ms left on the statistics
// timers and 120 ms on the key-request timer the answer is 120. The retransmission timer counts
// when the primary receiver has NACK on or the dual receiver is not passive; if it then has 10 ms
// left, the answer is 10.
int32_t VideoCodingModuleImpl::TimeUntilNextProcess() {
  int64_t t = std::min(receive_stats_timer_.TimeUntilProcess(), send_stats_timer_.TimeUntilProcess());
  if (receiver_->CurrentNackMode() != kNackModeOff || dual_receiver_->CurrentState() != kPassive) {
    t = std::min(t, retransmission_timer_.TimeUntilProcess());
  }
  t = std::min(t, key_request_timer_.TimeUntilProcess());
  return static_cast<int32_t>(t);
}

// Runs whichever of the four timers are due, each on its own, so one call may do several jobs or
// none. A failing request does not stop the later jobs; the first error met is the one returned.
int32_t VideoCodingModuleImpl::Process() {
  int32_t result = kVcmOk;

  // Receive-side statistics.
  if (receive_stats_timer_.TimeUntilProcess() == 0) {
    // The timer is restarted before the work, so time spent in the callbacks counts towards the
    // next period and does not lengthen it.
    receive_stats_timer_.Processed();
    ReceiveStatisticsSink* stats_callback;
    RenderBufferSizeSink* buffer_callback;
    {
      // The callback pointers are copied under the lock and called after it is released, so a slow
      // callback does not hold up the receive side and may itself call back into the module. The
      // price is that a callback unregistered at this moment can still get one last call.
      CriticalSectionScoped cs(receive_crit_.get());
      stats_callback = receive_stats_callback_;
      buffer_callback = render_buffer_callback_;
    }
    if (stats_callback != nullptr) {
      uint32_t bitrate = 0;
      uint32_t frame_rate = 0;
      receiver_->ReceiveStatistics(&bitrate, &frame_rate);
      stats_callback->OnReceiveStatistics(bitrate, frame_rate);
    }
    if (buffer_callback != nullptr) buffer_callback->OnRenderBufferSize(receiver_->BufferedDurationMs());
  }

  // Send-side statistics.
  if (send_stats_timer_.TimeUntilProcess() == 0) {
    send_stats_timer_.Processed();
    SendStatisticsSink* callback = nullptr;
    uint32_t bitrate = 0;
    uint32_t frame_rate = 0;
    {
      CriticalSectionScoped cs(send_crit_.get());
      callback = send_stats_callback_;
      // The figures are read from media_opt_ while the send lock is held, since the encoding path
      // changes them under the same lock. They are fetched only if someone is there to receive
      // them.
      if (callback != nullptr) {
        bitrate = media_opt_.SentBitrateBps();
        frame_rate = media_opt_.SentFramesPerSecond();
      }
    }
    if (callback != nullptr) callback->OnSendStatistics(bitrate, frame_rate);
  }

  // Retransmission requests.
  if (retransmission_timer_.TimeUntilProcess() == 0) {
    retransmission_timer_.Processed();
    PacketRequestSink* callback;
    uint16_t capacity;
    {
      CriticalSectionScoped cs(receive_crit_.get());
      callback = packet_request_callback_;
      capacity = static_cast<uint16_t>(max_nack_list_size_);
    }
    if (callback != nullptr) {
      // One spare entry so the list has storage even at capacity 0.
      std::vector<uint16_t> list(static_cast<size_t>(capacity) + 1, 0);
      // Goes in as the room on offer and comes back as the number of entries written. With a
      // maximum list size of 250 the vector has 251 entries, but 250 are offered.
      uint16_t length = capacity;
      const int32_t nack_result = RetrieveNackList(list.data(), &length);
      if (nack_result != kVcmOk && result == kVcmOk) result = nack_result;
      // Tested apart from the result: a list that was filled in is still sent when
      // RetrieveNackList also reported an error, and an empty list causes no call.
      if (length > 0) callback->ResendPackets(list.data(), length);
    }
  }

  // Scheduled key-frame request.
  if (key_request_timer_.TimeUntilProcess() == 0) {
    key_request_timer_.Processed();
    bool request;
    {
      CriticalSectionScoped cs(receive_crit_.get());
      // The flag is set by DecodeFrame after a loss. Without a callback it stays set and no
      // request is tried, so Process does not report kVcmMissingCallback on every period.
      request = scheduled_key_request_ && frame_type_callback_ != nullptr;
    }
    if (request) {
      // RequestKeyFrame clears the schedule when the callback accepts. After a failure the flag
      // stays set, so the request is tried again when this timer next runs out.
      const int32_t key_result = RequestKeyFrame();
      if (key_result != kVcmOk && result == kVcmOk) result = key_result;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Send side.

int32_t VideoCodingModuleImpl::InitSender() {
  CriticalSectionScoped cs(send_crit_.get());
  // Clearing the database's send side drops the current encoder, so encoder_ has to become null
  // with it. Until SetSendCodec succeeds again, EncodeFrame and the bitrate and frame-rate queries
  // answer kVcmUninitialized.
  codec_database_.ClearSendSide();
  encoder_ = nullptr;
  // The transport is detached too, so it has to be registered again with SetTransportCallback
  // after InitSender.
  encoded_frame_callback_.SetSendSink(nullptr);
  media_opt_.ConfigureEncoding(kVideoCodecNone, 0, 0, 0, 0, 0, 0);
  media_opt_.Reset();
  return kVcmOk;
}

// Lets the database set up the encoder first and then brings the module's own state into line: the
// encoder pointer, the frame dropper, the list of pending frame kinds and the media optimiser.
// Nothing after the database call runs if that call fails.
int32_t VideoCodingModuleImpl::SetSendCodec(const VideoCodecRecord* settings,
                                            int32_t number_of_cores, int32_t max_payload_size) {
  CriticalSectionScoped cs(send_crit_.get());
  if (settings == nullptr) return kVcmParameterError;
  if (!codec_database_.ConfigureSendCodec(settings, number_of_cores, max_payload_size,
                                          &encoded_frame_callback_)) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Failed to initialize encoder");
    return kVcmCodecError;
  }
  encoder_ = codec_database_.CurrentEncoder();
  send_codec_type_ = settings->kind;
  // The VP8 settings are meaningful only for VP8, so every other kind counts as one layer. A VP8
  // record with numberOfTemporalLayers 0 gives layers 0, which the test below treats like a single
  // layer.
  const int32_t layers =
      settings->kind == kVideoCodecVP8 ? settings->codecSpecific.VP8.numberOfTemporalLayers : 1;
  // The dropper is turned off for a layered stream in mode 1, whatever SetFrameDropping last asked
  // for. For example, three layers with mode 1 turn it off, while three layers with mode 0 turn it
  // on if frame_dropper_enabled_ is set. If that flag is clear, the dropper is left as it was.
  if (layers > 1 && settings->mode == 1) {
    media_opt_.EnableDropper(false);
  } else if (frame_dropper_enabled_) {
    media_opt_.EnableDropper(true);
  }
  // One entry per stream, and at least one, because EncodeFrame looks at entry 0 and ForceKeyFrame
  // checks its index against this size. A record with numberOfStreams 0 gives one entry, one with
  // 3 gives indices 0 to 2. Key-frame requests still pending from the previous codec are
  // discarded.
  next_frame_types_.assign(std::max<size_t>(settings->numberOfStreams, 1), kFrameKindDelta);
  // The record holds kbit/s while the optimiser works in bit/s, hence the factor: a startBitrate
  // of 300 is passed as 300000.
  media_opt_.ConfigureEncoding(send_codec_type_, static_cast<int32_t>(settings->maxBitrate * 1000u),
                               settings->maxFramerate, settings->startBitrate * 1000u,
                               settings->width, settings->height, layers);
  media_opt_.SetMaxPayloadSize(max_payload_size);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::GetSendCodec(VideoCodecRecord* settings) {
  CriticalSectionScoped cs(send_crit_.get());
  if (settings == nullptr) return kVcmParameterError;
  return codec_database_.SendCodec(settings) ? kVcmOk : kVcmGeneralError;
}

VideoCodecKind VideoCodingModuleImpl::SendCodecType() {
  CriticalSectionScoped cs(send_crit_.get());
  return codec_database_.SendCodecKind();
}

int32_t VideoCodingModuleImpl::SetExternalEncoder(EncoderInterface* encoder, uint8_t payload_type,
                                                  bool internal_source) {
  CriticalSectionScoped cs(send_crit_.get());
  // A null encoder means deregister. If the one removed was the current send encoder, encoder_
  // must be cleared as well or later calls would go through a pointer to something the database
  // has dropped.
  if (encoder == nullptr) {
    bool was_send_codec = false;
    if (!codec_database_.DeregisterExternalEncoder(payload_type, &was_send_codec)) {
      return kVcmGeneralError;
    }
    if (was_send_codec) encoder_ = nullptr;
    return kVcmOk;
  }
  // Registration only makes the encoder available for its payload type. encoder_ does not change
  // until SetSendCodec selects it.
  codec_database_.AttachExternalEncoder(encoder, payload_type, internal_source);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::GetCodecConfig(uint8_t* buffer, int32_t size) {
  CriticalSectionScoped cs(send_crit_.get());
  if (encoder_ == nullptr) return kVcmUninitialized;
  return encoder_->ReadConfig(buffer, size);
}

int32_t VideoCodingModuleImpl::SendBitrate(uint32_t* bitrate_bps) {
  CriticalSectionScoped cs(send_crit_.get());
  if (bitrate_bps == nullptr) return kVcmParameterError;
  if (encoder_ == nullptr) return kVcmUninitialized;
  *bitrate_bps = encoder_->BitRateBps();
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SendFrameRate(uint32_t* frame_rate) {
  CriticalSectionScoped cs(send_crit_.get());
  if (frame_rate == nullptr) return kVcmParameterError;
  if (encoder_ == nullptr) return kVcmUninitialized;
  *frame_rate = encoder_->FrameRateFps();
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::UpdateChannelConditions(uint32_t target_bitrate_bps,
                                                       uint8_t fraction_lost, uint32_t rtt_ms) {
  CriticalSectionScoped cs(send_crit_.get());
  // The optimiser is told before the encoder check, so it learns the channel conditions even while
  // no encoder is set. Its return value, not the caller's target bitrate, is the rate given to the
  // encoder.
  const uint32_t rate = media_opt_.SetChannelRate(target_bitrate_bps, fraction_lost, rtt_ms);
  if (encoder_ == nullptr) return kVcmUninitialized;
  int32_t result = encoder_->SetChannelState(fraction_lost, static_cast<int32_t>(rtt_ms));
  if (result < 0) return result;
  // Adding a half before the cast rounds to the nearest whole frame rate: 29.6 becomes 30 and 29.4
  // becomes 29.
  const uint32_t frame_rate = static_cast<uint32_t>(media_opt_.IncomingFrameRate() + 0.5f);
  result = encoder_->UpdateRates(rate, frame_rate);
  if (result < 0) return result;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetTransportCallback(PacketizationSink* transport) {
  CriticalSectionScoped cs(send_crit_.get());
  // The optimiser is attached along with the transport, so it is in place by the time encoded
  // frames can reach the new sink.
  encoded_frame_callback_.SetOptimizer(&media_opt_);
  return encoded_frame_callback_.SetSendSink(transport);
}

int32_t VideoCodingModuleImpl::SetSendStatisticsCallback(SendStatisticsSink* callback) {
  CriticalSectionScoped cs(send_crit_.get());
  send_stats_callback_ = callback;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetQualityModeCallback(QmSettingsSink* callback) {
  CriticalSectionScoped cs(send_crit_.get());
  return media_opt_.SetQmSink(callback);
}

int32_t VideoCodingModuleImpl::SetProtectionCallback(ProtectionSink* callback) {
  CriticalSectionScoped cs(send_crit_.get());
  media_opt_.SetProtectionSink(callback);
  return kVcmOk;
}

// Passes one raw frame to the encoder unless the optimiser chooses to drop it. A dropped frame is
// reported as kVcmOk, so the caller cannot tell it from an encoded one by the result.
int32_t VideoCodingModuleImpl::EncodeFrame(const I420VideoFrame& frame,
                                           const ContentMetrics* content_metrics,
                                           const CodecDetail* codec_specific_info) {
  CriticalSectionScoped cs(send_crit_.get());
  if (encoder_ == nullptr) return kVcmUninitialized;
  // Only the first stream's entry decides whether the whole frame is skipped. The skip comes
  // before NoteIncomingFrame, so such a frame does not count towards the incoming frame rate.
  if (next_frame_types_.empty() || next_frame_types_[0] == kFrameKindEmpty) return kVcmOk;
  // The frame has to be counted before the drop decision, so that dropped frames are still part of
  // the incoming rate that UpdateChannelConditions passes on to the encoder.
  media_opt_.NoteIncomingFrame();
  if (media_opt_.ShouldDropFrame()) {
    Trace::Add(kTraceStream, kTraceVideoCoding, TraceId(), "Drop frame due to bitrate");
    return kVcmOk;
  }
  media_opt_.SetContentMetrics(content_metrics);
  const int32_t result = encoder_->EncodeRaw(frame, codec_specific_info, next_frame_types_);
  if (result < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Encode error: %d", result);
    return result;
  }
  // The pending kinds return to delta only after a successful encode. When a frame is dropped or
  // the encoder fails, a key frame asked for with ForceKeyFrame stays pending and is requested
  // with the next frame.
  std::fill(next_frame_types_.begin(), next_frame_types_.end(), kFrameKindDelta);
  return kVcmOk;
}

// Marks one stream so that its next encoded frame is requested as a key frame. Repeating the call
// before that frame simply sets the same mark again. No encoder is needed: the mark waits in
// next_frame_types_, though a later SetSendCodec resets it.
int32_t VideoCodingModuleImpl::ForceKeyFrame(int32_t stream_index) {
  CriticalSectionScoped cs(send_crit_.get());
  if (stream_index < 0 || static_cast<size_t>(stream_index) >= next_frame_types_.size()) {
    return kVcmGeneralError;
  }
  next_frame_types_[stream_index] = kFrameKindKey;
  if (encoder_ != nullptr && encoder_->HasInternalSource()) {
    // The encoder makes its frames itself: ask for the key frame now.
    if (encoder_->RequestPictures(next_frame_types_) == 0) {
      // The request was accepted directly, so the mark is taken back; otherwise the same key frame
      // would be asked for again. If the encoder refuses, the mark stays for a later attempt.
      next_frame_types_[stream_index] = kFrameKindDelta;
    }
  }
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetFrameDropping(bool enable) {
  CriticalSectionScoped cs(send_crit_.get());
  // Remembered as well as applied, because SetSendCodec consults this flag when it decides whether
  // to turn the dropper back on for a new codec.
  frame_dropper_enabled_ = enable;
  media_opt_.EnableDropper(enable);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::GetSentFrameCounts(SentFrameCounts* counts) {
  CriticalSectionScoped cs(send_crit_.get());
  if (counts == nullptr) return kVcmParameterError;
  return media_opt_.SentFrameCounts(counts);
}

int32_t VideoCodingModuleImpl::SetSendNackMode(int32_t mode) {
  CriticalSectionScoped cs(send_crit_.get());
  switch (mode) {
    case kSendNackOff:
      media_opt_.EnableProtection(false, kLossProtNack);
      return kVcmOk;
    case kSendNackOn:
      media_opt_.EnableProtection(true, kLossProtNack);
      return kVcmOk;
    case kSendNackSelective:
      return kVcmNotImplemented;
    // An unknown mode is accepted without any change, unlike the selective mode, which is refused.
    default:
      return kVcmOk;
  }
}

int32_t VideoCodingModuleImpl::SetSendReferenceSelection(bool /*enable*/) {
  return kVcmNotImplemented;
}

int32_t VideoCodingModuleImpl::SetSendFec(bool enable) {
  CriticalSectionScoped cs(send_crit_.get());
  media_opt_.EnableProtection(enable, kLossProtFec);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetSendKeyFramePeriod(int32_t /*period_ms*/) {
  return kVcmNotImplemented;
}

int32_t VideoCodingModuleImpl::OpenDebugFile(const char* file_name) {
  CriticalSectionScoped cs(send_crit_.get());
  if (file_name == nullptr) return kVcmGeneralError;
  // The new file is opened before the old one is closed, so if the open fails the current debug
  // file stays in use.
  FILE* file = std::fopen(file_name, "wb");
  if (file == nullptr) return kVcmGeneralError;
  if (debug_file_ != nullptr) std::fclose(debug_file_);
  debug_file_ = file;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::CloseDebugFile() {
  CriticalSectionScoped cs(send_crit_.get());
  if (debug_file_ != nullptr) {
    std::fclose(debug_file_);
    debug_file_ = nullptr;
  }
  return kVcmOk;
}

// ---------------------------------------------------------------------------
// Protection and robustness.

int32_t VideoCodingModuleImpl::SetProtection(int32_t protection_kind, bool enable) {
  // Decoding with errors is switched off on both receivers for every kind of protection, even when
  // one is being disabled. The cases that need it turn it on again for the primary receiver:
  // enabling kProtectDualDecoder or kProtectKeyOnLoss. The later of two calls therefore decides:
  // enabling kProtectKeyOnLoss and then kProtectFec leaves it off.
  receiver_->SetDecodeErrors(false);
  dual_receiver_->SetDecodeErrors(false);
  const int32_t nack_mode = enable ? kNackModeUnlimited : kNackModeOff;
  switch (protection_kind) {
    case kProtectNack:
      // Plain NACK is its two halves, applied by calling this method again. No lock is held here,
      // so each half takes just the one it needs.
      SetProtection(kProtectNackSend, enable);
      SetProtection(kProtectNackReceive, enable);
      break;
    case kProtectNackSend: {
      CriticalSectionScoped cs(send_crit_.get());
      media_opt_.EnableProtection(enable, kLossProtNack);
      break;
    }
    case kProtectNackReceive: {
      CriticalSectionScoped cs(receive_crit_.get());
      receiver_->SetNackMode(nack_mode, -1, -1);
      break;
    }
    case kProtectDualDecoder: {
      CriticalSectionScoped cs(receive_crit_.get());
      if (enable) {
        // The primary receiver decodes what it has at once; the dual one
        // waits for retransmissions.
        receiver_->SetNackMode(kNackModeUnlimited, 0, 0);
        dual_receiver_->SetNackMode(kNackModeUnlimited, -1, -1);
        receiver_->SetDecodeErrors(true);
      } else {
        dual_receiver_->SetNackMode(kNackModeOff, -1, -1);
      }
      break;
    }
    case kProtectFec: {
      CriticalSectionScoped cs(send_crit_.get());
      media_opt_.EnableProtection(enable, kLossProtFec);
      break;
    }
    case kProtectNackFec: {
      {
        // The inner block releases the receive lock before the send lock is taken, so the two are
        // not held together and the order used by ModuleId cannot be violated here.
        CriticalSectionScoped cs(receive_crit_.get());
        if (enable) {
          receiver_->SetNackMode(kNackModeUnlimited, 20, -1);
          receiver_->SetDecodeErrors(false);
          receiver_->SetDecodeErrors(false);
        } else {
          receiver_->SetNackMode(kNackModeOff, -1, -1);
        }
      }
      CriticalSectionScoped cs(send_crit_.get());
      media_opt_.EnableProtection(enable, kLossProtNackFec);
      break;
    }
    case kProtectKeyOnLoss: {
      CriticalSectionScoped cs(receive_crit_.get());
      if (enable) {
        key_request_mode_ = kKeyRequestOnLoss;
        receiver_->SetDecodeErrors(true);
      } else if (key_request_mode_ == kKeyRequestOnLoss) {
        // Disabling falls back to requests on decode errors, but only if this very mode is active.
        // With key_request_mode_ at kKeyRequestOnKeyLoss, disabling kProtectKeyOnLoss returns
        // kVcmParameterError and leaves the mode alone.
        key_request_mode_ = kKeyRequestOnError;
      } else {
        return kVcmParameterError;
      }
      break;
    }
    case kProtectKeyOnKeyLoss: {
      CriticalSectionScoped cs(receive_crit_.get());
      if (enable) {
        key_request_mode_ = kKeyRequestOnKeyLoss;
      } else if (key_request_mode_ == kKeyRequestOnKeyLoss) {
        key_request_mode_ = kKeyRequestOnError;
      } else {
        return kVcmParameterError;
      }
      break;
    }
    case kProtectPeriodicKeyFrames: {
      CriticalSectionScoped cs(send_crit_.get());
      if (!codec_database_.EnablePeriodicKeyFrames(enable)) return kVcmGeneralError;
      break;
    }
    // An unknown kind returns kVcmOk, yet decoding with errors has already been switched off
    // above.
    default:
      break;
  }
  return kVcmOk;
}

// Sets NACK on both receivers, the key-request mode and decoding with errors together. Bad
// combinations return before anything is changed: NACK mode refuses kDecodeErrorsOn, and
// dual-decoder mode refuses kDecodeErrorsOff.
int32_t VideoCodingModuleImpl::SetReceiverRobustnessMode(int32_t robustness_mode,
                                                         int32_t decode_error_mode) {
  CriticalSectionScoped cs(receive_crit_.get());
  switch (robustness_mode) {
    case kRobustnessNone:
      receiver_->SetNackMode(kNackModeOff, -1, -1);
      dual_receiver_->SetNackMode(kNackModeOff, -1, -1);
      // Without NACK nothing is retransmitted. With decode errors off, a loss therefore leads to a
      // key-frame request; with them on, a request is made only when decoding fails.
      key_request_mode_ =
          decode_error_mode == kDecodeErrorsOff ? kKeyRequestOnLoss : kKeyRequestOnError;
      break;
    case kRobustnessNack:
      if (decode_error_mode == kDecodeErrorsOn) return kVcmParameterError;
      receiver_->SetNackMode(kNackModeUnlimited, -1, -1);
      dual_receiver_->SetNackMode(kNackModeOff, -1, -1);
      key_request_mode_ = kKeyRequestOnError;
      break;
    case kRobustnessDualDecoder:
      if (decode_error_mode == kDecodeErrorsOff) return kVcmParameterError;
      receiver_->SetNackMode(kNackModeUnlimited, 0, 0);
      dual_receiver_->SetNackMode(kNackModeUnlimited, -1, -1);
      key_request_mode_ = kKeyRequestOnError;
      break;
    case kRobustnessMode2:
    case kRobustnessMode4:
      // Not supported: refused like the module's other unsupported
      // settings, with nothing changed.
      return kVcmNotImplemented;
    // An unknown robustness mode leaves NACK and the key-request mode as they are, but the
    // decode-error setting below is still applied.
    default:
      break;
  }
  // Only the primary receiver may hand out frames with errors; the dual one is kept to frames
  // without them, since its decoder is meant to end up with a clean state.
  receiver_->SetDecodeErrors(decode_error_mode == kDecodeErrorsOn);
  dual_receiver_->SetDecodeErrors(false);
  return kVcmOk;
}

void VideoCodingModuleImpl::SetNackSettings(size_t max_nack_list_size,
                                            int32_t max_packet_age_to_nack,
                                            int32_t max_incomplete_time_ms) {
  // A size of 0 keeps the list size that Process uses for its buffer, while the receivers are
  // still given all three values as they came.
  if (max_nack_list_size != 0) {
    CriticalSectionScoped cs(receive_crit_.get());
    max_nack_list_size_ = max_nack_list_size;
  }
  receiver_->SetNackSettings(max_nack_list_size, max_packet_age_to_nack, max_incomplete_time_ms);
  dual_receiver_->SetNackSettings(max_nack_list_size, max_packet_age_to_nack,
                                  max_incomplete_time_ms);
}

// ---------------------------------------------------------------------------
// Receive side.

int32_t VideoCodingModuleImpl::InitReceiver() {
  CriticalSectionScoped cs(receive_crit_.get());
  // Both receivers must initialise before anything else is touched. If either fails,
  // receiver_initialized_ is not set here, so on a first call Decode goes on answering
  // kVcmUninitialized.
  int32_t result = receiver_->Init();
  if (result < 0) return result;
  result = dual_receiver_->Init();
  if (result < 0) return result;
  codec_database_.ClearReceiveSide();
  timing_->Reset(false);
  decoder_ = nullptr;
  // The render, frame-type, storage, statistics and packet-request callbacks are all cleared here,
  // so they have to be registered after InitReceiver, not before it.
  decoded_frame_callback_->SetRenderSink(nullptr);
  receiver_initialized_ = true;
  frame_type_callback_ = nullptr;
  frame_storage_callback_ = nullptr;
  receive_stats_callback_ = nullptr;
  packet_request_callback_ = nullptr;
  key_request_mode_ = kKeyRequestOnError;
  scheduled_key_request_ = false;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetReceiveCodec(const VideoCodecRecord* settings,
                                               int32_t number_of_cores, bool require_key_frame) {
  CriticalSectionScoped cs(receive_crit_.get());
  if (settings == nullptr) return kVcmParameterError;
  // This only adds the codec to the database. The decoder itself is looked up in DecodeFrame, when
  // a frame with its payload type is decoded.
  return codec_database_.AddReceiveCodec(settings, number_of_cores, require_key_frame)
             ? kVcmOk
             : kVcmGeneralError;
}

int32_t VideoCodingModuleImpl::SetExternalDecoder(DecoderInterface* decoder, uint8_t payload_type,
                                                  bool internal_render_timing) {
  CriticalSectionScoped cs(receive_crit_.get());
  if (decoder == nullptr) {
    // The current decoder may be the one being removed, so the pointer is dropped before
    // detaching. DecodeFrame looks a decoder up again for the next frame, so clearing it costs no
    // more than that.
    decoder_ = nullptr;
    return codec_database_.DetachExternalDecoder(payload_type) ? kVcmOk : kVcmGeneralError;
  }
  codec_database_.AttachExternalDecoder(decoder, payload_type, internal_render_timing);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetReceiveCallback(RenderSink* callback) {
  CriticalSectionScoped cs(receive_crit_.get());
  decoded_frame_callback_->SetRenderSink(callback);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetReceiveStatisticsCallback(ReceiveStatisticsSink* callback) {
  CriticalSectionScoped cs(receive_crit_.get());
  receive_stats_callback_ = callback;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetFrameTypeRequestCallback(FrameTypeRequestSink* callback) {
  CriticalSectionScoped cs(receive_crit_.get());
  frame_type_callback_ = callback;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetFrameStorageCallback(FrameStorageSink* callback) {
  CriticalSectionScoped cs(receive_crit_.get());
  frame_storage_callback_ = callback;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetPacketRequestCallback(PacketRequestSink* callback) {
  CriticalSectionScoped cs(receive_crit_.get());
  packet_request_callback_ = callback;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetRenderBufferSizeCallback(RenderBufferSizeSink* callback) {
  CriticalSectionScoped cs(receive_crit_.get());
  render_buffer_callback_ = callback;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetReceiveRtt(uint32_t rtt_ms) {
  CriticalSectionScoped cs(receive_crit_.get());
  receiver_->SetRtt(rtt_ms);
  return kVcmOk;
}

// Takes the next frame from the primary receiver, starts the dual decoder if the receiver has just
// handed over to the dual one, and then decodes. The preconditions are checked under the lock,
// which is then released for the wait and taken again for the decoding.
int32_t VideoCodingModuleImpl::Decode(uint16_t max_wait_ms) {
  ScopedTraceEvent event(video_coding_impl::Category(), "VCM::Decode", {{"max_wait", max_wait_ms}});
  bool render_timing;
  {
    CriticalSectionScoped cs(receive_crit_.get());
    if (!receiver_initialized_) return kVcmUninitialized;
    if (!codec_database_.HasReceiveCodecs()) return kVcmNoCodecRegistered;
    render_timing = codec_database_.RenderTimingSupported();
  }
  // Sampled before the wait, because FrameForDecoding is given the dual receiver and may activate
  // it. Comparing the state before and after shows whether the handover happened during this very
  // call.
  const bool dual_waiting = dual_receiver_->CurrentState() != kActive &&
                            dual_receiver_->CurrentNackMode() == kNackModeUnlimited;

  // The wait runs without the receive lock so packets can still arrive.
  int64_t next_render_time_ms = 0;
  VCMEncodedFrame* frame = receiver_->FrameForDecoding(max_wait_ms, next_render_time_ms,
                                                       render_timing, dual_receiver_.get());

  if (dual_waiting && dual_receiver_->CurrentState() == kActive) {
    // The primary handed over to the dual receiver: its decoder starts as
    // a copy of the current one.
    CriticalSectionScoped cs(receive_crit_.get());
    // A clone left from an earlier handover has to go back to the database first, or the pointer
    // to it would be lost when the new one is stored.
    if (dual_decoder_ != nullptr) codec_database_.ReleaseDecoder(dual_decoder_);
    dual_decoder_ = codec_database_.CloneCurrentDecoder();
    if (dual_decoder_ != nullptr) {
      dual_decoder_->SetDecodeSink(dual_decoded_frame_callback_.get());
    } else {
      // Without a decoder of its own the dual receiver could not make use of its frames, so it is
      // reset instead of being left active.
      dual_receiver_->Reset();
    }
  }

  // Tested after the handover above, since the dual receiver may have become active even when the
  // primary had no frame to give.
  if (frame == nullptr) return kVcmFrameNotReady;

  CriticalSectionScoped cs(receive_crit_.get());
  // Compares the planned render time with the present, before decoding starts, so that frames
  // which come out of the wait late can add to the delay.
  timing_->AddLateDecodeDelay(frame->RenderAtMs(), clock_->TimeInMilliseconds());
  if (frame_storage_callback_ != nullptr) frame->SaveToSink(frame_storage_callback_);
  const int32_t result = DecodeFrame(*frame);
  // The frame belongs to the receiver and must go back whatever the decode result was. It may not
  // be used after this line.
  receiver_->ReturnFrame(frame);
  return result;
}

// Decodes one complete or damaged frame and turns the decoder's answer into requests to the
// sender. Its callers, Decode and DecodeStoredFrame, hold receive_crit_; the request methods take
// it again on the same thread, so this relies on the lock being re-entrant.
int32_t VideoCodingModuleImpl::DecodeFrame(const VCMEncodedFrame& frame) {
  ScopedTraceEvent event(video_coding_impl::Category(), "Decode",
                         {{"timestamp", frame.TimeStamp()}, {"type", static_cast<int32_t>(frame.FrameKind())}});
  // Read before DecoderForPayload, because that call can switch to another decoder when the
  // payload type changes, and the comparison below needs the old value.
  const bool render_timing = codec_database_.RenderTimingSupported();
  decoder_ = codec_database_.DecoderForPayload(frame.PayloadNumber(), decoded_frame_callback_.get());
  if (codec_database_.RenderTimingSupported() != render_timing) {
    // Decode times measured with the other kind of decoder do not apply.
    timing_->ResetDecodeTime();
  }
  if (decoder_ == nullptr) return kVcmNoCodecRegistered;

  int32_t result = decoder_->Decode(frame, clock_->TimeInMilliseconds());
  if (result < 0) {
    if (result == kVcmErrorRequestSli) {
      // Asks about the picture after the last one decoded: if that was 41, the indication names
      // 42. The method returns at once, so the loss check at the end is skipped and no key frame
      // is scheduled for this frame.
      return RequestSliceLossIndication(decoded_frame_callback_->LastDecodedPictureId() + 1);
    }
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(),
               "Failed to decode frame %u, requesting key frame", frame.TimeStamp());
    // The request's result replaces the decoder's error, so a failed decode whose key-frame
    // request was accepted counts as kVcmOk. With no callback registered it becomes
    // kVcmMissingCallback.
    result = RequestKeyFrame();
  } else if (result == kVcmDecodedRequestSli) {
    result = RequestSliceLossIndication(decoded_frame_callback_->LastDecodedPictureId() + 1);
  }
  if (frame.AllPacketsReceived() && !frame.PrevFrameMissing()) return result;

  // An incomplete frame, or one after a gap.
  if ((key_request_mode_ == kKeyRequestOnKeyLoss && frame.FrameKind() == kFrameKindKey) ||
      key_request_mode_ == kKeyRequestOnLoss) {
    // Only noted here; Process sends the request when the key-request timer runs out. Several
    // damaged frames within one period therefore lead to a single request.
    scheduled_key_request_ = true;
    return kVcmOk;
  }
  return result;
}

int32_t VideoCodingModuleImpl::RequestKeyFrame() {
  ScopedTraceEvent event(video_coding_impl::Category(), "RequestKeyFrame");
  FrameTypeRequestSink* callback;
  {
    // The pointer is copied under the lock so that it cannot change between the null test and the
    // call. When the caller comes from DecodeFrame the lock is still held during the callback;
    // from Process it is not.
    CriticalSectionScoped cs(receive_crit_.get());
    callback = frame_type_callback_;
  }
  if (callback == nullptr) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "No frame type request callback registered");
    return kVcmMissingCallback;
  }
  const int32_t result = callback->RequestKeyFrame();
  if (result < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Failed to request key frame");
    return result;
  }
  CriticalSectionScoped cs(receive_crit_.get());
  // An accepted request also satisfies a scheduled one, so Process does not send a second for the
  // same loss. The early returns above leave the schedule in place.
  scheduled_key_request_ = false;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::RequestSliceLossIndication(uint64_t picture_id) {
  // The trace argument is signed, hence the cast; the callback gets the unsigned id unchanged.
  // Unlike a key-frame request, this leaves scheduled_key_request_ as it is.
  ScopedTraceEvent event(video_coding_impl::Category(), "RequestSLI",
                         {{"picture_id", static_cast<int64_t>(picture_id)}});
  FrameTypeRequestSink* callback;
  {
    CriticalSectionScoped cs(receive_crit_.get());
    callback = frame_type_callback_;
  }
  if (callback == nullptr) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
               "No frame type request callback registered");
    return kVcmMissingCallback;
  }
  const int32_t result = callback->RequestSliceLossIndication(picture_id);
  if (result < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Failed to request key frame");
    return result;
  }
  return kVcmOk;
}

// Fills the list from the primary receiver, or from the dual one if the primary gave nothing.
// length holds the capacity on entry and the number of entries on return, 0 if there is nothing to
// resend.
int32_t VideoCodingModuleImpl::RetrieveNackList(uint16_t* list, uint16_t* length) {
  const int32_t capacity = *length;
  VCMNackStatus status = kNackOk;
  int32_t count = 0;
  if (receiver_->CurrentNackMode() != kNackModeOff) {
    status = receiver_->CopyNackList(list, capacity, &count);
  }
  // When the dual receiver is asked, its status replaces the primary's. For example, a primary
  // with NACK off leaves the count at 0, and an active dual receiver then supplies both the list
  // and the status.
  if (count == 0 && dual_receiver_->CurrentState() != kPassive) {
    status = dual_receiver_->CopyNackList(list, capacity, &count);
  }
  *length = static_cast<uint16_t>(count);
  switch (status) {
    case kNackNeedMoreMemory:
      Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Out of memory");
      return kVcmMemoryError;
    case kNackKeyFrameRequest: {
      {
        CriticalSectionScoped cs(receive_crit_.get());
        Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
                   "Failed to get NACK list, requesting key frame");
      }
      // The receiver could not give a usable list, so a key frame is asked for at once instead of
      // retransmissions. The inner block has already released the lock taken for the trace.
      return RequestKeyFrame();
    }
    default:
      return kVcmOk;
  }
}

// Lets the dual decoder work through frames repaired by retransmission while the primary carries
// on with what it has. Once it catches up, its state is copied into the primary decoder and the
// clone is given back.
int32_t VideoCodingModuleImpl::DecodeWithDualDecoder(uint16_t max_wait_ms) {
  CriticalSectionScoped cs(receive_crit_.get());
  if (dual_receiver_->CurrentState() != kActive ||
      dual_receiver_->CurrentNackMode() != kNackModeUnlimited) {
    return 0;
  }
  dual_receiver_->SetDecodeErrors(false);
  int64_t render_time_ms = 0;
  // Null is passed for the dual receiver, because the dual one has no further receiver to hand
  // over to.
  VCMEncodedFrame* frame = dual_receiver_->FrameForDecoding(max_wait_ms, render_time_ms, true, nullptr);
  int32_t decoded = 0;
  if (frame != nullptr && dual_decoder_ != nullptr) {
    Trace::Add(kTraceStream, kTraceVideoCoding, TraceId(), "Decoding frame %u with dual decoder",
               frame->TimeStamp());
    if (dual_decoder_->Decode(*frame, clock_->TimeInMilliseconds()) != 0) {
      Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
                 "Failed to decode frame with dual decoder");
      // This early exit has to return the frame itself, since it skips the common return at the
      // end.
      dual_receiver_->ReturnFrame(frame);
      return kVcmCodecError;
    }
    decoded = 1;
    // The frame is still needed for this comparison, so it is returned to the dual receiver only
    // afterwards.
    if (receiver_->IsDualCaughtUp(frame, *dual_receiver_)) {
      // The dual decoder reached the primary's position: its state becomes
      // the primary decoder's.
      Trace::Add(kTraceStream, kTraceVideoCoding, TraceId(), "Dual decoder caught up");
      // The order matters: the state must be copied while the clone still exists, decoder_ then
      // picks up the database's current decoder, and only after that is the clone released.
      codec_database_.CopyDecoder(*dual_decoder_);
      decoder_ = codec_database_.CurrentDecoder();
      codec_database_.ReleaseDecoder(dual_decoder_);
      dual_decoder_ = nullptr;
    }
  }
  if (frame != nullptr) dual_receiver_->ReturnFrame(frame);
  return decoded;
}

int32_t VideoCodingModuleImpl::DecodeStoredFrame(const StoredVideoFrame& frame) {
  CriticalSectionScoped cs(receive_crit_.get());
  // Loads into a member frame instead of one from a receiver, so there is nothing to return
  // afterwards. The lock taken above protects this shared frame as well as the decoder.
  if (frame_from_file_.LoadFromStored(frame) < 0) return kVcmMemoryError;
  return DecodeFrame(frame_from_file_);
}

int32_t VideoCodingModuleImpl::ResetDecoder() {
  CriticalSectionScoped cs(receive_crit_.get());
  // With no current decoder, the primary receiver, the timing and the scheduled request are left
  // alone; the dual side below is cleaned up in either case.
  if (decoder_ != nullptr) {
    receiver_->Init();
    timing_->Reset(false);
    // A request scheduled for frames that have just been discarded no longer applies.
    scheduled_key_request_ = false;
    decoder_->Restart();
  }
  if (dual_receiver_->CurrentState() != kPassive) dual_receiver_->Init();
  // The clone holds state copied before the reset, so it is released; a later handover in Decode
  // makes a new one.
  if (dual_decoder_ != nullptr) {
    codec_database_.ReleaseDecoder(dual_decoder_);
    dual_decoder_ = nullptr;
  }
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::GetReceiveCodec(VideoCodecRecord* settings) {
  CriticalSectionScoped cs(receive_crit_.get());
  if (settings == nullptr) return kVcmParameterError;
  return codec_database_.ReceiveCodec(settings) ? kVcmOk : kVcmGeneralError;
}

VideoCodecKind VideoCodingModuleImpl::ReceiveCodecType() {
  CriticalSectionScoped cs(receive_crit_.get());
  return codec_database_.ReceiveCodecKind();
}

// Offers each packet to the dual receiver first, if that is in use, and then to the primary. An
// error from the dual receiver returns early, so the primary does not get that packet. Other
// non-negative results are reported as kVcmOk.
int32_t VideoCodingModuleImpl::IncomingPacket(const uint8_t* payload, uint32_t payload_length,
                                              const RtpPacketInfo& header) {
  const uint16_t seq_num = header.header.sequenceNumber;
  const int32_t frame_type = static_cast<int32_t>(header.frameType);
  // An optional lets either branch construct the trace event while its scope still lasts to the
  // end of the method, covering the insertion into both receivers.
  std::optional<ScopedTraceEvent> event;
  if (frame_type == kFrameKindKey) {
    event.emplace(video_coding_impl::Category(), "VCM::PacketKeyFrame",
                  std::initializer_list<TraceEventArg>{{"seqnum", seq_num}});
  } else {
    event.emplace(video_coding_impl::Category(), "VCM::Packet",
                  std::initializer_list<TraceEventArg>{{"seqnum", seq_num}, {"type", frame_type}});
  }
  // Keeps the length consistent with a null pointer: a header that claims 500 bytes without a
  // payload becomes an empty packet instead of a read through null.
  if (payload == nullptr) payload_length = 0;
  const VCMVideoPacket packet(payload, payload_length, header, 0);

  if (dual_receiver_->CurrentState() != kPassive) {
    const int32_t result =
        dual_receiver_->InsertPacket(packet, header.video.width, header.video.height);
    // The flush answer is tested before the error test, as it needs a reset and not an error
    // return. Afterwards the packet still goes on to the primary receiver.
    if (result == kVcmFlushIndicator) {
      RequestKeyFrame();
      ResetDecoder();
    } else if (result < 0) {
      return result;
    }
  }
  const int32_t result = receiver_->InsertPacket(packet, header.video.width, header.video.height);
  if (result == kVcmFlushIndicator) {
    // The receiver dropped its frames: start again from a key frame.
    RequestKeyFrame();
    // The reset follows the request and also cancels any scheduled key frame, so the frames
    // flushed here do not lead to a second request from Process.
    ResetDecoder();
    return kVcmOk;
  }
  if (result < 0) return result;
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetMinimumPlayoutDelay(uint32_t min_playout_delay_ms) {
  // Goes to the primary timing without the module's receive lock, like the other delay methods
  // below.
  timing_->SetMinDelayBound(min_playout_delay_ms);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::SetRenderDelay(uint32_t time_ms) {
  timing_->SetRenderDelay(time_ms);
  return kVcmOk;
}

int32_t VideoCodingModuleImpl::TargetDelayMs() const {
  return static_cast<int32_t>(timing_->TargetDelayMs(kTraceDebug, false));
}

int32_t VideoCodingModuleImpl::ReceivedFrameCount(VCMFrameCount* frame_count) const {
  if (frame_count == nullptr) return kVcmParameterError;
  receiver_->ReceivedFrameCount(frame_count);
  return kVcmOk;
}

uint32_t VideoCodingModuleImpl::DiscardedPacketCount() const {
  return receiver_->DiscardedPacketCount();
}

int32_t VideoCodingModuleImpl::SetMinimumReceiveDelay(int32_t desired_delay_ms) {
  return receiver_->SetMinimumDelay(desired_delay_ms);
}

}  // namespace webrtc
