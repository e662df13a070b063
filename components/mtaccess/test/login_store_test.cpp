// The login's settings and keys read from a real data store (server on an
// ephemeral loopback port): the login strategy, the inner password setting,
// the security random key and the business-security flag.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "access_login.h"
#include "access_sdk.h"
#include "login_client_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

using logintest::kInnerPwd;
using logintest::MakeLogin;

constexpr uint32_t kSession = 0x6E0001;

class LoginStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
    MtAccessSetBusiSecOverride(1);  // SM2 key pairs: quick hand-shakes
    ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd));
    CConnectSdkMng::GetInstance()->InitSdkTable();
  }
  void TearDown() override {
    mng_.reset();
    CConnectSdkMng::GetInstance()->InitSdkTable();
    MtAccessSetInnerPwd(kInnerPwd);
    MtAccessSetBusiSecOverride(-1);
    mtDscQuit();
    QuitDSS();
  }

  // A manager on the gateway's own strategy reader; what it sends is kept.
  void MakeManager() {
    mng_ = std::make_unique<CClientAppMng>(nullptr);
    mng_->Create();
    TLoginPorts ports = TLoginPorts::Gateway();
    ports.toSdk = [this](CMtMsg& m, uint32_t, uint32_t) { Keep("sdk", m); };
    ports.down = [this](CMtMsg& m) { Keep("down", m); };
    ports.toBus = [this](CMtMsg& m) { Keep("bus", m); };
    ports.watchNode = nullptr;
    mng_->SetPorts(std::move(ports));
  }
  void Keep(const char* path, const CMtMsg& m) {
    std::string buf;
    m.Encode(buf);
    auto c = std::make_shared<CMtMsg>();
    c->Decode(buf.data(), static_cast<uint16_t>(buf.size()));
    sent_.push_back({path, c});
  }
  std::shared_ptr<CMtMsg> Find(const std::string& path, const std::string& name) {
    for (auto& [p, m] : sent_) {
      if (p == path && m->GetMsgId() == name) return m;
    }
    return nullptr;
  }

  mt::THandShakeParam HandShake(uint32_t id) {
    sent_.clear();
    CMtMsg m;
    m.SetMsgId(ev::Ev_MT_BLL_HandShake_Req);
    mng_->HandleMsg(&m, id, 0);
    auto rsp = Find("sdk", ev::Ev_MT_BLL_HandShake_Rsp);
    return rsp && rsp->GetBody<mt::THandShakeParam>(0) ? *rsp->GetBody<mt::THandShakeParam>(0)
                                                        : mt::THandShakeParam();
  }
  mt::TMtcLoginRet Login(uint32_t id, const mt::TMtcLoginParam& p) {
    sent_.clear();
    CMtMsg m;
    m.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Req);
    m.AddBody(p);
    mng_->HandleMsg(&m, id, 0);
    auto rsp = Find("sdk", ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    return rsp && rsp->GetBody<mt::TMtcLoginRet>(0) ? *rsp->GetBody<mt::TMtcLoginRet>(0) : mt::TMtcLoginRet();
  }

  std::unique_ptr<CClientAppMng> mng_;
  std::vector<std::pair<std::string, std::shared_ptr<CMtMsg>>> sent_;
};

TEST_F(LoginStoreTest, StrategyComesFromTheStore) {
  mt::TLoginStrategy strategy;
  strategy.set_login_count(2);
  strategy.set_wait_time(3);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_LoginStrategy", &strategy), 0);
  MakeManager();
  mt::THandShakeParam hs = HandShake(kSession);
  mt::TMtcLoginRet ret = Login(kSession, MakeLogin(hs, 9, 1, "", "wrong"));
  EXPECT_EQ(ret.user_max_login_count(), 2u);
  EXPECT_EQ(ret.user_max_lock_time(), 180u);
  EXPECT_FALSE(mng_->IsUserLocked());
  ret = Login(kSession, MakeLogin(hs, 9, 1, "", "wrong"));
  EXPECT_EQ(ret.user_login_error_count(), 2u);
  EXPECT_TRUE(mng_->IsUserLocked());
  EXPECT_NE(Find("down", ev::Ev_MT_BLL_GetUserLoginLockState_Ntf), nullptr);
}

