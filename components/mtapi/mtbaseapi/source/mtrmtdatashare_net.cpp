// The remote data share's server addresses and network settings written by
// hand: the AI camera list (posted, never cached) and the getters the rows
// cannot answer.

#include <algorithm>
#include <cstring>

#include "mtapi/mtapi_cfgget.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "structcfg.pb.h"

namespace {

constexpr const char* kRmtNetMdl = "MDL_MTAPI_BS";
// Every camera of the list is reported on the first HDBaseT input
// (emMtVidHDBaseT1), whatever its record names.
constexpr uint32_t kRmtNetAiVideoPort = 25;
constexpr uint32_t kRmtNetAiMax = sizeof(TMTHDCameraAiList_Api::atCameraAi) / sizeof(TMTHDCameraAiCfg_Api);
static_assert(kRmtNetAiMax == 33);

}  // namespace

// No cache and no lock: the list is built in a local struct and posted.
uint32_t CMtRmtDataShare::OnAicameraCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TMTHDCameraAiList>(0) : nullptr;
  if (rec == nullptr) return 0;
  TMTHDCameraAiList_Api list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  const int size = rec->camera_ai_list_size();
  mtLogInfo(__FILE__, __LINE__, kRmtNetMdl, "[CMtRmtDataShare::OnAicameraCfg_Ntf] start size = %d....\n", size);
  list.dwCameraAiNum = std::min<uint32_t>(uint32_t(size), kRmtNetAiMax);
  for (uint32_t i = 0; i < list.dwCameraAiNum; ++i) {
    const mt::TMTHDCameraAiCfg& cam = rec->camera_ai_list(int(i));
    list.atCameraAi[i].dwVideoPort = kRmtNetAiVideoPort;
    list.atCameraAi[i].dwIp = cam.ip();
    list.atCameraAi[i].dwPort = cam.port();
    mtLogInfo(__FILE__, __LINE__, kRmtNetMdl, "[CMtRmtDataShare::OnAicameraCfg_Ntf] end  dwVideoIndex = %d....\n",
              int(kRmtNetAiVideoPort));
  }
  mtLogInfo(__FILE__, __LINE__, kRmtNetMdl, "[CMtRmtDataShare::OnAicameraCfg_Ntf] end  size = %d....\n",
            int(list.dwCameraAiNum));
  const TRmtCacheRow& row = kRmtCacheRows[kRmtRow_OnAicameraCfg_Ntf];
  return PostMsgToObserver(row.names[0].event, &list, nullptr, row.len, 0);
}

// The remote share keeps no such item: always the all-zero record, and no
// lock to take for it.
TMtSecAdateCreatRes_Api CMtRmtDataShare::GetSecKeyAdapterCreateResRt() {
  TMtSecAdateCreatRes_Api r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}
