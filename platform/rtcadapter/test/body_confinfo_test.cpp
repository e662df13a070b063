// Conference bodies of conference information and timing, setting changes,
// recording, mixing, picture composition, short messages, subscriptions,
// video aliases, the watermark and the type and value texts: exact JSON both
// ways, the selector of a settings change, nested records, list capacities,
// text widths, fresh-record defaults and bodies that cannot be read or hold
// members of another type.

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "body_table.h"
#include "rtcadapter/rtcbodies.h"

namespace {

// Gives all nine fields a value, so a field written or read without being selected shows up in a
// comparison. Open mode is 3 because a fresh record already holds 1, and with 1 here selector 6
// could not tell a value that was read from the default.
TRtcModifyConfInfo ConfInfoModifyAll(int32_t selector) {
  TRtcModifyConfInfo m{};
  m.m_nType = selector;
  bodytable::Set(m.m_achConfName, "weekly");
  m.m_dwDuration = 90;
  bodytable::Set(m.m_achPassword, "pw-1234");
  m.m_nDualMode = 2;
  m.m_bAddAlias = 1;
  m.m_nOpenMode = 3;
  m.m_bConfDumb = 1;
  m.m_bConfClosed = 1;
  return m;
}

// Compares the nine fields that ConfInfoModifyAll sets, one by one. Texts go through strcmp, so
// bytes behind the NUL don't count, as they would with memcmp over the whole record. A field added
// to the record has to be added here and in ConfInfoModifyAll, or the selector tests will not
// notice it.
bool ConfInfoModifySame(const TRtcModifyConfInfo& a, const TRtcModifyConfInfo& b) {
  return a.m_nType == b.m_nType && std::strcmp(a.m_achConfName, b.m_achConfName) == 0 &&
         a.m_dwDuration == b.m_dwDuration && std::strcmp(a.m_achPassword, b.m_achPassword) == 0 &&
         a.m_nDualMode == b.m_nDualMode && a.m_bAddAlias == b.m_bAddAlias && a.m_nOpenMode == b.m_nOpenMode &&
         a.m_bConfDumb == b.m_bConfDumb && a.m_bConfClosed == b.m_bConfClosed;
}

}  // namespace

// The adapter's log lines, saved while a test runs.
using BodyConfInfoLog = bodytable::BodyLog;

// ---------------------------------------------------------------- exact JSON

