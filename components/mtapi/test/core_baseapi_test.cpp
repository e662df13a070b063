// The base API object on its own: application types, packages and the
// queries it answers.

#include <gtest/gtest.h>

#include <vector>

#include "mtbaseapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace coretest {
namespace {

// A fresh base API object through the factory (one reference).
IMtBaseApi* CoreNewBaseApi() {
  IMtApiIF* obj = nullptr;
  // A null application type pointer is passed, and a result other than 0 becomes a null return,
  // which the tests catch with ASSERT_NE.
  if (CreateBaseObject(CLSID_CMtBaseApi, &obj, nullptr) != 0) return nullptr;
  // The downcast relies on the class id asked for above: only an object made for CLSID_CMtBaseApi
  // may be treated as IMtBaseApi. The caller owns the one reference and gives it back with
  // Release.
  return static_cast<IMtBaseApi*>(obj);
}

// Package callbacks are plain functions without a context argument, so their log, their results
// and the API they act on travel through globals. These outlive a test, so a test sets what it
// relies on before it dispatches.
std::vector<int> g_corePackageCalls;
int g_corePackageResult[3] = {1, 1, 1};
IMtBaseApi* g_corePackageApi = nullptr;
const TMtApiGuid kCorePkgA = MtGuid(0xC0DE0001, 0, 0, 0, 1);
const TMtApiGuid kCorePkgB = MtGuid(0xC0DE0002, 0, 0, 0, 2);
const TMtApiGuid kCorePkgC = MtGuid(0xC0DE0003, 0, 0, 0, 3);

int CorePackageA(CMtMsg*, uint32_t, uint32_t, uint32_t sessionId) {
  // The log entry carries the session id as well as the caller: session 4 is logged as 104.
  g_corePackageCalls.push_back(100 + int(sessionId));
  return g_corePackageResult[0];
}
int CorePackageB(CMtMsg*, uint32_t, uint32_t, uint32_t) {
  g_corePackageCalls.push_back(2);
  return g_corePackageResult[1];
}
int CorePackageC(CMtMsg*, uint32_t, uint32_t, uint32_t) {
  g_corePackageCalls.push_back(3);
  return g_corePackageResult[2];
}
// Unregisters itself and the package after it while the walk runs.
int CorePackageLeaving(CMtMsg*, uint32_t, uint32_t, uint32_t) {
  g_corePackageCalls.push_back(9);
  // Runs in the middle of DispatchToPackages, so the list shrinks under the walk. g_corePackageApi
  // must be set before the dispatch, as the callback is handed no API pointer.
  g_corePackageApi->UnRegPackage(kCorePkgA);
  g_corePackageApi->UnRegPackage(kCorePkgB);
  return 1;
}

TEST(CoreBaseApi, InitStartsInProcessWithTheBasePackagesCodes) {
  IMtBaseApi* api = CoreNewBaseApi();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->GetAppType(), 0);
  // Number 3 in error module 1: 10,000,000 + 1 * 100,000 + 3 = 10,100,003.
  EXPECT_EQ(api->GetErrCode(3), 10100003u);
  EXPECT_EQ(api->m_strModule, "MDL_MTAPI_BS");
  struct Row {
    int type;
    int max;
  } rows[] = {{0, 1}, {1, 128}, {2, 128}, {-1, 128}};
  for (const Row& r : rows) {
    api->SetAppType(r.type);
    EXPECT_EQ(api->GetAppType(), r.type);
    EXPECT_EQ(api->GetMaxSessionNum(), r.max) << r.type;
  }
  EXPECT_EQ(api->GetSessionNum(), 0);
  // A result of 0 also shows that none of the calls above kept a reference.
  EXPECT_EQ(api->Release(), 0);
}

TEST(CoreBaseApi, QueriesGiveTheObjectOrAKnownSessionOnly) {
  IMtBaseApi* api = CoreNewBaseApi();
  ASSERT_NE(api, nullptr);
  // The address 1 is a marker that is not dereferenced. It separates a query that leaves the
  // output alone (unknown session) from one that writes null (unknown id).
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(api->QueryInterface(IID_IMtBaseFSet, &p, 1), 1u) << "no session 1";
  EXPECT_EQ(p, reinterpret_cast<void*>(1)) << "left as it was";
  EXPECT_EQ(api->QueryInterface(IID_IMtApi, &p, 0), 1u) << "not a package";
  EXPECT_EQ(p, nullptr);
  for (const TMtApiGuid* iid : {&IID_IMtBaseApi, &IID_IMtApiIF}) {
    ASSERT_EQ(api->QueryInterface(*iid, &p, 0), 0u);
    EXPECT_EQ(p, static_cast<void*>(static_cast<IMtApiIF*>(api)));
    // The successful query added a reference. Without this Release the second round would return 2
    // here.
    EXPECT_EQ(api->Release(), 1);
  }
  // The two calls answer an unknown session differently: destroying it gives 1, releasing it gives
  // 0.
  EXPECT_EQ(api->DestroySession(1), 1u);
  EXPECT_EQ(api->ReleaseSession(1), 0u);
  uint32_t id = 77;
  EXPECT_EQ(api->CreateSession(&id, nullptr), 1u);
  api->Release();
}

