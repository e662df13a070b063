// Statistics records: counting, sequence tracking, the record tick (rates,
// averages, loss) and the instance tick over its groups.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zur/clock.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_stats_test {

// Keeps the tuning values a test changes and the printed texts.
class DsStats : public ::testing::Test {
 protected:
  void SetUp() override {
    skip_ = g_dsSkipStatis;
    grpOn_ = g_dsGrpStatisOn;
    hrEnable_ = g_dsHrEnable;
    hrFilter_ = g_dsHrFilter;
    hrParam_ = g_dsHrParam;
    mask_ = g_dsLogMask;
    verbose_ = g_dsrlVerbose;
  }
  void TearDown() override {
    g_dsSkipStatis = skip_;
    g_dsGrpStatisOn = grpOn_;
    g_dsHrEnable = hrEnable_;
    g_dsHrFilter = hrFilter_;
    g_dsHrParam = hrParam_;
    g_dsLogMask = mask_;
    g_dsrlVerbose = verbose_;
  }
  bool Printed(const std::string& part) const { return print_.Contains(part); }
  dskit::PrintLog print_;

 private:
  uint32_t skip_, grpOn_, hrEnable_, hrFilter_, hrParam_, mask_;
  uint16_t verbose_;
};

TDSPktInfo Rtp(uint32_t ssrc, uint16_t seq, uint64_t us, uint32_t len = 100) {
  TDSPktInfo p{};
  p.kind = DS_PKT_RTP;
  p.ssrc = ssrc;
  p.seq = seq;
  p.recvUs = us;
  p.len = len;
  return p;
}

// A source record fed in order from `first` to `last`, 1 ms apart, leaving
// out the sequence numbers in `missing`.
void Feed(TDSStatRec* rec, uint32_t ssrc, uint32_t first, uint32_t last, const std::vector<uint32_t>& missing,
          uint64_t* us) {
  for (uint32_t n = first; n <= last; ++n) {
    bool skip = false;
    for (uint32_t m : missing) skip = skip || m == n;
    *us += 1000;
    if (skip) continue;
    TDSPktInfo p = Rtp(ssrc, static_cast<uint16_t>(n), *us);
    dsStatCount(rec, &p, p.len, 1, 1);
  }
}

TEST_F(DsStats, FiveHundredPacketsInOneSecondGive500ppsAndAverage50) {
  TDSStatRec rec{};
  for (int i = 0; i < 500; ++i) {
    TDSPktInfo p = Rtp(0, 0, 0, 200);
    dsStatCount(&rec, &p, 200, 0, 0);
  }
  dsStatTickRec(&rec, 1000);
  EXPECT_EQ(rec.pub.totalPkts, 500u);
  EXPECT_EQ(rec.pub.ppsCur, 500u);
  EXPECT_EQ(rec.pub.ppsAvg, 50u);
  EXPECT_EQ(rec.pub.ppsMax, 500u);
  EXPECT_EQ(rec.pub.totalBytes, 100000u);
  EXPECT_EQ(rec.pub.bpsCur, 100000u);
  EXPECT_EQ(rec.pub.bpsAvg, 10000u);
  EXPECT_EQ(rec.periodPkts, 0u);
  EXPECT_EQ(rec.periodBytes, 0u);

  // A quiet period: the current rate drops, the maximum stays, the average decays.
  dsStatTickRec(&rec, 1000);
  EXPECT_EQ(rec.pub.ppsCur, 0u);
  EXPECT_EQ(rec.pub.ppsMax, 500u);
  EXPECT_EQ(rec.pub.ppsAvg, 45u);
  EXPECT_EQ(rec.pub.totalPkts, 500u);

  // The rate is per second of the interval.
  for (int i = 0; i < 500; ++i) dsStatCount(&rec, nullptr, 10, 0, 0);
  dsStatTickRec(&rec, 2000);
  EXPECT_EQ(rec.pub.ppsCur, 250u);
  EXPECT_EQ(rec.pub.bpsCur, 2500u);
}

