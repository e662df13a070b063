// The API calls: what each one sends (seen by the instance task through the
// test hook), which instance gets it, what it refuses without sending, and
// the calls that work on caller memory only.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_api_test {

// The tasks read the log mask while they run: it changes atomically.
void SetLogMask(uint32_t mask) { __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED); }

using dskit::Bytes;

struct Seen {
  int32_t instIdx;
  TDSCommand cmd;
};

std::mutex g_mu;
std::vector<Seen> g_seen;
std::map<uint32_t, uint32_t> g_answers;  // code -> result the task acknowledges

uint32_t RecordingHook(int32_t instIdx, const TDSCommand* cmd, uint32_t result) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_seen.push_back(Seen{instIdx, *cmd});
  const auto it = g_answers.find(cmd->cmd);
  return it == g_answers.end() ? result : it->second;
}

class DsApi : public dskit::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    Reset();
    dsSetCmdHookForTest(&RecordingHook);
  }
  void TearDown() override {
    dsSetCmdHookForTest(nullptr);
    Reset();
    SwitchFixture::TearDown();
  }
  static void Reset() {
    std::lock_guard<std::mutex> lock(g_mu);
    g_seen.clear();
    g_answers.clear();
  }
  static void Answer(uint32_t code, uint32_t result) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_answers[code] = result;
  }
  static std::vector<Seen> SeenNow() {
    std::lock_guard<std::mutex> lock(g_mu);
    return g_seen;
  }
  static std::vector<uint32_t> Codes() {
    std::vector<uint32_t> out;
    for (const Seen& s : SeenNow()) out.push_back(s.cmd.cmd);
    return out;
  }
};

TEST_F(DsApi, AModifiedSourceMayNameAPortOnlyWithTheWildcardAddress) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  const TDSNetAddr dst = Ep(dskit::Loopback4(6000));
  // Without raw send sockets the task refuses a rule with a modified address.
  print().Allow("[AddRtpRtcpRule] sendsock is invalid!");
  struct Case {
    const char* ip;
    uint16_t port;
    bool sent;
  };
  const Case cases[] = {
      {"10.0.0.1", 0, true},      {"10.0.0.1", 5000, false}, {"0.0.0.0", 5000, true},
      {"::1", 0, true},           {"2001:db8::1", 5000, false}, {"::", 5000, true},
  };
  for (const Case& c : cases) {
    Reset();
    const TDSNetAddr mod = Ep(dskit::MakeAddr(c.ip, c.port));
    const uint32_t r = dsAddRtpSwitch(grp, nullptr, &mod, &dst, 1);
    const auto seen = SeenNow();
    ASSERT_EQ(seen.size(), c.sent ? 1u : 0u) << c.ip << " " << c.port;
    if (c.sent) {
      EXPECT_EQ(seen[0].cmd.cmd, DSCMD_ADD_RTPSWITCH);
      EXPECT_TRUE(dskit::SameAddr(seen[0].cmd.Mod.addr, mod.addr));
      EXPECT_EQ(seen[0].cmd.DsId, -1);
      EXPECT_EQ(seen[0].cmd.RtpId, grp);
      EXPECT_EQ(seen[0].cmd.ruleType, DS_RULE_RTP);
      dsRemoveRtpSwitch(grp, nullptr, &mod, &dst);
    } else {
      EXPECT_EQ(r, 0u);
    }
  }
}

