// The two largest items (the video matrix, 217,096 bytes, and the banner
// list, 282,516 bytes) never sit on the calling thread's stack: the matrix
// is built straight in the caller's storage (as the entry function builds
// it), the banner list written in place. Run on a thread whose stack is
// smaller than either struct, so a temporary of either would overflow it.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <memory>
#include <new>

#include "share_get_fixture.h"
#include "structcfg.pb.h"

namespace {

constexpr size_t kShareGetSmallStack = 128 * 1024;
static_assert(sizeof(TMTAllVideoMatrixScheme_Api) == 217096);
static_assert(sizeof(TMTBannerInfoList_Api) == 282516);
static_assert(kShareGetSmallStack < sizeof(TMTAllVideoMatrixScheme_Api));

struct ShareGetStackRun {
  IMtDataShare* share;
  TMTAllVideoMatrixScheme_Api* matrix;
  TMTBannerInfoList_Api* banner;
  uint32_t bannerRet;
};

void* ShareGetStackBody(void* arg) {
  auto* run = static_cast<ShareGetStackRun*>(arg);
  new (run->matrix) TMTAllVideoMatrixScheme_Api(run->share->GetHDVideoMatrixSchemeCfg());
  run->bannerRet = run->share->GetHDMtcBannerInfoCfg(run->banner);
  return nullptr;
}

using ShareGetStackTest = ShareGetStoreTest;

TEST_F(ShareGetStackTest, TheLargestItemsAreReadOnAThreadWithAStackSmallerThanThem) {
  mt::TMTAllVideoMatrixScheme scheme;
  scheme.set_schemeid(3);
  scheme.add_tmatrixscheme();
  Store("emHD_Cfg_VideoMatrixScheme", scheme);
  mt::TMTBannerInfoList banners;
  banners.add_banner_info();
  Store("emHD_Cfg_MtcBannerInfo", banners);

  auto matrix = std::make_unique<TMTAllVideoMatrixScheme_Api>();
  auto banner = std::make_unique<TMTBannerInfoList_Api>();
  std::memset(matrix.get(), 0x5A, sizeof *matrix);
  std::memset(banner.get(), 0x5A, sizeof *banner);
  ShareGetStackRun run{share_, matrix.get(), banner.get(), 99};

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kShareGetSmallStack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, &ShareGetStackBody, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  EXPECT_EQ(run.bannerRet, 0u);
  EXPECT_EQ(banner->byBannerInfoNum, 1);
  // The matrix is cleared before the conversion: its last byte is no longer
  // the fill.
  EXPECT_NE(reinterpret_cast<const uint8_t*>(matrix.get())[sizeof *matrix - 1], 0x5A);
}

}  // namespace
