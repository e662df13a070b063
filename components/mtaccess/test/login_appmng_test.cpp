// The gateway's login side driven message by message: sessions hand-shake
// (real RSA and SM2 key pairs), log in as a client would, and everything the
// login sends is captured at its three outgoing paths.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "access_login.h"
#include "access_sdk.h"
#include "login_client_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/clock.h"

namespace {

using logintest::kInnerPwd;
using logintest::MakeLogin;
using logintest::Md5Hex;

struct Sent {
  std::string path;  // "sdk", "down" or "bus"
  uint32_t id = 0;
  uint32_t node = 0;
  std::shared_ptr<CMtMsg> msg;
};

std::shared_ptr<CMtMsg> Copy(const CMtMsg& m) {
  std::string buf;
  m.Encode(buf);
  auto c = std::make_shared<CMtMsg>();
  c->Decode(buf.data(), static_cast<uint16_t>(buf.size()));
  c->SetReqPath(m.GetReqPath());
  return c;
}

constexpr uint32_t kSession0 = 0x6E0001;  // API session instances, node 0
constexpr uint32_t kListenerNode = 7;     // a session of another process

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MtAccessSetBusiSecOverride(0);
    dynamic_.clear();
    ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd));
    CConnectSdkMng::GetInstance()->InitSdkTable();
    MakeManager();
    ASSERT_TRUE(mng_->AddAccount("alice", Md5Hex("alice-pw")));
    ASSERT_TRUE(mng_->AddAccount("bob", Md5Hex("bob-pw")));
  }
  void TearDown() override {
    mng_.reset();
    CConnectSdkMng::GetInstance()->InitSdkTable();
    MtAccessSetBusiSecOverride(-1);
  }

  // A fresh manager (it reads the inner password setting) with every
  // outgoing path captured.
  void MakeManager() {
    mng_ = std::make_unique<CClientAppMng>(nullptr);
    mng_->Create();
    // The gateway's own rule asks the platform's node table; here node 7
    // stands for a node that came in through the listener.
    TLoginPorts ports;
    ports.toSdk = [this](CMtMsg& m, uint32_t id, uint32_t node) { sent_.push_back({"sdk", id, node, Copy(m)}); };
    ports.down = [this](CMtMsg& m) { sent_.push_back({"down", 0, 0, Copy(m)}); };
    ports.toBus = [this](CMtMsg& m) { sent_.push_back({"bus", 0, 0, Copy(m)}); };
    ports.strategy = [this](uint32_t& count, uint32_t& wait) {
      if (!strategyReadable_) return false;
      count = loginCount_;
      wait = waitMinutes_;
      return true;
    };
    ports.watchNode = [this](uint32_t node) { watched_.push_back(node); };
    ports.overListener = [](uint32_t node) { return node == kListenerNode; };
    mng_->SetPorts(std::move(ports));
  }

  uint32_t Send(const char* name, uint32_t id, uint32_t node = 0) {
    CMtMsg m;
    m.SetMsgId(name);
    return mng_->HandleMsg(&m, id, node);
  }
  uint32_t Send(const char* name, const google::protobuf::Message& body, uint32_t id, uint32_t node = 0) {
    CMtMsg m;
    m.SetMsgId(name);
    m.AddBody(body);
    return mng_->HandleMsg(&m, id, node);
  }

  // Takes every captured message named `name` on `path`.
  std::vector<Sent> Take(const std::string& path, const std::string& name) {
    std::vector<Sent> out, rest;
    for (auto& s : sent_) (s.path == path && s.msg->GetMsgId() == name ? out : rest).push_back(s);
    sent_ = rest;
    return out;
  }

  mt::THandShakeParam HandShake(uint32_t id, uint32_t node = 0) {
    sent_.clear();
    EXPECT_EQ(Send(ev::Ev_MT_BLL_HandShake_Req, id, node), 1u);
    auto rsp = Take("sdk", ev::Ev_MT_BLL_HandShake_Rsp);
    EXPECT_EQ(rsp.size(), 1u);
    if (rsp.empty()) return {};
    EXPECT_EQ(rsp[0].id, id);
    const auto* hs = rsp[0].msg->GetBody<mt::THandShakeParam>(0);
    return hs ? *hs : mt::THandShakeParam();
  }

  // Sends the login; returns the reply to the session (result false when
  // there was none) and checks the end notice on the bus.
  mt::TMtcLoginRet Login(uint32_t id, const mt::TMtcLoginParam& p, uint32_t node = 0) {
    sent_.clear();
    EXPECT_EQ(Send(ev::Ev_MT_BLL_NewMtcLogin_Req, p, id, node), 1u);
    auto rsp = Take("sdk", ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    auto end = Take("bus", ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    EXPECT_EQ(end.size(), 1u);
    if (!end.empty()) {
      EXPECT_EQ(end[0].msg->GetBodyCount(), 0u);
      EXPECT_TRUE(end[0].msg->GetReqPath().empty());
    }
    EXPECT_EQ(rsp.size(), 1u);
    if (rsp.empty()) return {};
    EXPECT_EQ(rsp[0].id, id);
    const auto* ret = rsp[0].msg->GetBody<mt::TMtcLoginRet>(0);
    return ret ? *ret : mt::TMtcLoginRet();
  }

  std::string DynamicPwd(uint32_t id) {
    sent_.clear();
    Send(ev::Ev_MT_BLL_GetLoginDynamicPwd_Cmd, id);
    auto ntf = Take("sdk", ev::Ev_MT_BLL_GetLoginDynamicPwd_Ntf);
    EXPECT_EQ(ntf.size(), 1u);
    if (ntf.empty()) return {};
    EXPECT_EQ(ntf[0].id, id);
    return ntf[0].msg->GetBody<mt::TString>(0)->value();
  }

  std::string PwdFor(uint32_t auth, const std::string& user) {
    if (auth == 1) return kInnerPwd;
    if (auth == 2) return dynamic_.empty() ? (dynamic_ = DynamicPwd(kSession0 + 99)) : dynamic_;
    return user + "-pw";
  }

  // Hand-shake and log in with the right password.
  mt::TMtcLoginRet LoginAs(uint32_t id, uint32_t app, uint32_t auth, const std::string& user = {},
                           const std::string& key = {}) {
    const std::string pwd = PwdFor(auth, user);
    const mt::THandShakeParam hs = HandShake(id);
    return Login(id, MakeLogin(hs, app, auth, user, pwd, key));
  }

  TSdkInfo* Slot(uint32_t id, uint32_t node = 0) { return CConnectSdkMng::GetInstance()->GetSdk(id, node); }

  std::unique_ptr<CClientAppMng> mng_;
  std::vector<Sent> sent_;
  std::vector<uint32_t> watched_;
  std::string dynamic_;
  uint32_t loginCount_ = 3;
  uint32_t waitMinutes_ = 1;
  bool strategyReadable_ = true;
};

// ---- handshake

TEST_F(LoginTest, HandShakeGivesRsaKeyNonceAndTypes) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_EQ(hs.enc_type(), mt::emAES);
  EXPECT_EQ(hs.digest_type(), mt::emMd5);
  EXPECT_EQ(hs.pubpri_type(), mt::emRsa);
  EXPECT_EQ(hs.nonce().size(), 17u);
  EXPECT_GT(hs.pk().size(), 256u);
  const TSdkInfo* slot = Slot(kSession0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->nonce), 17), hs.nonce());
  EXPECT_GT(slot->priKeyLen, 0u);
  EXPECT_TRUE(watched_.empty());  // a session of this process has no node to watch

  const mt::THandShakeParam again = HandShake(kSession0);  // renews nonce and key pair of the same slot
  EXPECT_NE(again.nonce(), hs.nonce());
  EXPECT_NE(again.pk(), hs.pk());
  EXPECT_EQ(CConnectSdkMng::GetInstance()->FindSdkIdx(kSession0, 0), 0);
}

