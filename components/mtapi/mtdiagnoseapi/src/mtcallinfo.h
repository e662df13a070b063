#pragma once
// IMtCallInfo: the call-information member of a session's diagnose function
// set (CMtDiagnoseFSet): the media ports in use and the codec statistics of
// the current call.
//
// GetPortInfoReq asks the terminal for the port lists; the answer is kept
// and raised as event 7033. The codec statistics arrive as an answer (event
// 7034) or are read from the data store by GetCallStatisticsInfo; the
// on-demand NotifyCallStatisticsInfo raises 7034 again with what is kept.
// The caches start zeroed when the object is made (Init keeps them); every
// read and write of them holds ObjectLock(), never across an observer call.
// Its table-driven operations and the message map's rows come from
// tables/dgns/*_callinfo.tsv (gen_CMtCallInfo.inc).

#include <cstdint>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtCallInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtCallInfo.inc"

  // A copy of the kept port lists (zeros before the first answer).
  virtual TMTTotalUsedPort_Api GetPortInfo();
  // The statistics read again from the data store ("emMt_Rt_CodecStatistic")
  // under the object lock, then a copy of them; a failed read is logged and
  // answered with the statistics kept before.
  virtual TMtCodecStatistic_Api GetCallStatisticsInfo();

 protected:
  // Guarded by ObjectLock().
  TMTTotalUsedPort_Api m_tTotalUsedPort{};
  TMtCodecStatistic_Api m_tCodecStatistic{};
};

class CMtCallInfo final : public mtpkg::CMtPackageMember<IMtCallInfo, DgnsObjectTraits, IID_IMtCallInfo> {};
