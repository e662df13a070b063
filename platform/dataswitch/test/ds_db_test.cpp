// Forwarding databases of an instance: the endpoint hub, the SIP hub, the
// hole hashes, the socket map, the source hashes of a group, the source
// record of GetRtpSrcInfo and the own-media check.

#include <netinet/in.h>

#include <cstring>

#include "ds_rules_fixture.h"

namespace ds_db_test {

using ds_rules_fixture::RulesFixture;

class DbTest : public RulesFixture {};

// The links are initialised before the items go in, because the hub chains the items themselves. A
// refused insert returns 0, logs one line and must leave lookup and count as they were: id 7 still
// leads to the first item and the count stays 1.
TEST_F(DbTest, ADuplicateEndpointIdIsLoggedAndTheFirstItemKept) {
  TDSHubItem first{};
  TDSHubItem second{};
  DsListInit(&first.link);
  DsListInit(&second.link);
  first.epId = second.epId = 7;
  ASSERT_EQ(dsHubInsert(inst_, &first), 1);
  print().Allow("Endpoint 7 already exist\n");
  EXPECT_EQ(dsHubInsert(inst_, &second), 0);
  EXPECT_TRUE(print().Contains("[DS] Endpoint 7 already exist\n"));
  EXPECT_EQ(dsHubFind(inst_, 7), &first);
  EXPECT_EQ(inst_->epHub.count, 1u);
  // Only the very item found leaves the hub.
  dsHubRemove(inst_, &second);
  // The second item carries the same id 7 but was never linked, so a removal that went by id alone
  // would lose the first item here.
  EXPECT_EQ(dsHubFind(inst_, 7), &first);
  dsHubRemove(inst_, &first);
  EXPECT_EQ(dsHubFind(inst_, 7), nullptr);
  EXPECT_EQ(inst_->epHub.count, 0u);
}

// Both groups add a rule to endpoint id 9. The hub refuses the second item and logs it, yet the
// add still returns 1, so a duplicate id does not make the rule fail.
TEST_F(DbTest, TwoRulesToOneEndpointIdShareNoHubItem) {
  const uint32_t id = NewRtpGroup();
  const uint32_t other = NewRtpGroup();
  ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000), None(), IdEp(9), 0, DS_RULE_RTP), 1u);
  print().Allow("Endpoint 9 already exist\n");
  ASSERT_EQ(Add(other, Ep("10.0.0.1", 5000), None(), IdEp(9), 0, DS_RULE_RTP), 1u);
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  // The entry for this address in the other group holds one rule, so index 0 is the one added
  // second.
  TDSRule* later = Rules(&dsFindSrcByAddr(&Grp(other)->rtpByAddr, &src.addr)->list)[0];
  // The second rule sends to its own copy; removing it keeps the first's.
  EXPECT_EQ(later->dst, &later->dstRaw);
  TDSHubItem* hub = dsHubFind(inst_, 9);
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(Del(other, Ep("10.0.0.1", 5000), None(), IdEp(9), DS_RULE_RTP), 1u);
  // The pointer is compared, not just the id, so a hub item that was dropped and built anew would
  // not pass unnoticed.
  EXPECT_EQ(dsHubFind(inst_, 9), hub);
}

TEST_F(DbTest, SipHubAddressModeMatchesThePort) {
  struct Case {
    const char* stored;
    const char* asked;
    bool found;
  };
  const Case cases[] = {
      {"10.0.0.1", "10.0.0.2", true},  // port match
      {"0.0.0.0", "::1", true},        // the IPv4 wildcard matches any family
      {"10.0.0.1", "::1", false},      // otherwise the family must agree
      {"::", "10.0.0.1", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.stored) + " asked " + k.asked);
    TDSSipHubItem item{};
    DsListInit(&item.link);
    item.key = SipNone();
    item.key.action = DS_SIP_BY_ADDR;
    item.keyAddr = dskit::MakeAddr(k.stored, 5000);
    ASSERT_EQ(dsSipHubInsert(inst_, &item), 1);
    const TDSSipAddr probe = SipAt(k.asked, 5000, DS_SIP_BY_ADDR);
    // Comparing with the item's own address covers both outcomes in one line, since a miss is
    // simply unequal to it.
    EXPECT_EQ(dsSipHubFind(inst_, &probe) == &item, k.found);
    // The stored address itself, asked with port 5001, must miss: the port is what decides.
    const TDSSipAddr otherPort = SipAt(k.stored, 5001, DS_SIP_BY_ADDR);
    EXPECT_EQ(dsSipHubFind(inst_, &otherPort), nullptr);
    // The item lives only for this pass of the loop. Left in the hub, it would be a dangling link,
    // and the next row would insert beside an old item of port 5000.
    dsSipHubRemove(inst_, &item);
    EXPECT_EQ(inst_->sipHubCount, 0u);
  }
}

