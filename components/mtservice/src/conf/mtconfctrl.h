#pragma once
// Conference control: the conference the call belongs to (its information,
// chair and terminal lists). A singleton created by call control's Create
// and deleted by call control's destructor; it runs on the "mtservice" task
// only.
//
// This is its first form: the object, its reset and the operations call
// control uses (the conference information of a call to a foreign MCU, the
// local status to the peer, the chair question). The conference messages
// come with the conference work; until then the map is empty and it takes
// no message.

#include <cstdint>

#include "mtserviceabstracthandler.h"
#include "structconf.pb.h"

class CAbstractIns;
class CMtCall;

class CMtConfCtrl : public CMtServiceAbstractHandler {
 public:
  // Created on first use with (ins, call); later calls return the same
  // object and ignore both arguments.
  static CMtConfCtrl* GetInstance(CAbstractIns* ins, CMtCall* call);
  static void DestroyInstance();

  // Builds the map (and subscribes it when it holds names). 1.
  uint32_t Create();
  void BuildMsgMap();
  // Clears the per-conference state.
  void InitConfParam();
  // End of a call (call control's release).
  void Reset();

  // Stores the conference information, writes emMt_Rt_TConfinfo and
  // notifies Ev_MT_BLL_Conf_ConfInfo_Ntf.
  void SetConfInfo(const mt::TMtConfInfo& info);
  // Sends the local status (mute, quiet, ...) to the peer.
  void OnSendStatusToPeer();
  // True when this terminal holds the chair.
  bool IsChairman() const { return m_bIsChairman != 0; }

  void PrintConfInfo();

  // ---- fields
  CMtCall* m_pcMtCall = nullptr;
  mt::TMtConfInfo m_tConfInfo;
  uint32_t m_bIsChairman = 0;

 private:
  CMtConfCtrl(CAbstractIns* ins, CMtCall* call);
  ~CMtConfCtrl() override;

  static CMtConfCtrl* s_pInstance;
};
