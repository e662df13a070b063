// The media vocabulary: resolution and payload tables, the default capability
// set, H.264 frame-rate and level arithmetic, and the alternative sets.

#include <gtest/gtest.h>

#include <cstring>

#include "rtcadapter/rtcbodies.h"

// ---------------------------------------------------------------- resolutions

TEST(MediaCapResolution, EveryValueHasItsSizeAndOthersGiveCif) {
  struct Row {
    int32_t res;
    uint16_t w;
    uint16_t h;
  };
  const Row rows[] = {
      {1, 128, 96},     {2, 176, 144},    {3, 352, 288},    {4, 576, 352},    {5, 704, 576},    {6, 352, 288},
      {7, 352, 240},    {8, 704, 480},    {9, 640, 480},    {10, 800, 600},   {11, 1024, 768},  {12, 352, 288},
      {13, 352, 288},   {14, 1024, 576},  {15, 1280, 720},  {16, 1280, 1024}, {17, 1600, 1200}, {18, 1920, 1080},
      {19, 1280, 800},  {20, 1280, 768},  {21, 480, 360},   {22, 1440, 900},  {23, 1280, 960},  {24, 512, 288},
      {25, 1366, 768},  {26, 1680, 1050}, {27, 2048, 1024}, {28, 2048, 1080}, {29, 2048, 1536}, {30, 2560, 1920},
      {31, 3616, 1536}, {32, 3672, 1536}, {33, 3840, 2160}, {34, 4096, 2048}, {35, 4096, 2160}, {36, 4096, 2304},
      {37, 7680, 4320}, {38, 8192, 4096}, {39, 8192, 4320}, {40, 320, 180},   {41, 480, 270},   {42, 640, 360},
      {43, 960, 540},   {44, 480, 268},   {0, 352, 288},    {45, 352, 288},   {-1, 352, 288},
  };
  // Res2WxH returns true even for 0, 45 and -1, so its result does not tell a caller that a value
  // was unknown; such values just read as 352x288. Clearing w and h in each round keeps the
  // previous row's size from passing for an answer.
  for (const Row& r : rows) {
    uint16_t w = 0;
    uint16_t h = 0;
    EXPECT_TRUE(Res2WxH(r.res, w, h));
    EXPECT_EQ(w, r.w) << r.res;
    EXPECT_EQ(h, r.h) << r.res;
  }
}

TEST(MediaCapResolution, SizesMapBackInTheTableOrder) {
  // Sizes shared by several values, and values never produced, come back as
  // the first value of the match order (or 0).
  struct Row {
    uint16_t w;
    uint16_t h;
    int32_t res;
  };
  // The reverse mapping is narrower than the forward one: 33 gives 3840x2160, yet 3840x2160 gives
  // 0. Orientation counts as well, since 1280x720 is 15 but 720x1280 has no value.
  const Row rows[] = {
      {352, 288, 3}, {480, 270, 41}, {480, 268, 44}, {1680, 1050, 0}, {2048, 1080, 0}, {3840, 2160, 0},
      {1366, 768, 25}, {512, 288, 24}, {1280, 720, 15}, {0, 0, 0}, {720, 1280, 0},
  };
  for (const Row& r : rows) {
    // Starting from -1 shows that 0 is really written for an unmatched size. The function returns
    // true in that case too, so callers have to look at the value.
    int32_t res = -1;
    EXPECT_TRUE(WxH2Res(r.w, r.h, res));
    EXPECT_EQ(res, r.res) << r.w << "x" << r.h;
  }
  // Every value that WxH2Res produces maps back to its own size.
  for (int32_t v = 1; v <= emRtcResolutionMax; ++v) {
    uint16_t w = 0;
    uint16_t h = 0;
    (void)Res2WxH(v, w, h);
    int32_t back = 0;
    (void)WxH2Res(w, h, back);
    // 6, 12 and 13 share 352x288 with 3 and come back as 3. The sizes of 26, 28 and 33 come back
    // as 0, as the rows above show. 27 lies between them but does map back, so the exceptions are
    // not one continuous range.
    const bool never = v == 6 || v == 12 || v == 13 || v == 26 || (v >= 28 && v <= 39);
    if (never) {
      EXPECT_NE(back, v) << v;
    } else {
      EXPECT_EQ(back, v) << v;
    }
  }
}

