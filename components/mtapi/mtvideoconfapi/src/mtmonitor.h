#pragma once
// IMtMonitor: the monitor object: codec streams, capture devices, recording and picture-in-picture.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtMonitor.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtMonitor : public IMtApiIF {
 public:
#include "mtapi/gen_CMtMonitor.inc"
};

class CMtMonitor final : public mtpkg::CMtPackageMember<IMtMonitor, VcObjectTraits, IID_IMtMonitor> {};
