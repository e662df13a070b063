// The base function set's own protocol against a fake gateway on the bus:
// handshake time-out per application type, the session keys of types 2 and
// 4, logins that must not go out, the wrong password, the kick, node loss
// and the application's delivery rules. Time moves only by the manual clock.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fset_session_fixture.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/message.h"

namespace {

using namespace fsettest;
using std::chrono::milliseconds;

constexpr char kFsetPwd[] = "fset-inner-secret";
constexpr uint32_t kFsetSet1 = kMtApiInsBase + 1;

// A key pair of the gateway's kind: 1 RSA, 2 SM2 (DER).
struct FsetKeyPair {
  std::string pub, pri;
};
FsetKeyPair FsetMakeKeyPair(uint32_t pubpri) {
  uint8_t pub[4096], pri[4096];
  uint32_t pubLen = sizeof pub, priLen = sizeof pri;
  if (pubpri == 1) {
    EXPECT_EQ(GenRsaKeyPair(pub, &pubLen, pri, &priLen), 1);
  } else {
    EXPECT_EQ(GenSm2KeyPair(pub, &pubLen, pri, &priLen), 1);
  }
  return {std::string(reinterpret_cast<char*>(pub), pubLen), std::string(reinterpret_cast<char*>(pri), priLen)};
}

std::string FsetUnwrap(uint32_t pubpri, const std::string& pri, const std::string& wrapped) {
  uint8_t out[512];
  uint32_t outLen = sizeof out;
  const auto* k = reinterpret_cast<const uint8_t*>(pri.data());
  const auto* in = reinterpret_cast<const uint8_t*>(wrapped.data());
  if (pubpri == 1) {
    DecRsaCode(k, uint32_t(pri.size()), in, uint32_t(wrapped.size()), out, &outLen);
  } else {
    DecSm2Code(k, uint32_t(pri.size()), in, uint32_t(wrapped.size()), out, &outLen);
  }
  return std::string(reinterpret_cast<char*>(out), outLen);
}

std::string FsetSeal(uint32_t keyType, const std::string& key, const std::string& plain) {
  std::string out(plain.size() + 32, '\0');
  uint32_t outLen = uint32_t(out.size());
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  const auto* in = reinterpret_cast<const uint8_t*>(plain.data());
  const int ok = keyType == 2 ? mtAesCbcCode(k, in, uint32_t(plain.size()), o, &outLen, 1)
                              : encrypt::mtGenSM4Code(k, in, uint32_t(plain.size()), o, &outLen, 1);
  EXPECT_EQ(ok, 1);
  out.resize(outLen);
  return out;
}

TMtcLoginRet_Api FsetLoginRet(const FsetEvent& e) {
  TMtcLoginRet_Api r{};
  EXPECT_EQ(e.data.size(), sizeof r);
  if (e.data.size() == sizeof r) std::memcpy(&r, e.data.data(), sizeof r);
  return r;
}

// The bus with a fake in place of the access gateway (application 106) and
// the API application bound to a stand-in base API object.
struct FsetRig {
  mtbustest::BusHarness bus;
  mtbustest::FakePeer gateway = bus.Fake("access", kMtAccessApp);
  FsetBaseApi api;
  CMtBaseFSet* set = nullptr;

  explicit FsetRig(int appType, const std::string& pwd = kFsetPwd) {
    FsetProbe::Reset();
    EXPECT_EQ(bus.Call([this] { return MtApiAppStart(api.Binding()); }), 0u);
    set = FsetMakeSet(appType, 1, gateway.InsId(), FsetParam(9, 1, "fsetuser", pwd));
    api.Put(1, set);
  }
  ~FsetRig() {
    MtApiAppStop();
    MtBaseFSetAllowLegacyLogin(false);
    if (set != nullptr) set->Release();
  }

