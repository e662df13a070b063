// Statistics queries: the task side of the three statistics commands on
// hand-built groups, the rule lookup with its dst-unknown, mux and decrypt
// paths and the bind redirect; then the calls end to end through a running
// instance over loopback sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <zur/clock.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_statquery_test {

using dskit::MakeAddr;

TDSNetAddr Ep(const char* ip, uint16_t port, uint64_t id = 0) {
  if (ip) return dskit::Ep(MakeAddr(ip, port), id);
  TDSNetAddr e = dskit::AnyEp();
  e.id = id;
  return e;
}

// One instance record with RTP groups built by hand (slot k has id
// (index << 16) | k).
class DsStatQuery : public ::testing::Test {
 protected:
  static constexpr int32_t kIdx = 5;
  void SetUp() override {
    inst_ = std::make_unique<CSockSwitch>();
    inst_->m_Id = kIdx;
    inst_->grps.resize(8);
    for (TDSRcvGrp& g : inst_->grps) g.DsId = -1;
    inst_->statOutSrc = &outSrc_;
    inst_->statOutDst = &outDst_;
  }
  uint32_t Id(uint32_t slot) const { return (static_cast<uint32_t>(kIdx) << 16) | slot; }
  TDSRcvGrp* Grp(uint32_t slot, const char* ip = "127.0.0.1", uint16_t port = 4000) {
    TDSRcvGrp* g = &inst_->grps[slot - 1];
    g->DsId = kIdx + 1;
    g->inUse = 1;
    g->id = Id(slot);
    g->emSwitchmode = DS_MODE_RTP;
    g->inst = inst_.get();
    g->sock.addr = MakeAddr(ip, static_cast<uint16_t>(port + slot));
    DsListAddTail(&inst_->rtpGrps, &g->grpLink);
    return g;
  }
  TDSRule* Rule(TDSFwList* list, const TDSNetAddr& src, const TDSNetAddr& mod, const TDSNetAddr& dst,
                uint8_t bindStatus = DS_BIND_NONE) {
    rules_.push_back(std::make_unique<TDSRule>());
    TDSRule* r = rules_.back().get();
    dsts_.push_back(std::make_unique<TDSBindRtpDstInfo>());
    r->dstInfo = dsts_.back().get();
    r->src = src;
    r->mod = mod;
    r->dstRaw = dst;
    r->dst = &r->dstRaw;
    r->bindStatus = bindStatus;
    r->ruleType = DS_RULE_RTP;
    r->list = list;
    r->sendSock = -1;
    DsListAddTail(&list->rules, &r->link);
    list->count++;
    return r;
  }
  uint32_t Query(uint32_t grpId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                 uint64_t ruleType = DS_RULE_RTP, uint64_t ctrlFlags = DS_CTRL_NO_PRINT) {
    TDSCommand cmd{};
    cmd.cmd = DSCMD_GET_RTP_RULE_STATIS;
    cmd.RtpId = grpId;
    cmd.ruleType = ruleType;
    cmd.ctrlFlags = ctrlFlags;
    TDSCmdViews v{};
    v.src = src ? *src : TDSNetAddr{};
    v.mod = mod ? *mod : TDSNetAddr{};
    v.dst = dst ? *dst : TDSNetAddr{};
    inst_->statSrcOnly = dst ? 0 : 1;
    outSrc_ = TDSStatis{};
    outDst_ = TDSStatis{};
    return dsCmdGetRtpRuleStatis(inst_.get(), &cmd, &v);
  }
  static void Mark(TDSStatRec* rec, uint64_t pkts) {
    rec->pub.totalPkts = pkts;
    rec->pub.ssrc = static_cast<uint32_t>(pkts);
  }

  dskit::PrintLog print_;
  std::unique_ptr<CSockSwitch> inst_;
  std::vector<std::unique_ptr<TDSRule>> rules_;
  std::vector<std::unique_ptr<TDSBindRtpDstInfo>> dsts_;
  std::vector<std::unique_ptr<TDSMuxItem>> muxes_;
  std::vector<std::unique_ptr<TDSSrcItem>> items_;
  TDSStatis outSrc_{};
  TDSStatis outDst_{};
};

