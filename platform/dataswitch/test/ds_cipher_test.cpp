// Cipher processors: the factory's choice by policy and leg, the private copy
// of the configuration, the pass-through hooks of the forward and send paths,
// their refusals, and the RTP header length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ds_cipher.h"
#include "ds_kit_fixture.h"

namespace ds_cipher_test {

using dskit::Bytes;

struct Ep {
  TDSCipherAttr attr{};
  TDSNetAddr ep{};
  explicit Ep(uint8_t policy, bool withFlag = true) {
    attr.enable = 1;
    attr.policy = policy;
    attr.isCipher = 1;
    attr.cipherAlgId = DS_SEC_ALG_AES_128;
    attr.cipherMod = policy == DS_CIPHERPOLICY_H235 ? H235_AES_CBC : SRTP_AES_ICM;
    attr.keytype = DS_SECKEY_TYPE_STATIC;
    attr.keylen = 16;
    for (int i = 0; i < 16; ++i) attr.key[i] = static_cast<uint8_t>(0xa0 + i);
    ep.ifindex = -1;
    ep.ptCipherAttr = &attr;
    ep.flags = withFlag ? uint32_t{DS_EP_CIPHER} : 0u;
  }
};

enum class Kind { kNone, kH235, kSrtp, kSrtcp };

Kind KindOf(const dsCipherProc* p) {
  if (p == nullptr) return Kind::kNone;
  if (dynamic_cast<const dsH235CipherProc*>(p)) return Kind::kH235;
  if (dynamic_cast<const dsSrtpCipherProc*>(p)) return Kind::kSrtp;
  if (dynamic_cast<const dsSrtcpCipherProc*>(p)) return Kind::kSrtcp;
  return Kind::kNone;
}

TEST(DsCipher, FactoryPicksTheProcessorByPolicyAndLeg) {
  struct Case {
    uint8_t policy;
    int bRtp;
    Kind kind;
  } cases[] = {
      {DS_CIPHERPOLICY_SRTP, 1, Kind::kSrtp},  {DS_CIPHERPOLICY_SRTP, 0, Kind::kSrtcp},
      {DS_CIPHERPOLICY_H235, 1, Kind::kH235},  {DS_CIPHERPOLICY_H235, 0, Kind::kH235},
      {DS_CIPHERPOLICY_NONE, 1, Kind::kNone},  {3, 1, Kind::kNone},
      {255, 0, Kind::kNone},
  };
  for (const auto& c : cases) {
    Ep e(c.policy);
    std::unique_ptr<dsCipherProc> p(dsCipherProc::Create(&e.ep, 7, c.bRtp));
    EXPECT_EQ(KindOf(p.get()), c.kind) << "policy " << int(c.policy) << " bRtp " << c.bRtp;
    if (p) {
      EXPECT_EQ(p->id_, 7);
      EXPECT_EQ(p->created_, 1u);
      EXPECT_EQ(p->Check(), 1);
    }
    // dsCreateCipherProc takes the leg from bit 0 of its flags.
    std::unique_ptr<dsCipherProc> q(dsCreateCipherProc(&e.ep, 8, c.bRtp ? 0x3u : 0x2u));
    EXPECT_EQ(KindOf(q.get()), c.kind) << "policy " << int(c.policy) << " flags";
  }
}

TEST(DsCipher, NoConfigurationGivesNoProcessor) {
  Ep noFlag(DS_CIPHERPOLICY_SRTP, false);
  EXPECT_EQ(dsCipherProc::Create(&noFlag.ep, 1, 1), nullptr);
  Ep noRecord(DS_CIPHERPOLICY_SRTP);
  noRecord.ep.ptCipherAttr = nullptr;
  EXPECT_EQ(dsCipherProc::Create(&noRecord.ep, 1, 1), nullptr);
  EXPECT_EQ(dsCipherProc::Create(nullptr, 1, 1), nullptr);
}

TEST(DsCipher, ProcessorKeepsItsOwnCopyWithoutTheKeyIdBuffer) {
  Ep e(DS_CIPHERPOLICY_SRTP);
  uint8_t callerIds[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  e.attr.keytype = DS_SECKEY_TYPE_DYNAMIC;
  e.attr.rekey_mode = 1;
  e.attr.id_len = 4;
  e.attr.len_after_id = 5;
  e.attr.id_buf = callerIds;
  e.attr.intv = -3;
  e.attr.isAuth = 1;
  e.attr.auth_alg_id = DS_AUTH_ALG_SHA1;
  std::unique_ptr<dsCipherProc> p(dsCipherProc::Create(&e.ep, 3, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->cfg_.id_buf, nullptr);
  EXPECT_EQ(p->cfg_.len_after_id, 0);
  TDSCipherAttr expected = e.attr;
  expected.id_buf = nullptr;
  expected.len_after_id = 0;
  EXPECT_EQ(std::memcmp(&p->cfg_, &expected, sizeof expected), 0);
  // Later changes of the caller's record do not reach the processor.
  e.attr.key[0] = 0;
  EXPECT_EQ(p->cfg_.key[0], 0xa0);
  EXPECT_EQ(e.attr.id_buf, callerIds);  // the caller's record is untouched
}

TEST(DsCipher, PolicyKnownBelowThree) {
  EXPECT_TRUE(dsIsCipherPolicyKnown(nullptr));
  Ep noFlag(7, false);  // no cipher attribute: policy 0
  EXPECT_TRUE(dsIsCipherPolicyKnown(&noFlag.ep));
  for (uint8_t policy : {0, 1, 2}) {
    Ep e(policy);
    EXPECT_TRUE(dsIsCipherPolicyKnown(&e.ep)) << int(policy);
  }
  for (uint8_t policy : {3, 4, 255}) {
    Ep e(policy);
    EXPECT_FALSE(dsIsCipherPolicyKnown(&e.ep)) << int(policy);
  }
}

// A destination rule with its record and processor, as the rules code makes it.
struct DstRule {
  TDSBindRtpDstInfo info{};
  TDSRule rule{};
  explicit DstRule(dsCipherProc* proc) {
    info.cipher = proc;
    rule.dstInfo = &info;
  }
  ~DstRule() { delete info.cipher; }
};

TEST(DsCipher, EncryptHookPassesThePacketUnchanged) {
  Ep e(DS_CIPHERPOLICY_SRTP);
  DstRule d(dsCreateCipherProc(&e.ep, 1, 1));
  ASSERT_NE(d.info.cipher, nullptr);
  dskit::Rtp r;
  r.csrcs = {9};
  r.Ext({dskit::EpIdElem(0x1234)});
  r.payload.assign(1100, 0x5a);
  const Bytes sent = r.Build();
  Bytes buf(65536, 0);
  std::memcpy(buf.data(), sent.data(), sent.size());
  uint32_t outLen = static_cast<uint32_t>(buf.size());
  EXPECT_EQ(dsEncryptPacket(&d.rule, &e.ep, buf.data(), static_cast<uint32_t>(sent.size()), buf.data(), &outLen), 1);
  EXPECT_EQ(outLen, sent.size());
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<long>(sent.size())), sent);
}

TEST(DsCipher, EncryptHookRefusesMissingLinks) {
  uint8_t pkt[12] = {0x80};
  uint32_t outLen = sizeof pkt;
  EXPECT_EQ(dsEncryptPacket(nullptr, nullptr, pkt, sizeof pkt, pkt, &outLen), 0);
  TDSRule noInfo{};
  EXPECT_EQ(dsEncryptPacket(&noInfo, nullptr, pkt, sizeof pkt, pkt, &outLen), 0);
  DstRule noProc(nullptr);
  EXPECT_EQ(dsEncryptPacket(&noProc.rule, nullptr, pkt, sizeof pkt, pkt, &outLen), 0);
}

TEST(DsCipher, HooksRefuseAnUnfinishedProcessor) {
  dskit::PrintLog print;
  DstRule d(new dsSrtpCipherProc());  // created flag 0
  uint8_t pkt[12] = {0x80};
  uint32_t outLen = sizeof pkt;
  EXPECT_EQ(dsEncryptPacket(&d.rule, nullptr, pkt, sizeof pkt, pkt, &outLen), 0);
  EXPECT_TRUE(print.Contains("encrypted: the proc is not correctly create!\n"));
  TDSPktInfo info{};
  info.kind = DS_PKT_RTP;
  EXPECT_EQ(dsDecryptPacket(d.info.cipher, pkt, sizeof pkt, pkt, &outLen, nullptr, &info), 0);
  EXPECT_TRUE(print.Contains("decrypted: the proc is not correctly create!\n"));
  EXPECT_EQ(info.bDecrypted, 0);
}

TEST(DsCipher, HolePacketsNeedNoProcessor) {
  uint8_t pkt[28] = {0x80, 200};
  uint32_t outLen = 0;
  struct Case {
    uint8_t kind;
    int result;
  } cases[] = {{DS_PKT_RTP_HOLE, 1},      {DS_PKT_RTCP_HOLE, 1}, {DS_PKT_RTP_HOLE_EPID, 1},
               {DS_PKT_RTCP_HOLE_EPID, 1}, {DS_PKT_RTP, 0},       {DS_PKT_RTCP, 0},
               {DS_PKT_UNKNOWN, 0}};
  for (const auto& c : cases) {
    TDSPktInfo info{};
    info.kind = c.kind;
    EXPECT_EQ(dsDecryptPacket(nullptr, pkt, sizeof pkt, pkt, &outLen, nullptr, &info), c.result) << int(c.kind);
    EXPECT_EQ(info.bDecrypted, c.result) << int(c.kind);
  }
}

TEST(DsCipher, DecryptHookPassesThePacketInPlace) {
  Ep e(DS_CIPHERPOLICY_H235);
  std::unique_ptr<dsCipherProc> p(dsCipherProc::Create(&e.ep, 2, 0));
  ASSERT_NE(p, nullptr);
  Bytes pkt = dskit::Compound({dskit::RtcpSr(5, 1, 2, 3, 4, {{6}}), dskit::RtcpFir(5, 6, {{7, 1}})});
  const Bytes before = pkt;
  TDSPktInfo info{};
  info.kind = DS_PKT_RTCP;
  info.bRtcp = 1;
  uint32_t outLen = 0;
  EXPECT_EQ(dsDecryptPacket(p.get(), pkt.data(), static_cast<uint32_t>(pkt.size()), pkt.data(), &outLen, nullptr,
                            &info),
            1);
  EXPECT_EQ(info.bDecrypted, 1);
  EXPECT_EQ(outLen, pkt.size());
  EXPECT_EQ(pkt, before);
}

// A processor that refuses everything (the seam real protection plugs into).
class RefusingProc final : public dsCipherProc {
 public:
  int Encrypt(uint8_t*, uint32_t, uint8_t*, uint32_t*) override { return 0; }
  int Decrypt(uint8_t*, uint32_t, uint8_t*) override { return 0; }
  void Dump(TDSText*, const char*) override {}
  int Check() override { return 1; }
};

TEST(DsCipher, DecryptFailureIsLoggedAtDebugLevelAndDropped) {
  dskit::PrintLog print;
  const uint32_t mask = __atomic_load_n(&g_dsLogMask, __ATOMIC_RELAXED);
  __atomic_store_n(&g_dsLogMask, mask | (1u << DS_LOG_DBG), __ATOMIC_RELAXED);
  RefusingProc p;
  p.created_ = 1;
  uint8_t pkt[20] = {0x80, 0xcc};
  TDSPktInfo info{};
  info.kind = DS_PKT_RTCP;
  info.bRtcp = 1;
  info.src = dskit::Loopback4(4000);
  info.dst = dskit::Loopback4(5000);
  uint32_t outLen = 0;
  EXPECT_EQ(dsDecryptPacket(&p, pkt, sizeof pkt, pkt, &outLen, nullptr, &info), 0);
  __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED);
  EXPECT_EQ(info.bDecrypted, 0);
  EXPECT_TRUE(print.Contains("decrypted failed! grp info rtcp[1] dst info addr[")) << print.Joined();
  EXPECT_TRUE(print.Contains("127.0.0.1")) << print.Joined();
}

