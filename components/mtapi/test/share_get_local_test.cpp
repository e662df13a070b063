// The local data share's getters against a real data store: one item per
// payload kind, the values an empty store gives, and the getters that do
// more than read and convert. Expected values are the documented ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "share_get_fixture.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {


// A 32-bit field of an API struct at its offset in the documented layout.
template <class T>
uint32_t ShareGetU32(const T& s, size_t offset) {
  // Copying the four bytes keeps the read legal whatever the field's real type and alignment; a
  // pointer cast would break the aliasing rules. Nothing checks the offset, so offset + 4 must
  // stay within sizeof s. ShareGetU32(prs, 20), for example, gives bytes 20 to 23 as one number in
  // the machine's byte order.
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&s) + offset, 4);
  return v;
}
// The two-byte form is needed where 16-bit fields lie side by side: in the port settings one port
// is at offset 4 and the next at offset 6, and a four-byte read at 4 would merge them into one
// number. Here offset + 2 must stay within the struct.
template <class T>
uint16_t ShareGetU16(const T& s, size_t offset) {
  uint16_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&s) + offset, 2);
  return v;
}
// Looks at the raw bytes, so a non-zero padding byte fails the check just as a non-zero field
// does. It can take a getter's returned struct directly, because the temporary lives until the
// whole expression has been evaluated.
template <class T>
bool ShareGetAllZero(const T& s) {
  // Reading any object through a pointer to unsigned bytes is allowed by the language, which lets
  // one template serve every struct type.
  const auto* p = reinterpret_cast<const uint8_t*>(&s);
  for (size_t i = 0; i < sizeof s; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

using ShareGetLocalTest = ShareGetStoreTest;

// ---- one item per payload kind ----------------------------------------------

TEST_F(ShareGetLocalTest, MtuIs1024OnAnEmptyStoreAndTheStoredValueAfterAWrite) {
  // The getter returns the number itself and has no separate status, so the default is the one
  // sign of a missing record. This read must come before the first Store: the fixture gives each
  // test a new directory, and once a record exists the default no longer shows.
  EXPECT_EQ(share_->GetMTUCfg(), 1024u);
  Store("emMt_Cfg_MTU", mtpbtest::U32(1400));
  EXPECT_EQ(share_->GetMTUCfg(), 1400u);
  Store("emMt_Cfg_MTU", mtpbtest::U32(0));
  EXPECT_EQ(share_->GetMTUCfg(), 0u);  // a stored 0 is a value, not a failure
}

TEST_F(ShareGetLocalTest, ShowMtTimeIsTrueOnAnEmptyStoreAndTheStoredFlagOtherwise) {
  // The two flags start from opposite defaults, 1 and 0, so the same stored false has a different
  // effect on each.
  EXPECT_EQ(share_->GetShowMtTimeCfg(), 1);
  EXPECT_EQ(share_->GetShowConfNameCfg(), 0);
  Store("emMt_Cfg_ShowMtTime", mtpbtest::Bool(false));
  Store("emMt_Cfg_ShowConfName", mtpbtest::Bool(false));
  // The first flag moves from 1 to 0, which proves that its record is read. The second was 0
  // before and after, so a stored false cannot be told from its default; storing true afterwards
  // is what shows that its key is read as well.
  EXPECT_EQ(share_->GetShowMtTimeCfg(), 0);
  EXPECT_EQ(share_->GetShowConfNameCfg(), 0);
  Store("emMt_Cfg_ShowConfName", mtpbtest::Bool(true));
  EXPECT_EQ(share_->GetShowConfNameCfg(), 1);
}

// The soft flag picks the key: "emMt_Cfg_AudVolOutSoft" when set (any
// non-zero value), "emMt_Cfg_AudVolOut" when 0.
TEST_F(ShareGetLocalTest, OutputVolumeReadsTheKeyTheSoftFlagNames) {
  // Both keys are empty at first, and each of them gives 0.
  EXPECT_EQ(share_->GetAudOutVolCfg(1), 0u);
  EXPECT_EQ(share_->GetAudOutVolCfg(0), 0u);
  Store("emMt_Cfg_AudVolOutSoft", mtpbtest::U32(7));
  EXPECT_EQ(share_->GetAudOutVolCfg(1), 7u);
  // The flag 2 gives the same 7 as the flag 1, so the getter must test for non-zero and not
  // compare with 1. The 0 on the next line shows that the other key does not fall back to the soft
  // one.
  EXPECT_EQ(share_->GetAudOutVolCfg(2), 7u);
  EXPECT_EQ(share_->GetAudOutVolCfg(0), 0u);
  // With both keys filled the two results stay apart: 16 for the flag 0, and still 7 for the flag
  // 1.
  Store("emMt_Cfg_AudVolOut", mtpbtest::U32(16));
  EXPECT_EQ(share_->GetAudOutVolCfg(0), 16u);
  EXPECT_EQ(share_->GetAudOutVolCfg(1), 7u);
}

// The text and its terminator must fit the caller's length; otherwise (and
// when nothing is stored) 1 and the buffer as it was.
TEST_F(ShareGetLocalTest, EmailFillsTheBufferOnlyWhenTextAndTerminatorFit) {
  char buf[32];
  // The fill makes a write visible: after a refused call the first bytes must still be 'x', not a
  // terminator or the start of an address.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(share_->GetEmailCfg(buf, sizeof buf), 1u);
  EXPECT_EQ(buf[0], 'x');

  mt::TString mail;
  mail.set_value("ann@example.cn");  // 14 characters
  Store("emMt_Cfg_Email", mail);
  // A length of 14 has room for the text but not for its terminator, so nothing may be copied, not
  // even a shortened text. The next line takes exactly three characters because the buffer holds
  // no terminator yet, and a string built from buf alone would read past its end.
  EXPECT_EQ(share_->GetEmailCfg(buf, 14), 1u);
  EXPECT_EQ(std::string(buf, 3), "xxx");
  // 15 is the smallest length that works: 14 characters and the terminator.
  EXPECT_EQ(share_->GetEmailCfg(buf, 15), 0u);
  EXPECT_STREQ(buf, "ann@example.cn");
  // The length would be enough here and the address is stored, so the 1 comes from the null
  // buffer.
  EXPECT_EQ(share_->GetEmailCfg(nullptr, 15), 1u);
}

// ---- the values of an empty store -----------------------------------------------

struct ShareGetDefaultCase {
  // Printed when the row fails; it plays no part in choosing the getter.
  const char* name;
  // Each row wraps one getter in a lambda that widens its result. A 64-bit signed number holds
  // every 32-bit flag or count unchanged, whether signed or unsigned, so one column of expected
  // values serves all the result types.
  std::function<int64_t(IMtDataShare*)> get;
  int64_t expected;
};

// Every flag and number of the read entry functions, by its entry's name.
TEST_F(ShareGetLocalTest, AnEmptyStoreGivesEachScalarItsDefault) {
  // No record is stored in this test, so each row sees an empty store. The row names follow the
  // entry functions, which do not always match the getter called: GetAudVolInCfg reads
  // GetAudInVolCfg. GetPlayAniSoundInIdleCfg stands twice because two entry functions, one with
  // the suffix _2, share that name. Rows that expect a non-zero value, such as 1024, 30, 192 or
  // 20, mark the getters that need a default of their own.
  const ShareGetDefaultCase cases[] = {
      {"GetUseCallFWCfg", [](IMtDataShare* s) { return int64_t(s->GetUseCallFWCfg()); }, 0},
      {"GetMCCfg", [](IMtDataShare* s) { return int64_t(s->GetMCCfg()); }, 0},
      {"GetAnsCfg", [](IMtDataShare* s) { return int64_t(s->GetAnsCfg()); }, 0},
      {"GetAgcCfg", [](IMtDataShare* s) { return int64_t(s->GetAgcCfg()); }, 0},
      {"GetPlayAniSoundInIdleCfg", [](IMtDataShare* s) { return int64_t(s->GetPlayAniSoundInIdleCfg()); }, 0},
      {"GetAudioPrecedenceCfg", [](IMtDataShare* s) { return int64_t(s->GetAudioPrecedenceCfg()); }, 0},
      {"GetPlayAniSoundInIdleCfg_2", [](IMtDataShare* s) { return int64_t(s->GetPlayAniSoundInIdleCfg()); }, 0},
      {"GetChrmanOperateCfg", [](IMtDataShare* s) { return int64_t(s->GetChrmanOperateCfg()); }, 0},
      {"GetShowConfStateCfg", [](IMtDataShare* s) { return int64_t(s->GetShowConfStateCfg()); }, 0},
      {"GetShowConfTimeCfg", [](IMtDataShare* s) { return int64_t(s->GetShowConfTimeCfg()); }, 0},
      {"GetShowSystimeTimeCfg", [](IMtDataShare* s) { return int64_t(s->GetShowSystimeTimeCfg()); }, 0},
      {"GetShowShortMsgInConfCfg", [](IMtDataShare* s) { return int64_t(s->GetShowShortMsgInConfCfg()); }, 0},
      {"GetShowAppTipsCfg", [](IMtDataShare* s) { return int64_t(s->GetShowAppTipsCfg()); }, 0},
      {"GetTelephoneCfg", [](IMtDataShare* s) { return int64_t(s->GetTelephoneCfg()); }, 0},
      {"GetFECCCfg", [](IMtDataShare* s) { return int64_t(s->GetFECCCfg()); }, 0},
      {"GetAutoLoginCfg", [](IMtDataShare* s) { return int64_t(s->GetAutoLoginCfg()); }, 0},
      {"GetBandWidthTestCfg", [](IMtDataShare* s) { return int64_t(s->GetBandWidthTestCfg()); }, 0},
      {"GetDualStramSrcAdjCfg", [](IMtDataShare* s) { return int64_t(s->GetDualStramSrcAdjCfg()); }, 0},
      {"GetLogCfg", [](IMtDataShare* s) { return int64_t(s->GetLogCfg()); }, 0},
      {"GetAutoSendSharedContentCfg", [](IMtDataShare* s) { return int64_t(s->GetAutoSendSharedContentCfg()); }, 0},
      {"GetLoginPlatformSrvCfg", [](IMtDataShare* s) { return int64_t(s->GetLoginPlatformSrvCfg()); }, 0},
      {"GetUseTelnetCfg", [](IMtDataShare* s) { return int64_t(s->GetUseTelnetCfg()); }, 0},
      {"GetUseHTTPCfg", [](IMtDataShare* s) { return int64_t(s->GetUseHTTPCfg()); }, 0},
      {"GetUseFtpCfg", [](IMtDataShare* s) { return int64_t(s->GetUseFtpCfg()); }, 0},
      {"GetSysUpgradeRt", [](IMtDataShare* s) { return int64_t(s->GetSysUpgradeRt()); }, 0},
      {"GetIsH323StackStandRt", [](IMtDataShare* s) { return int64_t(s->GetIsH323StackStandRt()); }, 0},
      {"GetH264SvcCfg", [](IMtDataShare* s) { return int64_t(s->GetH264SvcCfg()); }, 0},
      {"GetLoadAdaptiveVideoCfg", [](IMtDataShare* s) { return int64_t(s->GetLoadAdaptiveVideoCfg()); }, 0},
      {"GetHDAutoPIPCfg", [](IMtDataShare* s) { return int64_t(s->GetHDAutoPIPCfg()); }, 0},
      {"GetHDImageEnhancementCfg", [](IMtDataShare* s) { return int64_t(s->GetHDImageEnhancementCfg()); }, 0},
      {"GetHasWizardConfigedCfg", [](IMtDataShare* s) { return int64_t(s->GetHasWizardConfigedCfg()); }, 0},
      {"GetShowConfNameCfg", [](IMtDataShare* s) { return int64_t(s->GetShowConfNameCfg()); }, 0},
      {"GetTRtpSamePortCfg", [](IMtDataShare* s) { return int64_t(s->GetTRtpSamePortCfg()); }, 0},
      {"GetIsUseIpcCfg", [](IMtDataShare* s) { return int64_t(s->GetIsUseIpcCfg()); }, 0},
      {"GetEnableHTTPSCfg", [](IMtDataShare* s) { return int64_t(s->GetEnableHTTPSCfg()); }, 0},
      {"GetTEnableIpwTypeCfg", [](IMtDataShare* s) { return int64_t(s->GetTEnableIpwTypeCfg()); }, 0},
      {"GetHDCameraContrlExchangeCfg", [](IMtDataShare* s) { return int64_t(s->GetHDCameraContrlExchangeCfg()); }, 0},
      {"GetHDCameraHeadStandCfg", [](IMtDataShare* s) { return int64_t(s->GetHDCameraHeadStandCfg()); }, 0},
      {"GetShowInOutConfCfg", [](IMtDataShare* s) { return int64_t(s->GetShowInOutConfCfg()); }, 1},
      {"GetTEnableStrongAutCfg", [](IMtDataShare* s) { return int64_t(s->GetTEnableStrongAutCfg()); }, 0},
      {"GetShowMtTimeCfg", [](IMtDataShare* s) { return int64_t(s->GetShowMtTimeCfg()); }, 1},
      {"GetShowHomeButtonCfg", [](IMtDataShare* s) { return int64_t(s->GetShowHomeButtonCfg()); }, 1},
      {"GetUseTlsCertCfg", [](IMtDataShare* s) { return int64_t(s->GetUseTlsCertCfg()); }, 1},
      {"GetUseGMTlsCertCfg", [](IMtDataShare* s) { return int64_t(s->GetUseGMTlsCertCfg()); }, 1},
      {"GetShowAssVidInVmpCfg", [](IMtDataShare* s) { return int64_t(s->GetShowAssVidInVmpCfg()); }, 1},
      {"GetHDIsSupportWirelessRt", [](IMtDataShare* s) { return int64_t(s->GetHDIsSupportWirelessRt()); }, 0},
      {"GetQtStartServerResRt", [](IMtDataShare* s) { return int64_t(s->GetQtStartServerResRt()); }, 0},
      {"GetIsTAVOTerlRt", [](IMtDataShare* s) { return int64_t(s->GetIsDRUXTerlRt()); }, 0},
      {"GetHDNetCapExportingRt", [](IMtDataShare* s) { return int64_t(s->GetHDNetCapExportingRt()); }, 0},
      {"GetShowLostPktCfg", [](IMtDataShare* s) { return int64_t(s->GetShowLostPktCfg()); }, 1},
      {"GetEnableSecureCfg", [](IMtDataShare* s) { return int64_t(s->GetEnableSecureCfg()); }, 0},
      {"GetUseZurTelnetCfg", [](IMtDataShare* s) { return int64_t(s->GetEnableZurTelnetRt()); }, 0},
      {"GetHDCameraEnableDigZoomCfg", [](IMtDataShare* s) { return int64_t(s->GetHDCameraEnableDigZoomCfg()); }, 0},
      {"GetAiWakeupOrSleepMtCfg", [](IMtDataShare* s) { return int64_t(s->GetAiWakeupOrSleepMtCfg()); }, 0},
      {"GetStaticPicCfg", [](IMtDataShare* s) { return int64_t(s->GetStaticPicCfg()); }, 0},
      {"GetMTUCfg", [](IMtDataShare* s) { return int64_t(s->GetMTUCfg()); }, 1024},
      {"GetAudVolInCfg", [](IMtDataShare* s) { return int64_t(s->GetAudInVolCfg()); }, 0},
      {"GetCallProtocolCfg", [](IMtDataShare* s) { return int64_t(s->GetCallProtocolCfg()); }, 0},
      {"GetKeepAliveItrvlCfg", [](IMtDataShare* s) { return int64_t(s->GetKeepAliveItrvlCfg()); }, 30},
      {"GetSipKeepAliveItrvlCfg", [](IMtDataShare* s) { return int64_t(s->GetSipKeepAliveIntervalCfg()); }, 30},
      {"GetCallRateLvCfg", [](IMtDataShare* s) { return int64_t(s->GetCallRateLvCfg()); }, 192},
      {"GetEncryptTypeCfg", [](IMtDataShare* s) { return int64_t(s->GetEncryptTypeCfg()); }, 0},
      {"GetAnswerModeCfg", [](IMtDataShare* s) { return int64_t(s->GetAnswerModeCfg()); }, 0},
      {"GetSmoothSendCfg", [](IMtDataShare* s) { return int64_t(s->GetSmoothSendCfg()); }, 0},
      {"GetSysCtrlSrvNumRt", [](IMtDataShare* s) { return int64_t(s->GetSysCtrlSrvNumRt()); }, 0},
      {"GetSysCtrlDefSrvNumCfg", [](IMtDataShare* s) { return int64_t(s->GetSysCtrlDefSrvNumCfg()); }, 0},
      {"GetH323CallingPortRt", [](IMtDataShare* s) { return int64_t(s->GetH323CallingPortRt()); }, 0},
      {"GetHDDispModeCfg", [](IMtDataShare* s) { return int64_t(s->GetHDDispModeCfg()); }, 1},
      {"GetHDCallInRingCfg", [](IMtDataShare* s) { return int64_t(s->GetHDCallInRingCfg()); }, 0},
      {"GetHDCallOutRingCfg", [](IMtDataShare* s) { return int64_t(s->GetHDCallOutRingCfg()); }, 0},
      {"GetHDMicGainCfg", [](IMtDataShare* s) { return int64_t(s->GetHDMicGainCfg()); }, 0},
      {"GetHDAecDebugCfg", [](IMtDataShare* s) { return int64_t(s->GetHDAecDebugCfg()); }, 0},
      {"GetHDEdgePixelCfg", [](IMtDataShare* s) { return int64_t(s->GetHDEdgePixelCfg()); }, 0},
      {"GetHDCallInRingRt", [](IMtDataShare* s) { return int64_t(s->GetHDCallInRingRt()); }, 0},
      {"GetHDCallOutRingRt", [](IMtDataShare* s) { return int64_t(s->GetHDCallOutRingRt()); }, 0},
      {"GetHDKeyboardRingCfg", [](IMtDataShare* s) { return int64_t(s->GetHDKeyboardRingCfg()); }, 0},
      {"GetHDVgaOutBrightCfg", [](IMtDataShare* s) { return int64_t(s->GetHDVgaOutBrightCfg()); }, 0},
      {"GetHDVgaOutSaturationCfg", [](IMtDataShare* s) { return int64_t(s->GetHDVgaOutSaturationCfg()); }, 0},
      {"GetHDVgaOutContrastCfg", [](IMtDataShare* s) { return int64_t(s->GetHDVgaOutContrastCfg()); }, 0},
      {"GetHDSDIOneInOneOutOrTwoInCfg", [](IMtDataShare* s) { return int64_t(s->GetHDSDIOneInOneOutOrTwoInCfg()); }, 0},
      {"GetSipConnectionCfg", [](IMtDataShare* s) { return int64_t(s->GetSipConnectionCfg()); }, 0},
      {"GetHttpsCertificateTypeCfg", [](IMtDataShare* s) { return int64_t(s->GetHttpsCertificateTypeCfg()); }, 0},
      {"GetVidEncQcModeCfg", [](IMtDataShare* s) { return int64_t(s->GetVidEncQcModeCfg()); }, 0},
      {"GetHDMtStreamStatusRt", [](IMtDataShare* s) { return int64_t(s->GetHDMtStreamStatusRt()); }, 20},
      {"GetUserLoginPwdTimeoutCfg", [](IMtDataShare* s) { return int64_t(s->GetUserLoginPwdTimeoutCfg()); }, 0},
      {"GetAudVolOutCfg soft", [](IMtDataShare* s) { return int64_t(s->GetAudOutVolCfg(1)); }, 0},
      {"GetAudVolOutCfg", [](IMtDataShare* s) { return int64_t(s->GetAudOutVolCfg(0)); }, 0},
      {"GetIsBusiSecMtRt", [](IMtDataShare* s) { return int64_t(s->GetIsBusiSecMtRt()); }, 0},
      {"GetCommEnableListCfg 0", [](IMtDataShare* s) { return int64_t(s->GetCommEnableCfg(0)); }, 0},
      {"GetVidDecTypeModeCfg", [](IMtDataShare* s) { return int64_t(s->GetVidDecTypeModeCfg()); }, 3},
  };
  for (const auto& c : cases) {
    // EXPECT lets the loop go on after a wrong default, so one run reports all of them. The name
    // is added because every failure points at this same line.
    EXPECT_EQ(c.get(share_), c.expected) << c.name;
  }
}

TEST_F(ShareGetLocalTest, AnEmptyStoreGivesStructsZeroedOrTheirPresets) {
  // Struct getters return by value without a status, so a failed read shows in the contents alone.
  // These seven must come back with every byte zero; the getters further down put presets in place
  // of some of the zeros.
  EXPECT_TRUE(ShareGetAllZero(share_->GetIPQoSCfg()));
  EXPECT_TRUE(ShareGetAllZero(share_->GetAPSListCfg()));
  EXPECT_TRUE(ShareGetAllZero(share_->GetTelnetFtpUserInfoCfg()));
  EXPECT_TRUE(ShareGetAllZero(share_->GetPortCfg()));
  EXPECT_TRUE(ShareGetAllZero(share_->GetHDShortMsgCfg()));
  EXPECT_TRUE(ShareGetAllZero(share_->GetCsvRt()));
  EXPECT_TRUE(ShareGetAllZero(share_->GetDRUXCtrlOsdFuncCfg()));

  // Enable flag, four time spans, send-buffer span, smooth-send flag.
  const auto prs = share_->GetLostPktResendCfg();
  // The seven fields are four bytes each, so index 1 is offset 4 (first span, 40), index 2 is
  // offset 8 (2000) and index 5 is offset 20 (send buffer, 1000). Reading by offset checks the
  // layout together with the values.
  const uint32_t prsWant[] = {0, 40, 2000, 0, 0, 1000, 0};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ShareGetU32(prs, 4 * i), prsWant[i]) << "field " << i;
  const auto mcrs = share_->GetMCResendParamCfg();
  // The same first two spans, 40 and 2000, but with no enable flag in front, so they start at
  // offset 0.
  const uint32_t mcrsWant[] = {40, 2000, 0, 0};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ShareGetU32(mcrs, 4 * i), mcrsWant[i]) << "field " << i;
  const auto port = share_->GetServerLoginPortCfg();
  EXPECT_EQ(ShareGetU32(port, 0), 60080u);
  EXPECT_EQ(ShareGetU32(port, 4), 60090u);
  // The secure-channel setting: time-out 5, algorithm suite 1, disabled.
  const auto qt = share_->GetQtSettingCfg();
  EXPECT_EQ(ShareGetU32(qt, 0), 0u);
  // These offsets pin the layout: the time-out is at byte 80 and the algorithm suite at byte 160.
  // The suite is read as 16 bits, so that whatever follows it cannot mix into the number.
  EXPECT_EQ(ShareGetU32(qt, 80), 5u);
  EXPECT_EQ(ShareGetU16(qt, 160), 1u);
  // IM login: audio, video and instant flags (the 2nd to 4th of the six
  // flags before the 64-byte IPv6 text) are 1, everything else 0.
  const auto im = share_->GetLoginIMParamCfg();
  // Found by counting back from the end: 64 bytes of text, and before them six flags of four
  // bytes, 24 in all. Fields added in front of the flags leave this right; a field added behind
  // them would shift it.
  const size_t flags = sizeof im - 64 - 24;
  const uint32_t imWant[] = {0, 1, 1, 1, 0, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ShareGetU32(im, flags + 4 * i), imWant[i]) << "flag " << i;
}

