// The current terminal model and what depends on it: the model sets, the
// product id, the number of video channels; the build switches; the data
// store flags and far-end camera maps read at every call.

#include <cstring>
#include <iterator>
#include <string_view>

#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "zur/log.h"

namespace {

constexpr char kTerlInfoKey[] = "emMt_Rt_TerlInfo";
constexpr char kIsVORNTerlKey[] = "emMt_Rt_IsOVRATerl";
constexpr char kVidSrc2FarCtrlIdKey[] = "emHD_Rt_VidSrc2FarCtrlId";

// A model set as inclusive ranges of model numbers.
struct ModelRange {
  uint32_t first;
  uint32_t last;
};

constexpr ModelRange kMobileModels[] = {
    {2, 3}, {7, 8}, {17, 20}, {22, 22}, {52, 55}, {86, 87}, {90, 91}, {96, 97},
};
constexpr ModelRange kFlagAModels[] = {
    {1, 3}, {7, 11}, {14, 14}, {21, 72}, {86, 89}, {94, 95}, {100, 102},
};
constexpr ModelRange kEntryModels[] = {
    {47, 50}, {61, 61}, {67, 72},
};
constexpr ModelRange kTwoMainVideoModels[] = {
    {9, 15}, {21, 21}, {23, 25},
};
constexpr ModelRange kOneMainVideoModels[] = {
    {1, 3}, {7, 8}, {16, 20}, {22, 22}, {27, 30}, {34, 41}, {44, 44}, {51, 55}, {86, 95},
};

struct ProductRow {
  uint32_t model;
  const char* productId;
};
constexpr ProductRow kProductIds[] = {
    {1, "orb_for_windows"},
    {2, "orb_for_ipad"},
    {3, "orb_for_iphone"},
    {7, "orb_for_android_pad"},
    {8, "orb_for_android_phone"},
    {16, "Lumalink"},
    {17, "NDslate"},
    {18, "NDiphone"},
    {19, "NDAndroidPhone"},
    {20, "NDAndroidPad"},
    {22, "Lumalink_for_TV"},
    {51, "orb_for_windows_s"},
    {52, "orb_for_ipad_s"},
    {53, "orb_for_iphone_s"},
    {54, "orb_for_android_pad_s"},
    {55, "orb_for_android_phone_s"},
    {86, "orb_for_rtc_android_mobile"},
    {87, "orb_for_rtc_ios_mobile"},
    {88, "orb_for_rtc_macOS_pc"},
    {89, "orb_for_rtc_windows_pc"},
    {90, "NDLK_rtc_for_android_mobile"},
    {91, "NDLK_rtc_for_ios_mobile"},
    {92, "LK_rtc_for_macOS_pc"},
    {93, "LK_rtc_for_windows_pc"},
    {94, "orb_for_sinoos"},
    {95, "orb_for_rtc_sinoOS_pc"},
    {96, "CV_for_rtc_android_mobile"},
    {97, "CV_for_rtc_ios_mobile"},
    {98, "CV_for_rtc_macOS_pc"},
    {99, "CV_for_rtc_windows_pc"},
    {100, "orb_for_rtc_sinoOS_x86_pc"},
    {101, "orb_for_rtc_sinoOS_arm_pc"},
    {102, "orb_for_rtc_sinoOS_mips_pc"},
};

constexpr char kDefaultProductId[] = "orbmt";
constexpr char kVersionId[] = "VN-20";

template <size_t N>
bool InSet(const ModelRange (&set)[N], uint32_t model) {
  for (const ModelRange& r : set) {
    if (model >= r.first && model <= r.last) return true;
  }
  return false;
}

// The group of the codec component and index, read from the data store.
bool FindFarCtrlGroup(uint32_t codecComponent, uint32_t componentIndex, mt::TMTVidSrc2FarCtrlIdGroup& out) {
  mt::TMTVidSrc2FarCtrlIdList list;
  if (mtDscGetData(kVidSrc2FarCtrlIdKey, &list) != 0) return false;
  for (const auto& group : list.video_list()) {
    if (static_cast<uint32_t>(group.video_type()) == codecComponent &&
        static_cast<uint32_t>(group.video_id()) == componentIndex) {
      out.CopyFrom(group);
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t MtGetCurModel() {
  mt::TTerminalInfo info;
  if (mtDscGetData(kTerlInfoKey, &info) != 0) return 0;
  return static_cast<uint32_t>(info.model());
}

int MtIsMobileModel() { return InSet(kMobileModels, MtGetCurModel()) ? 1 : 0; }
int MtCurModelFlagA() { return InSet(kFlagAModels, MtGetCurModel()) ? 1 : 0; }
int MtIsEntryModel() { return InSet(kEntryModels, MtGetCurModel()) ? 1 : 0; }

int MtIsBusiSecSoftMt() { return 1; }
bool MtIsBusiSecMt() { return false; }

void GetProductIdAndVersionId(std::string& productId, std::string& versionId) {
  const uint32_t model = MtGetCurModel();
  productId = kDefaultProductId;
  bool found = false;
  for (const ProductRow& row : kProductIds) {
    if (row.model == model) {
      productId = row.productId;
      found = true;
      break;
    }
  }
  if (!found) ZurPrintf(1, 0, "[GetProductIdAndVersionId] not find productid, model=%d", static_cast<int>(model));
  versionId = kVersionId;
}

uint32_t MtGetModelByProductId(const char* productId) {
  if (productId == nullptr) return 0;
  for (const ProductRow& row : kProductIds) {
    if (std::strcmp(row.productId, productId) == 0) return row.model;
  }
  return 0;
}

void GetMainVideoNumAndAssVideoNum(uint32_t& mainNum, uint32_t& assNum) {
  const uint32_t model = MtGetCurModel();
  assNum = 1;
  if (InSet(kTwoMainVideoModels, model)) {
    mainNum = 2;
    return;
  }
  mainNum = 1;
  if (!InSet(kOneMainVideoModels, model)) {
    ZurPrintf(1, 0, "[GetMainVideoNumAndAssVideoNum] not find productid, model=%d", static_cast<int>(model));
  }
}

bool MtIsVORNTerl() {
  mt::TBOOL32 flag;
  if (mtDscGetData(kIsVORNTerlKey, &flag) != 0) return false;
  return flag.value();
}

int MtGetVidSrc2FarCtrlIdGroup(mt::TMTVidSrc2FarCtrlIdGroup& group, uint32_t codecComponent,
                               uint32_t componentIndex) {
  return FindFarCtrlGroup(codecComponent, componentIndex, group) ? 1 : 0;
}

int32_t MtGetFarCtrlIdByVidSrc(uint32_t videoPort, uint32_t codecComponent, uint32_t componentIndex) {
  mt::TMTVidSrc2FarCtrlIdGroup group;
  if (!FindFarCtrlGroup(codecComponent, componentIndex, group)) return -1;
  for (const auto& entry : group.video_list()) {
    if (static_cast<uint32_t>(entry.inner_video_src()) == videoPort) return static_cast<int32_t>(entry.video_src_id());
  }
  return -1;
}

uint32_t MtGetVidSrcByFarCtrlId(uint32_t farCtrlId, uint32_t codecComponent, uint32_t componentIndex) {
  mt::TMTVidSrc2FarCtrlIdGroup group;
  if (!FindFarCtrlGroup(codecComponent, componentIndex, group)) return 0;
  for (const auto& entry : group.video_list()) {
    if (entry.video_src_id() == farCtrlId) return static_cast<uint32_t>(entry.inner_video_src());
  }
  return 0;
}