  // A message from the gateway to the session, plain or sealed.
  void ToSession(const CMtMsg& msg, uint32_t keyType = 0, const std::string& key = "", uint16_t event = 0,
                 uint32_t dst = kFsetSet1) {
    std::string bytes;
    ASSERT_TRUE(msg.Encode(bytes));
    if (keyType != 0) bytes = FsetSeal(keyType, key, bytes);
    const uint16_t ev = event != 0 ? event : (keyType != 0 ? kEvMtApiSecure : kEvMtApiPlain);
    ASSERT_EQ(gateway.PostRaw(dst, ev, bytes.data(), uint16_t(bytes.size())), 0);
    bus.RunUntilIdle();
  }

  void HandShake() {
    {
      CMtApiAutoLock lock;
      set->HandShakeReq();
    }
    gateway.Expect(ev::Ev_MT_BLL_HandShake_Req).From(kFsetSet1);
  }

  // Answers the handshake; the login request that follows (or none).
  mtbustest::Expectation Answer(uint32_t encType, uint32_t digestType, uint32_t pubpri, const std::string& pk,
                                std::string* nonceOut = nullptr, bool loginExpected = true) {
    mt::THandShakeParam hs;
    hs.set_enc_type(mt::EmEncryptArithmetic(encType));
    hs.set_digest_type(mt::EmDigestType(digestType));
    hs.set_pubpri_type(mt::EmPubPriType(pubpri));
    uint8_t nonce[16];
    mtGenRandBytes(nonce, sizeof nonce);
    hs.set_nonce(nonce, sizeof nonce);
    hs.set_pk(pk);
    if (nonceOut != nullptr) *nonceOut = hs.nonce();
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_BLL_HandShake_Rsp);
    rsp.AddBody(hs);
    ToSession(rsp);
    if (!loginExpected) {
      gateway.ExpectNone(ev::Ev_MT_BLL_NewMtcLogin_Req);
      return mtbustest::Expectation();
    }
    return gateway.Prepone(ev::Ev_MT_BLL_NewMtcLogin_Req);
  }

  void LoginAnswer(bool result, uint32_t keyType = 0, const std::string& key = "") {
    mt::TMtcLoginRet ret;
    ret.set_result(result);
    ret.mutable_local()->set_ip("127.0.0.1");
    ret.mutable_local()->set_app_type(mt::EmClientAppType(9));
    ret.mutable_local()->set_auth_type(mt::EmAuthType(1));
    ret.mutable_local()->set_user_name("fsetuser");
    ret.set_user_is_exist(true);
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    rsp.AddBody(ret);
    ToSession(rsp, keyType, key);
  }
};

// ---- handshake time-out per application type

struct FsetTimeoutCase {
  const char* what;
  int appType;
  bool legacy;
  uint32_t loggedIn;
  size_t loginEvents;  // 1025 with result 0
  bool olderLoginSent;
};

class FsetHandShakeTimeout : public ::testing::TestWithParam<FsetTimeoutCase> {};

