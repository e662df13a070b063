// Secret fields (passwords and their digests) of configuration records: the
// data store keeps them, the configuration database and its exports never
// do. On the real bus with a real data store and database file.

#include <google/protobuf/arena.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "cfg_secret_fields.h"
#include "cfg_service_util.h"
#include "default_cfg.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"

namespace {

using cfg_test::CfgServiceTest;
using cfg_test::Hex;
using cfg_test::Sqlite;

constexpr char kCfgSecretApsKey[] = "emMt_Cfg_ApsLoginParam";
constexpr char kCfgSecretSipKey[] = "emMt_Cfg_SipSvr";
constexpr char kCfgSecretImKey[] = "emMt_Cfg_LoginIMParam";

mt::TMtApsLoginParam CfgSecretAps(const std::string& password, const std::string& md5) {
  mt::TMtApsLoginParam p;
  p.set_username("alice");
  p.set_password(password);
  p.set_md5password(md5);
  p.set_oem_info("quorvan");
  return p;
}

mt::TMtSipSvrAddr CfgSecretSip(const std::string& password) {
  mt::TMtSipSvrAddr s;
  s.set_is_enable(true);
  s.set_domain("sip.example.test");
  s.set_port(5061);
  s.set_password(password);
  return s;
}

// The IM login as the terminal service stores it: the password and the
// SOCKS5 password are secrets, the rest (account, server, folders) is not.
mt::TImUserLogin CfgSecretIm(const std::string& password, const std::string& proxyPassword) {
  mt::TImUserLogin l;
  l.set_ip(0x0100007F);
  l.set_no("alice@im.example.test");
  l.set_userpwd(password);
  l.set_resource("lk");
  l.set_usesock5(true);
  l.set_sck5addr("proxy.example.test");
  l.set_sock5port(1080);
  l.set_sock5username("proxyuser");
  l.set_sock5password(proxyPassword);
  l.set_configpath("/var/lib/im");
  return l;
}

// One key with secrets: its set command and notification, a value holding
// the secrets, the same value with them emptied, and the secret texts.
struct CfgSecretCase {
  const char* name;
  const char* key;
  const char* setCmd;
  const char* ntf;
  std::shared_ptr<google::protobuf::Message> value;
  std::shared_ptr<google::protobuf::Message> cleared;
  std::vector<std::string> secrets;
};

// The value as the database keeps it: the secret fields cleared.
template <typename T>
std::shared_ptr<google::protobuf::Message> CfgSecretCleared(T value, std::initializer_list<void (T::*)()> clears) {
  for (auto clear : clears) (value.*clear)();
  return std::make_shared<T>(std::move(value));
}

std::vector<CfgSecretCase> CfgSecretCases() {
  return {
      {"aps login", kCfgSecretApsKey, ev::Ev_MT_SetApsLoginParamCfg_Cmd, ev::Ev_MT_SetApsLoginParamCfg_Ntf,
       std::make_shared<mt::TMtApsLoginParam>(CfgSecretAps("Pw-aps-7731", "md5-0f1e2d3c4b5a")),
       CfgSecretCleared(CfgSecretAps("", ""), {&mt::TMtApsLoginParam::clear_password, &mt::TMtApsLoginParam::clear_md5password}),
       {"Pw-aps-7731", "md5-0f1e2d3c4b5a"}},
      {"sip server", kCfgSecretSipKey, ev::Ev_MT_SetSipSvrCfg_Cmd, ev::Ev_MT_SetSipSvrCfg_Ntf,
       std::make_shared<mt::TMtSipSvrAddr>(CfgSecretSip("Pw-sip-5512")), CfgSecretCleared(CfgSecretSip(""), {&mt::TMtSipSvrAddr::clear_password}),
       {"Pw-sip-5512"}},
      {"im login", kCfgSecretImKey, ev::Ev_MT_SetLoginIMParamCfg_Cmd, ev::Ev_MT_SetLoginIMParamCfg_Ntf,
       std::make_shared<mt::TImUserLogin>(CfgSecretIm("Pw-im-4417", "Pw-socks-2290")),
       CfgSecretCleared(CfgSecretIm("", ""), {&mt::TImUserLogin::clear_userpwd, &mt::TImUserLogin::clear_sock5password}), {"Pw-im-4417", "Pw-socks-2290"}},
  };
}

bool CfgSecretHasAny(const std::string& text, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) {
    if (text.find(s) != std::string::npos) return true;
  }
  return false;
}

class CfgSecretTest : public CfgServiceTest {
 protected:
  // Stores the value in the data store and sends the key's set command.
  void Set(const CfgSecretCase& c, const google::protobuf::Message& value) {
    ASSERT_EQ(mtDscSetData(c.key, &value), 0);
    CMtMsg cmd;
    cmd.SetMsgId(c.setCmd);
    cmd.AddBody(value);
    svc_.Send(cmd);
    bus_->RunUntilIdle();
  }
  std::string DsHex(const std::string& key) {
    std::string ds;
    EXPECT_TRUE(DsBytes(key, ds));
    return Hex(ds);
  }
  mtbustest::FakePeer svc_;
};