TEST_F(DsStats, WindowOf100To199With95ReceivedLoses4Percent) {
  TDSStatRec rec{};
  uint64_t us = 1000000;
  Feed(&rec, 7, 100, 199, {120, 121, 150, 170, 190}, &us);
  EXPECT_EQ(rec.lowsn, 100);
  EXPECT_EQ(rec.highsn, 199);
  EXPECT_EQ(rec.recv, 95u);
  dsStatTickRec(&rec, 1000);
  EXPECT_EQ(rec.pub.expectedPkts, 99u);
  EXPECT_EQ(rec.pub.lostPkts, 4u);
  EXPECT_EQ(rec.pub.lossCur, 4);
  EXPECT_EQ(rec.pub.lossMax, 4);
  EXPECT_DOUBLE_EQ(rec.lossAcc, 0.4);
  EXPECT_EQ(rec.pub.lossAvg, 1);  // 0.4 truncates to 0, but there was loss
  // The next window starts where this one ended.
  EXPECT_EQ(rec.lowsn, 199);
  EXPECT_EQ(rec.recv, 0u);

  // A whole window received in order: 100 expected, nothing lost.
  Feed(&rec, 7, 200, 299, {}, &us);
  dsStatTickRec(&rec, 1000);
  EXPECT_EQ(rec.pub.expectedPkts, 99u + 100u);
  EXPECT_EQ(rec.pub.lostPkts, 4u);
  EXPECT_EQ(rec.pub.lossCur, 0);
  EXPECT_EQ(rec.pub.lossMax, 4);
  EXPECT_EQ(rec.pub.lossAvg, 0);  // 0.36 with no loss now
}

TEST_F(DsStats, LossFromTheWindowFields) {
  struct Case {
    uint16_t low, high;
    uint32_t recv;
    uint32_t expected, lost;
    uint8_t pct;
  };
  const Case cases[] = {
      {0, 1000, 999, 1000, 1, 1},     // 0.1 percent shows as 1, not 0
      {1, 1001, 1000, 1000, 0, 0},    // nothing lost
      {65530, 10, 10, 16, 6, 37},     // across the wrap
      {100, 300, 0, 200, 200, 100},   // all lost
      {100, 200, 150, 100, 0, 0},     // more received than expected: no loss
      {0, 0, 0, 0, 0, 0},             // an empty record
      {500, 500, 0, 0, 0, 0},         // a window that did not move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << "-" << c.high << " recv " << c.recv);
    TDSStatRec rec{};
    rec.lowsn = c.low;
    rec.highsn = c.high;
    rec.recv = c.recv;
    dsStatTickRec(&rec, 1000);
    EXPECT_EQ(rec.pub.expectedPkts, c.expected);
    EXPECT_EQ(rec.pub.lostPkts, c.lost);
    EXPECT_EQ(rec.pub.lossCur, c.pct);
  }
}

// A stream restarted by a new SSRC (or a pause of 30 ms and more) with one
// packet in the period has a window of one sequence number: it expects
// nothing beyond it and loses nothing.
TEST_F(DsStats, WindowOfOnePacketLosesNothing) {
  TDSStatRec rec{};
  uint64_t us = 5000000;
  for (int period = 0; period < 3; ++period) {
    us += 40000;  // a packet every 40 ms restarts the window each time
    TDSPktInfo p = Rtp(9, static_cast<uint16_t>(1000 + period), us);
    dsStatCount(&rec, &p, p.len, 1, 1);
    EXPECT_EQ(rec.recv, 1u);
    dsStatTickRec(&rec, 1000);
    EXPECT_EQ(rec.pub.expectedPkts, 0u);
    EXPECT_EQ(rec.pub.lostPkts, 0u);
    EXPECT_EQ(rec.pub.lossCur, 0);
  }
  EXPECT_EQ(rec.pub.lossMax, 0);
  EXPECT_EQ(rec.pub.totalPkts, 3u);
}

TEST_F(DsStats, LossAverageFollowsTheAccumulator) {
  TDSStatRec rec{};
  // 50 percent loss each period: 5, 9.5, 13.55, 17.195
  const uint8_t avg[] = {5, 9, 13, 17};
  for (uint8_t want : avg) {
    rec.lowsn = 1000;
    rec.highsn = 1100;
    rec.recv = 50;
    dsStatTickRec(&rec, 1000);
    EXPECT_EQ(rec.pub.lossCur, 50);
    EXPECT_EQ(rec.pub.lossAvg, want);
  }
  EXPECT_EQ(rec.pub.lossMax, 50);
}

