// The bind, mute and silence handlers and the rule lookups, run directly on
// the tables of an instance record (no task): groups and ordinary rules are
// made by their own handlers, then the bind commands are applied and the
// rules' states read back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_bind_test {

using namespace dskit;

constexpr uint64_t kBindId = 55ull << 14;

std::atomic<int> g_infoUpdates{0};
uint32_t CountInfoUpdates(int32_t, const TDSCommand* cmd, uint32_t result) {
  if (cmd->cmd == DSCMD_DST_INFO_UPDATE) ++g_infoUpdates;
  return result;
}


class BindHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dsLogMask = 2;
    print_ = std::make_unique<PrintLog>();
    // The module's first start resets the instance numbers: have it behind
    // us, so that the number taken here stays ours when a test starts a real
    // instance beside it.
    if (!g_dsInitialized) dsDestroy(dsCreate());
    no_ = dsAllocInstNo();
    ASSERT_GT(no_, 0);
    inst_ = &DsInstances()[no_ - 1];
    inst_->m_Id = no_ - 1;
    ASSERT_NE(dsInstAllocTables(inst_), 0);
    made_ = true;
  }
  void TearDown() override {
    if (made_) dsInstReleaseTables(inst_);
    if (inst_) inst_->m_Id = -1;
    if (no_ > 0) dsFreeInstNo(no_);
    g_dsLogMask = 2;
    const auto errors = print_->ErrorLines();
    std::string text;
    for (const auto& e : errors) text += e;
    EXPECT_TRUE(errors.empty()) << "error lines the test did not expect:\n" << text;
  }

  static TDSCommand Cmd(uint32_t code, uint32_t grp, const TDSNetAddr& src, const TDSNetAddr& mod,
                        const TDSNetAddr& dst, const TDSNetAddr& bind = AnyEp()) {
    TDSCommand c;
    dsCmdInit(&c, code);
    c.DsId = -1;
    c.RtpId = grp;
    dsNetAddrToCmd(&src, &c.Src);
    dsNetAddrToCmd(&mod, &c.Mod);
    dsNetAddrToCmd(&dst, &c.Dst);
    dsNetAddrToCmd(&bind, &c.BindEp);
    return c;
  }
  static TDSCmdViews Views(TDSCommand& c) {
    TDSCmdViews v{};
    dsCmdToNetAddrs(&c, &v.src, &v.mod, &v.dst);
    dsCmdEpToNetAddr(&c.BindEp, &v.bind);
    return v;
  }
  uint32_t Run(DsCmdHandler h, TDSCommand c) {
    TDSCmdViews v = Views(c);
    return h(inst_, &c, &v);
  }
  uint32_t Pause(TDSCommand c, TDSBindRtpDstInfo** out) {
    TDSCmdViews v = Views(c);
    return dsCmdBindPauseDst(inst_, &c, &v, out);
  }

  uint32_t Group(sockaddr_storage* local = nullptr) {
    TDSCommand c;
    dsCmdInit(&c, DSCMD_CREATE_RTPSWITCH);
    c.DsId = no_;
    c.Local = Loopback4(PickUdpPort());
    if (local) *local = c.Local;
    return Run(dsCmdCreateRtpSwitch, c);
  }
  uint32_t AddRule(uint32_t grp, const TDSNetAddr& src, const TDSNetAddr& mod, const TDSNetAddr& dst,
                   uint64_t ruleType = DS_RULE_RTP) {
    TDSCommand c = Cmd(DSCMD_ADD_RTPSWITCH, grp, src, mod, dst);
    c.ruleType = ruleType;
    return Run(dsCmdAddRtp, c);
  }
  TDSRule* Rule(uint32_t grp, const TDSNetAddr& src, const TDSNetAddr& dst, uint64_t ruleType = DS_RULE_RTP) {
    return dsGetRtpRule(inst_, grp, &src, nullptr, &dst, ruleType, nullptr);
  }
  TDSRule* BindSrc(uint32_t grp, const TDSNetAddr& bindEp, const TDSNetAddr& dst) {
    return dsFindBindSrcRule(inst_, grp, &bindEp, nullptr, &dst, DS_RULE_RTP, nullptr);
  }
  // DSCMD_BIND_RULE_SRC: src is the bind information, bindEp the rule's source.
  uint32_t AddBindSrc(uint32_t grp, uint32_t boundId, const TDSNetAddr& bindEp, const TDSNetAddr& dst,
                      TDSBindRtpDstInfo* info, const TDSNetAddr& src = AnyEp()) {
    TDSCommand c = Cmd(DSCMD_BIND_RULE_SRC, grp, src, AnyEp(), dst, bindEp);
    c.dsBindRtpSId = boundId;
    c.pBindRtpDstInfo = info;
    return Run(dsCmdBindRuleSrc, c);
  }
  TDSCommand DstCmd(uint32_t code, uint32_t grp, uint32_t partner, const TDSNetAddr& src, const TDSNetAddr& dst,
                    const TDSNetAddr& bindEp) {
    TDSCommand c = Cmd(code, grp, src, AnyEp(), dst, bindEp);
    c.dsBindRtpSId = partner;
    return c;
  }

  std::unique_ptr<PrintLog> print_;
  int32_t no_ = -1;
  CSockSwitch* inst_ = nullptr;
  bool made_ = false;
  UdpPeer peer_;
};