TEST_F(LoginTest, BusinessSecurityHandShakeUsesSm2AndSm4) {
  MtAccessSetBusiSecOverride(1);
  const mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_EQ(hs.enc_type(), mt::emSM4);
  EXPECT_EQ(hs.digest_type(), mt::emSm3);
  EXPECT_EQ(hs.pubpri_type(), mt::emSm2);
  const std::string key(32, '\x42');
  const mt::TMtcLoginRet ret = Login(kSession0, MakeLogin(hs, 7, 1, "", kInnerPwd, key));
  EXPECT_TRUE(ret.result());
  EXPECT_EQ(Slot(kSession0)->enKeyLen, 32u);
  EXPECT_EQ(Slot(kSession0)->encType, 4u);
  EXPECT_TRUE(CConnectSdkMng::HasSessionKey(Slot(kSession0)));
}

TEST_F(LoginTest, RemoteHandShakeWatchesTheNodeAndAFullTableGetsNoReply) {
  HandShake(kSession0, 5);
  EXPECT_EQ(watched_, std::vector<uint32_t>{5});
  MtAccessSetBusiSecOverride(1);  // SM2 key pairs are quick to make
  for (uint32_t i = 1; i < kSdkNum; ++i) HandShake(kSession0 + i);
  sent_.clear();
  EXPECT_EQ(Send(ev::Ev_MT_BLL_HandShake_Req, kSession0 + 100), 1u);
  EXPECT_TRUE(sent_.empty());
}