TEST_F(DsStats, SequenceTracking) {
  struct Case {
    std::vector<uint16_t> seqs;
    uint16_t low, high;
    uint32_t recv;
    uint64_t reorder;
  };
  const Case cases[] = {
      {{10, 11, 13, 12}, 10, 13, 3, 1},        // a late packet inside the window
      {{65535, 0, 1}, 65535, 1, 3, 0},         // the wrap is no reset
      {{100, 101, 101}, 100, 101, 2, 1},       // a repeat counts as reordered
      {{100, 101, 90}, 100, 101, 2, 0},        // older than the window: ignored
      {{100, 101, 100}, 100, 101, 2, 1},       // the window's first again
      {{100, 40000}, 100, 100, 1, 0},          // half the space away is old, not new
  };
  for (const Case& c : cases) {
    TDSStatRec rec{};
    uint64_t us = 1000000;
    for (uint16_t n : c.seqs) {
      us += 1000;
      TDSPktInfo p = Rtp(5, n, us);
      dsStatCount(&rec, &p, p.len, 1, 1);
    }
    SCOPED_TRACE(testing::Message() << "first " << c.seqs[0] << " count " << c.seqs.size());
    EXPECT_EQ(rec.lowsn, c.low);
    EXPECT_EQ(rec.highsn, c.high);
    EXPECT_EQ(rec.recv, c.recv);
    EXPECT_EQ(rec.pub.reorderPkts, c.reorder);
  }
}

TEST_F(DsStats, GapOf30msRestartsTheWindow) {
  TDSStatRec rec{};
  uint64_t us = 2000000;
  Feed(&rec, 3, 10, 20, {}, &us);
  TDSPktInfo late = Rtp(3, 15, us + 1000);
  dsStatCount(&rec, &late, late.len, 1, 1);
  ASSERT_EQ(rec.pub.reorderPkts, 1u);

  TDSPktInfo p = Rtp(3, 21, us + 29999);  // just under 30 ms after the last one
  dsStatCount(&rec, &p, p.len, 1, 1);
  EXPECT_EQ(rec.lowsn, 10);
  EXPECT_EQ(rec.highsn, 21);
  EXPECT_EQ(rec.recv, 12u);

  const uint64_t last = rec.lastRecvUs;
  p = Rtp(3, 30, last + 30000);
  dsStatCount(&rec, &p, p.len, 1, 1);
  EXPECT_EQ(rec.lowsn, 30);
  EXPECT_EQ(rec.highsn, 30);
  EXPECT_EQ(rec.recv, 1u);
  EXPECT_EQ(rec.lastRecvUs, last + 30000);
  EXPECT_EQ(rec.pub.reorderPkts, 0u);
}

TEST_F(DsStats, RtcpAndRepairPacketsAreNotTracked) {
  TDSStatRec rec{};
  uint64_t us = 1000000;
  Feed(&rec, 3, 10, 12, {}, &us);
  TDSPktInfo fec = Rtp(3, 500, us + 1000);
  fec.bFec = 1;
  TDSPktInfo rtx = Rtp(3, 600, us + 2000);
  rtx.bRtx = 1;
  TDSPktInfo red = Rtp(3, 700, us + 3000);
  red.bRed = 1;
  TDSPktInfo rtcp = Rtp(3, 800, us + 4000);
  rtcp.kind = DS_PKT_RTCP;
  rtcp.bRtcp = 1;
  for (TDSPktInfo* p : {&fec, &rtx, &red, &rtcp}) dsStatCount(&rec, p, p->len, 1, 1);
  EXPECT_EQ(rec.highsn, 12);
  EXPECT_EQ(rec.recv, 3u);
  EXPECT_EQ(rec.periodPkts, 7u);
  EXPECT_EQ(rec.pub.fecPkts, 1);
  EXPECT_EQ(rec.pub.rtxPkts, 1);
  EXPECT_EQ(rec.pub.redPkts, 1);
}

TEST_F(DsStats, RepairMarkersCountOncePerPacket) {
  // FEC before RTX before RED, and only for RTP.
  TDSStatRec rec{};
  TDSPktInfo p = Rtp(1, 1, 1000);
  p.bFec = p.bRtx = p.bRed = 1;
  dsStatCount(&rec, &p, 0, 0, 0);
  p.bFec = 0;
  dsStatCount(&rec, &p, 0, 0, 0);
  p.bRtx = 0;
  dsStatCount(&rec, &p, 0, 0, 0);
  p.kind = DS_PKT_RTCP;
  p.bRtcp = 1;
  p.bFec = 1;
  dsStatCount(&rec, &p, 0, 0, 0);
  EXPECT_EQ(rec.pub.fecPkts, 1);
  EXPECT_EQ(rec.pub.rtxPkts, 1);
  EXPECT_EQ(rec.pub.redPkts, 1);
  EXPECT_EQ(rec.periodPkts, 4u);
  EXPECT_EQ(rec.periodBytes, 400u);  // no length given: the datagram's
}

