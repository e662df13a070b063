// The entry functions' object lookup: a session's feature object found by
// interface id through the session table, its reference released after the
// call, nothing found for an unknown session or interface.

#include <gtest/gtest.h>

#include <functional>

#include "core_fixture.h"
#include "mtagent.h"
#include "mtapi_objref.h"
#include "mtcommon.h"
#include "mtentity.h"
#include "mtnetwork.h"
#include "mtserverlogin.h"
#include "mtservicectrl.h"
#include "mtuser.h"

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
      held = o->AddRef();
      o->Release();
    }
    // The first reference went with its scope: a second one counts as many.
    MtObjRef<IMtApiIF> again(sid, c.iid);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->AddRef(), held);
    again->Release();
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

}  // namespace objects_ref_test
