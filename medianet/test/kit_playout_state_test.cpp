/*
 * Checks the bookkeeping behind audio playout with fixed numbers: the sync buffer's read position,
 * the expand counters, timestamp scaling by payload type, receive statistics and the codec table.
 * Each test builds its own local objects, so nothing carries over between tests. Within a test the
 * calls run in order on the same objects, and later expectations depend on the state earlier calls
 * left.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/audio_codec_table.h"
#include "kit/audio_receive_statistics.h"
#include "kit/decoder_database.h"
#include "kit/expand.h"
#include "kit/sync_buffer.h"
#include "kit/timestamp_scaler.h"

namespace kit_playout_state_test {

TEST(KitSyncBufferTest, PlayoutPositionAtTheOverlap) {
  // The voice channel's set-up at 16 kHz: 2 x 5760 samples, next index
  // moved back by the overlap so that only the overlap lies ahead.
  const int fs_hz = 16000;
  const size_t fs_mult = fs_hz / 8000;
  webrtc::SyncBuffer sync(1, fs_mult * 5760);
  webrtc::Expand expand(nullptr, &sync, nullptr, fs_hz, 1);
  EXPECT_EQ(11520u, sync.Size());
  EXPECT_EQ(0u, sync.FutureLength());
  EXPECT_EQ(16u, expand.overlap_length());
  // The index starts at the end, 11520, so stepping back 16 puts it at 11504 and leaves 16 samples
  // ahead.
  sync.set_next_index(sync.next_index() - expand.overlap_length());
  EXPECT_EQ(expand.overlap_length(), sync.FutureLength());

  sync.set_end_timestamp(0xFFFFFF00u);
  EXPECT_EQ(0xFFFFFF00u, sync.EndTimestamp());
  sync.set_next_index(sync.Size() + 10);  // clamped
  EXPECT_EQ(0u, sync.FutureLength());

  expand.NoteExpand();
  expand.NoteExpand();
  EXPECT_EQ(2u, expand.consecutive_expands());
  // Ends the run but not the total: the consecutive count starts again and reaches 1, while the
  // overall count goes on from 2 to 3.
  expand.NoteOtherOperation();
  expand.NoteExpand();
  EXPECT_EQ(1u, expand.consecutive_expands());
  EXPECT_EQ(3u, expand.expand_count());
  expand.Reset();
  EXPECT_EQ(0u, expand.expand_count());
}

TEST(KitTimestampScalerTest, OnlyG722RunsOnADoubledClock) {
  webrtc::DecoderDatabase db;
  ASSERT_EQ(0, db.RegisterPayload(0, webrtc::kDecoderKindPcmu));
  ASSERT_EQ(0, db.RegisterPayload(9, webrtc::kDecoderKindG722));
  webrtc::TimestampScaler scaler(db);

  EXPECT_EQ(1000u, scaler.ToInternal(1000, 0));
  EXPECT_EQ(1160u, scaler.ToInternal(1160, 0));
  EXPECT_EQ(77u, scaler.ToInternal(77, 55));  // unknown payload type: unchanged

  // Drops the state left by the PCMU packets, so that the next G.722 timestamp becomes the anchor
  // and comes back unchanged.
  scaler.Reset();
  EXPECT_EQ(0xFFFFFF00u, scaler.ToInternal(0xFFFFFF00u, 9));  // the anchor
  // A step of 160 outside is 320 inside. The external value is 0xFFFFFFA0 and has not wrapped yet,
  // but the internal one has, to 0x40, so the sums rely on unsigned 32-bit arithmetic.
  EXPECT_EQ(0xFFFFFF00u + 320u, scaler.ToInternal(0xFFFFFF00u + 160u, 9));  // across the wrap
  EXPECT_EQ(0xFFFFFF00u + 640u, scaler.ToInternal(0xFFFFFF00u + 320u, 9));
  EXPECT_EQ(0xFFFFFF00u + 320u, scaler.ToExternal(0xFFFFFF00u + 640u));
  EXPECT_EQ(0xFFFFFF00u + 160u, scaler.ToExternal(0xFFFFFF00u + 320u));
}

TEST(KitAudioReceiveStatisticsTest, LossWrapAndJitter) {
  webrtc::AudioReceiveStatistics stats;
  stats.Update(1, 0, 0);  // before Init: ignored
  EXPECT_FALSE(stats.initialized());
  stats.Init(65534, 8000);
  // 65534, 65535, (0 lost), 1, 2 every 20 ms with 160 samples each.
  const uint16_t seqs[] = {65534, 65535, 1, 2};
  // The jump from 160 to 480 leaves room for the lost packet, and the arrival times jump by 40 ms
  // to match, so the loss alone adds no jitter.
  const uint32_t ts[] = {0, 160, 480, 640};
  const uint32_t arrival[] = {1000, 1020, 1060, 1080};
  for (int i = 0; i < 4; ++i) stats.Update(seqs[i], ts[i], arrival[i]);
  EXPECT_EQ(65536u + 2u, stats.ExtendedHighestSequenceNumber());
  EXPECT_EQ(4u, stats.PacketsReceived());
  // Expected is 65538 - 65534 + 1 = 5 and 4 arrived.
  EXPECT_EQ(1u, stats.CumulativeLost());
  EXPECT_EQ(51, stats.FractionLost(true));  // 1 of 5: 256 / 5
  EXPECT_EQ(0u, stats.Jitter());            // perfectly paced
  EXPECT_EQ(0, stats.FractionLost(true));   // nothing since the last report

  // Arrival moves on 70 ms, which is 560 units at 8 kHz, against 160 in the timestamp.
  stats.Update(3, 800, 1150);  // 50 ms late: |D| = 400 timestamp units
  EXPECT_EQ(25u, stats.Jitter());  // 400 / 16
  stats.Update(2, 640, 1160);     // an old packet does not move the highest number
  EXPECT_EQ(65536u + 3u, stats.ExtendedHighestSequenceNumber());
  EXPECT_EQ(0u, stats.CumulativeLost());  // the duplicate makes up for the lost one
}

TEST(KitAudioCodecTableTest, LookUpByNameRateAndChannels) {
  webrtc::VoiceCodec codec{};
  ASSERT_EQ(0, webrtc::AudioCodecTable::Codec("CN", 48000, 1, &codec));
  EXPECT_STREQ("CN", codec.plname);
  EXPECT_EQ(48000, codec.plfreq);
  EXPECT_EQ(960, codec.pacsize);
  EXPECT_EQ(1, codec.channels);
  ASSERT_EQ(0, webrtc::AudioCodecTable::Codec("RED", 8000, 1, &codec));  // the table writes it "red"
  EXPECT_STREQ("red", codec.plname);
  EXPECT_EQ(127, codec.pltype);
  ASSERT_EQ(0, webrtc::AudioCodecTable::Codec("pcmu", 8000, 1, &codec));
  EXPECT_EQ(0, codec.pltype);
  EXPECT_EQ(64000, codec.rate);
  EXPECT_EQ(20, codec.packet_time_ms);

  // A marker value that no failed lookup below may overwrite.
  codec.pltype = 55;
  EXPECT_EQ(-1, webrtc::AudioCodecTable::Codec("CN", 44100, 1, &codec));
  EXPECT_EQ(-1, webrtc::AudioCodecTable::Codec("CN", 48000, 2, &codec));
  EXPECT_EQ(-1, webrtc::AudioCodecTable::Codec("opus", 48000, 1, &codec));
  EXPECT_EQ(-1, webrtc::AudioCodecTable::Codec(nullptr, 8000, 1, &codec));
  EXPECT_EQ(55, codec.pltype);  // left alone
  // The count itself is the first index out of range.
  EXPECT_EQ(-1, webrtc::AudioCodecTable::Codec(webrtc::AudioCodecTable::NumberOfCodecs(), &codec));
  ASSERT_EQ(0, webrtc::AudioCodecTable::Codec(0, &codec));
}

}  // namespace kit_playout_state_test
