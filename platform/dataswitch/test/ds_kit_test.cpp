// The test kit itself: the packets it builds against bytes checked by hand
// from the wire layouts, its parsers on those bytes, and its UDP peers.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_kit_test {

using dskit::Bytes;

struct BuildCase {
  const char* name;
  Bytes built;
  const char* hex;
};

dskit::Rtp BaseRtp() { return dskit::Rtp{}; }
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size()))); }

std::vector<BuildCase> BuildCases() {
  std::vector<BuildCase> c;
  c.push_back({"plain RTP, no payload", BaseRtp().Build(), "80 60 00 01 00 00 03 e8 11 22 33 44"});
  {
    dskit::Rtp r;
    r.marker = true;
    r.pt = 0;
    r.seq = 0xffff;
    r.ts = 0xdeadbeef;
    r.ssrc = 1;
    r.payload = {1, 2};
    c.push_back({"marker, PT 0, payload", r.Build(), "80 80 ff ff de ad be ef 00 00 00 01 01 02"});
  }
  {
    dskit::Rtp r;
    r.csrcs = {0xa, 0xb};
    c.push_back({"two CSRCs", r.Build(), "82 60 00 01 00 00 03 e8 11 22 33 44 00 00 00 0a 00 00 00 0b"});
  }
  {
    dskit::Rtp r;
    r.payload = {0xaa};
    r.padding = 4;
    c.push_back({"4 padding bytes", r.Build(), "a0 60 00 01 00 00 03 e8 11 22 33 44 aa 00 00 00 04"});
  }
  {
    dskit::Rtp r;
    r.Ext({dskit::EpIdElem(0x0102030405060708ull)});
    c.push_back({"endpoint-id element 110", r.Build(),
                 "90 60 00 01 00 00 03 e8 11 22 33 44 10 00 00 03 6e 0a 00 00 01 02 03 04 05 06 07 08"});
  }
  {
    dskit::Rtp r;
    r.Ext({dskit::MarkerElem(dskit::kExtFec), dskit::MarkerElem(dskit::kExtRed)});
    r.payload = {0x55};
    c.push_back({"FEC and RED elements, padded to a word", r.Build(),
                 "90 60 00 01 00 00 03 e8 11 22 33 44 10 00 00 02 69 01 01 63 01 01 00 00 55"});
  }
  {
    dskit::Rtp r;
    r.ccOverride = 1;
    c.push_back({"12 bytes claiming one CSRC", r.Build(), "81 60 00 01 00 00 03 e8 11 22 33 44"});
  }
  {
    dskit::Rtp r;
    r.ext = true;
    r.extWordsOverride = 5;
    r.rawExt = {1, 2, 3, 4};
    c.push_back({"extension longer than the packet", r.Build(),
                 "90 60 00 01 00 00 03 e8 11 22 33 44 10 00 00 05 01 02 03 04"});
  }
  c.push_back({"single SR (28 bytes)", dskit::RtcpSr(0x01020304, 0x1112131415161718ull, 0x21222324, 5, 6),
               "80 c8 00 06 01 02 03 04 11 12 13 14 15 16 17 18 21 22 23 24 00 00 00 05 00 00 00 06"});
  c.push_back({"RR with one block", dskit::RtcpRr(0x01020304, {{0xa, 1, 2, 3, 4, 5, 6}}),
               "81 c9 00 07 01 02 03 04 00 00 00 0a 01 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06"});
  c.push_back({"FIR with one entry", dskit::RtcpFir(1, 2, {{0xa, 7}}),
               "84 ce 00 04 00 00 00 01 00 00 00 02 00 00 00 0a 07 00 00 00"});
  c.push_back({"APP subtype 31 with an endpoint id", dskit::RtcpAppEpId(31, 0x01020304, 0x1122334455667788ull),
               "9f cc 00 04 01 02 03 04 44 53 45 50 11 22 33 44 55 66 77 88"});
  c.push_back({"APP subtype 30", dskit::RtcpAppEpId(30, 0, 1), "9e cc 00 04 00 00 00 00 44 53 45 50 00 00 00 00 00 00 00 01"});
  {
    dskit::Sip s;
    s.type = dskit::kSipHubUpdate;
    s.confId = 0x01020304;
    s.userId = 0x0506;
    s.elements = {dskit::SipIdentity("12", "ab")};
    c.push_back({"SIP-mode hub update with identity", s.Build(),
                 "20 0b 00 07 01 02 03 04 00 00 05 06 2a 0e 00 02 02 00 02 31 32 01 00 02 61 62 00 00"});
  }
  {
    dskit::Sip s;
    s.elements = {dskit::SipElement(7, {0xee}), dskit::SipIdentity({{dskit::kSipItemCallId, "x"}})};
    c.push_back({"SIP-mode: other element, then identity with the call id only", s.Build(),
                 "20 00 00 06 00 00 00 00 00 00 00 00 07 03 ee 00 2a 08 00 01 01 00 01 78"});
  }
  c.push_back({"H.264 FU-A of an IDR", Head(dskit::H264FuA(5), 2), "7c 85"});
  c.push_back({"H.264 STAP-A", dskit::H264StapA({7, 8}), "78 00 02 67 33 00 02 68 33"});
  c.push_back({"H.265 FU of type 19", Head(dskit::H265Fu(19), 3), "62 01 93"});
  c.push_back({"H.265 NAL type 1", Head(dskit::H265Nal(1), 2), "02 01"});
  return c;
}