TEST(MediaCapResolution, ByteTableRefusesValuesOutsideTheEnumeration) {
  TRtcResolutionBytes bytes;
  // Valid values run from 1 to 44, both ends included. Set reports a value outside them, but Get
  // has no failure result: it answers 0, which looks the same as a stored 0.
  EXPECT_TRUE(bytes.Set(1, 7));
  EXPECT_TRUE(bytes.Set(44, 9));
  EXPECT_FALSE(bytes.Set(0, 1));
  EXPECT_FALSE(bytes.Set(45, 1));
  EXPECT_EQ(bytes.Get(1), 7);
  EXPECT_EQ(bytes.Get(44), 9);
  EXPECT_EQ(bytes.Get(0), 0);
  EXPECT_EQ(bytes.Get(45), 0);
}

// ---------------------------------------------------------------- payload names

TEST(MediaCapPayload, NamesBothWays) {
  struct Row {
    int32_t type;
    const char* name;
  };
  // The names do not round-trip for every type: 0 and 96 both read "unknown", and "unknown" turns
  // back into 255.
  const Row names[] = {{2, "opus"}, {51, "H264"}, {52, "H265"}, {100, "rtx"}, {101, "red"}, {255, "unknown"},
                       {0, "unknown"}, {96, "unknown"}};
  for (const Row& r : names) EXPECT_STREQ(PayloadType2Name(r.type), r.name) << r.type;

  // Matching ignores case and accepts text after the name, as in "OPUS/48000/2", "H264-SVC" and
  // "redundancy". A shortened name such as "op" is not enough and gives 255, as do empty text and
  // a null pointer.
  const Row texts[] = {{2, "OPUS/48000/2"}, {2, "opus"}, {51, "H264-SVC"}, {51, "h264"}, {52, "h265"}, {100, "RTX"},
                       {101, "redundancy"}, {255, "op"}, {255, "vp8"}, {255, ""}, {255, "unknown"}};
  for (const Row& r : texts) EXPECT_EQ(Name2PayloadType(r.name), r.type) << r.name;
  EXPECT_EQ(Name2PayloadType(nullptr), 255);
}

// ---------------------------------------------------------------- default set

TEST(MediaCapDefaultSet, ConstructionGivesTheDefaultValues) {
  // The set is declared without braces, so the values checked below come from its own construction
  // and not from zero-filling by the caller. The sample rate and m_wExtra are the ones that are
  // not 0.
  const TRtcMediaCapSet set;
  EXPECT_EQ(set.m_tAudio.m_emPayloadType, 0);
  EXPECT_EQ(set.m_tAudio.m_nSampleRate, 48000);
  EXPECT_EQ(set.m_tAudio.m_wPayload, 0);
  EXPECT_EQ(set.m_tAudio.m_wExtra, 20);
  EXPECT_EQ(set.m_byVideoNum, 0);
  EXPECT_EQ(set.m_byDualVideoNum, 0);
  // Every slot is checked although both counts are 0, because equality also looks at slots beyond
  // the counts.
  for (int i = 0; i < kRtcMaxVideoCapNum; ++i) {
    for (const TRtcVideoMediaCap* v : {&set.m_atVideo[i], &set.m_atDualVideo[i]}) {
      EXPECT_EQ(v->m_emPayloadType, 0);
      EXPECT_EQ(v->m_nSampleRate, 48000);
      EXPECT_EQ(v->m_wPayload, 0);
      EXPECT_EQ(v->m_tCap.m_emResolution, 0);
      EXPECT_EQ(v->m_tCap.m_byMaxFps, 0);
      EXPECT_EQ(v->m_tCap.m_dwMaxBitrate, 0u);
      EXPECT_EQ(v->m_tCap.m_emProfile, 0);
    }
  }
  // Records holding a set start from it too.
  const TRtcCallParam call{};
  EXPECT_TRUE(call.m_tConfDesc.m_tMediaCap == set);
  TRtcMediaCapSet changed;
  // m_byDualVideoNum is still 0, yet a change in slot 2 makes the sets unequal. Leftover data in
  // an unused slot is therefore enough to make two sets differ.
  changed.m_atDualVideo[2].m_tCap.m_byMaxFps = 1;
  EXPECT_FALSE(changed == set);
}

