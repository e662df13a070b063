// Endpoint attributes of a caller's endpoint: the setters with their checks,
// the copy, the clear and the getters; the command and pooled forms.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "ds_internal.h"

namespace ds_epattr_test {

void KfrCb(void*, const TDSKfrEvt*) {}
void FrameCb(void*, const TDSFrameEvt*, uint32_t*) {}
int AllocKey(void*, void*, uint32_t*) { return 0; }
int FindKey(void*, const void*, uint32_t, void*, uint32_t*) { return 0; }

// An endpoint that frees what the setters allocated.
struct Ep {
  TDSNetAddr ep{};
  Ep() { ep.ifindex = -1; }
  ~Ep() { dsClearNetAddrAttr(&ep); }
  TDSNetAddr* operator->() { return &ep; }
  TDSNetAddr* get() { return &ep; }
};

TEST(DsEpAttr, FlagSettersSetTheirBit) {
  struct Case {
    uint32_t (*set)(TDSNetAddr*);
    uint32_t bit;
  };
  const Case cases[] = {{dsSetDumpFlag, 0x2},      {dsSetFilterFecFlag, 0x4}, {dsSetModPayloadFlag, 0x8},
                        {dsSetFilterRedFlag, 0x80}, {dsSetAttrBit8, 0x100},    {dsSetAttrBit9, 0x200}};
  for (const auto& c : cases) {
    Ep e;
    e->flags = 0x1000000;
    EXPECT_EQ(c.set(e.get()), 1u);
    EXPECT_EQ(e->flags, 0x1000000u | c.bit);
    EXPECT_EQ(c.set(nullptr), 0u);
  }
  Ep e;
  dsSetModPayloadFlag(e.get());
  dsSetFilterRedFlag(e.get());
  dsSetAttrBit9(e.get());
  EXPECT_EQ(dsIsModPayload(e.get()), 0x8u);
  EXPECT_EQ(dsIsFilterRed(e.get()), 0x80u);
  EXPECT_EQ(dsIsAttrBit9(e.get()), 0x200u);
  EXPECT_EQ(dsIsFrameCb(e.get()), 0u);
  EXPECT_EQ(dsIsFixPt(e.get()), 0u);
  EXPECT_EQ(dsIsMute(e.get()), 0u);
  EXPECT_EQ(dsIsSilent(e.get()), 0u);
  EXPECT_EQ(dsGetFrameCbAttr(e.get()), nullptr);
}

TEST(DsEpAttr, FixSsrcNeedsAnSsrcWhenMarkedValid) {
  struct Case {
    uint32_t valid, ssrc, result;
  };
  const Case cases[] = {{1, 0, 0}, {1, 0x1234, 1}, {0, 0, 1}, {0, 7, 1}};
  for (const auto& c : cases) {
    Ep e;
    TDSFixSsrcAttr a{};
    a.isValidSSRC = c.valid;
    a.ssrc = c.ssrc;
    EXPECT_EQ(dsSetFixSsrcAttr(e.get(), &a), c.result);
    if (c.result) {
      ASSERT_NE(e->ptFixSsrcAttr, nullptr);
      EXPECT_NE(e->ptFixSsrcAttr, &a);  // a copy of its own
      EXPECT_EQ(e->ptFixSsrcAttr->ssrc, c.ssrc);
      EXPECT_EQ(e->flags, 0x1u);
    } else {
      EXPECT_EQ(e->flags, 0u);
      EXPECT_EQ(e->ptFixSsrcAttr, nullptr);
    }
  }
  EXPECT_EQ(dsSetFixSsrcAttr(nullptr, nullptr), 0u);
}

TEST(DsEpAttr, SettingTwiceReusesTheRecord) {
  Ep e;
  TDSFixPtAttr a{};
  a.ptype = 96;
  ASSERT_EQ(dsSetFixPtAttr(e.get(), &a), 1u);
  TDSFixPtAttr* first = e->ptFixPtAttr;
  a.ptype = 97;
  ASSERT_EQ(dsSetFixPtAttr(e.get(), &a), 1u);
  EXPECT_EQ(e->ptFixPtAttr, first);
  EXPECT_EQ(e->ptFixPtAttr->ptype, 97u);
  EXPECT_EQ(dsIsFixPt(e.get()), 0x20u);
  EXPECT_EQ(dsGetFixPtAttr(e.get()), first);
}

TEST(DsEpAttr, FrameCallbackNeedsAKnownType) {
  struct Case {
    uint32_t type, result;
  };
  const Case cases[] = {{0, 0}, {4, 0}, {1, 1}, {2, 1}, {3, 1}, {0x11, 1}};
  for (const auto& c : cases) {
    Ep e;
    TDSFrameCbAttr a{};
    a.type = c.type;
    a.pdsFrameEvtCB = &FrameCb;
    EXPECT_EQ(dsSetFrameCbAttr(e.get(), &a), c.result) << c.type;
    EXPECT_EQ(dsIsFrameCb(e.get()), c.result ? 0x10u : 0u);
    if (c.result) {
      EXPECT_EQ(dsGetFrameCbAttr(e.get())->pdsFrameEvtCB, &FrameCb);
    }
  }
}

TEST(DsEpAttr, MuteSilentAndKeepAlive) {
  Ep e;
  TDSMuteAttr m{1, {}};
  TDSSilentAttr s{1, {}};
  EXPECT_EQ(dsSetMuteAttr(e.get(), &m), 1u);
  EXPECT_EQ(dsSetSilentAttr(e.get(), &s), 1u);
  EXPECT_EQ(dsIsMute(e.get()), 0x400u);
  EXPECT_EQ(dsIsSilent(e.get()), 0x800u);
  EXPECT_EQ(dsGetMuteAttr(e.get())->enable, 1u);
  EXPECT_EQ(dsGetSilentAttr(e.get())->enable, 1u);
  EXPECT_EQ(dsSetMuteAttr(e.get(), nullptr), 0u);

  struct Case {
    uint32_t enable, type, result;
  };
  const Case cases[] = {{1, 1, 1}, {1, 2, 0}, {1, 0, 0}, {0, 5, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    Ep k;
    TDSKeepAliveAttr a{c.enable, c.type, {}};
    EXPECT_EQ(dsSetKeepAliveAttr(k.get(), &a), c.result);
    EXPECT_EQ(dsHasKeepAlive(k.get()), c.result == 1);
    EXPECT_EQ(dsKeepAliveValue(k.get()), c.result ? c.enable : 0u);
  }
}

TEST(DsEpAttr, MediaTakesTheTableValues) {
  struct Case {
    uint32_t pt, channels, result, codec, freq, pacms, bitrate;
  };
  const Case cases[] = {
      {8, 1, 1, 1, 8, 30, 64000},    {0, 2, 1, 2, 8, 30, 64000},     {102, 3, 0, 0, 0, 0, 0},
      {102, 0, 0, 0, 0, 0, 0},       {102, 1, 1, 8, 32, 32, 96000},  {102, 2, 1, 9, 32, 32, 96000},
      {103, 2, 1, 11, 32, 16, 96000}, {103, 5, 0, 0, 0, 0, 0},       {97, 1, 0, 0, 0, 0, 0},
      {120, 2, 1, 13, 48, 20, 56000}, {18, 1, 1, 7, 8, 10, 8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pt " << c.pt << " channels " << c.channels);
    Ep e;
    TDSMediaAttr a{};
    a.mediaType = c.pt;
    a.channels = c.channels;
    a.freq = 1;
    a.pacms = 2;
    a.bitrate = 3;
    a.codecType = 99;
    EXPECT_EQ(dsSetMediaAttr(e.get(), &a), c.result);
    if (!c.result) {
      EXPECT_EQ(e->flags, 0u);
      EXPECT_EQ(e->ptMediaAttr, nullptr);
      continue;
    }
    ASSERT_TRUE(dsHasMedia(e.get()));
    const TDSMediaAttr* m = e->ptMediaAttr;
    EXPECT_EQ(m->mediaType, c.pt);
    EXPECT_EQ(m->channels, c.channels);
    EXPECT_EQ(m->codecType, c.codec);
    EXPECT_EQ(m->freq, c.freq);
    EXPECT_EQ(m->pacms, c.pacms);
    EXPECT_EQ(m->bitrate, c.bitrate);
    EXPECT_TRUE(dsIsAudioEp(e.get()));
  }
}

TEST(DsEpAttr, KeyFrameRequestKeepsOnlyTheCallbackFields) {
  Ep e;
  TDSKfrAttr a{};
  a.isDropKFR = 1;
  a.pAppData = &a;
  a.cnt = 9;
  a.reserved[3] = 5;
  EXPECT_EQ(dsSetKfrAttr(e.get(), &a), 0u);
  EXPECT_FALSE(dsHasKfr(e.get()));
  a.pdsKFREvtCB = &KfrCb;
  ASSERT_EQ(dsSetKfrAttr(e.get(), &a), 1u);
  ASSERT_TRUE(dsHasKfr(e.get()));
  EXPECT_EQ(e->ptKfrAttr->isDropKFR, 1u);
  EXPECT_EQ(e->ptKfrAttr->pAppData, &a);
  EXPECT_EQ(e->ptKfrAttr->pdsKFREvtCB, &KfrCb);
  EXPECT_EQ(e->ptKfrAttr->cnt, 0u);
  EXPECT_EQ(e->ptKfrAttr->reserved[3], 0);
  EXPECT_EQ(e->flags, 0x4000u);
}

TDSCipherAttr Srtp(uint32_t alg, uint8_t mod, uint16_t keylen) {
  TDSCipherAttr c{};
  c.enable = 1;
  c.policy = DS_CIPHERPOLICY_SRTP;
  c.isCipher = 1;
  c.keytype = DS_SECKEY_TYPE_STATIC;
  c.cipherAlgId = alg;
  c.cipherMod = mod;
  c.keylen = keylen;
  return c;
}

TEST(DsEpAttr, CipherConfigurationsTheSwitchAccepts) {
  struct Case {
    const char* name;
    TDSCipherAttr attr;
    uint32_t result;
    bool stored;
  };
  TDSCipherAttr h235{};
  h235.enable = 1;
  h235.policy = DS_CIPHERPOLICY_H235;
  h235.isCipher = 1;
  h235.keytype = DS_SECKEY_TYPE_STATIC;
  h235.cipherAlgId = DS_SEC_ALG_AES_128;
  h235.cipherMod = H235_AES_CBC;
  h235.keylen = 16;
  auto with = [](TDSCipherAttr c, auto f) {
    f(c);
    return c;
  };
  const Case cases[] = {
      {"disabled", with(h235, [](TDSCipherAttr& c) { c.enable = 0; }), 1, false},
      {"enable 2", with(h235, [](TDSCipherAttr& c) { c.enable = 2; }), 1, false},
      {"h235", h235, 1, true},
      {"h235 keylen 15", with(h235, [](TDSCipherAttr& c) { c.keylen = 15; }), 0, false},
      {"h235 ecb", with(h235, [](TDSCipherAttr& c) { c.cipherMod = H235_AES_ECB; }), 0, false},
      {"h235 aes256", with(h235, [](TDSCipherAttr& c) { c.cipherAlgId = DS_SEC_ALG_AES_256; }), 0, false},
      {"h235 dynamic", with(h235, [](TDSCipherAttr& c) { c.keytype = DS_SECKEY_TYPE_DYNAMIC; }), 0, false},
      {"h235 no cipher", with(h235, [](TDSCipherAttr& c) { c.isCipher = 0; c.keylen = 0; }), 1, true},
      {"policy none", with(h235, [](TDSCipherAttr& c) { c.policy = DS_CIPHERPOLICY_NONE; }), 0, false},
      {"policy 3", with(h235, [](TDSCipherAttr& c) { c.policy = 3; }), 0, false},
      {"aes128 icm 30", Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30), 1, true},
      {"aes128 icm 28", Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 28), 0, false},
      {"aes128 gcm 28", Srtp(DS_SEC_ALG_AES_128, SRTP_AES_GCM, 28), 1, true},
      {"aes128 gcm 30", Srtp(DS_SEC_ALG_AES_128, SRTP_AES_GCM, 30), 0, false},
      {"aes128 sm4cm", Srtp(DS_SEC_ALG_AES_128, SRTP_SM4_CM, 30), 0, false},
      {"aes256 icm 46", Srtp(DS_SEC_ALG_AES_256, SRTP_AES_ICM, 46), 1, true},
      {"aes256 gcm 44", Srtp(DS_SEC_ALG_AES_256, SRTP_AES_GCM, 44), 1, true},
      {"aes256 icm 30", Srtp(DS_SEC_ALG_AES_256, SRTP_AES_ICM, 30), 0, false},
      {"aes192", Srtp(DS_SEC_ALG_AES_192, SRTP_AES_ICM, 38), 0, false},
      {"sm4 30", Srtp(DS_SEC_ALG_SM_4, SRTP_SM4_CM, 30), 1, true},
      {"sm4 icm", Srtp(DS_SEC_ALG_SM_4, SRTP_AES_ICM, 30), 0, false},
      {"sm1 30", Srtp(DS_SEC_ALG_SM_1, SRTP_SM1_CM, 30), 1, true},
      {"sm1 16", Srtp(DS_SEC_ALG_SM_1, SRTP_SM1_CM, 16), 0, false},
      {"alg none", Srtp(DS_SEC_ALG_NONE, SRTP_AES_ICM, 30), 0, false},
      {"keytype dtls", with(Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30), [](TDSCipherAttr& c) { c.keytype = 3; }), 0,
       false},
      {"dynamic without callbacks",
       with(Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30),
            [](TDSCipherAttr& c) { c.keytype = DS_SECKEY_TYPE_DYNAMIC; c.rekey_mode = 1; }),
       0, false},
      {"dynamic rekey 1",
       with(Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30),
            [](TDSCipherAttr& c) {
              c.keytype = DS_SECKEY_TYPE_DYNAMIC;
              c.rekey_mode = 1;
              c.alloc_key = &AllocKey;
              c.find_key = &FindKey;
            }),
       1, true},
      {"dynamic rekey 3",
       with(Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30),
            [](TDSCipherAttr& c) {
              c.keytype = DS_SECKEY_TYPE_DYNAMIC;
              c.rekey_mode = 3;
              c.alloc_key = &AllocKey;
              c.find_key = &FindKey;
            }),
       0, false},
      {"auth sha1", with(Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30), [](TDSCipherAttr& c) {
         c.isAuth = 1;
         c.auth_alg_id = DS_AUTH_ALG_SHA1;
       }),
       1, true},
      {"auth sm3 with aes", with(Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30), [](TDSCipherAttr& c) {
         c.isAuth = 1;
         c.auth_alg_id = DS_AUTH_ALG_SM_3;
       }),
       0, false},
      {"auth sm3 with sm4", with(Srtp(DS_SEC_ALG_SM_4, SRTP_SM4_CM, 30), [](TDSCipherAttr& c) {
         c.isAuth = 1;
         c.auth_alg_id = DS_AUTH_ALG_SM_3;
       }),
       1, true},
      {"auth only, undefined alg", with(Srtp(DS_SEC_ALG_NONE, SRTP_UNDEFINED, 0), [](TDSCipherAttr& c) {
         c.isCipher = 0;
         c.isAuth = 1;
         c.auth_alg_id = DS_AUTH_ALG_UNDEFINED;
       }),
       0, false},
      {"auth only sha1", with(Srtp(DS_SEC_ALG_NONE, SRTP_UNDEFINED, 0), [](TDSCipherAttr& c) {
         c.isCipher = 0;
         c.isAuth = 1;
         c.auth_alg_id = DS_AUTH_ALG_SHA1;
       }),
       1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ep e;
    EXPECT_EQ(dsSetCipherAttr(e.get(), &c.attr), c.result);
    EXPECT_EQ((e->flags & 0x40) != 0, c.stored);
    if (c.stored) {
      ASSERT_NE(e->ptCipherAttr, nullptr);
      EXPECT_EQ(std::memcmp(e->ptCipherAttr, &c.attr, sizeof c.attr), 0);
    }
  }
  Ep e;
  EXPECT_EQ(dsSetCipherAttr(e.get(), nullptr), 1u);
  EXPECT_EQ(e->flags, 0u);
}

