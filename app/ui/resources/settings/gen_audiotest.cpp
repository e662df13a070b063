// Writes the speaker test's sound: raw 16-bit little-endian PCM, 32 kHz,
// mono: three rising chimes (C5, E5, G5) of 0.4 s with soft edges, each
// followed by 0.2 s of silence, 1.8 s in all.
//
//   orbui_gen_audiotest <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace gen_audiotest_local {

constexpr int kRate = 32000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kToneSeconds = 0.4;
constexpr double kGapSeconds = 0.2;
constexpr double kEdgeSeconds = 0.02;
constexpr double kAmplitude = 0.35 * 32767;

void appendTone(std::vector<int16_t>* samples, double frequency) {
  const int tone = static_cast<int>(kToneSeconds * kRate);
  const int edge = static_cast<int>(kEdgeSeconds * kRate);
  for (int i = 0; i < tone; ++i) {
    double gain = 1.0;
    if (i < edge) gain = static_cast<double>(i) / edge;
    if (tone - i < edge) gain = static_cast<double>(tone - i) / edge;
    // The tone and its octave, a little softer, for a bell-like sound.
    const double t = static_cast<double>(i) / kRate;
    const double value = 0.8 * std::sin(2 * kPi * frequency * t) + 0.2 * std::sin(4 * kPi * frequency * t);
    samples->push_back(static_cast<int16_t>(std::lround(kAmplitude * gain * value)));
  }
  samples->insert(samples->end(), static_cast<size_t>(kGapSeconds * kRate), int16_t{0});
}

}  // namespace gen_audiotest_local

int main(int argc, char** argv) {
  namespace g = gen_audiotest_local;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::vector<int16_t> samples;
  for (const double frequency : {523.25, 659.25, 783.99}) g::appendTone(&samples, frequency);
  std::vector<unsigned char> bytes;
  bytes.reserve(samples.size() * 2);
  for (const int16_t s : samples) {
    const auto u = static_cast<uint16_t>(s);
    bytes.push_back(static_cast<unsigned char>(u & 0xff));
    bytes.push_back(static_cast<unsigned char>(u >> 8));
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
