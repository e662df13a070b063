// WAV files of 16-bit PCM (see wavfile.h).

#include "shell/wavfile.h"

namespace orbui {

namespace wavfile_impl {

// Turns a SoundClip into the bytes of a WAV file and back. The byte helpers work in little-endian
// order whatever the host uses, and they check no bounds, so readWav() tests sizes before it calls
// them. The writer emits one fixed 44-byte header, while the reader walks the chunks and steps
// over unknown ones.
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>(v >> 8));
}
uint32_t GetU32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t GetU16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace wavfile_impl

using namespace wavfile_impl;

std::string wavBytesOf(const SoundClip& clip) {
  const uint32_t data = static_cast<uint32_t>(clip.samples.size() * 2);
  std::string out;
  out.reserve(44 + data);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 100 mono samples give 200 data bytes and 236
  // here.
  PutU32(&out, 36 + data);
  out += "WAVEfmt ";
  PutU32(&out, 16);
  PutU16(&out, 1);  // PCM
  PutU16(&out, clip.channels);
  PutU32(&out, clip.rate);
  PutU32(&out, clip.rate * clip.channels * 2);
  PutU16(&out, static_cast<uint16_t>(clip.channels * 2));
  PutU16(&out, 16);
  out += "data";
  PutU32(&out, data);
  for (const int16_t s : clip.samples) PutU16(&out, static_cast<uint16_t>(s));
  return out;
}

std::optional<SoundClip> readWav(std::string_view b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return std::nullopt;
  SoundClip clip;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string_view id = b.substr(at, 4);
    const uint32_t size = GetU32(b, at + 4);
    at += 8;
    // Written as a subtraction because at + size could wrap with a 32-bit size_t; the loop
    // condition keeps at within b.size().
    if (size > b.size() - at) return std::nullopt;
    if (id == "fmt ") {
      if (size < 16) return std::nullopt;
      const uint16_t format = GetU16(b, at);
      clip.channels = GetU16(b, at + 2);
      clip.rate = GetU32(b, at + 4);
      const uint16_t bits = GetU16(b, at + 14);
      if (format != 1 || bits != 16 || (clip.channels != 1 && clip.channels != 2) || clip.rate < 8000 ||
          clip.rate > 48000) {
        return std::nullopt;
      }
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat || size / 2 > kMaxWavSamples) return std::nullopt;
      // Drops an incomplete last frame: 10 bytes in stereo are 5 samples, and 5 / 2 * 2 keeps 4.
      const size_t count = size / 2 / clip.channels * clip.channels;
      clip.samples.resize(count);
      for (size_t i = 0; i < count; ++i) clip.samples[i] = static_cast<int16_t>(GetU16(b, at + 2 * i));
      return clip;
    }
    // Chunks are padded to an even length, so a size of 5 advances by 6.
    at += size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace orbui