TEST_F(DsApi, RuleCallsFillTheirFields) {
  const uint32_t grp = (static_cast<uint32_t>(ds() - 1) << 16) | 9;  // no such group: the task answers 0
  for (const char* text : {"[AddRtpRtcpRule] get rtp rcv group failed, creat first!",
                           "[GetRtpSrcInfo] get rtp rcv group failed, no exist!", "[SetEpMute] not get the src!",
                           "[SetEpSilent] not found rtp rule!"}) {
    print().Allow(text);
  }
  const TDSNetAddr src = Ep(dskit::Loopback4(4000));
  const TDSNetAddr dst = Ep(dskit::Loopback4(4002));
  EXPECT_EQ(dsAddRtcpSwitch(grp, &src, nullptr, &dst, 4), 0u);
  dsAddRtpRtcpSwitch(grp, &src, nullptr, &dst, 5, 0x83);
  dsRemoveRtcpSwitch(grp, &src, nullptr, &dst);
  dsRemoveAllRtcpSwitchIn(grp, &src);
  dsRemoveAllSwitchIn(grp);
  dsSetRtpEpMute(grp, &src, DS_RULE_RTP, 1);
  dsSetRtpEpSilent(grp, nullptr, nullptr, &dst, DS_RULE_RTCP, 1);
  const auto seen = SeenNow();
  ASSERT_EQ(seen.size(), 7u);
  struct Want {
    uint32_t code;
    int32_t dsId;
    uint32_t priority;
    uint64_t ruleType;
    uint32_t flags;
  };
  const Want want[] = {
      {DSCMD_ADD_RTPSWITCH, -1, 4, DS_RULE_RTCP, 0},   {DSCMD_ADD_RTPSWITCH, -1, 5, 0x83, 0},
      {DSCMD_DEL_RTPSWITCH, -1, 0, DS_RULE_RTCP, 0},   {DSCMD_DEL_ALLRTPSWITCHIN, -1, 0, DS_RULE_RTCP, 0},
      {DSCMD_DEL_ALLRTPSWITCHIN, -1, 0, 3, 0},         {DSCMD_SET_RTP_EP_MUTE, ds() - 1, 0, DS_RULE_RTP, 1},
      {DSCMD_SET_RTP_EP_SILENT, ds() - 1, 0, DS_RULE_RTCP, 1},
  };
  for (size_t i = 0; i < seen.size(); ++i) {
    const TDSCommand& c = seen[i].cmd;
    EXPECT_EQ(seen[i].instIdx, ds() - 1) << i;
    EXPECT_EQ(c.cmd, want[i].code) << i;
    EXPECT_EQ(c.DsId, want[i].dsId) << i;
    EXPECT_EQ(c.RtpId, grp) << i;
    EXPECT_EQ(c.Priority, want[i].priority) << i;
    EXPECT_EQ(c.ruleType, want[i].ruleType) << i;
    EXPECT_EQ(c.Flags, want[i].flags) << i;
    EXPECT_EQ(c.dsBindRtpSId, 0xFFFFFFFFu) << i;
    EXPECT_EQ(c.BindEp.ifindex, -1) << i;
  }
  // Null endpoints stay cleared, with no interface.
  EXPECT_EQ(seen[4].cmd.Src.addr.ss_family, 0);
  EXPECT_EQ(seen[4].cmd.Src.ifindex, -1);
  EXPECT_TRUE(dskit::SameAddr(seen[0].cmd.Src.addr, src.addr));
  EXPECT_TRUE(dskit::SameAddr(seen[0].cmd.Dst.addr, dst.addr));
  EXPECT_TRUE(dskit::SameAddr(seen[5].cmd.Src.addr, src.addr));

}

