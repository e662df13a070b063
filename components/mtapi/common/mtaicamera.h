#pragma once
// The AI camera list a package sends (SetAiCamera of the base and the
// diagnose packages) as its record.

#include <cstdint>

#include "mtapi/apistruct_structcommon.h"

namespace mt {
class TMTHDCameraAiList;
}

namespace mtpkg {

// The list's capacity: the cameras a TMTHDCameraAiList_Api holds.
inline constexpr uint32_t kAiCameraMax = sizeof(TMTHDCameraAiList_Api{}.atCameraAi) / sizeof(TMTHDCameraAiCfg_Api);

// The first dwCameraAiNum cameras of `in` into `out`, never more than the
// list holds: a larger count would read past the caller's struct, so it is
// clipped (with a WARN line where `warnClip`). A camera whose video port is
// no EmMtVideoPort value cannot travel in the record: it is left out, with a
// WARN line. The lines go to `module` and start with "[<place>]"
// ("CMtCommon::SetAiCamera").
void AiCameraListToPb(const TMTHDCameraAiList_Api& in, mt::TMTHDCameraAiList* out, const char* module,
                      const char* place, bool warnClip);

}  // namespace mtpkg
