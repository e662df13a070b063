// The converter rules on real structs and records: texts, UTF-8 cuts,
// absent sub-records, lists, presence bits, the video-mix mode rule, and the
// faults mended on the way (enumerations out of range, counts above an
// array, lists appended from a struct's own count).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

// Returns a struct with each byte set to the given value, so that a member a converter leaves
// alone can be told from one it clears. T must be a plain struct whose bytes may be overwritten
// directly.
template <typename T>
T ConvFilled(unsigned char byte) {
  T value;
  std::memset(static_cast<void*>(&value), byte, sizeof(value));
  return value;
}

// ---- texts: plain copy, cut at width-1, always terminated

TEST(ConvText, PlainCopyWidths) {
  struct Case {
    size_t length;
    size_t stored;
  };
  // The domain member has 129 bytes. Lengths 127 and 128 are stored whole, and 129 is the first to
  // lose a character.
  const Case cases[] = {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {129, 128}, {300, 128}};
  for (const Case& c : cases) {
    mt::TMtNTSAddr record;
    // For length 0 the field stays unset, so this row checks an absent text, which must give an
    // empty one.
    if (c.length > 0) {
      record.set_domain(std::string(c.length, 'd'));
    }
    auto api = ConvFilled<TMtNTSAddr_Api>('x');
    ASSERT_EQ(1, Pb2Api_TMtNTSAddr(&record, &api));
    // strnlen stops at the member's size, so a missing terminator gives 129 and a clear failure
    // instead of a read beyond the member.
    EXPECT_EQ(c.stored, strnlen(api.achDomain, sizeof(api.achDomain))) << c.length;
    EXPECT_EQ('\0', api.achDomain[128]) << c.length;
  }
}

TEST(ConvText, Utf8SafeCopyKeepsWholeCharacters) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::string ascii127(127, 'a');
  // The first row needs 127 + 2 = 129 bytes and drops the whole character; the second needs
  // exactly 128 and keeps it. In the fourth row the text after the 4-byte character is lost with
  // it. That literal is split before "cd" because c and d are hex digits and would otherwise
  // extend the escape.
  const Case cases[] = {
      {ascii127 + "\xC3\xA9", ascii127},              // a 2-byte character beyond 128 bytes
      {std::string(126, 'a') + "\xC3\xA9", std::string(126, 'a') + "\xC3\xA9"},
      {std::string(126, 'a') + "\xE4\xB8\xAD", std::string(126, 'a')},  // 3 bytes do not fit
      {"ab\xF0\x9F\x98\x80" "cd", "ab"},                 // the scan stops at a 4-byte lead
      {"", ""},
  };
  for (const Case& c : cases) {
    mt::TMtSipSvrAddr record;
    record.set_validate_name(c.text);
    auto api = ConvFilled<TMtSipSvrAddr_Api>('x');
    ASSERT_EQ(1, Pb2Api_TMtSipSvrAddr(&record, &api));
    EXPECT_EQ(c.stored, std::string(api.achValidateName)) << c.text.size();
  }
}

// These two members hold one character less than the domain above: 130 characters are cut to 127,
// not 128. Both converters are checked, as each fills its own struct.
TEST(ConvText, AuthNamesCutAt127) {
  mt::TMtCSUAddr csu;
  csu.set_auth_name(std::string(130, 'n'));
  auto csuApi = ConvFilled<TMtCSUAddr_Api>('x');
  ASSERT_EQ(1, Pb2Api_TMtCSUAddr(&csu, &csuApi));
  EXPECT_EQ(std::string(127, 'n'), csuApi.achAuthName);

  mt::TMtRtcSvrAddr rtc;
  rtc.set_auth_name(std::string(130, 'n'));
  auto rtcApi = ConvFilled<TMtRtcSvrAddr_Api>('x');
  ASSERT_EQ(1, Pb2Api_TMtRtcSvrAddr(&rtc, &rtcApi));
  EXPECT_EQ(std::string(127, 'n'), rtcApi.achAuthName);
}

// ---- records to structs

TEST(ConvPb2Api, NullRecordLeavesTheStruct) {
  auto api = ConvFilled<TMtNTSAddr_Api>('x');
  // The copy is compared byte for byte after the call. A caller that ignores result 0 goes on with
  // the struct's earlier contents.
  const auto before = api;
  EXPECT_EQ(0, Pb2Api_TMtNTSAddr(nullptr, &api));
  EXPECT_EQ(0, std::memcmp(&before, &api, sizeof(api)));
}

