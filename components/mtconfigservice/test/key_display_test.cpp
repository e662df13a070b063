// Key display commands against a real data store on an ephemeral loopback
// port, reading what the platform print sends to the debug shell.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cfg_test_util.h"
#include "default_cfg.h"
#include "key_display.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

const std::string kSep = "=================================================================\n";
const std::string kDash = "-----------------------------------------------------------------\n";

bool IsPersistent(const std::string& key) {
  for (const char* prefix : {"emMt_Cfg_", "emHD_Cfg_", "emMt_cfg_", "emHD_CFG_"}) {
    if (key.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class KeyDisplay : public cfg_test::PrintFixture {
 protected:
  void SetUp() override {
    cfg_test::PrintFixture::SetUp();
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
    CFuncShowKey::RegisterShowFunc();
    TakePrinted();
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
    cfg_test::PrintFixture::TearDown();
  }
  static void Put(const std::string& key, const Message& record) { ASSERT_EQ(mtDscSetData(key, &record), 0) << key; }
  // What "mtconfigshowkey <key>" prints.
  static std::string Show(const std::string& key) {
    TakePrinted();
    mtconfigshowkey(key.c_str());
    return TakePrinted();
  }
  static std::string Framed(const std::string& body) { return kSep + body + kSep; }
};

// ---- the table ------------------------------------------------------------------------

TEST(KeyDisplayTable, RowsNameEveryKeyOnceInByteOrderWithARealRecordType) {
  const auto rows = CFuncShowKey::Rows();
  ASSERT_EQ(rows.size(), 313u);
  std::set<std::string> funcs;
  size_t persistent = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(std::strcmp(rows[i - 1].key, rows[i].key), 0) << rows[i].key;
    }
    EXPECT_TRUE(funcs.insert(rows[i].func).second) << rows[i].func;
    EXPECT_NE(MtMsgCreateByTypeName(std::string("mt.") + rows[i].type), nullptr) << rows[i].key << " " << rows[i].type;
    if (IsPersistent(rows[i].key)) ++persistent;
  }
  EXPECT_EQ(persistent, 229u);
  EXPECT_EQ(rows.size() - persistent, 84u);
  EXPECT_STREQ(rows.front().key, "emHD_CFG_CameraHeadStand");
  EXPECT_STREQ(rows.back().key, "emMt_cfg_CodecVideoSrc");
}

// A key's record type is the type of its default record.
TEST(KeyDisplayTable, RecordTypesAgreeWithTheDefaults) {
  CDefaultCfgMgr::LoadAll();
  size_t withDefault = 0;
  for (const CFuncShowKey::Row& row : CFuncShowKey::Rows()) {
    const Message* def = CDefaultCfgMgr::FindDefaultCfg(row.key);
    if (def == nullptr) continue;
    ++withDefault;
    EXPECT_EQ(def->GetDescriptor()->full_name(), std::string("mt.") + row.type) << row.key;
  }
  EXPECT_GT(withDefault, 150u);
}

// Every text field a record shown here can hold, at any depth, whose name
// says it is a secret, is masked.
TEST(KeyDisplayTable, EverySecretLookingFieldIsMasked) {
  const std::regex secretName("(pass|pwd|passwd|secret|token|pincode|authstring|psk)", std::regex::icase);
  std::set<const Descriptor*> seen;
  std::vector<std::string> unmasked;
  size_t checked = 0;
  std::vector<const Descriptor*> todo;
  for (const CFuncShowKey::Row& row : CFuncShowKey::Rows()) {
    const Message* proto = MtMsgPrototypeByTypeName(std::string("mt.") + row.type);
    ASSERT_NE(proto, nullptr) << row.type;
    todo.push_back(proto->GetDescriptor());
  }
  while (!todo.empty()) {
    const Descriptor* d = todo.back();
    todo.pop_back();
    if (!seen.insert(d).second) continue;
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        todo.push_back(f->message_type());
        continue;
      }
      if (f->cpp_type() != FieldDescriptor::CPPTYPE_STRING || !std::regex_search(f->name(), secretName)) continue;
      // Set it and show it.
      std::unique_ptr<Message> rec = MtMsgCreateByTypeName(d->full_name());
      ASSERT_NE(rec, nullptr);
      if (f->is_repeated()) {
        rec->GetReflection()->AddString(rec.get(), f, "s3cret");
      } else {
        rec->GetReflection()->SetString(rec.get(), f, "s3cret");
      }
      const std::string shown = CFuncShowKey::DescribeForShow("emMt_Cfg_Sip", *rec);
      if (shown != f->name() + ": \"******\"\n") unmasked.push_back(f->full_name());
      ++checked;
    }
  }
  EXPECT_TRUE(unmasked.empty()) << ::testing::PrintToString(unmasked);
  EXPECT_GT(seen.size(), 150u);
  EXPECT_GT(checked, 20u);  // the walk does meet the secret fields
}