TEST_F(DsStats, NewSsrcClearsTheTotalsAndMaxima) {
  TDSStatRec rec{};
  uint64_t us = 1000000;
  Feed(&rec, 0x1111, 100, 199, {150}, &us);
  dsStatTickRec(&rec, 1000);
  ASSERT_EQ(rec.pub.ssrc, 0x1111u);
  ASSERT_EQ(rec.pub.totalPkts, 99u);
  ASSERT_EQ(rec.pub.ppsMax, 99u);
  rec.pub.totalDrops = 3;
  rec.pub.totalErrors = 2;

  // Part of a period from the old stream, then the new one: the period
  // restarts with the new SSRC.
  Feed(&rec, 0x1111, 200, 209, {}, &us);
  Feed(&rec, 0x2222, 7000, 7019, {}, &us);
  EXPECT_EQ(rec.periodSsrc, 0x2222u);
  EXPECT_EQ(rec.periodPkts, 20u);
  EXPECT_EQ(rec.lowsn, 7000);
  EXPECT_EQ(rec.recv, 20u);
  dsStatTickRec(&rec, 1000);
  EXPECT_EQ(rec.pub.ssrc, 0x2222u);
  EXPECT_EQ(rec.pub.totalPkts, 20u);
  EXPECT_EQ(rec.pub.ppsMax, 20u);
  EXPECT_EQ(rec.pub.ppsAvg, 2u);
  EXPECT_EQ(rec.pub.totalDrops, 0u);
  EXPECT_EQ(rec.pub.totalErrors, 0u);
  EXPECT_EQ(rec.pub.expectedPkts, 19u);
  EXPECT_EQ(rec.pub.lossMax, 0);
}

TEST_F(DsStats, WithoutSsrcCheckTheStreamIsNotWatched) {
  TDSStatRec rec{};
  TDSPktInfo a = Rtp(1, 1, 1000);
  TDSPktInfo b = Rtp(2, 2, 2000);
  dsStatCount(&rec, &a, 0, 0, 0);
  dsStatCount(&rec, &b, 0, 0, 0);
  EXPECT_EQ(rec.periodSsrc, 0u);
  EXPECT_EQ(rec.periodPkts, 2u);
  EXPECT_EQ(rec.recv, 0u);
}

TEST_F(DsStats, SkipBits7ChangeNothing) {
  g_dsSkipStatis = 7;
  TDSStatRec rec{};
  rec.lowsn = 100;
  rec.highsn = 150;
  rec.recv = 20;
  rec.periodPkts = 5;
  rec.periodSsrc = 4;
  const TDSStatRec before = rec;
  TDSPktInfo p = Rtp(9, 151, 1000);
  dsStatCount(&rec, &p, p.len, 1, 1);
  dsStatCount(&rec, &p, p.len, 0, 1);
  dsStatTickRec(&rec, 1000);
  EXPECT_EQ(std::memcmp(&rec, &before, sizeof(rec)), 0);

  // Any other setting counts.
  g_dsSkipStatis = 3;
  dsStatCount(&rec, &p, p.len, 1, 1);
  EXPECT_EQ(rec.periodPkts, 1u);
}