TEST(ConvPb2Api, AbsentSubRecordsGiveDefaults) {
  mt::TMTNetStatus record;
  record.set_is_timeout(true);
  // Filled with 0xFF so that the zeros below can come only from the converter. It must write the
  // bandwidth members even though the record has neither sub-record.
  auto api = ConvFilled<TMTNetStatus_Api>(0xFF);
  ASSERT_EQ(1, Pb2Api_TMTNetStatus(&record, &api));
  EXPECT_EQ(1, api.bIsTimeout);
  EXPECT_EQ(0u, api.tUpBandwidthInfo.dwBandWidth);
  EXPECT_EQ(0u, api.tUpBandwidthInfo.dwDropRate);
  EXPECT_EQ(0u, api.tDownBandwidthInfo.dwBandWidth);
  EXPECT_EQ(0u, api.tDownBandwidthInfo.dwDropRate);
}

TEST(ConvPb2Api, ListsClipToTheirArrays) {
  struct Case {
    int items;
    uint32_t count;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{25, 25}, Case{30, 25}}) {
    mt::TMtVmpParam record;
    for (int i = 0; i < c.items; ++i) {
      // Starting at 100 keeps each index apart from the zero of a cleared slot, so a skipped item
      // cannot pass as a converted one.
      record.add_mt_item()->set_mem_idx(100 + i);
    }
    auto api = ConvFilled<TMtVmpParam_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TMtVmpParam(&record, &api));
    EXPECT_EQ(c.count, api.dwMtItemNum) << c.items;
    for (uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(100 + i, api.atMtItem[i].dwMemIdx);
    }
    // the whole struct is cleared first: the slots behind the count are zero
    for (uint32_t i = c.count; i < 25; ++i) {
      EXPECT_EQ(0u, api.atMtItem[i].dwMemIdx);
    }
  }

  mt::TMtAPSSvrList aps;
  // Twelve addresses for ten slots. The last slot must hold 9, the tenth address, which shows that
  // the first ones are kept and the surplus is dropped from the end.
  for (int i = 0; i < 12; ++i) {
    aps.add_srv_addr_list()->set_aps_login_ip(i);
  }
  auto apsApi = ConvFilled<TMtXAPSvrList_Api>('x');
  ASSERT_EQ(1, Pb2Api_APSListCfg(&aps, &apsApi));
  EXPECT_EQ(10, apsApi.bySrvAddrListCount);
  EXPECT_EQ(9u, apsApi.atSrvAddrList[9].dwIp);
}

// A list the catalogue leaves open (the terminal status list of 20 slots)
// clips too: 25 entries never reach past the array.
TEST(ConvPb2Api, StatusListClipsAt20) {
  mt::TTerStatusList record;
  for (int i = 0; i < 25; ++i) {
    record.add_terstatuslist()->set_dwstatus(i);
  }
  auto api = ConvFilled<TerAudStatusList_Api>(0);
  ASSERT_EQ(1, Pb2Api_TTerStatusList(&record, &api));
  // The count reports what was stored, 20, and not the 25 entries the record holds, so a loop over
  // it stays inside the array.
  EXPECT_EQ(20u, api.dwTerstatuslistNum);
  EXPECT_EQ(19u, api.atTerstatuslist[19].dwDwstatus);
}

// The on-line list appends the number and the alias behind the aliases the
// struct already holds; a count at the array's end appends nothing.
TEST(ConvPb2Api, AliasListAppendsFromItsCountWithinTheArray) {
  struct Case {
    uint8_t before;
    uint8_t after;
  };
  // Each call has two entries to add. From 8 both fit; from 9 the number takes the last slot and
  // the alias is dropped; from 10 nothing is added. The result is 1 in all four cases, so a
  // dropped alias shows only in the count.
  for (const Case& c : {Case{0, 2}, Case{8, 10}, Case{9, 10}, Case{10, 10}}) {
    mt::TMtInfo record;
    record.set_e164("1234");
    record.set_alias("room");
    auto api = ConvFilled<TMTEntityInfo_Api>(0);
    // The count is input as well as output here. The struct must therefore hold a valid count
    // before the call, which is why it is filled with zeros and not with a marker value.
    api.tAlias.byAliasNum = c.before;
    ASSERT_EQ(1, Pb2Api_OnLineTerList(&record, &api));
    EXPECT_EQ(c.after, api.tAlias.byAliasNum) << int(c.before);
    if (c.before == 0) {
      EXPECT_EQ(mt::emE164, api.tAlias.atAlias[0].emType);
      EXPECT_STREQ("1234", api.tAlias.atAlias[0].achAlias);
      EXPECT_EQ(mt::emAlias, api.tAlias.atAlias[1].emType);
      EXPECT_STREQ("room", api.tAlias.atAlias[1].achAlias);
    }
  }
}