// ---- showing keys -------------------------------------------------------------------

TEST_F(KeyDisplay, ShowsTheValueInTextFormBetweenSeparators) {
  mt::TU32 smooth;
  smooth.set_value(2);
  Put("emMt_Cfg_SmoothSend", smooth);
  EXPECT_EQ(Show("emMt_Cfg_SmoothSend"), Framed("value: 2\n"));

  mt::TMtSipSvrAddr sip;
  sip.set_ip(0x0100007F);  // 127.0.0.1 as inet_addr gives it
  sip.set_auth_name("alice");
  sip.set_password("hunter2");
  Put("emMt_Cfg_SipSvr", sip);
  const std::string shown = Show("emMt_Cfg_SipSvr");
  EXPECT_NE(shown.find("auth_name: \"alice\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Password: \"******\"\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Ip: 16777343\n"), std::string::npos) << shown;  // the field's decimal value

  // One set field, one line; a record with no field set has an empty text
  // (the data store cannot hold an empty value, so that is checked directly).
  mt::TMTNat empty;
  EXPECT_EQ(CFuncShowKey::DescribeForShow("emMt_Cfg_NAT", empty), "");
  mt::TMTNat nat;
  nat.set_ip(1);
  Put("emMt_Cfg_NAT", nat);
  EXPECT_EQ(Show("emMt_Cfg_NAT"), Framed("ip: 1\n"));
}

TEST_F(KeyDisplay, ValuesArePrintedAsData) {
  mt::TMtTerminalName name;
  name.set_alias("room %s %n %d 100%");
  Put("emMt_Cfg_TerminalName", name);
  const std::string shown = Show("emMt_Cfg_TerminalName");
  EXPECT_NE(shown.find("alias: \"room %s %n %d 100%\"\n"), std::string::npos) << shown;

  // Non-ASCII text shows as octal escapes.
  name.set_alias("\xE4\xBC\x9A");
  Put("emMt_Cfg_TerminalName", name);
  EXPECT_NE(Show("emMt_Cfg_TerminalName").find("alias: \"\\344\\274\\232\"\n"), std::string::npos);
}

