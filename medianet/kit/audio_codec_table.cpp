/*
 * Looks codec rows up in a constant table, by index or by name, sampling rate and channel count,
 * and copies the match into the caller's VoiceCodec. Both lookups check their arguments first and
 * hand a row over through Fill, so a failed call leaves the output as it was.
 */
#include "kit/audio_codec_table.h"

#include <strings.h>

#include <cstring>

namespace kit_audio_codec_table {

struct Row {
  int32_t pltype;
  const char* name;
  int32_t plfreq;
  int32_t pacsize;
  int32_t channels;
  int32_t rate;
  int32_t packet_time_ms;
};

// CN has one row per sampling rate, so the rate decides among them: CN at 16000 Hz gives payload
// type 98. Apart from red, pacsize equals plfreq * packet_time_ms / 1000, as in 16000 * 20 / 1000
// = 320.
constexpr Row kRows[] = {
    {0, "PCMU", 8000, 160, 1, 64000, 20},
    {8, "PCMA", 8000, 160, 1, 64000, 20},
    {9, "G722", 16000, 320, 1, 64000, 20},
    {13, "CN", 8000, 160, 1, 0, 20},
    {98, "CN", 16000, 320, 1, 0, 20},
    {99, "CN", 32000, 640, 1, 0, 20},
    {100, "CN", 48000, 960, 1, 0, 20},
    {106, "telephone-event", 8000, 160, 1, 0, 20},
    {127, "red", 8000, 0, 1, 0, 20},
};
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

void Fill(const Row& row, webrtc::VoiceCodec* codec) {
  codec->pltype = row.pltype;
  // Clearing the array and copying at most one byte less than its size keeps the name
  // NUL-terminated.
  memset(codec->plname, 0, sizeof codec->plname);
  strncpy(codec->plname, row.name, sizeof codec->plname - 1);
  codec->plfreq = row.plfreq;
  codec->pacsize = row.pacsize;
  codec->channels = row.channels;
  codec->rate = row.rate;
  codec->packet_time_ms = row.packet_time_ms;
}

}  // namespace kit_audio_codec_table

namespace webrtc {

int AudioCodecTable::NumberOfCodecs() { return kit_audio_codec_table::kRowCount; }

int AudioCodecTable::Codec(int index, VoiceCodec* codec) {
  if (codec == nullptr || index < 0 || index >= kit_audio_codec_table::kRowCount) return -1;
  kit_audio_codec_table::Fill(kit_audio_codec_table::kRows[index], codec);
  return 0;
}

int AudioCodecTable::Codec(const char* name, int plfreq, int channels, VoiceCodec* codec) {
  if (name == nullptr || codec == nullptr) return -1;
  for (const kit_audio_codec_table::Row& row : kit_audio_codec_table::kRows) {
    if (strcasecmp(row.name, name) == 0 && row.plfreq == plfreq && row.channels == channels) {
      kit_audio_codec_table::Fill(row, codec);
      return 0;
    }
  }
  return -1;
}

}  // namespace webrtc