TEST(BodyConfInfo, EveryBodyWritesItsKeysAndReadsThemBack) {
  // Expected texts list their keys in sorted order, as JsonCpp keeps the members of an object, and
  // not in the order of the record's fields. Rows whose field value the text cannot carry back,
  // such as result 5 or watermark 7, use Data in place of RoundTrip.
  const bodytable::JsonCase cases[] = {
      {"mixed streams",
       [] {
         TRtcMixStreamList l{};
         // The count decides how many slots are written: with 1, slot 0 becomes the one element,
         // and the row below with count 0 gives an empty list, not a missing key.
         l.m_wNum = 1;
         l.m_atMix[0].m_tLabel = {1, 2};
         bodytable::Set(l.m_atMix[0].m_achE164, "5550002");
         bodytable::Set(l.m_atMix[0].m_achStreamId, "a-2");
         return bodytable::RoundTrip(l);
       },
       R"({"mixinfo":[{"e164":"5550002","label":{"mcu":1,"mt":2},"streamid":"a-2"}]})"},
      {"no mixed stream", [] { return bodytable::RoundTrip(TRtcMixStreamList{}); }, R"({"mixinfo":[]})"},
      {"short conference information",
       [] {
         TRtcSimpleConfInfo s{};
         s.m_tBasic.m_tSpeak = {1, 3};
         s.m_tBasic.m_tChair = {1, 4};
         bodytable::Set(s.m_tBasic.m_achSpeakStreamId, "v-3");
         s.m_nMixMod = 2;
         // Mode fields are signed, so -1 has to come out as -1 and not as a large unsigned number.
         s.m_nVmpMod = -1;
         s.m_wStreamNum = 2;
         bodytable::Set(s.m_atStreamId[0].m_achStreamId, "v-3");
         bodytable::Set(s.m_atStreamId[1].m_achStreamId, "v-4");
         return bodytable::RoundTrip(s);
       },
       R"({"basic":{"chair":{"mcu":1,"mt":4},"speak":{"mcu":1,"mt":3},"speak_streamid":"v-3"},"mixMod":2,)"
       R"("streamids":[{"streamid":"v-3"},{"streamid":"v-4"}],"vmpMod":-1})"},
      {"time",
       [] {
         TRtcConfTime t{};
         // Lies above the largest signed 32-bit number, 2147483647. Written through a signed
         // integer it would appear as -294967296.
         t.m_dwTime = 4000000000u;
         return bodytable::RoundTrip(t);
       },
       R"({"time":4000000000})"},
      {"settings change answer",
       [] {
         TRtcModifyConfRsp r{};
         r.m_nType = 3;
         // Enumerated results travel as words, while the selector beside them stays a number.
         r.m_emResult = emRtcApplyGranted;
         return bodytable::RoundTrip(r);
       },
       R"({"result":"granted","type":3})"},
      {"settings change answer, result 5",
       [] {
         TRtcModifyConfRsp r{};
         // A result outside the known values is written as "error". The selector is not set here,
         // so the expected "type":1 is the fresh default.
         r.m_emResult = 5;
         return bodytable::Data(r);
       },
       R"({"result":"error","type":1})"},
      {"picture composition",
       [] {
         TRtcVmpParam p{};
         // The publish flag and the style are left alone in this row. They are still written, with
         // their fresh values false and 2, so the receiver gets a full set of keys.
         p.m_bForce = 1;
         p.m_wMemberNum = 1;
         p.m_atMember[0].m_tLabel = {1, 5};
         p.m_atMember[0].m_dwId = 7;
         bodytable::Set(p.m_atMember[0].m_achStreamId, "v-5");
         p.m_nVmpMod = 1;
         return bodytable::RoundTrip(p);
       },
       R"({"bforce":true,"vmp_publish":false,"vmpmem":[{"id":7,"label":{"mcu":1,"mt":5},"streamid":"v-5"}],)"
       R"("vmpmod":1,"vmpstyle":2})"},
      {"short message",
       [] {
         TRtcSimpleMsg m{};
         m.m_nMsgType = 1;
         m.m_nMsgSpeed = 3;
         // Largest value of the 16-bit field; one more would wrap to 0.
         m.m_wRollTimes = 65535;
         m.m_tSrcLabel = {1, 2};
         // A label of zeros is still sent as an object with both numbers, not left out as if it
         // were unset.
         m.m_tDstLabel = {0, 0};
         bodytable::Set(m.m_achSimpleMsg, "meeting ends in 5 minutes");
         return bodytable::RoundTrip(m);
       },
       R"({"dstlabel":{"mcu":0,"mt":0},"msgspeed":3,"msgtype":1,"rolltimes":65535,"simplemsg":"meeting ends in 5 minutes",)"
       R"("srclabel":{"mcu":1,"mt":2}})"},
      {"recording",
       [] {
         TRtcRecordInfo r{};
         r.m_nRecordType = 2;
         r.m_nRecordMode = -1;
         return bodytable::RoundTrip(r);
       },
       R"({"record_mode":-1,"record_type":2})"},
      {"subscription",
       [] {
         TRtcConfSubscribe s{};
         s.m_nConfSubStatus = 1;
         s.m_nConfSubMsgType = 63;
         return bodytable::RoundTrip(s);
       },
       R"({"confsub_msgtype":63,"confsub_status":1})"},
      {"video aliases",
       [] {
         TRtcVideoAlias a{};
         a.m_tLabel = {1, 2};
         // Counts work separately on each level: this one covers the alias records, and each
         // record has its own count for the sources inside it.
         a.m_wNum = 2;
         a.m_atInfo[0].m_nCodecType = 1;
         a.m_atInfo[0].m_nCodecIndex = 0;
         a.m_atInfo[0].m_wNum = 2;
         a.m_atInfo[0].m_atAlias[0].m_byVideoSrcIndex = 1;
         bodytable::Set(a.m_atInfo[0].m_atAlias[0].m_achVideoSrcAlias, "camera");
         // Upper end of the 8-bit index, which must appear as 255 and not as -1 or as a character.
         a.m_atInfo[0].m_atAlias[1].m_byVideoSrcIndex = 255;
         bodytable::Set(a.m_atInfo[0].m_atAlias[1].m_achVideoSrcAlias, "pc");
         // This second record leaves its own count at 0, so its inner list is written as [] and
         // the key stays present.
         a.m_atInfo[1].m_nCodecType = 2;
         a.m_atInfo[1].m_nCodecIndex = 1;
         return bodytable::RoundTrip(a);
       },
       R"({"label":{"mcu":1,"mt":2},"video_alias_info":[{"codec_index":0,"codec_type":1,"video_src_alias_info":[)"
       R"({"video_src_alias":"camera","video_src_index":1},{"video_src_alias":"pc","video_src_index":255}]},)"
       R"({"codec_index":1,"codec_type":2,"video_src_alias_info":[]}]})"},
      {"type and value",
       [] {
         TRtcTypeValue v{};
         bodytable::Set(v.m_achType, "Transparent_channel_msg");
         // The value happens to be JSON text, but it is carried as a plain string. Its quotes are
         // escaped on the way out, and it does not become a nested object.
         bodytable::Set(v.m_achValue, R"({"type":"ConfStatusRsp","body":{"result":1}})");
         return bodytable::RoundTrip(v);
       },
       R"({"type":"Transparent_channel_msg","value":"{\"type\":\"ConfStatusRsp\",\"body\":{\"result\":1}}"})"},
      {"watermark",
       [] {
         TRtcWatermark w{};
         // Any nonzero flag is written as true. The 7 itself is lost in the text, so there is no
         // way back to the same record.
         w.m_bWatermark = 7;
         return bodytable::Data(w);
       },
       R"({"watermark":true})"},
      {"no watermark", [] { return bodytable::RoundTrip(TRtcWatermark{}); }, R"({"watermark":false})"},
  };
  // Each row builds its record inside its own lambda, so rows share no state. EXPECT lets the
  // remaining rows run after a mismatch, and the name tells which one failed.
  for (const bodytable::JsonCase& c : cases) EXPECT_EQ(c.data(), c.expected) << c.name;
}

