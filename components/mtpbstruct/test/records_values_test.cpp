// Values read from records through the generated accessors: declared defaults
// of the settings records, unset sub-records and fields, and values that must
// survive encoding unchanged.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <string>

#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

namespace {

template <typename T>
T ParseEmpty() {
  T record;
  EXPECT_TRUE(record.ParseFromString(""));
  return record;
}

template <typename T>
T RoundTrip(const T& record) {
  T parsed;
  EXPECT_TRUE(parsed.ParseFromString(record.SerializeAsString()));
  return parsed;
}

// ---------------------------------------------------------------------------
// Settings records with declared defaults.

TEST(RecordValues, ServerLoginPortDefaultsToHttps60090) {
  auto port = ParseEmpty<mt::TServerLoginPort>();
  EXPECT_EQ(port.https_port(), 60090u);
  EXPECT_FALSE(port.has_https_port());
  EXPECT_EQ(port.http_port(), 0u);
  EXPECT_EQ(port.SerializeAsString(), "");

  // Cleared again after a change, the field falls back to its default.
  port.set_https_port(443);
  EXPECT_EQ(RoundTrip(port).https_port(), 443u);
  port.clear_https_port();
  EXPECT_EQ(port.https_port(), 60090u);
}

TEST(RecordValues, ConfigurationDefaults) {
  auto bw = ParseEmpty<mt::TMtBandWidthTest>();
  EXPECT_TRUE(bw.enable());
  EXPECT_FALSE(bw.has_enable());
  EXPECT_EQ(bw.up(), 0u);
  EXPECT_EQ(bw.down(), 0u);

  EXPECT_EQ(ParseEmpty<mt::TMTShortMsgCfg>().background_color_index(), 7u);

  auto rs = ParseEmpty<mt::TMTMcRSParam>();
  EXPECT_EQ(rs.first_time_span(), 40u);
  EXPECT_EQ(rs.second_time_span(), 2000u);
  EXPECT_EQ(rs.third_time_span(), 0u);
  EXPECT_EQ(rs.reject_time_span(), 0u);

  // A record whose every field is unset is a valid stored value.
  EXPECT_EQ(rs.SerializeAsString(), "");
  mt::TMTMcRSParam stored;
  EXPECT_TRUE(stored.ParseFromString(rs.SerializeAsString()));
  EXPECT_TRUE(stored.IsInitialized());
}

// An explicit false is stored and survives, unlike the default true.
TEST(RecordValues, ExplicitFalseOverridesDefaultTrue) {
  mt::TMtBandWidthTest bw;
  bw.set_enable(false);
  auto back = RoundTrip(bw);
  EXPECT_TRUE(back.has_enable());
  EXPECT_FALSE(back.enable());
}

TEST(RecordValues, NetAddrDefaultsToIpv4WithNothingSet) {
  auto addr = ParseEmpty<mt::TNetAddr>();
  EXPECT_EQ(addr.ip_type(), mt::emIpV4);
  EXPECT_EQ(addr.ip(), 0u);
  EXPECT_EQ(addr.ip_v6(), "");
  EXPECT_FALSE(addr.has_ip_type());
  EXPECT_FALSE(addr.has_ip());
  EXPECT_FALSE(addr.has_ip_v6());
  EXPECT_FALSE(addr.has_port());
  EXPECT_FALSE(addr.has_scopid());
}

TEST(RecordValues, LostPacketResendDefaults) {
  auto prs = ParseEmpty<mt::TPrsParam>();
  EXPECT_FALSE(prs.enable());
  EXPECT_EQ(prs.first_time_span(), 40u);
  EXPECT_EQ(prs.second_time_span(), 80u);
  EXPECT_EQ(prs.third_time_span(), 160u);
  EXPECT_EQ(prs.reject_time_span(), 200u);
  EXPECT_EQ(prs.send_buf_time_span(), 1000u);
  EXPECT_FALSE(prs.busesmoothsend());
  EXPECT_EQ(prs.SerializeAsString(), "");
}

// ---------------------------------------------------------------------------
// Unset sub-records read as the default instance of their type.

TEST(RecordValues, NmsLoginUnsetSubRecordsAreDefaultInstances) {
  auto login = ParseEmpty<mt::TNMSLogInCfg>();
  EXPECT_FALSE(login.has_server_addr());
  EXPECT_FALSE(login.has_net_info());
  EXPECT_FALSE(login.has_hw_info());
  EXPECT_FALSE(login.has_aps_addr());
  EXPECT_EQ(&login.server_addr(), &mt::TNetAddr::default_instance());
  EXPECT_EQ(&login.net_info(), &mt::TNMSNetInfo::default_instance());
  EXPECT_EQ(&login.hw_info(), &mt::TNMSClientHWInfo::default_instance());
  EXPECT_EQ(&login.aps_addr(), &mt::TMtAPSSvrAddr::default_instance());
  // The default sub-record carries its own declared default.
  EXPECT_EQ(login.server_addr().ip_type(), mt::emIpV4);
}

TEST(RecordValues, UnsetResultSubRecordReadsEmpty) {
  auto meeting = ParseEmpty<mt::TMTShortMeeting>();
  EXPECT_FALSE(meeting.has_room_ids());
  EXPECT_EQ(meeting.room_ids().ByteSizeLong(), 0u);
  EXPECT_FALSE(meeting.has_room_ids());

  auto vmp = ParseEmpty<mt::TMTConfVMPInfo>();
  EXPECT_FALSE(vmp.has_mtnamestyle());
  EXPECT_EQ(vmp.mtnamestyle().font_size(), 0u);
  EXPECT_EQ(vmp.mtnamestyle().position(), 0u);
  EXPECT_EQ(vmp.mtnamestyle().font_color(), "");
}

TEST(RecordValues, UnsetFieldsReadEmptyOrFalse) {
  auto font = ParseEmpty<mt::TImFont>();
  EXPECT_EQ(font.italic(), "");
  EXPECT_EQ(font.underline(), "");
  EXPECT_EQ(font.charset(), "");
  EXPECT_EQ(font.italic().size(), 0u);

  // A zero attribute byte is kept as one byte.
  mt::TImFont set_font;
  set_font.set_charset(std::string(1, '\0'));
  EXPECT_EQ(RoundTrip(set_font).charset(), std::string(1, '\0'));

  auto login = ParseEmpty<mt::TImUserLogin>();
  EXPECT_EQ(login.ipv6(), "");
  EXPECT_FALSE(login.usesock5());

  EXPECT_FALSE(ParseEmpty<mt::TDCSWbPencilOperInfo>().finished());
}

// ---------------------------------------------------------------------------
// Values that survive encoding unchanged.

TEST(RecordValues, AddressInNetworkByteOrderRoundTrips) {
  mt::TNetUsedInfo used;
  used.set_ip(inet_addr("192.168.1.20"));
  const uint32_t ip = RoundTrip(used).ip();
  EXPECT_EQ(ip & 0xFFu, 192u);
  EXPECT_EQ(ip >> 24, 20u);
}

TEST(RecordValues, ChannelHandleKeepsBothHalves) {
  mt::TMtConfHandle handle;
  handle.set_app_chan(65538);  // type 2 in the low half, index 1 in the high half
  const uint32_t app_chan = RoundTrip(handle).app_chan();
  EXPECT_EQ(app_chan & 0xFFFFu, 2u);
  EXPECT_EQ(app_chan >> 16, 1u);
}

TEST(RecordValues, RepeatedRecordsKeepTheirOrder) {
  mt::TShortMsg msg;
  msg.set_roll_speed(mt::emROLL_SPEED_1);
  msg.set_text("meeting starts in 5 minutes");
  for (uint32_t id : {3u, 1u, 2u}) {
    mt::TMtId* dst = msg.add_mt_dst();
    dst->set_mcu_id(100 + id);
    dst->set_ter_id(id);
  }
  auto back = RoundTrip(msg);
  ASSERT_EQ(back.mt_dst_size(), 3);
  EXPECT_EQ(back.mt_dst(0).ter_id(), 3u);
  EXPECT_EQ(back.mt_dst(1).ter_id(), 1u);
  EXPECT_EQ(back.mt_dst(2).ter_id(), 2u);
  EXPECT_EQ(back.mt_dst(2).mcu_id(), 102u);
  EXPECT_EQ(back.text(), msg.text());
  EXPECT_TRUE(back.has_roll_speed());
}

TEST(RecordValues, MeetingParamFieldsOfAddAndModify) {
  mt::TMTAddMeeting add;
  add.mutable_vmeetingparam()->set_password("1234");
  mt::TMTModifyMeeting modify;
  modify.mutable_vmeetingparam()->set_password("5678");
  EXPECT_EQ(RoundTrip(add).vmeetingparam().password(), "1234");
  EXPECT_EQ(RoundTrip(modify).vmeetingparam().password(), "5678");
  EXPECT_EQ(mt::TMTAddMeeting::kVmeetingparamFieldNumber, 18);
  EXPECT_EQ(mt::TMTModifyMeeting::kVMeetingParamFieldNumber, 19);
}

TEST(RecordValues, InstantConferenceKeepsBothResourceFlags) {
  mt::TMTInstantConfElement element;
  element.set_autoend(true);
  element.set_preoccupyresource(true);
  auto back = RoundTrip(element);
  EXPECT_TRUE(back.autoend());
  EXPECT_TRUE(back.preoccupyresource());
  EXPECT_EQ(mt::TMTInstantConfElement::kAutoEndFieldNumber, 11);
  EXPECT_EQ(mt::TMTInstantConfElement::kPreoccupyResourceFieldNumber, 12);
  EXPECT_EQ(mt::TMTInstantConference::kPreoccpuyResouceFieldNumber, 32);
}

}  // namespace