// ---- kick rules per application type

struct LoginStep {
  uint32_t app;
  uint32_t auth;
  const char* user;
  bool result;
  int kicks;  // index of the earlier step whose session is kicked, -1 none
};
struct KickRow {
  const char* name;
  std::vector<LoginStep> steps;
};
void PrintTo(const KickRow& row, std::ostream* os) { *os << row.name; }

const KickRow kKickRows[] = {
    {"desktop client alone", {{7, 1, "", true, -1}}},
    {"second desktop client refused", {{7, 1, "", true, -1}, {7, 1, "", false, -1}}},
    {"desktop refuses any second auth type", {{7, 0, "alice", true, -1}, {7, 2, "", false, -1}}},
    {"desktop dynamic then user", {{7, 2, "", true, -1}, {7, 0, "bob", false, -1}}},
    {"windows single, no kick", {{5, 1, "", true, -1}, {5, 2, "", false, -1}}},
    {"android single, no kick", {{6, 0, "alice", true, -1}, {6, 0, "alice", false, -1}}},
    {"share kicks the older", {{2, 1, "", true, -1}, {2, 1, "", true, 0}}},
    {"share kicks across auth types", {{2, 0, "alice", true, -1}, {2, 2, "", true, 0}}},
    {"remote kicks the older", {{3, 2, "", true, -1}, {3, 1, "", true, 0}}},
    {"mtc by user kicks", {{4, 0, "alice", true, -1}, {4, 0, "bob", true, 0}}},
    {"mtc inner not allowed", {{4, 1, "", false, -1}}},
    {"mtc dynamic not allowed", {{4, 2, "", false, -1}}},
    {"osd user not allowed", {{0, 0, "alice", false, -1}}},
    {"web service user not allowed", {{1, 0, "alice", false, -1}}},
    {"osd inner single", {{0, 1, "", true, -1}, {0, 1, "", false, -1}}},
    {"third party same user kicked", {{8, 0, "alice", true, -1}, {8, 0, "alice", true, 0}}},
    {"third party other user stays", {{8, 0, "alice", true, -1}, {8, 0, "bob", true, -1}}},
    {"third party inner not allowed", {{8, 1, "", false, -1}}},
    {"third party dynamic many", {{8, 2, "", true, -1}, {8, 2, "", true, -1}, {8, 2, "", true, -1}}},
    {"pexdora any number, any auth", {{9, 0, "alice", true, -1}, {9, 1, "", true, -1}, {9, 2, "", true, -1},
                                      {9, 1, "", true, -1}}},
    {"types do not meet", {{7, 1, "", true, -1}, {2, 1, "", true, -1}, {9, 1, "", true, -1}}},
};

class KickRuleTest : public LoginTest, public ::testing::WithParamInterface<KickRow> {};

TEST_P(KickRuleTest, KickRulesPerApplicationType) {
  const KickRow& row = GetParam();
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const LoginStep& s = row.steps[i];
    const uint32_t id = kSession0 + static_cast<uint32_t>(i);
    const mt::THandShakeParam hs = HandShake(id);
    const std::string pwd = PwdFor(s.auth, s.user);
    sent_.clear();
    const mt::TMtcLoginParam p = MakeLogin(hs, s.app, s.auth, s.user, pwd);
    ASSERT_EQ(Send(ev::Ev_MT_BLL_NewMtcLogin_Req, p, id), 1u);
    auto rsp = Take("sdk", ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    ASSERT_EQ(rsp.size(), 1u) << "step " << i;
    const auto& ret = *rsp[0].msg->GetBody<mt::TMtcLoginRet>(0);
    EXPECT_EQ(ret.result(), s.result) << "step " << i;
    EXPECT_EQ(Slot(id)->bLogin, s.result ? 1u : 0u) << "step " << i;
    EXPECT_EQ(ret.local().app_type(), static_cast<int>(s.app));
    EXPECT_EQ(ret.local().user_name(), s.user);
    auto kicked = Take("sdk", ev::Ev_MT_BLL_HaveBeenKicked_Ntf);
    if (s.kicks < 0) {
      EXPECT_TRUE(kicked.empty()) << "step " << i;
      EXPECT_FALSE(ret.is_kickother()) << "step " << i;
      continue;
    }
    const uint32_t oldId = kSession0 + static_cast<uint32_t>(s.kicks);
    EXPECT_TRUE(ret.is_kickother()) << "step " << i;
    EXPECT_EQ(ret.kickee().app_type(), static_cast<int>(row.steps[s.kicks].app));
    EXPECT_EQ(ret.kickee().user_name(), row.steps[s.kicks].user);
    ASSERT_EQ(kicked.size(), 1u) << "step " << i;
    EXPECT_EQ(kicked[0].id, oldId);
    ASSERT_EQ(kicked[0].msg->GetBodyCount(), 2u);
    EXPECT_EQ(kicked[0].msg->GetBody<mt::TMtcBaseInfo>(0)->SerializeAsString(), ret.kickee().SerializeAsString());
    EXPECT_EQ(kicked[0].msg->GetBody<mt::TMtcBaseInfo>(1)->SerializeAsString(), ret.local().SerializeAsString());
    EXPECT_EQ(Slot(oldId)->bLogin, 1u);  // the kicked session keeps its slot
  }
}

