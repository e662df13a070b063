// Model, flags and far-end camera helpers against a real data store on an
// ephemeral loopback port.

#include <gtest/gtest.h>

#include <string>

#include "helpers_test_util.h"
#include "enum.pb.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"

namespace {

class DataStoreFixture : public helpers_test::PrintFixture {
 protected:
  void SetUp() override {
    helpers_test::PrintFixture::SetUp();
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.path().c_str()), 1);
    InitMtDsc(port);
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
    helpers_test::PrintFixture::TearDown();
  }
  static void SetModel(uint32_t model) {
    ASSERT_TRUE(mt::EmMtModel_IsValid(static_cast<int>(model))) << model;
    mt::TTerminalInfo info;
    info.set_model(static_cast<mt::EmMtModel>(model));
    info.set_model_name("test terminal");
    ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
  }
  helpers_test::TempDir dir_;
};

using ModelHelpers = DataStoreFixture;

TEST_F(ModelHelpers, NoTerminalRecordMeansModelZero) {
  EXPECT_EQ(MtGetCurModel(), 0u);
  EXPECT_EQ(MtIsMobileModel(), 0);
  EXPECT_EQ(MtCurModelFlagA(), 0);
  EXPECT_EQ(MtIsEntryModel(), 0);
  std::string product = "x";
  std::string version = "y";
  GetProductIdAndVersionId(product, version);
  EXPECT_EQ(product, "orbmt");
  EXPECT_EQ(version, "VN-20");
  uint32_t mainNum = 0;
  uint32_t assNum = 0;
  GetMainVideoNumAndAssVideoNum(mainNum, assNum);
  EXPECT_EQ(mainNum, 1u);
  EXPECT_EQ(assNum, 1u);
  const std::string printed = TakePrinted();
  EXPECT_NE(printed.find("[GetProductIdAndVersionId] not find productid, model=0"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[GetMainVideoNumAndAssVideoNum] not find productid, model=0"), std::string::npos) << printed;
}

TEST_F(ModelHelpers, SetsAndTablesByModel) {
  struct Case {
    uint32_t model;
    int mobile;
    int flagA;
    int entry;
    uint32_t mainNum;
    bool videoListed;       // in one of the two video-channel rows
    const char* productId;  // null: none ("orbmt")
  };
  const Case cases[] = {
      {1, 0, 1, 0, 1, true, "orb_for_windows"},
      {2, 1, 1, 0, 1, true, "orb_for_ipad"},
      {8, 1, 1, 0, 1, true, "orb_for_android_phone"},
      {9, 0, 1, 0, 2, true, nullptr},
      {14, 0, 1, 0, 2, true, nullptr},
      {16, 0, 0, 0, 1, true, "Lumalink"},
      {17, 1, 0, 0, 1, true, "NDslate"},
      {21, 0, 1, 0, 2, true, nullptr},
      {22, 1, 1, 0, 1, true, "Lumalink_for_TV"},
      {26, 0, 1, 0, 1, false, nullptr},
      {47, 0, 1, 1, 1, false, nullptr},
      {61, 0, 1, 1, 1, false, nullptr},
      {72, 0, 1, 1, 1, false, nullptr},
      {73, 0, 0, 0, 1, false, nullptr},
      {88, 0, 1, 0, 1, true, "orb_for_rtc_macOS_pc"},
      {90, 1, 0, 0, 1, true, "NDLK_rtc_for_android_mobile"},
      {95, 0, 1, 0, 1, true, "orb_for_rtc_sinoOS_pc"},
      {96, 1, 0, 0, 1, false, "CV_for_rtc_android_mobile"},
      {102, 0, 1, 0, 1, false, "orb_for_rtc_sinoOS_mips_pc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SetModel(c.model);
    TakePrinted();
    EXPECT_EQ(MtGetCurModel(), c.model);
    EXPECT_EQ(MtIsMobileModel(), c.mobile);
    EXPECT_EQ(MtCurModelFlagA(), c.flagA);
    EXPECT_EQ(MtIsEntryModel(), c.entry);
    std::string product;
    std::string version;
    GetProductIdAndVersionId(product, version);
    EXPECT_EQ(product, c.productId != nullptr ? c.productId : "orbmt");
    EXPECT_EQ(version, "VN-20");
    uint32_t mainNum = 0;
    uint32_t assNum = 0;
    GetMainVideoNumAndAssVideoNum(mainNum, assNum);
    EXPECT_EQ(mainNum, c.mainNum);
    EXPECT_EQ(assNum, 1u);
    const std::string printed = TakePrinted();
    const std::string model = std::to_string(c.model);
    EXPECT_EQ(printed.find("[GetProductIdAndVersionId] not find productid, model=" + model) != std::string::npos,
              c.productId == nullptr)
        << printed;
    EXPECT_EQ(printed.find("[GetMainVideoNumAndAssVideoNum] not find productid, model=" + model) != std::string::npos,
              !c.videoListed)
        << printed;
  }
}

TEST(ProductIds, ModelByProductIdIsExact) {
  EXPECT_EQ(MtGetModelByProductId("orb_for_rtc_macOS_pc"), 88u);
  EXPECT_EQ(MtGetModelByProductId("Orb_for_rtc_macOS_pc"), 0u);
  EXPECT_EQ(MtGetModelByProductId("orb_for_rtc_macOS_pc "), 0u);
  EXPECT_EQ(MtGetModelByProductId("orb_for_windows"), 1u);
  EXPECT_EQ(MtGetModelByProductId("orb_for_rtc_sinoOS_mips_pc"), 102u);
  EXPECT_EQ(MtGetModelByProductId("orbmt"), 0u);
  EXPECT_EQ(MtGetModelByProductId(""), 0u);
  EXPECT_EQ(MtGetModelByProductId(nullptr), 0u);
}

TEST_F(ModelHelpers, ProductIdsReadBothWays) {
  for (uint32_t model = 1; model <= 102; ++model) {
    if (!mt::EmMtModel_IsValid(static_cast<int>(model))) continue;
    SetModel(model);
    std::string product;
    std::string version;
    GetProductIdAndVersionId(product, version);
    if (product != "orbmt") {
      EXPECT_EQ(MtGetModelByProductId(product.c_str()), model) << product;
    }
  }
}

TEST(BuildSwitches, SoftSecurityOnHardSecurityOff) {
  EXPECT_EQ(MtIsBusiSecSoftMt(), 1);
  EXPECT_FALSE(MtIsBusiSecMt());
}

TEST_F(ModelHelpers, VornFlagFollowsTheDataStore) {
  EXPECT_FALSE(MtIsVORNTerl());
  mt::TBOOL32 flag;
  flag.set_value(true);
  ASSERT_EQ(mtDscSetData("emMt_Rt_IsOVRATerl", &flag), 0);
  EXPECT_TRUE(MtIsVORNTerl());
  flag.set_value(false);
  ASSERT_EQ(mtDscSetData("emMt_Rt_IsOVRATerl", &flag), 0);
  EXPECT_FALSE(MtIsVORNTerl());
}

TEST_F(ModelHelpers, FarEndCameraMaps) {
  mt::TMTVidSrc2FarCtrlIdGroup group;
  EXPECT_EQ(MtGetVidSrc2FarCtrlIdGroup(group, mt::emVidMainEncoder, mt::em1st), 0);
  EXPECT_EQ(MtGetFarCtrlIdByVidSrc(mt::emMtVidHDMI1, mt::emVidMainEncoder, mt::em1st), -1);
  EXPECT_EQ(MtGetVidSrcByFarCtrlId(3, mt::emVidMainEncoder, mt::em1st), 0u);

  mt::TMTVidSrc2FarCtrlIdList list;
  auto* first = list.add_video_list();
  first->set_video_type(mt::emVidMainEncoder);
  first->set_video_id(mt::em2nd);
  auto* e = first->add_video_list();
  e->set_inner_video_src(mt::emMtVidHDMI1);
  e->set_video_src_id(3);
  auto* second = list.add_video_list();
  second->set_video_type(mt::emVidMainEncoder);
  second->set_video_id(mt::em1st);
  e = second->add_video_list();
  e->set_inner_video_src(mt::emMtVidHDMI1);
  e->set_video_src_id(5);
  e = second->add_video_list();
  e->set_inner_video_src(mt::emMtVidVGA1);
  e->set_video_src_id(6);
  auto* duplicate = list.add_video_list();  // a later group of the same kind is never used
  duplicate->CopyFrom(*second);
  duplicate->mutable_video_list(0)->set_video_src_id(99);
  ASSERT_EQ(mtDscSetData("emHD_Rt_VidSrc2FarCtrlId", &list), 0);

  ASSERT_EQ(MtGetVidSrc2FarCtrlIdGroup(group, mt::emVidMainEncoder, mt::em1st), 1);
  EXPECT_EQ(group.video_list_size(), 2);
  EXPECT_EQ(group.video_list(0).video_src_id(), 5u);
  EXPECT_EQ(MtGetFarCtrlIdByVidSrc(mt::emMtVidHDMI1, mt::emVidMainEncoder, mt::em1st), 5);
  EXPECT_EQ(MtGetFarCtrlIdByVidSrc(mt::emMtVidVGA1, mt::emVidMainEncoder, mt::em1st), 6);
  EXPECT_EQ(MtGetFarCtrlIdByVidSrc(mt::emMtVidHDMI1, mt::emVidMainEncoder, mt::em2nd), 3);
  EXPECT_EQ(MtGetFarCtrlIdByVidSrc(mt::emMtVidDVI1, mt::emVidMainEncoder, mt::em1st), -1);
  EXPECT_EQ(MtGetFarCtrlIdByVidSrc(mt::emMtVidHDMI1, mt::emVidAssEncoder, mt::em1st), -1);
  EXPECT_EQ(MtGetVidSrcByFarCtrlId(6, mt::emVidMainEncoder, mt::em1st), static_cast<uint32_t>(mt::emMtVidVGA1));
  EXPECT_EQ(MtGetVidSrcByFarCtrlId(3, mt::emVidMainEncoder, mt::em1st), 0u);
  EXPECT_EQ(MtGetVidSrc2FarCtrlIdGroup(group, mt::emVidMainDecoder, mt::em1st), 0);
}

}  // namespace