TEST_P(FsetHandShakeTimeout, EndsAsTheApplicationTypeSays) {
  const FsetTimeoutCase& c = GetParam();
  MtBaseFSetAllowLegacyLogin(c.legacy);
  FsetRig rig(c.appType);
  rig.HandShake();
  rig.bus.AdvanceBy(milliseconds(3900));
  EXPECT_EQ(rig.set->IsLogin(), 0u);
  EXPECT_TRUE(FsetProbe::Events().empty());
  rig.bus.AdvanceBy(milliseconds(200));
  EXPECT_EQ(rig.set->IsLogin(), c.loggedIn);
  const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
  ASSERT_EQ(logins.size(), c.loginEvents);
  for (const auto& e : logins) EXPECT_EQ(FsetLoginRet(e).dwResult, 0u);
  if (c.olderLoginSent) {
    auto req = rig.gateway.Expect(ev::Ev_MT_BLL_MTCLogin_Req).From(kFsetSet1);
    ASSERT_TRUE(req.Found());
    const auto* user = req.Msg().GetBody<mt::TUserFullInfo>(0);
    ASSERT_NE(user, nullptr);
    char hex[33] = {};
    mtMd5HexStr(reinterpret_cast<const uint8_t*>(kFsetPwd), uint32_t(std::strlen(kFsetPwd)), hex);
    EXPECT_EQ(user->password(), hex);
    EXPECT_EQ(user->user_name(), "fsetuser");
    EXPECT_EQ(int(user->mtc_type()), 1);
    // The older login's answer: 0 is success.
    mt::TUserReqResult ok;
    ok.set_user_req_result(0);
    ok.set_user_is_exist(true);
    ok.mutable_user_info()->set_user_name("fsetuser");
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_BLL_MTCLogin_Rsp);
    rsp.AddBody(ok);
    rig.ToSession(rsp);
    const auto older = FsetProbe::EventsOf(kMtApiEvLoginResult);
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(FsetLoginRet(older[0]).dwResult, 1u);
    EXPECT_STREQ(FsetLoginRet(older[0]).tLocal.achUserName, "fsetuser");
    EXPECT_EQ(rig.set->IsLogin(), 1u);
  }
  rig.gateway.ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(
    Types, FsetHandShakeTimeout,
    ::testing::Values(FsetTimeoutCase{"in-process: counts as logged in", 0, false, 1, 0, false},
                      FsetTimeoutCase{"remote: the login fails", 1, false, 0, 1, false},
                      FsetTimeoutCase{"remote, compatibility on: the older login", 1, true, 0, 0, true}),
    [](const auto& info) {
      return std::string(info.param.appType == 0 ? "InProcess" : info.param.legacy ? "RemoteLegacy" : "Remote");
    });

// ---- the session keys of types 2 and 4

struct FsetKeyCase {
  uint32_t encType;
  uint32_t digestType;
  uint32_t pubpri;
};

class FsetSessionKey : public ::testing::TestWithParam<FsetKeyCase> {};

TEST_P(FsetSessionKey, WrappedKeyDeciphersTheAnswerAndSealsTheSessionsPosts) {
  const FsetKeyCase& c = GetParam();
  FsetRig rig(1);
  const FsetKeyPair pair = FsetMakeKeyPair(c.pubpri);
  rig.HandShake();
  std::string nonce;
  auto req = rig.Answer(c.encType, c.digestType, c.pubpri, pair.pub, &nonce);
  ASSERT_TRUE(req.Found());
  const auto* p = req.Msg().GetBody<mt::TMtcLoginParam>(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nonce(), nonce);
  EXPECT_EQ(p->cnonce().size(), 16u);
  EXPECT_EQ(int(p->app_type()), 9);
  EXPECT_EQ(int(p->auth_type()), 1);
  EXPECT_EQ(p->user_name(), "fsetuser");
  EXPECT_EQ(p->digest_pwd(), FsetExpectedDigest(c.digestType, kFsetPwd, nonce, p->cnonce()));
  const std::string key = FsetUnwrap(c.pubpri, pair.pri, p->enc_key());
  ASSERT_EQ(key.size(), 32u);
  EXPECT_TRUE(rig.set->HasSessionKey());
  // The handshake's timer was stopped by the answer.
  rig.bus.AdvanceBy(milliseconds(5000));
  EXPECT_TRUE(FsetProbe::Events().empty());

  rig.LoginAnswer(true, c.encType, key);
  const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FsetLoginRet(logins[0]).dwResult, 1u);
  EXPECT_EQ(FsetLoginRet(logins[0]).bUserIsExist, 1u);
  EXPECT_STREQ(FsetLoginRet(logins[0]).tLocal.achUserName, "fsetuser");
  EXPECT_EQ(logins[0].session, 1u);
  EXPECT_TRUE(logins[0].onApiTask);
  EXPECT_EQ(rig.set->IsLogin(), 1u);
  uint8_t stored[65] = {};
  uint16_t size = sizeof stored;
  uint32_t type = 0;
  EXPECT_EQ(rig.set->GetSessionKey(stored, &size, &type), c.encType);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 32), key);

  // From now on the session's posts are sealed.
  rig.set->SubscribeMsg();
  rig.bus.RunUntilIdle();
  bool sealed = false;
  for (uint16_t e : rig.gateway.RawEvents()) sealed = sealed || e == kEvMtApiSecure;
  EXPECT_TRUE(sealed);
  rig.gateway.ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(Types, FsetSessionKey, ::testing::Values(FsetKeyCase{2, 1, 1}, FsetKeyCase{4, 0, 2}),
                         [](const auto& info) { return info.param.encType == 2 ? "AesRsa" : "Sm4Sm2"; });

