// Adding and removing forwarding rules: the checks, the send socket, the
// containers and their order, the dst-unknown slots, mux and decrypt
// containers, bind-protected rules, source counts and SIP-mode rules.

#include <netinet/in.h>

#include <cstring>

#include "ds_rules_fixture.h"

namespace ds_rules_test {

using ds_rules_fixture::RulesFixture;

class RulesTest : public RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    // The refusals of the rule checks are always printed; the tests that
    // provoke them read them.
    print().Allow("[canAddRule] ");
    print().Allow("[canCipher] ");
  }
  static TDSCipherAttr Cipher(uint8_t policy) {
    TDSCipherAttr c{};
    c.enable = 1;
    c.policy = policy;
    c.isCipher = 1;
    c.cipherAlgId = DS_SEC_ALG_AES_128;
    c.cipherMod = SRTP_AES_ICM;
    return c;
  }
  static TDSNetAddr WithCipher(TDSNetAddr e, TDSCipherAttr* c) {
    e.flags |= DS_EP_CIPHER;
    e.ptCipherAttr = c;
    return e;
  }
};

TEST_F(RulesTest, RuleTypesOutsideTheGroupsKindAreRefused) {
  const uint32_t plain = NewRtpGroup();
  const uint32_t mux = NewRtpGroup(nullptr, 1);
  struct Case {
    uint32_t grp;
    uint64_t ruleType;
    const char* text;
  };
  const Case cases[] = {
      {plain, 0, "[AddRtpRtcpRule] rtp/rtcp ambiguity,create failed!\n"},
      {plain, DS_RULE_DOWN, "[AddRtpRtcpRule] rtp/rtcp ambiguity,create failed!\n"},
      {plain, DS_RULE_RTP | DS_RULE_DOWN, "[AddRtpRtcpRule] rcv grp type error, create failed!\n"},
      {plain, DS_RULE_RTCP | DS_RULE_UP, "[AddRtpRtcpRule] rcv grp type error, create failed!\n"},
      {mux, DS_RULE_RTP, "[AddRtpRtcpRule] rule direction error,add rule failed!\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    print().Clear();
    print().Allow(k.text);
    print().Allow("[AddRtp] ");
    EXPECT_EQ(Add(k.grp, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), 0, k.ruleType), 0u);
    EXPECT_TRUE(print().Contains(std::string("[DS] ") + k.text));
  }
  EXPECT_EQ(Grp(plain)->rtpByAddr.count, 0u);
  EXPECT_EQ(Grp(mux)->rtpMux, nullptr);
  // The removal's texts carry the full-width comma in its GBK bytes.
  print().Clear();
  EXPECT_EQ(Del(plain, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), 0), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddRtp] rtp/rtcp ambiguity\xA3\xAC" "create failed!\n"));
  EXPECT_EQ(Del(plain, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), DS_RULE_RTP | DS_RULE_DOWN), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddRtp] rcv grp type error\xA3\xAC" "create failed!\n"));
  EXPECT_EQ(Del(mux, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddRtp] rule direction error\xA3\xAC" "add rule failed!\n"));
}

TEST_F(RulesTest, EqualPrioritiesKeepTheirOrderBehindHigherOnes) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  ASSERT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6001), 5, DS_RULE_RTP), 1u);
  ASSERT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6002), 9, DS_RULE_RTP), 1u);
  ASSERT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6003), 5, DS_RULE_RTP), 1u);
  TDSSrcItem* item = dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr);
  ASSERT_NE(item, nullptr);
  const auto rules = Rules(&item->list);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(item->list.count, 3u);
  EXPECT_EQ(dskit::PortOf(rules[0]->dst->addr), 6002);
  EXPECT_EQ(dskit::PortOf(rules[1]->dst->addr), 6001);
  EXPECT_EQ(dskit::PortOf(rules[2]->dst->addr), 6003);
  EXPECT_EQ(rules[0]->priority, 9u);
  // One source entry in one hash: one source.
  EXPECT_EQ(Grp(id)->nRtpSrcCnt, 1u);
}