TEST(DsKit, BuildsTheWireLayouts) {
  for (const auto& c : BuildCases()) {
    EXPECT_EQ(dskit::Hex(c.built), c.hex) << c.name;
    EXPECT_EQ(dskit::Hex(dskit::FromHex(c.hex)), c.hex) << c.name;
  }
}

TEST(DsKit, ParsesWhatItBuilds) {
  dskit::Rtp r;
  r.marker = true;
  r.pt = 105;
  r.seq = 77;
  r.ts = 9000;
  r.ssrc = 0xcafe;
  r.csrcs = {5};
  r.Ext({dskit::MarkerElem(dskit::kExtRtx), dskit::EpIdElem(42, dskit::kExtEpId2)});
  r.payload = dskit::H264Nal(5, 20);
  r.padding = 3;
  const auto v = dskit::ParseRtp(r.Build());
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.version, 2);
  EXPECT_TRUE(v.marker);
  EXPECT_EQ(v.pt, 105);
  EXPECT_EQ(v.seq, 77);
  EXPECT_EQ(v.ts, 9000u);
  EXPECT_EQ(v.ssrc, 0xcafeu);
  EXPECT_EQ(v.csrcs, std::vector<uint32_t>{5});
  EXPECT_EQ(v.extProfile, dskit::kExtProfileElements);
  EXPECT_TRUE(v.HasElem(dskit::kExtRtx));
  EXPECT_FALSE(v.HasElem(dskit::kExtFec));
  EXPECT_EQ(v.EpId(), std::optional<uint64_t>(42));
  EXPECT_EQ(v.hdrLen, 12u + 4 + 4 + 16);
  EXPECT_EQ(v.payload, dskit::H264Nal(5, 20));
  EXPECT_EQ(v.padCount, 3);

  // Headers that do not fit the bytes.
  dskit::Rtp lying;
  lying.ccOverride = 1;
  EXPECT_FALSE(dskit::ParseRtp(lying.Build()).ok);
  lying = dskit::Rtp{};
  lying.ext = true;
  lying.extWordsOverride = 5;
  EXPECT_FALSE(dskit::ParseRtp(lying.Build()).ok);
  EXPECT_FALSE(dskit::ParseRtp(Bytes(11, 0x80)).ok);

  const auto compound =
      dskit::Compound({dskit::RtcpSr(1), dskit::RtcpFir(1, 2, {{3, 1}, {4, 2}}), dskit::RtcpAppEpId(30, 1, 9)});
  const auto items = dskit::ParseRtcp(compound);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].pt, dskit::kRtcpSr);
  EXPECT_EQ(items[0].size, 28u);
  EXPECT_EQ(items[1].pt, dskit::kRtcpPsfb);
  EXPECT_EQ(items[1].fmt, 4);
  EXPECT_EQ(items[1].size, 28u);
  EXPECT_EQ(items[1].offset, 28u);
  EXPECT_EQ(items[2].pt, dskit::kRtcpApp);
  EXPECT_EQ(items[2].fmt, 30);
  EXPECT_EQ(items[2].size, 20u);
  // A cut compound: the packet that runs past the end is not listed.
  EXPECT_EQ(dskit::ParseRtcp(Bytes(compound.begin(), compound.end() - 1)).size(), 2u);

  dskit::Sip s;
  s.type = dskit::kSipHubUpdate;
  s.confId = 7;
  s.userId = 8;
  s.elements = {dskit::SipElement(9, {1, 2, 3}), dskit::SipIdentity("075512345678", "call-1")};
  const auto sv = dskit::ParseSip(s.Build());
  ASSERT_TRUE(sv.ok);
  EXPECT_EQ(sv.type, dskit::kSipHubUpdate);
  EXPECT_EQ(sv.confId, 7u);
  EXPECT_EQ(sv.userId, 8);
  EXPECT_TRUE(sv.hasIdentity);
  EXPECT_EQ(sv.identityOffset, 12u + 8);
  EXPECT_EQ(sv.itemCount, 2);
  EXPECT_EQ(sv.E164(), std::optional<std::string>("075512345678"));
  EXPECT_EQ(sv.CallId(), std::optional<std::string>("call-1"));
  EXPECT_EQ(sv.lenWords * 4u, s.Build().size());
  dskit::Sip bad;
  bad.first = 0x40;
  EXPECT_FALSE(dskit::ParseSip(bad.Build()).ok);
}

