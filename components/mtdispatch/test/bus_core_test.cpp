// The bus core without the platform tasks: subscription sets and map, the
// session table, the subscription commands and the delivery records.

#include <gtest/gtest.h>

#include "msg_bus.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

CMtMsg SubsMsg(const char* cmd, std::initializer_list<const char*> names) {
  CMtMsg msg;
  msg.SetMsgId(cmd);
  mt::TSubsMsgID ids;
  for (const char* n : names) ids.add_msgid(n);
  msg.AddBody(ids);
  return msg;
}

constexpr uint32_t kInsA = 0x830001;  // 131, 1
constexpr uint32_t kInsB = 0x7E0001;  // 126, 1

TEST(SubsBits, SetClearTestAndRange) {
  TSubsBits bits;
  EXPECT_FALSE(SubsBitsAny(bits));
  EXPECT_TRUE(SubsBitsSet(bits, 0));
  EXPECT_TRUE(SubsBitsSet(bits, 9));
  EXPECT_TRUE(SubsBitsSet(bits, 255));
  EXPECT_FALSE(SubsBitsSet(bits, 256));
  EXPECT_EQ(SubsBitsByte(bits, 9), 0x02);  // bit 9: byte 1, second bit
  EXPECT_EQ(SubsBitsByte(bits, 255), 0x80);
  EXPECT_TRUE(SubsBitsTest(bits, 9));
  EXPECT_FALSE(SubsBitsTest(bits, 8));
  EXPECT_FALSE(SubsBitsTest(bits, 256));
  EXPECT_TRUE(SubsBitsClear(bits, 9));
  EXPECT_FALSE(SubsBitsClear(bits, 300));
  EXPECT_FALSE(SubsBitsTest(bits, 9));
  SubsBitsClearAll(bits);
  EXPECT_FALSE(SubsBitsAny(bits));
}

TEST(SubsMap, EntriesStayAndIndexesAreChecked) {
  CSTLRBTreeSubsStrategy map;
  TSubsBits out;
  EXPECT_EQ(map.GetSubscribers(ev::Ev_MT_A_Ntf, out), 0);     // empty map
  EXPECT_EQ(map.RemoveSubscriber(ev::Ev_MT_A_Ntf, 3), 1);     // empty map
  EXPECT_EQ(map.AddSubscriber(ev::Ev_MT_A_Ntf, 256), 0);
  EXPECT_EQ(map.AddSubscriber(ev::Ev_MT_A_Ntf, 3), 1);
  EXPECT_EQ(map.RemoveSubscriber(ev::Ev_MT_B_Ntf, 3), 1);     // no entry
  EXPECT_EQ(map.RemoveSubscriber(ev::Ev_MT_A_Ntf, 256), 0);
  ASSERT_EQ(map.GetSubscribers(ev::Ev_MT_A_Ntf, out), 1);
  EXPECT_TRUE(SubsBitsTest(out, 3));
  EXPECT_EQ(map.RemoveSubscriber(ev::Ev_MT_A_Ntf, 3), 1);
  ASSERT_EQ(map.GetSubscribers(ev::Ev_MT_A_Ntf, out), 1);     // the entry stays, empty
  EXPECT_FALSE(SubsBitsAny(out));
  EXPECT_EQ(map.GetSubscribers(ev::Ev_MT_B_Ntf, out), 0);
}

TEST(SubsUnit, SubscribeRegistersTheSenderOnce) {
  CSTLRBTreeSubsStrategy map;
  CMsgSubsUnit unit(&map);
  CMtMsg sub = SubsMsg(ev::Ev_MT_Subscribe_Cmd, {ev::Ev_MT_A_Ntf, ev::Ev_MT_B_Ntf});
  EXPECT_EQ(unit.SubscribeMsg(&sub, kInsA, 0), 1);
  EXPECT_EQ(unit.SubscribeMsg(&sub, kInsA, 0), 1);
  CMtMsg subB = SubsMsg(ev::Ev_MT_Subscribe_Cmd, {ev::Ev_MT_B_Ntf});
  EXPECT_EQ(unit.SubscribeMsg(&subB, kInsB, 0), 1);

  std::vector<TAppInsNodeSession> dst;
  ASSERT_TRUE(unit.GetDstList(ev::Ev_MT_A_Ntf, dst));
  ASSERT_EQ(dst.size(), 1u);
  EXPECT_EQ(dst[0].dwInsId, kInsA);
  ASSERT_TRUE(unit.GetDstList(ev::Ev_MT_B_Ntf, dst));
  ASSERT_EQ(dst.size(), 2u);  // table order: A subscribed first
  EXPECT_EQ(dst[0].dwInsId, kInsA);
  EXPECT_EQ(dst[1].dwInsId, kInsB);
  EXPECT_FALSE(unit.GetDstList(ev::Ev_MT_C_Ntf, dst));
  EXPECT_TRUE(dst.empty());

  uint32_t index = 99;
  ASSERT_TRUE(unit.FindSession({kInsB, 0}, index));
  EXPECT_EQ(index, 1u);
}