TEST_F(RulesTest, ARuleOfBothKindsGoesIntoTheRtpAndTheRtcpContainers) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  const TDSNetAddr dst = Ep("10.0.0.2", 6000);
  ASSERT_EQ(Add(id, src, None(), dst, 0, DS_RULE_RTP | DS_RULE_RTCP | DS_RULE_PASSTHROUGH_HOLEPKG), 1u);
  TDSRcvGrp* g = Grp(id);
  TDSSrcItem* rtp = dsFindSrcByAddr(&g->rtpByAddr, &src.addr);
  TDSSrcItem* rtcp = dsFindSrcByAddr(&g->rtcpByAddr, &src.addr);
  ASSERT_NE(rtp, nullptr);
  ASSERT_NE(rtcp, nullptr);
  EXPECT_EQ(Rules(&rtp->list)[0]->ruleType & (DS_RULE_RTP | DS_RULE_RTCP), DS_RULE_RTP);
  EXPECT_EQ(Rules(&rtcp->list)[0]->ruleType & (DS_RULE_RTP | DS_RULE_RTCP), DS_RULE_RTCP);
  EXPECT_EQ(Rules(&rtp->list)[0]->sendSock, g->sock.sock4);
  EXPECT_EQ(Rules(&rtp->list)[0]->bRawSend, 0);
  EXPECT_EQ(Rules(&rtp->list)[0]->dstInfo->bAddrValid, 1);
  EXPECT_EQ(g->rtpPassthrough, 1u);
  EXPECT_EQ(g->rtcpPassthrough, 1u);
  EXPECT_EQ(g->nRtpSrcCnt, 1u);
  EXPECT_EQ(g->nRtcpSrcCnt, 1u);
  // The same add again replaces the rule (the command removes it first).
  ASSERT_EQ(Add(id, src, None(), dst, 0, DS_RULE_RTP | DS_RULE_RTCP | DS_RULE_PASSTHROUGH_HOLEPKG), 1u);
  EXPECT_EQ(rtp->list.count, 1u);
  EXPECT_EQ(g->rtpPassthrough, 1u);
  // Removing both halves takes the entries out and gives them back.
  const size_t free = inst_->srcItemPool.FreeCount();
  EXPECT_EQ(Del(id, src, None(), dst, DS_RULE_RTP | DS_RULE_RTCP), 1u);
  EXPECT_EQ(dsFindSrcByAddr(&g->rtpByAddr, &src.addr), nullptr);
  EXPECT_EQ(g->rtpByAddr.count, 0u);
  EXPECT_EQ(inst_->srcItemPool.FreeCount(), free + 2);
  EXPECT_EQ(g->rtpPassthrough, 0u);
  EXPECT_EQ(g->rtcpPassthrough, 0u);
  EXPECT_EQ(g->nRtpSrcCnt, 0u);
}

TEST_F(RulesTest, SourcesGoByIdByAddressOrIntoTheAnySourceEntry) {
  const uint32_t id = NewRtpGroup();
  TDSRcvGrp* g = Grp(id);
  const TDSNetAddr dst = Ep("10.0.0.2", 6000);
  ASSERT_EQ(Add(id, IdEp(42), None(), dst, 0, DS_RULE_RTP), 1u);
  ASSERT_EQ(Add(id, None(), None(), dst, 0, DS_RULE_RTP), 1u);
  TDSSrcItem* byId = dsFindSrcById(&g->rtpById, 42);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId->list.count, 1u);
  EXPECT_EQ(g->rtpAny.list.count, 1u);
  EXPECT_FALSE(g->rtpByAddr.Created());
  // The by-id hash decides the count once it exists.
  EXPECT_EQ(g->nRtpSrcCnt, 1u);
  // Removing all rules of a source empties its entry only.
  EXPECT_EQ(DelAll(id, IdEp(42), DS_RULE_RTP), 1u);
  EXPECT_EQ(dsFindSrcById(&g->rtpById, 42), nullptr);
  EXPECT_EQ(g->rtpAny.list.count, 1u);
  EXPECT_EQ(DelAll(id, None(), DS_RULE_RTP), 1u);
  EXPECT_EQ(g->rtpAny.list.count, 0u);
  EXPECT_EQ(g->rtpAny.list.src, nullptr);
  // A source with no entry, or no hash at all, is a failure.
  EXPECT_EQ(DelAll(id, IdEp(43), DS_RULE_RTP), 0u);
  EXPECT_EQ(DelAll(id, Ep("10.0.0.1", 5000), DS_RULE_RTP), 0u);
  ShowLevels({2});
  EXPECT_EQ(DelAll(id, None(), DS_RULE_DOWN), 0u);
  EXPECT_TRUE(print().Contains("[DS] remove rule type 4 not support.\n"));
}