// ---------------------------------------------------------------- H.264

TEST(MediaCapH264, FrameRateAtASize) {
  TRtcH264VideoCap cap{};
  cap.m_nMaxMBPS = 108000;
  cap.m_nMaxFS = 3600;
  // GetResolution returns a frame rate. 1280x720 is 80 x 45 = 3600 macroblocks of 16x16, which
  // just fits m_nMaxFS, and 108000 / 3600 = 30. A rate of 31 would need 111600 per second, so
  // IsSupport refuses it below.
  EXPECT_EQ(cap.GetResolution(1280, 720), 30);
  EXPECT_EQ(cap.GetResolution(1920, 1080), 0);  // 8160 macroblocks exceed 3600
  EXPECT_EQ(cap.GetResolution(0, 720), 0);
  EXPECT_EQ(cap.GetResolution(15), 30);  // by resolution value
  EXPECT_TRUE(cap.IsSupport(1280, 720, 30));
  EXPECT_FALSE(cap.IsSupport(1280, 720, 31));
  EXPECT_TRUE(cap.IsSupport(15, 25));

  TRtcH264VideoCap big{};
  big.m_nMaxMBPS = 983040;
  big.m_nMaxFS = 36864;
  // Partial macroblocks count as whole ones: 320x180 is 20 x 12 = 240. 983040 / 240 = 4096 frames,
  // which is limited to 255.
  EXPECT_EQ(big.GetResolution(320, 180), 255);
  EXPECT_TRUE(big.IsSupport(40, 255));
}

TEST(MediaCapH264, SetResolutionWidensLimitsAndSetsTheLevel) {
  TRtcH264VideoCap cap{};
  // The limits follow from the size and rate: 3600 macroblocks, times 30 is 108000 per second. For
  // 1920x1080 the height rounds up to 68 rows, so 120 x 68 = 8160, times 30 is 244800.
  cap.SetResolution(1280, 720, 30);
  EXPECT_EQ(cap.m_nMaxFS, 3600);
  EXPECT_EQ(cap.m_nMaxMBPS, 108000);
  EXPECT_EQ(cap.m_byLevel, 71);
  cap.SetResolution(1920, 1080, 30);
  EXPECT_EQ(cap.m_nMaxFS, 8160);
  EXPECT_EQ(cap.m_nMaxMBPS, 244800);
  EXPECT_EQ(cap.m_byLevel, 78);
  // This needs only 11 x 9 = 99 macroblocks and 1485 per second, both below the present limits.
  // Successive calls thus build up a capability that covers all the sizes given, in whatever order
  // they come.
  cap.SetResolution(176, 144, 15);  // never narrows
  EXPECT_EQ(cap.m_nMaxFS, 8160);
  EXPECT_EQ(cap.m_byLevel, 78);

  TRtcH264VideoCap tiny{};
  tiny.m_byLevel = 9;
  tiny.SetResolution(16, 16, 1);  // below level 1: the level keeps its value
  EXPECT_EQ(tiny.m_byLevel, 9);

  TRtcH264VideoCap byValue{};
  byValue.SetResolution(18, 30);  // by resolution value: 1920 x 1080
  EXPECT_EQ(byValue.m_nMaxFS, 8160);
  EXPECT_EQ(byValue.m_nMaxMBPS, 244800);
  TRtcH264VideoCap top{};
  // Each side rounds up to 4096 macroblocks. 4096 * 4096 * 255 = 4278190080 does not fit in an
  // int32_t, so the rate must stop at INT32_MAX instead of wrapping to a negative number.
  top.SetResolution(65535, 65535, 255);
  EXPECT_EQ(top.m_nMaxFS, 4096 * 4096);
  EXPECT_EQ(top.m_nMaxMBPS, INT32_MAX);
  EXPECT_EQ(top.m_byLevel, 113);
}