TEST_F(DsStatQuery, GroupStatisticsCommand) {
  TDSRcvGrp* g = Grp(1);
  Mark(&g->srcStat, 11);
  Mark(&g->dstStat, 22);
  TDSCommand cmd{};
  cmd.cmd = DSCMD_GET_RTPRTCP_SWITCH_STATIS;
  TDSCmdViews v{};

  struct Bad {
    uint32_t id;
    const char* text;
  };
  const Bad bad[] = {
      {0xFFFFFFFFu, "INVALID RTPSID:4294967295\n"},
      {(6u << 16) | 1, "INVALID RTPSID:393217\n"},  // another instance's group
      {Id(2), "get group error:(nil) mode:0\n"},
  };
  for (const Bad& b : bad) {
    cmd.RtpId = b.id;
    EXPECT_EQ(dsCmdGetRtpRtcpSwitchStatis(inst_.get(), &cmd, &v), 0u);
    EXPECT_TRUE(print_.Contains(b.text)) << b.text;
  }
  g->emSwitchmode = DS_MODE_SIP;
  cmd.RtpId = Id(1);
  EXPECT_EQ(dsCmdGetRtpRtcpSwitchStatis(inst_.get(), &cmd, &v), 0u);
  EXPECT_TRUE(print_.Contains(" mode:3\n"));
  g->emSwitchmode = DS_MODE_RTP;

  inst_->statOutSrc = nullptr;
  EXPECT_EQ(dsCmdGetRtpRtcpSwitchStatis(inst_.get(), &cmd, &v), 0u);
  EXPECT_TRUE(print_.Contains("target pointer is NULL (nil) "));

  inst_->statOutSrc = &outSrc_;
  EXPECT_EQ(dsCmdGetRtpRtcpSwitchStatis(inst_.get(), &cmd, &v), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 11u);
  EXPECT_EQ(outDst_.totalPkts, 22u);
  // The destination side is optional.
  inst_->statOutDst = nullptr;
  outSrc_ = TDSStatis{};
  EXPECT_EQ(dsCmdGetRtpRtcpSwitchStatis(inst_.get(), &cmd, &v), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 11u);
}

TEST_F(DsStatQuery, InstanceStatisticsCommand) {
  Mark(&inst_->srcStat, 5);
  Mark(&inst_->dstStat, 6);
  TDSCommand cmd{};
  cmd.cmd = DSCMD_GET_DS_STATIS;
  TDSCmdViews v{};
  EXPECT_EQ(dsCmdGetDsStatis(inst_.get(), &cmd, &v), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 5u);
  EXPECT_EQ(outSrc_.ssrc, 5u);
  EXPECT_EQ(outDst_.totalPkts, 6u);
  inst_->statOutDst = nullptr;
  EXPECT_EQ(dsCmdGetDsStatis(inst_.get(), &cmd, &v), 0u);
}

TEST_F(DsStatQuery, RuleOfTheAnySourceList) {
  TDSRcvGrp* g = Grp(1);
  const TDSNetAddr any = Ep(nullptr, 0);
  const TDSNetAddr none = Ep(nullptr, 0);
  const TDSNetAddr d1 = Ep("10.0.0.1", 5000);
  const TDSNetAddr d2 = Ep("10.0.0.2", 5000);
  TDSRule* r1 = Rule(&g->rtpAny.list, any, none, d1);
  TDSRule* r2 = Rule(&g->rtpAny.list, any, none, d2);
  Mark(&g->rtpAny.list.stat, 100);
  Mark(&r1->dstInfo->stat, 1);
  Mark(&r2->dstInfo->stat, 2);
  const TDSNetAddr src = Ep("192.0.2.7", 7000);  // by address, but not in the address hash

  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d2), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 100u);
  EXPECT_EQ(outDst_.totalPkts, 2u);

  // Only the source side: the destination result stays clear.
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 100u);
  EXPECT_EQ(outDst_.totalPkts, 0u);

  EXPECT_EQ(Query(Id(1), &src, nullptr, &d1), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]not found src stat:(nil)\n"));

  const TDSNetAddr d3 = Ep("10.0.0.3", 5000);
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d3), 0u);
  EXPECT_EQ(outSrc_.totalPkts, 100u);  // the source side was found
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]not find rule[(nil)]\n"));
}

TEST_F(DsStatQuery, RefusedQueries) {
  TDSRcvGrp* g = Grp(1);
  const TDSNetAddr d = Ep("10.0.0.1", 5000);
  Rule(&g->rtpAny.list, Ep(nullptr, 0), Ep(nullptr, 0), d);

  EXPECT_EQ(Query(0xFFFFFFFFu, nullptr, nullptr, &d), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]invalid rtpsid : 4294967295[ffffffff]\n"));

  EXPECT_EQ(Query(Id(3), nullptr, nullptr, &d), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::FindRtpSrcAndRule]group:(nil), mode:0\n"));

  // An unknown destination needs a Mod with a specific address.
  const TDSNetAddr unknown = Ep("0.0.0.0", 0);
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &unknown), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::FindRtpSrcAndRule]find nondst without mod\n"));

  inst_->statOutDst = nullptr;
  TDSCommand cmd{};
  cmd.RtpId = Id(1);
  TDSCmdViews v{};
  v.dst = d;
  EXPECT_EQ(dsCmdGetRtpRuleStatis(inst_.get(), &cmd, &v), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]invalid stat, src:"));
}