// ---- logins that must not go out

struct FsetUnsentCase {
  const char* name;
  uint32_t encType;
  bool garbageKey;
};

class FsetLoginUnsent : public ::testing::TestWithParam<FsetUnsentCase> {};

TEST_P(FsetLoginUnsent, FailsTheLoginWithoutARequest) {
  const FsetUnsentCase& c = GetParam();
  FsetRig rig(1);
  const FsetKeyPair pair = FsetMakeKeyPair(1);
  rig.HandShake();
  rig.Answer(c.encType, 1, 1, c.garbageKey ? std::string("not a key") : pair.pub, nullptr, false);
  const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FsetLoginRet(logins[0]).dwResult, 0u);
  EXPECT_FALSE(rig.set->HasSessionKey());
  EXPECT_EQ(rig.set->IsLogin(), 0u);
  rig.gateway.ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(Cases, FsetLoginUnsent,
                         ::testing::Values(FsetUnsentCase{"CipherWithoutSessionCipher", 7, false},
                                           FsetUnsentCase{"KeyThatDoesNotWrap", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- answers of the gateway

TEST(FsetLogin, WrongPasswordGivesResultZeroAndForgetsTheKey) {
  FsetRig rig(1);
  const FsetKeyPair pair = FsetMakeKeyPair(1);
  rig.HandShake();
  auto req = rig.Answer(2, 1, 1, pair.pub);
  ASSERT_TRUE(req.Found());
  const std::string key = FsetUnwrap(1, pair.pri, req.Msg().GetBody<mt::TMtcLoginParam>(0)->enc_key());
  rig.LoginAnswer(false, 2, key);
  const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FsetLoginRet(logins[0]).dwResult, 0u);
  EXPECT_FALSE(rig.set->HasSessionKey());
  EXPECT_EQ(rig.set->IsLogin(), 0u);
}

TEST(FsetLogin, InProcessSessionSendsTheDigestAndNoKey) {
  FsetRig rig(0);
  rig.HandShake();
  std::string nonce;
  auto req = rig.Answer(2, 1, 1, FsetMakeKeyPair(1).pub, &nonce);
  ASSERT_TRUE(req.Found());
  const auto* p = req.Msg().GetBody<mt::TMtcLoginParam>(0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->enc_key().empty());
  EXPECT_EQ(p->digest_pwd(), FsetExpectedDigest(1, kFsetPwd, nonce, p->cnonce()));
  EXPECT_FALSE(rig.set->HasSessionKey());
  rig.LoginAnswer(true);
  const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FsetLoginRet(logins[0]).dwResult, 1u);
  // A plain message of event 29305 for a session without a key is read as it came.
  FsetProbe::Reset();
  mt::TMtcBaseInfo local, kicker;
  local.set_user_name("fsetuser");
  local.set_app_type(mt::EmClientAppType(9));
  kicker.set_user_name("other");
  kicker.set_app_type(mt::EmClientAppType(5));
  CMtMsg kick;
  kick.SetMsgId(ev::Ev_MT_BLL_HaveBeenKicked_Ntf);
  kick.AddBody(local);
  kick.AddBody(kicker);
  rig.ToSession(kick, 0, "", kEvMtApiSecure);
  const auto kicked = FsetProbe::EventsOf(kMtApiEvKicked);
  ASSERT_EQ(kicked.size(), 1u);
  ASSERT_EQ(kicked[0].data.size(), sizeof(TMtcKickedInfo_Api));
  TMtcKickedInfo_Api info;
  std::memcpy(&info, kicked[0].data.data(), sizeof info);
  EXPECT_EQ(info.bKicked, 1u);
  EXPECT_STREQ(info.tLocalInfo.achUserName, "fsetuser");
  EXPECT_STREQ(info.tKickerInfo.achUserName, "other");
  EXPECT_EQ(info.tKickerInfo.emAppType, 5);
  EXPECT_EQ(FsetProbe::Dispatched(), 1u);  // then to the packages
}

TEST(FsetLogin, TheSessionsPasswordIsGoneOnceItEnds) {
  FsetRig rig(0);
  {
    CMtApiAutoLock lock;
    EXPECT_EQ(rig.set->DisConnectMt(0), 0u);
  }
  // Addressed again, the set answers a handshake without anything to prove.
  rig.set->SetSrcIID(kFsetSet1);
  rig.set->SetDstIID(rig.gateway.InsId());
  rig.HandShake();
  rig.Answer(2, 1, 1, FsetMakeKeyPair(1).pub, nullptr, false);
  // The login parameters are gone with the password: the type and mode
  // outside their enumerations end the login unsent.
  const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FsetLoginRet(logins[0]).dwResult, 0u);
}