TEST(DsEpAttr, CopySkipsWhatItsSetterRefuses) {
  Ep src;
  TDSFixSsrcAttr fs{1, 0x1234, {}};
  TDSFixPtAttr fp{100, {}};
  TDSMuteAttr mu{1, {}};
  TDSKfrAttr kfr{};
  kfr.pdsKFREvtCB = &KfrCb;
  TDSMediaAttr media{};
  media.mediaType = 8;
  media.channels = 1;
  ASSERT_EQ(dsSetFixSsrcAttr(src.get(), &fs), 1u);
  ASSERT_EQ(dsSetFixPtAttr(src.get(), &fp), 1u);
  ASSERT_EQ(dsSetMuteAttr(src.get(), &mu), 1u);
  ASSERT_EQ(dsSetKfrAttr(src.get(), &kfr), 1u);
  ASSERT_EQ(dsSetMediaAttr(src.get(), &media), 1u);
  dsSetDumpFlag(src.get());
  // Attributes the setters would refuse, put in by hand.
  TDSFrameCbAttr badCb{};
  badCb.type = 4;
  src->ptFrameCbAttr = &badCb;
  src->flags |= DS_EP_FRAMECB;
  TDSSilentAttr* noSilent = nullptr;
  src->ptSilentAttr = noSilent;
  src->flags |= DS_EP_SILENT;

  Ep dst;
  dst->flags = 0xFFFF0000u;
  EXPECT_EQ(dsCopyNetAddrAttr(dst.get(), src.get()), 1u);
  // The dump bit has no record: it is not copied.
  EXPECT_EQ(dst->flags, DS_EP_FIXSSRC | DS_EP_FIXPT | DS_EP_MUTE | DS_EP_KFR | DS_EP_MEDIA);
  ASSERT_NE(dst->ptFixSsrcAttr, nullptr);
  EXPECT_NE(dst->ptFixSsrcAttr, src->ptFixSsrcAttr);
  EXPECT_EQ(dst->ptFixSsrcAttr->ssrc, 0x1234u);
  EXPECT_EQ(dst->ptFixPtAttr->ptype, 100u);
  EXPECT_EQ(dst->ptKfrAttr->pdsKFREvtCB, &KfrCb);
  EXPECT_EQ(dst->ptMediaAttr->bitrate, 64000u);

  // The hand-made blocks are not the library's to free.
  src->flags &= ~(DS_EP_FRAMECB | DS_EP_SILENT);
  src->ptFrameCbAttr = nullptr;

  // A fix ssrc without an ssrc and a cipher configuration the switch cannot
  // run are skipped too; the rest still comes over.
  TDSNetAddr bad{};
  TDSFixSsrcAttr noSsrc{1, 0, {}};
  TDSCipherAttr badCipher = Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 16);
  TDSMuteAttr mute2{0, {}};
  bad.flags = DS_EP_FIXSSRC | DS_EP_CIPHER | DS_EP_MUTE;
  bad.ptFixSsrcAttr = &noSsrc;
  bad.ptCipherAttr = &badCipher;
  bad.ptMuteAttr = &mute2;
  Ep dst2;
  EXPECT_EQ(dsCopyNetAddrAttr(dst2.get(), &bad), 1u);
  EXPECT_EQ(dst2->flags, DS_EP_MUTE);
  EXPECT_EQ(dst2->ptMuteAttr->enable, 0u);

  EXPECT_EQ(dsCopyNetAddrAttr(nullptr, src.get()), 0u);
  EXPECT_EQ(dsCopyNetAddrAttr(dst.get(), nullptr), 0u);
}

