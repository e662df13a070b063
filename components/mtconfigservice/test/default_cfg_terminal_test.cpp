// Defaults that follow the terminal: the model, the run-time keys of the data
// store and the installation's telnet/FTP password. The program builds the
// defaults once, for a model-48 VORN terminal with a camera of control type
// 1 and an SDI list in the data store; the hooks are then also run on their
// own against other data-store states.

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cfg_test_util.h"
#include "default_cfg.h"
#include "default_cfg_hooks.h"
#include "enum.pb.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "zurtest/file_environment.h"

namespace {

constexpr char kPassword[] = "inst-pw-42";

mt::TSdiList SampleSdiList() {
  mt::TSdiList list;
  mt::TSdiParam* param = list.add_sdi_param();
  param->set_sdi_use_type(mt::emSdiConfigurable);
  param->set_sdi_inport(mt::emMtVidInnerCamera);
  list.add_sdi_param()->set_sdi_use_type(mt::emSdiReplaceable);
  return list;
}

void SetU32(const char* key, uint32_t value) {
  mt::TU32 record;
  record.set_value(value);
  ASSERT_EQ(mtDscSetData(key, &record), 0) << key;
}
void SetVorn(bool vorn) {
  mt::TBOOL32 record;
  record.set_value(vorn);
  ASSERT_EQ(mtDscSetData("emMt_Rt_IsOVRATerl", &record), 0);
}

class TerminalEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.path().c_str()), 1);
    InitMtDsc(port);
    mt::TTerminalInfo info;
    info.set_model(static_cast<mt::EmMtModel>(48));
    ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
    SetVorn(true);
    SetU32("emHD_Rt_ZrtMtModel", 2);
    SetU32("emHD_Rt_MtCameraCtrlType", 1);
    const mt::TSdiList sdi = SampleSdiList();
    ASSERT_EQ(mtDscSetData("emHD_Rt_SdiList", &sdi), 0);
    ASSERT_EQ(setenv(kTelnetFtpPasswordEnv, kPassword, 1), 0);
    CDefaultCfgMgr::LoadAll();
    unsetenv(kTelnetFtpPasswordEnv);
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
  }

 private:
  cfg_test::TempDir dir_;
};
const auto* const kEnvironment = zurtest::AddFileEnvironment(__FILE__, new TerminalEnvironment());

template <typename T>
const T& Stored(const char* key) {
  const auto* record = dynamic_cast<const T*>(CDefaultCfgMgr::FindDefaultCfg(key));
  if (record == nullptr) {
    ADD_FAILURE() << key << " has no default of the expected type";
    static const T empty;
    return empty;
  }
  return *record;
}

TEST(TerminalDefaults, BuiltFromTheTerminalAtLoad) {
  EXPECT_EQ(Stored<mt::TU32>("emMt_Cfg_AudVolOut").value(), 20u);
  EXPECT_EQ(Stored<mt::TU32>("emMt_Cfg_AudVolIn").value(), 16u);
  EXPECT_EQ(Stored<mt::TU32>("emMt_Cfg_MtModel").value(), 48u);

  const auto& hdRes = Stored<mt::TMTVideoOutPortMode>("emHD_Cfg_HDResOutput");
  EXPECT_EQ(hdRes.ass_video_res(), mt::emVOM_HD_1080p_60fps);  // model 2 on a VORN terminal
  EXPECT_EQ(hdRes.first_priom_video_res(), mt::emVOM_HD_1080p_60fps);

  const auto& enc = Stored<mt::TMTAllVideoEncoderParamCfg>("emMt_Cfg_PriVidEncParam");
  ASSERT_EQ(enc.param_array_size(), 2);
  for (const mt::TMTVideoEncoderParamCfg& param : enc.param_array()) {
    EXPECT_EQ(param.h265_qual_max_value(), 50u);
    EXPECT_EQ(param.h265_qual_min_value(), 22u);
    EXPECT_EQ(param.framerate_720p(), 30u);
    EXPECT_EQ(param.framerate_1080p(), 30u);
    EXPECT_EQ(param.h264_qual_max_value(), 36u);
  }
  EXPECT_FALSE(enc.param_array(1).has_framerate_other());

  const auto& port = Stored<mt::TMTPortCfg>("emMt_Cfg_Port");  // model 48 is in set A
  EXPECT_TRUE(port.has_is_used());
  EXPECT_FALSE(port.is_used());
  EXPECT_EQ(port.tcp_base_port(), 60010u);

  EXPECT_EQ(Stored<mt::TMTEncryptType>("emMt_Cfg_EncryptType").type(), mt::emAuto);

  for (const char* key : {"emHD_Cfg_Camera2dNoise", "emHD_Cfg_Camera3dNoise"}) {
    SCOPED_TRACE(key);
    const auto& noise = Stored<mt::TCameraIspParam>(key);
    EXPECT_EQ(noise.value(), 5u);
    EXPECT_EQ(noise.max_val(), 10u);
    EXPECT_EQ(noise.min_val(), 0u);
    EXPECT_EQ(noise.step(), 1u);
  }
  EXPECT_EQ(Stored<mt::TCameraIspParam>("emHD_Cfg_Camera2dNoise").type(), mt::IspImgInf_Noise_2D);
  EXPECT_EQ(Stored<mt::TCameraIspParam>("emHD_Cfg_Camera3dNoise").type(), mt::IspImgInf_Noise_3D);

  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(Stored<mt::TSdiList>("emHD_Cfg_SdiList"),
                                                                SampleSdiList()));

  const auto& account = Stored<mt::TMTFtpTelnetAccountInfo>("emMt_Cfg_TelnetFtpUserInfo");
  EXPECT_EQ(account.username(), "Quor_User");
  EXPECT_EQ(account.password(), kPassword);
}