// ---- what the session part refuses to post

TEST(FsetPost, KeyTypesWithoutACipherAndOversizedSealedEnvelopesAreRefusedWhole) {
  FsetRig rig(1);
  const std::string key(32, '\x5a');
  const uint16_t keyLen = 32;
  struct {
    uint32_t keyType;
    size_t bodyBytes;
    uint32_t expected;
  } cases[] = {
      {7, 16, 1},     // marked protected, but no cipher for it
      {4, 65500, 1},  // fits plain; padded by SM4 it would pass 65,535
      {2, 65500, 1},  // the same with AES
      {4, 16, 0},     // a small one goes out sealed
  };
  for (const auto& c : cases) {
    rig.set->SetSessionInfo(0, kFsetSet1, 0, rig.gateway.InsId(), reinterpret_cast<const uint8_t*>(key.data()), &keyLen,
                            c.keyType);
    // A large envelope is tuned to 65,525 bytes: plain it fits, padded to
    // whole blocks it would be 65,536.
    auto build = [](size_t n) {
      mt::TBytes body;
      body.set_value(std::string(n, 'b'));
      CMtMsg msg;
      msg.SetMsgId(ev::Ev_MT_BLL_GetMTInfo_Req);
      msg.AddBody(body);
      return msg;
    };
    CMtMsg msg = build(c.bodyBytes);
    if (c.bodyBytes > 1000) {
      msg = build(c.bodyBytes + 65525 - msg.EncodedSize());
      ASSERT_EQ(msg.EncodedSize(), 65525u);
    }
    EXPECT_EQ(rig.set->PostMsgToDispatch(msg), c.expected) << c.keyType << " " << c.bodyBytes;
    rig.bus.RunUntilIdle();
    const auto raw = rig.gateway.RawEvents();
    EXPECT_EQ(raw.size(), c.expected == 0 ? 1u : 0u) << c.keyType << " " << c.bodyBytes;
    if (!raw.empty()) {
      EXPECT_EQ(raw.back(), kEvMtApiSecure);
    }
    rig.gateway.Clear();
  }
}

// ---- the version answer

