// Receive groups: creation (reuse, wildcard sockets, ids), destruction,
// DSCMD_FLUSH, and the hole mode a new group takes from the hole items of its
// port. Handlers are driven on a hand-made instance; the last tests go
// through the API and a running instance.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ds_rules_fixture.h"

namespace ds_group_test {

using ds_rules_fixture::kInstIdx;
using ds_rules_fixture::RulesFixture;

uint16_t BoundPort(int sock) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return dskit::PortOf(a);
}

class GroupTest : public RulesFixture {
 protected:
  // The id the next RTP group of the instance would get (nothing is kept).
  static uint32_t NextRtpId() {
    const int32_t id = dsAllocRtpId(kInstIdx);
    dsFreeRtpId(id);
    return static_cast<uint32_t>(id);
  }
  static uint32_t RtpIdOfSlot(uint32_t slot) { return (static_cast<uint32_t>(kInstIdx) << 16) | slot; }
};

TEST_F(GroupTest, TwoCreatesForTheSameLocalGiveOneId) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  ASSERT_NE(id, 0xFFFFFFFFu);
  EXPECT_EQ(id, (static_cast<uint32_t>(kInstIdx) << 16) | 1u);
  EXPECT_EQ(CreateRtp(local), id);
  TDSRcvGrp* g = Grp(id);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->emSwitchmode, DS_MODE_RTP);
  EXPECT_EQ(g->DsId, kInstIdx + 1);
  EXPECT_EQ(g->sock.sockType, 1u);
  EXPECT_EQ(BoundPort(g->sock.sock4), dskit::PortOf(local));
  uint32_t idx = 9;
  EXPECT_EQ(dsSockMapFind(inst_, g->sock.sock4, &idx), g);
  EXPECT_EQ(idx, 0u);
  // A reused group takes the mux flag of the later command.
  EXPECT_EQ(CreateRtp(local, 1), id);
  EXPECT_EQ(g->bMux, 1);
  // The next group takes the next slot of the id map.
  EXPECT_EQ(NewRtpGroup(), id + 1);
}

TEST_F(GroupTest, SipCreateOnAnRtpGroupsAddressGivesThatIdAndSipRulesFail) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  ASSERT_NE(id, 0xFFFFFFFFu);
  EXPECT_EQ(CreateSip(local), id);
  EXPECT_EQ(Grp(id)->emSwitchmode, DS_MODE_RTP);
  print().Allow("[AddSip] get sip rcv group failed, creat first!\n");
  EXPECT_EQ(AddSip(id, SipE164("100", "c1"), SipNone(), SipAt("127.0.0.1", 40000)), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddSip] get sip rcv group failed, creat first!\n"));
  // A SIP-mode group of its own has an id from the SIP map.
  const uint32_t sip = CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  EXPECT_EQ(sip, (static_cast<uint32_t>(kInstIdx) << 16) | 1u);
  // The two maps give equal numbers: each command takes the group of its
  // own mode.
  ASSERT_NE(dsFindGrpMode(inst_, sip, DS_MODE_SIP), nullptr);
  EXPECT_EQ(dsFindGrp(inst_, id), Grp(id));
  EXPECT_EQ(Grp(id)->emSwitchmode, DS_MODE_RTP);
  EXPECT_EQ(AddSip(sip, SipE164("100", "c1"), SipNone(), SipAt("127.0.0.1", 40000)), 1u);
  TDSCommand c = Cmd(DSCMD_DESTORY_SIPSWITCH);
  c.RtpId = sip;
  EXPECT_EQ(dsCmdDestroySipSwitch(inst_, &c, &views_), 1u);
  EXPECT_EQ(dsFindGrpMode(inst_, sip, DS_MODE_SIP), nullptr);
  EXPECT_NE(Grp(id), nullptr);
}