TEST_F(DbTest, SipHubKeysDuplicatesAndUpdates) {
  TDSSipHubItem a{};
  TDSSipHubItem b{};
  DsListInit(&a.link);
  DsListInit(&b.link);
  // Both items get number 8613 and call id call-1, so the second insert meets an equal key. The
  // log line names the number alone.
  a.key = b.key = SipE164("8613", "call-1");
  ASSERT_EQ(dsSipHubInsert(inst_, &a), 1);
  print().Allow("Endpoint 8613 already exist\n");
  EXPECT_EQ(dsSipHubInsert(inst_, &b), 0);
  EXPECT_TRUE(print().Contains("[DS] Endpoint 8613 already exist\n"));
  // The call id is part of the key.
  TDSSipAddr other = SipE164("8613", "call-2");
  EXPECT_EQ(dsSipHubFind(inst_, &other), nullptr);
  // Conference and user ids.
  TDSSipHubItem c{};
  DsListInit(&c.link);
  c.key = SipNone();
  c.key.action = DS_SIP_BY_CONF_USER;
  c.key.confId = 12;
  c.key.userId = 3;
  ASSERT_EQ(dsSipHubInsert(inst_, &c), 1);
  TDSSipAddr probe = c.key;
  EXPECT_EQ(dsSipHubFind(inst_, &probe), &c);
  // One changed part of the pair is enough to miss: conference 12 with user 3 is stored,
  // conference 12 with user 4 is not.
  probe.userId = 4;
  EXPECT_EQ(dsSipHubFind(inst_, &probe), nullptr);
  // Items a and c are counted; the refused b is not.
  EXPECT_EQ(inst_->sipHubCount, 2u);

  ShowLevels({2});
  const sockaddr_storage at = dskit::MakeAddr("10.0.0.9", 7000);
  // The update finds the item by its key and writes the address into that item's key, which is why
  // the result can be read from a itself.
  EXPECT_EQ(dsSipHubUpdateAddr(inst_, &a.key, &at), 1);
  EXPECT_TRUE(dskit::SameAddr(a.key.addr, at));
  // This key has call-2, so nothing matches and 0 comes back, though the message shows only the
  // number 8613 it shares with a stored item.
  EXPECT_EQ(dsSipHubUpdateAddr(inst_, &other, &at), 0);
  EXPECT_TRUE(print().Contains("[DS] no item EpId.8613 found in hub, not update.\n"));
  EXPECT_EQ(dsSipHubUpdateAddr(inst_, nullptr, &at), 0);
  EXPECT_TRUE(print().Contains("[DS] Updata SipMtHubHashList dsRtpDst is null.\n"));
  // Both items are local variables and have to leave the hub before the test returns, as the
  // instance would otherwise keep links to them.
  dsSipHubRemove(inst_, &a);
  dsSipHubRemove(inst_, &c);
}