std::string RowName(const ::testing::TestParamInfo<KickRow>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    else if (*c == ' ') name += '_';
  }
  return name;
}
INSTANTIATE_TEST_SUITE_P(Types, KickRuleTest, ::testing::ValuesIn(kKickRows), RowName);

TEST_F(LoginTest, RefusedSecondDesktopLoginStillCountsAsKnownUser) {
  ASSERT_TRUE(LoginAs(kSession0, 7, 1).result());
  const mt::TMtcLoginRet inner = LoginAs(kSession0 + 1, 7, 1);
  EXPECT_FALSE(inner.result());
  EXPECT_TRUE(inner.user_is_exist());
  const mt::TMtcLoginRet dyn = LoginAs(kSession0 + 2, 7, 2);
  EXPECT_FALSE(dyn.result());
  EXPECT_TRUE(dyn.user_is_exist());
  EXPECT_FALSE(mng_->IsUserLocked());  // a single-login refusal is no password failure
}

TEST_F(LoginTest, ShareClientLoginAnnouncesShareStateAndWakesTheCodec) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  sent_.clear();
  Send(ev::Ev_MT_BLL_NewMtcLogin_Req, MakeLogin(hs, 2, 1, "", kInnerPwd), kSession0);
  auto share = Take("down", ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf);
  ASSERT_EQ(share.size(), 1u);
  EXPECT_TRUE(share[0].msg->GetBody<mt::TBOOL32>(0)->value());
  EXPECT_EQ(Take("bus", ev::Ev_MT_BLL_CodecDspWakeup_Cmd).size(), 1u);

  LoginAs(kSession0 + 1, 7, 1);  // the desktop type wakes nothing
  EXPECT_TRUE(Take("bus", ev::Ev_MT_BLL_CodecDspWakeup_Cmd).empty());
}

TEST_F(LoginTest, SlotLeavingTheLoggedInSetFreesTheSingleLogin) {
  ASSERT_TRUE(LoginAs(kSession0, 7, 1).result());
  EXPECT_FALSE(LoginAs(kSession0 + 1, 7, 1).result());
  mng_->RemoveSdkFromAuth(CConnectSdkMng::GetInstance()->FindSdkIdx(kSession0, 0));
  EXPECT_TRUE(LoginAs(kSession0 + 2, 7, 1).result());
}

TEST_F(LoginTest, LoggedInSessionCannotLogInAgain) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  ASSERT_TRUE(Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd)).result());
  const mt::TMtcLoginRet again = Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd));
  EXPECT_FALSE(again.result());
}

// ---- passwords