TEST_F(GroupTest, WildcardLocalGivesAnIpv4AndAnIpv6SocketOnThePort) {
  const uint16_t port = dskit::PickUdpPort();
  const uint32_t id = CreateRtp(dskit::AnyAddr(AF_INET, port));
  ASSERT_NE(id, 0xFFFFFFFFu);
  TDSRcvGrp* g = Grp(id);
  EXPECT_EQ(g->sock.sockType, 3u);
  ASSERT_GE(g->sock.sock4, 0);
  ASSERT_GE(g->sock.sock6, 0);
  EXPECT_EQ(BoundPort(g->sock.sock4), port);
  EXPECT_EQ(BoundPort(g->sock.sock6), port);
  uint32_t idx = 9;
  EXPECT_EQ(dsSockMapFind(inst_, g->sock.sock6, &idx), g);
  EXPECT_EQ(idx, 1u);
  EXPECT_EQ(dsSockMapFind(inst_, g->sock.sock4, &idx), g);
  EXPECT_EQ(idx, 0u);
  // The wildcard group matches an address of its port.
  const sockaddr_storage lo = dskit::Loopback4(port);
  EXPECT_EQ(GetRcvGrp(&lo, inst_), g);
}

TEST_F(GroupTest, FlushOnAnInstanceWithoutGroupsAnswersOne) {
  TDSCommand c = Cmd(DSCMD_FLUSH);
  EXPECT_EQ(dsCmdFlush(inst_, &c, &views_), 1u);
}

TEST_F(GroupTest, FlushReleasesEveryGroupAndItsSockets) {
  sockaddr_storage a, b;
  const uint32_t rtp = NewRtpGroup(&a);
  const uint32_t sip = CreateSip(b = dskit::Loopback4(dskit::PickUdpPort()));
  const int sock = Grp(rtp)->sock.sock4;
  TDSCommand c = Cmd(DSCMD_FLUSH);
  EXPECT_EQ(dsCmdFlush(inst_, &c, &views_), 1u);
  EXPECT_EQ(Grp(rtp), nullptr);
  EXPECT_EQ(Grp(sip), nullptr);
  EXPECT_EQ(dsSockMapFind(inst_, sock, nullptr), nullptr);
  EXPECT_TRUE(DsListEmpty(&inst_->rtpGrps));
  // The ports are free again and the ids are handed out anew.
  EXPECT_EQ(CreateRtp(a), rtp);
  EXPECT_EQ(CreateSip(b), sip);
}

TEST_F(GroupTest, DestroyFreesTheIdAndPrintsIt) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  TDSCommand c = Cmd(DSCMD_DESTORY_RTPSWITCH);
  c.RtpId = id;
  EXPECT_EQ(dsCmdDestroyRtpSwitch(inst_, &c, &views_), 1u);
  char text[96];
  snprintf(text, sizeof text, "FlushRtpRcvGrp Destroy DsId.%u rtpS(%u)\n", kInstIdx + 1, id);
  EXPECT_TRUE(print().Contains(text));
  EXPECT_EQ(Grp(id), nullptr);
  EXPECT_EQ(NextRtpId(), RtpIdOfSlot(1));
  EXPECT_EQ(NewRtpGroup(), id);
}

TEST_F(GroupTest, BadInputIsRefusedWithoutAChange) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  // A number only the SIP map has handed out.
  const uint32_t sip = CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  ASSERT_EQ(sip & 0xffff, 3u);
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t grp;
    int32_t dsId;
    const char* text;
  };
  const Case cases[] = {
      {"unknown id", DSCMD_DESTORY_RTPSWITCH, id + 7, kInstIdx + 1, "FlushRtpRcvGrp get rcv grp fail.\n"},
      {"no id", DSCMD_DESTORY_RTPSWITCH, 0xFFFFFFFFu, kInstIdx + 1, "FlushRtpRcvGrp get rcv grp fail.\n"},
      {"SIP group", DSCMD_DESTORY_RTPSWITCH, sip, kInstIdx + 1, "FlushRtpRcvGrp get rcv grp fail.\n"},
      {"other instance", DSCMD_DESTORY_RTPSWITCH, id, 3, "FlushRtpRcvGrp get rcv grp fail.\n"},
      {"unknown SIP id", DSCMD_DESTORY_SIPSWITCH, sip + 1, kInstIdx + 1, "FlushSipRcvGrp get rcv grp fail.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    print().Clear();
    TDSCommand c = Cmd(k.code);
    c.RtpId = k.grp;
    c.DsId = k.dsId;
    const uint32_t r = k.code == DSCMD_DESTORY_RTPSWITCH ? dsCmdDestroyRtpSwitch(inst_, &c, &views_)
                                                          : dsCmdDestroySipSwitch(inst_, &c, &views_);
    EXPECT_EQ(r, 0u);
    EXPECT_TRUE(print().Contains(k.text));
  }
  EXPECT_NE(Grp(id), nullptr);
  EXPECT_NE(dsFindGrpMode(inst_, sip, DS_MODE_SIP), nullptr);
  // Creations: a Local without a port or of no family, an instance number
  // that is not this one's.
  TDSCommand c = Cmd(DSCMD_CREATE_RTPSWITCH);
  c.Local = dskit::MakeAddr("127.0.0.1", 0);
  EXPECT_EQ(dsCmdCreateRtpSwitch(inst_, &c, &views_), 0xFFFFFFFFu);
  c.Local = sockaddr_storage{};
  EXPECT_EQ(dsCmdCreateSipSwitch(inst_, &c, &views_), 0xFFFFFFFFu);
  c.Local = dskit::Loopback4(dskit::PickUdpPort());
  c.DsId = 65;
  EXPECT_EQ(dsCmdCreateRtpSwitch(inst_, &c, &views_), 0xFFFFFFFFu);
  EXPECT_EQ(NextRtpId(), RtpIdOfSlot(2));
}