TEST(MediaCapH264, OrderingAndEquality) {
  TRtcH264VideoCap a{};
  a.m_nMaxMBPS = 100;
  a.m_nMaxFS = 10;
  TRtcH264VideoCap b = a;
  b.m_nMaxMBPS = 200;
  b.m_nProfile = emRtcProfileH264High;
  EXPECT_TRUE(a <= b);  // profile 0 fits any
  a.m_nProfile = emRtcProfileH264Baseline;
  // The limits still fit (100 <= 200 and 10 <= 10); only the profiles differ. A false result of <=
  // therefore does not mean that the right side is the smaller one.
  EXPECT_FALSE(a <= b);
  a.m_nProfile = emRtcProfileH264High;
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(b <= a);
  EXPECT_FALSE(a == b);
  TRtcH264VideoCap c = b;
  EXPECT_TRUE(c == b);
  // Equality covers reserved fields too, so two records that mean the same capability can still
  // compare unequal.
  c.m_dwReserved2 = 1;
  EXPECT_FALSE(c == b);
}

// ---------------------------------------------------------------- alternative sets

namespace {

// Builds a media entry at 48000 Hz for audio and video types alike; fields not set here are zero.
TRtcMediaEntry Entry(int32_t type, uint16_t payload) {
  TRtcMediaEntry e{};
  e.m_emPayloadType = type;
  e.m_nSampleRate = 48000;
  e.m_wPayload = payload;
  return e;
}

}  // namespace

TEST(MediaCapAudioAlter, NewSetAndAdditions) {
  CRtcAudioAlterCap set;
  EXPECT_EQ(set.m_byMediaCount, 0);
  EXPECT_EQ(set.m_byRtxFlag, 0);
  for (int i = 0; i < kRtcAudioAlterMax; ++i) {
    EXPECT_EQ(set.m_aemPayload[i], 0);
    // 255 marks a list position without an rtx entry, because 0 is a valid entry index.
    EXPECT_EQ(set.m_abyRtxIndex[i], 255);
  }

  TRtcOpusMediaEntry opus{};
  opus.m_tMedia = Entry(2, 111);
  opus.m_dwExtra = 77;
  EXPECT_TRUE(set.AddMedia(emRtcPayloadOpus, opus));
  EXPECT_TRUE(set.AddMedia(emRtcPayloadRtx, Entry(100, 112)));
  EXPECT_FALSE(set.AddMedia(emRtcPayloadRtx, Entry(100, 113)));  // one rtx only
  EXPECT_TRUE(set.AddMedia(emRtcPayloadRed, Entry(101, 63)));
  // Adding Opus again overwrites the stored entry and keeps its list position, so three kinds
  // leave a count of 3 after four successful additions.
  opus.m_tMedia.m_wPayload = 120;
  EXPECT_TRUE(set.AddMedia(emRtcPayloadOpus, opus));  // replaced, listed once
  EXPECT_FALSE(set.AddMedia(emRtcPayloadH264, Entry(51, 96)));
  EXPECT_EQ(set.m_byMediaCount, 3);
  EXPECT_EQ(set.m_aemPayload[0], emRtcPayloadOpus);
  EXPECT_EQ(set.m_aemPayload[1], emRtcPayloadRtx);
  // m_abyRtxIndex runs parallel to m_aemPayload: list position 1 holds the rtx, and its value 0 is
  // the index of the rtx entry.
  EXPECT_EQ(set.m_abyRtxIndex[1], 0);
  EXPECT_EQ(set.m_aemPayload[2], emRtcPayloadRed);

  TRtcOpusMediaEntry got{};
  EXPECT_TRUE(set.GetMedia(emRtcPayloadOpus, 0, got));
  EXPECT_EQ(got.m_tMedia.m_wPayload, 120);
  EXPECT_EQ(got.m_dwExtra, 77u);
  TRtcMediaEntry e{};
  EXPECT_TRUE(set.GetMedia(emRtcPayloadRtx, 0, e));
  EXPECT_EQ(e.m_wPayload, 112);
  EXPECT_TRUE(set.GetMedia(emRtcPayloadRed, 0, e));
  EXPECT_EQ(e.m_wPayload, 63);
  EXPECT_FALSE(set.GetMedia(emRtcPayloadRtx, 5, e));
  EXPECT_FALSE(set.GetMedia(emRtcPayloadH265, 0, e));
}