TEST(FsetVersion, AnswerRaises1582WithTheVersionAndTheClipped16Clients) {
  FsetRig rig(0);
  mt::TMtVersionInfo ver;
  ver.set_version("V7.0.0.1");
  ver.set_model(mt::EmMtModel(1));
  ver.set_is_support_sm(true);
  mt::TMtcBaseInfoList list;
  for (int i = 0; i < 18; ++i) {
    auto* e = list.add_mtc_list();
    e->set_user_name("user" + std::to_string(i));
    e->set_app_type(mt::EmClientAppType(9));
    e->set_auth_type(mt::EmAuthType(1));
  }
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_GetMTInfo_Rsp);
  rsp.AddBody(ver);
  rsp.AddBody(list);
  rig.ToSession(rsp);
  const auto got = FsetProbe::EventsOf(kMtApiEvMtInfo);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].data.size(), sizeof(TMtGetMTInfoRsp_Api));
  auto info = std::make_unique<TMtGetMTInfoRsp_Api>();
  std::memcpy(info.get(), got[0].data.data(), sizeof *info);
  EXPECT_STREQ(info->achMtIP, "0.0.0.0");
  EXPECT_STREQ(info->achVersion, "V7.0.0.1");
  EXPECT_EQ(info->dwModel, 1u);
  EXPECT_EQ(info->bSupportSm, 1u);
  EXPECT_EQ(info->tMtcList.byMtcListNum, 16u);
  EXPECT_STREQ(info->tMtcList.atMtcList[15].achUserName, "user15");
  // Without both bodies nothing is raised.
  FsetProbe::Reset();
  CMtMsg bare;
  bare.SetMsgId(ev::Ev_MT_BLL_GetMTInfo_Rsp);
  bare.AddBody(ver);
  rig.ToSession(bare);
  EXPECT_TRUE(FsetProbe::EventsOf(kMtApiEvMtInfo).empty());
}

// ---- delivery, disconnection and the set's ids

TEST(FsetDelivery, MessageForAnInstanceWithoutSessionReachesNobody) {
  FsetRig rig(0);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_HaveBeenKicked_Ntf);
  rig.ToSession(ntf, 0, "", 0, kMtApiInsBase + 5);
  EXPECT_TRUE(FsetProbe::Events().empty());
  EXPECT_EQ(FsetProbe::Dispatched(), 0u);
}

TEST(FsetDelivery, ProtectedContentThatDoesNotDecipherIsDropped) {
  FsetRig rig(1);
  const FsetKeyPair pair = FsetMakeKeyPair(2);
  rig.HandShake();
  auto req = rig.Answer(kMtKeySm4, 0, 2, pair.pub);
  ASSERT_TRUE(req.Found());
  const std::string key = FsetUnwrap(2, pair.pri, req.Msg().GetBody<mt::TMtcLoginParam>(0)->enc_key());
  ASSERT_EQ(key.size(), 32u);
  ASSERT_NE(key, std::string(32, '\x22'));
  FsetProbe::Reset();  // the handshake's answer reached the packages
  mt::TMtcLoginRet ret;
  ret.set_result(true);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  rsp.AddBody(ret);
  // Sealed with another key: the padding check fails or the envelope does not parse.
  rig.ToSession(rsp, kMtKeySm4, std::string(32, '\x22'));
  // Bytes that are no ciphertext at all (not whole blocks).
  const char junk[] = "0123456789";
  ASSERT_EQ(rig.gateway.PostRaw(kFsetSet1, kEvMtApiSecure, junk, sizeof junk - 1), 0);
  rig.bus.RunUntilIdle();
  EXPECT_TRUE(FsetProbe::Events().empty());
  EXPECT_EQ(FsetProbe::Dispatched(), 0u);
  // Sealed with the session's own key it is read.
  rig.ToSession(rsp, kMtKeySm4, key);
  EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvLoginResult).size(), 1u);
}

// ---- one login road for a remote session: handshake, then the login sealed
// with the key it sent; nothing plain once keyed, no second handshake

// A remote set logged in with an SM4 key; the key.
std::string FsetLogIn(FsetRig& rig) {
  const FsetKeyPair pair = FsetMakeKeyPair(2);
  rig.HandShake();
  auto req = rig.Answer(kMtKeySm4, 0, 2, pair.pub);
  EXPECT_TRUE(req.Found());
  if (!req.Found()) return "";
  const std::string key = FsetUnwrap(2, pair.pri, req.Msg().GetBody<mt::TMtcLoginParam>(0)->enc_key());
  rig.LoginAnswer(true, kMtKeySm4, key);
  EXPECT_EQ(rig.set->IsLogin(), 1u);
  return key;
}

