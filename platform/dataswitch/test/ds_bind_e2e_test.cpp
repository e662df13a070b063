// Binds, mute and silence through the public calls, across two switch
// instances, with real UDP peers on loopback.
//
// The bound destination of these tests is given by endpoint id: group B
// learns its address from a hole packet that carries the id (through the
// endpoint hub), hands it to the bind source in instance A, and A sends there
// from its own group socket (no raw socket needed).

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_bind_e2e_test {

using namespace dskit;

constexpr uint64_t kDstId = 1234ull << 14;  // E164 1234, stream 0
constexpr uint32_t kHoleSsrc = 0x0badcafe;
constexpr uint32_t kMediaSsrcA = 0x0a0a0a0a;
constexpr uint32_t kMediaSsrcB = 0x0b0b0b0b;

Bytes Media(uint16_t seq, uint32_t ssrc) {
  Rtp r;
  r.seq = seq;
  r.ssrc = ssrc;
  r.payload = Bytes(40, 0x5a);
  return r.Build();
}

// A header-only RTP packet with the destination's endpoint id: a hole packet.
Bytes Hole(uint64_t epId, uint32_t ssrc = kHoleSsrc) {
  Rtp r;
  r.ssrc = ssrc;
  r.Ext({EpIdElem(epId)});
  return r.Build();
}


class BindTwoInstances : public SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    if (HasFatalFailure()) return;
    dsB_ = dsCreate();
    ASSERT_GT(dsB_, 0);
    gA_ = CreateRtpGroup(&addrA_);
    ASSERT_NE(gA_, 0xFFFFFFFFu);
    addrB_ = Loopback4(PickUdpPort());
    gB_ = dsCreateRtpSwitch(dsB_, &addrB_, 0);
    ASSERT_NE(gB_, 0xFFFFFFFFu);
    ASSERT_TRUE(r_.ok() && sa_.ok() && sb_.ok());
    // By id; the family picks the group's socket that sends to it.
    dst_ = Ep(AnyAddr(AF_INET, 0), kDstId);
    bindEp_ = Ep(sa_.addr());
  }
  void TearDown() override {
    if (dsB_ > 0) dsDestroy(dsB_);
    dsB_ = -1;
    SwitchFixture::TearDown();
  }

  // B's rule: any source to the destination by id.
  void AddRuleB() {
    TDSNetAddr any = AnyEp();
    ASSERT_EQ(dsAddRtpSwitch(gB_, &any, nullptr, &dst_, 0), 1u);
  }
  uint32_t Bind() {
    TDSNetAddr any = AnyEp();
    return dsAddBindRule(gA_, &bindEp_, gB_, &any, nullptr, &dst_);
  }
  uint32_t Unbind() {
    TDSNetAddr any = AnyEp();
    return dsRemoveBindRule(gA_, &bindEp_, gB_, &any, nullptr, &dst_);
  }
  // A command to the instance: it is carried out after every datagram that
  // was already queued on its sockets.
  static void Settle(int32_t ds) {
    TDSStatis s{}, d{};
    dsGetStatistics(ds, &s, &d);
  }
  // The hole packet from the receiver teaches B where the destination is; B
  // hands the address to A before it takes its next command.
  void Learn() {
    ASSERT_TRUE(r_.SendTo(addrB_, Hole(kDstId)));
    Settle(dsB_);
  }

  int32_t dsB_ = -1;
  uint32_t gA_ = 0, gB_ = 0;
  sockaddr_storage addrA_{}, addrB_{};
  UdpPeer r_;   // the destination: sends the hole packet, receives the media
  UdpPeer sa_;  // a source at A's group
  UdpPeer sb_;  // a source at B's group
  TDSNetAddr dst_{};
  TDSNetAddr bindEp_{};
};

TEST_F(BindTwoInstances, LearnedAddressReachesTheBindSourceWhichSendsThere) {
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  Learn();

  // A's own traffic along the bind source.
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(10, kMediaSsrcA)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).ssrc, kMediaSsrcA);
  EXPECT_TRUE(SameAddr(p->from, addrA_)) << AddrText(p->from);

  // B's traffic on the bound rule is handed to A, which sends it there too.
  ASSERT_TRUE(sb_.SendTo(addrB_, Media(20, kMediaSsrcB)));
  p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).ssrc, kMediaSsrcB);
  EXPECT_EQ(ParseRtp(p->data).seq, 20);
  EXPECT_TRUE(SameAddr(p->from, addrA_)) << AddrText(p->from);
}