TEST_F(DsApi, ArgumentFailuresSendNothing) {
  const TDSNetAddr ep = Ep(dskit::Loopback4(4000));
  const TDSNetAddr modPort = Ep(dskit::Loopback4(5000));
  const uint32_t grp = static_cast<uint32_t>(ds() - 1) << 16 | 1;
  const uint32_t noInst = 0x400000;  // above 0x3FFFFF: no instance
  TDSSipAddr sip{};
  TDSSipAddr sipModPort{};
  sipModPort.addr = dskit::Loopback4(5000);
  const sockaddr_storage local = dskit::Loopback4(5000);
  TDSStatis a{}, b{};
  struct Case {
    const char* name;
    uint32_t result;
    uint32_t want;
  };
  const Case cases[] = {
      {"add, id -1", dsAddRtpSwitch(0xFFFFFFFF, &ep, nullptr, nullptr, 1), 0},
      {"add, id above 0x3FFFFF", dsAddRtpSwitch(noInst, &ep, nullptr, nullptr, 1), 0},
      {"add, no endpoint", dsAddRtpSwitch(grp, nullptr, nullptr, nullptr, 1), 0},
      {"add rtcp, mod with address and port", dsAddRtcpSwitch(grp, &ep, &modPort, nullptr, 1), 0},
      {"remove, no endpoint", dsRemoveRtpSwitch(grp, nullptr, nullptr, nullptr), 0},
      {"remove, id -1", dsRemoveRtpRtcpSwitch(0xFFFFFFFF, &ep, nullptr, nullptr, 3), 0},
      {"remove all in, id -1", dsRemoveAllRtpSwitchIn(0xFFFFFFFF, &ep), 0},
      {"remove all, above 0x3FFFFF", dsRemoveAllSwitchIn(noInst), 0},
      {"mute, above 0x3FFFFF", dsSetRtpEpMute(noInst, &ep, 1, 1), 0},
      {"mute, null endpoint", dsSetRtpEpMute(grp, nullptr, 1, 1), 0},
      {"silent, no endpoint", dsSetRtpEpSilent(grp, nullptr, nullptr, nullptr, 1, 1), 0},
      {"sip add, id -1", dsAddSipSwitch(0xFFFFFFFF, &sip, nullptr, nullptr, 1), 0},
      {"sip add, no endpoint", dsAddSipSwitch(grp, nullptr, nullptr, nullptr, 1), 0},
      {"sip add, mod with address and port", dsAddSipSwitch(grp, &sip, &sipModPort, nullptr, 1), 0},
      {"sip remove, no endpoint", dsRemoveSipSwitch(grp, nullptr, nullptr, nullptr), 0},
      {"create rtp, null address", dsCreateRtpSwitch(ds(), nullptr, 0), 0xFFFFFFFF},
      {"create rtp, DsId -1", dsCreateRtpSwitch(-1, &local, 0), 0xFFFFFFFF},
      {"create sip, DsId 65", dsCreateSipSwitch(65, &local), 0xFFFFFFFF},
      {"destroy rtp, id -1", dsDestroyRtpSwitch(ds(), 0xFFFFFFFF), 0},
      {"destroy rtp, DsId -1", dsDestroyRtpSwitch(-1, grp), 0},
      {"destroy sip, id above 0x3FFFFF", dsDestroySipSwitch(ds(), noInst), 0},
      {"create socket, null address", static_cast<uint32_t>(dsCreateSocket(ds(), nullptr)), 0xFFFFFFFF},
      {"release socket, DsId 0", dsReleaseSocket(0, 9), 0},
      {"flush, DsId -1", dsFlush(-1), 0},
      {"statistics, DsId 65", dsGetStatistics(65, &a, &b), 0},
      {"group statistics, above 0x3FFFFF", dsGetRtpRtcpSwitchStatistics(noInst, &a, &b), 0},
      {"group statistics, null out", dsGetRtpRtcpSwitchStatistics(grp, nullptr, &b), 0},
      {"user data, 17 bytes", dsSetUserData(ds(), 0, 1, 0, 0, 2, 0, 3, -1, 7, "0123456789abcdefg", 17), 0},
      {"user data, null with length", dsSetUserData(ds(), 0, 1, 0, 0, 2, 0, 3, -1, 7, nullptr, 3), 0},
      {"legacy, DsId -1", dsAdd(-1, 0, 1, 0, 0, 2, -1, 0), 0},
      {"bind, null bind endpoint", dsAddBindRule(grp, nullptr, grp, &ep, nullptr, nullptr), 0},
      {"bind, no endpoint", dsAddBindRule(grp, &ep, grp, nullptr, nullptr, nullptr), 0},
      {"bind, bound id -1", dsAddBindRule(grp, &ep, 0xFFFFFFFF, &ep, nullptr, nullptr), 0},
      {"unbind, binding id above 0x3FFFFF", dsRemoveBindRule(noInst, &ep, grp, &ep, nullptr, nullptr), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.want) << c.name;
  EXPECT_TRUE(SeenNow().empty()) << SeenNow().size() << " commands went out";
}

TEST_F(DsApi, DestroyRtpSwitchGoesToTheInstanceOfTheId) {
  const int32_t second = dsCreate();
  ASSERT_GT(second, 0);
  sockaddr_storage local = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t grp = dsCreateRtpSwitch(second, &local, 0);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  EXPECT_EQ(grp >> 16, static_cast<uint32_t>(second - 1));
  Reset();
  // The DsId names the first instance; the id's high bits the second.
  dsDestroyRtpSwitch(ds(), grp);
  const auto seen = SeenNow();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].instIdx, second - 1);
  EXPECT_EQ(seen[0].cmd.cmd, DSCMD_DESTORY_RTPSWITCH);
  EXPECT_EQ(seen[0].cmd.DsId, ds());
  EXPECT_EQ(seen[0].cmd.RtpId, grp);
  // The second instance destroyed its group: a DsId that names any live
  // instance will do.
  EXPECT_EQ(dsDestroyRtpSwitch(second, grp), 0u);
  dsDestroy(second);
}