TEST_F(LoginTest, WrongPasswordsAreRefused) {
  struct Row {
    const char* name;
    uint32_t auth;
    const char* user;
    std::string pwd;
    bool userExists;
  } rows[] = {
      {"inner wrong", 1, "", "1996_Outer_Tag_[]{<OldHarbor%&M", true},
      {"inner empty", 1, "", "", true},
      {"user wrong", 0, "alice", "bob-pw", false},
      {"user unknown", 0, "mallory", "mallory-pw", false},
      {"dynamic wrong", 2, "", "000000", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    if (r.auth == 2) DynamicPwd(kSession0 + 50);
    const mt::THandShakeParam hs = HandShake(kSession0);
    const mt::TMtcLoginRet ret = Login(kSession0, MakeLogin(hs, 9, r.auth, r.user, r.pwd));
    EXPECT_FALSE(ret.result());
    EXPECT_EQ(ret.user_login_error_reason(), mt::emPwdErr);
    EXPECT_EQ(ret.user_is_exist(), r.userExists);
    EXPECT_EQ(ret.user_login_error_count(), 1u);
    EXPECT_EQ(ret.user_max_login_count(), 3u);
    EXPECT_EQ(ret.user_max_lock_time(), 60u);
    EXPECT_EQ(Slot(kSession0)->bLogin, 0u);
  }
}

TEST_F(LoginTest, UpperCaseDigestIsRefused) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  mt::TMtcLoginParam p = MakeLogin(hs, 9, 1, "", kInnerPwd);
  std::string upper = p.digest_pwd();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, p.digest_pwd());
  p.set_digest_pwd(upper);
  EXPECT_FALSE(Login(kSession0, p).result());
}

TEST_F(LoginTest, InnerPasswordIsASetting) {
  EXPECT_FALSE(MtAccessSetInnerPwd(""));
  EXPECT_FALSE(MtAccessSetInnerPwd("with space"));
  EXPECT_FALSE(MtAccessSetInnerPwd(std::string(32, 'a').c_str()));
  ASSERT_TRUE(MtAccessSetInnerPwd("Another-Inner-Secret"));
  MakeManager();
  mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_FALSE(Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd)).result());
  hs = HandShake(kSession0 + 1);
  EXPECT_TRUE(Login(kSession0 + 1, MakeLogin(hs, 9, 1, "", "Another-Inner-Secret")).result());
}

TEST_F(LoginTest, WithoutAnInnerPasswordSetNoInnerPasswordLogsIn) {
  MtAccessClearInnerPwd();
  MakeManager();
  ASSERT_TRUE(mng_->AddAccount("alice", Md5Hex("alice-pw")));
  // Not the example value of the documentation, not an empty one, not the
  // one set before.
  uint32_t id = kSession0;
  for (const char* tried : {"1996_Outer_Tag_[]{<OldHarbor%&m", "", kInnerPwd}) {
    SCOPED_TRACE(tried);
    const mt::THandShakeParam hs = HandShake(id);
    EXPECT_FALSE(Login(id, MakeLogin(hs, 7, 1, "", tried)).result());
    ++id;
  }
  // Accounts still log in.
  EXPECT_TRUE(LoginAs(id, 5, 0, "alice").result());
}

// The inner password is the in-process client's: a session that came in
// through the listener needs the setting that allows it; other kinds of
// login over the listener are not affected.
TEST_F(LoginTest, InnerPasswordOverTheListenerNeedsTheSetting) {
  struct Case {
    const char* name;
    bool allowed;  // MTSTACK_ACCESS_REMOTE_INNER_PWD=1 when the gateway was made
    uint32_t node;
    uint32_t app, auth;
    const char* user;
    bool result;
  };
  const Case cases[] = {
      {"in-process desktop", false, 0, 7, 1, "", true},
      {"remote share client", false, kListenerNode, 2, 1, "", false},
      {"remote client type 9", false, kListenerNode, 9, 1, "", false},
      {"remote account login", false, kListenerNode, 5, 0, "alice", true},
      {"remote share client, allowed", true, kListenerNode, 2, 1, "", true},
      {"remote client type 9, allowed", true, kListenerNode, 9, 1, "", true},
      {"other node (not the listener's)", false, 5, 9, 1, "", true},
  };
  uint32_t id = kSession0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.allowed) {
      ASSERT_EQ(setenv(kMtAccessRemoteInnerEnv, "1", 1), 0);
    } else {
      ASSERT_EQ(unsetenv(kMtAccessRemoteInnerEnv), 0);
    }
    MakeManager();
    ASSERT_TRUE(mng_->AddAccount("alice", Md5Hex("alice-pw")));
    const mt::THandShakeParam hs = HandShake(id, c.node);
    EXPECT_EQ(Login(id, MakeLogin(hs, c.app, c.auth, c.user, PwdFor(c.auth, c.user)), c.node).result(), c.result);
    mng_.reset();
    CConnectSdkMng::GetInstance()->InitSdkTable();
    ++id;
  }
  ASSERT_EQ(unsetenv(kMtAccessRemoteInnerEnv), 0);
}

TEST_F(LoginTest, DynamicPasswordBeforeAnyRequestIsRefused) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  const mt::TMtcLoginRet ret = Login(kSession0, MakeLogin(hs, 9, 2, "", ""));
  EXPECT_FALSE(ret.result());
  EXPECT_EQ(mng_->FailBook().Size(), 0u);  // nothing to guess: not counted
}