// Both groups in one instance: the learned address is handed over directly,
// and the bound rule's packets go through the instance's own pair.
TEST_F(BindTwoInstances, BindWithinOneInstance) {
  sockaddr_storage addrA2{};
  const uint32_t gA2 = CreateRtpGroup(&addrA2);
  ASSERT_NE(gA2, 0xFFFFFFFFu);
  TDSNetAddr any = AnyEp();
  ASSERT_EQ(dsAddRtpSwitch(gA2, &any, nullptr, &dst_, 0), 1u);
  ASSERT_EQ(dsAddBindRule(gA_, &bindEp_, gA2, &any, nullptr, &dst_), 1u);
  ASSERT_TRUE(r_.SendTo(addrA2, Hole(kDstId)));
  Settle(ds());

  ASSERT_TRUE(sa_.SendTo(addrA_, Media(90, kMediaSsrcA)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 90);
  EXPECT_TRUE(SameAddr(p->from, addrA_)) << AddrText(p->from);
  ASSERT_TRUE(sb_.SendTo(addrA2, Media(91, kMediaSsrcB)));
  p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 91);
  EXPECT_TRUE(SameAddr(p->from, addrA_)) << AddrText(p->from);
}

TEST_F(BindTwoInstances, BoundDestinationIsNotRemovedByAPlainRemove) {
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  Learn();
  g_dsLogMask = 2 | 4;
  TDSNetAddr any = AnyEp();
  EXPECT_EQ(dsRemoveRtpSwitch(gB_, &any, nullptr, &dst_), 0u);
  EXPECT_TRUE(print().Contains("remove bind rule bindStatus[2] not support.\n")) << print().Joined();
  g_dsLogMask = 2;
  print().Clear();

  // Still bound: B's traffic still goes out through A.
  ASSERT_TRUE(sb_.SendTo(addrB_, Media(30, kMediaSsrcB)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 30);

  // Unbound, the rule is an ordinary one again and a plain remove takes it.
  EXPECT_EQ(Unbind(), 1u);
  EXPECT_EQ(dsRemoveRtpSwitch(gB_, &any, nullptr, &dst_), 1u);
}

TEST_F(BindTwoInstances, UnbindStopsTheBindSource) {
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  Learn();
  ASSERT_EQ(Unbind(), 1u);
  // A has no rule any more: its source's packet goes nowhere. The fence is
  // B's own traffic, which B now sends itself (to the address its hub item
  // learns from the next hole packet).
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(40, kMediaSsrcA)));
  Settle(ds());
  ASSERT_TRUE(r_.SendTo(addrB_, Hole(kDstId)));
  ASSERT_TRUE(sb_.SendTo(addrB_, Media(41, kMediaSsrcB)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 41);
  EXPECT_TRUE(SameAddr(p->from, addrB_)) << AddrText(p->from);
}

TEST_F(BindTwoInstances, DestroyingTheBoundInstanceTakesTheBindSourceAlong) {
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  Learn();
  // A's bind source sends through B's destination record: B's end removes the
  // bind source first, so A neither sends nor touches the record afterwards.
  dsDestroy(dsB_);
  dsB_ = -1;
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(50, kMediaSsrcA)));
  Settle(ds());
  EXPECT_TRUE(r_.ExpectNothing());
  TDSStatis s{}, d{};
  EXPECT_EQ(dsGetStatistics(ds(), &s, &d), 1u);
}

TEST_F(BindTwoInstances, BindToAMissingRuleFailsAndChangesNothing) {
  // No rule in B: the pause finds nothing and the bind stops there.
  print().Allow("PauseBindRuleDst rule is null!");
  EXPECT_EQ(Bind(), 0u);
  // The same with a group id that names no group of B.
  AddRuleB();
  TDSNetAddr any = AnyEp();
  const uint32_t noGroup = (static_cast<uint32_t>(dsB_ - 1) << 16) | 4000u;
  EXPECT_EQ(dsAddBindRule(gA_, &bindEp_, noGroup, &any, nullptr, &dst_), 0u);
  // Neither left a trace: B's rule is still ordinary and binds as usual.
  EXPECT_EQ(Bind(), 1u);
}