TEST_F(DbTest, HoleHashTakesOneItemPerPort) {
  TDSHoleItem a{};
  TDSHoleItem b{};
  DsListInit(&a.link);
  DsListInit(&b.link);
  // The port is held in network byte order, as in a socket address, while the log line shows it as
  // 5000 in host order.
  a.port = b.port = htons(5000);
  ASSERT_EQ(dsHoleAdd(inst_, true, &a), 1);
  print().Allow("Item 5000 already exist\n");
  EXPECT_EQ(dsHoleAdd(inst_, true, &b), 0);
  EXPECT_TRUE(print().Contains("[DS] Item 5000 already exist\n"));
  // The RTCP hash is a table of its own.
  EXPECT_EQ(dsHoleAdd(inst_, false, &b), 1);
  EXPECT_EQ(dsHoleFind(inst_, true, htons(5000)), &a);
  EXPECT_EQ(dsHoleFind(inst_, false, htons(5000)), &b);
  ShowLevels({2});
  // A null item gives 1, the same value as a successful add, so the log line is what tells the two
  // cases apart.
  EXPECT_EQ(dsHoleAdd(inst_, true, nullptr), 1);
  EXPECT_TRUE(print().Contains("[DS] AddRtpHoleHash item is null.\n"));
  dsHoleRemove(inst_, true, &a);
  dsHoleRemove(inst_, false, &b);
  EXPECT_EQ(dsHoleFind(inst_, true, htons(5000)), nullptr);
  EXPECT_EQ(inst_->rtpHoleHash.count, 0u);
}

// The group is opened without an IPv6 socket, so kind 1 has nothing to map, and kind 2 is refused
// in the same way. Each refusal logs its own line, hence the count of two.
TEST_F(DbTest, SocketMapRefusesAMissingSocket) {
  const uint32_t id = NewRtpGroup();
  TDSRcvGrp* g = Grp(id);
  print().Allow("cSock is invalid !\n");
  EXPECT_EQ(dsSockMapInsert(inst_, g, 1), 0);  // no IPv6 socket
  EXPECT_EQ(dsSockMapInsert(inst_, g, 2), 0);
  EXPECT_EQ(print().Count("[DS] cSock is invalid !\n"), 2u);
  EXPECT_EQ(dsSockMapFind(inst_, -1, nullptr), nullptr);
  // Adding 1000 to the group's descriptor gives a number that was not put into the map.
  EXPECT_EQ(dsSockMapFind(inst_, g->sock.sock4 + 1000, nullptr), nullptr);
}

