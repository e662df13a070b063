/*
 * Chooses the operation for the next output block in two stages. GetDecision first advances the
 * noise clock, notes which comfort noise is active and updates the filtered buffer level and the
 * time-scaling hold-off; the variant then compares the timestamp playout expects with that of the
 * first buffered packet. The normal variant sorts the case into comfort noise, no packet, expected
 * packet or future packet and may time-scale, while the fax variant only plays, continues noise or
 * reports a gap. State carries over from block to block, so the caller must report back through
 * NoteExpandDecision, SetSampleMemory and SetPrevTimeScale, and pass the true last mode.
 */
#include "modules/audio_coding/neteq4/decision_logic.h"

#include <algorithm>
#include <cassert>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace decision_logic {

// Sample counters and timestamp differences run modulo 2^32.
int32_t WrapAdd(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the sum is formed unsigned: 2147483647 + 80 becomes
  // -2147483569.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool IsTimeScaleMode(int last_mode) {
  return last_mode == kModeAccelerate || last_mode == kModeAccelerateOther || last_mode == kModePreemptiveExpand ||
         last_mode == kModePreemptiveExpandOther;
}

bool IsCngMode(int last_mode) { return last_mode == kModeRfc3389Cng || last_mode == kModeCodecInternalCng; }

}  // namespace decision_logic

DecisionLogic* DecisionLogic::Create(int trace_id, int fs_hz, int output_size_samples, int playout_mode,
                                     const DecoderDatabase* decoder_database, const PacketBuffer* packet_buffer,
                                     DelayManager* delay_manager, BufferLevelFilter* buffer_level_filter) {
  switch (playout_mode) {
    case kPlayoutOn:
    case kPlayoutStreaming:
      return new DecisionLogicNormal(trace_id, fs_hz, output_size_samples, playout_mode, decoder_database,
                                     packet_buffer, delay_manager, buffer_level_filter);
    case kPlayoutFax:
    case kPlayoutOff:
      return new DecisionLogicFax(trace_id, fs_hz, output_size_samples, playout_mode, decoder_database, packet_buffer,
                                  delay_manager, buffer_level_filter);
    // A mode without a variant stops a debug build; with asserts compiled out the caller gets null
    // and must check for it.
    default: assert(false && "false"); return nullptr;
  }
}

DecisionLogic::DecisionLogic(int trace_id, int fs_hz, int output_size_samples, int playout_mode,
                             const DecoderDatabase* decoder_database, const PacketBuffer* packet_buffer,
                             DelayManager* delay_manager, BufferLevelFilter* buffer_level_filter)
    : trace_id_(trace_id),
      decoder_database_(decoder_database),
      packet_buffer_(packet_buffer),
      delay_manager_(delay_manager),
      buffer_level_filter_(buffer_level_filter),
      playout_mode_(playout_mode) {
  // This changes the borrowed delay manager: creating a logic object switches its streaming mode
  // on or off to match the playout mode.
  delay_manager_->SetStreamingMode(playout_mode_ == kPlayoutStreaming);
  SetSampleRate(fs_hz, output_size_samples);
}

void DecisionLogic::SetSampleRate(int fs_hz, int output_size_samples) {
  const bool supported = fs_hz == 8000 || fs_hz == 16000 || fs_hz == 32000 || fs_hz == 48000;
  assert(supported && "fs_hz == 8000 || fs_hz == 16000 || fs_hz == 32000 || fs_hz == 48000");
  if (!supported) return;
  // The rate as a multiple of 8 kHz, 1, 2, 4 or 6, which scales sample counts that stand for a
  // fixed time.
  fs_mult_ = fs_hz / 8000;
  output_size_samples_ = output_size_samples;
}

// Leaves the sample rate, output size and playout mode alone. The hold-off becomes 0, so
// time-scaling is allowed at once, whereas SoftReset and construction start a full hold-off.
void DecisionLogic::Reset() {
  cng_state_ = kCngIdle;
  generated_noise_samples_ = 0;
  packet_length_samples_ = 0;
  sample_memory_ = 0;
  prev_time_scale_ = false;
  timescale_hold_off_ = 0;
  num_consecutive_expands_ = 0;
}