TEST_F(GroupTest, ATakenPortFailsTheAllocationWithItsTexts) {
  dskit::UdpPeer taken;
  ASSERT_TRUE(taken.ok());
  ShowLevels({2});
  print().Allow("create socket failed when AllocGrp!\n");
  EXPECT_EQ(CreateRtp(taken.addr()), 0xFFFFFFFFu);
  EXPECT_TRUE(print().Contains("[DS] create socket failed when AllocGrp!\n"));
  EXPECT_TRUE(print().Contains("[DS] [CreateRtpSwitch] Alloc recv group failed!\n"));
  EXPECT_EQ(NextRtpId(), RtpIdOfSlot(1));
}

TEST_F(GroupTest, AFullGroupTableFailsTheCreation) {
  dsInstReleaseTables(inst_);
  const uint32_t keep = g_dsMaxSwitchNodes;
  g_dsMaxSwitchNodes = 2;
  ASSERT_EQ(dsInstAllocTables(inst_), 1);
  g_dsMaxSwitchNodes = keep;
  EXPECT_NE(NewRtpGroup(), 0xFFFFFFFFu);
  EXPECT_NE(NewRtpGroup(), 0xFFFFFFFFu);
  EXPECT_EQ(NewRtpGroup(), 0xFFFFFFFFu);
}

TEST_F(GroupTest, ModeOutsideOneToThreeIsNotSupported) {
  print().Allow("switch mode 4 not support\n");
  const sockaddr_storage a = dskit::Loopback4(dskit::PickUdpPort());
  const sockaddr_storage b = dskit::Loopback4(dskit::PickUdpPort());
  EXPECT_EQ(AllocGrp(inst_, &a, 4), nullptr);
  EXPECT_TRUE(print().Contains("[DS] switch mode 4 not support\n"));
  // A kept group (mode 1) has no id and DSCMD_FLUSH leaves it alone.
  TDSRcvGrp* kept = AllocGrp(inst_, &b, DS_MODE_KEPT);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->id, 0u);
  TDSCommand c = Cmd(DSCMD_FLUSH);
  EXPECT_EQ(dsCmdFlush(inst_, &c, &views_), 1u);
  EXPECT_EQ(kept->inUse, 1);
}

TEST_F(GroupTest, AGroupMadeLaterOnAHolePortTakesTheHoleMode) {
  const uint32_t a = NewRtpGroup();
  const sockaddr_storage later = dskit::Loopback4(dskit::PickUdpPort());
  // An unknown payload-hole destination whose hole packets arrive at a local
  // address no group has yet.
  TDSNetAddr dst = None();
  dst.flags = DS_EP_PAYLOAD_HOLE;
  ASSERT_EQ(Add(a, None(), Ep(later), dst, 0, DS_RULE_RTP), 1u);
  TDSHoleItem* item = dsHoleFind(inst_, true, dsAddrPort(&later));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->grp, nullptr);
  EXPECT_EQ(Grp(a)->rtpHoleMode, 1u);

  ShowLevels({2});
  const uint32_t b = CreateRtp(later);
  TDSRcvGrp* g = Grp(b);
  EXPECT_EQ(g->rtpHoleMode, 3u);
  EXPECT_EQ(g->rtpHoleRule, item->rule);
  EXPECT_EQ(item->grp, g);
  // No RTCP item on that port.
  EXPECT_TRUE(print().Contains("[DS] CheckGrpHoleMode not found Payload Hole!\n"));
  EXPECT_EQ(g->rtcpHoleMode, 1u);

  // Destroying the hole group detaches it from the item; the rule stays.
  TDSCommand c = Cmd(DSCMD_DESTORY_RTPSWITCH);
  c.RtpId = b;
  EXPECT_EQ(dsCmdDestroyRtpSwitch(inst_, &c, &views_), 1u);
  EXPECT_EQ(item->grp, nullptr);
  EXPECT_EQ(dsHoleFind(inst_, true, dsAddrPort(&later)), item);
  // Removing the rule removes the item.
  EXPECT_EQ(Del(a, None(), Ep(later), dst, DS_RULE_RTP), 1u);
  EXPECT_EQ(dsHoleFind(inst_, true, dsAddrPort(&later)), nullptr);
}