TEST(ConvPb2Api, NarrowMembersKeepTheLowBits) {
  mt::TMTBannerInfo banner;
  // The member has 16 bits, so 70000 - 65536 = 4464 is what remains.
  banner.mutable_bannercoordinate()->set_x(70000);
  auto api = ConvFilled<TMTBannerInfo_Api>(0xFF);
  ASSERT_EQ(1, Pb2Api_TMTBannerInfo(&banner, &api));
  EXPECT_EQ(4464, api.wX);
  EXPECT_EQ(0, api.wY);  // absent coordinate: the default instance
}

// ---- structs to records

TEST(ConvApi2Pb, EveryCarriedFieldIsPresent) {
  TMTNat_Api nat{};
  // A value of 2 checks that a nonzero switch becomes true. The address of zero must still be
  // marked present, because the getter alone would return 0 for an unset field too.
  nat.bEnable = 2;
  nat.dwIp = 0;
  mt::TMTNat natRecord;
  ASSERT_EQ(1, Api2Pb_TMTNat(&nat, &natRecord));
  EXPECT_TRUE(natRecord.enable());
  EXPECT_TRUE(natRecord.has_ip());
  EXPECT_EQ(0u, natRecord.ip());
  // The converter does not carry this field, so it stays unset.
  EXPECT_FALSE(natRecord.has_ipv6());

  TMTAutoCall_Api call{};
  mt::TMTAutoCall callRecord;
  ASSERT_EQ(1, Api2Pb_TMTAutoCall(&call, &callRecord));
  EXPECT_TRUE(callRecord.has_called_ter_name());
  EXPECT_EQ("", callRecord.called_ter_name());
}

TEST(ConvApi2Pb, UnterminatedTextStopsAtItsWidth) {
  // With 'z' in each byte the member has no terminator at all. The converter must stop after its
  // 129 bytes and not run on into the members behind it.
  auto api = ConvFilled<TMTAutoCall_Api>('z');
  mt::TMTAutoCall record;
  ASSERT_EQ(1, Api2Pb_TMTAutoCall(&api, &record));
  EXPECT_EQ(std::string(129, 'z'), record.called_ter_name());
}

TEST(ConvApi2Pb, ServerPortIsNotCarried) {
  // The port is given a value and must still be missing from the record, so whoever reads the
  // record cannot count on finding it there.
  TMtXAPSvr_Api api{};
  api.dwPort = 1234;
  mt::TMtAPSSvr record;
  ASSERT_EQ(1, Api2Pb_TMtAPSSvr(&api, &record));
  EXPECT_FALSE(record.has_port());
}

TEST(ConvApi2Pb, ConvertingTwiceAppendsTwice) {
  TMtXAPSvrList_Api api{};
  api.bySrvAddrListCount = 2;
  mt::TMtAPSSvrList record;
  ASSERT_EQ(1, Api2Pb_TMtAPSSvrList(&api, &record));
  // The second call adds its two entries behind the first two. A record that is used again has to
  // be cleared by the caller.
  ASSERT_EQ(1, Api2Pb_TMtAPSSvrList(&api, &record));
  EXPECT_EQ(4, record.srv_addr_list_size());
}