TEST(DsKit, AddressHelpers) {
  struct Case {
    const char* ip;
    uint16_t port;
    int family;
    const char* text;
  } cases[] = {
      {"127.0.0.1", 5000, AF_INET, "127.0.0.1:5000"},
      {"::1", 6000, AF_INET6, "[::1]:6000"},
      {"0.0.0.0", 0, AF_INET, "0.0.0.0:0"},
      {"not an address", 1, 0, "(family 0)"},
  };
  for (const auto& c : cases) {
    const auto a = dskit::MakeAddr(c.ip, c.port);
    EXPECT_EQ(a.ss_family, c.family) << c.ip;
    EXPECT_EQ(dskit::AddrText(a), c.text) << c.ip;
    if (c.family) {
      EXPECT_EQ(dskit::PortOf(a), c.port) << c.ip;
    }
  }
  EXPECT_TRUE(dskit::SameAddr(dskit::Loopback4(1), dskit::MakeAddr("127.0.0.1", 1)));
  EXPECT_FALSE(dskit::SameAddr(dskit::Loopback4(1), dskit::Loopback4(2)));
  EXPECT_FALSE(dskit::SameAddr(dskit::Loopback4(1), dskit::Loopback6(1)));
  EXPECT_NE(dskit::PickUdpPort(AF_INET), 0);
}

class DsKitPeer : public ::testing::TestWithParam<int> {};

