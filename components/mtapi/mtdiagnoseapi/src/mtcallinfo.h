#pragma once
// IMtCallInfo: the media ports in use and the codec statistics of the current call.
//
// A member of a session's diagnose function set (CMtDiagnoseFSet). Its
// table-driven operations and handlers are declared by gen_CMtCallInfo.inc
// (tables/dgns/); the frame (Init, Exit, QueryInterface) is the package's
// member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class IMtCallInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtCallInfo.inc"
};

class CMtCallInfo final : public mtpkg::CMtPackageMember<IMtCallInfo, DgnsObjectTraits, IID_IMtCallInfo> {};
