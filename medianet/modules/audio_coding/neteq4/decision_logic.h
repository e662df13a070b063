#pragma once
// What a voice channel does with its next output block: play the packet
// due, merge it after concealment, conceal a missing packet, shorten or
// lengthen the buffered audio, play comfort noise or a telephone event.
// The decision rests on the timestamp playout expects next, the header of
// the first buffered packet, how much audio is buffered, the delay
// manager's target level and limits, the filtered buffer level and what
// was played last. DecisionLogic holds the shared state and the common
// first half of a decision; the variant chosen by the playout mode supplies
// the rest: DecisionLogicNormal for normal and streaming playout,
// DecisionLogicFax for fax and off. No locking: the voice channel
// serialises its playout path.

#include <cstdint>

#include "kit/decoder_database.h"
#include "kit/expand.h"
#include "kit/sync_buffer.h"
#include "modules/audio_coding/neteq4/buffer_level_filter.h"
#include "modules/audio_coding/neteq4/delay_manager.h"
#include "modules/audio_coding/neteq4/packet_buffer.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// The result of a decision.
enum Operation : int {
  kNormal = 0,              // the packet due is there: play it
  kMerge = 1,               // play the next packet joined to the concealed audio before it
  kExpand = 2,              // no packet is due: conceal
  kAccelerate = 3,          // above the higher limit: play and shorten
  kPreemptiveExpand = 4,    // below the lower limit: play and lengthen
  kRfc3389Cng = 5,          // a comfort-noise packet is due
  kRfc3389CngNoPacket = 6,  // go on with comfort noise from the last parameters
  kCodecInternalCng = 7,    // go on with the codec's own comfort noise
  kDtmf = 8,                // play the pending telephone event
  kOffNoPacket = 9,
  kOffFuturePacket = 10,
  kFaxNoPacket = 11,
  kFaxFuturePacket = 12,
  kUndefined = -1,  // no decision: the caller resets its decoding state
};

enum NetEqPlayoutMode : int {
  kPlayoutOn = 0,
  kPlayoutOff = 1,
  kPlayoutFax = 2,
  kPlayoutStreaming = 3,
};

// What the caller last did, passed with every decision. The voice channel
// sets kModeAccelerate after an acceleration and kModePreemptiveExpand
// after a pre-emptive expansion; 4 and 7 are the other time-scaling
// outcomes.
enum DecisionLastMode : int {
  kModeNormal = 0,
  kModeExpand = 1,
  kModeMerge = 2,
  kModeAccelerate = 3,
  kModeAccelerateOther = 4,
  kModePreemptiveExpand = 6,
  kModePreemptiveExpandOther = 7,
  kModeRfc3389Cng = 9,
  kModeCodecInternalCng = 10,
  kModeError = 12,
};

class DecisionLogic {
 public:
  enum CngState : int {
    kCngIdle = 0,
    kCngRfc3389Active = 1,
    kCngCodecActive = 2,
  };

  // Decisions after a time-scaling operation (and after construction or
  // SoftReset) during which no time-scaling is chosen, plus one.
  static constexpr int kMinTimescaleInterval = 11;
  static constexpr int kMaxConsecutiveExpands = 100;

  // The variant for the playout mode, owned by the caller; null for a mode
  // that none serves. The collaborators are borrowed.
  static DecisionLogic* Create(int trace_id, int fs_hz, int output_size_samples, int playout_mode,
                               const DecoderDatabase* decoder_database, const PacketBuffer* packet_buffer,
                               DelayManager* delay_manager, BufferLevelFilter* buffer_level_filter);

  DecisionLogic(int trace_id, int fs_hz, int output_size_samples, int playout_mode,
                const DecoderDatabase* decoder_database, const PacketBuffer* packet_buffer, DelayManager* delay_manager,
                BufferLevelFilter* buffer_level_filter);
  virtual ~DecisionLogic() = default;
  DecisionLogic(const DecisionLogic&) = delete;
  DecisionLogic& operator=(const DecisionLogic&) = delete;

  // 8000, 16000, 32000 or 48000 Hz; another rate leaves the settings as
  // they were.
  void SetSampleRate(int fs_hz, int output_size_samples);
  void Reset();
  void SoftReset();

