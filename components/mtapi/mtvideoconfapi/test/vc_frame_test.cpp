// The video-conference package's frame: start, factory and session check.

#include <gtest/gtest.h>

#include "mtapi/mtapi_vc.h"
#include "mtvcapi.h"
#include "vc_fixture.h"

namespace {

class VcFrameTest : public vctest::VcApiTest {};

TEST_F(VcFrameTest, SessionOneGetsItsSetAtTheStart) {
  EXPECT_EQ(ZrtMt_VCIsInited(), 1u);
  EXPECT_EQ(CheckVcSession(1), 0u);
  EXPECT_EQ(CheckVcSession(2), 1u);
}

TEST_F(VcFrameTest, FactoryMakesEveryClass) {
  for (const mtpkg::FactoryRow& row : std::span<const mtpkg::FactoryRow>(VcTraits::kFactory, VcTraits::kFactoryCount)) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateVcObject(*row.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->Release(), 0);
  }
  EXPECT_EQ(VcTraits::kFactoryCount, 10u);
}

}  // namespace