TEST_F(DsStats, MergeAddsFieldByField) {
  TDSStatis a{};
  a.totalPkts = 10;
  a.ppsCur = 5;
  a.ppsAvg = 4;
  a.ppsMax = 6;
  a.totalBytes = 1000;
  a.bpsMax = 7;
  a.counterA = 1;
  a.counterASub[2] = 2;
  a.counterD = 3;
  a.ssrc = 0xABCD;
  a.fecPkts = 0xFFFF;
  a.lostPkts = 4;
  a.expectedPkts = 99;
  a.lossCur = 200;
  a.lossAvg = 1;
  a.lossMax = 128;
  a.cipherErrors = 1;
  a.dropSub6 = 2;
  a.removedIds = 3;
  a.reorderPkts = 8;

  TDSStatis b = a;
  b.ssrc = 0x1234;
  ASSERT_EQ(_dsMergeStatFromBtoA(&a, &b), 1u);
  EXPECT_EQ(a.ssrc, 0xABCDu);
  EXPECT_EQ(a.totalPkts, 20u);
  EXPECT_EQ(a.fecPkts, 0xFFFE);  // 16 bits wrap
  EXPECT_EQ(a.lossCur, 144);     // 8 bits wrap
  EXPECT_EQ(a.lossMax, 0);

  // Into itself: every counter and rate doubles.
  TDSStatis self{};
  self.totalPkts = 10;
  self.ppsCur = 5;
  self.ppsAvg = 4;
  self.ppsMax = 6;
  self.bpsCur = 100;
  self.lostPkts = 4;
  self.expectedPkts = 99;
  self.lossCur = 4;
  self.counterBSub = 9;
  self.totalModified = 11;
  self.ssrc = 77;
  ASSERT_EQ(_dsMergeStatFromBtoA(&self, &self), 1u);
  EXPECT_EQ(self.totalPkts, 20u);
  EXPECT_EQ(self.ppsCur, 10u);
  EXPECT_EQ(self.ppsAvg, 8u);
  EXPECT_EQ(self.ppsMax, 12u);
  EXPECT_EQ(self.bpsCur, 200u);
  EXPECT_EQ(self.lostPkts, 8u);
  EXPECT_EQ(self.expectedPkts, 198u);
  EXPECT_EQ(self.lossCur, 8);
  EXPECT_EQ(self.counterBSub, 18);
  EXPECT_EQ(self.totalModified, 22u);
  EXPECT_EQ(self.ssrc, 77u);

  // Every field: a record of ones merged into itself gives twos (the SSRC stays).
  TDSStatis ones;
  std::memset(&ones, 0, sizeof(ones));
  ones.totalPkts = ones.totalBytes = ones.counterA = ones.counterB = ones.counterC = 1;
  ones.totalErrors = ones.totalDrops = ones.totalModified = ones.reorderPkts = ones.counterD = 1;
  ones.ppsCur = ones.ppsAvg = ones.ppsMax = ones.bpsCur = ones.bpsAvg = ones.bpsMax = 1;
  ones.counterASub[0] = ones.counterASub[1] = ones.counterASub[2] = ones.counterBSub = ones.counterCSub = 1;
  ones.fecPkts = ones.rtxPkts = ones.redPkts = 1;
  ones.lostPkts = ones.expectedPkts = 1;
  ones.lossCur = ones.lossAvg = ones.lossMax = 1;
  ones.cipherErrors = ones.errorSub2 = ones.errorSub3 = 1;
  ones.dropFec = ones.dropRed = ones.dropSub3 = ones.dropSub4 = ones.dropOversize = ones.dropSub6 = 1;
  ones.removedExtHdrs = ones.removedIds = 1;
  ones.ssrc = 1;
  TDSStatis twos = ones;
  _dsMergeStatFromBtoA(&twos, &ones);
  EXPECT_EQ(twos.ssrc, 1u);
  twos.ssrc = 2;
  TDSStatis want;
  std::memset(&want, 0, sizeof(want));
  want = ones;
  want.totalPkts = want.totalBytes = want.counterA = want.counterB = want.counterC = 2;
  want.totalErrors = want.totalDrops = want.totalModified = want.reorderPkts = want.counterD = 2;
  want.ppsCur = want.ppsAvg = want.ppsMax = want.bpsCur = want.bpsAvg = want.bpsMax = 2;
  want.counterASub[0] = want.counterASub[1] = want.counterASub[2] = want.counterBSub = want.counterCSub = 2;
  want.fecPkts = want.rtxPkts = want.redPkts = 2;
  want.lostPkts = want.expectedPkts = 2;
  want.lossCur = want.lossAvg = want.lossMax = 2;
  want.cipherErrors = want.errorSub2 = want.errorSub3 = 2;
  want.dropFec = want.dropRed = want.dropSub3 = want.dropSub4 = want.dropOversize = want.dropSub6 = 2;
  want.removedExtHdrs = want.removedIds = 2;
  want.ssrc = 2;
  EXPECT_EQ(std::memcmp(&twos, &want, sizeof(want)), 0);
}

TEST_F(DsStats, MergeRefusesNull) {
  TDSStatis a{};
  a.totalPkts = 1;
  EXPECT_EQ(_dsMergeStatFromBtoA(&a, nullptr), 0u);
  EXPECT_EQ(_dsMergeStatFromBtoA(nullptr, &a), 0u);
  EXPECT_EQ(a.totalPkts, 1u);
  EXPECT_TRUE(Printed("[_dsMergeStatFromBtoA]a:"));
  EXPECT_TRUE(Printed(", invalid\n"));
}