  // header: that of the first buffered packet, null when the buffer is
  // empty. decoder_frame_length: samples one packet decodes to. Sets
  // *reset_decoder to true when the caller must reset its decoding state
  // (never to false).
  Operation GetDecision(const SyncBuffer& sync_buffer, const Expand& expand, int decoder_frame_length,
                        const RtpHeader* packet_header, int last_mode, bool play_dtmf, bool* reset_decoder);

  // After every decision, with (decision == kExpand).
  void NoteExpandDecision(bool expand) { num_consecutive_expands_ = expand ? num_consecutive_expands_ + 1 : 0; }

  void SetSampleMemory(int value) { sample_memory_ = value; }
  void SetPrevTimeScale(bool value) { prev_time_scale_ = value; }
  int PlayoutMode() const { return playout_mode_; }
  void StopCng() { cng_state_ = kCngIdle; }
  void SetGeneratedNoiseSamples(int value) { generated_noise_samples_ = value; }
  int GeneratedNoiseSamples() const { return generated_noise_samples_; }
  int PacketLengthSamples() const { return packet_length_samples_; }
  void SetPacketLengthSamples(int value) { packet_length_samples_ = value; }
  int CngStateValue() const { return cng_state_; }
  int FsMult() const { return fs_mult_; }
  int OutputSizeSamples() const { return output_size_samples_; }
  int TimescaleHoldOff() const { return timescale_hold_off_; }
  int ConsecutiveExpands() const { return num_consecutive_expands_; }

 protected:
  virtual Operation GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand,
                                           int decoder_frame_length, const RtpHeader* packet_header, int last_mode,
                                           bool play_dtmf, bool* reset_decoder) = 0;

  // Samples ahead of the playout point plus those of the buffered packets.
  int BufferedSamples(const SyncBuffer& sync_buffer, const Expand& expand, int decoder_frame_length) const;
  void UpdateBufferLevel(int buffered_samples, int last_mode);
  // generated noise + target - available, modulo 2^32, read signed.
  int32_t NoiseLead(uint32_t target_timestamp, uint32_t available_timestamp) const;
  // A debug line of the decision in progress.
  void TraceDebug(const char* text) const;

  int32_t trace_id_;
  const DecoderDatabase* decoder_database_;
  const PacketBuffer* packet_buffer_;
  DelayManager* delay_manager_;
  BufferLevelFilter* buffer_level_filter_;
  int32_t fs_mult_ = 1;
  int32_t output_size_samples_ = 0;
  int32_t cng_state_ = kCngIdle;
  int32_t generated_noise_samples_ = 0;
  int32_t packet_length_samples_ = 0;
  int32_t sample_memory_ = 0;
  bool prev_time_scale_ = false;
  int32_t timescale_hold_off_ = kMinTimescaleInterval;
  int32_t num_consecutive_expands_ = 0;
  const int32_t playout_mode_;
  bool debug_traced_ = false;  // set at the start of each decision
};

class DecisionLogicNormal : public DecisionLogic {
 public:
  using DecisionLogic::DecisionLogic;

 protected:
  Operation GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand, int decoder_frame_length,
                                   const RtpHeader* packet_header, int last_mode, bool play_dtmf,
                                   bool* reset_decoder) override;

 private:
  Operation CngOperation(int last_mode, uint32_t target_timestamp, uint32_t available_timestamp);
  Operation NoPacket(bool play_dtmf);
  Operation ExpectedPacketAvailable(int last_mode, bool play_dtmf);
  Operation FuturePacketAvailable(const SyncBuffer& sync_buffer, const Expand& expand, int decoder_frame_length,
                                  int last_mode, uint32_t target_timestamp, uint32_t available_timestamp,
                                  bool play_dtmf);
};

class DecisionLogicFax : public DecisionLogic {
 public:
  using DecisionLogic::DecisionLogic;

 protected:
  Operation GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand, int decoder_frame_length,
                                   const RtpHeader* packet_header, int last_mode, bool play_dtmf,
                                   bool* reset_decoder) override;
};

}  // namespace webrtc
