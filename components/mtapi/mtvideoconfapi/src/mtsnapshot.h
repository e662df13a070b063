#pragma once
// IMtSnapShot: the snapshot object: snapshots and their files.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtSnapShot.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtSnapShot : public IMtApiIF {
 public:
#include "mtapi/gen_CMtSnapShot.inc"
};

class CMtSnapShot final : public mtpkg::CMtPackageMember<IMtSnapShot, VcObjectTraits, IID_IMtSnapShot> {};