// The banner list is the one struct-to-record list that replaces what the
// record held: 3 banners held and 2 given leave the 2 given.
TEST(ConvApi2Pb, TheBannerListReplacesTheRecordsBanners) {
  mt::TMTBannerInfoList record;
  // The old banners have indexes from 100, far from the 7 and 8 given below, so one that was left
  // over would be recognised.
  for (int i = 0; i < 3; ++i) record.add_banner_info()->set_presetbannerindex(100 + i);
  auto api = std::make_unique<TMTBannerInfoList_Api>();
  std::memset(api.get(), 0, sizeof(*api));
  api->byBannerInfoNum = 2;
  api->atBannerInfo[0].dwPresetBannerIndex = 7;
  api->atBannerInfo[1].dwPresetBannerIndex = 8;
  ASSERT_EQ(1, Api2Pb_TMTBannerInfoList(api.get(), &record));
  ASSERT_EQ(2, record.banner_info_size());
  EXPECT_EQ(7u, record.banner_info(0).presetbannerindex());
  EXPECT_EQ(8u, record.banner_info(1).presetbannerindex());
  // An empty list empties the record.
  api->byBannerInfoNum = 0;
  ASSERT_EQ(1, Api2Pb_TMTBannerInfoList(api.get(), &record));
  EXPECT_EQ(0, record.banner_info_size());
}

// Routes clip to 16 only on the way in; the struct's count goes out as it is,
// as far as its 64 slots.
TEST(ConvRoutes, TheRouteListClipsTo16InAndKeepsTheCountOut) {
  const struct {
    // From record to struct: 20 and 64 routes both become 16, although the struct has 64 slots.
    int routes;
    uint32_t in;
  } ins[] = {{0, 0}, {16, 16}, {20, 16}, {64, 16}};
  for (const auto& c : ins) {
    mt::TRouteItemInfoList record;
    for (int i = 0; i < c.routes; ++i) record.add_route_list()->set_gateway(10 + i);
    auto api = ConvFilled<TRouteItemInfoList_Api>(0);
    ASSERT_EQ(1, Pb2Api_TRouteItemInfoList(&record, &api));
    EXPECT_EQ(c.in, api.dwRouteListCount) << c.routes;
  }
  // From struct to record: 20 routes all go out, and 65 is cut to the 64 slots. A list of 20 read
  // in and sent out again therefore comes back with 16.
  const struct {
    uint32_t count;
    int out;
  } outs[] = {{0, 0}, {16, 16}, {20, 20}, {64, 64}, {65, 64}};
  for (const auto& c : outs) {
    auto api = ConvFilled<TRouteItemInfoList_Api>(0);
    for (uint32_t i = 0; i < 64; ++i) api.atRouteList[i].dwGateway = 10 + i;
    api.dwRouteListCount = c.count;
    mt::TRouteItemInfoList record;
    ASSERT_EQ(1, Api2Pb_TRouteItemInfoList(&api, &record));
    ASSERT_EQ(c.out, record.route_list_size()) << c.count;
    for (int i = 0; i < c.out; ++i) EXPECT_EQ(static_cast<uint32_t>(10 + i), record.route_list(i).gateway());
  }
}

// An enumeration member outside its enumeration leaves the field unset and
// fails the conversion; the other fields are still carried.
TEST(ConvApi2Pb, EnumerationOutOfRangeLeavesTheFieldUnset) {
  struct Case {
    int32_t type;
    int result;
    bool present;
  };
  // Only 0 and 1 belong to this enumeration. The value 2 is the first above it and -1 the first
  // below, so both ends of the range check are covered.
  for (const Case& c : {Case{0, 1, true}, Case{1, 1, true}, Case{2, 0, false}, Case{-1, 0, false}, Case{99, 0, false}}) {
    TNetAddr_Api api{};
    api.emIpType = c.type;
    api.dwIp = 0x01020304;
    mt::TNetAddr record;
    EXPECT_EQ(c.result, Api2Pb_TNetAddr(&api, &record)) << c.type;
    EXPECT_EQ(c.present, record.has_ip_type()) << c.type;
    // The address must arrive in each row, also where the result is 0, so a failed conversion
    // still leaves a partly filled record.
    EXPECT_EQ(0x01020304u, record.ip());
  }
}

