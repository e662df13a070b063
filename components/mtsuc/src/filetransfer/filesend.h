#pragma once
// The sending side: the application FileSend (433), one instance per
// outgoing transfer.

#include <cstdint>
#include <cstdio>

#include "filetransfer/filetransfer.h"
#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"

inline constexpr uint32_t kFtSendInstances = 100;

class CFileSendInst : public CInstance {
 public:
  enum : uint32_t { kIdle = 0, kWaitAccept = 1, kSending = 2 };

  void InstanceEntry(CMessage* msg) override;
  void DaemonInstanceEntry(CMessage* msg, CApp* app) override;
  void InstanceExit() override;
  // "showsendstatus": the state of a busy instance.
  void ShowStatus() const;

 private:
  void ProcSendFileReq(const CMessage* msg);
  void ProcSendFileReqRsp(const CMessage* msg);
  void ProcReqFrameCmd(const CMessage* msg);
  void ProcTransResultNotif(const CMessage* msg);
  void ProcWaitRspTimer();
  void ProcDisconnect(const CMessage* msg);
  void ClearTransInfo();
  void Report(uint16_t event);
  // Reads the frames of the burst from `serial` on (up to kFtBurstFrames,
  // ending with the last frame) and builds their messages in m_pTransBuf.
  void ReadBurst(uint32_t serial);
  void DaemonProcSendFileReq(const CMessage* msg);

  char m_achFileName[128] = {};  // base name in the frame head
  TTransFileState m_tState = {};
  // The frame messages of one burst, built ahead: after a burst is sent, the
  // next one is read while the receiver's request for it travels.
  uint8_t* m_pTransBuf = nullptr;
  uint32_t m_dwBurstSerial = 0;  // serial number of the first built frame
  uint32_t m_dwBurstCount = 0;   // frames built (0: none)
  uint32_t m_adwBurstLen[kFtBurstFrames] = {};   // message lengths
  uint32_t m_adwBurstData[kFtBurstFrames] = {};  // data bytes of each frame
  FILE* m_pFile = nullptr;
  uint32_t m_dwRcvIid = 0;
  uint32_t m_dwLastPercent = 0;
  uint64_t m_qwLastReportMs = 0;
  uint32_t m_dwLastSentSn = 0;
  bool m_bDiscReg = false;
  uint16_t m_wLastChosen = 0;  // daemon: the instance given the last request
  uint8_t m_abyBuf[kFtMessageMax] = {};
};

struct CFileSendData {
  FileSendStateCallback pfCallback = nullptr;
  bool bInited = false;
};

using CFileSendApp = zTemplate<CFileSendInst, kFtSendInstances, CFileSendData>;