// Keeps the comfort-noise state, the noise clock and the count of consecutive expands, which Reset
// clears.
void DecisionLogic::SoftReset() {
  packet_length_samples_ = 0;
  sample_memory_ = 0;
  prev_time_scale_ = false;
  timescale_hold_off_ = kMinTimescaleInterval;
}

int DecisionLogic::BufferedSamples(const SyncBuffer& sync_buffer, const Expand& expand,
                                   int decoder_frame_length) const {
  // The overlap is not counted as playable audio, so this part can be negative when less than the
  // overlap lies ahead. The casts to int keep the subtraction signed.
  const int samples_left = static_cast<int>(sync_buffer.FutureLength()) - static_cast<int>(expand.overlap_length());
  return samples_left + packet_buffer_->PacketCount() * decoder_frame_length;
}

void DecisionLogic::TraceDebug(const char* text) const {
  if (debug_traced_) Trace::AddText(kTraceDebug, kTraceVoice, trace_id_, text);
}

int32_t DecisionLogic::NoiseLead(uint32_t target_timestamp, uint32_t available_timestamp) const {
  // The sign tells whether the packet is due: zero or more means that noise has filled the gap up
  // to it. The unsigned sum survives timestamp wrap: noise 160, target 4294967200 and available 64
  // give exactly 0.
  return static_cast<int32_t>(static_cast<uint32_t>(generated_noise_samples_) + target_timestamp - available_timestamp);
}

Operation DecisionLogic::GetDecision(const SyncBuffer& sync_buffer, const Expand& expand, int decoder_frame_length,
                                     const RtpHeader* packet_header, int last_mode, bool play_dtmf,
                                     bool* reset_decoder) {
  // The block just put out by concealment or noise counts as elapsed time. This must come before
  // the variant runs, which measures the gap with NoiseLead.
  if (last_mode == kModeExpand || decision_logic::IsCngMode(last_mode)) {
    generated_noise_samples_ = decision_logic::WrapAdd(generated_noise_samples_, output_size_samples_);
    // After an expand the state stays as it was, so noise can resume after it; StopCng or Reset
    // returns it to idle.
    if (last_mode == kModeRfc3389Cng) cng_state_ = kCngRfc3389Active;
    if (last_mode == kModeCodecInternalCng) cng_state_ = kCngCodecActive;
  }
  // Whether this decision's debug lines would be written, asked once.
  debug_traced_ = Trace::ShouldAdd(kTraceDebug, kTraceVoice, trace_id_);
  const int buffered_samples = BufferedSamples(sync_buffer, expand, decoder_frame_length);
  if (packet_header != nullptr && debug_traced_) {
    Trace::Add(
        kTraceDebug, kTraceVoice, trace_id_, "GetDecision: sn=%u ts=%lu buffer=%u frame_sample=%d buffer_sample=%d",
        static_cast<unsigned>(packet_header->sequenceNumber), static_cast<unsigned long>(packet_header->timestamp),
        static_cast<unsigned>(packet_buffer_->PacketCount()), decoder_frame_length, buffered_samples);
  }
  // The flag survives only if the last mode confirms that time-scaling took place; otherwise the
  // remembered sample count must not correct the level.
  prev_time_scale_ = prev_time_scale_ && decision_logic::IsTimeScaleMode(last_mode);
  // Runs before the variant, so that its limits are checked against the level and hold-off of this
  // block.
  UpdateBufferLevel(buffered_samples, last_mode);
  return GetDecisionSpecialized(sync_buffer, expand, decoder_frame_length, packet_header, last_mode, play_dtmf,
                                reset_decoder);
}