TEST(CoreBaseApi, ApplicationTypeOneWithoutAnAddressCreatesNothing) {
  IMtBaseApi* api = CoreNewBaseApi();
  ASSERT_NE(api, nullptr);
  api->SetAppType(1);
  TMtCreateSessionParam_Api p{};
  uint32_t id = 77;
  EXPECT_EQ(api->CreateSession(&id, &p), 10100011u);
  // The id keeps its marker value 77, so a failed create writes no session id that a caller could
  // take for a real one.
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(api->GetSessionNum(), 0);
  EXPECT_EQ(api->GetMtVersionInfoReq(""), 10100011u);
  EXPECT_EQ(api->GetMtVersionInfoReq(nullptr), 10100011u);
  // The version queries fail with the same code as the create, and the count shows that they leave
  // no session behind.
  EXPECT_EQ(api->GetSessionNum(), 0);
  api->Release();
}

TEST(CoreBaseApi, PackagesRegisterOnceAndAreCalledInOrder) {
  IMtBaseApi* api = CoreNewBaseApi();
  ASSERT_NE(api, nullptr);
  g_corePackageCalls.clear();
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Ntf);
  EXPECT_EQ(api->DispatchToPackages(&msg, 0, 0, 1), 0) << "no package";

  EXPECT_EQ(api->RegPackage(kCorePkgA, &CorePackageA), 1);
  EXPECT_EQ(api->RegPackage(kCorePkgB, &CorePackageB), 1);
  // Had the second registration replaced the first, the walks below would log 3 instead of 104.
  EXPECT_EQ(api->RegPackage(kCorePkgA, &CorePackageC), 0) << "the first callback stays";
  // One even result makes the whole dispatch answer 1, wherever it comes in the order: 0 then 1
  // still gives 1, while 1 then 3 gives 0. An even result does not end the walk, as both callbacks
  // are logged in every row.
  struct Row {
    const char* name;
    int a, b;
    int result;
  } rows[] = {{"both odd", 1, 3, 0}, {"one even", 1, 2, 1}, {"both even", 0, 4, 1}, {"odd after even", 0, 1, 1}};
  for (const Row& r : rows) {
    g_corePackageCalls.clear();
    g_corePackageResult[0] = r.a;
    g_corePackageResult[1] = r.b;
    EXPECT_EQ(api->DispatchToPackages(&msg, 0, 0, 4), r.result) << r.name;
    EXPECT_EQ(g_corePackageCalls, (std::vector<int>{104, 2})) << r.name;
  }
  EXPECT_EQ(api->UnRegPackage(kCorePkgA), 1);
  EXPECT_EQ(api->UnRegPackage(kCorePkgA), 0);
  g_corePackageCalls.clear();
  api->DispatchToPackages(&msg, 0, 0, 1);
  EXPECT_EQ(g_corePackageCalls, (std::vector<int>{2}));
  api->Release();
}

TEST(CoreBaseApi, AWalkSurvivesACallbackThatUnregistersPackages) {
  IMtBaseApi* api = CoreNewBaseApi();
  ASSERT_NE(api, nullptr);
  g_corePackageApi = api;
  // The results are globals that the previous test may have left at 0 and 1, so they are set
  // again.
  g_corePackageResult[0] = g_corePackageResult[1] = g_corePackageResult[2] = 1;
  ASSERT_EQ(api->RegPackage(kCorePkgA, &CorePackageLeaving), 1);
  ASSERT_EQ(api->RegPackage(kCorePkgB, &CorePackageB), 1);
  ASSERT_EQ(api->RegPackage(kCorePkgC, &CorePackageC), 1);
  g_corePackageCalls.clear();
  CMtMsg msg;
  api->DispatchToPackages(&msg, 0, 0, 1);
  // A and B went during A's call: C moved up to index 0 and is skipped.
  EXPECT_EQ(g_corePackageCalls, (std::vector<int>{9}));
  g_corePackageCalls.clear();
  api->DispatchToPackages(&msg, 0, 0, 1);
  // C was passed over in one walk only. It is still registered, and the next walk starts at index
  // 0 and reaches it.
  EXPECT_EQ(g_corePackageCalls, (std::vector<int>{3}));
  g_corePackageApi = nullptr;
  api->Release();
}

}  // namespace
}  // namespace coretest