TEST(BodyConfInfo, ConferenceInformationWithItsNestedRecords) {
  TRtcConfInfo c{};
  // The braces fill the fields by position: year, month, day, hour, minute, second. Reordering the
  // members of the time record would still compile but would swap values in the text expected
  // below.
  c.m_tStartTime = {2026, 12, 19, 13, 5, 59};
  c.m_dwDuration = 120;
  c.m_dwConfBitrate = 2048;
  bodytable::Set(c.m_achConfName, "weekly");
  bodytable::Set(c.m_achConfE164, "0000001");
  bodytable::Set(c.m_achConfPwd, "pw-1");
  c.m_bConfDumb = 1;
  c.m_bBroadcast = 1;
  c.m_nOpenMode = 2;
  c.m_nDualMode = 1;
  c.m_nConfType = 3;
  c.m_nRecordType = 1;
  c.m_nRecordMode = 2;
  c.m_tMixParam.m_nMixMod = 2;
  // Tells how many of the member slots are in use, here two. The maximum set further down is an
  // independent number that is sent as it is; 8 there does not add entries to the list.
  c.m_tMixParam.m_wMemberNum = 2;
  c.m_tMixParam.m_atMember[0] = {1, 2};
  c.m_tMixParam.m_atMember[1] = {1, 3};
  c.m_tMixParam.m_dwMaxMtNum = 8;
  c.m_wConfScale = 192;
  c.m_tBasic.m_tSpeak = {1, 2};
  c.m_tBasic.m_tChair = {1, 3};
  bodytable::Set(c.m_tBasic.m_achSpeakStreamId, "v-2");
  // The closed flag was not set above, yet "bconfclosed":false is expected, since a flag is
  // written whether or not it is on.
  EXPECT_EQ(bodytable::RoundTrip(c),
            R"({"basic":{"chair":{"mcu":1,"mt":3},"speak":{"mcu":1,"mt":2},"speak_streamid":"v-2"},)"
            R"("bconfclosed":false,"bconfdumb":true,"broadcast":true,"conf_bitrate":2048,"conf_scale":192,)"
            R"("confe164":"0000001","confname":"weekly","confpwd":"pw-1","conftype":3,"dualmod":1,"duration":120,)"
            R"("mix_param":{"label_info":[{"mcu":1,"mt":2},{"mcu":1,"mt":3}],"max_mt_num":8,"mixMod":2},"openmod":2,)"
            R"("record_mode":2,"record_type":1,"start_time":{"day":19,"hour":13,"minute":5,"month":12,"second":59,)"
            R"("year":2026}})");

  // Without "mix_param" the mixing parameters stay as a fresh record has them.
  const TRtcConfInfo noMix = bodytable::Parse<TRtcConfInfo>(R"({"confname":"weekly","duration":30})");
  EXPECT_STREQ(noMix.m_achConfName, "weekly");
  EXPECT_EQ(noMix.m_dwDuration, 30u);
  // The default mixing mode is 1, not 0, so a reader that cleared the nested record when its key
  // is absent would fail here.
  EXPECT_EQ(noMix.m_tMixParam.m_nMixMod, 1);
  EXPECT_EQ(noMix.m_tMixParam.m_wMemberNum, 0);
  EXPECT_EQ(noMix.m_tMixParam.m_dwMaxMtNum, 0u);
  EXPECT_EQ(noMix.m_nOpenMode, 1);
  // An absent start time leaves zeros, which is how a receiver can tell that no time was sent.
  EXPECT_EQ(noMix.m_tStartTime.m_dwYear, 0u);

  // Nested records read only what they hold.
  const TRtcConfInfo part = bodytable::Parse<TRtcConfInfo>(
      R"({"mix_param":{"label_info":[{"mcu":1,"mt":9}]},"start_time":{"year":2027},"basic":{"chair":{"mt":5}}})");
  // Here "mix_param" is present but has no "mixMod". Defaults hold for each key and not just for
  // the whole nested object, so the mode is still 1 although the list beside it was read.
  EXPECT_EQ(part.m_tMixParam.m_nMixMod, 1);
  // Stops the test if the count is wrong, as the element checked next would then mean nothing.
  ASSERT_EQ(part.m_tMixParam.m_wMemberNum, 1);
  EXPECT_EQ(part.m_tMixParam.m_atMember[0].m_wMtNo, 9);
  EXPECT_EQ(part.m_tStartTime.m_dwYear, 2027u);
  EXPECT_EQ(part.m_tStartTime.m_dwMonth, 0u);
  // The chair came with "mt" alone and the speaker not at all. The one is read, the other stays at
  // 0, so the two labels are filled independently.
  EXPECT_EQ(part.m_tBasic.m_tChair.m_wMtNo, 5);
  EXPECT_EQ(part.m_tBasic.m_tSpeak.m_wMtNo, 0);
}

// Several defaults are not zero: the selector, the open mode and the mixing mode are 1, and the
// composition style is 2. Records must therefore be created with {}; clearing them with memset
// would give 0 for these, and an absent key would then leave a wrong value behind.
TEST(BodyConfInfo, FreshRecordsHoldTheirDefaults) {
  const TRtcModifyConfInfo modify{};
  EXPECT_EQ(modify.m_nType, 1);
  EXPECT_EQ(modify.m_nOpenMode, 1);
  EXPECT_EQ(modify.m_dwDuration, 0u);
  EXPECT_EQ(modify.m_bConfClosed, 0);
  const TRtcModifyConfRsp rsp{};
  EXPECT_EQ(rsp.m_nType, 1);
  // Zero is also what a result text that matches no known word gives, as the last check of this
  // test shows.
  EXPECT_EQ(rsp.m_emResult, 0);
  const TRtcConfInfo info{};
  EXPECT_EQ(info.m_nOpenMode, 1);
  EXPECT_EQ(info.m_tMixParam.m_nMixMod, 1);
  EXPECT_EQ(info.m_tMixParam.m_wMemberNum, 0);
  EXPECT_EQ(info.m_nDualMode, 0);
  EXPECT_EQ(TRtcVmpParam{}.m_nVmpStyle, 2);
  EXPECT_EQ(TRtcVmpParam{}.m_nVmpMod, 0);
  EXPECT_EQ(TRtcMixParam{}.m_nMixMod, 1);
  // Absent keys keep them.
  EXPECT_EQ(bodytable::Parse<TRtcVmpParam>(R"({"vmpmod":3})").m_nVmpStyle, 2);
  // The result is read although the selector is missing, and the selector keeps its fresh 1.
  // "denied" reads as 2.
  EXPECT_EQ(bodytable::Parse<TRtcModifyConfRsp>(R"({"result":"denied"})").m_nType, 1);
  EXPECT_EQ(bodytable::Parse<TRtcModifyConfRsp>(R"({"result":"denied"})").m_emResult, 2);
  // The trailing space makes the word unknown: texts are compared exactly, without trimming, so
  // the result is 0 and not the granted value.
  EXPECT_EQ(bodytable::Parse<TRtcModifyConfRsp>(R"({"type":4,"result":"granted "})").m_emResult, 0);
}

