// The base package's factory and the common frame of its objects.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtapi/mtapi_imtobject.h"

namespace coretest {
namespace {

// One creatable class: clsid goes to CreateBaseObject and iid to the QueryInterface of the object
// it makes. The ids are held by address, so the table does not read their values while globals are
// being initialised.
struct CoreClassRow {
  const char* name;
  const TMtApiGuid* clsid;
  const TMtApiGuid* iid;
};

// The eleven classes with their ids typed as the design gives them.
const CoreClassRow kCoreClasses[] = {
    {"CMtBaseApi", &CLSID_CMtBaseApi, &IID_IMtBaseApi},
    {"CMtBaseFSet", &CLSID_CMtBaseFSet, &IID_IMtBaseFSet},
    {"CMtUser", &CLSID_CMtUser, &IID_IMtUser},
    {"CMtEntity", &CLSID_CMtEntity, &IID_IMtEntity},
    {"CMtLocDataShare", &CLSID_CMtLocDataShare, &IID_IMtDataShare},
    {"CMtRmtDataShare", &CLSID_CMtRmtDataShare, &IID_IMtRmtDataShare},
    {"CMtserviceCtrl", &CLSID_CMtserviceCtrl, &IID_IMtserviceCtrl},
    {"CMtServerLogin", &CLSID_CMtServerLogin, &IID_IMtServerLogin},
    {"CMtCommon", &CLSID_CMtCommon, &IID_IMtCommon},
    {"CMtNetwork", &CLSID_CMtNetwork, &IID_IMtNetwork},
    {"CMtAgent", &CLSID_CMtAgent, &IID_IMtAgent},
};

TEST(CoreIds, TheConstantsHoldTheDesignsBytes) {
  // 28175898-4447-4453-8259-1E22EF9E8832, multi-byte fields little-endian.
  const uint8_t root[16] = {0x98, 0x58, 0x17, 0x28, 0x47, 0x44, 0x53, 0x44,
                            0x82, 0x59, 0x1E, 0x22, 0xEF, 0x9E, 0x88, 0x32};
  // Compares the raw memory of all 16 bytes, so it depends on field order, on the absence of
  // padding and on a little-endian machine. The first field, 0x28175898, lies in memory as 98 58
  // 17 28.
  EXPECT_EQ(std::memcmp(&IID_IMtApiIF, root, 16), 0);
  // These ids are compared field by field, which does not depend on byte order. The values are
  // typed out here rather than taken from the constants, as a comparison of a constant with itself
  // would prove nothing.
  struct Row {
    const TMtApiGuid* id;
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
  } rows[] = {
      {&IID_IMtApi, 0xF6E0184C, 0x800B, 0x4B93, {0x81, 0x19, 0x75, 0x44, 0xEF, 0xC9, 0xFF, 0x54}},
      {&IID_IMtFSet, 0x5CF43261, 0x0CA4, 0x4EF5, {0xB7, 0xA0, 0x82, 0x7A, 0xF3, 0xB1, 0x59, 0x73}},
      {&CLSID_CMtBaseApi, 0x8C22471B, 0x3D90, 0x49AF, {0x93, 0xCD, 0xA0, 0x3A, 0x24, 0x19, 0xB9, 0x12}},
      {&IID_IMtBaseFSet, 0xEA006618, 0xFBD1, 0x4985, {0x8B, 0x45, 0x65, 0x21, 0x06, 0x11, 0x90, 0x98}},
      {&CLSID_CMtLocDataShare, 0xD460F247, 0x385E, 0x484D, {0x85, 0x4A, 0xDA, 0x14, 0x54, 0xA6, 0x7C, 0x3A}},
      {&IID_IMtAgent, 0x1B5A657A, 0x796E, 0x4405, {0x8A, 0x08, 0xB9, 0x61, 0x3A, 0x8F, 0x1C, 0x89}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.id->data1, r.d1);
    EXPECT_EQ(r.id->data2, r.d2);
    EXPECT_EQ(r.id->data3, r.d3);
    EXPECT_EQ(std::memcmp(r.id->data4, r.d4, 8), 0) << std::hex << r.d1;
  }
}

// The count runs 1 from the factory, 2 after a query, 1 after its release, the same again for the
// root id, then 0. CMtBaseFSet is the one exception in the error codes: number 10 gives 1, the
// code of an object with module 0, where the others give 10100010.
TEST(CoreFactory, EveryClassIsMadeWithOneReferenceAndAnswersItsIdAndTheRoot) {
  int appType = 0;
  for (const CoreClassRow& c : kCoreClasses) {
    SCOPED_TRACE(c.name);
    IMtApiIF* obj = reinterpret_cast<IMtApiIF*>(1);
    ASSERT_EQ(CreateBaseObject(*c.clsid, &obj, &appType), 0u);
    ASSERT_NE(obj, nullptr);
    void* p = nullptr;
    ASSERT_EQ(obj->QueryInterface(*c.iid, &p, 0), 0u);
    EXPECT_EQ(p, static_cast<void*>(obj)) << "one address for the root and the interface";
    EXPECT_EQ(obj->Release(), 1) << "the factory's reference";
    ASSERT_EQ(obj->QueryInterface(IID_IMtApiIF, &p, 0), 0u);
    EXPECT_NE(p, nullptr);
    // Releases through the pointer the query returned, which brings the count back to the
    // factory's one reference.
    static_cast<IMtApiIF*>(p)->Release();
    // The common frame: error module 1.
    EXPECT_EQ(obj->GetErrCode(10), std::string(c.name) == "CMtBaseFSet" ? 1u : 10100010u);
    EXPECT_EQ(obj->Release(), 0);
  }
}

TEST(CoreFactory, AnUnknownClassGivesOneAndNull) {
  int appType = 0;
  // Starts from a marker that is not null, so the check below proves that the factory wrote null
  // on failure.
  IMtApiIF* obj = reinterpret_cast<IMtApiIF*>(1);
  EXPECT_EQ(CreateBaseObject(IID_IMtApiIF, &obj, &appType), 1u);
  EXPECT_EQ(obj, nullptr);
  obj = reinterpret_cast<IMtApiIF*>(1);
  EXPECT_EQ(CreateBaseObject(IID_IMtUser, &obj, &appType), 1u) << "an interface id is no class id";
  EXPECT_EQ(obj, nullptr);
  // Even a known class gives 1 when there is no place to return the object.
  EXPECT_EQ(CreateBaseObject(CLSID_CMtUser, nullptr, &appType), 1u);
}

// A function object asked for another object's id answers 1 and null.
TEST(CoreFactory, FunctionObjectsAnswerOnlyTheirOwnIds) {
  // Rows are picked by index: user, entity, service control, server login, common, network and
  // agent. The base API, the function set and the two data shares are left out. Reordering
  // kCoreClasses changes what is tested here.
  const CoreClassRow* const objects[] = {&kCoreClasses[2], &kCoreClasses[3], &kCoreClasses[6], &kCoreClasses[7],
                                         &kCoreClasses[8], &kCoreClasses[9], &kCoreClasses[10]};
  for (const CoreClassRow* c : objects) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateBaseObject(*c->clsid, &obj, nullptr), 0u) << c->name;
    EXPECT_EQ(obj->m_strModule, "MDL_MTAPI_BS") << c->name;
    for (const CoreClassRow& other : kCoreClasses) {
      // The comparison is by address and works because objects points into kCoreClasses itself.
      // With copied rows the object would be asked for its own id, and the query would succeed.
      if (&other == c) continue;
      void* p = reinterpret_cast<void*>(1);
      EXPECT_EQ(obj->QueryInterface(*other.iid, &p, 0), 1u) << c->name << " asked for " << other.name;
      EXPECT_EQ(p, nullptr);
    }
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(obj->QueryInterface(IID_IMtFSet, &p, 3), 1u);
    // Reaching 0 shows that the refused queries took no reference.
    EXPECT_EQ(obj->Release(), 0);
  }
}

}  // namespace
}  // namespace coretest