TEST(DsEpAttr, ClearFreesAndEmpties) {
  Ep e;
  TDSMuteAttr mu{1, {}};
  TDSKeepAliveAttr ka{1, 1, {}};
  ASSERT_EQ(dsSetMuteAttr(e.get(), &mu), 1u);
  ASSERT_EQ(dsSetKeepAliveAttr(e.get(), &ka), 1u);
  dsSetFilterFecFlag(e.get());
  EXPECT_EQ(dsClearNetAddrAttr(e.get()), 1u);
  EXPECT_EQ(e->flags, 0u);
  EXPECT_EQ(e->ptMuteAttr, nullptr);
  EXPECT_EQ(e->ptKeepAliveAttr, nullptr);
  EXPECT_EQ(dsClearNetAddrAttr(nullptr), 0u);
}

TEST(DsEpAttr, CommandFormHoldsTheAttributesInPlace) {
  Ep e;
  e->id = 0x4001;
  e->ifindex = 3;
  auto* in = reinterpret_cast<sockaddr_in*>(&e->addr);
  in->sin_family = AF_INET;
  in->sin_port = htons(5004);
  in->sin_addr.s_addr = htonl(0x0A000001);
  TDSFixSsrcAttr fs{1, 0x55, {}};
  TDSKeepAliveAttr ka{1, 1, {}};
  ASSERT_EQ(dsSetFixSsrcAttr(e.get(), &fs), 1u);
  ASSERT_EQ(dsSetKeepAliveAttr(e.get(), &ka), 1u);
  dsSetDumpFlag(e.get());

  static TDSCommand cmd;
  std::memset(&cmd, 0xAB, sizeof cmd);
  dsNetAddrToCmd(e.get(), &cmd.Src);
  EXPECT_EQ(cmd.Src.id, 0x4001u);
  EXPECT_EQ(cmd.Src.ifindex, 3);
  EXPECT_EQ(cmd.Src.flag, 0x1u | 0x2u | 0x1000u);
  EXPECT_EQ(cmd.Src.fixSsrc.ssrc, 0x55u);
  EXPECT_EQ(cmd.Src.keepAlive.type, 1u);
  EXPECT_EQ(cmd.Src.mute.enable, 0u);  // absent attributes are cleared
  EXPECT_TRUE(dsAddrEqual(&cmd.Src.addr, &e->addr));

  TDSNetAddr src{}, mod{}, dst{};
  dsNetAddrToCmd(e.get(), &cmd.Dst);
  std::memset(&cmd.Mod, 0, sizeof cmd.Mod);
  dsCmdToNetAddrs(&cmd, &src, &mod, &dst);
  EXPECT_EQ(src.ptFixSsrcAttr, &cmd.Src.fixSsrc);
  EXPECT_EQ(src.ptKeepAliveAttr, &cmd.Src.keepAlive);
  EXPECT_EQ(src.ptMuteAttr, nullptr);
  EXPECT_EQ(dst.ptFixSsrcAttr, &cmd.Dst.fixSsrc);
  EXPECT_EQ(mod.flags, 0u);
  EXPECT_EQ(mod.ptFixSsrcAttr, nullptr);
  EXPECT_EQ(src.id, 0x4001u);

  TDSEpHead head{};
  std::memset(&head, 0xCC, sizeof head);
  dsEpHead(&src, &head);
  EXPECT_EQ(head.id, 0x4001u);
  EXPECT_EQ(head.flags, src.flags);
  EXPECT_EQ(head.reserved[10], 0);
}

