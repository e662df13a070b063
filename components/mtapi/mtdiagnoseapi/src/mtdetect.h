#pragma once
// IMtDetect: network capture, log export, bandwidth and server tests, thread detection.
//
// A member of a session's diagnose function set (CMtDiagnoseFSet). Its
// table-driven operations and handlers are declared by gen_CMtDetect.inc
// (tables/dgns/); the frame (Init, Exit, QueryInterface) is the package's
// member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class IMtDetect : public IMtApiIF {
 public:
#include "mtapi/gen_CMtDetect.inc"
};

class CMtDetect final : public mtpkg::CMtPackageMember<IMtDetect, DgnsObjectTraits, IID_IMtDetect> {};