// The inner password: the one set explicitly wins, else the stored one,
// else there is none and every inner-password login is refused (the
// platform has no value of its own, not even the documented example).
TEST_F(LoginStoreTest, InnerPasswordIsTheOneSetElseTheStoredOneElseNone) {
  struct Case {
    const char* name;
    bool set;            // kInnerPwd set explicitly
    const char* stored;  // under kMtAccessInnerPwdKey (null: none)
    const char* takes;   // the password that logs in (null: none does)
  };
  const Case cases[] = {
      {"set and stored: the set one", true, "Stored-Inner-Secret", kInnerPwd},
      {"stored only", false, "Stored-Inner-Secret", "Stored-Inner-Secret"},
      {"an unfit stored one counts as none", false, "has a space", nullptr},
      {"neither", false, nullptr, nullptr},
  };
  uint32_t session = kSession;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd));
    } else {
      MtAccessClearInnerPwd();
    }
    mt::TString pwd;
    pwd.set_value(c.stored != nullptr ? c.stored : "");
    ASSERT_EQ(mtDscSetData(kMtAccessInnerPwdKey, &pwd), 0);
    MakeManager();
    for (const char* tried : {kInnerPwd, "Stored-Inner-Secret", "has a space", "", "1996_Outer_Tag_[]{<OldHarbor%&m"}) {
      SCOPED_TRACE(tried);
      const mt::THandShakeParam hs = HandShake(session);
      const bool want = c.takes != nullptr && std::string(tried) == c.takes;
      EXPECT_EQ(Login(session, MakeLogin(hs, 9, 1, "", tried)).result(), want);
      ++session;
    }
    mng_.reset();
    CConnectSdkMng::GetInstance()->InitSdkTable();
  }
}

TEST_F(LoginStoreTest, SecurityKeyIsReloadedOnSuccessOnly) {
  mt::TString key;
  key.set_value("0123456789abcdefXYZ");
  ASSERT_EQ(mtDscSetData("emMt_Rt_SecRandKey", &key), 0);
  MakeManager();
  auto notify = [&](uint32_t res) {
    CMtMsg m;
    m.SetMsgId(ev::Ev_MT_BLL_ResetSecKey_Ntf);
    mt::TU32 r;
    r.set_value(res);
    mt::TBOOL32 keep;
    keep.set_value(false);
    m.AddBody(r);
    m.AddBody(keep);
    sent_.clear();
    EXPECT_EQ(mng_->HandleMsg(&m, 0x6B0001, 0), 1u);
    EXPECT_NE(Find("down", ev::Ev_MT_BLL_ResetSecKey_Ntf), nullptr);
  };
  notify(1);
  EXPECT_FALSE(mng_->HasSecRandKey());
  notify(0);
  EXPECT_TRUE(mng_->HasSecRandKey());
}

TEST_F(LoginStoreTest, SecureConfigChangeGoesToTheBus) {
  mt::TBOOL32 stored;
  stored.set_value(true);
  ASSERT_EQ(mtDscSetData("emMt_Rt_IsBusiSecMt", &stored), 0);
  MtAccessSetBusiSecOverride(0);  // the mode is off now
  MakeManager();
  mt::TBOOL32 on;
  on.set_value(true);
  CMtMsg m;
  m.SetMsgId(ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd);
  m.AddBody(on);
  EXPECT_EQ(mng_->HandleMsg(&m, kSession, 0), 1u);
  auto cmd = Find("bus", ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd);
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(cmd->GetBody<mt::TBOOL32>(0)->value());
  EXPECT_EQ(Find("down", ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf), nullptr);
}

}  // namespace
