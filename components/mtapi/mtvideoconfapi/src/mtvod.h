#pragma once
// IMtVod: the video-on-demand object: the recording server's programmes and their play.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtVod.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtVod : public IMtApiIF {
 public:
#include "mtapi/gen_CMtVod.inc"
};

class CMtVod final : public mtpkg::CMtPackageMember<IMtVod, VcObjectTraits, IID_IMtVod> {};