TEST_F(DsStatQuery, BindSourceAndPausedRulesAreNotQueriedDirectly) {
  TDSRcvGrp* g = Grp(1);
  const TDSNetAddr d1 = Ep("10.0.0.1", 5000);
  const TDSNetAddr d2 = Ep("10.0.0.2", 5000);
  TDSRule* bindSrc = Rule(&g->rtpAny.list, Ep(nullptr, 0), Ep(nullptr, 0), d1, DS_BIND_SRC);
  Rule(&g->rtpAny.list, Ep(nullptr, 0), Ep(nullptr, 0), d2, DS_BIND_DST_PAUSE);
  Mark(&bindSrc->dstInfo->stat, 9);

  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d1), 0u);
  EXPECT_TRUE(print_.Contains(
      "[CSockSwitch::GetRtpRuleStat]not allow get stat from source side for bind rule\n"));
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d2), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]ignore dst pause rule\n"));

  // Redirected from its bind destination, the bind source answers.
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d1, DS_RULE_RTP, DS_CTRL_NO_PRINT | DS_CTRL_REDIRECT), 1u);
  EXPECT_EQ(outDst_.totalPkts, 9u);
}

TEST_F(DsStatQuery, BindDestinationAnswersWithItsBindSourceRecords) {
  g_dsLogMask = g_dsLogMask | (1u << DS_LOG_STAT);
  // Group 2's rule is bound to a bind source in group 1 of the same instance;
  // the bind source sends to the bind destination's own destination record.
  TDSRcvGrp* a = Grp(1);
  TDSRcvGrp* b = Grp(2);
  const TDSNetAddr bindEp = Ep("192.0.2.50", 9000);
  const TDSNetAddr dst = Ep("10.0.0.9", 6000);
  TDSRule* dstRule = Rule(&b->rtpAny.list, Ep(nullptr, 0), Ep(nullptr, 0), dst, DS_BIND_DST);
  dstRule->dsBindRtpSId = Id(1);
  dstRule->bindEp = bindEp;
  Mark(&b->rtpAny.list.stat, 1000);
  Mark(&dstRule->dstInfo->stat, 77);

  // The bind source: its source is the bind endpoint, given by address, so it
  // sits in group 1's any-source entry (never in the address hash); it shares
  // the destination record.
  TDSRule* srcRule = Rule(&a->rtpAny.list, bindEp, Ep(nullptr, 0), dst, DS_BIND_SRC);
  srcRule->dstInfo = dstRule->dstInfo;
  srcRule->dsBindRtpSId = Id(2);
  Mark(&a->rtpAny.list.stat, 2000);

  EXPECT_EQ(Query(Id(2), nullptr, nullptr, &dst), 1u);
  EXPECT_EQ(outDst_.totalPkts, 77u);
  EXPECT_EQ(outSrc_.totalPkts, 77u);  // the destination record in both results
  EXPECT_EQ(std::memcmp(&outSrc_, &outDst_, sizeof(outSrc_)), 0);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]redirect done\n"));

  // Without a bind source to answer, the redirect fails and so does the query.
  srcRule->bindStatus = DS_BIND_DST_PAUSE;
  EXPECT_EQ(Query(Id(2), nullptr, nullptr, &dst), 0u);
  EXPECT_EQ(outSrc_.totalPkts, 1000u);  // the bind destination's own source side, copied first
  g_dsLogMask = 2;
}