TEST(TerminalDefaults, LaterChangesOfTheTerminalKeepTheBuiltDefaults) {
  SetVorn(false);
  SetU32("emHD_Rt_MtCameraCtrlType", 0);
  CDefaultCfgMgr::LoadAll();
  std::unique_ptr<google::protobuf::Message> volume = CDefaultCfgMgr::NewDefaultCfg("emMt_Cfg_AudVolOut");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(dynamic_cast<mt::TU32&>(*volume).value(), 20u);
  EXPECT_EQ(Stored<mt::TCameraIspParam>("emHD_Cfg_Camera2dNoise").value(), 5u);
  SetVorn(true);
  SetU32("emHD_Rt_MtCameraCtrlType", 1);
}

TEST(TerminalHooks, SecondVideoResolutionByHardwareModel) {
  struct Case {
    uint32_t zrtModel;
    bool vorn;
    mt::EmVideoOutPutMode expected;
  };
  const Case cases[] = {
      {5, false, mt::emVOM_HD_1080p_60fps}, {5, true, mt::emVOM_HD_1080p_60fps}, {2, true, mt::emVOM_HD_1080p_60fps},
      {2, false, mt::emVOM_HD_ORIGIN},      {3, true, mt::emVOM_HD_ORIGIN},      {0, true, mt::emVOM_HD_ORIGIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.zrtModel << " vorn " << c.vorn);
    SetU32("emHD_Rt_ZrtMtModel", c.zrtModel);
    SetVorn(c.vorn);
    mt::TMTVideoOutPortMode record;
    DefaultCfgHDResOutput(record);
    EXPECT_TRUE(record.has_ass_video_res());
    EXPECT_EQ(record.ass_video_res(), c.expected);
  }
  SetU32("emHD_Rt_ZrtMtModel", 2);
  SetVorn(true);
}

TEST(TerminalHooks, VolumeAndCameraNoiseFollowTheStore) {
  SetVorn(false);
  mt::TU32 volume;
  DefaultCfgAudVolOut(volume);
  EXPECT_EQ(volume.value(), 16u);
  SetVorn(true);
  DefaultCfgAudVolOut(volume);
  EXPECT_EQ(volume.value(), 20u);

  for (uint32_t ctrl : {0u, 2u, 1u}) {
    SCOPED_TRACE(ctrl);
    SetU32("emHD_Rt_MtCameraCtrlType", ctrl);
    mt::TCameraIspParam noise;
    DefaultCfgCameraNoise(noise);
    EXPECT_EQ(noise.value(), ctrl == 1 ? 5u : 0u);
    EXPECT_EQ(noise.max_val(), ctrl == 1 ? 10u : 5u);
  }
}

TEST(TerminalHooks, EncoderLimitsByModelGroup) {
  struct Case {
    uint32_t model;
    TDefaultEncModelValues expected;
  };
  const Case cases[] = {
      {0, {50, 22, 60, 60}},  {8, {50, 22, 60, 60}},  {9, {46, 18, 60, 60}},  {15, {46, 18, 60, 60}},
      {16, {50, 22, 60, 60}}, {21, {46, 18, 60, 60}}, {28, {50, 22, 60, 30}}, {32, {50, 22, 60, 30}},
      {33, {50, 22, 60, 60}}, {34, {50, 22, 60, 30}}, {36, {50, 22, 60, 30}}, {37, {50, 22, 60, 30}},
      {38, {50, 22, 60, 60}}, {39, {50, 22, 60, 30}}, {41, {50, 22, 30, 60}}, {42, {50, 22, 60, 60}},
      {43, {50, 22, 30, 60}}, {45, {50, 22, 30, 60}}, {46, {50, 22, 60, 60}}, {47, {50, 22, 30, 30}},
      {50, {50, 22, 30, 30}}, {51, {50, 22, 60, 60}}, {68, {50, 22, 30, 30}}, {69, {50, 22, 30, 30}},
      {70, {50, 22, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const TDefaultEncModelValues got = DefaultCfgEncValuesForModel(c.model);
    EXPECT_EQ(got.h265QualMax, c.expected.h265QualMax);
    EXPECT_EQ(got.h265QualMin, c.expected.h265QualMin);
    EXPECT_EQ(got.frameRate720p, c.expected.frameRate720p);
    EXPECT_EQ(got.frameRate1080p, c.expected.frameRate1080p);
  }
}

TEST(TerminalHooks, PasswordComesOnlyFromTheInstallation) {
  unsetenv(kTelnetFtpPasswordEnv);
  mt::TMTFtpTelnetAccountInfo account;
  DefaultCfgTelnetFtpPassword(account);
  EXPECT_TRUE(account.has_password());
  EXPECT_EQ(account.password(), "");
  ASSERT_EQ(setenv(kTelnetFtpPasswordEnv, "another-one", 1), 0);
  DefaultCfgTelnetFtpPassword(account);
  EXPECT_EQ(account.password(), "another-one");
  unsetenv(kTelnetFtpPasswordEnv);
}

}  // namespace
