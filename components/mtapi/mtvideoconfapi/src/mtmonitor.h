#pragma once
// IMtMonitor: the monitor object: codec streams, capture devices, recording and picture-in-picture.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtMonitor.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.
//
// It keeps three things for its cache readers: the last packet-loss flag,
// the last capture-device list and one stream-parameter entry per codec
// index (at most kStreamParamCap of them). The handlers write them and the
// readers copy them out under ObjectLock(), never held across an observer
// call.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class CMtMsg;

class IMtMonitor : public IMtApiIF {
 public:
#include "mtapi/gen_CMtMonitor.inc"

  // The stream-parameter list holds at most this many codec indexes; a
  // further index is logged and left out (its event is still posted).
  static constexpr size_t kStreamParamCap = 32;

  // The kept packet-loss flag (0 or 1).
  virtual uint32_t GetStreamLostPack();
  // A copy of the stream-parameter list, in order of first arrival.
  virtual std::vector<TMTStreamParam_Api> GetStreamParamList();
  // A copy of the kept capture-device list.
  virtual TDevInfoList_Api GetVidCapDevList();
  // Init's reset (the member frame calls it): the caches zeroed, the list emptied.
  void ResetMemberState();

 protected:
  uint32_t m_dwLostPack = 0;
  TDevInfoList_Api m_tVidCapDevList{};
  std::vector<TMTStreamParam_Api> m_vecStreamParam;
};

class CMtMonitor final : public mtpkg::CMtPackageMember<IMtMonitor, VcObjectTraits, IID_IMtMonitor> {};
