// Conversions of the conference information: the short information, the
// dual mode, and the full information with its refusal of modes that are not
// enumerators, the conference type and the conference scale.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enum.pb.h"
#include "mtrtcconvert.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// A record that the conversion accepts as it stands. The tests change single fields of it, so a
// refusal or a different result can be traced to the changed field.
TRtcConfInfo ConfInfoSampleRecord() {
  TRtcConfInfo rec{};
  rec.m_tStartTime = TRtcDateTime{2026, 12, 19, 13, 5, 42};
  rec.m_dwDuration = 120;
  rec.m_dwConfBitrate = 2048;
  std::strcpy(rec.m_achConfName, "Weekly review");
  std::strcpy(rec.m_achConfE164, "0512345");
  std::strcpy(rec.m_achConfPwd, "pw-4711");
  rec.m_bConfDumb = 1;
  rec.m_bConfClosed = 1;
  rec.m_bBroadcast = 0;
  rec.m_nOpenMode = 2;
  rec.m_nDualMode = 0;
  rec.m_nConfType = 2;
  rec.m_nRecordMode = 3;
  rec.m_tMixParam.m_nMixMod = 2;
  rec.m_tMixParam.m_wMemberNum = 2;
  rec.m_tMixParam.m_atMember[0] = TRtcLabel{1, 5};
  rec.m_tMixParam.m_atMember[1] = TRtcLabel{1, 6};
  // 500 lies between 193 and 3000, the range that switches the audience on.
  rec.m_wConfScale = 500;
  return rec;
}

TEST(ConfInfoConvertTest, ConferenceInformationFields) {
  mt::TMtConfInfo out;
  ASSERT_TRUE(RtcConfInfoToMtConfInfo(ConfInfoSampleRecord(), out));
  EXPECT_EQ(out.start_time().year(), 2026u);
  EXPECT_EQ(out.start_time().month(), 12u);
  EXPECT_EQ(out.start_time().day(), 19u);
  EXPECT_EQ(out.start_time().hour(), 13u);
  EXPECT_EQ(out.start_time().minute(), 5u);
  EXPECT_EQ(out.start_time().second(), 42u);
  EXPECT_EQ(out.duration(), 120u);
  EXPECT_EQ(out.bitrate(), 2048u);
  EXPECT_EQ(out.conf_name(), "Weekly review");
  EXPECT_EQ(out.conf_pwd(), "pw-4711");
  EXPECT_EQ(out.conf_e164(), "0512345");
  EXPECT_EQ(out.open_mode(), mt::emMt_Hide);
  EXPECT_EQ(out.dual_mode(), mt::MT_DUAL_MODE_SPEAKER);
  // An unset enum field also reads as its default value, so the comparison above would not prove
  // that the mode was written. The presence check does.
  EXPECT_TRUE(out.has_dual_mode());
  EXPECT_EQ(out.conf_type(), mt::emRestMeetingType_Port);
  EXPECT_TRUE(out.is_all_init_dumb());
  // The closed flag of the record ends up as "no disturb", while the dumb flag becomes "all
  // initially dumb". The names do not match, so the two are easily swapped.
  EXPECT_TRUE(out.is_conf_no_disturb());
  EXPECT_FALSE(out.is_force_broadcast());
  EXPECT_EQ(out.record_mode(), 3u);
  EXPECT_EQ(out.mix_param().discuss_mode(), mt::emMcuPartMix);
  ASSERT_EQ(out.mix_param().mix_item().mt_id_size(), 2);
  // The second member was given as [1,6], so index 1 must be terminal 6. This checks that the
  // order is kept.
  EXPECT_EQ(out.mix_param().mix_item().mt_id(1).ter_id(), 6u);
  EXPECT_TRUE(out.is_enable_audience());
  EXPECT_FALSE(out.has_speaker()) << "speaker and chair come from the short information";
}

