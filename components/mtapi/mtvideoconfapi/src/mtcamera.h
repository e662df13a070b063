#pragma once
// IMtCamera: the camera object: far and near camera control, presets and the camera lists.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtCamera.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtCamera : public IMtApiIF {
 public:
#include "mtapi/gen_CMtCamera.inc"
};

class CMtCamera final : public mtpkg::CMtPackageMember<IMtCamera, VcObjectTraits, IID_IMtCamera> {};
