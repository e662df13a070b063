// The telnet/FTP account as the platform shell's login, against the real
// shell on a loopback port: the configured account gets in, a wrong password
// or the platform's own account does not; the password is kept only as a
// salted hash and announced in no form; a password an older version stored
// in clear is still accepted and replaced by its hash at start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg_remote_fixture.h"
#include "structnet.pb.h"

namespace cfgremotetest {
namespace {

using mtpbtest::Bool;
using mtpbtest::Bytes;

constexpr char kCfgAccountKey[] = "emMt_Cfg_TelnetFtpUserInfo";
constexpr char kCfgAccountUser[] = "shell-admin";
constexpr char kCfgAccountUserText[] = "c2hlbGwtYWRtaW4=";
constexpr char kCfgAccountPwd[] = "Sh-Acct-5521";
constexpr char kCfgAccountPwdText[] = "U2gtQWNjdC01NTIx";
constexpr char kCfgAccountHashTag[] = "pbkdf2-sha256$100000$";

using CfgRemoteAccountTest = CfgRemoteFixture;

// The shell's login check as the shell calls it.
int CfgAccountCheck(const std::string& user, const std::string& pwd) {
  const ZurTelnetLoginCheck check = ZurGetTelnetLoginCheck();
  if (check == nullptr) return -2;
  return check(user.data(), user.size(), pwd.data(), pwd.size());
}

// The stored form: the salted hash, in which no form of the password shows.
void ExpectHashed(const std::string& stored, const std::string& pwd, const std::string& pwdText) {
  EXPECT_EQ(stored.rfind(kCfgAccountHashTag, 0), 0u) << stored;
  // The tag, the salt (16 bytes) and the derived key (32 bytes) in hex.
  EXPECT_EQ(stored.size(), std::string(kCfgAccountHashTag).size() + 32 + 1 + 64) << stored;
  EXPECT_EQ(stored.find(pwd), std::string::npos);
  EXPECT_EQ(stored.find(pwdText), std::string::npos);
}

TEST_F(CfgRemoteAccountTest, TheConfiguredAccountIsTheShellsLogin) {
  const uint16_t port = GiveShellPort();  // no account of the platform's own
  ui_.Send(svctest::Msg(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, Bytes(kCfgAccountUserText),
                        Bytes(kCfgAccountPwdText)));
  Bus().RunUntilIdle();
  // Announced with the user name only.
  cfgsrv_.Expect(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd)
      .WithBodyCount(2)
      .WithBody(0, Bytes(kCfgAccountUserText))
      .WithBody(1, Bytes(""));
  const auto stored = svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>(kCfgAccountKey);
  EXPECT_EQ(stored.username(), kCfgAccountUser);
  ExpectHashed(stored.password(), kCfgAccountPwd, kCfgAccountPwdText);

  // The account lets the shell start.
  Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(true));
  ASSERT_EQ(ZurTelSvrState(), 1u);
  {
    CfgRemoteShellClient wrong(Bus(), port);
    ASSERT_TRUE(wrong.WaitFor("Username:"));
    ASSERT_TRUE(wrong.Send(std::string(kCfgAccountUser) + "\r\n"));
    ASSERT_TRUE(wrong.WaitFor("Password:"));
    ASSERT_TRUE(wrong.Send("Sh-Acct-552\r\n"));
    EXPECT_TRUE(wrong.WaitFor("Username:")) << wrong.All();
    EXPECT_EQ(wrong.All().find("->"), std::string::npos) << wrong.All();
  }
  {
    // The platform's own account no longer opens the shell once the
    // account is configured.
    GiveCredentials();
    CfgRemoteShellClient platform(Bus(), port);
    ASSERT_TRUE(platform.WaitFor("Username:"));
    ASSERT_TRUE(platform.Send(std::string(kCfgRemoteUser) + "\r\n"));
    ASSERT_TRUE(platform.WaitFor("Password:"));
    ASSERT_TRUE(platform.Send(std::string(kCfgRemotePassword) + "\r\n"));
    EXPECT_TRUE(platform.WaitFor("Username:")) << platform.All();
    EXPECT_EQ(platform.All().find("->"), std::string::npos) << platform.All();
  }
  CfgRemoteShellClient client(Bus(), port);
  ASSERT_TRUE(client.connected());
  EXPECT_TRUE(client.Login(kCfgAccountUser, kCfgAccountPwd)) << client.All();
}

// The check itself, case by case: the same password set twice is stored
// under two salts; a password longer than the platform's own account's
// limit gets in; an account without a password is none (the platform's
// account decides).
TEST_F(CfgRemoteAccountTest, TheCheckAcceptsOnlyTheAccountsUserAndPassword) {
  const std::string longPwd(120, 'p');
  std::string firstHash;
  struct Try {
    const char* user;
    std::string pwd;
    int answer;
  };
  struct Case {
    const char* name;
    std::string userText;
    std::string pwdText;
    std::vector<Try> tries;
  };
  const std::string longText = [&] {
    std::string t;
    for (int i = 0; i < 40; ++i) t += "cHBw";  // "ppp"
    return t;
  }();
  const std::vector<Case> cases = {
      {"the account",
       kCfgAccountUserText,
       kCfgAccountPwdText,
       {{kCfgAccountUser, kCfgAccountPwd, 1},
        {kCfgAccountUser, "Sh-Acct-552", 0},
        {kCfgAccountUser, "Sh-Acct-55211", 0},
        {kCfgAccountUser, "", 0},
        {"shell-admi", kCfgAccountPwd, 0},
        {"Shell-admin", kCfgAccountPwd, 0}}},
      {"the same again (another salt)", kCfgAccountUserText, kCfgAccountPwdText, {{kCfgAccountUser, kCfgAccountPwd, 1}}},
      {"a long password", kCfgAccountUserText, longText, {{kCfgAccountUser, longPwd, 1}, {kCfgAccountUser, "ppp", 0}}},
      {"no password", kCfgAccountUserText, "", {{kCfgAccountUser, "", -1}, {kCfgAccountUser, kCfgAccountPwd, -1}}},
      {"no user name", "", kCfgAccountPwdText, {{"", kCfgAccountPwd, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Send(svctest::Msg(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, Bytes(c.userText), Bytes(c.pwdText)));
    Bus().RunUntilIdle();
    cfgsrv_.Expect(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd).WithBody(1, Bytes(""));
    const auto stored = svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>(kCfgAccountKey);
    if (c.pwdText.empty()) {
      EXPECT_EQ(stored.password(), "");
    } else {
      EXPECT_EQ(stored.password().rfind(kCfgAccountHashTag, 0), 0u) << stored.password();
      if (!firstHash.empty() && c.pwdText == kCfgAccountPwdText) EXPECT_NE(stored.password(), firstHash);
      if (firstHash.empty()) firstHash = stored.password();
    }
    // Asked whether it holds an account (the shell's start).
    const ZurTelnetLoginCheck check = ZurGetTelnetLoginCheck();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(nullptr, 0, nullptr, 0), !c.userText.empty() && !c.pwdText.empty() ? 1 : 0);
    for (const Try& t : c.tries) {
      SCOPED_TRACE(std::string(t.user) + " / " + t.pwd);
      EXPECT_EQ(CfgAccountCheck(t.user, t.pwd), t.answer);
    }
  }
  cfgsrv_.ExpectNothingElse();
}

// A password stored in clear (an older version's data file) still opens the
// shell; at start it is replaced by its hash, and the configuration service
// is told so (without the password) to store it.
TEST_F(CfgRemoteAccountTest, AClearPasswordOfAnOlderVersionIsReplacedByItsHash) {
  mt::TMTFtpTelnetAccountInfo legacy;
  legacy.set_username("legacy-admin");
  legacy.set_password("Old-Clear-9917");
  svctest::WriteKey(kCfgAccountKey, legacy);
  EXPECT_EQ(CfgAccountCheck("legacy-admin", "Old-Clear-9917"), 1);
  EXPECT_EQ(CfgAccountCheck("legacy-admin", "Old-Clear-991"), 0);

  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_account_legacy.log");
  Cfg().InstallShellLogin();  // what the service's start runs
  Bus().RunUntilIdle();
  cfgsrv_.Expect(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd)
      .WithBodyCount(2)
      .WithBody(0, Bytes("bGVnYWN5LWFkbWlu"))
      .WithBody(1, Bytes(""));
  const auto stored = svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>(kCfgAccountKey);
  EXPECT_EQ(stored.username(), "legacy-admin");
  ExpectHashed(stored.password(), "Old-Clear-9917", "T2xkLUNsZWFyLTk5MTc");
  EXPECT_EQ(CfgAccountCheck("legacy-admin", "Old-Clear-9917"), 1);
  EXPECT_EQ(CfgAccountCheck("legacy-admin", "Old-Clear-991"), 0);

  // Once: a hashed value is left as it is.
  Cfg().InstallShellLogin();
  Bus().RunUntilIdle();
  EXPECT_EQ(svctest::ReadKey<mt::TMTFtpTelnetAccountInfo>(kCfgAccountKey).password(), stored.password());
  cfgsrv_.ExpectNothingElse();
  log.Stop();
  EXPECT_NE(log.Text().find("the telnet/FTP password stored in clear is replaced by its salted hash"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Text().find("Old-Clear-9917"), std::string::npos);
}

}  // namespace
}  // namespace cfgremotetest