TEST_F(DsStatQuery, DstUnknownRule) {
  TDSRcvGrp* g = Grp(1);
  g->bRtpDstUnknow = 1;
  TDSBindRtpDstInfo slotDst{};
  TDSRule& slot = g->rtpDstUnknown;
  slot.dstInfo = &slotDst;
  slot.src = Ep("192.0.2.1", 7000);
  slot.mod = Ep("127.0.0.1", 4001);
  slot.dstRaw = Ep("0.0.0.0", 0);
  slot.dst = &slot.dstRaw;
  Mark(&g->rtpDstUnknownStat, 50);
  Mark(&slotDst.stat, 60);
  const TDSNetAddr unknown = Ep("0.0.0.0", 0);
  const TDSNetAddr mod = Ep("127.0.0.1", 4001);
  const TDSNetAddr otherMod = Ep("127.0.0.1", 4009);
  const TDSNetAddr src = Ep("192.0.2.1", 7000);
  const TDSNetAddr otherSrc = Ep("192.0.2.2", 7000);

  EXPECT_EQ(Query(Id(1), &src, &mod, &unknown), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 50u);
  EXPECT_EQ(outDst_.totalPkts, 60u);
  EXPECT_EQ(Query(Id(1), &otherSrc, &mod, &unknown), 0u);
  EXPECT_EQ(Query(Id(1), &src, &otherMod, &unknown), 0u);

  // By id: the slot's source id decides.
  slot.src = Ep("192.0.2.1", 7000, 0x9000);
  const TDSNetAddr byId = Ep(nullptr, 0, 0x9000);
  EXPECT_EQ(Query(Id(1), &byId, &mod, &unknown), 1u);
  const TDSNetAddr otherId = Ep("192.0.2.1", 7000, 0x9001);
  EXPECT_EQ(Query(Id(1), &otherId, &mod, &unknown), 0u);

  // An any-source slot rule matches every source.
  slot.src = Ep(nullptr, 0);
  EXPECT_EQ(Query(Id(1), &otherSrc, &mod, &unknown), 1u);
  EXPECT_EQ(outDst_.totalPkts, 60u);

  // Source side only (no Dst at all): the slot's source record.
  EXPECT_EQ(Query(Id(1), &otherSrc, nullptr, nullptr), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 50u);
  EXPECT_EQ(outDst_.totalPkts, 0u);

  // Without a slot rule an unknown destination names nothing.
  g->bRtpDstUnknow = 0;
  EXPECT_EQ(Query(Id(1), &src, &mod, &unknown), 0u);
}

TEST_F(DsStatQuery, MuxGroup) {
  TDSRcvGrp* g = Grp(1);
  g->bMux = 1;
  const TDSNetAddr d = Ep("10.0.0.1", 5000);
  const TDSNetAddr du = Ep("10.0.0.2", 5000);

  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d, DS_RULE_RTP | DS_RULE_DOWN), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::FindMuxRtpSrcAndRule]grp:"));
  EXPECT_TRUE(print_.Contains(", item:(nil), invalid\n"));

  muxes_.push_back(std::make_unique<TDSMuxItem>());
  g->rtpMux = muxes_.back().get();
  TDSRule* down = Rule(&g->rtpMux->down.list, Ep(nullptr, 0), Ep(nullptr, 0), d);
  down->ruleType = DS_RULE_RTP | DS_RULE_DOWN;
  TDSRule* up = Rule(&g->rtpMux->up.list, Ep(nullptr, 0), Ep(nullptr, 0), du);
  up->ruleType = DS_RULE_RTP | DS_RULE_UP;
  Mark(&g->rtpMux->down.list.stat, 10);
  Mark(&down->dstInfo->stat, 11);
  Mark(&g->rtpMux->up.list.stat, 20);
  Mark(&up->dstInfo->stat, 21);

  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d, DS_RULE_RTCP | DS_RULE_DOWN), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::FindMuxRtpSrcAndRule]invalid rule type:6[6]\n"));

  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d, DS_RULE_RTP | DS_RULE_DOWN), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 10u);
  EXPECT_EQ(outDst_.totalPkts, 11u);
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &du, DS_RULE_RTP | DS_RULE_UP), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 20u);
  EXPECT_EQ(outDst_.totalPkts, 21u);

  // Source side only: the down side still answers with its destination.
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, nullptr, DS_RULE_RTP | DS_RULE_DOWN), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 10u);
  EXPECT_EQ(outDst_.totalPkts, 11u);
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, nullptr, DS_RULE_RTP | DS_RULE_UP), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 20u);
  EXPECT_EQ(outDst_.totalPkts, 0u);

  // Neither side named.
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print_.Contains("[CSockSwitch::GetRtpRuleStat]not found src stat:(nil)\n"));
}