// ---- getters beyond read-and-convert -----------------------------------------------

TEST_F(ShareGetLocalTest, CommEnableAnswersOnlyAnIndexOfAStoredEntry) {
  // Three entries give the valid indexes 0, 1 and 2, and the two true values show that the entry
  // itself is read and not just a default.
  mt::TMultiBOOL32 list;
  list.add_values(false);
  list.add_values(true);
  list.add_values(true);
  Store("emMt_Cfg_CommEnableList", list);
  EXPECT_EQ(share_->GetCommEnableCfg(0), 0);
  EXPECT_EQ(share_->GetCommEnableCfg(1), 1);
  EXPECT_EQ(share_->GetCommEnableCfg(2), 1);
  // Index 3 is the first one past the end and catches a bound that is off by one; -1 catches a
  // check of the upper end alone. Both give 0, the same answer as the stored false at index 0, so
  // a caller cannot tell the cases apart.
  EXPECT_EQ(share_->GetCommEnableCfg(3), 0);   // the number of entries
  EXPECT_EQ(share_->GetCommEnableCfg(-1), 0);
}

// Flag, then TCP and UDP base ports cut to 16 bits.
TEST_F(ShareGetLocalTest, PortSettingsAreFilledFieldByField) {
  mt::TMTPortCfg ports;
  ports.set_is_used(true);
  // 0x10000 + 60000 is 125536, or 0x1EA60. Its low 16 bits are 0xEA60, which is 60000, the value
  // expected below. The extra bit must be dropped and must not spill into the UDP port at offset
  // 6.
  ports.set_tcp_base_port(0x10000 + 60000);
  ports.set_udp_base_port(61000);
  Store("emMt_Cfg_Port", ports);
  const auto r = share_->GetPortCfg();
  EXPECT_EQ(ShareGetU32(r, 0), 1u);
  EXPECT_EQ(ShareGetU16(r, 4), 60000u);
  EXPECT_EQ(ShareGetU16(r, 6), 61000u);
}

