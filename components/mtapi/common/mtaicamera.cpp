#include "mtaicamera.h"

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "structcfg.pb.h"

namespace mtpkg {

void AiCameraListToPb(const TMTHDCameraAiList_Api& in, mt::TMTHDCameraAiList* out, const char* module,
                      const char* place, bool warnClip) {
  uint32_t n = in.dwCameraAiNum;
  if (n > kAiCameraMax) {
    if (warnClip) {
      mtLogWarn(module, "[%s] dwCameraAiNum %u above the list's %u cameras, %u sent", place, n, kAiCameraMax,
                kAiCameraMax);
    }
    n = kAiCameraMax;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const TMTHDCameraAiCfg_Api& e = in.atCameraAi[i];
    if (!mt::EmMtVideoPort_IsValid(int(e.dwVideoPort))) {
      mtLogWarn(module, "[%s] entry %u: video port %u is no EmMtVideoPort, skipped", place, i, e.dwVideoPort);
      continue;
    }
    mt::TMTHDCameraAiCfg* c = out->add_camera_ai_list();
    c->set_video_index(mt::EmMtVideoPort(e.dwVideoPort));
    c->set_ip(e.dwIp);
    c->set_port(e.dwPort);
  }
}

}  // namespace mtpkg