void DecisionLogic::UpdateBufferLevel(int buffered_samples, int last_mode) {
  // During comfort noise the filtered level is frozen, but the hold-off below still counts down.
  if (!decision_logic::IsCngMode(last_mode)) {
    buffer_level_filter_->SetTargetLevel(delay_manager_->BaseTargetLevel());
    // Whole packets only: 1000 samples with a packet length of 320 count as 3. An unset packet
    // length counts as an empty buffer, which also avoids dividing by zero.
    const int buffer_size_packets = packet_length_samples_ > 0 ? buffered_samples / packet_length_samples_ : 0;
    int stretched = 0;
    if (prev_time_scale_) {
      stretched = sample_memory_;
      // The decrement below follows in the same call, so the current decision sees 10 and the nine
      // after it see 9 down to 1; the next one sees 0 and may time-scale again.
      timescale_hold_off_ = kMinTimescaleInterval;
    }
    // The filter subtracts the stretched samples as a share of a packet: 80 samples with a packet
    // length of 160 lower the level by 128, half a packet in Q8.
    buffer_level_filter_->Update(buffer_size_packets, stretched, packet_length_samples_);
    // Clearing the flag makes one time-scaling correct the level just once, although
    // sample_memory_ keeps its value.
    prev_time_scale_ = false;
  }
  timescale_hold_off_ = std::max(timescale_hold_off_ - 1, 0);
}

// ---- normal and streaming playout ------------------------------------------

Operation DecisionLogicNormal::GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand,
                                                      int decoder_frame_length, const RtpHeader* packet_header,
                                                      int last_mode, bool play_dtmf, bool* reset_decoder) {
  assert((playout_mode_ == kPlayoutOn || playout_mode_ == kPlayoutStreaming) &&
         "playout_mode_ == kPlayoutOn || playout_mode_ == kPlayoutStreaming");
  // The last decision failed: never stay in error.
  if (last_mode == kModeError) return packet_header == nullptr ? kExpand : kUndefined;

  const uint32_t target_timestamp = sync_buffer.EndTimestamp();
  // The 0 used without a packet is never compared, as that case returns before the timestamps are
  // examined.
  const uint32_t available_timestamp = packet_header != nullptr ? packet_header->timestamp : 0;
  // Comfort-noise packets are handled ahead of the expand limit and the timestamp checks, so
  // neither a long concealment nor an old timestamp leads to a reset for them.
  if (packet_header != nullptr && decoder_database_->IsComfortNoise(packet_header->payloadType)) {
    return CngOperation(last_mode, target_timestamp, available_timestamp);
  }
  if (packet_header == nullptr) return NoPacket(play_dtmf);

  // Reached only with a packet in hand: an empty buffer may go on concealing past the limit, and
  // the reset comes with the first ordinary packet after more than 100 expands.
  if (num_consecutive_expands_ > kMaxConsecutiveExpands) {
    TraceDebug("Too many expands. Reset");
    *reset_decoder = true;
    return kNormal;
  }

  if (debug_traced_) {
    const int target_level = delay_manager_->TargetLevel(0);
    int lower = 0;
    int higher = 0;
    delay_manager_->BufferLimits(&lower, &higher);
    const int filtered = buffer_level_filter_->FilteredLevel();
    Trace::Add(kTraceDebug, kTraceVoice, trace_id_,
               "DecisionLogicNormal: target=%lu avail=%lu leap=%lu render=(%d,%d) low=(%d,%d) high=(%d,%d) "
               "current=(%d,%d) prev=%d dtmf=%d expands=%d hold=%d",
               static_cast<unsigned long>(target_timestamp), static_cast<unsigned long>(available_timestamp),
               static_cast<unsigned long>(available_timestamp - target_timestamp), target_level >> 8, target_level,
               lower >> 8, lower, higher >> 8, higher, filtered >> 8, filtered, last_mode, play_dtmf ? 1 : 0,
               num_consecutive_expands_, timescale_hold_off_);
  }

  if (target_timestamp == available_timestamp) return ExpectedPacketAvailable(last_mode, play_dtmf);
  // The comparison allows for wrap, so a packet just after timestamp 0 is still newer than a
  // target just below 2^32.
  if (IsNewerTimestamp(available_timestamp, target_timestamp)) {
    return FuturePacketAvailable(sync_buffer, expand, decoder_frame_length, last_mode, target_timestamp,
                                 available_timestamp, play_dtmf);
  }
  // Older than what playout expects, as after a new stream or codec.
  TraceDebug("New stream. Reset");
  return kUndefined;
}

