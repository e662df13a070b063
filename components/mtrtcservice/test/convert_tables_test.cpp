// Code tables of the conversions: resolutions, video formats, terminal
// types and models, disconnect, hang-up, registration and invitation
// reasons, custom-message names, labels and addresses.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "mtrtcconvert.h"
#include "structcommon.pb.h"

namespace {

// ---- resolutions

// The adapter's resolution code of EmMtResolution 0..59, in enumerator order.
const std::vector<uint32_t> kConvertTestResToCode = {
    12, 1,  2,  3,  4,  5,  6,  7,  45, 8,  9,  10, 11, 24, 45, 45, 14, 15, 16, 17,
    18, 18, 19, 22, 23, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 21, 45,
    45, 45, 45, 20, 25, 45, 26, 45, 45, 45, 45, 33, 34, 35, 36, 43, 41, 42, 40, 44,
};
// EmMtResolution of the codes 1..44, in code order (100: no resolution).
const std::vector<uint32_t> kConvertTestCodeToRes = {
    1,  2,  3,  4,   5,   6,   7,   9,   10,  11,  12,  0,   100, 16,  17, 18, 19, 21, 22, 43, 38, 23,
    24, 13, 44, 46, 100, 100, 100, 100, 100, 100, 51,  52,  53,  54,  100, 100, 100, 58, 56, 57, 55, 59,
};

TEST(ConvertTables, ResolutionToCodeEveryRow) {
  ASSERT_EQ(kConvertTestResToCode.size(), 60u);
  for (uint32_t res = 0; res < kConvertTestResToCode.size(); ++res)
    EXPECT_EQ(RtcResToCode(res), kConvertTestResToCode[res]) << "EmMtResolution " << res;
  EXPECT_EQ(RtcResToCode(mt::emMt2SIF), 45u);  // no code of its own
  for (uint32_t res : {60u, 99u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(RtcResToCode(res), 45u) << res;
}

TEST(ConvertTables, CodeToResolutionEveryRow) {
  ASSERT_EQ(kConvertTestCodeToRes.size(), 44u);
  for (uint32_t code = 1; code <= kConvertTestCodeToRes.size(); ++code)
    EXPECT_EQ(RtcCodeToRes(code), kConvertTestCodeToRes[code - 1]) << "code " << code;
  EXPECT_EQ(RtcCodeToRes(13), 100u);
  EXPECT_EQ(RtcCodeToRes(15), static_cast<uint32_t>(mt::emMtHD720p1280x720));
  for (uint32_t code : {0u, 45u, 255u, 0xFFFFFFFFu}) EXPECT_EQ(RtcCodeToRes(code), 100u) << code;
}

// ---- small tables

struct ConvertPair {
  uint32_t in;
  uint32_t out;
};

TEST(ConvertTables, PayloadAndVideoFormat) {
  const ConvertPair toFormat[] = {{52, mt::emVH265}, {51, mt::emVH264}, {0, mt::emVH264}, {255, mt::emVH264}};
  for (const auto& c : toFormat) EXPECT_EQ(RtcPayloadToVidFormat(c.in), c.out) << c.in;
  const ConvertPair toPayload[] = {{mt::emVH265, 52}, {mt::emVH264, 51}, {mt::emVH261, 51}, {mt::emVEnd, 51}};
  for (const auto& c : toPayload) EXPECT_EQ(RtcVidFormatToPayload(c.in), c.out) << c.in;
}

TEST(ConvertTables, SubtypeToTerminalType) {
  const ConvertPair rows[] = {
      {0, mt::EmMt_Type_Mt},    {1, mt::EmMt_Type_Other},  {2, mt::EmMt_Type_Other},
      {3, mt::EmMt_Type_Mt},    {4, mt::EmMt_Type_MMCU},   {5, mt::EmMt_Type_SMCU},
      {6, mt::EmMt_Type_PHONE}, {7, mt::EmMt_Type_SATD},   {8, mt::EmMt_Type_Other},
      {0xFFFFFFFFu, mt::EmMt_Type_Other},
  };
  for (const auto& c : rows) EXPECT_EQ(RtcSubtypeToMtType(c.in), c.out) << c.in;
}

TEST(ConvertTables, ModelCodesRoundTripAndFallbacks) {
  std::vector<uint32_t> models;
  for (uint32_t code = 160; code <= 176; ++code) {
    const uint32_t model = RtcModelCodeToModel(code);
    EXPECT_NE(model, 0u) << code;
    EXPECT_TRUE(mt::EmMtModel_IsValid(static_cast<int>(model))) << code;
    EXPECT_EQ(RtcModelToModelCode(model), code) << "model " << model;
    for (uint32_t seen : models) EXPECT_NE(seen, model) << "code " << code << " repeats a model";
    models.push_back(model);
  }
  for (uint32_t code : {0u, 159u, 177u, 1000u}) EXPECT_EQ(RtcModelCodeToModel(code), 0u) << code;
  for (uint32_t model : {0u, 9u, 102u, 5000u}) EXPECT_EQ(RtcModelToModelCode(model), 165u) << model;
}

// ---- reasons

TEST(ConvertTables, AdapterReasonToDisconnectReasonEveryRow) {
  const ConvertPair rows[] = {
      {1, 0},    {2, 1},    {8, 1},    {3, 2},    {17, 2},   {4, 3},    {9, 3},    {10, 3},   {13, 3},
      {116, 3},  {117, 3},  {5, 4},    {7, 4},    {14, 4},   {11, 30},  {12, 59},  {19, 59},  {15, 39},
      {18, 22},  {20, 60},  {21, 61},  {22, 62},  {23, 63},  {24, 64},  {25, 55},  {26, 65},  {31, 67},
      {32, 68},  {100, 38}, {101, 25}, {102, 7},  {103, 27}, {104, 28}, {105, 29}, {106, 36}, {107, 36},
      {108, 36}, {111, 32}, {112, 46}, {113, 48},
  };
  for (const auto& c : rows) EXPECT_EQ(RtcAdpReasonToDisReason(c.in), c.out) << "adapter reason " << c.in;
  for (uint32_t other : {0u, 6u, 16u, 27u, 28u, 29u, 30u, 33u, 99u, 109u, 110u, 114u, 115u, 119u, 1000u})
    EXPECT_EQ(RtcAdpReasonToDisReason(other), 5u) << "adapter reason " << other;
}

TEST(ConvertTables, DisconnectReasonToAdapterReasonEveryRow) {
  const std::vector<uint32_t> expected = {
      1, 2,   3,  4,   5,   6,   6,   102, 6,   6,   6,   6,   6,   6,   6, 6, 6, 6, 6, 6, 4, 4, 109,
      6, 6,   101, 30, 103, 104, 105, 11,  6,   111, 6,   6,   6,   6,   6, 100, 15, 27, 6, 6, 6, 6, 6,
      112, 6, 113, 6,  6,   6,   6,   6,   6,   25,  6,   29,  6,   6,   6, 6, 6, 6, 24, 26, 28,
  };
  ASSERT_EQ(expected.size(), 67u);
  for (uint32_t r = 0; r < expected.size(); ++r) EXPECT_EQ(RtcDisReasonToAdpReason(r), expected[r]) << r;
  for (uint32_t r : {67u, 68u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(RtcDisReasonToAdpReason(r), 6u) << r;
}

TEST(ConvertTables, RegistrationResultToReason) {
  const ConvertPair rows[] = {
      {2, 72}, {3, 73}, {101, 74}, {102, 75}, {103, 76}, {104, 77}, {105, 78},
      {0, 71}, {1, 71}, {4, 71},   {100, 71}, {106, 71}, {999, 71},
  };
  for (const auto& c : rows) EXPECT_EQ(RtcRegResultToReason(c.in), c.out) << c.in;
}

TEST(ConvertTables, InvitationReasonEveryRow) {
  const std::vector<uint32_t> expected = {
      3, 3, 0, 1, 4, 3, 4, 5, 5, 5, 5, 5, 5, 20, 5, 22, 23, 24,
      25, 23, 25, 27, 28, 29, 30, 32, 33, 7, 5, 5, 5, 36, 36, 5, 40, 31,
  };
  ASSERT_EQ(expected.size(), 36u);
  for (uint32_t r = 1; r <= expected.size(); ++r) EXPECT_EQ(RtcInviteReasonToDisReason(r), expected[r - 1]) << r;
  for (uint32_t r : {0u, 37u, 1000u}) EXPECT_EQ(RtcInviteReasonToDisReason(r), 5u) << r;
}

// ---- custom-message names

TEST(ConvertTables, CustomKindsBothWays) {
  EXPECT_STREQ(RtcCustomKindName(1), "Transparent_channel_msg");
  EXPECT_STREQ(RtcCustomKindName(2), "confinfo_subscribe");
  EXPECT_STREQ(RtcCustomKindName(0), "");
  EXPECT_STREQ(RtcCustomKindName(3), "");
  uint32_t code = 77;
  RtcCustomKindCode("confinfo_subscribe", code);
  EXPECT_EQ(code, 2u);
  RtcCustomKindCode("Transparent_channel_msg", code);
  EXPECT_EQ(code, 1u);
  RtcCustomKindCode("transparent_channel_msg", code);  // case matters
  EXPECT_EQ(code, 1u);
  RtcCustomKindCode(nullptr, code);
  EXPECT_EQ(code, 1u);
}

TEST(ConvertTables, RequestNamesAndReceivedTypes) {
  const char* const names[] = {"", "ModWatermarkReq", "", "ModConfMutReq", "", "ConfStatusReq", "",
                               "GetRangeTerlistReq", "", "GetMtlistStatusReq", ""};
  for (uint32_t c = 0; c < std::size(names); ++c) EXPECT_STREQ(RtcCustomReqName(c), names[c]) << c;

  struct TypeRow {
    const char* type;
    uint32_t code;
  };
  const TypeRow rows[] = {
      {"ModWatermarkRsp", 2}, {"ErrorSubscribe", 3},     {"ModConfMutRsp", 4},       {"PushSubscribeDate", 4},
      {"ConfStatusRsp", 6},   {"GetRangeTerlistRsp", 8}, {"GetMtlistStatusRsp", 10},
  };
  for (const auto& r : rows) {
    uint32_t code = 99;
    RtcCustomTypeCode(r.type, code);
    EXPECT_EQ(code, r.code) << r.type;
  }
  for (const char* other : {"", "ConfStatusReq", "modwatermarkrsp", "Subscribe"}) {
    uint32_t code = 99;
    RtcCustomTypeCode(other, code);
    EXPECT_EQ(code, 99u) << other;
  }
}

// ---- labels and addresses

TEST(ConvertTables, LabelsCarryTheLow16Bits) {
  mt::TMtId id;
  RtcLabelToMtId(TRtcLabel{192, 65535}, id);
  EXPECT_EQ(id.mcu_id(), 192u);
  EXPECT_EQ(id.ter_id(), 65535u);
  id.set_mcu_id(0x10001);
  id.set_ter_id(0x2ABCD);
  const TRtcLabel label = RtcMtIdToLabel(id);
  EXPECT_EQ(label.m_wMcuNo, 1);
  EXPECT_EQ(label.m_wMtNo, 0xABCD);
}

TEST(ConvertTables, AddressesBothWays) {
  tagPFC_IPADDR v4{};
  v4.nFamily = kRtcAddrFamilyV4;
  ASSERT_EQ(inet_pton(AF_INET, "10.1.2.3", v4.abyAddr), 1);
  v4.wPort = 7961;
  mt::TNetAddr net;
  RtcAddrToNetAddr(v4, net);
  EXPECT_EQ(net.ip_type(), mt::emIpV4);
  uint32_t expectIp = 0;
  ASSERT_EQ(inet_pton(AF_INET, "10.1.2.3", &expectIp), 1);
  EXPECT_EQ(net.ip(), expectIp);  // network order
  EXPECT_EQ(net.port(), 7961u);
  EXPECT_EQ(RtcAddrToText(v4), "10.1.2.3:7961");
  tagPFC_IPADDR back{};
  RtcNetAddrToAddr(net, back);
  EXPECT_EQ(back.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(std::memcmp(back.abyAddr, v4.abyAddr, 16), 0);
  EXPECT_EQ(back.wPort, 7961);

  tagPFC_IPADDR v6{};
  v6.nFamily = kRtcAddrFamilyV6;
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::7", v6.abyAddr), 1);
  v6.wPort = 443;
  mt::TNetAddr net6;
  RtcAddrToNetAddr(v6, net6);
  EXPECT_EQ(net6.ip_type(), mt::emIpV6);
  EXPECT_EQ(net6.ip_v6(), "2001:db8::7");
  EXPECT_EQ(net6.port(), 443u);
  EXPECT_EQ(RtcAddrToText(v6), "[2001:db8::7]:443");
  tagPFC_IPADDR back6{};
  RtcNetAddrToAddr(net6, back6);
  EXPECT_EQ(back6.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(std::memcmp(back6.abyAddr, v6.abyAddr, 16), 0);
  EXPECT_EQ(back6.wPort, 443);
}

TEST(ConvertTables, AddressEdgeCases) {
  // Any family but 5 counts as IPv4; a port above 16 bits is cut.
  tagPFC_IPADDR odd{};
  odd.nFamily = 2;
  odd.abyAddr[0] = 127;
  odd.abyAddr[3] = 1;
  mt::TNetAddr net;
  RtcAddrToNetAddr(odd, net);
  EXPECT_EQ(net.ip_type(), mt::emIpV4);
  EXPECT_EQ(RtcAddrToText(odd), "");

  mt::TNetAddr bad;
  bad.set_ip_type(mt::emIpV6);
  bad.set_ip_v6("not-an-address");
  bad.set_port(70000);
  tagPFC_IPADDR out{};
  out.abyAddr[0] = 9;
  RtcNetAddrToAddr(bad, out);
  EXPECT_EQ(out.nFamily, kRtcAddrFamilyV6);
  const uint8_t zero[16] = {};
  EXPECT_EQ(std::memcmp(out.abyAddr, zero, 16), 0);
  EXPECT_EQ(out.wPort, 70000 & 0xFFFF);
}

}  // namespace
