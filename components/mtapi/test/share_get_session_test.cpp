// The read entry functions on the desktop's one session (the API started
// with application type 0, so the session holds the local data share) over
// a real data store: every function on an empty store, the values written
// before, and the members whose arguments or results differ.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "core_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "share_get_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zurtest/temp_dir.h"

namespace {

// A flag or number read through its entry function: the output starts as a
// pattern the function must overwrite; the entry's answer must be 0.
template <class T>
std::function<int64_t(uint32_t, uint32_t*)> ShareGetScalar(uint32_t (*fn)(T*, uint32_t)) {
  // T is deduced from the function's output parameter, so one wrapper fits byte, flag and 32-bit
  // outputs. The lambda keeps its own copy of the function pointer and can be called long after
  // this helper has returned.
  return [fn](uint32_t session, uint32_t* ret) {
    T v;
    // Filled this way, a 32-bit output starts as 0x5A5A5A5A and a byte as 0x5A, or 90. No row of
    // the table expects either number, so a function that answers 0 without writing its output
    // fails.
    std::memset(&v, 0x5A, sizeof v);
    *ret = fn(&v, session);
    // Widening to 64 bits gives all the output types one type to compare with the expected column.
    return int64_t(v);
  };
}
// A struct read through its entry function: true when every byte of the
// output (filled with a pattern first) is zero; the answer in *ret.
template <class T>
std::function<bool(uint32_t, uint32_t*)> ShareGetZeroed(uint32_t (*fn)(T*, uint32_t)) {
  return [fn](uint32_t session, uint32_t* ret) {
    auto v = std::make_unique<T>();
    // This step must stay: make_unique has just cleared the struct to zero, so without the pattern
    // a function that wrote nothing would pass as one that cleared its output.
    std::memset(v.get(), 0x5A, sizeof *v);
    *ret = fn(v.get(), session);
    const auto* p = reinterpret_cast<const uint8_t*>(v.get());
    for (size_t i = 0; i < sizeof *v; ++i) {
      // Padding counts too, because the pattern covered it as well: a function that set each field
      // to zero one by one could still fail here. The early return loses nothing, as the
      // function's answer is already in *ret by then.
      if (p[i] != 0) return false;
    }
    return true;
  };
}

// Puts a real data store beneath the API test fixture. The order matters both ways: the store is
// started before the API and its session, and stopped after them, so that the session has its
// store for as long as it exists.
class ShareGetSessionTest : public coretest::CoreApiTest {
 protected:
  void SetUp() override {
    // An ASSERT inside Start leaves Start alone and not its caller. The wrapper ends SetUp too, so
    // that no session is made over a store that did not start.
    ASSERT_NO_FATAL_FAILURE(store_.Start("share_get_session"));
    ASSERT_EQ(Init(0), 0u);
    // LocalParam supplies the session settings, and the call writes the new session's number to
    // session_.
    TMtCreateSessionParam_Api p = LocalParam();
    ASSERT_EQ(ZrtMt_CreateSession(&session_, &p), 0u);
    // The tests rely on this being the one session: session_ + 1 serves as a number that no
    // session has.
    ASSERT_EQ(session_, 1u);
  }
  // The base class goes first, while the store is still running; stopping the store first would
  // take the clients and perhaps the platform away from an API still in use. GoogleTest calls this
  // even after a fatal failure in SetUp.
  void TearDown() override {
    coretest::CoreApiTest::TearDown();
    store_.Stop();
  }
  // Forwards to the store. A failed write is recorded as a failure with its key, but the ASSERT in
  // there returns from the inner function alone, so the test body carries on and its later checks
  // may fail as well.
  void Store(const char* key, const google::protobuf::MessageLite& record) { store_.Store(key, record); }