TEST_F(BindHandlers, DestinationRuleGoesThroughPauseBindContinueAndRemoval) {
  const uint32_t g = Group();
  const uint32_t partner = Group();
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  const TDSNetAddr bindEp = Ep(Loopback4(6000));
  ASSERT_EQ(AddRule(g, src, AnyEp(), dst), 1u);
  TDSRule* rule = Rule(g, src, dst);
  ASSERT_NE(rule, nullptr);
  ASSERT_EQ(rule->bindStatus, DS_BIND_NONE);

  TDSBindRtpDstInfo* info = nullptr;
  EXPECT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, g, partner, src, dst, bindEp), &info), 1u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_DST_PAUSE);
  EXPECT_EQ(info, rule->dstInfo);

  EXPECT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, g, partner, src, dst, bindEp)), 1u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_DST);
  EXPECT_EQ(rule->dsBindRtpSId, partner);
  EXPECT_TRUE(dsEpEqual(&rule->bindEp, &bindEp));
  EXPECT_TRUE(dsEpEqual(&rule->bindDst, &dst));

  // A continue on a bound rule leaves it bound and still answers 1.
  EXPECT_EQ(Run(dsCmdBindContinueDst, DstCmd(DSCMD_BIND_CONTINUE_DST, g, partner, src, dst, bindEp)), 1u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_DST);

  // Another partner can neither pause nor bind it.
  print_->Allow("PauseBindRuleDst dst rule bindStatus[2] Err!");
  print_->Allow("AddBindRuleDst dst rule bindStatus[2] Err!");
  EXPECT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, g, partner + 1, src, dst, bindEp), &info), 0u);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, g, partner, src, dst, Ep(Loopback4(6001)))), 0u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_DST);

  // The same partner pauses it again (2 -> 3) and binds it again.
  EXPECT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, g, partner, src, dst, bindEp), &info), 1u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_DST_PAUSE);
  EXPECT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, g, partner, src, dst, bindEp)), 1u);

  EXPECT_EQ(Run(dsCmdBindRuleDstRmv, DstCmd(DSCMD_BIND_RULE_DST_RMV, g, partner, src, dst, bindEp)), 1u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_NONE);
  EXPECT_EQ(rule->dsBindRtpSId, 0u);
  EXPECT_EQ(rule->bindEp.addr.ss_family, AF_UNSPEC);

  // Paused and continued: an ordinary rule again.
  EXPECT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, g, partner, src, dst, bindEp), &info), 1u);
  EXPECT_EQ(Run(dsCmdBindContinueDst, DstCmd(DSCMD_BIND_CONTINUE_DST, g, partner, src, dst, bindEp)), 1u);
  EXPECT_EQ(rule->bindStatus, DS_BIND_NONE);
}

TEST_F(BindHandlers, BindingARuleThatWasNeverPausedFails) {
  const uint32_t g = Group();
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(g, src, AnyEp(), dst), 1u);
  print_->Allow("AddBindRuleDst dst rule bindStatus[0] Err!");
  EXPECT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, g, g, src, dst, Ep(Loopback4(6000)))), 0u);
  EXPECT_TRUE(print_->Contains("CSockSwitch::ProcessInterMsg : AddBindRuleDst dst rule bindStatus[0] Err!\n"));
  EXPECT_EQ(Rule(g, src, dst)->bindStatus, DS_BIND_NONE);
}

TEST_F(BindHandlers, EndpointsWithAttributesAreRefusedAsBindSources) {
  const uint32_t g = Group();
  TDSNetAddr src = Ep(Loopback4(5000));
  src.flags = DS_EP_FILTER_FEC;
  const TDSNetAddr dst = Ep(peer_.addr());
  print_->Allow("no support src have attr!");
  EXPECT_EQ(AddBindSrc(g, g, Ep(Loopback4(6000)), dst, nullptr, src), 0u);
  EXPECT_TRUE(print_->Contains("CSockSwitch::AddBindRuleSrc no support src have attr!\n"));
  TDSBindRtpDstInfo* info = nullptr;
  EXPECT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, g, g, src, dst, AnyEp()), &info), 0u);
  EXPECT_TRUE(print_->Contains("CSockSwitch::PauseBindRuleDst no support src have attr!\n"));
  EXPECT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, g, g, src, dst, AnyEp())), 0u);
  EXPECT_TRUE(print_->Contains("CSockSwitch::AddBindRuleDst no support src have attr!\n"));
}