// A bind source that cannot be made fails the bind, which then leaves B's
// rule as it was (not bound to nothing).
TEST_F(BindTwoInstances, BindSourceThatCannotBeMadeRollsTheBindBack) {
  AddRuleB();
  TDSNetAddr any = AnyEp();
  const uint32_t noGroup = (static_cast<uint32_t>(ds() - 1) << 16) | 4000u;
  print().Allow("[AddRtpRtcpRuleBind] get rtp rcv group failed, creat first!");
  EXPECT_EQ(dsAddBindRule(noGroup, &bindEp_, gB_, &any, nullptr, &dst_), 0u);
  // B sends its traffic itself, to the address the hole packet teaches.
  ASSERT_TRUE(r_.SendTo(addrB_, Hole(kDstId)));
  ASSERT_TRUE(sb_.SendTo(addrB_, Media(80, kMediaSsrcB)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 80);
  EXPECT_TRUE(SameAddr(p->from, addrB_)) << AddrText(p->from);
}

TEST_F(BindTwoInstances, SilenceOfABindDestinationIsForwardedToTheBindSource) {
  TDSSilentAttr silent{};
  ASSERT_EQ(dsSetSilentAttr(&dst_, &silent), 1u);
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  Learn();

  TDSNetAddr any = AnyEp();
  EXPECT_EQ(dsSetRtpEpSilent(gB_, &any, nullptr, &dst_, DS_RULE_RTP, 1), 1u);
  // Dropped at A (A's bind source is silent now) ...
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(50, kMediaSsrcA)));
  Settle(ds());
  EXPECT_EQ(dsSetRtpEpSilent(gB_, &any, nullptr, &dst_, DS_RULE_RTP, 0), 1u);
  // ... and sent again once the silence is lifted: the first packet to come
  // is the one after.
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(51, kMediaSsrcA)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 51);
  dsClearNetAddrAttr(&dst_);
}

// A forwarded silence answers with what the bind source did: here its
// destination has no silent attribute, so nothing was set.
TEST_F(BindTwoInstances, ForwardedSilenceThatIsNotSetAnswersZero) {
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  TDSNetAddr silentDst = dst_;
  TDSSilentAttr silent{};
  ASSERT_EQ(dsSetSilentAttr(&silentDst, &silent), 1u);
  print().Allow("[SetBindEpSilent] not set silent attr!");
  TDSNetAddr any = AnyEp();
  EXPECT_EQ(dsSetRtpEpSilent(gB_, &any, nullptr, &silentDst, DS_RULE_RTP, 1), 0u);
  EXPECT_TRUE(print().Contains("[SetBindEpSilent] not set silent attr!\n"));
  dsClearNetAddrAttr(&silentDst);
}

TEST_F(BindTwoInstances, SilenceNeedsTheSilentAttribute) {
  AddRuleB();
  ASSERT_EQ(Bind(), 1u);
  print().Allow("[SetEpSilent] not set silent attr!");
  TDSNetAddr any = AnyEp();
  EXPECT_EQ(dsSetRtpEpSilent(gB_, &any, nullptr, &dst_, DS_RULE_RTP, 1), 0u);
  EXPECT_TRUE(print().Contains("[SetEpSilent] not set silent attr!\n"));
}

TEST_F(BindTwoInstances, MuteDropsASourceAndFlagsZeroUnmutes) {
  TDSNetAddr src = Ep(sa_.addr());
  TDSMuteAttr mute{};
  ASSERT_EQ(dsSetMuteAttr(&src, &mute), 1u);
  TDSNetAddr to = Ep(r_.addr());
  ASSERT_EQ(dsAddRtpSwitch(gA_, &src, nullptr, &to, 0), 1u);

  EXPECT_EQ(dsSetRtpEpMute(gA_, &src, DS_RULE_RTP, 1), 1u);
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(60, kMediaSsrcA)));
  Settle(ds());
  EXPECT_EQ(dsSetRtpEpMute(gA_, &src, DS_RULE_RTP, 0), 1u);
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(61, kMediaSsrcA)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 61);

  // A source the group does not know, and one without the mute attribute.
  print().Allow("[SetEpMute] not get the src!");
  print().Allow("[SetEpMute] not set mute attr!");
  TDSNetAddr other = Ep(sb_.addr());
  EXPECT_EQ(dsSetRtpEpMute(gA_, &other, DS_RULE_RTP, 1), 0u);
  EXPECT_TRUE(print().Contains("[SetEpMute] not get the src!\n"));
  TDSNetAddr plain = Ep(sb_.addr());
  ASSERT_EQ(dsAddRtpSwitch(gA_, &plain, nullptr, &to, 0), 1u);
  EXPECT_EQ(dsSetRtpEpMute(gA_, &plain, DS_RULE_RTP, 1), 0u);
  EXPECT_TRUE(print().Contains("[SetEpMute] not set mute attr!\n"));
  dsClearNetAddrAttr(&src);
}