TEST_F(DbTest, AddressKeysIgnoreWhatLiesBehindTheAddress) {
  const uint32_t id = NewRtpGroup();
  ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000), None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  // A received source address with other bytes behind the IPv4 address.
  sockaddr_storage from = dskit::MakeAddr("10.0.0.1", 5000);
  // Every byte after the IPv4 part is overwritten. A key hashed or compared over the whole storage
  // would differ from the stored one and miss the rule.
  std::memset(reinterpret_cast<uint8_t*>(&from) + sizeof(sockaddr_in), 0x5a,
              sizeof(from) - sizeof(sockaddr_in));
  EXPECT_NE(dsFindSrcByAddr(&Grp(id)->rtpByAddr, &from), nullptr);
  ASSERT_EQ(Add(id, Ep("::1", 5000), None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  sockaddr_storage from6 = dskit::MakeAddr("::1", 5000);
  // The flow label lies inside the IPv6 address structure, so it has to be left out by field and
  // not by length.
  reinterpret_cast<sockaddr_in6*>(&from6)->sin6_flowinfo = htonl(0x12345);
  EXPECT_NE(dsFindSrcByAddr(&Grp(id)->rtpByAddr, &from6), nullptr);
  sockaddr_storage otherPort = dskit::MakeAddr("::1", 5001);
  EXPECT_EQ(dsFindSrcByAddr(&Grp(id)->rtpByAddr, &otherPort), nullptr);
}

TEST_F(DbTest, GetRtpSrcInfoFindsTheSourceRecord) {
  const uint32_t id = NewRtpGroup();
  TDSMuteAttr mute{};
  TDSNetAddr src = Ep("10.0.0.1", 5000);
  src.flags = DS_EP_MUTE;
  src.ptMuteAttr = &mute;
  ASSERT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  ASSERT_EQ(Add(id, IdEp(31), None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  ShowLevels({2});
  TDSNetAddr* got = GetRtpSrcInfo(inst_, id, &src, DS_RULE_RTP);
  ASSERT_NE(got, nullptr);
  // The result points into the stored entry and is no copy, so what a caller changes through it
  // changes the group's own record.
  EXPECT_EQ(got, &dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr)->src);
  // The entry has its own copy of the attributes.
  ASSERT_NE(got->ptMuteAttr, nullptr);
  // The attributes passed in are a local variable of the test; the entry could not outlive it if
  // it kept that pointer.
  EXPECT_NE(got->ptMuteAttr, &mute);
  const TDSNetAddr byId = IdEp(31);
  EXPECT_EQ(GetRtpSrcInfo(inst_, id, &byId, DS_RULE_RTP), &dsFindSrcById(&Grp(id)->rtpById, 31)->src);
  EXPECT_TRUE(print().Contains("[DS] GetRtpSrcInfo dsRtpSId[" + std::to_string(id) + "]!\n"));
  EXPECT_TRUE(print().Contains("[DS] SetEpMute dsRtpSId[" + std::to_string(id) + "] is not a mux grp!\n"));

  // Errors: not an RTP endpoint, no group, not an RTP group.
  print().Allow("[GetRtpSrcInfo] ");
  // The same source was found above with the RTP flag, so the refusal comes from the rule type
  // alone.
  EXPECT_EQ(GetRtpSrcInfo(inst_, id, &src, DS_RULE_RTCP), nullptr);
  EXPECT_TRUE(print().Contains("[DS] [GetRtpSrcInfo] not support set not a rtp ep!\n"));
  EXPECT_EQ(GetRtpSrcInfo(inst_, id + 9, &src, DS_RULE_RTP), nullptr);
  EXPECT_TRUE(print().Contains("[DS] [GetRtpSrcInfo] get rtp rcv group failed, no exist!\n"));
  CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  CreateSip(dskit::Loopback4(dskit::PickUdpPort()));
  const uint32_t sip = CreateSip(dskit::Loopback4(dskit::PickUdpPort()));  // no RTP group of that number
  EXPECT_EQ(GetRtpSrcInfo(inst_, sip, &src, DS_RULE_RTP), nullptr);
  EXPECT_TRUE(print().Contains("[DS] [GetRtpSrcInfo] get rtp rcv group failed, not a rtp grp!\n"));
}

// An empty source can be answered by two slots. The steps fill them one at a time to show when
// each one counts and which wins if both match.
TEST_F(DbTest, GetRtpSrcInfoWithAnEmptyEndpoint) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr empty = Ep("0.0.0.0", 0);
  EXPECT_EQ(GetRtpSrcInfo(inst_, id, &empty, DS_RULE_RTP), nullptr);
  // The dst-unknown rule's source with an address: not the empty endpoint.
  const TDSNetAddr mod = Ep("127.0.0.1", 20000);
  ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000), mod, None(), 0, DS_RULE_RTP), 1u);
  EXPECT_EQ(GetRtpSrcInfo(inst_, id, &empty, DS_RULE_RTP), nullptr);
  ASSERT_EQ(Del(id, Ep("10.0.0.1", 5000), mod, None(), DS_RULE_RTP), 1u);
  // With an empty address it is the default item.
  ASSERT_EQ(Add(id, empty, mod, None(), 0, DS_RULE_RTP), 1u);
  EXPECT_EQ(GetRtpSrcInfo(inst_, id, &empty, DS_RULE_RTP), &Grp(id)->rtpDstUnknown.src);
  // An any-source entry whose source is the empty endpoint comes first.
  ASSERT_EQ(Add(id, empty, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  // Both slots now hold an empty source, and the any-source entry is preferred over the
  // dst-unknown one.
  EXPECT_EQ(GetRtpSrcInfo(inst_, id, &empty, DS_RULE_RTP), &Grp(id)->rtpAny.src);
}

TEST_F(DbTest, GetRtpSrcInfoOnAMuxGroupTakesTheDirectionsSlot) {
  const uint32_t mux = NewRtpGroup(nullptr, 1);
  const TDSNetAddr up = Ep("10.0.0.1", 5000);
  ASSERT_EQ(Add(mux, up, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP | DS_RULE_UP), 1u);
  EXPECT_EQ(GetRtpSrcInfo(inst_, mux, &up, DS_RULE_RTP | DS_RULE_UP), &Grp(mux)->rtpMux->up.src);
  // Only the up slot was filled, so the same address asked for the other direction finds nothing.
  EXPECT_EQ(GetRtpSrcInfo(inst_, mux, &up, DS_RULE_RTP | DS_RULE_DOWN), nullptr);
  const TDSNetAddr other = Ep("10.0.0.3", 5000);
  // The direction alone is not enough either: the up slot is filled, but with another address.
  EXPECT_EQ(GetRtpSrcInfo(inst_, mux, &other, DS_RULE_RTP | DS_RULE_UP), nullptr);
}

TEST_F(DbTest, OwnMediaIsTheStreamFirstSentToTheDestination) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  ASSERT_EQ(Add(id, src, None(), Ep("10.0.0.2", 6000), 0, DS_RULE_RTP), 1u);
  TDSRule* r = Rules(&dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr)->list)[0];
  TDSPktInfo pkt{};
  pkt.src = src.addr;
  pkt.ssrc = 0x1234;
  pkt.pt = 96;
  // Nothing has been recorded for the destination yet, so the check says no.
  EXPECT_FALSE(dsIsOwnMedia(Grp(id), &pkt));
  // The record is written by hand in place of a first sent packet. SSRC 0x1234 with payload type
  // 96 then matches, and type 97 with the same SSRC does not.
  r->dstInfo->firstRecorded = 1;
  r->dstInfo->firstSsrc = 0x1234;
  r->dstInfo->firstPt = 96;
  EXPECT_TRUE(dsIsOwnMedia(Grp(id), &pkt));
  pkt.pt = 97;
  EXPECT_FALSE(dsIsOwnMedia(Grp(id), &pkt));
  // A source the group does not know: nothing to compare with.
  pkt.pt = 96;
  pkt.src = dskit::MakeAddr("10.0.0.7", 5000);
  EXPECT_FALSE(dsIsOwnMedia(Grp(id), &pkt));
}

