#pragma once
// IMtDetect: network capture, log export, bandwidth and server tests, thread detection.
//
// A member of a session's diagnose function set (CMtDiagnoseFSet). It sends
// the terminal's tests and maintenance actions (packet capture, log and
// diagnosis export, bandwidth and server tests, thread detection, the
// snapshot browser, the tooltip, the fan, the packet-duration query, the
// upload of the log archive) and turns their results into observer events
// 1048-1051 and 7082-7158. The capture state, the bandwidth result and the
// capture status are kept for the getters: the handlers write them and the
// getters copy them out under ObjectLock(), never held across an observer
// call. Its table-driven operations and handlers are declared by
// gen_CMtDetect.inc (tables/dgns/); the frame (Init, Exit, QueryInterface)
// is the package's member frame.

#include <cstdint>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtDetect : public IMtApiIF {
 public:
#include "mtapi/gen_CMtDetect.inc"

  // Copies of the kept states (all zero before the first message that
  // carries each).
  virtual TNetCaptureState_Api GetNetCaptureState();
  virtual TMTNetStatus_Api GetBandwidthTestResult();
  virtual TNetCapStatus_Api GetCurCapStatus();
  // Init's reset (the member frame calls it): the three kept states zeroed.
  void ResetMemberState();

 protected:
  // A text command: 1 and nothing posted for a null text.
  uint32_t PostText(const char* name, const char* text) const;
  // A handler whose body 0 is a 32-bit value (TU32 or TS32), posted as 4
  // bytes; 0 (nothing posted) without one. The value in *value.
  uint32_t OnValue(CMtMsg* msg, uint32_t event, uint32_t* value);
  uint32_t OnValue(CMtMsg* msg, uint32_t event);
  // A timing answer: OnValue, then an INFO line "<handler>: dwTime=<value>"
  // under the base package's module.
  uint32_t OnTime(CMtMsg* msg, uint32_t event, const char* handler);
  // A handler of one text (TString): the text and its zero.
  uint32_t OnText(CMtMsg* msg, uint32_t event);
  // A handler of one flag (TBOOL32), posted as 0/1 in 32 bits; its result is
  // the post's where `postResult`, else 1.
  uint32_t OnFlag(CMtMsg* msg, uint32_t event, bool postResult);

  TNetCaptureState_Api m_tNetCaptureState{};
  TMTNetStatus_Api m_tNetStatus{};
  TNetCapStatus_Api m_tCurCapStatus{};
};

class CMtDetect final : public mtpkg::CMtPackageMember<IMtDetect, DgnsObjectTraits, IID_IMtDetect> {};