TEST_F(RulesTest, ADestinationById_SendsToItsHubItem) {
  const uint32_t id = NewRtpGroup();
  ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000), None(), IdEp(7), 0, DS_RULE_RTP), 1u);
  TDSHubItem* hub = dsHubFind(inst_, 7);
  ASSERT_NE(hub, nullptr);
  TDSRule* r = hub->rule;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->dst, &r->sendHash.dst);
  EXPECT_EQ(r->dst->id, 7u);
  EXPECT_EQ(r->dstInfo->bAddrValid, 0);
  EXPECT_EQ(Del(id, Ep("10.0.0.1", 5000), None(), IdEp(7), DS_RULE_RTP), 1u);
  EXPECT_EQ(dsHubFind(inst_, 7), nullptr);
}

TEST_F(RulesTest, ASecondUnknownDestinationIsRefusedUntilTheFirstIsRemoved) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  TDSRcvGrp* g = Grp(id);
  const TDSNetAddr mod = Ep("127.0.0.1", 20000);
  const TDSNetAddr first = Ep("10.0.0.1", 5000);
  const TDSNetAddr second = Ep("10.0.0.3", 5000);
  ASSERT_EQ(Add(id, first, mod, None(), 0, DS_RULE_RTP), 1u);
  EXPECT_EQ(g->bRtpDstUnknow, 1);
  EXPECT_EQ(g->rtpDstUnknown.sendSock, inst_->rawSock4);
  EXPECT_EQ(g->rtpDstUnknown.bRawSend, 1);
  EXPECT_EQ(g->nRtpSrcCnt, 1u);
  // Its hole packets arrive at Mod's port (no group there yet).
  EXPECT_NE(dsHoleFind(inst_, true, dsAddrPort(&mod.addr)), nullptr);

  print().Allow("[AddRtpRtcpRule] add rule failed, has one rtp dst unknow rule!\n");
  EXPECT_EQ(Add(id, second, mod, None(), 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddRtpRtcpRule] add rule failed, has one rtp dst unknow rule!\n"));
  EXPECT_TRUE(dsEpEqual(&g->rtpDstUnknown.src, &first));

  // Another source does not remove the slot rule.
  ShowLevels({2});
  EXPECT_EQ(Del(id, second, mod, None(), DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains(" bDstUnknow return FALSE ruleType[1llx] bRtpDstUnknow[1] bRtcpDstUnknow[0]\n"));
  EXPECT_EQ(Del(id, first, mod, None(), DS_RULE_RTP), 1u);
  EXPECT_EQ(g->bRtpDstUnknow, 0);
  EXPECT_EQ(g->nRtpSrcCnt, 0u);
  EXPECT_EQ(dsHoleFind(inst_, true, dsAddrPort(&mod.addr)), nullptr);
  EXPECT_EQ(Add(id, second, mod, None(), 0, DS_RULE_RTP), 1u);
  EXPECT_TRUE(dsEpEqual(&g->rtpDstUnknown.src, &second));

  // The RTCP slot holds one more; a third is refused with its own text.
  const TDSNetAddr rtcpMod = Ep("127.0.0.1", 20001);
  EXPECT_EQ(Add(id, first, rtcpMod, None(), 0, DS_RULE_RTCP), 1u);
  EXPECT_EQ(g->bRtcpDstUnknow, 1);
  print().Allow("[AddRtp] add rule failed, has one rtcp dst unknow rule!\n");
  EXPECT_EQ(Add(id, second, Ep("127.0.0.1", 20002), None(), 0, DS_RULE_RTCP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddRtp] add rule failed, has one rtcp dst unknow rule!\n"));
}

TEST_F(RulesTest, UnknownDestinationsNeedAModAddressAndARawSocket) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  print().Allow("[AddRtpRtcpRule] cannot add the rule!\n");
  EXPECT_EQ(Add(id, Ep("10.0.0.1", 5000), None(), None(), 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [canAddRule] dst is unknown and not set mod addr!\n"));
  EXPECT_TRUE(print().Contains("[DS] [AddRtpRtcpRule] cannot add the rule!\n"));

  // Without raw send sockets every rule with a Mod address is refused.
  inst_->rawSock4 = -1;
  print().Allow("[AddRtpRtcpRule] sendsock is invalid!\n");
  print().Clear();
  EXPECT_EQ(Add(id, Ep("10.0.0.1", 5000), Ep("127.0.0.1", 20000), None(), 0, DS_RULE_RTP), 0u);
  EXPECT_EQ(print().Count("[DS] [AddRtpRtcpRule] sendsock is invalid!\n"), 1u);
  EXPECT_EQ(Add(id, Ep("10.0.0.1", 5000), Ep(local), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 0u);
  EXPECT_EQ(Grp(id)->bRtpDstUnknow, 0);
  EXPECT_FALSE(Grp(id)->rtpByAddr.Created());
  // A destination of a family the group has no socket for.
  EXPECT_EQ(Add(id, Ep("10.0.0.1", 5000), None(), Ep("::1", 6000), 0, DS_RULE_RTP), 0u);
  EXPECT_EQ(print().Count("[DS] [AddRtpRtcpRule] sendsock is invalid!\n"), 3u);
}

TEST_F(RulesTest, AModEqualToTheGroupAddressIsCleared) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  const TDSNetAddr dst = Ep("10.0.0.2", 6000);
  ASSERT_EQ(Add(id, src, Ep(local), dst, 0, DS_RULE_RTP), 1u);
  TDSRule* r = Rules(&dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr)->list)[0];
  EXPECT_TRUE(dsEpIsAny(&r->mod));
  EXPECT_EQ(r->bRawSend, 1);
  // The removal clears it the same way, so the rule is found.
  EXPECT_EQ(Del(id, src, Ep(local), dst, DS_RULE_RTP), 1u);
}

TEST_F(RulesTest, PayloadHoleDestinationsAndTheirHoleModes) {
  sockaddr_storage local;
  const uint32_t id = NewRtpGroup(&local);
  sockaddr_storage otherAddr;
  const uint32_t other = NewRtpGroup(&otherAddr);
  TDSNetAddr dst = None();
  dst.flags = DS_EP_PAYLOAD_HOLE | DS_EP_BIT9;
  print().Allow("[AddRtpRtcpRule] cannot add the rule!\n");
  EXPECT_EQ(Add(id, None(), Ep(local), dst, 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [canAddRule] dst is payload hole and mod addr is recv grp addr !\n"));
  // Mod at another group: that group receives the hole packets.
  ASSERT_EQ(Add(id, None(), Ep(otherAddr), dst, 0, DS_RULE_RTP), 1u);
  TDSRcvGrp* o = Grp(other);
  EXPECT_EQ(o->rtpHoleMode, 1u | 2u | 8u);
  EXPECT_EQ(o->rtpHoleRule, &Grp(id)->rtpDstUnknown);
  EXPECT_EQ(Grp(id)->rtpHoleMode, 1u);
  EXPECT_EQ(Del(id, None(), Ep(otherAddr), dst, DS_RULE_RTP), 1u);
  EXPECT_EQ(o->rtpHoleMode, 1u);
  EXPECT_EQ(o->rtpHoleRule, nullptr);
  // A mux group takes no payload-hole destination.
  const uint32_t mux = NewRtpGroup(nullptr, 1);
  print().Allow("[canAddRule] GrpType[0x1] isEpPayloadHole return false!\n");
  EXPECT_EQ(Add(mux, None(), Ep(otherAddr), dst, 0, DS_RULE_RTP | DS_RULE_UP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [canAddRule] GrpType[0x1] isEpPayloadHole return false!\n"));
}

TEST_F(RulesTest, RemovingABindDestinationIsRefused) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  const TDSNetAddr dst = Ep("10.0.0.2", 6000);
  ASSERT_EQ(Add(id, src, None(), dst, 0, DS_RULE_RTP), 1u);
  TDSSrcItem* item = dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr);
  Rules(&item->list)[0]->bindStatus = DS_BIND_DST;
  ShowLevels({2});
  EXPECT_EQ(Del(id, src, None(), dst, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] remove bind rule bindStatus[2] not support.\n"));
  EXPECT_EQ(item->list.count, 1u);
  EXPECT_EQ(dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr), item);
  // The same for a dst-unknown slot rule.
  const TDSNetAddr mod = Ep("127.0.0.1", 20000);
  ASSERT_EQ(Add(id, src, mod, None(), 0, DS_RULE_RTP), 1u);
  Grp(id)->rtpDstUnknown.bindStatus = DS_BIND_DST_PAUSE;
  EXPECT_EQ(Del(id, src, mod, None(), DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] remove bind rtp rule bindStatus[3] not support.\n"));
  EXPECT_EQ(Grp(id)->bRtpDstUnknow, 1);
  Grp(id)->rtpDstUnknown.bindStatus = DS_BIND_NONE;
  Rules(&item->list)[0]->bindStatus = DS_BIND_NONE;
}

TEST_F(RulesTest, ABindRuleKeepsCopiesOfTheBindEndpoints) {
  const uint32_t id = NewRtpGroup();
  TDSRcvGrp* g = Grp(id);
  TDSBindRtpDstInfo partner{};
  TDSRule* r;
  {
    // The command's endpoints live only while the command runs.
    TDSSilentAttr silent{};
    silent.enable = 1;
    TDSNetAddr bindDst = Ep("10.0.0.2", 6000);
    bindDst.flags = DS_EP_SILENT;
    bindDst.ptSilentAttr = &silent;
    const TDSNetAddr bindEp = Ep("10.0.0.1", 5000);
    r = dsFwListAddBindRule(inst_, &g->rtpAny, &bindEp, nullptr, &bindEp, &bindDst, &partner, 0, DS_RULE_RTP,
                            g->sock.sock4, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->bindDst.ptSilentAttr, nullptr);
    EXPECT_NE(r->bindDst.ptSilentAttr, &silent);
    EXPECT_NE(r->dstRaw.ptSilentAttr, &silent);
    silent.enable = 0;
  }
  EXPECT_EQ(r->bindDst.ptSilentAttr->enable, 1u);
  EXPECT_EQ(r->bindStatus, DS_BIND_SRC);
  EXPECT_EQ(r->dstInfo, &partner);
  EXPECT_EQ(r->dst, &r->dstRaw);
  EXPECT_TRUE(dskit::SameAddr(r->bindEp.addr, dskit::MakeAddr("10.0.0.1", 5000)));
  // Releasing it leaves the partner's destination record alone.
  const size_t infos = inst_->dstInfoPool.FreeCount();
  dsFwListRemoveAll(inst_, &g->rtpAny.list);
  EXPECT_EQ(inst_->dstInfoPool.FreeCount(), infos);
  EXPECT_EQ(g->rtpAny.list.count, 0u);
}

TEST_F(RulesTest, MuxDownRulesShareTheListOnlyAsBroadcasts) {
  const uint32_t mux = NewRtpGroup(nullptr, 1);
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  ASSERT_EQ(Add(mux, src, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP | DS_RULE_DOWN), 1u);
  TDSMuxItem* m = Grp(mux)->rtpMux;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->down.list.count, 1u);
  ShowLevels({2});
  EXPECT_EQ(Add(mux, src, None(), Ep("10.0.0.2", 6001), 0, DS_RULE_RTP | DS_RULE_DOWN | DS_RULE_BROADCAST), 0u);
  EXPECT_TRUE(print().Contains("[DS] downRule count is err! add rule failed! ruleType[133]\n"));
  EXPECT_EQ(Add(mux, src, None(), Ep("10.0.0.2", 6001), 0, DS_RULE_RTP | DS_RULE_DOWN), 0u);
  EXPECT_TRUE(print().Contains("[DS] downRule is set not DS_RULE_BROADCAST! add rule failed! ruleType[0x5]\n"));
  EXPECT_EQ(m->down.list.count, 1u);
  // Up rules go to the up list; the RTCP bit to the RTCP item.
  ASSERT_EQ(Add(mux, None(), None(), Ep("10.0.0.3", 6002), 0, DS_RULE_RTP | DS_RULE_RTCP | DS_RULE_UP), 1u);
  EXPECT_EQ(m->up.list.count, 1u);
  ASSERT_NE(Grp(mux)->rtcpMux, nullptr);
  EXPECT_EQ(Grp(mux)->rtcpMux->up.list.count, 1u);
  EXPECT_EQ(Rules(&Grp(mux)->rtcpMux->up.list)[0]->ruleType & DS_RULE_RTP, 0u);

  // Broadcast down rules of one source share the list; another source not.
  const uint32_t bc = NewRtpGroup(nullptr, 1);
  const uint64_t down = DS_RULE_RTP | DS_RULE_DOWN | DS_RULE_BROADCAST | DS_RULE_PASSTHROUGH_HOLEPKG;
  ASSERT_EQ(Add(bc, src, None(), Ep("10.0.0.2", 6000), 0, down), 1u);
  ASSERT_EQ(Add(bc, src, None(), Ep("10.0.0.2", 6001), 0, down), 1u);
  EXPECT_EQ(Grp(bc)->rtpMux->down.list.count, 2u);
  EXPECT_EQ(Grp(bc)->rtpMux->downPassthrough, 2u);
  EXPECT_EQ(Add(bc, Ep("10.0.0.9", 5000), None(), Ep("10.0.0.2", 6002), 0, down), 0u);
  EXPECT_TRUE(print().Contains("[DS] downRule src not match! add rule failed! ruleType[185llx]\n"));
  EXPECT_EQ(Del(bc, src, None(), Ep("10.0.0.2", 6000), down), 1u);
  EXPECT_EQ(Grp(bc)->rtpMux->downPassthrough, 1u);
}

TEST_F(RulesTest, ADecryptSourceExcludesPlainSourcesButTakesMoreDestinations) {
  const uint32_t id = NewRtpGroup();
  TDSCipherAttr srtp = Cipher(DS_CIPHERPOLICY_SRTP);
  const TDSNetAddr src = WithCipher(Ep("10.0.0.1", 5000), &srtp);
  ASSERT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  TDSRcvGrp* g = Grp(id);
  ASSERT_NE(g->rtpDecrypt, nullptr);
  EXPECT_EQ(g->pGrpCipherRtpSrc, 1);
  EXPECT_NE(g->rtpDecrypt->cipher, nullptr);
  // The same source again, to another destination.
  EXPECT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6001), 0, DS_RULE_RTP), 1u);
  EXPECT_EQ(g->rtpDecrypt->list.count, 2u);

  print().Allow("[AddRtpRtcpRule] cannot add the rule!\n");
  EXPECT_EQ(Add(id, Ep("10.0.0.5", 5000), None(), Ep("10.0.0.2", 6002), 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains(
      "[DS] [canCipher] rtp return false the rcv grp is need Decrypt Src,  Cannot support multiplex!"));
  const TDSNetAddr otherSrc = WithCipher(Ep("10.0.0.5", 5000), &srtp);
  EXPECT_EQ(Add(id, otherSrc, None(), Ep("10.0.0.2", 6002), 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains(
      "[DS] [canCipher] return false, cannot add rtp cipher src to rcv grp pGrpCipherRtpSrc src id[0] ip[a000001@1388]!\n"));
  EXPECT_EQ(g->rtpDecrypt->list.count, 2u);

  // A policy of 3 or more is refused before anything else.
  TDSCipherAttr bad = Cipher(3);
  EXPECT_EQ(Add(id, src, None(), WithCipher(Ep("10.0.0.2", 6003), &bad), 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [canAddRule] canCipher return false!\n"));

  // Emptying the container frees it and clears the flag.
  EXPECT_EQ(Del(id, src, None(), Ep("10.0.0.2", 6000), DS_RULE_RTP), 1u);
  EXPECT_EQ(Del(id, src, None(), Ep("10.0.0.2", 6001), DS_RULE_RTP), 1u);
  EXPECT_EQ(g->rtpDecrypt, nullptr);
  EXPECT_EQ(g->pGrpCipherRtpSrc, 0);
  EXPECT_EQ(Add(id, Ep("10.0.0.5", 5000), None(), Ep("10.0.0.2", 6002), 0, DS_RULE_RTP), 1u);
  // Now a decrypt source is refused while the group counts a source.
  EXPECT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 0u);
  EXPECT_TRUE(print().Contains("[DS] [canCipher] return false, cannot add rtp cipher src to rcv grp nRtpSrcCnt[1]!\n"));
}

TEST_F(RulesTest, UnknownGroupsAreRefusedWithTheirTexts) {
  const uint32_t id = NewRtpGroup();
  CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  const uint32_t sip = CreateSip(dskit::Loopback4(dskit::PickUdpPort()));  // no RTP group of that number
  print().Allow("[AddRtpRtcpRule] get rtp rcv group failed, creat first!\n");
  // Unknown slots, a SIP-mode group, no id, and this slot of another instance.
  for (uint32_t bad : {id + 5, sip, 0u, 0xFFFFFFFFu, id ^ (1u << 16)}) {
    print().Clear();
    EXPECT_EQ(Add(bad, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 0u);
    EXPECT_TRUE(print().Contains("[DS] [AddRtpRtcpRule] get rtp rcv group failed, creat first!\n"));
  }
  ShowLevels({2});
  print().Clear();
  EXPECT_EQ(Del(id + 5, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), DS_RULE_RTP), 0u);
  char text[96];
  snprintf(text, sizeof text, "[DS] Get RtpId.%u Rcv grp fail or switch mode is wrong.", id + 5);
  EXPECT_TRUE(print().Contains(text));
  EXPECT_EQ(DelAll(sip, None(), DS_RULE_RTP), 0u);
  EXPECT_FALSE(Grp(id)->rtpByAddr.Created());
  EXPECT_EQ(Grp(id)->rtpAny.list.count, 0u);
}

TEST_F(RulesTest, SipRulesByKeyAndAnySource) {
  sockaddr_storage local;
  const uint32_t id = CreateSip(local = dskit::Loopback4(dskit::PickUdpPort()));
  TDSRcvGrp* g = dsFindGrpMode(inst_, id, DS_MODE_SIP);
  const TDSSipAddr src = SipE164("8613", "call-1");
  const TDSSipAddr dst = SipAt("10.0.0.2", 6000);
  ASSERT_EQ(AddSip(id, src, SipNone(), dst, 1), 1u);
  ASSERT_EQ(AddSip(id, src, SipNone(), SipAt("10.0.0.2", 6001), 7), 1u);
  TDSSipSrcItem* item = dsFindSipSrc(g, &src);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->count, 2u);
  auto* first = DsListEntry<TDSSipRule, &TDSSipRule::link>(item->rules.next);
  EXPECT_EQ(first->priority, 7u);
  EXPECT_EQ(first->bAddrValid, 1);
  EXPECT_EQ(first->sendSock, g->sock.sock4);
  // Any other source goes to the any-source list.
  ASSERT_EQ(AddSip(id, SipNone(), SipNone(), dst), 1u);
  EXPECT_EQ(g->sipAnyCount, 1u);
  // Adding the same rule again replaces it.
  ASSERT_EQ(AddSip(id, src, SipNone(), dst, 1), 1u);
  EXPECT_EQ(item->count, 2u);

  EXPECT_EQ(DelSip(id, src, SipNone(), dst), 1u);
  EXPECT_EQ(DelSip(id, src, SipNone(), dst), 0u);
  EXPECT_EQ(DelSip(id, src, SipNone(), SipAt("10.0.0.2", 6001)), 1u);
  EXPECT_EQ(dsFindSipSrc(g, &src), nullptr);
  EXPECT_EQ(g->sipByE164.count, 0u);
  EXPECT_EQ(DelSip(id, SipNone(), SipNone(), dst), 1u);
  EXPECT_EQ(g->sipAnyCount, 0u);

  // A source given by address is not supported.
  print().Allow("AddSipRule::not support source address rule yet!\n");
  print().Allow("RemoveSipRule::not support source address rule yet!\n");
  EXPECT_EQ(AddSip(id, SipAt("10.0.0.7", 5000), SipNone(), dst), 0u);
  EXPECT_TRUE(print().Contains("[DS] AddSipRule::not support source address rule yet!\n"));
  EXPECT_TRUE(print().Contains("[DS] RemoveSipRule::not support source address rule yet!\n"));
}

TEST_F(RulesTest, SipDestinationsWithoutAnAddressGoThroughTheSipHub) {
  sockaddr_storage local;
  const uint32_t id = CreateSip(local = dskit::Loopback4(dskit::PickUdpPort()));
  const TDSSipAddr mod = SipAt("127.0.0.1", 20000);
  const TDSSipAddr dst = SipE164("8614", "call-2");
  ASSERT_EQ(AddSip(id, SipNone(), mod, dst), 1u);
  TDSSipHubItem* hub = dsSipHubFind(inst_, &dst);
  ASSERT_NE(hub, nullptr);
  auto* r = DsListEntry<TDSSipRule, &TDSSipRule::link>(dsFindGrpMode(inst_, id, DS_MODE_SIP)->sipAny.next);
  EXPECT_EQ(r->dst, &hub->key);
  EXPECT_EQ(r->bRawSend, 1);
  EXPECT_EQ(r->sendSock, inst_->rawSock4);
  const sockaddr_storage learned = dskit::MakeAddr("10.0.0.8", 7000);
  EXPECT_EQ(dsSipHubUpdateAddr(inst_, &dst, &learned), 1);
  EXPECT_TRUE(dskit::SameAddr(r->dst->addr, learned));
  // An address-mode destination is keyed by Mod's address.
  TDSSipAddr byAddr = SipNone();
  byAddr.action = DS_SIP_BY_ADDR;
  ASSERT_EQ(AddSip(id, SipNone(), SipAt("127.0.0.1", 20001), byAddr), 1u);
  TDSSipAddr probe = SipAt("127.0.0.5", 20001, DS_SIP_BY_ADDR);
  EXPECT_NE(dsSipHubFind(inst_, &probe), nullptr);
  EXPECT_EQ(inst_->sipHubCount, 2u);
  EXPECT_EQ(DelSip(id, SipNone(), mod, dst), 1u);
  EXPECT_EQ(dsSipHubFind(inst_, &dst), nullptr);
  EXPECT_EQ(inst_->sipHubCount, 1u);
  // Without a Mod (or with raw sockets off) there is no send socket.
  inst_->rawSock4 = -1;
  print().Allow("[AddSip] sendsock is invalid!\n");
  EXPECT_EQ(AddSip(id, SipNone(), mod, SipE164("8615", "call-3")), 0u);
  EXPECT_TRUE(print().Contains("[DS] [AddSip] sendsock is invalid!\n"));
}

}  // namespace ds_rules_test