CMtMsg FsetKick() {
  mt::TMtcBaseInfo local, kicker;
  local.set_user_name("fsetuser");
  kicker.set_user_name("other");
  CMtMsg kick;
  kick.SetMsgId(ev::Ev_MT_BLL_HaveBeenKicked_Ntf);
  kick.AddBody(local);
  kick.AddBody(kicker);
  return kick;
}

TEST(FsetRemoteSteps, ALoginAnswerBeforeTheHandshakeAnswerIsRefused) {
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "handshake asked, not answered" : "nothing asked");
    FsetRig rig(1);
    if (asked) rig.HandShake();
    rig.LoginAnswer(true);  // plain, "result 1"
    EXPECT_TRUE(FsetProbe::EventsOf(kMtApiEvLoginResult).empty());
    EXPECT_EQ(rig.set->IsLogin(), 0u);
    EXPECT_FALSE(rig.set->HasSessionKey());
    EXPECT_EQ(FsetProbe::Dispatched(), 1u);  // the packages see it; the session does not act on it
    if (asked) {
      // The handshake still leads to the login, and only its answer counts.
      const FsetKeyPair pair = FsetMakeKeyPair(2);
      auto req = rig.Answer(kMtKeySm4, 0, 2, pair.pub);
      ASSERT_TRUE(req.Found());
      const std::string key = FsetUnwrap(2, pair.pri, req.Msg().GetBody<mt::TMtcLoginParam>(0)->enc_key());
      rig.LoginAnswer(true, kMtKeySm4, key);
      ASSERT_EQ(FsetProbe::EventsOf(kMtApiEvLoginResult).size(), 1u);
      EXPECT_EQ(rig.set->IsLogin(), 1u);
    }
    rig.gateway.ExpectNothingElse();
  }
}

TEST(FsetRemoteSteps, APlainMessageOnAKeyedSessionIsDropped) {
  FsetRig rig(1);
  const FsetKeyPair pair = FsetMakeKeyPair(2);
  rig.HandShake();
  auto req = rig.Answer(kMtKeySm4, 0, 2, pair.pub);
  ASSERT_TRUE(req.Found());
  const std::string key = FsetUnwrap(2, pair.pri, req.Msg().GetBody<mt::TMtcLoginParam>(0)->enc_key());
  // Keyed now: a plain login answer is no answer.
  rig.LoginAnswer(true);
  EXPECT_TRUE(FsetProbe::EventsOf(kMtApiEvLoginResult).empty());
  EXPECT_EQ(rig.set->IsLogin(), 0u);
  rig.LoginAnswer(true, kMtKeySm4, key);
  ASSERT_EQ(FsetProbe::EventsOf(kMtApiEvLoginResult).size(), 1u);
  FsetProbe::Reset();
  // Logged in: a plain kick reaches neither the session nor the packages;
  // the sealed one does.
  rig.ToSession(FsetKick());
  EXPECT_TRUE(FsetProbe::Events().empty());
  EXPECT_EQ(FsetProbe::Dispatched(), 0u);
  EXPECT_EQ(rig.set->IsLogin(), 1u);
  rig.ToSession(FsetKick(), kMtKeySm4, key);
  EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvKicked).size(), 1u);
  EXPECT_EQ(FsetProbe::Dispatched(), 1u);
}