TEST_F(DsApi, CreateSocketRefusesAnswersBelowTwo) {
  sockaddr_storage none{};  // the task makes no socket for it
  print().Allow("CreateSocket ip type(0) error");
  for (uint32_t answer : {0u, 1u, 0xFFFFFFFFu}) {
    Answer(DSCMD_CREATE_SOCKET, answer);
    EXPECT_EQ(dsCreateSocket(ds(), &none), -1) << answer;
  }
  Answer(DSCMD_CREATE_SOCKET, 2);
  EXPECT_EQ(dsCreateSocket(ds(), &none), 2);
  EXPECT_EQ(SeenNow().size(), 4u);
  EXPECT_EQ(SeenNow()[0].cmd.DsId, ds());
}

TEST_F(DsApi, StatisticsBuffersAreZeroedOnlyWhenTheQueryGoesOut) {
  TDSStatis a, b;
  memset(&a, 0xAB, sizeof a);
  memset(&b, 0xAB, sizeof b);
  const Bytes untouched(sizeof a, 0xAB);
  EXPECT_EQ(dsGetStatistics(65, &a, &b), 0u);
  EXPECT_EQ(dsGetStatistics(ds(), nullptr, &b), 0u);
  EXPECT_EQ(dsGetStatistics(ds(), &a, nullptr), 0u);
  EXPECT_EQ(memcmp(&a, untouched.data(), sizeof a), 0);
  EXPECT_EQ(memcmp(&b, untouched.data(), sizeof b), 0);
  EXPECT_TRUE(SeenNow().empty());

  Answer(DSCMD_GET_DS_STATIS, 2);  // 2 is returned as 1
  EXPECT_EQ(dsGetStatistics(ds(), &a, &b), 1u);
  const Bytes zero(sizeof a, 0);
  EXPECT_EQ(memcmp(&a, zero.data(), sizeof a), 0);
  EXPECT_EQ(memcmp(&b, zero.data(), sizeof b), 0);
  ASSERT_EQ(SeenNow().size(), 1u);
  EXPECT_EQ(SeenNow()[0].cmd.DsId, ds());
  EXPECT_EQ(SeenNow()[0].cmd.ctrlFlags, DS_CTRL_NO_PRINT);
  EXPECT_EQ(DsInstances()[ds() - 1].statOutSrc, nullptr);
  EXPECT_EQ(DsInstances()[ds() - 1].statOutDst, nullptr);

  // With log bit 0x40 the task prints the result on the screen.
  SetLogMask(2 | 0x40);
  Reset();
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  memset(&a, 0xAB, sizeof a);
  EXPECT_EQ(dsGetRtpRtcpSwitchStatistics(grp, &a, nullptr), 1u);
  EXPECT_EQ(memcmp(&a, zero.data(), sizeof a), 0);
  const auto seen = SeenNow();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].cmd.cmd, DSCMD_GET_RTPRTCP_SWITCH_STATIS);
  EXPECT_EQ(seen[1].cmd.DsId, ds() - 1);
  EXPECT_EQ(seen[1].cmd.RtpId, grp);
  EXPECT_EQ(seen[1].cmd.ctrlFlags, DS_CTRL_SCREEN);
  SetLogMask(2);
}