// ---------------------------------------------------------------------------
// The instance tick, over hand-built groups.

struct Model {
  std::unique_ptr<CSockSwitch> inst = std::make_unique<CSockSwitch>();
  std::vector<std::unique_ptr<TDSRcvGrp>> grps;
  std::vector<std::unique_ptr<TDSRule>> rules;
  std::vector<std::unique_ptr<TDSBindRtpDstInfo>> dsts;
  std::vector<std::unique_ptr<TDSSrcItem>> items;
  std::vector<std::unique_ptr<TDSMuxItem>> muxes;

  TDSRcvGrp* Grp() {
    grps.push_back(std::make_unique<TDSRcvGrp>());
    TDSRcvGrp* g = grps.back().get();
    g->inUse = 1;
    g->emSwitchmode = DS_MODE_RTP;
    g->inst = inst.get();
    DsListAddTail(&inst->rtpGrps, &g->grpLink);
    return g;
  }
  TDSRule* Rule(TDSFwList* list, uint8_t bindStatus = DS_BIND_NONE) {
    rules.push_back(std::make_unique<TDSRule>());
    TDSRule* r = rules.back().get();
    dsts.push_back(std::make_unique<TDSBindRtpDstInfo>());
    r->dstInfo = dsts.back().get();
    r->bindStatus = bindStatus;
    r->list = list;
    DsListAddTail(&list->rules, &r->link);
    list->count++;
    return r;
  }
  TDSSrcItem* InHash(DsHashTable* t, uint32_t bucket) {
    if (!t->Created()) t->buckets.resize(16);
    items.push_back(std::make_unique<TDSSrcItem>());
    TDSSrcItem* it = items.back().get();
    DsListAddTail(&t->buckets[bucket].head, &it->link);
    t->buckets[bucket].count++;
    t->count++;
    it->inHash = 1;
    return it;
  }
};

// A record with a pending period: ticked once it shows in the totals.
void Pend(TDSStatRec* rec) { rec->periodPkts = 10; }
bool Ticked(const TDSStatRec& rec) { return rec.pub.totalPkts == 10 && rec.periodPkts == 0; }

class DsStatsTick : public DsStats {
 protected:
  void SetUp() override {
    DsStats::SetUp();
    m_.inst->m_Id = 3;
    m_.inst->statIntervalMs = 1000;
    m_.inst->statLastUs = dsNowUs();
  }
  ZurManualClock clock_;
  Model m_;
};