TEST(SubsUnit, RefusedCommands) {
  CSTLRBTreeSubsStrategy map;
  CMsgSubsUnit unit(&map);
  struct Case {
    const char* what;
    std::function<CMtMsg()> make;
    uint32_t srcId;
  };
  const Case cases[] = {
      {"wrong name", [] { return SubsMsg(ev::Ev_MT_Subscribe_Ntf, {ev::Ev_MT_A_Ntf}); }, kInsA},
      {"no body",
       [] {
         CMtMsg m;
         m.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
         return m;
       },
       kInsA},
      {"body of another type",
       [] {
         CMtMsg m;
         m.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
         mt::TString s;
         s.set_value(ev::Ev_MT_A_Ntf);
         m.AddBody(s);
         return m;
       },
       kInsA},
      {"instance id 0", [] { return SubsMsg(ev::Ev_MT_Subscribe_Cmd, {ev::Ev_MT_A_Ntf}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMtMsg m = c.make();
    EXPECT_EQ(unit.SubscribeMsg(&m, c.srcId, 0), 0);
  }
  std::vector<TAppInsNodeSession> dst;
  EXPECT_FALSE(unit.GetDstList(ev::Ev_MT_A_Ntf, dst));
  EXPECT_FALSE(unit.HasSession({kInsA, 0}));

  // Unsubscribing needs a known session.
  CMtMsg unsub = SubsMsg(ev::Ev_MT_UnSubscribe_Cmd, {ev::Ev_MT_A_Ntf});
  EXPECT_EQ(unit.UnSubscribeMsg(&unsub, kInsA, 0), 0);
}

TEST(SubsUnit, EmptyListOnlyRegistersAndUnsubscribeKeepsTheSession) {
  CSTLRBTreeSubsStrategy map;
  CMsgSubsUnit unit(&map);
  CMtMsg empty = SubsMsg(ev::Ev_MT_Subscribe_Cmd, {});
  EXPECT_EQ(unit.SubscribeMsg(&empty, kInsA, 0), 1);
  EXPECT_TRUE(unit.HasSession({kInsA, 0}));

  CMtMsg sub = SubsMsg(ev::Ev_MT_Subscribe_Cmd, {ev::Ev_MT_A_Ntf});
  ASSERT_EQ(unit.SubscribeMsg(&sub, kInsA, 0), 1);
  CMtMsg unsub = SubsMsg(ev::Ev_MT_UnSubscribe_Cmd, {ev::Ev_MT_A_Ntf, ev::Ev_MT_Never_Ntf});
  EXPECT_EQ(unit.UnSubscribeMsg(&unsub, kInsA, 0), 1);
  std::vector<TAppInsNodeSession> dst;
  EXPECT_FALSE(unit.GetDstList(ev::Ev_MT_A_Ntf, dst));  // the set is empty
  EXPECT_TRUE(unit.HasSession({kInsA, 0}));
}

TEST(SubsUnit, ReleasedEntriesServeOnlyTheirInstanceAndLoseTheirSubscriptions) {
  CSTLRBTreeSubsStrategy map;
  CMsgSubsUnit unit(&map);
  constexpr uint32_t kNode = 5;
  CMtMsg sub = SubsMsg(ev::Ev_MT_Subscribe_Cmd, {ev::Ev_MT_A_Ntf});
  ASSERT_EQ(unit.SubscribeMsg(&sub, kInsA, kNode), 1);
  ASSERT_EQ(unit.SubscribeMsg(&sub, kInsB, kNode), 1);  // a second session on the same node
  ASSERT_EQ(unit.SubscribeMsg(&sub, kInsB, 0), 1);

  // Every session of the node goes, with its subscriptions.
  EXPECT_EQ(unit.ReleaseSessionByNode(kNode), 2u);
  std::vector<TAppInsNodeSession> dst;
  ASSERT_TRUE(unit.GetDstList(ev::Ev_MT_A_Ntf, dst));
  ASSERT_EQ(dst.size(), 1u);
  EXPECT_EQ(dst[0].dwInsId, kInsB);
  EXPECT_EQ(dst[0].dwNodeId, 0u);

  // The same instance from a new node takes its old slot back, without the
  // old subscriptions.
  CMtMsg empty = SubsMsg(ev::Ev_MT_Subscribe_Cmd, {});
  ASSERT_EQ(unit.SubscribeMsg(&empty, kInsA, 7), 1);
  uint32_t index = 99;
  ASSERT_TRUE(unit.FindSession({kInsA, 7}, index));
  EXPECT_EQ(index, 0u);
  ASSERT_TRUE(unit.GetDstList(ev::Ev_MT_A_Ntf, dst));
  EXPECT_EQ(dst.size(), 1u);

  // A released slot never serves another instance id.
  const auto table = unit.SnapshotTable();
  EXPECT_EQ(table[1].dwInsId, kInsB);
  EXPECT_EQ(table[1].dwNodeId, kNoNode);
}

TEST(SubsUnit, TableOfTwoHundredFiftySixSessions) {
  CSTLRBTreeSubsStrategy map;
  CMsgSubsUnit unit(&map);
  uint32_t index = 0;
  for (uint32_t i = 0; i < kSessionTableSize; ++i) ASSERT_TRUE(unit.FindOrAddSession({0x10000 + i, 0}, index));
  EXPECT_EQ(index, kSessionTableSize - 1);
  EXPECT_TRUE(unit.FindOrAddSession({0x10000, 0}, index));  // known: found again
  EXPECT_EQ(index, 0u);
  unit.ReleaseSession({0x10005, 0});
  EXPECT_FALSE(unit.FindOrAddSession({0x20000, 0}, index));  // a new instance id finds no room
  EXPECT_TRUE(unit.FindOrAddSession({0x10005, 3}, index));   // its own slot
  EXPECT_EQ(index, 5u);
  EXPECT_FALSE(unit.FindOrAddSession({0, 0}, index));
}

TEST(DispatchRecord, LimitKeepsTheNewestAndZeroRemovesIt) {
  CMsgDispatchRecord rec;
  EXPECT_EQ(rec.GetMaxCount(), DispatchRecordDefaultLimit());
  rec.SetMaxCount(3);
  for (const char* name : {ev::Ev_MT_1_Ntf, ev::Ev_MT_2_Ntf, ev::Ev_MT_3_Ntf, ev::Ev_MT_4_Ntf, ev::Ev_MT_5_Ntf})
    rec.AddRecord(name, {kInsA, 0}, {kInsB, 0}, 1);
  auto entries = rec.Snapshot();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, ev::Ev_MT_3_Ntf);
  EXPECT_EQ(entries[2].name, ev::Ev_MT_5_Ntf);
  EXPECT_EQ(entries[2].src.dwInsId, kInsA);
  EXPECT_EQ(entries[2].dst.dwInsId, kInsB);
  EXPECT_EQ(entries[2].type, 1);
  EXPECT_GT(entries[2].time.nYear, 2000);

  rec.SetMaxCount(0);  // empties and lifts the limit
  EXPECT_TRUE(rec.Snapshot().empty());
  for (int i = 0; i < 150; ++i) rec.AddRecord(ev::Ev_MT_X_Ntf, {kInsA, 0}, {kInsB, 0}, 0);
  EXPECT_EQ(rec.Snapshot().size(), 150u);
}

TEST(SessionKey, OnlyDigitsStarDigitsNameASession) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t ins;
    uint32_t node;
  };
  const Case cases[] = {
      {"7012353*0", true, 7012353, 0},
      {"1*2", true, 1, 2},
      {"0*0", true, 0, 0},
      {"4294967295*4294967295", true, 4294967295u, 4294967295u},  // 21 characters
      {"", false, 0, 0},
      {"1*", false, 0, 0},
      {"*12", false, 0, 0},
      {"12", false, 0, 0},
      {"12345678901*1", false, 0, 0},  // asterisk beyond index 10
      {"1*12345678901", false, 0, 0},  // second part longer than 10
      {"abc*0", false, 0, 0},
      {"7012353*x", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TAppInsNodeSession key = EmptySessionKey();
    EXPECT_EQ(SessionKeyFromId(c.text, key), c.ok);
    if (c.ok) {
      EXPECT_EQ(key.dwInsId, c.ins);
      EXPECT_EQ(key.dwNodeId, c.node);
    }
  }
  EXPECT_EQ(SessionIdFromKey({7012353, 0}), "7012353*0");
  EXPECT_EQ(SessionIdFromKey({0x6B0001, 12}), "7012353*12");
}

}  // namespace
