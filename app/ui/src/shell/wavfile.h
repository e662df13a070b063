#pragma once
// Sounds as 16-bit PCM clips and their WAV files (RIFF, PCM, 16 bit). Plain
// C++ (no toolkit, no sound server), so the fuzz target links it alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbui {

// The largest file the readers take, and the most samples in it.
inline constexpr size_t kMaxWavSamples = 8u * 1024u * 1024u;
inline constexpr size_t kMaxWavFileBytes = 2 * kMaxWavSamples + 4096;

// 16-bit little-endian PCM.
struct SoundClip {
  std::string name;
  uint32_t rate = 16000;
  uint16_t channels = 1;
  std::vector<int16_t> samples;  // interleaved
};

// The WAV bytes of a clip (RIFF, PCM 16 bit).
std::string wavBytesOf(const SoundClip& clip);
// A RIFF WAV of 16-bit PCM (1 or 2 channels, 8000-48000 Hz, at most 16 MiB of
// samples); nullopt for anything else.
std::optional<SoundClip> readWav(std::string_view bytes);

}  // namespace orbui
