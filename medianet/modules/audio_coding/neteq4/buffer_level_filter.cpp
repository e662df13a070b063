#include "modules/audio_coding/neteq4/buffer_level_filter.h"

#include "kit/trace.h"

namespace webrtc {

BufferLevelFilter::BufferLevelFilter(int trace_id) : trace_id_(trace_id) { Reset(); }

void BufferLevelFilter::Reset() {
  filtered_current_level_ = 0;
  level_factor_ = 200;
}

void BufferLevelFilter::Update(int buffer_size_packets, int time_stretched_samples, int packet_len_samples) {
  const int32_t input_q8 = buffer_size_packets * 256;
  if (input_q8 != filtered_current_level_) {
    const int32_t old_level = filtered_current_level_;
    const int32_t new_level = ((level_factor_ * old_level) >> 8) + (256 - level_factor_) * buffer_size_packets;
    // Truncation can keep the filter from moving towards the input: then
    // it takes the input.
    filtered_current_level_ = new_level == old_level ? input_q8 : new_level;
  }
  // Samples added or removed by time-scaling are not buffer content.
  if (time_stretched_samples != 0 && packet_len_samples > 0) {
    filtered_current_level_ -= (time_stretched_samples * 256) / packet_len_samples;
    if (filtered_current_level_ < 0) filtered_current_level_ = 0;
  }
  Trace::Add(kTraceDebug, kTraceVoice, trace_id_,
             "BufferLevel: buffer=%d factor=%d current=(%d,%d) stretched=%d frame_sample=%d", buffer_size_packets,
             level_factor_, filtered_current_level_ >> 8, filtered_current_level_, time_stretched_samples,
             packet_len_samples);
}

void BufferLevelFilter::SetTargetLevel(int /*target_buffer_level*/) { level_factor_ = 245; }

}  // namespace webrtc