// Where a bind source goes: by id into the by-id hash, any other source into
// the any-source entry, never into the by-address hash; each is found by the
// bind lookup and removed by DSCMD_BIND_RULE_SRC_RMV.
TEST_F(BindHandlers, BindSourcesLiveInTheByIdHashOrTheAnySourceEntry) {
  const uint32_t b = Group();
  const TDSNetAddr bSrc = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(b, bSrc, AnyEp(), dst), 1u);
  TDSRule* bRule = Rule(b, bSrc, dst);
  ASSERT_NE(bRule, nullptr);

  struct Case {
    const char* name;
    TDSNetAddr bindEp;
    bool byId;
  };
  const Case cases[] = {
      {"by address", Ep(Loopback4(6000)), false},
      {"by id", Ep(Loopback4(6001), kBindId), true},
      {"any", AnyEp(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sockaddr_storage la{};
    const uint32_t a = Group(&la);
    TDSRcvGrp* grp = dsFindGrp(inst_, a);
    ASSERT_NE(grp, nullptr);
    EXPECT_EQ(AddBindSrc(a, b, c.bindEp, dst, bRule->dstInfo), 1u);
    TDSRule* rule = BindSrc(a, c.bindEp, dst);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->bindStatus, DS_BIND_SRC);
    EXPECT_EQ(rule->dstInfo, bRule->dstInfo);
    EXPECT_EQ(grp->rtpByAddr.count, 0u);
    if (c.byId) {
      ASSERT_NE(dsFindSrcById(&grp->rtpById, kBindId), nullptr);
      EXPECT_EQ(rule->list, &dsFindSrcById(&grp->rtpById, kBindId)->list);
    } else {
      EXPECT_EQ(grp->rtpAny.list.count, 1u);
    }
    // A second add of the same bind replaces the first.
    EXPECT_EQ(AddBindSrc(a, b, c.bindEp, dst, bRule->dstInfo), 1u);
    EXPECT_EQ(c.byId ? dsFindSrcById(&grp->rtpById, kBindId)->list.count : grp->rtpAny.list.count, 1u);

    TDSCommand rmv = Cmd(DSCMD_BIND_RULE_SRC_RMV, a, AnyEp(), AnyEp(), dst, c.bindEp);
    EXPECT_EQ(Run(dsCmdBindRuleSrcRmv, rmv), 1u);
    EXPECT_EQ(BindSrc(a, c.bindEp, dst), nullptr);
    EXPECT_EQ(grp->rtpAny.list.count, 0u);
    if (c.byId) {
      EXPECT_EQ(dsFindSrcById(&grp->rtpById, kBindId), nullptr);
      EXPECT_EQ(grp->rtpById.count, 0u);
    }
    // Nothing left to remove.
    EXPECT_EQ(Run(dsCmdBindRuleSrcRmv, rmv), 0u);
  }
}

// A bind source by id that joins the entry of an ordinary rule of the same id
// counts once in the hash: with the ordinary rule and then the bind source
// gone, the entry of another id still counts, and the group's destroy gives
// it back with its rule.
TEST_F(BindHandlers, BindSourceByIdSharingAnEntryCountsOnce) {
  const uint32_t b = Group();
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(b, AnyEp(), AnyEp(), dst), 1u);
  TDSBindRtpDstInfo* info = Rule(b, AnyEp(), dst)->dstInfo;

  const uint32_t a = Group();
  TDSRcvGrp* grp = dsFindGrp(inst_, a);
  ASSERT_NE(grp, nullptr);
  const TDSNetAddr id1 = Ep(Loopback4(7001), kBindId + 1);
  const TDSNetAddr id2 = Ep(Loopback4(7002), kBindId + 2);
  const TDSNetAddr dst2 = Ep(Loopback4(7100));
  ASSERT_EQ(AddRule(a, id1, AnyEp(), dst2), 1u);
  ASSERT_EQ(AddRule(a, id2, AnyEp(), dst2), 1u);
  ASSERT_EQ(grp->rtpById.count, 2u);
  const size_t freeBefore = inst_->srcItemPool.FreeCount();
  const size_t rulesFreeBefore = inst_->rulePool.FreeCount();

  ASSERT_EQ(AddBindSrc(a, b, id2, dst, info), 1u);
  EXPECT_EQ(grp->rtpById.count, 2u);
  TDSCommand del = Cmd(DSCMD_DEL_RTPSWITCH, a, id2, AnyEp(), dst2);
  del.ruleType = DS_RULE_RTP;
  ASSERT_EQ(Run(dsCmdDelRtp, del), 1u);
  EXPECT_EQ(grp->rtpById.count, 2u);
  TDSCommand rmv = Cmd(DSCMD_BIND_RULE_SRC_RMV, a, AnyEp(), AnyEp(), dst, id2);
  ASSERT_EQ(Run(dsCmdBindRuleSrcRmv, rmv), 1u);
  EXPECT_EQ(grp->rtpById.count, 1u);
  EXPECT_NE(dsFindSrcById(&grp->rtpById, id1.id), nullptr);

  TDSCommand destroy;
  dsCmdInit(&destroy, DSCMD_DESTORY_RTPSWITCH);
  destroy.DsId = no_;
  destroy.RtpId = a;
  ASSERT_EQ(Run(dsCmdDestroyRtpSwitch, destroy), 1u);
  // Both entries and both ordinary rules are back in their pools.
  EXPECT_EQ(inst_->srcItemPool.FreeCount(), freeBefore + 2);
  EXPECT_EQ(inst_->rulePool.FreeCount(), rulesFreeBefore + 2);
}