TEST(DsEpAttr, PooledCopyTakesAndReturnsInstanceBlocks) {
  CSockSwitch& inst = DsInstances()[5];
  Ep e;
  TDSMuteAttr mu{1, {}};
  TDSMediaAttr media{};
  media.mediaType = 0;
  ASSERT_EQ(dsSetMuteAttr(e.get(), &mu), 1u);
  ASSERT_EQ(dsSetMediaAttr(e.get(), &media), 1u);
  TDSNetAddr stored{};
  ASSERT_EQ(dsNetAddrCopyPooled(5, e.get(), &stored), 1);
  EXPECT_EQ(stored.flags, e->flags);
  ASSERT_NE(stored.ptMuteAttr, nullptr);
  EXPECT_NE(stored.ptMuteAttr, e->ptMuteAttr);
  EXPECT_EQ(stored.ptMuteAttr->enable, 1u);
  EXPECT_EQ(stored.ptMediaAttr->bitrate, 64000u);
  EXPECT_EQ(stored.ptFixSsrcAttr, nullptr);
  TDSNetAddr view{};
  dsRuleToNetAddr(&stored, &view);
  EXPECT_EQ(view.ptMuteAttr, stored.ptMuteAttr);

  const size_t freeMute = inst.mutePool.FreeCount();
  const size_t freeMedia = inst.mediaPool.FreeCount();
  dsFreeNetAddrAttrsPooled(5, &stored);
  EXPECT_EQ(inst.mutePool.FreeCount(), freeMute + 1);
  EXPECT_EQ(inst.mediaPool.FreeCount(), freeMedia + 1);
  EXPECT_EQ(stored.flags, 0u);
  EXPECT_EQ(stored.ptMuteAttr, nullptr);
  EXPECT_EQ(dsNetAddrCopyPooled(64, e.get(), &stored), 0);
  EXPECT_EQ(dsNetAddrCopyPooled(-1, e.get(), &stored), 0);

  // A flag whose record is missing still gets a (cleared) block of its own.
  TDSNetAddr odd{};
  odd.flags = DS_EP_SILENT;
  ASSERT_EQ(dsNetAddrCopyPooled(5, &odd, &stored), 1);
  ASSERT_NE(stored.ptSilentAttr, nullptr);
  EXPECT_EQ(stored.ptSilentAttr->enable, 0u);
  dsFreeNetAddrAttrsPooled(5, &stored);
  inst.mutePool.Clear();
  inst.mediaPool.Clear();
  inst.silentPool.Clear();
}

