// The value maps: every row and the fallback of each map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "enum1.pb.h"
#include "rest_valuemap.h"
#include "structrest.pb.h"

namespace {

// One row asks one map for one server value. The map text serves only to label a failure, and the
// expected value is an int so that maps with different enum types fit in one table.
struct ValueMapCase {
  const char* map;
  std::function<int(int32_t)> fn;
  int32_t server;
  int expected;
};

// Gives every map the same signature. The maps return different enum types, so the wrapper keeps a
// copy of the function and casts its result to int, which is the type the table compares.
template <class F>
std::function<int(int32_t)> AsInt(F f) {
  return [f](int32_t v) { return static_cast<int>(f(v)); };
}

// Feeds each map values it knows and, for many of them, values it does not, since an unknown
// server number must still give a defined enum value. For example, closed gives Close for -1 and
// cascade gives Simple for 7.
TEST(MeetingValueMap, RowsAndFallbacks) {
  // Fallbacks differ from map to map and are not always the value for 0: an unknown dual mode
  // gives any while 0 gives Speaker, and an unknown call mode gives AutoCall while 0 gives
  // MannualCall. Gaps inside a range count too. Resolution 9 gives the end value although 1 and 13
  // are known, and layouts 9, 10 and 12 are invalid although 8 and 61 to 63 are known. A change to
  // a map should keep both its edges and its gaps.
  const std::vector<ValueMapCase> cases = {
      {"closed", AsInt(RestMapClosedConf), 1, mt::emClosedMeeting_Open},
      {"closed", AsInt(RestMapClosedConf), 0, mt::emClosedMeeting_Close},
      {"closed", AsInt(RestMapClosedConf), -1, mt::emClosedMeeting_Close},
      {"quality", AsInt(RestMapVideoQuality), 1, mt::emRestSpeedPrecedence},
      {"quality", AsInt(RestMapVideoQuality), 2, mt::emRestQualityPrecedence},
      {"cascade", AsInt(RestMapCascade), 1, mt::emRestCascade_Merge},
      {"cascade", AsInt(RestMapCascade), 7, mt::emRestCascade_Simple},
      {"fec", AsInt(RestMapFec), 1, mt::emMtFec_Open},
      {"fec", AsInt(RestMapFec), 0, mt::emMtFec_Close},
      {"publish", AsInt(RestMapPublish), 1, mt::emPublishMode},
      {"publish", AsInt(RestMapPublish), 3, mt::emNotPublishMode},
      {"mix", AsInt(RestMapMixMode), 1, mt::emMcuWholeMix},
      {"mix", AsInt(RestMapMixMode), 2, mt::emMcuPartMix},
      {"mix", AsInt(RestMapMixMode), 3, mt::emMcuNoMix},
      {"vmpmode", AsInt(RestMapVmpMode), 1, mt::emCustomScreenVmp},
      {"vmpmode", AsInt(RestMapVmpMode), 2, mt::emAutoScreenVmp},
      {"vmpmode", AsInt(RestMapVmpMode), 0, mt::emScreenVmp},
      {"dcs", AsInt(RestMapDcsMode), 1, mt::emConfModeManage},
      {"dcs", AsInt(RestMapDcsMode), 2, mt::emConfModeAuto},
      {"dcs", AsInt(RestMapDcsMode), 9, mt::emConfModeStop},
      {"poll", AsInt(RestMapPollMode), 1, mt::emVideoPoll},
      {"poll", AsInt(RestMapPollMode), 2, mt::emReserveTwo},
      {"poll", AsInt(RestMapPollMode), 3, mt::emAudioPoll},
      {"poll", AsInt(RestMapPollMode), 4, mt::emPollModeBegin},
      {"record", AsInt(RestMapRecordMode), 1, mt::emRecordMode},
      {"record", AsInt(RestMapRecordMode), 2, mt::emLiveMode},
      {"record", AsInt(RestMapRecordMode), 3, mt::emRecordLiveMode},
      {"record", AsInt(RestMapRecordMode), 0, mt::emDisableRecordMode},
      {"member", AsInt(RestMapVmpMemberType), 1, mt::emVMPMmbMCSspec},
      {"member", AsInt(RestMapVmpMemberType), 8, mt::emVMPMmbVCSPEC},
      {"member", AsInt(RestMapVmpMemberType), 9, mt::emVmpMmbType_NULL},
      {"dual", AsInt(RestMapDualMode), 0, mt::emRestDual_Speaker},
      {"dual", AsInt(RestMapDualMode), 2, mt::emRestDual_assign},
      {"dual", AsInt(RestMapDualMode), 5, mt::emRestDual_any},
      {"dual", AsInt(RestMapDualMode), -1, mt::emRestDual_any},
      {"direct", AsInt(RestMapConfTypeDirect), 1, mt::emRestMeetingType_Port},
      {"direct", AsInt(RestMapConfTypeDirect), 4, mt::emRestMeetingType_Auto},
      {"direct", AsInt(RestMapConfTypeDirect), 7, mt::emRestMeetingType_Public},
      {"open", AsInt(RestMapOpenMode), 0, mt::emMt_OPEN},
      {"open", AsInt(RestMapOpenMode), 1, mt::emMt_Hide},
      {"encryption", AsInt(RestMapEncryption), 2, mt::emAES},
      {"encryption", AsInt(RestMapEncryption), 3, mt::emSM4},
      {"encryption", AsInt(RestMapEncryption), 4, mt::emSM1},
      {"encryption", AsInt(RestMapEncryption), 1, mt::emEncryptNone},
      {"account", AsInt(RestMapAccountType), 0, mt::emAddrIP},
      {"account", AsInt(RestMapAccountType), 1, mt::emAddrNiid},
      {"account", AsInt(RestMapAccountType), 2, mt::emAddrIP},
      {"account", AsInt(RestMapAccountType), 3, mt::emAddrIP},
      {"account", AsInt(RestMapAccountType), 4, mt::emNoSysMailbox},
      {"account", AsInt(RestMapAccountType), 5, mt::emAddrE164},
      {"account", AsInt(RestMapAccountType), 6, mt::emDialNum},
      {"account", AsInt(RestMapAccountType), 7, mt::emAddrIP},
      {"account", AsInt(RestMapAccountType), 8, mt::emAddrAlias},
      {"callmode", AsInt(RestMapCallMode), 0, mt::emMannualCall},
      {"callmode", AsInt(RestMapCallMode), 2, mt::emAutoCall},
      {"callmode", AsInt(RestMapCallMode), 3, mt::emChasingCall},
      {"callmode", AsInt(RestMapCallMode), 9, mt::emAutoCall},
      {"state", AsInt(RestMapMeetingState), 0, mt::emRestMeetingState_End},
      {"state", AsInt(RestMapMeetingState), 1, mt::emRestMeetingState_Book},
      {"state", AsInt(RestMapMeetingState), 2, mt::emRestMeetingState_Start},
      {"state", AsInt(RestMapMeetingState), 5, mt::emRestMeetingState_End},
      {"state", AsInt(RestMapMeetingState), 6, mt::emRestMeetingState_Pending},
      {"state", AsInt(RestMapMeetingState), 7, mt::emRestMeetingState_Approvalfailed},
      {"video", AsInt(RestMapVideoFormat), 1, mt::emVMPEG4},
      {"video", AsInt(RestMapVideoFormat), 4, mt::emVH264},
      {"video", AsInt(RestMapVideoFormat), 5, mt::emVH264},
      {"video", AsInt(RestMapVideoFormat), 7, mt::emVH263plus},
      {"video", AsInt(RestMapVideoFormat), 0, mt::emVEnd},
      {"video", AsInt(RestMapVideoFormat), 8, mt::emVEnd},
      {"resolution", AsInt(RestMapResolution), 1, mt::emMtQCIF},
      {"resolution", AsInt(RestMapResolution), 9, mt::emMtVResEnd},
      {"resolution", AsInt(RestMapResolution), 13, mt::emMtHD1080p1920x1080},
      {"resolution", AsInt(RestMapResolution), 16, mt::emMtV3840x2160},
      {"resolution", AsInt(RestMapResolution), 0, mt::emMtVResEnd},
      {"resolution", AsInt(RestMapResolution), 17, mt::emMtVResEnd},
      {"layout", AsInt(RestMapLayout), 0, mt::emMt_VMP_STYLE_DYNAMIC},
      {"layout", AsInt(RestMapLayout), 8, mt::emMt_VMP_STYLE_9_3X3},
      {"layout", AsInt(RestMapLayout), 9, mt::emInvalid_Style},
      {"layout", AsInt(RestMapLayout), 10, mt::emInvalid_Style},
      {"layout", AsInt(RestMapLayout), 12, mt::emInvalid_Style},
      {"layout", AsInt(RestMapLayout), 61, mt::emMt_VMP_STYLE_2_B1_S1RU},
      {"layout", AsInt(RestMapLayout), 62, mt::emMt_VMP_STYLE_2_B1_S1LU},
      {"layout", AsInt(RestMapLayout), 63, mt::emMt_VMP_STYLE_2_B1_S1LD},
      {"layout", AsInt(RestMapLayout), 64, mt::emInvalid_Style},
      {"layout", AsInt(RestMapLayout), -1, mt::emInvalid_Style},
      {"protocol", AsInt(Json2EmConfProtocol), 0, mt::em323},
      {"protocol", AsInt(Json2EmConfProtocol), 1, mt::emsip},
      {"protocol", AsInt(Json2EmConfProtocol), 2, mt::em323},
      {"mttype", AsInt(Json2EmMtType), 1, mt::EmMt_Type_Mt},
      {"mttype", AsInt(Json2EmMtType), 3, mt::EmMt_Type_PHONE},
      {"mttype", AsInt(Json2EmMtType), 5, mt::EmMt_Type_SATD},
      {"mttype", AsInt(Json2EmMtType), 7, mt::EmMt_Type_SMCU},
      {"mttype", AsInt(Json2EmMtType), 8, mt::EmMt_Type_MMCU},
      {"mttype", AsInt(Json2EmMtType), 2, mt::EmMt_Type_Other},
  };
  for (const ValueMapCase& c : cases) {
    // The check does not stop the loop, so one run reports every wrong row, each labelled with map
    // and server value, such as "layout 64".
    EXPECT_EQ(c.fn(c.server), c.expected) << c.map << " " << c.server;
  }
}

// The type and the flag decide together. Types 0 and 1 turn from Public and Port into Mix when the
// flag is set, while 3 is Mix even without it.
TEST(MeetingValueMap, ConferenceTypeWithRtcFlag) {
  struct Row {
    int32_t type, rtc;
    // The enum type is kept here instead of an int because a single map is under test.
    mt::EmRestMeetingSafeType expected;
  };
  // The flag 5 beside type 0 shows that a value other than 1 also counts as set. Type 7 gives
  // Public with the flag and without it, so the flag does not turn an unknown type into Mix.
  const Row rows[] = {
      {1, 0, mt::emRestMeetingType_Port}, {1, 1, mt::emRestMeetingType_Mix},
      {0, 0, mt::emRestMeetingType_Public}, {0, 5, mt::emRestMeetingType_Mix},
      {2, 1, mt::emRestMeetingType_Sfu},  {3, 0, mt::emRestMeetingType_Mix},
      {4, 1, mt::emRestMeetingType_Auto}, {7, 0, mt::emRestMeetingType_Public},
      {7, 1, mt::emRestMeetingType_Public},
  };
  for (const Row& r : rows) {
    // A failure prints both inputs, for example "0/5", because the type alone does not identify a
    // row.
    EXPECT_EQ(RestMapConfType(r.type, r.rtc), r.expected) << r.type << "/" << r.rtc;
  }
  // The direct map ignores the flag.
  EXPECT_EQ(RestMapConfTypeDirect(1), mt::emRestMeetingType_Port);
}

// This map fills a message instead of returning a value, so an unknown format shows as fields left
// unset, not as a fallback value.
TEST(MeetingValueMap, AudioFormatFillsEntryOrNothing) {
  // The two flags say which fields the map must set. Where a flag is false, the format or channel
  // value beside it is a filler and is not compared.
  struct Row {
    int32_t server;
    bool set;
    mt::EmAudFormat format;
    bool aac;
    mt::EmAacChnlNum channels;
  };
  // Three outcomes are covered: 9 and 12 set a format and a channel count (one and two channels),
  // 1, 2 and 13 set a format alone, and 0 and 14 set neither.
  const Row rows[] = {
      {1, true, mt::emAG722, false, mt::emCnNumCust},      {2, true, mt::emAG711u, false, mt::emCnNumCust},
      {9, true, mt::emAMpegAACLC, true, mt::emCnNum1},     {12, true, mt::emAMpegAACLD, true, mt::emCnNum2},
      {13, true, mt::emAOpus, false, mt::emCnNumCust},     {14, false, mt::emAG711a, false, mt::emCnNumCust},
      {0, false, mt::emAG711a, false, mt::emCnNumCust},
  };
  for (const Row& r : rows) {
    // A fresh entry for each row, since a field set by an earlier row would otherwise still count
    // as present.
    mt::TMTAudioFormatList entry;
    RestMapAudioFormat(r.server, entry);
    // Presence is checked before the value: an unset protobuf field reads as its default, which
    // could pass for a real format.
    EXPECT_EQ(entry.has_audioformat(), r.set) << r.server;
    if (r.set) {
      EXPECT_EQ(entry.audioformat(), r.format) << r.server;
    }
    // Checked for unknown formats too, so a channel count cannot be left behind without a format.
    EXPECT_EQ(entry.has_aaccnnlnum(), r.aac) << r.server;
    if (r.aac) {
      EXPECT_EQ(entry.aaccnnlnum(), r.channels) << r.server;
    }
  }
}

}  // namespace
