#include <gtest/gtest.h>

#include <cstdint>

#include "kit/decoder_database.h"

namespace kit_decoder_database_test {

using webrtc::DecoderDatabase;

// The registrations a receiving voice channel makes at construction.
constexpr struct {
  uint8_t payload_type;
  int kind;
} kChannelTypes[] = {{109, 23}, {9, 17}, {13, 20}, {98, 21}, {120, 29}, {0, 0}, {100, 26}, {11, 11}};

TEST(KitDecoderDatabaseTest, RegistrationTable) {
  DecoderDatabase db;
  for (const auto& row : kChannelTypes) ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(row.payload_type, row.kind));
  ASSERT_EQ(8, db.Size());

  struct Case {
    const char* name;
    int payload_type;
    int kind;
    int result;
  } cases[] = {
      {"new RED type", 127, 22, DecoderDatabase::kOK},
      {"RED again (switched on a second time)", 127, 22, DecoderDatabase::kDecoderExists},
      {"taken type with another kind", 0, 17, DecoderDatabase::kDecoderExists},
      {"payload type 128", 128, 0, DecoderDatabase::kInvalidRtpPayloadType},
      {"payload type 255", 255, 0, DecoderDatabase::kInvalidRtpPayloadType},
      {"kind -1", 50, -1, DecoderDatabase::kCodecNotSupported},
      {"kind beyond the last", 50, webrtc::kDecoderKindCount, DecoderDatabase::kCodecNotSupported},
      {"last comfort-noise kind", 101, 27, DecoderDatabase::kOK},
      {"first comfort-noise kind", 102, 24, DecoderDatabase::kOK},
      {"unnamed kind", 103, 5, DecoderDatabase::kOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, db.RegisterPayload(static_cast<uint8_t>(c.payload_type), c.kind));
  }
  EXPECT_EQ(12, db.Size());
  EXPECT_EQ(0, db.GetDecoderKind(0));  // the refused kind did not replace it
}

TEST(KitDecoderDatabaseTest, LookUpsByPayloadType) {
  DecoderDatabase db;
  for (const auto& row : kChannelTypes) ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(row.payload_type, row.kind));
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(127, webrtc::kDecoderKindRed));

  struct Case {
    uint8_t payload_type;
    bool comfort_noise;
    bool dtmf;
    bool red;
    int kind;
  } cases[] = {
      {100, true, false, false, 26},  {109, false, true, false, 23}, {127, false, false, true, 22},
      {0, false, false, false, 0},    {9, false, false, false, 17},  {120, false, false, false, 29},
      {55, false, false, false, DecoderDatabase::kDecoderNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.payload_type));
    EXPECT_EQ(c.comfort_noise, db.IsComfortNoise(c.payload_type));
    EXPECT_EQ(c.dtmf, db.IsDtmf(c.payload_type));
    EXPECT_EQ(c.red, db.IsRed(c.payload_type));
    EXPECT_EQ(c.kind, db.GetDecoderKind(c.payload_type));
    const bool registered = c.kind >= 0;
    EXPECT_EQ(registered, db.GetDecoderInfo(c.payload_type) != nullptr);
    EXPECT_EQ(registered, db.GetDecoder(c.payload_type) != nullptr);
    if (registered) {
      EXPECT_EQ(c.kind, db.GetDecoder(c.payload_type)->kind());
    }
  }
  EXPECT_FALSE(db.IsType(55, DecoderDatabase::kDecoderNotFound));
}

TEST(KitDecoderDatabaseTest, RemovalFreesThePayloadType) {
  DecoderDatabase db;
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(100, 26));
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(0, 0));
  EXPECT_EQ(DecoderDatabase::kOK, db.Remove(100));
  EXPECT_EQ(DecoderDatabase::kDecoderNotFound, db.Remove(100));
  EXPECT_FALSE(db.IsComfortNoise(100));
  EXPECT_EQ(nullptr, db.GetDecoder(100));
  EXPECT_EQ(DecoderDatabase::kOK, db.RegisterPayload(100, 17));  // free to take again
  EXPECT_EQ(17, db.GetDecoderKind(100));
  db.RemoveAll();
  EXPECT_TRUE(db.Empty());
}

TEST(KitDecoderDatabaseTest, PacketDurationWhereTheFormatTellsIt) {
  DecoderDatabase db;
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(0, webrtc::kDecoderKindPcmu));
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(11, webrtc::kDecoderKindL16));
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(9, webrtc::kDecoderKindG722));
  ASSERT_EQ(DecoderDatabase::kOK, db.RegisterPayload(120, webrtc::kDecoderKindOpus));
  const uint8_t payload[160] = {};
  EXPECT_EQ(160, db.GetDecoder(0)->PacketDuration(payload, 160));
  EXPECT_EQ(80, db.GetDecoder(11)->PacketDuration(payload, 160));
  EXPECT_EQ(320, db.GetDecoder(9)->PacketDuration(payload, 160));
  EXPECT_EQ(-1, db.GetDecoder(120)->PacketDuration(payload, 160));
  EXPECT_EQ(-1, db.GetDecoder(0)->PacketDuration(nullptr, 160));
}

}  // namespace kit_decoder_database_test