// ---------------------------------------------------------------- settings change

TEST(BodyConfInfo, SettingsChangeSendsTheSelectorAndOnlyTheValueItSelects) {
  // Selectors 1 to 8 stand for one key each. The values 9, 0 and -1 select nothing, and then just
  // the selector itself is sent, unchanged and without an error.
  const struct {
    int32_t selector;
    const char* data;
  } cases[] = {
      {1, R"({"confname":"weekly","type":1})"},  {2, R"({"duration":90,"type":2})"},
      {3, R"({"password":"pw-1234","type":3})"}, {4, R"({"dualmod":2,"type":4})"},
      {5, R"({"addalias":true,"type":5})"},      {6, R"({"openmod":3,"type":6})"},
      {7, R"({"confdumb":true,"type":7})"},      {8, R"({"confclosed":true,"type":8})"},
      {9, R"({"type":9})"},                      {0, R"({"type":0})"},
      {-1, R"({"type":-1})"},
  };
  for (const auto& c : cases) {
    // Every field is filled, so a writer that sent more than the selected one would add a key and
    // break the exact comparison.
    const TRtcModifyConfInfo m = ConfInfoModifyAll(c.selector);
    EXPECT_EQ(bodytable::Data(m), c.data) << c.selector;
    // Read back, the record holds the selector and that one value.
    const TRtcModifyConfInfo back = bodytable::Parse<TRtcModifyConfInfo>(c.data);
    EXPECT_EQ(back.m_nType, c.selector);
    // Building the text again shows that the selected value was read. It cannot show stray values
    // in other fields, because the writer skips those; the next test compares the fields
    // themselves for that.
    EXPECT_EQ(bodytable::Data(back), c.data) << c.selector;
  }
  // A selected value is sent even when it equals the fresh one. Otherwise a change that turns the
  // flag off would arrive with a selector and no value.
  TRtcModifyConfInfo off{};
  off.m_nType = kRtcModConfClosed;
  EXPECT_EQ(bodytable::Data(off), R"({"confclosed":false,"type":8})");
}

TEST(BodyConfInfo, SettingsChangeReadsOnlyTheKeyOfItsSelector) {
  // A fragment without braces or selector. The loop below puts a "type" in front of it, so each
  // selector meets the same body with all eight values present.
  const std::string all =
      R"("confname":"weekly","duration":90,"password":"pw-1234","dualmod":2,"addalias":true,"openmod":3,)"
      R"("confdumb":true,"confclosed":true)";
  const TRtcModifyConfInfo name = bodytable::Parse<TRtcModifyConfInfo>(R"({"type":1,"confname":"weekly","password":"pw"})");
  EXPECT_STREQ(name.m_achConfName, "weekly");
  // The body did hold a password, but selector 1 means the name, so the other key is passed over.
  EXPECT_STREQ(name.m_achPassword, "");

  // No selector (or one of another type) is the name.
  for (const char* data : {R"({"confname":"weekly","password":"pw"})", R"({"type":"3","confname":"weekly","password":"pw"})"}) {
    const TRtcModifyConfInfo m = bodytable::Parse<TRtcModifyConfInfo>(data);
    EXPECT_EQ(m.m_nType, 1) << data;
    EXPECT_STREQ(m.m_achConfName, "weekly") << data;
    EXPECT_STREQ(m.m_achPassword, "") << data;
  }

  // Selector 1 is covered by the checks above. Selector 9 has no field of its own, so its check
  // accepts whatever it gets and the full comparison further down does the work.
  const struct {
    int32_t selector;
    std::function<bool(const TRtcModifyConfInfo&)> only;  // the selected field is read, no other
  } cases[] = {
      {2, [](const TRtcModifyConfInfo& m) { return m.m_dwDuration == 90; }},
      {3, [](const TRtcModifyConfInfo& m) { return std::strcmp(m.m_achPassword, "pw-1234") == 0; }},
      {4, [](const TRtcModifyConfInfo& m) { return m.m_nDualMode == 2; }},
      {5, [](const TRtcModifyConfInfo& m) { return m.m_bAddAlias == 1; }},
      {6, [](const TRtcModifyConfInfo& m) { return m.m_nOpenMode == 3; }},
      {7, [](const TRtcModifyConfInfo& m) { return m.m_bConfDumb == 1; }},
      {8, [](const TRtcModifyConfInfo& m) { return m.m_bConfClosed == 1; }},
      {9, [](const TRtcModifyConfInfo&) { return true; }},
  };
  for (const auto& c : cases) {
    const TRtcModifyConfInfo m =
        bodytable::Parse<TRtcModifyConfInfo>("{\"type\":" + std::to_string(c.selector) + "," + all + "}");
    EXPECT_EQ(m.m_nType, c.selector);
    EXPECT_TRUE(c.only(m)) << c.selector;
    // Every other field keeps its fresh value.
    TRtcModifyConfInfo expect{};
    expect.m_nType = c.selector;
    // The expected record starts fresh and takes over the one selected value from
    // ConfInfoModifyAll. Those values must match the ones in the JSON fragment above; changing the
    // duration of 90 in one place alone makes selector 2 fail.
    const TRtcModifyConfInfo read = ConfInfoModifyAll(c.selector);
    switch (c.selector) {
      case 2: expect.m_dwDuration = read.m_dwDuration; break;
      case 3: bodytable::Set(expect.m_achPassword, read.m_achPassword); break;
      case 4: expect.m_nDualMode = read.m_nDualMode; break;
      case 5: expect.m_bAddAlias = read.m_bAddAlias; break;
      case 6: expect.m_nOpenMode = read.m_nOpenMode; break;
      case 7: expect.m_bConfDumb = read.m_bConfDumb; break;
      case 8: expect.m_bConfClosed = read.m_bConfClosed; break;
      // Selector 9 ends here and leaves the expected record fresh apart from the selector.
      default: break;
    }
    // This catches what the single-field check cannot: a second field filled from a key that was
    // not selected.
    EXPECT_TRUE(ConfInfoModifySame(m, expect)) << c.selector;
  }
}