// The bind source removal takes bind sources only, never an ordinary rule
// that happens to match.
TEST_F(BindHandlers, BindSourceRemovalLeavesOrdinaryRules) {
  const uint32_t a = Group();
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(a, AnyEp(), AnyEp(), dst), 1u);
  TDSCommand rmv = Cmd(DSCMD_BIND_RULE_SRC_RMV, a, AnyEp(), AnyEp(), AnyEp(), AnyEp());
  EXPECT_EQ(Run(dsCmdBindRuleSrcRmv, rmv), 0u);
  EXPECT_NE(Rule(a, AnyEp(), dst), nullptr);
}

// A bind source that cannot be made is reported as failed (the public bind
// then rolls back), not as done.
TEST_F(BindHandlers, FailedBindSourceAddIsReportedAsFailed) {
  const uint32_t b = Group();
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(b, AnyEp(), AnyEp(), dst), 1u);
  TDSBindRtpDstInfo* info = Rule(b, AnyEp(), dst)->dstInfo;
  const uint32_t noGroup = (static_cast<uint32_t>(no_ - 1) << 16) | 4000u;
  print_->Allow("[AddRtpRtcpRuleBind] get rtp rcv group failed, creat first!");
  EXPECT_EQ(AddBindSrc(noGroup, b, Ep(Loopback4(6000)), dst, info), 0u);
  EXPECT_TRUE(print_->Contains("[AddRtpRtcpRuleBind] get rtp rcv group failed, creat first!\n"));
  // Without the bound rule's destination record there is nothing to send to.
  const uint32_t a = Group();
  print_->Allow("[AddRtpRtcpRuleBind] cannot add the rule!");
  EXPECT_EQ(AddBindSrc(a, b, Ep(Loopback4(6000)), dst, nullptr), 0u);
  EXPECT_EQ(BindSrc(a, Ep(Loopback4(6000)), dst), nullptr);
}

TEST_F(BindHandlers, RuleLookupFindsOnlyRtpRules) {
  const uint32_t g = Group();
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(g, src, AnyEp(), dst, DS_RULE_RTP | DS_RULE_RTCP), 1u);
  g_dsLogMask = 2 | 4;
  EXPECT_EQ(Rule(g, src, dst, DS_RULE_RTCP), nullptr);
  EXPECT_TRUE(print_->Contains("CSockSwitch::GetRtpRule : no found rule!\n"));
  EXPECT_NE(Rule(g, src, dst, DS_RULE_RTP), nullptr);
  EXPECT_TRUE(print_->Contains("get : id[0][0]\n"));
  // Another destination, another source: nothing.
  EXPECT_EQ(Rule(g, src, Ep(Loopback4(5999))), nullptr);
  EXPECT_EQ(Rule(g, Ep(Loopback4(5998)), dst), nullptr);
  g_dsLogMask = 2;
  print_->Clear();
}

TEST_F(BindHandlers, RuleLookupFindsTheDstUnknownRuleBySource) {
  sockaddr_storage la{};
  const uint32_t g = Group(&la);
  const TDSNetAddr src = Ep(Loopback4(5000));
  // An unknown destination needs a Mod: here another local address, so it
  // stays the rule's own.
  const TDSNetAddr mod = Ep(Loopback4(PickUdpPort()));
  dsSetRawSendEnable(1);
  dsOpenRawSockets(inst_);
  const uint32_t added = AddRule(g, src, mod, AnyEp());
  dsSetRawSendEnable(0);
  if (added != 1u) {
    dsCloseRawSockets(inst_);
    print_->Clear();
    GTEST_SKIP() << "no raw send socket (needs CAP_NET_RAW)";
  }
  TDSRule* r = dsGetRtpRule(inst_, g, &src, nullptr, nullptr, DS_RULE_RTP, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, &dsFindGrp(inst_, g)->rtpDstUnknown);
  const TDSNetAddr other = Ep(Loopback4(5001));
  EXPECT_EQ(dsGetRtpRule(inst_, g, &other, nullptr, nullptr, DS_RULE_RTP, nullptr), nullptr);
  dsCloseRawSockets(inst_);
}