// A count above the array never reads past it.
TEST(ConvApi2Pb, CountsAboveTheArrayClip) {
  TMTCreateConfPoll_Api poll{};
  poll.bEnable = 1;
  // A count of 5000 is far beyond the 192 slots, yet the result is still 1: clipping is not
  // reported as a failure.
  poll.dwMemberCount = 5000;
  mt::TMTTemplatePoll pollRecord;
  ASSERT_EQ(1, Api2Pb_TMTTemplatePoll(&poll, &pollRecord));
  EXPECT_EQ(192, pollRecord.memberlist_size());

  TMtXAPSvrList_Api aps{};
  aps.bySrvAddrListCount = 200;
  mt::TMtAPSSvrList apsRecord;
  ASSERT_EQ(1, Api2Pb_TMtAPSSvrList(&aps, &apsRecord));
  EXPECT_EQ(10, apsRecord.srv_addr_list_size());
}

// The main-video priorities fill nothing above 20 entries.
TEST(ConvApi2Pb, MainVideoPrioritiesAbove20FillNothing) {
  struct Case {
    uint8_t count;
    int result;
    int appended;
  };
  // Unlike the lists above, this one is not clipped: 20 entries are sent whole, while 21 gives
  // result 0 and an empty list. A caller must keep the count within 20 to send anything.
  for (const Case& c : {Case{0, 1, 0}, Case{20, 1, 20}, Case{21, 0, 0}, Case{255, 0, 0}}) {
    TMTMainVideoPriorCfg_Api api{};
    api.byVideoPriorParamNum = c.count;
    mt::TMTMainVideoPriorCfg record;
    EXPECT_EQ(c.result, Api2Pb_TMTMainVideoPriorCfg(&api, &record)) << int(c.count);
    EXPECT_EQ(c.appended, record.video_prior_param_size()) << int(c.count);
  }
}

// The 64-entry service lists: 64 convert whole, a larger count the first 64.
TEST(ConvApi2Pb, ServiceListsConvert64AndClipLargerCounts) {
  struct Case {
    uint16_t count;
    int result;
    int appended;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{63, 1, 63}, Case{64, 1, 64}, Case{65, 1, 64}, Case{1000, 1, 64}}) {
    // The braces clear the whole struct. The checks in this loop are EXPECT and not ASSERT, so a
    // failure does not leave the loop early and the delete at its end is reached.
    auto* api = new TMutiTServiceDefInfo_Api{};
    api->wServiceDefInfoNum = c.count;
    mt::TMutiTServiceDefInfo defs;
    EXPECT_EQ(c.result, Api2Pb_TMutiTServiceDefInfo(api, &defs)) << c.count;
    EXPECT_EQ(c.appended, defs.tservicedefinfo_size());
    // The first converter ran on start modes of zero; the second gets 1 in all slots. The count
    // stays as it was, so both are measured against the same expected size.
    for (auto& entry : api->atServiceDefInfo) {
      entry.dwStartmod = 1;  // a valid mode of the desktop's records
    }
    mt::TMutiTServiceInfo infos;
    EXPECT_EQ(c.result, Api2Pb_TMutiTServiceInfo(api, &infos)) << c.count;
    EXPECT_EQ(c.appended, infos.tserviceinfo_size());
    delete api;
  }
}

TEST(ConvApi2Pb, ServiceStartModes) {
  struct Case {
    int32_t member;
    mt::EmMtSysStartMod out;
  };
  // Only 1 selects the process mode. Any other number tried, including the unknown 7, becomes the
  // dll mode and the conversion still succeeds, so an unexpected mode is not reported.
  for (const Case& c : {Case{1, mt::emSysStartMod_By_Process}, Case{0, mt::emSysStartMod_By_Dll},
                        Case{2, mt::emSysStartMod_By_Dll}, Case{7, mt::emSysStartMod_By_Dll}}) {
    TServiceDefInfo_Api api{};
    api.dwStartmod = c.member;
    mt::TServiceDefInfo record;
    ASSERT_EQ(1, Api2Pb_TServiceDefInfo(&api, &record));
    EXPECT_EQ(c.out, record.startmod()) << c.member;
  }
  mt::TServiceDefInfo record;
  record.set_startmod(mt::emSysStartMod_By_lib);
  auto api = ConvFilled<TServiceDefInfo_Api>(0);
  // A value that neither mode uses, so it can be seen that the converter leaves the member alone.
  // The result is 1 even then, so a caller should set the member before the call.
  api.dwStartmod = 42;
  ASSERT_EQ(1, Pb2Api_TServiceDefInfo(&record, &api));
  EXPECT_EQ(42, api.dwStartmod);  // no struct value for a library: left as it was
}