TEST_F(KeyDisplay, SecretsAreMasked) {
  mt::TMtLoginPlatformPwdCfg login;
  login.set_password("p@ss");
  login.set_is_modify_enable(true);
  Put("emMt_Cfg_LoginPwd", login);
  const std::string shown = Show("emMt_Cfg_LoginPwd");
  EXPECT_NE(shown.find("password: \"******\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("is_modify_enable: true\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("p@ss"), std::string::npos) << shown;

  mt::TString rand;
  rand.set_value("0123456789abcdef0123456789abcdef");
  Put("emMt_Rt_SecRandKey", rand);
  EXPECT_EQ(Show("emMt_Rt_SecRandKey"), Framed("value: \"******\"\n"));

  // A secret inside a repeated nested record: every element is masked.
  mt::TE1Cfg e1;
  for (const char* pwd : {"first-secret", "second-secret"}) {
    mt::TE1Group* group = e1.add_group_detail();
    group->set_svr_usrpwd(pwd);
    group->set_sent_usrpwd(pwd);
  }
  Put("emHD_Cfg_E1Cfg", e1);
  const std::string e1Shown = Show("emHD_Cfg_E1Cfg");
  EXPECT_EQ(e1Shown.find("secret"), std::string::npos) << e1Shown;
  size_t masks = 0;
  for (size_t at = e1Shown.find("\"******\""); at != std::string::npos; at = e1Shown.find("\"******\"", at + 1)) ++masks;
  EXPECT_EQ(masks, 4u) << e1Shown;

  // The Wi-Fi access point key is masked; the key of a shortcut is not a secret.
  mt::TWifiApConfiguration ap;
  ap.set_ssid("office");
  ap.set_key("wpa-passphrase");
  Put("emHD_Cfg_WifiApCfg", ap);
  EXPECT_EQ(Show("emHD_Cfg_WifiApCfg"), Framed("ssid: \"office\"\nkey: \"******\"\n"));
}

TEST_F(KeyDisplay, NamesAreExactAndCaseSensitive) {
  mt::TMtCSUAddr gk;
  gk.set_is_enable(true);
  Put("emMt_Cfg_GK", gk);
  const std::string notFound = Framed("[CFuncShowKey::ShowKey]not find the showfunc!\n");
  EXPECT_EQ(Show("emmt_cfg_gk"), notFound);
  EXPECT_EQ(Show(""), notFound);
  EXPECT_EQ(Show("emHD_Cfg_CameraBright"), notFound);  // a default, but no show function
  EXPECT_EQ(Show("emHD_Cfg_CameraHeadStand"), notFound);
  EXPECT_EQ(Show("emMt_Cfg_CodecVideoSrc"), notFound);
  EXPECT_NE(Show("emMt_Cfg_GK"), notFound);

  // Keys with the other capitals are found under their own spelling.
  const std::string failed = Framed("[CFuncShowKey::functionname]mtDscGetData failed!\n");
  EXPECT_EQ(Show("emHD_CFG_CameraHeadStand"), failed);  // not in the store
  EXPECT_EQ(Show("emMt_cfg_CodecVideoSrc"), failed);
}

TEST_F(KeyDisplay, NullKeyPrintsOnlyTheNotice) {
  TakePrinted();
  EXPECT_EQ(mtconfigshowkey(nullptr), 0);
  EXPECT_EQ(TakePrinted(), "[mtconfigshowkey]key is null\n");
}

TEST_F(KeyDisplay, ShowAllWalksEveryKeyInOrder) {
  mt::TU32 smooth;
  smooth.set_value(3);
  Put("emMt_Cfg_SmoothSend", smooth);
  TakePrinted();
  EXPECT_EQ(mtconfigshowallkey(), 0);
  const std::string all = TakePrinted();

  std::vector<std::string> keys;
  size_t pos = 0;
  while ((pos = all.find("key = ", pos)) != std::string::npos) {
    const size_t end = all.find('\n', pos);
    keys.push_back(all.substr(pos + 6, end - pos - 6));
    pos = end;
  }
  ASSERT_EQ(keys.size(), 313u);
  EXPECT_EQ(keys.front(), "emHD_CFG_CameraHeadStand");
  EXPECT_EQ(keys.back(), "emMt_cfg_CodecVideoSrc");
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Each section: key line, hyphens, the value or the failure line, equals and an empty line.
  EXPECT_NE(all.find("key = emMt_Cfg_SmoothSend\n" + kDash + "value: 3\n" + kSep + "\n"), std::string::npos);
  EXPECT_NE(all.find("key = emMt_Cfg_MTU\n" + kDash + "[CFuncShowKey::functionname]mtDscGetData failed!\n" + kSep +
                     "\n"),
            std::string::npos);
  EXPECT_EQ(all.rfind("key = emHD_CFG_CameraHeadStand\n", 0), 0u);  // no separator before the first key
}

}  // namespace