TEST_F(BindTwoInstances, CommandsAfterDestroyGiveZeroAndChangeNothing) {
  AddRuleB();
  dsDestroy(dsB_);
  dsB_ = -1;
  print().Allow("is not running, cmd");
  TDSNetAddr any = AnyEp();
  EXPECT_EQ(Bind(), 0u);
  EXPECT_EQ(Unbind(), 0u);
  EXPECT_EQ(dsSetRtpEpSilent(gB_, &any, nullptr, &dst_, DS_RULE_RTP, 1), 0u);
  EXPECT_EQ(dsSetRtpEpMute(gB_, &any, DS_RULE_RTP, 1), 0u);
  for (int code : {DSCMD_BIND_PAUSE_DST, DSCMD_BIND_RULE_DST_RMV, DSCMD_SET_RTP_EP_SILENT, DSCMD_SET_RTP_EP_MUTE})
    EXPECT_TRUE(print().Contains("is not running, cmd " + std::to_string(code) + " refused")) << code;
  // A is untouched: no bind source was made, so its source's packet goes
  // nowhere, while an ordinary rule added now works.
  TDSNetAddr to = Ep(r_.addr());
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(70, kMediaSsrcA)));
  Settle(ds());
  ASSERT_EQ(dsAddRtpSwitch(gA_, &bindEp_, nullptr, &to, 0), 1u);
  ASSERT_TRUE(sa_.SendTo(addrA_, Media(71, kMediaSsrcA)));
  auto p = r_.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 71);
}

// The bound rule learns through its hole group (the group at its Mod
// address): the bind source in the other instance then sends from that Mod
// address through its raw socket.
TEST(BindModAddress, HoleAtTheModGroupTeachesTheBindSourceWhichSendsFromMod) {
  if (geteuid() != 0) GTEST_SKIP() << "raw send sockets need root (CAP_NET_RAW)";
  g_dsLogMask = 2;
  PrintLog print;
  dsSetRawSendEnable(1);
  const int32_t dsA = dsCreate();
  const int32_t dsB = dsCreate();
  dsSetRawSendEnable(0);
  ASSERT_GT(dsA, 0);
  ASSERT_GT(dsB, 0);
  const sockaddr_storage addrA = Loopback4(PickUdpPort());
  const sockaddr_storage addrB = Loopback4(PickUdpPort());
  const sockaddr_storage addrH = Loopback4(PickUdpPort());
  const uint32_t gA = dsCreateRtpSwitch(dsA, &addrA, 0);
  const uint32_t gB = dsCreateRtpSwitch(dsB, &addrB, 0);
  const uint32_t gH = dsCreateRtpSwitch(dsB, &addrH, 0);
  ASSERT_NE(gA, 0xFFFFFFFFu);
  ASSERT_NE(gB, 0xFFFFFFFFu);
  ASSERT_NE(gH, 0xFFFFFFFFu);
  UdpPeer r, sa, sb;

  TDSNetAddr any = AnyEp();
  TDSNetAddr mod = Ep(addrH);
  TDSNetAddr none = AnyEp();
  TDSNetAddr bindEp = Ep(sa.addr());
  // The public add refuses a Mod with address and port, so the rule goes to
  // B's task as a command of its own.
  TDSCommand add;
  dsCmdInit(&add, DSCMD_ADD_RTPSWITCH);
  add.DsId = -1;
  add.RtpId = gB;
  dsNetAddrToCmd(&any, &add.Src);
  dsNetAddrToCmd(&mod, &add.Mod);
  dsNetAddrToCmd(&none, &add.Dst);
  add.ruleType = DS_RULE_RTP;
  ASSERT_EQ(dsSendCmd(dsB - 1, &add), 1u);
  ASSERT_EQ(dsAddBindRule(gA, &bindEp, gB, &any, &mod, &none), 1u);

  Rtp hole;
  hole.ssrc = kHoleSsrc;
  ASSERT_TRUE(r.SendTo(addrH, hole.Build()));
  TDSStatis s{}, d{};
  dsGetStatistics(dsB, &s, &d);

  ASSERT_TRUE(sa.SendTo(addrA, Media(100, kMediaSsrcA)));
  auto p = r.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 100);
  EXPECT_TRUE(SameAddr(p->from, addrH)) << AddrText(p->from);
  ASSERT_TRUE(sb.SendTo(addrB, Media(101, kMediaSsrcB)));
  p = r.Recv();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(ParseRtp(p->data).seq, 101);
  EXPECT_TRUE(SameAddr(p->from, addrH)) << AddrText(p->from);

  dsDestroy(dsB);
  dsDestroy(dsA);
  const auto errors = print.ErrorLines();
  std::string text;
  for (const auto& e : errors) text += e;
  EXPECT_TRUE(errors.empty()) << text;
}

}  // namespace ds_bind_e2e_test