TEST(MediaCapAudioAlter, SixthPayloadFailsAndDeletionOnlyEmptiesSlots) {
  CRtcAudioAlterCap set;
  // The count is set by hand because Opus, rtx and red are each listed once at most, so adding
  // them cannot fill five positions. The set has no rtx yet, so the rtx below is refused for the
  // full list and not as a second one.
  set.m_byMediaCount = 5;  // a full list
  EXPECT_FALSE(set.AddMedia(emRtcPayloadOpus, Entry(2, 1)));
  EXPECT_FALSE(set.AddMedia(emRtcPayloadRtx, Entry(100, 1)));

  CRtcAudioAlterCap del;
  ASSERT_TRUE(del.AddMedia(emRtcPayloadRed, Entry(101, 1)));
  ASSERT_TRUE(del.AddMedia(emRtcPayloadRtx, Entry(100, 2)));
  EXPECT_FALSE(del.DelMedia(emRtcPayloadOpus, 0));
  EXPECT_TRUE(del.DelMedia(emRtcPayloadRed, 7));  // index ignored for red
  EXPECT_EQ(del.m_aemPayload[0], 255);
  EXPECT_FALSE(del.DelMedia(emRtcPayloadRtx, 1));  // only one rtx occurrence
  // kRtcAlterAllIndex deletes whatever occurrences are left and fails when there are none, as the
  // repeated call below shows.
  EXPECT_TRUE(del.DelMedia(emRtcPayloadRtx, kRtcAlterAllIndex));
  EXPECT_EQ(del.m_aemPayload[1], 255);
  EXPECT_FALSE(del.DelMedia(emRtcPayloadRtx, kRtcAlterAllIndex));
  EXPECT_FALSE(del.DelMedia(emRtcPayloadH264, 0));
  // Deletion writes 255 into the list position and moves nothing. The count is therefore the
  // number of positions used, not of live payloads, and code walking the list has to skip 255.
  EXPECT_EQ(del.m_byMediaCount, 2);  // counts and entries stay
  EXPECT_EQ(del.m_byRtxFlag, 1);
}

TEST(MediaCapVideoAlter, AdditionsLookupsAndDeletion) {
  CRtcVideoAlterCap set;
  EXPECT_EQ(set.m_byMediaCount, 0);
  EXPECT_EQ(set.m_byH264Count, 0);
  EXPECT_EQ(set.m_abyH264Index[4], 255);
  EXPECT_EQ(set.m_abyRtxIndex[9], 255);
  EXPECT_EQ(set.m_atH264[0].m_bValid, 0);

  TRtcH264VideoCap h264{};
  h264.m_tMedia = Entry(51, 96);
  h264.SetResolution(1280, 720, 30);
  ASSERT_TRUE(set.AddMedia(emRtcPayloadH264, h264));
  h264.m_tMedia.m_wPayload = 98;
  // Unlike Opus, a second H264 is appended as an entry of its own. With one rtx and one red listed
  // once, the list comes to 4.
  ASSERT_TRUE(set.AddMedia(emRtcPayloadH264, h264));
  ASSERT_TRUE(set.AddMedia(emRtcPayloadRtx, Entry(100, 97)));
  ASSERT_TRUE(set.AddMedia(emRtcPayloadRed, Entry(101, 120)));
  ASSERT_TRUE(set.AddMedia(emRtcPayloadRed, Entry(101, 121)));  // listed once, second entry kept
  EXPECT_FALSE(set.AddMedia(emRtcPayloadOpus, Entry(2, 1)));
  EXPECT_EQ(set.m_byMediaCount, 4);
  EXPECT_EQ(set.m_byH264Count, 2);
  EXPECT_EQ(set.m_abyH264Index[1], 1);
  EXPECT_EQ(set.m_byRtxCount, 1);
  const int32_t listed[] = {51, 51, 100, 101};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(set.m_aemPayload[i], listed[i]) << i;

  TRtcH264VideoCap gotH264{};
  // The index counts H264 entries, not list positions. Entry 1 is the one added with payload 98,
  // and its level 71 comes from the SetResolution call above.
  ASSERT_TRUE(set.GetMedia(emRtcPayloadH264, 1, gotH264));
  EXPECT_EQ(gotH264.m_tMedia.m_wPayload, 98);
  EXPECT_EQ(gotH264.m_bValid, 1);
  EXPECT_EQ(gotH264.m_byLevel, 71);
  EXPECT_FALSE(set.GetMedia(emRtcPayloadH264, 5, gotH264));
  TRtcMediaEntry e{};
  ASSERT_TRUE(set.GetMedia(emRtcPayloadRed, 0, e));
  EXPECT_EQ(e.m_wPayload, 121);
  EXPECT_EQ(e.m_dwReserved, 0u);  // only 13 bytes are kept
  ASSERT_TRUE(set.GetMedia(emRtcPayloadRtx, 0, e));
  EXPECT_EQ(e.m_wPayload, 97);
  // Index 1 lies within the table but has no entry, while 10 lies past its last position, 9. Both
  // must fail.
  EXPECT_FALSE(set.GetMedia(emRtcPayloadRtx, 1, e));  // no second rtx
  EXPECT_FALSE(set.GetMedia(emRtcPayloadRtx, 10, e));

  // Occurrence 1 of H264 sits at list position 1, which becomes 255, so deleting it again finds
  // nothing. Deleting all still succeeds because occurrence 0 is left.
  EXPECT_TRUE(set.DelMedia(emRtcPayloadH264, 1));
  EXPECT_EQ(set.m_aemPayload[1], 255);
  EXPECT_EQ(set.m_aemPayload[0], 51);
  EXPECT_FALSE(set.DelMedia(emRtcPayloadH264, 1));
  EXPECT_TRUE(set.DelMedia(emRtcPayloadH264, kRtcAlterAllIndex));
  EXPECT_TRUE(set.DelMedia(emRtcPayloadRed, 0));
  EXPECT_FALSE(set.DelMedia(emRtcPayloadOpus, 0));
  EXPECT_EQ(set.m_byH264Count, 2);
}