// ---------------------------------------------------------------- capacities and widths

TEST(BodyConfInfo, ReceivedListsAreCutToTheirCapacity) {
  // Element i carries terminal number i, counted from 0. The number found in a slot therefore
  // tells which element of the sent list landed there.
  const auto labelled = [](int i) { return "{\"label\":" + bodytable::LabelJson(1, i) + "}"; };
  // One length just past the capacity and one well past it, so that both an off-by-one and a large
  // overrun are covered.
  for (int n : {kRtcMaxVmpMemberNum + 1, 40}) {
    const TRtcVmpParam p = bodytable::Parse<TRtcVmpParam>("{\"vmpmem\":" + bodytable::Array(n, labelled) + "}");
    // The literal 32 pins the capacity itself. Compared with the constant, a changed constant
    // would go unnoticed here.
    EXPECT_EQ(p.m_wMemberNum, 32) << n;
    // The last slot holds element 31, so the first elements are kept in order and the surplus at
    // the end is dropped.
    EXPECT_EQ(p.m_atMember[31].m_tLabel.m_wMtNo, 31);
  }
  for (int n : {kRtcMaxMixMemberNum + 1, 20}) {
    // Elements of this list are bare labels, without the "label" key around them that the
    // composition members have.
    const TRtcConfInfo c = bodytable::Parse<TRtcConfInfo>(
        "{\"mix_param\":{\"label_info\":" + bodytable::Array(n, [](int i) { return bodytable::LabelJson(1, i); }) + "}}");
    EXPECT_EQ(c.m_tMixParam.m_wMemberNum, 16) << n;
    EXPECT_EQ(c.m_tMixParam.m_atMember[15].m_wMtNo, 15);
  }
  const TRtcSimpleConfInfo s = bodytable::Parse<TRtcSimpleConfInfo>(
      "{\"streamids\":" +
      bodytable::Array(kRtcMaxSimpleStreamNum + 1, [](int i) { return "{\"streamid\":\"s" + std::to_string(i) + "\"}"; }) + "}");
  // Eight elements s0 to s7 meet seven slots: s6 fills the last one and s7 is dropped.
  EXPECT_EQ(s.m_wStreamNum, 7);
  EXPECT_STREQ(s.m_atStreamId[6].m_achStreamId, "s6");
  const TRtcMixStreamList mix =
      bodytable::Parse<TRtcMixStreamList>("{\"mixinfo\":" + bodytable::Array(kRtcMaxMixInfoNum + 1, labelled) + "}");
  EXPECT_EQ(mix.m_wNum, 8);
  EXPECT_EQ(mix.m_atMix[7].m_tLabel.m_wMtNo, 7);

  // Builds an inner list of n sources in which entry i has index i and the alias "a" followed by
  // i, so the two fields of a slot can be checked against each other.
  const auto aliases = [](int n) {
    return bodytable::Array(n, [](int i) {
      return "{\"video_src_index\":" + std::to_string(i) + ",\"video_src_alias\":\"a" + std::to_string(i) + "\"}";
    });
  };
  for (int n : {kRtcMaxVideoAliasInfoNum + 1, 5}) {
    const TRtcVideoAlias a = bodytable::Parse<TRtcVideoAlias>(
        "{\"video_alias_info\":" +
        bodytable::Array(n, [&](int i) {
          // Each outer element brings an inner list that is one too long as well. Both limits are
          // tested in one body: 3 records outside, 32 sources in each of them.
          return "{\"codec_index\":" + std::to_string(i) + ",\"video_src_alias_info\":" + aliases(kRtcMaxVideoSrcAliasNum + 1) + "}";
        }) +
        "}");
    ASSERT_EQ(a.m_wNum, 3) << n;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(a.m_atInfo[i].m_nCodecIndex, i);
      EXPECT_EQ(a.m_atInfo[i].m_wNum, 32);
      EXPECT_EQ(a.m_atInfo[i].m_atAlias[31].m_byVideoSrcIndex, 31);
      EXPECT_STREQ(a.m_atInfo[i].m_atAlias[31].m_achVideoSrcAlias, "a31");
    }
  }
  // The index field has 8 bits and keeps the low ones: 300 - 256 = 44.
  EXPECT_EQ(bodytable::Parse<TRtcVideoAlias>(R"({"video_alias_info":[{"video_src_alias_info":[{"video_src_index":300}]}]})")
                .m_atInfo[0]
                .m_atAlias[0]
                .m_byVideoSrcIndex,
            44);
  // A negative number does not wrap as 300 does above: the field ends at 0 and not at 255.
  EXPECT_EQ(bodytable::Parse<TRtcVideoAlias>(R"({"video_alias_info":[{"video_src_alias_info":[{"video_src_index":-1}]}]})")
                .m_atInfo[0]
                .m_atAlias[0]
                .m_byVideoSrcIndex,
            0);
}