TEST_F(DsStatsTick, RunsOncePerIntervalOverListsAndSlots) {
  g_dsLogMask = g_dsLogMask | (1u << DS_LOG_STAT);
  TDSRcvGrp* g = m_.Grp();
  TDSRule* plain = m_.Rule(&g->rtpAny.list);
  TDSRule* bindDst = m_.Rule(&g->rtpAny.list, DS_BIND_DST);
  TDSRule* paused = m_.Rule(&g->rtpAny.list, DS_BIND_DST_PAUSE);
  TDSRule* bindSrc = m_.Rule(&g->rtpAny.list, DS_BIND_SRC);
  TDSSrcItem* byId = m_.InHash(&g->rtpById, 3);
  TDSRule* idRule = m_.Rule(&byId->list);
  TDSSrcItem* byAddr = m_.InHash(&g->rtcpByAddr, 15);
  TDSRule* addrRule = m_.Rule(&byAddr->list);
  TDSSrcItem* empty = m_.InHash(&g->rtpByAddr, 0);  // no rules: left alone
  g->bRtpDstUnknow = 1;
  TDSBindRtpDstInfo slotDst{};
  g->rtpDstUnknown.dstInfo = &slotDst;
  g->bRtcpDstUnknow = 0;
  TDSBindRtpDstInfo rtcpSlotDst{};
  g->rtcpDstUnknown.dstInfo = &rtcpSlotDst;

  TDSStatRec* all[] = {&g->rtpAny.list.stat, &plain->dstInfo->stat, &bindDst->dstInfo->stat,
                       &paused->dstInfo->stat, &bindSrc->dstInfo->stat, &byId->list.stat,
                       &idRule->dstInfo->stat, &byAddr->list.stat, &addrRule->dstInfo->stat,
                       &empty->list.stat, &g->rtpDstUnknownStat, &slotDst.stat,
                       &g->rtcpDstUnknownStat, &rtcpSlotDst.stat, &g->srcStat, &g->dstStat,
                       &m_.inst->srcStat, &m_.inst->dstStat};
  for (TDSStatRec* r : all) Pend(r);

  // (The switch's clock reads calendar time, which may lag the platform
  // clock by a millisecond: the steps keep clear of the exact boundary.)
  clock_.Advance(997);
  dsStatTick(m_.inst.get());
  EXPECT_FALSE(Ticked(m_.inst->srcStat));
  EXPECT_FALSE(Printed(" groups, start: "));

  clock_.Advance(5);
  dsStatTick(m_.inst.get());
  EXPECT_NEAR(static_cast<double>(m_.inst->statLastUs), static_cast<double>(dsNowUs()), 1000.0);
  for (TDSStatRec* r : {&g->rtpAny.list.stat, &plain->dstInfo->stat, &bindSrc->dstInfo->stat, &byId->list.stat,
                        &idRule->dstInfo->stat, &byAddr->list.stat, &addrRule->dstInfo->stat,
                        &g->rtpDstUnknownStat, &slotDst.stat, &m_.inst->srcStat, &m_.inst->dstStat}) {
    EXPECT_TRUE(Ticked(*r)) << (r - all[0]);
  }
  // Bound and paused destinations are counted by their bind source; a list
  // without rules, an unused slot and the group records (group statistics
  // off) are not ticked.
  for (TDSStatRec* r : {&bindDst->dstInfo->stat, &paused->dstInfo->stat, &empty->list.stat,
                        &g->rtcpDstUnknownStat, &rtcpSlotDst.stat, &g->srcStat, &g->dstStat}) {
    EXPECT_FALSE(Ticked(*r));
  }
  const std::string ms = std::to_string(m_.inst->statLastUs / 1000);
  EXPECT_TRUE(Printed("1 groups, start: " + ms + "(ms), end: ")) << ms;
  EXPECT_TRUE(Printed("(ms), diff: 0(ms)\n"));

  // Not again before the next interval is over.
  Pend(&m_.inst->srcStat);
  clock_.Advance(997);
  dsStatTick(m_.inst.get());
  EXPECT_EQ(m_.inst->srcStat.periodPkts, 10u);
  clock_.Advance(5);
  dsStatTick(m_.inst.get());
  EXPECT_EQ(m_.inst->srcStat.periodPkts, 0u);
}

// A clock that steps back (the switch's clock follows calendar time) starts
// the interval again instead of ticking at once over a period of unknown length.
TEST_F(DsStatsTick, ClockSteppingBackRestartsTheInterval) {
  const uint64_t now = dsNowUs();
  m_.inst->statLastUs = now + 5000;
  Pend(&m_.inst->srcStat);
  dsStatTick(m_.inst.get());
  EXPECT_EQ(m_.inst->srcStat.periodPkts, 10u);
  EXPECT_LT(m_.inst->statLastUs, now + 5000);
  clock_.Advance(997);
  dsStatTick(m_.inst.get());
  EXPECT_EQ(m_.inst->srcStat.periodPkts, 10u);
  clock_.Advance(5);
  dsStatTick(m_.inst.get());
  EXPECT_TRUE(Ticked(m_.inst->srcStat));
}

TEST_F(DsStatsTick, GroupRecordsWithGroupStatisticsOn) {
  g_dsGrpStatisOn = 1;
  TDSRcvGrp* g = m_.Grp();
  Pend(&g->srcStat);
  Pend(&g->dstStat);
  clock_.Advance(1002);
  dsStatTick(m_.inst.get());
  EXPECT_TRUE(Ticked(g->srcStat));
  EXPECT_TRUE(Ticked(g->dstStat));
}