TEST(MediaCapVideoAlter, CapacitiesAreNeverExceeded) {
  CRtcVideoAlterCap set;
  TRtcH264VideoCap h264{};
  h264.m_tMedia = Entry(51, 96);
  // Identical entries are not merged, so the same record added repeatedly fills the H264 table.
  for (int i = 0; i < kRtcVideoH264Max; ++i) ASSERT_TRUE(set.AddMedia(emRtcPayloadH264, h264)) << i;
  // The list is only half full here; it is the H264 table that has no room. The five rtx entries
  // that follow still fit and bring the list to its own limit.
  EXPECT_FALSE(set.AddMedia(emRtcPayloadH264, h264));  // no sixth entry
  EXPECT_EQ(set.m_byH264Count, kRtcVideoH264Max);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(set.AddMedia(emRtcPayloadRtx, Entry(100, 100 + i))) << i;
  EXPECT_EQ(set.m_byMediaCount, kRtcVideoAlterMax);
  EXPECT_FALSE(set.AddMedia(emRtcPayloadRtx, Entry(100, 1)));  // full list
  EXPECT_FALSE(set.AddMedia(emRtcPayloadRed, Entry(101, 1)));
  TRtcMediaEntry e{};
  ASSERT_TRUE(set.GetMedia(emRtcPayloadRtx, 4, e));
  EXPECT_EQ(e.m_wPayload, 104);
  // Rtx occurrence 4 follows five H264 entries, so it sits at list position 5 + 4 = 9.
  EXPECT_TRUE(set.DelMedia(emRtcPayloadRtx, 4));
  EXPECT_EQ(set.m_aemPayload[9], 255);

  // Copies are whole records.
  TRtcVideoCapSet caps;
  caps.m_tAlterCap = set;
  const TRtcVideoCapSet copy = caps;
  // The count is still the maximum although one rtx was deleted, because the copy takes over the
  // emptied position as well.
  EXPECT_EQ(copy.m_tAlterCap.m_byMediaCount, kRtcVideoAlterMax);
  EXPECT_TRUE(copy.m_tAlterCap.m_atH264[4] == set.m_atH264[4]);
  const TRtcAudioCapSet audio;
  EXPECT_EQ(audio.m_tAlterCap.m_abyRtxIndex[0], 255);
}
