#pragma once
// CMtServerInfo: the diagnose set's member behind mtapi/mtserverinfo.h, on the package's
// member frame (Init, Exit, QueryInterface).

#include "mtapi/mtserverinfo.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class CMtServerInfo final : public mtpkg::CMtPackageMember<IMtServerInfo, DgnsObjectTraits, IID_IMtServerInfo> {};