// UpdateBindDstInf on a down rule: a learned address is replaced only by an
// update of the same or a stronger (smaller) learning class.
TEST_F(BindHandlers, DownRuleDestinationKeepsTheStrongerLearning) {
  const uint32_t b = Group();
  const uint32_t a = Group();
  const TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(AddRule(b, AnyEp(), AnyEp(), dst), 1u);
  TDSBindRtpDstInfo* info = Rule(b, AnyEp(), dst)->dstInfo;
  const TDSNetAddr bindEp = Ep(Loopback4(6000));
  ASSERT_EQ(AddBindSrc(a, b, bindEp, dst, info), 1u);
  TDSRule* rule = BindSrc(a, bindEp, dst);
  ASSERT_NE(rule, nullptr);
  info->ruleType |= DS_RULE_DOWN;

  struct Step {
    uint16_t port;
    uint8_t cls;
    uint16_t expectPort;
  };
  const Step steps[] = {
      {7001, DS_LEARN_PAYLOAD, 7001},  // not learned yet: taken
      {7002, DS_LEARN_HOLE, 7002},     // stronger: taken
      {7003, DS_LEARN_PAYLOAD, 7002},  // weaker: kept
      {7004, DS_LEARN_NONSTD, 7002},   // weaker: kept
      {7005, DS_LEARN_HOLE, 7005},     // the same class: taken
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.port);
    TDSCommand c = Cmd(DSCMD_DST_INFO_UPDATE, a, bindEp, AnyEp(), dst, AnyEp());
    c.Local = Loopback4(s.port);
    c.Priority = 0x1234;
    c.type = s.cls;
    EXPECT_EQ(Run(dsCmdDstInfoUpdate, c), 1u);
    EXPECT_EQ(PortOf(rule->dst->addr), s.expectPort);
  }
  EXPECT_EQ(info->learnState, DS_LEARN_DONE);
  EXPECT_EQ(info->learnClass, DS_LEARN_HOLE);
  EXPECT_EQ(info->learnSsrc, 0x1234u);
}

// Bind and silence commands on group ids that name nothing answer 0 with
// their log lines.
TEST_F(BindHandlers, UnknownGroupsAnswerZero) {
  const uint32_t noGroup = (static_cast<uint32_t>(no_ - 1) << 16) | 4000u;
  const TDSNetAddr dst = Ep(peer_.addr());
  struct Case {
    const char* name;
    DsCmdHandler h;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"dst", dsCmdBindRuleDst, DSCMD_BIND_RULE_DST, "AddBindRuleDst rule is null!"},
      {"update", dsCmdDstInfoUpdate, DSCMD_DST_INFO_UPDATE, "Rcv grp fail or switch mode is wrong. ptRcvGrp"},
      {"src rmv", dsCmdBindRuleSrcRmv, DSCMD_BIND_RULE_SRC_RMV, nullptr},
      {"dst rmv", dsCmdBindRuleDstRmv, DSCMD_BIND_RULE_DST_RMV, nullptr},
      {"continue", dsCmdBindContinueDst, DSCMD_BIND_CONTINUE_DST, nullptr},
      {"mute", dsCmdSetRtpEpMute, DSCMD_SET_RTP_EP_MUTE, "[SetEpMute] not get the src!"},
      {"silent", dsCmdSetRtpEpSilent, DSCMD_SET_RTP_EP_SILENT, "[SetEpSilent] not found rtp rule!"},
      {"silent bind", dsCmdSetRtpEpSilentBind, DSCMD_SET_RTP_EP_SILENT_BIND, "[SetBindEpSilent] not found rtp rule!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) print_->Allow(c.text);
    print_->Allow("[GetRtpSrcInfo]");
    TDSCommand cmd = Cmd(c.code, noGroup, AnyEp(), AnyEp(), dst, AnyEp());
    cmd.ruleType = DS_RULE_RTP;
    EXPECT_EQ(Run(c.h, cmd), 0u);
    if (c.text) {
      EXPECT_TRUE(print_->Contains(c.text)) << print_->Joined();
    }
  }
  TDSBindRtpDstInfo* info = reinterpret_cast<TDSBindRtpDstInfo*>(1);
  print_->Allow("PauseBindRuleDst rule is null!");
  EXPECT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, noGroup, noGroup, AnyEp(), dst, AnyEp()), &info), 0u);
  EXPECT_EQ(info, nullptr);
}

