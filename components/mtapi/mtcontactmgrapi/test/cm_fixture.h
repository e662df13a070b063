#pragma once
// Test support of the contact-manager package: the objects' fixture of the
// base package (the real API of this process, session 1 logged in at the
// fake access application) with the package started after it, as the
// desktop starts it; the subscription its start posted is taken.
//
//   class MyTest : public cmtest::CmApiTest {};
//   TEST_F(MyTest, Group) {
//     const objtest::NtfRow rows[] = {{ev::Ev_MT_BLL_RestGetGroup_Rsp, {...}, 6121}};
//     RunNtfRows(rows);
//   }

#include <cstdint>
#include <string>

#include "mtapi/mtapi_cm.h"
#include "obj_fixture.h"

namespace cmtest {

class CmApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The fixture with session 1's member I as a client gets it; the test's
// reference is released at its end.
template <class I>
class CmMemberTest : public CmApiTest {
 protected:
  void TearDown() override {
    if (member_ != nullptr) member_->Release();
    member_ = nullptr;
    CmApiTest::TearDown();
  }
  I* Member(const TMtApiGuid& iid) {
    void* p = nullptr;
    EXPECT_EQ(CmQuerySessionIF(1, iid, &p), 0u);
    member_ = static_cast<I*>(p);
    return member_;
  }

 private:
  I* member_ = nullptr;
};

// The text form of a TRestErrorInfo body: the error id, and the error text
// and parameters when given.
std::string RestError(uint32_t errorId);

// The bodies the components send: a number, a record error and a text.
inline mtbustest::Body U(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
inline mtbustest::Body Err(const char* name) {
  return {"mt.TMTRecordErrInfo", std::string("error: ") + name};
}
inline mtbustest::Body Text(const std::string& v) { return {"mt.TString", "value: \"" + v + "\""}; }

// An event whose first datum is the 32-bit value a and that has no second.
inline auto One(uint32_t a) {
  return [a](const objtest::ObjEvent& e) {
    EXPECT_EQ(objtest::U32Of(e.data1), a);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len2, 0u);
  };
}

}  // namespace cmtest