TEST_P(DsKitPeer, SendsAndReceivesOnLoopback) {
  dskit::UdpPeer a(GetParam()), b(GetParam());
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_NE(a.port(), 0);
  EXPECT_NE(a.port(), b.port());
  EXPECT_TRUE(b.ExpectNothing());

  const Bytes pkt = dskit::RtpOfSize(1200, 5);
  ASSERT_TRUE(a.SendTo(b.addr(), pkt));
  ASSERT_TRUE(a.SendTo(b.addr(), dskit::RtcpSr(1)));
  const auto got = b.RecvN(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, pkt);
  EXPECT_TRUE(dskit::SameAddr(got[0].from, a.addr()));
  EXPECT_EQ(got[1].data.size(), 28u);
  EXPECT_TRUE(b.ExpectNothing());

  ASSERT_TRUE(b.SendTo(a.addr(), {1}));
  ASSERT_TRUE(b.SendTo(a.addr(), {2}));
  // Drain: what is queued, without waiting (both sent on loopback already).
  ASSERT_TRUE(a.Recv().has_value());
  EXPECT_EQ(a.Drain(), 1u);
  EXPECT_FALSE(a.Recv(0).has_value());
}

INSTANTIATE_TEST_SUITE_P(Families, DsKitPeer, ::testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) { return info.param == AF_INET ? "v4" : "v6"; });

}  // namespace ds_kit_test

namespace ds_kit_test {

TEST(DsKit, PrintLogTellsErrorLines) {
  const uint32_t mask = __atomic_load_n(&g_dsLogMask, __ATOMIC_RELAXED);
  __atomic_store_n(&g_dsLogMask, 2, __ATOMIC_RELAXED);
  dskit::PrintLog print;
  dsLog(DS_LOG_ERR, "an error %d\n", 1);
  dsLog(DS_LOG_SYS, "a system line\n");
  dsLog(DS_LOG_DBG, "a debug line\n");  // not shown under mask 2
  dsLog(DS_LOG_ERR, "a provoked error\n");
  dsFilePrint("a file line\n");
  dsLog(DS_LOG_ALWAYS, "Starting inter server ....!\n");
  print.Allow("provoked");
  EXPECT_EQ(print.ErrorLines(), std::vector<std::string>{"[DS] an error 1\n"});
  EXPECT_TRUE(print.Contains("[DS][DS_LOG_SYS] a system line\n"));
  EXPECT_FALSE(print.Contains("a debug line"));
  EXPECT_EQ(print.Count("line\n"), 2u);
  __atomic_store_n(&g_dsLogMask, mask | (1u << DS_LOG_DBG), __ATOMIC_RELAXED);
  dsLog(DS_LOG_DBG, "a debug line\n");  // under a wider mask: not judged
  __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED);
  EXPECT_EQ(print.ErrorLines().size(), 1u);
  print.Clear();
  EXPECT_TRUE(print.Lines().empty());
  EXPECT_TRUE(print.ErrorLines().empty());
}

}  // namespace ds_kit_test

namespace ds_kit_test {

// The fixture's instance forwards over a group it made: any source to a
// receiver, bytes unchanged, sent from the group's address.
class DsKitSwitch : public dskit::SwitchFixture {};

TEST_F(DsKitSwitch, ForwardsThroughAGroupOfTheFixture) {
  for (const int family : {AF_INET, AF_INET6}) {
    sockaddr_storage local{};
    const uint32_t grp = CreateRtpGroup(&local, family);
    ASSERT_NE(grp, 0xFFFFFFFFu) << family;
    EXPECT_EQ(local.ss_family, family);
    EXPECT_NE(dskit::PortOf(local), 0);
    dskit::UdpPeer sender(family), receiver(family);
    TDSNetAddr src = AnyEp();
    TDSNetAddr dst = Ep(receiver.addr());
    ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 1u) << family;
    const Bytes pkt = dskit::RtpOfSize(1200, 9);
    ASSERT_TRUE(sender.SendTo(local, pkt));
    const auto got = receiver.Recv();
    ASSERT_TRUE(got.has_value()) << family;
    EXPECT_EQ(got->data, pkt);
    EXPECT_TRUE(dskit::SameAddr(got->from, local)) << dskit::AddrText(got->from);
  }
}

}  // namespace ds_kit_test