// Silencing an audio keepalive destination restarts its comfort-frame count
// at the timer block's count.
TEST_F(BindHandlers, SilenceRestartsTheMuteTimerCount) {
  const uint32_t g = Group();
  TDSNetAddr dst = Ep(peer_.addr());
  TDSSilentAttr silentAttr{};
  TDSKeepAliveAttr keep{};
  keep.enable = 1;
  keep.type = 1;
  TDSMediaAttr media{};
  media.mediaType = 8;
  ASSERT_EQ(dsSetSilentAttr(&dst, &silentAttr), 1u);
  ASSERT_EQ(dsSetKeepAliveAttr(&dst, &keep), 1u);
  ASSERT_EQ(dsSetMediaAttr(&dst, &media), 1u);
  const TDSNetAddr src = Ep(Loopback4(5000));
  ASSERT_EQ(AddRule(g, src, AnyEp(), dst), 1u);
  TDSRule* rule = Rule(g, src, dst);
  ASSERT_NE(rule, nullptr);
  ASSERT_NE(rule->dstInfo->timerBlk, nullptr);
  ASSERT_EQ(rule->dstInfo->timerBlk->countTimer, 6u);
  rule->dstInfo->restCount = 1999;

  TDSCommand c = Cmd(DSCMD_SET_RTP_EP_SILENT, g, src, AnyEp(), dst);
  c.ruleType = DS_RULE_RTP;
  c.Flags = 0;
  EXPECT_EQ(Run(dsCmdSetRtpEpSilent, c), 1u);
  EXPECT_EQ(rule->dstInfo->restCount, 1999u);  // lifting the silence keeps it
  c.Flags = 1;
  EXPECT_EQ(Run(dsCmdSetRtpEpSilent, c), 1u);
  EXPECT_EQ(rule->dst->ptSilentAttr->enable, 1u);
  EXPECT_EQ(rule->dstInfo->restCount, 6u);
  dsClearNetAddrAttr(&dst);
}

TEST_F(BindHandlers, SilenceOfBindRules) {
  const uint32_t b = Group();
  const uint32_t a = Group();
  TDSSilentAttr silentAttr{};
  TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(dsSetSilentAttr(&dst, &silentAttr), 1u);
  const TDSNetAddr src = Ep(Loopback4(5000));
  // By id, so that the ordinary lookup reaches the bind source too.
  const TDSNetAddr bindEp = Ep(Loopback4(6000), kBindId);
  ASSERT_EQ(AddRule(b, src, AnyEp(), dst), 1u);
  TDSRule* bRule = Rule(b, src, dst);
  ASSERT_NE(bRule, nullptr);
  ASSERT_NE(bRule->dst->ptSilentAttr, nullptr);

  auto silent = [&](uint32_t grp, uint32_t on) {
    TDSCommand c = Cmd(DSCMD_SET_RTP_EP_SILENT, grp, src, AnyEp(), dst);
    c.ruleType = DS_RULE_RTP;
    c.Flags = on;
    return Run(dsCmdSetRtpEpSilent, c);
  };
  // A paused rule is not silenced.
  TDSBindRtpDstInfo* info = nullptr;
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, a, src, dst, bindEp), &info), 1u);
  print_->Allow("[SetEpSilent] not support bindStatus[3]!");
  EXPECT_EQ(silent(b, 1), 0u);
  EXPECT_TRUE(print_->Contains("[SetEpSilent] not support bindStatus[3]!\n"));

  // Bound within the same instance: the enable is set right here.
  ASSERT_EQ(AddBindSrc(a, b, bindEp, dst, info, src), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, a, src, dst, bindEp)), 1u);
  EXPECT_EQ(silent(b, 1), 1u);
  EXPECT_EQ(bRule->dst->ptSilentAttr->enable, 1u);
  EXPECT_EQ(silent(b, 0), 1u);
  EXPECT_EQ(bRule->dst->ptSilentAttr->enable, 0u);

  // The bind source itself is not silenced by DSCMD_SET_RTP_EP_SILENT ...
  TDSRule* aRule = BindSrc(a, bindEp, dst);
  ASSERT_NE(aRule, nullptr);
  print_->Allow("[SetEpSilent] not support bindStatus[1]!");
  {
    TDSCommand c = Cmd(DSCMD_SET_RTP_EP_SILENT, a, bindEp, AnyEp(), dst);
    c.ruleType = DS_RULE_RTP;
    c.Flags = 1;
    EXPECT_EQ(Run(dsCmdSetRtpEpSilent, c), 0u);
  }
  // ... but by DSCMD_SET_RTP_EP_SILENT_BIND, which looks for bind sources only.
  {
    TDSCommand c = Cmd(DSCMD_SET_RTP_EP_SILENT_BIND, a, bindEp, AnyEp(), dst);
    c.ruleType = DS_RULE_RTP;
    c.Flags = 1;
    EXPECT_EQ(Run(dsCmdSetRtpEpSilentBind, c), 1u);
    ASSERT_NE(aRule->dst->ptSilentAttr, nullptr);
    EXPECT_EQ(aRule->dst->ptSilentAttr->enable, 1u);
    print_->Allow("[SetBindEpSilent] not found rtp rule!");
    TDSCommand o = Cmd(DSCMD_SET_RTP_EP_SILENT_BIND, b, src, AnyEp(), dst);
    o.ruleType = DS_RULE_RTP;
    EXPECT_EQ(Run(dsCmdSetRtpEpSilentBind, o), 0u);
  }
  // Without the silent flag on the record's Dst nothing is set.
  print_->Allow("[SetEpSilent] not set silent attr!");
  {
    TDSCommand c = Cmd(DSCMD_SET_RTP_EP_SILENT, b, src, AnyEp(), Ep(peer_.addr()));
    c.ruleType = DS_RULE_RTP;
    c.Flags = 1;
    EXPECT_EQ(Run(dsCmdSetRtpEpSilent, c), 0u);
    EXPECT_EQ(bRule->dst->ptSilentAttr->enable, 0u);
  }
  dsClearNetAddrAttr(&dst);
}