TEST_F(DsApi, UserDataUpToSixteenBytesGoesOut) {
  EXPECT_EQ(dsSetUserData(ds(), 0, 1, 0, 0, 2, 0, 3, -1, 7, "0123456789abcdef", 16), 0u);
  EXPECT_EQ(dsSetUserData(ds(), 0, 1, 0, 0, 2, 0, 3, -1, 7, nullptr, 0), 0u);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{DSCMD_SET_USERDATA, DSCMD_SET_USERDATA}));
}

TEST_F(DsApi, LegacyCallsFillIpv4Addresses) {
  const uint32_t lip = inet_addr("192.0.2.1");
  const uint32_t sip = inet_addr("192.0.2.2");
  const uint32_t dip = inet_addr("192.0.2.3");
  EXPECT_EQ(dsAddSrcManyToOne(ds(), lip, 5000, 99, sip, 5001, dip, 5002, 4, 0x11), 0u);
  EXPECT_EQ(dsAddDump(ds(), lip, 5000), 0u);
  const auto seen = SeenNow();
  ASSERT_EQ(seen.size(), 2u);
  const TDSCommand& c = seen[0].cmd;
  EXPECT_EQ(c.cmd, DSCMD_ADD_SRC_M2ONE);
  EXPECT_EQ(c.DsId, ds());
  EXPECT_TRUE(dskit::SameAddr(c.Local, dskit::MakeAddr("192.0.2.1", 5000)));
  EXPECT_TRUE(dskit::SameAddr(c.Src.addr, dskit::MakeAddr("192.0.2.2", 5001)));
  EXPECT_TRUE(dskit::SameAddr(c.Dst.addr, dskit::MakeAddr("192.0.2.3", 5002)));
  EXPECT_EQ(c.Src.ifindex, static_cast<int32_t>(lip));
  EXPECT_EQ(c.Dst.ifindex, 4);
  EXPECT_EQ(c.Flags, 0x11u);
  EXPECT_EQ(seen[1].cmd.Src.ifindex, static_cast<int32_t>(lip));
  EXPECT_EQ(seen[1].cmd.Dst.addr.ss_family, 0);
}

