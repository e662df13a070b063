#pragma once
// Concealment bookkeeping of a receiving voice channel. Nothing is
// synthesised here: the object keeps the overlap length (1 ms of samples
// at the stream's rate) that playout and the decision logic reckon with,
// and counts the expansions it is told about.

#include <cstddef>
#include <cstdint>

namespace webrtc {

class BackgroundNoise;
class RandomVector;
class SyncBuffer;

class Expand {
 public:
  // The noise and random sources are not used and may be null; the sync
  // buffer is borrowed.
  Expand(BackgroundNoise* background_noise, SyncBuffer* sync_buffer, RandomVector* random_vector, int fs_hz,
         size_t num_channels)
      : sync_buffer_(sync_buffer),
        fs_hz_(fs_hz),
        num_channels_(num_channels),
        overlap_length_(fs_hz > 0 ? static_cast<size_t>(fs_hz / 1000) : 0) {
    (void)background_noise;
    (void)random_vector;
  }

  size_t overlap_length() const { return overlap_length_; }
  int fs_hz() const { return fs_hz_; }
  size_t num_channels() const { return num_channels_; }
  SyncBuffer* sync_buffer() const { return sync_buffer_; }

  // Expansions since construction or Reset, and in a row.
  void NoteExpand() {
    ++expand_count_;
    ++consecutive_expands_;
  }
  void NoteOtherOperation() { consecutive_expands_ = 0; }
  uint32_t expand_count() const { return expand_count_; }
  uint32_t consecutive_expands() const { return consecutive_expands_; }
  void Reset() {
    expand_count_ = 0;
    consecutive_expands_ = 0;
  }

 private:
  SyncBuffer* sync_buffer_;
  int fs_hz_;
  size_t num_channels_;
  size_t overlap_length_;
  uint32_t expand_count_ = 0;
  uint32_t consecutive_expands_ = 0;
};

}  // namespace webrtc