// A bound destination rule that goes takes its bind source with it, in the
// same instance and in another one (whose task is asked by command).
TEST_F(BindHandlers, ReleasedBindDestinationTakesItsBindSourceAlong) {
  const uint32_t b = Group();
  const uint32_t a = Group();
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  const TDSNetAddr bindEp = Ep(Loopback4(6000));
  ASSERT_EQ(AddRule(b, src, AnyEp(), dst), 1u);
  TDSRule* bRule = Rule(b, src, dst);
  ASSERT_NE(bRule, nullptr);

  // Same instance.
  TDSBindRtpDstInfo* info = nullptr;
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, a, src, dst, bindEp), &info), 1u);
  ASSERT_EQ(AddBindSrc(a, b, bindEp, dst, info, src), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, a, src, dst, bindEp)), 1u);
  ASSERT_NE(BindSrc(a, bindEp, dst), nullptr);
  dsBindDstReleased(inst_, bRule);
  EXPECT_EQ(BindSrc(a, bindEp, dst), nullptr);
  EXPECT_EQ(dsFindGrp(inst_, a)->rtpAny.list.count, 0u);

  // Another instance, with a running task: the bind source there is removed
  // by the command this sends. (B's rule, ordinary again, is bound anew.)
  ASSERT_EQ(Run(dsCmdBindRuleDstRmv, DstCmd(DSCMD_BIND_RULE_DST_RMV, b, a, src, dst, bindEp)), 1u);
  const int32_t other = dsCreate();
  ASSERT_GT(other, 0);
  sockaddr_storage la = Loopback4(PickUdpPort());
  const uint32_t ga = dsCreateRtpSwitch(other, &la, 0);
  ASSERT_NE(ga, 0xFFFFFFFFu);
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, ga, src, dst, bindEp), &info), 1u);
  TDSCommand add = Cmd(DSCMD_BIND_RULE_SRC, ga, src, AnyEp(), dst, bindEp);
  add.dsBindRtpSId = b;
  add.pBindRtpDstInfo = bRule->dstInfo;
  ASSERT_EQ(dsSendCmd(other - 1, &add), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, ga, src, dst, bindEp)), 1u);
  dsBindDstReleased(inst_, bRule);
  TDSCommand rmv = Cmd(DSCMD_BIND_RULE_SRC_RMV, ga, AnyEp(), AnyEp(), dst, bindEp);
  EXPECT_EQ(dsSendCmd(other - 1, &rmv), 0u);  // nothing left to remove
  dsDestroy(other);
}

// B's rule bound to a bind source in another instance with a running task.
struct OtherInstance {
  int32_t ds = -1;
  uint32_t grp = 0;
  ~OtherInstance() {
    if (ds > 0) dsDestroy(ds);
  }
};

// Forwarded silence waits for the bind source's instance a bounded time: two
// tasks forwarding to each other must not wait for one another for ever.
TEST_F(BindHandlers, ForwardedSilenceToABusyInstanceGivesUp) {
  const uint32_t b = Group();
  TDSSilentAttr silentAttr{};
  TDSNetAddr dst = Ep(peer_.addr());
  ASSERT_EQ(dsSetSilentAttr(&dst, &silentAttr), 1u);
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr bindEp = Ep(Loopback4(6000));
  ASSERT_EQ(AddRule(b, src, AnyEp(), dst), 1u);
  OtherInstance other;
  other.ds = dsCreate();
  ASSERT_GT(other.ds, 0);
  sockaddr_storage la = Loopback4(PickUdpPort());
  other.grp = dsCreateRtpSwitch(other.ds, &la, 0);
  ASSERT_NE(other.grp, 0xFFFFFFFFu);
  TDSBindRtpDstInfo* info = nullptr;
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, other.grp, src, dst, bindEp), &info), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, other.grp, src, dst, bindEp)), 1u);

  dsSetCmdTimeout(20);
  print_->Allow("stays busy, cmd");
  ASSERT_EQ(dsTakeInstSem(other.ds - 1), 1);  // the other instance is busy
  auto silence = std::async(std::launch::async, [&] {
    TDSCommand c = Cmd(DSCMD_SET_RTP_EP_SILENT, b, src, AnyEp(), dst);
    c.ruleType = DS_RULE_RTP;
    c.Flags = 1;
    return Run(dsCmdSetRtpEpSilent, c);
  });
  const bool answered = silence.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  dsGiveInstSem(other.ds - 1);
  EXPECT_TRUE(answered);
  EXPECT_EQ(silence.get(), 0u);
  dsSetCmdTimeout(0);
  EXPECT_TRUE(print_->Contains("stays busy, cmd"));
  dsDestroy(other.ds);
  other.ds = -1;
  dsClearNetAddrAttr(&dst);
}