TEST(DsCipher, EachProcessorSaysOnceThatItsLegIsForwardedAsReceived) {
  dskit::PrintLog print;
  Ep e(DS_CIPHERPOLICY_SRTP);
  std::unique_ptr<dsCipherProc> p(dsCreateCipherProc(&e.ep, 11, 1));
  ASSERT_NE(p, nullptr);
  const char* text = "cipher proc id[11] policy[2] bRtp[1]: no protection built in, the leg is forwarded as received";
  EXPECT_EQ(print.Count(text), 1u) << print.Joined();
  uint8_t pkt[12] = {0x80, 0x60};
  uint32_t outLen = sizeof pkt;
  DstRule d(p.release());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dsEncryptPacket(&d.rule, nullptr, pkt, sizeof pkt, pkt, &outLen), 1);
  EXPECT_EQ(print.Count(text), 1u);
  EXPECT_TRUE(print.ErrorLines().empty());
}

TEST(DsCipher, SourceEntryGetsItsProcessor) {
  Ep e(DS_CIPHERPOLICY_SRTP);
  TDSSrcItem item{};
  item.src = e.ep;
  EXPECT_EQ(dsCreateSrcCipherProc(&item, 4, 0), 0);
  EXPECT_EQ(KindOf(item.cipher), Kind::kSrtcp);
  // A second one replaces the first (which is freed).
  EXPECT_EQ(dsCreateSrcCipherProc(&item, 5, 1), 0);
  EXPECT_EQ(KindOf(item.cipher), Kind::kSrtp);
  EXPECT_EQ(item.cipher->id_, 5);
  delete item.cipher;

  // The entry's list names its endpoint when it has one.
  Ep h(DS_CIPHERPOLICY_H235);
  TDSSrcItem listed{};
  listed.list.src = &h.ep;
  EXPECT_EQ(dsCreateSrcCipherProc(&listed, 6, 1), 0);
  EXPECT_EQ(KindOf(listed.cipher), Kind::kH235);
  delete listed.cipher;

  TDSSrcItem plain{};
  EXPECT_EQ(dsCreateSrcCipherProc(&plain, 7, 1), 0);
  EXPECT_EQ(plain.cipher, nullptr);
  EXPECT_EQ(dsCreateSrcCipherProc(nullptr, 7, 1), 0);
}

