// The entry functions' object lookup: a session's feature object found by
// interface id through the session table, its reference released after the
// call, nothing found for an unknown session or interface; the table of
// every entry function; the table-driven operations' refusal of a missing
// argument and what they post of a secret.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include <google/protobuf/descriptor.h>

#include "core_fixture.h"
#include "imtdatashare.h"
#include "mtapi/mtapi_features.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtpbstruct/mtpbstruct.h"
#include "obj_fixture.h"
#include "mtagent.h"
#include "mtapi_objref.h"
#include "mtcommon.h"
#include "mtentity.h"
#include "mtapi/mtnetwork.h"
#include "mtserverlogin.h"
#include "mtservicectrl.h"
#include "mtapi/mtuser.h"

namespace objects_ref_test {

class ObjectsRefTest : public coretest::CoreApiTest {};

TEST_F(ObjectsRefTest, EachFeatureObjectIsFoundAndReleased) {
  const uint32_t sid = StartSessionOne();
  ASSERT_NE(sid, 0u);
  struct Case {
    const char* what;
    TMtApiGuid iid;
    std::function<bool(IMtApiIF*)> isIt;
  } cases[] = {
      {"server login", IID_IMtServerLogin, [](IMtApiIF* p) { return dynamic_cast<IMtServerLogin*>(p) != nullptr; }},
      {"service control", IID_IMtserviceCtrl, [](IMtApiIF* p) { return dynamic_cast<IMtserviceCtrl*>(p) != nullptr; }},
      {"agent", IID_IMtAgent, [](IMtApiIF* p) { return dynamic_cast<IMtAgent*>(p) != nullptr; }},
      {"common", IID_IMtCommon, [](IMtApiIF* p) { return dynamic_cast<IMtCommon*>(p) != nullptr; }},
      {"network", IID_IMtNetwork, [](IMtApiIF* p) { return dynamic_cast<IMtNetwork*>(p) != nullptr; }},
      {"entity", IID_IMtEntity, [](IMtApiIF* p) { return dynamic_cast<IMtEntity*>(p) != nullptr; }},
      {"user", IID_IMtUser, [](IMtApiIF* p) { return dynamic_cast<IMtUser*>(p) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t held = 0;
    {
      MtObjRef<IMtApiIF> o(sid, c.iid);
      ASSERT_TRUE(o);
      EXPECT_EQ(o.Result(), 0u);
      EXPECT_TRUE(c.isIt(o.get()));
      o->AddRef();
      held = o->Release();
    }
    // The first reference went with its scope: a second one counts as many.
    MtObjRef<IMtApiIF> again(sid, c.iid);
    ASSERT_TRUE(again);
    again->AddRef();
    EXPECT_EQ(again->Release(), held);
  }
}

TEST_F(ObjectsRefTest, UnknownSessionOrInterfaceFindsNothing) {
  const uint32_t sid = StartSessionOne();
  ASSERT_NE(sid, 0u);
  MtObjRef<IMtServerLogin> noSession(sid + 8, IID_IMtServerLogin);
  EXPECT_FALSE(noSession);
  EXPECT_NE(noSession.Result(), 0u);
  EXPECT_EQ(noSession.get(), nullptr);
  constexpr TMtApiGuid kNoSuchIid = MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10);
  MtObjRef<IMtApiIF> noInterface(sid, kNoSuchIid);
  EXPECT_FALSE(noInterface);
  EXPECT_NE(noInterface.Result(), 0u);
}

TEST_F(ObjectsRefTest, BeforeTheApiStartsNothingIsFound) {
  MtObjRef<IMtAgent> o(1, IID_IMtAgent);
  EXPECT_FALSE(o);
  EXPECT_NE(o.Result(), 0u);
}

TEST(ObjectsRefEntries, EveryEntryFunctionIsInTheTableOnce) {
  // Entry functions of server login (9), service control (9), agent (8) and
  // entity (17) at least, the common object's besides.
  ASSERT_GE(kMtApiFeatureEntryCount, 43u);
  std::set<const void*> seen;
  for (uint32_t i = 0; i < kMtApiFeatureEntryCount; ++i) {
    EXPECT_NE(kMtApiFeatureEntries[i], nullptr) << i;
    EXPECT_TRUE(seen.insert(kMtApiFeatureEntries[i]).second) << i;
  }
  // a generated one and hand-written ones among them
  for (const void* fn : {reinterpret_cast<const void*>(&ZrtMt_SrvStartCmd),
                         reinterpret_cast<const void*>(&ZrtMt_LoginApsSvrCmd),
                         reinterpret_cast<const void*>(&ZrtMt_GetSleepCountDown)}) {
    EXPECT_EQ(seen.count(fn), 1u);
  }
}

class ObjectsRefArgsTest : public objtest::ObjApiTest {};

constexpr uint32_t kObjectsRefNoParameter = 10100012;

TEST_F(ObjectsRefArgsTest, NullArgumentIsRefusedWithNoParameterAndNothingIsPosted) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objects_ref_null.log", {{"MDL_MTAPI_BS", "mtapi"}});
  IMtserviceCtrl* ctrl = Object<IMtserviceCtrl>(IID_IMtserviceCtrl);
  IMtServerLogin* login = Object<IMtServerLogin>(IID_IMtServerLogin);
  IMtAgent* agent = Object<IMtAgent>(IID_IMtAgent);
  IMtDataShare* share = Object<IMtDataShare>(IID_IMtDataShare);
  ASSERT_TRUE(ctrl && login && agent && share);
  struct Case {
    const char* what;
    std::function<uint32_t()> call;
    const char* warn;
  } cases[] = {
      {"a null text", [&] { return ctrl->SrvStartCmd(nullptr); }, "[CMtserviceCtrl::SrvStartCmd] argument 0 is null"},
      {"the second of three texts", [&] { return login->UpdatePasswordReq("admin", nullptr, "new"); },
       "[CMtServerLogin::UpdatePasswordReq] argument 1 is null"},
      {"a null struct pointer", [&] { return agent->AgentMTPFMInfoNtf(nullptr); },
       "[CMtAgent::AgentMTPFMInfoNtf] argument 0 is null"},
      {"a data share setter's null struct", [&] { return share->SetNATCfgCmd(nullptr); },
       "[IMtDataShare::SetNATCfgCmd] argument 0 is null"},
      {"an entry function's null text", [&] { return ZrtMt_SrvStartCmd(nullptr, 1); },
       "[CMtserviceCtrl::SrvStartCmd] argument 0 is null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), kObjectsRefNoParameter);
    ExpectNothingPosted();
  }
  log.Stop();
  const std::string text = log.Text();
  for (const Case& c : cases) EXPECT_NE(text.find(c.warn), std::string::npos) << c.warn << "\n" << text;
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ObjectsRefArgsTest, PostedPasswordsTravelAndTheCallersStructStays) {
  IMtServerLogin* login = Object<IMtServerLogin>(IID_IMtServerLogin);
  ASSERT_NE(login, nullptr);
  // by value: the message carries the password (the routine's copies are
  // wiped after the post)
  TMtApsLoginParam_Api aps{};
  std::strcpy(aps.achUsername, "alice");
  std::strcpy(aps.achPassword, "Aps#Pw-8812");
  EXPECT_EQ(login->LoginApsSvrCmd(aps), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd,
                           {{"mt.TMtApsLoginParam", R"(username: "alice" password: "Aps#Pw-8812")"}}, 1));
  // through a pointer: the caller's struct is the caller's, left as it was
  TMTWeiboLogin_Api web{};
  std::strcpy(web.achUsername, "bob");
  std::strcpy(web.achPassword, "Web#Pw-4410");
  EXPECT_EQ(login->LoginPlatformAPIReq(&web), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogin_Req,
                           {{"mt.TMTWeiboLogin", R"(username: "bob" password: "Web#Pw-4410")"}}, 1));
  EXPECT_STREQ(web.achPassword, "Web#Pw-4410");
  // texts
  EXPECT_EQ(login->UpdatePasswordReq("carol", "Old#Pw-1", "New#Pw-2"), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req,
                           {{"mt.TModifyPwd", R"(username: "carol" oldpwd: "Old#Pw-1" newpwd: "New#Pw-2")"}}, 1));
  // The wipe after the post takes the secret texts of these records: the
  // secret table names their password fields.
  for (const auto& [record, field] : {std::pair{"mt.TMtApsLoginParam", "password"},
                                      std::pair{"mt.TMtApsLoginParam", "md5password"},
                                      std::pair{"mt.TMTWeiboLogin", "password"}, std::pair{"mt.TModifyPwd", "oldpwd"},
                                      std::pair{"mt.TModifyPwd", "newpwd"}}) {
    std::unique_ptr<google::protobuf::Message> rec = MtMsgCreateByTypeName(record);
    ASSERT_TRUE(rec) << record;
    const google::protobuf::FieldDescriptor* f = rec->GetDescriptor()->FindFieldByName(field);
    ASSERT_NE(f, nullptr) << record << "." << field;
    EXPECT_TRUE(MtIsSecretField(*f)) << record << "." << field;
    rec->GetReflection()->SetString(rec.get(), f, "Secret#1");
    MtWipeRecordTexts(*rec, /*secret_only=*/true);
    EXPECT_EQ(rec->GetReflection()->GetString(*rec, f), std::string(8, '\0')) << record << "." << field;
  }
}

}  // namespace objects_ref_test