TEST_F(LoginTest, DynamicPasswordWorksUntilReplaced) {
  const std::string first = DynamicPwd(kSession0 + 9);
  ASSERT_EQ(first.size(), 6u);
  for (size_t k = 1; k < first.size(); ++k) EXPECT_NE(first[k], first[k - 1]);
  mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_TRUE(Login(kSession0, MakeLogin(hs, 9, 2, "", first)).result());

  std::string second = DynamicPwd(kSession0 + 9);
  while (second == first) second = DynamicPwd(kSession0 + 9);
  hs = HandShake(kSession0 + 1);
  EXPECT_FALSE(Login(kSession0 + 1, MakeLogin(hs, 9, 2, "", first)).result());
  hs = HandShake(kSession0 + 2);
  EXPECT_TRUE(Login(kSession0 + 2, MakeLogin(hs, 9, 2, "", second)).result());
}

// ---- malformed logins

TEST_F(LoginTest, LoginWithoutParamOrSlotGetsNoReply) {
  HandShake(kSession0);
  sent_.clear();
  EXPECT_EQ(Send(ev::Ev_MT_BLL_NewMtcLogin_Req, kSession0), 1u);  // no body
  mt::TU32 wrong;
  wrong.set_value(7);
  EXPECT_EQ(Send(ev::Ev_MT_BLL_NewMtcLogin_Req, wrong, kSession0), 1u);  // wrong body type
  mt::TMtcLoginParam p;
  p.set_app_type(mt::emClientAppOrbIOS);
  EXPECT_EQ(Send(ev::Ev_MT_BLL_NewMtcLogin_Req, p, kSession0 + 1), 1u);  // no handshake
  EXPECT_TRUE(sent_.empty());
}

TEST_F(LoginTest, MalformedLoginRecordsAreRefused) {
  struct Row {
    const char* name;
    void (*spoil)(mt::TMtcLoginParam&);
  } rows[] = {
      {"nonce empty", [](mt::TMtcLoginParam& p) { p.clear_nonce(); }},
      {"nonce 16 bytes", [](mt::TMtcLoginParam& p) { p.set_nonce(p.nonce().substr(0, 16)); }},
      {"nonce 18 bytes", [](mt::TMtcLoginParam& p) { p.set_nonce(p.nonce() + "x"); }},
      {"nonce one byte off", [](mt::TMtcLoginParam& p) { std::string n = p.nonce(); n[8] ^= 1; p.set_nonce(n); }},
      {"app type end", [](mt::TMtcLoginParam& p) { p.set_app_type(mt::emClientAppMTCEnd); }},
      {"auth type end", [](mt::TMtcLoginParam& p) { p.set_auth_type(mt::emAuthEnd); }},
      {"no digest", [](mt::TMtcLoginParam& p) { p.clear_digest_pwd(); }},
      {"session key garbage", [](mt::TMtcLoginParam& p) { p.set_enc_key(std::string(256, '\x01')); }},
      {"session key short garbage", [](mt::TMtcLoginParam& p) { p.set_enc_key("xyz"); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const uint32_t id = kSession0 + static_cast<uint32_t>(&r - rows);
    const mt::THandShakeParam hs = HandShake(id);
    mt::TMtcLoginParam p = MakeLogin(hs, 9, 1, "", kInnerPwd);
    r.spoil(p);
    const mt::TMtcLoginRet ret = Login(id, p);
    EXPECT_FALSE(ret.result());
    EXPECT_EQ(Slot(id)->bLogin, 0u);
    EXPECT_FALSE(CConnectSdkMng::HasSessionKey(Slot(id)));
  }
}

// ---- session key

TEST_F(LoginTest, LoginWithoutSessionKeyStaysPlain) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  ASSERT_TRUE(Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd)).result());
  EXPECT_EQ(Slot(kSession0)->encType, 0u);
  EXPECT_FALSE(CConnectSdkMng::HasSessionKey(Slot(kSession0)));
}

TEST_F(LoginTest, RsaWrappedSessionKeyIsUnwrapped) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  std::string key(32, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 7 + 1);
  ASSERT_TRUE(Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd, key)).result());
  const TSdkInfo* slot = Slot(kSession0);
  EXPECT_TRUE(CConnectSdkMng::HasSessionKey(slot));
  EXPECT_EQ(slot->encType, 2u);
  ASSERT_EQ(slot->enKeyLen, 32u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->encKey), 32), key);
}