Operation DecisionLogicNormal::CngOperation(int last_mode, uint32_t target_timestamp, uint32_t available_timestamp) {
  TraceDebug("condition=CngOperation");
  int32_t diff = NoiseLead(target_timestamp, available_timestamp);
  // The target level is in Q8 packets, so the shift gives samples: level 512 with a packet length
  // of 160 is 320.
  const int32_t optimal = (delay_manager_->TargetLevel(0) * packet_length_samples_) >> 8;
  // The wait beyond the target. With optimal 320 and diff -800 the excess is 480, more than 160,
  // so the noise clock gains 480 and diff becomes -320.
  const int32_t excess = static_cast<int32_t>(0u - static_cast<uint32_t>(diff) - static_cast<uint32_t>(optimal));
  if (excess > optimal / 2) {
    // The packet would wait more than 1.5 times the target: the noise
    // clock jumps ahead so that it waits only the target.
    generated_noise_samples_ = decision_logic::WrapAdd(generated_noise_samples_, excess);
    diff = decision_logic::WrapAdd(diff, excess);
  }
  // A packet that is early waits only while its kind of noise is already playing; after any other
  // mode it is used at once, so that noise can start.
  if (diff < 0 && last_mode == kModeRfc3389Cng) {
    TraceDebug("decision=kRfc3389CngNoPacket");
    return kRfc3389CngNoPacket;
  }
  TraceDebug("decision=kRfc3389Cng");
  return kRfc3389Cng;
}

Operation DecisionLogicNormal::NoPacket(bool play_dtmf) {
  TraceDebug("condition=NoPacket");
  // Active noise takes precedence over a telephone event, and an event over concealment.
  if (cng_state_ == kCngRfc3389Active) {
    TraceDebug("decisnon=kRfc3389CngNoPacket");
    return kRfc3389CngNoPacket;
  }
  if (cng_state_ == kCngCodecActive) {
    TraceDebug("decisnon=kCodecInternalCng");
    return kCodecInternalCng;
  }
  if (play_dtmf) {
    TraceDebug("decisnon=kDtmf");
    return kDtmf;
  }
  TraceDebug("decisnon=kExpand");
  return kExpand;
}

Operation DecisionLogicNormal::ExpectedPacketAvailable(int last_mode, bool play_dtmf) {
  TraceDebug("condition=ExpectedPacketAvailable");
  // Straight after concealment, or with a telephone event pending, the packet is played without
  // time-scaling whatever the level.
  if (last_mode != kModeExpand && !play_dtmf) {
    int lower = 0;
    int higher = 0;
    delay_manager_->BufferLimits(&lower, &higher);
    const int filtered = buffer_level_filter_->FilteredLevel();
    const bool time_scale_allowed = timescale_hold_off_ == 0;
    // At four times the higher limit the buffer is so full that the hold-off is ignored. With
    // higher at 1024, a level of 1024 accelerates only when the hold-off is 0, but 4096 does so in
    // any case.
    if ((filtered >= higher && time_scale_allowed) || filtered >= 4 * higher) {
      TraceDebug("decision=kAccelerate");
      return kAccelerate;
    }
    // Lengthening has no such override: a low buffer waits for the hold-off to end.
    if (filtered < lower && time_scale_allowed) {
      TraceDebug("decision=kPreemptiveExpand");
      return kPreemptiveExpand;
    }
  }
  TraceDebug("decision=kNormal");
  return kNormal;
}

