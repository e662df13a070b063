// The call and conference requests: terminal addresses from a conference
// member, the lists of invited members by position, the mix, video-mix and
// meeting-scale rules, the short message and the missed call.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

namespace {

// The value initialisation zeroes the rest of the member, and snprintf cuts a long text at the
// array's width and terminates it.
TMTCreateConfMember_Api ConfMember(const char* name, const char* account, int32_t type) {
  TMTCreateConfMember_Api m{};
  std::snprintf(m.achName, sizeof(m.achName), "%s", name);
  std::snprintf(m.achAccount, sizeof(m.achAccount), "%s", account);
  m.emAccountType = type;
  return m;
}

TEST(ConfAddr, MemberToTerminalAddress) {
  mt::TMtAddr ip;
  auto member = ConfMember("", "10.1.2.3", mt::emAddrIP);
  ASSERT_EQ(1, Api2Pb_TMtAddr_2(&member, &ip));
  EXPECT_EQ(mt::emAddrIP, ip.type());
  // inet_addr gives network byte order, so the record must hold the bytes 10, 1, 2, 3 in that
  // order in memory, with no swap to host order.
  EXPECT_EQ(inet_addr("10.1.2.3"), ip.ip_addr().ip());
  EXPECT_FALSE(ip.has_alias());

  // With the type emAddrNiid the text decides: "1234#" becomes an E.164 number, while "meeting
  // room" below becomes an alias. The account is empty in both, so the text comes from the name.
  mt::TMtAddr number;
  member = ConfMember("1234#", "", mt::emAddrNiid);
  ASSERT_EQ(1, Api2Pb_TMtAddr_2(&member, &number));
  EXPECT_EQ(mt::emAddrE164, number.type());
  EXPECT_EQ("1234#", number.alias());

  mt::TMtAddr name;
  member = ConfMember("meeting room", "", mt::emAddrNiid);
  ASSERT_EQ(1, Api2Pb_TMtAddr_2(&member, &name));
  EXPECT_EQ(mt::emAddrAlias, name.type());

  mt::TMtAddr none;
  member = ConfMember("x", "y", 4);
  ASSERT_EQ(1, Api2Pb_TMtAddr_2(&member, &none));
  // Type 4 is still answered with 1, but a serialized size of 0 shows that not even the address
  // type was set.
  EXPECT_EQ(0u, none.ByteSizeLong());
}

// The base request is all zero but for three members at the positions 0, 1 and 2. The index lists
// below are checked against these positions, so the order of the members matters.
std::unique_ptr<TMtCreateConfParam_Api> ConfRequest() {
  auto p = std::make_unique<TMtCreateConfParam_Api>();
  std::memset(static_cast<void*>(p.get()), 0, sizeof(*p));
  p->atMtList[0] = ConfMember("a", "1001", mt::emAddrE164);
  p->atMtList[1] = ConfMember("b", "1002", mt::emAddrE164);
  p->atMtList[2] = ConfMember("c", "1003", mt::emAddrE164);
  p->dwMtListNum = 3;
  return p;
}

TEST(ConfCreate, IndexListsNameInvitedMembersByPosition) {
  auto p = ConfRequest();
  p->atVipList[0] = ConfMember("1003", "", 0);       // its name is the third member's account
  p->atVipList[1] = ConfMember("zzz", "nobody", 0);  // matches no one: adds nothing
  p->atVipList[2] = ConfMember("a", "1002", 0);      // matches the first and the second: the first
  p->dwVipListNum = 3;
  mt::TMtCreateConfParam record;
  ASSERT_EQ(1, Api2Pb_TMtCreateConfParam(p.get(), &record));
  // The positions come in the order of the VIP list, 2 before 0, and the entry without a match
  // leaves no gap between them.
  ASSERT_EQ(2, record.vip_list_size());
  EXPECT_EQ(2u, record.vip_list(0));
  EXPECT_EQ(0u, record.vip_list(1));
  EXPECT_EQ(3, record.mt_list().mt_addr_size());
  EXPECT_EQ(mt::emCONF_RELEASEMODE_NOMT, record.release_mode());
}

TEST(ConfCreate, VideoMixAndMixAndScale) {
  struct Case {
    int32_t style;
    mt::EmMtVmpMode mode;
    int32_t stored;
  };
  // The styles 0 and 1 both end as the automatic mode with the dynamic style; style 7 selects the
  // controlled mode and is stored as it is.
  for (const Case& c : {Case{0, mt::emMt_VMP_MODE_AUTO, mt::emMt_VMP_STYLE_DYNAMIC},
                        Case{1, mt::emMt_VMP_MODE_AUTO, mt::emMt_VMP_STYLE_DYNAMIC}, Case{7, mt::emMt_VMP_MODE_CTRL, 7}}) {
    auto p = ConfRequest();
    p->tVmpParam.bEnable = 1;
    p->tVmpParam.emStyle = c.style;
    mt::TMtCreateConfParam record;
    Api2Pb_TMtCreateConfParam(p.get(), &record);
    EXPECT_EQ(c.mode, record.vmp_param().vmp_mode()) << c.style;
    EXPECT_EQ(c.stored, record.vmp_param().vmp_style()) << c.style;
  }

  auto p = ConfRequest();
  p->bVoiceActivation = 1;
  p->emMixMode = 2;
  mt::TMtCreateConfParam record;
  Api2Pb_TMtCreateConfParam(p.get(), &record);
  // has_mix_mode() tells a field left absent from one set to its default, which a comparison of
  // the value could not.
  EXPECT_FALSE(record.has_mix_mode());

  struct Scale {
    int32_t member;
    uint32_t joined;
  };
  // The struct's number is a scale code and not a count: 1 gives 4 terminals, 2 gives 8, and both
  // 3 and the zero of an unfilled request give 192.
  for (const Scale& s : {Scale{1, 4}, Scale{2, 8}, Scale{3, 192}, Scale{0, 192}}) {
    auto q = ConfRequest();
    q->dwMaxJoinedMt = s.member;
    mt::TMtCreateConfParam r;
    Api2Pb_TMtCreateConfParam(q.get(), &r);
    EXPECT_EQ(s.joined, r.max_joined_mt()) << s.member;
  }
}

// Counts above the 192-entry arrays clip instead of reading past them.
TEST(ConfCreate, CountsAboveTheArraysClip) {
  // Only three members are filled in, yet the count decides: the zeroed slots behind them are
  // converted too, up to 192. The other counts make a read past their arrays show under a memory
  // checker.
  auto p = ConfRequest();
  p->dwMtListNum = 1000;
  p->dwVipListNum = 1000;
  p->tVmpParam.dwMemberCount = 1000;
  p->tPollInfo.bEnable = 1;
  p->tPollInfo.dwMemberCount = 1000;
  mt::TMtCreateConfParam record;
  Api2Pb_TMtCreateConfParam(p.get(), &record);
  EXPECT_EQ(192, record.mt_list().mt_addr_size());
}

TEST(ConfShortMsg, RollSpeedOutsideItsEnumerationStaysAbsent) {
  TShortMsg_Api api{};
  api.emRollSpeed = 0;
  mt::TShortMsg record;
  ASSERT_EQ(1, Api2Pb_TShortMsg(&api, &record));
  EXPECT_FALSE(record.has_roll_speed());
}

TEST(ConfMissedCall, AliasFilterKeepsNamesAndNumbers) {
  mt::TMtCallParam record;
  auto* alias = record.mutable_calling_alias();
  auto* a = alias->add_alias();
  a->set_type(static_cast<mt::EmMtAliasType>(3));
  a->set_alias("three");
  a = alias->add_alias();
  a->set_type(mt::emAlias);
  a->set_alias("name");
  a = alias->add_alias();
  a->set_type(mt::emE164);
  a->set_alias("1234");
  for (int i = 0; i < 20; ++i) {
    a = alias->add_alias();
    a->set_type(mt::emE164);
    a->set_alias("more");
  }
  TMtMissCallParam_Api api{};
  ASSERT_EQ(1, Pb2Api_TMtCallParam(&record, &api));
  // Of the 23 aliases the one of type 3 is dropped and 10 of the other 22 fit. The kept ones close
  // up, so "name", second in the record, lands in slot 0.
  EXPECT_EQ(10, api.tCallingAlias.byAliasNum);  // the struct holds 10
  EXPECT_EQ(mt::emAlias, api.tCallingAlias.atAlias[0].emType);
  EXPECT_STREQ("name", api.tCallingAlias.atAlias[0].achAlias);
  EXPECT_EQ(mt::emE164, api.tCallingAlias.atAlias[1].emType);
  EXPECT_STREQ("1234", api.tCallingAlias.atAlias[1].achAlias);
}

}  // namespace
