#pragma once
// IMtServerInfo: the servers of the terminal's logins.
//
// No entry function reaches it: a client queries the session's diagnose
// function set for IID_IMtServerInfo (mtapi/mtapi_diagnose_ids.h) with
// QueryDiagnoseSessionIF and releases the reference when done. Its
// request asks the terminal service for the server list; the answer is kept
// (at most 20 servers, texts cut to their fields) and raised as event 7035
// with the kept list. The handler writes the list and the getter copies it
// out under the object lock, never held across an observer call. Its
// table-driven operations and handlers are declared by
// gen_CMtServerInfo.inc (tables/dgns/).

#include <cstdint>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_diagnose_ids.h"
#include "mtapi/mtapi_imtobject.h"

class IMtServerInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtServerInfo.inc"

  // A copy of the kept server list (all zero before the first answer).
  virtual TMTSrvInfoList_Api GetSrvInfo();

 protected:
  // Guarded by ObjectLock(); an answer overwrites the count and the
  // servers it counts.
  TMTSrvInfoList_Api m_tSrvInfoList{};
};

extern "C" {

// The session's diagnose set asked for iid (IID_IMtServerInfo,
// IID_IMtDeviceInfo...): 0 and the object with a reference the caller
// releases; 10800001 while the package is down; 1 for a session without a
// set, an interface the set lacks or a null out pointer (nothing written).
uint32_t QueryDiagnoseSessionIF(uint32_t sessionId, const TMtApiGuid& iid, void** out);

}  // extern "C"