Operation DecisionLogicNormal::FuturePacketAvailable(const SyncBuffer& sync_buffer, const Expand& expand,
                                                     int decoder_frame_length, int last_mode, uint32_t target_timestamp,
                                                     uint32_t available_timestamp, bool play_dtmf) {
  TraceDebug("condition=FuturePacketAvailable");
  // The caller has checked that the packet is newer, so this unsigned difference is the true gap,
  // even across a wrap.
  const uint32_t leap = available_timestamp - target_timestamp;
  // The gap is measured in output blocks below. With blocks of 80 and a leap of 320, concealment
  // goes on after 1, 2 or 3 expands; after 4 the gap is filled, 320 is no longer greater than 320,
  // and the packet is merged. A level above target or 10 expands ends the wait sooner.
  const uint32_t output_size = static_cast<uint32_t>(output_size_samples_);
  const int target_level = delay_manager_->TargetLevel(0);
  // Keep concealing a little longer while the packet is only late.
  if (last_mode == kModeExpand && leap < 100u * output_size && num_consecutive_expands_ < 10 &&
      leap > output_size * static_cast<uint32_t>(num_consecutive_expands_) &&
      buffer_level_filter_->FilteredLevel() <= target_level) {
    if (play_dtmf) {
      TraceDebug("decision=kDtmf");
      return kDtmf;
    }
    TraceDebug("decision=kExpand (consecutive)");
    return kExpand;
  }

  const int buffered_samples = BufferedSamples(sync_buffer, expand, decoder_frame_length);
  if (decision_logic::IsCngMode(last_mode)) {
    // Noise ends when it has covered the gap, or early when more than four times the target is
    // buffered, as waiting longer would only add delay. At level 512 and packet length 160 that is
    // above 1280 samples.
    if (NoiseLead(target_timestamp, available_timestamp) >= 0 ||
        buffered_samples > 4 * ((target_level * packet_length_samples_) >> 8)) {
      TraceDebug("decision=kNormal");
      return kNormal;
    }
    if (last_mode == kModeRfc3389Cng) {
      TraceDebug("decision=kRfc3389CngNoPacket");
      return kRfc3389CngNoPacket;
    }
    TraceDebug("decision=kCodecInternalCng");
    return kCodecInternalCng;
  }

  // After concealment the waiting packet is joined to it even though the gap is not filled. The
  // second case needs packets shorter than one output block and more than 20 ms buffered, 160
  // samples at 8 kHz or 960 at 48 kHz.
  if (last_mode == kModeExpand || (decoder_frame_length < output_size_samples_ && buffered_samples > 160 * fs_mult_)) {
    TraceDebug("decision=kMerge");
    return kMerge;
  }
  if (play_dtmf) {
    TraceDebug("decision=kDtmf");
    return kDtmf;
  }
  // The gap has just been met after ordinary playout, so concealment starts here; the following
  // decisions judge how long it lasts.
  TraceDebug("decision=kExpand");
  return kExpand;
}

// ---- fax and off playout ---------------------------------------------------

Operation DecisionLogicFax::GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& /*expand*/,
                                                   int /*decoder_frame_length*/, const RtpHeader* packet_header,
                                                   int /*last_mode*/, bool /*play_dtmf*/, bool* /*reset_decoder*/) {
  assert((playout_mode_ == kPlayoutFax || playout_mode_ == kPlayoutOff) &&
         "playout_mode_ == kPlayoutFax || playout_mode_ == kPlayoutOff");
  const uint32_t target_timestamp = sync_buffer.EndTimestamp();
  const uint32_t available_timestamp = packet_header != nullptr ? packet_header->timestamp : 0;
  if (packet_header != nullptr && decoder_database_->IsComfortNoise(packet_header->payloadType)) {
    // Unlike the normal variant, an early noise packet waits its full time: the noise clock is
    // never moved ahead, and the last mode plays no part.
    return NoiseLead(target_timestamp, available_timestamp) >= 0 ? kRfc3389Cng : kRfc3389CngNoPacket;
  }
  if (packet_header == nullptr) {
    // Active noise goes on through an empty buffer; the off and fax results apply only when no
    // noise is running.
    if (cng_state_ == kCngRfc3389Active) return kRfc3389CngNoPacket;
    if (cng_state_ == kCngCodecActive) return kCodecInternalCng;
    return playout_mode_ == kPlayoutOff ? kOffNoPacket : kFaxNoPacket;
  }
  // A packet is also due once generated noise has covered its gap: with target 1000, available
  // 1160 and 160 samples of noise the lead is 0. Packets older than the target pass too, where the
  // normal variant asks for a reset.
  if (target_timestamp == available_timestamp || NoiseLead(target_timestamp, available_timestamp) >= 0) {
    return kNormal;
  }
  if (cng_state_ == kCngRfc3389Active) return kRfc3389CngNoPacket;
  if (cng_state_ == kCngCodecActive) return kCodecInternalCng;
  // The packet lies ahead and no noise is active, so the caller is told of the gap with the code
  // for its mode; this variant never conceals, merges or time-scales.
  return playout_mode_ == kPlayoutOff ? kOffFuturePacket : kFaxFuturePacket;
}

}  // namespace webrtc