// ---- the video-mix mode rule

TEST(ConvVmp, ModeRuleChoosesTheStyle) {
  struct Case {
    int32_t mode;
    int32_t style;
    bool present;
    int32_t stored;
  };
  // All three rows ask for style 7. The controlled mode keeps it, the automatic mode replaces it
  // with the dynamic style, and with no mode the field stays unset. The last stored value is a
  // filler that is not compared.
  const Case cases[] = {
      {mt::emMt_VMP_MODE_CTRL, 7, true, 7},
      {mt::emMt_VMP_MODE_AUTO, 7, true, mt::emMt_VMP_STYLE_DYNAMIC},
      {mt::emMt_VMP_MODE_NONE, 7, false, 0},
  };
  for (const Case& c : cases) {
    TMtVmpParam_Api api{};
    api.emVmpMode = c.mode;
    api.emVmpStyle = c.style;
    mt::TMtVmpParam record;
    ASSERT_EQ(1, Api2Pb_StartConfVMP(&api, &record));
    EXPECT_EQ(c.present, record.has_vmp_style()) << c.mode;
    if (c.present) {
      EXPECT_EQ(c.stored, record.vmp_style());
    }
  }
}

// ---- converters the core relies on

TEST(ConvCore, ControlClientTextsCutAt32) {
  mt::TMtcBaseInfo record;
  // Both texts are longer than the 32 characters kept and use different letters, so a swap of the
  // two would show as well as a missing cut.
  record.set_ip(std::string(40, '1'));
  record.set_user_name(std::string(40, 'u'));
  record.set_app_type(static_cast<mt::EmClientAppType>(0));
  auto api = ConvFilled<MtcBaseInfo_Api>('x');
  ASSERT_EQ(1, Pb2Api_TMtcBaseInfo(&record, &api));
  EXPECT_EQ(std::string(32, '1'), api.achIp);
  EXPECT_EQ(std::string(32, 'u'), api.achUserName);
}

// The empty control client: empty texts, application type 10,
// authentication type 3.
TEST(ConvCore, EmptyControlClient) {
  // The comparison is made while compiling, which requires the constant to be constexpr. A changed
  // type number stops the build and not just this test.
  static_assert(kEmptyMtcBaseInfo.emAppType == 10);
  static_assert(kEmptyMtcBaseInfo.emAuthType == 3);
  EXPECT_EQ('\0', kEmptyMtcBaseInfo.achIp[0]);
  EXPECT_EQ('\0', kEmptyMtcBaseInfo.achUserName[0]);
}

// A make-call always asks to create a call; its addresses clip at 256 and
// its rate is the conference's bit rate too.
TEST(ConvCore, MakeCallRequest) {
  auto* api = new TMtCallParam_Api{};
  // 300 addresses are asked for and 256 must go out. The struct is otherwise zero, so the call
  // type and the create flag expected below come from the converter itself.
  api->wMtListNum = 300;
  api->wCallRate = 2048;
  mt::TMtCallParam record;
  EXPECT_EQ(1, Api2Pb_TMtCallParam(api, &record));
  EXPECT_EQ(mt::emCreate, record.call_type());
  EXPECT_TRUE(record.bcreate_conf());
  EXPECT_EQ(256, record.mt_list().mt_addr_size());
  EXPECT_EQ(2048u, record.call_rate());
  // The one rate in the struct feeds two fields of the record, the call's and the conference's,
  // and both must be 2048.
  EXPECT_EQ(2048u, record.conf_base_info().conf_bitrate());
  delete api;
}

// The platform API's error: text cut at 256, at most four parameters.
TEST(ConvCore, PlatformApiErrorClipsItsParameters) {
  mt::TRestErrorInfo record;
  record.set_errorinfo(std::string(300, 'e'));
  record.set_errorid(1000);
  for (uint32_t i = 0; i < 6; ++i) {
    // The values run from 10 to 15, so the fourth and last one kept is 13, and the 14 and 15
    // behind it are dropped.
    record.add_params(10 + i);
  }
  auto api = ConvFilled<TRestErrorInfo_Api>('x');
  ASSERT_EQ(1, Pb2Api_LoginPlatformAPIRsp(&record, &api));
  EXPECT_EQ(std::string(256, 'e'), api.achErrorinfo);
  EXPECT_EQ(1000u, api.dwErrorid);
  EXPECT_EQ(4u, api.dwParamsNum);
  EXPECT_EQ(13u, api.Params[3]);
}