TEST_F(CfgSecretTest, TableNamesTextFieldsOfTheKeysRecords) {
  CDefaultCfgMgr::LoadAll();
  EXPECT_EQ(CfgSecretFieldProblems(), std::vector<std::string>{});
  ASSERT_EQ(CfgSecretFields().size(), 5u);
  for (const TCfgSecretField& row : CfgSecretFields()) {
    SCOPED_TRACE(std::string(row.key) + "." + row.field);
    EXPECT_TRUE(CfgKeyHasSecrets(row.key));
  }
  EXPECT_FALSE(CfgKeyHasSecrets("emMt_Cfg_MTU"));

  // Bytes of another key pass as they are; bytes that are not the record of
  // a key with secrets are not to be stored.
  const std::string plain = "\x08\xF8\x0A";
  std::string out;
  EXPECT_TRUE(CfgStoredForm("emMt_Cfg_MTU", reinterpret_cast<const uint8_t*>(plain.data()), 3, out));
  EXPECT_EQ(out, plain);
  const uint8_t broken[] = {0x12, 0x09, 'P', 'w'};  // field 2 claims more bytes than follow
  EXPECT_FALSE(CfgStoredForm(kCfgSecretApsKey, broken, sizeof broken, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(CfgSecretTest, SetCommandKeepsSecretsInTheDataStoreOnly) {
  Start();
  svc_ = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetApsLoginParamCfg_Ntf, ev::Ev_MT_SetSipSvrCfg_Ntf, ev::Ev_MT_SetLoginIMParamCfg_Ntf});
  bus_->RunUntilIdle();

  const std::string exported = base_ + "/export.db";
  for (const CfgSecretCase& c : CfgSecretCases()) {
    SCOPED_TRACE(c.name);
    Set(c, *c.value);
    // Subscribers hear the change as it was sent.
    ui.Expect(c.ntf).With(*c.value);
    EXPECT_EQ(DsHex(c.key), Hex(c.value->SerializeAsString()));
    // The row holds the record with the secrets emptied (decoded from the file).
    std::string row;
    ASSERT_TRUE(fx_->DbBytes(c.key, &row));
    std::unique_ptr<google::protobuf::Message> stored(c.value->New());
    ASSERT_TRUE(stored->ParseFromString(row));
    EXPECT_EQ(stored->SerializeAsString(), c.cleared->SerializeAsString()) << stored->ShortDebugString();
  }
  ui.ExpectNothingElse();
  std::vector<std::string> all;
  for (const CfgSecretCase& c : CfgSecretCases()) all.insert(all.end(), c.secrets.begin(), c.secrets.end());
  EXPECT_FALSE(CfgSecretHasAny(cfg_test::ReadFile(DbPath()), all)) << "a secret is in the database file";

  // The export copies the database file: no secret in it either.
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_ExportMtcfg_Req);
  mt::TString path;
  path.set_value(exported);
  req.AddBody(path);
  svc_.Subscribe({ev::Ev_MT_ExportMtcfg_Rsp});
  bus_->RunUntilIdle();
  svc_.Send(req);
  bus_->RunUntilIdle();
  mt::TS32 done;
  done.set_value(0);
  svc_.Expect(ev::Ev_MT_ExportMtcfg_Rsp).With(done);
  const std::string exportBytes = cfg_test::ReadFile(exported);
  ASSERT_FALSE(exportBytes.empty());
  EXPECT_FALSE(CfgSecretHasAny(exportBytes, all)) << "a secret is in the export";
  EXPECT_EQ(Sqlite(exported,
                   "SELECT count(*) FROM mtcfg WHERE k IN "
                   "('emMt_Cfg_ApsLoginParam','emMt_Cfg_SipSvr','emMt_Cfg_LoginIMParam');"),
            "3");

  // A new start loads the rows: the other fields are back, the secrets not.
  Restart();
  for (const CfgSecretCase& c : CfgSecretCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DsHex(c.key), Hex(c.cleared->SerializeAsString()));
  }
}

// "The data is same as last" compares what would be stored: a new password
// alone leaves the row as it is (nothing written), while the data store
// takes it; a change of another field is stored.
TEST_F(CfgSecretTest, OnlyChangesOutsideTheSecretsAreWritten) {
  Start();
  svc_ = bus_->Fake("mtservice");
  bus_->RunUntilIdle();
  const CfgSecretCase c = CfgSecretCases()[0];
  Set(c, *c.value);
  const std::string counter = ChangeCounter();

  const mt::TMtApsLoginParam newPassword = CfgSecretAps("Pw-other-9090", "md5-99");
  Set(c, newPassword);
  EXPECT_EQ(ChangeCounter(), counter) << "a row was written";
  EXPECT_EQ(DsHex(c.key), Hex(newPassword.SerializeAsString()));

  mt::TMtApsLoginParam newUser = newPassword;
  newUser.set_username("bob");
  Set(c, newUser);
  EXPECT_NE(ChangeCounter(), counter);
  mt::TMtApsLoginParam expected = newUser;
  expected.clear_password();
  expected.clear_md5password();
  EXPECT_EQ(DbHex(c.key), Hex(expected.SerializeAsString()));
}