TEST(ConfInfoConvertTest, ModesThatAreNotEnumeratorsRefuseTheRecord) {
  struct Row {
    const char* name;
    int32_t open;
    int32_t dual;
    int32_t mix;
  };
  // Each row spoils one of the three modes and leaves the other two valid, so each check has to
  // work alone. The values sit next to the accepted ranges where possible, such as 0 and 3 for the
  // open mode.
  constexpr Row kRows[] = {
      {"open mode 0", 0, 0, 1}, {"open mode 3", 3, 0, 1},  {"dual mode -1", 1, -1, 1},
      {"dual mode 3", 1, 3, 1}, {"mix mode 6", 1, 0, 6},   {"mix mode -2", 1, 0, -2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    TRtcConfInfo rec = ConfInfoSampleRecord();
    rec.m_nOpenMode = row.open;
    rec.m_nDualMode = row.dual;
    rec.m_tMixParam.m_nMixMod = row.mix;
    mt::TMtConfInfo out;
    // The output is filled beforehand to show that a refused record changes nothing. The modes
    // must be checked before the first field is written, even the mix mode, which belongs to a
    // nested message.
    out.set_conf_name("kept");
    out.set_duration(7);
    EXPECT_FALSE(RtcConfInfoToMtConfInfo(rec, out));
    EXPECT_EQ(out.conf_name(), "kept");
    EXPECT_EQ(out.duration(), 7u);
    EXPECT_FALSE(out.has_mix_param());
  }
}

TEST(ConfInfoConvertTest, DualModeTwoIsTakenButLeavesTheStoredModeAlone) {
  TRtcConfInfo rec = ConfInfoSampleRecord();
  // This mode is accepted by the full conversion but not copied, so the value set beforehand
  // survives. Modes -1 and 3, in contrast, make the whole record fail.
  rec.m_nDualMode = mt::MT_DUAL_MODE_INVALID;
  mt::TMtConfInfo out;
  out.set_dual_mode(mt::MT_DUAL_MODE_SPEAKER);
  ASSERT_TRUE(RtcConfInfoToMtConfInfo(rec, out));
  EXPECT_EQ(out.dual_mode(), mt::MT_DUAL_MODE_SPEAKER);

  struct Row {
    int32_t mode;
    bool taken;
  };
  constexpr Row kRows[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {9, false}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.mode);
    // 77 is no dual mode, so it can only still be there if the function left the output alone. For
    // mode 2 the function returns false, while the full conversion above still succeeds.
    uint32_t value = 77;
    EXPECT_EQ(RtcDualModeOf(row.mode, value), row.taken);
    EXPECT_EQ(value, row.taken ? static_cast<uint32_t>(row.mode) : 77u);
  }
}

TEST(ConfInfoConvertTest, ConferenceTypeAndScale) {
  struct TypeRow {
    int32_t record;
    mt::EmRestMeetingSafeType type;
  };
  // Types 2, 3 and 4 have their own counterparts. Everything else tried, including 5 and -3,
  // becomes the public type. An unknown conference type therefore never refuses the record, unlike
  // an unknown open, dual or mix mode.
  constexpr TypeRow kTypes[] = {{0, mt::emRestMeetingType_Public}, {1, mt::emRestMeetingType_Public},
                                {2, mt::emRestMeetingType_Port},   {3, mt::emRestMeetingType_Sfu},
                                {4, mt::emRestMeetingType_Mix},    {5, mt::emRestMeetingType_Public},
                                {-3, mt::emRestMeetingType_Public}};
  for (const TypeRow& row : kTypes) {
    SCOPED_TRACE(row.record);
    TRtcConfInfo rec = ConfInfoSampleRecord();
    rec.m_nConfType = row.record;
    mt::TMtConfInfo out;
    ASSERT_TRUE(RtcConfInfoToMtConfInfo(rec, out));
    EXPECT_EQ(out.conf_type(), row.type);
  }

  struct ScaleRow {
    uint16_t scale;
    int audience;  // -1 untouched
  };
  // The rows sit on the borders: 1 to 192 switches the audience off, 193 to 3000 switches it on,
  // and 0 or more than 3000 leaves the field as it was.
  constexpr ScaleRow kScales[] = {{0, -1},   {1, 0},    {192, 0},    {193, 1},
                                  {3000, 1}, {3001, -1}, {65535, -1}};
  for (const ScaleRow& row : kScales) {
    SCOPED_TRACE(row.scale);
    TRtcConfInfo rec = ConfInfoSampleRecord();
    rec.m_wConfScale = row.scale;
    // Both earlier values are needed. With only one of them, "untouched" could not be told from a
    // conversion that happens to write that same value.
    for (bool before : {false, true}) {
      mt::TMtConfInfo out;
      out.set_is_enable_audience(before);
      ASSERT_TRUE(RtcConfInfoToMtConfInfo(rec, out));
      EXPECT_EQ(out.is_enable_audience(), row.audience < 0 ? before : row.audience == 1);
    }
  }
}

TEST(ConfInfoConvertTest, MixMembersAreCutToTheRecordsCapacity) {
  TRtcConfInfo rec = ConfInfoSampleRecord();
  // Every place of the array is filled, so the last member that is copied can be recognised by its
  // number.
  for (int i = 0; i < kRtcMaxMixMemberNum; ++i) {
    rec.m_tMixParam.m_atMember[i] = TRtcLabel{1, static_cast<uint16_t>(10 + i)};
  }
  // The count claims one member more than the array has. The conversion must limit it, since the
  // next place lies outside the array.
  rec.m_tMixParam.m_wMemberNum = kRtcMaxMixMemberNum + 1;
  mt::TMtConfInfo out;
  ASSERT_TRUE(RtcConfInfoToMtConfInfo(rec, out));
  ASSERT_EQ(out.mix_param().mix_item().mt_id_size(), kRtcMaxMixMemberNum);
  EXPECT_EQ(out.mix_param().mix_item().mt_id(kRtcMaxMixMemberNum - 1).ter_id(), 10u + kRtcMaxMixMemberNum - 1);
}