TEST(BodyConfInfo, SentListsAreCutToTheirCapacity) {
  TRtcSimpleConfInfo s{};
  // The record has seven slots but its count claims nine. The writer must limit the count before
  // it walks the array, or it would read past the end.
  s.m_wStreamNum = 9;
  EXPECT_EQ(bodytable::Sent(s)["streamids"].size(), 7u);
  s.m_wStreamNum = kRtcMaxSimpleStreamNum + 1;
  EXPECT_EQ(bodytable::Sent(s)["streamids"].size(), 7u);
  TRtcVmpParam p{};
  p.m_wMemberNum = kRtcMaxVmpMemberNum + 1;
  EXPECT_EQ(bodytable::Sent(p)["vmpmem"].size(), 32u);
  TRtcMixStreamList mix{};
  mix.m_wNum = kRtcMaxMixInfoNum + 1;
  EXPECT_EQ(bodytable::Sent(mix)["mixinfo"].size(), 8u);
  TRtcConfInfo c{};
  c.m_tMixParam.m_wMemberNum = kRtcMaxMixMemberNum + 1;
  // The same limit has to hold for a list inside a nested record, here 16 labels under
  // "mix_param".
  EXPECT_EQ(bodytable::Sent(c)["mix_param"]["label_info"].size(), 16u);
  TRtcVideoAlias a{};
  a.m_wNum = kRtcMaxVideoAliasInfoNum + 1;
  // Inner counts are raised past their capacity in each of the three real slots, while the outer
  // count claims one slot more. Limiting the outer list alone would leave the inner ones to
  // overrun.
  for (TRtcVideoAliasInfo& info : a.m_atInfo) info.m_wNum = kRtcMaxVideoSrcAliasNum + 1;
  const Json::Value sent = bodytable::Sent(a);
  ASSERT_EQ(sent["video_alias_info"].size(), 3u);
  for (const Json::Value& info : sent["video_alias_info"]) EXPECT_EQ(info["video_src_alias_info"].size(), 32u);
}

TEST(BodyConfInfo, ReceivedTextsAreCutToTheirField) {
  // The number in each row is the size of the field including its NUL, so the longest text kept is
  // one shorter: 4096 leaves 4095 characters and 129 leaves 128.
  const bodytable::CutCase cases[] = {
      {"simplemsg", 4096,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcSimpleMsg>("{\"simplemsg\":\"" + v + "\"}").m_achSimpleMsg); }},
      {"confname", 129,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcConfInfo>("{\"confname\":\"" + v + "\"}").m_achConfName); }},
      {"confe164", 129,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcConfInfo>("{\"confe164\":\"" + v + "\"}").m_achConfE164); }},
      {"confpwd", 129,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcConfInfo>("{\"confpwd\":\"" + v + "\"}").m_achConfPwd); }},
      {"speak_streamid", 128,
       [](const std::string& v) {
         return std::string(
             bodytable::Parse<TRtcSimpleConfInfo>("{\"basic\":{\"speak_streamid\":\"" + v + "\"}}").m_tBasic.m_achSpeakStreamId);
       }},
      {"streamids", 128,
       [](const std::string& v) {
         return std::string(
             bodytable::Parse<TRtcSimpleConfInfo>("{\"streamids\":[{\"streamid\":\"" + v + "\"}]}").m_atStreamId[0].m_achStreamId);
       }},
      {"modify confname", 129,
       [](const std::string& v) {
         // The selector must be in the body for these two rows. For the password it has to be 3,
         // since under any other selector the key is not read and the field would stay empty.
         return std::string(bodytable::Parse<TRtcModifyConfInfo>("{\"type\":1,\"confname\":\"" + v + "\"}").m_achConfName);
       }},
      {"modify password", 64,
       [](const std::string& v) {
         // This field is narrower than the password of the conference information, 64 against 129.
         // A password of 100 characters fits there whole but is cut to 63 here.
         return std::string(bodytable::Parse<TRtcModifyConfInfo>("{\"type\":3,\"password\":\"" + v + "\"}").m_achPassword);
       }},
      {"mixinfo e164", 129,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcMixStreamList>("{\"mixinfo\":[{\"e164\":\"" + v + "\"}]}").m_atMix[0].m_achE164);
       }},
      {"mixinfo streamid", 128,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcMixStreamList>("{\"mixinfo\":[{\"streamid\":\"" + v + "\"}]}").m_atMix[0].m_achStreamId);
       }},
      {"vmpmem streamid", 128,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcVmpParam>("{\"vmpmem\":[{\"streamid\":\"" + v + "\"}]}").m_atMember[0].m_achStreamId);
       }},
      {"video_src_alias", 129,
       [](const std::string& v) {
         // The text sits two lists deep, so this row also shows that the cut works the same for a
         // field inside nested elements.
         return std::string(
             bodytable::Parse<TRtcVideoAlias>("{\"video_alias_info\":[{\"video_src_alias_info\":[{\"video_src_alias\":\"" + v + "\"}]}]}")
                 .m_atInfo[0]
                 .m_atAlias[0]
                 .m_achVideoSrcAlias);
       }},
      {"type", 64,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcTypeValue>("{\"type\":\"" + v + "\"}").m_achType); }},
      {"value", 8192,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcTypeValue>("{\"value\":\"" + v + "\"}").m_achValue); }},
  };
  for (const bodytable::CutCase& c : cases) bodytable::ExpectCut(c);
  // A text far past the field, not just one character over: of 5000 characters the first 4095
  // remain.
  const std::string long_msg(5000, 'm');
  EXPECT_EQ(std::string(bodytable::Parse<TRtcSimpleMsg>("{\"simplemsg\":\"" + long_msg + "\"}").m_achSimpleMsg),
            long_msg.substr(0, 4095));
}