TEST_F(DsStatQuery, DecryptSourceContainer) {
  TDSRcvGrp* g = Grp(1);
  g->pGrpCipherRtpSrc = 1;
  items_.push_back(std::make_unique<TDSSrcItem>());
  g->rtpDecrypt = items_.back().get();
  const TDSNetAddr d = Ep("10.0.0.1", 5000);
  TDSRule* r = Rule(&g->rtpDecrypt->list, Ep(nullptr, 0), Ep(nullptr, 0), d);
  Rule(&g->rtpAny.list, Ep(nullptr, 0), Ep(nullptr, 0), d);  // not looked at
  Mark(&g->rtpDecrypt->list.stat, 30);
  Mark(&r->dstInfo->stat, 31);
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d), 1u);
  EXPECT_EQ(outSrc_.totalPkts, 30u);
  EXPECT_EQ(outDst_.totalPkts, 31u);
}

TEST_F(DsStatQuery, TraceOfTheQueryOnTheScreenFlag) {
  g_dsLogMask = g_dsLogMask | (1u << DS_LOG_STAT);
  TDSRcvGrp* g = Grp(1);
  const TDSNetAddr d = Ep("10.0.0.1", 5000);
  Rule(&g->rtpAny.list, Ep(nullptr, 0), Ep(nullptr, 0), d);
  EXPECT_EQ(Query(Id(1), nullptr, nullptr, &d, DS_RULE_RTP, DS_CTRL_SCREEN), 1u);
  EXPECT_TRUE(print_.Contains("CSockSwitch(5)::ProcessInterMsg : DSCMD_GET_RTP_RULE_STATIS[id:50001]\n\tctrlFlag:2[2]"
                              "\n\tfound source:1, ruleType:1[1]\nresult:1"));
  g_dsLogMask = 2;
}

// ---------------------------------------------------------------------------
// The caller side: argument checks before anything is sent.

TEST(DsStatQueryCall, RefusedBeforeSending) {
  dskit::PrintLog print;
  TDSStatis a{}, b{};
  a.totalPkts = 3;
  const TDSNetAddr unknown = Ep("0.0.0.0", 0);
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(1, nullptr, &unknown, &a, &b, DS_RULE_RTP, nullptr), 0u);
  EXPECT_TRUE(print.Contains("[dsGetRtpSwitchRuleStatistics]get statis for nonedst, please pass valid mod in\n"));
  EXPECT_EQ(a.totalPkts, 3u);  // nothing sent, nothing cleared

  const TDSNetAddr d = Ep("10.0.0.1", 5000);
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(0x400000, nullptr, &d, &a, &b, DS_RULE_RTP, nullptr), 0u);
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(0x410000, nullptr, &d, &a, &b, DS_RULE_RTP, nullptr), 0u);
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(1, nullptr, &d, nullptr, &b, DS_RULE_RTP, nullptr), 0u);
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(1, nullptr, &d, &a, nullptr, DS_RULE_RTP, nullptr), 0u);
  EXPECT_EQ(a.totalPkts, 3u);

  TDSRuleStatReq req{};
  EXPECT_EQ(_dsGetRtpRuleStat(nullptr), 0u);
  EXPECT_EQ(_dsGetRtpRuleStat(&req), 0u);
}

// ---------------------------------------------------------------------------
// End to end: packets through a running instance over loopback, the tick
// driven by the platform clock, the records read back through the API.

class DsStatQueryE2E : public dskit::SwitchFixture {
 protected:
  // One interval and a little more (the switch's clock reads calendar time,
  // which may lag the platform clock by a millisecond); a command round trip
  // after the clock moved makes sure the task has passed the top of its loop
  // (where it ticks) before the next command is read.
  void Tick() {
    clock_.Advance(1100);
    TDSStatis a{}, b{};
    ASSERT_EQ(dsGetStatistics(ds(), &a, &b), 1u);
  }
  // Sends RTP with the sequence numbers first..last (but the missing ones)
  // and waits for every copy at the receiver.
  static void Stream(dskit::UdpPeer& from, const sockaddr_storage& to, dskit::UdpPeer& rcv, uint16_t first,
                     uint16_t last, const std::vector<uint16_t>& missing, uint32_t ssrc) {
    size_t sent = 0;
    for (uint32_t n = first; n <= last; ++n) {
      bool skip = false;
      for (uint16_t m : missing) skip = skip || m == n;
      if (skip) continue;
      ASSERT_TRUE(from.SendTo(to, dskit::RtpOfSize(200, static_cast<uint16_t>(n), ssrc)));
      ++sent;
    }
    ASSERT_EQ(rcv.RecvN(sent).size(), sent);
  }
  ZurManualClock clock_;
};

