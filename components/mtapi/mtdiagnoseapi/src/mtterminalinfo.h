#pragma once
// IMtTerminalInfo: the terminal's run time and its identity and version record.
//
// A member of a session's diagnose function set (CMtDiagnoseFSet). Its
// table-driven operations and handlers are declared by gen_CMtTerminalInfo.inc
// (tables/dgns/); the frame (Init, Exit, QueryInterface) is the package's
// member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class IMtTerminalInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtTerminalInfo.inc"
};

class CMtTerminalInfo final : public mtpkg::CMtPackageMember<IMtTerminalInfo, DgnsObjectTraits, IID_IMtTerminalInfo> {};