TEST(DsCipher, SourceEntryTakesAReadyProcessorOnlyForAProtectedEndpoint) {
  Ep e(DS_CIPHERPOLICY_H235);
  TDSSrcItem item{};
  item.src = e.ep;
  std::unique_ptr<dsCipherProc> mine(dsCreateCipherProc(&e.ep, 8, 1));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(dsSetSrcCipherProc(&item, mine.get()), 0);
  EXPECT_EQ(item.cipher, mine.get());
  mine.release();
  delete item.cipher;

  // An endpoint without protection keeps no processor; it stays the caller's.
  TDSSrcItem plain{};
  std::unique_ptr<dsCipherProc> other(dsCreateCipherProc(&e.ep, 9, 1));
  EXPECT_EQ(dsSetSrcCipherProc(&plain, other.get()), 0);
  EXPECT_EQ(plain.cipher, nullptr);
  EXPECT_EQ(dsSetSrcCipherProc(nullptr, other.get()), 0);
}

TEST(DsCipher, RtpHeaderLength) {
  dskit::Rtp csrc;
  csrc.csrcs = {1, 2};
  dskit::Rtp ext;
  ext.Ext({dskit::EpIdElem(1)});
  ext.payload = {1, 2, 3};
  dskit::Rtp both = ext;
  both.csrcs = {3};
  dskit::Rtp lyingCc;
  lyingCc.ccOverride = 1;
  dskit::Rtp lyingExt;
  lyingExt.ext = true;
  lyingExt.rawExt = {0, 0, 0, 0};
  lyingExt.extWordsOverride = 2;
  Bytes marker72 = dskit::Rtp{}.Build();
  marker72[1] = 0x80 | 72;  // second byte 200: reads as an RTCP type
  struct Case {
    const char* name;
    Bytes pkt;
    uint32_t len;
  } cases[] = {
      {"12-byte header", dskit::Rtp{}.Build(), 12},
      {"header and payload", dskit::RtpOfSize(1200), 12},
      {"two CSRCs", csrc.Build(), 20},
      {"extension of 3 words", ext.Build(), 28},
      {"CSRC and extension", both.Build(), 32},
      {"sender report", dskit::RtcpSr(1), 0},
      {"receiver report", dskit::RtcpRr(1), 0},
      {"second byte 192", Bytes{0x80, 192, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"second byte 195", Bytes{0x80, 195, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"marker with PT 72", marker72, 0},
      {"3 bytes", Bytes{0x80, 0x60, 0}, 0},
      {"version 1", Bytes{0x40, 0x60, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"12 bytes claiming a CSRC", lyingCc.Build(), 0},
      {"extension past the end", lyingExt.Build(), 0},
      {"8 bytes of version 2", Bytes{0x80, 0x60, 0, 1, 0, 0, 0, 0}, 0},
  };
  dskit::PrintLog print;
  for (const auto& c : cases) {
    EXPECT_EQ(getRtpHdrLen(c.pkt.data(), static_cast<uint32_t>(c.pkt.size())), c.len) << c.name;
  }
  EXPECT_EQ(getRtpHdrLen(nullptr, 12), 0u);
  EXPECT_TRUE(print.Contains("getRtpHdrLen inputLen[3] input0[128]\n")) << print.Joined();
  EXPECT_TRUE(print.Contains("getRtpHdrLen inputLen[12] input0[64]\n")) << print.Joined();
  EXPECT_TRUE(print.Contains("getRtpHdrLen failed!")) << print.Joined();
}

}  // namespace ds_cipher_test

namespace ds_cipher_test {

// Protected legs on a running instance: a destination and a decrypt source
// with a cipher configuration forward their packets as they came.
class DsCipherSwitch : public dskit::SwitchFixture {
 protected:
  static TDSCipherAttr Srtp() {
    TDSCipherAttr a{};
    a.enable = 1;
    a.policy = DS_CIPHERPOLICY_SRTP;
    a.isCipher = 1;
    a.cipherAlgId = DS_SEC_ALG_AES_128;
    a.cipherMod = SRTP_AES_ICM;
    a.keytype = DS_SECKEY_TYPE_STATIC;
    a.keylen = 30;
    for (int i = 0; i < 30; ++i) a.key[i] = static_cast<uint8_t>(i + 1);
    a.isAuth = 1;
    a.auth_alg_id = DS_AUTH_ALG_SHA1;
    return a;
  }
  static TDSCipherAttr H235() {
    TDSCipherAttr a{};
    a.enable = 1;
    a.policy = DS_CIPHERPOLICY_H235;
    a.isCipher = 1;
    a.cipherAlgId = DS_SEC_ALG_AES_128;
    a.cipherMod = H235_AES_CBC;
    a.keytype = DS_SECKEY_TYPE_STATIC;
    a.keylen = 16;
    return a;
  }
  static Bytes Media(uint16_t seq) {
    dskit::Rtp r;
    r.seq = seq;
    r.ts = 3000u * seq;
    r.csrcs = {0x77};
    r.Ext({dskit::MarkerElem(dskit::kExtRtx)});
    r.payload.assign(1150, static_cast<uint8_t>(seq));
    return r.Build();
  }
  dskit::UdpPeer sender_, receiver_;
};

TEST_F(DsCipherSwitch, ProtectedDestinationGetsThePacketsAsSentAndSaysSoOnce) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  TDSNetAddr src = AnyEp();
  dskit::OwnedEp dst(Ep(receiver_.addr()));
  const TDSCipherAttr cipher = Srtp();
  ASSERT_EQ(dsSetCipherAttr(dst.get(), &cipher), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, dst.get(), 0), 1u);
  for (uint16_t seq = 1; seq <= 3; ++seq) {
    const Bytes pkt = Media(seq);
    ASSERT_TRUE(sender_.SendTo(local, pkt));
    const auto got = receiver_.Recv();
    ASSERT_TRUE(got.has_value()) << seq;
    EXPECT_EQ(got->data, pkt) << seq;
  }
  EXPECT_EQ(print().Count("policy[2] bRtp[1]: no protection built in, the leg is forwarded as received"), 1u)
      << print().Joined();
}

TEST_F(DsCipherSwitch, DecryptSourceForwardsThePacketsAsReceived) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  dskit::OwnedEp src(Ep(sender_.addr()));
  const TDSCipherAttr cipher = H235();
  ASSERT_EQ(dsSetCipherAttr(src.get(), &cipher), 1u);
  TDSNetAddr dst = Ep(receiver_.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp, src.get(), nullptr, &dst, 0, DS_RULE_RTP | DS_RULE_RTCP), 1u);
  const Bytes rtp = Media(5);
  ASSERT_TRUE(sender_.SendTo(local, rtp));
  auto got = receiver_.Recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->data, rtp);
  const Bytes rtcp = dskit::Compound({dskit::RtcpRr(0x11223344, {{0x55}}), dskit::RtcpFir(1, 2, {{3, 4}})});
  ASSERT_TRUE(sender_.SendTo(local, rtcp));
  got = receiver_.Recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->data, rtcp);
  // One processor per leg of the source: RTP and RTCP.
  EXPECT_EQ(print().Count("policy[1] bRtp[1]: no protection built in"), 1u) << print().Joined();
  EXPECT_EQ(print().Count("policy[1] bRtp[0]: no protection built in"), 1u) << print().Joined();
}

TEST_F(DsCipherSwitch, UnknownPolicyIsRefusedByTheRuleChecks) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  TDSCipherAttr attr = Srtp();
  attr.policy = 3;
  // The setter refuses the record, so put it on the endpoint by hand.
  TDSNetAddr dst = Ep(receiver_.addr());
  dst.flags |= DS_EP_CIPHER;
  dst.ptCipherAttr = &attr;
  TDSNetAddr src = AnyEp();
  print().Allow("[canAddRule] canCipher return false!");
  print().Allow("[AddRtpRtcpRule] cannot add the rule!");
  EXPECT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 0), 0u);
  EXPECT_TRUE(print().Contains("[canAddRule] canCipher return false!\n")) << print().Joined();
  EXPECT_EQ(print().Count("no protection built in"), 0u);
}

}  // namespace ds_cipher_test