// A re-bind pauses the bound rule while its old bind source still sends
// through the rule's destination record: releasing the paused rule takes that
// bind source along too.
TEST_F(BindHandlers, ReleasedPausedRuleOfARebindTakesTheOldBindSourceAlong) {
  const uint32_t b = Group();
  const uint32_t a = Group();
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  const TDSNetAddr bindEp = Ep(Loopback4(6000));
  ASSERT_EQ(AddRule(b, src, AnyEp(), dst), 1u);
  TDSBindRtpDstInfo* info = nullptr;
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, a, src, dst, bindEp), &info), 1u);
  ASSERT_EQ(AddBindSrc(a, b, bindEp, dst, info, src), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, a, src, dst, bindEp)), 1u);
  // The re-bind's pause.
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, a, src, dst, bindEp), &info), 1u);
  ASSERT_EQ(Rule(b, src, dst)->bindStatus, DS_BIND_DST_PAUSE);
  ASSERT_NE(BindSrc(a, bindEp, dst), nullptr);

  // All rules of B's source go (DSCMD_DEL_ALLRTPSWITCHIN).
  TDSCommand all = Cmd(DSCMD_DEL_ALLRTPSWITCHIN, b, src, AnyEp(), AnyEp());
  all.ruleType = DS_RULE_RTP;
  ASSERT_EQ(Run(dsCmdDelAllRtpIn, all), 1u);
  EXPECT_EQ(Rule(b, src, dst), nullptr);
  EXPECT_EQ(BindSrc(a, bindEp, dst), nullptr);
  EXPECT_EQ(dsFindGrp(inst_, a)->rtpAny.list.count, 0u);
}

// While B's rule is bound, a hole packet hands the learned address to the
// bind source's instance once: the same address again sends nothing; a new
// address, or a new bind, does.
TEST_F(BindHandlers, TheSameLearnedAddressIsHandedOverOnce) {
  const uint32_t b = Group();
  const TDSNetAddr src = Ep(Loopback4(5000));
  const TDSNetAddr dst = Ep(peer_.addr());
  const TDSNetAddr bindEp = Ep(Loopback4(6000));
  ASSERT_EQ(AddRule(b, src, AnyEp(), dst), 1u);
  TDSRule* bRule = Rule(b, src, dst);
  ASSERT_NE(bRule, nullptr);
  OtherInstance other;
  other.ds = dsCreate();
  ASSERT_GT(other.ds, 0);
  sockaddr_storage la = Loopback4(PickUdpPort());
  other.grp = dsCreateRtpSwitch(other.ds, &la, 0);
  ASSERT_NE(other.grp, 0xFFFFFFFFu);
  TDSBindRtpDstInfo* info = nullptr;
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, other.grp, src, dst, bindEp), &info), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, other.grp, src, dst, bindEp)), 1u);

  g_infoUpdates = 0;
  dsSetCmdHookForTest(&CountInfoUpdates);
  TDSPktInfo pkt{};
  pkt.src = Loopback4(7000);
  pkt.ssrc = 0x1234;
  EXPECT_EQ(CSockSwitchUpdateBindDstAddr(inst_, bRule, &pkt, DS_LEARN_NONSTD), 1);
  EXPECT_EQ(g_infoUpdates.load(), 1);
  EXPECT_EQ(CSockSwitchUpdateBindDstAddr(inst_, bRule, &pkt, DS_LEARN_NONSTD), 1);
  EXPECT_EQ(g_infoUpdates.load(), 1);
  pkt.src = Loopback4(7001);
  EXPECT_EQ(CSockSwitchUpdateBindDstAddr(inst_, bRule, &pkt, DS_LEARN_NONSTD), 1);
  EXPECT_EQ(g_infoUpdates.load(), 2);
  // A new bind starts over.
  ASSERT_EQ(Pause(DstCmd(DSCMD_BIND_PAUSE_DST, b, other.grp, src, dst, bindEp), &info), 1u);
  ASSERT_EQ(Run(dsCmdBindRuleDst, DstCmd(DSCMD_BIND_RULE_DST, b, other.grp, src, dst, bindEp)), 1u);
  EXPECT_EQ(CSockSwitchUpdateBindDstAddr(inst_, bRule, &pkt, DS_LEARN_NONSTD), 1);
  EXPECT_EQ(g_infoUpdates.load(), 3);
  dsSetCmdHookForTest(nullptr);
  dsDestroy(other.ds);
  other.ds = -1;
}

}  // namespace ds_bind_test