TEST(BodyConfInfo, NumbersFollowTheFieldWidth) {
  // Keeps the low 16 bits: 65537 - 65536 = 1. By the same rule the 65536 below becomes 0.
  EXPECT_EQ(bodytable::Parse<TRtcSimpleMsg>(R"({"rolltimes":65537})").m_wRollTimes, 1);
  // Negative input gives 0 for an unsigned field, not the wrapped 65535.
  EXPECT_EQ(bodytable::Parse<TRtcSimpleMsg>(R"({"rolltimes":-1})").m_wRollTimes, 0);
  EXPECT_EQ(bodytable::Parse<TRtcConfInfo>(R"({"conf_scale":65536})").m_wConfScale, 0);
  // The largest unsigned 32-bit number has to survive whole; read through a signed integer it
  // would be lost.
  EXPECT_EQ(bodytable::Parse<TRtcConfTime>(R"({"time":4294967295})").m_dwTime, 4294967295u);
  EXPECT_EQ(bodytable::Parse<TRtcConfTime>(R"({"time":-30})").m_dwTime, 0u);
  // A number written with a fraction of zero still counts as an integer.
  EXPECT_EQ(bodytable::Parse<TRtcConfTime>(R"({"time":30.0})").m_dwTime, 30u);
  // One past the largest signed 32-bit number. It does not wrap to -2147483648; the field is 0
  // afterwards.
  EXPECT_EQ(bodytable::Parse<TRtcRecordInfo>(R"({"record_type":2147483648})").m_nRecordType, 0);
  EXPECT_EQ(bodytable::Parse<TRtcVmpParam>(R"({"vmpmem":[{"id":4294967295}]})").m_atMember[0].m_dwId, 4294967295u);
}

// ---------------------------------------------------------------- bodies that cannot be read

TEST_F(BodyConfInfoLog, ATextThatIsNotABodyLeavesTheRecord) {
  // The first two texts fail in the JSON parser, the second because it is cut short. The other
  // three are valid JSON but have an array as root, or an array or a number where "data" must be
  // an object.
  const std::vector<std::string> texts = {"not json", "{\"msgid\":\"m\",\"data\":{\"type\":2", "[1]",
                                          "{\"msgid\":\"m\",\"data\":[1]}", "{\"msgid\":\"m\",\"data\":7}"};
  // Each lambda marks one field before the parse. A style of 4, for example, differs from the
  // fresh 2, so the record being reset would show just as well as it being overwritten.
  const bodytable::RefusedCase cases[] = {
      bodytable::Refused<TRtcMixStreamList>("mixed streams", [](TRtcMixStreamList& r) { r.m_wNum = 1; }),
      bodytable::Refused<TRtcSimpleConfInfo>("short information", [](TRtcSimpleConfInfo& r) { r.m_nMixMod = 3; }),
      bodytable::Refused<TRtcConfTime>("time", [](TRtcConfTime& r) { r.m_dwTime = 5; }),
      bodytable::Refused<TRtcModifyConfInfo>("settings change", [](TRtcModifyConfInfo& r) { r.m_nType = 2; }),
      bodytable::Refused<TRtcModifyConfRsp>("settings answer", [](TRtcModifyConfRsp& r) { r.m_emResult = 1; }),
      bodytable::Refused<TRtcSimpleMsg>("short message", [](TRtcSimpleMsg& r) { bodytable::Set(r.m_achSimpleMsg, "hi"); }),
      bodytable::Refused<TRtcVmpParam>("composition", [](TRtcVmpParam& r) { r.m_nVmpStyle = 4; }),
      bodytable::Refused<TRtcConfInfo>("information", [](TRtcConfInfo& r) { bodytable::Set(r.m_achConfName, "n"); }),
      bodytable::Refused<TRtcRecordInfo>("recording", [](TRtcRecordInfo& r) { r.m_nRecordMode = 1; }),
      bodytable::Refused<TRtcConfSubscribe>("subscription", [](TRtcConfSubscribe& r) { r.m_nConfSubStatus = 1; }),
      bodytable::Refused<TRtcVideoAlias>("aliases", [](TRtcVideoAlias& r) { r.m_wNum = 1; }),
      bodytable::Refused<TRtcTypeValue>("type and value", [](TRtcTypeValue& r) { bodytable::Set(r.m_achType, "t"); }),
      bodytable::Refused<TRtcWatermark>("watermark", [](TRtcWatermark& r) { r.m_bWatermark = 1; }),
  };
  for (const auto& c : cases) c(texts);
}