TEST_F(DbTest, ClearingATableReturnsItsEntriesToThePool) {
  DsHashTable t;
  ASSERT_TRUE(dsHashCreate(&t, 16));
  std::vector<TDSSrcItem*> items;
  // Forty entries go into a table created with size 16, so that buckets have to hold several
  // entries each. Ids start at 1, which puts id 17 at index 16.
  for (uint64_t i = 1; i <= 40; ++i) {
    TDSSrcItem* it = inst_->srcItemPool.Take();
    dsSrcItemInit(it, nullptr);
    it->src.id = i;
    dsSrcHashAdd(&t, it, true);
    items.push_back(it);
  }
  EXPECT_EQ(t.count, 40u);
  EXPECT_EQ(dsFindSrcById(&t, 17), items[16]);
  uint32_t inBuckets = 0;
  // The per-bucket counts must add up to the table's total.
  for (const DsHashBucket& b : t.buckets) inBuckets += b.count;
  EXPECT_EQ(inBuckets, 40u);
  // The free count is read just before the table is destroyed, so the rise of 40 comes from the
  // entries alone.
  const size_t free = inst_->srcItemPool.FreeCount();
  dsHashDestroy(inst_, &t, DsRtpFwDbDelSrcInHash);
  EXPECT_FALSE(t.Created());
  EXPECT_EQ(t.count, 0u);
  EXPECT_EQ(inst_->srcItemPool.FreeCount(), free + 40);
  // Both delete callbacks take a null entry and answer 0.
  EXPECT_EQ(DsRtpFwDbDelSrcInHash(inst_, nullptr), 0);
  EXPECT_EQ(DsSipFwDbDelSrcInHash(inst_, nullptr), 0);
}

TEST_F(DbTest, TheSourceEntryPoolGrowsInChunksOfASixteenthOfTheTargets) {
  EXPECT_EQ(inst_->srcItemPool.FreeCount(), 0u);
  TDSSrcItem* it = inst_->srcItemPool.Take();
  ASSERT_NE(it, nullptr);
  // The first take on an empty pool allocates a whole chunk and hands out one entry of it. With a
  // limit of 1600 targets, for example, a chunk has 100 entries and 99 stay free.
  EXPECT_EQ(inst_->srcItemPool.FreeCount(), g_dsMaxTargets / 16 - 1);
  inst_->srcItemPool.Give(it);
}

}  // namespace ds_db_test
