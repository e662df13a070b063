#pragma once
// IMtTerminalInfo: the terminal-information member of a session's diagnose
// function set (CMtDiagnoseFSet): the terminal's run time and its identity
// and version record.
//
// GetMTRunTimeReq and GetTerInfoReq ask the terminal; the answers are kept
// and raised as events 7031 and 7032. The caches start zeroed when the
// object is made (Init keeps them); every read and write of them holds
// ObjectLock(), never across an observer call. Its table-driven operations
// and the message map's rows come from tables/dgns/*_terminal.tsv
// (gen_CMtTerminalInfo.inc).

#include <cstdint>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtTerminalInfo : public IMtApiIF {
 public:
#include "mtapi/gen_CMtTerminalInfo.inc"

  // The kept run time, as the terminal answered it (0 before an answer).
  virtual uint32_t GetMTRunTime();
  // A copy of the kept terminal record (zeros before an answer).
  virtual TTerminalInfo_Api GetTerInfo();

 protected:
  // Guarded by ObjectLock().
  uint32_t m_dwRunTime = 0;
  TTerminalInfo_Api m_tTerInfo{};
};

class CMtTerminalInfo final
    : public mtpkg::CMtPackageMember<IMtTerminalInfo, DgnsObjectTraits, IID_IMtTerminalInfo> {};