// The bind sequence across two instances, with the answers of each step.
TEST_F(DsApi, BindSequencesByTheAnswersOfTheirSteps) {
  const int32_t second = dsCreate();
  ASSERT_GT(second, 0);
  const uint32_t binding = (static_cast<uint32_t>(ds() - 1) << 16) | 3;
  const uint32_t bound = (static_cast<uint32_t>(second - 1) << 16) | 4;
  const TDSNetAddr bindEp = Ep(dskit::Loopback4(7000));
  const TDSNetAddr dst = Ep(dskit::Loopback4(7002));
  // The groups are not there: the bind handlers say so, the answers are the test's.
  for (const char* text : {"PauseBindRuleDst rule is null!", "get rtp rcv group failed, creat first!",
                           "AddBindRuleDst rule is null!"}) {
    print().Allow(text);
  }
  struct Case {
    const char* name;
    uint32_t pause, src, dstAnswer;
    std::vector<uint32_t> codes;
    uint32_t result;
  };
  const Case cases[] = {
      {"all steps succeed", 1, 1, 1, {DSCMD_BIND_PAUSE_DST, DSCMD_BIND_RULE_SRC, DSCMD_BIND_RULE_DST}, 1},
      {"step 3 fails",
       1,
       1,
       0,
       {DSCMD_BIND_PAUSE_DST, DSCMD_BIND_RULE_SRC, DSCMD_BIND_RULE_DST, DSCMD_BIND_RULE_SRC_RMV,
        DSCMD_BIND_CONTINUE_DST},
       0},
      {"step 2 fails", 1, 0, 1, {DSCMD_BIND_PAUSE_DST, DSCMD_BIND_RULE_SRC, DSCMD_BIND_CONTINUE_DST}, 0},
      {"the pause fails", 0, 1, 1, {DSCMD_BIND_PAUSE_DST}, 0},
      {"another pause answer is returned as is", 5, 1, 1, {DSCMD_BIND_PAUSE_DST}, 5},
  };

  for (const Case& c : cases) {
    Reset();
    Answer(DSCMD_BIND_PAUSE_DST, c.pause);
    Answer(DSCMD_BIND_RULE_SRC, c.src);
    Answer(DSCMD_BIND_RULE_DST, c.dstAnswer);
    EXPECT_EQ(dsAddBindRule(binding, &bindEp, bound, nullptr, nullptr, &dst), c.result) << c.name;
    EXPECT_EQ(Codes(), c.codes) << c.name;
    for (const Seen& s : SeenNow()) {
      const bool onBinding = s.cmd.cmd == DSCMD_BIND_RULE_SRC || s.cmd.cmd == DSCMD_BIND_RULE_SRC_RMV;
      EXPECT_EQ(s.instIdx, onBinding ? ds() - 1 : second - 1) << c.name << " " << s.cmd.cmd;
      EXPECT_EQ(s.cmd.RtpId, onBinding ? binding : bound) << c.name << " " << s.cmd.cmd;
      if (s.cmd.cmd != DSCMD_BIND_RULE_SRC_RMV) {
        EXPECT_EQ(s.cmd.dsBindRtpSId, onBinding ? bound : binding) << c.name << " " << s.cmd.cmd;
      }
      EXPECT_EQ(s.cmd.DsId, -1);
      EXPECT_TRUE(dskit::SameAddr(s.cmd.BindEp.addr, bindEp.addr));
      EXPECT_TRUE(dskit::SameAddr(s.cmd.Dst.addr, dst.addr));
    }
  }

  // Unbind: the source side's answer is ignored, the destination side's returned.
  Reset();
  Answer(DSCMD_BIND_RULE_SRC_RMV, 0);
  Answer(DSCMD_BIND_RULE_DST_RMV, 1);
  EXPECT_EQ(dsRemoveBindRule(binding, &bindEp, bound, nullptr, nullptr, &dst), 1u);
  const auto seen = SeenNow();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd.cmd, DSCMD_BIND_RULE_SRC_RMV);
  EXPECT_EQ(seen[0].instIdx, ds() - 1);
  EXPECT_EQ(seen[1].cmd.cmd, DSCMD_BIND_RULE_DST_RMV);
  EXPECT_EQ(seen[1].instIdx, second - 1);
  EXPECT_EQ(seen[1].cmd.type, binding);
  dsDestroy(second);
}

// ---------------------------------------------------- caller memory only