// A stored record without the background colour reads its record default 7;
// a failed read gives 0 (checked with the empty store above).
TEST_F(ShareGetLocalTest, ShortMessageSettingsKeepTheRecordDefaultOfAStoredRecord) {
  mt::TMTShortMsgCfg msg;
  // The font size is the one field set; the other two are left out of the record on purpose.
  msg.set_font_size_index(2);
  Store("emHD_Cfg_ShortMsg", msg);
  const auto r = share_->GetHDShortMsgCfg();
  EXPECT_EQ(ShareGetU32(r, 0), 2u);
  EXPECT_EQ(ShareGetU32(r, 4), 0u);
  // An unset field of a record that was read gives the record's own default, here 7. A getter that
  // converted a freshly made record after a failed read would give 7 on an empty store too, and
  // would break the all-zero check made there.
  EXPECT_EQ(ShareGetU32(r, 8), 7u);
}

// Address type 0, address, an empty name text, port; no domain.
TEST_F(ShareGetLocalTest, CsvAddressLeavesTheNameTextEmpty) {
  mt::TMtCsvAddr csv;
  // A domain is stored so that the empty name text below means that it was left out, and not that
  // there was nothing to copy. The two ports differ by one so that a mix-up shows.
  csv.set_domain("csv.example.cn");
  csv.set_ip(0x0A000001);
  csv.set_port(5060);
  csv.set_tls_port(5061);
  Store("emMt_Rt_Csv", csv);
  const auto r = share_->GetCsvRt();
  EXPECT_EQ(ShareGetU32(r, 0), 0u);
  EXPECT_EQ(ShareGetU32(r, 4), 0x0A000001u);
  // The name text begins right behind the address, at offset 8. A first byte of 0 makes it an
  // empty string; the bytes after it are not checked here.
  EXPECT_EQ(reinterpret_cast<const char*>(&r)[8], '\0');
  EXPECT_EQ(ShareGetU32(r, 140), 5060u);
}

