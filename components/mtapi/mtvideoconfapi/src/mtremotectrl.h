#pragma once
// IMtRemoteCtrl: the remote-control object: key presses of the remote.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtRemoteCtrl.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtRemoteCtrl : public IMtApiIF {
 public:
#include "mtapi/gen_CMtRemoteCtrl.inc"
};

class CMtRemoteCtrl final : public mtpkg::CMtPackageMember<IMtRemoteCtrl, VcObjectTraits, IID_IMtRemoteCtrl> {};
