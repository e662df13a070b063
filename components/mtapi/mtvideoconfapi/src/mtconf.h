#pragma once
// IMtConf: the conference object: calls, the conference's cached state and its notifications (events 2026-2309).
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtConf.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtConf : public IMtApiIF {
 public:
#include "mtapi/gen_CMtConf.inc"
};

class CMtConf final : public mtpkg::CMtPackageMember<IMtConf, VcObjectTraits, IID_IMtConf> {};