TEST(DsEpAttr, EndpointClasses) {
  auto make = [](uint64_t id, const char* ip, uint16_t port, uint32_t flags) {
    TDSNetAddr e{};
    e.id = id;
    e.flags = flags;
    if (ip != nullptr) {
      auto* in = reinterpret_cast<sockaddr_in*>(&e.addr);
      in->sin_family = AF_INET;
      in->sin_port = htons(port);
      inet_pton(AF_INET, ip, &in->sin_addr);
    }
    return e;
  };
  struct Case {
    TDSNetAddr ep;
    bool byId, byAddr, any, dstKnown;
  };
  const Case cases[] = {
      {make(7, nullptr, 0, 0), true, false, false, true},
      {make(7, "10.0.0.1", 5000, 0), true, false, false, true},
      {make(0, "10.0.0.1", 5000, 0), false, true, false, true},
      {make(0, "0.0.0.0", 5000, 0), false, true, false, true},
      {make(0, "10.0.0.1", 0, 0), false, false, true, false},
      {make(0, nullptr, 0, 0), false, false, true, false},
      {make(0, nullptr, 0, DS_EP_DUMP), false, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dsEpById(&c.ep), c.byId);
    EXPECT_EQ(dsEpByAddr(&c.ep), c.byAddr);
    EXPECT_EQ(dsEpIsAny(&c.ep), c.any);
    EXPECT_EQ(dsEpDstKnown(&c.ep), c.dstKnown);
  }
  TDSNetAddr a = make(0, "10.0.0.1", 5000, 0);
  TDSNetAddr b = make(0, "10.0.0.1", 5000, DS_EP_DUMP);
  TDSNetAddr c = make(1, "10.0.0.1", 5000, 0);
  EXPECT_TRUE(dsEpEqual(&a, &b));
  EXPECT_FALSE(dsEpEqual(&a, &c));

  TDSCipherAttr srtp = Srtp(DS_SEC_ALG_AES_128, SRTP_AES_ICM, 30);
  TDSNetAddr d{};
  d.flags = DS_EP_CIPHER;
  d.ptCipherAttr = &srtp;
  EXPECT_TRUE(dsEpIsDecryptSrc(&d));
  srtp.isCipher = 0;
  EXPECT_FALSE(dsEpIsDecryptSrc(&d));
  srtp.isCipher = 1;
  srtp.policy = DS_CIPHERPOLICY_NONE;
  EXPECT_FALSE(dsEpIsDecryptSrc(&d));

  // Audio keepalive: keepalive on and an audio payload type.
  TDSKeepAliveAttr ka{1, 1, {}};
  TDSMediaAttr m{};
  m.mediaType = 9;
  TDSNetAddr k{};
  k.flags = DS_EP_KEEPALIVE | DS_EP_MEDIA;
  k.ptKeepAliveAttr = &ka;
  k.ptMediaAttr = &m;
  EXPECT_TRUE(dsIsAudioKeepAliveEp(&k));
  m.mediaType = 97;
  EXPECT_FALSE(dsIsAudioKeepAliveEp(&k));
  m.mediaType = 9;
  ka.enable = 0;
  EXPECT_FALSE(dsIsAudioKeepAliveEp(&k));
}

}  // namespace ds_epattr_test