TEST(ConvCore, KisFlagsInFieldOrder) {
  // The offsets pin the order and the 4-byte size of the flags. Inserting or moving a member stops
  // the compile here, before code that relies on the layout can read the wrong flag.
  static_assert(offsetof(TKisConnectStatus_Api, bVideoKisConnStatus) == 4);
  static_assert(offsetof(TKisConnectStatus_Api, bAudioOrderKisConnStatus) == 8);
  static_assert(offsetof(TKisConnectStatus_Api, bAudioTextKisConnStatus) == 12);
  mt::TKisConnectStatus record;
  record.set_audio_text_kis_conn_status(true);
  // With 0xFF behind each flag, a zero in the first and a 1 in the last can come only from the
  // converter.
  auto api = ConvFilled<TKisConnectStatus_Api>(0xFF);
  ASSERT_EQ(1, Pb2Api_TKisConnectStatus(&record, &api));
  EXPECT_EQ(0, api.bIKisConnStatus);
  EXPECT_EQ(1, api.bAudioTextKisConnStatus);
}

TEST(ConvCore, ControlClientListClipsAt16) {
  mt::TMtcBaseInfoList record;
  for (int i = 0; i < 20; ++i) {
    record.add_mtc_list()->set_user_name("user" + std::to_string(i));
  }
  auto api = ConvFilled<TMtcBaseInfoList_Api>(0);
  // Despite its name, this converter takes the list of control clients, as its arguments show. Of
  // 20 clients the first 16 are kept, so the last slot holds user15.
  ASSERT_EQ(1, Pb2Api_GetMTVersionInfo(&record, &api));
  EXPECT_EQ(16, api.byMtcListNum);
  EXPECT_STREQ("user15", api.atMtcList[15].achUserName);
}

TEST(ConvCore, PlatformResourceTypes) {
  // The resource type crosses as its plain number, checked for three values of the enumeration.
  // The version of 40 characters must be cut to 32 whichever type is given.
  for (const auto type : {mt::emResourceType_LimitP, mt::emResourceType_LimitPR, mt::emResourceType_None}) {
    mt::TMtPlatformInfo record;
    record.set_version(std::string(40, 'v'));
    record.set_resource_type(type);
    auto api = ConvFilled<TPlatformInfo_Api>(0);
    ASSERT_EQ(1, Pb2Api_ApsLoginResultNtf(&record, &api));
    EXPECT_EQ(static_cast<int32_t>(type), api.dwResourceType);
    EXPECT_EQ(std::string(32, 'v'), api.achVersion);
  }
}

TEST(ConvCore, ConflictingAddressAsDottedText) {
  mt::TNetConfilictedInfo record;
  const unsigned char bytes[4] = {192, 168, 1, 20};
  uint32_t ip;
  // Copying the bytes keeps the address in network order on any machine: the first byte in memory
  // is 192. On a little-endian host the number itself is 0x1401A8C0, so writing it as a literal
  // would tie the test to one byte order.
  std::memcpy(&ip, bytes, 4);
  record.set_ip(ip);
  auto api = ConvFilled<TNetConfilictedInfo_Api>('x');
  ASSERT_EQ(1, Pb2Api_TNetConfilictedInfo(&record, &api));
  EXPECT_STREQ("192.168.1.20", api.achIp);
}

TEST(ConvCore, CallBitRatesAlwaysSend16Values) {
  TMTCallBitRate_Api api{};
  // The count says 2, but all 16 values go out and the 14 behind are zeros. The record does not
  // carry the count, so its list size does not tell how many rates were meant.
  api.dwValuesNum = 2;
  api.Values[0] = 512;
  api.Values[1] = 1024;
  mt::TMultiU32 record;
  ASSERT_EQ(1, Api2Pb_TMultiU32(&api, &record));
  ASSERT_EQ(16, record.values_size());
  EXPECT_EQ(512u, record.values(0));
  EXPECT_EQ(1024u, record.values(1));
  EXPECT_EQ(0u, record.values(15));
}

}  // namespace
