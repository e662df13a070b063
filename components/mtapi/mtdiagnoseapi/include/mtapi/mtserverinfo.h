#pragma once
// IMtServerInfo: the servers of the terminal's logins.
//
// No entry function reaches it: a client queries the session's diagnose
// function set for IID_IMtServerInfo (mtapi/mtapi_diagnose_ids.h). Its table-driven
// operations and handlers are declared by gen_CMtServerInfo.inc (tables/dgns/).

#include <cstdint>

#include "mtapi/mtapi_diagnose_ids.h"
#include "mtapi/mtapi_imtobject.h"

class IMtServerInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtServerInfo.inc"
};
