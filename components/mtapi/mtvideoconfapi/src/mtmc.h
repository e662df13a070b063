#pragma once
// IMtMc: the multipoint-control object: the inner multipoint conference.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtMC.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtMc : public IMtApiIF {
 public:
#include "mtapi/gen_CMtMC.inc"
};

class CMtMC final : public mtpkg::CMtPackageMember<IMtMc, VcObjectTraits, IID_IMtMc> {};
