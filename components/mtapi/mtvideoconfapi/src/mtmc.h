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

class CMtMsg;

class IMtMc : public IMtApiIF {
 public:
#include "mtapi/gen_CMtMC.inc"

 protected:
  // Posts msg, with the multipoint-control module's user data when toMc.
  uint32_t PostMc(CMtMsg& msg, bool toMc) const;
  // One call target parsed from calledInfo in a message `name` (operation
  // `op` names the log lines): a null text logs an error and answers 1.
  uint32_t PostOneTarget(const char* name, const char* op, const char* calledInfo, bool toMc) const;
};

class CMtMC final : public mtpkg::CMtPackageMember<IMtMc, VcObjectTraits, IID_IMtMc> {};