TEST_F(DsStatQueryE2E, RuleAndGroupStatisticsOfAForwardedStream) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  dskit::UdpPeer sender, receiver;
  const TDSNetAddr src = AnyEp();
  const TDSNetAddr dst = Ep(receiver.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 1u);
  Stream(sender, local, receiver, 100, 149, {110, 120, 130, 140, 145}, 0xABCD0001);
  Tick();

  TDSStatis s{}, d{};
  ASSERT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, &dst, &s, &d, DS_RULE_RTP, nullptr), 1u);
  EXPECT_EQ(s.totalPkts, 45u);
  EXPECT_EQ(s.ppsCur, 45u);
  EXPECT_EQ(s.totalBytes, 45u * 200u);
  EXPECT_EQ(s.ssrc, 0xABCD0001u);
  EXPECT_EQ(s.expectedPkts, 49u);
  EXPECT_EQ(s.lostPkts, 4u);
  EXPECT_EQ(s.lossCur, 8);
  EXPECT_EQ(d.totalPkts, 45u);
  EXPECT_EQ(d.ssrc, 0xABCD0001u);

  // Only the source side.
  TDSStatis s2{}, d2{};
  d2.totalPkts = 99;
  ASSERT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, nullptr, &s2, &d2, DS_RULE_RTP, nullptr), 1u);
  EXPECT_EQ(s2.totalPkts, 45u);
  EXPECT_EQ(d2.totalPkts, 0u);

  // The instance's records count everything received and sent.
  TDSStatis is{}, id{};
  ASSERT_EQ(dsGetStatistics(ds(), &is, &id), 1u);
  EXPECT_EQ(is.totalPkts, 45u);
  EXPECT_EQ(id.totalPkts, 45u);

  // Group records stay empty while group statistics are off.
  TDSStatis gs{}, gd{};
  ASSERT_EQ(dsGetRtpRtcpSwitchStatistics(grp, &gs, &gd), 1u);
  EXPECT_EQ(gs.totalPkts, 0u);

  // A destination nobody forwards to.
  dskit::UdpPeer other;
  const TDSNetAddr none = Ep(other.addr());
  print().Allow("[CSockSwitch::GetRtpRuleStat]not find rule[(nil)]\n");
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, &none, &s, &d, DS_RULE_RTP, nullptr), 0u);
}

// Tuning values are set before the instance starts (its task reads them
// unlocked) and put back after it has gone.
class DsStatQueryE2ESetting : public DsStatQueryE2E {
 protected:
  DsStatQueryE2ESetting(volatile uint32_t* value, uint32_t v) : value_(value), v_(v) {}
  void SetUp() override {
    saved_ = *value_;
    *value_ = v_;
    DsStatQueryE2E::SetUp();
  }
  void TearDown() override {
    DsStatQueryE2E::TearDown();
    *value_ = saved_;
  }

 private:
  volatile uint32_t* value_;
  uint32_t v_;
  uint32_t saved_ = 0;
};
class DsStatQuerySkip7 : public DsStatQueryE2ESetting {
 protected:
  DsStatQuerySkip7() : DsStatQueryE2ESetting(&g_dsSkipStatis, 7) {}
};
class DsStatQueryGroupOn : public DsStatQueryE2ESetting {
 protected:
  DsStatQueryGroupOn() : DsStatQueryE2ESetting(&g_dsGrpStatisOn, 1) {}
};

TEST_F(DsStatQuerySkip7, NothingIsCounted) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  dskit::UdpPeer sender, receiver;
  const TDSNetAddr src = AnyEp();
  const TDSNetAddr dst = Ep(receiver.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 1u);
  Stream(sender, local, receiver, 1, 20, {}, 7);
  Tick();
  TDSStatis s{}, d{};
  ASSERT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, &dst, &s, &d, DS_RULE_RTP, nullptr), 1u);
  EXPECT_EQ(s.totalPkts, 0u);
  EXPECT_EQ(d.totalPkts, 0u);
  TDSStatis is{}, id{};
  ASSERT_EQ(dsGetStatistics(ds(), &is, &id), 1u);
  EXPECT_EQ(is.totalPkts, 0u);
}

// What the task saw of the rule queries it carried out.
struct SeenQuery {
  uint32_t cmd;
  uint8_t srcOnly;
  uint64_t ctrlFlags;
};
std::vector<SeenQuery> g_seen;
std::mutex g_seenMu;
uint32_t SeeQuery(int32_t instIdx, const TDSCommand* cmd, uint32_t result) {
  if (cmd->cmd == DSCMD_GET_RTP_RULE_STATIS) {
    std::lock_guard<std::mutex> lock(g_seenMu);
    g_seen.push_back({cmd->cmd, DsInstances()[instIdx].statSrcOnly, cmd->ctrlFlags});
  }
  return result;
}