TEST(FsetRemoteSteps, AHandshakeAnswerAfterTheLoginIsRefused) {
  FsetRig rig(1);
  const std::string key = FsetLogIn(rig);
  ASSERT_EQ(key.size(), 32u);
  FsetProbe::Reset();
  // A second answer, sealed or plain: no login goes out and the key stays.
  mt::THandShakeParam hs;
  hs.set_enc_type(mt::EmEncryptArithmetic(kMtKeySm4));
  hs.set_pubpri_type(mt::EmPubPriType(2));
  hs.set_nonce(std::string(16, '\x05'));
  hs.set_pk(FsetMakeKeyPair(2).pub);
  CMtMsg again;
  again.SetMsgId(ev::Ev_MT_BLL_HandShake_Rsp);
  again.AddBody(hs);
  rig.ToSession(again, kMtKeySm4, key);
  rig.ToSession(again);
  rig.gateway.ExpectNone(ev::Ev_MT_BLL_NewMtcLogin_Req);
  EXPECT_TRUE(FsetProbe::EventsOf(kMtApiEvLoginResult).empty());
  EXPECT_EQ(rig.set->IsLogin(), 1u);
  uint8_t stored[65] = {};
  uint16_t size = sizeof stored;
  uint32_t type = 0;
  EXPECT_EQ(rig.set->GetSessionKey(stored, &size, &type), kMtKeySm4);
  ASSERT_EQ(size, 32u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 32), key);
  // A second login answer is no answer either.
  rig.LoginAnswer(false, kMtKeySm4, key);
  EXPECT_TRUE(FsetProbe::EventsOf(kMtApiEvLoginResult).empty());
  EXPECT_EQ(rig.set->IsLogin(), 1u);
  EXPECT_TRUE(rig.set->HasSessionKey());
}

TEST(FsetDelivery, AfterTheStopNothingIsDelivered) {
  FsetRig rig(0);
  MtApiAppStop();
  rig.LoginAnswer(true);
  EXPECT_TRUE(FsetProbe::Events().empty());
  EXPECT_EQ(FsetProbe::Dispatched(), 0u);
}

TEST(FsetDisconnect, ChecksAndRaises1026Once) {
  FsetRig rig(0);
  {
    CMtApiAutoLock lock;
    EXPECT_EQ(rig.set->DisConnectMt(1), 1u);  // idle
  }
  EXPECT_TRUE(FsetProbe::Events().empty());
  {
    CMtApiAutoLock lock;
    EXPECT_EQ(rig.set->DisConnectMt(0), 0u);
  }
  EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvDisconnected).size(), 1u);
  EXPECT_EQ(rig.set->GetSrcIID(), 0u);
  EXPECT_EQ(rig.set->GetDstIID(), 0u);
}

TEST(FsetDisconnect, NodeLossOfALoggedInSessionRaises1026OnceAndReleasesIt) {
  FsetRig rig(0);
  rig.HandShake();
  ASSERT_TRUE(rig.Answer(2, 1, 1, FsetMakeKeyPair(1).pub).Found());
  rig.LoginAnswer(true);
  FsetProbe::Reset();
  const uint32_t node = 7;
  ASSERT_EQ(rig.gateway.PostRaw(kFsetSet1, ZUR_DISCONNECT, &node, sizeof node), 0);
  rig.bus.RunUntilIdle();
  EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvDisconnected).size(), 1u);
  EXPECT_EQ(FsetProbe::Lost(), std::vector<uint32_t>{1});
  EXPECT_FALSE(rig.api.Has(1));
  EXPECT_EQ(rig.set->IsLogin(), 0u);
  // A second report finds no session any more.
  ASSERT_EQ(rig.gateway.PostRaw(kFsetSet1, ZUR_DISCONNECT, &node, sizeof node), 0);
  rig.bus.RunUntilIdle();
  EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvDisconnected).size(), 1u);
}

TEST(FsetIds, TheBaseSetAnswersItsOwnIdNotTheGenericSetId) {
  FsetRig rig(0);
  void* p = nullptr;
  EXPECT_EQ(rig.set->QueryInterface(IID_IMtFSet, &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(rig.set->QueryInterface(IID_IMtBaseFSet, &p, 0), 0u);
  EXPECT_EQ(p, static_cast<IMtApiIF*>(rig.set));
  static_cast<IMtApiIF*>(p)->Release();
}

}  // namespace