// Count byte, then that many order bytes: never more than are stored or fit.
TEST_F(ShareGetLocalTest, OsdOrderCopiesNoMoreThanIsStoredOrFits) {
  // The stored count need not agree with the stored bytes. In each row the result is the smallest
  // of three numbers: the low 8 bits of the count, the bytes stored, and 129. For 0x103 these are
  // 3, 200 and 129, so 3 are copied; without the cut to 8 bits it would be 129.
  struct {
    int32_t count;
    std::string order;
    uint8_t want_count;
  } cases[] = {
      {2, "\x05\x06\x07", 2},
      {200, "\x01\x02\x03", 3},                 // more than stored
      {0x103, std::string(200, '\x09'), 3},      // low 8 bits of the count
      {129, std::string(200, '\x09'), 129},      // all the struct holds
  };
  for (const auto& c : cases) {
    mt::TMTOrder order;
    order.set_count(c.count);
    order.set_order(c.order);
    // Each pass replaces the record under the same key, so the rows do not affect one another.
    Store("emMt_Cfg_OVRACtrlOsdFunc", order);
    const auto r = share_->GetDRUXCtrlOsdFuncCfg();
    const auto* b = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(b[0], c.want_count) << "count " << c.count;
    EXPECT_EQ(std::memcmp(b + 1, c.order.data(), c.want_count), 0) << "count " << c.count;
    // The byte behind the last one copied must be zero, which shows that copying stopped there.
    // With 129 entries the order fills the struct, and index 130 would lie outside it, so that row
    // skips the check.
    if (c.want_count < 129) {
      EXPECT_EQ(b[1 + c.want_count], 0) << "count " << c.count;
    }
  }
}