// A data-store value that is not the key's record could carry a secret in
// any shape: it is not stored; the change is still announced.
TEST_F(CfgSecretTest, ValueThatIsNotTheRecordIsNotStored) {
  Start();
  svc_ = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetApsLoginParamCfg_Ntf});
  bus_->RunUntilIdle();
  const std::string before = DbHex(kCfgSecretApsKey);
  const uint8_t broken[] = {0x12, 0x20, 'P', 'w', '-', 'x'};
  ASSERT_EQ(mtDscSet(kCfgSecretApsKey, broken, sizeof broken), 0);
  mt::TMtApsLoginParam body = CfgSecretAps("Pw-x", "");
  svc_.Send(ev::Ev_MT_SetApsLoginParamCfg_Cmd, body);
  bus_->RunUntilIdle();
  ui.Expect(ev::Ev_MT_SetApsLoginParamCfg_Ntf).With(body);
  EXPECT_EQ(DbHex(kCfgSecretApsKey), before);
}

// A database that still holds secrets (written by an older version, or
// imported): the data store gets the whole value at start, the row is
// rewritten without the secrets.
TEST_F(CfgSecretTest, StartClearsSecretsLeftInTheDatabase) {
  Start();
  Stop();
  const CfgSecretCase c = CfgSecretCases()[1];
  ASSERT_EQ(Sqlite(DbPath(), std::string("REPLACE INTO mtcfg VALUES('") + c.key + "', X'" +
                                 Hex(c.value->SerializeAsString()) + "');"),
            "");
  StopDataStore();
  StartDataStore();
  SetModel(kModel);
  Start();
  EXPECT_EQ(DsHex(c.key), Hex(c.value->SerializeAsString()));
  EXPECT_EQ(DbHex(c.key), Hex(c.cleared->SerializeAsString()));
  EXPECT_FALSE(CfgSecretHasAny(cfg_test::ReadFile(DbPath()), c.secrets)) << "a secret is still in the database file";
}

// The restore writes the default record; a default never brings a secret
// into the database, and the stored form of the APS login default is the
// default itself.
TEST_F(CfgSecretTest, RestoreStoresDefaultsWithoutSecrets) {
  Start();
  svc_ = bus_->Fake("mtservice");
  bus_->RunUntilIdle();
  const CfgSecretCase c = CfgSecretCases()[0];
  Set(c, *c.value);
  mt::TMTRestoreDefaultCfgInfo info;
  info.add_key_list(kCfgSecretApsKey);
  svc_.Send(ev::Ev_MT_RestoreDefaultCfg_Cmd, info);
  bus_->RunUntilIdle();
  const google::protobuf::Message* def = CDefaultCfgMgr::FindDefaultCfg(kCfgSecretApsKey);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(DbHex(kCfgSecretApsKey), Hex(def->SerializeAsString()));
}

}  // namespace

// Clearing a secret overwrites the old value in its own buffer and clears the
// field (no empty value left set); the other fields stay. The record lives on
// an arena, which keeps the old strings (and their buffers) until it ends, so
// the bytes can be looked at after the clearing.
TEST(CfgSecretClearTest, OverwritesTheOldValueThenClearsTheField) {
  google::protobuf::Arena arena;
  auto* login = google::protobuf::Arena::CreateMessage<mt::TImUserLogin>(&arena);
  login->set_no("alice@localhost");
  const std::string password(48, 'P');  // longer than any in-place string
  const std::string proxyPassword(40, 'S');
  login->set_userpwd(password);
  login->set_sock5password(proxyPassword);
  const char* pwdBytes = login->userpwd().data();
  const char* proxyBytes = login->sock5password().data();

  CfgClearSecretFields("emMt_Cfg_LoginIMParam", *login);

  EXPECT_FALSE(login->has_userpwd());
  EXPECT_FALSE(login->has_sock5password());
  EXPECT_EQ(login->no(), "alice@localhost");
  EXPECT_EQ(std::string(pwdBytes, password.size()), std::string(password.size(), '\0'));
  EXPECT_EQ(std::string(proxyBytes, proxyPassword.size()), std::string(proxyPassword.size(), '\0'));

  // A secret already empty is left as it is: nothing to wipe.
  mt::TMtApsLoginParam aps;
  aps.set_username("alice");
  aps.set_password("");
  CfgClearSecretFields("emMt_Cfg_ApsLoginParam", aps);
  EXPECT_TRUE(aps.has_password());
  EXPECT_EQ(aps.username(), "alice");
}