TEST(DsApiLocal, PacketTypes) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t type;
  };
  dskit::Rtp ext;
  ext.Ext({dskit::MarkerElem(dskit::kExtRed)});
  dskit::Rtp lyingCc;
  lyingCc.ccOverride = 15;
  dskit::Rtp lyingExt;
  lyingExt.Ext({dskit::MarkerElem(dskit::kExtFec)});
  lyingExt.extWordsOverride = 200;
  const Case cases[] = {
      {"three bytes", {0x80, 0xC8, 0x00}, 0},
      {"version 1", {0x40, 0xC8, 0x00, 0x01}, 0},
      {"sender report", dskit::RtcpSr(1), 4},
      {"type 195", {0x80, 195, 0, 0}, 4},
      {"rtp", dskit::RtpOfSize(20), 3},
      {"rtp with extension", ext.Build(), 3},
      {"rtp header alone", dskit::RtpOfSize(12), 3},
      {"eleven bytes", Bytes{0x80, 0x60, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0},
      {"csrc count past the end", lyingCc.Build(), 0},
      {"extension past the end", lyingExt.Build(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dsGetPacketType(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.type) << c.name;
  }
  EXPECT_EQ(dsGetPacketType(nullptr, 20), 0u);
}

TEST(DsApiLocal, SdesNoteIsWrittenOnlyInsideItsPacket) {
  // RR, then SDES with a 30-byte NOTE as its first item.
  Bytes sdesBody(4 + 2 + 30 + 4, 0);  // SSRC, item head, text, end and padding
  sdesBody[4] = 7;
  sdesBody[5] = 30;
  const Bytes compound = dskit::Compound({dskit::RtcpRr(1), dskit::RtcpRaw(1, dskit::kRtcpSdes, sdesBody)});
  Bytes pkt = compound;
  EXPECT_EQ(dsSetRtcpSdesNote(pkt.data(), static_cast<uint32_t>(pkt.size()), 0x01020304, 0x0506), 1u);
  const size_t sdes = dskit::RtcpRr(1).size();
  uint32_t v;
  uint16_t v2;
  memcpy(&v, pkt.data() + sdes + 12, 4);
  memcpy(&v2, pkt.data() + sdes + 16, 2);
  EXPECT_EQ(v, 0x01020304u);
  EXPECT_EQ(v2, 0x0506);

  // The SDES cut short: its length word runs past the datagram, nothing written.
  Bytes cut(compound.begin(), compound.begin() + static_cast<long>(sdes + 20));
  const Bytes before = cut;
  EXPECT_EQ(dsSetRtcpSdesNote(cut.data(), static_cast<uint32_t>(cut.size()), 1, 2), 1u);
  EXPECT_EQ(cut, before);
  Bytes rtp = dskit::RtpOfSize(40);
  EXPECT_EQ(dsSetRtcpSdesNote(rtp.data(), static_cast<uint32_t>(rtp.size()), 1, 2), 0u);
}

TEST(DsApiLocal, ProcessWideCalls) {
  EXPECT_EQ(dsHton64(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(dsNtoh64(dsHton64(0x1122334455667788ull)), 0x1122334455667788ull);
  const sockaddr_storage a = dskit::Loopback4(1);
  EXPECT_EQ(dsGetIfIndexByAddr(&a), -1);  // the platform lists no interfaces
  EXPECT_EQ(dsGetIfIndexByAddr(nullptr), -1);
  EXPECT_EQ(dsSetExFlag(0x55), 1u);
  EXPECT_EQ(g_dsExFlag, 0x55u);
  dsSetExFlag(0);
  EXPECT_EQ(dsReleaseAllLocks(), 1u);

  const uint64_t recv0 = dsGetTotalRecvBytes();
  const uint64_t send0 = dsGetTotalSendBytes();
  DsInstances()[40].recvBytes += 7;
  DsInstances()[63].recvBytes += 5;
  DsInstances()[41].sendBytes += 3;
  EXPECT_EQ(dsGetTotalRecvBytes(), recv0 + 12);
  EXPECT_EQ(dsGetTotalSendBytes(), send0 + 3);
  DsInstances()[40].recvBytes -= 7;
  DsInstances()[63].recvBytes -= 5;
  DsInstances()[41].sendBytes -= 3;
}

}  // namespace ds_api_test