TEST_F(BodyConfInfoLog, MembersOfAnotherTypeCountAsAbsent) {
  // Each row gives the member's name, a body with that member mistyped, and the equal body without
  // it. A bad list element counts as an empty object and keeps its slot, so later elements do not
  // move up. With "type":"2" the selector falls back to 1, so the name is read and the duration
  // ignored. Numbers are not taken for flags or result words: "bconfdumb":1 and "result":1 both
  // count as absent.
  const bodytable::MistypedCase cases[] = {
      bodytable::Mistyped<TRtcMixStreamList>("mixinfo", R"({"mixinfo":{"e164":"1"}})", "{}"),
      bodytable::Mistyped<TRtcMixStreamList>("mixinfo[]", R"({"mixinfo":["a",{"e164":"1"}]})", R"({"mixinfo":[{},{"e164":"1"}]})"),
      bodytable::Mistyped<TRtcSimpleConfInfo>("basic", R"({"basic":"b","mixMod":2})", R"({"mixMod":2})"),
      bodytable::Mistyped<TRtcSimpleConfInfo>("speak", R"({"basic":{"speak":5,"chair":{"mt":2}}})",
                                              R"({"basic":{"chair":{"mt":2}}})"),
      bodytable::Mistyped<TRtcSimpleConfInfo>("streamids", R"({"streamids":"s","vmpMod":1})", R"({"vmpMod":1})"),
      bodytable::Mistyped<TRtcSimpleConfInfo>("streamids[]", R"({"streamids":["s"]})", R"({"streamids":[{}]})"),
      bodytable::Mistyped<TRtcConfTime>("time", R"({"time":"60"})", "{}"),
      bodytable::Mistyped<TRtcModifyConfInfo>("type", R"({"type":"2","duration":5,"confname":"n"})", R"({"confname":"n"})"),
      bodytable::Mistyped<TRtcModifyConfInfo>("duration", R"({"type":2,"duration":"5"})", R"({"type":2})"),
      bodytable::Mistyped<TRtcModifyConfRsp>("result", R"({"result":1,"type":3})", R"({"type":3})"),
      bodytable::Mistyped<TRtcSimpleMsg>("srclabel", R"({"srclabel":[],"simplemsg":"hi"})", R"({"simplemsg":"hi"})"),
      bodytable::Mistyped<TRtcSimpleMsg>("simplemsg", R"({"simplemsg":{},"msgtype":1})", R"({"msgtype":1})"),
      bodytable::Mistyped<TRtcVmpParam>("vmpstyle", R"({"vmpstyle":"4","bforce":true})", R"({"bforce":true})"),
      bodytable::Mistyped<TRtcVmpParam>("vmpmem", R"({"vmpmem":7,"bforce":true})", R"({"bforce":true})"),
      bodytable::Mistyped<TRtcConfInfo>("mix_param", R"({"mix_param":[1],"confname":"n"})", R"({"confname":"n"})"),
      bodytable::Mistyped<TRtcConfInfo>("label_info", R"({"mix_param":{"label_info":{},"mixMod":2}})",
                                        R"({"mix_param":{"mixMod":2}})"),
      bodytable::Mistyped<TRtcConfInfo>("label_info[]", R"({"mix_param":{"label_info":[3,{"mt":1}]}})",
                                        R"({"mix_param":{"label_info":[{},{"mt":1}]}})"),
      bodytable::Mistyped<TRtcConfInfo>("start_time", R"({"start_time":5,"duration":9})", R"({"duration":9})"),
      bodytable::Mistyped<TRtcConfInfo>("year", R"({"start_time":{"year":"2026","day":1}})", R"({"start_time":{"day":1}})"),
      bodytable::Mistyped<TRtcConfInfo>("openmod", R"({"openmod":"2","duration":9})", R"({"duration":9})"),
      bodytable::Mistyped<TRtcConfInfo>("bconfdumb", R"({"bconfdumb":1,"duration":9})", R"({"duration":9})"),
      bodytable::Mistyped<TRtcRecordInfo>("record_type", R"({"record_type":true,"record_mode":1})", R"({"record_mode":1})"),
      bodytable::Mistyped<TRtcConfSubscribe>("confsub_status", R"({"confsub_status":"1"})", "{}"),
      bodytable::Mistyped<TRtcVideoAlias>("video_alias_info", R"({"video_alias_info":{},"label":{"mt":1}})",
                                          R"({"label":{"mt":1}})"),
      bodytable::Mistyped<TRtcVideoAlias>("video_src_alias_info", R"({"video_alias_info":[{"video_src_alias_info":1,"codec_type":2}]})",
                                          R"({"video_alias_info":[{"codec_type":2}]})"),
      bodytable::Mistyped<TRtcVideoAlias>("video_src_index",
                                          R"({"video_alias_info":[{"video_src_alias_info":[{"video_src_index":"1","video_src_alias":"a"}]}]})",
                                          R"({"video_alias_info":[{"video_src_alias_info":[{"video_src_alias":"a"}]}]})"),
      bodytable::Mistyped<TRtcTypeValue>("value", R"({"value":{"a":1},"type":"t"})", R"({"type":"t"})"),
      bodytable::Mistyped<TRtcWatermark>("watermark", R"({"watermark":1})", "{}"),
  };
  // Most rows keep a well-typed member beside the bad one, which shows that the rest of the body
  // is still read.
  for (const bodytable::MistypedCase& c : cases) bodytable::ExpectMistypedAbsent(c);
}

// The conference passwords of the information and of a settings change
// never reach a log line, whatever is wrong with the body around them.
TEST_F(BodyConfInfoLog, ConferencePasswordsAreNeverLogged) {
  const std::string secret = "S3cret-pw-77";
  // The password sits next to mistyped members, then inside the mistyped "mix_param" itself, then
  // in a text that is cut short. A warning that quoted the bad value, or a parse error that quoted
  // its input, would bring it into the log.
  const std::string texts[] = {
      bodytable::Wrap("{\"confpwd\":\"" + secret + "\",\"bconfdumb\":1,\"openmod\":\"x\"}"),
      bodytable::Wrap("{\"confpwd\":\"" + secret + "\",\"mix_param\":[\"" + secret + "\"]}"),
      "{\"msgid\":\"m\",\"data\":{\"confpwd\":\"" + secret + "\"",
  };
  for (const std::string& t : texts) {
    // Whether a body is accepted does not matter in this test, so the result is dropped and just
    // the log lines count.
    TRtcConfInfo c{};
    (void)RtcParseBody(t, c);
  }
  // The same for a settings change. In the second text the selector is a string, so the password
  // is not even the selected value, and it still must not show up.
  const std::string modify[] = {
      bodytable::Wrap("{\"type\":3,\"password\":\"" + secret + "\",\"duration\":\"x\"}"),
      bodytable::Wrap("{\"type\":\"3\",\"password\":\"" + secret + "\"}"),
      "{\"msgid\":\"m\",\"data\":{\"type\":3,\"password\":\"" + secret + "\"",
  };
  for (const std::string& t : modify) {
    TRtcModifyConfInfo m{};
    (void)RtcParseBody(t, m);
  }
  // Taken once after both loops, so the check covers the lines of all six parses.
  const std::vector<std::string> lines = adaptertest::SavedLog::Take();
  // Needed for the next check to mean something: with no lines saved, the search for the password
  // would pass without having looked at any text.
  EXPECT_FALSE(lines.empty());
  EXPECT_FALSE(adaptertest::SavedLog::Contains(lines, secret));
}