TEST_F(LoginTest, SessionKeyTooShortForTheCipherIsRefused) {
  const mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_FALSE(Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd, std::string(8, 'k'))).result());
  EXPECT_FALSE(CConnectSdkMng::HasSessionKey(Slot(kSession0)));
}

TEST_F(LoginTest, SessionKeyWrappedForAnotherHandShakeIsRefused) {
  const mt::THandShakeParam first = HandShake(kSession0);
  const mt::THandShakeParam second = HandShake(kSession0);  // new key pair
  mt::TMtcLoginParam p = MakeLogin(second, 9, 1, "", kInnerPwd);
  p.set_enc_key(logintest::WrapKey(first, std::string(32, 'k')));
  EXPECT_FALSE(Login(kSession0, p).result());
}

// ---- failed logins and the lock (virtual clock)

TEST_F(LoginTest, FailedLoginsLockTheUserUntilTheWaitIsOver) {
  ZurManualClock clock;
  const std::string wrong = "not-the-inner-password";
  for (uint32_t i = 1; i <= 3; ++i) {
    const mt::THandShakeParam hs = HandShake(kSession0);
    const mt::TMtcLoginRet ret = Login(kSession0, MakeLogin(hs, 9, 1, "", wrong));
    EXPECT_FALSE(ret.result());
    EXPECT_EQ(ret.user_login_error_count(), i);
    EXPECT_EQ(ret.user_login_time(), static_cast<uint32_t>(ZurClockWallNowSec()));
    clock.Advance(1000);
  }
  EXPECT_TRUE(mng_->IsUserLocked());

  // Locked: the right password is refused too, and the lock is announced.
  clock.Advance(30'000);
  mt::THandShakeParam hs = HandShake(kSession0);
  sent_.clear();
  Send(ev::Ev_MT_BLL_NewMtcLogin_Req, MakeLogin(hs, 9, 1, "", kInnerPwd), kSession0);
  auto rsp = Take("sdk", ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  ASSERT_EQ(rsp.size(), 1u);
  EXPECT_FALSE(rsp[0].msg->GetBody<mt::TMtcLoginRet>(0)->result());
  EXPECT_EQ(rsp[0].msg->GetBody<mt::TMtcLoginRet>(0)->user_login_error_count(), 3u);  // not counted on
  auto lock = Take("down", ev::Ev_MT_BLL_GetUserLoginLockState_Ntf);
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_TRUE(lock[0].msg->GetBody<mt::TBOOL32>(0)->value());

  sent_.clear();
  Send(ev::Ev_MT_BLL_GetUserLoginLockState_Req, kSession0);
  auto state = Take("sdk", ev::Ev_MT_BLL_GetUserLoginLockState_Rsp);
  ASSERT_EQ(state.size(), 1u);
  EXPECT_TRUE(state[0].msg->GetBody<mt::TBOOL32>(0)->value());

  // Another user is not locked out by the first one's failures.
  hs = HandShake(kSession0 + 1);
  EXPECT_TRUE(Login(kSession0 + 1, MakeLogin(hs, 9, 0, "alice", "alice-pw")).result());

  // Past the wait (60 s after the last failure) the right password works
  // and clears the lock state.
  clock.Advance(30'000);
  hs = HandShake(kSession0);
  EXPECT_TRUE(Login(kSession0, MakeLogin(hs, 9, 1, "", kInnerPwd)).result());
  EXPECT_FALSE(mng_->IsUserLocked());
  EXPECT_EQ(mng_->FailBook().Size(), 0u);
}

TEST_F(LoginTest, FewerFailuresThanAllowedDoNotLock) {
  ZurManualClock clock;
  for (int i = 0; i < 2; ++i) {
    const mt::THandShakeParam hs = HandShake(kSession0);
    Login(kSession0, MakeLogin(hs, 9, 0, "alice", "wrong"));
    EXPECT_TRUE(Take("down", ev::Ev_MT_BLL_GetUserLoginLockState_Ntf).empty());
  }
  EXPECT_FALSE(mng_->IsUserLocked());
  const mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_TRUE(Login(kSession0, MakeLogin(hs, 9, 0, "alice", "alice-pw")).result());
  EXPECT_EQ(mng_->FailBook().Find("alice"), nullptr);  // success forgets the failures
}

TEST_F(LoginTest, UnlockClearsStateAndRecords) {
  for (int i = 0; i < 3; ++i) {
    const mt::THandShakeParam hs = HandShake(kSession0);
    Login(kSession0, MakeLogin(hs, 9, 0, "alice", "wrong"));
  }
  ASSERT_TRUE(mng_->IsUserLocked());
  sent_.clear();
  EXPECT_EQ(Send(ev::Ev_MT_BLL_SetUserLoginUnLock_Cmd, kSession0), 1u);
  auto ntf = Take("sdk", ev::Ev_MT_BLL_SetUserLoginUnLock_Ntf);
  ASSERT_EQ(ntf.size(), 1u);
  EXPECT_EQ(ntf[0].msg->GetBodyCount(), 0u);
  EXPECT_FALSE(mng_->IsUserLocked());
  EXPECT_EQ(mng_->FailBook().Size(), 0u);
  sent_.clear();
  Send(ev::Ev_MT_BLL_GetUserLoginLockState_Req, kSession0);
  auto state = Take("sdk", ev::Ev_MT_BLL_GetUserLoginLockState_Rsp);
  ASSERT_EQ(state.size(), 1u);
  EXPECT_FALSE(state[0].msg->GetBody<mt::TBOOL32>(0)->value());
  const mt::THandShakeParam hs = HandShake(kSession0);
  EXPECT_TRUE(Login(kSession0, MakeLogin(hs, 9, 0, "alice", "alice-pw")).result());
}

TEST_F(LoginTest, UnreadableStrategyKeepsTheDefaults) {
  strategyReadable_ = false;
  const mt::THandShakeParam hs = HandShake(kSession0);
  const mt::TMtcLoginRet ret = Login(kSession0, MakeLogin(hs, 9, 1, "", "wrong"));
  EXPECT_EQ(ret.user_max_login_count(), 10u);
  EXPECT_EQ(ret.user_max_lock_time(), 300u);
  EXPECT_FALSE(mng_->IsUserLocked());  // one failure of ten allowed
}

// ---- other login-side messages

TEST_F(LoginTest, WebClientStateIsFalseAndPlaceholdersAreTaken) {
  sent_.clear();
  EXPECT_EQ(Send(ev::Ev_MT_BLL_GetWebMtcLoginState_Req, kSession0), 1u);
  auto rsp = Take("sdk", ev::Ev_MT_BLL_GetWebMtcLoginState_Rsp);
  ASSERT_EQ(rsp.size(), 1u);
  EXPECT_FALSE(rsp[0].msg->GetBody<mt::TBOOL32>(0)->value());
  for (const char* name : {ev::Ev_MT_BLL_MTCLogOut_Cmd, ev::Ev_MT_BLL_MTCLogin_Req, ev::Ev_MT_BLL_GetUserPwdRestTime_Req,
                           ev::Ev_MT_BLL_ResetAdminUserInfo_Cmd}) {
    EXPECT_EQ(Send(name, kSession0), 1u) << name;
  }
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(Send(ev::Ev_MT_BLL_NotALoginMessage_Req, kSession0), 0u);
}

TEST_F(LoginTest, ResetSecKeyFailureKeepsTheKeyAndStillReachesSubscribers) {
  CMtMsg m;
  m.SetMsgId(ev::Ev_MT_BLL_ResetSecKey_Ntf);
  mt::TU32 res;
  res.set_value(1);
  mt::TBOOL32 keep;
  keep.set_value(true);
  m.AddBody(res);
  m.AddBody(keep);
  sent_.clear();
  EXPECT_EQ(mng_->HandleMsg(&m, 0x6B0001, 0), 1u);
  auto down = Take("down", ev::Ev_MT_BLL_ResetSecKey_Ntf);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].msg->GetBodyCount(), 2u);
  EXPECT_FALSE(mng_->HasSecRandKey());

  CMtMsg bad;
  bad.SetMsgId(ev::Ev_MT_BLL_ResetSecKey_Ntf);
  bad.AddBody(keep);
  EXPECT_EQ(mng_->HandleMsg(&bad, 0x6B0001, 0), 0u);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(LoginTest, SecureConfigUnchangedIsAnsweredToSubscribers) {
  mt::TBOOL32 on;
  on.set_value(true);
  sent_.clear();
  // The business-security mode is off and the store cannot say otherwise:
  // nothing changes, the subscribers hear the request's value.
  EXPECT_EQ(Send(ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, on, kSession0), 1u);
  auto ntf = Take("down", ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf);
  ASSERT_EQ(ntf.size(), 1u);
  EXPECT_TRUE(ntf[0].msg->GetBody<mt::TBOOL32>(0)->value());
  EXPECT_TRUE(Take("bus", ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd).empty());
}

}  // namespace
