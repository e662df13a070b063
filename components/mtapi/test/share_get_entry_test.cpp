// The read entry functions before a session is reached: an unknown session
// (or an API not started) answers 1 and leaves the caller's output as it
// was, whatever its form.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "mtapi/mtapi_cfgget.h"

namespace {

constexpr uint32_t kShareGetNoSession = 77;

TEST(ShareGetEntryTest, AnUnknownSessionAnswersOneAndLeavesTheOutputAlone) {
  uint32_t mtu = 0xDEADBEEF;
  EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&mtu, kShareGetNoSession), 1u);
  EXPECT_EQ(mtu, 0xDEADBEEFu);

  uint8_t cert[2] = {0xAA, 0xBB};
  EXPECT_EQ(ZrtMt_CFGGetHttpsCertificateTypeCfg(&cert[0], kShareGetNoSession), 1u);
  EXPECT_EQ(cert[0], 0xAA);

  uint32_t vol = 5;
  EXPECT_EQ(ZrtMt_CFGGetAudVolOutCfg(&vol, 1, kShareGetNoSession), 1u);
  EXPECT_EQ(vol, 5u);

  BOOL32 flag = 7;
  EXPECT_EQ(ZrtMt_CFGGetCommEnableListCfg(0, &flag, kShareGetNoSession), 1u);
  EXPECT_EQ(flag, 7);

  char mail[8];
  std::memset(mail, 'x', sizeof mail);
  EXPECT_EQ(ZrtMt_CFGGetEmailCfg(mail, sizeof mail, kShareGetNoSession), 1u);
  EXPECT_EQ(mail[0], 'x');

  TMTIPQoS_Api qos;
  std::memset(&qos, 0x5A, sizeof qos);
  EXPECT_EQ(ZrtMt_CFGGetIPQoSCfg(&qos, kShareGetNoSession), 1u);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&qos)[0], 0x5A);

  auto banner = std::make_unique<TMTBannerInfoList_Api>();
  std::memset(banner.get(), 0x5A, sizeof *banner);
  EXPECT_EQ(ZrtMt_CFGGetHDMtcBannerInfoCfg(banner.get(), kShareGetNoSession), 1u);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(banner.get())[sizeof *banner - 1], 0x5A);
}

}  // namespace
