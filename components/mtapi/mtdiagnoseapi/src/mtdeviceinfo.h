#pragma once
// CMtDeviceInfo: the diagnose set's member behind mtapi/mtdeviceinfo.h, on the package's
// member frame (Init, Exit, QueryInterface).

#include "mtapi/mtdeviceinfo.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class CMtDeviceInfo final : public mtpkg::CMtPackageMember<IMtDeviceInfo, DgnsObjectTraits, IID_IMtDeviceInfo> {};
