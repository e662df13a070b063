// The older XML family's callback table, block initialisers, static blocks
// and status callbacks.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rest_org_task.h"
#include "rest_xmlapi.h"

namespace {

bool XmlTableTestSame(const TRestApiCallBack& a, const TRestApiCallBack& b) {
  return a.pfnStatus == b.pfnStatus && a.pfnBody == b.pfnBody && a.pfnHeader == b.pfnHeader;
}
bool XmlTableTestNull(const TRestApiCallBack& a) {
  return a.pfnStatus == nullptr && a.pfnBody == nullptr && a.pfnHeader == nullptr;
}

TEST(XmlApiTable, InitRestApiParamByIdTable) {
  struct Case {
    const char* name;
    uint32_t id;
    bool result;
    size_t size;        // of the id's block type
    bool nullCallbacks; // after the initialiser
  };
  const Case cases[] = {
      {"0", 0, false, 0, false},
      {"1 clears only", 1, true, sizeof(TRestApiParam1), true},
      {"41 has no callbacks", 41, true, sizeof(TRestApiParam41), true},
      {"69 has none", 69, false, 0, false},
      {"76", 76, true, sizeof(TRestApiParam76), false},
      {"94", 94, true, sizeof(TRestApiParam94), false},
      {"100", 100, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> block(sizeof(TRestApiParam53) + 16, 0xAB);
    EXPECT_EQ(InitRestApiParam(c.id, block.data()), c.result);
    EXPECT_EQ(RestApiParamSize(c.id), c.size);
    if (!c.result) {
      EXPECT_EQ(std::count(block.begin(), block.end(), 0xAB), static_cast<long>(block.size()));  // untouched
      continue;
    }
    const auto* head = reinterpret_cast<const TRestApiParam*>(block.data());
    if (c.nullCallbacks) {
      EXPECT_TRUE(XmlTableTestNull(head->tCallBack));
    } else {
      EXPECT_TRUE(XmlTableTestSame(head->tCallBack, *GetRestApiCallBack(c.id)));
    }
    // The whole block of the id's type is cleared, parameters included,
    // and nothing past it is written.
    const size_t callbacks = offsetof(TRestApiParam, tCallBack);
    for (size_t i = 0; i < c.size; ++i) {
      if (i >= callbacks && i < callbacks + sizeof(TRestApiCallBack)) continue;
      ASSERT_EQ(block[i], 0) << "byte " << i;
    }
    for (size_t i = c.size; i < block.size(); ++i) ASSERT_EQ(block[i], 0xAB) << "byte " << i;
  }
}

TEST(XmlApiTable, EntriesAndStatusKinds) {
  EXPECT_EQ(GetRestApiCallBack(0), GetRestApiCallBack(150));
  EXPECT_TRUE(XmlTableTestNull(*GetRestApiCallBack(0)));
  EXPECT_EQ(GetRestApiCallBack(76), &g_atRestApiCallBack[76]);
  // Status kind "none" (ids 1 and 43) is no status callback beside a body
  // callback: id 43's user data is the caller's context id, which a status
  // callback of kind "request" would destroy as a request.
  struct Case {
    uint32_t id;
    TRestApiStatusFn status;
    bool body;
  };
  const Case cases[] = {
      {1, nullptr, true},                  {2, &RestApiStatusRequest, true},  {3, nullptr, false},
      {41, nullptr, false},                {42, &RestApiStatusHolder, true},  {43, nullptr, true},
      {53, &RestApiStatusPortrait, true}, {67, &RestApiStatusHolder, true},  {69, nullptr, false},
      {76, &RestApiStatusRequest, true},  {87, nullptr, false},              {99, &RestApiStatusRequest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TRestApiCallBack& entry = *GetRestApiCallBack(c.id);
    EXPECT_EQ(entry.pfnStatus, c.status);
    EXPECT_EQ(entry.pfnBody != nullptr, c.body);
    EXPECT_EQ(entry.pfnHeader != nullptr, c.id == 4);
  }
  EXPECT_EQ(GetRestApiCallBack(4)->pfnHeader, &RestApiHeader4);
}

TEST(XmlApiTable, ModuleStaticBlocks) {
  std::memset(static_cast<void*>(&g_tRestApiParams), 0x5A, sizeof g_tRestApiParams);
  InitRestApiModule();
  EXPECT_TRUE(XmlTableTestNull(g_tRestApiParams.t41.tCallBack));
  EXPECT_EQ(g_tRestApiParams.t4.tCallBack.pfnHeader, &RestApiHeader4);
  EXPECT_TRUE(XmlTableTestSame(g_tRestApiParams.t4.tCallBack, *GetRestApiCallBack(4)));
  EXPECT_TRUE(XmlTableTestSame(g_tRestApiParams.t53.tCallBack, *GetRestApiCallBack(53)));
  EXPECT_TRUE(XmlTableTestSame(g_tRestApiParams.t72.tCallBack, *GetRestApiCallBack(72)));
  EXPECT_EQ(g_tRestApiParams.t55.tParam.file[0], '\0');
  EXPECT_EQ(g_tRestApiParams.t71.tParam.authMode, 0u);
  EXPECT_EQ(g_tRestApiParams.t2.tHead.apiId, 0);
  // The task runs: a wait for its idle list returns at once.
  EXPECT_TRUE(RestOrgTaskWaitIdleForTest());
  RestOrgTaskStop();
}

// Every kind releases what it owns at status 4 only (the sanitizer build
// sees a leak or a double free).
TEST(XmlApiTable, StatusKindsReleaseAtDone) {
  for (int status : {0, 1, 3, 5}) {
    RestApiStatusRequest(status, 0, reinterpret_cast<void*>(0x1), nullptr);  // never touched
    RestApiStatusHolder(status, 0, reinterpret_cast<void*>(0x1), nullptr);
    RestApiStatusPortrait(status, 0, reinterpret_cast<void*>(0x1), nullptr);
  }
  RestApiStatusRequest(kWbApiStatusDone, 0, nullptr, nullptr);
  RestApiStatusHolder(kWbApiStatusDone, 0, nullptr, nullptr);
  RestApiStatusPortrait(kWbApiStatusDone, 0, nullptr, nullptr);
  RestApiStatusRequest(kWbApiStatusDone, 0, loWeibo_request_new(), nullptr);
  RestApiStatusHolder(kWbApiStatusDone, 0, new TRestApiRequestHolder{loWeibo_request_new()}, nullptr);
  RestApiStatusHolder(kWbApiStatusDone, 0, new TRestApiRequestHolder{nullptr}, nullptr);
  auto* query = new TRestPortraitQuery{};
  query->pRequest = loWeibo_request_new();
  RestApiStatusPortrait(kWbApiStatusDone, 0, query, nullptr);
  RestApiStatusPortrait(kWbApiStatusDone, 0, new TRestPortraitQuery{}, nullptr);
}

}  // namespace