TEST_F(DsStatQueryE2E, WhatTheRuleQuerySends) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  dskit::UdpPeer receiver;
  const TDSNetAddr src = AnyEp();
  const TDSNetAddr dst = Ep(receiver.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 1u);
  {
    std::lock_guard<std::mutex> lock(g_seenMu);
    g_seen.clear();
  }
  dsSetCmdHookForTest(&SeeQuery);
  TDSStatis s{}, d{};

  // An unknown destination without a Mod is refused before anything is sent.
  const TDSNetAddr unknown = ds_statquery_test::Ep("0.0.0.0", 0);
  print().Allow("[dsGetRtpSwitchRuleStatistics]get statis for nonedst, please pass valid mod in\n");
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, &unknown, &s, &d, DS_RULE_RTP, nullptr), 0u);
  // With a Mod it is sent, as a query with a destination.
  const TDSNetAddr mod = ds_statquery_test::Ep("10.0.0.1", 5000);
  print().Allow("[CSockSwitch::GetRtpRuleStat]not found src stat:(nil)\n");
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, &unknown, &s, &d, DS_RULE_RTP, &mod), 0u);
  // No destination: the source side only.
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, nullptr, &s, &d, DS_RULE_RTP, nullptr), 1u);
  dsSetCmdHookForTest(nullptr);

  std::lock_guard<std::mutex> lock(g_seenMu);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].srcOnly, 0);
  EXPECT_EQ(g_seen[0].ctrlFlags, DS_CTRL_NO_PRINT);
  EXPECT_EQ(g_seen[1].srcOnly, 1);
  // Nothing is left behind in the instance record.
  EXPECT_EQ(DsInstances()[ds() - 1].statOutSrc, nullptr);
  EXPECT_EQ(DsInstances()[ds() - 1].statOutDst, nullptr);
  EXPECT_EQ(DsInstances()[ds() - 1].statSrcOnly, 0);
}

TEST_F(DsStatQueryGroupOn, GroupRecordsCount) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  dskit::UdpPeer sender, receiver;
  const TDSNetAddr src = AnyEp();
  const TDSNetAddr dst = Ep(receiver.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 1u);
  Stream(sender, local, receiver, 1, 12, {}, 0x77);
  Tick();
  TDSStatis gs{}, gd{};
  ASSERT_EQ(dsGetRtpRtcpSwitchStatistics(grp, &gs, &gd), 1u);
  EXPECT_EQ(gs.totalPkts, 12u);
  EXPECT_EQ(gs.ppsCur, 12u);
  EXPECT_EQ(gd.totalPkts, 12u);
  EXPECT_EQ(gd.totalBytes, 12u * 200u);
}

// With bit 6 of the log mask (set before the instance starts, as the task
// reads the mask unlocked) the query asks for the screen print and trace.
TEST(DsStatQueryScreen, ScreenFlagFollowsTheLogMask) {
  dskit::PrintLog print;
  g_dsLogMask = 2 | 0x40;
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  sockaddr_storage local = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t grp = dsCreateRtpSwitch(ds, &local, 0);
  dskit::UdpPeer receiver;
  TDSNetAddr src{};
  src.ifindex = -1;
  TDSNetAddr dst{};
  dst.addr = receiver.addr();
  dst.ifindex = -1;
  EXPECT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 1u);
  {
    std::lock_guard<std::mutex> lock(g_seenMu);
    g_seen.clear();
  }
  dsSetCmdHookForTest(&SeeQuery);
  TDSStatis s{}, d{};
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(grp, &src, &dst, &s, &d, DS_RULE_RTP, nullptr), 1u);
  dsSetCmdHookForTest(nullptr);
  dsDestroy(ds);
  g_dsLogMask = 2;
  std::lock_guard<std::mutex> lock(g_seenMu);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].ctrlFlags, DS_CTRL_SCREEN);
  EXPECT_TRUE(print.Contains("::ProcessInterMsg : DSCMD_GET_RTP_RULE_STATIS[id:"));
  EXPECT_TRUE(print.Contains("\n\tfound source:1, ruleType:1[1]\nresult:1"));
}

// A bind hands rule B's destination to a bind source in group A; A forwards.
// A query of B follows the bind to A; a query of A's bind source is refused.
// The bind endpoint (the bind source's source) is any-source, an id or an
// address; A and B are in one instance or in two.
enum class BindEp { kAny, kId, kAddr };
struct BindCase {
  bool otherInstance;
  BindEp ep;
};
class DsStatQueryBind : public DsStatQueryE2E, public ::testing::WithParamInterface<BindCase> {};