TEST(ConfInfoConvertTest, TextsEndAtTheirFields) {
  TRtcConfInfo rec = ConfInfoSampleRecord();
  // All three texts fill their fields to the last byte. The conversion has to stop at the size of
  // the field, as a search for the terminating NUL would run into the fields behind it.
  std::memset(rec.m_achConfName, 'n', sizeof(rec.m_achConfName));  // no NUL
  std::memset(rec.m_achConfPwd, 'p', sizeof(rec.m_achConfPwd));
  std::memset(rec.m_achConfE164, '7', sizeof(rec.m_achConfE164));
  mt::TMtConfInfo out;
  ASSERT_TRUE(RtcConfInfoToMtConfInfo(rec, out));
  EXPECT_EQ(out.conf_name(), std::string(sizeof(rec.m_achConfName), 'n'));
  EXPECT_EQ(out.conf_pwd(), std::string(sizeof(rec.m_achConfPwd), 'p'));
  EXPECT_EQ(out.conf_e164(), std::string(sizeof(rec.m_achConfE164), '7'));
}

// A pushed conference information names its conference: its number is taken
// whether a number was held or not.
TEST(ConfInfoConvertTest, ConferenceNumberReplacesTheOneHeld) {
  struct Row {
    const char* record;
    const char* held;
    const char* expected;
  };
  // The second row holds a different number beforehand, so the test fails if the conversion only
  // fills in a number that is missing.
  constexpr Row kRows[] = {{"0512345", "", "0512345"}, {"0512345", "0519999", "0512345"}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.record);
    TRtcConfInfo rec = ConfInfoSampleRecord();
    std::memset(rec.m_achConfE164, 0, sizeof(rec.m_achConfE164));
    std::strcpy(rec.m_achConfE164, row.record);
    mt::TMtConfInfo out;
    out.set_conf_e164(row.held);
    ASSERT_TRUE(RtcConfInfoToMtConfInfo(rec, out));
    EXPECT_EQ(out.conf_e164(), row.expected);
  }
}

TEST(ConfInfoConvertTest, ShortInformation) {
  struct Row {
    const char* name;
    int32_t mix;
    int32_t vmp;
    mt::EmMtMixType discuss;
    mt::EmMtVmpMode mode;
  };
  // Unlike the full information, the short one has no refusal. An unknown mix mode becomes "no
  // mix" and an unknown composition mode becomes "none", each without touching the other: mix 6
  // with composition 1 still gives the valid composition mode.
  constexpr Row kRows[] = {
      {"valid modes", 3, 5, mt::emMcuVacMix, mt::emMt_VMP_MODE_NORMAL},
      {"mix mode out of range", 6, 1, mt::emMcuNoMix, mt::emMt_VMP_MODE_CTRL},
      {"composition mode 3 is no enumerator", 1, 3, mt::emMcuWholeMix, mt::emMt_VMP_MODE_NONE},
      {"negative modes", -1, -1, mt::emMcuNoMix, mt::emMt_VMP_MODE_NONE},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    TRtcSimpleConfInfo rec{};
    rec.m_tBasic.m_tSpeak = TRtcLabel{1, 8};
    rec.m_tBasic.m_tChair = TRtcLabel{1, 9};
    // The basic part has a stream id for the speaker too. It is filled with a marker text, so the
    // test would notice if the conversion took the id from there.
    std::strcpy(rec.m_tBasic.m_achSpeakStreamId, "not-read");
    rec.m_nMixMod = row.mix;
    rec.m_nVmpMod = row.vmp;
    rec.m_wStreamNum = 2;
    std::strcpy(rec.m_atStreamId[0].m_achStreamId, "v-8");
    std::strcpy(rec.m_atStreamId[1].m_achStreamId, "a-8");
    mt::TMtSimpConfInfo out;
    RtcSimpleConfInfoToSimp(rec, out);
    EXPECT_EQ(out.speaker().mcu_id(), 1u);
    EXPECT_EQ(out.speaker().ter_id(), 8u);
    EXPECT_EQ(out.chairman().ter_id(), 9u);
    EXPECT_EQ(out.discuss_mode(), row.discuss);
    EXPECT_EQ(out.vmp_mode(), row.mode);
    // The speaker's stream is the first entry of the stream list. The second entry, "a-8", does
    // not appear in it.
    EXPECT_EQ(out.speak_streamid(), "v-8");
  }
}

}  // namespace
