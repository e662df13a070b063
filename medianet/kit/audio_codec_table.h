#pragma once
// Audio codec descriptions (VoiceCodec) and the kit's table of them, looked
// up by name (without regard to case), sampling rate and channels.

#include <cstdint>

namespace webrtc {

constexpr int kVoiceCodecNameLength = 32;

struct VoiceCodec {
  int32_t pltype;                      // RTP payload type
  char plname[kVoiceCodecNameLength];  // NUL-terminated, compared without regard to case
  int32_t plfreq;                      // sampling rate in Hz
  int32_t pacsize;                     // samples per packet
  int32_t channels;
  int32_t rate;            // bit/s
  int32_t packet_time_ms;  // packet time in ms
};

class AudioCodecTable {
 public:
  static int NumberOfCodecs();
  // The row at index (0 .. NumberOfCodecs() - 1): 0, or -1 for a bad index
  // or a null output.
  static int Codec(int index, VoiceCodec* codec);
  // The row with that name, sampling rate and channel count: 0, or -1 when
  // there is none (the output is then left alone) or an argument is null.
  static int Codec(const char* name, int plfreq, int channels, VoiceCodec* codec);
};

}  // namespace webrtc