  // Held as a member because this fixture derives from the API fixture and not from
  // ShareGetStoreTest, so it has to start and stop the store itself.
  ShareGetDataStore store_;
  // Stays 0 until SetUp has created the session.
  uint32_t session_ = 0;
};

TEST_F(ShareGetSessionTest, EveryFlagAndNumberOfAnEmptyStoreIsItsDefault) {
  // The expected values match those of the local data share's own table, so a changed default has
  // to be changed in both tests. The wrapper takes functions with an output and a session and
  // nothing else; those with a further argument, such as the output volume with its soft flag,
  // have tests of their own below.
  const struct {
    const char* name;
    std::function<int64_t(uint32_t, uint32_t*)> get;
    int64_t expected;
  } cases[] = {
      {"ZrtMt_CFGGetUseCallFWCfg", ShareGetScalar(&ZrtMt_CFGGetUseCallFWCfg), 0},
      {"ZrtMt_CFGGetMCCfg", ShareGetScalar(&ZrtMt_CFGGetMCCfg), 0},
      {"ZrtMt_CFGGetAnsCfg", ShareGetScalar(&ZrtMt_CFGGetAnsCfg), 0},
      {"ZrtMt_CFGGetAgcCfg", ShareGetScalar(&ZrtMt_CFGGetAgcCfg), 0},
      {"ZrtMt_CFGGetPlayAniSoundInIdleCfg", ShareGetScalar(&ZrtMt_CFGGetPlayAniSoundInIdleCfg), 0},
      {"ZrtMt_CFGGetAudioPrecedenceCfg", ShareGetScalar(&ZrtMt_CFGGetAudioPrecedenceCfg), 0},
      {"ZrtMt_CFGGetPlayAniSoundInIdleCfg_2", ShareGetScalar(&ZrtMt_CFGGetPlayAniSoundInIdleCfg_2), 0},
      {"ZrtMt_CFGGetChrmanOperateCfg", ShareGetScalar(&ZrtMt_CFGGetChrmanOperateCfg), 0},
      {"ZrtMt_CFGGetShowConfStateCfg", ShareGetScalar(&ZrtMt_CFGGetShowConfStateCfg), 0},
      {"ZrtMt_CFGGetShowConfTimeCfg", ShareGetScalar(&ZrtMt_CFGGetShowConfTimeCfg), 0},
      {"ZrtMt_CFGGetShowSystimeTimeCfg", ShareGetScalar(&ZrtMt_CFGGetShowSystimeTimeCfg), 0},
      {"ZrtMt_CFGGetShowShortMsgInConfCfg", ShareGetScalar(&ZrtMt_CFGGetShowShortMsgInConfCfg), 0},
      {"ZrtMt_CFGGetShowAppTipsCfg", ShareGetScalar(&ZrtMt_CFGGetShowAppTipsCfg), 0},
      {"ZrtMt_CFGGetTelephoneCfg", ShareGetScalar(&ZrtMt_CFGGetTelephoneCfg), 0},
      {"ZrtMt_CFGGetFECCCfg", ShareGetScalar(&ZrtMt_CFGGetFECCCfg), 0},
      {"ZrtMt_CFGGetAutoLoginCfg", ShareGetScalar(&ZrtMt_CFGGetAutoLoginCfg), 0},
      {"ZrtMt_CFGGetBandWidthTestCfg", ShareGetScalar(&ZrtMt_CFGGetBandWidthTestCfg), 0},
      {"ZrtMt_CFGGetDualStramSrcAdjCfg", ShareGetScalar(&ZrtMt_CFGGetDualStramSrcAdjCfg), 0},
      {"ZrtMt_CFGGetLogCfg", ShareGetScalar(&ZrtMt_CFGGetLogCfg), 0},
      {"ZrtMt_CFGGetAutoSendSharedContentCfg", ShareGetScalar(&ZrtMt_CFGGetAutoSendSharedContentCfg), 0},
      {"ZrtMt_CFGGetLoginPlatformSrvCfg", ShareGetScalar(&ZrtMt_CFGGetLoginPlatformSrvCfg), 0},
      {"ZrtMt_CFGGetUseTelnetCfg", ShareGetScalar(&ZrtMt_CFGGetUseTelnetCfg), 0},
      {"ZrtMt_CFGGetUseHTTPCfg", ShareGetScalar(&ZrtMt_CFGGetUseHTTPCfg), 0},
      {"ZrtMt_CFGGetUseFtpCfg", ShareGetScalar(&ZrtMt_CFGGetUseFtpCfg), 0},
      {"ZrtMt_CFGGetSysUpgradeRt", ShareGetScalar(&ZrtMt_CFGGetSysUpgradeRt), 0},
      {"ZrtMt_CFGGetIsH323StackStandRt", ShareGetScalar(&ZrtMt_CFGGetIsH323StackStandRt), 0},
      {"ZrtMt_CFGGetH264SvcCfg", ShareGetScalar(&ZrtMt_CFGGetH264SvcCfg), 0},
      {"ZrtMt_CFGGetLoadAdaptiveVideoCfg", ShareGetScalar(&ZrtMt_CFGGetLoadAdaptiveVideoCfg), 0},
      {"ZrtMt_CFGGetHDAutoPIPCfg", ShareGetScalar(&ZrtMt_CFGGetHDAutoPIPCfg), 0},
      {"ZrtMt_CFGGetHDImageEnhancementCfg", ShareGetScalar(&ZrtMt_CFGGetHDImageEnhancementCfg), 0},
      {"ZrtMt_CFGGetHasWizardConfigedCfg", ShareGetScalar(&ZrtMt_CFGGetHasWizardConfigedCfg), 0},
      {"ZrtMt_CFGGetShowConfNameCfg", ShareGetScalar(&ZrtMt_CFGGetShowConfNameCfg), 0},
      {"ZrtMt_CFGGetTRtpSamePortCfg", ShareGetScalar(&ZrtMt_CFGGetTRtpSamePortCfg), 0},
      {"ZrtMt_CFGGetIsUseIpcCfg", ShareGetScalar(&ZrtMt_CFGGetIsUseIpcCfg), 0},
      {"ZrtMt_CFGGetEnableHTTPSCfg", ShareGetScalar(&ZrtMt_CFGGetEnableHTTPSCfg), 0},
      {"ZrtMt_CFGGetTEnableIpwTypeCfg", ShareGetScalar(&ZrtMt_CFGGetTEnableIpwTypeCfg), 0},
      {"ZrtMt_CFGGetHDCameraContrlExchangeCfg", ShareGetScalar(&ZrtMt_CFGGetHDCameraContrlExchangeCfg), 0},
      {"ZrtMt_CFGGetHDCameraHeadStandCfg", ShareGetScalar(&ZrtMt_CFGGetHDCameraHeadStandCfg), 0},
      {"ZrtMt_CFGGetShowInOutConfCfg", ShareGetScalar(&ZrtMt_CFGGetShowInOutConfCfg), 1},
      {"ZrtMt_CFGGetTEnableStrongAutCfg", ShareGetScalar(&ZrtMt_CFGGetTEnableStrongAutCfg), 0},
      {"ZrtMt_CFGGetShowMtTimeCfg", ShareGetScalar(&ZrtMt_CFGGetShowMtTimeCfg), 1},
      {"ZrtMt_CFGGetShowHomeButtonCfg", ShareGetScalar(&ZrtMt_CFGGetShowHomeButtonCfg), 1},
      {"ZrtMt_CFGGetUseTlsCertCfg", ShareGetScalar(&ZrtMt_CFGGetUseTlsCertCfg), 1},
      {"ZrtMt_CFGGetUseGMTlsCertCfg", ShareGetScalar(&ZrtMt_CFGGetUseGMTlsCertCfg), 1},
      {"ZrtMt_CFGGetShowAssVidInVmpCfg", ShareGetScalar(&ZrtMt_CFGGetShowAssVidInVmpCfg), 1},
      {"ZrtMt_CFGGetHDIsSupportWirelessRt", ShareGetScalar(&ZrtMt_CFGGetHDIsSupportWirelessRt), 0},
      {"ZrtMt_CFGGetQtStartServerResRt", ShareGetScalar(&ZrtMt_CFGGetQtStartServerResRt), 0},
      {"ZrtMt_CFGGetIsTAVOTerlRt", ShareGetScalar(&ZrtMt_CFGGetIsTAVOTerlRt), 0},
      {"ZrtMt_CFGGetHDNetCapExportingRt", ShareGetScalar(&ZrtMt_CFGGetHDNetCapExportingRt), 0},
      {"ZrtMt_CFGGetShowLostPktCfg", ShareGetScalar(&ZrtMt_CFGGetShowLostPktCfg), 1},
      {"ZrtMt_CFGGetEnableSecureCfg", ShareGetScalar(&ZrtMt_CFGGetEnableSecureCfg), 0},
      {"ZrtMt_CFGGetUseZurTelnetCfg", ShareGetScalar(&ZrtMt_CFGGetUseZurTelnetCfg), 0},
      {"ZrtMt_CFGGetHDCameraEnableDigZoomCfg", ShareGetScalar(&ZrtMt_CFGGetHDCameraEnableDigZoomCfg), 0},
      {"ZrtMt_CFGGetAiWakeupOrSleepMtCfg", ShareGetScalar(&ZrtMt_CFGGetAiWakeupOrSleepMtCfg), 0},
      {"ZrtMt_CFGGetStaticPicCfg", ShareGetScalar(&ZrtMt_CFGGetStaticPicCfg), 0},
      {"ZrtMt_CFGGetMTUCfg", ShareGetScalar(&ZrtMt_CFGGetMTUCfg), 1024},
      {"ZrtMt_CFGGetAudVolInCfg", ShareGetScalar(&ZrtMt_CFGGetAudVolInCfg), 0},
      {"ZrtMt_CFGGetCallProtocolCfg", ShareGetScalar(&ZrtMt_CFGGetCallProtocolCfg), 0},
      {"ZrtMt_CFGGetKeepAliveItrvlCfg", ShareGetScalar(&ZrtMt_CFGGetKeepAliveItrvlCfg), 30},
      {"ZrtMt_CFGGetSipKeepAliveItrvlCfg", ShareGetScalar(&ZrtMt_CFGGetSipKeepAliveItrvlCfg), 30},
      {"ZrtMt_CFGGetCallRateLvCfg", ShareGetScalar(&ZrtMt_CFGGetCallRateLvCfg), 192},
      {"ZrtMt_CFGGetEncryptTypeCfg", ShareGetScalar(&ZrtMt_CFGGetEncryptTypeCfg), 0},
      {"ZrtMt_CFGGetAnswerModeCfg", ShareGetScalar(&ZrtMt_CFGGetAnswerModeCfg), 0},
      {"ZrtMt_CFGGetSmoothSendCfg", ShareGetScalar(&ZrtMt_CFGGetSmoothSendCfg), 0},
      {"ZrtMt_CFGGetSysCtrlSrvNumRt", ShareGetScalar(&ZrtMt_CFGGetSysCtrlSrvNumRt), 0},
      {"ZrtMt_CFGGetSysCtrlDefSrvNumCfg", ShareGetScalar(&ZrtMt_CFGGetSysCtrlDefSrvNumCfg), 0},
      {"ZrtMt_CFGGetH323CallingPortRt", ShareGetScalar(&ZrtMt_CFGGetH323CallingPortRt), 0},
      {"ZrtMt_CFGGetHDDispModeCfg", ShareGetScalar(&ZrtMt_CFGGetHDDispModeCfg), 1},
      {"ZrtMt_CFGGetHDCallInRingCfg", ShareGetScalar(&ZrtMt_CFGGetHDCallInRingCfg), 0},
      {"ZrtMt_CFGGetHDCallOutRingCfg", ShareGetScalar(&ZrtMt_CFGGetHDCallOutRingCfg), 0},
      {"ZrtMt_CFGGetHDMicGainCfg", ShareGetScalar(&ZrtMt_CFGGetHDMicGainCfg), 0},
      {"ZrtMt_CFGGetHDAecDebugCfg", ShareGetScalar(&ZrtMt_CFGGetHDAecDebugCfg), 0},
      {"ZrtMt_CFGGetHDEdgePixelCfg", ShareGetScalar(&ZrtMt_CFGGetHDEdgePixelCfg), 0},
      {"ZrtMt_CFGGetHDCallInRingRt", ShareGetScalar(&ZrtMt_CFGGetHDCallInRingRt), 0},
      {"ZrtMt_CFGGetHDCallOutRingRt", ShareGetScalar(&ZrtMt_CFGGetHDCallOutRingRt), 0},
      {"ZrtMt_CFGGetHDKeyboardRingCfg", ShareGetScalar(&ZrtMt_CFGGetHDKeyboardRingCfg), 0},
      {"ZrtMt_CFGGetHDVgaOutBrightCfg", ShareGetScalar(&ZrtMt_CFGGetHDVgaOutBrightCfg), 0},
      {"ZrtMt_CFGGetHDVgaOutSaturationCfg", ShareGetScalar(&ZrtMt_CFGGetHDVgaOutSaturationCfg), 0},
      {"ZrtMt_CFGGetHDVgaOutContrastCfg", ShareGetScalar(&ZrtMt_CFGGetHDVgaOutContrastCfg), 0},
      {"ZrtMt_CFGGetHDSDIOneInOneOutOrTwoInCfg", ShareGetScalar(&ZrtMt_CFGGetHDSDIOneInOneOutOrTwoInCfg), 0},
      {"ZrtMt_CFGGetSipConnectionCfg", ShareGetScalar(&ZrtMt_CFGGetSipConnectionCfg), 0},
      {"ZrtMt_CFGGetHttpsCertificateTypeCfg", ShareGetScalar(&ZrtMt_CFGGetHttpsCertificateTypeCfg), 0},
      {"ZrtMt_CFGGetVidEncQcModeCfg", ShareGetScalar(&ZrtMt_CFGGetVidEncQcModeCfg), 0},
      {"ZrtMt_CFGGetHDMtStreamStatusRt", ShareGetScalar(&ZrtMt_CFGGetHDMtStreamStatusRt), 20},
      {"ZrtMt_CFGGetUserLoginPwdTimeoutCfg", ShareGetScalar(&ZrtMt_CFGGetUserLoginPwdTimeoutCfg), 0},
  };
  for (const auto& c : cases) {
    // 99 is neither the 0 of success nor the 1 of a refusal, so the answer checked below must come
    // from this row's call.
    uint32_t ret = 99;
    // The call and the check of its answer are separate statements because ret is filled in by the
    // call. Within a single expression the order of reading and writing it would not be certain.
    EXPECT_EQ(c.get(session_, &ret), c.expected) << c.name;
    // A missing record is no error for these functions: they answer 0 and hand out the default, so
    // a caller cannot learn from the answer whether anything was stored.
    EXPECT_EQ(ret, 0u) << c.name;
  }
}

TEST_F(ShareGetSessionTest, EveryOtherStructOfAnEmptyStoreIsCleared) {
  // The rows differ in struct type, so each wrapper reduces its result to one bool: is every byte
  // zero? Structs that get presets on an empty store do not belong here and are checked field by
  // field in the next test. The banner list is left out as well, because its entry answers 1 when
  // nothing is stored.
  const struct {
    const char* name;
    std::function<bool(uint32_t, uint32_t*)> zeroed;
  } cases[] = {
      {"ZrtMt_CFGGetIPQoSCfg", ShareGetZeroed(&ZrtMt_CFGGetIPQoSCfg)},
      {"ZrtMt_CFGGetNATCfg", ShareGetZeroed(&ZrtMt_CFGGetNATCfg)},
      {"ZrtMt_CFGGetCurVidCapDevCfg", ShareGetZeroed(&ZrtMt_CFGGetCurVidCapDevCfg)},
      {"ZrtMt_CFGGetAPSListCfg", ShareGetZeroed(&ZrtMt_CFGGetAPSListCfg)},
      {"ZrtMt_CFGGetCurAPSRt", ShareGetZeroed(&ZrtMt_CFGGetCurAPSRt)},
      {"ZrtMt_CFGGetXNURt", ShareGetZeroed(&ZrtMt_CFGGetXNURt)},
      {"ZrtMt_CFGGetNSRt", ShareGetZeroed(&ZrtMt_CFGGetNSRt)},
      {"ZrtMt_CFGGetKISRt", ShareGetZeroed(&ZrtMt_CFGGetKISRt)},
      {"ZrtMt_CFGGetCSUCfg", ShareGetZeroed(&ZrtMt_CFGGetCSUCfg)},
      {"ZrtMt_CFGGetRtcSvrCfg", ShareGetZeroed(&ZrtMt_CFGGetRtcSvrCfg)},
      {"ZrtMt_CFGGetGKCfg", ShareGetZeroed(&ZrtMt_CFGGetGKCfg)},
      {"ZrtMt_CFGGetSUSCfg", ShareGetZeroed(&ZrtMt_CFGGetSUSCfg)},
      {"ZrtMt_CFGGetSusManuCfg", ShareGetZeroed(&ZrtMt_CFGGetSusManuCfg)},
      {"ZrtMt_CFGGetNMSCfg", ShareGetZeroed(&ZrtMt_CFGGetNMSCfg)},
      {"ZrtMt_CFGGetNmsManuCfg", ShareGetZeroed(&ZrtMt_CFGGetNmsManuCfg)},
      {"ZrtMt_CFGGetNTSCfg", ShareGetZeroed(&ZrtMt_CFGGetNTSCfg)},
      {"ZrtMt_CFGGetNtsManuCfg", ShareGetZeroed(&ZrtMt_CFGGetNtsManuCfg)},
      {"ZrtMt_CFGGetNTPCfg", ShareGetZeroed(&ZrtMt_CFGGetNTPCfg)},
      {"ZrtMt_CFGGetNtpManuCfg", ShareGetZeroed(&ZrtMt_CFGGetNtpManuCfg)},
      {"ZrtMt_CFGGetVODCfg", ShareGetZeroed(&ZrtMt_CFGGetVODCfg)},
      {"ZrtMt_CFGGetVRSCfg", ShareGetZeroed(&ZrtMt_CFGGetVRSCfg)},
      {"ZrtMt_CFGGetDCSCfg", ShareGetZeroed(&ZrtMt_CFGGetDCSCfg)},
      {"ZrtMt_CFGGetStreamMediaCfg", ShareGetZeroed(&ZrtMt_CFGGetStreamMediaCfg)},
      {"ZrtMt_CFGGetPlatformApiRt", ShareGetZeroed(&ZrtMt_CFGGetPlatformApiRt)},
      {"ZrtMt_CFGGetMicroBlogRt", ShareGetZeroed(&ZrtMt_CFGGetMicroBlogRt)},
      {"ZrtMt_CFGGetSvrLoginTacticsCfg", ShareGetZeroed(&ZrtMt_CFGGetSvrLoginTacticsCfg)},
      {"ZrtMt_CFGGetSipSvrCfg", ShareGetZeroed(&ZrtMt_CFGGetSipSvrCfg)},
      {"ZrtMt_CFGGetSipSvrManuCfg", ShareGetZeroed(&ZrtMt_CFGGetSipSvrManuCfg)},
      {"ZrtMt_CFGGetSocks5PxyCfg", ShareGetZeroed(&ZrtMt_CFGGetSocks5PxyCfg)},
      {"ZrtMt_CFGGetH323Cfg", ShareGetZeroed(&ZrtMt_CFGGetH323Cfg)},
      {"ZrtMt_CFGGetSipCfg", ShareGetZeroed(&ZrtMt_CFGGetSipCfg)},
      {"ZrtMt_CFGGetAecCfg", ShareGetZeroed(&ZrtMt_CFGGetAecCfg)},
      {"ZrtMt_CFGGetPriVidEncParamCfg", ShareGetZeroed(&ZrtMt_CFGGetPriVidEncParamCfg)},
      {"ZrtMt_CFGGetAssVidEncParamCfg", ShareGetZeroed(&ZrtMt_CFGGetAssVidEncParamCfg)},
      {"ZrtMt_CFGGetVideoDecParamCfg", ShareGetZeroed(&ZrtMt_CFGGetVideoDecParamCfg)},
      {"ZrtMt_CFGGetAudioPriorCfg", ShareGetZeroed(&ZrtMt_CFGGetAudioPriorCfg)},
      {"ZrtMt_CFGGetPriVidPriorCfg", ShareGetZeroed(&ZrtMt_CFGGetPriVidPriorCfg)},
      {"ZrtMt_CFGGetPcAssVidPriorCfg", ShareGetZeroed(&ZrtMt_CFGGetPcAssVidPriorCfg)},
      {"ZrtMt_CFGGetVidAssVidPriorCfg", ShareGetZeroed(&ZrtMt_CFGGetVidAssVidPriorCfg)},
      {"ZrtMt_CFGGetCodecVideoSrcCfg", ShareGetZeroed(&ZrtMt_CFGGetCodecVideoSrcCfg)},
      {"ZrtMt_CFGGetMCInfoRt", ShareGetZeroed(&ZrtMt_CFGGetMCInfoRt)},
      {"ZrtMt_CFGGetCallInfoRt", ShareGetZeroed(&ZrtMt_CFGGetCallInfoRt)},
      {"ZrtMt_CFGGetChanInfoRt", ShareGetZeroed(&ZrtMt_CFGGetChanInfoRt)},
      {"ZrtMt_CFGGetIsSatelliteMTRt", ShareGetZeroed(&ZrtMt_CFGGetIsSatelliteMTRt)},
      {"ZrtMt_CFGGetChrmanPollSchemesCfg", ShareGetZeroed(&ZrtMt_CFGGetChrmanPollSchemesCfg)},
      {"ZrtMt_CFGGetAutoCallCfg", ShareGetZeroed(&ZrtMt_CFGGetAutoCallCfg)},
      {"ZrtMt_CFGGetAsymmetricNetCfg", ShareGetZeroed(&ZrtMt_CFGGetAsymmetricNetCfg)},
      {"ZrtMt_CFGGetFECCfg", ShareGetZeroed(&ZrtMt_CFGGetFECCfg)},
      {"ZrtMt_CFGGetVidBitRationCfg", ShareGetZeroed(&ZrtMt_CFGGetVidBitRationCfg)},
      {"ZrtMt_CFGGetTerlInfoRt", ShareGetZeroed(&ZrtMt_CFGGetTerlInfoRt)},
      {"ZrtMt_CFGGetTerminalNameCfg", ShareGetZeroed(&ZrtMt_CFGGetTerminalNameCfg)},
      {"ZrtMt_CFGGetPortCfg", ShareGetZeroed(&ZrtMt_CFGGetPortCfg)},
      {"ZrtMt_CFGGetSvrLoginStatusRt", ShareGetZeroed(&ZrtMt_CFGGetSvrLoginStatusRt)},
      {"ZrtMt_CFGGetUserPrevilegeRt", ShareGetZeroed(&ZrtMt_CFGGetUserPrevilegeRt)},
      {"ZrtMt_CFGGetUserInfoFromApsRt", ShareGetZeroed(&ZrtMt_CFGGetUserInfoFromApsRt)},
      {"ZrtMt_CFGGetBandWidthRt", ShareGetZeroed(&ZrtMt_CFGGetBandWidthRt)},
      {"ZrtMt_CFGGetCallBitrateCfg", ShareGetZeroed(&ZrtMt_CFGGetCallBitrateCfg)},
      {"ZrtMt_CFGGetLoginPwdCfg", ShareGetZeroed(&ZrtMt_CFGGetLoginPwdCfg)},
      {"ZrtMt_CFGGetConfUsedPortsRt", ShareGetZeroed(&ZrtMt_CFGGetConfUsedPortsRt)},
      {"ZrtMt_CFGGetMcUsedPortsRt", ShareGetZeroed(&ZrtMt_CFGGetMcUsedPortsRt)},
      {"ZrtMt_CFGGetVodUsedPortsRt", ShareGetZeroed(&ZrtMt_CFGGetVodUsedPortsRt)},
      {"ZrtMt_CFGGetImUsedPortsRt", ShareGetZeroed(&ZrtMt_CFGGetImUsedPortsRt)},
      {"ZrtMt_CFGGetSysCtrlSrvInfoRt", ShareGetZeroed(&ZrtMt_CFGGetSysCtrlSrvInfoRt)},
      {"ZrtMt_CFGGetSysCtrlDefSrvInfoCfg", ShareGetZeroed(&ZrtMt_CFGGetSysCtrlDefSrvInfoCfg)},
      {"ZrtMt_CFGGetInnerMcAssVidCfgCfg", ShareGetZeroed(&ZrtMt_CFGGetInnerMcAssVidCfgCfg)},
      {"ZrtMt_CFGGetH460Cfg", ShareGetZeroed(&ZrtMt_CFGGetH460Cfg)},
      {"ZrtMt_CFGGetH323PxyCfg", ShareGetZeroed(&ZrtMt_CFGGetH323PxyCfg)},
      {"ZrtMt_CFGGetApsLoginParamCfg", ShareGetZeroed(&ZrtMt_CFGGetApsLoginParamCfg)},
      {"ZrtMt_CFGGetHDShortMsgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDShortMsgCfg)},
      {"ZrtMt_CFGGetMeetingCtrlRt", ShareGetZeroed(&ZrtMt_CFGGetMeetingCtrlRt)},
      {"ZrtMt_CFGGetHDHDResOutputCfg", ShareGetZeroed(&ZrtMt_CFGGetHDHDResOutputCfg)},
      {"ZrtMt_CFGGetHDEnablePresetBannerCfg", ShareGetZeroed(&ZrtMt_CFGGetHDEnablePresetBannerCfg)},
      {"ZrtMt_CFGGetHDOsdBannerInfoCfg", ShareGetZeroed(&ZrtMt_CFGGetHDOsdBannerInfoCfg)},
      {"ZrtMt_CFGGetHDLabelInfoCfg", ShareGetZeroed(&ZrtMt_CFGGetHDLabelInfoCfg)},
      {"ZrtMt_CFGGetHDAutoSleepCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAutoSleepCfg)},
      {"ZrtMt_CFGGetHDSysTimeCfg", ShareGetZeroed(&ZrtMt_CFGGetHDSysTimeCfg)},
      {"ZrtMt_CFGGetHDAudInPortListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAudInPortListCfg)},
      {"ZrtMt_CFGGetHDAudOutPortListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAudOutPortListCfg)},
      {"ZrtMt_CFGGetHDPri1stVidInPortCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPri1stVidInPortCfg)},
      {"ZrtMt_CFGGetHDPri2ndVidInPortCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPri2ndVidInPortCfg)},
      {"ZrtMt_CFGGetHDAssVidInPortCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAssVidInPortCfg)},
      {"ZrtMt_CFGGetHDMultiVideoCfg", ShareGetZeroed(&ZrtMt_CFGGetHDMultiVideoCfg)},
      {"ZrtMt_CFGGetHDVideoMatrixSchemeCfg", ShareGetZeroed(&ZrtMt_CFGGetHDVideoMatrixSchemeCfg)},
      {"ZrtMt_CFGGetHDLastDisplayCfg", ShareGetZeroed(&ZrtMt_CFGGetHDLastDisplayCfg)},
      {"ZrtMt_CFGGetHDImageNoiseLevelCfg", ShareGetZeroed(&ZrtMt_CFGGetHDImageNoiseLevelCfg)},
      {"ZrtMt_CFGGetHDPri1stDeformationTensileCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPri1stDeformationTensileCfg)},
      {"ZrtMt_CFGGetHDPri2ndDeformationTensileCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPri2ndDeformationTensileCfg)},
      {"ZrtMt_CFGGetHDAssDeformationTensileCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAssDeformationTensileCfg)},
      {"ZrtMt_CFGGetHDPri1stGeometricScalingCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPri1stGeometricScalingCfg)},
      {"ZrtMt_CFGGetHDPri2ndGeometricScalingCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPri2ndGeometricScalingCfg)},
      {"ZrtMt_CFGGetHDAssGeometricScalingCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAssGeometricScalingCfg)},
      {"ZrtMt_CFGGetHDCameraListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDCameraListCfg)},
      {"ZrtMt_CFGGetHDSerialCtrlCfg", ShareGetZeroed(&ZrtMt_CFGGetHDSerialCtrlCfg)},
      {"ZrtMt_CFGGetHDVGAImageAdjustCfg", ShareGetZeroed(&ZrtMt_CFGGetHDVGAImageAdjustCfg)},
      {"ZrtMt_CFGGetHDVideoSrcTagCfg", ShareGetZeroed(&ZrtMt_CFGGetHDVideoSrcTagCfg)},
      {"ZrtMt_CFGGetHDSnapShotFtpCfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDSnapShotFtpCfgCfg)},
      {"ZrtMt_CFGGetHDPresetNameInfoCfg", ShareGetZeroed(&ZrtMt_CFGGetHDPresetNameInfoCfg)},
      {"ZrtMt_CFGGetHDRouteCfgListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDRouteCfgListCfg)},
      {"ZrtMt_CFGGetHDEthWorkModeListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDEthWorkModeListCfg)},
      {"ZrtMt_CFGGetHDEthnetCfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDEthnetCfgCfg)},
      {"ZrtMt_CFGGetHDEthPPPoECfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDEthPPPoECfgCfg)},
      {"ZrtMt_CFGGetHDWifiWorkModeCfg", ShareGetZeroed(&ZrtMt_CFGGetHDWifiWorkModeCfg)},
      {"ZrtMt_CFGGetHDWifiApCfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDWifiApCfgCfg)},
      {"ZrtMt_CFGGetHDWifiClientCfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDWifiClientCfgCfg)},
      {"ZrtMt_CFGGetHDE1CfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDE1CfgCfg)},
      {"ZrtMt_CFGGetHDWifiCurConnectedInfoRt", ShareGetZeroed(&ZrtMt_CFGGetHDWifiCurConnectedInfoRt)},
      {"ZrtMt_CFGGetHDMobileDataWorkModeCfg", ShareGetZeroed(&ZrtMt_CFGGetHDMobileDataWorkModeCfg)},
      {"ZrtMt_CFGGetHDMobileDataConnectedInfoRt", ShareGetZeroed(&ZrtMt_CFGGetHDMobileDataConnectedInfoRt)},
      {"ZrtMt_CFGGetNetUsedInfoRt", ShareGetZeroed(&ZrtMt_CFGGetNetUsedInfoRt)},
      {"ZrtMt_CFGGetHDMainFstDisplayRatioCfg", ShareGetZeroed(&ZrtMt_CFGGetHDMainFstDisplayRatioCfg)},
      {"ZrtMt_CFGGetHDMainSecDisplayRatioCfg", ShareGetZeroed(&ZrtMt_CFGGetHDMainSecDisplayRatioCfg)},
      {"ZrtMt_CFGGetHDAssDisplayRatioCfg", ShareGetZeroed(&ZrtMt_CFGGetHDAssDisplayRatioCfg)},
      {"ZrtMt_CFGGetHDResizeModeCfg", ShareGetZeroed(&ZrtMt_CFGGetHDResizeModeCfg)},
      {"ZrtMt_CFGGetHDFastCallListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDFastCallListCfg)},
      {"ZrtMt_CFGGetTelnetFtpUserInfoCfg", ShareGetZeroed(&ZrtMt_CFGGetTelnetFtpUserInfoCfg)},
      {"ZrtMt_CFGGetTForceSet323StackCfg", ShareGetZeroed(&ZrtMt_CFGGetTForceSet323StackCfg)},
      {"ZrtMt_CFGGetHDVideoOutTagCfg", ShareGetZeroed(&ZrtMt_CFGGetHDVideoOutTagCfg)},
      {"ZrtMt_CFGGetHDSerialListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDSerialListCfg)},
      {"ZrtMt_CFGGetLoginStrategyCfg", ShareGetZeroed(&ZrtMt_CFGGetLoginStrategyCfg)},
      {"ZrtMt_CFGGetTAVOCtrlOsdFuncCfg", ShareGetZeroed(&ZrtMt_CFGGetTAVOCtrlOsdFuncCfg)},
      {"ZrtMt_CFGGetQtKeyUpdateModeCfg", ShareGetZeroed(&ZrtMt_CFGGetQtKeyUpdateModeCfg)},
      {"ZrtMt_CFGGetHDVGAImageOutAdjustCfg", ShareGetZeroed(&ZrtMt_CFGGetHDVGAImageOutAdjustCfg)},
      {"ZrtMt_CFGGetHDCameraVidStdCfg", ShareGetZeroed(&ZrtMt_CFGGetHDCameraVidStdCfg)},
      {"ZrtMt_CFGGetSecKeyAdapterCreateResRt", ShareGetZeroed(&ZrtMt_CFGGetSecKeyAdapterCreateResRt)},
      {"ZrtMt_CFGGetHDCameraLastPosCfgCfg", ShareGetZeroed(&ZrtMt_CFGGetHDCameraLastPosCfgCfg)},
      {"ZrtMt_CFGGetShortCutKeyCfg", ShareGetZeroed(&ZrtMt_CFGGetShortCutKeyCfg)},
      {"ZrtMt_CFGGetHDSdiListCfg", ShareGetZeroed(&ZrtMt_CFGGetHDSdiListCfg)},
      {"ZrtMt_CFGGetDCSSrvStateRt", ShareGetZeroed(&ZrtMt_CFGGetDCSSrvStateRt)},
      {"ZrtMt_CFGGetCsvRt", ShareGetZeroed(&ZrtMt_CFGGetCsvRt)},
  };
  for (const auto& c : cases) {
    // Set anew for each row, so an answer left over from the row before cannot pass for this one.
    uint32_t ret = 99;
    // A failure names the function but not the byte that was wrong, since the wrapper stops at the
    // first non-zero one.
    EXPECT_TRUE(c.zeroed(session_, &ret)) << c.name;
    EXPECT_EQ(ret, 0u) << c.name;
  }
}

TEST_F(ShareGetSessionTest, PresetStructsOfAnEmptyStore) {
  // The struct is not initialised here, so its fields mean something only after a successful call.
  // That is why the answers in this test are checked with ASSERT: after a refusal the test stops
  // and does not read undefined values.
  TServerLoginPort_Api port;
  ASSERT_EQ(ZrtMt_CFGGetServerLoginPortCfg(&port, session_), 0u);
  EXPECT_EQ(port.dwHttpPort, 60080u);
  EXPECT_EQ(port.dwHttpsPort, 60090u);
  TPrsParam_Api prs;
  ASSERT_EQ(ZrtMt_CFGGetLostPktResendCfg(&prs, session_), 0u);
  // The same seven values that the local test reads by offset, here by field name: 40 at byte 4 is
  // dwFirstTimeSpan, 2000 at byte 8 is dwSecondTimeSpan and 1000 at byte 20 is dwSendBufTimeSpan.
  // Together the two tests tie the names to the layout.
  EXPECT_EQ(prs.bEnable, 0);
  EXPECT_EQ(prs.dwFirstTimeSpan, 40u);
  EXPECT_EQ(prs.dwSecondTimeSpan, 2000u);
  EXPECT_EQ(prs.dwThirdTimeSpan, 0u);
  EXPECT_EQ(prs.dwRejectTimeSpan, 0u);
  EXPECT_EQ(prs.dwSendBufTimeSpan, 1000u);
  EXPECT_EQ(prs.bUseSmoothSend, 0);
  TMTMcRSParam_Api mcrs;
  ASSERT_EQ(ZrtMt_CFGGetMCResendParamCfg(&mcrs, session_), 0u);
  // Compared as four 32-bit words, 16 bytes in one go, so the order of the numbers must follow the
  // order of the fields in the struct.
  const uint32_t want[4] = {40, 2000, 0, 0};
  EXPECT_EQ(std::memcmp(&mcrs, want, sizeof want), 0);
  TMtQtAddr_Api qt;
  ASSERT_EQ(ZrtMt_CFGGetQtSettingCfg(&qt, session_), 0u);
  // Disabled, yet with a time-out and an algorithm suite already filled in, so this struct cannot
  // be tested as an all-zero one.
  EXPECT_EQ(qt.bIsEnable, 0);
  EXPECT_EQ(qt.dwTimeout, 5u);
  EXPECT_EQ(qt.wAlgosuite, 1u);
  // make_unique clears the struct, so the three flags that must be 1 can get that value from the
  // call alone.
  auto im = std::make_unique<TImUserLogin_Api>();
  ASSERT_EQ(ZrtMt_CFGGetLoginIMParamCfg(im.get(), session_), 0u);
  EXPECT_EQ(im->bFileshareenable, 0);
  EXPECT_EQ(im->bAudiocapability, 1);
  EXPECT_EQ(im->bVideocapability, 1);
  EXPECT_EQ(im->bBinstant, 1);
  EXPECT_EQ(im->bUsesock5, 0);
  EXPECT_EQ(im->bCompression, 0);
}

TEST_F(ShareGetSessionTest, MtuIsTheValueWrittenBefore) {
  mt::TU32 mtu;
  // 1400 differs from the default of 1024 and from the 0 that v starts with, so the check passes
  // when the stored record has travelled through the session to the caller and not otherwise.
  mtu.set_value(1400);
  Store("emMt_Cfg_MTU", mtu);
  uint32_t v = 0;
  EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&v, session_), 0u);
  EXPECT_EQ(v, 1400u);
}

// Only the low byte of the stored value, and only one byte of the output.
TEST_F(ShareGetSessionTest, HttpsCertificateTypeWritesOneByte) {
  mt::TU32 type;
  // 0x105 is 261, which does not fit in a byte; cut to its low 8 bits it is 5.
  type.set_value(0x105);
  Store("emMt_Cfg_HttpsCertificateType", type);
  // The second byte is a guard. A function that wrote the stored 32-bit number whole would also
  // change the 0xBB behind the first byte.
  uint8_t out[2] = {0xAA, 0xBB};
  EXPECT_EQ(ZrtMt_CFGGetHttpsCertificateTypeCfg(&out[0], session_), 0u);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 0xBB);
}

TEST_F(ShareGetSessionTest, OutputVolumeFollowsTheSoftFlag) {
  mt::TU32 soft;
  // Both volumes are stored before the first read and differ, 7 and 16, so the flag alone decides
  // which one comes back.
  soft.set_value(7);
  Store("emMt_Cfg_AudVolOutSoft", soft);
  mt::TU32 normal;
  normal.set_value(16);
  Store("emMt_Cfg_AudVolOut", normal);
  uint32_t v = 0;
  // The flag stands between the output and the session. The session's number is 1 as well, so this
  // call would look the same with the two swapped; the next one, with the flag 0, would not.
  EXPECT_EQ(ZrtMt_CFGGetAudVolOutCfg(&v, 1, session_), 0u);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(ZrtMt_CFGGetAudVolOutCfg(&v, 0, session_), 0u);
  // v still held 7 from the call before, so the 16 shows that it was overwritten.
  EXPECT_EQ(v, 16u);
}

// The getter's result; the size counts with its low 8 bits only.
TEST_F(ShareGetSessionTest, EmailAnswersWhetherTheAddressFitsTheBuffer) {
  // Larger than 256 on purpose: the sizes 270 and 271 used below are then true sizes of this
  // buffer, and the test stays within its bounds even if all of the size were used.
  char buf[300];
  std::memset(buf, 'x', sizeof buf);
  // 300 counts as 300 - 256 = 44, which is room enough for the address used below, so the 1 here
  // stems from the empty store and not from the size.
  EXPECT_EQ(ZrtMt_CFGGetEmailCfg(buf, sizeof buf, session_), 1u);  // nothing stored
  mt::TString mail;
  mail.set_value("ann@example.cn");  // 14 characters
  Store("emMt_Cfg_Email", mail);
  // 14 characters need 15 bytes with the terminator, so this is one byte short and the buffer
  // stays as it was.
  EXPECT_EQ(ZrtMt_CFGGetEmailCfg(buf, 14, session_), 1u);
  EXPECT_EQ(buf[0], 'x');
  // 256 + 14 is 270, more than enough if taken whole. Its low 8 bits are 14, so the call is
  // refused just like the one before.
  EXPECT_EQ(ZrtMt_CFGGetEmailCfg(buf, 256 + 14, session_), 1u);  // counts as 14
  EXPECT_EQ(buf[0], 'x');
  // 271 counts as 15, exactly the text and its terminator.
  EXPECT_EQ(ZrtMt_CFGGetEmailCfg(buf, 256 + 15, session_), 0u);  // counts as 15
  // The buffer was full of 'x', so this comparison ends in the right place only if the call wrote
  // the terminator too.
  EXPECT_STREQ(buf, "ann@example.cn");
}

// The getter's result; a failed read leaves the caller's struct as it was.
TEST_F(ShareGetSessionTest, BannerListAnswersTheReadAndIsWrittenInPlace) {
  auto banner = std::make_unique<TMTBannerInfoList_Api>();
  // The pattern makes the count byte 0x5A, a number that neither a cleared struct nor the list
  // stored below would show.
  std::memset(banner.get(), 0x5A, sizeof *banner);
  // Unlike the flags and numbers, which answer 0 and give a default, this entry passes on the
  // failed read as 1.
  EXPECT_EQ(ZrtMt_CFGGetHDMtcBannerInfoCfg(banner.get(), session_), 1u);
  EXPECT_EQ(banner->byBannerInfoNum, 0x5A);
  mt::TMTBannerInfoList list;
  // Two entries with no field set are enough, because the number of entries is what the test looks
  // at.
  list.add_banner_info();
  list.add_banner_info();
  Store("emHD_Cfg_MtcBannerInfo", list);
  EXPECT_EQ(ZrtMt_CFGGetHDMtcBannerInfoCfg(banner.get(), session_), 0u);
  // The 0x5A left by the failed read is now replaced by the count of the stored list.
  EXPECT_EQ(banner->byBannerInfoNum, 2);
}

TEST_F(ShareGetSessionTest, CommEnableAndFunctionIconTakeTheirArgument) {
  mt::TMultiBOOL32 flags;
  // Index 0 is false and index 1 is true, so reading the wrong one of the two would show.
  flags.add_values(false);
  flags.add_values(true);
  Store("emMt_Cfg_CommEnableList", flags);
  // 9 is neither of the two flag values, so the 1 below must have been written by the call.
  BOOL32 on = 9;
  // Here the index comes first and the output second, the other way round than in the output
  // volume and function icon calls.
  EXPECT_EQ(ZrtMt_CFGGetCommEnableListCfg(1, &on, session_), 0u);
  EXPECT_EQ(on, 1);
  // Two entries are stored, so index 2 is the first one past the end. The entry still answers 0
  // and writes a 0 flag; a caller who needs to know whether the index exists cannot learn it from
  // this answer.
  EXPECT_EQ(ZrtMt_CFGGetCommEnableListCfg(2, &on, session_), 0u);  // the element count
  EXPECT_EQ(on, 0);

  TMtFunctionIcon_Api icon;
  // The pattern shows that both fields below are written, although no icon has been stored.
  std::memset(&icon, 0x5A, sizeof icon);
  EXPECT_EQ(ZrtMt_CFGGetFunctionIconListCfg(&icon, 1, session_), 0u);
  // The argument was 1, but the type comes back as 0: with nothing stored the output is cleared
  // and does not repeat what was asked for.
  EXPECT_EQ(icon.emIconType, 0);
  EXPECT_EQ(icon.bIsEnable, 0);

  // Again a start value that is no flag. The local test treats this getter as a constant, so the 0
  // needs no record in the store.
  BOOL32 busi = 9;
  EXPECT_EQ(ZrtMt_CFGGetIsBusiSecMtRt(&busi, session_), 0u);
  EXPECT_EQ(busi, 0);
}

TEST_F(ShareGetSessionTest, AnotherSessionIdIsRefusedWithTheOutputUntouched) {
  // A pattern that is neither 0 nor the default 1024, so even a default written before the refusal
  // would be noticed.
  uint32_t v = 0xDEADBEEF;
  // The API is running and has one session, number 1, so this asks for number 2. The refusal must
  // therefore come from the session number itself and not from an API that was not started.
  EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&v, session_ + 1), 1u);
  EXPECT_EQ(v, 0xDEADBEEFu);
}

}  // namespace