TEST_F(DsStatsTick, MuxAndDecryptGroupsTickOnlyTheirOwnLists) {
  TDSRcvGrp* mux = m_.Grp();
  mux->bMux = 1;
  m_.muxes.push_back(std::make_unique<TDSMuxItem>());
  mux->rtpMux = m_.muxes.back().get();
  m_.muxes.push_back(std::make_unique<TDSMuxItem>());
  mux->rtcpMux = m_.muxes.back().get();
  TDSRule* down = m_.Rule(&mux->rtpMux->down.list);
  TDSRule* up = m_.Rule(&mux->rtcpMux->up.list);
  TDSRule* muxAny = m_.Rule(&mux->rtpAny.list);  // not looked at in a mux group

  TDSRcvGrp* dec = m_.Grp();
  dec->pGrpCipherRtpSrc = 1;
  m_.items.push_back(std::make_unique<TDSSrcItem>());
  dec->rtpDecrypt = m_.items.back().get();
  TDSRule* decRule = m_.Rule(&dec->rtpDecrypt->list);
  TDSRule* decAny = m_.Rule(&dec->rtcpAny.list);

  TDSStatRec* on[] = {&mux->rtpMux->down.list.stat, &down->dstInfo->stat, &mux->rtcpMux->up.list.stat,
                      &up->dstInfo->stat, &dec->rtpDecrypt->list.stat, &decRule->dstInfo->stat};
  TDSStatRec* off[] = {&mux->rtpAny.list.stat, &muxAny->dstInfo->stat, &dec->rtcpAny.list.stat,
                       &decAny->dstInfo->stat};
  for (TDSStatRec* r : on) Pend(r);
  for (TDSStatRec* r : off) Pend(r);
  clock_.Advance(1002);
  dsStatTick(m_.inst.get());
  for (TDSStatRec* r : on) EXPECT_TRUE(Ticked(*r));
  for (TDSStatRec* r : off) EXPECT_FALSE(Ticked(*r));
}

TEST_F(DsStatsTick, SkipBits7StopTheTick) {
  g_dsSkipStatis = 7;
  const uint64_t last = m_.inst->statLastUs;
  Pend(&m_.inst->srcStat);
  clock_.Advance(5000);
  dsStatTick(m_.inst.get());
  EXPECT_EQ(m_.inst->srcStat.periodPkts, 10u);
  EXPECT_EQ(m_.inst->statLastUs, last);
}

TEST_F(DsStatsTick, LossReportPrintsRecordsAboveTheParameter) {
  g_dsHrEnable = 1;
  g_dsHrFilter = 1;
  g_dsHrParam = 5;
  TDSStatRec low{};
  low.lowsn = 100;
  low.highsn = 200;
  low.recv = 96;  // 4 percent
  dsStatTickRec(&low, 1000);
  EXPECT_FALSE(Printed("dshr:"));

  TDSStatRec high{};
  high.lowsn = 100;
  high.highsn = 200;
  high.recv = 90;
  high.periodPkts = 90;
  high.periodBytes = 9000;
  dsStatTickRec(&high, 1000);
  const std::string gt(64, '>');
  const std::string lt(64, '<');
  const std::vector<std::string> texts = print_.Lines();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find(gt + "\n"), std::string::npos);
  EXPECT_NE(texts[1].find("dshr: pkts=90 bits=72000 err=(0,0,0) drops=(0,0,0,0,0,0,0) mod=0 pps=(90,9,90) "
                           "bps=(9000,900,9000) loss=(10,1,10) reorder=(0)\n"),
            std::string::npos)
      << texts[1];
  EXPECT_NE(texts[2].find(lt + "\n"), std::string::npos);

  // Without the filter every record is printed; verbose gives the long form.
  print_.Clear();
  g_dsHrFilter = 0;
  g_dsrlVerbose = 1;
  TDSStatRec quiet{};
  dsStatTickRec(&quiet, 1000);
  EXPECT_TRUE(Printed("dshr:  status: (pkts=0 bytes=0 ssrc=0x0 lowsn=0 highsn=0 recv:0 exp:0)\n"));
  EXPECT_TRUE(Printed("dshr:  loss: cur=0 max=0 avg=0\n"));
  EXPECT_TRUE(Printed("dshr:  modify total: 0(rmvId=0 rmvExtHdr=0)\n"));

  print_.Clear();
  g_dsHrEnable = 0;
  dsStatTickRec(&high, 1000);
  EXPECT_TRUE(print_.Lines().empty());

  // The public part alone prints the same way.
  g_dsrlVerbose = 0;
  TDSStatis pub{};
  pub.totalPkts = 3;
  TDSStatRec pubRec{};
  pubRec.pub = pub;
  TDSText text;
  dsTextInit(&text);
  dsPrintStat(&pubRec, "q:", "", &text);
  EXPECT_NE(std::string(dsTextGet(&text)).find("q: pkts=3 bits=0 err=(0,0,0) "), std::string::npos);
}

}  // namespace ds_stats_test