// The banner list is written in place; a failed read leaves every byte of
// the caller's struct as it was.
TEST_F(ShareGetLocalTest, BannerListLeavesTheCallersStructUntouchedWhenNothingIsStored) {
  // Over 280,000 bytes are too much to put on the stack lightly, so the struct lives on the heap.
  auto banner = std::make_unique<TMTBannerInfoList_Api>();
  // Ties the test to the documented size: a change of layout stops the build here and does not go
  // unnoticed.
  static_assert(sizeof(TMTBannerInfoList_Api) == 282516);
  std::memset(banner.get(), 0xA5, sizeof *banner);
  EXPECT_EQ(share_->GetHDMtcBannerInfoCfg(banner.get()), 1u);
  const auto* p = reinterpret_cast<const uint8_t*>(banner.get());
  size_t changed = 0;
  // Each comparison adds 0 or 1, so a failure tells how many bytes changed. The pattern is not
  // zero, so clearing the struct counts as a change just as writing to it does.
  for (size_t i = 0; i < sizeof *banner; ++i) changed += p[i] != 0xA5;
  EXPECT_EQ(changed, 0u);
  EXPECT_EQ(share_->GetHDMtcBannerInfoCfg(nullptr), 1u);
}

TEST_F(ShareGetLocalTest, ConstantsReadNothing) {
  // The stored 1 differs from the expected 3, so the result cannot come from the record.
  mt::TU32 mode;
  mode.set_value(1);
  Store("emMt_Cfg_VidDecTypeMode", mode);
  EXPECT_EQ(share_->GetVidDecTypeModeCfg(), 3u);
  EXPECT_EQ(share_->GetIsBusiSecMtRt(), 0);
}

// Only its own interface and the root: a local session has no remote share.
TEST_F(ShareGetLocalTest, QueryInterfaceAnswersTheDataShareAndTheRootOnly) {
  // A successful query adds a reference that the caller must give back. The release below returns
  // 1, the reference the fixture still holds and drops in TearDown. Both interfaces have to be
  // reached at the same address.
  void* out = nullptr;
  ASSERT_EQ(share_->QueryInterface(IID_IMtApiIF, &out, 0), 0u);
  EXPECT_EQ(out, static_cast<void*>(share_));
  EXPECT_EQ(share_->Release(), 1);  // the reference the query added
  // A non-null start value proves that the refused query itself writes the null pointer. No
  // release follows, since no interface was handed out.
  out = share_;
  EXPECT_EQ(share_->QueryInterface(IID_IMtRmtDataShare, &out, 0), 1u);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