TEST_F(GroupTest, ReleasingAGroupReturnsItsRulesAndEntries) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  const size_t rulesFree = inst_->rulePool.FreeCount();
  for (uint16_t i = 0; i < 3; ++i)
    ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000 + i), None(), Ep("10.0.0.9", 6000), 0, DS_RULE_RTP | DS_RULE_RTCP), 1u);
  ASSERT_EQ(Add(id, None(), None(), IdEp(77), 0, DS_RULE_RTP), 1u);
  EXPECT_NE(dsHubFind(inst_, 77), nullptr);
  EXPECT_NE(dsHoleFind(inst_, true, dsAddrPort(&local)), nullptr);
  const size_t entriesFree = inst_->srcItemPool.FreeCount();
  TDSCommand c = Cmd(DSCMD_DESTORY_RTPSWITCH);
  c.RtpId = id;
  EXPECT_EQ(dsCmdDestroyRtpSwitch(inst_, &c, &views_), 1u);
  EXPECT_EQ(dsHubFind(inst_, 77), nullptr);
  EXPECT_GE(inst_->rulePool.FreeCount(), rulesFree + 7);
  EXPECT_EQ(inst_->srcItemPool.FreeCount(), entriesFree + 6);
  EXPECT_EQ(dsHoleFind(inst_, true, dsAddrPort(&local)), nullptr);
}

// Through the API and a running instance.
class GroupApiTest : public dskit::SwitchFixture {};

TEST_F(GroupApiTest, CreatesFindsAndFlushesThroughTheChannel) {
  const sockaddr_storage local = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t id = dsCreateRtpSwitch(ds(), &local, 0);
  ASSERT_NE(id, 0xFFFFFFFFu);
  EXPECT_EQ(id >> 16, static_cast<uint32_t>(ds() - 1));
  EXPECT_EQ(dsCreateRtpSwitch(ds(), &local, 0), id);
  EXPECT_EQ(dsCreateSipSwitch(ds(), &local), id);
  const sockaddr_storage any = dskit::AnyAddr(AF_INET, dskit::PickUdpPort());
  EXPECT_NE(dsCreateRtpSwitch(ds(), &any, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dsFlush(ds()), 1u);
  EXPECT_EQ(dsFlush(ds()), 1u);
  // After the flush the first id is handed out again.
  EXPECT_EQ(dsCreateRtpSwitch(ds(), &local, 0), id);
  print().Allow("[AddRtpRtcpRule] rtp/rtcp ambiguity,create failed!\n");
  print().Allow("[AddRtp] rtp/rtcp ambiguity");
  TDSNetAddr src = Ep(dskit::Loopback4(40000));
  TDSNetAddr mod = AnyEp();
  TDSNetAddr dst = Ep(dskit::Loopback4(40002));
  EXPECT_EQ(dsAddRtpRtcpSwitch(id, &src, &mod, &dst, 0, 0), 0u);
  EXPECT_EQ(dsAddRtpRtcpSwitch(id, &src, &mod, &dst, 0, DS_RULE_RTP), 1u);
  EXPECT_EQ(dsRemoveRtpRtcpSwitch(id, &src, &mod, &dst, DS_RULE_RTP), 1u);
  EXPECT_EQ(dsDestroyRtpSwitch(ds(), id), 1u);
  EXPECT_EQ(dsDestroyRtpSwitch(ds(), id), 0u);
}

}  // namespace ds_group_test