TEST_P(DsStatQueryBind, BindDestinationReturnsTheBindSourceRecordInBothResults) {
  const BindCase c = GetParam();
  int32_t ds2 = -1;
  sockaddr_storage localA{}, localB{};
  uint32_t grpA = 0xFFFFFFFFu;
  if (c.otherInstance) {
    ds2 = dsCreate();
    ASSERT_GT(ds2, 0);
    localA = dskit::Loopback4(dskit::PickUdpPort());
    grpA = dsCreateRtpSwitch(ds2, &localA, 0);
  } else {
    grpA = CreateRtpGroup(&localA);
  }
  ASSERT_NE(grpA, 0xFFFFFFFFu);
  const uint32_t grpB = CreateRtpGroup(&localB);
  ASSERT_NE(grpB, 0xFFFFFFFFu);

  dskit::UdpPeer sender, receiver;
  const TDSNetAddr src = AnyEp();
  const TDSNetAddr dst = Ep(receiver.addr());
  ASSERT_EQ(dsAddRtpSwitch(grpB, &src, nullptr, &dst, 0), 1u);
  TDSNetAddr bindEp = AnyEp();
  if (c.ep == BindEp::kId) bindEp.id = 0x12345400;
  if (c.ep == BindEp::kAddr) bindEp = Ep(sender.addr());
  ASSERT_EQ(dsAddBindRule(grpA, &bindEp, grpB, &src, nullptr, &dst), 1u);

  // A's traffic: from the bind endpoint's address, or with its id.
  size_t sent = 0;
  for (uint16_t n = 500; n < 530; ++n) {
    dskit::Rtp rtp;
    rtp.seq = n;
    rtp.ssrc = 0x5151;
    rtp.payload.assign(100, 0xab);
    if (c.ep == BindEp::kId) rtp.Ext({dskit::EpIdElem(bindEp.id)});
    ASSERT_TRUE(sender.SendTo(localA, rtp.Build()));
    ++sent;
  }
  ASSERT_EQ(receiver.RecvN(sent).size(), sent);
  clock_.Advance(1100);
  TDSStatis a{}, b{};
  if (ds2 > 0) {
    ASSERT_EQ(dsGetStatistics(ds2, &a, &b), 1u);
  }
  ASSERT_EQ(dsGetStatistics(ds(), &a, &b), 1u);

  TDSStatis s{}, d{};
  ASSERT_EQ(dsGetRtpSwitchRuleStatistics(grpB, &src, &dst, &s, &d, DS_RULE_RTP, nullptr), 1u);
  EXPECT_EQ(d.totalPkts, 30u);
  EXPECT_EQ(d.ssrc, 0x5151u);
  EXPECT_EQ(std::memcmp(&s, &d, sizeof(s)), 0);

  // Asked directly, the bind source does not answer for the destination.
  const std::string refused =
      c.ep == BindEp::kAddr
          ? "[CSockSwitch::GetRtpRuleStat]not found src stat:(nil)\n"  // a bind source is never in the address hash
          : "[CSockSwitch::GetRtpRuleStat]not allow get stat from source side for bind rule\n";
  print().Allow(refused);
  EXPECT_EQ(dsGetRtpSwitchRuleStatistics(grpA, &bindEp, &dst, &s, &d, DS_RULE_RTP, nullptr), 0u);
  EXPECT_TRUE(print().Contains(refused));

  ASSERT_EQ(dsRemoveBindRule(grpA, &bindEp, grpB, &src, nullptr, &dst), 1u);
  if (ds2 > 0) dsDestroy(ds2);
}

INSTANTIATE_TEST_SUITE_P(
    DsStatQuery, DsStatQueryBind,
    ::testing::Values(BindCase{false, BindEp::kAny}, BindCase{true, BindEp::kAny}, BindCase{false, BindEp::kId},
                      BindCase{true, BindEp::kId}, BindCase{false, BindEp::kAddr}, BindCase{true, BindEp::kAddr}),
    [](const ::testing::TestParamInfo<BindCase>& info) {
      const char* ep = info.param.ep == BindEp::kAny ? "AnySource" : info.param.ep == BindEp::kId ? "ById" : "ByAddress";
      return std::string(info.param.otherInstance ? "OtherInstance" : "SameInstance") + ep;
    });

}  // namespace ds_statquery_test
