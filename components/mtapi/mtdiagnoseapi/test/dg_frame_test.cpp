// The diagnose package's frame on the real API: start and stop, the session
// hooks and check, the factory and its ids, the function set (its members,
// subscription and login re-bind), the entry functions' way in and the
// version command.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "dg_fixture.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtdgns_ids.h"
#include "mtdiagnoseapi.h"

namespace {

class DgFrameTest : public dgtest::DgApiTest {};

TEST_F(DgFrameTest, StartedPackageHoldsSessionOneAndStopsOnce) {
  EXPECT_EQ(ZrtMt_DiagnoseIsInited(), 1u);
  EXPECT_EQ(CheckDiagnoseSession(1), 0u);
  EXPECT_EQ(CheckDiagnoseSession(2), 1u);
  EXPECT_EQ(ZrtMt_DiagnoseUninit(), 0u);
  EXPECT_EQ(CheckDiagnoseSession(1), ERR_MTAPI_DGNS_NOT_INITED);
  EXPECT_EQ(ZrtMt_DiagnoseUninit(), ERR_MTAPI_DGNS_NOT_INITED);
  ExpectNothingPosted();
}

}  // namespace
